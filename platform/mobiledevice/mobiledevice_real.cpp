// The device layer on libimobiledevice, libusbmuxd and libplist.

#include "mobiledevice.h"
#include "notifyrelay.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>
#include <usbmuxd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

// One device by UDID, with the lockdown connection and session that the AMDevice calls share. The
// client and idev are set together and cleared together, and session is true only while client is
// set, so a check of client is enough to know whether there is a connection. All four connection
// fields are touched only under lock.
struct am_device {
    explicit am_device(std::string id) : udid(std::move(id)) {}
    const std::string udid;
    // Atomic because the mux event callback writes it and AMDeviceGetInterfaceType reads it, both
    // without taking lock. It stays unknown until the first attach event for this UDID.
    std::atomic<int> interfaceType{kAMDInterfaceUnknown};
    std::recursive_mutex lock;  // the lockdown connection below
    idevice_t idev = nullptr;
    lockdownd_client_t client = nullptr;
    // Kept from the start of the session because lockdown wants the same id back to stop it.
    std::string sessionId;
    bool session = false;
};

// One subscription: the usbmuxd side that produces events and the relay that carries them to the
// subscriber's thread. Its address is also the key in g_subscriptions, which decides whether a
// handle is still valid.
struct am_device_notification {
    usbmuxd_subscription_context_t context = nullptr;
    std::unique_ptr<mdrelay::Relay> relay;
};

// A started service has either afc or conn, not both: afc when libimobiledevice speaks the file
// protocol on it, conn for a raw byte stream. It owns these handles and its own idev, apart from
// the device's, so dropping the lockdown connection doesn't free them.
struct am_service_connection {
    idevice_t idev = nullptr;
    idevice_connection_t conn = nullptr;
    afc_client_t afc = nullptr;
    bool secure = false;
};

// Owns the service connection it was opened on; closing this one ends that one too.
struct afc_connection {
    am_service_connection* service = nullptr;
};

// File information as the library returns it: keys and values in turn, ended by a null pointer.
// The index next is that of the next key, so it stays even.
struct afc_dictionary {
    char** list = nullptr;
    size_t next = 0;
};

namespace {

const char kLabel[] = "chatmend";
// Both flags are needed for a device that is reachable only over the network to be found as well
// as one on USB.
const int kLookup = IDEVICE_LOOKUP_USBMUX | IDEVICE_LOOKUP_NETWORK;

// Guards the device map and the set of subscriptions. It is not recursive, so it must not be held
// while calling a function that takes it, such as deviceFor or AMDeviceNotificationUnsubscribe.
std::mutex g_lock;
// Devices are kept for the life of the process, so a handle never dangles.
std::map<std::string, am_device*>& devices()
{
    // Allocated and never deleted, so the map is still there for calls made while static objects
    // are being destroyed.
    static auto* map = new std::map<std::string, am_device*>;
    return *map;
}
std::set<am_device_notification*> g_subscriptions;

// Gives the one handle for a UDID and creates it on first use. Because the same UDID yields the
// same pointer, handles can be compared, and an attach after a detach meets the same state.
am_device* deviceFor(const std::string& udid)
{
    std::lock_guard<std::mutex> guard(g_lock);
    am_device*& slot = devices()[udid];
    if (!slot)
        slot = new am_device(udid);
    return slot;
}

// Called by libusbmuxd on its own thread, so it only records the interface and hands the event to
// the relay. Event kinds other than add and remove map to 0 and are dropped.
void onMuxEvent(const usbmuxd_event_t* event, void* user)
{
    const unsigned int msg = event->event == UE_DEVICE_ADD      ? ADNCI_MSG_CONNECTED
                             : event->event == UE_DEVICE_REMOVE ? ADNCI_MSG_DISCONNECTED
                                                                : 0;
    if (msg == 0)
        return;
    // The length is bounded by the size of the array, so a UDID that fills it without a terminator
    // is not read past its end.
    const std::string udid(event->device.udid, strnlen(event->device.udid, sizeof event->device.udid));
    am_device* device = deviceFor(udid);
    // Set before the post, so a subscriber hearing of the attach already sees the right interface.
    // A removal leaves the last known value in place.
    if (msg == ADNCI_MSG_CONNECTED)
        device->interfaceType = event->device.conn_type == CONNECTION_TYPE_NETWORK ? kAMDInterfaceWiFi
                                                                                    : kAMDInterfaceUSB;
    static_cast<am_device_notification*>(user)->relay->post(device, msg);
}

void endAllSubscriptions()
{
    // Works on a copy because each unsubscribe takes g_lock and erases from the set; looping over
    // the set itself would deadlock or invalidate the iterator. A subscription ended by someone
    // else in the meantime is refused by the erase check there.
    std::set<am_device_notification*> open;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        open = g_subscriptions;
    }
    for (am_device_notification* sub : open)
        AMDeviceNotificationUnsubscribe(sub);
}

// Tells errors that make the connection unusable from answers the device gave. Callers drop the
// connection on these, so later calls report kAMDNotConnectedError until AMDeviceConnect is called
// again.
bool isTransport(lockdownd_error_t e)
{
    return e == LOCKDOWN_E_MUX_ERROR || e == LOCKDOWN_E_RECEIVE_TIMEOUT || e == LOCKDOWN_E_SSL_ERROR ||
           e == LOCKDOWN_E_PLIST_ERROR;
}

// Folds lockdown errors into the few results callers tell apart. A value the device refuses to
// give (LOCKDOWN_E_GET_PROHIBITED) counts as missing, like a key that isn't there, and a device
// locked by its passcode counts as a pairing problem. Transport errors are sorted out in the
// default branch.
int fromLockdown(lockdownd_error_t e)
{
    switch (e) {
    case LOCKDOWN_E_SUCCESS: return kAMDSuccess;
    case LOCKDOWN_E_INVALID_ARG: return kAMDInvalidArgumentError;
    case LOCKDOWN_E_MISSING_VALUE:
    case LOCKDOWN_E_MISSING_KEY:
    case LOCKDOWN_E_GET_PROHIBITED: return kAMDMissingValueError;
    case LOCKDOWN_E_NO_RUNNING_SESSION:
    case LOCKDOWN_E_SESSION_INACTIVE: return kAMDSessionInactiveError;
    case LOCKDOWN_E_INVALID_CONF:
    case LOCKDOWN_E_INVALID_HOST_ID:
    case LOCKDOWN_E_MISSING_HOST_ID:
    case LOCKDOWN_E_MISSING_PAIR_RECORD:
    case LOCKDOWN_E_INVALID_PAIR_RECORD:
    case LOCKDOWN_E_PAIRING_FAILED:
    case LOCKDOWN_E_PASSWORD_PROTECTED: return kAMDInvalidPairRecordError;
    default: return isTransport(e) ? kAMDTransportError : kAMDUndefinedError;
    }
}

// Called with the device's lock held.
void dropConnection(am_device* d)
{
    // The client goes before the device handle because freeing it still sends messages over that
    // device. Both pointers may be null, so dropping twice does no harm.
    if (d->client)
        lockdownd_client_free(d->client);  // ends the session and says goodbye
    if (d->idev)
        idevice_free(d->idev);
    d->client = nullptr;
    d->idev = nullptr;
    d->session = false;
    d->sessionId.clear();
}

// Reads the record that usbmuxd stores on this computer; the device is not asked and needs no
// connection. On true the caller owns the record and must free it with plist_free.
bool readPairRecord(const std::string& udid, plist_t* record)
{
    char* data = nullptr;
    uint32_t size = 0;
    if (usbmuxd_read_pair_record(udid.c_str(), &data, &size) != 0 || !data)
        return false;
    *record = nullptr;
    plist_from_memory(data, size, record);
    free(data);
    return *record != nullptr;
}

// A string node's text. plist_get_string_val asserts (aborts) on a string
// holding a zero character, which a device's message can carry.
std::string stringOf(plist_t node)
{
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// The id under which this computer was paired, which lockdown needs to start a session. Empty when
// there is no record, or when HostID is absent or not a string.
std::string hostIdOf(const std::string& udid)
{
    plist_t record = nullptr;
    if (!readPairRecord(udid, &record))
        return {};
    std::string id;
    // This node belongs to the record, so it must be copied before the record is freed and must
    // not be freed itself.
    plist_t node = plist_dict_get_item(record, "HostID");
    if (node && plist_get_node_type(node) == PLIST_STRING)
        id = stringOf(node);
    plist_free(record);
    return id;
}

// Copies a libplist node into the program's own value type; the node stays with the caller. Simple
// types are converted directly, and the rest is written as a binary plist and parsed again. If
// that writing fails, the result is a default Value.
plist::Value toValue(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
        return plist::Value::string(stringOf(node));
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return plist::Value::boolean(b != 0);
    }
    case PLIST_UINT: {
        uint64_t n = 0;
        plist_get_uint_val(node, &n);
        // The cast keeps the 64 bits and changes only how they are read: 18446744073709551615
        // becomes -1.
        return plist::Value::integer(static_cast<int64_t>(n));
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return plist::Value::real(r);
    }
    default: {
        // Containers, data and dates: through the binary form.
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(node, &bytes, &length);
        plist::Value v;
        if (bytes)
            plist::parse(std::string(bytes, length), &v);
        free(bytes);
        return v;
    }
    }
}

// Several library errors share one result here, for example read, write and general I/O errors all
// give kAFCIOError. A code not listed, such as AFC_E_NO_SPACE_LEFT for a full device, gives
// kAFCUndefinedError.
int fromAfc(afc_error_t e)
{
    switch (e) {
    case AFC_E_SUCCESS: return kAFCSuccess;
    case AFC_E_OBJECT_NOT_FOUND: return kAFCNotFoundError;
    case AFC_E_PERM_DENIED: return kAFCPermissionError;
    case AFC_E_OBJECT_IS_DIR: return kAFCIsDirectoryError;
    case AFC_E_INVALID_ARG: return kAFCInvalidArgumentError;
    case AFC_E_MUX_ERROR:
    case AFC_E_SERVICE_NOT_CONNECTED: return kAFCNotConnectedError;
    case AFC_E_NO_MEM:
    case AFC_E_NO_RESOURCES: return kAFCNoResourcesError;
    case AFC_E_READ_ERROR:
    case AFC_E_WRITE_ERROR:
    case AFC_E_IO_ERROR: return kAFCIOError;
    default: return kAFCUndefinedError;
    }
}

}  // namespace

// --- notifications ---------------------------------------------------------

int AMRestoreRegisterForDeviceNotifications(am_restore_device_notification_callback,
                                            am_restore_device_notification_callback,
                                            am_restore_device_notification_callback,
                                            am_restore_device_notification_callback, unsigned int, void*)
{
    return kAMDSuccess;
}

int AMDeviceNotificationSubscribe(am_device_notification_callback callback, unsigned int, unsigned int,
                                  void* user, am_device_notification** subscription)
{
    if (!callback || !subscription)
        return kAMDInvalidArgumentError;
    auto* sub = new am_device_notification;
    // The relay has to exist before usbmuxd is asked for events, since onMuxEvent uses it and may
    // run before the subscribe call returns. It also takes this thread as the one for callbacks.
    sub->relay.reset(new mdrelay::Relay(callback, user, sub));
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_subscriptions.insert(sub);
    }
    mdrelay::atApplicationExit(endAllSubscriptions);
    if (usbmuxd_events_subscribe(&sub->context, onMuxEvent, sub) != 0) {
        std::lock_guard<std::mutex> guard(g_lock);
        // No event source was set up, so the entry is simply removed and freed; the caller's
        // subscription pointer is left unwritten.
        g_subscriptions.erase(sub);
        delete sub;
        return kAMDUndefinedError;
    }
    *subscription = sub;
    return kAMDSuccess;
}

// Ends a subscription and frees it. It may be called from inside the subscription's own callback,
// since the relay then puts off deleting its target.
int AMDeviceNotificationUnsubscribe(am_device_notification* subscription)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The erase looks only at the pointer's value, so a handle already ended is refused
        // without being read. Of two simultaneous calls just one gets past this point, and so the
        // subscription is freed once. The lock is released before usbmuxd is called, because
        // onMuxEvent needs it too.
        if (!subscription || !g_subscriptions.erase(subscription))
            return kAMDInvalidArgumentError;
    }
    usbmuxd_events_unsubscribe(subscription->context);  // no event of it comes after this
    subscription->relay->close();
    delete subscription;
    return kAMDSuccess;
}

// --- the device ------------------------------------------------------------

int AMDeviceGetInterfaceType(am_device* device)
{
    return device ? device->interfaceType.load() : kAMDInterfaceUnknown;
}

// The text belongs to the device and stays valid as long as the handle, so callers must not free
// it.
const char* AMDeviceGetIdentifier(am_device* device)
{
    return device ? device->udid.c_str() : "";
}

// Returns a handle even for a UDID that was never attached; only AMDeviceConnect finds out whether
// the device can be reached. A null or empty UDID gives null.
am_device* AMDeviceLookup(const char* udid)
{
    return udid && *udid ? deviceFor(udid) : nullptr;
}

// Opens the lockdown connection without a session. Calling it again while connected succeeds and
// changes nothing, so connects are not counted: one AMDeviceDisconnect ends the connection for all
// users of the handle.
int AMDeviceConnect(am_device* d)
{
    if (!d)
        return kAMDInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (d->client)
        return kAMDSuccess;
    idevice_t idev = nullptr;
    if (idevice_new_with_options(&idev, d->udid.c_str(), static_cast<idevice_options>(kLookup)) != IDEVICE_E_SUCCESS)
        return kAMDNotConnectedError;
    // Both handles stay in locals until everything has worked, so a failure leaves the device
    // plainly unconnected and not half set up.
    lockdownd_client_t client = nullptr;
    const lockdownd_error_t e = lockdownd_client_new(idev, &client, kLabel);
    if (e != LOCKDOWN_E_SUCCESS) {
        idevice_free(idev);
        return e == LOCKDOWN_E_MUX_ERROR ? kAMDNotConnectedError : fromLockdown(e);
    }
    d->idev = idev;
    d->client = client;
    return kAMDSuccess;
}

int AMDeviceDisconnect(am_device* d)
{
    if (!d)
        return kAMDInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    dropConnection(d);
    return kAMDSuccess;
}

// Only tells whether a pair record is stored here. The device may have forgotten the pairing
// since; AMDeviceValidatePairing asks it. No lock is taken because only the constant udid is used.
int AMDeviceIsPaired(am_device* d)
{
    if (!d)
        return 0;
    plist_t record = nullptr;
    if (!readPairRecord(d->udid, &record))
        return 0;
    plist_free(record);
    return 1;
}

int AMDeviceValidatePairing(am_device* d)
{
    if (!d)
        return kAMDInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (!d->client)
        return kAMDNotConnectedError;
    // With null the library uses the pair record stored for this device.
    const lockdownd_error_t e = lockdownd_validate_pair(d->client, nullptr);
    if (isTransport(e))
        dropConnection(d);
    return fromLockdown(e);
}

// Needs a connection first, and a pair record with a HostID. A session already open counts as
// success, so callers need not track whether one exists. If the device refuses, the connection
// stays usable; after a transport error it is dropped.
int AMDeviceStartSession(am_device* d)
{
    if (!d)
        return kAMDInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (!d->client)
        return kAMDNotConnectedError;
    if (d->session)
        return kAMDSuccess;
    const std::string hostId = hostIdOf(d->udid);
    if (hostId.empty())
        return kAMDInvalidPairRecordError;
    char* sessionId = nullptr;
    int ssl = 0;
    const lockdownd_error_t e = lockdownd_start_session(d->client, hostId.c_str(), &sessionId, &ssl);
    if (e != LOCKDOWN_E_SUCCESS) {
        free(sessionId);
        if (isTransport(e))
            dropConnection(d);
        return fromLockdown(e);
    }
    d->sessionId = sessionId ? sessionId : "";
    free(sessionId);
    d->session = true;
    return kAMDSuccess;
}

int AMDeviceStopSession(am_device* d)
{
    if (!d)
        return kAMDInvalidArgumentError;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (!d->client || !d->session)
        return kAMDSessionInactiveError;
    const lockdownd_error_t e = lockdownd_stop_session(d->client, d->sessionId.c_str());
    // The session counts as ended whatever the device answered, so a failed stop is not tried
    // again with an old id and the next start asks for a new session.
    d->session = false;
    d->sessionId.clear();
    if (isTransport(e))
        dropConnection(d);
    return fromLockdown(e);
}

// On success the caller owns the new Value and deletes it; on any failure after the argument
// check, *value is null. A reply that succeeds without a node is reported as a missing value.
int AMDeviceCopyValueWithError(am_device* d, const char* domain, const char* key, plist::Value** value)
{
    if (!d || !value)
        return kAMDInvalidArgumentError;
    *value = nullptr;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (!d->client)
        return kAMDNotConnectedError;
    plist_t node = nullptr;
    const lockdownd_error_t e = lockdownd_get_value(d->client, domain, key, &node);
    if (e != LOCKDOWN_E_SUCCESS || !node) {
        if (node)
            plist_free(node);
        if (isTransport(e))
            dropConnection(d);
        return e == LOCKDOWN_E_SUCCESS ? kAMDMissingValueError : fromLockdown(e);
    }
    *value = new plist::Value(toValue(node));
    plist_free(node);
    return kAMDSuccess;
}

// --- services --------------------------------------------------------------

int AMDeviceSecureStartService(am_device* d, const char* name, void*, am_service_connection** connection)
{
    if (!d || !name || !connection)
        return kAMDInvalidArgumentError;
    *connection = nullptr;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (!d->client)
        return kAMDNotConnectedError;
    if (!d->session)
        return kAMDSessionInactiveError;
    lockdownd_service_descriptor_t descriptor = nullptr;
    const lockdownd_error_t e = lockdownd_start_service(d->client, name, &descriptor);
    if (e != LOCKDOWN_E_SUCCESS || !descriptor) {
        if (descriptor)
            lockdownd_service_descriptor_free(descriptor);
        if (isTransport(e))
            dropConnection(d);
        // Apart from transport errors, the exact reason is not passed on: a service unknown to the
        // device and one it refuses both give kAMDServiceFailedError.
        return isTransport(e) ? kAMDTransportError : kAMDServiceFailedError;
    }
    auto* s = new am_service_connection;
    s->secure = descriptor->ssl_enabled != 0;
    // From here on, a failure is cleaned up by AMDServiceConnectionInvalidate, which copes with
    // whichever handles were not opened yet.
    bool ok = idevice_new_with_options(&s->idev, d->udid.c_str(), static_cast<idevice_options>(kLookup)) ==
              IDEVICE_E_SUCCESS;
    // The file service gets the library's AFC client on an unencrypted channel; everything else
    // gets a plain connection to the port. AFCConnectionOpen accepts only the first kind.
    if (ok && !s->secure && std::strcmp(name, "com.apple.afc") == 0)
        ok = afc_client_new(s->idev, descriptor, &s->afc) == AFC_E_SUCCESS;
    else if (ok)
        ok = idevice_connect(s->idev, descriptor->port, &s->conn) == IDEVICE_E_SUCCESS;
    lockdownd_service_descriptor_free(descriptor);
    if (!ok) {
        AMDServiceConnectionInvalidate(s);
        return kAMDServiceFailedError;
    }
    *connection = s;
    return kAMDSuccess;
}

// Gives -1 for a file service, whose socket is held inside the AFC client. The descriptor still
// belongs to the connection, so the caller must not close it.
int AMDServiceConnectionGetSocket(am_service_connection* s)
{
    int fd = -1;
    if (s && s->conn)
        idevice_connection_get_fd(s->conn, &fd);
    return fd;
}

// The result is a marker for an encrypted channel and the same pointer as the connection, so it
// must not be freed separately.
void* AMDServiceConnectionGetSecureIOContext(am_service_connection* s)
{
    return s && s->secure ? s : nullptr;
}

// Sends everything or returns -1, in which case part of the data may already have gone out.
long AMDServiceConnectionSend(am_service_connection* s, const void* data, size_t length)
{
    if (!s || !s->conn)
        return -1;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        // At most 1 MiB goes out per call, and the loop advances by what was really sent. For 2.5
        // MiB, with full sends, that is 1 MiB, 1 MiB and 512 KiB. A send of zero bytes counts as
        // failure, or the loop could spin forever.
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(length - done, 1u << 20));
        uint32_t sent = 0;
        if (idevice_connection_send(s->conn, p + done, chunk, &sent) != IDEVICE_E_SUCCESS || sent == 0)
            return -1;
        done += sent;
    }
    return static_cast<long>(done);
}

// Returns the bytes received, 0 for a timeout, or -1 for an error or a closed connection. A zero
// length is refused so that 0 keeps its one meaning. One call delivers at most 1 MiB, even into a
// larger buffer.
long AMDServiceConnectionReceive(am_service_connection* s, void* buffer, size_t length, unsigned int timeoutMs)
{
    if (!s || !s->conn || length == 0)
        return -1;
    const uint32_t want = static_cast<uint32_t>(std::min<size_t>(length, 1u << 20));
    uint32_t got = 0;
    const idevice_error_t e =
        idevice_connection_receive_timeout(s->conn, static_cast<char*>(buffer), want, &got, timeoutMs);
    // Checked before the error: bytes that arrived ahead of a timeout or a break are delivered
    // now, and a lasting error shows up on the next call.
    if (got > 0)
        return got;
    if (e == IDEVICE_E_TIMEOUT)
        return 0;
    return -1;
}

void AMDServiceConnectionInvalidate(am_service_connection* s)
{
    if (!s)
        return;
    if (s->afc)
        afc_client_free(s->afc);
    if (s->conn)
        idevice_disconnect(s->conn);
    // Last, because the client and the connection above were opened on this handle.
    if (s->idev)
        idevice_free(s->idev);
    delete s;
}

// --- the file service ------------------------------------------------------

int AFCConnectionOpen(am_service_connection* service, unsigned int, afc_connection** connection)
{
    if (!service || !connection || !service->afc)
        return kAFCInvalidArgumentError;
    *connection = new afc_connection{service};
    return kAFCSuccess;
}

// Ends the service connection as well, so the caller must not invalidate that one afterwards.
// Files and dictionaries opened through it should be closed first.
int AFCConnectionClose(afc_connection* connection)
{
    if (!connection)
        return kAFCInvalidArgumentError;
    AMDServiceConnectionInvalidate(connection->service);
    delete connection;
    return kAFCSuccess;
}

int AFCFileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info)
{
    if (!connection || !path || !info)
        return kAFCInvalidArgumentError;
    *info = nullptr;
    char** list = nullptr;
    const afc_error_t e = afc_get_file_info(connection->service->afc, path, &list);
    if (e != AFC_E_SUCCESS) {
        if (list)
            afc_dictionary_free(list);
        return fromAfc(e);
    }
    *info = new afc_dictionary{list, 0};
    return kAFCSuccess;
}

// Steps through the pairs. The end is reported as success with a null key, not as an error. Both
// strings belong to info and are valid until AFCKeyValueClose.
int AFCKeyValueRead(afc_dictionary* info, const char** key, const char** value)
{
    if (!info || !key || !value)
        return kAFCInvalidArgumentError;
    *key = *value = nullptr;
    // The key is tested before the value, so nothing past the closing null is read. With two pairs
    // the list has strings at 0 to 3 and null at 4: next goes 0, 2, 4 and then stays there.
    if (info->list && info->list[info->next] && info->list[info->next + 1]) {
        *key = info->list[info->next];
        *value = info->list[info->next + 1];
        info->next += 2;
    }
    return kAFCSuccess;
}

int AFCKeyValueClose(afc_dictionary* info)
{
    if (!info)
        return kAFCInvalidArgumentError;
    if (info->list)
        afc_dictionary_free(info->list);
    delete info;
    return kAFCSuccess;
}

int AFCFileRefOpen(afc_connection* connection, const char* path, int mode, afc_file_ref* file)
{
    if (!connection || !path || !file)
        return kAFCInvalidArgumentError;
    afc_file_mode_t afcMode;
    switch (mode) {
    case kAFCFileModeRead: afcMode = AFC_FOPEN_RDONLY; break;
    // Opening for writing creates the file if needed and empties an existing one.
    case kAFCFileModeWrite: afcMode = AFC_FOPEN_WRONLY; break;
    default: return kAFCInvalidArgumentError;
    }
    uint64_t handle = 0;
    const afc_error_t e = afc_file_open(connection->service->afc, path, afcMode, &handle);
    *file = handle;
    return fromAfc(e);
}

// On entry *length is the room in buffer, afterwards the number of bytes read, set on failure too.
// A success with 0 means the end of the file.
int AFCFileRefRead(afc_connection* connection, afc_file_ref file, void* buffer, uint32_t* length)
{
    if (!connection || !buffer || !length)
        return kAFCInvalidArgumentError;
    uint32_t got = 0;
    const afc_error_t e = afc_file_read(connection->service->afc, file, static_cast<char*>(buffer), *length, &got);
    *length = got;
    return fromAfc(e);
}

int AFCFileRefClose(afc_connection* connection, afc_file_ref file)
{
    if (!connection)
        return kAFCInvalidArgumentError;
    return fromAfc(afc_file_close(connection->service->afc, file));
}
