#!/usr/bin/env bash
# Run by hand: peak memory of `rvntool v` on 640x360 camera recordings of
# 60 s, 600 s, 1800 s and 7200 s, clean and with 1 % of the packets lost (the
# two-hour recordings take some minutes to make and to convert). The peak
# should not grow with the length of the recording: the last lines give how
# far apart the peaks of each loss lie, and the script fails when they lie
# more than 10 % apart.
#   tools/converter/bench/rvntool_v_memory.sh [folder] [lengths] [cpu]
# Each run is pinned to one core (default 1). TOOL_DIR=<folder> runs the
# rvntool of another build (a copy of its out/ folder, with the modules
# beside it), to compare before and after a change.
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-v-memory}
lengths=${2:-"60 600 1800 7200"}
cpu=${3:-1}
tree="$RVN_ROOT/build/release"
here=$(cd "$(dirname "$0")" && pwd)
tool=${TOOL_DIR:-$tree/out}/rvntool

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=ON -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_sample_recording mvxclient \
    gormdec gormenc gormvp extractor

# Runs rvntool with its output in a log; prints its wall seconds and peak
# resident memory in MiB.
measure() {
    RVN_BENCH_DIR="$here" python3 - "$@" <<'PY'
import os, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
cpu, wall, peak = paired.run_once(sys.argv[3:], sys.argv[2], int(sys.argv[1]))
print(f"{wall:.1f} {peak:.1f}")
PY
}

printf '%-8s %-6s %8s %8s %12s %10s\n' length loss frames out "peak MiB" "wall s"
declare -A lowest highest
for seconds in $lengths; do
    for loss in 0 1; do
        dir="$out/${seconds}s-loss$loss"
        # A recording made by an earlier run is used again.
        if [ ! -f "$dir/cam.dat" ]; then
            rm -rf "$dir"
            mkdir -p "$dir"
            "$tree/out/rvn_sample_recording" "$dir" "$seconds" "loss=$loss" >"$dir/recording.txt"
            # Every frame of the recording goes through the converter.
            rm -f "$dir/pause_time.txt"
        fi
        rm -rf "$dir/conv" && mkdir -p "$dir/conv"
        read -r wall rss < <(measure "$cpu" "$dir/rvntool.log" "$tool" v "$dir/cam.idx" "$dir/cam.dat" \
            "$dir/conv/camera")
        frames=$(grep -o '[0-9]* frames' "$dir/recording.txt" | cut -d' ' -f1)
        written=$(cat "$dir"/conv/camera_*.off | wc -l)
        printf '%-8s %-6s %8s %8s %12s %10s\n' "${seconds}s" "$loss%" "$frames" "$written" "$rss" "$wall"
        lowest[$loss]=$(python3 -c "print(min(float('${lowest[$loss]:-$rss}'), $rss))")
        highest[$loss]=$(python3 -c "print(max(float('${highest[$loss]:-$rss}'), $rss))")
    done
done
failed=0
for loss in 0 1; do
    python3 -c "
import sys
above = 100 * (${highest[$loss]} / ${lowest[$loss]} - 1)
print(f'$loss % loss: the highest peak lies {above:.1f} % above the lowest')
sys.exit(1 if above > 10 else 0)" || failed=1
done
exit $failed
