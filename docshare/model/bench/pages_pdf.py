"""Writes with pycairo the 20 pages that PDPagesDraw_bench.cpp draws, as a
PDF of 960 x 540 points (1280 x 720 pixels at 96 dots per inch): per page a
6 x 4 grid of shapes, ellipses with a dark blue outline 45 twips wide and
legacy path triangles, in the benchmark's colours, under three lines of
black capitals 480 twips high (in Sans: the benchmark's embedded font is
not one cairo reads).

  pages_pdf.py OUT.pdf
"""
import math
import sys

import cairo

PAGES, COLS, ROWS = 20, 6, 4
W, H = 1280 * 15, 720 * 15  # twips
CELL_W, CELL_H = W // COLS, H // ROWS
SHAPE_W, SHAPE_H = CELL_W - 400, CELL_H - 400

surface = cairo.PDFSurface(sys.argv[1], W / 20.0, H / 20.0)
cr = cairo.Context(surface)
cr.scale(1 / 20.0, 1 / 20.0)  # twips to points
for k in range(PAGES):
    for i in range(COLS * ROWS):
        rgb = ((37 * k + 11 * i) % 256 / 255.0, (91 * i + 7 * k) % 256 / 255.0, (53 * (k + i)) % 256 / 255.0)
        x, y = (i % COLS) * CELL_W + 200, (i // COLS) * CELL_H + 200
        cr.save()
        cr.translate(x, y)
        if i % 2:
            cr.move_to(0, SHAPE_H)
            cr.line_to(SHAPE_W / 2, 0)
            cr.line_to(SHAPE_W, SHAPE_H)
            cr.close_path()
            cr.set_source_rgb(*rgb)
            cr.fill()
        else:
            cr.save()
            cr.translate(SHAPE_W / 2.0, SHAPE_H / 2.0)
            cr.scale(SHAPE_W / 2.0, SHAPE_H / 2.0)
            cr.arc(0, 0, 1, 0, 2 * math.pi)
            cr.restore()
            cr.set_source_rgb(*rgb)
            cr.fill_preserve()
            cr.set_source_rgb(0, 0, 128 / 255.0)
            cr.set_line_width(45)
            cr.stroke()
        cr.restore()
    cr.set_source_rgb(0, 0, 0)
    cr.select_font_face('Sans')
    cr.set_font_size(480)
    for (text, y) in (('QUICK BROWN FOX', 3000), ('JUMPS OVER', 6000), ('THE LAZY DOG', 9000)):
        cr.move_to(600, y)
        cr.show_text(text)
    cr.show_page()
surface.finish()
