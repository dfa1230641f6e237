#pragma once
// Controls of the fake media layer (platform_media_fake): tests script what
// the next opened file looks like, drive play time, completion and frames, and
// read back the calls a widget made. Everything runs on the caller's thread.

#include <cstdint>
#include <string>
#include <vector>

namespace mediafake {

struct Script {
    bool openSucceeds = true;
    bool playSucceeds = true;
    bool pauseSucceeds = true;
    bool stopSucceeds = true;
    bool hasVideo = true;
    bool hasAudio = true;
    bool canSeek = true;
    uint64_t durationUs = 10000000;
    unsigned width = 640;
    unsigned height = 360;
    unsigned thumbnailRgb = 0x336699;
};

struct Calls {
    std::vector<std::string> opened;   // every path passed to Player_Open
    std::vector<uint64_t> seeks;       // every Player_Seek argument (before clamping)
    std::vector<int> volumes;          // every Player_SetAudioVolume argument
    int plays = 0, pauses = 0, stops = 0, closes = 0, shows = 0, cropBorders = 0;
};

// Applies to every later Player_Open and Info_Open; reset() restores the defaults.
void setScript(const Script& script);
void reset();

// The player made last by Player_Create (null when none is alive).
void* lastPlayer();
const Calls& calls(void* player);
void clearCalls(void* player);

// What the player reports from now on.
void setPlayTime(void* player, uint64_t us);
void setCompleted(void* player, bool completed);
bool isPlaying(void* player);
bool isOpen(void* player);

// Calls the installed frame handler on the calling thread with BGRA rows;
// false when no handler is set.
bool deliverFrame(void* player, const unsigned char* bgra, unsigned width, unsigned height, unsigned stride);

}  // namespace mediafake
