#pragma once
// Delivery of device notifications to the thread that subscribed: events may
// be raised on any thread (libusbmuxd's listener, a test), and each one runs
// the subscriber's callback from that thread's event loop. Shared by the
// real layer and the fake.

#include "mobiledevice.h"

#include <functional>
#include <memory>

class QObject;

namespace mdrelay {

class Relay {
public:
    // Made on the subscribing thread.
    Relay(am_device_notification_callback callback, void* user, am_device_notification* subscription);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Any thread. Dropped once close() has begun.
    void post(am_device* device, unsigned int msg);
    // The subscribing thread: no callback runs after it returns.
    void close();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// Runs onAppExit once when the Qt application object goes away (registered
// at the first call; later calls replace the function).
void atApplicationExit(std::function<void()> onAppExit);

}  // namespace mdrelay
