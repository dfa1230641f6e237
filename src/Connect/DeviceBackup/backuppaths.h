#pragma once
// Device paths inside the backup folder, and the file operations on them.
//
// Every path the device names goes through mapDevicePath: its first
// component must be the device's UDID, and no component may be empty, ".",
// "..", hold a NUL or be longer than 255 bytes. Operations then walk the
// components from the backup folder with openat and never follow a symbolic
// link, so nothing outside the backup folder is read, written, removed or
// renamed onto.

#include <functional>
#include <string>
#include <vector>

namespace backuppaths {

// The components below the backup folder (empty for the folder itself).
// False when the path is refused.
bool mapDevicePath(const std::string& devicePath, const std::string& udid, std::vector<std::string>* parts);

// Folders are made 0700, files 0600.
class BackupFolder {
public:
    // Opens (creating it, 0700, when asked) the backup folder itself.
    explicit BackupFolder(const std::string& path, bool create = true);
    ~BackupFolder();
    BackupFolder(const BackupFolder&) = delete;
    BackupFolder& operator=(const BackupFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

    // Each returns 0 or an errno value.
    int makeFolder(const std::vector<std::string>& parts);  // an existing folder is fine
    // A new file for writing, its parent folders made as needed; *fd
    // receives the open descriptor. A file of that name is unlinked, not
    // truncated, so a hard link to it elsewhere keeps its bytes. Copy
    // replaces files the same way.
    int createFile(const std::vector<std::string>& parts, int* fd);
    int openFile(const std::vector<std::string>& parts, int* fd);  // for reading
    // A folder with rmdir (it must be empty), anything else with unlink.
    int remove(const std::vector<std::string>& parts);
    // Removes an existing destination first (as remove does), then renames.
    int move(const std::vector<std::string>& from, const std::vector<std::string>& to);
    // Copies a file, or a folder with everything in it (links are not
    // copied). A copy onto or into its own source, or one that meets a
    // folder it is already inside of or has made, is refused (EINVAL,
    // ELOOP) rather than running on until descriptors run out.
    int copy(const std::vector<std::string>& from, const std::vector<std::string>& to);
    // The entries of a folder (not ".", ".." or ".DS_Store"): regular files
    // and folders only.
    struct Entry {
        std::string name;
        bool folder = false;
        long long size = 0;
    };
    int list(const std::vector<std::string>& parts, std::vector<Entry>* entries);
    // Free bytes on the backup folder's file system.
    long long freeBytes() const;

private:
    // The folder that holds the last component (made when create is set);
    // -1 with *err set on failure. The caller closes a descriptor that is
    // not m_fd.
    int openParent(const std::vector<std::string>& parts, bool create, int* err);
    int releaseParent(int fd) const;
    // Runs op on the folders holding from's and to's last components.
    int withTwoParents(const std::vector<std::string>& from, const std::vector<std::string>& to,
                       const std::function<int(int, const char*, int, const char*)>& op);

    std::string m_path;
    int m_fd = -1;
};

// Removes a folder with everything in it, never following a link (a link is
// removed itself). 0, or -1 on the first failure.
int delete_dir(const std::string& path);
bool is_dir(const std::string& path);  // a folder, not a link to one

}  // namespace backuppaths
