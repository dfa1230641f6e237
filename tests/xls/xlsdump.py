#!/usr/bin/python3
"""Prints an .xls file as JSON, as xlrd (with formatting) reads it: every
sheet's name, used size, merges, column widths, row heights and each
non-empty cell's type, value, font, fill, borders and alignment."""
import json
import sys

import xlrd

TYPES = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_BLANK: "blank", xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
         xlrd.XL_CELL_DATE: "date"}


def cell_info(book, sheet, r, c):
    cell = sheet.cell(r, c)
    xf = book.xf_list[cell.xf_index]
    font = book.font_list[xf.font_index]
    b = xf.border
    return {
        "type": TYPES[cell.ctype], "value": cell.value,
        "font": font.name, "height": font.height, "bold": font.bold, "weight": font.weight,
        "italic": font.italic, "underline": font.underline_type, "struck": font.struck_out,
        "fontColour": font.colour_index, "escapement": font.escapement,
        "fill": xf.background.fill_pattern, "fillColour": xf.background.pattern_colour_index,
        "border": [b.top_line_style, b.bottom_line_style, b.left_line_style, b.right_line_style],
        "borderColour": [b.top_colour_index, b.bottom_colour_index, b.left_colour_index,
                         b.right_colour_index],
        "halign": xf.alignment.hor_align, "valign": xf.alignment.vert_align,
        "rotation": xf.alignment.rotation,
    }


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True, ragged_rows=True)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY:
                    cells["%d,%d" % (r, c)] = cell_info(book, sheet, r, c)
        sheets.append({
            "name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols,
            "merged": [list(m) for m in sheet.merged_cells],
            "colWidths": {str(k): v.width for k, v in sheet.colinfo_map.items()},
            "rowHeights": {str(k): v.height for k, v in sheet.rowinfo_map.items()
                           if v.height_mismatch},
            "cells": cells,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main(sys.argv[1])
