"""Times pycairo drawing what PDPptRender_bench.cpp draws through the
renderer, antialiasing off, onto a 1024 x 768 RGB image: fifty shapes
(shadowed rectangles, outlined ellipses, diamonds, rectangles turned by 30
degrees with outlines, translucent rectangles with dashed outlines and
arrowheads) and a half-black blend over the whole image. Prints the mean
seconds per iteration of each, shapes first.
"""
import math
import time

import cairo

W, H = 1024, 768
K = 1.0 / 15


def shapes(cr):
    for i in range(50):
        x, y = (300 + (i % 10) * 1500) * K, (300 + (i // 10) * 2250) * K
        w, h = 1200 * K, 1800 * K
        kind = i % 5
        cr.new_path()
        if kind == 0:
            cr.set_source_rgb(0.5, 0.5, 0.5)
            cr.rectangle(x + 6, y + 6, w, h)
            cr.fill()
            cr.set_source_rgb(220 / 255.0, 40 / 255.0, 40 / 255.0)
            cr.rectangle(x, y, w, h)
            cr.fill()
        elif kind == 1:
            cr.save()
            cr.translate(x + w / 2, y + h / 2)
            cr.scale(w / 2, h / 2)
            cr.arc(0, 0, 1, 0, 2 * math.pi)
            cr.restore()
            cr.set_source_rgb(40 / 255.0, 180 / 255.0, 40 / 255.0)
            cr.fill_preserve()
            cr.set_source_rgb(0, 0, 0.5)
            cr.set_line_width(3)
            cr.stroke()
        elif kind == 2:
            cr.move_to(x + w / 2, y)
            cr.line_to(x + w, y + h / 2)
            cr.line_to(x + w / 2, y + h)
            cr.line_to(x, y + h / 2)
            cr.close_path()
            cr.set_source_rgb(40 / 255.0, 40 / 255.0, 220 / 255.0)
            cr.fill()
        elif kind == 3:
            cr.save()
            cr.translate(x + w / 2, y + h / 2)
            cr.rotate(math.radians(30))
            cr.rectangle(-w / 2, -h / 2, w, h)
            cr.restore()
            cr.set_source_rgb(220 / 255.0, 40 / 255.0, 40 / 255.0)
            cr.fill_preserve()
            cr.set_source_rgb(0, 0, 0.5)
            cr.set_line_width(3)
            cr.stroke()
        else:
            cr.rectangle(x, y, w, h)
            cr.set_source_rgba(0, 0, 0, 0.5)
            cr.fill_preserve()
            cr.set_source_rgb(0, 0, 0.5)
            cr.set_line_width(2)
            cr.set_dash([8, 6])
            cr.stroke()
            cr.set_dash([])
            for tip, back in (((x, y), (x, y + 10)), ((x + w, y), (x + w - 10, y))):
                cr.move_to(*tip)
                cr.line_to(back[0] - 5 * (tip[1] != back[1]), back[1] - 5 * (tip[0] != back[0]))
                cr.line_to(back[0] + 5 * (tip[1] != back[1]), back[1] + 5 * (tip[0] != back[0]))
                cr.close_path()
                cr.fill()


def blend(cr):
    cr.set_source_rgba(0, 0, 0, 0.5)
    cr.paint()


def mean(draw, n=50):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    start = time.perf_counter()
    for _ in range(n):
        draw(cr)
        surface.flush()
    return (time.perf_counter() - start) / n


print('%.9f %.9f' % (mean(shapes), mean(blend)))
