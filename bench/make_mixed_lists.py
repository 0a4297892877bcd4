#!/usr/bin/env python3
"""Writes file lists of mixed shapes for bench/against --compare: lines and words of the sample
file lists and of the area-listing filter's fuzz seeds, taken in runs, picked at random, changed
(a word replaced, added or dropped, indented, repeated, a byte put in) and mixed with lines made
of words alone, in CR LF or LF, some with a DOS end byte. Each list goes to FOLDER/lNNN/FILES.BBS.

    bench/make_mixed_lists.py COUNT FOLDER [SEED]

The same seed writes the same lists.
"""
import glob
import os
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = ["samples/listings/bbs/*", "samples/listings/FILES.BBS", "fuzz/corpus/bbsimp/*",
           "fuzz/regressions/bbsimp/*"]
# Words of the shapes the filter reads, besides those the sources hold.
EXTRA = [b"12K", b"1.2M", b"5,248", b"5.248", b"1'234", b"Bytes", b"bytes", b"[12]", b"(3)", b"*", b"+",
         b"Tue", b"Tuesday,", b"March", b"15,", b"1994", b"03-15-94", b"15.03.1994", b"1994-03-15", b"6:34p",
         b"18:34", b"PM", b"<DIR>", b"Offline", b"---", b"B", b"2.04g", b"12345678", b"940315", b"Jan",
         b"|", b"\xb3", b"\xc4\xc4\xc4\xc4", b"====", b"Area", b"12:", b"Directory", b"of", b"C:\\DOS\\*.*",
         b"/pub/utils:", b"\"My Long File.zip\"", b"FOO.ZIP*", b"thisisalongname.zip", b"\x00", b"\t", b"-",
         b":", b"Filename", b"Size", b"Date", b"Description", b"[no", b"description]", b"Total", b"files,",
         b"31-02-95", b"13/25/94", b"25-12-94", b"99999999999999999999", b"\x81ber.ZIP", b"!READ.ME"]


def source_lines():
    lines = []
    for pattern in SOURCES:
        for name in sorted(glob.glob(str(ROOT / pattern))):
            if name.endswith((".records", ".py")) or os.path.isdir(name):
                continue
            lines += Path(name).read_bytes().replace(b"\r", b"").split(b"\n")
    return [line for line in lines if line.strip()]


def main():
    count, folder = int(sys.argv[1]), Path(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1993)
    src = source_lines()
    words = sorted(set(w for line in src for w in line.split()))

    def word():
        return rng.choice(words) if rng.random() < 0.6 else rng.choice(EXTRA)

    def changed(line):
        ws = line.split(b" ")
        k = rng.random()
        if k < 0.3:
            ws[rng.randrange(len(ws))] = word()
        elif k < 0.45:
            ws.insert(rng.randrange(len(ws) + 1), word())
        elif k < 0.55 and len(ws) > 1:
            del ws[rng.randrange(len(ws))]
        elif k < 0.65:
            return b" " * rng.choice([1, 2, 4, 8, 13]) + line
        elif k < 0.7:
            return b"\t" + line
        elif k < 0.75:
            return line * rng.randint(2, 5)
        elif k < 0.8:
            at = rng.randrange(len(line) + 1)
            return line[:at] + bytes([rng.randrange(256)]) + line[at:]
        return b" ".join(ws)

    for i in range(count):
        out = []
        base = rng.randrange(len(src))
        for _ in range(rng.randint(1, 120)):
            k = rng.random()
            if k < 0.5:
                line = src[(base + len(out)) % len(src)]
            elif k < 0.7:
                line = rng.choice(src)
            elif k < 0.9:
                line = changed(rng.choice(src))
            else:
                line = b" " * rng.choice([0, 0, 0, 1, 2, 9]) + b" ".join(word() for _ in range(rng.randint(1, 6)))
            out.append(line)
            if rng.random() < 0.05:
                out.append(b"")
        end = rng.choice([b"\r\n", b"\n", b"\n"])
        data = end.join(out) + (end if rng.random() < 0.9 else b"")
        if rng.random() < 0.05:
            data += b"\x1a"
        target = folder / ("l%03d" % i)
        target.mkdir(parents=True, exist_ok=True)
        (target / "FILES.BBS").write_bytes(data)


if __name__ == "__main__":
    main()
