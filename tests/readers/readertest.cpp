/*
 * Drives a recoverer from a test and turns what happens into plain values that can be compared:
 * run ends, lists of writer calls, and folder contents. runToEnd starts a parse and waits for its
 * end report. listingWithHashes builds on snapshotFolder and so inherits its sorted order.
 */
#include "readertest.h"

#include <QDirIterator>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sha1.h"
#include "testsupport.h"

bool runToEnd(IRecoverBase& recoverer, const std::string& path, RecordingCallback& callback)
{
    // The callback may have seen earlier runs, so the wait is for one more end than before.
    const int endsBefore = callback.ends;
    recoverer.Parse(path.c_str(), &callback);
    return testsupport::waitFor([&] { return callback.ends > endsBefore; }, 60000);
}

bool RecordingWriter::WriteItemBegin(const char* name, int index)
{
    calls.push_back(std::string("begin ") + name + (index == -1 ? "" : " index?"));
    return true;
}

bool RecordingWriter::WriteItemEnd()
{
    calls.push_back("end");
    return true;
}

bool RecordingWriter::WriteString_Property(const char* name, const char* value)
{
    calls.push_back(std::string(name) + "=" + value);
    return true;
}

void execSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // A fatal assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::pair<std::string, std::string>> snapshotFolder(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    // Hidden and system files are listed too, or a file added under such a name would go
    // unnoticed.
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string file = it.next().toStdString();
        files.emplace_back(file, testsupport::readFile(file));
    }
    // The iterator promises no order; without sorting, two equal folders could compare unequal.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> listingWithHashes(const std::string& folder)
{
    std::vector<std::string> lines;
    for (const auto& [file, bytes] : snapshotFolder(folder))
        lines.push_back(file.substr(folder.size()) + " " + backupnames::hashedName(bytes));
    return lines;
}
