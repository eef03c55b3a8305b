#!/usr/bin/env python3
"""The fitted views of the view window against Pillow's scaling.

fitview_test.py PROBE OUTDIR

Runs appshare_fitview_probe on private Xvfb servers at depths 24, 16 and 8
(480 x 360). For every picture it writes (the window fit, the window fit
after an update, the screen fit, the screen fit of a desktop smaller than
the screen) the scaled picture is compared with Pillow's nearest-pixel
scaling of the unscaled output to the same size:

- where Pillow's picture is one colour for two pixels around, the scaled
  picture holds that colour (the whole desktop, in place, in its colours -
  palette entries at depth 8);
- nearly every pixel lies within the colour range of Pillow's pixels
  around it: blends of neighbours, no new colours (16-bit pixels are
  blended field by field);
- the view shows the scaled picture, and the zoom factors are the scaled
  size over the output's.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "player", "framework", "tests"))
from host_test import FAILURES, check, start_xvfb, stop  # noqa: E402

STEPS = ("window", "window_update", "screen", "screen_grown")
TOLERANCE = 8  # a channel of 5 or 6 bits read back through the colour map


def around(a, reduce, reach):
    """Each pixel's channel-wise minimum or maximum over the square of the
    given reach around it: over the row's reach, then the column's."""
    h, w = a.shape[:2]
    pad = np.pad(a, ((0, 0), (reach, reach), (0, 0)), mode="edge")
    rows = a.copy()
    for dx in range(2 * reach + 1):
        rows = reduce(rows, pad[:, dx:dx + w])
    pad = np.pad(rows, ((reach, reach), (0, 0), (0, 0)), mode="edge")
    out = rows.copy()
    for dy in range(2 * reach + 1):
        out = reduce(out, pad[dy:dy + h])
    return out


def compare(depth, step, outdir):
    src = Image.open(os.path.join(outdir, step["name"] + "_src.ppm"))
    fit = np.asarray(Image.open(os.path.join(outdir, step["name"] + "_fit.ppm"))).astype(int)
    what = "depth %d, %s" % (depth, step["name"])
    check(list(src.size) == step["src"] and [fit.shape[1], fit.shape[0]] == step["fit"], what + ": picture sizes")
    check(step["shown_off"] == 0, what + ": %d pixels of the view differ from the scaled picture" % step["shown_off"])
    for axis in (0, 1):
        check(abs(step["zoom"][axis] - step["fit"][axis] / step["src"][axis]) < 1e-4, what + ": zoom factor")
    ref = np.asarray(src.resize((fit.shape[1], fit.shape[0]), Image.NEAREST)).astype(int)
    lo2, hi2 = around(ref, np.minimum, 2), around(ref, np.maximum, 2)
    inside = (lo2 == hi2).all(axis=2)
    wrong = (np.abs(fit - ref).max(axis=2) > TOLERANCE) & inside
    check(inside.mean() > 0.1, what + ": too few one-colour areas to compare")
    check(not wrong.any(), what + ": %d of %d pixels inside one-colour areas differ from Pillow's"
          % (wrong.sum(), inside.sum()))
    lo1, hi1 = around(ref, np.minimum, 1), around(ref, np.maximum, 1)
    outside = ((fit < lo1 - TOLERANCE) | (fit > hi1 + TOLERANCE)).any(axis=2).mean()
    check(outside <= 0.02, what + ": %.1f%% of the pixels take colours not around them" % (outside * 100))
    print("%s: %d x %d -> %d x %d, %.2f%% compared exactly, %.2f%% outside their neighbours' colours"
          % (what, src.size[0], src.size[1], fit.shape[1], fit.shape[0], inside.mean() * 100, outside * 100))


def run_depth(probe, depth, outdir):
    os.makedirs(outdir, exist_ok=True)
    log = tempfile.TemporaryFile(mode="w+")
    xvfb, display = start_xvfb("480x360x%d" % depth, log)
    try:
        env = dict(os.environ, DISPLAY=display)
        proc = subprocess.run([probe, outdir], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=90)
        steps = [json.loads(line) for line in proc.stdout.splitlines() if line.startswith("{")]
        check(proc.returncode == 0, "depth %d: the probe failed (%d): %s" % (depth, proc.returncode,
                                                                             proc.stderr.strip()[-2000:]))
        check([s["name"] for s in steps] == list(STEPS), "depth %d: steps %s" % (depth, [s["name"] for s in steps]))
        for step in steps:
            check(step["depth"] == depth, "depth %d: the viewer drew at %d" % (depth, step["depth"]))
            compare(depth, step, outdir)
    finally:
        stop(xvfb)


def main():
    if len(sys.argv) != 3:
        print("usage: fitview_test.py PROBE OUTDIR", file=sys.stderr)
        return 2
    probe = sys.argv[1]
    # A folder of this run's own under the one named: runs of the test at
    # once never share one. Removed when the checks pass, kept otherwise.
    os.makedirs(sys.argv[2], exist_ok=True)
    outdir = tempfile.mkdtemp(prefix="run.", dir=sys.argv[2])
    for depth in (24, 16, 8):
        run_depth(probe, depth, os.path.join(outdir, str(depth)))
    if FAILURES:
        print("%d failed; kept %s" % (len(FAILURES), outdir), file=sys.stderr)
        return 1
    shutil.rmtree(outdir, ignore_errors=True)
    print("fitted views match Pillow's scaling at depths 24, 16 and 8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
