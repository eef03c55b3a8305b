#!/usr/bin/env python3
"""By hand: the player with the video panel on meetings of the meeting
writer with a 640 x 360 camera (ffmpeg's moving test picture at 15 pictures a
second, its minute repeated) and espeak-ng speech, on a private Xvfb with
openbox; ALSA's "default" is the file plugin into a pipe read at a sound
card's pace (the format the voice engine opens, from the plugin's WAV
header), so the voice engine is held to real time.

  start  time from rvnplay's start to the first camera picture decoded, on a
         one-minute and a one-hour recording (3 s of it are the recording's
         own: its first picture stands 3 s into play);
  seek   from a click on the contents row "Budget.ppt" (30 s into the
         recording) to the key picture there, on both; on the one-minute
         recording again once it has played to its end and been started
         anew with the play button (a second play-through);
  cpu    processor time of rvnplay per second of play with the panel shown,
         side by side with ffmpeg decoding the same camera stream (one
         thread) and the voice (u-law to 48 kHz stereo), measured before and
         after the player, and the ratio of the two, with the wake-ups
         (voluntary switches) and processor time a second of each of the
         player's threads over the same window; --cpu-runs windows (3), each
         with a player of its own between two measures of ffmpeg, and the
         median of their ratios; with --paced-reference also, for
         information, ffmpeg fed both through pipes at their own pace (a
         picture every 1/15 s, 30 ms of voice every 30 ms, as long as the
         window) and the last run's ratio to that;
  rss    peak resident size after --rss-seconds of play of a 10-minute and a
         60-minute recording (expected alike: the player buffers windows,
         not recordings).

It ends 1 when something was not measured (no picture, no click answered,
no play to the end, no processor time or peak size) or when the median
ratio of processor time is above the goal of twice ffmpeg's.

usage: player_bench.py [--tree build/player] [--what start,seek,cpu,rss]
                       [--cpu-seconds 60] [--cpu-runs 3] [--rss-seconds 300]
                       [--paced-reference]
The tree holds rvnplay and the modules (scripts/demo player builds them in
build/player) and tests/rvnvid_meeting_writer.
"""
import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
from video_panel_test import on_screen, start_display, view_window  # noqa: E402
from real_meeting_test import VIDEO_GLYPH, press_button, show_contents, viewable, wait_for, window  # noqa: E402

FPS = 15
# rvnplay's processor time a second of play over ffmpeg's.
CPU_GOAL = 2.0
FAILED = []


def fail(line):
    FAILED.append(line)
    print(line + " (FAIL)")


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def trace_times(path, mark):
    """Wall times (seconds since the epoch) of the trace lines with mark."""
    out = []
    if not os.path.exists(path):
        return out
    with open(path, errors="replace") as f:
        for line in f:
            if mark in line:
                stamp = datetime.datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S.%f")
                out.append(stamp.timestamp())
    return out


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_counts(pid):
    """Per thread of pid: (name, voluntary switches, processor seconds)."""
    out = {}
    tick = os.sysconf("SC_CLK_TCK")
    for tid in os.listdir("/proc/%d/task" % pid):
        base = "/proc/%d/task/%s/" % (pid, tid)
        try:
            with open(base + "stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(base + "comm") as f:
                name = f.read().strip()
            switches = 0
            with open(base + "status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches = int(line.split()[1])
        except OSError:
            continue
        out[tid] = (name, switches, (int(fields[11]) + int(fields[12])) / tick)
    return out


def print_threads(before, after, seconds):
    """Wake-ups a second and ms of processor time a second of each thread
    that lived through the window and woke or ran in it."""
    rows = []
    for tid, (name, switches, cpu) in after.items():
        if tid not in before:
            continue
        wakes = (switches - before[tid][1]) / seconds
        ms = (cpu - before[tid][2]) / seconds * 1000
        if wakes >= 0.5 or ms >= 0.5:
            rows.append((wakes, ms, tid, name))
    for wakes, ms, tid, name in sorted(rows, reverse=True):
        print("cpu   thread %-7s %-16s %6.1f wake-ups/s %6.1f ms/s" % (tid, name, wakes, ms))
    print("cpu   all threads %.1f wake-ups/s" % sum(r[0] for r in rows))


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class PacedSink(threading.Thread):
    """Reads the file plugin's pipe at the pace of a sound card playing the
    format the voice engine opened, which the plugin's WAV header gives."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.stop = False
        self.rate = 48000 * 4

    def header(self, fd):
        head = b""
        while len(head) < 44:
            chunk = os.read(fd, 44 - len(head))
            if not chunk:
                return False
            head += chunk
        if head[:4] == b"RIFF" and head[8:16] == b"WAVEfmt ":
            channels = int.from_bytes(head[22:24], "little")
            rate = int.from_bytes(head[24:28], "little")
            bits = int.from_bytes(head[34:36], "little")
            if channels and rate and bits:
                self.rate = rate * channels * bits // 8
        return True

    def run(self):
        fd = os.open(self.path, os.O_RDONLY)
        if not self.header(fd):
            os.close(fd)
            return
        start = time.time()
        read = 0
        while not self.stop:
            due = (time.time() - start) * self.rate
            if read < due:
                chunk = os.read(fd, min(65536, int(due - read) + 4))
                if not chunk:
                    break
                read += len(chunk)
            time.sleep(0.01)
        os.close(fd)


class Player:
    def __init__(self, args, tmp, svk, display):
        self.home = tempfile.mkdtemp(prefix="home", dir=tmp)
        os.makedirs(os.path.join(self.home, "logs"), mode=0o700)
        fifo = os.path.join(self.home, "play.pipe")
        os.mkfifo(fifo)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "wav"\n}\n' % fifo)
        self.sink = PacedSink(fifo)
        self.sink.start()
        self.trace = os.path.join(self.home, "trace.txt")
        self.xenv = dict(os.environ, DISPLAY=display)
        env = dict(self.xenv, HOME=self.home, TORVA_MS_HOME=self.home, TRVTRACE_FILE=self.trace,
                   RVNPLAY_FRAMEWORK=os.path.join(args.tree, "out", "libplayerframe.so"))
        env.pop("LD_LIBRARY_PATH", None)
        self.log = open(os.path.join(self.home, "rvnplay.log"), "w")
        self.started = time.time()
        self.proc = subprocess.Popen([os.path.join(args.tree, "out", "rvnplay"), svk], env=env, cwd=self.home,
                                     stdout=self.log, stderr=subprocess.STDOUT)

    def first(self, mark, after=0.0, timeout=60):
        got = wait_for(lambda: [t for t in trace_times(self.trace, mark) if t >= after], timeout)
        return got[0] if got else None

    @staticmethod
    def find(what):
        return wait_for(what, 30)

    @staticmethod
    def answered(what):
        return wait_for(what, 5)

    def show_panel(self):
        main = wait_for(lambda: window(self.xenv, "Lumora-Weekly review"), 30)
        panel = window(self.xenv, "Video")
        if not main or not panel:
            return None
        # The toolbar's video button, found by its letter: where it stands
        # depends on which other panels show.
        press_button(self.xenv, main, VIDEO_GLYPH, lambda: viewable(self.xenv, panel), self.find, self.answered)
        return main

    def click_budget_row(self, main):
        toc = window(self.xenv, "Table of Contents")
        # Hidden until asked for: its own toolbar button shows it.
        show_contents(self.xenv, main, toc, self.find, self.answered, (700, 0))
        clicked = time.time()
        subprocess.run(["xdotool", "mousemove", "--window", toc, "100", str(56 + 2 * 20 + 4), "click", "1"],
                       env=self.xenv)
        return clicked

    def commands(self, cmd):
        if not os.path.exists(self.trace):
            return 0
        with open(self.trace, errors="replace") as f:
            return f.read().count("CRvnVidPanel::HandlePlayCmd cmd=%d," % cmd)

    def play_to_end_and_again(self, main):
        """From a click near the end of the progress bar (x 125 to 683 of
        the main window, at y 413) to the stop at the end, then the play
        button; whether both happened."""
        stops, plays = self.commands(4), self.commands(1)
        subprocess.run(["xdotool", "mousemove", "--window", main, str(125 + int(558 * 0.93)), "413", "click", "1"],
                       env=self.xenv)
        if not wait_for(lambda: self.commands(4) > stops, 30):
            return False
        subprocess.run(["xdotool", "mousemove", "--window", main, "15", "383", "click", "1"], env=self.xenv)
        if not wait_for(lambda: self.commands(1) > plays, 10):
            return False
        time.sleep(4)
        return True

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.sink.stop = True
        self.log.close()


def access_units(stream):
    """The H.264 Annex B stream cut before each access unit: at a parameter
    set, SEI or delimiter after a slice, or at a slice whose first
    macroblock is 0 after a slice."""
    starts, i = [], 0
    while True:
        i = stream.find(b"\x00\x00\x01", i)
        if i < 0 or i + 4 > len(stream):
            break
        starts.append(i)
        i += 3
    cuts, last_vcl = [0], False
    for at in starts:
        kind = stream[at + 3] & 0x1F
        vcl = kind in (1, 5)
        if last_vcl and (not vcl or stream[at + 4] & 0x80):
            cut = at - 1 if at > 0 and stream[at - 1] == 0 else at
            cuts.append(cut)
        last_vcl = vcl
    cuts.append(len(stream))
    return [stream[x:y] for x, y in zip(cuts, cuts[1:]) if y > x]


def ulaw_voice(tmp, speech):
    """The speech repeated for a minute as 8 kHz u-law, ffmpeg's voice input."""
    mulaw = os.path.join(tmp, "voice.ul")
    if not os.path.exists(mulaw):
        run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-stream_loop", "-1", "-f", "s16le", "-ar", "8000",
             "-ac", "1", "-i", speech, "-t", "60", "-f", "mulaw", mulaw])
    return mulaw


def ffmpeg_cpu(tmp, cam, speech):
    """ffmpeg's processor time per second of the camera stream (one thread)
    and of the voice (u-law to 48 kHz stereo), in ms."""
    def timed(cmd):
        out = subprocess.run(["/usr/bin/time", "-f", "%U %S"] + cmd, stderr=subprocess.PIPE, text=True).stderr.split()
        return (float(out[-2]) + float(out[-1])) / 60 * 1000
    mulaw = ulaw_voice(tmp, speech)
    camera = timed(["ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", cam, "-f", "null", "-"])
    voice = timed(["ffmpeg", "-nostdin", "-v", "error", "-f", "mulaw", "-ar", "8000", "-ac", "1", "-i", mulaw,
                   "-ar", "48000", "-ac", "2", "-f", "null", "-"])
    return camera, voice


def ffmpeg_paced_cpu(tmp, cam, speech, seconds):
    """As ffmpeg_cpu, for information, with the first seconds of both fed
    to ffmpeg through pipes at their own pace, side by side: a picture every
    1/15 s, as the player gets them, and 30 ms of voice every 30 ms, as the
    sound card takes the player's blocks."""
    with open(cam, "rb") as f:
        units = access_units(f.read())[:int(seconds * FPS)]
    with open(ulaw_voice(tmp, speech), "rb") as f:
        ulaw = f.read()[:seconds * 8000]
    cmds = [["ffmpeg", "-v", "error", "-threads", "1", "-f", "h264", "-i", "pipe:0", "-f", "null", "-"],
            ["ffmpeg", "-v", "error", "-f", "mulaw", "-ar", "8000", "-ac", "1", "-i", "pipe:0",
             "-ar", "48000", "-ac", "2", "-f", "null", "-"]]
    feeds = [(units, 1.0 / FPS), ([ulaw[i:i + 240] for i in range(0, len(ulaw), 240)], 0.03)]
    procs = [subprocess.Popen(["/usr/bin/time", "-f", "%U %S"] + cmd, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
             for cmd in cmds]

    def feed(proc, chunks, period):
        start = time.time()
        for n, chunk in enumerate(chunks):
            due = start + n * period
            if due > time.time():
                time.sleep(due - time.time())
            proc.stdin.write(chunk)
            proc.stdin.flush()
        proc.stdin.close()

    feeders = [threading.Thread(target=feed, args=(p,) + f) for p, f in zip(procs, feeds)]
    for t in feeders:
        t.start()
    for t in feeders:
        t.join()
    outs = [p.stderr.read().decode().split() for p in procs]
    for p in procs:
        p.wait()
    return tuple((float(out[-2]) + float(out[-1])) / seconds * 1000 for out in outs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", default=os.path.join(ROOT, "build", "player"))
    parser.add_argument("--what", default="start,seek,cpu,rss")
    parser.add_argument("--cpu-seconds", type=int, default=60)
    parser.add_argument("--cpu-runs", type=int, default=3,
                        help="windows of play measured for cpu, each between two measures of ffmpeg")
    parser.add_argument("--rss-seconds", type=int, default=300)
    parser.add_argument("--paced-reference", action="store_true",
                        help="also measure ffmpeg fed at play pace, an informative second reference")
    args = parser.parse_args()
    if args.cpu_runs < 1:
        parser.error("--cpu-runs must be at least 1")
    args.tree = os.path.abspath(args.tree)
    what = args.what.split(",")
    writer = os.path.join(args.tree, "tests", "rvnvid_meeting_writer")
    for need in (writer, os.path.join(args.tree, "out", "rvnplay"), os.path.join(args.tree, "out", "librvnvid.so")):
        if not os.path.exists(need):
            print("missing %s (scripts/demo player builds the tree)" % need, file=sys.stderr)
            return 1

    tmp = tempfile.mkdtemp(prefix="rvnvidbench")
    cam = os.path.join(tmp, "camera.h264")
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=%d" % FPS,
         "-t", "60", "-c:v", "libx264", "-profile:v", "baseline", "-g", str(FPS), "-bf", "0", "-pix_fmt", "yuv420p",
         "-f", "h264", cam])
    wav = os.path.join(tmp, "speech.wav")
    run(["espeak-ng", "-w", wav, "The weekly review goes on while the camera shows its test picture."])
    speech = os.path.join(tmp, "speech.s16")
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-ar", "8000", "-ac", "1", "-f", "s16le", speech])
    meetings = {}
    for minutes in (1, 10, 60):
        meetings[minutes] = os.path.join(tmp, "meeting%d.svk" % minutes)
        run([writer, meetings[minutes], cam, speech, str(minutes * 60000)])
        print("%2d-minute recording: %d bytes" % (minutes, os.path.getsize(meetings[minutes])))

    log = open(os.path.join(tmp, "xvfb.log"), "w")
    xvfb, display = start_display(log)
    xenv = dict(os.environ, DISPLAY=display)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=xenv, stdout=log, stderr=log)
    time.sleep(1)
    try:
        if "start" in what or "seek" in what:
            for minutes in (1, 60):
                p = Player(args, tmp, meetings[minutes], display)
                try:
                    first = p.first("picture size")
                    if not first:
                        fail("start %2d min: no picture" % minutes)
                    elif "start" in what:
                        print("start %2d min: first picture %.2f s after rvnplay's start" %
                              (minutes, first - p.started))
                    if "seek" in what and first:
                        main = p.show_panel()
                        time.sleep(2)
                        if not main:
                            fail("seek  %2d min: the video panel did not come up" % minutes)
                            continue
                        clicked = p.click_budget_row(main)
                        got = p.first("key picture at 30000", clicked, 20)
                        if got:
                            print("seek  %2d min: key picture at 30 s %.0f ms after the click" %
                                  (minutes, (got - clicked) * 1000))
                        else:
                            fail("seek  %2d min: no picture" % minutes)
                        if minutes == 1 and p.play_to_end_and_again(main):
                            clicked = p.click_budget_row(main)
                            got = p.first("key picture at 30000", clicked, 20)
                            if got:
                                print("seek   1 min, played again after its end: key picture at 30 s %.0f ms "
                                      "after the click" % ((got - clicked) * 1000))
                            else:
                                fail("seek   1 min, played again after its end: no picture")
                        elif minutes == 1:
                            fail("seek   1 min: did not play to its end and again")
                finally:
                    p.close()
        if "cpu" in what:
            # The machine's other work moves single runs by a fifth or more,
            # ffmpeg's figure as much as the player's: each run is one
            # window of play between two measures of ffmpeg, and the verdict
            # is the median of the runs' ratios.
            refs = [ffmpeg_cpu(tmp, cam, speech)]
            runs = []
            print("cpu   ms of processor time per second of play (640x360, 15 fps, voice):")
            for _ in range(args.cpu_runs):
                p = Player(args, tmp, meetings[10], display)
                try:
                    if not p.first("picture size") or not p.show_panel():
                        fail("cpu   the player showed no picture in its panel")
                        continue
                    panel = window(xenv, "Video")
                    view = wait_for(lambda: view_window(xenv, panel), 10) if panel else None
                    if view:
                        wait_for(lambda: (subprocess.run(["xdotool", "windowmove", panel, "100", "100"], env=xenv),
                                          time.sleep(0.3), on_screen(xenv, view))[2], 10)
                    c0, t0, threads0 = cpu_seconds(p.proc.pid), time.time(), thread_counts(p.proc.pid)
                    time.sleep(args.cpu_seconds)
                    c1, t1, threads1 = cpu_seconds(p.proc.pid), time.time(), thread_counts(p.proc.pid)
                    player = (c1 - c0) / (t1 - t0) * 1000
                finally:
                    p.close()
                refs.append(ffmpeg_cpu(tmp, cam, speech))
                camera = (refs[-2][0] + refs[-1][0]) / 2
                voice = (refs[-2][1] + refs[-1][1]) / 2
                if player <= 0 or camera + voice <= 0:
                    fail("cpu   no processor time measured (rvnplay %.1f, ffmpeg %.1f)" % (player, camera + voice))
                    continue
                runs.append((player / (camera + voice), player, camera + voice))
                print("cpu   rvnplay %.1f | ffmpeg %.1f (camera %.1f + voice %.1f) | ratio %.2f" %
                      (player, camera + voice, camera, voice, player / (camera + voice)))
                print_threads(threads0, threads1, t1 - t0)
            if len(runs) > 1:
                ratio, player, ref = sorted(runs)[len(runs) // 2]
                print("cpu   median of %d runs: rvnplay %.1f | ffmpeg %.1f | ratio %.2f (runs %.2f to %.2f)" %
                      (len(runs), player, ref, ratio, min(runs)[0], max(runs)[0]))
            if runs:
                ratio = sorted(runs)[len(runs) // 2][0]
                if ratio > CPU_GOAL:
                    fail("cpu   ratio %.2f, above the goal of %.1f" % (ratio, CPU_GOAL))
            if args.paced_reference and runs:
                # Informative: ffmpeg given both at their own pace, as the
                # player gets them; the goal is judged on the ratios above.
                paced = ffmpeg_paced_cpu(tmp, cam, speech, min(args.cpu_seconds, 60))
                print("cpu   informative: ffmpeg at play pace %.1f (camera %.1f + voice %.1f) | ratio %.2f" %
                      (sum(paced), paced[0], paced[1], runs[-1][1] / sum(paced)))
        if "rss" in what:
            for minutes in (10, 60):
                p = Player(args, tmp, meetings[minutes], display)
                try:
                    if not p.first("picture size") or not p.show_panel():
                        fail("rss   %2d min: the player showed no picture in its panel" % minutes)
                        continue
                    time.sleep(args.rss_seconds)
                    peak = peak_rss_kib(p.proc.pid) if p.proc.poll() is None else 0
                    if peak:
                        print("rss   %2d min: peak %d KiB after %d s of play" % (minutes, peak, args.rss_seconds))
                    else:
                        fail("rss   %2d min: no peak size: the player ended" % minutes)
                finally:
                    p.close()
    finally:
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
