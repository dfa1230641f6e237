#pragma once
// Carries a worker's reports to the GUI thread. One adapter per run: Parse
// creates it on the GUI thread (its begin report reaches the target at once),
// the worker reports through DoReceive and ends the run with Finish(). The
// receive, size and end reports are blocking queued: the worker waits at each
// until the GUI thread has handled it.

#include "recovertypes.h"

#include <QObject>
#include <string>

class QRecoverCallbackAdapter : public QObject {
    Q_OBJECT
public:
    struct SizeData {
        RecoverType type;
        unsigned long long size;
    };
    struct ReceiveData {
        RecoverType type;
        IDataChunk* chunk;
        unsigned long long index;
        unsigned long long total;
    };
    struct NotifyData {
        IRecoverCallback::TNotifyMode mode;
        std::string text;
    };

    QRecoverCallbackAdapter(IRecoverCallback* target, QObject* parent);
    ~QRecoverCallbackAdapter() override;

    // Worker side. With no target they emit nothing and return at once.
    virtual void DoSize(RecoverType type, unsigned long long size);
    virtual void DoReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                           unsigned long long total);

    // Ends the run: delivers the end report and disposes of the adapter, which
    // must not be used afterwards. From a worker, the end report is blocking
    // and the adapter is deleted later on its own thread; on the adapter's own
    // thread (a run that never started) both happen at once.
    void Finish();

    // True while a blocking report is being handled by the target, that is
    // while the worker waits for it. GUI thread only.
    bool IsDelivering() const { return m_delivering > 0; }

signals:
    void begin();
    void end();
    void size(QRecoverCallbackAdapter::SizeData* data);
    void receive(QRecoverCallbackAdapter::ReceiveData* data);
    void error(const char* msg);
    void notify(QRecoverCallbackAdapter::NotifyData data, IRecoverCallback::TNotifyResult& result);

private slots:
    void OnBegin();
    void OnEnd();
    void OnSize(QRecoverCallbackAdapter::SizeData* data);
    void OnReceive(QRecoverCallbackAdapter::ReceiveData* data);
    void OnError(const char* msg);
    void OnNotify(QRecoverCallbackAdapter::NotifyData data, IRecoverCallback::TNotifyResult& result);

private:
    IRecoverCallback* target;
    int m_delivering = 0;
};
