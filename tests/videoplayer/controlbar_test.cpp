/*
 * Drives the player's control bar on its own, without a player behind it, through clicks, mouse
 * events and direct calls. Signal spies show what the bar would tell its window, while hidden
 * flags, texts and positions show what the user would see. The bar places its controls as it
 * paints, so tests that check places or drag sliders render it first.
 */
#include "guitest.h"
#include "qvideoplayerbtnwidget.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// Clicks the middle of the button; for one 41 wide that is x 20.
void click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() / 2, button->height() / 2));
}

// A bar on screen at a fixed 800 x 65, the width from which the positions expected below are
// worked out.
struct ShownBar {
    ShownBar()
    {
        bar.resize(800, 65);
        bar.show();
        // EXPECT and not ASSERT, as ASSERT returns from the function, which a constructor does not
        // allow. After a failed wait the test body therefore still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar, 60000));
    }
    QVideoPlayerBtnWidget bar;
};

}  // namespace

// Exactly one button of the pair is shown at each step, and each click must send its own signal
// once and swap the two.
TEST(ControlBar, PlayAndPauseToggle)
{
    ShownBar s;
    QSignalSpy play(&s.bar, &QVideoPlayerBtnWidget::emitBtnPlay);
    QSignalSpy pause(&s.bar, &QVideoPlayerBtnWidget::emitBtnPause);
    EXPECT_FALSE(s.bar.m_btnPlay->isHidden());
    EXPECT_TRUE(s.bar.m_btnPause->isHidden());
    click(s.bar.m_btnPlay);
    EXPECT_EQ(play.count(), 1);
    EXPECT_EQ(pause.count(), 0);
    EXPECT_TRUE(s.bar.m_btnPlay->isHidden());
    EXPECT_FALSE(s.bar.m_btnPause->isHidden());
    click(s.bar.m_btnPause);
    EXPECT_EQ(pause.count(), 1);
    EXPECT_FALSE(s.bar.m_btnPlay->isHidden());
    EXPECT_TRUE(s.bar.m_btnPause->isHidden());

    // The playing state can also be set without a click; getBtnPlayHide() is true while the pause
    // button has the play button's place.
    s.bar.VideoBeginPlay(true);
    EXPECT_TRUE(s.bar.getBtnPlayHide());
    EXPECT_FALSE(s.bar.m_btnPause->isHidden());
    s.bar.VideoBeginPlay(false);
    EXPECT_FALSE(s.bar.getBtnPlayHide());
    EXPECT_TRUE(s.bar.m_btnPause->isHidden());
}

TEST(ControlBar, MuteToggleReportsTheNewState)
{
    ShownBar s;
    QSignalSpy volume(&s.bar, &QVideoPlayerBtnWidget::emitBtnVolume);
    click(s.bar.m_btnVolume);
    EXPECT_TRUE(s.bar.IsMute());
    click(s.bar.m_btnMute);
    EXPECT_FALSE(s.bar.IsMute());
    // Stops here on a wrong count, since at(0) and at(1) below need both entries.
    ASSERT_EQ(volume.count(), 2);
    EXPECT_TRUE(volume.at(0).at(0).toBool());
    EXPECT_FALSE(volume.at(1).at(0).toBool());
    EXPECT_FALSE(s.bar.m_btnVolume->isHidden());
    EXPECT_TRUE(s.bar.m_btnMute->isHidden());
}

// Both buttons send the same signal, so the direction has to be read from isFullScreenShown().
TEST(ControlBar, FullScreenPair)
{
    ShownBar s;
    QSignalSpy full(&s.bar, &QVideoPlayerBtnWidget::emitBtnFullScreen);
    click(s.bar.m_btnFullScreen);
    EXPECT_EQ(full.count(), 1);
    EXPECT_TRUE(s.bar.isFullScreenShown());
    click(s.bar.m_btnNormalScreen);
    EXPECT_EQ(full.count(), 2);
    EXPECT_FALSE(s.bar.isFullScreenShown());

    // The slot is called directly, so the switch-off has to hold in the slot itself.
    // setFullScreenShown() below still gets through.
    s.bar.setBtnScreenEnable(false);
    s.bar.OnBtnFullScreen();
    EXPECT_FALSE(s.bar.isFullScreenShown());
    s.bar.setFullScreenShown(true);  // the window's real state wins over the toggle
    EXPECT_TRUE(s.bar.isFullScreenShown());
    EXPECT_FALSE(s.bar.m_btnNormalScreen->isHidden());
    s.bar.setFullScreenShown(false);
    EXPECT_FALSE(s.bar.isFullScreenShown());
}

TEST(ControlBar, ProgressAndTimeLabel)
{
    ShownBar s;
    s.bar.setTimeLabel("00:30 / 01:00");
    s.bar.setProcessValue(0.5);
    EXPECT_FALSE(s.bar.m_timeLabel->isHidden());
    EXPECT_EQ(s.bar.m_timeLabel->text(), "00:30 / 01:00");
    guitest::render(&s.bar);  // the paint lays the slider over the whole width
    // Set again because the knob's place comes from the slider's width, which the paint has just
    // changed: 0.5 of 800 is 400.
    s.bar.setProcessValue(0.5);
    EXPECT_EQ(s.bar.m_videoProSlider->width(), 800);
    EXPECT_EQ(s.bar.m_videoProSlider->position(), 400);

    // Of 800 pixels this is less than a tenth of one. The bar takes it for the start, hiding the
    // time and putting its text back to zeros.
    s.bar.setProcessValue(0.0001);
    EXPECT_TRUE(s.bar.m_timeLabel->isHidden());
    EXPECT_EQ(s.bar.m_timeLabel->text(), "00:00:00 / 00:00:00");
    // Without a new text here, the check after VideoFinished() would pass on the zeros left by the
    // step above.
    s.bar.setTimeLabel("00:10 / 01:00");
    s.bar.VideoFinished();
    EXPECT_TRUE(s.bar.m_timeLabel->isHidden());
    EXPECT_EQ(s.bar.m_timeLabel->text(), "00:00:00 / 00:00:00");
    EXPECT_FALSE(s.bar.m_btnPlay->isHidden());
}

// Volume runs from 0 to 100 and lands on the same fraction of the slider's width, cut to whole
// pixels: 50 on a slider 75 wide gives 37.
TEST(ControlBar, VolumeSliderShowsTheVolume)
{
    ShownBar s;
    s.bar.setVolume(50);
    EXPECT_EQ(s.bar.m_volumeSlider->position(), int(s.bar.m_volumeSlider->width() * 0.5f));
    s.bar.setVolume(0);
    EXPECT_EQ(s.bar.m_volumeSlider->position(), 0);
}

TEST(ControlBar, LayoutFollowsTheWidth)
{
    ShownBar s;
    guitest::render(&s.bar);
    // The places below follow from this width, so a different one ends the test. The play button
    // is centred at (800 - 41) / 2 = 379, rounded down, and the next button starts at 379 + 41 =
    // 420.
    ASSERT_EQ(s.bar.m_btnPlay->width(), 41);
    EXPECT_EQ(s.bar.m_btnPlay->x(), 379);
    EXPECT_EQ(s.bar.m_btnPause->x(), 379);
    EXPECT_EQ(s.bar.m_btnPreVideo->x(), 379 - s.bar.m_btnPreVideo->width());
    EXPECT_EQ(s.bar.m_btnNextVideo->x(), 420);
    // This group is measured from the right edge: 670 is 800 - 130, and 762 below is 800 - 38.
    EXPECT_EQ(s.bar.m_btnVolume->x(), 670);
    EXPECT_EQ(s.bar.m_btnFullScreen->x(), 762);
    EXPECT_EQ(s.bar.m_volumeSlider->x(), 800 - 124 + s.bar.m_btnVolume->width());
    EXPECT_EQ(s.bar.m_videoProSlider->geometry(), QRect(0, 0, 800, s.bar.m_videoProSlider->height()));
}

TEST(ControlBar, SlidersForwardTheirFractions)
{
    ShownBar s;
    guitest::render(&s.bar);
    QSignalSpy volume(&s.bar, &QVideoPlayerBtnWidget::sendVolumeValue);
    QSignalSpy progress(&s.bar, &QVideoPlayerBtnWidget::sendProgressValue);
    QSliderCtrlBtn* knob = s.bar.m_volumeSlider->knob();
    ASSERT_NE(knob, nullptr);
    guitest::mouse(knob, QEvent::MouseButtonPress, QPoint(1, 1));
    // The slider starts beyond x 676 of an 800 pixel bar, so 500 to the right is well past its end
    // and the fraction must stop at 1.0.
    guitest::mouse(knob, QEvent::MouseMove, QPoint(500, 1));
    guitest::mouse(knob, QEvent::MouseButtonRelease, QPoint(500, 1));
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_DOUBLE_EQ(volume.last().at(0).toDouble(), 1.0);
    // On the progress slider the press alone sends a value; no move or release is needed.
    guitest::mouse(s.bar.m_videoProSlider, QEvent::MouseButtonPress, QPoint(0, 3));
    ASSERT_EQ(progress.count(), 1);
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 0.0);
}

TEST(ControlBar, FloatingAndBackAsAChild)
{
    QWidget window;
    window.resize(800, 200);
    // The window owns the bar and deletes it, so there is no delete here.
    auto* bar = new QVideoPlayerBtnWidget(&window);
    window.show();
    bar->setDialogWindow(true);
    EXPECT_TRUE(bar->isWindow());
    EXPECT_TRUE(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    // Coming back, the bar must be a plain child again and still have the same parent it floated
    // away from.
    bar->setDialogWindow(false);
    EXPECT_FALSE(bar->isWindow());
    EXPECT_EQ(bar->parentWidget(), &window);
}
