// The writers on their own: spreadsheet layout, XML tree operations and the
// value texts of every property kind.
#include "excelserial.h"
#include "exportsource.h"
#include "exporttest.h"
#include "flatserial.h"
#include "xmlserial.h"

#include <gtest/gtest.h>

using namespace exporttest;
using testsupport::TempDir;
using testsupport::readFile;

namespace {

// The tests fill this with braces, so the order of the fields matters: row, column, text, bold.
struct Cell {
    int row;
    int col;
    std::string text;
    bool bold;
    bool operator==(const Cell& o) const
    {
        return row == o.row && col == o.col && text == o.text && bold == o.bold;
    }
};

// gtest uses this to print cells when a comparison fails; without it the output would be raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << "(" << c.row << "," << c.col << " '" << c.text << "'" << (c.bold ? " bold" : "") << ")";
}

// Keeps the reader's order, and the tests compare whole vectors, so cells have to be expected row
// by row and from left to right.
std::vector<Cell> cellsOf(const QJsonObject& sheet)
{
    std::vector<Cell> cells;
    for (const QJsonValue& v : sheet["cells"].toArray()) {
        const QJsonArray c = v.toArray();
        cells.push_back({c[0].toInt(), c[1].toInt(), c[2].toString().toStdString(), c[3].toBool()});
    }
    return cells;
}

// Saves through the real extension choice and returns one JSON object per sheet. A failed save is
// recorded but not fatal, so callers assert the number of sheets before they take one.
QJsonArray xlsSheets(ExportSource& s, TempDir& dir)
{
    const std::string path = dir.file("out.xls");
    EXPECT_TRUE(s.Save(path.c_str()));
    return readWith("xls", path).array();
}

}  // namespace

TEST(XlsLayout, Contacts)
{
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    s.addContact("1", "Ann", "555", "Home");
    s.addContact("2", "Bo", "666", "Work");
    s.addContact("3", "Cy", "777", "Moblie");
    const QJsonArray sheets = xlsSheets(s, dir);
    ASSERT_EQ(sheets.size(), 1);
    // One header row serves all contacts. The type texts are expected exactly as they were added.
    const std::vector<Cell> expect = {
        {0, 1, "id", true}, {0, 2, "Name", true}, {0, 3, "PhoneNumber", true}, {0, 4, "Type", true},
        {1, 1, "1", false}, {1, 2, "Ann", false}, {1, 3, "555", false},        {1, 4, "Home", false},
        {2, 1, "2", false}, {2, 2, "Bo", false},  {2, 3, "666", false},        {2, 4, "Work", false},
        {3, 1, "3", false}, {3, 2, "Cy", false},  {3, 3, "777", false},        {3, 4, "Moblie", false},
    };
    EXPECT_EQ(cellsOf(sheets[0].toObject()), expect);
}

// A chat with two messages takes four rows: the chat, a message header and the two messages. Ann
// therefore fills rows 1 to 4 and Bo rows 5 to 8, and the message header is repeated for Bo.
TEST(XlsLayout, TwoChatsWithTwoMessagesEach)
{
    TempDir dir;
    ExportSource s(RECOVER_WHATSAPP);
    CWhatsappChunk& a = s.addChat("Ann", "a@s");
    ExportSource::addMessage(a, "d1", "Sent", "hi");
    ExportSource::addMessage(a, "d2", "Received", "smile \xF0\x9F\x98\x80");
    CWhatsappChunk& b = s.addChat("Bo", "b@s");
    ExportSource::addMessage(b, "d3", "Unknown", "x");
    ExportSource::addMessage(b, "d4", "", "y");
    const QJsonArray sheets = xlsSheets(s, dir);
    ASSERT_EQ(sheets.size(), 1);
    const std::vector<Cell> expect = {
        {0, 1, "Name", true},     {0, 2, "Account", true},
        {1, 1, "Ann", false},     {1, 2, "a@s", false},
        {2, 2, "Datetime", true}, {2, 3, "Type", true},     {2, 4, "Text", true},
        {3, 2, "d1", false},      {3, 3, "Sent", false},    {3, 4, "hi", false},
        {4, 2, "d2", false},      {4, 3, "Received", false}, {4, 4, "smile \xF0\x9F\x98\x80", false},
        {5, 1, "Bo", false},      {5, 2, "b@s", false},
        {6, 2, "Datetime", true}, {6, 3, "Type", true},     {6, 4, "Text", true},
        {7, 2, "d3", false},      {7, 3, "Unknown", false}, {7, 4, "x", false},
        {8, 2, "d4", false},      {8, 4, "y", false},
    };
    // The cell concerned is row 8, column 3, from the message with the empty direction. Cells with
    // empty text are dropped before comparing, so the test holds whether or not the reader lists
    // that one.
    std::vector<Cell> got = cellsOf(sheets[0].toObject());
    // An empty direction is an empty text cell; xlrd reports it like a blank.
    got.erase(std::remove_if(got.begin(), got.end(), [](const Cell& c) { return c.text.empty(); }), got.end());
    EXPECT_EQ(got, expect);
}

// With K rows to a sheet there are K + 9 contacts and one header, K + 10 rows in all. Sheet1 takes
// the header and contacts 0 to K - 2, and Sheet2 begins with contact K - 1 on its row 0.
TEST(XlsLayout, RowsPastTheSheetGoOnToTheNextSheet)
{
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    const int contacts = CExcelSerialImpl::kSheetRows + 9;  // header + contacts overflow by 10 rows
    for (int i = 0; i < contacts; ++i)
        s.addContact(std::to_string(i), "n", "p", "t");
    const QJsonArray sheets = xlsSheets(s, dir);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), "Sheet1");
    EXPECT_EQ(sheets[0].toObject()["rows"].toInt(), CExcelSerialImpl::kSheetRows);
    EXPECT_EQ(sheets[1].toObject()["name"].toString(), "Sheet2");
    const std::vector<Cell> second = cellsOf(sheets[1].toObject());
    // Ten rows of four cells. The header is not repeated on the second sheet, or there would be
    // 44.
    ASSERT_EQ(second.size(), 40u);
    EXPECT_EQ(second.front(), (Cell{0, 1, std::to_string(CExcelSerialImpl::kSheetRows - 1), false}));
    EXPECT_EQ(second.back(), (Cell{9, 4, "t", false}));
    const std::vector<Cell> first = cellsOf(sheets[0].toObject());
    EXPECT_EQ(first.back(), (Cell{CExcelSerialImpl::kSheetRows - 1, 4, "t", false}));
}

TEST(XlsWriter, ValueTextsAndInsertedFirstItems)
{
    TempDir dir;
    CExcelSerialImpl w;
    // The three refused calls must leave nothing behind; the expected cells below have no trace of
    // "early".
    EXPECT_FALSE(w.WriteString_Property("early", "x"));  // no item open
    EXPECT_FALSE(w.WriteItemEnd());
    EXPECT_FALSE(w.WriteItemBegin(nullptr, -1));
    // The outer item produces no row of its own. Index -1 appends, so the items inside it are the
    // records.
    w.WriteItemBegin("Top", -1);
    w.WriteItemBegin("Item", -1);
    // Too large for 32 bits, so a narrowing on the way to the cell would change the text.
    w.WriteInt64_Property("big", -5000000000LL);
    w.WriteBool_Property("flag", true);
    w.WriteDouble_Property("d", 1.5);
    w.WriteUInt8_Property("u8", 200);
    w.WriteItemEnd();
    w.WriteItemBegin("Item", 0);  // before the first: a header of its own
    w.WriteString_Property("s", "first");
    w.WriteItemEnd();
    w.WriteItemEnd();
    const std::string path = dir.file("w.xls");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    // The item written last comes first because it was inserted at index 0. Its property differs
    // from those of the other item, so each has its own header row. A bool is written as 1 and a
    // double with six decimals.
    const std::vector<Cell> expect = {
        {0, 1, "s", true},         {1, 1, "first", false},
        {2, 1, "big", true},       {2, 2, "flag", true},  {2, 3, "d", true},        {2, 4, "u8", true},
        {3, 1, "-5000000000", false}, {3, 2, "1", false}, {3, 3, "1.500000", false}, {3, 4, "200", false},
    };
    EXPECT_EQ(cellsOf(readWith("xls", path).array()[0].toObject()), expect);
}

// Writes a tree out of document order, compares the file byte for byte, then reads the same file
// back through the reading calls.
TEST(XmlWriter, TreeOperations)
{
    TempDir dir;
    CXmlSerialImpl w;
    EXPECT_FALSE(w.WriteItemEnd());
    EXPECT_FALSE(w.WriteString_Property("a", "b"));
    EXPECT_TRUE(w.WriteItemBegin("Root", -1));
    w.WriteItemBegin("Item", -1);
    w.WriteString_Property("n", "second");
    // Written again two lines down. The new value takes the old one's place, so the order in the
    // file stays n, x, y and x does not move to the end.
    w.WriteString_Property("x", "old");
    w.WriteString_Property("y", "y");
    w.WriteString_Property("x", "new");  // replaced in place
    w.WriteItemEnd();
    w.WriteItemBegin("Other", -1);
    w.WriteItemEnd();
    // Index 0 puts this item in front of the one already written.
    w.WriteItemBegin("Item", 0);
    w.WriteString_Property("n", "first");
    w.WriteItemEnd();
    // An index past the end appends, so this item comes after Other.
    w.WriteItemBegin("Item", 9);
    w.WriteInt64_Property("i64", -5000000000LL);
    // The largest unsigned 64-bit value; passing it through a signed type would print -1.
    w.WriteUInt64_Property("u64", 18446744073709551615ULL);
    w.WriteDouble_Property("d", 0.25);
    w.WriteFloat_Property("f", 0.5f);
    w.WriteBool_Property("b", true);
    w.WriteInt16_Property("i16", -7);
    w.WriteUInt32_Property("u32", 4000000000u);
    w.WriteItemEnd();
    w.WriteItemEnd();
    // Root was closed by the call before, so there is nothing left to close.
    EXPECT_FALSE(w.WriteItemEnd());
    const std::string path = dir.file("t.xml");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    EXPECT_EQ(readFile(path),
              "<Root>\n"
              "    <Item n=\"first\" />\n"
              "    <Item n=\"second\" x=\"new\" y=\"y\" />\n"
              "    <Other />\n"
              "    <Item i64=\"-5000000000\" u64=\"18446744073709551615\" d=\"0.250000\" f=\"0.500000\" "
              "b=\"true\" i16=\"-7\" u32=\"4000000000\" />\n"
              "</Root>\n");

    CXmlSerialImpl r;
    ASSERT_TRUE(r.LoadFromFile(path.c_str()));
    // A failed ReadItemBegin must not move the reading position, or the Root lookup that follows
    // would fail.
    EXPECT_FALSE(r.ReadItemBegin("Missing", 0));
    ASSERT_TRUE(r.ReadItemBegin("Root", 0));
    ASSERT_TRUE(r.ReadItemBegin("Item", 1));
    EXPECT_EQ(r.ReadString_Property("n"), "second");
    // An absent attribute reads as an empty string here, and as 0 for the integer further down;
    // neither is reported as an error.
    EXPECT_EQ(r.ReadString_Property("none"), "");
    EXPECT_TRUE(r.ReadItemEnd());
    ASSERT_TRUE(r.ReadItemBegin("Item", 7));  // past the last: the last
    EXPECT_EQ(r.ReadInt64_Property("i64"), -5000000000LL);
    // 0.25 and 0.5 are exact in binary and fit in six decimals, so the round trip can be compared
    // for equality.
    EXPECT_EQ(r.ReadDouble_Property("d"), 0.25);
    EXPECT_EQ(r.ReadFloat_Property("f"), 0.5f);
    EXPECT_TRUE(r.ReadBool_Property("b"));
    EXPECT_EQ(r.ReadInt16_Property("i16"), -7);
    EXPECT_EQ(r.ReadUInt32_Property("u32"), 4000000000u);
    EXPECT_EQ(r.ReadInt32_Property("none"), 0);
    EXPECT_TRUE(r.ReadItemEnd());
    EXPECT_TRUE(r.ReadItemEnd());
    EXPECT_FALSE(r.ReadItemEnd());
    // With all items closed there is no current element, and a read gives an empty string.
    EXPECT_EQ(r.ReadString_Property("n"), "");
}

TEST(XmlWriter, QuotesAndEntities)
{
    TempDir dir;
    CXmlSerialImpl w;
    w.WriteItemBegin("R", -1);
    w.WriteString_Property("a", "say \"hi\" & <go>");
    w.WriteString_Property("b", "it's");
    w.WriteItemEnd();
    const std::string path = dir.file("q.xml");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    // A value that contains a double quote is enclosed in single quotes, other values in double
    // quotes. Both kinds of quote are escaped in either case.
    EXPECT_EQ(readFile(path), "<R a='say &quot;hi&quot; &amp; &lt;go&gt;' b=\"it&apos;s\" />\n");
    EXPECT_EQ(xmllint(path), 0);
}

TEST(TextWriter, ValueTextsOfEveryKind)
{
    TempDir dir;
    CTextSerialImpl w;
    EXPECT_FALSE(w.WriteString_Property("early", "dropped"));
    // Neither the tag nor the index shows up in the text output below.
    EXPECT_TRUE(w.WriteItemBegin("anything", 42));
    w.WriteBool_Property("b", true);
    w.WriteBool_Property("c", false);
    w.WriteDouble_Property("d", 1.5);
    w.WriteInt64_Property("e", -1);
    w.WriteUInt64_Property("f", 18446744073709551615ULL);
    w.WriteInt8_Property("g", -8);
    w.WriteUInt16_Property("h", 65535);
    w.WriteFloat_Property("i", 0.25f);
    // An empty value still writes its name and separator, as "j: ; ".
    w.WriteString_Property("j", "");
    EXPECT_TRUE(w.WriteItemEnd());
    // The text writer accepts an end with no item open, where the XML and spreadsheet writers
    // return false. The file still ends with a single pair of line ends.
    EXPECT_TRUE(w.WriteItemEnd());
    const std::string path = dir.file("t.txt");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    EXPECT_EQ(readFile(path),
              "b: 1; c: 0; d: 1.500000; e: -1; f: 18446744073709551615; g: -8; h: 65535; i: 0.250000; j: ; \r\n\r\n");
    EXPECT_FALSE(w.SaveToFile(nullptr));
}

TEST(VcfWriter, NonStringRecordsRepeatThePreviousCard)
{
    TempDir dir;
    CVCFSerialImpl w;
    w.WriteItemBegin("Root", -1);
    w.WriteItemBegin("Item", -1);
    // The card is filled by position and not by property name, as all four are called "p": the
    // second string becomes the name and the third the phone number. The first and fourth do not
    // appear in the card.
    for (const char* v : {"id", "N;a,b\\c", "T", "label"})
        w.WriteString_Property("p", v);
    w.WriteItemBegin("Item", -1);
    // This item has no string property, so the values of the item before are still in place and
    // the same card comes out again. Neither item is closed before saving.
    w.WriteInt32_Property("n", 5);
    const std::string path = dir.file("v.vcf");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    // The name is N;a,b\c, and the semicolon, comma and backslash each get a backslash in front.
    // The four semicolons after N are the separators of the unused name parts and stay unescaped.
    const std::string card =
        "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=UTF-8:N\\;a\\,b\\\\c\nN;LANGUAGE=en-us;CHARSET=UTF-8:N\\;a\\,b\\\\c;;;;\n"
        "TEL;CELL;VOICE;CHARSET=UTF-8:T\nEND:VCARD\n";
    EXPECT_EQ(readFile(path), card + card);
}

TEST(CleanText, Table)
{
    const std::string R = kReplacement;
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // Malformed input gives one U+FFFD per byte, so a surrogate encoded in three bytes becomes
    // three. A noncharacter such as U+FFFE is well-formed UTF-8 and becomes a single one. The
    // control characters are built with a length because the first of them is NUL.
    const Case cases[] = {
        {"plain", "abc", "abc"},
        {"kept controls", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other controls", std::string("\x00\x08\x0B\x0C\x0E\x1F", 6), R + R + R + R + R + R},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", R + R},
        {"replacement stays", R, R},
        {"overlong", "\xC0\xAF", R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"cut sequence", "\xE2\x82", R + R},
        {"lone continuation", "\x80x", R + "x"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exporttext::cleanText(c.in), c.out) << c.what;
    EXPECT_EQ(exporttext::cleanText(nullptr), "");
}

TEST(CleanText, Utf16CellsAreCutAtACharacterBoundary)
{
    const auto convert = [](const std::string& text, size_t maxUnits) {
        // UTF-16 needs no more units than UTF-8 has bytes: a bad byte gives one unit, a four-byte
        // character two. The smaller of byte count and limit is therefore enough room, and the
        // resize then cuts the buffer to the number of units returned.
        std::u16string units(std::min(text.size(), maxUnits), u'#');
        units.resize(exporttext::cleanToUtf16(text.data(), text.size(), maxUnits, &units[0]));
        return units;
    };
    const std::string emojiAtEnd = std::string(5, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(convert(emojiAtEnd, 6), u"aaaaa");  // the pair does not fit: it goes whole
    EXPECT_EQ(convert(emojiAtEnd, 7), u"aaaaa\U0001F600");
    // One unit for é, then one replacement each for the control character and the invalid byte.
    EXPECT_EQ(convert("\xC3\xA9\x01\xFF", 100), u"\u00E9\uFFFD\uFFFD");
    EXPECT_EQ(convert("", 5), u"");
}

TEST(XlsLayout, LongCellWithAnEmojiAtTheLimit)
{
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    // 32766 letters and the two units of the emoji make 32768, one more than the 32767 characters
    // an Excel cell can hold. Half of the pair would still fit, but it has to go whole, and the
    // tail after it is cut as well.
    s.addContact("1", std::string(32766, 'a') + "\xF0\x9F\x98\x80" + "tail", "p", "t");
    const QJsonArray sheets = xlsSheets(s, dir);
    ASSERT_EQ(sheets.size(), 1);
    // Without this flag the test would pass if the name cell were not in the sheet at all.
    bool seen = false;
    for (const Cell& c : cellsOf(sheets[0].toObject())) {
        if (c.row == 1 && c.col == 2) {
            EXPECT_EQ(c.text, std::string(32766, 'a'));
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}
