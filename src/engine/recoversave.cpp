// IRecoverBase::Save and Unsave: the recoverer's records into the writer its
// file name asks for.
#include "recoverbase.h"

#include "excelserial.h"
#include "fileutil.h"
#include "flatserial.h"
#include "xmlserial.h"

#include <string>

namespace {

// Lets the recoverer write its checked records into a local writer, makes
// the target folder and has the writer write the file.
template <typename Writer>
bool exportWith(ISerialable& source, const char* path)
{
    Writer writer;
    source.Serial(&writer);
    const std::string folder = ExtractFilePathA(path);
    if (!folder.empty() && !createPathA(folder.c_str()))
        return false;
    return writer.SaveToFile(path);
}

}  // namespace

bool IRecoverBase::Save(const char* path, void*)
{
    if (!path || !*path)
        return false;
    Unsave();
    const RecoverType kind = type();
    if (kind != RECOVER_CONTACT && kind != RECOVER_WHATSAPP)
        return false;
    std::string ext = ExtractFileExtA(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    ISerialable& source = *this;
    if (ext == ".txt")
        return exportWith<CTextSerialImpl>(source, path);
    if (ext == ".xml")
        return exportWith<CXmlSerialImpl>(source, path);
    if (ext == ".xls")
        return exportWith<CExcelSerialImpl>(source, path);
    if (ext == ".vcf")
        return exportWith<CVCFSerialImpl>(source, path);
    return false;
}

void IRecoverBase::Unsave()
{
    if (serial) {
        serial->Release();
        serial = nullptr;
    }
}
