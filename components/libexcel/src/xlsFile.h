#pragma once
// One .xls workbook and its file path, made new or imported from an existing
// .xls file, with its sheets (XLSSheet), saving, and CSV/HTML conversions.

#include "xlsSheet.h"
#include "xlslib.h"

#include <string>

namespace xlsFile {

// CREATE_NEW starts an empty workbook; OPEN_EXISTING imports the .xls file at
// the path (values, formats, merges).
enum use_option { CREATE_NEW = 0, OPEN_EXISTING = 1 };

class XLSFile {
public:
    XLSFile(const std::string& path, use_option option);
    virtual ~XLSFile();
    XLSFile(const XLSFile&) = delete;
    XLSFile& operator=(const XLSFile&) = delete;

    // Adds a sheet with that name; the handle must not outlive this object.
    XLSSheet newSheet(const std::string& name);
    // The sheet at index; a missing sheet throws Erreur.
    XLSSheet getSheet(int index);
    int getNbSheet() const;

    // Writes the workbook (xlslib_core::NO_ERRORS on success). The file is
    // written beside the target and renamed over it, so a failed save leaves
    // an existing file intact.
    int save();
    int save(const std::string& path);
    std::string getFilePath() const;
    void setFilePath(const std::string& path);

    // All sheets as one ";"-separated CSV file; throws Erreur when it cannot
    // be created.
    void saveToCsv(const std::string& path);
    // A new sheet filled from a CSV file; throws Erreur when it cannot be read.
    XLSSheet openCsv2(const std::string& csvPath, const std::string& sheetName, char separator);
    XLSSheet openCsv(const std::string& csvPath, char separator, const std::string& sheetName);

private:
    void importFile(const std::string& path);

    std::string filePath;
    xlslib_core::workbook workbook;
    use_option useOption;
    int nbSheet;
};

}  // namespace xlsFile
