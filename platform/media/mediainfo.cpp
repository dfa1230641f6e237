// Information handle: running time, picture size and thumbnails as BMP images.
#include "media.h"
#include "bmp.h"
#include "mediafile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace media {
namespace {

// Deleters for unique_ptr, so that the early returns in decodeAt and videoImage release their
// frame and packet.
struct FrameFree { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket* p) const { av_packet_free(&p); } };

}  // namespace

// Decodes single pictures on the calling thread and keeps the latest one as a BMP. The pointer
// returned by videoImage belongs to this object and holds only until the next videoImage, open or
// close.
class Info {
public:
    bool open(const char* path)
    {
        m_bmp.clear();
        // No sound decoder is opened, yet hasAudio still answers correctly because MediaFile looks
        // for both streams before it opens decoders.
        return path && m_file.open(path, true, false);
    }
    void close()
    {
        m_file.close();
        m_bmp.clear();
    }
    const MediaFile& file() const { return m_file; }
    const std::vector<uint8_t>& image() const { return m_bmp; }

    const unsigned char* videoImage(uint64_t seconds, unsigned width, unsigned height)
    {
        m_bmp.clear();
        if (!m_file.isOpen() || !m_file.videoCodec())
            return nullptr;
        // A size of 0 means the display size of the video; larger requests are cut to 16384 in
        // each direction.
        const int w = width ? int(std::min(width, 16384u)) : m_file.displayWidth();
        const int h = height ? int(std::min(height, 16384u)) : m_file.displayHeight();
        const int64_t duration = m_file.durationUs();
        // Seconds are limited before the multiplication so that it can't overflow, then the target
        // is cut to the duration: 15 seconds into a 10 second file becomes 10000000, for which
        // decodeAt gives the last picture.
        int64_t target = int64_t(std::min<uint64_t>(seconds, uint64_t(INT64_MAX / 1000000))) * 1000000;
        if (duration > 0)
            target = std::min(target, duration);
        std::unique_ptr<AVFrame, FrameFree> frame(decodeAt(target));
        if (!frame || !m_converter.convert(frame.get(), w, h, m_bgra))
            return nullptr;
        writeBmp(m_bmp, m_bgra.data(), m_converter.stride(), w, h);
        return m_bmp.data();
    }

private:
    // The first picture at or after the target, or the last one before the end.
    AVFrame* decodeAt(int64_t target)
    {
        // Seeks even for the start, because an earlier call may have left the demuxer further on
        // and the decoder drained. The seek also flushes the decoder.
        if (target > 0 && m_file.canSeek())
            m_file.seek(target);
        else
            m_file.seek(0);
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        // Holds the newest decoded picture as a reference of its own. The caller takes ownership
        // of what is returned; null means that nothing could be decoded.
        AVFrame* last = nullptr;
        if (!packet || !frame)
            return nullptr;
        FrameReader reader(m_file.videoCodec());
        const int stream = m_file.videoStream();
        bool ended = false;
        while (!ended) {
            if (m_file.readPacket(packet.get())) {
                const bool mine = packet->stream_index == stream;
                if (mine && !reader.send(packet.get())) {
                    av_packet_unref(packet.get());
                    break;
                }
                av_packet_unref(packet.get());
                if (!mine)
                    continue;
            } else {
                // A null packet makes the decoder hand out the frames it was still holding back,
                // so the last pictures of the file are not lost.
                reader.send(nullptr);
                ended = true;
            }
            while (reader.receive(frame.get())) {
                const int64_t pts = m_file.streamTimeUs(stream, frame->best_effort_timestamp);
                av_frame_free(&last);
                last = av_frame_clone(frame.get());
                av_frame_unref(frame.get());
                // Half a frame of tolerance picks the nearest picture: with a target of 2000000
                // and frames of 40000, one at 1980000 is taken and one at 1960000 is passed over.
                // A picture without a timestamp is taken at once, as it can't be compared.
                if (pts == AV_NOPTS_VALUE || pts + m_file.videoFrameUs() / 2 >= target)
                    return last;
            }
        }
        return last;
    }

    MediaFile m_file;
    BgraConverter m_converter;
    std::vector<uint8_t> m_bgra;
    std::vector<uint8_t> m_bmp;
};

}  // namespace media

using media::Info;

static Info* info(void* handle)
{
    return static_cast<Info*>(handle);
}

extern "C" {

void* Info_Create(unsigned int)
{
    // Gives null instead of throwing when memory runs out, since the callers are on the far side
    // of a C interface. The argument is ignored.
    return new (std::nothrow) Info;
}

void Info_Release(void* handle)
{
    delete info(handle);
}

int Info_Open(void* handle, const char* path)
{
    return handle && info(handle)->open(path) ? 1 : 0;
}

void Info_Close(void* handle)
{
    if (handle)
        info(handle)->close();
}

unsigned long long Info_GetDuration(void* handle)
{
    // 0 stands for a null handle, a file that isn't open and an unknown duration alike.
    return handle ? uint64_t(info(handle)->file().durationUs()) : 0;
}

unsigned int Info_GetVideoWidth(void* handle)
{
    return handle ? unsigned(info(handle)->file().displayWidth()) : 0;
}

unsigned int Info_GetVideoHeight(void* handle)
{
    return handle ? unsigned(info(handle)->file().displayHeight()) : 0;
}

int Info_HasVideo(void* handle)
{
    return handle && info(handle)->file().hasVideo() ? 1 : 0;
}

int Info_HasAudio(void* handle)
{
    return handle && info(handle)->file().hasAudio() ? 1 : 0;
}

int Info_CanSeek(void* handle)
{
    return handle && info(handle)->file().canSeek() ? 1 : 0;
}

const unsigned char* Info_GetVideoImage(void* handle, unsigned long long seconds, unsigned int,
                                        unsigned int width, unsigned int height)
{
    // The third argument is ignored. The image stays owned by the handle and must not be freed by
    // the caller.
    return handle ? info(handle)->videoImage(seconds, width, height) : nullptr;
}

unsigned int Info_GetVideoImageSize(void* handle)
{
    // Describes the image made by the last Info_GetVideoImage, so it is called after that one; it
    // is 0 if that call failed.
    return handle ? unsigned(info(handle)->image().size()) : 0;
}

}  // extern "C"
