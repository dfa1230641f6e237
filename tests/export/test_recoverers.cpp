// The real chat and contact readers over a fixture backup, their records
// exported through Save into every format, and each file opened by readers
// nobody here wrote (xml.etree and xmllint, vobject, xlrd, ssconvert,
// xls2csv).
#include "SingleAnalysis.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "contactrecover.h"
#include "exporttest.h"
#include "readertest.h"
#include "recoverchunks.h"
#include "whatsapprecover.h"
#include "xlstestutil.h"

#include <gtest/gtest.h>

using namespace exporttest;
using testsupport::TempDir;
using testsupport::readFile;

namespace {

// A text as the XML, vCard and spreadsheet writers render it: invalid UTF-8
// and control characters other than tab, line feed and carriage return
// become U+FFFD (carved records can hold either).
QString cleaned(const std::string& text)
{
    // The length is passed in, so a NUL byte inside the text does not end it early; it comes
    // through as U+0000 and the loop below turns it into U+FFFD like other control characters.
    // Bytes that are not valid UTF-8 are already U+FFFD after fromUtf8.
    QString out = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    for (QChar& c : out)
        if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = QChar(0xFFFD);
    return out;
}

// Texts that every outside reader shows as they are: catdoc's xls2csv has
// no characters past U+FFFF, and none shows control characters.
bool plain(const std::string& text)
{
    // The bytes must be read as unsigned: as signed char, the 0xC3 that starts an é would be
    // negative and count as a control character. 0xF0 is the lowest lead byte of a four-byte
    // sequence, so é passes and an emoji does not. Tab and line breaks are refused here, although
    // cleaned() keeps them.
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0xF0)
            return false;
    return true;
}

// One exported row as xlrd reports it: row, column, text, bold.
QJsonArray cell(int row, int col, const std::string& text, bool bold)
{
    // The order of the four elements has to match what the xls reader puts out, since both sides
    // are compared as JSON text.
    return QJsonArray{row, col, cleaned(text), bold};
}

// Comparing compact JSON text makes a failed EXPECT_EQ print both sides in full. Array order
// counts in such a comparison.
std::string json(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

// QJsonObject sorts its keys, so the order in which an expected object is filled makes no
// difference.
std::string json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Attributes are an array of pairs and not an object, because an object would sort them and hide a
// change in the order the XML writer puts them out.
QJsonArray attrs(std::initializer_list<std::pair<const char*, std::string>> pairs)
{
    QJsonArray out;
    for (const auto& p : pairs)
        out.append(QJsonArray{p.first, cleaned(p.second)});
    return out;
}

// The recovery runs once for the suite and the tests share its result. They may save and read the
// records but must not change them, or the outcome would depend on test order.
class RealRecoverers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        fixtures::Backup backup = fixtures::sampleBackup();
        backup.writeMedia = false;
        std::string error;
        ASSERT_TRUE(fixtures::writeBackup(dir->path(), backup, &folder, &error)) << error;
        // The analysis store is a single instance for the whole process, so what an earlier suite
        // left in it is freed before it is pointed at this backup. The path has to be set before
        // DoAnalysis, and the recoverers run after it.
        QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
        store->DoFreeAnalysis();
        store->SetBackup(folder.c_str(), backup.info.productVersion.c_str());
        ASSERT_TRUE(store->DoAnalysis());
        chats = new CWhatsappRecover;
        contacts = new CContactRecover;
        contacts->SetImageSqlite(folder + backupnames::ADDRESS_BOOK_IMAGES);
        RecordingCallback chatReports, contactReports;
        ASSERT_TRUE(runToEnd(*chats, folder + backupnames::WHATSAPP_CHATS, chatReports));
        ASSERT_TRUE(runToEnd(*contacts, folder + backupnames::ADDRESS_BOOK, contactReports));
        // Every record but the first of each kind is checked.
        for (unsigned long long i = 1; i < chats->GetItemCount(); ++i)
            AsWhatsapp(chats->GetItem(i))->checked = true;
        for (unsigned long long i = 1; i < contacts->GetItemCount(); ++i)
            AsContact(contacts->GetItem(i))->checked = true;
    }
    // Recoverers go first, then the analysis, and the folder with the fixture files last. If setup
    // stopped at an early ASSERT, the pointers not yet set are still null and deleting them does
    // nothing.
    static void TearDownTestSuite()
    {
        delete chats;
        delete contacts;
        QSingleAnalysis::InstanceAnalysis()->DoFreeAnalysis();
        delete dir;
    }

    // Gives the records in item order, which the comparisons depend on: record i is expected as
    // the i-th item, card and row. The pointers refer to chunks reached through the shared
    // recoverer, so they must not be used after teardown.
    static std::vector<const CContactChunk*> checkedContacts()
    {
        std::vector<const CContactChunk*> out;
        for (unsigned long long i = 0; i < contacts->GetItemCount(); ++i)
            if (AsContact(contacts->GetItem(i))->checked)
                out.push_back(AsContact(contacts->GetItem(i)));
        return out;
    }
    // Selects by the flag itself and not by index, so the expected list follows whatever setup
    // checked.
    static std::vector<const CWhatsappChunk*> checkedChats()
    {
        std::vector<const CWhatsappChunk*> out;
        for (unsigned long long i = 0; i < chats->GetItemCount(); ++i)
            if (AsWhatsapp(chats->GetItem(i))->checked)
                out.push_back(AsWhatsapp(chats->GetItem(i)));
        return out;
    }
    // The extension in the name chooses the format. A failed save is reported with EXPECT, as
    // ASSERT cannot be used in a function that returns a value; the path is returned even then,
    // and the reader that opens it is likely to fail as well.
    static std::string saved(IRecoverBase& recoverer, const std::string& name)
    {
        const std::string path = dir->file(name);
        EXPECT_TRUE(recoverer.Save(path.c_str())) << name;
        return path;
    }

    // These are static because SetUpTestSuite is, and because gtest builds a new fixture object
    // for each test.
    static TempDir* dir;
    static std::string folder;
    static CWhatsappRecover* chats;
    static CContactRecover* contacts;
};

TempDir* RealRecoverers::dir = nullptr;
std::string RealRecoverers::folder;
CWhatsappRecover* RealRecoverers::chats = nullptr;
CContactRecover* RealRecoverers::contacts = nullptr;

// Guards the two tests below: they loop over whatever was recovered, so with no records, or with
// no deleted ones, they would pass while checking little.
TEST_F(RealRecoverers, FixtureGivesLiveAndCarvedRecords)
{
    ASSERT_GE(checkedContacts().size(), 6u);
    ASSERT_GE(checkedChats().size(), 3u);
    bool carvedContact = false, carvedChat = false;
    // One deleted record among the checked ones is enough to set the flag.
    for (const CContactChunk* c : checkedContacts())
        carvedContact |= c->deleted;
    for (const CWhatsappChunk* c : checkedChats())
        carvedChat |= c->deleted;
    EXPECT_TRUE(carvedContact);
    EXPECT_TRUE(carvedChat);
}

// The one list of checked records gives the expected content for all four formats.
TEST_F(RealRecoverers, ContactsInEveryFormat)
{
    const std::vector<const CContactChunk*> records = checkedContacts();

    const std::string xml = saved(*contacts, "contacts.xml");
    // Exit status 0 means xmllint parsed the file without an error. The content is compared
    // separately below.
    EXPECT_EQ(xmllint(xml), 0);
    QJsonArray items;
    // The empty children array has to be spelled out, since the whole tree is compared as text.
    for (const CContactChunk* c : records)
        items.append(QJsonObject{{"tag", "Item"},
                                 {"attrs", attrs({{"id", c->id}, {"Name", c->name},
                                                  {"PhoneNumber", c->displayNumber}, {"Type", c->type}})},
                                 {"children", QJsonArray()}});
    // Comparing the complete document also catches an item too many, one in the wrong place, or
    // the unchecked record slipping in.
    EXPECT_EQ(json(readWith("xml", xml).object()),
              json(QJsonObject{{"tag", "Contacts"}, {"attrs", QJsonArray()}, {"children", items}}));

    // Of each card just the formatted name is compared, in record order, which also fixes the
    // number of cards.
    QJsonArray cards;
    for (const QJsonValue& card : readWith("vcf", saved(*contacts, "contacts.vcf")).array())
        cards.append(card.toObject()["fn"]);
    QJsonArray names;
    for (const CContactChunk* c : records)
        names.append(cleaned(c->name));
    EXPECT_EQ(json(cards), json(names));

    const std::string xls = saved(*contacts, "contacts.xls");
    // Row 0 is the bold header and the columns start at 1, so column 0 stays empty.
    QJsonArray cells{cell(0, 1, "id", true), cell(0, 2, "Name", true), cell(0, 3, "PhoneNumber", true),
                     cell(0, 4, "Type", true)};
    for (size_t i = 0; i < records.size(); ++i) {
        // The header takes row 0, so record 0 lands on row 1.
        int row = static_cast<int>(i) + 1;
        for (const auto& v : {std::make_pair(1, records[i]->id), std::make_pair(2, records[i]->name),
                              std::make_pair(3, records[i]->displayNumber), std::make_pair(4, records[i]->type)})
            cells.append(cell(row, v.first, v.second, false));
    }
    const QJsonArray sheets = readWith("xls", xls).array();
    // Must be fatal, because the next line takes sheet 0.
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(json(sheets[0].toObject()["cells"].toArray()), json(cells));
    std::string csv;
    ASSERT_TRUE(xlstest::xls2csv(xls, csv));
    const auto gnumeric = xlstest::ssconvertSheets(xls);
    ASSERT_EQ(gnumeric.size(), 1u);
    // These two converters are checked by searching their output for the names, not cell by cell.
    // Names that plain() refuses are skipped, as the tools may show them differently.
    for (const CContactChunk* c : records) {
        if (!plain(c->name))
            continue;
        EXPECT_NE(csv.find(c->name), std::string::npos) << c->name;
        EXPECT_NE(gnumeric[0].second.find(c->name), std::string::npos) << c->name;
    }

    // The text export is searched for the raw strings, without cleaned(). A record 1, Ann, 555,
    // Home has to appear as "id: 1; Name: Ann; PhoneNumber: 555; Type: Home; " followed by two
    // CRLF pairs.
    const std::string text = readFile(saved(*contacts, "contacts.txt"));
    for (const CContactChunk* c : records)
        EXPECT_NE(text.find("id: " + c->id + "; Name: " + c->name + "; PhoneNumber: " + c->displayNumber
                            + "; Type: " + c->type + "; \r\n\r\n"),
                  std::string::npos)
            << c->name;
}

// One pass over the chats builds both the expected XML tree and the expected sheet cells.
TEST_F(RealRecoverers, ChatsInEveryFormat)
{
    const std::vector<const CWhatsappChunk*> records = checkedChats();

    const std::string xml = saved(*chats, "chats.xml");
    EXPECT_EQ(xmllint(xml), 0);
    QJsonArray items;
    QJsonArray cells{cell(0, 1, "Name", true), cell(0, 2, "Account", true)};
    // The next free row, raised on the last cell of each line. One chat with two messages uses row
    // 1 for the chat, row 2 for the message header and rows 3 and 4 for the messages, which leaves
    // row at 5.
    int row = 1;
    for (const CWhatsappChunk* chat : records) {
        QJsonArray messages;
        cells.append(cell(row, 1, chat->name, false));
        cells.append(cell(row++, 2, chat->address, false));
        // A chat without messages takes a single row and gets no message header.
        if (!chat->messages.empty()) {
            cells.append(cell(row, 2, "Datetime", true));
            cells.append(cell(row, 3, "Type", true));
            cells.append(cell(row++, 4, "Text", true));
        }
        for (const CMessageContext& m : chat->messages) {
            messages.append(QJsonObject{
                {"tag", "Item"},
                {"attrs", attrs({{"Datetime", m.datetime}, {"Type", m.flags}, {"Text", m.displayText}})},
                {"children", QJsonArray()}});
            cells.append(cell(row, 2, m.datetime, false));
            cells.append(cell(row, 3, m.flags, false));
            cells.append(cell(row++, 4, m.displayText, false));
        }
        // Expected for a chat without messages too: the XML then holds an empty Contents element
        // where the sheet has no rows at all.
        QJsonObject contents{{"tag", "Contents"}, {"attrs", QJsonArray()}, {"children", messages}};
        items.append(QJsonObject{{"tag", "Item"},
                                 {"attrs", attrs({{"Name", chat->name}, {"Account", chat->address}})},
                                 {"children", QJsonArray{contents}}});
    }
    EXPECT_EQ(json(readWith("xml", xml).object()),
              json(QJsonObject{{"tag", "Messages"}, {"attrs", QJsonArray()}, {"children", items}}));

    const std::string xls = saved(*chats, "chats.xls");
    const QJsonArray sheets = readWith("xls", xls).array();
    ASSERT_EQ(sheets.size(), 1);
    // With the header on row 0, the next free row is also the number of rows used.
    EXPECT_EQ(sheets[0].toObject()["rows"].toInt(), row);
    EXPECT_EQ(json(sheets[0].toObject()["cells"].toArray()), json(cells));
    std::string csv;
    ASSERT_TRUE(xlstest::xls2csv(xls, csv));
    const auto gnumeric = xlstest::ssconvertSheets(xls);
    ASSERT_EQ(gnumeric.size(), 1u);
    for (const CWhatsappChunk* chat : records)
        for (const CMessageContext& m : chat->messages) {
            if (!plain(m.displayText))
                continue;
            EXPECT_NE(csv.find(m.displayText), std::string::npos) << m.displayText;
            EXPECT_NE(gnumeric[0].second.find(m.displayText), std::string::npos) << m.displayText;
        }

    // A chat recoverer given a .vcf path writes the chat document as cards.
    int status = -1;
    // Only the reader's exit status is checked, not the cards. Starting at -1 makes the check fail
    // if the status is never filled in.
    readWith("vcf", saved(*chats, "chats.vcf"), &status);
    EXPECT_EQ(status, 0);

    // Messages are looked up one by one in the raw text; chat names and accounts are not checked
    // in this format.
    const std::string text = readFile(saved(*chats, "chats.txt"));
    for (const CWhatsappChunk* chat : records)
        for (const CMessageContext& m : chat->messages)
            EXPECT_NE(text.find("Datetime: " + m.datetime + "; Type: " + m.flags + "; Text: " + m.displayText
                                + "; \r\n\r\n"),
                      std::string::npos)
                << m.displayText;
}

}  // namespace
