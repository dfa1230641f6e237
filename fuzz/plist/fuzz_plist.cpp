// Arbitrary bytes as a backup's description file: parsing never crashes, and
// whatever parses writes back out in both formats and parses again.
#include "plistvalue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    plist::Value value;
    if (!plist::parse(bytes, &value))
        return 0;
    for (plist::Format format : {plist::Format::Xml, plist::Format::Binary}) {
        std::string written;
        if (!plist::write(value, format, &written))
            continue;
        plist::Value again;
        std::string error;
        if (!plist::parse(written, &again, &error)) {
            std::fprintf(stderr, "written %s does not read back: %s\n",
                         format == plist::Format::Xml ? "XML" : "binary", error.c_str());
            std::abort();  // what we write must read back
        }
    }
    return 0;
}
