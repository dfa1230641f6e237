#pragma once
// Hostile-shaped .xls inputs written with the project's writer: a cell far
// past the others, and merged ranges reaching the sheet's last row. Tests,
// the benchmark and the fuzzer's seeds share them.

#include "xlslib.h"

namespace xlsinputs {

// A few cells near the top and one more at (row, col).
void farCell(xlslib_core::workbook& book, xlslib_core::unsigned16_t row, xlslib_core::unsigned16_t col);
// Cells in rows 0 to 2 and columns 0 to 2, the range (1, 1) to (65535, 255),
// and `copies` more ranges over the whole sheet.
void mergedRanges(xlslib_core::workbook& book, int copies);

}  // namespace xlsinputs
