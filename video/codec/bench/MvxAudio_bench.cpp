// G.722 and the resampler as multiples of real time: the "x_realtime" counter
// is seconds of audio processed per second of CPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "video/codec/MvxAudioResample.h"
#include "video/codec/MvxG722.h"
#include "cmake/BenchMediaTime.h"

namespace {

// The two tones add up to at most 9000, well inside the range of a short, and both lie below 4000
// Hz, half of the lowest rate used here.
std::vector<short> Speechlike(size_t n, int rate)
{
    std::vector<short> pcm(n);
    for (size_t i = 0; i < n; i++)
        pcm[i] = (short)(6000 * std::sin(2 * M_PI * 220 * i / rate) + 3000 * std::sin(2 * M_PI * 1730 * i / rate));
    return pcm;
}

void BM_G722Encode(benchmark::State& state)
{
    // 320 samples at 16000 Hz are 20 ms of audio, the 0.02 seconds counted for each iteration;
    // EncodeFrame takes the same block as 640 bytes.
    std::vector<short> pcm = Speechlike(320, 16000);
    CG722Codec codec;
    codec.Initialize();
    void* out = nullptr;
    int outLen = 0;
    const BenchMediaTime media;
    for (auto _ : state) {
        codec.EncodeFrame(pcm.data(), 640, &out, outLen);
        // Keeps the compiler from dropping the work because its result is unused.
        benchmark::DoNotOptimize(out);
    }
    media.SetMultiple(state, "x_realtime", 0.02 * state.iterations());
}
BENCHMARK(BM_G722Encode);

void BM_G722Decode(benchmark::State& state)
{
    std::vector<short> pcm = Speechlike(320, 16000);
    CG722Codec codec;
    codec.Initialize();
    void* out = nullptr;
    int outLen = 0;
    codec.EncodeFrame(pcm.data(), 640, &out, outLen);
    // The encoded block is copied because the decode loop reuses out for its own result and needs
    // the same input each time.
    std::vector<unsigned char> code((unsigned char*)out, (unsigned char*)out + outLen);
    const BenchMediaTime media;
    for (auto _ : state) {
        codec.DecodeFrame(code.data(), (int)code.size(), &out, outLen);
        benchmark::DoNotOptimize(out);
    }
    media.SetMultiple(state, "x_realtime", 0.02 * state.iterations());
}
BENCHMARK(BM_G722Decode);

// 10 ms blocks of the given input rate (mono) to 16 kHz.
void BM_Resample(benchmark::State& state)
{
    const int rate = (int)state.range(0);
    // A hundredth of a second: 80 samples at 8000 Hz, 441 at 44100 and 480 at 48000, matching the
    // 0.01 below.
    std::vector<short> pcm = Speechlike(rate / 100, rate);
    CSamplePreProcess pre;
    MvxAudioSampleFormat in{1, rate, 1, 16}, out{1, 16000, 1, 16};
    pre.SetFormat(&in, &out);
    void* outData = nullptr;
    int outLen = 0;
    const BenchMediaTime media;
    for (auto _ : state) {
        // The length is passed in samples here, not in bytes as for EncodeFrame.
        pre.DoProcess(pcm.data(), (int)pcm.size(), &outData, outLen);
        benchmark::DoNotOptimize(outData);
    }
    media.SetMultiple(state, "x_realtime", 0.01 * state.iterations());
}
// Covers one rate below the 16000 Hz output and two above it, one of them not a whole multiple.
BENCHMARK(BM_Resample)->Arg(8000)->Arg(44100)->Arg(48000);

}  // namespace
