// The renderer's drawing on a private Xvfb (depth 24): translucent fills by
// alpha and dither, strokes measured as pixel runs, arrowheads against the
// X fill of their expected outline, compound lines, region and pattern
// fills, legacy shadows as their copies paint, and regions
// handed to the shipped drawing library.
#include <gtest/gtest.h>

#include "docshare/common/image/gembase.h"
#include "docshare/gdi/gdiplus/PDGdipObjects.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"
#include "docshare/render/PDPptTransition.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/tests/PDPptPixmapFixture.h"
#include "docshare/render/PDShapeDrawers.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;

class PDPptDraw : public PDPptPixmapFixture<kW, kH> {
protected:
    // The painted (not white) pixels of a row from x0 as alternating run
    // lengths, starting with a painted run.
    std::vector<int> Runs(int y, int x0, int x1)
    {
        const std::vector<uint32_t> row = Pixels(m_px, x0, y, x1 - x0, 1);
        const uint32_t white = Pixel(255, 255, 255);
        std::vector<int> runs;
        bool painted = true;
        int n = 0;
        for (uint32_t p : row) {
            if ((p != white) == painted) {
                ++n;
                continue;
            }
            runs.push_back(n);
            painted = !painted;
            n = 1;
        }
        runs.push_back(n);
        return runs;
    }
    // A column of n pixels from y0 at x: '#' painted, '.' white.
    std::string Column(int x, int y0, int n)
    {
        std::string out;
        for (uint32_t p : Pixels(m_px, x, y0, 1, n))
            out += p == Pixel(255, 255, 255) ? '.' : '#';
        return out;
    }

    tagPDPptLineFormat Line(int32_t dash, int32_t style, float weight)
    {
        tagPDPptLineFormat l = {};
        l.nDashStyle = dash;
        l.nStyle = style;
        l.nPattern = -2;
        l.fWeight = weight;
        l.nBeginArrowheadStyle = l.nEndArrowheadStyle = -2;
        return l;
    }
};

TEST_F(PDPptDraw, AlphaAndDither)
{
    const ULONG rgn = CreateRectRgn(10, 10, 50, 50);
    // Half black over white: (255 x 512) >> 10 on every channel.
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x000000, 0.5f, 2));
    EXPECT_EQ(Pixel(127, 127, 127), At(10, 10));
    EXPECT_EQ(Pixel(127, 127, 127), At(49, 49));
    EXPECT_EQ(Pixel(255, 255, 255), At(50, 50));

    // Dither 0.5: x + y odd within the box takes the colour.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x0000FF, 0.5f, 0));
    const uint32_t red = Pixel(255, 0, 0), white = Pixel(255, 255, 255);
    const std::vector<uint32_t> box = Pixels(m_px, 10, 10, 40, 40);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            wrong += box[size_t(y * 40 + x)] != ((x + y) % 2 ? red : white);
    EXPECT_EQ(0, wrong);

    // Dither 0.25: the box's rows alternate fully coloured and 0x55.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x0000FF, 0.25f, 1));
    EXPECT_EQ(std::vector<int>({40, 1}), Runs(10, 10, 51));
    EXPECT_EQ(std::vector<int>({0, 1, 1, 1, 1, 1, 1, 1, 1, 1}), std::vector<int>(Runs(11, 10, 19)));

    // Alpha with a transparency outside 0..1 is held to the range: 2 keeps
    // the picture, -1 lays the colour (no channel wraps).
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x0000FF, 2.0f, 2));
    EXPECT_EQ(white, At(20, 20));
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x0000FF, -1.0f, 2));
    EXPECT_EQ(red, At(20, 20));
    // A box reaching past the drawable on every side fills the part inside,
    // at its own place, by alpha and by dither.
    const ULONG all = CreateRectRgn(-20, -20, kW + 20, kH + 20);
    for (int method : {2, 0}) {
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        EXPECT_EQ(1, TransparentFill(m_hdc, all, {-10, -10}, {kW + 20, 40}, 0x000000, 0.0f, method)) << method;
        EXPECT_EQ(Pixel(0, 0, 0), At(0, 0)) << method;
        EXPECT_EQ(Pixel(0, 0, 0), At(kW - 1, 29)) << method;
        EXPECT_EQ(white, At(0, 30)) << method;
    }
    // The tile keeps its phase from the box's corner beyond the drawable:
    // box row 5 (0x55, odd columns) is the drawable's first, row 6 (full)
    // its second; box column 3 is its first.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, TransparentFill(m_hdc, all, {-3, -5}, {60, 40}, 0x000000, 0.25f, 0));
    EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 1, 1, 1, 1, 1}), Runs(0, 0, 9));
    EXPECT_EQ(std::vector<int>({57, 3}), Runs(1, 0, 60));
    DeleteObject(all);

    // Dither level 0 (opaque colour) covers the whole box; a level past 64
    // (a transparency beyond the range, kept in one byte) has no tile and is
    // refused, drawing nothing.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x0000FF, 0.0f, 0));
    EXPECT_EQ(std::vector<int>({40, 1}), Runs(10, 10, 51));
    EXPECT_EQ(std::vector<int>({40, 1}), Runs(49, 10, 51));
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    for (float t : {7.0f, -1.0f})
        EXPECT_EQ(0, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x0000FF, t, 0)) << t;
    EXPECT_EQ(white, At(20, 20));

    // Method 3 draws nothing; others are refused.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(1, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x000000, 0.5f, 3));
    EXPECT_EQ(0, TransparentFill(m_hdc, rgn, {10, 10}, {40, 40}, 0x000000, 0.5f, 4));
    EXPECT_EQ(white, At(20, 20));
    // A solid fill with a transparency blends; without, it covers.
    tagPDPptColorFill c = {0, 0, 0x000000, 0.5f};
    EXPECT_EQ(1, SolidWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, &c));
    EXPECT_EQ(Pixel(127, 127, 127), At(20, 20));
    c.fTransparency = 0;
    EXPECT_EQ(1, SolidWindowsRegion(m_hdc, rgn, {10, 10}, {40, 40}, &c));
    EXPECT_EQ(Pixel(0, 0, 0), At(20, 20));
    DeleteObject(rgn);
}

// A 16-bit screen blends through a 24-bit copy of the box.
class PDPptDraw16 : public GdiX11Fixture16 {};

TEST_F(PDPptDraw16, AlphaThroughA24BitCopy)
{
    Pixmap px = 0;
    const HDC hdc = MemoryContext(64, 64, &px);
    const ULONG rgn = CreateRectRgn(8, 8, 40, 40);
    EXPECT_EQ(1, TransparentFill(hdc, rgn, {8, 8}, {32, 32}, 0x000000, 0.5f, 2));
    EXPECT_EQ(Pixel(127, 127, 127), Pixels(px, 20, 20, 1, 1).at(0));
    EXPECT_EQ(Pixel(255, 255, 255), Pixels(px, 40, 40, 1, 1).at(0));
    DeleteObject(rgn);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDPptDraw, DashesAndWeights)
{
    // Dash dot dot at width 2 starts with 8w.
    tagPDPptLineFormat l = Line(6, 1, 2.0f);
    const POINT h[2] = {{10, 50}, {200, 50}};
    EXPECT_EQ(1, StrokeWindowsPolyline(m_hdc, h, 2, &l, 0.0f, nullptr));
    std::vector<int> runs = Runs(50, 10, 90);
    runs.resize(6);
    EXPECT_EQ(std::vector<int>({16, 6, 2, 6, 2, 6}), runs);

    // A solid extended Bezier is one path of the path drawer: a wide curve
    // without the gaps of thick segments joined one by one.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    tagPDPptLineFormatEx bz = {};
    bz.nDashStyle = 1;
    bz.nStyle = 1;
    bz.nPattern = 1;
    bz.fWeight = 5.0f;
    bz.nBeginArrowheadStyle = bz.nEndArrowheadStyle = -2;
    const POINT c4[4] = {{20, 150}, {60, 100}, {100, 200}, {140, 150}};
    EXPECT_EQ(1, StrokeWindowsBezierEx(m_hdc, c4, 4, &bz, 0, 0.0f, nullptr));
    EXPECT_NE(Pixel(255, 255, 255), At(46, 133));
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);

    // A custom dash of two 10-pixel dots and one of 30, 5 apart.
    tagPDPptLineFormatEx x = {};
    x.nDashStyle = 9;
    x.nStyle = 1;
    x.nPattern = -2;
    x.fWeight = 1.0f;
    x.LineDashDots1 = 2;
    x.LineDashDotsLen1 = 10;
    x.LineDashDots2 = 1;
    x.LineDashDotsLen2 = 30;
    x.LineDashDistance = 5;
    const POINT h2[2] = {{10, 80}, {300, 80}};
    EXPECT_EQ(1, StrokeWindowsPolylineEx(m_hdc, h2, 2, &x, 0.0f, nullptr));
    runs = Runs(80, 10, 150);
    runs.resize(12);
    EXPECT_EQ(std::vector<int>({10, 5, 10, 5, 30, 5, 10, 5, 10, 5, 30, 5}), runs);
    // The extended record draws preset dashes solid.
    x.nDashStyle = 4;
    const POINT h3[2] = {{10, 90}, {100, 90}};
    EXPECT_EQ(1, StrokeWindowsPolylineEx(m_hdc, h3, 2, &x, 0.0f, nullptr));
    EXPECT_EQ(std::vector<int>({90, 1}), Runs(90, 10, 101));

    // Weights: below 1 written back as 1; 1584 is the most.
    tagPDPptLineFormat thin = Line(1, 1, 0.4f);
    const POINT v[2] = {{250, 100}, {250, 110}};
    EXPECT_EQ(1, StrokeWindowsPolyline(m_hdc, v, 2, &thin, 0.0f, nullptr));
    EXPECT_EQ(1.0f, thin.fWeight);
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    tagPDPptLineFormat heavy = Line(1, 1, 1584.5f);
    EXPECT_EQ(0, StrokeWindowsPolyline(m_hdc, v, 2, &heavy, 0.0f, nullptr));
    heavy.fWeight = -3.0f;
    EXPECT_EQ(0, StrokeWindowsPolyline(m_hdc, v, 2, &heavy, 0.0f, nullptr));
    heavy.fWeight = std::nanf("");
    EXPECT_EQ(0, StrokeWindowsPolyline(m_hdc, v, 2, &heavy, 0.0f, nullptr));
    EXPECT_EQ(Pixel(255, 255, 255), At(250, 105));
    heavy.fWeight = 1584.0f;
    EXPECT_EQ(1, StrokeWindowsPolyline(m_hdc, v, 2, &heavy, 0.0f, nullptr));
    // A line of no points has no end for its arrowhead; one of more points
    // than the geometry takes (the array holds two) is not read.
    tagPDPptLineFormat arrowed = Line(1, 1, 2.0f);
    arrowed.nEndArrowheadStyle = 2;
    EXPECT_EQ(0, StrokeWindowsLine(m_hdc, const_cast<POINT*>(v), 0, &arrowed, 0));
    EXPECT_EQ(0, StrokeWindowsLine(m_hdc, const_cast<POINT*>(v), DWORD(kGemMaxVertices) + 1, &arrowed, 0));
    // No line at all: nothing drawn, no failure.
    tagPDPptLineFormat none = Line(-2, 1, 1.0f);
    EXPECT_EQ(1, StrokeWindowsPolyline(m_hdc, v, 2, &none, 0.0f, nullptr));
}

TEST_F(PDPptDraw, CompoundLinesAndPullBack)
{
    // Thin-thin at weight 6: two 2-pixel lines 2 pixels either side.
    tagPDPptLineFormat l = Line(1, 2, 6.0f);
    const POINT h[2] = {{20, 100}, {200, 100}};
    EXPECT_EQ(1, StrokeWindowsPolyline(m_hdc, h, 2, &l, 0.0f, nullptr));
    const std::vector<uint32_t> column = Pixels(m_px, 100, 95, 1, 10);
    const uint32_t w = Pixel(255, 255, 255);
    std::string painted;
    for (uint32_t p : column)
        painted += p == w ? '.' : '#';
    EXPECT_EQ("..##..##..", painted);

    // A triangle arrowhead (length code 2) at weight 3 pulls the line end
    // back 5 pixels; the tip stays.
    tagPDPptLineFormat a = Line(1, 1, 3.0f);
    a.nEndArrowheadStyle = 2;
    a.nEndArrowheadLength = 2;
    a.nEndArrowheadWidth = 2;
    POINT pts[2] = {{20, 200}, {120, 200}};
    EXPECT_EQ(1, StrokeWindowsLine(m_hdc, pts, 2, &a, 0));
    EXPECT_EQ(115, pts[1].x);
    EXPECT_EQ(Pixel(0, 0, 0), At(119, 200));
}

// The plain strokes below the weight check, on a straight outline along
// y = 50 from x = 10 to 160: a row's runs from x = 10, a column at x = 100
// (y 45..54) and where the last point ends up.
TEST_F(PDPptDraw, PlainStrokeLayers)
{
    enum Kind { kLine, kPatternedLine, kDashLine, kBezier, kPatternedBezier, kDashBezier };
    struct Case {
        const char* name;
        Kind kind;
        int32_t dash, style;
        float weight;
        BOOL closed;
        int32_t endArrow;
        BOOL result;
        std::vector<int> runs;
        const char* column;
        LONG lastX;
    };
    const Case cases[] = {
        {"line, no line", kLine, -2, 1, 2.0f, 0, 2, 1, {0, 60}, "..........", 160},
        {"patterned line", kPatternedLine, 4, 1, 2.0f, 0, 2, 1, {0, 60}, "..........", 160},
        {"line, dashed", kLine, 4, 1, 2.0f, 0, -2, 1, {8, 6, 8, 6, 8, 6, 8, 6, 4}, "....##....", 160},
        {"dash line, pulled back", kDashLine, 1, 1, 3.0f, 0, 2, 1, {60}, "....###...", 155},
        {"dash line, compound 0", kDashLine, 1, 0, 2.0f, 0, -2, 0, {0, 60}, "..........", 160},
        {"Bezier, no line", kBezier, -2, 1, 2.0f, 0, 2, 1, {0, 60}, "..........", 160},
        {"patterned Bezier", kPatternedBezier, 4, 1, 2.0f, 0, 2, 1, {0, 60}, "..........", 160},
        {"Bezier, dashed", kBezier, 4, 1, 2.0f, 0, -2, 1, {9, 4, 10, 4, 9, 5, 10, 4, 5}, "....##....", 160},
        {"Bezier, closed thin-thin", kDashBezier, 1, 2, 6.0f, 1, -2, 1, {0, 60}, "..##..##..", 160},
        {"dash Bezier, arrowhead", kDashBezier, 1, 1, 3.0f, 0, 2, 1, {60}, "....###...", 160},
        {"dash Bezier, compound 0", kDashBezier, 1, 0, 2.0f, 0, -2, 0, {0, 60}, "..........", 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagPDPptLineFormat l = Line(c.dash, c.style, c.weight);
        l.nEndArrowheadStyle = c.endArrow;
        l.nEndArrowheadLength = l.nEndArrowheadWidth = 2;
        POINT pts[4] = {{10, 50}, {60, 50}, {110, 50}, {160, 50}};
        BOOL r = 0;
        switch (c.kind) {
        case kLine: r = StrokeWindows9xLine(m_hdc, pts, 4, &l, c.closed); break;
        case kPatternedLine: r = StrokeWindows9xPatternedLine(m_hdc, pts, 4, &l, c.closed); break;
        case kDashLine: r = StrokeWindows9xDashLine(m_hdc, pts, 4, &l, c.closed); break;
        case kBezier: r = StrokeWindows9xBezier(m_hdc, pts, 4, &l, c.closed); break;
        case kPatternedBezier: r = StrokeWindows9xPatternedBezier(m_hdc, pts, 4, &l, c.closed); break;
        case kDashBezier: r = StrokeWindows9xDashBezier(m_hdc, pts, 4, &l, c.closed); break;
        }
        EXPECT_EQ(c.result, r);
        EXPECT_EQ(c.runs, Runs(50, 10, 70));
        EXPECT_EQ(c.column, Column(100, 45, 10));
        EXPECT_EQ(c.lastX, pts[3].x);
        // A blank row and column is a blank picture: no arrowhead either.
        if (std::string(c.column) == "..........") {
            const std::vector<uint32_t> all = Pixels(m_px, 0, 0, kW, kH);
            EXPECT_EQ(all.size(), size_t(std::count(all.begin(), all.end(), Pixel(255, 255, 255))));
        }
    }

    // One part of a Bezier stroke in its colour: solid in one path, dashed
    // along the curve.
    const POINT bz[4] = {{10, 50}, {60, 50}, {110, 50}, {160, 50}};
    const uint32_t dashes[2] = {8, 6};
    for (int n : {1, 2}) {
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        EXPECT_EQ(1, Dash9xSingleBezier(m_hdc, bz, 4, 3, 0x0000FF, n == 1 ? nullptr : dashes, n, 0));
        EXPECT_EQ(n == 1 ? std::vector<int>({60}) : std::vector<int>({10, 3, 11, 3, 10, 4, 11, 3, 5}),
                  Runs(50, 10, 70));
        EXPECT_EQ("....###...", Column(100, 45, 10));
        EXPECT_EQ(Pixel(255, 0, 0), At(12, 50));
    }
    EXPECT_EQ(0, Dash9xSingleBezier(m_hdc, nullptr, 4, 2, 0, nullptr, 1, 0));
}

// Cut through black paints the slide black with a solid brush, also over a
// working picture whose context was left with a stipple that draws nothing.
TEST_F(PDPptDraw, CutThroughBlackFillsSolid)
{
    tagXvAsce& as = DvGetGraphicContext(m_hdc)->m_struXvAsce;
    const char zeros[8] = {};
    Pixmap stipple = XCreateBitmapFromData(m_dpy, m_px, zeros, 8, 8);
    XSetStipple(m_dpy, as.gc, stipple);
    XSetFillStyle(m_dpy, as.gc, FillStippled);
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    PDGraphicContext gc = m_hdc;
    tagPDTransitPlay play = {&gc, &gc, 0, 0x0102, 0, {10, 10, 60, 40}, [](void*, PDRect*, uint32_t) { return 1; },
                             nullptr};
    EXPECT_EQ(1, PDPlayTransition(play));
    EXPECT_EQ(Pixel(0, 0, 0), At(35, 25));
    EXPECT_EQ(Pixel(0, 0, 0), At(59, 39));
    EXPECT_EQ(Pixel(255, 255, 255), At(60, 40));
    XSetFillStyle(m_dpy, as.gc, FillSolid);
    XFreePixmap(m_dpy, stipple);

    // A context without its display or GC is painted nothing.
    const tagXvAsce whole = as;
    void (*const kClear[])(tagXvAsce&) = {[](tagXvAsce& a) { a.dpyOutput = nullptr; },
                                          [](tagXvAsce& a) { a.gc = nullptr; }};
    for (auto clear : kClear) {
        clear(as);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        EXPECT_EQ(1, PDPlayTransition(play));
        as = whole;
        EXPECT_EQ(Pixel(255, 255, 255), At(35, 25));
    }
}

TEST_F(PDPptDraw, ArrowheadOutlines)
{
    // Draws the arrowhead and the expected outline on a second pixmap with
    // X's own polygon fill; they must match pixel for pixel.
    auto expect = [&](const char* name, int code, int len, int width, uint32_t weight, POINT start, POINT tip,
                      std::vector<XPoint> outline) {
        SCOPED_TRACE(name);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagTSBrush brush = {};
        EXPECT_EQ(1, StrokeWindowsArrowhead(m_hdc, start, tip, weight, &brush, code, len, width));
        Pixmap ref = XCreatePixmap(m_dpy, m_win, kW, kH, unsigned(stru_XvAsce.visualDepth));
        Fill(ref, 0, 0, kW, kH, 0xFFFFFF);
        GC gc = XCreateGC(m_dpy, ref, 0, nullptr);
        XSetForeground(m_dpy, gc, Pixel(0, 0, 0));
        XFillPolygon(m_dpy, ref, gc, outline.data(), int(outline.size()), Complex, CoordModeOrigin);
        XFreeGC(m_dpy, gc);
        EXPECT_EQ(Pixels(ref, 0, 0, kW, kH), Pixels(m_px, 0, 0, kW, kH));
        XFreePixmap(m_dpy, ref);
    };
    // Code 2 at weight 4, length 1, width 3: L = 8, W = 20.
    expect("triangle", 2, 1, 3, 4, {20, 60}, {100, 60}, {{92, 50}, {92, 70}, {100, 60}});
    // Turned onto a line going up: the back edge is horizontal.
    expect("triangle up", 2, 1, 3, 4, {100, 200}, {100, 100}, {{90, 108}, {110, 108}, {100, 100}});
    // Code 17 (size 10): a diamond whose front corner is the tip.
    expect("diamond", 17, 0, 10, 1, {20, 60}, {100, 60}, {{90, 60}, {95, 65}, {100, 60}, {95, 55}});
    // Code 8 (size 10): a bar of 10 x 10 behind the tip.
    expect("bar", 8, 0, 10, 1, {20, 60}, {100, 60}, {{90, 55}, {90, 65}, {100, 65}, {100, 55}});
    // Code 18 (size 81): 21 curve samples at t = k x 0.05 behind the tip;
    // the fourth from each end lands on whole units only there.
    expect("concave back", 18, 0, 81, 1, {20, 97}, {199, 97},
           {{86, 57},   {89, 61},   {91, 65},  {94, 68},  {96, 73},  {98, 77},  {99, 81},  {100, 84},
            {101, 89},  {101, 93},  {102, 97}, {101, 101}, {101, 105}, {100, 109}, {99, 113}, {98, 117},
            {96, 121},  {94, 125},  {91, 129}, {89, 133}, {86, 137}, {199, 97}});

    tagTSBrush brush = {};
    EXPECT_EQ(0, StrokeWindowsArrowhead(m_hdc, {0, 0}, {10, 0}, 3, &brush, 19, 1, 1));
    EXPECT_EQ(0, StrokeWindowsArrowhead(m_hdc, {0, 0}, {10, 0}, 3, &brush, 2, 4, 1));
    EXPECT_EQ(0, StrokeWindowsArrowhead(m_hdc, {0, 0}, {10, 0}, 3, &brush, 1, 1, 1));
    // No brush record to take the colour from: refused, nothing read.
    EXPECT_EQ(0, StrokeWindowsArrowhead(m_hdc, {0, 0}, {10, 0}, 3, nullptr, 2, 1, 1));
    // Sizes and tips far beyond any drawable (a hostile record): the
    // outline's arithmetic stays within range.
    struct Far {
        const char* name;
        int code, len, width;
        uint32_t weight;
        POINT tip;
    } const kFar[] = {
        {"diamond of the largest weight", 5, 3, 3, 0xFFFFFFFFu, {0x7FFFFFF0, 0x7FFFFFF0}},
        {"triangle of the largest size", 13, 0, 0x7FFFFFFF, 1, {-0x7FFFFFF0, 10}},
        {"bar of the smallest size", 8, 0, INT32_MIN, 1, {0x7FFFFFF0, -0x7FFFFFF0}},
    };
    for (const Far& f : kFar) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(1, StrokeWindowsArrowhead(m_hdc, {f.tip.x - 10, f.tip.y}, f.tip, f.weight, &brush, f.code, f.len,
                                            f.width));
    }
    // No direction: refused, except the circle, which draws nothing.
    EXPECT_EQ(0, StrokeWindowsArrowhead(m_hdc, {10, 0}, {10, 0}, 3, &brush, 2, 1, 1));
    EXPECT_EQ(1, StrokeWindowsArrowhead(m_hdc, {10, 0}, {10, 0}, 3, &brush, 16, 0, 10));
}

TEST_F(PDPptDraw, CentredArrowheadOnExtendedLine)
{
    // Code 7, size 10, centred: the tip moves 7 pixels out, the line ends
    // 12 pixels before the moved tip.
    tagPDPptLineFormatEx x = {};
    x.nDashStyle = 1;
    x.nStyle = 1;
    x.nPattern = -2;
    x.fWeight = 1.0f;
    x.nEndArrowheadStyle = 7;
    x.nEndArrowheadLength = 1;
    x.nEndArrowheadWidth = 10;
    x.nBeginArrowheadStyle = -2;
    POINT pts[2] = {{20, 150}, {200, 150}};
    EXPECT_EQ(1, PlaceArrowheadsEx(m_hdc, pts, 2, &x, 1));
    EXPECT_EQ(195, pts[1].x);
    // The arrowhead: L = 15, W = 10, tip at 207.
    EXPECT_EQ(Pixel(0, 0, 0), At(206, 150));
    EXPECT_EQ(Pixel(255, 255, 255), At(208, 150));
    EXPECT_EQ(Pixel(0, 0, 0), At(193, 146));
}

TEST_F(PDPptDraw, RegionAndPatternFills)
{
    tagPDPptFillFormat f = {};
    f.nType = 1;
    f.PDPptFillElement.struColorFill.crForeColor = 0x00FF00;
    EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {10, 20, 60, 50}, {10, 20}, {50, 30}, &f, 0.0f, nullptr, 0, 0));
    EXPECT_EQ(std::vector<int>({50, 1}), Runs(30, 10, 61));
    EXPECT_EQ(Pixel(0, 255, 0), At(10, 20));
    EXPECT_EQ(Pixel(255, 255, 255), At(10, 50));

    // Pattern 7 (checkerboard) from the drawable's origin, also on a turned
    // shape; unknown patterns fail.
    f.nType = 2;
    f.PDPptFillElement.struPatternFill = {7, 0x000000, 0xFFFFFF};
    EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {100, 100, 200, 200}, {100, 100}, {100, 100}, &f, 0.3f, nullptr, 0, 0));
    const uint32_t black = Pixel(0, 0, 0);
    // The top stored row (0x55) has its set bits at odd x.
    EXPECT_EQ(black, At(151, 150));
    EXPECT_EQ(Pixel(255, 255, 255), At(150, 150));
    EXPECT_EQ(black, At(150, 151));
    f.PDPptFillElement.struPatternFill.nPattern = 49;
    EXPECT_EQ(0, FillWindowsRectangle(m_hdc, {100, 100, 200, 200}, {100, 100}, {100, 100}, &f, 0.0f, nullptr, 0, 0));
    // No record fails; a context that cannot draw leaves the pattern
    // undrawn.
    const ULONG hPattern = CreateRectRgn(100, 100, 200, 200);
    EXPECT_EQ(0, PatternWindowsRegion(m_hdc, hPattern, {100, 100}, {100, 100}, nullptr));
    const tagPDPptPatternFill checker = {7, 0x000000, 0xFFFFFF};
    EXPECT_EQ(1, PatternWindowsRegion(0, hPattern, {100, 100}, {100, 100}, &checker));
    DeleteObject(hPattern);

    // Hatches and unknown types draw nothing and succeed.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    for (int32_t type : {7, 8, 0, 15, -1, 5, -2}) {
        f.nType = type;
        EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {0, 0, 100, 100}, {0, 0}, {100, 100}, &f, 0.0f, nullptr, 0, 0))
            << type;
    }
    EXPECT_EQ(Pixel(255, 255, 255), At(50, 50));

    // In twips the caller's points come back in pixels.
    SetMapMode(m_hdc, 8);
    f.nType = 1;
    POINT pts[3] = {{150, 150}, {1500, 150}, {150, 1500}};
    EXPECT_EQ(1, FillWindowsPolygon(m_hdc, pts, 3, {150, 150}, {1350, 1350}, &f, 0.0f, nullptr, 0, 0));
    EXPECT_EQ(100, pts[1].x);
    SetMapMode(m_hdc, 1);
    EXPECT_EQ(0u, CreatePolygonRegion(m_hdc, pts, 1, {0, 0}, {1, 1}, &f, 0.0f, nullptr));

    // No points, a count past the geometry's limit (the array holds three)
    // or no fill record: no region, nothing read; the fills that would use
    // one fail.
    for (float turn : {0.0f, 0.5f}) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(0u, CreatePDPolygonRgn(m_hdc, nullptr, 3, 0, turn, nullptr));
        std::unique_ptr<POINT[]> three(new POINT[3]{{0, 0}, {10, 0}, {0, 10}});
        EXPECT_EQ(0u, CreatePDPolygonRgn(m_hdc, three.get(), DWORD(kGemMaxVertices) + 1, 0, turn, nullptr));
        EXPECT_EQ(0, FillWindowsPolygon(m_hdc, nullptr, 3, {0, 0}, {10, 10}, &f, turn, nullptr, 0, 0));
        // An outline of no points, turned or not, is the empty region, filled.
        const ULONG hEmpty = CreatePDPolygonRgn(m_hdc, three.get(), 0, 0, turn, nullptr);
        ASSERT_NE(0u, hEmpty);
        EXPECT_TRUE(XEmptyRegion(DvGetRegion(hEmpty)));
        DeleteObject(hEmpty);
        EXPECT_EQ(1, FillWindowsPolygon(m_hdc, three.get(), 0, {0, 0}, {10, 10}, &f, turn, nullptr, 0, 0));
    }
    EXPECT_EQ(0u, CreatePolygonRegion(m_hdc, pts, 3, {0, 0}, {1, 1}, nullptr, 0.0f, nullptr));

    // A fill releases the region it made through the handle table (its slot
    // is free again for the next region), and leaves a region it is given
    // to the caller.
    constexpr ULONG kSlot = 0xFFFFF;
    const ULONG hFreed = CreateRectRgn(0, 0, 10, 10);
    ASSERT_TRUE(DeleteObject(hFreed));
    EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {10, 20, 60, 50}, {10, 20}, {50, 30}, &f, 0.0f, nullptr, 0, 0));
    const ULONG hNext = CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(hFreed & kSlot, hNext & kSlot);
    EXPECT_EQ(1, FillWindowsRegion(m_hdc, hNext, {0, 0}, {10, 10}, 0.0f, {5, 5}, &f, nullptr, 0, 0, 0));
    EXPECT_NE(nullptr, DvGetRegion(hNext));

    // No fill record is no fill: every entry succeeds, drawing nothing.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    const RECT box = {0, 0, 100, 100};
    const POINT ptA = {100, 0}, ptB = {0, 100};
    struct Entry {
        const char* name;
        BOOL (*fill)(HDC, const RECT&, POINT, POINT);
    } const kEntries[] = {
        {"polygon", [](HDC h, const RECT& r, POINT, POINT) {
             POINT pts[3] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}};
             return FillWindowsPolygon(h, pts, 3, {0, 0}, {100, 100}, nullptr, 0.0f, nullptr, 0, 0);
         }},
        {"pie", [](HDC h, const RECT& r, POINT a, POINT b) {
             return FillWindowsPies(h, r, a, b, {0, 0}, {100, 100}, nullptr, 0.0f, nullptr, 1, 0, 0);
         }},
        {"chord", [](HDC h, const RECT& r, POINT a, POINT b) {
             return FillWindowsChords(h, r, a, b, {0, 0}, {100, 100}, nullptr, 0.0f, nullptr, 0, 0);
         }},
        {"ellipse", [](HDC h, const RECT& r, POINT, POINT) {
             return FillWindowsEllipse(h, r, {0, 0}, {100, 100}, nullptr, 0.0f, nullptr, 0, 0);
         }},
        {"round rectangle", [](HDC h, const RECT& r, POINT, POINT) {
             return FillWindowsRoundRect(h, r, 20, 20, {0, 0}, {100, 100}, nullptr, 0.0f, nullptr, 0, 0);
         }},
        {"region", [](HDC h, const RECT& r, POINT, POINT) {
             const ULONG rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
             const BOOL ok = FillWindowsRegion(h, rgn, {0, 0}, {100, 100}, 0.0f, {50, 50}, nullptr, nullptr, 0, 0, 0);
             DeleteObject(rgn);
             return ok;
         }},
    };
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(1, e.fill(m_hdc, box, ptA, ptB));
    }
    EXPECT_EQ(Pixel(255, 255, 255), At(20, 20));

    // A solid fill needs a colour, a context that draws and a region: else
    // it fails.
    tagPDPptColorFill green = {};
    green.crForeColor = 0x00FF00;
    EXPECT_EQ(0, SolidWindowsRegion(m_hdc, hNext, {0, 0}, {10, 10}, nullptr));
    EXPECT_EQ(0, SolidWindowsRegion(0, hNext, {0, 0}, {10, 10}, &green));
    EXPECT_EQ(0, SolidWindowsRegion(m_hdc, 12345, {0, 0}, {10, 10}, &green));
    EXPECT_EQ(1, SolidWindowsRegion(m_hdc, hNext, {0, 0}, {10, 10}, &green));
    EXPECT_EQ(Pixel(0, 255, 0), At(5, 5));
    DeleteObject(hNext);

    // A corner wider than a signed size is the widest corner, not a
    // negative one: the bound's corners stay unfilled.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    f.nType = 1;
    f.PDPptFillElement.struColorFill = green;
    EXPECT_EQ(1, FillWindowsRoundRect(m_hdc, {10, 10, 110, 110}, 0xFFFFFFFF, 0xFFFFFFFF, {10, 10}, {100, 100}, &f,
                                      0.0f, nullptr, 0, 0));
    EXPECT_EQ(Pixel(255, 255, 255), At(12, 12));
    EXPECT_EQ(Pixel(0, 255, 0), At(60, 60));
    const ULONG hRound = CreatePDRoundRectRgn(m_hdc, {10, 10, 110, 110}, 0xFFFFFFFF, 0xFFFFFFFF, 0.0f, nullptr);
    ASSERT_NE(0u, hRound);
    EXPECT_TRUE(XPointInRegion(DvGetRegion(hRound), 60, 60));
    EXPECT_FALSE(XPointInRegion(DvGetRegion(hRound), 12, 12));
    DeleteObject(hRound);
}

// The autoshapes' polygon painter as far as a shadow copy needs it: the
// fill, then the outline, each call's turn and centre noted.
std::vector<std::pair<float, POINT>> g_polygonTurns;

BOOL PaintPolygon(HDC hDC, DWORD n, POINT* pts, float fRotation, POINT c, POINT pos, SIZE size, BOOL, BOOL,
                  tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    g_polygonTurns.push_back({fRotation, c});
    if (pFill->nType != PD_PPT_FILL_NONE && pFill->nType != PD_PPT_FILL_BACKGROUND)
        FillWindowsPolygon(hDC, pts, n, pos, size, pFill, fRotation, &c, 0, 0);
    if (pLine->nDashStyle != -2 || pLine->nPattern != -2)
        StrokeWindowsPolygon(hDC, pts, n, pLine, fRotation, &c);
    return 1;
}

// Legacy shadows: each copy filled and outlined by the polygon painter
// where the shadow's offset puts it, the shape itself left to its painter.
TEST_F(PDPptDraw, LegacyShadows)
{
    tagPDShapeDrawers painters = {};
    painters.WindowsPlayPolygon = PaintPolygon;
    PDPptInstallShapeDrawers(painters);
    g_polygonTurns.clear();
    const uint32_t white = Pixel(255, 255, 255), grey = Pixel(128, 128, 128);
    const POINT box[4] = {{10, 10}, {10, 50}, {60, 50}, {60, 10}};
    tagPDPptFillFormat fill = {};
    fill.nType = 1;
    fill.PDPptFillElement.struColorFill.crForeColor = 0x0000FF;
    tagPDPptLineFormat line = Line(1, 1, 1.0f);
    tagPDPptShadowFormat s = {};
    s.nType = 2;
    s.fOffsetX = 3.5f;
    s.fOffsetY = -2.5f;
    s.crForeColor = 0x808080;
    // One solid copy, moved by (4, -3): (14, 7) to (64, 47), no outline.
    EXPECT_EQ(1, ShadowWindowsPolygon(m_hdc, box, 4, {10, 10}, {50, 40}, &fill, &line, &s, 0.0f, nullptr));
    EXPECT_EQ(grey, At(15, 8));
    EXPECT_EQ(grey, At(62, 45));
    EXPECT_EQ(white, At(12, 30));
    EXPECT_EQ(white, At(40, 5));
    EXPECT_EQ(white, At(66, 30));

    // Type 13: two copies, the one twice as far (lightened) first, the
    // other in the shadow colour over it.
    s.nType = 13;
    const POINT right[4] = {{110, 10}, {110, 50}, {160, 50}, {160, 10}};
    EXPECT_EQ(1, ShadowWindowsPolygon(m_hdc, right, 4, {110, 10}, {50, 40}, &fill, &line, &s, 0.0f, nullptr));
    EXPECT_EQ(grey, At(115, 45));
    const uint32_t far = At(166, 6);
    EXPECT_NE(white, far);
    EXPECT_GT(far & 0xFF, 0x80u);
    EXPECT_EQ(grey, At(140, 30));

    // Type 20 mirrors about the bottom edge, then moves.
    int copies = 0;
    s.nType = 20;
    POINT* p = ShadowPoints(box, 4, {10, 10}, {50, 40}, &s, 0.0f, nullptr, &copies);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, copies);
    EXPECT_EQ(14, p[0].x);
    EXPECT_EQ(2 * 50 - 3 - 10, p[0].y);
    std::free(p);
    s.nType = 21;
    EXPECT_EQ(nullptr, ShadowPoints(box, 4, {10, 10}, {50, 40}, &s, 0.0f, nullptr, &copies));
    EXPECT_EQ(0, ShadowWindowsPolygon(m_hdc, box, 4, {10, 10}, {50, 40}, &fill, &line, &s, 0.0f, nullptr));

    // A shape filled with "background" keeps an outline in the shadow
    // colour and no fill: (14, 107) to (64, 147).
    s.nType = 2;
    fill.nType = 5;
    const POINT low[4] = {{10, 110}, {10, 150}, {60, 150}, {60, 110}};
    EXPECT_EQ(1, ShadowWindowsPolygon(m_hdc, low, 4, {10, 110}, {50, 40}, &fill, &line, &s, 0.0f, nullptr));
    EXPECT_EQ(grey, At(14, 127));
    EXPECT_EQ(grey, At(40, 107));
    EXPECT_EQ(white, At(40, 127));
    // Every copy unturned about the shape's corner: one, two, one.
    ASSERT_EQ(4u, g_polygonTurns.size());
    EXPECT_EQ(0.0f, g_polygonTurns[1].first);
    EXPECT_EQ(110, g_polygonTurns[1].second.x);
    EXPECT_EQ(110, g_polygonTurns[3].second.y);
    PDPptInstallShapeDrawers({});
}

TEST_F(PDPptDraw, XmlShadowsNeedAFill)
{
    const POINT box[4] = {{10, 10}, {10, 50}, {60, 50}, {60, 10}};
    tagPDPptFillFormat none = {};
    none.nType = -2;
    tagPDPptShadowFormat s = {};
    s.XMLShadow.valid = 1;
    s.XMLShadow.shadowType = '0';
    s.XMLShadow.sx = s.XMLShadow.sy = 1.0f;
    s.XMLShadow.dist = 20;
    s.XMLShadow.algn = 4;
    s.XMLShadow.transparency = 0.5f;
    EXPECT_EQ(1, WindowsRenderPolygonShadow(m_hdc, box, 4, {10, 10}, {50, 40}, &none, nullptr, &s, 0.0f, nullptr));
    EXPECT_EQ(Pixel(255, 255, 255), At(40, 40));
    // An outer shadow of a filled shape, 20 pixels to the right, half black.
    tagPDPptFillFormat fill = {};
    fill.nType = 1;
    EXPECT_EQ(1, WindowsRenderPolygonShadow(m_hdc, box, 4, {10, 10}, {50, 40}, &fill, nullptr, &s, 0.0f, nullptr));
    EXPECT_EQ(Pixel(127, 127, 127), At(70, 30));
    EXPECT_EQ(Pixel(255, 255, 255), At(20, 30));
    // A picture fill's shadow keeps to the picture's stretch: a right inset
    // of 5 % of 50 ends the box at 57.5, truncated to 57 as a whole (the
    // shadow's last column 76), not at 60 - trunc(2.5) = 58.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    tagPDPptFillFormat picture = {};
    picture.nType = PD_PPT_FILL_XML_PICTURE;
    picture.PDPptFillElement.struPptXMLPicFill.dstFill.stretch.right = 5;
    EXPECT_EQ(1, WindowsRenderPolygonShadow(m_hdc, box, 4, {10, 10}, {50, 40}, &picture, nullptr, &s, 0.0f,
                                            nullptr));
    EXPECT_EQ(Pixel(127, 127, 127), At(76, 30));
    EXPECT_EQ(Pixel(255, 255, 255), At(77, 30));

    // No shadow record, no points, or more than the geometry takes (the
    // array holds four): nothing read, nothing drawn.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(0, WindowsRenderPolygonShadow(m_hdc, box, 4, {10, 10}, {50, 40}, &fill, nullptr, nullptr, 0.0f,
                                            nullptr));
    EXPECT_EQ(0, WindowsRenderPolygonShadow(m_hdc, box, 0, {10, 10}, {50, 40}, &fill, nullptr, &s, 0.0f, nullptr));
    EXPECT_EQ(0, WindowsRenderPolygonShadow(m_hdc, box, DWORD(kGemMaxVertices) + 1, {10, 10}, {50, 40}, &fill,
                                            nullptr, &s, 0.0f, nullptr));
    EXPECT_EQ(Pixel(255, 255, 255), At(70, 30));
}

TEST_F(PDPptDraw, RegionThroughTheDrawingLibrary)
{
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    const POINT tri[3] = {{20, 20}, {200, 40}, {60, 180}};
    const ULONG rgn = CreatePolygonRgn(tri, 3, 0);
    std::unique_ptr<PDGdipRegion> gp(ConvertX11RegiontoGpRegion(rgn));
    ASSERT_NE(nullptr, gp);
    {
        PDGdipGraphics g(m_hdc);
        PDGdipSolidBrush brush(0xFF000000);
        EXPECT_EQ(Ok, g.FillRegion(&brush, gp.get()));
    }
    XSync(m_dpy, False);
    // The same region filled by X.
    Pixmap ref = XCreatePixmap(m_dpy, m_win, kW, kH, unsigned(stru_XvAsce.visualDepth));
    Fill(ref, 0, 0, kW, kH, 0xFFFFFF);
    GC gc = XCreateGC(m_dpy, ref, 0, nullptr);
    XSetRegion(m_dpy, gc, DvGetRegion(rgn));
    XSetForeground(m_dpy, gc, Pixel(0, 0, 0));
    XFillRectangle(m_dpy, ref, gc, 0, 0, kW, kH);
    XFreeGC(m_dpy, gc);
    EXPECT_EQ(Pixels(ref, 0, 0, kW, kH), Pixels(m_px, 0, 0, kW, kH));
    XFreePixmap(m_dpy, ref);
    DeleteObject(rgn);
    EXPECT_EQ(nullptr, ConvertX11RegiontoGpRegion(0));
}

}  // namespace
