#pragma once
// The emulated device's side of a backup for the window's end-to-end tests:
// the files of a fixture backup uploaded through the backup service, with a
// gate that holds the upload at 40 %.

#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace windowtest {

// The files of a backup folder by relative path.
std::map<std::string, std::string> filesOf(const QString& folder);

// Lets the device's script go on past 40 %.
class Gate {
public:
    void open();
    void wait();

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
};

// The device's side of one backup of udid on fd: the description files at
// 40 %, then, once gate opens (at once when gate is null), the databases and
// the rest, and success.
void backupScript(int fd, const std::string& udid, std::map<std::string, std::string> content, Gate* gate);

}  // namespace windowtest
