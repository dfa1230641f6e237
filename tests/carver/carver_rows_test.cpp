// The checks the carver applies to message rows before handing them out:
// rows whose integer columns are wider or narrower than the patterns assume
// are placed by their record header, a record needs a chat address, and a
// date outside the message store's years is emptied.

#include "carvertest.h"
#include "rowfuzzinput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace carvertest;

namespace {

const std::string kJid = "4915112345678@s.whatsapp.net";
const std::string kStanza = "1386000000-12";   // 2013-12-02 16:00:00 UTC
const char kDate[] = "2013-12-02 16:00:00";
constexpr int64_t kLatest = 1500000000;        // a file written in 2017

// The serial type and data bytes of an integer column of the given width
// (0: the value 1, stored in the header alone).
struct IntColumn {
    int type;
    Bytes data;
};
IntColumn intOf(int width)
{
    switch (width) {
    case 0: return {0x09, {}};
    case 1: return {0x01, {0x05}};
    case 2: return {0x02, {0x01, 0x2C}};
    default: return {0x03, {0x01, 0x00, 0x00}};
    }
}

// A table cell: payload size, row id, then the record. A deleted cell has
// its first four bytes overwritten by the free-block header.
Bytes cell(const Bytes& types, const Bytes& data, bool freed, const Bytes& rowId = {0x81, 0x10})
{
    const Bytes record = bytes({{int(types.size() + 1)}, types, data});
    Bytes c = bytes({zeros(16), {int(record.size())}, rowId, record, zeros(16)});
    if (freed) {
        c[16] = 0x00; c[17] = 0x00; c[18] = 0x00; c[19] = uint8_t(record.size() + 3);
    }
    return c;
}

// A sent message row of the chat table; optWidth and sortWidth are the
// widths of the change counter and the sort number (the patterns assume 1).
Bytes sentRow(int optWidth, int sortWidth, const std::string& stanza = kStanza, const std::string& jid = kJid,
              bool freed = false)
{
    const std::string text = "see you at eight";
    const IntColumn opt = intOf(optWidth), sort = intOf(sortWidth);
    const Bytes types = {0x00, 0x01, uint8_t(opt.type), 0x09, 0x01, 0x08, uint8_t(sort.type), 0x01, 0x00, 0x00,
                         0x07, 0x00, 0x00, uint8_t(textType(stanza.size())), uint8_t(textType(text.size())), 0x45};
    const Bytes data = bytes({{0x09}, opt.data, {0x05}, sort.data, {0x03}, {0x41, 0xB8, 0, 0, 0, 0, 0, 0},
                              stanza, text, jid});
    return cell(types, data, freed);
}

Bytes receivedRow(int optWidth, int sortWidth, bool freed = false, const std::string& jid = kJid)
{
    const std::string name = "Anna", text = "on my way";
    const IntColumn opt = intOf(optWidth), sort = intOf(sortWidth);
    const Bytes types = {0x00, 0x01, uint8_t(opt.type), 0x08, 0x01, 0x08, uint8_t(sort.type), 0x01, 0x00, 0x00,
                         0x04, 0x45, uint8_t(textType(name.size())), uint8_t(textType(kStanza.size())),
                         uint8_t(textType(text.size())), 0x00};
    const Bytes data = bytes({{0x09}, opt.data, {0x08}, sort.data, {0x03}, {0x18, 0x4D, 0xE2, 0xF2}, jid, name,
                              kStanza, text});
    return cell(types, data, freed);
}

// A received row with only the row id, the entity number and two NULL
// columns before its date, and a one-byte row id: the free-block header
// takes the header's size and the row id's type, and the header starts
// inside the pattern's bytes.
Bytes shortReceivedRow(bool freed)
{
    const std::string name = "Anna", text = "on my way";
    const Bytes types = {0x00, 0x01, 0x00, 0x00, 0x04, 0x45, uint8_t(textType(name.size())),
                         uint8_t(textType(kStanza.size())), uint8_t(textType(text.size())), 0x00};
    return cell(types, bytes({{0x09}, {0x18, 0x4D, 0xE2, 0xF2}, kJid, name, kStanza, text}), freed, {0x10});
}

// The row with its first data byte (the entity number) set to v.
Bytes withEntity(Bytes row, uint8_t v)
{
    const size_t firstData = 16 + 3 + 1 + 16;   // lead, payload size and row id, header size, 16 types
    row[firstData] = v;
    return row;
}

std::vector<straight::Message> checkedScan(const Bytes& file)
{
    return libraryWhatsAppChecked(file, kLatest);
}

straight::Message message(const std::string& text, const std::string& date, const char* name = nullptr)
{
    straight::Message m;
    m.text = text;
    m.date = date;
    m.jid = kJid;
    m.hasName = name != nullptr;
    m.name = name ? name : "";
    return m;
}

struct RowCase {
    const char* what;
    Bytes file;
    bool fixedOffsetsMiss;
    straight::Message expected;
};

class RowPlacement : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowPlacement, TheRowsHeaderPlacesItsFields)
{
    const RowCase& c = GetParam();
    EXPECT_EQ(checkedScan(c.file), std::vector<straight::Message>{c.expected}) << c.what;
    // What the fixed offsets alone cut from the same bytes.
    const auto fixed = libraryWhatsApp(c.file);
    EXPECT_EQ(fixed.size() == 1 && fixed[0] == c.expected, !c.fixedOffsetsMiss) << c.what;
}

const straight::Message kSent = message("see you at eight", kDate);
const straight::Message kReceived = message("on my way", kDate, "Anna");

INSTANTIATE_TEST_SUITE_P(Widths, RowPlacement, ::testing::Values(
    RowCase{"sent, the patterns' layout", sentRow(1, 1), false, kSent},
    RowCase{"sent, change counter in the header alone", sentRow(0, 1), false, kSent},
    RowCase{"sent, two-byte change counter", sentRow(2, 1), true, kSent},
    RowCase{"sent, two-byte counter and sort number", sentRow(2, 2), true, kSent},
    RowCase{"sent, counter and sort number in 0 and 3 bytes", sentRow(0, 3), true, kSent},
    RowCase{"sent, deleted: header size lost to the free-block header", sentRow(2, 2, kStanza, kJid, true), true,
            kSent},
    RowCase{"received, the patterns' layout", receivedRow(1, 1), false, kReceived},
    RowCase{"received, sort number in the header alone", receivedRow(1, 0), true, kReceived},
    RowCase{"received, two-byte counter and sort number, deleted", receivedRow(2, 2, true), true, kReceived},
    // Found by fuzzing.
    RowCase{"received, four columns before the date, deleted", shortReceivedRow(true), true, kReceived},
    // A first data byte that the patterns take for the mark of a two-byte text type.
    RowCase{"sent, entity number 0x45", withEntity(sentRow(1, 1), 0x45), true, kSent},
    RowCase{"received, entity number 0", withEntity(receivedRow(1, 1), 0x00), true, kReceived}));

TEST(ChatAddress, TheFormOfAChatAddress)
{
    const std::pair<const char*, bool> cases[] = {
        {"4915112345678@s.whatsapp.net", true}, {"491510000009-1380000009@g.us", true},
        {"1@g.us", true}, {"12-34@s.whatsapp.net", true},
        {"", false}, {"@s.whatsapp.net", false}, {"4915x12345678@s.whatsapp.net", false},
        {"-1@g.us", false}, {"1-@g.us", false}, {"1--2@g.us", false}, {"1-2-3@g.us", false},
        {"4915112345678@s.whatsapp.ne", false}, {"915112345678@s.whatsapp.netx", false},
        {"4915112345678@g.usa", false}, {"see you4915112345678@g.us", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(carver::isChatAddress(c.first), c.second) << c.first;
}

TEST(ChatAddress, ARecordWithoutOneIsDropped)
{
    EXPECT_TRUE(checkedScan(sentRow(1, 1, kStanza, "tel:+4915112345678 (mobile)")).empty());
    EXPECT_EQ(libraryWhatsApp(sentRow(1, 1, kStanza, "tel:+4915112345678 (mobile)")).size(), 1u);
}

// Found by fuzzing: a received match that the checks drop took a place in a
// nearly full array, and the record after it was lost.
TEST(ChatAddress, ADroppedMatchTakesNoRoomInTheArray)
{
    const Bytes file = bytes({receivedRow(1, 1, false, "not a chat address at all..."), receivedRow(1, 1)});
    OwnedArray<WhatsAppInfo> out;
    carver::RecordArray<WhatsAppInfo> array = out.array();
    array.capacity = 1;
    carver::MessageChecks checks;
    checks.latestTime = kLatest;
    carver::scanWhatsApp(carver::ByteView(file.data(), int64_t(file.size())), array, &checks);
    EXPECT_EQ(asMessages(out.items, out.count), std::vector<straight::Message>{kReceived});
}

TEST(CarvedDate, OutsideTheStoresYearsItIsEmptied)
{
    const std::pair<std::string, std::string> cases[] = {
        {"1230768000-1", "2009-01-01 00:00:00"},   // the first second kept
        {"1230767999-1", ""},
        {"1500000000-1", "2017-07-14 02:40:00"},   // the latest second kept
        {"1500000001-1", ""},
        {"0000000000-1", ""},
    };
    for (const auto& c : cases) {
        const auto got = checkedScan(sentRow(1, 1, c.first));
        ASSERT_EQ(got.size(), 1u) << c.first;
        EXPECT_EQ(got[0].date, c.second) << c.first;
        EXPECT_EQ(got[0].text, "see you at eight") << c.first;
    }
}

}  // namespace

// Row lists the fuzz target found (its seeds): a start that a stray byte
// confirms far past the real one, whose address the end of the data cuts
// short, must not win over the start that holds the whole record.
TEST(FoundRows, EveryExpectedRowComesBackAndNothingIsMadeUp)
{
    const std::string folder = std::string(CARVER_FUZZ_SEEDS) + "/";
    for (const char* name : {"carver-lost-row-539.bin", "carver-lost-row-836.bin", "carver-lost-row-3480.bin"}) {
        std::ifstream in(folder + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(input.size(), 4u) << name;
        Bytes cells;
        const char* fault = rowfuzz::checkRows(input.data() + 4, input.size() - 4, &cells);
        EXPECT_EQ(fault ? std::string(fault) : std::string(), "") << name;
    }
}
