// Feeds arbitrary bytes to the BIFF8 reader. The first byte chooses how:
//   0: the bytes are the whole file (the compound file reader sees them);
//   1: the bytes are the "Workbook" stream inside a valid compound file;
//   2: the bytes overwrite part of a valid workbook stream written by the
//      project's writer (a position from the next two bytes, then the data),
//      which reaches the sheet and string records without seeds;
//   3: the bytes are a list of records framed into a valid stream
//      (xlsfuzzinput.h), so that mutations stay records.
// Every sheet is parsed and its cells, merged ranges, formats and fonts are
// read, the rows as the conversions read them. The seeds (made at build time
// by make_xls_seeds) are files from xlwt and gnumeric, far-cell and
// merged-range inputs, and the same as record lists.

#include "xlsConvert.h"
#include "xlsfuzzinput.h"
#include "xlslib.h"
#include "xlsreader.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-memory.h>

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> sampleStream()
{
    using namespace xlslib_core;
    workbook book;
    worksheet* sheet = book.sheet("Données");
    sheet->label(0, 0, "héllo")->fontbold(BOLDNESS_BOLD);
    sheet->label(0, 1, std::u16string(300, u'\u0436'));
    sheet->number(1, 0, 2.5)->fillfgcolor(CLR_YELLOW);
    sheet->number(1, 1, 7);
    sheet->blank(2, 2)->borderstyle(BORDER_TOP, BORDER_THIN);
    sheet->merge(3, 0, 4, 2);
    book.sheet("Two")->label(0, 0, "x");
    return book.biffStream();
}

std::vector<unsigned char> inCompoundFile(const uint8_t* data, size_t size)
{
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, size, data);
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    std::vector<unsigned char> file(bytes, bytes + gsf_output_size(sink));
    g_object_unref(sink);
    return file;
}

// The places of the first rows and of every row that holds a cell: a far
// cell makes the table 65,536 rows long, and each row read costs its width.
size_t walkRows(xlsWorkBook* book, xlsWorkSheet* sheet)
{
    size_t sum = sheet->merges.count;
    xlsRowReader rows(*sheet);
    for (int r = 0; r <= sheet->rows.lastrow; ++r) {
        const st_row_data& row = sheet->rows.row[r];
        if (r >= 64 && row.cells.count == 0)
            continue;
        const st_cell_data* places = rows.row(r);
        for (int c = 0; c < sheet->rows.lastcol; ++c) {
            const st_cell_data& cell = places[c];
            if (cell.str)
                sum += std::strlen(cell.str);
            const st_xf_data* format = xls_cellFormat(book, &cell);
            if (const st_font_data* font = xls_formatFont(book, format))
                sum += std::strlen(font->name);
            sum += libxlsColor2xlsLibColor(format->groundcolor) + cell.colspan + cell.rowspan + cell.isHidden;
        }
        for (uint32_t i = 0; i < row.cells.count; ++i)
            sum += xls_cell(sheet, r, row.cells.cell[i].col) == &row.cells.cell[i];
    }
    return sum;
}

void walk(xlsWorkBook* book)
{
    if (!book)
        return;
    size_t sum = 0;
    for (uint32_t f = 0; f < book->xfs.count; ++f)
        sum += xls_getCellStyle(book, &book->xfs.xf[f]).size();
    for (uint32_t i = 0; i < book->sheets.count; ++i) {
        xlsWorkSheet* sheet = xls_getWorkSheet(book, static_cast<int>(i));
        xls_parseWorkSheet(sheet);
        sum += walkRows(book, sheet);
        xls_close_WS(sheet);
    }
    xls_close(book);
    if (sum == 1)
        std::abort();   // keeps the reads from being optimised away
}

}  // namespace

// libgsf loses a directory entry of a damaged compound file; its leak is
// suppressed by the libgsf call it starts from (scripts/lsan.supp), which
// only the slow unwinder sees: glib has no frame pointers. Eight frames
// reach it and keep the target fast.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=8";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::vector<unsigned char> sample = sampleStream();
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;
    if (mode == 0) {
        walk(xls_open_buffer(data, size, "UTF-8"));
    } else if (mode == 1) {
        std::vector<unsigned char> file = inCompoundFile(data, size);
        walk(xls_open_buffer(file.data(), file.size(), "UTF-8"));
    } else if (mode == 3) {
        std::vector<unsigned char> stream = xlsfuzz::stream(xlsfuzz::decode(data, size));
        walk(xls_open_stream(stream.data(), stream.size()));
    } else if (size >= 2) {
        std::vector<unsigned char> stream = sample;
        size_t at = (data[0] | data[1] << 8) % stream.size();
        size_t n = std::min(size - 2, stream.size() - at);
        std::memcpy(stream.data() + at, data + 2, n);
        walk(xls_open_stream(stream.data(), stream.size()));
    }
    return 0;
}
