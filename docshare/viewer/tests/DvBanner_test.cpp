// The media banner painted on a private Xvfb: a blue outline and title bar,
// a white body with black text, centred on the point asked; a second call
// reuses the bitmap.
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/viewer/DvGlobals.h"

#include <algorithm>

namespace {

class DvBanner24 : public GdiX11Fixture24 {};

TEST_F(DvBanner24, PaintsCentredAndReusesItsBitmap)
{
    Pixmap px = 0;
    const HDC hdc = MemoryContext(400, 200, &px);
    HBITMAP bmp = 0;
    PlayMediaNoSupport(hdc, 200, 100, &bmp);
    ASSERT_NE(bmp, 0u);
    // The banner's corner lands at (20, 45).
    const uint32_t blue = Pixel(0, 0, 255), white = Pixel(255, 255, 255), black = Pixel(0, 0, 0);
    EXPECT_EQ(Pixels(px, 19, 44, 1, 1)[0], white) << "outside stays as it was";
    EXPECT_EQ(Pixels(px, 20, 45 + 60, 1, 1)[0], blue) << "left edge of the outline";
    EXPECT_EQ(Pixels(px, 20 + 359, 45 + 109, 1, 1)[0], blue) << "bottom right of the outline";
    EXPECT_EQ(Pixels(px, 20 + 340, 45 + 2, 1, 1)[0], blue) << "title bar";
    const std::vector<uint32_t> body = Pixels(px, 21, 45 + 31, 358, 78);
    EXPECT_GT(std::count(body.begin(), body.end(), black), 100) << "the three lines of text";
    EXPECT_GT(std::count(body.begin(), body.end(), white), 358 * 78 / 2);
    const std::vector<uint32_t> title = Pixels(px, 20, 45, 360, 30);
    EXPECT_GT(std::count(title.begin(), title.end(), white), 50) << "the white title text";

    // Again elsewhere: the same bitmap, copied again.
    Fill(px, 0, 0, 400, 200, 0xFFFFFF);
    const HBITMAP first = bmp;
    PlayMediaNoSupport(hdc, 190, 90, &bmp);
    EXPECT_EQ(bmp, first);
    EXPECT_EQ(Pixels(px, 10, 35 + 60, 1, 1)[0], blue);

    XFreePixmap(m_dpy, Pixmap(bmp));
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

}  // namespace
