// Opening a chat of 20,000 messages in the chat page (a click on its row,
// until the page has painted), against making 20,000 plain QLabels of the
// same texts in a scroll area and painting them, and opening a chat of
// 1,000,000 messages, whose shown page is as long, in the same run. Prints:
//   chatview_vs_labels: the chat's opening time / the labels' time (target <= 3)
//   chatview_memory_vs_labels: memory the shown chat holds / the labels'
//   open_chat_1m_vs_20k: opening the 1,000,000-message chat / the 20,000-message one (target <= 1.5)
//   open_chat_1m_added_peak_mb: the peak memory that opening it adds, in MB (target <= 300)
//   chatview_peak_rss_mb: the run's peak resident memory, in MB
#include "pagetest.h"
#include "qflowviewerwidget.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"
#include "textsize.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kMessages = 20000;
constexpr int kLongMessages = 1000000;
constexpr int kRuns = 3;

// Both sides of the comparison take their texts from here. Every seventh one, starting with 0, is
// long enough to wrap, so bubble heights vary.
std::string messageText(int i)
{
    std::string text = "message " + std::to_string(i);
    if (i % 7 == 0)
        text += ": a longer message that wraps over a few lines of the bubble, as people write them";
    return text;
}

// Builds the chat from the index alone, so runs are repeatable. Times rise by one second per
// message, which keeps the order unambiguous; the last of 1,000,000 is 1400999999, still within a
// 32-bit int.
fixtures::Chat chatOf(const std::string& jid, const std::string& name, int messages)
{
    fixtures::Chat big;
    big.partnerJid = jid;
    big.partnerName = name;
    for (int i = 0; i < messages; ++i) {
        fixtures::Message m;
        m.fromMe = i % 3 == 0;
        m.unixTime = 1400000000 + i;
        m.text = messageText(i);
        // Takes precedence over the text set above: message 175 is divisible by both 7 and 25 and
        // becomes a photo without text. In the 20,000-message chat this makes 800 photos, while
        // the labels keep their text at those places.
        if (i % 25 == 0) {  // a photo whose file did not come with the backup
            m.text.clear();
            m.media = fixtures::Media::Photo;
            m.mediaMissing = true;
        }
        big.messages.push_back(m);
    }
    return big;
}

fixtures::Backup chatBackup()
{
    fixtures::Backup backup;
    backup.writeMedia = false;
    const fixtures::Chat big = chatOf("8613800138000@s.whatsapp.net", "Talkative", kMessages);
    fixtures::Chat small;
    small.partnerJid = "4915112345678@s.whatsapp.net";
    small.partnerName = "Quiet";
    // Messages 1 and 2 are plain texts; message 0 would be a missing photo.
    small.messages = {big.messages[1], big.messages[2]};
    backup.chats = {big, small, chatOf("8613700137000@s.whatsapp.net", "Endless", kLongMessages)};
    return backup;
}

// The second field of statm counts resident pages, hence the page size factor. If the file can't
// be read the result is 0.
double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The peak resident memory since the last resetPeak(), in MB.
double peakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size. The temporary
// stream is destroyed at the end of the statement, which flushes the write before the caller goes
// on.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Handling one event can post others, such as a layout request followed by a paint, so a single
// pass could return before the page is drawn.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Compares the whole text of each cell and returns the first matching row, or -1 if there is none.
int rowOf(QTableView* table, const QString& name)
{
    for (int row = 0; row < table->model()->rowCount(); ++row)
        for (int column = 0; column < table->model()->columnCount(); ++column)
            if (table->model()->index(row, column).data().toString() == name)
                return row;
    return -1;
}

// Scrolling comes first because visualRect is in viewport coordinates, and a row out of view has
// no point there to click. The click goes to the viewport, the widget that receives a table's
// mouse events.
void clickRow(QTableView* table, int row)
{
    const QModelIndex index = table->model()->index(row, 1);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

// The time is the fastest run, so it starts high; the memory figures are the largest growth seen,
// so they start at 0 and a run that shrinks the process doesn't count.
struct Result {
    double best = 1e9;
    double memoryMb = 0;
    double peakMb = 0;  // the most the open added at its peak
};

// Each run first shows the small chat, so the click on the big one has to open it anew. On return
// the big chat is still the one shown, which main's bubble counts rely on.
Result openChat(QWhatsappPagedView& page, int big, int small)
{
    Result r;
    for (int run = 0; run < kRuns; ++run) {
        clickRow(page.m_table, small);
        settle();
        // Taken with the small chat settled and before the peak is reset, so both memory figures
        // count only what the open adds.
        const double before = residentMb();
        resetPeak();
        r.best = std::min(r.best, seconds([&] {
            clickRow(page.m_table, big);
            settle();
        }));
        // Later runs may reuse heap memory that earlier ones freed and so grow less; the maximum
        // keeps the fuller figure.
        r.memoryMb = std::max(r.memoryMb, residentMb() - before);
        r.peakMb = std::max(r.peakMb, peakMb() - before);
    }
    return r;
}

// The area is local to each run and owns the column with its labels, so all 20,000 are destroyed
// before the next run. peakMb stays 0 here.
Result makeLabels()
{
    Result r;
    for (int run = 0; run < kRuns; ++run) {
        QScrollArea area;
        area.resize(371, 600);
        area.show();
        settle();
        const double before = residentMb();
        r.best = std::min(r.best, seconds([&] {
            auto* column = new QWidget;
            auto* layout = new QVBoxLayout(column);
            for (int i = 0; i < kMessages; ++i)
                layout->addWidget(new QLabel(QString::fromStdString(messageText(i))));
            // Set only once the layout is filled, since the scroll area sizes the column when it
            // takes it.
            area.setWidget(column);
            settle();
        }));
        r.memoryMb = std::max(r.memoryMb, residentMb() - before);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin on construction. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    textsize::install(app);

    pagetest::SampleBackup backup(chatBackup(), false);
    if (!backup.ok()) {
        std::fprintf(stderr, "could not write the backup\n");
        return 1;
    }
    QWhatsappPagedView page;
    page.resize(900, 600);
    page.show();
    page.Reset(backup.chats().c_str());
    page.Refresh();
    // Rows are looked up only after the run has ended, with up to five minutes allowed for the
    // 1,020,002 messages.
    if (!testsupport::waitFor([&] { return !page.IsRunning(); }, 300000)) {
        std::fprintf(stderr, "the chat run did not end\n");
        return 1;
    }
    const int big = rowOf(page.m_table, "Talkative");
    const int small = rowOf(page.m_table, "Quiet");
    const int endless = rowOf(page.m_table, "Endless");
    if (big < 0 || small < 0 || endless < 0) {
        std::fprintf(stderr, "the chats are not listed\n");
        return 1;
    }

    const Result labels = makeLabels();
    const Result chat = openChat(page, big, small);
    // Guards the ratio: a chat that showed only part of its messages would beat the labels
    // unfairly.
    const int bubbles = page.flowViewer()->flowView()->GetItemCount();
    if (bubbles != kMessages) {
        std::fprintf(stderr, "the chat shows %d bubbles, not %d\n", bubbles, kMessages);
        return 1;
    }
    const Result longChat = openChat(page, endless, small);
    const int longBubbles = page.flowViewer()->flowView()->GetItemCount();
    // The inner view counts the bubbles on the current page, the outer viewer the messages of the
    // whole chat; both must fit for the timing to mean a paged open.
    if (longBubbles != QPagedFlowViewerWidget::kPageSize || page.flowViewer()->GetItemCount() != kLongMessages) {
        std::fprintf(stderr, "the long chat shows %d bubbles of %d messages\n", longBubbles,
                     page.flowViewer()->GetItemCount());
        return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("chatview_vs_labels: %.2f\n", chat.best / labels.best);
    // The floor of 0.1 MB avoids dividing by zero when the labels fit into memory the process
    // already held.
    std::printf("chatview_memory_vs_labels: %.2f\n", chat.memoryMb / std::max(labels.memoryMb, 0.1));
    std::printf("open_chat_1m_vs_20k: %.2f\n", longChat.best / chat.best);
    std::printf("open_chat_1m_added_peak_mb: %.0f\n", longChat.peakMb);
    std::printf("chatview_peak_rss_mb: %.0f\n", usage.ru_maxrss / 1024.0);
    // The raw figures go to stderr, so stdout carries only the "name: value" lines.
    std::fprintf(stderr, "chat %.3f s, %.1f MB; long chat %.3f s, %.1f MB (peak %.1f MB); labels %.3f s, %.1f MB\n",
                 chat.best, chat.memoryMb, longChat.best, longChat.memoryMb, longChat.peakMb, labels.best,
                 labels.memoryMb);
    return 0;
}
