#!/usr/bin/env bash
# Run by hand: `rvntool m` against `sox -m` mixing the same sources (16 kHz
# 16-bit mono PCM, all from offset 0), and the peak memory of `rvntool m` as
# the sources grow longer.
#   tools/converter/bench/rvntool_m_bench.sh [folder] [pairs] [cpu]
# For each length in MINUTES (default "10 40") it makes SOURCES (default 10)
# noise files, runs both programs pinned to one core (default 1) in
# alternating pairs and reports the median CPU ratio with its spread and the
# peak resident memory of each (paired.py).
set -euo pipefail
source "$(cd "$(dirname "$0")/../../.." && pwd)/scripts/lib.sh"

out=${1:-$RVN_ROOT/build/bench-rvntool-m}
pairs=${2:-5}
cpu=${3:-1}
minutes=${MINUTES:-"10 40"}
sources=${SOURCES:-10}
tree="$RVN_ROOT/build/release"
here=$(cd "$(dirname "$0")" && pwd)

rvn_install_packages

cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=OFF -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target rvntool

for m in $minutes; do
    dir="$out/${m}min"
    mkdir -p "$dir"
    files=()
    for ((i = 0; i < sources; ++i)); do
        f="$dir/s${i}_0.pcm"
        if [ ! -f "$f" ]; then
            sox -n -r 16000 -b 16 -e signed -c 1 -t raw "$f" synth "$((m * 60))" pinknoise vol 0.2
        fi
        files+=("$f")
    done
    echo "== ${sources} sources of ${m} minutes"
    sox_args=()
    for f in "${files[@]}"; do
        sox_args+=(-t raw -r 16000 -b 16 -e signed -c 1 "$f")
    done
    RVN_BENCH_DIR="$here" python3 - "$dir" "$tree/out/rvntool" "$pairs" "$cpu" "${#files[@]}" "${files[@]}" \
        "${sox_args[@]}" <<'PY'
import os, sys
sys.path.insert(0, os.environ["RVN_BENCH_DIR"])
import paired
d, tool, pairs, cpu, n = sys.argv[1:6]
files = sys.argv[6:6 + int(n)]
sox_inputs = sys.argv[6 + int(n):]
mix = ("rvntool m", f"{d}/rvntool.log", [tool, "m", f"{d}/mix"] + files)
sox = ("sox -m", f"{d}/sox.log", ["sox", "-m"] + sox_inputs + ["-t", "raw", f"{d}/sox.raw"])
r = paired.run_pairs(mix, sox, int(pairs), int(cpu))
print(paired.describe("rvntool m", "sox -m", r))
PY
    rm -f "$dir/mix_0.pcm" "$dir/sox.raw"
done
