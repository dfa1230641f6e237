/*
 * Carries out file operations below one backup folder, whose descriptor stays open for the
 * object's life. A device path is split and checked by mapDevicePath; openParent then opens its
 * folders one by one, and the last name is used relative to the folder that holds it. The
 * operations return errno values, so errno is saved before a close can change it. A descriptor
 * from openParent must go to releaseParent, which leaves the shared root open. Copying and
 * recursive removal stop at the first error and leave in place what was done so far.
 */
#include "backuppaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace backuppaths {

namespace {

const size_t kMaxComponent = 255;

bool goodComponent(const std::string& c)
{
    // A NUL is refused because c_str() would end the name there: "a\0b" would pass as one name and
    // be opened as "a".
    return !c.empty() && c != "." && c != ".." && c.size() <= kMaxComponent && c.find('\0') == std::string::npos;
}

// Removes an entry of dirfd without following a link.
int removeAt(int dirfd, const char* name, bool recursive)
{
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
    // Without recursive, a folder that still has entries reaches the rmdir below and fails there
    // with its contents untouched.
    if (recursive) {
        const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno;
        // On success the stream owns fd and closedir closes it; only when fdopendir fails must fd
        // be closed by hand.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const int e = errno;
            ::close(fd);
            return e;
        }
        int err = 0;
        while (dirent* e = ::readdir(dir)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
                continue;
            if ((err = removeAt(::dirfd(dir), e->d_name, true)) != 0)
                break;
        }
        ::closedir(dir);
        if (err)
            return err;
    }
    return ::unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Deeper folders than this are not copied: a backup's own tree is a few
// levels deep, and each level holds two descriptors open.
const int kMaxCopyDepth = 64;

// Inode numbers repeat between file systems, so a file is identified by device and inode together.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

FileId idOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino};
}

// What one folder copy has seen: the source folders it is inside of, and
// every folder it made. A source folder among either would make the copy
// run into itself.
struct CopyWalk {
    // Pushed on entering a folder and popped on leaving it, so its size is also the current depth.
    // Entries in made stay until the whole copy ends.
    std::vector<FileId> sources;
    std::vector<FileId> made;
    bool seen(const FileId& id) const
    {
        return std::find(sources.begin(), sources.end(), id) != sources.end() ||
               std::find(made.begin(), made.end(), id) != made.end();
    }
};

// A file written anew under a name gets a new inode: the old one may be a
// hard link shared with the kept backup, which must not change. Only a
// regular file's name is removed; anything else is left for open to refuse.
int unlinkFileAt(int dirfd, const char* name)
{
    struct stat st;
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    // The open that follows then fails with EISDIR for a folder and ELOOP for a link.
    if (!S_ISREG(st.st_mode))
        return 0;
    // ENOENT means the name went away after the fstatat, which leaves it free just as well.
    return ::unlinkat(dirfd, name, 0) == 0 || errno == ENOENT ? 0 : errno;
}

int openNewFileAt(int dirfd, const char* name, int* fd)
{
    *fd = -1;
    const int err = unlinkFileAt(dirfd, name);
    if (err)
        return err;
    *fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    return *fd < 0 ? errno : 0;
}

int copyFileAt(int fromDir, const char* fromName, int toDir, const char* toName)
{
    const int in = ::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    // Replacing a file that is the source itself would lose it.
    struct stat inSt, outSt;
    int err = ::fstat(in, &inSt) != 0 ? errno : 0;
    // The comparison is by inode, so two hard links to one file also give EINVAL. A destination
    // that does not exist makes fstatat fail, and the copy goes on.
    if (!err && ::fstatat(toDir, toName, &outSt, AT_SYMLINK_NOFOLLOW) == 0 && idOf(inSt) == idOf(outSt))
        err = EINVAL;
    int out = -1;
    if (!err)
        err = openNewFileAt(toDir, toName, &out);
    if (err) {
        ::close(in);
        return err;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0)
            break;
        // write may take less than it was given: if 40000 of 65536 bytes are written, the next
        // pass sends the other 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A result of 0 sets no errno and would repeat forever, so it becomes EIO.
            if (w <= 0) {
                err = w < 0 ? errno : EIO;
                break;
            }
            done += w;
        }
        if (err)
            break;
    }
    ::close(in);
    // A delayed write error may surface only at close, so it counts as a failure unless an earlier
    // error is already held.
    if (::close(out) != 0 && !err)
        err = errno;
    return err;
}

// Copies one entry and calls itself for a folder's contents, with both sides addressed by
// descriptor. An existing destination folder is merged into: same-named files are replaced and
// other entries stay.
int copyAt(int fromDir, const char* fromName, int toDir, const char* toName, CopyWalk* walk)
{
    struct stat st;
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISREG(st.st_mode))
        return copyFileAt(fromDir, fromName, toDir, toName);
    if (!S_ISDIR(st.st_mode))
        return EINVAL;  // links and devices are not copied
    if (walk->seen(idOf(st)))
        return ELOOP;
    // The top folder arrives with size 0, so 64 nested levels are copied and the 65th is refused.
    if (walk->sources.size() >= size_t(kMaxCopyDepth))
        return ENAMETOOLONG;
    if (::mkdirat(toDir, toName, 0700) != 0 && errno != EEXIST)
        return errno;
    const int src = ::openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (src < 0)
        return errno;
    // mkdirat also accepts EEXIST when the name is a file or a link; this open is what rejects
    // those.
    const int dst = ::openat(toDir, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat dstSt;
    if (dst < 0 || ::fstat(dst, &dstSt) != 0) {
        const int e = errno;
        ::close(src);
        if (dst >= 0)
            ::close(dst);
        return e;
    }
    // The earlier check covers the source; this one covers a destination that already existed and
    // is the source itself, a folder around it or one already filled by this copy.
    if (idOf(dstSt) == idOf(st) || walk->seen(idOf(dstSt))) {
        ::close(src);
        ::close(dst);
        return ELOOP;
    }
    // Both are recorded before the entries are read, so the checks in the nested calls can see
    // them. If case is ignored, copying "a" to "A/x" passes the name test in copy; reading "a"
    // then finds the new "x", which is in made, and ends with ELOOP.
    walk->sources.push_back(idOf(st));
    walk->made.push_back(idOf(dstSt));
    DIR* dir = ::fdopendir(src);
    int err = dir ? 0 : errno;
    while (dir && !err) {
        dirent* e = ::readdir(dir);
        if (!e)
            break;
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        err = copyAt(::dirfd(dir), e->d_name, dst, e->d_name, walk);
    }
    walk->sources.pop_back();
    // closedir also closes src, which the stream took over.
    if (dir)
        ::closedir(dir);
    else
        ::close(src);
    ::close(dst);
    return err;
}

}  // namespace

// For UDID "U", "U/a/b" gives {"a", "b"} and "U" gives an empty list. "U/", "U//a" and "/U/a" are
// refused, since each holds an empty component. After a refusal parts may hold the components
// accepted so far, so it must not be used.
bool mapDevicePath(const std::string& devicePath, const std::string& udid, std::vector<std::string>* parts)
{
    parts->clear();
    std::vector<std::string> all;
    size_t start = 0;
    for (;;) {
        const size_t slash = devicePath.find('/', start);
        all.push_back(devicePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (udid.empty() || all.front() != udid)
        return false;
    for (size_t i = 1; i < all.size(); ++i) {
        if (!goodComponent(all[i]))
            return false;
        parts->push_back(all[i]);
    }
    return true;
}

BackupFolder::BackupFolder(const std::string& path, bool create)
    : m_path(path)
{
    // Only the last folder of path is made; its parent must exist. On failure m_fd stays -1, which
    // isOpen reports and the operations turn into EBADF.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

BackupFolder::~BackupFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// For {"a", "b", "c"} it opens "a", then "b" inside it, and returns the descriptor of "b". With a
// single component the result is m_fd itself, so callers use releaseParent and not close.
int BackupFolder::openParent(const std::vector<std::string>& parts, bool create, int* err)
{
    *err = 0;
    if (m_fd < 0) {
        *err = EBADF;
        return -1;
    }
    int fd = m_fd;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        if (create && ::mkdirat(fd, name, 0700) != 0 && errno != EEXIST) {
            *err = errno;
            releaseParent(fd);
            return -1;
        }
        const int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // O_NOFOLLOW can report a link as ELOOP; callers get ENOTDIR, as for any other non-folder
        // in the path.
        if (next < 0) {
            *err = errno == ELOOP ? ENOTDIR : errno;
            releaseParent(fd);
            return -1;
        }
        // The current folder is released only after the next is open, because the openat above is
        // relative to it.
        releaseParent(fd);
        fd = next;
    }
    return fd;
}

int BackupFolder::releaseParent(int fd) const
{
    if (fd >= 0 && fd != m_fd)
        ::close(fd);
    return 0;
}

int BackupFolder::makeFolder(const std::vector<std::string>& parts)
{
    if (parts.empty())
        return m_fd >= 0 ? 0 : EBADF;
    int err = 0;
    const int dir = openParent(parts, true, &err);
    if (dir < 0)
        return err;
    int rc = ::mkdirat(dir, parts.back().c_str(), 0700) == 0 ? 0 : errno;
    // EEXIST is a success only for a real folder; a file or a link under that name keeps the
    // error.
    if (rc == EEXIST) {
        struct stat st;
        rc = ::fstatat(dir, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) ? 0 : EEXIST;
    }
    releaseParent(dir);
    return rc;
}

int BackupFolder::createFile(const std::vector<std::string>& parts, int* fd)
{
    *fd = -1;
    if (parts.empty())
        return EISDIR;
    int err = 0;
    const int dir = openParent(parts, true, &err);
    if (dir < 0)
        return err;
    int rc = openNewFileAt(dir, parts.back().c_str(), fd);
    rc = rc == ELOOP ? EACCES : rc;
    releaseParent(dir);
    return rc;
}

int BackupFolder::openFile(const std::vector<std::string>& parts, int* fd)
{
    *fd = -1;
    if (parts.empty())
        return EISDIR;
    int err = 0;
    const int dir = openParent(parts, false, &err);
    if (dir < 0)
        return err;
    *fd = ::openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int rc = *fd < 0 ? (errno == ELOOP ? EACCES : errno) : 0;
    struct stat st;
    // The check is made on the open descriptor, not the name, so it applies to the very file
    // handed to the caller.
    if (rc == 0 && (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(*fd);
        *fd = -1;
        rc = EISDIR;
    }
    releaseParent(dir);
    return rc;
}

int BackupFolder::remove(const std::vector<std::string>& parts)
{
    if (parts.empty())
        return EBUSY;  // the backup folder itself stays
    int err = 0;
    const int dir = openParent(parts, false, &err);
    if (dir < 0)
        return err;
    const int rc = removeAt(dir, parts.back().c_str(), false);
    releaseParent(dir);
    return rc;
}

// The source side is opened first and without creating, so a missing source parent fails before
// destination folders are made. Both descriptors may be m_fd, which releaseParent leaves alone.
int BackupFolder::withTwoParents(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                 const std::function<int(int, const char*, int, const char*)>& op)
{
    if (from.empty() || to.empty())
        return EBUSY;  // not the backup folder itself
    int err = 0;
    const int src = openParent(from, false, &err);
    if (src < 0)
        return err;
    const int dst = openParent(to, true, &err);
    if (dst < 0) {
        releaseParent(src);
        return err;
    }
    const int rc = op(src, from.back().c_str(), dst, to.back().c_str());
    releaseParent(src);
    releaseParent(dst);
    return rc;
}

int BackupFolder::move(const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    return withTwoParents(from, to, [](int src, const char* fromName, int dst, const char* toName) {
        struct stat st;
        // The source is checked before the destination is removed, so a missing source does not
        // cost the file at the destination.
        if (::fstatat(src, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (::fstatat(dst, toName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Not recursive: a destination folder with entries stops the move with both sides
            // still in place.
            const int rc = removeAt(dst, toName, false);
            if (rc != 0)
                return rc;
        }
        return ::renameat(src, fromName, dst, toName) == 0 ? 0 : errno;
    });
}

// Whole components are compared, so {"a"} to {"a", "b"} is refused while {"a"} to {"ab"} is
// allowed. The size test comes first to keep std::equal within to.
int BackupFolder::copy(const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    // A copy onto itself or into itself is refused before anything is made.
    if (to.size() >= from.size() && std::equal(from.begin(), from.end(), to.begin()))
        return EINVAL;
    return withTwoParents(from, to, [](int src, const char* fromName, int dst, const char* toName) {
        CopyWalk walk;
        return copyAt(src, fromName, dst, toName, &walk);
    });
}

int BackupFolder::list(const std::vector<std::string>& parts, std::vector<Entry>* entries)
{
    entries->clear();
    int fd = -1;
    if (parts.empty()) {
        // closedir will close this descriptor, so a duplicate is used to keep m_fd open. The two
        // share one read position, hence the rewinding; without it a second listing could start at
        // the end and come back empty.
        fd = m_fd < 0 ? -1 : ::dup(m_fd);
        if (fd < 0)
            return m_fd < 0 ? EBADF : errno;
        ::lseek(fd, 0, SEEK_SET);
    } else {
        int err = 0;
        const int dir = openParent(parts, false, &err);
        if (dir < 0)
            return err;
        fd = ::openat(dir, parts.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int e = errno;
        releaseParent(dir);
        if (fd < 0)
            return e == ELOOP ? ENOTDIR : e;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    ::rewinddir(dir);
    while (dirent* e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") || !std::strcmp(e->d_name, ".DS_Store"))
            continue;
        struct stat st;
        // An entry removed since readdir returned it is skipped and does not fail the listing.
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            continue;
        entries->push_back({e->d_name, S_ISDIR(st.st_mode), static_cast<long long>(st.st_size)});
    }
    ::closedir(dir);
    return 0;
}

long long BackupFolder::freeBytes() const
{
    struct statvfs vfs;
    if (m_fd < 0 || ::fstatvfs(m_fd, &vfs) != 0)
        return 0;
    // Both factors are widened before multiplying, so the product is not cut to 32 bits: 2000000
    // blocks of 4096 bytes give 8192000000. A failure returns 0, which looks the same as a full
    // disk.
    return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
}

int delete_dir(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    // AT_FDCWD resolves a relative path from the current folder and has no effect on an absolute
    // one. A path that does not exist has already returned -1.
    return removeAt(AT_FDCWD, path.c_str(), true) == 0 ? 0 : -1;
}

bool is_dir(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace backuppaths
