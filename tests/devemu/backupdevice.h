#pragma once
// The device side of the backup service (mobilebackup2) for tests: the
// device-link version exchange and Hello, then whatever messages and raw
// file streams a test scripts, on a connected socket (an emulator service
// handler's, or one end of a socketpair).

#include "plistvalue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devemu {

class BackupDevice {
public:
    explicit BackupDevice(int fd) : m_fd(fd) {}

    // Device-link version exchange offering major (the client must answer
    // with the same number), DLMessageDeviceReady, and the Hello answered
    // with error code helloError. False when the client does not answer as
    // the protocol asks; a wrong version answer makes the device hang up.
    bool handshake(int helloError = 0, int64_t major = 300);
    // The client's request after Hello (e.g. "Backup"); its dictionary in *request.
    bool receiveRequest(std::string* name, plist::Value* request = nullptr);

    bool send(const plist::Value& message);
    bool sendRaw(const std::string& bytes);
    // The next message from the client (binary or XML property list).
    bool receive(plist::Value* message);
    // Receives a status response; its code in *code and the whole message in *message.
    bool receiveStatus(int* code, plist::Value* message = nullptr);

    // One file of a download stream as the client sent it.
    struct StreamFile {
        std::string name;
        std::string data;       // the data blocks joined
        int endCode = -1;       // 0 success, 6 error from the client
        std::string errorText;  // the payload of an error block
    };
    // Reads a download stream up to its terminating zero length.
    bool receiveFileStream(std::vector<StreamFile>* files);

    // Pieces of an upload stream.
    static std::string name(const std::string& text);
    static std::string block(unsigned char code, const std::string& payload);
    // A whole file: device name, backup name, data blocks of at most chunk
    // bytes, then a success block.
    static std::string uploadFile(const std::string& deviceName, const std::string& backupName,
                                  const std::string& data, size_t chunk = 4096);
    static std::string uint32(uint32_t value);

    // Messages.
    static plist::Value message(const std::string& name);
    static plist::Value message(const std::string& name, const plist::Value& a);
    static plist::Value message(const std::string& name, const plist::Value& a, const plist::Value& b);
    static plist::Value strings(const std::vector<std::string>& texts);

    // The end of a successful backup of device udid: the last upload stream
    // (files, then its terminating zero length) at progress percent, the moves
    // out of the snapshot, its removal, success, and the client's goodbye.
    bool finishBackup(const std::string& udid, const std::string& stream, const plist::Value& moves,
                      double progress);

    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace devemu
