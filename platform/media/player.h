#pragma once
// The player behind the Player_* calls: a demuxer thread, a video thread that
// decodes, converts to BGRA and presents at the clock's time, and an audio
// thread that feeds QAudioOutput. The clock runs on wall time (paused with the
// player); sound follows it, so playback works the same without a device.

#include "frame.h"
#include "media.h"
#include "mediafile.h"
#include "packetqueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

// Media time on the steady clock; paused and set by the player.
class Clock {
public:
    int64_t now() const;
    void set(int64_t us);
    void start();
    void pause();
    bool running() const { return m_running; }
private:
    using Steady = std::chrono::steady_clock;
    int64_t m_base = 0;
    Steady::time_point m_anchor;
    bool m_running = false;
};

// What Player_Open found; kept while the file is closed again (voice players).
struct MediaFacts {
    bool opened = false;
    bool hasVideo = false;
    bool hasAudio = false;
    bool canSeek = false;
    int64_t durationUs = 0;
    int width = 0;
    int height = 0;
};

class Player {
public:
    explicit Player(unsigned flags);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool open(const char* path);
    void close();
    bool play();
    bool pause();
    bool stop();
    bool seek(uint64_t us);

    bool isCompleted() const;
    MediaFacts facts() const;
    uint64_t playTime() const;
    void setVolume(int volume) { m_volume = volume < 0 ? 0 : volume > 100 ? 100 : volume; }
    int volume() const { return m_volume; }
    void setFrameHandler(PlayerVideoFrameHandler handler, void* user);
    bool showVideoFrame();

private:
    bool voice() const { return !(m_flags & PLAYER_VIDEO); }
    bool calledFromOwnThread() const;
    bool startThreads(int64_t fromUs);
    void stopThreads();
    bool completedLocked() const;
    int64_t endUsLocked() const;

    void demuxLoop();
    void routePacket(AVPacket* packet, int serial);
    bool queuesFull() const;
    void videoLoop();
    bool presentFrame(std::unique_lock<std::mutex>& lock, AVFrame* frame, int serial, bool& first);
    void deliverShown(std::unique_lock<std::mutex>& lock);
    void audioLoop();

    const unsigned m_flags;
    std::mutex m_api;               // serialises the lifecycle calls
    mutable std::mutex m_mutex;     // everything below that threads share
    std::condition_variable m_cond;

    std::string m_path;
    MediaFacts m_facts;
    MediaFile m_file;               // the demuxer's; decoders belong to their threads
    int64_t m_positionUs = 0;       // where the next start begins
    bool m_rewind = false;          // the file was read since it was opened

    std::thread m_demuxThread, m_videoThread, m_audioThread;
    bool m_running = false;
    bool m_stop = false;
    Clock m_clock;
    int m_serial = 0;
    int64_t m_seekTargetUs = 0;
    int m_demuxSerial = 0;
    bool m_demuxEof = false;
    int m_videoDoneSerial = -1;
    int m_audioDoneSerial = -1;
    bool m_videoActive = false;
    bool m_audioActive = false;
    int64_t m_contentEndUs = 0;
    PacketQueue m_videoQueue{96, 24u << 20};
    PacketQueue m_audioQueue{256, 4u << 20};

    PlayerVideoFrameHandler m_handler = nullptr;
    void* m_user = nullptr;
    bool m_showRequest = false;
    bool m_hasShown = false;
    ShownFrame m_shown;
    BgraConverter m_converter;             // video thread only, with the two buffers
    std::vector<uint8_t> m_shownPixels;
    std::vector<uint8_t> m_nextPixels;

    std::atomic<int> m_volume{100};
};

}  // namespace media
