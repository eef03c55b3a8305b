#!/usr/bin/env python3
"""The meeting writer's meeting with the document sharing of the meeting
scene (its times stretched 2.5 times, from record time 2600 on), written as
a saved recording by rvndv_meeting_writer: the blocks recorded as cache PDUs
enciphered with the meeting's content key. rvnplay plays it over the
shipped engine, provider, conference reader and librvndv.so on a private
Xvfb.

The harness: dvmeeting plays the same scene through librvndv.so with the
engine faked, a frame a little after each event (docshare_playback.meeting
checks those frames against pycairo's and Pillow's drawings of the scene).

Player: the document view's window, dumped with xwd while it plays, shows
those frames: every dump after the first page is either one of them (PSNR
at least 30 dB over the page, the module's 768 x 576 output) or a frame of
a transition between one and the next, every state (a page or another)
that a dump caught on view shows in some dump (below), and the window then
keeps the last one.

The converter, which plays on a clock of its own, is rvnplay_convert_test.py's.

The player plays in real time: the engine's clock runs on the wall clock
and reports the play time every 200 ms from its tick on the GTK main loop,
which the document view holds while it draws a page and runs a slide
transition (about a second, longer on a busy machine). The clock runs on
meanwhile, and what came due is drawn at once when the loop is free: a
state that began in such a stretch is on view only for what is left of it.
So a state is required only where a dump (on the trace's clock) fell in it
after the view's lag and outside the stretches where the reports stalled
(a page drawn in such a stretch with the next state is shown by it; on a
loaded machine the test's own dumps come seconds apart and a page may fall
between two); the player's trace (rvn2.log) gives the reports with their
wall clock times. What each picture matched and which states were required
and why go into the test's folder (rvnplay.matches, rvnplay.states), which
is kept when a check fails.

usage: rvnplay_meeting_test.py --rvnplay P --out DIR --writer W --pages DVSCENEPAGES --scene SCENE
           --work DIR --trace-reader R --dvmeeting D
"""
import argparse
import json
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
sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
import meeting_scene  # noqa: E402
from converter_test import prepare  # noqa: E402
from host_test import FAILURES, check, player_env, read_trace, start_xvfb, stop  # noqa: E402
from real_meeting_test import PlayClock, Waits, window  # noqa: E402

STRETCH = 2.5
START = 2600
# The document session in record time, and the recording's end.
SESSION = (2500, 19000)
# The module's output in the player's window (the conversion size).
PW, PH = 768, 576
# Where each picture's best match is written (the test's folder, kept when
# a check fails).
DIAGNOSTICS = None
# Reports more than this many seconds apart: the main loop was held and the
# clock ran on without the view.
STALL_S = 0.4
# What came due in such a stretch is drawn within this many ms after it.
SETTLE = 600
# How far the view may lag the clock otherwise (ms): the module's queue, its
# 300 ms repaint timer and its drawing on a busy machine.
LAG = 600
# How far ahead of the clock the engine hands the module its data (ms).
AHEAD = 20
MARK = "OnHandleCommand, play time "


def psnr(a, b):
    mse = float(((a.astype(np.float32) - b.astype(np.float32)) ** 2).mean())
    return 10 * np.log10(255.0 ** 2 / max(mse, 1e-9))


def judge(what, pictures, refs, min_db, need):
    """Every picture a reference within min_db, or between one and the next
    (a transition's frame: each pixel as dark as the new page or darker, or
    of one page or the other); every reference that need names (index ->
    why) shown by some picture (its best match, or within half a decibel of
    it)."""
    shown = set()
    unmatched = []
    log = []
    for i, pic in enumerate(pictures):
        scores = [psnr(pic, ref) for _, ref in refs]
        best = int(np.argmax(scores))
        log.append("%d %.1f %s" % (i, scores[best], refs[best][0]))
        if scores[best] >= min_db:
            # Frames that differ in a few pixels (a laser pointer's dot) are
            # told apart only within the coding's noise.
            shown.update(j for j, v in enumerate(scores) if v >= min_db and v >= scores[best] - 0.5)
            continue
        # A transition goes from one state to the next one.
        p = pic.astype(np.int32)
        between = False
        for j in range(len(refs) - 1):
            a, b = refs[j][1].astype(np.int32), refs[j + 1][1].astype(np.int32)
            faded = (p <= b + 40).all(axis=2).mean() >= 0.99 and p.mean() < b.mean() - 2
            wiped = ((np.abs(p - a) <= 32).all(axis=2) | (np.abs(p - b) <= 32).all(axis=2)).mean() >= 0.99
            between = between or faded or wiped
        if not between:
            unmatched.append("%d (best %.1f dB against %s)" % (i, scores[best], refs[best][0]))
    if DIAGNOSTICS:
        with open(os.path.join(DIAGNOSTICS, what + ".matches"), "w") as f:
            f.write("\n".join(log) + "\n")
    check(not unmatched, "%s: pictures neither the scene's nor a transition's: %s" % (what, unmatched[:5]))
    missing = ["%s (%s)" % (refs[i][0], why) for i, why in sorted(need.items()) if i not in shown]
    check(not missing, "%s: states never shown at %d dB: %s" % (what, min_db, missing))
    return shown


def scene_clock(trace):
    """The play-time reports of the player's trace (read stamped): [(wall
    seconds, scene ms)] (the scene plays from record time START on)."""
    return [(wall, int(text.split(MARK)[1].split()[0]) - START) for wall, text in trace if MARK in text]


def stalls(reports):
    """The stretches of scene time that the view could not follow: from a
    report to the next more than STALL_S later, and SETTLE ms on."""
    return [(p0, p1 + SETTLE) for (w0, p0), (w1, p1) in zip(reports, reports[1:]) if w1 - w0 > STALL_S]


def scene_at(reports, wall):
    """The scene time at a wall clock moment between two reports at most
    STALL_S apart (the clock runs with the wall clock); else None."""
    for (w0, p0), (w1, _) in zip(reports, reports[1:]):
        if w0 <= wall < w1:
            return p0 + (wall - w0) * 1000 if w1 - w0 <= STALL_S else None
    return None


def required(states, moments, held):
    """The states that must show: every state, a page or another, that a
    capture caught on view (a moment [c0, c1] of scene time at least LAG
    after its event, before the next one, and outside the stretches held:
    a page whose time on view the view spent held, drawing the page itself
    on a busy machine while the next event came due, is drawn at once with
    the next state, which shows it; and on a loaded machine the test's own
    dumps come seconds apart, so that none may fall in a page's time):
    {reference index: why}."""
    need = {}
    for i, spans in enumerate(states):
        for a, b, kind in spans:
            for c0, c1 in moments:
                if a + LAG <= c0 and c1 < b - AHEAD and not any(s0 < c1 and c0 <= s1 for s0, s1 in held):
                    need.setdefault(i, "%s %d to %d, caught at %d" % (kind, a, b, c0))
                    break
    return need


def note_states(what, refs, states, need, moments, held):
    if DIAGNOSTICS:
        with open(os.path.join(DIAGNOSTICS, what + ".states"), "w") as f:
            for i, (name, _) in enumerate(refs):
                f.write("%s: %s; %s\n" % (name, " ".join("%s %d-%d" % (k, a, b) for a, b, k in states[i]),
                                          need.get(i, "not required")))
            f.write("held: %s\n" % " ".join("%d-%d" % (int(a), int(b)) for a, b in held))
            f.write("captures: %s\n" % " ".join("%d" % c0 if c0 == c1 else "%d-%d" % (c0, c1)
                                                for c0, c1 in moments))


def canvas(env, main):
    """The document view's window: the main window's child of the largest area."""
    tree = subprocess.run(["xwininfo", "-children", "-id", main], env=env, stdout=subprocess.PIPE, text=True).stdout
    best = None
    for line in tree.splitlines():
        parts = line.split()
        if not parts or not parts[0].startswith("0x"):
            continue
        for p in parts:
            if "x" in p and "+" in p and p[0].isdigit():
                w, h = (int(v) for v in p.split("+")[0].split("x"))
                if best is None or w * h > best[1] * best[2]:
                    best = (parts[0], w, h)
    return best


def env_for(args, display, home):
    env = player_env(args, display, home)
    env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("detect_leaks=1", "detect_leaks=0")
    # Under the sanitizers the modules' own loads go through the sanitizer,
    # which does not search the module's run path: the output folder is named.
    env["LD_LIBRARY_PATH"] = args.out
    return env


def dump(env, wid):
    """The window's pixels as xwd writes them (ImageMagick reads them)."""
    return subprocess.run(["xwd", "-silent", "-id", wid], env=env, check=True, stdout=subprocess.PIPE).stdout


def rgb_of(data):
    return subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=data, check=True,
                          stdout=subprocess.PIPE).stdout


def play(args, display, tmp, svk, scene, folder):
    home = prepare(tmp, "play", None)
    env = env_for(args, display, home)
    xenv = dict(os.environ, DISPLAY=display)
    proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=home, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(home, "player.err"), "w"))
    pictures = []
    # The wall clock before and after each dump.
    dumped = []
    # The waits go on while the player moves (its start, then its play
    # time), all of them ending by five and a half minutes, inside the
    # test's limit.
    waits = Waits(330)
    clock = PlayClock(args.trace_reader, home)
    try:
        main = waits.wait(lambda: window(xenv, "Lumora-Weekly review"), clock.progress, stall=120)
        check(main is not None, "the player's window comes up")
        if not main:
            return
        subprocess.run(["xdotool", "windowsize", main, "1000", "900"], env=xenv)
        view = waits.within_play(lambda: [c for c in [canvas(xenv, main)] if c and c[1] >= PW and c[2] >= PH],
                                 clock, 30000)
        check(view, "the document view's window holds the page")
        if not view:
            return
        wid, w, h = view[0]
        # The end (the clock near the scene's end) is looked for in the trace
        # beside the dumps, which go on meanwhile, for as long as the
        # player's play time moves.
        done = threading.Event()
        latest = [clock.progress()]

        def watch():
            while not done.wait(2):
                latest[0] = clock.progress()
                reports = scene_clock(read_trace(args.trace_reader, home, stamped=True))
                if reports and reports[-1][1] > scene["end"] - 300:
                    done.set()

        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        playing = waits.watch(lambda: latest[0])
        last, page = None, None
        while playing.going() and proc.poll() is None and not done.is_set():
            t0 = time.time()
            data = dump(xenv, wid)
            t1 = time.time()
            # Most dumps repeat the one before: only a new one is converted.
            if data != last:
                rgb = np.frombuffer(rgb_of(data), np.uint8)
                last, page = data, rgb.reshape(h, w, 3)[:PH, :PW].copy() if rgb.size == w * h * 3 else None
            if page is not None:
                pictures.append(page)
                dumped.append((t0, t1))
        done.set()
        watcher.join()
        check(proc.poll() is None, "the player stays up")
    finally:
        stop(proc)
    reports = scene_clock(read_trace(args.trace_reader, home, stamped=True))
    refs, states, last = harness_frames(args, display, tmp, scene, folder, PW, PH)
    # What the view shows before the first page (the information page)
    # is no state of the scene.
    first = next((i for i, p in enumerate(pictures) if max(psnr(p, r) for _, r in refs) >= 30), None)
    check(first is not None, "the document view shows the scene (%d dumps)" % len(pictures))
    if first is None:
        return
    held = stalls(reports)
    moments = [(scene_at(reports, t0), scene_at(reports, t1)) for t0, t1 in dumped]
    moments = [(c0, c1) for c0, c1 in moments if c0 is not None and c1 is not None]
    need = required(states, moments, held)
    note_states("rvnplay", refs, states, need, moments, held)
    judge("rvnplay", pictures[first:], refs, 30, need)
    check(psnr(pictures[-1], last) >= 30, "the view ends on the scene's last state (%.1f dB)" % psnr(pictures[-1], last))


def harness_frames(args, display, tmp, scene, folder, w, h):
    """dvmeeting's frames of the scene at w x h, a snapshot a little after
    each event, the same pictures once: [(name, picture)]; for each the
    stretches of scene time that show it, [(from, to, the event's kind)];
    and the last picture."""
    shots = os.path.join(tmp, "harness-%dx%d" % (w, h))
    os.makedirs(shots)
    events = scene["events"]
    ends = [e[0] for e in events[1:]] + [scene["end"]]
    snaps = [min(t + 260, e - 40) for (t, *_), e in zip(events, ends)]
    env = dict(os.environ, DISPLAY=display, HOME=folder)
    r = subprocess.run([args.dvmeeting, os.path.join(args.out, "librvndv.so"), os.path.join(folder, "index.rec"),
                        os.path.join(folder, "cache.idx"), os.path.join(folder, "cache.dat"), str(scene["end"]),
                        shots, "--size", "%dx%d" % (w, h)] + [str(s) for s in sorted(set(snaps))],
                       capture_output=True, text=True, timeout=240, env=env)
    check(r.returncode == 0, "dvmeeting plays the scene: %s" % r.stderr[-800:])
    from PIL import Image
    out, states, last = [], [], None
    for (t, kind, *_), e, s in zip(events, ends, snaps):
        path = os.path.join(shots, "%d.ppm" % s)
        if not os.path.exists(path):
            continue
        last = np.asarray(Image.open(path).convert("RGB"))
        if not (last != 255).any():
            continue
        same = next((i for i, (_, o) in enumerate(out) if (last == o).all()), None)
        if same is None:
            out.append(("harness frame at %d" % s, last))
            states.append([])
            same = len(out) - 1
        states[same].append((t, e, kind))
    return out, states, last


def main():
    ap = argparse.ArgumentParser()
    for a in ("--rvnplay", "--out", "--writer", "--pages", "--scene", "--work", "--trace-reader", "--dvmeeting"):
        ap.add_argument(a)
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo", "xwd", "convert"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    with open(args.scene) as f:
        scene = meeting_scene.stretched(json.load(f), STRETCH)
    # A folder of this run's own under the work folder: runs of the test
    # at once (side by side, or from copies of a tree) never share one.
    os.makedirs(args.work, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="player.", dir=args.work)
    global DIAGNOSTICS
    DIAGNOSTICS = tmp
    # The harness plays from 0; the recording from START on.
    folder = os.path.join(tmp, "scene")
    meeting_scene.write(scene, folder, tool=args.pages)
    recorded = os.path.join(tmp, "recorded")
    meeting_scene.write(scene, recorded, start=START, tool=args.pages)
    svk = os.path.join(tmp, "meeting.svk")
    subprocess.run([args.writer, svk, recorded, str(SESSION[0]), str(SESSION[1])], check=True)
    xvfb, display = start_xvfb("1280x1024x24")
    try:
        play(args, display, tmp, svk, scene, folder)
    finally:
        stop(xvfb)
    if FAILURES:
        print("kept " + tmp, file=sys.stderr)
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
