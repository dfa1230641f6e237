// Merged ranges reaching the sheet's last row, and a cell far past the
// others: the reader keeps ranges as ranges, clipped to the cells the sheet
// holds, and the import and the CSV and HTML conversions go row by row,
// filling the empty places without storing them.

#include "testsupport.h"
#include "xlsConvert.h"
#include "xlsFile.h"
#include "xlsinputs.h"
#include "xlstestutil.h"

#include <gtest/gtest.h>

using namespace xlslib_core;
using testsupport::TempDir;

namespace {

using xlstest::Book;
using xlstest::Sheet;

std::string saved(workbook& book, const TempDir& dir, const std::string& name)
{
    std::string path = dir.file(name);
    EXPECT_EQ(book.Dump(path), NO_ERRORS);
    return path;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

}  // namespace

TEST(XlsMergedRanges, KeptAsRangesClippedToTheCells)
{
    workbook out;
    xlsinputs::mergedRanges(out, 100);
    out.GetSheet(0)->merge(5, 0, 9, 1);   // wholly below the cells: dropped
    std::vector<uint8_t> stream = out.biffStream();
    Book book(xls_open_stream(stream.data(), stream.size()));
    ASSERT_TRUE(book);
    Sheet sheet(xls_getWorkSheet(book.get(), 0));
    ASSERT_EQ(xls_parseWorkSheet(sheet.get()), 0);
    EXPECT_EQ(sheet->rows.lastrow, 2);
    EXPECT_EQ(sheet->rows.lastcol, 3);
    ASSERT_EQ(sheet->merges.count, 101u);
    const st_merge_data& first = sheet->merges.range[0];
    EXPECT_EQ(first.firstRow, 1);
    EXPECT_EQ(first.lastRow, 2);
    EXPECT_EQ(first.firstCol, 1);
    EXPECT_EQ(first.lastCol, 2);

    // The later whole-sheet ranges hide (1, 1); (0, 0) shows their spans.
    xlsRowReader rows(*sheet);
    const st_cell_data* row0 = rows.row(0);
    EXPECT_EQ(row0[0].isHidden, 0);
    EXPECT_EQ(row0[0].colspan, 3);
    EXPECT_EQ(row0[0].rowspan, 3);
    EXPECT_EQ(row0[2].isHidden, 1);
    EXPECT_EQ(row0[2].d, 2);   // a covered cell keeps its value
    const st_cell_data* row1 = rows.row(1);
    EXPECT_EQ(row1[1].isHidden, 0);   // the first place of a range always shows
    EXPECT_EQ(row1[1].colspan, 2);
    EXPECT_EQ(rows.row(2)[2].isHidden, 1);
}

TEST(XlsMergedRanges, ConversionsAndImportSeeTheClippedRanges)
{
    TempDir dir;
    workbook out;
    xlsinputs::mergedRanges(out, 20);
    std::string path = saved(out, dir, "merged.xls");
    copyXlstoCsv(path, dir.file("merged.csv"));
    // Covered places are left out with their separators.
    EXPECT_EQ(testsupport::readFile(dir.file("merged.csv")), "\"0\"\n;\"4\"\n");
    copyXlstoHtml(path, dir.file("merged.html"));
    std::string html = testsupport::readFile(dir.file("merged.html"));
    EXPECT_EQ(count(html, "<td "), 2u);   // (0, 0) and the first place of the inner range
    EXPECT_EQ(count(html, " colspan=3 rowspan=3>"), 1u);
    EXPECT_EQ(count(html, "<tr>"), 4u);   // the heading and three rows

    xlsFile::XLSFile file(path, xlsFile::OPEN_EXISTING);
    XLSSheet sheet = file.getSheet(0);
    EXPECT_EQ(sheet.getMaxRow(), 2);
    EXPECT_EQ(sheet.getMaxCol(), 2);
    EXPECT_EQ(sheet.getColspan(0, 0), 2);
    EXPECT_EQ(sheet.getRowspan(0, 0), 2);
    EXPECT_EQ(sheet.getWorksheet()->merges().size(), 2u);   // one per first place
}

TEST(XlsFarCell, ImportStoresOnlyTheFilesCells)
{
    TempDir dir;
    workbook out;
    xlsinputs::farCell(out, 65535, 255);
    std::string path = saved(out, dir, "far.xls");
    xlsFile::XLSFile file(path, xlsFile::OPEN_EXISTING);
    XLSSheet sheet = file.getSheet(0);
    EXPECT_EQ(sheet.getMaxRow(), 65535);
    EXPECT_EQ(sheet.getMaxCol(), 255);
    EXPECT_LE(sheet.getWorksheet()->cellCount(), 4u);
    EXPECT_EQ(sheet.getLabel(65535, 255), "far");
    EXPECT_EQ(sheet.getBold(0, 0), BOLDNESS_BOLD);
    EXPECT_EQ(sheet.getCellType(3000, 100), "Blank");
    EXPECT_EQ(sheet.getVAlign(3000, 100), VALIGN_BOTTOM);   // the style of format 0, as every empty place
    EXPECT_EQ(sheet.getVAlign(65535, 255), VALIGN_BOTTOM);
}

TEST(XlsFarCell, CopyWritesTheFilledBlanks)
{
    TempDir dir;
    workbook out;
    xlsinputs::farCell(out, 300, 40);
    std::string copy = dir.file("copy.xls");
    copyXls(saved(out, dir, "far.xls"), copy);
    std::string dump;
    ASSERT_EQ(testsupport::runCommand(std::string(testsupport::debianPython())
                                          + " -c \"import xlrd,sys; s=xlrd.open_workbook(sys.argv[1], formatting_info=True)"
                                            ".sheet_by_index(0); print(s.nrows, s.ncols, s.cell_type(150, 20), s.cell_type(300, 39),"
                                            " s.cell_value(300, 40), s.cell_value(1, 1))\" "
                                          + xlstest::shellQuote(copy),
                                      &dump),
              0);
    EXPECT_EQ(dump, "301 41 6 6 far 2.5\n");   // 6: a blank cell
}

TEST(XlsFarCell, CsvAndHtmlWriteEveryPlace)
{
    TempDir dir;
    workbook far;
    xlsinputs::farCell(far, 4000, 255);   // the conversion flushes after each of a million places
    copyXlstoCsv(saved(far, dir, "far.xls"), dir.file("far.csv"));
    std::string csv = testsupport::readFile(dir.file("far.csv"));
    EXPECT_EQ(count(csv, "\n"), 4000u);
    EXPECT_EQ(count(csv, ";"), 4001u * 255 + 1);   // one inside a text
    EXPECT_EQ(csv.substr(0, 8), "\"a\";;;;;");
    EXPECT_EQ(csv.substr(csv.size() - 7), ";;\"far\"");

    workbook nearer;
    xlsinputs::farCell(nearer, 300, 40);
    copyXlstoHtml(saved(nearer, dir, "nearer.xls"), dir.file("nearer.html"));
    std::string html = testsupport::readFile(dir.file("nearer.html"));
    EXPECT_EQ(count(html, "<tr>"), 302u);
    EXPECT_EQ(count(html, "<td "), 301u * 41);
    EXPECT_EQ(count(html, ">&nbsp;</td>"), 301u * 41 - 4);
    EXPECT_EQ(count(html, ">far</td></tr>\n</table>"), 1u);
}
