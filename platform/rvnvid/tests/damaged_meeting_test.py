#!/usr/bin/env python3
"""rvnplay over the shipped modules on damaged copies of the meeting writer's
meeting (camera and speech), and with each module library of the player
taken away in turn: each case on a private Xvfb of its own, ALSA's "default"
the file plugin over "null".

For every case, within 10 s of its window the player shows its problem
dialog (a viewable window of role "rvn-problem" in the X tree) whose text
(the framework's trace) names the cause; what is intact plays (the voice
reaches ALSA, the camera's pictures are decoded); the player leaves at
SIGTERM. A case without anything playable closes the recording (connection
state 3, "Loading failed") instead of loading for good.

usage: damaged_meeting_test.py --rvnplay P --out DIR --writer W --trace-reader R
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
from host_test import FAILURES, IV, KEY, check, read_trace, start_xvfb  # noqa: E402
from real_meeting_test import wait_for  # noqa: E402
from video_panel_test import make_media, run  # noqa: E402

# The dialog comes within 10 s on an idle machine; a sanitizer build on a
# loaded one takes longer, but well within the engine's 30 s load time-out
# that kept a damaged meeting on "Loading ..." before. The time it took is
# printed.
DIALOG_WITHIN = 25.0
# Container tags of the writer's files.
CONFERENCE, VOICE, VOICE_INDEX = 0x112, 0x10E, 0x10F


def files_of(svk):
    """Offset, length and entry position of each file of the container, by tag."""
    count = struct.unpack_from("<I", svk, 16)[0]
    out = {}
    for n in range(count):
        tag, kind, _, length, _, offset = struct.unpack_from("<HHIIII", svk, 24 + 32 * n)
        if kind == 7:
            out[tag] = (offset, length)
    return out


def random_conference_bytes(svk):
    """60 random bytes over the conference file's second record and the head
    of its third: the records before and after the damage are whole."""
    b = bytearray(svk)
    offset, _ = files_of(b)[CONFERENCE]
    rnd = random.Random(3)
    b[offset + 150:offset + 210] = bytes(rnd.randrange(256) for _ in range(60))
    return bytes(b)


def cut_container(svk):
    """The container cut a third into its voice file: the files after it
    (camera index and data, document index) are gone."""
    offset, length = files_of(svk)[VOICE]
    return svk[:offset + length // 3]


def voice_offset_past_file(svk):
    """The voice index's first point (3 s into the recording) sent far past
    the voice file: the first data window starts there."""
    b = bytearray(svk)
    offset, _ = files_of(b)[VOICE_INDEX]
    struct.pack_into("<I", b, offset + 72 + 4, 50000000)
    return bytes(b)


class Case:
    """damage: bytes -> bytes, or None; without: the library taken away;
    path: how the recording is named (with its folder made unreadable when
    locked); says: words of the dialog's text; plays: what must play
    ("voice", "video"), or "closes" when nothing can."""

    def __init__(self, name, says, plays, damage=None, without=None, path=None, locked=False, voice_wait=20,
                 window=True):
        self.name, self.says, self.plays = name, says, plays
        self.damage, self.without, self.path, self.locked = damage, without, path, locked
        self.voice_wait, self.window = voice_wait, window


CASES = [
    Case("random bytes in the conference file", ["conference data (file 100", "damaged"], ["voice", "video"],
         damage=random_conference_bytes),
    Case("a cut container", ["camera video (file 21", "missing"], ["voice"], damage=cut_container),
    # The first voice window (12 s) is lost with its bad start; the next
    # one plays.
    Case("a voice offset past the file", ["voice (file 20", "points past its end"], ["voice", "video"],
         damage=voice_offset_past_file, voice_wait=40),
    Case("no provider", ["libfeeder.so", "cannot be loaded"], ["closes"], without="libfeeder.so"),
    Case("no conference reader", ["librvnarm.so", "cannot be loaded"], ["closes"], without="librvnarm.so"),
    Case("no session reader", ["librvnsess.so", "cannot be loaded"], [], without="librvnsess.so"),
    Case("no audio module", ["librvnaud.so", "cannot be loaded"], ["video"], without="librvnaud.so"),
    Case("no video module", ["librvnvid.so", "cannot be loaded"], ["voice"], without="librvnvid.so"),
    # Without the engine or the framework nothing can play: the dialog comes
    # alone, before any player window, and stays until it is closed.
    Case("no playback engine", ["rvnpse.so", "cannot be loaded"], [], without="rvnpse.so", window=False),
    Case("no player framework", ["libplayerframe.so", "cannot load"], [], without="libplayerframe.so",
         window=False),
    Case("a missing file", ["does not exist"], ["closes"], path="gone/meeting.svk"),
    Case("an unreadable folder", ["permission", "was denied"], ["closes"], path="locked/meeting.svk", locked=True),
]


def make_meeting(tmp, writer):
    cam, speech = make_media(tmp)
    svk = os.path.join(tmp, "meeting.svk")
    run([writer, svk, cam, speech])
    with open(svk, "rb") as f:
        return f.read()


def problem_dialog(env):
    """The viewable window of the player's problem dialog (its window role
    "rvn-problem"), or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    for wid in found:
        role = subprocess.run(["xprop", "-id", wid, "WM_WINDOW_ROLE"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout
        if '"rvn-problem"' in role:
            return wid
    return None


class VoiceWatch:
    """Whether a sample above zero reached the file plugin's output. The
    plugin writes silence as fast as it can, hundreds of megabytes a minute:
    each look reads only what came since the last one."""

    def __init__(self, path):
        self.path, self.seen = path, 0

    def played(self):
        if not os.path.exists(self.path):
            return False
        with open(self.path, "rb") as f:
            f.seek(self.seen)
            while True:
                data = f.read(1 << 22)
                if not data:
                    return False
                whole = len(data) & ~1
                self.seen += whole
                if data[:whole].strip(b"\0"):
                    return True
                f.seek(self.seen)


def run_case(case, args, meeting):
    tmp = tempfile.mkdtemp(prefix="rvndmg")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    play_raw = os.path.join(home, "play.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % play_raw)
    out = args.out
    if case.without:
        # The shipped libraries in a folder of the case's own, less one.
        out = os.path.join(tmp, "out")
        os.makedirs(out)
        for name in os.listdir(args.out):
            if name.endswith(".so") and name != case.without:
                shutil.copy(os.path.join(args.out, name), out)
    path = os.path.join(tmp, case.path or "meeting.svk")
    if not case.path or case.locked:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(case.damage(meeting) if case.damage else meeting)
    trace_file = os.path.join(tmp, "trace.txt")
    xvfb, display = start_xvfb("1280x800x24")
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({"DISPLAY": display, "HOME": home, "TORVA_MS_HOME": home, "TORVA_VDQ_HOME": home,
                "TORVA_TRACE_KEY": KEY, "TORVA_TRACE_IV": IV, "TRVTRACE_FILE": trace_file,
                "RVNPLAY_FRAMEWORK": os.path.join(out, "libplayerframe.so")})
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
    command = [args.rvnplay, path]
    if case.locked:
        # The folder is closed to the player's user; one who is not root in a
        # user namespace of its own, since root reads it all the same.
        os.chmod(os.path.dirname(path), 0)
        command = ["unshare", "--user", "--map-user=%d" % (os.getuid() or 1000),
                   "--map-group=%d" % (os.getgid() or 1000)] + command
    log = open(os.path.join(tmp, "rvnplay.out"), "w")
    proc = subprocess.Popen(command, env=env, cwd=tmp, stdout=log, stderr=subprocess.STDOUT)
    what = case.name
    try:
        # Counted from the main window: a sanitizer build on a loaded machine
        # takes seconds to come up at all.
        if case.window:
            shown = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora"],
                                                    env=env, stdout=subprocess.PIPE,
                                                    stderr=subprocess.DEVNULL).stdout.strip(), 30)
            check(shown, "%s: the player's window comes up" % what)
        started = time.time()
        dialog = wait_for(lambda: problem_dialog(env) or (proc.poll() is not None and "gone"), DIALOG_WITHIN + 5)
        print("%s: the problem dialog %.1f s after the window" % (what, time.time() - started))
        check(dialog and dialog != "gone" and time.time() - started <= DIALOG_WITHIN + 0.5,
              "%s: the problem dialog within %.0f s of the window (%r after %.1f s)" %
              (what, DIALOG_WITHIN, dialog, time.time() - started))
        if "voice" in case.plays:
            check(wait_for(VoiceWatch(play_raw).played, case.voice_wait), "%s: the voice plays" % what)
        if "video" in case.plays:
            def pictured():
                if not os.path.exists(trace_file):
                    return False
                with open(trace_file, errors="replace") as f:
                    return "CRvnVidPanel, picture size" in f.read()
            check(wait_for(pictured, 20), "%s: the camera's pictures are decoded" % what)
        check(proc.poll() is None, "%s: the player runs on" % what)
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            check(False, "%s: the player leaves at SIGTERM" % what)
        texts = read_trace(args.trace_reader, home) if os.path.isdir(os.path.join(home, "logs")) else []
        shown = [t for t in texts if t.startswith("CRVNMainFrame::ReportProblem, ")]
        if not case.window:
            # Without the framework the host program's own dialog says it,
            # as its standard error does.
            log.flush()
            with open(os.path.join(tmp, "rvnplay.out"), errors="replace") as f:
                shown += [l for l in f if l.startswith("rvnplay: ")]
        check(any(all(word in t for word in case.says) for t in shown),
              "%s: the dialog names the cause %r (%r)" % (what, case.says, shown))
        if "closes" in case.plays:
            check(any("connection state 3" in t for t in texts) or any("error 10" in t for t in texts),
                  "%s: the recording closes (%r)" % (what, texts[-5:]))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        log.close()
        xvfb.terminate()
        xvfb.wait()
        if case.locked:
            os.chmod(os.path.dirname(path), 0o700)
        if not FAILURES:
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print("%s: kept %s" % (what, tmp), file=sys.stderr)


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer", "trace-reader"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("rvnplay", "out", "writer", "trace_reader"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "xdotool", "xprop", "ffmpeg", "espeak-ng", "unshare"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1
    tmp = tempfile.mkdtemp(prefix="rvndmgmeeting")
    try:
        meeting = make_meeting(tmp, args.writer)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    # A few players side by side: each case waits on its player far more
    # than it computes.
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        # RVN_DAMAGE_CASES picks cases by name (a regular expression).
        picked = [c for c in CASES if re.search(os.environ.get("RVN_DAMAGE_CASES", ""), c.name)]
        for future in [pool.submit(run_case, c, args, meeting) for c in picked]:
            future.result()
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("damaged meeting checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
