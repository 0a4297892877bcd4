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
| `platform/core/` | its toolkit-free core | `platform/` |
| `catalog/` | the catalog | `platform/` |
| `search/` | the search | `catalog/`, `platform/` |
| `tests/` | tests | |

## Next section

| `late/` | not part of the table | `search/` |
"""

GOOD = {
    "platform/window.h": "#include <QWidget>\n",
    "platform/core/files.cpp": '#include "platform/window.h"\n',
    "platform/CMakeLists.txt": "add_library(plat SHARED core/files.cpp)  # the interface's library\n",
    "catalog/catalog.h": '#include "platform/window.h"\n',
    "catalog/catalog.cpp": '#include "catalog/catalog.h"\n',
    "catalog/CMakeLists.txt": "add_library(cat STATIC catalog.cpp)\ntarget_link_libraries(cat PUBLIC plat)\n",
    "search/CMakeLists.txt": "set(LIBS cat plat)\nadd_library(eng STATIC engine.cpp)\n"
                             "target_link_libraries(eng PRIVATE ${LIBS})\n",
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
     "catalog/view.cpp: includes <QtWidgets/QLabel>, but only platform/ may use Qt"),
    ("Qt in a row of platform/ that does not name it",
     with_changes(platform__core__files_DOT_cpp='#include "platform/window.h"\n#include <QFile>\n'), TABLE,
     "platform/core/files.cpp: includes <QFile>, but only platform/ may use Qt"),
    ("an include that climbs out of its folder with ..",
     with_changes(catalog__catalog_DOT_cpp='#include "../search/engine.h"\n'), TABLE,
     "catalog/catalog.cpp: includes ../search/engine.h, but catalog/ may call only platform/"),
    ("a header of another ending", with_changes(catalog__detail_DOT_hxx='#include "search/engine.h"\n'), TABLE,
     "catalog/detail.hxx: includes search/engine.h, but catalog/ may call only platform/"),
    ("a folder named build* inside a layer",
     with_changes(catalog__builder__make_DOT_cpp='#include "search/engine.h"\n'), TABLE,
     "catalog/builder/make.cpp: includes search/engine.h, but catalog/ may call only platform/"),
    ("a target that links one of a layer above it",
     with_changes(catalog__CMakeLists_DOT_txt="add_library(cat STATIC catalog.cpp)\n"
                                              "foreach(t cat)\n  target_link_libraries(${t} PUBLIC eng)\nendforeach()\n"),
     TABLE, "catalog/CMakeLists.txt: links cat to eng, but catalog/ may call only platform/"),
    ("a target that links Qt where its row does not name it",
     with_changes(catalog__CMakeLists_DOT_txt="add_library(cat STATIC catalog.cpp)\n"
                                              "target_link_libraries(cat PRIVATE plat Qt6::Widgets)\n"),
     TABLE, "catalog/CMakeLists.txt: links cat to Qt6::Widgets, but only platform/ may use Qt"),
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
     with_changes(search__engine_DOT_cpp='#include "search/engine.h"\n',
                  search__CMakeLists_DOT_txt="add_library(eng STATIC engine.cpp)\ntarget_link_libraries(eng PRIVATE plat)\n"),
     TABLE,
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
