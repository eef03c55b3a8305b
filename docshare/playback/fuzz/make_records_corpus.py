#!/usr/bin/env python3
"""Seeds for RVNRecords_fuzz: a recorded session, damaged records (size field
off by one, negative and 2 GiB counts, a count reaching into the next record,
unused bytes, cut) and cache index records.

usage: make_records_corpus.py OUTDIR"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import replay_fixture as fx  # noqa: E402
import rvn_records as rr  # noqa: E402


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    doc = fx.DOC
    session = (rr.index_record(0, 128, "Slides", 2, fx.new_document(), doc=doc) +
               rr.index_record(100, 130, "Intro", 3, fx.append_page(0), doc=doc, page=0, params=(0, 1000, 0)) +
               rr.index_record(300, 131, "", 3, fx.change_page(0), doc=doc, page=0) +
               rr.index_record(900, 19, "", 2, fx.close_document(), doc=doc))
    rec = rr.index_record(5, 0, "ab\0cd", 99, b"xyz")
    seeds = {
        "session": session,
        "size_off": rr.index_record(5, 0, "", 99, b"abc", size_delta=-1) + rec,
        "tail": rr.index_record(5, 0, "", 99, b"abc", tail=b"\0" * 6) + rec,
        "neg_toc": rec[:19] + struct.pack("<i", -1) + rec[23:] + rec,
        "huge_data": rr.index_record(5, 0, "", 99, b"")[:-4] + struct.pack("<i", 0x7FFFFFF0) + rec,
        "overrun": rr.index_record(5, 0, "", 99, b"")[:-4] + struct.pack("<i", 40) + rec,
        "cut": session[:-7],
        "cache": rr.cache_record(0, 9, doc) + rr.cache_record(100, 10, doc, length=24) + b"\x10\0\0",
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
