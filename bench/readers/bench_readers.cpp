// The chat reader over generated chat databases of 1,000,000 message rows, in
// 100 chats and in one, reporting into a callback on the GUI thread, against
// the sqlite3 command running the same row query on the same file. A second
// run without a receiver (every report dropped at once) shows how much of the
// time the blocking reports cost. Then the carved merge of 10,000 and 80,000
// carved messages of one chat that share a date.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

// Seconds of a run over a database without tables (an empty file) whose
// carved merge takes count carved messages of one chat, all of one date and
// none a part of another.
double carvedMergeSeconds(const std::string& emptyDb, int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "carved message %06d, as the carver cut it", i);
        texts.emplace_back(text);
    }
    std::vector<FakeMessage> carved;
    for (const std::string& text : texts)
        carved.push_back({nullptr, L"2014-02-01 10:00:00", text.c_str(), L"8613800000009@s.whatsapp.net"});
    FakeCarver carver;
    carver.load({}, carved);
    CountingCallback callback;
    long long messages = 0;
    const double seconds = readerSeconds(emptyDb, &callback, &messages);
    if (messages != count)
        std::fprintf(stderr, "carved merge kept %lld of %d messages\n", messages, count);
    return seconds;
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
    // The best of three runs each: the machine is shared.
    double merge10k = 1e9, merge80k = 1e9;
    for (int run = 0; run < 3; ++run) {
        merge10k = std::min(merge10k, carvedMergeSeconds(emptyDb, 10000));
        merge80k = std::min(merge80k, carvedMergeSeconds(emptyDb, 80000));
    }
    std::system(("rm -rf '" + root + "'").c_str());
    std::printf("carved_merge_80k_vs_10k: %.2f\n", merge80k / merge10k);
    std::printf("carved_merge_seconds_10k: %.3f\n", merge10k);
    std::printf("carved_merge_seconds_80k: %.3f\n", merge80k);
    return 0;
}
