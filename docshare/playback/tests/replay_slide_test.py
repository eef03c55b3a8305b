#!/usr/bin/env python3
"""dvreplay's frames on a private Xvfb (96 dpi) of a slide page at 1280 x
720 (written by slide_page.py: autoshapes with colour fills, a rectangle
with a linear gradient, a JPEG picture made by Pillow), against pycairo
drawing the same twip geometry without antialiasing, the picture decoded by
Pillow: at most 1 % of the pixels off by more than 32 levels; then the page
turned by 90, 180 and 270 degrees against the reference turned.

usage: replay_slide_test.py DVREPLAY WORKDIR"""
import io
import math
import os
import struct
import sys

import cairo
import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import replay_fixture as fx  # noqa: E402
import replay_run as run  # noqa: E402
import slide_page as sp  # noqa: E402

W, H = 1280, 720
FRAME = (19200, 10800)
NAME = "Shapes"
check = run.Checks()


# (autoshape kind, position, size, colour) in twips.
BOXES = [(1, (1500, 1500), (3000, 2250), (255, 0, 0)),
         (9, (6000, 1500), (3600, 2700), (0, 160, 0)),
         (4, (11000, 1500), (3000, 3000), (0, 0, 255))]
GRADIENT = ((1500, 6000), (6000, 3000), (255, 0, 0), (0, 0, 255))
PICTURE_AT = (10500, 6000)
PICTURE_PX = (240, 160)


def jpeg():
    """Four flat quarters and a disc: few edges, so that resampling moves
    few pixels."""
    img = Image.new("RGB", PICTURE_PX, (250, 200, 40))
    d = ImageDraw.Draw(img)
    w, h = PICTURE_PX
    d.rectangle([w // 2, 0, w, h // 2], fill=(40, 120, 220))
    d.rectangle([0, h // 2, w // 2, h], fill=(30, 170, 90))
    d.rectangle([w // 2, h // 2, w, h], fill=(120, 40, 160))
    d.ellipse([w // 2 - 40, h // 2 - 40, w // 2 + 40, h // 2 + 40], fill=(255, 255, 255))
    out = io.BytesIO()
    img.save(out, "JPEG", quality=95)
    return out.getvalue()


def tables(picture_bytes):
    pw, ph = PICTURE_PX[0] * 15, PICTURE_PX[1] * 15
    shapes, groups = [], []
    next_id = 1
    z = 1
    for kind, pos, size, rgb in BOXES:
        fill, shape = next_id, next_id + 1
        next_id += 2
        shapes += [sp.colour_fill(fill, rgb), sp.autoshape(shape, kind, size[0], size[1], fill)]
        groups.append(sp.group((1 << 18) | z, shape, pos, size, z))
        z += 1
    pos, size, c0, c1 = GRADIENT
    fill, shape = next_id, next_id + 1
    next_id += 2
    shapes += [sp.linear_fill(fill, [(c0, 0), (c1, 100)]), sp.autoshape(shape, 1, size[0], size[1], fill)]
    groups.append(sp.group((1 << 18) | z, shape, pos, size, z))
    z += 1
    bitmap, shape = next_id, next_id + 1
    shapes += [sp.jpeg_bitmap(bitmap, PICTURE_PX[0], PICTURE_PX[1], picture_bytes),
               sp.picture(shape, pw, ph, PICTURE_PX[0], PICTURE_PX[1], bitmap)]
    groups.append(sp.group((1 << 18) | z, shape, PICTURE_AT, (pw, ph), z))
    return sp.page_tables(NAME, shapes, groups)


def rnd(v):
    return int(v + 0.5) if v > 0 else -int(0.5 - v)


def reference(kx, ky, size, picture):
    """The page drawn by pycairo at kx, ky pixels per twip."""

    def box(pos, sz):
        l, t = rnd(pos[0] * kx), rnd(pos[1] * ky)
        return l, t, l + int(abs(sz[0]) * kx + 0.5), t + int(abs(sz[1]) * ky + 0.5)

    w, h = size
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    for kind, pos, sz, (r, g, b) in BOXES:
        l, t, rr, bb = box(pos, sz)
        cr.save()
        if kind == 1:
            cr.rectangle(l, t, rr - l, bb - t)
        elif kind == 9:
            cr.translate((l + rr) / 2.0, (t + bb) / 2.0)
            cr.scale((rr - l) / 2.0, (bb - t) / 2.0)
            cr.arc(0, 0, 1, 0, 2 * math.pi)
        else:
            mx, my = l + (rr - l) // 2, t + (bb - t) // 2
            cr.move_to(mx, t)
            cr.line_to(rr, my)
            cr.line_to(mx, bb)
            cr.line_to(l, my)
            cr.close_path()
        cr.restore()
        cr.set_source_rgb(r / 255.0, g / 255.0, b / 255.0)
        cr.fill()
    pos, sz, c0, c1 = GRADIENT
    l, t, rr, bb = box(pos, sz)
    grad = cairo.LinearGradient(l, 0, rr, 0)
    grad.add_color_stop_rgb(0, *[v / 255.0 for v in c0])
    grad.add_color_stop_rgb(1, *[v / 255.0 for v in c1])
    cr.rectangle(l, t, rr - l, bb - t)
    cr.set_source(grad)
    cr.fill()
    surface.flush()
    data = np.frombuffer(surface.get_data(), np.uint8).reshape(h, surface.get_stride())[:, :w * 4]
    bgra = data.reshape(h, w, 4)
    img = Image.fromarray(np.ascontiguousarray(bgra[:, :, [2, 1, 0]]))
    l, t, rr, bb = box(PICTURE_AT, (PICTURE_PX[0] * 15, PICTURE_PX[1] * 15))
    img.paste(picture.resize((rr - l, bb - t), Image.BILINEAR), (l, t))
    return np.asarray(img).astype(np.int32)


def rotation(degree):
    return fx.pdu(3, Action=11, PageID=0, DocumentID=fx.DOC, PageWidth=0, PageHeight=0, Param=degree)


ROTATIONS = (90, 180, 270)


def main():
    dvreplay, work = sys.argv[1], check.private_work(sys.argv[2])
    out_frames = run.fresh_dir(os.path.join(work, "frames"))
    picture_bytes = jpeg()
    picture = Image.open(io.BytesIO(picture_bytes)).convert("RGB")
    page_tables = tables(picture_bytes)
    blocks = os.path.join(work, "blocks")
    sp.write_block(blocks, NAME, page_tables, FRAME)
    R = fx.RECORDING
    items = [(0, R, fx.new_document()), (100, R, sp.append_page(NAME, page_tables, FRAME)),
             (400, R, fx.switch_document()), (500, R, fx.change_page(0))]
    items += [(1500 + 1000 * i, R, rotation(d)) for i, d in enumerate(ROTATIONS)]
    rec = os.path.join(work, "slide.rec")
    with open(rec, "wb") as f:
        f.write(fx.records(items))

    with run.xvfb() as display:
        lines = run.dvreplay(dvreplay, out_frames, (W, H), blocks, rec, display)
    pdus = [x for x in lines if "result" in x]
    check("every PDU taken", all(x["result"] == 0 for x in pdus), str([x["result"] for x in pdus]))
    shown = [x for x in lines if x.get("frames") and 500 <= x["time"] < 1500]
    check("the page is painted", bool(shown))
    check.stop_if_failed()
    notes = run.view_information(shown)
    check("view information", bool(notes))
    check.stop_if_failed()
    page_w, page_h = struct.unpack("<2I", notes[-1][:8])
    kx, ky = page_w / float(FRAME[0]), page_h / float(FRAME[1])
    ours = run.picture(out_frames, shown[-1]["frames"][-1])
    want = reference(kx, ky, (W, H), picture)
    off = run.off(ours, want)
    print("upright: %d of %d pixels off by more than 32 levels (page %d x %d px)" % (off, W * H, page_w, page_h))
    check("upright: at most 1 % of the pixels off by more than 32 levels", off <= 0.01 * W * H, str(off))
    Image.fromarray(want.astype(np.uint8)).save(os.path.join(work, "reference.png"))

    turns = {90: Image.ROTATE_270, 180: Image.ROTATE_180, 270: Image.ROTATE_90}
    for i, degree in enumerate(ROTATIONS):
        t0 = 1500 + 1000 * i
        painted = [x for x in lines if x.get("frames") and t0 <= x["time"] < t0 + 1000]
        check("%d degrees: painted" % degree, bool(painted))
        if not painted:
            continue
        notes = run.view_information(painted)
        check("%d degrees: view information" % degree, bool(notes))
        if not notes:
            continue
        turned_w, turned_h = struct.unpack("<2I", notes[-1][:8])
        upright = (turned_h, turned_w) if degree in (90, 270) else (turned_w, turned_h)
        ref = reference(upright[0] / float(FRAME[0]), upright[1] / float(FRAME[1]), upright, picture)
        canvas = Image.new("RGB", (W, H), (255, 255, 255))
        canvas.paste(Image.fromarray(ref.astype(np.uint8)).transpose(turns[degree]), (0, 0))
        want_turned = np.asarray(canvas).astype(np.int32)
        got = run.picture(out_frames, painted[-1]["frames"][-1])
        # The turned page lies against the edge its turn brings there: the
        # best placement within 3 pixels.
        best = None
        for dy in range(-3, 4):
            for dx in range(-3, 4):
                shifted = np.roll(np.roll(want_turned, dy, axis=0), dx, axis=1)
                n = run.off(got, shifted)
                if best is None or n < best[0]:
                    best = (n, dx, dy)
        n, dx, dy = best
        print("%d degrees: %d pixels off (placed %+d, %+d)" % (degree, n, dx, dy))
        check("%d degrees: at most 1 %% of the pixels off" % degree, n <= 0.01 * W * H, str(n))
    check.report()


if __name__ == "__main__":
    main()
