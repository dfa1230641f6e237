#pragma once
// A BIFF8 (.xls) reader with the calls and structures of libxls 0.2:
// xls_open, xls_getWorkSheet, xls_parseWorkSheet, xls_close. The compound
// file is read with libgsf; text comes back as UTF-8 whatever charset is
// asked for. Only BIFF8 files are opened: an older "Book" stream, an
// encrypted workbook or a stream without its BOF is refused.
//
// Every length, offset and index in the file is checked: a damaged file
// gives an open failure or the cells read before the damage, never a read
// outside the data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Record identifiers of the cell kinds callers test.
enum : uint16_t {
    XLS_RECORD_FORMULA = 0x0006,
    XLS_RECORD_MULRK = 0x00BD,
    XLS_RECORD_MULBLANK = 0x00BE,
    XLS_RECORD_RSTRING = 0x00D6,
    XLS_RECORD_LABELSST = 0x00FD,
    XLS_RECORD_BLANK = 0x0201,
    XLS_RECORD_NUMBER = 0x0203,
    XLS_RECORD_LABEL = 0x0204,
    XLS_RECORD_BOOLERR = 0x0205,
    XLS_RECORD_RK = 0x027E,
};

struct st_sheet_data {
    uint32_t filepos;      // stream offset of the sheet's BOF
    uint8_t visibility;
    uint8_t type;
    char* name;            // UTF-8
};

struct st_font_data {
    uint16_t height;       // twentieths of a point
    uint16_t flag;         // bit 1 italic, bit 3 struck out
    uint16_t color;        // palette index
    uint16_t bold;         // weight, 400 normal, 700 bold
    uint16_t escapement;
    uint8_t underline;
    uint8_t family;
    uint8_t charset;
    char* name;            // UTF-8
};

struct st_xf_data {
    uint16_t font;         // font index as the file numbers fonts (4 does not exist)
    uint16_t format;
    uint16_t type;
    uint8_t align;         // horizontal in bits 0-2, vertical in bits 4-6
    uint8_t rotation;
    uint8_t ident;
    uint8_t usedattr;
    uint32_t linestyle;    // left, right, top, bottom line styles, one nibble each
    uint32_t linecolor;
    uint16_t groundcolor;  // fill colours: foreground bits 0-6, background bits 7-13
};

struct st_cell_data {
    uint16_t id;           // record identifier; 0 for an empty place
    uint16_t row;
    uint16_t col;
    uint16_t xf;
    char* str;             // UTF-8 text, or null
    double d;
    int32_t l;
    uint16_t width;
    uint16_t colspan;      // merged range: the columns and rows it covers, on its first cell
    uint16_t rowspan;
    uint8_t isHidden;      // covered by a merged range
};

// One row of a parsed sheet: the cells the file holds in it, by column (a
// place without a cell is not listed; cell.col says where each one is).
struct st_row_data {
    uint16_t index;
    uint16_t fcell;        // first column with a cell
    uint16_t lcell;        // one past the last column with a cell
    uint16_t height;
    struct {
        uint32_t count;
        st_cell_data* cell;
    } cells;
};

// A merged range, inclusive bounds, clipped to the sheet's table.
struct st_merge_data {
    uint16_t firstRow, lastRow, firstCol, lastCol;
};

struct xlsWorkBookData;
struct xlsWorkSheetData;

struct xlsWorkBook {
    uint16_t codepage;
    uint8_t is1904;
    struct {
        uint32_t count;
        st_sheet_data* sheet;
    } sheets;
    struct {
        uint32_t count;
        st_xf_data* xf;
    } xfs;
    struct {
        uint32_t count;
        st_font_data* font;
    } fonts;
    struct {
        uint32_t count;
        char** string;
    } sst;
    xlsWorkBookData* data;   // owned storage
};

// The table of a sheet is the rows 0 to lastrow and the columns 0 to
// lastcol - 1, as far as its cells reach; merged ranges do not grow it.
struct xlsWorkSheet {
    uint32_t filepos;
    struct {
        int32_t lastrow;     // inclusive; -1 for a sheet without cells
        int32_t lastcol;     // exclusive
        st_row_data* row;    // lastrow + 1 rows
    } rows;
    struct {
        uint32_t count;
        st_merge_data* range;  // in file order; ranges outside the table are dropped
    } merges;
    xlsWorkBook* workbook;
    xlsWorkSheetData* data;  // owned storage
};

// Null when the file cannot be opened or is not a BIFF8 workbook.
xlsWorkBook* xls_open(const char* file, const char* charset);
// The same over a compound file held in memory.
xlsWorkBook* xls_open_buffer(const unsigned char* bytes, size_t size, const char* charset);
// The same over the bytes of a "Workbook" stream.
xlsWorkBook* xls_open_stream(const unsigned char* bytes, size_t size);
// Null for an index past the sheets.
xlsWorkSheet* xls_getWorkSheet(xlsWorkBook* workbook, int index);
// Reads the sheet's cells into rows; 0 when its records were read to their
// end, -1 when the sheet is missing or cut short (the cells read before the
// damage are kept). Memory and time follow the cells and ranges the file
// holds, not the size of the table they span.
int xls_parseWorkSheet(xlsWorkSheet* sheet);
// The cell the file holds at a place of a parsed sheet, or null.
const st_cell_data* xls_cell(const xlsWorkSheet* sheet, int row, int col);
void xls_close_WS(xlsWorkSheet* sheet);
void xls_close(xlsWorkBook* workbook);

// True for the number records (MULRK, NUMBER, RK); other cells are text when
// they have one.
inline bool xls_isNumber(const st_cell_data& cell)
{
    return cell.id == XLS_RECORD_MULRK || cell.id == XLS_RECORD_NUMBER || cell.id == XLS_RECORD_RK;
}

// The cell's format: XF 0 for an index past the table, a zero format for a
// workbook without any.
const st_xf_data* xls_cellFormat(const xlsWorkBook* workbook, const st_cell_data* cell);
// The font of a format, or null: index 0, 4 and indices past the table have none.
const st_font_data* xls_formatFont(const xlsWorkBook* workbook, const st_xf_data* format);

// Every place of a parsed sheet's table, one row at a time, as the
// conversions lay a sheet out: a place without a cell is an empty cell (id
// 0, format 0); a place a merged range covers is hidden, except the range's
// first place, which carries the range's column and row spans. Rows are
// asked for in increasing order; each costs the table's width plus the
// ranges that start or end before it, so a whole sheet is read in time
// linear in its places and its ranges, keeping one row in memory.
class xlsRowReader {
public:
    explicit xlsRowReader(const xlsWorkSheet& sheet);
    // The lastcol places of row r (0 <= r <= lastrow), valid until the next call.
    const st_cell_data* row(int r);

private:
    void cover(const st_merge_data& range, int step);

    const xlsWorkSheet& m_sheet;
    std::vector<st_cell_data> m_places;
    std::vector<uint32_t> m_covered;   // per column: the ranges over the current row
    std::vector<uint32_t> m_byFirst;   // range indices by first row, then file order
    std::vector<uint32_t> m_byLast;    // range indices by last row
    size_t m_started = 0;
    size_t m_ended = 0;
};
