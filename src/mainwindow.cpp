#include "mainwindow.h"

#include "aboutdialog.h"
#include "cdevicebackupuselib.h"
#include "contactinfowidget.h"
#include "itunesrecoverythread.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "pagesettings.h"
#include "qdevicemgr.h"
#include "signalslotconnect.h"
#include "skinpath.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace {

template <typename T>
void release(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

MainWindow::SourceChange::SourceChange(MainWindow* window) : m_window(window)
{
    ++m_window->m_sourceChanges;
    m_window->updateInputLock();
}

MainWindow::SourceChange::~SourceChange()
{
    --m_window->m_sourceChanges;
    m_window->updateInputLock();
    if (!m_window->m_deferred.empty())
        m_window->m_deferTimer->start(0);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(skinPath("/image/ICON.png")));
    setWindowTitle("Free Chatmend for Mac");
    // The rows fill the whole central widget; verticalLayoutWidget stays
    // behind empty.
    m_centralWidget->setLayout(m_layout);
    InitControl();
    InitBtn();
    InitMenu();
    InitConnect();
    setBtnChoose(BTN_CONNECT);
}

MainWindow::~MainWindow()
{
    // Nothing may reach the window while its pages stop below, since their
    // Stop() turns the event loop.
    m_closing = true;
    if (m_backupPollTimer)
        m_backupPollTimer->stop();
    m_deferTimer->stop();
    m_deferred.clear();
    disconnect(SignalSlotConnect::GetObj(), nullptr, this, nullptr);
    disconnect(m_comboBox, nullptr, this, nullptr);
    disconnect(m_connectCallback, nullptr, this, nullptr);
    disconnect(m_scanThread, nullptr, this, nullptr);
    // The workers read the analysis store and report to the pages: stop them
    // while every part of the window is still there.
    m_Contactwidget->Stop();
    m_whatsAppwidget->Stop();

    release(m_labHelpIcon);
    release(m_labHelpLink);
    release(m_actionAbout);
    release(m_actionHome);
    release(m_actionHelp);
    // The scan cannot be interrupted: its end is waited for.
    if (m_scanThread)
        m_scanThread->wait();
    release(m_scanThread);
    release(m_deviceMgr);
    if (m_movieWait)
        m_movieWait->stop();
    release(m_movieWait);
    release(m_connectCallback);
    g_DeviceBackup.BackupStop();
}

QPoint MainWindow::startPosition(QSize desktop, QSize window)
{
    return QPoint((desktop.width() - window.width()) / 2, (desktop.height() - 100 - window.height()) / 2);
}

QRect MainWindow::backupBand(int windowWidth)
{
    // Wide enough for a typical label, "Anna's iPhone's iPhone 5   2014-05-13 16:20:11";
    // a longer one is shortened in the box and shown whole in its list.
    const int width = 360;
    return QRect(windowWidth - 27 - width, 75, width, 25);
}

void MainWindow::InitControl()
{
    // Read once: the window repaints on every page switch.
    m_bands.bottom = QImage(skinPath("/image/BG_btn1.png"));
    m_bands.status = QImage(skinPath("/image/1_0_17.png"));
    m_bands.backup = QImage(skinPath("/image/BACKUP_BG.png"));
    m_labHelpLink = new QLabel(this);
    m_labHelpLink->setText(QString("<a href=\"mailto:%1\">Other questions? Tell us</a>")
                               .arg(QString::fromUtf8(pagesettings::kSupportAddress)));
    // Opened here rather than by the label, which keeps quiet when nothing opens it.
    connect(m_labHelpLink, &QLabel::linkActivated, this, [](const QString& link) { openUrlOrSay(QUrl(link)); });
    m_labHelpLink->resize(200, 20);
    m_labHelpLink->hide();

    m_labHelpIcon = new QLabel(this);
    m_labHelpIcon->setPixmap(QPixmap(skinPath("/image/message_icon.png")));
    m_labHelpIcon->resize(15, 14);
    m_labHelpIcon->hide();

    m_btnExport->setBtnImage(skinPath("/image/Export_btn.png"));
    m_whatsAppwidget->hide();
    m_Contactwidget->hide();
    m_tipsWidget->hide();
    m_labiOSInfo->hide();

    m_movieWait = new QMovie(skinPath("/image/loading_gray1.gif"));
    m_labwait->setMovie(m_movieWait);
    m_movieWait->start();

    m_comboBox->setStyleSheet(
        "QComboBox {background-color:transparent; border:1px solid rgb(190,190,190); border-radius:3px; padding-left:6px;}"
        // Entries in a dark grey: the designed light grey on white is too faint to read.
        "QComboBox:item {background-color:white;color:rgb(60,60,60)}"
        "QComboBox:item:selected {background-color:rgb(233,233,233);color:rgb(0,0,0)}");
    m_btnExport->hide();

    m_deferTimer = new QTimer(this);
    m_deferTimer->setSingleShot(true);
    connect(m_deferTimer, &QTimer::timeout, this, &MainWindow::runDeferred);
    installEventFilter(this);
}

void MainWindow::InitBtn()
{
    m_navigationBar->SetImageBackgroud(skinPath("/image/ICONS_BG.png"), false);
    m_btnChat->setBtnImage(skinPath("/image/btn_Chat.png"));
    m_btnContact->setBtnImage(skinPath("/image/btn_Contacts.png"));
    m_btnTips->setBtnImage(skinPath("/image/btn_Tips.png"));
}

void MainWindow::InitMenu()
{
    m_actionAbout = new QAction(QIcon(skinPath("/image/icon_about.png")), " About", this);
    m_actionHome = new QAction(QIcon(skinPath("/image/icon_home.png")), " Home", this);
    m_actionHelp = new QAction(QIcon(skinPath("/image/icon_help.png")), " Help", this);
    QMenu* menu = menuBar()->addMenu(tr("&Menu"));
    menu->addAction(m_actionAbout);
    menu->addAction(m_actionHome);
    menu->addAction(m_actionHelp);
}

void MainWindow::InitConnect()
{
    connect(m_actionAbout, SIGNAL(triggered()), this, SLOT(OnActionAbout()));
    connect(m_actionHome, SIGNAL(triggered()), this, SLOT(OnBtnHome()));
    connect(m_actionHelp, SIGNAL(triggered()), this, SLOT(onActionHelp()));
    connect(m_btnChat, SIGNAL(clicked()), this, SLOT(OnBtnChat()));
    connect(m_btnContact, SIGNAL(clicked()), this, SLOT(OnBtnContact()));
    connect(m_btnTips, SIGNAL(clicked()), this, SLOT(OnBtnTips()));
    connect(m_btnExport, SIGNAL(clicked()), this, SLOT(OnBtnExport()));
    // The relay's first use: it is made here, on the GUI thread, so the end
    // of a chat run arrives queued.
    connect(SignalSlotConnect::GetObj(), SIGNAL(signalRefreshView()), this, SLOT(SLotRefreshView()));

    m_scanThread = new iTunesRecoveryThread(nullptr);
    m_deviceMgr = new QDeviceMgr();
    m_scanThread->setQDeviceMgr(m_deviceMgr);
    // Connected before the start, so the end of the scan cannot be missed.
    connect(m_scanThread, SIGNAL(emitQDeviceMgr()), this, SLOT(InitDeviceMgr()));
    m_scanThread->start(QThread::InheritPriority);

    connect(m_comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(iTunesBackUpChange(int)));
    m_connectCallback = new ConnectCallback(nullptr);
    connect(m_connectCallback, SIGNAL(emitDeviceStateChange(tagDeviceState, void*)), this,
            SLOT(DeviceStateChange(tagDeviceState, void*)));
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The bands follow the navigation bar, which starts below the menu bar
    // that this platform draws inside the window.
    const int top = m_centralWidget->y();
    const auto draw = [&painter](const QRect& target, const QImage& picture) {
        painter.drawImage(target, picture, picture.rect());
    };
    draw(QRect(0, h - 59, w, 59), m_bands.bottom);
    draw(QRect(0, top + 72, w, 32), m_bands.status);
    if (!m_hideBackupBanner)
        draw(backupBand(w).translated(0, top), m_bands.backup);
}

void MainWindow::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // The help link and icon are the window's own children, placed below the
    // menu bar like the central widget's.
    const int top = m_centralWidget->y();
    m_labiOSInfo->move(w - 40 - m_labiOSInfo->width(), 77);
    m_labHelpLink->move(w - 50 - m_labHelpLink->width(), top + 77);
    m_labHelpIcon->move(w - 70 - m_labHelpLink->width(), top + 82);
    const QRect band = backupBand(w);
    m_comboBox->setGeometry(band);
    m_labwait->move(band.left() - 8 - m_labwait->width(), 78);
    // The status line reaches to the backup list.
    m_labstatu->setGeometry(20, m_navigationBar->height() + 9, band.left() - 8 - 20, m_labstatu->height());
}

void MainWindow::closeEvent(QCloseEvent*)
{
    qDebug() << "closeWindow____-------";
    emptyContactPhotos();
}

void MainWindow::OnBtnHome()
{
    openUrlOrSay(QUrl(QString::fromUtf8(pagesettings::kHomePage)));
}

void MainWindow::OnActionAbout()
{
    AboutDialog dialog;
    dialog.exec();
}

void MainWindow::onActionHelp()
{
    // fromLocalFile: a "#" or "?" in the folder's name stays part of the path.
    const QString page = QIZelUtil::getResourcePath() + "/Free Chatmend(Mac)-Zel/index.html";
    openUrlOrSay(QUrl::fromLocalFile(page));
}

bool MainWindow::isBusy() const
{
    return m_sourceChanges > 0 || QApplication::activeModalWidget() != nullptr;
}

bool MainWindow::deferWhileBusy(std::function<void()> call)
{
    if (!isBusy())
        return false;
    m_deferred.push_back(std::move(call));
    if (!m_deferTimer->isActive())
        m_deferTimer->start(kDeferRetryMs);
    return true;
}

void MainWindow::runDeferred()
{
    // Only what was queued before this round: a call queued again by a call
    // of this round waits for the next one, which the event loop runs first.
    for (size_t round = m_deferred.size(); round > 0 && !m_deferred.empty() && !m_closing; --round) {
        if (isBusy()) {
            m_deferTimer->start(kDeferRetryMs);
            return;
        }
        std::function<void()> call = std::move(m_deferred.front());
        m_deferred.pop_front();
        call();
    }
}

void MainWindow::retrySourceChange(std::function<void()> call)
{
    const unsigned seen = m_sourceEvents;
    m_deferred.push_back([this, seen, call] {
        if (seen != m_sourceEvents) {
            qDebug() << "source change not retried: a newer source event came";
            return;
        }
        call();
    });
    m_deferTimer->start(kDeferRetryMs);
}

void MainWindow::updateInputLock()
{
    const bool free = !isBusy();
    m_navigationBar->setEnabled(free);
    m_comboBox->setEnabled(free);
    m_btnExport->setEnabled(free);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
        updateInputLock();
        if (event->type() == QEvent::WindowUnblocked && !m_deferred.empty())
            m_deferTimer->start(0);
    }
    return QMainWindow::eventFilter(watched, event);
}
