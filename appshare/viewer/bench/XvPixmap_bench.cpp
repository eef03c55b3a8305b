// A 1920 x 1080 protocol bitmap made into a pixmap at each bit depth, beside
// a bare XPutImage of the same picture converted beforehand, on a private
// Xvfb of depth 24.
#include <benchmark/benchmark.h>

#include "appshare/common/AsTrace.h"
#include "appshare/common/XvImage.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

namespace {

// One Screen, built on first use, prepares the source bits, the colour table and a ready-converted
// image before any timing. One benchmark converts the bits and creates a pixmap on every pass,
// while the other only sends the converted image to a fixed pixmap, so the difference is the cost
// of conversion and pixmap handling.
constexpr int kW = 1920, kH = 1080;

struct Screen {
    Screen()
    {
        if (!server.Start(24, kW, kH, 96) || !(dpy = XOpenDisplay(server.Display().c_str())) ||
            appshare::XAsInitVisualInfo(dpy, DefaultScreen(dpy)) != 0)
            std::abort();
        root = DefaultRootWindow(dpy);
        // Sized for the widest depth, 7680 bytes a row at 32 bits, so the same buffer serves every
        // smaller depth too.
        bits.resize(size_t((kW * 32 + 31) / 32 * 4) * kH);
        // The shifted term keeps the bytes from repeating every 256: i = 0 gives 0, but i = 512
        // gives 1.
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = uint8_t(i * 31 + (i >> 9));
        table.resize(256);
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        const tagTSColor c = {0, 0, 0};
        // A nonzero return means failure.
        if (appshare::XImageFromTsDIB(dpy, &pal, kW, kH, 24, c, c, nullptr, bits.data(), &converted))
            std::abort();
        target = XCreatePixmap(dpy, root, kW, kH, 24);
        gc = XCreateGC(dpy, target, 0, nullptr);
    }
    ~Screen()
    {
        XDestroyImage(converted);
        XFreeGC(dpy, gc);
        XFreePixmap(dpy, target);
        XCloseDisplay(dpy);
    }
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window root = 0;
    Pixmap target = 0;
    GC gc = nullptr;
    tagXvPalette pal = {};
    std::vector<uint8_t> bits;
    std::vector<tagTSColorRGB> table;
    XImage* converted = nullptr;
};

Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

void BM_DibToPixmap(benchmark::State& state)
{
    Screen& s = TheScreen();
    const int bpp = int(state.range(0));
    const tagTSColor bg = {255, 255, 255}, fg = {0, 0, 0};
    for (auto _ : state) {
        const Pixmap p = appshare::XPixmapFromTsDIB(s.dpy, s.root, &s.pal, kW, kH, bpp, bg, fg, s.table.data(),
                                                    s.bits.data());
        if (!p)
            std::abort();
        XFreePixmap(s.dpy, p);
        // Without this the requests could still be waiting when the pass ends, and the server's
        // work would go uncounted.
        XSync(s.dpy, False);
    }
    // Items are pixels, 2,073,600 a pass, the same unit as in the bare benchmark.
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_DibToPixmap)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_BareXPutImage(benchmark::State& state)
{
    Screen& s = TheScreen();
    for (auto _ : state) {
        XPutImage(s.dpy, s.target, s.gc, s.converted, 0, 0, 0, 0, kW, kH);
        XSync(s.dpy, False);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_BareXPutImage)->Unit(benchmark::kMillisecond);

}  // namespace
