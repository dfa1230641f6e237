#include "signalslotconnect.h"

#include <QCoreApplication>
#include <QThread>

SignalSlotConnect::SignalSlotConnect(QObject* parent) : QObject(parent) {}

SignalSlotConnect* SignalSlotConnect::GetObj()
{
    // A function-local static is made once whatever thread comes first; it is
    // moved to the GUI thread so that queued deliveries to it work either way.
    static SignalSlotConnect* const relay = [] {
        auto* made = new SignalSlotConnect(nullptr);
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return relay;
}

void SignalSlotConnect::SendSignalRefreshView()
{
    emit signalRefreshView();
}
