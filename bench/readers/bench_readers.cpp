// The chat reader over generated chat databases of 1,000,000 message rows, in
// 100 chats and in one, reporting into a callback on the GUI thread, against
// the sqlite3 command running the same row query on the same file. A second
// run without a receiver (every report dropped at once) shows how much of the
// time the blocking reports cost. Then the carved merge: at the carver's
// record cap with a second per message, against the walk of a date's
// messages it replaced (time, and memory added over the walk's), and with
// one date holding many messages of one form, of varied lengths, and of
// texts that share all their short pieces.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <list>
#include <map>
#include <random>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SingleAnalysis.h"
#include "backupfixture.h"
#include "fakecarver.h"
#include "backupnames.h"
#include "izelutil.h"
#include "whatsapprecover.h"
#include "carvedchats.h"
#include "stringconverter.h"

namespace {

struct Size {
    const char* label;
    int messages;
    int chats;
};
// The row query joins every message with every session (there is no index on
// ZCONTACTJID), so its cost grows with messages x sessions.
const Size kSizes[] = {{"1m", 1000000, 100}, {"1m_1chat", 1000000, 1}};

// Writes the chat database in a child process, so that the generator's own
// memory does not count in this process's peak.
bool writeChatDb(const std::string& root, const Size& size, std::string* db)
{
    const std::string folder = root + "/" + size.label + "/";
    *db = folder + backupnames::WHATSAPP_CHATS;
    const pid_t child = fork();
    if (child == 0) {
        fixtures::Backup backup;
        backup.folder = size.label;
        backup.writeMedia = false;
        const int perChat = size.messages / size.chats;
        for (int c = 0; c < size.chats; ++c) {
            fixtures::Chat chat;
            chat.partnerJid = std::to_string(8613000000000LL + c) + "@s.whatsapp.net";
            chat.partnerName = "Partner " + std::to_string(c);
            for (int m = 0; m < perChat; ++m) {
                fixtures::Message message;
                message.fromMe = (m % 3) == 0;
                message.text = "Message " + std::to_string(m) + " of chat " + std::to_string(c)
                               + ", long enough to look like a real one";
                chat.messages.push_back(std::move(message));
            }
            backup.chats.push_back(std::move(chat));
        }
        std::string error;
        const bool ok = fixtures::writeBackup(root, backup, nullptr, &error);
        if (!ok)
            std::fprintf(stderr, "fixture: %s\n", error.c_str());
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
           && WEXITSTATUS(status) == 0;
}

double sqlite3Seconds(const std::string& db)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execlp("sqlite3", "sqlite3", "-readonly", db.c_str(), CWhatsappRecover::kRowQuery,
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "sqlite3 failed\n");
    return timer.nsecsElapsed() / 1e9;
}

class CountingCallback : public IRecoverCallback {
public:
    void OnBegin() override {}
    void OnEnd() override { ended = true; }
    void OnSize(RecoverType, unsigned long long) override {}
    void OnReceive(RecoverType, IDataChunk* chunk, unsigned long long, unsigned long long) override
    {
        ++reports;
        if (chunk)
            ++chats;
    }
    void OnError(const char*) override {}
    TNotifyResult OnNotify(TNotifyMode, const char*) override { return NOTIFY_OK; }

    bool ended = false;
    long long reports = 0;
    long long chats = 0;
};

// Seconds from Parse to the end of the run; callback null drops every report.
double readerSeconds(const std::string& db, CountingCallback* callback, long long* messages)
{
    CWhatsappRecover reader;
    QElapsedTimer timer;
    QIZelUtil::s_whatsappCount = -1;
    timer.start();
    reader.Parse(db.c_str(), callback);
    // The run stores its count as it ends (-1 while it reads).
    while (callback ? !callback->ended : QIZelUtil::s_whatsappCount == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    reader.stop();  // the run has ended: only joins the worker
    const double seconds = timer.nsecsElapsed() / 1e9;
    *messages = 0;
    for (unsigned long long i = 0; i < reader.GetItemCount(); ++i)
        *messages += static_cast<long long>(AsWhatsapp(reader.GetItem(i))->messages.size());
    return seconds;
}

// Carved messages of one chat, as the analysis store hands them out.
struct CarvedSet {
    std::vector<std::string> texts;
    std::vector<std::wstring> dates;
    std::vector<FakeMessage> records;
    size_t textBytes = 0;

    void add(std::wstring date, std::string text)
    {
        textBytes += text.size();
        dates.push_back(std::move(date));
        texts.push_back(std::move(text));
    }
    // Points the records at the texts and dates, once all are in.
    void seal()
    {
        records.clear();
        for (size_t i = 0; i < texts.size(); ++i)
            records.push_back({nullptr, dates[i].c_str(), texts[i].c_str(), L"8613800000009@s.whatsapp.net"});
    }
};

std::wstring dateOfSecond(long long second)
{
    const time_t t = time_t(1391248800 + second);   // 2014-02-01 10:00:00 UTC
    struct tm parts {};
    gmtime_r(&t, &parts);
    wchar_t date[32];
    wcsftime(date, 32, L"%Y-%m-%d %H:%M:%S", &parts);
    return date;
}

std::string wordText(std::mt19937& random, size_t from, size_t to)
{
    static const char* const words[] = {"see", "you", "at", "eight", "on", "my", "way", "call", "me", "later",
                                        "the", "train", "is", "late", "again", "love", "dinner", "tonight"};
    const size_t target = from + random() % (to - from + 1);
    std::string text;
    while (text.size() < target)
        text += std::string(text.empty() ? "" : " ") + words[random() % 18];
    return text.substr(0, target);
}

std::string lettersText(std::mt19937& random, const char* alphabet, size_t from, size_t to)
{
    const size_t length = from + random() % (to - from + 1);
    const size_t letters = std::strlen(alphabet);
    std::string text(length, ' ');
    for (char& c : text)
        c = alphabet[random() % letters];
    return text;
}

// Every message its own second, word texts of 10 to 200 bytes: the
// carver's usual output, at its record cap.
CarvedSet ownSeconds(int count)
{
    std::mt19937 random(1);
    CarvedSet set;
    for (int i = 0; i < count; ++i)
        set.add(dateOfSecond(i), wordText(random, 10, 200));
    set.seal();
    return set;
}

// One date, texts of one form none a part of another.
CarvedSet oneDateFixed(int count)
{
    CarvedSet set;
    for (int i = 0; i < count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "carved message %06d, as the carver cut it", i);
        set.add(dateOfSecond(0), text);
    }
    set.seal();
    return set;
}

// One date, random texts of the alphabet's letters, from shortest to
// longest bytes.
CarvedSet oneDateLetters(int count, unsigned seed, const char* alphabet, size_t shortest, size_t longest)
{
    std::mt19937 random(seed);
    CarvedSet set;
    for (int i = 0; i < count; ++i)
        set.add(dateOfSecond(0), lettersText(random, alphabet, shortest, longest));
    set.seal();
    return set;
}

// One date, random letters of 20 to 1,000 bytes.
CarvedSet oneDateVaried(int count) { return oneDateLetters(count, 2, "abcdefghijklmnopqrstuvwxyz", 20, 1000); }

// One date, random texts of two letters and 200 to 300 bytes: each holds
// every piece of three bytes and nearly every piece of eight, and none
// holds another.
CarvedSet oneDateSharedPieces(int count) { return oneDateLetters(count, 3, "ab", 200, 300); }

// Seconds of a run over a database without tables (an empty file) whose
// carved merge takes the set's messages, none of which is a duplicate.
double carvedMergeSeconds(const std::string& emptyDb, const CarvedSet& set)
{
    FakeCarver carver;
    carver.load({}, set.records);
    CountingCallback callback;
    long long messages = 0;
    const double seconds = readerSeconds(emptyDb, &callback, &messages);
    if (messages != static_cast<long long>(set.records.size()))
        std::fprintf(stderr, "carved merge kept %lld of %zu messages\n", messages, set.records.size());
    return seconds;
}

// The duplicate test before the text index, as the baseline: the messages
// of a chat by date, and a walk over those of the new message's date (all
// of them for an undated message or dates of mixed lengths).
class WalkedChat {
public:
    explicit WalkedChat(CWhatsappChunk* chat) : m_chat(chat) {}
    CWhatsappChunk* chat() const { return m_chat; }

    bool IsDuplicate(const std::string& date, const std::string& text) const
    {
        if (date.empty() || !SameDateLength(date))
            return AnyMatches(m_chat->messages.begin(), m_chat->messages.end(), date, text);
        return TextMatches(date, text) || TextMatches(std::string(), text);
    }
    void Add(const CMessageContext& message)
    {
        m_chat->messages.push_back(message);
        const CMessageContext* added = &m_chat->messages.back();
        m_byDate[added->datetime].push_back(added);
        if (added->datetime.empty())
            return;
        if (m_dateLength == 0)
            m_dateLength = added->datetime.size();
        else if (m_dateLength != added->datetime.size())
            m_mixedLengths = true;
    }

private:
    static bool eitherContains(const std::string& a, const std::string& b)
    {
        return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
    }
    bool SameDateLength(const std::string& date) const
    {
        return !m_mixedLengths && (m_dateLength == 0 || m_dateLength == date.size());
    }
    bool TextMatches(const std::string& date, const std::string& text) const
    {
        auto found = m_byDate.find(date);
        if (found == m_byDate.end())
            return false;
        for (const CMessageContext* m : found->second) {
            if (eitherContains(m->text, text))
                return true;
        }
        return false;
    }
    template <class It>
    static bool AnyMatches(It from, It to, const std::string& date, const std::string& text)
    {
        for (; from != to; ++from) {
            if (eitherContains(from->datetime, date) && eitherContains(from->text, text))
                return true;
        }
        return false;
    }

    CWhatsappChunk* m_chat;
    std::map<std::string, std::vector<const CMessageContext*>> m_byDate;
    size_t m_dateLength = 0;
    bool m_mixedLengths = false;
};

// The merge's loop over the set with one duplicate test or the other: the
// fields as the merge converts them, a message per record, the chats by
// identifier. Returns the messages kept.
template <class Chat>
size_t mergeWith(const CarvedSet& set, std::list<CWhatsappChunk>& chats)
{
    std::map<std::string, Chat> carved;
    size_t kept = 0;
    for (const FakeMessage& r : set.records) {
        CMessageContext message;
        message.text = r.text;
        message.displayText = message.text;
        message.datetime = CStringConverter::Unicode2Utf8(r.date);
        const std::string jid = CStringConverter::Unicode2Utf8(r.jid);
        auto known = carved.find(jid);
        if (known == carved.end()) {
            chats.emplace_back();
            chats.back().address = jid;
            carved.emplace(jid, Chat(&chats.back())).first->second.Add(message);
            ++kept;
            continue;
        }
        if (known->second.IsDuplicate(message.datetime, message.text))
            continue;
        known->second.Add(message);
        ++kept;
    }
    return kept;
}

long long residentBytes()
{
    long long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

struct MergeCost {
    double seconds = -1;
    long long addedBytes = -1;
};

// The merge's time and the memory it adds at its peak, measured in a child,
// so that each variant starts from the same state: the memory earlier runs
// freed goes back to the system (reusing it would make one variant's
// allocations cheaper and hide its growth), and the peak is reset once the
// carved messages are in memory.
template <class Chat>
MergeCost mergeCost(const CarvedSet& set)
{
    int channel[2];
    MergeCost cost;
    if (pipe(channel) != 0)
        return cost;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        malloc_trim(0);
        const int reset = open("/proc/self/clear_refs", O_WRONLY);
        if (reset >= 0) {
            const ssize_t wrote = write(reset, "5", 1);
            (void)wrote;
            close(reset);
        }
        const long long before = residentBytes();
        std::list<CWhatsappChunk> chats;
        QElapsedTimer timer;
        timer.start();
        const size_t kept = mergeWith<Chat>(set, chats);
        cost.seconds = timer.nsecsElapsed() / 1e9;
        if (kept != set.records.size())
            std::fprintf(stderr, "merge kept %zu of %zu messages\n", kept, set.records.size());
        long long peak = 0;
        FILE* status = std::fopen("/proc/self/status", "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmHWM: %lld kB", &peak) == 1)
                break;
        }
        if (status)
            std::fclose(status);
        cost.addedBytes = peak * 1024 - before;
        const ssize_t wrote = write(channel[1], &cost, sizeof cost);
        _exit(wrote == sizeof cost ? 0 : 1);
    }
    close(channel[1]);
    if (read(channel[0], &cost, sizeof cost) != sizeof cost)
        cost = MergeCost();
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return cost;
}

// The best time of three runs of each (the machine is shared), and the
// memory of the first.
template <class Chat>
MergeCost bestOfThree(const CarvedSet& set)
{
    MergeCost best = mergeCost<Chat>(set);
    for (int run = 1; run < 3; ++run)
        best.seconds = std::min(best.seconds, mergeCost<Chat>(set).seconds);
    return best;
}

double peakMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "UTC", 1);
    char tmpl[] = "/tmp/bench-readers-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made)
        return 1;
    const std::string root = made;
    std::string dbs[2];
    for (int i = 0; i < 2; ++i) {
        if (!writeChatDb(root, kSizes[i], &dbs[i])) {
            std::fprintf(stderr, "could not write the %s database\n", kSizes[i].label);
            return 1;
        }
    }

    QCoreApplication app(argc, argv);
    QSingleAnalysis::InstanceAnalysis()->DoFreeAnalysis();  // no carved messages
    const double startMb = peakMegabytes();
    for (int i = 0; i < 2; ++i) {
        const Size& size = kSizes[i];
        struct stat st {};
        stat(dbs[i].c_str(), &st);
        const double sqlite = sqlite3Seconds(dbs[i]);
        CountingCallback callback;
        long long messages = 0;
        const double reader = readerSeconds(dbs[i], &callback, &messages);
        const double peak = peakMegabytes();
        long long unreported = 0;
        const double silent = readerSeconds(dbs[i], nullptr, &unreported);
        std::printf("chat_reader_vs_sqlite3_%s: %.2f\n", size.label, reader / sqlite);
        std::printf("chat_reader_unreported_vs_sqlite3_%s: %.2f\n", size.label, silent / sqlite);
        std::printf("reader_seconds_%s: %.3f\n", size.label, reader);
        std::printf("reader_unreported_seconds_%s: %.3f\n", size.label, silent);
        std::printf("sqlite3_seconds_%s: %.3f\n", size.label, sqlite);
        std::printf("reports_%s: %lld (chats %lld, messages %lld)\n", size.label, callback.reports,
                    callback.chats, messages);
        std::printf("database_mb_%s: %.1f\n", size.label, st.st_size / 1048576.0);
        if (i == 0) {
            std::printf("peak_memory_mb_%s: %.1f\n", size.label, peak);
            std::printf("peak_memory_mb_at_start: %.1f\n", startMb);
        }
        std::fflush(stdout);
    }
    const std::string emptyDb = root + "/empty.sqlite";
    std::fclose(std::fopen(emptyDb.c_str(), "w"));

    // At the carver's record cap, each message its own second: the index
    // against the walk it replaces, and the memory it adds over the walk's.
    {
        const CarvedSet cap = ownSeconds(264544);
        const MergeCost walk = bestOfThree<WalkedChat>(cap);
        const MergeCost indexed = bestOfThree<CarvedChat>(cap);
        const long long walkBytes = walk.addedBytes, indexedBytes = indexed.addedBytes;
        std::printf("carved_merge_cap_distinct_vs_walk: %.2f\n", indexed.seconds / walk.seconds);
        std::printf("carved_merge_cap_peak_vs_text: %.2f\n", double(indexedBytes - walkBytes) / double(cap.textBytes));
        std::printf("carved_merge_cap_seconds: %.3f (walk %.3f)\n", indexed.seconds, walk.seconds);
        std::printf("carved_merge_cap_added_mb: %.1f (walk %.1f, text %.1f)\n", indexedBytes / 1048576.0,
                    walkBytes / 1048576.0, cap.textBytes / 1048576.0);
        const double run = carvedMergeSeconds(emptyDb, cap);
        std::printf("carved_merge_cap_run_seconds: %.3f\n", run);
        std::fflush(stdout);
    }

    // One date holding many messages, through the whole run: 80,000 against
    // 10,000 of each shape (20,000 against 10,000 where all short pieces are
    // shared). The best of three runs each: the machine is shared.
    struct Growth {
        const char* name;
        CarvedSet (*make)(int);
        int small, large;
    };
    const Growth growths[] = {
        {"carved_merge_80k_vs_10k", oneDateFixed, 10000, 80000},
        {"carved_merge_80k_vs_10k_varied", oneDateVaried, 10000, 80000},
        {"carved_merge_shared_pieces_20k_vs_10k", oneDateSharedPieces, 10000, 20000},
    };
    for (const Growth& g : growths) {
        const CarvedSet small = g.make(g.small), large = g.make(g.large);
        double smallSeconds = 1e9, largeSeconds = 1e9;
        for (int run = 0; run < 3; ++run) {
            smallSeconds = std::min(smallSeconds, carvedMergeSeconds(emptyDb, small));
            largeSeconds = std::min(largeSeconds, carvedMergeSeconds(emptyDb, large));
        }
        std::printf("%s: %.2f\n", g.name, largeSeconds / smallSeconds);
        std::printf("%s_seconds: %.3f and %.3f\n", g.name, smallSeconds, largeSeconds);
        std::fflush(stdout);
    }
    // The walk on the smaller one-date set, for scale.
    {
        const CarvedSet fixed = oneDateFixed(10000);
        std::printf("carved_merge_10k_one_date_vs_walk: %.3f\n",
                    mergeCost<CarvedChat>(fixed).seconds / mergeCost<WalkedChat>(fixed).seconds);
    }
    std::system(("rm -rf '" + root + "'").c_str());
    return 0;
}
