// A page of general shapes drawn into its snapshot through the real drawers
// (legacy paths on X, drawing records through the shipped drawing library
// that the viewer application starts) under a private Xvfb at 96 dots per
// inch, against pycairo drawing the same page from its twip geometry.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/tests/GdipTestSupport.h"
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
