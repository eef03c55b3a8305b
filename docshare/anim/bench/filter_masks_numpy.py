#!/usr/bin/env python3
"""The yardstick of PDAnimSteps_bench: masks of the same layout (one bit a
pixel, rows padded to 16 bits, height + 2 rows) built with numpy over a run
of 20 steps, as vectorised as numpy allows: a wipe, a centred box, a centred
ellipse, a checkerboard across and cells in random order on 1024 x 768, and
the wipe and the ellipse on 1920 x 1080. Prints the mean time of one mask."""
import math
import time

import numpy as np


def layout(w, h):
    rb = 16 * ((w + 15) // 16)
    return np.zeros((h + 2, rb), dtype=bool)


def wipe(w, h, p):
    m = layout(w, h)
    m[:h, :int(m.shape[1] * p + 0.5)] = True
    return np.packbits(m, axis=1)


def box(w, h, p):
    m = layout(w, h)
    c = min(int(w * p + 0.5), w)
    r = min(int(h * p + 0.5), h)
    a, t = (w - c) >> 1, (h - r) >> 1
    m[t:t + r, a:a + c] = True
    return np.packbits(m, axis=1)


def ellipse(w, h, p):
    m = layout(w, h)
    a, b = w * p, h * p
    if a > 0 and b > 0:
        y = np.arange(h)[:, None] - (h - 1) / 2
        x = np.arange(m.shape[1])[None, :] - (w - 1) / 2
        m[:h] = (x / a) ** 2 + (y / b) ** 2 <= 1
    return np.packbits(m, axis=1)


def checker(w, h, p):
    m = layout(w, h)
    g = max(m.shape[1] // 7, 18)
    e = max(h // 10, 5)
    k = int(g * p + 0.5)
    x = np.arange(m.shape[1])
    one = (x % g < k) & (x < w)
    two = ((x - g // 2) % g < min(k, g // 2)) & (x >= g // 2) & (x < w)
    rows = (np.arange(h) // e) % 2 == 1
    m[:h] = np.where(rows[:, None], two[None, :], one[None, :])
    return np.packbits(m, axis=1)


class Dissolve:
    def __init__(self, w, h):
        self.c = max(int(math.sqrt((w * h) // 2048)) & 0xFF, 1)
        self.cw, self.ch = -(-w // self.c), -(-h // self.c)
        self.order = np.random.default_rng(1).permutation(self.cw * self.ch)

    def __call__(self, w, h, p):
        m = layout(w, h)
        cells = np.zeros(self.cw * self.ch, dtype=bool)
        cells[self.order[:int(len(self.order) * p + 0.5)]] = True
        grid = np.repeat(np.repeat(cells.reshape(self.ch, self.cw), self.c, 0), self.c, 1)
        m[:h, :w] = grid[:h, :w]
        return np.packbits(m, axis=1)


def mean_ms(fn, w, h, runs=5):
    start = time.perf_counter()
    for _ in range(runs):
        for i in range(20):
            fn(w, h, (i + 1) / 20)
    return (time.perf_counter() - start) * 1000 / (runs * 20)


if __name__ == '__main__':
    cases = [('wipe', wipe, 1024, 768), ('box', box, 1024, 768), ('ellipse', ellipse, 1024, 768),
             ('checkerboard', checker, 1024, 768), ('dissolve', Dissolve(1024, 768), 1024, 768),
             ('wipe', wipe, 1920, 1080), ('ellipse', ellipse, 1920, 1080)]
    for name, fn, w, h in cases:
        print('%-13s %4d x %4d  %8.3f ms' % (name, w, h, mean_ms(fn, w, h)))
