#pragma once
// The structure-aware input of fuzz_carver: after the four bytes "rows", a
// list of chat-table rows, each a control byte and the values it asks for.
// Every row becomes a table cell with a valid record header (any number of
// integer columns of any width before the message columns, sent or received
// layout, an intact or a freed cell), so random values reach the header
// placement and the checks rather than stopping at the patterns.
// checkRows carves such a list and says what went wrong, for the fuzz target
// and for the tests that keep the inputs it found.

#include "carverinternal.h"
#include "carvertest.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace rowfuzz {

constexpr char kMagic[4] = {'r', 'o', 'w', 's'};
constexpr int64_t kLatestTime = 1500000000;   // the file's write time and a day, for the checks
constexpr int64_t kFirstTime = 1230768000;

// A row as written, with what the carver must bring back for it.
struct Row {
    bool sent = false;
    bool expected = false;   // a valid address and a date in range: must come back exactly
    std::string text, jid, name, date;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return v;
    }
    std::string letters(size_t n)
    {
        static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ";
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += alphabet[byte() % (sizeof alphabet - 1)];
        return s;
    }
    std::string digits(size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += char('0' + byte() % 10);
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

inline void putVarint(std::vector<uint8_t>& out, uint32_t v)
{
    if (v >= 128)
        out.push_back(uint8_t(0x80 | (v >> 7)));
    out.push_back(uint8_t(v & 0x7F));
}

// A text length the patterns can carry: a received row's two-byte text type
// needs a second byte of 15 or more.
inline size_t carriedLength(size_t n, bool sent)
{
    const int t = carvertest::textType(n);
    if (!sent && t >= 128 && (t & 0x7F) < 15)
        n += 8;
    return n;
}

// Decodes the rows after the magic and appends their cells to out.
inline std::vector<Row> buildRows(Reader& in, std::vector<uint8_t>& out)
{
    static const uint8_t intTypes[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    static const int intBytes[] = {0, 1, 2, 3, 4, 6, 8, 0, 0};
    std::vector<Row> rows;
    while (!in.done()) {
        const uint8_t control = in.byte();
        Row row;
        row.sent = control & 1;
        const bool freed = control & 2;
        const bool group = control & 4;
        const bool badAddress = (control & 0x38) == 0x38;
        std::vector<uint8_t> types = {0x00};   // the row id's column
        std::vector<uint8_t> data;
        const int leading = 1 + in.byte() % 40;
        for (int i = 0; i < leading; ++i) {
            const int k = in.byte() % 9;
            types.push_back(intTypes[k]);
            for (int b = 0; b < intBytes[k]; ++b)
                data.push_back(in.byte());
        }
        const int64_t time = kFirstTime - 86400 + int64_t(in.u32() % uint32_t(kLatestTime - kFirstTime + 2 * 86400));
        const std::string stanza = std::to_string(time) + "-" + std::to_string(in.byte() % 200);
        row.text = in.letters(carriedLength(1 + in.byte() % (row.sent ? 200 : 120), row.sent));
        // One read per statement: the operands of + may be evaluated in any
        // order, and an input must read the same under every compiler.
        if (group) {
            const std::string creator = in.digits(12);
            row.jid = creator + "-" + in.digits(10) + "@g.us";
        } else {
            row.jid = in.digits(13) + "@s.whatsapp.net";
        }
        row.jid[0] = char('1' + (row.jid[0] - '0') % 9);
        if (badAddress)
            row.jid[5] = 'x';
        row.date = time >= kFirstTime && time <= kLatestTime ? carvertest::localDate(time) : "";
        row.expected = !badAddress && !row.date.empty() && row.text.find_first_not_of(' ') != std::string::npos;
        const std::vector<uint8_t> stanzaBytes(stanza.begin(), stanza.end());
        auto textTypeBytes = [&](std::vector<uint8_t>& t) {
            const int tt = carvertest::textType(row.text.size());
            putVarint(t, uint32_t(tt));
        };
        if (row.sent) {
            // ZMEDIAITEM, ZGROUPMEMBER, ZMESSAGEDATE (real), ZFROMJID, ZPUSHNAME, stanza, text, ZTOJID
            for (uint8_t t : {0x00, 0x00, 0x07, 0x00, 0x00})
                types.push_back(t);
            types.push_back(uint8_t(carvertest::textType(stanza.size())));
            textTypeBytes(types);
            types.push_back(0x45);
            for (int b = 0; b < 8; ++b)
                data.push_back(in.byte());
            data.insert(data.end(), stanzaBytes.begin(), stanzaBytes.end());
            data.insert(data.end(), row.text.begin(), row.text.end());
            data.insert(data.end(), row.jid.begin(), row.jid.end());
        } else {
            row.name = in.letters(1 + in.byte() % 20);
            for (uint8_t t : {0x00, 0x00, 0x04, 0x45})
                types.push_back(t);
            types.push_back(uint8_t(carvertest::textType(row.name.size())));
            types.push_back(uint8_t(carvertest::textType(stanza.size())));
            textTypeBytes(types);
            types.push_back(0x00);
            for (int b = 0; b < 4; ++b)
                data.push_back(in.byte());
            data.insert(data.end(), row.jid.begin(), row.jid.end());
            data.insert(data.end(), row.name.begin(), row.name.end());
            data.insert(data.end(), stanzaBytes.begin(), stanzaBytes.end());
            data.insert(data.end(), row.text.begin(), row.text.end());
        }
        std::vector<uint8_t> record;
        putVarint(record, uint32_t(types.size() + 1));
        record.insert(record.end(), types.begin(), types.end());
        record.insert(record.end(), data.begin(), data.end());
        std::vector<uint8_t> cell;
        putVarint(cell, uint32_t(record.size()));
        putVarint(cell, 1 + in.byte());   // the row id
        cell.insert(cell.end(), record.begin(), record.end());
        if (freed) {   // the free-block header: next block, then this block's size
            cell[0] = 0;
            cell[1] = 0;
            cell[2] = uint8_t(cell.size() >> 8);
            cell[3] = uint8_t(cell.size());
        }
        out.insert(out.end(), cell.begin(), cell.end());
        rows.push_back(row);
    }
    return rows;
}

// Null when every row with a chat address and a date in range comes back
// with its text, address, date and push name and no record lacks an address
// or carries a date out of range; otherwise what went wrong. *bytes gets the
// cells the rows were written as.
inline const char* checkRows(const uint8_t* data, size_t size, std::vector<uint8_t>* bytes)
{
    Reader in(data, size);
    const std::vector<Row> rows = buildRows(in, *bytes);
    const std::vector<straight::Message> carved = carvertest::libraryWhatsAppChecked(*bytes, kLatestTime);
    const std::string first = carvertest::localDate(kFirstTime), latest = carvertest::localDate(kLatestTime);
    for (const straight::Message& m : carved) {
        if (!carver::isChatAddress(m.jid))
            return "a record without a chat address";
        if (!m.date.empty() && (m.date < first || m.date > latest))
            return "a date out of range";
    }
    for (const Row& row : rows) {
        const straight::Message want{!row.sent, row.name, row.date, row.text, row.jid};
        if (row.expected && std::find(carved.begin(), carved.end(), want) == carved.end())
            return "an expected row was not carved back";
    }
    return nullptr;
}

}  // namespace rowfuzz
