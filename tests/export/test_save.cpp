// The writer choice by extension, the target folder, and failures.
#include "exportsource.h"
#include "exporttest.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::readFile;

namespace {

// What a file holds tells its writer apart.
std::string writerOf(const std::string& path)
{
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return "none";
    const std::string bytes = readFile(path);
    if (bytes.rfind("\r\n\r\n", 0) == 0)
        return "txt";
    if (bytes.rfind("<Contacts", 0) == 0)
        return "xml";
    if (bytes.rfind("BEGIN:VCARD", 0) == 0)
        return "vcf";
    if (bytes.rfind("\xD0\xCF\x11\xE0", 0) == 0)
        return "xls";
    return "unknown";
}

std::vector<std::string> listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        names.push_back(n.toStdString());
    return names;
}

}  // namespace

TEST(Save, ExtensionTable)
{
    struct Case {
        const char* file;
        const char* writer;
    };
    const Case cases[] = {
        {"a.txt", "txt"},   {"a.TXT", "txt"},   {"a.Txt", "txt"},  {"a.b.txt", "txt"},
        {"a.xml", "xml"},   {"a.XML", "xml"},   {"a.xls", "xls"},  {"a.XLS", "xls"},
        {"a.vcf", "vcf"},   {"a.VcF", "vcf"},   {"a.txt.bak", "none"}, {"noext", "none"},
        {"a.txt ", "none"}, {"a.", "none"},     {"a.csv", "none"}, {"sub/.txt", "txt"},
        {"my.folder/out", "none"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ExportSource source(RECOVER_CONTACT);
        source.addContact("1", "Ann", "555", "Home");
        const std::string path = dir.file(c.file);
        const bool saved = source.Save(path.c_str(), nullptr);
        EXPECT_EQ(writerOf(path), c.writer) << c.file;
        EXPECT_EQ(saved, std::string(c.writer) != "none") << c.file;
        if (std::string(c.writer) == "none") {  // nothing written, no folder made
            EXPECT_TRUE(listing(dir.path()).empty()) << c.file;
        }
    }
}

TEST(Save, BareRelativeDotNameWritesNothing)
{
    TempDir dir;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.qpath()));
    ExportSource source(RECOVER_CONTACT);
    EXPECT_FALSE(source.Save(".txt"));
    EXPECT_TRUE(listing(dir.path()).empty());
    EXPECT_TRUE(source.Save("plain.txt"));  // no folder part: written where we are
    EXPECT_EQ(readFile(dir.file("plain.txt")), "\r\n\r\n");
    QDir::setCurrent(saved);
}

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
    EXPECT_EQ(readFile(dir.file("plainfile")), "keep");
    EXPECT_FALSE(source.Save(nullptr));
    EXPECT_FALSE(source.Save(""));
}

TEST(Save, OnlyContactAndChatRecoverersExport)
{
    TempDir dir;
    ExportSource other(static_cast<RecoverType>(5));
    EXPECT_FALSE(other.Save(dir.file("x.txt").c_str()));
    EXPECT_TRUE(listing(dir.path()).empty());
}

TEST(Save, SavingTwiceRewritesTheFile)
{
    TempDir dir;
    ExportSource source(RECOVER_CONTACT);
    CContactChunk& ann = source.addContact("1", "Ann", "555", "Home");
    const std::string path = dir.file("x.txt");
    ASSERT_TRUE(source.Save(path.c_str()));
    const std::string first = readFile(path);
    ann.checked = false;
    ASSERT_TRUE(source.Save(path.c_str()));
    EXPECT_EQ(readFile(path), "\r\n\r\n");
    EXPECT_NE(first, readFile(path));
}
