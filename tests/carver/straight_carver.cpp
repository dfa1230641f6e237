/*
 * Recognises message and contact records by byte patterns tried at every offset, without following
 * pages or cells. A match fixes where the data starts; a zero-padded window is copied from there
 * and the fields are cut out of it, with lengths taken from serial types or, for the contact
 * signatures, from the characters themselves. Repeated matches are kept as separate records.
 */
#include "straight_carver.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace straight {
namespace {

struct File {
    const std::vector<uint8_t>& bytes;
    long long size() const { return (long long)bytes.size(); }
    // Reads outside the file give 0, so patterns and windows may run past either end.
    int b(long long i) const { return (i >= 0 && i < size()) ? bytes[size_t(i)] : 0; }
};

// A window is a zero-padded copy of n bytes from start.
std::vector<uint8_t> copyWindow(const File& f, long long start, int n)
{
    std::vector<uint8_t> w(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        w[size_t(i)] = uint8_t(f.b(start + i));
    return w;
}

// Positions outside the window are skipped and the first zero byte ends the field, so an oversized
// length yields a shorter text.
std::string field(const std::vector<uint8_t>& w, long long from, long long to)
{
    std::string s;
    for (long long i = from; i < to; ++i) {
        if (i < 0 || i >= (long long)w.size())
            continue;
        if (w[size_t(i)] == 0)
            break;
        s += char(w[size_t(i)]);
    }
    return s;
}

// Byte length of a text from its serial type: 0x45 is 69, giving (69 - 15) / 2 + 1 = 28, the
// address length used below.
long long L(long long t) { return (t - 15) / 2 + 1; }

std::string dateText(const std::vector<uint8_t>& w, long long at)
{
    char digits[11];
    for (int i = 0; i < 10; ++i)
        digits[i] = (at + i < (long long)w.size()) ? char(w[size_t(at + i)]) : 0;
    digits[10] = 0;
    const int t = atoi(digits);
    if (t < 0)
        return "";
    time_t tt = t;
    struct tm tm;
    localtime_r(&tt, &tm);
    char out[24];
    strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
    return out;
}

}  // namespace

std::vector<Message> whatsApp(const std::vector<uint8_t>& bytes)
{
    File f{bytes};
    std::vector<Message> out;
    for (long long p = 0; p + 8 <= f.size(); ++p) {
        if (!(f.b(p) == 0 && f.b(p + 1) != 0 && f.b(p + 2) == 0 && f.b(p + 3) == 0))
            continue;
        if (!(f.b(p + 4) >= 0x23 && f.b(p + 4) <= 0x29 && f.b(p + 5) != 0 && f.b(p + 6) != 0))
            continue;
        if (!(f.b(p + 6) == 0x45 || f.b(p + 7) == 0x45))
            continue;
        long long ls = L(f.b(p + 4)), t, start;
        // With 0x45 at p + 7 the text type takes two bytes: 0x81 0x55 is 1 * 128 + 85 = 213, a
        // text of 100 bytes.
        if (f.b(p + 7) == 0x45) {
            t = ((f.b(p + 5) & 0x7F) * 128) + f.b(p + 6);
            start = p + 21;
        } else {
            t = f.b(p + 5);
            // dateText reads the time from the window's first byte, so a '1' at p + 20 picks that
            // start over p + 19.
            start = f.b(p + 20) == '1' ? p + 20 : p + 19;
        }
        long long lt = L(t);
        std::vector<uint8_t> w = copyWindow(f, start, 1024);
        Message m;
        m.date = dateText(w, 0);
        m.text = field(w, ls, ls + lt);
        m.jid = field(w, ls + lt, ls + lt + 28);
        out.push_back(m);
    }
    for (long long p = 0; p + 11 <= f.size(); ++p) {
        if (!(f.b(p + 4) == 0x04 && f.b(p + 5) == 0x45 && f.b(p + 6) >= 15))
            continue;
        if (!(f.b(p + 7) >= 0x23 && f.b(p + 7) <= 0x29 && f.b(p + 8) >= 15))
            continue;
        if (!(f.b(p + 9) == 0 || (f.b(p + 9) >= 15 && f.b(p + 10) == 0)))
            continue;
        long long l6 = L(f.b(p + 6)), l7 = L(f.b(p + 7)), t, start;
        if (f.b(p + 10) == 0) {
            t = ((f.b(p + 8) & 0x7F) * 128) + f.b(p + 9);
            start = p + 20;
        } else {
            t = f.b(p + 8);
            start = p + 19;
        }
        long long l8 = L(t);
        // Address, name, stanza and text lie back to back, so each offset sums the lengths before
        // it: after a 5-byte name the time is read at 33.
        std::vector<uint8_t> w = copyWindow(f, start, 1024);
        Message m;
        m.hasName = true;
        m.jid = field(w, 0, 28);
        m.name = field(w, 28, 28 + l6);
        m.date = dateText(w, 28 + l6);
        m.text = field(w, 28 + l6 + l7, 28 + l6 + l7 + l8);
        out.push_back(m);
    }
    return out;
}

std::vector<Contact> contactsIos5(const std::vector<uint8_t>& bytes)
{
    static const int pattern[9] = {0x00, 0x00, 0x0F, 0x0F, 0x08, 0x08, 0x01, 0x00, 0x09};
    static const int header[9] = {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00};
    File f{bytes};
    std::vector<Contact> out;
    for (long long p = 0; p + 10 <= f.size(); ++p) {
        bool match = true;
        for (int i = 0; i < 9 && match; ++i)
            match = f.b(p + i) == pattern[i];
        if (!match)
            continue;
        std::vector<uint8_t> nameWindow = copyWindow(f, p + 9, 64);
        int r = 0;
        long long nameLen = 0;
        // Tries the 28 offsets before the match, farthest first, and takes the first header.
        // Without one the contact is still added, with record id 0 and an empty name.
        for (long long q = p - 28; q <= p - 1; ++q) {
            bool found = true;
            for (int i = 0; i < 9 && found; ++i)
                found = f.b(q + i) == header[i];
            if (found) {
                r = f.b(q - 9);
                // Two adjacent name parts: types 0x17 and 0x1B give 5 + 7 = 12 bytes. Types below
                // 13 add nothing.
                long long a = f.b(q - 6) >= 13 ? L(f.b(q - 6)) : 0;
                long long b = f.b(q - 5) >= 13 ? L(f.b(q - 5)) : 0;
                nameLen = a + b;
                break;
            }
        }
        Contact c;
        c.recordId = r;
        c.name = field(nameWindow, 0, nameLen < 64 ? nameLen : 64);
        long long at = -1;
        for (long long a = 0; a < f.size() && at < 0; ++a) {
            // The first hit in the file wins; an id of 0x80 or more is expected one byte later,
            // after a zero.
            if (r < 0x80 && f.b(a) == 0x27 && f.b(a + 1) == r && f.b(a + 2) == 3)
                at = a;
            if (r >= 0x80 && f.b(a) == 0x27 && f.b(a + 1) == 0 && f.b(a + 2) == r && f.b(a + 3) == 3)
                at = a;
        }
        if (at >= 0) {
            std::vector<uint8_t> w = copyWindow(f, at + 3, 64);
            int k = 0;
            while (k < 64 && !((w[k] >= '0' && w[k] <= '9') || w[k] == '+'))
                ++k;
            while (k < 64 && w[k] >= 0x20 && w[k] <= 0x39)
                c.phone += char(w[k++]);
        }
        out.push_back(c);
    }
    return out;
}

std::vector<Contact> contactSignatures(const std::vector<uint8_t>& bytes)
{
    File f{bytes};
    std::vector<Contact> out;
    auto zeros = [&](long long from, int n) {
        for (int i = 0; i < n; ++i)
            if (f.b(from + i) != 0)
                return false;
        return true;
    };
    // Splits the window at the first digit or plus sign: "Ann Lee5551234 " gives the name "Ann
    // Lee" and the phone "5551234". A space ends the phone here, while the iOS 5 scan keeps
    // spaces.
    auto cutAt = [&](long long start) {
        std::vector<uint8_t> w = copyWindow(f, start, 64);
        int k = 0;
        while (k < 64 && !((w[k] >= '0' && w[k] <= '9') || w[k] == '+'))
            ++k;
        if (k == 64)
            return;
        int e = k;
        while (e < 64 && w[e] != 0x20 && w[e] != 0x81)
            ++e;
        Contact c;
        c.name = field(w, 0, k);
        c.phone = field(w, k, e);
        out.push_back(c);
    };
    for (long long p = 0; p + 11 <= f.size(); ++p)
        if (zeros(p, 8) && f.b(p + 8) >= 0x80 && f.b(p + 8) <= 0x85 && f.b(p + 9) != 0)
            cutAt(p + 17);
    for (long long p = 0; p + 22 <= f.size(); ++p)
        if (zeros(p, 13) && f.b(p + 13) >= 0x3A && zeros(p + 14, 7))
            cutAt(p + 21);
    // The byte at p + 14 must be 0x0A or more here and zero in the pass before, so one offset
    // cannot match both.
    for (long long p = 0; p + 23 <= f.size(); ++p)
        if (zeros(p, 13) && f.b(p + 13) >= 0x3A && f.b(p + 14) >= 0x0A && zeros(p + 15, 7))
            cutAt(p + 22);
    return out;
}

}  // namespace straight
