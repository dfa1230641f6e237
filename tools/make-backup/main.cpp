// make-backup: writes fixture backups for trying the program by hand.
//   make-backup --sample ROOT   two devices' backups with chats, contacts,
//                               media and deleted records, an encrypted and
//                               an empty backup under ROOT
#include "backupfixture.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // The sample's pictures carry captions, and text needs a GUI application;
    // none of it is shown, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "--sample") != 0) {
        std::fprintf(stderr, "usage: %s --sample ROOT\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!fixtures::writeSample(argv[2], &error)) {
        std::fprintf(stderr, "make-backup: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample backups written under %s\n", argv[2]);
    return 0;
}
