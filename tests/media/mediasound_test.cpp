// Sound through a real output device: a private PulseAudio server with a null
// sink, whose monitor is recorded while the player plays a tone. Skipped when
// PulseAudio is not installed.
#include "media.h"
#include "mediafixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

using namespace mediatest;
using testsupport::waitFor;

namespace {

// A child process started here and ended (SIGTERM, then reaped) by the destructor.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& stdoutPath = std::string())
    {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stdoutPath.empty())
            posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    bool started() const { return m_pid > 0; }
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
private:
    pid_t m_pid = -1;
};

constexpr const char* kPulse = "/usr/bin/pulseaudio";
constexpr const char* kParec = "/usr/bin/parec";

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The largest sample of a recording of 16-bit mono samples.
int peak(const std::string& raw)
{
    int top = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int16_t s = int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8);
        top = std::max(top, std::abs(int(s)));
    }
    return top;
}

class Sound : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!exists(kPulse) || !exists(kParec))
            return;
        s_dir = new testsupport::TempDir;
        s_socket = s_dir->file("native");
        // The server and every client of this program find each other only here.
        // An idle time-out ends a server left behind by a test that was killed.
        setenv("XDG_RUNTIME_DIR", s_dir->path().c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", s_dir->file("pulse").c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + s_socket).c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
        s_server = new Child({kPulse, "--daemonize=no", "-n", "--exit-idle-time=20", "--disallow-exit",
                              "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
                              "--load=module-null-sink sink_name=chatmend rate=44100 channels=1",
                              "--load=module-native-protocol-unix auth-anonymous=1 socket=" + s_socket});
        if (!s_server->started() || !waitFor([] { return exists(s_socket); }, 20000)) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "no PulseAudio server could be started";
    }

    // Plays the voice clip at a volume while the sink's monitor is recorded; the recording's peak.
    int playAndRecord(int volume)
    {
        const std::string capture = s_dir->file("capture-" + std::to_string(volume) + ".raw");
        Child recorder({kParec, "--server=unix:" + s_socket, "--device=chatmend.monitor", "--format=s16le",
                        "--rate=44100", "--channels=1", "--raw", "--latency-msec=20"},
                       capture);
        EXPECT_TRUE(recorder.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recorder connects
        void* p = Player_Create(PLAYER_AUDIO);
        Player_SetAudioVolume(p, volume);
        EXPECT_TRUE(Player_Open(p, files().voice.c_str()));
        EXPECT_TRUE(Player_Play(p));
        EXPECT_TRUE(waitFor([&] { return Player_IsCompleted(p) != 0; }));
        Player_Release(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        recorder.stop();
        return peak(testsupport::readFile(capture));
    }

    static testsupport::TempDir* s_dir;
    static Child* s_server;
    static std::string s_socket;
};

testsupport::TempDir* Sound::s_dir = nullptr;
Child* Sound::s_server = nullptr;
std::string Sound::s_socket;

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
