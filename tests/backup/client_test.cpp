// The mobilebackup2 client from connection to result: over a socketpair on
// the fake device layer, and over a socket through libimobiledevice and the
// emulator.

#include "DeviceBackup.h"
#include "backuprig.h"
#include "devemu.h"
#include "nestedplist.h"
#include "plistvalue.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

using backuptest::kUdid;
using devemu::BackupDevice;
using plist::Value;

// Paths in the device's messages begin with the udid, so a file sent as U + "/Snapshot/aa/file1"
// is moved to U + "/aa/file1", which the tests read under the target folder.
const std::string U = kUdid;

// A whole backup as a device makes it: create the snapshot, upload files,
// Status.plist, then success.
void deviceBackup(BackupDevice& d, const std::vector<std::pair<std::string, std::string>>& files,
                  std::string* request, const char* snapshotState = "finished", int64_t major = 300)
{
    // If the handshake fails the script ends here and *request stays empty, so a caller that
    // compares it with "Backup" sees the failure too.
    if (!d.handshake(0, major))
        return;
    d.receiveRequest(request);
    int code = 0;
    d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/Snapshot")));
    d.receiveStatus(&code);
    // All files travel in one stream after a single upload message; the zero length sent behind
    // the last one tells the client that no further file follows.
    std::string stream;
    for (const auto& file : files)
        stream += BackupDevice::uploadFile("HomeDomain/" + file.first, U + "/Snapshot/" + file.first, file.second);
    Value status = Value::dictionary();
    status.set("SnapshotState", Value::string(snapshotState));
    status.set("IsFullBackup", Value::boolean(true));
    std::string statusBytes;
    plist::write(status, plist::Format::Xml, &statusBytes);
    stream += BackupDevice::uploadFile("Status.plist", U + "/Snapshot/Status.plist", statusBytes);
    // The 50.0 is the progress the client passes to its listener. No other message of this script
    // carries one, so WholeBackupOverASocketpair can expect exactly one value.
    d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(50.0)));
    d.sendRaw(stream + BackupDevice::uint32(0));
    // Each command's status is taken before the next command goes out; the moves below need the
    // uploaded files in place.
    d.receiveStatus(&code);
    // The snapshot becomes the backup.
    Value moves = Value::dictionary();
    // Each key is the present path and its value the new one. Status.plist is not in files, so it
    // gets its own entry after the loop.
    for (const auto& file : files)
        moves.set(U + "/Snapshot/" + file.first, Value::string(U + "/" + file.first));
    moves.set(U + "/Snapshot/Status.plist", Value::string(U + "/Status.plist"));
    d.send(BackupDevice::message("DLMessageMoveItems", moves));
    d.receiveStatus(&code);
    backuptest::finishScript(d);
}

void fillDevice(am_device* dev)
{
    mdfake::setValue(dev, "UniqueDeviceID", Value::string(kUdid));
    mdfake::setValue(dev, "DeviceName", Value::string("Ann's iPhone"));
    mdfake::setValue(dev, "ProductType", Value::string("iPhone5,2"));
    mdfake::setValue(dev, "ProductVersion", Value::string("7.1.2"));
    mdfake::setValue(dev, "BuildVersion", Value::string("11D257"));
    mdfake::setValue(dev, "SerialNumber", Value::string("F2LMX0ABCD"));
    mdfake::setValue(dev, "IMEI", Value::string("013972006789012"));
    mdfake::setFile(dev, "/iTunes_Control/iTunes/iTunesPrefs", "prefs bytes");
}

// A scripted device whose backup service the client starts itself; the
// device's end of the socketpair is fd.
struct ClientRig {
    // Unlike ServicePair, this neither opens a session nor starts the service, since the client
    // under test does both. The reset has to come first, because the fake layer's state is shared
    // by all tests in the program.
    ClientRig()
    {
        mdfake::reset();
        device = mdfake::addDevice(kUdid);
        fillDevice(device);
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        mdfake::setService(device, "com.apple.mobilebackup2", fds[0]);
    }
    // Closes the device's end only; fds[0] was handed to the fake service for the client's
    // connection.
    ~ClientRig() { ::close(fds[1]); }
    int fd() const { return fds[1]; }

    testsupport::TempDir target;
    am_device* device = nullptr;
    int fds[2] = {-1, -1};
};

// False when the backup is still running after the time limit, so a hanging client fails the test
// instead of blocking it.
bool waitEnded(CDeviceBackup& b)
{
    return testsupport::waitFor([&] { return !b.IsBackuping(); }, 60000);
}

// A backup against a device script that does not let it complete: its LastError.
int failedBackup(ClientRig& rig, const std::function<void(BackupDevice&)>& script)
{
    std::thread device([&] {
        BackupDevice d(rig.fd());
        script(d);
    });
    CDeviceBackup backup;
    // EXPECT and not ASSERT: a fatal assertion needs a function returning void, and leaving early
    // would destroy a thread that is still joinable, which terminates the program.
    EXPECT_TRUE(backup.BackupStart(rig.device, rig.target.path().c_str()));
    EXPECT_TRUE(waitEnded(backup));
    ::shutdown(rig.fd(), SHUT_RDWR);
    // The shutdown above wakes a script still blocked in recv; without it this join could wait
    // forever.
    device.join();
    EXPECT_FALSE(backup.IsCompleted());
    return backup.LastError();
}

TEST(BackupClient, WholeBackupOverASocketpair)
{
    ClientRig rig;
    std::string request;
    std::thread device([&] {
        BackupDevice d(rig.fd());
        deviceBackup(d, {{"aa/file1", std::string(70000, 'x')}, {"bb/file2", "two"}}, &request);
    });
    CDeviceBackup backup;
    std::vector<double> progress;
    // Set before the start so that no report is missed; the vector is read only after the backup
    // has ended.
    backup.setProgressListener([&](double p) { progress.push_back(p); });
    ASSERT_TRUE(backup.BackupStart(rig.device, rig.target.path().c_str()));
    EXPECT_FALSE(backup.BackupStart(rig.device, rig.target.path().c_str())) << "one backup at a time";
    ASSERT_TRUE(waitEnded(backup));
    // The device thread writes request, so it may be read only after the join.
    device.join();
    EXPECT_EQ(request, "Backup");
    EXPECT_TRUE(backup.IsCompleted());
    EXPECT_EQ(backup.LastError(), 0);
    EXPECT_EQ(progress, std::vector<double>{50.0});
    const std::string folder = rig.target.path() + "/" + kUdid;
    EXPECT_EQ(backup.GetBackup(), folder);
    // Read from the final place, not from Snapshot, so this covers the upload and the move
    // together. At 70000 bytes the first file is longer than 64 KiB, the second has three bytes.
    EXPECT_EQ(testsupport::readFile(folder + "/aa/file1"), std::string(70000, 'x'));
    EXPECT_EQ(testsupport::readFile(folder + "/bb/file2"), "two");

    Value info;
    // Fatal on failure, because the lines below dereference what find returns.
    ASSERT_TRUE(plist::parse(testsupport::readFile(folder + "/Info.plist"), &info));
    EXPECT_EQ(info.find("Device Name")->text(), "Ann's iPhone");
    EXPECT_EQ(info.find("Display Name")->text(), "Ann's iPhone");
    EXPECT_EQ(info.find("Product Type")->text(), "iPhone5,2");
    EXPECT_EQ(info.find("Product Version")->text(), "7.1.2");
    EXPECT_EQ(info.find("Build Version")->text(), "11D257");
    EXPECT_EQ(info.find("Serial Number")->text(), "F2LMX0ABCD");
    EXPECT_EQ(info.find("Target Identifier")->text(), kUdid);
    EXPECT_EQ(info.find("Unique Identifier")->text(), kUdid);
    EXPECT_EQ(info.find("Target Type")->text(), "Device");
    EXPECT_EQ(info.find("GUID")->text(), "---");
    EXPECT_EQ(info.find("IMEI")->text(), "013972006789012");
    EXPECT_EQ(info.find("ICCID"), nullptr) << "no ICCID on this device";
    EXPECT_EQ(info.find("Phone Number"), nullptr);
    EXPECT_TRUE(info.find("Last Backup Date")->is(Value::Type::Date));
    EXPECT_EQ(info.find("iTunes Files")->find("iTunesPrefs")->bytes(), "prefs bytes");
    EXPECT_EQ(info.find("iTunes Version")->text(), "10.5.2");
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: folder and Info.plist are open
    // to their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/Info.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BackupClient, VersionAnswerNamesTheOfferedMajorVersion)
{
    // deviceBackup passes major on to the handshake. If that fails, the request is never read and
    // both expectations below fail for this version.
    for (const int64_t major : {300, 400, 100}) {
        ClientRig rig;
        std::string request;
        std::thread device([&] {
            BackupDevice d(rig.fd());
            deviceBackup(d, {{"aa/file", "data"}}, &request, "finished", major);
        });
        CDeviceBackup backup;
        ASSERT_TRUE(backup.BackupStart(rig.device, rig.target.path().c_str()));
        ASSERT_TRUE(waitEnded(backup));
        ::shutdown(rig.fd(), SHUT_RDWR);
        device.join();
        EXPECT_TRUE(backup.IsCompleted()) << "a device offering " << major;
        EXPECT_EQ(request, "Backup") << major;
    }
}

TEST(BackupClient, FirstMessageThatIsNoVersionExchangeEndsTheBackup)
{
    ClientRig rig;
    EXPECT_NE(failedBackup(rig, [&](BackupDevice& d) {
        // A string stands where the other scripts send the integer major and minor versions.
        d.send(BackupDevice::message("DLMessageVersionExchange", Value::string("three hundred")));
        char byte;
        ::recv(rig.fd(), &byte, 1, 0);  // whatever comes, the device hangs up
        ::shutdown(rig.fd(), SHUT_RDWR);
    }), 0);
}

// A device whose first message nests past the depth limit: the backup ends
// with an error instead of the program with a stack overflow.
TEST(BackupClient, DeeplyNestedFirstMessageEndsTheBackup)
{
    for (const auto& c : {std::make_pair(257, true), std::make_pair(100000, true), std::make_pair(200000, false)}) {
        ClientRig rig;
        const std::string bytes =
            fixtures::nestedPlist(fixtures::NestedRoot::Message, c.first, c.second, "DLMessageVersi");
        EXPECT_NE(failedBackup(rig, [&](BackupDevice& d) {
            // Sent raw because the nested bytes are already a finished plist; the length that
            // precedes every message has to be added by hand.
            d.sendRaw(BackupDevice::uint32(uint32_t(bytes.size())) + bytes);
            char byte;
            ::recv(rig.fd(), &byte, 1, 0);
        }), 0) << c.first;
    }
}

// The connection step's lines, for a device that gets that far and for each
// step that fails.
TEST(BackupClient, ConnectionStepSaysHowEachCheckWent)
{
    // arrange changes the fake device before the backup starts; lines are the outputs expected, in
    // this order.
    struct Case {
        const char* name;
        std::function<void(am_device*)> arrange;
        std::vector<std::string> lines;
    };
    // The texts are matched byte for byte with the client's output, spelling and the blank before
    // a newline included, so both have to change together. None is part of another: "device is
    // paired" does not occur in "device is not paired".
    const Case cases[] = {
        {"paired", [](am_device*) {},
         {"device is paired\n", "device is validete paired\n", "device start session \n"}},
        {"not paired", [](am_device* d) { mdfake::setPaired(d, false); }, {"device is not paired\n"}},
        {"pairing invalid",
         [](am_device* d) { mdfake::setResult(d, "AMDeviceValidatePairing", kAMDInvalidPairRecordError); },
         {"device is paired\n", "device is not validete paired\n"}},
        {"no session", [](am_device* d) { mdfake::setResult(d, "AMDeviceStartSession", kAMDSessionInactiveError); },
         {"device is paired\n", "device is validete paired\n", "device canot start session\n"}},
    };
    for (const Case& c : cases) {
        ClientRig rig;
        c.arrange(rig.device);
        // The service answers nothing: only the connection step matters here.
        ::shutdown(rig.fd(), SHUT_RDWR);
        testing::internal::CaptureStdout();
        {
            // The inner scope destroys the client before the captured output is fetched, so
            // whatever it prints until then is included.
            CDeviceBackup backup;
            ASSERT_TRUE(backup.BackupStart(rig.device, rig.target.path().c_str()));
            ASSERT_TRUE(waitEnded(backup));
            EXPECT_FALSE(backup.IsCompleted());
        }
        const std::string out = testing::internal::GetCapturedStdout();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = out.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": \"" << line << "\" in order in:\n" << out;
            // The next search starts behind this match, which enforces the order: "device is
            // paired\n" found at 0 is 17 characters long, so the next line is looked for from 17.
            // A missing line leaves the position unchanged.
            at = found == std::string::npos ? at : found + line.size();
        }
        // Every case expects exactly one of these four outcomes; the other three must not appear.
        // For "not paired" that rules out a pairing check or a session start being reported after
        // the refusal.
        for (const char* never : {"device is not paired\n", "device is not validete paired\n",
                                  "device canot start session\n", "device start session \n"})
            if (std::find(c.lines.begin(), c.lines.end(), never) == c.lines.end()) {
                EXPECT_EQ(out.find(never), std::string::npos) << c.name << ": no \"" << never << '"';
            }
    }
}

TEST(BackupClient, WrongReadyMessageEndsBeforeInfoPlist)
{
    ClientRig rig;
    std::thread device([&] {
        BackupDevice d(rig.fd());
        d.send(BackupDevice::message("DLMessageVersionExchange", Value::integer(300), Value::integer(0)));
        Value reply;
        // Takes the client's version answer, so that the wrong message arrives exactly where the
        // ready message is due.
        d.receive(&reply);
        d.send(BackupDevice::message("DLMessageNotReady"));
    });
    CDeviceBackup backup;
    ASSERT_TRUE(backup.BackupStart(rig.device, rig.target.path().c_str()));
    ASSERT_TRUE(waitEnded(backup));
    device.join();
    EXPECT_FALSE(backup.IsCompleted());
    EXPECT_NE(backup.LastError(), 0);
    struct stat st;
    // A failing stat is the proof: the client must not create the folder before it has seen the
    // ready message.
    EXPECT_NE(::stat((rig.target.path() + "/" + kUdid).c_str(), &st), 0) << "no backup folder made";
}

TEST(BackupClient, UnusableUdidIsRefused)
{
    ClientRig rig;
    // Replaces the udid from fillDevice. The backup folder is the target path plus the udid, so
    // this value would climb out of the target.
    mdfake::setValue(rig.device, "UniqueDeviceID", Value::string("../../escape"));
    // The returned error is not compared; failedBackup itself checks that the backup started,
    // ended and did not complete.
    failedBackup(rig, [&](BackupDevice& d) {
        d.handshake();
        char byte;
        ::recv(rig.fd(), &byte, 1, 0);  // nothing more comes
    });
    struct stat st;
    EXPECT_NE(::stat((rig.target.path() + "/../escape").c_str(), &st), 0);
}

TEST(BackupClient, StopWhileTheDeviceIsSilent)
{
    ClientRig rig;
    std::thread device([&] {
        BackupDevice d(rig.fd());
        std::string request;
        d.handshake();
        d.receiveRequest(&request);
        char byte;
        ::recv(rig.fd(), &byte, 1, 0);  // silent until the client goes
    });
    // On the heap so that it can be destroyed at a chosen point, while the device's end is still
    // open.
    auto* backup = new CDeviceBackup;
    ASSERT_TRUE(backup->BackupStart(rig.device, rig.target.path().c_str()));
    // A folder name shows that the run is under way, so the stop hits a working client and not one
    // that has barely started.
    ASSERT_TRUE(testsupport::waitFor([&] { return !backup->GetBackup().empty(); }, 60000));
    backup->BackupStop();
    ASSERT_TRUE(waitEnded(*backup));
    EXPECT_FALSE(backup->IsCompleted());
    // Deleted before the shutdown below: stopping and destroying the client must not depend on the
    // device closing its side.
    delete backup;
    ::shutdown(rig.fd(), SHUT_RDWR);
    device.join();
}

TEST(BackupClient, NullArgumentsStartNothing)
{
    CDeviceBackup backup;
    EXPECT_FALSE(backup.BackupStart(nullptr, "/tmp"));
    // The 1 is only a non-null pointer and no device, so the null folder has to be refused before
    // the device is touched.
    EXPECT_FALSE(backup.BackupStart(reinterpret_cast<void*>(1), nullptr));
    EXPECT_FALSE(backup.IsBackuping());
    // With nothing running, pausing reports false while resuming reports true.
    EXPECT_FALSE(backup.BackupPause());
    EXPECT_TRUE(backup.BackupResume());
}

}  // namespace
