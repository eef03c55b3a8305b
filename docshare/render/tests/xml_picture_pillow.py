"""Makes the pictures of the XML picture fill tests with Pillow and checks
what the fill drew against Pillow doing the same steps.

  xml_picture_pillow.py make DIR
      writes src.ppm (64 x 48, smooth), src.png, src.jpg, src.gif (the
      same picture) and frames.gif (red, green, blue frames of 100, 200
      and 300 ms)
  xml_picture_pillow.py check OURS.ppm SRC X Y W H L T R B EFFECT CLR1 CLR2

The check crops the source by the percentages L, T, R, B of its size
(truncated as the fill truncates), applies the effect (2 greyscale with
the fill's weights 0.306 blue, 0.601 green, 0.117 red; 4 duotone between
the COLORREF values CLR1 and CLR2; anything else none), scales it into the
box (X, Y, W, H) with a bicubic filter and compares the box less a
two-pixel border. The PSNR must reach 30 dB; it is printed.
"""
import math
import sys

import numpy as np
from PIL import Image


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3][:w * h * 3], np.uint8).reshape(h, w, 3)


def make(d):
    y, x = np.mgrid[0:48, 0:64]
    a = np.stack([x * 4, y * 5, 128 + x - y], axis=-1).astype(np.uint8)
    im = Image.fromarray(a)
    with open(d + '/src.ppm', 'wb') as f:
        f.write(b'P6\n64 48\n255\n' + a.tobytes())
    im.save(d + '/src.png')
    im.save(d + '/src.jpg', quality=95)
    # A GIF of this picture keeps 256 colours: smooth enough to compare.
    im.quantize(256, dither=Image.Dither.NONE).save(d + '/src.gif')
    frames = [Image.new('RGB', (16, 16), c) for c in ((255, 0, 0), (0, 255, 0), (0, 0, 255))]
    frames[0].save(d + '/frames.gif', save_all=True, append_images=frames[1:], duration=[100, 200, 300], loop=0)
    return 0


def check(args):
    ours = read_ppm(args[0]).astype(float)
    src = Image.open(args[1]).convert('RGB')
    x, y, w, h, l, t, r, b, effect = map(int, args[2:11])
    clr1, clr2 = int(args[11], 0), int(args[12], 0)
    W, H = src.size
    a = np.asarray(src).astype(int)
    if l or t or r or b:
        # Fractional edges: a picture of the truncated size whose pixel k
        # is source pixel trunc(edge + k), as far as the source reaches.
        x1, y1 = l * 0.01 * W, t * 0.01 * H
        x2, y2 = W - r * 0.01 * W, H - b * 0.01 * H
        cols = [int(x1 + k) for k in range(int(x2 - x1)) if x1 + k < min(x2, W)]
        rows = [int(y1 + k) for k in range(int(y2 - y1)) if y1 + k < min(y2, H)]
        a = a[np.ix_(rows, cols)]
    if effect in (2, 4):
        grey = np.minimum((0.306 * a[..., 2] + 0.601 * a[..., 1] + 0.117 * a[..., 0]).astype(int), 255)
        if effect == 2:
            a = np.stack([grey, grey, grey], axis=-1)
        else:
            c1 = [(clr1 >> s) & 255 for s in (0, 8, 16)]
            c2 = [(clr2 >> s) & 255 for s in (0, 8, 16)]
            a = np.stack([c1[i] + ((c2[i] - c1[i]) * grey // 255 if c2[i] >= c1[i]
                                   else -((c1[i] - c2[i]) * grey // 255)) for i in range(3)], axis=-1)
    expected = np.asarray(Image.fromarray(a.astype(np.uint8)).resize((w, h), Image.BICUBIC)).astype(float)
    got = ours[y + 2:y + h - 2, x + 2:x + w - 2]
    d = got - expected[2:h - 2, 2:w - 2]
    mse = float(np.mean(d * d))
    psnr = 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)
    print('%.2f' % psnr)
    return 0 if psnr >= 30 else 1


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        sys.exit(make(sys.argv[2]))
    sys.exit(check(sys.argv[2:]))
