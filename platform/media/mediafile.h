#pragma once
// An opened media file with its decoders, shared by the information handle and
// the player. Used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct SwsContext;

namespace media {

int64_t toMicroseconds(int64_t ts, AVRational timeBase);

class MediaFile {
public:
    MediaFile() = default;
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Opens the container and the decoders asked for; false (and closed) on failure.
    bool open(const std::string& path, bool wantVideo, bool wantAudio);
    void close();
    bool isOpen() const { return m_fmt != nullptr; }

    // Positions the demuxer at the key frame at or before `us`; empties both
    // decoders when asked (a player's decoders belong to other threads).
    bool seek(int64_t us, bool flushDecoders = true);
    // The next packet; false at the end of the file or on a read error.
    bool readPacket(AVPacket* packet);

    AVFormatContext* format() const { return m_fmt; }
    AVCodecContext* videoCodec() const { return m_video; }
    AVCodecContext* audioCodec() const { return m_audio; }
    int videoStream() const { return m_videoIndex; }
    int audioStream() const { return m_audioIndex; }
    AVRational streamTimeBase(int index) const;
    // Microseconds of a packet or frame timestamp of the stream, relative to the file's start.
    int64_t streamTimeUs(int index, int64_t ts) const;

    int64_t durationUs() const { return m_durationUs; }
    bool canSeek() const;
    bool hasVideo() const { return m_hasVideo; }
    bool hasAudio() const { return m_hasAudio; }
    int displayWidth() const { return m_displayWidth; }
    int displayHeight() const { return m_displayHeight; }
    // A frame's length, for completion and late-frame decisions.
    int64_t videoFrameUs() const { return m_frameUs; }

private:
    bool openDecoder(int index, AVCodecContext** out);
    void readSizes();

    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    int64_t m_durationUs = 0;
    int64_t m_startUs = 0;
    int64_t m_frameUs = 40000;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
};

// Decodes the frames of one stream: send a packet (or null for the end) and
// take the frames it gives.
class FrameReader {
public:
    explicit FrameReader(AVCodecContext* codec) : m_codec(codec) {}
    bool send(const AVPacket* packet);   // false on a hard error
    bool receive(AVFrame* frame);        // false when it needs more input or has ended
    void flush() { if (m_codec) avcodec_flush_buffers(m_codec); }
private:
    AVCodecContext* m_codec;
};

// Converts decoded pictures to BGRA rows at a given size; reuses its scaler and buffer.
class BgraConverter {
public:
    ~BgraConverter();
    // Fills `out` with height rows of `stride()` bytes.
    bool convert(const AVFrame* frame, int width, int height, std::vector<uint8_t>& out);
    int stride() const { return m_stride; }
private:
    SwsContext* m_sws = nullptr;
    int m_stride = 0;
};

// Row size of a BGRA picture, kept a multiple of 64 bytes for the scaler.
int bgraStride(int width);

}  // namespace media
