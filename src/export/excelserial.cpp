/*
 * Collects items and properties in memory, then writes them to a workbook in one depth-first walk.
 * WriteItemBegin and WriteItemEnd move writeStack, whose top receives the properties passed to
 * StoreValue. Nodes, property records and text bytes sit in storage that does not move as it
 * grows, so plain pointers and indexes link them until the writer is destroyed. SaveToFile only
 * reads the tree.
 */
#include "excelserial.h"

#include "xlsFile.h"

#include <algorithm>
#include <cstring>

using namespace exporttext;

namespace {
constexpr size_t kBlockNodes = 4096;
constexpr size_t kStoreChunk = size_t(1) << 20;
}

const char* CExcelSerialImpl::keep(const char* bytes, size_t n)
{
    // A text never spans chunks; the unused tail of the old one is given up. A 300-byte text that
    // does not fit opens a chunk of 1,048,576 bytes and leaves 1,048,276, while one of 2,000,000
    // bytes gets a chunk of exactly its size. No terminator is added, so lengths must travel with
    // the pointers.
    if (n > m_storeLeft) {
        const size_t size = std::max(n, kStoreChunk);
        m_store.emplace_back(new char[size]);
        m_storeNext = m_store.back().get();
        m_storeLeft = size;
    }
    char* at = m_storeNext;
    if (n)
        std::memcpy(at, bytes, n);
    m_storeNext += n;
    m_storeLeft -= n;
    return at;
}

CExcelSerialImpl::CExcelSerialImpl() : root(new ExcelSerialNode) {}

CExcelSerialImpl::~CExcelSerialImpl()
{
    delete root;  // the other nodes go with their blocks
}

void CExcelSerialImpl::FreeXlsDoc(ExcelSerialNode* node)
{
    // Nodes belong to the writer's blocks; only the tree below node is cut.
    if (node)
        node->children.clear();
}

bool CExcelSerialImpl::WriteItemBegin(const char* name, int index)
{
    if (!name)
        return false;
    if (m_blocks.empty() || m_blockUsed == kBlockNodes) {
        m_blocks.emplace_back(new ExcelSerialNode[kBlockNodes]);
        m_blockUsed = 0;
    }
    ExcelSerialNode* node = &m_blocks.back()[m_blockUsed++];
    node->name = name;
    ExcelSerialNode* parent = writeStack.empty() ? root : writeStack.back();
    const int count = int(parent->children.size());
    // -1 appends, other negatives go to the front, and positions past the end append. With three
    // children, 7 becomes 3 and -5 becomes 0.
    const int k = index == -1 ? count : (index < 0 ? 0 : index);
    if (k >= count) {
        node->index = count;
        parent->children.push_back(node);
    } else {
        node->index = k;
        parent->children.insert(parent->children.begin() + k, node);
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

bool CExcelSerialImpl::StoreValue(const char* name, SerialValueType type, const char* text, size_t bytes)
{
    if (!name || writeStack.empty())
        return false;
    const size_t nameBytes = std::strlen(name);
    const int at = int(m_attrs.size());
    m_attrs.push_back({keep(name, nameBytes), keep(text, bytes), unsigned(nameBytes), unsigned(bytes), type, -1});
    ExcelSerialNode* node = writeStack.back();
    // Properties are chained by index because child items may add theirs in between, leaving an
    // item's own entries apart in m_attrs.
    if (node->lastAttr < 0)
        node->firstAttr = at;
    else
        m_attrs[size_t(node->lastAttr)].next = at;
    node->lastAttr = at;
    return true;
}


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
    // The sheet and m_file depend on the local file object, so neither may outlast this call.
    m_sheet.reset();
    m_file = nullptr;
    return file.save() == xlslib_core::NO_ERRORS;
}

void CExcelSerialImpl::SaveXlsDoc(ExcelSerialNode* node)
{
    if (!node || !m_sheet)
        return;
    if (node->firstAttr >= 0) {
        // Only a node added at position 0 brings a header. For chats, that means one before the
        // first chat and one before each chat's first message.
        if (node->index == 0)
            writeRow(*node, true);
        writeRow(*node, false);
    }
    ++depth;
    for (ExcelSerialNode* child : node->children)
        SaveXlsDoc(child);
    --depth;
}

void CExcelSerialImpl::setCell(unsigned long col, const char* text, unsigned bytes)
{
    // Cell text is cleaned and made UTF-16 here in one pass, straight into
    // the sheet: UTF-8 as given, emoji kept as surrogate pairs.
    const size_t room = std::min<size_t>(bytes, kCellUnits);
    // UTF-16 never needs more units than the UTF-8 had bytes (four bytes give two units), so this
    // room suffices. The buffer only grows and is reused.
    if (m_units.size() < room)
        m_units.resize(room);
    const size_t units = cleanToUtf16(text, bytes, kCellUnits, m_units.data());
    m_sheet->getWorksheet()->label(static_cast<xlslib_core::unsigned16_t>(row),
                                   static_cast<xlslib_core::unsigned16_t>(col), m_units.data(), units);
}

void CExcelSerialImpl::writeRow(const ExcelSerialNode& node, bool header)
{
    // Rows count from 0, so 65535 is the last that fits.
    if (row >= kSheetRows) {
        ++m_sheets;
        m_sheet = std::make_unique<XLSSheet>(m_file->newSheet("Sheet" + std::to_string(m_sheets)));
        row = 0;
    }
    // The root has depth 0, so a chat at depth 2 starts in column 1 and its messages at depth 4 in
    // column 2.
    unsigned long col = static_cast<unsigned long>(depth / 2);
    for (int at = node.firstAttr; at >= 0; at = m_attrs[size_t(at)].next) {
        const ExcelSerialAttr& attr = m_attrs[size_t(at)];
        // Properties beyond the last column are left out.
        if (col >= xlslib_core::MAX_COLUMNS)
            break;
        if (header) {
            setCell(col, attr.name, attr.nameBytes);
            m_sheet->setFontBold(row, col, xlslib_core::BOLDNESS_BOLD);
        } else {
            setCell(col, attr.text, attr.textBytes);
        }
        ++col;
    }
    ++row;
}
