#pragma once
// The iOS device detector: device notifications of the device layer turned
// into observer calls, on the thread that made the detector.

#include "idetectusb.h"

struct am_device_notification;

// Event codes of the detector's event function.
enum {
    IOS_EVENT_ATTACHED = 1,
    IOS_EVENT_DETACHED = 2,
    IOS_EVENT_DFU_ATTACHED = 4,
    IOS_EVENT_RECOVERY_ATTACHED = 5,
};

class CDetectIOS : public IDetectUsb {
public:
    // Subscribes at once; the events come from the event loop afterwards.
    CDetectIOS();
    ~CDetectIOS() override;

    long GetDevice() override { return m_device; }

    // The subscription: 0, or -1 when either registration failed.
    int IOSListener();
    // The event function's dispatch on this detector.
    int OnCallback(int code, long device);

private:
    long m_device = 0;
    am_device_notification* m_subscription = nullptr;
};
