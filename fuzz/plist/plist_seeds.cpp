// Seeds of fuzz_plist, written at build time with the project's own
// property-list writer: the lists the program reads and writes (a backup's
// description, status and manifest, device-link messages), in both formats,
// and values built to reach every type at depth.
#include "nestedplist.h"
#include "plistvalue.h"
#include "seedwriter.h"

#include <string>

namespace {

using plist::Format;
using plist::Value;

Value description()
{
    Value d = Value::dictionary();
    d.set("Build Version", Value::string("11D257"));
    // The markup characters must be escaped in XML, and the last character lies beyond 16 bits, so
    // it takes four bytes in UTF-8 and a surrogate pair in UTF-16.
    d.set("Device Name", Value::string("Anna's iPhone & <co> \xe2\x80\x94 \xf0\x9f\x93\xb1"));
    d.set("GUID", Value::string("---"));
    d.set("Last Backup Date", Value::date(409000000));
    d.set("Product Type", Value::string("iPhone5,2"));
    d.set("Target Identifier", Value::string("3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d"));
    Value files = Value::dictionary();
    // The explicit length of 12 (5 + 1 + 5 + 1) keeps the zero byte and what follows it; without
    // it the string would end after "prefs".
    files.set("iTunesPrefs", Value::data(std::string("prefs\0bytes\xff", 12)));
    d.set("iTunes Files", files);
    Value settings = Value::dictionary();
    settings.set("LibraryApplications", Value::array());
    d.set("iTunes Settings", settings);
    return d;
}

Value status()
{
    Value s = Value::dictionary();
    s.set("SnapshotState", Value::string("finished"));
    s.set("IsFullBackup", Value::boolean(true));
    s.set("Date", Value::date(409000123));
    s.set("Version", Value::string("2.4"));
    return s;
}

Value message()
{
    Value m = Value::array();
    m.append(Value::string("DLMessageProcessMessage"));
    Value d = Value::dictionary();
    d.set("ErrorCode", Value::integer(-207));
    d.set("ErrorDescription", Value::string("Invalid password"));
    d.set("Progress", Value::real(42.5));
    // The lowest 64-bit integer has no positive counterpart in the same type, so negating it to
    // write its digits would overflow.
    d.set("Huge", Value::integer(INT64_MIN));
    Value versions = Value::array();
    versions.append(Value::real(2.0));
    versions.append(Value::real(2.1));
    d.set("SupportedProtocolVersions", versions);
    m.append(d);
    return m;
}

Value deep()
{
    Value v = Value::string("bottom");
    // Wraps from the inside out: i = 0 puts the string in a dictionary, i = 1 puts that in an
    // array, and i = 39 leaves an array as the root, 40 containers deep.
    for (int i = 0; i < 40; ++i) {
        Value a = i % 2 ? Value::array() : Value::dictionary();
        if (i % 2)
            a.append(v);
        else
            a.set("level", v);
        v = a;
    }
    return v;
}

// Drops the result of write(); main notices a refused value by its empty bytes.
std::string bytesOf(const Value& v, Format f)
{
    std::string bytes;
    plist::write(v, f, &bytes);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::pair<const char*, Value> values[] = {
        {"description", description()}, {"status", status()}, {"message", message()}, {"deep", deep()}};
    seedwriter::Seeds seeds;
    for (const auto& v : values) {
        // Both formats start with an even byte, "<" (0x3c) or "b" (0x62), so fuzz_plist parses
        // these seeds as files.
        seeds.push_back({std::string(v.first) + ".xml", bytesOf(v.second, Format::Xml)});
        seeds.push_back({std::string(v.first) + ".bin", bytesOf(v.second, Format::Binary)});
    }
    // Nested just past the depth limit: refused before libplist reads them.
    for (bool binary : {true, false})
        seeds.push_back({std::string("nested-past-limit") + (binary ? ".bin" : ".xml"),
                         fixtures::nestedPlist(fixtures::NestedRoot::Description, 257, binary)});
    // Checked before writeSeeds() runs, so one empty seed fails the program with no file written.
    for (const auto& seed : seeds)
        if (seed.second.empty())
            return 1;  // every value here can be stored
    return seedwriter::writeSeeds(argc, argv, seeds);
}
