// Right-angle rotation of points, rectangles and pixmaps.
#include "docshare/model/PDRotate.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDAppDouble.h"

#include <cstring>
#include <utility>

namespace {

TEST(PDRotate, DegreesPointsAndRects)
{
    const struct {
        int in, out;
    } kReverse[] = {{0, 0}, {90, 270}, {180, 180}, {270, 90}, {360, 360}, {-90, 90}, {450, 270}, {-270, 270}};
    for (const auto& c : kReverse)
        EXPECT_EQ(c.out, PDRotate::GetReverseDegree(c.in)) << c.in;

    const struct {
        int degree;
        tagPDPoint pt;
        tagPDRect rc;
    } kCases[] = {
        {0, {10, 20}, {1, 2, 3, 4}},
        {90, {30, 10}, {46, 1, 48, 3}},
        {180, {90, 30}, {97, 46, 99, 48}},
        {270, {20, 90}, {2, 97, 4, 99}},
    };
    const tagPDPoint src = {10, 20};
    const tagPDRect rcSrc = {1, 2, 3, 4};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.degree);
        tagPDPoint pt = {-1, -1};
        PDRotate::RotatePoint(&src, 100, 50, c.degree, &pt);
        EXPECT_EQ(c.pt.x, pt.x);
        EXPECT_EQ(c.pt.y, pt.y);
        tagPDRect rc = {};
        PDRotate::RotateRect(&rcSrc, 100, 50, c.degree, &rc);
        EXPECT_EQ(0, std::memcmp(&c.rc, &rc, sizeof(rc)));
    }
    tagPDPoint untouched = {-1, -1};
    PDRotate::RotatePoint(&src, 100, 50, 45, &untouched);
    EXPECT_EQ(-1, untouched.x);

    // In place: the page's sides are exchanged for a quarter turn (width 50,
    // height 100).
    const tagPDSize page = {100, 50};
    tagPDPoint p = src;
    PDRotate::RotateOnePoint(&page, nullptr, &p, 90);
    EXPECT_EQ(80, p.x);
    EXPECT_EQ(10, p.y);
    // Without an application there is no page and no rotation.
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(0, PDRotate::GetCurrentPageDegree());
}

// A missing point, rectangle, page or size leaves everything as it was.
TEST(PDRotate, MissingArgumentsChangeNothing)
{
    const tagPDPoint src = {10, 20};
    const tagPDRect rcSrc = {1, 2, 3, 4};
    const tagPDSize page = {100, 50};
    for (int nDegree : {0, 90, 180, 270}) {
        SCOPED_TRACE(nDegree);
        tagPDPoint pt = {-1, -1};
        PDRotate::RotatePoint(nullptr, 100, 50, nDegree, &pt);
        PDRotate::RotatePoint(&src, 100, 50, nDegree, nullptr);
        PDRotate::RotateOnePoint(nullptr, nullptr, &pt, nDegree);
        PDRotate::RotateOnePoint(&page, nullptr, nullptr, nDegree);
        EXPECT_EQ(-1, pt.x);
        EXPECT_EQ(-1, pt.y);
        tagPDRect rc = {-1, -1, -1, -1};
        PDRotate::RotateRect(nullptr, 100, 50, nDegree, &rc);
        PDRotate::RotateRect(&rcSrc, 100, 50, nDegree, nullptr);
        PDRotate::RotateOneRect(nullptr, nullptr, &rc, nDegree);
        PDRotate::RotateOneRect(&page, nullptr, nullptr, nDegree);
        const tagPDRect kUntouched = {-1, -1, -1, -1};
        EXPECT_EQ(0, std::memcmp(&kUntouched, &rc, sizeof(rc)));
    }
    PDGlobal::SetApp(nullptr);
    PDRotate::GetDelta(nullptr);
    PDRotate::GetPageAndClientSize(nullptr, nullptr);
    tagPDSize delta = {7, 7};
    PDRotate::GetDelta(&delta);
    EXPECT_EQ(0, delta.width);
    EXPECT_EQ(0, delta.height);
}

// Without an application argument the module's own viewer application is
// asked: its active document's current page turned by 90 degrees, nothing
// without one.
TEST(PDRotate, TheModulesApplicationAnswersWithoutAnArgument)
{
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(0, PDRotate::GetCurrentPageDegree());
    tagPDSize delta = {7, 7};
    PDRotate::GetDelta(&delta);
    EXPECT_EQ(0, delta.width);
    EXPECT_EQ(0, delta.height);

    PDAppDouble app;
    CPDDocument doc;
    doc.SetApp(&app);
    ASSERT_TRUE(doc.NewDocumentHeader());
    doc.SetPageCount(1);
    auto* pPage = new CPDWbPage(&doc);
    pPage->SetPageNo(0);
    doc.SetCurrentPage(pPage, 0);
    CPDWbPageHeader* pHeader = pPage->GetPDPageHeader();
    ASSERT_NE(nullptr, pHeader);
    pHeader->SetPageFrame({0, 0, 14400, 7200});
    pHeader->SetDocumentRotationDegree(90);
    app.m_pActiveDoc = &doc;
    PDGlobal::SetApp(&app);
    EXPECT_EQ(90, PDRotate::GetCurrentPageDegree());
    tagPDSize page = {-1, -1};
    PDRotate::GetPageAndClientSize(&page, nullptr);
    EXPECT_GT(page.width, page.height);
    EXPECT_EQ(TWIPX(14400, &app), page.width);
    EXPECT_EQ(TWIPY(7200, &app), page.height);
    // No view: no client area, so the quarter turn's offset is minus the
    // page's height.
    PDRotate::GetDelta(&delta);
    EXPECT_EQ(0, delta.width);
    EXPECT_EQ(-page.height, delta.height);
    PDGlobal::SetApp(nullptr);
}

// The module's application a test installs goes with the test.
class RotateOnX : public GdiX11Fixture24 {
protected:
    void TearDown() override
    {
        PDGlobal::SetApp(nullptr);
        GdiX11Fixture24::TearDown();
    }
};

// A 3 x 2 pixmap of six colours turned by each right angle on the module's
// application's view; 45 refuses and 450 turns by 90.
TEST_F(RotateOnX, BitmapsTurnByRightAngles)
{
    PDGlobal::SetApp(&m_drawApp);
    const Pixmap px = XCreatePixmap(m_dpy, m_win, 3, 2, unsigned(stru_XvAsce.visualDepth));
    const uint32_t kColours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x00FFFF, 0xFF00FF}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            Fill(px, x, y, 1, 1, kColours[y][x]);
    EXPECT_EQ(0u, PDRotate::RotateBitmap(uint32_t(px), 45, 3, 2, nullptr));
    EXPECT_EQ(0u, PDRotate::RotateBitmap(0, 90, 3, 2, nullptr));
    // A side of 0 or less has no pixels to turn.
    for (const auto& side : {std::make_pair(0, 2), std::make_pair(3, 0), std::make_pair(-3, 2)}) {
        SCOPED_TRACE(side.first * 10 + side.second);
        EXPECT_EQ(0u, PDRotate::RotateBitmap(uint32_t(px), 90, side.first, side.second, nullptr));
    }

    const struct {
        int angle, w, h;
        // Where source pixel (x, y) lands.
        int (*col)(int x, int y);
        int (*row)(int x, int y);
    } kCases[] = {
        {90, 2, 3, [](int, int y) { return 1 - y; }, [](int x, int) { return x; }},
        {450, 2, 3, [](int, int y) { return 1 - y; }, [](int x, int) { return x; }},
        {180, 3, 2, [](int x, int) { return 2 - x; }, [](int, int y) { return 1 - y; }},
        {270, 2, 3, [](int, int y) { return y; }, [](int x, int) { return 2 - x; }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.angle);
        const Pixmap out = Pixmap(PDRotate::RotateBitmap(uint32_t(px), c.angle, 3, 2, nullptr));
        ASSERT_NE(0u, out);
        const std::vector<uint32_t> got = Pixels(out, 0, 0, c.w, c.h);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(kColours[y][x], got[size_t(c.row(x, y) * c.w + c.col(x, y))] & 0xFFFFFF) << x << "," << y;
        XFreePixmap(m_dpy, out);
    }
    // A rectangle reaching outside is clamped and written back.
    tagPDRect rc = {-5, 1, 9, 7};
    const Pixmap part = Pixmap(PDRotate::RotateBitmap(uint32_t(px), 0, 3, 2, &rc));
    EXPECT_NE(0u, part);
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(3, rc.right);
    EXPECT_EQ(2, rc.bottom);
    XFreePixmap(m_dpy, part);
    // Without the module's application there is nowhere to make the pixmap.
    PDGlobal::SetApp(nullptr);
    EXPECT_EQ(0u, PDRotate::RotateBitmap(uint32_t(px), 90, 3, 2, nullptr));
    XFreePixmap(m_dpy, px);
}

// Sides larger than the pixmap: the image read from the display is only as
// large as the pixmap, so nothing is turned from rows it does not have; nor
// from sides below one pixel.
TEST_F(RotateOnX, SidesBeyondThePixmapAreRefused)
{
    const Pixmap px = XCreatePixmap(m_dpy, m_win, 3, 2, unsigned(stru_XvAsce.visualDepth));
    Fill(px, 0, 0, 3, 2, 0x123456);
    PDGlobal::SetApp(&m_drawApp);
    for (const auto& side : {std::make_pair(5, 2), std::make_pair(3, 4), std::make_pair(40, 40)}) {
        SCOPED_TRACE(side.first * 100 + side.second);
        EXPECT_EQ(0u, PDRotate::RotateBitmap(uint32_t(px), 90, side.first, side.second, nullptr));
    }
    // Refused before anything is read or clipped: the rectangle stays.
    for (const auto& side :
         {std::make_pair(0, 2), std::make_pair(3, 0), std::make_pair(-1, 2), std::make_pair(3, -2)}) {
        SCOPED_TRACE(side.first * 100 + side.second);
        tagPDRect rc = {1, 1, 2, 2};
        EXPECT_EQ(0u, PDRotate::RotateBitmap(uint32_t(px), 90, side.first, side.second, &rc));
        EXPECT_TRUE(rc.left == 1 && rc.top == 1 && rc.right == 2 && rc.bottom == 2);
    }
    XFreePixmap(m_dpy, px);
}

}  // namespace
