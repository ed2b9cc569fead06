#!/usr/bin/env python3
"""Prints the target's relative path and the working folder of a Windows shell link (.lnk).

Usage: read_lnk.py FILE.lnk   -> two lines: "working=<folder>" and "relative=<path>"

Reads the link's header flags and walks past its ID list and link info to its string data
(name, relative path, working folder, arguments, icon), as the shell link format lays them out.
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def read_link(data):
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("no shell link header")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    pos = 0x4C
    if flags & HAS_ID_LIST:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & HAS_LINK_INFO:
        pos += struct.unpack_from("<I", data, pos)[0]
    strings = {}
    for bit, key in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"), (HAS_WORKING_DIR, "working")):
        if not flags & bit:
            continue
        count = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        if flags & IS_UNICODE:
            strings[key] = data[pos:pos + 2 * count].decode("utf-16-le")
            pos += 2 * count
        else:
            strings[key] = data[pos:pos + count].decode("mbcs" if sys.platform == "win32" else "latin-1")
            pos += count
    return strings


if __name__ == "__main__":
    link = read_link(open(sys.argv[1], "rb").read())
    print("working=" + link.get("working", "").rstrip("\0"))
    print("relative=" + link.get("relative", "").rstrip("\0"))
