"""Draws the outlines of braces with pycairo from their corner ellipses and
compares them with the outlines our painters laid down (recorded by
PDShapeOrder_test.cpp through the renderer's recording double).

  brace_outline_cairo.py CASE...

Each CASE is one argument:

  KIND,EW,EH,HEIGHT,X,Y,CX,CY,CENTX,CENTY,HFLIP,VFLIP;fill:X,Y,...;stroke:X,Y,...[;stroke:...]

KIND is 27 (double brace), 31 (single brace) or 131 (the single brace of
newer documents); EW, EH are the corner ellipse's width and height, HEIGHT
the point's distance from the top; X, Y, CX, CY the device box; CENTX,
CENTY its centre; the flips 0 or 1. The fill is the closed outline, the
strokes the open polylines (the double brace's two halves).

The reference is built about the centre exactly as the brace is defined:
hw = EW >> 1, hh = EH >> 1, X0 = round(-CX / 2) ..., the double brace's top
curl on the box X0 + hw, Y0, X0 + 2 EW - hw, Y0 + 2 hh from (X0 + EW, Y0)
to (X0 + hw, Y0 + hh) and its middle curl on X0 - hw, -2 hh, X0 + hw, 0
from (X0 + hw, -hh) to (X0, 0), mirrored into the four corners; the single
brace's four arcs, the lower half of the point ending at
e = Yt + EH + hh (Yt + hh for newer documents). Cairo draws every arc on
its ellipse (clockwise on the screen where the flag says so) and joins the
arcs with straight lines; the flips mirror the whole outline about the
centre.

Checks: every arc's end points are points of our outline, in order; every
point of ours lies within 1 pixel of cairo's outline flattened at 0.01
pixels and every point of that within 1 pixel of ours; filled without
antialiasing, our outline and cairo's overlap by 97 % (intersection over
union). Exit status 1 with a line per failed check.
"""
import math
import sys

import cairo
import numpy as np


def rnd(v):
    return int(v + 0.5) if v > 0 else -int(0.5 - v)


def parse(arg):
    parts = arg.split(';')
    head = [int(v) for v in parts[0].split(',')]
    fill, strokes = [], []
    for p in parts[1:]:
        name, values = p.split(':')
        v = [int(x) for x in values.split(',')] if values else []
        pts = list(zip(v[0::2], v[1::2]))
        if name == 'fill':
            fill = pts
        else:
            strokes.append(pts)
    return head, fill, strokes


# An arc: its ellipse box (l, t, r, b), start, end, clockwise on the screen.
def mirror_piece(piece, axis):
    out = []
    for (l, t, r, b), a, e, cw in piece:
        if axis == 'y':
            box, a, e = (l, -b, r, -t), (a[0], -a[1]), (e[0], -e[1])
        else:
            box, a, e = (-r, t, -l, b), (-a[0], a[1]), (-e[0], e[1])
        out.append((box, a, e, not cw))
    return out


def reverse_piece(piece):
    return [(box, e, a, not cw) for box, a, e, cw in reversed(piece)]


def frame(cx, cy):
    hx, hy = cx / 2.0, cy / 2.0
    return rnd(-hx), rnd(hx), rnd(-hy), rnd(hy)


def reference_arcs(kind, ew, eh, height, cx, cy, vflip):
    X0, X1, Y0, Y1 = frame(cx, cy)
    hw, hh = ew >> 1, eh >> 1
    if kind == 27:
        W = ew
        q = [((X0 + hw, Y0, X0 + 2 * W - hw, Y0 + 2 * hh), (X0 + W, Y0), (X0 + hw, Y0 + hh), False),
             ((X0 - hw, -2 * hh, X0 + hw, 0), (X0 + hw, -hh), (X0, 0), True)]
        out = list(q)
        piece = q
        for axis in ('y', 'x', 'y'):
            piece = reverse_piece(mirror_piece(piece, axis))
            out += piece
        return out
    t = cy - height if vflip else height
    yt = Y0 + t
    e = yt + hh if kind == 131 else yt + eh + hh
    return [((0, Y0, 2 * X1, Y0 + 2 * hh), (X1, Y0), (0, Y0 + hh), False),
            ((2 * X0, yt - 2 * hh, 0, yt), (0, yt - hh), (X0, yt), True),
            ((2 * X0, yt, 0, 2 * e - yt), (X0, yt), (0, e), True),
            ((0, Y1 - 2 * hh, 2 * X1, Y1), (0, Y1 - hh), (X1, Y1), False)]


def add_arc(ctx, arc):
    (l, t, r, b), a, e, cw = arc
    ox, oy = (l + r) / 2.0, (t + b) / 2.0
    rx, ry = (r - l) / 2.0, (b - t) / 2.0
    ta = math.atan2((a[1] - oy) / ry, (a[0] - ox) / rx)
    te = math.atan2((e[1] - oy) / ry, (e[0] - ox) / rx)
    ctx.save()
    ctx.translate(ox, oy)
    ctx.scale(rx, ry)
    if cw:
        ctx.arc(0, 0, 1, ta, te)
    else:
        ctx.arc_negative(0, 0, 1, ta, te)
    ctx.restore()


def placed(ctx, centre, hflip, vflip):
    ctx.identity_matrix()
    ctx.translate(centre[0], centre[1])
    ctx.scale(-1 if hflip else 1, -1 if vflip else 1)


def seg_distance(p, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    n = dx * dx + dy * dy
    k = 0.0 if n == 0 else max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - ay) * dy) / n))
    return math.hypot(p[0] - ax - k * dx, p[1] - ay - k * dy)


def polyline_distance(p, line):
    if len(line) == 1:
        return math.hypot(p[0] - line[0][0], p[1] - line[0][1])
    return min(seg_distance(p, line[i], line[i + 1]) for i in range(len(line) - 1))


def filled(points_or_arcs, w, h, draw):
    s = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
    ctx = cairo.Context(s)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    draw(ctx, points_or_arcs)
    ctx.identity_matrix()
    ctx.close_path()
    ctx.fill()
    s.flush()
    a = np.ndarray((h, s.get_stride()), np.uint8, s.get_data())[:, :w]
    return a > 0


def check(arg):
    head, fill, strokes = parse(arg)
    kind, ew, eh, height, x, y, cx, cy, centx, centy, hflip, vflip = head
    errors, measures = [], []
    arcs = reference_arcs(kind, ew, eh, height, cx, cy, vflip)

    def to_device(p):
        return (centx + (-p[0] if hflip else p[0]), centy + (-p[1] if vflip else p[1]))

    surface = cairo.ImageSurface(cairo.FORMAT_A8, 1, 1)
    ctx = cairo.Context(surface)
    ctx.set_tolerance(0.01)
    placed(ctx, (centx, centy), hflip, vflip)
    for arc in arcs:
        add_arc(ctx, arc)
    ctx.identity_matrix()
    ref = [p for k, p in ctx.copy_path_flat() if k != cairo.PATH_CLOSE_PATH]

    ours = [p for s in strokes for p in s]
    if not ours:
        return ['no outline stroked'], measures
    # The arcs' end points, in order along our strokes.
    at = 0
    for arc in arcs:
        for end in (arc[1], arc[2]):
            d = to_device(end)
            try:
                at = ours.index(d, at)
            except ValueError:
                errors.append('arc end %s (device %s) is not on our outline after point %d' % (end, d, at))
    far = max(polyline_distance(p, ref) for p in ours)
    measures.append('%.2f px' % far)
    if far > 1.0:
        errors.append('a point of ours is %.2f px from cairo\'s outline' % far)
    back = max(min(polyline_distance(p, s) for s in strokes) for p in ref)
    measures.append('%.2f px' % back)
    if back > 1.0:
        errors.append('cairo\'s outline passes %.2f px from ours' % back)

    w, h = x + cx + 4, y + cy + 4

    def draw_ref(c, a):
        placed(c, (centx, centy), hflip, vflip)
        for arc in a:
            add_arc(c, arc)

    def draw_ours(c, pts):
        c.move_to(*pts[0])
        for p in pts[1:]:
            c.line_to(*p)

    if not fill:
        errors.append('no fill')
    else:
        a = filled(arcs, w, h, draw_ref)
        b = filled(fill, w, h, draw_ours)
        iou = (a & b).sum() / max(1, (a | b).sum())
        measures.append('overlap %.3f' % iou)
        if iou < 0.97:
            errors.append('filled outlines overlap by %.3f' % iou)
    return errors, measures


def main():
    failed = False
    for arg in sys.argv[1:]:
        errors, measures = check(arg)
        label = arg.split(';')[0]
        for e in errors:
            print('%s: %s' % (label, e))
        failed = failed or bool(errors)
        if not errors:
            print('%s: matches (%s)' % (label, ', '.join(measures)))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
