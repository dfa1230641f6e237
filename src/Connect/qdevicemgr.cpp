/*
 * Builds the list of backups found on disk. Search gathers the property-list files under a root,
 * lets one scratch entry parse each folder that has an Info.plist, and appends a copy unless an
 * equal entry is already there. Parse checks both description files before it fills the fields,
 * then looks at the folder's layout. The list is compared, counted and extended under m_lock,
 * while the slow disk reads happen outside it.
 */
#include "qdevicemgr.h"

#include "backupnames.h"
#include "fileutil.h"
#include "plistvalue.h"

#include <QDateTime>

#include <cmath>
#include <vector>

namespace {

// The texts of a description are cut to this many bytes: a name of
// megabytes would be measured and drawn whole by the list.
constexpr size_t kMaxShownBytes = 512;

// Seconds from 1970-01-01 to 2001-01-01, where property-list dates count from.
constexpr qint64 kUnixTo2001 = 978307200;

// A description file read as a dictionary; false when it is missing,
// damaged or holds anything else at its top.
bool readDictionary(const std::string& path, plist::Value* out) {
    std::string bytes;
    return ReadRegularFile(path.c_str(), &bytes, plist::kMaxFileBytes) && plist::parse(bytes, out)
        && out->is(plist::Value::Type::Dictionary);
}

// A key of the wrong type counts as absent.
const plist::Value* typed(const plist::Value& dict, const char* key, plist::Value::Type type) {
    const plist::Value* v = dict.find(key);
    return v && v->is(type) ? v : nullptr;
}

// Rounds down before adding the offset, so a time before 2001 does not move forward: -0.5 becomes
// -1 and then 978307199, one second before 2001-01-01 00:00:00 UTC.
std::string formatDate(double secondsSince2001) {
    qint64 unix = qint64(std::floor(secondsSince2001)) + kUnixTo2001;
    return QDateTime::fromSecsSinceEpoch(unix).toLocalTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// Manifest.db settles the answer at once. Without it, either database lying directly in the folder
// gives false, even when the other was found in a sub-folder; finding neither one anywhere also
// gives false.
bool modernLayout(const std::string& folder) {
    if (FileExist((folder + "Manifest.db").c_str()))
        return true;
    bool filed = false;
    for (const char* name : {backupnames::ADDRESS_BOOK, backupnames::WHATSAPP_CHATS}) {
        if (FileExist((folder + name).c_str()))
            return false;
        // The sub-folder is named by the first two characters of the file name: a file "ab12" is
        // looked for as "ab/ab12".
        filed = filed || FileExist((folder + std::string(name, 2) + "/" + name).c_str());
    }
    return filed;
}

}  // namespace

void QDeviceInfo::Reset() {
    *this = QDeviceInfo();
}

bool QDeviceInfo::Equal(QDeviceInfo* other) {
    return other && m_path == other->m_path && m_buildVersion == other->m_buildVersion
        && m_deviceName == other->m_deviceName && m_displayName == other->m_displayName
        && m_lastBackupDate == other->m_lastBackupDate && m_phoneNumber == other->m_phoneNumber
        && m_productType == other->m_productType && m_productVersion == other->m_productVersion
        && m_serialNumber == other->m_serialNumber && m_targetType == other->m_targetType;
}

bool QDeviceInfo::Parse(const char* folder) {
    if (!folder || !*folder)
        return false;
    // From here on a failed call leaves the entry empty except for m_path, so one object can parse
    // folder after folder without keeping fields of an earlier one.
    Reset();
    m_path = folder;
    if (m_path.back() != '/' && m_path.back() != '\\')
        m_path += '/';
    // The files are named from the path with its separator, so a folder
    // given without one still reads its own files.
    plist::Value info, manifest;
    if (!readDictionary(m_path + "Info.plist", &info))
        return false;
    using T = plist::Value::Type;
    const plist::Value* build = typed(info, "Build Version", T::String);
    const plist::Value* name = typed(info, "Device Name", T::String);
    const plist::Value* date = typed(info, "Last Backup Date", T::Date);
    const plist::Value* serial = typed(info, "Serial Number", T::String);
    // One usable key of the four is enough; the texts of absent keys stay empty.
    if (!build && !name && !date && !serial)
        return false;
    if (!readDictionary(m_path + "Manifest.plist", &manifest))
        return false;
    const plist::Value* encrypted = typed(manifest, "IsEncrypted", T::Boolean);
    if (!encrypted)
        return false;
    m_locked = encrypted->boolean();
    m_modern = modernLayout(m_path);
    auto text = [&](const char* key) {
        const plist::Value* v = typed(info, key, T::String);
        return v ? CutUtf8(v->text(), kMaxShownBytes) : std::string();
    };
    m_buildVersion = text("Build Version");
    m_deviceName = text("Device Name");
    m_displayName = text("Display Name");
    m_lastBackupDate = date ? formatDate(date->date()) : std::string();
    m_phoneNumber = text("Phone Number");
    m_productType = text("Product Type");
    m_productVersion = text("Product Version");
    m_serialNumber = text("Serial Number");
    m_targetType = text("Target Type");
    return true;
}

bool QDeviceMgr::Search(const char* root) {
    std::vector<std::string> files;
    // A null or empty root finds no files, and the list stays as it was.
    if (root && *root)
        OverReadFiles(root, files, "*.plist", true);
    QDeviceInfo working;
    for (const std::string& file : files) {
        // The pattern also matches Manifest.plist and other lists; this test keeps it to one parse
        // per folder.
        if (ExtractFileNameA(file.c_str()) != "Info.plist")
            continue;
        std::string folder = ExtractFilePathA(file.c_str());
        if (!working.Parse(folder.c_str()))
            continue;
        // Held over both the comparison and the append, so two searches at once cannot add the
        // same entry twice.
        std::lock_guard<std::mutex> guard(m_lock);
        bool listed = false;
        for (QDeviceInfo& d : m_devices)
            listed = listed || d.Equal(&working);
        // Appending to a std::list moves no existing element, which keeps the pointers handed out
        // by GetDevice valid; a vector would break them.
        if (!listed)
            m_devices.push_back(working);
    }
    return true;
}

int QDeviceMgr::GetDeviceCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_devices.size());
}

QDeviceInfo* QDeviceMgr::GetDevice(int index) {
    if (index < 0)
        index = 0;
    // Covers the lookup only. The caller reads the entry after the lock is gone, which relies on
    // this class not changing or removing an entry once it is appended.
    std::lock_guard<std::mutex> guard(m_lock);
    if (index >= int(m_devices.size()))
        return nullptr;
    auto it = m_devices.begin();
    std::advance(it, index);
    return &*it;
}
