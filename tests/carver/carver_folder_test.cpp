// searchDeleteData over whole backup folders: the version classes, missing
// and odd files, the array capacity, and the release.

#include "backupfixture.h"
#include "backupnames.h"
#include "carvertest.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

using namespace carvertest;

namespace {

// Writes backup folders to disk, some complete fixtures and some holding only hand-made bytes,
// then runs searchDeleteData on them and checks the result code, the counts and the carved
// records. Most tests go through an Analysis object that holds the arrays and counts of one run;
// the null-folder and release tests call the functions directly. The version string decides which
// kinds of record are scanned, while the folder decides what there is to find.
const std::string kPartner = "8613800138000@s.whatsapp.net";

// One chat with a live, a deleted sent and a deleted received message, plus one live and one
// deleted contact. An empty version is written to the backup as 7.1.2, while the caller still
// passes the empty string to the search, so that case tests the argument alone.
fixtures::Backup backupFor(const std::string& version)
{
    fixtures::Backup b;
    b.info.productVersion = version.empty() ? "7.1.2" : version;
    b.writeMedia = false;
    fixtures::Chat chat;
    chat.partnerJid = kPartner;
    chat.partnerName = "Anna";
    fixtures::Message live;
    live.fromMe = true;
    live.text = "still here";
    live.unixTime = 1386000000;
    fixtures::Message sentGone;
    sentGone.fromMe = true;
    sentGone.text = "see you at eight";
    sentGone.unixTime = 1386000100;
    sentGone.deleted = true;
    fixtures::Message receivedGone;
    receivedGone.text = "on my way";
    receivedGone.unixTime = 1386000200;
    // Only the received message gets a push name, which is why the sent one must come back with
    // hasName false.
    receivedGone.pushName = "Annie";
    receivedGone.deleted = true;
    chat.messages = {live, sentGone, receivedGone};
    b.chats.push_back(chat);
    fixtures::Contact kept;
    kept.first = "Bob";
    kept.last = "Stone";
    kept.phones = {{"+1 408-555-0100", 1}};
    fixtures::Contact gone;
    gone.first = "Carla";
    gone.last = "Reyes";
    gone.phones = {{"+34 600 123 456", 1}};
    gone.deleted = true;
    b.contacts = {kept, gone};
    return b;
}

struct VersionCase {
    const char* version;
    bool otherKinds;   // contacts and the five other kinds are scanned
};

class VersionClasses : public ::testing::TestWithParam<VersionCase> {};

// WhatsApp records must turn up for every version, so they are checked outside the loop; the loop
// covers the six kinds that depend on the version.
TEST_P(VersionClasses, ExpectedArraysAreFilled)
{
    const VersionCase& c = GetParam();
    testsupport::TempDir root;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(root.path(), backupFor(c.version), &folder, &error)) << error;
    // The files of the other kinds are written even for versions that skip them, so a zero count
    // there shows the version was respected and not that the file was absent.
    ASSERT_TRUE(writeKindFiles(folder, carver::versionClass(c.version) == 5 ? 5 : 7));

    Analysis a(c.version, folder);
    EXPECT_EQ(a.result, 1);
    // Arrays are handed out even for kinds that were not scanned; only their counts stay zero.
    ASSERT_TRUE(a.allArrays());
    EXPECT_GT(a.nWhatsApp, 0);
    for (int n : {a.nContacts, a.nSms, a.nCalls, a.nSafari, a.nReminders, a.nNotes}) {
        if (c.otherKinds)
            EXPECT_GT(n, 0) << c.version;
        else
            EXPECT_EQ(n, 0) << c.version;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionClasses, ::testing::Values(
    VersionCase{"5.1.1", true}, VersionCase{"6.1", true}, VersionCase{"7.1.2", true},
    VersionCase{"8.4", true}, VersionCase{"4.3.5", false}, VersionCase{"10.2", false},
    VersionCase{"", false}));

TEST(SearchDeleteData, DeletedMessagesComeBackWithTextJidDateAndName)
{
    testsupport::TempDir root;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(root.path(), backupFor("7.1.2"), &folder, &error)) << error;
    Analysis a("7.1.2", folder);
    const auto messages = asMessages(a.whatsApp, a.nWhatsApp);
    auto find = [&](const std::string& text) { return findText(messages, text); };
    const auto sent = find("see you at eight");
    EXPECT_EQ(sent.jid, kPartner);
    // 1386000000 is 16:00:00 UTC on that day, so the sent message's extra 100 seconds give
    // 16:01:40 and the received one's 200 give 16:03:20.
    EXPECT_EQ(sent.date, "2013-12-02 16:01:40");
    EXPECT_FALSE(sent.hasName);
    const auto received = find("on my way");
    EXPECT_EQ(received.jid, kPartner);
    EXPECT_EQ(received.date, "2013-12-02 16:03:20");
    EXPECT_TRUE(received.hasName);
    EXPECT_EQ(received.name, "Annie");
    EXPECT_EQ(find("still here").jid, kPartner);   // live rows match too

    const auto contacts = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < a.nContacts; ++i)
            names.push_back(text(a.contacts[i].name) + "|" + utf8(a.contacts[i].phone));
        return names;
    }();
    bool carla = false;
    // A substring match, so extra text around the carved name does not fail the test.
    for (const auto& n : contacts)
        carla = carla || n.find("Carla") != std::string::npos;
    EXPECT_TRUE(carla) << ::testing::PrintToString(contacts);
}

TEST(SearchDeleteData, NullFolderHasNoFiles)
{
    // The search takes the address of a pointer to the caller's array pointer, hence the second
    // variable for each kind. The arrays it allocates belong to the caller, who hands them to
    // FreeAnalysisData at the end.
    ContactInfo* contacts = nullptr;
    ContactInfo** c = &contacts;
    WhatsAppInfo* whatsApp = nullptr;
    WhatsAppInfo** w = &whatsApp;
    int n[7] = {};
    // Null array pointers leave their kind alone; the others are allocated.
    EXPECT_EQ(searchDeleteData("7.1.2", nullptr, &c, nullptr, &w, nullptr, nullptr, nullptr, nullptr, n[0], n[1],
                               n[2], n[3], n[4], n[5], n[6]),
              1);
    EXPECT_NE(contacts, nullptr);
    EXPECT_NE(whatsApp, nullptr);
    EXPECT_EQ(n[0] + n[2], 0);
    FreeAnalysisData(nullptr, contacts, nullptr, whatsApp, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0);
}

// A null version differs from an empty one: it returns 0 and allocates nothing, whereas "" returns
// 1 and still scans for WhatsApp records.
TEST(SearchDeleteData, NullVersionDoesNothing)
{
    Analysis a(nullptr, "/nonexistent");
    EXPECT_EQ(a.result, 0);
    EXPECT_TRUE(a.noArrays());
    EXPECT_EQ(a.nWhatsApp + a.nContacts + a.nSms + a.nCalls + a.nSafari + a.nReminders + a.nNotes, 0);
}

TEST(SearchDeleteData, OddFoldersAndFilesDoNotCrash)
{
    testsupport::TempDir dir;
    const std::string chat = dir.file(backupnames::WHATSAPP_CHATS);
    const std::string book = dir.file(backupnames::ADDRESS_BOOK);
    struct Setup {
        const char* what;
        std::function<void()> make;
    };
    // The order matters, as all setups work on the same directory and each starts from what the
    // previous one left. The device case, for instance, can use rmdir because the chat path is an
    // empty folder by then. /dev/zero never reaches an end, so reading it until end of file would
    // not return.
    const std::vector<Setup> setups = {
        {"missing folder", [] {}},
        {"empty folder", [] {}},
        {"0-byte files", [&] { writeBytes(chat, {}); writeBytes(book, {}); }},
        {"7-byte files", [&] { writeBytes(chat, Bytes(7, 0x45)); writeBytes(book, Bytes(7, 0)); }},
        {"folders named like databases", [&] {
             // The files of the previous setup must go first, since mkdir fails on a name already
             // in use.
             std::remove(chat.c_str());
             std::remove(book.c_str());
             ::mkdir(chat.c_str(), 0700);
             ::mkdir(book.c_str(), 0700);
         }},
        {"a device", [&] { ::rmdir(chat.c_str()); ::symlink("/dev/zero", chat.c_str()); }},
        // Opening a FIFO for reading would wait for a writer for good.
        {"FIFOs", [&] {
             // This removes the link, not /dev/zero, and on the next line the empty folder left at
             // the address book path.
             std::remove(chat.c_str());
             std::remove(book.c_str());
             ::mkfifo(chat.c_str(), 0600);
             ::mkfifo(book.c_str(), 0600);
         }},
    };
    for (const auto& s : setups) {
        s.make();
        for (const char* version : {"5.1.1", "7.1.2", ""}) {
            // Only the first setup points at a folder that is never created.
            Analysis a(version, std::strcmp(s.what, "missing folder") == 0 ? dir.file("nope") : dir.path());
            EXPECT_EQ(a.result, 1) << s.what;
            EXPECT_TRUE(a.allArrays()) << s.what;
            EXPECT_EQ(a.nWhatsApp + a.nContacts + a.nSms + a.nCalls + a.nSafari + a.nReminders + a.nNotes, 0)
                << s.what << " " << version;
        }
    }
}

// Four nested names of 100 characters add 404 characters with their slashes, while each single
// name stays within the usual limit of 255.
TEST(SearchDeleteData, LongFolderPathsWork)
{
    testsupport::TempDir dir;
    std::string folder = dir.path();
    for (int i = 0; i < 4; ++i) {
        folder += "/" + std::string(100, char('a' + i));
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    // Not a database, just one record's bytes. 0x25, 0x17 and 0x45 are SQLite text types, where
    // the length is (type - 13) / 2: 37 gives the 12 bytes of "1380000000-1", 23 the 5 of "hello"
    // and 69 the 28 of kPartner. Changing one of these strings means changing its type byte.
    ASSERT_TRUE(writeBytes(folder + "/" + backupnames::WHATSAPP_CHATS,
                           bytes({zeros(4), {0x00, 0x01, 0x00, 0x00, 0x25, 0x17, 0x45}, Bytes(12, 0x01),
                                  "1380000000-1", "hello", kPartner, zeros(4)})));
    Analysis a("", folder);
    ASSERT_EQ(a.nWhatsApp, 1);
    EXPECT_EQ(text(a.whatsApp[0].text), "hello");
    EXPECT_EQ(utf8(a.whatsApp[0].jid), kPartner);
}

// A note record every 8 bytes: 01 FF FF 00 00 00 00 00, each matching once.
Bytes notesMatches(int n)
{
    // Ten records, for example, make 80 bytes plus the 24 zeros at the end, 104 in all.
    Bytes file;
    file.reserve(size_t(n) * 8 + 32);
    for (int i = 0; i < n; ++i)
        file.insert(file.end(), {0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00});
    file.insert(file.end(), 24, 0x00);
    return file;
}

TEST(SearchDeleteData, ArraysStopAtTheirCapacity)
{
    testsupport::TempDir dir;
    // One match more than the array can hold, so the count must stop exactly at the capacity.
    ASSERT_TRUE(writeBytes(dir.file(backupnames::NOTES), notesMatches(kCarvedRecordCapacity + 1)));
    Analysis a("7.1.2", dir.path());
    ASSERT_EQ(a.nNotes, kCarvedRecordCapacity);
    EXPECT_EQ(text(a.notes[0].text), "\xFF\xFF");
    EXPECT_EQ(text(a.notes[kCarvedRecordCapacity - 10].text), "\xFF\xFF");
}

// The counts are read as well as written: new records go after those already counted. A negative
// count would index before the array and a full one past its end, so both runs must leave the
// count alone although the file holds ten matches.
TEST(SearchDeleteData, StaleCountsAppendNothing)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeBytes(dir.file(backupnames::NOTES), notesMatches(10)));
    Analysis a;
    a.nNotes = -3;
    a.run("7.1.2", dir.path());
    EXPECT_EQ(a.nNotes, -3);
    Analysis full;
    full.nNotes = kCarvedRecordCapacity;
    full.run("7.1.2", dir.path());
    EXPECT_EQ(full.nNotes, kCarvedRecordCapacity);   // the zeroed array releases cleanly
}

TEST(FreeAnalysisData, ReleasesADeviceRecordAndNullArrays)
{
    // The record and its strings come from calloc and strdup and pass to FreeAnalysisData, so the
    // test does not free them itself. Field 3 stays null to cover a partly filled record.
    DeviceInfo* device = static_cast<DeviceInfo*>(std::calloc(1, sizeof(DeviceInfo)));
    for (int i = 0; i < 9; ++i)
        device->fields[i] = i == 3 ? nullptr : strdup("value");
    FreeAnalysisData(device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0);
    // Counts of 5 with null arrays: the release must check the pointer before it trusts the count.
    FreeAnalysisData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 5, 5, 5, 5, 5, 5, 5);
}

}  // namespace
