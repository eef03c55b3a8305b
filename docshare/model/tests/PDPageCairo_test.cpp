// A page of general shapes drawn into its snapshot through the real drawers
// (legacy paths on X, drawing records through the shipped drawing library
// that the viewer application starts) under a private Xvfb at 96 dots per
// inch, against pycairo drawing the same page from its twip geometry.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/model/tests/PDPageShapesFixture.h"
#include "docshare/model/tests/PDTestPresentation.h"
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
        m_viewApp.LoadDrawingLibrary();
        ASSERT_NE(nullptr, m_viewApp.GetGdipLib());
        ASSERT_NE(nullptr, m_viewApp.GetGdipLib()->GetHandle()) << "the shipped libgdiplus.so did not load";
    }
    void TearDown() override
    {
        PDTestPresentation().pfTablesDrawer = nullptr;
        PDPageShapesTest::TearDown();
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

// A general shape turned by 30 degrees for a frame of a slide animation: it
// is drawn upright over the key colour and turned onto what lies under it;
// its centre stays drawn, a corner of its box outside the turned square
// keeps the background and no key colour is left. Upright it draws plainly.
TEST_F(PDPageCairoTest, ATurnedGeneralShapeIsTurnedOntoTheBackground)
{
    CPDShapeGroup* g = General({600, 600}, {1500, 1500}, 1,
                               {Polygon({{0, 0}, {1500, 0}, {1500, 1500}, {0, 1500}}, 0x0000FF)});
    CPDShape* s = g->GetShapeItemAt(0)->pShape;
    PDAnimObject whole = {static_cast<CPDIDObject*>(g), PD_ANIM_WHOLE_GROUP, -1, -1, -1};
    Pixmap px = 0;
    HDC hdc = MemoryContext(kW, kH, &px);
    SetMapMode(hdc, 8);
    s->SaveProperties();
    PDShape rec = s->GetPDShapeStru();
    const struct {
        int16_t nRotation;
        uint32_t nCorner;
    } kCases[] = {{300, 0x00FF00}, {0, 0xFF0000}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nRotation);
        rec.Rotation = c.nRotation;
        s->SetPDShapeStru(rec);
        Fill(px, 0, 0, kW, kH, 0x00FF00);
        g->DrawXP(&hdc, 0, 0, &whole, m_page);
        // The square spans pixels 40 to 139.
        EXPECT_EQ(0xFF0000u, Pixels(px, 90, 90, 1, 1)[0]);
        EXPECT_EQ(c.nCorner, Pixels(px, 41, 41, 1, 1)[0]);
        const std::vector<uint32_t> all = Pixels(px, 0, 0, kW, kH);
        EXPECT_EQ(0, std::count(all.begin(), all.end(), 0xFAFFFAu)) << "no key colour left";
        EXPECT_GT(std::count(all.begin(), all.end(), 0xFF0000u), 9000);
    }
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
