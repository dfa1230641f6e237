#include "recoveradapter.h"

#include <QThread>

// A blocking report hands the worker's records to the GUI thread and back
// through a semaphore inside Qt Core, which ThreadSanitizer cannot see (Qt is
// not instrumented). The hand-over is told to it here, at both ends of every
// report, so that it still sees each real race around the reports.
#if defined(__SANITIZE_THREAD__)
#define CHATMEND_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CHATMEND_TSAN 1
#endif
#endif

#ifdef CHATMEND_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace {

// The sending side before it emits, the receiving side as it returns.
void handOver(void* channel)
{
#ifdef CHATMEND_TSAN
    __tsan_release(channel);
#else
    (void)channel;
#endif
}

// The receiving side as it starts, the sending side after the emit returned.
void takeOver(void* channel)
{
#ifdef CHATMEND_TSAN
    __tsan_acquire(channel);
#else
    (void)channel;
#endif
}

}  // namespace

QRecoverCallbackAdapter::QRecoverCallbackAdapter(IRecoverCallback* target, QObject* parent)
    : QObject(parent), target(target)
{
    connect(this, &QRecoverCallbackAdapter::begin, this, &QRecoverCallbackAdapter::OnBegin);
    connect(this, &QRecoverCallbackAdapter::end, this, &QRecoverCallbackAdapter::OnEnd,
            Qt::BlockingQueuedConnection);
    connect(this, &QRecoverCallbackAdapter::size, this, &QRecoverCallbackAdapter::OnSize,
            Qt::BlockingQueuedConnection);
    connect(this, &QRecoverCallbackAdapter::receive, this, &QRecoverCallbackAdapter::OnReceive,
            Qt::BlockingQueuedConnection);
    connect(this, &QRecoverCallbackAdapter::error, this, &QRecoverCallbackAdapter::OnError);
    connect(this, &QRecoverCallbackAdapter::notify, this, &QRecoverCallbackAdapter::OnNotify);
    emit begin();
}

QRecoverCallbackAdapter::~QRecoverCallbackAdapter()
{
    target = nullptr;
}

void QRecoverCallbackAdapter::DoSize(RecoverType type, unsigned long long size)
{
    if (!target)
        return;
    auto* data = new SizeData{type, size};
    handOver(this);
    emit this->size(data);
    takeOver(this);
}

void QRecoverCallbackAdapter::DoReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                                        unsigned long long total)
{
    if (!target)
        return;
    auto* data = new ReceiveData{type, chunk, index, total};
    handOver(this);
    emit receive(data);
    takeOver(this);
}

void QRecoverCallbackAdapter::Finish()
{
    if (QThread::currentThread() == thread()) {
        // No worker ever ran: a blocking report to our own thread would wait
        // for itself.
        OnEnd();
        delete this;
        return;
    }
    handOver(this);
    emit end();
    takeOver(this);
    deleteLater();
}

void QRecoverCallbackAdapter::OnBegin()
{
    if (target)
        target->OnBegin();
}

void QRecoverCallbackAdapter::OnEnd()
{
    takeOver(this);
    if (target) {
        ++m_delivering;
        target->OnEnd();
        --m_delivering;
    }
    handOver(this);
}

void QRecoverCallbackAdapter::OnSize(SizeData* data)
{
    takeOver(this);
    if (target && data) {
        ++m_delivering;
        target->OnSize(data->type, data->size);
        --m_delivering;
    }
    delete data;
    handOver(this);
}

void QRecoverCallbackAdapter::OnReceive(ReceiveData* data)
{
    takeOver(this);
    if (data && target) {
        ++m_delivering;
        target->OnReceive(data->type, data->chunk, data->index, data->total);
        --m_delivering;
    }
    delete data;
    handOver(this);
}

void QRecoverCallbackAdapter::OnError(const char* msg)
{
    if (target)
        target->OnError(msg);
}

void QRecoverCallbackAdapter::OnNotify(NotifyData data, IRecoverCallback::TNotifyResult& result)
{
    if (target)
        result = target->OnNotify(data.mode, data.text.c_str());
}
