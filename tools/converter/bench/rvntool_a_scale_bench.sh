#!/usr/bin/env bash
# Run by hand: how `rvntool a` grows with its input, timed on one core.
#   tools/converter/bench/rvntool_a_scale_bench.sh [folder] [cpu] [runs]
# Defaults: build/bench-rvntool-a-scale, core 1, 2 runs (the best counts).
# Two series, made by rvn_voip_recording (encrypted, as the tests write them):
# - SESSIONS (default "10 100 1000"): that many VoIP session files one after
#   another, 3 s of one mu-law sender each;
# - LENGTHS (default "600 1800 7200" seconds): one recording of six senders
#   talking at once (mu-law, A-law, G.722, Opus, iLBC, speech).
# Each run must end with status 0 and an output as long as its recording
# (else the script fails: it timed no work). The script fails when the CPU
# time a session or a second of recording costs grows along a series (the
# cost per unit from the second to the third case more than 1.5 times that
# from the first to the second) or when a case's peak memory is more than
# 10 % above the series' first.
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-a-scale}
cpu=${2:-1}
runs=${3:-2}
sessions=${SESSIONS:-10 100 1000}
lengths=${LENGTHS:-600 1800 7200}
tree="$RVN_ROOT/build/release"

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=ON -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_voip_recording

# An input is made again when what it was made with changed.
make_input() {
    local dir=$1 stamp=$2
    shift 2
    if [ "$(cat "$dir/made" 2>/dev/null)" != "$stamp" ]; then
        rm -rf "$dir"
        "$tree/out/rvn_voip_recording" "$dir" "$@" >/dev/null
        echo "$stamp" > "$dir/made"
    fi
}
for n in $sessions; do make_input "$out/sessions-$n" "sessions=$n 3" "sessions=$n" 3; done
for s in $lengths; do make_input "$out/length-$s" "$s" "$s"; done

RVN_BENCH_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$out" "$tree/out/rvntool" "$cpu" "$runs" \
    "$sessions" "$lengths" <<'PY'
import glob, os, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
out, tool, cpu, runs, sessions, lengths = sys.argv[1:7]
cpu, runs = int(cpu), int(runs)

def measure(folder, recording_ms):
    """Best CPU time of the runs and the highest peak memory."""
    best, peak = None, 0.0
    for _ in range(runs):
        for old in glob.glob(f"{folder}/out_*.pcm"):
            os.remove(old)
        c, wall, rss = paired.run_once([tool, "a", f"{folder}/audiocfg.json", f"{folder}/out"],
                                       f"{folder}/rvntool.log", cpu)
        pcm = glob.glob(f"{folder}/out_*.pcm")
        if len(pcm) != 1 or os.path.getsize(pcm[0]) != recording_ms * 32:
            sys.exit(f"{folder}: no output of {recording_ms} ms; the run timed no work (see rvntool.log)")
        best = c if best is None else min(best, c)
        peak = max(peak, rss)
    return best, peak

failed = []

def series(name, unit, cases):
    """cases: (label, units, folder, recording ms)."""
    figures = []
    for label, units, folder, ms in cases:
        c, peak = measure(folder, ms)
        figures.append((label, units, c, peak))
        print(f"{name} {label}: {c:.2f} s CPU ({1000 * c / units:.2f} ms a {unit}), peak {peak:.1f} MiB")
    if len(figures) >= 3:
        (_, u0, c0, _), (_, u1, c1, _), (_, u2, c2, _) = figures[:3]
        first = (c1 - c0) / (u1 - u0)
        second = (c2 - c1) / (u2 - u1)
        print(f"{name}: {1000 * first:.3f} then {1000 * second:.3f} ms CPU for each further {unit}")
        if second > 1.5 * max(first, 1e-6):
            failed.append(f"{name}: the cost of a {unit} grows with the input")
    base = figures[0][3]
    for label, _, _, peak in figures[1:]:
        if peak > 1.10 * base:
            failed.append(f"{name} {label}: peak memory {peak:.1f} MiB, more than 10 % above {base:.1f} MiB")

series("session files", "session",
       [(f"{n} files", int(n), f"{out}/sessions-{n}", int(n) * 3000) for n in sessions.split()])
series("one recording", "second",
       [(f"{s} s", int(s), f"{out}/length-{s}", int(s) * 1000) for s in lengths.split()])
if failed:
    sys.exit("; ".join(failed))
PY
