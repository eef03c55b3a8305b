"""Compares the glyphs of action buttons drawn on Xvfb with Pillow filling
the same polygons.

  buttons_pillow.py OURS.ppm GLYPHS.txt R G B

GLYPHS.txt holds one button a line: the face rectangle (left top right
bottom, device pixels) and then polygons separated by '|', each a list of
x,y points (device pixels); a polygon of two points is the ellipse in that
rectangle. The polygons are filled 16 times larger and sampled as X's
polygon regions sample (at the integer points, half-open). The glyph of
ours is every pixel of the face that is not the fill colour R G B (the
glyph is drawn in darker shades of it, without outline). Each glyph must
overlap Pillow's polygons by 98 % (intersection over union). Prints the
overlap of each.
"""
import sys

import numpy as np
from PIL import Image, ImageDraw


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3][:w * h * 3], np.uint8).reshape(h, w, 3).astype(int)


S = 16


def main():
    ours = read_ppm(sys.argv[1])
    rgb = np.array([int(v) for v in sys.argv[3:6]])
    H, W = ours.shape[:2]
    ok = True
    for line in open(sys.argv[2]):
        face, *polys = line.strip().split('|')
        l, t, r, b = map(int, face.split())
        # Drawn 16 times larger and sampled where X's region scan sampled:
        # pixel (x, y) is in when the point (x, y) is, edges on the left and
        # top counting, on the right and bottom not (a sixteenth in).
        ref = Image.new('L', (W * S, H * S), 0)
        d = ImageDraw.Draw(ref)
        for poly in polys:
            pts = [tuple(S * int(v) for v in p.split(',')) for p in poly.split()]
            if len(pts) == 2:
                (x0, y0), (x1, y1) = pts
                # The ellipse painter's outline lies half a pixel up and
                # left of Pillow's ellipse of the same rectangle.
                h = S // 2
                d.ellipse([min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) - h, max(y0, y1) - h], fill=255)
            else:
                d.polygon(pts, fill=255)
        want = np.asarray(ref)[t * S + 1:b * S:S, l * S + 1:r * S:S] > 0
        area = ours[t:b, l:r]
        got = np.any(area != rgb, axis=-1)
        iou = np.sum(got & want) / max(1, np.sum(got | want))
        print('%.4f' % iou)
        ok = ok and iou >= 0.98
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
