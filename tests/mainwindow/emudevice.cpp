/*
 * Plays the device's end of a backup from files read into memory: the manifest goes first, the
 * script may then block on a gate, and the remaining files follow with the list of moves out of
 * the snapshot folder.
 */
#include "emudevice.h"

#include "backupdevice.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace windowtest {

using devemu::BackupDevice;
using plist::Value;

// Hidden files and files that fail to open are left out; a missing folder gives an empty map.
std::map<std::string, std::string> filesOf(const QString& folder)
{
    std::map<std::string, std::string> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files[QDir(folder).relativeFilePath(file.fileName()).toStdString()] = file.readAll().toStdString();
    }
    return files;
}

void Gate::open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
    m_cv.notify_all();
}

// The gate never closes again, so a wait that comes after open returns at once.
void Gate::wait()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_cv.wait(lock, [this] { return m_open; });
}

namespace {

// Adds to moves rather than replacing it, so both batches share one list:
// udid/Snapshot/Manifest.plist maps to udid/Manifest.plist.
std::string upload(const std::string& udid, const std::map<std::string, std::string>& files, Value* moves)
{
    std::string stream;
    for (const auto& file : files) {
        stream += BackupDevice::uploadFile("HomeDomain-" + file.first, udid + "/Snapshot/" + file.first, file.second);
        moves->set(udid + "/Snapshot/" + file.first, Value::string(udid + "/" + file.first));
    }
    return stream;
}

}  // namespace

void backupScript(int fd, const std::string& udid, std::map<std::string, std::string> content, Gate* gate)
{
    BackupDevice d(fd);
    std::string request;
    if (!d.handshake() || !d.receiveRequest(&request) || request != "Backup")
        return;
    int code = 0;
    d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(udid + "/Snapshot")));
    d.receiveStatus(&code);
    content.erase("Info.plist");  // the client writes its own
    std::map<std::string, std::string> first{{"Manifest.plist", content["Manifest.plist"]}};
    // Taken out so that the second batch does not send it again.
    content.erase("Manifest.plist");
    Value moves = Value::dictionary();
    const std::string early = upload(udid, first, &moves);
    d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(40.0)));
    d.sendRaw(early + BackupDevice::uint32(0));
    // Waiting for the client's answer keeps the script from blocking on the gate when the
    // connection is already lost.
    if (!d.receiveStatus(&code))
        return;
    if (gate)
        gate->wait();
    const std::string rest = upload(udid, content, &moves);
    d.finishBackup(udid, rest, moves, 90.0);
}

}  // namespace windowtest
