#!/bin/sh
# By hand: five kit-driver channels, then the control object's playback
# thread with five speakers, each playing through ALSA's file plugin at a
# sound card's pace; xruns, played time and the thread's loop period and CPU
# from the benchmark's counters, CPU and peak memory from /usr/bin/time.
#   player/audio/bench/five_channels.sh [build dir] [seconds: 10 or 600]
set -eu
build=${1:-build/release}
seconds=${2:-600}
for bench in BM_FiveChannels BM_AudioCtrlFiveSpeakers; do
    # The ten-minute runs are the benchmark's long form.
    RVN_BENCH_LONG=1 /usr/bin/time -f "$bench, $seconds s: %U s user, %S s system, %P CPU, peak RSS %M KiB" \
        "$build/bench/player_audio_bench" --benchmark_filter="$bench/$seconds/"
done
