// Page switching: which of the five pages shows, with the status line, the
// device line, the backup list and Export around it. The current page is the
// one whose navigation button is disabled.

#include "mainwindow.h"

#include "izelutil.h"
#include "messagedialog.h"
#include "qpagedlistview.h"

#include <QLabel>

namespace {

const char kSelectText[] = "Please select the items from the list to recover.";

}  // namespace

QString MainWindow::connectPrompt()
{
    return tr("Please connect your iOS device to computer or select iTunes Backup file from the drop-down list.");
}

void MainWindow::showConnectingPage()
{
    showHelpLink(false);
    m_whatsAppwidget->hide();
    m_Contactwidget->hide();
    m_tipsWidget->hide();
    m_noneDataWidget->hide();
    m_btnExport->hide();
    m_ConnectWidget->show();
}

QString MainWindow::resultsPrompt(ONbtnNo page) const
{
    if (m_sourceMode != 1)
        return tr(kSelectText);
    return page == BTN_CHAT ? tr("Scan successfully! You can select WhatsApp Messages from the list to recover.")
                            : tr("Scan successfully! You can select Contact(s) from the list to recover. ");
}

QString MainWindow::unreadableNote(ONbtnNo page) const
{
    if (page == BTN_CHAT && m_whatsAppwidget->DatabaseUnreadable())
        return tr("The WhatsApp database of this backup could not be read; only records recovered from its raw "
                  "bytes are shown.");
    if (page == BTN_CONTACT && m_Contactwidget->DatabaseUnreadable())
        return tr("The address book of this backup could not be read; only records recovered from its raw bytes "
                  "are shown.");
    return QString();
}

// The word on a database that could not be read shows over any list; the
// prompt to pick only over a list with rows.
void MainWindow::showListStatus(ONbtnNo page, int count)
{
    const QString note = unreadableNote(page);
    m_labstatu->setText(note.isEmpty() ? resultsPrompt(page) : note);
    m_labstatu->setVisible(count != 0 || !note.isEmpty());
}

// A source whose results are coming shows the chat page; the status line
// asks to pick from the list instead of asking for a source.
void MainWindow::showResultsOfNewSource()
{
    m_labstatu->setText(resultsPrompt(BTN_CHAT));
    setBtnChoose(BTN_CHAT);
}

// The link and its icon belong to the questions page: whatever replaces the
// page hides them.
void MainWindow::showHelpLink(bool shown)
{
    m_labHelpLink->setVisible(shown);
    m_labHelpIcon->setVisible(shown);
}

bool MainWindow::buttonFree(const QWidget* button)
{
    return button->isEnabledTo(button->parentWidget());
}

void MainWindow::setBtnChoose(ONbtnNo n)
{
    m_btnChat->setEnabled(n != BTN_CHAT);
    m_btnContact->setEnabled(n != BTN_CONTACT);
    m_btnTips->setEnabled(n != BTN_TIPS);
    m_whatsAppwidget->hide();
    m_Contactwidget->hide();
    m_tipsWidget->hide();
    m_ConnectWidget->hide();
    m_noneDataWidget->hide();
    m_btnExport->hide();
    if (n != BTN_TIPS)
        showHelpLink(false);
    if (n == BTN_CHAT || n == BTN_CONTACT) {
        showListOrNoData(n, n == BTN_CHAT ? m_whatsAppwidget->getItemCounts() : m_Contactwidget->getItemCounts());
        return;
    }
    m_tipsWidget->setVisible(n == BTN_TIPS);
    m_ConnectWidget->setVisible(n == BTN_CONNECT);
}

bool MainWindow::inResultsState() const
{
    return m_sourceMode == 0 || (m_sourceMode == 1 && m_lastDeviceState == BACKUP_OVER);
}

void MainWindow::SLotRefreshView()
{
    // During a source change only the stopped runs of the earlier source end.
    if (m_closing || m_sourceChanges > 0)
        return;
    if (deferWhileBusy([this] { SLotRefreshView(); }))
        return;
    if (!inResultsState() || !m_ConnectWidget->isHidden())
        return;
    ONbtnNo page = BTN_CHAT;
    int count = 0;
    if (!buttonFree(m_btnChat)) {
        // The chat counter is -1 only while this pair's chat run has not
        // ended: the signal came from a run that was replaced.
        if (QIZelUtil::s_whatsappCount == -1)
            return;
        count = QIZelUtil::s_whatsappCount;
    } else if (!buttonFree(m_btnContact)) {
        page = BTN_CONTACT;
        count = QIZelUtil::s_contactCount;
    } else {
        return;
    }
    showListOrNoData(page, count);
    showListStatus(page, count);
}

void MainWindow::showListOrNoData(ONbtnNo n, int count)
{
    QBasePagedView* page = n == BTN_CHAT ? static_cast<QBasePagedView*>(m_whatsAppwidget) : m_Contactwidget;
    // A database that could not be read is no sign of a source without records.
    const bool list = count != 0 || page->DatabaseUnreadable();
    m_btnExport->setVisible(count != 0);
    page->setVisible(list);
    m_noneDataWidget->setVisible(!list);
}

void MainWindow::OnBtnChat()
{
    showListPage(BTN_CHAT);
}

void MainWindow::OnBtnContact()
{
    showListPage(BTN_CONTACT);
}

void MainWindow::showListPage(ONbtnNo page)
{
    const bool chat = page == BTN_CHAT;
    showHelpLink(false);
    if (inResultsState()) {
        const bool device = m_sourceMode == 1;
        showListStatus(page, chat ? m_whatsAppwidget->getItemCounts() : m_Contactwidget->getItemCounts());
        m_labiOSInfo->setVisible(device);
        m_comboBox->setVisible(!device);
        m_hideBackupBanner = device;
        setBtnChoose(page);
    } else if (m_sourceMode == -1) {
        m_labstatu->setText(connectPrompt());
        m_labstatu->show();
        m_comboBox->show();
        // The animation runs until the list has been filled.
        m_labwait->setVisible(!m_backupListLoaded);
        m_hideBackupBanner = false;
        m_btnExport->hide();
        setBtnChoose(BTN_CONNECT);
    } else {
        // A device backup runs or has failed: the connecting page stays, and
        // the navigation buttons keep their state.
        m_labstatu->setText(connectPrompt());
        m_labstatu->show();
        m_comboBox->hide();
        m_labwait->hide();
        m_hideBackupBanner = true;
        showConnectingPage();
    }
    repaint();
}

void MainWindow::OnBtnTips()
{
    m_labstatu->setText(tr("WhatsApp Tips-Frequently asked questions about WhatsApp have solutions here."));
    m_labstatu->show();
    m_labiOSInfo->hide();
    showHelpLink(true);
    m_comboBox->hide();
    m_hideBackupBanner = true;
    m_labwait->hide();
    m_btnExport->hide();
    setBtnChoose(BTN_TIPS);
    repaint();
}

void MainWindow::OnBtnExport()
{
    if (!m_whatsAppwidget->isHidden())
        m_whatsAppwidget->Recovery();
    else
        m_Contactwidget->Recovery();
}

void MainWindow::updateOK()
{
    const int chats = m_whatsAppwidget->getItemCounts();
    const int contacts = m_Contactwidget->getItemCounts();
    QString message;
    if (m_sourceMode == 0 || m_sourceMode == 1) {
        const bool device = m_sourceMode == 1;
        if (chats != 0 && contacts != 0) {
            m_labstatu->show();
            m_labstatu->setText(device ? tr("Scan successfully! You can select WhatsApp Messages from the list to recover.")
                                       : tr("Please select the items from the list to recover. "));
        } else if (chats == 0 && contacts == 0) {
            m_labstatu->hide();
            message = device ? tr("Oops! No WhatsApp Messages and Contacts in this iOS device!  ")
                             : tr("Oops! No WhatsApp Messages and Contacts in this backup file! ");
        } else {
            m_labstatu->setVisible(!m_Contactwidget->isHidden());
            m_labstatu->setText(tr(kSelectText));
            if (chats == 0)
                message = device ? tr("Oops! No WhatsApp Messages in this iOS device!  ")
                                 : tr("Oops! No WhatsApp Messages in this backup file! ");
            else
                message = device ? tr("Oops! No Contacts in this iOS device! ") : tr("Oops! No Contacts in this backup file! ");
        }
        if (message.isEmpty())
            return;
    }
    MessageDialog dialog;
    dialog.setText(message, MessageNoData);
    dialog.exec();
}

void MainWindow::InitOver()
{
    m_ConnectWidget->hide();
    m_Contactwidget->hide();
    m_tipsWidget->hide();
    m_whatsAppwidget->show();
    m_whatsAppwidget->refreshModel();
    if (m_sourceMode == 1)
        m_labiOSInfo->show();
    m_btnExport->show();
    showHelpLink(false);
    m_labstatu->show();
    m_labstatu->setText(tr("Scanning, please wait..."));
}

void MainWindow::iOSInfo(QString text)
{
    m_labiOSInfo->setText(text);
}
