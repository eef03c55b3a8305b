"""Times pycairo filling a 1024 x 768 RGB image with what
PDPptGradient_bench.cpp draws through the renderer's gradients: a
two-colour linear gradient across the image and a radial one from its
centre to its corners. Prints the mean seconds per iteration of each,
linear first.
"""
import math
import time

import cairo

W, H = 1024, 768
C0 = (224 / 255.0, 32 / 255.0, 32 / 255.0)
C1 = (32 / 255.0, 160 / 255.0, 224 / 255.0)


def linear(cr):
    g = cairo.LinearGradient(0, 0, W, 0)
    g.add_color_stop_rgb(0, *C0)
    g.add_color_stop_rgb(1, *C1)
    cr.set_source(g)
    cr.rectangle(0, 0, W, H)
    cr.fill()


def radial(cr):
    g = cairo.RadialGradient(W / 2, H / 2, 0, W / 2, H / 2, math.hypot(W / 2, H / 2))
    g.add_color_stop_rgb(0, *C0)
    g.add_color_stop_rgb(1, *C1)
    cr.set_source(g)
    cr.rectangle(0, 0, W, H)
    cr.fill()


def timed(draw, n=20):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    cr = cairo.Context(surface)
    draw(cr)
    start = time.perf_counter()
    for _ in range(n):
        draw(cr)
        surface.flush()
    return (time.perf_counter() - start) / n


print(timed(linear), timed(radial))
