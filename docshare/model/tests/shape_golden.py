#!/usr/bin/env python3
"""Prints one line "name hex" per golden record of the shape, group, tag and
text-run tests: current-layout records (header size, flag, class code, size,
id) whose bodies are packed field by field with struct from the record
tables of shapes, shape kinds, groups, tags and text runs."""
import struct

NONE = 0xFFFFFFFF


def record(code, body, size_width=4, obj_id=7):
    """Header: size byte, flag (size width - 1, 1-byte id), code, size, id."""
    fmt = {1: "<B", 2: "<H", 4: "<I"}[size_width]
    header_size = 3 + size_width + 1
    flag = {1: 0, 2: 1, 4: 3}[size_width]
    total = header_size + len(body)
    return struct.pack("<BBB", header_size, flag, code) + struct.pack(fmt, total) + struct.pack("<B", obj_id) + body


def core(shape_type, flag=0, w=1000, h=500, rot=0, fill=NONE, line=NONE, shadow=NONE, text=NONE):
    # ShapeType, Flag, width, height, Rotation, four object ids.
    return struct.pack("<BBhhhIIII", shape_type, flag, w, h, rot, fill, line, shadow, text)


out = {}
out["general"] = record(81, core(0, 0x80, 2000, -300, 450, 0x11, 0x12) + struct.pack("<H", 0))
out["autoshape"] = record(81, core(1, 0x05, 1200, 800, -900, 0x11, NONE, 0x13) +
                          struct.pack("<BBii", 5, 2, 10800, -21600))
out["boxed"] = record(81, core(1, 0x08, 400, 400, 0, NONE, 0x12) + struct.pack("<B", 1))
out["polyline"] = record(81, core(1) + struct.pack("<BH", 201, 3) + struct.pack("<6h", 0, 0, 100, -50, 200, 25))
out["freeform_ex"] = record(81, core(1, 0x02, shadow=0x14) + struct.pack("<BH", 202, 2) +
                            struct.pack("<4h", 1, 2, 3, 4) + bytes([0, 3]) +
                            struct.pack("<I", 3) + struct.pack("<hhB", 5, 6, 0) + struct.pack("<hhB", 7, 8, 1) +
                            struct.pack("<hhB", -9, 10, 3))
out["freeform_zero"] = record(81, core(1) + struct.pack("<BH", 203, 1) + struct.pack("<2h", 11, 12) + bytes([1]) +
                              struct.pack("<I", 0))
# The same freeform as an older writer stored it: no extended count at all.
out["freeform_short"] = record(81, core(1) + struct.pack("<BH", 203, 1) + struct.pack("<2h", 11, 12) + bytes([1]))
# TransparencyColor, PictureWidth, PicturepHeight, four crops, ColorType,
# Brightless, Contrast, Bitmap.
out["picture"] = record(81, core(13, 0x04, text=0x15) +
                        struct.pack("<3BHH4hBBBI", 10, 20, 30, 640, 480, -1, 2, -3, 4, 1, 50, 60, 0x40001))
out["media1"] = record(81, core(16) + struct.pack("<BI", 1, 0x21))
out["media3"] = record(81, core(16) + struct.pack("<B", 3))


def item(i):
    # x, y, the shape's id (ids 1 up in table 0).
    return struct.pack("<hhI", 10 * i, -i, i + 1)


def group(n, flag, with_rect, tags=NONE, slider=1):
    count = min(n, 255)
    body = struct.pack("<BBhhhhhHIII", flag, count, 100, 200, 3000, 4000, 0, 9, NONE, 0x30, NONE)
    if with_rect:
        body += struct.pack("<4h", -5, -6, 3005, 4006)
    body += b"".join(item(i) for i in range(count))
    body += struct.pack("<IH", tags, slider)
    if n > 255:
        body += struct.pack("<i", n - 255) + b"".join(item(i) for i in range(255, n))
    return record(80, body)


out["group300"] = group(300, 0x40, False)
out["group3"] = group(3, 0x80, True, tags=0x40)

# A tag: name and value string ids, 1-byte size field.
tag1 = record(97, struct.pack("<II", 0x51, 0x52), size_width=1, obj_id=0)
tag2 = record(97, struct.pack("<II", 0x53, 0x54), size_width=1, obj_id=0)
out["tags"] = record(98, struct.pack("<B", 2) + tag1 + tag2)

# A text run with advances: x, y, colour pair (two raw colours), mix,
# ExtraSpace, CharCount, String, FontDescriptor, Font, TextAlign, Usage,
# then CharCount 16-bit advances.
text_body = struct.pack("<hh", 1000, -2) + bytes([1, 2, 3, 250, 100, 7])
text_body += struct.pack("<BhIIIIBB", 0x41, -3, 6, 0x61, 0x62, 0x63, 0x12, 9)
text_body += struct.pack("<6h", 10, 20, 30, 40, 50, -60)
out["text"] = record(5, text_body, size_width=1)



def early(code, body, size_width=4, obj_id=7):
    """Early header: code, flag (size width - 1, 1-byte id), size, id."""
    fmt = {1: "<B", 4: "<I"}[size_width]
    flag = {1: 0, 4: 3}[size_width]
    total = 3 + size_width + len(body)
    return struct.pack("<BB", code, flag) + struct.pack(fmt, total) + struct.pack("<B", obj_id) + body


out["early_autoshape"] = early(81, out["autoshape"][8:])
out["early_picture"] = early(81, out["picture"][8:])
# The early group body starts with the type, size and id again, then the core
# without tags, slider or further items.
core3 = struct.pack("<BBhhhhhHIII", 0x80, 3, 100, 200, 3000, 4000, 0, 9, NONE, 0x30, NONE)
core3 += struct.pack("<4h", -5, -6, 3005, 4006) + b"".join(item(i) for i in range(3))
out["early_group3"] = early(80, struct.pack("<BII", 80, 7 + 9 + len(core3), 7) + core3)
out["early_text"] = early(5, text_body, size_width=1)

for name, data in out.items():
    print(name, data.hex())
