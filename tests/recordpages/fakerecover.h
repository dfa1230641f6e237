/*
 * Answers the IRecoverBase calls from a public list that a test fills through add, so the records
 * are there without any run. The template arguments pair the record type with the kind that type()
 * reports, and the two aliases fix the pairs in use. The free functions build records to pass to
 * add.
 */
#pragma once
// A recoverer whose records the test writes directly: no worker, no database.

#include "recoverbase.h"
#include "recordlist.h"
#include "recoverchunks.h"

#include <string>

template <typename Record, RecoverType Kind>
class FakeRecover : public IRecoverBase {
public:
    // Stopping here comes before records is destroyed and while virtual calls still reach this
    // class.
    ~FakeRecover() override { stop(); }
    void OnExecute() override {}
    RecoverType type() override { return Kind; }
    using IRecoverBase::CalcCount;
    // Declaring this overload alone would hide the others of the base class, hence the using line.
    unsigned long long CalcCount(const char*) override { return 0; }
    unsigned long long GetItemCount() override { return records.size(); }
    IDataChunk* GetItem(unsigned long long index) override { return records.at(index); }
    void Serial(IBaseSerial*) override {}
    void DeSerial(IBaseSerial*) override {}

    Record* add(const Record& record) { return records.append(record); }
    void clear() { records.clear(); }

    RecordList<Record> records;
};

using FakeContacts = FakeRecover<CContactChunk, RECOVER_CONTACT>;
using FakeChats = FakeRecover<CWhatsappChunk, RECOVER_WHATSAPP>;

inline CContactChunk contact(const std::string& name, const std::string& id, const std::string& value,
                             bool deleted = false)
{
    CContactChunk record;
    record.name = name;
    record.id = id;
    record.number = value;
    record.displayNumber = value;
    record.deleted = deleted;
    return record;
}

inline CWhatsappChunk chat(const std::string& name, const std::string& address, bool deleted = false)
{
    CWhatsappChunk record;
    record.name = name;
    record.address = address;
    record.deleted = deleted;
    return record;
}
