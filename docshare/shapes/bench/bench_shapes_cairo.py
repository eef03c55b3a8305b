"""Times pycairo filling and stroking (one pixel, antialiasing off) the
outlines of the 500 autoshapes PDShape_bench.cpp draws through the
renderer, onto a 1024 x 768 RGB image: ten kinds in turn in cells of 25
columns by 20 rows. Prints the mean seconds per iteration.
"""
import math
import time

import cairo

W, H = 1024, 768
K = 1.0 / 15


def outline(cr, kind, l, t, w, h):
    r, b = l + w, t + h

    def poly(pts):
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        cr.close_path()

    def ellipse_arc(cx, cy, rx, ry, a0, a1, negative=False):
        cr.save()
        cr.translate(cx, cy)
        cr.scale(rx, ry)
        (cr.arc_negative if negative else cr.arc)(0, 0, 1, a0, a1)
        cr.restore()

    if kind == 0:
        cr.rectangle(l, t, w, h)
    elif kind == 1:
        poly([(l + 0.25 * w, t), (r, t), (l + 0.75 * w, b), (l, b)])
    elif kind == 2:
        poly([(l + w / 2, t), (l, t + h / 2), (l + w / 2, b), (r, t + h / 2)])
    elif kind == 3:
        e = min(w, h) * 0.1667
        ellipse_arc(l + e, t + e, e, e, math.pi, 1.5 * math.pi)
        ellipse_arc(r - e, t + e, e, e, 1.5 * math.pi, 2 * math.pi)
        ellipse_arc(r - e, b - e, e, e, 0, 0.5 * math.pi)
        ellipse_arc(l + e, b - e, e, e, 0.5 * math.pi, math.pi)
        cr.close_path()
    elif kind == 4:
        d = min(w, h) * 0.25
        poly([(l + d, t), (r - d, t), (r, t + d), (r, b - d), (r - d, b), (l + d, b), (l, b - d), (l, t + d)])
    elif kind == 5:
        poly([(l, t), (l, b), (r, b)])
    elif kind == 6:
        ellipse_arc(l + w / 2, t + h / 2, w / 2, h / 2, 0, 2 * math.pi)
        cr.close_path()
    elif kind == 7:
        bolt = [(1 - 0.618, 0), (0.596, 0.281), (0.514, 0.314), (0.765, 0.556), (0.684, 0.596), (1, 1),
                (0.467, 0.693), (0.566, 0.645), (0.236, 0.452), (0.349, 0.387), (0, 0.177)]
        poly([(l + w * fx, t + h * fy) for fx, fy in bolt])
    elif kind == 8:
        e = min(w, h) * 0.1667
        ellipse_arc(l, t, e, e, 0.5 * math.pi, 0, negative=True)
        ellipse_arc(r, t, e, e, math.pi, 0.5 * math.pi, negative=True)
        ellipse_arc(r, b, e, e, 1.5 * math.pi, math.pi, negative=True)
        ellipse_arc(l, b, e, e, 2 * math.pi, 1.5 * math.pi, negative=True)
        cr.close_path()
    else:
        cx, cy = l + w / 2, t + h / 2
        cr.move_to(cx, cy)
        ellipse_arc(cx, cy, w / 2, h / 2, -0.5 * math.pi, 0)
        cr.close_path()


def shapes(cr):
    for i in range(500):
        l, t = (300 + (i % 25) * 600) * K, (300 + (i // 25) * 570) * K
        cr.new_path()
        outline(cr, i % 10, l, t, 450 * K, 420 * K)
        cr.set_source_rgb(40 / 255.0, 120 / 255.0, 220 / 255.0)
        cr.fill_preserve()
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(1)
        cr.stroke()


def mean(draw, n=20):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    draw(cr)
    start = time.perf_counter()
    for _ in range(n):
        draw(cr)
        surface.flush()
    return (time.perf_counter() - start) / n


print('%.9f' % mean(shapes))
