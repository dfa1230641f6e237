#pragma once
// Device-link framing on a service connection: a 4-byte big-endian length,
// then a binary property list whose root is an array naming the message.
// Every receive waits in short slices, so a stop request is seen while the
// device is silent; a dead connection ends it at once.

#include "plistvalue.h"

#include <atomic>
#include <cstdint>
#include <string>

struct am_service_connection;

class CMB2Link {
public:
    enum Status { kOk, kStopped, kFailed };

    // The largest message taken from the device.
    static const uint32_t kMaxMessage = 16 * 1024 * 1024;

    CMB2Link(am_service_connection* connection, const std::atomic<bool>* stop);

    Status receiveExact(void* buffer, size_t length);
    // Reads and discards length bytes, in chunks.
    Status skip(uint64_t length);
    Status receiveUint32(uint32_t* value);
    // One message. A message that does not parse, or whose root is not an
    // array starting with a string, comes back kOk with an empty name; one
    // longer than kMaxMessage, or nested deeper than a property list may
    // be, is a protocol error (kFailed).
    Status receiveMessage(plist::Value* message, std::string* name);

    bool sendRaw(const void* data, size_t length);
    bool sendUint32(uint32_t value);
    // Sends the message; *size receives its body's size.
    bool sendMessage(const plist::Value& message, size_t* size = nullptr);

    bool stopRequested() const { return m_stop && m_stop->load(); }

private:
    am_service_connection* m_connection;
    const std::atomic<bool>* m_stop;
};
