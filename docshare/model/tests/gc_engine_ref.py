#!/usr/bin/python3
"""Reference pixels for the off-screen bitmap engine's tests, from numpy and
Pillow: prints how far our result lies from theirs.

  blend SRC DST RESULT ALPHA          -> max level difference
  rotate DRAWING BACKGROUND RESULT DEGREES R G B
                                      -> count of differing pixels
"""
import sys

import numpy as np
from PIL import Image


def load(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)


def blend(src, dst, result, alpha):
    s, d, r = load(src), load(dst), load(result)
    a = float(alpha)
    expected = s * (1.0 - a) + d * a
    print(int(np.abs(r - expected).max()))


def rotate(drawing, background, result, degrees, red, green, blue):
    mask = (int(red), int(green), int(blue))
    draw = Image.open(drawing).convert("RGB")
    back = load(background)
    # Pillow turns counter-clockwise for positive angles on a top-down image.
    rot = np.asarray(draw.rotate(float(degrees), expand=True, fillcolor=mask), dtype=np.int32)
    rh, rw = rot.shape[:2]
    bh, bw = back.shape[:2]
    ox = (bw - rw) // 2 if rw <= bw else 0
    oy = (bh - rh) // 2 if rh <= bh else 0
    cw, ch = min(rw, bw), min(rh, bh)
    out = back.copy()
    part = rot[:ch, :cw]
    keep = np.any(part != np.array(mask), axis=2)
    region = out[oy:oy + ch, ox:ox + cw]
    region[keep] = part[keep]
    r = load(result)
    print(int(np.any(r != out, axis=2).sum()))


if __name__ == "__main__":
    {"blend": blend, "rotate": rotate}[sys.argv[1]](*sys.argv[2:])
