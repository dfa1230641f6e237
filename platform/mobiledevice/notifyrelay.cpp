/*
 * Carries device events from whichever thread reports them to the thread that created the Relay,
 * by queueing calls on a QObject living there. The state is shared with the queued calls, so they
 * can outlive the Relay itself. Closing stops delivery, and one exit handler can be set to run
 * when the application object goes away.
 */
#include "notifyrelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace mdrelay {

struct Relay::Shared {
    std::mutex lock;
    QObject* target = nullptr;  // lives in the subscribing thread
    std::atomic<bool> closed{false};
    std::atomic<int> running{0};  // callbacks in progress on the subscribing thread
    am_device_notification_callback callback = nullptr;
    void* user = nullptr;
    am_device_notification* subscription = nullptr;
};

Relay::Relay(am_device_notification_callback callback, void* user, am_device_notification* subscription)
    : m_shared(std::make_shared<Shared>())
{
    // Created here so that it belongs to the constructing thread, which needs a running event loop
    // for callbacks to arrive.
    m_shared->target = new QObject;
    m_shared->callback = callback;
    m_shared->user = user;
    m_shared->subscription = subscription;
}

Relay::~Relay()
{
    close();
}

void Relay::post(am_device* device, unsigned int msg)
{
    std::shared_ptr<Shared> s = m_shared;
    // Held while queueing, so close() can't delete the target between the check and the call.
    std::lock_guard<std::mutex> guard(s->lock);
    if (s->closed || !s->target)
        return;
    QMetaObject::invokeMethod(s->target, [s, device, msg] {
        // Needed when close() ran inside a callback: the target then lives on for a while with
        // events still queued.
        if (s->closed)
            return;
        am_device_notification_callback_info info{device, msg, s->subscription};
        ++s->running;
        s->callback(&info, s->user);
        --s->running;
    }, Qt::QueuedConnection);
}

void Relay::close()
{
    QObject* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->closed = true;
        target = m_shared->target;
        m_shared->target = nullptr;
    }
    if (!target)
        return;
    // Deleting the target drops its pending events. From inside one of its
    // own callbacks the object is still in use: let the event loop delete it.
    if (m_shared->running > 0)
        target->deleteLater();
    else
        delete target;
}

namespace {
std::mutex g_exitLock;
std::function<void()>* g_onExit = nullptr;

void runExitHandler()
{
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> guard(g_exitLock);
        if (g_onExit) {
            fn = std::move(*g_onExit);
            delete g_onExit;
            g_onExit = nullptr;
        }
    }
    // Called without the lock, so the handler may itself call atApplicationExit.
    if (fn)
        fn();
}
}  // namespace

// Keeps one handler: a later call replaces the function but doesn't add the Qt routine a second
// time.
void atApplicationExit(std::function<void()> onAppExit)
{
    std::lock_guard<std::mutex> guard(g_exitLock);
    const bool first = g_onExit == nullptr;
    if (first)
        g_onExit = new std::function<void()>(std::move(onAppExit));
    else
        *g_onExit = std::move(onAppExit);
    if (first && QCoreApplication::instance())
        qAddPostRoutine(runExitHandler);
}

}  // namespace mdrelay
