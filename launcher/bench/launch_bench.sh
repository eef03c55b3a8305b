#!/usr/bin/env bash
# How long a launch blocks the container's thread: N launches of the shipped
# oxconfshell.so against N bare fork+waitpid of a child that exits at once,
# in the release tree (optimised, no sanitizers). The player is a shell
# script that takes its parameter file and ends; the launch waits for the
# first child only.
#   launcher/bench/launch_bench.sh [N]    (1000 by default)
#   launcher/bench/launch_bench.sh -h | --help
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
case "${1:-}" in
    -h|--help) rvn_usage; exit 0 ;;
    --) shift ;;
    -*) rvn_usage_error "unknown option $1" ;;
esac
count=${1:-1000}
[[ "$count" =~ ^[1-9][0-9]*$ ]] || rvn_usage_error "N must be a whole number above 0, not $count"
tree="$RVN_ROOT/build/release"
cmake -S "$RVN_ROOT" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DRVN_BUILD_TESTS=OFF -DRVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$tree" -j "$(rvn_jobs)" --target oxconfshell oxconf_container >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.torva"
printf '#!/bin/sh\nrm -f -- "$2"\n' >"$home/.torva/rvnplay"
chmod +x "$home/.torva/rvnplay"
HOME=$home TORVA_MS_HOME=$home "$tree/tests/oxconf_container" "$tree/out/oxconfshell.so" --bench "$count"
