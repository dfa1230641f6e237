// Real SQLite chat databases: rows inserted and deleted come back from the
// file's bytes while secure_delete is off, and only then.

#include "carvertest.h"
#include "testsupport.h"
#include "backupnames.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace carvertest;

namespace {

std::string jidOf(int n)
{
    std::string digits = std::to_string(4915100000000LL + n);   // 13 digits
    return digits + "@s.whatsapp.net";
}

// Texts of 5 to 57 bytes, or 65 and more: the lengths both layouts carve.
std::string textOf(int n)
{
    std::string t = "message " + std::to_string(n) + " ";
    const size_t len = (n % 7 == 0) ? 70 + n % 40 : 12 + n % 40;
    while (t.size() < len)
        t += char('a' + (n + t.size()) % 26);
    return t;
}

ChatRow rowOf(int n)
{
    ChatRow r;
    r.sent = n % 2 == 0;
    r.jid = jidOf(n % 17);
    r.pushName = "Friend " + std::to_string(n % 17);
    r.stanza = std::to_string(1386000000 + n) + "-" + std::to_string(n % 100);
    r.text = textOf(n);
    return r;
}

std::vector<straight::Message> carve(const std::string& path)
{
    const Bytes file = readBytes(path);
    return libraryWhatsApp(file);
}

TEST(ChatDatabase, SentAndReceivedDeletedRowsAreCarved)
{
    testsupport::TempDir dir;
    const std::string db = dir.file("chat.sqlite");
    ChatRow sent = rowOf(2);
    sent.text = "see you at eight";
    ChatRow received = rowOf(3);
    received.text = "on my way";
    ChatRow kept = rowOf(4);
    kept.text = "this one stays";
    ASSERT_TRUE(writeChatDb(db, {sent, received, kept}, {1, 2}));

    const auto messages = carve(db);
    auto find = [&](const std::string& text) { return findText(messages, text); };
    const auto s = find("see you at eight");
    EXPECT_EQ(s.jid, sent.jid);
    EXPECT_EQ(s.date, "2013-12-02 16:00:02");
    EXPECT_FALSE(s.hasName);
    const auto r = find("on my way");
    EXPECT_EQ(r.jid, received.jid);
    EXPECT_EQ(r.date, "2013-12-02 16:00:03");
    EXPECT_TRUE(r.hasName);
    EXPECT_EQ(r.name, received.pushName);
    EXPECT_EQ(find("this one stays").jid, kept.jid);   // live rows are found too
    EXPECT_EQ(messages, widenedLikeLibrary(straight::whatsApp(readBytes(db))));
}

// The bytes of a database of 600 rows with every deleteEvery-th row deleted;
// empty when it could not be written.
Bytes chatDbBytes(const std::string& path, int deleteEvery)
{
    std::vector<ChatRow> rows;
    std::vector<int> deleted;
    for (int n = 1; n <= 600; ++n) {
        rows.push_back(rowOf(n));
        if (n % deleteEvery == 0)
            deleted.push_back(n);
    }
    return writeChatDb(path, rows, deleted) ? readBytes(path) : Bytes();
}

// On rows of the layout the patterns were written for, the header placement
// changes nothing: the records are the oracle's, in order, less the pieces of
// overwritten rows that hold no chat address.
TEST(ChatDatabase, ChecksKeepThePatternsLayoutAsTheOracleCutsIt)
{
    testsupport::TempDir dir;
    const Bytes file = chatDbBytes(dir.file("chat.sqlite"), 3);
    ASSERT_FALSE(file.empty());
    std::vector<straight::Message> oracle;
    for (const auto& m : widenedLikeLibrary(straight::whatsApp(file)))
        if (carver::isChatAddress(m.jid))
            oracle.push_back(m);
    EXPECT_GE(oracle.size(), 600u);
    EXPECT_EQ(libraryWhatsAppChecked(file, 2000000000), oracle);
}

// A file of several scan blocks, carved from its mapping while the pages
// behind the scan are let go, gives the records of the same bytes in memory.
TEST(ChatDatabase, AMappedFileCarvesAsItsBytesInMemory)
{
    testsupport::TempDir dir;
    const Bytes one = chatDbBytes(dir.file("chat.sqlite"), 4);
    ASSERT_FALSE(one.empty());
    Bytes file;
    while (file.size() < (size_t(9) << 20))
        file.insert(file.end(), one.begin(), one.end());
    file.resize(file.size() + 1234, 0x45);
    ASSERT_TRUE(writeBytes(dir.file(backupnames::WHATSAPP_CHATS), file));
    struct stat st;
    ASSERT_EQ(stat(dir.file(backupnames::WHATSAPP_CHATS).c_str(), &st), 0);

    Analysis a("10.2", dir.path());
    const auto carved = asMessages(a.whatsApp, a.nWhatsApp);
    EXPECT_GT(carved.size(), 10000u);
    EXPECT_EQ(carved, libraryWhatsAppChecked(file, int64_t(st.st_mtime) + 86400));
}

// Documents why the fixtures turn secure_delete off: with it on, SQLite
// zeroes deleted rows and nothing of them is left to carve.
TEST(ChatDatabase, SecureDeleteLeavesNothing)
{
    testsupport::TempDir dir;
    const std::string db = dir.file("chat.sqlite");
    std::vector<ChatRow> rows;
    for (int n = 1; n <= 20; ++n)
        rows.push_back(rowOf(n));
    std::vector<int> all;
    for (int n = 1; n <= 20; ++n)
        all.push_back(n);
    ASSERT_TRUE(writeChatDb(db, rows, all, true));
    EXPECT_TRUE(carve(db).empty());
}

// The oldest 2,000 of 3,000 rows deleted. (Deletes scattered over every page
// make SQLite merge pages and overwrite much of the freed space, which no
// carving can bring back; a block of old history frees whole pages.)
TEST(ChatDatabase, MostOfTwoThousandDeletedRowsComeBack)
{
    testsupport::TempDir dir;
    const std::string db = dir.file("chat.sqlite");
    std::vector<ChatRow> rows;
    std::vector<int> deleted;
    for (int n = 1; n <= 3000; ++n) {
        rows.push_back(rowOf(n));
        if (n <= 2000)
            deleted.push_back(n);
    }
    ASSERT_EQ(deleted.size(), 2000u);
    ASSERT_TRUE(writeChatDb(db, rows, deleted));

    const auto messages = carve(db);
    int found = 0;
    for (int n : deleted) {
        const std::string& want = rows[size_t(n - 1)].text;
        for (const auto& m : messages) {
            if (m.text.find(want) != std::string::npos) {
                ++found;
                break;
            }
        }
    }
    EXPECT_GE(found, 1900) << "of 2000 deleted texts";
}

}  // namespace
