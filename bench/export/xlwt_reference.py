"""Writes the chat export's cells with xlwt, the same layout the program's
.xls writer makes for `chats` chats of `per_chat` messages, and prints the
seconds it took (building and saving the workbook).

usage: xlwt_reference.py OUT.xls CHATS PER_CHAT
"""
import sys
import time

import xlwt

SHEET_ROWS = 65536


def main():
    path, chats, per_chat = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    start = time.perf_counter()
    book = xlwt.Workbook(encoding="utf-8")
    bold = xlwt.easyxf("font: bold on")
    state = {"sheet": book.add_sheet("Sheet1"), "row": 0, "count": 1}

    def write(col, values, style=None):
        if state["row"] >= SHEET_ROWS:
            state["count"] += 1
            state["sheet"] = book.add_sheet("Sheet%d" % state["count"])
            state["row"] = 0
        row = state["sheet"].row(state["row"])
        for i, v in enumerate(values):
            if style is None:
                row.write(col + i, v)
            else:
                row.write(col + i, v, style)
        state["row"] += 1

    for c in range(chats):
        if c == 0:
            write(1, ["Name", "Account"], bold)
        write(1, ["Chat %d" % c, "49151%07d@s.whatsapp.net" % c])
        for m in range(per_chat):
            if m == 0:
                write(2, ["Datetime", "Type", "Text"], bold)
            write(2, ["2014-01-%02d %02d:%02d:%02d" % (1 + m % 28, m % 24, m % 60, (m * 7) % 60),
                      "Sent" if m % 2 else "Received",
                      "message %d of chat %d, with a few more words" % (m, c)])
    book.save(path)
    print("%.6f" % (time.perf_counter() - start))


main()
