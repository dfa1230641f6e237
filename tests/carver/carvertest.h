#pragma once
// Helpers of the carver tests: owning wrappers around the carver's results,
// byte builders, and the chat database builder.

#include "BackupAnalysis.h"
#include "carverinternal.h"
#include "straight_carver.h"

#include <cstdint>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

namespace straight {
void PrintTo(const Message& m, std::ostream* os);
void PrintTo(const Contact& c, std::ostream* os);
}

namespace carvertest {

using Bytes = std::vector<uint8_t>;

// Concatenates byte lists and texts: bytes({0x00, 0x45}, "abc", ...).
struct Piece {
    Bytes b;
    Piece(std::initializer_list<int> list) { for (int v : list) b.push_back(uint8_t(v)); }
    Piece(const char* text) : b(text, text + std::char_traits<char>::length(text)) {}
    Piece(const std::string& text) : b(text.begin(), text.end()) {}
    Piece(const Bytes& bytes) : b(bytes) {}
};
Bytes bytes(std::initializer_list<Piece> pieces);
Bytes zeros(size_t n);
// The record header's serial type of a text cell of n bytes.
inline int textType(size_t n) { return int(13 + 2 * n); }

std::string utf8(const wchar_t* wide);   // "" for null
// Local time "%Y-%m-%d %H:%M:%S" of a Unix time, as the carver writes dates.
std::string localDate(int64_t unixTime);
std::string text(const char* s);          // "" for null

// Everything one searchDeleteData call handed out, released on destruction.
struct Analysis {
    int result = -1;
    ContactInfo* contacts = nullptr;
    SmsInfo* sms = nullptr;
    WhatsAppInfo* whatsApp = nullptr;
    CallHistoryInfo* calls = nullptr;
    SafariInfo* safari = nullptr;
    RemindersInfo* reminders = nullptr;
    NotesInfo* notes = nullptr;
    int nContacts = 0, nSms = 0, nWhatsApp = 0, nCalls = 0, nSafari = 0, nReminders = 0, nNotes = 0;

    Analysis() = default;
    Analysis(const char* version, const std::string& folder) { run(version, folder); }
    ~Analysis();
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;
    void run(const char* version, const std::string& folder);
    bool allArrays() const;
    bool noArrays() const;
};

// The library's scans over a buffer, as plain records for comparison.
std::vector<straight::Message> libraryWhatsApp(const Bytes& file);
std::vector<straight::Contact> libraryContacts(void (*scan)(const carver::ByteView&,
                                                            carver::RecordArray<ContactInfo>&),
                                               const Bytes& file);
// The same with the checks the carver applies to the chat database.
std::vector<straight::Message> libraryWhatsAppChecked(const Bytes& file, int64_t latestTime);
std::vector<straight::Message> asMessages(const WhatsAppInfo* items, int n);
// The first message whose text is text, or an empty one.
straight::Message findText(const std::vector<straight::Message>& messages, const std::string& text);
// The oracle's narrow date and JID, widened as the library widens them, back to UTF-8.
std::vector<straight::Message> widenedLikeLibrary(std::vector<straight::Message> messages);

// Release of one kind's array through FreeAnalysisData.
void release(ContactInfo* a, int n);
void release(WhatsAppInfo* a, int n);
void release(SmsInfo* a, int n);
void release(CallHistoryInfo* a, int n);
void release(SafariInfo* a, int n);
void release(RemindersInfo* a, int n);
void release(NotesInfo* a, int n);

// A full-capacity record array for calling one scan directly.
template <class T>
struct OwnedArray {
    T* items = static_cast<T*>(calloc(kCarvedRecordCapacity, sizeof(T)));
    int count = 0;
    OwnedArray() = default;
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;
    ~OwnedArray() { release(items, count); }
    carver::RecordArray<T> array() { return carver::RecordArray<T>{items, &count}; }
    const T& operator[](int i) const { return items[i]; }
};

// A chat database whose ZWAMESSAGE rows carve: sent rows (ZTOJID set) match
// the JID-last pattern, received rows (ZFROMJID and ZPUSHNAME set) the
// JID-first one. Deleted rows keep their bytes (secure_delete off).
struct ChatRow {
    bool sent = true;
    std::string jid;        // 28 bytes
    std::string pushName;   // received rows
    std::string stanza;     // 10-digit Unix time, "-", a number
    std::string text;
};
std::string chatTableSql();
bool writeChatDb(const std::string& path, const std::vector<ChatRow>& rows,
                 const std::vector<int>& deleteRowIds, bool secureDelete = false);

// One matching record for each of the five other kinds, as a version class
// (5, 6 or 7) expects them; the kinds test pins what each carves to.
struct KindFiles {
    Bytes sms, calls, safari, reminders, notes;
};
KindFiles kindFiles(int cls);
// Writes them under their hashed names into folder.
bool writeKindFiles(const std::string& folder, int cls);

Bytes readBytes(const std::string& path);
bool writeBytes(const std::string& path, const Bytes& bytes);

}  // namespace carvertest
