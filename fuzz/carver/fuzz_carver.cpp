// Arbitrary bytes as every database file of a backup, carved for each version
// class. Every input runs each class's scans over the bytes (into arrays as
// large as the input can fill, and into arrays of a few records, which must
// keep the first records of the large ones), the contact scans with the
// checks the program runs on address books, and the bytes as a file read as
// the databases are read (mapped, read into memory, and at both ends of a
// file of more than 4 MiB), whose records must be those of the bytes in
// memory; inputs of up to 8 bytes also go
// through searchDeleteData with the bytes written as all seven files, for one
// class chosen by the size (slow under ASan: it allocates every array at its
// full capacity). The records are read through and released.
//
// An input that begins with "rows" is a list of chat-table rows instead
// (rowfuzzinput.h): their cells are carved with the chat database's checks,
// every row with a chat address and a date in range must come back with its
// text, address, date and push name, and no record may lack an address or
// carry a date out of range. Seeds are made at build time: whole pages of
// the fixture builder's chat databases and address books, and row lists.

#include "BackupAnalysis.h"
#include "backupnames.h"
#include "carverinternal.h"
#include "rowfuzzinput.h"
#include "tempfolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const std::string& folder() { return fuzzfolder::get("fuzz_carver"); }

void writeAll(const uint8_t* data, size_t size)
{
    static const char* const names[] = {
        backupnames::ADDRESS_BOOK, backupnames::SMS, backupnames::CALL_HISTORY, backupnames::SAFARI_BOOKMARKS,
        backupnames::CALENDAR, backupnames::NOTES, backupnames::WHATSAPP_CHATS,
    };
    for (const char* name : names) {
        FILE* f = std::fopen((folder() + "/" + name).c_str(), "wb");
        if (!f)
            std::abort();
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Touches every byte of every string, so a missing terminator shows.
size_t len(const char* s) { return s ? std::strlen(s) : 0; }
size_t len(const wchar_t* s) { return s ? std::wcslen(s) : 0; }

struct Results {
    ContactInfo* contacts = nullptr;
    SmsInfo* sms = nullptr;
    WhatsAppInfo* whatsApp = nullptr;
    CallHistoryInfo* calls = nullptr;
    SafariInfo* safari = nullptr;
    RemindersInfo* reminders = nullptr;
    NotesInfo* notes = nullptr;
    int nc = 0, ns = 0, nw = 0, nh = 0, nf = 0, nr = 0, nn = 0;

    void readAll() const
    {
        size_t total = 0;
        for (int i = 0; i < nw; ++i)
            total += len(whatsApp[i].name) + len(whatsApp[i].date) + len(whatsApp[i].text) + len(whatsApp[i].jid);
        for (int i = 0; i < nc; ++i)
            total += len(contacts[i].name) + len(contacts[i].phone);
        for (int i = 0; i < ns; ++i)
            total += len(sms[i].date) + len(sms[i].text) + len(sms[i].address);
        for (int i = 0; i < nh; ++i)
            total += len(calls[i].number) + len(calls[i].date) + len(calls[i].duration);
        for (int i = 0; i < nf; ++i)
            total += len(safari[i].title) + len(safari[i].url);
        for (int i = 0; i < nr; ++i)
            total += len(reminders[i].title) + len(reminders[i].date);
        for (int i = 0; i < nn; ++i)
            total += len(notes[i].text);
        if (total == size_t(-1))
            std::abort();
    }
    void release()
    {
        FreeAnalysisData(nullptr, contacts, sms, whatsApp, calls, safari, reminders, notes, nc, ns, nw, nh, nf, nr, nn);
    }
};


template <class T>
carver::RecordArray<T> arrayFor(T*& items, int& count, int capacity)
{
    items = static_cast<T*>(std::calloc(size_t(capacity), sizeof(T)));
    carver::RecordArray<T> a;
    a.items = items;
    a.count = &count;
    a.capacity = capacity;
    return a;
}

// The scans searchDeleteData runs for a class, over the bytes in memory.
void scanAll(int cls, const uint8_t* data, size_t size, bool checkedContacts)
{
    using namespace carver;
    const ByteView b(data, int64_t(size));
    // At most one match per offset and scan; two WhatsApp scans and three contact signatures.
    const int room = int(size) * 3 + 1;
    Results r;
    auto whatsApp = arrayFor(r.whatsApp, r.nw, room);
    scanWhatsApp(b, whatsApp);
    auto contacts = arrayFor(r.contacts, r.nc, room);
    scanContacts(cls, b, contacts);
    // The scans the program runs on address books: names and numbers
    // checked, numbers placed by their row header.
    if (checkedContacts) {
        Results checked;
        auto array = arrayFor(checked.contacts, checked.nc, room);
        scanContacts(cls, b, array, true);
        checked.readAll();
        checked.release();
    }
    auto sms = arrayFor(r.sms, r.ns, room);
    scanSms(cls, b, sms);
    auto calls = arrayFor(r.calls, r.nh, room);
    scanCalls(cls, b, calls);
    auto safari = arrayFor(r.safari, r.nf, room);
    scanSafari(cls, b, safari);
    auto reminders = arrayFor(r.reminders, r.nr, room);
    scanReminders(cls, b, reminders);
    auto notes = arrayFor(r.notes, r.nn, room);
    scanNotes(cls, b, notes);
    r.readAll();
    r.release();
}

void searchFolder(const char* version)
{
    Results r;
    ContactInfo** c = &r.contacts;
    SmsInfo** s = &r.sms;
    WhatsAppInfo** w = &r.whatsApp;
    CallHistoryInfo** h = &r.calls;
    SafariInfo** f = &r.safari;
    RemindersInfo** m = &r.reminders;
    NotesInfo** n = &r.notes;
    if (searchDeleteData(version, folder().c_str(), &c, &s, &w, &h, &f, &m, &n, r.nc, r.ns, r.nw, r.nh, r.nf, r.nr,
                         r.nn) != 1)
        std::abort();
    r.readAll();
    r.release();
}


using straight::Message;

// The WhatsApp scans into an array of the given room, as plain records.
std::vector<Message> whatsAppRecords(const carver::ByteView& b, int room, const carver::MessageChecks* checks)
{
    Results r;
    auto array = arrayFor(r.whatsApp, r.nw, room);
    carver::scanWhatsApp(b, array, checks);
    std::vector<Message> out = carvertest::asMessages(r.whatsApp, r.nw);
    r.release();
    return out;
}

// A full array keeps the first records that a larger one would hold.
void checkFullArrays(const uint8_t* data, size_t size, const carver::MessageChecks* checks)
{
    const carver::ByteView b(data, int64_t(size));
    const int room = int(size) * 3 + 1;
    const std::vector<Message> all = whatsAppRecords(b, room, checks);
    const int small = size ? data[size - 1] % 8 : 0;
    const std::vector<Message> few = whatsAppRecords(b, small, checks);
    if (few.size() != std::min(all.size(), size_t(small)) || !std::equal(few.begin(), few.end(), all.begin()))
        std::abort();
}

// The bytes as a file, read as searchDeleteData reads a database: mapped,
// and into memory as a file that cannot be mapped; and, for some inputs,
// at the start and at the end of a sparse file of more than 4 MiB, which
// the scans release behind them in blocks. The records must be those of
// the same bytes in memory.
void carveFiles(const uint8_t* data, size_t size)
{
    carver::MessageChecks checks;
    checks.latestTime = rowfuzz::kLatestTime;
    const std::string path = folder() + "/file";
    std::vector<uint8_t> bytes(data, data + size);
    const bool large = size && size <= 4096 && data[0] % 16 == 0;
    if (large) {
        bytes.resize(size_t(carver::Sweep::kBlock) + 4096 + size, 0);
        std::copy(data, data + size, bytes.end() - int64_t(size));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    if (large) {
        std::fseek(f, long(bytes.size() - size), SEEK_SET);
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);
    const carver::ByteView inMemory(bytes.data(), int64_t(bytes.size()));
    const int room = int(size) * 6 + 1;
    const std::vector<Message> want = whatsAppRecords(inMemory, room, &checks);
    for (bool mayMap : {true, false}) {
        if (large && !mayMap)
            continue;
        const carver::FileBytes file = carver::FileBytes::load(path, mayMap);
        if (whatsAppRecords(file.view(), room, &checks) != want)
            std::abort();
        if (!mayMap)
            continue;
        Results r;
        auto contacts = arrayFor(r.contacts, r.nc, room);
        carver::scanContacts(5 + int(size % 3), file.view(), contacts, true);
        r.readAll();
        r.release();
    }
}

void carveRows(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes;
    if (const char* fault = rowfuzz::checkRows(data, size, &bytes)) {
        std::fprintf(stderr, "%s\n", fault);
        std::abort();
    }
    for (int cls : {5, 6, 7, 0})
        scanAll(cls, bytes.data(), bytes.size(), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    if (size >= 4 && std::memcmp(data, rowfuzz::kMagic, 4) == 0) {
        carveRows(data + 4, size - 4);
        return 0;
    }
    // The checked contact scans for one class an input, chosen by its size.
    for (int cls : {5, 6, 7, 0})
        scanAll(cls, data, size, cls == 5 + int(size % 3));
    carver::MessageChecks checks;
    checks.latestTime = rowfuzz::kLatestTime;
    checkFullArrays(data, size, nullptr);
    checkFullArrays(data, size, &checks);
    carveFiles(data, size);
    if (size <= 8) {
        static const char* const versions[] = {"5.1.1", "6.1", "8.4", "10.2"};
        writeAll(data, size);
        searchFolder(versions[size % 4]);
    }
    return 0;
}
