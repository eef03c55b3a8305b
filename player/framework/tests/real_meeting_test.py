#!/usr/bin/env python3
"""rvnplay over the shipped engine, provider, readers and audio module on the
meeting writer's container, on a private Xvfb, with ALSA's "default" PCM the
file plugin over "null" in a private home.

Checks: the table of contents holds the container's events; a click on a
row skips there; the recording's end stops playing while the process
stays; the audio module is loaded, gets the recording's audio session and
plays its voice into the file plugin (compared with the tone the meeting
writer recorded).

usage: real_meeting_test.py --rvnplay P --out DIR --fixture meeting.svk --trace-reader R
(DIR holds libplayerframe.so, rvnpse.so, libfeeder.so, librvnarm.so,
librvnsess.so, librvnaud.so and what they load.)
"""
import array
import math
import operator
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "provider", "tests"))
from host_test import check, meeting_args, player_env, read_trace, start_xvfb, wind_up  # noqa: E402
from feeder_engine_test import with_version  # noqa: E402


def trace(args, home):
    return read_trace(args.trace_reader, home)


def play_times(texts):
    mark = "OnHandleCommand, play time "
    return [int(t.split(mark)[1].split()[0]) for t in texts if mark in t]


SKIP_MARK = "RVN_PLAY_CMDID_SKIP, Offset="


def around_skip(stamped, n):
    """The (time of day, play time) pairs the stamped trace holds after its
    n-th skip command (from 1), with that command's time of day; None while
    there are fewer."""
    mark = "OnHandleCommand, play time "
    seen, at, after = 0, None, []
    for when, text in stamped:
        if SKIP_MARK in text:
            seen += 1
            if seen == n:
                at = when
        elif mark in text and seen >= n:
            after.append((when, int(text.split(mark)[1].split()[0])))
    return (at, after) if seen >= n else None


def wait_for(what, timeout):
    end = time.time() + timeout
    while time.time() < end:
        got = what()
        if got:
            return got
        time.sleep(0.1)
    return None


# How long the player may stand still (its play time, or the trace awaited)
# before a wait gives up on it (s): a loaded machine holds it for seconds at
# a time, never for this long.
STALL = 60


class PlayClock:
    """The play time the player reports in its trace (rvn2.log of home, read
    with the trace reader): what the waits on a playing player go by."""

    def __init__(self, reader, home):
        self.reader, self.home = reader, home

    def reports(self):
        """The play-time reports so far: [(time of day, play time)]."""
        mark = "OnHandleCommand, play time "
        return [(when, int(text.split(mark)[1].split()[0]))
                for when, text in read_trace(self.reader, self.home, stamped=True) if mark in text]

    def now(self):
        """The last play time reported; None before the first."""
        reports = self.reports()
        return reports[-1][1] if reports else None

    def at(self, when):
        """The play time the player had last reported by this time of day
        (what it showed then: it draws on the loop that reports); None
        before its first report."""
        before = [t for stamp, t in self.reports() if stamp <= when]
        return before[-1] if before else None

    def progress(self):
        """What shows the player moving: its play time once it reports one,
        before that the trace it writes as it starts."""
        now = self.now()
        return ("play", now) if now is not None else ("start", self.trace_size())

    def trace_size(self):
        """How much of its trace the player has written (it grows while the
        player starts, before any play time)."""
        return file_size(os.path.join(self.home, "logs", "rvn2.log"))()


def file_size(path):
    """A trace's size, for a wait that goes on while it grows."""
    return lambda: os.path.getsize(path) if os.path.exists(path) else None


class Waits:
    """The waits of one test on a player. Each lasts while what it watches
    moves (the play time the player reports, a trace it writes) and gives up
    once that has stood still for `stall` seconds; none goes on past the
    test's last stop, `budget` seconds after the Waits were made (kept well
    inside the test's CTest time limit). A slow machine makes the test
    slower, not failing: the wall clock bounds nothing else."""

    def __init__(self, budget):
        self.end = time.time() + budget

    def left(self):
        return self.end - time.time()

    def watch(self, moving, stall=STALL):
        """A watch on moving() for a loop of the test's own: its going()
        is False once moving() has given the same answer for `stall`
        seconds on end, or at the last stop."""
        return _Watch(moving, stall, self.end)

    def wait(self, what, moving, stall=STALL):
        """what()'s first true answer; None once moving() has stood still
        for `stall` seconds, or at the last stop."""
        watch = self.watch(moving, stall)
        while True:
            got = what()
            if got:
                return got
            if not watch.going():
                # What came while moving() was read counts.
                return what() or None
            time.sleep(0.2)

    def play_on(self, clock, ms, stall=STALL):
        """Whether the player plays `ms` on from now (steady_play()) before
        its play time stands still for `stall` seconds or the last stop."""
        before = len(clock.reports())
        return bool(self.wait(lambda: steady_play([t for _, t in clock.reports()[max(before - 1, 0):]]) >= ms,
                              clock.now, stall))

    def within_play(self, what, clock, ms, looks=1, stall=STALL):
        """what()'s first true answer if it comes within `ms` of the
        player's steady play (steady_play()) from the wait's start, what()
        having been asked at least `looks` times (a look that takes long on
        a loaded machine, a picture taken, is not cut short by the play
        going on meanwhile); None after that, once the play time stood
        still for `stall` seconds, or at the last stop."""
        before = len(clock.reports())
        watch = self.watch(clock.now, stall)
        asked = 0
        while True:
            got = what()
            asked += 1
            if got:
                return got
            played = steady_play([t for _, t in clock.reports()[max(before - 1, 0):]])
            if (played >= ms and asked >= looks) or not watch.going():
                return what() or None
            time.sleep(0.2)


def steady_play(times):
    """How much the player played over these reported play times (ms): each
    step forward counted up to 250 ms. It reports every 200 ms of play; a
    main loop held for seconds (a loaded machine) moves the time in one
    jump, having done nothing meanwhile, and a skip is no play."""
    return sum(min(max(b - a, 0), 250) for a, b in zip(times, times[1:]))


class _Watch:
    def __init__(self, moving, stall, end):
        self.moving, self.stall, self.end = moving, stall, end
        self.mark, self.since = moving(), time.time()

    def going(self):
        now = time.time()
        if now >= self.end:
            return False
        mark = self.moving()
        if mark != self.mark:
            self.mark, self.since = mark, now
        return now - self.since < self.stall


def tone(frames):
    """The meeting writer's voice: 20 ms frames at 8 kHz of a 400 Hz tone
    whose level rises and falls three times a second."""
    out = []
    for n in range(frames * 160):
        t = n / 8000.0
        out.append((4000.0 + 3000.0 * math.sin(2 * math.pi * 3 * t)) * math.sin(2 * math.pi * 400 * t))
    return out


def voice_windows(pcm):
    """Where voice_matches() takes its windows in the played samples."""
    at = []
    i = 0
    while i + 960 <= len(pcm) and len(at) < 8:
        if not any(pcm[i:i + 480]):
            i += 480
            continue
        at.append(i)
        # On 100 ms, or to the next sound after a silence.
        i += 4800
    return at


def played(path):
    pcm = array.array("h")
    with open(path, "rb") as f:
        pcm.frombytes(f.read())
    return pcm


def voice_matches(pcm):
    """Stretches of the played voice against the tone: 20 ms windows taken
    at 8 kHz where sound starts and then every 100 ms while it lasts (the
    player holds the null device to the clock, so the voice comes out as one
    stretch; a device that took it faster would give a burst a packet), each
    against the best place in the tone (normalised correlation); the first
    eight correlations."""
    ref = tone(45)
    # The energy of each 160 samples of the tone, from a running sum.
    sums = [0.0]
    for v in ref:
        sums.append(sums[-1] + v * v)
    norms = [math.sqrt(sums[o + 160] - sums[o]) for o in range(len(ref) - 160)]
    scores = []
    for i in voice_windows(pcm):
        seg = [pcm[k] for k in range(i, i + 6 * 160, 6)]
        energy = math.sqrt(sum(v * v for v in seg))
        best = max(sum(map(operator.mul, seg, ref[o:o + 160])) / (energy * norms[o]) if norms[o] else 0.0
                   for o in range(len(ref) - 160))
        scores.append(best if energy else 0.0)
    return scores


def viewable(env, wid):
    info = subprocess.run(["xwininfo", "-id", wid], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    return "IsViewable" in info


def window(env, name):
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % name], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    return found[0] if found else None


# The letters of the toolbar's panel buttons, drawn in their pictures with
# each of their pixels doubled across and down on a plain field (light, or
# the panel's colour while its session is on); a button shows the picture's
# middle, the letter whole.
VIDEO_GLYPH = ("#...#",) * 5 + (".#.#.", "..#..")
CONTENTS_GLYPH = ("#####",) + ("..#..",) * 6
GLYPH_GREY = (0x50, 0x50, 0x50)


def letter_mask(glyph):
    """The letter's pixels as the picture draws them, with a pixel of its
    field around."""
    # numpy only here and below: the tests that import this module for its
    # waits run where it may be missing.
    import numpy
    mask = numpy.zeros((2 * len(glyph) + 2, 2 * len(glyph[0]) + 2), bool)
    for gy, row in enumerate(glyph):
        for gx, c in enumerate(row):
            if c == "#":
                mask[1 + 2 * gy:3 + 2 * gy, 1 + 2 * gx:3 + 2 * gx] = True
    return mask


def toolbar_button(env, wid, glyph):
    """The middle (x, y) of where the window shows the letter of this
    button's picture, near its top; None while it shows none."""
    import numpy
    xwd = subprocess.run(["xwd", "-silent", "-id", wid], env=env, check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout
    # The dump's header gives its width and height at bytes 16 and 20.
    width, height = struct.unpack_from(">II", xwd, 16)
    rgb = subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd, check=True,
                         stdout=subprocess.PIPE).stdout
    image = numpy.frombuffer(rgb, numpy.uint8).reshape(height, width, 3)[:120]
    mask = letter_mask(glyph)
    h, w = mask.shape
    grey = (image == GLYPH_GREY).all(axis=2)
    # The letter's first pixel is its top left one.
    for y, x in zip(*numpy.nonzero(grey)):
        box = image[y - 1:y - 1 + h, x - 1:x - 1 + w] if y and x else image[:0]
        if box.shape[:2] != (h, w):
            continue
        field = box[~mask]
        if (box[mask] == GLYPH_GREY).all() and (field == field[0]).all():
            return int(x) - 1 + w // 2, int(y) - 1 + h // 2
    return None


def press_button(env, main_win, glyph, shown, find, wait):
    """Presses the toolbar button of this letter until shown() answers;
    find(what) and wait(what) give what()'s first true answer, or None at
    their bounds: find's while the button is looked for, wait's for an
    answer after a click. On a loaded machine the main window can be named
    before it is mapped, its toolbar laid out after, and the window placed
    or sized otherwise: the click goes where the window shows the button's
    picture, once it does. It is given again only while shown() has not
    answered and the button is still there: a shown panel hides its button,
    so no click can hide the panel again. shown()'s answer, or None."""
    def button_at():
        try:
            return toolbar_button(env, main_win, glyph)
        except subprocess.CalledProcessError:
            return None
    at = find(button_at)
    for _ in range(3):
        if not at:
            break
        # Onto the button from the window's content: the pointer enters the
        # button, wherever it was.
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", main_win, str(at[0]), str(at[1] + 80),
                        "mousemove", "--sync", "--window", main_win, str(at[0]), str(at[1]), "click", "1"], env=env)
        got = wait(shown)
        if got:
            return got
        at = button_at()
    return shown()


def show_contents(env, main_win, toc, find, wait, place):
    """Shows the table of contents by its toolbar button when it is hidden
    (as it is until asked for, and again each time its rows are replaced),
    and moves it to place (x, y), clear of the other windows, once shown;
    True once it is viewable."""
    if viewable(env, toc):
        return True
    if not press_button(env, main_win, CONTENTS_GLYPH, lambda: viewable(env, toc), find, wait):
        return False
    subprocess.run(["xdotool", "windowmove", toc, str(place[0]), str(place[1])], env=env)
    time.sleep(0.5)
    return True


def show_contents_playing(env, main_win, toc, waits, clock):
    """show_contents for a player that plays: the button looked for while
    the player moves on, a click's answer within 5 s of its play, the
    table of contents placed at (700, 0)."""
    return show_contents(env, main_win, toc, lambda what: waits.wait(what, clock.progress),
                         lambda what: waits.within_play(what, clock, 5000), (700, 0))


def main():
    args = meeting_args(("Xvfb", "xdotool", "xwininfo", "xwd", "convert"))
    if not args:
        return 1

    tmp = tempfile.mkdtemp(prefix="pfwreal")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    play_raw = os.path.join(home, "play.raw")
    # The audio module writes its own day file while it exists (else its lines
    # go to the trace library beside it): today's and tomorrow's, for a run
    # across midnight.
    for day in (time.time(), time.time() + 86400):
        name = time.strftime("trv_audio_%Y%m%d.log", time.localtime(day))
        os.close(os.open(os.path.join(home, name), os.O_WRONLY | os.O_CREAT, 0o600))
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % play_raw)
    svk = os.path.join(tmp, "meeting.svk")
    with open(args.fixture, "rb") as f, open(svk, "wb") as o:
        o.write(with_version(f.read(), 0x10000))

    xvfb, display = start_xvfb("1280x800x24")
    xenv = dict(os.environ, DISPLAY=display)
    env = player_env(args, display, home)
    proc = None
    # Every wait below goes on while the player moves; all of them end by
    # six minutes, inside the test's time limit.
    waits = Waits(360)
    clock = PlayClock(args.trace_reader, home)
    try:
        proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=tmp, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        # The init data in: the recording's span and its table of contents.
        # The player's start is the longest wait on a loaded machine: it
        # writes its trace as it goes.
        got = waits.wait(lambda: any("TOC Data" in t for t in trace(args, home)), clock.progress, stall=120)
        check(got, "the table of contents reached the player")
        texts = trace(args, home)
        check(any("Play Duration 1000 to 60000" in t for t in texts), "session activity 1000 to 60000")
        mark = "UpdateTocUI, row "
        rows = [t.split(mark)[1].split("|") for t in texts if mark in t]
        names = [r[1] for r in rows]
        # The conference's start and end and the document index's two events.
        check(names == ["Recording Start", "Share Document: Slide 1", "Share Document: Budget.ppt",
                        "Recording End"], "table of contents rows %r" % rows)
        # At their record times, shown in play time (without the 5 s pause).
        check([int(r[2]) for r in rows] == [1000, 5000, 30000, 60000], "rows at record times %r" % rows)
        check([r[0] for r in rows] == ["00:00:00", "00:00:04", "00:00:24", "00:00:54"], "rows in play time %r" % rows)

        # The table of contents stays hidden with its rows until its toolbar
        # button shows it.
        main_win = waits.wait(lambda: window(xenv, "Lumora-Weekly review"), clock.progress)
        check(main_win is not None, "the main window is titled by the meeting's topic")
        toc = window(xenv, "Table of Contents")
        check(toc is not None, "the table-of-contents window exists")
        if main_win and toc:
            check(not viewable(xenv, toc), "the table of contents stays hidden until asked for")
            check(show_contents_playing(xenv, main_win, toc, waits, clock),
                  "the toolbar's button shows the table of contents")
            # The voice, played at 3 s into the recording, reached ALSA: four
            # windows of it, 100 ms apart, within as much of the player's
            # play as a loaded machine may take to get there. They are
            # scored once the player has played on (on a loaded machine the
            # scoring takes longer than the recording).
            got = waits.within_play(lambda: os.path.exists(play_raw), clock, 10000)
            voice = array.array("h")
            if got:
                waits.within_play(lambda: len(voice_windows(played(play_raw))) >= 4, clock, 25000)
                voice = played(play_raw)
                os.truncate(play_raw, 0)
            before = play_times(trace(args, home))
            check(before, "playing from the start")

            # Rows 20 pixels high under the duration line and the header.
            def click_row(row):
                show_contents_playing(xenv, main_win, toc, waits, clock)
                subprocess.run(["xdotool", "mousemove", "--window", toc, "100", str(56 + row * 20 + 4), "click",
                                "1"], env=xenv)

            # The clock runs on while the voice is checked: on a loaded
            # machine playing can have passed "Budget.ppt" (at 30 s) by now.
            # A click on "Slide 1" (at 5 s) brings it back first.
            if before and before[-1] >= 25000:
                click_row(1)
                back = waits.within_play(
                    lambda: [t for t in play_times(trace(args, home))[len(before):] if t < 8000], clock, 10000)
                check(back, "a click on a row skips back there %r" % play_times(trace(args, home))[-3:])
                before = play_times(trace(args, home))
            check(before and before[-1] < 25000, "playing before the row %r" % before[-3:])
            # "Budget.ppt", at 30 s of the recording. The click counts once
            # the player gives the skip command (its pick waits 300 ms, and
            # longer on a loaded machine): the clock runs on until then.
            # The engine takes the command at once, on the thread that
            # gives it, and its ticks come on that thread too: the times
            # after the command are the row's, with no time between (a
            # skip, not the clock walking there), and they run from the
            # row no faster than the time of day since the command (both
            # of the trace's own stamps).
            skips = sum(SKIP_MARK in t for t in trace(args, home))
            click_row(2)

            def skipped():
                got = around_skip(read_trace(args.trace_reader, home, stamped=True), skips + 1)
                return got if got and any(t >= 29500 for _, t in got[1]) else None
            got = waits.within_play(skipped, clock, 20000)
            walked, jumped, ahead = [], [], None
            if got:
                at, after = got
                walked = [t for _, t in after if t < 29500]
                jumped = [(when, t) for when, t in after if t >= 29500]
                ahead = (jumped[0][1] - 30000) / 1000.0 - (jumped[0][0] - at)
            check(got and not walked and ahead < 0.5,
                  "a click on a row skips there %r, %r" % ([t for _, t in jumped][:3], walked[:3]))

            # Played to the end: the player reports its end, the session's
            # 60000, and no time after it; the process stays.
            def at_end():
                # Nothing more of the file is looked at.
                if os.path.exists(play_raw):
                    os.truncate(play_raw, 0)
                times = play_times(trace(args, home))
                return len(times) if times and times[-1] == 60000 else None
            last = waits.wait(at_end, clock.now)
            check(last is not None, "played to the end %r" % play_times(trace(args, home))[-3:])
            time.sleep(2)
            check(len(play_times(trace(args, home))) == last, "playing stopped at the end %r"
                  % play_times(trace(args, home))[-3:])
            check(proc.poll() is None, "the player stays after the end")
            scores = voice_matches(voice)
            check(len(scores) >= 4 and sorted(scores)[len(scores) // 2] > 0.8,
                  "the played voice is the recording's tone %r" % scores)

        # The audio module: loaded, given the audio session and its index,
        # and the file plugin opened as its playback device.
        texts = trace(args, home)
        check(any("LoadCComponent, Audio" in t for t in texts), "the audio component is loaded")
        placed = [t for t in texts if "SetContainer" in t and "Audio" in t]
        check(placed, "the audio component is placed")
        # Its addresses whole: a 64-bit one is not cut to 32 bits.
        check(all(re.match(r"SetContainer this=[0-9a-f]{9,} (?:[0-9a-f]{9,} 1|0 0) ", t) for t in placed),
              "the audio component's placing line %r" % placed)
        audio_logs = [n for n in os.listdir(home) if n.startswith("trv_audio_")]
        log = ""
        for n in audio_logs:
            with open(os.path.join(home, n), errors="replace") as f:
                log += f.read()
        for want in ("RVNInitCCInterface enter", "RVN_PSE_SEND_CC_USER_DATA", "m_dwEndTime = 60000",
                     "RVN_PSE_SEND_CC_INDEX_DATA", "RVN_PFW_CC_CMD_PLAY"):
            check(want in log, "the audio module's log has %r" % want)
        check(os.path.exists(play_raw), "ALSA's file plugin was opened for playback")

        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=60)
        check(proc.returncode == 0, "exit status %d (%s)" % (proc.returncode, err[-600:]))
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        status = wind_up(xvfb, tmp, "real meeting")
    return status


if __name__ == "__main__":
    sys.exit(main())
