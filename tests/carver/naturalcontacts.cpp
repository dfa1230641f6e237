/*
 * Writes a generated address book into the folder, carves that folder and compares the two sets of
 * name and number pairs in both directions. Carved pairs are checked against the whole book,
 * living persons included, to count junk; deleted persons are checked against the file's bytes and
 * then the carved pairs. The book must be written before Analysis runs, and a failed write leaves
 * *score untouched.
 */
#include "naturalcontacts.h"

#include "carvertest.h"

#include "BackupAnalysis.h"
#include "backupnames.h"

#include <set>
#include <utility>
#include <vector>

namespace carvertest {

bool scoreNaturalContacts(const std::string& folder, const fixtures::NaturalAddressBookOptions& options,
                          const char* version, ContactScore* score, std::string* error)
{
    std::vector<fixtures::NaturalPerson> people;
    const std::string path = folder + "/" + backupnames::ADDRESS_BOOK;
    if (!fixtures::writeNaturalAddressBook(path, options, &people, error))
        return false;
    Analysis a(version, folder);
    *score = ContactScore();
    score->records = a.nContacts;
    std::set<std::pair<std::string, std::string>> carved;
    for (int i = 0; i < a.nContacts; ++i)
        carved.insert({text(a.contacts[i].name), utf8(a.contacts[i].phone)});
    std::set<std::pair<std::string, std::string>> book;
    for (const fixtures::NaturalPerson& p : people)
        book.insert({p.name, p.searchNumber});
    // Counts over the array, not the set, so a wrong pair carved twice is two junk records.
    for (int i = 0; i < a.nContacts; ++i)
        score->junk += book.count({text(a.contacts[i].name), utf8(a.contacts[i].phone)}) ? 0 : 1;
    const Bytes file = readBytes(path);
    const std::string bytes(file.begin(), file.end());
    for (const fixtures::NaturalPerson& p : people) {
        if (!p.deleted)
            continue;
        ++score->deleted;
        // Name and number must stand back to back in the file, as in "Ann Lee5551234", to count as
        // surviving.
        if (bytes.find(p.name + p.searchNumber) == std::string::npos)
            continue;
        ++score->surviving;
        score->fullyRight += carved.count({p.name, p.searchNumber}) ? 1 : 0;
    }
    return true;
}

}  // namespace carvertest
