// Fifty mixed autoshapes (shadowed rectangles, outlined ellipses, diamonds,
// turned rectangles, dashed outlines with arrowheads and translucent
// rectangles) drawn through the renderer's autoshape entry onto a 1024 x 768
// pixmap, and a translucent fill over the whole slide, each iteration
// ending with XSync; beside them, pycairo drawing the same shapes and the
// same blend (bench_cairo.py, timed there and reported here). On a private
// Xvfb of depth 24, with the stand-in painters of the page tests.
#include <benchmark/benchmark.h>

#include "docshare/format/PDFormatObjects.h"
#include "docshare/gdi/tests/GdiX11PixmapTarget.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/model/PDDocument.h"
#include "docshare/render/PDPptAutoShape.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/tests/PDPptStandInPainters.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768;

// Returns a new object that the caller owns; Slide puts it in a unique_ptr straight away.
CPDFillFormat* Solid(PDColor c, uint8_t nTransparency)
{
    auto* p = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_COLOR;
    f.PDFillElement.Color = {c, nTransparency};
    p->SetPDFillFormatStru(f);
    return p;
}

// The line record is edited in place through the reference. Arrowheads need two steps here, the
// flag in that record and the separate SetLineArrowhead call. The caller owns the result.
CPDStrokeLineFormat* Line(uint8_t nDash, uint16_t nWeight, bool bArrowheads)
{
    auto* p = new CPDStrokeLineFormat;
    tagPDStrokeLineFormat& l = p->GetPDStrokeLineFormatStru();
    l.FillStyle = 1;
    l.LineDashStyle = nDash;
    l.LineStyle = 1;
    l.LineWeight = nWeight;
    l.PDLineFillPattern.FillColor = {{0, 0, 128}, 0};
    if (bArrowheads) {
        l.LineArrowhead = 1;
        p->SetLineArrowhead(tagPDLineArrowhead{2, 2, 2, 5, 2, 2});
    }
    return p;
}

// The three format pointers are borrowed from the unique_ptrs in Slide, and a null shadow means
// the shape has none.
struct Shape {
    uint8_t type;
    PDPoint pos;
    PDSize size;
    uint16_t rotation;
    CPDFillFormat* fill;
    CPDStrokeLineFormat* line;
    CPDShadowFormat* shadow;
};

struct Slide {
    Slide()
    {
        // The shapes are laid out in twips under this mode. BM_WholeSlideAlpha changes it and has
        // to put it back.
        SetMapMode(target.hdc, 8);
        red.reset(Solid({220, 40, 40}, 0));
        green.reset(Solid({40, 180, 40}, 0));
        blue.reset(Solid({40, 40, 220}, 0));
        half.reset(Solid({0, 0, 0}, 50));
        none.reset(new CPDFillFormat);
        outline.reset(Line(1, 45, false));
        dashed.reset(Line(4, 30, true));
        noLine.reset(new CPDStrokeLineFormat);
        grey.reset(new CPDShadowFormat);
        grey->GetShadowFormatStru().ShadowType = 2;
        // 90 twips are 6 pixels, to the right and, on the next line, down.
        grey->GetShadowFormatStru().OffsetShadowX = 90;
        grey->GetShadowFormatStru().OffsetShadowY = 90;
        grey->GetShadowFormatStru().ShadowColor = {128, 128, 128};
        // Ten columns of five kinds; twips at 15 to the pixel.
        for (int i = 0; i < 50; ++i) {
            // The remainder gives the column and the quotient the row. Shape 13 is in column 3,
            // row 1, at (4800, 2550), or pixel (320, 170). The last, 49, ends at (15000, 11100),
            // or pixel (1000, 740), so the whole grid fits the 1024 x 768 pixmap.
            const PDPoint pos = {300 + (i % 10) * 1500, 300 + (i / 10) * 2250};
            const PDSize size = {1200, 1800};
            // Ten columns is a multiple of five kinds, so each column holds a single kind and each
            // kind is drawn ten times.
            switch (i % 5) {
            case 0: shapes.push_back({1, pos, size, 0, red.get(), noLine.get(), grey.get()}); break;
            case 1: shapes.push_back({9, pos, size, 0, green.get(), outline.get(), nullptr}); break;
            case 2: shapes.push_back({4, pos, size, 0, blue.get(), noLine.get(), nullptr}); break;
            case 3: shapes.push_back({1, pos, size, 300, red.get(), outline.get(), nullptr}); break;
            default: shapes.push_back({1, pos, size, 0, half.get(), dashed.get(), nullptr}); break;
            }
        }
    }

    const tagPDShapeDrawers drawers = PDPptStandInPainters();
    GdiX11PixmapTarget target{kW, kH};
    CPDDocument doc;
    std::unique_ptr<CPDFillFormat> red, green, blue, half, none;
    std::unique_ptr<CPDStrokeLineFormat> outline, dashed, noLine;
    std::unique_ptr<CPDShadowFormat> grey;
    std::vector<Shape> shapes;
};

Slide& TheSlide()
{
    static Slide slide;
    return slide;
}

// The times pycairo took (seconds per iteration): the shapes, the blend.
struct CairoTimes {
    double shapes = 0;
    double blend = 0;
};

// Runs the script once and keeps both times for the two pycairo benchmarks. The script has to
// print the shapes' time first and the blend's second, since they are read by position.
const CairoTimes& Cairo()
{
    static CairoTimes times = [] {
        CairoTimes t;
        const std::string cmd = "/usr/bin/python3 " DOCSHARE_RENDER_BENCH_DIR "/bench_cairo.py";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p || fscanf(p, "%lf %lf", &t.shapes, &t.blend) != 2)
            std::abort();
        pclose(p);
        return t;
    }();
    return times;
}

void BM_FiftyShapes(benchmark::State& state)
{
    Slide& s = TheSlide();
    // The painters must be in place before the first shape is drawn, because an empty slot draws
    // nothing.
    const CPDShapeDrawersScope scope(s.drawers);
    for (auto _ : state) {
        for (const Shape& sh : s.shapes) {
            // The entry takes the context by address, so each shape gets its own local copy of the
            // handle.
            PDGraphicContext gc = s.target.hdc;
            // The rotation centre is the middle of the box: for the first shape 300 + 600 and 300
            // + 900, that is (900, 1200).
            const PDPoint c = {sh.pos.x + sh.size.width / 2, sh.pos.y + sh.size.height / 2};
            RenderPDShapeAutoShape(&gc, sh.type, 0, nullptr, sh.rotation, c, sh.pos, sh.size, 0, 0, sh.fill,
                                   sh.line, sh.shadow, nullptr, &s.doc, nullptr, nullptr, nullptr);
        }
        XSync(s.target.dpy, False);
    }
}
BENCHMARK(BM_FiftyShapes)->Unit(benchmark::kMillisecond);

void BM_WholeSlideAlpha(benchmark::State& state)
{
    Slide& s = TheSlide();
    // Switches to one unit per pixel, so that kW and kH mean pixels. At 15 units to the pixel the
    // same numbers would span only about 68 by 51 pixels.
    SetMapMode(s.target.hdc, 1);
    // Created once before the loop to keep its cost out of the timing, and deleted after it.
    const ULONG rgn = CreateRectRgn(0, 0, kW, kH);
    for (auto _ : state) {
        // Each pass blends over the result of the one before, so the pixmap darkens: at half black
        // a channel of 200 goes to 100, then 50.
        TransparentFill(s.target.hdc, rgn, {0, 0}, {kW, kH}, 0x000000, 0.5f, 2);
        XSync(s.target.dpy, False);
    }
    DeleteObject(rgn);
    // The slide is shared, so BM_FiftyShapes would draw at the wrong scale if the twip mode were
    // not restored.
    SetMapMode(s.target.hdc, 8);
}
BENCHMARK(BM_WholeSlideAlpha)->Unit(benchmark::kMillisecond);

void BM_CairoFiftyShapes(benchmark::State& state)
{
    const double t = Cairo().shapes;
    for (auto _ : state)
        state.SetIterationTime(t);
}
// Manual time makes the library report the script's figure instead of timing the empty loop, and
// one iteration is enough because the value is constant.
BENCHMARK(BM_CairoFiftyShapes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CairoWholeSlideAlpha(benchmark::State& state)
{
    const double t = Cairo().blend;
    for (auto _ : state)
        state.SetIterationTime(t);
}
BENCHMARK(BM_CairoWholeSlideAlpha)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
