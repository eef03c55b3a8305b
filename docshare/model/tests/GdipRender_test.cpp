// Drawing records through the renderer and the shipped library under Xvfb,
// against pycairo drawing the same geometry; stored angles and tensions as
// they reach the library; clip and region requests.
#include <gtest/gtest.h>

#include "docshare/common/image/PDImageEngine.h"
#include "docshare/format/data/PDBitmapMatrix.h"
#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/gdiplus/PDDrawing.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDRendering.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDModelDoubles.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

tagPDColorAlpha Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return tagPDColorAlpha{r, g, b, a};
}

CPDPen2* SolidPen(tagPDColorAlpha c, int32_t width)
{
    CPDPen2* p = new CPDPen2();
    p->SetColor(c);
    p->SetWidth(width);
    p->SetMeterLimit(1000);
    return p;
}

CPDBrush2* SolidBrush(tagPDColorAlpha c)
{
    CPDBrush2* b = new CPDBrush2();
    b->SetColor(c);
    return b;
}

CPDVector* RectVector(uint8_t kind, int32_t l, int32_t t, int32_t r, int32_t b)
{
    CPDVector* v = new CPDVector();
    CPDRect* rc = kind == PD_VEC_ELLIPSE ? new CPDEllipse() : new CPDRect();
    rc->SetRect(tagPDRect{l, t, r, b});
    if (kind == PD_VEC_ELLIPSE)
        v->SetEllipse(static_cast<CPDEllipse*>(rc));
    else
        v->SetRect(rc);
    return v;
}

// A gzip-coded memory bitmap of 32-bit ARGB rows (pixel format code 8).
CPDBitmap2* MemoryBitmap(int w, int h, const std::vector<uint32_t>& argb)
{
    DWORD zipped = 0;
    uint8_t* z = ZipCompress(reinterpret_cast<const uint8_t*>(argb.data()), DWORD(argb.size() * 4), &zipped);
    if (!z)
        return nullptr;
    CPDBitmap2* bm = new CPDBitmap2();
    bm->SetIsMemoryBitmap(true);
    bm->SetSize(tagPDSize{w, h});
    bm->SetPixelFormat(8);
    bm->SetStride(uint32_t(w * 4));
    bm->SetBits(zipped, z);
    free(z);
    return bm;
}

// The figures that end in a dashed arrow: each ends at (1800, 1500) heading
// along +x, as `cairo_page.py arrow KIND` draws them.
void SetArrowFigure(CPDVector& v, const std::string& kind)
{
    if (kind == "line") {
        CPDLine* l = new CPDLine();
        l->SetLine(tagPDLine{{{600, 1500}, {1800, 1500}}});
        v.SetLine(l);
    } else if (kind == "arc") {
        // A quarter of the circle about (1800, 2100), from its left to its top.
        CPDArc2* a = new CPDArc2();
        a->SetArc(tagPDArc2{{1200, 1500, 2400, 2700}, 18000, 9000});
        v.SetArc(a);
    } else if (kind == "bezier") {
        CPDBezier* b = new CPDBezier();
        b->SetBezier(tagPDBezier2{{{600, 1500}, {1000, 1000}, {1400, 1500}, {1800, 1500}}});
        v.SetBezier(b);
    } else if (kind == "curve") {
        // The last three segments of four, at tension 0.5.
        const tagPDPoint pts[] = {{300, 1800}, {600, 1500}, {1200, 1200}, {1500, 1500}, {1800, 1500}};
        CPDCurve* c = new CPDCurve();
        c->SetPoints(5, pts);
        c->SetOffset(1);
        c->SetSegmentsNum(3);
        c->SetTension(50);
        v.SetCurve(c);
    } else if (kind == "path") {
        // A closed square, then an open figure: a line and a Bézier.
        const tagPDPoint pts[] = {{300, 300}, {900, 300}, {900, 900}, {300, 900},
                                  {300, 1500}, {600, 1500}, {1000, 1000}, {1400, 1500}, {1800, 1500}};
        const uint8_t types[] = {0, 1, 1, 0x81, 0, 1, 3, 3, 3};
        CPDPathData* d = new CPDPathData();
        d->SetPoints(9, pts, types);
        CPDGraphicsPath* path = new CPDGraphicsPath();
        path->SetPathData(d);
        v.SetPath(path);
    }
}

// A pen 60 twips wide, dashed unless asked otherwise, with a filled arrow of
// 3 x 3 pen widths at its end.
std::unique_ptr<CPDPen2> ArrowPen(bool bDashed)
{
    std::unique_ptr<CPDPen2> pen(SolidPen(Rgba(0, 0, 0), 60));
    if (bDashed) {
        CPDDash* dash = new CPDDash();
        dash->SetDashStyle(1);
        pen->SetLineDash(dash);
    }
    CPDLineCap* caps = new CPDLineCap();
    CPDCustomLineCap* arrowCap = new CPDCustomLineCap();
    CPDArrowCap* arrow = new CPDArrowCap();
    arrow->SetFillState(1);
    arrow->SetWidth(3);
    arrow->SetHeight(3);
    arrowCap->SetArrowCap(arrow);
    arrowCap->SetWidthStyle(100);
    caps->SetEndCapStyle(PD_CAP_CUSTOM);
    caps->SetEndCustomCap(arrowCap);
    pen->SetLineCap(caps);
    return pen;
}

// A figure under that pen ending at (1800, 1500); the line runs from
// (600, 1500).
bool DrawDashedArrow(CPDRendering& r, const std::string& kind = "line", bool bDashed = true)
{
    CPDVector line;
    SetArrowFigure(line, kind);
    return r.DrawVector(&line, ArrowPen(bDashed).get(), nullptr, nullptr, nullptr);
}

class GdipRenderTest : public GdipX11Fixture {
protected:
    void SetUp() override
    {
        GdipX11Fixture::SetUp();
        PDTestUseHome();
        ASSERT_TRUE(InitZipEngine());
        ASSERT_NE(nullptr, m_lib->GetHandle());
        m_pDoc.reset(PDTestNewDocument(14));
        m_page.reset(new CPDWbPage(m_pDoc.get()));
    }
    void TearDown() override
    {
        PDTestPageClear(m_page.get());
        m_page.reset();
        m_pDoc.reset();
        GdipX11Fixture::TearDown();
    }
    // The two pages hold the same pixels, not all of one colour; both go.
    void ExpectSameDrawing(HDC hOurs, Pixmap ours, HDC hDirect, Pixmap direct)
    {
        const std::vector<uint32_t> a1 = Pixels(ours, 0, 0, kW, kH), a2 = Pixels(direct, 0, 0, kW, kH);
        EXPECT_EQ(a1, a2);
        EXPECT_NE(std::count(a1.begin(), a1.end(), a1[0]), long(a1.size()));
        DeleteDC(hOurs);
        DeleteDC(hDirect);
        XFreePixmap(m_dpy, ours);
        XFreePixmap(m_dpy, direct);
    }
    // A white memory context with the view origin at (x, y).
    HDC Page(int x, int y, Pixmap* px)
    {
        HDC hdc = MemoryContext(kW, kH, px);
        CGraphicContext* gc = DvGetGraphicContext(hdc);
        gc->m_nViewX = x;
        gc->m_nViewY = y;
        return hdc;
    }
    static constexpr int kW = 320;
    static constexpr int kH = 240;
    std::unique_ptr<CPDDocument> m_pDoc;
    std::unique_ptr<CPDWbPage> m_page;
};

TEST_F(GdipRenderTest, PageOfRecordsMatchesCairo)
{
    Pixmap px;
    HDC hdc = Page(100, 50, &px);
    {
        CPDRendering r(&hdc, m_page.get());
        // Ellipse: fill and outline.
        std::unique_ptr<CPDVector> ellipse(RectVector(PD_VEC_ELLIPSE, -1200, 0, 300, 900));
        std::unique_ptr<CPDPen2> blue(SolidPen(Rgba(0, 0, 255), 45));
        std::unique_ptr<CPDBrush2> red(SolidBrush(Rgba(255, 0, 0)));
        EXPECT_TRUE(r.DrawVector(ellipse.get(), blue.get(), red.get(), nullptr, nullptr));

        EXPECT_TRUE(DrawDashedArrow(r));

        // Linear gradient with a triangular blend.
        std::unique_ptr<CPDVector> gradRect(RectVector(PD_VEC_RECT, -1200, 1050, 300, 1800));
        CPDBrush2 grad;
        CPDLinearGradientBrush* g = new CPDLinearGradientBrush(&grad);
        g->SetStartPoint(tagPDPoint{-1200, 1050});
        g->SetEndPoint(tagPDPoint{300, 1050});
        g->SetStartColor(Rgba(255, 0, 0));
        g->SetEndColor(Rgba(0, 0, 255));
        CPDScaleColors* tri = new CPDScaleColors();
        tri->SetXScaleFactors(0.5f);
        tri->SetYScaleFactors(1.0f);
        g->SetTriangularShapeBlend(tri);
        grad.SetLinearGradientBrush(g);
        EXPECT_TRUE(r.DrawVector(gradRect.get(), nullptr, &grad, nullptr, nullptr));

        // Texture: a checker bitmap found on the page, scaled by its matrix
        // to one picture pixel per device pixel.
        std::vector<uint32_t> checker(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                checker[size_t(y * 16 + x)] = ((x < 8) == (y < 8)) ? 0xFF000000u : 0xFFFFFFFFu;
        std::unique_ptr<CPDBitmap2> checkerBitmap(MemoryBitmap(16, 16, checker));
        ASSERT_NE(nullptr, checkerBitmap);
        checkerBitmap->SetObjectID(0x51);
        CPDMatrix texScale;
        texScale.SetMatrix(tagPDMatrix{15, 0, 0, 15, 0, 0});
        texScale.SetObjectID(0x52);
        PDTestPageAdd(m_page.get(), checkerBitmap.get());
        PDTestPageAdd(m_page.get(), &texScale);
        CPDBrush2 texture;
        CPDTextureBrush* t = new CPDTextureBrush(&texture);
        t->SetBitmapID(0x51);
        t->SetTransformID(0x52);
        texture.SetTextureBrush(t);
        std::unique_ptr<CPDVector> texRect(RectVector(PD_VEC_RECT, 600, 0, 1800, 900));
        EXPECT_TRUE(r.DrawVector(texRect.get(), nullptr, &texture, nullptr, m_page.get()));

        // Region of two rectangles.
        CPDRegion2 region;
        CPDRegionUnit* unit = new CPDRegionUnit();
        CPDRects* rects = new CPDRects();
        const tagPDRect two[2] = {{1950, 0, 2700, 450}, {2250, 300, 3000, 900}};
        rects->SetRects(2, two);
        unit->SetRects(rects);
        region.AddUnit(unit, 0);
        std::unique_ptr<CPDBrush2> green(SolidBrush(Rgba(0, 128, 0)));
        EXPECT_TRUE(r.DrawRegion(0, &region, green.get(), nullptr, nullptr));

        // Bitmap of four quadrants onto a parallelogram, in device pixels.
        std::vector<uint32_t> quads(8 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                quads[size_t(y * 8 + x)] = y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u)
                                                 : (x < 4 ? 0xFF0000FFu : 0xFFFFFF00u);
        std::unique_ptr<CPDBitmap2> quadBitmap(MemoryBitmap(8, 8, quads));
        ASSERT_NE(nullptr, quadBitmap);
        EXPECT_TRUE(r.DrawImage(quadBitmap.get(), nullptr, tagPDPoint{1950, 1200}, tagPDPoint{3150, 1200},
                                tagPDPoint{2250, 2100}, tagPDPoint{0, 0}, tagPDSize{8, 8}));

        // A rectangle under a record matrix, then one without: the second
        // is drawn with the base mapping again.
        const float a = float(M_PI / 6);
        CPDMatrix rot;
        rot.SetMatrix(tagPDMatrix{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), -1200, 2100});
        std::unique_ptr<CPDVector> small(RectVector(PD_VEC_RECT, 0, 0, 600, 300));
        std::unique_ptr<CPDBrush2> orange(SolidBrush(Rgba(255, 128, 0)));
        EXPECT_TRUE(r.DrawVector(small.get(), nullptr, orange.get(), &rot, nullptr));
        std::unique_ptr<CPDVector> after(RectVector(PD_VEC_RECT, 900, 2250, 1500, 2700));
        std::unique_ptr<CPDBrush2> black(SolidBrush(Rgba(0, 0, 0)));
        EXPECT_TRUE(r.DrawVector(after.get(), nullptr, black.get(), nullptr, nullptr));
    }
    GdipTestDir dir;
    ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), Pixels(px, 0, 0, kW, kH), kW, kH));
    std::string out;
    ASSERT_EQ(0, RunPython("cairo_page.py", dir.Path("ref.png"), &out)) << out;
    double psnr = 0, differ = 1;
    ASSERT_TRUE(CompareImages(dir.Path("ours.ppm"), dir.Path("ref.png"), 32, &psnr, &differ));
    EXPECT_LE(differ, 0.02) << "PSNR " << psnr;
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

// The arrow that ends a dashed figure is a whole triangle as cairo draws it
// (the library stroked it with the pen's dashes, a notched blob), and the
// dashes stop at its base, measured along the figure: compared where the
// arrow stands, for lines, arcs, Béziers, curves and paths.
TEST_F(GdipRenderTest, DashedFiguresEndInAWholeArrow)
{
    for (const char* kind : {"line", "arc", "bezier", "curve", "path"}) {
        SCOPED_TRACE(kind);
        Pixmap px;
        HDC hdc = Page(100, 50, &px);
        {
            CPDRendering r(&hdc, m_page.get());
            EXPECT_TRUE(DrawDashedArrow(r, kind));
        }
        // The arrow spans x 208 to 220 and y 144 to 156 in device pixels.
        const int x = 196, y = 136, w = 32, h = 28;
        GdipTestDir dir;
        ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), Pixels(px, x, y, w, h), w, h));
        std::string out;
        ASSERT_EQ(0, RunPython("cairo_page.py", dir.Path("ref.png") + " arrow " + kind + " " + std::to_string(x) +
                                                    " " + std::to_string(y) + " " + std::to_string(w) + " " +
                                                    std::to_string(h),
                               &out))
            << out;
        double psnr = 0, differ = 1;
        ASSERT_TRUE(CompareImages(dir.Path("ours.ppm"), dir.Path("ref.png"), 32, &psnr, &differ));
        EXPECT_LE(differ, 0.03) << "PSNR " << psnr;
        DeleteDC(hdc);
        XFreePixmap(m_dpy, px);
    }
}

// A closed figure has no ends: under the dashed arrow pen it strokes as the
// library strokes its path with the renderer's pen.
TEST_F(GdipRenderTest, ClosedFiguresOfADashedArrowPenStrokeAsPaths)
{
    const tagPDPoint pts[] = {{300, 300}, {1500, 300}, {1500, 1500}, {300, 300}};
    const uint8_t types[] = {0, 3, 3, 0x83};
    auto closedPath = [&](CPDGraphicsPath* path) {
        CPDPathData* d = new CPDPathData();
        d->SetPoints(4, pts, types);
        path->SetPathData(d);
        return path;
    };
    Pixmap ours, direct;
    HDC hOurs = Page(100, 50, &ours);
    HDC hDirect = Page(100, 50, &direct);
    {
        CPDRendering r(&hOurs, m_page.get());
        CPDVector v;
        v.SetPath(closedPath(new CPDGraphicsPath()));
        EXPECT_TRUE(r.DrawVector(&v, ArrowPen(true).get(), nullptr, nullptr, nullptr));
    }
    {
        CPDRendering r(&hDirect, m_page.get());
        CPDGraphicsPath path;
        std::unique_ptr<PDGdipPath> gpath(r.m_pDrawing->CreateGdipGraphicsPath(closedPath(&path)));
        std::unique_ptr<PDGdipPen> gpen(r.m_pDrawing->CreateGdipPen(ArrowPen(true).get(), nullptr));
        EXPECT_EQ(Ok, r.m_pDrawing->m_oGraphics.DrawPath(gpen.get(), gpath.get()));
    }
    ExpectSameDrawing(hOurs, ours, hDirect, direct);
}

// Under a solid pen the arrow is the library's own cap: the line draws as
// the library draws it with the renderer's pen.
TEST_F(GdipRenderTest, SolidFiguresEndInTheLibrarysArrow)
{
    Pixmap ours, direct;
    HDC hOurs = Page(100, 50, &ours);
    HDC hDirect = Page(100, 50, &direct);
    {
        CPDRendering r(&hOurs, m_page.get());
        EXPECT_TRUE(DrawDashedArrow(r, "line", false));
    }
    {
        // The same pen built by the renderer, drawn by the library.
        CPDRendering r(&hDirect, m_page.get());
        std::unique_ptr<PDGdipPen> gpen(r.m_pDrawing->CreateGdipPen(ArrowPen(false).get(), nullptr));
        EXPECT_EQ(Ok, r.m_pDrawing->m_oGraphics.DrawLine(gpen.get(), GpPoint{600, 1500}, GpPoint{1800, 1500}));
    }
    ExpectSameDrawing(hOurs, ours, hDirect, direct);
}

// The renderer's stored values against the same figure drawn with the
// library's own call: arc angles stored times 100, curve tension times 100.
TEST_F(GdipRenderTest, StoredArcAndTensionDrawAsTheLibraryValues)
{
    Pixmap ours, direct;
    HDC hOurs = Page(0, 0, &ours);
    HDC hDirect = Page(0, 0, &direct);
    std::unique_ptr<CPDPen2> pen(SolidPen(Rgba(0, 0, 0), 60));
    CPDVector arc;
    CPDArc2* a = new CPDArc2();
    a->SetArc(tagPDArc2{{300, 300, 2700, 2700}, 9000, 13500});
    arc.SetArc(a);
    CPDVector curve;
    CPDClosedCurve* c = new CPDClosedCurve();
    const tagPDPoint pts[4] = {{3000, 300}, {4200, 900}, {3600, 2700}, {3000, 1500}};
    c->SetPoints(4, pts);
    c->SetTension(50);
    curve.SetClosedCurve(c);
    {
        CPDRendering r(&hOurs, nullptr);
        EXPECT_TRUE(r.DrawVector(&arc, pen.get(), nullptr, nullptr, nullptr));
        EXPECT_TRUE(r.DrawVector(&curve, pen.get(), nullptr, nullptr, nullptr));
        // Brush without pen on a figure that has no fill: nothing.
        std::unique_ptr<CPDBrush2> brush(SolidBrush(Rgba(255, 0, 0)));
        EXPECT_FALSE(r.DrawVector(&arc, nullptr, brush.get(), nullptr, nullptr));
    }
    {
        CPDRendering r(&hDirect, nullptr);
        PDGdipGraphics& g = r.m_pDrawing->m_oGraphics;
        std::unique_ptr<PDGdipPen> gpen(r.m_pDrawing->CreateGdipPen(pen.get(), nullptr));
        EXPECT_EQ(Ok, g.DrawArc(gpen.get(), GpRect{300, 300, 2400, 2400}, 90.0f, 135.0f));
        const GpPoint gp[4] = {{3000, 300}, {4200, 900}, {3600, 2700}, {3000, 1500}};
        EXPECT_EQ(Ok, g.DrawClosedCurve(gpen.get(), gp, 4, 0.5f));
    }
    ExpectSameDrawing(hOurs, ours, hDirect, direct);
}

// A handle that names no context gives a rendering that draws nothing
// (and reads no display, zoom or view of a context that is not there).
TEST_F(GdipRenderTest, NoContextDrawsNothing)
{
    HDC none = 0, unknown = HDC(0x7FFF1234);
    for (PDGraphicContext* pGC : {static_cast<PDGraphicContext*>(nullptr), &none, &unknown}) {
        CPDRendering r(pGC, nullptr);
        EXPECT_FALSE(DrawDashedArrow(r, "line", false));
    }
}

TEST_F(GdipRenderTest, ClipsRegionsAndModes)
{
    Pixmap px;
    HDC hdc = Page(0, 0, &px);
    CPDRendering r(&hdc, nullptr);
    CPDRegion2 squares;
    CPDRegionUnit* unit = new CPDRegionUnit();
    CPDRects* rects = new CPDRects();
    const tagPDRect two[2] = {{0, 0, 10, 10}, {20, 20, 30, 30}};
    rects->SetRects(2, two);
    unit->SetRects(rects);
    squares.AddUnit(unit, 0);

    const tagPDPoint offset = {15, 15};
    EXPECT_FALSE(r.DrawClip(3, &squares, offset, nullptr));
    EXPECT_FALSE(r.DrawClip(3, nullptr, offset, nullptr));
    EXPECT_TRUE(r.DrawClip(6, nullptr, offset, nullptr));
    EXPECT_TRUE(r.DrawClip(7, nullptr, offset, nullptr));
    EXPECT_FALSE(r.DrawClip(8, nullptr, offset, nullptr));

    // The two squares and nothing between them.
    std::unique_ptr<PDGdipRegion> region(r.m_pDrawing->CreateGdipRegion(&squares));
    ASSERT_NE(nullptr, region);
    auto visible = reinterpret_cast<GpStatus (*)(GpRegion*, REAL, REAL, GpGraphics*, GpBOOL*)>(
        dlsym(m_lib->GetHandle(), "GdipIsVisibleRegionPoint"));
    ASSERT_NE(nullptr, visible);
    struct Probe {
        REAL x, y;
        bool in;
    } const kProbes[] = {{5, 5, true}, {25, 25, true}, {15, 15, false}, {5, 25, false}, {35, 35, false}};
    for (const Probe& p : kProbes) {
        GpBOOL in = -1;
        ASSERT_EQ(Ok, visible(region->m_pGpRegion, p.x, p.y, nullptr, &in));
        EXPECT_EQ(p.in, in != 0) << p.x << "," << p.y;
    }
    // A first unit that intersects has nothing to combine with.
    CPDRegion2 orphan;
    CPDRegionUnit* u2 = new CPDRegionUnit();
    CPDRects* r2 = new CPDRects();
    r2->SetRects(1, two);
    u2->SetRects(r2);
    orphan.AddUnit(u2, 2);
    EXPECT_EQ(nullptr, r.m_pDrawing->CreateGdipRegion(&orphan));
    std::unique_ptr<CPDBrush2> brush(SolidBrush(Rgba(255, 0, 0)));
    EXPECT_FALSE(r.DrawRegion(0, &orphan, brush.get(), nullptr, nullptr));
    EXPECT_FALSE(r.DrawRegion(1, &squares, brush.get(), nullptr, nullptr));

    const int32_t origin[2] = {3, 4};
    EXPECT_TRUE(r.SetDrawingMode(5, const_cast<int32_t*>(origin)));
    EXPECT_FALSE(r.SetDrawingMode(5, nullptr));
    EXPECT_FALSE(r.SetDrawingMode(7, reinterpret_cast<void*>(1)));
    const uint8_t green[4] = {0, 255, 0, 255};
    EXPECT_TRUE(r.SetDrawingMode(6, const_cast<uint8_t*>(green)));
    XSync(m_dpy, False);
    EXPECT_EQ(Pixel(0, 255, 0), Pixels(px, 5, 5, 1, 1)[0]);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
