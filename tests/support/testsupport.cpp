/*
 * Gives test programs a Qt message handler that counts faults, temporary folders and a small tmpfs
 * tied to the life of their objects, and plain calls for waiting, commands and files. The fault
 * count is the one state shared across calls: the handler raises it and guardedFaults() reads it
 * at the end of a run. SmallFileSystem builds on TempDir and depends on the order of destruction,
 * as its own destructor unmounts before its folder member removes the directory.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Atomic because Qt calls the handler on whichever thread logs the message.
std::atomic<int> g_faults{0};

// Notices of the test environment itself, not of the code under test: the
// offscreen platform has no window manager to pass size hints, raising or
// keyboard grabs to, and tests run without a sound server unless they start
// their own, so Qt Multimedia's PulseAudio backend cannot connect.
bool environmentNotice(QtMsgType type, const QString& msg)
{
    // The first notice is matched by its start, as its ending varies, the second as a whole. The
    // same words at another severity still get through.
    return type == QtWarningMsg
        && (msg.startsWith(QLatin1String("This plugin does not support "))
            || msg == QLatin1String("PulseAudioService: pa_context_connect() failed"));
}

void guardHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (environmentNotice(type, msg))
        return;
    const QByteArray text = msg.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (msg.contains(QLatin1String("Dead lock detected")) || type == QtFatalMsg)
        ++g_faults;
    if (type == QtFatalMsg)
        std::abort();
}
}  // namespace

// Qt keeps one handler per process, so this replaces whichever was set before.
void installMessageGuard() { qInstallMessageHandler(guardHandler); }
int guardedFaults() { return g_faults.load(); }

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/chatmend-test-XXXXXX";
    // mkdtemp() writes the final name over the X's in tmpl itself, so the string has to be
    // writable.
    char* made = mkdtemp(tmpl.data());
    m_path = made ? made : "";
}

TempDir::~TempDir()
{
    // QDir takes an empty path for the current directory, which would then be emptied.
    if (!m_path.empty())
        QDir(QString::fromStdString(m_path)).removeRecursively();
}

SmallFileSystem::SmallFileSystem(size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    m_mounted = !m_dir.path().empty() &&
                mount("tmpfs", m_dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH lets the unmount go through while files on it are still open.
    if (m_mounted)
        umount2(m_dir.path().c_str(), MNT_DETACH);
}

// Writes until the disk is full, then cuts the file back. If 1048576 bytes went in and leaveFree
// is 8192, the filler keeps 1040384. A leaveFree as large as all that was written gives false.
bool SmallFileSystem::fill(size_t leaveFree)
{
    const std::string filler = file("filler");
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const std::string page(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, page.data(), page.size())) > 0;)
        size += n;
    const off_t keep = size - off_t(leaveFree);
    // errno is read first, before ftruncate() can change it.
    const bool ok = errno == ENOSPC && keep > 0 && ftruncate(fd, keep) == 0;
    return close(fd) == 0 && ok;
}

// pred() is asked before the clock, so a condition that already holds succeeds even with a
// time-out of 0.
bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Gives -1 both when the pipe cannot be opened, leaving out untouched, and when a signal ended the
// shell.
int runCommand(const std::string& command, std::string* out)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        text.append(buf, n);
    const int status = pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string writerOf(const std::string& path)
{
    struct stat st;
    // readFile() gives an empty string for a missing file and an empty one alike; stat() tells
    // them apart.
    if (::stat(path.c_str(), &st) != 0)
        return "none";
    const std::string bytes = readFile(path);
    if (bytes.rfind("\r\n\r\n", 0) == 0)
        return "txt";
    if (bytes.rfind("<Contacts", 0) == 0)
        return "xml";
    if (bytes.rfind("BEGIN:VCARD", 0) == 0)
        return "vcf";
    if (bytes.rfind("\xD0\xCF\x11\xE0", 0) == 0)
        return "xls";
    return bytes;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace testsupport
