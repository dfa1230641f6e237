#pragma once
// The recoverer of address-book contacts. A run reads the photos of the
// address-book images database, then every value row of the address book (one
// record per phone number, e-mail address or other value of a person), then
// adds the carved contacts of the analysis store, marked deleted, unless their
// number is too short or already present, also when the address book cannot
// be read. Every record is reported as it is appended; at the end the run
// stores the record count in QIZelUtil::s_contactCount.

#include <map>
#include <string>
#include <unordered_set>

#include "BackupAnalysis.h"
#include "recordlist.h"
#include "recoverbase.h"
#include "recoverchunks.h"

class CContactRecover : public IRecoverBase {
public:
    static const char kImageQuery[];
    static const char kCountQuery[];
    static const char kRowQuery[];

    CContactRecover() = default;
    ~CContactRecover() override;

    // The address-book images database read by the next run; empty reads no photos.
    void SetImageSqlite(std::string imagePath);

    void OnExecute() override;
    RecoverType type() override { return RECOVER_CONTACT; }
    using IRecoverBase::CalcCount;
    // Value rows in the address book at path; 0 when it cannot be read.
    unsigned long long CalcCount(const char* dbPath) override;
    unsigned long long GetItemCount() override;
    IDataChunk* GetItem(unsigned long long index) override;
    void Serial(IBaseSerial* writer) override;
    void DeSerial(IBaseSerial* reader) override;

    // The label column as text ("1" Moblie ... "9" Others, else Undefined).
    static std::string ExplainGenre(const std::string& label);
    // The row callback of the row query; ctx is the recoverer.
    static int sqlite3_callback(void* ctx, int argc, char** argv, char** names);

protected:
    void DropRecords() override;
    void RunNotStarted() override;

private:
    void ReadImages();
    void DropImages();
    int AddRow(int argc, char** argv, char** names);
    void MergeCarved();
    void Append(const CContactChunk& record);

    RecordList<CContactChunk> items;
    std::map<std::string, tagImageDatas> images;  // record id -> photo, owned here
    std::string imageDbPath;
    std::unordered_set<std::string> m_numbers;    // numbers of items, for the carved merge
    bool m_stopSeen = false;                      // worker only
};

class QContactAdapter {
public:
    // A carved contact as a deleted record (owner null); a null info gives an
    // empty record that is not marked deleted.
    static CContactChunk Info2Chunk(const ContactInfo* info);
};
