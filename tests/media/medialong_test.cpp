// Clips longer than the player's packet queues play to their end at normal
// speed, through a real sound device (a private PulseAudio server whose sink
// is recorded): the picture keeps changing, the sound lasts the whole clip, a
// seek or a pause in the middle does not stop either.
#include "media.h"
#include "mediagen.h"
#include "soundserver.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using testsupport::SoundServer;
using testsupport::SoundSpans;

namespace {

constexpr int kFps = 25;
using Steady = std::chrono::steady_clock;

double since(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

struct Clip {
    const char* name;
    double seconds;
    bool video;
    bool sound;
    int keyInterval;
};

// The long clip has a key frame every 10 s, as x264 writes by default: a seek
// lands far from one.
const Clip kLong{"long.mp4", 20, true, true, 250};
const Clip kSilent{"silent.mp4", 12, true, false, 0};
const Clip kVoice{"voice.m4a", 8, false, true, 0};

std::string clipPath(const Clip& clip)
{
    static testsupport::TempDir dir;
    const std::string path = dir.file(clip.name);
    static std::mutex made;
    std::lock_guard<std::mutex> lock(made);
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        std::string error;
        bool ok;
        if (clip.video) {
            mediagen::VideoSpec spec;
            spec.seconds = clip.seconds;
            spec.withAudio = clip.sound;
            spec.numbered = true;
            spec.keyInterval = clip.keyInterval;
            ok = mediagen::writeVideoClip(path, spec, &error);
        } else {
            ok = mediagen::writeVoiceClip(path, clip.seconds, &error);
        }
        EXPECT_TRUE(ok) << error;
    }
    return path;
}

// The number of every frame the player hands over, in order, with the time since play.
struct Frames {
    std::mutex mutex;
    std::vector<int> numbers;
    std::vector<double> times;
    Steady::time_point start = Steady::now();

    static unsigned onFrame(void* user, void* frame)
    {
        auto* self = static_cast<Frames*>(user);
        const QImage picture(Frame_GetVideoData0(frame), int(Frame_GetVideoWidth(frame)),
                             int(Frame_GetVideoHeight(frame)), int(Frame_GetVideoStride0(frame)), QImage::Format_RGB32);
        const int n = mediagen::frameNumber(picture);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->numbers.push_back(n);
        self->times.push_back(since(self->start));
        return 1;
    }
    int last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return numbers.empty() ? -1 : numbers.back();
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return numbers.size();
    }
};

// One clip played from its start, with what the picture and the device got.
class Playback {
public:
    Playback(const SoundServer& server, const Clip& clip) : m_clip(clip), m_recording(server)
    {
        m_player = Player_Create(clip.video ? PLAYER_VIDEO | PLAYER_AUDIO : PLAYER_AUDIO);
        Player_SetVideoFrameHandle(m_player, &Frames::onFrame, &frames);
        EXPECT_TRUE(Player_Open(m_player, clipPath(clip).c_str()));
        frames.start = m_start = Steady::now();
        EXPECT_TRUE(Player_Play(m_player));
    }
    ~Playback() { Player_Release(m_player); }

    void* player() const { return m_player; }
    double elapsed() const { return since(m_start); }

    // Probes the picture about every second until the end, or until twice the
    // clip's length has passed; false when the end did not come. Stops early
    // once the play time reaches `untilUs`.
    bool playOn(uint64_t untilUs = ~0ull)
    {
        double nextProbe = elapsed() + 1.0;
        while (elapsed() < 2 * m_clip.seconds + 2) {
            if (Player_IsCompleted(m_player)) {
                endedAfter = elapsed();
                return true;
            }
            if (Player_GetPlayTime(m_player) >= untilUs)
                return true;
            if (elapsed() >= nextProbe) {
                probes.push_back({Player_GetPlayTime(m_player), frames.last()});
                nextProbe += 1.0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    SoundSpans sound()
    {
        const SoundSpans spans = testsupport::soundSpans(m_recording.stop());
        std::fprintf(stderr, "sound: %.2f s audible from %.2f to %.2f, longest gap %.2f s\n", spans.audible,
                     spans.first, spans.last, spans.longestGap);
        return spans;
    }

    struct Probe {
        uint64_t playUs;
        int frame;
    };
    Frames frames;
    std::vector<Probe> probes;
    double endedAfter = -1;

private:
    Clip m_clip;
    SoundServer::Recording m_recording;
    void* m_player = nullptr;
    Steady::time_point m_start;
};

// Probes taken a second or more apart while playing see different, later pictures.
void expectPictureKeepsChanging(const std::vector<Playback::Probe>& probes, double seconds, double from = 0)
{
    int before = -1;
    int seen = 0;
    for (const Playback::Probe& p : probes) {
        if (p.playUs + 500000 >= uint64_t(seconds * 1e6))
            break;
        SCOPED_TRACE(p.playUs);
        EXPECT_GT(p.frame, before);
        EXPECT_NEAR(p.frame / double(kFps), p.playUs / 1e6, 0.5);
        before = p.frame;
        ++seen;
    }
    EXPECT_GE(seen, int(seconds - from) - 3);
}

class LongClips : public ::testing::TestWithParam<Clip> {
protected:
    static void SetUpTestSuite() { s_server = &SoundServer::instance(); }
    void SetUp() override
    {
        if (!s_server->ok())
            GTEST_SKIP() << "no PulseAudio server could be started";
    }
    static SoundServer* s_server;
};

SoundServer* LongClips::s_server = nullptr;

}  // namespace

TEST_P(LongClips, PlayToTheirEndAtNormalSpeed)
{
    const Clip clip = GetParam();
    Playback play(*s_server, clip);
    ASSERT_TRUE(play.playOn()) << "no end after " << play.elapsed() << " s, play time "
                               << Player_GetPlayTime(play.player()) << " us";
    EXPECT_GE(play.endedAfter, clip.seconds - 0.5);
    EXPECT_LE(play.endedAfter, clip.seconds + 1.0);
    EXPECT_EQ(Player_GetPlayTime(play.player()), Player_GetDuration(play.player()));
    const SoundSpans sound = play.sound();
    if (clip.video)
        expectPictureKeepsChanging(play.probes, clip.seconds);
    else
        EXPECT_EQ(play.frames.count(), 0u);
    if (clip.sound) {
        EXPECT_GE(sound.audible, clip.seconds - 0.5);
        EXPECT_LT(sound.longestGap, 0.5);
    } else {
        EXPECT_LT(sound.audible, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, LongClips, ::testing::Values(kLong, kSilent, kVoice),
                         [](const ::testing::TestParamInfo<Clip>& info) {
                             return std::string(info.param.video ? (info.param.sound ? "VideoWithSound" : "VideoWithoutSound")
                                                                 : "Voice");
                         });

class LongClipControls : public LongClips {};

TEST_F(LongClipControls, SeekInTheMiddleShowsTheNewPlaceAndKeepsTheSound)
{
    Playback play(*s_server, kLong);
    ASSERT_TRUE(play.playOn(6000000));
    ASSERT_FALSE(Player_IsCompleted(play.player()));
    const uint64_t seekFrom = Player_GetPlayTime(play.player());
    const size_t framesBefore = play.frames.count();
    constexpr uint64_t kTarget = 14000000;
    ASSERT_TRUE(Player_Seek(play.player(), kTarget));
    ASSERT_TRUE(play.playOn());
    const SoundSpans sound = play.sound();
    std::lock_guard<std::mutex> lock(play.frames.mutex);
    ASSERT_GT(play.frames.numbers.size(), framesBefore + 1);
    // A frame already on its way may still land; every one after it is at the new place.
    const int targetFrame = int(kTarget / 1e6 * kFps);
    for (size_t i = framesBefore + 1; i < play.frames.numbers.size(); ++i)
        EXPECT_GE(play.frames.numbers[i], targetFrame - kFps / 2) << "frame " << i;
    EXPECT_LE(play.frames.numbers[framesBefore + 1], targetFrame + kFps / 2);
    EXPECT_LT(sound.longestGap, 0.5);
    const double expected = seekFrom / 1e6 + (20.0 - kTarget / 1e6);
    EXPECT_GE(sound.audible, expected - 0.5);
}

TEST_F(LongClipControls, PauseAndResumeInTheMiddleContinueToTheEnd)
{
    Playback play(*s_server, kLong);
    ASSERT_TRUE(play.playOn(5000000));
    ASSERT_TRUE(Player_Pause(play.player()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a frame already due may still land
    const int pausedFrame = play.frames.last();
    const uint64_t pausedAt = Player_GetPlayTime(play.player());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(play.frames.last(), pausedFrame);
    EXPECT_EQ(Player_GetPlayTime(play.player()), pausedAt);
    ASSERT_TRUE(Player_Play(play.player()));
    play.probes.clear();
    ASSERT_TRUE(play.playOn()) << "no end after resuming at " << pausedAt << " us";
    expectPictureKeepsChanging(play.probes, 20, pausedAt / 1e6);
    const SoundSpans sound = play.sound();
    EXPECT_GE(sound.audible, 20 - 0.5);
}
