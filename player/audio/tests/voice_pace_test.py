#!/usr/bin/env python3
"""rvnplay over the shipped engine, provider, readers and audio module on a
meeting of the meeting writer's whose voice is 20 ms µ-law packets of band-
limited noise (a different noise every second) from record time 3 s to 90 s,
with the writer's pause from 20 s to 25 s, on a private Xvfb with openbox.
ALSA's "default" PCM is the file plugin over "null" in a private home, held
to a sound card's pace by a preloaded write (the file's time is the wall
clock's).

Checks, each second of the recorded voice found in what was played by
normalised cross-correlation (at 8 kHz) against all of it: every second is
there, each at its place behind the engine's play clock (its sync points in
the module's trace, time-stamped, against the played file's clock, which
the preload notes) to 84 s in, within a quarter of a second of the
seconds' median before the pause and from the first second after it to the
last, and no channel queue dropped a packet. The play clock is the measure
rather than the wall clock: on a loaded machine the engine's clock may
stand while it waits for data, and the voice waits with it as the pictures
do; voice at a pace of its own (too slow, ahead of the clock at the start)
strays from its place. Across the pause the voice keeps in time with the
clock: the clock stands still in the pause until the engine's next look at
its pauses (every 30 ticks of 20 ms) and then goes on from the pause's end,
so everything after the pause, pictures and voice, plays that much later;
the voice's delay jumps by what the clock lost and not more, its median
place behind the clock after the pause within 0.1 s of the one before.

Each sync point carries the engine's time as a data indication brought it,
20 to 40 ms either way, and they come some 0.6 s apart with gaps of up to
6 s: the one sync point before a second misplaces the clock by as much, and
a few seconds' median of such places can be one sync point's error. The
clock's place for a second is the median of the sync points nearest it on
its side of the pause; the voice's, from the played file, is exact to a
sample.

usage: voice_pace_test.py --rvnplay P --out DIR --writer W --paced-alsa LIB [--preload LIBS]
"""
import argparse
import datetime
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "framework", "tests"))
from host_test import FAILURES, check, player_env, start_xvfb, stop  # noqa: E402
from real_meeting_test import wait_for  # noqa: E402

END = 100000        # the recording's end; the writer's voice stops 10 s before
FIRST_VOICE = 3000  # record times (ms) of the writer's voice and pause
BLOCK = 300         # the writer's voice records: 300 ms of voice every 300 ms
PAUSE = (20000, 25000)
RATE = 8000
PLAYED_RATE = 48000
# How far (s) a second of the voice may be off its place behind the play
# clock, and how far that place may move across the pause.
PLACE_BOUND = 0.25
CLOCK_BOUND = 0.1
# How many sync points place the play clock for a second of the voice.
NEAREST = 9


def source_index(t):
    """Sample of the voice at record time t. The writer leaves out the records
    that start in the pause: the one before it runs to 20100, the next starts
    at 25200."""
    ms = sum(min(BLOCK, t - r) for r in range(FIRST_VOICE, t, BLOCK) if not PAUSE[0] <= r < PAUSE[1])
    return ms * RATE // 1000


def play_time(t):
    """Play time (ms) of record time t: from 1000 on, less the pause."""
    return t - 1000 - (0 if t < PAUSE[0] else PAUSE[1] - PAUSE[0])


def noise(seconds):
    rng = numpy.random.default_rng(20)
    n = seconds * RATE
    spectrum = numpy.fft.rfft(rng.standard_normal(n))
    f = numpy.fft.rfftfreq(n, 1.0 / RATE)
    spectrum[(f < 300) | (f > 3000)] = 0
    x = numpy.fft.irfft(spectrum, n)
    return numpy.clip(x / x.std() * 5000, -32000, 32000).astype(numpy.int16)


def find_seconds(played, voice, times):
    """(record time, where in the played file (s), normalised correlation)
    of each second of the voice starting at the record times."""
    n = 1 << int(len(played) + RATE).bit_length()
    spectrum = numpy.fft.rfft(played, n)
    energy = numpy.concatenate([[0], numpy.cumsum(played ** 2)])
    found = []
    for t in times:
        s = voice[source_index(t):source_index(t) + RATE]
        corr = numpy.fft.irfft(spectrum * numpy.fft.rfft(s[::-1], n), n)[RATE - 1:len(played)]
        norm = numpy.sqrt(numpy.maximum(energy[RATE:RATE + len(corr)] - energy[:len(corr)], 1e-9))
        ncc = corr / (norm * numpy.sqrt((s ** 2).sum()))
        k = int(ncc.argmax())
        found.append((t, k / RATE, float(ncc[k])))
    return found


SYNC_LINE = re.compile(r"\[(\d+)/(\d+)/(\d+) (\d+):(\d+):(\d+):(\d+) .*m_dwPSESyncTimeStamp = (\d+), ")


def sync_points(home):
    """(time of day (s), engine time (ms)) of each sync point the module took,
    from its trace lines."""
    points = []
    for path in sorted(glob.glob(os.path.join(home, "trv_audio_*.log"))):
        with open(path, errors="replace") as f:
            for line in f:
                m = SYNC_LINE.search(line)
                if m:
                    y, mo, d, h, mi, se, ms = (int(x) for x in m.groups()[:7])
                    points.append((datetime.datetime(y, mo, d, h, mi, se, ms * 1000).timestamp(), int(m.group(8))))
    return points


def side_of(t):
    """0 for record (or engine) times before the pause's end, 1 after: the
    clock runs on into the pause at its old place until the engine skips it."""
    return 0 if t < PAUSE[1] else 1


def clock_place(syncs, t):
    """Where the engine's play clock stood for record time t: how far (s) the
    time of day stood past the engine's time, the median of the NEAREST sync
    points (by engine time) on t's side of the pause; None without one."""
    side = [(w, e) for w, e in syncs if side_of(e) == side_of(t)]
    near = sorted(side, key=lambda p: abs(p[1] - t))[:NEAREST]
    return float(numpy.median([w - e / 1000.0 for w, e in near])) if near else None


def clock_lag(syncs, when, t):
    """How far (s) the engine's play clock stands past record time t at time
    of day `when`; None without a sync point on t's side of the pause."""
    place = clock_place(syncs, t)
    return None if place is None else when - t / 1000.0 - place


def pause_loss(syncs):
    """The time (s) the play clock lost at the pause: how much further the
    time of day stands past the engine's time after the pause than before it
    (the median of each side's sync points), less the pause's length."""
    sides = [[w - e / 1000.0 for w, e in syncs if side_of(e) == k] for k in (0, 1)]
    if not sides[0] or not sides[1]:
        return None
    return float(numpy.median(sides[1]) - numpy.median(sides[0])) + (PAUSE[1] - PAUSE[0]) / 1000.0


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer", "paced-alsa"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--preload", default="")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "ffmpeg"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1

    tmp = tempfile.mkdtemp(prefix="rvnaudpace")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    play_raw = os.path.join(home, "play.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % play_raw)
    # The module's trace to its day's file (both days, for a run across
    # midnight).
    for day in (time.time(), time.time() + 86400):
        name = time.strftime("trv_audio_%Y%m%d.log", time.localtime(day))
        os.close(os.open(os.path.join(home, name), os.O_WRONLY | os.O_CREAT, 0o600))
    voice = noise((END - FIRST_VOICE) // 1000)
    voice_path = os.path.join(tmp, "voice.s16")
    voice.tofile(voice_path)
    cam = os.path.join(tmp, "camera.h264")
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=15",
                    "-t", "2", "-c:v", "libx264", "-profile:v", "baseline", "-g", "15", "-bf", "0", "-pix_fmt",
                    "yuv420p", "-f", "h264", cam], check=True)
    svk = os.path.join(tmp, "meeting.svk")
    subprocess.run([args.writer, svk, cam, voice_path, str(END)], check=True)

    log = open(os.path.join(tmp, "xvfb.log"), "w")
    xvfb, display = start_xvfb("1280x800x24", log)
    env = player_env(args, display, home)
    env.update({
        "TORVA_VDQ_HOME": home,
        "LD_PRELOAD": ":".join(p for p in (args.preload, args.paced_alsa) if p),
        "RVNAUD_PACED_START": os.path.join(tmp, "start.txt"),
    })
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
    proc = None
    try:
        with open(os.path.join(tmp, "rvnplay.out"), "w") as out:
            proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=tmp, stdout=out, stderr=subprocess.STDOUT)
        # The last second looked for, at 84 s of play, and a few seconds of
        # the stream before play starts.
        want = (play_time(END - 10000) // 1000 + 4) * PLAYED_RATE * 2
        got = wait_for(lambda: os.path.exists(play_raw) and os.path.getsize(play_raw) >= want, 240)
        check(got, "the player played %d s of sound" % (want // PLAYED_RATE // 2))
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        stop(wm)
        stop(xvfb)
    if not FAILURES:
        pcm = numpy.fromfile(play_raw, numpy.int16).astype(numpy.float64)
        played = pcm[:len(pcm) // 6 * 6].reshape(-1, 6).mean(axis=1)
        before = list(range(FIRST_VOICE + 1000, PAUSE[0] - 1000 + 1, 1000))
        after = list(range(PAUSE[1] + 1000, END - 10000 - 1000 + 1, 1000))
        found = find_seconds(played, voice.astype(numpy.float64), before + after)
        delay = {t: at - play_time(t) / 1000.0 for t, at, _ in found}
        # A second holds about 0.84 of its own voice after the codec; one
        # that the voice engine's jitter buffer slipped by a 10 ms block in
        # its middle still holds about half of it at its best place, noise
        # of another second about 0.06.
        missing = [(t, round(v, 2)) for t, _, v in found if v < 0.3]
        check(not missing, "every second of the voice is played (missing: record time, correlation %r)" % missing)
        start = float(open(os.path.join(tmp, "start.txt")).read())
        syncs = sync_points(home)
        lags = {t: clock_lag(syncs, start + at, t) for t, at, _ in found}
        lost = pause_loss(syncs)
        check(None not in lags.values() and lost is not None,
              "the module took the engine's sync points (%d)" % len(syncs))
        if None not in lags.values() and lost is not None:
            place = []
            for part in (before, after):
                place.append(float(numpy.median([lags[t] for t in part])))
                off = [round(lags[t] - place[-1], 2) for t in part]
                check(max(abs(d) for d in off) <= PLACE_BOUND,
                      "the voice keeps its place behind the play clock from record time %d to %d (%.3f s; off it by "
                      "%r s)" % (part[0], part[-1], place[-1], off))
            # The voice's place behind the play clock, the same before the
            # pause and after it: what the clock lost there is the delay's
            # jump.
            jump = float(numpy.median([delay[t] for t in after]) - numpy.median([delay[t] for t in before]))
            check(abs(place[1] - place[0]) <= CLOCK_BOUND,
                  "the voice keeps in time with the play clock across the pause: %.3f s behind it before, %.3f s "
                  "after (its delay jumps %.3f s, the clock lost %.3f s)" % (place[0], place[1], jump, lost))
            check(-CLOCK_BOUND <= lost <= 1.2,
                  "the engine skips the pause at its next look (the clock lost %.2f s there)" % lost)
            print("delay at record time %d: %.2f s, %d: %.2f s, %d: %.2f s (play %.0f s); least correlation %.2f; "
                  "behind the play clock %.3f s before the pause, %.3f s after; its delay %.3f s later, the clock "
                  "lost %.3f s at the pause" % (
                      before[0], delay[before[0]], after[0], delay[after[0]], after[-1], delay[after[-1]],
                      play_time(after[-1]) / 1000.0, min(v for _, _, v in found), place[0], place[1], jump, lost))
    drops = []
    for path in glob.glob(os.path.join(home, "trv_audio_*.log")):
        with open(path, errors="replace") as f:
            drops += [line.strip() for line in f if "queue full" in line]
    check(not drops, "no channel queue dropped a packet (%r)" % drops[:2])
    if FAILURES:
        print("kept " + tmp, file=sys.stderr)
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    shutil.rmtree(tmp, ignore_errors=True)
    print("voice pace checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
