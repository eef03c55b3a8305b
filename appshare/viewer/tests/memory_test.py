#!/usr/bin/env python3
"""rvnplay's converter over two busy key-frame sharing meetings of
appshare_meeting_writer that differ only in length (a 1920 x 1080 desktop,
a block typed every 50 ms, so that every update is a key frame listing
every PDU whose pixels still show): the longer one's peak resident size
may exceed the shorter one's by two and a half times its index file's
extra bytes (the index is read whole by the provider and held by the
engine until play starts: twice) and a margin, no more. The sharing
module's tables of the whole meeting are not what grows (its key frames
took three times the index's bytes as long as the meeting played). Both
convert, each run with no DISPLAY.

usage: memory_test.py --rvnplay P --out DIR --writer W
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
import conversions  # noqa: E402
from host_test import FAILURES, check  # noqa: E402

WIDTH, HEIGHT = 1920, 1080
PERIOD = 50
SHORT, LONG = 10, 100  # seconds of updates
MARGIN_KIB = 2 * 1024


def scene(seconds):
    """A key-frame session: the desktop drawn whole, then a block every
    PERIOD ms at the next of 15 x 16 places and the pointer moved every
    second."""
    start = 3000
    end = start + seconds * 1000
    lines = ["end %d" % (end + 2000), "session keyframe 2000 %d" % (end + 1000),
             "%d desktop %d %d" % (start, WIDTH, HEIGHT), "%d pointer mono 0 0 1" % start]
    cols, rows = WIDTH // 64, HEIGHT // 64
    seed = 10
    for by in range(rows):
        for bx in range(cols):
            seed += 1
            lines.append("%d block %d %d 64 64 %d dlc" % (start, bx * 64, by * 64, seed))
    lines.append("%d keyframe" % (start + 300))
    for n in range(seconds * 1000 // PERIOD):
        t = start + 500 + n * PERIOD
        seed += 1
        lines.append("%d block %d %d 64 64 %d dlc" % (t, (n % 15) * 64, ((n // 15) % rows) * 64, seed))
        if n % (1000 // PERIOD) == 0:
            lines.append("%d pointermove %d %d" % (t + 10, (n * 37) % WIDTH, (n * 23) % HEIGHT))
    return "\n".join(lines) + "\n", end


def peak_of(job):
    """Samples the conversion's peak resident size (KiB) until it exits."""
    peak = [0]

    def watch():
        path = "/proc/%d/status" % job.proc.pid
        while job.proc.poll() is None:
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peak[0] = max(peak[0], int(line.split()[1]))
            except OSError:
                break
            threading.Event().wait(0.02)

    watcher = threading.Thread(target=watch)
    watcher.start()
    return peak, watcher


def convert(args, tmp, name, seconds):
    """The meeting's conversion: (peak KiB, index file bytes)."""
    folder = os.path.join(tmp, name)
    os.makedirs(folder)
    text, end = scene(seconds)
    path = os.path.join(folder, "sharing.scene")
    with open(path, "w") as f:
        f.write(text)
    svk = os.path.join(folder, "sharing.svk")
    r = subprocess.run([args.writer, path, svk, folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                       timeout=300)
    check(r.returncode == 0, "%s: the writer writes the meeting (%s)" % (name, r.stderr[-600:]))
    index = os.path.getsize(os.path.join(folder, "index.bin"))
    window = {"H264_BEGIN_TIME": "0", "H264_END_TIME": str(end), "H264_WIDTH": "1280", "H264_HEIGHT": "720",
              # The sanitizer's quarantine would hold what is freed.
              "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0:intercept_tls_get_addr=0"}
    job = conversions.Job(args, None, os.path.join(folder, "conv"), svk, window)
    peak, watcher = peak_of(job)
    code, err = job.wait(600)
    watcher.join()
    check(code == 0, "%s: the conversion exits 0 (%r, %s)" % (name, code, err[-600:]))
    check(job.digests(), "%s: the conversion writes its pair" % name)
    print("%s: %d s of updates, index %d bytes, peak resident size %.1f MiB" % (name, seconds, index,
                                                                               peak[0] / 1024.0))
    return peak[0], index


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "writer"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "xauth"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1
    tmp = tempfile.mkdtemp(prefix="asmemory")
    try:
        short, short_index = convert(args, tmp, "short", SHORT)
        long_, long_index = convert(args, tmp, "long", LONG)
        allowed = 5 * (long_index - short_index) // 2048 + MARGIN_KIB
        check(long_ - short <= allowed,
              "the longer meeting's peak %.1f MiB is within %.1f MiB of the shorter's %.1f MiB (its index %d bytes "
              "longer)" % (long_ / 1024.0, allowed / 1024.0, short / 1024.0, long_index - short_index))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
