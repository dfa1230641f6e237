/*
 * Builds the contact list of a backup in one worker run, first from the contacts database and then
 * from the carved contacts in the shared analysis store. Photos are read into a map by record id
 * before the row query, because each row looks its photo up there. Database rows and carved
 * contacts both enter the list through Append, which also notes their numbers; the carved merge
 * has to come last, since it skips numbers already noted. The records point into the photo map's
 * buffers, so list and map are dropped together.
 */
#include "contactrecover.h"

#include <pthread.h>
#include <sqlite3.h>
#include <algorithm>
#include <cstring>

#include "SingleAnalysis.h"
#include "backupdb.h"
#include "countrycode.h"
#include "izelutil.h"
#include "stringconverter.h"

const char CContactRecover::kImageQuery[] =
    "select record_id as id, data, crop_width as width from ABFullSizeImage";
// The join gives one row per stored value, not per person: somebody with two phone numbers and an
// e-mail address counts as three, and becomes three records in the row query.
const char CContactRecover::kCountQuery[] =
    "select count(record_id) from ABMultiValue,ABPerson where ABMultiValue.record_id = "
    "ABPerson.ROWID";
// The stripped "value" is used for phone numbers only (property 3); other
// values (e-mail addresses above all) are kept as stored, from "raw_value".
const char CContactRecover::kRowQuery[] =
    "select record_id,replace(replace(value,' ',''),'-','') as value,label,First,Last,"
    "ABMultiValue.value as raw_value,ABMultiValue.property as property from "
    "ABMultiValue,ABPerson where ABMultiValue.record_id = ABPerson.ROWID";

namespace {

const char kPhoneProperty[] = "3";

void removeDashes(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
}

}  // namespace

CContactRecover::~CContactRecover()
{
    // The worker fills the list and the photo map, so it is stopped before they are dropped.
    while (IsWorkerStarted() && stop()) {
    }
    DropRecords();
}

void CContactRecover::SetImageSqlite(std::string imagePath)
{
    imageDbPath = std::move(imagePath);
}

void CContactRecover::OnExecute()
{
    pthread_setname_np(pthread_self(), "ContactRecover");
    if (!adapter) {
        QIZelUtil::s_contactCount = 0;
        return;
    }
    // Stays -1 through the database read, until the merge appends a carved contact or the run ends
    // with the final count.
    QIZelUtil::s_contactCount = -1;
    // Photos of an earlier backup must not attach to this one's records.
    DropRecords();
    m_stopSeen = false;
    if (!imageDbPath.empty())
        ReadImages();

    sqlite3* db = nullptr;
    char* error = nullptr;
    // Keeps this value when the database does not open, so that case is reported like a failed
    // query.
    int rows = SQLITE_CANTOPEN;
    if (backupdb::open(path, &db)) {
        total = CalcCount(db, kCountQuery, nullptr);
        rows = sqlite3_exec(db, kRowQuery, &CContactRecover::sqlite3_callback, this, &error);
    }
    if (rows != SQLITE_OK && !m_stopSeen)
        DatabaseFailed();
    // Carved records matter most when the database is damaged or missing:
    // merge them after any failure to open or query it, only not after a stop.
    if (!m_stopSeen)
        MergeCarved();
    QIZelUtil::s_contactCount = static_cast<int>(items.size());
    // Both calls accept null, so no check is needed when the open or the query never set these.
    sqlite3_free(error);
    sqlite3_close(db);
    EndRun();
}

void CContactRecover::RunNotStarted()
{
    QIZelUtil::s_contactCount = 0;
}

// A missing or unreadable images database leaves the contacts without photos.
void CContactRecover::ReadImages()
{
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (backupdb::open(imageDbPath, &db) &&
        sqlite3_prepare_v2(db, kImageQuery, sizeof kImageQuery - 1, &statement, nullptr) == SQLITE_OK) {
        // Anything but a row ends the loop, an error as well as the end of the data; photos read
        // until then are kept.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const void* data = sqlite3_column_blob(statement, 1);
            const int size = sqlite3_column_bytes(statement, 1);
            const unsigned char* id = sqlite3_column_text(statement, 0);
            if (!data || size <= 0 || !id)
                continue;
            tagImageDatas photo;
            // SQLite's blob pointer is good only until the next step, so the bytes are copied. The
            // map owns the copy.
            photo.data = new unsigned char[size];
            photo.size = size;
            std::memcpy(photo.data, data, size);
            tagImageDatas& entry = images[reinterpret_cast<const char*>(id)];
            // When an id comes twice, the later photo replaces the earlier one, whose buffer is
            // freed here; for a new id the pointer is null.
            delete[] entry.data;
            entry = photo;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

int CContactRecover::sqlite3_callback(void* ctx, int argc, char** argv, char** names)
{
    if (!ctx)
        return 0;
    return static_cast<CContactRecover*>(ctx)->AddRow(argc, argv, names);
}

int CContactRecover::AddRow(int argc, char** argv, char** names)
{
    if (StopRequested()) {
        parsed = false;
        // A non-zero return makes sqlite3_exec fail with SQLITE_ABORT; this flag lets OnExecute
        // tell a stop from a damaged database.
        m_stopSeen = true;
        return 1;
    }
    CContactChunk record;
    const char* stripped = nullptr;
    const char* raw = nullptr;
    const char* property = nullptr;
    // Columns are matched by the query's aliases. First goes in front of the name so far and Last
    // behind it, so "Ann" and "Lee" give "Ann Lee" in either column order.
    for (int i = 0; i < argc; ++i) {
        const char* value = argv[i];
        const char* column = names[i];
        if (!value || !column)
            continue;
        if (!std::strcmp(column, "record_id"))
            record.id = value;
        else if (!std::strcmp(column, "value"))
            stripped = value;
        else if (!std::strcmp(column, "raw_value"))
            raw = value;
        else if (!std::strcmp(column, "property"))
            property = value;
        else if (!std::strcmp(column, "label"))
            record.type = ExplainGenre(value);
        else if (!std::strcmp(column, "First"))
            record.name = record.name.empty() ? std::string(value) : value + (" " + record.name);
        else if (!std::strcmp(column, "Last"))
            record.name = record.name.empty() ? std::string(value) : record.name + " " + value;
    }
    if (property && !std::strcmp(property, kPhoneProperty)) {
        if (stripped) {
            record.number = stripped;
            CCountryCode::EraseArea(record.number);
        }
    } else if (raw) {
        record.number = raw;
    }
    record.displayNumber = record.number;
    auto photo = images.find(record.id);
    if (photo != images.end()) {
        // The buffer is borrowed, not copied: all rows of one person share it, and it must outlive
        // them.
        record.imageData = photo->second.data;
        record.imageSize = photo->second.size;
    }
    Append(record);
    return 0;
}

void CContactRecover::Append(const CContactChunk& record)
{
    // Owner and report go to the stored record, not to the caller's temporary one.
    CContactChunk* added = items.append(record);
    added->owner = this;
    m_numbers.insert(added->number);
    ReportNew(added);
}

void CContactRecover::MergeCarved()
{
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    // Held until the function returns, so the info pointers are read under the lock.
    auto reading = store->LockForReading();
    for (int i = 0; i < store->GetContactsCount(); ++i) {
        const ContactInfo* info = store->GetContactInfo(i);
        if (!info)
            continue;
        if (StopRequested())
            return;
        CContactChunk record = QContactAdapter::Info2Chunk(info);
        // Numbers of one or two characters are dropped as well as known ones. Append notes each
        // number it adds, so a contact carved twice is merged once.
        if (record.number.size() <= 2 || m_numbers.count(record.number))
            continue;
        Append(record);
        QIZelUtil::s_contactCount = static_cast<int>(items.size());
    }
}

CContactChunk QContactAdapter::Info2Chunk(const ContactInfo* info)
{
    CContactChunk record;
    if (!info)
        return record;
    record.deleted = true;
    if (info->name)
        record.name = info->name;
    if (info->phone) {
        record.number = CStringConverter::Unicode2Utf8(std::wstring(info->phone));
        CCountryCode::EraseArea(record.number);
        // Database phone numbers lose their dashes in the query; carved ones must too, or the
        // merge would not see them as equal.
        removeDashes(record.number);
        record.displayNumber = record.number;
    }
    record.type = "Moblie";
    return record;
}

std::string CContactRecover::ExplainGenre(const std::string& label)
{
    static const char* const kLabels[] = {"Moblie",  "iPhone",     "Home", "Office", "Primary",
                                          "Home Fax", "Office Fax", "BBQ",  "Others"};
    // Only a single digit from 1 to 9 selects a name: "3" gives kLabels[2], "Home", while "0",
    // "12" or an empty label gives "Undefined".
    if (label.size() == 1 && label[0] >= '1' && label[0] <= '9')
        return kLabels[label[0] - '1'];
    return "Undefined";
}

// Opens a connection of its own, so it needs no run; a null path or a database that does not open
// counts as 0.
unsigned long long CContactRecover::CalcCount(const char* dbPath)
{
    sqlite3* db = nullptr;
    unsigned long long count = 0;
    if (dbPath && backupdb::open(dbPath, &db))
        count = CalcCount(db, kCountQuery, nullptr);
    sqlite3_close(db);
    return count;
}

unsigned long long CContactRecover::GetItemCount()
{
    return items.size();
}

IDataChunk* CContactRecover::GetItem(unsigned long long index)
{
    return items.at(index);
}

void CContactRecover::DropRecords()
{
    // Records go before the photos, because they hold pointers into the photo buffers.
    items.clear();
    m_numbers.clear();
    DropImages();
}

void CContactRecover::DropImages()
{
    for (auto& entry : images)
        delete[] entry.second.data;
    images.clear();
}

void CContactRecover::Serial(IBaseSerial* writer)
{
    if (!writer)
        return;
    writer->WriteItemBegin("Contacts", -1);
    // Only checked records are written, database and carved ones alike; carved ones have an empty
    // id.
    for (const CContactChunk& record : items) {
        if (!record.checked)
            continue;
        writer->WriteItemBegin("Item", -1);
        writer->WriteString_Property("id", record.id.c_str());
        writer->WriteString_Property("Name", record.name.c_str());
        writer->WriteString_Property("PhoneNumber", record.displayNumber.c_str());
        writer->WriteString_Property("Type", record.type.c_str());
        writer->WriteItemEnd();
    }
    writer->WriteItemEnd();
}

void CContactRecover::DeSerial(IBaseSerial*)
{
}
