#!/usr/bin/env python3
"""Checks the source tree against the layout table in README.md.

Each row of the table names one or more folders (first column) and the folders their code may
include (third column, in backquotes), each of which has a row above it: the table goes bottom
up, so no two layers can call each other. Every source file belongs to the longest folder of the
table its path starts with, once "." and ".." are resolved. The check fails when a file includes a
header of a folder its row does not list, when a row lists a folder its code never includes or
links (the table would no longer say what is), when a source folder is missing from the table,
when code of a row that does not name Qt includes Qt, or when a CMake target links a target of a
folder its row does not list (or Qt, where the row does not name it). A target belongs to the
folder of its first source file; linking it calls that folder or a folder of the table that holds
it (the platform's interface in platform/ is built from platform/core/ and platform/qt/). Rows whose third column speaks of the installed library are
checked one way only: their code includes the installed headers, which are not in the tree.

Usage: check_layers.py SOURCE_ROOT
"""
import os
import re
import sys

# Folders that hold no layer of the program: the tests, benchmarks and fuzz targets use whatever
# they exercise, and the rest holds no code.
NOT_LAYERS = ("tests/", "bench/", "fuzz/", "samples/", "dist/", "docs/", "scripts/")
SOURCE = re.compile(r"\.(c|cc|cp|cpp|cxx|c\+\+|h|hh|hpp|hxx|h\+\+|inc|inl|ipp|tcc|tpp)$", re.I)
QT_HEADER = re.compile(r"Q[A-Za-z]|Qt")
TARGET_KEYWORDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "IMPORTED", "ALIAS", "GLOBAL",
                   "EXCLUDE_FROM_ALL", "WIN32", "MACOSX_BUNDLE"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)
FOLDER = re.compile(r"`([a-z][a-z0-9_]*(?:/[a-z0-9_]+)*/)`")


def read_table(root):
    """The layout table as {folder: (allowed folders, row, checked both ways, may use Qt)}."""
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
        uses_qt = re.search(r"\bQt\b", cells[2]) is not None
        for folder in allowed:
            if folder not in rank:
                sys.exit(f"README: the row of {', '.join(folders)} lists {folder}, which has no row "
                         f"above it (the table goes bottom up, so a layer calls only earlier rows)")
        for folder in folders:
            layers[folder] = (allowed, line, both_ways, uses_qt)
            rank[folder] = number
    return layers


def layer_of(path, layers):
    best = None
    for folder in layers:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def normal(path):
    """A path inside the tree with "." and ".." resolved; None when it leaves the tree."""
    resolved = os.path.normpath(path).replace(os.sep, "/")
    return None if resolved == ".." or resolved.startswith("../") or resolved.startswith("/") else resolved


def cmake_commands(text):
    """The commands of a CMake file as (name, [arguments]), comments and quotes taken off."""
    text = re.sub(r"#\[(=*)\[.*?\]\1\]", "", text, flags=re.S)
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(((?:[^()]|\([^()]*\))*)\)", text):
        yield match.group(1).lower(), [a.strip('"') for a in re.findall(r'"[^"]*"|[^\s()]+', match.group(2))]


def expand(word, variables):
    """A word with its ${...} references replaced, innermost first; a list variable gives several."""
    while True:
        inner = re.search(r"\$\{([^${}]+)\}", word)
        if inner is None:
            return [w for w in word.split(";") if w]
        values = variables.get(inner.group(1), [])
        if len(values) != 1 or inner.group(0) != word:
            if inner.group(0) == word:
                return list(values)
            word = word.replace(inner.group(0), ";".join(values))
        else:
            word = values[0]


def cmake_targets(root, layers):
    """The project's targets as {name: (layer, CMake file)} and its links as [(target, library)]."""
    targets, links = {}, []
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith("."))
        relative_dir = os.path.relpath(directory, root).replace(os.sep, "/") + "/"
        relative_dir = "" if relative_dir == "./" else relative_dir
        if skipped(relative_dir):
            subdirs[:] = []
            continue
        if "CMakeLists.txt" not in files:
            continue
        cmake_file = relative_dir + "CMakeLists.txt"
        variables, loops = {}, []
        for name, args in cmake_commands(open(os.path.join(root, cmake_file), encoding="utf-8").read()):
            if name == "foreach" and args:
                values = [v for a in args[1:] if a not in ("IN", "LISTS", "ITEMS") for v in expand(a, variables)]
                loops.append((args[0], values, []))
                continue
            if name == "endforeach" and loops:
                variable, values, body = loops.pop()
                for value in values:
                    for command in body:
                        run_command(command, dict(variables, **{variable: [value]}), relative_dir,
                                    cmake_file, layers, targets, links)
                continue
            if loops:
                loops[-1][2].append((name, args))
                continue
            run_command((name, args), variables, relative_dir, cmake_file, layers, targets, links)
    return targets, links


def run_command(command, variables, relative_dir, cmake_file, layers, targets, links):
    name, args = command
    words = [w for a in args for w in expand(a, variables)]
    if name == "set" and args:
        variables[args[0]] = words[1:]
    elif name in ("add_library", "add_executable") and words:
        sources = [w for w in words[1:] if w not in TARGET_KEYWORDS and SOURCE.search(w)]
        place = normal(relative_dir + sources[0]) if sources else relative_dir
        targets[words[0]] = (layer_of(place or relative_dir, layers), cmake_file)
    elif name == "target_link_libraries" and words:
        links.extend((words[0], library) for library in words[1:] if library not in LINK_KEYWORDS)


def skipped(relative_dir):
    """Folders that hold no layer: those of NOT_LAYERS, and build folders at the top of the tree."""
    return relative_dir.startswith(NOT_LAYERS) or (relative_dir.count("/") == 1 and relative_dir.startswith("build"))


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    layers = read_table(root)
    faults = []
    used = {folder: set() for folder in layers}  # per row: the folders its code includes or links
    qt_rows = ", ".join(sorted(f for f, row in layers.items() if row[3])) or "no folder"

    def check_call(where, what, layer, target):
        if target is None or target == layer:
            return
        used[layer].add(target)
        allowed = layers[layer][0]
        if target not in allowed:
            faults.append(f"{where}: {what}, but {layer} may call only "
                          f"{', '.join(sorted(allowed)) or 'no other folder'}")

    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith("."))
        relative_dir = os.path.relpath(directory, root).replace(os.sep, "/") + "/"
        if relative_dir == "./":
            relative_dir = ""
        if skipped(relative_dir):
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
                    if QT_HEADER.match(header) and not layers[layer][3]:
                        faults.append(f"{path}: includes <{header}>, but only {qt_rows} may use Qt")
                    continue
                target = None
                for candidate in (header, relative_dir + header):
                    resolved = normal(candidate)
                    if resolved is not None and os.path.exists(os.path.join(root, resolved)):
                        target = layer_of(resolved, layers)
                        break
                else:
                    continue  # a generated header, or one of the installed kit
                check_call(path, f"includes {header}", layer, target)
    # The build's links keep to the table as the includes do.
    targets, links = cmake_targets(root, layers)
    for target, library in links:
        if target not in targets or targets[target][0] is None:
            continue
        layer, cmake_file = targets[target]
        if library in targets and targets[library][0] is not None:
            callee = targets[library][0]
            holders = [f for f in layers if callee.startswith(f) and (f == layer or f in layers[layer][0])]
            check_call(cmake_file, f"links {target} to {library}", layer, max(holders, key=len, default=callee))
        elif library.startswith("Qt") and not layers[layer][3]:
            faults.append(f"{cmake_file}: links {target} to {library}, but only {qt_rows} may use Qt")
    # A row lists what its code includes, no more: the union over the folders of the row.
    rows = {}
    for folder, (allowed, line, both_ways, _) in layers.items():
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
