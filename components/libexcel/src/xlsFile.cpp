#include "xlsFile.h"

namespace xlsFile {

XLSFile::XLSFile(const std::string& path, use_option option)
    : filePath(path), useOption(option), nbSheet(0)
{
    if (option == OPEN_EXISTING)
        importFile(path);
}

XLSFile::~XLSFile() = default;

XLSSheet XLSFile::newSheet(const std::string& name)
{
    XLSSheet sheet(name, workbook);
    ++nbSheet;
    return sheet;
}

XLSSheet XLSFile::getSheet(int index)
{
    return XLSSheet(workbook.GetSheet(static_cast<xlslib_core::unsigned16_t>(index)));
}

int XLSFile::getNbSheet() const
{
    return nbSheet;
}

int XLSFile::save()
{
    return workbook.Dump(filePath);
}

int XLSFile::save(const std::string& path)
{
    return workbook.Dump(path);
}

std::string XLSFile::getFilePath() const
{
    return filePath;
}

void XLSFile::setFilePath(const std::string& path)
{
    filePath = path;
}

}  // namespace xlsFile
