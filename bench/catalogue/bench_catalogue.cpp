// The catalogue's scan of a backup root against `find ROOT -name Info.plist`
// over the same tree, in the same run: 20 backups of 5,000 files each; and
// the file listing alone, to show where the scan's time goes.
#include "backupfixture.h"
#include "fileutil.h"
#include "qdevicemgr.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// With these values the tree holds 20 × 5,000 = 100,000 one-byte files, plus whatever the fixture
// writes for each backup. An odd round count gives the median a true middle sample.
constexpr int kBackups = 20;
constexpr int kFilesPerBackup = 5000;
constexpr int kRounds = 5;

// Returns false at the first failure, leaving a partial tree that main must not time.
bool writeTree(const std::string& root) {
    for (int b = 0; b < kBackups; ++b) {
        fixtures::Backup backup;
        backup.writeDatabases = false;
        // Hashing b gives each backup its own identifier of 40 hex digits, the same on every run.
        backup.info.uniqueIdentifier =
            QCryptographicHash::hash(QByteArray::number(b), QCryptographicHash::Sha1).toHex().toStdString();
        std::string folder, error;
        if (!fixtures::writeBackup(root, backup, &folder, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        for (int f = 0; f < kFilesPerBackup; ++f) {
            // The number runs on across backups, so no name repeats in the tree: backup 1 starts
            // at 5,000, where backup 0 ended at 4,999.
            QByteArray name = QCryptographicHash::hash(QByteArray::number(b * kFilesPerBackup + f),
                                                       QCryptographicHash::Sha1).toHex();
            int fd = ::open((folder + name.toStdString()).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, "x", 1) != 1)
                return false;
            ::close(fd);
        }
    }
    return true;
}

// Sorts its own copy, so the caller's samples keep their order. The vector must not be empty; five
// samples give v[2], while an even count would give the upper of the two middle ones.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/Backup";
    if (!dir.isValid() || !writeTree(root))
        return 1;
    std::string find = "find '" + root + "' -name Info.plist > /dev/null";
    std::vector<double> scan, listing, baseline;
    int listed = 0;
    // The three measurements take turns within each round, so a change in the machine's load or
    // file cache touches them all, and the median drops a slow first round.
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        // The baseline includes starting the shell and find, not only the walk.
        if (std::system(find.c_str()) != 0)
            return 1;
        baseline.push_back(double(t.nsecsElapsed()));
        t.restart();
        // A new manager each round, built inside the timed span, so no earlier result is reused.
        QDeviceMgr mgr;
        mgr.Search(root.c_str());
        scan.push_back(double(t.nsecsElapsed()));
        listed = mgr.GetDeviceCount();
        t.restart();
        std::vector<std::string> files;
        OverReadFiles(root.c_str(), files, "*.plist", true);
        listing.push_back(double(t.nsecsElapsed()));
    }
    // A scan that missed backups would look fast, so a wrong count in the last round prints no
    // ratio at all.
    if (listed != kBackups) {
        std::fprintf(stderr, "listed %d of %d backups\n", listed, kBackups);
        return 1;
    }
    std::printf("catalogue_vs_find: %.2f\n", median(scan) / median(baseline));
    // The part of the scan spent listing the tree (the rest is parsing).
    std::printf("catalogue_listing_vs_find: %.2f\n", median(listing) / median(baseline));
    return 0;
}
