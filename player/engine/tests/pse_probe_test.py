#!/usr/bin/env python3
"""The engine module as the framework loads it, against the fake provider:
each provider script gives a fixed transcript of what reaches the
framework's sink and the provider (download progress lines left out)."""
import argparse
import concurrent.futures
import os
import subprocess
import sys

# The lines every run begins with, up to the open.
HEAD = ["instance made, again same", "bind foreign 1", "bind without outs 1", "bind 0", "pfw conn 3001",
        "feeder join 127.0.0.1 0 type 2 ticket 544b", "open 0"]
# And ends with: another handle deletes nothing; the engine unloads the
# provider, destroying it before its clean-up.
# A deleted handle binds nothing; a new instance binds, and unloads its own
# provider when deleted.
TAIL = ["still same", "feeder destroy", "feeder cleanup", "deleted", "bind deleted 1", "new again made, bind 0",
        "feeder destroy", "feeder cleanup"]

# One script action per tick; the status queue drains on ticks 0, 10, ...
# The third item is the number of ticks a run lasts.
CASES = [
    ("codes that report without closing", "status 0;status 3002;status 3051;status 4005;status 65003;"
     "status 65005;proxy 3 proxy asks", "12",
     ["pfw error 0", "pfw proxy 3 proxy asks", "pfw error 5", "pfw error 21", "pfw error 105"]),
    ("record version too new", "status 1003", "3", ["pfw error 158", "pfw conn 3003"]),
    ("3003 reports 6 and closes", "status 3003", "3", ["pfw error 6", "pfw conn 3003"]),
    ("joined: loading, init request", "join 0", "3",
     ["pfw conn 3002", "pfw data 4001 0", "feeder download 010100"]),
    ("join failed closes", "join 1", "3", ["pfw conn 3003"]),
]


def run(args, script, local="0", ticks="3"):
    env = dict(os.environ, FAKE_FEEDER_SCRIPT=script, FAKE_FEEDER_STDOUT="1")
    out = subprocess.run([args.probe, args.feeder, args.engine, local, ticks],
                         env=env, capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        raise SystemExit("probe failed (%d): %s" % (out.returncode, out.stderr))
    return [line for line in out.stdout.splitlines()
            if not line.startswith("pfw data 4004") and line != "feeder create"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--feeder", required=True)
    parser.add_argument("--engine", required=True)
    args = parser.parse_args()
    runs = [(name, (script, "0", ms), HEAD + body + TAIL) for name, script, ms, body in CASES]
    # A saved recording: the init request goes as a play request, and no
    # download progress is reported since everything counts as downloaded.
    runs.append(("saved recording", ("join 0", "1", "3"),
                 HEAD[:5] + ["feeder join 127.0.0.1 1 type 2 ticket 544b", "open 0", "pfw conn 3002",
                             "pfw data 4001 0", "feeder play 010100"] + TAIL))
    # All init data delivered: without the conference information the
    # parser does not have yet, the engine says so in a problem text (its
    # 120 bytes as class 100, code 5009) and reports 4006 as 106.
    runs.append(("init data without conference information", ("join 0;data 01", "1", "12"),
                 HEAD[:5] + ["feeder join 127.0.0.1 1 type 2 ticket 544b", "open 0", "pfw conn 3002",
                             "pfw data 4001 0", "feeder play 010100", "pfw init 100 5009 120",
                             "pfw error 106"] + TAIL))
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = [(name, want, pool.submit(run, args, *params)) for name, params, want in runs]
        for name, want, future in results:
            got = future.result()
            if got != want:
                failures += 1
                print("%s:\n  want %s\n  got  %s" % (name, want, got))
    print("%d of %d runs differ" % (failures, len(runs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
