// The bytes of each format for the export documents, the empty exports, and
// special texts read back by outside readers.
#include "exportsource.h"
#include "exporttest.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace exporttest;
using testsupport::TempDir;
using testsupport::readFile;

namespace {

const char kAccount[] = "4915112345678@s.whatsapp.net";

// The unchecked contact sits between two checked ones, so a writer that stopped at it, instead of
// passing over it, would lose Bo. Bo's number is a mail address, which must come through
// unchanged.
void fillContacts(ExportSource& s)
{
    s.addContact("7", "Ann", "555-0100", "Home");
    s.addContact("8", "Hidden", "1", "Work", false);  // not checked: not exported
    s.addContact("9", "Bo", "bo@example.com", "Undefined");
}

void fillChat(ExportSource& s)
{
    CWhatsappChunk& chat = s.addChat("Bob", kAccount);
    ExportSource::addMessage(chat, "2014-01-02 03:04:05", "Sent", "hello");
    ExportSource::addMessage(chat, "2014-01-02 03:05:00", "Received", "Media/a.jpg");
    s.addChat("Skipped", "x@s.whatsapp.net", false);
}

// Save gets nothing but the path, so the suffix of the name picks the format. A failed save is
// recorded without ending the test, and the caller then compares whatever can be read.
std::string saved(ExportSource& s, TempDir& dir, const std::string& name)
{
    const std::string path = dir.file(name);
    EXPECT_TRUE(s.Save(path.c_str())) << name;
    return readFile(path);
}

}  // namespace

TEST(TextFormat, Contacts)
{
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    fillContacts(s);
    // An item's strings stand on one line, each followed by "; ", and a blank line closes them.
    // The root has no strings, so only its line breaks remain at the top.
    EXPECT_EQ(saved(s, dir, "c.txt"),
              "\r\n\r\n"
              "id: 7; Name: Ann; PhoneNumber: 555-0100; Type: Home; \r\n\r\n"
              "id: 9; Name: Bo; PhoneNumber: bo@example.com; Type: Undefined; \r\n\r\n");
}

TEST(TextFormat, Chat)
{
    TempDir dir;
    ExportSource s(RECOVER_WHATSAPP);
    fillChat(s);
    // The second bare pair of line breaks comes from Contents, which has no strings, just like the
    // root. Nesting leaves no other trace in this format.
    EXPECT_EQ(saved(s, dir, "m.txt"),
              "\r\n\r\n"
              "Name: Bob; Account: 4915112345678@s.whatsapp.net; \r\n\r\n"
              "\r\n\r\n"
              "Datetime: 2014-01-02 03:04:05; Type: Sent; Text: hello; \r\n\r\n"
              "Datetime: 2014-01-02 03:05:00; Type: Received; Text: Media/a.jpg; \r\n\r\n");
}

TEST(XmlFormat, Contacts)
{
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    fillContacts(s);
    // Strings become attributes in the order they were written, and an item without children
    // closes itself. xmllint then confirms that an outside parser accepts the bytes.
    EXPECT_EQ(saved(s, dir, "c.xml"),
              "<Contacts>\n"
              "    <Item id=\"7\" Name=\"Ann\" PhoneNumber=\"555-0100\" Type=\"Home\" />\n"
              "    <Item id=\"9\" Name=\"Bo\" PhoneNumber=\"bo@example.com\" Type=\"Undefined\" />\n"
              "</Contacts>\n");
    EXPECT_EQ(xmllint(dir.file("c.xml")), 0);
}

TEST(XmlFormat, Chat)
{
    TempDir dir;
    ExportSource s(RECOVER_WHATSAPP);
    fillChat(s);
    // The empty name must stay as Name="", and the empty Contents must close itself instead of
    // being left out.
    s.addChat("", "empty@s.whatsapp.net");  // a chat without messages
    EXPECT_EQ(saved(s, dir, "m.xml"),
              "<Messages>\n"
              "    <Item Name=\"Bob\" Account=\"4915112345678@s.whatsapp.net\">\n"
              "        <Contents>\n"
              "            <Item Datetime=\"2014-01-02 03:04:05\" Type=\"Sent\" Text=\"hello\" />\n"
              "            <Item Datetime=\"2014-01-02 03:05:00\" Type=\"Received\" Text=\"Media/a.jpg\" />\n"
              "        </Contents>\n"
              "    </Item>\n"
              "    <Item Name=\"\" Account=\"empty@s.whatsapp.net\">\n"
              "        <Contents />\n"
              "    </Item>\n"
              "</Messages>\n");
    EXPECT_EQ(xmllint(dir.file("m.xml")), 0);
}

TEST(VcfFormat, Contacts)
{
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    fillContacts(s);
    // A contact with neither name nor number still gets a full card with empty values.
    s.addContact("10", "", "", "Home");
    EXPECT_EQ(saved(s, dir, "c.vcf"),
              "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=UTF-8:Ann\nN;LANGUAGE=en-us;CHARSET=UTF-8:Ann;;;;\n"
              "TEL;CELL;VOICE;CHARSET=UTF-8:555-0100\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=UTF-8:Bo\nN;LANGUAGE=en-us;CHARSET=UTF-8:Bo;;;;\n"
              "TEL;CELL;VOICE;CHARSET=UTF-8:bo@example.com\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=UTF-8:\nN;LANGUAGE=en-us;CHARSET=UTF-8:;;;;\n"
              "TEL;CELL;VOICE;CHARSET=UTF-8:\nEND:VCARD\n");
    // The bytes above fix the layout; the outside reader shows what it means. The whole name lands
    // in the family part, as in "Ann;;;;", because it is not split into given and family name.
    const QJsonArray cards = readWith("vcf", dir.file("c.vcf")).array();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].toObject()["fn"].toString(), "Ann");
    EXPECT_EQ(cards[0].toObject()["family"].toString(), "Ann");
    EXPECT_EQ(cards[0].toObject()["tel"].toString(), "555-0100");
    EXPECT_EQ(cards[1].toObject()["version"].toString(), "3.0");
}

// The card writer goes by a string's position, not its name, in the order of a contact: id, name,
// number. In a chat document "Bob" is string 1, the account 2 and the first message's date 3, so
// the account becomes the name and the date the telephone number.
TEST(VcfFormat, ChatDocumentTakesValuesByTheFileWideCount)
{
    TempDir dir;
    ExportSource s(RECOVER_WHATSAPP);
    fillChat(s);
    const std::string bytes = saved(s, dir, "m.vcf");
    // Records: the chat, its Contents and two messages give four cards.
    const QJsonArray cards = readWith("vcf", dir.file("m.vcf")).array();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].toObject()["fn"].toString(), kAccount);  // "Account" is the 2nd string
    EXPECT_EQ(cards[0].toObject()["tel"].toString(), "");
    EXPECT_EQ(cards[1].toObject(), cards[0].toObject());  // Contents has no strings: a copy
    EXPECT_EQ(cards[2].toObject()["tel"].toString(), "2014-01-02 03:04:05");
}

// An export can be empty in two ways, and both are covered: the contact source holds only an
// unchecked record, and the chat source holds nothing. Each writer must still save successfully.
TEST(EmptyExports, EveryWriter)
{
    TempDir dir;
    ExportSource contacts(RECOVER_CONTACT);
    contacts.addContact("1", "x", "y", "z", false);
    ExportSource chats(RECOVER_WHATSAPP);
    EXPECT_EQ(saved(contacts, dir, "c.txt"), "\r\n\r\n");
    EXPECT_EQ(saved(chats, dir, "m.txt"), "\r\n\r\n");
    EXPECT_EQ(saved(contacts, dir, "c.xml"), "<Contacts />\n");
    EXPECT_EQ(saved(chats, dir, "m.xml"), "<Messages />\n");
    EXPECT_EQ(saved(contacts, dir, "c.vcf"), "");
    // Reading back no bytes does not prove that a file was written, so its existence is checked
    // separately.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.file("c.vcf"))));
    saved(contacts, dir, "c.xls");
    const QJsonArray sheets = readWith("xls", dir.file("c.xls")).array();
    // A workbook without records still has its one sheet, with no cells and so no heading row.
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), "Sheet1");
    EXPECT_TRUE(sheets[0].toObject()["cells"].toArray().isEmpty());
}

class SpecialTexts : public ::testing::TestWithParam<SpecialText> {};

TEST_P(SpecialTexts, KeptRawInTextAndCleanedElsewhere)
{
    const SpecialText& t = GetParam();
    TempDir dir;
    ExportSource s(RECOVER_CONTACT);
    // The special text goes into both name and number, as the writers may treat the two fields
    // differently. The prefix keeps the two values distinct in the readers' results.
    s.addContact("1", t.text, "+44 20 " + t.text, "Home");

    // Text: every byte as given.
    EXPECT_EQ(saved(s, dir, "c.txt"),
              "\r\n\r\nid: 1; Name: " + t.text + "; PhoneNumber: +44 20 " + t.text + "; Type: Home; \r\n\r\n");

    // XML: valid, and the attribute reads back as the cleaned text.
    saved(s, dir, "c.xml");
    EXPECT_EQ(xmllint(dir.file("c.xml")), 0);
    const QJsonObject root = readWith("xml", dir.file("c.xml")).object();
    const QJsonArray attrs = root["children"].toArray()[0].toObject()["attrs"].toArray();
    // Stops the test before the indexing below if an attribute is missing. The order is id, Name,
    // PhoneNumber, Type, and each entry is a name and value pair, so [1] and then [1] is the value
    // of Name.
    ASSERT_EQ(attrs.size(), 4);
    EXPECT_EQ(attrs[1].toArray()[1].toString(), q(t.cleaned));

    // vCard: escaped, so the reader gets the cleaned text back whole (a line
    // break of any kind reads back as LF).
    saved(s, dir, "c.vcf");
    // Builds the expected text by turning CR LF and a lone CR into one LF. For "a\tb\r" the CR is
    // the last character; lf[i + 1] is then the terminating null, which std::string allows to be
    // read, so one character is replaced. The search goes on from the same index, where an LF now
    // stands.
    std::string lf = t.cleaned;
    for (size_t i = 0; (i = lf.find('\r', i)) != std::string::npos;)
        lf.replace(i, lf[i + 1] == '\n' ? 2 : 1, "\n");
    const QJsonArray cards = readWith("vcf", dir.file("c.vcf")).array();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].toObject()["fn"].toString(), q(lf));
    EXPECT_EQ(cards[0].toObject()["family"].toString(), q(lf));
    EXPECT_EQ(cards[0].toObject()["tel"].toString(), q("+44 20 " + lf));

    // Spreadsheet: the cleaned text, at most 32,767 UTF-16 units.
    saved(s, dir, "c.xls");
    const QJsonArray cells = readWith("xls", dir.file("c.xls")).array()[0].toObject()["cells"].toArray();
    // Looks the name up by its row and column, so the order in which the reader lists cells does
    // not matter. If there is no such cell the string stays empty and the comparison fails, since
    // no case has an empty text.
    QString cell;
    for (const QJsonValue& c : cells)
        if (c.toArray()[0].toInt() == 1 && c.toArray()[1].toInt() == 2)
            cell = c.toArray()[2].toString();
    // Of the listed cases only the one with 40,000 characters is cut; the one with 10,000 must
    // come back whole.
    const QString expect = q(t.cleaned).left(32767);
    EXPECT_EQ(cell, expect);
    // A second spreadsheet program has to open the file as well. Finding "Home" in its output
    // shows that the field after the special texts survived them.
    EXPECT_EQ(testsupport::runCommand("ssconvert " + shellQuote(dir.file("c.xls")) + " " +
                                      shellQuote(dir.file("c.csv")) + " >/dev/null 2>&1"),
              0);
    EXPECT_NE(readFile(dir.file("c.csv")).find("Home"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialTexts, ::testing::ValuesIn(specialTexts()),
                         [](const ::testing::TestParamInfo<SpecialText>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "invalid UTF-8" becomes invalid_UTF_8. Two cases must not end up
                             // with the same name. The cast is needed because isalnum is undefined
                             // for negative char values.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
