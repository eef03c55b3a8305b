// A 1920 x 1080 page: DIB to X image, and a full-page source-copy BitBlt
// from a memory context to the window, each beside a bare XPutImage of
// pixels converted beforehand, in one run on a private Xvfb of depth 24.
#include <benchmark/benchmark.h>

#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/DIBImage.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// The window, source DIB and converted image that the three benchmarks share. Setup aborts on
// failure, so a benchmark never times a missing display.
struct Page {
    Page()
    {
        if (!server.Start(24, kW, kH, 96) || !(dpy = XOpenDisplay(server.Display().c_str())))
            std::abort();
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
        XMapWindow(dpy, win);
        XvInitialize(dpy, win);
        // Rows are padded to 32 bits: (46080 + 31) / 32 * 4 = 5760 bytes, so the page takes
        // 6220800 bytes.
        dib.resize(size_t((kW * 24 + 31) / 32 * 4) * kH);
        for (size_t i = 0; i < dib.size(); ++i)
            dib[i] = uint8_t(i * 31 + (i >> 9));
        const tagTSColor c = {0, 0, 0};
        if (XImageFromTsDIB(dpy, &stru_XvAsce.palDefault, kW, kH, 24, c, c, nullptr, dib.data(), &converted, -1, 0))
            std::abort();
        gc = XCreateGC(dpy, win, 0, nullptr);
    }
    // What was made on the connection goes before it closes; the server is a member and so is
    // destroyed after this body.
    ~Page()
    {
        XDestroyImage(converted);
        XFreeGC(dpy, gc);
        XvUnInitialize(&stru_XvAsce);
        XCloseDisplay(dpy);
    }
    mvxtest::XvfbServer server;
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    std::vector<uint8_t> dib;
    XImage* converted = nullptr;
};

Page& ThePage()
{
    // Built on the first call, which each benchmark makes before its loop, so setup stays out of
    // the timings.
    static Page page;
    return page;
}

void BM_DibToXImage(benchmark::State& state)
{
    Page& p = ThePage();
    const tagTSColor c = {0, 0, 0};
    for (auto _ : state) {
        XImage* img = nullptr;
        XImageFromTsDIB(p.dpy, &stru_XvAsce.palDefault, kW, kH, 24, c, c, nullptr, p.dib.data(), &img, -1, 0);
        benchmark::DoNotOptimize(img);
        // Freed inside the loop, so its cost is timed too; otherwise a full-page image would pile
        // up per iteration.
        XDestroyImage(img);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.dib.size()));
}
BENCHMARK(BM_DibToXImage)->Unit(benchmark::kMillisecond);

void BM_BarePutImage(benchmark::State& state)
{
    Page& p = ThePage();
    for (auto _ : state) {
        XPutImage(p.dpy, p.win, p.gc, p.converted, 0, 0, 0, 0, kW, kH);
        // XPutImage may merely queue the request; the round trip makes the time include the
        // server's copy.
        XSync(p.dpy, False);
    }
}
BENCHMARK(BM_BarePutImage)->Unit(benchmark::kMillisecond);

void BM_PageBitBlt(benchmark::State& state)
{
    Page& p = ThePage();
    const HDC mem = CreateCompatibleDC(0, nullptr);
    const Pixmap px = XCreatePixmap(p.dpy, p.win, kW, kH, 24);
    // Uploaded once before the loop, so the timings hold the copy alone.
    XPutImage(p.dpy, px, p.gc, p.converted, 0, 0, 0, 0, kW, kH);
    SelectObject(mem, ULONG(px));
    CGraphicContext window;
    window.m_struXvAsce = stru_XvAsce;
    window.m_struXvAsce.gc = XCreateGC(p.dpy, p.win, 0, nullptr);
    const HDC win = DvAttachGraphicContext(&window);
    for (auto _ : state) {
        BitBlt(win, 0, 0, kW, kH, mem, 0, 0, SRCCOPY, 0);
        XSync(p.dpy, False);
    }
    // The handle refers to `window`, a local, and is detached before its GC is freed.
    DvDetachGraphicContext(win);
    XFreeGC(p.dpy, window.m_struXvAsce.gc);
    window.m_struXvAsce.gc = nullptr;
    DeleteDC(mem);
    XFreePixmap(p.dpy, px);
}
BENCHMARK(BM_PageBitBlt)->Unit(benchmark::kMillisecond);

}  // namespace
