#!/usr/bin/env python3
"""Writes to the path given a version-14 document file built field by field:
an 83-byte KDOC header (one page, no texts, type "DOC") followed by the page
record of page_hi_record.py (one table holding the string "Hi")."""
import os
import struct
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
page = bytes.fromhex(subprocess.run([sys.executable, os.path.join(here, "page_hi_record.py")],
                                    check=True, capture_output=True, text=True).stdout.strip())
time = struct.pack("<5Bh", 0, 30, 12, 17, 12, 2026)
fixed = (struct.pack("<4sBHI", b"KDOC", 14, 83, 83 + len(page)) + time + time +
         struct.pack("<BBHI", 1, 0, 0, 0) +
         struct.pack("<Iiiii", 1, 83, -1, -1, -1) +
         struct.pack("<I", 0) + struct.pack("<HiHiHi", 0, -1, 0, -1, 0, -1) +
         struct.pack("<I", 2 << 8) + b"DOC\x00")
assert len(fixed) == 83
with open(sys.argv[1], "wb") as f:
    f.write(fixed + page)
