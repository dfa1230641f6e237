#!/usr/bin/python3
"""Checks that every test program is named <area>_<what>_test, its area being
the folder under tests/ whose CMakeLists.txt registers it, so that
`ctest -R '^<area>_'` runs exactly an area's tests.

    check_test_names.py [ROOT]
Prints one line per misnamed test and exits 1 when there is any.
"""

import os
import re
import sys

TEST_CALL = re.compile(r"\b(?:chatmend_test\(|add_test\(\s*NAME)\s*([^\s)]+)")


def check(root):
    faults = []
    tests = os.path.join(root, "tests")
    for area in sorted(os.listdir(tests)):
        folder = os.path.join(tests, area)
        for parent, _, names in os.walk(folder):
            for name in sorted(names):
                if name != "CMakeLists.txt" and not name.endswith(".cmake"):
                    continue
                path = os.path.join(parent, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                pattern = re.compile(re.escape(area) + r"_[a-z0-9_]*(\$\{\w+\}[a-z0-9_]*)*_test")
                for m in TEST_CALL.finditer(text):
                    if not pattern.fullmatch(m.group(1)):
                        line = text.count("\n", 0, m.start()) + 1
                        faults.append("%s:%d: test %s is not named %s_<what>_test"
                                      % (os.path.relpath(path, root), line, m.group(1), area))
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(here))
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
