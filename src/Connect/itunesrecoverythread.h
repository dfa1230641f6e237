#pragma once
// The thread that lists the iTunes backups of the logged-in user once, at
// start-up: it fills the catalogue it is given, then emits emitQDeviceMgr()
// (delivered queued to the main window, which reads the catalogue only then).

#include <QString>
#include <QThread>

class QDeviceMgr;

class iTunesRecoveryThread : public QThread {
    Q_OBJECT
public:
    explicit iTunesRecoveryThread(QObject* parent = nullptr);
    // Must be set before start(); not owned.
    void setQDeviceMgr(QDeviceMgr* mgr) { m_mgr = mgr; }

signals:
    void emitQDeviceMgr();
    void strings(QString text);

protected:
    void run() override;

private:
    QDeviceMgr* m_mgr = nullptr;
};
