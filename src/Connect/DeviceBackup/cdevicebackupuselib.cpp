#include "cdevicebackupuselib.h"

#include "fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    // The marker at U is a hard link to the kept copy's: a new file takes its name.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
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

// Removes a folder and everything in it; links are removed, never followed.
void removeTree(const std::string& path)
{
    std::error_code e;
    std::filesystem::remove_all(path, e);
    if (e)
        std::printf("removing %s failed: %s\n", path.c_str(), e.message().c_str());
}

// A file of to as a hard link to from's, or a copy where the file system
// refuses the link (another file system, too many links, no permission).
void linkOrCopyFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& e)
{
    std::filesystem::create_hard_link(from, to, e);
    if (e) {
        e.clear();
        std::filesystem::copy_file(from, to, e);
    }
}

bool linkFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& e)
{
    namespace fs = std::filesystem;
    fs::create_directory(to, from, e);
    if (e)
        return false;
    // Each failure breaks out before the increment, which would clear e.
    for (fs::directory_iterator it(from, e), end; !e && it != end; it.increment(e)) {
        const fs::path target = to / it->path().filename();
        const fs::file_status st = it->symlink_status(e);
        if (e)
            break;
        if (fs::is_directory(st))
            linkFolder(it->path(), target, e);
        else if (fs::is_regular_file(st))
            linkOrCopyFile(it->path(), target, e);
        else
            fs::copy(it->path(), target, fs::copy_options::copy_symlinks, e);
        if (e)
            break;
    }
    return !e;
}

// A new folder to holding from's folders (made anew) and its files as hard
// links: no bytes are copied, so a backup of many gigabytes starts at once
// and takes no second share of the disk. Whatever writes into to replaces a
// file rather than writing into it, so from's files keep their bytes.
bool linkTree(const std::string& from, const std::string& to)
{
    std::error_code e;
    if (linkFolder(from, to, e))
        return true;
    std::printf("linking %s to %s failed: %s\n", from.c_str(), to.c_str(), e.message().c_str());
    removeTree(to);
    return false;
}

// The library writes into a linked copy of the kept backup at U: the kept copy
// itself changes only when a backup completes, by a swap of whole folders,
// so a backup that fails half-way leaves it exactly as it was.
struct Folders {
    explicit Folders(const std::string& udid)
        : root(GetAppDataPath()), user(root + udid), kept(root + "Corvane_" + udid), aside(root + udid + "_user"),
          replaced(root + ".Corvane_" + udid + ".replaced")
    {
    }
    std::string root, user, kept, aside;
    std::string replaced;  // the former kept copy while the new one takes its place (hidden from the list)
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
    settleLocked(m_generation, false);
}

void CDeviceBackupUseLib::settleLocked(uint64_t gen, bool completed)
{
    if (m_settled || gen != m_generation || m_udid.empty())
        return;
    m_settled = true;
    const Folders f(m_udid);
    if (completed ? !keepNewBackup(f.user, f.kept, f.replaced) : !dropFailedBackup(f.user))
        return;  // the user's backup stays aside; the next start puts it right
    if (exists(f.aside))
        moveFolder(f.aside, f.user);
}

// The completed backup at U becomes the kept copy.
bool CDeviceBackupUseLib::keepNewBackup(const std::string& user, const std::string& kept, const std::string& replaced)
{
    if (!exists(user))
        return true;
    const bool hadKept = exists(kept);
    if (hadKept && !moveFolder(kept, replaced))
        return false;
    if (!moveFolder(user, kept)) {
        if (hadKept)
            moveFolder(replaced, kept);
        return false;
    }
    if (hadKept)
        removeTree(replaced);
    return true;
}

// What a backup that did not complete wrote goes; the kept copy was never touched.
bool CDeviceBackupUseLib::dropFailedBackup(const std::string& user)
{
    if (!exists(user))
        return true;
    if (!hasMarker(user))
        return false;  // not the library's folder: leave it be
    std::printf("the backup did not complete: removing %s, the kept copy stays as it was\n", user.c_str());
    removeTree(user);
    return !exists(user);
}

// Sets the user's backup aside and brings the kept copy to U. False (with
// every folder as it was) when that cannot be done safely.
bool CDeviceBackupUseLib::arrangeFolders(const std::string& udid)
{
    const Folders f(udid);
    createPathA(f.root.c_str());
    // A run that was cut short left its copy at U (beside the kept copy,
    // or, from an older version, in its place) and the user's backup aside;
    // or a completed one stopped half-way through taking the kept place.
    if (exists(f.replaced) && !exists(f.kept) && !moveFolder(f.replaced, f.kept))
        return false;
    if (exists(f.replaced))
        removeTree(f.replaced);
    if (exists(f.user) && hasMarker(f.user)) {
        if (exists(f.kept))
            removeTree(f.user);
        else if (!moveFolder(f.user, f.kept))
            return false;
    }
    if (exists(f.aside) && !exists(f.user) && !moveFolder(f.aside, f.user))
        return false;
    if (exists(f.user) && hasMarker(f.user))
        return false;  // the copy of a failed run could not be removed
    // U is now the user's own backup, if there is one.
    const bool setAside = exists(f.user);
    if (setAside && !moveFolder(f.user, f.aside))
        return false;
    if (exists(f.kept) ? !linkTree(f.kept, f.user) : ::mkdir(f.user.c_str(), 0700) != 0) {
        if (setAside)
            moveFolder(f.aside, f.user);
        return false;
    }
    if (!writeMarker(f.user, udid)) {
        removeTree(f.user);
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
            settleLocked(m_generation, false);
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
        self->settleLocked(report->generation, info.finished);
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
