// Gradients drawn on a private Xvfb (depth 24): band gradients read back
// row by row, XML gradients through the shipped drawing library against
// pycairo (tests/gradient_cairo.py), the fallback without the library, and
// the outline rasteriser's blending, rings and clipping.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/tests/PDPptPixmapFixture.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 200, kH = 100;

class PDPptGradientDraw : public PDPptPixmapFixture<kW, kH> {
protected:
    // The channels of a pixel of the depth-24 true-colour visual.
    static void Rgb(uint32_t p, uint8_t& r, uint8_t& g, uint8_t& b)
    {
        r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
    }
    uint32_t Grey(int v) { return Pixel(uint8_t(v), uint8_t(v), uint8_t(v)); }
    // The pixels of a column or row as one value each.
    std::vector<uint32_t> Column(int x, int y0, int n) { return Pixels(m_px, x, y0, 1, n); }
    std::vector<uint32_t> Row(int y, int x0, int n) { return Pixels(m_px, x0, y, n, 1); }

    static tagPDPptFillFormat Legacy(int32_t style, int32_t variant)
    {
        tagPDPptFillFormat f = {};
        f.nType = PD_PPT_FILL_GRADIENT;
        auto& g = f.PDPptFillElement.struGradientFill;
        g.nGradientColorType = 2;
        g.nGradientStyle = style;
        g.nGradientVariants = variant;
        g.PDPptGradient.GradientTwoColor.crForeColor = 0x000000;
        g.PDPptGradient.GradientTwoColor.crBackColor = 0xFFFFFF;
        return f;
    }
    static tagPDPptFillFormat Xml(int32_t style, std::vector<tagPDPptgs>& stops)
    {
        tagPDPptFillFormat f = {};
        f.nType = PD_PPT_FILL_XML_GRADIENT;
        auto& g = f.PDPptFillElement.struPptXMLGradFill;
        g.GradientType = 2;
        g.GradientStyle = style;
        g.GradientVariants = 1;
        g.gsCount = int32_t(stops.size());
        g.pGs = stops.data();
        return f;
    }
};

// Black to white over ten entries: entry i is grey 25.5 x (i + 1).
TEST_F(PDPptGradientDraw, BandRowsAndRings)
{
    Fill(m_px, 0, 0, kW, kH, 0xFF0000);
    // Horizontal variant 1 on 10 x 4: lines of width 3 in entries 0, 2,
    // 4, 6, 8 at rows 0, 0, 1, 2, 3 of the bound, then the closing line
    // in entry 9 at row 4; each row keeps the last line over it, clipped
    // to the bound.
    tagPDPptFillFormat f = Legacy(1, 1);
    ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {20, 20, 30, 24}, {20, 20}, {10, 4}, &f, 0.0f, nullptr, 0, 0));
    EXPECT_EQ(std::vector<uint32_t>({Pixel(255, 0, 0), Grey(127), Grey(178), Grey(229), Grey(255), Pixel(255, 0, 0)}),
              Column(25, 19, 6));
    EXPECT_EQ(std::vector<uint32_t>(10, Grey(127)), Row(20, 20, 10));
    EXPECT_EQ(Pixel(255, 0, 0), At(30, 21));

    // Centre rings over 20 x 20 (a ramp of 20, entry i grey 12.75 x (i +
    // 1)): rings two pixels apart in entries 19, 19, 15, 11, 7, 3 from
    // the edge in.
    f = Legacy(6, 1);
    ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {100, 40, 120, 60}, {100, 40}, {20, 20}, &f, 0.0f, nullptr, 0, 0));
    // Rings of width 3 cover the pixel before and after their own.
    EXPECT_EQ(std::vector<uint32_t>({Grey(255), Grey(255), Grey(255), Grey(204), Grey(204), Grey(153), Grey(153),
                                     Grey(102), Grey(102), Grey(51)}),
              Row(50, 100, 10));

    // Rings are drawn segment by segment: the sharp corner of a turned
    // ring ends in the segments' round caps, with no mitre beyond them.
    Fill(m_px, 0, 0, kW, kH, 0xFF0000);
    const ULONG all = CreateRectRgn(0, 0, kW, kH);
    f = Legacy(5, 1);
    ASSERT_EQ(1, GradientWindowsRegion(m_hdc, all, {50, 50}, {20, 20}, 0.5f, {60, 60},
                                       &f.PDPptFillElement.struGradientFill, nullptr, 0));
    EXPECT_EQ(Pixel(255, 0, 0), At(56, 44));
    EXPECT_EQ(Pixel(255, 0, 0), At(53, 47));
    EXPECT_NE(Pixel(255, 0, 0), At(54, 47));

    // Bands beyond X's 16-bit coordinates are held at their edge, not
    // wrapped onto the page (65586 would wrap to 50).
    Fill(m_px, 0, 0, kW, kH, 0xFF0000);
    f = Legacy(2, 1);
    ASSERT_EQ(1, GradientWindowsRegion(m_hdc, all, {65586, 20}, {10, 10}, 0.0f, {65591, 25},
                                       &f.PDPptFillElement.struGradientFill, nullptr, 0));
    EXPECT_EQ(std::vector<uint32_t>(20, Pixel(255, 0, 0)), Row(25, 45, 20));
    DeleteObject(all);

    // Bounds of no size draw nothing and succeed.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {20, 20, 20, 20}, {20, 20}, {0, 0}, &f, 0.0f, nullptr, 0, 0));
    EXPECT_EQ(Grey(255), At(20, 20));
}

// Every style's drawer and variant paints the bound in its ramp on the
// context; without a ramp, or on a context that cannot draw, it fails.
TEST_F(PDPptGradientDraw, StyleDrawersAndVariants)
{
    const std::vector<tagPDColor> ramp(20, tagPDColor{0, 255, 0});
    const POINT square[4] = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
    const POINT pt = {40, 40}, c = {50, 50};
    const SIZE sz = {20, 20};
    using Draw = BOOL (*)(HDC, ULONG, const tagPDColor*, const POINT*);
    struct Case {
        const char* name;
        Draw draw;
    } const kCases[] = {
        {"horizontal", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillHorizontalEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, p, 20, 1);
         }},
        {"vertical", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillVerticalEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, p, 20, 0);
         }},
        {"diagonal up", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillDiaUpEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 20, p, 20, 1);
         }},
        {"diagonal down", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillDiaDownEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 20, p, 20, 0);
         }},
        {"corner", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillCorneEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, p, 20, 0, 3);
         }},
        {"centre", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillCenterEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, p, 20, 1);
         }},
        {"outline", [](HDC h, ULONG r, const tagPDColor* p, const POINT* o) {
             return FillCustomCenterEx(h, r, o, 4, {40, 40}, {20, 20}, 0.0f, {50, 50}, p, 20, 0);
         }},
        {"horizontal variant 3", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillWithHorizontalGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 3, p, nullptr, 20);
         }},
        {"vertical variant 4", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillWithVerticalGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 4, p, nullptr, 20);
         }},
        {"diagonal up variant 1", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillWithDiaUpGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 1, p, nullptr, 20);
         }},
        {"diagonal down variant 2", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillWithDiaDownGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 2, p, nullptr, 20);
         }},
        {"corner variant 4", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillWithCorneGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 4, p, nullptr, 20);
         }},
        {"centre variant 2", [](HDC h, ULONG r, const tagPDColor* p, const POINT*) {
             return FillWithCenterGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 2, p, nullptr, 20);
         }},
        {"outline variant 1", [](HDC h, ULONG r, const tagPDColor* p, const POINT* o) {
             return FillWithCustomCenterGradientEx(h, r, {40, 40}, {20, 20}, 0.0f, {50, 50}, 1, p, nullptr, 20, o,
                                                   4);
         }},
    };
    const ULONG all = CreateRectRgn(0, 0, kW, kH);
    for (const Case& cs : kCases) {
        SCOPED_TRACE(cs.name);
        Fill(m_px, 0, 0, kW, kH, 0xFF0000);
        EXPECT_EQ(1, cs.draw(m_hdc, all, ramp.data(), square));
        EXPECT_EQ(Pixel(0, 255, 0), At(50, 50));
        Fill(m_px, 0, 0, kW, kH, 0xFF0000);
        EXPECT_EQ(0, cs.draw(m_hdc, all, nullptr, square));
        EXPECT_EQ(0, cs.draw(0, all, ramp.data(), square));
        EXPECT_EQ(Pixel(255, 0, 0), At(50, 50));
    }
    // Variants a style does not have fail; so does an outline drawer
    // without an outline.
    EXPECT_EQ(0, FillWithCenterGradientEx(m_hdc, all, pt, sz, 0.0f, c, 3, ramp.data(), nullptr, 20));
    EXPECT_EQ(0, FillWithHorizontalGradientEx(m_hdc, all, pt, sz, 0.0f, c, 5, ramp.data(), nullptr, 20));
    EXPECT_EQ(0, FillCustomCenterEx(m_hdc, all, nullptr, 4, pt, sz, 0.0f, c, ramp.data(), 20, 0));
    // Through the region entries such a record fails after its ramps: the
    // clip the caller had is cleared, nothing drawn.
    struct Refused {
        const char* name;
        int32_t style, variant;
    } const kRefused[] = {{"variant 5", 1, 5}, {"centre variant 3", 6, 3}, {"style 9 without an outline", 9, 1},
                          {"style 8", 8, 1}};
    const auto clip = [&] { return DvGetGraphicContext(m_hdc)->m_struXvAsce.rgnClip; };
    for (const Refused& r : kRefused) {
        SCOPED_TRACE(r.name);
        tagPDPptGradientFill legacy = {};
        legacy.nGradientStyle = r.style;
        legacy.nGradientVariants = r.variant;
        tagPDPptGradientFillEx ext = {};
        ext.nGradientStyle = r.style;
        ext.nGradientVariants = r.variant;
        const ULONG part = CreateRectRgn(0, 0, 10, 10);
        for (bool bLegacy : {true, false}) {
            SelectClipRgn(m_hdc, part);
            ASSERT_NE(clip(), nullptr);
            EXPECT_EQ(0, bLegacy ? GradientWindowsRegion(m_hdc, all, pt, sz, 0.0f, c, &legacy, nullptr, 0)
                                 : GradientWindowsRegionExPPT(m_hdc, all, pt, sz, 0.0f, c, &ext, nullptr, 0));
            EXPECT_EQ(clip(), nullptr) << bLegacy;
        }
        DeleteObject(part);
    }
    // The second family and its shapes draw nothing and succeed.
    tagPDPptGradientFillEx ex = {};
    ex.nGradientStyle = 19;
    EXPECT_EQ(1, GradientWindowsRegionExSO(m_hdc, all, pt, sz, 0.0f, c, &ex, nullptr, 0));
    EXPECT_EQ(1, GradientExRadial(m_hdc, all, pt, sz, 0.0f, c, &ex));
    EXPECT_EQ(1, GradientExEllipsoid(m_hdc, all, pt, sz, 0.0f, c, &ex));
    EXPECT_EQ(1, GradientExSquare(m_hdc, all, pt, sz, 0.0f, c, &ex));
    EXPECT_EQ(1, GradientExRectangular(m_hdc, all, pt, sz, 0.0f, c, &ex));
    EXPECT_EQ(0, GradientWindowsRegionExPPT(m_hdc, all, pt, sz, 0.0f, c, nullptr, nullptr, 0));
    EXPECT_EQ(Pixel(255, 0, 0), At(50, 50));
    DeleteObject(all);
}

// The second family's region entry over a 100 x 60 bound at (40, 20), red
// to blue: the output under the clip in the start colour (the end colour
// for axial), then 2-pixel lines along the angle across the bound's share
// without the border.
TEST_F(PDPptGradientDraw, SecondFamilyLinesAndBackground)
{
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    struct Case {
        const char* name;
        int32_t style, angle, border, turnWithShape;
        float rotation;
        BOOL result;
        std::vector<Probe> probes;
    } const kCases[] = {
        {"linear across y", 17, 0, 0, 0, 0.0f, 1, {{90, 20, 0xFF0000}, {90, 50, 0x7D0082}, {90, 79, 0x0400FB}}},
        {"axial across y", 18, 0, 0, 0, 0.0f, 1, {{90, 20, 0xFF0000}, {90, 50, 0x0400FB}, {90, 79, 0xF60009}}},
        {"linear, half border", 17, 0, 50, 0, 0.0f, 1, {{90, 49, 0x0900F6}, {90, 50, 0xFF0000}, {90, 79, 0xFF0000}}},
        {"axial, half border", 18, 0, 50, 0, 0.0f, 1, {{90, 20, 0xFF0000}, {90, 50, 0x0000FF}, {90, 79, 0x0000FF}}},
        // A negative border stretches the lines past the extent: the colours
        // spread over twice its width.
        {"linear, border -100", 17, 0, -100, 0, 0.0f, 1, {{90, 20, 0xFF0000}, {90, 50, 0xBF0040}, {90, 79, 0x83007C}}},
        {"linear at 90 degrees", 17, 900, 0, 0, 0.0f, 1, {{139, 50, 0xFF0000}, {40, 50, 0x0300FC}}},
        {"turned with the shape", 17, 0, 0, 1, float(M_PI / 2), 1, {{139, 50, 0xFF0000}, {40, 50, 0x0300FC}}},
        {"not turned without the flag", 17, 0, 0, 0, float(M_PI / 2), 1, {{90, 20, 0xFF0000}, {90, 79, 0x0400FB}}},
        {"radial: background only", 19, 0, 0, 0, 0.0f, 1, {{90, 20, 0xFF0000}, {90, 79, 0xFF0000}}},
        {"rectangular: background only", 22, 0, 0, 0, 0.0f, 1, {{90, 50, 0xFF0000}}},
        {"style 16 refused", 16, 0, 0, 0, 0.0f, 0, {{90, 50, 0xFFFFFF}}},
        {"style 23 refused", 23, 0, 0, 0, 0.0f, 0, {{90, 50, 0xFFFFFF}}},
    };
    const ULONG bound = CreateRectRgn(40, 20, 140, 80);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagPDPptGradientFillEx ex = {};
        ex.nGradientStyle = c.style;
        ex.crStartColor = 0x0000FF;
        ex.crEndColor = 0xFF0000;
        ex.nAngle = c.angle;
        ex.nBorder = c.border;
        ex.nRotateByShape = c.turnWithShape;
        EXPECT_EQ(c.result, GradientExWindowsRegion(m_hdc, bound, {40, 20}, {100, 60}, c.rotation, {90, 50}, &ex,
                                                    nullptr, 0));
        for (const Probe& p : c.probes) {
            EXPECT_EQ(Pixel(uint8_t(p.rgb >> 16), uint8_t(p.rgb >> 8), uint8_t(p.rgb)), At(p.x, p.y))
                << p.x << "," << p.y;
        }
        // Nothing outside the clip.
        EXPECT_EQ(Pixel(255, 255, 255), At(30, 50));
        EXPECT_EQ(Pixel(255, 255, 255), At(90, 10));
    }
    // A bound far past any drawable lays no more lines than a drawable
    // holds pixels across: the call ends at once.
    tagPDPptGradientFillEx wide = {};
    wide.nGradientStyle = 17;
    wide.nAngle = 900;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(1, GradientExLinearAxial(m_hdc, bound, {0, 0}, {1 << 28, 60}, 0.0f, {0, 0}, &wide, 1));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count(),
              1000);
    // No record or no target: refused, nothing drawn.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    EXPECT_EQ(0, GradientExWindowsRegion(m_hdc, bound, {40, 20}, {100, 60}, 0.0f, {90, 50}, nullptr, nullptr, 0));
    EXPECT_EQ(0, GradientExLinearAxial(m_hdc, bound, {40, 20}, {100, 60}, 0.0f, {90, 50}, nullptr, 1));
    tagPDPptGradientFillEx ex = {};
    ex.nGradientStyle = 17;
    EXPECT_EQ(0, GradientExWindowsRegion(0, bound, {40, 20}, {100, 60}, 0.0f, {90, 50}, &ex, nullptr, 0));
    EXPECT_EQ(0, GradientExLinearAxial(0, bound, {40, 20}, {100, 60}, 0.0f, {90, 50}, &ex, 1));
    EXPECT_EQ(Pixel(255, 255, 255), At(90, 50));
    DeleteObject(bound);
}

TEST_F(PDPptGradientDraw, LinearThroughTheLibraryAgainstCairo)
{
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    GdipTestDir dir;
    // Red at 0, blue at 100, across at 0 and down at 90 degrees.
    std::vector<tagPDPptgs> stops = {{0xFF0000, 0.0f, 100}, {0x0000FF, 0.0f, 0}};
    for (int32_t ang : {0, 900}) {
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagPDPptFillFormat f = Xml(17, stops);
        f.PDPptFillElement.struPptXMLGradFill.gradientMode.lin.ang = ang;
        ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
        XSync(m_dpy, False);
        const std::string ours = dir.Path("linear.ppm");
        ASSERT_TRUE(WritePpm(ours, Pixels(m_px, 0, 0, kW, kH), kW, kH));
        std::string out;
        ASSERT_EQ(0, RunPython("gradient_cairo.py", ours + " 200 100 20 10 160 80 " + std::to_string(ang / 10) +
                                                        " 255 0 0 0 0 255",
                               &out))
            << out;
        EXPECT_LE(std::stoi(out), 3) << "angle " << ang;
        EXPECT_EQ(Grey(255), At(19, 50));
        EXPECT_EQ(Grey(255), At(100, 95));
    }
    // A rectangular path gradient: the stop at 0 (blue) at the focus, the
    // one at 100 (red) at the edge; style 18 draws nothing and succeeds.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    tagPDPptFillFormat f = Xml(22, stops);
    f.PDPptFillElement.struPptXMLGradFill.gradientMode.path.filltoRect = {50, 50, 50, 50};
    ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
    XSync(m_dpy, False);
    uint8_t r, g, b;
    Rgb(At(100, 50), r, g, b);
    EXPECT_LT(r, 10);
    EXPECT_GT(b, 245);
    Rgb(At(100, 11), r, g, b);
    EXPECT_GT(r, 235);
    EXPECT_LT(b, 20);
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    f.PDPptFillElement.struPptXMLGradFill.GradientStyle = 18;
    ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
    EXPECT_EQ(Grey(255), At(100, 50));
}

// Path gradients through the library and the rasteriser, turned and
// flipped linear gradients: the stop at 0 at the focus or centre, the
// stop at 100 at the edge.
TEST_F(PDPptGradientDraw, PathTurnedAndFlippedGradients)
{
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    std::vector<tagPDPptgs> stops = {{0x0000FF, 0.0f, 0}, {0xFF0000, 0.0f, 100}};
    uint8_t r, g, b;
    // Radial about the centre of (40, 10, 120, 80).
    tagPDPptFillFormat f = Xml(19, stops);
    f.PDPptFillElement.struPptXMLGradFill.gradientMode.path.filltoRect = {50, 50, 50, 50};
    ASSERT_EQ(1, FillWindowsRectangle(m_hdc, {40, 10, 160, 90}, {40, 10}, {120, 80}, &f, 0.0f, nullptr, 0, 0));
    XSync(m_dpy, False);
    Rgb(At(100, 50), r, g, b);
    EXPECT_GT(r, 235);
    EXPECT_LT(b, 20);
    Rgb(At(41, 11), r, g, b);
    EXPECT_GT(b, r);
    EXPECT_EQ(Grey(255), At(39, 50));

    // Off-screen frames: a rectangular gradient turning with its shape is
    // drawn through a bitmap (also unflipped), the same picture; a radial
    // one with its focus at the top left corner, flipped in x, has it at
    // the top right.
    auto path = [&](int32_t style, int32_t left, int32_t top, int32_t rot, uint8_t flipH) {
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagPDPptFillFormat p = Xml(style, stops);
        p.PDPptFillElement.struPptXMLGradFill.gradientMode.path.filltoRect = {left, 100 - left, top, 100 - top};
        p.PDPptFillElement.struPptXMLGradFill.rotWithShape = rot;
        EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {40, 10, 160, 90}, {40, 10}, {120, 80}, &p, 0.0f, nullptr, flipH, 0));
        XSync(m_dpy, False);
        return Pixels(m_px, 0, 0, kW, kH);
    };
    const std::vector<uint32_t> direct = path(22, 50, 50, 0, 0), framed = path(22, 50, 50, 1, 0);
    int apart = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        uint8_t r1, g1, b1, r2, g2, b2;
        Rgb(direct[i], r1, g1, b1);
        Rgb(framed[i], r2, g2, b2);
        apart += std::abs(r1 - r2) > 3 || std::abs(b1 - b2) > 3;
    }
    EXPECT_EQ(0, apart);
    const std::vector<uint32_t> corner = path(19, 0, 0, 1, 1);
    Rgb(corner[11 * kW + 158], r, g, b);
    EXPECT_GT(r, 200);
    Rgb(corner[11 * kW + 41], r, g, b);
    EXPECT_GT(b, 100);

    // Following the outline (style 23): the rasteriser under the region.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    f.PDPptFillElement.struPptXMLGradFill.GradientStyle = 23;
    POINT penta[5] = {{100, 10}, {140, 40}, {125, 90}, {75, 90}, {60, 40}};
    ASSERT_EQ(1, FillWindowsPolygon(m_hdc, penta, 5, {60, 10}, {80, 80}, &f, 0.0f, nullptr, 0, 0));
    XSync(m_dpy, False);
    Rgb(At(100, 50), r, g, b);
    EXPECT_GT(r, 250);
    EXPECT_LT(b, 5);
    Rgb(At(100, 88), r, g, b);
    EXPECT_GT(b, 200);
    EXPECT_EQ(Grey(255), At(62, 12));

    // Linear at 0 degrees (red on the left) mirrored in x with the shape:
    // blue on the left, and the same picture as the unflipped one turned
    // about its vertical middle.
    auto linear = [&](int32_t ang, int32_t rot, float turn, uint8_t flipH) {
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagPDPptFillFormat l = Xml(17, stops);
        l.PDPptFillElement.struPptXMLGradFill.gradientMode.lin.ang = ang;
        l.PDPptFillElement.struPptXMLGradFill.rotWithShape = rot;
        EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {40, 10, 160, 90}, {40, 10}, {120, 80}, &l, turn, nullptr, flipH, 0));
        XSync(m_dpy, False);
        return Pixels(m_px, 0, 0, kW, kH);
    };
    const std::vector<uint32_t> plain = linear(0, 1, 0.0f, 0);
    const std::vector<uint32_t> flipped = linear(0, 1, 0.0f, 1);
    Rgb(flipped[50 * kW + 42], r, g, b);
    EXPECT_GT(b, 235);
    EXPECT_LT(r, 20);
    int differ = 0;
    for (int y = 12; y < 88; ++y)
        for (int x = 42; x < 158; ++x) {
            uint8_t r1, g1, b1, r2, g2, b2;
            Rgb(plain[size_t(y * kW + x)], r1, g1, b1);
            Rgb(flipped[size_t(y * kW + (199 - x))], r2, g2, b2);
            differ += std::abs(r1 - r2) > 3 || std::abs(b1 - b2) > 3;
        }
    EXPECT_EQ(0, differ);

    // 45 degrees turning with a shape turned by pi / 4 is drawn at 0
    // degrees: the colour follows x alone.
    const std::vector<uint32_t> turned = linear(450, 1, 0.785398163f, 0);
    EXPECT_EQ(turned[40 * kW + 100], turned[60 * kW + 100]);
    EXPECT_NE(turned[50 * kW + 90], turned[50 * kW + 110]);
}

// Each fill on its own draws the record's stops over the bound; a null
// record, or one without stops (none counted, or counted but absent),
// draws nothing and fails.
TEST_F(PDPptGradientDraw, FillsOnTheirOwn)
{
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    struct Case {
        const char* name;
        PDPptXmlFill* fill;
        int32_t style;
    } const kCases[] = {{"linear", GradientLinearFill, 17},
                        {"radial", GradientRadialFill, 19},
                        {"rectangular", GradientRectangularFill, 22},
                        {"outline", GradientPathFill, 23}};
    const POINT penta[5] = {{100, 10}, {140, 40}, {125, 90}, {75, 90}, {60, 40}};
    const ULONG all = CreateRectRgn(0, 0, kW, kH);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<tagPDPptgs> stops = {{0x0000FF, 0.0f, 0}, {0xFF0000, 0.0f, 100}};
        tagPDPptFillFormat f = Xml(c.style, stops);
        tagPDPptXMLGradFill& g = f.PDPptFillElement.struPptXMLGradFill;
        g.gradientMode.path.filltoRect = {50, 50, 50, 50};
        auto fill = [&](const tagPDPptXMLGradFill* p) {
            Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
            const BOOL ok = c.fill(m_hdc, all, {60, 10}, {80, 80}, 0.0f, {100, 50}, p, penta, 5, 0, 0);
            XSync(m_dpy, False);
            return ok;
        };
        EXPECT_EQ(1, fill(&g));
        EXPECT_NE(Grey(255), At(100, 50));
        EXPECT_EQ(Grey(255), At(59, 50));
        EXPECT_EQ(0, fill(nullptr));
        g.pGs = nullptr;
        EXPECT_EQ(0, fill(&g));
        g.gsCount = 0;
        EXPECT_EQ(0, fill(&g));
        EXPECT_EQ(Grey(255), At(100, 50));
    }
    DeleteObject(all);
}

// Gradients turning with a flipped shape are drawn through off-screen
// bitmaps of the bound's (and the frame's) size: one of many pixels is
// drawn; one of no size, or with a side the library cannot draw into,
// draws nothing and still succeeds.
TEST_F(PDPptGradientDraw, FlippedBitmapSizes)
{
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    std::vector<tagPDPptgs> stops = {{0x0000FF, 0.0f, 0}, {0xFF0000, 0.0f, 100}};
    struct Case {
        int32_t style;
        SIZE size;
        bool bDrawn;
    } const kCases[] = {{17, {8193, 8193}, true}, {17, {0, 20}, false},    {19, {0, 20}, false},
                        {22, {0, 20}, false},     {17, {32768, 10}, false}, {22, {32768, 10}, false},
                        {22, {10, 32768}, false}, {17, {-5, 20}, false},   {22, {20, -5}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.size.cx) + " x " + std::to_string(c.size.cy));
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        tagPDPptFillFormat f = Xml(c.style, stops);
        f.PDPptFillElement.struPptXMLGradFill.gradientMode.path.filltoRect = {50, 50, 50, 50};
        f.PDPptFillElement.struPptXMLGradFill.rotWithShape = 1;
        EXPECT_EQ(1, GradientXmlWindowsRegion(m_hdc, 0, {0, 0}, c.size, 0.0f, {0, 0},
                                              &f.PDPptFillElement.struPptXMLGradFill, nullptr, 0, 1, 0));
        XSync(m_dpy, False);
        EXPECT_EQ(c.bDrawn, At(5, 5) != Grey(255));
    }
}

TEST_F(PDPptGradientDraw, WithoutTheLibrary)
{
    // The module's viewer application holds no drawing library (the one
    // the context draws for does): the fills fall back.
    LibraryApp bare;
    PDGlobal::SetApp(&bare);
    std::vector<tagPDPptgs> stops = {{0xFF0000, 0.0f, 0}, {0x0000FF, 0.0f, 100}};
    for (int32_t style : {17, 19, 22}) {
        tagPDPptFillFormat f = Xml(style, stops);
        EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0))
            << style;
    }
    EXPECT_EQ(Grey(255), At(100, 50));
    tagPDPptFillFormat f = Xml(23, stops);
    EXPECT_EQ(0, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
    // No stops: no colour to hand on; nor with a count but no stops.
    f.PDPptFillElement.struPptXMLGradFill.pGs = nullptr;
    EXPECT_EQ(0, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
    stops.clear();
    f = Xml(17, stops);
    EXPECT_EQ(0, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
    // No record: no stops to read.
    EXPECT_EQ(0, GradientXmlWindowsRegion(m_hdc, 0, {20, 10}, {160, 80}, 0.0f, {0, 0}, nullptr, nullptr, 0, 0, 0));

    // The other way round: the module's application holds the library, the
    // context's none: the library draws.
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    PDGlobal::SetApp(&m_app);
    DvSetDrawApp(m_hdc, &bare);
    stops = {{0xFF0000, 0.0f, 0}, {0x0000FF, 0.0f, 100}};
    f = Xml(17, stops);
    EXPECT_EQ(1, FillWindowsRectangle(m_hdc, {20, 10, 180, 90}, {20, 10}, {160, 80}, &f, 0.0f, nullptr, 0, 0));
    XSync(m_dpy, False);
    EXPECT_NE(Grey(255), At(100, 50));
    DvSetDrawApp(m_hdc, &m_app);
}

TEST_F(PDPptGradientDraw, OutlineRasteriser)
{
    const uint32_t colors[2] = {0xFFFF0000, 0xFF0000FF};
    const float pos[2] = {0.0f, 1.0f};
    RepaireXMLColors(colors, pos, 2);

    // Half-transparent red over white: (255, 127, 127), in 2 x 2 blocks.
    XImage* back = XGetImage(m_dpy, m_px, 0, 0, 10, 10, AllPlanes, ZPixmap);
    XImage* img = XGetImage(m_dpy, m_px, 0, 0, 10, 10, AllPlanes, ZPixmap);
    ASSERT_TRUE(back && img);
    DrawLine(img, 1, 1, 6, 4, 0x80FF0000, back);
    EXPECT_EQ(Pixel(255, 127, 127), uint32_t(XGetPixel(img, 1, 1)));
    EXPECT_EQ(Pixel(255, 127, 127), uint32_t(XGetPixel(img, 2, 2)));
    EXPECT_EQ(Pixel(255, 127, 127), uint32_t(XGetPixel(img, 6, 4)));
    EXPECT_EQ(Pixel(255, 255, 255), uint32_t(XGetPixel(img, 1, 5)));
    // A line leaving the picture ends there.
    DrawLine(img, 5, 8, 5, 20, 0xFF000000, nullptr);
    EXPECT_EQ(Pixel(0, 0, 0), uint32_t(XGetPixel(img, 5, 8)));
    XDestroyImage(back);
    XDestroyImage(img);

    // A pentagon about (100, 50): blue at the centre, red at the outline,
    // the rest of the bound as it was.
    const POINT penta[5] = {{100, 10}, {140, 40}, {125, 90}, {75, 90}, {60, 40}};
    DrawXMLPathGradient(m_hdc, {60, 10}, {80, 80}, {100, 50}, penta, 5, 0.0f);
    XSync(m_dpy, False);
    EXPECT_EQ(Pixel(0, 0, 254), At(100, 50));
    uint8_t r, g, b;
    Rgb(At(100, 88), r, g, b);
    EXPECT_GT(r, 200);
    EXPECT_LT(b, 60);
    // Half-way from the centre to the top corner: about table entry 512
    // (the rings' ends are whole pixels).
    Rgb(At(100, 30), r, g, b);
    EXPECT_NEAR(127, r, 24);
    EXPECT_NEAR(127, b, 24);
    EXPECT_EQ(0, g);
    EXPECT_EQ(Grey(255), At(62, 12));
    EXPECT_EQ(Grey(255), At(138, 88));
    // The rings step by the edge's true distance: the outermost one lies
    // just inside the lower left edge (35.4 pixels from the centre), whose
    // outline pixel stays as it was.
    EXPECT_EQ(Grey(255), At(62, 43));
    EXPECT_NE(Grey(255), At(63, 43));

    // The centre takes the table's last colour as it stands, also when it
    // is translucent.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    const uint32_t clear[2] = {0xFFFF0000, 0x800000FF};
    RepaireXMLColors(clear, pos, 2);
    DrawXMLPathGradient(m_hdc, {60, 10}, {80, 80}, {100, 50}, penta, 5, 0.0f);
    EXPECT_EQ(Pixel(0, 0, 254), At(100, 50));
    RepaireXMLColors(colors, pos, 2);

    // Four points make a rectangular gradient by the nearest edge, whether
    // the points are handed or not (the rectangle reads none).
    const POINT quad[4] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
    for (const POINT* points : {quad, static_cast<const POINT*>(nullptr)}) {
        SCOPED_TRACE(points ? "points" : "no points");
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        DrawXMLPathGradient(m_hdc, {20, 20}, {40, 40}, {40, 40}, points, 4, 0.0f);
        EXPECT_EQ(Pixel(255, 0, 0), At(20, 20));
        Rgb(At(39, 39), r, g, b);
        EXPECT_GT(b, 200);
        EXPECT_LT(r, 60);
        EXPECT_EQ(Grey(255), At(60, 40));
    }

    // A bound from x = -10 of width 50 is drawn from 0 with width 40; the
    // cut bound's pixels past the doubled centre take the outline colour.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    DrawXMLGradient(m_hdc, 22, {-10, 0}, {50, 20}, {15, 10}, 0.0f, nullptr);
    EXPECT_EQ(Pixel(255, 0, 0), At(39, 5));
    EXPECT_EQ(Grey(255), At(40, 5));
    // One reaching past the right and bottom edges is cut at them: its
    // translucent colours are blended with what lies under the cut bound.
    Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
    RepaireXMLColors(clear, pos, 2);
    DrawXMLGradient(m_hdc, 22, {190, 90}, {40, 20}, {210, 100}, 0.0f, nullptr);
    EXPECT_EQ(Pixel(255, 0, 0), At(190, 90));
    Rgb(At(199, 99), r, g, b);
    EXPECT_GT(g, 0);
    RepaireXMLColors(colors, pos, 2);

    // Radial by the distance to the centre over half the rectangle's width
    // (the bound's without one), linear across the bound at the angle,
    // any other type in the outline colour: the table entry at a pixel.
    const RECT square = {30, 30, 70, 70};
    struct Case {
        const char* name;
        int type;
        POINT offset;
        SIZE size;
        float angle;
        const RECT* rect;
        POINT at;
        int entry;
    } const kCases[] = {
        {"radial centre", 19, {20, 20}, {60, 60}, 0.0f, &square, {50, 50}, 1023},
        {"radial half way", 19, {20, 20}, {60, 60}, 0.0f, &square, {60, 50}, 511},
        {"radial three quarters", 19, {20, 20}, {60, 60}, 0.0f, &square, {50, 35}, 255},
        {"radial at half the width", 19, {20, 20}, {60, 60}, 0.0f, &square, {70, 50}, 0},
        {"radial over the bound", 19, {20, 20}, {60, 60}, 0.0f, nullptr, {65, 50}, 511},
        {"linear start", 17, {20, 20}, {40, 10}, 0.0f, nullptr, {20, 25}, 0},
        {"linear middle", 17, {20, 20}, {40, 10}, 0.0f, nullptr, {40, 21}, 511},
        {"linear middle lower", 17, {20, 20}, {40, 10}, 0.0f, nullptr, {40, 29}, 511},
        {"linear end", 17, {20, 20}, {40, 10}, 0.0f, nullptr, {59, 25}, 997},
        {"linear down", 17, {20, 20}, {40, 10}, 1.57079633f, nullptr, {30, 25}, 511},
        {"linear down right", 17, {20, 20}, {40, 10}, 1.57079633f, nullptr, {55, 25}, 511},
        {"linear down top", 17, {20, 20}, {40, 10}, 1.57079633f, nullptr, {30, 20}, 0},
        {"other type", 18, {20, 20}, {60, 60}, 0.0f, &square, {50, 50}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fill(m_px, 0, 0, kW, kH, 0xFFFFFF);
        DrawXMLGradient(m_hdc, c.type, c.offset, c.size, {50, 50}, c.angle, c.rect);
        const uint32_t e = colorTable[c.entry];
        EXPECT_EQ(Pixel(uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e)), At(c.at.x, c.at.y));
    }
}

}  // namespace
