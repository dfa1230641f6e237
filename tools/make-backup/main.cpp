// make-backup: writes fixture backups for trying the program by hand.
//   make-backup --sample ROOT   two devices' backups with chats, contacts,
//                               media and deleted records under ROOT
#include "backupfixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // Qt's image writers need an application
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
