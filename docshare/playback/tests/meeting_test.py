#!/usr/bin/env python3
"""A meeting's document sharing from its scene file, played through
librvndv.so by dvmeeting on a private Xvfb (96 dpi): a frame after every
document switch, page change, annotation, laser pointer and pointer move,
and each frame a little after an event against the scene drawn with Pillow
(at most 1 % of the pixels off by more than 32 levels); then copies whose
cache file is cut inside a page's block, or whose cache index lacks a page's
block, play to their end all the same with white pages under the drawings.

usage: meeting_test.py DVMEETING LIBRVNDV SCENE WORKDIR"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import meeting_scene  # noqa: E402
import replay_frames_test as rf  # noqa: E402

W, H = 1024, 768
# The window's pixels per twip: the 8.5 x 11 inch page fits the window's
# height, at the same scale across on a 96 dpi screen.
SCALE = H / 15840.0
# A snapshot is taken this long after each event.
SETTLE = 260
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(what + (": " + detail if detail else ""))


def px(p):
    return (int(p[0] * SCALE), int(p[1] * SCALE))


def states(scene):
    """(time, event kind, what the window shows after it) for each event:
    the page shown, its annotations, the laser pointer and the pointer."""
    page, annots, laser, pointer = None, {}, None, None
    out = []
    for t, kind, *args in scene["events"]:
        a = args[0] if args else None
        if kind == "page":
            page = a
        elif kind in ("line", "rectangle", "stroke"):
            annots.setdefault(a["page"], []).append((kind, a))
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


def drawing(state):
    """The page with its annotations as Pillow draws them (the pointers are
    checked on their own)."""
    img = Image.new("RGB", (W, H), (255, 255, 255))
    draw = ImageDraw.Draw(img)
    for kind, a in state["annots"]:
        w = max(1, int(a["width"] * SCALE))
        c = tuple(a["colour"])
        if kind == "line":
            draw.line([px(a["from"]), px(a["to"])], fill=c, width=w)
        elif kind == "rectangle":
            draw.rectangle([px(a["from"]), px(a["to"])], outline=c, width=w)
        else:
            pts = [px(p) for p in a["points"]]
            draw.line(pts, fill=c, width=w, joint="curve")
            for x, y in pts[:1] + pts[-1:]:
                draw.ellipse([x - w // 2, y - w // 2, x + w // 2, y + w // 2], fill=c)
    return np.asarray(img).astype(np.int32)


def frame(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def play(dvmeeting, rvndv, display, folder, end, snapshots):
    """dvmeeting's status, its JSON lines and the snapshot folder."""
    shots = os.path.join(folder, "frames")
    os.makedirs(shots, exist_ok=True)
    for name in os.listdir(shots):
        os.unlink(os.path.join(shots, name))
    env = dict(os.environ, DISPLAY=display, HOME=folder)
    r = subprocess.run([dvmeeting, rvndv, os.path.join(folder, "index.rec"), os.path.join(folder, "cache.idx"),
                        os.path.join(folder, "cache.dat"), str(end), shots] + [str(s) for s in snapshots],
                       capture_output=True, text=True, timeout=240, env=env)
    lines = [json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")]
    return r, lines, shots


def off_pixels(got, want):
    return int((np.abs(got - want) > 32).any(axis=2).sum())


def check_pointers(name, got, state):
    """The laser pointer's red dot and the pointer's colour at their twips."""
    if state["laser"]:
        ex, ey = px(state["laser"]["at"])
        near = got[ey - 6:ey + 7, ex - 6:ex + 7]
        red = np.argwhere((near == (255, 0, 0)).all(axis=2))
        check(name + ": the laser pointer's red dot at its twips", len(red) >= 5, "%d red pixels" % len(red))
    if state["pointer"]:
        x, y = px(state["pointer"]["at"])
        inked = np.argwhere((got == tuple(state["pointer"]["colour"])).all(axis=2))
        check(name + ": the pointer in its colour", len(inked) >= 20, str(len(inked)))
        if len(inked):
            (y0, x0), (y1, x1) = inked.min(axis=0), inked.max(axis=0)
            check(name + ": the pointer at its twips", x0 - 2 <= x <= x1 + 2 and y0 - 2 <= y <= y1 + 2,
                  "(%d, %d) against %s..%s" % (x, y, (x0, y0), (x1, y1)))


def check_frames(name, scene, lines, shots, kinds, pages):
    """Frames and snapshots of the events of kinds on the pages given."""
    steps = [x for x in lines if "time" in x]
    events = states(scene)
    for i, (t, kind, state) in enumerate(events):
        if kind not in kinds or state["page"] not in pages:
            continue
        nxt = events[i + 1][0] if i + 1 < len(events) else scene["end"]
        sent = [x for x in steps if t <= x["time"] < nxt]
        check("%s: a frame after %s at %d" % (name, kind, t), bool(sent), "none before %d" % nxt)
        path = os.path.join(shots, "%d.ppm" % (t + SETTLE))
        if state["page"] is None or not os.path.exists(path):
            check("%s: snapshot at %d" % (name, t + SETTLE), state["page"] is None)
            continue
        got = frame(path)
        want = drawing(state)
        off = off_pixels(got, want)
        check("%s: %s at %d within 1 %% of the drawing" % (name, kind, t), off <= 0.01 * W * H,
              "%d pixels off" % off)
        check_pointers("%s: %s at %d" % (name, kind, t), got, state)
        if not state["laser"] and not state["pointer"]:
            # Stronger: each figure's pixels found in their colour within a
            # pixel in the other picture, both ways (a figure missing, on the
            # wrong page or out of place fails whole; a thin stroke drawn a
            # pixel wider or narrower is a few per cent of its pixels).
            inked = int((want != 255).any(axis=2).sum())
            missing, extra = rf.unmatched(want, got), rf.unmatched(got, want)
            check("%s: %s at %d: the drawing's figures" % (name, kind, t),
                  missing <= 0.15 * inked and extra <= 0.15 * max(inked, 400),
                  "%d missing, %d extra of %d" % (missing, extra, inked))


def main():
    dvmeeting, rvndv, scene_path, work = sys.argv[1:5]
    with open(scene_path) as f:
        scene = json.load(f)
    # What paints: page changes, drawings and pointers (a document switch
    # paints with the page change that follows it).
    shown = {"page", "line", "rectangle", "stroke", "laser", "laser_off", "pointer", "pointer_off"}
    snapshots = [t + SETTLE for t, kind, *_ in scene["events"] if kind in shown]
    first_page = len(meeting_scene.page_record(scene, 0))
    every = set(range(len(scene["document"]["pages"])))
    # (name, damage): every page's events are checked frame by frame; a
    # page whose block is cut or missing shows white under its own
    # annotations, never the page shown before it.
    copies = [
        ("whole", {}),
        # The cache file ends inside the second page's block.
        ("cut", {"cut": first_page + 40}),
        # The first page's block is not in the cache index.
        ("missing", {"missing": [meeting_scene.page_block(0)]}),
    ]
    xvfb, display = rf.start_xvfb()
    try:
        for name, damage in copies:
            folder = meeting_scene.write(scene, os.path.join(work, name), **damage)
            r, lines, shots = play(dvmeeting, rvndv, display, folder, scene["end"], snapshots)
            check(name + ": dvmeeting ends well", r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr[-2000:]))
            ends = [x for x in lines if "end" in x]
            check(name + ": played to the end", len(ends) == 1 and ends[0]["end"] == scene["end"], str(ends))
            if ends:
                check(name + ": the page blocks were asked for", ends[0]["requests"] >= 1, str(ends[0]))
            check_frames(name, scene, lines, shots, shown, every)
    finally:
        xvfb.terminate()
        xvfb.wait()

    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
