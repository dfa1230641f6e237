/*
 * Runs the C-style Player_ calls against generated clips and checks play time, frame delivery and
 * return values in each player state. Recorder receives frames through a callback on the player's
 * own thread, while the test thread polls its atomic counter with waitFor and takes its mutex
 * before reading the other fields. PlayerHandle ties a player to a scope, and the PlayingClip
 * fixture starts each of its tests with the clip already playing. Absence is checked by waiting a
 * fixed time and comparing counts, so a slow machine cannot make such a check fail by itself.
 */
#include "media.h"
#include "mediafixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace mediatest;
using testsupport::waitFor;

namespace {

constexpr unsigned kVideoPlayer = 27;
constexpr unsigned kVoicePlayer = 2;
// Play times, durations, seek targets and frame timestamps are all compared in microseconds.
constexpr uint64_t kSecond = 1000000;

// Counts frames and keeps what the tests look at; all of it written on the layer's thread.
struct Recorder {
    // Atomic because the tests poll it without the mutex; the plain fields below must be read with
    // the mutex held.
    std::atomic<int> frames{0};
    std::mutex mutex;
    std::thread::id thread;
    unsigned width = 0, height = 0, stride = 0;
    int format = 0;
    bool centreOk = false;
    unsigned long long lastPts = 0;

    // Fills the fields and raises the counter under one lock, so a test that has seen the count
    // rise and then takes the mutex finds the values of that frame or a later one.
    static unsigned onFrame(void* user, void* frame)
    {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->thread = std::this_thread::get_id();
        self->width = Frame_GetVideoWidth(frame);
        self->height = Frame_GetVideoHeight(frame);
        self->stride = Frame_GetVideoStride0(frame);
        self->format = Frame_GetVideoFormat(frame);
        self->lastPts = Frame_GetPresentationTime(frame);
        const unsigned char* data = Frame_GetVideoData0(frame);
        // Four bytes per pixel: at 160x120 this is row 60, byte 320 of the row. A null data
        // pointer counts as a wrong colour instead of crashing the callback.
        self->centreOk = data && nearColour(data + size_t(self->height / 2) * self->stride + (self->width / 2) * 4, kClipRgb);
        ++self->frames;
        return 1;
    }
};

// Releases the player at the end of the scope, also when a failed ASSERT leaves the test early.
struct PlayerHandle {
    explicit PlayerHandle(unsigned flags = kVideoPlayer) : h(Player_Create(flags)) {}
    ~PlayerHandle() { Player_Release(h); }
    void* h;
};

void attach(void* player, Recorder& rec)
{
    Player_SetVideoFrameHandle(player, &Recorder::onFrame, &rec);
    Player_EnableVideoCropBorder(player, 1);
}

// Waits without turning time into an assertion: only "at least this long passed".
void settle(int ms = 300)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Looks through this process's descriptor links in /proc, so it works on Linux only and sees a
// file opened by any thread of the process.
bool fileHeldOpen(const std::string& path)
{
    // The links in /proc name the resolved path, so a symbolic link somewhere in the given path
    // would otherwise prevent a match.
    const QString wanted = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == wanted)
            return true;
    return false;
}

// Linux keeps one directory per live thread of the process under /proc/self/task.
int threadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

// A video player with a recorder attached, playing the clip.
class PlayingClip : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on an open
    // file and an accepted Play.
    void SetUp() override
    {
        attach(p.h, rec);
        ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
        ASSERT_TRUE(Player_Play(p.h));
    }
    PlayerHandle p;
    Recorder rec;
};

TEST(MediaPlayer, CreateAndOpenStartNoThreadAndReadTheFacts)
{
    // Called before the baseline count, so that nothing the first call sets up is mistaken for a
    // thread of the player.
    files();
    const int threads = threadCount();
    PlayerHandle p;
    Recorder rec;
    attach(p.h, rec);
    ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
    EXPECT_EQ(threadCount(), threads);
    EXPECT_TRUE(Player_HasVideo(p.h));
    EXPECT_TRUE(Player_HasAudio(p.h));
    EXPECT_EQ(Player_GetVideoWidth(p.h), 160u);
    EXPECT_EQ(Player_GetVideoHeight(p.h), 120u);
    EXPECT_NEAR(double(Player_GetDuration(p.h)) / kSecond, kClipSeconds, 0.04);
    EXPECT_EQ(Player_GetPlayTime(p.h), 0u);
    EXPECT_FALSE(Player_IsCompleted(p.h));
    EXPECT_FALSE(Player_ShowVideoFrame(p.h));  // nothing shown yet
    // Gives a wrongly started delivery the time to show itself before the count is checked.
    settle(100);
    EXPECT_EQ(rec.frames.load(), 0);
}

TEST_F(PlayingClip, FramesArriveOnTheLayersThreadAsBgra)
{
    ASSERT_TRUE(waitFor([&] { return rec.frames >= 3; }));
    std::lock_guard<std::mutex> lock(rec.mutex);
    EXPECT_NE(rec.thread, std::this_thread::get_id());
    EXPECT_EQ(rec.format, FRAME_FORMAT_BGRA);
    EXPECT_EQ(rec.width, 160u);
    EXPECT_EQ(rec.height, 120u);
    // Rows may be padded: 160 pixels need at least 640 bytes, and a multiple of 4 keeps every row
    // aligned to whole pixels.
    EXPECT_EQ(rec.stride % 4, 0u);
    EXPECT_GE(rec.stride, rec.width * 4);
    EXPECT_TRUE(rec.centreOk);
}

TEST_F(PlayingClip, TimeRisesWhilePlayingAndFreezesWhilePaused)
{
    ASSERT_TRUE(waitFor([&] { return Player_GetPlayTime(p.h) > 200000; }));
    const auto before = Player_GetPlayTime(p.h);
    // A second wait from a fresh reading shows that the clock keeps moving and did not just jump
    // once.
    ASSERT_TRUE(waitFor([&] { return Player_GetPlayTime(p.h) > before; }));

    ASSERT_TRUE(Player_Pause(p.h));
    settle(300);  // a frame already due may still land
    const auto pausedAt = Player_GetPlayTime(p.h);
    const int framesAt = rec.frames;
    // Both values were taken after the first wait, so any change during this one means the pause
    // does not hold.
    settle(400);
    EXPECT_EQ(Player_GetPlayTime(p.h), pausedAt);
    EXPECT_EQ(rec.frames.load(), framesAt);
    EXPECT_FALSE(Player_IsCompleted(p.h));

    // While paused, this call asks for exactly one more callback. The wait sees it arrive, and the
    // settle after it would expose a second one.
    ASSERT_TRUE(Player_ShowVideoFrame(p.h));
    ASSERT_TRUE(waitFor([&] { return rec.frames == framesAt + 1; }));
    settle(200);
    EXPECT_EQ(rec.frames.load(), framesAt + 1);

    ASSERT_TRUE(Player_Play(p.h));
    ASSERT_TRUE(waitFor([&] { return Player_GetPlayTime(p.h) > pausedAt && rec.frames > framesAt + 1; }));
}

TEST_F(PlayingClip, SeekWhilePausedShowsThePictureThere)
{
    ASSERT_TRUE(waitFor([&] { return rec.frames >= 1; }));
    ASSERT_TRUE(Player_Pause(p.h));
    ASSERT_TRUE(Player_Seek(p.h, 1500000));
    // The play time reports the target as soon as Seek returns, before the picture for it has been
    // delivered.
    EXPECT_EQ(Player_GetPlayTime(p.h), 1500000u);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(rec.mutex);
        // Accepts a picture within 40 ms on either side of the target, since a frame rarely starts
        // at exactly the requested time.
        return rec.lastPts >= 1460000 && rec.lastPts <= 1540000;
    }));
    settle(200);
    EXPECT_EQ(Player_GetPlayTime(p.h), 1500000u);
    EXPECT_FALSE(Player_IsCompleted(p.h));
}

TEST_F(PlayingClip, PlaysToTheEndAndRestartsFromZero)
{
    ASSERT_TRUE(waitFor([&] { return Player_IsCompleted(p.h) != 0; }));
    EXPECT_EQ(Player_GetPlayTime(p.h), Player_GetDuration(p.h));
    EXPECT_GT(rec.frames.load(), 10);

    ASSERT_TRUE(Player_Stop(p.h));
    EXPECT_FALSE(Player_IsCompleted(p.h));
    EXPECT_EQ(Player_GetPlayTime(p.h), 0u);
    // The recorder's counter runs on across Stop, so frames of the second run are recognised by
    // exceeding this value.
    const int framesAtStop = rec.frames;
    ASSERT_TRUE(Player_Play(p.h));
    ASSERT_TRUE(waitFor([&] { return rec.frames > framesAtStop; }));
    // A loose bound that leaves room for a slow machine: with a duration of 2 s the time must be
    // below 1.5 s.
    EXPECT_LT(Player_GetPlayTime(p.h), Player_GetDuration(p.h) / 2 + 500000);
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        EXPECT_LT(rec.lastPts, kSecond);
    }

    // Play after the end starts again from the beginning.
    ASSERT_TRUE(waitFor([&] { return Player_IsCompleted(p.h) != 0; }));
    // No Stop comes before this one: Play on a completed player has to rewind and clear the
    // completed state by itself.
    ASSERT_TRUE(Player_Play(p.h));
    EXPECT_FALSE(Player_IsCompleted(p.h));
    EXPECT_LT(Player_GetPlayTime(p.h), kSecond);
}

TEST(MediaPlayer, SeekIsClampedAndPastTheEndCompletes)
{
    PlayerHandle p;
    ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
    ASSERT_TRUE(Player_Seek(p.h, 60 * kSecond));  // not yet playing: kept as the start
    EXPECT_EQ(Player_GetPlayTime(p.h), Player_GetDuration(p.h));
    // Undoes the stored start position; otherwise Play would begin at the end of the clip.
    ASSERT_TRUE(Player_Seek(p.h, 0));
    ASSERT_TRUE(Player_Play(p.h));
    // The largest 64-bit value, which would overflow in any arithmetic done before clamping.
    ASSERT_TRUE(Player_Seek(p.h, ~0ull));
    EXPECT_LE(Player_GetPlayTime(p.h), Player_GetDuration(p.h));
    ASSERT_TRUE(waitFor([&] { return Player_IsCompleted(p.h) != 0; }));
}

// Each way of ending playback must have finished with the callback by the time it returns. The
// recorder lives on the heap so that it can be deleted straight afterwards.
TEST(MediaPlayer, NoCallbackAfterStopCloseOrRelease)
{
    enum class End { Stop, Close, Release };
    for (End end : {End::Stop, End::Close, End::Release}) {
        SCOPED_TRACE(int(end));
        auto* rec = new Recorder;
        void* p = Player_Create(kVideoPlayer);
        attach(p, *rec);
        ASSERT_TRUE(Player_Open(p, files().clip.c_str()));
        ASSERT_TRUE(Player_Play(p));
        // Two frames prove that delivery is under way, so the ending call really has something to
        // interrupt.
        ASSERT_TRUE(waitFor([&] { return rec->frames >= 2; }));
        if (end == End::Stop)
            EXPECT_TRUE(Player_Stop(p));
        else if (end == End::Close)
            Player_Close(p);
        else
            Player_Release(p);
        const int after = rec->frames;
        settle(300);
        EXPECT_EQ(rec->frames.load(), after);
        // After Release the pointer is dead, so only the stopped and the closed player may still
        // be used and released here.
        if (end != End::Release) {
            EXPECT_FALSE(Player_ShowVideoFrame(p));
            Player_Release(p);
        }
        delete rec;  // a late callback would now touch freed memory (ASan)
    }
}

// Stop and Pause called from inside the frame callback must return false, while a query such as
// the duration still answers there.
TEST(MediaPlayer, CallbackCannotStopItsOwnPlayer)
{
    struct Ctx {
        void* player = nullptr;
        std::atomic<int> refused{0};
        std::atomic<int> calls{0};
    } ctx;
    PlayerHandle p;
    ctx.player = p.h;
    Player_SetVideoFrameHandle(p.h, [](void* user, void*) -> unsigned {
        auto* c = static_cast<Ctx*>(user);
        ++c->calls;
        // Counts only when both calls are refused and the duration is still available.
        if (!Player_Stop(c->player) && !Player_Pause(c->player) && Player_GetDuration(c->player) > 0)
            ++c->refused;
        return 1;
    }, &ctx);
    ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
    ASSERT_TRUE(Player_Play(p.h));
    ASSERT_TRUE(waitFor([&] { return ctx.calls >= 2; }));
    EXPECT_EQ(ctx.refused.load(), ctx.calls.load());
}

TEST(MediaPlayer, EveryCallIsSafeInEveryState)
{
    enum class State { Nothing, FailedOpen, Opened, Playing, Paused, Completed, Closed };
    for (State state : {State::Nothing, State::FailedOpen, State::Opened, State::Playing, State::Paused,
                        State::Completed, State::Closed}) {
        SCOPED_TRACE(int(state));
        PlayerHandle p;
        Recorder rec;
        attach(p.h, rec);
        // True for the states that have a file loaded; most of the expected results below follow
        // from it.
        const bool open = state != State::Nothing && state != State::FailedOpen && state != State::Closed;
        if (state == State::FailedOpen) {
            EXPECT_FALSE(Player_Open(p.h, files().notMedia.c_str()));
        }
        // The Closed state opens the clip too, so that the Close further down has a file to drop.
        if (open || state == State::Closed) {
            ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
        }
        if (state == State::Playing || state == State::Paused || state == State::Completed) {
            ASSERT_TRUE(Player_Play(p.h));
        }
        if (state == State::Paused) {
            ASSERT_TRUE(Player_Pause(p.h));
        }
        if (state == State::Completed) {
            // Seeking to the end reaches completion without playing the whole clip.
            ASSERT_TRUE(Player_Seek(p.h, Player_GetDuration(p.h)));
            ASSERT_TRUE(waitFor([&] { return Player_IsCompleted(p.h) != 0; }));
        }
        if (state == State::Closed)
            Player_Close(p.h);

        EXPECT_EQ(Player_HasVideo(p.h) != 0, open);
        EXPECT_EQ(Player_GetDuration(p.h) > 0, open);
        EXPECT_EQ(Player_Seek(p.h, kSecond / 2) != 0, open);
        EXPECT_LE(Player_GetPlayTime(p.h), Player_GetDuration(p.h));
        Player_ShowVideoFrame(p.h);
        EXPECT_TRUE(Player_SetAudioVolume(p.h, 30));
        // Has to come before Play, which would change the state under test. Pausing a paused or
        // completed player succeeds; one that was opened but never played refuses.
        EXPECT_EQ(Player_Pause(p.h) != 0, state == State::Playing || state == State::Paused || state == State::Completed);
        EXPECT_EQ(Player_Play(p.h) != 0, open);
        EXPECT_EQ(Player_Stop(p.h) != 0, open);
        // Repeated on purpose: stopping a stopped player still succeeds as long as a file is open.
        EXPECT_EQ(Player_Stop(p.h) != 0, open);
        Player_Close(p.h);
        Player_Close(p.h);
        EXPECT_FALSE(Player_Play(p.h));
        EXPECT_EQ(Player_GetPlayTime(p.h), 0u);
    }
    EXPECT_FALSE(Player_Open(nullptr, "x"));
    EXPECT_FALSE(Player_Play(nullptr));
    EXPECT_EQ(Player_GetPlayTime(nullptr), 0u);
    EXPECT_EQ(Frame_GetVideoData0(nullptr), nullptr);
    Player_Close(nullptr);
    Player_Release(nullptr);
}

TEST(MediaPlayer, VolumeIsClampedAndKeptAcrossFiles)
{
    PlayerHandle p;
    EXPECT_TRUE(Player_SetAudioVolume(p.h, 140));
    EXPECT_EQ(Player_GetAudioVolume(p.h), 100);
    EXPECT_TRUE(Player_SetAudioVolume(p.h, -3));
    EXPECT_EQ(Player_GetAudioVolume(p.h), 0);
    // Set with no file open, then expected to survive two opens without a Close between them.
    Player_SetAudioVolume(p.h, 35);
    ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
    ASSERT_TRUE(Player_Open(p.h, files().voice.c_str()));
    EXPECT_EQ(Player_GetAudioVolume(p.h), 35);
}

TEST(MediaPlayer, BadFilesFailToOpen)
{
    for (const std::string& path : {files().missing, files().notMedia, files().truncated}) {
        SCOPED_TRACE(path);
        // A fresh player for each path, so one failure cannot influence the next.
        PlayerHandle p;
        EXPECT_FALSE(Player_Open(p.h, path.c_str()));
        EXPECT_FALSE(Player_HasVideo(p.h));
        EXPECT_FALSE(Player_HasAudio(p.h));
        EXPECT_FALSE(Player_Play(p.h));
        EXPECT_EQ(Player_GetDuration(p.h), 0u);
    }
    PlayerHandle p;
    ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
    EXPECT_FALSE(Player_Open(p.h, files().missing.c_str()));  // the earlier file is gone too
    EXPECT_FALSE(Player_HasVideo(p.h));
}

TEST(MediaPlayer, VoicePlayerKeepsNoFileOpenUntilPlay)
{
    PlayerHandle p(kVoicePlayer);
    ASSERT_TRUE(Player_Open(p.h, files().voice.c_str()));
    EXPECT_NEAR(double(Player_GetDuration(p.h)) / kSecond, kVoiceSeconds, 0.05);
    EXPECT_FALSE(Player_HasVideo(p.h));
    EXPECT_TRUE(Player_HasAudio(p.h));
    EXPECT_FALSE(fileHeldOpen(files().voice));
    ASSERT_TRUE(Player_Play(p.h));
    // Checked right after Play returns, so the file must already be open by then and not only once
    // the playing thread gets to it.
    EXPECT_TRUE(fileHeldOpen(files().voice));
    ASSERT_TRUE(waitFor([&] { return Player_GetPlayTime(p.h) > 100000; }));
    ASSERT_TRUE(waitFor([&] { return Player_IsCompleted(p.h) != 0; }));
    EXPECT_EQ(Player_GetPlayTime(p.h), Player_GetDuration(p.h));
    ASSERT_TRUE(Player_Stop(p.h));
    EXPECT_FALSE(fileHeldOpen(files().voice));
    // The duration is still known after Stop although the file is closed again.
    EXPECT_NEAR(double(Player_GetDuration(p.h)) / kSecond, kVoiceSeconds, 0.05);
}

TEST(MediaPlayer, VoicePlayerPlaysOnlyTheSoundOfAVideo)
{
    PlayerHandle p(kVoicePlayer);
    Recorder rec;
    attach(p.h, rec);
    ASSERT_TRUE(Player_Open(p.h, files().clip.c_str()));
    EXPECT_FALSE(Player_HasVideo(p.h));
    ASSERT_TRUE(Player_Play(p.h));
    // Waits until playback has clearly advanced, so that zero frames means the picture was left
    // out and not merely late.
    ASSERT_TRUE(waitFor([&] { return Player_GetPlayTime(p.h) > 300000; }));
    EXPECT_EQ(rec.frames.load(), 0);
}
