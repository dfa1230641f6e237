/*
 * Bridges the C callbacks of the device layer to detector objects. Those callbacks carry no object
 * pointer here, so they go through two file-wide pointers: the event function and the current
 * detector. Each event then reaches OnCallback, which stores the handle and tells the observers.
 * Only one detector receives events at a time, the one constructed last.
 */
#include "detectios.h"

#include "mobiledevice.h"

#include <cstdio>

namespace {

int (*callback)(int code, long device) = nullptr;
CDetectIOS* g_detect = nullptr;

int fun(int code, long device)
{
    // The recovery registration is not undone by the destructor, so such an event can still arrive
    // when no detector exists; it is dropped here.
    if (!g_detect)
        return 0;
    return g_detect->OnCallback(code, device);
}

void notification(am_device_notification_callback_info* info, void*)
{
    if (callback)
        callback(static_cast<int>(info->msg), reinterpret_cast<long>(info->dev));
}

void am_dfuconnect(am_recovery_device* device)
{
    if (callback)
        callback(IOS_EVENT_DFU_ATTACHED, reinterpret_cast<long>(device));
}

void am_recoveryconnect(am_recovery_device* device)
{
    if (callback)
        callback(IOS_EVENT_RECOVERY_ATTACHED, reinterpret_cast<long>(device));
}

void am_recoverydisconnect(am_recovery_device* device)
{
    if (callback)
        callback(IOS_EVENT_DETACHED, reinterpret_cast<long>(device));
}

}  // namespace

CDetectIOS::CDetectIOS()
{
    // Set before subscribing, so that an event finds its detector.
    g_detect = this;
    IOSListener();
}

CDetectIOS::~CDetectIOS()
{
    // Ended here, before the application object can go: no event is
    // delivered to a detector that is gone.
    if (m_subscription)
        AMDeviceNotificationUnsubscribe(m_subscription);
    m_subscription = nullptr;
    // A newer detector may have taken the pointer over; it must keep it.
    if (g_detect == this)
        g_detect = nullptr;
}

int CDetectIOS::IOSListener()
{
    callback = fun;
    if (AMRestoreRegisterForDeviceNotifications(am_dfuconnect, am_recoveryconnect, nullptr,
                                                am_recoverydisconnect, 0, nullptr) != 0) {
        std::printf("register estore fun fail ");
        std::fflush(stdout);
        return -1;
    }
    // A repeated call replaces the earlier subscription, so that one arrival is not reported
    // twice.
    if (m_subscription) {
        AMDeviceNotificationUnsubscribe(m_subscription);
        m_subscription = nullptr;
    }
    if (AMDeviceNotificationSubscribe(notification, 0, 0, nullptr, &m_subscription) != 0) {
        m_subscription = nullptr;
        std::printf("register notification fun fail ");
        std::fflush(stdout);
        return -1;
    }
    std::printf("wait for iphone .. ");
    std::fflush(stdout);
    return 0;
}

int CDetectIOS::OnCallback(int code, long device)
{
    // Devices reached over Wi-Fi are not backed up.
    if (AMDeviceGetInterfaceType(reinterpret_cast<am_device*>(device)) == kAMDInterfaceWiFi)
        return 0;
    // Stored before the observers are told, because they fetch the handle through GetDevice. DFU
    // and recovery arrivals get this far too, but no observer is called for them.
    m_device = device;
    // Observers may change the list while being told: walk a copy.
    const std::vector<IDetectUsbCallback*> observers = m_observers;
    if (code == IOS_EVENT_DETACHED)
        for (IDetectUsbCallback* o : observers)
            o->OnRemovedDevice();
    else if (code == IOS_EVENT_ATTACHED)
        for (IDetectUsbCallback* o : observers)
            o->OnInsertDevice();
    return 0;
}
