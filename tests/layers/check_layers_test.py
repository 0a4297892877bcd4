#!/usr/bin/env python3
"""The layering check on small trees of its own: a tree that keeps to its table passes, and each
kind of fault fails with a message that names the file or the row.

Usage: check_layers_test.py PATH_TO_check_layers.py
"""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

TABLE = """# Demo

## How the code is laid out

| Folder | Owns | May call |
|---|---|---|
| `platform/` | the platform | Qt 6 |
| `catalog/` | the catalog | `platform/` |
| `search/` | the search | `catalog/`, `platform/` |
| `tests/` | tests | |

## Next section

| `late/` | not part of the table | `search/` |
"""

GOOD = {
    "platform/window.h": "#include <QWidget>\n",
    "catalog/catalog.h": '#include "platform/window.h"\n',
    "search/engine.cpp": '#include "search/engine.h"\n#include "catalog/catalog.h"\n#include <cstdio>\n',
    "search/engine.h": '#include "platform/window.h"\n',
    "tests/catalog_test.cpp": '#include "search/engine.h"\n#include <QTest>\n',
}


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "README.md"), "w") as f:
            f.write(table)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def with_changes(**changes):
    files = dict(GOOD)
    for path, text in changes.items():
        files[path.replace("__", "/").replace("_DOT_", ".")] = text
    return files


CASES = [
    # (what, files, table, expected text in the output)
    ("a tree that keeps to its table", GOOD, TABLE, None),
    ("a layer that includes one above it",
     with_changes(catalog__catalog_DOT_cpp='#include "search/engine.h"\n'), TABLE,
     "catalog/catalog.cpp: includes search/engine.h, but catalog/ may call only platform/"),
    ("Qt outside platform/", with_changes(catalog__view_DOT_cpp="#include <QtWidgets/QLabel>\n"), TABLE,
     "catalog/view.cpp: includes <QtWidgets/QLabel>, but only platform/ uses Qt"),
    ("a folder the table does not list", with_changes(late__x_DOT_cpp='#include "search/engine.h"\n'), TABLE,
     "late/x.cpp: its folder is not in README's layout table"),
    ("a row that lists a folder of a later row (a cycle could follow)", GOOD,
     TABLE.replace("| `search/` | the search | `catalog/`, `platform/` |",
                   "| `search/` | the search | `catalog/`, `platform/`, `tests/` |"),
     "has no row above it"),
    ("an include its row does not allow", GOOD,
     TABLE.replace("| `search/` | the search | `catalog/`, `platform/` |",
                   "| `search/` | the search | `platform/` |"),
     "search/engine.cpp: includes catalog/catalog.h, but search/ may call only platform/"),
    ("a row that lists a layer it never includes",
     with_changes(search__engine_DOT_cpp='#include "search/engine.h"\n'), TABLE,
     "README: the row of search/ lists catalog/, which its code does not include"),
]


def main():
    failures = 0
    for what, files, table, expected in CASES:
        code, output = run(files, table)
        ok = code == 0 if expected is None else (code != 0 and expected in output)
        if not ok:
            failures += 1
            print(f"FAIL {what}: exit {code}\n{output}")
        else:
            print(f"ok   {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
