// The chat reader's carved merge against live messages, texts with NUL
// bytes, the indexed duplicate test, and the batched growth reports.
#include <gtest/gtest.h>

#include <cwchar>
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
    ASSERT_EQ(recoverer.GetItemCount(), 3u);
    const CWhatsappChunk* live = AsWhatsapp(recoverer.GetItem(0));
    EXPECT_FALSE(live->deleted);
    const CWhatsappChunk* carvedA = AsWhatsapp(recoverer.GetItem(1));
    EXPECT_TRUE(carvedA->deleted);
    EXPECT_EQ(carvedA->address, kJidA);
    EXPECT_EQ(carvedA->name, "");  // the dropped copy gave no name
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
    execSql(db, "UPDATE ZWAMESSAGE SET ZTEXT = CAST(X'61006200' AS TEXT) WHERE ZTEXT = 'with nul';"
                "UPDATE ZWAMESSAGE SET ZTEXT = CAST(X'0000' AS TEXT) WHERE ZTEXT = 'only nuls';");
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    ASSERT_EQ(recoverer.GetItemCount(), 1u);
    const CWhatsappChunk* chat = AsWhatsapp(recoverer.GetItem(0));
    EXPECT_EQ(textsOf(*chat),
              (std::vector<std::string>{std::string("a\0b\0", 4), std::string(2, '\0'), "plain"}));
    EXPECT_EQ(chat->messages.front().displayText, std::string("a\0b\0", 4));
}

// The duplicate test as it reads: every earlier kept message of the chat is
// tried in turn.
std::vector<std::pair<std::string, std::string>> referenceMerge(const std::vector<FakeMessage>& carved)
{
    auto either = [](const std::string& x, const std::string& y) {
        return x.find(y) != std::string::npos || y.find(x) != std::string::npos;
    };
    std::vector<std::pair<std::string, std::string>> kept;
    for (const FakeMessage& m : carved) {
        const std::string date(m.date, m.date + std::wcslen(m.date));
        const std::string body = m.text;
        bool duplicate = false;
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
    const std::vector<std::wstring> oddDates = {L"2014-02-01", L"14-02-01 10:00:00"};
    std::mt19937 random(2024);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> texts;
        std::vector<const wchar_t*> dateOf;
        for (int i = 0; i < 600; ++i) {
            std::string body;
            const int length = 1 + int(random() % 12);
            for (int k = 0; k < length; ++k)
                body += "abc\xC3"[random() % (round % 2 ? 4 : 3)];
            texts.push_back(body);
            // Rounds 4 and 5 mix in dates of other lengths.
            const bool odd = round >= 4 && random() % 50 == 0;
            dateOf.push_back(odd ? oddDates[random() % 2].c_str() : dates[random() % dates.size()].c_str());
        }
        std::vector<FakeMessage> carved;
        for (size_t i = 0; i < texts.size(); ++i)
            carved.push_back({nullptr, dateOf[i], texts[i].c_str(), kWideB});
        carver.load({}, carved);
        ASSERT_TRUE(runToEnd(recoverer, dir.file("missing.sqlite"), callback));
        ASSERT_EQ(recoverer.GetItemCount(), 1u);
        std::vector<std::pair<std::string, std::string>> merged;
        for (const CMessageContext& m : AsWhatsapp(recoverer.GetItem(0))->messages)
            merged.emplace_back(m.datetime, m.text);
        const auto expected = referenceMerge(carved);
        EXPECT_GT(expected.size(), 10u);
        EXPECT_EQ(merged, expected);
    }
}

// What the receiver sees at one report: the chats in the list and the
// messages of each.
struct Seen {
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
    carver.load({}, {{nullptr, L"", "c1", kWideB}, {nullptr, L"", "xx", kWideB}});

    std::vector<Seen> seen;
    callback.onReceive = [&](const Report& r) {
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
        const size_t chat = newAt.size();
        newAt.push_back(i);
        EXPECT_EQ(seen[i].index, chat);
        ASSERT_EQ(seen[i].messages.size(), chat + 1);
        EXPECT_EQ(seen[i].messages.back(), 1u) << chat;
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
        EXPECT_EQ(seen[i].index, seen[i].messages.size());
    }
    const size_t bigGrowth = newAt[1] - newAt[0] - 1;
    EXPECT_GE(bigGrowth, 3u);  // 2,499 further messages
    EXPECT_EQ(newAt[2] - newAt[1], 1u);  // the single message chat: no growth
    // Nothing was appended after the last report: the end sees what it saw.
    EXPECT_EQ(seen.back().messages, final);
    EXPECT_EQ(callback.ends, 1);
}

}  // namespace
