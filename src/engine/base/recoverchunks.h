#pragma once
// The records a recoverer makes. All texts are UTF-8 and never null. A record
// lives in its recoverer's list until the recoverer drops its records (Reset,
// the start of its next run, its destruction); list elements never move, so an
// IDataChunk* stays valid exactly that long.

#include "recovertypes.h"

#include <QList>
#include <QString>
#include <list>
#include <string>

class IRecoverBase;

// A contact photo: the bytes belong to the contact reader's image store.
struct tagImageDatas {
    unsigned char* data = nullptr;
    int size = 0;
};

// One value (phone number or e-mail address) of one address-book person.
// A copy shares the photo buffer of its source.
struct CContactChunk : IDataChunk {
    IRecoverBase* owner = nullptr;
    bool checked = false;
    bool deleted = false;       // carved from the raw database bytes
    std::string id;             // record id as decimal text; empty when carved
    std::string name;
    std::string number;         // without the calling code; what the carved merge compares
    std::string displayNumber;  // what is shown and exported
    std::string type;           // the value's label
    QList<QString> emails;      // filled by the contact table
    unsigned char* imageData = nullptr;
    int imageSize = 0;
};

// One message of a chat.
struct CMessageContext {
    std::string datetime;
    std::string text;         // the text, or the media path when there is none
    std::string displayText;  // shown and exported; the same as text
    std::string extra;
    std::string flags;        // "Sent", "Received", "Unknown", or empty
    std::string type;         // the message type number as text
};

// One chat.
struct CWhatsappChunk : IDataChunk {
    IRecoverBase* owner = nullptr;
    bool checked = false;
    bool deleted = false;   // made of carved messages only
    unsigned int index = 0; // its position in the recoverer's list
    std::string name;       // the partner's display name; may be empty
    std::string address;    // the partner's identifier (JID)
    std::list<CMessageContext> messages;
    std::string path;
};

inline CContactChunk* AsContact(IDataChunk* chunk) { return static_cast<CContactChunk*>(chunk); }
inline CWhatsappChunk* AsWhatsapp(IDataChunk* chunk) { return static_cast<CWhatsappChunk*>(chunk); }
