#!/usr/bin/env bash
# Run by hand: `rvntool a` on a VoIP recording of six senders talking at
# once (G.711 mu-law and A-law, G.722, Opus, iLBC, speech; encrypted), timed
# on one core; the conversion must run at least 100 times faster than real
# time. Then the same recording with an index that stops after its first
# minute (the data goes on) against the full index, in pairs: the cut index
# must cost at most 5 % more CPU and 10 % more peak memory.
#   tools/converter/bench/rvntool_a_bench.sh [folder] [seconds] [cpu] [runs]
# Defaults: build/bench-rvntool-a, 600 s of recording, core 1, 3 runs (the
# best run counts; as many pairs for the cut index).
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-a}
seconds=${2:-600}
cpu=${3:-1}
runs=${4:-3}
tree="$RVN_ROOT/build/release"
cut_seconds=60

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=ON -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_voip_recording

# A recording (and its cut-index twin) is made again when its length changed.
make_recording() {
    local dir=$1 index=$2
    if [ ! -f "$dir/voip_1000.dat" ] || [ "$(cat "$dir/seconds" 2>/dev/null)" != "$seconds" ]; then
        "$tree/out/rvn_voip_recording" "$dir" "$seconds" $index
        echo "$seconds" > "$dir/seconds"
    fi
}
make_recording "$out" ""
make_recording "$out-cut-index" "$cut_seconds"

# CPU time (user + system, paired.py's run_once) of the pinned runs counts:
# on a shared machine the wall time also holds the waits for the core.
RVN_BENCH_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$out" "$tree/out/rvntool" "$seconds" "$cpu" "$runs" \
    "$out-cut-index" "$cut_seconds" <<'PY'
import glob, os, statistics, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
d, tool, seconds, cpu, runs, cut, cut_seconds = sys.argv[1:8]
seconds, cpu, runs = int(seconds), int(cpu), int(runs)

def clean(folder):
    for old in glob.glob(f"{folder}/out_*.pcm"):
        os.remove(old)

def command(folder):
    return [tool, "a", f"{folder}/audiocfg.json", f"{folder}/out"]

cpus = []
for i in range(runs):
    clean(d)
    c, wall, peak = paired.run_once(command(d), f"{d}/rvntool.log", cpu)
    print(f"run {i + 1}: {c:.2f} s CPU, {wall:.2f} s wall, peak {peak:.1f} MiB")
    cpus.append(c)
pcm = glob.glob(f"{d}/out_*.pcm")[0]
produced = os.path.getsize(pcm) // 32
best = min(cpus)
speed = seconds / best
print(f"{seconds} s of recording ({produced} ms of PCM): best {best:.2f} s CPU, median "
      f"{statistics.median(cpus):.2f} s on core {cpu}: {speed:.0f}x real time")
failed = speed < 100 and "slower than 100x real time"

cut_name = "index cut at %s s" % cut_seconds
r = paired.run_pairs((cut_name, f"{cut}/rvntool.log", command(cut)),
                     ("full index", f"{d}/rvntool.log", command(d)), runs, cpu,
                     before_each=lambda name: clean(cut if name == cut_name else d))
print(paired.describe(cut_name, "full index", r))
cut_pcm = glob.glob(f"{cut}/out_*.pcm")[0]
if os.path.getsize(cut_pcm) != os.path.getsize(pcm):
    failed = "the cut index gave an output of another length"
elif r["median"] > 1.05:
    failed = "the cut index costs more than 5 % more CPU"
elif r["a_rss"] > 1.10 * r["b_rss"]:
    failed = "the cut index takes more than 10 % more memory"
if failed:
    sys.exit(failed)
PY
