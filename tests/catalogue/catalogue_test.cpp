// The catalogue of backups on disk over a tree of fixture backups.
#include "backupdb.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "itunesrecoverythread.h"
#include "modelnames.h"
#include "nestedplist.h"
#include "parseplist.h"
#include "qdevicemgr.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using fixtures::Backup;

namespace {

// Gives a backup with its description files and no databases, the rest left at the fixture's
// defaults. That is enough for the catalogue to list it; a test that needs databases or another
// layout changes the fields afterwards.
Backup described(const std::string& folder) {
    Backup b;
    b.folder = folder;
    b.writeDatabases = false;
    return b;
}

// One folder of every shape the catalogue must tell apart.
void writeTree(const std::string& root) {
    // The shapes are described first and written in one loop. Four of them must stay out of the
    // catalogue: lower, no-flag, .hidden/inside and wrong-type. A shape added here also has to be
    // weighed against the expected list in ListsTheBackupsAndSkipsTheRest, where it may shift the
    // indexes.
    std::vector<Backup> all;
    all.push_back(described("xml"));
    Backup locked = described("binary-locked");
    locked.description.binary = true;
    locked.description.encrypted = true;
    locked.info.deviceName = "Locked iPad";
    locked.info.productType = "iPad3,4";
    all.push_back(locked);
    Backup lower = described("lower");
    // The name of the description file counts with its case, so a folder with info.plist is
    // expected to be passed over.
    lower.description.infoName = "info.plist";
    all.push_back(lower);
    Backup nameOnly = described("name-only");
    // A lone Device Name is enough to be listed; the other fields then read as empty strings.
    nameOnly.description.infoKeys = {"Device Name"};
    all.push_back(nameOnly);
    Backup noFlag = described("no-flag");
    // Without IsEncrypted nothing says whether the backup is locked, and the folder is expected to
    // be left out rather than shown as unlocked.
    noFlag.description.writeIsEncrypted = false;
    all.push_back(noFlag);
    // Seven parent folders stand above this one, so a search that gave up at a small depth would
    // miss it.
    all.push_back(described("a/b/c/d/e/f/g/deep"));
    all.push_back(described(".hidden/inside"));
    Backup wrong = described("wrong-type");
    wrong.description.infoKeys = {"Device Name"};
    // The key is there but its value has another type. That leaves the folder out, while
    // name-only, with a proper value under the same single key, is listed.
    wrong.description.wrongTypeKey = "Device Name";
    all.push_back(wrong);
    Backup modern = described("modern");
    modern.writeDatabases = true;
    modern.layout = fixtures::Layout::Modern;
    modern.info.productVersion = "10.3.3";
    all.push_back(modern);
    std::string error;
    for (const Backup& b : all)
        ASSERT_TRUE(fixtures::writeBackup(root, b, nullptr, &error)) << error;
    // A backup kept elsewhere, reached through a link, and a link loop.
    ASSERT_TRUE(fixtures::writeBackup(root + "-elsewhere", described("kept"), nullptr, &error)) << error;
    // The target lies beside the root and not under it, so the link is the one way the search can
    // reach this backup.
    ASSERT_EQ(symlink((root + "-elsewhere/kept").c_str(), (root + "/linked").c_str()), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "/loop")));
    // The first link leads back to its own folder, the second to the root. A search that followed
    // them blindly would not end, or would list backups again under paths such as loop/up/xml/.
    ASSERT_EQ(symlink((root + "/loop").c_str(), (root + "/loop/again").c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), (root + "/loop/up").c_str()), 0);
}

// Gives the paths in the catalogue's order with the root cut off: with root "/t/Backup/" the path
// "/t/Backup/xml/" becomes "xml/". The root has to carry its final slash. A path outside the root
// is kept whole, so a linked backup reported under its target's path would fail the comparison.
std::vector<std::string> listedFolders(QDeviceMgr& mgr, const std::string& root) {
    std::vector<std::string> out;
    for (int i = 0; i < mgr.GetDeviceCount(); ++i) {
        std::string p = mgr.GetDevice(i)->GetPath();
        out.push_back(p.compare(0, root.size(), root) == 0 ? p.substr(root.size()) : p);
    }
    return out;
}

class CatalogueTree : public ::testing::Test {
protected:
    // Writes a fresh tree for each test. A failed ASSERT in writeTree returns from writeTree
    // alone, but googletest then skips the test body, so no test runs on half a tree.
    void SetUp() override {
        // The root is a folder inside the temporary one, so that the "Backup-elsewhere" which
        // writeTree puts beside it is in the temporary folder too.
        m_root = m_dir.file("Backup");
        writeTree(m_root);
    }
    testsupport::TempDir m_dir;
    std::string m_root;
};

}  // namespace

TEST_F(CatalogueTree, ListsTheBackupsAndSkipsTheRest) {
    QDeviceMgr mgr;
    EXPECT_TRUE(mgr.Search(m_root.c_str()));
    // Depth first, names in case-ignoring order; the linked backup keeps the
    // path it was found by.
    EXPECT_EQ(listedFolders(mgr, m_root + "/"),
              (std::vector<std::string>{"a/b/c/d/e/f/g/deep/", "binary-locked/", "linked/", "modern/",
                                        "name-only/", "xml/"}));

    // Index 5 is the last of the six folders expected above. Its values are the fixture's
    // defaults, since xml changes none of them.
    const QDeviceInfo* xml = mgr.GetDevice(5);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->GetDate(), "2014-05-13 16:53:20");
    EXPECT_EQ(xml->GetName(), "Test iPhone");
    EXPECT_EQ(xml->GetDisplay(), "Test iPhone");
    EXPECT_EQ(xml->GetVersion(), "11D257");
    EXPECT_EQ(xml->GetPhone(), "+86 138 0013 8000");
    EXPECT_EQ(xml->GetProductType(), "iPhone5,2");
    EXPECT_EQ(xml->GetProductVersion(), "7.1.2");
    EXPECT_EQ(xml->GetSerial(), "F2LKM0AAFF9R");
    EXPECT_EQ(xml->GetTarget(), "Device");
    EXPECT_FALSE(xml->IsLocked());

    // Index 1 is binary-locked. Encryption does not hide the description: name, type and date are
    // still read, and the date has the same text form as the one from the XML file.
    const QDeviceInfo* locked = mgr.GetDevice(1);
    EXPECT_TRUE(locked->IsLocked());
    EXPECT_EQ(locked->GetName(), "Locked iPad");
    EXPECT_EQ(locked->GetProductType(), "iPad3,4");
    EXPECT_EQ(locked->GetDate(), "2014-05-13 16:53:20");

    // Index 4 is name-only. Keys that are absent give empty strings and do not make the folder
    // damaged.
    const QDeviceInfo* nameOnly = mgr.GetDevice(4);
    EXPECT_EQ(nameOnly->GetName(), "Test iPhone");
    for (const std::string& s : {nameOnly->GetDate(), nameOnly->GetDisplay(), nameOnly->GetVersion(),
                                 nameOnly->GetPhone(), nameOnly->GetProductType(),
                                 nameOnly->GetProductVersion(), nameOnly->GetSerial(), nameOnly->GetTarget()})
        EXPECT_EQ(s, "");
    EXPECT_EQ(mgr.GetDevice(3)->GetProductVersion(), "10.3.3");
}

TEST_F(CatalogueTree, SearchAgainAddsNothing) {
    QDeviceMgr mgr;
    mgr.Search(m_root.c_str());
    // The count is taken after one search; the same root, with or without a final slash, must then
    // match the entries already there.
    int count = mgr.GetDeviceCount();
    mgr.Search(m_root.c_str());
    mgr.Search((m_root + "/").c_str());
    EXPECT_EQ(mgr.GetDeviceCount(), count);
    // A new backup appears on the next search, after the earlier entries.
    std::string error;
    // By name, new/ would stand between name-only/ and xml/, yet it is expected at index count.
    // The name order holds within one search, and later finds go to the end.
    ASSERT_TRUE(fixtures::writeBackup(m_root, described("new"), nullptr, &error)) << error;
    // This pointer is held across the next search. Entries must stay where they are when the list
    // grows, or a caller that kept one would be left with a dead pointer.
    QDeviceInfo* first = mgr.GetDevice(0);
    mgr.Search(m_root.c_str());
    EXPECT_EQ(mgr.GetDeviceCount(), count + 1);
    EXPECT_EQ(mgr.GetDevice(0), first);
    EXPECT_EQ(mgr.GetDevice(count)->GetPath(), m_root + "/new/");
}

// Backups of iOS 10 and later keep their files in two-hex-digit sub-folders
// named by Manifest.db; the catalogue lists them and tells them apart.
TEST(Catalogue, ModernLayoutIsToldApart) {
    struct Case {
        const char* name;
        fixtures::Layout layout;
        bool databases;
        const char* change;  // "" / "no Manifest.db" / "stray Manifest.db" / "stray sub-folder"
        bool modern;
    };
    // Either sign makes a backup modern: a Manifest.db, even over flat files, or files kept in
    // sub-folders without it. In the last case the flat files are there as well, and one stray
    // sub-folder does not outweigh them.
    const Case cases[] = {
        {"flat", fixtures::Layout::Flat, true, "", false},
        {"description only", fixtures::Layout::Flat, false, "", false},
        {"modern", fixtures::Layout::Modern, true, "", true},
        {"sub-folders only", fixtures::Layout::Modern, true, "no Manifest.db", true},
        {"flat with Manifest.db", fixtures::Layout::Flat, true, "stray Manifest.db", true},
        {"flat with a sub-folder", fixtures::Layout::Flat, true, "stray sub-folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        Backup b = described("b");
        b.layout = c.layout;
        b.writeDatabases = c.databases;
        b.writeMedia = false;
        std::string folder, error;
        ASSERT_TRUE(fixtures::writeBackup(dir.path(), b, &folder, &error)) << error;
        const std::string change = c.change;
        if (change == "no Manifest.db") {
            ASSERT_EQ(unlink((folder + "Manifest.db").c_str()), 0);
        }
        if (change == "stray Manifest.db") {
            // This is just the opening text of a database and would not open as one, so the
            // presence of the file has to be enough.
            ASSERT_TRUE(testsupport::writeFile(folder + "Manifest.db", "SQLite format 3"));
        }
        if (change == "stray sub-folder") {
            // The sub-folder is named after the first two digits of the file, 1b for 1b6b..., so
            // it looks just like one of a modern backup.
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "1b")));
            ASSERT_TRUE(testsupport::writeFile(folder + "1b/1b6b187a1b60b9ae8b720c79e2c67f472bab09c0", "x"));
        }
        QDeviceMgr mgr;
        mgr.Search(dir.path().c_str());
        // One entry is expected with sub-folders too: those inside a backup are not taken for
        // backups themselves.
        ASSERT_EQ(mgr.GetDeviceCount(), 1);
        EXPECT_EQ(mgr.GetDevice(0)->IsModernLayout(), c.modern);
        EXPECT_FALSE(mgr.GetDevice(0)->IsLocked());
    }
}

TEST(Catalogue, IndexesAndEmptyRoots) {
    QDeviceMgr empty;
    // A missing, empty or null root finds nothing and still counts as success. A true result
    // therefore does not mean that backups were found; the count tells that.
    EXPECT_TRUE(empty.Search("/no/such/folder"));
    EXPECT_TRUE(empty.Search(""));
    EXPECT_TRUE(empty.Search(nullptr));
    EXPECT_EQ(empty.GetDeviceCount(), 0);
    // With no entries there is no first one to fall back on, so -1 gives null here as well.
    for (int i : {-1, 0, 1})
        EXPECT_EQ(empty.GetDevice(i), nullptr);

    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), described("one"), nullptr, &error)) << error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), described("two"), nullptr, &error)) << error;
    QDeviceMgr mgr;
    mgr.Search(dir.path().c_str());
    ASSERT_EQ(mgr.GetDeviceCount(), 2);
    // Once there are entries, a negative index gives the first one, -1 and -5 alike, while an
    // index past the end gives null. A caller's null check catches the second mistake but not the
    // first.
    EXPECT_EQ(mgr.GetDevice(-1), mgr.GetDevice(0));
    EXPECT_EQ(mgr.GetDevice(-5)->GetPath(), dir.path() + "/one/");
    EXPECT_EQ(mgr.GetDevice(2), nullptr);
}

TEST(Catalogue, ParseOfOneFolder) {
    testsupport::TempDir dir;
    std::string error, folder;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), described("b"), &folder, &error)) << error;
    QDeviceInfo info;
    EXPECT_FALSE(info.Parse(nullptr));
    EXPECT_FALSE(info.Parse(""));
    // Without the final separator the folder still reads its own files.
    std::string bare = folder.substr(0, folder.size() - 1);
    // The folder path ends with a slash, which substr drops. Plain joining would then look for
    // "bInfo.plist" instead of "b/Info.plist", so Parse has to supply the separator, and GetPath
    // gives the path back with it.
    ASSERT_TRUE(info.Parse(bare.c_str()));
    EXPECT_EQ(info.GetPath(), folder);
    EXPECT_EQ(info.GetName(), "Test iPhone");
    QDeviceInfo same;
    ASSERT_TRUE(same.Parse(folder.c_str()));
    // Both spellings of one path must give equal entries.
    EXPECT_TRUE(info.Equal(&same));
    EXPECT_FALSE(info.Equal(nullptr));
    info.Reset();
    EXPECT_EQ(info.GetPath(), "");
    EXPECT_FALSE(info.Equal(&same));

    // Damaged description files leave the folder out, whatever was read before.
    const struct { const char* file; std::string bytes; } damaged[] = {
        {"Info.plist", testsupport::readFile(folder + "Info.plist").substr(0, 200)},
        {"Info.plist", "\x01\x02 garbage"},
        {"Info.plist", "<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>"},
        {"Manifest.plist", "bplist00\xff"},
        {"Manifest.plist",
         "<?xml version=\"1.0\"?><plist><dict><key>IsEncrypted</key><string>true</string></dict></plist>"},
    };
    // The cases in order: Info.plist cut after 200 bytes, bytes in no known format, a well-formed
    // list whose root is an array, a binary header with nothing usable behind it, and IsEncrypted
    // as the string "true", which is not accepted for a boolean.
    for (const auto& d : damaged) {
        testsupport::TempDir one;
        std::string f;
        ASSERT_TRUE(fixtures::writeBackup(one.path(), described("x"), &f, &error)) << error;
        // One file of a sound backup is overwritten, so the damage alone decides the result.
        ASSERT_TRUE(testsupport::writeFile(f + d.file, d.bytes));
        QDeviceInfo i;
        EXPECT_FALSE(i.Parse(f.c_str())) << d.file << " " << d.bytes.substr(0, 30);
    }
}

TEST(Catalogue, ThreadScansHomeAndSignalsQueued) {
    testsupport::TempDir home;
    // HOME belongs to the whole process, so the old value is kept here and put back at the end for
    // the tests that follow.
    QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.qpath().toUtf8());
    // The run without backups has to come first, while the home folder is still empty; the second
    // run adds one where the thread looks.
    for (bool withBackups : {false, true}) {
        if (withBackups) {
            std::string root = home.path() + "/Library/Application Support/MobileSync/Backup";
            std::string error;
            ASSERT_TRUE(fixtures::writeBackup(root, described("0123"), nullptr, &error)) << error;
        }
        QDeviceMgr mgr;
        iTunesRecoveryThread thread;
        thread.setQDeviceMgr(&mgr);
        // Here -1 means that the signal has not arrived yet. The empty home gives 0 as a proper
        // answer, so 0 could not be the starting value.
        int count = -1;
        bool onGuiThread = false;
        // The receiver lives in the test's thread. As context object of the connection it makes Qt
        // queue the call there when the signal comes from another thread, so count is written and
        // read by one thread.
        QObject receiver;
        QObject::connect(&thread, &iTunesRecoveryThread::emitQDeviceMgr, &receiver, [&] {
            count = mgr.GetDeviceCount();
            onGuiThread = QThread::currentThread() == receiver.thread();
        });
        thread.start();
        EXPECT_TRUE(testsupport::waitFor([&] { return count >= 0; }));
        // A QThread must not be destroyed while it runs, and this one works on mgr, so it has to
        // finish before either goes out of scope.
        thread.wait();
        EXPECT_TRUE(onGuiThread);
        EXPECT_EQ(count, withBackups ? 1 : 0);
    }
    qputenv("HOME", oldHome);
}

TEST(Catalogue, ParsePListAndKeeper) {
    testsupport::TempDir dir;
    std::string error, folder;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), described("b"), &folder, &error)) << error;
    // Null, empty, missing and unreadable inputs give the same null, so the result does not tell a
    // caller which it was.
    EXPECT_EQ(ParsePList(nullptr), nullptr);
    EXPECT_EQ(ParsePList(""), nullptr);
    EXPECT_EQ(ParsePList(dir.file("missing").c_str()), nullptr);
    testsupport::writeFile(dir.file("junk.plist"), "not a property list");
    EXPECT_EQ(ParsePList(dir.file("junk.plist").c_str()), nullptr);
    CFObjectHandleKeeper keeper(ParsePList((folder + "Info.plist").c_str()));
    ASSERT_NE(keeper.get(), nullptr);
    EXPECT_EQ(keeper.get()->find("Device Name")->text(), "Test iPhone");
    // ParsePList gives null for what it can't read, so a keeper has to cope with null both when it
    // is built and when it goes out of scope.
    CFObjectHandleKeeper none(nullptr);
}

// The main window labels a backup "<device>'s <model>   <date>"; the model
// comes from the product type the catalogue read.
TEST(Catalogue, ProductTypesGiveModelNames) {
    testsupport::TempDir dir;
    Backup known = described("known");
    Backup unknown = described("unknown");
    unknown.info.productType = "iPhone99,9";
    std::string error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), known, nullptr, &error)) << error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), unknown, nullptr, &error)) << error;
    QDeviceMgr mgr;
    mgr.Search(dir.path().c_str());
    ASSERT_EQ(mgr.GetDeviceCount(), 2);
    // By name, known comes before unknown, hence the indexes 0 and 1. The default type iPhone5,2
    // has a model name; iPhone99,9 has none and gives a fixed sentence, not the raw type.
    EXPECT_EQ(GetiOStype(QString::fromStdString(mgr.GetDevice(0)->GetProductType())), "iPhone 5");
    EXPECT_EQ(GetiOStype(QString::fromStdString(mgr.GetDevice(1)->GetProductType())),
              "Unable to identify the device!");
}

// Hostile description files: a FIFO waits for a writer for good, and a
// list nested a hundred thousand levels deep overflowed libplist's reader.
// Each such folder is skipped as damaged; the search ends and lists the rest.
TEST(Catalogue, HostileDescriptionsAreSkipped) {
    testsupport::TempDir dir;
    const std::string root = dir.file("Backup");
    std::string error;
    ASSERT_TRUE(fixtures::writeBackup(root, described("plain"), nullptr, &error)) << error;
    const struct {
        const char* folder;
        const char* file;  // replaced; a FIFO without bytes
        // The number of levels below the root; 0 selects the FIFO. The limit is 256 for both
        // formats: 256 is listed, 257 is not.
        int depth;
        bool binary;
        bool listed;
    } cases[] = {
        {"fifo-manifest", "Manifest.plist", 0, false, false},
        {"fifo-info", "Info.plist", 0, false, false},
        {"deep-binary", "Info.plist", 100000, true, false},
        {"deep-xml", "Info.plist", 200000, false, false},
        {"past-binary", "Info.plist", 257, true, false},
        {"past-xml", "Info.plist", 257, false, false},
        {"under-binary", "Info.plist", 256, true, true},
        {"under-xml", "Info.plist", 256, false, true},
    };
    for (const auto& c : cases) {
        std::string folder;
        ASSERT_TRUE(fixtures::writeBackup(root, described(c.folder), &folder, &error)) << error;
        const std::string path = folder + c.file;
        // The backup is written whole first, so that its other files are sound. The one under test
        // must then go, because mkfifo fails on a path that exists.
        ASSERT_EQ(::unlink(path.c_str()), 0) << path;
        if (c.depth == 0)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        else
            ASSERT_TRUE(testsupport::writeFile(path, fixtures::nestedPlist(fixtures::NestedRoot::Description,
                                                                           c.depth, c.binary)));
    }
    QDeviceMgr mgr;
    // Skipped folders do not turn the search into a failure.
    EXPECT_TRUE(mgr.Search(root.c_str()));
    EXPECT_EQ(listedFolders(mgr, root + "/"), (std::vector<std::string>{"plain/", "under-binary/", "under-xml/"}));
    ASSERT_EQ(mgr.GetDeviceCount(), 3);
    // Index 1 is under-binary. The name comes out of the nested list itself, so a file right at
    // the limit is really read and not just tolerated.
    EXPECT_EQ(mgr.GetDevice(1)->GetName(), "Deep iPhone");
    EXPECT_EQ(ParsePList((root + "/deep-binary/Info.plist").c_str()), nullptr);
    EXPECT_EQ(ParsePList((root + "/fifo-manifest/Manifest.plist").c_str()), nullptr);
}

// A folder name is bytes: one that is not UTF-8 (Latin-1 here) is listed
// under the bytes it has, and its files are read through that path.
TEST(Catalogue, FolderNameThatIsNotUtf8) {
    testsupport::TempDir dir;
    const std::string root = dir.file("Backup");
    std::string error, folder;
    Backup b = described("plain");
    b.writeDatabases = true;
    ASSERT_TRUE(fixtures::writeBackup(root, b, &folder, &error)) << error;
    // The byte e9 would open a three-byte character in UTF-8, and the space after it can't
    // continue one, so the name is malformed. The space also ends the hex escape in the literal.
    const std::string latin1 = root + "/caf\xe9 backup";
    ASSERT_EQ(::rename((root + "/plain").c_str(), latin1.c_str()), 0);
    QDeviceMgr mgr;
    mgr.Search(root.c_str());
    ASSERT_EQ(mgr.GetDeviceCount(), 1);
    EXPECT_EQ(mgr.GetDevice(0)->GetPath(), latin1 + "/");
    EXPECT_EQ(mgr.GetDevice(0)->GetName(), "Test iPhone");
    sqlite3* db = nullptr;
    // Opening a database through GetPath shows that the path still has its exact bytes; one
    // replaced character in it would name a folder that does not exist.
    ASSERT_TRUE(backupdb::open(mgr.GetDevice(0)->GetPath() + backupnames::WHATSAPP_CHATS, &db));
    sqlite3_close(db);
}

// A backup's texts are cut for showing, at a character's start: a name of
// megabytes made the list measure and draw it whole.
TEST(Catalogue, HugeTextsAreCut) {
    testsupport::TempDir dir;
    const std::string root = dir.file("Backup");
    // The two-byte character sits at bytes 511 and 512, counted from 0, across the limit of 512
    // bytes. Cutting at 512 would leave a lone C3, so the cut moves back to 511, which is the
    // length expected below.
    const std::string huge = std::string(511, 'n') + "\xC3\xA9" + std::string(8 << 20, 'x');
    Backup b = described("huge");
    b.info.deviceName = huge;
    b.info.phoneNumber = std::string(5000, '7');
    std::string error;
    ASSERT_TRUE(fixtures::writeBackup(root, b, nullptr, &error)) << error;
    QDeviceMgr mgr;
    mgr.Search(root.c_str());
    ASSERT_EQ(mgr.GetDeviceCount(), 1);
    EXPECT_EQ(mgr.GetDevice(0)->GetName(), std::string(511, 'n'));
    // These are one-byte characters, so the cut falls exactly at 512 of the 5000.
    EXPECT_EQ(mgr.GetDevice(0)->GetPhone(), std::string(512, '7'));
    EXPECT_EQ(mgr.GetDevice(0)->GetProductType(), "iPhone5,2");
}
