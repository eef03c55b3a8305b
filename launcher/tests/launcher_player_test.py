#!/usr/bin/env python3
"""The shipped oxconfshell.so in the container double (oxconf_container)
launches the real rvnplay from the install folder, on a private Xvfb, three
times: on the project's meeting (player/engine/tests/fixtures/meeting.svk,
the meeting writer's container) as a saved recording, on the same meeting
served by the fake recording server (player/provider/tests/recording_peers.py,
in a user and network namespace of the test's own) as an online recording,
and on the saved recording again. Each time the player's main window comes
up and it plays (its play time moves on), the player has removed the
parameter file the launch wrote, and the container's exit notice says the
launcher's work is over. After the three launches the install folder holds no
parameter file.

usage: launcher_player_test.py --container C --library L --rvnplay P
           --trace-reader R --kdt-peer K --mcs-peer M --recording-server S
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
from host_test import IV, KEY, check, read_trace, start_xvfb, wind_up  # noqa: E402
from real_meeting_test import play_times, viewable, wait_for, window  # noqa: E402
from recording_peers import RecordingPeers, enter_namespace, playable  # noqa: E402

MEETING = os.path.join(ROOT, "player", "engine", "tests", "fixtures", "meeting.svk")
PID = re.compile(r"PID = (\d+) TID = \d+\]->StartRvn ===> achParamFileName = .*torvaparameters\.txt(\d+)$")


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def main():
    parser = argparse.ArgumentParser()
    for name in ("container", "library", "rvnplay", "trace-reader", "kdt-peer", "mcs-peer", "recording-server"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    for name in ("container", "library", "rvnplay", "trace_reader", "kdt_peer", "mcs_peer", "recording_server"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    enter_namespace()
    for tool in ("Xvfb", "xdotool", "xwininfo", "openssl"):
        if not shutil.which(tool):
            print("missing " + tool, file=sys.stderr)
            return 1

    tmp = tempfile.mkdtemp(prefix="oxplayer")
    home = os.path.join(tmp, "home")
    for sub in ("logs", "conf"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    inst = os.path.join(home, "apps", "1.0")
    os.makedirs(inst)
    os.symlink(args.rvnplay, os.path.join(inst, "rvnplay"))
    # The launcher traces (the player's pid among it) while the day's log exists.
    day_log = os.path.join(home, time.strftime("trv_audio_%Y%m%d.log"))
    os.close(os.open(day_log, os.O_WRONLY | os.O_CREAT, 0o600))
    play_raw = os.path.join(home, "play.raw")
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n' % play_raw)
    svk = os.path.join(tmp, "meeting.svk")
    with open(MEETING, "rb") as f, open(svk, "wb") as o:
        o.write(playable(f.read()))
    peers = RecordingPeers(tmp, svk, args.kdt_peer, args.mcs_peer, args.recording_server)
    peers.trust(home)

    xvfb_log = open(os.path.join(tmp, "xvfb.log"), "w")
    xvfb, display = start_xvfb("1280x800x24", xvfb_log)
    xenv = dict(os.environ, DISPLAY=display)
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)
    env.update({"DISPLAY": display, "HOME": home, "TORVA_MS_HOME": home, "TORVA_VDQ_HOME": home,
                "TORVA_TRACE_KEY": KEY, "TORVA_TRACE_IV": IV})
    # As the player tests run it (host_test.player_env).
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "intercept_tls_get_addr=0"
    root = [("HbtProductRoot", "apps"), ("HbtProductVersion", "1.0")]
    launches = [
        ("the saved meeting", root + [("recordingfile", svk)]),
        ("the online meeting", root + [("serveraddress", "127.0.0.1"), ("serverport", peers.kdt_port),
                                       ("encryptiontype", "2"), ("ticket", "TICKET"), ("randomnumber", "RANDOM"),
                                       ("siteid", "2"), ("recordid", "46")]),
        ("the saved meeting again", root + [("recordingfile", svk)]),
    ]
    players = []
    try:
        for n, (what, params) in enumerate(launches):
            seen = len(read_trace(args.trace_reader, home))
            with open(day_log) as f:
                trace_at = len(f.read())
            out_path = os.path.join(tmp, "container%d.out" % n)
            # The player holds the container's output: a file, not a pipe.
            with open(out_path, "w") as out:
                subprocess.run([args.container, args.library] + ["%s=%s" % kv for kv in params], env=env,
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=60)
            with open(out_path) as f:
                events = re.findall(r"event type=(-?\d+) param=(-?\d+)", f.read())
            check(events == [("0", "0")], "%s: the exit notice says the work is over %r" % (what, events))
            with open(day_log) as f:
                found = [PID.search(line) for line in f.read()[trace_at:].splitlines()]
            pids = [int(m.group(2)) for m in found if m]
            check(len(pids) == 1, "%s: the launcher named the player's parameter file" % what)
            if not pids:
                continue
            pid = pids[0]
            players.append(pid)

            def new_trace():
                return read_trace(args.trace_reader, home)[seen:]
            # The player's start is the longest wait on a loaded machine.
            main_win = wait_for(lambda: window(xenv, "Lumora-Weekly review"), 120)
            check(main_win is not None and wait_for(lambda: viewable(xenv, main_win), 20),
                  "%s: the player's main window is up" % what)
            moved = wait_for(lambda: [t for t in [play_times(new_trace())] if len(t) >= 2 and t[-1] > t[0]], 60)
            check(moved, "%s: it plays (play times %r)" % (what, play_times(new_trace())[-3:]))
            check(not os.path.exists(os.path.join(inst, "torvaparameters.txt%d" % pid)),
                  "%s: the player removed its parameter file" % what)
            if what == "the online meeting":
                check(peers.ticket_asked(), "the ticket request reached the KDT")
                check(any("RVNOpenFile, Online, 127.0.0.1" in t for t in new_trace()),
                      "the player opened an online recording")
            os.kill(pid, signal.SIGTERM)
            check(wait_for(lambda: gone(pid), 60), "%s: the player leaves on SIGTERM" % what)
            if os.path.exists(play_raw):
                os.truncate(play_raw, 0)
            # Its windows go with it before the next launch looks for them.
            wait_for(lambda: window(xenv, "Lumora-Weekly review") is None, 20)
        left = [f for f in os.listdir(inst) if f.startswith("torvaparameters.txt")]
        check(left == [], "no parameter file left after three launches %r" % left)
        with open(day_log) as f:
            log = f.read()
            check("StartRvn ===> execl fail" not in log and "StartRvn ===> nothing started" not in log,
                  "no launch failed")
    finally:
        for pid in players:
            if not gone(pid):
                os.kill(pid, signal.SIGKILL)
        peers.stop()
        status = wind_up(xvfb, tmp, "launcher player")
    return status


if __name__ == "__main__":
    sys.exit(main())
