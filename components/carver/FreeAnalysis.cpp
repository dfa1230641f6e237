// FreeAnalysisData: releases what searchDeleteData handed out.

#include "BackupAnalysis.h"

#include <cstdlib>

namespace {

// Runs the callback on the leading records before freeing the block, since the string pointers
// live inside it. Two records must not share a string, or it would be freed twice.
template <class T, class ReleaseStrings>
void releaseArray(T* items, int count, ReleaseStrings releaseStrings)
{
    if (!items)
        return;
    // Keeps the loop inside the allocation: a count of 300000 stops at 264544, and a negative one
    // skips the loop.
    const int n = count < kCarvedRecordCapacity ? count : kCarvedRecordCapacity;
    for (int i = 0; i < n; ++i)
        releaseStrings(items[i]);
    std::free(items);
}

}  // namespace

// The pointers arrive by value, so the caller's copies dangle afterwards and must not be passed
// again.
void FreeAnalysisData(DeviceInfo* device, ContactInfo* contacts, SmsInfo* sms,
                      WhatsAppInfo* whatsApp, CallHistoryInfo* calls, SafariInfo* safari,
                      RemindersInfo* reminders, NotesInfo* notes,
                      int nContacts, int nSms, int nWhatsApp, int nCalls,
                      int nSafari, int nReminders, int nNotes)
{
    // The device and its strings go to free, so they must come from malloc, not new.
    if (device) {
        for (char* field : device->fields)
            std::free(field);
        std::free(device);
    }
    releaseArray(contacts, nContacts, [](ContactInfo& r) {
        std::free(r.name);
        std::free(r.phone);
        std::free(r.reserved);
    });
    releaseArray(sms, nSms, [](SmsInfo& r) {
        std::free(r.reserved);
        std::free(r.date);
        std::free(r.text);
        std::free(r.address);
    });
    // An unset string must be null, which free ignores, as with name after the JID-last scan.
    releaseArray(whatsApp, nWhatsApp, [](WhatsAppInfo& r) {
        std::free(r.name);
        std::free(r.date);
        std::free(r.text);
        std::free(r.jid);
    });
    releaseArray(calls, nCalls, [](CallHistoryInfo& r) {
        std::free(r.number);
        std::free(r.date);
        std::free(r.duration);
    });
    releaseArray(safari, nSafari, [](SafariInfo& r) {
        std::free(r.title);
        std::free(r.url);
    });
    // The integer reservedValue owns nothing, so it is left out.
    releaseArray(reminders, nReminders, [](RemindersInfo& r) {
        std::free(r.title);
        std::free(r.reserved);
        std::free(r.date);
        std::free(r.reserved2);
    });
    releaseArray(notes, nNotes, [](NotesInfo& r) { std::free(r.text); });
}
