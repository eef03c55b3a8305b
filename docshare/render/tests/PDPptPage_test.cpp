// Pages of autoshapes drawn by the page into its snapshot on a private
// Xvfb through the shipped path: what the viewer starts (drawing library,
// renderer) started and a stand-in for the autoshape family's painters
// installed, the page draws its groups, the renderer converts and
// dispatches each shape to the table's builders and painters, and the
// fills, strokes, shadows and translucent fills draw on X. The page is
// compared with pycairo drawing the same twip geometry without
// antialiasing.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/model/PDPPTRender.h"
#include "docshare/model/tests/PDPageBuilder.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/render/PDShapeDrawers.h"
#include "docshare/render/tests/PDPptStandInPainters.h"
#include "docshare/render/tests/PDPptViewerStart.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <string>
#include <vector>

namespace {

// As the page view, which prepares every context it lends for drawing the
// page in logical twips.
class PDPreparedViewApp : public PDGdipViewAppDouble {
public:
    using PDGdipViewAppDouble::PDGdipViewAppDouble;
    void PrepareGC(void*, HDC* pGC) override
    {
        if (*pGC)
            SetMapMode(*pGC, 8);
    }
};

class PDPptPage : public PDX11Fixture24, public PDPageBuilder {
protected:
    void SetUp() override
    {
        PDX11Fixture24::SetUp();
    }
    void TearDown() override
    {
        PDPptInstallShapeDrawers({});
        PDTestPresentation().pfTablesDrawer = nullptr;
        PDGlobal::SetApp(nullptr);
        PDX11Fixture24::TearDown();
    }

    // A page of the view's size in twips, the viewer started.
    void ShowPage(PDGdipViewAppDouble& app, uint16_t nWidthTwips, uint16_t nHeightTwips)
    {
        m_page = app.ShowNewPage(&m_doc, &m_view);
        m_pFixtureApp = &app;
        // The viewer's application is the module's.
        PDGlobal::SetApp(&app);
        m_page->GetPDPageHeader()->SetPageFrame({0, 0, nWidthTwips, nHeightTwips});
        m_doc.SetCurrentPage(m_page, 0);
        ASSERT_EQ(1, PDPptStartDrawing(app, PDPptStandInPainters()));
    }

    DWORD Line(PDColor c, uint16_t nWeight)
    {
        auto* p = new CPDStrokeLineFormat;
        tagPDStrokeLineFormat& l = p->GetPDStrokeLineFormatStru();
        l.FillStyle = 1;
        l.LineDashStyle = 1;
        l.LineStyle = 1;
        l.LineWeight = nWeight;
        l.PDLineFillPattern.FillColor = {c, 0};
        return Add(p);
    }

    DWORD Fill(PDColor c, uint8_t nTransparency = 0)
    {
        auto* p = new CPDFillFormat;
        tagPDFillFormat f = {};
        f.FillType = PD_FILL_COLOR;
        f.PDFillElement.Color = {c, nTransparency};
        p->SetPDFillFormatStru(f);
        return Add(p);
    }

    // An autoshape of the type in a group of its own.
    CPDShape* Shape(uint8_t type, PDPoint pos, PDSize size, uint16_t z, DWORD dwFill, DWORD dwLine)
    {
        auto* pShape = new CPDShapeAutoBoxedShape;
        pShape->SetPDShapeAutoBoxedShapeStru({type});
        pShape->SetShapeFillID(dwFill);
        pShape->SetShapeStrokeLineID(dwLine);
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

    // The screen's pixels per twip, as the conversions take them.
    std::string Scale()
    {
        const int s = DefaultScreen(m_dpy);
        const double kx = DisplayWidth(m_dpy, s) * 25.4 / (DisplayWidthMM(m_dpy, s) * 1440.0);
        const double ky = DisplayHeight(m_dpy, s) * 25.4 / (DisplayHeightMM(m_dpy, s) * 1440.0);
        return std::to_string(kx) + " " + std::to_string(ky);
    }

    struct Effect {
        uint16_t code;
        uint8_t after;  // 0 stays, 2 dims, 3 hides when the next group starts
    };

    // A page of 320 x 240 pixels with a group for each effect, played from
    // its start: each step leaves no trace of its frames (the window shows
    // the snapshot, which is the page as drawn). With bFromInside, a play
    // started at any group (sent there, as a seek or a page loaded again
    // does, the view then showing the page as it stands) leaves the screen,
    // the page's snapshot and the page as drawn at each step as the play
    // from the page's start left them there.
    void PlayAnimatedPage(const std::vector<Effect>& effects, bool bFromInside)
    {
        constexpr int kW = 320, kH = 240;
        PDPreparedViewApp app(kW, kH);
        ShowPage(app, 4800, 3600);
        const PDColor colours[] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};
        std::vector<CPDShapeGroup*> groups;
        uint32_t nOrder = 1;
        for (const Effect& e : effects) {
            const int i = int(nOrder) - 1;
            // Rows of five, each group overlapping its left neighbour.
            const PDPoint pos = {int32_t(300 + (i % 5) * 800), int32_t(300 + (i / 5 % 3) * 1000)};
            CPDShape* pShape = Shape(1, pos, {1100, 800}, uint16_t(nOrder), Fill(colours[i % 6]), PD_NO_OBJECT);
            CPDShapeGroup* pGroup = pShape->GetShapeGroup();
            ASSERT_NE(nullptr, pGroup);
            PDShapeGroup g = pGroup->GetPDShapeGroupStru();
            g.AnimationSettings = Animation(nOrder++, e.code, e.after);
            pGroup->SetPDShapeGroupStru(g);
            groups.push_back(pGroup);
        }
        m_page->InitializeShapeGroup();
        ASSERT_EQ(groups.size(), m_page->GetAnimationShapeGroupList().size());
        Pixmap px;
        HDC hdc = MemoryContext(kW, kH, &px);
        SetMapMode(hdc, 8);
        // What each step leaves: the window, the snapshot, the page drawn anew.
        auto shown = [&] {
            std::vector<uint32_t> v = Pixels(stru_XvAsce.winOutput, 0, 0, kW, kH);
            const uint32_t snap = m_page->GetCurrentSnapShot();
            const std::vector<uint32_t> s = snap ? Pixels(snap, 0, 0, kW, kH) : std::vector<uint32_t>();
            v.insert(v.end(), s.begin(), s.end());
            PDX11Fixture24::Fill(px, 0, 0, kW, kH, 0xFFFFFF);
            m_page->Draw(&hdc, 0, 0, m_page);
            const std::vector<uint32_t> d = Pixels(px, 0, 0, kW, kH);
            v.insert(v.end(), d.begin(), d.end());
            return v;
        };
        auto playFrom = [&](size_t nFirst) {
            m_page->GotoFirstAnimating(nullptr);
            if (nFirst)
                m_page->GotoAnimatingShape(nullptr, groups[nFirst], 0);
            // The view shows the page as it stands, as after a seek.
            m_page->InvalidSnapShot(0);
            m_page->CreateSnapShot(&m_view);
            PDGraphicContext hWindow = app.CreateGC(nullptr);
            m_page->DrawSnapShot(&hWindow);
            app.ReleaseGC(nullptr, &hWindow);
            std::vector<std::vector<uint32_t>> steps;
            while (m_page->GetCurrentAnimatingShapeGroup()) {
                m_page->StartOneAnimating(&m_view, 0);
                steps.push_back(shown());
            }
            return steps;
        };
        // Pixels that differ in the parts ka of a and kb of b.
        auto differ = [&](const std::vector<uint32_t>& a, size_t ka, const std::vector<uint32_t>& b, size_t kb,
                          const std::string& what) {
            const size_t n = size_t(kW * kH);
            size_t nDiffer = 0, nFirstDiffer = 0;
            for (size_t j = 0; j < n && ka * n + j < a.size() && kb * n + j < b.size(); ++j)
                if (a[ka * n + j] != b[kb * n + j] && nDiffer++ == 0)
                    nFirstDiffer = j;
            EXPECT_EQ(0u, nDiffer) << what << " first at (" << nFirstDiffer % kW << ", " << nFirstDiffer / kW << ")";
        };
        const std::vector<std::vector<uint32_t>> fromStart = playFrom(0);
        ASSERT_EQ(groups.size(), fromStart.size());
        for (size_t i = 0; i < fromStart.size(); ++i) {
            SCOPED_TRACE(effects[i].code);
            differ(fromStart[i], 0, fromStart[i], 1, "step " + std::to_string(i) + ": window and snapshot");
            differ(fromStart[i], 1, fromStart[i], 2, "step " + std::to_string(i) + ": snapshot and page");
        }
        for (size_t nFirst = 1; bFromInside && nFirst < groups.size(); ++nFirst) {
            SCOPED_TRACE(nFirst);
            const std::vector<std::vector<uint32_t>> fromInside = playFrom(nFirst);
            ASSERT_EQ(fromStart.size() - nFirst, fromInside.size());
            for (size_t i = 0; i < fromInside.size(); ++i)
                for (size_t k = 0; k < 3; ++k)
                    differ(fromStart[nFirst + i], k, fromInside[i], k, "step " + std::to_string(nFirst + i));
        }
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
    }
};

// Rectangles with a legacy shadow and a translucent one, an ellipse, a
// diamond, a turned rectangle and an outline, against render_page_cairo.py.
TEST_F(PDPptPage, PageOfAutoshapesMatchesCairo)
{
    constexpr int kW = 480, kH = 360;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 7200, 5400);
    CPDShape* red = Shape(1, {600, 450}, {1800, 1200}, 1, Fill({255, 0, 0}), PD_NO_OBJECT);
    auto* pShadow = new CPDShadowFormat;
    pShadow->GetShadowFormatStru().ShadowType = 2;
    pShadow->GetShadowFormatStru().OffsetShadowX = 90;
    pShadow->GetShadowFormatStru().OffsetShadowY = 90;
    pShadow->GetShadowFormatStru().ShadowColor = {128, 128, 128};
    red->SetShapeShadowID(Add(pShadow));
    PDShape rec = red->GetPDShapeStru();
    rec.Flag |= PD_SHAPE_FLAG_SHADOW;
    red->SetPDShapeStru(rec);
    Shape(1, {1200, 1200}, {1200, 300}, 2, Fill({0, 0, 0}, 50), PD_NO_OBJECT);
    Shape(9, {3300, 300}, {3300, 2400}, 3, Fill({0, 255, 0}), PD_NO_OBJECT);
    Shape(4, {600, 2700}, {1500, 1200}, 4, Fill({0, 0, 255}), PD_NO_OBJECT);
    Shape(1, {2700, 3600}, {1200, 900}, 5, Fill({255, 255, 0}), PD_NO_OBJECT)->SetShapeRotation(300);
    auto* pNoFill = new CPDFillFormat;
    Shape(1, {4800, 3900}, {900, 900}, 6, Add(pNoFill), Line({0, 0, 0}, 45));

    const std::vector<uint32_t> page = Snapshot(kW, kH);
    ASSERT_EQ(size_t(kW * kH), page.size());
    GdipTestDir dir;
    ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), page, kW, kH));
    std::string out;
    EXPECT_EQ(0, RunPython("render_page_cairo.py", dir.Path("ours.ppm") + " " + Scale(), &out)) << out;
    EXPECT_EQ(Pixel(0, 255, 0), page[size_t(100 * kW + 330)]);
}

// A stroke reaches the far side of a wide page: nothing clips it to the
// 1200 x 1000 pixels of another screen.
TEST_F(PDPptPage, StrokeToTheRightEdgeOfAWidePage)
{
    constexpr int kW = 1280, kH = 720;
    PDGdipViewAppDouble app(kW, kH);
    const int s = DefaultScreen(m_dpy);
    const double k = DisplayWidth(m_dpy, s) * 25.4 / (DisplayWidthMM(m_dpy, s) * 1440.0);
    ShowPage(app, uint16_t(kW / k), uint16_t(kH / k));
    auto* pNoFill = new CPDFillFormat;
    // From x = 10 to x = 1270 pixels, 40 pixels high, 3 pixels wide.
    Shape(1, {int32_t(10 / k + 0.5), int32_t(300 / k + 0.5)}, {int32_t(1260 / k + 0.5), int32_t(40 / k + 0.5)}, 1,
          Add(pNoFill), Line({0, 0, 0}, uint16_t(3 / k + 0.5)));
    const std::vector<uint32_t> page = Snapshot(kW, kH);
    ASSERT_EQ(size_t(kW * kH), page.size());
    const uint32_t black = Pixel(0, 0, 0);
    int painted = 0;
    for (int y = 295; y < 345; ++y)
        painted += page[size_t(y * kW + 1270)] == black;
    EXPECT_GE(painted, 38) << "the right edge at x = 1270";
    EXPECT_EQ(black, page[size_t(300 * kW + 1200)]);
}

// The renderer the viewer installs plays a group's legacy entry effects on
// the page: the group ends drawn in the working picture, and a motion
// effect leaves its geometry as it was.
TEST_F(PDPptPage, EntryEffectsDrawTheGroupThroughThePage)
{
    constexpr int kW = 320, kH = 240;
    PDGdipViewAppDouble app(kW, kH);
    ShowPage(app, 4800, 3600);
    CPDShape* red = Shape(1, {1500, 750}, {1500, 1200}, 1, Fill({255, 0, 0}), PD_NO_OBJECT);
    CPDShapeGroup* pGroup = red->GetShapeGroup();
    ASSERT_NE(nullptr, pGroup);
    for (uint16_t code : {0x0B03, 0x0601, 0x0501, 0x0701, 0x0D01, 0x0D11, 0x0D1D}) {
        SCOPED_TRACE(code);
        Pixmap px;
        HDC hdc = MemoryContext(kW, kH, &px);
        SetMapMode(hdc, 8);
        PDGraphicContext gc = hdc;
        EXPECT_EQ(1, IPDPPT::AnimateShapeGroup(pGroup, code, &gc, m_page, nullptr));
        EXPECT_EQ(8u, GetMapMode(hdc));
        EXPECT_EQ(1500, pGroup->GetPDShapeGroupStru().ShapeGroupPosition.x);
        EXPECT_EQ(1500, red->GetShapeSize().width);
        EXPECT_EQ(Pixel(255, 0, 0), Pixels(px, 150, 90, 1, 1).at(0));
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
    }
}

// Groups with legacy entry effects of every kind (reveals, random reveals,
// picture slides, fade, flash, moves and scales), some overlapping and some
// dimmed or hidden when the next starts, played from the start and from
// inside the page.
TEST_F(PDPptPage, AnimatedPageShowsTheSameWherePlayStarted)
{
    PlayAnimatedPage({{0x0B03, 2}, {0x0101, 0}, {0x0601, 3}, {0x0901, 0}, {0x0501, 2}, {0x0D1D, 0}, {0x0701, 0},
                      {0x0F01, 0}, {0x0D01, 2}, {0x0D11, 0}, {0x0D17, 3}, {0x0D1C, 0}, {0x0C02, 0}, {0x0E01, 0}},
                     true);
}

// Every effect that moves or scales the group puts the page back behind
// each of its frames.
TEST_F(PDPptPage, MovingEntryEffectsLeaveNoTraces)
{
    std::vector<Effect> effects;
    for (uint16_t code = 0x0D01; code <= 0x0D1D; ++code)
        effects.push_back({code, 0});
    PlayAnimatedPage(effects, false);
}

// A rectangle of the page filled with a two-stop XML linear gradient (red
// to blue, left to right) through the shipped drawing library, against
// pycairo's gradient over the same pixels (tests/gradient_cairo.py).
TEST_F(PDPptPage, LinearGradientFillAgainstCairo)
{
    constexpr int kW = 200, kH = 100;
    PDGdipViewAppDouble app(kW, kH);
    // 96 dots per inch: 15 twips to the pixel.
    ShowPage(app, kW * 15, kH * 15);
    auto* pFill = new CPDFillFormat;
    tagPDFillFormat f = {};
    f.FillType = PD_FILL_XML_GRADIENT;
    tagPDgs stops[2] = {{{255, 0, 0}, 0, 0}, {{0, 0, 255}, 0, 100}};
    f.PDFillElement.XMLGradFill.GradientType = 2;
    f.PDFillElement.XMLGradFill.GradientStyle = PD_XML_GRADIENT_LINEAR;
    f.PDFillElement.XMLGradFill.gsCount = 2;
    f.PDFillElement.XMLGradFill.pGs = stops;
    pFill->SetPDFillFormatStru(f);
    Shape(1, {20 * 15, 10 * 15}, {160 * 15, 80 * 15}, 1, Add(pFill), PD_NO_OBJECT);
    const std::vector<uint32_t> page = Snapshot(kW, kH);
    ASSERT_EQ(size_t(kW * kH), page.size());
    GdipTestDir dir;
    ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), page, kW, kH));
    std::string out;
    ASSERT_EQ(0, RunPython("gradient_cairo.py", dir.Path("ours.ppm") + " 200 100 20 10 160 80 0 255 0 0 0 0 255", &out))
        << out;
    EXPECT_LE(std::stoi(out), 3);
}

}  // namespace
