// Path names, file tests, search, trimming, comparison and deletion.
#include "fileutil.h"
#include "izelutil.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

namespace {

// Reads the bytes as UTF-8 and makes one wide character per code point, which fits a 32-bit
// wchar_t. The five bytes of "caf\xC3\xA9" become four characters.
std::wstring W(const std::string& s)
{
    const QVector<uint> u = QString::fromStdString(s).toUcs4();
    return std::wstring(u.begin(), u.end());
}

// Makes the parent folders first, since writing the file does not need to: section() keeps what
// stands before the last slash, so "/t/B/c" gives "/t/B". A failed ASSERT leaves this helper but
// not the test that called it.
void touch(const std::string& path, const std::string& bytes = "x")
{
    QDir().mkpath(QString::fromStdString(path).section('/', 0, -2));
    ASSERT_TRUE(testsupport::writeFile(path, bytes)) << path;
}

// symlink() does not look at the target, so this also makes links to missing files and loops.
void link(const std::string& target, const std::string& at)
{
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// Starts from an empty list on each call; the tests of appending call OverReadFiles themselves
// with a list that already holds something.
std::vector<std::string> search(const std::string& folder, const char* filter)
{
    std::vector<std::string> found;
    OverReadFiles(folder.c_str(), found, filter, true);
    return found;
}

}  // namespace

// The byte and wide forms must agree on every row. A slash in first place does not split, so
// "/b.txt" has no folder and keeps its slash in the name. A dot in first place starts no
// extension, as in ".profile", and a dot in a folder name does not count, as in "dir.d/file".
TEST(PathNames, ExtractTable)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"/Users/a/b.txt", "/Users/a/", "b.txt", ".txt"},
        {"b.txt", "", "b.txt", ".txt"},
        {"/b.txt", "", "/b.txt", ".txt"},
        // "\" is a character of a name here, never a separator.
        {"C:\\x\\y.xls", "", "C:\\x\\y.xls", ".xls"},
        {"a/", "a/", "", ""},
        {"a\\b", "", "a\\b", ""},
        {"/d/a\\b.txt", "/d/", "a\\b.txt", ".txt"},
        {"/d/a.b\\c", "/d/", "a.b\\c", ".b\\c"},
        {"a.tar.gz", "", "a.tar.gz", ".gz"},
        {".profile", "", ".profile", ""},
        {"dir.d/file", "dir.d/", "file", ""},
        {"file.", "", "file.", "."},
        {"/", "", "/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePathA(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileNameA(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExtA(c.path), c.ext) << c.path;
        EXPECT_EQ(ExtractFilePathW(W(c.path).c_str()), W(c.folder)) << c.path;
        EXPECT_EQ(ExtractFileNameW(W(c.path).c_str()), W(c.name)) << c.path;
        EXPECT_EQ(ExtractFileExt(W(c.path).c_str()), W(c.ext)) << c.path;
        // Nothing may be lost or doubled in the split: "/Users/a/" and "b.txt" joined give the
        // path again, because the folder keeps its closing slash.
        EXPECT_EQ(ExtractFilePathA(c.path) + ExtractFileNameA(c.path), c.path) << c.path;
    }
    EXPECT_EQ(ExtractFilePathA(nullptr), "");
    EXPECT_EQ(ExtractFileNameA(nullptr), "");
    EXPECT_EQ(ExtractFileExtA(nullptr), "");
    EXPECT_EQ(ExtractFileDrive(L"C:\\x"), L"C:");
    EXPECT_EQ(ExtractFileDrive(L"/x"), L"");
    EXPECT_EQ(ExtractFileDrive(nullptr), L"");
}

// A colon passes only as the second character with the end or a slash of either kind after it:
// "C:" and "C:/a" are valid, "a:b" and "ab:" are not. Blanks may stand inside a part but not at
// its edge, so "a b" passes and "a /b" fails. Null is refused, the empty name is accepted.
TEST(PathNames, ValidFileName)
{
    EXPECT_FALSE(ValidFileName(nullptr));
    for (const char* ok : {"", "C:\\a", "C:", "C:/a", "a b", "caf\xC3\xA9", "a/b"})
        EXPECT_TRUE(ValidFileName(W(ok).c_str())) << ok;
    for (const char* bad : {"a:b", ":a", "ab:", " a", "a ", "a /b", "a/ b", "a?b", "a\"b", "a*b", "a<b", "a>b", "a|b", "\ta"})
        EXPECT_FALSE(ValidFileName(W(bad).c_str())) << bad;
}

// Lowering ends at the first space: "ABC DEF" becomes "abc DEF" and " ABC" stays whole. A byte
// outside ASCII is left alone but does not end it, as the Z after \xC9 is still lowered.
TEST(PathNames, StrlwrStopsAtTheFirstBlank)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"ABC DEF", "abc DEF"}, {"ABC", "abc"}, {" ABC", " ABC"}, {"A\xC9Z", "a\xC9z"}, {"", ""}};
    for (const Case& c : cases) {
        // strlwr writes into its argument and returns the same pointer, so it needs a copy; a
        // string literal must not be written to.
        std::string text = c.in;
        EXPECT_EQ(strlwr(text.data()), text.data());
        EXPECT_EQ(text, c.out) << c.in;
    }
    EXPECT_EQ(strlwr(nullptr), nullptr);
}

// The two directions use different bases: ExpandFileName puts a relative name under the program's
// own folder, CollapseFileName cuts a path relative to the folder above it. "rel/f" therefore
// expands to a path under bin, while <build>/Resources/i.png collapses to "Resources/i.png".
TEST(PathNames, ApplicationFolderNames)
{
    // The test program lives in <build>/bin; its parent is <build>/.
    const std::string app = QCoreApplication::applicationDirPath().toStdString();
    // The + 1 keeps the slash: "/w/build/bin" gives "/w/build/".
    const std::string parent = app.substr(0, app.rfind('/') + 1);
    EXPECT_EQ(GetAppCurPath(), W(app));
    EXPECT_EQ(ExpandFileName(L"rel/f"), W(app + "/rel/f"));
    EXPECT_EQ(ExpandFileName(L"/abs/f"), L"/abs/f");
    EXPECT_EQ(ExpandFileName(L""), L"");
    EXPECT_EQ(CollapseFileName(W(parent + "Resources/i.png").c_str()), L"Resources/i.png");
    EXPECT_EQ(CollapseFileName(W(parent).c_str()), L".");
    EXPECT_EQ(CollapseFileName(W(parent.substr(0, parent.size() - 1)).c_str()), L".");
    EXPECT_EQ(CollapseFileName(L"rel/f"), L"rel/f");
    EXPECT_EQ(CollapseFileName(nullptr), L"");
    // One folder up from <build>/ and across.
    const std::string grand = parent.substr(0, parent.rfind('/', parent.size() - 2) + 1);
    EXPECT_EQ(CollapseFileName(W(grand + "zz-other/f").c_str()), L"../zz-other/f");
    EXPECT_EQ(QIZelUtil::getResourcePath(), QString::fromStdString(parent + "Resources"));
    EXPECT_EQ(QIZelUtil::getResourcePath(), QIZelUtil::getResourcePath());
}

// The generator starts afresh on each call, so equal lengths give equal text and a longer request
// extends a shorter one: the first eight characters of the twelve are the result for 8. Zero and
// negative lengths give an empty string.
TEST(PathNames, RandomStr)
{
    EXPECT_EQ(RandomStr(0), L"");
    EXPECT_EQ(RandomStr(-3), L"");
    const std::wstring a = RandomStr(8);
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a, RandomStr(8));
    // Qt's classic generator seeded with 1, each draw taken modulo 37.
    EXPECT_EQ(RandomStr(12), L"mqhec2l3rzdo");
    EXPECT_EQ(RandomStr(8), L"mqhec2l3");
    // The alphabet has ten digits, the underscore and 26 letters, 37 in all, which is the modulus
    // of the draw.
    for (wchar_t c : a)
        EXPECT_NE(std::wstring(L"0123456789_abcdefghijklmnopqrstuvwxyz").find(c), std::wstring::npos);
}

TEST(FileTests, ExistenceReadabilitySizeAndFolders)
{
    TempDir dir;
    const std::string file = dir.file("f.bin");
    touch(file, "hello");
    const std::string missing = dir.file("missing");
    EXPECT_TRUE(FileExist(file.c_str()));
    EXPECT_TRUE(FileExist(dir.path().c_str()));  // a folder exists too
    EXPECT_FALSE(FileExist(missing.c_str()));
    EXPECT_FALSE(FileExist(nullptr));
    EXPECT_FALSE(FileExist(""));
    EXPECT_TRUE(FileExistW(W(file).c_str()));
    EXPECT_TRUE(DirectoryExist(dir.path().c_str()));
    EXPECT_FALSE(DirectoryExist(file.c_str()));
    EXPECT_FALSE(DirectoryExist(nullptr));
    EXPECT_TRUE(DirectoryExistW(W(dir.path()).c_str()));
    EXPECT_TRUE(FileReadable(W(file).c_str()));
    EXPECT_FALSE(FileReadable(W(missing).c_str()));
    EXPECT_TRUE(FileWritable(W(file).c_str()));
    // The write test must not truncate or change the file it opens.
    EXPECT_EQ(testsupport::readFile(file), "hello");  // the test left it whole
    EXPECT_FALSE(FileWritable(W(missing).c_str()));
    EXPECT_FALSE(FileWritable(W(dir.path()).c_str()));
    // Asking whether a missing file is writable must not create it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
    EXPECT_EQ(GetFileSize(W(file).c_str()), 5);
    // A missing file, an empty name and null all give 0, not a negative value.
    EXPECT_EQ(GetFileSize(W(missing).c_str()), 0);
    EXPECT_EQ(GetFileSize(L""), 0);
    EXPECT_EQ(GetFileSize(nullptr), 0);

    // Names are bytes: one that is not UTF-8 is found as it is.
    const std::string latin1 = dir.file("caf\xe9");
    touch(dir.file("plain"));
    ASSERT_EQ(rename(dir.file("plain").c_str(), latin1.c_str()), 0);
    EXPECT_TRUE(FileExist(latin1.c_str()));
    ASSERT_EQ(rename(latin1.c_str(), dir.file("plain").c_str()), 0);
    ASSERT_EQ(mkdir(latin1.c_str(), 0700), 0);
    EXPECT_TRUE(DirectoryExist(latin1.c_str()));

    const std::string deep = dir.file("a/b/c");
    EXPECT_TRUE(createPathA(deep.c_str()));
    EXPECT_TRUE(DirectoryExist(deep.c_str()));
    EXPECT_TRUE(createPath(W(dir.file("w/x")).c_str()));
    EXPECT_TRUE(DirectoryExist(dir.file("w/x").c_str()));
    EXPECT_FALSE(createPathA(nullptr));
    EXPECT_FALSE(createPathA(""));
    // A folder cannot be made below a regular file, so the call must report failure.
    EXPECT_FALSE(createPathA((file + "/sub").c_str()));  // under a file
}

// A FIFO with no writer would block a plain open for good.
TEST(FileTests, OnlyRegularFilesAreOpened)
{
    TempDir dir;
    const std::string file = dir.file("f.bin");
    touch(file, "hello");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    link(file, dir.file("to-file"));
    link(fifo, dir.file("to-fifo"));
    // Links are judged by what they lead to: the link to the file opens, the link to the FIFO is
    // refused. /dev/null is refused too, although it can be read, because it is a device.
    const struct {
        std::string path;
        bool opened;
    } cases[] = {
        {file, true},          {dir.file("to-file"), true}, {fifo, false}, {dir.file("to-fifo"), false},
        {dir.path(), false},   {"/dev/null", false},        {dir.file("missing"), false}, {"", false},
    };
    for (const auto& c : cases) {
        const int fd = OpenRegularFile(c.path.c_str());
        EXPECT_EQ(fd >= 0, c.opened) << c.path;
        EXPECT_EQ(RegularFileReadable(c.path.c_str()), c.opened) << c.path;
        // Starts with other text so that both results show: success must replace it and failure
        // must clear it.
        std::string bytes = "old";
        // The limit is inclusive: the file has five bytes and passes with 5, while the check after
        // the loop fails with 4.
        EXPECT_EQ(ReadRegularFile(c.path.c_str(), &bytes, 5), c.opened) << c.path;
        EXPECT_EQ(bytes, c.opened ? "hello" : "") << c.path;
        if (fd >= 0) {
            char bytes[8] = {};
            // Eight bytes are asked for and five come, so the descriptor stands at the start of
            // the file. It belongs to the caller, who has to close it.
            EXPECT_EQ(read(fd, bytes, sizeof bytes), 5);
            close(fd);
        }
    }
    EXPECT_EQ(OpenRegularFile(nullptr), -1);
    std::string bytes;
    EXPECT_FALSE(ReadRegularFile(file.c_str(), &bytes, 4));  // larger than allowed
}

TEST(FileTests, AWholeFileOrNone)
{
    TempDir dir;
    const std::string path = dir.file("f.txt");
    // Builds a writer that puts its text into the file in any case and then returns the chosen
    // answer, so a refusal comes after bytes were already written.
    auto writes = [](const char* text, bool answer) {
        return [text, answer](FILE* file) { return std::fputs(text, file) >= 0 && answer; };
    };
    EXPECT_FALSE(WriteWholeFileA(path.c_str(), writes("half", false)));
    // Hidden entries are listed as well, so a temporary file left behind by the refused write
    // would show.
    EXPECT_TRUE(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(WriteWholeFileA(path.c_str(), writes("first", true)));
    // The refused write must leave the earlier content: the file still reads "first" below.
    EXPECT_FALSE(WriteWholeFileA(path.c_str(), writes("second", false)));
    EXPECT_EQ(testsupport::readFile(path), "first");
    EXPECT_TRUE(WriteWholeFileA(path.c_str(), writes("third", true)));
    EXPECT_EQ(testsupport::readFile(path), "third");
    EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"f.txt"}));
    // A name without a folder is written where the program stands.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.qpath()));
    EXPECT_TRUE(WriteWholeFileA("g.txt", writes("g", true)));
    // The current folder belongs to the whole process, so it is set back before anything else is
    // checked.
    QDir::setCurrent(here);
    EXPECT_EQ(testsupport::readFile(dir.file("g.txt")), "g");
    EXPECT_FALSE(WriteWholeFileA(dir.path().c_str(), writes("x", true)));  // a folder
    // The missing parent folder is not created for the caller; the write fails.
    EXPECT_FALSE(WriteWholeFileA(dir.file("missing/f").c_str(), writes("x", true)));
    EXPECT_FALSE(WriteWholeFileA(nullptr, writes("x", true)));
}

TEST(FileTests, BackupRootFollowsHome)
{
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/home/alice");
    EXPECT_EQ(GetAppDataPath(), "/home/alice/Library/Application Support/MobileSync/Backup/");
    qputenv("HOME", "/home/alice/");
    EXPECT_EQ(GetAppDataPath(), "/home/alice/Library/Application Support/MobileSync/Backup/");
    // Without HOME the folder comes from the user's passwd entry. Its closing slash is dropped
    // below just as "/home/alice/" and "/home/alice" give the same result above, so no double
    // slash appears.
    qunsetenv("HOME");
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    std::string home = pw->pw_dir;
    if (!home.empty() && home.back() == '/')
        home.pop_back();
    EXPECT_EQ(GetAppDataPath(), home + "/Library/Application Support/MobileSync/Backup/");
    qputenv("HOME", saved);
}

TEST(Strings, TrimAndCompare)
{
    EXPECT_EQ(trim("\t two words \r\n"), "two words");
    EXPECT_EQ(trim(" \t\r\n"), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("\vx"), "\vx");
    EXPECT_EQ(wcstrim(L"\t two words \r\n"), L"two words");
    EXPECT_EQ(wcstrim(L"  "), L"");
    EXPECT_TRUE(CompareNoCase(".plist", ".PLIST"));
    EXPECT_TRUE(CompareNoCase("", ""));
    EXPECT_FALSE(CompareNoCase("abc", "abc "));
    // The comparison folds case fully: the sharp s equals "SS". The literal is split because the
    // "e" would otherwise be read as one more hex digit of \x9F.
    EXPECT_TRUE(CompareNoCase("Stra\xC3\x9F" "e", "STRASSE"));
    // The explicit length keeps the zero byte inside the string, and the comparison must not end
    // there.
    EXPECT_FALSE(CompareNoCase(std::string("a\0b", 3), "a"));
    EXPECT_TRUE(CompareNoCaseW(L"Info.plist", L"INFO.PLIST"));
    EXPECT_FALSE(CompareNoCaseW(L"a", L"b"));
}

// The searched root is a folder inside the temporary one, so a test can place files beside it that
// a search or deletion reaches only through a link.
class Search : public ::testing::Test {
protected:
    TempDir dir;
    std::string root() const { return dir.path() + "/root"; }
    std::string at(const std::string& rel) const { return root() + "/" + rel; }
};

// A folder is entered at its own place in the order, with case ignored: B/c.plist comes between
// a.plist and d.plist. Byte order would put the capital B first. Blanks around the start folder
// are trimmed.
TEST_F(Search, DepthFirstInCaseIgnoringOrder)
{
    touch(at("a.plist"));
    touch(at("B/c.plist"));
    touch(at("d.plist"));
    touch(at("e.PLIST"));
    touch(at("f.plist.bak"));
    touch(at("B/g.txt"));
    const std::vector<std::string> expect = {at("a.plist"), at("B/c.plist"), at("d.plist"), at("e.PLIST")};
    EXPECT_EQ(search(root(), "*.plist"), expect);
    EXPECT_EQ(search(root() + "/", "*.plist"), expect);
    EXPECT_EQ(search(" " + root() + "\n", "*.plist"), expect);
    EXPECT_EQ(search(root(), "Info.plist"), expect);  // only the extension counts
}

TEST_F(Search, FiltersAndAppending)
{
    touch(at("x.*"));
    touch(at("y.txt"));
    touch(at("my.folder/noext"));
    // The filter is no wildcard here: its extension ".*" is compared as text, so "x.*" matches and
    // y.txt does not.
    EXPECT_EQ(search(root(), "*.*"), std::vector<std::string>{at("x.*")});
    EXPECT_TRUE(search(root(), "noext").empty());  // every path here holds a "."
    EXPECT_TRUE(search(root(), "*.folder").empty());
    std::vector<std::string> found = {"kept"};
    OverReadFiles(root().c_str(), found, "*.txt", true);
    // Results are added behind what the list holds. The blank and missing folders below add
    // nothing and leave the two entries.
    EXPECT_EQ(found, (std::vector<std::string>{"kept", at("y.txt")}));
    OverReadFiles(" \t", found, "*.txt", true);
    OverReadFiles((root() + "/missing").c_str(), found, "*.txt", true);
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(Search, HiddenEntriesLinksAndLoops)
{
    touch(at(".hidden.plist"));
    touch(at(".hid/in.plist"));
    touch(at("real/r.plist"));
    touch(dir.file("outside/o.plist"));
    link(dir.file("outside"), at("ln"));             // a link to a folder elsewhere
    link(root(), at("real/up"));                     // a loop back to the root
    link(dir.file("gone"), at("broken.plist"));      // a link whose target is missing
    const std::vector<std::string> found = search(root(), "*.plist");
    // Hidden files and folders are skipped, and a linked folder is entered with its files named by
    // the link's path. The loop back to the root ends and gives r.plist once; the broken link
    // gives nothing.
    EXPECT_EQ(found, (std::vector<std::string>{at("ln/o.plist"), at("real/r.plist")}));
}

TEST_F(Search, NestedNamesAreNotTrimmed)
{
    // With the blank trimmed, "sp " would turn into "sp", so other.plist would be found twice and
    // in.plist not at all.
    touch(at("sp /in.plist"));
    touch(at("sp/other.plist"));
    EXPECT_EQ(search(root(), "*.plist"), (std::vector<std::string>{at("sp/other.plist"), at("sp /in.plist")}));
}

class Delete : public Search {};

TEST_F(Delete, RemovesTheWholeTree)
{
    touch(at("a"));
    touch(at("B/c"));
    touch(at("B/D/e"));
    // touch() leaves a file in each folder it makes, so the empty one is made directly.
    QDir().mkpath(QString::fromStdString(at("empty")));
    deletePathA(root().c_str());
    EXPECT_FALSE(FileExist(root().c_str()));
}

TEST_F(Delete, WideFormAndTrimmedArgument)
{
    touch(at("B/c"));
    deletePath(W(" " + root() + "\n").c_str());
    EXPECT_FALSE(FileExist(root().c_str()));
    deletePath(nullptr);
    deletePathA(nullptr);
    deletePathA("  ");
}

TEST_F(Delete, HiddenEntriesStayAndSoDoesTheirFolder)
{
    // The hidden file is left, so the root cannot be removed either, while the other file and the
    // folder B go as usual.
    touch(at(".keep"));
    touch(at("a"));
    touch(at("B/c"));
    deletePathA(root().c_str());
    EXPECT_TRUE(FileExist(at(".keep").c_str()));
    EXPECT_FALSE(FileExist(at("a").c_str()));
    EXPECT_FALSE(FileExist(at("B").c_str()));
}

// A link has to be unlinked, not walked through: following "ln" would delete the files outside,
// and following "loop" would lead back into the tree being deleted.
TEST_F(Delete, LinksAreRemovedAndTheirTargetsLeftIntact)
{
    touch(dir.file("outside/keep.txt"));
    touch(dir.file("outside/sub/keep2.txt"));
    touch(dir.file("lone.txt"));
    touch(at("a"));
    link(dir.file("outside"), at("ln"));
    link(dir.file("lone.txt"), at("lnfile"));
    link(root(), at("loop"));
    deletePathA(root().c_str());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root())));
    EXPECT_EQ(testsupport::readFile(dir.file("outside/keep.txt")), "x");
    EXPECT_EQ(testsupport::readFile(dir.file("outside/sub/keep2.txt")), "x");
    EXPECT_EQ(testsupport::readFile(dir.file("lone.txt")), "x");
}

TEST_F(Delete, AnArgumentThatIsALinkRemovesOnlyTheLink)
{
    touch(dir.file("outside/keep.txt"));
    link(dir.file("outside"), dir.file("ln"));
    deletePathA(dir.file("ln").c_str());
    // isSymLink asks about the link itself, so it would also notice one that was left behind.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(dir.file("ln"))).isSymLink());
    EXPECT_EQ(testsupport::readFile(dir.file("outside/keep.txt")), "x");
}

TEST_F(Delete, NestedNamesAreNotTrimmed)
{
    // Trimming "sp " to "sp" would leave this folder in place, and the root could not be removed.
    touch(at("sp /in"));
    touch(at("sp/other"));
    deletePathA(root().c_str());
    EXPECT_FALSE(FileExist(root().c_str()));
}

// The values are those before any run, so this holds only while no earlier test in the same
// process has changed the shared fields.
TEST(SharedState, CountsAndTheContactLists)
{
    EXPECT_EQ(QIZelUtil::s_whatsappCount.load(), -1);
    EXPECT_EQ(QIZelUtil::s_contactCount.load(), -1);
    QIZelUtil* util = QIZelUtil::Instance();
    EXPECT_EQ(util, QIZelUtil::Instance());
    EXPECT_TRUE(util->m_contactNames.isEmpty());
    EXPECT_TRUE(util->m_contactPhones.isEmpty());
    EXPECT_TRUE(QIZelUtil::s_BackupPath.isEmpty());
    EXPECT_TRUE(QIZelUtil::s_backupID.isEmpty());
}
