#include "parseplist.h"

#include "fileutil.h"

plist::Value* ParsePList(const char* path) {
    if (!path || !*path || !FileExist(path))
        return nullptr;
    auto* value = new plist::Value;
    if (!plist::parseFile(path, value)) {
        delete value;
        return nullptr;
    }
    return value;
}
