#!/usr/bin/env python3
"""The demo meeting's documents (as scripts/demo-meeting makes it, without
its application sharing: the meeting writer's camera and speech, and the
document sharing of the meeting scene, its times stretched
2.5 times, from record time 2600 on) converted by rvnplay over the shipped
engine, provider, readers, audio, video and document modules, on a private
Xvfb, at the default 768 x 576 and 4 pictures a second.

The conversion plays on its own clock: a picture at each frame time of the
recording (every 250 ms from the window's begin, at the first step of the
clock at or after it), showing the state of the recording at its time.
The window is the document session, from its share start to its end.
Checked: the renamed ".avc"/".off" pairs that ffprobe -count_frames reads
with one picture per picture line of the index; a picture at every frame time of the
window, from the share start on; before the document is shown the meeting
information page; each picture (decoded by ffmpeg) at 30 dB PSNR or more
against the reference drawing of the scene's state due at its index time:
dvmeeting's frame of that state (the module driven by the scene's own
clock; a document switched to shows its current page, the first), and
inside a slide transition the step due then (the fade's black-to-page
blend, the wipe's columns of the new page), worked out from the
transition's timing (its speed's duration in steps, each step waited for
in whole ms of the clock). The conversion runs with no DISPLAY (rvnplay
starts an X server of its own), before the test starts one; then again on
the test's display, and once more with eight others beside it, each with
no DISPLAY: every pair byte for byte the first. Over a folder of the shipped
modules without the drawing library a short conversion still exits 0 and
says so once on standard error.

usage: rvnplay_convert_test.py --rvnplay P --out DIR --writer W --pages DVSCENEPAGES --scene SCENE
           --work DIR --dvmeeting D
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
import conversions  # noqa: E402
import meeting_pages as mp  # noqa: E402
import meeting_scene  # noqa: E402
from host_test import FAILURES, check, start_xvfb, stop  # noqa: E402

STRETCH = 2.5
START = 2600
# The documents session (record time), which the window converts.
SESSION = (2500, 19000)
W, H = 768, 576
FRAME = 250
STEP = 20
# The writer's meeting starts at 1000 ms: the window counts from there.
MEETING_START = 1000
WINDOW = (SESSION[0] - MEETING_START, SESSION[1] - MEETING_START)
MIN_DB = 30
# How long after an event the harness's frame shows its state (as the
# meeting tests take it).
SETTLE = 260
FADES = (0x0701, 0x0F09)
WIPE_LEFTWARDS = 0x0B01


def make_meeting(args, tmp):
    """scripts/demo-meeting's meeting without its application sharing: the
    camera (ffmpeg's moving test picture), the speech (espeak-ng) and the
    documents."""
    cam = os.path.join(tmp, "camera.h264")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=320x240:rate=15", "-t", "46", "-c:v", "libx264", "-profile:v", "baseline",
                    "-g", "15", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264", cam], check=True)
    wav = os.path.join(tmp, "speech.wav")
    subprocess.run(["espeak-ng", "-w", wav, "Welcome to the weekly review. The camera shows a moving test picture "
                    "while we talk. The budget numbers look fine this quarter, and the slides follow."], check=True)
    speech = os.path.join(tmp, "speech.s16")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-ar", "8000", "-ac", "1", "-f", "s16le",
                    speech], check=True)
    with open(args.scene) as f:
        scene = meeting_scene.stretched(json.load(f), STRETCH)
    documents = os.path.join(tmp, "documents")
    meeting_scene.write(scene, documents, start=START, tool=args.pages)
    svk = os.path.join(tmp, "meeting.svk")
    subprocess.run([args.writer, svk, cam, speech, "60000", documents, str(SESSION[0]), str(SESSION[1])], check=True)
    # The harness plays the same scene from 0.
    folder = os.path.join(tmp, "scene")
    meeting_scene.write(scene, folder, tool=args.pages)
    return scene, svk, folder


def harness(args, display, tmp, scene, folder):
    """dvmeeting's frame of the state after each event: {event index: RGB}."""
    shots = os.path.join(tmp, "harness")
    os.makedirs(shots)
    events = scene["events"]
    ends = [e[0] for e in events[1:]] + [scene["end"]]
    snaps = [min(t + SETTLE, e - 40) for (t, *_), e in zip(events, ends)]
    env = dict(os.environ, DISPLAY=display, HOME=folder)
    r = subprocess.run([args.dvmeeting, os.path.join(args.out, "librvndv.so"), os.path.join(folder, "index.rec"),
                        os.path.join(folder, "cache.idx"), os.path.join(folder, "cache.dat"), str(scene["end"]),
                        shots, "--size", "%dx%d" % (W, H)] + [str(s) for s in sorted(set(snaps))],
                       capture_output=True, text=True, timeout=240, env=env)
    check(r.returncode == 0, "dvmeeting plays the scene: %s" % r.stderr[-800:])
    from PIL import Image
    frames = {}
    for i, s in enumerate(snaps):
        path = os.path.join(shots, "%d.ppm" % s)
        if os.path.exists(path):
            frames[i] = np.asarray(Image.open(path).convert("RGB"))
    return frames


def nearest(x):
    """The renderer's rounding: halves away from zero."""
    return int(x + 0.5) if x > 0 else -int(0.5 - x)


class Transition:
    """A slide transition that began at record time t0 (the clock's first
    step at or after its page change) over the slide of w x h pixels at the
    view's top left: its steps come every `wait` ms, each waited for in
    whole ms of the clock, step k worth k * wait / delay of the effect's
    steps; the picture at a time shows the steps due by then."""

    def __init__(self, effect, speed, t0, w, h):
        self.effect, self.t0, self.w, self.h = effect, t0, w, h
        # The speed's duration (a float of the renderer) over its steps.
        seconds = float(np.float32(0.9 if speed == 1 else 0.7 if speed == 2 else 0.5))
        self.steps = 11 if effect in FADES else 50
        self.delay = seconds * 1000 / self.steps
        self.wait = max(1, math.ceil(self.delay))
        # Steps until the effect's count is reached, the last one included.
        self.frames = math.ceil(self.steps / (self.wait / self.delay) - 1e-9)

    def duration(self):
        return self.frames * self.wait

    def picture(self, t, old, new):
        """What the view shows at record time t, from the pictures before
        and after."""
        k = min((t - self.t0) // self.wait, self.frames)
        if k <= 0:
            return old
        if k >= self.frames:
            return new
        f = k * self.wait / self.delay
        out = old.copy()
        if self.effect in FADES:
            # The slide's new page out of black.
            alpha = f / 10 if f < 10 else 1.0
            out[:self.h, :self.w] = np.clip(np.rint(new[:self.h, :self.w] * alpha), 0, 255).astype(np.uint8)
            return out
        # The revealed columns grow from the slide's right edge, a strip a
        # step, each a row taller than the slide.
        unit = nearest(self.w / 50.0) + 1
        strip = int(unit * (self.wait / self.delay) + 1)
        x = max(0, self.w - k * strip)
        out[:self.h + 1, x:self.w] = new[:self.h + 1, x:self.w]
        return out


def transitions(scene, phase):
    """{page event index: Transition}."""
    out = {}
    pages = scene["document"]["pages"]
    for i, (t, kind, *rest) in enumerate(scene["events"]):
        if kind != "page":
            continue
        spec = pages[rest[0]]
        if not isinstance(spec, dict) or "transition" not in spec:
            continue
        effect = spec["transition"]["effect"]
        check(effect in FADES or effect == WIPE_LEFTWARDS, "a model for the transition effect 0x%04x" % effect)
        at = t + START
        # The page fitted to the view, in whole pixels.
        k = mp.scale(scene, rest[0], W, H)
        pw, ph = mp.page_size(scene, rest[0])
        out[i] = Transition(effect, spec["transition"].get("speed", 0), at + (phase - at) % STEP, nearest(pw * k),
                            nearest(ph * k))
    return out


def references(scene, frames, moves, t):
    """The pictures the view may show at record time t (the state due then,
    inside a transition the step due): [(what, RGB)]; none before the
    first page."""
    events = scene["events"]
    due = [i for i, (et, *_) in enumerate(events) if et + START <= t]
    if not due or not any(events[j][1] in ("page", "switch_document") for j in due):
        return []
    i = due[-1]
    if not any(events[j][1] == "page" for j in due):
        # The document switched to shows its current page, the first, as
        # its first page change draws it.
        first = next(j for j, e in enumerate(events) if e[1] == "page")
        if events[first][2] != 0 or first not in frames:
            return []
        return [("the first page as the switch at %d shows it" % (events[i][0] + START), frames[first])]
    # The page change's transition may still run under later events.
    page = max(j for j in due if events[j][1] == "page")
    move = moves.get(page)
    if move and t < move.t0 + move.duration():
        new = frames.get(page)
        olds = [frames[j] for j in (page - 1, last_page_before(events, page)) if j is not None and j in frames]
        return [("step %d of the transition at %d" % ((t - move.t0) // move.wait, events[page][0] + START),
                 move.picture(t, old, new)) for old in olds if new is not None]
    return [("the state of %s at %d" % (events[i][1], events[i][0] + START), frames[i])] if i in frames else []


def last_page_before(events, page):
    """The previous page change: its page as it came, before the drawings
    on it (a transition leaves the page it replaces without them)."""
    earlier = [j for j in range(page) if events[j][1] == "page"]
    return earlier[-1] if earlier else None


def judge(what, scene, frames, pics):
    phase = pics[0][0] % STEP
    moves = transitions(scene, phase)
    low, checked = [], 0
    for t, pic in pics:
        refs = references(scene, frames, moves, t)
        if not refs:
            # Before the document view has a page: the meeting information
            # page, white but for its lines of text.
            check((pic >= 240).all(axis=2).mean() > 0.9, "%s: the picture at %d is the information page" % (what, t))
            continue
        checked += 1
        best = max((conversions.psnr(pic, ref), name) for name, ref in refs)
        if best[0] < MIN_DB:
            low.append("%d: %.1f dB against %s" % (t, best[0], best[1]))
    check(checked > 40, "%s: %d pictures of the documents checked" % (what, checked))
    check(not low, "%s: pictures below %d dB against the state due at their time: %s" % (what, MIN_DB, low[:8]))


def frame_times(what, pics):
    """One picture at each frame time of the window (the first step of the
    clock at or after it; the first at the begin or the step after, where
    play goes on from the skip there), from the share start to the end."""
    stamps = [t for t, _ in pics]
    check(stamps == sorted(set(stamps)), "%s: index times rise" % what)
    begin, end = MEETING_START + WINDOW[0], MEETING_START + WINDOW[1]
    first = stamps[0]
    check(begin <= first <= begin + STEP, "%s: the first picture at %d, the window begins at %d" %
          (what, first, begin))
    want = [first] + [f + (first - f) % STEP for f in range(begin + FRAME, end + 1, FRAME)]
    check(stamps == [t for t in want if t <= end], "%s: a picture at each frame time from the share start: %r "
          "against %r" % (what, stamps[:12], want[:12]))


def without_drawing_library(args, tmp, svk):
    """The shipped programs and modules in a folder of their own without the
    drawing library: a short conversion goes on (status 0) and says once on
    standard error that the documents are drawn without it."""
    out = os.path.join(tmp, "out-without-gdiplus")
    os.makedirs(out)
    for name in os.listdir(args.out):
        if name != "libgdiplus.so":
            os.symlink(os.path.join(args.out, name), os.path.join(out, name))
    short = {"H264_BEGIN_TIME": str(WINDOW[0]), "H264_END_TIME": str(WINDOW[0] + 2000)}
    bare = argparse.Namespace(**dict(vars(args), out=out))
    _, code, err = conversions.run(bare, None, os.path.join(tmp, "without-gdiplus"), svk, short, 300)
    check(code == 0, "without the drawing library the conversion exits 0 (%r, %s)" % (code, err[-600:]))
    told = [line for line in err.splitlines() if "drawing library" in line]
    check(told == ["rvnplay: The drawing library libgdiplus.so did not start: documents are drawn without text "
                   "layout, gradients or pictures."],
          "without the drawing library one line says so: %r" % told)


def main():
    ap = argparse.ArgumentParser()
    for a in ("--rvnplay", "--out", "--writer", "--pages", "--scene", "--work", "--dvmeeting"):
        ap.add_argument(a, required=True)
    args = ap.parse_args()
    for tool in ("Xvfb", "ffprobe", "ffmpeg", "espeak-ng"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    # A folder of this run's own under the work folder: runs of the test
    # at once (side by side, or from copies of a tree) never share one.
    os.makedirs(args.work, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="convert.", dir=args.work)
    scene, svk, folder = make_meeting(args, tmp)
    window = {"H264_BEGIN_TIME": str(WINDOW[0]), "H264_END_TIME": str(WINDOW[1])}
    # First with no DISPLAY, before the test's own X server runs.
    first, code, err = conversions.run(args, None, os.path.join(tmp, "first"), svk, window, 300)
    check(code == 0, "the conversion exits 0 (%r, %s)" % (code, err[-600:]))
    check("drawing library" not in err, "the conversion draws with its drawing library (%s)" % err[-600:])
    without_drawing_library(args, tmp, svk)
    xvfb, display = start_xvfb("1280x1024x24")
    try:
        frames = harness(args, display, tmp, scene, folder)
        pics = conversions.pictures(first, W, H, check)
        if pics:
            frame_times("the conversion", pics)
            judge("the conversion", scene, frames, pics)
        conversions.check_repeatable(args, display, tmp, svk, window, first, check)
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
