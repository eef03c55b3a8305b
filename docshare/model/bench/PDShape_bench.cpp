// A page of 1000 autoshapes in one group drawn through a counting renderer
// against replaying the same calls from a list into it (the floor the
// shapes' own work sits on), and the page's display rectangle asked again
// once every shape's rectangle is computed. Run by hand in a release tree.
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"
#include "docshare/model/tests/PDTestPresentation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Page builds a document with one group of boxed autoshapes, and each benchmark makes its own. The
// drawing benchmark installs a CountingRenderer as the shared test renderer and times the group's
// Draw. The replay benchmark draws once to fill a list of Call records, then times feeding that
// list to the same renderer. The rectangle benchmark installs no renderer. The shared pointer must
// be set before Draw and is cleared before the local renderer is destroyed.
constexpr int kShapes = 1000;

// Holds the arguments that RenderPDShapeAutoShape folds into its sum; the replay passes zero or
// null for the rest, which that method ignores, so a replayed call adds the same amount as the
// drawn one.
struct Call {
    unsigned char type;
    uint16_t rot;
    PDPoint cent, pos;
    PDSize size;
};

// Counts the autoshape calls and, when asked, records them.
class CountingRenderer : public IPDPPTRenderer {
public:
    int RenderPDShapeAutoShape(void*, unsigned char type, unsigned char, long*, uint16_t rot, PDPoint cent,
                               PDPoint pos, PDSize size, unsigned char, unsigned char, CPDFillFormat*,
                               CPDStrokeLineFormat*, CPDShadowFormat*, CPDThreeDFormat*, CPDDocument*, CPDWbPage*,
                               CPDTextBox*, PDSize*) override
    {
        // Reading some of the arguments into a member that the benchmarks later pass to
        // DoNotOptimize gives every call a result that has to be kept.
        sum += type + rot + cent.x + pos.y + size.width;
        // The pointer is null in both timed loops, so they pay for this test but not for growing
        // the vector.
        if (pRecord)
            pRecord->push_back({type, rot, cent, pos, size});
        return 1;
    }
    // This and the remaining overrides leave sum and the record untouched; Page adds only boxed
    // autoshapes to its group.
    int RenderPDShapeAutoPolyline(void*, uint16_t, PDPoint16*, uint16_t, PDPoint, PDPoint, PDSize, unsigned char,
                                  unsigned char, CPDStrokeLineFormat*, CPDShadowFormat*, CPDThreeDFormat*,
                                  CPDDocument*, void*) override
    {
        return 0;
    }
    int RenderPDShapeAutoFreeform(void*, uint16_t, PDPoint16*, unsigned char*, uint16_t, PDPoint, PDPoint, PDSize,
                                  unsigned char, unsigned char, CPDFillFormat*, CPDStrokeLineFormat*, CPDShadowFormat*,
                                  CPDThreeDFormat*, CPDDocument*, CPDWbPage*, void*, unsigned char) override
    {
        return 0;
    }
    int RenderPDShapePicture(void*, CPDShapePicture*, PDPoint, PDSize, CPDFillFormat*, CPDStrokeLineFormat*,
                             CPDShadowFormat*, CPDDocument*, CPDWbPage*, float, int32_t, PDPoint*, unsigned char,
                             unsigned char) override
    {
        return 0;
    }
    int RenderPDShapeMedia(void*, CPDShapeMedia*, PDPoint, PDSize, CPDFillFormat*, CPDStrokeLineFormat*,
                           CPDShadowFormat*, CPDDocument*, CPDWbPage*) override
    {
        return 0;
    }
    int RenderPDFillFormat(CPDFillFormat*, CPDDocument*, CPDWbPage*, tagPDPptFillFormat*) override { return 0; }
    int AnimateShapeGroup(CPDShapeGroup*, uint16_t, PDGraphicContext*, CPDWbPage*, void*) override { return 0; }

    int64_t sum = 0;
    std::vector<Call>* pRecord = nullptr;
};

struct Page {
    Page() : pDoc(PDTestNewDocument(14))
    {
        pPage = new CPDWbPage(pDoc.get());
        pDoc->SetCurrentPage(pPage, 0);
        for (int i = 0; i < kShapes; ++i) {
            auto p = std::make_unique<CPDShapeAutoBoxedShape>();
            p->SetPDDocument(pDoc.get());
            p->SetPDShapeAutoBoxedShapeStru({1});
            p->SetShapeSize({100 + i, 50 + i});
            // The remainder keeps the angle within 0 to 3599, which fits int16_t: shape 514 gets
            // 3598 and shape 515 wraps from 3605 to 5.
            p->SetShapeRotation(static_cast<int16_t>(i * 7 % 3600));
            // The item gets a plain pointer while ownership moves into shapes on the next line.
            // Moving the unique_ptr does not move the shape, so the pointer stays good.
            group.AddShapeItem(new PDShapeItem{{i * 10, i * 5}, p.get()});
            shapes.push_back(std::move(p));
        }
    }
    // The body runs before any member is destroyed, so the items go while the shapes they point to
    // still exist.
    ~Page() { group.DeleteAllShapeItems(); }
    std::unique_ptr<CPDDocument> pDoc;
    CPDWbPage* pPage;
    CPDShapeGroup group;
    // Declared last and so destroyed first, before the group and before the document each shape
    // was given.
    std::vector<std::unique_ptr<CPDShape>> shapes;
};

void BM_DrawPageThroughRenderer(benchmark::State& state)
{
    Page page;
    CountingRenderer r;
    PDTestRenderer().pRenderer = &r;
    for (auto _ : state)
        page.group.Draw(nullptr, page.pPage);
    benchmark::DoNotOptimize(r.sum);
    PDTestRenderer().pRenderer = nullptr;
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_DrawPageThroughRenderer);

void BM_ReplayRecordedCalls(benchmark::State& state)
{
    Page page;
    CountingRenderer r;
    std::vector<Call> calls;
    r.pRecord = &calls;
    PDTestRenderer().pRenderer = &r;
    // This untimed pass fills calls in drawing order.
    page.group.Draw(nullptr, page.pPage);
    PDTestRenderer().pRenderer = nullptr;
    // Recording must stop before the replay: a push_back into calls while the loop below walks it
    // could reallocate the vector and invalidate the loop's iterators.
    r.pRecord = nullptr;
    IPDPPTRenderer& renderer = r;
    for (auto _ : state) {
        for (const Call& c : calls)
            renderer.RenderPDShapeAutoShape(nullptr, c.type, 0, nullptr, c.rot, c.cent, c.pos, c.size, 0, 0, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    benchmark::DoNotOptimize(r.sum);
    // Counts kShapes items per pass, not calls.size(), so the rate is per call only if Draw made
    // one autoshape call for each shape.
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_ReplayRecordedCalls);

void BM_PageDisplayRectangle(benchmark::State& state)
{
    Page page;
    // Asking once before the loop keeps the first computation of the group's rectangle out of the
    // timing.
    PDRect r = page.group.GetDisplayBoundRect(0);
    for (auto _ : state) {
        // Each pass asks every shape and then the group, but only the shapes count as items, so
        // the time per item includes a thousandth of the group's call.
        for (auto& p : page.shapes)
            benchmark::DoNotOptimize(p->GetDisplayBoundRect());
        r = page.group.GetDisplayBoundRect(0);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_PageDisplayRectangle);

}  // namespace

BENCHMARK_MAIN();
