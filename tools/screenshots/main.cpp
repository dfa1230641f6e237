// Takes the screenshot tour into the folder given as the only argument and
// lists what it saved; exits non-zero when a stop failed or a picture is blank.
// Meant for a real X server with a window manager (scripts/screenshots).
#include "textsize.h"
#include "tour.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    textsize::install(app);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    screenshots::Tour tour(QString::fromLocal8Bit(argv[1]));
    for (const screenshots::Stop& stop : screenshots::stops()) {
        std::printf("screenshots: %s\n", stop.name);
        std::fflush(stdout);
        stop.run(tour);
    }
    for (const QString& line : tour.saved())
        std::printf("saved %s\n", qPrintable(line));
    for (const QString& line : tour.failures())
        std::fprintf(stderr, "FAILED %s\n", qPrintable(line));
    std::printf("%d pictures saved, %d failed\n", int(tour.saved().size()), int(tour.failures().size()));
    return tour.failures().isEmpty() ? 0 : 1;
}
