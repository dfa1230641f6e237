#pragma once
// A device emulator for tests: usbmuxd on a UNIX socket (ListDevices, Listen
// with Attached/Detached, ReadPairRecord, ReadBUID, Connect) and, behind it,
// each emulated device's lockdownd (QueryType, GetValue, ValidatePair,
// StartSession, StopSession, StartService, Goodbye) with session and service
// SSL answered off. libimobiledevice reaches it through
// USBMUXD_SOCKET_ADDRESS=UNIX:<socketPath()>.
//
// Services started through lockdownd are served by handlers the test
// provides; each runs on a thread of its own with the connected socket.

#include "plistvalue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devemu {

// Reads and writes of whole frames on a socket; false on end or error.
bool readFull(int fd, void* buffer, size_t length);
bool writeFull(int fd, const void* buffer, size_t length);

class Emulator {
public:
    Emulator();
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Listens on socketPath (a fresh temporary one when empty).
    bool start(const std::string& socketPath = std::string());
    void stop();
    const std::string& socketPath() const { return m_path; }
    // The value for USBMUXD_SOCKET_ADDRESS.
    std::string address() const { return "UNIX:" + m_path; }
    // Sets USBMUXD_SOCKET_ADDRESS in this process.
    void exportAddress() const;

    // A device with the usual lockdown values for udid (paired, not attached).
    void addDevice(const std::string& udid, bool network = false);
    void attach(const std::string& udid);
    // Detaches and cuts every connection to the device, as pulling the cable does.
    void detach(const std::string& udid);
    void setPaired(const std::string& udid, bool paired);
    void setValue(const std::string& udid, const std::string& key, const plist::Value& value);
    void removeValue(const std::string& udid, const std::string& key);

    using ServiceHandler = std::function<void(int fd)>;
    // The handler owns nothing: the emulator closes fd after it returns.
    void setService(const std::string& udid, const std::string& name, ServiceHandler handler, bool ssl = false);

    // Every device has a file service (com.apple.afc, the file conduit
    // protocol): file information, open, read and close over its files, by
    // device path; it has none until they are set.
    void setFile(const std::string& udid, const std::string& path, const std::string& bytes);
    // Reads of the file fail (a read error) from this offset on; what lies
    // before it is delivered.
    void setFileReadError(const std::string& udid, const std::string& path, uint64_t offset);

    // Every lockdown request, as "<udid> <Request>[ <Key or Service>]", and
    // every file-service request, as "<udid> AFC <operation> <path or length>".
    std::vector<std::string> requests() const;

private:
    struct Device;
    struct Conn;

    void acceptLoop();
    void serveClient(int fd);
    void serveLockdown(int fd, const std::string& udid);
    void serveService(int fd, const std::string& udid, uint16_t port);
    void serveFiles(int fd, const std::string& udid);
    bool sendMux(int fd, uint32_t tag, const plist::Value& message);
    void sendResult(int fd, uint32_t tag, int number);
    plist::Value attachedMessage(const Device& d) const;
    plist::Value lockdownReply(const std::string& udid, const plist::Value& request, bool* close);
    void spawn(std::function<void()> fn);
    int trackFd(int fd, const std::string& udid);
    void untrackFd(int fd);
    void log(const std::string& line);
    Device* find(const std::string& udid);

    std::string m_path;
    std::string m_tempDir;
    int m_listenFd = -1;
    bool m_running = false;
    mutable std::mutex m_lock;
    std::map<std::string, std::unique_ptr<Device>> m_devices;
    std::vector<int> m_listeners;                  // Listen connections
    std::map<int, std::string> m_deviceFds;        // raw connections, by device
    std::vector<int> m_allFds;                     // every open client socket
    std::vector<std::thread> m_threads;
    std::vector<std::string> m_requests;
    uint32_t m_nextDeviceId = 1;
};

}  // namespace devemu
