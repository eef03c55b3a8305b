// Five hundred mixed autoshapes (ten kinds: rectangle, parallelogram,
// diamond, rounded rectangle, octagon, right triangle, ellipse, lightning
// bolt, plaque and pie), filled and outlined, drawn through the renderer's
// autoshape entry and the autoshape family onto a 1024 x 768 pixmap, each
// iteration ending with XSync; beside them pycairo filling and stroking the
// same outlines (bench_shapes_cairo.py, timed there and reported here). On
// a private Xvfb of depth 24. The allocations a shape costs are counted per
// kind: every malloc, calloc and realloc made while it is drawn (the
// renderer's records and regions, the painters' flattened curves, Xlib's
// requests), and those of the family's outline builder among them.
#include <benchmark/benchmark.h>

#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/tests/GdiX11PixmapTarget.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDDocument.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/shapes/PDShapeFamily.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Allocation counting: the program's allocator calls, passed on to the C
// library's own.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};
// Those made inside the family's outline builder.
std::atomic<bool> g_inOutline{false};
std::atomic<uint64_t> g_outlineAllocations{0};

void Count()
{
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (g_inOutline.load(std::memory_order_relaxed))
            g_outlineAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" void* malloc(size_t n)
{
    Count();
    return __libc_malloc(n);
}

extern "C" void* calloc(size_t n, size_t size)
{
    Count();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, size_t n)
{
    Count();
    return __libc_realloc(p, n);
}

extern "C" void free(void* p)
{
    __libc_free(p);
}

namespace {

constexpr int kW = 1024, kH = 768;

// The family's outline builder, with its allocations told apart.
PFN_GetAdjPolygon g_pfnOutline = nullptr;

tagPDPoint* CountedOutline(uint8_t nType, PD_ADJ_COMMON, DWORD* pPointNum, SIZE* pOrgnl)
{
    g_inOutline = true;
    tagPDPoint* p = g_pfnOutline(nType, rtBound, nAdj, pAdj, bHFlip, bVFlip, pPointNum, pOrgnl);
    g_inOutline = false;
    return p;
}

struct Kind {
    const char* name;
    uint8_t type;
    std::vector<long> adjust;  // ten-millionths
};

// Not const: the autoshape entry takes the adjust values by a plain pointer.
Kind kKinds[] = {
    {"rectangle", 1, {}},
    {"parallelogram", 2, {2500000}},
    {"diamond", 4, {}},
    {"rounded rectangle", 5, {1667000}},
    {"octagon", 6, {2500000}},
    {"right triangle", 8, {}},
    {"ellipse", 9, {}},
    {"lightning bolt", 22, {}},
    {"plaque", 28, {1667000}},
    {"pie", 224, {-9000000, 0}},
};
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

struct Slide {
    Slide()
    {
        SetMapMode(target.hdc, 8);
        g_pfnOutline = drawers.GetAdjPolygon;
        drawers.GetAdjPolygon = CountedOutline;
        fill = std::make_unique<CPDFillFormat>();
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_COLOR;
        f.PDFillElement.Color = {{40, 120, 220}, 0};
        fill->SetPDFillFormatStru(f);
        line = std::make_unique<CPDStrokeLineFormat>();
        tagPDStrokeLineFormat& l = line->GetPDStrokeLineFormatStru();
        l.FillStyle = 1;
        l.LineDashStyle = 1;
        l.LineStyle = 1;
        l.LineWeight = 15;
        l.PDLineFillPattern.FillColor = {{0, 0, 0}, 0};
    }

    // Shape i of the 500: a cell of 25 columns by 20 rows (twips at 15 to
    // the pixel), the kinds in turn.
    void Draw(int i)
    {
        Kind& k = kKinds[i % kKindCount];
        const PDPoint pos = {300 + (i % 25) * 600, 300 + (i / 25) * 570};
        const PDSize size = {450, 420};
        const PDPoint c = {pos.x + size.width / 2, pos.y + size.height / 2};
        PDGraphicContext gc = target.hdc;
        const CPDShapeDrawersScope scope(drawers);
        RenderPDShapeAutoShape(&gc, k.type, uint8_t(k.adjust.size()), k.adjust.empty() ? nullptr : k.adjust.data(),
                               0, c, pos, size, 0, 0, fill.get(), line.get(), nullptr, nullptr, &doc, nullptr,
                               nullptr, nullptr);
    }

    // The family's table, its polygon builder counted.
    tagPDShapeDrawers drawers = PDShapeFamilyDrawers();
    GdiX11PixmapTarget target{kW, kH};
    CPDDocument doc;
    std::unique_ptr<CPDFillFormat> fill;
    std::unique_ptr<CPDStrokeLineFormat> line;
};

Slide& TheSlide()
{
    static Slide slide;
    return slide;
}

double CairoSeconds()
{
    static const double t = [] {
        double s = 0;
        const std::string cmd = "/usr/bin/python3 " DOCSHARE_SHAPES_BENCH_DIR "/bench_shapes_cairo.py";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p || fscanf(p, "%lf", &s) != 1)
            std::abort();
        pclose(p);
        return s;
    }();
    return t;
}

void BM_FiveHundredShapes(benchmark::State& state)
{
    Slide& s = TheSlide();
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i)
            s.Draw(i);
        XSync(s.target.dpy, False);
    }
    state.counters["shapes/s"] = benchmark::Counter(500.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FiveHundredShapes)->Unit(benchmark::kMillisecond);

void BM_CairoFiveHundredShapes(benchmark::State& state)
{
    const double t = CairoSeconds();
    for (auto _ : state)
        state.SetIterationTime(t);
}
BENCHMARK(BM_CairoFiveHundredShapes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One kind drawn over and over: its time and its allocations per shape.
void BM_OneKind(benchmark::State& state)
{
    Slide& s = TheSlide();
    const int kind = int(state.range(0));
    state.SetLabel(kKinds[kind].name);
    uint64_t allocations = 0, outline = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_outlineAllocations = 0;
        g_counting = true;
        s.Draw(kind);
        g_counting = false;
        allocations += g_allocations;
        outline += g_outlineAllocations;
        XSync(s.target.dpy, False);
    }
    state.counters["allocs/shape"] = double(allocations) / double(state.iterations());
    state.counters["outline allocs/shape"] = double(outline) / double(state.iterations());
}
BENCHMARK(BM_OneKind)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
