#pragma once
// The structure-aware input of fuzz_xlsreader: a list of BIFF8 records, each
// a byte choosing its identifier from kRecordIds, a 16-bit length and its
// body (cut at the end of the input). Records before the first EOF go into
// the workbook globals, the others into its one sheet; the frame around them
// (both BOFs, BOUNDSHEET with its offset, both EOFs) is always valid, so
// random bodies reach the sheet and string readers at once.

#include "biff.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xlsfuzz {

const uint16_t kRecordIds[] = {
    biff::EOF_, biff::FONT, biff::XF, biff::SST, biff::CONTINUE, biff::CODEPAGE, biff::DATEMODE,
    biff::DIMENSIONS, biff::ROW, biff::NUMBER, biff::RK, biff::MULRK, biff::BLANK, biff::MULBLANK,
    biff::LABELSST, biff::LABEL, biff::RSTRING, biff::BOOLERR, biff::FORMULA, biff::STRING,
    biff::MERGEDCELLS, biff::BOF, biff::FILEPASS,
};
const size_t kRecordKinds = sizeof kRecordIds / sizeof kRecordIds[0];

struct Record {
    uint16_t id;
    std::vector<uint8_t> body;
};

inline void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putRecord(std::vector<uint8_t>& out, uint16_t id, const std::vector<uint8_t>& body)
{
    put16(out, id);
    put16(out, static_cast<uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

inline std::vector<uint8_t> bof(uint16_t type)
{
    std::vector<uint8_t> body;
    for (uint16_t v : {uint16_t(0x0600), type, uint16_t(0x0DBB), uint16_t(0x07CC), uint16_t(0), uint16_t(0),
                       uint16_t(6), uint16_t(0)})
        put16(body, v);
    return body;
}

// The records of an input, as the fuzzer gives them.
inline std::vector<Record> decode(const uint8_t* data, size_t size)
{
    std::vector<Record> records;
    size_t at = 0;
    while (at + 3 <= size) {
        Record r;
        r.id = kRecordIds[data[at] % kRecordKinds];
        size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, biff::kMaxRecordData);
        at += 3;
        length = std::min(length, size - at);
        r.body.assign(data + at, data + at + length);
        at += length;
        records.push_back(std::move(r));
    }
    return records;
}

// An input that decodes to these records; others are left out.
inline std::vector<uint8_t> encode(const std::vector<Record>& records)
{
    std::vector<uint8_t> out;
    for (const Record& r : records) {
        const uint16_t* kind = std::find(kRecordIds, kRecordIds + kRecordKinds, r.id);
        if (kind == kRecordIds + kRecordKinds)
            continue;
        out.push_back(static_cast<uint8_t>(kind - kRecordIds));
        put16(out, static_cast<uint16_t>(r.body.size()));
        out.insert(out.end(), r.body.begin(), r.body.end());
    }
    return out;
}

// The workbook stream framing the records.
inline std::vector<uint8_t> stream(const std::vector<Record>& records)
{
    std::vector<uint8_t> out;
    putRecord(out, biff::BOF, bof(0x0005));
    size_t i = 0;
    for (; i < records.size() && records[i].id != biff::EOF_; ++i)
        putRecord(out, records[i].id, records[i].body);
    std::vector<uint8_t> sheet = {0, 0, 0, 0, 0, 0, 1, 0, 'S'};
    putRecord(out, biff::BOUNDSHEET, sheet);
    size_t offset = out.size() - sheet.size();
    putRecord(out, biff::EOF_, {});
    uint32_t sheetAt = static_cast<uint32_t>(out.size());
    for (int b = 0; b < 4; ++b)
        out[offset + b] = static_cast<uint8_t>(sheetAt >> (8 * b));
    putRecord(out, biff::BOF, bof(0x0010));
    for (++i; i < records.size(); ++i)
        putRecord(out, records[i].id, records[i].body);
    putRecord(out, biff::EOF_, {});
    return out;
}

// The records of a workbook stream: its globals, an EOF, then its first
// sheet's records, without the frame that stream() adds.
inline std::vector<Record> records(const std::vector<uint8_t>& workbook)
{
    std::vector<Record> out;
    size_t at = 0;
    int part = 0;   // 0 globals, 1 first sheet
    while (at + 4 <= workbook.size() && part < 2) {
        uint16_t id = biff::get16(&workbook[at]);
        size_t length = biff::get16(&workbook[at + 2]);
        if (at + 4 + length > workbook.size())
            break;
        std::vector<uint8_t> body(workbook.begin() + at + 4, workbook.begin() + at + 4 + length);
        at += 4 + length;
        if (id == biff::BOF || id == biff::BOUNDSHEET)
            continue;
        if (id == biff::EOF_)
            ++part;
        if (part < 2)
            out.push_back({id, std::move(body)});
    }
    return out;
}

}  // namespace xlsfuzz
