#pragma once
// The program's one window. It follows a plugged-in device through its
// backup and the analysis of that backup, or analyses an iTunes backup picked
// from the list, points the chat and contact pages at the backup's databases
// and switches between its pages (connecting, chats, contacts, no data,
// questions). The flow from a source to results lives in mainwindowflow.cpp,
// the page switching in mainwindowpages.cpp.
//
// Stop() and Refresh() of a record page and every modal dialog turn the event
// loop, so a device event, a poll tick or a second pick can arrive in the
// middle of a source change or under a dialog. Such arrivals are queued again
// until the window is free, and the navigation buttons, the backup list and
// Export are disabled meanwhile.

#include <QImage>
#include <QMainWindow>
#include <deque>
#include <functional>
#include <string>

#include "connectcallback.h"
#include "ui_mainwindow.h"

class QAction;
class QLabel;
class QMovie;
class QTimer;
class QDeviceMgr;
class QSingleAnalysis;
class iTunesRecoveryThread;

enum ONbtnNo { BTN_CONNECT = 0, BTN_CHAT = 1, BTN_CONTACT = 2, BTN_TIPS = 3 };

class MainWindow : public QMainWindow, public Ui::MainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where main places a window of size window on a desktop of size desktop:
    // centred across, 50 pixels above the centre (halves truncate toward 0).
    static QPoint startPosition(QSize desktop, QSize window);
    // Where the backup list and the band behind it lie, in the central
    // widget's coordinates: one rectangle, so the band shows no empty end.
    static QRect backupBand(int windowWidth);

    // The poll of the device backup, every 500 ms while one runs.
    static constexpr int kBackupPollMs = 500;
    // How soon an arrival queued while the window was busy is tried again.
    static constexpr int kDeferRetryMs = 50;

    // True while a source change runs or a modal dialog is open.
    bool isBusy() const;
    // The handle of the device the window follows (null when none).
    void* followedDevice() const { return m_device; }

public slots:
    void iOSStateChanged(int state, int ignored = 0);
    void OnBtnExport();
    void OnBtnHome();
    void OnActionAbout();
    void onActionHelp();
    void OnBtnChat();
    void OnBtnContact();
    void OnBtnTips();
    void InitOver();
    void iOSInfo(QString text);
    void InitDeviceMgr();
    void iTunesBackUpChange(int index);
    void updateOK();
    void DeviceStateChange(tagDeviceState state, void* device);
    void BackUpProcess();
    void setBtnChoose(ONbtnNo n);
    void SLotRefreshView();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Modal dialogs opening and closing over the window lock and free its input.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString resultsPrompt(ONbtnNo page) const;
    // The status line's word on a list page whose database could not be
    // read; empty when it was read.
    QString unreadableNote(ONbtnNo page) const;
    // The status line over list page (BTN_CHAT or BTN_CONTACT) with count rows.
    void showListStatus(ONbtnNo page, int count);
    void showResultsOfNewSource();
    void showListOrNoData(ONbtnNo page, int count);
    void InitControl();
    void InitBtn();
    void InitMenu();
    void InitConnect();

    // Marks a source change for its lifetime (nested ones count).
    class SourceChange {
    public:
        explicit SourceChange(MainWindow* window);
        ~SourceChange();
        SourceChange(const SourceChange&) = delete;
        SourceChange& operator=(const SourceChange&) = delete;

    private:
        MainWindow* m_window;
    };
    // Queues call for when the window is free; false (nothing queued) when
    // it is free now.
    bool deferWhileBusy(std::function<void()> call);
    void runDeferred();
    // Disables the navigation, the backup list and Export while busy.
    void updateInputLock();
    // Tries a failed source change again later, unless another source event
    // has come in the meantime.
    void retrySourceChange(std::function<void()> call);

    // Stops both record pages, empties the analysis store and carves folder;
    // false, with nothing carved, when a page or the store refused.
    bool analyseBackup(const std::string& folder, const std::string& iosVersion);
    // Points both record pages at the databases in folder (which ends in "/")
    // and starts their runs.
    void feedPages(const std::string& folder);
    void onDeviceConnected(void* device);
    void onDeviceRemoved(void* device);
    void onBackupOver();
    // A device backup that could not start or did not complete: the list
    // is usable again and the user is told.
    void onBackupFailed();
    void writeDeviceLine(const std::string& name, const std::string& type, const std::string& phone);
    // Results of an iTunes backup, or of a finished device backup.
    bool inResultsState() const;
    // The navigation button's own state, whatever the lock does to its parent.
    static bool buttonFree(const QWidget* button);
    static QString connectPrompt();
    void showHelpLink(bool shown);
    // The connecting page alone, the navigation buttons left as they are.
    void showConnectingPage();
    // The navigation slots' shared body; page is BTN_CHAT or BTN_CONTACT.
    void showListPage(ONbtnNo page);

public:
    int m_sourceMode = -1;
    QLabel* m_labHelpLink = nullptr;
    QLabel* m_labHelpIcon = nullptr;
    std::string m_dbPath;
    QSingleAnalysis* m_analysis = nullptr;
    QAction* m_actionAbout = nullptr;
    QAction* m_actionHome = nullptr;
    QAction* m_actionHelp = nullptr;
    QDeviceMgr* m_deviceMgr = nullptr;
    iTunesRecoveryThread* m_scanThread = nullptr;
    QMovie* m_movieWait = nullptr;
    bool m_hideBackupBanner = false;
    struct Bands {
        QImage bottom;  // behind Export
        QImage status;  // behind the status line
        QImage backup;  // behind the backup list
    } m_bands;
    bool m_backupListLoaded = false;
    QTimer* m_backupPollTimer = nullptr;
    tagDeviceState m_lastDeviceState = DIS_CONNECT;
    ConnectCallback* m_connectCallback = nullptr;

private:
    void* m_device = nullptr;        // the device plugged in last, until its removal
    int m_sourceChanges = 0;         // source changes under way (nested count)
    unsigned m_sourceEvents = 0;     // source events handled so far
    bool m_closing = false;
    std::deque<std::function<void()>> m_deferred;
    QTimer* m_deferTimer = nullptr;
};
