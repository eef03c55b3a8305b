#!/usr/bin/env python3
"""Filter masks of the transitions, built bit by bit from their description:
wipe, slide, stretch, barn, box, plus, wedge, strips and wheel. Reads cases,
one a line:
    kind subtype reveal width height progress
and prints, one a line, the (height + 2) rows of the mask in hexadecimal.
Runs are kept within their row and rows within the mask's height + 2."""
import math
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def rnd(x):
    """Half away from zero."""
    return int(x + 0.5) if x > 0 else -int(0.5 - x)


def flo(x):
    return math.floor(x)


def cnt(n):
    return max(n, 0)


class Mask:
    def __init__(self, w, h):
        self.L = 2 * ((w + 15) // 16)
        self.RB = 8 * self.L
        self.H = 4 * self.L
        self.mid = (self.L // 2) * 8
        self.rows = [[0] * self.RB for _ in range(h + 2)]

    def run(self, y, a, b, v=1):
        if 0 <= y < len(self.rows):
            for x in range(max(a, 0), min(b, self.RB)):
                self.rows[y][x] = v

    def left(self, y, c, v=1):
        self.run(y, 0, cnt(c), v)

    def right(self, y, c, v=1):
        self.run(y, self.RB - cnt(c), self.RB, v)

    def rom(self, y, c, v=1):
        self.run(y, self.mid, self.mid + cnt(c), v)

    def lom(self, y, c, v=1):
        self.run(y, self.mid - cnt(c), self.mid, v)

    def around(self, y, c):
        self.rom(y, c)
        self.lom(y, c)

    def whole(self, a, b):
        for y in range(a, b):
            self.run(y, 0, self.RB)

    def right_halves(self, a, b):
        for y in range(a, b):
            self.run(y, self.mid, self.RB)

    def left_halves(self, a, b):
        for y in range(a, b):
            self.run(y, 0, self.mid)

    def hex(self):
        out = bytearray()
        for row in self.rows:
            for i in range(0, self.RB, 8):
                out.append(sum(bit << (7 - k) for k, bit in enumerate(row[i:i + 8])))
        return out.hex()


def wipe(m, h, p, edge):
    if edge in ('left', 'right'):
        cols = rnd(m.RB * p)
        for y in range(h):
            (m.left if edge == 'left' else m.right)(y, cols)
    else:
        rows = cnt(rnd(h * p))
        if edge == 'bottom':
            m.whole(h - rows, h)
        else:
            m.whole(0, rows)


def taper(y0, k, bits, draw):
    for j in range(k):
        draw(y0 + j, bits(j))


def strips(m, sub, reveal, w, h, p):
    if w == h:
        s, count = max(w // 14, 1), 14
    else:
        mn, mx = min(w, h), max(w, h)
        s0 = mn // 14
        half = s0 >> 1
        if s0 == 0:
            s0 = half = 1
        if half == 0:
            half = 1
        s = (mx // mn - 1) * half + s0 + half * (mx % mn) // mn
        count = h // s
    count = min(count, h // s)
    rem = h - count * s
    d = flo((m.RB + h) * p)
    corner = {14: ('right', 'top') if reveal else ('left', 'bottom'),
              15: ('right', 'bottom') if reveal else ('left', 'top'),
              16: ('left', 'top') if reveal else ('right', 'bottom'),
              17: ('left', 'bottom') if reveal else ('right', 'top')}.get(sub)
    if corner is None:
        return
    side, start = corner
    bits = m.right if side == 'right' else m.left

    def strip(k, y0, d):
        if d > k * s:
            for y in range(y0, y0 + s):
                if d > m.RB + k * s:
                    m.whole(y, y + 1)
                else:
                    bits(y, d - k * s)
    if start == 'bottom':
        for y in range(h - rem, h):
            if d <= m.RB:
                bits(y, d)
            else:
                m.whole(y, y + 1)
        if rem > 0 and d > s:
            d -= s
        for k in range(count):
            strip(k, h - rem - (k + 1) * s, d)
    else:
        for k in range(count):
            strip(k, k * s, d)
        if d > count * s + m.RB:
            m.whole(0, h)
        elif d > count * s:
            for y in range(h - rem, h):
                bits(y, d - count * s)


def wheel(m, sub, h, p):
    L, H, RB = m.L, m.H, m.RB
    n, mm = rnd(h / 2), flo(h / 2)
    if sub == 18:
        if p <= 0.125:
            W = cnt(rnd(32 * L * p))
            taper(0, n, lambda j: (n - j) * W // n, m.rom)
        elif p <= 0.25:
            k = cnt(rnd(h / 2 * (1 - 8 * (p - 0.125))))
            a = flo(h / 2 - k)
            m.right_halves(0, a)
            taper(a, k, lambda j: H * (k - j) // k, m.rom)
        elif p <= 0.375:
            k = cnt(rnd(h / 2 * 8 * (p - 0.25)))
            m.right_halves(0, mm)
            taper(mm, k, lambda j: H * (k - j) // k, m.right)
        elif p <= 0.5:
            t = cnt(rnd(H * (1 - 8 * (p - 0.375))))
            m.right_halves(0, mm)
            taper(mm, mm, lambda j: H - t * j // mm, m.right)
        elif p <= 0.625:
            W = cnt(rnd(32 * L * (p - 0.5)))
            m.right_halves(0, h)
            taper(n, n, lambda j: j * W // n, m.lom)
        elif p <= 0.75:
            k = cnt(flo(h / 2 * (1 - 8 * (p - 0.625))))
            m.right_halves(0, mm + k)
            m.whole(mm + k, h)
            taper(mm, k, lambda j: H - H * (k - j) // k, m.lom)
        elif p <= 0.875:
            k = cnt(rnd(h / 2 * 8 * (p - 0.75)))
            m.right_halves(0, mm)
            m.whole(mm, h)
            taper(mm - k, k, lambda j: H * j // k, m.left)
        else:
            t = cnt(rnd(H * (1 - 8 * (p - 0.875))))
            m.right_halves(0, mm)
            m.whole(mm, h)
            taper(0, mm, lambda j: H - (mm - j) * t // mm, m.left)
    elif sub == 19:
        if p <= 0.25:
            W = cnt(rnd(16 * L * p))
            taper(0, n, lambda j: (n - j) * W // n, m.rom)
            taper(n, n, lambda j: j * W // n, m.lom)
        elif p <= 0.5:
            k = cnt(rnd(h / 2 * (1 - 4 * (p - 0.25))))
            a = n - k
            m.right_halves(0, a)
            m.left_halves(h - a, h)
            taper(a, k, lambda j: H * (k - j) // k, m.rom)
            taper(mm, k, lambda j: H - H * (k - j) // k, m.lom)
        elif p <= 0.75:
            k = cnt(rnd(h / 2 * 4 * (p - 0.5)))
            m.right_halves(0, mm)
            m.left_halves(mm, 2 * mm)
            taper(mm, k, lambda j: H * (k - j) // k, m.right)
            taper(mm - k, k, lambda j: H * j // k, m.left)
        else:
            t = cnt(rnd(H - 16 * L * (p - 0.75)))
            m.right_halves(0, mm)
            m.left_halves(mm, 2 * mm)
            taper(n, mm, lambda j: H - t * j // mm, m.right)
            taper(0, mm, lambda j: H - (mm - j) * t // mm, m.left)
    elif sub == 21:
        if p <= 0.5:
            W, r = cnt(rnd(8 * L * p)), cnt(rnd(h * p))
            taper(0, n, lambda j: (n - j) * W // n, m.rom)
            taper(n, n, lambda j: j * W // n, m.lom)
            taper(n, r, lambda j: H * (r - j) // r, m.right)
            taper(mm - r, r, lambda j: H * j // r, m.left)
        else:
            f = 1 - p
            t, k = cnt(rnd(8 * L * f)), cnt(rnd(h * f))
            a = n - k
            m.right_halves(0, a)
            m.left_halves(h - a, h)
            taper(mm - k, k, lambda j: H * (k - j) // k, m.rom)
            taper(mm, k, lambda j: H - H * (k - j) // k, m.lom)
            taper(n, mm, lambda j: H - t * j // mm, m.right)
            taper(0, mm, lambda j: H - (mm - j) * t // mm, m.left)
    elif sub == 22:
        if p >= 1:
            m.whole(0, h)
            return
        W, r = cnt(rnd(4 * L * p)), cnt(rnd(h / 2 * p))
        u = cnt(n - r)
        m.right_halves(0, r)
        taper(r, u, lambda j: H * (u - j) // u, m.rom)
        taper(0, n, lambda j: H * (n - j) // n, lambda y, c: m.rom(y, c, 0))
        taper(0, n, lambda j: (n - j) * W // n, m.rom)
        taper(n, n, lambda j: H - (H - W) * j // n, m.right)
        taper(n, n, lambda j: H * (n - j) // n, lambda y, c: m.right(y, c, 0))
        taper(n, r, lambda j: H * (r - j) // r, m.right)
        taper(n, n, lambda j: H * (n - j) // n, m.left)
        taper(n, u, lambda j: H * (u - j) // u, lambda y, c: m.left(y, c, 0))
        taper(n, n, lambda j: W * j // n, m.lom)
        taper(0, mm, lambda j: H - (n - j) * (H - W) // n, m.left)
        taper(0, n, lambda j: H * j // n, lambda y, c: m.left(y, c, 0))
        taper(n - r, r, lambda j: H * j // r, m.left)
    elif sub == 20:
        D1, D2 = RB + 0.4 * h, H + 0.8 * h
        e0 = cnt(rnd(0.3 * h))

        def clear_right_wedge():
            taper(n, e0, lambda j: H * (e0 - j) // e0, lambda y, c: m.right(y, c, 0))
        if p <= 0.2 * h / D1:
            e = cnt(rnd(D1 * p + 0.3 * h))
            taper(n, e, lambda j: H * (e - j) // e, m.right)
            clear_right_wedge()
        elif p <= (0.2 * h + H) / D1:
            b = cnt(rnd(H - (D1 * p - 0.2 * h)))
            taper(n, n, lambda j: H - b * j // n, m.right)
            clear_right_wedge()
        elif p < (0.2 * h + RB) / D1:
            g = cnt(rnd(D1 * p - (0.2 * h + H)))
            m.right_halves(n, 2 * n)
            clear_right_wedge()
            taper(n, n, lambda j: g * j // n, m.lom)
        else:
            u = cnt(rnd(h / 2 - (D1 * p - (0.2 * h + RB))))
            m.whole(n, 2 * n)
            clear_right_wedge()
            taper(n, u, lambda j: H * (u - j) // u, lambda y, c: m.left(y, c, 0))
        if p <= H / D2:
            W = cnt(rnd(D2 * p))
            taper(0, n, lambda j: (n - j) * W // n, m.rom)
        elif p <= (H + 0.5 * h) / D2:
            k = cnt(rnd(h / 2 - (D2 * p - H)))
            m.right_halves(0, n - k)
            taper(mm - k, k, lambda j: H * (k - j) // k, m.rom)
        else:
            d = cnt(rnd(D2 * p - H - 0.5 * h))
            m.right_halves(0, n)
            taper(n, d, lambda j: H * (d - j) // d, m.right)
        if p <= 0.3 * h / D2:
            z = cnt(rnd(0.3 * h - D2 * p))
            taper(n, e0, lambda j: H * (e0 - j) // e0, m.left)
            taper(n, z, lambda j: H * (z - j) // z, lambda y, c: m.left(y, c, 0))
        elif p <= 0.8 * h / D2:
            z = cnt(rnd(D2 * p - 0.3 * h))
            taper(mm, e0, lambda j: H * (e0 - j) // e0, m.left)
            taper(n - z, z, lambda j: H * j // z, m.left)
        elif p < 1:
            w2 = cnt(rnd(H - (D2 * p - 0.8 * h)))
            taper(mm, e0, lambda j: H * (e0 - j) // e0, m.left)
            taper(0, mm, lambda j: H - (n - j) * w2 // n, m.left)
        else:
            m.whole(0, h)


def mask(kind, sub, reveal, w, h, p):
    m = Mask(w, h)
    L = m.L
    if kind == 'wipe':
        edge = {23: 'left', 24: 'right', 25: 'bottom', 26: 'top'}.get(sub)
        if edge:
            wipe(m, h, p, edge)
    elif kind == 'slide':
        edge = {10: 'right', 11: 'left', 12: 'bottom', 13: 'top'}.get(sub)
        if edge:
            wipe(m, h, p, edge)
    elif kind == 'stretch':
        if sub == 9:
            cols = rnd(m.RB / 2 * p)
            for y in range(h):
                m.around(y, cols)
        else:
            edge = {10: 'left', 11: 'right', 12: 'top', 13: 'bottom'}.get(sub)
            if edge:
                wipe(m, h, p, edge)
    elif kind == 'barn':
        if sub == 1:
            cols = rnd(m.RB / 2 * p)
            for y in range(h):
                m.left(y, cols)
                m.right(y, cols)
        elif sub == 2:
            c = min(cnt(rnd(w * p)), w)
            a = (w - c) >> 1
            if a < w - a:
                for y in range(h):
                    m.run(y, a, w - a)
        elif sub == 3:
            rows = cnt(rnd(h / 2 * p))
            m.whole(0, rows)
            m.whole(h - rows, h)
        elif sub == 4:
            rows = min(h, cnt(rnd(h * p)))
            m.whole((h - rows) >> 1, ((h - rows) >> 1) + rows)
    elif kind == 'box':
        if sub == 7:
            cols = rnd(m.RB / 2 * p)
            f = p * h
            rows = cnt(rnd(f / 2))
            m.whole(0, rows)
            for i in range(h - flo(f)):
                m.left(rows + i, cols)
                m.right(rows + i, cols)
            m.whole(h - rows, h)
        elif sub == 8:
            c = min(cnt(rnd(w * p)), w)
            a = (w - c) >> 1
            r = min(h, cnt(rnd(h * p)))
            for y in range((h - r) >> 1, ((h - r) >> 1) + r):
                m.run(y, a, a + c)
    elif kind == 'plus':
        cols = rnd(m.RB / 2 * p)
        if sub == 7:
            for y in range(rnd((h + 1) / 2 * p)):
                for row in (y, h - y):
                    m.left(row, cols)
                    m.right(row, cols)
        elif sub == 8:
            r, c = cnt(rnd(h / 2 * p)), rnd(h / 2)
            m.whole(c - r, c + r)
            for y in range(c - r + 1):
                m.around(y, cols)
                m.around(h - y, cols)
    elif kind == 'wedge':
        n, mm = rnd(h / 2), flo(h / 2)
        if p <= 0.25:
            W = cnt(rnd(p * L * 16))
            for y in range(n):
                m.around(y, (n - y) * W // n)
        elif p <= 0.5:
            k = cnt(rnd(h / 2 * (1 - 4 * (p - 0.25))))
            m.whole(0, mm - k)
            taper(mm - k, k, lambda j: L * 4 * (k - j) // k, m.around)
        elif p <= 0.75:
            k = cnt(rnd(h / 2 * 4 * (p - 0.5)))
            m.whole(0, n)

            def both(y, c):
                m.left(y, c)
                m.right(y, c)
            taper(n, k, lambda j: L * 4 * (k - j) // k, both)
        else:
            t = cnt(rnd(L * 4 * (1 - 4 * (p - 0.75))))
            m.whole(0, n)

            def both(y, c):
                m.left(y, c)
                m.right(y, c)
            taper(n, mm, lambda j: L * 4 - t * j // n, both)
    elif kind == 'strips':
        if w and h:
            strips(m, sub, reveal, w, h, p)
    elif kind == 'wheel':
        wheel(m, sub, h, p)
    return m.hex()


def main():
    for line in sys.stdin:
        if line.strip():
            kind, sub, reveal, w, h, p = line.split()
            print(mask(kind, int(sub), int(reveal), int(w), int(h), f32(float(p))))


# Reading the cases from standard input only when run as a program keeps an
# import (the replay tests use the masks) away from whatever the runner's
# standard input holds.
if __name__ == '__main__':
    main()
