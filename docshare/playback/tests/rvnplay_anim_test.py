#!/usr/bin/env python3
"""Animated slides as rvnplay converts them, from any start.

Meetings whose shared document has slides animated by their timelines
(anim_meeting.py): the slide of replay_anim_test.py played as a presenter
plays it (two clicks, away to a plain page and back, a click on each
return), a slide whose turns repeat (until the slide ends, carried through
the later steps, and back and forth twice), and meetings generated from
seeds (entrances, turns and exits on
click, with and after the previous effect, a page change that cuts an
effect under way). Each is converted whole by rvnplay (no DISPLAY: it
starts an X server of its own) at 10 pictures a second, then in windows
that begin on the same grid of picture times: before the share, inside
every step (a click's or an after-previous effect's), after some clicks,
on a page shown again, on a page change.

Checks:
- the whole conversion shows every shape as the meeting says wherever no
  effect or page change is near: shown, hidden before its entrance and
  after its exit, on the page shown;
- every picture of a window is the whole conversion's picture of the same
  time (PSNR against it), in flight too: a converter window, like a seek,
  starts each page from the state its records give at that time;
- a window converted twice (the second time with its standard streams
  closed) gives the same bytes.

Seeks and a second play go through dvmeeting, which plays a meeting's
document sharing through librvndv.so on a stepped clock as the framework
and the engine drive it (on a private Xvfb), with a picture every 100 ms:
seeks forwards from before the document share, backwards from the end, on
within the meeting, from start to start of the windows in a shuffled order,
and playing again from the start after a stop. Every picture after a seek
is the picture of continuous play at its time (the same bytes); after the stop, from the first page on (before it the view
still shows the page the first play left).

usage: rvnplay_anim_test.py --rvnplay P --out DIR --writer W --work DIR
                            --dvmeeting D --rvndv LIB [--seeds N]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
import anim_meeting as am  # noqa: E402
import conversions  # noqa: E402
from host_test import check, start_xvfb, stop, wind_up  # noqa: E402

W, H = 320, 240
FPS = 10
STEP = 1000 // FPS
# The meeting writer's recording starts at 1 s and pauses at 20 s; the
# converter's window counts from its start and the pictures' times are the
# records'. The issue's slide plays from 9 s, the generated meetings from
# 3 s, both ending before the pause; the document session begins LEAD
# before.
RECORDING_START = 1000
PAUSE = 20000
SLIDE_START = 9000
GENERATED_START = 3000
LEAD = 500
# The same picture from two runs differs by the encoder's rounding only,
# which follows the pictures before it: 39 dB and more where a shape
# moves, against 28 dB for a fly-in one step (20 ms) ahead.
MIN_PSNR = 37.0
LOWEST = [1000.0, ""]
# How near an event a picture is left to the pictures compared.
SETTLE = 150


def variables(begin, end):
    """The converter's window of record times begin to end."""
    return {"H264_BEGIN_TIME": str(begin - RECORDING_START), "H264_END_TIME": str(end - RECORDING_START), "H264_WIDTH": str(W),
            "H264_HEIGHT": str(H), "H264_FPS": str(FPS), "H264_BITRATE": "3000"}


def states(meeting, start):
    """The meeting's story: the page shown from each time [(time, page)],
    each shape's settled state from each time {(page, shape): [(time,
    shown)]} and the times near which nothing is settled (page changes,
    effects under way)."""
    pages = meeting["pages"]
    shown_from, busy = [], []
    shapes = {}

    def fresh(n):
        for i, _ in enumerate(pages[n]["shapes"]):
            enters = [e for e in pages[n].get("effects", []) if e["shape"] == i]
            shapes.setdefault((n, i), []).append(
                (t, not (enters and enters[0]["kind"] in ("wipe", "fly"))))

    current, played, runs = None, 0, []
    for t, kind, *a in meeting["events"]:
        t += start
        if kind == "page":
            # What plays on the page that goes stops with it; the page
            # comes back as it was first shown.
            current, played = a[0], 0
            shown_from.append((t, current))
            busy.append((t, t))
            fresh(current)
        elif kind == "click":
            effects = pages[current]["effects"]
            for i, begin, end in am.groups_of(effects)[played]:
                e = effects[i]
                busy.append((t + begin, t + end))
                shapes[(current, e["shape"])].append((t + end, e["kind"] != "out"))
            played += 1
    return shown_from, shapes, busy


def at(story, t):
    last = None
    for when, value in story:
        if when <= t:
            last = value
    return last


def shape_patch(shape):
    """The middle of a shape's rectangle in pixels of the picture."""
    (x, y), (w, h), _ = shape
    k = W / am.FRAME[0]
    cx, cy, hw, hh = (x + w / 2) * k, (y + h / 2) * k, w * k * 0.15, h * k * 0.15
    return slice(int(cy - hh), int(cy + hh) + 1), slice(int(cx - hw), int(cx + hw) + 1)


def covered(a, b):
    """Whether shape b (turned, at most half its diagonal from its middle)
    may cover the middle of shape a."""
    (ax, ay), (aw, ah), _ = a
    (bx, by), (bw, bh), _ = b
    r = 0.5 * (bw * bw + bh * bh) ** 0.5
    mx, my = bx + bw / 2, by + bh / 2
    return not (ax + aw * 0.65 < mx - r or ax + aw * 0.35 > mx + r or ay + ah * 0.65 < my - r or
                ay + ah * 0.35 > my + r)


def judge_whole(meeting, start, pictures, name):
    """The whole conversion against the meeting's story, away from events."""
    shown_from, shapes, busy = states(meeting, start)
    pages = meeting["pages"]
    wrong, judged = [], 0
    for stamp, pic in pictures:
        if any(b - SETTLE <= stamp <= e + SETTLE for b, e in busy):
            continue
        page = at(shown_from, stamp)
        if page is None:
            continue
        judged += 1
        own = pages[page]["shapes"]
        for i, shape in enumerate(own):
            if any(covered(shape, other) for other in own[i + 1:]):
                continue
            patch = pic[shape_patch(shape)].astype(np.int32)
            near = (np.abs(patch - np.array(shape[2])) <= 40).all(axis=2).mean()
            want = at(shapes[(page, i)], stamp)
            if want and near < 0.9 or not want and near > 0.1:
                wrong.append("%d ms: page %d shape %d %s (%.0f %% of its middle)" %
                             (stamp, page, i, "missing" if want else "shown", 100 * near))
    check(judged > 10, "%s: the whole conversion has settled pictures to judge (%d)" % (name, judged))
    check(not wrong, "%s: the whole conversion shows the shapes as the meeting says: %s" % (name, wrong[:6]))


def compare(whole, window, name):
    by_time = dict(whole)
    # The first picture comes at the window's begin, between two of the
    # whole's; the rest on its grid.
    missing = [s for s, _ in window[1:] if s not in by_time]
    check(not missing, "%s: the window's picture times are the whole's: %r" % (name, missing[:6]))
    low = []
    for stamp, pic in window:
        if stamp in by_time:
            p = conversions.psnr(pic, by_time[stamp])
            if p < LOWEST[0]:
                LOWEST[:] = [p, "%s at %d ms" % (name, stamp)]
            if p < MIN_PSNR:
                low.append("%d ms %.1f dB" % (stamp, p))
    check(window, "%s: the window has pictures" % name)
    check(not low, "%s: every picture is the whole's of its time: %s" % (name, low[:8]))


def window_starts(meeting, start, rnd, count):
    """Starts on the grid of the whole conversion's picture times: inside
    effects, just after page changes; and inside every step a click or
    the end of an effect starts."""
    begin = start - LEAD
    out = set()
    events = [(t + start, kind) for t, kind, *_ in meeting["events"] if kind in ("click", "page")]
    for t, kind in rnd.sample(events, min(count, len(events))):
        t += rnd.choice((0, 100, 300, 500)) if kind == "click" else rnd.choice((0, 100))
        out.add(begin + (t - begin) // STEP * STEP)
    for t in steps(meeting, start):
        t += rnd.choice((0, 100, 200))
        out.add(begin + (t - begin) // STEP * STEP)
    return sorted(out)


def steps(meeting, start):
    """When each step of the meeting starts: at a click, and where an
    after-previous effect takes over."""
    pages = meeting["pages"]
    out, current, played = [], None, 0
    for t, kind, *a in meeting["events"]:
        t += start
        if kind == "page":
            current, played = a[0], 0
        elif kind == "click":
            effects = pages[current]["effects"]
            out += sorted({t + b for i, b, _ in am.groups_of(effects)[played] if effects[i]["trigger"] != "with"})
            played += 1
    return out


def ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    head = data.split(b"\n", 3)
    w, h = map(int, head[1].split())
    return np.frombuffer(head[3], np.uint8).reshape(h, w, 3)


def played(args, env, recorded, end, folder, seeks):
    """dvmeeting's pictures of the meeting in recorded up to end with the
    seeks [(at, to)]: {(seeks made before it, time): picture}."""
    os.makedirs(folder)
    command = [args.dvmeeting, args.rvndv] + [os.path.join(recorded, n) for n in ("index.rec", "cache.idx",
                                                                                  "cache.dat")]
    command += [str(end), folder, "--size", "%dx%d" % (W, H), "--stepped", "--every", str(STEP)]
    for at, to in seeks:
        command += ["--seek", "%d:%d" % (at, to)]
    p = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    check(p.returncode == 0, "dvmeeting %r exits 0 (%r, %s)" % (seeks, p.returncode, p.stderr[-400:]))
    out = {}
    for name in os.listdir(folder):
        if name.startswith("every-"):
            _, k, t = name[:-4].split("-")
            out[(int(k), int(t))] = ppm(os.path.join(folder, name))
    return out


def seek_cases(meeting, start, rnd):
    """Seeks of the meeting: from before the share forwards, from the end
    backwards, on within it, and playing again after the end."""
    events = [t + start for t, kind, *_ in meeting["events"] if kind in ("click", "page")]
    first, last = events[0], min(start + meeting["end"], PAUSE) - 200
    grid = lambda t: t // STEP * STEP  # noqa: E731
    inside = [grid(t + rnd.choice((100, 300, 500))) for t in rnd.sample(events, min(4, len(events)))]
    return [[(start - 2 * LEAD, inside[0])],
            [(last, inside[1 % len(inside)])],
            [(grid(first + 600), inside[2 % len(inside)]), (last, 0)],
            [(start - 2 * LEAD, grid(last - 1000)), (last, inside[3 % len(inside)])],
            hops(window_starts(meeting, start, rnd, 4), start, rnd)]


def hops(starts, start, rnd):
    """One play that jumps from start to start in a shuffled order (forwards
    and backwards): into effects under way, between clicks, into
    after-previous chains, each played on for a little before the next."""
    order = list(starts)
    rnd.shuffle(order)
    out, t = [], start - 2 * LEAD
    for to in order:
        out.append((t, to))
        t = to + 3 * STEP
    return out


def judge_seeks(whole, run, seeks, first_page, name):
    """Every picture after a seek against continuous play's of its time."""
    wrong = []
    for (k, t), pic in sorted(run.items()):
        if k == 0 or (seeks[k - 1][1] == 0 and t < first_page):
            continue
        ref = whole.get((0, t))
        if ref is None:
            continue
        # The same pixels, byte for byte.
        diff = int((pic != ref).any(axis=2).sum())
        if diff:
            wrong.append("%d ms after seek %d (%d pixels)" % (t, k, diff))
    check(not wrong, "%s, seeks %r: every picture is continuous play's of its time: %s" % (name, seeks, wrong[:6]))


def main():
    ap = argparse.ArgumentParser()
    for a in ("--rvnplay", "--out", "--writer", "--work", "--dvmeeting", "--rvndv"):
        ap.add_argument(a)
    ap.add_argument("--seeds", type=int, default=2)
    args = ap.parse_args()
    for tool in ("Xvfb", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    os.makedirs(args.work, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="anim.", dir=args.work)
    # The issue's seeks (before the share, after the first click, inside
    # the fly-in, on the pages shown again) and generated meetings.
    # Every 100 ms of the slide's life, from its first showing.
    cases = [("slide", am.issue_meeting(), SLIDE_START, list(range(SLIDE_START + 500, SLIDE_START + 10600, STEP)))]
    repeats = am.repeats_meeting()
    cases.append(("repeats", repeats, GENERATED_START, window_starts(repeats, GENERATED_START, random.Random(0), 4)))
    for seed in range(1, args.seeds + 1):
        meeting = am.generate(seed)
        cases.append(("seed%d" % seed, meeting, GENERATED_START,
                      window_starts(meeting, GENERATED_START, random.Random(seed), 4)))
    jobs = []
    for name, meeting, start, starts in cases:
        recorded = os.path.join(tmp, name, "recorded")
        am.write(meeting, recorded, start)
        svk = os.path.join(tmp, name, "meeting.svk")
        end = min(start + meeting["end"], PAUSE)
        subprocess.run([args.writer, svk, recorded, str(start - LEAD), str(end)], check=True,
                       env=dict(os.environ, TORVA_MS_HOME=os.path.join(tmp, name) + "/"))
        for begin in [start - LEAD] + starts:
            folder = os.path.join(tmp, name, "w%d" % begin)
            jobs.append((name, meeting, begin, svk, end, folder))
        # One window again, to compare bytes.
        jobs.append((name, meeting, starts[0], svk, end, os.path.join(tmp, name, "again")))
    # Two at a time: each conversion keeps a core busy.
    results = {}
    for i in range(0, len(jobs), 2):
        # The run again starts with its standard streams closed.
        batch = [(j, conversions.Job(args, None, j[5], j[3], variables(j[2], j[4]),
                                     closed=os.path.basename(j[5]) == "again")) for j in jobs[i:i + 2]]
        for j, job in batch:
            code, err = job.wait(300)
            check(code == 0, "%s from %d ms: the conversion exits 0 (%r, %s)" % (j[0], j[2], code, err[-600:]))
            results[j[5]] = job
    for name, meeting, start, starts in cases:
        whole = conversions.pictures(results[os.path.join(tmp, name, "w%d" % (start - LEAD))], W, H, check)
        judge_whole(meeting, start, whole, name)
        for begin in starts:
            window = conversions.pictures(results[os.path.join(tmp, name, "w%d" % begin)], W, H, check)
            compare(whole, window, "%s from %d ms" % (name, begin))
        first = results[os.path.join(tmp, name, "w%d" % starts[0])]
        again = results[os.path.join(tmp, name, "again")]
        check(first.digests() and again.digests() == first.digests(),
              "%s from %d ms: a second run gives the same bytes" % (name, starts[0]))
    # The seeks and second plays, on the stepped clock of dvmeeting.
    xvfb, display = start_xvfb("1024x768x24")
    try:
        # The module's page files and traces in the run's own folder.
        home = os.path.join(tmp, "home")
        os.makedirs(home, mode=0o700)
        env = dict(os.environ, DISPLAY=display, HOME=home, TORVA_MS_HOME=home + "/")
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "").replace("detect_leaks=1", "detect_leaks=0")
        for name, meeting, start, _ in cases:
            recorded = os.path.join(tmp, name, "recorded")
            end = min(start + meeting["end"], PAUSE)
            whole = played(args, env, recorded, end, os.path.join(tmp, name, "play"), [])
            first_page = min(t + start for t, kind, *_ in meeting["events"] if kind == "page")
            for i, seeks in enumerate(seek_cases(meeting, start, random.Random(name))):
                run = played(args, env, recorded, end, os.path.join(tmp, name, "seek%d" % i), seeks)
                judge_seeks(whole, run, seeks, first_page, name)
                shutil.rmtree(os.path.join(tmp, name, "seek%d" % i), ignore_errors=True)
    except BaseException:
        stop(xvfb)
        raise
    return wind_up(xvfb, tmp, "%d conversions, the lowest PSNR of a window's picture %.1f dB (%s):" %
                   (len(jobs), LOWEST[0], LOWEST[1]))

if __name__ == "__main__":
    sys.exit(main())
