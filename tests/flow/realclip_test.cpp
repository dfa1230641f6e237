// A chat with clips made by the media generator, on the real media layer:
// the video item's thumbnail is the clip's picture, and a press opens the
// player window, which plays it; a voice item plays its clip to the end.
#include "flowtest.h"
#include "guitest.h"
#include "mediagen.h"
#include "mediawidget.h"
#include "qflowviewerwidget.h"
#include "qflowwidget.h"
#include "qvideoplayerwidget.h"
#include "soundserver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>

using testsupport::waitFor;

namespace {

// Sound goes to a private server, started before any test opens sound.
class SoundFirst : public ::testing::Environment {
public:
    void SetUp() override { testsupport::SoundServer::instance(); }
};
::testing::Environment* const g_sound = ::testing::AddGlobalTestEnvironment(new SoundFirst);

// The media item of the bubble at index, once the column has painted it.
MediaWidget* shownMedia(QFlowViewerWidget& column, int index)
{
    MediaWidget* media = nullptr;
    waitFor([&] { return (media = column.GetItem(index)->media()) != nullptr; }, 60000);
    return media;
}

}  // namespace

TEST(FlowRealClip, VideoItemOpensThePlayerWhichPlaysTheClip)
{
    flowtest::Backup backup;
    mediagen::VideoSpec spec;
    spec.rgb = 0x20c040;
    spec.seconds = 8;
    std::string error;
    const std::string clip = backup.pathOf("Media/clip.mp4");
    ASSERT_TRUE(mediagen::writeVideoClip(clip, spec, &error)) << error;

    QScrollArea area;
    auto* column = new QFlowViewerWidget;
    column->setGeometry(0, 0, 355, 400);
    area.setWidget(column);
    area.resize(371, 400);
    column->AddItem("2", "Media/clip.mp4", "2024-01-05 10:22:13", true, true, nullptr, -1);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, 60000));
    MediaWidget* media = shownMedia(*column, 0);
    ASSERT_NE(media, nullptr);
    ASSERT_NE(media->thumbnail(), nullptr);
    EXPECT_EQ(media->thumbnail()->size(), QSize(160, 120));
    EXPECT_TRUE(guitest::sameColour(media->thumbnail()->pixelColor(20, 20), QColor(0x20c040), 16));

    guitest::mouse(media, QEvent::MouseButtonPress, QPoint(60, 40));
    guitest::mouse(media, QEvent::MouseButtonRelease, QPoint(60, 40));
    QVideoPlayerWidget* player = QVideoPlayerWidget::GetPlayer();
    EXPECT_TRUE(player->isVisible());
    EXPECT_EQ(player->playState(), QVideoPlayerWidget::Playing);
    // A clip long enough to be drawn while it plays, on a loaded machine too.
    QVideoShowWidget* surface = player->m_videoWidget->m_mediaWidget;
    ASSERT_TRUE(waitFor([&] {
        return surface->uploadCount() >= 1 || player->playState() == QVideoPlayerWidget::Ended;
    }, 60000));
    EXPECT_GE(surface->uploadCount(), 1);
    delete player;  // the one window goes with the application, which this test main never quits
}

TEST(FlowRealClip, VoiceItemPlaysToTheEnd)
{
    flowtest::Backup backup;
    std::string error;
    ASSERT_TRUE(mediagen::writeVoiceClip(backup.pathOf("Media/voice.m4a"), 1.5, &error)) << error;
    QFlowViewerWidget column;
    column.AddItem("3", "Media/voice.m4a", "2024-01-05 10:22:13", false, true, nullptr, -1);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column, 60000));
    MediaWidget* media = shownMedia(column, 0);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->timeLabelText(), "00:01");
    media->PlayMusic();
    EXPECT_TRUE(media->isPlaying());
    EXPECT_TRUE(media->animationRunning());
    ASSERT_TRUE(waitFor([&] { return !media->isPlaying(); }, 60000));
    EXPECT_EQ(media->timeLabelText(), "00:01");
    EXPECT_FALSE(media->animationRunning());
    EXPECT_FALSE(media->playButton()->isHidden());
}

TEST(FlowRealClip, LongVoiceMessagePlaysToTheEndWithItsSound)
{
    testsupport::SoundServer& server = testsupport::SoundServer::instance();
    if (!server.ok())
        GTEST_SKIP() << "no PulseAudio server could be started";
    constexpr double kSeconds = 8;
    flowtest::Backup backup;
    std::string error;
    ASSERT_TRUE(mediagen::writeVoiceClip(backup.pathOf("Media/voice.m4a"), kSeconds, &error)) << error;
    QFlowViewerWidget column;
    column.AddItem("3", "Media/voice.m4a", "2024-01-05 10:22:13", true, true, nullptr, -1);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column, 60000));
    MediaWidget* media = shownMedia(column, 0);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->timeLabelText(), "00:08");

    testsupport::SoundServer::Recording recording(server);
    QElapsedTimer clock;
    clock.start();
    media->PlayMusic();
    QStringList shown;  // the time texts seen while playing
    double endedAfter = -1;
    ASSERT_TRUE(waitFor([&] {
        if (!media->isPlaying()) {
            endedAfter = clock.elapsed() / 1000.0;
            return true;
        }
        if (shown.isEmpty() || shown.last() != media->timeLabelText())
            shown << media->timeLabelText();
        return false;
    }, int(2000 * kSeconds)));
    EXPECT_GE(endedAfter, kSeconds - 0.5);
    EXPECT_LE(endedAfter, kSeconds + 1.0);
    // The text ran through the seconds, and the end put the length back with the play button.
    EXPECT_GE(shown.size(), 7) << shown.join(", ").toStdString();
    EXPECT_EQ(media->timeLabelText(), "00:08");
    EXPECT_FALSE(media->animationRunning());
    EXPECT_FALSE(media->playButton()->isHidden());
    EXPECT_TRUE(media->stopButton()->isHidden());
    const testsupport::SoundSpans sound = testsupport::soundSpans(recording.stop());
    EXPECT_GE(sound.audible, kSeconds - 0.5);
    EXPECT_LT(sound.longestGap, 0.5);
}
