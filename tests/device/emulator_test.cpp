// The emulator against clients nobody here wrote: libimobiledevice's own
// idevice_id and ideviceinfo.

#include "devemu.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the idevice_id and ideviceinfo command-line tools against an in-process emulator and
// compares their output and exit status with the state the test has set. A test starts its own
// emulator, adds and attaches devices, and hands the socket address to the tool through run().
const char kUdid[] = "3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d";

// The variable is set for this one command, leaving the test's own environment alone. timeout ends
// a tool that hangs, and stderr is merged into the result, so an empty string also means that no
// error was printed.
std::string run(const devemu::Emulator& emu, const std::string& args, int* status)
{
    std::string out;
    *status = testsupport::runCommand("USBMUXD_SOCKET_ADDRESS=" + emu.address() + " timeout 60 " + args + " 2>&1", &out);
    return out;
}

TEST(Emulator, IdeviceIdListsAttachedDevicesOnly)
{
    devemu::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.addDevice(kUdid);
    emu.addDevice("second-device-not-attached");
    int status = -1;
    EXPECT_EQ(run(emu, "idevice_id -l", &status), "");
    emu.attach(kUdid);
    EXPECT_EQ(run(emu, "idevice_id -l", &status), std::string(kUdid) + "\n");
    EXPECT_EQ(status, 0);
    emu.detach(kUdid);
    EXPECT_EQ(run(emu, "idevice_id -l", &status), "");
}

TEST(Emulator, IdeviceinfoReadsValues)
{
    devemu::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.addDevice(kUdid);
    emu.setValue(kUdid, "DeviceName", plist::Value::string("Ann's iPhone"));
    emu.attach(kUdid);
    int status = -1;
    const std::string all = run(emu, std::string("ideviceinfo -u ") + kUdid, &status);
    EXPECT_EQ(status, 0) << all;
    EXPECT_NE(all.find("DeviceName: Ann's iPhone"), std::string::npos) << all;
    EXPECT_NE(all.find("ProductType: iPhone5,2"), std::string::npos) << all;
    EXPECT_NE(all.find(std::string("UniqueDeviceID: ") + kUdid), std::string::npos) << all;

    const std::string one = run(emu, std::string("ideviceinfo -u ") + kUdid + " -k ProductVersion", &status);
    EXPECT_EQ(status, 0) << one;
    // With -k the tool prints the bare value, so the whole output can be compared.
    EXPECT_EQ(one, "7.1.2\n");
}

TEST(Emulator, IdeviceinfoFailsOnUnpairedDevice)
{
    devemu::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.addDevice(kUdid);
    emu.setPaired(kUdid, false);
    emu.attach(kUdid);
    int status = -1;
    const std::string out = run(emu, std::string("ideviceinfo -u ") + kUdid + " -k ProductVersion", &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_EQ(out.find("7.1.2"), std::string::npos) << out;
}

}  // namespace
