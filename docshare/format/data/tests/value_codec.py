#!/usr/bin/env python3
"""A second codec of the drawing-data value forms, written from the format's
tables alone. Reads one case per line from standard input and prints the
encoded bytes of each as one line of hex:
  u V            compact unsigned
  s V            compact signed (clamped to -2^28 .. 2^28 - 1 first)
  p X Y          point: x, then y - x (x clamped)
  poly F X Y ... polygon: fill byte, count, first point, steps
  var VT V       variant of kind VT with value V
"""
import struct
import sys

LO, HI = -(1 << 28), (1 << 28) - 1


def u32(v):
    v &= 0xFFFFFFFF
    if v < 1 << 7:
        return bytes([v])
    if v < 1 << 14:
        return bytes([0x80 | v >> 7, v & 0x7F])
    if v < 1 << 21:
        return bytes([0x80 | v >> 14, 0x80 | (v >> 7) & 0x7F, v & 0x7F])
    if v < 1 << 28:
        return bytes([0x80 | v >> 21, 0x80 | (v >> 14) & 0x7F, 0x80 | (v >> 7) & 0x7F, v & 0x7F])
    return bytes([0x80 | v >> 25, 0x80 | (v >> 18) & 0x7F, 0x80 | (v >> 11) & 0x7F,
                  0x80 | (v >> 4) & 0x7F, (v & 0x0F) << 4])


def s32(v):
    v = max(LO, min(HI, v))
    u = v & 0xFFFFFFFF
    if -64 <= v <= 63:
        return bytes([u & 0x7F])
    if -8192 <= v <= 8191:
        return bytes([0x80 | (u >> 7) & 0x7F, u & 0x7F])
    if -(1 << 20) <= v < 1 << 20:
        return bytes([0x80 | (u >> 14) & 0x7F, 0x80 | (u >> 7) & 0x7F, u & 0x7F])
    return bytes([0x80 | (u >> 22) & 0x7F, 0x80 | (u >> 15) & 0x7F, 0x80 | (u >> 8) & 0x7F, u & 0xFF])


def clamp(v):
    return max(LO, min(HI, v))


def point(x, y):
    # y - x is taken from x as stored (clamped).
    return s32(x) + s32(clamp(y - clamp(x)))


def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def polygon(fill, pts):
    # A step is the 32-bit difference of neighbours (the reader adds it back
    # with the same wrap); only its x and its y - x are clamped, as stored.
    out = bytes([fill]) + u32(len(pts))
    if pts:
        out += point(*pts[0])
        for (px, py), (x, y) in zip(pts, pts[1:]):
            out += point(wrap(x - px), wrap(y - py))
    return out


def variant(vt, v):
    out = bytes([vt])
    if vt in (1, 4, 7):
        out += struct.pack("<B", v & 0xFF)
    elif vt in (5, 8):
        out += struct.pack("<H", v & 0xFFFF)
    elif vt == 2:
        out += struct.pack("<i", v)
    elif vt == 3:
        out += struct.pack("<f", v)
    elif vt == 6:
        out += struct.pack("<I", v)[:3]
    elif vt == 9:
        out += struct.pack("<I", v)
    return out


for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    kind, args = f[0], f[1:]
    if kind == "u":
        b = u32(int(args[0]))
    elif kind == "s":
        b = s32(int(args[0]))
    elif kind == "p":
        b = point(int(args[0]), int(args[1]))
    elif kind == "poly":
        n = [int(a) for a in args[1:]]
        b = polygon(int(args[0]), list(zip(n[0::2], n[1::2])))
    elif kind == "var":
        vt = int(args[0])
        b = variant(vt, float(args[1]) if vt == 3 else int(args[1]))
    else:
        sys.exit("unknown case " + kind)
    print(b.hex())
