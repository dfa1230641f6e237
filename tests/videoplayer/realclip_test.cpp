// Clips made by the media generator play in the player window through the
// real media layer, with their sound going to a private sound server whose
// sink is recorded: short and long clips to their end, a seek with the
// progress slider, a pause and a play with the bar's buttons.
#include "guitest.h"
#include "mediagen.h"
#include "qvideoplayerwidget.h"
#include "soundserver.h"
#include "testsupport.h"
#include "videolayout.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <vector>

using testsupport::SoundServer;
using testsupport::SoundSpans;
using testsupport::waitFor;

namespace {

// The seek test turns seconds into frame numbers with this rate, so it has to match the clips;
// makeClip() sets no rate and relies on the default of the spec.
constexpr int kFps = 25;

struct Clip {
    double seconds;
    bool sound;
};

// The picture the window showed some seconds after the start, read as a frame
// number (-1: none shown).
struct Probe {
    // Read from m_clock, which starts once PlayVideoFile() has returned, so the time spent opening
    // the clip does not count.
    double seconds;
    int frame;
};

// GoogleTest builds a new fixture for each test, so the window, the probes, the clock and the clip
// folder start fresh, while the sound server is shared by the whole suite.
class PlayerWindowRealClip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = &SoundServer::instance(); }
    void SetUp() override
    {
        // A skip raised in SetUp() also keeps the test body from running, so the tests may use the
        // server without asking again.
        if (!s_server->ok())
            GTEST_SKIP() << "no PulseAudio server could be started";
        // On screen before a clip starts: a short clip could otherwise end
        // (and hide the window) before it shows.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    }

    // A failed write is recorded but the path is still returned, so the test goes on and fails
    // again when it plays. Using the same name twice in one test replaces the clip.
    std::string makeClip(const Clip& clip, const std::string& name)
    {
        mediagen::VideoSpec spec;
        spec.seconds = clip.seconds;
        spec.withAudio = clip.sound;
        spec.numbered = true;
        spec.keyInterval = 250;  // as x264 writes by default: a seek lands far from a key frame
        std::string error;
        EXPECT_TRUE(mediagen::writeVideoClip(m_dir.file(name), spec, &error)) << error;
        return m_dir.file(name);
    }

    QVideoShowWidget* surface() const { return window.m_videoWidget->m_mediaWidget; }
    // The hidden check matters because a framebuffer can be grabbed from a hidden surface too; -1
    // lets callers tell "nothing on screen" from frame 0.
    int shownFrame() const
    {
        if (surface()->isHidden() || window.m_videoWidget->isHidden())
            return -1;
        return mediagen::frameNumber(surface()->grabFramebuffer());
    }

    // An ASSERT in a helper leaves just the helper, not the test. The state is checked right after
    // the call, so playing must have begun by the time PlayVideoFile() returns.
    void start(const std::string& path)
    {
        window.PlayVideoFile(QString::fromStdString(path));
        m_clock.start();
        ASSERT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    }

    // Turns the event loop, probing the picture about every second, until the
    // end state (true) or stop() holds; gives up after twice the clip's length.
    bool playOn(double seconds, const std::function<bool()>& stop = [] { return false; })
    {
        // Counted from this call, not from the start of the clip, so the first probe after a seek
        // or a resume also waits a full second.
        qint64 nextProbe = m_clock.elapsed() + 1000;
        // The limit handed over below is in milliseconds: 20 seconds give 2000 * 20 + 2000 =
        // 42000. The spare 2000 keep short clips from running out of time.
        const bool ended = waitFor([&] {
            // The end is looked at before the probe is due, so a finished and hidden window does
            // not add a -1 to the probes.
            if (window.playState() == QVideoPlayerWidget::Ended) {
                endedAfter = m_clock.elapsed() / 1000.0;
                return true;
            }
            if (stop())
                return true;
            if (m_clock.elapsed() >= nextProbe) {
                probes.push_back({m_clock.elapsed() / 1000.0, shownFrame()});
                nextProbe += 1000;
            }
            return false;
        }, int(2000 * seconds + 2000));
        // stop() is asked a second time here, so its condition must stay true once reached, as a
        // clock reading past a limit does. The result does not say which of the two ended the
        // wait; callers that care check playState() afterwards.
        return ended && (window.playState() == QVideoPlayerWidget::Ended || stop());
    }

    // Probes a second or more apart, while playing, saw ever later pictures near the time.
    void expectPictureKeepsChanging(double seconds, size_t from = 0)
    {
        // Starting at -1 makes the first probe count as well: it must show a real frame, 0 or
        // later.
        int before = -1;
        // The last half second is left out, since the window may already be hiding there.
        for (size_t i = from; i < probes.size() && probes[i].seconds < seconds - 0.5; ++i) {
            SCOPED_TRACE(probes[i].seconds);
            EXPECT_GT(probes[i].frame, before);
            before = probes[i].frame;
        }
        // Four probes may be missing: a 20 second clip needs at least 16. The subtraction is
        // unsigned, so this check needs clips of four seconds or more.
        EXPECT_GE(probes.size() - from, size_t(seconds) - 4);
    }

    // isHidden() tells whether a widget itself was hidden, not whether its parent is, so the two
    // buttons can still be told apart while the window is gone.
    void expectEndState()
    {
        EXPECT_EQ(window.playState(), QVideoPlayerWidget::Ended);
        EXPECT_TRUE(window.isHidden());
        EXPECT_TRUE(window.m_videoWidget->isHidden());
        EXPECT_FALSE(window.m_playBtnWidget->m_btnPlay->isHidden());
        EXPECT_TRUE(window.m_playBtnWidget->m_btnPause->isHidden());
    }

    static SoundServer* s_server;
    QVideoPlayerWidget window;
    // Grows over several playOn() calls in one test; clear it or remember an index before judging
    // a later stretch.
    std::vector<Probe> probes;
    // Stays -1 until playOn() sees the end state, which makes the lower bound on the playing time
    // fail if no end came.
    double endedAfter = -1;
    QElapsedTimer m_clock;
    testsupport::TempDir m_dir;
};

SoundServer* PlayerWindowRealClip::s_server = nullptr;

}  // namespace

TEST_F(PlayerWindowRealClip, SmallClipGetsAWindowTheBarFitsWithThePictureCentred)
{
    mediagen::VideoSpec spec;
    spec.rgb = 0x20c040;
    spec.seconds = 3;
    std::string error;
    ASSERT_TRUE(mediagen::writeVideoClip(m_dir.file("clip.mp4"), spec, &error)) << error;
    start(m_dir.file("clip.mp4"));
    EXPECT_EQ(window.size(), QSize(videolayout::kPlayerMinWidth, 220));
    const int barHeight = window.m_playBtnWidget->height();
    // The picture area gets the height the control bar leaves, so the expected value follows the
    // bar's real height.
    EXPECT_EQ(surface()->geometry(), QRect(198, 0, 206, 220 - barHeight));
    bool sawClip = false;
    // The colour has to be caught while the clip runs, because the surface is hidden at the end.
    // Once seen, no more framebuffers are grabbed.
    ASSERT_TRUE(waitFor([&] {
        if (!sawClip && !surface()->isHidden()) {
            const QImage drawn = surface()->grabFramebuffer();
            sawClip = guitest::sameColour(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(0x20c040), 16);
        }
        return window.playState() == QVideoPlayerWidget::Ended;
    }));
    EXPECT_TRUE(sawClip);
    EXPECT_GE(surface()->uploadCount(), 1);
    expectEndState();
}

TEST_F(PlayerWindowRealClip, LongClipsPlayToTheirEndAtNormalSpeed)
{
    // Both clips go through the same window, so the second round also proves that a new clip can
    // start after an end state, and that a clip without sound still keeps time.
    for (const Clip& clip : {Clip{20, true}, Clip{12, false}}) {
        SCOPED_TRACE(clip.seconds);
        const std::string path = makeClip(clip, "long.mp4");
        probes.clear();
        // The end of the previous clip hid the window, and shownFrame() gives -1 for hidden
        // widgets.
        window.show();
        // Recording begins before the clip so that its first sound is not lost.
        SoundServer::Recording recording(*s_server);
        start(path);
        ASSERT_TRUE(playOn(clip.seconds)) << "no end after " << m_clock.elapsed() << " ms";
        // For the 20 second clip the end must fall between 19.5 and 21 seconds.
        EXPECT_GE(endedAfter, clip.seconds - 0.5);
        EXPECT_LE(endedAfter, clip.seconds + 1.0);
        expectPictureKeepsChanging(clip.seconds);
        expectEndState();
        const SoundSpans sound = testsupport::soundSpans(recording.stop());
        if (clip.sound) {
            EXPECT_GE(sound.audible, clip.seconds - 0.5);
            EXPECT_LT(sound.longestGap, 0.5);
        } else {
            EXPECT_LT(sound.audible, 0.1);
        }
    }
}

TEST_F(PlayerWindowRealClip, SeekWithTheProgressSliderShowsTheNewPlaceWithSound)
{
    const std::string path = makeClip({20, true}, "long.mp4");
    SoundServer::Recording recording(*s_server);
    start(path);
    ASSERT_TRUE(playOn(20, [&] { return m_clock.elapsed() >= 6000; }));
    // playOn() is also true for a clip that ended early, so the state is checked before the seek.
    ASSERT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    const double seekAt = m_clock.elapsed() / 1000.0;
    qSliderCtrl* slider = window.m_playBtnWidget->m_videoProSlider;
    // 0.7 of the width is 0.7 of 20 seconds: second 14, frame 350.
    const QPoint at(int(slider->width() * 0.7), slider->height() / 2);
    guitest::mouse(slider, QEvent::MouseButtonPress, at);
    guitest::mouse(slider, QEvent::MouseButtonRelease, at);
    QTest::qWait(400);
    const int afterSeek = shownFrame();
    // After 400 ms of playing about frame 360 is due. The bounds allow 350 - 12 = 338 up to 375,
    // which a jump back to a distant key frame would miss.
    EXPECT_GE(afterSeek, 14 * kFps - kFps / 2);
    EXPECT_LE(afterSeek, 15 * kFps);
    ASSERT_TRUE(playOn(20));
    expectEndState();
    const SoundSpans sound = testsupport::soundSpans(recording.stop());
    EXPECT_LT(sound.longestGap, 0.5);
    // A seek at 6 seconds leaves 6 seconds from second 14 to the end, so about 12 must be heard,
    // less half a second.
    EXPECT_GE(sound.audible, seekAt + 6 - 0.5);
}

TEST_F(PlayerWindowRealClip, PauseAndPlayWithTheBarContinueToTheEnd)
{
    const std::string path = makeClip({20, true}, "long.mp4");
    SoundServer::Recording recording(*s_server);
    start(path);
    ASSERT_TRUE(playOn(20, [&] { return m_clock.elapsed() >= 5000; }));
    QImageButton* pause = window.m_playBtnWidget->m_btnPause;
    guitest::mouse(pause, QEvent::MouseButtonPress, pause->rect().center());
    guitest::mouse(pause, QEvent::MouseButtonRelease, pause->rect().center());
    ASSERT_EQ(window.playState(), QVideoPlayerWidget::Paused);
    QTest::qWait(300);  // a frame already due may still land
    const int pausedFrame = shownFrame();
    QTest::qWait(1000);
    EXPECT_EQ(shownFrame(), pausedFrame);
    QImageButton* play = window.m_playBtnWidget->m_btnPlay;
    guitest::mouse(play, QEvent::MouseButtonPress, play->rect().center());
    guitest::mouse(play, QEvent::MouseButtonRelease, play->rect().center());
    ASSERT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    // Probes from before the pause are kept out of the checks below.
    const size_t resumedAt = probes.size();
    ASSERT_TRUE(playOn(20)) << "no end after resuming";
    for (size_t i = resumedAt; i + 1 < probes.size() && probes[i + 1].frame >= 0; ++i)
        EXPECT_GT(probes[i + 1].frame, probes[i].frame) << "probe " << i;
    // About 15 seconds remain after the pause; with four probes allowed to be missing, 11 are
    // required.
    EXPECT_GE(probes.size() - resumedAt, size_t(20 - 5 - 4));
    expectEndState();
    const SoundSpans sound = testsupport::soundSpans(recording.stop());
    // The pause must not swallow sound: nearly all 20 seconds are heard. The longest gap is not
    // checked, since the pause is itself a silence of over a second.
    EXPECT_GE(sound.audible, 20 - 0.5);
}
