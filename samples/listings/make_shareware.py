#!/usr/bin/env python3
"""Writes SHAREWARE.ZIP, a sample archive for the disc image filter: a shareware collection of
three folders as a disc of the period kept it. UTILS has a FILES.BBS, GAMES a DESCRIPT.ION, and
every program in WINDOWS is a ZIP file with a FILE_ID.DIZ inside (some of those in UTILS and GAMES
too, where the folder's own list is meant to win). Every entry is invented. Stored, not
compressed, so the bytes are the same on every run and with every zlib.
"""
import io
import random
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
WHEN = (1994, 3, 15, 12, 0, 0)

STEMS = ["arc", "back", "calc", "card", "clip", "clock", "desk", "disk", "draw", "edit", "find",
         "font", "grab", "hex", "icon", "jot", "label", "list", "mail", "memo", "menu", "note",
         "pack", "paint", "plot", "print", "scan", "shell", "snap", "sort", "tile", "view", "zoom"]
WHAT = ["utility", "viewer", "editor", "manager", "clock", "calculator", "screen saver", "game",
        "card game", "puzzle", "file finder", "hex editor", "address book", "image viewer"]
HOW = ["Small", "Handy", "Simple", "Fast", "Tiny", "Shareware", "Freeware", "Menu driven"]


def stored(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, WHEN), data)
    return out.getvalue()


def program(rng, name):
    return (f"{name}: an invented program of the sample collection.\r\n" * rng.randint(3, 30)).encode()


def main():
    rng = random.Random(1994)
    names = rng.sample(STEMS, 24)
    files = []
    folders = {"UTILS": names[0:8], "GAMES": names[8:16], "WINDOWS": names[16:24]}
    for folder, stems in folders.items():
        listing = []
        for stem in stems:
            name = f"{stem.upper()}.ZIP"
            text = f"{rng.choice(HOW)} {rng.choice(WHAT)}"
            diz = f"{stem.upper()} 1.{rng.randint(0, 9)}\r\n{text}\r\n\r\nInvented for the sample.\r\n"
            members = [("FILE_ID.DIZ", diz.encode()), (f"{stem.upper()}.EXE", program(rng, stem))]
            files.append((f"{folder}/{name}", stored(members)))
            listing.append((name, f"{text}, from the folder's list"))
        if folder == "UTILS":
            lines = [f"{n:<12} {d}" for n, d in listing]
            files.append((f"{folder}/FILES.BBS", ("\r\n".join(lines) + "\r\n").encode()))
        elif folder == "GAMES":
            lines = [f"{n.lower()} {d}" for n, d in listing]
            files.append((f"{folder}/DESCRIPT.ION", ("\r\n".join(lines) + "\r\n").encode()))
    files.append(("README.TXT", b"The sample shareware collection of the Vantro demo.\r\n"))
    with zipfile.ZipFile(HERE / "SHAREWARE.ZIP", "w", zipfile.ZIP_STORED) as z:
        for name, data in files:
            z.writestr(zipfile.ZipInfo(name, WHEN), data)


if __name__ == "__main__":
    main()
