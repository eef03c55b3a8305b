"""Draws with pycairo the page of drawing records that GdipRender_test.cpp
draws through the renderer, in device pixels: 96 dots per inch (15 twips to
the pixel) and the view origin at (100, 50).

  cairo_page.py OUT.png                 the whole page
  cairo_page.py OUT.png arrow X Y W H   the dashed arrow alone, the W x H
                                        pixels from (X, Y)
"""
import math
import sys

import cairo

W, H = 320, 240
F = 1.0 / 15
ORG = (100, 50)

surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
cr = cairo.Context(surface)
cr.set_source_rgb(1, 1, 1)
cr.paint()


def doc(cr, matrix=None):
    """Twips to device pixels, with a record matrix (m11, m12, m21, m22, m31, m32)."""
    cr.identity_matrix()
    if matrix:
        m11, m12, m21, m22, m31, m32 = matrix
        cr.transform(cairo.Matrix(m11, m12, m21, m22, F * m31 + ORG[0], F * m32 + ORG[1]))
    else:
        cr.translate(*ORG)
    cr.scale(F, F)


def rect(cr, l, t, r, b):
    cr.rectangle(l, t, r - l, b - t)


# Ellipse: red fill, blue outline 45 twips wide.
doc(cr)
cr.save()
cr.translate(-450, 450)
cr.scale(750, 450)
cr.arc(0, 0, 1, 0, 2 * math.pi)
cr.restore()
cr.set_source_rgb(1, 0, 0)
cr.fill_preserve()
cr.set_source_rgb(0, 0, 1)
cr.set_line_width(45)
cr.stroke()


def dashed_arrow(cr):
    """Dashed line 60 twips wide (dash 3, gap 1 in pen widths) ending in a
    filled arrow of 3 x 3 pen widths whose tip is the line's end."""
    doc(cr)
    cr.set_source_rgb(0, 0, 0)
    cr.set_line_width(60)
    cr.set_dash([180, 60])
    cr.move_to(600, 1500)
    cr.line_to(1800 - 180, 1500)
    cr.stroke()
    cr.set_dash([])
    cr.move_to(1800, 1500)
    cr.line_to(1800 - 180, 1500 - 90)
    cr.line_to(1800 - 180, 1500 + 90)
    cr.close_path()
    cr.fill()


if len(sys.argv) > 2 and sys.argv[2] == 'arrow':
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    dashed_arrow(cr)
    crop = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    cc = cairo.Context(crop)
    cc.set_source_surface(surface, -x, -y)
    cc.paint()
    crop.write_to_png(sys.argv[1])
    sys.exit(0)

dashed_arrow(cr)

# Linear gradient red -> blue -> red (triangular blend, focus 0.5).
doc(cr)
g = cairo.LinearGradient(-1200, 1050, 300, 1050)
g.add_color_stop_rgb(0, 1, 0, 0)
g.add_color_stop_rgb(0.5, 0, 0, 1)
g.add_color_stop_rgb(1, 1, 0, 0)
rect(cr, -1200, 1050, 300, 1800)
cr.set_source(g)
cr.fill()

# Texture: 16 x 16 checker of 8-pixel squares, one picture pixel to the
# device pixel, tiled from the document origin.
tile = cairo.ImageSurface(cairo.FORMAT_RGB24, 16, 16)
tc = cairo.Context(tile)
tc.set_source_rgb(1, 1, 1)
tc.paint()
tc.set_source_rgb(0, 0, 0)
tc.rectangle(0, 0, 8, 8)
tc.rectangle(8, 8, 8, 8)
tc.fill()
doc(cr)
pat = cairo.SurfacePattern(tile)
pat.set_extend(cairo.EXTEND_REPEAT)
pat.set_filter(cairo.FILTER_NEAREST)
pat.set_matrix(cairo.Matrix(1.0 / 15, 0, 0, 1.0 / 15, 0, 0))
rect(cr, 600, 0, 1800, 900)
cr.set_source(pat)
cr.fill()

# Region of two rectangles, green.
doc(cr)
rect(cr, 1950, 0, 2700, 450)
rect(cr, 2250, 300, 3000, 900)
cr.set_fill_rule(cairo.FILL_RULE_WINDING)
cr.set_source_rgb(0, 0.5, 0)
cr.fill()

# Bitmap of four 4 x 4 quadrants onto a parallelogram.
quad = cairo.ImageSurface(cairo.FORMAT_RGB24, 8, 8)
qc = cairo.Context(quad)
for (x, y, c) in ((0, 0, (1, 0, 0)), (4, 0, (0, 1, 0)), (0, 4, (0, 0, 1)), (4, 4, (1, 1, 0))):
    qc.set_source_rgb(*c)
    qc.rectangle(x, y, 4, 4)
    qc.fill()
cr.identity_matrix()
ul, ur, ll = (230, 130), (310, 130), (250, 190)
cr.transform(cairo.Matrix((ur[0] - ul[0]) / 8.0, (ur[1] - ul[1]) / 8.0, (ll[0] - ul[0]) / 8.0,
                          (ll[1] - ul[1]) / 8.0, ul[0], ul[1]))
qp = cairo.SurfacePattern(quad)
qp.set_filter(cairo.FILTER_GOOD)
cr.set_source(qp)
cr.rectangle(0, 0, 8, 8)
cr.fill()

# A rectangle under a record matrix: 30 degrees, moved.
a = math.radians(30)
doc(cr, (math.cos(a), math.sin(a), -math.sin(a), math.cos(a), -1200, 2100))
rect(cr, 0, 0, 600, 300)
cr.set_source_rgb(1, 0.5, 0)
cr.fill()

# The next record without a matrix: the base mapping again.
doc(cr)
rect(cr, 900, 2250, 1500, 2700)
cr.set_source_rgb(0, 0, 0)
cr.fill()

surface.write_to_png(sys.argv[1])
