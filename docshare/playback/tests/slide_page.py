#!/usr/bin/env python3
"""A slide page written field by field for dvreplay: the object tables of a
page (shapes, their fill formats, a bitmap; then the shape groups that place
them) in the current record layout, and the PDUs that announce a
presentation of that one page.

A record: header size, flag (size width - 1 | (id width - 1) << 2), class
code, size of the whole record, id; then its body. Ids name their table in
the bits from 18 up and count from 1 within it. A shape is its core
(shape type, flag, width, height, rotation, fill, line, shadow and text box
ids) and the part of its kind: an autoshape's type (boxed kinds have no
more), a picture's transparency colour, picture size, crops, colour type,
brightness, contrast and bitmap id. A fill is its type and its part (a
colour: red, green, blue, transparency; an XML gradient: type, style,
variants, flip, turn with the shape, tile rectangle, angle in 60000ths of a
degree, scaled, then its stops as red, blue, green, transparency, position).
A bitmap: width, height, bit count, compression (8: the bytes are a JPEG),
colour count, byte count, the bytes. A group: flag, count, position, size,
rotation, z-order, action, animation and alternative-text ids, its items
(x, y, shape id), tags, slider type."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "model", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "anim", "tests"))

import anim_golden as ag  # noqa: E402
import document_slides_file as kdoc  # noqa: E402
import replay_fixture as fx  # noqa: E402

NONE = 0xFFFFFFFF
SHAPES, GROUPS = 8, 4
AUTOSHAPE, PICTURE = 1, 13


def record(code, obj_id, body, size_width=4):
    return ag.record(code, obj_id, body, size_width)


def colour_fill(obj_id, rgb, transparency=0):
    return record(82, obj_id, struct.pack("<B", 1) + ag.nested(struct.pack("<4B", *rgb, transparency)))


def linear_fill(obj_id, stops, degrees=0):
    """An XML gradient across the shape at the angle: stops (rgb, percent)."""
    body = struct.pack("<5B4i", 1, 17, 0, 0, 1, 0, 0, 0, 0) + struct.pack("<iB", int(degrees * 60000), 1)
    body += struct.pack("<H", len(stops))
    for (r, g, b), pos in stops:
        body += struct.pack("<5B", r, b, g, 0, pos)
    return record(82, obj_id, struct.pack("<B", 13) + ag.nested(body, 4))


def core(shape_type, w, h, fill=NONE, rot=0, line=NONE):
    return struct.pack("<BBhhhIIII", shape_type, 0, w, h, rot, fill, line, NONE, NONE)


def autoshape(obj_id, kind, w, h, fill, rot=0):
    return record(81, obj_id, core(AUTOSHAPE, w, h, fill, rot) + struct.pack("<B", kind))


def picture(obj_id, w, h, px_w, px_h, bitmap):
    return record(81, obj_id, core(PICTURE, w, h) +
                  struct.pack("<3BHH4hBBBI", 0, 0, 0, px_w, px_h, 0, 0, 0, 0, 0, 50, 50, bitmap))


def jpeg_bitmap(obj_id, px_w, px_h, data):
    return record(34, obj_id, struct.pack("<HHBBBI", px_w, px_h, 24, 8, 0, len(data)) + data,
                  2 if len(data) < 61440 else 4)


def group(obj_id, shape_id, pos, size, z, slider=1):
    """A group of one shape; slider 1 a shape, 4 the slide's background."""
    body = struct.pack("<BBhhhhhHIII", 0, 1, pos[0], pos[1], size[0], size[1], 0, z, NONE, NONE, NONE)
    body += struct.pack("<hhI", pos[0], pos[1], shape_id)
    return record(80, obj_id, body + struct.pack("<IH", NONE, slider))


def page_tables(name, shapes, groups, more=(), page_no=0):
    """The page's tables in order (shapes, groups, then any more), each
    naming where the next one starts in the page record."""
    tables = [(shapes, SHAPES), (groups, GROUPS)] + list(more)
    out = b""
    at = kdoc.head_size(name)
    for i, (recs, code) in enumerate(tables):
        size = len(ag.table(recs, code, i, page_no))
        nxt = -1 if i == len(tables) - 1 else at + size
        out += ag.table(recs, code, i, page_no, next_table=nxt)
        at += size
    return out


def page_record(name, tables, frame, page_no=0):
    return kdoc.page(page_no, name, 0, -1, tables, frame)


def append_page(name, tables, frame, entity=1000, page_no=0):
    head = page_record(name, tables, frame, page_no)[:kdoc.head_size(name)]
    return (fx.pdu(3, Action=1, PageID=page_no, DocumentID=fx.DOC, PageWidth=frame[0], PageHeight=frame[1],
                   Param=0) + head + fx.text(name) + struct.pack("<I", entity))


def write_block(folder, name, tables, frame, entity=1000):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, str(entity)), "wb") as f:
        f.write(page_record(name, tables, frame))
