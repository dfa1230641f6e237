#!/usr/bin/python3
"""The layer and test-name checks on small trees: each fault is found and
named, a tree without faults passes."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

LAYERS = """\
# Developing

## Layers
| layer | folders and files | libraries | what |
|---|---|---|---|
| 1 | `low/` | `low` | the bottom |
| 2 | `high/`, `low/owned_by_high.*` | `high` | |
| 2 | `side/` | `side` | beside high |
| 3 | `tests/` | | tests |

## Functions
| 1 | `ignored/` | | a table of another section |
"""


def run(script, root):
    done = subprocess.run([sys.executable, os.path.join(HERE, script), root],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


class Tree:
    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        for path, text in files.items():
            full = os.path.join(self.dir.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def __enter__(self):
        return self.dir.name

    def __exit__(self, *args):
        self.dir.cleanup()


class LayerCheck(unittest.TestCase):
    def layered(self, extra):
        files = {
            "docs/DEVELOPING.md": LAYERS,
            "low/low.h": "#pragma once\n",
            "low/owned_by_high.h": "#pragma once\n",
            "high/high.h": '#pragma once\n#include "low.h"\n#include "ui_form.h"\n',
            "high/sub/deep.h": '#include "../high.h"\n',
            "side/side.cpp": '#include "low.h"\n',
            "tests/t.cpp": '#include "high.h"\n#include "side.cpp"\n',
            "build-x/gen.cpp": '#include "high.h"\n',   # build trees are not read
        }
        files.update(extra)
        return Tree(files)

    def test_includes_downwards_pass(self):
        with self.layered({}) as root:
            self.assertEqual(run("check_layers.py", root), (0, ""))

    def test_includes_upwards_and_sideways_are_named(self):
        with self.layered({
            "low/up.cpp": '#include "low.h"\n  #  include "high.h"\n',
            "low/glob.cpp": '#include "owned_by_high.h"\n',
            "side/beside.cpp": '#include "sub/deep.h"\n',
        }) as root:
            code, out = run("check_layers.py", root)
        self.assertEqual(code, 1)
        lines = out.splitlines()
        self.assertEqual(len(lines), 4, out)
        self.assertIn('low/glob.cpp:1: includes "owned_by_high.h" (low/owned_by_high.h, above it)', lines[0])
        self.assertIn('low/up.cpp:2: includes "high.h" (high/high.h, above it)', lines[1])
        self.assertIn('side/beside.cpp:1: includes "sub/deep.h" (high/sub/deep.h, beside it on the same layer)',
                      lines[2])
        self.assertIn("3 include(s)", lines[3])

    def test_a_file_outside_every_row_is_named(self):
        with self.layered({"loose/x.cpp": "\n"}) as root:
            code, out = run("check_layers.py", root)
        self.assertEqual(code, 1)
        self.assertIn("loose/x.cpp: in no row of the layers table", out)


class NameCheck(unittest.TestCase):
    def test_names(self):
        cmake = ("chatmend_test(media_layer_test LABELS media SOURCES a.cpp)\n"
                 "foreach(n a b)\n  chatmend_test(media_${n}_test GUI LABELS gui SOURCES ${n}.cpp)\nendforeach()\n"
                 "chatmend_test(test_media LABELS media)\n"
                 "add_test(NAME media_tool COMMAND x)\n"
                 "chatmend_test(pages_about_test LABELS gui)\n")
        with Tree({"tests/media/CMakeLists.txt": cmake, "tests/media/sub/more.cmake": "chatmend_test(media_more_test)\n"}) as root:
            code, out = run("check_test_names.py", root)
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            "tests/media/CMakeLists.txt:5: test test_media is not named media_<what>_test",
            "tests/media/CMakeLists.txt:6: test media_tool is not named media_<what>_test",
            "tests/media/CMakeLists.txt:7: test pages_about_test is not named media_<what>_test",
        ])


if __name__ == "__main__":
    unittest.main()
