"""Draws with pycairo, antialiasing off, the page of autoshapes that
PDPptPage_test.cpp draws into its snapshot, from the same twip geometry at
the screen's pixels per twip, and compares the two pictures colour by
colour.

  render_page_cairo.py OURS.ppm KX KY

Places and sizes convert as the renderer converts them: a position rounded
half away from zero, a size truncated after adding a half. Rectangles are
filled as X fills a box (pixel corners); outlines, ellipses and turned
polygons take an integer coordinate as the middle of its pixel, as X does,
and X's spans include their left and top ends and leave out their right
and bottom ones: cairo samples the middle of a pixel, so its shapes move by
a hair under half a pixel (as cairo_figures.centred moves them by half)
and a sample on an edge falls as X's does. Rectangles must match exactly;
every other shape must overlap its reference by 99 % (intersection over
union; the outline 90 %) with every differing pixel on an edge of the
reference.
"""
import math
import sys

import cairo
import numpy as np

W, H = 480, 360


def centred(cr):
    """Integer coordinates in the middle of their pixels, ties as X breaks them."""
    cr.translate(0.5 - 1 / 256.0, 0.5 - 1 / 256.0)


def rnd(v):
    return int(v + 0.5) if v > 0 else -int(0.5 - v)


class Page:
    def __init__(self, kx, ky):
        self.kx, self.ky = kx, ky

    def box(self, pos, size):
        """The shape's box in pixels: left, top, right, bottom."""
        l, t = rnd(pos[0] * self.kx), rnd(pos[1] * self.ky)
        return l, t, l + int(abs(size[0]) * self.kx + 0.5), t + int(abs(size[1]) * self.ky + 0.5)

    def centre(self, pos, size):
        return rnd((pos[0] + size[0] // 2) * self.kx), rnd((pos[1] + size[1] // 2) * self.ky)


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3], np.uint8).reshape(h, w, 3).astype(int)


def draw(page):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    # Curves flattened finer than the shift of the samples.
    cr.set_tolerance(0.001)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()

    def rect(b, rgb, alpha=1.0):
        cr.save()
        cr.rectangle(b[0], b[1], b[2] - b[0], b[3] - b[1])
        cr.set_source_rgba(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, alpha)
        cr.fill()
        cr.restore()

    def polygon(pts, rgb):
        cr.save()
        centred(cr)
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        cr.close_path()
        cr.set_source_rgb(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0)
        cr.fill()
        cr.restore()

    # The red rectangle over its shadow, 90 twips off; half black inside it.
    red = page.box((600, 450), (1800, 1200))
    dx, dy = rnd(90 * page.kx), rnd(90 * page.ky)
    rect((red[0] + dx, red[1] + dy, red[2] + dx, red[3] + dy), (128, 128, 128))
    rect(red, (255, 0, 0))
    rect(page.box((1200, 1200), (1200, 300)), (0, 0, 0), 0.5)
    # The ellipse.
    l, t, r, b = page.box((3300, 300), (3300, 2400))
    cr.save()
    centred(cr)
    cr.translate((l + r) / 2.0, (t + b) / 2.0)
    cr.scale((r - l) / 2.0, (b - t) / 2.0)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    cr.set_source_rgb(0, 1, 0)
    cr.fill()
    # The diamond through the middles of its box's sides.
    l, t, r, b = page.box((600, 2700), (1500, 1200))
    mx, my = l + (r - l) // 2, t + (b - t) // 2
    polygon([(mx, t), (r, my), (mx, b), (l, my)], (0, 0, 255))
    # The rectangle turned by 300 tenths of a degree about its centre.
    l, t, r, b = page.box((2700, 3600), (1200, 900))
    cx, cy = page.centre((2700, 3600), (1200, 900))
    a = float(np.float32(300 * 0.00174533))
    turned = [(rnd(cx + (x - cx) * math.cos(a) - (y - cy) * math.sin(a)),
               rnd(cy + (x - cx) * math.sin(a) + (y - cy) * math.cos(a)))
              for x, y in [(l, t), (l, b), (r, b), (r, t)]]
    polygon(turned, (255, 255, 0))
    # The outline, 45 twips wide, round joins as X's wide lines.
    l, t, r, b = page.box((4800, 3900), (900, 900))
    cr.save()
    centred(cr)
    cr.set_line_width(rnd(45 * page.kx))
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.rectangle(l, t, r - l, b - t)
    cr.set_source_rgb(0, 0, 0)
    cr.stroke()
    cr.restore()
    surface.flush()
    data = np.frombuffer(surface.get_data(), np.uint8).reshape(H, surface.get_stride())[:, :W * 4]
    bgra = data.reshape(H, W, 4).astype(int)
    return np.stack([bgra[:, :, 2], bgra[:, :, 1], bgra[:, :, 0]], axis=2)


def mask(img, rgb, tol):
    return np.all(np.abs(img - np.array(rgb)) <= tol, axis=2)


def edges(m):
    padded = np.pad(m, 1, mode='edge')
    window = [padded[1 + dy:1 + dy + m.shape[0], 1 + dx:1 + dx + m.shape[1]]
              for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    return np.logical_or.reduce(window) & ~np.logical_and.reduce(window)


def main(ours_path, kx, ky):
    ours = read_ppm(ours_path)
    ref = draw(Page(float(kx), float(ky)))
    # Colour, tolerance, exact or the overlap it needs.
    classes = [('red', (255, 0, 0), 0, None), ('shadow', (128, 128, 128), 0, None),
               ('half black on red', (127, 0, 0), 1, None), ('ellipse', (0, 255, 0), 0, 0.99),
               ('diamond', (0, 0, 255), 0, 0.99), ('turned', (255, 255, 0), 0, 0.99),
               ('outline', (0, 0, 0), 0, 0.90)]
    failed = False
    for name, rgb, tol, need in classes:
        a, b = mask(ours, rgb, tol), mask(ref, rgb, tol)
        union = (a | b).sum()
        iou = (a & b).sum() / union if union else 0.0
        off_edge = ((a != b) & ~edges(b)).sum()
        ok = b.sum() > 0 and (np.array_equal(a, b) if need is None else iou >= need and off_edge == 0)
        print('%-18s %5d px, ours %5d, overlap %.4f, %d differing off an edge%s'
              % (name, b.sum(), a.sum(), iou, off_edge, '' if ok else '  FAILED'))
        failed = failed or not ok
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:4]))
