#pragma once
// The iTunes backups on this computer: one QDeviceInfo per backup folder (the
// device fields of its Info.plist, the encryption flag of its Manifest.plist
// and its layout), collected by QDeviceMgr::Search under a backup root.

#include <list>
#include <mutex>
#include <string>

class QDeviceInfo {
public:
    QDeviceInfo() = default;
    virtual ~QDeviceInfo() = default;
    QDeviceInfo(const QDeviceInfo&) = default;
    QDeviceInfo& operator=(const QDeviceInfo&) = default;

    // Reads folder's "Info.plist" and "Manifest.plist". False (the folder is
    // not a listable backup) when Info.plist is missing or unreadable or has
    // none of "Build Version", "Device Name", "Last Backup Date" and "Serial
    // Number", or when Manifest.plist is missing or has no boolean
    // "IsEncrypted". A null or empty folder changes nothing.
    virtual bool Parse(const char* folder);

    void Reset();
    // The ten strings, the path included, byte for byte; the flag is not compared.
    bool Equal(QDeviceInfo* other);

    std::string GetPath() const { return m_path; }  // ends in a separator
    std::string GetVersion() const { return m_buildVersion; }
    std::string GetName() const { return m_deviceName; }
    std::string GetDisplay() const { return m_displayName; }
    std::string GetDate() const { return m_lastBackupDate; }  // "yyyy-MM-dd HH:mm:ss", local time
    std::string GetPhone() const { return m_phoneNumber; }
    std::string GetProductType() const { return m_productType; }
    std::string GetProductVersion() const { return m_productVersion; }
    std::string GetSerial() const { return m_serialNumber; }
    std::string GetTarget() const { return m_targetType; }
    bool IsLocked() const { return m_locked; }
    // Made by iOS 10 or later: a "Manifest.db" in the folder, or the
    // databases the program reads only under two-hex-digit sub-folders.
    bool IsModernLayout() const { return m_modern; }

private:
    std::string m_path;
    std::string m_buildVersion;
    std::string m_deviceName;
    std::string m_displayName;
    std::string m_lastBackupDate;
    std::string m_phoneNumber;
    std::string m_productType;
    std::string m_productVersion;
    std::string m_serialNumber;
    std::string m_targetType;
    bool m_locked = false;
    bool m_modern = false;
};

class QDeviceMgr {
public:
    QDeviceMgr() = default;
    virtual ~QDeviceMgr() = default;
    QDeviceMgr(const QDeviceMgr&) = delete;
    QDeviceMgr& operator=(const QDeviceMgr&) = delete;

    // Lists every folder under root (any depth, links to folders followed,
    // hidden entries skipped) that holds a file named exactly "Info.plist" and
    // parses; folders already listed are not added again. Always true.
    bool Search(const char* root);

    int GetDeviceCount() const;
    // The entry at index (below 0 counts as 0), or null past the end. The
    // pointer stays valid while the catalogue lives.
    QDeviceInfo* GetDevice(int index);

private:
    // Search runs on the scanning thread and the window reads the list once
    // told, through a queued signal. The lock makes that order one that is
    // seen by ThreadSanitizer too, which cannot see inside Qt's event queue.
    mutable std::mutex m_lock;
    std::list<QDeviceInfo> m_devices;
};
