/*
 * Owns the iOS detector and turns its observer calls into one Qt signal carrying the state and the
 * detector's current device handle.
 */
#include "connectcallback.h"

#include "detectUsb/detectusbfactor.h"

#include <QDebug>

ConnectCallback::ConnectCallback(QObject* parent)
    : QObject(parent)
{
    // Queued connections need the type registered by name to copy the argument.
    qRegisterMetaType<tagDeviceState>("tagDeviceState");
    m_detect = DetectUsbFactor::GetDetectUsb(USB_DEVICE_IOS);
    if (m_detect)
        m_detect->AddObserver(this);
}

ConnectCallback::~ConnectCallback()
{
    if (m_detect) {
        // The detector came from new in the factory, so it is deleted here.
        m_detect->ClearObserver();
        delete m_detect;
        m_detect = nullptr;
    }
}

void ConnectCallback::OnInsertDevice()
{
    qDebug() << "Connect.....";
    emit emitDeviceStateChange(CONNECT, reinterpret_cast<void*>(m_detect->GetDevice()));
}

void ConnectCallback::OnRemovedDevice()
{
    qDebug() << "DisConnect.....";
    emit emitDeviceStateChange(DIS_CONNECT, reinterpret_cast<void*>(m_detect->GetDevice()));
}
