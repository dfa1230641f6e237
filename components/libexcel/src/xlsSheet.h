#pragma once
// The spreadsheet wrapper's handle on one worksheet: text (UTF-8), numbers,
// layout, style, and reading a sheet back. Rows run 0 to 65,535 and columns
// 0 to 255; an operation on a place past them does nothing (a setter) or
// throws Erreur (a read-back).

#include "xlslib.h"
#include "xlstext.h"

#include <exception>
#include <string>

// The wrapper's exception: a message returned by what().
class Erreur : public std::exception {
public:
    explicit Erreur(const std::string& message) : m_message(message) {}
    virtual ~Erreur() noexcept {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class XLSSheet {
public:
    // Appends a new empty worksheet with that name to the workbook.
    XLSSheet(const std::string& name, xlslib_core::workbook& workbook);
    // Wraps an existing worksheet, with an empty name; null throws Erreur.
    explicit XLSSheet(xlslib_core::worksheet* sheet);
    virtual ~XLSSheet();

    std::string getName() const;
    xlslib_core::worksheet* getWorksheet() const { return sheet; }

    // Values; each replaces the cell at the place.
    void setText(unsigned long row, unsigned long col, const std::string& text);
    void setNumber(unsigned long row, unsigned long col, double value);
    void setNumber(unsigned long row, unsigned long col, int value);
    void deleteContent(unsigned long row, unsigned long col);
    void setTabNumber(const int* values, unsigned long nbRows, unsigned long nbCols,
                      unsigned long firstRow, unsigned long firstCol);
    void setTabNumber(const double* values, unsigned long nbRows, unsigned long nbCols,
                      unsigned long firstRow, unsigned long firstCol);
    void setTabText(const std::string* texts, unsigned long nbRows, unsigned long nbCols,
                    unsigned long firstRow, unsigned long firstCol);

    // Layout: height in twentieths of a point; width × 42 in 1/256 of a character.
    void setRowHeight(unsigned long row, unsigned long height);
    void setColWidth(unsigned long col, unsigned long width);
    void setCellMerge(unsigned long firstRow, unsigned long firstCol, unsigned long lastRow,
                      unsigned long lastCol);

    // Style of the cell at the place (a blank cell is made where there is none).
    void setCellBgColor(unsigned long row, unsigned long col, xlslib_core::color_name_t color,
                        xlslib_core::fill_option_t fill);
    void setCellBorderStyle(unsigned long row, unsigned long col, xlslib_core::border_side_t side,
                            xlslib_core::border_style_t style, xlslib_core::color_name_t color);
    void setCellFrame(unsigned long row, unsigned long col, xlslib_core::color_name_t color,
                      xlslib_core::border_style_t style);
    void setFontColor(unsigned long row, unsigned long col, xlslib_core::color_name_t color);
    void setFont(unsigned long row, unsigned long col, const std::string& name);
    void setFontHeight(unsigned long row, unsigned long col, unsigned long points);
    void setFontBold(unsigned long row, unsigned long col, xlslib_core::boldness_option_t option);
    void setFontUnderline(unsigned long row, unsigned long col, xlslib_core::underline_option_t option);
    void setFontScript(unsigned long row, unsigned long col, xlslib_core::script_option_t option);
    void setFontItalic(unsigned long row, unsigned long col, bool on);
    void setFontStrikeout(unsigned long row, unsigned long col, bool on);
    void setFontOutline(unsigned long row, unsigned long col, bool on);
    void setFontShadow(unsigned long row, unsigned long col, bool on);
    void setFontHAlign(unsigned long row, unsigned long col, xlslib_core::halign_option_t option);
    void setFontVAlign(unsigned long row, unsigned long col, xlslib_core::valign_option_t option);
    void setFontOrientation(unsigned long row, unsigned long col, xlslib_core::txtori_option_t option);

    // Read-back; reading an empty place leaves a blank cell there.
    std::string getCellType(unsigned long row, unsigned long col);
    std::string getLabel(unsigned long row, unsigned long col);
    double getNumberDouble(unsigned long row, unsigned long col);
    int getNumberInt(unsigned long row, unsigned long col);
    unsigned short getMinRow() const;
    unsigned short getMaxRow() const;
    unsigned short getMinCol() const;
    unsigned short getMaxCol() const;
    bool hasBorderTop(unsigned long row, unsigned long col);
    bool hasBorderRight(unsigned long row, unsigned long col);
    bool hasBorderLeft(unsigned long row, unsigned long col);
    bool hasBorderBottom(unsigned long row, unsigned long col);
    xlslib_core::color_name_t getBgColor(unsigned long row, unsigned long col);
    xlslib_core::color_name_t getFontColor(unsigned long row, unsigned long col);
    std::string getFontName(unsigned long row, unsigned long col);
    unsigned short getFontHeight(unsigned long row, unsigned long col);
    xlslib_core::boldness_option_t getBold(unsigned long row, unsigned long col);
    xlslib_core::underline_option_t getUnderLine(unsigned long row, unsigned long col);
    xlslib_core::script_option_t getScript(unsigned long row, unsigned long col);
    bool IsItalic(unsigned long row, unsigned long col);
    xlslib_core::halign_option_t getHAlign(unsigned long row, unsigned long col);
    xlslib_core::valign_option_t getVAlign(unsigned long row, unsigned long col);
    xlslib_core::txtori_option_t getOrientation(unsigned long row, unsigned long col);
    unsigned short getColspan(unsigned long row, unsigned long col);
    unsigned short getRowspan(unsigned long row, unsigned long col);

private:
    // The cell at the place, made blank when there is none; null past the sheet.
    xlslib_core::cell_t* cellAt(unsigned long row, unsigned long col);
    // The same for a read-back, which throws past the sheet.
    xlslib_core::cell_t* readCell(unsigned long row, unsigned long col, const char* operation);

    std::string name;
    xlslib_core::worksheet* sheet;
};
