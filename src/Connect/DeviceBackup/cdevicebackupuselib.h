#pragma once
// The device backup the main window drives: the backup library writes the
// device's backup into the folder U (the UDID) under the backup root, while
// the folders are arranged around it so that the library always updates the
// program's own kept copy ("Corvane_" + U) and the user's own backup of the
// device (U, made by iTunes) is set aside as U + "_user" and put back.
//
// The library works on a copy of the kept backup: only a completed backup
// replaces the kept copy, and what a failed one wrote is removed. A marker
// file in the kept copy tells it from the user's backup, so a start after an
// interrupted run puts a stale layout right first. The user's own backup is
// never written into, and never left set aside once a backup ends.

#include "backuplib.h"
#include "ibackup.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDeviceBackupUseLib final : public IBackup {
public:
    CDeviceBackupUseLib();
    ~CDeviceBackupUseLib();

    bool BackupStart(void* device, const char* udid) override;
    bool BackupStop() override;
    bool BackupPause() override { return false; }
    bool BackupResume() override { return false; }
    bool IsBackuping() override;
    bool IsCompleted() override;
    double GetBackupProgress() override;
    std::string GetBackup() override;

    static void callback(void* context, BackUpProgressInfo info);

    // The marker file's name inside the kept copy.
    static const char* keptMarker() { return ".chatmend-kept-backup"; }

private:
    struct Report;
    // Called with m_lock held: put the folders back after the backup of
    // generation gen has ended (or been abandoned). Runs once per backup.
    void settleLocked(uint64_t gen, bool completed);
    static bool keepNewBackup(const std::string& user, const std::string& kept, const std::string& replaced);
    static bool dropFailedBackup(const std::string& user);
    bool arrangeFolders(const std::string& udid);
    void abandonCurrent();

    IBackUp* m_backup = nullptr;
    BackUpProgressInfo m_info{};
    bool m_stopped = false;
    std::string m_udid;
    std::mutex m_lock;      // m_info, m_generation, m_settled
    uint64_t m_generation = 0;
    bool m_settled = true;  // the folders of the current backup have been put back
    // The contexts handed to the library; kept while this object lives, so
    // even a late report finds its context (and is then ignored).
    std::vector<std::unique_ptr<Report>> m_contexts;
};

// The one device backup of the program.
extern CDeviceBackupUseLib g_DeviceBackup;
