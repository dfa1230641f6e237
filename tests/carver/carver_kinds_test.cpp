// Raw-byte tables for the scans of SMS, calls, Safari bookmarks, reminders and notes.

#include "carvertest.h"

#include <gtest/gtest.h>

using namespace carvertest;

namespace {

// Feeds small byte tables to the carver's scans and checks the fields cut from them. Each helper
// scans one buffer into an OwnedArray through the handle from array(), then copies the records
// into plain strings and numbers, so the tests can compare them after that array is gone. The
// class number picks which iOS rules apply, and 0 finds nothing. The view is made from a pointer
// and a length, so the buffer must stay alive during the scan.
carver::ByteView view(const Bytes& b) { return carver::ByteView(b.data(), int64_t(b.size())); }

struct Sms {
    int handle;
    std::string date, text, address;
    // Kept apart from address because a std::string cannot tell a null pointer from an empty
    // string.
    bool hasAddress;
};

std::vector<Sms> sms(int cls, const Bytes& file)
{
    OwnedArray<SmsInfo> out;
    // The scan counts its records through this handle, so out.count has its final value only after
    // the scan returns.
    auto array = out.array();
    carver::scanSms(cls, view(file), array);
    std::vector<Sms> got;
    for (int i = 0; i < out.count; ++i) {
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The check runs
        // for each record that an SMS test scans.
        EXPECT_EQ(out[i].reserved, nullptr);
        got.push_back({out[i].handle, utf8(out[i].date), text(out[i].text), utf8(out[i].address),
                       out[i].address != nullptr});
    }
    return got;
}

TEST(SmsScan, Ios5CutsAddressTimeAndText)
{
    const auto got = sms(5, kindFiles(5).sms);
    // ASSERT ends the test on a wrong count; got[0] below would otherwise read outside an empty
    // vector.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].address, "+15551234");
    EXPECT_EQ(got[0].date, "1978-07-05 08:52:34");
    EXPECT_EQ(got[0].text, "Hi there");
    EXPECT_EQ(got[0].handle, 0);
}

// Both buffers hold 0x1000A152, which is 268476754 Unix seconds: 3107 whole days lead to 5 July
// 1978, and the other 31954 seconds are 08:52:34.
TEST(SmsScan, Ios5TimeIsReadInEitherByteOrder)
{
    const Bytes little = bytes({{0x41}, zeros(4), {8, 8, 8, 8}, "12", {0x52, 0xA1, 0x00, 0x10}, "a", zeros(4)});
    const Bytes big = bytes({{0x41}, zeros(4), {8, 8, 8, 8}, "12", {0x10, 0x00, 0xA1, 0x52}, "a", zeros(4)});
    ASSERT_EQ(sms(5, little).size(), 1u);
    ASSERT_EQ(sms(5, big).size(), 1u);
    EXPECT_EQ(sms(5, little)[0].date, "1978-07-05 08:52:34");
    EXPECT_EQ(sms(5, big)[0].date, "1978-07-05 08:52:34");
}

TEST(SmsScan, Ios67HandleTextAndAppleTime)
{
    for (int cls : {6, 7}) {
        const auto got = sms(cls, kindFiles(cls).sms);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].text, "Hello");
        // The sender is given by number here, so the address pointer must stay null; the iOS 5
        // record has it the other way round, with an address and handle 0.
        EXPECT_EQ(got[0].handle, 7);
        EXPECT_FALSE(got[0].hasAddress);
        // Apple time: the seconds converted as Unix time, plus 31 years (pinned).
        EXPECT_EQ(got[0].date, "2010-09-05 22:51:36");
    }
}

// Puts 9 + 36 = 45 bytes ahead of the window, so the edge cases differ only in what starts at
// offset 45.
Bytes smsIos67Window(const Bytes& window)
{
    return bytes({{0x01, 8, 8, 8, 8, 8, 0x00, 0x09, 0x08}, Bytes(36, 0x01), window, zeros(8)});
}

TEST(SmsScan, Ios67EdgeCases)
{
    // No archive header: no record.
    EXPECT_TRUE(sms(7, smsIos67Window(bytes({"Hello no header"}))).empty());
    // The string runs right up to the header: handle 1; no "SMS" marker: Apple time 0.
    auto got = sms(7, smsIos67Window(bytes({"Hello", {0x04, 0x0B}, "streamtyped", {0x84, 0x01, 0x2B, 0x05}})));
    // The 05 after 84 01 2B is the text length and matches the five letters of "Hello".
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].handle, 1);
    EXPECT_EQ(got[0].text, "Hello");
    // Zero seconds is 1970-01-01 as Unix time, and the 31 years added make it 2001-01-01.
    EXPECT_EQ(got[0].date, "2001-01-01 00:00:00");
    // A two-byte length after 84 01 2B 81 and a two-byte handle.
    got = sms(7, smsIos67Window(bytes({"Hello", {0x00, 0x05, 0x04, 0x0B}, "streamtyped",
                                      {0x84, 0x01, 0x2B, 0x81, 0x05, 0x00}, "SMSe:", Bytes(36, 0x01),
                                      {0x12, 0x34, 0x56, 0x78}})));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "Hello");
    // The handle bytes 00 05 are read high byte first, while the length bytes 05 00 are read low
    // byte first. Swapping either order would give 1280 instead of 5.
    EXPECT_EQ(got[0].handle, 0x0005);
    // 12 34 56 78, high byte first, is 305419896 seconds: 1979-09-05 22:51:36 as Unix time, then
    // 31 years later.
    EXPECT_EQ(got[0].date, "2010-09-05 22:51:36");
    // Neither length rule fits: handle 0 and an empty text.
    got = sms(6, smsIos67Window(bytes({"Hello", {0x04, 0x0B}, "streamtyped"})));
    ASSERT_EQ(got.size(), 1u);
    // The archive header is there, so the record is kept even though its text cannot be measured;
    // only a missing header drops it.
    EXPECT_EQ(got[0].handle, 0);
    EXPECT_EQ(got[0].text, "");
}

struct Call {
    std::string number, date, duration;
    int flags;
};

std::vector<Call> calls(int cls, const Bytes& file)
{
    OwnedArray<CallHistoryInfo> out;
    auto array = out.array();
    carver::scanCalls(cls, view(file), array);
    std::vector<Call> got;
    for (int i = 0; i < out.count; ++i)
        got.push_back({utf8(out[i].number), utf8(out[i].date), utf8(out[i].duration), out[i].flags});
    return got;
}

TEST(CallScan, Ios5TwoByteDuration)
{
    const auto got = calls(5, kindFiles(5).calls);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number, "5551234");
    // This is 1342177280 Unix seconds, or 0x50000000, the same four bytes that the edge cases
    // below place after the number.
    EXPECT_EQ(got[0].date, "2012-07-13 11:01:20");
    // 1 h 2 min 5 s is 3725 seconds, more than the 255 that one byte can hold.
    EXPECT_EQ(got[0].duration, "01:02:05.000");
    EXPECT_EQ(got[0].flags, 4);
}

TEST(CallScan, Ios5EdgeCases)
{
    // The number starts right behind these eight bytes, so the cases vary only what follows them.
    const Bytes head = {0x23, 0x04, 0x01, 0x01, 0x01, 0x0D, 0x13, 0x11};
    // One duration byte.
    auto got = calls(5, bytes({head, "5551234", {0x50, 0x00, 0x00, 0x00, 0x2A, 0x05}, zeros(8)}));
    ASSERT_EQ(got.size(), 1u);
    // Behind the four date bytes, 2A is 42 seconds; the 05 after it ends the duration and is
    // itself the flags value.
    EXPECT_EQ(got[0].duration, "00:00:42.000");
    EXPECT_EQ(got[0].flags, 5);
    // No byte 4 or 5 in the window: duration 0, flags 0 (never read outside the window).
    got = calls(5, bytes({head, "5551234", {0x50, 0x00, 0x00, 0x00}, Bytes(80, 0x41), {0x04}}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].duration, "00:00:00.000");
    // The buffer does hold a 04, at offset 8 + 7 + 4 + 80 = 99. Flags of 4 here would mean that
    // the search had left its window.
    EXPECT_EQ(got[0].flags, 0);
    // A window of phone characters only: no record.
    EXPECT_TRUE(calls(5, bytes({head, std::string(64, '5'), {0x41}})).empty());
}

TEST(CallScan, Ios67)
{
    for (int cls : {6, 7}) {
        const auto got = calls(cls, kindFiles(cls).calls);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].number, "5551234");
        EXPECT_EQ(got[0].date, "2012-07-13 11:01:20");
        EXPECT_EQ(got[0].duration, "00:02:05.000");
        EXPECT_EQ(got[0].flags, 1);
    }
}

std::vector<std::pair<std::string, std::string>> bookmarks(int cls, const Bytes& file)
{
    OwnedArray<SafariInfo> out;
    auto array = out.array();
    carver::scanSafari(cls, view(file), array);
    std::vector<std::pair<std::string, std::string>> got;
    for (int i = 0; i < out.count; ++i) {
        EXPECT_EQ(out[i].kind, 1);
        got.emplace_back(text(out[i].title), utf8(out[i].url));
    }
    return got;
}

TEST(SafariScan, TitleAndUrl)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(bookmarks(5, kindFiles(5).safari), (P{{"Example", "http://example.com/"}}));
    // The same bytes: class 7 cuts from a window 3 bytes further on.
    EXPECT_EQ(bookmarks(6, kindFiles(6).safari), (P{{"Go Example", "http://example.com/"}}));
    // The three bytes passed over are "Go ", which leaves "Example"; the URL is the same for both
    // classes.
    EXPECT_EQ(bookmarks(7, kindFiles(7).safari), (P{{"Example", "http://example.com/"}}));
    // No "ht": no record.
    EXPECT_TRUE(bookmarks(5, bytes({{0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01}, "Example h t"}))
                    .empty());
    // A URL end before the URL's start gives an empty URL.
    EXPECT_EQ(bookmarks(7, bytes({{0x09, 0x08, 0x00, 0x00, 0x08, 0x00, 0x08, 0x08, 0x08, 1, 1, 1}, "Ab", "ht-",
                                  zeros(4)})),
              (P{{"Ab", ""}}));
}

struct Titled {
    std::string title, date;
};

std::vector<Titled> reminders(int cls, const Bytes& file)
{
    OwnedArray<RemindersInfo> out;
    auto array = out.array();
    carver::scanReminders(cls, view(file), array);
    std::vector<Titled> got;
    for (int i = 0; i < out.count; ++i) {
        EXPECT_EQ(out[i].reserved, nullptr);
        EXPECT_EQ(out[i].reserved2, nullptr);
        got.push_back({text(out[i].title), utf8(out[i].date)});
    }
    return got;
}

std::vector<std::string> notes(int cls, const Bytes& file)
{
    OwnedArray<NotesInfo> out;
    auto array = out.array();
    carver::scanNotes(cls, view(file), array);
    std::vector<std::string> got;
    for (int i = 0; i < out.count; ++i)
        got.push_back(text(out[i].text));
    return got;
}

TEST(ReminderScan, TitleAndAppleTime)
{
    auto got = reminders(5, kindFiles(5).reminders);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].title, "Buy milk");
    EXPECT_EQ(got[0].date, "2014-11-30 11:51:41");
    got = reminders(7, kindFiles(7).reminders);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].title, "Milk");
    EXPECT_EQ(got[0].date, "2014-11-30 11:51:41");
    // iOS 6/7 titles stop at a space or punctuation; the time comes from there.
    got = reminders(6, bytes({{0x07, 0x00, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08}, "Buy milk",
                              zeros(8)}));
    ASSERT_EQ(got.size(), 1u);
    // Only the title is checked: the time is read from the stop onwards, where this buffer still
    // has the rest of the title.
    EXPECT_EQ(got[0].title, "Buy");
    // A title without any stop byte in its window: no record.
    EXPECT_TRUE(reminders(5, bytes({{0x00, 0x08, 0x08, 0x08, 0x55, 0x01, 0x08}, Bytes(6, 0x41),
                                    std::string(256, 'a'), zeros(4)}))
                    .empty());
}

TEST(NoteScan, TextStopsPerVersion)
{
    // The iOS 5 text runs on through blanks and a comma, while the two later versions give a
    // single word.
    EXPECT_EQ(notes(5, kindFiles(5).notes), (std::vector<std::string>{"Call Bob, 5pm"}));
    EXPECT_EQ(notes(6, kindFiles(6).notes), (std::vector<std::string>{"Call"}));
    EXPECT_EQ(notes(7, kindFiles(7).notes), (std::vector<std::string>{"Call"}));
}

TEST(OtherKinds, ClassZeroRunsNone)
{
    // Each of these files gives a record under class 7 in the tests above, so an empty result here
    // can only come from class 0.
    const KindFiles k = kindFiles(7);
    EXPECT_TRUE(sms(0, k.sms).empty());
    EXPECT_TRUE(calls(0, k.calls).empty());
    EXPECT_TRUE(bookmarks(0, k.safari).empty());
    EXPECT_TRUE(reminders(0, k.reminders).empty());
    EXPECT_TRUE(notes(0, k.notes).empty());
}

}  // namespace
