#!/bin/sh
# By hand: the container benchmarks, dd over the same container, and the
# system calls of one container open (the header, one read per entry and
# the conference header; no contained file is read). It ends 1 when the open
# makes other than those 44 reads.
#   player/provider/bench/container_bench.sh <build dir>
set -eu
build=${1:-build/release}
bench=$build/bench/player_provider_bench
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

echo "== reads of one open: 42 entries (40 index files, a conference file, a 200 MB raw file)"
echo "   expected 44: the header, one per entry, the conference file's header"
strace -f -e trace=pread64,read -o "$home/strace.log" "$bench" --benchmark_filter=BM_OpenContainerOnce >/dev/null
# The loader's own reads of the program's libraries are left out.
reads=$(grep -cE 'pread64\(.*, (24|32|72), [0-9]+\) = ' "$home/strace.log" || true)
echo "container reads: $reads," \
     "largest read: $(grep -oE 'pread64\(.*, [0-9]+, [0-9]+\) = [0-9]+' "$home/strace.log" | grep -vE ', 784, 64\)' |
                      sed -E 's/.* = //' | sort -n | tail -n1) bytes"
failed=0
if [ "$reads" != 44 ]; then
    echo "FAIL: $reads container reads, not 44"
    failed=1
fi

echo "== benchmarks"
"$bench" --benchmark_filter='BM_(OpenContainer|ProxySequentialRead|PreadSequential)(/|$)' --benchmark_min_time=2

echo "== dd over a file of the container's size, 512 KiB blocks"
dd if=/dev/urandom of="$home/dd.svk" bs=1M count=201 status=none
sync
dd if="$home/dd.svk" of=/dev/null bs=512k 2>&1 | tail -n1
exit $failed
