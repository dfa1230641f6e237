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

// First offsets of the phone-value headers "27 r 03" (r below 0x80) and
// "27 00 r 03" (r from 0x80), found in one pass over the file the first time
// a record id needs one, so the scan stays linear in the file size.
class PhoneHeaderIndex {
public:
    explicit PhoneHeaderIndex(const ByteView& b) : m_b(b) {}

    // Offset of the first header for record id r, or -1.
    int64_t first(uint8_t r)
    {
        if (!m_built)
            build();
        return m_first[r];
    }

private:
    void build()
    {
        m_first.fill(-1);
        Sweep sweep(m_b);
        m_b.forEachPair(0x27, 0, 0x27, 0, m_b.size(), [&](int64_t a) {
            sweep.reached(a);
            const uint8_t r3 = m_b.at(a + 1);
            if (r3 < 0x80 && m_b.at(a + 2) == 0x03 && m_first[r3] < 0)
                m_first[r3] = a;
            const uint8_t r4 = m_b.at(a + 2);
            if (r3 == 0 && r4 >= 0x80 && m_b.at(a + 3) == 0x03 && m_first[r4] < 0)
                m_first[r4] = a;
        });
        m_built = true;
    }

    const ByteView& m_b;
    std::array<int64_t, 256> m_first{};
    bool m_built = false;
};

std::string ios5Phone(const ByteView& b, int64_t headerAt)
{
    if (headerAt < 0)
        return std::string();
    const ByteView w = b.window(headerAt + 3, kContactWindow);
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

void cutIos5(const ByteView& b, int64_t p, PhoneHeaderIndex& phones, RecordArray<ContactInfo>& out,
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
    PhoneHeaderIndex phones(b);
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

void scanSignatureB(const ByteView& b, RecordArray<ContactInfo>& out, bool checked)
{
    Sweep sweep(b);
    for (int64_t p = 0; p + 22 <= b.size(); ++p) {
        sweep.reached(p);
        if (b.at(p + 13) >= 0x3A && zerosAt(b, p, 13) && zerosAt(b, p + 14, 7) && out.hasRoom())
            cutSignature(b, p + 21, textLength(b.at(p + 13)), out, checked);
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
