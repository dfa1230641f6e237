#pragma once
// A small BIFF8 (.xls) workbook writer: a workbook of worksheets whose cells
// (text, numbers, blanks) carry a style record; saving writes the "Workbook"
// stream of an OLE2 compound file. The names follow the xlslib interface the
// wrapper in xlsFile.h / xlsSheet.h was written against.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xlslib_core {

typedef uint8_t unsigned8_t;
typedef uint16_t unsigned16_t;
typedef uint32_t unsigned32_t;

// Status codes of workbook::Dump.
enum { NO_ERRORS = 0, FILE_ERROR = -1, GENERAL_ERROR = -100 };

// The sheet's limits in BIFF8.
const unsigned32_t MAX_ROWS = 65536;
const unsigned32_t MAX_COLUMNS = 256;
// Longest text a cell holds, in UTF-16 units.
const unsigned32_t MAX_TEXT_UNITS = 32767;

// Every option type has int as its underlying type, so that any value read
// from a file or passed by a caller is a valid value of it.

// Colours in the order of the colour picker; CLR_NONE means "no colour"
// (automatic font colour, no fill colour).
typedef enum : int {
    CLR_BLACK = 1, CLR_BROWN, CLR_OLIVE_GREEN, CLR_DARK_GREEN, CLR_DARK_TEAL, CLR_DARK_BLUE,
    CLR_INDIGO, CLR_GRAY80,
    CLR_DARK_RED, CLR_ORANGE, CLR_DARK_YELLOW, CLR_GREEN, CLR_TEAL, CLR_BLUE, CLR_BLUE_GRAY,
    CLR_GRAY50,
    CLR_RED, CLR_LITE_ORANGE, CLR_LIME, CLR_SEA_GREEN, CLR_AQUA, CLR_LITE_BLUE, CLR_VIOLET,
    CLR_GRAY40,
    CLR_PINK, CLR_GOLD, CLR_YELLOW, CLR_BRITE_GREEN, CLR_TURQUOISE, CLR_SKY_BLUE, CLR_PLUM,
    CLR_GRAY25,
    CLR_ROSE, CLR_TAN, CLR_LITE_YELLOW, CLR_LITE_GREEN, CLR_LITE_TURQUOISE, CLR_PALE_BLUE,
    CLR_LAVENDER, CLR_WHITE,
    CLR_PERIWINKLE, CLR_PLUM2, CLR_IVORY, CLR_LITE_TURQUOISE2, CLR_DARK_PURPLE, CLR_CORAL,
    CLR_OCEAN_BLUE, CLR_ICE_BLUE, CLR_DARK_BLUE2, CLR_PINK2, CLR_YELLOW2, CLR_TURQUOISE2,
    CLR_VIOLET2, CLR_DARK_RED2, CLR_TEAL2, CLR_BLUE2,
    CLR_SYS_WIND_FG, CLR_SYS_WIND_BG, CLR_NONE
} color_name_t;

// Fill patterns, numbered as the file stores them.
typedef enum : int {
    FILL_NONE = 0, FILL_SOLID, FILL_ATEN50, FILL_ATEN75, FILL_ATEN25, FILL_HORIZ_LIN_THICK,
    FILL_VERTICAL_LIN_THICK, FILL_DIAG_THICK, FILL_INV_DIAG_THICK, FILL_INTER_DIAG_THICK,
    FILL_THICK_INTER_DIAG, FILL_HORIZ_LINES_THIN, FILL_VERTICAL_LINES_THIN, FILL_DIAG_THIN,
    FILL_INV_DIAG_THIN, FILL_HORIZ_INT_THIN, FILL_HORIZ_INTER_THICK, FILL_ATEN12, FILL_ATEN06
} fill_option_t;

typedef enum : int { BORDER_BOTTOM = 0, BORDER_TOP, BORDER_LEFT, BORDER_RIGHT } border_side_t;

typedef enum : int {
    BORDER_NONE = 0, BORDER_THIN, BORDER_MEDIUM, BORDER_DASHED, BORDER_DOTTED, BORDER_THICK,
    BORDER_DOUBLE, BORDER_HAIR
} border_style_t;

// Font weights 700, 550, 400 and 800.
typedef enum : int { BOLDNESS_BOLD = 0, BOLDNESS_HALF, BOLDNESS_NORMAL, BOLDNESS_DOUBLE } boldness_option_t;

typedef enum : int {
    UNDERLINE_NONE = 0, UNDERLINE_SINGLE, UNDERLINE_DOUBLE, UNDERLINE_SINGLEACC, UNDERLINE_DOUBLEACC
} underline_option_t;

typedef enum : int { SCRIPT_NONE = 0, SCRIPT_SUPER, SCRIPT_SUB } script_option_t;

typedef enum : int {
    HALIGN_GENERAL = 0, HALIGN_LEFT, HALIGN_CENTER, HALIGN_RIGHT, HALIGN_FILL, HALIGN_JUSTIFY,
    HALIGN_CENTERACCROSS
} halign_option_t;

typedef enum : int { VALIGN_TOP = 0, VALIGN_CENTER, VALIGN_BOTTOM, VALIGN_JUSTIFY } valign_option_t;

// ORI_TOPBOTTOMTXT is stacked text; the others turn it a quarter.
typedef enum : int { ORI_NONE = 0, ORI_TOPBOTTOMTXT, ORI_90NOCLOCKTXT, ORI_90CLOCKTXT } txtori_option_t;

typedef enum : int { CELL_BLANK = 0, CELL_STRING, CELL_DOUBLE, CELL_INTEGER } cell_kind_t;

// The style record of a cell: font, alignment, borders, fill, and the border
// flags read back by the wrapper. Every field is one byte or an aligned pair
// so that two records compare with memcmp.
struct xf_t {
    unsigned16_t fontName = 0;        // index into the workbook's font names ("Arial" is 0)
    unsigned16_t fontHeight = 200;    // twentieths of a point
    unsigned8_t boldness = BOLDNESS_NORMAL;
    unsigned8_t underline = UNDERLINE_NONE;
    unsigned8_t script = SCRIPT_NONE;
    unsigned8_t italic = 0;
    unsigned8_t strikeout = 0;
    unsigned8_t outline = 0;
    unsigned8_t shadow = 0;
    unsigned8_t fontColor = CLR_NONE;
    unsigned8_t bgColor = CLR_NONE;
    unsigned8_t fill = FILL_NONE;
    unsigned8_t halign = HALIGN_GENERAL;
    unsigned8_t valign = VALIGN_CENTER;  // what the wrapper reads back before any setting
    unsigned8_t valignSet = 0;           // the file keeps the usual bottom alignment until set
    unsigned8_t orientation = ORI_NONE;
    unsigned8_t borderStyle[4] = {0, 0, 0, 0};           // by border_side_t
    unsigned8_t borderColor[4] = {CLR_BLACK, CLR_BLACK, CLR_BLACK, CLR_BLACK};
    unsigned8_t borderFlag[4] = {0, 0, 0, 0};
    unsigned8_t reserved[2] = {0, 0};

    bool operator<(const xf_t& other) const;
    bool operator==(const xf_t& other) const;
};

class workbook;
class worksheet;

// One cell. Cells live in their worksheet, at stable addresses; a value
// setter on a place that holds a cell rewrites that cell in place.
class cell_t {
public:
    unsigned16_t GetRow() const { return m_row; }
    unsigned16_t GetCol() const { return m_col; }
    cell_kind_t kind() const { return static_cast<cell_kind_t>(m_kind); }
    const char* kindName() const;     // "Blank", "String", "Double", "Integer"
    double number() const { return m_number; }
    unsigned32_t textIndex() const { return m_text; }
    unsigned32_t formatIndex() const { return m_format; }
    const xf_t& format() const;
    unsigned16_t colspan() const { return m_colspan; }
    unsigned16_t rowspan() const { return m_rowspan; }
    void setSpans(unsigned16_t colspan, unsigned16_t rowspan);

    void fontbold(boldness_option_t option);
    void fontname(const std::string& name);
    void fontheight(unsigned16_t twips);
    void fontunderline(underline_option_t option);
    void fontscript(script_option_t option);
    void fontcolor(color_name_t color);
    void fontitalic(bool on);
    void fontstrikeout(bool on);
    void fontoutline(bool on);
    void fontshadow(bool on);
    void fillfgcolor(color_name_t color);
    void fillstyle(fill_option_t fill);
    void borderstyle(border_side_t side, border_style_t style);
    void bordercolor(border_side_t side, color_name_t color);
    void clearBorderFlags();
    void halign(halign_option_t option);
    void valign(valign_option_t option);
    void orientation(txtori_option_t option);

private:
    friend class worksheet;
    template <typename Change> void restyle(Change change);

    worksheet* m_sheet = nullptr;
    double m_number = 0;
    unsigned32_t m_text = 0;      // index into the workbook's strings
    unsigned32_t m_format = 0;    // index into the workbook's style records
    unsigned16_t m_row = 0;
    unsigned16_t m_col = 0;
    unsigned16_t m_colspan = 0;
    unsigned16_t m_rowspan = 0;
    unsigned8_t m_kind = CELL_BLANK;
};

struct merge_range_t {
    unsigned16_t firstRow, lastRow;
    unsigned8_t firstCol, lastCol;
};

class worksheet {
public:
    worksheet(workbook& book, const std::string& name);
    worksheet(const worksheet&) = delete;
    worksheet& operator=(const worksheet&) = delete;

    const std::string& name() const { return m_name; }
    workbook& book() const { return m_book; }

    // Value cells; each replaces the cell at the place. A column past 255
    // places no cell and returns null. A null format is the default one.
    cell_t* label(unsigned16_t row, unsigned16_t col, const char16_t* text, size_t units,
                  const xf_t* format = nullptr);
    cell_t* label(unsigned16_t row, unsigned16_t col, const std::u16string& text,
                  const xf_t* format = nullptr);
    // UTF-8 text; text that is not valid UTF-8 gives an empty text cell.
    cell_t* label(unsigned16_t row, unsigned16_t col, const char* utf8, const xf_t* format = nullptr);
    cell_t* number(unsigned16_t row, unsigned16_t col, double value, const xf_t* format = nullptr);
    cell_t* number(unsigned16_t row, unsigned16_t col, int value, const xf_t* format = nullptr);
    cell_t* blank(unsigned16_t row, unsigned16_t col, const xf_t* format = nullptr);

    cell_t* FindCell(unsigned16_t row, unsigned16_t col) const;
    cell_t* FindCellOrMakeBlank(unsigned16_t row, unsigned16_t col);

    // Every place from (0, 0) to (lastRow, lastCol) that holds no cell is a
    // blank cell in the format at that index, without being stored: an
    // imported sheet whose far cell spans millions of empty places keeps
    // them as one rule. Such a place becomes a stored cell when a cell is
    // placed or looked up there (FindCellOrMakeBlank).
    void fillBlanks(unsigned16_t lastRow, unsigned16_t lastCol, unsigned32_t format);
    struct blank_fill_t {
        bool on;
        unsigned16_t lastRow, lastCol;
        unsigned32_t format;
    };
    const blank_fill_t& blankFill() const { return m_fill; }
    // True when the sheet holds a cell or a filled blank.
    bool hasCells() const { return !m_cells.empty() || m_fill.on; }

    void merge(unsigned16_t firstRow, unsigned16_t firstCol, unsigned16_t lastRow, unsigned16_t lastCol);
    void rowheight(unsigned16_t row, unsigned16_t twips);
    void colwidth(unsigned16_t col, unsigned16_t width);   // 1/256 of a character

    // The used range, filled blanks included: 0 for every bound of a sheet
    // without cells.
    unsigned16_t GetMinRow() const;
    unsigned16_t GetMaxRow() const;
    unsigned16_t GetMinCol() const;
    unsigned16_t GetMaxCol() const;

    size_t cellCount() const { return m_cells.size(); }
    const std::deque<cell_t>& cells() const { return m_cells; }
    // The cells ordered by row, then column.
    std::vector<const cell_t*> sortedCells() const;
    const std::vector<merge_range_t>& merges() const { return m_merges; }
    const std::map<unsigned16_t, unsigned16_t>& rowHeights() const { return m_rowHeights; }
    const std::map<unsigned16_t, unsigned16_t>& colWidths() const { return m_colWidths; }

private:
    cell_t* place(unsigned16_t row, unsigned16_t col, cell_kind_t kind, const xf_t* format);

    workbook& m_book;
    std::string m_name;
    std::deque<cell_t> m_cells;
    // Per row, its cells ordered by column, each as column << 24 | position
    // in m_cells (a sheet holds at most 2^24 cells).
    std::vector<std::vector<unsigned32_t>> m_rows;
    bool m_inOrder = true;     // cells were added in row, column order
    unsigned32_t m_lastKey = 0;
    unsigned16_t m_minRow = 0xFFFF, m_maxRow = 0, m_minCol = 0xFFFF, m_maxCol = 0;
    blank_fill_t m_fill = {false, 0, 0, 0};
    std::vector<merge_range_t> m_merges;
    std::map<unsigned16_t, unsigned16_t> m_rowHeights;
    std::map<unsigned16_t, unsigned16_t> m_colWidths;
};

class workbook {
public:
    workbook();
    ~workbook();
    workbook(const workbook&) = delete;
    workbook& operator=(const workbook&) = delete;

    // Appends a new empty worksheet with that name.
    worksheet* sheet(const std::string& name);
    worksheet* GetSheet(unsigned16_t index) const;
    size_t sheetCount() const { return m_sheets.size(); }

    // Writes the workbook to the file: NO_ERRORS, or FILE_ERROR when the file
    // cannot be written (an existing file is then left as it was), or
    // GENERAL_ERROR for a workbook without sheets (no file is written).
    int Dump(const std::string& filename);
    // The "Workbook" stream alone.
    std::vector<unsigned8_t> biffStream() const;

    // Shared strings, each stored once.
    unsigned32_t addString(const char16_t* text, size_t units);
    const char16_t* stringText(unsigned32_t index) const { return m_text.data() + m_strings[index].offset; }
    unsigned32_t stringUnits(unsigned32_t index) const { return m_strings[index].units; }
    size_t stringCount() const { return m_strings.size(); }

    // Style records, each stored once; 0 is the default record.
    unsigned32_t addFormat(const xf_t& format);
    const xf_t& format(unsigned32_t index) const { return m_formats[index]; }
    size_t formatCount() const { return m_formats.size(); }

    unsigned16_t addFontName(const std::string& name);
    const std::string& fontName(unsigned16_t index) const { return m_fontNames[index]; }

private:
    struct StringEntry {
        size_t offset;
        unsigned32_t units;
    };
    void growStringIndex();

    std::vector<std::unique_ptr<worksheet>> m_sheets;
    std::vector<char16_t> m_text;
    std::vector<StringEntry> m_strings;
    // Open addressing: hash << 32 | (string index + 1), 0 for a free slot.
    std::vector<uint64_t> m_stringIndex;
    std::vector<xf_t> m_formats;
    std::map<xf_t, unsigned32_t> m_formatIndex;
    std::vector<std::string> m_fontNames;
};

// The colour's index in the file's palette (8 to 63), or 0 for CLR_NONE.
unsigned16_t paletteIndex(color_name_t color);
// The BIFF8 default palette: RGB of the indices 8 to 63.
extern const unsigned32_t kDefaultPalette[56];

}  // namespace xlslib_core
