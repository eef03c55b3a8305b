#!/usr/bin/env python3
"""Slide transitions between annotated pages as rvnplay shows them.

A meeting whose shared document has five pages, each filled with a colour of
its own and crossed by an annotation line of another colour of its own, the
line drawn before the pages are shown; the pages come in turn by a circle-out,
a wipe, a dissolve and blinds, then the first page again (cut). rvnplay plays
it over the shipped engine, provider, conference reader and librvndv.so on a
private Xvfb while the document view's window is dumped with xwd every 50 ms;
with --converter it converts the meeting instead (H264_* at 1024 x 768) and
the pictures of the ".avc" pairs, decoded by ffmpeg, are checked the same way.

Checks, on every dump once the first page shows:
- the page area is never white: every pixel of it is some page's colour or
  some page's annotation (or a blend at an edge), none blank;
- the annotations are due wherever a page has settled: the line's rows show
  some page's line all along, never a page's own colour (a page without
  its annotation); a transition plays between the pages without their
  annotations, and a plain paint copies the page before its annotations,
  so at most one run of dumps per page shown lacks them, and each such run
  ends in a dump with them;
- every page shows, and the window keeps the last one with its line.

usage: rvnplay_transitions_test.py --rvnplay P --out DIR --writer W --pages DVSCENEPAGES --work DIR [--converter]
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
import meeting_scene  # noqa: E402
import rvnplay_meeting_test as rm  # noqa: E402
from converter_test import prepare  # noqa: E402
from host_test import FAILURES, check, start_xvfb, stop  # noqa: E402
from real_meeting_test import wait_for, window  # noqa: E402

# The recording's document session and where the scene starts in it.
START = 2600
SESSION = (2500, 19000)
SIZE = [14400, 10770]
# The module's output in the player's window, and the conversion's size.
PW, PH = rm.PW, rm.PH
CW, CH = 1024, 768


def page_area(w, h):
    """The page area of a w x h output (the page fits it) less an edge of a
    few pixels."""
    return (slice(3, int(SIZE[1] * w / SIZE[0]) - 4), slice(3, w - 4))
# Each page: its colour, its line's colour and the transition it comes with.
PAGES = [
    ((170, 200, 250), (200, 0, 0), None),
    ((250, 200, 150), (0, 0, 200), 0x0F05),  # circle out
    ((160, 230, 160), (120, 0, 160), 0x0B03),  # wipe from the left
    ((240, 180, 230), (0, 120, 0), 0x0601),  # dissolve
    ((230, 230, 150), (0, 110, 130), 0x0301),  # blinds
]
# The line's rows: just below the middle, inside the blinds' fourth band.
LINE_Y, LINE_W = 5650, 300
SWITCHES = [(2500, 1), (5000, 2), (7500, 3), (10000, 4), (12500, 0)]
END = 14500
INTERVAL = 0.05


def scene():
    pages = []
    for n, (fill, _, effect) in enumerate(PAGES):
        p = {"name": "Page %d" % (n + 1), "size": SIZE,
             "shapes": [{"type": 1, "at": [0, 0], "size": SIZE, "fill": list(fill)}]}
        if effect:
            p["transition"] = {"effect": effect, "speed": 1}
        pages.append(p)
    events = [[0, "new_document"]] + [[100 + 100 * n, "append_page", n] for n in range(len(PAGES))]
    events += [[700, "switch_document"], [800, "page", 0]]
    events += [[1000 + 200 * n, "line", {"id": n + 1, "page": n, "from": [0, LINE_Y], "to": [SIZE[0], LINE_Y],
                                         "width": LINE_W, "colour": list(line)}]
               for n, (_, line, _) in enumerate(PAGES)]
    events += [[t, "page", n] for t, n in SWITCHES]
    return {"document": {"title": "Transitions", "pages": pages}, "end": END, "events": events}


def near(pic, colour, tol=24):
    return (np.abs(pic.astype(np.int32) - np.array(colour)) <= tol).all(axis=2)


def judge(pictures, w, h):
    """Every picture's page area: no blank part, and the line's rows show a
    line wherever they show, whichever page they belong to (a page without
    its annotation shows its own colour there). Returns the pages seen
    whole."""
    AREA = page_area(w, h)
    k = w / SIZE[0]
    y = int(round(LINE_Y * k))
    half = max(2, int(LINE_W * k / 2) - 2)
    band = slice(y - half, y + half + 1)
    seen = set()
    blank, missing, bare_dumps = [], [], []
    for i, pic in enumerate(pictures):
        area = pic[AREA]
        known = np.zeros(area.shape[:2], bool)
        for n, (fill, line, _) in enumerate(PAGES):
            mask = near(area, fill) | near(area, line)
            known |= mask
            if mask.mean() > 0.99:
                seen.add(n)
        white = near(area, (255, 255, 255), 8).mean()
        if white > 0.002 or known.mean() < 0.97:
            blank.append("%d (%.1f %% white, %.1f %% neither page nor line)" %
                         (i, 100 * white, 100 * (1 - known.mean())))
        rows = pic[band, AREA[1]]
        for n, (fill, _, _) in enumerate(PAGES):
            bare = near(rows, fill).mean()
            if bare > 0.005:
                missing.append("%d: page %d's colour on %.1f %% of the line's rows" % (i, n + 1, 100 * bare))
                if not bare_dumps or bare_dumps[-1] != i:
                    bare_dumps.append(i)
    check(not blank, "dumps whose page area is blank in part: %s" % blank[:6])
    runs = [i for i in bare_dumps if i - 1 not in bare_dumps]
    check(len(runs) <= len(SWITCHES) and (not bare_dumps or bare_dumps[-1] != len(pictures) - 1),
          "dumps without the annotation that is due outside a page's coming (%d runs): %s" % (len(runs), missing[:6]))
    return seen


def convert(args, display, tmp, svk):
    """The converter's pictures at 1024 x 768, decoded by ffmpeg."""
    home = prepare(tmp, "conv", None)
    outdir = os.path.join(tmp, "conv-out")
    os.makedirs(outdir)
    env = rm.env_for(args, display, home)
    env.update({"H264_BEGIN_TIME": str(SESSION[0]), "H264_END_TIME": str(START + END), "H264_WIDTH": str(CW),
                "H264_HEIGHT": str(CH), "H264_BITRATE": "4000", "H264_FILE": os.path.join(outdir, "doc")})
    p = subprocess.run([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=240)
    check(p.returncode == 0, "the conversion exits 0 (%r, %s)" % (p.returncode, p.stderr.decode(errors="replace")[-600:]))
    pictures = []
    for avc in sorted(glob.glob(os.path.join(outdir, "doc_*_*.avc"))):
        raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", avc, "-f", "rawvideo", "-pix_fmt", "rgb24",
                              "-"], stdout=subprocess.PIPE, check=True).stdout
        pictures += list(np.frombuffer(raw, np.uint8).reshape(-1, CH, CW, 3))
    check(pictures, "the conversion writes pictures: %r" % os.listdir(outdir))
    return pictures


def play(args, display, tmp, svk):
    home = prepare(tmp, "play", None)
    env = rm.env_for(args, display, home)
    xenv = dict(os.environ, DISPLAY=display)
    proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(home, "player.err"), "w"))
    raw = []
    try:
        main = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 120)
        check(main is not None, "the player's window comes up")
        if not main:
            return []
        subprocess.run(["xdotool", "windowsize", main, "1000", "900"], env=xenv)
        view = wait_for(lambda: [c for c in [rm.canvas(xenv, main)] if c and c[1] >= PW and c[2] >= PH], 30)
        check(view, "the document view's window holds the page")
        if not view:
            return []
        wid, w, h = view[0]
        # The dumps are kept as they come and read afterwards, so that one
        # is taken every 50 ms. The scene ends some seconds after the last
        # page shows; the player's clock is the wall clock.
        first = None
        deadline = time.time() + 120
        while time.time() < deadline and proc.poll() is None:
            t0 = time.time()
            raw.append(rm.dump(xenv, wid))
            if first is None and len(raw) % 10 == 0:
                first = rm.rgb_of(raw[-1])
                pic = np.frombuffer(first, np.uint8)
                if pic.size == w * h * 3 and near(pic.reshape(h, w, 3)[:PH, :PW][page_area(PW, PH)],
                                                   PAGES[0][0]).mean() > 0.5:
                    deadline = time.time() + (END - SWITCHES[0][0]) / 1000.0 + 6
                else:
                    first = None
            time.sleep(max(0.0, INTERVAL - (time.time() - t0)))
        check(proc.poll() is None, "the player stays up")
    finally:
        stop(proc)
    pictures, last = [], None
    for data in raw:
        if data != last:
            rgb = np.frombuffer(rm.rgb_of(data), np.uint8)
            if rgb.size == w * h * 3:
                pictures.append(rgb.reshape(h, w, 3)[:PH, :PW].copy())
            last = data
    return pictures


def main():
    ap = argparse.ArgumentParser()
    for a in ("--rvnplay", "--out", "--writer", "--pages", "--work"):
        ap.add_argument(a)
    ap.add_argument("--converter", action="store_true")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "xwd", "convert", "ffmpeg"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    # A folder of this run's own under the work folder: runs of the test
    # at once (side by side, or from copies of a tree) never share one.
    os.makedirs(args.work, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="transitions-converter." if args.converter else "transitions.", dir=args.work)
    recorded = os.path.join(tmp, "recorded")
    meeting_scene.write(scene(), recorded, start=START, tool=args.pages)
    svk = os.path.join(tmp, "meeting.svk")
    subprocess.run([args.writer, svk, recorded, str(SESSION[0]), str(SESSION[1])], check=True)
    xvfb, display = start_xvfb("1280x1024x24")
    try:
        pictures = convert(args, display, tmp, svk) if args.converter else play(args, display, tmp, svk)
    finally:
        stop(xvfb)
    w, h = (CW, CH) if args.converter else (PW, PH)
    area = page_area(w, h)
    # From the first page with its line on: every line is drawn before the
    # first switch.
    first = next((i for i, p in enumerate(pictures) if near(p[area], PAGES[0][1]).mean() > 0.01), None)
    check(first is not None, "the view shows the first page with its line (%d pictures)" % len(pictures))
    if first is not None:
        seen = judge(pictures[first:], w, h)
        check(seen == set(range(len(PAGES))), "every page shows whole: %s" % sorted(n + 1 for n in seen))
        last = pictures[-1]
        check(near(last[area], PAGES[0][0]).mean() > 0.9, "the view keeps the first page at the end")
    if FAILURES:
        np.save(os.path.join(tmp, "dumps.npy"), np.array(pictures)) if pictures else None
        print("kept " + tmp, file=sys.stderr)
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("checks passed (%d dumps)" % len(pictures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
