#include "exporttext.h"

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

std::string cleanText(const char* text)
{
    return text ? cleanText(std::string(text)) : std::string();
}

std::string cleanText(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Most text is already clean: hand it back untouched.
    size_t i = 0;
    unsigned cp = 0;
    while (i < n) {
        const size_t len = decodeOne(s + i, n - i, cp);
        if (len == 0 || !allowedInXml(cp))
            break;
        i += len;
    }
    if (i == n)
        return text;
    std::string out(text, 0, i);
    while (i < n) {
        const size_t len = decodeOne(s + i, n - i, cp);
        if (len == 0) {
            out += kReplacement;  // one replacement per byte that starts no sequence
            ++i;
        } else {
            if (allowedInXml(cp))
                out.append(text, i, len);
            else
                out += kReplacement;
            i += len;
        }
    }
    return out;
}

void cutToUtf16Units(std::string& text, size_t maxUnits)
{
    if (text.size() <= maxUnits)
        return;  // a UTF-8 byte never gives more than one UTF-16 unit
    size_t units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        const size_t need = len == 4 ? 2 : 1;
        if (units + need > maxUnits || i + len > text.size())
            break;
        units += need;
        i += len;
    }
    text.resize(i);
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
