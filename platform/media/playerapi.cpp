// The Player_* calls over media::Player.
#include "media.h"
#include "player.h"

#include <new>

using media::Player;

namespace {

// Plain C entry points that forward to a media::Player behind an opaque handle. Player_Create
// allocates the object, the calls that need it get it back through this unchecked cast, and
// Player_Release destroys it, so a handle must come from Player_Create and is dead after its
// release. Success is reported as 1 and failure as 0; a null handle gives 0 from the calls that
// return a number and does nothing in the others.
Player* player(void* handle)
{
    return static_cast<Player*>(handle);
}

}  // namespace

extern "C" {

void* Player_Create(unsigned int flags)
{
    // A failed allocation gives null instead of an exception crossing the C boundary, and the
    // other calls accept that null.
    return new (std::nothrow) Player(flags);
}

void Player_Release(void* handle)
{
    delete player(handle);
}

int Player_Open(void* handle, const char* path)
{
    return handle && player(handle)->open(path) ? 1 : 0;
}

void Player_Close(void* handle)
{
    if (handle)
        player(handle)->close();
}

int Player_Play(void* handle)
{
    return handle && player(handle)->play() ? 1 : 0;
}

int Player_Pause(void* handle)
{
    return handle && player(handle)->pause() ? 1 : 0;
}

int Player_Stop(void* handle)
{
    return handle && player(handle)->stop() ? 1 : 0;
}

int Player_IsCompleted(void* handle)
{
    return handle && player(handle)->isCompleted() ? 1 : 0;
}

int Player_HasVideo(void* handle)
{
    return handle && player(handle)->facts().hasVideo ? 1 : 0;
}

int Player_HasAudio(void* handle)
{
    return handle && player(handle)->facts().hasAudio ? 1 : 0;
}

unsigned long long Player_GetDuration(void* handle)
{
    return handle ? uint64_t(player(handle)->facts().durationUs) : 0;
}

unsigned long long Player_GetPlayTime(void* handle)
{
    return handle ? player(handle)->playTime() : 0;
}

int Player_Seek(void* handle, unsigned long long microseconds)
{
    return handle && player(handle)->seek(microseconds) ? 1 : 0;
}

unsigned int Player_GetVideoWidth(void* handle)
{
    return handle ? unsigned(player(handle)->facts().width) : 0;
}

unsigned int Player_GetVideoHeight(void* handle)
{
    return handle ? unsigned(player(handle)->facts().height) : 0;
}

int Player_SetAudioVolume(void* handle, int volume)
{
    if (!handle)
        return 0;
    // The player clamps to 0..100, so 150 is stored as 100 and -5 as 0; the call still returns 1.
    player(handle)->setVolume(volume);
    return 1;
}

int Player_GetAudioVolume(void* handle)
{
    return handle ? player(handle)->volume() : 0;
}

int Player_SetVideoFrameHandle(void* handle, PlayerVideoFrameHandler handler, void* user)
{
    if (!handle)
        return 0;
    player(handle)->setFrameHandler(handler, user);
    return 1;
}

int Player_EnableVideoCropBorder(void* handle, int)
{
    return handle ? 1 : 0;
}

int Player_ShowVideoFrame(void* handle)
{
    return handle && player(handle)->showVideoFrame() ? 1 : 0;
}

}  // extern "C"
