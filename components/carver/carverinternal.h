#pragma once
// Shared pieces of the carver: record arrays, field cutting, text and date
// conversion, and the scans over one file's bytes.

#include "BackupAnalysis.h"
#include "carvebytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace carver {

// Which scans run: 5, 6, 7 (also for "8"), or 0 for WhatsApp only.
int versionClass(const char* version);

// An array of records the caller owns and its count. Records are appended only
// while 0 <= count < capacity; a full array (or a stale count) drops the rest.
template <class T>
struct RecordArray {
    T* items = nullptr;
    int* count = nullptr;
    int capacity = kCarvedRecordCapacity;

    bool hasRoom() const
    {
        return items && count && *count >= 0 && *count < capacity;
    }
    void append(const T& record) { items[(*count)++] = record; }
};

// Text length of a SQLite serial type as the carver reckons it:
// (t - 15) / 2 + 1, truncating toward zero; negative for t below 13.
inline int64_t textLength(int64_t serialType) { return (serialType - 15) / 2 + 1; }

// The two-byte serial type b0 b1 (b0 with its high bit set).
inline int64_t twoByteType(uint8_t b0, uint8_t b1) { return (int64_t(b0 & 0x7F) * 128) + b1; }

// True when the n bytes at p are the pattern's.
bool matchesAt(const ByteView& b, int64_t p, const uint8_t* pattern, int64_t n);
template <size_t N>
bool matchesAt(const ByteView& b, int64_t p, const uint8_t (&pattern)[N])
{
    return matchesAt(b, p, pattern, static_cast<int64_t>(N));
}

// First index in [from, size) of w holding a byte that pred accepts; w.size() if none.
template <class Pred>
int64_t firstIndex(const ByteView& w, int64_t from, Pred pred)
{
    for (int64_t i = from < 0 ? 0 : from; i < w.size(); ++i)
        if (pred(w.at(i)))
            return i;
    return w.size();
}

// Window bytes [from, to), clipped to the window, ending at the first zero.
// An empty range (to <= from) gives an empty text.
std::string cut(const ByteView& w, int64_t from, int64_t to);

uint32_t readBigEndian32(const ByteView& w, int64_t i);
uint32_t readLittleEndian32(const ByteView& w, int64_t i);
// Most significant byte first when w[i] < w[i+3], least significant first otherwise.
uint32_t readEitherEndian32(const ByteView& w, int64_t i);

// The leading decimal number of the 10 bytes at i, as atoi reads it, wrapped to 32 bits.
int32_t parseTenDigitTime(const ByteView& w, int64_t i);

// Owned C strings (malloc); the wide form converts under the current locale
// and stops at the first sequence it cannot convert.
char* newNarrow(const std::string& text);
wchar_t* newWide(const std::string& text);
// Local time "%Y-%m-%d %H:%M:%S" of a Unix time; empty for a negative time.
wchar_t* newUnixDate(int32_t seconds);
// "Apple time": converted as a Unix time, then 31 added to the year.
wchar_t* newAppleDate(int32_t seconds);

// What a carved message must look like to be handed out. Without checks the
// message scans cut every pattern match at the patterns' fixed offsets.
struct MessageChecks {
    // Dates after this (Unix seconds; the file's write time and a day) are
    // emptied, as are dates before 2009, when the message store began.
    int64_t latestTime = 0;
    bool holdsTime(int64_t seconds) const;
};
constexpr int64_t kFirstMessageTime = 1230768000;   // 2009-01-01 00:00:00 UTC

// Digits, or digits "-" digits, then "@s.whatsapp.net" or "@g.us".
bool isChatAddress(const std::string& jid);

// Data bytes of a one-byte SQLite serial type; -1 for the reserved types and
// for the first byte of a longer varint.
int64_t serialTypeBytes(uint8_t t);

// The end of a record header that a pattern matched: the first byte the
// pattern takes for a column's serial type (the bytes before it may already
// be the header's start), the serial type of the field a window starts at,
// and the offset just past the header.
struct HeaderTail {
    int64_t from, field, headerEnd;
};
// Where the field's data may begin, read from the column types before it:
// first the start that the header's own size byte confirms (when it
// survives, and the cell's payload size before it reaches fieldsEnd bytes
// past that start), then every other start, nearest first.
std::vector<int64_t> headerPlacements(const ByteView& b, const HeaderTail& tail, int64_t fieldsEnd);

// The bytes a phone number is written with: the space, the punctuation
// 0x21-0x2F (plus, parentheses, dash, full stop, slash) and the digits.
inline bool isPhoneByte(uint8_t c) { return c >= 0x20 && c <= 0x39; }

// What a carved contact must look like to be handed out: a name that is
// UTF-8 text without control characters and not blank, and a number with
// more digits than a calling code.
bool isContactName(const std::string& name);
bool isContactNumber(const std::string& phone);

// The scans, each over one file's bytes, appending to its kind's array.
// Both WhatsApp message scans: the JID-last records, then the JID-first ones.
// With checks, a match is placed by its record header where the fixed
// offsets miss, a record without a chat address is dropped and a date out
// of range is emptied.
void scanWhatsApp(const ByteView& b, RecordArray<WhatsAppInfo>& out, const MessageChecks* checks = nullptr);
// With checks, a search text's number ends with the text, and a contact
// without a real name or number is dropped.
void scanContacts(int cls, const ByteView& b, RecordArray<ContactInfo>& out, bool checked = false);
void scanSms(int cls, const ByteView& b, RecordArray<SmsInfo>& out);
void scanCalls(int cls, const ByteView& b, RecordArray<CallHistoryInfo>& out);
void scanSafari(int cls, const ByteView& b, RecordArray<SafariInfo>& out);
void scanReminders(int cls, const ByteView& b, RecordArray<RemindersInfo>& out);
void scanNotes(int cls, const ByteView& b, RecordArray<NotesInfo>& out);

// Individual contact scans, in the order scanContacts runs them.
void scanContactsIos5(const ByteView& b, RecordArray<ContactInfo>& out);
void scanContactSignatureA(const ByteView& b, RecordArray<ContactInfo>& out);
void scanContactSignatureB(const ByteView& b, RecordArray<ContactInfo>& out);
void scanContactSignatureC(const ByteView& b, RecordArray<ContactInfo>& out);

}  // namespace carver
