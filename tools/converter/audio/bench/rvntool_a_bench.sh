#!/usr/bin/env bash
# Run by hand: `rvntool a` on a VoIP recording of six senders talking at
# once (G.711 mu-law and A-law, G.722, Opus, iLBC, speech; encrypted), timed
# on one core; the conversion must run at least 100 times faster than real
# time.
#   tools/converter/audio/bench/rvntool_a_bench.sh [folder] [seconds] [cpu] [runs]
# Defaults: build/bench-rvntool-a, 600 s of recording, core 1, 3 runs (the
# best run counts).
set -euo pipefail
source "$(cd "$(dirname "$0")/../../../.." && pwd)/scripts/lib.sh"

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

best=""
for ((i = 1; i <= runs; ++i)); do
    rm -f "$out"/out_*.pcm
    start=$(date +%s.%N)
    taskset -c "$cpu" "$tree/out/rvntool" a "$out/audiocfg.json" "$out/out" >"$out/rvntool.log" 2>&1
    end=$(date +%s.%N)
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    echo "run $i: $(printf '%.2f' "$elapsed") s"
    if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
        best=$elapsed
    fi
done
pcm=$(ls "$out"/out_*.pcm)
produced=$(( $(stat -c %s "$pcm") / 32 ))
speed=$(awk -v s="$seconds" -v b="$best" 'BEGIN { print s / b }')
printf '%d s of recording (%d ms of PCM) in %.2f s on core %s: %.0fx real time\n' \
    "$seconds" "$produced" "$best" "$cpu" "$speed"
if awk -v v="$speed" 'BEGIN { exit !(v < 100) }'; then
    echo "slower than 100x real time" >&2
    exit 1
fi
