// The player window in real full screen: under Xvfb with a window manager
// (openbox, started here), on the fake media layer. The control bar floats
// along the bottom of the screen at its full width, stays shown while the
// pointer is over it, keeps the window's white time text, and every control
// on it works, leaving full screen included.
#include "guitest.h"
#include "mediafake.h"
#include "qvideoplayerwidget.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using testsupport::waitFor;

namespace {

class FullScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty())
            return;
        s_wm = new QProcess;
        s_wm->start(openbox, {"--sm-disable"});
        s_wm->waitForStarted(10000);
        // Let the window manager take the screen before the first window maps.
        QTest::qWait(1500);
    }
    static void TearDownTestSuite()
    {
        if (!s_wm)
            return;
        s_wm->terminate();
        s_wm->waitForFinished(5000);
        delete s_wm;
        s_wm = nullptr;
    }

    void SetUp() override
    {
        if (!s_wm || s_wm->state() != QProcess::Running)
            GTEST_SKIP() << "needs openbox";
        mediafake::reset();
        window.PlayVideoFile("/backup/clip.mp4");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
        screen = window.screen()->geometry();
        QTest::mouseClick(bar()->m_btnFullScreen, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return window.isFullScreen() && window.geometry() == screen; }));
        QTest::qWait(200);
    }
    void TearDown() override { mediafake::reset(); }

    QVideoPlayerBtnWidget* bar() { return window.m_playBtnWidget; }
    const mediafake::Calls& calls() const { return mediafake::calls(window.playerHandle()); }
    // The pointer moving over the window's picture at height y.
    void pointerAt(int y)
    {
        const QPoint at(screen.width() / 2, y);
        guitest::mouseAt(&window, QEvent::MouseMove, at, window.mapToGlobal(at));
        QApplication::processEvents();
    }
    void showBar()
    {
        pointerAt(screen.height() - 10);
        ASSERT_TRUE(waitFor([&] { return bar()->isVisible(); }));
        // The bar lays its controls out as it paints.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar(), 10000));
        bar()->repaint();
    }

    static QProcess* s_wm;
    QVideoPlayerWidget window;
    QRect screen;
};

QProcess* FullScreen::s_wm = nullptr;

}  // namespace

TEST_F(FullScreen, BarLiesAtTheBottomAtFullWidth)
{
    EXPECT_TRUE(bar()->isWindow());
    showBar();
    const QRect onScreen(bar()->mapToGlobal(QPoint(0, 0)), bar()->size());
    EXPECT_EQ(onScreen, QRect(screen.left(), screen.bottom() + 1 - bar()->height(), screen.width(), bar()->height()));
    // The restore button sits at the screen's right edge, the play button in the middle.
    EXPECT_EQ(bar()->m_btnNormalScreen->mapToGlobal(QPoint(0, 0)).x(), screen.right() + 1 - 38);
    EXPECT_EQ(bar()->m_btnPause->mapToGlobal(QPoint(0, 0)).x(), (screen.width() - bar()->m_btnPause->width()) / 2);
}

TEST_F(FullScreen, BarStaysWhilePointerIsOverItAndHidesAway)
{
    EXPECT_FALSE(bar()->isVisible());
    showBar();
    // Over the bar itself the window sees no movement: the bar stays.
    const QPoint overBar(bar()->width() / 2, bar()->height() / 2);
    guitest::mouseAt(bar(), QEvent::MouseMove, overBar, bar()->mapToGlobal(overBar));
    QTest::qWait(300);
    EXPECT_TRUE(bar()->isVisible());
    pointerAt(screen.height() / 2);
    EXPECT_FALSE(bar()->isVisible());
    showBar();
}

TEST_F(FullScreen, TimeTextIsWhite)
{
    showBar();
    bar()->setProcessValue(0.5);
    bar()->setTimeLabel("00:00:01 / 00:00:02");
    const QColor text = bar()->m_timeLabel->palette().color(QPalette::WindowText);
    EXPECT_GT(qGray(text.rgb()), 200) << text.name().toStdString();
    // And it is drawn so: the label holds light pixels on the dark bar.
    const QImage drawn = bar()->m_timeLabel->grab().toImage();
    int light = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            light += qGray(drawn.pixel(x, y)) > 200;
    EXPECT_GT(light, 20);
}

TEST_F(FullScreen, EveryControlWorks)
{
    showBar();
    QTest::mouseClick(bar()->m_btnPause, Qt::LeftButton);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Paused);
    QTest::mouseClick(bar()->m_btnPlay, Qt::LeftButton);
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    mediafake::setPlayTime(window.playerHandle(), 7000000);  // of 10 s
    QTest::mouseClick(bar()->m_btnPreVideo, Qt::LeftButton);
    QTest::mouseClick(bar()->m_btnNextVideo, Qt::LeftButton);
    ASSERT_GE(calls().seeks.size(), 2u);
    EXPECT_EQ(calls().seeks[calls().seeks.size() - 2], 2000000u);
    EXPECT_EQ(calls().seeks.back(), 7000000u);
    QTest::mouseClick(bar()->m_btnVolume, Qt::LeftButton);
    EXPECT_EQ(calls().volumes.back(), 0);
    EXPECT_TRUE(bar()->IsMute());
    QTest::mouseClick(bar()->m_btnMute, Qt::LeftButton);
    EXPECT_EQ(calls().volumes.back(), 50);
    const int before = int(calls().seeks.size());
    QTest::mouseClick(bar()->m_videoProSlider, Qt::LeftButton, Qt::NoModifier, QPoint(bar()->width() / 2, 3));
    EXPECT_EQ(int(calls().seeks.size()), before + 1);
}

TEST_F(FullScreen, RestoreButtonLeavesFullScreen)
{
    showBar();
    QTest::mouseClick(bar()->m_btnNormalScreen, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !window.isFullScreen() && window.geometry() != screen; }));
    QApplication::processEvents();
    EXPECT_FALSE(bar()->isWindow());
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_FALSE(bar()->isFullScreenShown());
    EXPECT_EQ(bar()->geometry(), QRect(0, window.height() - bar()->height(), window.width(), bar()->height()));
}
