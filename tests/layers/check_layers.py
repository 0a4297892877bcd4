#!/usr/bin/env python3
"""Checks the source tree against the layout table in README.md.

Each row of the table names one or more folders (first column) and the folders their code may
include (third column, in backquotes), each of which has a row above it: the table goes bottom
up, so no two layers can call each other. Every source file belongs to the longest folder of the
table its path starts with. The check fails when a file includes a header of a folder its row
does not list, when a row lists a folder its code never includes (the table would no longer say
what is), when a source folder is missing from the table, or when code outside platform/ includes
Qt. Rows whose third column speaks of the installed library are checked one way only: their code
includes the installed headers, which are not in the tree.

Usage: check_layers.py SOURCE_ROOT
"""
import os
import re
import sys

# Folders that hold no layer of the program: the tests, benchmarks and fuzz targets use whatever
# they exercise, and the rest holds no code.
NOT_LAYERS = ("tests/", "bench/", "fuzz/", "samples/", "dist/", "docs/", "scripts/", "build/")
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)
FOLDER = re.compile(r"`([a-z][a-z0-9_]*(?:/[a-z0-9_]+)*/)`")


def read_table(root):
    """The layout table as {folder: (allowed folders, row number, checked both ways)}."""
    text = open(os.path.join(root, "README.md"), encoding="utf-8").read()
    start = text.find("## How the code is laid out")
    if start < 0:
        sys.exit("README.md has no section 'How the code is laid out'")
    layers = {}
    rank = {}  # folder: its row's place, bottom up
    for number, line in enumerate(text[start:].splitlines()):
        if number > 0 and line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not line.startswith("|"):
            continue
        folders = FOLDER.findall(cells[0])
        if not folders:
            continue
        allowed = set(FOLDER.findall(cells[2]))
        both_ways = "installed" not in cells[2]
        for folder in allowed:
            if folder not in rank:
                sys.exit(f"README: the row of {', '.join(folders)} lists {folder}, which has no row "
                         f"above it (the table goes bottom up, so a layer calls only earlier rows)")
        for folder in folders:
            layers[folder] = (allowed, line, both_ways)
            rank[folder] = number
    return layers


def layer_of(path, layers):
    best = None
    for folder in layers:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    layers = read_table(root)
    faults = []
    used = {folder: set() for folder in layers}  # per row: the folders its code includes
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith("."))
        relative_dir = os.path.relpath(directory, root).replace(os.sep, "/") + "/"
        if relative_dir == "./":
            relative_dir = ""
        if relative_dir.startswith(NOT_LAYERS) or relative_dir.startswith("build"):
            subdirs[:] = []
            continue
        for name in sorted(files):
            if not SOURCE.search(name):
                continue
            path = relative_dir + name
            layer = layer_of(path, layers)
            if layer is None:
                faults.append(f"{path}: its folder is not in README's layout table")
                continue
            text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
            for kind, header in INCLUDE.findall(text):
                if kind == "<":
                    if re.match(r"Q[A-Za-z]|Qt", header) and not layer.startswith("platform/"):
                        faults.append(f"{path}: includes <{header}>, but only platform/ uses Qt")
                    continue
                if os.path.exists(os.path.join(root, header)):
                    target = layer_of(header, layers)
                elif os.path.exists(os.path.join(root, relative_dir, header)):
                    target = layer_of(relative_dir + header, layers)
                else:
                    continue  # a generated header, or one of the installed kit
                if target is None or target == layer:
                    continue
                used[layer].add(target)
                allowed = layers[layer][0]
                if target not in allowed:
                    faults.append(f"{path}: includes {header}, but {layer} may call only "
                                  f"{', '.join(sorted(allowed)) or 'no other folder'}")
    # A row lists what its code includes, no more: the union over the folders of the row.
    rows = {}
    for folder, (allowed, line, both_ways) in layers.items():
        rows.setdefault(line, (allowed, both_ways, set(), []))
        rows[line][2].update(used[folder])
        rows[line][3].append(folder)
    for line, (allowed, both_ways, includes, folders) in rows.items():
        if not both_ways:
            continue
        for folder in sorted(allowed - includes):
            faults.append(f"README: the row of {', '.join(folders)} lists {folder}, "
                          f"which its code does not include")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print(f"layering as README says: {len(layers)} folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
