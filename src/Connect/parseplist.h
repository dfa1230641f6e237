#pragma once
// Property-list helpers kept for callers outside the application: a whole
// file read into a value tree, and an owner that releases such a tree.

#include "plistvalue.h"

// A new tree read from the XML or binary property list at path, which the
// caller deletes (or hands to a CFObjectHandleKeeper); null when the path is
// null or empty, names no file, or the file is not a property list.
plist::Value* ParsePList(const char* path);

class CFObjectHandleKeeper {
public:
    explicit CFObjectHandleKeeper(const plist::Value* object) : m_object(object) {}
    virtual ~CFObjectHandleKeeper() { delete m_object; }
    CFObjectHandleKeeper(const CFObjectHandleKeeper&) = delete;
    CFObjectHandleKeeper& operator=(const CFObjectHandleKeeper&) = delete;
    const plist::Value* get() const { return m_object; }

private:
    const plist::Value* m_object;
};
