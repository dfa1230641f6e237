#pragma once
// The deleted-record carver: cuts contacts, WhatsApp messages and five further
// kinds of record out of the raw bytes of a backup's database files, and the
// camera-roll thumbnail carving.
//
// Records are plain structs of owned strings. The carver allocates every
// record array at kCarvedRecordCapacity records and hands it to the caller,
// who keeps it until FreeAnalysisData. Narrow strings hold the file's bytes
// unchanged (UTF-8 in practice); wide strings hold 32-bit characters.

#include <cwchar>

// Room of every record array; matches beyond it are dropped.
constexpr int kCarvedRecordCapacity = 264544;

struct ContactInfo {
    char* name;       // never null after carving (may be empty)
    wchar_t* phone;   // never null after carving (may be empty)
    char* reserved;   // never set by a scan
    int recordId;     // record id of the iOS 5 scan, 0 otherwise
};

struct WhatsAppInfo {
    char* name;       // the push name of the JID-first scan; null from the JID-last scan
    wchar_t* date;    // local time "%Y-%m-%d %H:%M:%S", empty for a negative time
    char* text;       // message text
    wchar_t* jid;     // chat identifier (28 bytes of the file)
};

struct SmsInfo {
    char* reserved;
    int handle;
    wchar_t* date;
    char* text;
    wchar_t* address;
};

struct CallHistoryInfo {
    wchar_t* number;
    wchar_t* date;
    int flags;
    wchar_t* duration;   // "hh:mm:ss.000"
};

struct SafariInfo {
    char* title;
    wchar_t* url;
    int kind;
};

struct RemindersInfo {
    char* title;
    char* reserved;
    wchar_t* date;
    char* reserved2;
    int reservedValue;
};

struct NotesInfo {
    char* text;
};

// A device description of nine owned strings; FreeAnalysisData releases one
// when given it.
struct DeviceInfo {
    char* fields[9];
};

// Carves the backup folder's database files. Each array argument reaches the
// caller's own array pointer through two levels of indirection: the carver
// stores the new array at **contacts (and so on). The counts are added to,
// never set: pass them at 0. Returns 0 for a null version (nothing is read,
// allocated or changed), otherwise 1. The first character of the version
// selects the scans: '5', '6', '7'/'8'; anything else runs only the WhatsApp
// scans. Missing files leave their kind empty. A WhatsApp message is kept
// only with a chat address (digits, or digits "-" digits, then
// "@s.whatsapp.net" or "@g.us"); its date is empty when it lies before 2009
// or more than a day after the file was written. Files are mapped, not read,
// so the memory a call needs does not grow with the files.
int searchDeleteData(const char* version, const char* backupDir,
                     ContactInfo*** contacts, SmsInfo*** sms, WhatsAppInfo*** whatsApp,
                     CallHistoryInfo*** calls, SafariInfo*** safari,
                     RemindersInfo*** reminders, NotesInfo*** notes,
                     int& nContacts, int& nSms, int& nWhatsApp, int& nCalls,
                     int& nSafari, int& nReminders, int& nNotes);

// Releases the strings of the first count records of each array, then the
// arrays; then the device record and its strings when one is given. Null
// arrays are accepted; a count of 0 or less releases only the array.
void FreeAnalysisData(DeviceInfo* device, ContactInfo* contacts, SmsInfo* sms,
                      WhatsAppInfo* whatsApp, CallHistoryInfo* calls, SafariInfo* safari,
                      RemindersInfo* reminders, NotesInfo* notes,
                      int nContacts, int nSms, int nWhatsApp, int nCalls,
                      int nSafari, int nReminders, int nNotes);

// Writes the camera-roll thumbnails that the photo database no longer lists
// as 150 x 150 24-bit BMP files "<n>.bmp" into "<backupDir>/Photo/".
// kind 1 reads the 158x158 thumbnail file, any other value the 3319 one.
// Sets count to 0 and adds one per file written. Returns 0, or -1 after
// printing "Open file error!" when the thumbnail file or an output file
// cannot be opened.
int RecoveryPhoto(const char* backupDir, int kind, int& count);
