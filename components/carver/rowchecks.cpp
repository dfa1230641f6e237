// What a carved message row or contact must look like to be shown, and where
// a message's fields lie when the row's integer columns are narrower or wider
// than the message patterns assume.

#include "carverinternal.h"

namespace carver {

namespace {

// Columns before a pattern that the header walk reads at most.
constexpr int64_t kMaxLeadingColumns = 48;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits from i (i itself when there is none).
size_t digitsEnd(const std::string& s, size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i;
}

bool endsWithAt(const std::string& s, size_t at, const char* suffix)
{
    return s.compare(at, std::string::npos, suffix) == 0;
}

// Bytes of the UTF-8 sequence led by c, 0 for a byte that leads none.
int sequenceBytes(uint8_t c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// The code point of the n-byte sequence at s[i], or -1 when it is no
// shortest-form sequence of a character.
int32_t codePointAt(const std::string& s, size_t i, int n)
{
    static const int32_t lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (n == 0 || i + size_t(n) > s.size())
        return -1;
    int32_t cp = uint8_t(s[i]) & (n == 1 ? 0x7F : 0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
        const uint8_t c = uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return -1;
        cp = cp << 6 | (c & 0x3F);
    }
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp < lowest[n] || cp > 0x10FFFF || surrogate ? -1 : cp;
}

bool isControl(int32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

bool isContactName(const std::string& name)
{
    bool blank = true;
    for (size_t i = 0; i < name.size();) {
        const int n = sequenceBytes(uint8_t(name[i]));
        const int32_t cp = codePointAt(name, i, n);
        if (cp < 0 || isControl(cp))
            return false;
        blank = blank && cp == ' ';
        i += size_t(n);
    }
    return !blank;
}

bool isContactNumber(const std::string& phone)
{
    constexpr int kLongestCallingCode = 3;
    int digits = 0;
    for (char c : phone)
        digits += isDigit(c) ? 1 : 0;
    const size_t first = phone.find_first_not_of(' ');
    const bool international = first != std::string::npos && phone[first] == '+';
    return international ? digits > kLongestCallingCode : digits >= kLongestCallingCode;
}

bool isChatAddress(const std::string& jid)
{
    size_t i = digitsEnd(jid, 0);
    if (i == 0)
        return false;
    if (i < jid.size() && jid[i] == '-') {
        const size_t j = digitsEnd(jid, i + 1);
        if (j == i + 1)
            return false;
        i = j;
    }
    return endsWithAt(jid, i, "@s.whatsapp.net") || endsWithAt(jid, i, "@g.us");
}

bool MessageChecks::holdsTime(int64_t seconds) const
{
    return seconds >= kFirstMessageTime && seconds <= latestTime;
}

int64_t serialTypeBytes(uint8_t t)
{
    static const int8_t fixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (t >= 0x80)
        return -1;   // the first byte of a longer varint
    return t < 12 ? fixed[t] : (t - 12) / 2;
}

namespace {

// The end of the record whose header starts at h, from the cell's payload
// size; the size and the row id are the varints just before the header
// (the last byte of each below 0x80). -1 when there are none to read.
int64_t recordEnd(const ByteView& b, int64_t h)
{
    int64_t i = h - 1;
    if (i < 1 || b.at(i) >= 0x80)
        return -1;
    for (--i; i > 0 && b.at(i) >= 0x80; --i) {}   // the row id's first bytes
    if (b.at(i) >= 0x80)
        return -1;
    int64_t first = i;
    while (first > 0 && i - first < 8 && b.at(first - 1) >= 0x80)
        --first;
    int64_t size = 0;
    for (int64_t k = first; k <= i; ++k)
        size = (size << 7) | (b.at(k) & 0x7F);
    return h + size;
}

}  // namespace

std::vector<int64_t> headerPlacements(const ByteView& b, const HeaderTail& tail, int64_t fieldsEnd)
{
    std::vector<int64_t> out;
    int64_t before = 0;   // data bytes of the columns from the candidate start to the field
    for (int64_t i = tail.from; i < tail.field; ++i) {
        const int64_t n = serialTypeBytes(b.at(i));
        if (n < 0)
            return out;
        before += n;
    }
    int64_t intact = -1;
    int64_t last = -1;
    // The header starts with its own size; deleted cells lose their first
    // four bytes to the free-block header, which may take that size byte,
    // so every start the column types allow is a candidate.
    for (int64_t h = tail.from - 1; h >= 0 && h >= tail.from - kMaxLeadingColumns; --h) {
        const int64_t at = tail.headerEnd + before;
        // A header size byte that a stray byte imitates names a record
        // whose cell cannot hold the fields there.
        if (intact < 0 && b.at(h) == tail.headerEnd - h && at + fieldsEnd <= recordEnd(b, h))
            intact = at;
        else if (at != last)
            out.push_back(at);
        last = at;
        const int64_t n = serialTypeBytes(b.at(h));
        if (n < 0)
            break;
        before += n;
    }
    if (intact >= 0)
        out.insert(out.begin(), intact);
    return out;
}

}  // namespace carver
