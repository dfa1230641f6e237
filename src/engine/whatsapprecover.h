#pragma once
// The recoverer of WhatsApp chats. A run reads every live message row of the
// chat database into one chat record per chat address, then adds the carved
// WhatsApp messages of the analysis store as chats of their own, marked
// deleted (leaving out those equal to a live message of their chat), also
// when the database cannot be read; every new chat is reported as it is made,
// further messages as growth in batches. At its end the run stores the chat
// count in QIZelUtil::s_whatsappCount and sends the refresh signal.

#include <map>
#include <string>
#include <unordered_set>

#include "recordlist.h"
#include "recoverbase.h"
#include "recoverchunks.h"

class QSingleAnalysis;

class CWhatsappRecover : public IRecoverBase {
public:
    static const char kCountQuery[];
    static const char kRowQuery[];

    CWhatsappRecover() = default;
    ~CWhatsappRecover() override;

    void OnExecute() override;
    RecoverType type() override { return RECOVER_WHATSAPP; }
    using IRecoverBase::CalcCount;
    // Sessions in the chat database at path; 0 when it cannot be read.
    unsigned long long CalcCount(const char* dbPath) override;
    unsigned long long GetItemCount() override;
    IDataChunk* GetItem(unsigned long long index) override;
    void Serial(IBaseSerial* writer) override;
    void DeSerial(IBaseSerial* reader) override;

    // The direction column as a label: "1" Sent, "0" Received, else Unknown.
    static std::string ExplainFlag(const std::string& flag);

protected:
    void DropRecords() override;
    void RunNotStarted() override;

private:
    struct Row {
        std::string name, address, path;
        CMessageContext message;
    };
    enum class RowsEnd { Done, Stopped, Failed };
    // Reads the live rows: to their end, up to a stop request, or up to the
    // query's failure (no such tables or columns, a damaged file).
    RowsEnd ReadRows(sqlite3* db);
    void AddRow(Row row);
    std::unordered_set<std::string> LiveCopies(const QSingleAnalysis& store) const;
    void MergeCarved();
    void StoreCountAndRefresh(int count);

    RecordList<CWhatsappChunk> items;
    std::map<std::string, void*> sessions;  // live chat address -> record in items
};
