// The contact reader over address books written by the fixture builder, with
// carved contacts of the test's own choosing in the analysis store.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QObject>
#include <sys/stat.h>

#include "backupfixture.h"
#include "backupnames.h"
#include "contactrecover.h"
#include "fakecarver.h"
#include "izelutil.h"
#include "readertest.h"
#include "recoverchunks.h"
#include "testsupport.h"

namespace {

// The reader takes the address book as the path of its run and the images database through
// SetImageSqlite, so the two are kept apart here.
struct Paths {
    std::string addressBook;
    std::string images;
};

fixtures::Contact person(const std::string& first, const std::string& last,
                         std::vector<fixtures::Phone> phones, std::vector<std::string> emails = {},
                         unsigned photo = 0)
{
    fixtures::Contact c;
    c.first = first;
    c.last = last;
    c.phones = std::move(phones);
    c.emails = std::move(emails);
    c.photoRgb = photo;
    return c;
}

// Person 1 has a photo (replaced by a second row of the same id), a phone and
// an e-mail address; person 2 a zero-length photo, person 3 a NULL one;
// person 4 has neither name and a label outside the table.
Paths writeContacts(const testsupport::TempDir& dir)
{
    fixtures::Backup backup;
    backup.folder = "contacts";
    backup.writeMedia = false;
    // The order matters: the SQL below and the expected records count on these people having the
    // ids 1 to 4. Put a new contact at the end.
    backup.contacts = {
        person("John", "Appleseed", {{"+1 408-555-0100", 1}}, {"john-doe+44x@my-co.com"}, 0xff0000),
        person("Solo", "", {{"+44 20 7946 0958", 2}}),
        person("", "Only", {{"13800138000", 0}}),
        person("", "", {{"555-0199", 9}}),
    };
    std::string folder, error;
    EXPECT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    Paths paths{folder + backupnames::ADDRESS_BOOK, folder + backupnames::ADDRESS_BOOK_IMAGES};
    // Label 9 is still in the reader's table, so SQL raises it to 10, the first number beyond it.
    // The row is found by the number as stored, with its hyphen, not by the "5550199" that the
    // reader makes of it.
    execSql(paths.addressBook, "UPDATE ABMultiValue SET label = 10 WHERE value = '555-0199';");
    // Person 1 already has a photo, and the later row must win. The empty blob and the NULL are
    // separate cases in SQLite, and both must end as no photo.
    execSql(paths.images,
            "INSERT INTO ABFullSizeImage (record_id, crop_x, crop_y, crop_width, data) VALUES "
            "(1, 0, 0, 10, CAST('second' AS BLOB)), (2, 0, 0, 10, x''), (3, 0, 0, 10, NULL);");
    return paths;
}

// The number is also what displayNumber must equal. For an e-mail record it holds the address.
struct Expected {
    const char* id;
    const char* name;
    const char* number;
    const char* type;
    const char* photo;  // nullptr: none
    bool deleted;
};

void expectRecord(const CContactChunk& record, const Expected& e)
{
    SCOPED_TRACE(e.number);
    EXPECT_EQ(record.id, e.id);
    EXPECT_EQ(record.name, e.name);
    EXPECT_EQ(record.number, e.number);
    EXPECT_EQ(record.displayNumber, e.number);
    EXPECT_EQ(record.type, e.type);
    EXPECT_EQ(record.deleted, e.deleted);
    EXPECT_FALSE(record.checked);
    // An e-mail address becomes a record of its own with the address in number, so this list stays
    // empty even for John, who has one.
    EXPECT_TRUE(record.emails.isEmpty());
    if (e.photo) {
        // A missing image ends this helper before the pointer is read below, while the calling
        // test continues.
        ASSERT_NE(record.imageData, nullptr);
        // Image data is raw bytes with no terminator to rely on, so the string is built from
        // pointer and size.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.imageData), record.imageSize),
                  e.photo);
    } else {
        EXPECT_EQ(record.imageData, nullptr);
        EXPECT_EQ(record.imageSize, 0);
    }
}

// The live rows come in SQLite's order; compare them by value.
const CContactChunk* findNumber(CContactRecover& recoverer, const std::string& number)
{
    // The search covers deleted records as well and returns the first match. nullptr means that no
    // record has the number, so callers check before dereferencing.
    for (unsigned long long i = 0; i < recoverer.GetItemCount(); ++i) {
        const CContactChunk* record = AsContact(recoverer.GetItem(i));
        if (record->number == number)
            return record;
    }
    return nullptr;
}

class ContactReader : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    FakeCarver carver;
    RecordingCallback callback;
    CContactRecover recoverer;
    // Calls to stop() are queued on this object. As the last member it is destroyed first, which
    // discards a call still waiting before the reader it would use is gone.
    QObject context;
};

// One row per value, so John has two. Live numbers lose the country code, blanks and hyphens: "+44
// 20 7946 0958" becomes "2079460958". A leading 1 without a plus stays, as in "13800138000", and
// an e-mail address keeps its hyphens and its "+44".
const Expected kLive[] = {
    {"1", "John Appleseed", "4085550100", "Moblie", "second", false},
    {"1", "John Appleseed", "john-doe+44x@my-co.com", "Home", "second", false},
    {"2", "Solo", "2079460958", "iPhone", nullptr, false},
    {"3", "Only", "13800138000", "", nullptr, false},
    {"4", "", "5550199", "Undefined", nullptr, false},
};

TEST_F(ContactReader, LiveRowsWithNamesLabelsAndPhotos)
{
    const Paths paths = writeContacts(dir);
    // The images path has to be set before the run, since the photos are attached to the records
    // during it.
    recoverer.SetImageSqlite(paths.images);
    ASSERT_TRUE(runToEnd(recoverer, paths.addressBook, callback));

    ASSERT_EQ(recoverer.GetItemCount(), 5u);
    EXPECT_EQ(QIZelUtil::s_contactCount, 5);
    for (const Expected& e : kLive) {
        const CContactChunk* record = findNumber(recoverer, e.number);
        ASSERT_NE(record, nullptr) << e.number;
        expectRecord(*record, e);
        EXPECT_EQ(record->owner, &recoverer);
    }
    // Both values of John share one photo buffer.
    EXPECT_EQ(findNumber(recoverer, "4085550100")->imageData,
              findNumber(recoverer, "john-doe+44x@my-co.com")->imageData);
    ASSERT_EQ(callback.reports.size(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        // The reported pointer must be the one that GetItem returns after the run, so records may
        // not move as the list grows.
        EXPECT_EQ(callback.reports[i].chunk, recoverer.GetItem(i));
        EXPECT_EQ(callback.reports[i].index, i);
        EXPECT_EQ(callback.reports[i].total, 5u);
        EXPECT_EQ(callback.types[i], RECOVER_CONTACT);
    }
    EXPECT_EQ(recoverer.GetItem(5), nullptr);
    EXPECT_EQ(recoverer.CalcCount(paths.addressBook.c_str()), 5u);
}

TEST_F(ContactReader, ImagesDatabaseProblemsOnlyLosePhotos)
{
    const Paths paths = writeContacts(dir);
    const std::string noTable = dir.file("notable.sqlite");
    execSql(noTable, "CREATE TABLE other (x INTEGER);");
    const std::string garbage = dir.file("garbage.sqlite");
    ASSERT_TRUE(testsupport::writeFile(garbage, std::string(2048, 'z')));
    // The four cases are no path, a path to nothing, a database without the image table and a file
    // that is no database. None may cost a contact, so 5 records come back without photos.
    for (const std::string& images : {std::string(), dir.file("missing.sqlite"), noTable, garbage}) {
        SCOPED_TRACE(images);
        recoverer.SetImageSqlite(images);
        ASSERT_TRUE(runToEnd(recoverer, paths.addressBook, callback));
        ASSERT_EQ(recoverer.GetItemCount(), 5u);
        for (unsigned long long i = 0; i < 5; ++i)
            EXPECT_EQ(AsContact(recoverer.GetItem(i))->imageData, nullptr);
    }
    struct stat st;
    // Trying to open the missing images database must not have created it.
    EXPECT_NE(stat(dir.file("missing.sqlite").c_str(), &st), 0);
}

TEST_F(ContactReader, CarvedContactsAreAdmittedByLengthAndNumber)
{
    const Paths paths = writeContacts(dir);
    // "+1 408-555-0100" loses its code and hyphens but keeps the blank, giving " 4085550100",
    // which differs from the live number and is admitted. "0-12-3" becomes "0123", so the later
    // "0123" is a duplicate. The entry with null name and number must be passed over. Five of the
    // nine remain.
    carver.load({{"Ann", L"+1 408-555-0100"},    // a blank stays: not the live number
                 {"Dup", L"4085550100"},         // the live number: dropped
                 {"Zero", L"0-12-3"},
                 {"UK", L"+44 20-7946-0958"},
                 {"Again", L"0123"},             // an earlier carved number: dropped
                 {"Short", L"12"},               // two bytes: dropped
                 {nullptr, nullptr},
                 {"Named", L"+8613900000000"},
                 {"日本", L"+81 3-1234-5678"}},
                {});
    recoverer.SetImageSqlite(paths.images);
    ASSERT_TRUE(runToEnd(recoverer, paths.addressBook, callback));

    ASSERT_EQ(recoverer.GetItemCount(), 10u);
    EXPECT_EQ(QIZelUtil::s_contactCount, 10);
    // Carved records have no id and no photo, and their type is the same fixed text whatever the
    // number. The blank that follows a country code is part of the expected number.
    const Expected carved[] = {
        {"", "Ann", " 4085550100", "Moblie", nullptr, true},
        {"", "Zero", "0123", "Moblie", nullptr, true},
        {"", "UK", " 2079460958", "Moblie", nullptr, true},
        {"", "Named", "13900000000", "Moblie", nullptr, true},
        {"", "日本", " 312345678", "Moblie", nullptr, true},
    };
    for (unsigned i = 0; i < 5; ++i) {
        // Carved records follow the five live ones in the order of the carver, less the dropped
        // ones.
        const CContactChunk* record = AsContact(recoverer.GetItem(5 + i));
        expectRecord(*record, carved[i]);
        EXPECT_EQ(record->owner, &recoverer);
    }
    ASSERT_EQ(callback.reports.size(), 10u);
    for (unsigned i = 5; i < 10; ++i) {
        EXPECT_EQ(callback.reports[i].index, i);
        // The total counts live records, so it stays 5 while the index runs on to 9.
        EXPECT_EQ(callback.reports[i].total, 5u);
    }
}

TEST_F(ContactReader, LengthTestAppliesToTheFirstCarvedContactToo)
{
    // With no live records, "A" is the first candidate and has nothing to be compared with, so the
    // length test must not depend on there being an earlier number. "B" and "C" share a number,
    // and the earlier one stays.
    carver.load({{"A", L"12"}, {"B", L"12345"}, {"C", L"12345"}}, {});
    const std::string db = dir.file("empty.sqlite");
    execSql(db, "CREATE TABLE other (x INTEGER);");
    ASSERT_TRUE(runToEnd(recoverer, db, callback));  // no tables: the carved still come
    ASSERT_EQ(recoverer.GetItemCount(), 1u);
    EXPECT_EQ(AsContact(recoverer.GetItem(0))->name, "B");
    EXPECT_EQ(QIZelUtil::s_contactCount, 1);
}

TEST_F(ContactReader, Info2ChunkOfNothingIsEmpty)
{
    // A null pointer gives a default record that is not marked deleted, while a real entry is.
    const CContactChunk empty = QContactAdapter::Info2Chunk(nullptr);
    EXPECT_FALSE(empty.deleted);
    EXPECT_EQ(empty.type, "");
    EXPECT_EQ(empty.number, "");
    EXPECT_EQ(empty.owner, nullptr);
    char name[] = "Ann";
    // The conversion removes the hyphens but applies no length test: "12" comes through here,
    // though the merge drops a number of two characters.
    wchar_t phone[] = L"--1--2";
    ContactInfo info{name, phone, nullptr, 7};
    const CContactChunk record = QContactAdapter::Info2Chunk(&info);
    EXPECT_TRUE(record.deleted);
    EXPECT_EQ(record.number, "12");
    // The 7 given above must not turn up as the record's id.
    EXPECT_EQ(record.id, "");
}

TEST_F(ContactReader, LabelTable)
{
    // Labels are matched as whole strings, so "01" is not 1. "0" gives "Undefined" here, yet the
    // contact written with label 0 has an empty type in the live test, so its type does not come
    // from looking up "0".
    const std::pair<const char*, const char*> labels[] = {
        {"1", "Moblie"}, {"2", "iPhone"}, {"3", "Home"}, {"4", "Office"}, {"5", "Primary"},
        {"6", "Home Fax"}, {"7", "Office Fax"}, {"8", "BBQ"}, {"9", "Others"},
        {"10", "Undefined"}, {"01", "Undefined"}, {"", "Undefined"}, {"0", "Undefined"},
        {"Home", "Undefined"}};
    for (const auto& label : labels)
        EXPECT_EQ(CContactRecover::ExplainGenre(label.first), label.second) << label.first;
}

TEST_F(ContactReader, MissingAddressBookLeavesFolderUntouched)
{
    const std::string folder = dir.file("backup");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::writeFile(folder + "/Info.plist", "<plist/>"));
    // Taken after Info.plist is written and before the run, so a file created for either missing
    // database shows up as a difference.
    const auto before = snapshotFolder(folder);
    carver.load({{"Carved", L"+8613900000000"}}, {});
    recoverer.SetImageSqlite(folder + backupnames::ADDRESS_BOOK_IMAGES);
    const std::string db = folder + backupnames::ADDRESS_BOOK;
    ASSERT_TRUE(runToEnd(recoverer, db, callback));
    // No live contacts; the carved one still comes back.
    ASSERT_EQ(recoverer.GetItemCount(), 1u);
    EXPECT_TRUE(AsContact(recoverer.GetItem(0))->deleted);
    EXPECT_EQ(AsContact(recoverer.GetItem(0))->number, "13900000000");
    EXPECT_FALSE(recoverer.DatabaseUnreadable()) << "a missing database holds nothing to read";
    EXPECT_EQ(QIZelUtil::s_contactCount, 1);
    EXPECT_EQ(callback.ends, 1);
    EXPECT_EQ(recoverer.CalcCount(db.c_str()), 0u);
    EXPECT_EQ(snapshotFolder(folder), before);
}

TEST_F(ContactReader, StopDuringMergeKeepsParsed)
{
    std::vector<std::wstring> phones;
    for (int i = 0; i < 40; ++i)
        phones.push_back(L"1390000" + std::to_wstring(1000 + i));
    std::vector<FakeContact> carved;
    // The loop variable is a reference, so c_str() points into the vector and not into a temporary
    // copy. The vector is complete by now and must stay unchanged while the carved list is in use.
    for (const std::wstring& phone : phones)
        carved.push_back({"Carved", phone.c_str()});
    carver.load(carved, {});
    const Paths paths = writeContacts(dir);
    callback.onReceive = [this](const Report& r) {
        // The live records take the indices 0 to 4, so 5 is the first carved contact and the stop
        // arrives during the merge.
        if (r.index == 5)
            QMetaObject::invokeMethod(&context, [this] { recoverer.stop(); }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(runToEnd(recoverer, paths.addressBook, callback));
    EXPECT_TRUE(recoverer.IsParsed());
    EXPECT_GE(recoverer.GetItemCount(), 6u);
    // An unstopped run would give 5 live and 40 carved records, 45 in all, since the carved
    // numbers are distinct. The first carved one is already listed when the stop is requested,
    // hence at least 6.
    EXPECT_LT(recoverer.GetItemCount(), 45u);
    EXPECT_EQ(QIZelUtil::s_contactCount, static_cast<int>(recoverer.GetItemCount()));
}

TEST_F(ContactReader, StopDuringRowsSkipsTheMerge)
{
    fixtures::Backup backup;
    backup.folder = "many";
    backup.writeMedia = false;
    // Forty distinct numbers leave plenty of rows after the stop at index 2, so a shorter list
    // shows that reading was cut off.
    for (int i = 0; i < 40; ++i)
        backup.contacts.push_back(person("P" + std::to_string(i), "", {{"555" + std::to_string(1000 + i), 1}}));
    std::string folder;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder));
    carver.load({{"Carved", L"+8613900000000"}}, {});
    callback.onReceive = [this](const Report& r) {
        if (r.index == 2)
            QMetaObject::invokeMethod(&context, [this] { recoverer.stop(); }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(runToEnd(recoverer, folder + backupnames::ADDRESS_BOOK, callback));
    // Stopped among the rows, the run does not count as parsed and the carved contact is not
    // added, so no record below may be deleted.
    EXPECT_FALSE(recoverer.IsParsed());
    EXPECT_LT(recoverer.GetItemCount(), 40u);
    for (unsigned long long i = 0; i < recoverer.GetItemCount(); ++i)
        EXPECT_FALSE(AsContact(recoverer.GetItem(i))->deleted);
    EXPECT_EQ(QIZelUtil::s_contactCount, static_cast<int>(recoverer.GetItemCount()));
}

TEST_F(ContactReader, SerialWritesCheckedRecordsOnly)
{
    const Paths paths = writeContacts(dir);
    carver.load({{"Carved", L"+8613900000000"}}, {});
    ASSERT_TRUE(runToEnd(recoverer, paths.addressBook, callback));
    ASSERT_EQ(recoverer.GetItemCount(), 6u);

    RecordingWriter none;
    recoverer.Serial(&none);
    EXPECT_EQ(none.calls, (std::vector<std::string>{"begin Contacts", "end"}));
    recoverer.Serial(nullptr);

    // Which live contact comes first depends on SQLite's row order, so the expected lines are
    // built from the record's own fields. The carved contact is certain to be at index 5, after
    // the live ones.
    CContactChunk* live = AsContact(recoverer.GetItem(0));
    live->checked = true;
    AsContact(recoverer.GetItem(5))->checked = true;
    RecordingWriter writer;
    static_cast<ISerialable&>(recoverer).Serial(&writer);
    const std::vector<std::string> expected = {
        "begin Contacts",
        "begin Item", "id=" + live->id, "Name=" + live->name, "PhoneNumber=" + live->displayNumber,
        "Type=" + live->type, "end",
        "begin Item", "id=", "Name=Carved", "PhoneNumber=13900000000", "Type=Moblie", "end",
        "end"};
    EXPECT_EQ(writer.calls, expected);

    // Reset drops the records and the parsed state, but the reader's type remains.
    recoverer.Reset();
    EXPECT_EQ(recoverer.GetItemCount(), 0u);
    EXPECT_FALSE(recoverer.IsParsed());
    EXPECT_EQ(recoverer.type(), RECOVER_CONTACT);
}

}  // namespace
