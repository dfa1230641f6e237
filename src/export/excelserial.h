#pragma once
// The ".xls" writer: keeps the items as a tree and lays it out on a sheet.
// Each item with properties is one row of text cells, indented one column per
// two levels of nesting; the first item among its siblings is preceded by a
// bold header row of the property names. Rows past the sheet's last go on to
// a new sheet ("Sheet2", "Sheet3", ...).

#include "exporttext.h"
#include "storedserial.h"

#include <deque>
#include <vector>
#include <memory>
#include <string>

class XLSSheet;
namespace xlsFile {
class XLSFile;
}

// One stored property; its name and text lie in the writer's text store,
// the next property of the same item at `next` in the writer's list (-1: none).
struct ExcelSerialAttr {
    const char* name;
    const char* text;
    unsigned nameBytes;
    unsigned textBytes;
    SerialValueType type;
    int next;
};

struct ExcelSerialNode {
    int index = 0;  // position among the parent's children when it was added
    std::string name;
    int firstAttr = -1;  // its properties, in the order written
    int lastAttr = -1;
    std::vector<ExcelSerialNode*> children;
};

class CExcelSerialImpl final : public CStoredSerialBase {
public:
    // Rows one sheet holds, and UTF-16 units one cell holds.
    static constexpr int kSheetRows = 65536;
    static constexpr size_t kCellUnits = 32767;

    CExcelSerialImpl();
    ~CExcelSerialImpl();
    CExcelSerialImpl(const CExcelSerialImpl&) = delete;
    CExcelSerialImpl& operator=(const CExcelSerialImpl&) = delete;

    bool WriteItemBegin(const char* name, int index) override;
    bool WriteItemEnd() override;
    void Release() override { delete this; }

    bool SaveToFile(const char* path);
    void LoadFromFile(const char*) {}
    void FreeXlsDoc(ExcelSerialNode* node);

protected:
    bool StoreValue(const char* name, SerialValueType type, const char* text, size_t bytes) override;

private:
    void SaveXlsDoc(ExcelSerialNode* node);
    void writeRow(const ExcelSerialNode& node, bool header);
    void setCell(unsigned long col, const char* text, unsigned bytes);
    // A copy of the bytes in the text store; it never moves.
    const char* keep(const char* bytes, size_t n);

    int row = 0;
    int depth = 0;
    ExcelSerialNode* root;
    // Nodes live in blocks, names and texts in one store: a chat of a million
    // messages costs a few large allocations instead of millions of small ones.
    std::vector<std::unique_ptr<ExcelSerialNode[]>> m_blocks;
    size_t m_blockUsed = 0;
    std::vector<std::unique_ptr<char[]>> m_store;
    size_t m_storeLeft = 0;
    char* m_storeNext = nullptr;
    std::deque<ExcelSerialAttr> m_attrs;
    std::deque<ExcelSerialNode*> readStack;
    std::deque<ExcelSerialNode*> writeStack;

    // During SaveToFile only.
    xlsFile::XLSFile* m_file = nullptr;
    std::unique_ptr<XLSSheet> m_sheet;
    int m_sheets = 0;
    std::vector<char16_t> m_units;
};
