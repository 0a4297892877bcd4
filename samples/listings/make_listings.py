#!/usr/bin/env python3
"""Writes the three sample listings in this folder: INDEX (the MERA layout), INDEX.TXT (the CD-ROM
layout) and HALVEX.IDX (quoted comma-separated values). Every entry is invented. The output is the
same on every run, so the files can be regenerated and compared.

Every file line yields a record that fits the catalog (name up to 12 characters, date YYMMDD,
description up to 64), so an import of any of them goes through without a rejected record.
"""
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent

STEMS = ["arc", "back", "bar", "calc", "card", "cat", "clip", "clock", "color", "copy", "desk",
         "dial", "disk", "doc", "draw", "edit", "file", "find", "font", "form", "grab", "grid",
         "hex", "icon", "jot", "key", "label", "launch", "list", "log", "mail", "map", "memo",
         "menu", "mix", "note", "pack", "page", "paint", "pal", "path", "pic", "plan", "play",
         "plot", "print", "quick", "run", "save", "scan", "screen", "shell", "snap", "sort",
         "sound", "spell", "stamp", "sync", "tab", "task", "term", "tile", "time", "tool", "type",
         "view", "wave", "word", "zip", "zoom"]
TAILS = ["", "", "", "pro", "mate", "it", "er", "x", "pad", "man", "kit", "101", "2", "3", "w",
         "plus", "lite", "dex"]
EXTS = ["zip"] * 8 + ["exe", "arj", "lzh", "txt"]

WHAT = ["utility", "viewer", "editor", "manager", "launcher", "clock", "calculator", "organizer",
        "screen saver", "icon set", "font pack", "game", "card game", "puzzle", "sound player",
        "file finder", "disk cataloger", "text editor", "hex editor", "printer driver",
        "communications program", "address book", "diary", "spelling checker", "image viewer",
        "macro recorder", "task switcher", "menu shell", "backup tool", "archive shell"]
HOW = ["Small", "Handy", "Simple", "Fast", "Tiny", "Shareware", "Freeware", "Complete",
       "Configurable", "Drag and drop", "Toolbar", "Menu driven", "Multiple document", "Low memory"]
MORE = ["", "", "", ", with source", ", for VGA", " for Windows 3.1", ", update", ", demo",
        ", needs VBRUN300", ", German texts", " with online help", ", bug fixes", ", 16 colours",
        " and samples", ", patch only", ", registered version"]


def make_entries(rng, count):
    seen = set()
    out = []
    while len(out) < count:
        stem = rng.choice(STEMS) + rng.choice(TAILS)
        stem = stem[:8]
        base = stem
        # Versions show in many real names: keep a few digits in the stem.
        if rng.random() < 0.4 and len(stem) <= 6:
            base = stem + str(rng.randint(10, 99))
        name = (base + "." + rng.choice(EXTS)).upper()
        if name in seen:
            continue
        seen.add(name)
        year = rng.randint(91, 95)
        date = "%02d%02d%02d" % (year, rng.randint(1, 12), rng.randint(1, 28))
        desc = (rng.choice(HOW) + " " + rng.choice(WHAT) + rng.choice(MORE)).strip()
        size = rng.choice([rng.randint(900, 99999), rng.randint(100000, 1800000)])
        version = rng.choice(["1.0", "1.1", "1.2", "2.0", "2.1", "3.0", "1.5", "4", "0.9"])
        out.append((name, date, desc, size, version))
    return out


def write(name, lines):
    # Listings of the era were CR LF text; the program reads them in text mode.
    (HERE / name).write_bytes("".join(l + "\r\n" for l in lines).encode("ascii"))


def mera():
    rng = random.Random(4301)
    folders = ["util", "desktop", "games", "fonts", "sound", "icons", "screen", "programr",
               "comm", "winword", "misc", "patches"]
    lines = ["MERA archive - index of /pub/win3 - files in the Windows 3.x collection"]
    lines.append("")
    lines.append(" Files are listed by folder, newest uploads at the end of each folder.")
    lines.append(" Dates are YYMMDD.  Please fetch README before you upload.")
    lines.append("")
    entries = make_entries(rng, 330)
    per = len(entries) // len(folders)
    for i, folder in enumerate(folders):
        chunk = entries[i * per:(i + 1) * per] if i < len(folders) - 1 else entries[i * per:]
        lines.append("*" * 60)
        lines.append("*** /pub/win3/%s ***" % folder)
        if i % 3 == 1:
            # A second marker straight after the first: it must not replace the folder.
            lines.append("*** see also /pub/win3/misc for older versions ***")
        lines.append("*" * 60)
        lines.append("")
        for name, date, desc, _size, _ver in chunk:
            # The line buffer holds 79 characters with the line end: keep lines inside it.
            lines.append("%-12s  %s  %s" % (name.lower(), date, desc[:56].rstrip(" ,")))
        lines.append("")
    lines.append(" End of index.")
    write("INDEX", lines)
    return len(entries)


def disc():
    rng = random.Random(5512)
    folders = ["PUB/ARCHIVER/", "PUB/DISKUTIL/", "PUB/EDITOR/", "PUB/GAMES/", "PUB/GRAPHICS/",
               "PUB/PRINTER/", "PUB/SOUND/", "PUB/SYSUTIL/", "PUB/WINDOWS/", "PUB/TEXTUTIL/"]
    ruler = "=" * 72
    lines = [ruler, "   HALVEX20 CD-ROM  -  INDEX.TXT  -  list of all files by directory", ruler,
             "", "   Columns: name, type (B binary, A text), size in bytes, date YYMMDD,",
             "   description.", ""]
    entries = make_entries(rng, 320)
    per = len(entries) // len(folders)
    for i, folder in enumerate(folders):
        chunk = entries[i * per:(i + 1) * per] if i < len(folders) - 1 else entries[i * per:]
        lines.append("Directory %s" % folder)
        lines.append("=" * (10 + len(folder)))
        if i % 4 == 2:
            lines.append("   Files in this directory were checked for viruses before pressing.")
        lines.append("")
        for name, date, desc, size, _ver in chunk:
            kind = "A" if name.endswith(".TXT") else "B"
            desc = desc[:44].rstrip(" ,")
            lines.append("%-12s %s %7d %s  %s" % (name, kind, size, date, desc))
        lines.append("")
    lines.append(ruler)
    lines.append("   %d files on this disc." % len(entries))
    write("INDEX.TXT", lines)
    return len(entries)


def halvex():
    rng = random.Random(6623)
    folders = ["msdos/archiver", "msdos/diskutil", "msdos/editor", "msdos/games",
               "msdos/graphics", "msdos/printer", "msdos/sound", "msdos/sysutil",
               "msdos/windows", "msdos/textutil", "msdos/pgmtools", "msdos/virus"]
    lines = []
    entries = make_entries(rng, 340)
    for i, (name, date, desc, size, ver) in enumerate(entries):
        folder = folders[i * len(folders) // len(entries)]
        kind = "A" if name.endswith(".TXT") else "B"
        if i % 17 == 5:
            desc = desc + ", see also the FAQ"  # commas inside the quoted description
        lines.append('"%d","%s","%s",%s,%d,%s,%s,"%s"' % (1 + i // 120, folder, name, ver, size,
                                                         kind, date, desc[:64]))
    write("HALVEX.IDX", lines)
    return len(entries)


if __name__ == "__main__":
    print("INDEX", mera(), "INDEX.TXT", disc(), "HALVEX.IDX", halvex())
