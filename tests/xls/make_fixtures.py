#!/usr/bin/python3
"""Writes the reader's fixtures into a folder, with writers nobody here wrote:
xlwt (values, fonts, fills, borders, alignment, merges, long and non-ASCII
texts), gnumeric's ssconvert (the same workbook through its own BIFF8 and
BIFF5 writers), and damaged copies (cut short, bytes overwritten).

    make_fixtures.py FOLDER
"""
import os
import random
import subprocess
import sys

import xlwt


def styled_workbook(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Valeurs")
    bold = xlwt.easyxf("font: bold on")
    italic_red = xlwt.easyxf("font: italic on, colour red")
    filled = xlwt.easyxf("pattern: pattern solid, fore_colour yellow")
    centred = xlwt.easyxf("align: horiz center, vert top")
    framed = xlwt.easyxf("borders: left thin, right thin, top thin, bottom thin")
    underlined = xlwt.easyxf("font: underline single, height 280, name Courier New")

    sheet.write(0, 0, "Nom", bold)
    sheet.write(0, 1, "Zoë Château", italic_red)
    sheet.write(0, 2, "жизнь 😀")
    sheet.write(1, 0, 42)                   # an RK integer
    sheet.write(1, 1, 2.5)                  # an RK with two decimals
    sheet.write(1, 2, 1234567.891)          # a NUMBER
    sheet.write(1, 3, -7)
    sheet.write(2, 0, "jaune", filled)
    sheet.write(2, 1, "centre", centred)
    sheet.write(2, 2, "cadre", framed)
    sheet.write(2, 3, "souligne", underlined)
    sheet.write(3, 0, "<b>bold</b> & \"quoted\"")
    sheet.write(3, 1, "a;b")
    sheet.write(3, 2, True)
    sheet.write(3, 3, "", bold)             # a styled blank
    sheet.write_merge(4, 5, 0, 2, "fusion")
    sheet.write(6, 0, "x" * 10000)          # continues over CONTINUE records
    sheet.write(7, 0, "ж" * 5000)
    second = book.add_sheet("Deuxième")
    second.write(0, 0, "seul")
    second.write(2, 3, 3.25)
    book.add_sheet("Vide")
    book.save(path)


def damaged_copies(source, folder):
    data = open(source, "rb").read()
    for name, length in (("cut-600", 600), ("cut-half", len(data) // 2), ("cut-end", len(data) - 700)):
        with open(os.path.join(folder, name + ".xls"), "wb") as f:
            f.write(data[:length])
    rng = random.Random(7)
    for n in range(4):
        broken = bytearray(data)
        for _ in range(40):
            at = rng.randrange(1024, len(broken))
            broken[at] = rng.randrange(256)
        with open(os.path.join(folder, "corrupt-%d.xls" % n), "wb") as f:
            f.write(bytes(broken))
    with open(os.path.join(folder, "not-ole.xls"), "wb") as f:
        f.write(b"this is not a compound file" * 40)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    xlwt_path = os.path.join(folder, "xlwt.xls")
    styled_workbook(xlwt_path)
    for target, kind in (("gnumeric.xls", "Gnumeric_Excel:excel_biff8"),
                         ("gnumeric-biff5.xls", "Gnumeric_Excel:excel_biff7")):
        subprocess.run(["ssconvert", "-T", kind, xlwt_path, os.path.join(folder, target)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    damaged_copies(xlwt_path, folder)


if __name__ == "__main__":
    main(sys.argv[1])
