// The chat reader over chat databases written by the fixture builder, with
// carved messages of the test's own choosing in the analysis store.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QObject>
#include <sqlite3.h>
#include <sys/stat.h>

#include "backupfixture.h"
#include "backupnames.h"
#include "fakecarver.h"
#include "izelutil.h"
#include "readertest.h"
#include "recoverchunks.h"
#include "signalslotconnect.h"
#include "testsupport.h"
#include "whatsapprecover.h"

namespace {

// Carved rows repeat the addresses of chats A and X as wide literals, since the carver takes
// wchar_t text. Changing the digits here means changing them there too, or the comparisons with
// these constants fail. X belongs to no live chat, so a chat bearing it can come only from carved
// rows.
const char kJidA[] = "8613800000001@s.whatsapp.net";
const char kJidB[] = "8613800000002@s.whatsapp.net";
const char kJidC[] = "8613800000003@s.whatsapp.net";
const char kJidX[] = "8613800000009@s.whatsapp.net";

// A message left at time 0 has no date worth testing, so the expectations give nullptr for its
// datetime unless the date itself is the point.
fixtures::Message text(const std::string& body, bool fromMe = false, int64_t unixTime = 0)
{
    fixtures::Message m;
    m.text = body;
    m.fromMe = fromMe;
    m.unixTime = unixTime;
    return m;
}

// Chat A (named) holds the row kinds; chat B has no partner name; chat C
// loses its JID after writing, so neither it nor its messages are listed.
std::string writeChats(const testsupport::TempDir& dir)
{
    fixtures::Backup backup;
    backup.folder = "chats";
    backup.writeMedia = false;
    fixtures::Chat a;
    a.partnerJid = kJidA;
    a.partnerName = "Alice";
    a.messages.push_back(text("hello", false, 1391191509));  // 2014-01-31 18:05:09 UTC
    a.messages.push_back(text("hi back", true, 1391191600));
    // The photo has an empty text, yet it must be listed: its media path is expected in the text
    // field and its type is "1" instead of "0".
    fixtures::Message photo = text("");
    photo.media = fixtures::Media::Photo;
    photo.mediaPath = "Media/a.jpg";
    a.messages.push_back(photo);
    a.messages.push_back(text(""));  // neither text nor media: no message
    a.messages.push_back(text("flag two"));
    a.messages.push_back(text("flag null"));
    // The first ten characters of this stanza id are letters. The message itself must survive
    // that, with an empty datetime.
    fixtures::Message odd = text("odd stanza");
    odd.stanzaId = "abcdefghij-1";
    a.messages.push_back(odd);
    fixtures::Chat b;
    b.partnerJid = kJidB;
    b.messages = {text("first b"), text("second b", true)};
    fixtures::Chat c;
    c.partnerJid = kJidC;
    c.partnerName = "Carol";
    c.messages = {text("lost")};
    backup.chats = {a, b, c};

    std::string folder, error;
    // ASSERT_TRUE returns without a value, so it does not compile in a function that returns a
    // string. A failed write is recorded here and the function still hands back a path.
    EXPECT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    const std::string db = folder + backupnames::WHATSAPP_CHATS;
    // fromMe is a bool in the fixture, so the values 2 and NULL have to be put in by SQL
    // afterwards. The rows are found by text and by partner name, so those strings must stay
    // unique in the fixture. They lead to the flags "Unknown" and "" in the live test.
    execSql(db, "UPDATE ZWAMESSAGE SET ZISFROMME = 2 WHERE ZTEXT = 'flag two';"
                "UPDATE ZWAMESSAGE SET ZISFROMME = NULL WHERE ZTEXT = 'flag null';"
                "UPDATE ZWACHATSESSION SET ZCONTACTJID = NULL WHERE ZPARTNERNAME = 'Carol';");
    return db;
}

// A null datetime skips the date check, while "" demands that the date be empty. The other fields
// must not be null, because they are compared as strings.
struct ExpectedMessage {
    const char* datetime;
    const char* text;
    const char* flags;
    const char* type;
};

void expectMessages(const CWhatsappChunk& chat, const std::vector<ExpectedMessage>& expected)
{
    // The size check guards the iterator below, which would otherwise run past the end of a short
    // chat. A failure leaves this helper but not the calling test, which goes on to its next
    // check.
    ASSERT_EQ(chat.messages.size(), expected.size()) << chat.address;
    auto it = chat.messages.begin();
    for (const ExpectedMessage& e : expected) {
        SCOPED_TRACE(e.text);
        if (e.datetime) {
            EXPECT_EQ(it->datetime, e.datetime);
        }
        EXPECT_EQ(it->text, e.text);
        EXPECT_EQ(it->displayText, e.text);
        EXPECT_EQ(it->extra, "");
        EXPECT_EQ(it->flags, e.flags);
        EXPECT_EQ(it->type, e.type);
        ++it;
    }
}

// GetItem gives nullptr past the last record, so a test has to assert the item count before it
// dereferences what this returns.
CWhatsappChunk* chatAt(CWhatsappRecover& recoverer, unsigned long long i)
{
    return AsWhatsapp(recoverer.GetItem(i));
}

// Each test gets a fresh fixture, but QIZelUtil::s_whatsappCount and the SignalSlotConnect object
// are shared by the whole process. The tests therefore compare the static count after a run of
// their own, and the refresh counter is tied to a context object that dies with the fixture.
class ChatReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Naming m_context as receiver ends the connection when the fixture is destroyed. Without
        // it the lambda would stay attached to the shared sender and write through a dangling this
        // in a later test.
        QObject::connect(SignalSlotConnect::GetObj(), &SignalSlotConnect::signalRefreshView,
                         &m_context, [this] { ++refreshes; });
        callback.onReceive = [this](const Report&) { refreshesAtReport.push_back(refreshes); };
    }

    testsupport::TempDir dir;
    FakeCarver carver;
    RecordingCallback callback;
    CWhatsappRecover recoverer;
    // This adds up over the runs of one test and is not cleared between them, so two runs bring it
    // to at least 2.
    int refreshes = 0;
    std::vector<int> refreshesAtReport;
    // Members are destroyed in reverse order, so being last makes this go first. Its connection
    // and any stop() still queued on it are gone before the counters and the reader are.
    QObject m_context;
};

TEST_F(ChatReader, LiveRowsBecomeChatsAndMessages)
{
    const std::string db = writeChats(dir);
    // Starting at -1 tells a run whose OnEnd was not called from one that ended with no refresh,
    // which would store 0.
    int refreshesAtEnd = -1;
    // A local struct cannot reach the fixture's members by itself, so it is handed pointers to the
    // counter and to the result. It samples the counter at the moment of OnEnd, because a check
    // after runToEnd could not tell a refresh before the end from one after it.
    struct EndProbe : RecordingCallback {
        int* out;
        int* source;
        void OnEnd() override
        {
            *out = *source;
            RecordingCallback::OnEnd();
        }
    } probe;
    probe.out = &refreshesAtEnd;
    probe.source = &refreshes;
    ASSERT_TRUE(runToEnd(recoverer, db, probe));

    EXPECT_EQ(probe.begins, 1);
    EXPECT_EQ(refreshesAtEnd, 1);  // the count is announced before the end report
    // The figure counts chats, not messages: A and B make 2, though they hold 6 and 2 messages.
    EXPECT_EQ(QIZelUtil::s_whatsappCount, 2);
    EXPECT_TRUE(recoverer.IsParsed());
    ASSERT_EQ(recoverer.GetItemCount(), 2u);
    EXPECT_EQ(recoverer.GetItem(2), nullptr);

    const CWhatsappChunk* a = chatAt(recoverer, 0);
    EXPECT_EQ(a->address, kJidA);
    EXPECT_EQ(a->name, "Alice");
    EXPECT_EQ(a->index, 0u);
    EXPECT_FALSE(a->deleted);
    EXPECT_FALSE(a->checked);
    EXPECT_EQ(a->owner, &recoverer);
    // Live dates are in UTC with the month first. The second message is 91 seconds after the
    // first, which takes 18:05:09 to 18:06:40. Seven messages were written to this chat and six
    // are expected, since the one without text or media is left out.
    expectMessages(*a, {{"01-31-2014 18:05:09", "hello", "Received", "0"},
                        {"01-31-2014 18:06:40", "hi back", "Sent", "0"},
                        {nullptr, "Media/a.jpg", "Received", "1"},
                        {nullptr, "flag two", "Unknown", "0"},
                        {nullptr, "flag null", "", "0"},
                        {"", "odd stanza", "Received", "0"}});
    const CWhatsappChunk* b = chatAt(recoverer, 1);
    EXPECT_EQ(b->address, kJidB);
    EXPECT_EQ(b->name, "");
    EXPECT_EQ(b->index, 1u);
    expectMessages(*b, {{nullptr, "first b", "Received", "0"}, {nullptr, "second b", "Sent", "0"}});

    // New chats carry the next index; growth repeats it with a null record,
    // one report for the messages since the last report.
    ASSERT_EQ(probe.reports.size(), 4u);
    // A growth report carries the number of chats listed so far: 1 once A has grown, 2 once B has.
    // New chats are compared by pointer, so a reported record must still be at the same address
    // when the run is over.
    const std::vector<std::pair<IDataChunk*, unsigned long long>> expected = {
        {recoverer.GetItem(0), 0}, {nullptr, 1}, {recoverer.GetItem(1), 1}, {nullptr, 2}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(probe.reports[i].chunk, expected[i].first) << i;
        EXPECT_EQ(probe.reports[i].index, expected[i].second) << i;
        EXPECT_EQ(probe.reports[i].total, 2u) << i;
        EXPECT_EQ(probe.types[i], RECOVER_WHATSAPP);
    }
    // The chat that lost its JID is not counted here either, so the count agrees with the total in
    // the reports and with the chats listed.
    EXPECT_EQ(recoverer.CalcCount(db.c_str()), 2u);
}

TEST_F(ChatReader, CarvedMessagesMergeIntoDeletedChats)
{
    const std::string db = writeChats(dir);
    // Each row gives name, date, text and JID, and order matters. The first "see you at" opens
    // chat X, the longer text of the same date is a duplicate, and the same text a day later is a
    // new message. Xavier's row adds no message but names the chat, and Yan's row without text
    // does not rename it. The copy of "hello" must be recognised although live dates put the month
    // first and carved ones the year.
    carver.load({}, {
        {"Zed", L"2014-02-01 09:00:00", "", L"8613800000008@s.whatsapp.net"},  // no text: nothing
        {nullptr, L"2014-02-01 10:00:00", "see you at", L"8613800000009@s.whatsapp.net"},
        {nullptr, L"2014-02-01 10:00:00", "see you at noon", L"8613800000009@s.whatsapp.net"},
        {nullptr, L"2014-02-02 11:00:00", "see you at", L"8613800000009@s.whatsapp.net"},
        {"Xavier", L"", "see you", L"8613800000009@s.whatsapp.net"},  // duplicate, gives a name
        {"Yan", L"2014-02-03 09:00:00", nullptr, L"8613800000009@s.whatsapp.net"},
        {"Alice", L"2014-01-31 18:05:09", "hello", L"8613800000001@s.whatsapp.net"},  // live copy
        {"Alice", L"2014-01-31 19:00:00", "gone hello", L"8613800000001@s.whatsapp.net"},
        {nullptr, L"", "undated", L"8613800000009@s.whatsapp.net"},
        {"Ünïcode", L"2014-02-04 08:00:00", "日本語 text", nullptr},
    });
    ASSERT_TRUE(runToEnd(recoverer, db, callback));

    // Two live chats are followed by three deleted ones, in the order in which their first kept
    // message was carved: X, the second A, and the chat without a JID.
    ASSERT_EQ(recoverer.GetItemCount(), 5u);
    EXPECT_EQ(QIZelUtil::s_whatsappCount, 5);
    const CWhatsappChunk* x = chatAt(recoverer, 2);
    EXPECT_TRUE(x->deleted);
    EXPECT_EQ(x->address, kJidX);
    EXPECT_EQ(x->name, "Xavier");
    EXPECT_EQ(x->index, 2u);
    EXPECT_EQ(x->path, "");
    // Of two duplicates the earlier text stays, even when the later one is longer, so "see you at"
    // is not extended to "see you at noon". Flags and type are empty because a carved row supplies
    // neither.
    expectMessages(*x, {{"2014-02-01 10:00:00", "see you at", "", ""},
                        {"2014-02-02 11:00:00", "see you at", "", ""},
                        {"", "undated", "", ""}});
    // A carved JID equal to a live address is a second chat of its own.
    const CWhatsappChunk* again = chatAt(recoverer, 3);
    EXPECT_TRUE(again->deleted);
    EXPECT_EQ(again->address, kJidA);
    EXPECT_EQ(again->name, "Alice");
    expectMessages(*again, {{"2014-01-31 19:00:00", "gone hello", "", ""}});
    // The live chat keeps its six messages: "hello" was dropped as a copy and "gone hello" went to
    // the deleted chat of the same address.
    EXPECT_EQ(chatAt(recoverer, 0)->messages.size(), 6u);
    const CWhatsappChunk* unnamed = chatAt(recoverer, 4);
    EXPECT_EQ(unnamed->address, "");
    EXPECT_EQ(unnamed->name, "Ünïcode");
    expectMessages(*unnamed, {{"2014-02-04 08:00:00", "日本語 text", "", ""}});

    // After the 4 live reports: X (2), its growth (3), the second A (3), X's
    // growth (4), the chat without identifier (4).
    ASSERT_EQ(callback.reports.size(), 9u);
    // Growth of X is reported with 3 while X is the last of three chats, and with 4 once the
    // second A has been added.
    const unsigned long long indices[] = {2, 3, 3, 4, 4};
    const bool isNew[] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i) {
        const Report& r = callback.reports[4 + i];
        EXPECT_EQ(r.index, indices[i]) << i;
        EXPECT_EQ(r.chunk != nullptr, isNew[i]) << i;
        // The total stays at the number of live chats during the merge, so an index may exceed it.
        EXPECT_EQ(r.total, 2u);
    }
}

TEST_F(ChatReader, DuplicateTestComparesDatesAndTextsBothWays)
{
    // The last field is how many of the two messages must remain. They are duplicates when one
    // text begins the other, in either order, and the dates do not contradict. An empty date or
    // one of another length contradicts nothing, so "2014-02-01" matches "2014-02-01 10:00:00",
    // but two dates of ten characters that differ keep both messages.
    struct Case {
        const wchar_t* firstDate;
        const char* firstText;
        const wchar_t* secondDate;
        const char* secondText;
        size_t messages;
    };
    const Case cases[] = {
        {L"2014-02-01 10:00:00", "see you at", L"2014-02-01 10:00:00", "see you at noon", 1},
        {L"2014-02-01 10:00:00", "see you at noon", L"2014-02-01 10:00:00", "see you", 1},
        {L"2014-02-01 10:00:00", "see you at", L"2014-02-02 10:00:00", "see you at noon", 2},
        {L"2014-02-01 10:00:00", "abc", L"2014-02-01 10:00:00", "xyz", 2},
        {L"", "same", L"2014-02-01 10:00:00", "same", 1},
        {L"2014-02-01 10:00:00", "same", L"", "same", 1},
        {L"2014-02-01", "same", L"2014-02-01 10:00:00", "same", 1},  // dates of other lengths
        {L"2014-02-01 10:00:00", "same", L"14-02-01 10:00:00", "same", 1},
        {L"2014-02-01", "same", L"2014-02-02", "same", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firstText) + " / " + c.secondText);
        carver.load({}, {{nullptr, c.firstDate, c.firstText, L"1@s.whatsapp.net"},
                         {nullptr, c.secondDate, c.secondText, L"1@s.whatsapp.net"}});
        RecordingCallback run;
        const std::string damaged = dir.file("damaged.sqlite");
        // These bytes lack the SQLite file header. SQLite reads a file lazily, so opening may
        // succeed and the error appear at the first statement, which is a different path from the
        // missing file.
        ASSERT_TRUE(testsupport::writeFile(damaged, std::string(4096, 'x')));
        // A database that does not open and one that is no database: the
        // carved messages are merged all the same.
        for (const std::string& db : {dir.file("missing.sqlite"), damaged}) {
            // One reader serves every case and both paths, so each run has to replace the chats of
            // the run before it.
            ASSERT_TRUE(runToEnd(recoverer, db, run));
            ASSERT_EQ(recoverer.GetItemCount(), 1u);
            EXPECT_EQ(chatAt(recoverer, 0)->messages.size(), c.messages);
        }
    }
}

TEST_F(ChatReader, DatabaseWithoutTablesStillMergesCarved)
{
    const std::string db = dir.file("empty.sqlite");
    execSql(db, "CREATE TABLE other (x INTEGER);");
    carver.load({}, {{nullptr, L"2014-02-01 10:00:00", "kept", L"1@s.whatsapp.net"}});
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    ASSERT_EQ(recoverer.GetItemCount(), 1u);
    EXPECT_TRUE(chatAt(recoverer, 0)->deleted);
    // A file that opens but has no chat tables counts as unreadable, unlike a missing file.
    // Neither stops the merge.
    EXPECT_TRUE(recoverer.DatabaseUnreadable());
    ASSERT_EQ(callback.reports.size(), 1u);
    EXPECT_EQ(callback.reports[0].total, 0u);
    EXPECT_EQ(recoverer.CalcCount(db.c_str()), 0u);
}

TEST_F(ChatReader, MissingDatabaseLeavesFolderUntouched)
{
    const std::string folder = dir.file("backup");
    // The folder has to exist, because SQLite's default open creates a missing database where the
    // directory allows it. A reader that opened that way would leave a file for the second
    // snapshot to find.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::writeFile(folder + "/Info.plist", "<plist/>"));
    const auto before = snapshotFolder(folder);
    carver.load({}, {{nullptr, L"2014-02-01 10:00:00", "carved", L"1@s.whatsapp.net"}});
    const std::string db = folder + backupnames::WHATSAPP_CHATS;
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    // No live chats; the carved message still comes back.
    ASSERT_EQ(recoverer.GetItemCount(), 1u);
    EXPECT_TRUE(chatAt(recoverer, 0)->deleted);
    EXPECT_FALSE(recoverer.DatabaseUnreadable()) << "a missing database holds nothing to read";
    EXPECT_EQ(QIZelUtil::s_whatsappCount, 1);
    EXPECT_EQ(callback.ends, 1);
    EXPECT_EQ(recoverer.CalcCount(db.c_str()), 0u);
    EXPECT_EQ(snapshotFolder(folder), before);

    // A folder that does not exist at all: the same, and nothing is made.
    ASSERT_TRUE(runToEnd(recoverer, dir.file("nowhere/db"), callback));
    EXPECT_EQ(recoverer.GetItemCount(), 1u);
    struct stat st;
    EXPECT_NE(stat(dir.file("nowhere").c_str(), &st), 0);
    EXPECT_GE(refreshes, 2);
}

TEST_F(ChatReader, StopDuringRowsSkipsTheMerge)
{
    fixtures::Backup backup;
    backup.folder = "many";
    backup.writeMedia = false;
    for (int i = 0; i < 40; ++i) {
        fixtures::Chat chat;
        // Adding 10 to the counter keeps the suffix at two digits, so the 40 addresses are
        // distinct and equally long.
        chat.partnerJid = "86138000000" + std::to_string(10 + i) + "@s.whatsapp.net";
        chat.messages = {text("m" + std::to_string(i))};
        backup.chats.push_back(chat);
    }
    std::string folder;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder));
    carver.load({}, {{nullptr, L"", "carved", L"1@s.whatsapp.net"}});
    // This replaces the handler installed by SetUp. The queued call runs stop() from the event
    // loop after this callback has returned, so further rows may arrive before it takes effect.
    // That is why the checks below are bounds and not exact counts.
    callback.onReceive = [this](const Report& r) {
        if (r.index == 2)
            QMetaObject::invokeMethod(&m_context, [this] { recoverer.stop(); }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(runToEnd(recoverer, folder + backupnames::WHATSAPP_CHATS, callback));
    EXPECT_FALSE(recoverer.IsParsed());
    EXPECT_LT(recoverer.GetItemCount(), 40u);
    // Index 2 is the third chat, so at least three are listed by the time the stop is requested.
    EXPECT_GE(recoverer.GetItemCount(), 3u);
    EXPECT_EQ(QIZelUtil::s_whatsappCount, static_cast<int>(recoverer.GetItemCount()));
    for (unsigned long long i = 0; i < recoverer.GetItemCount(); ++i)
        EXPECT_FALSE(chatAt(recoverer, i)->deleted);
}

TEST_F(ChatReader, StopDuringMergeKeepsParsed)
{
    std::vector<FakeMessage> carved;
    // The carved rows hold pointers into these strings, so the vector is filled completely first.
    // Growing it later could move short strings and leave the pointers dangling.
    std::vector<std::wstring> jids;
    for (int i = 0; i < 40; ++i)
        jids.push_back(std::to_wstring(i) + L"@s.whatsapp.net");
    for (int i = 0; i < 40; ++i)
        carved.push_back({nullptr, L"", "carved", jids[i].c_str()});
    carver.load({}, carved);
    const std::string db = dir.file("empty.sqlite");
    execSql(db, "CREATE TABLE other (x INTEGER);");
    callback.onReceive = [this](const Report& r) {
        // The database has no chats, so index 0 is the first carved one and the stop falls within
        // the merge.
        if (r.index == 0)
            QMetaObject::invokeMethod(&m_context, [this] { recoverer.stop(); }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    // Parsed stays true because the stop came after the row phase. A stop among the rows leaves it
    // false and skips the merge.
    EXPECT_TRUE(recoverer.IsParsed());
    EXPECT_GE(recoverer.GetItemCount(), 1u);
    EXPECT_LT(recoverer.GetItemCount(), 40u);
    EXPECT_EQ(QIZelUtil::s_whatsappCount, static_cast<int>(recoverer.GetItemCount()));
}

TEST_F(ChatReader, SerialWritesCheckedChatsOnly)
{
    const std::string db = writeChats(dir);
    carver.load({}, {{nullptr, L"2014-02-01 10:00:00", "gone", L"8613800000009@s.whatsapp.net"}});
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    ASSERT_EQ(recoverer.GetItemCount(), 3u);

    RecordingWriter none;
    recoverer.Serial(&none);
    // With nothing checked the outer section is still opened and closed.
    EXPECT_EQ(none.calls, (std::vector<std::string>{"begin Messages", "end"}));
    recoverer.Serial(nullptr);

    chatAt(recoverer, 1)->checked = true;
    chatAt(recoverer, 2)->checked = true;
    RecordingWriter writer;
    // The call through the interface must reach the same output as the direct one above.
    static_cast<ISerialable&>(recoverer).Serial(&writer);
    // Type here is the message's flag text, such as "Received", not its numeric type, and is empty
    // for a carved message. The dates of chat B are read from the records because the fixture gave
    // those messages no time. Chat A is unchecked and must not appear.
    const std::vector<std::string> expected = {
        "begin Messages",
        "begin Item", "Name=", "Account=8613800000002@s.whatsapp.net", "begin Contents",
        "begin Item", "Datetime=" + chatAt(recoverer, 1)->messages.front().datetime,
        "Type=Received", "Text=first b", "end",
        "begin Item", "Datetime=" + chatAt(recoverer, 1)->messages.back().datetime,
        "Type=Sent", "Text=second b", "end",
        "end", "end",
        "begin Item", "Name=", "Account=8613800000009@s.whatsapp.net", "begin Contents",
        "begin Item", "Datetime=2014-02-01 10:00:00", "Type=", "Text=gone", "end",
        "end", "end",
        "end"};
    EXPECT_EQ(writer.calls, expected);
}

TEST_F(ChatReader, ResetAndRerunReplaceTheRecords)
{
    const std::string db = writeChats(dir);
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    // A second run without Reset must still give 2 chats and 6 messages, not 4 and 12.
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    EXPECT_EQ(recoverer.GetItemCount(), 2u);
    EXPECT_EQ(chatAt(recoverer, 0)->messages.size(), 6u);
    recoverer.Reset();
    EXPECT_FALSE(recoverer.IsParsed());
    EXPECT_EQ(recoverer.GetItemCount(), 0u);
    EXPECT_EQ(recoverer.GetItem(0), nullptr);
    EXPECT_EQ(recoverer.type(), RECOVER_WHATSAPP);
    EXPECT_EQ(CWhatsappRecover::ExplainFlag("1"), "Sent");
    EXPECT_EQ(CWhatsappRecover::ExplainFlag("0"), "Received");
    // The flag is matched as a whole string, not as a number, so "01" is not taken for 1. An empty
    // string gives "Unknown", whereas a NULL column gives an empty flag in the live test, so the
    // reader has to keep the two apart.
    EXPECT_EQ(CWhatsappRecover::ExplainFlag("01"), "Unknown");
    EXPECT_EQ(CWhatsappRecover::ExplainFlag(""), "Unknown");
}

}  // namespace
