#pragma once
// The device layer: the MobileDevice calls the program makes, with the
// meaning the program relies on. Two builds share this header and are chosen
// at link time: platform_mobiledevice (libimobiledevice, libusbmuxd, libplist)
// and platform_mobiledevice_fake (scripted devices for unit tests, see
// mobiledevice_fake.h).
//
// Results are int, 0 for success, unless said otherwise. Handles are owned by
// the layer: callers never free a device handle, and a handle stays valid
// (its calls fail cleanly once the device is gone) as long as the
// process lives. The same device keeps the same handle when it comes back.
//
// Notification callbacks run on the thread that subscribed, from its Qt event
// loop, never inside the subscribing call.

#include "plistvalue.h"

#include <cstddef>
#include <cstdint>

struct am_device;
struct am_recovery_device;
struct am_device_notification;
struct am_service_connection;
struct afc_connection;
struct afc_dictionary;
typedef uint64_t afc_file_ref;

enum AMDResult : int {
    kAMDSuccess = 0,
    kAMDUndefinedError = -1,
    kAMDInvalidArgumentError = -2,
    kAMDNotConnectedError = -3,     // no connection: call AMDeviceConnect first, or the device is gone
    kAMDTransportError = -4,        // the connection broke while talking to the device
    kAMDMissingValueError = -5,     // the device has no value for that key
    kAMDSessionInactiveError = -6,  // the call needs an open session
    kAMDInvalidPairRecordError = -7,
    kAMDServiceFailedError = -8,
    kAMDNoResourcesError = -9,
};

// Message of a device notification.
enum { ADNCI_MSG_CONNECTED = 1, ADNCI_MSG_DISCONNECTED = 2 };

// Interface types of AMDeviceGetInterfaceType.
enum { kAMDInterfaceUnknown = 0, kAMDInterfaceUSB = 1, kAMDInterfaceWiFi = 2 };

struct am_device_notification_callback_info {
    am_device* dev;
    unsigned int msg;
    am_device_notification* subscription;
};

typedef void (*am_device_notification_callback)(am_device_notification_callback_info* info, void* user);
typedef void (*am_restore_device_notification_callback)(am_recovery_device* device);

// --- notifications ---------------------------------------------------------

// Registers the recovery- and DFU-mode callbacks. No such devices are seen on
// this platform: succeeds and never calls them.
int AMRestoreRegisterForDeviceNotifications(am_restore_device_notification_callback dfuConnect,
                                            am_restore_device_notification_callback recoveryConnect,
                                            am_restore_device_notification_callback dfuDisconnect,
                                            am_restore_device_notification_callback recoveryDisconnect,
                                            unsigned int options, void* context);

// Devices already attached are reported as attached after the call returns.
int AMDeviceNotificationSubscribe(am_device_notification_callback callback, unsigned int unused0,
                                  unsigned int unused1, void* user, am_device_notification** subscription);
// After it returns, no callback of that subscription runs. Must be called on
// the subscribing thread. Subscriptions still open when the Qt application
// object goes away are ended then.
int AMDeviceNotificationUnsubscribe(am_device_notification* subscription);

// --- the device ------------------------------------------------------------

int AMDeviceGetInterfaceType(am_device* device);  // kAMDInterface*
// The device's UDID; valid as long as the handle.
const char* AMDeviceGetIdentifier(am_device* device);
// The handle of the device with that UDID (whether or not it is attached
// now); null for an empty UDID.
am_device* AMDeviceLookup(const char* udid);

int AMDeviceConnect(am_device* device);
int AMDeviceDisconnect(am_device* device);  // also ends an open session
// 1 when the computer holds a pair record for the device, 0 otherwise. Never pairs.
int AMDeviceIsPaired(am_device* device);
int AMDeviceValidatePairing(am_device* device);
// 0 when a session is open afterwards (also when one was open already).
int AMDeviceStartSession(am_device* device);
int AMDeviceStopSession(am_device* device);

// A lockdown value (domain may be null): a new value the caller releases with
// AMDeviceReleaseValue, or null when unavailable. The second form tells a
// missing value (kAMDMissingValueError) from a dead connection.
plist::Value* AMDeviceCopyValue(am_device* device, const char* domain, const char* key);
int AMDeviceCopyValueWithError(am_device* device, const char* domain, const char* key, plist::Value** value);
void AMDeviceReleaseValue(plist::Value* value);

// --- services --------------------------------------------------------------

// Starts a service (needs an open session). The connection is independent of
// the device's session: it stays usable after AMDeviceStopSession and
// AMDeviceDisconnect. Released with AMDServiceConnectionInvalidate.
int AMDeviceSecureStartService(am_device* device, const char* name, void* options,
                               am_service_connection** connection);
int AMDServiceConnectionGetSocket(am_service_connection* connection);
// Non-null when the service runs over an encrypted channel, which this
// program does not speak; such a connection is not to be used.
void* AMDServiceConnectionGetSecureIOContext(am_service_connection* connection);
// Sends all bytes: the count sent, or -1.
long AMDServiceConnectionSend(am_service_connection* connection, const void* data, size_t length);
// Receives up to length bytes, waiting at most timeoutMs: the count received
// (> 0), 0 when the time ran out, -1 when the connection ended or failed.
long AMDServiceConnectionReceive(am_service_connection* connection, void* buffer, size_t length,
                                 unsigned int timeoutMs);
void AMDServiceConnectionInvalidate(am_service_connection* connection);

// --- the file service (com.apple.afc) ------------------------------------

enum AFCResult : int {
    kAFCSuccess = 0,
    kAFCUndefinedError = -100,
    kAFCInvalidArgumentError = -101,
    kAFCNotFoundError = -102,
    kAFCPermissionError = -103,
    kAFCIsDirectoryError = -104,
    kAFCIOError = -105,
    kAFCNotConnectedError = -106,
    kAFCNoResourcesError = -107,
};

// Open modes of AFCFileRefOpen (translated for the library, never passed through).
enum { kAFCFileModeRead = 2, kAFCFileModeWrite = 3 };

// Opens the file protocol on a started "com.apple.afc" service; the AFC
// connection takes the service connection over, and AFCConnectionClose
// releases both.
int AFCConnectionOpen(am_service_connection* service, unsigned int timeout, afc_connection** connection);
int AFCConnectionClose(afc_connection* connection);
// A file's information as key/value texts ("st_size", "st_ifmt", ...).
int AFCFileInfoOpen(afc_connection* connection, const char* path, afc_dictionary** info);
// Gives the next pair; both null at the end. The texts live until AFCKeyValueClose.
int AFCKeyValueRead(afc_dictionary* info, const char** key, const char** value);
int AFCKeyValueClose(afc_dictionary* info);
int AFCFileRefOpen(afc_connection* connection, const char* path, int mode, afc_file_ref* file);
// On entry *length is the most to read; on return the count read (0 at the end).
int AFCFileRefRead(afc_connection* connection, afc_file_ref file, void* buffer, uint32_t* length);
int AFCFileRefClose(afc_connection* connection, afc_file_ref file);
