/*
 * Emulates usbmuxd on a Unix socket, with the lockdown and file services of scripted devices
 * behind it, so a client can be tested without hardware. Each accepted connection gets its own
 * thread and speaks framed property lists until a successful Connect, which turns that same socket
 * into a lockdown or service stream for the rest of its life. StartService over lockdown hands out
 * a port, and a later Connect to that port uses it up and runs the handler. The single mutex
 * m_lock guards the devices, descriptors, listeners, threads and request log. It is not recursive,
 * so code holding it must not call sendMux, log, spawn, trackFd or untrackFd.
 */
#include "devemu.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace devemu {

namespace {

// Connect accepts this port on an attached device without a StartService before it.
const uint16_t kLockdownPort = 62078;
const uint32_t kMuxPlist = 8;
// Upper bound of 1048576 bytes for a length field read from the peer, checked before a buffer of
// that size is allocated.
const uint32_t kMaxFrame = 1 << 20;

// The top byte is widened to unsigned before the shift, because shifting an int by 24 could run
// into its sign bit. Bytes 10 00 00 00 (hex) give 16.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void putLe32(unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xff; }

// A missing key and a value that is not a string both come back as empty text, so callers handle
// the two alike.
std::string textOf(const plist::Value& dict, const char* key)
{
    const plist::Value* v = dict.find(key);
    return v && v->is(plist::Value::Type::String) ? v->text() : std::string();
}

}  // namespace

// Loops because a stream socket may deliver a frame in pieces. Returns false on an error or when
// the peer closes early, and the buffer may then be partly filled; a length of zero succeeds
// without touching the socket.
bool readFull(int fd, void* buffer, size_t length)
{
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t n = ::recv(fd, p, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFull(int fd, const void* buffer, size_t length)
{
    const char* p = static_cast<const char*>(buffer);
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would by default end the whole test process.
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Everything the emulator knows of one device. Connection threads and the test's control calls
// share it, so it is read and changed under m_lock.
struct Emulator::Device {
    std::string udid;
    uint32_t id = 0;
    bool network = false;
    // Only attached devices are listed or accept a Connect; files, values and services can be set
    // up while this is false.
    bool attached = false;
    // Decides whether ReadPairRecord hands out a record and whether ValidatePair and StartSession
    // succeed.
    bool paired = true;
    plist::Value values = plist::Value::dictionary();
    struct Service {
        ServiceHandler handler;
        // Only reported to the client as EnableServiceSSL; the handler gets the raw socket either
        // way.
        bool ssl = false;
    };
    std::map<std::string, Service> services;
    // An entry lasts from StartService until the first connection to the port, or until detach.
    std::map<uint16_t, std::string> ports;  // started services
    struct File {
        std::string bytes;
        // A read starting at or after this offset fails, and one that would cross it is cut short
        // there. The default never triggers.
        uint64_t readErrorAt = UINT64_MAX;
    };
    std::map<std::string, File> files;      // of the file service
    uint16_t nextPort = 49152;
    // Counted per device, not per connection: StartService is refused while it is zero.
    int sessions = 0;
};

Emulator::Emulator() = default;

// The threads use this object, so they have to be joined before its members go away.
Emulator::~Emulator()
{
    stop();
}

// Returns true without looking at the path if already running. An empty path puts the socket into
// a fresh temporary directory, which stop removes again.
bool Emulator::start(const std::string& socketPath)
{
    if (m_running)
        return true;
    m_path = socketPath;
    if (m_path.empty()) {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/chatmend-devemu-XXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        m_tempDir = tmpl;
        m_path = m_tempDir + "/usbmuxd";
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path of exactly the array's size is refused too, since the terminating zero needs a byte.
    if (m_path.size() >= sizeof addr.sun_path)
        return false;
    // A file left at this path would make bind fail, so it is unlinked before the socket is bound.
    std::strcpy(addr.sun_path, m_path.c_str());
    ::unlink(m_path.c_str());
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 16) != 0) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    // Set before the accept thread starts, because acceptLoop drops connections and ends when it
    // finds this false.
    m_running = true;
    spawn([this] { acceptLoop(); });
    return true;
}

// Shutting the sockets down wakes threads blocked in accept or recv; they then leave their loops
// and close their own descriptors. Does nothing if not running.
void Emulator::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running)
            return;
        m_running = false;
        ::shutdown(m_listenFd, SHUT_RDWR);
        for (int fd : m_allFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Threads may start others while they end: join until none is left.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // The threads are taken out under the lock but joined without it, since an ending
            // thread needs the lock in untrackFd.
            threads.swap(m_threads);
            // A connection accepted just before m_running changed may be tracked only after the
            // first pass. Shutting down again on each round keeps the join from waiting on a
            // socket that is still open.
            for (int fd : m_allFds)
                ::shutdown(fd, SHUT_RDWR);
        }
        if (threads.empty())
            break;
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(m_path.c_str());
    // rmdir removes only an empty directory, so the socket file has to be unlinked first.
    if (!m_tempDir.empty())
        ::rmdir(m_tempDir.c_str());
}

// libusbmuxd reads this variable to find its daemon. It replaces any earlier value for the whole
// process, so call this before other threads may read the environment.
void Emulator::exportAddress() const
{
    ::setenv("USBMUXD_SOCKET_ADDRESS", address().c_str(), 1);
}

// Takes the lock itself. A finished thread stays in m_threads until stop joins it.
void Emulator::spawn(std::function<void()> fn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_threads.emplace_back(std::move(fn));
}

// Called with an empty udid when a connection is accepted, and again with the device's udid once
// Connect succeeds. The search keeps the descriptor from being listed twice.
int Emulator::trackFd(int fd, const std::string& udid)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!udid.empty())
        m_deviceFds[fd] = udid;
    if (std::find(m_allFds.begin(), m_allFds.end(), fd) == m_allFds.end())
        m_allFds.push_back(fd);
    return fd;
}

// Must run before the descriptor is closed: the system may reuse the number at once, and a stale
// entry would let detach or stop shut down an unrelated connection.
void Emulator::untrackFd(int fd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_deviceFds.erase(fd);
    m_allFds.erase(std::remove(m_allFds.begin(), m_allFds.end(), fd), m_allFds.end());
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), fd), m_listeners.end());
}

// Takes the lock, which is why serveFiles, already holding it, appends to m_requests directly.
void Emulator::log(const std::string& line)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(line);
}

// Returns a copy, so a test can look through it while connections go on logging.
std::vector<std::string> Emulator::requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// The caller holds m_lock, and uses the pointer only while holding it. Null means the udid was
// never added.
Emulator::Device* Emulator::find(const std::string& udid)
{
    const auto it = m_devices.find(udid);
    return it == m_devices.end() ? nullptr : it->second.get();
}

// --- controls --------------------------------------------------------------

void Emulator::addDevice(const std::string& udid, bool network)
{
    // A new device starts detached and paired; clients hear of it only after attach.
    std::lock_guard<std::mutex> guard(m_lock);
    // Adding a known udid again keeps its files and flags, but gives it a new id and sets the
    // values below back to these defaults.
    std::unique_ptr<Device>& d = m_devices[udid];
    if (!d)
        d.reset(new Device);
    d->udid = udid;
    d->id = m_nextDeviceId++;
    d->network = network;
    plist::Value& v = d->values;
    v.set("DeviceClass", plist::Value::string("iPhone"));
    v.set("DeviceName", plist::Value::string("Emulated iPhone"));
    v.set("ProductType", plist::Value::string("iPhone5,2"));
    v.set("ProductVersion", plist::Value::string("7.1.2"));
    v.set("BuildVersion", plist::Value::string("11D257"));
    v.set("SerialNumber", plist::Value::string("EMU0SERIAL01"));
    v.set("UniqueDeviceID", plist::Value::string(udid));
    v.set("PhoneNumber", plist::Value::string("+1 555 0100"));
    v.set("PasswordProtected", plist::Value::boolean(false));
    // The udid is captured by value because the handler runs later on a connection's thread. This
    // is an ordinary entry, so setService with the same name replaces it.
    d->services["com.apple.afc"] = Device::Service{[this, udid](int fd) { serveFiles(fd, udid); }, false};
}

// The caller holds m_lock. The same message serves as an event for listeners and as an entry of
// the ListDevices reply.
plist::Value Emulator::attachedMessage(const Device& d) const
{
    plist::Value props = plist::Value::dictionary();
    props.set("ConnectionSpeed", plist::Value::integer(480000000));
    props.set("ConnectionType", plist::Value::string(d.network ? "Network" : "USB"));
    props.set("DeviceID", plist::Value::integer(d.id));
    props.set("LocationID", plist::Value::integer(0x14100000 + d.id));
    props.set("ProductID", plist::Value::integer(0x12a8));
    props.set("SerialNumber", plist::Value::string(d.udid));
    if (d.network) {
        std::string address(16, '\0');  // a sockaddr_in: family, port, 127.0.0.1
        // In this layout a length byte, 16, comes before a one-byte family. Bytes 2 and 3, the
        // port, stay zero.
        address[0] = 0x10;
        address[1] = AF_INET;
        address[4] = 127;
        address[7] = 1;
        props.set("NetworkAddress", plist::Value::data(address));
        props.set("EscapedFullServiceName", plist::Value::string(d.udid + "@fe80::1._apple-mobdev2._tcp.local."));
    }
    plist::Value msg = plist::Value::dictionary();
    msg.set("DeviceID", plist::Value::integer(d.id));
    msg.set("MessageType", plist::Value::string("Attached"));
    msg.set("Properties", props);
    return msg;
}

// Does nothing for an unknown or already attached device. The message and the listeners are copied
// under the lock and sent after it is released, because sendMux takes the same lock.
void Emulator::attach(const std::string& udid)
{
    plist::Value msg;
    std::vector<int> listeners;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Device* d = find(udid);
        if (!d || d->attached)
            return;
        d->attached = true;
        msg = attachedMessage(*d);
        listeners = m_listeners;
    }
    // Events carry tag 0, whereas replies repeat the tag of their request.
    for (int fd : listeners)
        sendMux(fd, 0, msg);
}

void Emulator::detach(const std::string& udid)
{
    plist::Value msg = plist::Value::dictionary();
    std::vector<int> listeners;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Device* d = find(udid);
        if (!d || !d->attached)
            return;
        d->attached = false;
        // Ports and sessions do not outlive the attachment: after a new attach the client has to
        // start a session and its services again.
        d->ports.clear();
        d->sessions = 0;
        // Only shut down here, not closed: the serving thread owns the descriptor and closes it
        // once its read fails. Connections that merely listen are not in this map and stay open
        // for the event.
        for (const auto& entry : m_deviceFds)
            if (entry.second == udid)
                ::shutdown(entry.first, SHUT_RDWR);
        msg.set("DeviceID", plist::Value::integer(d->id));
        msg.set("MessageType", plist::Value::string("Detached"));
        listeners = m_listeners;
    }
    for (int fd : listeners)
        sendMux(fd, 0, msg);
}

void Emulator::setPaired(const std::string& udid, bool paired)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Device* d = find(udid))
        d->paired = paired;
}

void Emulator::setValue(const std::string& udid, const std::string& key, const plist::Value& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Device* d = find(udid))
        d->values.set(key, value);
}

// Rebuilds the dictionary without the key; a later GetValue for it answers MissingValue.
void Emulator::removeValue(const std::string& udid, const std::string& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Device* d = find(udid);
    if (!d)
        return;
    plist::Value kept = plist::Value::dictionary();
    for (const auto& item : d->values.items())
        if (item.first != key)
            kept.set(item.first, item.second);
    d->values = kept;
}

// Replaces a service of the same name. A port already started looks its handler up by name when
// the client connects, so it gets the new one.
void Emulator::setService(const std::string& udid, const std::string& name, ServiceHandler handler, bool ssl)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Device* d = find(udid))
        d->services[name] = Device::Service{std::move(handler), ssl};
}

// Keeps a read error set earlier for the path, so the two setters may come in either order.
void Emulator::setFile(const std::string& udid, const std::string& path, const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Device* d = find(udid))
        d->files[path].bytes = bytes;
}

// With no setFile for the path, this creates an empty file that can be opened.
void Emulator::setFileReadError(const std::string& udid, const std::string& path, uint64_t offset)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (Device* d = find(udid))
        d->files[path].readErrorAt = offset;
}

// --- the file service ------------------------------------------------------

namespace {

// The file conduit's packet: "CFA6LPAA", then four little-endian 64-bit
// fields (entire length, header-and-data length, packet number, operation).
const char kAfcMagic[] = "CFA6LPAA";
// 8 bytes of magic and four fields of 8 bytes make 40.
const size_t kAfcHeader = 40;
enum : uint64_t {
    kAfcStatus = 0x01,
    kAfcData = 0x02,
    kAfcFileInfo = 0x0a,
    kAfcFileOpen = 0x0d,
    kAfcFileOpenResult = 0x0e,
    kAfcFileRead = 0x0f,
    kAfcFileClose = 0x14,
};
enum : uint64_t { kAfcOk = 0, kAfcReadError = 4, kAfcBadArgument = 7, kAfcNotFound = 8, kAfcUnsupported = 15 };

// Goes from the highest byte down. The cast keeps bytes of 0x80 and above from being sign-extended
// over the bits already gathered.
uint64_t le64(const char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

std::string le64Bytes(uint64_t v)
{
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[i] = char(v >> (8 * i));
    return s;
}

bool sendAfc(int fd, uint64_t number, uint64_t operation, const std::string& data)
{
    // As a device does, the packet's own length covers the header alone and the
    // whole length the data too: a client then reads the data in as many
    // pieces as the socket hands it, instead of needing it in one read.
    const uint64_t length = kAfcHeader + data.size();
    // Two bytes of data give an entire length of 42 and a header length of 40.
    const std::string packet = std::string(kAfcMagic, 8) + le64Bytes(length) + le64Bytes(kAfcHeader) +
                               le64Bytes(number) + le64Bytes(operation) + data;
    return writeFull(fd, packet.data(), packet.size());
}

// Reads up to the first zero byte, or to the end of the data when there is none. A start at or
// past the end gives empty text.
std::string cString(const std::string& data, size_t from)
{
    return from < data.size() ? std::string(data.c_str() + from) : std::string();
}

}  // namespace

// Serves requests until the peer closes or sends a header with wrong magic or length. Handles and
// positions are local to the connection, so they end with it.
void Emulator::serveFiles(int fd, const std::string& udid)
{
    std::map<uint64_t, std::pair<std::string, uint64_t>> open;  // handle: path, position
    uint64_t nextHandle = 1;
    for (;;) {
        char header[kAfcHeader];
        if (!readFull(fd, header, sizeof header) || std::memcmp(header, kAfcMagic, 8) != 0)
            return;
        const uint64_t entire = le64(header + 8), number = le64(header + 24), operation = le64(header + 32);
        // Must come before the subtraction below, which would wrap around for a length under 40.
        if (entire < kAfcHeader || entire > kMaxFrame)
            return;
        std::string data(entire - kAfcHeader, '\0');
        if (!data.empty() && !readFull(fd, &data[0], data.size()))
            return;
        uint64_t status = kAfcOk;
        uint64_t reply = kAfcStatus;
        std::string out;
        std::string logged;
        std::lock_guard<std::mutex> guard(m_lock);  // one request at a time; replies go out under it
        Device* d = find(udid);
        if (!d)
            return;
        if (operation == kAfcFileInfo) {
            const std::string path = cString(data, 0);
            logged = "FileInfo " + path;
            const auto it = d->files.find(path);
            if (it == d->files.end()) {
                status = kAfcNotFound;
            } else {
                reply = kAfcData;
                const std::string size = std::to_string(it->second.bytes.size());
                // The reply is a run of zero-terminated strings, each name followed by its value.
                // Blocks are rounded up to units of 512 bytes: 513 bytes give (513 + 511) / 512 =
                // 2.
                for (const std::string& field : {std::string("st_size"), size, std::string("st_blocks"),
                                                 std::to_string((it->second.bytes.size() + 511) / 512),
                                                 std::string("st_nlink"), std::string("1"),
                                                 std::string("st_ifmt"), std::string("S_IFREG")})
                    out += field + '\0';
            }
        } else if (operation == kAfcFileOpen && data.size() > 8) {
            // The path follows 8 bytes of open mode, which are ignored.
            const std::string path = cString(data, 8);
            logged = "FileOpen " + path;
            if (!d->files.count(path)) {
                status = kAfcNotFound;
            } else {
                // Keeps the path rather than the file, so each read looks the file up again and
                // sees what setFile has stored since.
                open[nextHandle] = {path, 0};
                reply = kAfcFileOpenResult;
                out = le64Bytes(nextHandle++);
            }
        } else if (operation == kAfcFileRead && data.size() >= 16) {
            const uint64_t wanted = le64(&data[8]);
            logged = "FileRead " + std::to_string(wanted);
            const auto it = open.find(le64(&data[0]));
            // An unknown handle and a missing file both end as files.end(), so the branches after
            // the first may use both iterators.
            const auto file = it == open.end() ? d->files.end() : d->files.find(it->second.first);
            if (file == d->files.end()) {
                status = kAfcBadArgument;
            } else if (it->second.second >= file->second.readErrorAt) {
                status = kAfcReadError;
            } else {
                const uint64_t at = it->second.second;
                // With 10 bytes, an error offset of 6 and reads of 4, the first read returns bytes
                // 0 to 3, the second only 4 and 5, and the third fails. Without an error offset, a
                // read at the end of the file returns no data and no error.
                const uint64_t end = std::min<uint64_t>({at + wanted, file->second.bytes.size(),
                                                         file->second.readErrorAt});
                reply = kAfcData;
                out = file->second.bytes.substr(at, end - at);
                it->second.second = end;
            }
        } else if (operation == kAfcFileClose && data.size() >= 8) {
            logged = "FileClose";
            // erase returns how many entries it removed, so closing an unknown or already closed
            // handle is a bad argument.
            status = open.erase(le64(&data[0])) ? kAfcOk : kAfcBadArgument;
        } else {
            logged = "Unsupported " + std::to_string(operation);
            status = kAfcUnsupported;
        }
        m_requests.push_back(udid + " AFC " + logged);
        // Status replies carry the 8-byte code, the others their data.
        if (!sendAfc(fd, number, reply, reply == kAfcStatus ? le64Bytes(status) : out))
            return;
    }
}

// --- usbmuxd ---------------------------------------------------------------

void Emulator::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // stop may have begun while accept was returning; the new connection is then dropped
            // instead of served.
            if (!m_running) {
                ::close(fd);
                return;
            }
        }
        // Tracked before its thread exists, so when stop finds the thread it can also shut down
        // the socket that thread waits on.
        trackFd(fd, std::string());
        spawn([this, fd] {
            serveClient(fd);
            untrackFd(fd);
            ::close(fd);
        });
    }
}

// Takes m_lock, so the caller must not hold it. Returns false if the message cannot be written as
// XML or the peer is gone.
bool Emulator::sendMux(int fd, uint32_t tag, const plist::Value& message)
{
    std::string body;
    if (!plist::write(message, plist::Format::Xml, &body))
        return false;
    unsigned char header[16];
    // The length counts the header too: a body of 100 bytes gives 116.
    putLe32(header, static_cast<uint32_t>(16 + body.size()));
    putLe32(header + 4, 1);
    putLe32(header + 8, kMuxPlist);
    putLe32(header + 12, tag);
    std::string frame(reinterpret_cast<char*>(header), 16);
    frame += body;
    // One write per frame, so events and replies never interleave.
    std::lock_guard<std::mutex> guard(m_lock);
    return writeFull(fd, frame.data(), frame.size());
}

// The numbers used here are 0 for success, 1 for a request not understood, 2 for an unknown device
// or missing pair record, and 3 for a port that nothing serves.
void Emulator::sendResult(int fd, uint32_t tag, int number)
{
    plist::Value msg = plist::Value::dictionary();
    msg.set("MessageType", plist::Value::string("Result"));
    msg.set("Number", plist::Value::integer(number));
    sendMux(fd, tag, msg);
}

void Emulator::serveClient(int fd)
{
    for (;;) {
        unsigned char header[16];
        if (!readFull(fd, header, sizeof header))
            return;
        const uint32_t length = le32(header);
        const uint32_t tag = le32(header + 12);
        // The length includes the 16 header bytes, so a smaller one would wrap around in the
        // subtraction below. Exactly 16 means an empty body.
        if (length < 16 || length > kMaxFrame)
            return;
        std::string body(length - 16, '\0');
        if (!readFull(fd, &body[0], body.size()))
            return;
        plist::Value request;
        // The whole frame has been read by now, so the stream is still in step and the connection
        // can go on after the error reply.
        if (le32(header + 8) != kMuxPlist || !plist::parse(body, &request)) {
            sendResult(fd, tag, 1);
            continue;
        }
        const std::string type = textOf(request, "MessageType");
        if (type == "ListDevices") {
            plist::Value list = plist::Value::array();
            {
                std::lock_guard<std::mutex> guard(m_lock);
                for (const auto& entry : m_devices)
                    if (entry.second->attached)
                        list.append(attachedMessage(*entry.second));
            }
            plist::Value reply = plist::Value::dictionary();
            reply.set("DeviceList", list);
            sendMux(fd, tag, reply);
        } else if (type == "Listen") {
            std::vector<plist::Value> attached;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Registering and collecting the attached devices share one locked section. A
                // device attached at the same moment is thus either in this list or announced by
                // attach, not both and not neither.
                m_listeners.push_back(fd);
                for (const auto& entry : m_devices)
                    if (entry.second->attached)
                        attached.push_back(attachedMessage(*entry.second));
            }
            sendResult(fd, tag, 0);
            for (const plist::Value& msg : attached)
                sendMux(fd, 0, msg);
        } else if (type == "ReadBUID") {
            plist::Value reply = plist::Value::dictionary();
            reply.set("BUID", plist::Value::string("EMULATED-SYSTEM-BUID"));
            sendMux(fd, tag, reply);
        } else if (type == "ReadPairRecord") {
            const std::string udid = textOf(request, "PairRecordID");
            bool paired;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                Device* d = find(udid);
                // An unknown udid counts as not paired. The device need not be attached.
                paired = d && d->paired;
            }
            if (!paired) {
                sendResult(fd, tag, 2);
                continue;
            }
            plist::Value record = plist::Value::dictionary();
            record.set("DeviceCertificate", plist::Value::data("emulated device certificate"));
            record.set("HostCertificate", plist::Value::data("emulated host certificate"));
            // StartSession compares the client's HostID with this text, so the two must change
            // together.
            record.set("HostID", plist::Value::string("EMULATED-HOST-ID"));
            record.set("HostPrivateKey", plist::Value::data("emulated host key"));
            record.set("RootCertificate", plist::Value::data("emulated root certificate"));
            record.set("RootPrivateKey", plist::Value::data("emulated root key"));
            record.set("SystemBUID", plist::Value::string("EMULATED-SYSTEM-BUID"));
            record.set("WiFiMACAddress", plist::Value::string("00:00:00:00:00:01"));
            std::string bytes;
            // The record travels as a property list of its own, serialized into a data value of
            // the reply.
            plist::write(record, plist::Format::Xml, &bytes);
            plist::Value reply = plist::Value::dictionary();
            reply.set("PairRecordData", plist::Value::data(bytes));
            sendMux(fd, tag, reply);
        } else if (type == "Connect") {
            const plist::Value* id = request.find("DeviceID");
            const plist::Value* port = request.find("PortNumber");
            // The client sends the port in network byte order. On a little-endian machine port
            // 62078 (0xF27E) arrives as 32498 (0x7EF2), and ntohs swaps it back. A missing port
            // becomes 0, which leads to result 3.
            const uint16_t hostPort = ntohs(static_cast<uint16_t>(port ? port->integer() : 0));
            std::string udid;
            bool known = false;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                for (const auto& entry : m_devices)
                    if (id && entry.second->attached && entry.second->id == id->integer())
                        udid = entry.first;
                Device* d = udid.empty() ? nullptr : find(udid);
                known = d && (hostPort == kLockdownPort || d->ports.count(hostPort));
            }
            if (udid.empty()) {
                sendResult(fd, tag, 2);
                continue;
            }
            if (!known) {
                sendResult(fd, tag, 3);
                continue;
            }
            // The last framed message on this socket; after it the bytes belong to the service.
            sendResult(fd, tag, 0);
            // Ties the socket to the device, so that detach can cut it.
            trackFd(fd, udid);
            if (hostPort == kLockdownPort)
                serveLockdown(fd, udid);
            else
                serveService(fd, udid, hostPort);
            return;
        } else {
            sendResult(fd, tag, 1);
        }
    }
}

// --- lockdownd -------------------------------------------------------------

void Emulator::serveLockdown(int fd, const std::string& udid)
{
    for (;;) {
        unsigned char size[4];
        if (!readFull(fd, size, 4))
            return;
        // Lockdown prefixes each message with a big-endian length that does not count itself,
        // unlike the little-endian mux header.
        const uint32_t length = uint32_t(size[0]) << 24 | size[1] << 16 | size[2] << 8 | size[3];
        if (length == 0 || length > kMaxFrame)
            return;
        std::string body(length, '\0');
        if (!readFull(fd, &body[0], length))
            return;
        plist::Value request;
        if (!plist::parse(body, &request))
            return;
        bool close = false;
        const plist::Value reply = lockdownReply(udid, request, &close);
        std::string bytes;
        plist::write(reply, plist::Format::Xml, &bytes);
        const uint32_t n = static_cast<uint32_t>(bytes.size());
        const unsigned char out[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        // close is tested last, so the reply to Goodbye still goes out before the connection ends.
        if (!writeFull(fd, out, 4) || !writeFull(fd, bytes.data(), bytes.size()) || close)
            return;
    }
}

// Answers one request; errors are reported inside the reply, and close is set only for Goodbye.
plist::Value Emulator::lockdownReply(const std::string& udid, const plist::Value& request, bool* close)
{
    const std::string name = textOf(request, "Request");
    const std::string key = textOf(request, "Key");
    const std::string service = textOf(request, "Service");
    // Logged before the lock below is taken, since log takes it too. A line reads like "<udid>
    // GetValue ProductVersion".
    log(udid + " " + name + (key.empty() ? "" : " " + key) + (service.empty() ? "" : " " + service));
    plist::Value reply = plist::Value::dictionary();
    reply.set("Request", plist::Value::string(name));
    std::lock_guard<std::mutex> guard(m_lock);
    Device* d = find(udid);
    if (!d) {
        reply.set("Error", plist::Value::string("InvalidRequest"));
        return reply;
    }
    if (name == "QueryType") {
        reply.set("Type", plist::Value::string("com.apple.mobile.lockdown"));
    } else if (name == "GetValue") {
        // Only values without a domain are emulated; a request naming one is answered as if the
        // value were missing.
        if (!textOf(request, "Domain").empty()) {
            reply.set("Error", plist::Value::string("MissingValue"));
        } else if (key.empty()) {
            reply.set("Value", d->values);
        } else if (const plist::Value* v = d->values.find(key)) {
            reply.set("Key", plist::Value::string(key));
            reply.set("Value", *v);
        } else {
            reply.set("Key", plist::Value::string(key));
            reply.set("Error", plist::Value::string("MissingValue"));
        }
    } else if (name == "ValidatePair") {
        if (!d->paired)
            reply.set("Error", plist::Value::string("InvalidHostID"));
    } else if (name == "StartSession") {
        if (!d->paired || textOf(request, "HostID") != "EMULATED-HOST-ID") {
            reply.set("Error", plist::Value::string("InvalidHostID"));
        } else {
            ++d->sessions;
            reply.set("SessionID", plist::Value::string("EMULATED-SESSION-" + std::to_string(d->sessions)));
            reply.set("EnableSessionSSL", plist::Value::boolean(false));
        }
    } else if (name == "StopSession") {
        // Stops at zero: a negative count would pass the check for an open session in
        // StartService.
        d->sessions = std::max(0, d->sessions - 1);
    } else if (name == "StartService") {
        const auto it = d->services.find(service);
        // Tested first, so without a session even an unknown service is answered with
        // SessionInactive.
        if (d->sessions == 0) {
            reply.set("Error", plist::Value::string("SessionInactive"));
        } else if (it == d->services.end()) {
            reply.set("Error", plist::Value::string("InvalidService"));
        } else {
            // Each start gets a new port, also for a service already started: 49152 first, then
            // 49153.
            const uint16_t port = d->nextPort++;
            d->ports[port] = service;
            reply.set("Service", plist::Value::string(service));
            reply.set("Port", plist::Value::integer(port));
            reply.set("EnableServiceSSL", plist::Value::boolean(it->second.ssl));
        }
    } else if (name == "Goodbye") {
        *close = true;
    } else {
        reply.set("Error", plist::Value::string("InvalidRequest"));
    }
    return reply;
}

void Emulator::serveService(int fd, const std::string& udid, uint16_t port)
{
    ServiceHandler handler;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Device* d = find(udid);
        // Checked again because another connection may have used up the port since serveClient
        // looked.
        if (!d || !d->ports.count(port))
            return;
        const std::string name = d->ports[port];
        d->ports.erase(port);  // one connection per start, as on a device
        handler = d->services[name].handler;
    }
    // Runs without the lock, so a handler may block for long or call the emulator's controls. It
    // must leave the descriptor open, as the connection's thread closes it afterwards; with an
    // empty handler the connection simply ends.
    if (handler)
        handler(fd);
}

}  // namespace devemu
