// The player window on the fake media layer: states, timers, controls.
#include "guitest.h"
#include "mediafake.h"
#include "qvideoplayerwidget.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopWidget>
#include <QScreen>
#include <QTest>

#include <thread>

using testsupport::waitFor;

namespace {

// The window member is built before SetUp runs and destroyed after TearDown, so both resets of the
// fake happen while a window exists. GoogleTest makes a new fixture for each test, so state,
// volume and mute do not carry over from one test to the next.
class PlayerWindow : public ::testing::Test {
protected:
    void SetUp() override { mediafake::reset(); }
    void TearDown() override { mediafake::reset(); }

    // The script has to be set before PlayVideoFile, because the open and play results it dictates
    // are used during that call. The ASSERT only leaves this helper, not the test that called it,
    // so after a failed exposure the test body still goes on.
    void open(const mediafake::Script& script = mediafake::Script())
    {
        mediafake::setScript(script);
        window.PlayVideoFile("/backup/clip.mp4");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    }
    // The handle tells the fake which player is meant. It is asked for anew on each use, so the
    // fixture holds no copy that could go stale.
    void* player() const { return window.playerHandle(); }
    // This is a reference to live counters, so a test that wants to compare before and after must
    // copy the number first.
    const mediafake::Calls& calls() const { return mediafake::calls(player()); }
    QVideoPlayerBtnWidget* bar() { return window.m_playBtnWidget; }
    // A click into the picture, above the control bar.
    void clickPicture(QPoint at = QPoint(100, 100), QPoint releaseAt = QPoint(100, 100))
    {
        // Press and release are separate events sent to the window itself, so a test can let go at
        // another point than it pressed.
        guitest::mouse(&window, QEvent::MouseButtonPress, at);
        guitest::mouse(&window, QEvent::MouseButtonRelease, releaseAt);
    }

    QVideoPlayerWidget window;
};

}  // namespace

TEST_F(PlayerWindow, OpensAndPlays)
{
    open();
    EXPECT_EQ(calls().opened, std::vector<std::string>{"/backup/clip.mp4"});
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    EXPECT_TRUE(window.isTimeTimerActive());
    // The time timer belongs to Playing and the screen timer to Paused. The tests below check them
    // as a pair, because a change of state has to stop one as well as start the other.
    EXPECT_FALSE(window.isScreenTimerActive());
    EXPECT_TRUE(mediafake::isPlaying(player()));
    // getBtnPlayHide() is true while playing and false when paused or ended, the moments when the
    // play button is needed.
    EXPECT_TRUE(bar()->getBtnPlayHide());
    EXPECT_FALSE(window.m_videoWidget->isHidden());
    EXPECT_TRUE(bar()->m_btnFullScreen->isEnabled());
    EXPECT_EQ(calls().cropBorders, 1);
    // Stops the test here if no volume was set, since back() on an empty vector is undefined.
    ASSERT_FALSE(calls().volumes.empty());
    EXPECT_EQ(calls().volumes.back(), 50);
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    // Sized and centred for the 640 x 360 picture.
    const int dw = QApplication::desktop()->geometry().width();
    const int ah = QGuiApplication::primaryScreen()->availableGeometry().height();
    // The width is the picture's 640 plus 2, the height its 360 plus 100.
    EXPECT_EQ(window.size(), QSize(642, 460));
    // The two axes use different measures: the width of the whole desktop, but the available
    // height of the primary screen. With 1920 and 1040 the window would sit at (639, 290).
    EXPECT_EQ(window.pos(), QPoint((dw - 642) / 2, (ah - 460) / 2));
    // The picture keeps its 640 columns and gets whatever height the bar leaves of the 460.
    EXPECT_EQ(window.m_videoWidget->geometry(), QRect(0, 0, 640, 460 - bar()->height()));
}

// A file that does not open must leave the window in Stopped with both timers off, and play must
// not even be tried. The window itself is still shown, by open().
TEST_F(PlayerWindow, FailedOpenResetsTheControls)
{
    mediafake::Script script;
    script.openSucceeds = false;
    open(script);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Stopped);
    EXPECT_FALSE(window.isTimeTimerActive());
    EXPECT_FALSE(window.isScreenTimerActive());
    EXPECT_TRUE(window.m_videoWidget->isHidden());
    EXPECT_FALSE(bar()->m_btnFullScreen->isEnabled());
    EXPECT_EQ(calls().plays, 0);
}

// Here the file opens and only play fails, which must end in Failed and not in Stopped as after a
// failed open.
TEST_F(PlayerWindow, FailedPlayIsState5)
{
    mediafake::Script script;
    script.playSucceeds = false;
    open(script);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Failed);
}

// The size is set before opening, because opening a file with a picture would change it to fit, as
// in OpensAndPlays. Without a picture 700 x 500 has to survive.
TEST_F(PlayerWindow, NoPictureKeepsTheWindowSize)
{
    window.resize(700, 500);
    mediafake::Script script;
    script.hasVideo = false;
    open(script);
    EXPECT_EQ(window.size(), QSize(700, 500));
    EXPECT_TRUE(window.m_videoWidget->isHidden());
    EXPECT_FALSE(bar()->m_btnFullScreen->isEnabled());
}

TEST_F(PlayerWindow, PauseAndPlayFromTheBar)
{
    open();
    // Pausing swaps the timers: the screen timer starts and the time timer stops. Playing again
    // swaps them back.
    QTest::mouseClick(bar()->m_btnPause, Qt::LeftButton);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Paused);
    EXPECT_TRUE(window.isScreenTimerActive());
    EXPECT_FALSE(window.isTimeTimerActive());
    // While paused the picture is refreshed every 50 ms.
    ASSERT_TRUE(waitFor([&] { return calls().shows >= 2; }));
    QTest::mouseClick(bar()->m_btnPlay, Qt::LeftButton);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    EXPECT_FALSE(window.isScreenTimerActive());
    EXPECT_TRUE(window.isTimeTimerActive());
}

TEST_F(PlayerWindow, ClickOnThePictureToggles)
{
    open();
    clickPicture();
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Paused);
    EXPECT_FALSE(bar()->getBtnPlayHide());
    clickPicture();
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    EXPECT_TRUE(bar()->getBtnPlayHide());
    // A click that moves, or one on the bar's strip, changes nothing.
    clickPicture(QPoint(100, 100), QPoint(120, 100));
    // This point is 5 rows inside the strip the bar covers: with a window 460 high and a bar of
    // 60, y would be 405. The events still go to the window, so it is the window's own check of
    // the position that has to ignore them.
    const QPoint onBar(50, window.height() - bar()->height() + 5);
    guitest::mouse(&window, QEvent::MouseButtonPress, onBar);
    guitest::mouse(&window, QEvent::MouseButtonRelease, onBar);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    // The state alone would not prove the point: if both ignored clicks had toggled, the window
    // would be back in Playing. The pause count stays at 1 only if neither did.
    EXPECT_EQ(calls().pauses, 1);
}

TEST_F(PlayerWindow, EndHidesTheWindowAndKeepsTheFile)
{
    open();
    // This only sets a flag in the fake. The window has to notice it by itself, hence the wait for
    // Ended.
    mediafake::setCompleted(player(), true);
    ASSERT_TRUE(waitFor([&] { return window.playState() == QVideoPlayerWidget::Ended; }));
    EXPECT_TRUE(window.isHidden());
    EXPECT_FALSE(window.isTimeTimerActive());
    EXPECT_FALSE(window.isScreenTimerActive());
    // Unlike closing, reaching the end keeps the media open, which is what lets the play button
    // start it again without another PlayVideoFile.
    EXPECT_TRUE(mediafake::isOpen(player()));
    EXPECT_TRUE(window.m_videoWidget->isHidden());
    EXPECT_FALSE(bar()->m_btnFullScreen->isEnabled());
    EXPECT_FALSE(bar()->getBtnPlayHide());
    // Play again from the bar: stopped first, then played.
    const int stops = calls().stops;
    // The end has hidden the window, so it is shown again before its bar is clicked.
    window.show();
    QTest::mouseClick(bar()->m_btnPlay, Qt::LeftButton);
    EXPECT_EQ(calls().stops, stops + 1);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    EXPECT_FALSE(window.m_videoWidget->isHidden());
}

TEST_F(PlayerWindow, CloseStopsAndClosesTheMedia)
{
    open();
    // Closing ends in Stopped with the media closed, whereas the end of the media gives Ended with
    // it still open.
    window.close();
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Stopped);
    EXPECT_FALSE(mediafake::isOpen(player()));
    EXPECT_TRUE(window.isHidden());
    EXPECT_FALSE(window.isTimeTimerActive());
    EXPECT_EQ(calls().closes, 1);
    // Closing again with nothing open does nothing more.
    window.show();
    window.close();
    EXPECT_EQ(calls().closes, 1);
}

TEST_F(PlayerWindow, TimeAndProgressEveryTick)
{
    mediafake::Script script;
    // Times are in microseconds, so 60000000 is one minute and shows as 01:00.
    script.durationUs = 60000000;
    open(script);
    mediafake::setPlayTime(player(), 30000000);
    ASSERT_TRUE(waitFor([&] { return bar()->m_timeLabel->text() == "00:30 / 01:00"; }));
    EXPECT_FALSE(bar()->m_timeLabel->isHidden());
    // The slider's position is in pixels: 30 s of 60 s is half its width.
    EXPECT_EQ(bar()->m_videoProSlider->position(), bar()->m_videoProSlider->width() / 2);
}

// A step is 5 s from the current play time, so the time is set before each signal. From 12 s back
// gives 7 s, from 3 s back stops at 0, and from 58 s forward stops at 59 s, one second before the
// end, instead of 63 s.
TEST_F(PlayerWindow, StepsBackAndForward)
{
    mediafake::Script script;
    script.durationUs = 60000000;
    open(script);
    mediafake::setPlayTime(player(), 12000000);
    emit bar()->emitBtnBack();
    mediafake::setPlayTime(player(), 3000000);
    emit bar()->emitBtnBack();
    mediafake::setPlayTime(player(), 58000000);
    emit bar()->emitBtnFast();
    // The extra parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(calls().seeks, (std::vector<uint64_t>{7000000, 0, 59000000}));
    // Not in states 1 and 2: no steps; the slider seeks in any state.
    window.close();
    emit bar()->emitBtnBack();
    emit bar()->emitBtnFast();
    // A quarter of the minute would be 15 s, but with the media closed the seek goes to 0.
    emit bar()->sendProgressValue(0.25);
    EXPECT_EQ(calls().seeks, (std::vector<uint64_t>{7000000, 0, 59000000, 0}));
}

TEST_F(PlayerWindow, MuteAndVolume)
{
    open();
    // Drops the volume set by open(), so that the list below holds just what the slider caused.
    mediafake::clearCalls(player());
    // The slider sends a fraction from 0 to 1, the player takes 0 to 100: 0.8 becomes 80.
    emit bar()->sendVolumeValue(0.8);
    EXPECT_EQ(window.volume(), 80);
    EXPECT_EQ(calls().volumes, std::vector<int>{80});
    // The volume button mutes and the mute button brings the sound back, at the volume remembered
    // by the window.
    QTest::mouseClick(bar()->m_btnVolume, Qt::LeftButton);
    EXPECT_TRUE(window.isMuted());
    EXPECT_EQ(calls().volumes.back(), 0);
    EXPECT_EQ(bar()->m_volumeSlider->position(), 0);
    // Moving the slider while muted keeps the volume for later but stays silent.
    emit bar()->sendVolumeValue(0.3);
    EXPECT_EQ(window.volume(), 30);
    EXPECT_EQ(calls().volumes.back(), 0);
    QTest::mouseClick(bar()->m_btnMute, Qt::LeftButton);
    EXPECT_FALSE(window.isMuted());
    EXPECT_EQ(calls().volumes.back(), 30);
    // The product is cut, not rounded, and uses a float factor: a slider 75 pixels wide would
    // stand at 22.
    EXPECT_EQ(bar()->m_volumeSlider->position(), int(bar()->m_volumeSlider->width() * 0.3f));
    // A file opened while muted plays silent.
    QTest::mouseClick(bar()->m_btnVolume, Qt::LeftButton);
    window.PlayVideoFile("/backup/next.mp4");
    EXPECT_EQ(calls().volumes.back(), 0);
}

TEST_F(PlayerWindow, FullScreenButtonsFollowTheRealState)
{
    open();
    // Sizes from 600 x 420 to 680 x 460: an ordinary resize must not make the bar show its full
    // screen look.
    for (int i = 0; i < 5; ++i) {
        window.resize(600 + 20 * i, 420 + 10 * i);
        QApplication::processEvents();
        EXPECT_FALSE(bar()->isFullScreenShown()) << i;
    }
    QTest::mouseClick(bar()->m_btnFullScreen, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.isFullScreen(); }));
    QApplication::processEvents();
    EXPECT_TRUE(bar()->isFullScreenShown());
    EXPECT_TRUE(window.m_videoWidget->isFullScreen());
    // In full screen the bar is a window of its own instead of a child of the player.
    EXPECT_TRUE(bar()->isWindow());
    // Back and forth through the bar's restore button (hidden while the pointer is away).
    bar()->m_btnNormalScreen->click();
    ASSERT_TRUE(waitFor([&] { return !window.isFullScreen(); }));
    QApplication::processEvents();
    EXPECT_FALSE(bar()->isFullScreenShown());
    EXPECT_FALSE(bar()->isWindow());
    // Qt hides a widget when setParent or setWindowFlags turns it from a window into a child, so
    // the bar has to be shown again on the way back.
    EXPECT_FALSE(bar()->isHidden());
    bar()->m_btnFullScreen->click();
    ASSERT_TRUE(waitFor([&] { return window.isFullScreen(); }));
    // The end of the media leaves full screen with the buttons in step.
    mediafake::setCompleted(player(), true);
    ASSERT_TRUE(waitFor([&] { return window.playState() == QVideoPlayerWidget::Ended; }));
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(bar()->isFullScreenShown());
    EXPECT_FALSE(bar()->isWindow());
}

TEST_F(PlayerWindow, SecondFileWhilePausedPlays)
{
    open();
    QTest::mouseClick(bar()->m_btnPause, Qt::LeftButton);
    ASSERT_EQ(window.playState(), QVideoPlayerWidget::Paused);
    // Copied as a number, since calls() keeps counting. Opening a second file must stop the first
    // exactly once and then play, not inherit the pause.
    const int stops = calls().stops;
    window.PlayVideoFile("/backup/other.mp4");
    EXPECT_EQ(calls().stops, stops + 1);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    EXPECT_FALSE(window.isScreenTimerActive());
    EXPECT_TRUE(window.isTimeTimerActive());
}

TEST_F(PlayerWindow, FramesReachTheSurfaceFromTheLayersThread)
{
    open();
    // 64 x 48 pixels of 4 bytes, with rows of 256 bytes and no padding. The buffer is declared
    // before the thread that reads it and lives until the end of the test.
    std::vector<unsigned char> frame(64 * 48 * 4, 0x80);
    std::thread decoder([&] { mediafake::deliverFrame(player(), frame.data(), 64, 48, 64 * 4); });
    // The join comes before the wait, so the delivery call has returned by then and the upload is
    // left to the GUI thread.
    decoder.join();
    QVideoShowWidget* surface = window.m_videoWidget->m_mediaWidget;
    ASSERT_TRUE(waitFor([&] {
        // Makes the surface render on every poll, so the count does not depend on a repaint
        // arriving by itself.
        surface->grabFramebuffer();
        return surface->uploadCount() >= 1;
    }));
}

// Uses no fixture, because the window comes from GetPlayer. It has no parent that would delete it,
// so the test does.
TEST(PlayerWindowSingleton, GetPlayerGivesOneWindow)
{
    QVideoPlayerWidget* first = QVideoPlayerWidget::GetPlayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QVideoPlayerWidget::GetPlayer(), first);
    EXPECT_EQ(first->parentWidget(), nullptr);
    // After this the remembered pointer must not be handed out again. The new address is not
    // compared with the old one, since the allocator may reuse it.
    delete first;  // the next call makes a new one
    QVideoPlayerWidget* second = QVideoPlayerWidget::GetPlayer();
    ASSERT_NE(second, nullptr);
    delete second;
}
