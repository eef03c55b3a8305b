#!/bin/sh
# By hand: five kit-driver channels playing for ten minutes through ALSA's
# file plugin at a sound card's pace; xruns and played time from the
# benchmark's counters, CPU and peak memory from /usr/bin/time.
#   player/audio/bench/five_channels.sh [build dir] [seconds: 10 or 600]
set -eu
build=${1:-build/release}
seconds=${2:-600}
/usr/bin/time -f "five channels, $seconds s: %U s user, %S s system, %P CPU, peak RSS %M KiB" \
    "$build/bench/player_audio_bench" --benchmark_filter="BM_FiveChannels/$seconds/"
