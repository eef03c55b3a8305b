// Slide transitions at 1024 x 768 on the real clock, and legacy entry
// effects of a 500 x 300-pixel group, on a private Xvfb of depth 24. Each
// rectangle goes to a stand-in of the page that copies it from the working
// picture to a screen pixmap and flushes. Counters: rectangles shown per
// second (a frame shows one or more; news flash and fade draw on the screen
// themselves and show only their end) and wall time of each transition
// against its nominal 0.5 s, and milliseconds per frame of each entry
// effect.
#include <benchmark/benchmark.h>

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/PDPptTransition.h"
#include "video/platform/tests/MvxX11TestSupport.h"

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
            dc[i] = CreateCompatibleDC(0);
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

int g_frames = 0;

int ShowOnScreen(void*, PDRect* rc, uint32_t flags)
{
    Screens& s = TheScreens();
    ++g_frames;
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
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        g_frames = 0;
        PDGraphicContext back = s.dc[0], next = s.dc[1];
        tagPDTransitPlay play = {&back, &next, s.dc[2], code, 0, {0, 0, kW, kH}, ShowOnScreen, nullptr};
        const auto start = std::chrono::steady_clock::now();
        PDPlayTransition(play);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += g_frames;
    }
    state.counters["shown_per_s"] = frames / seconds;
    state.counters["wall_s"] = seconds / double(state.iterations());
}
// Reveals and covers (target 25 frames/s), news flash and fade (target 10).
BENCHMARK(BM_Transition)
    ->Arg(0x0B03)->Arg(0x0E01)->Arg(0x0A05)->Arg(0x0301)->Arg(0x0401)->Arg(0x0C01)->Arg(0x0901)->Arg(0x0601)
    ->Arg(0x0505)->Arg(0x0801)->Arg(0x0F0D)->Arg(0x0F05)->Arg(0x0F06)->Arg(0x0F10)->Arg(0x0F15)->Arg(0x0F0A)
    ->Arg(0x0701)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// A page stand-in for the entry effects: rectangles in page units (15 to
// the pixel) copied to the screen.
class ScreenSink : public IPDEffectSink {
public:
    void DrawGroup() override
    {
        Screens& s = TheScreens();
        BitBlt(s.dc[0], 100, 100, 500, 300, s.dc[1], 100, 100, SRCCOPY, 0);
    }
    void DrawHigherGroups(PDRect) override {}
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t) override
    {
        Screens& s = TheScreens();
        BitBlt(s.dc[2], x / 15, y / 15, cx / 15 + 1, cy / 15 + 1, s.dc[0], x / 15, y / 15, SRCCOPY, 0);
    }
    void EndFrame() override
    {
        XSync(TheScreens().dpy, False);
        ++frames;
    }
    void HideGroup() override {}
    int frames = 0;
};

void BM_EntryEffect(benchmark::State& state)
{
    TheScreens();  // the server started outside the timing
    const uint16_t code = uint16_t(state.range(0));
    double seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        ScreenSink sink;
        const auto start = std::chrono::steady_clock::now();
        PDPlayEntryEffect({nullptr, code, 1, {1500, 1500}, {7500, 4500}, {0, 0, kW * 15, kH * 15}}, sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += sink.frames + 1;
    }
    state.counters["ms_per_frame"] = 1000 * seconds / frames;
}
// Target: 20 ms a frame or less.
BENCHMARK(BM_EntryEffect)
    ->Arg(0x0B01)->Arg(0x0E01)->Arg(0x0A01)->Arg(0x0301)->Arg(0x0401)->Arg(0x0C01)->Arg(0x0601)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
