// UTF-8, wide and local 8-bit conversions (the tests run in a UTF-8 locale).
#include "stringconverter.h"

#include <gtest/gtest.h>

using C = CStringConverter;

TEST(StringConverter, ByteTable)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", std::wstring(1, wchar_t(0xE9))},
        {"\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"\xE2\x82\xAC 5", std::wstring{wchar_t(0x20AC), L' ', L'5'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(C::Utf82Unicode(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(C::Unicode2Utf8(c.wide), c.utf8) << c.utf8;
        // The locale is UTF-8, so its 8-bit encoding is UTF-8 too.
        EXPECT_EQ(C::Unicode2Ansi(c.wide), c.utf8) << c.utf8;
        EXPECT_EQ(C::Utf82Ansi(c.utf8), C::Unicode2Ansi(C::Utf82Unicode(c.utf8))) << c.utf8;
    }
}

TEST(StringConverter, InvalidUtf8BecomesReplacementCharacters)
{
    const std::wstring replacement(1, wchar_t(0xFFFD));
    EXPECT_EQ(C::Utf82Unicode("\xFF"), replacement);
    EXPECT_EQ(C::Utf82Unicode("a\xC3"), L"a" + replacement);  // cut sequence
    EXPECT_EQ(C::Utf82Ansi("\xFF"), "\xEF\xBF\xBD");
    // Every decoded element fits the buffer: one per byte at most.
    const std::string junk(64, '\x80');
    EXPECT_EQ(C::Utf82Unicode(junk).size(), 64u);
}
