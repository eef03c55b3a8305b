#!/usr/bin/env python3
"""Seeds for PDRvnApp_fuzz: steps {u8 kind, u16 length, bytes}. A document
with page 1 (block 0x55) and an object table of many ids, the cache index of
file 9, announcements, play commands, sync times, ticks and blocks.

usage: make_app_corpus.py OUTDIR"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import rvn_records as rr  # noqa: E402


def step(kind, data=b""):
    return struct.pack("<BH", kind, len(data)) + data


def init(session, file, data):
    body = struct.pack("<IIBI", session, file, 1, len(data)) + data
    return struct.pack("<HI", 1, len(body)) + body


def object_table(doc, page, ids):
    pdu = struct.pack("<BBBBIII", 7, 16, 0, 9, 30, 0, 0) + struct.pack("<IIIH", page, doc, 0, len(ids))
    return pdu + b"".join(struct.pack("<HI", 0, i) for i in ids)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    doc = 0x20005
    index = (rr.index_record(10, 18, "", 2, b"\1\2\3\4", doc=doc) +
             rr.index_record(20, 20, "", 2, b"\1\2\3\4", doc=doc) +
             rr.index_record(30, 21, "", 3, b"\1\2\3\4", doc=doc, page=1, params=(0, 0x55, 0)) +
             rr.index_record(35, 0, "", 9, object_table(doc, 1, list(range(100, 400))), doc=doc, page=1) +
             rr.index_record(40, 23, "", 3, b"\1\2\3\4", doc=doc, page=1))
    cache = b"".join(rr.cache_record(i * 10, 100 + i, doc) for i in range(300)) + rr.cache_record(5000, 0x55, doc)
    blocks = struct.pack("<HIIIII", 1, 20 + 3, 99, 0x55, 7, 3) + b"abc"
    sync = struct.pack("<HIII", 1, 12, 6, 45)
    seeds = {
        "session": (step(0, init(6, 1, index)) + step(1, init(99, 9, cache)) +
                    step(5, struct.pack("<II", 0, 1000)) + step(6, b"\1") + step(3, sync) + step(8) +
                    step(4, blocks) + step(7, struct.pack("<III", doc, 1, 3)) + step(6, b"\5" + struct.pack("<I", 20)) +
                    step(20) + step(9, b"\x32") + step(9, b"\x64")),
        "cut": step(0, init(6, 1, index)[:-9]) + step(3, sync[:7]) + step(1, init(99, 9, cache)[:50]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
