// The memory a backup list costs when a backup's device name is 60 MB (the
// size a description file may reach) against one with a usual name, in the
// same run: each backup listed, its label put in the program's combo box,
// the popup measured and opened, offscreen.
//   hugename_list_rss_vs_usual: resident memory after the huge name's list
//     over that after the usual one's
//   hugename_list_extra_mb: the difference, in MB
#include "backupfixture.h"
#include "elidingcombobox.h"
#include "qdevicemgr.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool writeBackup(const std::string& root, const std::string& name)
{
    fixtures::Backup backup;
    backup.writeDatabases = false;
    backup.info.deviceName = name;
    return fixtures::writeBackup(root, backup);
}

// Lists the backup under root and opens the list as the window does; the
// resident memory afterwards, or -1.
double listAndOpen(const std::string& root)
{
    QDeviceMgr mgr;
    mgr.Search(root.c_str());
    if (mgr.GetDeviceCount() != 1)
        return -1;
    ElidingComboBox list;
    list.addItem(QString());
    list.addItem(QString::fromUtf8(mgr.GetDevice(0)->GetName().c_str()) + "'s iPhone 5   " +
                 QString::fromUtf8(mgr.GetDevice(0)->GetDate().c_str()));
    list.resize(420, 24);
    list.show();
    list.popupWidth();
    list.showPopup();
    QApplication::processEvents();
    const bool opened = list.view()->isVisible();
    list.hidePopup();
    return opened ? residentMb() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string base = dir.path().toStdString();
    if (!writeBackup(base + "/usual", "Anna's iPhone") || !writeBackup(base + "/huge", std::string(60 << 20, 'W')))
        return 1;
    const double usual = listAndOpen(base + "/usual");
    const double huge = listAndOpen(base + "/huge");
    if (usual <= 0 || huge <= 0) {
        std::fprintf(stderr, "a list did not open\n");
        return 1;
    }
    std::printf("hugename_list_rss_vs_usual: %.2f\n", huge / usual);
    std::printf("hugename_list_extra_mb: %.1f\n", huge - usual);
    return 0;
}
