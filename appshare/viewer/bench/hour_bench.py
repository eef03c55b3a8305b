#!/usr/bin/env python3
"""By hand: a one-hour sharing session of a 1920 x 1080 desktop written by
appshare_meeting_writer --hour (a line typed a second, the pointer moving,
a window moved a minute, key frames every two minutes; the key-frame
format, as this system's host records) played through librvnascli.so by
appshare_meeting_play --fast on a private Xvfb of that size: the records
handed over as fast as the module takes them. Reports the wall time of the
play against the goal of 1/20 of the hour (180 s), and the peak resident
size of the player process 10 minutes into the session and at its end
(goal: within 10 % of each other). Ends 1 when a goal is missed or the
player reports no peak size at the two points.

usage: hour_bench.py [--tree build/player]
The tree holds out/librvnascli.so, out/librvnarm.so and the modules beside
them, and tests/appshare_meeting_writer and tests/appshare_meeting_play
(an optimised tree with the tests' programs, as scripts/demo player makes
build/player:
  cmake --build build/player --target rvnascli rvnarm oxgzip oxjpeg
        appshare_meeting_writer appshare_meeting_play)."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "player", "framework", "tests"))
from host_test import start_xvfb  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", default=os.path.join(HERE, "..", "..", "..", "build", "player"))
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    writer = os.path.join(tree, "tests", "appshare_meeting_writer")
    player = os.path.join(tree, "tests", "appshare_meeting_play")
    tmp = tempfile.mkdtemp(prefix="ashour")
    try:
        parts = os.path.join(tmp, "parts")
        os.makedirs(parts)
        began = time.time()
        subprocess.run([writer, "--hour", "1920", "1080", os.path.join(tmp, "hour.svk"), parts], check=True)
        wrote = time.time() - began
        size = os.path.getsize(os.path.join(parts, "data.bin"))
        print("written in %.1f s: %.1f MB of sharing data" % (wrote, size / 1e6))
        xvfb, display = start_xvfb("1920x1080x24")
        try:
            out = os.path.join(tmp, "out")
            os.makedirs(out)
            began = time.time()
            r = subprocess.run([player, os.path.join(tree, "out", "librvnascli.so"),
                                os.path.join(tree, "out", "librvnarm.so"), parts, out, "--fast"],
                               env=dict(os.environ, DISPLAY=display), stdout=subprocess.PIPE, text=True, check=True)
            took = time.time() - began
        finally:
            xvfb.terminate()
            xvfb.wait()
        lines = [json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")]
        rss = [x for x in lines if "peak_rss_kb" in x]
        print("played in %.1f s (goal 180 s, 1/20 of the hour): %.1f x real time" % (took, 3600.0 / took))
        failed = []
        if took > 180:
            failed.append("the hour played in %.1f s, more than 180 s" % took)
        if len(rss) >= 2 and rss[0]["peak_rss_kb"] > 0:
            ten, end = rss[0]["peak_rss_kb"], rss[-1]["peak_rss_kb"]
            print("peak RSS %.1f MB at 10 minutes, %.1f MB at the hour (%+.1f %%), %d records" %
                  (ten / 1024.0, end / 1024.0, 100.0 * (end - ten) / ten, rss[-1].get("records", 0)))
            if end > ten * 1.10:
                failed.append("the peak resident size grew by more than 10 %")
            if not rss[-1].get("records", 0):
                failed.append("the player reports no record played")
        else:
            failed.append("the player reported %d peak sizes, not one at 10 minutes and one at the end" % len(rss))
        for line in failed:
            print("FAIL: " + line)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
