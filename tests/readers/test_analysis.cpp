// The analysis store over a carver of the test's own (FakeCarver), and once
// over the real carver.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <thread>

#include "SingleAnalysis.h"
#include "fakecarver.h"
#include "testsupport.h"

namespace {

// A Qt message handler is a plain function and cannot carry an object, so the current capture is
// reached through these two globals. That allows one LogCapture at a time; a nested one would
// overwrite both.
QStringList* g_log = nullptr;
QtMessageHandler g_previous = nullptr;

void logHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_log)
        g_log->append(text);
    // Lines are passed on as well, so capturing does not hide them from the usual output.
    if (g_previous)
        g_previous(type, context, text);
}

// Collects the debug lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The list is set before the handler is installed, so no line that reaches the handler is
        // missed.
        g_log = &lines;
        g_previous = qInstallMessageHandler(logHandler);
    }
    ~LogCapture()
    {
        // The old handler comes back first; after that logHandler is no longer called for new
        // lines and the pointer to the dying list can be cleared.
        qInstallMessageHandler(g_previous);
        g_log = nullptr;
    }
    // Counts the lines that contain text, not those equal to it: "m_whatsCount = 1" would also
    // match a line with "m_whatsCount = 12".
    int count(const QString& text) const { return lines.filter(text).size(); }
    QStringList lines;
};

const std::vector<FakeContact> kContacts = {{"Ann", L"+8613800000001"}, {"Bob", L"555"}};
const std::vector<FakeMessage> kMessages = {
    {nullptr, L"2014-01-31 18:05:09", "hello", L"8613800138000@s.whatsapp.net"}};

TEST(AnalysisStore, EmptyStoreHandsOutNothing)
{
    FakeCarver fake;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    EXPECT_EQ(store, QSingleAnalysis::InstanceAnalysis());
    EXPECT_EQ(store->GetContactsCount(), 0);
    EXPECT_EQ(store->GetWhatsCount(), 0);
    EXPECT_EQ(store->GetMessagesCount(), 0);
    // The three indexes are one below the range, the first, and one above it; with nothing held,
    // each must give null.
    for (int i : {-1, 0, 1}) {
        EXPECT_EQ(store->GetContactInfo(i), nullptr);
        EXPECT_EQ(store->GetWhatsAppInfo(i), nullptr);
        EXPECT_EQ(store->GetMessageInfo(i), nullptr);
        EXPECT_EQ(store->GetCallHistoryInfo(i), nullptr);
        EXPECT_EQ(store->GetSafariInfo(i), nullptr);
        EXPECT_EQ(store->GetReminderInfo(i), nullptr);
        EXPECT_EQ(store->GetNotesInfo(i), nullptr);
    }
}

TEST(AnalysisStore, AnalysisHoldsRecordsUntilReleased)
{
    FakeCarver fake;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    // The folder and version are set before load, because load carves at once and the carver
    // receives the values of that moment.
    store->SetBackup("/backups/abc/", "7.1.2");
    const int freesBefore = FakeCarver::freeCalls();
    {
        LogCapture log;
        fake.load(kContacts, kMessages);
        EXPECT_EQ(log.count("m_whatsCount = 1"), 1);
        EXPECT_EQ(log.count("m_conteactCount = 2"), 1);
    }
    EXPECT_EQ(FakeCarver::lastVersion(), "7.1.2");
    EXPECT_EQ(FakeCarver::lastFolder(), "/backups/abc/");
    ASSERT_EQ(store->GetContactsCount(), 2);
    EXPECT_STREQ(store->GetContactInfo(1)->name, "Bob");
    // Valid indexes run from 0 to count - 1, so with two contacts index 2 is the first one out of
    // range.
    EXPECT_EQ(store->GetContactInfo(2), nullptr);
    EXPECT_EQ(store->GetContactInfo(-1), nullptr);
    ASSERT_EQ(store->GetWhatsCount(), 1);
    EXPECT_STREQ(store->GetWhatsAppInfo(0)->text, "hello");

    // A second analysis without a release changes nothing and logs nothing.
    const ContactInfo* first = store->GetContactInfo(0);
    const int carves = FakeCarver::carveCalls();
    {
        LogCapture log;
        // False here means that nothing new was carved, not that the store is empty. The unchanged
        // carve count and the same record pointer below show that the held arrays were left alone.
        EXPECT_FALSE(store->DoAnalysis());
        EXPECT_TRUE(log.lines.isEmpty());
    }
    EXPECT_EQ(FakeCarver::carveCalls(), carves);
    EXPECT_EQ(store->GetContactInfo(0), first);

    {
        LogCapture log;
        store->DoFreeAnalysis();
        EXPECT_EQ(log.count("Reset!!!!!"), 1);
    }
    EXPECT_EQ(FakeCarver::freeCalls(), freesBefore + 1);
    EXPECT_EQ(store->GetContactsCount(), 0);
    EXPECT_EQ(store->GetWhatsCount(), 0);
    EXPECT_EQ(store->GetContactInfo(0), nullptr);
    EXPECT_EQ(store->GetBackupFileFolder(), "/backups/abc/");

    // Released: the version is gone, the folder stays; a second release is silent.
    LogCapture log;
    store->DoFreeAnalysis();
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(FakeCarver::freeCalls(), freesBefore + 1);
    // The fake still has its records, so carving succeeds again, now with an empty version. The
    // fake's destructor releases this last analysis.
    EXPECT_TRUE(store->DoAnalysis());
    EXPECT_EQ(FakeCarver::lastVersion(), "");
}

TEST(AnalysisStore, SetBackupKeepsFieldsGivenNull)
{
    FakeCarver fake;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->SetBackup("/one", "6.1");
    // A null argument leaves its field as it was, so folder and version can be changed separately.
    store->SetBackup(nullptr, "8.4");
    EXPECT_EQ(store->GetBackupFileFolder(), "/one");
    store->SetBackup("/two", nullptr);
    EXPECT_EQ(store->GetBackupFileFolder(), "/two");
    // The version is checked through the carver: a carve with no records is enough to see which
    // version is passed on.
    fake.load({}, {});
    EXPECT_EQ(FakeCarver::lastVersion(), "8.4");
}

TEST(AnalysisStore, LongFolderIsPassedWhole)
{
    FakeCarver fake;
    // 600 letters and two slashes make 602 characters; the comparison of the whole string fails if
    // any are cut off.
    const std::string folder = "/" + std::string(600, 'x') + "/";
    QSingleAnalysis::InstanceAnalysis()->SetBackup(folder.c_str(), "7.0");
    fake.load({}, {});
    EXPECT_EQ(FakeCarver::lastFolder(), folder);
}

TEST(AnalysisStore, FailedCarvingHoldsNothing)
{
    FakeCarver fake;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    // The result 0 makes the fake return before it allocates, although records were given. The
    // store then has nothing to hand back, which is why the release count must not move below.
    fake.load(kContacts, kMessages, 0);
    const int carves = FakeCarver::carveCalls();
    EXPECT_EQ(store->GetContactsCount(), 0);
    EXPECT_EQ(store->GetContactInfo(0), nullptr);
    const int frees = FakeCarver::freeCalls();
    store->DoFreeAnalysis();
    EXPECT_EQ(FakeCarver::freeCalls(), frees);
    EXPECT_FALSE(store->DoAnalysis());  // nothing held, so it carves again
    EXPECT_EQ(FakeCarver::carveCalls(), carves + 1);
}

TEST(AnalysisStore, ReleaseIsRefusedWhileReaderReads)
{
    FakeCarver fake;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    fake.load(kContacts, kMessages);
    const ContactInfo* record = store->GetContactInfo(0);
    const int frees = FakeCarver::freeCalls();
    {
        // The reader holds the store on another thread, as a worker does.
        std::shared_lock<std::shared_mutex> held;
        // The lock is moved into a variable of the enclosing block, so it outlasts the thread. The
        // join makes sure that it has been taken before the release is tried.
        std::thread reader([&] { held = store->LockForReading(); });
        reader.join();
        LogCapture log;
        store->DoFreeAnalysis();
        EXPECT_EQ(log.count("release refused"), 1);
        EXPECT_EQ(FakeCarver::freeCalls(), frees);
        EXPECT_EQ(store->GetContactInfo(0), record);
        EXPECT_STREQ(record->name, "Ann");
    }
    // The block's end has dropped the lock, so the same call that was refused now frees the
    // records once.
    store->DoFreeAnalysis();
    EXPECT_EQ(FakeCarver::freeCalls(), frees + 1);
}

TEST(AnalysisStore, PhotoRecoveryWithoutThumbnailsFindsNothing)
{
    testsupport::TempDir dir;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->SetBackup(dir.path().c_str(), "7.1");
    EXPECT_FALSE(store->DoPhotoRecovery(dir.path()));
    EXPECT_EQ(store->GetPhotoCount(), 0);
}

TEST(AnalysisStore, RealCarverOverEmptyFolderSucceedsEmpty)
{
    testsupport::TempDir dir;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    // No FakeCarver lives here, so the real carver is in place. The store is a singleton shared by
    // the tests, and DoAnalysis returns false while it still holds records, so it is emptied
    // first.
    store->DoFreeAnalysis();
    store->SetBackup(dir.path().c_str(), "7.1.2");
    EXPECT_TRUE(store->DoAnalysis());
    EXPECT_EQ(store->GetContactsCount(), 0);
    EXPECT_EQ(store->GetWhatsCount(), 0);
    // Leaves the shared store empty for whichever test runs next.
    store->DoFreeAnalysis();
}

}  // namespace
