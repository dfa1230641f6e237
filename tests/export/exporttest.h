#pragma once
// Helpers of the export tests: outside readers and the special texts.

#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <string>

namespace exporttest {

inline std::string shellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs readers.py (xml.etree, vobject or xlrd through Debian's Python) on
// path; an empty document when the reader failed.
inline QJsonDocument readWith(const char* kind, const std::string& path, int* status = nullptr)
{
    const std::string script = std::string(CHATMEND_SOURCE_DIR) + "/tests/export/readers.py";
    std::string out;
    const int rc = testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                               shellQuote(script) + " " + kind + " " + shellQuote(path),
                                           &out);
    if (status)
        *status = rc;
    return rc == 0 ? QJsonDocument::fromJson(QByteArray::fromStdString(out)) : QJsonDocument();
}

inline int xmllint(const std::string& path)
{
    return testsupport::runCommand("xmllint --noout " + shellQuote(path) + " 2>&1");
}

inline QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

const std::string kReplacement = "\xEF\xBF\xBD";

// A special text, and how the XML, vCard and spreadsheet writers must render
// it once read back (the text writer keeps every byte).
struct SpecialText {
    const char* what;
    std::string text;
    std::string cleaned;
};

inline std::vector<SpecialText> specialTexts()
{
    return {
        {"markup", "a;b \"q\" <x> & \xC3\xA9", "a;b \"q\" <x> & \xC3\xA9"},
        {"line break", "one\ntwo", "one\ntwo"},
        {"tab and CR", "a\tb\r", "a\tb\r"},
        {"control character", std::string("a\x01z"), "a" + kReplacement + "z"},
        {"invalid UTF-8", "x\xFFy\xC3", "x" + kReplacement + "y" + kReplacement},
        {"emoji", "hi \xF0\x9F\x98\x80", "hi \xF0\x9F\x98\x80"},
        {"format", "%s%n%d", "%s%n%d"},
        {"entity", "&#x41;", "&#x41;"},
        {"10000", std::string(10000, 'k'), std::string(10000, 'k')},
        {"40000", std::string(40000, 'w'), std::string(40000, 'w')},
    };
}

}  // namespace exporttest
