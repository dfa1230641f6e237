/*
 * Plays the device's end of a backup conversation over the socket m_fd. Messages are binary
 * property lists behind a four-byte length; file contents travel as raw length-prefixed blocks. A
 * session starts with handshake, goes on with receiveRequest, and ends with finishBackup, which
 * takes a stream put together by uploadFile. The methods share nothing but the socket and its read
 * position, so calls must follow the order of the conversation, and after a failed read the
 * position may lie inside a message.
 */
#include "backupdevice.h"

#include "devemu.h"

#include <sys/socket.h>

namespace devemu {

using plist::Value;

// Highest byte first: 300 becomes 00 00 01 2c.
std::string BackupDevice::uint32(uint32_t v)
{
    std::string s(4, '\0');
    s[0] = char(v >> 24);
    s[1] = char(v >> 16);
    s[2] = char(v >> 8);
    s[3] = char(v);
    return s;
}

// A message that can't be written as a list fails before a byte is sent.
bool BackupDevice::send(const Value& message)
{
    std::string body;
    if (!plist::write(message, plist::Format::Binary, &body))
        return false;
    return sendRaw(uint32(static_cast<uint32_t>(body.size())) + body);
}

// Adds no length; the caller supplies finished framing.
bool BackupDevice::sendRaw(const std::string& bytes)
{
    return writeFull(m_fd, bytes.data(), bytes.size());
}

bool BackupDevice::receive(Value* message)
{
    unsigned char size[4];
    if (!readFull(m_fd, size, 4))
        return false;
    const uint32_t n = uint32_t(size[0]) << 24 | size[1] << 16 | size[2] << 8 | size[3];
    // Checked before the buffer is made, so a wild length can't claim more than 64 MiB. The body
    // then stays unread.
    if (n > (64u << 20))
        return false;
    std::string body(n, '\0');
    return readFull(m_fd, &body[0], n) && plist::parse(body, message);
}

// True means that a status arrived, not that it reports success; the caller has to look at the
// code.
bool BackupDevice::receiveStatus(int* code, Value* message)
{
    Value m;
    if (!receive(&m) || m.size() < 4 || m.elements()[0].text() != "DLMessageStatusResponse")
        return false;
    *code = static_cast<int>(m.elements()[1].integer());
    if (message)
        *message = m;
    return true;
}

Value BackupDevice::message(const std::string& name)
{
    Value m = Value::array();
    m.append(Value::string(name));
    return m;
}

Value BackupDevice::message(const std::string& name, const Value& a)
{
    Value m = message(name);
    m.append(a);
    return m;
}

Value BackupDevice::message(const std::string& name, const Value& a, const Value& b)
{
    Value m = message(name, a);
    m.append(b);
    return m;
}

Value BackupDevice::strings(const std::vector<std::string>& texts)
{
    Value a = Value::array();
    for (const std::string& t : texts)
        a.append(Value::string(t));
    return a;
}

bool BackupDevice::handshake(int helloError, int64_t major)
{
    Value exchange = message("DLMessageVersionExchange", Value::integer(major), Value::integer(0));
    if (!send(exchange))
        return false;
    // A strict device takes only its own major version back.
    Value reply;
    // The type is checked as well, because integer() gives 0 for other types and would match a
    // major version of 0.
    if (!receive(&reply) || reply.size() < 3 || reply.elements()[0].text() != "DLMessageVersionExchange" ||
        reply.elements()[1].text() != "DLVersionsOk" || !reply.elements()[2].is(Value::Type::Integer) ||
        reply.elements()[2].integer() != major) {
        ::shutdown(m_fd, SHUT_RDWR);  // hangs up, as a strict device does
        return false;
    }
    if (!send(message("DLMessageDeviceReady")))
        return false;
    Value hello;
    if (!receive(&hello) || hello.size() < 2 || hello.elements()[0].text() != "DLMessageProcessMessage")
        return false;
    const Value* name = hello.elements()[1].find("MessageName");
    if (!name || name->text() != "Hello")
        return false;
    Value answer = Value::dictionary();
    // An error code still counts as a finished handshake; the result tells whether the answer was
    // sent.
    answer.set("ErrorCode", Value::integer(helloError));
    answer.set("MessageName", Value::string("Response"));
    answer.set("ProtocolVersion", Value::real(2.1));
    return send(message("DLMessageProcessMessage", answer));
}

bool BackupDevice::receiveRequest(std::string* name, Value* request)
{
    Value m;
    if (!receive(&m) || m.size() < 2 || m.elements()[0].text() != "DLMessageProcessMessage")
        return false;
    const Value* n = m.elements()[1].find("MessageName");
    *name = n ? n->text() : std::string();
    if (request)
        *request = m.elements()[1];
    return true;
}

// Reads files until a name length of 0. After each name come blocks whose length counts the code
// byte: code 12 adds data, another code ends the file. On failure, files holds those completed
// before.
bool BackupDevice::receiveFileStream(std::vector<StreamFile>* files)
{
    files->clear();
    for (;;) {
        unsigned char size[4];
        if (!readFull(m_fd, size, 4))
            return false;
        uint32_t n = uint32_t(size[0]) << 24 | size[1] << 16 | size[2] << 8 | size[3];
        if (n == 0)
            return true;
        StreamFile file;
        file.name.resize(n);
        if (!readFull(m_fd, &file.name[0], n))
            return false;
        for (;;) {
            if (!readFull(m_fd, size, 4))
                return false;
            n = uint32_t(size[0]) << 24 | size[1] << 16 | size[2] << 8 | size[3];
            unsigned char code = 0;
            // A length of 0 has no room for the code, and n - 1 below would wrap around.
            if (n == 0 || !readFull(m_fd, &code, 1))
                return false;
            std::string payload(n - 1, '\0');
            if (n > 1 && !readFull(m_fd, &payload[0], n - 1))
                return false;
            if (code == 12) {
                file.data += payload;
                continue;
            }
            file.endCode = code;
            if (code == 6)
                file.errorText = payload;
            break;
        }
        files->push_back(file);
    }
}

std::string BackupDevice::name(const std::string& text)
{
    return uint32(static_cast<uint32_t>(text.size())) + text;
}

// The length includes the code: code 12 with "abc" gives 00 00 00 04 0c 61 62 63.
std::string BackupDevice::block(unsigned char code, const std::string& payload)
{
    return uint32(static_cast<uint32_t>(payload.size() + 1)) + char(code) + payload;
}

// Ten bytes with a chunk of 4 give blocks of 4, 4 and 2, then the end block; empty data gives the
// end block alone. The chunk must be above 0, or the loop would not advance.
std::string BackupDevice::uploadFile(const std::string& deviceName, const std::string& backupName,
                                     const std::string& data, size_t chunk)
{
    std::string s = name(deviceName) + name(backupName);
    for (size_t at = 0; at < data.size(); at += chunk)
        s += block(12, data.substr(at, chunk));
    return s + block(0, std::string());
}


bool BackupDevice::finishBackup(const std::string& udid, const std::string& stream, const Value& moves,
                                double progress)
{
    int code = 0;
    // The chain stops at the first failure and awaits a status after each step. The added zero
    // ends the file list, which uploadFile leaves open. Moves go before the removal of the
    // Snapshot folder.
    const bool sent = send(message("DLMessageUploadFiles", Value::array(), Value::real(progress))) &&
                      sendRaw(stream + uint32(0)) && receiveStatus(&code) &&
                      send(message("DLMessageMoveItems", moves)) && receiveStatus(&code) &&
                      send(message("DLMessageRemoveItems", strings({udid + "/Snapshot"}))) && receiveStatus(&code);
    if (!sent)
        return false;
    Value result = Value::dictionary();
    result.set("ErrorCode", Value::integer(0));
    Value goodbye;
    // The last message has to arrive, but its content is not looked at.
    return send(message("DLMessageProcessMessage", result)) && receive(&goodbye);
}

}  // namespace devemu
