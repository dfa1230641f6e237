// What a carved message row must look like to be shown, and where its fields
// lie when the row's integer columns are narrower or wider than the message
// patterns assume.

#include "carverinternal.h"

#include <cstring>

namespace carver {

namespace {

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

}  // namespace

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

std::vector<int64_t> headerPlacements(const ByteView& b, const HeaderTail& tail)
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
        if (intact < 0 && b.at(h) == tail.headerEnd - h)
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
