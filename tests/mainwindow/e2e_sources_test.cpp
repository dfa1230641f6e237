// Several sources one after another in one run of the whole program,
// offscreen: two backups on the computer and a device through the emulator
// of usbmuxd, lockdownd and the backup service, over the real device layer
// and the backup library's stand-in. After each source the window shows,
// names, photographs and exports that source's records alone: every chat's
// name, the contact card, the photo, the bubbles of row 0, and the exports of
// all records read back by outside readers.

#include "devemu.h"
#include "contactinfowidget.h"
#include "emudevice.h"
#include "guitest.h"
#include "izelutil.h"
#include "qcheckheaderview.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"
#include "runfolder.h"
#include "windowrig.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

using windowtest::WindowRig;

const std::string kUdidA = "a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0";
const std::string kUdidB = "b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0";
const std::string kUdidC = "c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0";
const std::string kUdidD = "d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0";
const char kAlice[] = "Alice Earlier";
const char kCarl[] = "Carl Later";
// A's second chat without a name; only D's book knows its number.
const char kCarlsChat[] = "8613700137000@s.whatsapp.net";
const QColor kRed(0xc0, 0x20, 0x20);
const QColor kBlue(0x20, 0x40, 0xc0);

unsigned rgbOf(const QColor& colour) { return colour.rgb() & 0xffffff; }

std::string nameOf(const fixtures::Contact& c) { return c.last.empty() ? c.first : c.first + " " + c.last; }

// A: its book names its first chat after Alice, with a red photo.
fixtures::Backup backupA()
{
    fixtures::Backup a = windowtest::unnamedChatBackup("Anna's iPhone", kUdidA, kAlice, rgbOf(kRed));
    fixtures::Chat carls;
    carls.partnerJid = kCarlsChat;
    fixtures::Message m;
    m.text = "only Anna's iPhone holds this chat";
    carls.messages = {m};
    a.chats.push_back(carls);
    return a;
}

// D, the source A is picked over: Carl, whose number is that of A's second
// chat, first in a long book.
fixtures::Backup backupD()
{
    fixtures::Backup d = windowtest::unnamedChatBackup("Dora's iPhone", kUdidD, "");
    fixtures::Contact carl;
    carl.first = "Carl";
    carl.last = "Later";
    carl.phones = {{"+86 137 0013 7000", 1}};
    d.contacts = {carl};
    for (int i = 0; i < 1500; ++i) {
        fixtures::Contact p;
        p.first = "Dora's";
        p.last = "friend " + std::to_string(i);
        p.phones = {{"+1 650-555-" + std::to_string(1000 + i), 1}};
        d.contacts.push_back(p);
    }
    return d;
}

// What a source should show: its chats' names by address, its contacts'
// names, the photo of Alice's row (invalid: no Alice) and its own text.
struct Expected {
    std::map<QString, QString> chatNames;
    std::multiset<QString> contacts;
    QColor alicePhoto;
    QString ownText;
};

Expected expectedOf(const fixtures::Backup& b, const QString& unnamedChatsName, QColor alicePhoto)
{
    Expected e;
    for (const fixtures::Chat& chat : b.chats)
        e.chatNames[QString::fromStdString(chat.partnerJid)] = QString::fromStdString(chat.partnerName);
    e.chatNames["8613800138000@s.whatsapp.net"] = unnamedChatsName;
    for (const fixtures::Contact& c : b.contacts)
        e.contacts.insert(QString::fromStdString(nameOf(c)));
    e.alicePhoto = alicePhoto;
    e.ownText = QString::fromStdString(b.chats[0].messages[0].text);
    return e;
}

std::multiset<QString> lines(const std::string& text)
{
    std::multiset<QString> all;
    for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts))
        all.insert(line);
    return all;
}

class Sources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The photo cache where the program keeps it: the run folder.
        setContactPhotoFolder(QString());
        resources = QDir(QIZelUtil::getResourcePath()).entryList(QDir::AllEntries | QDir::Hidden);
        a = backupA();
        c = windowtest::unnamedChatBackup("Cleo's iPhone", kUdidC, kAlice, rgbOf(kBlue));
        d = backupD();
        b = windowtest::unnamedChatBackup("Ben's iPhone", kUdidB, "");
        ASSERT_TRUE(rig.add(a));
        ASSERT_TRUE(rig.add(c));
        ASSERT_TRUE(rig.add(d));
        ASSERT_TRUE(fixtures::writeBackup(staging.path(), b));
        content = windowtest::filesOf(QString::fromStdString(staging.path() + "/" + kUdidB));
        ASSERT_FALSE(content.empty());
        ASSERT_TRUE(emu.start());
        emu.exportAddress();
        emu.addDevice(kUdidB);
        emu.setValue(kUdidB, "DeviceName", plist::Value::string("Ben's iPhone"));
        emu.setService(kUdidB, "com.apple.mobilebackup2",
                       [this](int fd) { windowtest::backupScript(fd, kUdidB, content, nullptr); });
        ASSERT_TRUE(rig.open());
    }
    void TearDown() override { closeWindow(); }

    // The mux goes first, as when usbmuxd stops before the program: libusbmuxd
    // ends its event thread by cancelling it, which ThreadSanitizer cannot
    // follow while the thread blocks inside the uninstrumented library on a
    // live connection.
    void closeWindow()
    {
        emu.stop();
        QTest::qWait(1500);
        rig.close();
    }

    MainWindow& w() { return rig.w(); }
    QWhatsappPagedView* chats() { return w().m_whatsAppwidget; }
    QContactPagedView* contacts() { return w().m_Contactwidget; }

    void pickAndWait(const std::string& device)
    {
        rig.pick(rig.entryOf(device));
        ASSERT_TRUE(rig.waitForResults()) << device;
    }

    // Exports every record of the shown page to file, then reads it back.
    std::string exportAll(QListPagedView* page, const QString& file, const std::string& reader)
    {
        emit page->header()->checkChange(true);
        bool saw = false;
        guitest::ModalCloser closer = guitest::answerSaveDialog(file, &saw);
        QTest::mouseClick(w().m_btnExport, Qt::LeftButton);
        EXPECT_TRUE(closer.seen() && saw && QFileInfo(file).size() > 0) << file.toStdString();
        std::string out;
        EXPECT_EQ(testsupport::runCommand(std::string(testsupport::debianPython()) + " -c \"" + reader + "\" '" +
                                              file.toStdString() + "'",
                                          &out),
                  0);
        return out;
    }

    void expectBubblesOfRowZero()
    {
        QTableView* table = chats()->m_table;
        EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);
        auto* model = static_cast<QWhatsappModel*>(table->model());
        const CWhatsappChunk* first = AsWhatsapp(model->getItemData(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(chats()->flowViewer()->ShownChat(), first);
        EXPECT_EQ(chats()->flowViewer()->GetItemCount(), int(first->messages.size()));
    }

    void expectChatNames(const Expected& e)
    {
        QTableView* table = chats()->m_table;
        EXPECT_EQ(table->model()->rowCount(), int(e.chatNames.size()));
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString address = table->model()->index(row, 1).data().toString();
            const auto it = e.chatNames.find(address);
            ASSERT_NE(it, e.chatNames.end()) << "a chat of another source: " << address.toStdString();
            EXPECT_EQ(table->model()->index(row, 0).data().toString(), it->second) << address.toStdString();
        }
    }

    void expectChatExport(const Expected& e, const QString& file)
    {
        const std::string cells = exportAll(
            chats(), file,
            "import sys,xlrd\nsh=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
            "for r in range(sh.nrows):\n for v in sh.row_values(r): print(v)");
        const QString text = QString::fromStdString(cells);
        EXPECT_TRUE(text.contains(e.ownText)) << e.ownText.toStdString();
        for (const char* device : {"Anna's iPhone", "Ben's iPhone", "Cleo's iPhone", "Dora's iPhone"}) {
            const QString foreign = QString("who is this, %1?").arg(device);
            if (foreign != e.ownText) {
                EXPECT_FALSE(text.contains(foreign)) << device;
            }
        }
        for (const char* name : {kAlice, kCarl, "Someone Else"}) {
            const bool names = std::any_of(e.chatNames.begin(), e.chatNames.end(),
                                           [&](const auto& n) { return n.second == name; });
            EXPECT_EQ(lines(cells).count(name) > 0, names) << name;
        }
    }

    // The card, empty until a row is clicked, then Alice's photo.
    void expectCard(const Expected& e)
    {
        ContactInfoWidget* card = contacts()->infoWidget();
        EXPECT_EQ(card->m_labPhone->text(), "") << "the card of an earlier source";
        EXPECT_EQ(card->m_labEmail->text(), "");
        EXPECT_EQ(card->m_imagewidget->size(), guitest::pictureSize("/image/Message_PHOTO.png"));
        const int alice = guitest::rowOf(contacts()->m_table, kAlice);
        guitest::clickRow(contacts()->m_table, alice >= 0 ? alice : 0);
        const QColor shown = guitest::pixel(card->m_imagewidget, card->m_imagewidget->rect().center());
        if (e.alicePhoto.isValid()) {
            ASSERT_GE(alice, 0);
            EXPECT_TRUE(guitest::sameColour(shown, e.alicePhoto, 24)) << shown.name().toStdString();
            const QString cached = ContactInfoWidget::photoFile(kAlice, card->m_labPhone->text().toStdString());
            EXPECT_TRUE(cached.startsWith(runfolder::path() + "/")) << cached.toStdString();
            EXPECT_TRUE(QFileInfo(cached).isFile()) << cached.toStdString();
        } else {
            EXPECT_FALSE(guitest::sameColour(shown, kRed, 24) || guitest::sameColour(shown, kBlue, 24));
        }
    }

    void expectContacts(const Expected& e, const QString& file)
    {
        const QStringList listed = guitest::column(contacts()->m_table, 0);
        EXPECT_EQ(std::multiset<QString>(listed.begin(), listed.end()), e.contacts);
        const std::string names = exportAll(
            contacts(), file,
            "import sys,vobject\nfor v in vobject.readComponents(open(sys.argv[1]).read()): print(v.fn.value)");
        EXPECT_EQ(lines(names), e.contacts);
    }

    // Everything the window shows and exports of the current source.
    void expectOnly(const Expected& e, const std::string& step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(rig.page(), "chats");
        expectBubblesOfRowZero();
        expectChatNames(e);
        expectChatExport(e, out.qpath() + "/" + QString::fromStdString(step) + "-chats.xls");
        QTest::mouseClick(w().m_btnContact, Qt::LeftButton);
        ASSERT_EQ(rig.page(), "contacts");
        expectCard(e);
        expectContacts(e, out.qpath() + "/" + QString::fromStdString(step) + "-contacts.vcf");
        QTest::mouseClick(w().m_btnChat, Qt::LeftButton);
    }

    WindowRig rig;
    testsupport::TempDir staging;
    testsupport::TempDir out;
    QStringList resources;
    fixtures::Backup a, b, c, d;
    std::map<std::string, std::string> content;
    devemu::Emulator emu;
    guitest::UrlRecorder urls;  // the exports open their folder
};

TEST_F(Sources, EachSourceShowsNamesAndExportsItsOwnRecordsOnly)
{
    const Expected onlyA = expectedOf(a, kAlice, kRed);

    // Backup A: its book names its first chat.
    pickAndWait("Anna's iPhone");
    expectOnly(onlyA, "A");

    // Device B: its chat of the same number has no contact.
    emu.attach(kUdidB);
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_lastDeviceState == BACKUP_OVER; }, 60000));
    ASSERT_TRUE(rig.waitForResults());
    expectOnly(expectedOf(b, "", QColor()), "B");
    emu.detach(kUdidB);
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_sourceMode == -1; }, 30000));

    // Backup C: Alice again, with another photo.
    pickAndWait("Cleo's iPhone");
    expectOnly(expectedOf(c, kAlice, kBlue), "C");

    // A picked again while D's contact run reads its book, Carl first.
    QProgressBar read;
    contacts()->SetResponseCtrl(nullptr, &read);
    bool picked = false;
    QObject::connect(&read, &QProgressBar::valueChanged, [&](int value) {
        // Out of the report: a source change waits for no run's report.
        if (value >= 1 && !picked) {
            picked = true;
            QTimer::singleShot(0, [&] { rig.pick(rig.entryOf("Anna's iPhone")); });
        }
    });
    rig.pick(rig.entryOf("Dora's iPhone"));
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_comboBox->currentIndex() == rig.entryOf("Anna's iPhone"); }));
    EXPECT_LT(read.value(), int(d.contacts.size())) << "D's book was read to its end before A was picked";
    ASSERT_TRUE(rig.waitForResults());
    contacts()->SetResponseCtrl(nullptr, nullptr);
    expectOnly(onlyA, "A again");

    // The run keeps nothing in the resource folder.
    closeWindow();
    EXPECT_EQ(QDir(QIZelUtil::getResourcePath()).entryList(QDir::AllEntries | QDir::Hidden), resources);
}

}  // namespace
