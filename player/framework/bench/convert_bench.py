#!/usr/bin/python3
"""By hand: busy one-hour meetings converted end to end by rvnplay on one
pinned core, judged in processor time.

- documents: a 60-page deck shown for an hour at 1280 x 720, a page every
  5 s (720 page changes, each with the next of every slide transition the
  document module knows, random ones included) and an annotation every
  2.5 s (1440 lines, rectangles and strokes); rvndv_meeting_writer;
- sharing: a key-frame session of a 1920 x 1080 desktop for an hour, a
  small update every second (a 64 x 64 block typed, the pointer moved) and
  a full update every minute (every block of the desktop anew, then a key
  frame); appshare_meeting_writer over a scene written here.

Each conversion runs rvnplay and its private Xvfb pinned to one core
(taskset), on the converter's own clock, over the whole hour. The speed is
the recorded time over the processor time both took (user + system, from
the kernel's accounts of the two processes), so a loaded machine slows the
wall clock but not the figure. Reports the pictures encoded, rvnplay's peak
resident size once 10 minutes were encoded and at the end, and the three
functions a perf profile of a few minutes of the same conversion finds
hottest. Fails when a conversion fails or encodes no picture, below 40
times real time, when the peak grew by more than 10 %, or when the profile
cannot be taken (unless --no-profile).

usage: convert_bench.py [--tree build/release] [--cpu N] [--minutes 60]
                        [--only documents|sharing] [--profile-minutes 3] [--no-profile]
The tree is the release tree of the benchmarks (scripts/bench builds it; or
cmake --build build/release --target rvnplay rvndv_meeting_writer
appshare_meeting_writer dvscenepages)."""
import argparse
import glob
import json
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
import meeting_scene  # noqa: E402
from host_test import start_xvfb  # noqa: E402

MINUTE = 60000
GOAL = 40.0
# The documents from this record time on, the recording a second longer.
START = 2000
DECK = 60
# Every slide transition code the document module plays, and the random
# one (0x0201), which picks among them.
TRANSITIONS = ([0x0101, 0x0102, 0x0201, 0x0301, 0x0302, 0x0401, 0x0402] + list(range(0x0501, 0x0509)) +
               [0x0601, 0x0701] + list(range(0x0801, 0x0809)) + [0x0901, 0x0902] +
               list(range(0x0A05, 0x0A09)) + list(range(0x0B01, 0x0B05)) + [0x0C01, 0x0C02] +
               list(range(0x0E01, 0x0E05)) + list(range(0x0F05, 0x0F16)))
TICKS = os.sysconf("SC_CLK_TCK")


def documents_scene(minutes):
    """The deck shown for the given minutes: a page every 5 s, an annotation
    every 2.5 s."""
    with open(os.path.join(ROOT, "docshare", "playback", "tests", "meeting.scene.json")) as f:
        templates = json.load(f)["document"]["pages"]
    pages = [dict(templates[n % len(templates)], name="Slide %d" % (n + 1)) for n in range(DECK)]
    for p in pages:
        p.pop("transition", None)
    events = [[0, "new_document"]] + [[10 + 5 * n, "append_page", n] for n in range(DECK)]
    events.append([400, "switch_document"])
    kinds = ["line", "rectangle", "stroke"]
    shown = minutes * 12
    # A page's annotation ids are a byte wide and its own.
    ids = [0] * DECK
    for k in range(shown):
        t0 = 500 + 5000 * k
        page = k % DECK
        # The transition is the page's own: the deck's pages in turn play
        # the codes in turn (60 pages, 58 codes).
        events.append([t0, "page", page])
        for i in range(2):
            ids[page] = ids[page] % 250 + 1
            x, y = 1000 + 600 * ((k + i) % 20), 6000 + 150 * ((3 * k + i) % 20)
            kind = kinds[(2 * k + i) % 3]
            a = {"id": ids[page], "page": page, "width": 45, "colour": [30 * i % 256, (40 * k) % 256, 200]}
            if kind == "stroke":
                a["points"] = [[x, y], [x + 800, y + 900], [x + 300, y + 2000]]
            else:
                a["from"], a["to"] = [x, y], [x + 900, y + 1800]
            events.append([t0 + 1200 + 2500 * i, kind, a])
    for n, p in enumerate(pages):
        p["transition"] = {"effect": TRANSITIONS[n % len(TRANSITIONS)], "speed": 1 + n % 3}
    return {"document": {"title": "Hour", "pages": pages}, "end": shown * 5000 + 1000, "events": events}


def documents(tree, tmp, minutes):
    """The documents meeting's container, its window and picture size."""
    scene = documents_scene(minutes)
    folder = os.path.join(tmp, "documents")
    meeting_scene.write(scene, folder, start=START, tool=os.path.join(tree, "tests", "dvscenepages"))
    svk = os.path.join(tmp, "documents.svk")
    end = START + scene["end"]
    subprocess.run([os.path.join(tree, "tests", "rvndv_meeting_writer"), svk, folder, str(START - 500), str(end),
                    str(max(end + 1000, 60000))], check=True)
    pages = sum(1 for e in scene["events"] if e[1] == "page")
    annots = sum(1 for e in scene["events"] if e[1] in ("line", "rectangle", "stroke"))
    print("documents: %d page changes with %d kinds of transition in turn, %d annotations, 1280 x 720"
          % (pages, len(TRANSITIONS), annots))
    return svk, (0, end), (1280, 720)


def sharing_scene(minutes, width=1920, height=1080):
    """A key-frame session: a block typed and the pointer moved every
    second, the whole desktop anew every minute."""
    lines = ["end %d" % (minutes * MINUTE + 10000), "session keyframe 2000 %d" % (minutes * MINUTE + 5000),
             "3000 desktop %d %d" % (width, height), "3000 fill 0 0 %d %d f0f0f0" % (width, height),
             "3000 pointer mono 0 0 1", "3000 pointermove 100 100", "3000 keyframe"]
    cols, rows = width // 64, height // 64
    seed = 10
    for s in range(1, minutes * 60):
        t = 3000 + 1000 * s
        if s % 60 == 0:
            for by in range(rows):
                for bx in range(cols):
                    seed += 1
                    lines.append("%d block %d %d 64 64 %d dlc" % (t, bx * 64, by * 64, seed))
            lines.append("%d keyframe" % (t + 300))
        else:
            seed += 1
            line, col = (s // 15) % rows, s % 15
            lines.append("%d block %d %d 64 64 %d dlc" % (t, col * 64, line * 64, seed))
        lines.append("%d pointermove %d %d" % (t + 500, (s * 37) % width, (s * 23) % height))
    return "\n".join(lines) + "\n"


def sharing(tree, tmp, minutes):
    path = os.path.join(tmp, "sharing.scene")
    with open(path, "w") as f:
        f.write(sharing_scene(minutes))
    svk = os.path.join(tmp, "sharing.svk")
    subprocess.run([os.path.join(tree, "tests", "appshare_meeting_writer"), path, svk], check=True)
    print("sharing: a 1920 x 1080 desktop, a small update a second and a full one a minute")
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


def cpu_seconds(pid):
    """User + system seconds of a running process (its threads included)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / float(TICKS)
    except (OSError, IndexError, ValueError):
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


def environment(tree, tmp, name, window, size, display):
    home = os.path.join(tmp, name + "-home")
    pairs = os.path.join(tmp, name + "-pairs")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    os.makedirs(pairs)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n')
    env = dict(os.environ, DISPLAY=display, HOME=home, TORVA_MS_HOME=home, TORVA_VDQ_HOME=home,
               H264_BEGIN_TIME=str(window[0]), H264_END_TIME=str(window[1]), H264_WIDTH=str(size[0]),
               H264_HEIGHT=str(size[1]), H264_FILE=os.path.join(pairs, name),
               RVNPLAY_FRAMEWORK=os.path.join(tree, "out", "libplayerframe.so"))
    env.pop("LD_LIBRARY_PATH", None)
    return env, home, pairs


def convert(tree, tmp, what, svk, window, size, cpu):
    """Runs one conversion; its figures, or None when it failed."""
    xvfb, display = start_xvfb("%dx%dx24" % (max(size[0], 1280), max(size[1], 1024)))
    subprocess.run(["taskset", "-p", "-c", str(cpu), str(xvfb.pid)], stdout=subprocess.DEVNULL, check=True)
    xvfb_before = cpu_seconds(xvfb.pid) or 0.0
    env, home, pairs = environment(tree, tmp, what, window, size, display)
    err = open(os.path.join(tmp, what + ".err"), "w")
    began = time.time()
    proc = subprocess.Popen(["taskset", "-c", str(cpu), os.path.join(tree, "out", "rvnplay"), svk], env=env, cwd=home,
                            stdout=subprocess.DEVNULL, stderr=err)
    first, at10, last, status = None, None, None, None
    try:
        while True:
            pid, code, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                status = os.waitstatus_to_exitcode(code)
                break
            time.sleep(0.2)
            peak = peak_kib(proc.pid)
            if peak:
                last = peak
            until = encoded_until(pairs)
            if until is not None and first is None:
                first = until
            if at10 is None and until is not None and until - first >= 10 * MINUTE:
                at10 = peak
        # The usage of rvnplay itself (taskset execs it), its threads
        # included; the X server's, what it took meanwhile.
        rvnplay_cpu = usage.ru_utime + usage.ru_stime
        xvfb_cpu = (cpu_seconds(xvfb.pid) or xvfb_before) - xvfb_before
    finally:
        took = time.time() - began
        xvfb.terminate()
        xvfb.wait()
        err.close()
    proc.returncode = status
    pictures = 0
    for path in glob.glob(os.path.join(pairs, "*.off")):
        with open(path) as f:
            pictures += sum(1 for line in f if line.strip())
    if status != 0 or not pictures:
        print("%s: the conversion failed (status %s, %d pictures): %s" %
              (what, status, pictures, open(os.path.join(tmp, what + ".err")).read()[-1500:]))
        return None
    recorded = (window[1] - window[0]) / 1000.0
    spent = rvnplay_cpu + xvfb_cpu
    print("%s: %.0f s of recording in %.1f s of processor time on one core (rvnplay %.1f s, Xvfb %.1f s; "
          "%.1f s wall): %.1f times real time (goal %.0f), %d pictures at %dx%d"
          % (what, recorded, spent, rvnplay_cpu, xvfb_cpu, took, recorded / spent, GOAL, pictures, size[0], size[1]))
    if at10 and last:
        print("%s: peak resident size %.1f MiB after 10 minutes, %.1f MiB at the end (%+.1f %%)"
              % (what, at10 / 1024.0, last / 1024.0, 100.0 * (last - at10) / at10))
    return recorded / spent, at10, last


def profile(tree, tmp, what, svk, size, cpu, minutes):
    """perf's three hottest functions of a conversion of the first minutes;
    None when perf cannot profile here."""
    if not shutil.which("perf"):
        print("%s: no profile: perf is not installed" % what)
        return None
    xvfb, display = start_xvfb("%dx%dx24" % (max(size[0], 1280), max(size[1], 1024)))
    subprocess.run(["taskset", "-p", "-c", str(cpu), str(xvfb.pid)], stdout=subprocess.DEVNULL, check=True)
    env, home, _ = environment(tree, tmp, what + "-profile", (0, minutes * MINUTE), size, display)
    data = os.path.join(tmp, what + ".perf")
    try:
        r = subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "999", "-o", data, "--", "taskset", "-c",
                            str(cpu), os.path.join(tree, "out", "rvnplay"), svk], env=env, cwd=home,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
    if r.returncode != 0 or not os.path.exists(data):
        print("%s: no profile: perf record ended with %d: %s" % (what, r.returncode, r.stderr[-500:]))
        return None
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol,dso",
                             "-F", "overhead,sym,dso", "--field-separator", "|"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    rows = []
    for line in report.stdout.splitlines():
        fields = [f.strip() for f in line.split("|")]
        if line.startswith("#") or len(fields) < 3 or not fields[0].endswith("%"):
            continue
        rows.append((float(fields[0][:-1]), fields[1].replace("[.] ", "").replace("[k] ", "(kernel) "), fields[2]))
    top = sorted(rows, reverse=True)[:3]
    print("%s: the profile's top three (%d minutes converted under perf):" % (what, minutes))
    for share, symbol, dso in top:
        print("    %5.1f %%  %s (%s)" % (share, symbol, dso))
    return top if top else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cpu", type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument("--minutes", type=int, default=60)
    parser.add_argument("--only", choices=("documents", "sharing"))
    parser.add_argument("--profile-minutes", type=int, default=3)
    parser.add_argument("--no-profile", action="store_true")
    parser.add_argument("--keep", help="a folder to leave the inputs and outputs in")
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    for tool in ("Xvfb", "taskset"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    status = 0
    tmp = tempfile.mkdtemp(prefix="convbench", dir=args.keep)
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
            if not args.no_profile and not profile(tree, tmp, what, svk, size, args.cpu,
                                                   min(args.profile_minutes, args.minutes)):
                print("FAIL: %s: no profile" % what)
                status = 1
    finally:
        if not args.keep:
            shutil.rmtree(tmp, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
