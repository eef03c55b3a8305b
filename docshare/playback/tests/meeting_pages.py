#!/usr/bin/env python3
"""A meeting scene drawn as the document view should show it, for the
meeting tests: the page at the window's scale (the page fitted to the
window), its preset autoshapes filled by pycairo without antialiasing (the
outlines as docshare/shapes/tests/shapes_page_cairo.py works them out), its
JPEG picture enlarged into its box by Pillow, its text lines in the
document's PFR font by Pillow (FreeType), and the annotations over it by
Pillow. The pointers are checked apart (their place and colour).

states(scene) gives, after each event, what the window shows: the page,
its annotations, the laser pointer and the pointer. drawing(...) draws one
such state; page(...) a page alone."""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shapes", "tests"))
from shapes_page_cairo import blank, box, f32, rgb_of, rnd  # noqa: E402


def page_size(scene, n):
    p = scene["document"]["pages"][n]
    return tuple(p["size"]) if isinstance(p, dict) else (12240, 15840)


def scale(scene, n, w, h):
    """Pixels per twip of page n fitted to a w x h window."""
    pw, ph = page_size(scene, n)
    return min(w / pw, h / ph)


def states(scene):
    """(time, event kind, what the window shows after it) for each event."""
    page, annots, laser, pointer = None, {}, None, None
    out = []
    for t, kind, *args in scene["events"]:
        a = args[0] if args else None
        if kind == "page":
            page = a
        elif kind in ("line", "rectangle", "stroke"):
            annots.setdefault(a["page"], []).append((kind, a))
        elif kind == "wipe":
            annots[a["page"]] = []
        elif kind == "laser":
            laser = a
        elif kind == "laser_off":
            laser = None
        elif kind == "pointer":
            pointer = a
        elif kind == "pointer_off":
            pointer = None
        out.append((t, kind, dict(page=page, annots=list(annots.get(page, [])) if page is not None else [],
                                  laser=laser, pointer=pointer)))
    return out


def shapes(spec, k, w, h):
    """The page's autoshapes on white, as an RGB array."""
    surface, cr = blank(w, h)

    def quarter(cx, cy, rx, ry, a0, a1):
        cr.save()
        cr.translate(cx, cy)
        cr.scale(rx, ry)
        cr.arc(0, 0, 1, a0, a1)
        cr.restore()

    for s in spec.get("shapes", []):
        l, t, r, b = box((k, k), s["at"], s["size"])
        if s["type"] == 1:
            for x, y in [(l, t), (l, b), (r, b), (r, t)]:
                cr.line_to(x, y)
        elif s["type"] == 4:
            mx, my = (l + r) >> 1, (t + b) >> 1
            for x, y in [(mx, t), (l, my), (mx, b), (r, my)]:
                cr.line_to(x, y)
        elif s["type"] == 5:
            e = rnd(2 * min(r - l, b - t) * f32(s["adjust"][0])) / 2.0
            quarter(l + e, t + e, e, e, math.pi, 1.5 * math.pi)
            quarter(r - e, t + e, e, e, 1.5 * math.pi, 2 * math.pi)
            quarter(r - e, b - e, e, e, 0, 0.5 * math.pi)
            quarter(l + e, b - e, e, e, 0.5 * math.pi, math.pi)
        elif s["type"] == 9:
            quarter((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0, 0, 2 * math.pi)
        else:
            raise ValueError("no reference for autoshape %d" % s["type"])
        cr.close_path()
        cr.set_source_rgb(*(c / 255.0 for c in s["fill"]))
        cr.fill()
    return Image.fromarray(rgb_of(surface).astype(np.uint8), "RGB")


def page(scene, folder, n, w, h, lost=(), text=True):
    """Page n alone (its autoshapes, picture and text) as a Pillow image;
    folder holds the scene writer's picture and font. A page whose block is
    lost is white; without the font's table no text shows."""
    spec = scene["document"]["pages"][n]
    k = scale(scene, n, w, h)
    if not isinstance(spec, dict) or n in lost:
        return Image.new("RGB", (w, h), (255, 255, 255))
    img = shapes(spec, k, w, h)
    if "picture" in spec:
        pic = spec["picture"]
        l, t, r, b = box((k, k), pic["at"], pic["size"])
        src = Image.open(os.path.join(folder, pic["jpeg"])).convert("RGB")
        img.paste(src.resize((r - l, b - t), Image.BILINEAR), (l, t))
    if "text" in spec and text:
        text = spec["text"]
        font = ImageFont.truetype(os.path.join(folder, "font.pfr"), int(text["height"] * k))
        draw = ImageDraw.Draw(img)
        for line in text["lines"]:
            x, y = line["at"]
            # The run's top at its place: the baseline an ascent lower.
            draw.text((int(x * k), int(y * k)), line["text"], font=font, fill=tuple(text["colour"]), anchor="la")
    return img


def px(p, k):
    return (int(p[0] * k), int(p[1] * k))


def annotate(img, annots, k):
    """The annotations over the page, as Pillow draws them."""
    draw = ImageDraw.Draw(img)
    for kind, a in annots:
        w = max(1, int(a["width"] * k))
        c = tuple(a["colour"])
        if kind == "line":
            draw.line([px(a["from"], k), px(a["to"], k)], fill=c, width=w)
        elif kind == "rectangle":
            draw.rectangle([px(a["from"], k), px(a["to"], k)], outline=c, width=w)
        else:
            pts = [px(p, k) for p in a["points"]]
            draw.line(pts, fill=c, width=w, joint="curve")
            for x, y in pts[:1] + pts[-1:]:
                draw.ellipse([x - w // 2, y - w // 2, x + w // 2, y + w // 2], fill=c)
    return img


def drawing(scene, folder, state, w, h, cache=None, lost=(), text=True):
    """The window after a state (without its pointers) as an int32 array;
    pages drawn once are kept in cache (a dict) when given; lost and text
    as for page()."""
    if state["page"] is None:
        return np.full((h, w, 3), 255, np.int32)
    n = state["page"]
    if cache is None or n not in cache:
        base = page(scene, folder, n, w, h, lost, text)
        if cache is None:
            cache = {}
        cache[n] = base
    img = annotate(cache[n].copy(), state["annots"], scale(scene, n, w, h))
    return np.asarray(img).astype(np.int32)
