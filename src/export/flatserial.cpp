/*
 * Collects exported properties in memory as a list of flat records, then prints that list in one
 * go as plain text or as contact cards. Beginning an item opens a record, and the properties that
 * follow go into the newest one. Saving builds the whole output in a string before any file is
 * touched.
 */
#include "flatserial.h"

#include "fileutil.h"

#include <cstdio>

using namespace exporttext;

bool CFlatSerialBase::StoreValue(const char* name, SerialValueType type, const char* text, size_t bytes)
{
    if (records.empty())
        return false;  // no item begun: nowhere to put it
    records.back().push_back(SerialValue{name ? name : "", type, std::string(text, bytes)});
    return true;
}

bool CFlatSerialBase::WriteItemBegin(const char*, int)
{
    records.emplace_back();
    return true;
}

// Nothing is popped here: a property written after a nested item has ended still lands in that
// nested item's record, not in the outer one.
bool CFlatSerialBase::WriteItemEnd() { return true; }

bool CFlatSerialBase::WriteFile(const char* path, const std::string& bytes)
{
    return WriteWholeFileA(path, [&bytes](FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

bool CTextSerialImpl::SaveToFile(const char* path)
{
    std::string out;
    for (const Record& record : Records()) {
        for (const SerialValue& value : record) {
            out += value.name;
            out += ": ";
            out += value.text;
            out += "; ";
        }
        out += "\r\n\r\n";
    }
    return WriteFile(path, out);
}

namespace {

// A vCard value as RFC 2426 escapes it: backslash, comma, semicolon, and line
// breaks (CR LF, CR or LF) as "\n".
std::string vcardValue(const std::string& text)
{
    // Cleaning comes first, then escaping byte by byte, which cannot split a UTF-8 character
    // because its multi-byte parts never equal these ASCII signs. "a,b", CR LF, "c" becomes
    // "a\,b\nc".
    const std::string clean = cleanText(text);
    std::string out;
    out.reserve(clean.size());
    for (size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
            out += c;
        } else if (c == '\r' || c == '\n') {
            out += "\\n";
            if (c == '\r' && i + 1 < clean.size() && clean[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool CVCFSerialImpl::SaveToFile(const char* path)
{
    std::string out;
    std::string name;
    std::string phone;
    unsigned long long strings = 0;  // counted over the whole file
    bool first = true;
    for (const Record& record : Records()) {
        // This loop runs for the root record too, since its strings move the count. With one
        // string in the root and four per contact, names fall on 1, 5, 9 and phones on 2, 6, 10.
        for (const SerialValue& value : record) {
            if (value.type != SVT_STRING)
                continue;
            if (strings % 4 == 1)
                name = vcardValue(value.text);
            else if (strings % 4 == 2)
                phone = vcardValue(value.text);
            ++strings;
        }
        if (first) {
            first = false;  // the root item gets no card
            continue;
        }
        out += "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=UTF-8:";
        out += name;
        out += "\nN;LANGUAGE=en-us;CHARSET=UTF-8:";
        out += name;
        out += ";;;;\nTEL;CELL;VOICE;CHARSET=UTF-8:";
        out += phone;
        out += "\nEND:VCARD\n";
    }
    return WriteFile(path, out);
}
