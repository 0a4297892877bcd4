#!/usr/bin/env python3
"""Writes the sample listings in this folder: INDEX (the MERA layout), INDEX.TXT (the CD-ROM
layout), HALVEX.IDX (quoted comma-separated values) and FILES.BBS (a bulletin board's file area).
Every entry is invented. The output is the same on every run, so the files can be regenerated and
compared.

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


NOTES = ["Needs DOS 3.3 or later.", "Shareware, registration $15.", "Uploaded by the author.",
         "Includes the C source.", "Replaces the older release.", "Runs from a floppy.",
         "Works with a mouse or the keyboard.", "No changes to CONFIG.SYS needed.",
         "Tested on a 286 with 640K.", "Text mode only.", "Docs in the archive.",
         "Virus checked by the sysop."]


def bbs():
    """One file area: a comment block, a section header with rulers between groups of entries,
    entry lines in several column layouts (size and date present, either missing, or both), and
    continuation lines with a | or + marker or with none, indented by spaces or tabs."""
    rng = random.Random(7734)
    sections = ["Disk and file tools", "Archivers and shells", "Editors and viewers",
                "Printing", "Games and puzzles", "Communications", "Programming",
                "System information"]
    ruler = "-" * 78
    lines = ["; FILES.BBS of file area 7 - DOS utilities",
             "; Kept by the sysop. New uploads go to area 1 until they are checked.",
             "; Columns: name, size, date MM-DD-YY, description; | marks a continued line.",
             "=" * 78,
             "   This header is indented, but no entry stands above it: it is skipped.",
             ""]
    entries = make_entries(rng, 312)
    per = len(entries) // len(sections)
    for s_i, section in enumerate(sections):
        chunk = entries[s_i * per:(s_i + 1) * per] if s_i < len(sections) - 1 else entries[s_i * per:]
        lines += [ruler, "[ %s ]" % section, ruler]
        if s_i % 3 == 1:
            lines.append("* Older versions of these files are in area 12.")
        for e_i, (name, date, desc, size, _ver) in enumerate(chunk):
            mmddyy = "%s-%s-%s" % (date[2:4], date[4:6], date[0:2])
            desc = desc[:45].rstrip(" ,")
            if e_i % 9 == 4:
                name = name.lower()
            layout = e_i % 7
            if layout in (0, 1, 2):    # the usual columns
                line = "%-12s %7d %s  %s" % (name, size, mmddyy, desc)
            elif layout == 3:          # no size
                line = "%-12s         %s  %s" % (name, mmddyy.replace("-", "/"), desc)
            elif layout == 4:          # no date
                line = "%-12s %7d  %s" % (name, size, desc)
            elif layout == 5:          # neither
                line = "%-12s %s" % (name, desc)
            else:                      # separated by tabs
                line = "%s\t%d\t%s\t%s" % (name, size, mmddyy, desc)
            lines.append(line)
            more = e_i % 5
            if more in (1, 2):
                marker = "|" if more == 1 else "+"
                lines.append(" " * 31 + marker + " " + rng.choice(NOTES))
            elif more == 3:
                lines.append("\t\t\t\t" + rng.choice(NOTES))
                lines.append(" " * 31 + "| " + rng.choice(NOTES))
        lines.append("")
    lines += [ruler, "; %d files in this area." % len(entries)]
    write("FILES.BBS", lines)
    return len(entries)


if __name__ == "__main__":
    print("INDEX", mera(), "INDEX.TXT", disc(), "HALVEX.IDX", halvex(), "FILES.BBS", bbs())
