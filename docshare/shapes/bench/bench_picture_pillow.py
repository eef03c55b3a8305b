"""Times Pillow resizing a 1920 x 1080 RGB picture (the pixels
PDShapePicture_bench.cpp draws) to 1280 x 720, bilinear and nearest, with
and without a turn of 0.3 rad (expanding, white corners), and pycairo
filling 1024 x 768 with a repeating pattern of a 103 x 77 picture (100
tiles). Prints each name with its mean seconds.
"""
import math
import time

import cairo
import numpy as np
from PIL import Image


def picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([(x ^ y) & 255, y * 255 // h, x * 255 // w], axis=-1).astype(np.uint8)


def timed(fn, n=10):
    fn()
    t = time.perf_counter()
    for _ in range(n):
        fn()
    return (time.perf_counter() - t) / n


src = Image.fromarray(picture(1920, 1080))
deg = math.degrees(-0.3)
print('resize_bilinear %.6f' % timed(lambda: src.resize((1280, 720), Image.BILINEAR)))
print('resize_nearest %.6f' % timed(lambda: src.resize((1280, 720), Image.NEAREST)))
print('resize_bilinear_rotate %.6f' % timed(
    lambda: src.resize((1280, 720), Image.BILINEAR).rotate(deg, Image.NEAREST, expand=True, fillcolor='white')))
print('resize_nearest_rotate %.6f' % timed(
    lambda: src.resize((1280, 720), Image.NEAREST).rotate(deg, Image.NEAREST, expand=True, fillcolor='white')))

tile = np.zeros((77, 103, 4), np.uint8)
tile[..., :3] = picture(103, 77)
tile_surface = cairo.ImageSurface.create_for_data(memoryview(tile), cairo.FORMAT_RGB24, 103, 77)
target = cairo.ImageSurface(cairo.FORMAT_RGB24, 1024, 768)


def tiles():
    cr = cairo.Context(target)
    pattern = cairo.SurfacePattern(tile_surface)
    pattern.set_extend(cairo.EXTEND_REPEAT)
    pattern.set_filter(cairo.FILTER_NEAREST)
    cr.set_source(pattern)
    cr.paint()
    target.flush()


print('cairo_pattern_tiles %.6f' % timed(tiles, 50))
