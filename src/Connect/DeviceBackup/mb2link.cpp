/*
 * Moves length-prefixed messages and raw bytes between the backup code and one service connection.
 * Reads all end in receiveExact, which gathers the full count from short waits, and sends all end
 * in sendRaw. After any status but kOk part of a message may already be consumed, so the caller
 * can't pick up the stream again at a message boundary.
 */
#include "mb2link.h"

#include "mobiledevice.h"

#include <algorithm>
#include <vector>

namespace {
// How long one receive waits before looking at the stop flag again.
const unsigned int kSliceMs = 100;
}

CMB2Link::CMB2Link(am_service_connection* connection, const std::atomic<bool>* stop)
    : m_connection(connection), m_stop(stop)
{
}

CMB2Link::Status CMB2Link::receiveExact(void* buffer, size_t length)
{
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < length) {
        const long n = AMDServiceConnectionReceive(m_connection, p + got, length - got, kSliceMs);
        if (n < 0)
            return kFailed;
        // Zero means the slice passed in silence. The stop flag is looked at only then, so a
        // device that keeps sending is read until this request is filled.
        if (n == 0 && stopRequested())
            return kStopped;
        got += static_cast<size_t>(n);
    }
    return kOk;
}

CMB2Link::Status CMB2Link::skip(uint64_t length)
{
    char chunk[64 * 1024];
    while (length > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(length, sizeof chunk));
        const Status s = receiveExact(chunk, n);
        if (s != kOk)
            return s;
        length -= n;
    }
    return kOk;
}

CMB2Link::Status CMB2Link::receiveUint32(uint32_t* value)
{
    unsigned char b[4];
    const Status s = receiveExact(b, 4);
    *value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return s;
}

CMB2Link::Status CMB2Link::receiveMessage(plist::Value* message, std::string* name)
{
    *message = plist::Value();
    name->clear();
    uint32_t length = 0;
    Status s = receiveUint32(&length);
    if (s != kOk)
        return s;
    // Checked before the body is allocated, since the length comes from the device.
    if (length > kMaxMessage)
        return kFailed;
    std::string body(length, '\0');
    if (length > 0 && (s = receiveExact(&body[0], length)) != kOk)
        return s;
    plist::Value parsed;
    std::string error;
    if (!plist::parse(body, &parsed, &error) && error == plist::kNestedTooDeeply)
        return kFailed;  // a hostile device, not one that is not ready yet
    // An unusable message is still fully read, so the next receive starts at a fresh length. The
    // empty name is what makes the message loop wait and try again.
    if (!parsed.isValid() || !parsed.is(plist::Value::Type::Array) || parsed.size() == 0 ||
        !parsed.elements()[0].is(plist::Value::Type::String))
        return kOk;
    *name = parsed.elements()[0].text();
    *message = std::move(parsed);
    return kOk;
}

bool CMB2Link::sendRaw(const void* data, size_t length)
{
    // A partial send counts as a failure; the rest is not retried.
    return AMDServiceConnectionSend(m_connection, data, length) == static_cast<long>(length);
}

bool CMB2Link::sendUint32(uint32_t value)
{
    const unsigned char b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return sendRaw(b, 4);
}

bool CMB2Link::sendMessage(const plist::Value& message, size_t* size)
{
    std::string body;
    if (!plist::write(message, plist::Format::Binary, &body) || body.empty())
        return false;
    if (size)
        *size = body.size();
    std::string frame;
    frame.reserve(4 + body.size());
    // The prefix counts the body alone: 300 bytes give 00 00 01 2C.
    const uint32_t n = static_cast<uint32_t>(body.size());
    frame += char(n >> 24);
    frame += char(n >> 16);
    frame += char(n >> 8);
    frame += char(n);
    frame += body;
    return sendRaw(frame.data(), frame.size());
}
