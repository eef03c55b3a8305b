// A property behaviour's step on a recording group, the mask of every
// filter kind on 1024 x 768 pixels and transition masks on 1920 x 1080, each
// over a run of 20 steps (cleared and drawn as the filter's step does).
// bench/filter_masks_numpy.py builds masks of the same layout with numpy.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/anim/tests/PDAnimTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_PropertyStep(benchmark::State& state)
{
    PDAnimTestGroup group;
    PDAnimObject target = {&group, -1, -1, -1, -1};
    const tagPDRect rcSlide = {0, 0, 9600, 7200};
    CPDPropertyEffect e;
    e.SetPDPropertyEffectStru(
        {uint16_t(state.range(0)), MakePDVariantFloat(0.0f), MakePDVariantFloat(1000.0f), 0, 0});
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.Animate(float(i % 20 + 1) / 20.0f, &rcSlide, nullptr, &target));
        ++i;
    }
}
BENCHMARK(BM_PropertyStep)->Arg(1)->Arg(5)->Arg(1006)->Unit(benchmark::kMicrosecond);

// Filter kind, sub-kind, width and height.
void BM_FilterMask(benchmark::State& state)
{
    CPDEffect effect;
    CPDAnimationBehavior behaviour(&effect);
    CPDFilterEffect filter(&behaviour);
    tagPDFilterEffect r = {uint16_t(state.range(0)), uint16_t(state.range(1)), 1};
    filter.SetPDFilterEffectStru(r);
    const uint16_t W = uint16_t(state.range(2)), H = uint16_t(state.range(3));
    const uint32_t L = 2u * ((W + 15u) / 16u);
    std::vector<uint8_t> bits(size_t(H + 2) * L);
    int i = 0;
    for (auto _ : state) {
        std::memset(bits.data(), 0, bits.size());
        benchmark::DoNotOptimize(filter.DrawMask(W, H, bits.data(), L, float(i % 20 + 1) / 20.0f));
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bits.size()));
}

void MaskKinds(benchmark::internal::Benchmark* b)
{
    const int kinds[][2] = {{1, 1},  {2, 5},  {3, 7},   {4, 9},   {5, 8},   {6, 8},   {7, 0},  {9, 0},  {11, 8},
                            {12, 6}, {13, 10}, {14, 9}, {15, 14}, {16, 0}, {17, 18}, {17, 20}, {17, 22}, {18, 23}};
    for (const auto& k : kinds)
        b->Args({k[0], k[1], 1024, 768});
    for (const auto& k : {std::pair<int, int>{18, 23}, {15, 14}, {17, 22}, {5, 8}})
        b->Args({k.first, k.second, 1920, 1080});
}
BENCHMARK(BM_FilterMask)->Apply(MaskKinds)->Unit(benchmark::kMicrosecond);

} // namespace
