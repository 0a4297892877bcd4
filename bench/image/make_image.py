#!/usr/bin/env python3
"""Writes the disc image of the image filter's benchmark: an ISO 9660 image (Rock Ridge and Joliet,
by xorriso) of COUNT ZIP files in 50 folders, each ZIP about SIZE bytes: a program of random bytes
(stored: a shareware program is already packed) and a FILE_ID.DIZ, first in half of them and last
in the other half, as authors and upload processors put it. The bytes are the same on every run.

Usage: make_image.py OUT.iso COUNT SIZE
"""
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

WHEN = (1995, 6, 1, 12, 0, 0)


def main():
    out, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(650)
    work = tempfile.mkdtemp(prefix="vantro-bench-image-", dir=os.path.dirname(os.path.abspath(out)))
    try:
        tree = os.path.join(work, "tree")
        for i in range(count):
            folder = os.path.join(tree, "DISC%02d" % (i % 50))
            os.makedirs(folder, exist_ok=True)
            diz = ("PROG%04d v1.%d\r\nA program of the benchmark disc,\r\nnumber %d of %d.\r\n" %
                   (i, i % 10, i + 1, count)).encode()
            body = rng.randbytes(max(0, size - 400))
            data = io.BytesIO()
            with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as z:
                members = [("FILE_ID.DIZ", diz), ("PROG%04d.EXE" % i, body)]
                if i % 2:
                    members.reverse()
                for name, content in members:
                    z.writestr(zipfile.ZipInfo(name, WHEN), content)
            with open(os.path.join(folder, "PROG%04d.ZIP" % i), "wb") as f:
                f.write(data.getvalue())
        subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", out + ".part", tree], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(out + ".part", out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
