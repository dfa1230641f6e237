#pragma once
// Media layer: media information, thumbnails, audio and video playback and
// decoded frames, as a C interface. Handles are opaque; every call accepts a
// null handle and is safe in every state. Times are microseconds unless a
// call says otherwise; a result "non-zero" means success.

#ifdef __cplusplus
extern "C" {
#endif

// ---- Media information (durations, picture size, thumbnails) ----

// flags: reserved, pass 0xFFFFFFFF (everything).
void* Info_Create(unsigned int flags);
// Frees the handle and the thumbnail it owns.
void Info_Release(void* info);
// Opens a file by its UTF-8 path; non-zero on success. An earlier file is closed first.
int Info_Open(void* info, const char* path);
void Info_Close(void* info);
// The running time, 0 when it cannot be known.
unsigned long long Info_GetDuration(void* info);
// The displayed picture size, 0 without a picture.
unsigned int Info_GetVideoWidth(void* info);
unsigned int Info_GetVideoHeight(void* info);
int Info_HasVideo(void* info);
int Info_HasAudio(void* info);
// Non-zero when the file can be read from an arbitrary position.
int Info_CanSeek(void* info);
// The picture shown at `seconds` (clamped to the running time) as a BMP file
// image in memory: 54 header bytes, the pixel byte count as a little-endian
// 32-bit value at offset 34, then rows of width x 4 bytes (blue, green, red,
// 255) with the top row first. flags: reserved (pass 1); width and height 0
// keep the displayed size, otherwise the picture is scaled to them. The bytes
// are owned by the handle and valid until the next call on it; null on failure.
const unsigned char* Info_GetVideoImage(void* info, unsigned long long seconds, unsigned int flags,
                                        unsigned int width, unsigned int height);
// Byte count of the last image Info_GetVideoImage returned (0 when none).
unsigned int Info_GetVideoImageSize(void* info);

// ---- Player ----

// Player_Create flags: PLAYER_VIDEO decodes pictures; a player without it is a
// voice player, which keeps no file open between Player_Open and Player_Play
// and again after Player_Stop.
#define PLAYER_VIDEO 0x1u
#define PLAYER_AUDIO 0x2u

// Called on a decoding thread of the layer for every picture to show, at its
// presentation time. `frame` is valid only during the call; the callback must
// not wait for the thread that drives the player, nor call its Player_Open,
// _Close, _Play, _Pause, _Stop, _Seek or _Release (they refuse, returning 0).
typedef unsigned int (*PlayerVideoFrameHandler)(void* user, void* frame);

// Starts no thread and opens no device.
void* Player_Create(unsigned int flags);
// Stops, closes and frees; every thread of the player has been joined on return.
void Player_Release(void* player);
// Opens a file by its path (UTF-8); an open file is closed first. Non-zero on success.
int Player_Open(void* player, const char* path);
// Stops and closes; on return no thread runs and no callback comes.
void Player_Close(void* player);
// Starts or resumes playing; playing again after the end starts from 0.
// Succeeds without an audio device (the clock then runs on wall time).
int Player_Play(void* player);
int Player_Pause(void* player);
// Stops and rewinds to 0; on return no thread of the player runs.
int Player_Stop(void* player);
int Player_IsCompleted(void* player);
int Player_HasVideo(void* player);
int Player_HasAudio(void* player);
unsigned long long Player_GetDuration(void* player);
unsigned long long Player_GetPlayTime(void* player);
// Moves to a time clamped to [0, duration]; works while playing, paused or stopped.
int Player_Seek(void* player, unsigned long long microseconds);
unsigned int Player_GetVideoWidth(void* player);
unsigned int Player_GetVideoHeight(void* player);
// 0 to 100, a software gain that applies at once and is kept across files.
int Player_SetAudioVolume(void* player, int volume);
int Player_GetAudioVolume(void* player);
// A new handler takes effect from the next picture.
int Player_SetVideoFrameHandle(void* player, PlayerVideoFrameHandler handler, void* user);
// Pictures are always cropped to the stream's visible area; kept for callers
// that ask for it.
int Player_EnableVideoCropBorder(void* player, int enable);
// Delivers the current picture once more through the handler, on the decoding
// thread; 0 when no picture has been shown or nothing is running.
int Player_ShowVideoFrame(void* player);

// ---- Frames handed to the handler ----

#define FRAME_FORMAT_BGRA 1
int Frame_GetVideoFormat(void* frame);
unsigned int Frame_GetVideoWidth(void* frame);
unsigned int Frame_GetVideoHeight(void* frame);
// Bytes per row: a multiple of 4, at least width x 4.
unsigned int Frame_GetVideoStride0(void* frame);
// Plane 0: rows of 4-byte pixels in the order blue, green, red, alpha (255).
unsigned char* Frame_GetVideoData0(void* frame);
// The picture's presentation time.
unsigned long long Frame_GetPresentationTime(void* frame);

#ifdef __cplusplus
}
#endif
