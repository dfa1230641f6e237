#pragma once
// The process-wide cache of the connected device's properties: read once
// per device over lockdown, handed out as UTF-8 strings.

#include <mutex>
#include <string>
#include <vector>

#include "iosconnect.h"  // ios_connect, the connection sequence used here

class SingleiPhoneInfo {
public:
    static SingleiPhoneInfo* getInstance();

    // A new device: the cached properties are dropped (all six).
    void setDevice(void* device);
    void FreeiPhoneInfo();
    // Reads the properties of the stored device: 1 when it has just read
    // them, 0 when they were cached already or the device cannot be reached.
    int GetiPhoneInfo();

    std::string getName();
    std::string getDeviceType();
    std::string getIOSVersion();
    std::string getSerial();
    std::string getUniqueDeviceID();
    std::string getPhoneNumber();

    std::string covProductType(std::string productType);
    void Reset();
    bool IsSupportDevice();
    void InitSupportList() {}

    // The lockdown keys read, in order.
    static const char* const kKeys[7];
    // Longest raw value kept, in bytes (cut at a character boundary).
    static const size_t kMaxValueBytes = 999;

private:
    SingleiPhoneInfo();
    ~SingleiPhoneInfo();
    SingleiPhoneInfo(const SingleiPhoneInfo&) = delete;
    SingleiPhoneInfo& operator=(const SingleiPhoneInfo&) = delete;

    // Called with m_lock held.
    void freeLocked();
    void clearStrings();
    bool readRawValues(std::vector<std::pair<bool, std::string>>* raw);

    std::string m_name;
    std::string m_deviceType;
    std::string m_iosVersion;
    std::string m_serial;
    std::string m_udid;
    std::string m_phoneNumber;
    bool m_cached = false;
    std::vector<std::string> m_supportList;
    void* m_device = nullptr;
    std::mutex m_lock;
};
