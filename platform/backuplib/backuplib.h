#pragma once
// The backup library: one backup object per device backup. Two builds share
// this header: platform_backuplib (the mobilebackup2 client) and
// platform_backuplib_fake (scripted, for tests; see backuplib_fake.h).
//
// The object reports through the callback, from a thread of its own: progress
// while it works, then exactly one final report, either finished (after the
// work has stopped touching the backup folder) or an error, never both.
// BackUpDelete stops the backup and waits for it: no report comes after it.

#include <cstdint>

#pragma pack(push, 4)
struct BackUpProgressInfo {
    bool finished;    // the backup has ended
    double progress;  // percent, 0 to 100
    int32_t error;    // 0 while no error has occurred
};
#pragma pack(pop)
static_assert(sizeof(BackUpProgressInfo) == 16, "the library's record is 16 bytes");

typedef void (*BackUpProgressCallback)(void* context, BackUpProgressInfo info);

class IBackUp {
public:
    // Starts the backup into the folder named by the device's UDID under the
    // backup root, and returns at once.
    virtual int Start(BackUpProgressCallback callback, void* context) = 0;
    virtual int Pause() = 0;
    virtual int Stop() = 0;

protected:
    virtual ~IBackUp() = default;
    friend void BackUpDelete(IBackUp*& object);
};

IBackUp* BackUpNew(const char* udid);
// Stops, waits and destroys; the pointer is set to null.
void BackUpDelete(IBackUp*& object);
