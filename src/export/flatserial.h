#pragma once
// The writers that keep no tree: every item begun starts a new flat record of
// properties, whatever its name and place. The text and vCard writers differ
// only in how they print the records.

#include "exporttext.h"
#include "storedserial.h"

#include <string>
#include <vector>

class CFlatSerialBase : public CStoredSerialBase {
public:
    using Record = std::vector<SerialValue>;

    bool WriteItemBegin(const char* name, int index) override;
    bool WriteItemEnd() override;

    void LoadFromFile(const char*) {}
    void FreeTxtDoc() { records.clear(); }
    const std::vector<Record>& Records() const { return records; }

protected:
    CFlatSerialBase() = default;
    ~CFlatSerialBase() = default;
    // Writes bytes to path whole or not at all (WriteWholeFileA); false when
    // it cannot be written.
    static bool WriteFile(const char* path, const std::string& bytes);

    bool StoreValue(const char* name, SerialValueType type, const char* text, size_t bytes) override;

private:
    std::vector<Record> records;
};

// The ".txt" writer: one line per record, each property as
// "<name>: <value>; ", then an empty line (CR LF CR LF). Values are written
// byte for byte, unescaped: the chat export reads this layout back.
class CTextSerialImpl final : public CFlatSerialBase {
public:
    void Release() override { delete this; }
    bool SaveToFile(const char* path);
};

// The ".vcf" writer: one vCard 3.0 card per record after the first. A
// file-wide count of string properties picks the values: count % 4 == 1 is
// the name, == 2 the phone (for contacts: "Name" and "PhoneNumber").
class CVCFSerialImpl final : public CFlatSerialBase {
public:
    void Release() override { delete this; }
    bool SaveToFile(const char* path);
};
