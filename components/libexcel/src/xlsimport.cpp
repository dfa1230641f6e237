// Importing an .xls file into a new workbook, and the colour and orientation
// mappings between the reader and the writer.

#include "xlsConvert.h"
#include "xlsFile.h"

#include <cstdlib>
#include <cstring>

using namespace xlslib_core;

namespace {

// Writer colours of the palette indices 8 to 63 (0: none).
const unsigned8_t kColorOfPalette[56] = {
    1, 40, 17, 28, 14, 27, 25, 29, 9, 12, 6, 11, 23, 13, 32, 16,
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    0, 37, 36, 35, 38, 33, 39, 34, 22, 21, 19, 26, 18, 10, 15, 24,
    5, 20, 4, 3, 2, 31, 7, 8,
};

struct CodeColor {
    int code;
    unsigned8_t color;
};

const CodeColor kCodeColors[] = {
    {1178, 43}, {1715, 26}, {2588, 45}, {2705, 12}, {2963, 11}, {2998, 15}, {2999, 24}, {3118, 39},
    {3260, 2}, {3337, 40}, {3371, 35}, {3498, 36}, {3757, 33}, {3888, 22}, {3990, 32}, {4012, 38},
    {4015, 34}, {4114, 6}, {4238, 25}, {4365, 27}, {4495, 29}, {4628, 23}, {4746, 17}, {4752, 9},
    {4885, 13}, {4921, 20}, {5004, 14}, {5169, 21}, {5275, 37}, {5789, 46}, {5912, 41}, {6047, 48},
    {6174, 47}, {6283, 28}, {6578, 19}, {6580, 18}, {6709, 10}, {7063, 16}, {7230, 7}, {7610, 4},
    {7615, 8}, {7833, 31}, {7992, 5}, {8123, 3},
};

// Reader codes of the writer colours 2 to 56.
const int kCodeOfColor[55] = {
    3260, 8123, 7610, 7992, 4114, 7230, 7615, 4752, 6709, 2963, 2705, 4885, 5004, 2998, 7063, 4746, 6580, 6578,
    4921, 5169, 3888, 4628, 2999, 4238, 1715, 4365, 6283, 4495, 6047, 7833, 3990, 3757, 4015, 3371, 3498, 5275,
    4012, 3118, 3337, 5912, 7833, 1178, 5275, 2588, 5789, 6174, 6047, 4114, 4238, 4365, 4495, 4628, 4752, 4885, 5004,
};

color_name_t paletteColor(int index)
{
    if (index < 8 || index > 63 || index == 40)
        return CLR_NONE;
    return static_cast<color_name_t>(kColorOfPalette[index - 8]);
}

void importStyle(XLSSheet& sheet, unsigned long r, unsigned long c, const xlsWorkBook* book,
                 const st_cell_data& cell)
{
    const st_xf_data* format = xls_cellFormat(book, &cell);
    // A format without a fill pattern has no background, whatever its colours.
    bool filled = format->linecolor >> 26 != 0;
    color_name_t fill = libxlsColor2xlsLibColor(format->groundcolor);
    if (filled && fill != CLR_NONE)
        sheet.setCellBgColor(r, c, fill, FILL_SOLID);
    if (cell.colspan || cell.rowspan) {
        unsigned long lastRow = r + (cell.rowspan ? cell.rowspan - 1 : 0);
        unsigned long lastCol = c + (cell.colspan ? cell.colspan - 1 : 0);
        sheet.setCellMerge(r, c, lastRow, lastCol);
    }
    const st_font_data* font = xls_formatFont(book, format);
    if (font && libxlsColor2xlsLibColor(font->color) != CLR_NONE)
        sheet.setFontColor(r, c, libxlsColor2xlsLibColor(font->color));
    int valign = format->align >> 4 & 0x07;
    sheet.setFontVAlign(r, c, static_cast<valign_option_t>(valign <= 2 ? valign : 1));
    int halign = format->align & 0x07;
    if (halign >= 1 && halign <= 3)
        sheet.setFontHAlign(r, c, static_cast<halign_option_t>(halign));
    const struct {
        int shift;
        border_side_t side;
    } borders[] = {{0, BORDER_LEFT}, {4, BORDER_RIGHT}, {12, BORDER_BOTTOM}, {8, BORDER_TOP}};
    for (const auto& b : borders)
        if (format->linestyle >> b.shift & 0x0F)
            sheet.setCellBorderStyle(r, c, b.side, BORDER_THIN, CLR_BLACK);
    if (font) {
        if (font->flag & 0x02)
            sheet.setFontItalic(r, c, true);
        if (font->bold > 400)
            sheet.setFontBold(r, c, BOLDNESS_BOLD);
        if (font->underline)
            sheet.setFontUnderline(r, c, UNDERLINE_SINGLE);
        sheet.setFontHeight(r, c, font->height / 20);
        if (font->name && font->name[0])
            sheet.setFont(r, c, font->name);
    }
    if (format->rotation)
        sheet.setFontOrientation(r, c, libxlsOrient2xlsLibOrient(format->rotation));
}

void importPlace(XLSSheet& sheet, unsigned long r, unsigned long c, const xlsWorkBook* book,
                 const st_cell_data& cell)
{
    if (xls_isNumber(cell))
        sheet.setNumber(r, c, cell.d);
    else if (cell.str)
        sheet.setText(r, c, cell.str);
    else
        sheet.deleteContent(r, c);   // its own style, not that of the empty places
    importStyle(sheet, r, c, book, cell);
}

// Every place without a cell takes the style of format 0, the same for all:
// it is made once, on a sheet outside the workbook, and the imported sheet
// keeps it as its blank fill instead of storing each empty place.
void fillEmptyPlaces(XLSSheet& sheet, const xlsWorkBook* book, const xlsWorkSheet& ws)
{
    worksheet scratch(sheet.getWorksheet()->book(), std::string());
    XLSSheet probe(&scratch);
    importStyle(probe, 0, 0, book, st_cell_data{});
    const cell_t* styled = scratch.FindCell(0, 0);
    sheet.getWorksheet()->fillBlanks(static_cast<unsigned16_t>(ws.rows.lastrow),
                                     static_cast<unsigned16_t>(ws.rows.lastcol - 1),
                                     styled ? styled->formatIndex() : 0);
}

// Row by row: memory follows the file's cells, however far its last cell lies.
void importSheet(XLSSheet& sheet, const xlsWorkBook* book, const xlsWorkSheet& ws)
{
    if (ws.rows.lastrow < 0 || ws.rows.lastcol <= 0)
        return;
    fillEmptyPlaces(sheet, book, ws);
    xlsRowReader rows(ws);
    for (int r = 0; r <= ws.rows.lastrow; ++r) {
        const st_cell_data* places = rows.row(r);
        for (int c = 0; c < ws.rows.lastcol; ++c) {
            const st_cell_data& cell = places[c];
            if (cell.id != 0 || cell.colspan || cell.rowspan)
                importPlace(sheet, r, c, book, cell);
        }
    }
}

}  // namespace

color_name_t libxlsColor2xlsLibColor(int color)
{
    if (color >= 8 && color <= 63)
        return paletteColor(color);
    // The background index of a fill whose foreground is automatic.
    if ((color & 0x7F) == 64 && color / 128 >= 9 && color / 128 <= 63)
        return paletteColor(color / 128);
    for (const CodeColor& c : kCodeColors)
        if (c.code == color)
            return static_cast<color_name_t>(c.color);
    // Any other fill: its foreground index, the colour a solid fill shows.
    if (color > 63)
        return paletteColor(color & 0x7F);
    return CLR_NONE;
}

int xlsLibColor2libXlsColor(color_name_t color)
{
    if (color >= 2 && color <= 56)
        return kCodeOfColor[color - 2];
    return 0;
}

txtori_option_t libxlsOrient2xlsLibOrient(int rotation)
{
    switch (rotation) {
    case 90: return ORI_90NOCLOCKTXT;
    case 180: return ORI_90CLOCKTXT;
    case 255: return ORI_TOPBOTTOMTXT;
    default: return ORI_NONE;
    }
}

char* convertXlsLibString(xlsWorkBook*, st_cell_data*, unsigned char* record)
{
    if (!record)
        return nullptr;
    char* text = reinterpret_cast<char*>(record) + 9;
    char* copy = strdup(text);
    text[0] = 0;
    return copy;
}

namespace xlsFile {

void XLSFile::importFile(const std::string& path)
{
    xlsWorkBook* book = xls_open(path.c_str(), "iso-8859-15//TRANSLIT");
    if (!book)
        return;
    for (uint32_t i = 0; i < book->sheets.count; ++i) {
        XLSSheet sheet = newSheet(book->sheets.sheet[i].name);
        xlsWorkSheet* ws = xls_getWorkSheet(book, static_cast<int>(i));
        xls_parseWorkSheet(ws);   // a damaged sheet keeps the cells read before the damage
        importSheet(sheet, book, *ws);
        xls_close_WS(ws);
    }
    xls_close(book);
}

}  // namespace xlsFile

void copyXls(const std::string& source, const std::string& target)
{
    xlsFile::XLSFile file(source, xlsFile::OPEN_EXISTING);
    file.save(target);
}
