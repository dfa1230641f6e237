// A chat database that another program cuts short while the carver reads it
// (a backup being replaced): the scan ends with the records of the bytes
// that were there and the process goes on. The carving runs in a child, so
// a bus error shows as the child's death; the file is cut at many moments.

#include "backupnames.h"
#include "carverinternal.h"
#include "carvertest.h"
#include "rowfuzzinput.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <thread>

using namespace carvertest;

namespace {

constexpr size_t kFileBytes = size_t(24) << 20;

// Rows of the chat table written from random values, until the file is full.
Bytes chatCells()
{
    std::mt19937 random(7);
    Bytes input(kFileBytes / 2);
    for (uint8_t& b : input)
        b = uint8_t(random());
    Bytes cells;
    rowfuzz::Reader in(input.data(), input.size());
    while (cells.size() < kFileBytes && !in.done())
        rowfuzz::buildRows(in, cells);
    cells.resize(kFileBytes);
    return cells;
}

// One line per record: its fields in hexadecimal (texts may hold any byte).
std::string keyOf(const straight::Message& m)
{
    static const char hex[] = "0123456789abcdef";
    std::string key = m.hasName ? "1" : "0";
    for (const std::string* field : {&m.name, &m.date, &m.text, &m.jid}) {
        key += ' ';
        for (unsigned char c : *field) {
            key += hex[c >> 4];
            key += hex[c & 15];
        }
    }
    return key;
}

std::set<std::string> keysOf(const std::vector<straight::Message>& messages)
{
    std::set<std::string> keys;
    for (const straight::Message& m : messages)
        keys.insert(keyOf(m));
    return keys;
}

// Carves the folder in a child that writes its message records to out;
// returns the child.
pid_t carveInChild(const std::string& folder, const std::string& out)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    Analysis analysis("10.2", folder);
    std::ofstream file(out);
    for (const straight::Message& m : asMessages(analysis.whatsApp, analysis.nWhatsApp))
        file << keyOf(m) << "\n";
    file.close();
    _exit(analysis.result == 1 && file ? 0 : 2);
}

std::set<std::string> readKeys(const std::string& path)
{
    std::set<std::string> keys;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        keys.insert(line);
    return keys;
}

TEST(ShrinkingFile, TheScanEndsWithTheRecordsOfTheBytesThatWereThere)
{
    const Bytes cells = chatCells();
    const int64_t latest = int64_t(std::time(nullptr)) + 86400;
    const std::set<std::string> whole = keysOf(libraryWhatsAppChecked(cells, latest));
    ASSERT_GT(whole.size(), 10000u);
    testsupport::TempDir dir;
    const std::string db = dir.file(backupnames::WHATSAPP_CHATS);
    const std::string out = dir.file("records.txt");

    // How long one carving of the whole file takes here, to spread the cuts over it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::writeFile(db, std::string(cells.begin(), cells.end())));
    int status = 0;
    waitpid(carveInChild(dir.path(), out), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readKeys(out), whole);
    const auto span = std::chrono::steady_clock::now() - started;

    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(testsupport::writeFile(db, std::string(cells.begin(), cells.end())));
        const size_t cutAt = random() % cells.size() / (round % 3 + 1);
        const pid_t child = carveInChild(dir.path(), out);
        std::this_thread::sleep_for(span * round / 20);
        ASSERT_EQ(::truncate(db.c_str(), off_t(cutAt)), 0);
        status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the carving died of signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;

        // Every record is one of the whole file or of the file as cut; a
        // record the cut leaves as it was comes back whenever it was read.
        const Bytes left(cells.begin(), cells.begin() + int64_t(cutAt));
        const std::set<std::string> cut = keysOf(libraryWhatsAppChecked(left, latest));
        const std::set<std::string> got = readKeys(out);
        for (const std::string& key : got)
            EXPECT_TRUE(whole.count(key) || cut.count(key)) << "round " << round << ": made up: " << key;
        for (const std::string& key : cut) {
            if (whole.count(key)) {
                EXPECT_TRUE(got.count(key)) << "round " << round << ": lost: " << key;
            }
        }
    }
}

// A file cut short after it was mapped and before it is scanned: every
// record is placed and cut over the bytes that are left, exactly as the scan
// of the cut file places and cuts it, whatever the bytes past the cut were.
TEST(ShrinkingFile, AFileCutBeforeItsScanGivesTheCutFilesRecords)
{
    const Bytes all = chatCells();
    const Bytes cells(all.begin(), all.begin() + (int64_t(1) << 20));
    const int64_t latest = int64_t(std::time(nullptr)) + 86400;
    testsupport::TempDir dir;
    const std::string db = dir.file(backupnames::WHATSAPP_CHATS);
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const size_t cutAt = random() % cells.size();
        ASSERT_TRUE(testsupport::writeFile(db, std::string(cells.begin(), cells.end())));
        const carver::FileBytes file = carver::FileBytes::load(db);
        ASSERT_EQ(file.size(), int64_t(cells.size()));
        ASSERT_EQ(::truncate(db.c_str(), off_t(cutAt)), 0);
        OwnedArray<WhatsAppInfo> out;
        auto array = out.array();
        carver::MessageChecks checks;
        checks.latestTime = latest;
        carver::scanWhatsApp(file.view(), array, &checks);

        std::vector<std::string> got, cut;
        for (const straight::Message& m : asMessages(out.items, out.count))
            got.push_back(keyOf(m));
        const Bytes left(cells.begin(), cells.begin() + int64_t(cutAt));
        for (const straight::Message& m : libraryWhatsAppChecked(left, latest))
            cut.push_back(keyOf(m));
        EXPECT_EQ(got, cut) << "round " << round << ": cut at " << cutAt;
    }
}

}  // namespace
