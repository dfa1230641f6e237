#pragma once
// The main of a program that writes a fuzz target's seeds at build time:
// it is run with the seed folder and writes each named seed into it.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace seedwriter {

using Seeds = std::vector<std::pair<std::string, std::string>>;  // file name, bytes

inline int writeSeeds(int argc, char** argv, const Seeds& seeds)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    int failed = 0;
    for (const auto& seed : seeds) {
        FILE* out = std::fopen((dir + "/" + seed.first).c_str(), "wb");
        const bool ok = out && std::fwrite(seed.second.data(), 1, seed.second.size(), out) == seed.second.size();
        if (!(out && std::fclose(out) == 0 && ok)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], seed.first.c_str());
            ++failed;
        }
    }
    return failed == 0 && !seeds.empty() ? 0 : 1;
}

}  // namespace seedwriter
