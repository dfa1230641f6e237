#pragma once
// Reading .xls files back with readers nobody here wrote.

#include "xlsreader.h"

#include <QJsonObject>
#include <memory>
#include <string>
#include <vector>

namespace xlstest {

// The reader's workbook and sheet, closed when they go.
struct ReaderCloser {
    void operator()(xlsWorkBook* b) const { xls_close(b); }
    void operator()(xlsWorkSheet* s) const { xls_close_WS(s); }
};
typedef std::unique_ptr<xlsWorkBook, ReaderCloser> Book;
typedef std::unique_ptr<xlsWorkSheet, ReaderCloser> Sheet;

// The workbook as xlrd reads it with formatting (see xlsdump.py); an empty
// object when xlrd refuses the file.
QJsonObject xlrdDump(const std::string& path);
// The cell "r,c" of the sheet at index in such a dump.
QJsonObject xlrdCell(const QJsonObject& dump, int sheet, int row, int col);

// Each sheet's text as gnumeric's ssconvert writes it to CSV, keyed by sheet
// name in file order; empty when ssconvert fails.
std::vector<std::pair<std::string, std::string>> ssconvertSheets(const std::string& path);

// catdoc's xls2csv output; false when it fails.
bool xls2csv(const std::string& path, std::string& out);

// Quotes a path for /bin/sh.
std::string shellQuote(const std::string& text);

}  // namespace xlstest
