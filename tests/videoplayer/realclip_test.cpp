// A clip made by the media generator plays through the real media layer to its end.
#include "guitest.h"
#include "mediagen.h"
#include "qvideoplayerwidget.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(PlayerWindowRealClip, PlaysToTheEnd)
{
    testsupport::TempDir dir;
    mediagen::VideoSpec spec;
    spec.rgb = 0x20c040;
    spec.seconds = 3;
    std::string error;
    ASSERT_TRUE(mediagen::writeVideoClip(dir.file("clip.mp4"), spec, &error)) << error;

    // The window is on screen before the clip starts: on a slow machine a
    // short clip could otherwise end (and hide the window) before it shows.
    QVideoPlayerWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
    window.PlayVideoFile(dir.qpath() + "/clip.mp4");
    EXPECT_EQ(window.playState(), QVideoPlayerWidget::Playing);
    EXPECT_EQ(window.size(), QSize(162, 220));
    QVideoShowWidget* surface = window.m_videoWidget->m_mediaWidget;
    bool sawClip = false;
    ASSERT_TRUE(testsupport::waitFor([&] {
        if (!sawClip && !surface->isHidden()) {
            const QImage drawn = surface->grabFramebuffer();
            sawClip = guitest::sameColour(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(0x20c040), 16);
        }
        return window.playState() == QVideoPlayerWidget::Ended;
    }));
    EXPECT_TRUE(sawClip);
    EXPECT_GE(surface->uploadCount(), 1);
    EXPECT_TRUE(window.isHidden());
}
