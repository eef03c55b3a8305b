#!/usr/bin/env bash
# Run by hand: peak memory of `rvntool v` on 640x360 camera recordings of
# 60 s, 600 s and 1800 s, clean and with 1 % of the packets lost. The peak
# should not grow with the length of the recording nor with the loss.
#   tools/converter/bench/rvntool_v_memory.sh [folder] [lengths]
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-v-memory}
lengths=${2:-"60 600 1800"}
tree="$RVN_ROOT/build/release"

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=OFF -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_sample_recording mvxclient \
    gormdec gormenc gormvp extractor

# Runs rvntool with its output in a log; prints its wall seconds and peak
# resident memory in MiB.
measure() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
log, cmd = sys.argv[1], sys.argv[2:]
start = time.monotonic()
with open(log, "wb") as out:
    rc = subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT).returncode
wall = time.monotonic() - start
if rc != 0:
    sys.exit(f"{cmd[0]} failed ({rc}); see {log}")
print(f"{wall:.1f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024:.1f}")
PY
}

printf '%-8s %-6s %8s %8s %12s %10s\n' length loss frames out "peak MiB" "wall s"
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
        read -r wall rss < <(measure "$dir/rvntool.log" "$tree/out/rvntool" v "$dir/cam.idx" "$dir/cam.dat" \
            "$dir/conv/camera")
        frames=$(grep -o '[0-9]* frames' "$dir/recording.txt" | cut -d' ' -f1)
        written=$(cat "$dir"/conv/camera_*.off | wc -l)
        printf '%-8s %-6s %8s %8s %12s %10s\n' "${seconds}s" "$loss%" "$frames" "$written" "$rss" "$wall"
    done
done
