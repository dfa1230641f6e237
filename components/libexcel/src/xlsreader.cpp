/*
 * Reads BIFF8 .xls workbooks into tables that callers walk through plain pointers. A file or
 * memory buffer goes through libgsf, which extracts the "Workbook" stream; the stream is copied
 * into the workbook, and its globals (sheet list, fonts, formats, shared strings) are parsed at
 * once. Sheets are parsed only on request: xls_getWorkSheet makes an empty sheet,
 * xls_parseWorkSheet fills it from the workbook's stream, and xls_cell or xlsRowReader then read
 * it. Text cells may point into the workbook's shared strings, so the workbook has to outlive the
 * use of its sheets. Damaged input ends a parse early instead of being read past its end.
 */
#include "xlsreader.h"

#include "biff.h"
#include "xlstext.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

// Owns the memory behind the pointers and counts in xlsWorkBook. Those views are taken once, at
// the end of xls_open_stream, so no vector here may grow afterwards.
struct xlsWorkBookData {
    // Kept for the life of the workbook, because each sheet is parsed later from its own offset in
    // it.
    std::vector<uint8_t> stream;
    std::vector<st_sheet_data> sheets;
    std::vector<st_font_data> fonts;
    std::vector<st_xf_data> xfs;
    std::vector<std::string> sst;
    // One pointer per entry of sst, in the same order, so that a LABELSST index selects directly.
    std::vector<char*> sstText;
    // A deque because st_font_data and st_sheet_data point at the characters: push_back leaves
    // existing elements where they are, while a growing vector would move short strings along with
    // their characters.
    std::deque<std::string> names;
};

// Owns the memory behind one parsed sheet. Each row points at its run in cells, and cells point
// into texts or into the workbook's shared strings.
struct xlsWorkSheetData {
    std::vector<st_row_data> rows;
    std::vector<st_cell_data> cells;   // by row, then column
    std::vector<st_merge_data> merges;
    std::deque<std::string> texts;
    // Set by the first parse; a second one would append to cells and merges again.
    bool parsed = false;
};

namespace {

// A workbook stream larger than this is refused rather than read into memory.
const gsf_off_t kMaxStreamBytes = gsf_off_t(1) << 30;

// ---- bounds-checked reading -------------------------------------------------------

// Reads little-endian values from one record body; reading past its end
// yields zeros and clears ok.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t left() const { return m_size - m_at; }
    size_t at() const { return m_at; }
    bool ok() const { return m_ok; }
    // A failed check consumes nothing but clears ok for good, so a caller can read several fields
    // in a row and test ok once at the end.
    bool has(size_t n)
    {
        if (n > left()) {
            m_ok = false;
            return false;
        }
        return true;
    }
    uint8_t u8() { return has(1) ? m_data[m_at++] : 0; }
    // The position moves first and the value is then fetched from behind it, which keeps check,
    // step and read in one expression.
    uint16_t u16() { return has(2) ? (m_at += 2, biff::get16(m_data + m_at - 2)) : 0; }
    uint32_t u32() { return has(4) ? (m_at += 4, biff::get32(m_data + m_at - 4)) : 0; }
    double f64() { return has(8) ? (m_at += 8, biff::getDouble(m_data + m_at - 8)) : 0.0; }
    const uint8_t* bytes(size_t n) { return has(n) ? (m_at += n, m_data + m_at - n) : nullptr; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// UTF-16 units to UTF-8; a lone surrogate becomes U+FFFD rather than losing
// the whole text.
std::string toUtf8(std::u16string& units)
{
    // Works on the caller's buffer in place. A high unit followed by a low one is a pair and both
    // are stepped over; D83D followed by 0041 has no partner, so D83D becomes FFFD and 0041 stays.
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        bool high = u >= 0xD800 && u < 0xDC00;
        bool low = u >= 0xDC00 && u < 0xE000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            ++i;
        else if (high || low)
            units[i] = 0xFFFD;
    }
    std::string text;
    utf16ToUtf8(units.data(), units.size(), text);
    return text;
}

// Characters of a string in one record: 8-bit or 16-bit units, as many as fit.
void readUnits(Cursor& c, size_t count, bool wide, std::u16string& out)
{
    // The count comes from the file and may exceed the record: 300 wide characters with 100 bytes
    // left give 50. Since the loop stays within what is left, ok is not cleared by a shortened
    // string.
    size_t fit = std::min(count, c.left() / (wide ? 2 : 1));
    for (size_t i = 0; i < fit; ++i)
        out += wide ? static_cast<char16_t>(c.u16()) : static_cast<char16_t>(c.u8());
}

// A string with an 8-bit (short) or 16-bit count, its option byte, its
// characters; rich-text runs and extensions are not part of the text.
std::string readString(Cursor& c, bool shortCount)
{
    // The count is in characters, not bytes; bit 0 of the option byte tells whether each takes one
    // byte or two.
    size_t count = shortCount ? c.u8() : c.u16();
    uint8_t options = c.u8();
    std::u16string units;
    readUnits(c, count, options & 1, units);
    return toUtf8(units);
}

// One record at a time from a stream; each body is copied into a buffer that
// ends with two zero bytes.
class RecordReader {
public:
    // Keeps a reference to the stream, which must outlive the reader.
    RecordReader(const std::vector<uint8_t>& stream, size_t at) : m_stream(stream), m_at(at) {}
    // False at the end of the stream or at a record cut short.
    bool next()
    {
        // A record is a 2-byte id, a 2-byte body length and the body. Both checks come before any
        // byte they cover is read, and a failed call leaves the position and the current record
        // unchanged.
        if (m_at + 4 > m_stream.size())
            return false;
        id = biff::get16(&m_stream[m_at]);
        size_t length = biff::get16(&m_stream[m_at + 2]);
        if (m_at + 4 + length > m_stream.size())
            return false;
        m_body.assign(m_stream.begin() + m_at + 4, m_stream.begin() + m_at + 4 + length);
        m_body.push_back(0);
        m_body.push_back(0);
        size = length;
        m_at += 4 + length;
        return true;
    }
    // Looks at the next record's id without leaving the current one, so that a run of CONTINUE
    // records can be collected without swallowing the record after it. Gives 0 when no full header
    // is left.
    uint16_t peekId() const
    {
        return m_at + 4 <= m_stream.size() ? biff::get16(&m_stream[m_at]) : 0;
    }
    const uint8_t* data() const { return m_body.data(); }
    // The cursor points into the reader's buffer, which next() overwrites, so it is good only
    // until then.
    Cursor cursor() const { return Cursor(m_body.data(), size); }

    uint16_t id = 0;
    size_t size = 0;

private:
    const std::vector<uint8_t>& m_stream;
    size_t m_at;
    std::vector<uint8_t> m_body;
};

// The two u16 calls read successive fields, version and then substream type; && fixes that order.
bool isBiff8Bof(const RecordReader& r, uint16_t type)
{
    Cursor c = r.cursor();
    return r.id == biff::BOF && c.u16() == 0x0600 && c.u16() == type;
}

// ---- the shared string table ------------------------------------------------------

// Reads across the SST record and its CONTINUE records. Characters that run
// into the next record continue after an option byte of their own.
class SegmentReader {
public:
    // Copies the body, because the RecordReader reuses its buffer for the following record.
    void add(const uint8_t* data, size_t size) { m_segments.push_back(std::vector<uint8_t>(data, data + size)); }
    bool atEnd() const { return m_segment >= m_segments.size(); }

    // Leaves the position at the end of a segment after its last byte and moves on only at the
    // next read. units() relies on this: it has to see that boundary to know that an option byte
    // comes next.
    uint8_t u8()
    {
        settle();
        if (atEnd())
            return 0;
        return m_segments[m_segment][m_at++];
    }
    uint16_t u16()
    {
        uint8_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    uint32_t u32()
    {
        uint16_t low = u16();
        return low | static_cast<uint32_t>(u16()) << 16;
    }
    // Crosses record boundaries without expecting an option byte, which only continued characters
    // have. An oversized count stops at the end of the data.
    void skip(size_t n)
    {
        while (n > 0 && !atEnd()) {
            settle();
            if (atEnd())
                break;
            size_t step = std::min(n, m_segments[m_segment].size() - m_at);
            m_at += step;
            n -= step;
        }
    }
    // Returns false when the data ends first.
    bool units(size_t count, bool wide, std::u16string& out)
    {
        while (count > 0) {
            // Characters continue in a new segment, whose first byte sets their width anew. For 10
            // one-byte characters with 4 left in the segment, 4 are taken, the option byte is
            // read, and the other 6 may follow as two-byte units. The same applies when the
            // segment ends just before the first character.
            if (m_segment < m_segments.size() && m_at == m_segments[m_segment].size()) {
                ++m_segment;
                m_at = 0;
                if (atEnd())
                    return false;
                wide = u8() & 1;
            }
            settle();
            if (atEnd())
                return false;
            const std::vector<uint8_t>& seg = m_segments[m_segment];
            size_t fit = std::min(count, (seg.size() - m_at) / (wide ? 2 : 1));
            // Marking the segment as used up makes the next pass take the boundary branch above,
            // option byte included.
            if (fit == 0) {   // half a 16-bit unit left: not a character
                m_at = seg.size();
                continue;
            }
            for (size_t i = 0; i < fit; ++i, m_at += wide ? 2 : 1)
                out += wide ? static_cast<char16_t>(biff::get16(&seg[m_at])) : static_cast<char16_t>(seg[m_at]);
            count -= fit;
        }
        return true;
    }

private:
    // Moves past exhausted segments for reads that are not characters.
    void settle()
    {
        while (m_segment < m_segments.size() && m_at >= m_segments[m_segment].size()) {
            ++m_segment;
            m_at = 0;
        }
    }

    std::vector<std::vector<uint8_t>> m_segments;
    size_t m_segment = 0;
    size_t m_at = 0;
};

// Strings are appended in file order, empty ones too, because LABELSST cells refer to them by
// position.
void readSst(SegmentReader& in, std::vector<std::string>& out)
{
    in.u32();   // references
    uint32_t unique = in.u32();
    // The number of strings is the file's claim, so nothing is allocated from it and the loop also
    // ends with the data.
    for (uint32_t s = 0; s < unique && !in.atEnd(); ++s) {
        uint16_t count = in.u16();
        uint8_t options = in.u8();
        // Both sizes stand before the characters, the run count first, while the data they measure
        // follows the characters and is skipped below at 4 bytes a run.
        uint16_t runs = options & 0x08 ? in.u16() : 0;
        uint32_t extension = options & 0x04 ? in.u32() : 0;
        std::u16string units;
        bool complete = in.units(count, options & 1, units);
        out.push_back(toUtf8(units));
        // The part of a cut string that was read is kept; nothing after it could be located.
        if (!complete)
            break;
        in.skip(size_t(runs) * 4);
        in.skip(extension);
    }
}

// ---- workbook globals ----------------------------------------------------------------

st_font_data readFont(Cursor c, std::deque<std::string>& names)
{
    st_font_data f{};
    f.height = c.u16();
    f.flag = c.u16();
    f.color = c.u16();
    f.bold = c.u16();
    f.escapement = c.u16();
    f.underline = c.u8();
    f.family = c.u8();
    f.charset = c.u8();
    // Steps over one unused byte between the character set and the name.
    c.u8();
    names.push_back(readString(c, true));
    f.name = &names.back()[0];
    return f;
}

st_xf_data readXf(Cursor c)
{
    st_xf_data x{};
    x.font = c.u16();
    x.format = c.u16();
    x.type = c.u16();
    x.align = c.u8();
    x.rotation = c.u8();
    x.ident = c.u8();
    x.usedattr = c.u8();
    x.linestyle = c.u32();
    x.linecolor = c.u32();
    x.groundcolor = c.u16();
    return x;
}

st_sheet_data readBoundSheet(Cursor c, std::deque<std::string>& names)
{
    st_sheet_data s{};
    // The offset in the workbook stream where the sheet's own BOF record stands; SheetReader
    // starts there.
    s.filepos = c.u32();
    s.visibility = c.u8();
    s.type = c.u8();
    names.push_back(readString(c, true));
    s.name = &names.back()[0];
    return s;
}

// Fills data from the first substream and succeeds only when its EOF record is reached. On false,
// data may be partly filled and the caller discards it.
bool readGlobals(xlsWorkBook& book, xlsWorkBookData& data)
{
    RecordReader r(data.stream, 0);
    if (!r.next() || !isBiff8Bof(r, 0x0005))
        return false;
    while (r.next()) {
        switch (r.id) {
        case biff::EOF_:
            return true;
        case biff::FILEPASS:
            return false;   // encrypted
        case biff::CODEPAGE:
            book.codepage = r.cursor().u16();
            break;
        case biff::DATEMODE:
            book.is1904 = r.cursor().u16() != 0;
            break;
        case biff::FONT:
            data.fonts.push_back(readFont(r.cursor(), data.names));
            break;
        case biff::XF:
            data.xfs.push_back(readXf(r.cursor()));
            break;
        case biff::BOUNDSHEET:
            data.sheets.push_back(readBoundSheet(r.cursor(), data.names));
            break;
        case biff::SST: {
            // The table may be spread over CONTINUE records, so all of them are gathered before
            // parsing. Should one be cut short, next() fails here and again in the outer loop, and
            // the workbook is refused.
            SegmentReader segments;
            segments.add(r.data(), r.size);
            while (r.peekId() == biff::CONTINUE && r.next())
                segments.add(r.data(), r.size);
            readSst(segments, data.sst);
            break;
        }
        default:
            break;
        }
    }
    return false;   // the globals end without their EOF
}

// libgsf reports a damaged compound file twice: by its results, and by
// criticals and warnings on GLib's log, which end up on stderr. The results
// are enough to refuse the file, so while a thread reads a compound file its
// messages of libgsf's domains are dropped, and those without a domain too:
// some of libgsf's warnings carry none. Other threads' messages, and every
// fatal one, go to GLib's default handler as before.
thread_local bool t_readingCompoundFile = false;

void gsfLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (t_readingCompoundFile && !(level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)))
        return;
    g_log_default_handler(domain, level, message, nullptr);
}

class QuietGsfLog {
public:
    QuietGsfLog()
    {
        // GLib's handlers are process-wide, so they are installed once and stay; from then on only
        // the per-thread flag changes.
        static std::once_flag installed;
        std::call_once(installed, [] {
            const auto levels = GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
            for (const char* domain : {"libgsf", "libgsf:msole", static_cast<const char*>(nullptr)})
                g_log_set_handler(domain, levels, gsfLogHandler, nullptr);
        });
        t_readingCompoundFile = true;
    }
    // Clears the flag rather than restoring an earlier value, so two of these must not be nested
    // on one thread.
    ~QuietGsfLog() { t_readingCompoundFile = false; }
    QuietGsfLog(const QuietGsfLog&) = delete;
    QuietGsfLog& operator=(const QuietGsfLog&) = delete;
};

bool readCompoundFile(GsfInput* input, std::vector<uint8_t>& stream)
{
    // Declared first so that it is destroyed last: messages logged while the objects below are
    // released are dropped too.
    QuietGsfLog quiet;
    GError* error = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    if (!ole) {
        g_clear_error(&error);
        return false;
    }
    bool ok = false;
    GsfInput* workbook = gsf_infile_child_by_name(ole, "Workbook");
    if (workbook) {
        gsf_off_t size = gsf_input_size(workbook);
        // The size is checked before the buffer is allocated, since it comes from the file; the
        // limit is 1 GiB, and an empty stream is refused as well.
        if (size > 0 && size <= kMaxStreamBytes) {
            stream.resize(static_cast<size_t>(size));
            ok = gsf_input_read(workbook, stream.size(), stream.data()) != nullptr;
        }
        g_object_unref(workbook);
    }
    g_object_unref(ole);
    return ok;
}

// Takes over the caller's reference to input and releases it on success and failure alike. The
// local stream may go away on return because xls_open_stream copies it.
xlsWorkBook* openInput(GsfInput* input)
{
    if (!input)
        return nullptr;
    std::vector<uint8_t> stream;
    bool ok = readCompoundFile(input, stream);
    g_object_unref(input);
    return ok ? xls_open_stream(stream.data(), stream.size()) : nullptr;
}

// ---- worksheets ----------------------------------------------------------------------

struct ReadCell {
    st_cell_data cell;
    // An index rather than a pointer; finish() turns it into the cell's str. A LABELSST cell keeps
    // -1 here, as its str already points at a shared string.
    int text;   // index into the sheet's texts, -1 for none
};

// Bit 1 selects a signed 30-bit integer over the upper 30 bits of a double, and bit 0 divides by
// 100. For 0xC0E7 both bits are set: shifting right by 2 gives 12345, and the result is 123.45.
// 0x3FF00000 has neither and is 1.0.
double rkValue(uint32_t rk)
{
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". The longest finite
// result, such as -1.23456789012345e-308, has 22 characters and fits the buffer.
std::string formatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

const char* errorText(uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    default: return "#N/A";
    }
}

class SheetReader {
public:
    SheetReader(xlsWorkSheet& sheet) : m_sheet(sheet), m_book(*sheet.workbook), m_data(*sheet.data) {}

    // Returns 0 once the sheet's own EOF is reached, otherwise -1. Each way out goes through
    // finish(), so cells read before a break in the data still appear in the tables.
    int read()
    {
        const std::vector<uint8_t>& stream = m_book.data->stream;
        RecordReader r(stream, m_sheet.filepos);
        if (m_sheet.filepos >= stream.size() || !r.next() || r.id != biff::BOF)
            return finish(-1);
        int nested = 0;
        while (r.next()) {
            if (r.id == biff::BOF) {
                ++nested;   // an embedded chart: skipped to its EOF
            } else if (r.id == biff::EOF_) {
                // The count is tested before it is lowered: inside one chart it is 1, so that EOF
                // only brings it back to 0, and the next EOF ends the sheet.
                if (nested-- == 0)
                    return finish(0);
            } else if (nested == 0) {
                record(r);
            }
        }
        return finish(-1);
    }

private:
    // Expects place() to have set m_row and left the cursor at the format index, which is consumed
    // here. The returned reference is valid only until the next add, because m_cells may then
    // move.
    ReadCell& add(uint16_t id, Cursor& c, uint16_t col)
    {
        ReadCell cell{};
        cell.cell.id = id;
        cell.cell.row = m_row;
        cell.cell.col = col;
        cell.cell.xf = c.u16();
        cell.text = -1;
        m_cells.push_back(cell);
        return m_cells.back();
    }
    void setText(ReadCell& cell, std::string text)
    {
        m_data.texts.push_back(std::move(text));
        cell.text = static_cast<int>(m_data.texts.size() - 1);
    }
    // Row and column of a cell record; false when the record is too short.
    bool place(Cursor& c, uint16_t& col)
    {
        m_row = c.u16();
        col = c.u16();
        // Columns past 255 are refused here, which keeps every later table at 256 columns or
        // fewer.
        return c.ok() && col < 256;
    }

    void record(const RecordReader& r)
    {
        Cursor c = r.cursor();
        uint16_t col;
        switch (r.id) {
        case biff::NUMBER:
            if (place(c, col)) {
                ReadCell& cell = add(r.id, c, col);
                cell.cell.d = c.f64();
            }
            break;
        case biff::RK:
            if (place(c, col)) {
                ReadCell& cell = add(r.id, c, col);
                cell.cell.d = rkValue(c.u32());
            }
            break;
        case biff::MULRK:
            if (place(c, col)) {
                // Each entry takes 6 bytes and the closing column number 2, hence 8. With two
                // cells 14 bytes are left, then 8, then 2, which ends the loop.
                for (; c.left() >= 8 && col < 256; ++col) {   // each xf and value, then the last column
                    ReadCell& cell = add(r.id, c, col);
                    cell.cell.d = rkValue(c.u32());
                }
            }
            break;
        case biff::BLANK:
            if (place(c, col))
                add(r.id, c, col);
            break;
        case biff::MULBLANK:
            // Same scheme with 2-byte entries: three blanks leave 8 bytes, then 6, then 4, and the
            // last 2 are the closing column number.
            if (place(c, col))
                for (; c.left() >= 4 && col < 256; ++col)
                    add(r.id, c, col);
            break;
        case biff::LABELSST:
            if (place(c, col)) {
                ReadCell& cell = add(r.id, c, col);
                uint32_t index = c.u32();
                // The ok test matters because a failed read yields 0, which would otherwise select
                // the first shared string.
                if (c.ok() && index < m_book.sst.count)
                    cell.cell.str = m_book.sst.string[index];
            }
            break;
        case biff::LABEL:
        case biff::RSTRING:
            if (place(c, col)) {
                ReadCell& cell = add(r.id, c, col);
                setText(cell, readString(c, false));
            }
            break;
        case biff::BOOLERR:
            if (place(c, col)) {
                ReadCell& cell = add(r.id, c, col);
                uint8_t value = c.u8();
                bool isError = c.u8() != 0;
                // Keeps the raw byte, 0 or 1 for a boolean and the code for an error, beside the
                // text.
                cell.cell.d = value;
                setText(cell, isError ? errorText(value) : value ? "TRUE" : "FALSE");
            }
            break;
        case biff::FORMULA:
            if (place(c, col))
                formula(add(r.id, c, col), c);
            break;
        case biff::STRING:
            // Only a formula that announced a string result is waiting for this record; a STRING
            // without one is ignored.
            if (m_pendingString >= 0) {
                setText(m_cells[m_pendingString], readString(c, false));
                m_pendingString = -1;
            }
            break;
        case biff::MERGEDCELLS: {
            uint16_t count = c.u16();
            // The loop trusts the bytes left over the stated count. Braced initialisation
            // evaluates left to right, so the four reads follow the file's order.
            for (uint16_t i = 0; i < count && c.left() >= 8; ++i)
                m_merges.push_back({c.u16(), c.u16(), c.u16(), c.u16()});   // rows, then columns
            break;
        }
        default:
            break;
        }
    }

    // A formula's cached result: a number, or a string in the STRING record
    // that follows, a boolean, an error or an empty text.
    void formula(ReadCell& cell, Cursor& c)
    {
        const uint8_t* result = c.bytes(8);
        if (!result)
            return;
        // FFFF in the top two bytes is a NaN pattern that marks the other kinds of result; byte 0
        // then tells which. Numeric formulas get both a value and a text, whereas NUMBER and RK
        // cells get only a value.
        if (biff::get16(result + 6) != 0xFFFF) {
            cell.cell.d = biff::getDouble(result);
            setText(cell, formatNumber(cell.cell.d));
            return;
        }
        switch (result[0]) {
        // Remembers the cell by position, as later records may make m_cells grow and move. The
        // caller has just added it, so it is the last one.
        case 0: m_pendingString = static_cast<int>(m_cells.size() - 1); break;
        case 1: setText(cell, result[2] ? "TRUE" : "FALSE"); break;
        case 2: setText(cell, errorText(result[2])); break;
        default: setText(cell, ""); break;
        }
    }

    // Turns the collected cells into the sorted, row-indexed tables the public structures point
    // to. Pointers are taken only once the container behind them has stopped growing.
    int finish(int status)
    {
        // A later record for the same place replaces an earlier one.
        std::stable_sort(m_cells.begin(), m_cells.end(), [](const ReadCell& a, const ReadCell& b) {
            // Stability is what lets the loop below tell which record came later: equal places
            // stay in file order.
            return placeKey(a.cell) < placeKey(b.cell);
        });
        std::vector<st_cell_data>& cells = m_data.cells;
        int lastRow = -1, lastCol = 0;
        for (ReadCell& c : m_cells) {
            if (c.text >= 0)
                c.cell.str = &m_data.texts[c.text][0];
            if (!cells.empty() && placeKey(cells.back()) == placeKey(c.cell))
                cells.back() = c.cell;
            else
                cells.push_back(c.cell);
            // lastrow is the index of the last row, while lastcol is one past the last column. A
            // sheet without cells ends up with -1 and 0, hence no rows.
            lastRow = std::max(lastRow, static_cast<int>(c.cell.row));
            lastCol = std::max(lastCol, c.cell.col + 1);
        }
        m_cells = std::vector<ReadCell>();
        m_sheet.rows.lastrow = lastRow;
        m_sheet.rows.lastcol = lastCol;
        m_data.rows.assign(static_cast<size_t>(lastRow + 1), st_row_data{});
        // i runs on across the rows, so each row takes the next run of the sorted cells. An empty
        // row gets a count of 0 and keeps zeros in fcell and lcell, the latter being one past the
        // row's last column.
        for (size_t r = 0, i = 0; r < m_data.rows.size(); ++r) {
            st_row_data& row = m_data.rows[r];
            row.index = static_cast<uint16_t>(r);
            row.cells.cell = cells.data() + i;
            for (; i < cells.size() && cells[i].row == r; ++i)
                ++row.cells.count;
            if (row.cells.count) {
                row.fcell = row.cells.cell[0].col;
                row.lcell = static_cast<uint16_t>(row.cells.cell[row.cells.count - 1].col + 1);
            }
        }
        m_sheet.rows.row = m_data.rows.empty() ? nullptr : m_data.rows.data();
        for (const st_merge_data& m : m_merges)
            clip(m, lastRow, lastCol);
        m_sheet.merges = {static_cast<uint32_t>(m_data.merges.size()), m_data.merges.data()};
        return status;
    }

    // Orders by row, then column: row 2, column 3 gives 131075.
    static uint32_t placeKey(const st_cell_data& cell) { return static_cast<uint32_t>(cell.row) << 16 | cell.col; }

    // Keeps the part of a range that lies in the table: a range reaching
    // past the cells a sheet holds must not make it larger.
    void clip(const st_merge_data& m, int lastRow, int lastCol)
    {
        // Drops reversed ranges and those starting outside the table; the comparisons differ
        // because lastCol is one past the end.
        if (m.firstRow > m.lastRow || m.firstCol > m.lastCol || m.firstRow > lastRow || m.firstCol >= lastCol)
            return;
        st_merge_data kept = m;
        // With lastRow 9 and lastCol 4, rows 2 to 50 and columns 1 to 200 become rows 2 to 9 and
        // columns 1 to 3. xlsRowReader::cover depends on this bound, as it indexes its columns
        // without a check.
        kept.lastRow = static_cast<uint16_t>(std::min<int>(m.lastRow, lastRow));
        kept.lastCol = static_cast<uint16_t>(std::min<int>(m.lastCol, lastCol - 1));
        // A range cut down to one place no longer merges anything.
        if (kept.firstRow != kept.lastRow || kept.firstCol != kept.lastCol)
            m_data.merges.push_back(kept);
    }

    xlsWorkSheet& m_sheet;
    xlsWorkBook& m_book;
    xlsWorkSheetData& m_data;
    std::vector<ReadCell> m_cells;
    std::vector<st_merge_data> m_merges;
    uint16_t m_row = 0;
    // Position in m_cells of the formula cell waiting for its STRING record, or -1.
    int m_pendingString = -1;
};

}  // namespace

// Takes the bare BIFF stream, not a compound file, and copies it. The caller owns the result and
// frees it with xls_close.
xlsWorkBook* xls_open_stream(const unsigned char* bytes, size_t size)
{
    std::unique_ptr<xlsWorkBook> book(new xlsWorkBook{});
    book->data = new xlsWorkBookData;
    xlsWorkBookData& data = *book->data;
    data.stream.assign(bytes, bytes + size);
    if (!readGlobals(*book, data)) {
        // The unique_ptr alone would free the workbook but not the separately allocated data, so
        // the failure path goes through xls_close.
        xls_close(book.release());
        return nullptr;
    }
    // Done only after the whole table is read, since a growing vector moves its strings and would
    // leave earlier pointers dangling.
    for (std::string& s : data.sst)
        data.sstText.push_back(&s[0]);
    book->sheets = {static_cast<uint32_t>(data.sheets.size()), data.sheets.data()};
    book->xfs = {static_cast<uint32_t>(data.xfs.size()), data.xfs.data()};
    book->fonts = {static_cast<uint32_t>(data.fonts.size()), data.fonts.data()};
    book->sst = {static_cast<uint32_t>(data.sstText.size()), data.sstText.data()};
    return book.release();
}

xlsWorkBook* xls_open(const char* file, const char* /*charset*/)
{
    if (!file)
        return nullptr;
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(file, &error);
    // The error's details are not used; a null input is enough for openInput to fail.
    g_clear_error(&error);
    return openInput(input);
}

xlsWorkBook* xls_open_buffer(const unsigned char* bytes, size_t size, const char* /*charset*/)
{
    if (!bytes || size == 0)
        return nullptr;
    // FALSE leaves the bytes with the caller. They are needed only during this call, because the
    // stream is copied out.
    return openInput(gsf_input_memory_new(bytes, static_cast<gsf_off_t>(size), FALSE));
}

// Each call gives a new, unparsed sheet that the caller frees with xls_close_WS. Until it is
// parsed, lastrow of -1 and a null row table make it look empty.
xlsWorkSheet* xls_getWorkSheet(xlsWorkBook* workbook, int index)
{
    if (!workbook || index < 0 || static_cast<uint32_t>(index) >= workbook->sheets.count)
        return nullptr;
    xlsWorkSheet* sheet = new xlsWorkSheet{};
    sheet->filepos = workbook->sheets.sheet[index].filepos;
    sheet->rows.lastrow = -1;
    sheet->workbook = workbook;
    sheet->data = new xlsWorkSheetData;
    return sheet;
}

int xls_parseWorkSheet(xlsWorkSheet* sheet)
{
    if (!sheet || sheet->data->parsed)
        return -1;
    // Set before reading, so a parse that failed cannot be repeated on the same sheet; it takes a
    // new one from xls_getWorkSheet.
    sheet->data->parsed = true;
    return SheetReader(*sheet).read();
}

// Binary search in the row's cells, which finish() left sorted without duplicates. A place with no
// stored cell gives null, as does any column outside the row.
const st_cell_data* xls_cell(const xlsWorkSheet* sheet, int row, int col)
{
    if (!sheet || !sheet->rows.row || row < 0 || row > sheet->rows.lastrow)
        return nullptr;
    const st_row_data& cells = sheet->rows.row[row];
    const st_cell_data* begin = cells.cells.cell;
    const st_cell_data* end = begin + cells.cells.count;
    const st_cell_data* at = std::lower_bound(begin, end, col,
                                              [](const st_cell_data& c, int column) { return c.col < column; });
    return at != end && at->col == col ? at : nullptr;
}

xlsRowReader::xlsRowReader(const xlsWorkSheet& sheet)
    : m_sheet(sheet), m_places(static_cast<size_t>(std::max(sheet.rows.lastcol, 0))), m_covered(m_places.size())
{
    const st_merge_data* ranges = sheet.merges.range;
    for (uint32_t i = 0; i < sheet.merges.count; ++i)
        m_byFirst.push_back(i);
    // Two orders of the same ranges let row() sweep downwards, opening ranges by first row and
    // closing them by last row. The first sort is stable so that ranges starting on one row stay
    // in file order, which decides whose spans win; for closing, the order among equals does not
    // matter.
    m_byLast = m_byFirst;
    std::stable_sort(m_byFirst.begin(), m_byFirst.end(),
                     [ranges](uint32_t a, uint32_t b) { return ranges[a].firstRow < ranges[b].firstRow; });
    std::sort(m_byLast.begin(), m_byLast.end(),
              [ranges](uint32_t a, uint32_t b) { return ranges[a].lastRow < ranges[b].lastRow; });
}

// Counts ranges per column instead of setting a flag, so that closing one of two overlapping
// ranges leaves the column covered by the other.
void xlsRowReader::cover(const st_merge_data& range, int step)
{
    for (size_t c = range.firstCol; c <= range.lastCol; ++c)
        m_covered[c] += step;
}

// Rows must be asked for in ascending order, from 0 to lastrow, since the sweep never moves back;
// skipping rows is fine. The result has one entry per column and is overwritten by the next call.
const st_cell_data* xlsRowReader::row(int r)
{
    const st_merge_data* ranges = m_sheet.merges.range;
    // For a range over rows 2 to 4 and columns 1 to 2, row 2 raises both columns to 1 and row 5
    // lowers them again. On row 3 both places are hidden; on row 2 the first is shown below with
    // colspan 2 and rowspan 3.
    for (; m_started < m_byFirst.size() && ranges[m_byFirst[m_started]].firstRow <= r; ++m_started)
        cover(ranges[m_byFirst[m_started]], 1);
    // Every range that ends before r has started: its first row is not after its last.
    for (; m_ended < m_byLast.size() && ranges[m_byLast[m_ended]].lastRow < r; ++m_ended)
        cover(ranges[m_byLast[m_ended]], -1);
    for (size_t c = 0; c < m_places.size(); ++c) {
        m_places[c] = st_cell_data{};
        m_places[c].row = static_cast<uint16_t>(r);
        m_places[c].col = static_cast<uint16_t>(c);
        m_places[c].isHidden = m_covered[c] != 0;
    }
    const st_row_data& cells = m_sheet.rows.row[r];
    for (uint32_t i = 0; i < cells.cells.count; ++i) {
        const st_cell_data& cell = cells.cells.cell[i];
        // Saved because copying the stored cell over the place would lose the flag computed from
        // the ranges.
        uint8_t hidden = m_places[cell.col].isHidden;
        m_places[cell.col] = cell;
        m_places[cell.col].isHidden = hidden;
    }
    // The ranges that start on this row show their first place; of two on
    // one place the later in the file gives the spans.
    size_t first = m_started;
    // Ranges starting on r are the last ones opened, so they lie directly before m_started.
    // Stepping back to the first lets the loop below apply them in file order.
    while (first > 0 && ranges[m_byFirst[first - 1]].firstRow == r)
        --first;
    for (size_t i = first; i < m_started; ++i) {
        const st_merge_data& range = ranges[m_byFirst[i]];
        st_cell_data& place = m_places[range.firstCol];
        place.isHidden = 0;
        place.colspan = static_cast<uint16_t>(range.lastCol - range.firstCol + 1);
        place.rowspan = static_cast<uint16_t>(range.lastRow - range.firstRow + 1);
    }
    return m_places.data();
}

// Frees the sheet's rows, cells, merges and own texts, so pointers from xls_cell end with it. The
// workbook is not touched.
void xls_close_WS(xlsWorkSheet* sheet)
{
    if (!sheet)
        return;
    delete sheet->data;
    delete sheet;
}

// Does not close the sheets made from it. They still point at its stream and shared strings, so
// they must not be parsed or have their texts read afterwards.
void xls_close(xlsWorkBook* workbook)
{
    if (!workbook)
        return;
    delete workbook->data;
    delete workbook;
}

// Never returns null: a missing cell or an index out of range falls back to the first format, and
// a workbook without formats to an all-zero record.
const st_xf_data* xls_cellFormat(const xlsWorkBook* workbook, const st_cell_data* cell)
{
    static const st_xf_data none{};
    if (!workbook || workbook->xfs.count == 0)
        return &none;
    uint16_t index = cell ? cell->xf : 0;
    return &workbook->xfs.xf[index < workbook->xfs.count ? index : 0];
}

const st_font_data* xls_formatFont(const xlsWorkBook* workbook, const st_xf_data* format)
{
    // Font 0 is reported as null, just like a missing font, so callers need a default of their
    // own. Without the test for 4, that number would be mapped to index 3 and pass for font 3.
    if (!workbook || !format || format->font == 0 || format->font == 4)
        return nullptr;
    // The file numbers fonts 0 to 3, then 5 onwards: index 4 does not exist.
    uint32_t index = format->font < 4 ? format->font : format->font - 1u;
    // Font 3 is at index 3 and font 5 at index 4; a number past the table gives null.
    return index < workbook->fonts.count ? &workbook->fonts.font[index] : nullptr;
}
