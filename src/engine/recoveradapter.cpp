#include "recoveradapter.h"

#include <QThread>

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
    emit this->size(new SizeData{type, size});
}

void QRecoverCallbackAdapter::DoReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                                        unsigned long long total)
{
    if (!target)
        return;
    emit receive(new ReceiveData{type, chunk, index, total});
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
    emit end();
    deleteLater();
}

void QRecoverCallbackAdapter::OnBegin()
{
    if (target)
        target->OnBegin();
}

void QRecoverCallbackAdapter::OnEnd()
{
    if (!target)
        return;
    ++m_delivering;
    target->OnEnd();
    --m_delivering;
}

void QRecoverCallbackAdapter::OnSize(SizeData* data)
{
    if (target && data) {
        ++m_delivering;
        target->OnSize(data->type, data->size);
        --m_delivering;
    }
    delete data;
}

void QRecoverCallbackAdapter::OnReceive(ReceiveData* data)
{
    if (!data)
        return;
    if (target) {
        ++m_delivering;
        target->OnReceive(data->type, data->chunk, data->index, data->total);
        --m_delivering;
    }
    delete data;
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
