#!/usr/bin/env python3
"""Prints, as one line of hex, a page record built field by field from the
stored layouts: an 85-byte page header (24-byte transition record with its
sound record), one object table of set 1 holding the 8-bit string object
"Hi" with id 1, the body stored raw."""
import struct


def record(obj_type, obj_id, body):
    # Current-layout object header: size, flag (1-byte size and id), type,
    # object size (whole record), id.
    return struct.pack("<BBBBB", 5, 0, obj_type, 5 + len(body), obj_id) + body


string = record(48, 1, struct.pack("<BI", 0, 2) + b"Hi\x00")
# Table header: size 23, count, bytes of objects, set, flag, id, page, next.
table = struct.pack("<BIIIHHHi", 23, 1, len(string), 1, 0, 0, 0, -1) + string

sound = record(0, 0, struct.pack("<BI", 0, 0))
transition = record(0, 0, struct.pack("<BIBHB", 0, 0, 0, 0, 0) + sound)
assert len(transition) == 24

head_size = 61 + len(transition)
header = struct.pack("<HIH", head_size, len(table), 0)
header += struct.pack("<4H", 0, 0, 12240, 15840) + struct.pack("<4H", 0, 0, 0, 0)
header += transition
header += struct.pack("<IHHHHBIHHiiiI", 0, 0, 0xFFFF, 0, 0xFFFF, 0, len(table), 0, 0xFFFF, -1, head_size, -1, 0)
assert len(header) == 85

print((header + table).hex())
