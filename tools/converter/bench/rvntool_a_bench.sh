#!/usr/bin/env bash
# Run by hand: `rvntool a` on a VoIP recording of six senders talking at
# once (G.711 mu-law and A-law, G.722, Opus, iLBC, speech; encrypted), timed
# on one core; the conversion must run at least 100 times faster than real
# time.
#   tools/converter/bench/rvntool_a_bench.sh [folder] [seconds] [cpu] [runs]
# Defaults: build/bench-rvntool-a, 600 s of recording, core 1, 3 runs (the
# best run counts).
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-a}
seconds=${2:-600}
cpu=${3:-1}
runs=${4:-3}
tree="$RVN_ROOT/build/release"

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=ON -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_voip_recording

mkdir -p "$out"
if [ ! -f "$out/voip_1000.dat" ] || [ "$(cat "$out/seconds" 2>/dev/null)" != "$seconds" ]; then
    "$tree/out/rvn_voip_recording" "$out" "$seconds"
    echo "$seconds" > "$out/seconds"
fi

# CPU time (user + system, paired.py's run_once) of the pinned runs counts:
# on a shared machine the wall time also holds the waits for the core.
rm -f "$out"/out_*.pcm
RVN_BENCH_DIR="$(cd "$(dirname "$0")" && pwd)" python3 - "$out" "$tree/out/rvntool" "$seconds" "$cpu" "$runs" <<'PY'
import glob, os, statistics, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
d, tool, seconds, cpu, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
cpus = []
for i in range(runs):
    for old in glob.glob(f"{d}/out_*.pcm"):
        os.remove(old)
    c, wall, peak = paired.run_once([tool, "a", f"{d}/audiocfg.json", f"{d}/out"], f"{d}/rvntool.log", cpu)
    print(f"run {i + 1}: {c:.2f} s CPU, {wall:.2f} s wall, peak {peak:.1f} MiB")
    cpus.append(c)
pcm = glob.glob(f"{d}/out_*.pcm")[0]
produced = os.path.getsize(pcm) // 32
best = min(cpus)
speed = seconds / best
print(f"{seconds} s of recording ({produced} ms of PCM): best {best:.2f} s CPU, median "
      f"{statistics.median(cpus):.2f} s on core {cpu}: {speed:.0f}x real time")
if speed < 100:
    sys.exit("slower than 100x real time")
PY
