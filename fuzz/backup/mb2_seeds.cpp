// Seeds of fuzz_mb2, written at build time by the device side of the test
// emulator: whole conversations as a device has them with the backup
// client's message loop (recorded mode), and structured inputs.
#include "mb2conversation.h"
#include "nestedplist.h"
#include "seedwriter.h"

#include <string>
#include <vector>

namespace {

using devemu::BackupDevice;
using mb2fuzz::frame;
using plist::Value;

const std::string U = mb2fuzz::kUdid;

std::string pattern(size_t n, char seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(seed + i * 7 % 251);
    return s;
}

std::string message(const std::string& name, const Value& a = Value(), const Value& b = Value())
{
    Value m = BackupDevice::message(name);
    if (a.isValid())
        m.append(a);
    if (b.isValid())
        m.append(b);
    return frame(m);
}

std::string finish(int code = 0)
{
    Value result = Value::dictionary();
    result.set("ErrorCode", Value::integer(code));
    return message("DLMessageProcessMessage", result);
}

std::string upload(const std::string& stream, double progress)
{
    return message("DLMessageUploadFiles", Value::array(), Value::real(progress)) + stream +
           BackupDevice::uint32(0);
}

// A backup from start to end, touching every handler with the files it made.
std::string wholeBackup()
{
    std::string status;
    Value st = Value::dictionary();
    st.set("SnapshotState", Value::string("finished"));
    plist::write(st, plist::Format::Xml, &status);
    Value moves = Value::dictionary();
    moves.set(U + "/Snapshot/aa/f1", Value::string(U + "/aa/f1"));
    moves.set(U + "/Snapshot/Status.plist", Value::string(U + "/Status.plist"));
    return message("DLMessageCreateDirectory", Value::string(U + "/Snapshot")) +
           upload(BackupDevice::uploadFile("HomeDomain/f1", U + "/Snapshot/aa/f1", pattern(70000, 'a')) +
                      BackupDevice::uploadFile("HomeDomain/f2", U + "/Snapshot/f2", "two") +
                      BackupDevice::uploadFile("Status.plist", U + "/Snapshot/Status.plist", status),
                  50) +
           message("DLMessageMoveItems", moves) +
           message("DLMessageDownloadFiles", BackupDevice::strings({U + "/aa/f1", U + "/Snapshot/f2", U + "/none"})) +
           message("DLMessageCopyItem", Value::string(U + "/aa"), Value::string(U + "/bb")) +
           message("DLMessageCopyItem", Value::string(U + "/aa"), Value::string(U + "/aa/b")) +
           message("DLContentsOfDirectory", Value::string(U)) +
           message("DLMessageRemoveItems", BackupDevice::strings({U + "/Snapshot/f2", U + "/Info.plist"})) +
           message("DLMessageGetFreeDiskSpace") + finish();
}

// Streams that break: a block cut short, a device error, a code nobody
// knows, a name too long, a name without a folder.
std::string brokenUploads()
{
    return upload(BackupDevice::name("d") + BackupDevice::name(U + "/Snapshot/e") + BackupDevice::block(12, "part") +
                      BackupDevice::block(11, "read error on device") +
                      BackupDevice::uploadFile("d", U + "/" + std::string(5000, 'n'), "too long") +
                      BackupDevice::uploadFile("d", "nofolder", "x") + BackupDevice::name("d") +
                      BackupDevice::name(U + "/f") + BackupDevice::block(7, "what"),
                  10) +
           message("DLMessageDownloadFiles", BackupDevice::strings({U + "/Snapshot/e", U + "/f"})) +
           BackupDevice::name("d") + BackupDevice::name(U + "/cut") + BackupDevice::uint32(100001) + char(12) +
           std::string(3000, 'z');
}

std::string hostilePaths()
{
    std::string s;
    for (const std::string& p : {U + "/../escape", std::string("/etc/passwd"), U + "//x", U + "/./y", U})
        s += message("DLMessageCreateDirectory", Value::string(p)) +
             message("DLMessageDownloadFiles", BackupDevice::strings({p})) +
             message("DLMessageCopyItem", Value::string(p), Value::string(U + "/c"));
    return s + finish(105);
}

// Structured inputs: a mode byte and the same bytes every build.
std::string structured(size_t n, uint32_t seed)
{
    std::string s(1, char(mb2fuzz::kStructured));
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += char(seed >> 16);
    }
    return s;
}

// A message nested just past the property-list depth limit, in each form,
// amid a backup: it must end the loop.
std::string nestedMessage(bool binary)
{
    const std::string bytes = fixtures::nestedPlist(fixtures::NestedRoot::Message, 257, binary, "DLMessageDeep");
    return message("DLMessageCreateDirectory", Value::string(U + "/Snapshot")) +
           BackupDevice::uint32(uint32_t(bytes.size())) + bytes + finish();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string raw(1, char(mb2fuzz::kRaw));
    seedwriter::Seeds seeds = {
        {"whole-backup", raw + wholeBackup()},
        {"broken-uploads", raw + brokenUploads()},
        {"hostile-paths", raw + hostilePaths()},
        {"nested-binary", raw + nestedMessage(true)},
        {"nested-xml", raw + nestedMessage(false)},
    };
    for (uint32_t i = 0; i < 4; ++i)
        seeds.push_back({"structured-" + std::to_string(i), structured(512u << i, i + 1)});
    return seedwriter::writeSeeds(argc, argv, seeds);
}
