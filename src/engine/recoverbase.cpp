#include "recoverbase.h"

#include <QCoreApplication>
#include <QEvent>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#include "fileutil.h"

IRecoverBase::IRecoverBase() = default;

IRecoverBase::~IRecoverBase()
{
    if (serial) {
        serial->Release();
        serial = nullptr;
    }
    while (IsWorkerStarted() && stop()) {
    }
}

bool IRecoverBase::Parse(const char* dbPath, IRecoverCallback* callback)
{
    if (InsideOwnReport() || m_parsing) {
        // From a report of this recoverer's own worker, or from the begin
        // report of a Parse still under way: either would wait on itself.
        Q_ASSERT_X(false, "IRecoverBase::Parse", "called from a report of its own run");
        return false;
    }
    // stop() turns the event loop; an event handled there may start a run.
    while (IsWorkerStarted()) {
        if (!stop())
            return false;
    }
    path = dbPath ? dbPath : "";
    m_unreadable = false;
    received = 0;
    total = 0;
    m_pendingGrowth = 0;
    m_lastReport = std::chrono::steady_clock::now();
    m_parsing = true;
    adapter = new QRecoverCallbackAdapter(callback, nullptr);  // delivers the begin report
    m_parsing = false;
    m_adapterGuard = adapter;
    parsed = true;
    if (StartWorker())
        return true;

    // No worker: end the run here so the page does not wait for ever.
    RunNotStarted();
    QRecoverCallbackAdapter* ending = adapter;
    adapter = nullptr;
    m_adapterGuard = nullptr;
    ending->Finish();
    return false;
}

void IRecoverBase::Reset()
{
    // stop() turns the event loop; an event handled there may start a run,
    // whose records must not be dropped under its worker.
    while (IsWorkerStarted()) {
        if (!stop())
            return;  // refused: a report of the running worker is being handled
    }
    parsed = false;
    m_unreadable = false;
    ResetRef();
    DropRecords();
}

void IRecoverBase::DatabaseFailed()
{
    m_unreadable = RegularFileExists(path.c_str());
}

void IRecoverBase::ResetRef() { checks.reset(); }
void IRecoverBase::InitRef(bool& checked) { checks.add(checked); }
void IRecoverBase::DelRef(bool& checked) { checks.remove(checked); }
void IRecoverBase::MoveRef(bool& checked) { checks.toggled(checked); }

CheckState IRecoverBase::GetRef()
{
    if (checks.all())
        return CHECK_ALL;
    return checks.none() ? CHECK_NONE : CHECK_SOME;
}

unsigned long long IRecoverBase::CalcCount(sqlite3* db, const char* sql, bool* ok)
{
    char** table = nullptr;
    int rows = 0;
    int columns = 0;
    char* error = nullptr;
    const int rc = sqlite3_get_table(db, sql, &table, &rows, &columns, &error);
    if (ok)
        *ok = rc == SQLITE_OK;
    unsigned long long count = 0;
    if (rc == SQLITE_OK && rows > 0 && columns > 0 && table && table[columns]) {
        const char* cell = table[columns];
        if (std::isdigit(static_cast<unsigned char>(cell[0])))
            std::sscanf(cell, "%llu", &count);
    }
    if (table)
        sqlite3_free_table(table);
    if (error)
        sqlite3_free(error);
    return count;
}

bool IRecoverBase::incYear(std::string& date, int years)
{
    const size_t dash = date.find('-');
    if (dash == std::string::npos)
        return false;
    const long long year = std::atoll(date.substr(0, dash).c_str()) + years;
    date = std::to_string(year) + date.substr(dash);
    return true;
}

void IRecoverBase::ReportNew(IDataChunk* chunk)
{
    FlushGrowth();
    if (adapter)
        adapter->DoReceive(type(), chunk, received, total);
    ++received;
    m_lastReport = std::chrono::steady_clock::now();
}

// Each report costs a round trip to the GUI thread, which is most of a large
// chat's reading time when every message sends one: growth is reported in
// batches, and always before the next new record and before the end.
void IRecoverBase::ReportGrown()
{
    ++m_pendingGrowth;
    if (m_pendingGrowth >= kGrowthBatch
        || std::chrono::steady_clock::now() - m_lastReport >= kGrowthInterval)
        FlushGrowth();
}

void IRecoverBase::FlushGrowth()
{
    if (m_pendingGrowth == 0)
        return;
    m_pendingGrowth = 0;
    if (adapter)
        adapter->DoReceive(type(), nullptr, received, total);
    m_lastReport = std::chrono::steady_clock::now();
}

void IRecoverBase::EndRun()
{
    FlushGrowth();
    if (adapter)
        adapter->Finish();
}

bool IRecoverBase::InsideOwnReport() const
{
    return m_adapterGuard && m_adapterGuard->IsDelivering();
}

void IRecoverBase::WorkerJoined()
{
    // The worker's last act asked for the adapter to be deleted on this
    // thread; do it now rather than at some later turn of the event loop.
    if (m_adapterGuard)
        QCoreApplication::sendPostedEvents(m_adapterGuard, QEvent::DeferredDelete);
    adapter = nullptr;
    m_adapterGuard = nullptr;
}
