#include "cdevicebackupuselib.h"

#include "fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

CDeviceBackupUseLib g_DeviceBackup;

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasMarker(const std::string& folder)
{
    struct stat st;
    return ::lstat((folder + "/" + CDeviceBackupUseLib::keptMarker()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool writeMarker(const std::string& folder, const std::string& udid)
{
    const std::string path = folder + "/" + CDeviceBackupUseLib::keptMarker();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = udid + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// rename(2) that never replaces an existing folder.
bool moveFolder(const std::string& from, const std::string& to)
{
    if (exists(to)) {
        std::printf("not renaming %s: %s exists\n", from.c_str(), to.c_str());
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        std::printf("rename %s to %s failed: %s\n", from.c_str(), to.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

struct Folders {
    explicit Folders(const std::string& udid)
        : root(GetAppDataPath()), user(root + udid), kept(root + "Corvane_" + udid), aside(root + udid + "_user")
    {
    }
    std::string root, user, kept, aside;
};

}  // namespace

// The context handed to the library: which backup a report belongs to.
struct CDeviceBackupUseLib::Report {
    CDeviceBackupUseLib* owner;
    uint64_t generation;
};

CDeviceBackupUseLib::CDeviceBackupUseLib() = default;

CDeviceBackupUseLib::~CDeviceBackupUseLib()
{
    abandonCurrent();
}

// Deletes the library object (which stops and waits for it, so no report
// comes later) and puts the folders back if its end was not reported.
void CDeviceBackupUseLib::abandonCurrent()
{
    if (m_backup)
        BackUpDelete(m_backup);
    m_backup = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    settleLocked(m_generation);
}

void CDeviceBackupUseLib::settleLocked(uint64_t gen)
{
    if (m_settled || gen != m_generation || m_udid.empty())
        return;
    m_settled = true;
    const Folders f(m_udid);
    // The library's folder is the kept copy again; then the user's backup returns.
    if (exists(f.user) && !moveFolder(f.user, f.kept))
        return;  // the user's backup stays aside; the next start puts it right
    if (exists(f.aside))
        moveFolder(f.aside, f.user);
}

// Sets the user's backup aside and brings the kept copy to U. False (with
// every folder as it was) when that cannot be done safely.
bool CDeviceBackupUseLib::arrangeFolders(const std::string& udid)
{
    const Folders f(udid);
    createPathA(f.root.c_str());
    // A run that was cut short left the kept copy at U and the user's backup aside.
    if (exists(f.user) && hasMarker(f.user) && !exists(f.kept) && !moveFolder(f.user, f.kept))
        return false;
    if (exists(f.aside) && !exists(f.user) && !moveFolder(f.aside, f.user))
        return false;
    if (exists(f.user) && hasMarker(f.user))
        return false;  // two kept copies: leave both to the user
    // U is now the user's own backup, if there is one.
    const bool setAside = exists(f.user);
    if (setAside && !moveFolder(f.user, f.aside))
        return false;
    if (exists(f.kept) ? !moveFolder(f.kept, f.user) : ::mkdir(f.user.c_str(), 0700) != 0) {
        if (setAside)
            moveFolder(f.aside, f.user);
        return false;
    }
    if (!writeMarker(f.user, udid)) {
        moveFolder(f.user, f.kept);
        if (setAside)
            moveFolder(f.aside, f.user);
        return false;
    }
    return true;
}

bool CDeviceBackupUseLib::BackupStart(void* device, const char* udid)
{
    if (!udid || !*udid || std::strchr(udid, '/') || !std::strcmp(udid, ".") || !std::strcmp(udid, ".."))
        return false;
    abandonCurrent();
    m_stopped = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_generation;
        m_udid = udid;
        m_info = BackUpProgressInfo{};
        m_settled = true;
    }
    if (!arrangeFolders(udid))
        return false;
    m_backup = BackUpNew(udid);
    Report* context = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_settled = false;
        if (!m_backup) {
            settleLocked(m_generation);
            m_info.error = -1;
            return false;
        }
        m_contexts.emplace_back(new Report{this, m_generation});
        context = m_contexts.back().get();
    }
    // Not under the lock: the first report may come at once from the library's thread.
    m_backup->Start(callback, context);
    return true;
}

bool CDeviceBackupUseLib::BackupStop()
{
    if (!m_backup)
        return false;
    m_stopped = true;
    m_backup->Stop();
    return true;
}

void CDeviceBackupUseLib::callback(void* context, BackUpProgressInfo info)
{
    Report* report = static_cast<Report*>(context);
    if (!report)
        return;
    CDeviceBackupUseLib* self = report->owner;
    std::lock_guard<std::mutex> guard(self->m_lock);
    if (report->generation != self->m_generation)
        return;  // a late report of an earlier backup
    self->m_info.finished = info.finished;
    self->m_info.progress = info.progress;
    self->m_info.error = info.error;
    if (info.finished || info.error != 0)
        self->settleLocked(report->generation);
}

bool CDeviceBackupUseLib::IsBackuping()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_backup && !m_info.finished && m_info.error == 0;
}

bool CDeviceBackupUseLib::IsCompleted()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_info.finished;
}

double CDeviceBackupUseLib::GetBackupProgress()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_info.progress;
}

std::string CDeviceBackupUseLib::GetBackup()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::string folder = GetAppDataPath() + "Corvane_" + m_udid;
    if (m_stopped)
        folder += "/Snapshot";
    return folder;
}
