#!/usr/bin/env python3
"""Writes to the path given a version-14 presentation built field by field:
an 83-byte KDOC header (type "PPT", three pages) and three page records,
each with one table holding the string "Hi". Page 0 is named "Intro", page 1
"Slide 2: Backup" and hidden (advance mode bit 16), page 2 has no name.
Other writers import document() to put tables of their own on pages."""
import struct
import sys


def record(obj_type, obj_id, body):
    # Current-layout object header: size, flag (1-byte size and id), type,
    # object size (whole record), id.
    return struct.pack("<BBBBB", 5, 0, obj_type, 5 + len(body), obj_id) + body


def hi_table(number):
    string = record(48, 1, struct.pack("<BI", 0, 2) + b"Hi\x00")
    return struct.pack("<BIIIHHHi", 23, 1, len(string), 1, 0, 0, number, -1) + string


def head_size(name):
    """Bytes of a page's header with its name; a page's second table lies at
    head_size + the first table's size from the start of the page record."""
    return 85 + len(name.encode("utf-16-le"))


def page(number, name, advance_mode, next_offset, table, frame=(12240, 15840)):
    sound = record(0, 0, struct.pack("<BI", 0, 0))
    transition = record(0, 0, struct.pack("<BIBHB", advance_mode, 0, 0, 0, 0) + sound)
    fixed_size = 61 + len(transition)
    units = name.encode("utf-16-le")
    size = fixed_size + len(units)
    assert size == head_size(name)
    header = struct.pack("<HIH", size, len(table), number)
    header += struct.pack("<4H", 0, 0, *frame) + struct.pack("<4H", 0, 0, 0, 0)
    header += transition
    header += struct.pack("<IHHHHBIHHiiiI", 0, len(name), fixed_size if name else 0xFFFF, 0, 0xFFFF, 0,
                          len(table), 0, 0xFFFF, next_offset, size, -1, 0)
    assert len(header) == fixed_size == 85
    return header + units + table


def document(slides):
    """The document file of pages (name, advance mode, tables of the page)."""
    records, at = [], 0
    for number, (name, mode, tables) in enumerate(slides):
        size = len(page(number, name, mode, 0, tables))
        last = number == len(slides) - 1
        records.append(page(number, name, mode, -1 if last else at + size, tables))
        at += size
    body = b"".join(records)

    time = struct.pack("<5Bh", 0, 30, 12, 17, 12, 2026)
    fixed = (struct.pack("<4sBHI", b"KDOC", 14, 83, 83 + len(body)) + time + time +
             struct.pack("<BBHI", 1, 0, 0, 0) +
             struct.pack("<Iiiii", len(slides), 83, -1, -1, -1) +
             struct.pack("<I", 0) + struct.pack("<HiHiHi", 0, -1, 0, -1, 0, -1) +
             struct.pack("<I", 1 << 8) + b"PPT\x00")
    assert len(fixed) == 83
    return fixed + body


if __name__ == "__main__":
    slides = [("Intro", 0), ("Slide 2: Backup", 16), ("", 0)]
    with open(sys.argv[1], "wb") as f:
        f.write(document([(name, mode, hi_table(n)) for n, (name, mode) in enumerate(slides)]))
