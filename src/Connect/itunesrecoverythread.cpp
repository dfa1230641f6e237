#include "itunesrecoverythread.h"

#include "fileutil.h"
#include "qdevicemgr.h"

iTunesRecoveryThread::iTunesRecoveryThread(QObject* parent) : QThread(parent) {}

void iTunesRecoveryThread::run() {
    // The backup root of the user running the program, from HOME (a null
    // login name without a terminal must not end the scan).
    if (m_mgr)
        m_mgr->Search(GetAppDataPath().c_str());
    emit emitQDeviceMgr();
}
