/*
 * Loads a property-list file into a heap tree.
 */
#include "parseplist.h"

#include "fileutil.h"

plist::Value* ParsePList(const char* path) {
    std::string bytes;
    if (!ReadRegularFile(path, &bytes, plist::kMaxFileBytes))
        return nullptr;
    auto* value = new plist::Value;
    if (!plist::parse(bytes, value)) {
        // A failed parse must not leak the tree.
        delete value;
        return nullptr;
    }
    return value;
}
