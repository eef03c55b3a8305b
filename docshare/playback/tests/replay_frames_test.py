#!/usr/bin/env python3
"""dvreplay's frames on a private Xvfb (96 dpi): a page of a recorded
document, then a line, a rectangle and a free-hand stroke received as
annotation PDUs, the laser pointer shown and hidden, a participant's pointer
shown and removed, and the page turned by
90, 180 and 270 degrees, each written by dvreplay as a PNG frame, against the
same
figures drawn with Pillow from the twips the PDUs carry and the page's size
in pixels of the view-information notice (1281), itself checked against the
zoom and the screen's size from xdpyinfo.

usage: replay_frames_test.py DVREPLAY WORKDIR"""
import contextlib
import io
import json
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
from replay_run import Checks, start_xvfb, stop, twips_per_pixel  # noqa: E402

with contextlib.redirect_stdout(io.StringIO()):
    from annot_golden import current  # noqa: E402

W, H = 1024, 768
check = Checks()


def annotation(obj_id, record):
    return fx.pdu(4, Action=1, PageID=0, DocumentID=fx.DOC, AnnotationID=obj_id, NodeID=7, Param=0,
                  RVNRecordFlag=0) + record


LINE = ((1000, 1000), (9000, 6000), 45, (0, 0, 255))
RECT = ((2000, 8000), (8000, 12000), 30, (255, 0, 0))
STROKE = ([(1000, 13000), (4000, 14500), (9000, 13500)], 60, (0, 160, 0))


def records():
    (x1, y1), (x2, y2), w, c = LINE
    line = current(64, 1, 1, struct.pack("<BhhhhhBBB", 0, x1, y1, x2, y2, w, *c) + struct.pack("<I", 7))
    (l, t), (r, b), w, c = RECT
    rect = current(65, 2, 1, struct.pack("<BhhhhhBBB", 0, l, t, r, b, w, *c) + struct.pack("<I", 7))
    pts, w, c = STROKE
    hand = struct.pack("<BhBBBI", 0, w, *c, len(pts)) + b"".join(struct.pack("<ii", x, y) for x, y in pts)
    stroke = current(69, 3, 4, hand + struct.pack("<I", 7))
    R = fx.RECORDING
    return [(0, R, fx.new_document()), (100, R, fx.append_page(0)), (400, R, fx.switch_document()),
            (500, R, fx.change_page(0)), (1000, R, annotation(1, line)), (1100, R, annotation(2, rect)),
            (1200, R, annotation(3, stroke)), (1300, R, laser(1, *LASER)), (1400, R, laser(3, 0, 0)),
            (1420, R, pointer(1)), (1460, R, pointer(3))] + \
        [(1500 + 1000 * i, R, rotation(d)) for i, d in enumerate(ROTATIONS)]


# Quarter turns of the page, clockwise, each painted anew.
ROTATIONS = (90, 180, 270)


def rotation(degree):
    return fx.pdu(3, Action=11, PageID=0, DocumentID=fx.DOC, PageWidth=0, PageHeight=0, Param=degree)


# The presenter's laser pointer in twips: shown, then hidden.
LASER = (6000, 9000)


# A participant's pointer: shown at its twips with its label, then removed.
POINTER = (6000, 4000)
POINTER_COLOUR = (200, 0, 200)


def pointer(action):
    fields = dict(Action=action, PointerID=4, DocumentID=fx.DOC, NodeID=9, Param=0)
    if action != 1:
        return fx.pdu(7, **fields)
    label = "Bob".encode("utf-16-le")
    core = struct.pack("<BBBhhB", *POINTER_COLOUR, *POINTER, 0)
    return fx.pdu(7, **fields) + current(72, 4, 2, core + struct.pack("<I", len(label)) + label +
                                         struct.pack("<I", 9))


def laser(action, x, y):
    return fx.pdu(22, Action=action, DocumentID=fx.DOC, PageID=0, X=x, Y=y, Param=0)


def reference(sx, sy, size=(W, H)):

    def pt(p):
        return (int(p[0] * sx), int(p[1] * sy))

    def width(w):
        return max(1, int(w * sx))

    ref = Image.new("RGB", size, (255, 255, 255))
    draw = ImageDraw.Draw(ref)
    a, b, w, c = LINE
    draw.line([pt(a), pt(b)], fill=c, width=width(w))
    a, b, w, c = RECT
    draw.rectangle([pt(a), pt(b)], outline=c, width=width(w))
    pts, w, c = STROKE
    draw.line([pt(p) for p in pts], fill=c, width=width(w), joint="curve")
    r = width(w) // 2
    for p in pts[:1] + pts[-1:]:
        x, y = pt(p)
        draw.ellipse([x - r, y - r, x + r, y + r], fill=c)
    return np.asarray(ref).astype(np.int32)


def disc(picture, x, y):
    """The laser pointer's disc over a picture: six circles from white to
    red, then a red dot."""
    img = Image.fromarray(picture.astype(np.uint8))
    draw = ImageDraw.Draw(img)
    for i in range(6):
        v = 255 - 51 * i
        draw.ellipse([x - 7 + i, y - 7 + i, x + 7 - i, y + 7 - i], fill=(255, v, v))
    draw.ellipse([x - 2, y - 2, x + 2, y + 2], fill=(255, 0, 0))
    return np.asarray(img).astype(np.int32)


def unmatched(a, b):
    """Pixels of a whose colour b lacks within one pixel (either way): each
    pixel against the nine of b around it."""
    ka = (a[..., 0] << 16) | (a[..., 1] << 8) | a[..., 2]
    kb = np.pad((b[..., 0] << 16) | (b[..., 1] << 8) | b[..., 2], 1, mode="edge")
    found = np.zeros(ka.shape, dtype=bool)
    for dy in range(3):
        for dx in range(3):
            found |= ka == kb[dy:dy + ka.shape[0], dx:dx + ka.shape[1]]
    return int(ka.size - np.count_nonzero(found))


def main():
    dvreplay, work = sys.argv[1], check.private_work(sys.argv[2])
    frames = os.path.join(work, "frames")
    os.makedirs(frames, exist_ok=True)
    for name in os.listdir(frames):
        os.unlink(os.path.join(frames, name))
    blocks = os.path.join(work, "blocks")
    fx.write_blocks(blocks)
    rec = os.path.join(work, "annotations.rec")
    with open(rec, "wb") as f:
        f.write(fx.records(records()))

    xvfb, display = start_xvfb()
    try:
        tpp = twips_per_pixel(display)
        env = dict(os.environ, DISPLAY=display)
        out = subprocess.run([dvreplay, "--frames", frames, "--size", "%dx%d" % (W, H), "--blocks", blocks, rec],
                             capture_output=True, text=True, timeout=120, env=env)
    finally:
        stop(xvfb)
    if out.returncode != 0:
        raise SystemExit("dvreplay: status %d\n%s" % (out.returncode, out.stderr))
    lines = [json.loads(x) for x in out.stdout.splitlines()]
    pdus = [x for x in lines if "result" in x]
    check("every PDU taken", all(x["result"] == 0 for x in pdus), str([x["result"] for x in pdus]))

    # The page is shown and painted when its page change arrives (one copy,
    # with its annotations); its view information carries the zoom of the
    # fit.
    shown = pdus[3]
    check("the page change paints", len(shown["frames"]) >= 1, str(shown["frames"]))
    info = [n["payload"] for n in shown["notices"] if n["code"] == 1281]
    check("view information", len(info) == 1)
    page_w, page_h, zoom100, org_x, org_y, fit = struct.unpack("<6I", bytes.fromhex(info[0]))
    zoom = zoom100 / 100.0
    # The whole 8.5 x 11 inch page fits the window's height.
    check("fit to the window's height", abs(page_h - H) <= 1, "page %dx%d" % (page_w, page_h))
    check("origin and fit mode", (org_x, org_y, fit) == (0, 0, 1), str((org_x, org_y, fit)))

    # Each annotation PDU repaints its area at once: one frame each, and the
    # last one holds all three against Pillow's.
    for name, line in zip(("line", "rectangle", "stroke"), pdus[4:7]):
        check(name + " sends a frame", len(line["frames"]) == 1, str(line["frames"]))
    last = pdus[6]["frames"][-1]
    ours = np.asarray(Image.open(os.path.join(frames, last)).convert("RGB")).astype(np.int32)
    # Pixels per twip: the page's size in pixels over its 12240 x 15840
    # twips, which the zoom over the screen's twips per pixel gives as well.
    sx, sy = page_w / 12240.0, page_h / 15840.0
    check("the page's pixels follow the zoom and the screen",
          abs(sx - zoom / tpp[0]) <= 0.01 * sx + 0.0005 and abs(sy - zoom / tpp[1]) <= 0.01 * sy + 0.0005,
          "%f %f against %f %f" % (sx, sy, zoom / tpp[0], zoom / tpp[1]))
    want = reference(sx, sy)
    check("frame size", ours.shape == want.shape, str(ours.shape))
    if ours.shape == want.shape:
        off = int((np.abs(ours - want) > 32).any(axis=2).sum())
        check("at most 0.5 % of the pixels off by more than 32 levels", off <= 0.005 * W * H,
              "%d pixels" % off)
        # Stronger: the figures' own pixels, each found within a pixel in the
        # other picture.
        inked = int((want != 255).any(axis=2).sum())
        missing, extra = unmatched(want, ours), unmatched(ours, want)
        check("the reference's figures are in the frame", missing <= 0.05 * inked,
              "%d of %d" % (missing, inked))
        check("nothing else is drawn", extra <= 0.05 * inked, "%d extra of %d" % (extra, inked))
        # The laser pointer: its disc over the figures, in one frame; hiding
        # repaints its square from the page's picture, in one frame.
        shown_laser, hidden = pdus[7], pdus[8]
        check("the laser pointer sends a frame", len(shown_laser["frames"]) == 1, str(shown_laser["frames"]))
        check("hiding it sends a frame", len(hidden["frames"]) == 1, str(hidden["frames"]))
        if len(shown_laser["frames"]) == 1 and len(hidden["frames"]) == 1:
            ex, ey = LASER[0] * sx, LASER[1] * sy
            with_disc = np.asarray(Image.open(os.path.join(frames, shown_laser["frames"][0])).convert("RGB"))
            with_disc = with_disc.astype(np.int32)
            # The disc's centre: the middle of the pure red pixels near the
            # expected point, within two pixels of it.
            near = with_disc[int(ey) - 12:int(ey) + 13, int(ex) - 12:int(ex) + 13]
            red = np.argwhere((near == (255, 0, 0)).all(axis=2))
            cy, cx = (red.min(0) + red.max(0)) // 2 if len(red) else (0, 0)
            lx, ly = int(ex) - 12 + int(cx), int(ey) - 12 + int(cy)
            check("the disc at the pointer's twips", abs(lx - ex) <= 2 and abs(ly - ey) <= 2,
                  "(%d, %d) for (%.1f, %.1f)" % (lx, ly, ex, ey))
            want_disc = disc(want, lx, ly)
            square = (slice(ly - 8, ly + 9), slice(lx - 8, lx + 9))
            check("the disc's centre is red", tuple(with_disc[ly, lx]) == (255, 0, 0), str(with_disc[ly, lx]))
            for i in range(1, 5):
                v = 255 - 51 * i
                got = tuple(with_disc[ly, lx + 7 - i])
                check("ring %d of the disc" % i, got == (255, v, v), str(got))
            check("the disc against Pillow's", unmatched(want_disc[square], with_disc[square]) <= 12,
                  str(unmatched(want_disc[square], with_disc[square])))
            check("nothing but the disc changes", bool((with_disc[ly + 9:] == ours[ly + 9:]).all()))
            after = np.asarray(Image.open(os.path.join(frames, hidden["frames"][0])).convert("RGB"))
            check("hiding restores the figures", bool((after.astype(np.int32) == ours).all()))
        # A pointer: drawn in its colour at its twips (in one frame), and
        # its removal gives back the page as it was.
        shown_ptr, gone_ptr = pdus[9], pdus[10]
        check("the pointer sends a frame", len(shown_ptr["frames"]) >= 1, str(shown_ptr["frames"]))
        check("its removal sends a frame", len(gone_ptr["frames"]) >= 1, str(gone_ptr["frames"]))
        if shown_ptr["frames"] and gone_ptr["frames"]:
            px, py = POINTER[0] * sx, POINTER[1] * sy
            with_ptr = np.asarray(Image.open(os.path.join(frames, shown_ptr["frames"][-1])).convert("RGB"))
            inked = np.argwhere((with_ptr.astype(np.int32) == POINTER_COLOUR).all(axis=2))
            check("the pointer in its colour", len(inked) >= 20, str(len(inked)))
            if len(inked):
                (y0, x0), (y1, x1) = inked.min(axis=0), inked.max(axis=0)
                check("the pointer at its twips", x0 - 2 <= px <= x1 + 2 and y0 - 2 <= py <= y1 + 2,
                      "(%.1f, %.1f) against %s..%s" % (px, py, (x0, y0), (x1, y1)))
                check("the pointer only near its place", x1 - x0 < 120 and y1 - y0 < 120, str((x1 - x0, y1 - y0)))
            gone = np.asarray(Image.open(os.path.join(frames, gone_ptr["frames"][-1])).convert("RGB"))
            check("removing it restores the figures", bool((gone.astype(np.int32) == ours).all()),
                  "%d pixels differ" % int((gone.astype(np.int32) != ours).any(axis=2).sum()))
        # The frame before the annotations is a white page.
        first = np.asarray(Image.open(os.path.join(frames, shown["frames"][-1])).convert("RGB"))
        check("the page alone is white", bool((first == 255).all()))

    # Each quarter turn lays the page out anew (notice 1281 with its size)
    # and paints it: the figures drawn upright at the new scale, turned
    # clockwise.
    turns = {90: Image.ROTATE_270, 180: Image.ROTATE_180, 270: Image.ROTATE_90}
    for i, degree in enumerate(ROTATIONS):
        t0 = 1500 + 1000 * i
        painted = [x for x in lines if "frames" in x and x["frames"] and t0 <= x["time"] < t0 + 1000]
        check("%d degrees: painted" % degree, len(painted) >= 1)
        if not painted:
            continue
        notes = [n["payload"] for x in painted for n in x.get("notices", []) if n["code"] == 1281]
        check("%d degrees: view information" % degree, len(notes) >= 1)
        if not notes:
            continue
        turned_w, turned_h = struct.unpack("<2I", bytes.fromhex(notes[-1])[:8])
        upright = (turned_h, turned_w) if degree in (90, 270) else (turned_w, turned_h)
        check("%d degrees: the page keeps its shape" % degree,
              abs(upright[0] * 15840 - upright[1] * 12240) <= 15840, str(upright))
        ref = Image.fromarray(reference(upright[0] / 12240.0, upright[1] / 15840.0, upright).astype(np.uint8))
        canvas = Image.new("RGB", (W, H), (255, 255, 255))
        canvas.paste(ref.transpose(turns[degree]), (0, 0))
        want_turned = np.asarray(canvas).astype(np.int32)
        got = np.asarray(Image.open(os.path.join(frames, painted[-1]["frames"][-1])).convert("RGB"))
        got = got.astype(np.int32)
        inked = int((want_turned != 255).any(axis=2).sum())
        # The turned page lies against the window's edge its turn brings
        # there, which a page a pixel or two smaller than the window leaves
        # as a gap: the best placement within 3 pixels.
        best = None
        for dy in range(-3, 4):
            for dx in range(-3, 4):
                shifted = np.roll(np.roll(want_turned, dy, axis=0), dx, axis=1)
                pair = (unmatched(shifted, got), unmatched(got, shifted))
                if best is None or sum(pair) < sum(best):
                    best = pair
        missing, extra = best
        check("%d degrees: the turned figures" % degree, missing <= 0.05 * inked and extra <= 0.05 * inked,
              "%d missing, %d extra of %d" % (missing, extra, inked))
        off = int((np.abs(got - want_turned) > 32).any(axis=2).sum())
        check("%d degrees: at most 1 %% of the pixels off" % degree, off <= 0.01 * W * H, str(off))

    check.report()


if __name__ == "__main__":
    main()
