#!/usr/bin/env python3
"""By hand: rvnplay's start to its table of contents on a long recording.

Writes the meeting writer's container recorded for the given length
(default one hour), then starts rvnplay on it over the shipped libraries on
a private Xvfb, in a private home, and times the start to the first "TOC
Data" trace line (polled every 50 ms), a few runs, and the same for the
one-minute meeting.

usage: start_to_toc.py --rvnplay P --out DIR --writer pse_meeting_writer
                       --trace-reader R [--seconds 3600] [--runs 3]
(in a release tree: build/rel/out/rvnplay, build/rel/out, build/rel/bench)
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "provider", "tests"))
from host_test import IV, KEY, read_trace, start_xvfb  # noqa: E402
from feeder_engine_test import with_version  # noqa: E402


SPANS = []


def start_to_toc(args, svk, display, timeout=120):
    tmp = tempfile.mkdtemp(prefix="pfwtoc")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type null\n}\n')
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({"DISPLAY": display, "HOME": home, "TORVA_MS_HOME": home, "TORVA_TRACE_KEY": KEY,
                "TORVA_TRACE_IV": IV, "RVNPLAY_FRAMEWORK": os.path.join(args.out, "libplayerframe.so")})
    start = time.monotonic()
    proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=tmp, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    took = None
    try:
        while time.monotonic() - start < timeout and proc.poll() is None:
            texts = read_trace(args.trace_reader, home)
            if any("TOC Data" in t for t in texts):
                took = time.monotonic() - start
                # The span the player took from the container.
                span = [t for t in texts if "Play Duration" in t]
                if span and span[0] not in SPANS:
                    SPANS.append(span[0])
                break
            time.sleep(0.05)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    return took


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer", "trace-reader"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--seconds", type=int, default=3600)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "writer", "trace_reader"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    if args.seconds < 60:
        print("--seconds: at least 60", file=sys.stderr)
        return 2
    if not shutil.which("Xvfb"):
        print("missing Xvfb", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="pfwtocsvk")
    xvfb, display = start_xvfb("1280x800x24")
    failed = False
    try:
        for seconds in (args.seconds, 60):
            raw = os.path.join(work, "raw.svk")
            subprocess.run([args.writer, raw, str(1000 + seconds * 1000)], check=True)
            svk = os.path.join(work, "meeting%d.svk" % seconds)
            # The conference header's version as the real-meeting test sets it.
            with open(raw, "rb") as f, open(svk, "wb") as o:
                o.write(with_version(f.read(), 0x10000))
            times = [start_to_toc(args, svk, display) for _ in range(args.runs)]
            if None in times:
                print("%d s recording: no table of contents within the time limit %r" % (seconds, times))
                failed = True
                continue
            times.sort()
            if SPANS:
                print("  " + SPANS.pop().strip())
            print("%d s recording: start to TOC median %.3f s, min %.3f s, max %.3f s over %d runs"
                  % (seconds, times[len(times) // 2], times[0], times[-1], len(times)))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
