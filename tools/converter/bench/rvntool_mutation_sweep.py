#!/usr/bin/env python3
"""Run by hand: seeded mutations of a small camera recording through `rvntool v`.

    tools/converter/bench/rvntool_mutation_sweep.py [--tree build/test] [--runs 300]
        [--seed 1] [--jobs 4] [--folder build/mutation-sweep]

Makes a 10 s, 160x96 encrypted camera recording with rvn_sample_recording,
then runs the tree's rvntool on `runs` mutated copies of it: bytes changed in
the data or index file, record lengths changed (to 0, 0xFFFFFFFF, a random
value, or off by a little), files cut short. Every run must either convert
something or say why not: a run that ends with status 0 and no frame, or that
dies on a signal or a sanitizer report, is a violation; its files are kept in
the folder under violations/ and the script exits with 1.

The tree must hold rvntool, its modules and rvn_sample_recording (build them
with ninja -C <tree> rvntool rvn_sample_recording).
"""
import argparse
import collections
import concurrent.futures
import glob
import os
import random
import shutil
import struct
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
HEADER = 72


def record_offsets(data):
    offsets = []
    at = HEADER
    while at + 10 <= len(data):
        offsets.append(at)
        at += 10 + struct.unpack_from("<I", data, at)[0]
    return offsets


def mutate(rng, idx, dat):
    """One mutation of the recording: (kind, idx bytes, dat bytes)."""
    idx = bytearray(idx)
    dat = bytearray(dat)
    kind = rng.choice(["dat-byte", "dat-bytes", "dat-length", "dat-cut", "idx-byte", "idx-cut"])
    if kind == "dat-byte":
        dat[rng.randrange(HEADER, len(dat))] = rng.randrange(256)
    elif kind == "dat-bytes":
        for _ in range(rng.randint(2, 16)):
            dat[rng.randrange(HEADER, len(dat))] = rng.randrange(256)
    elif kind == "dat-length":
        at = rng.choice(record_offsets(dat))
        old = struct.unpack_from("<I", dat, at)[0]
        new = rng.choice([0, 0xFFFFFFFF, rng.randrange(1 << 32), rng.randrange(len(dat)),
                          max(0, old - rng.randint(1, 16)), old + rng.randint(1, 16)])
        struct.pack_into("<I", dat, at, new)
    elif kind == "dat-cut":
        del dat[rng.randrange(HEADER, len(dat)):]
    elif kind == "idx-byte":
        idx[rng.randrange(HEADER, len(idx))] = rng.randrange(256)
    else:
        del idx[rng.randrange(HEADER, len(idx)):]
    return kind, bytes(idx), bytes(dat)


def frames_out(folder):
    frames = 0
    for off in glob.glob(os.path.join(folder, "out_*_*.off")):
        with open(off, "rb") as f:
            frames += f.read().count(b"\n")
    return frames


def run_one(tool, folder, number, kind, idx, dat, pause):
    work = os.path.join(folder, "runs", str(number))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "cam.idx"), "wb") as f:
        f.write(idx)
    with open(os.path.join(work, "cam.dat"), "wb") as f:
        f.write(dat)
    with open(os.path.join(work, "pause_time.txt"), "wb") as f:
        f.write(pause)
    done = subprocess.run([tool, "v", "cam.idx", "cam.dat", "out"], cwd=work, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=600)
    out = done.stdout.decode("latin-1")
    err = done.stderr.decode("latin-1")
    frames = frames_out(work)
    sanitizer = "ERROR: AddressSanitizer" in err or "runtime error:" in err or "LeakSanitizer" in err
    violation = None
    if done.returncode < 0 or sanitizer:
        violation = "died (status %d)%s" % (done.returncode, ", sanitizer report" if sanitizer else "")
    elif done.returncode == 0 and frames == 0:
        violation = "status 0 without a frame"
    # The last line the tool printed on standard output, for the summary.
    lines = [line for line in out.replace("\r", "\n").split("\n") if line.strip()]
    last = lines[-1] if lines else ""
    if violation:
        kept = os.path.join(folder, "violations", str(number))
        shutil.rmtree(kept, ignore_errors=True)
        shutil.copytree(work, kept)
        with open(os.path.join(kept, "stdout.txt"), "w") as f:
            f.write(out)
        with open(os.path.join(kept, "stderr.txt"), "w") as f:
            f.write(err)
    shutil.rmtree(work, ignore_errors=True)
    return number, kind, done.returncode, frames, violation, last


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tree", default=os.path.join(ROOT, "build", "test"))
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--folder", default=os.path.join(ROOT, "build", "mutation-sweep"))
    args = parser.parse_args()

    tool = os.path.join(args.tree, "out", "rvntool")
    maker = os.path.join(args.tree, "out", "rvn_sample_recording")
    for program in (tool, maker):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: ninja -C %s rvntool rvn_sample_recording" % (program, args.tree))
    folder = os.path.abspath(args.folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    os.environ.setdefault("TORVA_VDQ_HOME", home + "/")
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")

    clean = os.path.join(folder, "clean")
    os.makedirs(clean)
    subprocess.run([maker, clean, "10", "160x96"], check=True, stdout=subprocess.DEVNULL)
    reads = {}
    for name in ("cam.idx", "cam.dat", "pause_time.txt"):
        with open(os.path.join(clean, name), "rb") as f:
            reads[name] = f.read()
    _, _, status, frames, violation, _ = run_one(tool, folder, 0, "clean", reads["cam.idx"], reads["cam.dat"],
                                                 reads["pause_time.txt"])
    print("clean recording: status %d, %d frames" % (status, frames))
    if status != 0 or frames == 0 or violation:
        sys.exit("the clean recording does not convert; nothing to compare against")

    rng = random.Random(args.seed)
    jobs = []
    for number in range(1, args.runs + 1):
        kind, idx, dat = mutate(rng, reads["cam.idx"], reads["cam.dat"])
        jobs.append((number, kind, idx, dat))

    by_kind = collections.defaultdict(collections.Counter)
    no_frame = collections.Counter()
    violations = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_one, tool, folder, n, k, i, d, reads["pause_time.txt"]) for n, k, i, d in jobs]
        for future in concurrent.futures.as_completed(futures):
            number, kind, status, got, violation, last = future.result()
            by_kind[kind][status] += 1
            if got == 0:
                no_frame[status] += 1
            if violation:
                violations.append((number, kind, violation, last))

    print("runs: %d (seed %d), statuses by mutation:" % (args.runs, args.seed))
    for kind in sorted(by_kind):
        print("  %-12s %s" % (kind, ", ".join("%d: %d" % (s, c) for s, c in sorted(by_kind[kind].items()))))
    print("runs without a frame, by status: %s" %
          (", ".join("%d: %d" % (s, c) for s, c in sorted(no_frame.items())) or "none"))
    if violations:
        print("violations (files kept in %s):" % os.path.join(folder, "violations"))
        for number, kind, violation, last in sorted(violations):
            print("  run %d (%s): %s; last line: %s" % (number, kind, violation, last))
        return 1
    print("no run ended with status 0 and no frame, none died")
    return 0


if __name__ == "__main__":
    sys.exit(main())
