#!/usr/bin/python3
"""By hand: meetings converted end to end by rvnplay on one pinned core,
judged in processor time, each conversion paired with a reference run.

Every meeting carries a camera (640 x 360, 15 pictures a second) and a
voice from 3 s and 4 s to 10 s before its end, as a real meeting does, and
a pause from 20 s to 25 s (rvnvid_meeting_writer):

- window: the 19.5 s window (20 s to 39.5 s) of a meeting whose shared
  document turns a page every 1.5 s, each with a dissolve (0.9 s), at
  768 x 576; goal 20 times real time;
- documents: an hour of a 60-page deck at 1280 x 720, a page every 5 s
  with the next of every slide transition the document module knows (the
  random ones among them) and an annotation every 2.5 s; goal 40;
- sharing: an hour of a key-frame session of a 1920 x 1080 desktop, a
  64 x 64 block typed and the pointer moved every second, the whole
  desktop anew every minute (appshare_meeting_writer); goal 40;
- dense-documents: the same deck, a page every 3 s and an annotation every
  1.5 s; dense-sharing: the same desktop, a block every 50 ms; goal 40;
- camera: ten minutes of the dense sharing, with the camera and with the
  same camera session sending no picture; goal: the camera's conversion
  within 5 % of the processor time of the other.

A conversion runs rvnplay without DISPLAY, as a user starts it: it brings
up its own X server, which is its child, so the processor time (user and
system, from the kernel's accounts) counts both, start and end included,
and load beside it slows the wall clock but not the figure. Each is paired
with its reference run on the same core, the two in turn, the order
changing from pair to pair: OpenH264 alone encoding as many raw pictures of
the same size (pfw_encode_reference), so that a reader can tell the
converter's cost from what the machine gives at the moment. Three pairs by
default; it prints the figure's minimum, median and maximum, the reference
run's beside it and the ratio of the two, the pictures, rvnplay's peak
resident size once 10 minutes were encoded and at the end, and the three
functions a perf profile of a few minutes of the hour's conversions finds
hottest. The window also gives what a conversion of one picture costs (the
start and the end).

It fails when a conversion fails or encodes no picture, when a reference
run encodes nothing, when a median figure misses its goal, when the peak
grew by more than 10 % after 10 minutes, or when the profile cannot be
taken (unless --no-profile).

usage: convert_bench.py [--tree build/release] [--cpu N] [--pairs 3] [--minutes 60]
                        [--only window,documents,sharing,dense-documents,dense-sharing,camera]
                        [--profile-minutes 3] [--no-profile] [--keep DIR]
The tree is the release tree of the benchmarks (scripts/bench builds it; or
cmake --build build/release --target rvnplay rvnvid_meeting_writer
appshare_meeting_writer dvscenepages pfw_encode_reference)."""
import argparse
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "docshare", "playback", "tests"))
sys.path.insert(0, os.path.join(ROOT, "programs", "rvnvid", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
import meeting_scene  # noqa: E402
from video_panel_test import make_media  # noqa: E402
from conversions import holds_picture  # noqa: E402

MINUTE = 60000
# The writer's recording starts at 1 s and pauses from 20 s to 25 s: play
# time (the window's) is record time less these.
RECORD_START = 1000
PAUSE = (20000, 25000)
DECK = 60
# Every slide transition code the document module plays, and the random
# one (0x0201), which picks among them.
TRANSITIONS = ([0x0101, 0x0102, 0x0201, 0x0301, 0x0302, 0x0401, 0x0402] + list(range(0x0501, 0x0509)) +
               [0x0601, 0x0701] + list(range(0x0801, 0x0809)) + [0x0901, 0x0902] +
               list(range(0x0A05, 0x0A09)) + list(range(0x0B01, 0x0B05)) + [0x0C01, 0x0C02] +
               list(range(0x0E01, 0x0E05)) + list(range(0x0F05, 0x0F16)))
DISSOLVE = 0x0601
# The camera's size and seconds of pictures, 15 a second (the writer
# repeats the stream as long as the camera lasts).
CAMERA = (640, 360, 60)
TICKS = os.sysconf("SC_CLK_TCK")


def play_time(record):
    """The play time (ms after the recording's start, the pause left out)
    of a record time after the pause."""
    return record - RECORD_START - (PAUSE[1] - PAUSE[0])


def media(tmp):
    """The camera (an Annex-B stream), the voice (8 kHz samples) and an
    empty camera stream (a camera session with no pictures)."""
    cam, speech = make_media(tmp, CAMERA[:2], CAMERA[2])
    nocam = os.path.join(tmp, "no-camera.h264")
    open(nocam, "wb").close()
    return cam, speech, nocam


def documents_scene(shown, period, annotations, transitions):
    """The deck: shown page changes, one every period ms, each with its
    page's transition, and annotations per page change."""
    with open(os.path.join(ROOT, "docshare", "playback", "tests", "meeting.scene.json")) as f:
        templates = json.load(f)["document"]["pages"]
    pages = [dict(templates[n % len(templates)], name="Slide %d" % (n + 1)) for n in range(DECK)]
    for p in pages:
        p.pop("transition", None)
    events = [[0, "new_document"]] + [[10 + 5 * n, "append_page", n] for n in range(DECK)]
    events.append([400, "switch_document"])
    kinds = ["line", "rectangle", "stroke"]
    # A page's annotation ids are a byte wide and its own.
    ids = [0] * DECK
    for k in range(shown):
        t0 = 500 + period * k
        page = k % DECK
        events.append([t0, "page", page])
        for i in range(annotations):
            ids[page] = ids[page] % 250 + 1
            x, y = 1000 + 600 * ((k + i) % 20), 6000 + 150 * ((3 * k + i) % 20)
            kind = kinds[(2 * k + i) % 3]
            a = {"id": ids[page], "page": page, "width": 45, "colour": [30 * i % 256, (40 * k) % 256, 200]}
            if kind == "stroke":
                a["points"] = [[x, y], [x + 800, y + 900], [x + 300, y + 2000]]
            else:
                a["from"], a["to"] = [x, y], [x + 900, y + 1800]
            events.append([t0 + period * (2 * i + 1) // (2 * annotations + 1), kind, a])
    # The transition is the page's own: the deck's pages in turn play the
    # codes in turn (60 pages, 58 codes).
    for n, p in enumerate(pages):
        p["transition"] = {"effect": transitions[n % len(transitions)], "speed": 1 + n % 3
                           if len(transitions) > 1 else 1}
    return {"document": {"title": "Deck", "pages": pages}, "end": shown * period + 1000, "events": events}


def sharing_scene(minutes, period, width=1920, height=1080):
    """A key-frame session: a block typed every period ms and the pointer
    moved every second, the whole desktop anew every minute."""
    end = 3000 + minutes * MINUTE
    lines = ["end %d" % (end + 10000), "session keyframe 2000 %d" % (end + 5000),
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
            # In time order, as a recorder writes: the pointer moves at
            # half past among the blocks.
            for u in range(0, 1000, period):
                if u >= 500 > u - period:
                    lines.append("%d pointermove %d %d" % (t + 500, (s * 37) % width, (s * 23) % height))
                seed += 1
                n = s * (1000 // period) + u // period
                line, col = (n // 15) % rows, n % 15
                lines.append("%d block %d %d 64 64 %d dlc" % (t + u, col * 64, line * 64, seed))
            if period > 500:
                lines.append("%d pointermove %d %d" % (t + 500, (s * 37) % width, (s * 23) % height))
            continue
        lines.append("%d pointermove %d %d" % (t + 500, (s * 37) % width, (s * 23) % height))
    return "\n".join(lines) + "\n", end + 10000


def write_documents(tools, tmp, name, cam, speech, start, shown, period, annotations, transitions):
    """The documents meeting's container and its end (record time)."""
    scene = documents_scene(shown, period, annotations, transitions)
    folder = os.path.join(tmp, name)
    meeting_scene.write(scene, folder, start=start, tool=tools["dvscenepages"])
    svk = os.path.join(tmp, name + ".svk")
    stop = start + scene["end"]
    end = max(stop + 1000, 60000)
    subprocess.run([tools["rvnvid_meeting_writer"], svk, cam, speech, str(end), folder, str(start - 500), str(stop)],
                   check=True)
    return svk, end


def write_sharing(tools, tmp, name, cam, speech, minutes, period):
    """The sharing meeting's container and its end (record time)."""
    scene, end = sharing_scene(minutes, period)
    folder = os.path.join(tmp, name)
    os.makedirs(folder)
    path = os.path.join(folder, "sharing.scene")
    with open(path, "w") as f:
        f.write(scene)
    subprocess.run([tools["appshare_meeting_writer"], path, os.path.join(folder, "sharing.svk"), folder], check=True)
    svk = os.path.join(tmp, name + ".svk")
    end = max(end, 60000)
    subprocess.run([tools["rvnvid_meeting_writer"], svk, cam, speech, str(end), "--sharing", folder], check=True)
    return svk, end


class Case:
    """A meeting to convert: its container, window (play time, ms), picture
    size and goal; compare names the case whose conversion it is measured
    against instead of a reference run (the camera's)."""

    def __init__(self, name, text, svk, window, size, goal, hour=False, compare=None):
        self.name, self.text, self.svk, self.window, self.size = name, text, svk, window, size
        self.goal, self.hour, self.compare = goal, hour, compare


def make_cases(tools, tmp, minutes, only):
    cam, speech, nocam = media(tmp)
    cases = []
    if "window" in only:
        # Pages from 26.5 s of the recording on, after its pause: play time
        # 20.5 s, a page every 1.5 s through the window's 19.5 s.
        svk, _ = write_documents(tools, tmp, "window", cam, speech, 26000, 28, 1500, 0, [DISSOLVE])
        begin = play_time(26000)
        cases.append(Case("window", "a page every 1.5 s with a dissolve, 768 x 576, 19.5 s", svk,
                          (begin, begin + 19500), (768, 576), 20.0))
    for name, period, annotations in (("documents", 5000, 2), ("dense-documents", 3000, 2)):
        if name in only:
            svk, end = write_documents(tools, tmp, name, cam, speech, 2000, minutes * MINUTE // period, period,
                                       annotations, TRANSITIONS)
            cases.append(Case(name, "a page every %.0f s, %d kinds of transition in turn, an annotation every "
                              "%.1f s, 1280 x 720, %d min" % (period / 1000, len(TRANSITIONS),
                                                             period / 1000 / annotations, minutes),
                              svk, (0, end), (1280, 720), 40.0, hour=True))
    for name, period in (("sharing", 1000), ("dense-sharing", 50)):
        if name in only:
            svk, end = write_sharing(tools, tmp, name, cam, speech, minutes, period)
            cases.append(Case(name, "1920 x 1080, a block every %d ms, the desktop anew every minute, %d min" %
                              (period, minutes), svk, (0, end), (1920, 1080), 40.0, hour=True))
    if "camera" in only:
        with_camera, end = write_sharing(tools, tmp, "camera", cam, speech, 10, 50)
        without, _ = write_sharing(tools, tmp, "no-camera", nocam, speech, 10, 50)
        cases.append(Case("no-camera", "the camera meeting without camera pictures", without, (0, end),
                          (1920, 1080), None))
        cases.append(Case("camera", "1920 x 1080, a block every 50 ms, 10 min, with the camera", with_camera,
                          (0, end), (1920, 1080), 1.05, compare="no-camera"))
    return cases


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def off_lines(pairs):
    """The pictures written so far and the time of the last: the index lines
    whose part of the stream, walked by the lines' sizes, holds a picture (a
    key picture's parameter sets come in a line of their own). A line or a
    part still being written counts as none."""
    count, last = 0, None
    for path in glob.glob(os.path.join(pairs, "*.off")):
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")[:-1]
        with open(path[:-4] + ".avc", "rb") as f:
            stream = f.read()
        at = 0
        for line in lines:
            fields = line.split()
            if len(fields) != 3 or not all(x.isdigit() for x in fields):
                break
            size = int(fields[2])
            if at + size > len(stream):
                break
            if holds_picture(stream[at:at + size]):
                count += 1
                last = max(last or 0, int(fields[0]))
            at += size
    return count, last


def environment(tmp, tree, name, window, size):
    work = tempfile.mkdtemp(prefix=name + "-", dir=tmp)
    home, pairs, private = (os.path.join(work, d) for d in ("home", "pairs", "tmp"))
    for d in (os.path.join(home, "logs"), os.path.join(home, "conf"), pairs, private):
        os.makedirs(d, mode=0o700)
    env = dict(os.environ, HOME=home, TORVA_MS_HOME=home, TORVA_VDQ_HOME=home, TMPDIR=private,
               H264_BEGIN_TIME=str(window[0]), H264_END_TIME=str(window[1]), H264_WIDTH=str(size[0]),
               H264_HEIGHT=str(size[1]), H264_FILE=os.path.join(pairs, name),
               RVNPLAY_FRAMEWORK=os.path.join(tree, "out", "libplayerframe.so"))
    for var in ("DISPLAY", "XAUTHORITY", "LD_LIBRARY_PATH"):
        env.pop(var, None)
    return env, work, pairs


def convert(tree, tmp, case, cpu, window=None, watch=False):
    """One conversion: (processor s, pictures, peak after 10 minutes, peak
    at the end), or None when it failed."""
    window = window or case.window
    env, work, pairs = environment(tmp, tree, case.name, window, case.size)
    err = open(os.path.join(work, "err.log"), "w")
    proc = subprocess.Popen(["taskset", "-c", str(cpu), os.path.join(tree, "out", "rvnplay"), case.svk], env=env,
                            cwd=env["HOME"], stdout=subprocess.DEVNULL, stderr=err)
    first, at10, last = None, None, None
    while True:
        pid, code, usage = os.wait4(proc.pid, os.WNOHANG if watch else 0)
        if pid:
            break
        time.sleep(0.5)
        last = peak_kib(proc.pid) or last
        _, until = off_lines(pairs)
        if until is not None and first is None:
            first = until
        if at10 is None and until is not None and until - first >= 10 * MINUTE:
            at10 = last
    err.close()
    status = os.waitstatus_to_exitcode(code)
    pictures, _ = off_lines(pairs)
    if status != 0 or not pictures:
        with open(os.path.join(work, "err.log")) as f:
            print("%s: the conversion failed (status %s, %d pictures): %s" % (case.name, status, pictures,
                                                                              f.read()[-1500:]))
        return None
    shutil.rmtree(work, ignore_errors=True)
    return usage.ru_utime + usage.ru_stime, pictures, at10, last


def reference(tree, case, pictures, cpu):
    """The reference run's processor s, or None when it encoded nothing."""
    proc = subprocess.Popen(["taskset", "-c", str(cpu), os.path.join(tree, "bench", "pfw_encode_reference"),
                             str(case.size[0]), str(case.size[1]), str(pictures)], stdout=subprocess.PIPE)
    out = proc.stdout.read().decode()
    _, code, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(code) != 0 or ("%d pictures" % pictures) not in out:
        print("%s: the reference run failed: %r" % (case.name, out))
        return None
    return usage.ru_utime + usage.ru_stime


def spread(values, fmt="%.2f"):
    return "/".join(fmt % v for v in (min(values), statistics.median(values), max(values)))


def measure(tree, tmp, case, pairs, cpu):
    """pairs of (conversion, reference run), the conversion first in the
    first pair (the reference encodes as many pictures). The figures, or
    None."""
    runs, refs = [], []
    for i in range(pairs):
        for what in ("convert", "reference") if i % 2 == 0 else ("reference", "convert"):
            if what == "convert":
                got = convert(tree, tmp, case, cpu, watch=case.hour and not runs)
                if got is None:
                    return None
                runs.append(got)
            else:
                ref = reference(tree, case, runs[0][1], cpu)
                if ref is None:
                    return None
                refs.append(ref)
    spent = [r[0] for r in runs]
    pictures = runs[0][1]
    # The window, or up to the recording's end: the pictures are 250 ms
    # apart (4 a second) in play time.
    seconds = min(case.window[1] - case.window[0], pictures * 250) / 1000.0
    speeds = [seconds / s for s in spent]
    ratios = [s / r for s, r in zip(spent, refs)]
    print("%s (%s): %d pictures at %dx%d; %.1f s of recording in %s s of processor time (min/median/max of %d "
          "pairs), %s times real time; reference run (OpenH264 alone, as many raw pictures) %s s; conversion over "
          "reference %s" % (case.name, case.text, pictures, case.size[0], case.size[1], seconds, spread(spent), pairs,
                            spread(speeds, "%.1f"), spread(refs), spread(ratios)))
    at10, last = runs[0][2:]
    if at10 and last:
        print("%s: peak resident size %.1f MiB after 10 minutes, %.1f MiB at the end (%+.1f %%)"
              % (case.name, at10 / 1024.0, last / 1024.0, 100.0 * (last - at10) / at10))
    return {"spent": spent, "speed": statistics.median(speeds), "refs": refs, "at10": at10, "last": last}


def profile(tree, tmp, case, cpu, minutes):
    """perf's three hottest functions of a conversion of the first minutes;
    None when perf cannot profile here."""
    if not shutil.which("perf"):
        print("%s: no profile: perf is not installed" % case.name)
        return None
    env, work, _ = environment(tmp, tree, case.name + "-profile", (0, minutes * MINUTE), case.size)
    data = os.path.join(work, "perf.data")
    r = subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "999", "-o", data, "--", "taskset", "-c",
                        str(cpu), os.path.join(tree, "out", "rvnplay"), case.svk], env=env, cwd=env["HOME"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0 or not os.path.exists(data):
        print("%s: no profile: perf record ended with %d: %s" % (case.name, r.returncode, r.stderr[-500:]))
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
    print("%s: the profile's top three (%d minutes converted under perf):" % (case.name, minutes))
    for share, symbol, dso in top:
        print("    %5.1f %%  %s (%s)" % (share, symbol, dso))
    shutil.rmtree(work, ignore_errors=True)
    return top if top else None


CASES = ("window", "documents", "sharing", "dense-documents", "dense-sharing", "camera")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--cpu", type=int, default=(os.cpu_count() or 1) - 1)
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--minutes", type=int, default=60)
    parser.add_argument("--only", default=",".join(CASES), help="comma-separated: " + ", ".join(CASES))
    parser.add_argument("--profile-minutes", type=int, default=3)
    parser.add_argument("--no-profile", action="store_true")
    parser.add_argument("--keep", help="a folder to leave the inputs in")
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    only = args.only.split(",")
    unknown = [o for o in only if o not in CASES]
    if unknown or args.pairs < 1 or args.minutes < 1:
        parser.error("unknown cases %r" % unknown if unknown else "--pairs and --minutes are at least 1")
    for tool in ("Xvfb", "xauth", "taskset", "ffmpeg", "espeak-ng"):
        if not shutil.which(tool):
            print("missing " + tool)
            return 1
    tools = {"dvscenepages": os.path.join(tree, "tests", "dvscenepages"),
             "rvnvid_meeting_writer": os.path.join(tree, "tests", "rvnvid_meeting_writer"),
             "appshare_meeting_writer": os.path.join(tree, "tests", "appshare_meeting_writer")}
    for path in list(tools.values()) + [os.path.join(tree, "out", "rvnplay"),
                                        os.path.join(tree, "bench", "pfw_encode_reference")]:
        if not os.access(path, os.X_OK):
            print("missing %s (build the release tree: scripts/bench)" % path)
            return 1
    status = 0
    tmp = tempfile.mkdtemp(prefix="convbench", dir=args.keep)
    try:
        cases = make_cases(tools, tmp, args.minutes, only)
        bases = {c.compare for c in cases if c.compare}
        for case in cases:
            if case.compare or case.name in bases:
                continue
            got = measure(tree, tmp, case, args.pairs, args.cpu)
            if got is None:
                status = 1
                continue
            if case.goal and got["speed"] < case.goal:
                print("FAIL: %s converted at %.1f times real time (median), below %.0f" % (case.name, got["speed"],
                                                                                          case.goal))
                status = 1
            if case.hour and args.minutes > 10 and (not got["at10"] or got["last"] > got["at10"] * 1.10):
                print("FAIL: %s: the peak resident size grew by more than 10 %% after 10 minutes" % case.name)
                status = 1
            if case.name == "window":
                one = [convert(tree, tmp, case, args.cpu, window=(case.window[0], case.window[0] + 250))
                       for _ in range(args.pairs)]
                if None in one:
                    status = 1
                else:
                    print("window: one picture's conversion (the start and the end) takes %s s of processor "
                          "time (min/median/max)" % spread([o[0] for o in one]))
            if case.hour and not args.no_profile and not profile(tree, tmp, case, args.cpu,
                                                                 min(args.profile_minutes, args.minutes)):
                print("FAIL: %s: no profile" % case.name)
                status = 1
        for case in cases:
            if not case.compare:
                continue
            base = next(c for c in cases if c.name == case.compare)
            spent, others, peaks = [], [], []
            for i in range(args.pairs):
                order = (case, base) if i % 2 == 0 else (base, case)
                got = {c.name: convert(tree, tmp, c, args.cpu, watch=True) for c in order}
                if None in got.values():
                    status = 1
                    break
                spent.append(got[case.name][0])
                others.append(got[base.name][0])
                peaks.append((got[case.name][3] or 0) / 1024.0 - (got[base.name][3] or 0) / 1024.0)
            else:
                ratios = [a / b for a, b in zip(spent, others)]
                print("%s (%s): %s s of processor time against %s s without the camera (min/median/max of %d "
                      "pairs), ratio %s; rvnplay's peak resident size %s MiB above" %
                      (case.name, case.text, spread(spent), spread(others), args.pairs, spread(ratios, "%.3f"),
                       spread(peaks, "%+.1f")))
                if statistics.median(ratios) > case.goal:
                    print("FAIL: %s: the camera costs %.1f %% more, above %.0f %%" %
                          (case.name, 100 * (statistics.median(ratios) - 1), 100 * (case.goal - 1)))
                    status = 1
    finally:
        if not args.keep:
            shutil.rmtree(tmp, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
