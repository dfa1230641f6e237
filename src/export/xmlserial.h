#pragma once
// The ".xml" writer: every item an element, every property an attribute of
// the innermost open element, printed by TinyXML. Its read operations walk a
// document loaded with LoadFromFile.

#include "serial.h"

#include <deque>
#include <string>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

class CXmlSerialImpl final : public IBaseSerial {
public:
    CXmlSerialImpl();
    ~CXmlSerialImpl();
    CXmlSerialImpl(const CXmlSerialImpl&) = delete;
    CXmlSerialImpl& operator=(const CXmlSerialImpl&) = delete;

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
    // Text that is not valid UTF-8, or holds characters XML 1.0 forbids, has
    // them replaced by U+FFFD.
    bool WriteString_Property(const char* name, const char* value) override;

    bool ReadItemBegin(const char* name, int index) override;
    bool ReadItemEnd() override;
    bool ReadBool_Property(const char* name) override;
    signed char ReadInt8_Property(const char* name) override;
    unsigned char ReadUInt8_Property(const char* name) override;
    short ReadInt16_Property(const char* name) override;
    unsigned short ReadUInt16_Property(const char* name) override;
    int ReadInt32_Property(const char* name) override;
    unsigned int ReadUInt32_Property(const char* name) override;
    long long ReadInt64_Property(const char* name) override;
    unsigned long long ReadUInt64_Property(const char* name) override;
    float ReadFloat_Property(const char* name) override;
    double ReadDouble_Property(const char* name) override;
    std::string ReadString_Property(const char* name) override;

    void Release() override { delete this; }

    bool SaveToFile(const char* path);
    bool LoadFromFile(const char* path);
    void FreeXmlDoc();

private:
    TiXmlNode* writeParent() const;
    // The attribute text of the entered element, or null.
    const char* readAttribute(const char* name) const;

    TiXmlDocument* document;
    std::deque<TiXmlElement*> readStack;
    std::deque<TiXmlElement*> writeStack;
};
