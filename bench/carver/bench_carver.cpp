// The carver's scans against memchr and against the straight transcription,
// over 16 MiB and 256 MiB buffers, the iOS 5 contact scan's growth with the
// file size, and the carver's peak memory for one large chat database.
//
// Prints "name: value" lines; every ratio compares figures of this run.

#include "BackupAnalysis.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "carverinternal.h"
#include "naturalcontacts.h"
#include "naturalscore.h"
#include "straight_carver.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kMiB = size_t(1) << 20;

double seconds(const std::function<void()>& work, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(end - start).count());
    }
    return best;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes tiled(const Bytes& base, size_t size)
{
    Bytes out(size);
    for (size_t i = 0; i < size; i += base.size())
        std::memcpy(out.data() + i, base.data(), std::min(base.size(), size - i));
    return out;
}

std::string tempFolder()
{
    char pattern[] = "/tmp/bench_carver.XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

// A chat database and an address book of the fixture builder, with deleted rows.
struct Realistic {
    Bytes chat, addressBook5;
};

Realistic realisticFiles(const std::string& root)
{
    fixtures::Backup b;
    b.writeMedia = false;
    b.info.productVersion = "5.1.1";
    for (int c = 0; c < 40; ++c) {
        fixtures::Chat chat;
        chat.partnerJid = std::to_string(8613800138000LL + c) + "@s.whatsapp.net";
        chat.partnerName = "Partner " + std::to_string(c);
        for (int m = 0; m < 500; ++m) {
            fixtures::Message msg;
            msg.fromMe = m % 2 == 0;
            msg.text = "message " + std::to_string(m) + " of chat " + std::to_string(c) + std::string(m % 40, 'z');
            msg.deleted = m % 5 == 0;
            chat.messages.push_back(msg);
        }
        b.chats.push_back(chat);
    }
    for (int p = 0; p < 2000; ++p) {
        fixtures::Contact contact;
        contact.first = "First" + std::to_string(p);
        contact.last = "Last" + std::to_string(p);
        contact.phones = {{"+1 408-555-" + std::to_string(1000 + p), 1}};
        contact.deleted = p % 4 == 0;
        b.contacts.push_back(contact);
    }
    std::string folder, error;
    if (!fixtures::writeBackup(root, b, &folder, &error)) {
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
        std::exit(1);
    }
    return {readFile(folder + "/" + backupnames::WHATSAPP_CHATS), readFile(folder + "/" + backupnames::ADDRESS_BOOK)};
}

// Random bytes that never hold 0xFF, so memchr(0xFF) reads the whole buffer.
Bytes randomBytes(size_t size, uint32_t seed)
{
    Bytes out(size);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t v = rng();
        for (size_t k = 0; k < 4 && i + k < size; ++k) {
            const uint8_t c = uint8_t(v >> (8 * k));
            out[i + k] = c == 0xFF ? 0xFE : c;
        }
    }
    return out;
}

// Text full of 0x00 and 0x45 (the bytes both scans key on), and letters.
Bytes denseBytes(size_t size)
{
    Bytes out(size);
    std::mt19937 rng(7);
    for (auto& c : out) {
        const uint32_t v = rng() % 10;
        c = v < 4 ? 0x00 : v < 8 ? 0x45 : uint8_t('a' + v);
    }
    return out;
}

int absentByte(const Bytes& b)
{
    bool seen[256] = {};
    for (uint8_t c : b)
        seen[c] = true;
    for (int v = 255; v >= 0; --v)
        if (!seen[v])
            return v;
    return -1;
}

template <class T>
struct Records {
    T* items = static_cast<T*>(std::calloc(kCarvedRecordCapacity, sizeof(T)));
    int count = 0;
    carver::RecordArray<T> array() { return carver::RecordArray<T>{items, &count}; }
};

void release(Records<WhatsAppInfo>& r)
{
    FreeAnalysisData(nullptr, nullptr, nullptr, r.items, nullptr, nullptr, nullptr, nullptr, 0, 0, r.count, 0, 0, 0, 0);
}

void release(Records<ContactInfo>& r)
{
    FreeAnalysisData(nullptr, r.items, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, r.count, 0, 0, 0, 0, 0, 0);
}

// The scans with the checks the program applies to a chat database.
double whatsAppScanSeconds(const Bytes& b, int repeats)
{
    const carver::ByteView view(b.data(), int64_t(b.size()));
    carver::MessageChecks checks;
    checks.latestTime = 2000000000;
    return seconds([&] {
        Records<WhatsAppInfo> r;
        auto array = r.array();
        carver::scanWhatsApp(view, array, &checks);
        release(r);
    }, repeats);
}

double contact5Seconds(const Bytes& b, int* records)
{
    const carver::ByteView view(b.data(), int64_t(b.size()));
    return seconds([&] {
        Records<ContactInfo> r;
        auto array = r.array();
        carver::scanContactsIos5(view, array);
        *records = r.count;
        release(r);
    }, 1);
}

double gbps(size_t bytes, double secs) { return double(bytes) / secs / 1e9; }

// Runs searchDeleteData on the folder in this fresh process and prints the
// records' size and how far the carving raised the process's peak memory.
// Peak resident memory of this process so far (VmHWM), in bytes.
double residentPeak()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    return 0;
}

int carveOnly(const char* folder)
{
    const double before = residentPeak();
    ContactInfo* c = nullptr; SmsInfo* s = nullptr; WhatsAppInfo* w = nullptr; CallHistoryInfo* h = nullptr;
    SafariInfo* f = nullptr; RemindersInfo* r = nullptr; NotesInfo* n = nullptr;
    ContactInfo** pc = &c; SmsInfo** ps = &s; WhatsAppInfo** pw = &w; CallHistoryInfo** ph = &h;
    SafariInfo** pf = &f; RemindersInfo** pr = &r; NotesInfo** pn = &n;
    int nc = 0, ns = 0, nw = 0, nh = 0, nf = 0, nr = 0, nn = 0;
    searchDeleteData("10.2", folder, &pc, &ps, &pw, &ph, &pf, &pr, &pn, nc, ns, nw, nh, nf, nr, nn);
    // The records as the heap holds them: the array part in use and each
    // string's block with its allocator header.
    auto held = [](void* p) { return p ? malloc_usable_size(p) + sizeof(size_t) : 0; };
    size_t records = size_t(nw) * sizeof(WhatsAppInfo);
    for (int i = 0; i < nw; ++i)
        records += held(w[i].text) + held(w[i].name) + held(w[i].jid) + held(w[i].date);
    std::printf("%zu %.0f\n", records, residentPeak() - before);
    return 0;
}

// How far carving the folder raises a fresh process's peak memory, and the
// size of the records it made.
struct Peak {
    double bytes = 0;
    double records = 0;
};

Peak peakMemory(const std::string& folder)
{
    Peak peak;
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --carve '" + folder + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return peak;
    if (std::fscanf(child, "%lf %lf", &peak.records, &peak.bytes) != 2)
        peak = Peak();
    pclose(child);
    return peak;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("TZ", "UTC", 1);
    if (argc == 3 && std::strcmp(argv[1], "--carve") == 0)
        return carveOnly(argv[2]);
    const std::string root = tempFolder();
    const Realistic realistic = realisticFiles(root);
    std::printf("realistic_chat_db_bytes: %zu\n", realistic.chat.size());

    struct Input {
        const char* name;
        std::function<Bytes(size_t)> make;
    };
    const std::vector<Input> inputs = {
        {"chat_db", [&](size_t n) { return tiled(realistic.chat, n); }},
        {"random", [](size_t n) { return randomBytes(n, 1); }},
        {"zeros", [](size_t n) { return Bytes(n, 0); }},
        {"dense_00_45", [](size_t n) { return denseBytes(n); }},
    };
    double worstVsStraight = 1e30;
    double randomVsMemchr = 0;
    for (size_t mib : {size_t(16), size_t(256)}) {
        for (const Input& input : inputs) {
            const Bytes b = input.make(mib * kMiB);
            // memchr of a byte the buffer lacks; a buffer holding every byte
            // value is measured against a zero buffer of its size instead.
            const int absent = absentByte(b);
            const Bytes zeroBuffer = absent < 0 ? Bytes(b.size(), 0) : Bytes();
            const Bytes& base = absent < 0 ? zeroBuffer : b;
            const void* volatile sink = nullptr;
            const double memchrSecs =
                seconds([&] { sink = std::memchr(base.data(), absent < 0 ? 1 : absent, base.size()); }, 3);
            const double ourSecs = whatsAppScanSeconds(b, mib == 16 ? 3 : 1);
            const double straightSecs = seconds([&] { (void)straight::whatsApp(b).size(); }, 1);
            (void)sink;
            std::printf("%s_%zumib_memchr_gbps: %.2f\n", input.name, mib, gbps(b.size(), memchrSecs));
            std::printf("%s_%zumib_whatsapp_scans_gbps: %.2f\n", input.name, mib, gbps(b.size(), ourSecs));
            std::printf("%s_%zumib_straight_gbps: %.2f\n", input.name, mib, gbps(b.size(), straightSecs));
            std::printf("%s_%zumib_vs_memchr: %.3f\n", input.name, mib, memchrSecs / ourSecs);
            std::printf("%s_%zumib_vs_straight: %.2f\n", input.name, mib, straightSecs / ourSecs);
            worstVsStraight = std::min(worstVsStraight, straightSecs / ourSecs);
            if (mib == 256 && std::strcmp(input.name, "random") == 0)
                randomVsMemchr = memchrSecs / ourSecs;
            std::fflush(stdout);
        }
    }

    // The address book padded with random bytes to 4 MiB, so that even the
    // 256 MiB buffer holds fewer matches than an array's capacity.
    Bytes book = realistic.addressBook5;
    const Bytes padding = randomBytes(4 * kMiB - std::min(book.size(), 4 * kMiB), 2);
    book.insert(book.end(), padding.begin(), padding.end());
    const Bytes book16 = tiled(book, 16 * kMiB);
    const Bytes book256 = tiled(book, 256 * kMiB);
    int records1 = 0, records16 = 0;
    const double contact1 = contact5Seconds(book16, &records1);
    const double contact16 = contact5Seconds(book256, &records16);
    std::printf("contact5_16mib_records: %d\n", records1);
    std::printf("contact5_256mib_records: %d\n", records16);
    std::printf("contact5_16mib_gbps: %.2f\n", gbps(book16.size(), contact1));
    std::printf("contact5_256mib_gbps: %.2f\n", gbps(book256.size(), contact16));

    // One 256 MiB chat database in a backup folder, carved by searchDeleteData:
    // tiled, so that it fills the message array, and the realistic database
    // followed by 253 MiB of pages without rows, so that the records are few
    // and the peak is what holding the file costs.
    auto writeBig = [&](const std::string& name, const Bytes& chat) {
        const std::string folder = root + "/" + name;
        mkdir(folder.c_str(), 0700);
        std::ofstream out(folder + "/" + backupnames::WHATSAPP_CHATS, std::ios::binary);
        out.write(reinterpret_cast<const char*>(chat.data()), std::streamsize(chat.size()));
        return folder;
    };
    const std::string big = writeBig("big", tiled(realistic.chat, 256 * kMiB));
    Bytes sparseChat = realistic.chat;
    const Bytes freePages = randomBytes(256 * kMiB - sparseChat.size(), 3);
    sparseChat.insert(sparseChat.end(), freePages.begin(), freePages.end());
    const std::string sparse = writeBig("sparse", sparseChat);
    sparseChat = Bytes();
    const Peak carved = peakMemory(big);
    const double peak = carved.bytes / (double(256 * kMiB) + carved.records);
    const Peak carvedSparse = peakMemory(sparse);
    std::printf("carved_records_256mb_tiled_mb: %.1f\n", carved.records / double(kMiB));
    std::printf("carved_records_256mb_mb: %.1f\n", carvedSparse.records / double(kMiB));

    // A natural chat database of 3,000 messages on 4 KiB pages, 900 deleted at random.
    const std::string natural = root + "/natural";
    mkdir(natural.c_str(), 0700);
    fixtures::NaturalChatDb written;
    std::string error;
    if (!carvertest::writeNaturalBackup(natural, fixtures::NaturalChatOptions(), &written, &error)) {
        std::fprintf(stderr, "natural fixture: %s\n", error.c_str());
        return 1;
    }
    const carvertest::NaturalScore score = carvertest::scoreNaturalCarving(natural, written);
    // A natural iOS 7 address book of 600 people on 4 KiB pages, 180 deleted at random.
    const std::string book7 = root + "/contacts";
    mkdir(book7.c_str(), 0700);
    carvertest::ContactScore contacts;
    if (!carvertest::scoreNaturalContacts(book7, fixtures::NaturalAddressBookOptions(), "7.1.2", &contacts, &error)) {
        std::fprintf(stderr, "natural address book: %s\n", error.c_str());
        return 1;
    }
    std::string cleanup = "rm -rf '" + root + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", root.c_str());

    std::printf("whatsapp_scan_vs_memchr: %.3f\n", randomVsMemchr);
    std::printf("whatsapp_scan_vs_straight: %.2f\n", worstVsStraight);
    std::printf("contact5_scaling: %.2f\n", contact16 / contact1);
    std::printf("peak_memory_vs_file_plus_records: %.2f\n", peak);
    std::printf("carver_peak_vs_file_256mb: %.3f\n", carvedSparse.bytes / double(256 * kMiB));
    std::printf("recovered_vs_surviving_natural_4k: %.3f\n", score.ratio());
    std::printf("junk_chats_natural_4k: %d\n", score.junkChats);
    std::printf("contacts_recovered_vs_surviving_natural: %.3f\n", contacts.ratio());
    std::printf("junk_contacts_natural: %d\n", contacts.junk);
    return 0;
}
