#!/usr/bin/env python3
"""Annotation and pointer records built field by field with struct.pack, one
"name hex" line each, for the model's annotation tests."""
import struct


def current(type_code, obj_id, size_width, body):
    # HeaderSize, Flag (size width code), type, size, id (one byte).
    flag = {1: 0, 2: 1, 4: 3}[size_width]
    header_size = 2 + 1 + size_width + 1
    size = header_size + len(body)
    size_bytes = size.to_bytes(size_width, "little")
    return bytes([header_size, flag, type_code]) + size_bytes + bytes([obj_id]) + body


def early(type_code, obj_id, size_width, body):
    # Type, Flag, size (header included), id.
    flag = {1: 0, 2: 1, 4: 3}[size_width]
    size = 2 + size_width + 1 + len(body)
    return bytes([type_code, flag]) + size.to_bytes(size_width, "little") + bytes([obj_id]) + body


records = {}
line_core = struct.pack("<BhhhhhBBB", 2, 100, -200, 3000, 400, 20, 255, 0, 16)
records["line"] = current(64, 1, 1, line_core + struct.pack("<I", 0x1234))
records["line_early"] = early(64, 1, 1, line_core)
records["line_no_node"] = current(64, 1, 1, line_core)

points = [(10, 20), (-30, 40)]
hand = struct.pack("<BhBBBI", 0, 45, 1, 2, 3, 3)
for x, y in points + [points[-1]]:
    hand += struct.pack("<ii", x, y)
records["freehand"] = current(69, 2, 4, hand + struct.pack("<I", 7))

font = "Arial".encode("utf-16-le")
text_core = struct.pack("<BBBBhhhhhBhhhHBh", 1, 9, 8, 7, 150, 300, -240, 40, 0, 0, 3, 120, 200, 700, 1, 900)
text = text_core + struct.pack("<I", 5) + font + struct.pack("<I", 0)
records["text"] = current(71, 3, 2, text + struct.pack("<I", 0))

label = "Bob".encode("utf-16-le")
pointer_core = struct.pack("<BBBhhB", 10, 20, 30, 1500, -15, 2)
records["pointer"] = current(72, 4, 2, pointer_core + struct.pack("<I", len(label)) + label + struct.pack("<I", 99))
records["pointer_early"] = early(72, 4, 2, pointer_core + label)

for name, record in records.items():
    print(name, record.hex())
