#include "exporttext.h"

#include <algorithm>
#include <cstdio>

namespace exporttext {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

bool allowedInXml(unsigned cp)
{
    if (cp < 0x20)
        return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// Length of the well-formed UTF-8 sequence at s (at most n bytes) and its code
// point; 0 when the bytes there are no well-formed sequence.
size_t decodeOne(const unsigned char* s, size_t n, unsigned& cp)
{
    const unsigned char b = s[0];
    size_t len;
    unsigned min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

// The cleaned code point at s[i] (of n bytes) and the bytes it takes: a
// well-formed, allowed character as itself, anything else as U+FFFD (one per
// byte that starts no sequence).
size_t nextClean(const unsigned char* s, size_t n, size_t i, unsigned& cp)
{
    const size_t len = decodeOne(s + i, n - i, cp);
    if (len == 0) {
        cp = 0xFFFD;
        return 1;
    }
    if (!allowedInXml(cp))
        cp = 0xFFFD;
    return len;
}

// Walks text as cleaned code points; sink gets the code point and the bytes
// it came from, and stops the walk by answering false.
template <typename Sink>
void walkClean(const char* text, size_t n, Sink sink)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        unsigned cp = 0;
        const size_t len = nextClean(s, n, i, cp);
        if (!sink(cp, i, len))
            return;
        i += len;
    }
}

std::string cleanText(const char* text)
{
    return text ? cleanText(std::string(text)) : std::string();
}

std::string cleanText(const std::string& text)
{
    bool clean = true;
    walkClean(text.data(), text.size(), [&](unsigned cp, size_t at, size_t len) {
        clean = cp != 0xFFFD || text.compare(at, len, kReplacement) == 0;
        return clean;
    });
    if (clean)
        return text;  // most text is: hand it back as it is
    std::string out;
    out.reserve(text.size() + 8);
    walkClean(text.data(), text.size(), [&](unsigned cp, size_t at, size_t len) {
        if (cp == 0xFFFD)
            out += kReplacement;
        else
            out.append(text, at, len);
        return true;
    });
    return out;
}

size_t cleanToUtf16(const char* text, size_t bytes, size_t maxUnits, char16_t* units)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t u = 0;
    size_t i = 0;
    while (i < bytes) {
        if (s[i] >= 0x20 && s[i] < 0x7F) {  // printable ASCII, most cell text
            if (u == maxUnits)
                break;
            units[u++] = s[i++];
            continue;
        }
        unsigned cp = 0;
        const size_t len = nextClean(s, bytes, i, cp);
        const size_t need = cp > 0xFFFF ? 2 : 1;
        if (u + need > maxUnits)
            break;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            units[u++] = char16_t(0xD800 + (cp >> 10));
            units[u++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            units[u++] = char16_t(cp);
        }
        i += len;
    }
    return u;
}

std::string boolText(bool value)
{
    return value ? "1" : "0";
}

std::string signedText(long long value)
{
    return std::to_string(value);
}

std::string unsignedText(unsigned long long value)
{
    return std::to_string(value);
}

std::string doubleText(double value)
{
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, "%lf", value);
    return n < int(sizeof buffer) ? std::string(buffer, size_t(n > 0 ? n : 0)) : std::string(buffer);
}

}  // namespace exporttext
