#!/usr/bin/env python3
"""rvnplay over the shipped engine, provider, readers and librvnascli.so on
the sharing meeting of meeting.scene (appshare_meeting_writer), on a
private Xvfb with openbox, as programs/rvnvid/tests/video_panel_test.py
runs the player.

View (default): the main window made large enough to show the whole
shared desktop; `xwd` of the view (the drawing area of the sharing window)
shows what the frames show: the classic session's last group, then the
key-frame session's, each as appshare_scene.py draws it (meeting_test.py's
checks, text from Xlib in the font the viewer matches). A click on the
table of contents' row of the first sharing goes back to it and its last
group shows again; the player exits 0 on SIGTERM. With --online the fake
recording server serves the meeting and rvnplay joins it from its launch
parameters.

--damaged: a copy whose sharing packages have bytes flipped and some cut
short plays to its end without a crash, the module tracing the cut ones,
and exits 0.

--convert: rvnplay as the converter over the whole meeting at 1024 x 768,
on its own clock: the .avc pair decodes (ffprobe -count_frames) at that
size with one picture per picture line of its .off; every picture of a sharing session
is, at 30 dB PSNR or more, the scene's picture of the state due at its
index time (after the last order at or before it), between the sessions
the meeting information page; run with no DISPLAY (rvnplay starts an X
server of its own), then again on the test's display, and with eight
others beside it, each with no DISPLAY: the same bytes.

--paused-jump: played past the classic session's fills (3.2 s), paused,
then the table of contents' row of the first sharing (its start, 3 s):
paused there, the view shows the sharing as it stands at that time, the
white desktop, and not the fills drawn 100 ms later, however long it waits;
play goes on and shows them.

usage: player_test.py --rvnplay P --out DIR --writer W --player PLAY --scene S
           --trace-reader R [--online KDT_PEER MCS_PEER RECORDING_SERVER | --damaged | --convert
           | --paused-jump]
"""
import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
sys.path.insert(0, os.path.join(ROOT, "programs", "rvnvid", "tests"))
import appshare_scene as sc  # noqa: E402
import conversions  # noqa: E402
import meeting_test as mt  # noqa: E402
from host_test import FAILURES, IV, KEY, check, read_trace, start_xvfb, stop, wind_up  # noqa: E402
from real_meeting_test import PlayClock, Waits, play_times, show_contents, viewable, wait_for, window  # noqa: E402
from recording_peers import RecordingPeers, enter_namespace, playable  # noqa: E402
from video_panel_test import online_params  # noqa: E402

LAST_SHOT = []


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def start_display(log):
    """A private Xvfb that answers, large enough for the main window with
    the whole shared desktop and the table of contents beside it (servers
    started side by side by other tests may take the number this one chose:
    it tries again)."""
    for _ in range(5):
        xvfb, display = start_xvfb("1600x1024x24", log)
        if xvfb.poll() is None and run(["xprop", "-root"], env=dict(os.environ, DISPLAY=display)).returncode == 0:
            return xvfb, display
        stop(xvfb)
    return xvfb, display


def view_window(env, main):
    """The sharing view: the innermost shown window inside the main window
    of the shared desktop's size or more (the view shows the desktop at its
    top left)."""
    found = None
    for line in run(["xwininfo", "-tree", "-id", main], env=env).stdout.splitlines():
        fields = line.split()
        size = [f for f in fields if "x" in f and "+" in f and f[0].isdigit()]
        if fields and fields[0].startswith("0x") and size:
            w, h = size[0].split("+")[0].split("x")
            if int(w) >= 1024 and int(h) >= 768 and viewable(env, fields[0]):
                found = fields[0]
    return found


def shot(env, wid):
    xwd = subprocess.run(["xwd", "-silent", "-id", wid], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout
    if not xwd:
        return None
    rgb = subprocess.run(["convert", "xwd:-", "-crop", "1024x768+0+0", "-depth", "8", "rgb:-"], input=xwd,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    if len(rgb) != 1024 * 768 * 3:
        return None
    return np.frombuffer(rgb, np.uint8).reshape(768, 1024, 3)


def shows(env, main, picture, seen):
    """Whether the view shows the picture; seen keeps what was wrong with
    the last picture taken."""
    wid = view_window(env, main)
    got = shot(env, wid) if wid else None
    if got is None:
        if not seen:
            seen[:] = ["no picture of the view"]
        return False
    found = mt.problems(got, picture, 24)
    seen[:] = found
    if found:
        # Kept for a look when the check fails.
        LAST_SHOT[:] = [got]
    return not found


def texts(args, display, work):
    """Xlib's drawing of the scene's texts in the viewer's fonts, on this
    display."""
    folder = os.path.join(work, "texts")
    os.makedirs(folder)
    r = run([args.player, "-", "-", "-", folder, "--text", args.scene], env=dict(os.environ, DISPLAY=display),
            timeout=60)
    check(r.returncode == 0, "the texts are drawn (%s)" % r.stderr[-500:])
    return mt.read_texts([json.loads(x) for x in r.stdout.splitlines() if x.startswith("{")], folder)


def damage(svk):
    """Sharing packages damaged inside their records (which stay whole, so
    the engine hands them over): bytes flipped in the protocol data of every
    fourth, and the first packet of a few claiming more than the package
    holds (a package cut short)."""
    b = bytearray(svk)
    count = struct.unpack_from("<I", b, 16)[0]
    for n in range(count):
        tag, kind, _, length, _, offset = struct.unpack_from("<HHIIII", b, 24 + 32 * n)
        if tag != 0x10C or kind != 7:
            continue
        at, end, k = offset + 72, offset + length, 0
        while at + 10 <= end:
            size = struct.unpack_from("<I", b, at)[0]
            if at + 10 + size > end:
                break
            record = bytes(b[at + 10:at + 10 + size])
            head = max(record.find(b"\x01\x00\x00\x01"), record.find(b"\x01\x00\x00\x02"))
            body = at + 10 + head + 8
            if head >= 0 and k % 4 == 1 and size - head > 40:
                for j in range(6, size - head - 8, 23):
                    b[body + j] ^= 0xA5
            if head >= 0 and k % 9 == 4 and size - head > 20:
                struct.pack_into("<I", b, body + 1, 0x00FFFFF0)
            at += 10 + size
            k += 1
    return bytes(b)


def start_player(args, tmp, home, display, what, extra=None):
    trace_file = os.path.join(tmp, "trace.txt")
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({
        "DISPLAY": display, "HOME": home, "TORVA_MS_HOME": home, "TORVA_VDQ_HOME": home,
        "TORVA_TRACE_KEY": KEY, "TORVA_TRACE_IV": IV, "TRVTRACE_FILE": trace_file,
        "RVNPLAY_FRAMEWORK": os.path.join(args.out, "libplayerframe.so"),
    })
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
    # Under a sanitizer its runtime makes this module's loads of the gzip and
    # JPEG modules by bare name, which then miss the module's run path.
    if any(s in subprocess.run(["ldd", args.rvnplay], capture_output=True).stdout for s in (b"libasan", b"libtsan")):
        env["LD_LIBRARY_PATH"] = args.out
    env.update(extra or {})
    out = open(os.path.join(tmp, "rvnplay.out"), "w")
    return subprocess.Popen([args.rvnplay] + what, env=env, cwd=tmp, stdout=out, stderr=subprocess.STDOUT)


def stop_player(proc, tmp):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    with open(os.path.join(tmp, "rvnplay.out"), errors="replace") as f:
        err = f.read()
    tracer_fault = "LeakSanitizer has encountered a fatal error" in err and "detected memory leaks" not in err
    if not tracer_fault:
        check(proc.returncode == 0, "exit status %d (%s)" % (proc.returncode, err[-800:]))
    check("AddressSanitizer" not in err and "ThreadSanitizer" not in err and "runtime error" not in err, "no sanitizer report (%s)" % err[-800:])


def view(args, tmp, home, display, xenv, svk, peers):
    pictures = sc.draw(sc.Scene(args.scene), texts(args, display, tmp), window=True)
    what = ["--params", online_params(tmp, peers.kdt_port, 46)] if peers else [svk]
    proc = start_player(args, tmp, home, display, what)
    try:
        main = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 120)
        check(main is not None, "the main window is up")
        if not main:
            return
        # Large enough for the whole shared desktop.
        subprocess.run(["xdotool", "windowmove", main, "0", "0", "windowsize", main, "1150", "1000"], env=xenv)
        toc = wait_for(lambda: window(xenv, "Table of Contents"), 30)
        check(wait_for(lambda: view_window(xenv, main), 60), "the sharing view is up")
        for name in ("afterkey", "more"):
            seen = []
            check(wait_for(lambda: shows(xenv, main, pictures[name], seen), 90),
                  "the view shows the group %s (%s)" % (name, seen))
        # Back to the first sharing through its row of the table of
        # contents, shown beside the main window: its last group shows
        # again.
        if toc:
            check(contents_beside(xenv, main, toc), "the toolbar's button shows the table of contents")
            subprocess.run(["xdotool", "mousemove", "--window", toc, "100", str(56 + 1 * 20 + 4), "click", "1"],
                           env=xenv)
            seen = []
            check(wait_for(lambda: shows(xenv, main, pictures["afterkey"], seen), 90),
                  "after the row click the view shows the group afterkey again (%s)" % seen)
        else:
            check(False, "the table of contents exists")
        if peers:
            served = [l for l in peers.mcs_lines() if l.startswith("served ")]
            check(len(served) >= 1, "the server sent the sharing data (%r)" % served)
    finally:
        stop_player(proc, tmp)


def contents_beside(xenv, main, toc):
    """Shows the table of contents by its toolbar button, beside the main
    window of 1150 x 1000."""
    return show_contents(xenv, main, toc, lambda what: wait_for(what, 30), lambda what: wait_for(what, 10),
                         (1200, 100))


# In the main window of 1150 x 1000: the play and pause button, and the
# table of contents' row of the first sharing.
PLAY_BUTTON = (15, 955)
FIRST_SHARING_ROW = 1


def paused_jump(args, tmp, home, display, xenv, svk):
    scene = sc.Scene(args.scene)
    drawn = texts(args, display, tmp)
    at_start = sc.picture_at(scene, 3000, drawn, window=True)
    # The fills stand alone for 0.8 s only; each later group of the first
    # sharing draws over them and keeps them: any of those pictures shows
    # the fills drawn, which a loaded machine may not catch in 0.8 s.
    groups = sc.draw(scene, drawn, window=True)
    names = list(groups)
    drawn_on = [groups[n] for n in names[names.index("fills"):names.index("afterkey") + 1]]

    def fills_drawn(seen):
        return any(shows(xenv, main, picture, seen) for picture in drawn_on)
    proc = start_player(args, tmp, home, display, [svk])
    try:
        main = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 120)
        check(main is not None, "the main window is up")
        toc = main and wait_for(lambda: window(xenv, "Table of Contents"), 30)
        check(bool(toc), "the table of contents exists")
        if not toc:
            return
        subprocess.run(["xdotool", "windowmove", main, "0", "0", "windowsize", main, "1150", "1000"], env=xenv)
        seen = []
        past = wait_for(lambda: [t for t in play_times(read_trace(args.trace_reader, home)) if t >= 3200], 90)
        check(past, "the play passes the fills (%r)" % play_times(read_trace(args.trace_reader, home))[-3:])
        check(wait_for(lambda: fills_drawn(seen), 90), "the view shows the fills drawn (%s)" % seen)

        def click(wid, x, y):
            subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "1"], env=xenv)

        def still():
            times = play_times(read_trace(args.trace_reader, home))
            return len(times) >= 3 and times[-1] == times[-2] == times[-3] and times[-1]
        click(main, *PLAY_BUTTON)
        check(wait_for(still, 30), "the pause holds the play time")
        check(contents_beside(xenv, main, toc), "the toolbar's button shows the table of contents")
        click(toc, 100, 56 + FIRST_SHARING_ROW * 20 + 4)
        check(wait_for(lambda: still() == 3000, 30), "paused, the jump holds the play time at 3 s (%r)"
              % play_times(read_trace(args.trace_reader, home))[-3:])
        check(wait_for(lambda: shows(xenv, main, at_start, seen), 30),
              "paused after the jump, the view shows the white desktop of 3 s (%s)" % seen)
        # The player's pause ticks and the module's repaints come and go:
        # the picture stays.
        for _ in range(6):
            time.sleep(0.5)
            check(shows(xenv, main, at_start, seen), "the paused picture stays the one of 3 s (%s)" % seen)
        click(main, *PLAY_BUTTON)
        check(wait_for(lambda: fills_drawn(seen), 60), "play goes on to the fills (%s)" % seen)
    finally:
        stop_player(proc, tmp)


def damaged(args, tmp, home, display, xenv, svk):
    with open(svk, "rb") as f:
        bad = damage(f.read())
    path = os.path.join(tmp, "damaged.svk")
    with open(path, "wb") as f:
        f.write(bad)
    # The module's debug trace is written when its file exists.
    open(os.path.join(home, "oxascli.tra"), "w").close()
    proc = start_player(args, tmp, home, display, [path])
    # The waits go on while the player moves (its start, then its play
    # time), all of them ending by five minutes, inside the test's limit.
    waits = Waits(300)
    clock = PlayClock(args.trace_reader, home)
    try:
        end = sc.Scene(args.scene).end
        check(waits.wait(lambda: window(xenv, "Lumora-Weekly review"), clock.progress, stall=120),
              "the main window is up")
        played = waits.wait(lambda: [t for t in play_times(read_trace(args.trace_reader, home)) if t >= end - 400],
                            clock.progress)
        check(played, "the damaged meeting plays to its end %r" % play_times(read_trace(args.trace_reader, home))[-3:])
        check(proc.poll() is None, "the player is still there at the end")
        with open(os.path.join(home, "oxascli.tra"), errors="replace") as f:
            traced = f.read()
        check("Invalid package is receieved" in traced, "the module traces the packages cut short")
    finally:
        stop_player(proc, tmp)


def convert(args, tmp, home, display, svk):
    """The conversion on its own clock, with no DISPLAY: each picture the
    scene's state due at its index time; the same on the test's display and
    with eight others beside it, each with no DISPLAY, gives the same
    bytes."""
    scene = sc.Scene(args.scene)
    states = list(sc.states(scene, texts(args, display, tmp)))
    window = {"H264_BEGIN_TIME": "2000", "H264_END_TIME": str(scene.end - 1000), "H264_WIDTH": "1024",
              "H264_HEIGHT": "768", "H264_BITRATE": "4000"}
    first, code, err = conversions.run(args, None, os.path.join(tmp, "first"), svk, window, 300)
    check(code == 0, "the conversion exits 0 (%r, %s)" % (code, err[-600:]))
    pictures = conversions.pictures(first, 1024, 768, check)
    check(len(set(p.split(".")[0] for p in first.digests())) == 1, "one renamed pair %r" % first.digests())
    checked, low, lowest = 0, [], 99.0
    for t, picture in pictures:
        # A session's end is its own (the recording's session times).
        session = next((s for s in scene.sessions if s[1] <= t <= s[2]), None)
        if not session:
            # Between the sessions: the meeting information page.
            check((picture >= 240).all(axis=2).mean() > 0.9, "the picture at %d is the information page" % t)
            continue
        due = [pic for op, pic in states if session[1] <= op.t <= t]
        best = mt.psnr(picture, due[-1].rgb) if due else 0
        checked += 1
        lowest = min(lowest, best)
        if best < 30:
            low.append((t, round(best, 1)))
    print("%d pictures of the sharing checked, the lowest at %.1f dB" % (checked, lowest))
    check(checked > 120, "pictures of the sharing checked: %d" % checked)
    check(not low, "every sharing picture at 30 dB against the scene's state due at its time: below at %r" % low[:10])
    conversions.check_repeatable(args, display, tmp, svk, window, first, check)


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer", "player", "scene", "trace-reader"):
        parser.add_argument("--" + name, required=True)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--online", nargs=3, metavar=("KDT_PEER", "MCS_PEER", "RECORDING_SERVER"))
    mode.add_argument("--damaged", action="store_true")
    mode.add_argument("--convert", action="store_true")
    mode.add_argument("--paused-jump", action="store_true")
    args = parser.parse_args()
    if args.online:
        args.online = [os.path.abspath(p) for p in args.online]
        enter_namespace()
    for name in ("rvnplay", "out", "writer", "player", "scene", "trace_reader"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xwd", "convert", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1

    tmp = tempfile.mkdtemp(prefix="asplayer")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "/dev/null"\n  format "raw"\n}\n')
    # The scene beside its JPEG, where the writer finds it.
    shutil.copy(args.scene, os.path.join(tmp, "meeting.scene"))
    args.scene = os.path.join(tmp, "meeting.scene")
    sc.write_jpeg(tmp)
    svk = os.path.join(tmp, "meeting.svk")
    r = run([args.writer, args.scene, svk], timeout=120)
    check(r.returncode == 0, "the writer writes the meeting (%s)" % r.stderr[-800:])
    peers = None
    xvfb_log = open(os.path.join(tmp, "xvfb.log"), "w")
    xvfb, display = start_display(xvfb_log)
    xenv = dict(os.environ, DISPLAY=display)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=xenv, stdout=xvfb_log, stderr=xvfb_log)
    try:
        check(wait_for(lambda: "window id" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=xenv).stdout,
                       30), "openbox manages the display")
        if args.online:
            with open(svk, "rb") as f:
                served = playable(f.read())
            with open(svk, "wb") as f:
                f.write(served)
            peers = RecordingPeers(tmp, svk, *args.online)
            peers.trust(home)
        if args.convert:
            convert(args, tmp, home, display, svk)
        elif args.damaged:
            damaged(args, tmp, home, display, xenv, svk)
        elif args.paused_jump:
            paused_jump(args, tmp, home, display, xenv, svk)
        else:
            view(args, tmp, home, display, xenv, svk, peers)
    finally:
        if peers:
            peers.stop()
        stop(wm)
        if FAILURES and LAST_SHOT:
            Image.fromarray(LAST_SHOT[0]).save(os.path.join(tmp, "last-shot.png"))
        status = wind_up(xvfb, tmp, "sharing player")
    return status


if __name__ == "__main__":
    sys.exit(main())
