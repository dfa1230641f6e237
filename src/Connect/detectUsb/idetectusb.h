#pragma once
// Observers of USB device arrival and removal, and the detector they watch.

#include <vector>

enum tagUsbDeviceType {
    USB_DEVICE_NONE = 0,
    USB_DEVICE_IOS = 1,
    USB_DEVICE_ANDROID = 2,
    USB_DEVICE_OTHER = 3,
};

class IDetectUsbCallback {
public:
    virtual void OnInsertDevice() = 0;
    virtual void OnRemovedDevice() = 0;
    virtual void OnInstallDriveBegin() = 0;
    virtual void OnInstallDriveEnd() = 0;

protected:
    ~IDetectUsbCallback() = default;  // never deleted through this interface
};

class IDetectUsb {
public:
    virtual ~IDetectUsb() = default;

    // Appends the observer unless it is listed already.
    virtual void AddObserver(IDetectUsbCallback* observer);
    // Removes the first entry equal to observer; the others keep their order.
    virtual void RemoveObserver(IDetectUsbCallback* observer);
    virtual void ClearObserver();

    // The handle of the device of the last event that was not ignored; 0 before any.
    virtual long GetDevice() = 0;

protected:
    std::vector<IDetectUsbCallback*> m_observers;
};
