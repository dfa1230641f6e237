// The report adapter on its own and the refresh relay.
#include "fakerecoverer.h"
#include "recoveradapter.h"
#include "signalslotconnect.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using testsupport::waitFor;

// With a null callback every report has to be dropped at once. The worker calls DoReceive and
// DoSize while this thread sits in join, so a report that waited for this thread would never
// return and the test would hang rather than fail.
TEST(Adapter, WithoutTargetNothingIsSentOrCalled)
{
    auto* adapter = new QRecoverCallbackAdapter(nullptr, nullptr);
    std::thread worker([&] {
        // Blocking reports would hang this thread if they were emitted.
        adapter->DoReceive(RECOVER_CONTACT, nullptr, 0, 0);
        adapter->DoSize(RECOVER_CONTACT, 5);
    });
    worker.join();
    // 7 is a marker that can be told apart from a real answer. If it is still there after the
    // emit, nothing connected to notify wrote to the result.
    IRecoverCallback::TNotifyResult result = static_cast<IRecoverCallback::TNotifyResult>(7);
    emit adapter->notify({IRecoverCallback::NOTIFY_INFO, "q"}, result);
    EXPECT_EQ(int(result), 7);
    adapter->Finish();  // on its own thread: ends and deletes at once
}

TEST(Adapter, ForwardsEveryKindOfReport)
{
    // The recorder turns each callback call into one text, so a single vector shows both which
    // calls came and in what order. Building the adapter already adds "begin".
    Recorder cb;
    auto* adapter = new QRecoverCallbackAdapter(&cb, nullptr);
    EXPECT_EQ(cb.events, std::vector<std::string>{"begin"});
    emit adapter->error("bad");
    // The same marker as in the test above, but here the callback must replace 7 with NOTIFY_OK
    // through the reference the signal carries.
    IRecoverCallback::TNotifyResult result = static_cast<IRecoverCallback::TNotifyResult>(7);
    emit adapter->notify({IRecoverCallback::NOTIFY_INFO, "question"}, result);
    EXPECT_EQ(result, IRecoverCallback::NOTIFY_OK);
    CContactChunk record;
    bool workerDone = false;
    std::thread worker([&] {
        adapter->DoSize(RECOVER_CONTACT, 42);
        adapter->DoReceive(RECOVER_CONTACT, &record, 3, 9);
        adapter->Finish();
        workerDone = true;
    });
    // The wait has to come before the join. The worker's reports block until this thread handles
    // them, so joining first would leave both threads waiting for each other. Six events are the
    // three already recorded plus size, new and end.
    ASSERT_TRUE(waitFor([&] { return cb.events.size() == 6; }));
    worker.join();
    EXPECT_TRUE(workerDone);
    EXPECT_EQ(cb.events, (std::vector<std::string>{"begin", "error bad", "notify question", "size 42",
                                                   "new 3/9", "end"}));
    // Qt holds back deferred deletions until control returns to an event loop, so they are asked
    // for by type here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Relay, OneObjectOnTheGuiThreadWhoeverAsksFirst)
{
    SignalSlotConnect* fromWorker = nullptr;
    std::thread worker([&] { fromWorker = SignalSlotConnect::GetObj(); });
    worker.join();
    EXPECT_EQ(fromWorker, SignalSlotConnect::GetObj());
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());
}

TEST(Relay, RefreshSentFromAWorkerArrivesQueuedOnTheGuiThread)
{
    QObject receiver;
    int refreshes = 0;
    bool onGui = false;
    // The receiver serves as context object: the lambda runs in the receiver's thread, and the
    // connection goes when the receiver does, so the captured locals are not used after the test.
    QObject::connect(SignalSlotConnect::GetObj(), &SignalSlotConnect::signalRefreshView, &receiver, [&] {
        ++refreshes;
        onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    std::thread worker([] { SignalSlotConnect::GetObj()->SendSignalRefreshView(); });
    worker.join();
    // Reading the counter needs no lock: the worker has been joined, and this thread has not yet
    // processed its events.
    EXPECT_EQ(refreshes, 0);  // queued, not run on the worker
    ASSERT_TRUE(waitFor([&] { return refreshes == 1; }));
    EXPECT_TRUE(onGui);
}
