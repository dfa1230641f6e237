// The recoverer base: runs and their reports, stopping, check counters,
// CalcCount and incYear.
#include "fakerecoverer.h"
#include "testsupport.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using testsupport::waitFor;
using Events = std::vector<std::string>;

namespace {

// Counts the ends and not just their presence, so a test with two runs can wait for the second. It
// reads the events on the GUI thread, where they are written, and needs no lock.
bool runEnded(const Recorder& r, int ends = 1)
{
    return std::count(r.events.begin(), r.events.end(), "end") >= ends;
}

// Spins without turning the event loop until the worker stands at a report.
bool waitProduced(FakeRecoverer& rec, int n)
{
    // Waits up to 20000 sleeps of one millisecond, about 20 seconds, then gives up with false.
    // Turning the event loop instead would deliver the very report the worker is meant to be
    // waiting in.
    for (int i = 0; i < 20000 && rec.produced.load() < n; ++i)
        QThread::msleep(1);
    return rec.produced.load() >= n;
}

}  // namespace

TEST(RecoverRun, ReportsArriveInOrderOnTheGuiThreadWhileTheWorkerWaits)
{
    FakeRecoverer rec;
    rec.records = 4;
    Recorder cb;
    bool workerRanAhead = false;
    cb.onReceive = [&](IDataChunk* chunk, unsigned long long index) {
        QThread::msleep(5);  // a worker that did not wait would run ahead now
        // The counter goes up just before each report, so at index 1 it must be exactly 2; a 3
        // would mean the worker had gone on during the handler.
        if (rec.produced.load() != int(index) + 1)
            workerRanAhead = true;
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(AsContact(chunk)->name, "contact " + std::to_string(index));
    };
    ASSERT_TRUE(rec.Parse("/nowhere.db", &cb));
    EXPECT_EQ(cb.events, Events{"begin"});  // begin is delivered inside Parse
    EXPECT_TRUE(rec.IsParsed());
    ASSERT_TRUE(waitFor([&] { return runEnded(cb); }));
    // The number after the slash is the total, which stays 0 as this run sets none.
    EXPECT_EQ(cb.events, (Events{"begin", "new 0/0", "new 1/0", "new 2/0", "new 3/0", "end"}));
    EXPECT_FALSE(workerRanAhead);
    EXPECT_FALSE(cb.offGuiThread);
    EXPECT_FALSE(cb.wrongType);
    EXPECT_EQ(rec.GetItemCount(), 4u);
}

TEST(RecoverRun, EveryReportIsDeliveredEvenPastTheTotal)
{
    // Live rows set the total; carved records run on past it and still arrive.
    struct Bounded : FakeRecoverer {
        void OnExecute() override
        {
            SetTotal(1);
            FakeRecoverer::OnExecute();
        }
        // OnExecute is overridden in this struct, so its own destructor has to end the run; by the
        // time the base's destructor runs, the override can no longer be reached.
        ~Bounded() override
        {
            while (IsWorkerStarted() && stop()) {
            }
        }
    } rec;
    rec.records = 3;
    rec.growEach = true;
    Recorder cb;
    rec.Parse("x", &cb);
    ASSERT_TRUE(waitFor([&] { return runEnded(cb); }));
    // A new report carries the index of its record, a grown report the number of records so far:
    // the first record gives "new 0/1" and then "grown 1/1". The total stays 1 throughout.
    EXPECT_EQ(cb.events, (Events{"begin", "new 0/1", "grown 1/1", "new 1/1", "grown 2/1", "new 2/1",
                                 "grown 3/1", "end"}));
}

TEST(RecoverRun, EmptyRunGivesBeginThenEnd)
{
    FakeRecoverer rec;
    rec.records = 0;
    Recorder cb;
    rec.Parse("x", &cb);
    ASSERT_TRUE(waitFor([&] { return runEnded(cb); }));
    EXPECT_EQ(cb.events, (Events{"begin", "end"}));
    // With nothing counted the state is "all", the same as for a recoverer that never ran.
    EXPECT_EQ(rec.GetRef(), CHECK_ALL);
}

TEST(RecoverRun, ParseWhileTheWorkerWaitsInsideAReport)
{
    FakeRecoverer rec;
    rec.records = 5;
    Recorder cb;
    rec.Parse("first", &cb);
    ASSERT_TRUE(waitProduced(rec, 1));  // the worker waits for its first report
    // Parse first ends the run in progress, which means delivering the report the worker waits in;
    // otherwise both threads would wait for each other.
    rec.Parse("second", &cb);
    // The first run's waiting report and its end come before the second begin.
    ASSERT_GE(cb.events.size(), 4u);
    EXPECT_EQ((Events(cb.events.begin(), cb.events.begin() + 4)),
              (Events{"begin", "new 0/0", "end", "begin"}));
    // The first run was released from its report, met the stop test before its second record and
    // left there, so one stop was seen.
    EXPECT_EQ(rec.stopsSeen.load(), 1);
    ASSERT_TRUE(waitFor([&] { return runEnded(cb, 2); }));
    EXPECT_EQ(cb.events.back(), "end");
    EXPECT_FALSE(cb.offGuiThread);
}

TEST(RecoverRun, StopWhileTheWorkerWaitsDeliversThatReportThenTheEnd)
{
    FakeRecoverer rec;
    rec.records = 5;
    Recorder cb;
    rec.Parse("x", &cb);
    ASSERT_TRUE(waitProduced(rec, 1));
    EXPECT_TRUE(rec.stop());
    EXPECT_EQ(cb.events, (Events{"begin", "new 0/0", "end"}));
    EXPECT_TRUE(rec.stop());  // a second stop returns at once
    // The report was delivered before the run ended, so its record is kept: stopping does not drop
    // records, Reset does.
    EXPECT_EQ(rec.GetItemCount(), 1u);
}

TEST(RecoverRun, DestroyingARunningRecovererEndsItsRun)
{
    // The callback has to outlive the recoverer, because deleting that delivers the waiting report
    // and the end to it.
    Recorder cb;
    auto* rec = new FakeRecoverer;
    rec->records = 1000;
    rec->Parse("x", &cb);
    ASSERT_TRUE(waitProduced(*rec, 1));
    delete rec;  // ASan finds a leaked or twice-freed adapter
    ASSERT_GE(cb.events.size(), 3u);
    EXPECT_EQ(cb.events.back(), "end");
    EXPECT_EQ(std::count(cb.events.begin(), cb.events.end(), "end"), 1);
}

TEST(RecoverRun, NeverRunRecoverer)
{
    FakeRecoverer rec;
    EXPECT_EQ(rec.GetRef(), CHECK_ALL);
    EXPECT_FALSE(rec.IsParsed());
    EXPECT_TRUE(rec.stop());
}

TEST(RecoverRun, ResetEndsTheRunAndDropsTheRecords)
{
    FakeRecoverer rec;
    rec.records = 100;
    Recorder cb;
    rec.Parse("x", &cb);
    ASSERT_TRUE(waitProduced(rec, 1));
    rec.Reset();
    EXPECT_FALSE(rec.IsParsed());
    EXPECT_EQ(rec.GetItemCount(), 0u);
    EXPECT_EQ(cb.events.back(), "end");
}

TEST(RecoverRun, ResetAlsoEndsARunStartedWhileItWaits)
{
    // Reset turns the event loop while it waits for the worker; a Parse
    // handled there starts a new run, which Reset must end before it drops
    // the records that run is appending to.
    FakeRecoverer rec;
    rec.records = 200;
    Recorder cb;
    rec.Parse("first", &cb);
    ASSERT_TRUE(waitProduced(rec, 1));
    // Both arrive as events, as a click and a queued signal would.
    QObject context;
    bool resetDone = false;
    // The order of the two calls matters: Reset is queued first, so Parse is handled while Reset
    // waits for the worker.
    QMetaObject::invokeMethod(&context, [&] {
        rec.Reset();
        resetDone = true;
    }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&context, [&] { rec.Parse("queued", &cb); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return resetDone; }));
    // Two begins show that the queued run really started, and two ends that Reset ended it as well
    // before dropping the records.
    EXPECT_EQ(std::count(cb.events.begin(), cb.events.end(), "begin"), 2);
    EXPECT_EQ(std::count(cb.events.begin(), cb.events.end(), "end"), 2);
    EXPECT_FALSE(rec.IsParsed());
    EXPECT_EQ(rec.GetItemCount(), 0u);
}

#ifdef QT_NO_DEBUG
TEST(RecoverRun, AHandlerMayNotStopOrRestartItsOwnWorker)
{
    FakeRecoverer rec;
    rec.records = 3;
    Recorder cb;
    std::vector<bool> answers;
    // During a handler the worker waits for that handler to return, so a stop() that waited for
    // the worker here would never finish. It is refused with false, and so is Parse, which would
    // have to stop the run first.
    cb.onReceive = [&](IDataChunk*, unsigned long long index) {
        if (index == 0) {
            answers.push_back(rec.stop());
            answers.push_back(rec.Parse("again", &cb));
            rec.Reset();  // refused as well: the records stay
            answers.push_back(rec.GetItemCount() == 1);
        }
    };
    cb.onEnd = [&] { answers.push_back(rec.stop()); };
    rec.Parse("x", &cb);
    ASSERT_TRUE(waitFor([&] { return runEnded(cb); }));
    // In order: stop and Parse refused, the one record still there after Reset, and stop refused
    // again in the end handler. The run then completes all three records.
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(cb.events, (Events{"begin", "new 0/0", "new 1/0", "new 2/0", "end"}));
}
#endif

#ifdef QT_NO_DEBUG
TEST(RecoverRun, TheBeginReportMayNotStartAnotherRun)
{
    FakeRecoverer rec;
    rec.records = 2;
    Recorder cb;
    // Starts as true, so the false expected below can come only from the refused Parse.
    bool nested = true;
    struct BeginParses : IRecoverCallback {
        FakeRecoverer* rec;
        Recorder* inner;
        bool* nested;
        void OnBegin() override
        {
            rec->Reset();  // what the pages do: allowed
            *nested = rec->Parse("inner", inner);
            // Passed on after the refused Parse, so a single "begin" is recorded; a nested run
            // would have added its own.
            inner->OnBegin();
        }
        void OnEnd() override { inner->OnEnd(); }
        void OnSize(RecoverType t, unsigned long long s) override { inner->OnSize(t, s); }
        void OnReceive(RecoverType t, IDataChunk* c, unsigned long long i, unsigned long long n) override
        {
            inner->OnReceive(t, c, i, n);
        }
        void OnError(const char* m) override { inner->OnError(m); }
        TNotifyResult OnNotify(TNotifyMode m, const char* t) override { return inner->OnNotify(m, t); }
    } outer;
    outer.rec = &rec;
    outer.inner = &cb;
    outer.nested = &nested;
    EXPECT_TRUE(rec.Parse("outer", &outer));
    EXPECT_FALSE(nested);
    ASSERT_TRUE(waitFor([&] { return runEnded(cb); }));
    EXPECT_EQ(cb.events, (Events{"begin", "new 0/0", "new 1/0", "end"}));
}
#endif

// Has the signature of pthread_create and fails as that does when resources run out, without
// making a thread.
int failingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(RecoverRun, AWorkerThatCannotStartStillEndsTheRun)
{
    FakeRecoverer rec;
    Recorder cb;
    QUtilThread::SetThreadCreator(&failingCreate);
    const bool started = rec.Parse("x", &cb);
    // The creator is shared by later runs, so the usual one is put back before the checks; the
    // second Parse below needs a real thread.
    QUtilThread::SetThreadCreator(nullptr);
    EXPECT_FALSE(started);
    // The callback still gets its end, so a caller waiting for one is not left hanging.
    EXPECT_EQ(cb.events, (Events{"begin", "end"}));
    EXPECT_TRUE(rec.notStarted);
    EXPECT_TRUE(rec.IsParsed());
    EXPECT_TRUE(rec.stop());
    // The next run works as usual.
    rec.Parse("x", &cb);
    ASSERT_TRUE(waitFor([&] { return runEnded(cb, 2); }));
}

TEST(CheckCounters, Table)
{
    FakeRecoverer rec;
    bool yes = true, no = false;
    struct Step {
        const char* what;
        std::function<void()> act;
        CheckState expect;
    };
    // The steps build on each other, so their order matters. Three checked and none unchecked give
    // "all"; unchecking one gives 2 and 1, "some"; checking it again restores 3 and 0. One more
    // check takes the unchecked count below zero, where it wraps to a large number and gives
    // "some".
    const std::vector<Step> steps = {
        {"nothing counted", [] {}, CHECK_ALL},
        {"three unchecked", [&] { rec.InitRef(no); rec.InitRef(no); rec.InitRef(no); }, CHECK_NONE},
        {"check all", [&] { rec.ResetRef(); rec.InitRef(yes); rec.InitRef(yes); rec.InitRef(yes); }, CHECK_ALL},
        {"uncheck one", [&] { rec.MoveRef(no); }, CHECK_SOME},
        {"check it again", [&] { rec.MoveRef(yes); }, CHECK_ALL},
        {"wrap below zero", [&] { rec.MoveRef(yes); }, CHECK_SOME},
        {"reset", [&] { rec.ResetRef(); }, CHECK_ALL},
        {"one each", [&] { rec.InitRef(yes); rec.InitRef(no); }, CHECK_SOME},
        {"uncount the unchecked", [&] { rec.DelRef(no); }, CHECK_ALL},
        {"uncount the checked too", [&] { rec.DelRef(yes); }, CHECK_ALL},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(rec.GetRef(), step.expect) << step.what;
    }
    // The stored check is separate from the counters: no step above changed it.
    EXPECT_EQ(rec.GetCheck(), CHECK_NONE);
    rec.SetCheck(CHECK_SOME);
    EXPECT_EQ(rec.GetCheck(), CHECK_SOME);
}

TEST(CalcCount, OneNumberQueries)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a); CREATE TABLE n(a); INSERT INTO n VALUES(1),(2),(3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    FakeRecoverer rec;
    struct Case {
        const char* sql;
        unsigned long long count;
        bool ok;
    };
    // A query that runs is a success even without a usable number: no row, NULL, plain text and -5
    // all give 0 with ok true, and '12abc' gives its leading 12. Text that cannot be prepared, as
    // with a missing table, sets ok to false.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM t", 0, true},
        {"SELECT COUNT(*) FROM n", 3, true},
        {"SELECT COUNT(*) FROM missing", 0, false},
        {"SELECT 'abc'", 0, true},
        {"SELECT '12abc'", 12, true},
        {"SELECT -5", 0, true},
        {"SELECT NULL", 0, true},
        {"SELECT a FROM t", 0, true},
        {"not sql", 0, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails the check.
        bool ok = !c.ok;
        EXPECT_EQ(rec.CalcCount(db, c.sql, &ok), c.count) << c.sql;
        EXPECT_EQ(ok, c.ok) << c.sql;
    }
    EXPECT_EQ(rec.CalcCount(db, "SELECT 7", nullptr), 7u);
    sqlite3_close(db);
}

TEST(IncYear, Table)
{
    struct Case {
        const char* in;
        int years;
        const char* out;
        bool result;
    };
    // The text before the first dash is read as the year, and as 0 when it is empty or no number:
    // "-05-01" plus 2 gives "2-05-01" and "abc-05" plus 3 gives "3-05". Without a dash the date
    // stays as it was and the result is false.
    const Case cases[] = {
        {"2013-05-01", 1, "2014-05-01", true},
        {"20130501", 1, "20130501", false},
        {"-05-01", 2, "2-05-01", true},
        {"abc-05", 3, "3-05", true},
        {"", 1, "", false},
    };
    for (const Case& c : cases) {
        std::string date = c.in;
        EXPECT_EQ(IRecoverBase::incYear(date, c.years), c.result) << c.in;
        EXPECT_EQ(date, c.out) << c.in;
    }
}
