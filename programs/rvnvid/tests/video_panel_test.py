#!/usr/bin/env python3
"""rvnplay over the shipped engine, provider, readers, audio module and the
video panel module on the meeting writer's meeting with a camera (ffmpeg's
moving test picture in H.264 at 320 x 240, 15 pictures a second) and speech
(espeak-ng), on a private Xvfb with openbox, ALSA's "default" PCM the file
plugin over "null" in a private home.

Checks: the table of contents holds the meeting's events; the toolbar's video
button shows the panel, and the panel's picture (an xwd of the renderer's
window) is a picture of ffmpeg's own decoding of the recorded stream at the
panel's size (PSNR at least 25 dB), a later one a second on; a click on a row
skips the picture there; the played voice is the recording's speech. Then
played to the end: silence while stopped, and played again, a row click
shows the picture of its place; no timer goes to a thread without a timer
queue.

With --online, the same meeting is not opened as a file: the fake recording
server serves it (player/provider/tests/recording_peers.py, in a namespace
of the test's own) and rvnplay joins it from its launch parameters as an
online recording, record 46 at the fake KDT; the same checks follow.

usage: video_panel_test.py --rvnplay P --out DIR --writer W --trace-reader R
           [--online KDT_PEER MCS_PEER RECORDING_SERVER]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
from host_test import FAILURES, IV, KEY, check, read_trace, start_xvfb, stop  # noqa: E402
from real_meeting_test import (VIDEO_GLYPH, PlayClock, Waits, around_skip, file_size, press_button,  # noqa: E402
                               show_contents_playing, viewable, wait_for, window)

sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
from recording_peers import RecordingPeers, enter_namespace, playable  # noqa: E402

WIDTH, HEIGHT, FPS = 320, 240, 15
SECONDS = 46
# The meeting writer's media: the first picture at record time 4000, one
# every 1000 / 15 ms; play time is record time less 1000, and less the
# 5 s pause (20000 to 25000) after it.
FIRST_PICTURE = 4000


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)


def start_display(log):
    """A private Xvfb that answers: servers started side by side by other
    tests may take the number this one chose, so it tries again."""
    for _ in range(5):
        xvfb, display = start_xvfb("1280x800x24", log)
        env = dict(os.environ, DISPLAY=display)
        time.sleep(0.5)
        if xvfb.poll() is None and subprocess.run(["xprop", "-root"], env=env, stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL).returncode == 0:
            return xvfb, display
        stop(xvfb)
    return xvfb, display


def make_media(tmp, size=(WIDTH, HEIGHT), seconds=SECONDS):
    """The camera (ffmpeg's moving test picture, FPS a second) and 8 kHz
    speech of espeak-ng."""
    cam = os.path.join(tmp, "camera.h264")
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=%dx%d:rate=%d" % (size[0], size[1], FPS), "-t", str(seconds), "-c:v", "libx264",
         "-profile:v", "baseline", "-g", str(FPS), "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264", cam])
    wav = os.path.join(tmp, "speech.wav")
    run(["espeak-ng", "-w", wav, "The camera shows a moving test picture while we talk about the weekly "
         "review. The budget numbers look fine this quarter, and the slides follow."])
    speech = os.path.join(tmp, "speech.s16")
    run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-ar", "8000", "-ac", "1", "-f", "s16le", speech])
    return cam, speech


# The side of the squares a picture is averaged over for the first search.
COARSE = 8


class References:
    """ffmpeg's decoding of the recorded stream at the panel's size, RGB,
    kept as bytes, with each picture's means over COARSE x COARSE squares
    for a quick first search (all pictures as floats would take most of a
    gigabyte and seconds per look on a loaded machine)."""

    def __init__(self, pictures):
        self.pictures = pictures
        self.coarse = coarse(pictures)

    def __len__(self):
        return len(self.pictures)


def coarse(pictures):
    n = pictures.shape[0]
    blocks = pictures.reshape(n, HEIGHT // COARSE, COARSE, WIDTH // COARSE, COARSE, 3)
    return blocks.mean(axis=(2, 4), dtype=numpy.float32)


def reference_pictures(cam):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", cam, "-s", "%dx%d" % (WIDTH, HEIGHT),
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, stdout=subprocess.PIPE).stdout
    return References(numpy.frombuffer(raw, numpy.uint8).reshape(-1, HEIGHT, WIDTH, 3))


SHOTS = []


def shot(env, wid, when=None):
    """The window's pixels as RGB (xwd, read by ImageMagick), and in `when`
    the time the picture was taken (reading it takes long on a loaded
    machine); the dumps are kept for a look when a check fails."""
    xwd = subprocess.run(["xwd", "-silent", "-id", wid], env=env, check=True, stdout=subprocess.PIPE).stdout
    if when is not None:
        when.append(time.time())
    SHOTS.append(xwd)
    rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd, check=True,
                         stdout=subprocess.PIPE).stdout
    return numpy.frombuffer(rgb, numpy.uint8).reshape(HEIGHT, WIDTH, 3).astype(numpy.float32)


def best_match(picture, refs):
    """The reference picture nearest to this one: its number and PSNR. The
    nearest few by their square means are compared pixel by pixel."""
    near = ((refs.coarse - coarse(picture[numpy.newaxis])) ** 2).mean(axis=(1, 2, 3))
    candidates = numpy.argsort(near)[:8]
    mse = [float(((refs.pictures[c].astype(numpy.float32) - picture) ** 2).mean()) for c in candidates]
    best = int(numpy.argmin(mse))
    return int(candidates[best]), 10 * numpy.log10(255.0 ** 2 / max(mse[best], 1e-9))


def view_window(env, panel):
    """The renderer's window: the innermost window of the panel of the
    picture's size."""
    tree = subprocess.run(["xwininfo", "-tree", "-id", panel], env=env, stdout=subprocess.PIPE, text=True).stdout
    found = [line.split()[0] for line in tree.splitlines()
             if line.strip().startswith("0x") and " %dx%d+" % (WIDTH, HEIGHT) in line]
    return found[-1] if found else None


def on_screen(env, wid):
    info = subprocess.run(["xwininfo", "-id", wid], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout
    at = {}
    for line in info.splitlines():
        if "Absolute upper-left" in line:
            at[line.split()[2].rstrip(":")] = int(line.split()[-1])
    return at.get("X", 9999) < 1280 - WIDTH and at.get("Y", 9999) < 800 - HEIGHT


def voice_scores(path, speech):
    """The first 20 ms of each of the first stretches of sound between
    silences in what "null" was given at 48 kHz, taken at 8 kHz, against the
    best place in the speech (normalised correlation)."""
    pcm = numpy.fromfile(path, numpy.int16).astype(numpy.float64)
    ref = numpy.concatenate([speech, speech[:160]])
    windows_ = numpy.lib.stride_tricks.sliding_window_view(ref, 160)
    norms = numpy.sqrt((windows_ ** 2).sum(axis=1))
    scores = []
    i = 0
    while i + 480 <= len(pcm) and len(scores) < 12:
        if not pcm[i:i + 480].any():
            i += 480
            continue
        seg = pcm[i:i + 960:6]
        while i + 480 <= len(pcm) and pcm[i:i + 480].any():
            i += 480
        energy = numpy.sqrt((seg ** 2).sum())
        if len(seg) == 160 and energy > 2000:
            ncc = windows_.dot(seg) / numpy.maximum(norms * energy, 1e-9)
            scores.append(float(ncc.max()))
    return scores


def online_params(tmp, kdt_port, record):
    """The host's launch texts for an online recording: run mode 1 (play),
    the KDT's address and port, encryption type 2, ticket, random number,
    site and record, not local, no options, proxies or URLs."""
    items = ["1", "127.0.0.1", kdt_port, "2", "TICKET", "6", "RANDOM", "6", "2", str(record), "0"] + [""] * 11
    path = os.path.join(tmp, "launch.txt")
    with open(path, "w") as f:
        f.write("\n".join(items) + "\n")
    return path


def keep_empty(path, stop):
    while not stop.wait(0.5):
        if os.path.exists(path):
            os.truncate(path, 0)


def listen(play_raw, speech, scores, heard, finished, waits, clock):
    """The voice checks, beside the picture checks (which must see the
    meeting while it plays): the first stretches' scores into `scores`
    (within as much of the player's play as a loaded machine may take to
    play them), `heard` set, then the file kept empty until `finished`."""
    try:
        got = waits.within_play(lambda: os.path.exists(play_raw), clock, 30000)
        found = waits.within_play(lambda: [s for s in [voice_scores(play_raw, speech)] if len(s) >= 6], clock,
                                  60000) if got else None
        scores.append(found[0] if found else (voice_scores(play_raw, speech) if got else []))
    finally:
        heard.set()
    keep_empty(play_raw, finished)


def trace_count(trace_file, text):
    """How often the player's trace holds text so far."""
    with open(trace_file, errors="replace") as f:
        return f.read().count(text)


def trace_stamps(trace_file, texts):
    """For each text, the times of day (s) of the trace's lines holding it,
    by the stamps the trace gives them ("YYYY-MM-DD HH:MM:SS.mmm ...")."""
    found = [[] for _ in texts]
    with open(trace_file, errors="replace") as f:
        for line in f:
            for i, text in enumerate(texts):
                if text in line:
                    day = time.mktime(time.strptime(line[:19], "%Y-%m-%d %H:%M:%S"))
                    found[i].append(day + int(line[20:23]) / 1000.0)
    return found


def panel_commands(trace_file, cmd):
    return trace_count(trace_file, "CRvnVidPanel::HandlePlayCmd cmd=%d," % cmd)


def row_place(xenv, panel, refs, clock, skips, record, seen, before=None, view=None):
    """A wait's look whether the panel shows the place of a row (its record
    time) once the player has given its next skip command (the skips+1-th
    of its trace): a picture of the stream (25 dB) from the row's on and no
    further on than the player's own clock lets play go from there by the
    time the picture was taken (3 s more for its way to the screen,
    whatever the time it takes to be seen on a loaded machine). With before
    (the picture and the play time of a shot just before the click): and
    not where play would have gone on to from there without the click, on
    the same clock. The panel's renderer window is looked for afresh, view
    where there is none. Each look's picture, its PSNR and the play since
    the skip go into seen."""
    target = (record - FIRST_PICTURE) * FPS // 1000

    def look():
        got = around_skip(read_trace(clock.reader, clock.home, stamped=True), skips + 1)
        # A skip starts a fresh channel, which may draw into a renderer
        # window of its own.
        now_view = (view_window(xenv, panel) or view) if got else None
        if not now_view:
            return None
        taken = []
        try:
            n, p = best_match(shot(xenv, now_view, taken), refs)
        except subprocess.CalledProcessError:
            return None
        at, after = got
        shown = [t for when, t in after if when <= taken[0]]
        if not shown:
            # Taken before the player reported the row's place: what it
            # shows cannot be told from the clock.
            return None
        played = max(0, shown[-1] - record)
        seen.append((n, round(p, 1), played))
        if p < 25 or not target - 5 <= n <= target + 45 + FPS * played // 1000:
            return None
        if before is not None:
            was, then = before
            gone = [t for when, t in clock.reports() if when <= at]
            unclicked = max(0, gone[-1] - then) + played if gone else played
            if was - 5 <= n <= was + FPS * unclicked // 1000 + 45:
                return None
        return n, p
    return look


def second_play_through(xenv, main_win, toc, panel, refs, play_raw, keeping_empty, trace_file, waits, clock):
    """Played to the end (from a click near the end of the progress bar):
    silence while stopped; played again, a row click shows the picture of
    its place."""
    stops = panel_commands(trace_file, 4)
    # The bar runs from x 125 to 683 of the main window, at y 413.
    subprocess.run(["xdotool", "mousemove", "--window", main_win, str(125 + int(558 * 0.93)), "413", "click", "1"],
                   env=xenv)
    check(waits.within_play(lambda: panel_commands(trace_file, 4) > stops, clock, 30000),
          "the recording plays to its end and stops")
    # Stopped: the file plugin gets no sample above -60 dBFS (|s| > 32) for
    # 30 s.
    keeping_empty.set()
    if os.path.exists(play_raw):
        os.truncate(play_raw, 0)
    peak = 0
    end = time.time() + 30
    while time.time() < end:
        time.sleep(0.5)
        if os.path.exists(play_raw):
            pcm = numpy.fromfile(play_raw, numpy.int16)
            os.truncate(play_raw, 0)
            if len(pcm):
                peak = max(peak, int(numpy.abs(pcm.astype(numpy.int32)).max()))
    check(peak <= 32, "silence while stopped (peak sample %d)" % peak)
    keeping_empty.clear()
    threading.Thread(target=keep_empty, args=(play_raw, keeping_empty), daemon=True).start()

    plays = panel_commands(trace_file, 1)
    # The play button, left in the play control. Stopped, the player has
    # no play time to go by: the wait lasts while its trace grows.
    subprocess.run(["xdotool", "mousemove", "--window", main_win, "15", "383", "click", "1"], env=xenv)
    check(waits.wait(lambda: panel_commands(trace_file, 1) > plays, file_size(trace_file)), "play again from the start")
    check(waits.play_on(clock, 2000), "played again, the play time moves on")

    key_line = "CRvnVidPanel::InputPacket, key picture at 30000"
    keys = trace_count(trace_file, key_line)
    skips = sum("RVN_PLAY_CMDID_SKIP, Offset=" in t for t in read_trace(clock.reader, clock.home))
    show_contents_playing(xenv, main_win, toc, waits, clock)
    subprocess.run(["xdotool", "mousemove", "--window", toc, "100", str(56 + 2 * 20 + 4), "click", "1"], env=xenv)
    # Slower under a sanitizer on a loaded machine than the player's 1.5 s
    # (bench/player_bench.py measures that on the release tree).
    check(waits.within_play(lambda: trace_count(trace_file, key_line) > keys, clock, 10000),
          "played again, a row click reaches the key picture at 30 s")
    stamps = trace_stamps(trace_file, ("CRvnVidPanel::HandlePlayCmd cmd=5,time=30000", key_line))
    if len(stamps[0]) and len(stamps[1]) > keys:
        print("second play-through: the key picture at 30 s %.3f s after the skip command, by the trace's stamps"
              % (stamps[1][-1] - stamps[0][-1]))
    target = (30000 - FIRST_PICTURE) * FPS // 1000
    seen = []
    check(waits.within_play(row_place(xenv, panel, refs, clock, skips, 30000, seen), clock, 6000, looks=3),
          "played again, the panel shows the pictures from %d on (seen %r)" % (target, seen))


def main():
    parser = argparse.ArgumentParser()
    for name in ("rvnplay", "out", "writer", "trace-reader"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--online", nargs=3, metavar=("KDT_PEER", "MCS_PEER", "RECORDING_SERVER"))
    args = parser.parse_args()
    if args.online:
        args.online = [os.path.abspath(p) for p in args.online]
        enter_namespace()
    for name in ("rvnplay", "out", "writer", "trace_reader"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for tool in ("Xvfb", "openbox", "xprop", "xdotool", "xwininfo", "xwd", "convert", "ffmpeg", "espeak-ng"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1

    tmp = tempfile.mkdtemp(prefix="rvnvid")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    play_raw = os.path.join(home, "play.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % play_raw)
    cam, speech_path = make_media(tmp)
    speech = numpy.fromfile(speech_path, numpy.int16).astype(numpy.float64)
    svk = os.path.join(tmp, "meeting.svk")
    run([args.writer, svk, cam, speech_path])
    peers = None
    if args.online:
        with open(svk, "rb") as f:
            served = playable(f.read())
        with open(svk, "wb") as f:
            f.write(served)
        peers = RecordingPeers(tmp, svk, *args.online)
        peers.trust(home)
    refs = reference_pictures(cam)
    check(len(refs) == SECONDS * FPS, "ffmpeg decodes the recorded stream (%d pictures)" % len(refs))

    xvfb_log = open(os.path.join(tmp, "xvfb.log"), "w")
    xvfb, display = start_display(xvfb_log)
    xenv = dict(os.environ, DISPLAY=display)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=xenv, stdout=xvfb_log, stderr=xvfb_log)
    # Managing once it names itself on the root window.
    check(wait_for(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=xenv, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, text=True).stdout, 30), "openbox manages the display")
    trace_file = os.path.join(tmp, "trace.txt")
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({
        "DISPLAY": display,
        "HOME": home,
        "TORVA_MS_HOME": home,
        "TORVA_VDQ_HOME": home,
        "TORVA_TRACE_KEY": KEY,
        "TORVA_TRACE_IV": IV,
        "TRVTRACE_FILE": trace_file,
        "RVNPLAY_FRAMEWORK": os.path.join(args.out, "libplayerframe.so"),
    })
    # The address sanitizer's dynamic thread-local bookkeeping goes stale
    # across the player's module unloads and can crash the leak scan at exit.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
    proc = None
    ended = threading.Event()
    # Every wait below goes on while the player moves; all of them end by
    # five and a half minutes after its start, inside the test's time limit.
    waits = Waits(330)
    clock = PlayClock(args.trace_reader, home)
    try:
        # Its output goes to files: a full pipe would stop the player.
        out_path = os.path.join(tmp, "rvnplay.out")
        with open(out_path, "w") as out:
            what = ["--params", online_params(tmp, peers.kdt_port, 46)] if peers else [svk]
            proc = subprocess.Popen([args.rvnplay] + what, env=env, cwd=tmp, stdout=out, stderr=subprocess.STDOUT)
        # The player's start is the longest wait on a loaded machine: it
        # writes its trace as it goes.
        got = waits.wait(lambda: any("TOC Data" in t for t in read_trace(args.trace_reader, home)),
                         clock.progress, stall=120)
        check(got, "the table of contents reached the player")
        texts = read_trace(args.trace_reader, home)
        mark = "UpdateTocUI, row "
        rows = [t.split(mark)[1].split("|") for t in texts if mark in t]
        check([r[1] for r in rows] == ["Recording Start", "Share Document: Slide 1", "Share Document: Budget.ppt",
                                       "Recording End"], "table of contents rows %r" % rows)
        check([int(r[2]) for r in rows] == [1000, 5000, 30000, 60000], "rows at record times %r" % rows)

        voice = []
        heard = threading.Event()
        threading.Thread(target=listen, args=(play_raw, speech, voice, heard, ended, waits, clock),
                         daemon=True).start()

        main_win = waits.wait(lambda: window(xenv, "Lumora-Weekly review"), clock.progress)
        check(main_win is not None, "the main window is up")
        panel = window(xenv, "Video")
        check(panel is not None, "the video panel exists")
        if main_win and panel:
            # The toolbar's video button shows the panel: a click that
            # reaches it has the panel log its command (within 10 s of the
            # player's play on a loaded machine).
            def panel_told():
                return trace_count(trace_file, "CRvnVidPanel::OnCommand, shown=") > 0

            press_button(xenv, main_win, VIDEO_GLYPH, panel_told, lambda what: waits.wait(what, clock.progress),
                         lambda what: waits.within_play(what, clock, 10000))
            shown = waits.within_play(lambda: viewable(xenv, panel), clock, 5000)
            check(shown, "the toolbar's video button shows the panel")
            if not shown:
                subprocess.run(["xdotool", "windowmap", panel], env=xenv)
            view = waits.within_play(lambda: view_window(xenv, panel), clock, 10000)
            check(view is not None, "the panel holds the renderer's %dx%d window" % (WIDTH, HEIGHT))

            # The layout places panels along the right screen edge, this one
            # partly beyond it (it grew to the picture's size): it is moved
            # onto the screen, where xwd sees all of it.
            def moved():
                subprocess.run(["xdotool", "windowmove", panel, "100", "100"], env=xenv)
                time.sleep(0.3)
                return on_screen(xenv, view)
            check(view and waits.within_play(moved, clock, 10000), "the panel moves onto the screen")
            if view:
                # A second of the player's play apart; the pictures move on
                # by as much of its play as its clock says lay between.
                waits.play_on(clock, 1000)
                taken1, taken2 = [], []
                first_shot = shot(xenv, view, taken1)
                waits.play_on(clock, 1000)
                second_shot = shot(xenv, view, taken2)
                first, psnr1 = best_match(first_shot, refs)
                second, psnr2 = best_match(second_shot, refs)
                check(psnr1 >= 25 and psnr2 >= 25,
                      "the panel shows pictures of the stream: %.1f dB, %.1f dB" % (psnr1, psnr2))
                # About 15 pictures a second of play, give or take the
                # player's pace.
                played = (clock.at(taken2[0]) or 0) - (clock.at(taken1[0]) or 0)
                expected = played * FPS / 1000.0
                check(played > 0 and expected / 2 <= second - first <= expected * 2 + 5,
                      "the picture moves on: %d, then %d (%d ms of play later)" % (first, second, played))
                # A click on the row far from the picture shown: "Budget.ppt"
                # (record time 30000) early in the meeting, "Slide 1" (5000)
                # later. The picture of that place follows, play going on
                # from there (at most at the pace of the player's clock),
                # and not where play would have been without the click.
                toc = window(xenv, "Table of Contents")
                if toc:
                    check(show_contents_playing(xenv, main_win, toc, waits, clock),
                          "the toolbar's button shows the table of contents")
                    # Where play stands just before the click, and the
                    # player's play time then.
                    when = []
                    before, _ = best_match(shot(xenv, view, when), refs)
                    row, record = (2, 30000) if before < 150 else (1, 5000)
                    target = (record - FIRST_PICTURE) * FPS // 1000
                    skips = sum("RVN_PLAY_CMDID_SKIP, Offset=" in t for t in read_trace(args.trace_reader, home))
                    subprocess.run(["xdotool", "mousemove", "--window", toc, "100", str(56 + row * 20 + 4), "click",
                                    "1"], env=xenv)
                    seen = []
                    place = row_place(xenv, panel, refs, clock, skips, record, seen, (before, clock.at(when[0]) or 0),
                                      view)
                    jumped = waits.within_play(place, clock, 20000, looks=3)
                    check(jumped, "a row click skips the picture to %d, not on from %d (seen %r)" % (
                        target, before, seen))
                    if not jumped:
                        with open(trace_file, errors="replace") as f:
                            marks = [l.rstrip() for l in f if "HandlePlayCmd" in l or "key picture" in l]
                        print("the panel's commands and key pictures:\n  " + "\n  ".join(marks[-20:]))
                    # The voice checks are done before the recording is
                    # played to its end.
                    heard.wait(max(waits.left(), 0))
                    second_play_through(xenv, main_win, toc, panel, refs, play_raw, ended, trace_file, waits, clock)
                else:
                    check(False, "the table-of-contents window exists")
        with open(trace_file, errors="replace") as f:
            log = f.read()
        check("picture size 320x240, panel 320x240" in log, "the panel took the picture's size")
        heard.wait(max(waits.left(), 0))
        scores = voice[0] if voice else []
        check(len(scores) >= 6 and sorted(scores)[len(scores) // 2] > 0.8,
              "the played voice is the recording's speech %r" % scores)
        # The audio module's jitter buffers are made on its playback thread,
        # which has no timer queue: their statistics timers stay unscheduled,
        # as the toolkit says.
        check("suppport TimerQueue" in log, "no statistics timer is scheduled on the playback thread")

        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=60)
        with open(out_path, errors="replace") as f:
            err = f.read()
        # The leak checker's own tracer can fault while it stops a thread
        # that is ending at the same moment (it then dies with status 1 and
        # reports nothing): no verdict on the player, unlike a leak report.
        tracer_fault = "LeakSanitizer has encountered a fatal error" in err and "detected memory leaks" not in err
        if proc.returncode != 0 and tracer_fault:
            print("the leak checker's tracer failed at exit; its check is left out of this run")
        else:
            check(proc.returncode == 0, "exit status %d (%s)" % (proc.returncode, err[-600:]))
        if peers:
            check(peers.ticket_asked(), "the ticket request reached the KDT")
            check("conn tls" in peers.mcs_lines(), "the player's links reached the MCS over TLS")
            served = [l for l in peers.mcs_lines() if l.startswith("served ")]
            check(len(served) >= 2, "the server sent the camera and voice data (%r)" % served)
            check(any("RVNOpenFile, Online, 127.0.0.1" in t for t in read_trace(args.trace_reader, home)),
                  "the player opened an online recording")
            check(not os.path.exists(os.path.join(tmp, "46")), "the online cache is gone after the player")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        ended.set()
        if os.path.exists(play_raw):
            os.remove(play_raw)
        if peers:
            peers.stop()
        stop(wm)
        stop(xvfb)
        if not FAILURES:
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            for n, xwd in enumerate(SHOTS[:3] + SHOTS[-1:]):
                with open(os.path.join(tmp, "shot%d.xwd" % n), "wb") as f:
                    f.write(xwd)
            print("kept " + tmp, file=sys.stderr)
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("video panel checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
