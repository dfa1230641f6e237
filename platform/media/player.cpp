/*
 * Plays a file with up to three threads: a demuxer fills two packet queues, a video thread decodes
 * and shows pictures when the clock reaches them, and an audio thread feeds the sound device. The
 * control methods take m_api first and then m_mutex, which guards the state shared with the
 * threads; one condition variable announces its changes. A seek raises m_serial, and packets or
 * results carrying an older serial are thrown away. Pausing only stops the clock while the threads
 * live on, whereas stop, close and open join them before the file is touched.
 */
#include "player.h"

#include "audiosink.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace media {
namespace {

constexpr int64_t kLateDropUs = 150000;      // a picture this late is skipped
constexpr int64_t kAudioLateUs = 100000;     // sound this far behind the clock is dropped
// How long the audio thread sleeps between looks at the device when it has no packet to take.
constexpr auto kAudioTick = std::chrono::milliseconds(5);

thread_local const Player* t_owner = nullptr;  // the player whose thread this is

void nameThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

struct FrameFree { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket* p) const { av_packet_free(&p); } };

}  // namespace

int64_t Clock::now() const
{
    if (!m_running)
        return m_base;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - m_anchor);
    return m_base + elapsed.count();
}

// Keeps the clock running or paused as it was, so a seek during a pause stays paused at the new
// position.
void Clock::set(int64_t us)
{
    m_base = us;
    m_anchor = Steady::now();
}

void Clock::start()
{
    // Moving the anchor of a running clock would lose the time elapsed since it was set: after 3
    // seconds from base 0 the clock would jump back to 0.
    if (m_running)
        return;
    m_anchor = Steady::now();
    m_running = true;
}

void Clock::pause()
{
    // The elapsed time has to be added to the base while the clock still counts as running,
    // because now() ignores it afterwards.
    m_base = now();
    m_running = false;
}

Player::Player(unsigned flags) : m_flags(flags) {}

Player::~Player()
{
    close();
}

bool Player::calledFromOwnThread() const
{
    // True inside a frame handler called by this player's video thread. The control methods refuse
    // such calls, since they might wait for the very thread they run on. Threads of other players
    // are not affected.
    return t_owner == this;
}

bool Player::open(const char* path)
{
    if (calledFromOwnThread())
        return false;
    std::lock_guard<std::mutex> api(m_api);
    // The threads use the demuxer and the decoders without a lock, so they must be gone before the
    // file is closed or replaced.
    stopThreads();
    m_file.close();
    MediaFacts facts;
    const bool ok = path && m_file.open(path, !voice(), true);
    // The facts are copied while the file is open, because a voice player closes it just below and
    // that clears its values.
    if (ok) {
        facts.opened = true;
        facts.hasVideo = !voice() && m_file.hasVideo();
        facts.hasAudio = m_file.hasAudio();
        facts.canSeek = m_file.canSeek();
        facts.durationUs = m_file.durationUs();
        facts.width = facts.hasVideo ? m_file.displayWidth() : 0;
        facts.height = facts.hasVideo ? m_file.displayHeight() : 0;
    }
    if (voice())
        m_file.close();  // reopened by Play: a chat may hold many voice players
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facts = facts;
    m_path = ok ? path : "";
    m_positionUs = 0;
    m_rewind = false;
    m_hasShown = false;
    return ok;
}

void Player::close()
{
    if (calledFromOwnThread())
        return;
    std::lock_guard<std::mutex> api(m_api);
    stopThreads();
    m_file.close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facts = MediaFacts();
    m_path.clear();
    m_positionUs = 0;
    m_hasShown = false;
}

bool Player::play()
{
    if (calledFromOwnThread())
        return false;
    std::lock_guard<std::mutex> api(m_api);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_facts.opened)
        return false;
    // The threads exist and the end isn't reached: the player is paused or already playing, so
    // starting the clock is all that is needed.
    if (m_running && !completedLocked()) {
        m_clock.start();
        m_cond.notify_all();
        return true;
    }
    const int64_t from = m_running ? 0 : m_positionUs;  // after the end: from the start
    // stopThreads takes m_mutex itself and joins threads that need it, so it can't be held here.
    // m_api still keeps other control calls out.
    lock.unlock();
    stopThreads();
    return startThreads(from);
}

bool Player::pause()
{
    if (calledFromOwnThread())
        return false;
    std::lock_guard<std::mutex> api(m_api);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
        return false;
    m_clock.pause();
    m_cond.notify_all();
    return true;
}

bool Player::stop()
{
    if (calledFromOwnThread())
        return false;
    std::lock_guard<std::mutex> api(m_api);
    if (!facts().opened)
        return false;
    stopThreads();
    if (voice())
        m_file.close();
    std::lock_guard<std::mutex> lock(m_mutex);
    // stopThreads returns early when nothing runs, so a position set by a seek before play has to
    // be cleared here.
    m_positionUs = 0;
    m_clock.set(0);
    return true;
}

bool Player::seek(uint64_t us)
{
    if (calledFromOwnThread())
        return false;
    std::lock_guard<std::mutex> api(m_api);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_facts.opened || !m_facts.canSeek)
        return false;
    const int64_t target = int64_t(std::min<uint64_t>(us, uint64_t(m_facts.durationUs)));
    // Without threads the position is only remembered; the next play starts from it.
    if (!m_running) {
        m_positionUs = target;
        return true;
    }
    // From here on packets already queued or being read are stale. The demuxer notices the new
    // serial and repositions the file, and the decoding threads flush when they meet it.
    ++m_serial;
    m_seekTargetUs = target;
    m_clock.set(target);
    m_cond.notify_all();
    return true;
}

bool Player::isCompleted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return completedLocked();
}

MediaFacts Player::facts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_facts;
}

uint64_t Player::playTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_facts.opened)
        return 0;
    if (!m_running)
        return uint64_t(m_positionUs);
    const int64_t end = endUsLocked();
    // After the end the clock runs on, so a fixed value is reported: the container's duration if
    // known, otherwise the end of the content seen.
    if (completedLocked())
        return uint64_t(m_facts.durationUs > 0 ? m_facts.durationUs : end);
    int64_t t = std::max<int64_t>(0, m_clock.now());
    if (m_facts.durationUs > 0)
        t = std::min(t, m_facts.durationUs);
    return uint64_t(t);
}

void Player::setFrameHandler(PlayerVideoFrameHandler handler, void* user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = handler;
    m_user = user;
}

bool Player::showVideoFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running || !m_videoActive || !m_hasShown)
        return false;
    // Only asks for the picture; the video thread calls the handler, so this returns before the
    // handler has necessarily run.
    m_showRequest = true;
    m_cond.notify_all();
    return true;
}

int64_t Player::endUsLocked() const
{
    // Prefers the latest packet end seen by the demuxer over the duration stated by the container,
    // which may differ from it.
    return m_contentEndUs > 0 ? m_contentEndUs : m_facts.durationUs;
}

bool Player::completedLocked() const
{
    // Right after a seek m_demuxEof may still be from the old position, so it counts only once the
    // demuxer has caught up with the serial. Each active decoder must also have finished under
    // this serial, and the clock must have passed the end, which keeps the last picture up for its
    // full time.
    if (!m_running || m_demuxSerial != m_serial || !m_demuxEof)
        return false;
    if (m_videoActive && m_videoDoneSerial != m_serial)
        return false;
    if (m_audioActive && m_audioDoneSerial != m_serial)
        return false;
    return m_clock.now() >= endUsLocked();
}

// Expects the threads to be stopped, m_api held and m_mutex free. Opens the file again if it was
// closed, as it is for voice players, and returns false if that fails.
bool Player::startThreads(int64_t fromUs)
{
    if (!m_file.isOpen() && !m_file.open(m_path, !voice(), true))
        return false;
    // A freshly opened file is at its start already, so the first play from 0 needs no seek. If
    // the seek fails, the clock starts from 0.
    if ((fromUs > 0 || m_rewind) && !m_file.seek(fromUs))
        fromUs = 0;
    m_rewind = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = false;
    m_running = true;
    ++m_serial;
    m_demuxSerial = m_serial;  // the file is already at the start position
    m_demuxEof = false;
    m_seekTargetUs = fromUs;
    m_videoDoneSerial = m_audioDoneSerial = -1;
    m_contentEndUs = 0;
    m_showRequest = false;
    m_hasShown = false;
    // Set before the threads start because they, and the completion check, read these flags. The
    // lock is held until the threads are made, so none enters its loop on half-set state.
    m_videoActive = m_file.videoCodec() != nullptr;
    m_audioActive = m_file.audioCodec() != nullptr;
    m_clock.set(fromUs);
    m_clock.start();
    m_demuxThread = std::thread(&Player::demuxLoop, this);
    if (m_videoActive)
        m_videoThread = std::thread(&Player::videoLoop, this);
    if (m_audioActive)
        m_audioThread = std::thread(&Player::audioLoop, this);
    return true;
}

void Player::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_running means that the threads exist, so it is also true while paused or after the
        // end. With no threads m_positionUs is left alone, which lets play pick up a position
        // stored by seek.
        if (!m_running)
            return;
        m_positionUs = 0;
        m_stop = true;
        m_cond.notify_all();
    }
    // Joined without the lock, since each thread needs it to see m_stop and leave its loop.
    for (std::thread* t : {&m_demuxThread, &m_videoThread, &m_audioThread})
        if (t->joinable())
            t->join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_videoQueue.clear();
    m_audioQueue.clear();
    m_running = false;
    m_stop = false;
    m_showRequest = false;
    m_clock.pause();
}

// ---- demuxer ----

bool Player::queuesFull() const
{
    // One full queue is enough to pause reading, which bounds the memory held. A stream that isn't
    // active doesn't count.
    return (m_videoActive && m_videoQueue.full()) || (m_audioActive && m_audioQueue.full());
}

// Called with the lock held. Either moves the packet into its queue or drops it; in both cases the
// caller's packet is left blank for the next read.
void Player::routePacket(AVPacket* packet, int serial)
{
    const int index = packet->stream_index;
    const bool video = m_videoActive && index == m_file.videoStream();
    const bool audio = index == m_file.audioStream();
    if (video || audio) {
        // The end of the content grows with each packet of the chosen streams: one at 9960000
        // lasting 40000 moves it to 10000000. Sound counts even without a device, so playback
        // still lasts as long as the sound would.
        const int64_t pts = m_file.streamTimeUs(index, packet->pts);
        if (pts != AV_NOPTS_VALUE)
            m_contentEndUs = std::max(m_contentEndUs, pts + toMicroseconds(packet->duration, m_file.streamTimeBase(index)));
    }
    if (!(video || (audio && m_audioActive))) {
        av_packet_unref(packet);
        return;
    }
    AVPacket* copy = av_packet_alloc();
    if (!copy) {
        av_packet_unref(packet);
        return;
    }
    av_packet_move_ref(copy, packet);
    (video ? m_videoQueue : m_audioQueue).push(copy, serial);
}

void Player::demuxLoop()
{
    nameThread("media-demux");
    t_owner = this;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && packet) {
        if (m_demuxSerial != m_serial) {
            // The serial is noted before the lock is released. If another seek arrives while the
            // file is being positioned, the two differ again and the loop repeats with the newer
            // target.
            const int serial = m_serial;
            const int64_t target = m_seekTargetUs;
            m_videoQueue.clear();
            m_audioQueue.clear();
            lock.unlock();
            // The decoders are in use by the other threads, so they are not flushed here; each
            // thread flushes its own when the serial changes.
            m_file.seek(target, false);
            lock.lock();
            m_demuxSerial = serial;
            m_demuxEof = false;
            m_cond.notify_all();
            continue;
        }
        if (m_demuxEof || queuesFull()) {
            m_cond.wait(lock);
            continue;
        }
        const int serial = m_serial;
        lock.unlock();
        const bool got = m_file.readPacket(packet.get());
        lock.lock();
        // A seek came in during the read, so this packet is from the old position.
        if (serial != m_serial) {
            av_packet_unref(packet.get());
            continue;
        }
        if (got) {
            routePacket(packet.get(), serial);
        } else {
            // The null packet is the end marker that makes each decoder give out its remaining
            // frames and then report itself done.
            if (m_videoActive)
                m_videoQueue.push(nullptr, serial);
            if (m_audioActive)
                m_audioQueue.push(nullptr, serial);
            m_demuxEof = true;
        }
        m_cond.notify_all();
    }
}

// ---- video ----

void Player::videoLoop()
{
    nameThread("media-video");
    t_owner = this;
    FrameReader reader(m_file.videoCodec());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    int serial = -1;
    bool first = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && frame) {
        if (m_showRequest) {
            deliverShown(lock);
            continue;
        }
        if (m_videoQueue.empty()) {
            m_cond.wait(lock);
            continue;
        }
        PacketQueue::Item item = m_videoQueue.pop();
        m_cond.notify_all();  // the demuxer may be waiting for room
        if (item.serial != m_serial) {
            av_packet_free(&item.packet);
            continue;
        }
        // The first packet of a new serial: the decoder still holds frames from before the seek,
        // and the next picture has to be shown without waiting for its time.
        const bool flush = item.serial != serial;
        serial = item.serial;
        lock.unlock();
        if (flush) {
            reader.flush();
            first = true;
        }
        const bool end = item.packet == nullptr;
        reader.send(item.packet);
        av_packet_free(&item.packet);
        lock.lock();
        // The lock is released while decoding and the serial checked again after it, so a stop or
        // seek is noticed between two frames of one packet.
        while (!m_stop && serial == m_serial) {
            lock.unlock();
            const bool got = reader.receive(frame.get());
            lock.lock();
            if (!got)
                break;
            const bool go = presentFrame(lock, frame.get(), serial, first);
            av_frame_unref(frame.get());
            if (!go)
                break;
        }
        // Reported only if no seek came in meanwhile; completedLocked compares this serial with
        // the current one.
        if (end && serial == m_serial) {
            m_videoDoneSerial = serial;
            m_cond.notify_all();
        }
    }
}

// Called with the lock held; false when a stop or a seek overtook the frame.
bool Player::presentFrame(std::unique_lock<std::mutex>& lock, AVFrame* frame, int serial, bool& first)
{
    const int64_t frameUs = m_file.videoFrameUs();
    int64_t pts = m_file.streamTimeUs(m_file.videoStream(), frame->best_effort_timestamp);
    // A picture without a timestamp is placed one frame after the last one shown, or at the start
    // position if none was shown yet.
    if (pts == AV_NOPTS_VALUE)
        pts = m_hasShown ? m_shown.ptsUs + frameUs : m_seekTargetUs;
    // With a target of 5000000 and frames of 40000, a picture at 4960000 is skipped and one at
    // 4980000 is kept.
    if (pts + frameUs / 2 < m_seekTargetUs)
        return true;  // decoded only to reach the seek target
    // Catches up when decoding falls behind. The first picture is exempt, so a start or seek shows
    // something however long it took to decode.
    if (!first && m_clock.now() - pts > kLateDropUs)
        return true;
    const int width = m_facts.width;
    const int height = m_facts.height;
    // Conversion is slow, so it runs unlocked. It writes to m_nextPixels and leaves the picture on
    // show intact, which can then be delivered again during the wait below.
    lock.unlock();
    const bool converted = m_converter.convert(frame, width, height, m_nextPixels);
    lock.lock();
    if (!converted)
        return true;
    // The first picture skips this wait, which is why a seek during a pause still updates the
    // display.
    while (!m_stop && serial == m_serial && !first) {
        if (m_showRequest) {
            deliverShown(lock);
            continue;
        }
        const int64_t wait = pts - m_clock.now();
        if (wait <= 0)
            break;
        // A running clock is checked again at least every 100 ms: a picture due in 250 ms takes
        // several rounds. A paused clock doesn't advance, so only a notification from play, seek,
        // stop or showVideoFrame ends that wait.
        if (m_clock.running())
            m_cond.wait_for(lock, std::chrono::microseconds(std::min<int64_t>(wait, 100000)));
        else
            m_cond.wait(lock);
    }
    if (m_stop || serial != m_serial)
        return false;
    first = false;
    // Swapped before data() is read, so m_shown points at the new pixels. They stay unchanged
    // until the next swap, which happens on this same thread.
    m_shownPixels.swap(m_nextPixels);
    m_shown = ShownFrame{FRAME_FORMAT_BGRA, width, height, m_converter.stride(), m_shownPixels.data(), pts};
    m_hasShown = true;
    m_showRequest = false;
    deliverShown(lock);
    return true;
}

void Player::deliverShown(std::unique_lock<std::mutex>& lock)
{
    m_showRequest = false;
    // Handler and user pointer are copied under the lock so that they belong together. The call
    // itself is made unlocked, letting the handler use methods that take m_mutex; state may have
    // changed when the lock is back.
    const PlayerVideoFrameHandler handler = m_handler;
    void* user = m_user;
    if (!handler || !m_hasShown)
        return;
    ShownFrame frame = m_shown;  // the pixels are this thread's own
    lock.unlock();
    handler(user, &frame);
    lock.lock();
}

// ---- audio ----

namespace {

// Decoded sound waiting for the device, 16-bit interleaved, with the time of its first sample.
struct PendingSound {
    std::vector<uint8_t> bytes;
    // Bytes already handed to the device; what follows is still to be written, and ptsUs moves
    // along with it.
    size_t offset = 0;
    int64_t ptsUs = 0;
    size_t left() const { return bytes.size() - offset; }
    void clear() { bytes.clear(); offset = 0; }
};

class Resampler {
public:
    ~Resampler() { swr_free(&m_swr); }
    // Converts from the decoder's layout, format and rate to 16-bit samples in the device's
    // channel count and rate. Must succeed before convert is called.
    bool init(const AVCodecContext* codec, const QAudioFormat& out)
    {
        AVChannelLayout layout;
        av_channel_layout_default(&layout, out.channelCount());
        m_channels = out.channelCount();
        m_rate = out.sampleRate();
        const int rc = swr_alloc_set_opts2(&m_swr, &layout, AV_SAMPLE_FMT_S16, m_rate, const_cast<AVChannelLayout*>(&codec->ch_layout),
                                           codec->sample_fmt, codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        return rc >= 0 && swr_init(m_swr) >= 0;
    }
    // Appends the frame's samples to `out`.
    void convert(const AVFrame* frame, std::vector<uint8_t>& out)
    {
        // An upper limit that includes samples held back inside the resampler. The buffer grows by
        // that much and is then cut to what was really produced: 1024 stereo samples take 4096
        // bytes.
        const int room = swr_get_out_samples(m_swr, frame->nb_samples);
        if (room <= 0)
            return;
        const size_t at = out.size();
        out.resize(at + size_t(room) * m_channels * 2);
        uint8_t* dst = out.data() + at;
        const int got = swr_convert(m_swr, &dst, room, const_cast<const uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        out.resize(at + size_t(std::max(got, 0)) * m_channels * 2);
    }
    // Two bytes a sample: 48000 Hz in stereo gives 192000.
    int bytesPerSecond() const { return m_rate * m_channels * 2; }
private:
    SwrContext* m_swr = nullptr;
    int m_channels = 2;
    int m_rate = 44100;
};

// Scales a copy, so sound the device didn't take stays unscaled and gets the volume in force when
// it is offered again. At 50 a sample of 1000 becomes 500; 100 and above leave it unchanged.
void applyGain(const uint8_t* in, size_t bytes, int volume, std::vector<int16_t>& out)
{
    out.resize(bytes / 2);
    std::memcpy(out.data(), in, out.size() * 2);
    if (volume >= 100)
        return;
    for (int16_t& s : out)
        s = int16_t(int(s) * volume / 100);
}

}  // namespace

void Player::audioLoop()
{
    nameThread("media-audio");
    t_owner = this;
    AVCodecContext* codec = m_file.audioCodec();
    AudioSink sink;
    Resampler resampler;
    const int channels = std::min(2, std::max(1, codec->ch_layout.nb_channels));
    // The device is asked for the decoder's rate and one or two channels, but the resampler is
    // built for the format the sink reports.
    if (!sink.open(codec->sample_rate, channels) || !resampler.init(codec, sink.format())) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_audioActive = false;  // no device: the clock alone drives playback
        m_audioQueue.clear();
        // Wakes a demuxer that waits on a full audio queue, which no longer counts now.
        m_cond.notify_all();
        return;
    }
    const int64_t bytesPerSecond = resampler.bytesPerSecond();
    FrameReader reader(codec);
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    PendingSound pending;
    std::vector<int16_t> scaled;
    int serial = -1;
    bool draining = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop && frame) {
        // After a start or seek, the decoder, the undelivered sound and the sink are all reset, so
        // nothing from the old position is played at the new one.
        if (serial != m_serial) {
            serial = m_serial;
            pending.clear();
            draining = false;
            lock.unlock();
            reader.flush();
            sink.reset();
            lock.lock();
        }
        const bool playing = m_clock.running();
        // Sound from before a seek's target or behind the clock is decoded and
        // dropped packet after packet, without waiting a tick for each.
        const bool takePacket = playing && pending.left() == 0 && !draining && !m_audioQueue.empty();
        if (takePacket) {
            PacketQueue::Item item = m_audioQueue.pop();
            m_cond.notify_all();  // the demuxer may be waiting for room
            if (item.serial == serial) {
                // The end marker stops further packets from being taken until the serial changes;
                // the null sent below drains the decoder.
                draining = item.packet == nullptr;
                lock.unlock();
                pending.clear();
                reader.send(item.packet);
                bool firstFrame = true;
                while (reader.receive(frame.get())) {
                    if (firstFrame) {
                        const int64_t pts = m_file.streamTimeUs(m_file.audioStream(), frame->best_effort_timestamp);
                        // Only the first frame sets the time, as the others of the packet follow
                        // it without a gap. Without a timestamp the time reached by the previous
                        // writes is kept.
                        pending.ptsUs = pts == AV_NOPTS_VALUE ? pending.ptsUs : pts;
                        firstFrame = false;
                    }
                    resampler.convert(frame.get(), pending.bytes);
                    av_frame_unref(frame.get());
                }
                lock.lock();
            }
            av_packet_free(&item.packet);
        }
        const int64_t now = m_clock.now();
        lock.unlock();
        sink.setSuspended(!playing);
        if (playing && pending.left() > 0) {
            // With the clock at 700000, a 20000 block starting at 500000 ends before 600000 and is
            // dropped. A block is written only if it starts at most 100 ms after the sound already
            // buffered, so sound isn't played far ahead of a gap.
            const int64_t leftUs = int64_t(pending.left()) * 1000000 / bytesPerSecond;
            if (pending.ptsUs + leftUs < now - kAudioLateUs) {
                pending.clear();  // behind the clock: skip rather than lag
            } else if (pending.ptsUs <= now + sink.bufferedUs() + kAudioLateUs) {
                // Whole groups of 4 bytes, one stereo pair or two mono samples, keep the channels
                // from being split between two writes.
                const size_t n = std::min(pending.left(), size_t(std::max(0, sink.bytesFree()))) & ~size_t(3);
                applyGain(pending.bytes.data() + pending.offset, n, m_volume, scaled);
                const int taken = sink.write(reinterpret_cast<const char*>(scaled.data()), int(n)) & ~3;
                pending.offset += size_t(taken);
                pending.ptsUs += int64_t(taken) * 1000000 / bytesPerSecond;
            }
        }
        // Done only when the decoder has been drained, nothing is pending and the device has
        // finished with what it was given.
        const bool done = draining && pending.left() == 0 && sink.drained();
        sink.pump();
        lock.lock();
        // The lock was released above, so a seek may have made this result stale. The last
        // condition reports the end once per serial.
        if (done && serial == m_serial && m_audioDoneSerial != serial) {
            m_audioDoneSerial = serial;
            m_cond.notify_all();
        }
        if (!takePacket)
            m_cond.wait_for(lock, kAudioTick);
    }
}

}  // namespace media
