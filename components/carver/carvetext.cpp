// Field cutting and text and date conversion for the carver.

#include "carverinternal.h"

#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

namespace carver {

// Turns raw bytes of a view into the values a record keeps. Text is cut up to a zero byte, numbers
// are put together byte by byte, and the "new" functions return heap copies that the record then
// holds. Dates go through one formatter in local time and end as wide strings. Versions starting
// with 7 or 8 share class 7; null or any other version gives 0, a class for which the scans append
// nothing.
int versionClass(const char* version)
{
    switch (version ? version[0] : '\0') {
    case '5': return 5;
    case '6': return 6;
    case '7':
    case '8': return 7;
    default: return 0;
    }
}

bool matchesAt(const ByteView& b, int64_t p, const uint8_t* pattern, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        if (b.at(p + i) != pattern[i])
            return false;
    return true;
}

std::string cut(const ByteView& w, int64_t from, int64_t to)
{
    std::string text;
    if (from < 0)
        from = 0;
    // Callers pass ends computed from the data, which may lie past the window. If from is then not
    // below to, the result is empty.
    if (to > w.size())
        to = w.size();
    for (int64_t i = from; i < to; ++i) {
        const uint8_t c = w.at(i);
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

uint32_t readBigEndian32(const ByteView& w, int64_t i)
{
    return (uint32_t(w.at(i)) << 24) | (uint32_t(w.at(i + 1)) << 16) | (uint32_t(w.at(i + 2)) << 8)
        | uint32_t(w.at(i + 3));
}

uint32_t readLittleEndian32(const ByteView& w, int64_t i)
{
    return (uint32_t(w.at(i + 3)) << 24) | (uint32_t(w.at(i + 2)) << 16) | (uint32_t(w.at(i + 1)) << 8)
        | uint32_t(w.at(i));
}

uint32_t readEitherEndian32(const ByteView& w, int64_t i)
{
    // The smaller of the two outer bytes becomes the top byte: 10 00 00 4E and 4E 00 00 10 both
    // give 0x1000004E. Equal outer bytes are read as little-endian.
    return w.at(i) < w.at(i + 3) ? readBigEndian32(w, i) : readLittleEndian32(w, i);
}

int32_t parseTenDigitTime(const ByteView& w, int64_t i)
{
    // The eleventh byte stays zero and ends the string. strtoll stops at the first byte that is no
    // digit.
    char digits[11] = {};
    for (int k = 0; k < 10; ++k)
        digits[k] = static_cast<char>(w.at(i + k));
    const long long value = std::strtoll(digits, nullptr, 10);
    // Two's-complement wrap to 32 bits, as atoi's conversion of the long gives.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

char* newNarrow(const std::string& text)
{
    char* s = static_cast<char*>(std::malloc(text.size() + 1));
    if (s) {
        std::memcpy(s, text.data(), text.size());
        s[text.size()] = '\0';
    }
    return s;
}

// Whether plain ASCII bytes are their own wide characters under the current
// locale (true of UTF-8 and of the C locale), which spares the converter.
static bool asciiIsIdentity()
{
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

wchar_t* newWide(const std::string& text)
{
    // Zeroed memory supplies the terminator, which mbsrtowcs does not write when it fills its
    // limit of text.size() characters. A wide character uses up at least one byte, so the space
    // suffices.
    wchar_t* s = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
    if (!s)
        return nullptr;
    size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    if (ascii == text.size() && asciiIsIdentity()) {
        for (size_t i = 0; i < ascii; ++i)
            s[i] = static_cast<wchar_t>(text[i]);
        return s;
    }
    // Stops at the first sequence the locale cannot convert; what came before stays.
    std::mbstate_t state{};
    const char* in = text.c_str();
    std::mbsrtowcs(s, &in, text.size(), &state);
    return s;
}

static wchar_t* newDate(int32_t seconds, int addYears)
{
    char text[24] = {};
    // A negative time leaves the text empty, so the caller gets an empty string rather than null.
    if (seconds >= 0) {
        const time_t t = seconds;
        struct tm local;
        if (localtime_r(&t, &local)) {
            local.tm_year += addYears;
            if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
                text[0] = '\0';
        }
    }
    return newWide(text);
}

wchar_t* newUnixDate(int32_t seconds) { return newDate(seconds, 0); }
wchar_t* newAppleDate(int32_t seconds) { return newDate(seconds, 31); }

}  // namespace carver
