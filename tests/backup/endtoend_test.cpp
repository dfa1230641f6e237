// One whole device backup through libimobiledevice and the emulator: the
// backup driver, the backup library's stand-in and the mobilebackup2 client,
// with HOME in a temporary folder. The kept backup is then listed by the
// backup catalogue and read by the chat reader.

#include "backupdevice.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "cdevicebackupuselib.h"
#include "contactrecover.h"
#include "devemu.h"
#include "qdevicemgr.h"
#include "readertest.h"
#include "testsupport.h"
#include "whatsapprecover.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using devemu::BackupDevice;
using plist::Value;

const std::string kUdid = "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678";

// Every regular file under folder, by path relative to it.
std::map<std::string, std::string> filesUnder(const std::string& folder, const std::string& prefix = "")
{
    std::map<std::string, std::string> files;
    DIR* dir = ::opendir((folder + "/" + prefix).c_str());
    if (!dir)
        return files;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string rel = prefix.empty() ? name : prefix + "/" + name;
        struct stat st;
        if (::lstat((folder + "/" + rel).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const auto sub = filesUnder(folder, rel);
            files.insert(sub.begin(), sub.end());
        } else if (S_ISREG(st.st_mode)) {
            files[rel] = testsupport::readFile(folder + "/" + rel);
        }
    }
    ::closedir(dir);
    return files;
}

fixtures::Message message(bool fromMe, const std::string& text)
{
    fixtures::Message m;
    m.fromMe = fromMe;
    m.text = text;
    return m;
}

fixtures::Backup deviceContent(const std::string& deviceName)
{
    fixtures::Backup b;
    b.info.uniqueIdentifier = kUdid;
    b.info.deviceName = deviceName;
    b.info.displayName = deviceName;
    b.writeMedia = false;
    fixtures::Chat alice;
    alice.partnerJid = "8613800138000@s.whatsapp.net";
    alice.partnerName = "Alice";
    alice.messages = {message(false, "hello from the device"), message(true, "hi back")};
    fixtures::Chat bob;
    bob.partnerJid = "8613900139000@s.whatsapp.net";
    bob.partnerName = "Bob";
    bob.messages = {message(false, "second chat")};
    b.chats = {alice, bob};
    fixtures::Contact carol;
    carol.first = "Carol";
    carol.phones = {{"+1 408-555-0100", 1}};
    b.contacts = {carol};
    return b;
}

// The device's side: uploads every file of its content (the client writes
// Info.plist itself), then Status.plist, moves the snapshot into place and
// reports success.
void backupScript(int fd, const std::map<std::string, std::string>& content)
{
    BackupDevice d(fd);
    std::string request;
    if (!d.handshake() || !d.receiveRequest(&request) || request != "Backup")
        return;
    const std::string U = kUdid;
    int code = 0;
    d.send(BackupDevice::message("DLMessageGetFreeDiskSpace"));
    d.receiveStatus(&code);
    d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/Snapshot")));
    d.receiveStatus(&code);
    Value status = Value::dictionary();
    status.set("SnapshotState", Value::string("finished"));
    std::string statusBytes;
    plist::write(status, plist::Format::Xml, &statusBytes);
    std::map<std::string, std::string> upload = content;
    upload.erase("Info.plist");
    upload["Status.plist"] = statusBytes;
    std::string stream;
    Value moves = Value::dictionary();
    for (const auto& file : upload) {
        stream += BackupDevice::uploadFile("HomeDomain-" + file.first, U + "/Snapshot/" + file.first, file.second,
                                           32 * 1024);
        moves.set(U + "/Snapshot/" + file.first, Value::string(U + "/" + file.first));
    }
    d.finishBackup(U, stream, moves, 90.0);
}

TEST(EndToEnd, DeviceBackupThroughTheEmulator)
{
    testsupport::TempDir home, staging;
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string root = home.path() + "/Library/Application Support/MobileSync/Backup/";

    // The user's own backup of the device, made by iTunes earlier.
    ASSERT_TRUE(fixtures::writeBackup(root, deviceContent("Ann's iTunes backup")));
    const auto userBefore = filesUnder(root + kUdid);
    ASSERT_FALSE(userBefore.empty());

    // What the device holds now.
    fixtures::Backup now = deviceContent("Ann's iPhone");
    now.chats[0].messages.push_back(message(false, "a newer message"));
    ASSERT_TRUE(fixtures::writeBackup(staging.path(), now));
    const auto content = filesUnder(staging.path() + "/" + kUdid);

    devemu::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.exportAddress();
    emu.addDevice(kUdid);
    emu.setValue(kUdid, "DeviceName", Value::string("Ann's iPhone"));
    emu.setService(kUdid, "com.apple.mobilebackup2", [&content](int fd) { backupScript(fd, content); });
    emu.attach(kUdid);

    {
        CDeviceBackupUseLib backup;
        ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
        EXPECT_EQ(backup.GetBackup(), root + "Corvane_" + kUdid);
        ASSERT_TRUE(testsupport::waitFor([&] { return !backup.IsBackuping(); }, 120000));
        ASSERT_TRUE(backup.IsCompleted());
        EXPECT_DOUBLE_EQ(backup.GetBackupProgress(), 100.0);
    }

    // The user's backup is back, byte for byte; the kept backup is complete.
    EXPECT_EQ(filesUnder(root + kUdid), userBefore);
    struct stat st;
    EXPECT_NE(::lstat((root + kUdid + "_user").c_str(), &st), 0);
    const std::string kept = root + "Corvane_" + kUdid;
    const auto keptFiles = filesUnder(kept);
    for (const char* name : {"Info.plist", "Manifest.plist", "Status.plist"})
        EXPECT_EQ(keptFiles.count(name), 1u) << name;
    for (const auto& file : content) {
        if (file.first == "Info.plist" || file.first == "Status.plist")
            continue;  // written by the client and by the device's script
        EXPECT_EQ(keptFiles.count(file.first) ? keptFiles.at(file.first) : "<missing>", file.second) << file.first;
    }
    EXPECT_EQ(keptFiles.count("Snapshot/Status.plist"), 0u);

    // Listed by the catalogue beside the user's own backup.
    QDeviceMgr catalogue;
    catalogue.Search(root.c_str());
    ASSERT_EQ(catalogue.GetDeviceCount(), 2);
    QDeviceInfo* keptInfo = nullptr;
    for (int i = 0; i < catalogue.GetDeviceCount(); ++i)
        if (catalogue.GetDevice(i)->GetPath().find("Corvane_") != std::string::npos)
            keptInfo = catalogue.GetDevice(i);
    ASSERT_NE(keptInfo, nullptr);
    EXPECT_EQ(keptInfo->GetName(), "Ann's iPhone");
    EXPECT_EQ(keptInfo->GetProductType(), "iPhone5,2");
    EXPECT_EQ(keptInfo->GetProductVersion(), "7.1.2");
    EXPECT_FALSE(keptInfo->IsLocked());
    EXPECT_FALSE(keptInfo->GetDate().empty());

    // Read by the chat reader.
    CWhatsappRecover chats;
    RecordingCallback callback;
    ASSERT_TRUE(runToEnd(chats, kept + backupnames::WHATSAPP_CHATS_PATH, callback));
    EXPECT_EQ(chats.GetItemCount(), 2u);

    // And by the contact reader.
    CContactRecover contacts;
    contacts.SetImageSqlite(kept + backupnames::ADDRESS_BOOK_IMAGES_PATH);
    RecordingCallback contactCallback;
    ASSERT_TRUE(runToEnd(contacts, kept + backupnames::ADDRESS_BOOK_PATH, contactCallback));
    EXPECT_GE(contacts.GetItemCount(), 1u);
}

}  // namespace

namespace {

TEST(EndToEnd, UnpluggedMidUploadFailsAndPutsFoldersBack)
{
    testsupport::TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string root = home.path() + "/Library/Application Support/MobileSync/Backup/";
    ASSERT_TRUE(fixtures::writeBackup(root, deviceContent("Ann's iTunes backup")));
    const auto userBefore = filesUnder(root + kUdid);

    devemu::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.exportAddress();
    emu.addDevice(kUdid);
    std::atomic<bool> midUpload{false};
    emu.setService(kUdid, "com.apple.mobilebackup2", [&midUpload](int fd) {
        BackupDevice d(fd);
        std::string request;
        if (!d.handshake() || !d.receiveRequest(&request))
            return;
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(10.0)));
        d.sendRaw(BackupDevice::name("d") + BackupDevice::name(kUdid + "/Snapshot/big") +
                  BackupDevice::uint32(1000001) + char(12) + std::string(4096, 'p'));
        midUpload = true;
        char byte;
        ::recv(fd, &byte, 1, 0);  // until the cable is pulled
    });
    emu.attach(kUdid);

    CDeviceBackupUseLib backup;
    ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
    ASSERT_TRUE(testsupport::waitFor([&] { return midUpload.load(); }, 120000));
    emu.detach(kUdid);
    ASSERT_TRUE(testsupport::waitFor([&] { return !backup.IsBackuping(); }, 120000));
    EXPECT_FALSE(backup.IsCompleted());
    EXPECT_EQ(filesUnder(root + kUdid), userBefore) << "the user's backup is back at once";
    struct stat st;
    EXPECT_NE(::lstat((root + "Corvane_" + kUdid).c_str(), &st), 0) << "what the failed first backup wrote is gone";
    EXPECT_NE(::lstat((root + kUdid + "_user").c_str(), &st), 0);
}

}  // namespace

namespace {

// The names of folder's regular files whose inode is not the one of the
// same name under other (no such file there counts as not shared).
std::vector<std::string> filesNotSharedWith(const std::string& folder, const std::string& other)
{
    std::vector<std::string> names;
    for (const auto& file : filesUnder(folder)) {
        struct stat a, b;
        if (::lstat((folder + "/" + file.first).c_str(), &a) != 0 ||
            ::lstat((other + "/" + file.first).c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev)
            names.push_back(file.first);
    }
    return names;
}

// Each file's size and hash, which a failed comparison prints in place of its bytes.
std::map<std::string, std::string> digests(const std::map<std::string, std::string>& files)
{
    std::map<std::string, std::string> out;
    for (const auto& file : files)
        out[file.first] = std::to_string(file.second.size()) + ":" + std::to_string(std::hash<std::string>{}(file.second));
    return out;
}

// A later backup over the kept one, in each way a device changes a file: an
// upload straight over names[0] (and the snapshot's Status.plist), a copy of names[1] onto names[2], a new
// file moved over names[3], and names[4] removed. The client rewrites
// Info.plist. Before the first change, *unshared gets the working copy's
// files that are not links to the kept copy's. Ends with errorCode.
void changingScript(int fd, const std::vector<std::string>& names, const std::string& root, int errorCode,
                    std::vector<std::string>* unshared)
{
    BackupDevice d(fd);
    std::string request;
    if (!d.handshake() || !d.receiveRequest(&request) || request != "Backup")
        return;
    *unshared = filesNotSharedWith(root + kUdid, root + "Corvane_" + kUdid);
    const std::string U = kUdid + "/";
    Value status = Value::dictionary();
    status.set("SnapshotState", Value::string("finished"));
    std::string statusBytes;
    plist::write(status, plist::Format::Xml, &statusBytes);
    const std::string statusFile = BackupDevice::uploadFile("HomeDomain-s", U + "Status.plist", statusBytes);
    int code = 0;
    d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(50.0)));
    d.sendRaw(BackupDevice::uploadFile("HomeDomain-a", U + names[0], "uploaded over") + statusFile +
              BackupDevice::uploadFile("HomeDomain-b", U + "Snapshot/moved", "moved over") + BackupDevice::uint32(0));
    d.receiveStatus(&code);
    d.send(BackupDevice::message("DLMessageCopyItem", Value::string(U + names[1]), Value::string(U + names[2])));
    d.receiveStatus(&code);
    Value moves = Value::dictionary();
    moves.set(U + "Snapshot/moved", Value::string(U + names[3]));
    d.send(BackupDevice::message("DLMessageMoveItems", moves));
    d.receiveStatus(&code);
    d.send(BackupDevice::message("DLMessageRemoveItems", BackupDevice::strings({U + names[4]})));
    d.receiveStatus(&code);
    Value result = Value::dictionary();
    result.set("ErrorCode", Value::integer(errorCode));
    Value goodbye;
    d.send(BackupDevice::message("DLMessageProcessMessage", result));
    d.receive(&goodbye);
}

// The working copy a backup runs on shares the kept copy's files (no byte is
// copied); whatever the backup changes there is a new file, so a failed
// backup leaves the kept copy byte for byte as it was, and a completed one
// leaves the new contents in the kept copy.
TEST(EndToEnd, LaterBackupsChangeOnlyTheirLinkedWorkingCopy)
{
    testsupport::TempDir home, staging;
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string root = home.path() + "/Library/Application Support/MobileSync/Backup/";
    const std::string kept = root + "Corvane_" + kUdid;
    ASSERT_TRUE(fixtures::writeBackup(staging.path(), deviceContent("Ann's iPhone")));
    auto content = filesUnder(staging.path() + "/" + kUdid);
    const std::vector<std::string> names = {"0a/uploaded", "1b/source", "2c/copied", "3d/moved", "4e/removed"};
    for (const std::string& name : names)
        content[name] = "first backup's " + name;

    devemu::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.exportAddress();
    emu.addDevice(kUdid);
    emu.setValue(kUdid, "DeviceName", Value::string("Ann's iPhone"));
    emu.setService(kUdid, "com.apple.mobilebackup2", [&content](int fd) { backupScript(fd, content); });
    emu.attach(kUdid);
    const auto runBackup = [&] {
        CDeviceBackupUseLib backup;
        EXPECT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
        EXPECT_TRUE(testsupport::waitFor([&] { return !backup.IsBackuping(); }, 120000));
        return backup.IsCompleted();
    };
    ASSERT_TRUE(runBackup());
    const auto keptBefore = filesUnder(kept);

    struct Case {
        const char* name;
        int errorCode;
    };
    for (const Case c : {Case{"failed", 105}, Case{"completed", 0}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> unshared{"<the device never asked>"};
        emu.setService(kUdid, "com.apple.mobilebackup2", [&, c](int fd) {
            changingScript(fd, names, root, c.errorCode, &unshared);
        });
        EXPECT_EQ(runBackup(), c.errorCode == 0);
        EXPECT_EQ(unshared, (std::vector<std::string>{CDeviceBackupUseLib::keptMarker(), "Info.plist"}))
            << "only the driver's and the client's own files are new";
        auto expected = keptBefore;
        if (c.errorCode == 0) {
            expected[names[0]] = "uploaded over";
            expected[names[2]] = keptBefore.at(names[1]);
            expected[names[3]] = "moved over";
            expected.erase(names[4]);
        }
        auto keptNow = filesUnder(kept);
        if (c.errorCode == 0) {
            EXPECT_EQ(keptNow.count("Info.plist"), 1u);
            keptNow["Info.plist"] = expected["Info.plist"];  // its backup date is new
        }
        EXPECT_EQ(digests(keptNow), digests(expected));
        struct stat st;
        EXPECT_NE(::lstat((root + kUdid).c_str(), &st), 0) << "the working copy is gone";
    }
}

}  // namespace
