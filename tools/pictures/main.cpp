// Writes the program's pictures and help page into the resource folder given
// as the only argument; run by the build.
#include "pictures.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Text needs the font database, which a GUI application brings.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    int failed = 0;
    for (const pictures::Picture& picture : pictures::allPictures()) {
        if (!pictures::writePicture(dir, picture)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(picture.name));
            ++failed;
        }
    }
    if (!pictures::writeHelpPage(dir)) {
        std::fprintf(stderr, "cannot write the help page\n");
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}
