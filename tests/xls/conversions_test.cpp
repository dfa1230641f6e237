// CSV output and input, the .xls to CSV and HTML conversions, the style text
// of a format and the colour and orientation mappings.

#include "testsupport.h"
#include "xlsConvert.h"
#include "xlsFile.h"
#include "xlsfixtures.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace xlslib_core;
using testsupport::TempDir;

namespace {

// Returns the message of the Erreur that f throws, or an empty text if it throws nothing, so a
// comparison with the expected message also fails when no error comes. Exceptions of other types
// pass through to the test framework.
std::string thrown(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Erreur& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(XlsCsv, SaveToCsvLayout)
{
    TempDir dir;
    xlsFile::XLSFile file(dir.file("unused.xls"), xlsFile::CREATE_NEW);
    XLSSheet first = file.newSheet("One");
    first.setNumber(0, 0, 2.5);
    first.setText(0, 1, "a;b");
    first.setText(0, 2, "say \"hi\"");
    first.setNumber(1, 0, 7);
    XLSSheet second = file.newSheet("Two");
    second.setText(0, 0, "é");
    file.saveToCsv(dir.file("out.csv"));
    // Numbers are quoted like texts and take a decimal comma, and inner quotes are doubled. Rows
    // are filled up to the width of their own sheet: the second row has one value in three
    // columns, hence two bare separators, while the second sheet is one column wide. A newline
    // separates rows and sheets, and none follows the last.
    EXPECT_EQ(testsupport::readFile(dir.file("out.csv")), "\"2,5\";\"a;b\";\"say \"\"hi\"\"\"\n\"7\";;\n\"é\"");
    EXPECT_EQ(first.getCellType(1, 2), "Blank");   // reading filled the used range

    // The directory "missing" does not exist, so the output file cannot be created.
    EXPECT_EQ(thrown([&] { file.saveToCsv(dir.file("missing/out.csv")); }), "Erreur de creation du fichier csv");
}

TEST(XlsCsv, OpenCsvFields)
{
    TempDir dir;
    // A field becomes a number just when the whole of it reads as one, with a comma or a point for
    // the decimals. "2,5x" and "1,2,3" therefore stay texts, and so does ",5", which has no digit
    // before the comma. Only \n ends a line, so the \r stays in "5\r" and makes that a text too.
    ASSERT_TRUE(testsupport::writeFile(dir.file("in.csv"), "1;2,5;x;;\"y\"\n2,5x;5\r\n-3;1.25;,5;1,2,3"));
    xlsFile::XLSFile file(dir.file("unused.xls"), xlsFile::CREATE_NEW);
    XLSSheet sheet = file.openCsv2(dir.file("in.csv"), "Imported", ';');
    EXPECT_EQ(file.getNbSheet(), 1);
    EXPECT_EQ(sheet.getName(), "Imported");
    // Numbers are kept as text with a decimal point, so one column of the table serves both kinds
    // of value.
    const struct {
        int row, col;
        const char* type;
        std::string value;
    } cells[] = {
        {0, 0, "Integer", "1"}, {0, 1, "Double", "2.5"}, {0, 2, "String", "x"}, {0, 3, "Blank", ""},
        {0, 4, "String", "y"}, {1, 0, "String", "2,5x"}, {1, 1, "String", "5\r"}, {2, 0, "Integer", "-3"},
        {2, 1, "Double", "1.25"}, {2, 2, "String", ",5"}, {2, 3, "String", "1,2,3"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        // The type is read first because it decides which getter may be called: getLabel throws on
        // a number and getNumberDouble on a text.
        std::string type = sheet.getCellType(c.row, c.col);
        EXPECT_EQ(type, c.type);
        if (type == "String") {
            EXPECT_EQ(sheet.getLabel(c.row, c.col), c.value);
        } else if (type != "Blank") {
            EXPECT_EQ(sheet.getNumberDouble(c.row, c.col), std::stod(c.value));
        }
    }
    // openCsv takes the separator before the sheet name and openCsv2 after it. Both add a sheet to
    // the open file, so the count goes from 1 to 2.
    XLSSheet again = file.openCsv(dir.file("in.csv"), ';', "Again");
    EXPECT_EQ(again.getName(), "Again");
    EXPECT_EQ(file.getNbSheet(), 2);
    EXPECT_EQ(thrown([&] { file.openCsv2(dir.file("none.csv"), "x", ';'); }),
              "ERREUR lors de l'ouverture du fichier csv");
}

TEST(XlsCsv, NumberReading)
{
    // The whole text must be used up: a leading space is skipped, but a trailing one is left over
    // and refuses the text.
    EXPECT_FALSE(is_of_type<int>("12 "));
    EXPECT_TRUE(is_of_type<int>(" 12"));
    EXPECT_FALSE(is_of_type<int>("2.5"));
    EXPECT_TRUE(is_of_type<double>("2.5"));
    EXPECT_FALSE(is_of_type<int>(""));
    // Larger than an int can hold, so it is refused and not clamped.
    EXPECT_FALSE(is_of_type<int>("99999999999"));
    int n = 0;
    // Unlike is_of_type, fromString accepts a number followed by other text and keeps the leading
    // part.
    EXPECT_TRUE(fromString("42abc", n));
    EXPECT_EQ(n, 42);
    EXPECT_EQ(decimalComma(2.5), "2,5");
    // Six significant digits are kept, which turns larger values into the exponent form.
    EXPECT_EQ(decimalComma(1234567.891), "1,23457e+06");
    EXPECT_EQ(decimalComma(-7), "-7");
}

TEST(XlsConversions, XlsToCsv)
{
    TempDir dir;
    copyXlstoCsv(xlstest::fixture("xlwt.xls"), dir.file("out.csv"));
    std::string csv = testsupport::readFile(dir.file("out.csv"));
    // The merged cell "fusion" covers three columns and two rows of a sheet four columns wide.
    // Covered places drop out with their separators, so its first row keeps the text and one
    // separator, and its second row just the separator before the fourth column.
    std::string expected =
        "\"Nom\";\"Zoë Château\";\"жизнь 😀\";\n"
        "\"42\";\"2,5\";\"1,23457e+06\";\"-7\"\n"
        "\"jaune\";\"centre\";\"cadre\";\"souligne\"\n"
        "\"<b>bold</b> & \"\"quoted\"\"\";\"a;b\";\"TRUE\";\n"
        "\"fusion\";\n"
        ";\n";
    EXPECT_EQ(csv.substr(0, expected.size()), expected);
    const std::string tail = "\n\"seul\";;;\n;;;\n;;;\"3,25\"";   // the empty third sheet adds nothing
    EXPECT_EQ(csv.substr(csv.size() - tail.size()), tail);

    // One message serves a source that cannot be read and a target that cannot be created, so all
    // three failures below expect it.
    const std::string openError = "Erreur d'ouverture xls ou de creation du fichier csv (Verifier les chemins)";
    EXPECT_EQ(thrown([&] { copyXlstoCsv(dir.file("missing.xls"), dir.file("x.csv")); }), openError);
    EXPECT_EQ(thrown([&] { copyXlstoCsv(xlstest::fixture("xlwt.xls"), dir.file("no/x.csv")); }), openError);
    EXPECT_EQ(thrown([&] { copyXlstoCsv(xlstest::fixture("cut-half.xls"), dir.file("x.csv")); }), openError);
}

TEST(XlsConversions, XlsToHtmlEscapesEveryText)
{
    TempDir dir;
    // The path goes into the page title, so these characters show that it is escaped like the cell
    // texts.
    std::string source = dir.file("a&b<c>.xls");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(xlstest::fixture("xlwt.xls")), QString::fromStdString(source)));
    copyXlstoHtml(source, dir.file("out.html"));
    std::string html = testsupport::readFile(dir.file("out.html"));
    // Position 0, not merely found: nothing may come before the html tag.
    EXPECT_EQ(html.find("<html>\n<head> <title>" + dir.path() + "/a&amp;b&lt;c&gt;.xls</title> </head>\n<body>"), 0u);
    EXPECT_NE(html.find("<table border=3px cellspacing=0 cellpadding=2 style=\"margin-top : 20px\"><tr>\n<th  colspan=\"4\" "
                        "style=\"text-decoration:underline; font-weight:bold;\">Valeurs</th>\n</tr>\n"),
              std::string::npos);
    EXPECT_NE(html.find(">&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;</td>"), std::string::npos);
    // The counterpart of the escaped text above: the cell's own markup must not reach the page as
    // a tag.
    EXPECT_EQ(html.find("<b>bold"), std::string::npos);
    EXPECT_NE(html.find(">Zoë Château</td>"), std::string::npos);
    EXPECT_NE(html.find(" colspan=3 rowspan=2>fusion</td>"), std::string::npos);
    EXPECT_NE(html.find(">2,5</td>"), std::string::npos);
    EXPECT_NE(html.find(">&nbsp;</td>"), std::string::npos);
    EXPECT_NE(html.find("font-weight: bold; "), std::string::npos);
    const std::string tail = ">Vide</th>\n</tr>\n</table></body>\n</html>";   // the empty sheet: its heading only
    EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
    EXPECT_EQ(thrown([&] { copyXlstoHtml(dir.file("missing.xls"), dir.file("x.html")); }),
              "Erreur d'ouverture xls ou de creation du fichier HTML (Verifier les chemins)");
}

TEST(XlsConversions, StyleTextOfAFormat)
{
    st_xf_data plain{};
    // With no workbook there is no font to look up, so the text has a plain size in pt and no
    // family or colour. A side without a border still gets a 1px line.
    EXPECT_EQ(xls_getCellStyle(nullptr, &plain),
              "height=15px width=50px style= \"  VALIGN=TOP; border-left: 1px solid black; border-right: 1px solid black; "
              "border-top: 1px solid black; border-bottom: 1px solid black; font-size:10pt; background:#FFFFFF; \"");

    // The format takes the full way round: set through the writer, turned into a stream, parsed by
    // the reader and then described. A fault on either side shows up here.
    workbook out;
    cell_t* cell = out.sheet("Sheet1")->label(0, 0, "styled");
    cell->fontbold(BOLDNESS_BOLD);
    cell->fontitalic(true);
    cell->fontunderline(UNDERLINE_SINGLE);
    cell->fontcolor(CLR_RED);
    cell->fillstyle(FILL_SOLID);
    cell->fillfgcolor(CLR_YELLOW);
    cell->halign(HALIGN_CENTER);
    cell->valign(VALIGN_TOP);
    cell->borderstyle(BORDER_LEFT, BORDER_THIN);
    std::vector<uint8_t> stream = out.biffStream();
    xlsWorkBook* book = xls_open_stream(stream.data(), stream.size());
    ASSERT_NE(book, nullptr);
    xlsWorkSheet* sheet = xls_getWorkSheet(book, 0);
    ASSERT_EQ(xls_parseWorkSheet(sheet), 0);
    st_xf_data* format = const_cast<st_xf_data*>(xls_cellFormat(book, xls_cell(sheet, 0, 0)));
    // The thin left border comes out as 2px, which sets it apart from the 1px of the three sides
    // left unset. The font is found this time, so its size is in px and its family is named.
    EXPECT_EQ(xls_getCellStyle(book, format),
              "height=15px width=50px style= \"  VALIGN=TOP; align=center; border-left: 2px solid black; "
              "border-right: 1px solid black; border-top: 1px solid black; border-bottom: 1px solid black; "
              "color:#FF0000;; font-style: italic; font-weight: bold; text-decoration: underline; font-size:10px; "
              "font-family:Arial; background:#FFFF00; \"");
    // The sheet is closed before the workbook it came from.
    xls_close_WS(sheet);
    xls_close(book);
}

TEST(XlsConversions, ColourAndOrientationMaps)
{
    // Several codes may give one colour: 8205 and 8333 both have 13 in their low 7 bits and both
    // give yellow. Those bits do not settle it alone, since 1216 and 8384 both have 64 there, yet
    // one gives white and the other no colour.
    const struct {
        int code;
        color_name_t color;
    } colours[] = {
        {40, CLR_NONE}, {7, CLR_NONE}, {1216, CLR_WHITE}, {8, CLR_BLACK}, {63, CLR_GRAY80}, {24, CLR_PERIWINKLE},
        {3337, CLR_WHITE}, {8123, CLR_OLIVE_GREEN}, {8205, CLR_YELLOW}, {8333, CLR_YELLOW}, {8384, CLR_NONE},
        {0x7FFF, CLR_NONE}, {0, CLR_NONE},
    };
    for (const auto& c : colours)
        EXPECT_EQ(libxlsColor2xlsLibColor(c.code), c.color) << c.code;
    // Black gives 0, the same as no colour, so it could not pass the index check in the loop below
    // and is tested by itself.
    EXPECT_EQ(xlsLibColor2libXlsColor(CLR_BLACK), 0);
    EXPECT_EQ(xlsLibColor2libXlsColor(CLR_YELLOW), 4365);
    EXPECT_EQ(xlsLibColor2libXlsColor(CLR_BLUE2), 5004);
    EXPECT_EQ(xlsLibColor2libXlsColor(CLR_NONE), 0);
    for (int n = 2; n <= 56; ++n) {   // every code names its colour's palette index in its low 7 bits
        // For yellow, 4365 & 0x7F is 13; for CLR_BLUE2, 5004 & 0x7F is 12. The index must fall in
        // the palette range 8 to 63.
        int index = xlsLibColor2libXlsColor(static_cast<color_name_t>(n)) & 0x7F;
        EXPECT_GE(index, 8) << n;
        EXPECT_LE(index, 63) << n;
    }
    // The file counts 90 as a quarter turn counter-clockwise, 180 as a quarter turn clockwise and
    // 255 as stacked letters. An angle in between, such as 45, has no counterpart and gives
    // ORI_NONE.
    EXPECT_EQ(libxlsOrient2xlsLibOrient(90), ORI_90NOCLOCKTXT);
    EXPECT_EQ(libxlsOrient2xlsLibOrient(180), ORI_90CLOCKTXT);
    EXPECT_EQ(libxlsOrient2xlsLibOrient(255), ORI_TOPBOTTOMTXT);
    EXPECT_EQ(libxlsOrient2xlsLibOrient(45), ORI_NONE);
}
