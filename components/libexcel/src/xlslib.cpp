/*
 * Holds a workbook in memory as sheets of cells, where a cell keeps only numbers that refer to
 * texts and formats stored once in the workbook. Writing a value goes through worksheet::place,
 * which creates or resets the cell and keeps each row's index sorted by column. Styling a cell
 * copies its format, changes the copy and registers it with the workbook, so cells that share a
 * format do not affect one another. Texts are found again through a hash table and formats through
 * an ordered lookup. Stored entries are not removed, so their numbers stay valid for the life of
 * the workbook.
 */
#include "xlslib.h"

#include "xlstext.h"

#include <algorithm>
#include <cstring>

namespace xlslib_core {

static_assert(sizeof(xf_t) == 32, "xf_t is compared bytewise and must have no padding");

// The order has no meaning as a ranking; it only has to be consistent, and to agree with ==, for
// records to serve as lookup keys.
bool xf_t::operator<(const xf_t& other) const
{
    return std::memcmp(this, &other, sizeof(xf_t)) < 0;
}

bool xf_t::operator==(const xf_t& other) const
{
    return std::memcmp(this, &other, sizeof(xf_t)) == 0;
}

// ---- cells ---------------------------------------------------------------

const char* cell_t::kindName() const
{
    switch (m_kind) {
    case CELL_STRING: return "String";
    case CELL_DOUBLE: return "Double";
    case CELL_INTEGER: return "Integer";
    default: return "Blank";
    }
}

const xf_t& cell_t::format() const
{
    return m_sheet->book().format(m_format);
}

void cell_t::setSpans(unsigned16_t colspan, unsigned16_t rowspan)
{
    m_colspan = colspan;
    m_rowspan = rowspan;
}

// Works on a copy because other cells may share the registered record. Each call registers its
// result: making a default cell bold and then italic adds two formats, and a second cell given the
// same calls reuses both.
template <typename Change>
void cell_t::restyle(Change change)
{
    xf_t record = format();
    change(record);
    m_format = m_sheet->book().addFormat(record);
}

void cell_t::fontbold(boldness_option_t option) { restyle([&](xf_t& f) { f.boldness = option; }); }
// The name is registered first, since the record holds only its number; that keeps xf_t a fixed
// run of bytes that can be compared.
void cell_t::fontname(const std::string& name)
{
    unsigned16_t index = m_sheet->book().addFontName(name);
    restyle([&](xf_t& f) { f.fontName = index; });
}
// Twips are twentieths of a point: 200 is 10 points.
void cell_t::fontheight(unsigned16_t twips) { restyle([&](xf_t& f) { f.fontHeight = twips; }); }
void cell_t::fontunderline(underline_option_t option) { restyle([&](xf_t& f) { f.underline = option; }); }
void cell_t::fontscript(script_option_t option) { restyle([&](xf_t& f) { f.script = option; }); }
void cell_t::fontcolor(color_name_t color) { restyle([&](xf_t& f) { f.fontColor = color; }); }
void cell_t::fontitalic(bool on) { restyle([&](xf_t& f) { f.italic = on; }); }
void cell_t::fontstrikeout(bool on) { restyle([&](xf_t& f) { f.strikeout = on; }); }
void cell_t::fontoutline(bool on) { restyle([&](xf_t& f) { f.outline = on; }); }
void cell_t::fontshadow(bool on) { restyle([&](xf_t& f) { f.shadow = on; }); }
// The colour goes into bgColor and leaves the pattern alone; fillstyle sets that separately.
void cell_t::fillfgcolor(color_name_t color) { restyle([&](xf_t& f) { f.bgColor = color; }); }
void cell_t::fillstyle(fill_option_t fill) { restyle([&](xf_t& f) { f.fill = fill; }); }
void cell_t::halign(halign_option_t option) { restyle([&](xf_t& f) { f.halign = option; }); }
void cell_t::orientation(txtori_option_t option) { restyle([&](xf_t& f) { f.orientation = option; }); }

// valignSet records that an alignment was chosen, which the option alone could not show when it
// equals the initial value.
void cell_t::valign(valign_option_t option)
{
    restyle([&](xf_t& f) {
        f.valign = option;
        f.valignSet = 1;
    });
}

// Sides come from callers as plain ints: anything outside 0 to 3 is no side.
static bool isSide(border_side_t side)
{
    return side >= BORDER_BOTTOM && side <= BORDER_RIGHT;
}

// The side indexes the border arrays, so it is checked before use. A value that is no side
// switches off the flags of all four sides instead.
void cell_t::borderstyle(border_side_t side, border_style_t style)
{
    if (!isSide(side)) {
        clearBorderFlags();
        return;
    }
    restyle([&](xf_t& f) {
        f.borderStyle[side] = style;
        f.borderFlag[side] = 1;
    });
}

// Sets the colour without raising the side's flag, so it does not switch a border on by itself. A
// value that is no side is ignored.
void cell_t::bordercolor(border_side_t side, color_name_t color)
{
    if (isSide(side))
        restyle([&](xf_t& f) { f.borderColor[side] = color; });
}

// Styles and colours stay in the record; only the flags that mark a side as set are cleared.
void cell_t::clearBorderFlags()
{
    restyle([&](xf_t& f) { std::memset(f.borderFlag, 0, sizeof f.borderFlag); });
}

// ---- worksheets ----------------------------------------------------------

static unsigned32_t cellKey(unsigned16_t row, unsigned16_t col)
{
    // Keys sort by row and then by column as long as the column fits in 8 bits: row 2, column 3
    // gives 515.
    return static_cast<unsigned32_t>(row) << 8 | col;
}

// Mixes every bit of a key into the low bits that pick a slot.
static unsigned32_t spread(unsigned32_t key)
{
    // Shifts with xor and multiplications by odd numbers can all be undone, so two different keys
    // never become equal here.
    key ^= key >> 16;
    key *= 0x85EBCA6Bu;
    key ^= key >> 13;
    key *= 0xC2B2AE35u;
    key ^= key >> 16;
    return key;
}

worksheet::worksheet(workbook& book, const std::string& name) : m_book(book), m_name(name)
{
}

static std::vector<unsigned32_t>::const_iterator findColumn(const std::vector<unsigned32_t>& row,
                                                            unsigned16_t col)
{
    // An entry has the column in its top 8 bits and the cell's number in the low 24, so column <<
    // 24 is the smallest entry possible for that column. The search therefore stops at the
    // column's entry, or at the position where it would have to be inserted.
    return std::lower_bound(row.begin(), row.end(), static_cast<unsigned32_t>(col) << 24);
}

cell_t* worksheet::FindCell(unsigned16_t row, unsigned16_t col) const
{
    if (row >= m_rows.size())
        return nullptr;
    const std::vector<unsigned32_t>& cells = m_rows[row];
    auto at = findColumn(cells, col);
    // The search may stop at a later column, so the column is compared again. This also rejects a
    // column above 255, whose high bits the shift in findColumn drops.
    if (at == cells.end() || *at >> 24 != col)
        return nullptr;
    return const_cast<cell_t*>(&m_cells[*at & 0xFFFFFF]);
}

// Gives the cell at the place, emptied and set to the given kind and format, or null when the
// column is out of range. Rows need no check, because 16 bits cannot exceed 65,535.
cell_t* worksheet::place(unsigned16_t row, unsigned16_t col, cell_kind_t kind, const xf_t* format)
{
    if (col >= MAX_COLUMNS)
        return nullptr;
    cell_t* cell = FindCell(row, col);
    if (!cell) {
        // Rows skipped on the way get empty lists, so m_rows can be indexed directly by row
        // number.
        if (row >= m_rows.size())
            m_rows.resize(row + 1);
        std::vector<unsigned32_t>& cells = m_rows[row];
        // The number must be taken before emplace_back, while size() is still the position of the
        // new cell. Its 24 bits are enough for one cell at each place: 65,536 rows by 256 columns
        // is exactly 2 to the power 24.
        unsigned32_t entry = static_cast<unsigned32_t>(col) << 24 | static_cast<unsigned32_t>(m_cells.size());
        // Filling a row from left to right only appends; any other order inserts in the middle to
        // keep the row sorted for findColumn.
        if (cells.empty() || cells.back() >> 24 < col)
            cells.push_back(entry);
        else
            cells.insert(cells.begin() + (findColumn(cells, col) - cells.begin()), entry);
        m_cells.emplace_back();
        cell = &m_cells.back();
        unsigned32_t key = cellKey(row, col);
        // One step backwards, such as column 5 and then column 2 of the same row, means that
        // creation order is no longer sheet order, and sortedCells must sort.
        if (key < m_lastKey)
            m_inOrder = false;
        m_lastKey = key;
        // The limits change only for a new cell, since a replaced one was counted when it was
        // created.
        m_minRow = std::min(m_minRow, row);
        m_maxRow = std::max(m_maxRow, row);
        m_minCol = std::min(m_minCol, col);
        m_maxCol = std::max(m_maxCol, col);
    }
    *cell = cell_t();
    // The assignment above wiped the whole cell, spans and old format included, so its sheet and
    // position must be set again. Without a format the cell takes number 0, the workbook's
    // default.
    cell->m_sheet = this;
    cell->m_row = row;
    cell->m_col = col;
    cell->m_kind = kind;
    cell->m_format = format ? m_book.addFormat(*format) : 0;
    return cell;
}

cell_t* worksheet::label(unsigned16_t row, unsigned16_t col, const char16_t* text, size_t units,
                         const xf_t* format)
{
    cell_t* cell = place(row, col, CELL_STRING, format);
    // A refused place adds no text to the workbook.
    if (cell)
        cell->m_text = m_book.addString(text, units);
    return cell;
}

cell_t* worksheet::label(unsigned16_t row, unsigned16_t col, const std::u16string& text,
                         const xf_t* format)
{
    return label(row, col, text.data(), text.size(), format);
}

cell_t* worksheet::label(unsigned16_t row, unsigned16_t col, const char* utf8, const xf_t* format)
{
    // Null is treated as empty text, so the result is still a string cell and not a blank one.
    std::u16string text;
    if (utf8)
        utf8ToUtf16(utf8, std::strlen(utf8), text);
    return label(row, col, text, format);
}

cell_t* worksheet::number(unsigned16_t row, unsigned16_t col, double value, const xf_t* format)
{
    cell_t* cell = place(row, col, CELL_DOUBLE, format);
    if (cell)
        cell->m_number = value;
    return cell;
}

cell_t* worksheet::number(unsigned16_t row, unsigned16_t col, int value, const xf_t* format)
{
    cell_t* cell = place(row, col, CELL_INTEGER, format);
    // Shares m_number with the floating values; the kind CELL_INTEGER tells them apart.
    if (cell)
        cell->m_number = value;
    return cell;
}

cell_t* worksheet::blank(unsigned16_t row, unsigned16_t col, const xf_t* format)
{
    return place(row, col, CELL_BLANK, format);
}

cell_t* worksheet::FindCellOrMakeBlank(unsigned16_t row, unsigned16_t col)
{
    cell_t* cell = FindCell(row, col);
    if (cell)
        return cell;
    // A blank made inside the filled area takes the fill's format, so creating it does not change
    // how the place looks. That format is already registered, so addFormat finds its number and
    // adds nothing.
    if (m_fill.on && row <= m_fill.lastRow && col <= m_fill.lastCol)
        return blank(row, col, &m_book.format(m_fill.format));
    return blank(row, col);
}

// Describes the empty places from row 0, column 0 to the given corner by one record instead of
// creating cells. A later call replaces the area, and a corner past the last column is ignored.
void worksheet::fillBlanks(unsigned16_t lastRow, unsigned16_t lastCol, unsigned32_t format)
{
    if (lastCol < MAX_COLUMNS)
        m_fill = {true, lastRow, lastCol, format};
}

unsigned16_t worksheet::GetMinRow() const
{
    // A fill starts at row 0, and an empty sheet also answers 0 instead of the starting value of
    // m_minRow.
    return m_cells.empty() || m_fill.on ? 0 : m_minRow;
}

unsigned16_t worksheet::GetMaxRow() const
{
    unsigned16_t cells = m_cells.empty() ? 0 : m_maxRow;
    // The farther of the last cell and the fill's edge. An empty sheet gives 0, the same as a
    // sheet with one cell in row 0.
    return m_fill.on ? std::max(cells, m_fill.lastRow) : cells;
}

unsigned16_t worksheet::GetMinCol() const
{
    return m_cells.empty() || m_fill.on ? 0 : m_minCol;
}

unsigned16_t worksheet::GetMaxCol() const
{
    unsigned16_t cells = m_cells.empty() ? 0 : m_maxCol;
    return m_fill.on ? std::max(cells, m_fill.lastCol) : cells;
}

void worksheet::merge(unsigned16_t firstRow, unsigned16_t firstCol, unsigned16_t lastRow,
                      unsigned16_t lastCol)
{
    if (firstRow > lastRow || firstCol > lastCol || lastCol >= MAX_COLUMNS)
        return;
    if (firstRow == lastRow && firstCol == lastCol)
        return;   // a single cell is no range
    // Both ends are inclusive. The column test above guarantees that narrowing to 8 bits loses
    // nothing.
    m_merges.push_back({firstRow, lastRow, static_cast<unsigned8_t>(firstCol),
                        static_cast<unsigned8_t>(lastCol)});
}

void worksheet::rowheight(unsigned16_t row, unsigned16_t twips)
{
    m_rowHeights[row] = twips;
}

void worksheet::colwidth(unsigned16_t col, unsigned16_t width)
{
    // Columns need this check while rowheight needs none: a 16-bit number can exceed the last
    // column but not the last row.
    if (col < MAX_COLUMNS)
        m_colWidths[col] = width;
}

// The pointers lead into the sheet's own cells; nothing is copied.
std::vector<const cell_t*> worksheet::sortedCells() const
{
    std::vector<const cell_t*> cells;
    cells.reserve(m_cells.size());
    for (const cell_t& cell : m_cells)
        cells.push_back(&cell);
    // Each place has at most one cell, so keys are unique and the sort has a single possible
    // result.
    if (!m_inOrder)
        std::sort(cells.begin(), cells.end(), [](const cell_t* a, const cell_t* b) {
            return cellKey(a->GetRow(), a->GetCol()) < cellKey(b->GetRow(), b->GetCol());
        });
    return cells;
}

// ---- workbook ------------------------------------------------------------

workbook::workbook()
{
    // Entry 0 of both lists is the default, which place relies on when it gets no format. The
    // format is put in the list and in the lookup together, as addFormat does.
    m_fontNames.push_back("Arial");
    m_formats.push_back(xf_t());
    m_formatIndex[xf_t()] = 0;
    // Zero marks a free slot. The size must remain a power of two, because size - 1 is used as a
    // bit mask.
    m_stringIndex.assign(64, 0);
}

workbook::~workbook() = default;

worksheet* workbook::sheet(const std::string& name)
{
    // Each sheet is allocated separately, so pointers handed out earlier stay valid when the list
    // grows.
    m_sheets.push_back(std::make_unique<worksheet>(*this, name));
    return m_sheets.back().get();
}

worksheet* workbook::GetSheet(unsigned16_t index) const
{
    return index < m_sheets.size() ? m_sheets[index].get() : nullptr;
}

static unsigned32_t hashText(const char16_t* text, size_t units)
{
    // This is the 32-bit FNV-1a hash taken over 16-bit units. spread follows because the table
    // picks a slot from the low bits alone.
    unsigned32_t h = 2166136261u;
    for (size_t i = 0; i < units; ++i)
        h = (h ^ text[i]) * 16777619u;
    return spread(h);
}

void workbook::growStringIndex()
{
    // Slots depend on the table size, so each entry has to be placed again. Its upper 32 bits hold
    // the full hash, which makes rereading the texts unnecessary.
    std::vector<uint64_t> index(m_stringIndex.size() * 2, 0);
    size_t mask = index.size() - 1;
    for (uint64_t entry : m_stringIndex) {
        if (entry == 0)
            continue;
        size_t i = (entry >> 32) & mask;
        while (index[i] != 0)
            i = (i + 1) & mask;
        index[i] = entry;
    }
    m_stringIndex.swap(index);
}

unsigned32_t workbook::addString(const char16_t* text, size_t units)
{
    // The cut comes before hashing, so long texts that differ only past the limit share one entry.
    if (units > MAX_TEXT_UNITS) {
        units = MAX_TEXT_UNITS;
        if (text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00)
            --units;   // never keep half of a surrogate pair
    }
    unsigned32_t hash = hashText(text, units);
    size_t mask = m_stringIndex.size() - 1;
    size_t i = hash & mask;
    for (; m_stringIndex[i] != 0; i = (i + 1) & mask) {
        // Comparing the stored hashes first avoids most text comparisons. Equal hashes can still
        // belong to different texts, so length and content decide below.
        if (m_stringIndex[i] >> 32 != hash)
            continue;
        unsigned32_t found = static_cast<unsigned32_t>(m_stringIndex[i]) - 1;
        const StringEntry& e = m_strings[found];
        if (e.units == units && std::equal(text, text + units, m_text.begin() + e.offset))
            return found;
    }
    unsigned32_t index = static_cast<unsigned32_t>(m_strings.size());
    m_strings.push_back({m_text.size(), static_cast<unsigned32_t>(units)});
    m_text.insert(m_text.end(), text, text + units);
    // The probe stopped at free slot i, which is where a later search for this text will look. The
    // low half holds the number plus one, since string 0 with a zero hash would otherwise look
    // like a free slot.
    m_stringIndex[i] = static_cast<uint64_t>(hash) << 32 | (index + 1);
    // At least half the slots stay free, so probing always meets a zero and ends. With 64 slots
    // the 33rd text doubles the table; this comes after the store because growing moves the
    // entries.
    if (m_strings.size() * 2 > m_stringIndex.size())
        growStringIndex();
    return index;
}

unsigned32_t workbook::addFormat(const xf_t& format)
{
    // Equal records get the same number, so cells with the same style share one entry however they
    // came to it.
    auto found = m_formatIndex.find(format);
    if (found != m_formatIndex.end())
        return found->second;
    unsigned32_t index = static_cast<unsigned32_t>(m_formats.size());
    m_formats.push_back(format);
    m_formatIndex.emplace(format, index);
    return index;
}

unsigned16_t workbook::addFontName(const std::string& name)
{
    auto found = std::find(m_fontNames.begin(), m_fontNames.end(), name);
    if (found != m_fontNames.end())
        return static_cast<unsigned16_t>(found - m_fontNames.begin());
    m_fontNames.push_back(name);
    return static_cast<unsigned16_t>(m_fontNames.size() - 1);
}

// ---- colours ---------------------------------------------------------------

// Palette index of each colour, CLR_BLACK first.
static const unsigned8_t kPaletteOfColor[] = {
    8, 60, 59, 58, 56, 18, 62, 63,
    16, 53, 19, 17, 21, 12, 54, 23,
    10, 52, 50, 57, 49, 48, 20, 55,
    14, 51, 13, 11, 15, 40, 61, 22,
    45, 47, 43, 42, 41, 44, 46, 9,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
};

unsigned16_t paletteIndex(color_name_t color)
{
    // The table starts at CLR_BLACK, hence the subtraction: CLR_BLACK reads entry 0 and gives
    // palette index 8. The two system window colours lie outside the table, and any other value
    // gives 0.
    if (color >= CLR_BLACK && color <= CLR_BLUE2)
        return kPaletteOfColor[color - CLR_BLACK];
    if (color == CLR_SYS_WIND_FG)
        return 64;
    if (color == CLR_SYS_WIND_BG)
        return 65;
    return 0;
}

// Entry 0 belongs to palette index 8, so readers subtract 8 first. Values are 0xRRGGBB, the order
// in which an HTML colour is written.
const unsigned32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

}  // namespace xlslib_core
