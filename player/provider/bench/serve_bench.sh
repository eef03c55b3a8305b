#!/bin/sh
# By hand: the request manager's serving speed beside cat over the same
# bytes, and its peak memory when it serves 50 and 200 MB (it holds at most
# a few 1 MiB pieces, so the peak does not grow with the file).
#   player/provider/bench/serve_bench.sh <build dir>
set -eu
build=${1:-build/release}
bench=$build/bench/player_provider_bench

echo "== benchmarks"
"$bench" --benchmark_filter='BM_(InitToFinished|ServeRestOfFile)' --benchmark_min_time=2

echo "== cat over files of the same sizes, written just before (so cached as the benchmark's are)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for mb in 50 200; do
    dd if=/dev/zero of="$tmp/f" bs=1M count=$mb status=none
    /usr/bin/time -f "cat $mb MB: %e s" cat "$tmp/f" >/dev/null
done

echo "== peak memory of one serving run, each size alone"
for mb in 50 200; do
    /usr/bin/time -f "serve $mb MB: peak RSS %M KiB" "$bench" --benchmark_filter="BM_ServeRestOfFile/$mb/" >/dev/null
done
