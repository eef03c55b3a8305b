// Polygon fills of the early drawing objects' paths against the drawing
// library's own polygon fill without antialiasing, on the same X server:
// both must colour exactly the same pixels, under either fill rule.
#include <gtest/gtest.h>  // ahead of X11, whose None macro would break it

#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"
#include "docshare/gdi/x11/PDLegacyDraw.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/object/PDResource.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPolygonArea = 128;
// 15 twips to the pixel at 96 dots per inch.
constexpr int kPolygonTwips = 15;

class LegacyGdipPolygon : public GdipX11Fixture {
protected:
    void SetUp() override
    {
        GdipX11Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_hdc = MemoryContext(kPolygonArea, kPolygonArea, &m_pxLegacy);
        m_pxLibrary = XCreatePixmap(m_dpy, m_win, kPolygonArea, kPolygonArea, unsigned(stru_XvAsce.visualDepth));
    }

    void TearDown() override
    {
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_pxLegacy);
            XFreePixmap(m_dpy, m_pxLibrary);
        }
        GdipX11Fixture::TearDown();
    }

    // The polygon through DrawPath (shape 11, fill only, solid red brush,
    // no pen) with the fill mode given.
    void FillLegacy(const std::vector<GpPoint>& pts, uint8_t nFillMode)
    {
        std::vector<tagPDPoint> twips;
        for (const GpPoint& p : pts)
            twips.push_back({p.X * kPolygonTwips, p.Y * kPolygonTwips});
        const std::vector<uint8_t> types(pts.size(), PT_LINETO);
        CPDBrush red(tagPDColor{255, 0, 0});
        Fill(m_pxLegacy, 0, 0, kPolygonArea, kPolygonArea, 0xFFFFFF);
        ASSERT_EQ(1, DrawPath(&m_hdc, 11, uint16_t(pts.size()), types.data(), twips.data(), 2, nFillMode, 0,
                              {255, 255, 255}, {0, 0, 0}, 13, nullptr, &red));
    }

    // The same polygon through GdipFillPolygonI with smoothing off.
    void FillLibrary(const std::vector<GpPoint>& pts, int nFillMode, int nPixelOffsetMode = PixelOffsetModeNone)
    {
        Fill(m_pxLibrary, 0, 0, kPolygonArea, kPolygonArea, 0xFFFFFF);
        GpGraphics* g = nullptr;
        ASSERT_EQ(Ok, gfGdipCreateFromXDrawable(m_pxLibrary, m_dpy, &g));
        GpBrush* brush = nullptr;
        EXPECT_EQ(Ok, PDGDIP_FN(GdipSetSmoothingMode)(g, SmoothingModeNone));
        EXPECT_EQ(Ok, PDGDIP_FN(GdipSetPixelOffsetMode)(g, nPixelOffsetMode));
        EXPECT_EQ(Ok, PDGDIP_FN(GdipCreateSolidFill)(0xFFFF0000, &brush));
        EXPECT_EQ(Ok, PDGDIP_FN(GdipFillPolygonI)(g, brush, pts.data(), int(pts.size()), nFillMode));
        PDGDIP_FN(GdipDeleteBrush)(brush);
        PDGDIP_FN(GdipDeleteGraphics)(g);
    }

    // Pixels that differ between the two pictures (the first in *pFirst);
    // a picture without ink fails.
    size_t Differing(size_t* pFirst)
    {
        const std::vector<uint32_t> legacy = Pixels(m_pxLegacy, 0, 0, kPolygonArea, kPolygonArea);
        const std::vector<uint32_t> library = Pixels(m_pxLibrary, 0, 0, kPolygonArea, kPolygonArea);
        EXPECT_EQ(legacy.size(), library.size());
        EXPECT_GT(size_t(std::count_if(legacy.begin(), legacy.end(), [](uint32_t p) { return p != 0xFFFFFF; })),
                  100u);
        size_t nDiffer = 0;
        for (size_t i = 0; i < legacy.size() && i < library.size(); ++i) {
            if (legacy[i] != library[i] && nDiffer++ == 0)
                *pFirst = i;
        }
        return nDiffer;
    }

    HDC m_hdc = 0;
    Pixmap m_pxLegacy = 0;
    Pixmap m_pxLibrary = 0;
};

TEST_F(LegacyGdipPolygon, FillsEqualTheLibraryWithoutAntialiasing)
{
    ASSERT_NE(nullptr, m_lib->GetHandle()) << "the shipped libgdiplus.so did not load";
    ASSERT_NE(nullptr, gfGdipCreateFromXDrawable);
    ASSERT_NE(nullptr, gfGDIPLUSTable[PD_SLOT_GdipFillPolygonI]);

    const struct Case {
        const char* name;
        std::vector<GpPoint> pts;
    } kCases[] = {
        {"axis-aligned rectangle", {{20, 20}, {80, 20}, {80, 60}, {20, 60}}},
        {"triangle", {{10, 10}, {110, 25}, {35, 100}}},
        {"concave arrow", {{10, 50}, {60, 10}, {60, 35}, {115, 35}, {115, 65}, {60, 65}, {60, 90}}},
        {"thin sliver", {{5, 5}, {120, 30}, {6, 8}}},
        {"pentagram", {{64, 5}, {100, 115}, {8, 45}, {120, 45}, {28, 115}}},
        {"bow tie", {{10, 10}, {110, 100}, {110, 10}, {10, 100}}},
    };
    const int kModes[] = {FillModeAlternate, 1 /* winding */};
    for (const Case& c : kCases) {
        for (int nMode : kModes) {
            SCOPED_TRACE(std::string(c.name) + (nMode ? " winding" : " alternate"));
            FillLegacy(c.pts, uint8_t(nMode));
            FillLibrary(c.pts, nMode);
            size_t nFirst = 0;
            EXPECT_EQ(0u, Differing(&nFirst)) << "first at (" << nFirst % kPolygonArea << ", "
                                               << nFirst / kPolygonArea << ")";
        }
    }
}

// The half-pixel offset mode keeps the library's own sampling at pixel
// centres, so its fill of a slanted figure is no longer the X one.
TEST_F(LegacyGdipPolygon, HalfPixelOffsetModeSamplesAtPixelCentres)
{
    ASSERT_NE(nullptr, m_lib->GetHandle());
    constexpr int kPixelOffsetModeHalf = 4;
    const std::vector<GpPoint> triangle = {{10, 10}, {110, 25}, {35, 100}};
    FillLegacy(triangle, 0);
    FillLibrary(triangle, FillModeAlternate, kPixelOffsetModeHalf);
    size_t nFirst = 0;
    EXPECT_GT(Differing(&nFirst), 100u);
    FillLibrary(triangle, FillModeAlternate, PixelOffsetModeNone);
    EXPECT_EQ(0u, Differing(&nFirst));
}

}  // namespace
