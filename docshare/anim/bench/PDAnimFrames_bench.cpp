// A timeline's frames on a 1024 x 768 slide on a private Xvfb of depth 24:
// 300 ticks of 10 (and of 20) groups moving over 40 static ones, each tick
// composed by the timeline (background under the dirty rectangles, the
// animated groups and those above them, copied to the window), reported as
// the mean and 95th percentile of a tick; beside it the same slide drawn
// whole and copied to the window. The groups fill their bounds (the page's
// group double), so the numbers are those of the compositing, not of the
// shape renderer.
#include <benchmark/benchmark.h>

#include "docshare/anim/PDTimeLine.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/object/PDView.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/model/tests/PDTypedView.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768, kTicks = 300, kStatic = 40, kTwips = 15;

// Memory contexts in twips, as the page view prepares them.
class FramesApp : public PDViewAppDouble {
public:
    FramesApp() : PDViewAppDouble(kW, kH) {}
    void PrepareGC(void*, HDC* h) override { SetMapMode(*h, 8); }
};

tagPDRect Twips(const PDRect& px)
{
    return {px.left * kTwips, px.top * kTwips, px.right * kTwips, px.bottom * kTwips};
}

struct Bench {
    explicit Bench(int nAnimated)
    {
        if (!server.Start(24, kW, kH, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XMapWindow(dpy, win);
        XvInitialize(dpy, win);
        doc.NewDocumentHeader();
        doc.AddView(&view);
        app.m_pActiveDoc = &doc;
        doc.SetApp(&app);
        page = new CPDWbPage(&doc);
        page->SetPDPageHeader(new CPDWbPageHeader, 1);
        page->GetPDPageHeader()->SetPageFrame({0, 0, kW * kTwips, kH * kTwips});
        page->GetPDPageHeader()->SetPageSize(100);
        app.m_pPage = page;
        // The background, static groups on a grid, the animated ones above
        // some of them and below others.
        CPDObjectTable* table = page->NewObjectTable(PD_OBJSET_SHAPEGROUP);
        auto add = [&](PDRect bounds, uint32_t fill) {
            const uint16_t z = static_cast<uint16_t>(groups.size());
            auto* g = new FakeGroup(DWORD(0x40001 + z), 1, 0, 0, false, z);
            g->m_bounds = bounds;
            g->m_fill = fill;
            table->AddObject(g);
            groups.push_back(g);
            return g;
        };
        add({0, 0, kW, kH}, 0xE0E0E0u);
        for (int i = 0; i < kStatic; ++i) {
            const int x = (i % 8) * 128, y = (i / 8) * 150;
            add({x + 8, y + 8, x + 120, y + 140}, 0x203040u * uint32_t(i % 7 + 1));
            if (i % 4 == 3 && int(animated.size()) < nAnimated)
                animated.push_back(add({x, y, x + 90, y + 70}, 0xC02020u));
        }
        while (int(animated.size()) < nAnimated)
            animated.push_back(add({0, 0, 90, 70}, 0xC02020u));
        page->AddObjectTable(table);
        page->InitializeShapeGroupXP();

        timeline.reset(new CPDTimeLine(page));
        timeline->InitializeDrawingObjects(page->GetShapeGroupList());
        real = XCreatePixmap(dpy, win, kW, kH, unsigned(stru_XvAsce.visualDepth));
        HDC h = app.CreateMemoryGC(nullptr);
        SetMapMode(h, 8);
        SelectGCObject(&h, uint32_t(real));
        page->DrawRealBackground(&h, 0);
        timeline->SetRealBackgroundBitmap(uint32_t(real));
        working = CloneBitmap(&h, uint32_t(real));
        DeleteGC(&h);
        timeline->SetBackgroundBitmap(working, 0);
        for (FakeGroup* g : animated) {
            parts.push_back({static_cast<CPDIDObject*>(g), -1, -1, -1, -1});
        }
        for (PDAnimObject& p : parts)
            timeline->AddOneAnimObject(&p);
        timeline->RebuildWorkingBackground();
    }
    ~Bench()
    {
        timeline.reset();
        delete page;
        DeleteGCObject(working);
        XFreePixmap(dpy, real);
        doc.RemoveView(&view);
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }
    // Every animated group moves a step along its own direction, bouncing
    // at the slide's edges; the old and new bounds become dirty.
    void Tick(int k)
    {
        for (size_t i = 0; i < animated.size(); ++i) {
            FakeGroup* g = animated[i];
            const PDRect before = g->m_bounds;
            const int dx = int(i % 3) + 2, dy = int(i % 2) + 1;
            const int span = 2 * (kW - 90), spanY = 2 * (kH - 70);
            const int x = (int(i) * 97 + k * dx) % span, y = (int(i) * 61 + k * dy) % spanY;
            const int px = x < kW - 90 ? x : span - x, py = y < kH - 70 ? y : spanY - y;
            g->m_bounds = {px, py, px + 90, py + 70};
            const tagPDRect a = Twips(before), b = Twips(g->m_bounds);
            const tagPDRect u = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                                 std::max(a.bottom, b.bottom)};
            timeline->AddOneDirtyRect(&u);
        }
        timeline->Animate();
        XSync(dpy, False);
    }

    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    CPDDocument doc;
    PDTypedView view{PD_VIEW_WB};
    FramesApp app;
    CPDWbPage* page = nullptr;
    std::vector<FakeGroup*> groups;
    std::vector<FakeGroup*> animated;
    std::vector<PDAnimObject> parts;
    std::unique_ptr<CPDTimeLine> timeline;
    Pixmap real = 0;
    uint32_t working = 0;
};

// The timeline's own frames with a timer that is never due.
class FramesDisplay : public IPDAnimDisplay {
public:
    uint32_t CreateTimer(void*, uint32_t nIDEvent, uint32_t, void*) override { return nIDEvent; }
    uint32_t DeleteTimer(void*, uint32_t) override { return 1; }
};

void BM_AnimateTicks(benchmark::State& state)
{
    FramesDisplay display;
    Bench b(static_cast<int>(state.range(0)));
    b.timeline->SetAnimDisplay(&display);
    std::vector<double> ms;
    for (auto _ : state) {
        for (int k = 0; k < kTicks; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            b.Tick(k);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::sort(ms.begin(), ms.end());
    state.counters["tick_mean_ms"] = ms.empty() ? 0 : sum / double(ms.size());
    state.counters["tick_p95_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["ticks_per_s"] =
        benchmark::Counter(double(kTicks) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnimateTicks)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same slide drawn whole and copied to the window, per frame.
void BM_StaticDraw(benchmark::State& state)
{
    Bench b(10);
    HDC hWin = b.app.CreateGC(nullptr);
    HDC h = b.app.CreateMemoryGC(nullptr);
    SetMapMode(h, 8);
    const uint32_t px = CreateGCBitmap(&h, kW, kH);
    const uint32_t kept = SelectGCObject(&h, px);
    for (auto _ : state) {
        b.page->Draw(&h);
        DisplayBitmap(&hWin, &h, px, nullptr, 0);
        XSync(b.dpy, False);
    }
    SelectGCObject(&h, kept);
    DeleteGCObject(px);
    DeleteGC(&h);
    b.app.ReleaseGC(nullptr, &hWin);
}
BENCHMARK(BM_StaticDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
