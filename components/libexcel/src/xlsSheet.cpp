#include "xlsSheet.h"

#include <cmath>
#include <limits>

using namespace xlslib_core;

namespace {

// Places past the sheet are refused rather than wrapped onto another cell.
bool inSheet(unsigned long row, unsigned long col)
{
    return row < MAX_ROWS && col < MAX_COLUMNS;
}

const char* const kBadType = " : Type lu incorrect";

// Calls one style setter on a cell, when there is one.
template <typename T, typename Value>
void apply(cell_t* cell, void (cell_t::*set)(T), Value value)
{
    if (cell)
        (cell->*set)(value);
}

}  // namespace

XLSSheet::XLSSheet(const std::string& name, workbook& workbook)
    : name(name), sheet(workbook.sheet(name))
{
}

XLSSheet::XLSSheet(worksheet* sheet) : sheet(sheet)
{
    if (!sheet)
        throw Erreur("Error creation XLSSheet : la feuille demandee n existe pas");
}

XLSSheet::~XLSSheet() = default;

std::string XLSSheet::getName() const
{
    return name;
}

cell_t* XLSSheet::cellAt(unsigned long row, unsigned long col)
{
    if (!inSheet(row, col))
        return nullptr;
    return sheet->FindCellOrMakeBlank(static_cast<unsigned16_t>(row), static_cast<unsigned16_t>(col));
}

cell_t* XLSSheet::readCell(unsigned long row, unsigned long col, const char* operation)
{
    cell_t* cell = cellAt(row, col);
    if (!cell)
        throw Erreur(std::string("Error ") + operation + " : cellule hors de la feuille");
    return cell;
}

// ---- values -----------------------------------------------------------------------

void XLSSheet::setText(unsigned long row, unsigned long col, const std::string& text)
{
    if (!inSheet(row, col))
        return;
    thread_local std::u16string units;   // reused: no allocation per cell
    utf8ToUtf16(text, units);   // text that does not convert gives an empty cell
    sheet->label(static_cast<unsigned16_t>(row), static_cast<unsigned16_t>(col), units);
}

void XLSSheet::setNumber(unsigned long row, unsigned long col, double value)
{
    if (inSheet(row, col))
        sheet->number(static_cast<unsigned16_t>(row), static_cast<unsigned16_t>(col), value);
}

void XLSSheet::setNumber(unsigned long row, unsigned long col, int value)
{
    if (inSheet(row, col))
        sheet->number(static_cast<unsigned16_t>(row), static_cast<unsigned16_t>(col), value);
}

void XLSSheet::deleteContent(unsigned long row, unsigned long col)
{
    if (inSheet(row, col))
        sheet->blank(static_cast<unsigned16_t>(row), static_cast<unsigned16_t>(col));
}

void XLSSheet::setTabNumber(const int* values, unsigned long nbRows, unsigned long nbCols,
                            unsigned long firstRow, unsigned long firstCol)
{
    for (unsigned long i = 0; i < nbRows; ++i)
        for (unsigned long j = 0; j < nbCols; ++j)
            setNumber(firstRow + i, firstCol + j, values[i * nbCols + j]);
}

void XLSSheet::setTabNumber(const double* values, unsigned long nbRows, unsigned long nbCols,
                            unsigned long firstRow, unsigned long firstCol)
{
    for (unsigned long i = 0; i < nbRows; ++i)
        for (unsigned long j = 0; j < nbCols; ++j)
            setNumber(firstRow + i, firstCol + j, values[i * nbCols + j]);
}

void XLSSheet::setTabText(const std::string* texts, unsigned long nbRows, unsigned long nbCols,
                          unsigned long firstRow, unsigned long firstCol)
{
    for (unsigned long i = 0; i < nbRows; ++i)
        for (unsigned long j = 0; j < nbCols; ++j)
            setText(firstRow + i, firstCol + j, texts[i * nbCols + j]);
}

// ---- layout -----------------------------------------------------------------------

void XLSSheet::setRowHeight(unsigned long row, unsigned long height)
{
    if (row < MAX_ROWS)
        sheet->rowheight(static_cast<unsigned16_t>(row), static_cast<unsigned16_t>(height));
}

void XLSSheet::setColWidth(unsigned long col, unsigned long width)
{
    if (col < MAX_COLUMNS)
        sheet->colwidth(static_cast<unsigned16_t>(col), static_cast<unsigned16_t>(width * 42));
}

void XLSSheet::setCellMerge(unsigned long firstRow, unsigned long firstCol, unsigned long lastRow,
                            unsigned long lastCol)
{
    cell_t* cell = cellAt(firstRow, firstCol);
    if (!cell || !inSheet(lastRow, lastCol))
        return;
    if (lastRow < firstRow || lastCol < firstCol) {
        cell->setSpans(0, 0);
        return;
    }
    sheet->merge(static_cast<unsigned16_t>(firstRow), static_cast<unsigned16_t>(firstCol),
                 static_cast<unsigned16_t>(lastRow), static_cast<unsigned16_t>(lastCol));
    cell->setSpans(static_cast<unsigned16_t>(lastCol - firstCol), static_cast<unsigned16_t>(lastRow - firstRow));
}

// ---- style ------------------------------------------------------------------------

void XLSSheet::setCellBgColor(unsigned long row, unsigned long col, color_name_t color, fill_option_t fill)
{
    if (cell_t* cell = cellAt(row, col)) {
        cell->fillstyle(fill);
        cell->fillfgcolor(color);
    }
}

void XLSSheet::setCellBorderStyle(unsigned long row, unsigned long col, border_side_t side,
                                  border_style_t style, color_name_t color)
{
    if (cell_t* cell = cellAt(row, col)) {
        cell->borderstyle(side, style);
        cell->bordercolor(side, color);
    }
}

void XLSSheet::setCellFrame(unsigned long row, unsigned long col, color_name_t color, border_style_t style)
{
    for (border_side_t side : {BORDER_LEFT, BORDER_RIGHT, BORDER_BOTTOM, BORDER_TOP})
        setCellBorderStyle(row, col, side, style, color);
}

void XLSSheet::setFontColor(unsigned long row, unsigned long col, color_name_t color)
{
    apply(cellAt(row, col), &cell_t::fontcolor, color);
}

void XLSSheet::setFont(unsigned long row, unsigned long col, const std::string& name)
{
    apply(cellAt(row, col), &cell_t::fontname, name);
}

void XLSSheet::setFontHeight(unsigned long row, unsigned long col, unsigned long points)
{
    if (cell_t* cell = cellAt(row, col))
        cell->fontheight(static_cast<unsigned16_t>(points * 20));
}

void XLSSheet::setFontBold(unsigned long row, unsigned long col, boldness_option_t option)
{
    apply(cellAt(row, col), &cell_t::fontbold, option);
}

void XLSSheet::setFontUnderline(unsigned long row, unsigned long col, underline_option_t option)
{
    apply(cellAt(row, col), &cell_t::fontunderline, option);
}

void XLSSheet::setFontScript(unsigned long row, unsigned long col, script_option_t option)
{
    apply(cellAt(row, col), &cell_t::fontscript, option);
}

void XLSSheet::setFontItalic(unsigned long row, unsigned long col, bool on)
{
    apply(cellAt(row, col), &cell_t::fontitalic, on);
}

void XLSSheet::setFontStrikeout(unsigned long row, unsigned long col, bool on)
{
    apply(cellAt(row, col), &cell_t::fontstrikeout, on);
}

void XLSSheet::setFontOutline(unsigned long row, unsigned long col, bool on)
{
    apply(cellAt(row, col), &cell_t::fontoutline, on);
}

void XLSSheet::setFontShadow(unsigned long row, unsigned long col, bool on)
{
    apply(cellAt(row, col), &cell_t::fontshadow, on);
}

void XLSSheet::setFontHAlign(unsigned long row, unsigned long col, halign_option_t option)
{
    apply(cellAt(row, col), &cell_t::halign, option);
}

void XLSSheet::setFontVAlign(unsigned long row, unsigned long col, valign_option_t option)
{
    apply(cellAt(row, col), &cell_t::valign, option);
}

void XLSSheet::setFontOrientation(unsigned long row, unsigned long col, txtori_option_t option)
{
    apply(cellAt(row, col), &cell_t::orientation, option);
}

// ---- read-back --------------------------------------------------------------------

std::string XLSSheet::getCellType(unsigned long row, unsigned long col)
{
    return readCell(row, col, "getCellType")->kindName();
}

std::string XLSSheet::getLabel(unsigned long row, unsigned long col)
{
    cell_t* cell = readCell(row, col, "getLabel");
    if (cell->kind() != CELL_STRING)
        throw Erreur(std::string("Error getLabel") + kBadType);
    std::string text;
    const workbook& book = sheet->book();
    utf16ToUtf8(book.stringText(cell->textIndex()), book.stringUnits(cell->textIndex()), text);
    return text;
}

double XLSSheet::getNumberDouble(unsigned long row, unsigned long col)
{
    cell_t* cell = readCell(row, col, "getNumberDouble");
    if (cell->kind() != CELL_DOUBLE && cell->kind() != CELL_INTEGER)
        throw Erreur(std::string("Error getNumberDouble") + kBadType);
    return cell->number();
}

int XLSSheet::getNumberInt(unsigned long row, unsigned long col)
{
    cell_t* cell = readCell(row, col, "getNumberInt");
    if (cell->kind() != CELL_DOUBLE && cell->kind() != CELL_INTEGER)
        throw Erreur(std::string("Error getNumberInt") + kBadType);
    double value = std::trunc(cell->number());
    // Values outside int are clamped rather than left to an undefined conversion.
    if (std::isnan(value))
        return 0;
    if (value <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

unsigned short XLSSheet::getMinRow() const { return sheet->GetMinRow(); }
unsigned short XLSSheet::getMaxRow() const { return sheet->GetMaxRow(); }
unsigned short XLSSheet::getMinCol() const { return sheet->GetMinCol(); }
unsigned short XLSSheet::getMaxCol() const { return sheet->GetMaxCol(); }

bool XLSSheet::hasBorderTop(unsigned long row, unsigned long col)
{
    return readCell(row, col, "hasBorderTop")->format().borderFlag[BORDER_TOP];
}

bool XLSSheet::hasBorderRight(unsigned long row, unsigned long col)
{
    return readCell(row, col, "hasBorderRight")->format().borderFlag[BORDER_RIGHT];
}

bool XLSSheet::hasBorderLeft(unsigned long row, unsigned long col)
{
    return readCell(row, col, "hasBorderLeft")->format().borderFlag[BORDER_LEFT];
}

bool XLSSheet::hasBorderBottom(unsigned long row, unsigned long col)
{
    return readCell(row, col, "hasBorderBottom")->format().borderFlag[BORDER_BOTTOM];
}

color_name_t XLSSheet::getBgColor(unsigned long row, unsigned long col)
{
    return static_cast<color_name_t>(readCell(row, col, "getBgColor")->format().bgColor);
}

color_name_t XLSSheet::getFontColor(unsigned long row, unsigned long col)
{
    return static_cast<color_name_t>(readCell(row, col, "getFontColor")->format().fontColor);
}

std::string XLSSheet::getFontName(unsigned long row, unsigned long col)
{
    return sheet->book().fontName(readCell(row, col, "getFontName")->format().fontName);
}

unsigned short XLSSheet::getFontHeight(unsigned long row, unsigned long col)
{
    return readCell(row, col, "getFontHeight")->format().fontHeight / 20;
}

boldness_option_t XLSSheet::getBold(unsigned long row, unsigned long col)
{
    return static_cast<boldness_option_t>(readCell(row, col, "getBold")->format().boldness);
}

underline_option_t XLSSheet::getUnderLine(unsigned long row, unsigned long col)
{
    return static_cast<underline_option_t>(readCell(row, col, "getUnderLine")->format().underline);
}

script_option_t XLSSheet::getScript(unsigned long row, unsigned long col)
{
    return static_cast<script_option_t>(readCell(row, col, "getScript")->format().script);
}

bool XLSSheet::IsItalic(unsigned long row, unsigned long col)
{
    return readCell(row, col, "IsItalic")->format().italic;
}

halign_option_t XLSSheet::getHAlign(unsigned long row, unsigned long col)
{
    return static_cast<halign_option_t>(readCell(row, col, "getHAlign")->format().halign);
}

valign_option_t XLSSheet::getVAlign(unsigned long row, unsigned long col)
{
    return static_cast<valign_option_t>(readCell(row, col, "getVAlign")->format().valign);
}

txtori_option_t XLSSheet::getOrientation(unsigned long row, unsigned long col)
{
    return static_cast<txtori_option_t>(readCell(row, col, "getOrientation")->format().orientation);
}

unsigned short XLSSheet::getColspan(unsigned long row, unsigned long col)
{
    cell_t* cell = readCell(row, col, "getColspan");
    return cell->kind() == CELL_BLANK ? 0 : cell->colspan();
}

unsigned short XLSSheet::getRowspan(unsigned long row, unsigned long col)
{
    cell_t* cell = readCell(row, col, "getRowspan");
    return cell->kind() == CELL_BLANK ? 0 : cell->rowspan();
}
