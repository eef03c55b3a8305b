#!/usr/bin/env python3
"""rvnplay as a converter with no DISPLAY and no X server of the test's own:
each run must start (and stop) a private Xvfb by itself.

Failures, one table: a missing file, random bytes, an empty file, a meeting
without shared documents or with documents whose index is gone, settings the encoder cannot take, an X server that
cannot start. Each ends with its documented status and a line on standard
error naming the cause, and leaves nothing in the output folder.

Conversions: the demo meeting's documents (rvnvid_meeting_writer with the
document scene of scripts/demo-meeting) and the sharing meeting of
appshare_meeting_writer, side by side, then the documents a second time into
the same folder (without the camera's and the sound's modules, which
converting does not load: the same bytes, no line naming them); an odd size
rounded to even; the demo meeting with its
application sharing (the writer's --sharing) over a window from 0 to past
its end: the documents while they are shared, the desktop while it is. Each pair decodes with ffprobe
-count_frames at the size asked, one picture per picture line of its index
(the lines whose bytes hold a picture, not a key picture's parameter sets); the progress
counts the window (0 % first, 100 % last); no sound device is opened. A
run ended by SIGTERM exits 143 and leaves no output; one killed by SIGKILL
leaves its working pair, its mark and its private folder, which the next run
of the stem removes, naming them (the document module's folder of the run
in the home stays); one under a file size
limit ends as on a full disk (status 5, "File too large", no output).
After every run no private X server, authority folder or temporary file of
it is left (the document module's files of the run lie in a folder of its
own under the home, removed at the end).

Playing without a display: a missing file names its cause and exits 1, a
meeting without sound says that nothing of it plays and exits 1, and the
demo meeting (with sound) plays to its end and exits 0 by itself.

usage: convert_test.py --rvnplay P --out DIR --vid-writer W --as-writer W --pages P
"""
import argparse
import glob
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "programs", "rvnvid", "tests"))
sys.path.insert(0, os.path.join(ROOT, "appshare", "viewer", "tests"))
import appshare_scene as sc  # noqa: E402
from conversions import picture_stamps, pictures as decoded_pictures  # noqa: E402
from host_test import FAILURES, check  # noqa: E402
from video_panel_test import make_media, run  # noqa: E402

# A run on a loaded machine under the sanitizers: its window in real time,
# the start and the end.
RUN_TIMEOUT = 180
FINISHED = re.compile(r"_\d+_\d+\.(avc|off)$")


class Player:
    def __init__(self, args, tmp, name):
        self.args = args
        self.name = name
        self.home = os.path.join(tmp, "home-" + name)
        for sub in ("logs", "conf"):
            os.makedirs(os.path.join(self.home, sub), mode=0o700, exist_ok=True)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n')
        self.outdir = os.path.join(tmp, "out-" + name)
        os.makedirs(self.outdir, exist_ok=True)
        # The private X server's folder goes here, where the test sees it.
        self.tmpdir = os.path.join(tmp, "tmp-" + name)
        os.makedirs(self.tmpdir, exist_ok=True)
        env = dict(os.environ)
        for var in ("DISPLAY", "XAUTHORITY", "LD_LIBRARY_PATH", "H264_WIDTH", "H264_HEIGHT", "H264_BEGIN_TIME",
                    "H264_END_TIME", "H264_FPS", "H264_BITRATE", "H264_FILE", "MP4_FILE", "TOC_FILE",
                    "RVNPLAY_XVFB", "RVNPLAY_XAUTH"):
            env.pop(var, None)
        env.update({"HOME": self.home, "TORVA_MS_HOME": self.home, "TORVA_VDQ_HOME": self.home,
                    "TMPDIR": self.tmpdir, "H264_FILE": os.path.join(self.outdir, "conv"),
                    "RVNPLAY_FRAMEWORK": os.path.join(args.out, "libplayerframe.so")})
        # The players' own leak reports are not this test's subject.
        asan = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0:intercept_tls_get_addr=0"
        self.env = env
        self.proc = None

    def start(self, svk, extra, shell=None, tracer=()):
        """shell: run by bash after these commands, as a shell starts it;
        tracer: the command that runs the player (strace and its options)."""
        env = dict(self.env)
        env.update(extra)
        self.started = time.time()
        command = list(tracer) + [self.args.rvnplay, svk]
        if shell:
            command = ["bash", "-c", shell + '; exec "$0" "$@"'] + command
        self.proc = subprocess.Popen(command, env=env, cwd=self.home, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

    def finish(self):
        try:
            out, err = self.proc.communicate(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        self.seconds = time.time() - self.started
        self.out = out.decode(errors="replace")
        self.err = err.decode(errors="replace")
        return self.proc.returncode

    def lines(self):
        """The player's own lines on standard error (not the libraries' noise)."""
        return [l for l in self.err.replace("\r", "\n").splitlines() if l.startswith("rvnplay: ")]

    def outputs(self):
        return sorted(os.listdir(self.outdir))

    def temp_files(self):
        temp = os.path.join(self.home, ".torva", "tmpfile")
        return sorted(os.listdir(temp)) if os.path.isdir(temp) else []

    def check_clean(self):
        """Nothing of the private X server is left: its folder, its process;
        nor a temporary file of the modules in the home."""
        check(os.listdir(self.tmpdir) == [], "%s: the private folder is removed %r" % (self.name,
                                                                                      os.listdir(self.tmpdir)))
        left = self.temp_files()
        check(not left, "%s: no temporary file of the run is left %r" % (self.name, left))
        left = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if self.tmpdir.encode() in f.read():
                        left.append(pid)
            except OSError:
                pass
        check(not left, "%s: no process of the run is left %r" % (self.name, left))
        check("AddressSanitizer" not in self.err and "ThreadSanitizer" not in self.err and "runtime error" not in self.err,
              "%s: no sanitizer report (%s)" % (self.name, self.err[-600:]))


def play(args, tmp, name, svk):
    """rvnplay playing (no converter variables) without a display."""
    p = Player(args, tmp, name)
    p.env.pop("H264_FILE")
    p.start(svk, {})
    return p


def convert(args, tmp, name, svk, extra):
    p = Player(args, tmp, name)
    p.start(svk, extra)
    p.finish()
    return p


def framework_without(args, tmp, names):
    """A folder of the shipped libraries less the named ones (hard links,
    else copies)."""
    out = os.path.join(tmp, "out-without-" + "-".join(n.split(".")[0] for n in names))
    os.makedirs(out)
    for name in os.listdir(args.out):
        path = os.path.join(args.out, name)
        if name in names or not os.path.isfile(path):
            continue
        try:
            os.link(path, os.path.join(out, name))
        except OSError:
            shutil.copy(path, out)
    return out


def pairs_decode(p, size):
    """Every pair in the output decodes at the size, one picture per picture
    line of its index."""
    avcs = sorted(glob.glob(os.path.join(p.outdir, "conv_*_*.avc")))
    check(avcs and all(FINISHED.search(a) for a in avcs), "%s: renamed pairs %r" % (p.name, p.outputs()))
    check(len(p.outputs()) == 2 * len(avcs), "%s: only pairs in the output %r" % (p.name, p.outputs()))
    for avc in avcs:
        lines = picture_stamps(avc, check)
        probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", avc],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        want = "h264,%d,%d,%d" % (size[0], size[1], len(lines))
        check(lines and probe.stdout.strip() == want,
              "%s: %s decodes as %r, want %r (%s)" % (p.name, os.path.basename(avc), probe.stdout.strip(), want,
                                                      probe.stderr[-300:]))
    return avcs


def progress_counts_the_window(p, window):
    shown = [l for l in p.lines() if l.startswith("rvnplay: converting %s: " % window)]
    percents = [int(re.search(r": (\d+) %$", l).group(1)) for l in shown]
    check(percents and percents[0] == 0 and percents[-1] == 100 and percents == sorted(percents),
          "%s: progress over the window from 0 to 100 %% %r" % (p.name, percents))
    # Not a terminal: at most a line a second, the first and the last apart.
    check(len(percents) <= p.seconds + 2, "%s: %d progress lines in %.1f s" % (p.name, len(percents), p.seconds))
    check("Video data conversion 100% complete" in p.out, "%s: the conversion's line on standard output %r" %
          (p.name, p.out[-200:]))
    # The framework's texts, each after a carriage return over the last, on
    # one line that the run's end closes; the exit notice says what it is.
    first = p.out.split("\n", 1)[0]
    texts = first.split("\r")
    check(len(texts) > 2 and texts[0] == "" and
          all(re.fullmatch(r"Video data conversion \d+% complete \[[^]]*\]", t) for t in texts[1:]),
          "%s: the conversion's texts one over the other %r" % (p.name, p.out[-200:]))
    check(p.out.endswith("rvnplay: notice 200 0: the player has closed\n"), "%s: the exit notice %r" %
          (p.name, p.out[-200:]))


def make_meetings(args, tmp):
    cam, speech = make_media(tmp)
    docs = os.path.join(tmp, "documents")
    run(["/usr/bin/python3", os.path.join(ROOT, "docshare", "playback", "tests", "meeting_scene.py"),
         os.path.join(ROOT, "docshare", "playback", "tests", "meeting.scene.json"), docs, "2600", args.pages, "2.5"])
    demo = os.path.join(tmp, "demo.svk")
    run([args.vid_writer, demo, cam, speech, "60000", docs, "2500", "19000"])
    # The demo meeting as scripts/demo-meeting writes it: the documents and,
    # after the pause, the desktop of demo.scene.
    desktop = os.path.join(tmp, "desktop")
    os.makedirs(desktop)
    run([args.as_writer, os.path.join(ROOT, "appshare", "viewer", "tests", "demo.scene"),
         os.path.join(desktop, "sharing.svk"), desktop])
    both = os.path.join(tmp, "both.svk")
    run([args.vid_writer, both, cam, speech, "60000", docs, "2500", "19000", "--sharing", desktop])
    plain = os.path.join(tmp, "plain.svk")
    run([args.vid_writer, plain, cam, speech, "60000"])
    scene = os.path.join(tmp, "meeting.scene")
    shutil.copy(os.path.join(ROOT, "appshare", "viewer", "tests", "meeting.scene"), scene)
    sc.write_jpeg(tmp)
    sharing = os.path.join(tmp, "sharing.svk")
    run([args.as_writer, scene, sharing])
    noise = os.path.join(tmp, "noise.svk")
    with open(noise, "wb") as f:
        f.write(bytes(random.Random(7).randrange(256) for _ in range(100000)))
    empty = os.path.join(tmp, "empty.svk")
    open(empty, "wb").close()
    # The demo meeting without its documents' index: no page can be shown.
    from damaged_meeting_test import DOCUMENTS_INDEX, removed
    unindexed = os.path.join(tmp, "unindexed.svk")
    with open(demo, "rb") as f, open(unindexed, "wb") as out:
        out.write(removed(DOCUMENTS_INDEX)(f.read()))
    return {"demo": demo, "both": both, "plain": plain, "sharing": sharing, "noise": noise, "empty": empty,
            "unindexed": unindexed, "missing": os.path.join(tmp, "no-such-folder", "meeting.svk")}


def failures(args, tmp, svk):
    window = {"H264_BEGIN_TIME": "3000", "H264_END_TIME": "8000"}
    false = shutil.which("false")
    cases = [
        ("missing", "missing", {}, 1, r'"%s" cannot be opened: it does not exist' % re.escape(svk["missing"])),
        ("noise", "noise", {}, 1, r'"%s" cannot be opened: it is not a recording file' % re.escape(svk["noise"])),
        ("empty", "empty", {}, 1, r'"%s" cannot be opened: it is not a recording file' % re.escape(svk["empty"])),
        ("no documents", "plain", {}, 3,
         r"nothing to convert: no shared documents or applications can be shown from 0:00:03 to 0:00:08"),
        ("documents unindexed", "unindexed", {}, 3,
         r"The index of the shared documents is missing from the recording in unindexed\.svk, so the shared "
         r"documents cannot be shown\."),
        ("after the end", "demo", {"H264_BEGIN_TIME": "70000", "H264_END_TIME": "80000"}, 3,
         r"the window from 0:01:10 to 0:01:20 begins after the recording's end at 0:00:54"),
        ("width 0", "demo", {"H264_WIDTH": "0"}, 2, r'H264_WIDTH="0": .* from 16 to 4096'),
        ("negative height", "demo", {"H264_HEIGHT": "-600"}, 2, r'H264_HEIGHT="-600": .* from 16 to 4096'),
        ("beyond the encoder", "demo", {"H264_WIDTH": "4096", "H264_HEIGHT": "4096"}, 2,
         r"4096 x 4096: larger than the encoder takes"),
        ("end not after begin", "demo", {"H264_BEGIN_TIME": "8000"}, 2,
         r"H264_END_TIME=8000 is not after H264_BEGIN_TIME=8000"),
        ("no output folder", "demo", {"H264_FILE": os.path.join(tmp, "none", "x")}, 2,
         r"the folder %s does not exist" % re.escape(os.path.join(tmp, "none"))),
        # Set empty is refused like a bad value: it once played the sound to
        # the recording's end, converted nothing and ended with status 0.
        ("an empty end", "demo", {"H264_END_TIME": ""}, 2,
         r'H264_END_TIME="": the window\'s end in ms must be a whole number'),
        # Folders the run keeps its files in whose parent is missing: they
        # once gave white pages said to be damaged in the recording, status 0.
        ("no home folder", "demo", {"HOME": os.path.join(tmp, "none", "home")}, 2,
         r'HOME="%s": the folder does not exist' % re.escape(os.path.join(tmp, "none", "home"))),
        ("no player home", "demo", {"TORVA_MS_HOME": os.path.join(tmp, "none", "ms")}, 2,
         r'TORVA_MS_HOME="%s": the folder does not exist and cannot be made' %
         re.escape(os.path.join(tmp, "none", "ms"))),
        ("no temporary folder", "demo", {"TMPDIR": os.path.join(tmp, "none", "tmp")}, 2,
         r'TMPDIR="%s": the folder does not exist' % re.escape(os.path.join(tmp, "none", "tmp"))),
        # A stem whose names pass the folder's limit: refused before it
        # converts, the name and the limit named.
        ("a stem too long", "demo", {"H264_FILE": os.path.join(tmp, "out-a-stem-too-long", "s" * 260)}, 5,
         r"the output name s{260}_3000_3000\.avc is 274 bytes long, past the 255 bytes a name may have in "
         r".*; nothing was converted$"),
        ("X server refused", "demo", {"RVNPLAY_XVFB": false}, 4,
         r"cannot start a private X server for the conversion: %s ended with exit status 1" % re.escape(false)),
        ("no X server program", "demo", {"RVNPLAY_XVFB": os.path.join(tmp, "no-Xvfb")}, 4,
         r"cannot run %s: No such file or directory" % re.escape(os.path.join(tmp, "no-Xvfb"))),
    ]
    for name, which, extra, status, line in cases:
        env = dict(window)
        env.update(extra)
        p = convert(args, tmp, re.sub(r"\W", "-", name), svk[which], env)
        print("%-20s status %r: %s" % (name, p.proc.returncode, " | ".join(p.lines())))
        check(p.proc.returncode == status, "%s: status %r, want %d (%s)" % (name, p.proc.returncode, status,
                                                                             p.err[-600:]))
        check(any(re.search(line, l) for l in p.lines()), "%s: a line naming the cause /%s/ in %r" %
              (name, line, p.lines()))
        check(p.outputs() == [], "%s: nothing in the output folder %r" % (name, p.outputs()))
        # The framework's notices (none when rvnplay refused the run itself)
        # each say what they tell; its outcome is the status.
        notices = [l for l in p.out.splitlines() if l.startswith("rvnplay: notice ")]
        said = r"rvnplay: notice (200 0: the player has closed|201 %d: the run's outcome is status %d, [a-z].*)"
        check(all(re.fullmatch(said % (status, status), l) for l in notices) and
              (status != 3 or any(l.startswith("rvnplay: notice 201 3: ") for l in notices)),
              "%s: the notices %r" % (name, notices))
        p.check_clean()


def playing(args, tmp, svk):
    for name, which, line in (("missing", "missing", r'"%s" cannot be opened: it does not exist' %
                               re.escape(svk["missing"])),
                              ("without sound", "sharing", r"nothing of this recording plays without a display")):
        p = play(args, tmp, "play " + name, svk[which])
        status = p.finish()
        print("%-20s status %r: %s" % ("play " + name, status, " | ".join(p.lines())))
        check(status == 1, "play %s: status %r (%s)" % (name, status, p.err[-600:]))
        check(any(re.search(line, l) for l in p.lines()), "play %s: /%s/ in %r" % (name, line, p.lines()))
        p.check_clean()


def conversions(args, tmp, svk):
    # The demo meeting played to its end meanwhile, without a display.
    view = play(args, tmp, "play to the end", svk["plain"])
    docs_window = {"H264_BEGIN_TIME": "3000", "H264_END_TIME": "8000"}
    sharing_window = {"H264_BEGIN_TIME": "2000", "H264_END_TIME": "8000", "H264_WIDTH": "1024",
                      "H264_HEIGHT": "768"}
    # Side by side, each on its own private X server.
    docs = Player(args, tmp, "docs")
    sharing = Player(args, tmp, "sharing")
    docs.start(svk["demo"], docs_window)
    sharing.start(svk["sharing"], sharing_window)
    for p, size, window in ((docs, (768, 576), "0:00:03 to 0:00:08"), (sharing, (1024, 768), "0:00:02 to 0:00:08")):
        status = p.finish()
        check(status == 0, "%s: the conversion exits 0 (%r, %s)" % (p.name, status, p.err[-800:]))
        # Converting plays no sound: no sound device is opened.
        check("ALSA lib" not in p.err, "%s: no sound device opened (%s)" % (p.name, p.err[:400]))
        pairs_decode(p, size)
        progress_counts_the_window(p, window)
        p.check_clean()
    # A second run into the same folder: its pair beside (or, of the same
    # times, in place of) the first's, which stays whole. It runs without
    # the camera's and the sound's modules: converting loads neither (the
    # camera was decoded and drawn, though no picture shows it), so nothing
    # names them and the pictures are the same bytes.
    first = docs.outputs()
    before = {name: open(os.path.join(docs.outdir, name), "rb").read() for name in first}
    docs.start(svk["demo"], dict(docs_window, RVNPLAY_FRAMEWORK=os.path.join(
        framework_without(args, tmp, ("librvnvid.so", "librvnaud.so")), "libplayerframe.so")))
    check(docs.finish() == 0, "docs again: exits 0 (%s)" % docs.err[-800:])
    pairs_decode(docs, (768, 576))
    check(set(first) <= set(docs.outputs()), "docs again: the first pair kept %r, first %r" %
          (docs.outputs(), first))
    check(all(open(os.path.join(docs.outdir, name), "rb").read() == b for name, b in before.items()),
          "docs again: the same bytes without the camera's and the sound's modules")
    check(not any("librvn" in l for l in docs.lines()), "docs again: no module named %r" % docs.lines())
    docs.check_clean()
    # Over an earlier run's pair of the same names (another recording with
    # the same times): its index is gone before the new stream takes its
    # name, so that no stream ever stands beside another run's index; the
    # new bytes take both names.
    for name, b in before.items():
        with open(os.path.join(docs.outdir, name), "wb") as f:
            f.write(b + b"an earlier run's")
    trace = os.path.join(tmp, "docs-replace.strace")
    docs.start(svk["demo"], docs_window, tracer=("strace", "-f", "-qq", "-o", trace, "-e",
                                                 "trace=rename,renameat,renameat2,unlink,unlinkat"))
    check(docs.finish() == 0, "docs over an earlier run's: exits 0 (%s)" % docs.err[-800:])
    check(all(open(os.path.join(docs.outdir, name), "rb").read() == b for name, b in before.items()),
          "docs over an earlier run's: the new bytes under both names")
    with open(trace) as f:
        calls = [line for line in f if docs.outdir in line]
    for stream in (name for name in before if name.endswith(".avc")):
        index = os.path.join(docs.outdir, stream[:-4] + ".off")
        gone = [i for i, line in enumerate(calls) if "unlink" in line and '"%s"' % index in line]
        named = [i for i, line in enumerate(calls) if "rename" in line and
                 line.rstrip().split(", ")[-1].startswith('"%s"' % os.path.join(docs.outdir, stream))]
        check(gone and named and gone[0] < named[0],
              "docs over an earlier run's: the earlier %s removed before %s takes its name %r" %
              (index, stream, calls))
    docs.check_clean()

    # An odd size: rounded down to even, with a line.
    odd = convert(args, tmp, "odd", svk["demo"], {"H264_BEGIN_TIME": "3000", "H264_END_TIME": "5000",
                                                 "H264_WIDTH": "801", "H264_HEIGHT": "601"})
    check(odd.proc.returncode == 0, "odd: exits 0 (%s)" % odd.err[-800:])
    for line in (r"H264_WIDTH=801 is odd, .*the pictures are 800 pixels wide",
                 r"H264_HEIGHT=601 is odd, .*the pictures are 600 pixels high"):
        check(any(re.search(line, l) for l in odd.lines()), "odd: /%s/ in %r" % (line, odd.lines()))
    pairs_decode(odd, (800, 600))
    odd.check_clean()

    status = view.finish()
    check(status == 0, "play to the end: exits 0 by itself (%r, after %.0f s: %s)" % (status, view.seconds,
                                                                                     view.err[-600:]))
    check("rvnplay: notice 200 0" in view.out, "play to the end: the framework's exit %r" % view.out[-200:])
    view.check_clean()


def both_sharings(args, tmp, svk):
    """The whole demo meeting, its window's end past the recording's: the
    document view while the documents are shared (2.5 s to 19 s of the
    recording's clock) and the shared desktop, teal around its spreadsheet
    window, while the application is (26 s to 45 s; 21 s to 40 s in picture
    times, which leave the 5 s pause out)."""
    p = convert(args, tmp, "both", svk["both"], {"H264_BEGIN_TIME": "0", "H264_END_TIME": "3600000"})
    check(p.proc.returncode == 0, "both: exits 0 (%s)" % p.err[-800:])
    pairs_decode(p, (768, 576))
    shots = decoded_pictures(types.SimpleNamespace(pairs=p.outdir, stem="conv"), 768, 576, check)

    def at(t):
        return min(shots, key=lambda shot: abs(shot[0] - t))

    def share(picture, low, high):
        inside = np.all((picture >= np.array(low)) & (picture <= np.array(high)), axis=2)
        return float(inside.mean())

    teal = ((0, 104, 104), (24, 152, 152))
    blue = ((0, 40, 150), (90, 120, 255))
    # (time, share of teal at least, at most, of the slide's blue at least)
    for t, teal_least, teal_most, blue_least, what in (
            (9000, 0.0, 0.0, 0.05, "the first slide"),
            (33000, 0.2, 1.0, 0.0, "the shared desktop"),
            (41000, 0.0, 0.0, 0.0, "the documents again once the sharing ended")):
        stamp, picture = at(t)
        got_teal, got_blue = share(picture, *teal), share(picture, *blue)
        check(abs(stamp - t) <= 250 and teal_least <= got_teal <= teal_most and got_blue >= blue_least,
              "both: the picture of %d (at %d) shows %s: %.3f teal, %.3f blue" % (t, stamp, what, got_teal,
                                                                                 got_blue))
    p.check_clean()


def interrupted(args, tmp, svk):
    p = Player(args, tmp, "interrupted")
    p.start(svk["sharing"], {"H264_BEGIN_TIME": "2000", "H264_END_TIME": "40000"})
    # Once the first pair is being written, the run is cut short.
    end = time.time() + RUN_TIMEOUT
    while time.time() < end and not p.outputs() and p.proc.poll() is None:
        time.sleep(0.05)
    check(p.outputs() != [], "interrupted: the conversion writes before it is stopped")
    p.proc.send_signal(signal.SIGTERM)
    status = p.finish()
    check(status == 128 + signal.SIGTERM, "interrupted: status %r (%s)" % (status, p.err[-600:]))
    check(any("the conversion was interrupted" in l for l in p.lines()), "interrupted: said %r" % p.lines())
    check(p.outputs() == [], "interrupted: the output is removed %r" % p.outputs())
    p.check_clean()


def killed(args, tmp, svk):
    """SIGKILL mid-conversion (the OOM killer, a job's hard stop) leaves the
    pair under its working names, the run's mark, its private X server's
    folder and the document module's run folder in the home; the next run of
    the same stem, over another window, removes them, naming the working
    files in one line (and the X server's folder in one of its own), and
    leaves only its own finished pair."""
    p = Player(args, tmp, "killed")
    p.start(svk["sharing"], {"H264_BEGIN_TIME": "2000", "H264_END_TIME": "40000"})
    # The stream and its index are made one after the other: the kill waits
    # for both, so that a loaded machine cannot kill between the two.
    end = time.time() + RUN_TIMEOUT
    while (time.time() < end and p.proc.poll() is None
           and not all(any(f.endswith(e) for f in p.outputs()) for e in (".avc", ".off"))):
        time.sleep(0.05)
    p.proc.kill()
    p.finish()
    left = p.outputs()
    working = [f for f in left if re.search(r"^conv_\d+\.(avc|off)$", f)]
    check(len(working) == 2 and any(f.startswith(".rvnplay-") for f in left),
          "killed: the killed run left its working pair and its mark %r" % left)
    folders = os.listdir(p.tmpdir)
    check(len(folders) == 1, "killed: the killed run left its private folder %r" % folders)
    temp = p.temp_files()
    check(len(temp) == 1 and temp[0].startswith("run-"), "killed: the module's run folder is left %r" % temp)

    p.start(svk["sharing"], {"H264_BEGIN_TIME": "4000", "H264_END_TIME": "12000"})
    status = p.finish()
    check(status == 0, "killed: the next run ends well: status %r (%s)" % (status, p.err[-600:]))
    said = [l for l in p.lines() if "that a killed conversion left: " in l]
    check(len(said) == 1, "killed: one line names what the killed run left %r" % p.lines())
    for f in left:
        check(said and os.path.join(p.outdir, f) in said[0], "killed: %s named in %r" % (f, said))
    said = [l for l in p.lines() if "that a killed run left: " in l]
    check(len(said) == 1 and os.path.join(p.tmpdir, folders[0]) in said[0],
          "killed: one line names the killed run's private folder %r" % p.lines())
    now = p.outputs()
    check(now and all(FINISHED.search(f) for f in now), "killed: only the finished pair is left %r" % now)
    p.check_clean()


def size_limited(args, tmp, svk):
    """Under a file size limit (the signal at its default, as a shell leaves
    it) a conversion ends as on a full disk: it once died by SIGXFSZ (status
    153), leaving a cut stream, an empty index, its own folder and the X
    server's."""
    p = Player(args, tmp, "size-limited")
    p.start(svk["sharing"], {"H264_BEGIN_TIME": "2000", "H264_END_TIME": "40000"}, shell="ulimit -f 100")
    status = p.finish()
    print("%-20s status %r: %s" % ("size limited", status, " | ".join(p.lines())))
    check(status == 5, "size limited: status %r, want 5 (%s)" % (status, p.err[-600:]))
    line = r"cannot write the H\.264 stream (%s_\d+\.avc): File too large$" % re.escape(os.path.join(p.outdir, "conv"))
    said = [m.group(1) for m in (re.search(line, l) for l in p.lines()) if m]
    check(said, "size limited: /%s/ in %r" % (line, p.lines()))
    # The file it names is the one it made and removes.
    removed = [l for l in p.lines() if "the unfinished output is removed: " in l]
    check(said and removed and said[0] in removed[0].split(": ", 2)[-1].split(", "),
          "size limited: the removed file is the one named %r" % p.lines())
    check(p.outputs() == [], "size limited: the output is removed %r" % p.outputs())
    p.check_clean()


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "vid-writer", "as-writer", "pages"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "vid_writer", "as_writer", "pages"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "xauth", "ffmpeg", "ffprobe", "espeak-ng"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1
    tmp = tempfile.mkdtemp(prefix="rvnconv")
    try:
        svk = make_meetings(args, tmp)
        failures(args, tmp, svk)
        playing(args, tmp, svk)
        conversions(args, tmp, svk)
        both_sharings(args, tmp, svk)
        interrupted(args, tmp, svk)
        killed(args, tmp, svk)
        size_limited(args, tmp, svk)
    finally:
        if FAILURES:
            print("kept " + tmp, file=sys.stderr)
        else:
            shutil.rmtree(tmp, ignore_errors=True)
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("conversion checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
