// Slide transitions at 1024 x 768 on the real clock, and legacy entry
// effects of a 500 x 300-pixel group, on a private Xvfb of depth 24. Each
// rectangle goes to a stand-in of the page that copies it from the working
// picture to a screen pixmap and flushes. Counters of a transition: frames
// per second (the frames its clock let through; a late frame covers every
// step due), the target (25 for reveals, covers and shaped reveals, 10 for
// news flash and fade), wall time and the nominal duration of the speed
// (0.5, 0.9 or 0.7 s for speed 0, 1, 2). Of an entry effect: milliseconds
// per frame (target 20 or less).
#include <benchmark/benchmark.h>

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/PDPptTransition.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr int kW = 1024, kH = 768;

struct Screens {
    Screens()
    {
        if (!server.Start(24, 1280, 1024, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XvInitialize(dpy, win);
        for (int i = 0; i < 3; ++i) {
            px[i] = XCreatePixmap(dpy, win, kW, kH, 24);
            dc[i] = CreateCompatibleDC(0, nullptr);
            SelectObject(dc[i], ULONG(px[i]));
        }
    }
    ~Screens()
    {
        for (int i = 0; i < 3; ++i) {
            DeleteDC(dc[i]);
            XFreePixmap(dpy, px[i]);
        }
        XvUnInitialize(&stru_XvAsce);
        XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
        g_pDvDisplay = nullptr;
    }

    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    // The working picture, the new page, the screen.
    Pixmap px[3] = {};
    HDC dc[3] = {};
};

Screens& TheScreens()
{
    static Screens s;
    return s;
}

int ShowOnScreen(void*, PDRect* rc, uint32_t flags)
{
    Screens& s = TheScreens();
    if (!(flags & 8))
        BitBlt(s.dc[2], rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, s.dc[0], rc->left, rc->top,
               SRCCOPY, 0);
    XSync(s.dpy, False);
    return 1;
}

void BM_Transition(benchmark::State& state)
{
    Screens& s = TheScreens();
    const uint16_t code = uint16_t(state.range(0));
    const uint8_t speed = uint8_t(state.range(1));
    double seconds = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        PDGraphicContext back = s.dc[0], next = s.dc[1];
        tagPDTransitPlay play = {&back, &next, s.dc[2], code, speed, {0, 0, kW, kH}, ShowOnScreen, nullptr};
        uint32_t n = 0;
        const auto start = std::chrono::steady_clock::now();
        PDPlayTransition(play, &n);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += n;
    }
    const bool bImage = code == 0x0F0A || code == 0x0701;
    state.counters["frames_per_s"] = double(frames) / seconds;
    state.counters["target_fps"] = bImage ? 10 : 25;
    state.counters["wall_s"] = seconds / double(state.iterations());
    state.counters["nominal_s"] = GetTimeProcess(speed, code);
}
// Every transition kind at the three speeds.
void TransitionArgs(benchmark::internal::Benchmark* b)
{
    for (int code : {0x0B03, 0x0E01, 0x0A05, 0x0301, 0x0401, 0x0C01, 0x0F07, 0x0F0B, 0x0901, 0x0601, 0x0505, 0x0801,
                     0x0F0D, 0x0F05, 0x0F06, 0x0F10, 0x0F15, 0x0F0A, 0x0701})
        for (int speed : {0, 2, 1})
            b->Args({code, speed});
}
BENCHMARK(BM_Transition)->Apply(TransitionArgs)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A page stand-in for the entry effects: rectangles in page units (15 to
// the pixel) copied to the screen; the picture effects show device pixels.
class ScreenSink : public IPDEffectSink {
public:
    explicit ScreenSink(int nUnit) : m_nUnit(nUnit) {}
    void DrawGroup() override
    {
        Screens& s = TheScreens();
        BitBlt(s.dc[0], 100, 100, 500, 300, s.dc[1], 100, 100, SRCCOPY, 0);
    }
    void DrawHigherGroups(PDRect) override {}
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t) override
    {
        Screens& s = TheScreens();
        BitBlt(s.dc[2], x / m_nUnit, y / m_nUnit, cx / m_nUnit + 1, cy / m_nUnit + 1, s.dc[0], x / m_nUnit,
               y / m_nUnit, SRCCOPY, 0);
    }
    void EndFrame() override
    {
        XSync(TheScreens().dpy, False);
        ++frames;
    }
    void HideGroup() override {}
    int frames = 0;

private:
    int m_nUnit;
};

// The group the motion effects move: two boxed shapes side by side, the
// group at (1500, 1500), 7500 x 4500 page units (500 x 300 pixels); drawn as
// a box copied from the new page at its place, the background put back from
// the new page too. Made once, kept to the end of the program.
CPDShapeGroup& MovingGroup()
{
    static CPDShapeGroup* pGroup = [] {
        auto* g = new CPDShapeGroup;
        PDShapeGroup rec = g->GetPDShapeGroupStru();
        rec.nShapeNum = 2;
        rec.ShapeGroupPosition = {1500, 1500};
        rec.ShapeGroupSize = {7500, 4500};
        g->SetPDShapeGroupStru(rec);
        for (int i = 0; i < 2; ++i) {
            auto* pShape = new CPDShapeAutoBoxedShape;
            pShape->SetShapeSize({3750, 4500});
            g->AddShapeItem(new PDShapeItem{{1500 + 3750 * i, 1500}, pShape});
        }
        return g;
    }();
    return *pGroup;
}

class MovingSink : public ScreenSink {
public:
    MovingSink() : ScreenSink(15) {}
    CPDShapeGroup* MovableGroup() override { return &MovingGroup(); }
    void DrawGroup() override
    {
        Screens& s = TheScreens();
        const PDShapeGroup& r = MovingGroup().GetPDShapeGroupStru();
        const PDShapeItem* pFirst = MovingGroup().GetShapeItemAt(0);
        const PDSize z = pFirst->pShape->GetShapeSize();
        BitBlt(s.dc[0], pFirst->ShapePosition.x / 15, pFirst->ShapePosition.y / 15, 2 * z.width / 15,
               z.height / 15, s.dc[1], r.ShapeGroupPosition.x / 15, r.ShapeGroupPosition.y / 15, SRCCOPY, 0);
    }
    void RebuildBackground(PDRect rc, uint32_t) override
    {
        Screens& s = TheScreens();
        BitBlt(s.dc[0], rc.left / 15, rc.top / 15, (rc.right - rc.left) / 15 + 1, (rc.bottom - rc.top) / 15 + 1,
               s.dc[1], rc.left / 15, rc.top / 15, SRCCOPY, 0);
    }
};

void BM_EntryEffect(benchmark::State& state)
{
    Screens& s = TheScreens();  // the server started outside the timing
    const uint16_t code = uint16_t(state.range(0));
    // Cover, uncover and fade copy the group's pixels: the working picture
    // in page units, as the page hands it over.
    const bool bPicture = (code >= 0x0501 && code <= 0x0508) || (code >= 0x0801 && code <= 0x0808) ||
                          code == 0x0701 || code == 0x0F01;
    PDGraphicContext gc = s.dc[0];
    SetMapMode(s.dc[0], 8);
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        const bool bMotion = code >= 0x0D01 && code <= 0x0D1D;
        MovingSink moving;
        ScreenSink still(bPicture && code != 0x0F01 ? 1 : 15);
        ScreenSink& sink = bMotion ? moving : still;
        const auto start = std::chrono::steady_clock::now();
        PDPlayEntryEffect({&gc, code, 1, {1500, 1500}, {7500, 4500}, {0, 0, kW * 15, kH * 15}}, sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += sink.frames + 1;
    }
    SetMapMode(s.dc[0], 1);
    state.counters["ms_per_frame"] = 1000 * seconds / frames;
}
// Reveals, the picture effects and the motion effects (fly, crawl, zoom,
// stretch and the two last ones). Target: 20 ms a frame or less.
BENCHMARK(BM_EntryEffect)
    ->Arg(0x0B01)->Arg(0x0E01)->Arg(0x0A01)->Arg(0x0301)->Arg(0x0401)->Arg(0x0C01)->Arg(0x0601)
    ->Arg(0x0501)->Arg(0x0805)->Arg(0x0701)->Arg(0x0F01)
    ->Arg(0x0D03)->Arg(0x0D10)->Arg(0x0D11)->Arg(0x0D17)->Arg(0x0D1C)->Arg(0x0D1D)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
