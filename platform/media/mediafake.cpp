// A scripted stand-in for the media layer, for unit tests of the widgets.
#include "media.h"
#include "mediafake.h"
#include "bmp.h"
#include "frame.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace mediafake {
namespace {

// State behind a player handle. The facts are a copy of the script taken by Player_Open(), so a
// later setScript() shows only after the next open. The calls add up across files until
// clearCalls().
struct FakePlayer {
    unsigned flags = 0;
    bool open = false;
    bool playing = false;
    bool completed = false;
    uint64_t playTime = 0;
    int volume = 100;
    PlayerVideoFrameHandler handler = nullptr;
    void* user = nullptr;
    Script facts;
    Calls calls;
};

// State behind an information handle; it owns the bytes that Info_GetVideoImage() returns.
struct FakeInfo {
    bool open = false;
    Script facts;
    std::vector<unsigned char> bmp;
};

std::mutex g_mutex;  // the script and the last player may be read from a test's helper thread
Script g_script;
// Not owned: the player created last, set to null when that one is released.
FakePlayer* g_last = nullptr;

FakePlayer* fake(void* p)
{
    return static_cast<FakePlayer*>(p);
}

// Returns a copy, so callers can read it without holding the lock.
Script script()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_script;
}

}  // namespace

void setScript(const Script& s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_script = s;
}

void reset()
{
    setScript(Script());
}

// Null once the newest player is released, even if older ones are still alive.
void* lastPlayer()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_last;
}

// The reference points into the player and ends with Player_Release(). Calls that then fail are
// counted too, because the Player_ functions record before they check whether a file is open.
const Calls& calls(void* player)
{
    static const Calls none;
    return player ? fake(player)->calls : none;
}

void clearCalls(void* player)
{
    if (player)
        fake(player)->calls = Calls();
}

// Stored as given, without the clamping of Player_Seek(), and visible through Player_GetPlayTime()
// only while a file is open.
void setPlayTime(void* player, uint64_t us)
{
    if (player)
        fake(player)->playTime = us;
}

// Leaves the playing flag alone. The next successful Player_Play() clears the mark and starts
// again from 0.
void setCompleted(void* player, bool completed)
{
    if (player)
        fake(player)->completed = completed;
}

bool isPlaying(void* player)
{
    return player && fake(player)->playing;
}

bool isOpen(void* player)
{
    return player && fake(player)->open;
}

// Calls the handler directly on the caller's thread, whether or not a file is open or playing. The
// frame lives on this stack, so the handler must not keep its address; its format stays BGRA and
// its time 0.
bool deliverFrame(void* player, const unsigned char* bgra, unsigned width, unsigned height, unsigned stride)
{
    if (!player || !fake(player)->handler)
        return false;
    media::ShownFrame frame;
    frame.width = int(width);
    frame.height = int(height);
    frame.stride = int(stride);
    frame.data = const_cast<unsigned char*>(bgra);
    fake(player)->handler(fake(player)->user, &frame);
    return true;
}

}  // namespace mediafake

using mediafake::FakeInfo;
using mediafake::FakePlayer;
using mediafake::fake;

extern "C" {

void* Info_Create(unsigned int)
{
    return new FakeInfo;
}

void Info_Release(void* info)
{
    delete static_cast<FakeInfo*>(info);
}

int Info_Open(void* info, const char* path)
{
    if (!info)
        return 0;
    auto* i = static_cast<FakeInfo*>(info);
    // Taken anew on each open, even one that fails, so a test can change the script between two
    // files.
    i->facts = mediafake::script();
    i->open = path && *path && i->facts.openSucceeds;
    // Drops the image of the earlier file, and Info_GetVideoImageSize() goes back to 0.
    i->bmp.clear();
    return i->open ? 1 : 0;
}

void Info_Close(void* info)
{
    if (info)
        static_cast<FakeInfo*>(info)->open = false;
}

// Needs a variable named info in scope. The expression is evaluated only for an open, non-null
// handle; otherwise the result is 0.
#define INFO_FACT(expr) (info && static_cast<FakeInfo*>(info)->open ? (expr) : 0)

unsigned long long Info_GetDuration(void* info) { return INFO_FACT(static_cast<FakeInfo*>(info)->facts.durationUs); }
unsigned int Info_GetVideoWidth(void* info) { return INFO_FACT(static_cast<FakeInfo*>(info)->facts.hasVideo ? static_cast<FakeInfo*>(info)->facts.width : 0); }
unsigned int Info_GetVideoHeight(void* info) { return INFO_FACT(static_cast<FakeInfo*>(info)->facts.hasVideo ? static_cast<FakeInfo*>(info)->facts.height : 0); }
int Info_HasVideo(void* info) { return INFO_FACT(static_cast<FakeInfo*>(info)->facts.hasVideo ? 1 : 0); }
int Info_HasAudio(void* info) { return INFO_FACT(static_cast<FakeInfo*>(info)->facts.hasAudio ? 1 : 0); }
int Info_CanSeek(void* info) { return INFO_FACT(static_cast<FakeInfo*>(info)->facts.canSeek ? 1 : 0); }

// Gives a picture of one colour whatever time is asked for. A null handle, a closed file and a
// file without video all end in the first test.
const unsigned char* Info_GetVideoImage(void* info, unsigned long long, unsigned int, unsigned int width,
                                        unsigned int height)
{
    if (!Info_HasVideo(info))
        return nullptr;
    auto* i = static_cast<FakeInfo*>(info);
    // Each side falls back by itself and no proportion is kept: with a scripted 320 x 240, asking
    // for 160 x 0 gives 160 x 240.
    const unsigned w = width ? width : i->facts.width;
    const unsigned h = height ? height : i->facts.height;
    const unsigned rgb = i->facts.thumbnailRgb;
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    // The scripted colour has red in its high byte and the pixels start with blue, so 0x112233
    // becomes the bytes 33 22 11 ff.
    for (size_t p = 0; p < bgra.size(); p += 4) {
        bgra[p] = rgb & 0xff;
        bgra[p + 1] = (rgb >> 8) & 0xff;
        bgra[p + 2] = (rgb >> 16) & 0xff;
        bgra[p + 3] = 0xff;
    }
    media::writeBmp(i->bmp, bgra.data(), int(w) * 4, int(w), int(h));
    return i->bmp.data();
}

unsigned int Info_GetVideoImageSize(void* info)
{
    return info ? unsigned(static_cast<FakeInfo*>(info)->bmp.size()) : 0;
}

void* Player_Create(unsigned int flags)
{
    auto* p = new FakePlayer;
    p->flags = flags;
    std::lock_guard<std::mutex> lock(mediafake::g_mutex);
    mediafake::g_last = p;
    return p;
}

void Player_Release(void* player)
{
    {
        // Cleared before the delete, so that lastPlayer() cannot return a freed player. Releasing
        // an older player leaves the pointer alone.
        std::lock_guard<std::mutex> lock(mediafake::g_mutex);
        if (mediafake::g_last == player)
            mediafake::g_last = nullptr;
    }
    delete fake(player);
}

int Player_Open(void* player, const char* path)
{
    if (!player)
        return 0;
    FakePlayer* p = fake(player);
    // Recorded before the outcome is known, with a null path as an empty string, so failed
    // attempts show up as well.
    p->calls.opened.push_back(path ? path : "");
    p->facts = mediafake::script();
    p->open = path && *path && p->facts.openSucceeds;
    // Playback state starts afresh even when the open fails; volume and handler are kept from file
    // to file.
    p->playing = p->completed = false;
    p->playTime = 0;
    return p->open ? 1 : 0;
}

void Player_Close(void* player)
{
    if (!player)
        return;
    FakePlayer* p = fake(player);
    ++p->calls.closes;
    p->open = p->playing = p->completed = false;
    p->playTime = 0;
}

int Player_Play(void* player)
{
    if (!player)
        return 0;
    FakePlayer* p = fake(player);
    ++p->calls.plays;
    if (!p->open || !p->facts.playSucceeds)
        return 0;
    // Playing after the end starts over, while playing after a pause keeps the time.
    if (p->completed) {
        p->completed = false;
        p->playTime = 0;
    }
    p->playing = true;
    return 1;
}

// Also succeeds when nothing is playing, as long as a file is open and the script allows it.
int Player_Pause(void* player)
{
    if (!player)
        return 0;
    FakePlayer* p = fake(player);
    ++p->calls.pauses;
    if (!p->open || !p->facts.pauseSucceeds)
        return 0;
    p->playing = false;
    return 1;
}

int Player_Stop(void* player)
{
    if (!player)
        return 0;
    FakePlayer* p = fake(player);
    ++p->calls.stops;
    // A scripted failure leaves the playing flag and the time as they were.
    if (!p->open || !p->facts.stopSucceeds)
        return 0;
    p->playing = p->completed = false;
    p->playTime = 0;
    return 1;
}

// Unlike the queries below, this one does not ask for an open file; opening and closing both clear
// the mark.
int Player_IsCompleted(void* player) { return player && fake(player)->completed ? 1 : 0; }
int Player_HasVideo(void* player) { return player && fake(player)->open && fake(player)->facts.hasVideo ? 1 : 0; }
int Player_HasAudio(void* player) { return player && fake(player)->open && fake(player)->facts.hasAudio ? 1 : 0; }
unsigned long long Player_GetDuration(void* player) { return player && fake(player)->open ? fake(player)->facts.durationUs : 0; }
unsigned long long Player_GetPlayTime(void* player) { return player && fake(player)->open ? fake(player)->playTime : 0; }

int Player_Seek(void* player, unsigned long long us)
{
    if (!player)
        return 0;
    FakePlayer* p = fake(player);
    // The request is recorded as it came, and only the play time is clamped: with a duration of
    // 5000000, a seek to 9000000 is listed as 9000000 and lands at 5000000.
    p->calls.seeks.push_back(us);
    if (!p->open || !p->facts.canSeek)
        return 0;
    p->playTime = std::min<uint64_t>(us, p->facts.durationUs);
    return 1;
}

unsigned int Player_GetVideoWidth(void* player) { return Player_HasVideo(player) ? fake(player)->facts.width : 0; }
unsigned int Player_GetVideoHeight(void* player) { return Player_HasVideo(player) ? fake(player)->facts.height : 0; }

int Player_SetAudioVolume(void* player, int volume)
{
    if (!player)
        return 0;
    // The list keeps the raw value and the player the clamped one: 150 is recorded as 150 and read
    // back as 100. No file has to be open.
    fake(player)->calls.volumes.push_back(volume);
    fake(player)->volume = std::clamp(volume, 0, 100);
    return 1;
}

int Player_GetAudioVolume(void* player) { return player ? fake(player)->volume : 0; }

// Replaces handler and user together; a null handler makes deliverFrame() return false.
int Player_SetVideoFrameHandle(void* player, PlayerVideoFrameHandler handler, void* user)
{
    if (!player)
        return 0;
    fake(player)->handler = handler;
    fake(player)->user = user;
    return 1;
}

int Player_EnableVideoCropBorder(void* player, int)
{
    if (!player)
        return 0;
    ++fake(player)->calls.cropBorders;
    return 1;
}

// Only counts the request and sends no picture; a test that wants one calls deliverFrame().
int Player_ShowVideoFrame(void* player)
{
    if (!player)
        return 0;
    ++fake(player)->calls.shows;
    return fake(player)->open ? 1 : 0;
}

}  // extern "C"
