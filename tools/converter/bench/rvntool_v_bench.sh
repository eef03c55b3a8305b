#!/usr/bin/env bash
# Run by hand: times `rvntool v` on a 640x360 camera recording (10 minutes by
# default) against rvn_codec_loop, which decodes, scales and encodes the same
# frames with the same codec modules and nothing else, and prints the ratio.
#   tools/converter/bench/rvntool_v_bench.sh [folder] [seconds] [runs]
# Each program runs `runs` times (default 3), alternating; the best wall and
# CPU times of each are compared, so that one disturbed run does not decide.
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-v}
seconds=${2:-600}
runs=${3:-3}
tree="$RVN_ROOT/build/release"

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=OFF -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool rvn_sample_recording rvn_codec_loop mvxclient \
    gormdec gormenc gormvp extractor

rm -rf "$out"
mkdir -p "$out"
echo "== making a ${seconds} s recording in $out"
"$tree/out/rvn_sample_recording" "$out" "$seconds" keep-h264
# A pause interval would drop frames from the converter's run only; both
# programs must see every frame.
rm -f "$out/pause_time.txt"

# Runs a program with its output in a log and prints its wall and CPU seconds
# (user + system, threads included). On a busy machine the CPU time is the
# steadier figure; both are reported.
measure() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
log, cmd = sys.argv[1], sys.argv[2:]
start = time.monotonic()
with open(log, "wb") as out:
    rc = subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT).returncode
wall = time.monotonic() - start
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
if rc != 0:
    sys.exit(f"{cmd[0]} failed ({rc}); see {log}")
print(f"{wall:.3f} {ru.ru_utime + ru.ru_stime:.3f}")
PY
}

tool_wall=() tool_cpu=() loop_wall=() loop_cpu=()
for ((i = 1; i <= runs; ++i)); do
    rm -rf "$out/conv"
    mkdir -p "$out/conv"
    read -r w c < <(measure "$out/rvntool.log" "$tree/out/rvntool" v "$out/cam.idx" "$out/cam.dat" "$out/conv/camera")
    tool_wall+=("$w") tool_cpu+=("$c")
    read -r w c < <(measure "$out/loop.log" "$tree/out/rvn_codec_loop" "$out/sample.h264" 640 360)
    loop_wall+=("$w") loop_cpu+=("$c")
    echo "run $i: rvntool v ${tool_wall[-1]} s (cpu ${tool_cpu[-1]} s), rvn_codec_loop ${loop_wall[-1]} s (cpu ${loop_cpu[-1]} s)"
done

frames=$(cat "$out"/conv/camera_*.off | wc -l)
pairs=$(find "$out/conv" -name 'camera_*.avc' | wc -l)
echo "rvntool v: ${frames} frames written (${pairs} output pairs)"
echo "rvn_codec_loop: $(cat "$out/loop.log")"
python3 - "${tool_wall[*]}" "${tool_cpu[*]}" "${loop_wall[*]}" "${loop_cpu[*]}" <<'PY'
import sys
tw, tc, lw, lc = (min(float(x) for x in a.split()) for a in sys.argv[1:])
print(f"best rvntool v: {tw:.3f} s wall, {tc:.3f} s cpu")
print(f"best rvn_codec_loop: {lw:.3f} s wall, {lc:.3f} s cpu")
for name, r in (("wall", tw / lw), ("cpu", tc / lc)):
    print(f"ratio rvntool v / codec loop ({name}): {r:.3f} (target 1.10: {'met' if r <= 1.10 else 'missed'})")
PY
