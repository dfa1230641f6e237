#pragma once
// The base of the writers that store each property as its name, its type
// code and its value as text (text, vCard and spreadsheet), and read nothing
// back: the typed writers turn the value into its text once, here.

#include "serial.h"

#include <cstddef>
#include <string>

class CStoredSerialBase : public IBaseSerial {
public:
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

protected:
    ~CStoredSerialBase() = default;
    // Adds a property to the current item; false when there is none.
    virtual bool StoreValue(const char* name, SerialValueType type, const char* text, size_t bytes) = 0;

private:
    bool store(const char* name, SerialValueType type, const std::string& text);
};
