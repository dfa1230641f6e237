/*
 * Backs up a device through its mobilebackup2 service on a thread of its own. BackupStart() stores
 * the device and target and launches BackupExecute(), which calls run() and afterwards closes the
 * connection and session whatever the outcome. run() connects, starts the service, agrees on
 * versions, writes Info.plist, requests the backup and hands over to the message loop.
 * WriteInfoPlist() has to precede the request, since it sets the UDID and backup folder that the
 * later steps use. The caller's side and the thread share the stop and running flags, the last
 * error and, under m_dirLock, the folder.
 */
#include "DeviceBackup.h"

#include "backuppaths.h"
#include "filemanager.h"
#include "fileutil.h"
#include "iosconnect.h"
#include "mb2link.h"
#include "mb2loop.h"
#include "mobiledevice.h"
#include "plistvalue.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using plist::Value;

// Looked up in /iTunes_Control/iTunes/ on the device and embedded in Info.plist; those that cannot
// be read are left out.
const char* const kiTunesControlFileNames[] = {
    "ApertureAlbumPrefs", "IC-Info.sidb",      "IC-Info.sidv",       "PhotosFolderAlbums",  "PhotosFolderName",
    "PhotosFolderPrefs",  "iPhotoAlbumPrefs", "iTunesApplicationIDs", "iTunesPrefs",         "iTunesPrefs.plist",
};

// Why a backup did not complete (LastError).
enum {
    // run() also passes on other non-zero results of the message loop, so the last error is not
    // limited to these values.
    kErrConnect = -100,
    kErrService = -101,
    kErrVersion = -102,
    kErrInfoPlist = -103,
    kErrRequest = -104,
    kErrLoop = -105,
    kErrNotFinished = -106,
    kErrStopped = -107,
};

// A UDID names a folder: letters, digits and "-" only.
bool safeUdid(const std::string& udid)
{
    // The device supplies this text and it is appended to the target path, so "/" or ".." must not
    // get through.
    if (udid.empty() || udid.size() > 64)
        return false;
    // The cast matters because isalnum() is undefined for negative char values.
    for (char c : udid)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
            return false;
    return true;
}

// Messages are arrays with their name as the first element; callers append the rest.
Value message(const char* name)
{
    Value m = Value::array();
    m.append(Value::string(name));
    return m;
}

}  // namespace

CDeviceBackup::CDeviceBackup() = default;

CDeviceBackup::~CDeviceBackup()
{
    // The thread works on this object, so it is asked to stop and waited for before the members go
    // away.
    m_stopRequested = true;
    Join();
}

IBackup* CDeviceBackup::CreateBackupObject()
{
    return new CDeviceBackup;
}

bool CDeviceBackup::BackupStart(void* device, const char* target)
{
    // One backup at a time: a second start is refused until the thread has cleared m_running.
    if (!device || !target || m_running)
        return false;
    Join();  // the thread of an earlier backup has ended; collect it
    // Only the pointer is kept, so the device must stay valid until the thread has ended.
    m_device = static_cast<am_device*>(device);
    m_target = target;
    m_stopRequested = false;
    m_lastError = 0;
    // Set before the thread exists; set afterwards, it could overwrite the false of a thread that
    // had already finished.
    m_running = true;
    m_thread = std::thread([this] { BackupExecute(this); });
    return true;
}

bool CDeviceBackup::BackupStop()
{
    // Only raises the flag and returns at once. The backup may still be running; Join() waits for
    // its end.
    m_stopRequested = true;
    return true;
}

void CDeviceBackup::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::string CDeviceBackup::GetBackup()
{
    // The thread sets the folder while others may ask for it, so a copy is made under the lock.
    std::lock_guard<std::mutex> guard(m_dirLock);
    return m_backupDir;
}

void CDeviceBackup::setBackupDir(const std::string& dir)
{
    std::lock_guard<std::mutex> guard(m_dirLock);
    m_backupDir = dir;
}

void* CDeviceBackup::BackupExecute(void* self)
{
    // Linux allows 15 characters for a thread name and refuses longer ones; this one has 13.
    pthread_setname_np(pthread_self(), "mobilebackup2");
    CDeviceBackup* b = static_cast<CDeviceBackup*>(self);
    const int rc = b->run();
    // run() returns from many places without closing anything, so the cleanup for all of them is
    // here.
    if (b->m_connection) {
        AMDServiceConnectionInvalidate(b->m_connection);
        b->m_connection = nullptr;
    }
    AMDeviceStopSession(b->m_device);
    AMDeviceDisconnect(b->m_device);
    b->m_lastError = rc;
    // Cleared last, so the connection is closed and the result stored before a new backup can be
    // accepted.
    b->m_running = false;
    return nullptr;
}

bool CDeviceBackup::ios_connect()
{
    // The "::" picks the free function; without it the method would call itself.
    return ::ios_connect(m_device);
}

// Each step says how it went; the first failure ends the backup (the thread
// body then disconnects).
bool CDeviceBackup::connectDevice()
{
    if (AMDeviceStartSession(m_device) != 0) {
        AMDeviceStopSession(m_device);
        AMDeviceDisconnect(m_device);
    }
    AMDeviceConnect(m_device);
    // Each result includes the one before it, so a step is not tried after an earlier one failed,
    // and a message appears only for a step that was reached.
    const bool paired = AMDeviceIsPaired(m_device) == 1;
    std::printf(paired ? "device is paired\n" : "device is not paired\n");
    const bool valid = paired && AMDeviceValidatePairing(m_device) == 0;
    if (paired)
        std::printf(valid ? "device is validete paired\n" : "device is not validete paired\n");
    const bool session = valid && AMDeviceStartSession(m_device) == 0;
    if (valid)
        std::printf(session ? "device start session \n" : "device canot start session\n");
    std::fflush(stdout);
    return session;
}

int CDeviceBackup::run()
{
    if (!connectDevice())
        return kErrConnect;
    // The secure context is asked for only once the service has started; a connection that has one
    // is refused.
    if (AMDeviceSecureStartService(m_device, "com.apple.mobilebackup2", nullptr, &m_connection) != 0 ||
        AMDServiceConnectionGetSecureIOContext(m_connection)) {
        std::printf("could not start the backup service\n");
        return kErrService;
    }
    CMB2Link link(m_connection, &m_stopRequested);
    Value first;
    std::string name;
    if (link.receiveMessage(&first, &name) != CMB2Link::kOk || name != "DLMessageVersionExchange" ||
        first.size() < 2 || !first.elements()[1].is(Value::Type::Integer))
        return kErrVersion;
    // The answer names the major version the device offered.
    Value ok = message("DLMessageVersionExchange");
    ok.append(Value::string("DLVersionsOk"));
    ok.append(Value::integer(first.elements()[1].integer()));
    size_t size = 0;
    if (!link.sendMessage(ok, &size))
        return kErrVersion;
    std::printf("sent mobile backup plist %d bytes\n", static_cast<int>(size));
    if (link.receiveMessage(&first, &name) != CMB2Link::kOk || name != "DLMessageDeviceReady")
        return kErrVersion;
    double version = 0;
    if (VersionExchange(version) != 0)
        return kErrVersion;
    // Last look at the flag before anything is written to the target folder.
    if (m_stopRequested)
        return kErrStopped;
    // Must come before the request and the loop: it sets m_udid, which both use, and the folder
    // GetBackup() returns.
    if (WriteInfoPlist(m_target.c_str()) != 0)
        return kErrInfoPlist;
    std::printf("Requesting backup from device...\n");
    std::fflush(stdout);
    if (!SendRestoreRequest("Backup", 0, nullptr))
        return kErrRequest;

    CMB2MessageLoop loop(link, GetBackup(), m_udid);
    loop.setRetryDelayMs(m_retryDelayMs);
    loop.setProgressListener([this](double p) {
        m_progress = p;
        if (m_onProgress)
            m_onProgress(p);
    });
    const int result = loop.ParseDLMessage();
    // A requested stop takes precedence, so a loop that ended because of it is not reported as
    // some other failure.
    if (result != 0)
        return m_stopRequested ? kErrStopped : (result == CMB2MessageLoop::kNoResult ? kErrLoop : result);

    Value status;
    const Value* state = nullptr;
    std::string bytes;
    // The loop's success alone is not enough: the backup counts as complete only when Status.plist
    // in the folder says "finished". An unreadable or damaged file counts as not finished.
    if (ReadRegularFile((GetBackup() + "/Status.plist").c_str(), &bytes, plist::kMaxFileBytes) &&
        plist::parse(bytes, &status) && (state = status.find("SnapshotState")) &&
        state->text() == "finished") {
        m_completed = true;
        m_progress = 100.0;
        return 0;
    }
    return kErrNotFinished;
}

int CDeviceBackup::VersionExchange(double& version)
{
    CMB2Link link(m_connection, &m_stopRequested);
    Value hello = Value::dictionary();
    hello.set("MessageName", Value::string("Hello"));
    Value versions = Value::array();
    // Both versions are offered as reals. The chosen one is read with real(), which gives 0 for a
    // value of another type.
    versions.append(Value::real(2.0));
    versions.append(Value::real(2.1));
    hello.set("SupportedProtocolVersions", versions);
    Value m = message("DLMessageProcessMessage");
    m.append(hello);
    if (!link.sendMessage(m))
        return -1;
    Value answer;
    std::string name;
    if (link.receiveMessage(&answer, &name) != CMB2Link::kOk || answer.size() < 2 ||
        !answer.elements()[1].is(Value::Type::Dictionary))
        return -1;
    const Value& reply = answer.elements()[1];
    const Value* code = reply.find("ErrorCode");
    // A reply without an error code counts as a failure.
    const int error = code ? static_cast<int>(code->integer()) : -1;
    if (error != 0) {
        std::printf("Could not perform backup protocol version exchange, error code %d\n", error);
        return error;
    }
    if (const Value* v = reply.find("ProtocolVersion"))
        version = v->real();
    return 0;
}

// Needs m_udid to be set. The password is used only when withOptions is non-zero; run() passes 0,
// so its request carries no Options. True means the request was sent, not that the device accepted
// it.
bool CDeviceBackup::SendRestoreRequest(const char* name, int withOptions, const char* password)
{
    Value request = Value::dictionary();
    request.set("MessageName", Value::string(name));
    request.set("SourceIdentifier", Value::string(m_udid));
    request.set("TargetIdentifier", Value::string(m_udid));
    if (withOptions) {
        Value options = Value::dictionary();
        if (password)
            options.set("Password", Value::string(password));
        options.set("RestoreDontCopyBackup", Value::boolean(true));
        request.set("Options", options);
    }
    Value m = message("DLMessageProcessMessage");
    m.append(request);
    return CMB2Link(m_connection, &m_stopRequested).sendMessage(m);
}

bool CDeviceBackup::GetDeviceInfo(const char* key, std::string& value)
{
    // Each call makes its own connection and ends it below. If that fails, value is left
    // untouched.
    if (!ios_connect())
        return false;
    plist::Value* v = nullptr;
    int rc = AMDeviceCopyValueWithError(m_device, nullptr, key, &v);
    // A value reported as missing is asked for once more after 200 ms; other errors are not
    // retried.
    if (rc == kAMDMissingValueError) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rc = AMDeviceCopyValueWithError(m_device, nullptr, key, &v);
    }
    // The text is copied before v is released. A value that is not a string gives an empty one.
    if (rc == kAMDSuccess && v)
        value = v->is(Value::Type::String) ? v->text() : std::string();
    AMDeviceReleaseValue(v);
    AMDeviceStopSession(m_device);
    AMDeviceDisconnect(m_device);
    return rc == kAMDSuccess;
}

int CDeviceBackup::WriteInfoPlist(const char* target)
{
    // Gives an empty string when the device does not answer. Most entries below are then written
    // empty, while ICCID, IMEI and the phone number are left out.
    auto info = [this](const char* key) {
        std::string value;
        GetDeviceInfo(key, value);
        return value;
    };
    Value dict = Value::dictionary();
    dict.set("Build Version", Value::string(info("BuildVersion")));
    const std::string deviceName = info("DeviceName");
    dict.set("Device Name", Value::string(deviceName));
    dict.set("Display Name", Value::string(deviceName));
    dict.set("GUID", Value::string("---"));
    for (const char* key : {"ICCID", "IMEI"}) {
        const std::string v = info(key);
        if (!v.empty())
            dict.set(key, Value::string(v));
    }
    // write() refuses a fraction of a second in XML, so this must be a whole number or no
    // Info.plist is written.
    dict.set("Last Backup Date", Value::date(nowSince2001()));
    const std::string phone = info("PhoneNumber");
    if (!phone.empty())
        dict.set("Phone Number", Value::string(phone));
    dict.set("Product Type", Value::string(info("ProductType")));
    dict.set("Product Version", Value::string(info("ProductVersion")));
    dict.set("Serial Number", Value::string(info("SerialNumber")));
    m_udid = info("UniqueDeviceID");
    // With an expected UDID set, a different device is refused before anything in the target
    // folder is touched.
    if (!safeUdid(m_udid) || (!m_expectedUdid.empty() && m_udid != m_expectedUdid)) {
        std::printf("the device gave an unusable UniqueDeviceID\n");
        return -1;
    }
    dict.set("Target Identifier", Value::string(m_udid));
    dict.set("Target Type", Value::string("Device"));
    dict.set("Unique Identifier", Value::string(m_udid));

    const std::string folder = std::string(target) + "/" + m_udid;
    // Status.plist goes together with a leftover Snapshot folder, since run() judges the new
    // backup by that file.
    if (backuppaths::is_dir(folder + "/Snapshot")) {
        backuppaths::delete_dir(folder + "/Snapshot");
        ::unlink((folder + "/Status.plist").c_str());
    }
    // An existing folder is fine. Only the last level is created, so the target itself must exist
    // already.
    if (::mkdir(folder.c_str(), 0700) != 0 && !backuppaths::is_dir(folder))
        return -1;
    setBackupDir(folder);

    Value files = Value::dictionary();
    FileManager fm;
    // The handle travels as a long, which holds a pointer on 64-bit Linux.
    fm.SetDeviceHandle(reinterpret_cast<long>(m_device));
    fm.StartAFCService();
    std::string bytes;
    if (fm.ReadFile("/Books/iBooksData2.plist", &bytes))
        files.set("iBooks Data 2", Value::data(bytes));
    for (const char* name : kiTunesControlFileNames)
        if (fm.ReadFile(std::string("/iTunes_Control/iTunes/") + name, &bytes))
            files.set(name, Value::data(bytes));
    dict.set("iTunes Files", files);
    Value settings = Value::dictionary();
    settings.set("LibraryApplications", Value::array());
    settings.set("SyncedApplications", Value::array());
    dict.set("iTunes Settings", settings);
    dict.set("iTunes Version", Value::string("10.5.2"));

    std::string xml;
    if (!plist::write(dict, plist::Format::Xml, &xml))
        return -1;
    backuppaths::BackupFolder dir(folder, false);
    int fd = -1;
    if (dir.createFile({"Info.plist"}, &fd) != 0)
        return -1;
    bool written = true;
    // write() may take fewer bytes than offered: if 4096 of 10000 are accepted, the next call
    // offers the remaining 5904. A result of 0 or less ends the loop as a failure.
    for (size_t done = 0; written && done < xml.size();) {
        const ssize_t n = ::write(fd, xml.data() + done, xml.size() - done);
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    // close() stands first so that it runs even after a failed write; its own error also counts as
    // a failure.
    written = ::close(fd) == 0 && written;
    return written ? 0 : -1;
}
