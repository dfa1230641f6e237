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

bool isStanzaType(uint8_t t) { return t >= 0x23 && t <= 0x29; }

void appendMessage(RecordArray<WhatsAppInfo>& out, const ByteView& w, std::string* name,
                   int64_t timeAt, int64_t textFrom, int64_t textTo, int64_t jidFrom)
{
    WhatsAppInfo r;
    r.name = name ? newNarrow(*name) : nullptr;
    r.date = newUnixDate(parseTenDigitTime(w, timeAt));
    r.text = newNarrow(cut(w, textFrom, textTo));
    r.jid = newWide(cut(w, jidFrom, jidFrom + 28));
    out.append(r);
}

// A NULL, a non-NULL, two NULLs, the stanza id, the text and the JID.
bool isJidLastAt(const ByteView& b, int64_t p)
{
    return b.at(p) == 0 && b.at(p + 1) != 0 && b.at(p + 2) == 0 && b.at(p + 3) == 0
        && isStanzaType(b.at(p + 4)) && b.at(p + 5) != 0 && b.at(p + 6) != 0
        && (b.at(p + 6) == kJidType || b.at(p + 7) == kJidType);
}

void cutJidLast(const ByteView& b, int64_t p, RecordArray<WhatsAppInfo>& out)
{
    const int64_t stanzaLen = textLength(b.at(p + 4));
    int64_t type;
    int64_t dataAt;
    if (b.at(p + 7) == kJidType) {
        type = twoByteType(b.at(p + 5), b.at(p + 6));
        dataAt = p + 21;
    } else {
        type = b.at(p + 5);
        dataAt = b.at(p + 20) == '1' ? p + 20 : p + 19;
    }
    const int64_t textLen = textLength(type);
    const ByteView w = b.window(dataAt, kMessageWindow);
    appendMessage(out, w, nullptr, 0, stanzaLen, stanzaLen + textLen, stanzaLen + textLen);
}

// A 4-byte integer, the JID, a text, the stanza id and the message text.
bool isJidFirstAt(const ByteView& b, int64_t p)
{
    return b.at(p + 4) == 0x04 && b.at(p + 5) == kJidType && b.at(p + 6) >= 15
        && isStanzaType(b.at(p + 7)) && b.at(p + 8) >= 15
        && (b.at(p + 9) == 0 || (b.at(p + 9) >= 15 && b.at(p + 10) == 0));
}

void cutJidFirst(const ByteView& b, int64_t p, RecordArray<WhatsAppInfo>& out)
{
    const int64_t nameLen = textLength(b.at(p + 6));
    const int64_t stanzaLen = textLength(b.at(p + 7));
    int64_t type;
    int64_t dataAt;
    if (b.at(p + 10) == 0) {
        type = twoByteType(b.at(p + 8), b.at(p + 9));
        dataAt = p + 20;
    } else {
        type = b.at(p + 8);
        dataAt = p + 19;
    }
    const int64_t textLen = textLength(type);
    const ByteView w = b.window(dataAt, kMessageWindow);
    std::string name = cut(w, 28, 28 + nameLen);
    const int64_t textAt = 28 + nameLen + stanzaLen;
    appendMessage(out, w, &name, 28 + nameLen, textAt, textAt + textLen, 0);
}

}  // namespace

// Every JID-last match has the JID type 0x45 at p+6 or p+7 and a zero two
// bytes before it (b[p+2] or b[p+3]); every JID-first match has 0x04 0x45 at
// p+4. One pass finds those pairs and tests the offsets each can belong to.
// JID-last records are cut as they are found; the JID-first offsets are kept
// and cut afterwards, so the records keep the order of the two scans.
void scanWhatsApp(const ByteView& b, RecordArray<WhatsAppInfo>& out)
{
    int64_t next = 0;   // the smallest JID-last offset not tested yet
    std::vector<int64_t> jidFirst;
    b.forEachKeyPair(kJidType, -4, 0x00, -1, 0x04, 5, b.size(),
        [&](int64_t q) {
            for (int64_t p = q - 7 > next ? q - 7 : next; p <= q - 6; ++p)
                if (p + 8 <= b.size() && isJidLastAt(b, p) && out.hasRoom())
                    cutJidLast(b, p, out);
            next = q - 5;
        },
        [&](int64_t q) {
            const int64_t p = q - 5;
            // The array's count only grows, so offsets past its room now are never cut.
            const int64_t room = out.hasRoom() ? int64_t(out.capacity) - *out.count : 0;
            if (p >= 0 && p + 11 <= b.size() && int64_t(jidFirst.size()) < room && isJidFirstAt(b, p))
                jidFirst.push_back(p);
        });
    for (int64_t p : jidFirst) {
        if (!out.hasRoom())
            break;
        cutJidFirst(b, p, out);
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
        scanWhatsApp(file.view(), whatsAppArray);
    }
    if (cls == 0)
        return 1;
    scanContacts(cls, FileBytes::load(pathOf(backupDir, backupnames::ADDRESS_BOOK)).view(), contactArray);
    scanSms(cls, FileBytes::load(pathOf(backupDir, backupnames::SMS)).view(), smsArray);
    scanCalls(cls, FileBytes::load(pathOf(backupDir, backupnames::CALL_HISTORY)).view(), callArray);
    scanSafari(cls, FileBytes::load(pathOf(backupDir, backupnames::SAFARI_BOOKMARKS)).view(), safariArray);
    scanReminders(cls, FileBytes::load(pathOf(backupDir, backupnames::CALENDAR)).view(), reminderArray);
    scanNotes(cls, FileBytes::load(pathOf(backupDir, backupnames::NOTES)).view(), noteArray);
    return 1;
}
