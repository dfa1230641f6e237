// searchDeleteData and the two WhatsApp message scans.

#include "BackupAnalysis.h"

#include "backupnames.h"
#include "carverinternal.h"

#include <cstdlib>
#include <vector>

namespace carver {
namespace {

constexpr int64_t kMessageWindow = 1024;
constexpr uint8_t kJidType = 0x45;   // text of 28 bytes
constexpr int64_t kJidBytes = 28;
constexpr int64_t kSecondsPerDay = 86400;

bool isStanzaType(uint8_t t) { return t >= 0x23 && t <= 0x29; }

// Where a match's fields lie in its window, which starts at the data of the
// first field the pattern cuts.
struct Fields {
    int64_t timeAt = 0, textFrom = 0, textTo = 0, jidFrom = 0;
    bool named = false;
    int64_t nameFrom = 0, nameTo = 0;
};

// One pattern match: its fields, the data start the fixed offsets give, and
// the end of its record header for placing it by the column types.
struct Match {
    Fields fields;
    int64_t dataAt = 0;
    HeaderTail tail{};
};

void appendMessage(RecordArray<WhatsAppInfo>& out, const ByteView& w, const Fields& f, bool keepDate)
{
    WhatsAppInfo r;
    r.name = f.named ? newNarrow(cut(w, f.nameFrom, f.nameTo)) : nullptr;
    r.date = newUnixDate(keepDate ? parseTenDigitTime(w, f.timeAt) : -1);
    r.text = newNarrow(cut(w, f.textFrom, f.textTo));
    r.jid = newWide(cut(w, f.jidFrom, f.jidFrom + kJidBytes));
    out.append(r);
}

// The end of the last field, from the window's start.
int64_t fieldsEnd(const Fields& f)
{
    int64_t end = f.jidFrom + kJidBytes;
    for (int64_t to : {f.textTo, f.timeAt + 10, f.named ? f.nameTo : 0})
        end = to > end ? to : end;
    return end;
}

// How well the fields fit at a data start: 0 without a chat address, 1 with
// one, 2 with a date in range too; a start whose fields all lie inside the
// bytes (a whole record, not one the end of the data cuts short) adds 3, so
// it wins over any start that the record could not fill.
constexpr int kWholeRecord = 3;
constexpr int kBestFit = kWholeRecord + 2;
int addressAndDate(const ByteView& w, const Fields& f, const MessageChecks& checks)
{
    if (!isChatAddress(cut(w, f.jidFrom, f.jidFrom + kJidBytes)))
        return 0;
    return checks.holdsTime(parseTenDigitTime(w, f.timeAt)) ? 2 : 1;
}

int fitAt(const ByteView& b, int64_t dataAt, const Fields& f, const MessageChecks& checks)
{
    const int fit = addressAndDate(b.window(dataAt, kMessageWindow), f, checks);
    const bool whole = dataAt >= 0 && dataAt + fieldsEnd(f) <= b.size();
    return fit > 0 && whole ? fit + kWholeRecord : fit;
}

// The patterns' fixed offsets first; where they miss, the starts the row's
// own header gives. The best fit wins, the first of equals; *fit is 0 when
// no start has an address.
int64_t placeMatch(const ByteView& b, const Match& m, const MessageChecks& checks, int* fit)
{
    *fit = fitAt(b, m.dataAt, m.fields, checks);
    if (*fit == kBestFit)
        return m.dataAt;
    int64_t best = m.dataAt;
    for (int64_t at : headerPlacements(b, m.tail, fieldsEnd(m.fields))) {
        const int f = fitAt(b, at, m.fields, checks);
        if (f > *fit) {
            *fit = f;
            best = at;
            if (f == kBestFit)
                break;
        }
    }
    return best;
}

// A match's fields at offset p; oneByte reads the text's serial type as one
// byte where the patterns' rule would read two.
using MatchAt = Match (*)(const ByteView& b, int64_t p, bool oneByte);

// Where a match is cut, its fields there, and whether it keeps its date;
// fit 0 drops it.
struct Placement {
    int64_t dataAt = 0;
    int fit = kBestFit;
    Fields fields;
};

// With checks, a text serial type whose first byte is a whole varint (below
// 0x80) and is followed by the next column's type is read as the one byte it
// is, though the byte after that looks like the patterns' mark of a two-byte
// type (a first data byte of 0 or 0x45).
Placement place(const ByteView& b, int64_t p, MatchAt matchAt, bool oneByteText, const MessageChecks* checks)
{
    Placement at;
    const Match match = matchAt(b, p, checks && oneByteText);
    at.fields = match.fields;
    at.dataAt = checks ? placeMatch(b, match, *checks, &at.fit) : match.dataAt;
    return at;
}

// A NULL, a non-NULL, two NULLs, the stanza id, the text and the JID.
bool isJidLastAt(const ByteView& b, int64_t p)
{
    return b.at(p) == 0 && b.at(p + 1) != 0 && b.at(p + 2) == 0 && b.at(p + 3) == 0
        && isStanzaType(b.at(p + 4)) && b.at(p + 5) != 0 && b.at(p + 6) != 0
        && (b.at(p + 6) == kJidType || b.at(p + 7) == kJidType);
}

// The window starts at the stanza id: its time, then the text, then the JID.
Match jidLastMatch(const ByteView& b, int64_t p, bool oneByte)
{
    Match m;
    const int64_t stanzaLen = textLength(b.at(p + 4));
    int64_t type;
    if (b.at(p + 7) == kJidType && !oneByte) {
        type = twoByteType(b.at(p + 5), b.at(p + 6));
        m.dataAt = p + 21;
        m.tail = {p, p + 4, p + 8};
    } else {
        type = b.at(p + 5);
        m.dataAt = b.at(p + 20) == '1' ? p + 20 : p + 19;
        m.tail = {p, p + 4, p + 7};
    }
    const int64_t textLen = textLength(type);
    m.fields.textFrom = stanzaLen;
    m.fields.textTo = stanzaLen + textLen;
    m.fields.jidFrom = stanzaLen + textLen;
    return m;
}

// A 4-byte integer, the JID, a text, the stanza id and the message text.
bool isJidFirstAt(const ByteView& b, int64_t p)
{
    return b.at(p + 4) == 0x04 && b.at(p + 5) == kJidType && b.at(p + 6) >= 15
        && isStanzaType(b.at(p + 7)) && b.at(p + 8) >= 15
        && (b.at(p + 9) == 0 || (b.at(p + 9) >= 15 && b.at(p + 10) == 0));
}

// The window starts at the JID: then the push name, the stanza id's time and the text.
Match jidFirstMatch(const ByteView& b, int64_t p, bool oneByte)
{
    Match m;
    const int64_t nameLen = textLength(b.at(p + 6));
    const int64_t stanzaLen = textLength(b.at(p + 7));
    int64_t type;
    if (b.at(p + 10) == 0 && !oneByte) {
        type = twoByteType(b.at(p + 8), b.at(p + 9));
        m.dataAt = p + 20;
        m.tail = {p + 4, p + 5, p + 11};
    } else {
        type = b.at(p + 8);
        m.dataAt = p + 19;
        m.tail = {p + 4, p + 5, p + 10};
    }
    const int64_t textAt = kJidBytes + nameLen + stanzaLen;
    m.fields.named = true;
    m.fields.nameFrom = kJidBytes;
    m.fields.nameTo = kJidBytes + nameLen;
    m.fields.timeAt = kJidBytes + nameLen;
    m.fields.textFrom = textAt;
    m.fields.textTo = textAt + textLength(type);
    return m;
}

// The record at offset p, placed over the bytes b holds; fit 0 where there
// is no match.
using PlaceAt = Placement (*)(const ByteView& b, int64_t p, const MessageChecks* checks);

Placement placeJidLast(const ByteView& b, int64_t p, const MessageChecks* checks)
{
    if (p < 0 || p + 8 > b.size() || !isJidLastAt(b, p))
        return Placement{0, 0, {}};
    const bool oneByteText = b.at(p + 5) < 0x80 && b.at(p + 6) == kJidType;
    return place(b, p, jidLastMatch, oneByteText, checks);
}

Placement placeJidFirst(const ByteView& b, int64_t p, const MessageChecks* checks)
{
    if (p < 0 || p + 11 > b.size() || !isJidFirstAt(b, p))
        return Placement{0, 0, {}};
    const bool oneByteText = b.at(p + 8) < 0x80 && b.at(p + 9) == 0;
    return place(b, p, jidFirstMatch, oneByteText, checks);
}

void copyWindow(const ByteView& b, int64_t from, uint8_t (&copy)[kMessageWindow])
{
    const ByteView w = b.window(from, kMessageWindow);
    for (int64_t i = 0; i < kMessageWindow; ++i)
        copy[i] = w.at(i);
}

// The record is cut from one copy of its window, checked again there. The
// file may be cut short by another program at any moment (its bytes then
// read as zeros): when it has been since the match was placed, the match is
// placed again over the bytes that are there, as over the file as it is
// now, so that no record takes some fields from before that moment and some
// from after. The size is asked after the copy, which then holds no byte
// from past that size that was not already zero.
void cutAt(const ByteView& b, int64_t p, Placement at, PlaceAt placeAt, RecordArray<WhatsAppInfo>& out,
           const MessageChecks* checks)
{
    uint8_t copy[kMessageWindow];
    for (ByteView over = b;;) {
        if (at.fit <= 0)
            return;
        copyWindow(over, at.dataAt, copy);
        const int64_t valid = b.validSize();
        if (valid >= over.size())
            break;
        over = b.window(0, valid);
        at = placeAt(over, p, checks);
    }
    const ByteView w(copy, kMessageWindow);
    const int dated = checks ? addressAndDate(w, at.fields, *checks) : 2;
    if (dated > 0)
        appendMessage(out, w, at.fields, dated == 2);
}

}  // namespace

// Every JID-last match has the JID type 0x45 at p+6 or p+7 and a zero two
// bytes before it (b[p+2] or b[p+3]); every JID-first match has 0x04 0x45 at
// p+4. One pass finds those pairs and tests the offsets each can belong to.
// JID-last records are cut as they are found; the JID-first offsets are kept
// and cut afterwards, so the records keep the order of the two scans. Both
// passes go in blocks and release the bytes behind them.
void scanWhatsApp(const ByteView& b, RecordArray<WhatsAppInfo>& out, const MessageChecks* checks)
{
    int64_t next = 0;   // the smallest JID-last offset not tested yet
    // The JID-first matches that make a record, placed while their bytes are at hand.
    std::vector<std::pair<int64_t, Placement>> jidFirst;
    auto jidLastPair = [&](int64_t q) {
        for (int64_t p = q - 7 > next ? q - 7 : next; p <= q - 6; ++p) {
            if (p + 8 <= b.size() && isJidLastAt(b, p) && out.hasRoom())
                cutAt(b, p, placeJidLast(b, p, checks), placeJidLast, out, checks);
        }
        next = q - 5;
    };
    auto jidFirstPair = [&](int64_t q) {
        const int64_t p = q - 5;
        // The array's count only grows, so matches past its room now are never cut.
        const int64_t room = out.hasRoom() ? int64_t(out.capacity) - *out.count : 0;
        if (p >= 0 && p + 11 <= b.size() && int64_t(jidFirst.size()) < room && isJidFirstAt(b, p)) {
            const Placement at = placeJidFirst(b, p, checks);
            if (at.fit > 0)
                jidFirst.push_back({p, at});
        }
    };
    {
        Sweep sweep(b);
        for (int64_t from = 5; from < b.size(); from += Sweep::kBlock) {
            const int64_t to = from + Sweep::kBlock < b.size() ? from + Sweep::kBlock : b.size();
            b.forEachKeyPair(kJidType, -4, 0x00, -1, 0x04, from, to, jidLastPair, jidFirstPair);
            sweep.reached(to);
        }
    }
    Sweep sweep(b);
    for (const auto& match : jidFirst) {
        if (!out.hasRoom())
            break;
        cutAt(b, match.first, match.second, placeJidFirst, out, checks);
        sweep.reached(match.first);
    }
}

namespace {

template <class T>
RecordArray<T> allocateArray(T*** target, int& count)
{
    RecordArray<T> array;
    if (!target || !*target)
        return array;
    // Zeroed, so that a record slot never holds stray pointers.
    array.items = static_cast<T*>(std::calloc(kCarvedRecordCapacity, sizeof(T)));
    array.count = &count;
    **target = array.items;
    return array;
}

// A null folder names no file at all.
std::string pathOf(const char* folder, const char* name)
{
    return folder ? std::string(folder) + "/" + name : std::string();
}

}  // namespace
}  // namespace carver

int searchDeleteData(const char* version, const char* backupDir,
                     ContactInfo*** contacts, SmsInfo*** sms, WhatsAppInfo*** whatsApp,
                     CallHistoryInfo*** calls, SafariInfo*** safari,
                     RemindersInfo*** reminders, NotesInfo*** notes,
                     int& nContacts, int& nSms, int& nWhatsApp, int& nCalls,
                     int& nSafari, int& nReminders, int& nNotes)
{
    using namespace carver;
    if (!version)
        return 0;
    const int cls = versionClass(version);

    RecordArray<ContactInfo> contactArray = allocateArray(contacts, nContacts);
    RecordArray<SmsInfo> smsArray = allocateArray(sms, nSms);
    RecordArray<WhatsAppInfo> whatsAppArray = allocateArray(whatsApp, nWhatsApp);
    RecordArray<CallHistoryInfo> callArray = allocateArray(calls, nCalls);
    RecordArray<SafariInfo> safariArray = allocateArray(safari, nSafari);
    RecordArray<RemindersInfo> reminderArray = allocateArray(reminders, nReminders);
    RecordArray<NotesInfo> noteArray = allocateArray(notes, nNotes);

    // One file in memory at a time: each is read, scanned and released.
    {
        const FileBytes file = FileBytes::load(pathOf(backupDir, backupnames::WHATSAPP_CHATS));
        MessageChecks checks;
        checks.latestTime = file.modified() + kSecondsPerDay;
        scanWhatsApp(file.view(), whatsAppArray, &checks);
    }
    if (cls == 0)
        return 1;
    scanContacts(cls, FileBytes::load(pathOf(backupDir, backupnames::ADDRESS_BOOK)).view(), contactArray, true);
    scanSms(cls, FileBytes::load(pathOf(backupDir, backupnames::SMS)).view(), smsArray);
    scanCalls(cls, FileBytes::load(pathOf(backupDir, backupnames::CALL_HISTORY)).view(), callArray);
    scanSafari(cls, FileBytes::load(pathOf(backupDir, backupnames::SAFARI_BOOKMARKS)).view(), safariArray);
    scanReminders(cls, FileBytes::load(pathOf(backupDir, backupnames::CALENDAR)).view(), reminderArray);
    scanNotes(cls, FileBytes::load(pathOf(backupDir, backupnames::NOTES)).view(), noteArray);
    return 1;
}
