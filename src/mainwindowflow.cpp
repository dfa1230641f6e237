// The flow from a source to results: a plugged-in device through its backup,
// or an iTunes backup picked from the list, to the analysis and the record
// pages' runs.

#include "mainwindow.h"

#include "SingleAnalysis.h"
#include "SingleiPhoneInfo.h"
#include "backupnames.h"
#include "cdevicebackupuselib.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "modelnames.h"
#include "pagesettings.h"
#include "qdevicemgr.h"

#include <QDebug>
#include <QTimer>

namespace {

// Flow states of iOSStateChanged.
enum { kStateDeviceConnected = 6, kStateStart = 7, kStateDeviceAnalysed = 99 };

// True only when all seven record counts are zero. analyseBackup asks this after DoFreeAnalysis,
// so one record left in any category is enough to put the new analysis off.
bool storeEmpty(const QSingleAnalysis* store)
{
    return store->GetContactsCount() == 0 && store->GetMessagesCount() == 0 && store->GetCallHistoryCount() == 0 &&
           store->GetSafariCount() == 0 && store->GetReminderCount() == 0 && store->GetNotesCount() == 0 &&
           store->GetWhatsCount() == 0;
}

void clearContactLists()
{
    QIZelUtil::Instance()->m_contactNames.clear();
    QIZelUtil::Instance()->m_contactPhones.clear();
}

}  // namespace

// Takes device events from the callback and the end of a backup from BackUpProcess. While the
// window is busy the same call, with its arguments, is queued and replayed later, so the checks
// below run against the state of that later moment.
void MainWindow::DeviceStateChange(tagDeviceState state, void* device)
{
    if (m_closing || deferWhileBusy([this, state, device] { DeviceStateChange(state, device); }))
        return;
    // Only the removal of the device the window follows means anything.
    if (state == DIS_CONNECT && device != m_device) {
        qDebug() << "DeviceStateChange DIS_CONNECT of a device not followed" << device;
        return;
    }
    // Counted only after the guards, so a queued or ignored event does not cancel a waiting retry.
    // If an analysis fails at count 4 and a backup is then picked, the count becomes 5 and the
    // retry that remembered 4 is dropped.
    ++m_sourceEvents;
    qDebug() << "000000000000000000";
    // The mode is 1 for a device, 0 for a picked iTunes backup and -1 for neither. Within mode 1
    // the handlers below choose the page themselves.
    if (m_sourceMode != 1)
        setBtnChoose(BTN_CONNECT);
    // Stored before the handlers run, because onBackupOver sets it back to CONNECT when its
    // analysis is put off.
    m_lastDeviceState = state;
    switch (state) {
    case CONNECT:
        onDeviceConnected(device);
        break;
    case DIS_CONNECT:
        onDeviceRemoved(device);
        break;
    case BACKUP_OVER:
        onBackupOver();
        break;
    }
}

// Reads the device's details first, since the backup is started under the identifier they contain.
// A backup that starts is then followed by the poll timer; one that does not ends in
// onBackupFailed.
void MainWindow::onDeviceConnected(void* device)
{
    m_sourceMode = 1;
    qDebug() << "DeviceStateChange  CONNECT";
    qDebug() << device;
    m_device = device;
    SingleiPhoneInfo* info = SingleiPhoneInfo::getInstance();
    info->setDevice(device);
    info->GetiPhoneInfo();
    const std::string udid = info->getUniqueDeviceID();
    const bool started = g_DeviceBackup.BackupStart(device, udid.c_str());
    // Made once and reused for later devices. Connecting the timeout again on each plug-in would
    // run BackUpProcess several times per tick.
    if (!m_backupPollTimer) {
        m_backupPollTimer = new QTimer(this);
        connect(m_backupPollTimer, SIGNAL(timeout()), this, SLOT(BackUpProcess()));
    }
    if (started) {
        QIZelUtil::s_BackupPath = QString::fromUtf8(g_DeviceBackup.GetBackup().c_str());
        m_backupPollTimer->start(kBackupPollMs);
    } else {
        // The backup object still answers for an earlier device: never poll
        // it, or that device's backup would show as this one's.
        qDebug() << "  BACKUP_OVER fail: the backup of" << QString::fromStdString(udid) << "did not start";
        m_backupPollTimer->stop();
        if (g_DeviceBackup.IsBackuping())
            g_DeviceBackup.BackupStop();
        QIZelUtil::s_BackupPath.clear();
    }
    iOSStateChanged(kStateDeviceConnected);
    m_ConnectWidget->setConnecting(started);
    // Must stay last: onBackupFailed goes back to the Start state and shows the backup list, which
    // kStateDeviceConnected would hide again if it ran afterwards.
    if (!started)
        onBackupFailed();
}

void MainWindow::onDeviceRemoved(void* device)
{
    qDebug() << "DeviceStateChange DIS_CONNECT";
    qDebug() << device;
    m_sourceMode = -1;
    // With the handle cleared, a second removal report for the same device no longer matches and
    // DeviceStateChange ignores it.
    m_device = nullptr;
    // An active timer means the backup's end has not been handled yet, so the backup is stopped
    // too. After a handled end the timer is already idle and BackupStop is not called.
    if (m_backupPollTimer && m_backupPollTimer->isActive()) {
        m_backupPollTimer->stop();
        g_DeviceBackup.BackupStop();
    }
    iOSStateChanged(kStateStart);
    setBtnChoose(BTN_CONNECT);
    m_ConnectWidget->setConnecting(false);
}

// Reads the details again, writes the device line, analyses the finished backup and feeds both
// pages. The handle is not needed here, which is why BackUpProcess and the retry can pass null.
void MainWindow::onBackupOver()
{
    m_sourceMode = 1;
    SingleiPhoneInfo* info = SingleiPhoneInfo::getInstance();
    info->GetiPhoneInfo();
    const std::string name = info->getName();
    const std::string type = info->getDeviceType();
    const std::string version = info->getIOSVersion();
    const std::string udid = info->getUniqueDeviceID();
    const std::string phone = info->getPhoneNumber();
    QIZelUtil::s_backupID = QString::fromUtf8(udid.c_str());
    qDebug() << QIZelUtil::s_backupID << "-------------------------------ID";
    writeDeviceLine(name, type, phone);

    const std::string folder = g_DeviceBackup.GetBackup();
    QIZelUtil::s_BackupPath = QString::fromUtf8(folder.c_str());
    qDebug() << "77" << folder.c_str();
    qDebug() << "77" << QString::fromUtf8(version.c_str());
    {
        // Stopping and refreshing the pages turns the event loop. While this object lives, device
        // events and list picks are queued instead of starting a second change in the middle of
        // this one.
        SourceChange change(this);
        if (!analyseBackup(folder, version)) {
            m_lastDeviceState = CONNECT;  // not analysed yet
            retrySourceChange([this] { DeviceStateChange(BACKUP_OVER, nullptr); });
            return;
        }
        qDebug() << "DeviceStateChange  BACKUP_OVER";
        iOSStateChanged(kStateDeviceAnalysed);
    }
    // Called after the block has closed, so this change no longer counts as busy when the results
    // are shown.
    showResultsOfNewSource();
}

// Untranslated, the name "Anna" and type "iPhone 5" give "Name: Anna's iPhone 5". The ID part is
// added only when a phone number is known.
void MainWindow::writeDeviceLine(const std::string& name, const std::string& type, const std::string& phone)
{
    const QString shownName = name.empty() ? tr("unknow") : QString::fromUtf8(name.c_str());
    QString suffix;
    if (!phone.empty())
        suffix = tr("   WhatsAppID:") + QString::fromUtf8(phone.c_str()) + QString::fromUtf8(pagesettings::kChatIdSuffix);
    m_labiOSInfo->setText(tr("Name: ") + shownName + tr("'s ") + QString::fromUtf8(type.c_str()) + suffix);
}

// The order is fixed: stop both runs, empty the store, check that it is empty, then fill it. If
// the contact page refuses to stop, the chat page is not asked. Callers answer false by queuing a
// retry.
bool MainWindow::analyseBackup(const std::string& folder, const std::string& iosVersion)
{
    // The workers read the store: it is emptied and refilled only once both
    // have ended, so no record of the earlier backup shows under this one.
    if (!m_Contactwidget->Stop() || !m_whatsAppwidget->Stop()) {
        qDebug() << "analysis put off: a record page's run did not stop";
        return false;
    }
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->DoFreeAnalysis();
    if (!storeEmpty(store)) {
        qDebug() << "analysis put off: the carved records of the earlier backup were not released";
        return false;
    }
    store->SetBackup(folder.c_str(), iosVersion.c_str());
    store->DoAnalysis();
    return true;
}

// The folder must end in "/", since the database names are appended directly. Call it only after
// analyseBackup has succeeded, when both earlier runs have ended. A page whose Reset fails is only
// logged, and its Refresh still runs.
void MainWindow::feedPages(const std::string& folder)
{
    // Only now: the earlier source's runs have ended, and the end of its
    // contact run adds the names it read.
    clearContactLists();
    // -1 until this pair's runs report: an earlier run's end says nothing.
    QIZelUtil::s_whatsappCount = -1;
    QIZelUtil::s_contactCount = -1;
    const std::string images = folder + backupnames::ADDRESS_BOOK_IMAGES;
    qDebug() << "image" << QString::fromUtf8(images.c_str());
    m_dbPath = folder + backupnames::ADDRESS_BOOK;
    if (!m_Contactwidget->Reset(m_dbPath.c_str()))
        qDebug() << "the contact page kept its records";
    m_Contactwidget->setImageSqlite(images);
    m_Contactwidget->Refresh();
    // The member serves both pages in turn, so afterwards it holds the path of the chat database.
    m_dbPath = folder + backupnames::WHATSAPP_CHATS;
    if (!m_whatsAppwidget->Reset(m_dbPath.c_str()))
        qDebug() << "the chat page kept its records";
    m_whatsAppwidget->Refresh();
}

void MainWindow::iOSStateChanged(int state, int)
{
    switch (state) {
    case kStateDeviceConnected:
        // Set before the list returns to entry 0. That change signals iTunesBackUpChange(0), which
        // in any mode but 1 would switch to the Start state and undo this one.
        m_sourceMode = 1;
        m_comboBox->hide();
        m_comboBox->setCurrentIndex(0);
        m_hideBackupBanner = true;
        // Also over the no-data page and Export of an earlier device's results.
        showConnectingPage();
        m_labiOSInfo->hide();
        m_labwait->hide();
        m_labstatu->setText(connectPrompt());
        // paintEvent reads m_hideBackupBanner, so the band behind the list disappears only once
        // the window is painted again.
        repaint();
        break;
    case kStateStart:
        setBtnChoose(BTN_CONNECT);
        m_sourceMode = -1;
        m_comboBox->show();
        m_hideBackupBanner = false;
        m_whatsAppwidget->hide();
        m_Contactwidget->hide();
        m_Contactwidget->clearInfowidget();
        m_tipsWidget->hide();
        m_ConnectWidget->show();
        m_labstatu->show();
        m_labstatu->setText(connectPrompt());
        m_labiOSInfo->hide();
        m_btnExport->hide();
        // Names and numbers gathered from the source just left must not carry over to the next
        // one.
        clearContactLists();
        repaint();
        break;
    case kStateDeviceAnalysed: {
        m_analysis = QSingleAnalysis::InstanceAnalysis();
        qDebug() << m_analysis->GetWhatsCount();
        // The kept backup folder comes without a final "/".
        feedPages(m_analysis->GetBackupFileFolder() + "/");
        break;
    }
    default:
        break;
    }
}

void MainWindow::BackUpProcess()
{
    // Under a dialog or a source change the tick is left to the next one:
    // the poll goes on until the window is free.
    if (m_closing || isBusy())
        return;
    // Shown before the end is tested, so the last value reaches the page too.
    const double progress = g_DeviceBackup.GetBackupProgress();
    qDebug() << progress;
    m_ConnectWidget->setProcess(progress);
    if (g_DeviceBackup.IsBackuping())
        return;
    // Stopped before the outcome is handled, because every later tick would find the backup ended
    // and report the same end again.
    m_backupPollTimer->stop();
    if (g_DeviceBackup.IsCompleted()) {
        qDebug() << "  BACKUP_OVER Success";
        DeviceStateChange(BACKUP_OVER, nullptr);
    } else {
        qDebug() << "  BACKUP_OVER fail";
        onBackupFailed();
    }
}

// m_device is kept, so unplugging this device later is still recognised as the removal of the
// followed one. The Start state is set first, as exec() returns only when the dialog is closed.
void MainWindow::onBackupFailed()
{
    m_ConnectWidget->setConnecting(false);
    iOSStateChanged(kStateStart);
    MessageDialog dialog;
    dialog.setText(tr("The device could not be backed up."), MessageError);
    dialog.exec();
}

void MainWindow::InitDeviceMgr()
{
    if (m_closing || deferWhileBusy([this] { InitDeviceMgr(); }))
        return;
    m_comboBox->clear();
    // The blank entry stands for no backup and shifts the rest by one: device 0 is list entry 1.
    // Being the first entry of an empty box it becomes current, which signals index 0 to
    // iTunesBackUpChange.
    m_comboBox->addItem(QString());
    for (int i = 0; i < m_deviceMgr->GetDeviceCount(); ++i) {
        QDeviceInfo* entry = m_deviceMgr->GetDevice(i);
        m_comboBox->addItem(QString::fromUtf8(entry->GetName().c_str()) + "'s " +
                            GetiOStype(QString::fromUtf8(entry->GetProductType().c_str())) + "   " +
                            QString::fromUtf8(entry->GetDate().c_str()));
    }
    m_backupListLoaded = true;
    m_labwait->hide();
}

void MainWindow::iTunesBackUpChange(int index)
{
    if (m_closing || deferWhileBusy([this, index] { iTunesBackUpChange(index); }))
        return;
    // QDeviceMgr::GetDevice would take a negative index for entry 0.
    if (index < 0 || index > m_deviceMgr->GetDeviceCount()) {
        // Clearing a filled list signals -1, which ends here. With three backups, entries 0 to 3
        // pass and 4 is turned away.
        qDebug() << "no backup at list entry" << index;
        return;
    }
    ++m_sourceEvents;
    if (index == 0) {
        // In mode 1 the list was put back to entry 0 because a device was connected, and that
        // state must stay.
        if (m_sourceMode != 1) {
            m_sourceMode = -1;
            iOSStateChanged(kStateStart);
        }
        return;
    }
    m_Contactwidget->clearInfowidget();
    m_whatsAppwidget->clearFlowpage();
    QDeviceInfo* entry = m_deviceMgr->GetDevice(index - 1);
    // A backup the program cannot read is refused before anything of it is
    // analysed: the Start state, then the notice.
    if (entry->IsLocked() || entry->IsModernLayout()) {
        const bool locked = entry->IsLocked();
        // Leaving the picked entry signals index 0 and re-enters this slot, which sets the Start
        // state before the dialog opens. A backup that is both locked and of the modern layout
        // gets the encryption notice.
        m_comboBox->setCurrentIndex(0);
        MessageDialog dialog;
        if (locked)
            dialog.setText(QString(), MessageEncrypted);
        else
            dialog.setText(tr("This backup was made by iOS 10 or later. Backups made by iOS 10 and later are not read."),
                           MessageError);
        dialog.exec();
        return;
    }
    const std::string folder = entry->GetPath();
    const std::string version = entry->GetProductVersion();
    qDebug() << "77" << QString::fromUtf8(folder.c_str());
    qDebug() << "77" << QString::fromUtf8(version.c_str());
    {
        SourceChange change(this);
        if (!analyseBackup(folder, version)) {
            // The retry keeps the list index, not the entry pointer, so the entry is looked up
            // afresh when it runs.
            retrySourceChange([this, index] { iTunesBackUpChange(index); });
            return;
        }
        QIZelUtil::s_BackupPath = QString::fromUtf8(folder.c_str());
        // Passed on without adding a "/", so GetPath() has to end in one, unlike the folder kept
        // by the analysis store.
        feedPages(folder);
    }
    // Changed only after success: while a put-off analysis waits for its retry, the mode still
    // describes the earlier source.
    m_sourceMode = 0;
    showResultsOfNewSource();
}
