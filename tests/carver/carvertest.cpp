#include "carvertest.h"

#include "backupnames.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <fstream>
#include <iterator>

namespace straight {
void PrintTo(const Message& m, std::ostream* os)
{
    *os << "{name " << (m.hasName ? "\"" + m.name + "\"" : std::string("null")) << ", date \"" << m.date
        << "\", text \"" << m.text << "\", jid \"" << m.jid << "\"}";
}
void PrintTo(const Contact& c, std::ostream* os)
{
    *os << "{name \"" << c.name << "\", phone \"" << c.phone << "\", id " << c.recordId << "}";
}
}  // namespace straight

namespace carvertest {

Bytes bytes(std::initializer_list<Piece> pieces)
{
    Bytes out;
    for (const Piece& p : pieces)
        out.insert(out.end(), p.b.begin(), p.b.end());
    return out;
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

std::string utf8(const wchar_t* wide)
{
    std::string out;
    if (!wide)
        return out;
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (; *wide; ++wide) {
        const size_t n = std::wcrtomb(buf, *wide, &state);
        if (n != size_t(-1))
            out.append(buf, n);
    }
    return out;
}

std::string localDate(int64_t unixTime)
{
    const time_t t = time_t(unixTime);
    struct tm local;
    char out[24] = {};
    if (localtime_r(&t, &local))
        std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
    return out;
}

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

void release(ContactInfo* a, int n) { FreeAnalysisData(nullptr, a, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n, 0, 0, 0, 0, 0, 0); }
void release(SmsInfo* a, int n) { FreeAnalysisData(nullptr, nullptr, a, nullptr, nullptr, nullptr, nullptr, nullptr, 0, n, 0, 0, 0, 0, 0); }
void release(WhatsAppInfo* a, int n) { FreeAnalysisData(nullptr, nullptr, nullptr, a, nullptr, nullptr, nullptr, nullptr, 0, 0, n, 0, 0, 0, 0); }
void release(CallHistoryInfo* a, int n) { FreeAnalysisData(nullptr, nullptr, nullptr, nullptr, a, nullptr, nullptr, nullptr, 0, 0, 0, n, 0, 0, 0); }
void release(SafariInfo* a, int n) { FreeAnalysisData(nullptr, nullptr, nullptr, nullptr, nullptr, a, nullptr, nullptr, 0, 0, 0, 0, n, 0, 0); }
void release(RemindersInfo* a, int n) { FreeAnalysisData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, a, nullptr, 0, 0, 0, 0, 0, n, 0); }
void release(NotesInfo* a, int n) { FreeAnalysisData(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, a, 0, 0, 0, 0, 0, 0, n); }

void Analysis::run(const char* version, const std::string& folder)
{
    ContactInfo** c = &contacts;
    SmsInfo** s = &sms;
    WhatsAppInfo** w = &whatsApp;
    CallHistoryInfo** h = &calls;
    SafariInfo** f = &safari;
    RemindersInfo** r = &reminders;
    NotesInfo** n = &notes;
    result = searchDeleteData(version, folder.c_str(), &c, &s, &w, &h, &f, &r, &n,
                              nContacts, nSms, nWhatsApp, nCalls, nSafari, nReminders, nNotes);
}

Analysis::~Analysis()
{
    FreeAnalysisData(nullptr, contacts, sms, whatsApp, calls, safari, reminders, notes,
                     nContacts, nSms, nWhatsApp, nCalls, nSafari, nReminders, nNotes);
}

bool Analysis::allArrays() const
{
    return contacts && sms && whatsApp && calls && safari && reminders && notes;
}

bool Analysis::noArrays() const
{
    return !contacts && !sms && !whatsApp && !calls && !safari && !reminders && !notes;
}

std::vector<straight::Message> asMessages(const WhatsAppInfo* items, int n)
{
    std::vector<straight::Message> out;
    for (int i = 0; i < n; ++i) {
        straight::Message m;
        m.hasName = items[i].name != nullptr;
        m.name = text(items[i].name);
        m.date = utf8(items[i].date);
        m.text = text(items[i].text);
        m.jid = utf8(items[i].jid);
        out.push_back(m);
    }
    return out;
}

straight::Message findText(const std::vector<straight::Message>& messages, const std::string& text)
{
    for (const auto& m : messages)
        if (m.text == text)
            return m;
    return straight::Message();
}

std::vector<straight::Message> libraryWhatsApp(const Bytes& file)
{
    OwnedArray<WhatsAppInfo> out;
    auto array = out.array();
    const carver::ByteView view(file.data(), int64_t(file.size()));
    carver::scanWhatsApp(view, array);
    return asMessages(out.items, out.count);
}

std::vector<straight::Message> libraryWhatsAppChecked(const Bytes& file, int64_t latestTime)
{
    OwnedArray<WhatsAppInfo> out;
    auto array = out.array();
    carver::MessageChecks checks;
    checks.latestTime = latestTime;
    carver::scanWhatsApp(carver::ByteView(file.data(), int64_t(file.size())), array, &checks);
    return asMessages(out.items, out.count);
}

std::vector<straight::Contact> libraryContacts(void (*scan)(const carver::ByteView&,
                                                            carver::RecordArray<ContactInfo>&),
                                               const Bytes& file)
{
    OwnedArray<ContactInfo> out;
    auto array = out.array();
    scan(carver::ByteView(file.data(), int64_t(file.size())), array);
    std::vector<straight::Contact> contacts;
    for (int i = 0; i < out.count; ++i)
        contacts.push_back({text(out[i].name), utf8(out[i].phone), out[i].recordId});
    return contacts;
}

// The stop-at-the-first-bad-sequence widening, applied to the oracle's text.
static std::string widened(const std::string& narrow)
{
    std::wstring wide;
    std::mbstate_t state{};
    const char* in = narrow.c_str();
    size_t left = narrow.size();
    while (left > 0) {
        wchar_t wc;
        const size_t used = std::mbrtowc(&wc, in, left, &state);
        if (used == 0 || used == size_t(-1) || used == size_t(-2))
            break;
        wide.push_back(wc);
        in += used;
        left -= used;
    }
    return utf8(wide.c_str());
}

std::vector<straight::Message> widenedLikeLibrary(std::vector<straight::Message> messages)
{
    for (auto& m : messages) {
        m.date = widened(m.date);
        m.jid = widened(m.jid);
    }
    return messages;
}

std::string chatTableSql()
{
    return "CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZMEDIAITEM INTEGER, ZMESSAGEDATE,"
           " ZFROMJID VARCHAR, ZPUSHNAME VARCHAR, ZSTANZAID VARCHAR, ZTEXT VARCHAR, ZTOJID VARCHAR,"
           " ZISFROMME INTEGER, ZMESSAGETYPE INTEGER, ZMESSAGESTATUS INTEGER, ZCHATSESSION INTEGER,"
           " ZSORT INTEGER)";
}

static bool exec(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool writeChatDb(const std::string& path, const std::vector<ChatRow>& rows,
                 const std::vector<int>& deleteRowIds, bool secureDelete)
{
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, secureDelete ? "PRAGMA secure_delete=ON" : "PRAGMA secure_delete=OFF")
        && exec(db, "PRAGMA auto_vacuum=NONE") && exec(db, "PRAGMA journal_mode=DELETE")
        && exec(db, chatTableSql()) && exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                   "INSERT INTO ZWAMESSAGE VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, 2, 1, ?1)",
                   -1, &insert, nullptr) == SQLITE_OK;
    int id = 0;
    for (const ChatRow& row : rows) {
        if (!ok)
            break;
        ++id;
        sqlite3_bind_int(insert, 1, id);
        // A received row's date is whole seconds (a 4-byte integer in the
        // record); a sent row's has a fraction (an 8-byte real).
        if (row.sent)
            sqlite3_bind_double(insert, 2, 400000000.25 + id);
        else
            sqlite3_bind_int(insert, 2, 400000000 + id);
        auto bindText = [&](int i, const std::string& s, bool set) {
            if (set)
                sqlite3_bind_text(insert, i, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, i);
        };
        bindText(3, row.jid, !row.sent);
        bindText(4, row.pushName, !row.sent);
        bindText(5, row.stanza, true);
        bindText(6, row.text, true);
        bindText(7, row.jid, row.sent);
        sqlite3_bind_int(insert, 8, row.sent ? 1 : 0);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && exec(db, "COMMIT") && exec(db, "BEGIN");
    for (int rowId : deleteRowIds)
        ok = ok && exec(db, "DELETE FROM ZWAMESSAGE WHERE Z_PK=" + std::to_string(rowId));
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

KindFiles kindFiles(int cls)
{
    KindFiles k;
    if (cls == 5) {
        k.sms = bytes({{0x41}, zeros(4), {8, 8, 8, 8}, "+15551234", {0x10, 0x00, 0xA1, 0x52}, "Hi there", zeros(16)});
        k.calls = bytes({{0x23, 0x04, 0x01, 0x01, 0x01, 0x0D, 0x13, 0x11}, "5551234", {0x50, 0x00, 0x00, 0x00},
                         {0x0E, 0x8D, 0x04}, zeros(8)});
        k.safari = bytes({{0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x01}, "Example",
                          "http://example.com/", zeros(8)});
        k.reminders = bytes({{0x00, 0x08, 0x08, 0x08, 0x55, 0x01, 0x08}, Bytes(6, 0x41), "Buy milk",
                             {0x1A, 0x2B, 0x3C, 0x4D}, zeros(8)});
        k.notes = bytes({{0x01, 0x01, 0x01, 0x07, 0x07, 0x00, 0x55, 0x00}, Bytes(68, 0x41), "Call Bob, 5pm", zeros(8)});
        return k;
    }
    k.sms = bytes({{0x01, 8, 8, 8, 8, 8, 0x00, 0x09, 0x08}, Bytes(36, 0x01), "Hello", {0x07, 0x04, 0x0B},
                   "streamtyped", {0x81, 0xE8, 0x84, 0x01, 0x2B, 0x05}, "Hello", {0x86}, "SMSp:", Bytes(50, 0x01),
                   {0x12, 0x34, 0x56, 0x78}, zeros(16)});
    k.calls = bytes({{0x0D, 0x13, 0x11, 0x09, 0x08, 0x00, 0x0D}, "5551234", {0x50, 0x00, 0x00, 0x00, 125, 0x01},
                     zeros(8)});
    k.safari = bytes({{0x09, 0x08, 0x00, 0x00, 0x08, 0x00, 0x08, 0x08, 0x08}, "Go Example", "http://example.com/",
                      "xxxxxxxx-", zeros(8)});
    k.reminders = bytes({{0x07, 0x00, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08}, "Milk",
                         {0x1A, 0x2B, 0x3C, 0x4D}, zeros(8)});
    k.notes = bytes({{0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x41, 0x41, 0x33}, Bytes(7, 0x41), {0x33},
                     Bytes(7, 0x41), "Call Bob", zeros(8)});
    return k;
}

bool writeKindFiles(const std::string& folder, int cls)
{
    const KindFiles k = kindFiles(cls);
    return writeBytes(folder + "/" + backupnames::SMS, k.sms)
        && writeBytes(folder + "/" + backupnames::CALL_HISTORY, k.calls)
        && writeBytes(folder + "/" + backupnames::SAFARI_BOOKMARKS, k.safari)
        && writeBytes(folder + "/" + backupnames::CALENDAR, k.reminders)
        && writeBytes(folder + "/" + backupnames::NOTES, k.notes);
}

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

}  // namespace carvertest
