#pragma once
// A device backup as the main window drives it.

#include <string>

class IBackup {
public:
    // device: the device layer's handle; text: what the implementation
    // needs beside it (the device's UDID, or the folder to back up into).
    virtual bool BackupStart(void* device, const char* text) = 0;
    virtual bool BackupStop() = 0;
    virtual bool BackupPause() = 0;
    virtual bool BackupResume() = 0;
    virtual bool IsBackuping() = 0;
    virtual bool IsCompleted() = 0;
    virtual double GetBackupProgress() = 0;  // percent, 0 to 100
    virtual std::string GetBackup() = 0;     // the folder the backup is to be read from

protected:
    ~IBackup() = default;  // never deleted through this interface
};
