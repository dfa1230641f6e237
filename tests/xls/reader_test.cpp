// The BIFF8 reader and the import on files from writers nobody here wrote
// (xlwt, gnumeric), on damaged copies of them, and on streams with values
// that point outside the file.

#include "testsupport.h"
#include "xlsConvert.h"
#include "xlsFile.h"
#include "xlsfixtures.h"
#include "xlstestutil.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace xlslib_core;

namespace {

using xlstest::Book;
using xlstest::Sheet;

// A place of the sheet's table as the conversions see it (merges applied).
st_cell_data cellAt(xlsWorkSheet* sheet, int row, int col)
{
    // The cell is handed back by value because the row reader dies on return. Callers still read
    // str afterwards, so the text has to belong to something that outlives the reader. Row and
    // column count from zero and are not checked here, so the sheet must have been parsed and the
    // place must lie inside its table.
    xlsRowReader rows(*sheet);
    return rows.row(row)[col];
}

std::vector<uint8_t> streamOf(workbook& book)
{
    return book.biffStream();
}

// Replaces the body of the first record with that id (the length is kept).
void patchRecord(std::vector<uint8_t>& stream, uint16_t id, size_t offset, const std::vector<uint8_t>& bytes)
{
    // Walks the stream record by record: two bytes of id, two bytes of length, both little-endian,
    // then the body. Stopping when fewer than four bytes are left keeps the header reads inside
    // the vector.
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        uint16_t rid = static_cast<uint16_t>(stream[at] | stream[at + 1] << 8);
        size_t length = stream[at + 2] | stream[at + 3] << 8;
        if (rid == id) {
            // The offset counts from the start of the body, after the four header bytes. The
            // caller must keep offset plus bytes within that body, since the length field stays as
            // it was and the following record would be overwritten. An empty list changes nothing
            // and just proves that the record exists.
            std::copy(bytes.begin(), bytes.end(), stream.begin() + at + 4 + offset);
            return;
        }
        at += 4 + length;
    }
    // This failure is not fatal: the test goes on with an unpatched stream, and its later checks
    // may fail as well.
    ADD_FAILURE() << "no record " << id;
}

}  // namespace

class XlsReaderFixtures : public ::testing::Test {
protected:
    static std::string path(const std::string& name) { return xlstest::fixture(name); }
};

TEST_F(XlsReaderFixtures, ReadsValuesTextsAndFormatsOfBothWriters)
{
    // Both files must satisfy the same expectations, so their content has to stay identical. The
    // trace names the file in a failure message.
    for (const char* name : {"xlwt.xls", "gnumeric.xls"}) {
        SCOPED_TRACE(name);
        // The charset asked for has no Cyrillic letters and no emoji, yet the texts below are
        // expected in full as UTF-8. The argument must therefore not narrow what the reader
        // returns.
        Book book(xls_open(path(name).c_str(), "iso-8859-15//TRANSLIT"));
        ASSERT_TRUE(book);
        ASSERT_EQ(book->sheets.count, 3u);
        EXPECT_STREQ(book->sheets.sheet[1].name, "Deuxième");
        Sheet sheet(xls_getWorkSheet(book.get(), 0));
        ASSERT_EQ(xls_parseWorkSheet(sheet.get()), 0);
        // The two limits are counted differently: lastrow is the index of the last row, so 7 means
        // eight rows, while lastcol is one past the last column, so 4 means columns 0 to 3.
        EXPECT_EQ(sheet->rows.lastrow, 7);
        EXPECT_EQ(sheet->rows.lastcol, 4);
        EXPECT_STREQ(cellAt(sheet.get(), 0, 1).str, "Zoë Château");
        EXPECT_STREQ(cellAt(sheet.get(), 0, 2).str, "жизнь 😀");
        EXPECT_TRUE(xls_isNumber(cellAt(sheet.get(), 1, 0)));
        EXPECT_EQ(cellAt(sheet.get(), 1, 0).d, 42);
        EXPECT_EQ(cellAt(sheet.get(), 1, 1).d, 2.5);
        EXPECT_EQ(cellAt(sheet.get(), 1, 2).d, 1234567.891);
        EXPECT_EQ(cellAt(sheet.get(), 1, 3).d, -7);
        EXPECT_STREQ(cellAt(sheet.get(), 3, 2).str, "TRUE");
        // A BIFF8 record body holds at most 8224 bytes, so this text has to be joined from more
        // than one record. The Cyrillic text below does the same with two bytes per character:
        // 5000 letters make 10,000 bytes.
        EXPECT_EQ(std::string(cellAt(sheet.get(), 6, 0).str), std::string(10000, 'x'));
        std::string cyrillic;
        for (int i = 0; i < 5000; ++i)
            cyrillic += "ж";
        EXPECT_EQ(std::string(cellAt(sheet.get(), 7, 0).str), cyrillic);

        // The spans count the whole area: three columns and two rows from (4,0) cover rows 4 to 5
        // and columns 0 to 2. Its last corner (5,2) must then be marked hidden, so that a
        // conversion does not print it again.
        st_cell_data merged = cellAt(sheet.get(), 4, 0);
        EXPECT_EQ(merged.colspan, 3);
        EXPECT_EQ(merged.rowspan, 2);
        EXPECT_EQ(cellAt(sheet.get(), 5, 2).isHidden, 1);

        // A cell leads to its font in two steps: its format index selects an XF entry, and that
        // entry's font index selects the font. The weight 700 is bold, and below, flag bit 0x02 is
        // italic and colour 10 is the palette's red.
        const st_font_data* bold = xls_formatFont(book.get(), xls_cellFormat(book.get(), xls_cell(sheet.get(), 0, 0)));
        ASSERT_NE(bold, nullptr);
        EXPECT_EQ(bold->bold, 700);
        const st_font_data* italic = xls_formatFont(book.get(), xls_cellFormat(book.get(), xls_cell(sheet.get(), 0, 1)));
        ASSERT_NE(italic, nullptr);
        EXPECT_TRUE(italic->flag & 0x02);
        EXPECT_EQ(italic->color, 10);
        // The low three bits hold the horizontal alignment and the vertical one starts at bit 4,
        // so 0x02 reads as horizontal 2 and vertical 0.
        EXPECT_EQ(xls_cellFormat(book.get(), xls_cell(sheet.get(), 2, 1))->align, 0x02);   // centre, top

        // A sheet without cells parses successfully. Its lastrow is -1, as 0 would mean that row 0
        // is there. With three sheets the valid indices are 0 to 2, so 3 and -1 must both give
        // null.
        Sheet empty(xls_getWorkSheet(book.get(), 2));
        EXPECT_EQ(xls_parseWorkSheet(empty.get()), 0);
        EXPECT_EQ(empty->rows.lastrow, -1);
        EXPECT_EQ(empty->rows.lastcol, 0);
        EXPECT_EQ(xls_getWorkSheet(book.get(), 3), nullptr);
        EXPECT_EQ(xls_getWorkSheet(book.get(), -1), nullptr);
    }
}

TEST_F(XlsReaderFixtures, ImportKeepsValuesStylesMergesAndText)
{
    for (const char* name : {"xlwt.xls", "gnumeric.xls"}) {
        SCOPED_TRACE(name);
        xlsFile::XLSFile file(path(name), xlsFile::OPEN_EXISTING);
        // Fatal on purpose, as the lines below take sheets 0 and 1 from this file.
        ASSERT_EQ(file.getNbSheet(), 3);
        XLSSheet sheet = file.getSheet(0);
        EXPECT_EQ(sheet.getLabel(0, 0), "Nom");
        EXPECT_EQ(sheet.getBold(0, 0), BOLDNESS_BOLD);
        EXPECT_EQ(sheet.getLabel(0, 1), "Zoë Château");
        EXPECT_TRUE(sheet.IsItalic(0, 1));
        EXPECT_EQ(sheet.getFontColor(0, 1), CLR_RED);
        EXPECT_EQ(sheet.getLabel(0, 2), "жизнь 😀");
        EXPECT_EQ(sheet.getCellType(1, 1), "Double");
        EXPECT_EQ(sheet.getNumberDouble(1, 1), 2.5);
        EXPECT_EQ(sheet.getNumberDouble(1, 3), -7);
        EXPECT_EQ(sheet.getBgColor(2, 0), CLR_YELLOW);
        EXPECT_EQ(sheet.getBgColor(2, 1), CLR_NONE);
        EXPECT_EQ(sheet.getHAlign(2, 1), HALIGN_CENTER);
        EXPECT_EQ(sheet.getVAlign(2, 1), VALIGN_TOP);
        EXPECT_TRUE(sheet.hasBorderTop(2, 2) && sheet.hasBorderBottom(2, 2) && sheet.hasBorderLeft(2, 2)
                    && sheet.hasBorderRight(2, 2));
        EXPECT_FALSE(sheet.hasBorderTop(2, 1));
        EXPECT_EQ(sheet.getFontName(2, 3), "Courier New");
        // The height is in points here, whereas the font record counts twentieths of a point.
        EXPECT_EQ(sheet.getFontHeight(2, 3), 14);
        EXPECT_EQ(sheet.getUnderLine(2, 3), UNDERLINE_SINGLE);
        EXPECT_EQ(sheet.getLabel(4, 0), "fusion");
        // These spans count the cells added to the first one, unlike those of the reader's cell
        // data. The same area of three columns by two rows therefore gives 2 and 1.
        EXPECT_EQ(sheet.getColspan(4, 0), 2);
        EXPECT_EQ(sheet.getRowspan(4, 0), 1);
        EXPECT_EQ(sheet.getWorksheet()->merges().size(), 1u);
        EXPECT_EQ(file.getSheet(1).getNumberDouble(2, 3), 3.25);
    }
}

TEST_F(XlsReaderFixtures, CopyIsReadByXlrd)
{
    testsupport::TempDir dir;
    std::string copy = dir.file("copy.xls");
    // One call reads the foreign file and writes it out anew. The copy is checked twice, by this
    // project's own reader and by xlrd, so that an error shared by the reader and the writer does
    // not go unnoticed.
    copyXls(path("xlwt.xls"), copy);
    xlsFile::XLSFile back(copy, xlsFile::OPEN_EXISTING);
    ASSERT_EQ(back.getNbSheet(), 3);
    EXPECT_EQ(back.getSheet(0).getLabel(0, 2), "жизнь 😀");
    EXPECT_EQ(back.getSheet(0).getBold(0, 0), BOLDNESS_BOLD);
    std::string out;
    // xlrd loads fonts, formats and merges only with formatting_info set. Its merge tuples exclude
    // the end, so (4, 6, 0, 3) means rows 4 to 5 and columns 0 to 2.
    ASSERT_EQ(testsupport::runCommand(std::string(testsupport::debianPython())
                                          + " -c \"import xlrd,sys; b=xlrd.open_workbook(sys.argv[1], formatting_info=True);"
                                            " s=b.sheet_by_index(0); print(b.sheet_names()[1], s.cell(0,1).value, s.cell(1,1).value,"
                                            " b.font_list[b.xf_list[s.cell_xf_index(0,0)].font_index].bold, s.merged_cells)\" "
                                          + copy,
                                      &out),
              0);
    EXPECT_EQ(out, "Deuxième Zoë Château 2.5 1 [(4, 6, 0, 3)]\n");
}

TEST_F(XlsReaderFixtures, DamagedAndForeignFilesAreRefused)
{
    for (const char* name : {"gnumeric-biff5.xls", "cut-600.xls", "cut-half.xls", "cut-end.xls", "not-ole.xls",
                             "missing.xls"}) {
        SCOPED_TRACE(name);
        // A refusal shows up differently on the two levels: the reader returns null, while the
        // wrapper object is still constructed and simply has no sheets.
        EXPECT_EQ(xls_open(path(name).c_str(), "UTF-8"), nullptr);
        xlsFile::XLSFile file(path(name), xlsFile::OPEN_EXISTING);
        EXPECT_EQ(file.getNbSheet(), 0);
    }
    // Overwritten bytes: whatever survives is read, within the file's data.
    for (const char* name : {"corrupt-0.xls", "corrupt-1.xls", "corrupt-2.xls", "corrupt-3.xls"}) {
        SCOPED_TRACE(name);
        // Either outcome is accepted for overwritten bytes, so a refused book is skipped and not
        // counted as a failure.
        Book book(xls_open(path(name).c_str(), "UTF-8"));
        if (!book)
            continue;
        for (uint32_t i = 0; i < book->sheets.count; ++i) {
            Sheet sheet(xls_getWorkSheet(book.get(), static_cast<int>(i)));
            // The result is ignored because a damaged sheet may report -1 and still hold rows.
            // What counts is that the limits stay within BIFF8: the last row index is at most
            // 65535 and the column count at most 256.
            xls_parseWorkSheet(sheet.get());
            EXPECT_GE(sheet->rows.lastrow, -1);
            EXPECT_LE(sheet->rows.lastrow, 65535);
            EXPECT_LE(sheet->rows.lastcol, 256);
        }
        // No result is checked here; the import just has to get through the same damaged bytes
        // without crashing.
        xlsFile::XLSFile file(path(name), xlsFile::OPEN_EXISTING);
    }
}

// libgsf's criticals and warnings about a damaged compound file stay inside
// the reader: the refusal is the answer, and nothing reaches GLib's log or
// standard error. Among the files, one the fuzz target found, whose warning
// has no log domain.
TEST_F(XlsReaderFixtures, DamagedFilesPutNothingOnTheLog)
{
    testsupport::TempDir dir;
    const std::string found = dir.file("glib-warning.xls");
    {
        std::ifstream in(std::string(XLS_FUZZ_SEEDS) + "/glib-warning", std::ios::binary);
        ASSERT_TRUE(in);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // At least one byte must remain once the mode byte is cut off below.
        ASSERT_GT(input.size(), 1u);
        ASSERT_EQ(input[0], 0);   // the fuzz target's mode byte: the bytes are the whole file
        ASSERT_TRUE(testsupport::writeFile(found, input.substr(1)));
    }
    std::vector<std::string> files = {found};
    for (const char* name : {"cut-600.xls", "cut-half.xls", "cut-end.xls", "corrupt-0.xls", "corrupt-1.xls",
                             "corrupt-2.xls", "corrupt-3.xls"})
        files.push_back(path(name));

    // The handler is a plain C function pointer, so the lambda cannot capture a local variable and
    // needs a static counter. A static keeps its value when the test is repeated in one process,
    // hence the reset.
    static int messages;
    messages = 0;
    // The default handler receives messages for which no handler of their own is set, including
    // those without a domain. The previous one is kept so that it can be put back for the tests
    // that follow.
    GLogFunc previous = g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++messages; },
                                                  nullptr);
    const std::string errors = dir.file("stderr.txt");
    // Flushing before the switch sends text that is already buffered to the real standard error
    // and not into the file under test.
    std::fflush(stderr);
    // Replacing the descriptor itself also catches what a library writes without going through
    // this program's streams. The duplicate is needed to restore it afterwards.
    const int savedStderr = ::dup(STDERR_FILENO);
    const int sink = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(sink, 0);
    ::dup2(sink, STDERR_FILENO);
    for (const std::string& file : files) {
        // Both entry points run on every file, and both objects are destroyed inside the loop, so
        // messages printed while closing are caught too.
        Book book(xls_open(file.c_str(), "UTF-8"));
        xlsFile::XLSFile xls(file, xlsFile::OPEN_EXISTING);
    }
    // Anything still buffered has to reach the file before the descriptor is switched back, or it
    // would escape the check.
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(sink);
    g_log_set_default_handler(previous, nullptr);
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(testsupport::readFile(errors), "");
}

TEST(XlsReaderStreams, RoundTripThroughTheWriter)
{
    workbook out;
    worksheet* ws = out.sheet("Données");
    ws->label(0, 0, "héllo")->fontbold(BOLDNESS_BOLD);
    ws->number(1, 2, 12.75);
    ws->number(2, 1, 3);
    // 9000 characters exceed the 8224 bytes of one record body whether they are stored in one byte
    // or two. Each é takes two bytes in UTF-8, which gives the 18,000 bytes expected below.
    ws->label(3, 0, std::u16string(9000, u'\u00e9'));
    ws->label(4, 0, "merged");
    ws->blank(4, 3);
    // The arguments are first row, first column, last row, last column, ends included: one row and
    // columns 0 to 3, hence a colspan of 4 and a hidden cell at (4,3).
    ws->merge(4, 0, 4, 3);
    std::vector<uint8_t> stream = streamOf(out);
    // The raw workbook stream goes straight to the reader, with no compound file around it.
    Book book(xls_open_stream(stream.data(), stream.size()));
    ASSERT_TRUE(book);
    EXPECT_STREQ(book->sheets.sheet[0].name, "Données");
    Sheet sheet(xls_getWorkSheet(book.get(), 0));
    ASSERT_EQ(xls_parseWorkSheet(sheet.get()), 0);
    EXPECT_EQ(sheet->rows.lastrow, 4);
    EXPECT_STREQ(cellAt(sheet.get(), 0, 0).str, "héllo");
    EXPECT_EQ(xls_formatFont(book.get(), xls_cellFormat(book.get(), xls_cell(sheet.get(), 0, 0)))->bold, 700);
    EXPECT_EQ(cellAt(sheet.get(), 1, 2).d, 12.75);
    EXPECT_EQ(cellAt(sheet.get(), 2, 1).d, 3);
    EXPECT_EQ(std::string(cellAt(sheet.get(), 3, 0).str).size(), 18000u);
    EXPECT_EQ(cellAt(sheet.get(), 4, 0).colspan, 4);
    EXPECT_EQ(sheet->rows.lastcol, 4);
    EXPECT_EQ(cellAt(sheet.get(), 4, 3).isHidden, 1);
}

TEST(XlsReaderStreams, IndicesPastTheirTablesAreChecked)
{
    workbook out;
    worksheet* ws = out.sheet("Sheet1");
    ws->label(0, 0, "only string");
    std::vector<uint8_t> stream = streamOf(out);
    // LABELSST with string index 7 and XF index 999.
    patchRecord(stream, 0x00FD, 4, {0xE7, 0x03, 7, 0, 0, 0});
    Book book(xls_open_stream(stream.data(), stream.size()));
    ASSERT_TRUE(book);
    Sheet sheet(xls_getWorkSheet(book.get(), 0));
    // Bad indices do not make the sheet damaged: parsing succeeds, the text becomes null and the
    // format falls back to the first XF entry.
    ASSERT_EQ(xls_parseWorkSheet(sheet.get()), 0);
    st_cell_data cell = cellAt(sheet.get(), 0, 0);
    EXPECT_EQ(cell.str, nullptr);
    EXPECT_EQ(xls_cellFormat(book.get(), &cell), &book->xfs.xf[0]);
    st_xf_data format{};
    format.font = 200;
    EXPECT_EQ(xls_formatFont(book.get(), &format), nullptr);
    // BIFF numbering leaves out font 4, so indices from 5 on stand one place further down the
    // table. With four fonts, index 3 is the last slot, 4 names nothing, and 5 would be slot 4,
    // which is past the end.
    format.font = 4;
    EXPECT_EQ(xls_formatFont(book.get(), &format), nullptr);
    format.font = 5;
    EXPECT_EQ(xls_formatFont(book.get(), &format), nullptr);   // only the four default fonts
    format.font = 3;
    EXPECT_EQ(xls_formatFont(book.get(), &format), &book->fonts.font[3]);
}

TEST(XlsReaderStreams, CellsOutsideTheDimensionsAreKept)
{
    workbook out;
    worksheet* ws = out.sheet("Sheet1");
    ws->number(0, 0, 1.0);
    ws->number(9, 5, 2.0);
    std::vector<uint8_t> stream = streamOf(out);
    // The body holds the first row and the row after the last in four bytes each, then the same
    // for columns in two bytes each: rows 0 to 1 and columns 0 to 1, ends excluded. The cell at
    // (9,5) lies outside, so the limits below have to grow from the cells themselves.
    patchRecord(stream, 0x0200, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});   // claims one cell
    Book book(xls_open_stream(stream.data(), stream.size()));
    Sheet sheet(xls_getWorkSheet(book.get(), 0));
    ASSERT_EQ(xls_parseWorkSheet(sheet.get()), 0);
    EXPECT_EQ(sheet->rows.lastrow, 9);
    EXPECT_EQ(sheet->rows.lastcol, 6);
    EXPECT_EQ(cellAt(sheet.get(), 9, 5).d, 2.0);
}

TEST(XlsReaderStreams, RefusedAndCutStreams)
{
    workbook out;
    worksheet* ws = out.sheet("Sheet1");
    for (int r = 0; r < 50; ++r)
        ws->number(static_cast<unsigned16_t>(r), 0, r * 1.5);
    std::vector<uint8_t> stream = streamOf(out);

    std::vector<uint8_t> encrypted = stream;   // the CODEPAGE record turned into FILEPASS
    // Nothing is written with an empty list; the call makes the test fail if the stream has no
    // CODEPAGE record.
    patchRecord(encrypted, 0x0042, 0, {});
    // The opening BOF takes 20 bytes, four of header and 16 of body, so bytes 20 and 21 are the id
    // of the second record. Its length is left alone, which keeps the stream walkable.
    encrypted[20] = 0x2F;
    encrypted[21] = 0x00;
    EXPECT_EQ(xls_open_stream(encrypted.data(), encrypted.size()), nullptr);

    std::vector<uint8_t> biff5 = stream;
    // The version is the first field of the BOF body, right after the header, and is
    // little-endian: 0x0500 in place of BIFF8's 0x0600.
    biff5[4] = 0x00;
    biff5[5] = 0x05;   // BOF of version BIFF5
    EXPECT_EQ(xls_open_stream(biff5.data(), biff5.size()), nullptr);

    std::vector<uint8_t> noBof(stream.begin() + 20, stream.end());
    EXPECT_EQ(xls_open_stream(noBof.data(), noBof.size()), nullptr);

    // Cut inside the sheet: the cells before the cut are kept, the sheet is
    // reported as damaged.
    Book whole(xls_open_stream(stream.data(), stream.size()));
    // The sheet's position comes from an intact parse, so the cut stays inside the sheet even if
    // the globals before it change in size.
    uint32_t sheetAt = whole->sheets.sheet[0].filepos;
    std::vector<uint8_t> cut(stream.begin(), stream.begin() + sheetAt + 900);
    Book book(xls_open_stream(cut.data(), cut.size()));
    ASSERT_TRUE(book);
    Sheet sheet(xls_getWorkSheet(book.get(), 0));
    EXPECT_EQ(xls_parseWorkSheet(sheet.get()), -1);
    // The bounds are loose so that the exact number of rows before the cut does not matter. Row 3
    // must be among them, with 3 * 1.5 = 4.5.
    EXPECT_GT(sheet->rows.lastrow, 5);
    EXPECT_LT(sheet->rows.lastrow, 49);
    EXPECT_EQ(cellAt(sheet.get(), 3, 0).d, 4.5);

    // Cut inside the globals: no workbook.
    std::vector<uint8_t> globals(stream.begin(), stream.begin() + 300);
    // Damage in the globals refuses the whole book, whereas damage in a sheet costs just the rest
    // of that sheet.
    EXPECT_EQ(xls_open_stream(globals.data(), globals.size()), nullptr);
}

TEST(XlsReaderStreams, LabelTextCopy)
{
    // Six bytes of row, column and format come first, then the length 3 in two bytes and a flag
    // byte of 0 for one byte per character. The text thus starts at index 9.
    unsigned char record[] = {0, 0, 0, 0, 0x0F, 0, 3, 0, 0, 'a', 'b', 'c', 0, 0};
    char* text = convertXlsLibString(nullptr, nullptr, record);
    EXPECT_STREQ(text, "abc");
    // The call also changes its input: the first text byte in the record is zeroed once the text
    // has been copied. The copy belongs to the caller, who releases it with free.
    EXPECT_EQ(record[9], 0);
    std::free(text);
}
