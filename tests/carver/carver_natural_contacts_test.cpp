// Carved contacts on address books as the phone leaves them: what a carved
// contact must look like, no junk out of rows that hold no contact, and how
// many deleted contacts come back right.

#include "backupfixture.h"
#include "backupnames.h"
#include "carverinternal.h"
#include "carvertest.h"
#include "naturalcontacts.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace carvertest;

namespace {

struct TextCase {
    const char* what;
    std::string text;
    bool accepted;
};

class ContactName : public ::testing::TestWithParam<TextCase> {};

TEST_P(ContactName, IsTextWithoutControls)
{
    EXPECT_EQ(carver::isContactName(GetParam().text), GetParam().accepted) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactName, ::testing::Values(
    TextCase{"plain", "Eve Adams", true},
    TextCase{"accents and a trailing blank", "Jonas M\xc3\xbcller ", true},
    TextCase{"four-byte character", "Kai \xf0\x9f\x98\x80", true},
    TextCase{"empty", "", false},
    TextCase{"blank", "   ", false},
    TextCase{"a label byte", "\x04", false},
    TextCase{"tab inside", "Eve\tAdams", false},
    TextCase{"C1 control", "Eve\xc2\x85", false},
    TextCase{"stray continuation byte", "Eve\x80", false},
    TextCase{"cut sequence", "Jonas M\xc3", false},
    TextCase{"overlong slash", "a\xc0\xaf", false},
    TextCase{"surrogate", "a\xed\xa0\x80", false},
    TextCase{"past U+10FFFF", "a\xf4\x90\x80\x80", false}));

class ContactNumber : public ::testing::TestWithParam<TextCase> {};

TEST_P(ContactNumber, HasDigitsBeyondACallingCode)
{
    EXPECT_EQ(carver::isContactNumber(GetParam().text), GetParam().accepted) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactNumber, ::testing::Values(
    TextCase{"international", "+442079460958", true},
    TextCase{"national with blanks", "030 1234567", true},
    TextCase{"short national", "112", true},
    TextCase{"calling code alone", "+44", false},
    TextCase{"three-digit calling code alone", "+353", false},
    TextCase{"calling code and one digit", "+4420", true},
    TextCase{"two digits", "12", false},
    TextCase{"no digits", "+-", false},
    TextCase{"empty", "", false}));

std::string key(const std::string& name, const std::string& number) { return name + "|" + number; }

// The sample backup: its one deleted contact with a work number leaves a
// value row whose free-block header looks like a search text's header; cut
// there, it gave a contact named by the label byte, numbered "+44".
TEST(CarvedContacts, AreAllPeopleOfTheBook)
{
    testsupport::TempDir dir;
    fixtures::Backup backup = fixtures::sampleBackup();
    backup.writeMedia = false;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;

    std::set<std::string> people;
    for (const fixtures::Contact& c : backup.contacts) {
        std::string number;
        for (char ch : c.phones[0].number)
            if (ch != ' ' && ch != '-')
                number += ch;
        people.insert(key(c.first + " " + c.last, number));
    }
    Analysis a(backup.info.productVersion.c_str(), folder);
    ASSERT_GT(a.nContacts, 0);
    std::set<std::string> carved;
    for (int i = 0; i < a.nContacts; ++i) {
        const std::string k = key(text(a.contacts[i].name), utf8(a.contacts[i].phone));
        EXPECT_TRUE(people.count(k)) << ::testing::PrintToString(k);
        carved.insert(k);
    }
    EXPECT_TRUE(carved.count(key("Eve Adams", "+442079460958")));
    EXPECT_TRUE(carved.count(key("Carlos Souza", "+5511987654321")));
}

// On the layout the signatures were written for (search texts of 128 bytes
// and more, padded with blanks), the checks only drop records: the rest are
// the oracle's, in its order.
TEST(CarvedContacts, OnThePatternsLayoutAreTheOraclesWithoutJunk)
{
    testsupport::TempDir dir;
    fixtures::Backup backup = fixtures::sampleBackup();
    backup.writeMedia = false;
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    const Bytes file = readBytes(folder + "/" + backupnames::ADDRESS_BOOK);

    std::vector<straight::Contact> expected;
    for (const straight::Contact& c : straight::contactSignatures(file))
        if (carver::isContactName(c.name) && carver::isContactNumber(c.phone))
            expected.push_back(c);
    const auto checked = [](const carver::ByteView& b, carver::RecordArray<ContactInfo>& out) {
        carver::scanContacts(7, b, out, true);
    };
    EXPECT_LT(expected.size(), straight::contactSignatures(file).size());
    EXPECT_EQ(libraryContacts(checked, file), expected);
}

// Record id 1 is stored in the value row's header alone (serial type 9), so
// the row holds no byte 01 before its property: read by its header, the
// first person's value row still gives its number.
TEST(CarvedContacts, Ios5FirstPersonKeepsItsNumber)
{
    testsupport::TempDir dir;
    fixtures::Backup backup;
    backup.info.productVersion = "5.1.1";
    backup.writeMedia = false;
    fixtures::Contact first;
    first.first = "Bob";
    first.last = "Stone";
    first.phones = {{"+1 408-555-0100", 1}};
    fixtures::Contact second;
    second.first = "Carla";
    second.last = "Reyes";
    second.phones = {{"+34 600 123 456", 2}};
    backup.contacts = {first, second};
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    Analysis a("5.1.1", folder);
    std::set<std::string> carved;
    for (int i = 0; i < a.nContacts; ++i)
        carved.insert(key(text(a.contacts[i].name), utf8(a.contacts[i].phone)));
    EXPECT_EQ(carved, (std::set<std::string>{key("BobStone", "+1 408-555-0100"), key("CarlaReyes", "+34 600 123 456")}));
}

struct NaturalCase {
    int pageSize;
    int iosMajor;
};

class NaturalAddressBook : public ::testing::TestWithParam<NaturalCase> {};

TEST_P(NaturalAddressBook, DeletedContactsComeBackRightWithoutJunk)
{
    testsupport::TempDir dir;
    fixtures::NaturalAddressBookOptions options;
    options.pageSize = GetParam().pageSize;
    options.iosMajor = GetParam().iosMajor;
    ContactScore s;
    std::string error;
    ASSERT_TRUE(scoreNaturalContacts(dir.path(), options, options.iosMajor == 5 ? "5.1.1" : "7.1.2", &s, &error))
        << error;
    std::printf("iOS %d, page %d: deleted %d, surviving %d, fully right %d (%.3f), records %d, junk %d\n",
                options.iosMajor, options.pageSize, s.deleted, s.surviving, s.fullyRight, s.ratio(), s.records,
                s.junk);
    EXPECT_GT(s.surviving, s.deleted / 2);
    EXPECT_GE(s.ratio(), 0.9);
    EXPECT_EQ(s.junk, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, NaturalAddressBook, ::testing::Values(
    NaturalCase{1024, 7}, NaturalCase{4096, 7}, NaturalCase{65536, 7}));

}  // namespace
