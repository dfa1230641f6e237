#pragma once
// Single files of the device's media area, read over the file service (AFC).

#include <cstdint>
#include <string>

struct am_device;
struct am_service_connection;
struct afc_connection;
struct tagiTunesMobileDevice {};

// The connection sequence (see ios_connect); the descriptor is not used.
bool IOSConnect(am_device* device, const tagiTunesMobileDevice* itunes = nullptr);

class FileManager {
public:
    // The largest file GetFileData reads (the files read are small settings files).
    static const uint64_t kMaxFileBytes = 64ull * 1024 * 1024;

    FileManager() = default;
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    void SetDeviceHandle(long device) { m_device = device; }
    long GetDeviceHandle() const { return m_device; }
    void setitunes(const tagiTunesMobileDevice* itunes) { m_itunes = itunes; }

    bool StartAFCService();
    void StopFileService();

    // The whole file at the device path: 0 with data (size + 1 bytes, the
    // last one zero, freed by the caller with delete[]) and size; otherwise
    // the file service's error or -1, with data null.
    int GetFileData(const char* path, unsigned char*& data, unsigned int& size);
    int FmGetFileData(char* path, unsigned char*& data, unsigned int& size) { return GetFileData(path, data, size); }
    // The same into a string.
    bool ReadFile(const std::string& path, std::string* bytes);

private:
    afc_connection* m_afc = nullptr;
    long m_device = 0;
    const tagiTunesMobileDevice* m_itunes = nullptr;
};
