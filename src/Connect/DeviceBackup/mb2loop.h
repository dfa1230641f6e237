#pragma once
// The mobilebackup2 message loop: once the backup has been requested, the
// device drives it with device-link messages (upload, download, list,
// create, move, copy, remove, free space) and finally reports its result.
// Every device path goes through backuppaths::mapDevicePath.

#include "backuppaths.h"
#include "mb2link.h"

#include <atomic>
#include <functional>
#include <string>

// Now in whole seconds since 2001-01-01, the dates of device-link listings
// and of a backup's description (which holds no fraction of a second).
double nowSince2001();

class CMB2MessageLoop {
public:
    // Results of ParseDLMessage besides the device's own error code.
    enum { kInvalidPassword = -1, kNoResult = -2 };

    CMB2MessageLoop(CMB2Link& link, const std::string& backupDir, const std::string& udid);

    // Called with each progress figure the device reports (percent).
    void setProgressListener(std::function<void(double)> listener) { m_onProgress = std::move(listener); }
    // Pause after a message that could not be used (2 s on a device).
    void setRetryDelayMs(int ms) { m_retryDelayMs = ms; }

    // The device's final error code (0 on success), kInvalidPassword, or
    // kNoResult when the loop ended (stop, lost connection, protocol error)
    // before the device reported one.
    int ParseDLMessage();

    // The status codes of the responses.
    enum { kStatusOk = 0, kStatusNotFound = -6, kStatusMultiStatus = -13, kStatusFileError = -14 };

private:
    enum Kind { kEmptyParameter = 0, kEmptyDictionary = 1 };

    bool SendFileToDevice(const plist::Value& paths);
    bool SendListDirectory(const plist::Value& path);
    bool RecvFileFromDevice();
    bool CreateDirectory(const plist::Value& path);
    bool MoveItems(const plist::Value& pairs);
    bool RemoveItems(const plist::Value& paths);
    bool CopyItem(const plist::Value& from, const plist::Value& to);
    bool SendFreeDiskSpace();
    // code, text (empty for none), kind: kEmptyParameter, kEmptyDictionary,
    // or any other value k: a dictionary {path: {DLFileErrorCode: k, DLFileErrorString: error}}.
    bool SendStatusResponse(int code, const std::string& text, int kind, const std::string& path = std::string(),
                            const std::string& error = std::string());
    bool SendStatusWithValue(int code, const plist::Value& value);
    bool SendErrorStatus(int err, int kind);
    // A name of the file stream: its bytes, or refused (over 4,096 bytes,
    // drained). False when the stream broke.
    bool ReceiveFileName(std::string* name, bool* tooLong, bool* end);
    bool sendBlock(unsigned char code, const char* payload, size_t length);
    bool sendFile(int fd, int* err);
    bool mapPath(const plist::Value& path, std::vector<std::string>* parts) const;
    static int statusFor(int err);

    CMB2Link& m_link;
    backuppaths::BackupFolder m_folder;
    std::string m_udid;
    std::function<void(double)> m_onProgress;
    int m_retryDelayMs = 2000;
    bool m_broken = false;  // the connection failed or the device broke the protocol
};
