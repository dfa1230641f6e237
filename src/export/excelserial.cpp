#include "excelserial.h"

#include "xlsFile.h"

using namespace exporttext;

CExcelSerialImpl::CExcelSerialImpl() : root(new ExcelSerialNode) {}

CExcelSerialImpl::~CExcelSerialImpl()
{
    FreeXlsDoc(root);
}

void CExcelSerialImpl::FreeXlsDoc(ExcelSerialNode* node)
{
    if (!node)
        return;
    for (ExcelSerialNode* child : node->children)
        FreeXlsDoc(child);
    delete node;
}

bool CExcelSerialImpl::WriteItemBegin(const char* name, int index)
{
    if (!name)
        return false;
    ExcelSerialNode* parent = writeStack.empty() ? root : writeStack.back();
    auto* node = new ExcelSerialNode;
    node->name = name;
    const int count = int(parent->children.size());
    const int k = index == -1 ? count : (index < 0 ? 0 : index);
    if (k >= count) {
        node->index = count;
        parent->children.push_back(node);
    } else {
        node->index = k;
        auto at = parent->children.begin();
        std::advance(at, k);
        parent->children.insert(at, node);
    }
    writeStack.push_back(node);
    return true;
}

bool CExcelSerialImpl::WriteItemEnd()
{
    if (writeStack.empty())
        return false;
    writeStack.pop_back();
    return true;
}

bool CExcelSerialImpl::add(const char* name, SerialValueType type, std::string text)
{
    if (!name || writeStack.empty())
        return false;
    writeStack.back()->attributes.push_back(SerialValue{name, type, std::move(text)});
    return true;
}

bool CExcelSerialImpl::WriteBool_Property(const char* n, bool v) { return add(n, SVT_BOOL, boolText(v)); }
bool CExcelSerialImpl::WriteInt8_Property(const char* n, signed char v) { return add(n, SVT_INT8, signedText(v)); }
bool CExcelSerialImpl::WriteUInt8_Property(const char* n, unsigned char v) { return add(n, SVT_UINT8, unsignedText(v)); }
bool CExcelSerialImpl::WriteInt16_Property(const char* n, short v) { return add(n, SVT_INT16, signedText(v)); }
bool CExcelSerialImpl::WriteUInt16_Property(const char* n, unsigned short v) { return add(n, SVT_UINT16, unsignedText(v)); }
bool CExcelSerialImpl::WriteInt32_Property(const char* n, int v) { return add(n, SVT_INT32, signedText(v)); }
bool CExcelSerialImpl::WriteUInt32_Property(const char* n, unsigned int v) { return add(n, SVT_UINT32, unsignedText(v)); }
bool CExcelSerialImpl::WriteInt64_Property(const char* n, long long v) { return add(n, SVT_INT64, signedText(v)); }
bool CExcelSerialImpl::WriteUInt64_Property(const char* n, unsigned long long v) { return add(n, SVT_UINT64, unsignedText(v)); }
bool CExcelSerialImpl::WriteFloat_Property(const char* n, float v) { return add(n, SVT_FLOAT, doubleText(v)); }
bool CExcelSerialImpl::WriteDouble_Property(const char* n, double v) { return add(n, SVT_DOUBLE, doubleText(v)); }
bool CExcelSerialImpl::WriteString_Property(const char* n, const char* v) { return add(n, SVT_STRING, v ? v : ""); }

bool CExcelSerialImpl::SaveToFile(const char* path)
{
    if (!path || !*path)
        return false;
    xlsFile::XLSFile file(path, xlsFile::CREATE_NEW);
    m_file = &file;
    m_sheets = 1;
    m_sheet = std::make_unique<XLSSheet>(file.newSheet("Sheet1"));
    row = 0;
    depth = 0;
    SaveXlsDoc(root);
    m_sheet.reset();
    m_file = nullptr;
    return file.save() == xlslib_core::NO_ERRORS;
}

void CExcelSerialImpl::SaveXlsDoc(ExcelSerialNode* node)
{
    if (!node || !m_sheet)
        return;
    if (!node->attributes.empty()) {
        if (node->index == 0)
            writeRow(*node, true);
        writeRow(*node, false);
    }
    ++depth;
    for (ExcelSerialNode* child : node->children)
        SaveXlsDoc(child);
    --depth;
}

void CExcelSerialImpl::writeRow(const ExcelSerialNode& node, bool header)
{
    if (row >= kSheetRows) {
        ++m_sheets;
        m_sheet = std::make_unique<XLSSheet>(m_file->newSheet("Sheet" + std::to_string(m_sheets)));
        row = 0;
    }
    unsigned long col = static_cast<unsigned long>(depth / 2);
    for (const SerialValue& value : node.attributes) {
        if (header) {
            m_sheet->setText(row, col, cleanText(value.name));
            m_sheet->setFontBold(row, col, xlslib_core::BOLDNESS_BOLD);
        } else {
            std::string text = cleanText(value.text);
            cutToUtf16Units(text, kCellUnits);
            m_sheet->setText(row, col, text);
        }
        ++col;
    }
    ++row;
}
