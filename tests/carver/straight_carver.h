#pragma once
// A straight, offset-by-offset transcription of the carver's WhatsApp and
// contact scans, kept apart from the library on purpose: the tests and the
// benchmark compare the library's records with these.

#include <cstdint>
#include <string>
#include <vector>

namespace straight {

struct Message {
    bool hasName = false;
    std::string name, date, text, jid;   // date and jid as the narrow text before widening
    bool operator==(const Message& o) const
    {
        return hasName == o.hasName && name == o.name && date == o.date && text == o.text && jid == o.jid;
    }
};

struct Contact {
    std::string name, phone;
    int recordId = 0;
    bool operator==(const Contact& o) const
    {
        return name == o.name && phone == o.phone && recordId == o.recordId;
    }
};

// Both WhatsApp scans in the carver's order: the JID-last scan, then the JID-first one.
std::vector<Message> whatsApp(const std::vector<uint8_t>& file);
// The iOS 5 contact scan, searching the whole file for each match's phone.
std::vector<Contact> contactsIos5(const std::vector<uint8_t>& file);
// Signatures A, B and C, in that order.
std::vector<Contact> contactSignatures(const std::vector<uint8_t>& file);

}  // namespace straight
