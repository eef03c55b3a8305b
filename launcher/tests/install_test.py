#!/usr/bin/env python3
"""The launcher README's "Installing the player beside it" as a newcomer
follows it: its install command and its example, run as they stand in a
temporary HOME without a display, the test tree standing for build/player
(built already: the README's build steps are left out) and the project's
meeting for the demo meeting. The launcher starts rvnplay from ~/.torva/:
the container's notice says the launcher's work is over, the player took its
parameter file and plays without windows. Then the player's framework
library is moved away, as a copy of rvnplay alone would have it: the same
launch ends in the same notice, and the player takes its file and ends.

usage: install_test.py --tree TREE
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
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "player", "provider", "tests"))
sys.path.insert(0, os.path.join(ROOT, "player", "framework", "tests"))
sys.path.insert(0, HERE)
from launcher_player_test import MEETING, PID, gone  # noqa: E402
from real_meeting_test import wait_for  # noqa: E402
from recording_peers import playable  # noqa: E402

README = os.path.join(ROOT, "launcher", "README.md")
EVENT = re.compile(r"event type=(-?\d+) param=(-?\d+)")
failed = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failed.append(what)
    return ok


def readme_commands():
    """The install command and the example of the README's section, each a
    list of shell lines (continuations joined), build steps left out."""
    with open(README) as f:
        text = f.read()
    section = text.split("## Installing the player beside it", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```\n(.*?)```", section, re.S)
    commands = []
    for block in blocks:
        lines = []
        for line in block.replace("\\\n", " ").splitlines():
            line = line.split("  #", 1)[0].strip()
            # What the test tree has done already: the build.
            if line and not line.startswith(("scripts/", "cmake ")):
                lines.append(line)
        commands.append(lines)
    return commands


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True)
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    commands = readme_commands()
    if not check(len(commands) == 2 and all(commands), "the README shows an install command and an example"):
        return 1
    install, example = commands
    check(any("build/player/out" in line and "~/.torva/" in line for line in install),
          "the install command puts build/player/out in ~/.torva/: %r" % install)
    check(any("recordingfile=" in line for line in example), "the example opens a saved recording: %r" % example)

    tmp = tempfile.mkdtemp(prefix="oxinstall")
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    # The launcher traces (the player's pid among it) while the day's log exists.
    day_log = os.path.join(home, time.strftime("trv_audio_%Y%m%d.log"))
    os.close(os.open(day_log, os.O_WRONLY | os.O_CREAT, 0o600))
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write('pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "raw"\n}\n'
                % os.path.join(home, "play.raw"))
    svk = os.path.join(tmp, "meeting.svk")
    with open(MEETING, "rb") as f, open(svk, "wb") as o:
        o.write(playable(f.read()))
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("LD_LIBRARY_PATH", None)
    env.pop("RVNPLAY_FRAMEWORK", None)
    env.update({"HOME": home, "TORVA_MS_HOME": home, "TORVA_VDQ_HOME": home})
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0:intercept_tls_get_addr=0"

    def shell(lines, out_path):
        text = "\n".join(lines).replace("build/player", tree).replace("$PWD/build/demo-player/meeting.svk", svk)
        # The player holds the container's output: a file, not a pipe.
        with open(out_path, "w") as out:
            proc = subprocess.run(["bash", "-euc", text], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, timeout=120)
        with open(out_path) as f:
            return proc.returncode, f.read()

    def launch(n):
        with open(day_log) as f:
            trace_at = len(f.read())
        out_path = os.path.join(tmp, "launch%d.out" % n)
        status, out = shell(example, out_path)
        with open(day_log) as f:
            pids = [int(m.group(2)) for m in (PID.search(l) for l in f.read()[trace_at:].splitlines()) if m]
        return status, EVENT.findall(out), pids, out_path

    players = []
    try:
        status, out = shell(install, os.path.join(tmp, "install.out"))
        inst = os.path.join(home, ".torva")
        check(status == 0 and os.path.exists(os.path.join(inst, "rvnplay")) and
              os.path.exists(os.path.join(inst, "libplayerframe.so")),
              "the install command put the player and its framework in ~/.torva/ (%s)" % out.strip()[-200:])

        status, events, pids, out_path = launch(1)
        check(status == 0 and events == [("0", "0")], "the example's launch: the notice says the work is over %r"
              % events)
        if check(len(pids) == 1, "the launcher named the player's parameter file"):
            pid = pids[0]
            players.append(pid)
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                argv = f.read().split(b"\0")
            check(argv[:2] == [b"rvnplay", b"--online"], "the player runs: %r" % argv[:2])
            check(not os.path.exists(os.path.join(inst, "torvaparameters.txt%d" % pid)),
                  "the player took its parameter file")

            def playing():
                with open(out_path) as f:
                    return "rvnplay: no display, running without windows until the recording's end" in f.read()
            check(wait_for(playing, 120), "it plays the meeting without windows")
            os.kill(pid, signal.SIGTERM)
            check(wait_for(lambda: gone(pid), 60), "the player leaves on SIGTERM")

        os.rename(os.path.join(inst, "libplayerframe.so"), os.path.join(tmp, "libplayerframe.so"))
        status, events, pids, _ = launch(2)
        check(events == [("0", "0")], "without its framework the notice is the same %r" % events)
        if check(len(pids) == 1, "the player was executed"):
            players.append(pids[0])
            check(wait_for(lambda: gone(pids[0]), 60), "the player without its framework ends")
        left = [f for f in os.listdir(inst) if f.startswith("torvaparameters.txt")]
        check(left == [], "it took its parameter file before it found it cannot play %r" % left)
    finally:
        for pid in players:
            if not gone(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(tmp, ignore_errors=True)
    print("install_test: %s" % ("all passed" if not failed else "%d failed" % len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
