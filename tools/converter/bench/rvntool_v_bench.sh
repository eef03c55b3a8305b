#!/usr/bin/env bash
# Run by hand: the CPU time of `rvntool v` against its matched floor,
# rvn_codec_floor (the same codec libraries with the tool's encoder settings
# and nothing else; on a clean recording its stream is the tool's ".avc" byte
# for byte, which is checked), and against rvn_codec_loop (the tool's own codec
# modules in a bare loop, with LOOP=1).
#   tools/converter/bench/rvntool_v_bench.sh [folder] [pairs] [cpu]
# Every run is pinned to one core (default 1), the programs alternate which
# goes first, and the median of the pairs' ratios is reported with its spread
# (paired.py). The cases are "seconds size loss%" lines, by default those
# below; CASES="60 640x360 0" picks others. TOOL_DIR=<folder> times the
# rvntool of another build (a copy of its out/ folder, with the modules
# beside it) against this tree's floor. The script ends 1 when on a clean
# recording the floor's stream is not the tool's: the floor would not be
# matched.
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-v}
pairs=${2:-5}
cpu=${3:-1}
tree="$RVN_ROOT/build/release"
cases=${CASES:-"10 640x360 0
60 640x360 0
60 640x360 1
600 640x360 0
600 640x360 1
60 1280x720 0
60 1280x720 1"}

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=ON -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_sample_recording rvn_codec_floor rvn_codec_loop \
    mvxclient gormdec gormenc gormvp extractor

bin="$tree/out"
tool_dir=${TOOL_DIR:-$bin}
here=$(cd "$(dirname "$0")" && pwd)
failed=0
while read -r seconds size loss; do
    [ -n "$seconds" ] || continue
    dir="$out/${seconds}s-$size-loss$loss"
    width=${size%x*} height=${size#*x}
    if [ ! -f "$dir/cam.dat" ] || [ ! -f "$dir/sample.h264" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        "$bin/rvn_sample_recording" "$dir" "$seconds" keep-h264 "loss=$loss" "$size" >"$dir/recording.txt"
        # A pause interval would drop frames from the tool's run only: both
        # programs must see every frame.
        rm -f "$dir/pause_time.txt"
    fi
    echo "== ${seconds} s ${size}, ${loss} % loss"
    rm -rf "$dir/conv" && mkdir -p "$dir/conv"
    "$tool_dir/rvntool" v "$dir/cam.idx" "$dir/cam.dat" "$dir/conv/camera" >"$dir/rvntool.log" 2>&1
    "$bin/rvn_codec_floor" "$dir/sample.h264" "$width" "$height" "$dir/floor.264" >"$dir/floor.log"
    pairs_out=$(find "$dir/conv" -name 'camera_*.avc' | wc -l)
    if [ "$loss" = 0 ]; then
        if [ "$pairs_out" = 1 ] && cmp -s "$dir"/conv/camera_*.avc "$dir/floor.264"; then
            echo "the floor's stream is the tool's .avc byte for byte"
        else
            echo "FAIL: the floor's stream differs from the tool's .avc (${pairs_out} output pairs)"
            failed=1
        fi
    fi
    # The floor decodes the recorded stream whole; with loss the tool decodes
    # a little less (what arrived) and conceals the rest.
    RVN_BENCH_DIR="$here" LOOP="${LOOP:-0}" python3 - "$dir" "$bin" "$width" "$height" "$pairs" "$cpu" \
        "$tool_dir" <<'PY'
import os, shutil, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
d, b, w, h, pairs, cpu, t = sys.argv[1:]
tool = ("rvntool v", f"{d}/rvntool.log", [f"{t}/rvntool", "v", f"{d}/cam.idx", f"{d}/cam.dat", f"{d}/conv/camera"])
floor = ("floor", f"{d}/floor.log", [f"{b}/rvn_codec_floor", f"{d}/sample.h264", w, h])
loop = ("codec loop", f"{d}/loop.log", [f"{b}/rvn_codec_loop", f"{d}/sample.h264", w, h])
def fresh(name):
    if name == "rvntool v":
        shutil.rmtree(f"{d}/conv", ignore_errors=True)
        os.makedirs(f"{d}/conv")
r = paired.run_pairs(tool, floor, int(pairs), int(cpu), fresh)
print(paired.describe("rvntool v", "floor", r))
if os.environ.get("LOOP") == "1":
    r = paired.run_pairs(tool, loop, int(pairs), int(cpu), fresh)
    print(paired.describe("rvntool v", "codec loop", r))
PY
done <<<"$cases"
exit $failed
