#!/usr/bin/env python3
"""Filter masks of a fixed shape, built bit by bit from their description:
whole object, centred ellipse and diamond (cut out of a full mask or added),
six horizontal or vertical blinds, checkerboards, and cells or bars in
random order. Reads cases, one a line:
    kind subtype exit width height progress [shape]
(kind: pixelate, circle, diamond, blinds, checker, dissolve, randombar) and
prints, one a line, the (height + 2) rows of the mask in hexadecimal. For
the random kinds the progress may be a comma-separated list of steps of one
or more runs (a run starts at the first step, at progress 0 and after 1);
each run draws from SplitMix64 seeded, as docshare/model/PDRandomDraw.cpp
seeds it, by the filter mask's mark, the page (none here), the effect's
shape id (given) and index (0), the filter's type (0) and sub-kind and
the run's number; the mask after the last step is printed."""
import math
import struct
import sys


def rnd(x):
    """Half away from zero."""
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


M64 = (1 << 64) - 1
GOLDEN = 0x9E3779B97F4A7C15
FILTER_MASK = 3


def mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
    return z ^ (z >> 31)


def seed(parts):
    h = 0x243F6A8885A308D3
    for p in parts:
        h = mix((h + GOLDEN + p) & M64)
    return h


class Draws:
    def __init__(self, s):
        self.state = s

    def next(self):
        self.state = (self.state + GOLDEN) & M64
        return mix(self.state) >> 33


def random_cells(steps, n_cells, sub, shape, draw):
    """The cells shown after the steps; draw(rows, n) shows one."""
    flags = None
    rows = None
    runs = 0
    draws = None
    for p in steps:
        rows = draw(None, None)
        if flags is not None and (p <= 0.0 or len(flags) != n_cells):
            flags = None
        if flags is None:
            flags = [0] * n_cells
            draws = Draws(seed([FILTER_MASK, 0, shape, 0, 0, sub, runs]))
            runs += 1
        target = min(rnd(n_cells * p), n_cells)
        shown = 0
        for n in range(n_cells):
            if flags[n]:
                draw(rows, n)
                shown += 1
        while shown < target:
            n = draws.next() % n_cells
            if not flags[n]:
                flags[n] = 1
                draw(rows, n)
                shown += 1
        if p >= 1.0:
            flags = None
    return rows


def mask(kind, sub, ex, w, h, p, shape=0):
    L = 2 * ((w + 15) // 16)
    rows = [[0] * (L * 8) for _ in range(h + 2)]
    steps = p if isinstance(p, list) else [p]
    p = steps[-1]

    def fill_all():
        for y in range(h):
            rows[y] = [1] * (L * 8)

    if kind == 'pixelate':
        fill_all()
    elif kind in ('circle', 'diamond') and sub in (7, 8):
        q = p
        if sub == 7:
            fill_all()
            q = 1.0 - p
        A, B = rnd(2.0 * w * q), rnd(2.0 * h * q)
        R = max(0, min(B, h))
        if R:
            widths = [0] * R
            if kind == 'circle':
                a, b = A // 2, B // 2
                r = f32(f32(a * a) / f32(b * b)) if b else 0.0
                for i in range(R // 2):
                    d = max(0.0, a * a - r * i * i)
                    widths[R // 2 - 1 - i] = widths[R // 2 - 1 + i] = max(0, min(rnd(2.0 * math.sqrt(d)), w))
            else:
                step = int(A * 256.0 / (B * 0.5)) if B else 0
                cur = A * 256
                for i in range(R // 2):
                    widths[R // 2 - 1 - i] = widths[R // 2 - 1 + i] = max(0, min(cur >> 8, w))
                    cur -= step
            widths[R - 1] = widths[0]
            for k in range(R):
                x0 = (w - widths[k]) // 2
                for x in range(x0, x0 + widths[k]):
                    rows[(h - R) // 2 + k][x] = 0 if sub == 7 else 1
    elif kind == 'blinds' and sub == 5:
        S = int(h / 6.0)
        n = min(rnd(h / 6.0 * p), S)
        for j in range(6):
            first = j * S + S - n if ex else j * S
            for y in range(first, first + n):
                rows[y] = [1] * (L * 8)
    elif kind == 'blinds' and sub == 6:
        S = rnd(w / 6.0)
        n = max(0, min(rnd(w / 6.0 * p), S))
        for y in range(h):
            for j in range(6):
                a = (j + 1) * S - n if ex else j * S
                for x in range(a, a + n):
                    if x < L * 8:
                        rows[y][x] = 1
    elif kind == 'checker' and sub == 9:
        B = 8 * L
        G, M, E, R = B // 7, 7, h // 10, 10
        if G < 18:
            G, M = 18, max(1, B // 18)
        if E < 5:
            E, R = 5, h // 5
        k, half = rnd(G * p), G // 2
        one, two = [0] * B, [0] * B

        def put(row, a, b):
            for x in range(max(0, a), min(b, w)):
                row[x] = 1
        for i in range(M):
            put(one, (i + 1) * G - k, (i + 1) * G) if ex else put(one, i * G, i * G + k)
        if p < 0.5:
            k2 = min(k, half)
            for i in range(M):
                if ex:
                    put(two, (i + 1) * G + half - k2, (i + 1) * G + half)
                else:
                    put(two, i * G + half, i * G + half + k2)
        else:
            put(two, (M - 1) * G + half, w)
            for i in range(M - 1):
                if ex:
                    put(two, (i + 1) * G + half - k, (i + 1) * G + half)
                else:
                    put(two, i * G + half, i * G + half + k)
            put(two, 0, half) if ex else put(two, 0, abs(k - half))
        for r in range(R):
            for y in range(r * E, r * E + E):
                rows[y] = list(two if r % 2 else one)
    elif kind == 'checker' and sub == 25:
        B = 8 * L
        G, M, E, R = B // 14, 14, h // 5, 5
        if G < 9:
            G, M = 9, B // 9
        if E < 10:
            E, R = 10, h // 10
        k = rnd(E * p)
        for c in range(M + 1):
            cols = range(c * G, (c + 1) * G if c < M else B)
            o = E // 2 if c < M else rnd(E * 0.5)
            for r in range(R):
                y = r * E
                if c % 2 == 0:
                    spans = [(y, y + k)]
                elif p <= 0.5:
                    spans = [(y + o, y + o + k)]
                else:
                    spans = [(y, y + rnd((p - 0.5) * E)), (y + o, y + o + rnd(E * 0.5))]
                for a, b in spans:
                    for yy in range(a, min(b, h)):
                        for x in cols:
                            if x < B:
                                rows[yy][x] = 1
    elif kind == 'dissolve':
        C = int(math.sqrt((w * h) // 2048)) & 0xFF or 1
        CW, CH = -(-w // C), -(-h // C)

        def cell(grid, n):
            if grid is None:
                return [[0] * (L * 8) for _ in range(h + 2)]
            x0, y0 = C * (n % CW), C * (n // CW)
            for y in range(y0, y0 + min(C, h - y0)):
                for x in range(x0, min(x0 + C, w)):
                    grid[y][x] = 1
        if CW * CH:
            rows = random_cells(steps, CW * CH, sub, shape, cell)
    elif kind == 'randombar' and sub in (5, 6):
        def bar(grid, n):
            if grid is None:
                return [[0] * (L * 8) for _ in range(h + 2)]
            if sub == 5:
                grid[n] = [1] * (L * 8)
            else:
                for y in range(h):
                    grid[y][n] = 1
        count = h if sub == 5 else w
        if count:
            rows = random_cells(steps, count, sub, shape, bar)
    out = bytearray()
    for row in rows:
        for i in range(0, L * 8, 8):
            out.append(sum(bit << (7 - k) for k, bit in enumerate(row[i:i + 8])))
    return out.hex()


for line in sys.stdin:
    if line.strip():
        kind, sub, ex, w, h, p, *shape = line.split()
        steps = [f32(float(x)) for x in p.split(',')]
        print(mask(kind, int(sub), int(ex), int(w), int(h), steps if len(steps) > 1 else steps[0],
                   int(shape[0]) if shape else 0))
