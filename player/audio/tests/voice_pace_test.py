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
there, at one delay from the start of play to 84 s in (within a quarter of
a second before the pause and from the first second after it to the last),
and no channel queue dropped a packet.

usage: voice_pace_test.py --rvnplay P --out DIR --writer W --paced-alsa LIB [--preload LIBS]
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "framework", "tests"))
from host_test import FAILURES, IV, KEY, check, start_xvfb  # noqa: E402
from real_meeting_test import wait_for  # noqa: E402

END = 100000        # the recording's end; the writer's voice stops 10 s before
FIRST_VOICE = 3000  # record times (ms) of the writer's voice and pause
PAUSE = (20000, 25000)
RATE = 8000
PLAYED_RATE = 48000


def source_index(t):
    """Sample of the voice at record time t: the writer skips the pause."""
    return (t - FIRST_VOICE) * RATE // 1000 - (0 if t < PAUSE[0] else (PAUSE[1] - PAUSE[0]) * RATE // 1000)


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
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({
        "DISPLAY": display,
        "HOME": home,
        "TORVA_MS_HOME": home,
        "TORVA_VDQ_HOME": home,
        "TORVA_TRACE_KEY": KEY,
        "TORVA_TRACE_IV": IV,
        "RVNPLAY_FRAMEWORK": os.path.join(args.out, "libplayerframe.so"),
        "LD_PRELOAD": ":".join(p for p in (args.preload, args.paced_alsa) if p),
    })
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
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
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()
    if not FAILURES:
        pcm = numpy.fromfile(play_raw, numpy.int16).astype(numpy.float64)
        played = pcm[:len(pcm) // 6 * 6].reshape(-1, 6).mean(axis=1)
        before = list(range(FIRST_VOICE + 1000, PAUSE[0] - 1000 + 1, 1000))
        after = list(range(PAUSE[1] + 1000, END - 10000 - 1000 + 1, 1000))
        found = find_seconds(played, voice.astype(numpy.float64), before + after)
        delay = {t: at - play_time(t) / 1000.0 for t, at, _ in found}
        missing = [(t, round(v, 2)) for t, _, v in found if v < 0.5]
        check(not missing, "every second of the voice is played (missing: record time, correlation %r)" % missing)
        for part in (before, after):
            spread = [round(delay[t] - delay[part[0]], 2) for t in part]
            check(max(abs(d) for d in spread) <= 0.25,
                  "the voice keeps its delay from record time %d to %d (%r s)" % (part[0], part[-1], spread))
        print("delay at record time %d: %.2f s, %d: %.2f s, %d: %.2f s (play %.0f s); least correlation %.2f" % (
            before[0], delay[before[0]], after[0], delay[after[0]], after[-1], delay[after[-1]],
            play_time(after[-1]) / 1000.0, min(v for _, _, v in found)))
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
