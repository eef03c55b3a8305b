// One 1280x720 I420 frame into the 24- and 32-bit layouts of the X visuals.
#include <benchmark/benchmark.h>

#include <vector>

#include "video/platform/MvxColorConvert.h"

namespace {

void ConvertFrame(benchmark::State& state, MvxFrameConvertProc proc, int bytesPerPixel)
{
    static const bool bTables = (initLUT_ICCIRYUV_RGB(), true);
    (void)bTables;
    const int width = 1280, height = 720;
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 31 + (i >> 7));
    std::vector<uint8_t> out(size_t(width) * height * bytesPerPixel);
    for (auto _ : state) {
        proc(width, height, frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_I420ToBGR24(benchmark::State& state)
{
    ConvertFrame(state, YUV420P_to_BGR24, 3);
}
void BM_I420ToBGRA(benchmark::State& state)
{
    ConvertFrame(state, YUV420P_to_BGR32, 4);
}
BENCHMARK(BM_I420ToBGR24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I420ToBGRA)->Unit(benchmark::kMillisecond);

} // namespace
