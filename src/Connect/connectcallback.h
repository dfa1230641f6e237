#pragma once
// The one observer of device detection: a device plugged in or removed
// becomes emitDeviceStateChange on the GUI thread, with the device's handle.

#include "detectUsb/idetectusb.h"

#include <QMetaType>
#include <QObject>

enum tagDeviceState {
    CONNECT = 0,
    DIS_CONNECT = 1,
    BACKUP_OVER = 2,
};
Q_DECLARE_METATYPE(tagDeviceState)

class ConnectCallback : public QObject, public IDetectUsbCallback {
    Q_OBJECT
public:
    // Starts device detection: events arrive from the event loop afterwards,
    // so a connection made right after construction misses none.
    explicit ConnectCallback(QObject* parent = nullptr);
    ~ConnectCallback() override;

    void OnInsertDevice() override;
    void OnRemovedDevice() override;
    void OnInstallDriveBegin() override {}
    void OnInstallDriveEnd() override {}

signals:
    void emitDeviceStateChange(tagDeviceState state, void* device);

private:
    IDetectUsb* m_detect = nullptr;
};
