// The backup library on the project's own mobilebackup2 client: a fresh
// engine per backup, watched by a thread that sends the final report once the
// engine's thread has ended.

#include "backuplib.h"

#include "DeviceBackup.h"
#include "fileutil.h"
#include "mobiledevice.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Reported when BackupStart was refused or never reached, and when a started engine ended
// incomplete with LastError 0.
const int32_t kStartFailed = -200;

// One object serves one backup: m_started is never reset, so a second Start returns -1. The
// callback runs on the engine's thread for progress and on m_watcher for the last report; m_lock
// keeps the two from overlapping.
class CMB2BackUp : public IBackUp {
public:
    explicit CMB2BackUp(std::string udid) : m_udid(std::move(udid)) {}

    ~CMB2BackUp() override
    {
        {
            // Taking m_lock waits out a callback in progress. The callback must not delete this
            // object, because report holds m_lock around the call.
            std::lock_guard<std::mutex> guard(m_lock);
            m_closing = true;  // no report from here on
        }
        // The watcher may be blocked in Join, so the engine is asked to stop before the watcher is
        // joined.
        if (m_engine)
            m_engine->BackupStop();
        if (m_watcher.joinable())
            m_watcher.join();
    }

    int Start(BackUpProgressCallback callback, void* context) override
    {
        if (m_started || !callback)
            return -1;
        m_started = true;
        m_callback = callback;
        m_context = context;
        m_engine.reset(new CDeviceBackup);
        m_engine->setExpectedUdid(m_udid);
        m_engine->setProgressListener([this](double p) { report(false, p, 0); });
        std::string root = GetAppDataPath();
        createPathA(root.c_str());
        // BackupStart adds "/" and the UDID itself, so "/data/" is passed as "/data".
        if (!root.empty() && root.back() == '/')
            root.pop_back();
        am_device* device = AMDeviceLookup(m_udid.c_str());
        const bool started = device && m_engine->BackupStart(device, root.c_str());
        // The watcher runs even when the engine did not start, so a Start that fails here still
        // sends a failure report, unless the destructor comes first.
        m_watcher = std::thread([this, started] {
            if (started)
                m_engine->Join();
            const bool done = started && m_engine->IsCompleted();
            const int32_t error = done ? 0 : (started && m_engine->LastError() ? m_engine->LastError() : kStartFailed);
            report(done, done ? 100.0 : m_engine->GetBackupProgress(), error);
        });
        return started ? 0 : -1;
    }

    int Pause() override { return -1; }

    int Stop() override
    {
        if (m_engine)
            m_engine->BackupStop();
        return 0;
    }

private:
    void report(bool finished, double progress, int32_t error)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closing)
            return;
        BackUpProgressInfo info{};
        info.finished = finished;
        info.progress = progress;
        info.error = error;
        m_callback(m_context, info);
    }

    const std::string m_udid;
    bool m_started = false;
    BackUpProgressCallback m_callback = nullptr;
    void* m_context = nullptr;
    std::unique_ptr<CDeviceBackup> m_engine;
    std::thread m_watcher;
    std::mutex m_lock;
    bool m_closing = false;
};

}  // namespace

IBackUp* BackUpNew(const char* udid)
{
    if (!udid || !*udid)
        return nullptr;
    return new CMB2BackUp(udid);
}

void BackUpDelete(IBackUp*& object)
{
    delete object;
    object = nullptr;
}
