"""Draws with Pillow's ImageDraw what the annotation drawing test drew and
compares it with our picture (binary PPM): prints the number of pixels of
either picture whose colour the other has nowhere within one pixel.

  annot_pillow.py OURS.ppm
"""
import math
import sys

import numpy as np
from PIL import Image, ImageDraw

W, H = 320, 240
BACKGROUND = (200, 100, 50)
HIGHLIGHT = (100, 255, 255)


def arrow(p1, p2, length, width):
    # The arrow head at p2 as the annotation geometry gives it.
    x1, y1 = p1
    x2, y2 = p2
    d = math.hypot(x2 - x1, y2 - y1)
    length = min(length, d * 0.5)
    bx = int(x2 + (x1 - x2) * length / d)
    by = int(y2 + (y1 - y2) * length / d)
    ux, uy = x2 - bx, y2 - by
    px = int(ux * width / length + 0.5 + bx)
    py = int(uy * width / length + 0.5 + by)
    return [(bx + by - py, by - bx + px), (int(bx + 1.1 * ux + 0.5), int(by + 1.1 * uy + 0.5)),
            (bx - by + py, by + bx - px)]


ref = Image.new("RGB", (W, H), (255, 255, 255))
draw = ImageDraw.Draw(ref)
draw.rectangle([0, 180, W - 1, H - 1], fill=BACKGROUND)
# A line with both arrow heads, 2 pixels wide.
draw.line([(20, 30), (220, 130)], fill=(0, 0, 255), width=2)
draw.polygon(arrow((20, 30), (220, 130), 15, 3), fill=(0, 0, 255))
draw.polygon(arrow((220, 130), (20, 30), 15, 3), fill=(0, 0, 255))
# A rectangle given from its bottom-right corner, 1 pixel wide.
draw.rectangle([40, 140, 200, 170], outline=(255, 0, 0))
# A check mark turned by a quarter: (l + w/3, t), (l, t + h/2), (r, b).
draw.line([(260, 20), (240, 50), (300, 80)], fill=(0, 128, 0), width=1)
# The highlighter's AND over the coloured band.
anded = tuple(a & b for a, b in zip(BACKGROUND, HIGHLIGHT))
draw.line([(20, 210), (300, 210)], fill=anded, width=10)
for x in (20, 300):
    draw.ellipse([x - 5, 205, x + 5, 215], fill=anded)

ours = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.int32)
want = np.asarray(ref).astype(np.int32)


def unmatched(a, b):
    # Pixels of a whose colour b lacks in the 3 x 3 neighbourhood.
    pad = np.pad(b, ((1, 1), (1, 1), (0, 0)), mode="edge")
    found = np.zeros(a.shape[:2], dtype=bool)
    for dy in range(3):
        for dx in range(3):
            found |= np.all(pad[dy:dy + a.shape[0], dx:dx + a.shape[1]] == a, axis=2)
    return int(np.sum(~found))


print(unmatched(ours, want), unmatched(want, ours))
