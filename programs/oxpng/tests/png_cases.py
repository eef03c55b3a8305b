"""Pictures made with Pillow and what Png12Draw and GIFDraw should draw of
them on a white 160 x 120 canvas, drawn with Pillow: the picture flipped,
recoloured, scaled so that with the crops cut off it fills the rectangle,
cropped, placed and turned clockwise about the rectangle's centre.

  png_cases.py OUTDIR
writes NAME.pic (the picture), NAME.rgb (the expected canvas, RGB) and
cases.txt: name left top right bottom cropl cropt cropr cropb degrees
colortype hflip vflip gif_tick
"""
import math
import os
import sys

import numpy as np
from PIL import Image

W, H = 160, 120
out = sys.argv[1]
lines = []


def picture(mode):
    w, h = 48, 32
    a = np.zeros((h, w, 4), dtype=np.uint8)
    yy, xx = np.mgrid[0:h, 0:w]
    a[..., 0] = xx * 5
    a[..., 1] = yy * 7
    a[..., 2] = 255 - xx * 3
    a[..., 3] = 255
    a[4:12, 4:20] = (255, 255, 0, 255)
    a[20:28, 30:44, 3] = 128
    return Image.fromarray(a, 'RGBA').convert(mode)


def tone(rgb, colortype):
    """The image engine's colour modes on an RGB array."""
    r, g, b = rgb[..., 0].astype(int), rgb[..., 1].astype(int), rgb[..., 2].astype(int)
    if colortype in (2, 3):
        grey = 77 * r // 256 + 151 * g // 256 + 28 * b // 256
        if colortype == 3:
            grey = np.where(grey // 128 == 0, 0, 255)
        return np.stack([grey] * 3, axis=-1).astype(np.uint8)
    if colortype == 4:
        low = int(0.35 * 255)
        k = int((128 - low) * 0.0078125 * 32768)
        base = low * 32768
        delta = 0.35 * 100 * 5.1
        start = k + base + ((int(delta) * k + int(delta * 32768)) >> 1)
        table = np.clip((start + np.arange(256) * k) >> 15, 0, 255).astype(np.uint8)
        return table[rgb]
    return rgb


def expected(im, rect, crops, degrees, colortype, hflip, vflip):
    l, t, r, b = rect
    cl, ct, cr, cb = crops
    im = im.convert('RGBA')
    if hflip:
        im = im.transpose(Image.FLIP_LEFT_RIGHT)
    if vflip:
        im = im.transpose(Image.FLIP_TOP_BOTTOM)
    a = np.asarray(im).copy()
    a[..., :3] = tone(a[..., :3], colortype)
    im = Image.fromarray(a, 'RGBA')
    sw, sh = abs(r - l + cl + cr), abs(b - t + ct + cb)
    # Scaled in premultiplied form, as the module does.
    pre = np.asarray(im).astype(np.float64)
    pre[..., :3] *= pre[..., 3:4] / 255.0
    im = Image.fromarray(pre.round().astype(np.uint8), 'RGBA').resize((sw, sh), Image.BILINEAR)
    im = im.crop((max(cl, 0), max(ct, 0), sw - max(cr, 0), sh - max(cb, 0)))
    layer = Image.new('RGBA', (W, H), (0, 0, 0, 0))
    layer.paste(im, (l + max(-cl, 0), t + max(-ct, 0)))
    if degrees:
        layer = layer.rotate(-degrees, resample=Image.BILINEAR, center=((l + r) / 2.0, (t + b) / 2.0))
    la = np.asarray(layer).astype(np.float64)
    alpha = la[..., 3:4] / 255.0
    canvas = la[..., :3] + 255.0 * (1 - alpha)
    return canvas.clip(0, 255).round().astype(np.uint8)


def add(name, im, fmt, rect, crops=(0, 0, 0, 0), degrees=0, colortype=1, hflip=0, vflip=0, **kw):
    path = os.path.join(out, name + '.pic')
    im.save(path, fmt, **kw)
    rgb = expected(Image.open(path), rect, crops, degrees, colortype, hflip, vflip)
    rgb.tofile(os.path.join(out, name + '.rgb'))
    lines.append(' '.join(str(v) for v in [name, *rect, *crops, degrees, colortype, hflip, vflip, -1]))


rect = (20, 16, 116, 80)
add('rgb', picture('RGB'), 'PNG', rect)
add('grey', picture('L'), 'PNG', rect)
add('palette', picture('RGB').quantize(64), 'PNG', rect)
add('grey_alpha', picture('LA'), 'PNG', rect)
add('rgba', picture('RGBA'), 'PNG', rect)
add('jpeg', picture('RGB'), 'JPEG', rect, quality=95)
add('crops', picture('RGBA'), 'PNG', rect, crops=(10, 6, 20, -8))
add('flips', picture('RGBA'), 'PNG', rect, hflip=1, vflip=1)
add('rotated', picture('RGBA'), 'PNG', rect, degrees=30)
add('greyscale', picture('RGB'), 'PNG', rect, colortype=2)
add('blackwhite', picture('RGB'), 'PNG', rect, colortype=3)
add('washout', picture('RGB'), 'PNG', rect, colortype=4)

# A GIF of three frames (100, 250 and 40 ms) at its own size: the frame due
# at each tick, looping, is Pillow's frame after seek.
frames = []
for i, c in enumerate(((255, 0, 0), (0, 255, 0), (0, 0, 255))):
    f = picture('RGB').copy()
    f.paste(c, (8 * i, 0, 8 * i + 12, 10))
    frames.append(f.quantize(32))
gif = os.path.join(out, 'anim.pic')
frames[0].save(gif, 'GIF', save_all=True, append_images=frames[1:], duration=[100, 250, 40], loop=0)
src = Image.open(gif)
for tick, index in ((0, 0), (99, 0), (100, 1), (349, 1), (350, 2), (390, 0), (390 * 3 + 150, 1)):
    src.seek(index)
    canvas = np.full((H, W, 3), 255, dtype=np.uint8)
    canvas[20:20 + src.height, 30:30 + src.width] = np.asarray(src.convert('RGB'))
    name = 'anim_%d' % tick
    canvas.tofile(os.path.join(out, name + '.rgb'))
    lines.append(' '.join(str(v) for v in [name, 30, 20, 30 + src.width, 20 + src.height, 0, 0, 0, 0, 0, 1, 0, 0,
                                           tick]))

with open(os.path.join(out, 'cases.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
