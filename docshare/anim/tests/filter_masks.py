#!/usr/bin/env python3
"""Filter masks of a fixed shape, built bit by bit from their description:
whole object, centred ellipse and diamond (cut out of a full mask or added),
six horizontal or vertical blinds. Reads cases, one a line:
    kind subtype exit width height progress
(kind: pixelate, circle, diamond, blinds) and prints, one a line, the
(height + 2) rows of the mask in hexadecimal."""
import math
import struct
import sys


def rnd(x):
    """Half away from zero."""
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def mask(kind, sub, ex, w, h, p):
    L = 2 * ((w + 15) // 16)
    rows = [[0] * (L * 8) for _ in range(h + 2)]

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
    out = bytearray()
    for row in rows:
        for i in range(0, L * 8, 8):
            out.append(sum(bit << (7 - k) for k, bit in enumerate(row[i:i + 8])))
    return out.hex()


for line in sys.stdin:
    if line.strip():
        kind, sub, ex, w, h, p = line.split()
        print(mask(kind, int(sub), int(ex), int(w), int(h), f32(float(p))))
