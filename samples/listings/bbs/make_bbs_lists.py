#!/usr/bin/env python3
"""Writes the file lists of this folder: lists in the styles that bulletin-board programs and
CD-ROM collections wrote (one area's DIR file with headings and | continuations, a FILES.BBS
with download counts and + marks, a descriptions-only FILES.BBS, an all-areas list with area
headings, box-drawing rulers and per-area counts, a CD-ROM list with path headings and long
names, a European list with day-first dates and grouped sizes, a list with its columns after
the description, a text that is no list at all, DOS's own directory listing and a list of new
uploads with numbered areas), each with the records an import must give
beside it in <name>.records (one record a line: directory, name, size, date, description,
separated by tabs).

Every entry is invented; the output is the same on every run. The records are worked out here
from what each entry is, not by reading the lists back, so they check the reading.
"""
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent
FOLDER = HERE.name  # the Directory of entries that no heading names

STEMS = ["arc", "back", "bar", "calc", "card", "cat", "clip", "clock", "color", "copy", "desk",
         "dial", "disk", "doc", "draw", "edit", "file", "find", "font", "form", "grab", "grid",
         "hex", "icon", "jot", "key", "label", "launch", "list", "log", "mail", "map", "memo",
         "menu", "mix", "note", "pack", "page", "paint", "pal", "path", "pic", "plan", "play",
         "plot", "print", "quick", "run", "save", "scan", "screen", "shell", "snap", "sort",
         "sound", "spell", "stamp", "sync", "tab", "task", "term", "tile", "time", "tool", "type",
         "view", "wave", "word", "zoom"]
TAILS = ["", "", "pro", "mate", "it", "er", "x", "pad", "man", "kit", "plus", "lite", "dex"]
EXTS = ["ZIP"] * 8 + ["EXE", "ARJ", "LZH", "TXT", "ARC"]
WHAT = ["utility", "viewer", "editor", "manager", "launcher", "clock", "calculator", "organizer",
        "screen saver", "icon set", "font pack", "game", "card game", "puzzle", "sound player",
        "file finder", "disk cataloger", "text editor", "hex editor", "printer driver",
        "address book", "diary", "spelling checker", "image viewer", "macro recorder",
        "task switcher", "menu shell", "backup tool", "archive shell"]
HOW = ["Small", "Handy", "Simple", "Fast", "Tiny", "Shareware", "Freeware", "Complete",
       "Configurable", "Drag and drop", "Toolbar", "Menu driven", "Low memory"]
MORE = ["", "", ", with source", ", for VGA", " for Windows 3.1", ", update", ", demo",
        ", needs VBRUN300", " with online help", ", bug fixes", ", registered version"]
NOTES = ["Needs DOS 3.3 or later.", "Shareware, registration $15.", "Uploaded by the author.",
         "Includes the C source.", "Replaces the older release.", "Runs from a floppy.",
         "Works with a mouse or the keyboard.", "Tested on a 286 with 640K.",
         "Docs in the archive.", "Virus checked by the sysop."]
# Descriptions that start with a number, in lists where that number is no size.
NUMBERED = ["350 point version of the classic", "3 player card game", "101 fonts for DTP",
            "256 colour picture viewer", "2 disk set, this is disk 1"]


class Entry:
    def __init__(self, name, size, date, desc, rough=""):
        self.name, self.size, self.date, self.desc, self.rough = name, size, date, desc, rough
        self.notes = []

    def whole(self):
        return " ".join([self.desc] + self.notes).strip()


def entries(rng, count, seen):
    out = []
    while len(out) < count:
        stem = (rng.choice(STEMS) + rng.choice(TAILS))[:6]
        if rng.random() < 0.5:
            stem += str(rng.randint(10, 99))
        name = stem.upper() + "." + rng.choice(EXTS)
        if name in seen:
            continue
        seen.add(name)
        y, m, d = rng.randint(1989, 1997), rng.randint(1, 12), rng.randint(1, 28)
        size = rng.choice([rng.randint(900, 99999), rng.randint(100000, 1800000)])
        desc = (rng.choice(HOW) + " " + rng.choice(WHAT) + rng.choice(MORE)).strip()
        e = Entry(name, size, (y, m, d), desc[:44].rstrip(" ,"))
        out.append(e)
    return out


def yymmdd(date):
    y, m, d = date
    return "%02d%02d%02d" % (y % 100, m, d)


def record(directory, e, size=True, date=True):
    """The catalog record's fields for an entry, as the filter must cut them."""
    name = e.name
    parts = []
    if len(name) > 12:
        parts.append(name)
        dot = name.rfind(".")
        ext = len(name) - dot - 1 if dot > 0 else 0
        if dot > 0 and 1 <= ext <= 10:
            stem = name[:min(dot, 12 - 1 - ext)].rstrip(" .")
            name = stem + "." + name[dot + 1:]
        else:
            name = name[:12]
    if e.rough:
        parts.append(e.rough)
    if e.whole():
        parts.append(e.whole())
    desc = " ".join(parts)[:64].rstrip(" ")
    return "\t".join([directory[:20].rstrip(" "), name, str(e.size) if size and e.size is not None else "",
                      yymmdd(e.date) if date and e.date else "", desc])


def write(name, lines, records, crlf=True):
    end = "\r\n" if crlf else "\n"
    (HERE / name).write_bytes("".join(l + end for l in lines).encode("latin-1"))
    (HERE / (name + ".records")).write_bytes("".join(r + "\n" for r in records).encode("latin-1"))


def pcboard(rng, seen):
    """One area's DIR file: a banner, column headings over a ruler, name, size right-aligned,
    MM-DD-YY date, description, | continuations at the description's column."""
    lines = ["", "                     The Dusty Attic BBS - File Directory 4",
             "                           DOS Utilities and Tools", "",
             "Filename       Size      Date    Description of File Contents",
             "============ ========  ========  =============================================="]
    records = []
    for i, e in enumerate(entries(rng, 40, seen)):
        y, m, d = e.date
        lines.append("%-12s %8d  %02d-%02d-%02d  %s" % (e.name, e.size, m, d, y % 100, e.desc))
        for k in range(i % 3):
            note = NOTES[(i + k) % len(NOTES)]
            e.notes.append(note)
            lines.append(" " * 31 + "| " + note)
        records.append(record(FOLDER, e))
    lines += ["", "    40 files listed."]
    write("PCBOARD.DIR", lines, records)


def counters(rng, seen):
    """A FILES.BBS with download counts in brackets and no size or date; + and | marks in the first
    column; names that start with ! or -, or have no extension; descriptions that start with a
    number; a ruler of dashes and a note between."""
    lines = ["; FILES.BBS of area 2 - kept by the file manager", "-" * 60]
    records = []
    es = entries(rng, 30, seen)
    es[3].name, es[9].name = "!READ.ME", "-INDEX-.TXT"
    es[14].name = "MAKEFILE"
    for i, e in enumerate(es):
        if i % 6 == 2:
            e.desc = NUMBERED[i % len(NUMBERED)]
        lines.append("%-12s [%2d] %s" % (e.name, (i * 7) % 40, e.desc))
        if i % 4 == 1:
            note = NOTES[i % len(NOTES)]
            e.notes.append(note)
            lines.append(("+" if i % 8 == 1 else "|") + note)
        e.size = None
        e.date = None
        records.append(record(FOLDER, e))
    lines += ["-" * 60, "Please upload new files to area 1."]
    write("COUNTERS.BBS", lines, records)


def descriptions(rng, seen):
    """A descriptions-only FILES.BBS, LF line ends: names and descriptions, small letters, an
    entry whose description is only on the lines below, a title line, prose notes."""
    lines = ["Utilities for the Z80 and CP/M emulators", "",
             "These files were collected from several boards in 1993.", ""]
    records = []
    for i, e in enumerate(entries(rng, 25, seen)):
        if i % 5 == 3:
            e.name = e.name.lower()
        e.size = None
        e.date = None
        if i % 7 == 4:
            lines.append(e.name)
            e.desc = ""
            for k in range(2):
                note = NOTES[(i + k) % len(NOTES)]
                e.notes.append(note)
                lines.append("             " + note)
        else:
            if i % 6 == 0:
                e.desc = NUMBERED[i % len(NUMBERED)]
            lines.append("%-12s %s" % (e.name, e.desc))
        records.append(record(FOLDER, e))
    lines += ["", "New Files", "Ask the sysop for the rest."]
    write("DESCONLY.BBS", lines, records, crlf=False)


BOX_H, BOX_D = "\xc4", "\xcd"  # code page 437's single and double horizontal lines


def allareas(rng, seen):
    """An all-areas list that a board's file manager writes: a box-drawn banner, one heading per
    area ("Area N: title") over a ruler, column headings over a column ruler, grouped sizes,
    MM/DD/YYYY dates with a time, indented continuations, a count under each area."""
    lines = ["\xc9" + BOX_D * 58 + "\xbb",
             "\xba" + " The Dusty Attic BBS - all files, all areas".ljust(58) + "\xba",
             "\xc8" + BOX_D * 58 + "\xbc", ""]
    records = []
    areas = ["Utilities", "Games and puzzles", "Communications programs", "Programming", "Fonts"]
    for a, title in enumerate(areas):
        lines += ["Area %d: %s" % (a + 1, title), BOX_H * 60,
                  "File Name     Bytes      Uploaded             Description",
                  "------------  ---------  -------------------  ------------------------"]
        es = entries(rng, 12, seen)
        for i, e in enumerate(es):
            y, m, d = e.date
            hour = (i * 5) % 12 + 1
            size = "{:,}".format(e.size)
            lines.append("%-12s  %9s  %02d/%02d/%04d %02d:%02d %s  %s" %
                         (e.name, size, m, d, y, hour, (i * 7) % 60, "AM" if i % 2 else "PM", e.desc))
            if i % 3 == 0:
                note = NOTES[i % len(NOTES)]
                e.notes.append(note)
                lines.append(" " * 50 + note)
            records.append(record(title, e))
        lines += ["", "   %d files, %s bytes in this area" % (len(es), "{:,}".format(sum(e.size for e in es))), ""]
    write("ALLFILES.TXT", lines, records)


def cdrom(rng, seen):
    """A CD-ROM's list of all its folders: path headings, sizes written "N Bytes", YYYY-MM-DD
    dates, long names (one quoted, with spaces), an entry whose columns and description follow
    on the next line, LF line ends."""
    lines = ["Contents of the Shareware Treasures CD-ROM, volume 3", "=" * 52, ""]
    records = []
    folders = ["D:\\UTILS\\DISK", "D:\\UTILS\\PRINT", "D:\\GAMES\\ARCADE", "D:\\WINDOWS\\FONTS"]
    longs = ["diskdoctor_deluxe.zip", '"Print Shop Helper.zip"', "arcade_classics_vol2.zip",
             "truetype_collection.zip"]
    for f, folder in enumerate(folders):
        lines += ["%s:" % folder, ""]
        area = folder.split("\\")[-1]
        es = entries(rng, 10, seen)
        for i, e in enumerate(es):
            y, m, d = e.date
            if i == 4:
                e.name = longs[f].strip('"')
                shown = longs[f]
            else:
                shown = e.name
            if i == 7:
                # A long name alone on its line; the columns and description below it.
                e.name = "long_name_of_%s" % e.name.lower()
                lines.append(e.name)
                lines.append("          %d Bytes  %04d-%02d-%02d  %s" % (e.size, y, m, d, e.desc))
            else:
                lines.append("%-24s %9d Bytes  %04d-%02d-%02d  %s" % (shown, e.size, y, m, d, e.desc))
            if i % 4 == 2:
                note = NOTES[i % len(NOTES)]
                e.notes.append(note)
                lines.append(" " * 10 + note)
            records.append(record(area, e))
        lines.append("")
    write("CDROM.LST", lines, records, crlf=False)


def europe(rng, seen):
    """A German board's list: headings in German over a box-drawn ruler, areas titled over
    rulers, DD.MM.YY dates, sizes grouped with dots or rounded to K, names with national
    letters."""
    lines = ["Dateiname     Gr\x94\xe1e  Datum     Beschreibung", BOX_H * 56, ""]
    records = []
    for a, title in enumerate(["Spiele", "Werkzeuge", "Grafik"]):
        lines += [title, "=" * len(title)]
        es = entries(rng, 10, seen)
        if a == 1:
            es[2].name = "M\x9aLLER.ZIP"  # M, U umlaut, LLER in code page 437
            es[5].name = "\x8eRGER.TXT"
        for i, e in enumerate(es):
            y, m, d = e.date
            if i % 4 == 3:
                k = (e.size + 1023) // 1024
                shown = "%dK" % k
                e.rough = shown
                e.size = None
            else:
                shown = "{:,}".format(e.size).replace(",", ".")
            lines.append("%-12s  %8s  %02d.%02d.%02d  %s" % (e.name, shown, d, m, y % 100, e.desc))
            records.append(record(title, e))
        lines.append("")
    write("EUROPA.BBS", lines, records)


def trailing(rng, seen):
    """A list whose size and date stand after the description, in columns at the right."""
    lines = ["NAME          DESCRIPTION                                   SIZE      DATE", "-" * 78]
    records = []
    for i, e in enumerate(entries(rng, 20, seen)):
        y, m, d = e.date
        lines.append("%-12s  %-44s %8d  %02d-%02d-%02d" % (e.name, e.desc, e.size, m, d, y % 100))
        records.append(record(FOLDER, e))
    write("TRAILING.TXT", lines, records)


def dosdir(rng, seen):
    """DOS's own directory listing of a disc, folder by folder ("dir /s"): the name padded to 8 with
    its extension in a column of its own, grouped sizes, times with a or p, the volume lines, a
    "Directory of" line naming each folder, the folders' own lines and the counts under each."""
    lines = [" Volume in drive D is SHAREWARE_2", " Volume Serial Number is 1A2B-3C4D", ""]
    records = []
    for folder in ["UTILS", "GAMES", "WINDOWS"]:
        lines += [" Directory of D:\\%s" % folder, "",
                  ".            <DIR>        01-01-94  12:00a", "..           <DIR>        01-01-94  12:00a"]
        es = entries(rng, 10, seen)
        for i, e in enumerate(es):
            y, m, d = e.date
            stem, ext = e.name.split(".")
            hour, minute = i % 12 + 1, (i * 7) % 60
            lines.append("%-8s %-3s %13s %02d-%02d-%02d  %2d:%02d%s" %
                         (stem, ext, "{:,}".format(e.size), m, d, y % 100, hour, minute, "ap"[i % 2]))
            e.desc = ""
            records.append(record(folder, e))
            if i == 4:
                lines.append("OLD          <DIR>        01-01-94  12:00a")
        total = "{:,}".format(sum(e.size for e in es))
        lines += ["%9d file(s) %14s bytes" % (len(es) + 2, total), ""]
    lines += ["Total files listed:", "%9d file(s) %14s bytes" % (36, "1,234,567"),
              "%24s bytes free" % "0", ""]
    write("DOSDIR.TXT", lines, records)


def newfiles(rng, seen):
    """A list of new uploads: numbered area titles ("[1] Utilities") with no ruler, a mark after
    the names of the newest files, a count of downloads in parentheses, dates with the day of the
    week, and files their uploader gave no description."""
    import datetime
    lines = ["New files since your last call", ""]
    records = []
    for a, title in enumerate(["Utilities", "Games", "Graphics"]):
        lines += ["[%d] %s" % (a + 1, title), ""]
        for i, e in enumerate(entries(rng, 8, seen)):
            y, m, d = e.date
            day = datetime.date(y, m, d).strftime("%a")
            mark = "*" if i % 3 == 0 else ""
            if i % 4 == 3:
                e.desc = ""
            lines.append("%-13s (%d) %8d  %s %02d-%02d-%02d  %s" %
                         (e.name + mark, i * 3, e.size, day, m, d, y % 100, e.desc or "[no description]"))
            records.append(record(title, e))
        lines.append("")
    write("NEWFILES.TXT", lines, records)


def prose():
    """A text that is no file list: it gives no record at all."""
    lines = ["Welcome to the Dusty Attic BBS!", "",
             "This board runs on a 386 with two nodes. Files are checked for viruses",
             "before they go online. Please keep your uploads to shareware and freeware",
             "that its authors allow to be spread.", "",
             "Call us at 555-0199, 24 hours a day.", "", "Regards,", "The sysop"]
    write("WELCOME.TXT", lines, [])


if __name__ == "__main__":
    rng = random.Random(1993)
    seen = set()
    pcboard(rng, seen)
    counters(rng, seen)
    descriptions(rng, seen)
    allareas(rng, seen)
    cdrom(rng, seen)
    europe(rng, seen)
    trailing(rng, seen)
    prose()
    dosdir(rng, seen)
    newfiles(rng, seen)
