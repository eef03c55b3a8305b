#!/usr/bin/env bash
# Run by hand: how `rvntool a` grows with its input, timed on one core.
#   tools/converter/bench/rvntool_a_scale_bench.sh [folder] [cpu] [runs]
# Defaults: build/bench-rvntool-a-scale, core 1, 2 runs (the best counts).
# Four series, made by rvn_voip_recording (encrypted, as the tests write them):
# - SESSIONS (default "10 100 1000"): that many VoIP session files one after
#   another, 3 s of one mu-law sender each;
# - LENGTHS (default "600 1800 7200" seconds): one recording of six senders
#   talking at once (mu-law, A-law, G.722, Opus, iLBC, speech);
# - SENDERS (default "6 24 96"): that many senders, a session file each, in
#   three groups that talk 60 s each of 120 s, two groups at once (so 64 of
#   96 at most, the converter's limit);
# - TALKING (default "50 100 200 1000"): that many session files of one
#   mu-law sender talking 10 s each, 24 of them at any time.
# Each run must end with status 0 and an output as long as its recording
# (else the script fails: it timed no work). The script fails when the CPU
# time a session or a second of recording costs grows along a series (the
# cost per unit from the second to the third case more than 1.5 times that
# from the first to the second), when a sender-minute (a minute of one
# sender's audio) costs more than 1.5 times the CPU time it costs in the
# smallest case of the SENDERS or the TALKING series, or when a case's peak
# memory is more than 10 % above its series' first (the first two series).
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-a-scale}
cpu=${2:-1}
runs=${3:-2}
sessions=${SESSIONS:-10 100 1000}
lengths=${LENGTHS:-600 1800 7200}
senders=${SENDERS:-6 24 96}
talking=${TALKING:-50 100 200 1000}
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
for n in $senders; do make_input "$out/senders-$n" "senders=$n 120" "senders=$n" 120; done
for n in $talking; do make_input "$out/talking-$n" "sessions=$n 10 24" "sessions=$n" 10 24; done

RVN_BENCH_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$out" "$tree/out/rvntool" "$cpu" "$runs" \
    "$sessions" "$lengths" "$senders" "$talking" <<'PY'
import glob, os, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
out, tool, cpu, runs, sessions, lengths, senders, talking = sys.argv[1:9]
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

def per_sender_minute(name, cases):
    """cases: (label, sender-minutes, folder, recording ms)."""
    costs = []
    for label, minutes, folder, ms in cases:
        c, peak = measure(folder, ms)
        costs.append(c / minutes)
        print(f"{name} {label}: {c:.2f} s CPU, {minutes:.1f} sender-minutes, "
              f"{1000 * c / minutes:.1f} ms a sender-minute, peak {peak:.1f} MiB")
    growth = max(costs) / costs[0]
    print(f"{name}: the dearest sender-minute costs {growth:.2f} times that of the smallest case")
    if growth > 1.5:
        failed.append(f"{name}: a sender-minute costs {growth:.2f} times that of the smallest case")

# Each sender talks half of the 120 s; each session's sender 10 s, a session
# starting every 10 s / 24.
per_sender_minute("senders", [(f"{n} senders", int(n) * 60 / 60, f"{out}/senders-{n}", 120000)
                              for n in senders.split()])
per_sender_minute("sessions talking", [(f"{n} sessions", int(n) * 10 / 60, f"{out}/talking-{n}",
                                        (int(n) - 1) * (10000 // 24) + 10000) for n in talking.split()])
if failed:
    sys.exit("; ".join(failed))
PY
