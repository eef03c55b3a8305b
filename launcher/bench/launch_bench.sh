#!/usr/bin/env bash
# How long a launch blocks the container's thread: N launches of the shipped
# oxconfshell.so (the player is /bin/true) against N bare fork+waitpid of a
# child that exits at once, in the release tree (optimised, no sanitizers).
#   launcher/bench/launch_bench.sh [N]    (1000 by default)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
count=${1:-1000}
tree="$RVN_ROOT/build/release"
cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=OFF -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target oxconfshell oxconf_container >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.torva"
ln -s /bin/true "$home/.torva/rvnplay"
HOME=$home TORVA_MS_HOME=$home "$tree/tests/oxconf_container" "$tree/out/oxconfshell.so" --bench "$count"
