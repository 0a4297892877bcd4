#!/usr/bin/env python3
"""Makes the disc images and archives the image filter's tests read, from one small tree of our
own: folders with FILES.BBS and DESCRIPT.ION, ZIP files with a FILE_ID.DIZ in them (first, last,
only a DESC.SDI, one in a subfolder), a damaged and a mislabelled ZIP, a .TGZ, a deep folder.

Usage: make_images.py OUT_FOLDER

Writes OUT_FOLDER/tree/ and, from it, tree.zip, tree.tar, tree.tgz (Python), plain.iso and
joliet.iso (genisoimage, without and with Joliet), rock.iso (xorriso, Rock Ridge and Joliet),
tree.7z and tree.cpio (bsdtar), links.tar (a tar with a symbolic and a hard link), names.zip
(a name in code page 437 without the UTF-8 flag, and one with it), big.tar (a 3 GiB
file, sparse on disk), longnames.iso (Joliet names
longer than the Name field), sfx.iso (a self-extracting ZIP) and damaged.iso (rock.iso cut short inside a file). An image whose tool is missing
is left out and its name written to OUT_FOLDER/missing.txt with the reason.
"""
import calendar
import io
import os
import shutil
import subprocess
import sys
import tarfile
import zipfile

# Noon UTC, so that the date is the same in every time zone the tests may run in.
WHEN = calendar.timegm((1994, 3, 15, 12, 0, 0))
README_WHEN = calendar.timegm((2003, 6, 1, 12, 0, 0))
ZIP_WHEN = (1994, 3, 15, 12, 0, 0)


def inner_zip(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, ZIP_WHEN)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    return out.getvalue()


def inner_tgz(members):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz") as t:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = WHEN
            t.addfile(info, io.BytesIO(data))
    return out.getvalue()


PROGRAM = bytes(range(256)) * 40

FILES = {
    "README.TXT": b"The disc's own read-me.\r\n",
    "UTILS/FILES.BBS": b"ZIPPER.ZIP  12345 01-02-94 The zipper utility\r\n"
                       b"                           | carried on\r\n"
                       b"readme.txt  Read me first\r\n"
                       b"EMPTYD.TXT\r\n",
    "UTILS/DESCRIPT.ION": b"zipper.zip the ion loses to FILES.BBS\r\n"
                          b"LISTER.COM Lists files\x04\x01binary data of another program\r\n"
                          b"emptyd.txt The ion fills an empty entry\r\n",
    "UTILS/ZIPPER.ZIP": inner_zip([("FILE_ID.DIZ", b"the DIZ loses to FILES.BBS\r\n"), ("ZIPPER.EXE", PROGRAM)]),
    "UTILS/README.TXT": b"Read me.\r\n",
    "UTILS/LISTER.COM": PROGRAM,
    "UTILS/EMPTYD.TXT": b"x",
    "GAMES/DESCRIPT.ION": b"\"TETRIS.ZIP\" Tetris from the ion\r\n",
    "GAMES/TETRIS.ZIP": inner_zip([("FILE_ID.DIZ", b"the DIZ loses to DESCRIPT.ION\r\n"), ("T.EXE", PROGRAM)]),
    "GAMES/PACMAN.ZIP": inner_zip([("FILE_ID.DIZ", b"  Pac Man clone  \r\n\r\n eat\tthe dots\r\nv1.0\r\n\x1a"),
                                   ("PACMAN.EXE", PROGRAM)]),
    "GAMES/CHESS.ZIP": inner_zip([("CHESS.EXE", PROGRAM), ("CHESS.DOC", PROGRAM),
                                  ("file_id.diz", b"Chess, its DIZ last\r\n")]),
    "GAMES/SDI.ZIP": inner_zip([("SDI.EXE", PROGRAM), ("DESC.SDI", b"Only a DESC.SDI\r\n")]),
    "GAMES/NESTED.ZIP": inner_zip([("SUB/FILE_ID.DIZ", b"not at the top\r\n"), ("SUB/N.EXE", PROGRAM)]),
    "GAMES/BROKEN.ZIP": b"PK\x03\x04" + b"\xff" * 200,
    "GAMES/NOTZIP.ZIP": b"This is a text file with a ZIP name.\r\n",
    "GAMES/BOARD.TGZ": inner_tgz([("FILE_ID.DIZ", b"A board game in a tgz\r\n"), ("B.EXE", PROGRAM)]),
    "DOS/GAMES/ARCADE/CLASSIC/INVADE.ZIP": inner_zip([("FILE_ID.DIZ", b"Space invaders\r\n")]),
}
FOLDERS = ["EMPTY"]


def write_tree(root):
    for name, data in FILES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        when = README_WHEN if name == "README.TXT" else WHEN
        os.utime(path, (when, when))
    for folder in FOLDERS:
        os.makedirs(os.path.join(root, folder), exist_ok=True)


def make_zip(root, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for folder in FOLDERS:
            z.writestr(zipfile.ZipInfo(folder + "/", ZIP_WHEN), b"")
        for name in FILES:
            z.write(os.path.join(root, name), name)


def make_tar(root, out, mode):
    with tarfile.open(out, mode) as t:
        for folder in FOLDERS:
            t.add(os.path.join(root, folder), folder)
        for name in FILES:
            t.add(os.path.join(root, name), name)


def make_links_tar(out):
    with tarfile.open(out, "w") as t:
        data = b"the file itself\r\n"
        info = tarfile.TarInfo("LINKS/REAL.TXT")
        info.size = len(data)
        info.mtime = WHEN
        t.addfile(info, io.BytesIO(data))
        for name, kind in (("LINKS/SYMBOL.TXT", tarfile.SYMTYPE), ("LINKS/HARD.TXT", tarfile.LNKTYPE)):
            info = tarfile.TarInfo(name)
            info.type = kind
            info.linkname = "REAL.TXT" if kind == tarfile.SYMTYPE else "LINKS/REAL.TXT"
            info.mtime = WHEN
            t.addfile(info)
        info = tarfile.TarInfo("LINKS/FIFO")
        info.type = tarfile.FIFOTYPE
        t.addfile(info)


def make_big_tar(out):
    """A tar of one 3 GiB file of zeros, sparse on disk: its header, then a hole to the end."""
    info = tarfile.TarInfo("BIG/ZEROS.BIN")
    info.size = 3 << 30
    info.mtime = WHEN
    with open(out, "wb") as f:
        f.write(info.tobuf(format=tarfile.GNU_FORMAT))
        f.truncate(512 + info.size + 1024)


def make_names_zip(out):
    with zipfile.ZipFile(out, "w") as z:
        # Python marks a name it cannot write in code page 437 as UTF-8, and writes the others
        # in code page 437 without the mark.
        z.writestr(zipfile.ZipInfo("CAF\u00c9.TXT", ZIP_WHEN), b"cp437 name")
        z.writestr(zipfile.ZipInfo("\u65e5\u672c.TXT", ZIP_WHEN), b"utf-8 name")


def run(command, missing, image, reason):
    tool = shutil.which(command[0])
    if tool is None:
        missing.append(f"{image}: {reason}")
        return False
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return True


def main():
    out = sys.argv[1]
    root = os.path.join(out, "tree")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(root)
    write_tree(root)
    make_zip(root, os.path.join(out, "tree.zip"))
    make_tar(root, os.path.join(out, "tree.tar"), "w")
    make_tar(root, os.path.join(out, "tree.tgz"), "w:gz")
    make_links_tar(os.path.join(out, "links.tar"))
    make_names_zip(os.path.join(out, "names.zip"))
    make_big_tar(os.path.join(out, "big.tar"))
    missing = []
    genisoimage = "genisoimage is not installed"
    run(["genisoimage", "-quiet", "-o", os.path.join(out, "plain.iso"), root], missing, "plain.iso", genisoimage)
    run(["genisoimage", "-quiet", "-J", "-o", os.path.join(out, "joliet.iso"), root], missing, "joliet.iso",
        genisoimage)
    rock = os.path.join(out, "rock.iso")
    if run(["xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", rock, root], missing, "rock.iso",
           "xorriso is not installed"):
        with open(rock, "rb") as f:
            whole = f.read()
        # Cut inside the data of UTILS/LISTER.COM (stored as it is, unlike the ZIP files'
        # contents): the files that lie after it are gone.
        cut = whole.find(PROGRAM[:1024]) + 512
        with open(os.path.join(out, "damaged.iso"), "wb") as f:
            f.write(whole[:cut])
    else:
        missing.append("damaged.iso: xorriso is not installed")
    longs = os.path.join(out, "longs")
    os.makedirs(longs)
    for name in ("A rather long file name.txt", "Caf\u00e9 menu.txt"):
        with open(os.path.join(longs, name), "wb") as f:
            f.write(b"long")
        os.utime(os.path.join(longs, name), (WHEN, WHEN))
    with open(os.path.join(longs, "DESCRIPT.ION"), "wb") as f:
        f.write(b"\"A rather long file name.txt\" Described by its ion\r\n")
    run(["genisoimage", "-quiet", "-J", "-joliet-long", "-o", os.path.join(out, "longnames.iso"), longs], missing,
        "longnames.iso", genisoimage)
    # A self-extracting ZIP (a program stub before the archive) reads only in place, through its
    # central directory: from a disc image.
    sfx = os.path.join(out, "sfx")
    os.makedirs(sfx)
    with open(os.path.join(sfx, "SETUP.EXE"), "wb") as f:
        f.write(b"MZ" + bytes(1000) + inner_zip([("FILE_ID.DIZ", b"Self-extracting\r\n"), ("A.EXE", PROGRAM)]))
    run(["genisoimage", "-quiet", "-o", os.path.join(out, "sfx.iso"), sfx], missing, "sfx.iso", genisoimage)
    bsdtar = "bsdtar (libarchive-tools) is not installed"
    for image, fmt in (("tree.7z", "7zip"), ("tree.cpio", "cpio")):
        members = sorted(FILES) + FOLDERS
        run(["bsdtar", "-c", "-f", os.path.join(out, image), "--format", fmt, "-C", root] + members, missing, image,
            bsdtar)
    with open(os.path.join(out, "missing.txt"), "w") as f:
        f.write("".join(line + "\n" for line in missing))


if __name__ == "__main__":
    main()
