#!/usr/bin/env python3
"""The 4-point star's eight points in Python's unbounded integers: the
sides squared and multiplied exactly, the square roots and the fraction in
doubles, the adjust value as the single-precision float the record holds;
a box turned inside out on one axis takes the magnitude of w * h, so its
star is the mirror image of the upright one.

usage: star4_model.py left top right bottom a0
prints the points as "x y" lines, the top first, clockwise.
"""
import math
import struct
import sys


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def round_away(v):
    return math.trunc(v + 0.5) if v > 0 else -math.trunc(0.5 - v)


def main():
    l, t, r, b = (int(v) for v in sys.argv[1:5])
    a0 = f32(float(sys.argv[5]))
    w, h = r - l, b - t
    cx, cy = l + (w >> 1), t + (h >> 1)
    if a0 >= f32(0.496):
        pts = [(cx, t), (cx, cy), (r, cy), (cx, cy), (cx, b), (cx, cy), (l, cy), (cx, cy)]
    else:
        d = round_away(math.sqrt(w * w + h * h))
        f = (a0 - 0.5) * math.sqrt(abs(w * h)) / d + 0.5
        dx, dy = math.trunc(w * f + 0.5), math.trunc(h * f + 0.5)
        pts = [(cx, t), (r - dx, t + dy), (r, cy), (r - dx, b - dy), (cx, b), (l + dx, b - dy), (l, cy),
               (l + dx, t + dy)]
    for x, y in pts:
        print(x, y)


if __name__ == "__main__":
    main()
