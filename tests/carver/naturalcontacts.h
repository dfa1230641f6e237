#pragma once
// How much of a natural address book's deleted contacts the carver brings
// back: for every deleted person, whether its name and first number are still
// in the file (the most any carving can do) and whether a carved contact has
// both right; and how many carved contacts are no person of the book.

#include "naturaladdressbook.h"

#include <string>

namespace carvertest {

struct ContactScore {
    int deleted = 0;      // deleted persons
    int surviving = 0;    // of those, name and number still in the file's bytes
    int fullyRight = 0;   // of those, carved with name and number right
    int records = 0;      // carved contacts in all
    int junk = 0;         // carved contacts that are no person of the book
    double ratio() const { return surviving ? double(fullyRight) / surviving : 0.0; }
};

// Writes a natural address book into folder under its backup name and scores
// what searchDeleteData carves from it for a device of version.
bool scoreNaturalContacts(const std::string& folder, const fixtures::NaturalAddressBookOptions& options,
                          const char* version, ContactScore* score, std::string* error);

}  // namespace carvertest
