// The whole program over the backups on the computer, offscreen: the real
// window, record pages, chat view and writers, with HOME pointing at backups
// made by the fixture builder (a good one, an encrypted one, one of an
// unknown model). The user's road from the list to an export of each kind
// and back to the start.

#include "backupnames.h"
#include "guitest.h"
#include "mediawidget.h"
#include "messagedialog.h"
#include "qcheckheaderview.h"
#include "contactinfowidget.h"
#include "qflowviewerwidget.h"
#include "qmessagedlg.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"
#include "windowrig.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using windowtest::WindowRig;

const std::string kGood = "0123456789abcdef0123456789abcdef01234567";

// Answers the question whether to replace a file with replace (and closes
// anything else); the question's text goes to asked.
std::unique_ptr<guitest::ModalCloser> answerReplace(bool replace, QStringList* asked)
{
    return std::make_unique<guitest::ModalCloser>(nullptr, [replace, asked](QDialog* d) {
        auto* question = qobject_cast<QMessageDlg*>(d);
        if (!question) {
            d->reject();
            return;
        }
        *asked << question->Message();
        (replace ? question->okButton() : question->cancelButton())->click();
    });
}

int redRows(QTableView* table)
{
    int red = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red)
            ++red;
    return red;
}

// Clicks the row as the user does.
void clickRow(QTableView* table, int row)
{
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCoreApplication::processEvents();
}

// The media kinds the bubbles of the chat in row show once drawn.
std::set<int> mediaKinds(QWhatsappPagedView* page, int row)
{
    clickRow(page->m_table, row);
    QFlowViewerWidget* column = page->flowViewer()->flowView();
    column->grab();
    std::set<int> kinds;
    for (MediaWidget* item : column->findChildren<MediaWidget*>())
        kinds.insert(item->type());
    return kinds;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::Backup good = fixtures::sampleBackup();
        good.info.uniqueIdentifier = kGood;
        good.info.deviceName = "Anna's iPhone";
        ASSERT_TRUE(rig.add(good, &goodFolder));
        fixtures::Backup locked = windowtest::smallBackup("Locked Phone", "1111111111111111111111111111111111111111");
        locked.description.encrypted = true;
        ASSERT_TRUE(rig.add(locked));
        fixtures::Backup odd = windowtest::smallBackup("Odd Phone", "2222222222222222222222222222222222222222");
        odd.info.productType = "Watch9,9";
        ASSERT_TRUE(rig.add(odd));
        ASSERT_TRUE(rig.open());
    }

    MainWindow& w() { return rig.w(); }

    // Exports the shown page to file, answering replace when asked whether
    // to replace it; true when the file is there afterwards.
    bool exportTo(const QString& file, bool replace = true, QStringList* asked = nullptr)
    {
        bool saw = false;
        QStringList questions;
        std::unique_ptr<guitest::ModalCloser> next;
        guitest::ModalCloser closer = guitest::answerSaveDialog(file, &saw, [&] { next = answerReplace(replace, &questions); });
        QTest::mouseClick(w().m_btnExport, Qt::LeftButton);
        if (asked)
            *asked = questions;
        return closer.seen() && saw && QFileInfo(file).size() > 0;
    }

    WindowRig rig;
    std::string goodFolder;
    guitest::UrlRecorder urls;  // the export opens its folder
};

TEST_F(EndToEnd, FromTheListThroughEveryPageToEachExportAndBack)
{
    // The list.
    QComboBox* list = w().m_comboBox;
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(rig.entryOf("Anna's iPhone")), QString("Anna's iPhone's iPhone 5   2014-05-13 16:53:20"));
    EXPECT_EQ(list->itemText(rig.entryOf("Odd Phone")),
              QString("Odd Phone's Unable to identify the device!   2014-05-13 16:53:20"));

    // The encrypted backup is refused.
    QString notice;
    {
        guitest::ModalCloser closer([&](QDialog* d) {
            if (auto* box = qobject_cast<MessageDialog*>(d))
                notice = box->noticeLabel()->text();
        });
        rig.pick(rig.entryOf("Locked Phone"));
        ASSERT_TRUE(closer.seen());
    }
    EXPECT_EQ(notice, QString("The backup file is password protected,please unlock it first."));
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(list->currentIndex(), 0);

    // The good one: chats, the carved ones in red.
    rig.pick(rig.entryOf("Anna's iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(rig.page(), "chats");
    QWhatsappPagedView* chats = w().m_whatsAppwidget;
    ASSERT_GE(chats->getItemCounts(), 3);
    EXPECT_GE(redRows(chats->m_table), 1) << "a carved chat";
    EXPECT_LT(redRows(chats->m_table), chats->getItemCounts()) << "live chats in black";

    // A chat as bubbles with a photo, a video and a voice message.
    std::set<int> kinds;
    for (int row = 0; row < chats->getItemCounts() && kinds.size() < 3; ++row) {
        const std::set<int> shown = mediaKinds(chats, row);
        if (shown.size() > kinds.size())
            kinds = shown;
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3}));
    EXPECT_GT(chats->flowViewer()->GetItemCount(), 3);

    // Contacts and the card.
    QTest::mouseClick(w().m_btnContact, Qt::LeftButton);
    ASSERT_EQ(rig.page(), "contacts");
    QContactPagedView* contacts = w().m_Contactwidget;
    ASSERT_GE(contacts->getItemCounts(), 2);
    clickRow(contacts->m_table, 0);
    EXPECT_FALSE(contacts->infoWidget()->m_labPhone->text().isEmpty());
    EXPECT_FALSE(contacts->infoWidget()->m_labEmail->text().isEmpty());
    EXPECT_GE(redRows(contacts->m_table), 1) << "a carved contact";

    // The questions page.
    QTest::mouseClick(w().m_btnTips, Qt::LeftButton);
    EXPECT_EQ(rig.page(), "questions");
    EXPECT_FALSE(w().m_labHelpLink->isHidden());

    // Export with nothing checked, then each format.
    QTest::mouseClick(w().m_btnContact, Qt::LeftButton);
    QString refusal;
    {
        guitest::ModalCloser closer([&](QDialog* d) {
            if (auto* box = qobject_cast<MessageDialog*>(d))
                refusal = box->m_labMeg->text();
        });
        QTest::mouseClick(w().m_btnExport, Qt::LeftButton);
        ASSERT_TRUE(closer.seen());
    }
    EXPECT_EQ(refusal, QString("No data to recover! Please select the item(s) you want to recover!"));

    testsupport::TempDir out;
    emit contacts->header()->checkChange(true);
    for (const char* name : {"contacts.xls", "contacts.xml", "contacts.txt", "contacts.vcf"})
        EXPECT_TRUE(exportTo(out.qpath() + "/" + name)) << name;
    QTest::mouseClick(w().m_btnChat, Qt::LeftButton);
    ASSERT_EQ(rig.page(), "chats");
    emit chats->header()->checkChange(true);
    for (const char* name : {"chats.xls", "chats.xml", "chats.txt"})
        EXPECT_TRUE(exportTo(out.qpath() + "/" + name)) << name;
    EXPECT_TRUE(QFileInfo(out.qpath() + "/Corvane Chatmend Media").isDir());
    EXPECT_GE(QDir(out.qpath() + "/Corvane Chatmend Media").entryList(QDir::Files).size(), 3);

    // Exporting over an earlier export: "No" keeps it, "Yes" replaces it.
    const std::string earlier = "an earlier export";
    for (const char* name : {"chats.xls", "chats.xml", "chats.txt"}) {
        const QString path = out.qpath() + "/" + name;
        ASSERT_TRUE(testsupport::writeFile(path.toStdString(), earlier));
        QStringList asked;
        exportTo(path, false, &asked);
        EXPECT_EQ(asked, QStringList({QString("\"%1\" already exists.\nDo you want to replace it?").arg(name)}));
        EXPECT_EQ(testsupport::readFile(path.toStdString()), earlier) << name;
        EXPECT_TRUE(exportTo(path, true, &asked)) << name;
        EXPECT_EQ(asked.size(), 1) << name;
        EXPECT_NE(testsupport::readFile(path.toStdString()), earlier) << name;
    }

    // Read back by tools nobody here wrote.
    const std::string dir = out.path();
    EXPECT_EQ(testsupport::runCommand("xmllint --noout '" + dir + "/contacts.xml' '" + dir + "/chats.xml'"), 0);
    EXPECT_EQ(testsupport::runCommand(std::string(testsupport::debianPython()) +
                                      " -c \"import sys,xlrd; [xlrd.open_workbook(f) for f in sys.argv[1:]]\" '" + dir +
                                      "/contacts.xls' '" + dir + "/chats.xls'"),
              0);
    EXPECT_EQ(testsupport::runCommand(std::string(testsupport::debianPython()) +
                                      " -c \"import sys,vobject; assert len(list(vobject.readComponents(open(sys.argv[1]).read())))>0\" '" +
                                      dir + "/contacts.vcf'"),
              0);
    std::string text;
    testsupport::runCommand("cat '" + dir + "/chats.txt'", &text);
    EXPECT_NE(text.find("Are you coming to the dinner on Friday?"), std::string::npos);

    // Back to the start, then close.
    rig.pick(0);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_TRUE(w().m_btnExport->isHidden());
    rig.close();
}

// FIFOs where a backup's files should be: opening one waits for a writer
// for good. A FIFO as Manifest.plist leaves its backup out of the list; one
// as a database reads as a missing database. The list fills, every pick
// ends, and the window closes.
TEST(HostileFiles, FifosInPlaceOfFilesNeitherHangTheListNorThePagesNorTheEnd)
{
    WindowRig rig;
    const std::pair<const char*, const char*> fifos[] = {
        {"Chats Fifo", backupnames::WHATSAPP_CHATS},
        {"Contacts Fifo", backupnames::ADDRESS_BOOK},
        {"Images Fifo", backupnames::ADDRESS_BOOK_IMAGES},
        {"Manifest Fifo", "Manifest.plist"},
    };
    int udid = 0;
    for (const auto& f : fifos) {
        std::string folder;
        ASSERT_TRUE(rig.add(windowtest::smallBackup(f.first, std::string(40, char('a' + udid++))), &folder));
        const std::string path = folder + f.second;
        ASSERT_EQ(::unlink(path.c_str()), 0) << path;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Anna's iPhone", kGood)));
    ASSERT_TRUE(rig.open());
    ASSERT_EQ(rig.w().m_comboBox->count(), 5);
    EXPECT_EQ(rig.entryOf("Manifest Fifo"), -1);
    for (const char* name : {"Chats Fifo", "Contacts Fifo", "Images Fifo", "Anna's iPhone"}) {
        SCOPED_TRACE(name);
        guitest::ModalCloser closer;  // the no-data message, if any
        rig.pick(rig.entryOf(name));
        ASSERT_TRUE(rig.waitForResults());
    }
    EXPECT_EQ(rig.page(), "chats");
    rig.close();
}

}  // namespace
