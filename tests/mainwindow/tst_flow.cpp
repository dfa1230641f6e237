// The main window's flow from a source to results and its page switching, on
// the fake device layer and the fake backup library, offscreen.

#include "SingleAnalysis.h"
#include "backupnames.h"
#include "contactinfowidget.h"
#include "backuplib_fake.h"
#include "elidingcombobox.h"
#include "cdevicebackupuselib.h"
#include "guitest.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "mobiledevice_fake.h"
#include "modelnames.h"
#include "pagesettings.h"
#include "processbar.h"
#include "qcheckheaderview.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"
#include "signalslotconnect.h"
#include "windowrig.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTableView>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

namespace {

using windowtest::WindowRig;

// The two device identifiers that the tests share. They differ in every position, so a value taken
// from the wrong device cannot pass a comparison by chance.
const std::string kUdidA = "aaaa0000aaaa0000aaaa0000aaaa0000aaaa0000";
const std::string kUdidB = "bbbb1111bbbb1111bbbb1111bbbb1111bbbb1111";
// The start and navigation tests compare the whole status line with this text, so new wording in
// the window has to be repeated here, letter for letter.
const char kConnectText[] =
    "Please connect your iOS device to computer or select iTunes Backup file from the drop-down list.";

// Every test gets its own fixture and so its own rig, while the fakes keep their state outside it.
// The usual order is to add the backups, call rig.open(), and only then pick an entry or plug in a
// device; w() is used only after rig.open().
class Flow : public ::testing::Test {
protected:
    // The fakes are reached through free functions and belong to no fixture object, so whatever a
    // previous test left in them has to go before this one adds devices or starts a backup.
    void SetUp() override
    {
        mdfake::reset();
        backuplibfake::reset();
    }
    void TearDown() override
    {
        // The window goes first and the fakes after it, so that no open window is still following
        // a device or polling a backup when their state is dropped. A test may have closed the rig
        // itself, in which case this is a second close().
        rig.close();
        mdfake::reset();
        backuplibfake::reset();
    }

    MainWindow& w() { return rig.w(); }

    // A device with the usual lockdown values; udid empty leaves the UDID out.
    am_device* device(const std::string& udid, const std::string& name, const std::string& key = "")
    {
        // A device without a UDID still needs something to be added under, so the name is used:
        // "Unpaired" becomes "no-udid-Unpaired". The window cannot read that as the UniqueDeviceID
        // value, which the loop below leaves unset.
        am_device* d = mdfake::addDevice(udid.empty() ? "no-udid-" + name : udid);
        const std::pair<const char*, std::string> values[] = {
            {"DeviceClass", "iPhone"}, {"DeviceName", name},         {"ProductType", "iPhone5,2"},
            {"ProductVersion", "7.1.2"}, {"SerialNumber", "F2LMX0ABCD"}, {"UniqueDeviceID", udid},
            {"PhoneNumber", "+44 7700 900123"},
        };
        // Only an empty UniqueDeviceID is skipped. Any other empty value is set as an empty
        // string, which is how a device with an empty name comes about.
        for (const auto& v : values)
            if (!(v.second.empty() && std::string(v.first) == "UniqueDeviceID"))
                mdfake::setValue(d, v.first, plist::Value::string(v.second));
        return d;
    }
    // Plugs the device in and waits until the window follows it.
    bool plug(am_device* d)
    {
        // The window may take the device up after attach() has returned, for example when a dialog
        // is open, so the result tells whether followedDevice() came to be this device.
        mdfake::attach(d);
        return testsupport::waitFor([&] { return w().followedDevice() == d; });
    }
    // The kept backup of a device, as an earlier run of the program left it.
    bool keptBackup(const std::string& udid, fixtures::Backup backup)
    {
        // The folder name ties the backup to the device: the window reads a device's results from
        // the folder "Corvane_" plus its UDID under the backup root. Tests that wait for a
        // device's results therefore put this backup there before they plug the device in.
        backup.folder = "Corvane_" + udid;
        return rig.add(backup);
    }
    // False both when the window has no timer object and when the timer is stopped.
    bool pollRunning() { return w().m_backupPollTimer && w().m_backupPollTimer->isActive(); }
    // isVisibleTo() asks whether the bar would show if the connecting widget were shown, so the
    // answer does not depend on that widget being the page in front.
    bool connectingLook() { return w().m_ConnectWidget->m_processBar->isVisibleTo(w().m_ConnectWidget); }
    bool waitDeviceResults()
    {
        // The device state comes first because plugging in a device puts it back to CONNECT.
        // BACKUP_OVER therefore belongs to the latest device, and only then is it worth waiting
        // for the analysis.
        return testsupport::waitFor([&] { return w().m_lastDeviceState == BACKUP_OVER; }) && rig.waitForResults();
    }
    // A device plugged in, backed up and analysed.
    bool deviceResults(am_device* d)
    {
        if (!plug(d))
            return false;
        // The backup is started by the plug-in, so the fake library may be told to finish only
        // after plug() has succeeded. The window learns of the end from its poll timer, hence the
        // wait that follows.
        backuplibfake::finish();
        return waitDeviceResults();
    }
    // Plays the part of an analysis run that has just ended, so a test can set the counters in
    // QIZelUtil first and then see which page the window chooses.
    void refreshSignal() { SignalSlotConnect::GetObj()->SendSignalRefreshView(); }
    // The name the chat page lists for the chat of unnamedChatBackup.
    QString unnamedChatsName()
    {
        // The chat is found by its account in column 1, since the name in column 0 is the very
        // thing under test and may be empty.
        QTableView* table = w().m_whatsAppwidget->m_table;
        const int row = guitest::column(table, 1).indexOf("8613800138000@s.whatsapp.net");
        // A missing chat gives a text of its own, so a test that expects an empty name cannot pass
        // merely because the chat is not in the table.
        return row < 0 ? QString("(no such chat)") : table->model()->index(row, 0).data().toString();
    }

    // Built together with the fixture, before SetUp runs; the window itself appears when a test
    // calls open(), after the fakes have been reset.
    WindowRig rig;
};

TEST_F(Flow, StartsOnTheConnectingPageWithTheBackupList)
{
    // The three backups stand for three cases: a known model, a product type with no known model,
    // and an encrypted backup. All of them are listed; encryption matters only once the entry is
    // picked.
    fixtures::Backup unknown = windowtest::smallBackup("Odd Phone", "1111111111111111111111111111111111111111");
    unknown.info.productType = "iPhone99,9";
    fixtures::Backup locked = windowtest::smallBackup("Locked Phone", "2222222222222222222222222222222222222222");
    locked.description.encrypted = true;
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.add(unknown));
    ASSERT_TRUE(rig.add(locked));
    ASSERT_TRUE(rig.open());

    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(rig.currentButton(), "connecting");
    EXPECT_TRUE(w().m_btnExport->isHidden());
    // The source mode takes three values in these tests: -1 without a source, 0 for a backup
    // picked from the list and 1 for a followed device.
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_FALSE(w().m_hideBackupBanner);
    EXPECT_TRUE(w().m_labwait->isHidden());
    EXPECT_TRUE(w().m_labiOSInfo->isHidden());
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_EQ(w().m_labstatu->text(), QString(kConnectText));
    EXPECT_EQ(w().windowTitle(), QString("Free Chatmend for Mac"));

    // The three backups and the empty entry in front of them, which is the current one as long as
    // nothing is picked.
    ASSERT_EQ(w().m_comboBox->count(), 4);
    EXPECT_EQ(w().m_comboBox->itemText(0), QString());
    EXPECT_EQ(w().m_comboBox->currentIndex(), 0);
    // A label is the name, "'s ", the model and this date with its three leading spaces, so the
    // first one reads "Anna's iPhone's iPhone 5   2014-05-13 16:53:20". For an unknown product
    // type the model's place is taken by the message that the device cannot be identified.
    const QString date = "   2014-05-13 16:53:20";
    EXPECT_EQ(w().m_comboBox->itemText(rig.entryOf("Anna's iPhone")),
              "Anna's iPhone's " + GetiOStype("iPhone5,2") + date);
    EXPECT_EQ(GetiOStype("iPhone5,2"), QString("iPhone 5"));
    EXPECT_EQ(w().m_comboBox->itemText(rig.entryOf("Odd Phone")), "Odd Phone's Unable to identify the device!" + date);
    EXPECT_GT(rig.entryOf("Locked Phone"), 0);

    // A typical label reads whole in the closed box, and the open list is as
    // wide as its widest label; the list's own signal would load the backup.
    ElidingComboBox* list = w().m_comboBox;
    {
        // The blocker lives until the closing brace, so the return to entry 0 is silent as well
        // and the window still has no source afterwards.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(rig.entryOf("Anna's iPhone"));
        EXPECT_EQ(list->shownText(), list->currentText());
        list->setCurrentIndex(0);
    }
    // The text for the unidentified device makes this label the longest of the three. The popup
    // has to be wider than the bare text, not just equal to it.
    const int widest = list->fontMetrics().horizontalAdvance(list->itemText(rig.entryOf("Odd Phone")));
    EXPECT_GT(list->popupWidth(), widest);
    // An entry of the open list other than the current one is dark enough to
    // read on its white.
    list->showPopup();
    // Entry 0 is current, so this row is painted without the highlight, and its pixels show the
    // ordinary text colour of the list.
    const QRect row = list->view()->visualRect(list->model()->index(rig.entryOf("Anna's iPhone"), 0));
    const QImage open = list->view()->viewport()->grab(row).toImage();
    list->hidePopup();
    // Lightness runs from 0 for black to 255 for white. Starting at the top means that an empty or
    // blank image leaves 255 and fails the check below.
    int darkest = 255;
    for (int y = 0; y < open.height(); ++y)
        for (int x = 0; x < open.width(); ++x)
            darkest = qMin(darkest, open.pixelColor(x, y).lightness());
    EXPECT_LT(darkest, 100);
}

TEST_F(Flow, NoBackupsLeaveTheEmptyEntryAlone)
{
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(w().m_comboBox->count(), 1);
    // The flag says that the search for backups has ended, not that it found any; with nothing
    // found, the list holds just the empty entry.
    EXPECT_TRUE(w().m_backupListLoaded);
    EXPECT_EQ(rig.page(), "connecting");
}

TEST_F(Flow, PickedBackupIsAnalysedAndItsChatsShown)
{
    std::string folder;
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA), &folder));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    // The mode, the paths and the chats button are already set when pick() returns, before the
    // results are waited for. The page and the Export button are checked only after the analysis
    // has ended.
    EXPECT_EQ(w().m_sourceMode, 0);
    EXPECT_EQ(QIZelUtil::s_BackupPath, QString::fromStdString(folder));
    EXPECT_EQ(w().m_dbPath, folder + backupnames::WHATSAPP_CHATS);
    EXPECT_EQ(QSingleAnalysis::InstanceAnalysis()->GetBackupFileFolder(), folder);
    EXPECT_EQ(rig.currentButton(), "chats");

    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_FALSE(w().m_btnExport->isHidden());
    EXPECT_GE(w().m_whatsAppwidget->getItemCounts(), 2) << "the live chat and the carved one";
    EXPECT_GT(QSingleAnalysis::InstanceAnalysis()->GetWhatsCount(), 0);
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_TRUE(w().m_labiOSInfo->isHidden());
}

TEST_F(Flow, SelectedChatRowReadsDarkOnItsGrey)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    QTableView* table = w().m_whatsAppwidget->m_table;
    // The row has to be selected before it is grabbed, so that the image shows the selection
    // colours.
    table->selectRow(0);
    // Only the account cell is grabbed, so a dark pixel elsewhere in the row, such as in another
    // column, cannot make the check pass.
    const QRect account = table->visualRect(table->model()->index(0, 1));
    const QImage row = table->viewport()->grab(account).toImage();
    int darkest = 255;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            darkest = qMin(darkest, row.pixelColor(x, y).lightness());
    // White text on the selection's mid grey is too faint; dark text reads.
    EXPECT_LT(darkest, 100);
}

TEST_F(Flow, SourceChangeLocksTheNavigationAndTheList)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    // Notes the enabled state after each change. It returns false so that the widget still handles
    // the event itself. Both recorders are destroyed before the window is, and Qt then drops them
    // as event filters.
    struct Recorder : QObject {
        std::vector<bool> states;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::EnabledChange)
                states.push_back(static_cast<QWidget*>(o)->isEnabled());
            return false;
        }
    } bar, list;
    w().m_navigationBar->installEventFilter(&bar);
    w().m_comboBox->installEventFilter(&list);
    rig.pick(rig.entryOf("Anna's iPhone"));
    // Exactly one lock followed by one unlock, both within pick(). A widget left locked, never
    // locked or locked twice would give a different list.
    EXPECT_EQ(bar.states, (std::vector<bool>{false, true}));
    EXPECT_EQ(list.states, (std::vector<bool>{false, true}));
    ASSERT_TRUE(rig.waitForResults());
}

TEST_F(Flow, EncryptedBackupIsRefusedWithTheNotice)
{
    fixtures::Backup locked = windowtest::smallBackup("Locked Phone", kUdidB);
    locked.description.encrypted = true;
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.add(locked));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    ASSERT_EQ(rig.page(), "chats");
    // A planted name stands for contacts gathered from the earlier source; the refusal has to
    // empty the list together with the rest of the Start state.
    QIZelUtil::Instance()->m_contactNames << "someone";

    QString notice;
    bool lockedWhileOpen = false;
    std::string pageWhileOpen;
    // The callback runs while the dialog is open and pick() has not yet returned. What it sees is
    // kept in locals and checked later, because by then the window has been unlocked again.
    guitest::ModalCloser closer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<MessageDialog*>(dialog))
            notice = box->noticeLabel()->text();
        lockedWhileOpen = !w().m_navigationBar->isEnabled() && !w().m_comboBox->isEnabled();
        pageWhileOpen = rig.page();
    });
    rig.pick(rig.entryOf("Locked Phone"));
    ASSERT_TRUE(closer.seen());
    EXPECT_EQ(notice, QString("The backup file is password protected,please unlock it first."));
    EXPECT_TRUE(lockedWhileOpen);
    EXPECT_EQ(pageWhileOpen, "connecting") << "the Start state behind the notice";
    // The refused entry does not stay selected: the list goes back to the empty entry, in step
    // with the source mode of -1.
    EXPECT_EQ(w().m_comboBox->currentIndex(), 0);
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_TRUE(w().m_btnExport->isHidden());
    EXPECT_TRUE(QIZelUtil::Instance()->m_contactNames.isEmpty());
    EXPECT_TRUE(w().m_navigationBar->isEnabled());
}

TEST_F(Flow, BackupOfIOS10IsRefusedWithAMessageAndNotAnalysed)
{
    fixtures::Backup modern = windowtest::smallBackup("New Phone", kUdidB);
    // Both the layout and the version are those of a newer backup, so the test covers the two
    // together and does not tell which of them the window goes by.
    modern.layout = fixtures::Layout::Modern;
    modern.info.productVersion = "15.4";
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    std::string modernFolder;
    ASSERT_TRUE(rig.add(modern, &modernFolder));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    // Taken after the first backup was analysed, so that the checks at the end can show that the
    // refused one has replaced neither the analysed folder nor the backup path.
    const std::string analysed = QSingleAnalysis::InstanceAnalysis()->GetBackupFileFolder();
    const QString backupPath = QIZelUtil::s_BackupPath;

    QString text;
    std::string pageWhileOpen;
    guitest::ModalCloser closer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<MessageDialog*>(dialog))
            text = box->m_labMeg->text();
        pageWhileOpen = rig.page();
    });
    rig.pick(rig.entryOf("New Phone"));
    ASSERT_TRUE(closer.seen());
    EXPECT_EQ(text, QString("This backup was made by iOS 10 or later. Backups made by iOS 10 and later are not read."));
    EXPECT_EQ(pageWhileOpen, "connecting") << "the Start state behind the message";
    EXPECT_EQ(w().m_comboBox->currentIndex(), 0);
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_TRUE(w().m_btnExport->isHidden());
    // Nothing of it was analysed or read, and the list keeps offering it.
    EXPECT_EQ(QSingleAnalysis::InstanceAnalysis()->GetBackupFileFolder(), analysed);
    EXPECT_EQ(QIZelUtil::s_BackupPath, backupPath);
    // compare() over the length of the folder is a prefix test: a result other than 0 means that
    // the database path does not begin with the refused backup's folder.
    EXPECT_NE(w().m_dbPath.compare(0, modernFolder.size(), modernFolder), 0);
    EXPECT_GT(rig.entryOf("New Phone"), 0);
}

TEST_F(Flow, EmptyEntryReturnsToTheStart)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    // The questions page hides the list and shows its help link. Going there first means that the
    // empty entry has to undo both, besides leaving the results.
    w().OnBtnTips();
    rig.pick(0);
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(rig.currentButton(), "connecting");
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_FALSE(w().m_hideBackupBanner);
    EXPECT_TRUE(w().m_labHelpLink->isHidden());
    EXPECT_TRUE(w().m_btnExport->isHidden());
}

TEST_F(Flow, ListIndexWithoutACatalogueEntryIsIgnored)
{
    std::string folder;
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA), &folder));
    ASSERT_TRUE(rig.open());
    rig.pick(1);
    ASSERT_TRUE(rig.waitForResults());
    // With one backup the valid entries are 0 and 1. The slot is called directly with negative
    // values, with 2 as the first index past the end, and with one far beyond it; the source, page
    // and path of the earlier pick have to survive each call.
    for (int index : {-1, -7, 2, 99}) {
        w().iTunesBackUpChange(index);
        EXPECT_EQ(w().m_sourceMode, 0) << index;
        EXPECT_EQ(rig.page(), "chats") << index;
        EXPECT_EQ(QIZelUtil::s_BackupPath, QString::fromStdString(folder)) << index;
    }
}

TEST_F(Flow, DeviceFromPlugInThroughItsBackupToResults)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    am_device* d = device(kUdidA, "Ann's iPhone");
    ASSERT_TRUE(plug(d));
    EXPECT_EQ(w().m_sourceMode, 1);
    // CONNECT holds for as long as the backup runs; BACKUP_OVER comes when the poll has seen it
    // complete.
    EXPECT_EQ(w().m_lastDeviceState, CONNECT);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_TRUE(connectingLook());
    EXPECT_TRUE(w().m_comboBox->isHidden());
    EXPECT_TRUE(w().m_hideBackupBanner);
    EXPECT_TRUE(pollRunning());
    EXPECT_EQ(backuplibfake::lastUdid(), kUdidA);
    // rig.root() ends in its separator, so the folder name is simply appended. The path is known
    // from the plug-in on, before the backup has finished.
    const QString kept = QString::fromStdString(rig.root() + "Corvane_" + kUdidA);
    EXPECT_EQ(QIZelUtil::s_BackupPath, kept);

    backuplibfake::progress(40);
    ProcessBar* bar = w().m_ConnectWidget->m_processBar;
    // The progress reaches the bar through the poll, some time after the fake was told of it, so
    // the test waits for the first visible change.
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->fillWidth() > 0; }));
    // The value is a percentage: a bar 300 pixels wide is filled to 120. One pixel either way is
    // allowed for rounding.
    EXPECT_NEAR(bar->fillWidth(), bar->width() * 0.4, 1);

    backuplibfake::finish();
    ASSERT_TRUE(waitDeviceResults());
    EXPECT_FALSE(pollRunning());
    EXPECT_EQ(QIZelUtil::s_backupID, QString::fromStdString(kUdidA));
    EXPECT_EQ(QIZelUtil::s_BackupPath, kept);
    // The device's folder has no separator at its end and is joined with WHATSAPP_CHATS_PATH,
    // while a picked backup's folder is joined with WHATSAPP_CHATS. The two constants cannot be
    // swapped.
    EXPECT_EQ(w().m_dbPath, kept.toStdString() + backupnames::WHATSAPP_CHATS_PATH);
    EXPECT_EQ(w().m_labiOSInfo->text(), QString("Name: Ann's iPhone's iPhone 5   WhatsAppID:+44 7700 900123") +
                                            pagesettings::kChatIdSuffix);
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_FALSE(w().m_btnExport->isHidden());
    EXPECT_EQ(w().m_labstatu->text(),
              QString("Scan successfully! You can select WhatsApp Messages from the list to recover."))
        << "the device's results no longer ask for a device";

    w().OnBtnContact();
    EXPECT_EQ(rig.page(), "contacts");
    EXPECT_EQ(rig.currentButton(), "contacts");
    EXPECT_FALSE(w().m_labiOSInfo->isHidden());
    EXPECT_TRUE(w().m_comboBox->isHidden());
    // The text for contacts ends in a space and the one for chats does not; the comparison is
    // exact, so the space counts.
    EXPECT_EQ(w().m_labstatu->text(), QString("Scan successfully! You can select Contact(s) from the list to recover. "));
    EXPECT_FALSE(w().m_labstatu->isHidden());
    w().OnBtnChat();
    EXPECT_EQ(w().m_labstatu->text(),
              QString("Scan successfully! You can select WhatsApp Messages from the list to recover."));
}

TEST_F(Flow, DeviceWithoutNameOrNumberGetsTheShortDeviceLine)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("x", kUdidA)));
    ASSERT_TRUE(rig.open());
    am_device* d = device(kUdidA, "");
    // device() has already set its usual number, so it is overwritten here. The empty name came in
    // through the call above.
    mdfake::setValue(d, "PhoneNumber", plist::Value::string(""));
    ASSERT_TRUE(deviceResults(d));
    // Without a name the line falls back to "unknow", spelt as the window spells it. Without a
    // number the whole WhatsAppID part is dropped, together with the suffix that otherwise follows
    // it.
    EXPECT_EQ(w().m_labiOSInfo->text(), QString("Name: unknow's iPhone 5"));
}

// The error message of a device backup that failed or could not start,
// and what the window showed behind it; empty when no message came.
struct BackupFailure {
    QString text;
    bool listShown = false;
};

// The closer works only while the returned object lives, so the caller keeps it until the dialog
// has come. It writes through the pointer it was given, which is why each test declares its
// BackupFailure before the closer.
std::unique_ptr<guitest::ModalCloser> watchForFailure(MainWindow& w, BackupFailure* seen)
{
    return std::make_unique<guitest::ModalCloser>([&w, seen](QDialog* dialog) {
        if (auto* box = qobject_cast<MessageDialog*>(dialog))
            seen->text = box->m_labMeg->text();
        // Read while the message is still open, which shows that the list was given back before
        // the message and not as a result of closing it.
        seen->listShown = !w.m_comboBox->isHidden();
    });
}

const char kNotBackedUp[] = "The device could not be backed up.";

// A backup whose device name is thousands of characters long: the list
// shows it cut, measures the cut text only, and opens.
TEST_F(Flow, HugeDeviceNameIsCutAndTheListOpens)
{
    fixtures::Backup huge = windowtest::smallBackup(std::string(5000, 'W'), kUdidA);
    ASSERT_TRUE(rig.add(huge));
    ASSERT_TRUE(rig.open());
    ElidingComboBox* list = w().m_comboBox;
    ASSERT_EQ(list->count(), 2);
    // The limit applies to the whole label, with the model and date included, so of the 5000
    // letters at most 600 can be left.
    EXPECT_LE(list->itemText(1).size(), 600);
    EXPECT_TRUE(list->itemText(1).startsWith(QString(100, 'W')));
    // Even at two pixels a letter the uncut name would need 10000 pixels, so this bound fails if
    // the full text is measured.
    EXPECT_LT(list->popupWidth(), 8000);
    list->showPopup();
    EXPECT_TRUE(testsupport::waitFor([&] { return list->view()->isVisible(); }));
    list->hidePopup();
}

// A failed backup says so and gives the backup list back.
TEST_F(Flow, FailedBackupSaysSoAndGivesTheListBack)
{
    // This backup carries the other UDID, so it is not the failed device's own folder and can be
    // picked once the list is back.
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Listed Phone", kUdidB)));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(plug(device(kUdidA, "Ann's iPhone")));
    BackupFailure failure;
    // The closer is set up before the failure is triggered, so that it is there when the modal
    // message opens.
    auto closer = watchForFailure(w(), &failure);
    backuplibfake::fail(7);
    ASSERT_TRUE(testsupport::waitFor([&] { return closer->seen(); }));
    EXPECT_EQ(failure.text, QString(kNotBackedUp));
    EXPECT_TRUE(failure.listShown);
    EXPECT_FALSE(pollRunning());
    EXPECT_FALSE(connectingLook());
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_EQ(rig.page(), "connecting");
    rig.pick(rig.entryOf("Listed Phone"));  // the list is usable
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(rig.page(), "chats");
}

// A device whose backup cannot start starts no poll; the backup
// object still answers for the earlier device.
TEST_F(Flow, BackupThatCannotStartStartsNoPoll)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(deviceResults(device(kUdidA, "Ann's iPhone")));
    // This is what makes the case delicate: the shared backup object still reports a completed
    // backup. A poll started for the second device would find it at its first tick and show the
    // first device's results.
    ASSERT_TRUE(g_DeviceBackup.IsCompleted());

    am_device* second = device("", "Unpaired");
    BackupFailure failure;
    // Set up before the plug-in, because this backup fails as soon as the window tries to start
    // it.
    auto closer = watchForFailure(w(), &failure);
    ASSERT_TRUE(plug(second));
    ASSERT_TRUE(testsupport::waitFor([&] { return closer->seen(); }));
    EXPECT_EQ(failure.text, QString(kNotBackedUp));
    EXPECT_FALSE(pollRunning());
    EXPECT_FALSE(connectingLook()) << "Backup failed at once";
    // The first device's path must not stay behind as the second one's.
    EXPECT_TRUE(QIZelUtil::s_BackupPath.isEmpty());
    // Three poll intervals give a timer that was started by mistake time to fire and change the
    // state checked next.
    QTest::qWait(3 * MainWindow::kBackupPollMs);
    EXPECT_EQ(w().m_lastDeviceState, CONNECT) << "the earlier device's backup was shown as this one's";
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_FALSE(w().m_comboBox->isHidden());
}

// A backup root the user cannot write: the backup cannot start, and the
// user is told. Root ignores permission bits, so the root's place is taken
// by a file, which no one can make a folder in.
TEST_F(Flow, BackupRootThatCannotBeWrittenSaysSo)
{
    ASSERT_TRUE(rig.open());
    // The separator at the end is cut off, because the same path is to name a file.
    const std::string root = rig.root().substr(0, rig.root().size() - 1);
    // Removes the root if it is there and makes sure that its parent exists, so that the file can
    // be written whether or not the rig had made the folder.
    ASSERT_EQ(testsupport::runCommand("rm -rf '" + root + "' && mkdir -p \"$(dirname '" + root + "')\""), 0);
    ASSERT_TRUE(testsupport::writeFile(root, "not a folder"));
    BackupFailure failure;
    auto closer = watchForFailure(w(), &failure);
    ASSERT_TRUE(plug(device(kUdidA, "Ann's iPhone")));
    ASSERT_TRUE(testsupport::waitFor([&] { return closer->seen(); }));
    EXPECT_EQ(failure.text, QString(kNotBackedUp));
    EXPECT_TRUE(failure.listShown);
    EXPECT_FALSE(pollRunning());
    // The attempt ends before a backup object is made, so the message comes from the window's own
    // preparation and not from a failure reported by the library.
    EXPECT_EQ(backuplibfake::objectsMade(), 0);
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_EQ(testsupport::readFile(root), "not a folder");
}

// Removing the device being backed up stops its backup and the poll.
TEST_F(Flow, RemovingTheFollowedDeviceStopsItsBackup)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    am_device* d = device(kUdidA, "Ann's iPhone");
    ASSERT_TRUE(plug(d));
    mdfake::detach(d);
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_sourceMode == -1; }));
    EXPECT_FALSE(pollRunning());
    EXPECT_TRUE(backuplibfake::lastStopped());
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_FALSE(connectingLook());
    EXPECT_FALSE(w().m_comboBox->isHidden());
    backuplibfake::finish();  // the library completes after all
    QTest::qWait(3 * MainWindow::kBackupPollMs);
    // The late completion finds no poll to see it: the state stays at DIS_CONNECT and no results
    // appear for a device that is gone.
    EXPECT_EQ(w().m_lastDeviceState, DIS_CONNECT);
    EXPECT_EQ(w().m_sourceMode, -1);
}

TEST_F(Flow, RemovingAnotherDeviceChangesNothing)
{
    ASSERT_TRUE(rig.open());
    am_device* first = device(kUdidA, "Ann's iPhone");
    am_device* second = device(kUdidB, "Ben's iPhone");
    ASSERT_TRUE(plug(first));
    // The window follows the device plugged in last, so from here on the first is no longer the
    // followed one and its removal concerns nothing on show.
    ASSERT_TRUE(plug(second));
    EXPECT_EQ(backuplibfake::lastUdid(), kUdidB);
    mdfake::detach(first);
    // Nothing is expected to change, so there is no condition to wait for; a fixed time lets the
    // removal arrive.
    QTest::qWait(200);
    EXPECT_EQ(w().m_sourceMode, 1);
    EXPECT_EQ(w().followedDevice(), static_cast<void*>(second));
    EXPECT_TRUE(pollRunning());
    EXPECT_TRUE(connectingLook());
    EXPECT_FALSE(backuplibfake::lastStopped());
}

// A second plug-in over device results hides the no-data page and Export.
TEST_F(Flow, SecondPlugInShowsTheConnectingPageAlone)
{
    // Each round needs a window of its own, so it uses a local rig. plug() and deviceResults()
    // work on the fixture's rig and cannot serve here, so their steps are written out, and the
    // fakes are reset by hand because SetUp runs only once for both rounds.
    for (bool withData : {true, false}) {
        SCOPED_TRACE(withData ? "over the chat page" : "over the no-data page");
        mdfake::reset();
        backuplibfake::reset();
        WindowRig local;
        fixtures::Backup kept = windowtest::smallBackup("Ann's iPhone", kUdidA);
        // Without databases the backup completes as usual but has nothing to list, which brings up
        // the no-data page in place of the chats.
        kept.writeDatabases = withData;
        kept.folder = "Corvane_" + kUdidA;
        ASSERT_TRUE(local.add(kept));
        ASSERT_TRUE(local.open());
        am_device* first = device(kUdidA, "Ann's iPhone");
        mdfake::attach(first);
        ASSERT_TRUE(testsupport::waitFor([&] { return local.w().followedDevice() == first; }));
        backuplibfake::finish();
        ASSERT_TRUE(testsupport::waitFor([&] { return local.w().m_lastDeviceState == BACKUP_OVER; }));
        ASSERT_TRUE(local.waitForResults());
        EXPECT_EQ(local.page(), withData ? "chats" : "no data");
        am_device* second = device(kUdidB, "Ben's iPhone");
        mdfake::attach(second);
        ASSERT_TRUE(testsupport::waitFor([&] { return local.w().followedDevice() == second; }));
        EXPECT_EQ(local.page(), "connecting");
        EXPECT_TRUE(local.w().m_btnExport->isHidden());
    }
}

TEST_F(Flow, NavigationWithoutASource)
{
    ASSERT_TRUE(rig.open());
    w().OnBtnChat();
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(rig.currentButton(), "connecting");
    EXPECT_EQ(w().m_labstatu->text(), QString(kConnectText));
    EXPECT_TRUE(w().m_labwait->isHidden()) << "the list is filled";

    w().OnBtnTips();
    EXPECT_EQ(rig.page(), "questions");
    EXPECT_EQ(rig.currentButton(), "questions");
    EXPECT_FALSE(w().m_labHelpLink->isHidden());
    EXPECT_FALSE(w().m_labHelpIcon->isHidden());
    EXPECT_TRUE(w().m_comboBox->isHidden());
    EXPECT_TRUE(w().m_hideBackupBanner);
    EXPECT_EQ(w().m_labstatu->text(),
              QString("WhatsApp Tips-Frequently asked questions about WhatsApp have solutions here."));

    // Leaving the questions page without a source has to undo what OnBtnTips did: the list
    // returns, the banner flag is cleared and the help link goes. The contacts button is not
    // marked, since there are no contacts to show.
    w().OnBtnContact();
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(rig.currentButton(), "connecting");
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_FALSE(w().m_hideBackupBanner);
    EXPECT_TRUE(w().m_labHelpLink->isHidden());
}

TEST_F(Flow, NavigationWhileABackupRunsKeepsTheButtons)
{
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(plug(device(kUdidA, "Ann's iPhone")));
    w().OnBtnTips();
    EXPECT_EQ(rig.page(), "questions");
    // The page and the marked button part ways here: the page goes back to the running backup,
    // while the button stays where OnBtnTips put it.
    w().OnBtnChat();
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(rig.currentButton(), "questions") << "no setBtnChoose while backing up";
    EXPECT_TRUE(w().m_comboBox->isHidden());
    EXPECT_TRUE(w().m_labwait->isHidden());
    EXPECT_TRUE(w().m_hideBackupBanner);
    EXPECT_EQ(w().m_labstatu->text(), QString(kConnectText));
}

TEST_F(Flow, NavigationOverAnITunesBackup)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    rig.pick(1);
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_EQ(w().m_labstatu->text(), QString("Please select the items from the list to recover."))
        << "a picked backup's results no longer ask for a source";
    w().OnBtnContact();
    EXPECT_EQ(rig.page(), "contacts");
    EXPECT_EQ(w().m_labstatu->text(), QString("Please select the items from the list to recover."));
    EXPECT_FALSE(w().m_labstatu->isHidden());
    EXPECT_TRUE(w().m_labiOSInfo->isHidden());
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_FALSE(w().m_hideBackupBanner);
    EXPECT_FALSE(w().m_btnExport->isHidden());
    // The current page's button is disabled: a click does nothing.
    QTest::mouseClick(w().m_btnContact, Qt::LeftButton);
    EXPECT_EQ(rig.page(), "contacts");
    // The same kind of click on an enabled button does switch the page, so the click before it was
    // without effect because of the button's state and not because clicks fail to arrive.
    QTest::mouseClick(w().m_btnChat, Qt::LeftButton);
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_EQ(rig.currentButton(), "chats");
}

TEST_F(Flow, RefreshDecidesByTheCurrentPagesCounter)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    rig.pick(1);
    ASSERT_TRUE(rig.waitForResults());
    w().OnBtnContact();
    // Only a count of exactly 0 gives the no-data page and hides Export; -1 is treated like a
    // positive count. As 0 comes first, the second case also shows that the list page and Export
    // return from there.
    const struct {
        int count;
        const char* page;
    } cases[] = {{0, "no data"}, {-1, "contacts"}, {4, "contacts"}};
    for (const auto& c : cases) {
        QIZelUtil::s_contactCount = c.count;
        refreshSignal();
        QTest::qWait(20);
        EXPECT_EQ(rig.page(), c.page) << c.count;
        EXPECT_EQ(w().m_btnExport->isHidden(), c.count == 0) << c.count;
    }
    // The questions page is not a list page, so even a count of 0 must not replace it.
    w().OnBtnTips();
    QIZelUtil::s_contactCount = 0;
    refreshSignal();
    QTest::qWait(20);
    EXPECT_EQ(rig.page(), "questions");
}

// The end of a run changes nothing outside a results state or while
// the connecting page shows.
TEST_F(Flow, RefreshOverTheConnectingPageChangesNothing)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(deviceResults(device(kUdidA, "Ann's iPhone")));
    ASSERT_EQ(rig.currentButton(), "chats");
    ASSERT_TRUE(plug(device(kUdidB, "Ben's iPhone")));
    ASSERT_EQ(rig.currentButton(), "chats") << "a second plug-in keeps the buttons";
    // A positive count with the chats button still marked would be reason enough to show the
    // chats. The connecting page has to win over both.
    QIZelUtil::s_whatsappCount = 3;
    refreshSignal();
    QTest::qWait(20);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_TRUE(w().m_btnExport->isHidden());
}

// A poll tick under a modal dialog waits until the dialog is closed.
TEST_F(Flow, BackupTickUnderTheSaveDialogWaitsForItToClose)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidB)));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    w().OnBtnContact();
    ASSERT_EQ(rig.page(), "contacts");
    // Sent by hand in place of a click on the header's check box, to tick the contacts so that
    // Export has something to save. It comes before the plug-in, which takes the contact page
    // away.
    emit w().m_Contactwidget->header()->checkChange(true);
    ASSERT_TRUE(plug(device(kUdidA, "Ann's iPhone")));

    bool sawSaveDialog = false;
    int stateUnder = -1;
    std::string pageUnder;
    bool lockedUnder = false;
    guitest::ModalCloser closer([&](QDialog* dialog) {
        sawSaveDialog = dialog->windowTitle() == "Save File";
        // The backup ends while the dialog is open, and three poll intervals then pass. The state
        // read afterwards must still be CONNECT, although the library has finished.
        backuplibfake::finish();
        QTest::qWait(3 * MainWindow::kBackupPollMs);
        stateUnder = w().m_lastDeviceState;
        pageUnder = rig.page();
        lockedUnder = !w().m_navigationBar->isEnabled() && !w().m_comboBox->isEnabled();
    });
    w().OnBtnExport();  // the contact page is the last list page shown
    ASSERT_TRUE(closer.seen());
    EXPECT_TRUE(sawSaveDialog);
    EXPECT_EQ(stateUnder, CONNECT) << "the backup was analysed under the dialog";
    EXPECT_EQ(pageUnder, "connecting");
    EXPECT_TRUE(lockedUnder);
    // With the dialog closed, the poll takes up the completed backup without any further prompting
    // from the test.
    ASSERT_TRUE(waitDeviceResults());
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_EQ(QIZelUtil::s_BackupPath, QString::fromStdString(rig.root() + "Corvane_" + kUdidA));
    EXPECT_TRUE(w().m_navigationBar->isEnabled());
}

// A device event under a modal dialog is queued until it closes.
TEST_F(Flow, PlugInUnderTheAboutBoxWaitsForItToClose)
{
    ASSERT_TRUE(rig.open());
    am_device* d = device(kUdidA, "Ann's iPhone");
    // 99 is no source mode, so a callback that never ran cannot be mistaken for one that read -1.
    int modeUnder = 99;
    guitest::ModalCloser closer([&](QDialog*) {
        mdfake::attach(d);
        QTest::qWait(300);
        modeUnder = w().m_sourceMode;
    });
    w().OnActionAbout();
    ASSERT_TRUE(closer.seen());
    EXPECT_EQ(modeUnder, -1);
    ASSERT_TRUE(testsupport::waitFor([&] { return w().followedDevice() == d; }));
    EXPECT_EQ(w().m_sourceMode, 1);
    EXPECT_TRUE(pollRunning());
}

// A pick that reaches the window under a dialog is analysed once it closes.
TEST_F(Flow, PickUnderADialogWaitsForItToClose)
{
    std::string folder;
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA), &folder));
    ASSERT_TRUE(rig.open());
    int modeUnder = 99;
    guitest::ModalCloser closer([&](QDialog*) {
        // The slot is called directly, because the modal dialog keeps the user from reaching the
        // list. The entry is valid, so only the open dialog holds it back.
        w().iTunesBackUpChange(1);
        QTest::qWait(200);
        modeUnder = w().m_sourceMode;
    });
    w().OnActionAbout();
    ASSERT_TRUE(closer.seen());
    EXPECT_EQ(modeUnder, -1);
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_sourceMode == 0; }));
    EXPECT_EQ(QIZelUtil::s_BackupPath, QString::fromStdString(folder));
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(rig.page(), "chats");
}

// No analysis while the store still holds the earlier backup's records;
// the window tries again until it can.
TEST_F(Flow, AnalysisWaitsUntilTheStoreIsReleased)
{
    std::string first, second;
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA), &first));
    fixtures::Backup other = windowtest::smallBackup("Ben's iPhone", kUdidB);
    // The chat is taken out so that the account searched for at the end can come only from the
    // first backup's records.
    other.chats.pop_back();  // no deleted chat to carve
    ASSERT_TRUE(rig.add(other, &second));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    ASSERT_GT(store->GetWhatsCount(), 0);
    {
        // The reader lock keeps the store in use until the closing brace. pick() has to return all
        // the same, leaving the first backup's folder, path and mode as they were.
        auto reader = store->LockForReading();
        rig.pick(rig.entryOf("Ben's iPhone"));
        QTest::qWait(200);
        EXPECT_EQ(store->GetBackupFileFolder(), first);
        EXPECT_EQ(QIZelUtil::s_BackupPath, QString::fromStdString(first));
        EXPECT_EQ(w().m_sourceMode, 0);
    }
    // No second pick is made: once the lock is released, the window's own retry has to load the
    // backup that was asked for.
    ASSERT_TRUE(testsupport::waitFor([&] { return store->GetBackupFileFolder() == second; }));
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(QIZelUtil::s_BackupPath, QString::fromStdString(second));
    QAbstractItemModel* chats = w().m_whatsAppwidget->m_table->model();
    for (int row = 0; row < chats->rowCount(); ++row)
        for (int column = 0; column < chats->columnCount(); ++column)
            EXPECT_FALSE(chats->index(row, column).data().toString().contains("8613900139000"))
                << "the first backup's carved chat shows under the second";
}

TEST_F(Flow, PlugInOverAnITunesBackupGoesToTheConnectingPage)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    rig.pick(1);
    ASSERT_TRUE(rig.waitForResults());
    ASSERT_TRUE(plug(device(kUdidB, "Ben's iPhone")));
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(rig.currentButton(), "connecting");
    // The entry picked earlier is given up as well as hidden, so the list will not name a backup
    // whose results are no longer shown.
    EXPECT_EQ(w().m_comboBox->currentIndex(), 0);
    EXPECT_TRUE(w().m_comboBox->isHidden());
    EXPECT_TRUE(w().m_btnExport->isHidden());
    EXPECT_EQ(w().m_sourceMode, 1);

    // While the device is followed, the empty entry and a late list change nothing.
    w().iTunesBackUpChange(0);
    w().InitDeviceMgr();
    EXPECT_EQ(w().m_sourceMode, 1);
    EXPECT_TRUE(w().m_comboBox->isHidden());
    EXPECT_TRUE(w().m_labwait->isHidden());
    EXPECT_TRUE(connectingLook());
}

TEST_F(Flow, EmptyBackupShowsTheNoDataPageOnBothLists)
{
    fixtures::Backup empty = windowtest::smallBackup("Empty iPhone", kUdidA);
    empty.writeDatabases = false;
    ASSERT_TRUE(rig.add(empty));
    ASSERT_TRUE(rig.open());
    rig.pick(1);
    ASSERT_TRUE(rig.waitForResults());
    // The count has to be exactly 0, since that is the value for which the refresh chooses the
    // no-data page.
    EXPECT_EQ(QIZelUtil::s_whatsappCount, 0);
    EXPECT_EQ(rig.page(), "no data");
    // The no-data page has no button of its own; the marked one still tells which list is empty,
    // so a switch to the contacts moves the mark although the page stays the same.
    EXPECT_EQ(rig.currentButton(), "chats");
    EXPECT_TRUE(w().m_btnExport->isHidden());
    EXPECT_TRUE(w().m_labstatu->isHidden()) << "no prompt to pick over an empty list";
    w().OnBtnContact();
    EXPECT_EQ(rig.page(), "no data");
    EXPECT_EQ(rig.currentButton(), "contacts");
    EXPECT_TRUE(w().m_labstatu->isHidden()) << "no status line over an empty list";
}

// Slots that nothing connects: the status texts and message of updateOK,
// the chat page of InitOver, the device line of iOSInfo.
TEST_F(Flow, UnconnectedSlots)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    // Starts as something other than the expected empty text, so that an empty result proves the
    // box was read.
    QString shown = "none";
    {
        // The closer is confined to this block, so it cannot answer a dialog that turns up in the
        // later steps, where none is expected.
        guitest::ModalCloser closer([&](QDialog* d) {
            if (auto* box = qobject_cast<MessageDialog*>(d))
                shown = box->m_labMeg->text();
        });
        w().updateOK();
        EXPECT_TRUE(closer.seen()) << "with no source the message comes with an empty text";
    }
    EXPECT_EQ(shown, QString());
    rig.pick(1);
    ASSERT_TRUE(rig.waitForResults());
    w().updateOK();  // chats and contacts: no message
    // This text ends in a space, unlike the one shown when switching pages over a picked backup.
    EXPECT_EQ(w().m_labstatu->text(), QString("Please select the items from the list to recover. "));
    EXPECT_FALSE(w().m_labstatu->isHidden());

    w().OnBtnTips();
    // Starting from the questions page shows that InitOver itself switches to the chats and brings
    // Export back.
    w().InitOver();
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_FALSE(w().m_btnExport->isHidden());
    EXPECT_EQ(w().m_labstatu->text(), QString("Scanning, please wait..."));
    w().iOSInfo("Name: someone");
    EXPECT_EQ(w().m_labiOSInfo->text(), QString("Name: someone"));
}

// A source's chats are named by its own address book only.
TEST_F(Flow, ADeviceAfterABackupNamesNoChatAfterThatBackupsContacts)
{
    // The last argument is the name that the backup's contacts give to the chat's account. With an
    // empty one, as for the second source, the chat is there but remains without a name.
    ASSERT_TRUE(rig.add(windowtest::unnamedChatBackup("Anna's iPhone", kUdidA, "Alice Earlier")));
    ASSERT_TRUE(keptBackup(kUdidB, windowtest::unnamedChatBackup("Ben's iPhone", kUdidB, "")));
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    // The name has to show for the first source; otherwise its absence for the second would prove
    // nothing.
    ASSERT_EQ(unnamedChatsName(), "Alice Earlier");
    ASSERT_TRUE(deviceResults(device(kUdidB, "Ben's iPhone")));
    EXPECT_EQ(unnamedChatsName(), "");
}

// The same rule between two devices, where no pick from the list comes in between to clear the
// names.
TEST_F(Flow, ASecondDeviceNamesNoChatAfterTheFirstOnesContacts)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::unnamedChatBackup("Ann's iPhone", kUdidA, "Alice Earlier")));
    ASSERT_TRUE(keptBackup(kUdidB, windowtest::unnamedChatBackup("Ben's iPhone", kUdidB, "")));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(deviceResults(device(kUdidA, "Ann's iPhone")));
    ASSERT_EQ(unnamedChatsName(), "Alice Earlier");
    ASSERT_TRUE(deviceResults(device(kUdidB, "Ben's iPhone")));
    EXPECT_EQ(unnamedChatsName(), "");
}

// The contact run that the pick stops has read some of its book: the names
// it read go with it.
TEST_F(Flow, APickWhileTheContactRunReadsNamesNoChatAfterTheStoppedRun)
{
    fixtures::Backup first = windowtest::unnamedChatBackup("Anna's iPhone", kUdidA, "Alice Earlier");
    // The many contacts keep the run busy long enough to be interrupted. With the one already in
    // the backup they make 2001, the number that the check on the progress bar uses.
    for (int i = 0; i < 2000; ++i) {
        fixtures::Contact c;
        c.first = "Person";
        c.last = std::to_string(i);
        c.phones = {{"+1 408-555-" + std::to_string(1000 + i), 1}};
        first.contacts.push_back(c);
    }
    ASSERT_TRUE(rig.add(first));
    ASSERT_TRUE(rig.add(windowtest::unnamedChatBackup("Ben's iPhone", kUdidB, "")));
    ASSERT_TRUE(rig.open());
    // A bar that is never shown takes the contact run's progress, so the test can tell when
    // reading has begun and how far it got.
    QProgressBar read;
    w().m_Contactwidget->SetResponseCtrl(nullptr, &read);
    // Makes sure that only one second pick is made. The counter moves only for reports of 1 or
    // more, so a report of 0 does not use it up before a contact has been read.
    int picks = 0;
    QObject::connect(&read, &QProgressBar::valueChanged, [&](int value) {
        // Out of the report: the window stops the run only between reports.
        if (value >= 1 && picks++ == 0)
            QTimer::singleShot(0, [&] { rig.pick(rig.entryOf("Ben's iPhone")); });
    });
    rig.pick(rig.entryOf("Anna's iPhone"));
    // The second pick comes from a timer, so the test waits for the list to move to it before it
    // waits for results; otherwise the results might be those of the first backup.
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_comboBox->currentIndex() == rig.entryOf("Ben's iPhone"); }));
    EXPECT_LT(read.value(), 2001) << "the first book was read to its end before the second pick";
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(unnamedChatsName(), "");
}

// Picked or backed up, a source shows its first chat at once.
TEST_F(Flow, ANewSourceSelectsItsFirstChatAndShowsIt)
{
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kUdidA)));
    ASSERT_TRUE(keptBackup(kUdidB, windowtest::smallBackup("Ben's iPhone", kUdidB)));
    ASSERT_TRUE(rig.open());
    // Both rounds use the same window, so the device's chats replace a list that already had a
    // selection, and its first row must be selected anew.
    for (const char* source : {"backup", "device"}) {
        SCOPED_TRACE(source);
        if (std::string(source) == "backup") {
            rig.pick(rig.entryOf("Anna's iPhone"));
            ASSERT_TRUE(rig.waitForResults());
        } else {
            ASSERT_TRUE(deviceResults(device(kUdidB, "Ben's iPhone")));
        }
        ASSERT_EQ(rig.page(), "chats");
        QWhatsappPagedView* chats = w().m_whatsAppwidget;
        // With nothing selected, value(0) gives an invalid index, whose row is -1, so the check
        // fails cleanly without reading past the end of the list.
        EXPECT_EQ(chats->m_table->selectionModel()->selectedRows().value(0).row(), 0);
        EXPECT_GT(chats->flowViewer()->GetItemCount(), 0);
    }
}

// The questions page's link is its own: a device's results replace it.
TEST_F(Flow, ADeviceBackupEndingOverTheQuestionsPageHidesItsLink)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(plug(device(kUdidA, "Ann's iPhone")));
    // The backup is still running, and leaving the connecting page does not stop it; its end
    // therefore comes while the questions page is in front.
    QTest::mouseClick(w().m_btnTips, Qt::LeftButton);
    ASSERT_EQ(rig.page(), "questions");
    ASSERT_FALSE(w().m_labHelpLink->isHidden());
    backuplibfake::finish();
    ASSERT_TRUE(waitDeviceResults());
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_TRUE(w().m_labHelpLink->isHidden());
    EXPECT_TRUE(w().m_labHelpIcon->isHidden());
}

// A device's results show no contact of the device before.
TEST_F(Flow, ASecondDeviceLeavesTheCardEmpty)
{
    ASSERT_TRUE(keptBackup(kUdidA, windowtest::smallBackup("Ann's iPhone", kUdidA)));
    ASSERT_TRUE(keptBackup(kUdidB, windowtest::smallBackup("Ben's iPhone", kUdidB)));
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(deviceResults(device(kUdidA, "Ann's iPhone")));
    w().OnBtnContact();
    ASSERT_EQ(rig.page(), "contacts");
    guitest::clickRow(w().m_Contactwidget->m_table, 0);
    // The card has to be filled by the first device's contact, or finding it empty later would say
    // nothing.
    ASSERT_FALSE(w().m_Contactwidget->infoWidget()->m_labPhone->text().isEmpty());
    ASSERT_TRUE(deviceResults(device(kUdidB, "Ben's iPhone")));
    // A device's results open on the chats, so the contacts are opened again, this time without
    // clicking a row that would fill the card.
    w().OnBtnContact();
    EXPECT_EQ(w().m_Contactwidget->infoWidget()->m_labPhone->text(), "");
    EXPECT_EQ(w().m_Contactwidget->infoWidget()->m_labEmail->text(), "");
}

TEST_F(Flow, ClosingWhileABackupRunsStopsIt)
{
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(plug(device(kUdidA, "Ann's iPhone")));
    // Closed here and not left to TearDown, which also resets the fake library; the check that
    // follows has to read its state before that.
    rig.close();
    EXPECT_TRUE(backuplibfake::lastStopped());
}

}  // namespace
