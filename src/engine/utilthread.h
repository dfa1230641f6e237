#pragma once
// The worker-thread base of the recoverers: one POSIX worker per run and a
// mutex that doubles as the run's stop flag. The thread that starts a run
// (the GUI thread) holds the mutex for the whole run; stop() releases it,
// which is the stop request, and the worker sees it with StopRequested().

#include <atomic>
#include <pthread.h>

class QUtilThread {
public:
    QUtilThread();
    virtual ~QUtilThread();
    QUtilThread(const QUtilThread&) = delete;
    QUtilThread& operator=(const QUtilThread&) = delete;

    // The worker's body.
    virtual void OnExecute() = 0;

    // Ends the current worker: requests the stop, keeps the calling thread's
    // event loop turning until the worker has ended (its pending reports and
    // its end report get through) and joins it. True at once without a worker.
    // False, doing nothing, when called from inside a report that the worker
    // is waiting for: the worker could never end.
    bool stop();

    static void* ThreadProc(void* arg);

    // The thread-creation call, replaceable so that tests can make it fail.
    using ThreadCreator = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static void SetThreadCreator(ThreadCreator creator);

protected:
    // Worker side: the stop test, one try-lock, made before each row and each
    // carved record.
    bool StopRequested();

    // Takes the stop flag and starts a worker running OnExecute(); false when
    // the thread cannot be created (nothing is then held or started).
    bool StartWorker();

    // True while stop() must refuse (a report of this worker is being handled).
    virtual bool InsideOwnReport() const { return false; }
    // Called on the stopping thread after the worker has been joined.
    virtual void WorkerJoined() {}

    bool IsWorkerStarted() const { return m_started; }

    pthread_mutex_t mutex;
    pthread_t thread;

private:
    bool m_holding = false;   // this side holds mutex (the run may go on)
    bool m_started = false;   // thread is a started, not yet joined worker
    unsigned m_runId = 0;     // counts started workers
    std::atomic<bool> m_finished{false};
};
