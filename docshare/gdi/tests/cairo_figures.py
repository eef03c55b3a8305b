"""Draws the drawing tests' figures with cairo, antialiasing off, and
compares them with the masks the X drawing produced.

Usage: cairo_figures.py FIGURE MASKFILE. The mask file holds one byte per
pixel of a 200 x 200 picture, 1 where the X drawing painted. The drawing
passes when at most 1 % of the figure's pixels differ and every differing
pixel lies on an edge of the cairo figure (its 3 x 3 neighbourhood holds
both painted and unpainted pixels).
"""
import sys

import cairo
import numpy as np

SIZE = 200


def flatten(p0, p1, p2, p3, n=10):
    """A cubic Bezier segment as the GDI emulation draws it: n points at
    equal steps of t, each coordinate truncated toward zero."""
    out = [p0]
    for i in range(1, n):
        t = i / (n - 1)
        u = 1 - t
        a, b, c, d = u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t
        out.append(tuple(int(a * p0[k] + b * p1[k] + c * p2[k] + d * p3[k]) for k in (0, 1)))
    return out


def centred(cr):
    """Lines, arcs and polygon regions of X take an integer coordinate as
    the middle of its pixel."""
    cr.translate(0.5, 0.5)


def polyline(cr):
    centred(cr)
    cr.set_line_width(5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.move_to(20, 20)
    for x, y in [(180, 40), (100, 180), (30, 120)]:
        cr.line_to(x, y)
    cr.stroke()


def bezier(cr):
    cr.set_line_width(5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    centred(cr)
    cr.move_to(20, 100)
    for x, y in flatten((20, 100), (60, 10), (140, 190), (180, 100))[1:]:
        cr.line_to(x, y)
    cr.stroke()


def ellipse(cr):
    centred(cr)
    cr.save()
    cr.translate(30 + 70, 40 + 55)
    cr.scale(70, 55)
    cr.arc(0, 0, 1, 0, 2 * np.pi)
    cr.restore()
    cr.fill()


def roundrect(cr):
    left, top, right, bottom, ew, eh = 20, 30, 180, 170, 40, 30
    rx, ry = ew / 2.0, eh / 2.0
    cr.new_path()
    for cx, cy, a0 in [(right - rx, top + ry, -np.pi / 2), (right - rx, bottom - ry, 0),
                       (left + rx, bottom - ry, np.pi / 2), (left + rx, top + ry, np.pi)]:
        cr.save()
        cr.translate(cx, cy)
        cr.scale(rx, ry)
        cr.arc(0, 0, 1, a0, a0 + np.pi / 2)
        cr.restore()
    cr.close_path()
    cr.fill()


def frame(cr):
    cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    cr.rectangle(20, 20, 100, 50)
    cr.rectangle(22, 23, 96, 44)
    cr.fill()


def pathfill(cr):
    centred(cr)
    cr.move_to(30, 30)
    cr.line_to(170, 40)
    for x, y in flatten((170, 40), (190, 120), (100, 190), (40, 150))[1:]:
        cr.line_to(x, y)
    cr.close_path()
    cr.fill()


FIGURES = {'polyline': polyline, 'bezier': bezier, 'ellipse': ellipse, 'roundrect': roundrect, 'frame': frame,
           'pathfill': pathfill}


def main(name, path):
    surface = cairo.ImageSurface(cairo.FORMAT_A8, SIZE, SIZE)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    cr.set_source_rgba(0, 0, 0, 1)
    FIGURES[name](cr)
    surface.flush()
    stride = surface.get_stride()
    theirs = np.frombuffer(surface.get_data(), np.uint8).reshape(SIZE, stride)[:, :SIZE] > 127
    ours = np.fromfile(path, np.uint8).reshape(SIZE, SIZE) > 0

    padded = np.pad(theirs, 1, mode='edge')
    window = [padded[1 + dy:1 + dy + SIZE, 1 + dx:1 + dx + SIZE] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    edges = np.logical_or.reduce(window) & ~np.logical_and.reduce(window)
    differ = ours != theirs
    figure = ours | theirs
    share = differ.sum() / max(figure.sum(), 1)
    inner = differ & ~edges
    print('%s: %d of %d figure pixels differ (%.2f %%), %d away from an edge'
          % (name, differ.sum(), figure.sum(), 100 * share, inner.sum()))
    if figure.sum() == 0:
        return 1
    return 0 if share <= 0.01 and inner.sum() == 0 else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
