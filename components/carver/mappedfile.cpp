// A database file's bytes for the scans, mapped read-only. Another program
// may shrink or rewrite the file while it is carved (a backup being
// replaced); a mapped page past the file's new end then raises SIGBUS on
// the next read. The bus-error handler turns such a fault inside one of our
// mappings into zero pages from the faulting page on, so the scan runs to
// the end over zeros, which match no pattern: it ends with the records of
// the bytes that were there, and the program goes on. The view still spans
// the old size, so the descriptor stays open for the scans to ask how many
// bytes are still there (a record's bytes may have been read on both sides
// of the cut). Faults anywhere else go to the handler that was there before.

#include "carvebytes.h"

#include "fileutil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace carver {
namespace {

// The mappings a scan may be reading, for the handler: a slot is taken
// while a file is mapped. More files than slots are read into memory.
struct Mapping {
    std::atomic<uintptr_t> start{0};
    std::atomic<size_t> length{0};
};
constexpr int kMappings = 16;
Mapping g_mappings[kMappings];
struct sigaction g_previousBusHandler;
size_t g_pageSize = 4096;

void passOn(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = g_previousBusHandler;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The fault recurs when the handler returns, and now ends the process
    // as it would have without us.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0)   // sent, not a fault: it would not come again
        ::raise(signal);
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Mapping& m : g_mappings) {
        if (info->si_code != BUS_ADRERR)
            break;
        const uintptr_t start = m.start.load(std::memory_order_acquire);
        const size_t length = m.length.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= start + length)
            continue;
        const uintptr_t page = address & ~uintptr_t(g_pageSize - 1);
        const int saved = errno;
        void* zeros = ::mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = saved;
        if (zeros != MAP_FAILED)
            return;
        break;
    }
    passOn(signal, info, context);
}

void installBusHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0)
            g_pageSize = size_t(page);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusHandler);
    });
}

// The mapping's length as the kernel reckons it: whole pages.
size_t mappedLength(int64_t size) { return (size_t(size) + g_pageSize - 1) / g_pageSize * g_pageSize; }

Mapping* takeSlot(const void* map, int64_t size)
{
    for (Mapping& m : g_mappings) {
        uintptr_t free = 0;
        if (m.start.compare_exchange_strong(free, reinterpret_cast<uintptr_t>(map))) {
            m.length.store(mappedLength(size), std::memory_order_release);
            return &m;
        }
    }
    return nullptr;
}

void freeSlot(const void* map)
{
    for (Mapping& m : g_mappings) {
        if (m.start.load() == reinterpret_cast<uintptr_t>(map)) {
            m.length.store(0);
            m.start.store(0);
            return;
        }
    }
}

// A mapping of the whole file that the handler guards, or null.
const uint8_t* mapGuarded(int fd, int64_t size)
{
    installBusHandler();
    void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return nullptr;
    if (!takeSlot(map, size)) {
        ::munmap(map, size_t(size));
        return nullptr;
    }
    ::madvise(map, size_t(size), MADV_SEQUENTIAL);
    return static_cast<const uint8_t*>(map);
}

// The whole file read into memory, for files that cannot be mapped. Bytes a
// short read leaves unread (a file that shrank) stay zero.
std::unique_ptr<uint8_t[]> readWhole(int fd, int64_t size)
{
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(size)]);
    if (!data)
        return nullptr;
    int64_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data.get() + got, size_t(size - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += int64_t(n);
    }
    std::memset(data.get() + got, 0, size_t(size - got));
    return data;
}

}  // namespace

FileBytes::FileBytes(FileBytes&& other) noexcept
    : m_data(std::move(other.m_data)), m_map(other.m_map), m_fd(other.m_fd), m_size(other.m_size),
      m_modified(other.m_modified)
{
    other.m_map = nullptr;
    other.m_fd = -1;
    other.m_size = 0;
}

FileBytes::~FileBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_map)
        return;
    ::munmap(const_cast<uint8_t*>(m_map), size_t(m_size));
    freeSlot(m_map);
}

ByteView FileBytes::view() const
{
    ByteView v(m_map ? m_map : m_data.get(), m_size);
    v.m_file = this;
    return v;
}

void FileBytes::release(int64_t from, int64_t to) const
{
    const int64_t page = int64_t(g_pageSize);
    if (!m_map)
        return;
    const int64_t start = (from > 0 ? from : 0) / page * page;
    const int64_t end = (to < m_size ? to : m_size) / page * page;
    if (end > start)
        ::madvise(const_cast<uint8_t*>(m_map) + start, size_t(end - start), MADV_DONTNEED);
}

int64_t FileBytes::validSize() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || int64_t(st.st_size) >= m_size)
        return m_size;
    return st.st_size > 0 ? int64_t(st.st_size) : 0;
}

FileBytes FileBytes::load(const std::string& path, bool mayMap)
{
    FileBytes file;
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0)
        return file;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const int64_t size = int64_t(st.st_size);
        file.m_map = mayMap ? mapGuarded(fd, size) : nullptr;
        if (!file.m_map)
            file.m_data = readWhole(fd, size);
        if (file.m_map || file.m_data) {
            file.m_size = size;
            file.m_modified = int64_t(st.st_mtime);
        }
    }
    if (file.m_map)
        file.m_fd = fd;
    else
        ::close(fd);
    return file;
}

}  // namespace carver
