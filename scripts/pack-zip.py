#!/usr/bin/env python3
"""Packs a folder into a zip whose entry names Windows reads as UTF-8, and checks that it does.

Usage: pack-zip.py BASE FOLDER OUT.zip   (the entries are FOLDER/... as found under BASE)

Every entry whose name is not ASCII carries the UTF-8 flag (general purpose bit 11); the
check reads the written archive back and fails when one does not, so that a name Explorer
would show garbled never ships.
"""
import os
import sys
import zipfile

UTF8_FLAG = 0x800


def pack(base, folder, out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for dirpath, dirnames, filenames in os.walk(os.path.join(base, folder)):
            dirnames.sort()
            for name in sorted(filenames):
                full = os.path.join(dirpath, name)
                z.write(full, os.path.relpath(full, base))


def unflagged_names(out):
    with zipfile.ZipFile(out) as z:
        return [i.filename for i in z.infolist()
                if not i.filename.isascii() and not i.flag_bits & UTF8_FLAG]


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    base, folder, out = argv[1:]
    pack(base, folder, out)
    bad = unflagged_names(out)
    if bad:
        sys.exit("pack-zip: entry names without the UTF-8 flag: " + ", ".join(bad))


if __name__ == "__main__":
    main(sys.argv)
