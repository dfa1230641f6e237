/*
 * Reads whole small files from a connected device over its file service. StartAFCService has to
 * succeed first: it connects to the device, starts the service and keeps the AFC connection in
 * m_afc, which GetFileData then uses for its reads. ReadFile wraps GetFileData and frees the
 * buffer after copying it. The destructor closes the connection through StopFileService.
 */
#include "filemanager.h"

#include "iosconnect.h"
#include "mobiledevice.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool IOSConnect(am_device* device, const tagiTunesMobileDevice*)
{
    return ios_connect(device);
}

FileManager::~FileManager()
{
    StopFileService();
}

void FileManager::StopFileService()
{
    // Clearing the pointer lets a second call, such as the destructor's after an explicit stop,
    // skip the close.
    if (m_afc) {
        AFCConnectionClose(m_afc);
        m_afc = nullptr;
    }
    std::printf("stop service success\n");
    std::fflush(stdout);
}

bool FileManager::StartAFCService()
{
    am_device* device = reinterpret_cast<am_device*>(m_device);
    if (!IOSConnect(device, m_itunes))
        return false;
    am_service_connection* service = nullptr;
    const int rc = AMDeviceSecureStartService(device, "com.apple.afc", nullptr, &service);
    std::printf("[RET] AMDeviceSecureStartService(AMSVC_AFC) = %d\n", rc);
    if (rc != 0)
        return false;
    // A service connection with a secure I/O context is turned down, so AFCConnectionOpen below
    // only gets plain ones.
    if (AMDServiceConnectionGetSecureIOContext(service)) {
        AMDServiceConnectionInvalidate(service);
        StopFileService();
        return false;
    }
    if (m_afc)
        AFCConnectionClose(m_afc);
    m_afc = nullptr;
    if (AFCConnectionOpen(service, 0, &m_afc) != 0) {
        AMDServiceConnectionInvalidate(service);
        m_afc = nullptr;
    }
    std::printf("start afc service success\n");
    std::fflush(stdout);
    // The device session is needed only to start the service; reads go on over m_afc after it has
    // ended.
    AMDeviceStopSession(device);
    AMDeviceDisconnect(device);
    return m_afc != nullptr;
}

int FileManager::GetFileData(const char* path, unsigned char*& data, unsigned int& size)
{
    data = nullptr;
    size = 0;
    if (!m_afc || !path)
        return -1;
    afc_dictionary* info = nullptr;
    int rc = AFCFileInfoOpen(m_afc, path, &info);
    if (rc != 0) {
        std::printf("%s doesn't exist\n", path);
        return rc;
    }
    uint64_t fileSize = 0;
    bool sized = false;
    for (;;) {
        const char* key = nullptr;
        const char* value = nullptr;
        if (AFCKeyValueRead(info, &key, &value) != 0 || !key || !value)
            break;
        std::printf("\t%s = %s\n", key, value);
        if (strncasecmp(key, "st_size", 7) == 0) {
            errno = 0;
            char* end = nullptr;
            const unsigned long long n = std::strtoull(value, &end, 10);
            // The size counts only if the whole value is a number: "12x", "-5", an empty value or
            // an overflow leaves sized false, and the file is refused below.
            sized = errno == 0 && end != value && *end == '\0' && value[0] != '-';
            fileSize = sized ? n : 0;
            break;
        }
    }
    AFCKeyValueClose(info);
    if (!sized || fileSize == 0 || fileSize > kMaxFileBytes) {
        std::printf("%s has a null size\n", path);
        return -1;
    }
    afc_file_ref file = 0;
    rc = AFCFileRefOpen(m_afc, path, kAFCFileModeRead, &file);
    if (rc != 0) {
        std::printf("[RET]AFCFileRefOpen() = %d\n", rc);
        return rc;
    }
    unsigned char* buffer = new (std::nothrow) unsigned char[fileSize + 1]();
    if (!buffer) {
        AFCFileRefClose(m_afc, file);
        return -1;
    }
    uint64_t got = 0;
    while (got < fileSize) {
        // For 300000 bytes the requests are 131072, 131072 and 37856. The call sets length to what
        // it delivered, so a short read continues from there, and zero bytes before the end is a
        // failure, not an endless loop.
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(131072, fileSize - got));
        if (AFCFileRefRead(m_afc, file, buffer + got, &length) != 0 || length == 0) {
            AFCFileRefClose(m_afc, file);
            delete[] buffer;
            return -1;
        }
        got += length;
    }
    AFCFileRefClose(m_afc, file);
    data = buffer;
    size = static_cast<unsigned int>(fileSize);
    return 0;
}

bool FileManager::ReadFile(const std::string& path, std::string* bytes)
{
    unsigned char* data = nullptr;
    unsigned int size = 0;
    if (GetFileData(path.c_str(), data, size) != 0)
        return false;
    bytes->assign(reinterpret_cast<char*>(data), size);
    delete[] data;
    return true;
}
