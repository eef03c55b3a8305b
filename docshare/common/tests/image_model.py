#!/usr/bin/env python3
"""Outside references of the image tests, with the system's Python, Pillow
and numpy:

  psnr JPEG RAW W H          PSNR (dB) of a JPEG decoded by Pillow against RGB rows
  cmyk JPEG OUT              the CMYK samples as Pillow reads them (complemented,
                             Adobe's convention, with or without the marker)
  transpose RAW W H OP OUT   Pillow's transpose (ROTATE_90, ROTATE_270, ...) of RGB rows
  scale IN W H NW NH F OUT   the two-pass filtered scaler, written from its stated
                             formulas: 20-bit weights, renormalised, clamped
  ellipse POINTS L T R B     the largest distance of the vertices from the ellipse
  gunzip IN OUT              Python's gzip module inflating a stream
"""
import gzip
import math
import struct
import sys


def psnr(jpeg, raw, w, h):
    from PIL import Image
    import numpy as np
    a = np.asarray(Image.open(jpeg).convert("RGB"), dtype=np.float64)
    b = np.frombuffer(open(raw, "rb").read(), dtype=np.uint8).reshape(h, w, 3).astype(np.float64)
    mse = ((a - b) ** 2).mean()
    print("%.3f" % (99.0 if mse == 0 else 10 * math.log10(255.0 * 255.0 / mse)))


def cmyk(jpeg, out):
    from PIL import Image
    im = Image.open(jpeg)
    assert im.mode == "CMYK", im.mode
    open(out, "wb").write(im.tobytes())


def transpose(raw, w, h, op, out):
    from PIL import Image
    im = Image.frombytes("RGB", (w, h), open(raw, "rb").read())
    open(out, "wb").write(im.transpose(getattr(Image.Transpose, op)).tobytes())


def box(x):
    return 1.0 if -0.5 < x <= 0.5 else 0.0


def triangle(x):
    x = abs(x)
    return 1.0 - x if x < 1.0 else 0.0


def mitchell(x):
    x = abs(x)
    if x < 1.0:
        return 1.16666666 * x ** 3 - 2.0 * x * x + 0.88888888
    if x < 2.0:
        return -0.38888888 * x ** 3 + 2.0 * x * x - 3.33333333 * x + 1.77777777
    return 0.0


def taps(src, dst, factor, f, support):
    if factor < 1.0:
        scale, width = 1.0 / factor, support / factor
    else:
        scale, width = 1.0, (support * 1.4 if factor >= 10.0 else support)
    table = []
    for x in range(dst):
        center = (x + 0.5) / factor
        start = int(math.trunc(center - width + 0.5))
        stop = int(math.trunc(center + width + 0.5))
        row = []
        for i in range(start, stop):
            if 0 <= i < src:
                pixel = i
            else:
                pixel = int(math.trunc(center + 0.5))
                if pixel >= src:
                    pixel = src - 1
            weight = int(math.trunc(f((i - center + 0.5) / scale) / scale * 1048576 + 0.5))
            row.append([pixel, weight])
        n = len(row)
        if n:
            adjust = int(math.trunc((sum(w for _, w in row) - 1048576) / n + 0.5))
            for t in row:
                t[1] -= adjust
        table.append(row)
    return table


def clamp(total):
    v = (total + 524288) >> 20
    return 0 if v < 0 else (255 if v > 255 else v)


def stride(cols):
    return (cols * 24 + 31) // 32 * 4


def horizontal(img, cols, rows, ncols, factor, f, support):
    out = bytearray(stride(ncols) * rows)
    if factor == 1.0:
        return bytes(img)
    table = taps(cols, ncols, factor, f, support)
    for y in range(rows):
        for x in range(ncols):
            for c in range(3):
                total = sum(w * img[y * stride(cols) + p * 3 + c] for p, w in table[x])
                out[y * stride(ncols) + x * 3 + c] = clamp(total)
    return out


def vertical(img, cols, rows, nrows, factor, f, support):
    out = bytearray(stride(cols) * nrows)
    if factor == 1.0:
        return bytes(img)
    table = taps(rows, nrows, factor, f, support)
    for y in range(nrows):
        for x in range(cols * 3):
            total = sum(w * img[p * stride(cols) + x] for p, w in table[y])
            out[y * stride(cols) + x] = clamp(total)
    return out


def scale(inp, w, h, nw, nh, filt, out):
    f, support = {0: (box, 0.5), 1: (triangle, 1.0)}.get(filt, (mitchell, 2.0))
    img = open(inp, "rb").read()
    xf, yf = nw / w, nh / h
    if nh < h:
        mid = vertical(img, w, h, nh, yf, f, support)
        res = horizontal(mid, w, nh, nw, xf, f, support)
    else:
        mid = horizontal(img, w, h, nw, xf, f, support)
        res = vertical(mid, nw, h, nh, yf, f, support)
    open(out, "wb").write(bytes(res))


def ellipse(points, left, top, right, bottom):
    import numpy as np
    pts = np.frombuffer(open(points, "rb").read(), dtype="<i4").reshape(-1, 2).astype(np.float64)
    cx, cy = (left + right) / 2.0, (top + bottom) / 2.0
    a, b = (right - left) / 2.0, (bottom - top) / 2.0
    t = np.linspace(0, 2 * np.pi, 50000)
    cxs, cys = cx + a * np.cos(t), cy + b * np.sin(t)
    dist = np.hypot(cxs[None, :] - pts[:, 0:1], cys[None, :] - pts[:, 1:2])
    print("%.4f" % float(dist.min(axis=1).max()))


def gunzip(inp, out):
    open(out, "wb").write(gzip.decompress(open(inp, "rb").read()))


def main(argv):
    cmd, args = argv[1], argv[2:]
    if cmd == "psnr":
        psnr(args[0], args[1], int(args[2]), int(args[3]))
    elif cmd == "cmyk":
        cmyk(args[0], args[1])
    elif cmd == "transpose":
        transpose(args[0], int(args[1]), int(args[2]), args[3], args[4])
    elif cmd == "scale":
        scale(args[0], *map(int, args[1:6]), args[6])
    elif cmd == "ellipse":
        ellipse(args[0], *map(int, args[1:5]))
    elif cmd == "gunzip":
        gunzip(args[0], args[1])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
