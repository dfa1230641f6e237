#pragma once
// File search, trimming, comparison, deletion, path names, file tests and
// writing a file whole. 8-bit forms take UTF-8; wide forms take 32-bit code
// points (UTF-32). Only "/" separates when a path is taken apart: "\" is an
// ordinary character of a file name here. Qt gets paths unchanged.
// A null pointer and an empty path are alike: empty results, false tests.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Appends, depth first in case-ignoring name order, the absolute UTF-8 path
// of every file under folder whose extension (from the last "." of the path)
// equals filter's extension, case ignored. Hidden entries are skipped; links
// to folders are followed, each real folder entered once. flag changes nothing.
void OverReadFiles(const char* folder, std::vector<std::string>& results, const char* filter,
                   bool flag);

// Without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string trim(const char* text);
std::wstring wcstrim(const wchar_t* text);

// UTF-8 text cut to at most maxBytes bytes without splitting a character.
// Texts from a backup or a device are kept so for showing: a device name of
// megabytes would otherwise be measured and drawn whole.
std::string CutUtf8(const std::string& text, size_t maxBytes);

// Equal with case ignored (full Unicode upper-casing).
bool CompareNoCase(std::string a, std::string b);
bool CompareNoCaseW(std::wstring a, std::wstring b);

// Deletes folder with every listed entry in it, the folder last. A link is
// removed itself; nothing is deleted through one. Hidden entries stay (and so
// does the folder that holds them).
void deletePathA(const char* folder);
void deletePath(const wchar_t* folder);

std::string ExtractFilePathA(const char* path);   // "/a/b.txt" -> "/a/"
std::wstring ExtractFilePathW(const wchar_t* path);
std::string ExtractFileNameA(const char* path);   // "/a/b.txt" -> "b.txt"
std::wstring ExtractFileNameW(const wchar_t* path);
std::string ExtractFileExtA(const char* path);    // "a.tar.gz" -> ".gz"
std::wstring ExtractFileExt(const wchar_t* path);
std::wstring ExtractFileDrive(const wchar_t* path);  // "C:\x" -> "C:"

bool FileExist(const char* path);  // a file or a folder
bool FileExistW(const wchar_t* path);
bool DirectoryExist(const char* path);
bool DirectoryExistW(const wchar_t* path);
bool FileReadable(const wchar_t* path);
bool FileWritable(const wchar_t* path);  // never changes the file
long long GetFileSize(const wchar_t* path);

// Opens path for reading only when it is a regular file (a link to one
// counts), else -1. The open never blocks and the type is checked on the
// opened descriptor: a FIFO, socket or device in a backup would otherwise
// stop the reading thread for good. The caller closes the descriptor.
int OpenRegularFile(const char* path);
// A regular file that can be opened for reading, by the same rule.
bool RegularFileReadable(const char* path);
// A regular file (a link to one counts), whether or not it can be read.
bool RegularFileExists(const char* path);
// The whole of a regular file (by the same rule) of at most maxBytes bytes;
// false for anything else or when it cannot be read.
bool ReadRegularFile(const char* path, std::string* bytes, long long maxBytes);
bool ValidFileName(const wchar_t* name);

// Creates the folder and every missing parent; the outcome is the result
// (callers may ignore it).
bool createPathA(const char* path);
bool createPath(const wchar_t* path);

// Writes the file at path whole or not at all. write fills a new file in the
// target's folder (a link is followed to the file it names); only when write,
// the flush and the close all succeed does the new file take the target's
// place, keeping an existing target's permissions and owner. On any failure
// the new file is removed and the target stays as it was. An existing target
// that is not a regular file (a device, a FIFO, a folder), or a link that
// leads nowhere, is refused: nothing is written.
bool WriteWholeFileA(const char* path, const std::function<bool(FILE*)>& write);

// The backup root: "$HOME/Library/Application Support/MobileSync/Backup/",
// with the final "/"; the home folder falls back to the password database.
std::string GetAppDataPath();
std::wstring GetAppCurPath();
std::wstring ExpandFileName(const wchar_t* name);
std::wstring CollapseFileName(const wchar_t* name);
std::wstring RandomStr(int length);
// Lower-cases text in place up to its first blank.
char* strlwr(char* text);
