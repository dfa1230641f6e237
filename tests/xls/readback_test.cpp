// The read-back operations of XLSSheet and the style record they report.

#include "xlsFile.h"

#include <functional>
#include <gtest/gtest.h>

using namespace xlslib_core;

namespace {

// One row of the table: act prepares a fresh sheet, read turns what the sheet then reports into
// text, and expected is that text. The what field names the row when it fails.
struct ReadBackCase {
    const char* what;
    std::function<void(XLSSheet&)> act;
    std::function<std::string(XLSSheet&)> read;
    std::string expected;
};

// Runs a read and turns its result or its Erreur into text.
std::string attempt(const std::function<std::string(XLSSheet&)>& read, XLSSheet& sheet)
{
    try {
        // A read that throws is an ordinary result here, so a row can expect an error message. The
        // prefix keeps it apart from a text that the sheet returned.
        return read(sheet);
    } catch (const Erreur& e) {
        return std::string("Erreur: ") + e.what();
    }
}

// An int or enum argument fits this overload and the double one equally well, and the call would
// not compile. That is why the table casts such values to long.
std::string str(long v) { return std::to_string(v); }
// std::to_string writes six decimals, so 2.5 is expected as "2.500000".
std::string str(double v) { return std::to_string(v); }

// For rows that read a sheet nobody has written to.
void nothing(XLSSheet&) {}

const std::vector<ReadBackCase>& cases()
{
    // Built on the first call and kept for the whole run. The functions in it capture nothing, so
    // a row carries no state of its own and acts just on the sheet it is given.
    static const std::vector<ReadBackCase> table = {
        {"empty place is blank", nothing, [](XLSSheet& s) { return s.getCellType(4, 4); }, "Blank"},
        {"text cell", [](XLSSheet& s) { s.setText(1, 1, "héllo"); },
         [](XLSSheet& s) { return s.getCellType(1, 1) + "|" + s.getLabel(1, 1); }, "String|héllo"},
        {"emoji round trip", [](XLSSheet& s) { s.setText(1, 1, "a😀b"); },
         [](XLSSheet& s) { return s.getLabel(1, 1); }, "a😀b"},
        {"invalid UTF-8 gives an empty text", [](XLSSheet& s) { s.setText(1, 1, "bad\xff"); },
         [](XLSSheet& s) { return s.getCellType(1, 1) + "|" + s.getLabel(1, 1); }, "String|"},
        {"double cell", [](XLSSheet& s) { s.setNumber(0, 0, 2.5); },
         [](XLSSheet& s) { return s.getCellType(0, 0) + "|" + str(s.getNumberDouble(0, 0)); },
         "Double|2.500000"},
        {"integer cell", [](XLSSheet& s) { s.setNumber(0, 0, 7); },
         [](XLSSheet& s) { return s.getCellType(0, 0) + "|" + str(s.getNumberDouble(0, 0)); },
         "Integer|7.000000"},
        {"getNumberInt truncates toward zero", [](XLSSheet& s) { s.setNumber(0, 0, -2.7); },
         [](XLSSheet& s) { return str(static_cast<long>(s.getNumberInt(0, 0))); }, "-2"},
        {"getNumberInt clamps huge values", [](XLSSheet& s) { s.setNumber(0, 0, 1e300); },
         [](XLSSheet& s) { return str(static_cast<long>(s.getNumberInt(0, 0))); }, "2147483647"},
        {"getLabel of a number", [](XLSSheet& s) { s.setNumber(0, 0, 1.0); },
         [](XLSSheet& s) { return s.getLabel(0, 0); }, "Erreur: Error getLabel : Type lu incorrect"},
        {"getNumberDouble of a text", [](XLSSheet& s) { s.setText(0, 0, "x"); },
         [](XLSSheet& s) { return str(s.getNumberDouble(0, 0)); },
         "Erreur: Error getNumberDouble : Type lu incorrect"},
        {"getNumberInt of a text", [](XLSSheet& s) { s.setText(0, 0, "x"); },
         [](XLSSheet& s) { return str(static_cast<long>(s.getNumberInt(0, 0))); },
         "Erreur: Error getNumberInt : Type lu incorrect"},
        {"getNumberInt of a blank", nothing, [](XLSSheet& s) { return str(static_cast<long>(s.getNumberInt(3, 3))); },
         "Erreur: Error getNumberInt : Type lu incorrect"},
        {"row past the sheet is refused", nothing, [](XLSSheet& s) { return s.getCellType(65536, 0); },
         "Erreur: Error getCellType : cellule hors de la feuille"},
        {"deleteContent leaves a blank", [](XLSSheet& s) { s.setText(0, 0, "x"); s.deleteContent(0, 0); },
         [](XLSSheet& s) { return s.getCellType(0, 0); }, "Blank"},
        {"defaults of a new cell", [](XLSSheet& s) { s.setText(0, 0, "x"); },
         [](XLSSheet& s) {
             // The digits in the middle are, in order, bold, underline, script, italic, horizontal
             // alignment, vertical alignment and orientation. A new cell thus has boldness 2 and
             // vertical alignment 1, and 0 for the rest. Both colours read as 59, and the sum of
             // the four border flags is 0.
             return s.getFontName(0, 0) + "|" + str(static_cast<long>(s.getFontHeight(0, 0))) + "|"
                    + str(static_cast<long>(s.getBold(0, 0))) + str(static_cast<long>(s.getUnderLine(0, 0)))
                    + str(static_cast<long>(s.getScript(0, 0))) + str(static_cast<long>(s.IsItalic(0, 0)))
                    + str(static_cast<long>(s.getHAlign(0, 0))) + str(static_cast<long>(s.getVAlign(0, 0)))
                    + str(static_cast<long>(s.getOrientation(0, 0))) + "|"
                    + str(static_cast<long>(s.getBgColor(0, 0))) + "," + str(static_cast<long>(s.getFontColor(0, 0)))
                    + "|" + str(static_cast<long>(s.hasBorderTop(0, 0) + s.hasBorderRight(0, 0)
                                                  + s.hasBorderLeft(0, 0) + s.hasBorderBottom(0, 0)));
         },
         "Arial|10|2000010|59,59|0"},
        {"font height is given as points x 20", [](XLSSheet& s) { s.setFontHeight(0, 0, 12); },
         [](XLSSheet& s) {
             // The getter gives back the 12 points that were set, while the format stores 12 x 20
             // = 240. Both are read so that a change to one of the two conversions shows.
             return str(static_cast<long>(s.getFontHeight(0, 0))) + "|"
                    + str(static_cast<long>(s.getWorksheet()->FindCell(0, 0)->format().fontHeight));
         },
         "12|240"},
        {"column width is given x 42", [](XLSSheet& s) { s.setColWidth(3, 10); },
         [](XLSSheet& s) { return str(static_cast<long>(s.getWorksheet()->colWidths().at(3))); }, "420"},
        {"row height is given unchanged", [](XLSSheet& s) { s.setRowHeight(3, 300); },
         [](XLSSheet& s) { return str(static_cast<long>(s.getWorksheet()->rowHeights().at(3))); }, "300"},
        {"merge spans on a text cell", [](XLSSheet& s) { s.setText(2, 3, "m"); s.setCellMerge(2, 3, 2, 5); },
         [](XLSSheet& s) {
             // The arguments are first row, first column, last row, last column. A span counts the
             // cells beyond the first: columns 3 to 5 give 2, and the single row gives 0.
             return str(static_cast<long>(s.getColspan(2, 3))) + "," + str(static_cast<long>(s.getRowspan(2, 3)))
                    + "|" + str(static_cast<long>(s.getWorksheet()->merges().size()));
         },
         "2,0|1"},
        {"merge with a negative span makes no range",
         [](XLSSheet& s) { s.setText(2, 3, "m"); s.setCellMerge(2, 3, 1, 5); },
         [](XLSSheet& s) {
             // The last row, 1, lies above the first row, 2. The whole merge is then dropped: the
             // column span stays 0 too, although columns 3 to 5 would be valid by themselves.
             return str(static_cast<long>(s.getColspan(2, 3))) + "," + str(static_cast<long>(s.getRowspan(2, 3)))
                    + "|" + str(static_cast<long>(s.getWorksheet()->merges().size()));
         },
         "0,0|0"},
        {"merge on an empty place reports no span", [](XLSSheet& s) { s.setCellMerge(1, 1, 3, 3); },
         [](XLSSheet& s) {
             // The place held no cell when it was merged. The range is recorded in the worksheet,
             // but the blank cell that the read finds reports a span of 0.
             return s.getCellType(1, 1) + "|" + str(static_cast<long>(s.getColspan(1, 1))) + "|"
                    + str(static_cast<long>(s.getWorksheet()->merges().size()));
         },
         "Blank|0|1"},
        {"border side sets its flag whatever the style",
         [](XLSSheet& s) { s.setCellBorderStyle(0, 0, BORDER_TOP, BORDER_NONE, CLR_BLACK); },
         [](XLSSheet& s) {
             // The flag tells that the side was set, not that a line is drawn: BORDER_NONE still
             // gives 1 for the top, while the untouched bottom stays 0.
             return str(static_cast<long>(s.hasBorderTop(0, 0))) + str(static_cast<long>(s.hasBorderBottom(0, 0)));
         },
         "10"},
        {"a side out of range clears every flag",
         [](XLSSheet& s) {
             // The frame turns all four flags on first, so a sum of 0 afterwards shows that the
             // second call cleared them.
             s.setCellFrame(0, 0, CLR_RED, BORDER_THIN);
             // The value 4 is just past the last of the four sides.
             s.setCellBorderStyle(0, 0, static_cast<border_side_t>(4), BORDER_THIN, CLR_RED);
         },
         [](XLSSheet& s) {
             return str(static_cast<long>(s.hasBorderTop(0, 0) + s.hasBorderRight(0, 0) + s.hasBorderLeft(0, 0)
                                          + s.hasBorderBottom(0, 0)));
         },
         "0"},
        {"a negative side clears every flag and touches nothing else",
         [](XLSSheet& s) {
             s.setCellFrame(0, 0, CLR_RED, BORDER_THIN);
             s.setCellBorderStyle(0, 0, static_cast<border_side_t>(-1), BORDER_THICK, CLR_RED);
         },
         [](XLSSheet& s) {
             // The alignment and orientation digits must still be the defaults of a new cell, 0, 0
             // and 1, which shows that the refused side did not spill into neighbouring fields.
             return str(static_cast<long>(s.hasBorderTop(0, 0) + s.hasBorderRight(0, 0) + s.hasBorderLeft(0, 0)
                                          + s.hasBorderBottom(0, 0)))
                    + "|" + str(static_cast<long>(s.getOrientation(0, 0))) + str(static_cast<long>(s.getHAlign(0, 0)))
                    + str(static_cast<long>(s.getVAlign(0, 0)));
         },
         "0|001"},
        {"a side far below 0 clears every flag",
         [](XLSSheet& s) {
             s.setCellFrame(0, 0, CLR_RED, BORDER_THIN);
             // Far enough below 0 that it must be refused by comparison, and not by luck with
             // whatever lies next to the border data.
             s.setCellBorderStyle(0, 0, static_cast<border_side_t>(-100000000), BORDER_THIN, CLR_RED);
         },
         [](XLSSheet& s) {
             return str(static_cast<long>(s.hasBorderTop(0, 0) + s.hasBorderRight(0, 0) + s.hasBorderLeft(0, 0)
                                          + s.hasBorderBottom(0, 0)));
         },
         "0"},
        {"frame sets all four sides", [](XLSSheet& s) { s.setCellFrame(0, 0, CLR_RED, BORDER_THIN); },
         [](XLSSheet& s) {
             // Each flag adds 1, so 4 means that every side is set.
             return str(static_cast<long>(s.hasBorderTop(0, 0) + s.hasBorderRight(0, 0) + s.hasBorderLeft(0, 0)
                                          + s.hasBorderBottom(0, 0)));
         },
         "4"},
        {"style setters are recorded",
         [](XLSSheet& s) {
             // Each setter gets a value other than the default, so a call without effect, or one
             // that overwrites another's field, changes the text read back.
             s.setCellBgColor(0, 0, CLR_YELLOW, FILL_SOLID);
             s.setFontColor(0, 0, CLR_RED);
             s.setFont(0, 0, "Courier New");
             s.setFontBold(0, 0, BOLDNESS_DOUBLE);
             s.setFontUnderline(0, 0, UNDERLINE_DOUBLE);
             s.setFontScript(0, 0, SCRIPT_SUPER);
             s.setFontItalic(0, 0, true);
             s.setFontHAlign(0, 0, HALIGN_CENTER);
             s.setFontVAlign(0, 0, VALIGN_TOP);
             s.setFontOrientation(0, 0, ORI_TOPBOTTOMTXT);
         },
         [](XLSSheet& s) {
             // Yellow reads as 27 and red as 17. The digits after the font name are double
             // boldness 3, double underline 2, superscript 1, italic 1, centred 2, top 0 and
             // orientation 1.
             return str(static_cast<long>(s.getBgColor(0, 0))) + "," + str(static_cast<long>(s.getFontColor(0, 0)))
                    + "|" + s.getFontName(0, 0) + "|" + str(static_cast<long>(s.getBold(0, 0)))
                    + str(static_cast<long>(s.getUnderLine(0, 0))) + str(static_cast<long>(s.getScript(0, 0)))
                    + str(static_cast<long>(s.IsItalic(0, 0))) + str(static_cast<long>(s.getHAlign(0, 0)))
                    + str(static_cast<long>(s.getVAlign(0, 0))) + str(static_cast<long>(s.getOrientation(0, 0)));
         },
         "27,17|Courier New|3211201"},
        {"setText replaces a bold cell by one in the default format",
         [](XLSSheet& s) { s.setFontBold(0, 0, BOLDNESS_BOLD); s.setText(0, 0, "x"); },
         [](XLSSheet& s) { return str(static_cast<long>(s.getBold(0, 0))); }, "2"},
        {"used range", [](XLSSheet& s) { s.setText(2, 3, "a"); s.setNumber(7, 1, 1); },
         [](XLSSheet& s) {
             // The two cells share the work: (2, 3) gives the first row and the last column, (7,
             // 1) the last row and the first column. No cell may be read before this, since
             // reading an empty place would widen the range.
             return str(static_cast<long>(s.getMinRow())) + "-" + str(static_cast<long>(s.getMaxRow())) + ","
                    + str(static_cast<long>(s.getMinCol())) + "-" + str(static_cast<long>(s.getMaxCol()));
         },
         "2-7,1-3"},
        {"blocks of values", [](XLSSheet& s) {
             // The block is stored row by row: two rows of three from (10, 1) put 1 2 3 in row 10
             // and 4 5 6 in row 11.
             const int ints[] = {1, 2, 3, 4, 5, 6};
             const std::string texts[] = {"a", "b"};
             s.setTabNumber(ints, 2, 3, 10, 1);
             s.setTabText(texts, 1, 2, 20, 0);
         },
         [](XLSSheet& s) {
             // Reading the corners tells a row-by-row fill from a column-by-column one: the
             // expected 1, 3, 4, 6 would become 1, 5, 2, 6 if the order were swapped.
             return str(static_cast<long>(s.getNumberInt(10, 1))) + str(static_cast<long>(s.getNumberInt(10, 3)))
                    + str(static_cast<long>(s.getNumberInt(11, 1))) + str(static_cast<long>(s.getNumberInt(11, 3)))
                    + s.getLabel(20, 0) + s.getLabel(20, 1);
         },
         "1346ab"},
    };
    return table;
}

}  // namespace

TEST(XlsReadBack, Table)
{
    for (const ReadBackCase& c : cases()) {
        // A new file and sheet for each row, so cells, formats and the used range left by one row
        // cannot change the result of the next.
        xlsFile::XLSFile file("unused.xls", xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Sheet1");
        c.act(sheet);
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(attempt(c.read, sheet), c.expected) << c.what;
    }
}

TEST(XlsReadBack, ReadingAnEmptyPlaceLeavesABlankCell)
{
    xlsFile::XLSFile file("unused.xls", xlsFile::CREATE_NEW);
    XLSSheet sheet = file.newSheet("Sheet1");
    // FindCell looks without creating, so it can show the state before and after. It must come
    // before getCellType, which puts a blank cell in the empty place.
    EXPECT_EQ(sheet.getWorksheet()->FindCell(5, 6), nullptr);
    EXPECT_EQ(sheet.getCellType(5, 6), "Blank");
    EXPECT_NE(sheet.getWorksheet()->FindCell(5, 6), nullptr);
    // The cell made by the read counts as used, so the range now reaches row 5 although nothing
    // was written.
    EXPECT_EQ(sheet.getMaxRow(), 5);
}

TEST(XlsReadBack, SheetHandles)
{
    xlsFile::XLSFile file("unused.xls", xlsFile::CREATE_NEW);
    file.newSheet("First");
    EXPECT_EQ(file.getNbSheet(), 1);
    // A handle fetched by index does not carry the sheet's name, even though the sheet was created
    // as "First".
    EXPECT_EQ(file.getSheet(0).getName(), "");
    // The handle written through is a temporary. The text is still there through the next one, so
    // handles refer to the sheet and do not hold its cells.
    file.getSheet(0).setText(0, 0, "through a copy");
    EXPECT_EQ(file.getSheet(0).getLabel(0, 0), "through a copy");
    try {
        // With one sheet, index 1 is the first that must be refused.
        file.getSheet(1);
        FAIL() << "a missing sheet must throw";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "Error creation XLSSheet : la feuille demandee n existe pas");
    }
    // The cast gives the null pointer the type worksheet*, which selects the constructor meant
    // here. That constructor must refuse null when the handle is made, before a method can use it.
    EXPECT_THROW(XLSSheet(static_cast<worksheet*>(nullptr)), Erreur);
}
