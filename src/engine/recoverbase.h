#pragma once
// The abstract recoverer of one kind of record from one backup database.
// Parse starts a run on a worker thread; the worker reads the rows, merges the
// carved records and reports every new record to the callback on the GUI
// thread; the recoverer keeps the records of its last run (GetItemCount,
// GetItem), counts checked records for the check-all header and writes the
// checked ones to an export file (Save).
//
// For concrete recoverers:
// - OnExecute runs on the worker. It makes the stop test with StopRequested(),
//   reports with ReportNew / ReportGrown (batched), and as its last act calls EndRun(),
//   which delivers the end report (after the count has been stored).
// - Drop the records in DropRecords(), which Reset() calls once the worker
//   has ended; override Reset() only to add to it.
// - The destructor must call stop() first: the worker calls virtual functions.
// - Save and Unsave (recoversave.cpp) write the checked records through the
//   export writers.

#include "checkcounts.h"
#include "recoveradapter.h"
#include "recovertypes.h"
#include "serial.h"
#include "utilthread.h"

#include <QPointer>
#include <atomic>
#include <chrono>
#include <string>

struct sqlite3;

class IRecoverBase : public QUtilThread, public ISerialable {
public:
    IRecoverBase();
    ~IRecoverBase() override;

    void OnExecute() override = 0;
    virtual RecoverType type() = 0;
    // Starts a run over the database at path, reporting to callback. False
    // when refused (called from a report of this recoverer's own worker) or
    // when no worker could be started (the end report has then been sent).
    virtual bool Parse(const char* path, IRecoverCallback* callback);
    virtual bool IsParsed() { return parsed.load(); }
    virtual void Reset();
    virtual CheckState GetCheck() { return check; }
    virtual void SetCheck(CheckState state) { check = state; }
    virtual void ResetRef();
    virtual void InitRef(bool& checked);
    virtual void DelRef(bool& checked);
    virtual void MoveRef(bool& checked);
    virtual CheckState GetRef();
    virtual unsigned long long CalcCount(const char* dbPath) = 0;
    virtual unsigned long long GetItemCount() = 0;
    virtual IDataChunk* GetItem(unsigned long long index) = 0;
    // Writes the checked records to path with the writer its extension picks
    // (.txt .xml .xls .vcf, any case). False for another extension, a folder
    // that cannot be made or a file that cannot be written.
    virtual bool Save(const char* path, void* reserved = nullptr);
    virtual void Unsave();
    virtual void SetFromiOS(bool fromiOS) { m_fromiOS = fromiOS; }
    // The first cell of a one-number query, 0 on any error, an empty result
    // or a cell that does not begin with a digit; *ok tells errors apart.
    virtual unsigned long long CalcCount(sqlite3* db, const char* sql, bool* ok);

    // After a run: its database is a file that could not be opened, or whose
    // rows could not be read to their end (damaged, not SQLite, without the
    // tables or columns the query needs, refused by SQLite). Its records are
    // then the carved ones, beside any rows read before the failure.
    bool DatabaseUnreadable() const { return m_unreadable.load(); }

    // Adds years to the number before the first "-" of date.
    static bool incYear(std::string& date, int years);

protected:
    // Worker side: report a new record (with the next index) or the growth
    // of one already reported; end the run. Growth reports go out in batches:
    // one per kGrowthBatch grown records or per kGrowthInterval since the last
    // report, and one before the next new record and before the end report.
    void ReportNew(IDataChunk* chunk);
    void ReportGrown();
    void EndRun();
    // Sends the growth not yet reported. Call it before appending a new
    // record, so that a growth report never shows a record not yet reported.
    void FlushGrowth();
    static constexpr int kGrowthBatch = 1000;
    static constexpr std::chrono::milliseconds kGrowthInterval{50};

    // Worker side: opening or querying the run's database failed. A missing
    // database is no failure of this kind: it holds nothing to read.
    void DatabaseFailed();

    // Drops the records of the last run; the worker has ended.
    virtual void DropRecords() {}
    // Parse could not start a worker; the end report follows this call.
    virtual void RunNotStarted() {}

    bool InsideOwnReport() const override;
    void WorkerJoined() override;

    // Cleared by the worker when it meets a stop in the rows, read on the GUI thread.
    std::atomic<bool> parsed{false};
    CheckState check = CHECK_NONE;
    std::string path;
    QRecoverCallbackAdapter* adapter = nullptr;
    unsigned long long received = 0;
    unsigned long long total = 0;
    CheckCounts checks;
    IBaseSerial* serial = nullptr;

private:
    int m_pendingGrowth = 0;  // worker only: grown records not yet reported
    std::chrono::steady_clock::time_point m_lastReport;  // worker only
    QPointer<QRecoverCallbackAdapter> m_adapterGuard;  // GUI thread only
    bool m_fromiOS = false;
    bool m_parsing = false;  // inside Parse's begin report
    std::atomic<bool> m_unreadable{false};  // written by the worker, read after its end
};
