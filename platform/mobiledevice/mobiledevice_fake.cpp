// The fake device layer: the calls of mobiledevice.h on scripted devices.

#include "mobiledevice_fake.h"
#include "notifyrelay.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// Answers the device calls from in-memory scripts, so tests can run without hardware. The mdfake
// functions fill an am_device and the public calls read it; both work on the same global map under
// g_lock, and many calls also append to a log that tests can read back. The usual path is
// addDevice, attach, connect, start a session, then read values or start a service. Files are
// served from strings held in the device, while other services talk over descriptors supplied by
// the test.
struct am_device {
    std::string udid;
    int interfaceType = kAMDInterfaceUSB;
    bool attached = false;
    bool paired = true;
    bool connected = false;
    bool session = false;
    std::map<std::string, plist::Value> values;
    // Keys whose next read reports a missing value; that read removes the key from the set.
    std::set<std::string> missingOnce;
    // Keys whose reading drops the connection. They stay here until reset(), so the key breaks
    // each new connection that reads it.
    std::set<std::string> breaking;
    std::map<std::string, int> results;
    // Per service name, a queue of descriptor and secure flag; each successful start takes one
    // entry from the front.
    std::map<std::string, std::deque<std::pair<int, bool>>> services;
    std::map<std::string, std::string> files;
    std::map<std::string, uint64_t> readErrorAt;  // reads fail from this offset on
};

struct am_device_notification {
    std::unique_ptr<mdrelay::Relay> relay;
};

struct am_service_connection {
    int fd = -1;
    bool secure = false;
    am_device* device = nullptr;
    // Set when the service was started as com.apple.afc; AFCConnectionOpen refuses other
    // connections.
    bool afc = false;
};

struct afc_connection {
    // Owned from AFCConnectionOpen on; AFCConnectionClose invalidates it together with this
    // object.
    am_service_connection* service = nullptr;
    std::map<afc_file_ref, std::pair<std::string, size_t>> open;  // path, offset
    // References count up from 1 and are not reused within a connection, so a closed one cannot
    // come to mean another file.
    afc_file_ref next = 1;
};

struct afc_dictionary {
    // Flat list of key, value, key, value; next is the index of the key to be read next.
    std::vector<std::string> pairs;
    size_t next = 0;
};

namespace {

// Guards the globals below and the device scripts. It is recursive, so a thread already holding it
// can enter another call that takes it.
std::recursive_mutex g_lock;
// Entries are never erased and the objects never replaced, which is what keeps handed-out device
// pointers valid.
std::map<std::string, std::unique_ptr<am_device>> g_devices;
std::set<am_device_notification*> g_subscriptions;
std::vector<std::string> g_calls;
int g_restoreResult = 0;

void logCall(const std::string& call)
{
    // Callers log before checking their arguments, so rejected calls show up too. Some entries
    // carry an argument after a space, such as the key in "AMDeviceCopyValue <key>".
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_calls.push_back(call);
}

// The scripted result of a call, if any.
bool scripted(am_device* d, const char* call, int* result)
{
    // The caller must hold g_lock. Without a script, *result is left untouched.
    const auto it = d->results.find(call);
    if (it == d->results.end())
        return false;
    *result = it->second;
    return true;
}

void notifyAll(am_device* device, unsigned int msg)
{
    // Held while posting: unsubscribing removes an entry under the same lock before deleting it,
    // so each subscription met in this loop is still alive.
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    for (am_device_notification* sub : g_subscriptions)
        sub->relay->post(device, msg);
}

void endAllSubscriptions()
{
    // Works on a copy because AMDeviceNotificationUnsubscribe erases from g_subscriptions, which
    // would invalidate an iterator walking that set.
    std::set<am_device_notification*> open;
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        open = g_subscriptions;
    }
    for (am_device_notification* sub : open)
        AMDeviceNotificationUnsubscribe(sub);
}

}  // namespace

namespace mdfake {

void reset()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Closes only descriptors still queued. Those already given to a connection have left the
    // queue and are closed by AMDServiceConnectionInvalidate. This must come before the overwrite
    // below, which drops the queues.
    for (auto& entry : g_devices)
        for (auto& service : entry.second->services)
            for (auto& conn : service.second)
                ::close(conn.first);
    // Handles stay valid for the life of the process: keep the objects,
    // forget their scripts.
    for (auto& entry : g_devices) {
        const std::string udid = entry.first;
        *entry.second = am_device();
        // The overwrite emptied the UDID as well, and AMDeviceGetIdentifier reads it from the
        // object.
        entry.second->udid = udid;
        entry.second->interfaceType = kAMDInterfaceUnknown;
    }
    // Open subscriptions are not touched and go on receiving messages after a reset.
    g_calls.clear();
    g_restoreResult = 0;
}

am_device* addDevice(const std::string& udid, int interfaceType)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // A known UDID gets its existing object back with its script intact; only the interface type
    // is updated.
    std::unique_ptr<am_device>& slot = g_devices[udid];
    if (!slot)
        slot.reset(new am_device);
    slot->udid = udid;
    slot->interfaceType = interfaceType;
    return slot.get();
}

void attach(am_device* device)
{
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        device->attached = true;
    }
    // The flag set above serves later subscribers; subscriptions that are already open learn of
    // the device through this message.
    notifyAll(device, ADNCI_MSG_CONNECTED);
}

void detach(am_device* device)
{
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        device->attached = false;
        // Losing the device ends connection and session too, so a later value read gives
        // kAMDNotConnectedError and a service start gives kAMDSessionInactiveError, unless a
        // result is scripted for the latter.
        device->connected = false;
        device->session = false;
    }
    notifyAll(device, ADNCI_MSG_DISCONNECTED);
}

void setPaired(am_device* d, bool paired)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    d->paired = paired;
}

void setValue(am_device* d, const std::string& key, const plist::Value& value)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    d->values[key] = value;
}

void setValueMissingOnce(am_device* d, const std::string& key, const plist::Value& value)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    d->values[key] = value;
    d->missingOnce.insert(key);
}

void setValueBreaksConnection(am_device* d, const std::string& key)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    d->breaking.insert(key);
}

void setResult(am_device* d, const std::string& call, int result)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // The name must match the text passed to scripted(): AMDeviceConnect, AMDeviceIsPaired,
    // AMDeviceValidatePairing, AMDeviceStartSession or AMDeviceSecureStartService. Other names are
    // stored without effect.
    d->results[call] = result;
}

void setSessionOpen(am_device* d, bool open)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    d->session = open;
    // An open session implies a connection, so opening sets both; closing the session leaves the
    // connection as it was.
    d->connected = d->connected || open;
}

void setRestoreRegistrationResult(int result)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_restoreResult = result;
}

void setService(am_device* d, const std::string& name, int fd, bool secure)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Takes over the descriptor. Two calls with the same name serve two starts, in the order they
    // were added.
    d->services[name].emplace_back(fd, secure);
}

void setFile(am_device* d, const std::string& path, const std::string& bytes)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    d->files[path] = bytes;
}

void setFileReadError(am_device* d, const std::string& path, uint64_t offset)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // The offset counts bytes from the start of the file; 0 makes the first read fail.
    d->readErrorAt[path] = offset;
}

std::vector<std::string> calls()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_calls;
}

void clearCalls()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_calls.clear();
}

}  // namespace mdfake

// --- notifications ---------------------------------------------------------

int AMRestoreRegisterForDeviceNotifications(am_restore_device_notification_callback,
                                            am_restore_device_notification_callback,
                                            am_restore_device_notification_callback,
                                            am_restore_device_notification_callback, unsigned int, void*)
{
    logCall("AMRestoreRegisterForDeviceNotifications");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_restoreResult;
}

int AMDeviceNotificationSubscribe(am_device_notification_callback callback, unsigned int, unsigned int,
                                  void* user, am_device_notification** subscription)
{
    logCall("AMDeviceNotificationSubscribe");
    if (!callback || !subscription)
        return kAMDInvalidArgumentError;
    auto* sub = new am_device_notification;
    // The relay is given the subscription's own pointer, so the object has to exist before its
    // relay.
    sub->relay.reset(new mdrelay::Relay(callback, user, sub));
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_subscriptions.insert(sub);
    // Handed over on every subscribe; with no subscription open the function has nothing to do.
    mdrelay::atApplicationExit(endAllSubscriptions);
    // As usbmuxd does: the devices already there are reported first.
    for (auto& entry : g_devices)
        if (entry.second->attached)
            sub->relay->post(entry.second.get(), ADNCI_MSG_CONNECTED);
    *subscription = sub;
    return kAMDSuccess;
}

int AMDeviceNotificationUnsubscribe(am_device_notification* subscription)
{
    logCall("AMDeviceNotificationUnsubscribe");
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        // The erase doubles as the validity check: an unknown or already ended subscription is
        // refused without being dereferenced.
        if (!subscription || !g_subscriptions.erase(subscription))
            return kAMDInvalidArgumentError;
    }
    // Already out of the set, so notifyAll can no longer post to it. The relay is closed outside
    // g_lock and before its owner is deleted.
    subscription->relay->close();
    delete subscription;
    return kAMDSuccess;
}

// --- the device ------------------------------------------------------------

int AMDeviceGetInterfaceType(am_device* d)
{
    logCall("AMDeviceGetInterfaceType");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return d ? d->interfaceType : kAMDInterfaceUnknown;
}

const char* AMDeviceGetIdentifier(am_device* d)
{
    return d ? d->udid.c_str() : "";
}

am_device* AMDeviceLookup(const char* udid)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Finds only devices made by addDevice; a null or unknown UDID gives null and creates no
    // entry.
    const auto it = udid ? g_devices.find(udid) : g_devices.end();
    return it == g_devices.end() ? nullptr : it->second.get();
}

int AMDeviceConnect(am_device* d)
{
    logCall("AMDeviceConnect");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    int r = 0;
    if (!d)
        return kAMDInvalidArgumentError;
    // A scripted result replaces the rest of the call, so the connected flag stays as it was.
    if (scripted(d, "AMDeviceConnect", &r))
        return r;
    d->connected = true;
    return kAMDSuccess;
}

int AMDeviceDisconnect(am_device* d)
{
    logCall("AMDeviceDisconnect");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!d)
        return kAMDInvalidArgumentError;
    d->connected = false;
    d->session = false;
    return kAMDSuccess;
}

int AMDeviceIsPaired(am_device* d)
{
    logCall("AMDeviceIsPaired");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    int r = 0;
    // Returned as it is, so a script for this call uses 1 for paired and 0 for not paired, unlike
    // the calls where 0 means success.
    if (d && scripted(d, "AMDeviceIsPaired", &r))
        return r;
    return d && d->paired ? 1 : 0;
}

int AMDeviceValidatePairing(am_device* d)
{
    logCall("AMDeviceValidatePairing");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    int r = 0;
    if (!d)
        return kAMDInvalidArgumentError;
    if (scripted(d, "AMDeviceValidatePairing", &r))
        return r;
    if (!d->connected)
        return kAMDNotConnectedError;
    return d->paired ? kAMDSuccess : kAMDInvalidPairRecordError;
}

int AMDeviceStartSession(am_device* d)
{
    logCall("AMDeviceStartSession");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    int r = 0;
    if (!d)
        return kAMDInvalidArgumentError;
    // Tested before the script, so a scripted failure affects only the opening of a new session,
    // not one that is already running.
    if (d->session)
        return kAMDSuccess;
    if (scripted(d, "AMDeviceStartSession", &r))
        return r;
    if (!d->connected)
        return kAMDNotConnectedError;
    if (!d->paired)
        return kAMDInvalidPairRecordError;
    d->session = true;
    return kAMDSuccess;
}

int AMDeviceStopSession(am_device* d)
{
    logCall("AMDeviceStopSession");
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!d)
        return kAMDInvalidArgumentError;
    // Remembered before clearing, so a second stop reports kAMDSessionInactiveError.
    const bool was = d->session;
    d->session = false;
    return was ? kAMDSuccess : kAMDSessionInactiveError;
}

int AMDeviceCopyValueWithError(am_device* d, const char* domain, const char* key, plist::Value** value)
{
    logCall(std::string("AMDeviceCopyValue ") + (key ? key : ""));
    if (!d || !value)
        return kAMDInvalidArgumentError;
    *value = nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!d->connected)
        return kAMDNotConnectedError;
    // The domain takes no part in the lookup: the same key gives the same value in every domain.
    const std::string k = key ? key : "";
    // The break also clears the connection, so further reads give kAMDNotConnectedError until the
    // device is connected again.
    if (d->breaking.count(k)) {
        d->connected = false;
        d->session = false;
        return kAMDTransportError;
    }
    // erase returns 1 only the first time, so one read reports the value missing and the next
    // finds it. Reads refused for lack of a connection do not use this up.
    if (d->missingOnce.erase(k))
        return kAMDMissingValueError;
    const auto it = d->values.find(k);
    if (it == d->values.end())
        return kAMDMissingValueError;
    *value = new plist::Value(it->second);
    return kAMDSuccess;
}

// --- services --------------------------------------------------------------

int AMDeviceSecureStartService(am_device* d, const char* name, void*, am_service_connection** connection)
{
    logCall(std::string("AMDeviceSecureStartService ") + (name ? name : ""));
    if (!d || !name || !connection)
        return kAMDInvalidArgumentError;
    *connection = nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    int r = 0;
    // Applies to all service names alike, and leaves *connection null whatever the scripted result
    // is.
    if (scripted(d, "AMDeviceSecureStartService", &r))
        return r;
    if (!d->session)
        return kAMDSessionInactiveError;
    const bool afc = std::strcmp(name, "com.apple.afc") == 0;
    auto it = d->services.find(name);
    // The file service may start without a queued descriptor and then has fd -1, because the AFC
    // calls answer from the device's file map and not from a socket. Other services need a queue
    // entry.
    if (!afc && (it == d->services.end() || it->second.empty()))
        return kAMDServiceFailedError;
    auto* s = new am_service_connection;
    s->device = d;
    s->afc = afc;
    if (it != d->services.end() && !it->second.empty()) {
        s->fd = it->second.front().first;
        s->secure = it->second.front().second;
        // From here on the connection owns the descriptor, and reset() no longer sees it.
        it->second.pop_front();
    }
    *connection = s;
    return kAMDSuccess;
}

int AMDServiceConnectionGetSocket(am_service_connection* s)
{
    return s ? s->fd : -1;
}

void* AMDServiceConnectionGetSecureIOContext(am_service_connection* s)
{
    // The connection itself serves as the non-null marker; there is no real encryption context
    // behind it.
    return s && s->secure ? s : nullptr;
}

long AMDServiceConnectionSend(am_service_connection* s, const void* data, size_t length)
{
    if (!s || s->fd < 0)
        return -1;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    // send may accept only part of the data, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process.
    while (done < length) {
        const ssize_t n = ::send(s->fd, p + done, length - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

long AMDServiceConnectionReceive(am_service_connection* s, void* buffer, size_t length, unsigned int timeoutMs)
{
    // A zero length is refused because recv could then return 0 without the stream having ended.
    if (!s || s->fd < 0 || length == 0)
        return -1;
    pollfd p{s->fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, static_cast<int>(timeoutMs));
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return 0;
    if (ready < 0)
        return -1;
    // A hang-up or socket error also wakes poll; recv then tells them apart from data, and bytes
    // that arrived before the hang-up are still delivered.
    ssize_t n;
    do
        n = ::recv(s->fd, buffer, length, 0);
    while (n < 0 && errno == EINTR);
    // recv gives 0 when the peer has closed. That becomes -1, since 0 already means that the time
    // ran out.
    return n > 0 ? static_cast<long>(n) : -1;
}

void AMDServiceConnectionInvalidate(am_service_connection* s)
{
    if (!s)
        return;
    if (s->fd >= 0)
        ::close(s->fd);
    delete s;
}

// --- the file service ------------------------------------------------------

int AFCConnectionOpen(am_service_connection* service, unsigned int, afc_connection** connection)
{
    logCall("AFCConnectionOpen");
    // On this error the service connection still belongs to the caller.
    if (!service || !connection || !service->afc)
        return kAFCInvalidArgumentError;
    *connection = new afc_connection;
    (*connection)->service = service;
    return kAFCSuccess;
}

int AFCConnectionClose(afc_connection* connection)
{
    logCall("AFCConnectionClose");
    if (!connection)
        return kAFCInvalidArgumentError;
    AMDServiceConnectionInvalidate(connection->service);
    delete connection;
    return kAFCSuccess;
}

int AFCFileInfoOpen(afc_connection* c, const char* path, afc_dictionary** info)
{
    logCall(std::string("AFCFileInfoOpen ") + (path ? path : ""));
    if (!c || !path || !info)
        return kAFCInvalidArgumentError;
    *info = nullptr;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    const auto& files = c->service->device->files;
    const auto it = files.find(path);
    if (it == files.end())
        return kAFCNotFoundError;
    *info = new afc_dictionary;
    (*info)->pairs = {"st_ifmt", "S_IFREG", "st_size", std::to_string(it->second.size()), "st_nlink", "1"};
    return kAFCSuccess;
}

int AFCKeyValueRead(afc_dictionary* info, const char** key, const char** value)
{
    if (!info || !key || !value)
        return kAFCInvalidArgumentError;
    *key = *value = nullptr;
    // With the six texts from AFCFileInfoOpen, next goes 0, 2, 4 and then 6, where 7 < 6 fails:
    // both pointers stay null and the result is still success.
    if (info->next + 1 < info->pairs.size()) {
        *key = info->pairs[info->next].c_str();
        *value = info->pairs[info->next + 1].c_str();
        info->next += 2;
    }
    return kAFCSuccess;
}

int AFCKeyValueClose(afc_dictionary* info)
{
    delete info;
    return info ? kAFCSuccess : kAFCInvalidArgumentError;
}

int AFCFileRefOpen(afc_connection* c, const char* path, int mode, afc_file_ref* file)
{
    logCall(std::string("AFCFileRefOpen ") + (path ? path : ""));
    // Only reading is offered; kAFCFileModeWrite is refused as an invalid argument.
    if (!c || !path || !file || mode != kAFCFileModeRead)
        return kAFCInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!c->service->device->files.count(path))
        return kAFCNotFoundError;
    *file = c->next++;
    // Keeps the path and not the bytes, so content changed by setFile while the file is open is
    // seen by the next read.
    c->open[*file] = {path, 0};
    return kAFCSuccess;
}

int AFCFileRefRead(afc_connection* c, afc_file_ref file, void* buffer, uint32_t* length)
{
    logCall("AFCFileRefRead");
    if (!c || !buffer || !length)
        return kAFCInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    const auto it = c->open.find(file);
    if (it == c->open.end())
        return kAFCInvalidArgumentError;
    const std::string& bytes = c->service->device->files[it->second.first];
    const auto failing = c->service->device->readErrorAt.find(it->second.first);
    // UINT64_MAX stands for no scripted error, an offset that no read reaches.
    const uint64_t errorAt = failing == c->service->device->readErrorAt.end() ? UINT64_MAX : failing->second;
    if (it->second.second >= errorAt) {
        *length = 0;
        return kAFCIOError;
    }
    // Data ends at the file's end or at the error offset, whichever is first. For 10 bytes with an
    // error at 6 and requests of 4, the reads give 4 bytes, then 2, then kAFCIOError. Without the
    // error they give 4, 4, 2 and then 0 with success, which marks the end.
    const size_t end = static_cast<size_t>(std::min<uint64_t>(bytes.size(), errorAt));
    // The inner min keeps the unsigned subtraction from wrapping when the offset lies beyond the
    // end.
    const size_t n = std::min<size_t>(*length, end - std::min(end, it->second.second));
    std::memcpy(buffer, bytes.data() + it->second.second, n);
    it->second.second += n;
    *length = static_cast<uint32_t>(n);
    return kAFCSuccess;
}

int AFCFileRefClose(afc_connection* c, afc_file_ref file)
{
    logCall("AFCFileRefClose");
    if (!c)
        return kAFCInvalidArgumentError;
    // Closing the same reference twice gives an error the second time, because the first close
    // removed it.
    return c->open.erase(file) ? kAFCSuccess : kAFCInvalidArgumentError;
}
