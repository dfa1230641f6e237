#pragma once
// A fuzz target's scratch folder: made on first use and removed, with all it
// holds, when the process exits, so that runs leave nothing behind.

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

namespace fuzzfolder {

inline std::string& madePath()
{
    static std::string path;
    return path;
}

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

inline void removeMade()
{
    if (!madePath().empty())
        nftw(madePath().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The folder, "/tmp/<name>.XXXXXX" made once; a target without one cannot run.
inline const std::string& get(const char* name)
{
    static const bool made = [name] {
        std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        madePath() = pattern;
        std::atexit(removeMade);
        return true;
    }();
    (void)made;
    return madePath();
}

}  // namespace fuzzfolder
