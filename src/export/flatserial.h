#pragma once
// The writers that keep no tree: every item begun starts a new flat record of
// properties, whatever its name and place. The text and vCard writers differ
// only in how they print the records.

#include "exporttext.h"
#include "serial.h"

#include <string>
#include <vector>

class CFlatSerialBase : public IBaseSerial {
public:
    using Record = std::vector<SerialValue>;

    bool WriteItemBegin(const char* name, int index) override;
    bool WriteItemEnd() override;
    bool WriteBool_Property(const char* name, bool value) override;
    bool WriteInt8_Property(const char* name, signed char value) override;
    bool WriteUInt8_Property(const char* name, unsigned char value) override;
    bool WriteInt16_Property(const char* name, short value) override;
    bool WriteUInt16_Property(const char* name, unsigned short value) override;
    bool WriteInt32_Property(const char* name, int value) override;
    bool WriteUInt32_Property(const char* name, unsigned int value) override;
    bool WriteInt64_Property(const char* name, long long value) override;
    bool WriteUInt64_Property(const char* name, unsigned long long value) override;
    bool WriteFloat_Property(const char* name, float value) override;
    bool WriteDouble_Property(const char* name, double value) override;
    bool WriteString_Property(const char* name, const char* value) override;

    // Nothing is read back from these formats.
    bool ReadItemBegin(const char*, int) override { return true; }
    bool ReadItemEnd() override { return true; }
    bool ReadBool_Property(const char*) override { return true; }
    signed char ReadInt8_Property(const char*) override { return 0; }
    unsigned char ReadUInt8_Property(const char*) override { return 0; }
    short ReadInt16_Property(const char*) override { return 0; }
    unsigned short ReadUInt16_Property(const char*) override { return 0; }
    int ReadInt32_Property(const char*) override { return 0; }
    unsigned int ReadUInt32_Property(const char*) override { return 0; }
    long long ReadInt64_Property(const char*) override { return 0; }
    unsigned long long ReadUInt64_Property(const char*) override { return 0; }
    float ReadFloat_Property(const char*) override { return 0.0f; }
    double ReadDouble_Property(const char*) override { return 0.0; }
    std::string ReadString_Property(const char*) override { return std::string(); }

    void LoadFromFile(const char*) {}
    void FreeTxtDoc() { records.clear(); }
    const std::vector<Record>& Records() const { return records; }

protected:
    CFlatSerialBase() = default;
    ~CFlatSerialBase() = default;
    // Writes bytes to path, created or emptied; false when it cannot be written.
    static bool WriteFile(const char* path, const std::string& bytes);

private:
    bool add(const char* name, SerialValueType type, std::string text);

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
