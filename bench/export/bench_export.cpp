// The .xls export of 100,000 chat messages against xlwt writing the same
// cells in the same run. Prints xls_export_speedup_vs_xlwt: <xlwt / ours>.
// Then the import of a 5.6 KB file whose last cell is (65535, 255): prints
// import_far_cell_peak_mb, the import's peak memory above what the process
// held before it (the 16,777,216 places it spans must not each cost memory).
#include "exportsource.h"
#include "testsupport.h"
#include "xlsFile.h"
#include "xlsinputs.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kChats = 100;
constexpr int kPerChat = 1000;

// The same texts as xlwt_reference.py makes.
void fill(ExportSource& source)
{
    char buf[128];
    for (int c = 0; c < kChats; ++c) {
        std::snprintf(buf, sizeof buf, "49151%07d@s.whatsapp.net", c);
        CWhatsappChunk& chat = source.addChat("Chat " + std::to_string(c), buf);
        for (int m = 0; m < kPerChat; ++m) {
            char when[32];
            std::snprintf(when, sizeof when, "2014-01-%02d %02d:%02d:%02d", 1 + m % 28, m % 24, m % 60,
                          (m * 7) % 60);
            std::snprintf(buf, sizeof buf, "message %d of chat %d, with a few more words", m, c);
            ExportSource::addMessage(chat, when, m % 2 ? "Sent" : "Received", buf);
        }
    }
}

double oursSeconds(ExportSource& source, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    if (!source.Save(path.c_str()))
        std::fprintf(stderr, "export failed\n");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double xlwtSeconds(const std::string& path)
{
    const std::string script = std::string(CHATMEND_SOURCE_DIR) + "/bench/export/xlwt_reference.py";
    std::string out;
    const std::string command = std::string(testsupport::debianPython()) + " '" + script + "' '" + path + "' " +
                                std::to_string(kChats) + " " + std::to_string(kPerChat);
    if (testsupport::runCommand(command, &out) != 0)
        return -1;
    return std::atof(out.c_str());
}

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Peak memory of importing the file above the memory held before it.
double importPeakMb(const std::string& path)
{
    std::ofstream("/proc/self/clear_refs") << "5";   // the peak starts again from now
    const long before = statusKb("VmRSS:");
    {
        xlsFile::XLSFile file(path, xlsFile::OPEN_EXISTING);
    }
    return (statusKb("VmHWM:") - before) / 1024.0;
}

void farCellImport(const testsupport::TempDir& dir)
{
    xlslib_core::workbook far;
    xlsinputs::farCell(far, 65535, 255);
    far.Dump(dir.file("far.xls"));
    std::printf("import_far_cell_peak_mb: %.1f\n", importPeakMb(dir.file("far.xls")));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TempDir dir;
    farCellImport(dir);   // first, while the heap holds nothing it could reuse
    ExportSource source(RECOVER_WHATSAPP);
    fill(source);

    // Each side at its best, sampled in turns so both meet the same load on a
    // shared machine: the fastest of our runs (each turn starts with one to
    // warm up again after Python) and of xlwt's, whose own timer leaves out
    // the interpreter's start.
    double ours = 1e9;
    double theirs = 1e9;
    for (int round = 0; round < 4; ++round) {
        for (int run = 0; run < 3; ++run)
            ours = std::min(ours, oursSeconds(source, dir.file("ours.xls")));
        const double t = xlwtSeconds(dir.file("xlwt.xls"));
        if (t < 0) {
            std::fprintf(stderr, "xlwt reference failed\n");
            return 1;
        }
        theirs = std::min(theirs, t);
    }
    std::fprintf(stderr, "ours %.1f ms, xlwt %.1f ms\n", ours * 1000, theirs * 1000);
    std::printf("xls_export_speedup_vs_xlwt: %.2f\n", theirs / ours);
    return 0;
}
