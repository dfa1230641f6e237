// Sound through a real output device: a private PulseAudio server with a null
// sink, whose monitor is recorded while the player plays a tone. Skipped when
// PulseAudio is not installed.
#include "media.h"
#include "mediafixtures.h"

#include "soundserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace mediatest;
using testsupport::waitFor;

namespace {

class Sound : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = &testsupport::SoundServer::instance(); }
    void SetUp() override
    {
        if (!s_server->ok())
            GTEST_SKIP() << "no PulseAudio server could be started";
    }

    // Plays the voice clip at a volume while the sink's monitor is recorded; the recording's peak.
    int playAndRecord(int volume)
    {
        testsupport::SoundServer::Recording recording(*s_server);
        EXPECT_TRUE(recording.started());
        void* p = Player_Create(PLAYER_AUDIO);
        Player_SetAudioVolume(p, volume);
        EXPECT_TRUE(Player_Open(p, files().voice.c_str()));
        EXPECT_TRUE(Player_Play(p));
        EXPECT_TRUE(waitFor([&] { return Player_IsCompleted(p) != 0; }));
        Player_Release(p);
        return testsupport::soundPeak(recording.stop());
    }

    static testsupport::SoundServer* s_server;
};

testsupport::SoundServer* Sound::s_server = nullptr;

}  // namespace

TEST_F(Sound, ToneReachesTheDeviceAndTheGainScalesIt)
{
    const int loud = playAndRecord(100);
    // The generator's tone peaks at 0.4 of full scale; AAC's onset overshoots it a little.
    EXPECT_GT(loud, 32767 * 3 / 10);
    EXPECT_LT(loud, 32767 * 7 / 10);
    const int quiet = playAndRecord(20);
    EXPECT_GT(quiet, loud / 10);
    EXPECT_LT(quiet, loud * 3 / 10);
    EXPECT_LE(playAndRecord(0), 2);
}

TEST_F(Sound, PauseAndSeekWithADevice)
{
    void* p = Player_Create(PLAYER_VIDEO | PLAYER_AUDIO);
    ASSERT_TRUE(Player_Open(p, files().clip.c_str()));
    ASSERT_TRUE(Player_Play(p));
    ASSERT_TRUE(waitFor([&] { return Player_GetPlayTime(p) > 300000; }));
    ASSERT_TRUE(Player_Pause(p));
    const auto paused = Player_GetPlayTime(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Player_GetPlayTime(p), paused);
    ASSERT_TRUE(Player_Seek(p, 1000000));
    ASSERT_TRUE(Player_Play(p));
    ASSERT_TRUE(waitFor([&] { return Player_IsCompleted(p) != 0; }));
    Player_Release(p);
}
