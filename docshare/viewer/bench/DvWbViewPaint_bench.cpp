// The module's page view on a private Xvfb (96 dpi) at 1280 x 720: 50 slide
// pages of the page-drawing benchmark (general shapes and text in an
// embedded PFR font, filed in the document's page file) switched and painted
// as a recording switches them, every paint reaching the RGB frame output;
// beside it, in the same run, the same pages only drawn off screen (the
// document model's own drawing of them). Then a 100 x 100 repaint from the
// snapshot, and what an idle tick of the player layer draws (nothing).
#include <benchmark/benchmark.h>

#include "docshare/format/fonts/FFSpace.h"
#include "docshare/format/fonts/tests/PfrTestSeed.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/tests/XFrameSinkDouble.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/model/PDTextDraw.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDataBlock.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/bench/PDBenchPages.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvWbView.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pdbench;

constexpr int kPages = 50;

uint32_t g_nNow = 1000;
uint32_t Now()
{
    return g_nNow;
}

// The frames the output sends, and the colour of one pixel of the last.
long g_nFrames = 0;
int g_nProbeX = 0, g_nProbeY = 0;
uint32_t g_nProbe = 0;

void OnFrame(const uint8_t* buffer, int stride, int, int, int)
{
    if (!buffer)
        return;
    ++g_nFrames;
    const uint8_t* p = buffer + size_t(g_nProbeY) * size_t(stride) + size_t(g_nProbeX) * 4;
    g_nProbe = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

struct Bench {
    Bench()
    {
        char achHome[] = "/tmp/dvwbview-bench-XXXXXX";
        if (!mkdtemp(achHome) || !server.Start(24, kW, 1024, 96) ||
            !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        home = achHome;
        setenv("HOME", achHome, 1);
        XAsSetTickSource(&Now);
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XMapWindow(dpy, win);
        XSync(dpy, False);
        // The module's start on its window, then its first output size.
        XvInitialize(dpy, win);
        g_winID = uint32_t(win);
        sink = std::make_unique<CXFrameSinkDouble>(&OnFrame);
        app = std::make_unique<CDvApp>(0);
        app->Initialize();

        // The shared document: its pages filed in its page file, as they
        // arrive from a recording; the texts' font an embedded PFR.
        doc = app->CreateDocument(0, 0);
        if (!doc)
            std::abort();
        doc->GetPDDocumentHeader()->SetVersion(14);
        doc->SetDocID(0x20001);
        doc->m_bOpenedByMe = 0;
        pfr = PfrLoadSeed("sans_upper");
        if (!FileSlidePages(*doc, kPages, pfr))
            std::abort();
        doc->SetDocLoadingStatus(4);
        DvOnModuleCommand(app.get(), DV_MODULE_CMD_OUTPUT_SIZE, kW, kH);
        app->SwitchDocument(0x20001, 0, 0);
        view = dynamic_cast<CDvWbView*>(app->GetWbView());
        if (!view)
            std::abort();
        hdc = CreateCompatibleDC(0, app.get());
        SetMapMode(hdc, 8);
        pixmap = CreateCompatibleBitmap(hdc, kW, kH);
        SelectObject(hdc, pixmap);
    }
    ~Bench()
    {
        DeleteDC(hdc);
        DeleteObject(pixmap);
        sink.reset();
        app.reset();
        delete g_outputRGB;
        g_outputRGB = nullptr;
        XAsSetTickSource(nullptr);
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
        std::system(("rm -rf '" + home + "'").c_str());
    }

    // Shows page k as a recorded page change does; the view paints at once.
    void Show(int k)
    {
        doc->ChangeCurrentPage(k, 1);
        XSync(dpy, False);
    }

    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    std::string home;
    std::unique_ptr<CXFrameSinkDouble> sink;
    std::unique_ptr<CDvApp> app;
    CPDDocument* doc = nullptr;
    CDvWbView* view = nullptr;
    std::vector<uint8_t> pfr;
    HDC hdc = 0;
    uint32_t pixmap = 0;
};

Bench& TheBench()
{
    static Bench b;
    return b;
}

// Page k's first shape's middle, in window pixels at the fit the view takes
// for a 1280 x 720 page in a 1280 x 720 window (zoom 1).
void ProbeFirstShape()
{
    g_nProbeX = (200 + kShapeW / 2) / 15;
    g_nProbeY = (200 + kShapeH / 2) / 15;
}

void BM_SwitchAndPaintPages(benchmark::State& state)
{
    Bench& b = TheBench();
    ProbeFirstShape();
    // The first page must reach the frames with its first shape, or the
    // run measures nothing.
    g_nFrames = 0;
    g_nProbe = 0xFFFFFF;
    b.Show(1);
    b.Show(0);
    if (g_nFrames == 0 || g_nProbe == 0xFFFFFF) {
        state.SkipWithError("the page view sent no painted frame");
        return;
    }
    g_nFrames = 0;
    const unsigned nPaints = b.view->GetRealPaintCount();
    for (auto _ : state)
        for (int k = 1; k <= kPages; ++k)
            b.Show(k % kPages);
    const double nShown = double(kPages) * double(state.iterations());
    state.counters["pages_per_s"] = benchmark::Counter(nShown, benchmark::Counter::kIsRate);
    state.counters["frames_per_page"] = double(g_nFrames) / nShown;
    state.counters["paints_per_page"] = double(b.view->GetRealPaintCount() - nPaints) / nShown;
}
BENCHMARK(BM_SwitchAndPaintPages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawPagesOffScreen(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : state) {
        if (!DrawPagesOffScreen(*b.doc, b.hdc, b.dpy, kPages)) {
            state.SkipWithError("a page did not load");
            break;
        }
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawPagesOffScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintFromSnapshot100(benchmark::State& state)
{
    Bench& b = TheBench();
    b.Show(0);
    if (!b.view->GetExposeSnapShot()) {
        state.SkipWithError("no snapshot");
        return;
    }
    g_nFrames = 0;
    const unsigned nPaints = b.view->GetRealPaintCount();
    for (auto _ : state) {
        b.view->DrawScreenFromSnapShot(300, 200, 100, 100);
        XSync(b.dpy, False);
    }
    state.counters["frames_per_repaint"] = double(g_nFrames) / double(state.iterations());
    state.counters["full_paints"] = double(b.view->GetRealPaintCount() - nPaints);
}
BENCHMARK(BM_RepaintFromSnapshot100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The player layer's tick every 10 ms with nothing to repaint: it polls the
// timers (the idle pump among them) and draws nothing.
void BM_IdleTick(benchmark::State& state)
{
    Bench& b = TheBench();
    b.Show(0);
    for (int i = 0; i < 100; ++i) {
        g_nNow += 10;
        DvOnModuleCommand(b.app.get(), DV_MODULE_CMD_TICK, 0, 0);
    }
    g_nFrames = 0;
    const unsigned nPaints = b.view->GetRealPaintCount();
    for (auto _ : state) {
        g_nNow += 10;
        DvOnModuleCommand(b.app.get(), DV_MODULE_CMD_TICK, 0, 0);
    }
    state.counters["frames_per_tick"] = double(g_nFrames) / double(state.iterations());
    state.counters["paints_per_tick"] = double(b.view->GetRealPaintCount() - nPaints) / double(state.iterations());
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
