"""Reads an export with a reader nobody here wrote and prints what it found
as JSON, for the export tests to compare.

usage: readers.py xml|vcf|xls FILE
"""
import json
import sys


def read_xml(path):
    import xml.etree.ElementTree as ET

    def node(e):
        return {"tag": e.tag, "attrs": [[k, v] for k, v in e.attrib.items()],
                "children": [node(c) for c in e]}
    return node(ET.parse(path).getroot())


def read_vcf(path):
    import vobject
    cards = []
    with open(path, encoding="utf-8") as f:
        for card in vobject.readComponents(f.read()):
            cards.append({"fn": card.fn.value, "family": card.n.value.family,
                          "tel": card.tel.value, "version": card.version.value})
    return cards


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_BLANK and cell.value == "":
                    continue
                font = book.font_list[book.xf_list[cell.xf_index].font_index]
                cells.append([r, c, cell.value, bool(font.bold)])
        sheets.append({"name": sheet.name, "rows": sheet.nrows, "cells": cells})
    return sheets


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    result = {"xml": read_xml, "vcf": read_vcf, "xls": read_xls}[kind](path)
    sys.stdout.write(json.dumps(result, ensure_ascii=True))
