/*
 * Gives the tests of the recoverer base a run whose records and reports are known beforehand.
 * OnExecute works on the worker thread: it appends to the record list, raises an atomic counter
 * and then reports, and the report reaches the callback on the GUI thread. The callback turns each
 * report into a short text such as "new 0/3", so a test can compare a whole run with one list.
 * Plain settings such as the record count must be set before the run starts, as the worker reads
 * them without a lock.
 */
#pragma once
// A recoverer over nothing: each run makes `records` contact records, with the
// stop test before each, and reports them; a recorder callback writes down
// every report it gets and checks it arrives on the GUI thread.

#include "recoverbase.h"
#include "recoverchunks.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <vector>

class FakeRecoverer : public IRecoverBase {
public:
    // The run has to end here, while the list and the OnExecute override still exist; in the base
    // destructor both would be gone. A refused stop() ends the loop instead of spinning for good.
    ~FakeRecoverer() override
    {
        while (IsWorkerStarted() && stop()) {
        }
    }

    void OnExecute() override
    {
        for (int i = 0; i < records; ++i) {
            if (StopRequested()) {
                stopsSeen.fetch_add(1);
                break;
            }
            CContactChunk record;
            record.owner = this;
            record.name = "contact " + std::to_string(i);
            // A std::list does not move its elements, so the pointer reported below stays valid
            // while later records are appended.
            items.push_back(record);
            // Raised before the report, so a test can see that the worker has reached it.
            produced.fetch_add(1);
            ReportNew(&items.back());
            if (growEach) {
                produced.fetch_add(1);
                ReportGrown();
            }
        }
        EndRun();
    }
    RecoverType type() override { return RECOVER_CONTACT; }
    unsigned long long CalcCount(const char*) override { return 0; }
    unsigned long long GetItemCount() override { return items.size(); }
    IDataChunk* GetItem(unsigned long long index) override
    {
        if (index >= items.size())
            return nullptr;
        auto it = items.begin();
        std::advance(it, index);
        return &*it;
    }
    void Serial(IBaseSerial*) override {}
    void DeSerial(IBaseSerial*) override {}

    using IRecoverBase::CalcCount;
    void DropRecords() override { items.clear(); }
    void RunNotStarted() override { notStarted = true; }

    void SetTotal(unsigned long long value) { total = value; }
    unsigned long long Total() const { return total; }

    int records = 3;
    bool growEach = false;
    bool notStarted = false;
    std::list<CContactChunk> items;
    std::atomic<int> produced{0};
    std::atomic<int> stopsSeen{0};
};

class Recorder : public IRecoverCallback {
public:
    void OnBegin() override { note("begin"); }
    void OnEnd() override
    {
        note("end");
        if (onEnd)
            onEnd();
    }
    void OnSize(RecoverType, unsigned long long size) override { note("size " + std::to_string(size)); }
    void OnReceive(RecoverType type, IDataChunk* chunk, unsigned long long index,
                   unsigned long long total) override
    {
        // A null chunk marks a record that grew, not a new one.
        note(std::string(chunk ? "new " : "grown ") + std::to_string(index) + "/" + std::to_string(total));
        if (type != RECOVER_CONTACT)
            wrongType = true;
        if (onReceive)
            onReceive(chunk, index);
    }
    void OnError(const char* msg) override { note(std::string("error ") + msg); }
    TNotifyResult OnNotify(TNotifyMode, const char* text) override
    {
        note(std::string("notify ") + text);
        return NOTIFY_OK;
    }

    void note(const std::string& what)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
        events.push_back(what);
    }

    std::vector<std::string> events;
    bool offGuiThread = false;
    bool wrongType = false;
    std::function<void(IDataChunk*, unsigned long long)> onReceive;
    std::function<void()> onEnd;
};
