// A sample backup from the fixture builder, carved by the real carver into the
// analysis store and read by both readers: live and deleted records together.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdio>
#include <set>

#include "SingleAnalysis.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "contactrecover.h"
#include "izelutil.h"
#include "readertest.h"
#include "recoverchunks.h"
#include "testsupport.h"
#include "whatsapprecover.h"

namespace {

const char kLiWei[] = "8613912345678@s.whatsapp.net";
const char kJonas[] = "4915112345678@s.whatsapp.net";
const char kCarlos[] = "5511987654321@s.whatsapp.net";

bool chatHas(const CWhatsappChunk& chat, const std::string& text)
{
    for (const CMessageContext& m : chat.messages) {
        if (m.text == text)
            return true;
    }
    return false;
}

// The first chat with this address and deleted flag that holds text, or null.
const CWhatsappChunk* findChat(CWhatsappRecover& r, const std::string& address, bool deleted,
                               const std::string& text)
{
    for (unsigned long long i = 0; i < r.GetItemCount(); ++i) {
        const CWhatsappChunk* chat = AsWhatsapp(r.GetItem(i));
        if (chat->address == address && chat->deleted == deleted && chatHas(*chat, text))
            return chat;
    }
    return nullptr;
}

const CContactChunk* findContact(CContactRecover& r, const std::string& number, bool deleted)
{
    for (unsigned long long i = 0; i < r.GetItemCount(); ++i) {
        const CContactChunk* record = AsContact(r.GetItem(i));
        if (record->number == number && record->deleted == deleted)
            return record;
    }
    return nullptr;
}

// Carves the backup in folder into the analysis store, then runs both
// readers over it at once, as the main window does, until both have ended.
void carveAndRead(const std::string& folder, const std::string& version, CWhatsappRecover& chats,
                  RecordingCallback& chatReports, CContactRecover& contacts,
                  RecordingCallback& contactReports)
{
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->DoFreeAnalysis();
    store->SetBackup(folder.c_str(), version.c_str());
    ASSERT_TRUE(store->DoAnalysis());
    contacts.SetImageSqlite(folder + backupnames::ADDRESS_BOOK_IMAGES);
    chats.Parse((folder + backupnames::WHATSAPP_CHATS).c_str(), &chatReports);
    contacts.Parse((folder + backupnames::ADDRESS_BOOK).c_str(), &contactReports);
    ASSERT_TRUE(testsupport::waitFor([&] { return chatReports.ends && contactReports.ends; }, 60000));
}

TEST(ReadersEndToEnd, SampleBackupGivesLiveAndDeletedRecords)
{
    testsupport::TempDir dir;
    fixtures::Backup backup = fixtures::sampleBackup();
    backup.writeMedia = false;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;

    const auto before = snapshotFolder(folder);
    CWhatsappRecover chats;
    CContactRecover contacts;
    RecordingCallback chatReports, contactReports;
    carveAndRead(folder, backup.info.productVersion, chats, chatReports, contacts, contactReports);
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    ASSERT_GT(store->GetWhatsCount(), 0);
    ASSERT_GT(store->GetContactsCount(), 0);

    // Live chats: Li Wei without the deleted message, Jonas; Carlos is gone.
    const CWhatsappChunk* li = findChat(chats, kLiWei, false, "Are you coming to the dinner on Friday?");
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->name, "Li Wei");
    EXPECT_EQ(li->index, 0u);
    EXPECT_EQ(li->messages.size(), 7u);
    EXPECT_FALSE(chatHas(*li, "Please delete this after reading"));
    EXPECT_NE(findChat(chats, kJonas, false, "Danke!"), nullptr);
    EXPECT_EQ(findChat(chats, kCarlos, false, "Can you send me the contract tonight?"), nullptr);
    // Deleted ones come back as chats of their own.
    EXPECT_NE(findChat(chats, kLiWei, true, "Please delete this after reading"), nullptr);
    EXPECT_NE(findChat(chats, kJonas, true, "The train tickets are booked"), nullptr);
    const CWhatsappChunk* carlos = findChat(chats, kCarlos, true, "Can you send me the contract tonight?");
    ASSERT_NE(carlos, nullptr);
    EXPECT_TRUE(chatHas(*carlos, "Sent it to your e-mail just now"));
    EXPECT_EQ(QIZelUtil::s_whatsappCount, static_cast<int>(chats.GetItemCount()));
    EXPECT_EQ(chatReports.reports.front().total, 2u);

    // Live contacts: Anna 2 values, Li 1, Jonas 4; Anna and Li with photos.
    int live = 0;
    for (unsigned long long i = 0; i < contacts.GetItemCount(); ++i)
        live += AsContact(contacts.GetItem(i))->deleted ? 0 : 1;
    EXPECT_EQ(live, 7);
    const CContactChunk* anna = findContact(contacts, "4085550100", false);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->name, "Anna Berg");
    EXPECT_NE(anna->imageData, nullptr);
    EXPECT_NE(findContact(contacts, "anna.berg@example.com", false), nullptr);
    EXPECT_NE(findContact(contacts, "13912345678", false), nullptr);
    // Carved: Carlos and Eve come back; Anna's carved copy is already listed.
    const CContactChunk* eve = findContact(contacts, "2079460958", true);
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(eve->name, "Eve Adams");
    EXPECT_EQ(eve->type, "Moblie");
    EXPECT_NE(findContact(contacts, "11987654321", true), nullptr);
    EXPECT_EQ(findContact(contacts, "4085550100", true), nullptr);
    EXPECT_EQ(QIZelUtil::s_contactCount, static_cast<int>(contacts.GetItemCount()));
    EXPECT_EQ(contactReports.reports.size(), contacts.GetItemCount());
    EXPECT_FALSE(chats.DatabaseUnreadable());
    EXPECT_FALSE(contacts.DatabaseUnreadable());

    // No carved message repeats a live one of its chat (address, date, text).
    std::set<std::string> liveMessages;
    for (unsigned long long i = 0; i < chats.GetItemCount(); ++i) {
        const CWhatsappChunk* chat = AsWhatsapp(chats.GetItem(i));
        for (const CMessageContext& m : chat->messages) {
            if (!chat->deleted && m.datetime.size() == 19)  // month first: 01-31-2014 18:05:09
                liveMessages.insert(chat->address + " " + m.datetime.substr(6, 4) + "-" + m.datetime.substr(0, 5)
                            + m.datetime.substr(10) + " " + m.text);
        }
    }
    int copies = 0;
    for (unsigned long long i = 0; i < chats.GetItemCount(); ++i) {
        const CWhatsappChunk* chat = AsWhatsapp(chats.GetItem(i));
        for (const CMessageContext& m : chat->messages)
            copies += chat->deleted && liveMessages.count(chat->address + " " + m.datetime + " " + m.text);
    }
    EXPECT_FALSE(liveMessages.empty());
    EXPECT_EQ(copies, 0);

    // Reading wrote nothing into the backup.
    EXPECT_EQ(snapshotFolder(folder), before);
    store->DoFreeAnalysis();
}

TEST(ReadersEndToEnd, WriteAheadLogBackupIsLeftAsItWas)
{
    // iOS 7 and later leave their databases in write-ahead-log mode; carving
    // and reading such a backup must create, change or remove nothing in it.
    testsupport::TempDir dir;
    fixtures::Backup backup = fixtures::sampleBackup();
    backup.writeMedia = false;
    backup.writeAheadLog = true;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    const std::vector<std::string> before = listingWithHashes(folder);

    CWhatsappRecover chats;
    CContactRecover contacts;
    RecordingCallback chatReports, contactReports;
    carveAndRead(folder, backup.info.productVersion, chats, chatReports, contacts, contactReports);
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    EXPECT_NE(findChat(chats, kLiWei, false, "Are you coming to the dinner on Friday?"), nullptr);
    EXPECT_NE(findContact(contacts, "4085550100", false), nullptr);
    EXPECT_GT(chats.CalcCount((folder + backupnames::WHATSAPP_CHATS).c_str()), 0u);
    EXPECT_GT(contacts.CalcCount((folder + backupnames::ADDRESS_BOOK).c_str()), 0u);

    EXPECT_EQ(listingWithHashes(folder), before);
    store->DoFreeAnalysis();
}

TEST(ReadersEndToEnd, BackupUnderAPathSqliteRefusesStillGivesItsCarvedRecords)
{
    // SQLite refuses paths over 512 bytes; the carver reads the files all the
    // same, and both readers keep what it found.
    testsupport::TempDir dir;
    fixtures::Backup backup = fixtures::sampleBackup();
    backup.writeMedia = false;
    // Written where SQLite can write, then moved down the long path.
    std::string written, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &written, &error)) << error;
    const std::string part(200, 'p');
    const std::string parent = dir.file(part + "/" + part + "/" + part);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(parent)));
    const std::string folder = parent + "/backup/";
    ASSERT_EQ(rename(written.c_str(), folder.c_str()), 0);
    ASSERT_GT(folder.size() + sizeof backupnames::ADDRESS_BOOK, 512u);

    CWhatsappRecover chats;
    CContactRecover contacts;
    RecordingCallback chatReports, contactReports;
    carveAndRead(folder, backup.info.productVersion, chats, chatReports, contacts, contactReports);
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    ASSERT_GT(store->GetWhatsCount(), 0);
    ASSERT_GT(store->GetContactsCount(), 0);
    EXPECT_NE(findChat(chats, kCarlos, true, "Can you send me the contract tonight?"), nullptr);
    EXPECT_NE(findContact(contacts, "2079460958", true), nullptr);
    EXPECT_NE(findContact(contacts, "11987654321", true), nullptr);
    for (unsigned long long i = 0; i < contacts.GetItemCount(); ++i)
        EXPECT_TRUE(AsContact(contacts.GetItem(i))->deleted);
    EXPECT_EQ(QIZelUtil::s_contactCount, static_cast<int>(contacts.GetItemCount()));
    EXPECT_TRUE(chats.DatabaseUnreadable());
    EXPECT_TRUE(contacts.DatabaseUnreadable());
    store->DoFreeAnalysis();
}

}  // namespace
