#!/usr/bin/env python3
"""The presenter's side against the attendee's and the player's, on a
private Xvfb (96 dpi).

dvlive (viewer A, live, presenting and recording) runs its script of local
changes. Everything A sends to the session goes into viewer B through
dvreplay, with the shared blocks A sent as B's blocks: after each step B's
document-view answers and its last frame equal A's (at most 0.5 % of the
pixels off by more than 32 levels; the same code draws both, so they are
expected to match exactly), but for the laser pointer: the presenter moves
it with the laser tool and does not see it drawn, the others do, so at
that step B's frame is A's with the pointer's red disc at the point it was
moved to, and the recording's frame is B's. A's recording, played through
librvndv.so by dvmeeting, gives A's frame of each step within the same
bound, but for the zoom step: a player replays no viewing PDUs, so a zoom
reaches an attendee live and never a recording. A copy of the session cut inside a record
replays as far as the cut, every line as the whole copy's, and ends with
status 2.

usage: loopback_test.py DVLIVE DVREPLAY DVMEETING RVNDV WORKDIR"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import replay_frames_test as rf  # noqa: E402
from replay_run import Checks, stop  # noqa: E402

STEP = 1000
# A player replays no viewing PDUs (the zoom reaches attendees live only).
NOT_IN_RECORDINGS = {"zoom"}
# Steps that show a page without drawings.
BLANK = {"whiteboard", "new page", "second whiteboard"}
check = Checks()


def run(cmd, display, timeout):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)


def lines_of(out):
    return [json.loads(x) for x in out.splitlines() if x.startswith("{")]


def image(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def off(a, b):
    """The share of pixels off by more than 32 levels."""
    if a.shape != b.shape:
        return 1.0
    return float((np.abs(a - b).max(axis=2) > 32).mean())


def laser_disc(frame, x, y):
    """Whether the laser pointer's red centre lies within 8 pixels."""
    near = frame[max(0, y - 8):y + 9, max(0, x - 8):x + 9]
    return bool(((near[:, :, 0] > 200) & (near[:, :, 1] < 80) & (near[:, :, 2] < 80)).any())


def without_square(frame, x, y, half=12):
    """The frame with the square around (x, y) made white."""
    out = frame.copy()
    out[max(0, y - half):y + half + 1, max(0, x - half):x + half + 1] = 255
    return out


def answers(line):
    return {"active": line["active"], "docs": line["docs"]}


def main():
    dvlive, dvreplay, dvmeeting, rvndv = sys.argv[1:5]
    work = check.private_work(sys.argv[5])
    out, b_frames, m_frames = (os.path.join(work, d) for d in ("a", "b", "m"))
    for d in (b_frames, m_frames):
        os.makedirs(d)
    xvfb, display = rf.start_xvfb()
    try:
        r = run([dvlive, out], display, 120)
        check("dvlive ends well", r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr[-2000:]))
        a_lines = lines_of(r.stdout)
        steps = [x for x in a_lines if "step" in x]
        totals = [x for x in a_lines if "sent" in x]
        check("the script ran", len(steps) == 15, str(len(steps)))
        check("A sent and recorded", totals and totals[0]["sent"] > 0 and totals[0]["recorded"] > 0, str(totals))

        r = run([dvreplay, "--frames", b_frames, "--blocks", os.path.join(out, "blocks"),
                 os.path.join(out, "live.rec")], display, 120)
        check("dvreplay ends well", r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr[-2000:]))
        b_lines = lines_of(r.stdout)

        end = STEP * (len(steps) + 1)
        shots = [STEP * s["step"] + 900 for s in steps]
        r = run([dvmeeting, rvndv, os.path.join(out, "index.rec"), os.path.join(out, "cache.idx"),
                 os.path.join(out, "cache.dat"), str(end), m_frames] + [str(t) for t in shots], display, 240)
        check("dvmeeting ends well", r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr[-2000:]))

        # B's answers and last frame at the end of each step's records.
        a_frame = None
        for s in steps:
            k, name = s["step"], s["name"]
            if s["frames"]:
                a_frame = s["frames"][-1]
            window = [x for x in b_lines if "time" in x and STEP * k <= x["time"] < STEP * (k + 1)]
            check("%s: B heard the step" % name, bool(window))
            if not window:
                continue
            check("%s: B's answers are A's" % name, answers(window[-1]) == answers(s),
                  "%s against %s" % (json.dumps(answers(window[-1])), json.dumps(answers(s))))
            b_frame = None
            for x in b_lines:
                if "time" in x and x["time"] < STEP * (k + 1) and x.get("frames"):
                    b_frame = x["frames"][-1]
            check("%s: frames on both sides" % name, a_frame is not None and b_frame is not None)
            if a_frame is None or b_frame is None:
                continue
            a = image(os.path.join(out, "a", a_frame))
            b = image(os.path.join(b_frames, b_frame))
            check("%s: a frame with something drawn" % name, name in BLANK or (a != 255).any())
            want = a
            if "laser" in s:
                x, y = s["laser"]
                check("%s: A does not draw its own pointer" % name, not laser_disc(a, x, y))
                check("%s: B draws the pointer where A moved it" % name, laser_disc(b, x, y))
                share = off(without_square(a, x, y), without_square(b, x, y))
                check("%s: B's frame is A's but for the pointer" % name, share <= 0.005,
                      "%.3f %% off" % (100 * share))
                want = b
            else:
                share = off(a, b)
                check("%s: B's frame is A's" % name, share <= 0.005, "%.3f %% off" % (100 * share))
            if name in NOT_IN_RECORDINGS:
                continue
            shot = os.path.join(m_frames, "%d.ppm" % (STEP * k + 900))
            check("%s: a snapshot of the recording" % name, os.path.exists(shot))
            if os.path.exists(shot):
                share = off(want, image(shot))
                check("%s: the recording's frame is the attendee's" % name, share <= 0.005,
                      "%.3f %% off" % (100 * share))

        # A copy cut inside its last record: as far as the cut, as before.
        with open(os.path.join(out, "live.rec"), "rb") as f:
            data = f.read()
        cut = os.path.join(work, "cut.rec")
        with open(cut, "wb") as f:
            f.write(data[:-7])
        r = run([dvreplay, "--no-paint", "--blocks", os.path.join(out, "blocks"), cut], display, 120)
        check("a cut copy ends with status 2", r.returncode == 2, "status %d" % r.returncode)
        cut_lines = [answers(x) for x in lines_of(r.stdout) if "type" in x]
        whole = [answers(x) for x in b_lines if "type" in x]
        check("a cut copy replays as far as the cut", cut_lines == whole[:len(cut_lines)] and
              len(cut_lines) == len(whole) - 1, "%d of %d records" % (len(cut_lines), len(whole)))
    finally:
        stop(xvfb)

    check.report()


if __name__ == "__main__":
    main()
