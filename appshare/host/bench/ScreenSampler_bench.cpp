// By hand: the screen sampler's grab-and-compare cycle on Xvfb screens of
// 1024 x 768 and 1920 x 1080 (a tenth of the screen redrawn before each, the
// changed tiles delivered after it), beside a bare full-screen XGetImage of
// the same screen; and the sampling thread's CPU time on an idle screen, at
// its own pace, as a share of one core.
#include "appshare/host/ScrGrabImage.h"
#include "appshare/host/ScreenDumper.h"
#include "testing/MvxX11TestSupport.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace {

using namespace appshare;

class Quiet : public IXhSamplerSession {
public:
    void ResetKeyframeAll() override {}
    int32_t GetArmBufferLength() override { return 0; }
};

// A 24-bit Xvfb screen of the benchmark's width and height (its two
// arguments); the benchmark is skipped when there is none.
struct Screen {
    mvxtest::XvfbServer xvfb;
    Display* dpy = nullptr;
    int w = 0, h = 0;
    bool Open(benchmark::State& state)
    {
        w = int(state.range(0));
        h = int(state.range(1));
        if (xvfb.Start(24, w, h, 0))
            dpy = XOpenDisplay(xvfb.Display().c_str());
        if (!dpy)
            state.SkipWithError("no Xvfb");
        return dpy != nullptr;
    }
    ~Screen()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
};

int Drain(CXhScreenDumper& dumper)
{
    int n = 0, bits, red, x, y, w, h, first;
    tagXRelayPixmapInfo info;
    XImage* image = nullptr;
    while (dumper.GetUpdatedImageInfo(&bits, &red, &info, &x, &y, &w, &h, &image, &first) == 1)
        ++n;
    return n;
}

void BM_GrabAndCompare(benchmark::State& state)
{
    Screen screen;
    if (!screen.Open(state))
        return;
    const int w = screen.w, h = screen.h;
    Quiet session;
    XhSamplerOptions options;
    options.startThread = false;
    CXhScreenDumper dumper(screen.dpy, 0, 8, 0x1FE00000, &session, options);
    CXhScreenGrabber& grabber = dumper.GetImageSample()->Grabber();
    if (!grabber.WindowInit()) {
        state.SkipWithError("no connection");
        return;
    }
    GC gc = XCreateGC(screen.dpy, DefaultRootWindow(screen.dpy), 0, nullptr);
    unsigned long colour = 0x102030;
    int tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        XSetForeground(screen.dpy, gc, colour += 0x010203);
        XFillRectangle(screen.dpy, DefaultRootWindow(screen.dpy), gc, w / 4, h / 4, unsigned(w / 3),
                       unsigned(h * 3 / 10));
        XSync(screen.dpy, False);
        state.ResumeTiming();
        grabber.GrabWholeScreen();
        tiles += Drain(dumper);
    }
    XFreeGC(screen.dpy, gc);
    state.counters["tiles"] = benchmark::Counter(double(tiles) / double(state.iterations()));
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}
BENCHMARK(BM_GrabAndCompare)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_BareXGetImage(benchmark::State& state)
{
    Screen screen;
    if (!screen.Open(state))
        return;
    const int w = screen.w, h = screen.h;
    for (auto _ : state) {
        XImage* image =
            XGetImage(screen.dpy, DefaultRootWindow(screen.dpy), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        benchmark::DoNotOptimize(image);
        if (image)
            XDestroyImage(image);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}
BENCHMARK(BM_BareXGetImage)->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The thread at its own pace (200 ms cycles, its back-off) on a screen that
// does not change, for two seconds per iteration; CPU time of the process
// (the Xvfb server apart) as a share of one core.
void BM_IdleThreadCpu(benchmark::State& state)
{
    Screen screen;
    if (!screen.Open(state))
        return;
    Quiet session;
    CXhScreenDumper dumper(screen.dpy, 0, 8, 0x1FE00000, &session);
    // The first picture goes out before the screen is idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Drain(dumper);
    double share = 0;
    for (auto _ : state) {
        timespec c0{}, c1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
            Drain(dumper);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        const double cpu = double(c1.tv_sec - c0.tv_sec) + double(c1.tv_nsec - c0.tv_nsec) / 1e9;
        share = cpu / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["cpu_share"] = share;
}
BENCHMARK(BM_IdleThreadCpu)->Args({1024, 768})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
