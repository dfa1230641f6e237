// Arbitrary bytes from the device's side of the backup service, fed to the
// mobilebackup2 message loop: framed messages, file streams, lengths.

#include "backuppaths.h"
#include "mb2link.h"
#include "mb2loop.h"
#include "mobiledevice_fake.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

const char kUdid[] = "3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d";

std::string workFolder()
{
    static const std::string folder = [] {
        char tmpl[] = "/tmp/chatmend-fuzz-mb2-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
        writeAll(fds[1], data, size);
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
    AMDServiceConnectionInvalidate(connection);  // the peer sees the end of its answers
    peer.join();
    ::close(fds[1]);
    backuppaths::delete_dir(backupDir);
    return 0;
}
