#pragma once
// Controls of the fake device layer (platform_mobiledevice_fake): scripted
// devices with value tables and files, a result per call, service
// connections on sockets the test provides, and a log of every call made.

#include "mobiledevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mdfake {

// Forgets every device, script and logged call; ends no subscription.
void reset();

// A device known to the fake (not yet attached). The same UDID gives the
// same handle.
am_device* addDevice(const std::string& udid, int interfaceType = kAMDInterfaceUSB);
// Raises the attach or detach notification for every subscription; a
// subscription made later hears of the attached devices first.
void attach(am_device* device);
void detach(am_device* device);

void setPaired(am_device* device, bool paired);
// Values answered by AMDeviceCopyValue; a key without one is missing.
void setValue(am_device* device, const std::string& key, const plist::Value& value);
// The key is missing on its first ask and has the value afterwards.
void setValueMissingOnce(am_device* device, const std::string& key, const plist::Value& value);
// Asking for the key breaks the connection (a transport error).
void setValueBreaksConnection(am_device* device, const std::string& key);
// The result a call gives instead of its normal one ("AMDeviceConnect", ...).
void setResult(am_device* device, const std::string& call, int result);
// A session is open from the start (AMDeviceStartSession succeeds at once).
void setSessionOpen(am_device* device, bool open);
// AMDRestoreRegisterForDeviceNotifications gives this result.
void setRestoreRegistrationResult(int result);

// The service of that name runs on fd (owned by the fake from now on; one
// connection per call of setService). secure marks an encrypted channel.
void setService(am_device* device, const std::string& name, int fd, bool secure = false);
// Files of the file service, by device path.
void setFile(am_device* device, const std::string& path, const std::string& bytes);
// Reads of the file fail (kAFCIOError) from this offset on; what lies before
// it is delivered.
void setFileReadError(am_device* device, const std::string& path, uint64_t offset);

// Every call made, in order, as "<name>" (device calls) or "<name> <arg>"
// for calls with a key, service or path argument.
std::vector<std::string> calls();
void clearCalls();

}  // namespace mdfake
