// The player window of a small clip: its control bar keeps every control
// apart and every text whole (on the fake media layer, under a real X server
// for the window's OpenGL surface).
#include "textfit.h"

#include "mediafake.h"
#include "qvideoplayerwidget.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(TextFitPlayer, SmallClipsControlBarDoesNotOverlap)
{
    mediafake::Script script;
    script.width = 160;
    script.height = 120;
    script.durationUs = 20000000;
    mediafake::setScript(script);
    QVideoPlayerWidget window;
    window.PlayVideoFile("/clips/small.mp4");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    mediafake::setPlayTime(mediafake::lastPlayer(), 12000000);
    QVideoPlayerBtnWidget* bar = window.m_playBtnWidget;
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->m_timeLabel->text() == "00:12 / 00:20"; }));
    bar->repaint();  // the bar lays its controls out as it paints
    EXPECT_FALSE(bar->m_timeLabel->isHidden());
    const QStringList overlaps = textfit::overlaps(bar);
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join("\n").toStdString();
    const QStringList misfits = textfit::misfits(bar);
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join("\n").toStdString();
    mediafake::reset();
}
