/*
 * Runs on the worker thread and fills items in two passes: live database rows first, then carved
 * records from the analysis store. ReadRows turns each row into a Row and AddRow files it under
 * its chat, using sessions to find the chat's record by address. MergeCarved must come second,
 * because LiveCopies compares carved records with the live messages already gathered. Both passes
 * poll StopRequested, and a stopped read skips the merge. Serial later writes the checked chats
 * from the same list.
 */
#include "whatsapprecover.h"

#include <pthread.h>
#include <sqlite3.h>
#include <cstring>

#include "SingleAnalysis.h"
#include "backupdb.h"
#include "carvedchats.h"
#include "izelutil.h"
#include "signalslotconnect.h"
#include "stringconverter.h"

const char CWhatsappRecover::kCountQuery[] = "select count(ZCONTACTJID) from ZWACHATSESSION";
// ReadRows finds columns by the aliases given here, so renaming one means changing both places.
// The left join keeps messages that have no media item. The date comes from the first ten
// characters of ZSTANZAID taken as Unix seconds: an id beginning 1391191509 gives 01-31-2014
// 18:05:09 where local time is UTC.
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

// A column's bytes by their length: a text with NUL bytes is kept whole.
std::string columnBytes(sqlite3_stmt* statement, int column)
{
    // The text must be fetched before its length, since fetching may convert the value and
    // sqlite3_column_bytes then counts the converted form. A NULL column becomes an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

int columnNamed(sqlite3_stmt* statement, const char* name)
{
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (!std::strcmp(sqlite3_column_name(statement, i), name))
            return i;
    }
    return -1;
}

// A live date ("01-31-2014 18:05:09") in the carver's year-first form
// ("2014-01-31 18:05:09"); anything else is returned as it is.
std::string carvedFormOf(const std::string& liveDate)
{
    // Only the length and three separators are tested. A year-first date has a digit at position 2
    // and so passes through unchanged, as does an empty one.
    if (liveDate.size() != 19 || liveDate[2] != '-' || liveDate[5] != '-' || liveDate[10] != ' ')
        return liveDate;
    // The tail from position 10 includes the space, so date and time stay separated.
    return liveDate.substr(6, 4) + "-" + liveDate.substr(0, 2) + "-" + liveDate.substr(3, 2)
        + liveDate.substr(10);
}

// Address and date hold no NUL byte and the text comes last, so two keys are
// equal exactly when all three fields are.
std::string messageKey(const std::string& address, const std::string& date, const std::string& text)
{
    std::string key = address;
    // Without separators, "ab" + "c" and "a" + "bc" would give the same key.
    key += '\0';
    key += date;
    key += '\0';
    key += text;
    return key;
}

// Owned UTF-8 copies of one carved record, with null pointers turned into empty strings so that
// callers need no further checks.
struct CarvedFields {
    std::string name, jid, date, text;
};

CarvedFields fieldsOf(const WhatsAppInfo& info)
{
    return {info.name ? info.name : "", utf8Of(info.jid), utf8Of(info.date), info.text ? info.text : ""};
}

}  // namespace

CWhatsappRecover::~CWhatsappRecover()
{
    // The worker uses items, sessions and this class's overrides, so it must end before they are
    // destroyed; the base destructor would run too late. The loop repeats because an event handled
    // inside stop() may have started another run, and it gives up when stop() refuses.
    while (IsWorkerStarted() && stop()) {
    }
}

void CWhatsappRecover::OnExecute()
{
    // Linux limits a thread name to 15 characters plus the terminator, and this one uses all 15; a
    // longer name would be rejected.
    pthread_setname_np(pthread_self(), "WhatsAppRecover");
    if (!adapter) {
        StoreCountAndRefresh(0);
        return;
    }
    // Until the final count is stored, -1 stands for a run still in progress, distinct from a
    // finished run with 0 chats.
    QIZelUtil::s_whatsappCount = -1;
    DropRecords();

    // A damaged or missing database is when carved messages matter most:
    // they are merged after any failure, only not after a stop.
    sqlite3* db = nullptr;
    // Starts as Failed so that a database that cannot be opened takes the same path as a query
    // that breaks off.
    RowsEnd end = RowsEnd::Failed;
    if (backupdb::open(path, &db)) {
        total = CalcCount(db, kCountQuery, nullptr);
        end = ReadRows(db);
    }
    if (end == RowsEnd::Failed)
        DatabaseFailed();
    if (end != RowsEnd::Stopped)
        MergeCarved();
    StoreCountAndRefresh(static_cast<int>(items.size()));
    // Closing a null handle does nothing, so this also serves a failed open. ReadRows has
    // finalized its statement by now; an open one would make sqlite3_close refuse.
    sqlite3_close(db);
    EndRun();
}

void CWhatsappRecover::StoreCountAndRefresh(int count)
{
    // The count is stored before the signal goes out, so a receiver that reads it gets the new
    // value.
    QIZelUtil::s_whatsappCount = count;
    SignalSlotConnect::GetObj()->SendSignalRefreshView();
}

void CWhatsappRecover::RunNotStarted()
{
    StoreCountAndRefresh(0);
}

CWhatsappRecover::RowsEnd CWhatsappRecover::ReadRows(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kRowQuery, sizeof kRowQuery - 1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return RowsEnd::Failed;
    }
    const int name = columnNamed(statement, "name");
    const int address = columnNamed(statement, "address");
    const int flags = columnNamed(statement, "flags");
    const int text = columnNamed(statement, "text");
    const int datetime = columnNamed(statement, "datetime");
    const int mediaPath = columnNamed(statement, "path");
    const int type = columnNamed(statement, "type");
    RowsEnd end = RowsEnd::Done;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        // Tested before the row is used, so a stop keeps the rows already added and drops the
        // current one.
        if (StopRequested()) {
            parsed = false;
            end = RowsEnd::Stopped;
            break;
        }
        Row row;
        row.name = columnBytes(statement, name);
        row.address = columnBytes(statement, address);
        // A NULL direction leaves the label at its default; passing it on as an empty string would
        // yield "Unknown".
        if (sqlite3_column_type(statement, flags) != SQLITE_NULL)
            row.message.flags = ExplainFlag(columnBytes(statement, flags));
        row.message.text = columnBytes(statement, text);
        row.message.datetime = columnBytes(statement, datetime);
        row.path = columnBytes(statement, mediaPath);
        row.message.type = columnBytes(statement, type);
        AddRow(std::move(row));
    }
    // The loop also ends on an error such as a damaged page. Rows read up to then stay in items,
    // but the run counts as failed.
    if (end == RowsEnd::Done && step != SQLITE_DONE)
        end = RowsEnd::Failed;
    sqlite3_finalize(statement);
    return end;
}

void CWhatsappRecover::AddRow(Row row)
{
    CMessageContext& message = row.message;
    // A media message without text shows its local path instead. The path is copied, not moved,
    // because a new chat takes it below.
    if (message.text.empty())
        message.text = row.path;
    if (message.text.empty())
        return;  // neither text nor media: no message
    message.displayText = message.text;

    auto known = sessions.find(row.address);
    if (known != sessions.end()) {
        static_cast<CWhatsappChunk*>(known->second)->messages.push_back(std::move(message));
        ReportGrown();
        return;
    }
    // Growth of earlier chats is reported before the new chat is appended and announced.
    FlushGrowth();
    CWhatsappChunk chat;
    chat.owner = this;
    chat.index = static_cast<unsigned int>(items.size());
    chat.name = std::move(row.name);
    chat.address = row.address;
    chat.path = std::move(row.path);
    chat.messages.push_back(std::move(message));
    // sessions keeps this pointer for later rows, so records must stay at their addresses while
    // items grows. The first message is already inside, so the chat is never reported empty.
    CWhatsappChunk* added = items.append(chat);
    sessions.emplace(std::move(row.address), added);
    ReportNew(added);
}

// The carver finds live rows as well as deleted ones: the keys of the carved
// records that equal a live message of the chat with their address.
std::unordered_set<std::string> CWhatsappRecover::LiveCopies(const QSingleAnalysis& store) const
{
    // Two passes keep the set small: first the keys of carved records whose chat is live, then a
    // walk through only those chats. Live messages without a carved counterpart are not stored.
    std::unordered_set<std::string> carvedKeys;
    std::unordered_set<std::string> addresses;
    for (int i = 0; i < store.GetWhatsCount(); ++i) {
        const WhatsAppInfo* info = store.GetWhatsAppInfo(i);
        if (!info)
            continue;
        const CarvedFields carved = fieldsOf(*info);
        if (carved.text.empty() || !sessions.count(carved.jid))
            continue;
        carvedKeys.insert(messageKey(carved.jid, carved.date, carved.text));
        addresses.insert(carved.jid);
    }
    std::unordered_set<std::string> copies;
    for (const std::string& address : addresses) {
        // at() cannot throw here, because only addresses found in sessions were collected.
        const auto* chat = static_cast<const CWhatsappChunk*>(sessions.at(address));
        for (const CMessageContext& m : chat->messages) {
            std::string key = messageKey(address, carvedFormOf(m.datetime), m.text);
            if (carvedKeys.count(key))
                copies.insert(std::move(key));
        }
    }
    return copies;
}

void CWhatsappRecover::MergeCarved()
{
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    // Held until the function returns, so that LiveCopies and the loop below work under the same
    // lock.
    auto reading = store->LockForReading();
    const std::unordered_set<std::string> liveCopies = LiveCopies(*store);
    // Kept apart from sessions, so an address with both live and carved messages gets two records,
    // the carved one marked deleted.
    std::map<std::string, CarvedChat> carved;
    for (int i = 0; i < store->GetWhatsCount(); ++i) {
        const WhatsAppInfo* info = store->GetWhatsAppInfo(i);
        if (!info)
            continue;
        if (StopRequested())
            return;
        CarvedFields fields = fieldsOf(*info);
        if (fields.text.empty())
            continue;
        // The key needs the text and date before they are moved out below; the empty test spares
        // building it when nothing can match.
        if (!liveCopies.empty() && liveCopies.count(messageKey(fields.jid, fields.date, fields.text)))
            continue;
        CMessageContext message;
        message.text = std::move(fields.text);
        message.displayText = message.text;
        message.datetime = std::move(fields.date);

        auto known = carved.find(fields.jid);
        if (known == carved.end()) {
            FlushGrowth();
            CWhatsappChunk chat;
            chat.owner = this;
            chat.deleted = true;
            chat.index = static_cast<unsigned int>(items.size());
            chat.name = fields.name;
            chat.address = fields.jid;
            CWhatsappChunk* added = items.append(chat);
            carved.emplace(fields.jid, CarvedChat(added)).first->second.Add(message);
            ReportNew(added);
            continue;
        }
        CarvedChat& chat = known->second;
        // A repeated record may still bring the name that earlier ones lacked, so the name is
        // filled in before the duplicate is dropped.
        const bool duplicate = chat.IsDuplicate(message.datetime, message.text);
        if (chat.chat()->name.empty() && !fields.name.empty())
            chat.chat()->name = fields.name;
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
    if (dbPath && backupdb::open(dbPath, &db))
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
    // sessions points into items, so it is emptied first and never holds dangling pointers.
    sessions.clear();
    items.clear();
}

void CWhatsappRecover::Serial(IBaseSerial* writer)
{
    if (!writer)
        return;
    writer->WriteItemBegin("Messages", -1);
    // Nesting is Messages, Item, Contents, Item; each begin needs its own end, or later properties
    // would land in the wrong item. "Type" carries the direction label, not the message type
    // column.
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
