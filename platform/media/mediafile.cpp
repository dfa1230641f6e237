/*
 * Opens a media file with FFmpeg, picks its best video and audio stream, and offers packets,
 * decoders, seeking and BGRA conversion to the callers above. A successful open leaves one demuxer
 * plus up to two decoders, and close returns the object to its unopened state, which is also how a
 * failed open ends. Packets come from readPacket, go through a FrameReader around one of the
 * decoders, and the resulting pictures go through a BgraConverter. Times handed out are
 * microseconds from the file's own start, so callers don't see a container that begins at a
 * non-zero timestamp.
 */
#include "mediafile.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace media {

int64_t toMicroseconds(int64_t ts, AVRational timeBase)
{
    return av_rescale_q(ts, timeBase, AVRational{1, 1000000});
}

int bgraStride(int width)
{
    // Rounds up to the next multiple of 64: width 640 gives 2560 bytes, already a multiple, while
    // width 641 needs 2564 and gets 2624.
    return (width * 4 + 63) & ~63;
}

MediaFile::~MediaFile()
{
    close();
}

void MediaFile::close()
{
    // These FFmpeg calls accept null and set the pointers back to null, so close may run on a
    // half-opened or already closed object.
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    avformat_close_input(&m_fmt);
    m_videoIndex = m_audioIndex = -1;
    m_hasVideo = m_hasAudio = false;
    m_durationUs = m_startUs = 0;
    m_frameUs = 40000;
    m_displayWidth = m_displayHeight = 0;
}

bool MediaFile::open(const std::string& path, bool wantVideo, bool wantAudio)
{
    close();
    if (path.empty())
        return false;
    av_log_set_level(AV_LOG_FATAL);
    if (avformat_open_input(&m_fmt, path.c_str(), nullptr, nullptr) < 0) {
        m_fmt = nullptr;
        return false;
    }
    if (avformat_find_stream_info(m_fmt, nullptr) < 0) {
        close();
        return false;
    }
    int video = av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && (m_fmt->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        video = -1;  // cover art of a sound file is no picture to play
    const int audio = av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // A video stream whose width is still unknown after probing counts as no video.
    m_hasVideo = video >= 0 && m_fmt->streams[video]->codecpar->width > 0;
    m_hasAudio = audio >= 0;
    if (!m_hasVideo && !m_hasAudio) {
        close();
        return false;
    }
    if (m_hasVideo)
        m_videoIndex = video;
    if (m_hasAudio)
        m_audioIndex = audio;
    // A picture that was asked for but can't be decoded fails the whole open, unlike sound below.
    // hasVideo and hasAudio describe the file, so they stay true for a stream the caller did not
    // ask for.
    if (wantVideo && m_hasVideo && !openDecoder(video, &m_video)) {
        close();
        return false;
    }
    if (wantAudio && m_hasAudio && !openDecoder(audio, &m_audio))
        m_audioIndex = -1;  // the picture still plays without its sound
    // Both values are in microseconds already, FFmpeg's unit for container times. An unknown or
    // negative duration becomes 0, which also makes canSeek false.
    m_startUs = m_fmt->start_time == AV_NOPTS_VALUE ? 0 : m_fmt->start_time;
    m_durationUs = m_fmt->duration == AV_NOPTS_VALUE || m_fmt->duration < 0 ? 0 : m_fmt->duration;
    // Needs m_videoIndex, so it has to run before the index of an unwanted stream is cleared
    // below; this way the picture size is known even when only sound is opened.
    readSizes();
    // Streams not played are skipped by the demuxer.
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i) {
        const bool used = (int(i) == m_videoIndex && wantVideo) || (int(i) == m_audioIndex && wantAudio);
        m_fmt->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    if (!wantVideo)
        m_videoIndex = -1;
    if (!wantAudio)
        m_audioIndex = -1;
    return true;
}

// Writes to out only on success; on failure the context is freed here and the caller's pointer
// stays null.
bool MediaFile::openDecoder(int index, AVCodecContext** out)
{
    const AVCodecParameters* par = m_fmt->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return false;
    ctx->thread_count = 1;  // the layer's own threads give the parallelism it needs
    ctx->pkt_timebase = m_fmt->streams[index]->time_base;
    if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    *out = ctx;
    return true;
}

void MediaFile::readSizes()
{
    if (!m_hasVideo)
        return;
    const AVStream* st = m_fmt->streams[m_videoIndex];
    const AVCodecParameters* par = st->codecpar;
    AVRational sar = av_guess_sample_aspect_ratio(m_fmt, const_cast<AVStream*>(st), nullptr);
    int width = par->width;
    // Stretches the width for non-square pixels and makes it even: 720 pixels at a ratio of 64:45
    // become 1024. The height is kept.
    if (sar.num > 0 && sar.den > 0 && av_cmp_q(sar, AVRational{1, 1}) != 0)
        width = int(av_rescale(par->width, sar.num, sar.den)) & ~1;
    m_displayWidth = std::max(width, 2);
    m_displayHeight = par->height;
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    // The length of one frame, held between 1 ms and 1 s: 25 frames a second give 40000, and one
    // frame every two seconds gives 1000000 instead of 2000000.
    if (rate.num > 0 && rate.den > 0)
        m_frameUs = std::clamp<int64_t>(av_rescale(1000000, rate.den, rate.num), 1000, 1000000);
}

bool MediaFile::canSeek() const
{
    return m_fmt && m_fmt->pb && (m_fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) && m_durationUs > 0;
}

AVRational MediaFile::streamTimeBase(int index) const
{
    return m_fmt->streams[index]->time_base;
}

int64_t MediaFile::streamTimeUs(int index, int64_t ts) const
{
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return toMicroseconds(ts, streamTimeBase(index)) - m_startUs;
}

bool MediaFile::seek(int64_t us, bool flushDecoders)
{
    if (!m_fmt)
        return false;
    // Back to the container's timeline: in a file starting at 1400000, a seek to 2000000 asks for
    // 3400000. Negative positions count as 0.
    const int64_t target = std::max<int64_t>(0, us) + m_startUs;
    // The target is also the upper limit, so the demuxer may land early but not late; callers
    // decode forward and drop what comes before the target. The older call below is tried when
    // this one fails.
    bool ok = avformat_seek_file(m_fmt, -1, INT64_MIN, target, target, 0) >= 0;
    if (!ok)
        ok = av_seek_frame(m_fmt, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
    // A decoder that keeps frames from the old position would mix them with the new ones, and one
    // that was drained at the end of the file takes no input until it is flushed.
    if (flushDecoders && m_video)
        avcodec_flush_buffers(m_video);
    if (flushDecoders && m_audio)
        avcodec_flush_buffers(m_audio);
    return ok;
}

bool MediaFile::readPacket(AVPacket* packet)
{
    return m_fmt && av_read_frame(m_fmt, packet) >= 0;
}

bool FrameReader::send(const AVPacket* packet)
{
    if (!m_codec)
        return false;
    const int rc = avcodec_send_packet(m_codec, packet);
    // A damaged packet or one sent after the end is not fatal, so decoding goes on with the next
    // packet. Callers take out all waiting frames after a send, which keeps the decoder ready for
    // input.
    return rc >= 0 || rc == AVERROR(EAGAIN) || rc == AVERROR_INVALIDDATA || rc == AVERROR_EOF;
}

bool FrameReader::receive(AVFrame* frame)
{
    return m_codec && avcodec_receive_frame(m_codec, frame) >= 0;
}

BgraConverter::~BgraConverter()
{
    sws_freeContext(m_sws);
}

bool BgraConverter::convert(const AVFrame* frame, int width, int height, std::vector<uint8_t>& out)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || width <= 0 || height <= 0)
        return false;
    // Returns the same scaler while sizes and format are unchanged, and otherwise frees it and
    // makes a new one, so the old pointer must be replaced by the result.
    m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                 height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    m_stride = bgraStride(width);
    out.resize(size_t(m_stride) * height);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {m_stride, 0, 0, 0};
    return sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
}

}  // namespace media
