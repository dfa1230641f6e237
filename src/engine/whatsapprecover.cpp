#include "whatsapprecover.h"

#include <pthread.h>
#include <sqlite3.h>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "SingleAnalysis.h"
#include "izelutil.h"
#include "signalslotconnect.h"
#include "stringconverter.h"

const char CWhatsappRecover::kCountQuery[] = "select count(ZCONTACTJID) from ZWACHATSESSION";
const char CWhatsappRecover::kRowQuery[] =
    "select ZWAMESSAGE.[Z_PK], ZMEDIALOCALPATH as path, ZISFROMME as flags,ZMESSAGETYPE as type, "
    "strftime('%m-%d-%Y %H:%M:%S',datetime(substr(ZSTANZAID, 1, 10),'unixepoch','localtime')) as "
    "datetime, ZLASTMESSAGEDATE, ZCONTACTJID as address, ZPARTNERNAME as name, ZTEXT as text from "
    "ZWAMESSAGE, ZWACHATSESSION on (ZWAMESSAGE.ZFROMJID = ZWACHATSESSION.ZCONTACTJID or "
    "ZWAMESSAGE.ZTOJID = ZWACHATSESSION.ZCONTACTJID) left join ZWAMEDIAITEM on "
    "ZWAMEDIAITEM.[ZMESSAGE] = ZWAMESSAGE.[Z_PK] order by ZWAMESSAGE.[Z_PK]";

namespace {

std::string utf8Of(const wchar_t* text)
{
    return text ? CStringConverter::Unicode2Utf8(std::wstring(text)) : std::string();
}

bool eitherContains(const std::string& a, const std::string& b)
{
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

// A carved chat and the index of its messages by date, for the duplicate test:
// a message is a duplicate when an earlier one of its chat has a date that
// contains or is contained in its date, and likewise a text. While all dates
// of the chat and the new one have one length, containment of two non-empty
// dates is equality, so only the messages of that date and those without a
// date need the text test; otherwise every message is tried.
class CarvedChat {
public:
    explicit CarvedChat(CWhatsappChunk* chat) : m_chat(chat) {}

    CWhatsappChunk* chat() const { return m_chat; }

    bool IsDuplicate(const std::string& date, const std::string& text) const
    {
        if (date.empty() || !SameDateLength(date))
            return AnyMatches(m_chat->messages.begin(), m_chat->messages.end(), date, text);
        return TextMatches(date, text) || TextMatches(std::string(), text);
    }

    void Add(const CMessageContext& message)
    {
        m_chat->messages.push_back(message);
        const CMessageContext* added = &m_chat->messages.back();
        m_byDate[added->datetime].push_back(added);
        if (added->datetime.empty())
            return;
        if (m_dateLength == 0)
            m_dateLength = added->datetime.size();
        else if (m_dateLength != added->datetime.size())
            m_mixedLengths = true;
    }

private:
    bool SameDateLength(const std::string& date) const
    {
        return !m_mixedLengths && (m_dateLength == 0 || m_dateLength == date.size());
    }

    bool TextMatches(const std::string& date, const std::string& text) const
    {
        auto found = m_byDate.find(date);
        if (found == m_byDate.end())
            return false;
        for (const CMessageContext* message : found->second) {
            if (eitherContains(message->text, text))
                return true;
        }
        return false;
    }

    template <typename It>
    static bool AnyMatches(It first, It last, const std::string& date, const std::string& text)
    {
        for (; first != last; ++first) {
            if (eitherContains(first->datetime, date) && eitherContains(first->text, text))
                return true;
        }
        return false;
    }

    CWhatsappChunk* m_chat;
    std::unordered_map<std::string, std::vector<const CMessageContext*>> m_byDate;
    size_t m_dateLength = 0;  // of the non-empty dates, 0 while there is none
    bool m_mixedLengths = false;
};

}  // namespace

CWhatsappRecover::~CWhatsappRecover()
{
    while (IsWorkerStarted() && stop()) {
    }
}

void CWhatsappRecover::OnExecute()
{
    pthread_setname_np(pthread_self(), "WhatsAppRecover");
    if (!adapter) {
        StoreCountAndRefresh(0);
        return;
    }
    QIZelUtil::s_whatsappCount = -1;
    DropRecords();
    m_stopSeen = false;

    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        total = CalcCount(db, kCountQuery, nullptr);
        sqlite3_exec(db, kRowQuery, &CWhatsappRecover::sqlite3_callback, this, &error);
        // A damaged database is when carved messages matter most: merge them
        // after any failure of the query, only not after a stop.
        if (!m_stopSeen)
            MergeCarved();
    }
    StoreCountAndRefresh(static_cast<int>(items.size()));
    sqlite3_free(error);
    sqlite3_close(db);
    EndRun();
}

void CWhatsappRecover::StoreCountAndRefresh(int count)
{
    QIZelUtil::s_whatsappCount = count;
    SignalSlotConnect::GetObj()->SendSignalRefreshView();
}

void CWhatsappRecover::RunNotStarted()
{
    StoreCountAndRefresh(0);
}

int CWhatsappRecover::sqlite3_callback(void* context, int count, char** values, char** names)
{
    if (!context)
        return 0;
    return static_cast<CWhatsappRecover*>(context)->AddRow(count, values, names);
}

int CWhatsappRecover::AddRow(int count, char** values, char** names)
{
    if (StopRequested()) {
        parsed = false;
        m_stopSeen = true;
        return 1;
    }
    std::string name, address, path;
    CMessageContext message;
    for (int i = 0; i < count; ++i) {
        const char* value = values[i];
        const char* column = names[i];
        if (!value || !column)
            continue;
        if (!std::strcmp(column, "name"))
            name = value;
        else if (!std::strcmp(column, "address"))
            address = value;
        else if (!std::strcmp(column, "flags"))
            message.flags = ExplainFlag(value);
        else if (!std::strcmp(column, "text"))
            message.text = value;
        else if (!std::strcmp(column, "datetime"))
            message.datetime = value;
        else if (!std::strcmp(column, "path"))
            path = value;
        else if (!std::strcmp(column, "type"))
            message.type = value;
    }
    if (message.text.empty())
        message.text = path;
    if (message.text.empty())
        return 0;  // neither text nor media: no message
    message.displayText = message.text;

    auto known = sessions.find(address);
    if (known != sessions.end()) {
        static_cast<CWhatsappChunk*>(known->second)->messages.push_back(std::move(message));
        ReportGrown();
        return 0;
    }
    CWhatsappChunk chat;
    chat.owner = this;
    chat.index = static_cast<unsigned int>(items.size());
    chat.name = name;
    chat.address = address;
    chat.path = path;
    chat.messages.push_back(std::move(message));
    CWhatsappChunk* added = items.append(chat);
    sessions.emplace(address, added);
    ReportNew(added);
    return 0;
}

void CWhatsappRecover::MergeCarved()
{
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    auto reading = store->LockForReading();
    std::map<std::string, CarvedChat> carved;
    for (int i = 0; i < store->GetWhatsCount(); ++i) {
        const WhatsAppInfo* info = store->GetWhatsAppInfo(i);
        if (!info)
            continue;
        if (StopRequested())
            return;
        CMessageContext message;
        message.text = info->text ? info->text : "";
        if (message.text.empty())
            continue;
        message.displayText = message.text;
        message.datetime = utf8Of(info->date);
        const std::string name = info->name ? info->name : "";
        const std::string jid = utf8Of(info->jid);

        auto known = carved.find(jid);
        if (known == carved.end()) {
            CWhatsappChunk chat;
            chat.owner = this;
            chat.deleted = true;
            chat.index = static_cast<unsigned int>(items.size());
            chat.name = name;
            chat.address = jid;
            CWhatsappChunk* added = items.append(chat);
            carved.emplace(jid, CarvedChat(added)).first->second.Add(message);
            ReportNew(added);
            continue;
        }
        CarvedChat& chat = known->second;
        const bool duplicate = chat.IsDuplicate(message.datetime, message.text);
        if (chat.chat()->name.empty() && !name.empty())
            chat.chat()->name = name;
        if (duplicate)
            continue;
        chat.Add(message);
        ReportGrown();
    }
}

std::string CWhatsappRecover::ExplainFlag(const std::string& flag)
{
    if (flag == "1")
        return "Sent";
    if (flag == "0")
        return "Received";
    return "Unknown";
}

unsigned long long CWhatsappRecover::CalcCount(const char* dbPath)
{
    sqlite3* db = nullptr;
    unsigned long long count = 0;
    if (dbPath && sqlite3_open_v2(dbPath, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        count = CalcCount(db, kCountQuery, nullptr);
    sqlite3_close(db);
    return count;
}

unsigned long long CWhatsappRecover::GetItemCount()
{
    return items.size();
}

IDataChunk* CWhatsappRecover::GetItem(unsigned long long index)
{
    return items.at(index);
}

void CWhatsappRecover::DropRecords()
{
    sessions.clear();
    items.clear();
}

void CWhatsappRecover::Serial(IBaseSerial* writer)
{
    if (!writer)
        return;
    writer->WriteItemBegin("Messages", -1);
    for (const CWhatsappChunk& chat : items) {
        if (!chat.checked)
            continue;
        writer->WriteItemBegin("Item", -1);
        writer->WriteString_Property("Name", chat.name.c_str());
        writer->WriteString_Property("Account", chat.address.c_str());
        writer->WriteItemBegin("Contents", -1);
        for (const CMessageContext& message : chat.messages) {
            writer->WriteItemBegin("Item", -1);
            writer->WriteString_Property("Datetime", message.datetime.c_str());
            writer->WriteString_Property("Type", message.flags.c_str());
            writer->WriteString_Property("Text", message.displayText.c_str());
            writer->WriteItemEnd();
        }
        writer->WriteItemEnd();
        writer->WriteItemEnd();
    }
    writer->WriteItemEnd();
}

void CWhatsappRecover::DeSerial(IBaseSerial*)
{
}
