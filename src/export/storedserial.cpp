/*
 * Turns each typed property into text and passes it, with its type code, to the one virtual
 * StoreValue that a derived writer supplies. The code keeps what the text alone loses: "5" looks
 * the same for every integer width.
 */
#include "storedserial.h"

#include "exporttext.h"

#include <cstring>

using namespace exporttext;

bool CStoredSerialBase::store(const char* name, SerialValueType type, const std::string& text)
{
    // The text is often a temporary that dies when the caller returns, so StoreValue must copy the
    // bytes if it keeps them.
    return StoreValue(name, type, text.data(), text.size());
}

bool CStoredSerialBase::WriteBool_Property(const char* n, bool v) { return store(n, SVT_BOOL, boolText(v)); }
bool CStoredSerialBase::WriteInt8_Property(const char* n, signed char v) { return store(n, SVT_INT8, signedText(v)); }
bool CStoredSerialBase::WriteUInt8_Property(const char* n, unsigned char v) { return store(n, SVT_UINT8, unsignedText(v)); }
bool CStoredSerialBase::WriteInt16_Property(const char* n, short v) { return store(n, SVT_INT16, signedText(v)); }
bool CStoredSerialBase::WriteUInt16_Property(const char* n, unsigned short v) { return store(n, SVT_UINT16, unsignedText(v)); }
bool CStoredSerialBase::WriteInt32_Property(const char* n, int v) { return store(n, SVT_INT32, signedText(v)); }
bool CStoredSerialBase::WriteUInt32_Property(const char* n, unsigned int v) { return store(n, SVT_UINT32, unsignedText(v)); }
bool CStoredSerialBase::WriteInt64_Property(const char* n, long long v) { return store(n, SVT_INT64, signedText(v)); }
bool CStoredSerialBase::WriteUInt64_Property(const char* n, unsigned long long v) { return store(n, SVT_UINT64, unsignedText(v)); }
bool CStoredSerialBase::WriteFloat_Property(const char* n, float v) { return store(n, SVT_FLOAT, doubleText(v)); }
bool CStoredSerialBase::WriteDouble_Property(const char* n, double v) { return store(n, SVT_DOUBLE, doubleText(v)); }

bool CStoredSerialBase::WriteString_Property(const char* n, const char* v)
{
    // A null value is stored as an empty string, as strlen must not get null. The text goes on as
    // given, without cleaning.
    const char* text = v ? v : "";
    return StoreValue(n, SVT_STRING, text, std::strlen(text));
}
