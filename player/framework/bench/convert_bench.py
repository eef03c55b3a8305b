#!/usr/bin/python3
"""By hand: one-hour meetings converted end to end by rvnplay on one core.

- documents: a meeting whose document sharing is an hour of the meeting
  scene's pages (60 pages, each entered with a transition, fade and wipe in
  turn; 600 annotations, ten a page; 3600 moves of a participant's pointer,
  one a second), written by rvndv_meeting_writer, converted at 1280 x 720;
- sharing: appshare_meeting_writer --hour's one-hour key-frame session of a
  1920 x 1080 desktop (a line typed a second, the pointer moving, a window
  moved a minute, key frames every two minutes), converted at 1920 x 1080.

Each conversion runs with rvnplay and its private Xvfb pinned to one core
(taskset), on the converter's own clock (H264_BEGIN_TIME/H264_END_TIME over
the whole meeting). Reports the conversion's speed (the hour's recorded
time over the wall time; the goal is 20 or more), the pictures encoded, and
rvnplay's peak resident size once 10 minutes were encoded and at the end
(the goal: within 10 % of each other). Fails when a conversion fails or
encodes no picture, below 20 times real time, or when the peak grew by
more than 10 %.

usage: convert_bench.py [--tree build/release] [--cpu N] [--minutes 60] [--only documents|sharing]
The tree is the release tree of the benchmarks (scripts/bench builds it; or
cmake --build build/release --target rvnplay rvndv_meeting_writer
appshare_meeting_writer dvscenepages and the player's modules)."""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "docshare", "playback", "tests"))
sys.path.insert(0, os.path.join(ROOT, "docshare", "playback", "bench"))
import meeting_bench  # noqa: E402
import meeting_scene  # noqa: E402
from host_test import start_xvfb  # noqa: E402

MINUTE = 60000
GOAL = 20.0
# The documents from this record time on, the recording a second longer.
START = 2000
TRANSITIONS = [{"effect": 0x0701, "speed": 1}, {"effect": 0x0B01, "speed": 1}]


def documents(tree, tmp, minutes):
    """The documents meeting's container, its window and picture size."""
    scene = meeting_bench.hour_scene(minutes)
    for n, page in enumerate(scene["document"]["pages"]):
        page["transition"] = TRANSITIONS[n % len(TRANSITIONS)]
    folder = os.path.join(tmp, "documents")
    meeting_scene.write(scene, folder, start=START, tool=os.path.join(tree, "tests", "dvscenepages"))
    svk = os.path.join(tmp, "documents.svk")
    end = START + scene["end"]
    # The session from before the scene's first record to its end, the
    # recording a second longer.
    subprocess.run([os.path.join(tree, "tests", "rvndv_meeting_writer"), svk, folder, str(START - 500), str(end),
                    str(max(end + 1000, 60000))], check=True)
    pages = sum(1 for e in scene["events"] if e[1] == "page")
    annots = sum(1 for e in scene["events"] if e[1] in ("line", "rectangle", "stroke"))
    pointers = sum(1 for e in scene["events"] if e[1] == "pointer")
    print("documents: %d pages with transitions, %d annotations, %d pointer moves" % (pages, annots, pointers))
    return svk, (0, end), (1280, 720)


def sharing(tree, tmp, minutes):
    svk = os.path.join(tmp, "sharing.svk")
    subprocess.run([os.path.join(tree, "tests", "appshare_meeting_writer"), "--hour", "1920", "1080", svk],
                   check=True)
    print("sharing: a 1920 x 1080 desktop for an hour")
    return svk, (0, minutes * MINUTE), (1920, 1080)


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def encoded_until(pairs):
    """The index time of the last picture written so far."""
    last = None
    for path in glob.glob(os.path.join(pairs, "*.off")):
        with open(path, "rb") as f:
            f.seek(max(0, os.path.getsize(path) - 200))
            lines = f.read().split(b"\n")
        stamps = [int(x.split()[0]) for x in lines if x.strip() and x.split()[0].isdigit()]
        if stamps:
            last = max(last or 0, stamps[-1])
    return last


def convert(tree, tmp, what, svk, window, size, cpu):
    """Runs one conversion; its figures, or None when it failed."""
    xvfb, display = start_xvfb("%dx%dx24" % (max(size[0], 1280), max(size[1], 1024)))
    subprocess.run(["taskset", "-p", "-c", str(cpu), str(xvfb.pid)], stdout=subprocess.DEVNULL, check=True)
    home = os.path.join(tmp, what + "-home")
    pairs = os.path.join(tmp, what + "-pairs")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    os.makedirs(pairs)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n')
    env = dict(os.environ, DISPLAY=display, HOME=home, TORVA_MS_HOME=home, TORVA_VDQ_HOME=home,
               H264_BEGIN_TIME=str(window[0]), H264_END_TIME=str(window[1]), H264_WIDTH=str(size[0]),
               H264_HEIGHT=str(size[1]), H264_FILE=os.path.join(pairs, what),
               RVNPLAY_FRAMEWORK=os.path.join(tree, "out", "libplayerframe.so"))
    env.pop("LD_LIBRARY_PATH", None)
    began = time.time()
    proc = subprocess.Popen(["taskset", "-c", str(cpu), os.path.join(tree, "out", "rvnplay"), svk], env=env, cwd=home,
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, what + ".err"), "w"))
    first, at10, last = None, None, None
    try:
        while proc.poll() is None:
            time.sleep(0.2)
            peak = peak_kib(proc.pid)
            if peak:
                last = peak
            until = encoded_until(pairs)
            if until is not None and first is None:
                first = until
            if at10 is None and until is not None and until - first >= 10 * MINUTE:
                at10 = peak
    finally:
        took = time.time() - began
        xvfb.terminate()
        xvfb.wait()
    pictures = 0
    for path in glob.glob(os.path.join(pairs, "*.off")):
        with open(path) as f:
            pictures += sum(1 for line in f if line.strip())
    if proc.returncode != 0 or not pictures:
        print("%s: the conversion failed (status %d, %d pictures): %s" %
              (what, proc.returncode, pictures, open(os.path.join(tmp, what + ".err")).read()[-1500:]))
        return None
    recorded = (window[1] - window[0]) / 1000.0
    print("%s: %.0f s of recording in %.1f s on one core: %.1f times real time (goal %.0f), %d pictures at %dx%d"
          % (what, recorded, took, recorded / took, GOAL, pictures, size[0], size[1]))
    if at10 and last:
        print("%s: peak resident size %.1f MiB after 10 minutes, %.1f MiB at the end (%+.1f %%)"
              % (what, at10 / 1024.0, last / 1024.0, 100.0 * (last - at10) / at10))
    return recorded / took, at10, last


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cpu", type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument("--minutes", type=int, default=60)
    parser.add_argument("--only", choices=("documents", "sharing"))
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    for tool in ("Xvfb", "taskset"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    status = 0
    tmp = tempfile.mkdtemp(prefix="convbench")
    try:
        for what, make in (("documents", documents), ("sharing", sharing)):
            if args.only and args.only != what:
                continue
            svk, window, size = make(tree, tmp, args.minutes)
            figures = convert(tree, tmp, what, svk, window, size, args.cpu)
            if figures is None:
                status = 1
                continue
            speed, at10, last = figures
            if speed < GOAL:
                print("FAIL: %s converted at %.1f times real time, below %.0f" % (what, speed, GOAL))
                status = 1
            if args.minutes > 10 and (not at10 or not last or last > at10 * 1.10):
                print("FAIL: %s: the peak resident size grew by more than 10 %% after 10 minutes" % what)
                status = 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
