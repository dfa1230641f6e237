// Serialises a workbook as BIFF8 records (the "Workbook" stream).

#include "biff.h"
#include "xlslib.h"
#include "xlstext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace xlslib_core {
namespace {

using biff::Writer;

// Builds the whole stream in one buffer: a globals part with fonts, XFs, sheet names and shared
// strings, then one part per worksheet. biffStream first gathers the sorted cells, numbers their
// strings and resolves their formats, because the globals come first and must already hold the
// indices that the sheets refer to. FormatTable and SharedStrings carry those indices on to the
// cell records. A record is opened with begin and closed by passing its result to end. Sheet
// offsets start as zeros and are patched as each sheet's part begins.
const uint16_t kDefaultCellXf = 15;    // XFs 0 to 14 are style XFs
const size_t kSheetNameUnits = 31;

void writeBof(Writer& w, uint16_t type)
{
    size_t r = w.begin(biff::BOF);
    w.u16(0x0600);    // BIFF8
    w.u16(type);      // 0x0005 workbook globals, 0x0010 worksheet
    w.u16(0x0DBB);
    w.u16(0x07CC);
    w.u32(0);
    w.u32(0x06);
    w.end(r);
}

void writeEof(Writer& w)
{
    w.end(w.begin(biff::EOF_));
}

// True when each unit fits in one byte, so that dropping the high bytes loses nothing: U+00E9
// passes, U+20AC does not. Empty text passes too.
bool compressible(const char16_t* text, size_t units)
{
    return std::all_of(text, text + units, [](char16_t u) { return u < 0x100; });
}

// The width must come from compressible for the same units, as the narrow form drops the high
// byte. The wide form is little-endian: 0x20AC becomes AC 20.
void writeUnits(Writer& w, const char16_t* text, size_t units, bool compressed)
{
    uint8_t* p = w.grow(units * (compressed ? 1 : 2));
    for (size_t i = 0; i < units; ++i) {
        if (compressed) {
            p[i] = static_cast<uint8_t>(text[i]);
        } else {
            p[2 * i] = static_cast<uint8_t>(text[i]);
            p[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    }
}

// A short string: 8-bit count, option byte, characters.
void writeShortString(Writer& w, const std::u16string& text, size_t maxUnits)
{
    // The text is cut before the width is chosen, so a wide character beyond the cut does not
    // force two bytes per unit. maxUnits must stay within 255, or the 8-bit count would wrap.
    size_t units = std::min(text.size(), maxUnits);
    bool compressed = compressible(text.data(), units);
    w.u8(static_cast<uint8_t>(units));
    w.u8(compressed ? 0 : 1);
    writeUnits(w, text.data(), units, compressed);
}

std::u16string toUtf16(const std::string& utf8, const char* fallback)
{
    std::u16string text;
    if (!utf8ToUtf16(utf8, text) || text.empty())
        utf8ToUtf16(std::string(fallback), text);
    return text;
}

// ---- fonts and XFs ---------------------------------------------------------

uint16_t weightOf(unsigned8_t boldness)
{
    switch (boldness) {
    case BOLDNESS_BOLD: return 700;
    case BOLDNESS_HALF: return 550;
    case BOLDNESS_DOUBLE: return 800;
    default: return 400;
    }
}

uint8_t underlineByte(unsigned8_t option)
{
    switch (option) {
    case UNDERLINE_SINGLE: return 0x01;
    case UNDERLINE_DOUBLE: return 0x02;
    case UNDERLINE_SINGLEACC: return 0x21;
    case UNDERLINE_DOUBLEACC: return 0x22;
    default: return 0;
    }
}

// Angles up to 90 turn counterclockwise; clockwise ones are stored as 90 plus the angle, so 90
// degrees clockwise is 180. The value 255 stacks upright letters.
uint8_t rotationByte(unsigned8_t option)
{
    switch (option) {
    case ORI_TOPBOTTOMTXT: return 255;
    case ORI_90NOCLOCKTXT: return 90;
    case ORI_90CLOCKTXT: return 180;
    default: return 0;
    }
}

// The bytes of a FONT record body without its name, plus the name's index.
struct FontKey {
    // Five two-byte fields and four single bytes make 14. fontKey copies its whole buffer in here,
    // so a field added there needs this size raised.
    std::array<uint8_t, 14> fields;
    unsigned16_t name;
    bool operator<(const FontKey& o) const
    {
        return fields != o.fields ? fields < o.fields : name < o.name;
    }
};

FontKey fontKey(const xf_t& f)
{
    Writer w;
    uint16_t weight = weightOf(f.boldness);
    w.u16(f.fontHeight);
    w.u16((weight >= 700 ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strikeout ? 0x08 : 0)
          | (f.outline ? 0x10 : 0) | (f.shadow ? 0x20 : 0));
    uint16_t color = paletteIndex(static_cast<color_name_t>(f.fontColor));
    w.u16(color ? color : 0x7FFF);
    w.u16(weight);
    w.u16(f.script <= SCRIPT_SUB ? f.script : 0);
    w.u8(underlineByte(f.underline));
    w.u8(0);   // family
    w.u8(0);   // character set
    w.u8(0);
    FontKey key;
    std::copy(w.data(), w.data() + w.size(), key.fields.begin());
    key.name = f.fontName;
    return key;
}

typedef std::array<uint8_t, 20> XfBytes;

XfBytes xfBytes(const xf_t& f, uint16_t font)
{
    Writer w;
    w.u16(font);
    w.u16(0);        // number format: General
    w.u16(0x0001);   // locked cell, parent style XF 0
    uint8_t valign = f.valignSet ? f.valign : static_cast<uint8_t>(VALIGN_BOTTOM);
    w.u8(static_cast<uint8_t>((f.halign & 0x07) | (valign & 0x07) << 4));
    w.u8(rotationByte(f.orientation));
    w.u8(0);
    w.u8(0xF8);      // font, alignment, border, fill and protection are the cell's own
    uint32_t line[4], color[4];
    for (int side = 0; side < 4; ++side) {
        line[side] = f.borderStyle[side] & 0x0F;
        uint16_t c = paletteIndex(static_cast<color_name_t>(f.borderColor[side]));
        // A side without a line gets colour 0 whatever was set, so formats that differ only in an
        // invisible border colour share one XF. A line without a palette colour gets 8, black.
        color[side] = line[side] ? (c ? c : 8) & 0x7F : 0;
    }
    // Line styles fill four nibbles and two 7-bit colours follow at bits 16 and 23. Left and right
    // lines of style 1 in colour 8, with no others, give 0x04080011. The masks above keep a value
    // from running into its neighbour.
    w.u32(line[BORDER_LEFT] | line[BORDER_RIGHT] << 4 | line[BORDER_TOP] << 8
          | line[BORDER_BOTTOM] << 12 | color[BORDER_LEFT] << 16 | color[BORDER_RIGHT] << 23);
    w.u32(color[BORDER_TOP] | color[BORDER_BOTTOM] << 7 | static_cast<uint32_t>(f.fill & 0x3F) << 26);
    uint16_t fore = paletteIndex(static_cast<color_name_t>(f.bgColor));
    w.u16(static_cast<uint16_t>((fore ? fore : 64) | 65 << 7));
    XfBytes bytes;
    std::copy(w.data(), w.data() + w.size(), bytes.begin());
    return bytes;
}

// Starts from the default cell XF and overwrites by position, so the offsets follow the layout in
// xfBytes: bytes 4 and 5 are its third word, byte 9 its 0xF8.
XfBytes styleXfBytes(uint16_t font)
{
    XfBytes bytes = xfBytes(xf_t(), font);
    bytes[4] = 0xF5;   // style XF, no parent
    bytes[5] = 0xFF;
    bytes[9] = 0;
    return bytes;
}

// The FONT and XF tables of a workbook, each record written once, and the
// XF index of every style record.
class FormatTable {
public:
    // Seeds the tables so that the default font is index 0 and the first 15 XFs are style XFs. The
    // style XFs stay out of m_xfIndex, so a cell format cannot be matched to one.
    explicit FormatTable(const workbook& book) : m_book(book)
    {
        m_xfOfFormat.assign(book.formatCount(), 0xFFFF);
        m_fonts.push_back(fontKey(xf_t()));
        m_fontIndex[m_fonts[0]] = 0;
        for (int i = 0; i < 15; ++i)
            m_xfs.push_back(styleXfBytes(0));
        XfBytes cellDefault = xfBytes(xf_t(), 0);
        m_xfs.push_back(cellDefault);
        m_xfIndex[cellDefault] = kDefaultCellXf;
    }

    // Resolves a format on first use and remembers the result; the first one that differs from the
    // default gets 16. The format must be below formatCount(), as it indexes the vector unchecked.
    // Calls that may add a record belong before writeFonts and writeXfs, or the index would have
    // no record in the file.
    uint16_t xfOf(unsigned32_t format)
    {
        uint16_t& xf = m_xfOfFormat[format];
        if (xf == 0xFFFF) {
            const xf_t& f = m_book.format(format);
            XfBytes bytes = xfBytes(f, fontOf(f));
            auto found = m_xfIndex.find(bytes);
            if (found != m_xfIndex.end()) {
                xf = found->second;
            } else {
                xf = static_cast<uint16_t>(m_xfs.size());
                m_xfs.push_back(bytes);
                m_xfIndex[bytes] = xf;
            }
        }
        return xf;
    }

    void writeFonts(Writer& w) const
    {
        // Four copies of the default font: index 4 does not exist in the file.
        for (int i = 0; i < 4; ++i)
            writeFont(w, m_fonts[0]);
        for (size_t i = 1; i < m_fonts.size(); ++i)
            writeFont(w, m_fonts[i]);
    }

    void writeXfs(Writer& w) const
    {
        for (const XfBytes& bytes : m_xfs) {
            size_t r = w.begin(biff::XF);
            w.append(bytes.data(), bytes.size());
            w.end(r);
        }
    }

private:
    uint16_t fontOf(const xf_t& f)
    {
        FontKey key = fontKey(f);
        auto found = m_fontIndex.find(key);
        if (found != m_fontIndex.end())
            return found->second;
        // With just the default present, size() is 1 and the new font gets 5, since records 0 to 3
        // are copies of the default.
        uint16_t index = static_cast<uint16_t>(m_fonts.size() + 4);   // index 4 is skipped
        m_fonts.push_back(key);
        m_fontIndex[key] = index;
        return index;
    }

    void writeFont(Writer& w, const FontKey& key) const
    {
        size_t r = w.begin(biff::FONT);
        w.append(key.fields.data(), key.fields.size());
        writeShortString(w, toUtf16(m_book.fontName(key.name), "Arial"), 255);
        w.end(r);
    }

    const workbook& m_book;
    std::vector<FontKey> m_fonts;
    std::map<FontKey, uint16_t> m_fontIndex;
    std::vector<XfBytes> m_xfs;
    std::map<XfBytes, uint16_t> m_xfIndex;
    // Indexed by format; 0xFFFF means not resolved yet.
    std::vector<uint16_t> m_xfOfFormat;
};

// ---- shared strings ------------------------------------------------------------

// The strings that cells use, numbered in the order of first use.
struct SharedStrings {
    std::vector<unsigned32_t> order;        // workbook string indices
    std::vector<unsigned32_t> sstOfString;  // workbook index -> SST index
    unsigned32_t references = 0;
};

// Cells with strings 7, 2, 7 give order {7, 2}, sstOfString[7] = 0, sstOfString[2] = 1 and three
// references. Strings no cell uses keep 0xFFFFFFFF and stay out of the file.
SharedStrings collectStrings(const workbook& book,
                             const std::vector<std::vector<const cell_t*>>& sheets)
{
    SharedStrings sst;
    sst.sstOfString.assign(book.stringCount(), 0xFFFFFFFF);
    for (const auto& cells : sheets) {
        for (const cell_t* cell : cells) {
            if (cell->kind() != CELL_STRING)
                continue;
            ++sst.references;
            unsigned32_t& index = sst.sstOfString[cell->textIndex()];
            if (index == 0xFFFFFFFF) {
                index = static_cast<unsigned32_t>(sst.order.size());
                sst.order.push_back(cell->textIndex());
            }
        }
    }
    return sst;
}

// Writes SST and its CONTINUE records, then EXTSST. A string's header never
// splits; its characters may, each continuation starting with an option byte.
void writeSst(Writer& w, const workbook& book, const SharedStrings& sst)
{
    size_t unique = sst.order.size();
    // Strings per EXTSST bucket: at least 8, and enough to keep the buckets to 128 or fewer. 100
    // strings make 13 buckets of up to 8, 2000 make 125 of 16.
    size_t perBucket = std::max<size_t>(8, unique / 128 + 1);
    std::vector<std::pair<uint32_t, uint16_t>> buckets;

    size_t record = w.begin(biff::SST);
    w.u32(sst.references);
    w.u32(static_cast<uint32_t>(unique));
    size_t room = biff::kMaxRecordData - 8;
    // Moves on to a CONTINUE record. The option byte is for a break inside a string's characters;
    // a string that starts in the new record brings its own.
    auto next = [&](bool optionByte, bool compressed) {
        w.end(record);
        record = w.begin(biff::CONTINUE);
        room = biff::kMaxRecordData;
        if (optionByte) {
            w.u8(compressed ? 0 : 1);
            --room;
        }
    };
    for (size_t s = 0; s < unique; ++s) {
        const char16_t* text = book.stringText(sst.order[s]);
        size_t units = book.stringUnits(sst.order[s]);
        bool compressed = compressible(text, units);
        size_t unitBytes = compressed ? 1 : 2;
        // The 3-byte header needs its first character beside it, so with 4 bytes left a wide
        // string moves on while a narrow or empty one stays.
        if (room < 3 + (units ? unitBytes : 0))
            next(false, compressed);
        // Taken after a possible change of record, so the position is where the string's header
        // really begins.
        if (s % perBucket == 0)
            buckets.push_back({static_cast<uint32_t>(w.size()), static_cast<uint16_t>(w.size() - record)});
        w.u16(static_cast<uint16_t>(units));
        w.u8(compressed ? 0 : 1);
        room -= 3;
        while (units > 0) {
            size_t n = std::min(units, room / unitBytes);
            // Readers decode each record's characters on their own: a
            // surrogate pair stays in one record.
            if (n > 0 && n < units && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00)
                --n;
            // Nothing fits, or just half a pair would. A fresh record has room for at least two
            // units, so the loop moves forward next time.
            if (n == 0) {
                next(true, compressed);
                continue;
            }
            writeUnits(w, text, n, compressed);
            text += n;
            units -= n;
            room -= n * unitBytes;
        }
    }
    w.end(record);

    size_t ext = w.begin(biff::EXTSST);
    w.u16(static_cast<uint16_t>(perBucket));
    for (const auto& bucket : buckets) {
        w.u32(bucket.first);
        w.u16(bucket.second);
        w.u16(0);
    }
    w.end(ext);
}

// ---- the globals ---------------------------------------------------------------

void writeWindow1(Writer& w)
{
    size_t r = w.begin(biff::WINDOW1);
    w.u16(0);
    w.u16(0);
    w.u16(0x4000);
    w.u16(0x2000);
    w.u16(0x0038);   // horizontal and vertical scroll bars, sheet tabs
    w.u16(0);        // active sheet
    w.u16(0);        // first visible tab
    w.u16(1);        // selected sheets
    w.u16(0x0258);   // tab bar width ratio
    w.end(r);
}

void writeSmall(Writer& w, uint16_t id, uint16_t value)
{
    size_t r = w.begin(id);
    w.u16(value);
    w.end(r);
}

void writeStyle(Writer& w)
{
    size_t r = w.begin(biff::STYLE);
    w.u16(0x8000);   // built-in style on XF 0
    w.u8(0);         // "Normal"
    w.u8(0xFF);
    w.end(r);
}

// Writes the BOUNDSHEET records; returns the places of their stream offsets.
std::vector<size_t> writeBoundSheets(Writer& w, const workbook& book)
{
    std::vector<size_t> offsets;
    for (size_t i = 0; i < book.sheetCount(); ++i) {
        size_t r = w.begin(biff::BOUNDSHEET);
        // The place is noted just before the zero is written, so that patch32 later overwrites
        // exactly those four bytes.
        offsets.push_back(w.size());
        w.u32(0);
        w.u16(0);   // visible worksheet
        std::string fallback = "Sheet" + std::to_string(i + 1);
        writeShortString(w, toUtf16(book.GetSheet(static_cast<unsigned16_t>(i))->name(), fallback.c_str()),
                         kSheetNameUnits);
        w.end(r);
    }
    return offsets;
}

// ---- one worksheet ---------------------------------------------------------------

void writeColInfo(Writer& w, const worksheet& sheet)
{
    for (const auto& width : sheet.colWidths()) {
        size_t r = w.begin(biff::COLINFO);
        w.u16(width.first);
        w.u16(width.first);
        w.u16(width.second);
        w.u16(kDefaultCellXf);
        w.u16(0);
        w.u16(0);
        w.end(r);
    }
}

// The ends are exclusive: cells from row 0 to 9 and column 0 to 2 give 0, 10, 0, 3. A sheet
// without cells gets zeros, and its minimum and maximum are not asked for.
void writeDimensions(Writer& w, const worksheet& sheet)
{
    bool empty = !sheet.hasCells();
    size_t r = w.begin(biff::DIMENSIONS);
    w.u32(empty ? 0 : sheet.GetMinRow());
    w.u32(empty ? 0 : sheet.GetMaxRow() + 1u);
    w.u16(empty ? 0 : sheet.GetMinCol());
    w.u16(empty ? 0 : sheet.GetMaxCol() + 1u);
    w.u16(0);
    w.end(r);
}

// One row to be written, be it for its cells, its height or the fill. A row without cells has
// firstCell equal to endCell.
struct RowSpan {
    unsigned16_t row;
    unsigned16_t firstCol, lastCol;   // lastCol is exclusive
    size_t firstCell, endCell;        // into the sorted cells
};

// Merges three ascending sources into one list without duplicates: the cells, the rows with a set
// height, and the filled rows. With cells in row 2, a height for row 5 and a fill down to row 1,
// it gives rows 0, 1, 2 and 5. The cells must be sorted by row and then column.
std::vector<RowSpan> rowSpans(const worksheet& sheet, const std::vector<const cell_t*>& cells)
{
    std::vector<RowSpan> rows;
    auto heights = sheet.rowHeights().begin();
    auto heightsEnd = sheet.rowHeights().end();
    const worksheet::blank_fill_t& fill = sheet.blankFill();
    unsigned32_t fillRow = fill.on ? 0 : MAX_ROWS;   // the next filled row not yet written
    size_t i = 0;
    while (i < cells.size() || heights != heightsEnd || fillRow < MAX_ROWS) {
        // A source that has run out reports MAX_ROWS, so it cannot win the minimum.
        unsigned32_t cellRow = i < cells.size() ? cells[i]->GetRow() : MAX_ROWS;
        unsigned32_t heightRow = heights != heightsEnd ? heights->first : MAX_ROWS;
        RowSpan span{static_cast<unsigned16_t>(std::min({cellRow, heightRow, fillRow})), 0, 0, i, i};
        if (cellRow == span.row) {
            span.firstCol = cells[i]->GetCol();
            while (i < cells.size() && cells[i]->GetRow() == span.row)
                ++i;
            span.endCell = i;
            span.lastCol = cells[i - 1]->GetCol() + 1;
        }
        if (heightRow == span.row)
            ++heights;
        if (fillRow == span.row) {
            span.firstCol = 0;
            // The fill starts at column 0 and may be narrower or wider than the cells: a fill to
            // column 4 and a cell in column 9 give 0 to 10.
            span.lastCol = std::max<unsigned16_t>(span.lastCol, fill.lastCol + 1);
            fillRow = span.row < fill.lastRow ? span.row + 1u : MAX_ROWS;
        }
        rows.push_back(span);
    }
    return rows;
}

void writeRow(Writer& w, const worksheet& sheet, const RowSpan& span)
{
    auto height = sheet.rowHeights().find(span.row);
    bool custom = height != sheet.rowHeights().end();
    size_t r = w.begin(biff::ROW);
    w.u16(span.row);
    w.u16(span.firstCol);
    w.u16(span.lastCol);
    w.u16(custom ? (height->second & 0x7FFF) : 0x00FF);
    w.u16(0);
    w.u16(0);
    // The extra 0x0040 marks the height as set by hand; without it a reader may fit the row to its
    // contents.
    w.u16(custom ? 0x0140 : 0x0100);
    w.u16(kDefaultCellXf);
    w.end(r);
}

void writeCell(Writer& w, const cell_t& cell, uint16_t xf, const SharedStrings& sst)
{
    size_t r;
    switch (cell.kind()) {
    case CELL_STRING:
        r = w.begin(biff::LABELSST);
        w.u16(cell.GetRow());
        w.u16(cell.GetCol());
        w.u16(xf);
        // collectStrings has seen this same cell, so the index is set and not 0xFFFFFFFF.
        w.u32(sst.sstOfString[cell.textIndex()]);
        break;
    case CELL_DOUBLE:
    case CELL_INTEGER:
        r = w.begin(biff::NUMBER);
        w.u16(cell.GetRow());
        w.u16(cell.GetCol());
        w.u16(xf);
        w.f64(cell.number());
        break;
    default:
        r = w.begin(biff::BLANK);
        w.u16(cell.GetRow());
        w.u16(cell.GetCol());
        w.u16(xf);
        break;
    }
    w.end(r);
}

// The filled blanks of columns [from, to) of a row: one BLANK, or a MULBLANK.
void writeBlanks(Writer& w, unsigned16_t row, unsigned32_t from, unsigned32_t to, uint16_t xf)
{
    // Callers may pass a start beyond the end, as for a cell right of the fill; the unsigned to -
    // from would wrap there.
    if (to <= from)
        return;
    bool one = to - from == 1;
    size_t r = w.begin(one ? biff::BLANK : biff::MULBLANK);
    w.u16(row);
    w.u16(static_cast<uint16_t>(from));
    for (unsigned32_t c = from; c < to; ++c)
        w.u16(xf);
    // MULBLANK ends with its last column, inclusive: from 2 and to 5 write 2, three XFs and 4.
    if (!one)
        w.u16(static_cast<uint16_t>(to - 1));
    w.end(r);
}

// A row's cells, with the filled blanks between and after them.
void writeRowCells(Writer& w, const worksheet& sheet, const RowSpan& span, const std::vector<const cell_t*>& cells,
                   FormatTable& formats, const SharedStrings& sst)
{
    // With a fill up to column 5 and cells in columns 2 and 7, this writes blanks 0 to 1, the
    // cell, blanks 3 to 5, the other cell, and then nothing, as next is 8. Columns go out in
    // ascending order without overlap.
    const worksheet::blank_fill_t& fill = sheet.blankFill();
    bool filled = fill.on && span.row <= fill.lastRow;
    uint16_t fillXf = filled ? formats.xfOf(fill.format) : 0;
    unsigned32_t next = 0;   // the first column not yet written
    for (size_t c = span.firstCell; c < span.endCell; ++c) {
        unsigned32_t col = cells[c]->GetCol();
        if (filled)
            writeBlanks(w, span.row, next, std::min<unsigned32_t>(col, fill.lastCol + 1u), fillXf);
        writeCell(w, *cells[c], formats.xfOf(cells[c]->formatIndex()), sst);
        next = col + 1;
    }
    if (filled)
        writeBlanks(w, span.row, next, fill.lastCol + 1u, fillXf);
}

void writeWindow2(Writer& w, bool first)
{
    size_t r = w.begin(biff::WINDOW2);
    // Grid lines, headers, zeros, default header colour, outline symbols;
    // the first sheet is the selected and shown one.
    w.u16(first ? 0x06B6 : 0x00B6);
    w.u16(0);
    w.u16(0);
    w.u32(64);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.end(r);
}

void writeMerges(Writer& w, const worksheet& sheet)
{
    const auto& merges = sheet.merges();
    // 1026 ranges of 8 bytes and the count make 8210 bytes, within BIFF8's 8224 per record. 2000
    // merges give records of 1026 and 974; none gives no record.
    const size_t perRecord = 1026;
    for (size_t first = 0; first < merges.size(); first += perRecord) {
        size_t count = std::min(perRecord, merges.size() - first);
        size_t r = w.begin(biff::MERGEDCELLS);
        w.u16(static_cast<uint16_t>(count));
        for (size_t i = first; i < first + count; ++i) {
            w.u16(merges[i].firstRow);
            w.u16(merges[i].lastRow);
            w.u16(merges[i].firstCol);
            w.u16(merges[i].lastCol);
        }
        w.end(r);
    }
}

void writeSheet(Writer& w, const worksheet& sheet, const std::vector<const cell_t*>& cells, bool first,
                FormatTable& formats, const SharedStrings& sst)
{
    writeBof(w, 0x0010);
    writeColInfo(w, sheet);
    writeDimensions(w, sheet);
    std::vector<RowSpan> rows = rowSpans(sheet, cells);
    // Rows go in blocks of 32: the block's ROW records, then its cells.
    for (size_t block = 0; block < rows.size(); block += 32) {
        // Blocks count the rows written, not row numbers: 40 rows give blocks of 32 and 8, however
        // far apart they lie.
        size_t end = std::min(rows.size(), block + 32);
        for (size_t i = block; i < end; ++i)
            writeRow(w, sheet, rows[i]);
        for (size_t i = block; i < end; ++i)
            writeRowCells(w, sheet, rows[i], cells, formats, sst);
    }
    writeWindow2(w, first);
    writeMerges(w, sheet);
    writeEof(w);
}

}  // namespace

std::vector<unsigned8_t> workbook::biffStream() const
{
    std::vector<std::vector<const cell_t*>> sheetCells;
    size_t cellCount = 0;
    for (const auto& sheet : m_sheets) {
        sheetCells.push_back(sheet->sortedCells());
        cellCount += sheetCells.back().size();
    }
    SharedStrings sst = collectStrings(*this, sheetCells);
    FormatTable formats(*this);
    // The results are not needed here: the calls fill the tables before they are written. A format
    // first met in writeSheet would get an index that no XF record backs.
    for (const auto& cells : sheetCells)
        for (const cell_t* cell : cells)
            formats.xfOf(cell->formatIndex());
    // A fill's format may be used by no cell, so it has to be resolved separately.
    for (const auto& sheet : m_sheets)
        if (sheet->blankFill().on)
            formats.xfOf(sheet->blankFill().format);

    Writer w;
    w.reserve(4096 + cellCount * 16 + m_text.size() * 2);
    writeBof(w, 0x0005);
    writeSmall(w, biff::CODEPAGE, 1200);
    writeWindow1(w);
    writeSmall(w, biff::DATEMODE, 0);
    formats.writeFonts(w);
    formats.writeXfs(w);
    writeStyle(w);
    std::vector<size_t> offsets = writeBoundSheets(w, *this);
    writeSst(w, *this, sst);
    writeEof(w);
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        // The stream's size is now the place where this sheet's BOF will go, so the patch has to
        // come before writeSheet.
        w.patch32(offsets[i], static_cast<uint32_t>(w.size()));
        writeSheet(w, *m_sheets[i], sheetCells[i], i == 0, formats, sst);
    }
    // Short streams would go to the compound file's mini stream, which some
    // readers do not accept for the workbook.
    if (w.size() < 4096)
        w.zeros(4096 - w.size());
    return w.bytes();
}

}  // namespace xlslib_core
