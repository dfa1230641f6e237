#!/usr/bin/python3
"""Checks that every library includes only headers of its own and of the
libraries below it.

The layers are the table under "## Layers" in docs/DEVELOPING.md, bottom
first: one row per library (or group of libraries built from the same
files), its layer number in the first column and the folders (ending in "/")
and files (globs allowed) that hold its sources, each in backticks, in the
second. A file belongs to the row whose path names it most closely: a file or
glob before any folder, a longer folder before a shorter one.

Every quoted #include of every C and C++ file is resolved as the compiler
would find it in this tree (beside the including file first, then by path
suffix anywhere); includes of headers outside the tree (generated forms,
system headers) are not checked. A row may include its own headers and those
of rows on lower layers; rows on the same layer are independent of each other.

    check_layers.py [ROOT]      ROOT defaults to the repository holding this file
Prints one line per wrong include and exits 1 when there is any.
"""

import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
PATH_CELL = re.compile(r"`([^`]+)`")


class Row:
    def __init__(self, layer, patterns, line):
        self.layer = layer
        self.patterns = patterns
        self.line = line

    def __str__(self):
        return "layer %d (%s)" % (self.layer, ", ".join(self.patterns))

    def closeness(self, path):
        """How closely this row names path; 0 when it does not."""
        best = 0
        for pattern in self.patterns:
            if pattern.endswith("/"):
                if path.startswith(pattern):
                    best = max(best, len(pattern))
            elif fnmatch.fnmatchcase(path, pattern):
                best = max(best, 100000 + len(pattern))
        return best


def read_rows(table_file):
    rows = []
    in_section = False
    with open(table_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("## "):
                in_section = line.strip() == "## Layers"
                continue
            if not in_section or not line.startswith("|"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 2 or not cells[0].isdigit():
                continue   # the heading and its rule
            patterns = PATH_CELL.findall(cells[1])
            if not patterns:
                raise SystemExit("%s:%d: a layer row without paths" % (table_file, number))
            rows.append(Row(int(cells[0]), patterns, number))
    if not rows:
        raise SystemExit("%s: no \"## Layers\" table" % table_file)
    return rows


def source_files(root):
    for folder, subfolders, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        # Build trees sit beside the sources (build/, build-asan/, ...).
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS
                               and not (rel == "." and d.startswith("build")))
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name))


def owner(rows, path):
    best, closest = None, 0
    for row in rows:
        c = row.closeness(path)
        if c > closest:
            best, closest = row, c
    return best


def resolve(included, includer, files, by_name):
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), included))
    if beside in files:
        return [beside]
    suffix = "/" + included
    return [p for p in by_name.get(os.path.basename(included), [])
            if p == included or p.endswith(suffix)]


def check(root, table_file):
    rows = read_rows(table_file)
    paths = list(source_files(root))
    files = set(paths)
    by_name = {}
    for p in paths:
        by_name.setdefault(os.path.basename(p), []).append(p)

    faults = []
    for path in paths:
        row = owner(rows, path)
        if row is None:
            faults.append("%s: in no row of the layers table" % path)
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                for header in resolve(m.group(1), path, files, by_name):
                    target = owner(rows, header)
                    if target is None or target is row or target.layer < row.layer:
                        continue
                    where = "above it" if target.layer > row.layer else "beside it on the same layer"
                    faults.append("%s:%d: includes \"%s\" (%s, %s) from %s"
                                  % (path, number, m.group(1), header, where, row))
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(here))
    faults = check(root, os.path.join(root, "docs", "DEVELOPING.md"))
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the layer order of docs/DEVELOPING.md" % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
