"""A linear gradient drawn by pycairo, against the renderer's picture.

gradient_cairo.py OURS.ppm W H X Y RW RH ANGLE R0 G0 B0 R1 G1 B1

Draws the rectangle (X, Y, RW, RH) on a white W x H picture, filled with a
gradient from the first colour to the second across the rectangle at ANGLE
degrees (0: left to right, 90: top to bottom), and prints the largest
difference of any channel between that and OURS over the rectangle's
inside, leaving out a band of one pixel along its edges.
"""
import math
import sys

import cairo
import numpy as np


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = np.frombuffer(parts[4][: w * h * 3], dtype=np.uint8)
    return pixels.reshape(h, w, 3).astype(int)


def main():
    ours = read_ppm(sys.argv[1])
    w, h, x, y, rw, rh = (int(v) for v in sys.argv[2:8])
    angle = math.radians(float(sys.argv[8]))
    c0 = [int(v) / 255.0 for v in sys.argv[9:12]]
    c1 = [int(v) / 255.0 for v in sys.argv[12:15]]
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    # The gradient runs along the angle over the rectangle's extent in
    # that direction, centred on the rectangle.
    cx, cy = x + rw / 2.0, y + rh / 2.0
    dx, dy = math.cos(angle), math.sin(angle)
    half = (abs(rw * dx) + abs(rh * dy)) / 2.0
    grad = cairo.LinearGradient(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half)
    grad.add_color_stop_rgb(0, *c0)
    grad.add_color_stop_rgb(1, *c1)
    ctx.rectangle(x, y, rw, rh)
    ctx.set_source(grad)
    ctx.fill()
    surface.flush()
    ref = np.ndarray((h, w, 4), np.uint8, surface.get_data(), 0, (surface.get_stride(), 4, 1))
    ref = ref[:, :, [2, 1, 0]].astype(int)
    inside = (slice(y + 1, y + rh - 1), slice(x + 1, x + rw - 1))
    print(int(np.abs(ours[inside] - ref[inside]).max()))


main()
