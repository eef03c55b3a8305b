// Frame composition of an 800 x 600 page on a private Xvfb of depth 24: a
// 60-frame animation step of one group under a higher group, shown as
// changed rectangles only, beside the same frames shown whole; and a
// half-transparent blend of the whole page.
#include <benchmark/benchmark.h>

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {

// All three benchmarks share one fixture holding the X server, the window, and a document with a
// page of twelve groups. The two animation benchmarks bracket their frames with
// PrepareAnimatingShapeGroup and FinishAnimatingShapeGroup and draw the same moving rectangle into
// the page's background; they differ in how that reaches the window. The blend benchmark borrows
// only the display and the app, and works on two bitmaps of its own. XSync inside the timed loops
// makes the server's drawing part of the result.
constexpr int kW = 800, kH = 600, kFrames = 60;

struct Bench {
    Bench()
    {
        // The server must be up before its display can be opened; without either nothing can be
        // measured, so the process stops.
        if (!server.Start(24, 1024, 768, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XMapWindow(dpy, win);
        XvInitialize(dpy, win);
        doc.NewDocumentHeader();
        app.m_pActiveDoc = &doc;
        doc.SetApp(&app);
        page = new CPDWbPage(&doc);
        page->SetPDPageHeader(new CPDWbPageHeader, 1);
        // The frame is in units of 15 to a pixel, which makes the page 12000 x 9000.
        page->GetPDPageHeader()->SetPageFrame({0, 0, kW * 15, kH * 15});
        page->GetPDPageHeader()->SetPageSize(100);
        app.m_pPage = page;
        CPDObjectTable* table = page->NewObjectTable(PD_OBJSET_SHAPEGROUP);
        for (int i = 0; i < 12; ++i) {
            auto* g = new FakeGroup(DWORD(0x40001 + i), 1, 0, 0, false, uint16_t(i + 1));
            // Four columns and three rows of 180-pixel squares, 200 apart. Group 5 falls in column
            // 1, row 1 and gets {200, 200, 380, 380}.
            g->m_bounds = {(i % 4) * 200, (i / 4) * 200, (i % 4) * 200 + 180, (i / 4) * 200 + 180};
            g->m_fill = 0x102030u * uint32_t(i + 1);
            table->AddObject(g);
            if (i == 0)
                animated = g;
        }
        // Replaces the grid cell of the first group with the 200 x 150 rectangle that Frame(0)
        // draws.
        animated->m_bounds = {0, 0, 200, 150};
        animated->m_effect = 0x0C01;
        page->AddObjectTable(table);
        // Runs once the filled table is attached to the page, so that the groups are there to be
        // initialized.
        page->InitializeShapeGroup();
    }
    ~Bench()
    {
        // The page goes first, while the display its drawing contexts belong to is still open. The
        // server is the first member and so is destroyed last, after the display has been closed.
        delete page;
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }
    // One frame: the group moved along the diagonal into the background.
    PDRect Frame(int k)
    {
        // Moves 10 pixels right and 7 down a frame. The last, k = 59, covers {590, 413, 790, 563}
        // and still lies inside the 800 x 600 page.
        PDRect rc = {k * 10, k * 7, k * 10 + 200, k * 7 + 150};
        PDColor c = {200, 40, 40};
        HDC h = page->m_hBackgroundGC;
        SolidFill(&h, &c, &rc);
        return rc;
    }
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    CPDDocument doc;
    PDViewAppDouble app{kW, kH};
    CPDWbPage* page = nullptr;
    FakeGroup* animated = nullptr;
};

Bench& TheBench()
{
    // Built by whichever benchmark asks first, before its timed loop, and reused by the others;
    // each iteration therefore has to finish the animation it prepared.
    static Bench b;
    return b;
}

void BM_AnimationStepChangedRects(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : state) {
        b.page->PrepareAnimatingShapeGroup(nullptr, b.animated);
        for (int k = 0; k < kFrames; ++k) {
            PDRect rc = b.Frame(k);
            // Only the rectangle just drawn is passed on. The final frame, k = 59, sends 6 where
            // the others send 1.
            b.page->OnAfterAnimatingOneStepCallback(b.animated, &rc, nullptr, k + 1 == kFrames ? 6 : 1);
        }
        XSync(b.dpy, False);
        b.page->FinishAnimatingShapeGroup(nullptr);
    }
    // The library divides the total by the elapsed time: 10 iterations are 600 frames, which in 2
    // seconds give 300.
    state.counters["frames_per_s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
// Wall-clock time, because the server draws in another process whose processor time would not be
// counted here.
BENCHMARK(BM_AnimationStepChangedRects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnimationStepWholeFrames(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : state) {
        b.page->PrepareAnimatingShapeGroup(nullptr, b.animated);
        HDC hWin = b.page->GetCurrentPageGC();
        for (int k = 0; k < kFrames; ++k) {
            b.Frame(k);
            // The higher groups are drawn over the moving one before the background is shown. The
            // rectangle returned by Frame is dropped, as whole frames need none.
            b.page->DrawHighZOrderShapeGroup(&b.page->m_hBackgroundGC, nullptr, nullptr);
            DisplayBitmap(&hWin, &b.page->m_hBackgroundGC, b.page->GetBackgroundSnapshot(), nullptr, 0);
            CopyBitmap(&b.page->m_hBackgroundGC, b.page->GetBackgroundSnapshot(), &b.page->m_hBackgroundTempGC,
                       b.page->GetCurrentSnapShot(), nullptr, 0);
        }
        XSync(b.dpy, False);
        b.page->FinishAnimatingShapeGroup(nullptr);
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnimationStepWholeFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlphaBlendPage(benchmark::State& state)
{
    Bench& b = TheBench();
    HDC hSrc = CreateCompatibleDC(0, &b.app), hDst = CreateCompatibleDC(0, &b.app);
    SelectObject(hSrc, CreateCompatibleBitmap(hSrc, kW, kH));
    SelectObject(hDst, CreateCompatibleBitmap(hDst, kW, kH));
    PDRect rc = {0, 0, kW, kH};
    for (auto _ : state) {
        AlphaBlend(&hDst, &hSrc, &rc, 0.5f);
        XSync(b.dpy, False);
    }
    // No handle to the bitmaps was kept, so they are fetched from the contexts and deleted before
    // the contexts themselves go.
    DeleteGCObject(GetCurrentObject(hSrc));
    DeleteGCObject(GetCurrentObject(hDst));
    DeleteDC(hSrc);
    DeleteDC(hDst);
    // Counts pixels, 480,000 an iteration. The 64-bit cast matters, as 4,474 iterations already
    // exceed a signed 32-bit integer.
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_AlphaBlendPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
