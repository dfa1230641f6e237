#include "fileutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
QString fromWide(const std::wstring& s)
{
    return QString::fromUcs4(reinterpret_cast<const uint*>(s.data()), int(s.size()));
}
QString fromWide(const wchar_t* s) { return s ? fromWide(std::wstring(s)) : QString(); }
std::string toUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
std::wstring toWide(const QString& s)
{
    const QVector<uint> units = s.toUcs4();
    return std::wstring(units.begin(), units.end());
}
bool empty(const char* s) { return !s || !*s; }
bool empty(const wchar_t* s) { return !s || !*s; }

template <typename Char>
bool isTrimmed(Char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

template <typename Char>
std::basic_string<Char> trimmed(const Char* text)
{
    std::basic_string<Char> s(text);
    size_t first = 0;
    while (first < s.size() && isTrimmed(s[first]))
        ++first;
    size_t last = s.size();
    while (last > first && isTrimmed(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// Only "/" separates on this system; "\" is a character of a file name.
template <typename Char>
bool isSeparator(Char c)
{
    return c == '/';
}

// ValidFileName also judges names meant for systems where "\" separates.
bool isAnySeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The folder's listed entries as absolute paths: files, folders and links to
// existing targets, hidden and system entries left out, case-ignoring order.
QStringList listFolder(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot))
        paths << dir.absoluteFilePath(name);
    return paths;
}

// One folder's entries for the search: names with their kind, hidden entries,
// broken links and system entries (FIFOs, sockets, devices) left out, in the
// same case-ignoring order as listFolder. Entries come from readdir with their
// type, so only links and file systems without types cost a stat each.
struct SearchEntry {
    std::string name;  // the bytes as stored, so any name can be opened again
    QString key;       // for the order
    bool folder;
};

bool readSearchEntries(const std::string& folder, std::vector<SearchEntry>& entries, dev_t& dev, ino_t& ino)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    struct stat self;
    if (fstat(dirfd(dir), &self) != 0) {
        closedir(dir);
        return false;
    }
    dev = self.st_dev;
    ino = self.st_ino;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;  // hidden, "." and ".."
        bool isFolder = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0)
                continue;  // a broken link
            isFolder = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        }
        if (isFolder || isFile)
            entries.push_back({e->d_name, QString::fromUtf8(e->d_name), isFolder});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const SearchEntry& a, const SearchEntry& b) {
        return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
    });
    return true;
}

// The text from its last "." on (the whole text without one): what the
// search compares of a file path and of its pattern.
QString dotTail(const std::string& text)
{
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? fromUtf8(text) : QString::fromUtf8(text.data() + dot, int(text.size() - dot));
}

using FolderId = std::pair<dev_t, ino_t>;

void searchFolder(const std::string& folder, std::vector<std::string>& results, const QString& wanted,
                  std::set<FolderId>& entered)
{
    std::vector<SearchEntry> entries;
    dev_t dev;
    ino_t ino;
    if (!readSearchEntries(folder.empty() ? "/" : folder, entries, dev, ino) || !entered.insert({dev, ino}).second)
        return;  // missing, or already searched (a link loop, or two links to one folder)
    for (const SearchEntry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        if (entry.folder)
            searchFolder(path, results, wanted, entered);
        else if (dotTail(path).toUpper() == wanted)
            results.push_back(path);
    }
}

void deleteFolder(const QString& folder)
{
    const QFileInfo top(folder);
    if (top.isSymLink()) {
        QFile::remove(folder);  // the link only; its target stays
        return;
    }
    for (const QString& entry : listFolder(folder)) {
        const QFileInfo info(entry);
        if (info.isDir() && !info.isSymLink())
            deleteFolder(entry);
        else
            QFile::remove(entry);
    }
    QDir().rmdir(folder);
}

template <typename Char>
std::basic_string<Char> filePath(const Char* path)
{
    if (!path || !*path)
        return {};
    const std::basic_string<Char> s(path);
    size_t last = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (isSeparator(s[i]))
            last = i;
    return last == 0 ? std::basic_string<Char>() : s.substr(0, last + 1);
}

template <typename Char>
std::basic_string<Char> fileName(const Char* path)
{
    if (!path || !*path)
        return {};
    const std::basic_string<Char> s(path);
    for (size_t i = s.size() - 1; i >= 1; --i)
        if (isSeparator(s[i]))
            return s.substr(i + 1);
    return s;
}

template <typename Char>
std::basic_string<Char> fileExt(const Char* path)
{
    if (!path || !*path)
        return {};
    const std::basic_string<Char> s(path);
    for (size_t i = s.size() - 1; i >= 1; --i) {
        if (isSeparator(s[i]))
            return {};
        if (s[i] == '.')
            return s.substr(i);
    }
    return {};
}

// The file a write to path goes to: path itself, or the end of its links.
// False for a link that leads nowhere and for an existing target that is no
// regular file; st holds the target's state when it exists.
bool writeTarget(const char* path, std::string& target, struct stat& st, bool& exists)
{
    struct stat link;
    target = path;
    exists = false;
    if (lstat(path, &link) != 0)
        return errno == ENOENT;
    if (stat(path, &st) != 0)
        return false;  // a link that leads nowhere
    exists = true;
    if (!S_ISREG(st.st_mode))
        return false;
    if (S_ISLNK(link.st_mode)) {
        char real[PATH_MAX];
        if (!realpath(path, real))
            return false;
        target = real;
    }
    return true;
}

// A new file beside target, made with the usual permissions; -1 when none
// can be made.
int openBeside(const std::string& target, std::string& name)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "." + base + "." + std::to_string(QRandomGenerator::global()->generate() % 1000000u) + ".part";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFile::exists(path); }
bool dirExists(const QString& path) { return !path.isEmpty() && QDir(path).exists(); }
bool makePath(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

}  // namespace

void OverReadFiles(const char* folder, std::vector<std::string>& results, const char* filter, bool)
{
    const std::string root = trimmed(folder);
    if (root.empty())
        return;
    std::set<FolderId> entered;
    const std::string start = toUtf8(QDir(fromUtf8(root)).absolutePath());
    searchFolder(start == "/" ? std::string() : start, results,
                 dotTail(filter ? filter : "").toUpper(), entered);
}

std::string trim(const char* text) { return trimmed(text); }

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
std::wstring wcstrim(const wchar_t* text) { return trimmed(text); }

bool CompareNoCase(std::string a, std::string b)
{
    return fromUtf8(a).toUpper() == fromUtf8(b).toUpper();
}

bool CompareNoCaseW(std::wstring a, std::wstring b)
{
    return fromWide(a).toUpper() == fromWide(b).toUpper();
}

void deletePathA(const char* folder)
{
    if (empty(folder))
        return;
    const std::string path = trimmed(folder);
    if (!path.empty())
        deleteFolder(fromUtf8(path));
}

void deletePath(const wchar_t* folder)
{
    if (empty(folder))
        return;
    const std::wstring path = trimmed(folder);
    if (!path.empty())
        deleteFolder(fromWide(path));
}

std::string ExtractFilePathA(const char* path) { return filePath(path); }
std::wstring ExtractFilePathW(const wchar_t* path) { return filePath(path); }
std::string ExtractFileNameA(const char* path) { return fileName(path); }
std::wstring ExtractFileNameW(const wchar_t* path) { return fileName(path); }
std::string ExtractFileExtA(const char* path) { return fileExt(path); }
std::wstring ExtractFileExt(const wchar_t* path) { return fileExt(path); }

std::wstring ExtractFileDrive(const wchar_t* path)
{
    if (empty(path))
        return {};
    const std::wstring s(path);
    const size_t colon = s.find(L':');
    return colon == std::wstring::npos ? std::wstring() : s.substr(0, colon + 1);
}

// The 8-bit forms test the bytes as given: a name that is not UTF-8 would
// not survive the way through QString.
bool FileExist(const char* path)
{
    struct stat st;
    return !empty(path) && ::stat(path, &st) == 0;
}
bool FileExistW(const wchar_t* path) { return !empty(path) && fileExists(fromWide(path)); }
bool DirectoryExist(const char* path)
{
    struct stat st;
    return !empty(path) && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
bool DirectoryExistW(const wchar_t* path) { return !empty(path) && dirExists(fromWide(path)); }

bool FileReadable(const wchar_t* path)
{
    if (empty(path))
        return false;
    QFile file(fromWide(path));
    return file.exists() && file.open(QIODevice::ReadOnly);
}

bool FileWritable(const wchar_t* path)
{
    if (empty(path))
        return false;
    // Append mode: opening for writing must not truncate what is there.
    QFile file(fromWide(path));
    return file.exists() && QFileInfo(file).isFile() && file.open(QIODevice::WriteOnly | QIODevice::Append);
}

long long GetFileSize(const wchar_t* path)
{
    if (empty(path))
        return 0;
    QFile file(fromWide(path));
    return file.exists() ? file.size() : 0;
}

int OpenRegularFile(const char* path)
{
    if (empty(path))
        return -1;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait; the flag goes for plain reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool RegularFileReadable(const char* path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool RegularFileExists(const char* path)
{
    struct stat st;
    return !empty(path) && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadRegularFile(const char* path, std::string* bytes, long long maxBytes)
{
    bytes->clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size <= maxBytes;
    if (ok)
        bytes->resize(size_t(st.st_size));
    size_t got = 0;
    while (ok && got < bytes->size()) {
        const ssize_t n = ::read(fd, &(*bytes)[got], bytes->size() - got);
        ok = n > 0 || (n < 0 && errno == EINTR);
        got += n > 0 ? size_t(n) : 0;
    }
    ::close(fd);
    if (!ok)
        bytes->clear();
    return ok;
}

bool ValidFileName(const wchar_t* name)
{
    if (!name)
        return false;
    const std::wstring s(name);
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = s[i];
        if (c == L'"' || c == L'*' || c == L'<' || c == L'>' || c == L'?' || c == L'|')
            return false;
        // A colon only as a drive letter's: "C:" or "C:\...".
        if (c == L':' && !(i == 1 && (n == 2 || isAnySeparator(s[2]))))
            return false;
        if (isTrimmed(c)) {
            const bool atEnd = i == 0 || i == n - 1;
            const bool bySeparator = (i > 0 && isAnySeparator(s[i - 1])) || (i + 1 < n && isAnySeparator(s[i + 1]));
            if (atEnd || bySeparator)
                return false;
        }
    }
    return true;
}

bool createPathA(const char* path) { return !empty(path) && makePath(QString::fromUtf8(path)); }
bool createPath(const wchar_t* path) { return !empty(path) && makePath(fromWide(path)); }

bool WriteWholeFileA(const char* path, const std::function<bool(FILE*)>& write)
{
    std::string target;
    struct stat st;
    bool exists = false;
    if (empty(path) || !writeTarget(path, target, st, exists))
        return false;
    std::string part;
    const int fd = openBeside(target, part);
    if (fd < 0)
        return false;
    if (exists) {
        // The owner first: changing it may clear the set-id bits of the mode.
        // Only root may give the file away; anyone else keeps it as theirs.
        fchown(fd, st.st_uid, st.st_gid);
        fchmod(fd, st.st_mode & 07777);
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(part.c_str());
        return false;
    }
    bool ok = write(file);
    ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(part.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(part.c_str());
    return ok;
}

std::string GetAppDataPath()
{
    QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (home.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid()))
            home = QString::fromLocal8Bit(pw->pw_dir);
    }
    if (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return toUtf8(home + QStringLiteral("/Library/Application Support/MobileSync/Backup/"));
}

std::wstring GetAppCurPath() { return toWide(QCoreApplication::applicationDirPath()); }

std::wstring ExpandFileName(const wchar_t* name)
{
    if (empty(name))
        return {};
    return toWide(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(fromWide(name)));
}

std::wstring CollapseFileName(const wchar_t* name)
{
    if (empty(name))
        return {};
    std::wstring base = toWide(QCoreApplication::applicationDirPath());
    for (wchar_t& c : base)
        if (c == L'\\')
            c = L'/';
    const size_t cut = base.rfind(L'/');
    if (cut != std::wstring::npos && cut > 0)
        base.resize(cut + 1);

    const std::wstring original(name);
    std::wstring slashed = original;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    size_t k = 0;
    size_t s = 0;
    while (k < slashed.size() && k < base.size() && slashed[k] == base[k]) {
        if (slashed[k] == L'/')
            s = k;
        ++k;
    }
    if (base.empty() || s == 0)
        return original;
    if (k == slashed.size() && k + 1 == base.size() && base.back() == L'/')
        return L".";
    std::wstring result = original.substr(s + 1);
    for (size_t i = k; i < base.size(); ++i)
        if (base[i] == L'/')
            result.insert(0, L"../");
    return result.empty() ? L"." : result;
}

std::wstring RandomStr(int length)
{
    static const wchar_t alphabet[] = L"0123456789_abcdefghijklmnopqrstuvwxyz";
    std::wstring text;
    if (length < 1)
        return text;
    // Seeded alike on every call: equal lengths give equal strings, the same
    // ones as Qt's classic generator always gave. Qt 5.15 marks it deprecated.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    qsrand(1);
    for (int i = 0; i < length; ++i)
        text += alphabet[unsigned(qrand()) % 37u];
#pragma GCC diagnostic pop
    return text;
}

char* strlwr(char* text)
{
    if (!text)
        return text;
    for (char* p = text; *p && *p != ' '; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}
