#pragma once
// Helpers shared by the test programs.

#include <QString>
#include <functional>
#include <ostream>
#include <string>

namespace testsupport {

// Installs a Qt message handler that prints every message and records the
// ones that mean a fault (Qt's "Dead lock detected", assertion texts); the
// test mains fail the run when any was recorded.
void installMessageGuard();
int guardedFaults();

// A fresh temporary folder removed when the object goes; path() has no final "/".
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    QString qpath() const { return QString::fromStdString(m_path); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
private:
    std::string m_path;
};

// A small tmpfs mounted on a fresh temporary folder, unmounted when the
// object goes: a disk that runs full. Mounting needs root and a system that
// allows it; ok() tells, and a test without it skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool ok() const { return m_mounted; }
    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    // Takes up the free room with the file "filler" but for about leaveFree
    // bytes (whole pages); false when that does not work out.
    bool fill(size_t leaveFree);

private:
    TempDir m_dir;
    bool m_mounted = false;
};

// Turns the event loop until pred() holds or the time-out passes; generous
// time-outs only, never used to assert a speed.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 20000);

// Runs a command line through /bin/sh; returns its exit status and fills out
// with what it printed on standard output.
int runCommand(const std::string& command, std::string* out = nullptr);

// Debian's own Python, which sees Debian's modules (xlrd, vobject, plistlib).
inline const char* debianPython() { return "/usr/bin/python3"; }

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);

// The export writer that wrote path, told by its first bytes: "txt", "xml",
// "vcf" or "xls"; "none" when there is no such file, and any other file's
// bytes as they are.
std::string writerOf(const std::string& path);

}  // namespace testsupport

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
