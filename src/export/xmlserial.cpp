/*
 * Builds a TinyXML tree from nested items and their properties, and walks such a tree to read them
 * back. Writing and reading each keep their own stack of open elements, whose top is the element
 * that properties belong to. Both stacks point into the one document this object owns, so they are
 * valid only as long as that document is. Numbers travel as attribute text, and a missing
 * attribute reads as zero, false or an empty string.
 */
#include "xmlserial.h"

#include "exporttext.h"
#include "fileutil.h"

#include <cstdio>
#include <cstdlib>
#include <tinyxml.h>

CXmlSerialImpl::CXmlSerialImpl() : document(new TiXmlDocument) {}

CXmlSerialImpl::~CXmlSerialImpl()
{
    FreeXmlDoc();
}

void CXmlSerialImpl::FreeXmlDoc()
{
    // The stacks hold bare pointers into the tree deleted here, so they must be emptied with it.
    // Deleting null does nothing, which lets the destructor run after an explicit call. Afterwards
    // no top-level item can be begun until LoadFromFile makes a new document.
    delete document;
    document = nullptr;
    readStack.clear();
    writeStack.clear();
}

TiXmlNode* CXmlSerialImpl::writeParent() const
{
    // With no item open the document itself is the parent, so the first item becomes a top-level
    // element. The result is null once the document has been freed.
    if (!writeStack.empty())
        return writeStack.back();
    return document;
}

bool CXmlSerialImpl::WriteItemBegin(const char* name, int index)
{
    TiXmlNode* parent = writeParent();
    if (!name || !parent)
        return false;
    TiXmlElement element(name);
    TiXmlNode* before = nullptr;
    // An index of -1 appends. Otherwise the new element goes before the sibling of the same name
    // at that position: with three such siblings, index 1 puts it before the second, and index 5
    // finds none and appends. Other negative values count as 0.
    if (index != -1) {
        int k = index < 0 ? 0 : index;
        for (TiXmlElement* child = parent->FirstChildElement(name); child;
             child = child->NextSiblingElement(name)) {
            if (k-- == 0) {
                before = child;
                break;
            }
        }
    }
    // TinyXML inserts a copy of the local element, so the stack must take the returned pointer and
    // not the address of element, which dies with this call.
    TiXmlNode* made = before ? parent->InsertBeforeChild(before, element) : parent->InsertEndChild(element);
    if (!made || !made->ToElement())
        return false;
    writeStack.push_back(made->ToElement());
    return true;
}

bool CXmlSerialImpl::WriteItemEnd()
{
    if (writeStack.empty())
        return false;
    writeStack.pop_back();
    return true;
}

bool CXmlSerialImpl::WriteBool_Property(const char* name, bool value)
{
    // The words written here are what ReadBool_Property compares with, so both must change
    // together.
    return WriteString_Property(name, value ? "true" : "false");
}

// Every value of the narrow types fits in an int, so they share one path and are cast back to
// their width on reading.
bool CXmlSerialImpl::WriteInt8_Property(const char* name, signed char value) { return WriteInt32_Property(name, value); }
bool CXmlSerialImpl::WriteUInt8_Property(const char* name, unsigned char value) { return WriteInt32_Property(name, value); }
bool CXmlSerialImpl::WriteInt16_Property(const char* name, short value) { return WriteInt32_Property(name, value); }
bool CXmlSerialImpl::WriteUInt16_Property(const char* name, unsigned short value) { return WriteInt32_Property(name, value); }

bool CXmlSerialImpl::WriteInt32_Property(const char* name, int value)
{
    if (!name || writeStack.empty())
        return false;
    // Setting a name the element already has replaces the earlier value, so one item cannot hold
    // two properties of the same name.
    writeStack.back()->SetAttribute(name, value);
    return true;
}

bool CXmlSerialImpl::WriteUInt32_Property(const char* name, unsigned int value)
{
    // Goes through text because values above the int range, such as 4294967295, would not survive
    // the int overload of SetAttribute.
    return WriteString_Property(name, exporttext::unsignedText(value).c_str());
}

bool CXmlSerialImpl::WriteInt64_Property(const char* name, long long value)
{
    return WriteString_Property(name, exporttext::signedText(value).c_str());
}

bool CXmlSerialImpl::WriteUInt64_Property(const char* name, unsigned long long value)
{
    return WriteString_Property(name, exporttext::unsignedText(value).c_str());
}

bool CXmlSerialImpl::WriteFloat_Property(const char* name, float value) { return WriteDouble_Property(name, value); }

bool CXmlSerialImpl::WriteDouble_Property(const char* name, double value)
{
    return WriteString_Property(name, exporttext::doubleText(value).c_str());
}

bool CXmlSerialImpl::WriteString_Property(const char* name, const char* value)
{
    if (!name || writeStack.empty())
        return false;
    writeStack.back()->SetAttribute(name, exporttext::cleanText(value));
    return true;
}

bool CXmlSerialImpl::ReadItemBegin(const char* name, int index)
{
    // The cast gives both branches one common type, as a document and an element pointer do not
    // convert to each other.
    TiXmlNode* parent = readStack.empty() ? static_cast<TiXmlNode*>(document) : readStack.back();
    if (!name || !parent)
        return false;
    TiXmlElement* found = parent->FirstChildElement(name);
    if (!found)
        return false;
    // Index 0 or below stays on the first match. As an index past the end still succeeds, the
    // return value cannot be used to count siblings.
    for (int i = 0; i < index; ++i) {
        TiXmlElement* next = found->NextSiblingElement(name);
        if (!next)
            break;  // fewer siblings than asked: the last one found
        found = next;
    }
    readStack.push_back(found);
    return true;
}

bool CXmlSerialImpl::ReadItemEnd()
{
    if (readStack.empty())
        return false;
    readStack.pop_back();
    return true;
}

const char* CXmlSerialImpl::readAttribute(const char* name) const
{
    if (!name || readStack.empty())
        return nullptr;
    return readStack.back()->Attribute(name);
}

std::string CXmlSerialImpl::ReadString_Property(const char* name)
{
    const char* text = readAttribute(name);
    return text ? text : "";
}

bool CXmlSerialImpl::ReadBool_Property(const char* name)
{
    return ReadString_Property(name) == "true";
}

int CXmlSerialImpl::ReadInt32_Property(const char* name)
{
    const char* text = readAttribute(name);
    // atoi stops at the first character that is no digit, so "12x" reads as 12 and plain words as
    // 0.
    return text ? std::atoi(text) : 0;
}

signed char CXmlSerialImpl::ReadInt8_Property(const char* name) { return static_cast<signed char>(ReadInt32_Property(name)); }
unsigned char CXmlSerialImpl::ReadUInt8_Property(const char* name) { return static_cast<unsigned char>(ReadInt32_Property(name)); }
short CXmlSerialImpl::ReadInt16_Property(const char* name) { return static_cast<short>(ReadInt32_Property(name)); }
unsigned short CXmlSerialImpl::ReadUInt16_Property(const char* name) { return static_cast<unsigned short>(ReadInt32_Property(name)); }

unsigned int CXmlSerialImpl::ReadUInt32_Property(const char* name)
{
    unsigned int value = 0;
    if (const char* text = readAttribute(name))
        std::sscanf(text, "%u", &value);
    return value;
}

long long CXmlSerialImpl::ReadInt64_Property(const char* name)
{
    long long value = 0;
    if (const char* text = readAttribute(name))
        std::sscanf(text, "%lld", &value);
    return value;
}

unsigned long long CXmlSerialImpl::ReadUInt64_Property(const char* name)
{
    return static_cast<unsigned long long>(ReadInt64_Property(name));
}

double CXmlSerialImpl::ReadDouble_Property(const char* name)
{
    const char* text = readAttribute(name);
    return text ? std::atof(text) : 0.0;
}

float CXmlSerialImpl::ReadFloat_Property(const char* name) { return static_cast<float>(ReadDouble_Property(name)); }

bool CXmlSerialImpl::SaveToFile(const char* path)
{
    // TinyXML's SaveFile(path) does not look at fclose, which is where a
    // small document meets a full disk.
    return document && WriteWholeFileA(path, [this](FILE* file) { return document->SaveFile(file); });
}

bool CXmlSerialImpl::LoadFromFile(const char* path)
{
    if (!path)
        return false;
    // A null path has already returned and left the old tree alone; from here on the old tree is
    // gone even if the load fails. The new document is made first because FreeXmlDoc leaves the
    // pointer null.
    FreeXmlDoc();
    document = new TiXmlDocument;
    return document->LoadFile(path);
}
