// Backups whose chat database or address book is there but cannot be read:
// the page shows what the carver recovered from the file's bytes and says
// why, never that the source holds no data. Picked from the backup list as
// the user does, on the fake device layer, offscreen.

#include "backupnames.h"
#include "fittinglabel.h"
#include "backuplib_fake.h"
#include "izelutil.h"
#include "mobiledevice_fake.h"
#include "qpagedlistview.h"
#include "recoverchunks.h"
#include "windowrig.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTableView>

#include <gtest/gtest.h>

#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using windowtest::WindowRig;

const char kChatNote[] =
    "The WhatsApp database of this backup could not be read; only records recovered from its raw bytes are shown.";
const char kContactNote[] =
    "The address book of this backup could not be read; only records recovered from its raw bytes are shown.";
const char kPickPrompt[] = "Please select the items from the list to recover.";

enum class Damage { Unreadable, RefusedPath, Truncated, NotSqlite, MissingColumns };
enum class Db { Chats, AddressBook };

struct Case {
    Damage damage;
    Db db;
};

std::string nameOf(const Case& c)
{
    static const char* const damages[] = {"Unreadable", "RefusedPath", "Truncated", "NotSqlite", "MissingColumns"};
    return std::string(damages[int(c.damage)]) + (c.db == Db::Chats ? "ChatDatabase" : "AddressBook");
}

fixtures::Message message(bool fromMe, const std::string& text)
{
    fixtures::Message m;
    m.fromMe = fromMe;
    m.text = text;
    return m;
}

// Enough chats and contacts that each database spans several pages, so that
// half of the file still holds records for the carver.
fixtures::Backup damageableBackup()
{
    fixtures::Backup b = windowtest::smallBackup("Worn iPhone", "cccc2222cccc2222cccc2222cccc2222cccc2222");
    b.chats.clear();
    b.contacts.clear();
    for (int c = 0; c < 6; ++c) {
        fixtures::Chat chat;
        chat.partnerJid = "86138001380" + std::to_string(10 + c) + "@s.whatsapp.net";
        chat.partnerName = "Partner " + std::to_string(c);
        for (int i = 0; i < 40; ++i)
            chat.messages.push_back(message(i % 2 == 0, "message " + std::to_string(i) + " of chat " + std::to_string(c)));
        b.chats.push_back(chat);
    }
    for (int i = 0; i < 60; ++i) {
        fixtures::Contact person;
        person.first = "Person";
        person.last = std::to_string(100 + i);
        person.phones = {{"+86 139 0013 " + std::to_string(8100 + i), 1}};
        b.contacts.push_back(person);
    }
    return b;
}

bool truncateToHalf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && truncate(path.c_str(), st.st_size / 2) == 0;
}

// The first bytes name the file format; without them SQLite refuses the file
// while its records stay where the carver looks for them.
bool overwriteHeader(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadWrite) && file.write(QByteArray(100, '\x5a')) == 100;
}

bool renameColumn(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int deletedRows(QBaseRecoverModel* model, bool chats)
{
    int deleted = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        IDataChunk* record = model->getItemData(row);
        if (record && (chats ? AsWhatsapp(record)->deleted : AsContact(record)->deleted))
            ++deleted;
    }
    return deleted;
}

void PrintTo(const Case& c, std::ostream* os) { *os << nameOf(c); }

class DamagedDatabase : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        mdfake::reset();
        backuplibfake::reset();
    }
    void TearDown() override
    {
        rig.close();
        if (!m_locked.empty())
            chmod(m_locked.c_str(), 0600);
        mdfake::reset();
        backuplibfake::reset();
    }
    MainWindow& w() { return rig.w(); }

    // Writes the backup, then damages one database of it as the case says.
    // False, with the reason in *why, when the damage could not be made.
    bool writeDamaged(const Case& c, std::string* why)
    {
        std::string folder;
        if (!rig.add(damageableBackup(), &folder))
            return (*why = "cannot write the backup", false);
        const std::string db = folder + (c.db == Db::Chats ? backupnames::WHATSAPP_CHATS : backupnames::ADDRESS_BOOK);
        switch (c.damage) {
        case Damage::Unreadable:
            if (chmod(db.c_str(), 0) != 0)
                return (*why = "cannot take the read permission", false);
            m_locked = db;
            // The carver cannot read such a file either: nothing to carve.
            if (access(db.c_str(), R_OK) == 0)
                return (*why = "files stay readable to this user (root)", false);
            return true;
        case Damage::RefusedPath: {
            // SQLite refuses paths over 512 bytes; both databases lie there.
            const std::string part(200, 'p');
            const std::string parent = rig.root() + part + "/" + part;
            if (!QDir().mkpath(QString::fromStdString(parent)) ||
                std::rename(folder.c_str(), (parent + "/worn").c_str()) != 0)
                return (*why = "cannot move the backup down a long path", false);
            return true;
        }
        case Damage::Truncated:
            return truncateToHalf(db) || (*why = "cannot truncate", false);
        case Damage::NotSqlite:
            return overwriteHeader(db) || (*why = "cannot overwrite the header", false);
        case Damage::MissingColumns:
            return renameColumn(db, c.db == Db::Chats ? "ALTER TABLE ZWAMESSAGE RENAME COLUMN ZTEXT TO ZBODY"
                                                      : "ALTER TABLE ABPerson RENAME COLUMN First TO Given")
                || (*why = "cannot rename the column", false);
        }
        return false;
    }

    WindowRig rig;
    std::string m_locked;
};

TEST_P(DamagedDatabase, PageShowsTheCarvedRecordsAndSaysTheDatabaseCouldNotBeRead)
{
    const Case c = GetParam();
    std::string why;
    if (!writeDamaged(c, &why)) {
        if (c.damage == Damage::Unreadable && m_locked.size())
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    ASSERT_TRUE(rig.open());
    rig.pick(rig.entryOf("Worn iPhone"));
    ASSERT_TRUE(rig.waitForResults());
    const bool chats = c.db == Db::Chats;
    const bool both = c.damage == Damage::RefusedPath;  // no database opens there

    if (!chats)
        w().OnBtnContact();
    QListPagedView* page = chats ? static_cast<QListPagedView*>(w().m_whatsAppwidget) : w().m_Contactwidget;
    EXPECT_EQ(rig.page(), chats ? "chats" : "contacts") << "never the no-data page";
    EXPECT_FALSE(w().m_labstatu->isHidden());
    EXPECT_EQ(w().m_labstatu->text(), QString(chats ? kChatNote : kContactNote));
    QFont shown = w().m_labstatu->font();
    shown.setPixelSize(w().m_labstatu->shownPixelSize());
    EXPECT_LE(QFontMetrics(shown).horizontalAdvance(w().m_labstatu->text()), w().m_labstatu->width())
        << "the whole word in the status line";
    QBaseRecoverModel* model = static_cast<QBaseRecoverModel*>(page->m_table->model());
    // Nothing is carved from a file that cannot be read, nor from the first
    // half of this address book: the search rows the carver reads lie in its
    // last page.
    if (c.damage != Damage::Unreadable && !(c.damage == Damage::Truncated && !chats)) {
        EXPECT_GT(deletedRows(model, chats), 0) << "the records carved from the file's bytes";
        EXPECT_FALSE(w().m_btnExport->isHidden());
    }

    // The other list was read as it is.
    if (chats)
        w().OnBtnContact();
    else
        w().OnBtnChat();
    EXPECT_EQ(rig.page(), chats ? "contacts" : "chats");
    EXPECT_EQ(w().m_labstatu->text(), both ? QString(chats ? kContactNote : kChatNote) : QString(kPickPrompt));
}

INSTANTIATE_TEST_SUITE_P(
    EachDamage, DamagedDatabase,
    ::testing::Values(Case{Damage::Unreadable, Db::Chats}, Case{Damage::Unreadable, Db::AddressBook},
                      Case{Damage::RefusedPath, Db::Chats}, Case{Damage::RefusedPath, Db::AddressBook},
                      Case{Damage::Truncated, Db::Chats}, Case{Damage::Truncated, Db::AddressBook},
                      Case{Damage::NotSqlite, Db::Chats}, Case{Damage::NotSqlite, Db::AddressBook},
                      Case{Damage::MissingColumns, Db::Chats}, Case{Damage::MissingColumns, Db::AddressBook}),
    [](const ::testing::TestParamInfo<Case>& info) { return nameOf(info.param); });

// An empty database that reads well, and no database at all: the source
// holds nothing of that kind, and the no-data page says so.
TEST(EmptyDatabases, ShowTheNoDataPage)
{
    mdfake::reset();
    backuplibfake::reset();
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "intact empty databases" : "no databases");
        WindowRig rig;
        fixtures::Backup empty = windowtest::smallBackup("Empty iPhone", "dddd3333dddd3333dddd3333dddd3333dddd3333");
        empty.chats.clear();
        empty.contacts.clear();
        empty.writeDatabases = written;
        ASSERT_TRUE(rig.add(empty));
        ASSERT_TRUE(rig.open());
        rig.pick(1);
        ASSERT_TRUE(rig.waitForResults());
        EXPECT_EQ(rig.page(), "no data");
        EXPECT_TRUE(rig.w().m_labstatu->isHidden());
        rig.w().OnBtnContact();
        EXPECT_EQ(rig.page(), "no data");
        EXPECT_TRUE(rig.w().m_labstatu->isHidden());
        rig.close();
    }
}

}  // namespace
