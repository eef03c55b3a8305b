#!/usr/bin/env python3
"""Paired timing of two commands, shared by the hand-run benchmarks of rvntool.

Both commands run pinned to one core (taskset), alternating which goes first,
each pair close together in time, so that a change in the machine's load
touches both runs of a pair alike. The figure is the median of the pairs'
CPU-time ratios (user + system of the child, threads included), with the
lowest and highest ratio as its spread; the peak resident memory of each
command is reported too.

    paired.py --pairs N --cpu C --a NAME LOG -- CMD... --b NAME LOG -- CMD...

is the command-line form; the benchmarks import run_pairs() instead.
"""
import os
import statistics
import subprocess
import sys
import time


# GNU time reports the peak of the program alone: a process forked from this
# script and then turned into the program would count the script's own
# memory as its peak.
GNU_TIME = "/usr/bin/time"


def run_once(cmd, log, cpu):
    """Runs cmd pinned to cpu with its output in log: (cpu s, wall s, peak MiB)."""
    if not os.access(GNU_TIME, os.X_OK):
        sys.exit(f"{GNU_TIME} is needed (Debian package time)")
    peak_file = log + ".peak"
    wrapped = [GNU_TIME, "-f", "%M", "-o", peak_file, "taskset", "-c", str(cpu)] + list(cmd)
    start = time.monotonic()
    with open(log, "wb") as out:
        proc = subprocess.Popen(wrapped, stdout=out, stderr=subprocess.STDOUT)
        # wait4 gives this child's usage, its own child (the program) included.
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({proc.returncode}); see {log}")
    with open(peak_file) as f:
        peak_kib = int(f.read().split()[-1])
    return usage.ru_utime + usage.ru_stime, wall, peak_kib / 1024.0


def run_pairs(a, b, pairs, cpu, before_each=None):
    """a and b are (name, log, cmd). Returns a dict of the figures."""
    ratios, a_cpu, b_cpu, a_rss, b_rss = [], [], [], [], []
    for i in range(pairs):
        order = (a, b) if i % 2 == 0 else (b, a)
        got = {}
        for name, log, cmd in order:
            if before_each:
                before_each(name)
            got[name] = run_once(cmd, log, cpu)
        ca, cb = got[a[0]][0], got[b[0]][0]
        a_cpu.append(ca)
        b_cpu.append(cb)
        a_rss.append(got[a[0]][2])
        b_rss.append(got[b[0]][2])
        ratios.append(ca / cb if cb > 0 else float("inf"))
    return {
        "median": statistics.median(ratios),
        "low": min(ratios),
        "high": max(ratios),
        "a_cpu": statistics.median(a_cpu),
        "b_cpu": statistics.median(b_cpu),
        "a_rss": max(a_rss),
        "b_rss": max(b_rss),
        "pairs": pairs,
    }


def describe(a_name, b_name, r):
    return (f"{a_name} / {b_name}: median {r['median']:.3f} (spread {r['low']:.3f}-{r['high']:.3f}, "
            f"{r['pairs']} pairs); cpu {r['a_cpu']:.3f} s / {r['b_cpu']:.3f} s; "
            f"peak {r['a_rss']:.1f} MiB / {r['b_rss']:.1f} MiB")


def main(argv):
    pairs, cpu, sides = 5, 0, []
    i = 0
    while i < len(argv):
        if argv[i] == "--pairs":
            pairs = int(argv[i + 1])
            i += 2
        elif argv[i] == "--cpu":
            cpu = int(argv[i + 1])
            i += 2
        elif argv[i] in ("--a", "--b"):
            name, log = argv[i + 1], argv[i + 2]
            if argv[i + 3] != "--":
                sys.exit("expected -- before the command")
            j = i + 4
            while j < len(argv) and argv[j] not in ("--a", "--b"):
                j += 1
            sides.append((name, log, argv[i + 4:j]))
            i = j
        else:
            sys.exit(f"unknown argument {argv[i]}")
    if len(sides) != 2:
        sys.exit(__doc__)
    r = run_pairs(sides[0], sides[1], pairs, cpu)
    print(describe(sides[0][0], sides[1][0], r))


if __name__ == "__main__":
    main(sys.argv[1:])
