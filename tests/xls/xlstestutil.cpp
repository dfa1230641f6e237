/*
 * Runs outside programs on an .xls file through the shell and turns their output into JSON, CSV
 * text or plain text for tests to compare. Paths go through shellQuote before they join a command
 * line, and a non-zero exit code becomes an empty result or false.
 */
#include "xlstestutil.h"

#include "testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace xlstest {

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

QJsonObject xlrdDump(const std::string& path)
{
    std::string script = std::string(CHATMEND_SOURCE_DIR) + "/tests/xls/xlsdump.py";
    std::string out;
    int rc = testsupport::runCommand(std::string(testsupport::debianPython()) + " " + shellQuote(script)
                                         + " " + shellQuote(path),
                                     &out);
    if (rc != 0)
        return QJsonObject();
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

QJsonObject xlrdCell(const QJsonObject& dump, int sheet, int row, int col)
{
    QJsonObject cells = dump["sheets"].toArray()[sheet].toObject()["cells"].toObject();
    return cells[QString("%1,%2").arg(row).arg(col)].toObject();
}

std::vector<std::pair<std::string, std::string>> ssconvertSheets(const std::string& path)
{
    testsupport::TempDir dir;
    std::string pattern = dir.file("sheet.%n.%s.csv");
    std::vector<std::pair<std::string, std::string>> sheets;
    if (testsupport::runCommand("ssconvert -S " + shellQuote(path) + " " + shellQuote(pattern) + " 2>/dev/null")
        != 0)
        return sheets;
    QStringList files = QDir(dir.qpath()).entryList({"sheet.*.csv"}, QDir::Files);
    std::vector<std::pair<int, std::string>> numbered;
    for (const QString& f : files)
        numbered.push_back({f.section('.', 1, 1).toInt(), f.toStdString()});
    // Sorts by the number taken from the file name, since by name alone sheet 10 would come before
    // sheet 2.
    std::sort(numbered.begin(), numbered.end());
    for (const auto& f : numbered) {
        // Takes what lies between the number and the ending, so dots in a sheet's name survive:
        // sheet.0.a.b.csv gives a.b.
        QString name = QString::fromStdString(f.second).section('.', 2, -2);
        sheets.push_back({name.toStdString(), testsupport::readFile(dir.file(f.second))});
    }
    return sheets;
}

bool xls2csv(const std::string& path, std::string& out)
{
    return testsupport::runCommand("xls2csv -d utf-8 " + shellQuote(path) + " 2>/dev/null", &out) == 0;
}

}  // namespace xlstest
