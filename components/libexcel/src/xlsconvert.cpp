// .xls files to CSV and to an HTML page, read with the BIFF8 reader.

#include "xlsConvert.h"
#include "xlsFile.h"

#include <cstdio>
#include <memory>

using namespace xlslib_core;

namespace {

// One deleter serves all three handle types, picked by overload. unique_ptr skips its deleter on
// null, so a file or book that failed to open is not passed to a close function.
struct Closer {
    void operator()(FILE* file) const { std::fclose(file); }
    void operator()(xlsWorkBook* book) const { xls_close(book); }
    void operator()(xlsWorkSheet* sheet) const { xls_close_WS(sheet); }
};
typedef std::unique_ptr<FILE, Closer> File;
typedef std::unique_ptr<xlsWorkBook, Closer> Book;
typedef std::unique_ptr<xlsWorkSheet, Closer> Sheet;

const char* const kDamaged = "Erreur de lecture xls : fichier tronque ou endommage";

void put(FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// A quote inside the text is doubled so that it does not end the field: a"b becomes "a""b".
std::string csvQuoted(const std::string& text)
{
    std::string field = "\"";
    for (char c : text) {
        field += c;
        if (c == '"')
            field += '"';
    }
    return field + "\"";
}

// Null gives an empty string, so the callers need no test for an absent font or sheet name. Bytes
// other than the four special characters pass through unchanged.
std::string htmlEscaped(const char* text)
{
    std::string out;
    for (; text && *text; ++text) {
        switch (*text) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *text; break;
        }
    }
    return out;
}

// Opens both files or throws with the message of the conversion.
void openBoth(const std::string& xlsPath, const std::string& outPath, Book& book, File& out, const char* message)
{
    // Text is requested in ISO-8859-15, and the converters write those bytes with no further
    // conversion. //TRANSLIT is iconv's suffix for approximating characters that the charset
    // lacks.
    book.reset(xls_open(xlsPath.c_str(), "iso-8859-15//TRANSLIT"));
    out.reset(std::fopen(outPath.c_str(), "w"));
    // Both opens are tried before the test, so one message serves either failure, and after a
    // normal return neither pointer is null.
    if (!book || !out) {
        book.reset();
        out.reset();
        throw Erreur(message);
    }
}

// Pads with zeros to six digits, as an HTML colour needs: 255 gives 0000FF, not FF.
std::string hex6(unsigned32_t rgb, bool semicolon)
{
    char text[16];
    std::snprintf(text, sizeof text, semicolon ? "%.6X;" : "%.6X", static_cast<unsigned>(rgb));
    return text;
}

// The palette entry of a colour index counted from 8, or the fallback entry.
unsigned32_t paletteEntry(int index, int fallback)
{
    // Colour index 10 arrives here as 2 and gives 0xFF0000. The fallback is not checked, so it
    // must itself lie in 0 to 55.
    return kDefaultPalette[index >= 0 && index < 56 ? index : fallback];
}

}  // namespace

void copyXlstoCsv(const std::string& xlsPath, const std::string& csvPath)
{
    Book book;
    File file;
    openBoth(xlsPath, csvPath, book, file,
             "Erreur d'ouverture xls ou de creation du fichier csv (Verifier les chemins)");
    bool damaged = false;
    bool firstRow = true;
    for (uint32_t i = 0; i < book->sheets.count; ++i) {
        // Released at the end of each pass, so one parsed sheet is held at a time and it goes
        // before the book it came from.
        Sheet sheet(xls_getWorkSheet(book.get(), static_cast<int>(i)));
        // A parse failure is only noted: the cells read so far are still written, and so are the
        // later sheets.
        damaged |= xls_parseWorkSheet(sheet.get()) != 0;
        xlsRowReader rows(*sheet);
        // lastrow is the last row itself, while lastcol is one past the last column, hence <= here
        // and < in the inner loop.
        for (int r = 0; r <= sheet->rows.lastrow; ++r) {
            // The line break goes before each row except the first of the whole file, so sheets
            // stay on separate lines and the file does not end in a break.
            if (!firstRow)
                std::fputc('\n', file.get());
            firstRow = false;
            const st_cell_data* places = rows.row(r);
            for (int c = 0; c < sheet->rows.lastcol; ++c) {
                const st_cell_data& cell = places[c];
                if (cell.isHidden)
                    continue;
                if (c > 0)
                    std::fputc(';', file.get());
                // A number is quoted too, 3.5 as "3,5". A place with neither number nor text adds
                // nothing after its separator, while an empty text adds a pair of quotes.
                if (xls_isNumber(cell))
                    put(file.get(), "\"" + decimalComma(cell.d) + "\"");
                else if (cell.str)
                    put(file.get(), csvQuoted(cell.str));
                std::fflush(file.get());
            }
        }
    }
    // Closed before the throw, so the caller finds the finished output on disk even when told of
    // the damage.
    file.reset();
    if (damaged)
        throw Erreur(kDamaged);
}

// Builds the attributes of one table cell, from the height to the closing quote of the style; the
// caller writes the tag around them. A null format gives only the fixed size and an otherwise
// empty style.
std::string xls_getCellStyle(xlsWorkBook* workbook, st_xf_data* format)
{
    static const char* const kVAlign[] = {"VALIGN=TOP; ", "VALIGN=MIDDLE; ", "VALIGN=BOTTOM; "};
    static const char* const kHAlign[] = {"", "align=left; ", "align=center; ", "align=right; "};
    std::string style = "height=15px width=50px style= \"  ";
    if (!format)
        return style + "\"";
    // Bits 4 to 6 hold the vertical code and bits 0 to 2 the horizontal one: 0x21 gives 2, bottom,
    // and 1, left. Codes past the tables add nothing.
    int valign = format->align >> 4 & 0x07;
    if (valign <= 2)
        style += kVAlign[valign];
    int halign = format->align & 0x07;
    if (halign <= 3)
        style += kHAlign[halign];
    // Each side has four bits of linestyle. A nonzero group draws 2px and a zero group still draws
    // 1px, so 0x0010 thickens the right side alone.
    const struct {
        int shift;
        const char* side;
    } borders[] = {{0, "border-left"}, {4, "border-right"}, {8, "border-top"}, {12, "border-bottom"}};
    for (const auto& b : borders)
        style += std::string(b.side) + (format->linestyle >> b.shift & 0x0F ? ": 2px" : ": 1px") + " solid black; ";
    const st_font_data* font = xls_formatFont(workbook, format);
    if (font) {
        // Indices 0 to 7 are used as they are and those from 8 are moved down, so 2 and 10 both
        // reach entry 2. Index 64 becomes 56, past the table, and falls back to entry 0, black.
        int color = font->color >= 8 ? font->color - 8 : font->color;
        style += "color:#" + hex6(paletteEntry(color, 0), true) + "; ";
        if (font->flag & 0x02)
            style += "font-style: italic; ";
        // 400 is the normal weight and 700 is bold.
        if (font->bold > 400)
            style += "font-weight: bold; ";
        if (font->underline)
            style += "text-decoration: underline; ";
        // The height is in twentieths of a point, so 200 gives the number 10.
        style += "font-size:" + std::to_string(font->height / 20) + "px; ";
        style += "font-family:" + htmlEscaped(font->name) + "; ";
    } else {
        style += "font-size:10pt; ";
    }
    // The fill goes through the writer's colours and back, which brings the different codes of a
    // fill to one palette index in the low seven bits. Index 10 becomes writer colour 17, then
    // code 4746, whose low bits are 10 again: entry 2, FF0000.
    int v = xlsLibColor2libXlsColor(libxlsColor2xlsLibColor(format->groundcolor));
    // No colour shows white: palette entry 1.
    int entry = 1;
    if (v != 0) {
        entry = v & 0x7F;
        if (entry >= 8)
            entry -= 8;
    }
    style += "background:#" + hex6(paletteEntry(entry, 1), false) + "; ";
    return style + "\"";
}

void copyXlstoHtml(const std::string& xlsPath, const std::string& htmlPath)
{
    Book book;
    File file;
    openBoth(xlsPath, htmlPath, book, file,
             "Erreur d'ouverture xls ou de creation du fichier HTML (Verifier les chemins)");
    bool damaged = false;
    put(file.get(), "<html>\n<head> <title>" + htmlEscaped(xlsPath.c_str()) + "</title> </head>\n<body>");
    for (uint32_t i = 0; i < book->sheets.count; ++i) {
        Sheet sheet(xls_getWorkSheet(book.get(), static_cast<int>(i)));
        damaged |= xls_parseWorkSheet(sheet.get()) != 0;
        put(file.get(), "<table border=3px cellspacing=0 cellpadding=2 style=\"margin-top : 20px\">");
        put(file.get(), "<tr>\n<th  colspan=\"" + std::to_string(sheet->rows.lastcol)
                            + "\" style=\"text-decoration:underline; font-weight:bold;\">"
                            + htmlEscaped(book->sheets.sheet[i].name) + "</th>\n</tr>\n");
        xlsRowReader rows(*sheet);
        for (int r = 0; r <= sheet->rows.lastrow; ++r) {
            put(file.get(), "<tr>");
            const st_cell_data* places = rows.row(r);
            for (int c = 0; c < sheet->rows.lastcol; ++c) {
                const st_cell_data& cell = places[c];
                // A hidden place gets no cell at all; even an empty one would push the rest of the
                // row to the right.
                if (cell.isHidden)
                    continue;
                // The cast only fits the parameter type: xls_getCellStyle reads the format and
                // does not change it.
                std::string td = "<td " + xls_getCellStyle(book.get(), const_cast<st_xf_data*>(xls_cellFormat(book.get(), &cell)));
                if (cell.colspan)
                    td += " colspan=" + std::to_string(cell.colspan);
                if (cell.rowspan)
                    td += " rowspan=" + std::to_string(cell.rowspan);
                td += ">";
                // Absent and empty text both become a non-breaking space, so the table cell still
                // has content.
                if (xls_isNumber(cell))
                    td += decimalComma(cell.d);
                else if (cell.str && cell.str[0])
                    td += htmlEscaped(cell.str);
                else
                    td += "&nbsp;";
                put(file.get(), td + "</td>");
            }
            put(file.get(), "</tr>\n");
        }
        put(file.get(), "</table>");
    }
    put(file.get(), "</body>\n</html>");
    file.reset();
    if (damaged)
        throw Erreur(kDamaged);
}
