// The contact scans of the address-book file.

#include "carverinternal.h"

#include <array>
#include <cstring>

namespace carver {
namespace {

constexpr int64_t kContactWindow = 64;

bool isDigitOrPlus(uint8_t c) { return (c >= '0' && c <= '9') || c == '+'; }

void appendContact(RecordArray<ContactInfo>& out, const std::string& name, const std::string& phone,
                   int recordId, bool checked)
{
    if (checked && !(isContactName(name) && isContactNumber(phone)))
        return;
    ContactInfo r;
    r.name = newNarrow(name);
    r.phone = newWide(phone);
    r.reserved = nullptr;
    r.recordId = recordId;
    out.append(r);
}

// Where the phone of a record id is read: the window's start and its length.
struct PhoneAt {
    int64_t at = -1;
    int64_t length = kContactWindow;
};

// The first phone-value row of every record id, found in one pass over the
// file the first time a record id needs one, so the scan stays linear in the
// file size. Unchecked, a row is found by the bytes "27 r 03" (r below 0x80)
// or "27 00 r 03" (r from 0x80), 27 being the type of the value's guid;
// checked, by its record header, which places the value where the record id
// takes no byte (0 and 1 are stored in the header alone) or two.
class PhoneIndex {
public:
    PhoneIndex(const ByteView& b, bool checked) : m_b(b), m_checked(checked) {}

    PhoneAt first(uint8_t r)
    {
        if (!m_built)
            build();
        return m_first[r];
    }

private:
    void build()
    {
        Sweep sweep(m_b);
        m_b.forEachPair(0x27, 0, 0x27, 0, m_b.size(), [&](int64_t a) {
            sweep.reached(a);
            if (m_checked) {
                placeByHeader(a);
                return;
            }
            const uint8_t r3 = m_b.at(a + 1);
            if (r3 < 0x80 && m_b.at(a + 2) == 0x03)
                keep(r3, {a + 3, kContactWindow});
            const uint8_t r4 = m_b.at(a + 2);
            if (r3 == 0 && r4 >= 0x80 && m_b.at(a + 3) == 0x03)
                keep(r4, {a + 3, kContactWindow});
        });
        m_built = true;
    }

    // The types before the guid's at a: record id, property, identifier,
    // label and the value's text; the data follow the guid's type.
    void placeByHeader(int64_t a)
    {
        const uint8_t idType = m_b.at(a - 5);
        const uint8_t valueType = m_b.at(a - 1);
        const int64_t identifierBytes = intBytes(m_b.at(a - 3));
        const int64_t labelBytes = intBytes(m_b.at(a - 2));
        if (m_b.at(a - 4) != 0x01 || identifierBytes < 0 || labelBytes < 0 || valueType < 13
            || valueType >= 0x80 || valueType % 2 == 0)
            return;
        int64_t d = a + 1;
        int64_t r;
        if (idType == 0x08 || idType == 0x09) {
            r = idType - 0x08;
        } else if (idType == 0x01 || idType == 0x02) {
            r = idType == 0x01 ? m_b.at(d) : (int64_t(m_b.at(d)) << 8 | m_b.at(d + 1));
            d += idType;
        } else {
            return;
        }
        if (r > 0xFF || m_b.at(d) != 0x03)
            return;
        keep(uint8_t(r), {d + 1 + identifierBytes + labelBytes, textLength(valueType)});
    }

    // Data bytes of an integer column's type; -1 for any other type.
    static int64_t intBytes(uint8_t t) { return t <= 0x09 && t != 0x07 ? serialTypeBytes(t) : -1; }

    void keep(uint8_t r, PhoneAt at)
    {
        if (m_first[r].at < 0)
            m_first[r] = at;
    }

    const ByteView& m_b;
    const bool m_checked;
    std::array<PhoneAt, 256> m_first{};
    bool m_built = false;
};

std::string ios5Phone(const ByteView& b, PhoneAt phone)
{
    if (phone.at < 0)
        return std::string();
    const ByteView w = b.window(phone.at, phone.length < kContactWindow ? phone.length : kContactWindow);
    const int64_t k = firstIndex(w, 0, isDigitOrPlus);
    const int64_t end = firstIndex(w, k, [](uint8_t c) { return !isPhoneByte(c); });
    return cut(w, k, end);
}

// A serial type below 13 is no text and adds nothing to the name's length.
int64_t nameLengthPart(uint8_t serialType)
{
    return serialType < 13 ? 0 : textLength(serialType);
}

const uint8_t kIos5Pattern[] = {0x00, 0x00, 0x0F, 0x0F, 0x08, 0x08, 0x01, 0x00, 0x09};
const uint8_t kIos5Header[] = {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00};

void cutIos5(const ByteView& b, int64_t p, PhoneIndex& phones, RecordArray<ContactInfo>& out,
             bool checked)
{
    int recordId = 0;
    int64_t nameLen = 0;
    for (int64_t q = p - 28; q <= p - 1; ++q) {
        if (matchesAt(b, q, kIos5Header)) {
            recordId = b.at(q - 9);
            nameLen = nameLengthPart(b.at(q - 6)) + nameLengthPart(b.at(q - 5));
            break;
        }
    }
    const ByteView nameWindow = b.window(p + 9, kContactWindow);
    const std::string name = cut(nameWindow, 0, nameLen);
    appendContact(out, name, ios5Phone(b, phones.first(static_cast<uint8_t>(recordId))), recordId, checked);
}

// Signatures A, B and C: a name directly followed by the number, in a search
// text of textLen bytes. With checks the window ends with that text, so a
// text shorter than the window takes nothing of the cell after it, and the
// number ends at the first byte no number holds.
void cutSignature(const ByteView& b, int64_t windowAt, int64_t textLen, RecordArray<ContactInfo>& out,
                  bool checked)
{
    const int64_t n = checked && textLen < kContactWindow ? textLen : kContactWindow;
    const ByteView w = b.window(windowAt, n);
    const int64_t k = firstIndex(w, 0, isDigitOrPlus);
    if (k == w.size())
        return;
    const int64_t e = firstIndex(w, k, [checked](uint8_t c) {
        return c == 0x20 || c == 0x81 || (checked && !isPhoneByte(c));
    });
    appendContact(out, cut(w, 0, k), cut(w, k, e), 0, checked);
}

bool zerosAt(const ByteView& b, int64_t p, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        if (b.at(p + i) != 0)
            return false;
    return true;
}

void scanIos5(const ByteView& b, RecordArray<ContactInfo>& out, bool checked)
{
    PhoneIndex phones(b, checked);
    Sweep sweep(b);
    // Every match has 0F 0F at p+2.
    b.forEachPair(0x0F, 1, 0x0F, 2, b.size(), [&](int64_t q) {
        sweep.reached(q);
        const int64_t p = q - 2;
        if (p + 10 <= b.size() && matchesAt(b, p, kIos5Pattern) && out.hasRoom())
            cutIos5(b, p, phones, out, checked);
    });
}

void scanSignatureA(const ByteView& b, RecordArray<ContactInfo>& out, bool checked)
{
    Sweep sweep(b);
    for (int64_t p = 0; p + 11 <= b.size(); ++p) {
        sweep.reached(p);
        const uint8_t c = b.at(p + 8);
        if (c >= 0x80 && c <= 0x85 && b.at(p + 9) != 0 && zerosAt(b, p, 8) && out.hasRoom())
            cutSignature(b, p + 17, textLength(twoByteType(c, b.at(p + 9))), out, checked);
    }
}

// A deleted search row whose cell length and row id take a byte each loses
// the type of its first column (the row id's NULL, at p) to the low byte of
// the free block's size, which is at least the cell's length: those two
// bytes, the header and the text.
bool freedSearchRowAt(const ByteView& b, int64_t p, int64_t textLen)
{
    constexpr int64_t kSearchRowHeader = 22;   // its size byte and 21 column types
    const int64_t freeBlockSize = int64_t(b.at(p - 1)) << 8 | b.at(p);
    return b.at(p) != 0 && zerosAt(b, p + 1, 12) && freeBlockSize >= 2 + kSearchRowHeader + textLen;
}

void scanSignatureB(const ByteView& b, RecordArray<ContactInfo>& out, bool checked)
{
    Sweep sweep(b);
    for (int64_t p = 0; p + 22 <= b.size(); ++p) {
        sweep.reached(p);
        const uint8_t t = b.at(p + 13);
        if (t < 0x3A || !zerosAt(b, p + 14, 7) || !out.hasRoom())
            continue;
        if (zerosAt(b, p, 13) || (checked && freedSearchRowAt(b, p, textLength(t))))
            cutSignature(b, p + 21, textLength(t), out, checked);
    }
}

void scanSignatureC(const ByteView& b, RecordArray<ContactInfo>& out, bool checked)
{
    Sweep sweep(b);
    for (int64_t p = 0; p + 23 <= b.size(); ++p) {
        sweep.reached(p);
        if (b.at(p + 13) >= 0x3A && b.at(p + 14) >= 0x0A && zerosAt(b, p, 13) && zerosAt(b, p + 15, 7)
            && out.hasRoom())
            cutSignature(b, p + 22, textLength(twoByteType(b.at(p + 13), b.at(p + 14))), out, checked);
    }
}

}  // namespace

void scanContactsIos5(const ByteView& b, RecordArray<ContactInfo>& out) { scanIos5(b, out, false); }
void scanContactSignatureA(const ByteView& b, RecordArray<ContactInfo>& out) { scanSignatureA(b, out, false); }
void scanContactSignatureB(const ByteView& b, RecordArray<ContactInfo>& out) { scanSignatureB(b, out, false); }
void scanContactSignatureC(const ByteView& b, RecordArray<ContactInfo>& out) { scanSignatureC(b, out, false); }

void scanContacts(int cls, const ByteView& b, RecordArray<ContactInfo>& out, bool checked)
{
    if (cls == 5) {
        scanIos5(b, out, checked);
    } else if (cls == 6 || cls == 7) {
        scanSignatureA(b, out, checked);
        scanSignatureB(b, out, checked);
        scanSignatureC(b, out, checked);
    }
}

}  // namespace carver
