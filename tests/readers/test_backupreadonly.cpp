// Reading a backup writes nothing into it: databases in write-ahead-log mode,
// folder names that look like URI syntax, and the photo recovery's files.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdint>
#include <sqlite3.h>

#include "SingleAnalysis.h"
#include "backupdb.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "contactrecover.h"
#include "fixtureparts.h"
#include "readertest.h"
#include "recoverchunks.h"
#include "testsupport.h"
#include "whatsapprecover.h"

namespace {

// One chat with two messages and one contact with a picture: the smallest content for which both
// readers have something to find, so the tests can expect the counts 1 and 1.
fixtures::Backup smallBackup(const std::string& folder)
{
    fixtures::Backup backup;
    backup.folder = folder;
    backup.writeMedia = false;
    fixtures::Chat chat;
    chat.partnerJid = "8613800000001@s.whatsapp.net";
    chat.partnerName = "Alice";
    chat.messages.resize(2);
    chat.messages[0].text = "hello";
    chat.messages[1].text = "bye";
    backup.chats = {chat};
    fixtures::Contact contact;
    contact.first = "Anna";
    contact.phones = {{"+1 408-555-0100", 1}};
    contact.photoRgb = 0x3366cc;
    backup.contacts = {contact};
    return backup;
}

struct ReadBack {
    unsigned long long chats = 0;
    unsigned long long contacts = 0;
    bool contactPhoto = false;
};

// Both readers and both CalcCounts over the backup in folder.
ReadBack readBackup(const std::string& folder)
{
    ReadBack back;
    CWhatsappRecover chats;
    CContactRecover contacts;
    // The pictures are in a database of their own, whose path must be known before the contacts
    // are parsed.
    contacts.SetImageSqlite(folder + backupnames::ADDRESS_BOOK_IMAGES);
    RecordingCallback chatReports, contactReports;
    const std::string chatDb = folder + backupnames::WHATSAPP_CHATS;
    const std::string contactDb = folder + backupnames::ADDRESS_BOOK;
    EXPECT_TRUE(runToEnd(chats, chatDb, chatReports));
    EXPECT_TRUE(runToEnd(contacts, contactDb, contactReports));
    back.chats = chats.GetItemCount();
    back.contacts = contacts.GetItemCount();
    // The count is tested first, so item 0 is not asked for when no contact was read; a missing
    // picture then shows as false instead of a crash.
    back.contactPhoto = back.contacts && AsContact(contacts.GetItem(0))->imageData;
    // CalcCount opens the database separately from Parse, so it is both checked against the parsed
    // count and covered by the callers' before/after comparison.
    EXPECT_EQ(chats.CalcCount(chatDb.c_str()), back.chats);
    EXPECT_EQ(contacts.CalcCount(contactDb.c_str()), back.contacts);
    return back;
}

TEST(BackupReadOnly, WriteAheadLogDatabasesGetNoFilesBeside)
{
    testsupport::TempDir dir;
    fixtures::Backup backup = smallBackup("wal");
    backup.writeAheadLog = true;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    const auto before = snapshotFolder(folder);
    // Bytes 18 and 19 of an SQLite header are the write and read versions of the file format: 2
    // means write-ahead log, 1 a rollback journal. Without this check the test could pass on
    // databases that never needed files beside them.
    for (const char* db : {backupnames::WHATSAPP_CHATS, backupnames::ADDRESS_BOOK,
                           backupnames::ADDRESS_BOOK_IMAGES})
        EXPECT_EQ(testsupport::readFile(folder + db).substr(18, 2), "\2\2") << db;  // header: WAL

    const ReadBack back = readBackup(folder);
    EXPECT_EQ(back.chats, 1u);
    EXPECT_EQ(back.contacts, 1u);
    EXPECT_TRUE(back.contactPhoto);
    // The snapshot comparison below would catch these files too; looking for them by name first
    // gives a failure message that says which ones appeared.
    const QStringList beside = QDir(QString::fromStdString(folder)).entryList({"*-wal", "*-shm"});
    EXPECT_TRUE(beside.isEmpty()) << beside.join(" ").toStdString();
    EXPECT_EQ(snapshotFolder(folder), before);
}

TEST(BackupReadOnly, FolderNamesWithUriSyntaxAreReadAsPaths)
{
    testsupport::TempDir dir;
    // Pasted unescaped into a URI, each of the first four names would lead elsewhere: "?" starts
    // the query, "#" the fragment, "%41" decodes to "A" and "%2e%2e" to "..". The last name has a
    // space and characters outside ASCII.
    for (const char* name : {"a?mode=rwc", "b#c", "d%41e f", "%2e%2e", "ü 日本"}) {
        SCOPED_TRACE(name);
        std::string folder, error;
        ASSERT_TRUE(fixtures::writeBackup(dir.path(), smallBackup(name), &folder, &error)) << error;
        // The whole temporary directory is compared, not just the backup: a name cut at "#" would
        // put a stray file beside the folder, not in it.
        const auto before = snapshotFolder(dir.path());
        const ReadBack back = readBackup(folder);
        EXPECT_EQ(back.chats, 1u);
        EXPECT_EQ(back.contacts, 1u);
        EXPECT_EQ(snapshotFolder(dir.path()), before);
    }
    // A relative path is a relative URI; an empty one opens nothing.
    const QString current = QDir::currentPath();
    // The working directory belongs to the whole process, so it is put back before the test ends.
    // The relative path below uses the "b#c" backup left by the loop.
    ASSERT_TRUE(QDir::setCurrent(dir.qpath()));
    sqlite3* db = nullptr;
    EXPECT_TRUE(backupdb::open(std::string("b#c/") + backupnames::WHATSAPP_CHATS, &db));
    sqlite3_close(db);
    // db still holds the value of the handle closed above, so the null check that follows shows
    // that a failed open resets the output.
    EXPECT_FALSE(backupdb::open("", &db));
    EXPECT_EQ(db, nullptr);
    EXPECT_FALSE(backupdb::open("missing.sqlite", &db));
    // A plain sqlite3_open would create a missing database; a read-only open must not.
    EXPECT_FALSE(QFile::exists("missing.sqlite"));
    QDir::setCurrent(current);
    // The space becomes %20 and the question mark %3F, while the slashes stay. With mode=ro and
    // immutable=1 SQLite neither writes nor locks the file, and needs no shared-memory file beside
    // it.
    EXPECT_EQ(backupdb::immutableUri("/a b/c?d"), "file:///a%20b/c%3Fd?mode=ro&immutable=1");
}

// Reads four bytes, lowest first: 0E 09 01 00 gives 0x1090E, which is 67,854. The casts to uint8_t
// keep bytes above 0x7F from being sign-extended. The index is not checked, so at + 3 must lie
// inside the string.
uint32_t le32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
        | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t le16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// A camera roll whose database (in write-ahead-log mode) lists none of the
// two thumbnails, in a folder whose name holds "%1" and "%2".
std::string writeCameraRoll(const testsupport::TempDir& dir)
{
    // "%1" and "%2" are the place markers of QString::arg, so a path built by chained arg calls
    // would be changed by this folder name.
    const std::string folder = dir.file("photos %1 %2");
    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string db = folder + "/" + backupnames::CAMERA_ROLL;
    // The only row has thumbnail index 7, while the file written below has just the slots 0 and 1.
    execSql(db, "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZTHUMBNAILINDEX INTEGER,"
                " ZDIRECTORY VARCHAR, ZFILENAME VARCHAR, ZSAVEDASSETTYPE INTEGER, ZUUID VARCHAR,"
                " ZMODIFICATIONDATE TIMESTAMP, ZWIDTH INTEGER, ZHEIGHT INTEGER, ZDATECREATED TIMESTAMP);"
                "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY,"
                " ZORIGINALFILESIZE INTEGER);"
                "INSERT INTO ZGENERICASSET (ZTHUMBNAILINDEX) VALUES (7);");
    std::string error;
    EXPECT_TRUE(fixtures::useWriteAheadLog(db, &error)) << error;
    std::string thumbnails;
    for (uint16_t pixel : {uint16_t(0x7FFF), uint16_t(0x001F)}) {
        // The pixels fill 160 x 157 x 2 = 50,240 bytes, low byte first; the last 28 of the slot's
        // 50,268 bytes stay zero. Each slot has one pixel value throughout.
        std::string slot(50268, '\0');
        for (size_t i = 0; i + 1 < 160 * 157 * 2; i += 2) {
            slot[i] = char(pixel & 0xFF);
            slot[i + 1] = char(pixel >> 8);
        }
        thumbnails += slot;
    }
    EXPECT_TRUE(testsupport::writeFile(folder + "/" + backupnames::THUMBNAILS_3319, thumbnails));
    return folder;
}

TEST(BackupReadOnly, PhotoRecoveryWritesOnlyItsPictures)
{
    testsupport::TempDir dir;
    const std::string folder = writeCameraRoll(dir);
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    // A release that frees an analysis also drops the version, so it has to come before SetBackup.
    store->DoFreeAnalysis();
    store->SetBackup(folder.c_str(), "7.1.2");
    ASSERT_TRUE(store->DoPhotoRecovery(folder));
    ASSERT_EQ(store->GetPhotoCount(), 2);

    // The pictures land in the folder's own "Photo", "%1" and "%2" as they are.
    const QStringList made = QDir(QString::fromStdString(folder + "/Photo")).entryList(QDir::Files);
    // entryList sorts by name, so the list can be compared in a fixed order: a .bmp and a .jpg for
    // each of the two slots.
    EXPECT_EQ(made, (QStringList{"0.bmp", "0.jpg", "1.bmp", "1.jpg"}));
    const QStringList beside = QDir(QString::fromStdString(folder)).entryList({"*-wal", "*-shm"});
    EXPECT_TRUE(beside.isEmpty()) << beside.join(" ").toStdString();

    // The header of a 150 x 150 24-bit picture with rows of 452 bytes.
    const std::string bmp = testsupport::readFile(folder + "/Photo/0.bmp");
    // A row takes 150 x 3 = 450 bytes, padded to 452 as BMP rows end on a multiple of four; 150
    // rows are 67,800 bytes, and the 14 + 40 bytes of headers make 67,854. The check is fatal
    // because the reads below do not test their range.
    ASSERT_EQ(bmp.size(), 67854u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 2), 67854u);   // file size
    EXPECT_EQ(le32(bmp, 6), 0u);       // reserved
    EXPECT_EQ(le32(bmp, 10), 54u);     // pixel data offset
    EXPECT_EQ(le32(bmp, 14), 40u);     // information header size
    EXPECT_EQ(le32(bmp, 18), 150u);    // width
    EXPECT_EQ(le32(bmp, 22), 150u);    // height
    EXPECT_EQ(le16(bmp, 26), 1u);      // planes
    EXPECT_EQ(le16(bmp, 28), 24u);     // bits per pixel
    EXPECT_EQ(le32(bmp, 30), 0u);      // compression
    EXPECT_EQ(le32(bmp, 34), 67800u);  // image size
    // The last four fields of the information header: horizontal and vertical resolution, colours
    // used and important colours.
    for (size_t at : {38u, 42u, 46u, 50u})
        EXPECT_EQ(le32(bmp, at), 0u) << at;
}

}  // namespace
