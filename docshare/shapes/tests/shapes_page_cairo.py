"""Fills with pycairo, antialiasing off, the outlines of the autoshapes
that PDShapePage_test.cpp draws through its page, worked out here from the
shapes' definitions, and compares each colour with ours.

  shapes_page_cairo.py OURS.ppm KX KY [silhouettes | freeforms | older | callout | arrows | striped]

The second page (silhouettes) holds shapes built about their centre of
rotation with shaded faces; there every pixel a shape paints counts, in
the box of the shape widened by three pixels.

The callout page holds a bordered line callout: its box, outline and
leader are compared as one silhouette, its fill by colour and its leader
outside the box pixel for pixel within one pixel.

The arrows page holds a right arrow, a 5-point and an 8-point star,
explosion 1 and a quad arrow callout, compared as the first page.

The striped page holds striped right arrows with an extended shadow of
the perspective kind, without shadow and with an inner shadow: the first
two are their stripes and body alone, the third is shaded inside only.

The third page (freeforms) holds two rings of nested squares filled
even-odd, the second mirrored about its box's centre; the older page one
freeform of a straight side and a cubic.

Boxes convert as the renderer converts them (position rounded half away
from zero, size truncated after adding a half). Integer coordinates are
the middles of their pixels as in X; cairo samples pixel middles, so the
shapes move by a hair under half a pixel. Each shape must overlap its
reference by 98 % (intersection over union; the donut's thin ring 95 %)
with every differing pixel on an edge of the reference; the shape
recorded without its adjust value must not be drawn at all.
"""
import math
import sys

import cairo
import numpy as np

W, H = 400, 300


def rnd(v):
    return int(v + 0.5) if v > 0 else -int(0.5 - v)


def box(k, pos, size):
    l, t = rnd(pos[0] * k[0]), rnd(pos[1] * k[1])
    return l, t, l + int(size[0] * k[0] + 0.5), t + int(size[1] * k[1] + 0.5)


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3], np.uint8).reshape(h, w, 3).astype(int)


def f32(v):
    return float(np.float32(v))


def blank(w=W, h=H):
    """A white surface without antialiasing, integer coordinates in the
    middles of their pixels (ties as X breaks them)."""
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    cr.set_tolerance(0.001)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.translate(0.5 - 1 / 256.0, 0.5 - 1 / 256.0)
    return surface, cr


def fill_polygon(cr, pts, rgb):
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    cr.close_path()
    cr.set_source_rgb(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0)
    cr.fill()


def rgb_of(surface):
    """The surface's pixels as rows of red, green and blue."""
    surface.flush()
    w, h = surface.get_width(), surface.get_height()
    data = np.frombuffer(surface.get_data(), np.uint8).reshape(h, surface.get_stride())[:, :w * 4]
    bgra = data.reshape(h, w, 4).astype(int)
    return np.stack([bgra[:, :, 2], bgra[:, :, 1], bgra[:, :, 0]], axis=2)


def draw(k):
    surface, cr = blank()

    def fill(rgb):
        cr.set_source_rgb(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0)
        cr.fill()

    def polygon(pts, rgb):
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        cr.close_path()
        fill(rgb)

    def quarter(cx, cy, rx, ry, a0, a1):
        cr.save()
        cr.translate(cx, cy)
        cr.scale(rx, ry)
        cr.arc(0, 0, 1, a0, a1)
        cr.restore()

    # Rectangle and the plaque whose first value is not above 0.01.
    for pos, size, rgb in [((300, 300), (1200, 900), (255, 0, 0)), ((300, 2850), (1200, 1200), (128, 0, 0))]:
        l, t, r, b = box(k, pos, size)
        polygon([(l, t), (l, b), (r, b), (r, t)], rgb)
    # Parallelogram, a0 = 0.25.
    l, t, r, b = box(k, (1800, 300), (1500, 900))
    w, a = r - l, f32(0.25)
    polygon([(rnd(l + w * a), t), (r, t), (rnd(l + w * (1 - a)), b), (l, b)], (0, 255, 0))
    # Diamond.
    l, t, r, b = box(k, (3600, 300), (1500, 900))
    mx, my = (l + r) >> 1, (t + b) >> 1
    polygon([(mx, t), (l, my), (mx, b), (r, my)], (0, 0, 255))
    # Rounded rectangle: corner ellipses of round(2 min(w, h) a0) pixels.
    l, t, r, b = box(k, (300, 1500), (1500, 900))
    e = rnd(2 * min(r - l, b - t) * f32(0.1667)) / 2.0
    quarter(l + e, t + e, e, e, math.pi, 1.5 * math.pi)
    quarter(r - e, t + e, e, e, 1.5 * math.pi, 2 * math.pi)
    quarter(r - e, b - e, e, e, 0, 0.5 * math.pi)
    quarter(l + e, b - e, e, e, 0.5 * math.pi, math.pi)
    cr.close_path()
    fill((255, 255, 0))
    # Ellipse.
    l, t, r, b = box(k, (2100, 1500), (1500, 1050))
    quarter((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0, 0, 2 * math.pi)
    fill((255, 0, 255))
    # Pie from 90 degrees (top) clockwise to 0 (right): the upper right quarter.
    l, t, r, b = box(k, (3900, 1500), (1500, 1200))
    cx, cy = (l + r) / 2.0, (t + b) / 2.0
    cr.move_to(cx, cy)
    quarter(cx, cy, (r - l) / 2.0, (b - t) / 2.0, -0.5 * math.pi, 0)
    cr.close_path()
    fill((0, 255, 255))
    # Right triangle, right angle bottom left.
    l, t, r, b = box(k, (1800, 2850), (1200, 1200))
    polygon([(l, t), (l, b), (r, b)], (0, 0, 128))
    # Lightning bolt.
    l, t, r, b = box(k, (3300, 2850), (1500, 1500))
    bolt = [(1 - 0.618, 0), (0.596, 0.281), (0.514, 0.314), (0.765, 0.556), (0.684, 0.596), (1, 1),
            (0.467, 0.693), (0.566, 0.645), (0.236, 0.452), (0.349, 0.387), (0, 0.177)]
    polygon([(rnd(l + (r - l) * f32(fx)), rnd(t + (b - t) * f32(fy))) for fx, fy in bolt], (0, 128, 0))
    return rgb_of(surface)


def centre(k, pos, size):
    return rnd((pos[0] + size[0] // 2) * k[0]), rnd((pos[1] + size[1] // 2) * k[1])


SILHOUETTES = [('can', (300, 300), (1200, 1500), 0.25), ('cube', (1800, 300), (1500, 1200), 0.25),
               ('bevel', (3600, 300), (1500, 1200), 0.125), ('double bracket', (2100, 2250), (1500, 1200), 0.1667),
               ('plaque', (3900, 2250), (1500, 1200), 0.1667), ('delay', (300, 2250), (1500, 1200), 0),
               ('donut', (2100, 3600), (1200, 750), 0.25), ('folded corner', (300, 3600), (1500, 750), 0.5)]


def draw_silhouettes(k):
    """One image per shape, the shape black on white, about its centre;
    the shaded face of the folded corner on an image of its own."""
    images = []
    faces = {}
    for name, pos, size, a0 in SILHOUETTES:
        surface, cr = blank()
        cx, cy = centre(k, pos, size)
        cr.translate(cx, cy)
        cr.set_source_rgb(0, 0, 0)
        l, t, r, b = box(k, pos, size)
        w, h = r - l, b - t
        hx, hy = w / 2.0, h / 2.0
        X0, X1, Y0, Y1 = rnd(-hx), rnd(hx), rnd(-hy), rnd(hy)
        a = f32(a0)

        def ell(x0, y0, x1, y1, a_from, a_to, negative=False):
            cr.save()
            cr.translate((x0 + x1) / 2.0, (y0 + y1) / 2.0)
            cr.scale(max(abs(x1 - x0), 1e-9) / 2.0, max(abs(y1 - y0), 1e-9) / 2.0)
            (cr.arc_negative if negative else cr.arc)(0, 0, 1, a_from, a_to)
            cr.restore()

        if name == 'can':
            yt, yb = rnd((0.5 * a - 0.5) * h), rnd((-0.5 * a + 0.5) * h)
            ell(X0, Y0, X1, 2 * yt - Y0, 0, 2 * math.pi)
            cr.fill()
            cr.move_to(X0, yt)
            ell(X0, 2 * yb - Y1, X1, Y1, math.pi, 0, negative=True)
            cr.line_to(X1, yt)
            cr.close_path()
        elif name == 'cube':
            d = rnd(min(w, h) * a)
            pts = [(rnd(d - hx), Y0), (X0, rnd(d - hy)), (X0, Y1), (rnd(hx - d), Y1), (X1, rnd(hy - d)), (X1, Y0)]
            cr.move_to(*pts[0])
            for p in pts[1:]:
                cr.line_to(*p)
            cr.close_path()
        elif name == 'donut':
            cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
            ell(X0, Y0, X1, Y1, 0, 2 * math.pi)
            cr.close_path()
            il, it = rnd(l + w * a) - l + X0, rnd(t + h * a) - t + Y0
            ir, ib = rnd(l + w * (1 - a)) - l + X0, rnd(t + h * (1 - a)) - t + Y0
            cr.new_sub_path()
            ell(il, it, ir, ib, 0, 2 * math.pi)
            cr.close_path()
        elif name == 'delay':
            w2, h2 = rnd(0.5 * w), rnd(0.5 * h)
            cr.move_to(0, -h2)
            ell(-w2, -h2, w2, h2, -0.5 * math.pi, 0.5 * math.pi)
            cr.line_to(-w2, h2)
            cr.line_to(-w2, -h2)
            cr.close_path()
        elif name == 'folded corner':
            # The body with its bottom right corner cut, and the fold through
            # its five points (fitted by a curve in ours, straight here).
            s2, s3 = (rnd((a - 0.5) * w), Y1), (X1, rnd((a - 0.5) * h))
            for p in [(X0, Y0), (X0, Y1), s2, s3, (X1, Y0)]:
                cr.line_to(*p)
            cr.close_path()
            cr.fill()
            fold = [(rnd((-0.74 * (1 - a) + 0.5) * w), rnd((a - 0.4714) * h)),
                    (rnd((-0.6171 * (1 - a) + 0.5) * w), rnd((a - 0.4357) * h)),
                    (rnd((-0.4829 * (1 - a) + 0.5) * w), rnd((a - 0.4271) * h)),
                    (rnd((-0.2486 * (1 - a) + 0.5) * w), rnd((a - 0.45) * h)), s3]
            cr.move_to(*s2)
            for p in fold:
                cr.line_to(*p)
            cr.close_path()
            face, fcr = blank()
            fcr.translate(cx, cy)
            fcr.set_source_rgb(0, 0, 0)
            fcr.move_to(*s2)
            for p in fold:
                fcr.line_to(*p)
            fcr.close_path()
            fcr.fill()
            face.flush()
            fdata = np.frombuffer(face.get_data(), np.uint8).reshape(H, face.get_stride())[:, :W * 4]
            faces[name] = fdata.reshape(H, W, 4)[:, :, 0] == 0
        elif name == 'bevel':
            cr.move_to(X0, Y0)
            for p in [(X0, Y1), (X1, Y1), (X1, Y0)]:
                cr.line_to(*p)
            cr.close_path()
        else:
            e = 2 * rnd(min(w, h) * a)
            hw, hh = e >> 1, e >> 1
            if name == 'double bracket':
                ell(X0, Y0, X0 + 2 * hw, Y0 + 2 * hh, math.pi, 1.5 * math.pi)
                ell(X1 - 2 * hw, Y0, X1, Y0 + 2 * hh, 1.5 * math.pi, 2 * math.pi)
                ell(X1 - 2 * hw, Y1 - 2 * hh, X1, Y1, 0, 0.5 * math.pi)
                ell(X0, Y1 - 2 * hh, X0 + 2 * hw, Y1, 0.5 * math.pi, math.pi)
            else:
                ell(X0 - hw, Y0 - hh, X0 + hw, Y0 + hh, 0, 0.5 * math.pi)
                ell(X0 - hw, Y1 - hh, X0 + hw, Y1 + hh, -0.5 * math.pi, 0)
                ell(X1 - hw, Y1 - hh, X1 + hw, Y1 + hh, math.pi, 1.5 * math.pi)
                ell(X1 - hw, Y0 - hh, X1 + hw, Y0 + hh, 0.5 * math.pi, math.pi)
            cr.close_path()
        cr.fill()
        surface.flush()
        data = np.frombuffer(surface.get_data(), np.uint8).reshape(H, surface.get_stride())[:, :W * 4]
        images.append((name, (l - 3, t - 3, r + 3, b + 3), data.reshape(H, W, 4)[:, :, 0] == 0, faces.get(name)))
    return images


def silhouettes(ours, k):
    failed = False
    painted = np.any(ours != 255, axis=2)
    for name, (l, t, r, b), ref, face in draw_silhouettes(k):
        region = np.zeros_like(ref)
        region[max(t, 0):b, max(l, 0):r] = True
        a, b_ = painted & region, ref & region
        union = (a | b_).sum()
        iou = (a & b_).sum() / union if union else 0.0
        off_edge = ((a != b_) & ~edges(b_)).sum()
        # A ring has two edges for its area: its overlap is held to 95 %, with
        # every differing pixel on an edge like the others.
        ok = b_.sum() > 0 and iou >= (0.95 if name == 'donut' else 0.98) and off_edge == 0
        print('%-20s %5d px, ours %5d, overlap %.4f, %d differing off an edge%s'
              % (name, b_.sum(), a.sum(), iou, off_edge, '' if ok else '  FAILED'))
        failed = failed or not ok
        if face is not None:
            # The fold, in a shade of the fill: every pixel of the shape
            # neither white nor the fill's own colour. Ours bends through
            # the fold's points where the reference runs straight: a
            # differing pixel may lie two pixels off the reference's edge.
            shaded = a & ~mask(ours, (200, 100, 50))
            union = (shaded | face).sum()
            iou = (shaded & face).sum() / union if union else 0.0
            near = edges(face)
            near = near | edges(near)
            off_edge = ((shaded != face) & ~near).sum()
            ok = face.sum() > 0 and iou >= 0.9 and off_edge == 0
            print('%-20s %5d px, ours %5d, overlap %.4f, %d differing off an edge%s'
                  % (name + ' fold', face.sum(), shaded.sum(), iou, off_edge, '' if ok else '  FAILED'))
            failed = failed or not ok
    return 1 if failed else 0


def freeforms(ours, k):
    """Two rings of nested squares (page twips), the second mirrored about
    its box's centre; the path without fill must not be painted. A hole
    painted over would cost a ring a sixth of its overlap."""
    surface, cr = blank()
    cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)

    def px(x, y):
        return rnd(x * k[0]), rnd(y * k[1])

    def ring(dx, rgb, mirror_about=None):
        for sq in [((600, 600), (3000, 2400)), ((1200, 1050), (2100, 1800))]:
            (l, t), (r, b) = px(sq[0][0] + dx, sq[0][1]), px(sq[1][0] + dx, sq[1][1])
            pts = [(l, t), (r, t), (r, b), (l, b)]
            if mirror_about is not None:
                pts = [(2 * mirror_about - x, y) for x, y in pts]
            cr.move_to(*pts[0])
            for p in pts[1:]:
                cr.line_to(*p)
            cr.close_path()
        cr.set_source_rgb(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0)
        cr.fill()

    ring(0, (0, 0, 255))
    ring(2700, (0, 255, 0), mirror_about=rnd((3300 + 2400 // 2) * k[0]))
    ref = rgb_of(surface)
    failed = compare(ours, ref, [('ring', (0, 0, 255)), ('flipped ring', (0, 255, 0))])
    stray = mask(ours, (255, 0, 0)).sum()
    print('path without fill: %d px%s' % (stray, '' if stray == 0 else '  FAILED'))
    return 1 if failed or stray else 0


def older(ours, k):
    """The older document's freeform: from the first point straight to the
    second, a cubic through the third and fourth to the fifth, closed."""
    surface, cr = blank()
    p = [(rnd(x * k[0]), rnd(y * k[1])) for x, y in [(600, 600), (3600, 600), (4500, 2400), (1500, 3900), (600, 2400)]]
    cr.move_to(*p[0])
    cr.line_to(*p[1])
    cr.curve_to(*p[2], *p[3], *p[4])
    cr.close_path()
    cr.set_source_rgb(0, 0, 1)
    cr.fill()
    ref = rgb_of(surface)
    return 1 if compare(ours, ref, [('older freeform', (0, 0, 255))]) else 0


def callout(ours, k):
    """The bordered line callout: its box (red, outlined in black) and its
    leader (black) from (l, t + h/2) to (l - 0.75 w, t + 1.5 h)."""
    l, t, r, b = box(k, (1500, 1500), (1500, 900))
    w, h = r - l, b - t
    p0 = (l + rnd(w * f32(0)), t + rnd(h * f32(0.5)))
    p1 = (l + rnd(w * f32(-0.75)), t + rnd(h * f32(1.5)))
    surface, cr = blank()
    cr.set_source_rgb(0, 0, 0)
    cr.set_line_width(1)
    cr.move_to(*p0)
    cr.line_to(*p1)
    cr.stroke()
    surface.flush()
    data = np.frombuffer(surface.get_data(), np.uint8).reshape(H, surface.get_stride())[:, :W * 4]
    leader = data.reshape(H, W, 4)[:, :, 0] == 0
    inside = np.zeros((H, W), bool)
    inside[t:b + 1, l:r + 1] = True
    painted = np.any(ours != 255, axis=2)
    failed = False
    # The whole callout: the box with its outline on its four sides (the
    # right and bottom ones a pixel past the fill), and the leader.
    ref = inside | leader
    union = (painted | ref).sum()
    iou = (painted & ref).sum() / union
    off_edge = ((painted != ref) & ~edges(ref)).sum()
    ok = iou >= 0.98 and off_edge == 0
    print('%-20s %5d px, ours %5d, overlap %.4f, %d differing off an edge%s'
          % ('callout', ref.sum(), painted.sum(), iou, off_edge, '' if ok else '  FAILED'))
    failed = failed or not ok
    # The box's fill: inside its outline.
    fill = np.zeros((H, W), bool)
    fill[t + 1:b, l + 1:r] = True
    failed = compare(ours, np.where(fill[:, :, None], np.array([255, 0, 0]), 255), [('callout box', (255, 0, 0))]) \
        or failed
    # The leader outside the box: every pixel of ours within a pixel of the
    # reference line and the other way round.
    ours_leader = mask(ours, (0, 0, 0)) & ~inside
    ref_leader = leader & ~inside
    near_ref, near_ours = ref_leader | edges(ref_leader), ours_leader | edges(ours_leader)
    stray, missed = (ours_leader & ~near_ref).sum(), (ref_leader & ~near_ours).sum()
    ok = ref_leader.sum() > 20 and stray == 0 and missed == 0
    print('%-20s %5d px, ours %5d, %d of ours off it, %d of it missed%s'
          % ('leader', ref_leader.sum(), ours_leader.sum(), stray, missed, '' if ok else '  FAILED'))
    return 1 if failed or not ok else 0


def compare(ours, ref, classes):
    """Each colour's overlap with the reference, 98 % at least, every
    differing pixel on an edge of the reference; True when one fails."""
    failed = False
    for name, rgb in classes:
        a, b = mask(ours, rgb), mask(ref, rgb)
        union = (a | b).sum()
        iou = (a & b).sum() / union if union else 0.0
        off_edge = ((a != b) & ~edges(b)).sum()
        ok = b.sum() > 0 and iou >= 0.98 and off_edge == 0
        print('%-20s %5d px, ours %5d, overlap %.4f, %d differing off an edge%s'
              % (name, b.sum(), a.sum(), iou, off_edge, '' if ok else '  FAILED'))
        failed = failed or not ok
    return failed


def mask(img, rgb):
    return np.all(img == np.array(rgb), axis=2)


def edges(m):
    padded = np.pad(m, 1, mode='edge')
    window = [padded[1 + dy:1 + dy + m.shape[0], 1 + dx:1 + dx + m.shape[1]]
              for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    return np.logical_or.reduce(window) & ~np.logical_and.reduce(window)


ARROW_CLASSES = [('right arrow', (255, 0, 0)), ('5-point star', (0, 255, 0)), ('explosion 1', (0, 0, 255)),
                 ('quad arrow callout', (255, 0, 255)), ('8-point star', (0, 128, 128))]


def arrows(ours, k):
    """Block arrows, stars, an explosion and an arrow callout, their
    outlines worked out here from the shapes' definitions: fractions of the
    box rounded half away from zero, star points truncated."""
    surface, cr = blank()

    def polygon(pts, rgb):
        fill_polygon(cr, pts, rgb)

    def frame(pos, size):
        l, t, r, b = box(k, pos, size)
        w, h = r - l, b - t
        return l, t, r, b, w, h, (lambda f: rnd(l + w * f)), (lambda f: rnd(t + h * f))

    l, t, r, b, w, h, X, Y = frame((300, 300), (1500, 900))
    a0, a1 = f32(0.5), f32(0.25)
    cy = t + (h >> 1)
    polygon([(l, Y(a1)), (X(a0), Y(a1)), (X(a0), t), (r, cy), (X(a0), b), (X(a0), Y(1 - a1)), (l, Y(1 - a1))],
            ARROW_CLASSES[0][1])

    l, t, r, b, w, h, X, Y = frame((2100, 300), (1500, 1500))
    g, rest = f32(0.618), f32(1 - f32(0.618))
    hw, cx = w >> 1, l + (w >> 1)
    y1 = Y(rest)
    polygon([(cx, t), (X(g), y1), (r, y1), (rnd(r - g * hw), Y(g)), (rnd(r - rest * hw), b),
             (cx, y1 + rnd(g * (b - y1))), (rnd(l + rest * hw), b), (rnd(l + g * hw), Y(g)), (l, y1), (X(rest), y1)],
            ARROW_CLASSES[1][1])

    l, t, r, b, w, h, X, Y = frame((3900, 300), (1500, 1500))
    burst = [(0.0163, 0.1071), (0.337, 0.2857), (0.3858, 0.1071), (None, 0.2678), (0.6739, 0), (0.6521, 0.25),
             (0.8478, 0.2053), (0.7771, 0.3393), (0.9783, 0.375), (0.8152, 0.4821), (1, 0.6071), (0.7826, 0.6),
             (0.8424, 0.8393), (0.6521, 0.6785), (0.6141, 0.9107), (0.4891, 0.6964), (0.3913, 1), (0.3586, 0.7142),
             (0.2174, 0.8214), (0.2608, 0.6428), (0, 0.6785), (0.1739, 0.5446), (0, 0.3928), (0.2174, 0.3571)]
    polygon([(l + (w >> 1) if fx is None else X(f32(fx)), Y(f32(fy))) for fx, fy in burst], ARROW_CLASSES[2][1])

    l, t, r, b, w, h, X, Y = frame((300, 1800), (1500, 1500))
    q0, q1, q2, q3 = f32(0.3), f32(0.25), f32(0.12), f32(0.4)
    cx, cy = l + (w >> 1), t + (h >> 1)
    top = [(cx, t), (X(1 - q1), Y(q2)), (X(1 - q3), Y(q2)), (X(1 - q3), Y(q0)), (X(1 - q0), Y(q0))]
    quad = [(cx, t), (X(1 - q1), Y(q2)), (X(1 - q3), Y(q2)), (X(1 - q3), Y(q0)), (X(1 - q0), Y(q0)),
            (X(1 - q0), Y(q3)), (X(1 - q2), Y(q3)), (X(1 - q2), Y(q1)), (r, cy), (X(1 - q2), Y(1 - q1)),
            (X(1 - q2), Y(1 - q3)), (X(1 - q0), Y(1 - q3)), (X(1 - q0), Y(1 - q0)), (X(1 - q3), Y(1 - q0)),
            (X(1 - q3), Y(1 - q2)), (X(1 - q1), Y(1 - q2)), (cx, b), (X(q1), Y(1 - q2)), (X(q3), Y(1 - q2)),
            (X(q3), Y(1 - q0)), (X(q0), Y(1 - q0)), (X(q0), Y(1 - q3)), (X(q2), Y(1 - q3)), (X(q2), Y(1 - q1)),
            (l, cy), (X(q2), Y(q1)), (X(q2), Y(q3)), (X(q0), Y(q3)), (X(q0), Y(q0)), (X(q3), Y(q0)),
            (X(q3), Y(q2)), (X(q1), Y(q2))]
    assert quad[:5] == top
    polygon(quad, ARROW_CLASSES[3][1])

    l, t, r, b, w, h, X, Y = frame((2100, 2100), (1500, 1500))
    cx, cy, inner = l + (w >> 1), t + (h >> 1), 0.5 - f32(0.2)
    # The upper right quarter truncated, the others mirrored from it.
    star = [None] * 16
    star[0], star[4], star[8], star[12] = (cx, t), (r, cy), (cx, b), (l, cy)
    for j in (1, 2, 3):
        phi = math.radians(j * 22.5)
        f = inner if j % 2 else 0.5
        star[j] = (math.trunc(cx + w * f * math.sin(phi)), math.trunc(cy - h * f * math.cos(phi)))
        star[8 - j] = (star[j][0], 2 * cy - star[j][1])
    for j in range(9, 16):
        if j != 12:
            star[j] = (2 * cx - star[16 - j][0], star[16 - j][1])
    polygon(star, ARROW_CLASSES[4][1])

    ref = rgb_of(surface)
    return 1 if compare(ours, ref, ARROW_CLASSES) else 0


STRIPED = [('striped, perspective shadow', (300, 300), (2400, 1200), (255, 0, 0)),
           ('striped, no shadow', (3300, 300), (2400, 1200), (0, 0, 255)),
           ('striped, inner shadow', (300, 2400), (2400, 1200), (0, 160, 0))]


def striped_parts(k, pos, size):
    """The striped right arrow's two stripes and body (adjust values 0.5 and
    0.25, an older document's stripe edges) about the box's centre."""
    l, t, r, b = box(k, pos, size)
    w, h = r - l, b - t
    cx, cy = centre(k, pos, size)
    a0, a1 = f32(0.5), f32(0.25)
    f1, f2, f3, f4 = -0.3443, -0.3743, -0.4371, -0.4686
    xl, xh = rnd(-0.5 * w), rnd((a0 - 0.5) * w)
    yt, yb = rnd((a1 - 0.5) * h), rnd((0.5 - a1) * h)
    parts = [[(xl, yt), (xl, yb), (rnd(f4 * w), yb), (rnd(f4 * w), yt)],
             [(rnd(f3 * w), yt), (rnd(f3 * w), yb), (rnd(f2 * w), yb), (rnd(f2 * w), yt)],
             [(xh, rnd(-0.5 * h)), (xh, yt), (rnd(f1 * w), yt), (rnd(f1 * w), yb), (xh, yb), (xh, rnd(0.5 * h)),
              (rnd(0.5 * w), 0)]]
    return [[(cx + x, cy + y) for x, y in part] for part in parts]


def striped(ours, k):
    """Striped arrows: one with an extended shadow of the perspective kind
    and one without shadow are exactly the stripes and body filled; the one
    with an inner shadow has it inside its outline only."""
    surface, cr = blank()
    for name, pos, size, rgb in STRIPED:
        for part in striped_parts(k, pos, size):
            fill_polygon(cr, part, rgb)
    ref = rgb_of(surface)
    failed = compare(ours, ref, [(n, c) for n, _, _, c in STRIPED[:2]])
    name, pos, size, rgb = STRIPED[2]
    inside = mask(ref, rgb)
    l, t, r, b = box(k, pos, size)
    near = np.zeros_like(inside)
    near[max(0, t - 30):b + 30, max(0, l - 30):r + 30] = True
    shaded = (inside & ~mask(ours, rgb)).sum()
    outside = (near & ~inside & ~edges(inside) & ~mask(ours, (255, 255, 255))).sum()
    ok = shaded >= inside.sum() // 10 and outside == 0
    print('%-20s %5d px, %d shaded inside, %d painted outside%s'
          % (name, inside.sum(), shaded, outside, '' if ok else '  FAILED'))
    return 1 if failed or not ok else 0


def main(ours_path, kx, ky, page='solid'):
    ours = read_ppm(ours_path)
    if page == 'silhouettes':
        return silhouettes(ours, (float(kx), float(ky)))
    if page == 'freeforms':
        return freeforms(ours, (float(kx), float(ky)))
    if page == 'callout':
        return callout(ours, (float(kx), float(ky)))
    if page == 'arrows':
        return arrows(ours, (float(kx), float(ky)))
    if page == 'striped':
        return striped(ours, (float(kx), float(ky)))
    if page == 'older':
        return older(ours, (float(kx), float(ky)))
    ref = draw((float(kx), float(ky)))
    classes = [('rectangle', (255, 0, 0)), ('parallelogram', (0, 255, 0)), ('diamond', (0, 0, 255)),
               ('rounded rectangle', (255, 255, 0)), ('ellipse', (255, 0, 255)), ('pie', (0, 255, 255)),
               ('plaque as rectangle', (128, 0, 0)), ('right triangle', (0, 0, 128)),
               ('lightning bolt', (0, 128, 0))]
    failed = compare(ours, ref, classes)
    stray = mask(ours, (128, 128, 0)).sum()
    print('shape without its adjust value: %d px%s' % (stray, '' if stray == 0 else '  FAILED'))
    return 1 if failed or stray else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:5]))
