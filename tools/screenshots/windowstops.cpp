// The main window's stops of the tour: the window driven through its states
// over the sample backups, with a scripted device (the fake device layer and
// backup library) for the connecting page.
#include "tour.h"

#include "backupfixture.h"
#include "backuplib_fake.h"
#include "izelutil.h"
#include "mainwindow.h"
#include "mobiledevice_fake.h"
#include "qpagedlistview.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QTableView>
#include <QTest>

namespace screenshots {

namespace {

const char kDeviceUdid[] = "5ca1ab1e5ca1ab1e5ca1ab1e5ca1ab1e5ca1ab1e";

// Polls done every 20 ms and tests it once more at the end. Only the nominal waits are counted, so
// slow events or a slow test can stretch the total beyond ms.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        Tour::wait(20);
    }
    return done();
}

// Skips entry 0 and returns the first match, or -1. The added "'s " closes the name: "Anna's
// iPhone" does not match an entry starting "Anna's iPhone 2's ".
int entryOf(QComboBox* list, const QString& name)
{
    for (int i = 1; i < list->count(); ++i)
        if (list->itemText(i).startsWith(name + "'s "))
            return i;
    return -1;
}

// Selects the named backup and waits until both counts have left -1 and neither list is still
// running. False means there is no such entry or the wait ran out.
bool pick(MainWindow& w, const QString& name)
{
    const int entry = entryOf(w.m_comboBox, name);
    if (entry < 1)
        return false;
    w.m_comboBox->setCurrentIndex(entry);
    return waitUntil([&] {
        return QIZelUtil::s_whatsappCount != -1 && QIZelUtil::s_contactCount != -1 &&
               !w.m_whatsAppwidget->IsRunning() && !w.m_Contactwidget->IsRunning();
    });
}

void clickRow(QTableView* table, int row)
{
    // visualRect is in viewport coordinates, so the click must go to the viewport, not to the
    // table.
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Tour::wait(300);
}

}  // namespace

void mainWindow(Tour& tour)
{
    const QString home = tour.scratch("home");
    // Clears what an earlier run left, so the list holds just the samples written below.
    QDir(home).removeRecursively();
    const std::string root = home.toStdString() + "/Library/Application Support/MobileSync/Backup";
    std::string error;
    if (!fixtures::writeSample(root, &error)) {
        tour.fail("main window: cannot write the sample backups: " + QString::fromStdString(error));
        return;
    }
    const QByteArray oldHome = qgetenv("HOME");
    // Set before the window is built, so that it looks for backups under the scratch home.
    qputenv("HOME", home.toUtf8());
    mdfake::reset();
    backuplibfake::reset();
    {
        // Lives in its own block so that the window is destroyed before HOME is put back.
        MainWindow w;
        w.resize(1000, 650);
        Tour::waitShown(&w);
        if (!waitUntil([&] { return w.m_backupListLoaded; }))
            tour.fail("main window: the backup list never filled");

        am_device* device = mdfake::addDevice(kDeviceUdid);
        // The values are in place before attach, so they are there as soon as the device is
        // announced.
        mdfake::setValue(device, "DeviceName", plist::Value::string("Anna's iPhone"));
        mdfake::setValue(device, "ProductType", plist::Value::string("iPhone5,2"));
        mdfake::setValue(device, "UniqueDeviceID", plist::Value::string(kDeviceUdid));
        mdfake::attach(device);
        // The backup starts once the plug-in has reached the window.
        waitUntil([&] { return w.followedDevice() == device; });
        backuplibfake::progress(40);
        if (!waitUntil([&] { return w.m_ConnectWidget->m_processBar->fillWidth() > 0; }))
            tour.fail("main window: the backup's progress never showed");
        tour.save("window-connecting-40", &w);
        mdfake::detach(device);
        // Lets the window drop the device before the list of backups is driven.
        waitUntil([&] { return w.m_sourceMode == -1; });

        w.m_comboBox->showPopup();
        Tour::wait(500);
        // The open list is a window of its own, so the whole screen is grabbed; save would also
        // raise and activate the main window.
        tour.saveScreen("window-list-open");
        w.m_comboBox->hidePopup();

        if (!pick(w, "Anna's iPhone"))
            tour.fail("main window: the sample backup gave no results");
        clickRow(w.m_whatsAppwidget->m_table, 0);
        tour.save("window-chats", &w);

        w.OnBtnContact();
        clickRow(w.m_Contactwidget->m_table, 0);
        tour.save("window-contact-card", &w);

        // A count of 0 ends the wait in pick just as a larger one does, since only -1 means not
        // yet known.
        if (!pick(w, "Empty iPhone"))
            tour.fail("main window: the empty backup gave no end of its runs");
        Tour::wait(300);
        tour.save("window-no-data", &w);

        w.OnBtnTips();
        tour.save("window-questions", &w);
        w.close();
    }
    qputenv("HOME", oldHome);
}

}  // namespace screenshots
