#!/usr/bin/env python3
"""Prints one line per case, "name hex", of the records that the shape-format
tests build in memory: every value written field by field with struct.pack
from the field tables of the formats, the object headers included."""
import struct


def width(v):
    return 1 if v < 0x100 else 2 if v < 0x10000 else 3 if v <= 0xFFFFFF else 4


def value(v, w):
    if w == 3:
        return struct.pack("<BH", v & 0xFF, v >> 8)
    return struct.pack({1: "<B", 2: "<H", 4: "<I"}[w], v)


def cur(otype, oid, body, sw=1):
    """Current header: size, flag, type, object size, id; then the body."""
    iw = width(oid)
    hs = 3 + sw + iw
    flag = (sw - 1) | ((iw - 1) << 2)
    return struct.pack("<BBB", hs, flag, otype) + value(hs + len(body), sw) + value(oid, iw) + body


def early(otype, oid, body, sw=1):
    """Early header: type, flag, object size, id; then the body."""
    iw = width(oid)
    flag = (sw - 1) | ((iw - 1) << 2)
    return struct.pack("<BB", otype, flag) + value(2 + sw + iw + len(body), sw) + value(oid, iw) + body


def part(body, sw=1):
    return cur(0, 0, body, sw)


OID = 7
# Bodies of the fill objects, one per fill type, from the values the test sets.
FILLS = {
    1: struct.pack("<4B", 10, 20, 30, 40),
    2: struct.pack("<7B", 5, 1, 2, 3, 4, 5, 6),
    3: struct.pack("<3B6B", 2, 7, 8, 11, 12, 13, 14, 15, 16),
    4: struct.pack("<I", 0x01020304),
    6: struct.pack("<I", 0xA0B0C0D0),
    7: struct.pack("<b6BBiii", -3, 1, 2, 3, 4, 5, 6, 1, 100, -200, 900),
    9: struct.pack("<4B6B3Biiii", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1000, -1000, 450, 7),
    10: struct.pack("<I3BBB", 0x11223344, 9, 8, 7, 6, 1),
    11: struct.pack("<7BBB", 3, 1, 1, 1, 2, 2, 2, 50, 1),
    12: struct.pack("<BIBBB3BBBbiiiibib", 2, 0x55667788, 1, 2, 3, 4, 5, 6, 7, 1, -1, 100, 200, 300, 400, -2, 500,
                    -3),
}
# XML gradient: linear style 17 (ang, scaled), two stops stored red, blue, green.
XMLGRAD = (struct.pack("<5B4i", 1, 17, 0, 1, 1, 1, 2, 3, 4) + struct.pack("<iB", 5400000, 1) +
           struct.pack("<H", 2) + struct.pack("<5B", 1, 3, 2, 4, 0) + struct.pack("<5B", 10, 30, 20, 40, 100))
# XML picture: tile placement, duotone effect.
XMLPIC = (struct.pack("<BBI3BBbbB4bB", 1, 2, 0x99, 1, 2, 3, 4, -5, 6, 1, 1, -1, 2, -2, 0) +
          struct.pack("<4Bii", 1, 2, 3, 4, 1000, -1000) + struct.pack("<b6B", 4, 1, 2, 3, 4, 5, 6))

cases = []
for t in range(15):
    tb = struct.pack("<B", t)
    if t in FILLS:
        cases.append(("fill%d_current" % t, cur(82, OID, tb + part(FILLS[t]), 4)))
        cases.append(("fill%d_early" % t, early(82, OID, tb + FILLS[t])))
    elif t == 13:
        cases.append(("fill13_current", cur(82, OID, tb + part(XMLGRAD, 4), 4)))
        cases.append(("fill13_early", early(82, OID, tb)))
    elif t == 14:
        cases.append(("fill14_current", cur(82, OID, tb + part(XMLPIC, 4), 4)))
        cases.append(("fill14_early", early(82, OID, tb)))
    else:
        cases.append(("fill%d_current" % t, cur(82, OID, tb, 4)))
        cases.append(("fill%d_early" % t, early(82, OID, tb)))

# Line with colour fill and plain arrowheads (length, style, width per end).
heads = struct.pack("<6B", 2, 1, 3, 5, 4, 6)
line_head = struct.pack("<BBBH4BB", 1, 0, 0, 300, 10, 20, 30, 40, 1)
cases.append(("line_heads_current", cur(83, OID, line_head + part(heads) + struct.pack("<HH", 2, 1))))
cases.append(("line_heads_early", early(83, OID, line_head + heads)))
# Line with pattern fill, no arrowheads, no dash.
line_plain = struct.pack("<BBBH7BB", 2, 3, 0, 20, 9, 1, 2, 3, 4, 5, 6, 0)
cases.append(("line_plain_current", cur(83, OID, line_plain + struct.pack("<HH", 0, 2))))
cases.append(("line_plain_early", early(83, OID, line_plain)))
# Line with extended arrowheads and a custom dash.
heads_ex = struct.pack("<BIBBIB", 1, 1000, 0, 2, 2000, 1)
dash = struct.pack("<Biiiii", 1, 2, 3, 4, 5, 6)
line_ex = struct.pack("<BBBHB", 0, 9, 6, 15, 1)
cases.append(("line_ex_current", cur(83, OID, line_ex + part(heads_ex) + part(dash) + struct.pack("<HH", 1, 2))))
cases.append(("line_ex_early", early(83, OID, line_ex + heads_ex + dash)))

# Shadow: 9 bytes, or 9 + 35 with the extended part.
shadow = struct.pack("<3B3Bhh", 1, 50, 0, 10, 20, 30, -40, 60)
ext = struct.pack("<H4B6hB3BBIII", 35, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 11, 12, 13, 14, 0, 0, 9)
cases.append(("shadow_plain_current", cur(86, OID, shadow, 2)))
cases.append(("shadow_ext_current", cur(86, OID, shadow + ext, 2)))
cases.append(("shadow_early", early(86, OID, shadow)))
cases.append(("shadow_ext_early", early(86, OID, shadow)))
# 3-D: 18 bytes in both forms.
threed = struct.pack("<BIhh5B3BB", 1, 50000, -900, 450, 1, 2, 3, 4, 5, 6, 7, 8, 1)
cases.append(("threed_current", cur(87, OID, threed)))
cases.append(("threed_early", early(87, OID, threed)))

# Action settings: click goes to slide 3 with a sound, mouse-over is empty.
click = struct.pack("<BIBII", 14, 0x1234, 2, 3, 0)
click_sound = struct.pack("<BI", 1, 0x55)
over = struct.pack("<BIBII", 0, 0, 0, 0, 0)
over_sound = struct.pack("<BI", 0, 0)
cases.append(("action_current", cur(84, OID, part(click + part(click_sound)) + part(over + part(over_sound)))))
cases.append(("action_early", early(84, OID, click + click_sound + over + over_sound)))

# Animation settings with the text build: level 3, by word, in reverse.
lead = struct.pack("<IBIH", 4, 2, 1500, 0x0C01)
snd = struct.pack("<BI", 2, 0x77)
tail = struct.pack("<BB3B", 1, 1, 100, 110, 120)
text = struct.pack("<4B", 3, 1, 1, 0)
cases.append(("anim_current", cur(85, OID, lead + part(snd) + tail + part(text))))
cases.append(("anim_early", early(85, OID, lead + snd + tail + text)))

# Ruler: 2 levels, 3 tab stops, default spacing 720.
levels = [struct.pack("<hh", 360, 720), struct.pack("<hh", -180, 1080)]
stops = [struct.pack("<Bh", 1, 1440), struct.pack("<Bh", 2, 2880), struct.pack("<Bh", 3, -100)]
ruler = struct.pack("<HHh", 2, 3, 720)
cases.append(("ruler_current", cur(91, OID, ruler + b"".join(part(x) for x in levels + stops), 4)))
cases.append(("ruler_early", early(91, OID, ruler + b"".join(levels + stops), 4)))

for name, data in cases:
    print(name, data.hex())
