/*
 * Generates the media the tests play: H.264 or MPEG-4 clips with optional AAC sound, voice clips,
 * and JPEG stills. Painter and Tone produce raw frames, and Writer encodes and muxes them. A
 * Writer must be used in the order create, add tracks, begin, encode, drain each track with a null
 * frame, finish. Frames can carry their number as a strip of black and white cells, which
 * frameNumber reads back from a decoded picture. Clip writing reports failure by returning false
 * and filling the optional error string.
 */
#include "mediagen.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace mediagen {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kToneHz = 440.0;

// A numbered frame carries its number as white (1) and black (0) cells across
// a strip along the bottom: a white start cell, kNumberBits bits from the
// highest, a black end cell. Whole cells survive lossy coding and scaling.
constexpr int kNumberBits = 12;
// Twelve bits hold 0 to 4095. A higher frame number loses its top bits, so frame 4096 reads back
// as 0; at 25 fps that is after about 164 s.
constexpr int kNumberCells = kNumberBits + 2;

// A sixth of the height, at least 8 rows, rounded down to an even number because 4:2:0 video
// shares chroma between pairs of rows. A height of 130 gives 21, hence 20.
int numberStripHeight(int height)
{
    return std::max(8, height / 6) & ~1;
}

// Expects three bytes per pixel. For n = 5 the white cells are 0 (start), 10 and 12, because cell
// 10 tests bit 2 and cell 12 tests bit 0.
void drawNumber(QImage& rgb, int n)
{
    const int strip = numberStripHeight(rgb.height());
    const int top = rgb.height() - strip;
    for (int cell = 0; cell < kNumberCells; ++cell) {
        const bool on = cell == 0 || (cell <= kNumberBits && ((n >> (kNumberBits - cell)) & 1));
        // Multiplying before dividing makes neighbouring cells share their edge and the last one
        // end at the full width: at 160 pixels the edges are 0, 11, 22 and so on up to 160.
        const int x0 = cell * rgb.width() / kNumberCells;
        const int x1 = (cell + 1) * rgb.width() / kNumberCells;
        for (int y = top; y < rgb.height(); ++y)
            std::memset(rgb.scanLine(y) + x0 * 3, on ? 0xff : 0x00, size_t(x1 - x0) * 3);
    }
}

// The libav free functions take the address of a pointer in order to null it; here that is the
// deleter's own parameter.
struct CodecCtxFree { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct FrameFree { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket* p) const { av_packet_free(&p); } };
using CodecCtxPtr = std::unique_ptr<AVCodecContext, CodecCtxFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Returns false in every case, so callers can write "return fail(...)" or "ok || fail(...)". A
// code of 0 means there is no libav error to append, and error may be null.
bool fail(std::string* error, const std::string& what, int code = 0)
{
    if (error)
        *error = code ? what + ": " + avError(code) : what;
    return false;
}

// One encoder feeding one stream of the output file.
struct Track {
    CodecCtxPtr codec;
    // Owned by the muxer's format context and freed with it, unlike the codec context above.
    AVStream* stream = nullptr;
    int64_t nextPts = 0;  // in the codec's time base
};

// The output file: muxer, its tracks, and the packet moving between them.
class Writer {
public:
    ~Writer()
    {
        if (!m_fmt)
            return;
        // The I/O handle is not freed along with the format context, so it is closed first, and
        // only if begin managed to open it.
        if (m_opened && !(m_fmt->oformat->flags & AVFMT_NOFILE))
            avio_closep(&m_fmt->pb);
        avformat_free_context(m_fmt);
    }

    bool create(const std::string& path, std::string* error)
    {
        // The container is chosen from the file extension; an unknown extension falls back to MP4.
        int rc = avformat_alloc_output_context2(&m_fmt, nullptr, nullptr, path.c_str());
        if (rc < 0 || !m_fmt)
            rc = avformat_alloc_output_context2(&m_fmt, nullptr, "mp4", path.c_str());
        if (rc < 0 || !m_fmt)
            return fail(error, "no muxer for " + path, rc);
        m_path = path;
        m_packet.reset(av_packet_alloc());
        return m_packet != nullptr || fail(error, "out of memory");
    }

    bool addVideo(Track& track, const VideoSpec& spec, std::string* error)
    {
        // Prefers libx264 and falls back to MPEG-4 in builds of libavcodec that lack it.
        const AVCodec* enc = avcodec_find_encoder_by_name("libx264");
        if (!enc)
            enc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!enc)
            return fail(error, "no video encoder");
        if (!newTrack(track, enc, error))
            return false;
        AVCodecContext* c = track.codec.get();
        c->width = spec.width;
        c->height = spec.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick per frame, which lets Painter use the plain frame number as the timestamp.
        c->time_base = AVRational{1, spec.fps};
        c->framerate = AVRational{spec.fps, 1};
        c->gop_size = spec.keyInterval > 0 ? spec.keyInterval : spec.fps;  // by default one a second, as cameras write
        // Without B-frames packets leave the encoder in display order.
        c->max_b_frames = 0;
        c->thread_count = 1;     // deterministic output and no encoder threads in tests
        if (std::strcmp(enc->name, "libx264") == 0) {
            // These options belong to libx264 itself, so they are set on its private data and not
            // on the general context.
            av_opt_set(c->priv_data, "preset", "ultrafast", 0);
            av_opt_set(c->priv_data, "crf", "18", 0);
        } else {
            // A quarter of a bit per pixel: 160x120 at 25 fps gives 120000 bit/s. The cast keeps
            // the product of large sizes from overflowing an int.
            c->bit_rate = int64_t(spec.width) * spec.height * spec.fps / 4;
            c->qmax = 4;
        }
        return openTrack(track, error);
    }

    bool addAudio(Track& track, int sampleRate, int channels, std::string* error)
    {
        const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!enc)
            return fail(error, "no AAC encoder");
        if (!newTrack(track, enc, error))
            return false;
        AVCodecContext* c = track.codec.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = sampleRate;
        av_channel_layout_default(&c->ch_layout, channels);
        c->bit_rate = 64000 * channels;
        // One tick per sample, so Tone can use its count of samples as the timestamp.
        c->time_base = AVRational{1, sampleRate};
        return openTrack(track, error);
    }

    // Call it once all tracks are added, since the header describes every stream.
    bool begin(std::string* error)
    {
        if (!(m_fmt->oformat->flags & AVFMT_NOFILE)) {
            int rc = avio_open(&m_fmt->pb, m_path.c_str(), AVIO_FLAG_WRITE);
            if (rc < 0)
                return fail(error, "cannot write " + m_path, rc);
            m_opened = true;
        }
        int rc = avformat_write_header(m_fmt, nullptr);
        return rc >= 0 || fail(error, "cannot write the header", rc);
    }

    // Sends one frame (nullptr drains the encoder) and writes every packet it gives back.
    bool encode(Track& track, const AVFrame* frame, std::string* error)
    {
        // The encoder may hold frames back, so one frame sent can yield no packet, one, or
        // several.
        int rc = avcodec_send_frame(track.codec.get(), frame);
        if (rc < 0)
            return fail(error, "encoding failed", rc);
        while ((rc = avcodec_receive_packet(track.codec.get(), m_packet.get())) >= 0) {
            // Writing the header may replace the stream's time base with one the container
            // prefers, so timestamps are converted from the codec's ticks for every packet.
            av_packet_rescale_ts(m_packet.get(), track.codec->time_base, track.stream->time_base);
            m_packet->stream_index = track.stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, which is why one
            // packet serves the whole loop.
            rc = av_interleaved_write_frame(m_fmt, m_packet.get());
            if (rc < 0)
                return fail(error, "writing a packet failed", rc);
        }
        // EAGAIN means the encoder wants another frame and EOF that it is drained; both are the
        // normal way out of the loop.
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || fail(error, "encoding failed", rc);
    }

    // Call it after every encoder has been drained, because no packet can follow the trailer.
    bool finish(std::string* error)
    {
        int rc = av_write_trailer(m_fmt);
        return rc >= 0 || fail(error, "cannot finish " + m_path, rc);
    }

private:
    bool newTrack(Track& track, const AVCodec* enc, std::string* error)
    {
        track.codec.reset(avcodec_alloc_context3(enc));
        track.stream = avformat_new_stream(m_fmt, nullptr);
        if (!track.codec || !track.stream)
            return fail(error, "out of memory");
        // Such containers keep the codec's setup data in the file header. The flag only works if
        // set before the encoder is opened.
        if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER)
            track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return true;
    }

    bool openTrack(Track& track, std::string* error)
    {
        int rc = avcodec_open2(track.codec.get(), track.codec->codec, nullptr);
        if (rc < 0)
            return fail(error, std::string("cannot open encoder ") + track.codec->codec->name, rc);
        track.stream->time_base = track.codec->time_base;
        // Copied after opening, because the encoder fills in its setup data only then.
        rc = avcodec_parameters_from_context(track.stream->codecpar, track.codec.get());
        return rc >= 0 || fail(error, "cannot describe the stream", rc);
    }

    AVFormatContext* m_fmt = nullptr;
    PacketPtr m_packet;
    std::string m_path;
    bool m_opened = false;
};

// Paints frame n: the flat colour with a bar sliding along the top eighth, so
// pictures change over time while the middle keeps the colour tests look for.
class Painter {
public:
    bool init(const VideoSpec& spec, std::string* error)
    {
        m_spec = spec;
        m_rgb = QImage(spec.width, spec.height, QImage::Format_RGB888);
        // Source and target have the same size, so this only converts the colours.
        m_sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        m_frame.reset(av_frame_alloc());
        if (!m_sws || !m_frame || m_rgb.isNull())
            return fail(error, "out of memory");
        // The scene is drawn once and kept, in the three-byte format that the bar and the number
        // are written in.
        if (!spec.scene.empty())
            m_backdrop = scene(spec.width, spec.height, spec.rgb, spec.scene).convertToFormat(QImage::Format_RGB888);
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = spec.width;
        m_frame->height = spec.height;
        int rc = av_frame_get_buffer(m_frame.get(), 0);
        return rc >= 0 || fail(error, "out of memory", rc);
    }
    ~Painter() { sws_freeContext(m_sws); }

    // The returned frame belongs to the painter and is reused by the next call. Null means its
    // buffer could not be made writable.
    AVFrame* paint(int n)
    {
        // Starts from a fresh background each time, so the previous bar and number do not remain
        // in the picture.
        if (m_backdrop.isNull())
            m_rgb.fill(QColor::fromRgb(m_spec.rgb));
        else
            m_rgb = m_backdrop.copy();
        const int barW = std::max(2, m_spec.width / 10);
        const int barH = std::max(2, m_spec.height / 8);
        const int span = std::max(1, m_spec.width - barW);
        // Moves 4 pixels a frame and wraps: at a width of 160 the bar is 16 wide, the span 144,
        // and it is back at the left after 36 frames. The span is at least 1, so the modulo never
        // divides by zero.
        const int x = (n * 4) % span;
        for (int y = 0; y < barH; ++y) {
            uchar* line = m_rgb.scanLine(y) + x * 3;
            std::memset(line, 0xff, size_t(barW) * 3);
        }
        if (m_spec.numbered)
            drawNumber(m_rgb, n);
        // The encoder may still hold a reference to the last picture; in that case this gives the
        // frame new buffers, so the held one is not overwritten.
        if (av_frame_make_writable(m_frame.get()) < 0)
            return nullptr;
        const uint8_t* src[1] = {m_rgb.constBits()};
        // QImage pads its lines to a multiple of 4 bytes, so the stride can be larger than width *
        // 3.
        const int srcStride[1] = {int(m_rgb.bytesPerLine())};
        sws_scale(m_sws, src, srcStride, 0, m_spec.height, m_frame->data, m_frame->linesize);
        m_frame->pts = n;
        return m_frame.get();
    }

private:
    VideoSpec m_spec;
    QImage m_backdrop;
    QImage m_rgb;
    SwsContext* m_sws = nullptr;
    FramePtr m_frame;
};

// A sine tone in planar float, frame after frame of the encoder's frame size.
class Tone {
public:
    // Needs an opened encoder, since the frame size is known only after opening; 0 stands for an
    // encoder that takes any size, and then 1024 is used.
    bool init(const AVCodecContext* c, int64_t totalSamples, std::string* error)
    {
        m_total = totalSamples;
        m_rate = c->sample_rate;
        m_frame.reset(av_frame_alloc());
        if (!m_frame)
            return fail(error, "out of memory");
        m_frame->format = c->sample_fmt;
        m_frame->sample_rate = c->sample_rate;
        m_frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
        av_channel_layout_copy(&m_frame->ch_layout, &c->ch_layout);
        int rc = av_frame_get_buffer(m_frame.get(), 0);
        return rc >= 0 || fail(error, "out of memory", rc);
    }

    bool done() const { return m_written >= m_total; }
    int64_t written() const { return m_written; }

    AVFrame* next()
    {
        if (done() || av_frame_make_writable(m_frame.get()) < 0)
            return nullptr;
        // The last frame is filled up with silence: 44100 samples in frames of 1024 make 43 full
        // frames and one with 68 samples of tone and 956 zeros.
        const int n = int(std::min<int64_t>(m_frame->nb_samples, m_total - m_written));
        for (int ch = 0; ch < m_frame->ch_layout.nb_channels; ++ch) {
            auto* out = reinterpret_cast<float*>(m_frame->data[ch]);
            for (int i = 0; i < m_frame->nb_samples; ++i) {
                // Time is counted from the start of the clip and not of the frame, so the wave
                // runs on without a click at frame borders.
                const double t = double(m_written + i) / m_rate;
                out[i] = i < n ? float(0.4 * std::sin(kTwoPi * kToneHz * t)) : 0.0f;
            }
        }
        m_frame->pts = m_written;
        // Adds only the real samples, so done() turns true exactly at the total.
        m_written += n;
        return m_frame.get();
    }

private:
    FramePtr m_frame;
    int64_t m_total = 0;
    int64_t m_written = 0;
    int m_rate = 1;
};

// Sizes must be even because 4:2:0 chroma has half the width and height. A NaN duration fails the
// comparison and is rejected too.
bool validSpec(const VideoSpec& s)
{
    return s.width >= 16 && s.height >= 16 && s.width % 2 == 0 && s.height % 2 == 0 && s.fps > 0
        && s.seconds > 0;
}

}  // namespace

bool writeVideoClip(const std::string& path, const VideoSpec& spec, std::string* error)
{
    if (!validSpec(spec))
        return fail(error, "a clip needs an even size of at least 16x16, fps and seconds above 0");
    av_log_set_level(AV_LOG_ERROR);
    constexpr int kRate = 44100;
    Writer writer;
    Track video, audio;
    Painter painter;
    Tone tone;
    if (!writer.create(path, error) || !writer.addVideo(video, spec, error))
        return false;
    if (spec.withAudio && !writer.addAudio(audio, kRate, 2, error))
        return false;
    if (!writer.begin(error) || !painter.init(spec, error))
        return false;
    // A very short clip still gets one frame: 0.01 s at 25 fps rounds to 0 and is raised to 1.
    const int frames = std::max(1, int(std::lround(spec.seconds * spec.fps)));
    // Derived from the rounded frame count and not from spec.seconds, so that both tracks end
    // together: 50 frames at 25 fps give 88200 samples.
    const int64_t samples = spec.withAudio ? int64_t(std::llround(double(frames) / spec.fps * kRate)) : 0;
    if (spec.withAudio && !tone.init(audio.codec.get(), samples, error))
        return false;
    int n = 0;
    // Feed whichever track is behind so the muxer sees packets in time order.
    while (n < frames || (spec.withAudio && !tone.done())) {
        // At 25 fps with 1024-sample audio frames, picture 0 goes first, then two audio frames
        // (0.023 s, 0.046 s), then picture 1 at 0.04 s. Once one track is finished the other takes
        // every turn.
        const bool videoTurn = n < frames
            && (!spec.withAudio || tone.done() || double(n) / spec.fps <= double(tone.written()) / kRate);
        if (videoTurn) {
            AVFrame* f = painter.paint(n++);
            // With a frame in hand it was encode that failed, and it has already filled in the
            // error; only a missing frame needs a message here.
            if (!f || !writer.encode(video, f, error))
                return f ? false : fail(error, "out of memory");
        } else {
            AVFrame* f = tone.next();
            if (!f || !writer.encode(audio, f, error))
                return f ? false : fail(error, "out of memory");
        }
    }
    // Draining brings out the packets the encoders still hold; without it the end of the clip
    // would be missing.
    if (!writer.encode(video, nullptr, error))
        return false;
    if (spec.withAudio && !writer.encode(audio, nullptr, error))
        return false;
    return writer.finish(error);
}

bool writeVoiceClip(const std::string& path, double seconds, std::string* error)
{
    // Written as a negation so that NaN is refused as well.
    if (!(seconds > 0))
        return fail(error, "a voice clip needs seconds above 0");
    av_log_set_level(AV_LOG_ERROR);
    constexpr int kRate = 44100;
    Writer writer;
    Track audio;
    Tone tone;
    if (!writer.create(path, error) || !writer.addAudio(audio, kRate, 1, error) || !writer.begin(error))
        return false;
    if (!tone.init(audio.codec.get(), std::llround(seconds * kRate), error))
        return false;
    while (!tone.done()) {
        AVFrame* f = tone.next();
        if (!f)
            return fail(error, "out of memory");
        if (!writer.encode(audio, f, error))
            return false;
    }
    return writer.encode(audio, nullptr, error) && writer.finish(error);
}

bool writeJpeg(const std::string& path, int width, int height, unsigned rgb)
{
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    return image.save(QString::fromStdString(path), "JPEG", 95);
}

// Reverses drawNumber on a decoded picture, which may have been scaled, because positions are
// taken as fractions of its size. Returns -1 for a picture too small to hold the cells or without
// a white start and a black end cell, such as a plain black or white one.
int frameNumber(const QImage& picture)
{
    if (picture.width() < kNumberCells || picture.height() < 8)
        return -1;
    // The middle of the strip, scaled like the picture.
    const int y = picture.height() - std::max(1, picture.height() / 12);
    int n = 0;
    for (int cell = 0; cell < kNumberCells; ++cell) {
        // The centre of the cell, farthest from edges blurred by coding: at a width of 160, cell 0
        // is read at x = 5 and cell 13 at x = 154.
        const int x = (2 * cell + 1) * picture.width() / (2 * kNumberCells);
        const bool on = qGray(picture.pixel(x, y)) >= 128;
        if ((cell == 0 && !on) || (cell == kNumberCells - 1 && on))
            return -1;
        // Bits arrive from the highest down, so each one shifts the earlier ones up.
        if (cell > 0 && cell <= kNumberBits)
            n = n * 2 + (on ? 1 : 0);
    }
    return n;
}

// Draws a landscape tinted by rgb, with every position derived from the size so that it fits any
// picture. A size QImage cannot allocate gives back a null image, which callers have to check.
QImage scene(int width, int height, unsigned rgb, const std::string& caption)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const QColor base = QColor::fromRgb(rgb);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int horizon = height * 3 / 5;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, base.lighter(170));
    sky.setColorAt(1, base.lighter(115));
    p.fillRect(0, 0, width, horizon, sky);
    QLinearGradient ground(0, horizon, 0, height);
    ground.setColorAt(0, base.darker(160));
    ground.setColorAt(1, base.darker(300));
    p.fillRect(0, horizon, width, height - horizon, ground);
    QRadialGradient sun(width * 0.75, height * 0.25, height * 0.18);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(1, QColor(255, 190, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(width * 0.75, height * 0.25), height * 0.18, height * 0.18);
    // Hills and a grid of houses, so the picture has edges at every scale.
    p.setBrush(base.darker(200));
    const QPointF hills[] = {{0.0, double(horizon)}, {width * 0.2, horizon - height * 0.2}, {width * 0.45, double(horizon)},
                             {width * 0.6, horizon - height * 0.12}, {double(width), double(horizon)}};
    p.drawPolygon(hills, 5);
    for (int i = 0; i < 8; ++i) {
        // Three heights in turn: in a picture 120 high the houses are 15, 20 and 25 tall.
        const int w = width / 12, h = height / 8 + (i % 3) * height / 24;
        const int x = width / 20 + i * width / 9;
        p.setBrush(QColor::fromHsv((base.hue() + i * 40) % 360, 160, 220));
        p.drawRect(x, horizon + height / 10 - h / 2, w, h);
        p.setBrush(QColor(40, 40, 60));
        p.drawRect(x + w / 3, horizon + height / 10 + h / 6, w / 3, h / 3);
    }
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    // The lower limit of 4 keeps the step above zero in pictures narrower than 16 pixels, where
    // the loop would otherwise never end.
    for (int x = 0; x < width; x += std::max(4, width / 16))
        p.drawLine(x, horizon, x - width / 4, height);
    // Text needs fonts, which only a GUI application has.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !caption.empty()) {
        QFont font;
        font.setPixelSize(std::max(8, height / 9));
        font.setBold(true);
        p.setFont(font);
        const QRect band(0, height - height / 5, width, height / 5);
        p.fillRect(band, QColor(0, 0, 0, 120));
        p.setPen(Qt::white);
        p.drawText(band, Qt::AlignCenter, QString::fromStdString(caption));
    }
    // Ends painting before the image is returned, so no active painter is attached to it any more.
    p.end();
    return image;
}

bool writeSceneJpeg(const std::string& path, int width, int height, unsigned rgb, const std::string& caption)
{
    const QImage image = scene(width, height, rgb, caption);
    return !image.isNull() && image.save(QString::fromStdString(path), "JPEG", 90);
}

}  // namespace mediagen
