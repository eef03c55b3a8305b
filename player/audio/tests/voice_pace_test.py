#!/usr/bin/env python3
"""rvnplay over the shipped engine, provider, readers and audio module on a
meeting of the meeting writer's whose voice is 20 ms µ-law packets of band-
limited noise (a different noise every second) from record time 3 s to 90 s,
with the writer's pause from 20 s to 25 s, on a private Xvfb with openbox.
ALSA's "default" PCM is the file plugin over "null" in a private home, held
to a sound card's pace by a preloaded write that writes no silence of its
own: the file holds the player's stream as the player wrote it.

The test judges by the player's own record, not by the wall clock: the
engine's play clock is its sync points in the module's trace (the engine's
time and the module's tick as it took each), and what was played when is
the playback thread's playout log (TRVAE_PLAYOUT_LOG: each block of the
stream with the time it was handed to the device). The run lasts until the
play clock has passed the voice's end, however slowly the machine plays;
only a clock that stands still for a minute, or a run past its bound, ends
it early, and fails it. A loaded machine makes it slower, not failing.

Checks, each second of the recorded voice found in what was played by
normalised cross-correlation (at 8 kHz) against all of it, and each quarter
second near its place: every second is there and no half second (two
quarters in a row) is missing; each is at its place behind the play clock
(where a card playing the player's blocks as they were handed over plays
it, against the clock's instant for it from the sync points) to 89 s,
within a quarter of a second
of the seconds' median before the pause and from the first second after it
to the last, plus what the device thread was late by with its blocks in
the seconds around it (the machine's stalls, which the log shows); the
voice keeps in time with the clock across the pause; no channel queue
dropped a packet. So that the checks are seen to see a loss, the card
drops one second of the stream (at 50 s of it, RVNAUD_PACED_MUTE): exactly
the quarters inside that second must be missing, and nothing else.

Across the pause the voice keeps in time with the clock: the clock stands
still in the pause until the engine's next look at its pauses (every 30
ticks of 20 ms) and then goes on from the pause's end, so everything after
the pause, pictures and voice, plays that much later; the voice's median
place behind the clock after the pause is within 0.1 s of the one before.
Each sync point carries the engine's time as a data indication brought it,
20 to 40 ms either way: the clock's place for a second is the median of the
sync points nearest it on its side of the pause.

usage: voice_pace_test.py --rvnplay P --out DIR --writer W --paced-alsa LIB [--preload LIBS]
"""
import argparse
import bisect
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
# The second of the stream the card drops (ms of the stream), and the
# quarter seconds the voice is looked for in.
MUTE_MS = 50000
QUARTER = RATE // 4
# How far (samples at 8 kHz) a quarter may be from where the quarter before
# it puts it: the jitter buffer slips the voice by a 10 ms block now and
# then, and plays it up to a tenth faster while it shortens its delay (100 ms
# over a second).
SLIP = 800
# The play clock (record time) at which the voice has all been played, and
# how long the clock and the stream may stand still, and the run last,
# before the test gives up.
PLAYED_TO = END - 10000 + 2500
STALL = 60
RUN_BOUND = 330
# How late (s) the device thread's blocks may come in the seconds around a
# second of the voice before its place is not held to PLACE_BOUND alone.
LATE = 0.05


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
    """(record time, where in the played stream (samples at 8 kHz),
    normalised correlation) of each second of the voice starting at the
    record times."""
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
        found.append((t, k, float(ncc[k])))
    return found


SYNC_LINE = re.compile(r"\[(\d+)/(\d+)/(\d+) (\d+):(\d+):(\d+):(\d+) .*m_dwPSESyncTimeStamp = (\d+), "
                       r"m_dwLocalSyncTimeStamp = (\d+)")


def sync_points(home):
    """(instant (s, time of day), engine time (ms)) of each sync point the
    module took. The instant is the module's own tick as it took the point:
    the trace line's time stamp comes after it, later on a loaded machine,
    and serves only to put the ticks on the time of day (the earliest
    stamp less its tick, as the stamp is never before the tick)."""
    raw = []
    for path in sorted(glob.glob(os.path.join(home, "trv_audio_*.log"))):
        with open(path, errors="replace") as f:
            for line in f:
                m = SYNC_LINE.search(line)
                if m:
                    y, mo, d, h, mi, se, ms = (int(x) for x in m.groups()[:7])
                    stamp = datetime.datetime(y, mo, d, h, mi, se, ms * 1000).timestamp()
                    raw.append((stamp, int(m.group(8)), int(m.group(9))))
    if not raw:
        return []
    offset = min(stamp + 0.0005 - tick / 1000.0 for stamp, _, tick in raw)
    return [(tick / 1000.0 + offset, engine) for _, engine, tick in raw]


def playout(path):
    """(rate, channels, blocks) of the playback thread's log: each block
    (first frame, frames, when it was handed to the device)."""
    rate, channels, blocks = None, None, []
    try:
        with open(path) as f:
            for line in f:
                words = line.split()
                if words[:1] == ["open"] and len(words) >= 6:
                    rate, channels = int(words[1]), int(words[2])
                elif words[:1] == ["play"] and len(words) >= 5:
                    blocks.append((int(words[1]), int(words[2]), float(words[4])))
    except OSError:
        pass
    return rate, channels, blocks


class Card:
    """Where a card that plays the blocks as they were handed over plays each
    frame: a block starts when the one before it has played, or when it was
    handed over if that is later (the card ran dry: the device thread was
    late by the difference, the machine's stall)."""

    def __init__(self, rate, blocks):
        self.rate = rate
        self.firsts, self.starts, self.late = [], [], []
        end = None
        for first, frames, handed in blocks:
            start = handed if end is None else max(end, handed)
            self.late.append(0.0 if end is None else max(0.0, handed - end))
            self.firsts.append(first)
            self.starts.append(start)
            end = start + frames / rate

    def instant(self, frame):
        i = max(0, bisect.bisect_right(self.firsts, frame) - 1)
        return self.starts[i] + (frame - self.firsts[i]) / self.rate

    def late_around(self, frame, before, after):
        """What the device thread was late by with the blocks from `before`
        seconds before frame to `after` seconds after it."""
        lo = bisect.bisect_left(self.firsts, frame - before * self.rate)
        hi = bisect.bisect_right(self.firsts, frame + after * self.rate)
        return sum(self.late[lo:hi])


def expected_place(located, t):
    """Where (samples at 8 kHz) the second of the voice at record time t is
    in the stream: where it was found, else where its nearest neighbour on
    its side of the pause puts it; None without one."""
    if t in located:
        return located[t]
    near = [u for u in located if side_of(u) == side_of(t)]
    if not near:
        return None
    u = min(near, key=lambda u: abs(u - t))
    return located[u] + source_index(t) - source_index(u)


def missing_quarters(played, voice, found):
    """The quarter seconds of the voice not found near where their second
    is: (record time, quarter, stream time (s) of its place). A second not
    found itself is placed by its neighbours on its side of the pause."""
    located = {t: k for t, k, v in found if v >= 0.3}
    gaps = []
    for t, _, _ in found:
        k = expected_place(located, t)
        if k is None:
            continue
        # Each quarter is looked for where the one before it was found.
        at = k
        for j in range(4):
            s = voice[source_index(t) + j * QUARTER:source_index(t) + (j + 1) * QUARTER]
            lo, hi = max(0, at - SLIP), min(len(played) - QUARTER, at + SLIP)
            best, where = 0.0, at
            if hi > lo and len(s) == QUARTER:
                window = played[lo:hi + QUARTER]
                corr = numpy.correlate(window, s, mode="valid")
                energy = numpy.concatenate([[0], numpy.cumsum(window ** 2)])
                norm = numpy.sqrt(numpy.maximum(energy[QUARTER:] - energy[:-QUARTER], 1e-9))
                ncc = corr / (norm * numpy.sqrt((s ** 2).sum()))
                best, where = float(ncc.max()), lo + int(ncc.argmax())
            if best < 0.4:
                gaps.append((t, j, round(at / RATE, 2)))
                where = at
            at = where + QUARTER
    return gaps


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


def wait_played(proc, home, log_path):
    """Waits until the engine's play clock has passed PLAYED_TO and the
    playback thread has handed the device the second after: True, or a
    failure's text. Only a clock and a stream that stand still for STALL
    seconds, or a run past RUN_BOUND, end it early."""
    started = last_move = time.time()
    seen = None
    while True:
        if proc.poll() is not None:
            return "the player ended early (status %r)" % proc.returncode
        syncs = sync_points(home)
        _, _, blocks = playout(log_path)
        # The play clock as the last block was handed over, from the last
        # sync point (they come with the engine's data, not at every tick).
        engine = 0
        if syncs and blocks:
            instant, last = max(syncs, key=lambda p: p[0])
            engine = last + int((blocks[-1][2] - instant) * 1000)
        now = time.time()
        if engine >= PLAYED_TO:
            return True
        if (engine, len(blocks)) != seen:
            seen, last_move = (engine, len(blocks)), now
        if now - last_move > STALL:
            return "the player stood still for %d s at engine time %d ms, %d blocks played" % (
                STALL, engine, len(blocks))
        if now - started > RUN_BOUND:
            return "the player did not play to %d ms within %d s (engine time %d ms)" % (PLAYED_TO, RUN_BOUND,
                                                                                       engine)
        time.sleep(0.5)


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
    log_path = os.path.join(tmp, "playout.txt")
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
        "RVNAUD_PACED_FILL": "0",
        "RVNAUD_PACED_MUTE": str(MUTE_MS),
        "TRVAE_PLAYOUT_LOG": log_path,
    })
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log, stderr=log)
    proc = None
    try:
        with open(os.path.join(tmp, "rvnplay.out"), "w") as out:
            proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=tmp, stdout=out, stderr=subprocess.STDOUT)
        played_to = wait_played(proc, home, log_path)
        check(played_to is True, "the player played the voice to its end: %s" % played_to)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        stop(wm)
        stop(xvfb)
    rate, channels, blocks = playout(log_path)
    check(rate and channels and blocks, "the playback thread noted what it played (%r, %r, %d blocks)" % (
        rate, channels, len(blocks)))
    if not FAILURES:
        pcm = numpy.fromfile(play_raw, numpy.int16).astype(numpy.float64)
        step = rate // RATE
        frames = len(pcm) // channels
        # The file plugin may not have written its last period when the
        # player was stopped.
        logged = sum(n for _, n, _ in blocks)
        check(logged - rate // 4 <= frames <= logged,
              "the stream holds what the playback thread says it played (%d frames, %d in its log)" % (
                  frames, logged))
        mono = pcm[:frames * channels].reshape(-1, channels)[:, 0]
        played = mono[:len(mono) // step * step].reshape(-1, step).mean(axis=1)
        before = list(range(FIRST_VOICE + 1000, PAUSE[0] - 1000 + 1, 1000))
        after = list(range(PAUSE[1] + 1000, END - 10000 - 1000 + 1, 1000))
        found = find_seconds(played, voice.astype(numpy.float64), before + after)
        located = {t: k for t, k, v in found if v >= 0.3}
        # The muted second of the stream, at 8 kHz, and the seconds of the
        # voice it touches (a second not found placed by its neighbours),
        # which the presence of whole seconds and the place checks leave out.
        mute = (MUTE_MS * RATE // 1000, (MUTE_MS + 1000) * RATE // 1000)

        def touches_mute(t):
            k = expected_place(located, t)
            return k is None or (k < mute[1] and k + RATE > mute[0])

        # A second holds about 0.84 of its own voice after the codec; one
        # that the voice engine's jitter buffer slipped by a 10 ms block in
        # its middle still holds about half of it at its best place, noise
        # of another second about 0.06.
        missing = [(t, round(v, 2)) for t, _, v in found if v < 0.3 and not touches_mute(t)]
        check(not missing, "every second of the voice is played (missing: record time, correlation %r)" % missing)
        gaps = missing_quarters(played, voice.astype(numpy.float64), found)
        inside = [g for g in gaps if mute[0] / RATE - 0.25 - SLIP / RATE <= g[2] <= mute[1] / RATE + SLIP / RATE]
        outside = [g for g in gaps if g not in inside]
        # Half a second or more of the voice missing anywhere (two quarters
        # in a row, in record order) fails, so that a lost second is seen
        # however it falls; a quarter alone (seen once in ten runs under
        # ThreadSanitizer on a loaded machine, just after the recording's
        # pause) is said in the summary.
        order = [(t, j) for t in before + after for j in range(4)]
        index = {q: i for i, q in enumerate(order)}
        runs = [g for g in outside if any(index.get((h[0], h[1])) == index[(g[0], g[1])] + 1 for h in outside)]
        check(not runs, "no half second of the voice is missing (record time, quarter, stream s: %r)" % outside)
        check(len(inside) >= 3, "the quarters of the second the card dropped at %.1f s of the stream are missing "
              "(%r): the check would not see a dropped one" % (MUTE_MS / 1000.0, inside))
        card = Card(rate, blocks)
        syncs = sync_points(home)
        kept = [t for t in before + after if t in located and not touches_mute(t)]
        lags = {t: clock_lag(syncs, card.instant(located[t] * step), t) for t in kept}
        lost = pause_loss(syncs)
        check(kept and None not in lags.values() and lost is not None,
              "the module took the engine's sync points (%d)" % len(syncs))
        late = {t: card.late_around(located[t] * step, 5, 1) for t in kept}
        stalls = [x for x in card.late if x > 0.005]
        if kept and None not in lags.values() and lost is not None:
            place = []
            for part in ([t for t in before if t in lags], [t for t in after if t in lags]):
                steady = [t for t in part if late[t] <= LATE] or part
                place.append(float(numpy.median([lags[t] for t in steady])))
                off = [(t, round(lags[t] - place[-1], 2), round(late[t], 2)) for t in part
                       if abs(lags[t] - place[-1]) > PLACE_BOUND + late[t]]
                check(not off, "the voice keeps its place behind the play clock from record time %d to %d (%.3f s; "
                      "off it by more than %.2f s and the device thread's lateness around: record time, off, late "
                      "%r)" % (part[0], part[-1], place[-1], PLACE_BOUND, off))
            check(abs(place[1] - place[0]) <= CLOCK_BOUND,
                  "the voice keeps in time with the play clock across the pause: %.3f s behind it before, %.3f s "
                  "after (the clock lost %.3f s)" % (place[0], place[1], lost))
            check(-CLOCK_BOUND <= lost <= 1.2,
                  "the engine skips the pause at its next look (the clock lost %.2f s there)" % lost)
            print("behind the play clock %.3f s before the pause, %.3f s after; the clock lost %.3f s at the pause; "
                  "least correlation %.2f; the device thread late %d times (%.2f s in all, at most %.2f s); the "
                  "dropped second's quarters %r; quarters missing alone %r" % (
                      place[0], place[1], lost, min(v for _, _, v in found), len(stalls), sum(stalls),
                      max(stalls, default=0.0), inside, outside))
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
