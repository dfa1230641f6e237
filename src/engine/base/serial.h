#pragma once
// Export separates what is written (a record source, ISerialable) from how it
// is written (a record writer, IBaseSerial). A source pushes a tree of named
// items with named properties into a writer; the writer picks the file format.
// Names are plain ASCII, string values UTF-8; the writer only reads them.

#include <string>

class IBaseSerial;

class ISerialable {
public:
    // Writes the source's records into writer; a null writer writes nothing.
    virtual void Serial(IBaseSerial* writer) = 0;
    virtual void DeSerial(IBaseSerial* reader) = 0;

protected:
    ~ISerialable() = default;
};

// Type codes of stored properties, shared by the writers that keep them.
enum SerialValueType : int {
    SVT_BOOL = 0,
    SVT_INT8 = 1,
    SVT_UINT8 = 2,
    SVT_INT16 = 3,
    SVT_UINT16 = 4,
    SVT_INT32 = 5,
    SVT_UINT32 = 6,
    SVT_INT64 = 7,
    SVT_UINT64 = 8,
    SVT_FLOAT = 9,
    SVT_DOUBLE = 10,
    SVT_STRING = 11,
};

// A record writer. There is always a current item, at first the document's
// root: WriteItemBegin opens a child of it and makes that current,
// WriteItemEnd makes the parent current again. index -1 appends; n >= 0
// places the item before the n-th existing child. Destroyed through Release().
class IBaseSerial {
public:
    virtual bool WriteItemBegin(const char* name, int index) = 0;
    virtual bool WriteItemEnd() = 0;
    virtual bool WriteBool_Property(const char* name, bool value) = 0;
    virtual bool WriteInt8_Property(const char* name, signed char value) = 0;
    virtual bool WriteUInt8_Property(const char* name, unsigned char value) = 0;
    virtual bool WriteInt16_Property(const char* name, short value) = 0;
    virtual bool WriteUInt16_Property(const char* name, unsigned short value) = 0;
    virtual bool WriteInt32_Property(const char* name, int value) = 0;
    virtual bool WriteUInt32_Property(const char* name, unsigned int value) = 0;
    virtual bool WriteInt64_Property(const char* name, long long value) = 0;
    virtual bool WriteUInt64_Property(const char* name, unsigned long long value) = 0;
    virtual bool WriteFloat_Property(const char* name, float value) = 0;
    virtual bool WriteDouble_Property(const char* name, double value) = 0;
    virtual bool WriteString_Property(const char* name, const char* value) = 0;

    virtual bool ReadItemBegin(const char* name, int index) = 0;
    virtual bool ReadItemEnd() = 0;
    virtual bool ReadBool_Property(const char* name) = 0;
    virtual signed char ReadInt8_Property(const char* name) = 0;
    virtual unsigned char ReadUInt8_Property(const char* name) = 0;
    virtual short ReadInt16_Property(const char* name) = 0;
    virtual unsigned short ReadUInt16_Property(const char* name) = 0;
    virtual int ReadInt32_Property(const char* name) = 0;
    virtual unsigned int ReadUInt32_Property(const char* name) = 0;
    virtual long long ReadInt64_Property(const char* name) = 0;
    virtual unsigned long long ReadUInt64_Property(const char* name) = 0;
    virtual float ReadFloat_Property(const char* name) = 0;
    virtual double ReadDouble_Property(const char* name) = 0;
    virtual std::string ReadString_Property(const char* name) = 0;

    virtual void Release() = 0;

protected:
    ~IBaseSerial() = default;
};
