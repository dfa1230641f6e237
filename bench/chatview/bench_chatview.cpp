// Opening a chat of 20,000 messages in the chat page (a click on its row,
// until the page has painted), against making 20,000 plain QLabels of the
// same texts in a scroll area and painting them, in the same run. Prints:
//   chatview_vs_labels: the chat's opening time / the labels' time (target <= 3)
//   chatview_memory_vs_labels: memory the shown chat holds / the labels'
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
#include <cstdio>
#include <functional>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kMessages = 20000;
constexpr int kRuns = 3;

std::string messageText(int i)
{
    std::string text = "message " + std::to_string(i);
    if (i % 7 == 0)
        text += ": a longer message that wraps over a few lines of the bubble, as people write them";
    return text;
}

fixtures::Backup chatBackup()
{
    fixtures::Backup backup;
    backup.writeMedia = false;
    fixtures::Chat big;
    big.partnerJid = "8613800138000@s.whatsapp.net";
    big.partnerName = "Talkative";
    for (int i = 0; i < kMessages; ++i) {
        fixtures::Message m;
        m.fromMe = i % 3 == 0;
        m.unixTime = 1400000000 + i;
        m.text = messageText(i);
        if (i % 25 == 0) {  // a photo whose file did not come with the backup
            m.text.clear();
            m.media = fixtures::Media::Photo;
            m.mediaMissing = true;
        }
        big.messages.push_back(m);
    }
    fixtures::Chat small;
    small.partnerJid = "4915112345678@s.whatsapp.net";
    small.partnerName = "Quiet";
    small.messages = {big.messages[1], big.messages[2]};
    backup.chats = {big, small};
    return backup;
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

int rowOf(QTableView* table, const QString& name)
{
    for (int row = 0; row < table->model()->rowCount(); ++row)
        for (int column = 0; column < table->model()->columnCount(); ++column)
            if (table->model()->index(row, column).data().toString() == name)
                return row;
    return -1;
}

void clickRow(QTableView* table, int row)
{
    const QModelIndex index = table->model()->index(row, 1);
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

struct Result {
    double best = 1e9;
    double memoryMb = 0;
};

Result openChat(QWhatsappPagedView& page, int big, int small)
{
    Result r;
    for (int run = 0; run < kRuns; ++run) {
        clickRow(page.m_table, small);
        settle();
        const double before = residentMb();
        r.best = std::min(r.best, seconds([&] {
            clickRow(page.m_table, big);
            settle();
        }));
        r.memoryMb = std::max(r.memoryMb, residentMb() - before);
    }
    return r;
}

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
    if (!testsupport::waitFor([&] { return !page.IsRunning(); }, 300000)) {
        std::fprintf(stderr, "the chat run did not end\n");
        return 1;
    }
    const int big = rowOf(page.m_table, "Talkative");
    const int small = rowOf(page.m_table, "Quiet");
    if (big < 0 || small < 0) {
        std::fprintf(stderr, "the chats are not listed\n");
        return 1;
    }

    const Result labels = makeLabels();
    const Result chat = openChat(page, big, small);
    const int bubbles = page.flowViewer()->flowView()->GetItemCount();
    if (bubbles != kMessages) {
        std::fprintf(stderr, "the chat shows %d bubbles, not %d\n", bubbles, kMessages);
        return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("chatview_vs_labels: %.2f\n", chat.best / labels.best);
    std::printf("chatview_memory_vs_labels: %.2f\n", chat.memoryMb / std::max(labels.memoryMb, 0.1));
    std::printf("chatview_peak_rss_mb: %.0f\n", usage.ru_maxrss / 1024.0);
    std::fprintf(stderr, "chat %.3f s, %.1f MB; labels %.3f s, %.1f MB\n", chat.best, chat.memoryMb, labels.best,
                 labels.memoryMb);
    return 0;
}
