"""Draws with pycairo the page that PDPageCairo_test.cpp draws into its
snapshot, from the same twip geometry at 96 dots per inch (15 twips to the
pixel): a red triangle of legacy path points (filled without antialiasing,
as X fills polygons) under a green ellipse with a blue outline 45 twips
wide; the third group waits for its entrance and is not drawn.

  page_cairo.py OUT.png
"""
import math
import sys

import cairo

W, H = 320, 240
F = 1.0 / 15

surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
cr = cairo.Context(surface)
cr.set_source_rgb(1, 1, 1)
cr.paint()


def shape_at(x, y):
    """Twips of a shape's drawing, whose origin is the shape's corner."""
    cr.identity_matrix()
    cr.scale(F, F)
    cr.translate(x, y)


# Group 1 at (600, 450): the triangle.
shape_at(600, 450)
cr.set_antialias(cairo.ANTIALIAS_NONE)
cr.move_to(0, 0)
cr.line_to(1800, 0)
cr.line_to(900, 1200)
cr.close_path()
cr.set_source_rgb(1, 0, 0)
cr.fill()
cr.set_antialias(cairo.ANTIALIAS_DEFAULT)

# Group 2 at (1500, 600): the ellipse in (0, 0, 1500, 1050).
shape_at(1500, 600)
cr.save()
cr.translate(750, 525)
cr.scale(750, 525)
cr.arc(0, 0, 1, 0, 2 * math.pi)
cr.restore()
cr.set_source_rgb(0, 128 / 255.0, 0)
cr.fill_preserve()
cr.set_source_rgb(0, 0, 1)
cr.set_line_width(45)
cr.stroke()

surface.write_to_png(sys.argv[1])
