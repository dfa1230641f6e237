// CSV output of a workbook and CSV input into a new sheet.

#include "xlsConvert.h"
#include "xlsFile.h"

#include <cstdio>
#include <memory>

// The stream keeps its default of six significant digits: 3.14159265 gives 3,14159. A value
// printed without a point, such as 12, gets no comma.
std::string decimalComma(double value)
{
    std::ostringstream stream;
    stream << value;
    std::string text = stream.str();
    std::string::size_type dot = text.find('.');
    if (dot != std::string::npos)
        text[dot] = ',';
    return text;
}

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
typedef std::unique_ptr<FILE, FileCloser> File;

// A CSV field in double quotes, an embedded quote doubled.
void writeQuoted(FILE* file, const std::string& text)
{
    std::string field = "\"";
    for (char c : text) {
        field += c;
        if (c == '"')
            field += '"';
    }
    field += '"';
    std::fwrite(field.data(), 1, field.size(), file);
}

// Stores one CSV field: integers, floating numbers (also with a decimal
// comma), else text.
void storeField(XLSSheet& sheet, unsigned long row, unsigned long col, const std::string& field)
{
    int integer;
    double floating;
    // Integers are tried first so that 12 is stored as an integer and not as a double. The
    // conversion result is tested as well, so a field that fails it moves on to the next kind.
    if (is_of_type<int>(field) && fromString(field, integer)) {
        sheet.setNumber(row, col, integer);
        return;
    }
    if (is_of_type<double>(field) && fromString(field, floating)) {
        sheet.setNumber(row, col, floating);
        return;
    }
    std::string::size_type comma = field.find(',');
    if (comma == std::string::npos || comma == 0) {
        sheet.setText(row, col, field);
        return;
    }
    // Both sides of the first comma must be integers: 12,5 becomes 12.5 and is stored as a number.
    // A field with no comma, or one that starts with it, has already gone in as text.
    if (is_of_type<int>(field.substr(0, comma)) && is_of_type<int>(field.substr(comma + 1))) {
        std::string dotted = field;
        dotted[comma] = '.';
        if (fromString(dotted, floating)) {
            sheet.setNumber(row, col, floating);
            return;
        }
    }
    sheet.setText(row, col, field);
}

}  // namespace

namespace xlsFile {

void XLSFile::saveToCsv(const std::string& path)
{
    File file(std::fopen(path.c_str(), "w"));
    if (!file)
        throw Erreur("Erreur de creation du fichier csv");
    bool firstRow = true;
    for (int i = 0; i < nbSheet; ++i) {
        // Sheets are numbered without gaps, so the first null means there are no more.
        xlslib_core::worksheet* ws = workbook.GetSheet(static_cast<xlslib_core::unsigned16_t>(i));
        if (!ws)
            break;
        XLSSheet sheet(ws);
        // The limits are taken once, before reading: getCellType leaves blank cells in empty
        // places, but only inside these limits. Both are inclusive and are 0 for an empty sheet,
        // which therefore still gives one empty line.
        unsigned long maxRow = sheet.getMaxRow();
        unsigned long maxCol = sheet.getMaxCol();
        for (unsigned long r = 0; r <= maxRow; ++r) {
            if (!firstRow)
                std::fputc('\n', file.get());
            firstRow = false;
            for (unsigned long c = 0; c <= maxCol; ++c) {
                if (c > 0)
                    std::fputc(';', file.get());
                // Any other type, such as a blank cell, leaves the space between its separators
                // empty.
                std::string type = sheet.getCellType(r, c);
                if (type == "Double")
                    writeQuoted(file.get(), decimalComma(sheet.getNumberDouble(r, c)));
                else if (type == "Integer")
                    writeQuoted(file.get(), std::to_string(sheet.getNumberInt(r, c)));
                else if (type == "String")
                    writeQuoted(file.get(), sheet.getLabel(r, c));
                std::fflush(file.get());
            }
        }
    }
}

XLSSheet XLSFile::openCsv2(const std::string& csvPath, const std::string& sheetName, char separator)
{
    XLSSheet sheet = newSheet(sheetName);
    File file(std::fopen(csvPath.c_str(), "r"));
    if (!file)
        throw Erreur("ERREUR lors de l'ouverture du fichier csv");
    unsigned long row = 0, col = 0;
    // An int, not a char, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(file.get())) != EOF) {
        // A separator met here stands for an empty field: the column moves on and nothing is
        // stored. In a;;b the first separator ends the field a, the second is counted here, and b
        // lands in column 2.
        if (c == separator) {
            ++col;
            continue;
        }
        if (c == '\n') {
            ++row;
            col = 0;
            continue;
        }
        std::string field;
        // Quotes are dropped wherever they stand, so "3,5" reaches storeField as 3,5 and becomes
        // the number 3.5.
        for (; c != EOF && c != separator && c != '\n'; c = std::fgetc(file.get()))
            if (c != '"')
                field += static_cast<char>(c);
        storeField(sheet, row, col, field);
        ++col;
        // The inner loop has already consumed the line break that ended the field, so the row must
        // advance here; the outer loop will not see that character.
        if (c == '\n') {
            ++row;
            col = 0;
        }
        if (c == EOF)
            break;
    }
    return sheet;
}

// Same as openCsv2, with the separator and the sheet name in the other order.
XLSSheet XLSFile::openCsv(const std::string& csvPath, char separator, const std::string& sheetName)
{
    return openCsv2(csvPath, sheetName, separator);
}

}  // namespace xlsFile
