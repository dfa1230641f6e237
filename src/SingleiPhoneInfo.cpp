/*
 * Asks the connected device for seven properties and keeps six texts made from them. setDevice
 * stores the handle and drops what was cached, GetiPhoneInfo connects, reads all raw values and
 * only then fills the texts, and the getters return copies. m_lock guards the handle, the flag and
 * the texts; it is not recursive, so code that already holds it must call the private helpers and
 * not the public methods.
 */
#include "SingleiPhoneInfo.h"

#include "fileutil.h"
#include "iosconnect.h"
#include "mobiledevice.h"
#include "modelnames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Positions in kKeys and in the raw values, so this order and that of kKeys must change together.
enum { kDeviceClass, kDeviceName, kProductType, kProductVersion, kSerialNumber, kUniqueDeviceID, kPhoneNumber };

// Counts each byte that starts a character, and a four-byte character twice. One ASCII letter, one
// two-byte letter and one four-byte emoji are 7 bytes and give 1 + 1 + 2 = 4 units.
size_t utf16Units(const std::string& text)
{
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++units;
        if ((c & 0xF8) == 0xF0)
            ++units;  // outside the BMP: a surrogate pair
    }
    return units;
}

}  // namespace

const char* const SingleiPhoneInfo::kKeys[7] = {
    "DeviceClass", "DeviceName", "ProductType", "ProductVersion", "SerialNumber", "UniqueDeviceID", "PhoneNumber",
};

SingleiPhoneInfo* SingleiPhoneInfo::getInstance()
{
    static SingleiPhoneInfo instance;
    return &instance;
}

SingleiPhoneInfo::SingleiPhoneInfo()
{
    std::printf("mutex create successful\n");
}

SingleiPhoneInfo::~SingleiPhoneInfo() = default;

void SingleiPhoneInfo::setDevice(void* device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_device = device;
    freeLocked();
}

void SingleiPhoneInfo::FreeiPhoneInfo()
{
    std::lock_guard<std::mutex> guard(m_lock);
    freeLocked();
}

// Clears the texts and the flag together, so the next GetiPhoneInfo asks the device again.
void SingleiPhoneInfo::freeLocked()
{
    if (!m_cached)
        return;
    clearStrings();
    m_cached = false;
}

// Fills raw with one (present, text) per key. False when the connection
// broke: a missing value is asked once more, a dead connection is not.
bool SingleiPhoneInfo::readRawValues(std::vector<std::pair<bool, std::string>>* raw)
{
    am_device* device = static_cast<am_device*>(m_device);
    raw->assign(7, {false, std::string()});
    for (int i = 0; i < 7; ++i) {
        plist::Value* value = nullptr;
        int rc = AMDeviceCopyValueWithError(device, nullptr, kKeys[i], &value);
        // The pause happens with m_lock held. If all seven keys were missing, the getters on other
        // threads would wait at least 7 x 200 ms = 1.4 seconds.
        if (rc == kAMDMissingValueError) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            rc = AMDeviceCopyValueWithError(device, nullptr, kKeys[i], &value);
        }
        if (rc == kAMDTransportError || rc == kAMDNotConnectedError)
            return false;
        // The slot keeps its initial (false, empty) pair, and reading goes on with the next key.
        if (rc != kAMDSuccess || !value)
            continue;
        std::pair<bool, std::string>& slot = (*raw)[i];
        switch (value->type()) {
        case plist::Value::Type::String:
            slot = {true, CutUtf8(value->text(), kMaxValueBytes)};
            // The printed text is the cut one, but the number is worked out from the whole value:
            // 4 units print as 17.
            std::printf("%s: %s %ld\n", kKeys[i], slot.second.c_str(),
                        static_cast<long>(4 * utf16Units(value->text()) + 1));
            break;
        case plist::Value::Type::Boolean:
            slot = {true, value->boolean() ? "True" : "False"};
            break;
        case plist::Value::Type::Integer:
            slot = {true, std::to_string(static_cast<long long>(value->integer()))};
            break;
        case plist::Value::Type::Real:
            // The cast drops the fraction, so 3.9 becomes "3".
            slot = {true, std::to_string(static_cast<long long>(value->real()))};
            break;
        // Other types count as absent. The break leaves only the switch, so the value is still
        // released below.
        default:
            break;
        }
        AMDeviceReleaseValue(value);
    }
    std::fflush(stdout);
    return true;
}

int SingleiPhoneInfo::GetiPhoneInfo()
{
    // Held through connecting and reading, so no getter sees a half-filled set and two callers
    // cannot both query the device.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_cached)
        return 0;
    if (!ios_connect(static_cast<am_device*>(m_device)))
        return 0;
    std::vector<std::pair<bool, std::string>> raw;
    if (!readRawValues(&raw))
        return 0;  // not cached: the next call tries again
    // An empty text is treated like a missing one and leaves its field unset.
    auto present = [&raw](int i) { return raw[i].first && !raw[i].second.empty(); };
    if (present(kDeviceName))
        m_name = raw[kDeviceName].second;
    if (present(kProductType))
        m_deviceType = modelnames::connectedModelName(raw[kProductType].second);
    // The device class stands in when the product type is missing or the lookup gives no name for
    // it.
    if (m_deviceType.empty() && present(kDeviceClass))
        m_deviceType = raw[kDeviceClass].second;
    if (present(kSerialNumber))
        m_serial = raw[kSerialNumber].second;
    if (present(kProductVersion))
        m_iosVersion = raw[kProductVersion].second;
    if (present(kUniqueDeviceID))
        m_udid = raw[kUniqueDeviceID].second;
    if (present(kPhoneNumber))
        m_phoneNumber = raw[kPhoneNumber].second;
    // Set even when some values were absent, so those are not asked for again until the cache is
    // dropped.
    m_cached = true;
    return 1;
}

std::string SingleiPhoneInfo::getName() { std::lock_guard<std::mutex> g(m_lock); return m_name; }
std::string SingleiPhoneInfo::getDeviceType() { std::lock_guard<std::mutex> g(m_lock); return m_deviceType; }
std::string SingleiPhoneInfo::getIOSVersion() { std::lock_guard<std::mutex> g(m_lock); return m_iosVersion; }
std::string SingleiPhoneInfo::getSerial() { std::lock_guard<std::mutex> g(m_lock); return m_serial; }
std::string SingleiPhoneInfo::getUniqueDeviceID() { std::lock_guard<std::mutex> g(m_lock); return m_udid; }
std::string SingleiPhoneInfo::getPhoneNumber() { std::lock_guard<std::mutex> g(m_lock); return m_phoneNumber; }

// Needs no lock, as it touches no member; it uses the same lookup as GetiPhoneInfo, so both give
// the same name for a product type.
std::string SingleiPhoneInfo::covProductType(std::string productType)
{
    return modelnames::connectedModelName(productType);
}

void SingleiPhoneInfo::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    clearStrings();
}

void SingleiPhoneInfo::clearStrings()
{
    for (std::string* s : {&m_name, &m_deviceType, &m_iosVersion, &m_serial, &m_udid, &m_phoneNumber})
        s->clear();
}

bool SingleiPhoneInfo::IsSupportDevice()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::find(m_supportList.begin(), m_supportList.end(), m_deviceType) != m_supportList.end();
}
