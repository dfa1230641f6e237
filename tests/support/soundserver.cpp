/*
 * Runs a private PulseAudio server whose only output is a null sink, records what is played into
 * it, and measures the recording. The first call of instance() sets the environment variables and
 * starts the server, so it must come before the program first connects to sound. A Recording runs
 * a capture program that writes raw samples to a file, and its stop() returns them for soundPeak
 * and soundSpans. Without the two programs no server is started.
 */
#include "soundserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

constexpr const char* kPulse = "/usr/bin/pulseaudio";
constexpr const char* kParec = "/usr/bin/parec";
// A hundredth of a second, which is 441 samples at a rate of 44100.
constexpr int kWindow = kSoundRate / 100;
// The generator's tone peaks at 0.4 of full scale.
constexpr int kAudiblePeak = 32767 * 4 / 10 / 4;

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Puts together a signed little-endian sample. Going through uint8_t keeps a low byte of 0x80 or
// more from spreading its sign: bytes 00 80 give -32768.
int16_t sampleAt(const std::string& raw, size_t i)
{
    return int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
}

// Ends the server after the last test, while the process still runs: the
// sound libraries' own thread then sees it go before their objects do.
class ServerEnding : public ::testing::Environment {
public:
    void TearDown() override
    {
        // Without this test, instance() would start a server here only to stop it.
        if (!t_started)
            return;
        SoundServer::instance().stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    static bool t_started;
};

bool ServerEnding::t_started = false;
// Registered while globals are set up, before main runs; GoogleTest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const g_ending = ::testing::AddGlobalTestEnvironment(new ServerEnding);

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& stdoutPath)
{
    // The pointers lead into the caller's strings, which is enough because the spawn happens
    // before the constructor returns. The first entry must be a full path, as posix_spawn does not
    // search PATH.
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

void Child::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Waits until the child is gone, so its output is complete afterwards; clearing m_pid makes a
    // second stop() do nothing.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

int soundPeak(const std::string& raw)
{
    int top = 0;
    for (size_t i = 0; i < raw.size() / 2; ++i)
        top = std::max(top, std::abs(int(sampleAt(raw, i))));
    return top;
}

SoundSpans soundSpans(const std::string& raw)
{
    SoundSpans spans;
    const size_t samples = raw.size() / 2;
    const double window = double(kWindow) / kSoundRate;
    double gap = 0;
    // Only whole windows count; a shorter rest at the end is left out.
    for (size_t w = 0; (w + 1) * kWindow <= samples; ++w) {
        int top = 0;
        for (size_t i = w * kWindow; i < (w + 1) * kWindow; ++i)
            top = std::max(top, std::abs(int(sampleAt(raw, i))));
        const double at = double(w) * window;
        // The limit is 32767 * 4 / 10 / 4 = 3276, a quarter of the tone's peak. A gap counts only
        // once sound returns, so silence at either end is ignored: quiet, loud, quiet, quiet, loud
        // gives first 0.01, last 0.04 and longest gap 0.02.
        if (top < kAudiblePeak) {
            gap += window;
            continue;
        }
        if (spans.first < 0)
            spans.first = at;
        else
            spans.longestGap = std::max(spans.longestGap, gap);
        gap = 0;
        spans.last = at;
        spans.audible += window;
    }
    return spans;
}

SoundServer& SoundServer::instance()
{
    static SoundServer server;
    ServerEnding::t_started = true;
    return server;
}

void SoundServer::stop()
{
    m_server.reset();
}

SoundServer::SoundServer()
{
    if (!exists(kPulse) || !exists(kParec))
        return;
    m_dir = std::make_unique<TempDir>();
    m_socket = m_dir->file("native");
    // The server and every client of this program find each other only here.
    // An idle time-out ends a server left behind by a test that was killed.
    setenv("XDG_RUNTIME_DIR", m_dir->path().c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", m_dir->file("pulse").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + m_socket).c_str(), 1);
    // An empty client configuration keeps the user's own settings out of the tests.
    setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
    m_server = std::make_unique<Child>(std::vector<std::string>{
        kPulse, "--daemonize=no", "-n", "--exit-idle-time=20", "--disallow-exit", "--disable-shm=yes",
        "--log-target=stderr", "--log-level=error",
        "--load=module-null-sink sink_name=chatmend rate=44100 channels=1",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
    // The server is up once its socket exists; if that takes over 20 seconds, m_server is left
    // empty.
    if (!m_server->started() || !waitFor([this] { return exists(m_socket); }, 20000))
        m_server.reset();
}

SoundServer::~SoundServer() = default;

// Needs a started server, because m_dir is only set when both programs exist. The running number
// gives each recording its own file.
SoundServer::Recording::Recording(const SoundServer& server)
    : m_path(server.m_dir->file("capture-" + std::to_string(++server.m_recordings) + ".raw"))
{
    m_child = std::make_unique<Child>(
        std::vector<std::string>{kParec, "--server=unix:" + server.m_socket, "--device=chatmend.monitor",
                                 "--format=s16le", "--rate=44100", "--channels=1", "--raw", "--latency-msec=20"},
        m_path);
    // Recording has begun once the monitor's first (silent) samples are in the file.
    waitFor([this] {
        struct stat st;
        return ::stat(m_path.c_str(), &st) == 0 && st.st_size > 0;
    });
}

std::string SoundServer::Recording::stop()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last samples arrive
    // The recorder has ended when this returns, so the file is read only after its last write.
    m_child->stop();
    return readFile(m_path);
}

}  // namespace testsupport
