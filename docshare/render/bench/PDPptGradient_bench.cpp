// Gradients over a 1024 x 768 pixmap, each iteration ending with XSync: a
// band gradient (horizontal lines, and centre rings), the outline
// rasteriser (a pentagon and a rectangle), and the drawing library's
// linear and radial brushes; beside them pycairo filling the same
// rectangle with a linear and a radial gradient in memory
// (bench_gradient_cairo.py, timed there and reported here). On a private
// Xvfb of depth 24 with the shipped drawing library.
#include <benchmark/benchmark.h>

#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/tests/GdiX11PixmapTarget.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptGradient.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768;

// Members are built in declaration order, so the pixmap and the library object exist before the
// constructor body uses them.
struct Slide {
    Slide()
    {
        lib.GetHandle();
        // Mode 1 maps one logical unit to one pixel, so the outlines below can be given in pixels.
        SetMapMode(target.hdc, 1);
    }
    GdiX11PixmapTarget target{kW, kH};
    PDGdipLib lib;
    std::vector<tagPDPptgs> stops = {{0x2020E0, 0.0f, 0}, {0xE0A020, 0.0f, 100}};
};

// Built on first use and then shared, so set-up stays outside the timed loops.
Slide& TheSlide()
{
    static Slide slide;
    return slide;
}

tagPDPptFillFormat Band(int32_t style)
{
    tagPDPptFillFormat f = {};
    f.nType = PD_PPT_FILL_GRADIENT_EX;
    auto& g = f.PDPptFillElement.struGradientFillEx;
    g.nGradientColorType = 2;
    g.nGradientStyle = style;
    g.nGradientVariants = 1;
    g.crStartColor = 0x2020E0;
    g.crEndColor = 0xE0A020;
    return f;
}

// The returned record points into the slide's stops without owning them. That holds because the
// slide is static; resizing the vector would leave pGs dangling.
tagPDPptFillFormat Xml(int32_t style)
{
    tagPDPptFillFormat f = {};
    f.nType = PD_PPT_FILL_XML_GRADIENT;
    auto& g = f.PDPptFillElement.struPptXMLGradFill;
    g.GradientType = 2;
    g.GradientStyle = style;
    // Insets of 50 from each side meet in the middle, so the inner rectangle shrinks to the centre
    // point.
    g.gradientMode.path.filltoRect = {50, 50, 50, 50};
    g.gsCount = int32_t(TheSlide().stops.size());
    g.pGs = TheSlide().stops.data();
    return f;
}

void Draw(benchmark::State& state, tagPDPptFillFormat f, std::vector<POINT> outline)
{
    Slide& s = TheSlide();
    // The test goes by fill type, so band gradients still run when the library is absent, while
    // every Xml benchmark is skipped.
    if (!s.lib.GetHandle() && f.nType == PD_PPT_FILL_XML_GRADIENT) {
        state.SkipWithError("the shipped libgdiplus.so did not load");
        return;
    }
    for (auto _ : state) {
        // A fresh copy for each pass, so nothing done to the points can carry over into the next.
        std::vector<POINT> pts(outline);
        FillWindowsPolygon(s.target.hdc, pts.data(), DWORD(pts.size()), {0, 0}, {kW, kH}, &f, 0.0f, nullptr, 0, 0);
        // Waits until the server has handled the requests; without it the loop would mostly time
        // their queueing.
        XSync(s.target.dpy, False);
    }
}

const std::vector<POINT> kSlide = {{0, 0}, {0, kH}, {kW, kH}, {kW, 0}};
const std::vector<POINT> kPentagon = {{512, 0}, {1024, 300}, {830, 768}, {194, 768}, {0, 300}};

void BM_BandLines(benchmark::State& state) { Draw(state, Band(1), kSlide); }
BENCHMARK(BM_BandLines)->Unit(benchmark::kMillisecond);
void BM_BandRings(benchmark::State& state) { Draw(state, Band(6), kSlide); }
BENCHMARK(BM_BandRings)->Unit(benchmark::kMillisecond);
// Uses the same style as BM_RasterRectangle, so the two differ only in outline: five points
// against four.
void BM_RasterOutline(benchmark::State& state) { Draw(state, Xml(23), kPentagon); }
BENCHMARK(BM_RasterOutline)->Unit(benchmark::kMillisecond);
void BM_RasterRectangle(benchmark::State& state) { Draw(state, Xml(23), kSlide); }
BENCHMARK(BM_RasterRectangle)->Unit(benchmark::kMillisecond);
void BM_LibraryLinear(benchmark::State& state) { Draw(state, Xml(17), kSlide); }
BENCHMARK(BM_LibraryLinear)->Unit(benchmark::kMillisecond);
void BM_LibraryRadial(benchmark::State& state) { Draw(state, Xml(19), kSlide); }
BENCHMARK(BM_LibraryRadial)->Unit(benchmark::kMillisecond);

// The times pycairo took (seconds per iteration): linear, radial.
struct CairoTimes {
    double linear = 0;
    double radial = 0;
};

// The script runs once, on the first call, and both benchmarks read the stored result. If it can't
// be started or doesn't print two numbers the program aborts rather than report zero times.
const CairoTimes& Cairo()
{
    static CairoTimes times = [] {
        CairoTimes t;
        const std::string cmd = "/usr/bin/python3 " DOCSHARE_RENDER_BENCH_DIR "/bench_gradient_cairo.py";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p || fscanf(p, "%lf %lf", &t.linear, &t.radial) != 2)
            std::abort();
        pclose(p);
        return t;
    }();
    return times;
}

void BM_CairoLinear(benchmark::State& state)
{
    const double t = Cairo().linear;
    // Reports the stored seconds as this iteration's time: 0.012 would show as 12 ms.
    for (auto _ : state)
        state.SetIterationTime(t);
}
BENCHMARK(BM_CairoLinear)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CairoRadial(benchmark::State& state)
{
    const double t = Cairo().radial;
    for (auto _ : state)
        state.SetIterationTime(t);
}
BENCHMARK(BM_CairoRadial)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
