// Files written by the wrapper, read back by xlrd, ssconvert and xls2csv.

#include "testsupport.h"
#include "xlsFile.h"
#include "xlstestutil.h"

#include <QDir>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xlslib_core;
using testsupport::TempDir;

namespace {

QJsonObject sheetOf(const QJsonObject& dump, int index)
{
    // The index must name a sheet that is in the dump, so the tests check the dump before they
    // call this.
    return dump["sheets"].toArray()[index].toObject();
}

std::string repeat(const std::string& unit, int times)
{
    // The count is in units, not bytes, so a multi-byte character is never split. Zero times gives
    // an empty text.
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

}  // namespace

TEST(XlsWriterReaders, ExportLayoutReadsBackInEveryReader)
{
    TempDir dir;
    std::string path = dir.file("contacts.xls");
    {
        // The block ends the file object's life before the other programs open the file, so they
        // see just what save() put on disk.
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Sheet1");
        const char* header[] = {"id", "Name", "PhoneNumber", "Type"};
        for (int c = 0; c < 4; ++c) {
            // Column 0 is left empty on purpose: it shows how each reader treats an unused first
            // column.
            sheet.setText(0, c + 1, header[c]);
            sheet.setFontBold(0, c + 1, BOLDNESS_BOLD);
        }
        sheet.setText(1, 1, "1");
        sheet.setText(1, 2, "Zoë Château");
        sheet.setText(1, 3, "+33 6 12 34 56 78");
        // An empty text is still a cell. It must come back as type text with an empty value,
        // unlike (0,0), which is never set and must not appear at all.
        sheet.setText(1, 4, "");
        sheet.setNumber(2, 1, 2.5);
        sheet.setNumber(2, 2, 42);
        XLSSheet second = file.newSheet("Zweite Tabelle");
        second.setText(0, 0, "b");
        ASSERT_EQ(file.save(), NO_ERRORS);
    }

    QJsonObject dump = xlstest::xlrdDump(path);
    // The helper gives an empty object when xlrd cannot read the file, so this check comes before
    // any look at single cells.
    ASSERT_FALSE(dump.isEmpty()) << "xlrd refused the file";
    ASSERT_EQ(dump["sheets"].toArray().size(), 2);
    EXPECT_EQ(sheetOf(dump, 0)["name"].toString(), "Sheet1");
    EXPECT_EQ(sheetOf(dump, 1)["name"].toString(), "Zweite Tabelle");
    // Counts, not indices: rows 0 to 2 make 3, and the last used column 4 makes 5, with the empty
    // column 0 included.
    EXPECT_EQ(sheetOf(dump, 0)["nrows"].toInt(), 3);
    EXPECT_EQ(sheetOf(dump, 0)["ncols"].toInt(), 5);

    QJsonObject id = xlstest::xlrdCell(dump, 0, 0, 1);
    EXPECT_EQ(id["type"].toString(), "text");
    EXPECT_EQ(id["value"].toString(), "id");
    EXPECT_EQ(id["bold"].toInt(), 1);
    EXPECT_EQ(id["weight"].toInt(), 700);
    QJsonObject name = xlstest::xlrdCell(dump, 0, 1, 2);
    EXPECT_EQ(name["value"].toString(), QString::fromUtf8("Zoë Château"));
    EXPECT_EQ(name["bold"].toInt(), 0);
    // Bold was set on the header row alone, so a data cell must keep the normal weight of 400 and
    // not share the header's font.
    EXPECT_EQ(name["weight"].toInt(), 400);
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 1, 4)["type"].toString(), "text");
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 1, 4)["value"].toString(), "");
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 2, 1)["type"].toString(), "number");
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 2, 1)["value"].toDouble(), 2.5);
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 2, 2)["value"].toDouble(), 42.0);
    EXPECT_TRUE(xlstest::xlrdCell(dump, 0, 0, 0).isEmpty());

    auto sheets = xlstest::ssconvertSheets(path);
    ASSERT_EQ(sheets.size(), 2u) << "ssconvert refused the file";
    EXPECT_EQ(sheets[0].first, "Sheet1");
    EXPECT_EQ(sheets[1].first, "Zweite Tabelle");
    // ssconvert starts at the first used column, so no line begins with a comma. Rows are padded
    // to four fields: the empty text ends the second line, and the two unset cells give the two
    // commas that close the third.
    EXPECT_EQ(sheets[0].second,
              "id,Name,PhoneNumber,Type\n1,\"Zoë Château\",\"+33 6 12 34 56 78\",\n2.5,42,,\n");
    EXPECT_EQ(sheets[1].second, "b\n");

    std::string csv;
    ASSERT_TRUE(xlstest::xls2csv(path, csv));
    // xls2csv does keep the unused column, hence the leading comma. It also puts numbers in
    // quotes, as the check for 2.5 and 42 below shows.
    EXPECT_NE(csv.find(",\"id\",\"Name\",\"PhoneNumber\",\"Type\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"Zoë Château\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"2.5\",\"42\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"b\""), std::string::npos) << csv;
}

TEST(XlsWriterReaders, FormattingAsTheSheetSetsIt)
{
    TempDir dir;
    std::string path = dir.file("styles.xls");
    {
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Styles");
        sheet.setText(0, 0, "styled");
        // The setters on one cell have to add up: the dump must show all of them together on
        // (0,0), so none may reset what an earlier one set.
        sheet.setFontItalic(0, 0, true);
        sheet.setFontUnderline(0, 0, UNDERLINE_SINGLE);
        sheet.setFontHeight(0, 0, 14);
        sheet.setFont(0, 0, "Courier New");
        sheet.setFontColor(0, 0, CLR_BLUE);
        sheet.setFontStrikeout(0, 0, true);
        sheet.setText(1, 0, "filled");
        sheet.setCellBgColor(1, 0, CLR_YELLOW, FILL_SOLID);
        sheet.setText(2, 1, "framed");
        // The frame comes first and sets all four sides to thin red. The next call then replaces
        // the bottom side alone, which the dump shows as 5 (thick) among 1s (thin), and colour 17
        // among 10s.
        sheet.setCellFrame(2, 1, CLR_RED, BORDER_THIN);
        sheet.setCellBorderStyle(2, 1, BORDER_BOTTOM, BORDER_THICK, CLR_GREEN);
        sheet.setText(3, 0, "merged");
        // The last two arguments are the last row and column, included: rows 3 to 4 and columns 0
        // to 2. xlrd excludes the ends, so it reports 3, 5, 0, 3.
        sheet.setCellMerge(3, 0, 4, 2);
        sheet.setText(5, 0, "aligned");
        sheet.setFontHAlign(5, 0, HALIGN_RIGHT);
        sheet.setFontVAlign(5, 0, VALIGN_TOP);
        sheet.setFontOrientation(5, 0, ORI_90NOCLOCKTXT);
        sheet.setText(6, 0, "plain");
        // The units differ: a column width of 10 is read back as 420, a factor of 42, while the
        // row heights below come back unchanged.
        sheet.setColWidth(1, 10);
        sheet.setRowHeight(2, 600);
        sheet.setRowHeight(9, 400);   // a row with a height and no cell
        ASSERT_EQ(file.save(), NO_ERRORS);
    }
    QJsonObject dump = xlstest::xlrdDump(path);
    ASSERT_FALSE(dump.isEmpty());

    QJsonObject styled = xlstest::xlrdCell(dump, 0, 0, 0);
    EXPECT_EQ(styled["italic"].toInt(), 1);
    EXPECT_EQ(styled["underline"].toInt(), 1);
    // Font heights are stored in twentieths of a point, so 14 points become 280. The plain cell's
    // 200 is therefore 10 points.
    EXPECT_EQ(styled["height"].toInt(), 280);
    EXPECT_EQ(styled["font"].toString(), "Courier New");
    EXPECT_EQ(styled["fontColour"].toInt(), 12);   // palette blue
    EXPECT_EQ(styled["struck"].toInt(), 1);
    // Changing the other font attributes must not turn bold on.
    EXPECT_EQ(styled["bold"].toInt(), 0);

    QJsonObject filled = xlstest::xlrdCell(dump, 0, 1, 0);
    EXPECT_EQ(filled["fill"].toInt(), 1);
    EXPECT_EQ(filled["fillColour"].toInt(), 13);   // palette yellow

    QJsonObject framed = xlstest::xlrdCell(dump, 0, 2, 1);
    EXPECT_EQ(framed["border"].toArray(), QJsonArray({1, 5, 1, 1}));   // top, bottom, left, right
    EXPECT_EQ(framed["borderColour"].toArray(), QJsonArray({10, 17, 10, 10}));

    QJsonObject aligned = xlstest::xlrdCell(dump, 0, 5, 0);
    // In the XF record 3 stands for right and a vertical value of 0 for top. The rotation of 90
    // turns the text counter-clockwise.
    EXPECT_EQ(aligned["halign"].toInt(), 3);
    EXPECT_EQ(aligned["valign"].toInt(), 0);
    EXPECT_EQ(aligned["rotation"].toInt(), 90);
    // This cell received nothing but text, so it shows the defaults and proves that no style of
    // the other cells leaked into it.
    QJsonObject plain = xlstest::xlrdCell(dump, 0, 6, 0);
    EXPECT_EQ(plain["valign"].toInt(), 2);   // the usual bottom alignment
    EXPECT_EQ(plain["fill"].toInt(), 0);
    EXPECT_EQ(plain["border"].toArray(), QJsonArray({0, 0, 0, 0}));
    EXPECT_EQ(plain["font"].toString(), "Arial");
    EXPECT_EQ(plain["height"].toInt(), 200);

    QJsonObject sheet = sheetOf(dump, 0);
    EXPECT_EQ(sheet["merged"].toArray(), QJsonArray({QJsonArray({3, 5, 0, 3})}));
    EXPECT_EQ(sheet["colWidths"].toObject()["1"].toInt(), 420);
    EXPECT_EQ(sheet["rowHeights"].toObject()["2"].toInt(), 600);
    EXPECT_EQ(sheet["rowHeights"].toObject()["9"].toInt(), 400);
    // A row gets an explicit height only when one was set; row 0 has a cell but must not be
    // listed.
    EXPECT_FALSE(sheet["rowHeights"].toObject().contains("0"));
}

TEST(XlsWriterReaders, LongTextsAndEmojiSurvive)
{
    TempDir dir;
    std::string path = dir.file("long.xls");
    // A record body holds at most 8224 bytes, so these 20,000 bytes need at least three records,
    // and the 40,000 bytes of the Cyrillic text at least five.
    const std::string ascii = repeat("abcdefghij", 2000);     // 20,000 units, stored compressed
    const std::string cyrillic = repeat("жизнь", 4000);       // 20,000 units, stored as 16-bit
    const std::string emoji = "smile 😀 and 🎉";
    const std::string tooLong = repeat("😀", 20000);          // 40,000 units
    {
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Sheet1");
        sheet.setText(0, 0, ascii);
        sheet.setText(1, 0, cyrillic);
        sheet.setText(2, 0, emoji);
        sheet.setText(3, 0, tooLong);
        // This text follows the capped one. If the length written for that one did not match its
        // data, a reader would lose its place and this text would come back wrong.
        sheet.setText(4, 0, "after");
        ASSERT_EQ(file.save(), NO_ERRORS);
    }
    QJsonObject dump = xlstest::xlrdDump(path);
    ASSERT_FALSE(dump.isEmpty());
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 0, 0)["value"].toString().toStdString(), ascii);
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 1, 0)["value"].toString().toStdString(), cyrillic);
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 2, 0)["value"].toString().toStdString(), emoji);
    // Capped at 32,767 units without keeping half of a surrogate pair.
    QString capped = xlstest::xlrdCell(dump, 0, 3, 0)["value"].toString();
    // QString counts UTF-16 units. An emoji takes two and the limit is odd, so the cap falls in
    // the middle of the 16,384th emoji. That one is dropped whole, leaving 16,383 * 2 = 32,766
    // units.
    EXPECT_EQ(capped.size(), 32766);
    EXPECT_EQ(capped.toStdString(), repeat("😀", 16383));
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 4, 0)["value"].toString(), "after");

    auto sheets = xlstest::ssconvertSheets(path);
    ASSERT_EQ(sheets.size(), 1u);
    const std::string& csv = sheets[0].second;
    EXPECT_NE(csv.find(ascii + "\n"), std::string::npos);
    EXPECT_NE(csv.find(cyrillic + "\n"), std::string::npos);
    // ssconvert puts this text in quotes and leaves the two long ones, which have no spaces,
    // without.
    EXPECT_NE(csv.find("\"" + emoji + "\"\n"), std::string::npos);

    // catdoc does not decode surrogate pairs, so only the texts without them.
    std::string text;
    ASSERT_TRUE(xlstest::xls2csv(path, text));
    EXPECT_NE(text.find("\"" + ascii + "\""), std::string::npos);
    EXPECT_NE(text.find("\"" + cyrillic + "\""), std::string::npos);
}

TEST(XlsWriterReaders, ManySharedStringsAcrossContinueRecords)
{
    TempDir dir;
    std::string path = dir.file("many.xls");
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        // The number in front makes every text unique. The filler varies between é and x and from
        // 0 to 52 characters, so the ends of records fall at different places within the strings.
        // Even at one byte per character the texts and their headers come to about 97,500 bytes,
        // which takes at least twelve records.
        std::string t = std::to_string(i) + repeat(i % 3 == 0 ? "é" : "x", i % 53);
        texts.push_back(t);
    }
    {
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Sheet1");
        for (int i = 0; i < 3000; ++i) {
            sheet.setText(i, 0, texts[i]);
            // 7 and 3000 have no common factor, so the second column uses each text exactly once
            // in another order. Row 429, for example, gets text 3, as 3003 % 3000 is 3.
            sheet.setText(i, 1, texts[(i * 7) % 3000]);   // repeats share one entry
        }
        ASSERT_EQ(file.save(), NO_ERRORS);
    }
    QJsonObject dump = xlstest::xlrdDump(path);
    ASSERT_FALSE(dump.isEmpty());
    for (int i = 0; i < 3000; ++i) {
        // A fatal check, because one misplaced string would shift those after it and give
        // thousands of failures. The row number is added to the message.
        ASSERT_EQ(xlstest::xlrdCell(dump, 0, i, 0)["value"].toString().toStdString(), texts[i]) << i;
        ASSERT_EQ(xlstest::xlrdCell(dump, 0, i, 1)["value"].toString().toStdString(), texts[(i * 7) % 3000]);
    }
}

TEST(XlsWriterReaders, EmptyWorkbooks)
{
    TempDir dir;
    std::string path = dir.file("empty.xls");
    {
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        // The sheet is created but gets no cell, so the file must be valid with zero rows.
        file.newSheet("Sheet1");
        ASSERT_EQ(file.save(), NO_ERRORS);
    }
    QJsonObject dump = xlstest::xlrdDump(path);
    ASSERT_EQ(dump["sheets"].toArray().size(), 1);
    EXPECT_EQ(sheetOf(dump, 0)["name"].toString(), "Sheet1");
    EXPECT_EQ(sheetOf(dump, 0)["nrows"].toInt(), 0);
    EXPECT_EQ(xlstest::ssconvertSheets(path).size(), 1u);
    std::string csv;
    // Just the success of the program is checked, not the text it gives.
    EXPECT_TRUE(xlstest::xls2csv(path, csv));

    // Without any sheet nothing is written.
    std::string none = dir.file("none.xls");
    xlsFile::XLSFile file(none, xlsFile::CREATE_NEW);
    // A workbook without sheets has its own result, distinct from the FILE_ERROR for a place that
    // cannot be written, and the save must not create the file either.
    EXPECT_EQ(file.save(), GENERAL_ERROR);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(none)));
}

TEST(XlsWriterReaders, PlacesPastTheSheetAreRefused)
{
    TempDir dir;
    std::string path = dir.file("edge.xls");
    {
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Sheet1");
        sheet.setText(0, 0, "first");
        sheet.setText(65536, 0, "wrapped row");      // would land on row 0
        sheet.setText(0, 256, "wrapped column");     // would land on column 0
        // Cut to 16 bits this row would be 0 as well, and the number would add a cell at (0,3).
        // The list of keys below would show it.
        sheet.setNumber(65536, 3, 1.0);
        sheet.setFontBold(65536, 0, BOLDNESS_BOLD);
        // The last valid place, with both indices at their maximum, must still be accepted.
        sheet.setText(65535, 255, "last");
        // Refused places are ignored without an error: the save still succeeds.
        ASSERT_EQ(file.save(), NO_ERRORS);
    }
    QJsonObject dump = xlstest::xlrdDump(path);
    ASSERT_FALSE(dump.isEmpty());
    EXPECT_EQ(sheetOf(dump, 0)["nrows"].toInt(), 65536);
    EXPECT_EQ(sheetOf(dump, 0)["ncols"].toInt(), 256);
    // Comparing the complete list of cells catches a stray one anywhere, and the value check after
    // it shows that "first" was not overwritten by a wrapped index.
    EXPECT_EQ(sheetOf(dump, 0)["cells"].toObject().keys(), QStringList({"0,0", "65535,255"}));
    EXPECT_EQ(xlstest::xlrdCell(dump, 0, 0, 0)["value"].toString(), "first");
}

TEST(XlsWriterReaders, SavingTwiceLeavesOneValidFile)
{
    TempDir dir;
    std::string path = dir.file("twice.xls");
    xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
    XLSSheet sheet = file.newSheet("Sheet1");
    sheet.setText(0, 0, "one");
    ASSERT_EQ(file.save(), NO_ERRORS);
    // The file object stays usable after a save. Setting the cell again replaces its text, and the
    // second save has to replace the file already there.
    sheet.setText(0, 0, "two");
    ASSERT_EQ(file.save(), NO_ERRORS);
    // Hidden entries are listed as well, so a temporary file left beside the target would make
    // this fail.
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"twice.xls"}));
    EXPECT_EQ(xlstest::xlrdCell(xlstest::xlrdDump(path), 0, 0, 0)["value"].toString(), "two");
}

TEST(XlsWriterReaders, UnwritablePlacesGiveAnErrorAndNoFile)
{
    TempDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file("plain"), "not a folder"));
    ASSERT_TRUE(QDir(dir.qpath()).mkdir("folder.xls"));
    // Three ways to fail: the folder does not exist, a plain file stands where the folder should
    // be, and the target itself is a folder.
    const std::string targets[] = {dir.file("missing/out.xls"), dir.file("plain/out.xls"), dir.file("folder.xls")};
    for (const std::string& target : targets) {
        xlsFile::XLSFile file(target, xlsFile::CREATE_NEW);
        file.newSheet("Sheet1").setText(0, 0, "x");
        EXPECT_EQ(file.save(), FILE_ERROR) << target;
    }
    // The folder at the target must still be there after the failed save. The listing below also
    // shows that the absent folder was not created and that nothing was left behind.
    EXPECT_TRUE(QFileInfo(dir.qpath() + "/folder.xls").isDir());
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder.xls", "plain"}));
    EXPECT_EQ(testsupport::readFile(dir.file("plain")), "not a folder");
}

TEST(XlsWriterReaders, AFailedSaveLeavesTheOldFile)
{
    TempDir dir;
    std::string path = dir.file("kept.xls");
    {
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        file.newSheet("Sheet1").setText(0, 0, "old");
        ASSERT_EQ(file.save(), NO_ERRORS);
    }
    // The complete bytes are kept, so that even a partly overwritten file would be noticed later.
    std::string before = testsupport::readFile(path);
    // A child process whose files may not grow past 16 KiB fails half way
    // through writing a larger workbook.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error, which save() can then report.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is set in the child, so the parent can still write files of any size.
        struct rlimit limit = {16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
        XLSSheet sheet = file.newSheet("Sheet1");
        // The texts alone come to 22,890 bytes, 12,000 for the prefixes and 10,890 for the digits,
        // which is above the limit of 16,384 before any cell record is counted.
        for (int r = 0; r < 3000; ++r)
            sheet.setText(r, 0, "row " + std::to_string(r));
        // _exit leaves at once, without destructors, exit handlers or the rest of the test run,
        // which must not happen a second time in the child. The exit code carries the outcome: 0
        // when the save reported FILE_ERROR.
        _exit(file.save() == FILE_ERROR ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report its failure";
    // The old content can survive a half-written save only if the new data does not go straight
    // into the existing file. The listing below also requires that no partial file remains.
    EXPECT_EQ(testsupport::readFile(path), before);
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"kept.xls"}));
}
