#pragma once
// CDeviceBackup: a full device backup made by speaking mobilebackup2 itself.
// One backup thread per object: it connects, negotiates, writes Info.plist
// and runs the message loop; the caller's thread only asks it to stop and
// reads its state.

#include "ibackup.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct am_device;
struct am_service_connection;

class CDeviceBackup final : public IBackup {
public:
    CDeviceBackup();
    ~CDeviceBackup();  // stops the backup and waits for its thread

    // device: the device layer's handle; target: the folder under which the
    // backup folder (target + "/" + UDID) is made. False when either is
    // null or a backup of this object is running.
    bool BackupStart(void* device, const char* target) override;
    bool BackupStop() override;
    bool BackupPause() override { return false; }
    bool BackupResume() override { return true; }
    bool IsBackuping() override { return m_running; }
    bool IsCompleted() override { return m_completed; }
    double GetBackupProgress() override { return m_progress; }
    std::string GetBackup() override;

    // Waits until the backup thread has ended.
    void Join();
    // Refuses a device whose UniqueDeviceID is not this one.
    void setExpectedUdid(const std::string& udid) { m_expectedUdid = udid; }
    // Told each progress figure, on the backup thread.
    void setProgressListener(std::function<void(double)> listener) { m_onProgress = std::move(listener); }
    // The message loop's pause after an unusable message (2 s by default).
    void setRetryDelayMs(int ms) { m_retryDelayMs = ms; }
    // Why the last backup did not complete: 0 when it did (or none ran).
    int LastError() const { return m_lastError; }

    static IBackup* CreateBackupObject();

private:
    static void* BackupExecute(void* self);
    int run();
    bool connectDevice();
    int VersionExchange(double& version);
    int WriteInfoPlist(const char* target);
    bool SendRestoreRequest(const char* name, int withOptions, const char* password);
    bool GetDeviceInfo(const char* key, std::string& value);
    bool ios_connect();
    void setBackupDir(const std::string& dir);

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<double> m_progress{0.0};
    std::atomic<int> m_lastError{0};
    std::thread m_thread;
    std::string m_target;
    std::string m_udid;
    std::string m_expectedUdid;
    am_device* m_device = nullptr;
    am_service_connection* m_connection = nullptr;
    std::function<void(double)> m_onProgress;
    int m_retryDelayMs = 2000;
    std::mutex m_dirLock;
    std::string m_backupDir;
};
