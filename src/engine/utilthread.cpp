#include "utilthread.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace {
QUtilThread::ThreadCreator g_createThread = &pthread_create;
}

void QUtilThread::SetThreadCreator(ThreadCreator creator)
{
    g_createThread = creator ? creator : &pthread_create;
}

QUtilThread::QUtilThread() : thread()
{
    pthread_mutex_init(&mutex, nullptr);
}

QUtilThread::~QUtilThread()
{
    while (m_started && stop()) {
    }
    pthread_mutex_destroy(&mutex);
}

void* QUtilThread::ThreadProc(void* arg)
{
    if (!arg)
        return nullptr;
    auto* self = static_cast<QUtilThread*>(arg);
    self->OnExecute();
    self->m_finished.store(true, std::memory_order_release);
    return nullptr;
}

bool QUtilThread::StartWorker()
{
    if (m_started)
        return false;  // one worker at a time; stop() the running one first
    pthread_mutex_lock(&mutex);
    m_holding = true;
    m_finished.store(false, std::memory_order_relaxed);
    if (g_createThread(&thread, nullptr, &QUtilThread::ThreadProc, this) != 0) {
        m_holding = false;
        pthread_mutex_unlock(&mutex);
        return false;
    }
    m_started = true;
    ++m_runId;
    return true;
}

bool QUtilThread::StopRequested()
{
    if (pthread_mutex_trylock(&mutex) != 0)
        return false;  // still held by the starting thread: go on
    pthread_mutex_unlock(&mutex);
    return true;
}

bool QUtilThread::stop()
{
    if (!m_started)
        return true;
    if (InsideOwnReport()) {
        // The worker waits for the very report being handled: it can take
        // no stop request before the handler returns.
        Q_ASSERT_X(false, "QUtilThread::stop", "called from a report of its own worker");
        return false;
    }
    if (m_holding) {
        m_holding = false;
        pthread_mutex_unlock(&mutex);
    }
    // Pending reports and the end report need this thread's event loop. An
    // event handled here may stop (and join) this worker itself, or even start
    // the next run; then this run is over for us.
    const unsigned run = m_runId;
    // sendPostedEvents too: called from inside a posted event, the glib
    // dispatcher does not run its posted-event source again for a report the
    // worker posted before that pass began, and the worker would wait for ever.
    while (m_started && m_runId == run && !m_finished.load(std::memory_order_acquire)) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (m_started && m_runId == run) {
        pthread_join(thread, nullptr);
        m_started = false;
        WorkerJoined();
    }
    return true;
}
