// The record layout of the "Workbook" stream: what readers rely on beyond the
// values (string continuation, the string index, de-duplicated formats,
// sheet offsets).

#include "xlsFile.h"

#include <gtest/gtest.h>
#include <map>

using namespace xlslib_core;

namespace {

// Holds its own copy of the record body, without the 4-byte header, so it stays usable after the
// stream is gone. Byte n of data sits at stream position at + 4 + n, which is how the string index
// is checked below.
struct Record {
    size_t at;      // stream position of the record header
    uint16_t id;
    std::vector<uint8_t> data;
};

// Little-endian read. The caller must make sure that two bytes are there.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The upper half is widened to 32 bits before the shift, so its top bit cannot land in the sign
// bit of an int.
uint32_t u32(const uint8_t* p) { return u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16; }

// The records of the stream up to the padding after the last EOF.
std::vector<Record> records(const std::vector<uint8_t>& stream)
{
    std::vector<Record> out;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        uint16_t id = u16(&stream[at]);
        uint16_t length = u16(&stream[at + 2]);
        // No record read here has id 0, so a zero id marks the start of the padding.
        if (id == 0)
            break;
        EXPECT_LE(at + 4 + length, stream.size());
        out.push_back({at, id, std::vector<uint8_t>(stream.begin() + at + 4, stream.begin() + at + 4 + length)});
        at += 4 + length;
    }
    return out;
}

size_t countOf(const std::vector<Record>& recs, uint16_t id)
{
    size_t n = 0;
    for (const Record& r : recs)
        n += r.id == id;
    return n;
}

// Reads the shared strings back from SST and its CONTINUE records, noting the
// stream position of each string's header.
struct SstContent {
    // The three vectors run in parallel: entry n of each describes the same string.
    std::vector<std::u16string> strings;
    std::vector<size_t> headerAt;
    // Start of the record that holds the string's header. Subtracting it from headerAt gives the
    // offset inside that record, with the 4 header bytes counted.
    std::vector<size_t> headerRecordAt;
};

SstContent readSst(const std::vector<Record>& recs)
{
    SstContent sst;
    size_t i = 0;
    while (recs[i].id != 0x00FC)
        ++i;
    // The SST body starts with the total number of uses, then the number of distinct strings at
    // offset 4; the first string follows at offset 8.
    uint32_t unique = u32(&recs[i].data[4]);
    size_t pos = 8;
    // Steps to the next record, which must be a CONTINUE, and restarts at its first byte. Callers
    // use it just when the current record is used up.
    auto advance = [&]() {
        ++i;
        EXPECT_EQ(recs[i].id, 0x003C);
        pos = 0;
    };
    for (uint32_t s = 0; s < unique; ++s) {
        // A string that starts exactly at a record boundary has its own header first in the
        // CONTINUE record, so no extra flag byte is skipped here, unlike in the middle of a text.
        if (pos == recs[i].data.size())
            advance();
        // The header is a 2-byte length and a flag byte, and must lie whole in one record.
        EXPECT_LE(pos + 3, recs[i].data.size()) << "a string header was split";
        sst.headerAt.push_back(recs[i].at + 4 + pos);
        sst.headerRecordAt.push_back(recs[i].at);
        uint16_t units = u16(&recs[i].data[pos]);
        bool wide = recs[i].data[pos + 2] & 1;
        pos += 3;
        std::u16string text;
        // The length counts UTF-16 units, so a surrogate pair counts as two.
        while (text.size() < units) {
            if (pos == recs[i].data.size()) {
                advance();
                // A text that goes on in a CONTINUE record restarts with a fresh flag byte, so its
                // width may change from one record to the next.
                wide = recs[i].data[pos++] & 1;
            }
            if (wide) {
                EXPECT_LE(pos + 2, recs[i].data.size()) << "a character was split";
                text += static_cast<char16_t>(u16(&recs[i].data[pos]));
                pos += 2;
            } else {
                // A narrow character stores just the low byte of its unit; the high byte is zero.
                text += static_cast<char16_t>(recs[i].data[pos++]);
            }
        }
        sst.strings.push_back(text);
    }
    return sst;
}

}  // namespace

TEST(XlsBiffStream, GlobalsAndSheetOffsets)
{
    workbook book;
    book.sheet("One")->label(0, 0, "a");
    book.sheet("Two")->number(3, 4, 1.5);
    std::vector<uint8_t> stream = book.biffStream();
    // A compound file keeps streams shorter than 4096 bytes in its mini stream, so this small book
    // has to be padded up to that size.
    EXPECT_GE(stream.size(), 4096u);
    std::vector<Record> recs = records(stream);
    ASSERT_GE(recs.size(), 3u);
    // The globals open with a BOF giving BIFF8 (0x0600) and the workbook type (0x0005), then a
    // CODEPAGE record with 1200, UTF-16.
    EXPECT_EQ(recs[0].id, 0x0809);
    EXPECT_EQ(u16(&recs[0].data[0]), 0x0600);
    EXPECT_EQ(u16(&recs[0].data[2]), 0x0005);
    EXPECT_EQ(recs[1].id, 0x0042);
    EXPECT_EQ(u16(&recs[1].data[0]), 1200);

    // The map points into recs, which must not change while it is in use.
    std::map<size_t, const Record*> byPosition;
    for (const Record& r : recs)
        byPosition[r.at] = &r;
    int sheets = 0;
    for (const Record& r : recs) {
        if (r.id != 0x0085)
            continue;
        ++sheets;
        // The first four bytes of BOUNDSHEET are the position of the sheet's BOF. If no record
        // starts there, operator[] inserts a null pointer, so an offset into the middle of a
        // record fails the next check.
        const Record* bof = byPosition[u32(&r.data[0])];
        ASSERT_NE(bof, nullptr);
        EXPECT_EQ(bof->id, 0x0809);
        EXPECT_EQ(u16(&bof->data[2]), 0x0010);
    }
    EXPECT_EQ(sheets, 2);
    // One EOF for the globals and one for each of the two sheets.
    EXPECT_EQ(countOf(recs, 0x000A), 3u);
}

TEST(XlsBiffStream, SharedStringsContinueAndIndex)
{
    workbook book;
    worksheet* sheet = book.sheet("Sheet1");
    std::vector<std::u16string> texts;
    for (int i = 0; i < 2500; ++i) {
        // Odd rows use a Latin letter and even rows a Cyrillic one, which needs two bytes, so both
        // widths meet the record boundaries at many lengths.
        std::u16string t(static_cast<size_t>(i % 97), i % 2 ? u'x' : u'\u0436');
        t += static_cast<char16_t>(u'A' + i % 26);
        std::string number = std::to_string(i);
        // The number after the letter makes each text distinct, so the expected string table is
        // texts in insertion order.
        t += std::u16string(number.begin(), number.end());
        texts.push_back(t);
        sheet->label(static_cast<unsigned16_t>(i), 0, t);
    }
    texts.push_back(std::u16string(20000, u'\u00e9'));   // one string over several records
    sheet->label(2500, 0, texts.back());
    sheet->label(2501, 0, texts[0]);                     // a repeat adds no entry

    std::vector<Record> recs = records(book.biffStream());
    // 8224 bytes is the largest body a BIFF8 record may have.
    for (const Record& r : recs)
        EXPECT_LE(r.data.size(), 8224u);
    SstContent sst = readSst(recs);
    EXPECT_EQ(sst.strings, texts);
    EXPECT_GT(countOf(recs, 0x003C), 3u);

    const Record* ext = nullptr;
    for (const Record& r : recs)
        if (r.id == 0x00FF)
            ext = &r;
    ASSERT_NE(ext, nullptr);
    // EXTSST starts with the number of strings per bucket. Each 8-byte bucket then gives the
    // stream position of its first string and, 4 bytes later, the offset of that string in its
    // record.
    uint16_t perBucket = u16(&ext->data[0]);
    EXPECT_GE(perBucket, 8);
    size_t buckets = (ext->data.size() - 2) / 8;
    // Rounds up so that a partly filled last bucket counts: 2501 strings at 8 per bucket give 2508
    // / 8 = 313 buckets, the last one holding 5.
    EXPECT_EQ(buckets, (texts.size() + perBucket - 1) / perBucket);
    for (size_t b = 0; b < buckets; ++b) {
        size_t s = b * perBucket;
        EXPECT_EQ(u32(&ext->data[2 + 8 * b]), sst.headerAt[s]) << b;
        EXPECT_EQ(u16(&ext->data[6 + 8 * b]), sst.headerAt[s] - sst.headerRecordAt[s]) << b;
    }
}

TEST(XlsBiffStream, FontsAndFormatsAreWrittenOnce)
{
    workbook book;
    worksheet* sheet = book.sheet("Sheet1");
    // Each pass asks for the bold font again, so without sharing the counts below would grow with
    // the rows.
    for (int r = 0; r < 1000; ++r) {
        sheet->label(static_cast<unsigned16_t>(r), 0, "h")->fontbold(BOLDNESS_BOLD);
        sheet->label(static_cast<unsigned16_t>(r), 1, "v");
    }
    sheet->label(0, 2, "centred")->valign(VALIGN_CENTER);   // a new XF on the default font
    std::vector<Record> recs = records(book.biffStream());
    EXPECT_EQ(countOf(recs, 0x0031), 5u);    // four default fonts and the bold one
    EXPECT_EQ(countOf(recs, 0x00E0), 18u);   // 15 style XFs, the default cell XF, bold, centred
}

TEST(XlsBiffStream, ManyMergesSplitIntoRecords)
{
    workbook book;
    worksheet* sheet = book.sheet("Sheet1");
    for (int r = 0; r < 2000; ++r)
        sheet->merge(static_cast<unsigned16_t>(r), 0, static_cast<unsigned16_t>(r), 1);
    std::vector<Record> recs = records(book.biffStream());
    std::vector<uint16_t> counts;
    for (const Record& r : recs)
        if (r.id == 0x00E5)
            counts.push_back(u16(&r.data[0]));
    // A range takes 8 bytes after a 2-byte count, so 1026 ranges make 8210 bytes, within the 8224
    // limit, and the other 974 go into a second record.
    EXPECT_EQ(counts, std::vector<uint16_t>({1026, 974}));
}
