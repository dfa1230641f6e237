// Duration and size texts.
#include "izelutil.h"
#include "timetext.h"

#include <QString>
#include <gtest/gtest.h>

namespace {
// Gives one wchar_t per code point, which fits platforms where wchar_t has 32 bits.
std::wstring wide(const char* s)
{
    const QVector<uint> u = QString::fromUtf8(s).toUcs4();
    return std::wstring(u.begin(), u.end());
}
// 3,723,456 ms, or 01:02:03.456: each field has its own value, so swapped fields would show.
constexpr long long HMS = 1 * 3600000LL + 2 * 60000 + 3 * 1000 + 456;
}  // namespace

TEST(TimeText, Ms2String)
{
    struct Case {
        long long ms;
        bool withMs;
        const char* text;
    };
    // Negative durations count as zero, milliseconds are cut off and not rounded (999 gives
    // 00:00:00), and hours grow past two digits. The last case is 2,147,483,649 seconds: 596,523
    // hours leave 849 seconds, which is 14:09.
    const Case cases[] = {
        {0, false, "00:00:00"},
        {-5, true, "00:00:00.000"},
        {HMS, true, "01:02:03.456"},
        {HMS, false, "01:02:03"},
        {999, false, "00:00:00"},
        {999, true, "00:00:00.999"},
        {100 * 3600000LL, false, "100:00:00"},
        {123 * 3600000LL + 5, true, "123:00:00.005"},
        // Past 2^31 seconds the count of seconds still holds.
        {(1LL << 31) * 1000 + 1000, false, "596523:14:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ms2String(c.ms, c.withMs), c.text) << c.ms;
}

TEST(TimeText, String2Ms)
{
    struct Case {
        const char* text;
        long long ms;
    };
    // Fields count from the right when there are fewer than three: one is seconds, two are minutes
    // and seconds. Digits after the dot are a number of milliseconds, not a decimal fraction, so
    // "45.5" is 45,005.
    const Case cases[] = {
        {"01:02:03.456", HMS},
        {"02:03", 2 * 60000 + 3 * 1000},
        {"45", 45 * 1000},
        {"45.5", 45 * 1000 + 5},
        {".5", 0},
        {"1:2:", 1 * 3600000 + 2 * 60000},
        {"1:2:3:4", 1 * 3600000 + 2 * 60000},
        {"", 0},
        {"abc", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String2Ms(c.text), c.ms) << c.text;
    EXPECT_EQ(String2Ms(nullptr), 0);
}

TEST(TimeText, RoundTrip)
{
    // Tripling and adding 7 gives 1, 10, 37, 118 and so on, reaching every magnitude in few steps.
    // The bound is far enough below the long long limit that the last step cannot overflow.
    for (long long x = 1; x < (1LL << 31) * 1000; x = x * 3 + 7) {
        EXPECT_EQ(String2Ms(Ms2String(x, true).c_str()), x) << x;
        EXPECT_EQ(String2Ms(Ms2String(x, false).c_str()), x / 1000 * 1000) << x;
    }
}

TEST(SizeText, Table)
{
    struct Case {
        unsigned long long size;
        const char* text;
    };
    // A unit is left only when its 1024 is exceeded: 1024 stays in bytes and 1025 becomes 1.00KB.
    // GB is the largest unit, so 5 * 2^40 bytes read 5120.00GB.
    const Case cases[] = {
        {0, "0.00B"},
        {1024, "1024.00B"},
        {1025, "1.00KB"},
        {1536, "1.50KB"},
        {1048576, "1024.00KB"},
        {1048577, "1.00MB"},
        {1073741824, "1024.00MB"},
        {1073741825, "1.00GB"},
        {5ULL << 40, "5120.00GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QIZelUtil::size2String(c.size), QString::fromLatin1(c.text)) << c.size;
        EXPECT_EQ(AdjustFileSize((long long)c.size), wide(c.text)) << c.size;
    }
    EXPECT_EQ(AdjustFileSize(-1), wide("-0.00GB"));
}
