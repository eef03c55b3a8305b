#!/usr/bin/env python3
"""dvreplay's frames on a private Xvfb (96 dpi) of a whiteboard page at
1024 x 768 with a two-line text annotation and a participant's pointer
received as PDUs: each text line against pango-view's picture of it in the
font size the zoom gives (PSNR at least 30 dB), and the whole frame against
a reference of Pillow's (the pointer's flag from its twips, the texts
pango-view's) with at most 0.5 % of the pixels off by more than 32 levels.

usage: replay_text_test.py DVREPLAY WORKDIR"""
import contextlib
import io
import math
import os
import struct
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "model", "tests"))
import replay_fixture as fx  # noqa: E402
import replay_run as run  # noqa: E402

with contextlib.redirect_stdout(io.StringIO()):
    from annot_golden import current  # noqa: E402

W, H = 1024, 768
check = run.Checks()


# The text: its start in twips, its lines, 12 points, black.
TEXT_AT = (1500, 2000)
LINES = ["Hello", "World"]
POINTS = 12
# The pointer: its tip in twips, its colour and label.
POINTER_AT = (9000, 9000)
POINTER_COLOUR = (200, 0, 200)
LABEL = "Bob"


def point_twips(display):
    """Twips of a point as the viewer takes them: the screen's height in
    millimetres times 72 over its height in pixels."""
    _, py, _, my = run.screen(display)
    return my * 72 // py


def text_record(height):
    """A text annotation (71) of the lines, separated by carriage returns."""
    name = "Sans".encode("utf-16-le")
    text = "\r".join(LINES).encode("utf-16-le")
    core = struct.pack("<BBBBhhhhhBhhhHBh", 0, 0, 0, 0, TEXT_AT[0], TEXT_AT[1], 0, 0, height, 0, 0, 0, 0, 400, 0, 0)
    body = core + struct.pack("<I", len(name) // 2) + name + struct.pack("<I", len(text) // 2) + text
    return current(71, 5, 2, body + struct.pack("<I", 7))


def annotation(obj_id, record):
    return fx.pdu(4, Action=1, PageID=0, DocumentID=fx.DOC, AnnotationID=obj_id, NodeID=7, Param=0,
                  RVNRecordFlag=0) + record


def pointer():
    label = LABEL.encode("utf-16-le")
    core = struct.pack("<BBBhhB", *POINTER_COLOUR, *POINTER_AT, 0)
    return fx.pdu(7, Action=1, PointerID=4, DocumentID=fx.DOC, NodeID=9, Param=0) + \
        current(72, 4, 2, core + struct.pack("<I", len(label)) + label + struct.pack("<I", 9))


def pango(text, font, colours, path):
    """pango-view's picture of the text: an RGB array."""
    subprocess.run(["pango-view", "--backend=cairo", "--dpi=96", "--margin=0", "--font=" + font, "-q",
                    "--output=" + path, "--text=" + text] + colours, check=True, timeout=60)
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def psnr(a, b):
    mse = float(((a - b) ** 2).mean())
    return 99.0 if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)


def main():
    dvreplay, work = sys.argv[1], check.private_work(sys.argv[2])
    out_frames = run.fresh_dir(os.path.join(work, "frames"))
    blocks = os.path.join(work, "blocks")
    fx.write_blocks(blocks)

    with run.xvfb() as display:
        tpp = run.twips_per_pixel(display)
        height = POINTS * point_twips(display)
        R = fx.RECORDING
        items = [(0, R, fx.new_document()), (100, R, fx.append_page(0)), (400, R, fx.switch_document()),
                 (500, R, fx.change_page(0)), (1000, R, annotation(5, text_record(height))), (1200, R, pointer())]
        rec = os.path.join(work, "text.rec")
        with open(rec, "wb") as f:
            f.write(fx.records(items))
        lines = run.dvreplay(dvreplay, out_frames, (W, H), blocks, rec, display)
    pdus = [x for x in lines if "result" in x]
    check("every PDU taken", all(x["result"] == 0 for x in pdus), str([x["result"] for x in pdus]))
    info = run.view_information(pdus[3:4])
    check("view information", len(info) == 1)
    check.stop_if_failed()
    page_w, page_h, zoom100 = struct.unpack("<3I", info[0][:12])
    sx, sy = page_w / 12240.0, page_h / 15840.0
    zoom = zoom100 / 100.0
    check("the text sends a frame", len(pdus[4]["frames"]) >= 1, str(pdus[4]["frames"]))
    check("the pointer sends a frame", len(pdus[5]["frames"]) >= 1, str(pdus[5]["frames"]))
    check.stop_if_failed()
    with_text = run.picture(out_frames, pdus[4]["frames"][-1])
    last = run.picture(out_frames, pdus[5]["frames"][-1])

    # The text: each line at the start, one line height under the last, in
    # Sans at the zoomed size the view gives pango.
    size = int(POINTS * zoom)
    tx, ty = int(TEXT_AT[0] * sx), int(TEXT_AT[1] * sy)
    ref = np.full((H, W, 3), 255, np.int32)
    top = ty
    for k, text in enumerate(LINES):
        pic = pango(text, "Sans %d" % size, [], os.path.join(work, "line%d.png" % k))
        h, w = pic.shape[:2]
        # The line where our frame has it: within two pixels of where its
        # line height puts it.
        best = None
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                y, x = top + dy, tx + dx
                value = psnr(with_text[y:y + h, x:x + w], pic)
                if best is None or value > best[0]:
                    best = (value, x, y)
        value, x, y = best
        check("line %d against pango-view (%.1f dB at %+d, %+d)" % (k, value, x - tx, y - top), value >= 30.0)
        print("line %d: %.1f dB against pango-view at %+d, %+d" % (k, value, x - tx, y - top))
        check("line %d where its line height puts it" % k, abs(x - tx) <= 1 and abs(y - top) <= 2,
              "(%d, %d) for (%d, %d)" % (x, y, tx, top))
        ref[y:y + h, x:x + w] = pic
        top = y + h

    # The pointer: the flag of the label's size, tip at its twips, the
    # label in bold Courier 10, white on the colour.
    label = pango(LABEL, "Courier Bold 10", ["--foreground=white",
                  "--background=#%02x%02x%02x" % POINTER_COLOUR], os.path.join(work, "label.png"))
    th, tw = label.shape[:2]
    w, h = tw + 30, th + 16
    hh = h // 2
    X, Y = int(POINTER_AT[0] * sx), int(POINTER_AT[1] * sy)
    img = Image.fromarray(ref.astype(np.uint8))
    draw = ImageDraw.Draw(img)
    draw.polygon([(X, Y - 2), (X - 13, Y - hh - 2), (X - 13, Y - hh + 5), (X - w, Y - hh + 5), (X - w, Y + hh - 10),
                  (X - 13, Y + hh - 10), (X - 13, Y + hh - 5)], fill=POINTER_COLOUR)
    img.paste(Image.fromarray(label.astype(np.uint8)), (X - w + 5, Y - th // 2 - 3))
    want = np.asarray(img).astype(np.int32)
    check("the pointer in its colour near its tip",
          int((last[Y - hh - 3:Y + hh, X - w - 1:X + 1] == POINTER_COLOUR).all(axis=2).sum()) > w * 4)
    off = run.off(last, want)
    print("frame: %d of %d pixels off by more than 32 levels" % (off, W * H))
    check("the frame against the reference: at most 0.5 % of the pixels off by more than 32 levels",
          off <= 0.005 * W * H, "%d pixels" % off)
    check("the page's pixels follow the screen", abs(sx - zoom / tpp[0]) <= 0.01 * sx + 0.0005)
    check.report()


if __name__ == "__main__":
    main()
