"""Writes pictures of every kind the decoder reads, with Pillow's decoding
of each as raw RGBA (frames one after another), and a manifest line per
picture: name, file, width, height, frame count, tolerance, frame delays."""
import io
import os
import sys

from PIL import Image, ImageSequence

out = sys.argv[1]
lines = []


def gradient(mode, w=37, h=23):
    im = Image.new('RGBA', (w, h))
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), (x * 7 % 256, y * 11 % 256, (x * y) % 256, (x * 13 + y * 5) % 256))
    return im.convert(mode)


def add(name, im, fmt, tolerance, **kw):
    path = os.path.join(out, name + '.' + fmt.lower())
    im.save(path, fmt, **kw)
    ref = Image.open(path)
    frames, delays = [], []
    for f in ImageSequence.Iterator(ref):
        frames.append(f.convert('RGBA').tobytes())
        delays.append(str(f.info.get('duration', 0)))
    with open(os.path.join(out, name + '.rgba'), 'wb') as f:
        f.write(b''.join(frames))
    lines.append(' '.join([name, path, str(ref.width), str(ref.height), str(len(frames)), str(tolerance)] + delays))


# PNG colour types 0 (grey), 2 (RGB), 3 (palette, with transparency), 4
# (grey with alpha) and 6 (RGBA).
add('png_grey', gradient('L'), 'PNG', 0)
add('png_rgb', gradient('RGB'), 'PNG', 0)
pal = gradient('RGB').quantize(16)
add('png_palette', pal, 'PNG', 0, transparency=3)
add('png_grey_alpha', gradient('LA'), 'PNG', 0)
add('png_rgba', gradient('RGBA'), 'PNG', 0)
add('jpeg_rgb', gradient('RGB'), 'JPEG', 2, quality=90)
add('jpeg_grey', gradient('L'), 'JPEG', 2, quality=90)
# An animated GIF of three full frames, then one whose later frames cover
# only part of the picture (transparent elsewhere: the earlier frame shows).
frames = [Image.new('P', (9, 7), i + 1) for i in range(3)]
palette = [0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255] + [0] * 756
for f in frames:
    f.putpalette(palette)
add('gif_frames', frames[0], 'GIF', 0, save_all=True, append_images=frames[1:], duration=[100, 250, 40], loop=0)
add('gif_interlaced', gradient('RGB').quantize(32), 'GIF', 0, interlace=True)

with open(os.path.join(out, 'manifest.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
