/*
 * Adds one sheet per call to the caller's workbook, holding either a lone cell far from the rest
 * or merged ranges that overlap.
 */
#include "xlsinputs.h"

namespace xlsinputs {

using namespace xlslib_core;

void farCell(workbook& book, unsigned16_t row, unsigned16_t col)
{
    worksheet* sheet = book.sheet("Far");
    sheet->label(0, 0, "a")->fontbold(BOLDNESS_BOLD);
    sheet->number(1, 1, 2.5);
    sheet->label(2, 0, "b;c");
    sheet->label(row, col, "far");
}

void mergedRanges(workbook& book, int copies)
{
    worksheet* sheet = book.sheet("Merged");
    for (unsigned16_t r = 0; r < 3; ++r)
        for (unsigned16_t c = 0; c < 3; ++c)
            sheet->number(r, c, r * 3 + c);
    // 65535 and 255 are the last row and column of an .xls sheet, counted from 0.
    sheet->merge(1, 1, 65535, 255);
    for (int i = 0; i < copies; ++i)
        sheet->merge(0, 0, 65535, 255);
}

}  // namespace xlsinputs
