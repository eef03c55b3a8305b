// What the animation targets cost: 1000 calls, Offset, Scale and Rotate in
// turn, on a group of 20 shapes whose text boxes hold three paragraphs of
// two runs each (every run follows every call), against the same group
// without text. The budget is 10 ms for the 1000 calls. Run by hand in a
// release tree (scripts/bench).
#include "docshare/model/tests/PDTextTestPage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kShapes = 20;
constexpr int kCalls = 1000;

struct GroupPage {
    explicit GroupPage(bool bText)
    {
        std::vector<CPDShape*> aShapes;
        for (int i = 0; i < kShapes; ++i) {
            const PDPoint pos = {1000 * (i % 5), 800 * (i / 5)};
            uint32_t nBox = PD_NO_OBJECT;
            if (bText) {
                std::vector<uint32_t> aParagraphs;
                for (int k = 0; k < 3; ++k) {
                    const PDPoint at = {pos.x + 50, pos.y + 50 + 200 * k};
                    aParagraphs.push_back(page.Paragraph({{0, 11, {}, page.Run(L"Hello world", at)},
                                                          {0, 6, {}, page.Run(L" again", {at.x + 1100, at.y})}}));
                }
                nBox = page.TextBox(aParagraphs);
            }
            aShapes.push_back(page.Shape(pos, {900, 700}, nBox));
        }
        group = page.Group({0, 0}, {5000, 3200}, aShapes);
        group->SaveAllProperties();
    }
    PDTextTestPage page;
    CPDShapeGroup* group = nullptr;
};

void BM_OffsetScaleRotate(benchmark::State& state)
{
    GroupPage gp(state.range(0) != 0);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            switch (i % 3) {
            case 0: gp.group->Offset(i, -i, nullptr); break;
            case 1: gp.group->Scale(1.0f + i * 0.0005f, 1.0f - i * 0.0002f, nullptr); break;
            default: gp.group->Rotate(i * 3, nullptr); break;
            }
        }
        benchmark::DoNotOptimize(gp.group->GetPDShapeGroupStru().ShapeGroupPosition);
    }
    state.counters["calls"] = benchmark::Counter(kCalls, benchmark::Counter::kIsIterationInvariantRate,
                                                 benchmark::Counter::kIs1000);
}
BENCHMARK(BM_OffsetScaleRotate)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
