// The mobilebackup2 message loop fed what a hostile device could send (see
// mb2conversation.h for the two modes). Conversations reuse their paths, so
// downloads, copies, moves and removals meet the files uploaded before them;
// afterwards nothing outside the backup folder may have changed.

#include "backuppaths.h"
#include "mb2conversation.h"
#include "mb2link.h"
#include "mb2loop.h"
#include "mobiledevice_fake.h"
#include "tempfolder.h"

#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using devemu::BackupDevice;
using mb2fuzz::kUdid;
using plist::Value;

// Feeds one conversation at a time to the backup message loop over a socket pair. The entry point
// takes the first input byte as the mode: the rest is either sent as it stands or used by
// Conversation to build framed messages and upload streams. talk runs the loop on its own thread
// while two others play the device, one sending and one draining answers. It then checks the
// folder around the backup folder, aborts on a change, and deletes the backup folder so the next
// input starts without it.
const char kCanaryText[] = "outside the backup folder";

const char* const kNames[] = {
    "DLMessageDownloadFiles", "DLContentsOfDirectory", "DLMessageCreateDirectory", "DLMessageUploadFiles",
    "DLMessageMoveFiles",     "DLMessageMoveItems",    "DLMessageRemoveFiles",     "DLMessageRemoveItems",
    "DLMessageCopyItem",      "DLMessageGetFreeDiskSpace", "DLMessagePurgeDiskSpace", "DLMessageProcessMessage",
    "DLMessageDisconnect",    "DLMessageUnknown",
};
// The last three climb, stay and double the slash: kUdid/../aa, kUdid/./aa, kUdid//aa.
const char* const kParts[] = {"Snapshot", "aa", "0f", "f1", "f2", "Status.plist", "Info.plist", "Manifest.db",
                              "..", ".", ""};

// The folder holding the backup folder and a canary beside it.
std::string workFolder()
{
    // Made once per process. The temporary stream closes within its statement, so the canary is
    // written before the first check.
    static const std::string folder = [] {
        const std::string f = fuzzfolder::get("chatmend-fuzz-mb2");
        std::ofstream(f + "/canary") << kCanaryText;
        return f;
    }();
    return folder;
}

// Draws its choices from one provider, which yields the lowest value of a range once its bytes run
// out, so loops and recursion end.
class Conversation {
public:
    explicit Conversation(FuzzedDataProvider& in) : m_in(in) {}

    std::string path()
    {
        const auto& used = m_used;
        // Once a path is known, two draws in three repeat one; a spent provider gives 0 here and
        // goes on to a new path.
        if (!used.empty() && m_in.ConsumeIntegralInRange(0, 2) > 0)
            return used[m_in.ConsumeIntegralInRange<size_t>(0, used.size() - 1)];
        std::string p;
        switch (m_in.ConsumeIntegralInRange(0, 9)) {
        case 0: p = kUdid; break;
        case 1: p = m_in.ConsumeRandomLengthString(64); break;
        default:
            p = kUdid;
            for (int n = m_in.ConsumeIntegralInRange(1, 4); n > 0; --n)
                p += std::string("/") + m_in.PickValueInArray(kParts);
        }
        if (m_used.size() < 64)
            m_used.push_back(p);
        return p;
    }

    Value value(int depth = 0)
    {
        // Lists and dictionaries are possible at depths 0 and 1; at depth 2 the range stops at 3,
        // which bounds the recursion.
        switch (m_in.ConsumeIntegralInRange(0, depth > 1 ? 3 : 5)) {
        case 0: return Value::string(path());
        case 1: return Value::integer(m_in.ConsumeIntegral<int32_t>());
        case 2: return Value::real(m_in.ConsumeFloatingPoint<double>());
        case 3: return Value::boolean(m_in.ConsumeBool());
        case 4: {
            Value a = Value::array();
            for (int n = m_in.ConsumeIntegralInRange(0, 4); n > 0; --n)
                a.append(value(depth + 1));
            return a;
        }
        default: {
            Value d = Value::dictionary();
            for (int n = m_in.ConsumeIntegralInRange(0, 4); n > 0; --n)
                d.set(m_in.ConsumeBool() ? path() : std::string("ErrorCode"), value(depth + 1));
            return d;
        }
        }
    }

    // Elements that fit the message most of the time, anything now and then.
    void arguments(const std::string& name, Value* message)
    {
        // One message in eight gets up to three arbitrary values, or none, whatever its name.
        if (m_in.ConsumeIntegralInRange(0, 7) == 0) {
            for (int n = m_in.ConsumeIntegralInRange(0, 3); n > 0; --n)
                message->append(value());
            return;
        }
        if (name == "DLMessageDownloadFiles" || name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems") {
            Value paths = Value::array();
            for (int n = m_in.ConsumeIntegralInRange(0, 4); n > 0; --n)
                paths.append(Value::string(path()));
            message->append(paths);
        } else if (name == "DLMessageMoveFiles" || name == "DLMessageMoveItems") {
            Value moves = Value::dictionary();
            for (int n = m_in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
                // Drawn first, so the target may turn out to be this same path, which path() can
                // already repeat.
                const std::string from = path();
                moves.set(from, Value::string(path()));
            }
            message->append(moves);
        } else if (name == "DLMessageCopyItem") {
            message->append(Value::string(path()));
            message->append(Value::string(path()));
        } else if (name == "DLMessageUploadFiles") {
            // The files are not in the message: bytes() appends them as a raw stream right after
            // it.
            message->append(Value::array());
            message->append(Value::real(m_in.ConsumeFloatingPoint<double>()));
        } else if (name == "DLMessageProcessMessage") {
            Value result = Value::dictionary();
            result.set("ErrorCode", Value::integer(m_in.ConsumeIntegralInRange(-300, 300)));
            message->append(result);
        } else {
            message->append(Value::string(path()));
        }
    }

    std::string uploadStream()
    {
        std::string s;
        for (int files = m_in.ConsumeIntegralInRange(0, 3); files > 0; --files) {
            s += BackupDevice::name(m_in.ConsumeRandomLengthString(32)) + BackupDevice::name(path());
            for (int blocks = m_in.ConsumeIntegralInRange(0, 3); blocks > 0; --blocks) {
                // 12 fills three of the seven slots, so it comes up more often than the other
                // codes.
                const unsigned char code = m_in.PickValueInArray<unsigned char>({0, 6, 11, 12, 12, 12, 7});
                const std::string payload = m_in.ConsumeRandomLengthString(512);
                // In one block of sixteen the stated length has nothing to do with the payload, so
                // the reader may take later bytes for this block or wait for ones that do not
                // come.
                if (m_in.ConsumeIntegralInRange(0, 15) == 0)  // a length that lies
                    s += BackupDevice::uint32(m_in.ConsumeIntegral<uint32_t>()) + char(code) + payload;
                else
                    s += BackupDevice::block(code, payload);
            }
            // One file in four gets no closing block here and may run straight into the next name
            // or the end of the stream.
            if (m_in.ConsumeIntegralInRange(0, 3) > 0)
                s += BackupDevice::block(0, std::string());
        }
        return s + BackupDevice::uint32(0);
    }

    std::string bytes()
    {
        std::string out;
        // Each pass draws at least one byte for the switch, so the loop ends. The size is tested
        // before a piece is added, so the last one may go past 1 MiB.
        while (m_in.remaining_bytes() > 0 && out.size() < (1u << 20)) {
            switch (m_in.ConsumeIntegralInRange(0, 15)) {
            case 0:
                out += m_in.ConsumeRandomLengthString(128);
                break;
            case 1: {
                const std::string body = m_in.ConsumeRandomLengthString(128);
                out += BackupDevice::uint32(static_cast<uint32_t>(body.size())) + body;
                break;
            }
            default: {
                const std::string name = m_in.PickValueInArray(kNames);
                Value message = Value::array();
                message.append(Value::string(name));
                arguments(name, &message);
                out += mb2fuzz::frame(message);
                if (name == "DLMessageUploadFiles")
                    out += uploadStream();
            }
            }
        }
        return out;
    }

private:
    FuzzedDataProvider& m_in;
    // Paths said so far come back, so later messages reach earlier files.
    std::vector<std::string> m_used;
};

// Entries of the work folder: the backup folder and the canary only.
bool outsideUntouched(const std::string& folder)
{
    std::ifstream in(folder + "/canary");
    std::stringstream text;
    text << in.rdbuf();
    // A missing canary reads as empty text and fails here too.
    if (text.str() != kCanaryText)
        return false;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The backup folder may be absent, but another name beside the canary is a failure. The
        // loop runs to the end even then, so the directory is closed.
        ok = ok && (name == "." || name == ".." || name == "canary" || name == kUdid);
    }
    ::closedir(dir);
    return ok;
}

void talk(const std::string& bytes)
{
    mdfake::reset();
    am_device* device = mdfake::addDevice(kUdid);
    mdfake::setSessionOpen(device, true);
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    // The connection takes over fds[0]; only fds[1] is closed here.
    mdfake::setService(device, "com.apple.mobilebackup2", fds[0]);
    am_service_connection* connection = nullptr;
    AMDeviceSecureStartService(device, "com.apple.mobilebackup2", nullptr, &connection);

    // The device: everything it says, then it hangs up. Its answers are
    // drained meanwhile, or a long input fills both directions of the
    // socket and each side waits on the other.
    std::thread peer([&] {
        // Closing just the sending half afterwards gives the loop an end of input while its
        // answers can still be drained.
        BackupDevice d(fds[1]);
        d.sendRaw(bytes);
        ::shutdown(fds[1], SHUT_WR);
    });
    std::thread drain([&] {
        char sink[4096];
        while (::recv(fds[1], sink, sizeof sink, 0) > 0) {
        }
    });
    const std::string folder = workFolder();
    const std::string backupDir = folder + "/" + kUdid;
    {
        // The scope ends the loop and the link before the connection they use is invalidated.
        std::atomic<bool> stop{false};
        CMB2Link link(connection, &stop);
        CMB2MessageLoop loop(link, backupDir, kUdid);
        loop.setRetryDelayMs(0);
        loop.ParseDLMessage();
    }
    // This has to precede the joins: drain waits until the other end closes, and peer may be
    // blocked sending bytes that the loop left unread.
    AMDServiceConnectionInvalidate(connection);  // the peer sees the end of the answers
    peer.join();
    drain.join();
    ::close(fds[1]);
    if (!outsideUntouched(folder)) {
        std::fprintf(stderr, "the conversation changed %s outside the backup folder\n", folder.c_str());
        std::abort();
    }
    backuppaths::delete_dir(backupDir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // One bit decides; the others in the mode byte are ignored.
    if (data[0] & mb2fuzz::kStructured) {
        FuzzedDataProvider in(data + 1, size - 1);
        talk(Conversation(in).bytes());
    } else {
        talk(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
