// One 1280x720 I420 frame into the 24- and 32-bit layouts of the X visuals:
// a frame of noise, whose every pixel reads the tables somewhere else, and
// two pictures of ffmpeg's test sources, whose colours change from pixel to
// pixel the way a camera's or a shared screen's do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "video/platform/MvxColorConvert.h"

namespace {

const int kWidth = 1280, kHeight = 720;

enum Picture { kNoise, kTestPattern, kMandelbrot };

// The frame of the given kind; empty when ffmpeg cannot make it.
std::vector<uint8_t> MakeFrame(Picture picture)
{
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 3 / 2);
    if (picture == kNoise) {
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uint8_t(i * 31 + (i >> 7));
        return frame;
    }
    const char* command = picture == kTestPattern
                              ? "ffmpeg -v error -nostdin -f lavfi -i testsrc2=s=1280x720 -frames:v 1 "
                                "-pix_fmt yuv420p -f rawvideo - 2>/dev/null"
                              : "ffmpeg -v error -nostdin -f lavfi -i mandelbrot=s=1280x720 -frames:v 1 "
                                "-pix_fmt yuv420p -f rawvideo - 2>/dev/null";
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return {};
    const size_t got = fread(frame.data(), 1, frame.size(), pipe);
    const int status = pclose(pipe);
    if (got != frame.size() || status != 0)
        return {};
    return frame;
}

void ConvertFrame(benchmark::State& state, MvxFrameConvertProc proc, int bytesPerPixel)
{
    static const bool bTables = (initLUT_ICCIRYUV_RGB(), true);
    (void)bTables;
    const std::vector<uint8_t> frame = MakeFrame(Picture(state.range(0)));
    if (frame.empty()) {
        state.SkipWithError("ffmpeg made no test picture");
        return;
    }
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * bytesPerPixel);
    for (auto _ : state) {
        proc(kWidth, kHeight, frame.data(), out.data());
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
// Argument: 0 noise, 1 ffmpeg's testsrc2, 2 its mandelbrot.
BENCHMARK(BM_I420ToBGR24)->Unit(benchmark::kMillisecond)->Arg(kNoise)->Arg(kTestPattern)->Arg(kMandelbrot);
BENCHMARK(BM_I420ToBGRA)->Unit(benchmark::kMillisecond)->Arg(kNoise)->Arg(kTestPattern)->Arg(kMandelbrot);

} // namespace
