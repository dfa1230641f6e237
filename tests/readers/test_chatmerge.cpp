// The chat reader's carved merge against live messages, texts with NUL
// bytes, the indexed duplicate test, and the batched growth reports.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <random>
#include <set>

#include "backupfixture.h"
#include "backupnames.h"
#include "fakecarver.h"
#include "readertest.h"
#include "recoverchunks.h"
#include "testsupport.h"
#include "whatsapprecover.h"

namespace {

// The same address in both character types: the fixtures take narrow strings, while carved records
// hold wide ones.
const char kJidA[] = "8613800000001@s.whatsapp.net";
const wchar_t kWideA[] = L"8613800000001@s.whatsapp.net";
const wchar_t kWideB[] = L"8613800000002@s.whatsapp.net";

fixtures::Message text(const std::string& body, int64_t unixTime = 0)
{
    fixtures::Message m;
    m.text = body;
    m.unixTime = unixTime;
    return m;
}

// Writes the chats as a backup without media and returns the path of its chat database. A failed
// write is reported but does not stop the caller.
std::string writeChats(const testsupport::TempDir& dir, const std::vector<fixtures::Chat>& chats)
{
    fixtures::Backup backup;
    backup.folder = "chats";
    backup.writeMedia = false;
    backup.chats = chats;
    std::string folder, error;
    EXPECT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    return folder + backupnames::WHATSAPP_CHATS;
}

std::vector<std::string> textsOf(const CWhatsappChunk& chat)
{
    std::vector<std::string> texts;
    for (const CMessageContext& m : chat.messages)
        texts.push_back(m.text);
    return texts;
}

// Members are destroyed in reverse order, so the recoverer goes first, while the callback, the
// carver and the folder it was given still exist.
class ChatMerge : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    FakeCarver carver;
    RecordingCallback callback;
    CWhatsappRecover recoverer;
};

TEST_F(ChatMerge, CarvedCopiesOfLiveMessagesAreDropped)
{
    fixtures::Chat a;
    a.partnerJid = kJidA;
    // The second message is 91 seconds after the first, so its time is 18:06:40; both times are
    // UTC.
    a.messages = {text("hello", 1391191509), text("hi back", 1391191600)};  // 2014-01-31 18:05:09
    const std::string db = writeChats(dir, {a});
    carver.load({}, {
        {"Alice", L"2014-01-31 18:05:09", "hello", kWideA},     // a live message: dropped
        {nullptr, L"2014-01-31 18:05:10", "hello", kWideA},     // another date: kept
        {nullptr, L"2014-01-31 18:05:09", "hello", kWideB},     // another chat: kept
        {nullptr, L"2014-01-31 18:06:40", "hi back", kWideA},   // dropped
        {nullptr, L"2014-01-31 18:06:40", "hi back!", kWideA},  // another text: kept
        {nullptr, L"", "hello", kWideA},                        // no date: kept
    });
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    // Carved messages are not added to the live chat of the same address but form a deleted chat
    // of their own, so there are three items: live A, carved A and carved B.
    ASSERT_EQ(recoverer.GetItemCount(), 3u);
    const CWhatsappChunk* live = AsWhatsapp(recoverer.GetItem(0));
    EXPECT_FALSE(live->deleted);
    const CWhatsappChunk* carvedA = AsWhatsapp(recoverer.GetItem(1));
    EXPECT_TRUE(carvedA->deleted);
    EXPECT_EQ(carvedA->address, kJidA);
    EXPECT_EQ(carvedA->name, "");  // the dropped copy gave no name
    // Against live messages the text must be equal: "hi back!" is kept although it contains the
    // live "hi back" of the same second. Among carved messages containment is enough: the undated
    // "hello" passes the live test but then meets the "hello" kept from 18:05:10, since an empty
    // date is contained in any date. That leaves two texts.
    EXPECT_EQ(textsOf(*carvedA), (std::vector<std::string>{"hello", "hi back!"}));
    const CWhatsappChunk* carvedB = AsWhatsapp(recoverer.GetItem(2));
    EXPECT_EQ(textsOf(*carvedB), (std::vector<std::string>{"hello"}));
}

TEST_F(ChatMerge, TextsAreReadByTheirByteLength)
{
    fixtures::Chat a;
    a.partnerJid = kJidA;
    a.messages = {text("with nul"), text("only nuls"), text("plain")};
    const std::string db = writeChats(dir, {a});
    // The casts store the raw bytes as text: 61 00 62 00 is "a", NUL, "b", NUL. A reader that
    // stopped at the first NUL would return "a" for this message and an empty text for the other.
    execSql(db, "UPDATE ZWAMESSAGE SET ZTEXT = CAST(X'61006200' AS TEXT) WHERE ZTEXT = 'with nul';"
                "UPDATE ZWAMESSAGE SET ZTEXT = CAST(X'0000' AS TEXT) WHERE ZTEXT = 'only nuls';");
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    ASSERT_EQ(recoverer.GetItemCount(), 1u);
    const CWhatsappChunk* chat = AsWhatsapp(recoverer.GetItem(0));
    // The expected strings are built with explicit lengths, because a plain literal would end at
    // its first NUL as well.
    EXPECT_EQ(textsOf(*chat),
              (std::vector<std::string>{std::string("a\0b\0", 4), std::string(2, '\0'), "plain"}));
    EXPECT_EQ(chat->messages.front().displayText, std::string("a\0b\0", 4));
}

// The duplicate test as it reads: every earlier kept message of the chat is
// tried in turn.
std::vector<std::pair<std::string, std::string>> referenceMerge(const std::vector<FakeMessage>& carved)
{
    // True if one string contains the other. An empty string is contained in every string, so an
    // undated record matches any date and its text alone decides.
    auto either = [](const std::string& x, const std::string& y) {
        return x.find(y) != std::string::npos || y.find(x) != std::string::npos;
    };
    std::vector<std::pair<std::string, std::string>> kept;
    for (const FakeMessage& m : carved) {
        // Narrows the date one character at a time, which is enough for digits and punctuation.
        // The date and the text must not be null here, unlike the name.
        const std::string date(m.date, m.date + std::wcslen(m.date));
        const std::string body = m.text;
        bool duplicate = false;
        // Only kept messages are compared with, so the result depends on the order: a dropped
        // message cannot cause a later one to be dropped.
        for (const auto& [d, t] : kept)
            duplicate = duplicate || (either(d, date) && either(t, body));
        if (!duplicate)
            kept.emplace_back(date, body);
    }
    return kept;
}

TEST_F(ChatMerge, IndexedDuplicateTestKeepsWhatTheWalkKeeps)
{
    // Texts of 1 to 12 bytes (both kinds of piece) over a small alphabet and
    // few dates, so that containment
    // both ways, equal texts and undated records all occur often.
    const std::vector<std::wstring> dates = {L"2014-02-01 10:00:00", L"2014-02-01 10:00:01",
                                             L"2014-02-02 09:00:00", L""};
    // Both are contained in "2014-02-01 10:00:00", and the first also in the date one second
    // later. An index that looked up equal dates only would miss these matches.
    const std::vector<std::wstring> oddDates = {L"2014-02-01", L"14-02-01 10:00:00"};
    // The fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 random(2024);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> texts;
        std::vector<const wchar_t*> dateOf;
        for (int i = 0; i < 600; ++i) {
            std::string body;
            const int length = 1 + int(random() % 12);
            // Odd rounds add the byte C3, which starts a two-byte UTF-8 character but is never
            // followed by its second byte. Texts must therefore be compared as bytes, valid UTF-8
            // or not.
            for (int k = 0; k < length; ++k)
                body += "abc\xC3"[random() % (round % 2 ? 4 : 3)];
            texts.push_back(body);
            // Rounds 4 and 5 mix in dates of other lengths.
            const bool odd = round >= 4 && random() % 50 == 0;
            dateOf.push_back(odd ? oddDates[random() % 2].c_str() : dates[random() % dates.size()].c_str());
        }
        std::vector<FakeMessage> carved;
        // The records point into texts, so they are built only after that vector has stopped
        // growing; a reallocation would leave the pointers dangling.
        for (size_t i = 0; i < texts.size(); ++i)
            carved.push_back({nullptr, dateOf[i], texts[i].c_str(), kWideB});
        carver.load({}, carved);
        // Without a live database, carved records are all there is, and as they share one address
        // they form a single chat. The count of 1 in each round also shows that a new parse does
        // not keep the chats of the last.
        ASSERT_TRUE(runToEnd(recoverer, dir.file("missing.sqlite"), callback));
        ASSERT_EQ(recoverer.GetItemCount(), 1u);
        std::vector<std::pair<std::string, std::string>> merged;
        for (const CMessageContext& m : AsWhatsapp(recoverer.GetItem(0))->messages)
            merged.emplace_back(m.datetime, m.text);
        const auto expected = referenceMerge(carved);
        // Guards against a comparison of nearly empty lists, which would prove little.
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(merged, expected);
    }
}

// Carved messages of one shape: how their dates and texts are drawn. A
// quarter of the texts are cut from or grown out of an earlier text, so
// that both directions of the text test are met.
struct MergeShape {
    const char* what;
    int count;
    // The int is the record's position in the list, which lets a shape move its dates forward with
    // it.
    std::function<std::wstring(std::mt19937&, int)> date;
    std::function<std::string(std::mt19937&)> text;
};

// Draws a length between from and to, both included, then that many letters. The alphabet must not
// be empty, since its length is used as a divisor.
std::string lettersOf(std::mt19937& random, const char* alphabet, int from, int to)
{
    const int length = from + int(random() % unsigned(to - from + 1));
    std::string text;
    for (int k = 0; k < length; ++k)
        text += alphabet[random() % std::strlen(alphabet)];
    return text;
}

// Appends whole words until the drawn length is reached, so the text can run past it: with a
// target of 10, "see you" (7 bytes) may become "see you later" (13). The result has at least one
// word and is never empty.
std::string wordsOf(std::mt19937& random, int from, int to)
{
    static const char* const words[] = {"ok", "see", "you", "at", "eight", "later", "call", "me", "yes", "no"};
    const int target = from + int(random() % unsigned(to - from + 1));
    std::string text = words[random() % 10];
    while (int(text.size()) < target)
        text += std::string(" ") + words[random() % 10];
    return text;
}

// Counts seconds from midnight: 3,725 gives 01:02:05. The hour wraps after a day, so 86,400 would
// give midnight of the same date again.
std::wstring secondOf(int second)
{
    wchar_t date[32];
    std::swprintf(date, 32, L"2014-02-01 %02d:%02d:%02d", second / 3600 % 24, second / 60 % 60, second % 60);
    return date;
}

TEST_F(ChatMerge, DuplicateTestKeepsWhatTheStraightDefinitionKeepsForEveryShape)
{
    // Every record gets the same date, so in these shapes only the text test can tell messages
    // apart.
    const auto oneDate = [](std::mt19937&, int) { return std::wstring(L"2014-02-01 10:00:00"); };
    const std::vector<MergeShape> shapes = {
        {"each its own second, words", 3000, [](std::mt19937& r, int i) { return secondOf(i + int(r() % 3)); },
         [](std::mt19937& r) { return wordsOf(r, 2, 60); }},
        {"one date, the carver's form", 1500, oneDate,
         [](std::mt19937& r) { return "carved message " + std::to_string(r() % 5000) + ", as the carver cut it"; }},
        {"one date, lengths from 1 to 300", 1200, oneDate, [](std::mt19937& r) { return lettersOf(r, "abc", 1, 300); }},
        {"one date, every short piece shared", 1200, oneDate,
         [](std::mt19937& r) { return lettersOf(r, "ab", 20, 90); }},
        {"a few dates, some undated", 1500,
         [](std::mt19937& r, int) { return r() % 5 == 0 ? std::wstring() : secondOf(int(r() % 4)); },
         [](std::mt19937& r) { return lettersOf(r, "abcd", 1, 40); }},
        {"dates of other lengths among them", 1500,
         [](std::mt19937& r, int) {
             // One record in 40 gets each odd date. "2014-02-01" is contained in every date drawn
             // here, while "14-02-01 10:00:00" matches only its own kind, as secondOf gives times
             // just after midnight.
             const unsigned k = r() % 40;
             return k == 0 ? std::wstring(L"2014-02-01") : k == 1 ? std::wstring(L"14-02-01 10:00:00")
                                                                  : secondOf(int(r() % 3));
         },
         [](std::mt19937& r) { return lettersOf(r, "abc", 1, 30); }},
    };
    // One generator serves all shapes in turn, so adding, resizing or moving a shape changes the
    // records of those after it.
    std::mt19937 random(77);
    for (const MergeShape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::vector<std::string> texts;
        std::vector<std::wstring> dates;
        for (int i = 0; i < shape.count; ++i) {
            std::string body = shape.text(random);
            if (!texts.empty() && random() % 4 == 0) {
                const std::string& earlier = texts[random() % texts.size()];
                // The size is a divisor here, which is fine because no text is empty: the shapes
                // give at least one byte, a cut takes at least one, and growing only adds.
                const size_t from = random() % earlier.size();
                const size_t cut = body.size() / 2;
                // Either a piece of the earlier text, or the earlier text set into the middle of
                // the new one: "xxyy" around "abc" becomes "xxabcyy".
                body = random() % 2 ? earlier.substr(from, 1 + random() % (earlier.size() - from))
                                    : body.substr(0, cut) + earlier + body.substr(cut);
            }
            texts.push_back(body);
            dates.push_back(shape.date(random, i));
        }
        // The pointers into texts and dates are taken only now that both vectors are complete.
        std::vector<FakeMessage> carved;
        for (int i = 0; i < shape.count; ++i)
            carved.push_back({nullptr, dates[i].c_str(), texts[i].c_str(), kWideB});
        carver.load({}, carved);
        ASSERT_TRUE(runToEnd(recoverer, dir.file("missing.sqlite"), callback));
        ASSERT_EQ(recoverer.GetItemCount(), 1u);
        std::vector<std::pair<std::string, std::string>> merged;
        for (const CMessageContext& m : AsWhatsapp(recoverer.GetItem(0))->messages)
            merged.emplace_back(m.datetime, m.text);
        const auto expected = referenceMerge(carved);
        // Bounds on both sides: some records must be dropped and more than 100 kept, or the
        // comparison would say little about the duplicate test.
        EXPECT_LT(expected.size(), size_t(shape.count));   // some were duplicates
        EXPECT_GT(expected.size(), 100u);
        EXPECT_EQ(merged, expected);
    }
}

// What the receiver sees at one report: the chats in the list and the
// messages of each.
struct Seen {
    // True if the report carried a chunk, which is how a new chat is told from the growth of an
    // existing one.
    bool isNew;
    unsigned long long index;
    std::vector<size_t> messages;
};

TEST_F(ChatMerge, GrowthIsReportedInBatchesWithTheRecordsAppendedSoFar)
{
    fixtures::Chat big, small, single;
    big.partnerJid = "8613800000011@s.whatsapp.net";
    for (int i = 0; i < 2500; ++i)
        big.messages.push_back(text("m" + std::to_string(i)));
    small.partnerJid = "8613800000012@s.whatsapp.net";
    small.messages = {text("s1"), text("s2"), text("s3")};
    single.partnerJid = "8613800000013@s.whatsapp.net";
    single.messages = {text("only")};
    const std::string db = writeChats(dir, {big, single, small});
    // Neither text contains the other, so both are kept although their empty dates match; they
    // become the fourth chat, with 2 messages.
    carver.load({}, {{nullptr, L"", "c1", kWideB}, {nullptr, L"", "xx", kWideB}});

    std::vector<Seen> seen;
    callback.onReceive = [&](const Report& r) {
        // The sizes are read during the report itself; afterwards the list would show only its
        // final state.
        Seen s{r.chunk != nullptr, r.index, {}};
        for (unsigned long long i = 0; i < recoverer.GetItemCount(); ++i)
            s.messages.push_back(AsWhatsapp(recoverer.GetItem(i))->messages.size());
        seen.push_back(s);
    };
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    const std::vector<size_t> final = {2500, 1, 3, 2};
    ASSERT_EQ(recoverer.GetItemCount(), final.size());

    // New chats in order, each with its first message only and every chat
    // before it complete: the growth before it has been reported.
    std::vector<size_t> newAt;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i].isNew)
            continue;
        // The number of new chats met so far is the position the next one must have.
        const size_t chat = newAt.size();
        newAt.push_back(i);
        EXPECT_EQ(seen[i].index, chat);
        ASSERT_EQ(seen[i].messages.size(), chat + 1);
        EXPECT_EQ(seen[i].messages.back(), 1u) << chat;
        // Leaves out the newest chat, which has one message so far, and compares the others with
        // their final sizes.
        EXPECT_EQ(std::vector<size_t>(seen[i].messages.begin(), seen[i].messages.end() - 1),
                  std::vector<size_t>(final.begin(), final.begin() + chat));
    }
    ASSERT_EQ(newAt.size(), 4u);

    // Growth reports grow the newest chat by 1 to 1,000 messages each.
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].isNew)
            continue;
        ASSERT_EQ(seen[i].messages.size(), seen[i - 1].messages.size());
        const size_t before = seen[i - 1].messages.back();
        EXPECT_GT(seen[i].messages.back(), before) << i;
        EXPECT_LE(seen[i].messages.back(), before + 1000) << i;
        // A growth report carries the number of chats, where a new chat's report carries its
        // position: the first chat is announced with index 0 and grows with index 1.
        EXPECT_EQ(seen[i].index, seen[i].messages.size());
    }
    // The reports between the first two new chats. With at most 1,000 messages each, 2,499 need at
    // least three, as in 1,000 + 1,000 + 499.
    const size_t bigGrowth = newAt[1] - newAt[0] - 1;
    EXPECT_GE(bigGrowth, 3u);  // 2,499 further messages
    EXPECT_EQ(newAt[2] - newAt[1], 1u);  // the single message chat: no growth
    // Nothing was appended after the last report: the end sees what it saw.
    EXPECT_EQ(seen.back().messages, final);
    EXPECT_EQ(callback.ends, 1);
}

}  // namespace
