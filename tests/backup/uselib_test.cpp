// The backup driver's folder arrangement around the backup library (the fake
// library here): the user's own backup U is set aside as U_user while the
// library updates a copy of the kept backup at U; a completed backup becomes
// the kept copy, a failed one is removed and the kept copy stays as it was;
// the user's backup is put back whichever way the backup ends.

#include "backuplib_fake.h"
#include "cdevicebackupuselib.h"
#include "testsupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace {

const std::string kUdid = "0e1d2c3b4a5968778695a4b3c2d1e0f102132435";
const std::string kLibraryFile = "written-by-library";

// What a folder holds: the text of its "who" file ("" when none), and
// whether the library wrote into it.
struct Holds {
    std::string who;
    bool library = false;
    bool operator==(const Holds& o) const { return who == o.who && library == o.library; }
};
using Layout = std::map<std::string, Holds>;  // "U", "K", "S" -> contents

// Found by argument lookup, so a failed layout comparison prints each folder's contents.
std::ostream& operator<<(std::ostream& os, const Holds& holds)
{
    return os << "{" << holds.who << (holds.library ? "+lib" : "") << "}";
}

class Folders {
public:
    Folders()
    {
        ::setenv("HOME", home.path().c_str(), 1);
        root = home.path() + "/Library/Application Support/MobileSync/Backup/";
        testsupport::runCommand("mkdir -p '" + root + "'");
    }
    std::string path(const std::string& which) const
    {
        if (which == "U")
            return root + kUdid;
        if (which == "K")
            return root + "Corvane_" + kUdid;
        return root + kUdid + "_user";
    }
    void make(const std::string& which, const std::string& who, bool marker = false)
    {
        ASSERT_EQ(::mkdir(path(which).c_str(), 0700), 0);
        testsupport::writeFile(path(which) + "/who", who);
        if (marker)
            testsupport::writeFile(path(which) + "/" + CDeviceBackupUseLib::keptMarker(), kUdid);
    }
    Layout layout() const
    {
        Layout l;
        for (const char* which : {"U", "K", "S"}) {
            struct stat st;
            if (::lstat(path(which).c_str(), &st) != 0)
                continue;
            Holds h;
            h.who = testsupport::readFile(path(which) + "/who");
            h.library = ::lstat((path(which) + "/" + kLibraryFile).c_str(), &st) == 0;
            l[which] = h;
        }
        return l;
    }

    testsupport::TempDir home;
    std::string root;
};

struct Start {
    const char* name;
    Layout before;
    bool keptMarkerAtU;  // U is a kept copy left by an interrupted run
    bool starts;
    Layout running;
    Layout after;         // completed
    Layout afterFailure;  // failed, stopped or cut short by quitting
};

const Holds kUser{"user", false};
const Holds kStale{"stale", false};
const Holds kKept{"kept", false};
const Holds kLib{"", true};
const Holds kKeptLib{"kept", true};

const Start kStarts[] = {
    {"none", {}, false, true, {{"U", kLib}}, {{"K", kLib}}, {}},
    {"U", {{"U", kUser}}, false, true, {{"U", kLib}, {"S", kUser}}, {{"U", kUser}, {"K", kLib}}, {{"U", kUser}}},
    {"kept", {{"K", kKept}}, false, true, {{"U", kKeptLib}, {"K", kKept}}, {{"K", kKeptLib}}, {{"K", kKept}}},
    {"U and kept", {{"U", kUser}, {"K", kKept}}, false, true, {{"U", kKeptLib}, {"K", kKept}, {"S", kUser}},
     {{"U", kUser}, {"K", kKeptLib}}, {{"U", kUser}, {"K", kKept}}},
    {"U and a stale U_user", {{"U", kUser}, {"S", kStale}}, false, false, {{"U", kUser}, {"S", kStale}},
     {{"U", kUser}, {"S", kStale}}, {{"U", kUser}, {"S", kStale}}},
    {"U_user only", {{"S", kStale}}, false, true, {{"U", kLib}, {"S", kStale}}, {{"U", kStale}, {"K", kLib}},
     {{"U", kStale}}},
    {"kept left at U", {{"U", kKept}}, true, true, {{"U", kKeptLib}, {"K", kKept}}, {{"K", kKeptLib}},
     {{"K", kKept}}},
    {"kept left at U, user aside", {{"U", kKept}, {"S", kUser}}, true, true,
     {{"U", kKeptLib}, {"K", kKept}, {"S", kUser}}, {{"U", kUser}, {"K", kKeptLib}}, {{"U", kUser}, {"K", kKept}}},
    {"copy of a failed run left at U", {{"U", kStale}, {"K", kKept}}, true, true, {{"U", kKeptLib}, {"K", kKept}},
     {{"K", kKeptLib}}, {{"K", kKept}}},
};

enum class End { Finish, Fail, Stop, Quit };

class Arrangement : public ::testing::TestWithParam<End> {
protected:
    void SetUp() override { backuplibfake::reset(); }
};

TEST_P(Arrangement, EveryStartingLayout)
{
    const End end = GetParam();
    for (const Start& start : kStarts) {
        SCOPED_TRACE(start.name);
        backuplibfake::reset();
        Folders f;
        for (const auto& entry : start.before)
            f.make(entry.first, entry.second.who, start.keptMarkerAtU && entry.first == "U");
        auto* backup = new CDeviceBackupUseLib;
        EXPECT_EQ(backup->BackupStart(nullptr, kUdid.c_str()), start.starts);
        EXPECT_EQ(f.layout(), start.running) << "while running";
        if (!start.starts) {
            EXPECT_EQ(backuplibfake::objectsMade(), 0);
            EXPECT_FALSE(backup->IsBackuping());
            delete backup;
            EXPECT_EQ(f.layout(), start.before);
            continue;
        }
        EXPECT_TRUE(backup->IsBackuping());
        EXPECT_FALSE(backup->IsCompleted());
        backuplibfake::progress(40);
        EXPECT_DOUBLE_EQ(backup->GetBackupProgress(), 40);
        EXPECT_EQ(f.layout(), start.running);
        switch (end) {
        case End::Finish: backuplibfake::finish(); break;
        case End::Fail: backuplibfake::fail(-5); break;
        case End::Stop:
            EXPECT_TRUE(backup->BackupStop());
            EXPECT_TRUE(backuplibfake::lastStopped());
            backuplibfake::fail(-1);  // the library ends a stopped backup with an error
            break;
        case End::Quit: break;  // the program ends while the backup runs
        }
        const Layout& after = end == End::Finish ? start.after : start.afterFailure;
        if (end == End::Quit) {
            delete backup;
            EXPECT_TRUE(backuplibfake::lastDeleted());
            EXPECT_EQ(f.layout(), after) << "after quitting";
            continue;
        }
        EXPECT_EQ(f.layout(), after) << "after the end";
        EXPECT_FALSE(backup->IsBackuping());
        EXPECT_EQ(backup->IsCompleted(), end == End::Finish);
        // Later calls change nothing.
        backup->IsCompleted();
        backup->IsCompleted();
        EXPECT_EQ(f.layout(), after);
        delete backup;
        EXPECT_EQ(f.layout(), after);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, Arrangement, ::testing::Values(End::Finish, End::Fail, End::Stop, End::Quit));

TEST(DeviceBackupUseLib, EmptyUdidStartsNothing)
{
    backuplibfake::reset();
    Folders f;
    f.make("U", "user");
    CDeviceBackupUseLib backup;
    EXPECT_FALSE(backup.BackupStart(nullptr, ""));
    EXPECT_FALSE(backup.BackupStart(nullptr, nullptr));
    EXPECT_FALSE(backup.BackupStart(nullptr, "../evil"));
    EXPECT_EQ(backuplibfake::objectsMade(), 0);
    EXPECT_EQ(f.layout(), (Layout{{"U", kUser}}));
    EXPECT_FALSE(backup.BackupStop()) << "no backup was started";
    EXPECT_FALSE(backup.BackupPause());
    EXPECT_FALSE(backup.BackupResume());
    EXPECT_EQ(backup.GetBackup(), f.root + "Corvane_");
}

TEST(DeviceBackupUseLib, BackupFolderAndSnapshotAfterStop)
{
    backuplibfake::reset();
    Folders f;
    CDeviceBackupUseLib backup;
    ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
    EXPECT_EQ(backup.GetBackup(), f.root + "Corvane_" + kUdid);
    backup.BackupStop();
    EXPECT_EQ(backup.GetBackup(), f.root + "Corvane_" + kUdid + "/Snapshot");
}

TEST(DeviceBackupUseLib, LibraryThatCannotStartPutsFoldersBack)
{
    backuplibfake::reset();
    Folders f;
    f.make("U", "user");
    f.make("K", "kept");
    backuplibfake::setNewFails(true);
    CDeviceBackupUseLib backup;
    EXPECT_FALSE(backup.BackupStart(nullptr, kUdid.c_str()));
    EXPECT_EQ(f.layout(), (Layout{{"U", kUser}, {"K", kKept}}));
    EXPECT_FALSE(backup.IsBackuping());
}

TEST(DeviceBackupUseLib, SecondStartAfterCompletionIsFresh)
{
    backuplibfake::reset();
    Folders f;
    f.make("U", "user");
    CDeviceBackupUseLib backup;
    ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
    backuplibfake::finish();
    ASSERT_TRUE(backup.IsCompleted());
    ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
    EXPECT_TRUE(backup.IsBackuping());
    EXPECT_FALSE(backup.IsCompleted()) << "the old result is not taken for the new backup";
    EXPECT_DOUBLE_EQ(backup.GetBackupProgress(), 0);
    EXPECT_EQ(f.layout(), (Layout{{"U", kLib}, {"K", kLib}, {"S", kUser}}));
    EXPECT_EQ(backuplibfake::objectsMade(), 2);
}

TEST(DeviceBackupUseLib, LateReportOfAnEarlierBackupIsIgnored)
{
    backuplibfake::reset();
    Folders f;
    f.make("U", "user");
    CDeviceBackupUseLib backup;
    ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
    ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));  // the first is abandoned
    const Layout running = f.layout();
    backuplibfake::lateReport(0, true, 0);
    backuplibfake::lateReport(0, false, -3);
    EXPECT_TRUE(backup.IsBackuping());
    EXPECT_FALSE(backup.IsCompleted());
    EXPECT_EQ(f.layout(), running);
    backuplibfake::finish();
    EXPECT_TRUE(backup.IsCompleted());
    EXPECT_EQ(f.layout(), (Layout{{"U", kUser}, {"K", kLib}}));
}

ino_t inodeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The library's copy at U links the kept copy's files rather than copying
// their bytes, and the library replaces a file rather than writing into it
// (a new file moved over the old name). So the kept copy of a failed backup
// is the same bytes as before the run, nothing of the failed run is left in
// the backup root, and a completed backup's kept copy holds what it wrote.
TEST(DeviceBackupUseLib, LinkedCopyAtUChangesTheKeptCopyOnlyWhenComplete)
{
    for (const bool completes : {false, true}) {
        SCOPED_TRACE(completes ? "completed" : "failed");
        backuplibfake::reset();
        Folders f;
        f.make("K", "kept", true);
        ASSERT_EQ(::mkdir((f.path("K") + "/Snapshot").c_str(), 0700), 0);
        ASSERT_TRUE(testsupport::writeFile(f.path("K") + "/Snapshot/leftover", "old snapshot"));
        ASSERT_TRUE(testsupport::writeFile(f.path("K") + "/Manifest.plist", "old manifest"));
        const std::string hashes = "cd '" + f.root + "' && find . -type f | sort | xargs sha1sum";
        std::string before, after;
        ASSERT_EQ(testsupport::runCommand(hashes, &before), 0);
        CDeviceBackupUseLib backup;
        ASSERT_TRUE(backup.BackupStart(nullptr, kUdid.c_str()));
        for (const char* name : {"who", "Manifest.plist", "Snapshot/leftover"}) {
            EXPECT_NE(inodeOf(f.path("U") + "/" + name), 0u) << name;
            EXPECT_EQ(inodeOf(f.path("U") + "/" + name), inodeOf(f.path("K") + "/" + name)) << name;
        }
        EXPECT_NE(inodeOf(f.path("U") + "/Snapshot"), inodeOf(f.path("K") + "/Snapshot")) << "folders are made anew";
        ASSERT_TRUE(testsupport::writeFile(f.path("U") + "/Snapshot/Manifest.plist", "new manifest"));
        ASSERT_EQ(::rename((f.path("U") + "/Snapshot/Manifest.plist").c_str(), (f.path("U") + "/Manifest.plist").c_str()),
                  0);
        ASSERT_EQ(::unlink((f.path("U") + "/Snapshot/leftover").c_str()), 0);
        completes ? backuplibfake::finish() : backuplibfake::fail(-4);
        EXPECT_EQ(backup.IsCompleted(), completes);
        ASSERT_EQ(testsupport::runCommand(hashes, &after), 0);
        EXPECT_NE(before.find("Snapshot/leftover"), std::string::npos);
        if (!completes) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(testsupport::readFile(f.path("K") + "/Manifest.plist"), "new manifest");
        EXPECT_EQ(testsupport::readFile(f.path("K") + "/who"), "kept");
        EXPECT_EQ(after.find("Snapshot/leftover"), std::string::npos);
    }
}

// A kept copy that cannot be linked whole (a FIFO deep in it) starts no
// backup and leaves every folder as it was.
TEST(DeviceBackupUseLib, KeptCopyThatCannotBeLinkedStartsNothing)
{
    backuplibfake::reset();
    Folders f;
    f.make("U", "user");
    f.make("K", "kept", true);
    ASSERT_EQ(::mkdir((f.path("K") + "/aa").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((f.path("K") + "/aa/fifo").c_str(), 0600), 0);
    ASSERT_TRUE(testsupport::writeFile(f.path("K") + "/zz", "after the folder"));
    CDeviceBackupUseLib backup;
    EXPECT_FALSE(backup.BackupStart(nullptr, kUdid.c_str()));
    EXPECT_EQ(backuplibfake::objectsMade(), 0);
    EXPECT_EQ(f.layout(), (Layout{{"U", kUser}, {"K", kKept}}));
}

}  // namespace
