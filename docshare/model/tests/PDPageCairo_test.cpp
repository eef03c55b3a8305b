// A page of general shapes drawn into its snapshot through the real drawers
// (legacy paths on X, drawing records through the shipped drawing library
// that the viewer application starts) under a private Xvfb at 96 dots per
// inch, against pycairo drawing the same page from its twip geometry.
#include <gtest/gtest.h>

#include "docshare/format/data/PDBrush.h"
#include "docshare/format/data/PDDrawRecords.h"
#include "docshare/format/data/PDPen.h"
#include "docshare/format/data/PDVector.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/tests/GdipTestSupport.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/model/PDPath.h"
#include "docshare/model/tests/PDPageShapesFixture.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <algorithm>

namespace {

class PDPageCairoTest : public PDPageShapesTest {
protected:
    void SetUp() override
    {
        PDPageShapesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_viewApp.LoadGDIPLUS();
        ASSERT_NE(nullptr, m_viewApp.GetGdipLib());
        ASSERT_NE(nullptr, m_viewApp.GetGdipLib()->GetHandle()) << "the shipped libgdiplus.so did not load";
    }
    void TearDown() override
    {
        PDSetTablesDrawer(nullptr);
        PDPageShapesTest::TearDown();
    }

    // A general shape on the page drawing the objects, in one group at pos.
    void General(PDPoint pos, PDSize size, uint16_t z, std::initializer_list<CPDIDObject*> objects,
                 DWORD dwAnimation = PD_NO_OBJECT)
    {
        auto* pShape = new CPDShapeGeneral;
        Add(pShape);
        for (CPDIDObject* p : objects)
            ASSERT_NE(0u, pShape->AddDrawingObject(p));
        GroupOf(pShape, pos, size, z, Slider_None, dwAnimation);
    }

    // A legacy polygon of the points (twips from the shape's corner) filled
    // with the inline solid brush (0x00BBGGRR).
    static CPDPath* Polygon(std::initializer_list<tagPDPoint> pts, uint32_t colour)
    {
        auto* p = new CPDPath;
        tagPDPath rec = {};
        rec.OriginalShape = 11;
        rec.PathModeAndFillAndMixMode = 0x20;
        rec.Rop2 = 13;
        rec.Pen = PD_NO_OBJECT;
        rec.Brush = 0xFE000000 | colour;
        rec.PathControlPoint.PointNumber = uint16_t(pts.size());
        rec.PathControlPoint.ControlTypeSize = uint16_t(pts.size());
        p->SetPDPathStru(rec);
        std::vector<uint8_t> types(pts.size(), PT_LINETO);
        types.front() = PT_MOVETO;
        types.back() |= PT_CLOSEFIGURE;
        std::vector<tagPDPoint> points(pts);
        p->SetPDPathExtraData(types.data(), points.data(), 0);
        return p;
    }

    // A drawing record of an ellipse in the box with the pen and brush,
    // its objects on the page.
    CPDVectorDraw* Ellipse(tagPDRect box, tagPDColorAlpha pen, int32_t nPenWidth, tagPDColorAlpha brush)
    {
        auto* pVector = new CPDVector;
        auto* pEllipse = new CPDEllipse;
        pEllipse->SetRect(box);
        pVector->SetEllipse(pEllipse);
        auto* pPen = new CPDPen2;
        pPen->SetColor(pen);
        pPen->SetWidth(nPenWidth);
        pPen->SetMeterLimit(1000);
        auto* pBrush = new CPDBrush2;
        pBrush->SetColor(brush);
        auto* pDraw = new CPDVectorDraw;
        pDraw->SetVectorID(Add(pVector));
        pDraw->SetPenID(Add(pPen));
        pDraw->SetBrushID(Add(pBrush));
        return pDraw;
    }

    // The page's snapshot as its pixels.
    std::vector<uint32_t> Snapshot()
    {
        m_page->InvalidSnapShot(0);
        m_page->CreateSnapShot(&m_view);
        const uint32_t px = m_page->GetCurrentSnapShot();
        return px ? Pixels(px, 0, 0, kW, kH) : std::vector<uint32_t>();
    }
};

// A red triangle of legacy path points under a green ellipse record with a
// blue outline, the second group higher in z-order; a shape that is not
// shown takes no part. At most 0.5 % of the pixels may be off by more than
// 32 levels (edges drawn with and without antialiasing).
TEST_F(PDPageCairoTest, PageOfPathsAndRecordsMatchesCairo)
{
    General({600, 450}, {1800, 1200}, 1, {Polygon({{0, 0}, {1800, 0}, {900, 1200}}, 0x0000FF)});
    General({1500, 600}, {1500, 1050}, 2,
            {Ellipse({0, 0, 1500, 1050}, {0, 0, 255, 255}, 45, {0, 128, 0, 255})});
    // Waits for its entrance animation: not shown yet.
    General({3000, 2400}, {600, 600}, 3, {Polygon({{0, 0}, {600, 0}, {600, 600}, {0, 600}}, 0x000000)},
            Animation(1, 0x0101, 0));

    const std::vector<uint32_t> page = Snapshot();
    ASSERT_EQ(size_t(kW * kH), page.size());
    GdipTestDir dir;
    ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), page, kW, kH));
    std::string out;
    ASSERT_EQ(0, RunPython("../../model/tests/page_cairo.py", dir.Path("ref.png"), &out)) << out;
    double psnr = 0, differ = 1;
    ASSERT_TRUE(CompareImages(dir.Path("ours.ppm"), dir.Path("ref.png"), 32, &psnr, &differ));
    EXPECT_LE(differ, 0.005) << "PSNR " << psnr;
    // Where the ellipse covers the triangle it is drawn over it.
    EXPECT_EQ(Pixel(0, 128, 0), page[size_t(60 * kW + 120)]);

    // A page whose header gives no size draws nothing.
    m_page->GetPDPageHeader()->SetPageSize(0);
    const std::vector<uint32_t> blank = Snapshot();
    EXPECT_EQ(blank.size(), size_t(std::count(blank.begin(), blank.end(), Pixel(255, 255, 255))));
}

}  // namespace
