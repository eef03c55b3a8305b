// The iLBC core over ten seconds of a voiced, pitch-gliding signal with
// noise bursts: one 20 or 30 ms frame encoded or decoded per iteration
// (the target is under 0.5 ms to encode and 0.1 ms to decode a 30 ms frame
// on one core), with the heap allocations per frame after warm-up (-1 where
// this build cannot count them).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/codecs/ilbc/iLBC_define.h"
#include "audio/engine/tests/TrvAeAllocCount.h"

namespace {

// Times the iLBC core directly, without a codec adapter, on a generated signal at 8000 samples per
// second. A run resets the encoder and decoder states, encodes the whole signal into one stream of
// fixed-size frames, warms up and then times one direction. Decoding walks that stream in order,
// while encoding rewrites it from the same samples. Both wrap at the end with their states carried
// on.
std::vector<float> TenSeconds()
{
    std::vector<float> v(80000);
    uint32_t seed = 11;
    double phase = 0;
    for (size_t i = 0; i < v.size(); i++) {
        const double t = static_cast<double>(i) / 8000.0;
        const double f0 = 110.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t);
        // The phase is summed step by step because the pitch moves between 70 and 150 Hz; a sine
        // of f0 * t would not follow that pitch.
        phase += 2 * M_PI * f0 / 8000.0;
        double s = 0;
        for (int h = 1; h <= 12; h++) s += std::sin(h * phase) * 3000.0 / h;
        seed = seed * 1103515245u + 12345u;
        const double noise = static_cast<double>((seed >> 16) % 2000) - 1000.0;
        // Of each half second the first 0.35 s is voiced with a tenth of the noise, the remaining
        // 0.15 s noise alone.
        const bool voiced = std::fmod(t, 0.5) < 0.35;
        v[i] = static_cast<float>(voiced ? s + 0.1 * noise : noise);
    }
    return v;
}

void IlbcFrames(benchmark::State& state, int mode, bool decode)
{
    // Static states outlive the call, so they are cleared and initialised here to keep one run's
    // history out of the next.
    static iLBC_Enc_Inst_t enc;
    static iLBC_Dec_Inst_t dec;
    std::memset(&enc, 0, sizeof(enc));
    std::memset(&dec, 0, sizeof(dec));
    initILBC();
    initEncode(&enc, mode);
    initDecode(&dec, mode, 1);
    const std::vector<float> pcm = TenSeconds();
    const size_t blockl = static_cast<size_t>(enc.blockl), bytes = static_cast<size_t>(enc.no_of_bytes);
    // 80000 samples give 500 frames of 160, or 333 frames of 240 with the last 80 samples left
    // out.
    const size_t frames = pcm.size() / blockl;
    std::vector<unsigned char> stream(frames * bytes);
    std::vector<float> block(BLOCKL_MAX), out(BLOCKL_MAX);
    for (size_t f = 0; f < frames; f++) {
        // The encoder takes a non-const block, so the frame is copied out of the const signal.
        std::memcpy(block.data(), &pcm[f * blockl], blockl * sizeof(float));
        iLBC_encode(&stream[f * bytes], block.data(), &enc);
    }
    size_t next = 0;
    auto one = [&]() {
        if (decode) {
            iLBC_decode(out.data(), &stream[next * bytes], &dec, 1);
        } else {
            std::memcpy(block.data(), &pcm[next * blockl], blockl * sizeof(float));
            iLBC_encode(&stream[next * bytes], block.data(), &enc);
        }
        next = (next + 1) % frames;
        // Gives DoNotOptimize a value to hold on to; in encode runs it is just the initial zero.
        return out[0];
    };
    for (int i = 0; i < 50; i++) benchmark::DoNotOptimize(one());
    const bool counting = TrvAeAllocCount::Available();
    const uint64_t before = TrvAeAllocCount::Count();
    for (auto _ : state) benchmark::DoNotOptimize(one());
    const uint64_t allocations = TrvAeAllocCount::Count() - before;
    state.counters["allocs_per_frame"] =
        counting ? static_cast<double>(allocations) / static_cast<double>(state.iterations()) : -1.0;
}

}  // namespace

BENCHMARK_CAPTURE(IlbcFrames, encode_20ms, 20, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(IlbcFrames, decode_20ms, 20, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(IlbcFrames, encode_30ms, 30, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(IlbcFrames, decode_30ms, 30, true)->Unit(benchmark::kMicrosecond);
