// The pencil's feedback on a private Xvfb (96 dpi): the move that adds the
// 1000th point of a stroke, which draws the whole stroke again on the page
// window (one XDrawLines of the points in copy mode, then waiting for the
// server), beside one XDrawLines of the same 1000 points alone; and the
// cost of a move along a whole 1000-point stroke. Target: 5 ms a move.
#include <benchmark/benchmark.h>

#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDocument.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvWbView.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768, kPoints = 1000;

// A wavy stroke across the window, one pixel further right each point.
POINT StrokePoint(int i)
{
    return {12 + i, kH / 2 + int(200 * std::sin(i / 40.0))};
}

struct Bench {
    Bench()
    {
        if (!server.Start(24, kW, kH, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0xFFFFFF);
        XMapWindow(dpy, win);
        XSync(dpy, False);
        XvInitialize(dpy, win);
        app = std::make_unique<CDvApp>(0);
        app->Initialize();
        mgr = app->GetWbView()->GetDrawingMgr();
        if (!mgr)
            std::abort();
        mgr->SetLineWidth(3);
        pencil = static_cast<CDvMultiPointDrawingTool*>(mgr->GetCurrentTool(DV_TOOL_PENCIL));
        gc = XCreateGC(dpy, win, 0, nullptr);
        XSetLineAttributes(dpy, gc, 3, LineSolid, CapRound, JoinRound);
    }
    // A stroke of n points so far, the press and n - 1 moves.
    void Stroke(int n)
    {
        pencil->Reset();
        pencil->OnLButtonDown(&ctx, StrokePoint(0).x, StrokePoint(0).y);
        for (int i = 1; i < n; ++i)
            pencil->OnMouseMove(&ctx, StrokePoint(i).x, StrokePoint(i).y);
        XSync(dpy, False);
    }
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    std::unique_ptr<CDvApp> app;
    CDvDrawingMgr* mgr = nullptr;
    CDvMultiPointDrawingTool* pencil = nullptr;
    CDvDrawingContext ctx;
};

Bench& TheBench()
{
    static Bench b;
    return b;
}

// The move that adds the 1000th point: the stroke of 1000 points drawn.
void BM_PencilMove1000(benchmark::State& state)
{
    Bench& b = TheBench();
    b.Stroke(kPoints - 1);
    int k = 0;
    for (auto _ : state) {
        // Back and forth, so that every move adds a point.
        const POINT p = StrokePoint(kPoints - 1 + (k++ & 1));
        b.pencil->OnMouseMove(&b.ctx, p.x, p.y + 1);
        XSync(b.dpy, False);
        b.pencil->m_aPointsX.RemoveAt(b.pencil->m_aPointsX.GetCount() - 1);
        b.pencil->m_aPointsY.RemoveAt(b.pencil->m_aPointsY.GetCount() - 1);
    }
    state.counters["points"] = double(b.pencil->m_aPointsX.GetCount() + 1);
    b.pencil->Reset();
}
BENCHMARK(BM_PencilMove1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 1000 points in one XDrawLines.
void BM_XDrawLines1000(benchmark::State& state)
{
    Bench& b = TheBench();
    std::vector<XPoint> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points[size_t(i)] = {int16_t(StrokePoint(i).x), int16_t(StrokePoint(i).y)};
    for (auto _ : state) {
        XDrawLines(b.dpy, b.win, b.gc, points.data(), kPoints, CoordModeOrigin);
        XSync(b.dpy, False);
    }
}
BENCHMARK(BM_XDrawLines1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole stroke of 1000 points, press to last move: the mean per move.
void BM_PencilStroke1000(benchmark::State& state)
{
    Bench& b = TheBench();
    for (auto _ : state)
        b.Stroke(kPoints);
    state.counters["ms_per_move"] =
        benchmark::Counter(double(state.iterations()) * (kPoints - 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PencilStroke1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
