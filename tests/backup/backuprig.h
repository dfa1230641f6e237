#pragma once
// A message loop of the backup client on one end of a socketpair (through the
// fake device layer), the scripted device on the other.

#include "backupdevice.h"
#include "mb2link.h"
#include "mb2loop.h"
#include "mobiledevice_fake.h"
#include "testsupport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace backuptest {

constexpr const char kUdid[] = "3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d";

// The client's side of a service connection on a socketpair.
struct ServicePair {
    ServicePair()
    {
        mdfake::reset();
        device = mdfake::addDevice(kUdid);
        mdfake::setSessionOpen(device, true);
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        mdfake::setService(device, "com.apple.mobilebackup2", fds[0]);
        AMDeviceSecureStartService(device, "com.apple.mobilebackup2", nullptr, &connection);
    }
    ~ServicePair()
    {
        AMDServiceConnectionInvalidate(connection);
        ::close(fds[1]);
    }
    am_device* device = nullptr;
    am_service_connection* connection = nullptr;
    int fds[2] = {-1, -1};
};

class LoopRig {
public:
    LoopRig() : backupDir(tmp.path() + "/" + kUdid), canary(tmp.path() + "/canary.txt")
    {
        testsupport::writeFile(canary, "canary: outside the backup folder");
    }

    // Runs the loop against the script; returns the loop's result. The
    // script's end closes the device's side.
    int run(const std::function<void(devemu::BackupDevice&)>& script)
    {
        std::thread device([this, &script] {
            devemu::BackupDevice d(pair.fds[1]);
            script(d);
            ::shutdown(pair.fds[1], SHUT_WR);
        });
        CMB2Link link(pair.connection, &stop);
        CMB2MessageLoop loop(link, backupDir, kUdid);
        loop.setRetryDelayMs(0);
        loop.setProgressListener([this](double p) { progress = p; });
        const int rc = loop.ParseDLMessage();
        ::shutdown(pair.fds[1], SHUT_RDWR);  // a script still waiting for the client gives up
        device.join();
        return rc;
    }

    bool canaryIntact() const
    {
        return testsupport::readFile(canary) == "canary: outside the backup folder";
    }

    testsupport::TempDir tmp;
    ServicePair pair;
    std::string backupDir;
    std::string canary;
    std::atomic<bool> stop{false};
    std::atomic<double> progress{-1};
};

// Ends a script: the device reports success and takes the disconnect.
inline void finishScript(devemu::BackupDevice& d)
{
    plist::Value result = plist::Value::dictionary();
    result.set("ErrorCode", plist::Value::integer(0));
    d.send(devemu::BackupDevice::message("DLMessageProcessMessage", result));
    plist::Value disconnect;
    d.receive(&disconnect);
}

}  // namespace backuptest
