// Raw-byte tables for the WhatsApp and contact scans, and the bounded accessor.

#include "carvertest.h"

#include <gtest/gtest.h>

using namespace carvertest;

namespace {

const std::string kJid = "4915112345678@s.whatsapp.net";   // 28 bytes
const std::string kStanza = "1380000000-1";                  // 2013-09-24 05:20:00 UTC

// JID-last (sent) record bytes with a one-byte text type: p is at offset `lead`.
Bytes jidLast(const std::string& stanza, const std::string& text, const std::string& jid, size_t lead = 4)
{
    return bytes({zeros(lead), {0x00, 0x01, 0x00, 0x00, textType(stanza.size()), textType(text.size()), 0x45},
                  Bytes(12, 0x01), stanza, text, jid, zeros(8)});
}

// The same with a two-byte text type; the data start two bytes later.
Bytes jidLastLong(const std::string& stanza, const std::string& text, const std::string& jid)
{
    const int t = textType(text.size());
    return bytes({zeros(4), {0x00, 0x01, 0x00, 0x00, textType(stanza.size()), 0x80 | (t >> 7), t & 0x7F, 0x45},
                  Bytes(13, 0x01), stanza, text, jid, zeros(8)});
}

// JID-first (received) record bytes.
Bytes jidFirst(const std::string& jid, const std::string& name, const std::string& stanza, const std::string& text)
{
    const int t = textType(text.size());
    if (t < 128)
        return bytes({{0x10, 0x00, 0x00, 0x00, 0x04, 0x45, textType(name.size()), textType(stanza.size()), t, 0x00},
                      Bytes(9, 0x01), jid, name, stanza, text, zeros(8)});
    return bytes({{0x10, 0x00, 0x00, 0x00, 0x04, 0x45, textType(name.size()), textType(stanza.size()),
                   0x80 | (t >> 7), t & 0x7F, 0x00},
                  Bytes(9, 0x01), jid, name, stanza, text, zeros(8)});
}

straight::Message sent(const std::string& date, const std::string& text, const std::string& jid)
{
    straight::Message m;
    m.date = date;
    m.text = text;
    m.jid = jid;
    return m;
}

straight::Message received(const std::string& date, const std::string& name, const std::string& text,
                           const std::string& jid)
{
    straight::Message m = sent(date, text, jid);
    m.hasName = true;
    m.name = name;
    return m;
}

struct MessageCase {
    const char* what;
    Bytes file;
    std::vector<straight::Message> expected;
};

class WhatsAppScan : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WhatsAppScan, CutsTheExpectedRecords)
{
    const MessageCase& c = GetParam();
    const auto got = libraryWhatsApp(c.file);
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(got, widenedLikeLibrary(straight::whatsApp(c.file))) << c.what;
}

const std::string k100(100, 'x');
const std::string k58(58, 'y');

INSTANTIATE_TEST_SUITE_P(Tables, WhatsAppScan, ::testing::Values(
    MessageCase{"sent, one-byte text type", jidLast(kStanza, "hello there", kJid),
                {sent("2013-09-24 05:20:00", "hello there", kJid)}},
    MessageCase{"sent, two-byte text type", jidLastLong(kStanza, k100, kJid),
                {sent("2013-09-24 05:20:00", k100, kJid)}},
    // The data start one byte later when b[p+20] is "1": a 1-byte column before the stanza id.
    MessageCase{"sent, data one byte later",
                bytes({zeros(4), {0x00, 0x01, 0x00, 0x00, textType(12), textType(2), 0x45}, Bytes(12, 0x01),
                       {0x07}, kStanza, "hi", kJid}),
                {sent("2013-09-24 05:20:00", "hi", kJid)}},
    // A stanza id whose second digit is "1" is read one byte late: pinned.
    MessageCase{"sent, stanza id 11...", jidLast("1111111111-2", "abc", kJid),
                {sent("1973-07-10 00:11:51", "bc4", kJid.substr(1))}},
    MessageCase{"stanza id without digits gives time 0", jidLast("abcdefghij-1", "t", kJid),
                {sent("1970-01-01 00:00:00", "t", kJid)}},
    MessageCase{"negative time gives an empty date", jidLast("-000000005-", "t", kJid),
                {sent("", "t", kJid)}},
    MessageCase{"time wraps to 32 bits", jidLast("4294967297-", "t", kJid),
                {sent("1970-01-01 00:00:01", "t", kJid)}},
    MessageCase{"time wraps negative", jidLast("3347483648-", "t", kJid), {sent("", "t", kJid)}},
    MessageCase{"text type below 13 gives an empty text, record kept",
                bytes({zeros(4), {0x00, 0x01, 0x00, 0x00, textType(12), 0x05, 0x45}, Bytes(12, 0x01),
                       kStanza, kJid}),
                {sent("2013-09-24 05:20:00", "", kStanza.substr(8) + kJid.substr(0, 24))}},
    MessageCase{"received, with its push name", jidFirst(kJid, "Anna", kStanza, "hi back"),
                {received("2013-09-24 05:20:00", "Anna", "hi back", kJid)}},
    MessageCase{"received, two-byte text type", jidFirst(kJid, "Bo", kStanza, k100),
                {received("2013-09-24 05:20:00", "Bo", k100, kJid)}},
    // A received text of 58 to 64 bytes has a second type byte below 15: missed, pinned.
    MessageCase{"received text of 58 bytes is missed", jidFirst(kJid, "Bo", kStanza, k58), {}},
    MessageCase{"match at the last legal offset",
                bytes({zeros(3), {0x00, 0x01, 0x00, 0x00, 0x25, 0x17, 0x45, 0x02}}),
                {sent("1970-01-01 00:00:00", "", "")}},
    MessageCase{"one byte short of the last legal offset",
                bytes({zeros(3), {0x00, 0x01, 0x00, 0x00, 0x25, 0x17, 0x45}}), {}},
    MessageCase{"window past the end of the file",
                bytes({zeros(4), {0x00, 0x01, 0x00, 0x00, textType(12), textType(5), 0x45}, Bytes(12, 0x01),
                       kStanza, "hel"}),
                {sent("2013-09-24 05:20:00", "hel", "")}},
    MessageCase{"empty file", Bytes(), {}},
    MessageCase{"all zeros", zeros(4096), {}}));

// ---- contact scans ----

struct ContactCase {
    const char* what;
    void (*scan)(const carver::ByteView&, carver::RecordArray<ContactInfo>&);
    Bytes file;
    std::vector<straight::Contact> expected;
};

class ContactScan : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactScan, CutsTheExpectedRecords)
{
    const ContactCase& c = GetParam();
    const auto got = libraryContacts(c.scan, c.file);
    EXPECT_EQ(got, c.expected) << c.what;
    const auto oracle = c.scan == carver::scanContactsIos5 ? straight::contactsIos5(c.file)
                                                           : straight::contactSignatures(c.file);
    if (c.scan == carver::scanContactsIos5) {
        EXPECT_EQ(got, oracle) << c.what;
    }
}

const Bytes kIos5Pattern = {0x00, 0x00, 0x0F, 0x0F, 0x08, 0x08, 0x01, 0x00, 0x09};
const Bytes kIos5Header = {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00};

// An iOS 5 person record: id r, name types for "John" and "Smith", then the pattern and the name.
Bytes ios5Person(int r)
{
    return bytes({{r, 0x01, 0x01, textType(4), textType(5), 0x01, 0x01, 0x01, 0x01}, kIos5Header,
                  {0x01, 0x01}, kIos5Pattern, "JohnSmith", zeros(8)});
}

const char kPhoneText[] = "Mobile: +1 (555) 123-4567x";

const std::vector<straight::Contact> kNone;

INSTANTIATE_TEST_SUITE_P(Tables, ContactScan, ::testing::Values(
    ContactCase{"iOS 5: name from the header, phone by record id", carver::scanContactsIos5,
                bytes({zeros(40), ios5Person(5), {0x27, 0x05, 0x03}, kPhoneText, zeros(70)}),
                {{"JohnSmith", "+1 (555) 123-4567", 5}}},
    ContactCase{"iOS 5: record id from 0x80 uses the four-byte phone header", carver::scanContactsIos5,
                bytes({zeros(40), ios5Person(0x90), {0x27, 0x90, 0x03}, "+4900000", {0x27, 0x00, 0x90, 0x03},
                       "+4912345", zeros(70)}),
                {{"JohnSmith", "+4912345", 0x90}}},
    ContactCase{"iOS 5: no phone header for the id", carver::scanContactsIos5,
                bytes({zeros(40), ios5Person(6), {0x27, 0x05, 0x03}, "+1555", zeros(70)}),
                {{"JohnSmith", "", 6}}},
    ContactCase{"iOS 5: the first phone header wins, for every match", carver::scanContactsIos5,
                bytes({zeros(40), ios5Person(7), {0x27, 0x07, 0x03}, "0301", zeros(3), {0x27, 0x07, 0x03},
                       "0302", zeros(40), ios5Person(7), zeros(70)}),
                {{"JohnSmith", "0301", 7}, {"JohnSmith", "0301", 7}}},
    ContactCase{"iOS 5: header across file offset 0", carver::scanContactsIos5,
                bytes({{0x08, 0x00, 0x00, 0x00, 0x00, 0x00}, kIos5Pattern, "Nobody", zeros(20),
                       {0x27, 0x00, 0x03}, "12345", zeros(70)}),
                {{"", "12345", 0}}},
    ContactCase{"iOS 5: match at the last legal offset", carver::scanContactsIos5,
                bytes({zeros(2), kIos5Pattern, {0x41}}), {{"", "", 0}}},
    ContactCase{"iOS 5: one byte short", carver::scanContactsIos5, bytes({zeros(2), kIos5Pattern}), {}},
    ContactCase{"A: word, colon and space as the name, the number to its first space",
                carver::scanContactSignatureA,
                bytes({{0x41}, zeros(8), {0x81, 0x01}, Bytes(7, 0x01), "Work: +44 20 7946-0958x", zeros(64)}),
                {{"Work: ", "+44", 0}}},
    ContactCase{"A: a name directly followed by digits", carver::scanContactSignatureA,
                bytes({{0x41}, zeros(8), {0x85, 0x01}, Bytes(7, 0x01), "Anna0123456 mobile", zeros(64)}),
                {{"Anna", "0123456", 0}}},
    ContactCase{"A: the number ends at 0x81", carver::scanContactSignatureA,
                bytes({{0x41}, zeros(8), {0x80, 0x01}, Bytes(7, 0x01), "Bo555", {0x81}, "1", zeros(64)}),
                {{"Bo", "555", 0}}},
    ContactCase{"A: no digit, no record", carver::scanContactSignatureA,
                bytes({{0x41}, zeros(8), {0x81, 0x01}, Bytes(7, 0x01), "no number here", zeros(64)}), {}},
    ContactCase{"B", carver::scanContactSignatureB,
                bytes({{0x41}, zeros(13), {0x3A}, zeros(7), "Home+33 1 23", zeros(64)}),
                {{"Home", "+33", 0}}},
    ContactCase{"C", carver::scanContactSignatureC,
                bytes({{0x41}, zeros(13), {0x3A, 0x0A}, zeros(7), "Cell 0711", zeros(64)}),
                {{"Cell ", "0711", 0}}}));

// C at p and A at p+5 over one stretch: two records from the same window.
TEST(ContactSignatures, OneStretchMatchesCAndA)
{
    const Bytes file = bytes({{0x41}, zeros(13), {0x81, 0x41}, zeros(7), "Eve 0123", zeros(64)});
    OwnedArray<ContactInfo> out;
    auto array = out.array();
    carver::scanContacts(7, carver::ByteView(file.data(), int64_t(file.size())), array);
    const std::vector<straight::Contact> expected = {{"Eve ", "0123", 0}, {"Eve ", "0123", 0}};
    std::vector<straight::Contact> got;
    for (int i = 0; i < out.count; ++i)
        got.push_back({text(out[i].name), utf8(out[i].phone), out[i].recordId});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got, straight::contactSignatures(file));
}

// ---- the bounded accessor ----

TEST(ByteView, BytesOutsideTheFileAndTheWindowReadAsZero)
{
    const Bytes data = {1, 2, 3, 4, 5};
    const carver::ByteView b(data.data(), 5);
    EXPECT_EQ(b.at(-1), 0);
    EXPECT_EQ(b.at(0), 1);
    EXPECT_EQ(b.at(4), 5);
    EXPECT_EQ(b.at(5), 0);
    const carver::ByteView w = b.window(3, 4);
    EXPECT_EQ(w.size(), 4);
    EXPECT_EQ(w.at(0), 4);
    EXPECT_EQ(w.at(1), 5);
    EXPECT_EQ(w.at(2), 0);   // past the file
    EXPECT_EQ(w.at(4), 0);   // past the window
    const carver::ByteView inner = b.window(1, 2).window(1, 10);
    EXPECT_EQ(inner.at(0), 3);
    EXPECT_EQ(inner.at(1), 0);   // inside the file, outside the outer window
    EXPECT_EQ(b.window(100, 8).at(0), 0);
    EXPECT_EQ(carver::cut(w, -5, 100), "\x04\x05");
    EXPECT_EQ(carver::cut(w, 1, 0), "");
}

TEST(ByteView, PairSearchFindsEveryPairInOrder)
{
    Bytes data(1000, 0x45);
    for (size_t i = 0; i < data.size(); i += 3)
        data[i] = 0;
    const carver::ByteView b(data.data(), int64_t(data.size()));
    std::vector<int64_t> fast, slow;
    b.forEachPair(0x45, -4, 0x00, 0, b.size(), [&](int64_t q) { fast.push_back(q); });
    for (int64_t q = 0; q < b.size(); ++q)
        if (b.at(q) == 0x45 && b.at(q - 4) == 0)
            slow.push_back(q);
    EXPECT_EQ(fast, slow);
    EXPECT_FALSE(fast.empty());
}

// A match at the last legal offset behind every length of lead, so that it
// falls at each position of the skipping search's blocks and of its tail.
TEST(WhatsAppScanBlocks, LastLegalOffsetAtEveryBlockPosition)
{
    for (size_t lead = 4096; lead < 4096 + 130; ++lead) {
        const Bytes file = bytes({zeros(lead), {0x00, 0x01, 0x00, 0x00, 0x25, 0x17, 0x45, 0x02}});
        const auto got = libraryWhatsApp(file);
        ASSERT_EQ(got.size(), 1u) << lead;
        const Bytes first = bytes({zeros(lead), {0x10, 0x00, 0x00, 0x00, 0x04, 0x45, 0x0F, 0x25, 0x0F, 0x00, 0x01}});
        ASSERT_EQ(libraryWhatsApp(first).size(), 1u) << lead;
    }
}

TEST(Versions, FirstCharacterPicksTheClass)
{
    EXPECT_EQ(carver::versionClass("5.1.1"), 5);
    EXPECT_EQ(carver::versionClass("6.1"), 6);
    EXPECT_EQ(carver::versionClass("7.1.2"), 7);
    EXPECT_EQ(carver::versionClass("8.4"), 7);
    EXPECT_EQ(carver::versionClass("4.3.5"), 0);
    EXPECT_EQ(carver::versionClass("10.2"), 0);
    EXPECT_EQ(carver::versionClass(""), 0);
}

// Random and dense bytes: the library's records equal the straight transcription's.
TEST(Oracle, RandomAndDenseBuffersGiveIdenticalRecords)
{
    uint32_t seed = 12345;
    auto next = [&]() { seed = seed * 1103515245u + 12345u; return uint8_t(seed >> 16); };
    const uint8_t alphabet[] = {0x00, 0x45, 0x04, 0x25, 0x17, 0x31, 0x0F, 0x08, 0x27, 0x03, 0x81, 0x30};
    for (int round = 0; round < 6; ++round) {
        Bytes file(20000);
        for (auto& c : file)
            c = round % 2 ? alphabet[next() % sizeof alphabet] : next();
        EXPECT_EQ(libraryWhatsApp(file), widenedLikeLibrary(straight::whatsApp(file))) << round;
        EXPECT_EQ(libraryContacts(carver::scanContactsIos5, file), straight::contactsIos5(file)) << round;
        std::vector<straight::Contact> sig = libraryContacts(carver::scanContactSignatureA, file);
        for (auto& c : libraryContacts(carver::scanContactSignatureB, file))
            sig.push_back(c);
        for (auto& c : libraryContacts(carver::scanContactSignatureC, file))
            sig.push_back(c);
        EXPECT_EQ(sig, straight::contactSignatures(file)) << round;
    }
}

}  // namespace
