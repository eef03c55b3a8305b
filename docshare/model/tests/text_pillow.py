#!/usr/bin/env python3
"""Draws a text run with Pillow the way the document text output should look
and prints the PSNR (dB) of our picture against it over the text's box.

Usage: text_pillow.py OURS.ppm PFR TEXT key=value...
  size   pixel size of the font (em) before zoom      x, y   baseline start
  zoom   scale factor                                  angle  escapement, degrees
  fg, bg text and background colour, rrggbb            opaque "ascent,descent,width" (pixels)
  underline "pos,thickness,width" (pixels, pos below the baseline)
  shadow "dx,dy,rrggbb": the run drawn first in that colour moved by dx, dy
Pillow renders the run at size x zoom anchored at its left baseline, the
underline and opaque box are drawn as rectangles; a zoomed run is Pillow's
run at the font's size scaled about the baseline start (as the output scales
its coverage bitmap), and the layer is rotated about the baseline start. The
box is where either picture differs from the background, widened by 2
pixels; the best of the registrations within one pixel, in half-pixel
steps, counts (glyphs the font kit turns itself sit a row lower than
Pillow's turned picture).
"""
import math
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFont


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def main():
    ours_path, pfr, text = sys.argv[1:4]
    opt = dict(a.split("=", 1) for a in sys.argv[4:])
    size, zoom = float(opt["size"]), float(opt.get("zoom", "1"))
    x, y = float(opt["x"]), float(opt["y"])
    angle = float(opt.get("angle", "0"))
    fg, bg = colour(opt.get("fg", "000000")), colour(opt.get("bg", "ffffff"))

    ours = Image.open(ours_path).convert("RGB")
    ref = Image.new("RGB", ours.size, (255, 255, 255))
    # Coverage of the run (text, underline) and of the opaque box.
    text_mask = Image.new("L", ours.size, 0)
    box_mask = Image.new("L", ours.size, 0)
    font = ImageFont.truetype(pfr, int(round(size)))
    ImageDraw.Draw(text_mask).text((x, y), text, font=font, fill=255, anchor="ls")
    if zoom != 1:
        # The run rendered at the font's size, scaled about its baseline start.
        text_mask = text_mask.transform(ours.size, Image.AFFINE, (1 / zoom, 0, x - x / zoom, 0, 1 / zoom, y - y / zoom),
                                        resample=Image.BILINEAR)
    if "underline" in opt:
        pos, thick, width = (float(v) for v in opt["underline"].split(","))
        top = y + round(pos * zoom) - thick // 2
        ImageDraw.Draw(text_mask).rectangle([x, top, x + width * zoom, top + thick - 1], fill=255)
    if "opaque" in opt:
        asc, desc, width = (float(v) for v in opt["opaque"].split(","))
        ImageDraw.Draw(box_mask).rectangle([x, y - asc, x + width - 1, y + desc - 1], fill=255)
    if angle:
        # Quarter turns move whole pixels; other angles are interpolated.
        resample = Image.NEAREST if angle % 90 == 0 else Image.BILINEAR
        text_mask = text_mask.rotate(angle, resample=resample, center=(x, y))
    ref.paste(Image.new("RGB", ours.size, bg), mask=box_mask)
    if "shadow" in opt:
        sdx, sdy, scol = opt["shadow"].split(",")
        shadow_mask = Image.new("L", ours.size, 0)
        shadow_mask.paste(text_mask, (int(sdx), int(sdy)))
        ref.paste(Image.new("RGB", ours.size, colour(scol)), mask=shadow_mask)
    ref.paste(Image.new("RGB", ours.size, fg), mask=text_mask)

    white = Image.new("RGB", ours.size, (255, 255, 255))
    diff = ImageChops.lighter(ImageChops.difference(ours, white), ImageChops.difference(ref, white))
    box = diff.convert("L").point(lambda v: 255 if v > 0 else 0).getbbox()
    if not box:
        print("empty")
        return 1
    box = (max(box[0] - 2, 0), max(box[1] - 2, 0), min(box[2] + 2, ours.width), min(box[3] + 2, ours.height))
    a = ours.crop(box).tobytes()
    best = (-1.0, 0, 0)
    steps = (0, 0.5, -0.5, 1, -1)
    for dx in steps:
        for dy in steps:
            moved = ref.transform(ref.size, Image.AFFINE, (1, 0, -dx, 0, 1, -dy), resample=Image.BILINEAR,
                                  fillcolor=(255, 255, 255))
            b = moved.crop(box).tobytes()
            mse = sum((p - q) ** 2 for p, q in zip(a, b)) / len(a)
            best = max(best, (99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse), dx, dy))
    print("%.2f shift %.1f %.1f box %d %d %d %d" % (best + box))
    if "save" in opt:
        ref.save(opt["save"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
