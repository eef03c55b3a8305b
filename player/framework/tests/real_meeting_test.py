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
import os
import signal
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


def tone(frames):
    """The meeting writer's voice: 20 ms frames at 8 kHz of a 400 Hz tone
    whose level rises and falls three times a second."""
    out = []
    for n in range(frames * 160):
        t = n / 8000.0
        out.append((4000.0 + 3000.0 * math.sin(2 * math.pi * 3 * t)) * math.sin(2 * math.pi * 400 * t))
    return out


def ncc(x, y):
    sx = math.sqrt(sum(v * v for v in x))
    sy = math.sqrt(sum(v * v for v in y))
    return sum(p * q for p, q in zip(x, y)) / (sx * sy) if sx and sy else 0.0


def voice_matches(path):
    """Stretches of the played voice against the tone: 20 ms windows taken
    at 8 kHz where sound starts and then every 100 ms while it lasts (the
    player holds the null device to the clock, so the voice comes out as one
    stretch; a device that took it faster would give a burst a packet), each
    against the best place in the tone; the first eight correlations."""
    pcm = array.array("h")
    with open(path, "rb") as f:
        pcm.frombytes(f.read())
    ref = tone(45)
    scores = []
    i = 0
    while i + 960 <= len(pcm) and len(scores) < 8:
        if not any(pcm[i:i + 480]):
            i += 480
            continue
        seg = [pcm[k] for k in range(i, i + 6 * 160, 6)]
        scores.append(max(ncc(seg, ref[o:o + 160]) for o in range(0, len(ref) - 160)))
        # On 100 ms, or to the next sound after a silence.
        i += 4800
    return scores


def viewable(env, wid):
    info = subprocess.run(["xwininfo", "-id", wid], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    return "IsViewable" in info


def window(env, name):
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % name], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    return found[0] if found else None


def main():
    args = meeting_args(("Xvfb", "xdotool", "xwininfo"))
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
    try:
        proc = subprocess.Popen([args.rvnplay, svk], env=env, cwd=tmp, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        # The init data in: the recording's span and its table of contents.
        # The player's start is the longest wait on a loaded machine.
        got = wait_for(lambda: any("TOC Data" in t for t in trace(args, home)), 120)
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

        # Shown by itself, the table of contents lists the rows.
        main_win = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 60)
        check(main_win is not None, "the main window is titled by the meeting's topic")
        toc = window(xenv, "Table of Contents")
        check(toc is not None, "the table-of-contents window exists")
        if main_win and toc:
            if not wait_for(lambda: viewable(xenv, toc), 5):
                check(False, "the table of contents shows by itself")
                subprocess.run(["xdotool", "windowmap", toc], env=xenv)
            subprocess.run(["xdotool", "windowmove", toc, "700", "0"], env=xenv)
            time.sleep(0.5)
            # The voice, played at 3 s into the recording, reached ALSA: four
            # windows of it, 100 ms apart (on a loaded machine the player
            # may take longer to get there).
            got = wait_for(lambda: os.path.exists(play_raw), 10)
            scores = []
            if got:
                scores = wait_for(lambda: [s for s in [voice_matches(play_raw)] if len(s) >= 4], 25)
                scores = scores[0] if scores else voice_matches(play_raw)
            check(len(scores) >= 4 and sorted(scores)[len(scores) // 2] > 0.8,
                  "the played voice is the recording's tone %r" % scores)
            if got:
                os.truncate(play_raw, 0)
            before = play_times(trace(args, home))
            check(before, "playing from the start")

            # Rows 20 pixels high under the duration line and the header.
            def click_row(row):
                subprocess.run(["xdotool", "mousemove", "--window", toc, "100", str(56 + row * 20 + 4), "click",
                                "1"], env=xenv)

            # The clock runs on while the voice is checked: on a loaded
            # machine playing can have passed "Budget.ppt" (at 30 s) by now.
            # A click on "Slide 1" (at 5 s) brings it back first.
            if before and before[-1] >= 25000:
                click_row(1)
                back = wait_for(lambda: [t for t in play_times(trace(args, home))[len(before):] if t < 8000], 10)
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
            # row no faster than the time of day since the command.
            skips = sum(SKIP_MARK in t for t in trace(args, home))
            click_row(2)

            def skipped():
                got = around_skip(read_trace(args.trace_reader, home, stamped=True), skips + 1)
                return got if got and any(t >= 29500 for _, t in got[1]) else None
            got = wait_for(skipped, 60)
            walked, jumped, ahead = [], [], None
            if got:
                at, after = got
                walked = [t for _, t in after if t < 29500]
                jumped = [(when, t) for when, t in after if t >= 29500]
                ahead = (jumped[0][1] - 30000) / 1000.0 - (jumped[0][0] - at)
            check(got and not walked and ahead < 0.5,
                  "a click on a row skips there %r, %r" % ([t for _, t in jumped][:3], walked[:3]))
            # Played to the end: the times stop; the process stays.
            last = None
            end = time.time() + 40
            while time.time() < end:
                # Nothing more of the file is looked at.
                if os.path.exists(play_raw):
                    os.truncate(play_raw, 0)
                times = play_times(trace(args, home))
                if times and times[-1] >= 59800:
                    time.sleep(0.5)
                    last = len(play_times(trace(args, home)))
                    break
                time.sleep(0.2)
            check(last is not None, "played to the end %r" % play_times(trace(args, home))[-3:])
            time.sleep(2)
            check(len(play_times(trace(args, home))) == last, "playing stopped at the end")
            check(proc.poll() is None, "the player stays after the end")

        # The audio module: loaded, given the audio session and its index,
        # and the file plugin opened as its playback device.
        texts = trace(args, home)
        check(any("LoadCComponent, Audio" in t for t in texts), "the audio component is loaded")
        check(any("SetContainer" in t and "Audio" in t for t in texts), "the audio component is placed")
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
