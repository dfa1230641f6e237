#pragma once
// Conversions around the spreadsheet wrapper: .xls to .xls, CSV and HTML,
// and reading numbers out of CSV fields.

#include "xlslib.h"
#include "xlsreader.h"

#include <sstream>
#include <string>

// Reads the .xls file at source and writes a copy of its values and formats
// to target; the writer's status is not reported.
void copyXls(const std::string& source, const std::string& target);
// Writes the cells of every sheet as ";"-separated CSV. Throws Erreur when a
// file cannot be opened, or after writing when a sheet was damaged.
void copyXlstoCsv(const std::string& xlsPath, const std::string& csvPath);
// Writes the sheets as an HTML page of tables, every text escaped. Throws as
// copyXlstoCsv does.
void copyXlstoHtml(const std::string& xlsPath, const std::string& htmlPath);

// Colours between the reader (palette codes) and the writer (CLR_NONE, 59,
// for no colour).
xlslib_core::color_name_t libxlsColor2xlsLibColor(int color);
int xlsLibColor2libXlsColor(xlslib_core::color_name_t color);
// Text rotation of the reader to the writer's orientation.
xlslib_core::txtori_option_t libxlsOrient2xlsLibOrient(int rotation);
// HTML attributes and inline style of a cell format.
std::string xls_getCellStyle(xlsWorkBook* workbook, st_xf_data* format);
// A malloc'ed copy of the 8-bit text of a LABEL record body (from byte 9),
// which is then emptied; the body must end with a zero byte, as the reader's
// record buffers do. Released with free.
char* convertXlsLibString(xlsWorkBook* workbook, st_cell_data* cell, unsigned char* record);

// True when one value of type T reads from the whole string (leading white
// space allowed, nothing after the value).
template <typename T>
bool is_of_type(const std::string& text)
{
    std::istringstream stream(text);
    T value;
    return (stream >> value) && stream.eof();
}

// Reads one value of type T into out; trailing characters are allowed.
template <typename T>
bool fromString(const std::string& text, T& out)
{
    std::istringstream stream(text);
    return static_cast<bool>(stream >> out);
}

// A number as text with the default six significant digits and a decimal comma.
std::string decimalComma(double value);
