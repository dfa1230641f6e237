// The writer choice by extension, the target folder, and failures.
#include "exportsource.h"
#include "exporttest.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writerOf;

namespace {

// Without a sort argument QDir sorts by name ignoring case, so callers can compare against a list
// written in that order.
std::vector<std::string> listing(const std::string& dir)
{
    std::vector<std::string> names;
    // Hidden entries are included so that a leftover dot file would show. FIFOs and device files
    // need QDir::System, which is not set here, so the test with FIFOs asks QDir itself.
    for (const QString& n : QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        names.push_back(n.toStdString());
    return names;
}

}  // namespace

TEST(Save, ExtensionTable)
{
    // "none" in writer stands for a name that Save has to refuse, and so also gives the expected
    // return value.
    struct Case {
        const char* file;
        const char* writer;
    };
    // The table shows that case is ignored and that the text after the last dot decides: a.b.txt
    // is text, a.txt.bak is nothing. A trailing blank counts as part of the extension, and the dot
    // in my.folder/out belongs to the folder and not to the file.
    const Case cases[] = {
        {"a.txt", "txt"},   {"a.TXT", "txt"},   {"a.Txt", "txt"},  {"a.b.txt", "txt"},
        {"a.xml", "xml"},   {"a.XML", "xml"},   {"a.xls", "xls"},  {"a.XLS", "xls"},
        {"a.vcf", "vcf"},   {"a.VcF", "vcf"},   {"a.txt.bak", "none"}, {"noext", "none"},
        {"a.txt ", "none"}, {"a.", "none"},     {"a.csv", "none"}, {"sub/.txt", "txt"},
        {"my.folder/out", "none"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the emptiness check below sees the traces of this case
        // alone.
        TempDir dir;
        ExportSource source(RECOVER_CONTACT);
        source.addContact("1", "Ann", "555", "Home");
        const std::string path = dir.file(c.file);
        const bool saved = source.Save(path.c_str(), nullptr);
        EXPECT_EQ(writerOf(path), c.writer) << c.file;
        EXPECT_EQ(saved, std::string(c.writer) != "none") << c.file;
        // For my.folder/out this means the name has to be refused before its folder is created.
        if (std::string(c.writer) == "none") {  // nothing written, no folder made
            EXPECT_TRUE(listing(dir.path()).empty()) << c.file;
        }
    }
}

// The bare name ".txt" is refused, whereas "sub/.txt" in the table above is exported as text.
TEST(Save, BareRelativeDotNameWritesNothing)
{
    TempDir dir;
    // The working directory belongs to the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early and skip that step.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.qpath()));
    ExportSource source(RECOVER_CONTACT);
    EXPECT_FALSE(source.Save(".txt"));
    EXPECT_TRUE(listing(dir.path()).empty());
    EXPECT_TRUE(source.Save("plain.txt"));  // no folder part: written where we are
    // No contact was added, and an export without records is still a file with the two line ends.
    EXPECT_EQ(readFile(dir.file("plain.txt")), "\r\n\r\n");
    QDir::setCurrent(saved);
}

// Two folder levels are absent for each path, such as new.txt/deeper for the text export. The
// source holds no chats, so this also shows that an empty export produces a file in all four
// formats.
TEST(Save, MissingFoldersAreCreated)
{
    TempDir dir;
    ExportSource source(RECOVER_WHATSAPP);
    for (const char* ext : {".txt", ".xml", ".xls", ".vcf"}) {
        const std::string path = dir.file(std::string("new") + ext + "/deeper/export" + ext);
        EXPECT_TRUE(source.Save(path.c_str())) << ext;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile()) << ext;
    }
}

TEST(Save, FailuresAreReported)
{
    TempDir dir;
    // This plain file is used as a folder in the paths below, so no folder can be created beneath
    // it.
    testsupport::writeFile(dir.file("plainfile"), "keep");
    ExportSource source(RECOVER_CONTACT);
    source.addContact("1", "Ann", "555", "Home");
    for (const char* ext : {".txt", ".xml", ".xls", ".vcf"}) {
        // A folder that cannot be made (a file stands in its way).
        EXPECT_FALSE(source.Save((dir.file("plainfile/sub/x") + ext).c_str())) << ext;
        // A file that cannot be written (a folder of that name).
        const std::string blocked = dir.file(std::string("blocked") + ext);
        QDir().mkpath(QString::fromStdString(blocked));
        EXPECT_FALSE(source.Save(blocked.c_str())) << ext;
    }
    // The file in the way must come through all four attempts unchanged.
    EXPECT_EQ(readFile(dir.file("plainfile")), "keep");
    // A null or empty path is answered with false, not with a crash.
    EXPECT_FALSE(source.Save(nullptr));
    EXPECT_FALSE(source.Save(""));
}

TEST(Save, OnlyContactAndChatRecoverersExport)
{
    TempDir dir;
    // The cast gives a recoverer type that is neither contact nor chat. The extension is a valid
    // one, so the refusal comes from the type.
    ExportSource other(static_cast<RecoverType>(5));
    EXPECT_FALSE(other.Save(dir.file("x.txt").c_str()));
    EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(Save, SavingTwiceRewritesTheFile)
{
    TempDir dir;
    ExportSource source(RECOVER_CONTACT);
    // The reference is to the record inside the source, so clearing checked on it further down
    // changes what the second Save writes.
    CContactChunk& ann = source.addContact("1", "Ann", "555", "Home");
    const std::string path = dir.file("x.txt");
    ASSERT_TRUE(source.Save(path.c_str()));
    const std::string first = readFile(path);
    ann.checked = false;
    ASSERT_TRUE(source.Save(path.c_str()));
    // The second export is shorter than the first. Any old bytes left behind it would make this
    // comparison fail.
    EXPECT_EQ(readFile(path), "\r\n\r\n");
    EXPECT_NE(first, readFile(path));
}

namespace {

// Enough contacts that no writer's file fits the room left on the disk.
void addMany(ExportSource& source)
{
    // In the text format contact 1000 takes 82 bytes, so 3000 of them come to roughly 240 KB, far
    // above the 16 KiB the test leaves free.
    for (int i = 0; i < 3000; ++i)
        source.addContact(std::to_string(i), "Contact number " + std::to_string(i), "+49 151 " + std::to_string(i),
                          "mobile");
}

}  // namespace

// Runs each format with and without an earlier file at the target. A failed export must keep the
// earlier file byte for byte, or leave no file where there was none.
TEST(Save, AFullDiskFailsAndKeepsWhatWasThere)
{
    for (const char* ext : {".txt", ".xml", ".xls", ".vcf"}) {
        for (const bool existing : {true, false}) {
            // Each round mounts its own 1 MiB disk, so nothing carries over. Where mounting is not
            // permitted, the whole test is skipped at the first round.
            testsupport::SmallFileSystem disk(1 << 20);
            if (!disk.ok()) {
                GTEST_SKIP() << "no tmpfs can be mounted here";
            }
            const std::string target = disk.file(std::string("export") + ext);
            const std::string before = "the user's earlier export\n";
            if (existing) {
                ASSERT_TRUE(testsupport::writeFile(target, before));
            }
            // Filled after the earlier export is in place, so that file's own space is already
            // taken into account.
            ASSERT_TRUE(disk.fill(16 * 1024));
            ExportSource source(RECOVER_CONTACT);
            addMany(source);
            EXPECT_FALSE(source.Save(target.c_str())) << ext;
            // The names have to be in listing's order: "export.txt" sorts before "filler", hence
            // the insert at the front. A partly written temporary file would appear as an extra
            // entry.
            std::vector<std::string> left = {"filler"};
            if (existing) {
                left.insert(left.begin(), std::string("export") + ext);
                EXPECT_EQ(readFile(target), before) << ext;
            }
            EXPECT_EQ(listing(disk.path()), left) << ext << " existing " << existing;
        }
    }
}

TEST(Save, ATargetThatIsNoFileIsLeftAlone)
{
    // /dev/full takes every open and fails every write; a FIFO nobody reads
    // would block. Neither is replaced or written.
    TempDir dir;
    // Made before the loop, whose .txt round arrives at this same path.
    const std::string fifo = dir.file("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* ext : {".txt", ".xml", ".xls", ".vcf"}) {
        ExportSource source(RECOVER_CONTACT);
        source.addContact("1", "Ann", "555", "Home");
        const std::string link = dir.file(std::string("full") + ext);
        // The link's name carries the extension that selects the writer, while the target is the
        // device.
        ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
        EXPECT_FALSE(source.Save(link.c_str())) << ext;
        const std::string pipe = dir.file(std::string("pipe") + ext);
        // A second mkfifo on pipe.txt would fail because the path exists, and the ASSERT would end
        // the test.
        if (pipe != fifo) {
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        }
        EXPECT_FALSE(source.Save(pipe.c_str())) << ext;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
        struct stat st;
        // lstat describes the path itself, so a regular file put in place of the FIFO would be
        // noticed.
        ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << ext;
    }
    struct stat st;
    // Checks that the device behind the links is still a character device and was not replaced by
    // a regular file.
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Nothing but the links and the FIFOs.
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(), 8);
}

TEST(Save, AnExportReplacesTheFileItNamesAndNothingElse)
{
    TempDir dir;
    ExportSource source(RECOVER_CONTACT);
    source.addContact("1", "Ann", "555", "Home");
    for (const char* ext : {".txt", ".xml", ".xls", ".vcf"}) {
        // Through a link: the file it names is replaced, the link stays.
        const std::string real = dir.file(std::string("real") + ext);
        const std::string link = dir.file(std::string("link") + ext);
        ASSERT_TRUE(testsupport::writeFile(real, "old"));
        // 0640 differs from the 0644 that a new file gets under the common umask 022, so the mode
        // check below shows that the old mode was carried over.
        ASSERT_EQ(chmod(real.c_str(), 0640), 0);
        ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
        EXPECT_TRUE(source.Save(link.c_str())) << ext;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink()) << ext;
        // substr(1) drops the dot, so ".xml" is compared as "xml".
        EXPECT_EQ(writerOf(real), std::string(ext).substr(1)) << ext;
        struct stat st;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        // The mask leaves the permission bits and removes the file type that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << ext;
    }
    // Four formats, each with one real file and one link, make eight entries.
    EXPECT_EQ(listing(dir.path()).size(), 8u);  // no file left over beside them
}

TEST(Save, ABackslashIsPartOfTheName)
{
    TempDir dir;
    ExportSource source(RECOVER_CONTACT);
    source.addContact("1", "Ann", "555", "Home");
    // The literal stands for a\b.txt. On this platform that is one file name, so the export must
    // create neither a folder "a" nor a file "b.txt", which the listing below confirms.
    const std::string path = dir.file("a\\b.txt");
    EXPECT_TRUE(source.Save(path.c_str()));
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>({"a\\b.txt"}));
    EXPECT_EQ(writerOf(path), "txt");
}
