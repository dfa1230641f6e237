/*
 * Serves a device that drives its own backup: the device sends requests, and this side carries
 * them out in the backup folder and answers each with a status. ParseDLMessage receives a message,
 * picks the handler by name and repeats until the device reports its result, disconnects, or the
 * link or a stop ends it. Handlers turn device paths into path parts with mapPath or mapDevicePath
 * before m_folder touches the disk. A handler's bool tells whether the link still works, while
 * file errors travel to the device inside the status. m_broken marks an upload stream that can no
 * longer be followed.
 */
#include "mb2loop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const char kEmptyParameterString[] = "___EmptyParameterString___";
const uint32_t kMaxName = 4096;
enum { kBlockSuccess = 0, kBlockLocalError = 6, kBlockDeviceError = 11, kBlockData = 12 };

using plist::Value;

const Value* element(const Value& message, size_t i)
{
    // Null for a missing element, so a message shorter than expected is not read past its end.
    return i < message.elements().size() ? &message.elements()[i] : nullptr;
}

bool isDescriptionFile(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Lower-casing makes "U/Info.plist" and "U/INFO.PLIST" both match. The unsigned char parameter
    // matters because tolower is undefined for negative values, which bytes above 127 can be as
    // plain char.
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return std::tolower(c); });
    return last == "info.plist";
}

std::string errorText(int err)
{
    return std::strerror(err);
}

}  // namespace

// Only a missing file keeps a code of its own, so the device can tell it from other failures.
int CMB2MessageLoop::statusFor(int err)
{
    return err == ENOENT ? kStatusNotFound : kStatusFileError;
}

double nowSince2001()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The constant is the Unix time at the start of 2001, the epoch of property list dates: Unix
    // time 978307260 becomes 60.0.
    return double(std::chrono::duration_cast<std::chrono::seconds>(now).count()) - 978307200.0;
}

CMB2MessageLoop::CMB2MessageLoop(CMB2Link& link, const std::string& backupDir, const std::string& udid)
    : m_link(link), m_folder(backupDir, true), m_udid(udid)
{
}

bool CMB2MessageLoop::mapPath(const Value& path, std::vector<std::string>* parts) const
{
    // A value that is not a string fails here, and the handlers turn that into EINVAL.
    return path.is(Value::Type::String) && backuppaths::mapDevicePath(path.text(), m_udid, parts);
}

int CMB2MessageLoop::ParseDLMessage()
{
    // Stays kNoResult until the device sends its process message; each early exit returns that
    // value, so it means the backup ended without a verdict.
    int result = kNoResult;
    while (!m_link.stopRequested() && !m_broken) {
        Value message;
        std::string name;
        const CMB2Link::Status s = m_link.receiveMessage(&message, &name);
        if (s != CMB2Link::kOk)
            return kNoResult;
        bool ok = true;
        const Value empty;
        // A missing argument becomes an invalid Value rather than an error here; the handlers
        // check the type and answer the device themselves.
        const Value& e1 = element(message, 1) ? *element(message, 1) : empty;
        const Value& e2 = element(message, 2) ? *element(message, 2) : empty;
        if (name.empty()) {
            std::printf("Device is not ready yet. Going to try again in 2 seconds...\n");
            std::fflush(stdout);
            // Sleeps in steps of at most 50 ms so a stop is noticed soon: a delay of 120 ms is
            // slept as 50, 50 and 20.
            for (int waited = 0; waited < m_retryDelayMs && !m_link.stopRequested(); waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, m_retryDelayMs - waited)));
        } else if (name == "DLMessageDownloadFiles") {
            ok = SendFileToDevice(e1);
        } else if (name == "DLContentsOfDirectory") {
            ok = SendListDirectory(e1);
        } else if (name == "DLMessageCreateDirectory") {
            ok = CreateDirectory(e1);
        } else if (name == "DLMessageUploadFiles") {
            ok = RecvFileFromDevice();
            // Progress is passed on only after the files are received and the answer is sent, and
            // only when the device gave it as a real number.
            if (ok && e2.is(Value::Type::Real) && m_onProgress)
                m_onProgress(e2.real());
        } else if (name == "DLMessageMoveFiles" || name == "DLMessageMoveItems") {
            ok = MoveItems(e1);
        } else if (name == "DLMessageRemoveFiles" || name == "DLMessageRemoveItems") {
            ok = RemoveItems(e1);
        } else if (name == "DLMessageCopyItem") {
            ok = CopyItem(e1, e2);
        } else if (name == "DLMessageGetFreeDiskSpace") {
            ok = SendFreeDiskSpace();
        } else if (name == "DLMessagePurgeDiskSpace") {
            // The refusal is an ordinary answer: ok reflects only whether it was sent, so the
            // backup goes on.
            ok = SendStatusResponse(-1, "Operation not supported", kEmptyDictionary);
        } else if (name == "DLMessageProcessMessage") {
            result = 0;
            if (const Value* code = e1.find("ErrorCode"))
                result = static_cast<int>(code->integer());
            const Value* description = e1.find("ErrorDescription");
            // The text is looked at only for a nonzero code, so a successful result is never
            // turned into a password error by its description.
            if (result != 0 && description && description->text().find("Invalid password") != std::string::npos)
                result = kInvalidPassword;
            std::printf("send Disconnect Message");
            Value disconnect = Value::array();
            disconnect.append(Value::string("DLMessageDisconnect"));
            disconnect.append(Value::string(kEmptyParameterString));
            size_t size = 0;
            if (!m_link.sendMessage(disconnect, &size))
                return result == 0 ? kInvalidPassword : result;
            std::printf("sent mobile backup plist %d bytes\n", static_cast<int>(size));
            std::fflush(stdout);
            return result;
        } else if (name == "DLMessageDisconnect") {
            return result;
        }
        // False means the link failed or the upload stream was lost. A request refused for a file
        // error was answered and does not end the loop.
        if (!ok)
            return kNoResult;
    }
    return m_broken ? kNoResult : result;
}

// --- responses -------------------------------------------------------------

bool CMB2MessageLoop::SendStatusResponse(int code, const std::string& text, int kind, const std::string& path,
                                         const std::string& error)
{
    Value third;
    // The kind selects the fourth element of the answer: the placeholder string for
    // kEmptyParameter, an empty dictionary for kEmptyDictionary, and for any other value a
    // dictionary that maps path to an error entry with kind as its code.
    if (kind == kEmptyParameter) {
        third = Value::string(kEmptyParameterString);
    } else {
        third = Value::dictionary();
        if (kind != kEmptyDictionary) {
            Value detail = Value::dictionary();
            detail.set("DLFileErrorCode", Value::integer(kind));
            detail.set("DLFileErrorString", Value::string(error));
            third.set(path, detail);
        }
    }
    Value message = Value::array();
    message.append(Value::string("DLMessageStatusResponse"));
    message.append(Value::integer(code));
    // An empty text goes out as the placeholder string, so the third element is never an empty
    // string.
    message.append(Value::string(text.empty() ? kEmptyParameterString : text));
    message.append(third);
    return m_link.sendMessage(message);
}

bool CMB2MessageLoop::SendStatusWithValue(int code, const Value& value)
{
    Value message = Value::array();
    message.append(Value::string("DLMessageStatusResponse"));
    message.append(Value::integer(code));
    message.append(Value::string(kEmptyParameterString));
    message.append(value);
    return m_link.sendMessage(message);
}

bool CMB2MessageLoop::SendErrorStatus(int err, int kind)
{
    return SendStatusResponse(statusFor(err), errorText(err), kind);
}

// --- download --------------------------------------------------------------

bool CMB2MessageLoop::sendBlock(unsigned char code, const char* payload, size_t length)
{
    std::string block;
    block.reserve(5 + length);
    // The length counts the code byte too. An empty success block is 00 00 00 01 00, and a full
    // data block of 131072 bytes carries 131073.
    const uint32_t n = static_cast<uint32_t>(length + 1);
    block += char(n >> 24);
    block += char(n >> 16);
    block += char(n >> 8);
    block += char(n);
    block += char(code);
    block.append(payload, length);
    return m_link.sendRaw(block.data(), block.size());
}

// Streams an open file as data blocks; *err is set when reading fails.
bool CMB2MessageLoop::sendFile(int fd, int* err)
{
    *err = 0;
    char buffer[128 * 1024];
    for (;;) {
        // A read error still returns true, because the link is fine and the caller must close the
        // file's stream with an error block. False is kept for a failed send.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = errno;
            return true;
        }
        if (n == 0)
            return true;
        if (!sendBlock(kBlockData, buffer, static_cast<size_t>(n)))
            return false;
    }
}

bool CMB2MessageLoop::SendFileToDevice(const Value& paths)
{
    // One failure does not stop the list. The final status has room for a single error entry, so a
    // later failure overwrites an earlier one.
    int failedCode = 0;
    std::string failedPath, failedText;
    const std::vector<Value> none;
    const std::vector<Value>& list = paths.is(Value::Type::Array) ? paths.elements() : none;
    for (const Value& path : list) {
        const std::string devicePath = path.is(Value::Type::String) ? path.text() : std::string();
        if (devicePath.empty()) {
            // A zero-length name would end the stream: nothing is sent for it.
            failedCode = kStatusFileError;
            failedPath.clear();
            failedText = errorText(EINVAL);
            continue;
        }
        // The name goes out before the file is opened, so the device can match even a failed open
        // to the file it asked for.
        if (!m_link.sendUint32(static_cast<uint32_t>(devicePath.size())) ||
            !m_link.sendRaw(devicePath.data(), devicePath.size()))
            return false;
        std::vector<std::string> parts;
        int fd = -1;
        int err = mapPath(path, &parts) ? m_folder.openFile(parts, &fd) : EINVAL;
        if (err == 0) {
            if (!sendFile(fd, &err)) {
                ::close(fd);
                return false;
            }
            ::close(fd);
        }
        // Covers a failed mapping, a failed open and a read error after some data blocks were
        // sent. The error block takes the place of the success block, so each name is followed by
        // exactly one closing block.
        if (err != 0) {
            const std::string text = errorText(err);
            std::fprintf(stderr, "%s: %s\n", devicePath.c_str(), text.c_str());
            failedCode = statusFor(err);
            failedPath = devicePath;
            failedText = text;
            if (!sendBlock(kBlockLocalError, text.data(), text.size()))
                return false;
            continue;
        }
        if (!sendBlock(kBlockSuccess, nullptr, 0))
            return false;
    }
    // A zero in place of the next name's length ends the stream. It is sent even when the request
    // was not an array, and must come before the status.
    if (!m_link.sendUint32(0))
        return false;
    if (!paths.is(Value::Type::Array))
        return SendErrorStatus(EINVAL, kEmptyDictionary);
    if (failedCode != 0)
        return SendStatusResponse(kStatusMultiStatus, "Multi status", failedCode, failedPath, failedText);
    return SendStatusResponse(kStatusOk, std::string(), kEmptyDictionary);
}

// --- upload ----------------------------------------------------------------

bool CMB2MessageLoop::ReceiveFileName(std::string* name, bool* tooLong, bool* end)
{
    name->clear();
    *tooLong = false;
    uint32_t length = 0;
    if (m_link.receiveUint32(&length) != CMB2Link::kOk)
        return false;
    *end = length == 0;
    // The bytes of an overlong name are still consumed, as the next field could not be found
    // otherwise. At 4097 bytes the name stays empty and the return is true: the file is refused,
    // but the stream goes on.
    if (length > kMaxName) {
        *tooLong = true;
        return m_link.skip(length) == CMB2Link::kOk;
    }
    name->resize(length);
    return length == 0 || m_link.receiveExact(&(*name)[0], length) == CMB2Link::kOk;
}

bool CMB2MessageLoop::RecvFileFromDevice()
{
    int failedErr = 0;
    std::string failedPath;
    for (;;) {
        std::string deviceName, backupName;
        bool tooLong = false, end = false;
        // The device's own name is read only to stay in step with the stream; the file is stored
        // under the second name. A zero length for either name ends the upload.
        if (!ReceiveFileName(&deviceName, &tooLong, &end))
            return m_broken = true, false;
        if (end)
            break;
        if (!ReceiveFileName(&backupName, &tooLong, &end))
            return m_broken = true, false;
        if (end)
            break;
        std::vector<std::string> parts;
        // An empty part list names no file inside the backup folder, so it is refused like a path
        // that does not map.
        const bool mapped = !tooLong && backuppaths::mapDevicePath(backupName, m_udid, &parts) && !parts.empty();

        uint32_t length = 0;
        if (m_link.receiveUint32(&length) != CMB2Link::kOk)
            return m_broken = true, false;
        if (length == 0)
            break;  // the stream ends before this file's data
        int fd = -1;
        // After a failed open or mapping the loop below still reads the file's blocks and drops
        // them, so the files after it can be received.
        int err = mapped ? m_folder.createFile(parts, &fd) : EINVAL;
        // A file cut short (a stop, a broken link, a failed write) is not
        // left in the backup as if it were whole.
        const auto discard = [&] {
            if (fd < 0)
                return;
            ::close(fd);
            fd = -1;
            m_folder.remove(parts);
        };
        bool streamEnded = false;
        for (;;) {
            unsigned char code = 0;
            if (m_link.receiveExact(&code, 1) != CMB2Link::kOk) {
                discard();
                return m_broken = true, false;
            }
            // Both places that read a length leave the loop on zero, so this can't wrap. A length
            // of 5 is the code byte and 4 bytes of payload.
            const uint64_t payload = length - 1;
            CMB2Link::Status s = CMB2Link::kOk;
            if (code == kBlockData) {
                char buffer[64 * 1024];
                for (uint64_t left = payload; left > 0 && s == CMB2Link::kOk;) {
                    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
                    s = m_link.receiveExact(buffer, n);
                    left -= n;
                    // Repeats until the chunk is written, as write may take only part of it. Once
                    // err is set the chunks are received but not written, which also keeps write
                    // from being called when no file is open.
                    for (size_t done = 0; s == CMB2Link::kOk && err == 0 && done < n;) {
                        const ssize_t w = ::write(fd, buffer + done, n - done);
                        if (w < 0 && errno == EINTR)
                            continue;
                        // A write that takes nothing is turned into EIO, or this loop would never
                        // end.
                        if (w <= 0)
                            err = w < 0 ? errno : EIO;
                        else
                            done += static_cast<size_t>(w);
                    }
                }
            } else if (code == kBlockDeviceError) {
                // At most 4096 bytes of the text are kept and the rest is skipped: a payload of
                // 5000 stores 4096 and discards 904.
                std::string text(static_cast<size_t>(std::min<uint64_t>(payload, 4096)), '\0');
                s = text.empty() ? CMB2Link::kOk : m_link.receiveExact(&text[0], text.size());
                if (s == CMB2Link::kOk)
                    s = m_link.skip(payload - text.size());
                std::printf("Received an error message from device: %s\n", text.c_str());
                std::fflush(stdout);
            } else {
                s = m_link.skip(payload);  // the end of a file, or a block this side does not know
            }
            if (s != CMB2Link::kOk) {
                discard();
                return m_broken = true, false;
            }
            // Any block but data closes the file. The next length then belongs to a new name, so
            // it is left for the outer loop.
            if (code != kBlockData)
                break;
            if (m_link.receiveUint32(&length) != CMB2Link::kOk) {
                discard();
                return m_broken = true, false;
            }
            if (length == 0) {
                // A zero length after a data block ends the whole upload, not just this file. The
                // flag carries that past the closing of the file to the outer loop.
                streamEnded = true;
                break;
            }
        }
        if (err != 0)
            discard();
        // close can report a write error that write itself did not, so the file is removed then
        // too. After discard the descriptor is -1, which keeps it from being closed twice.
        if (fd >= 0 && ::close(fd) != 0 && err == 0) {
            err = errno;
            m_folder.remove(parts);
        }
        if (err != 0) {
            std::fprintf(stderr, "%s: %s\n", backupName.c_str(), errorText(err).c_str());
            // The upload continues past a failed file, and only the last failure is kept for the
            // answer.
            failedErr = err;
            failedPath = backupName;
        }
        if (streamEnded || m_link.stopRequested())
            break;
    }
    // Unlike a download, which answers a failure with the multi status, the failure's own code is
    // used both as the main code and in the entry for the path.
    if (failedErr != 0)
        return SendStatusResponse(statusFor(failedErr), errorText(failedErr), statusFor(failedErr), failedPath,
                                  errorText(failedErr));
    return SendStatusResponse(kStatusOk, std::string(), kEmptyDictionary);
}

// --- folders and files -----------------------------------------------------

bool CMB2MessageLoop::SendListDirectory(const Value& path)
{
    std::vector<std::string> parts;
    std::vector<backuppaths::BackupFolder::Entry> entries;
    const int err = mapPath(path, &parts) ? m_folder.list(parts, &entries) : EINVAL;
    if (err != 0)
        return SendErrorStatus(err, kEmptyDictionary);
    // One time is taken for the whole listing and given to each entry as its modification date;
    // the files' real dates are not sent.
    const double now = nowSince2001();
    Value listing = Value::dictionary();
    for (const auto& entry : entries) {
        Value attributes = Value::dictionary();
        attributes.set("DLFileModificationDate", Value::date(now));
        attributes.set("DLFileSize", Value::integer(entry.size));
        attributes.set("DLFileType", Value::string(entry.folder ? "DLFileTypeDirectory" : "DLFileTypeRegular"));
        listing.set(entry.name, attributes);
    }
    return SendStatusWithValue(kStatusOk, listing);
}

bool CMB2MessageLoop::CreateDirectory(const Value& path)
{
    // A request for the folder named by the UDID itself succeeds without touching the disk.
    if (path.is(Value::Type::String) && path.text() == m_udid)
        return SendStatusResponse(kStatusOk, std::string(), kEmptyParameter);
    std::vector<std::string> parts;
    const int err = mapPath(path, &parts) ? m_folder.makeFolder(parts) : EINVAL;
    if (err != 0)
        return SendErrorStatus(err, kEmptyParameter);
    return SendStatusResponse(kStatusOk, std::string(), kEmptyParameter);
}

bool CMB2MessageLoop::MoveItems(const Value& pairs)
{
    if (!pairs.is(Value::Type::Dictionary))
        return SendErrorStatus(EINVAL, kEmptyDictionary);
    // Each key is a source and its value the destination. The first failure ends the loop and is
    // answered at once; moves already made are not undone.
    for (const auto& pair : pairs.items()) {
        std::vector<std::string> from, to;
        const int err = mapPath(Value::string(pair.first), &from) && mapPath(pair.second, &to)
                            ? m_folder.move(from, to)
                            : EINVAL;
        if (err != 0)
            return SendErrorStatus(err, kEmptyDictionary);
    }
    return SendStatusResponse(kStatusOk, std::string(), kEmptyDictionary);
}

bool CMB2MessageLoop::RemoveItems(const Value& paths)
{
    if (!paths.is(Value::Type::Array))
        return SendErrorStatus(EINVAL, kEmptyDictionary);
    for (const Value& path : paths.elements()) {
        // The backup's description file stays whatever the device asks.
        if (path.is(Value::Type::String) && isDescriptionFile(path.text()))
            continue;
        std::vector<std::string> parts;
        // The first failure ends the request, with the items before it already gone. The status
        // names no path, so the device learns the error but not which item caused it.
        const int err = mapPath(path, &parts) ? m_folder.remove(parts) : EINVAL;
        if (err != 0)
            return SendErrorStatus(err, kEmptyDictionary);
    }
    return SendStatusResponse(kStatusOk, std::string(), kEmptyDictionary);
}

bool CMB2MessageLoop::CopyItem(const Value& from, const Value& to)
{
    std::vector<std::string> src, dst;
    // Both paths must map before anything is copied; if either does not, the answer is EINVAL and
    // the folder is untouched.
    const int err = mapPath(from, &src) && mapPath(to, &dst) ? m_folder.copy(src, dst) : EINVAL;
    if (err != 0)
        return SendErrorStatus(err, kEmptyDictionary);
    return SendStatusResponse(kStatusOk, std::string(), kEmptyDictionary);
}

bool CMB2MessageLoop::SendFreeDiskSpace()
{
    // The free space takes the place of the dictionary in the status answer, as a plain integer.
    return SendStatusWithValue(kStatusOk, Value::integer(m_folder.freeBytes()));
}
