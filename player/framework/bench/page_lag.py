#!/usr/bin/python3
"""By hand: how late the player shows a page, in wall time, on its own
clock. A documents meeting (rvndv_meeting_writer) whose pages are each a
colour of their own, shown without transitions, a page every 2 s; rvnplay
plays it on a private Xvfb while the document view's window is dumped with
xwd as fast as xwd goes. The framework's trace (its play-time reports, with
their wall times) maps each dump to play time. For the first page of the
share and each page change after it: the play time of the first dump that
shows the page, less the time its record is due. The goal is 0.2 s on an
idle machine; the script ends 1 when a page is not seen, when the trace
gives no play time for it, or when a page comes later than that.

usage: page_lag.py [--tree build/release] [--pages 6]
The tree: cmake --build build/release --target rvnplay rvndv_meeting_writer dvscenepages"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "docshare", "playback", "tests"))
import meeting_scene  # noqa: E402
import rvnplay_meeting_test as rm  # noqa: E402
from host_test import read_trace, start_xvfb  # noqa: E402
from real_meeting_test import wait_for, window  # noqa: E402

START = 2600
STEP = 2000
# The document is shared (its first page shown) at this scene time.
SHARED = 400
SIZE = [14400, 10770]
MARK = "OnHandleCommand, play time "
GOAL = 0.2


def colour(n):
    return [(50 + 70 * n) % 256, (230 - 45 * n) % 256, (90 + 110 * n) % 256]


def scene(pages):
    spec = [{"name": "Page %d" % (n + 1), "size": SIZE,
             "shapes": [{"type": 1, "at": [0, 0], "size": SIZE, "fill": colour(n)}]} for n in range(pages)]
    events = [[0, "new_document"]] + [[10 + 5 * n, "append_page", n] for n in range(pages)]
    events += [[SHARED, "switch_document"]]
    events += [[1000 + STEP * n, "page", n] for n in range(pages)]
    return {"document": {"title": "Lag", "pages": spec}, "end": 1000 + STEP * pages + 4000, "events": events}


def shows(pic, n):
    """The page's colour over most of the picture's middle."""
    h, w = pic.shape[:2]
    mid = pic[h // 4:h // 2, w // 4:w // 2].astype(np.int32)
    return (np.abs(mid - np.array(colour(n))) <= 12).all(axis=2).mean() > 0.9


def play_time_at(reports, wall):
    """The scene time at a wall clock moment, between the reports around it."""
    for (w0, p0), (w1, p1) in zip(reports, reports[1:]):
        if w0 <= wall <= w1 and w1 > w0:
            return p0 + (p1 - p0) * (wall - w0) / (w1 - w0)
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tree", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--pages", type=int, default=6)
    a = ap.parse_args()
    tree = os.path.abspath(a.tree)
    args = argparse.Namespace(rvnplay=os.path.join(tree, "out", "rvnplay"), out=os.path.join(tree, "out"),
                              trace_reader=os.path.join(ROOT, "base", "tests", "trace_reader.py"))
    for tool in ("Xvfb", "xdotool", "xwininfo", "xwd", "convert"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    tmp = tempfile.mkdtemp(prefix="pagelag")
    try:
        return measure(a, args, tree, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def measure(a, args, tree, tmp):
    xvfb, display = start_xvfb("1280x1024x24")
    proc = None
    try:
        sc = scene(a.pages)
        folder = os.path.join(tmp, "recorded")
        meeting_scene.write(sc, folder, start=START, tool=os.path.join(tree, "tests", "dvscenepages"))
        svk = os.path.join(tmp, "meeting.svk")
        subprocess.run([os.path.join(tree, "tests", "rvndv_meeting_writer"), svk, folder, str(START - 100),
                        str(START + sc["end"])], check=True)
        home = os.path.join(tmp, "home")
        for sub in ("logs", "conf"):
            os.makedirs(os.path.join(home, sub), mode=0o700)
        env = rm.env_for(args, display, home)
        xenv = dict(os.environ, DISPLAY=display)
        proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        main_win = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 60)
        if not main_win:
            print("the player's window did not come up")
            return 1
        subprocess.run(["xdotool", "windowsize", main_win, "1000", "900"], env=xenv)
        view = wait_for(lambda: rm.canvas(xenv, main_win), 30)
        if not view:
            print("the document view's window did not come up")
            return 1
        wid, size[0], size[1] = view
        dumps = []
        deadline = time.time() + sc["end"] / 1000.0 + 20
        while time.time() < deadline and proc.poll() is None:
            t = time.time()
            r = subprocess.run(["xwd", "-silent", "-id", wid], env=xenv, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
            if r.returncode != 0:
                # The view's window is made again when the share starts.
                view = rm.canvas(xenv, main_win)
                if view:
                    wid, size[0], size[1] = view
                continue
            dumps.append((t, r.stdout))
            if len(dumps) % 20 == 0 and shows(pic_of(r.stdout), a.pages - 1):
                deadline = min(deadline, time.time() + 1)
        trace = read_trace(args.trace_reader, home, stamped=True)
        reports = [(wall, int(text.split(MARK)[1].split()[0]) - START) for wall, text in trace if MARK in text]
    finally:
        if proc and proc.poll() is None:
            proc.terminate()
            proc.wait()
        xvfb.terminate()
        xvfb.wait()
    pictures = [(wall, pic_of(data)) for wall, data in dumps]
    worst = 0.0
    failed = []
    for n in range(a.pages):
        due = SHARED if n == 0 else 1000 + STEP * n
        first = next((wall for wall, pic in pictures if shows(pic, n)), None)
        if first is None:
            failed.append("page %d: not seen in %d dumps" % (n + 1, len(pictures)))
            continue
        at = play_time_at(reports, first)
        if at is None:
            failed.append("page %d: seen, but the trace's %d play-time reports do not span its dump" %
                          (n + 1, len(reports)))
            continue
        lag = (at - due) / 1000.0
        worst = max(worst, lag)
        print("page %d (due at %.1f s): shown %.3f s late%s" % (n + 1, due / 1000.0, lag,
                                                                 " (the share's first page)" if n == 0 else ""))
    print("worst %.3f s (goal %.1f s on an idle machine)" % (worst, GOAL))
    if worst > GOAL:
        failed.append("a page came %.3f s late, more than %.1f s" % (worst, GOAL))
    for line in failed:
        print("FAIL: " + line)
    return 1 if failed else 0


# The view's width and height.
size = [0, 0]


def pic_of(data):
    raw = np.frombuffer(rm.rgb_of(data), np.uint8)
    return raw.reshape(size[1], size[0], 3) if raw.size == size[0] * size[1] * 3 else np.zeros((8, 8, 3), np.uint8)


if __name__ == "__main__":
    sys.exit(main())
