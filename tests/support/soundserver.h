#pragma once
// Sound through a real output device for tests: a private PulseAudio server
// with one null sink, and recordings of that sink's monitor. The server must
// be started before anything in the process opens sound, and only this
// process's clients reach it.

#include "testsupport.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A child process started here and ended (SIGTERM, then reaped) by stop() or the destructor.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, const std::string& stdoutPath = std::string());
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return m_pid > 0; }
    void stop();
private:
    pid_t m_pid = -1;
};

// What a recording of 16-bit mono samples at kSoundRate holds, counted in
// windows of 10 ms: a window is audible when its peak passes a quarter of the
// test tone's.
struct SoundSpans {
    double audible = 0;      // seconds of audible windows
    double first = -1;       // where the first and the last audible window start; -1 without sound
    double last = -1;
    double longestGap = 0;   // the longest silence between the first and the last audible window
};

constexpr int kSoundRate = 44100;

SoundSpans soundSpans(const std::string& raw);
// The largest sample of a recording.
int soundPeak(const std::string& raw);

class SoundServer {
public:
    // The process's one server, started on first use; a second one would not
    // be reached, as the sound libraries connect once per process.
    static SoundServer& instance();
    ~SoundServer();
    bool ok() const { return m_server != nullptr; }
    // Ends the server; done after the last test of the program.
    void stop();

    // Records the sink's monitor until stop(), which returns the samples.
    class Recording {
    public:
        explicit Recording(const SoundServer& server);
        bool started() const { return m_child->started(); }
        std::string stop();
    private:
        std::string m_path;
        std::unique_ptr<Child> m_child;
    };

private:
    SoundServer();   // ok() false when PulseAudio is not installed or does not start
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<Child> m_server;
    std::string m_socket;
    mutable int m_recordings = 0;
};

}  // namespace testsupport
