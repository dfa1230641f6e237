#pragma once
// Sound output on QAudioOutput, driven from the player's own audio thread:
// the object is made, fed and pumped on that thread only.

#include <QAudioFormat>
#include <cstdint>
#include <memory>

class QAudioOutput;
class QEventLoop;
class QIODevice;

namespace media {

class AudioSink {
public:
    AudioSink();
    ~AudioSink();
    AudioSink(const AudioSink&) = delete;
    AudioSink& operator=(const AudioSink&) = delete;

    // Opens the default output device for 16-bit interleaved samples; false
    // when there is no device or it refuses every format tried.
    bool open(int sampleRate, int channels);
    const QAudioFormat& format() const { return m_format; }
    int bytesFree() const;
    // Writes what the device takes; returns the bytes taken.
    int write(const char* data, int bytes);
    void setSuspended(bool suspended);
    // Drops what the device still holds (after a seek).
    void reset();
    // True once everything written has been played.
    bool drained() const;
    int64_t bufferedUs() const;
    // Runs the device's timers, which live in this thread's event queue.
    void pump();

private:
    std::unique_ptr<QEventLoop> m_loop;  // gives this thread the event dispatcher the device's timers need
    std::unique_ptr<QAudioOutput> m_output;
    QIODevice* m_device = nullptr;
    QAudioFormat m_format;
    bool m_suspended = false;
};

}  // namespace media
