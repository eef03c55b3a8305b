"""Draws with Pillow what the picture shape painter should have drawn and
compares it with ours.

  picture_pillow.py OURS.ppm SRC.ppm X Y W H L T R B COLORTYPE ROTATION KEY BG [png]

SRC.ppm is the picture (top row first). The box is (X, Y, W, H) in device
pixels; L, T, R, B the crops in pixels of the scaled picture; COLORTYPE 2
greyscale (the engine's 77/151/28 tables); ROTATION in radians about the
box's centre; KEY a colour (rrggbb) drawn transparent or '-'; BG the colour
(rrggbb) of the background fill under the picture or '-'. With 'png' last
the picture was a PNG drawn by the image engine's module, which cuts the
crops from the picture scaled to the box plus the crops as well.

The picture is scaled bilinearly so that with the crops cut off it fills
the box, cropped, turned (expanding, white corners) and stretched into the
bound of the turned box, then clipped to the turned box. Only pixels at
least two pixels inside the turned box are compared (the edges of the
clip are X's polygon rule); the PSNR over them must reach 30 dB. Prints
the PSNR.
"""
import math
import sys

import numpy as np
from PIL import Image, ImageDraw


def read_ppm(path):
    data = open(path, 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    return np.frombuffer(parts[3][:w * h * 3], np.uint8).reshape(h, w, 3)


def main():
    ours = read_ppm(sys.argv[1]).astype(float)
    src = Image.fromarray(read_ppm(sys.argv[2]))
    x, y, w, h, l, t, r, b, ctype = map(int, sys.argv[3:12])
    rot = float(sys.argv[12])
    key = None if sys.argv[13] == '-' else tuple(bytes.fromhex(sys.argv[13]))
    bg = None if sys.argv[14] == '-' else tuple(bytes.fromhex(sys.argv[14]))
    H, W = ours.shape[:2]

    canvas = Image.new('RGB', (W, H), (255, 255, 255))
    if bg:
        ImageDraw.Draw(canvas).rectangle([x, y, x + w - 1, y + h - 1], fill=bg)
    pic = src.resize((abs(l + r + w), abs(t + b + h)), Image.BILINEAR)
    pic = pic.crop((max(l, 0), max(t, 0), pic.width - max(r, 0), pic.height - max(b, 0)))
    a = np.asarray(pic).astype(int)
    if ctype == 2:
        g = (a[..., 0] * 77 // 256 + a[..., 1] * 151 // 256 + a[..., 2] * 28 // 256) & 255
        a = np.stack([g, g, g], axis=-1)
        if key:
            kg = (key[0] * 77 // 256 + key[1] * 151 // 256 + key[2] * 28 // 256) & 255
            key = (kg, kg, kg)
    pic = Image.fromarray(a.astype(np.uint8))
    px, py = x + max(-l, 0), y + max(-t, 0)
    pw, ph = pic.size
    cx, cy = x + w // 2, y + h // 2
    corners = [(px, py), (px, py + ph), (px + pw, py + ph), (px + pw, py)]
    if abs(rot) >= 0.02:
        c, s = math.cos(rot), math.sin(rot)
        turned = [(cx + c * (u - cx) - s * (v - cy), cy + s * (u - cx) + c * (v - cy)) for u, v in corners]
        xs = [int(math.floor(p[0] + 0.5)) for p in turned]
        ys = [int(math.floor(p[1] + 0.5)) for p in turned]
        bx, by = min(xs), min(ys)
        bw, bh = max(xs) - bx, max(ys) - by
        pic = pic.rotate(math.degrees(-rot), resample=Image.BILINEAR, expand=True, fillcolor=(255, 255, 255))
        pic = pic.resize((bw, bh), Image.BILINEAR)
        px, py = bx, by
    else:
        turned = corners
    layer = Image.new('RGB', (W, H))
    layer.paste(pic, (px, py))
    clip = Image.new('L', (W, H), 0)
    ImageDraw.Draw(clip).polygon(turned, fill=255)
    mask = np.asarray(clip) > 0
    if key:
        mask = mask & ~np.all(np.asarray(layer) == key, axis=-1)
    expected = np.asarray(canvas).copy()
    expected[mask] = np.asarray(layer)[mask]

    inner = Image.new('L', (W, H), 0)
    ImageDraw.Draw(inner).polygon(turned, fill=255)
    inner_mask = np.asarray(inner) > 0
    # Two pixels in from every edge of the turned box.
    for _ in range(2):
        m = inner_mask.copy()
        m[1:, :] &= inner_mask[:-1, :]
        m[:-1, :] &= inner_mask[1:, :]
        m[:, 1:] &= inner_mask[:, :-1]
        m[:, :-1] &= inner_mask[:, 1:]
        inner_mask = m
    d = ours[inner_mask] - expected[inner_mask].astype(float)
    mse = float(np.mean(d * d)) if d.size else 0.0
    psnr = 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)
    print('%.2f' % psnr)
    # Away from the box and the turned box nothing may change.
    far = np.ones((H, W), bool)
    xs = [p[0] for p in turned] + [x, x + w]
    ys = [p[1] for p in turned] + [y, y + h]
    far[max(int(min(ys)) - 2, 0):int(max(ys)) + 3, max(int(min(xs)) - 2, 0):int(max(xs)) + 3] = False
    changed = int(np.sum(np.any(ours[far] != np.asarray(canvas)[far], axis=-1)))
    if changed:
        print('%d pixels changed outside the picture' % changed)
    return 0 if psnr >= 30 and changed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
