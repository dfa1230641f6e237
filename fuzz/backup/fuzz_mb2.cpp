// The mobilebackup2 message loop fed what a hostile device could send: framed
// device-link messages built from the input (known names with fuzzed paths,
// values and shapes), file streams with fuzzed names, codes and lengths, and
// raw bytes, all on the service connection.

#include "backupdevice.h"
#include "backuppaths.h"
#include "mb2link.h"
#include "mb2loop.h"
#include "mobiledevice_fake.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using devemu::BackupDevice;
using plist::Value;

const std::string kUdid = "3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d";

const char* const kNames[] = {
    "DLMessageDownloadFiles", "DLContentsOfDirectory", "DLMessageCreateDirectory", "DLMessageUploadFiles",
    "DLMessageMoveFiles",     "DLMessageMoveItems",    "DLMessageRemoveFiles",     "DLMessageRemoveItems",
    "DLMessageCopyItem",      "DLMessageGetFreeDiskSpace", "DLMessagePurgeDiskSpace", "DLMessageProcessMessage",
    "DLMessageDisconnect",    "DLMessageUnknown",
};

std::string workFolder()
{
    static const std::string folder = [] {
        char tmpl[] = "/tmp/chatmend-fuzz-mb2-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

std::string path(FuzzedDataProvider& in)
{
    const std::string tail = in.ConsumeRandomLengthString(64);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return kUdid + "/" + tail;
    case 1: return kUdid + "/Snapshot/" + tail;
    case 2: return kUdid;
    default: return tail;
    }
}

Value value(FuzzedDataProvider& in, int depth = 0)
{
    switch (in.ConsumeIntegralInRange(0, depth > 1 ? 3 : 5)) {
    case 0: return Value::string(path(in));
    case 1: return Value::integer(in.ConsumeIntegral<int32_t>());
    case 2: return Value::real(in.ConsumeFloatingPoint<double>());
    case 3: return Value::boolean(in.ConsumeBool());
    case 4: {
        Value a = Value::array();
        for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
            a.append(value(in, depth + 1));
        return a;
    }
    default: {
        Value d = Value::dictionary();
        for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
            d.set(in.ConsumeBool() ? path(in) : std::string("ErrorCode"), value(in, depth + 1));
        return d;
    }
    }
}

std::string frame(const Value& message)
{
    std::string body;
    plist::write(message, plist::Format::Binary, &body);
    return BackupDevice::uint32(static_cast<uint32_t>(body.size())) + body;
}

std::string uploadStream(FuzzedDataProvider& in)
{
    std::string s;
    for (int files = in.ConsumeIntegralInRange(0, 3); files > 0; --files) {
        s += BackupDevice::name(path(in)) + BackupDevice::name(path(in));
        for (int blocks = in.ConsumeIntegralInRange(0, 3); blocks > 0; --blocks) {
            const unsigned char code = in.PickValueInArray<unsigned char>({0, 6, 11, 12, 12, 7});
            const std::string payload = in.ConsumeRandomLengthString(256);
            if (in.ConsumeIntegralInRange(0, 15) == 0)  // a length that lies
                s += BackupDevice::uint32(in.ConsumeIntegral<uint32_t>()) + char(code) + payload;
            else
                s += BackupDevice::block(code, payload);
        }
    }
    return s + BackupDevice::uint32(0);
}

// What the device says, built from the input.
std::string deviceBytes(FuzzedDataProvider& in)
{
    std::string out;
    while (in.remaining_bytes() > 0 && out.size() < (1u << 20)) {
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:  // raw bytes
            out += in.ConsumeRandomLengthString(128);
            break;
        case 1:  // a frame around raw bytes
        {
            const std::string body = in.ConsumeRandomLengthString(128);
            out += BackupDevice::uint32(static_cast<uint32_t>(body.size())) + body;
            break;
        }
        default: {
            const std::string name = in.PickValueInArray(kNames);
            Value message = Value::array();
            message.append(Value::string(name));
            for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
                message.append(value(in));
            out += frame(message);
            if (name == "DLMessageUploadFiles")
                out += uploadStream(in);
            break;
        }
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string bytes = deviceBytes(in);

    mdfake::reset();
    am_device* device = mdfake::addDevice(kUdid);
    mdfake::setSessionOpen(device, true);
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    mdfake::setService(device, "com.apple.mobilebackup2", fds[0]);
    am_service_connection* connection = nullptr;
    AMDeviceSecureStartService(device, "com.apple.mobilebackup2", nullptr, &connection);

    // The device: everything it says, then it hangs up and drains the answers.
    std::thread peer([&] {
        BackupDevice d(fds[1]);
        d.sendRaw(bytes);
        ::shutdown(fds[1], SHUT_WR);
        char sink[4096];
        while (::recv(fds[1], sink, sizeof sink, 0) > 0) {
        }
    });
    const std::string backupDir = workFolder() + "/" + kUdid;
    {
        std::atomic<bool> stop{false};
        CMB2Link link(connection, &stop);
        CMB2MessageLoop loop(link, backupDir, kUdid);
        loop.setRetryDelayMs(0);
        loop.ParseDLMessage();
    }
    AMDServiceConnectionInvalidate(connection);  // the peer sees the end of the answers
    peer.join();
    ::close(fds[1]);
    backuppaths::delete_dir(backupDir);
    return 0;
}
