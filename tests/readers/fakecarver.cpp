/*
 * Gives the analysis store a carver and a matching release function that work on records kept in
 * file-level variables. Constructing the object registers the pair, load sets the records and the
 * result code and makes the store carve, and the store later hands the allocated arrays back to
 * release. The state is shared between instances and outlives them, so tests compare the call
 * counters before and after a step instead of expecting absolute values.
 */
#include "fakecarver.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "SingleAnalysis.h"

namespace {

std::vector<FakeContact> g_contacts;
std::vector<FakeMessage> g_messages;
int g_result = 1;
int g_carveCalls = 0;
int g_freeCalls = 0;
std::string g_version;
std::string g_folder;

char* copy(const char* text)
{
    return text ? strdup(text) : nullptr;
}

wchar_t* copy(const wchar_t* text)
{
    return text ? wcsdup(text) : nullptr;
}

// At least one zeroed element is allocated, so an empty list still yields an array that release
// can free like the others.
template <typename T>
T* allocate(int count)
{
    return static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
}

int carve(const char* version, const char* folder, ContactInfo*** contacts, SmsInfo*** sms,
          WhatsAppInfo*** whatsApp, CallHistoryInfo*** calls, SafariInfo*** safari,
          RemindersInfo*** reminders, NotesInfo*** notes, int& nContacts, int&, int& nWhatsApp,
          int&, int&, int&, int&)
{
    ++g_carveCalls;
    g_version = version ? version : "(null)";
    g_folder = folder ? folder : "(null)";
    // Any result but 1 leaves before the output pointers and counters are touched.
    if (g_result != 1)
        return g_result;
    ContactInfo* c = allocate<ContactInfo>(static_cast<int>(g_contacts.size()));
    for (const FakeContact& fake : g_contacts) {
        // The output counter doubles as the write index, so it must come in as zero; two contacts
        // leave it at 2.
        c[nContacts].name = copy(fake.name);
        c[nContacts].phone = copy(fake.phone);
        ++nContacts;
    }
    WhatsAppInfo* w = allocate<WhatsAppInfo>(static_cast<int>(g_messages.size()));
    for (const FakeMessage& fake : g_messages) {
        w[nWhatsApp].name = copy(fake.name);
        w[nWhatsApp].date = copy(fake.date);
        w[nWhatsApp].text = copy(fake.text);
        w[nWhatsApp].jid = copy(fake.jid);
        ++nWhatsApp;
    }
    **contacts = c;
    **whatsApp = w;
    **sms = allocate<SmsInfo>(0);
    **calls = allocate<CallHistoryInfo>(0);
    **safari = allocate<SafariInfo>(0);
    **reminders = allocate<RemindersInfo>(0);
    **notes = allocate<NotesInfo>(0);
    return 1;
}

void release(DeviceInfo*, ContactInfo* contacts, SmsInfo* sms, WhatsAppInfo* whatsApp,
             CallHistoryInfo* calls, SafariInfo* safari, RemindersInfo* reminders, NotesInfo* notes,
             int nContacts, int, int nWhatsApp, int, int, int, int)
{
    ++g_freeCalls;
    for (int i = 0; i < nContacts; ++i) {
        std::free(contacts[i].name);
        std::free(contacts[i].phone);
    }
    for (int i = 0; i < nWhatsApp; ++i) {
        std::free(whatsApp[i].name);
        std::free(whatsApp[i].date);
        std::free(whatsApp[i].text);
        std::free(whatsApp[i].jid);
    }
    // carve allocates an array for each kind even when its count is 0, so all seven go. The
    // strings are freed first because only the arrays point to them.
    for (void* array : {static_cast<void*>(contacts), static_cast<void*>(sms),
                        static_cast<void*>(whatsApp), static_cast<void*>(calls),
                        static_cast<void*>(safari), static_cast<void*>(reminders),
                        static_cast<void*>(notes)})
        std::free(array);
}

}  // namespace

FakeCarver::FakeCarver()
{
    // Records still held came from the previous carver and must go before the release function is
    // exchanged.
    QSingleAnalysis::InstanceAnalysis()->DoFreeAnalysis();
    QSingleAnalysis::SetCarver(&carve, &release);
}

FakeCarver::~FakeCarver()
{
    QSingleAnalysis::InstanceAnalysis()->DoFreeAnalysis();
    QSingleAnalysis::SetCarver(nullptr, nullptr);
}

void FakeCarver::load(const std::vector<FakeContact>& contacts,
                      const std::vector<FakeMessage>& messages, int result)
{
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->DoFreeAnalysis();
    // Only the structs are copied, not the characters they point to, so the texts must stay alive
    // for as long as the store may carve again.
    g_contacts = contacts;
    g_messages = messages;
    g_result = result;
    store->DoAnalysis();
}

int FakeCarver::carveCalls() { return g_carveCalls; }
int FakeCarver::freeCalls() { return g_freeCalls; }
std::string FakeCarver::lastVersion() { return g_version; }
std::string FakeCarver::lastFolder() { return g_folder; }
