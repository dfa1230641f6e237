// The fake backup library: scripted objects for tests of the backup driver.

#include "backuplib.h"
#include "backuplib_fake.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What is known about one backup object. It is shared between the object and the lists below, so
// it outlives the object: a test can still ask whether it was deleted, and lateReport() can still
// reach its callback.
struct State {
    std::string udid;
    bool started = false;
    bool stopped = false;
    bool deleted = false;
    BackUpProgressCallback callback = nullptr;
    void* context = nullptr;
};

// Guards the globals and the fields of every State. It is not recursive and is held while a
// callback runs, so a callback must not call back into this library or its test controls on the
// same thread.
std::mutex g_lock;
std::shared_ptr<State> g_last;
std::vector<std::shared_ptr<State>> g_all;
int g_made = 0;
bool g_newFails = false;

std::string backupRoot()
{
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/Library/Application Support/MobileSync/Backup/";
}

class FakeBackUp : public IBackUp {
public:
    explicit FakeBackUp(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // Waits for a report in progress, since that holds the lock. Reports sent afterwards see the
    // flag and are dropped, unless they come from lateReport().
    ~FakeBackUp() override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        m_state->deleted = true;
    }

    // Keeps the callback for later and sends nothing by itself; reports come only when the test
    // asks for them.
    int Start(BackUpProgressCallback callback, void* context) override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        m_state->started = true;
        m_state->callback = callback;
        m_state->context = context;
        const std::string folder = backupRoot() + m_state->udid;
        ::mkdir(folder.c_str(), 0700);
        // Append mode leaves one line for each start into the same folder. A file that cannot be
        // opened is passed over, and the start still succeeds.
        if (FILE* f = std::fopen((folder + "/written-by-library").c_str(), "a")) {
            std::fputs("library\n", f);
            std::fclose(f);
        }
        return 0;
    }
    int Pause() override { return -1; }
    int Stop() override
    {
        std::lock_guard<std::mutex> guard(g_lock);
        m_state->stopped = true;
        return 0;
    }

private:
    std::shared_ptr<State> m_state;
};

// Calls the callback on a new thread but joins it, so the callback has returned when this does.
// The caller must not hold g_lock, or the thread would wait for it while the caller waits in
// join().
void sendReport(std::shared_ptr<State> state, bool evenDeleted, bool finished, double progress, int error)
{
    std::thread([=] {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!state || (state->deleted && !evenDeleted) || !state->callback)
            return;
        BackUpProgressInfo info{};
        info.finished = finished;
        info.progress = progress;
        info.error = error;
        state->callback(state->context, info);
    }).join();
}

// Hands out a copy of the pointer and lets go of the lock, which sendReport() needs free.
std::shared_ptr<State> last()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_last;
}

}  // namespace

IBackUp* BackUpNew(const char* udid)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_newFails || !udid)
        return nullptr;
    g_last = std::make_shared<State>();
    g_last->udid = udid;
    g_all.push_back(g_last);
    ++g_made;
    return new FakeBackUp(g_last);
}

void BackUpDelete(IBackUp*& object)
{
    delete object;
    object = nullptr;
}

namespace backuplibfake {

// Objects still alive keep their own State through m_state, but no control here can reach them any
// more.
void reset()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_last.reset();
    g_all.clear();
    g_made = 0;
    g_newFails = false;
}

int objectsMade() { std::lock_guard<std::mutex> g(g_lock); return g_made; }
void setNewFails(bool fails) { std::lock_guard<std::mutex> g(g_lock); g_newFails = fails; }
std::string lastUdid() { std::lock_guard<std::mutex> g(g_lock); return g_last ? g_last->udid : std::string(); }
bool lastStarted() { std::lock_guard<std::mutex> g(g_lock); return g_last && g_last->started; }
bool lastStopped() { std::lock_guard<std::mutex> g(g_lock); return g_last && g_last->stopped; }
bool lastDeleted() { std::lock_guard<std::mutex> g(g_lock); return g_last && g_last->deleted; }

void progress(double percent) { sendReport(last(), false, false, percent, 0); }
// Only this report sets finished; fail() leaves it false and is known by its error code.
void finish() { sendReport(last(), false, true, 100.0, 0); }
void fail(int error) { sendReport(last(), false, false, 0.0, error); }

// An index out of range leaves the state null, which sendReport() ignores.
void lateReport(int index, bool finished, int error)
{
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (index >= 0 && index < static_cast<int>(g_all.size()))
            state = g_all[index];
    }
    sendReport(state, true, finished, finished ? 100.0 : 0.0, error);
}

}  // namespace backuplibfake
