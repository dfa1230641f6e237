// Seeds of fuzz_carver, made with the project's own fixture builder: whole
// pages of natural chat databases (1 and 4 KiB pages, block and scattered
// deletes), the first 4 KiB of a database, 4 KiB of address books of iOS 5
// and 7 at a time, and row lists for the structure-aware mode.
//   make_carver_seeds <seed folder>

#include "backupfixture.h"
#include "backupnames.h"
#include "carvertest.h"
#include "naturalchat.h"
#include "rowfuzzinput.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using carvertest::Bytes;

bool writeSeed(const std::string& folder, const std::string& name, const Bytes& bytes)
{
    return carvertest::writeBytes(folder + "/" + name, bytes);
}

// Up to count pages spread over the file, each a seed of its own.
bool writePages(const std::string& folder, const std::string& stem, const Bytes& file, size_t page, size_t count)
{
    const size_t pages = file.size() / page;
    const size_t step = pages > count ? pages / count : 1;
    bool ok = true;
    for (size_t i = 1; i < pages; i += step)   // page 1 is the schema
        ok = ok && writeSeed(folder, stem + "_page" + std::to_string(i),
                             Bytes(file.begin() + long(i * page), file.begin() + long((i + 1) * page)));
    return ok;
}

bool naturalSeeds(const std::string& folder, const std::string& scratch)
{
    bool ok = true;
    // Pages of 4 KiB at most: a fuzz input that large costs a second and more
    // under the sanitizers, and small inputs reach every path.
    for (int pageSize : {1024, 4096}) {
        for (fixtures::Deletes d : {fixtures::Deletes::Scattered, fixtures::Deletes::Block}) {
            fixtures::NaturalChatOptions o;
            o.pageSize = pageSize;
            o.deletes = d;
            o.messages = 1200;
            o.deleted = 400;
            const std::string path = scratch + "/natural.sqlite";
            std::string error;
            if (!fixtures::writeNaturalChatDb(path, o, nullptr, &error)) {
                std::fprintf(stderr, "natural chat database: %s\n", error.c_str());
                return false;
            }
            const Bytes file = carvertest::readBytes(path);
            const std::string stem = "chat" + std::to_string(pageSize / 1024) + "k_"
                + (d == fixtures::Deletes::Block ? "block" : "scattered");
            ok = ok && writePages(folder, stem, file, size_t(pageSize), 12);
            if (pageSize == 1024 && d == fixtures::Deletes::Scattered)
                ok = ok && writeSeed(folder, "chat1k_first4k",
                                     Bytes(file.begin(), file.begin() + long(std::min(file.size(), size_t(4096)))));
        }
    }
    return ok;
}

bool addressBookSeeds(const std::string& folder, const std::string& scratch)
{
    bool ok = true;
    for (const char* version : {"5.1.1", "7.1.2"}) {
        fixtures::Backup b;
        b.writeMedia = false;
        b.info.productVersion = version;
        for (int p = 0; p < 200; ++p) {
            fixtures::Contact c;
            c.first = "First" + std::to_string(p);
            c.last = "Last" + std::to_string(p);
            c.phones = {{"+1 408-555-" + std::to_string(1000 + p), 1 + p % 9}};
            c.deleted = p % 3 == 0;
            b.contacts.push_back(c);
        }
        std::string backupFolder, error;
        if (!fixtures::writeBackup(scratch, b, &backupFolder, &error)) {
            std::fprintf(stderr, "address book: %s\n", error.c_str());
            return false;
        }
        const Bytes book = carvertest::readBytes(backupFolder + "/" + backupnames::ADDRESS_BOOK);
        ok = ok && writePages(folder, std::string("contacts") + version[0], book, 4096, 6);
    }
    return ok;
}

bool rowSeeds(const std::string& folder)
{
    std::mt19937 rng(11);
    bool ok = true;
    for (int i = 0; i < 8; ++i) {
        Bytes seed(rowfuzz::kMagic, rowfuzz::kMagic + 4);
        const size_t n = 200 + size_t(i) * 300;
        for (size_t k = 0; k < n; ++k)
            seed.push_back(uint8_t(rng()));
        ok = ok && writeSeed(folder, "rows" + std::to_string(i), seed);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_carver_seeds <seed folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    char pattern[] = "/tmp/carver_seeds.XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (!scratch)
        return 1;
    const bool ok = naturalSeeds(folder, scratch) && addressBookSeeds(folder, scratch) && rowSeeds(folder);
    const std::string cleanup = std::string("rm -rf '") + scratch + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", scratch);
    return ok ? 0 : 1;
}
