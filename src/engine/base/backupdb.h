#pragma once
// Opening a database inside a backup. A backup is evidence: reading it must
// write nothing into its folder. A plain read-only open still creates the
// "-shm" and "-wal" files beside a database whose header says write-ahead log
// (iOS 7 and later), so every backup database is opened as an immutable
// read-only URI; a missing file is not created either.

#include "fileutil.h"

#include <sqlite3.h>

#include <string>

namespace backupdb {

// The "file:" URI of path, read-only and immutable. Bytes other than the
// unreserved ones and "/" are percent-encoded, so "?", "#" and "%" in a folder
// name stay part of the path.
inline std::string immutableUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = path.compare(0, 1, "/") == 0 ? "file://" : "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Opens the database at path for reading only; false (with *db null) when it
// cannot be opened or is no regular file (SQLite's own open of a FIFO would
// wait for a writer for good). The caller closes *db with sqlite3_close.
inline bool open(const std::string& path, sqlite3** db)
{
    *db = nullptr;
    if (path.empty())
        return false;  // "file:" with no name would open a temporary database
    if (!RegularFileReadable(path.c_str()))
        return false;
    if (sqlite3_open_v2(immutableUri(path).c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        == SQLITE_OK)
        return true;
    sqlite3_close(*db);
    *db = nullptr;
    return false;
}

}  // namespace backupdb
