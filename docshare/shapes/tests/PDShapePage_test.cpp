// Autoshape records drawn by their page on a private Xvfb through the
// shipped path: the viewer application starts (renderer and the autoshape
// family), the page draws its groups, the renderer converts each record
// and the family's builders and painters draw it. The page is compared
// with pycairo filling the same outlines (shapes_page_cairo.py).
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/tests/PDPageBuilder.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/render/tests/PDPptViewerStart.h"
#include "docshare/shapes/PDShapeFamily.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

class PDShapePage : public PDX11Fixture24, public PDPageBuilder {
protected:
    void TearDown() override
    {
        PDPptInstallShapeDrawers({});
        PDTestPresentation().pfTablesDrawer = nullptr;
        PDX11Fixture24::TearDown();
    }

    void ShowPage(PDGdipViewAppDouble& app, uint16_t nWidthTwips, uint16_t nHeightTwips)
    {
        m_page = app.ShowNewPage(&m_doc, &m_view);
        m_pFixtureApp = &app;
        m_page->GetPDPageHeader()->SetPageFrame({0, 0, nWidthTwips, nHeightTwips});
        m_doc.SetCurrentPage(m_page, 0);
        ASSERT_EQ(1, PDPptStartDrawing(app, PDShapeFamilyDrawers()));
    }

    // A solid line of one pixel in the colour.
    DWORD Line(PDColor c) { return LineFormat(c); }

    DWORD Fill(PDColor c)
    {
        auto* p = new CPDFillFormat;
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_COLOR;
        f.PDFillElement.Color = {c, 0};
        p->SetPDFillFormatStru(f);
        return Add(p);
    }

    // A preset autoshape with its adjust values in a group of its own,
    // filled and without outline (or with the line).
    CPDShape* Shape(uint8_t type, std::vector<double> adj, PDPoint pos, PDSize size, uint16_t z, PDColor c,
                    DWORD dwLine = PD_NO_OBJECT)
    {
        return AutoShape(type, adj, pos, size, z, Fill(c), dwLine);
    }

    // A freeform: its list of (x, y, code) entries in page twips, the
    // extended list of a newer document or the first list of an older one,
    // filled in the colour, without outline.
    CPDShape* Freeform(std::initializer_list<std::tuple<int16_t, int16_t, uint8_t>> entries, PDPoint pos, PDSize size,
                       uint16_t z, PDColor c, bool bHFlip, bool bNewer = true)
    {
        auto* pShape = new CPDShapeAutoFreeform;
        const uint32_t n = uint32_t(entries.size());
        pShape->SetPDShapeAutoFreeformStru({203, uint16_t(bNewer ? 0 : n)});
        auto* pPoints = static_cast<PDPoint16*>(PDAllocMem(4 * n));
        auto* pCodes = static_cast<unsigned char*>(PDAllocMem(n));
        uint32_t i = 0;
        for (const auto& [x, y, code] : entries) {
            pPoints[i] = {x, y};
            pCodes[i++] = code;
        }
        if (bNewer)
            pShape->SetExtraDataEx(n, reinterpret_cast<unsigned char*>(pPoints), pCodes);
        else
            pShape->SetExtraData(reinterpret_cast<unsigned char*>(pPoints), 4 * n, pCodes, n);
        pShape->SetShapeFillID(Fill(c));
        if (bHFlip)
            pShape->SetShapeFlag(PD_SHAPE_FLAG_HFLIP);
        Add(pShape);
        GroupOf(pShape, pos, size, z);
        return pShape;
    }

    std::vector<uint32_t> Snapshot(int w, int h)
    {
        m_page->InvalidSnapShot(0);
        m_page->CreateSnapShot(&m_view);
        const uint32_t px = m_page->GetCurrentSnapShot();
        return px ? Pixels(px, 0, 0, w, h) : std::vector<uint32_t>();
    }

    // The page's 400 x 300 snapshot against the pycairo page of the mode
    // (empty: the solid shapes); the script's report on failure.
    void CompareWithCairo(const std::string& mode)
    {
        constexpr int kW = 400, kH = 300;
        const std::vector<uint32_t> page = Snapshot(kW, kH);
        ASSERT_EQ(size_t(kW * kH), page.size());
        GdipTestDir dir;
        ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), page, kW, kH));
        std::string out;
        EXPECT_EQ(0, RunPython("shapes_page_cairo.py", dir.Path("ours.ppm") + " " + Scale() + " " + mode, &out))
            << out;
    }

    std::string Scale()
    {
        const int s = DefaultScreen(m_dpy);
        const double kx = DisplayWidth(m_dpy, s) * 25.4 / (DisplayWidthMM(m_dpy, s) * 1440.0);
        const double ky = DisplayHeight(m_dpy, s) * 25.4 / (DisplayHeightMM(m_dpy, s) * 1440.0);
        return std::to_string(kx) + " " + std::to_string(ky);
    }
};

// Picture shapes drawn by their page through the renderer's picture entry
// (IPDPPT::RenderPDShapePicture) and the family's picture painter, against
// Pillow doing the same steps (picture_pillow.py): a 24-bit and an 8-bit
// picture enlarged into their box, greyscale, turned.
TEST_F(PDShapePage, PicturesDrawnByTheirPageMatchPillow)
{
    constexpr int kW = 400, kH = 300, kPw = 64, kPh = 48;
    struct Case {
        const char* name;
        uint8_t bits;
        uint8_t colorType;
        int16_t rotation;  // tenths of a degree
    } const kCases[] = {
        {"24 bits", 24, 1, 0},
        {"8 bits", 8, 1, 0},
        {"greyscale", 24, 2, 0},
        {"turned", 24, 1, 172},
    };
    const double kx = std::stod(Scale()), ky = std::stod(Scale().substr(Scale().find(' ') + 1));
    auto rnd = [](double v) { return v > 0 ? int(v + 0.5) : -int(0.5 - v); };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PDGdipViewAppDouble app(kW, kH);
        ShowPage(app, 6000, 4500);
        // Raw rows, bottom-up: x x 4 red (or palette index), y x 5 green.
        const uint32_t stride = uint32_t((c.bits * kPw + 31) / 32 * 4);
        std::vector<uint8_t> rows(stride * kPh, 0), table;
        std::vector<uint32_t> src;
        for (int y = 0; y < kPh; ++y)
            for (int x = 0; x < kPw; ++x) {
                uint8_t* p = &rows[size_t(kPh - 1 - y) * stride];
                if (c.bits == 8) {
                    p[x] = uint8_t(x * 4);
                    src.push_back(uint32_t(x * 4) << 16 | uint32_t(255 - x * 4) << 8 | 128);
                } else {
                    p[3 * x] = uint8_t(128 + x - y);
                    p[3 * x + 1] = uint8_t(y * 5);
                    p[3 * x + 2] = uint8_t(x * 4);
                    src.push_back(uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint8_t(128 + x - y));
                }
            }
        if (c.bits == 8)
            for (int i = 0; i < 256; ++i)
                table.insert(table.end(), {uint8_t(i), uint8_t(255 - i), 128});
        auto* pBitmap = new CPDBitmap;
        pBitmap->SetPDBitmapStru({kPw, kPh, c.bits, 0, uint8_t(table.size() / 3), uint32_t(rows.size())});
        auto* pTable = table.empty() ? nullptr : static_cast<unsigned char*>(PDAllocMem(DWORD(table.size())));
        if (pTable)
            std::memcpy(pTable, table.data(), table.size());
        auto* pBits = static_cast<unsigned char*>(PDAllocMem(DWORD(rows.size())));
        std::memcpy(pBits, rows.data(), rows.size());
        pBitmap->SetPDBitmapExtraData(pTable, DWORD(table.size()), pBits, DWORD(rows.size()));
        auto* pShape = new CPDShapePicture;
        tagPDShapePicture s = {};
        s.ColorType = c.colorType;
        s.Brightless = 50;
        s.Contrast = 50;
        s.Bitmap = Add(pBitmap);
        pShape->SetPDShapePictureStru(s);
        pShape->SetShapeRotation(c.rotation);
        Add(pShape);
        const PDPoint pos = {1200, 900};
        const PDSize size = {2700, 1800};
        GroupOf(pShape, pos, size, 1);

        const std::vector<uint32_t> page = Snapshot(kW, kH);
        ASSERT_EQ(size_t(kW * kH), page.size());
        GdipTestDir dir;
        ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), page, kW, kH));
        ASSERT_TRUE(WritePpm(dir.Path("src.ppm"), src, kPw, kPh));
        const int x = rnd(pos.x * kx), y = rnd(pos.y * ky);
        const int w = int(size.width * kx + 0.5), h = int(size.height * ky + 0.5);
        char args[512];
        snprintf(args, sizeof(args), "%s %s %d %d %d %d 0 0 0 0 %d %.6f - -", dir.Path("ours.ppm").c_str(),
                 dir.Path("src.ppm").c_str(), x, y, w, h, c.colorType, c.rotation * 0.00174533);
        std::string out;
        EXPECT_EQ(0, RunPython("picture_pillow.py", args, &out)) << out;
        std::printf("PSNR against Pillow: %s", out.c_str());
    }
}

// One shape of each drawn kind in a colour of its own; the geometry (twips)
// is repeated in shapes_page_cairo.py.
TEST_F(PDShapePage, SolidShapesMatchCairoOutlines)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    Shape(1, {}, {300, 300}, {1200, 900}, 1, {255, 0, 0});
    Shape(2, {0.25}, {1800, 300}, {1500, 900}, 2, {0, 255, 0});
    Shape(4, {}, {3600, 300}, {1500, 900}, 3, {0, 0, 255});
    Shape(5, {0.1667}, {300, 1500}, {1500, 900}, 4, {255, 255, 0});
    Shape(9, {}, {2100, 1500}, {1500, 1050}, 5, {255, 0, 255});
    Shape(224, {-0.9, 0}, {3900, 1500}, {1500, 1200}, 6, {0, 255, 255});
    Shape(28, {0.01}, {300, 2850}, {1200, 1200}, 7, {128, 0, 0});
    Shape(8, {}, {1800, 2850}, {1200, 1200}, 8, {0, 0, 128});
    Shape(22, {}, {3300, 2850}, {1500, 1500}, 9, {0, 128, 0});
    // Too few adjust values: no outline, nothing drawn.
    Shape(2, {}, {5200, 300}, {600, 600}, 10, {128, 128, 0});

    CompareWithCairo("");
}

// Block arrows, stars, an explosion and an arrow callout drawn by their
// page against pycairo filling the outlines worked out from the shapes'
// definitions in Python.
TEST_F(PDShapePage, ArrowsAndStarsMatchCairoOutlines)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    Shape(33, {0.5, 0.25}, {300, 300}, {1500, 900}, 1, {255, 0, 0});
    Shape(92, {}, {2100, 300}, {1500, 1500}, 2, {0, 255, 0});
    Shape(89, {}, {3900, 300}, {1500, 1500}, 3, {0, 0, 255});
    Shape(59, {0.3, 0.25, 0.12, 0.4}, {300, 1800}, {1500, 1500}, 4, {255, 0, 255});
    Shape(93, {0.2}, {2100, 2100}, {1500, 1500}, 5, {0, 128, 128});

    CompareWithCairo("arrows");
}

// Striped right arrows drawn by their page: one with an extended shadow of
// the perspective kind and one without shadow are exactly their stripes
// and body, against pycairo filling them from the arrow's key vertices;
// the one with an inner shadow is shaded inside its outline only.
TEST_F(PDShapePage, StripedArrowShadowsMatchCairo)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    // The perspective shadow is scaled (it does not move), so that an inner
    // shadow made of it would show.
    auto shadow = [&](uint8_t kind, int16_t nScale) {
        auto* p = new CPDShadowFormat;
        tagPDShadowFormat f = {};
        f.ShadowType = 1;
        f.XMLShadow.valid = 1;
        f.XMLShadow.shadowType = kind;
        f.XMLShadow.dist = 200;
        f.XMLShadow.dir = 450;
        f.XMLShadow.sx = f.XMLShadow.sy = nScale;
        f.XMLShadow.shadowColor = {0, 0, 0};
        p->SetShadowFormatStru(f);
        return Add(p);
    };
    CPDShape* pPerspective = Shape(49, {0.5, 0.25}, {300, 300}, {2400, 1200}, 1, {255, 0, 0});
    pPerspective->SetShapeShadowID(shadow('2', 60));
    pPerspective->SetShapeFlag(PD_SHAPE_FLAG_SHADOW);
    Shape(49, {0.5, 0.25}, {3300, 300}, {2400, 1200}, 2, {0, 0, 255});
    CPDShape* pInner = Shape(49, {0.5, 0.25}, {300, 2400}, {2400, 1200}, 3, {0, 160, 0});
    pInner->SetShapeShadowID(shadow('1', 100));
    pInner->SetShapeFlag(PD_SHAPE_FLAG_SHADOW);

    CompareWithCairo("striped");
}

// Shapes that build their own outline about the centre of rotation, shaded
// faces included: each shape's silhouette (every pixel it paints) against
// pycairo filling the outline.
TEST_F(PDShapePage, ShadedAndBracketedSilhouettesMatchCairo)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    const PDColor c = {200, 100, 50};
    Shape(13, {0.25}, {300, 300}, {1200, 1500}, 1, c);
    Shape(14, {0.25}, {1800, 300}, {1500, 1200}, 2, c);
    Shape(15, {0.125}, {3600, 300}, {1500, 1200}, 3, c);
    Shape(26, {0.1667}, {2100, 2250}, {1500, 1200}, 4, c);
    Shape(28, {0.1667}, {3900, 2250}, {1500, 1200}, 5, c);
    Shape(84, {}, {300, 2250}, {1500, 1200}, 6, c);
    Shape(18, {0.25}, {2100, 3600}, {1200, 750}, 7, c);
    Shape(16, {0.5}, {300, 3600}, {1500, 750}, 8, c);

    CompareWithCairo("silhouettes");
}

// Freeforms of a newer document: one path of two nested squares fills as
// a ring (the sub-paths combine by exclusive or), the same flipped is
// mirrored about the box's centre, and a path whose no-fill entry is set
// paints nothing; against pycairo filling the squares even-odd.
TEST_F(PDShapePage, FreeformSubPathsFillEvenOdd)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    m_doc.SetOriginalDocVersion(100);
    Freeform({{0, 0, 7}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1},
              {600, 600, 2}, {3000, 600, 0}, {3000, 2400, 0}, {600, 2400, 0},
              {1200, 1050, 2}, {2100, 1050, 0}, {2100, 1800, 0}, {1200, 1800, 0}, {0, 0, 8}},
             {600, 600}, {2400, 1800}, 1, {0, 0, 255}, false);
    Freeform({{0, 0, 7}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1},
              {3300, 600, 2}, {5700, 600, 0}, {5700, 2400, 0}, {3300, 2400, 0},
              {3900, 1050, 2}, {4800, 1050, 0}, {4800, 1800, 0}, {3900, 1800, 0}, {0, 0, 8}},
             {3300, 600}, {2400, 1800}, 2, {0, 255, 0}, true);
    Freeform({{0, 0, 7}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0},
              {600, 2700, 2}, {2100, 2700, 0}, {2100, 3900, 0}, {600, 3900, 0}, {0, 0, 8}},
             {600, 2700}, {1500, 1200}, 3, {255, 0, 0}, false);

    CompareWithCairo("freeforms");
}

// A freeform of an older document: a straight side, then a cubic back
// towards the start (its codes recorded one place on, as such documents
// keep them), filled as one polygon, against pycairo's curve.
TEST_F(PDShapePage, OlderFreeformWithACurveMatchesCairo)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    Freeform({{600, 600, 0}, {3600, 600, 1}, {4500, 2400, 1}, {1500, 3900, 1}, {600, 2400, 0}}, {600, 600},
             {3900, 3300}, 1, {0, 0, 255}, false, false);
    CompareWithCairo("older");
}

// A bordered line callout (109): its box filled and outlined, its leader
// stroked from the box's left side to a point outside it, against pycairo
// filling the box and drawing the leader.
TEST_F(PDShapePage, LineCalloutBoxAndLeaderMatchCairo)
{
    constexpr int kW = 400, kH = 300;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 6000, 4500);
    Shape(109, {0, 0.5, -0.75, 1.5}, {1500, 1500}, {1500, 900}, 1, {255, 0, 0}, Line({0, 0, 0}));

    CompareWithCairo("callout");
}

// A recorded width of -W draws what +W draws flipped and moved left by W.
TEST_F(PDShapePage, NegativeWidthIsTheFlippedShape)
{
    constexpr int kW = 200, kH = 150;
    std::vector<uint32_t> pages[2];
    for (int k = 0; k < 2; ++k) {
        PDGdipViewAppDouble app(kW, kH);
        ShowPage(app, 3000, 2250);
        CPDShape* p = k == 0 ? Shape(8, {}, {1500, 300}, {-1200, 1500}, 1, {0, 0, 255})
                             : Shape(8, {}, {300, 300}, {1200, 1500}, 1, {0, 0, 255});
        if (k == 1) {
            PDShape rec = p->GetPDShapeStru();
            rec.Flag |= PD_SHAPE_FLAG_HFLIP;
            p->SetPDShapeStru(rec);
        }
        pages[k] = Snapshot(kW, kH);
        ASSERT_EQ(size_t(kW * kH), pages[k].size());
    }
    EXPECT_EQ(pages[0], pages[1]);
    size_t blue = 0;
    for (uint32_t px : pages[1])
        blue += px == Pixel(0, 0, 255);
    EXPECT_GT(blue, 3000u);
    // Flipped, the right angle is at the bottom right.
    EXPECT_EQ(Pixel(0, 0, 255), pages[1][size_t(115 * kW + 95)]);
    EXPECT_NE(Pixel(0, 0, 255), pages[1][size_t(115 * kW + 22)]);
}

// Every id 0-255 on one page of cells, filled and outlined, with the plain
// line, the extended line style and in a document of version 100: a cell
// is painted exactly when the id has a drawer in that variant. Ids 106-108,
// 137 and the unknown ones draw nothing.
TEST_F(PDShapePage, EveryIdDrawsAsItsVariantSays)
{
    auto drawn = [](int t, int variant) {
        const bool arrows = (t >= 33 && t <= 40) || t == 43 || t == 44 || (t >= 50 && t <= 59);
        const bool stars = t >= 89 && t <= 96;
        const bool curved = (t >= 41 && t <= 42) || (t >= 45 && t <= 49) || t == 60 || (t >= 97 && t <= 100) ||
                            t == 101 || t == 102 || t == 103 || t == 104;
        const bool buttons = t >= 125 && t <= 136;
        const bool plain = (t >= 1 && t <= 32) || (t >= 61 && t <= 88) || arrows || stars || curved || buttons ||
                           t == 105 ||
                           (t >= 109 && t <= 124) || (t >= 224 && t <= 228);
        if (variant != 1)
            return plain;
        const bool ex = (t >= 2 && t <= 12 && t != 9) || t == 22 || t == 63 || t == 64 || (t >= 70 && t <= 72) ||
                        t == 74 || t == 75 || t == 79 || t == 81 || t == 82 || t == 105 || t == 1 || t == 61 ||
                        t == 5 || t == 62 || t == 69 || t == 9 || t == 73 || t == 25 || (t >= 224 && t <= 228) ||
                        (t >= 109 && t <= 124) || arrows || stars;
        return ex;
    };
    for (int variant = 0; variant < 3; ++variant) {
        // Cells of 40 x 60 pixels for shapes of 30 x 20: room for the parts
        // some shapes draw outside their box with these values.
        constexpr int kW = 640, kH = 960;
        PDGdipViewAppDouble app(kW, kH);
        ShowPage(app, 9600, 14400);
        if (variant == 2) {
            m_doc.SetOriginalDocVersion(100);
            ASSERT_EQ(100, m_doc.GetOriginalDocVersion());
        }
        auto* pLine = new CPDStrokeLineFormat;
        tagPDStrokeLineFormat& l = pLine->GetPDStrokeLineFormatStru();
        l.FillStyle = 1;
        l.LineDashStyle = 1;
        l.LineStyle = variant == 1 ? PD_LINE_STYLE_ARROWHEAD_EX : 1;
        l.LineWeight = 15;
        l.PDLineFillPattern.FillColor = {{0, 0, 0}, 0};
        const DWORD dwLine = Add(pLine);
        for (int t = 0; t < 256; ++t)
            Shape(uint8_t(t), {0.1, 0.5, 0.25, 0.75, 0.5, 0.5, 0.1, 0.25, 0.25},
                  {int32_t(75 + (t % 16) * 600), int32_t(300 + (t / 16) * 900)}, {450, 300}, uint16_t(t + 1),
                  {200, 100, 50}, dwLine);
        const std::vector<uint32_t> page = Snapshot(kW, kH);
        ASSERT_EQ(size_t(kW * kH), page.size());
        for (int t = 0; t < 256; ++t) {
            const int x0 = (t % 16) * 40, y0 = (t / 16) * 60;
            int painted = 0;
            for (int y = y0; y < y0 + 60; ++y)
                for (int x = x0; x < x0 + 40; ++x)
                    painted += page[size_t(y * kW + x)] != Pixel(255, 255, 255);
            EXPECT_EQ(drawn(t, variant), painted > 0) << "id " << t << ", variant " << variant;
        }
    }
}

}  // namespace
