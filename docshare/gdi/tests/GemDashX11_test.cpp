// Dashes drawn through the GDI emulation onto an X pixmap of a private Xvfb:
// the path actions reach the real drawing calls.
#include "docshare/gdi/x11/GemDash.h"
#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/gdi/x11/XDraw.h"

namespace {

class DashOnX : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        m_hdc = MemoryContext(64, 64, &m_px);
        tagXvAsce* target = &DvGetGraphicContext(m_hdc)->m_struXvAsce;
        XSetForeground(m_dpy, target->gc, Pixel(0, 0, 0));
        const tagTSPen pen = {0, 1, 0, 0, {0, 0, 0}};
        XSetLineAttr(m_dpy, target->gc, &target->palDefault, &pen, 2);
    }
    void TearDown() override
    {
        DeleteDC(m_hdc);
        XFreePixmap(m_dpy, m_px);
        GdiX11Fixture24::TearDown();
    }
    bool Inked(int x, int y) { return Pixels(m_px, x, y, 1, 1)[0] != Pixel(255, 255, 255); }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

TEST_F(DashOnX, LinesAndDots)
{
    const GemIntPoint line[2] = {{10, 20}, {30, 20}};
    const uint32_t dashes[2] = {4, 2};
    ASSERT_EQ(1, DashLine(line, 2, dashes, 2, 0, 0, &m_hdc));
    // Dashes over 10-14, 16-20, 22-26, 28-30; gaps around 15, 21 and 27.
    for (int x : {12, 18, 24, 29})
        EXPECT_TRUE(Inked(x, 20)) << x;
    for (int x : {15, 21, 27})
        EXPECT_FALSE(Inked(x, 20)) << x;
    EXPECT_FALSE(Inked(20, 23));

    const GemIntPoint dotted[2] = {{10, 40}, {42, 40}};
    const uint32_t dots[2] = {6, 10};
    ASSERT_EQ(1, DashLine(dotted, 2, dots, 2, 1, 0, &m_hdc));
    // Filled circles of diameter 6 at 10, 26 and 42, nothing between.
    for (int x : {10, 26, 42})
        EXPECT_TRUE(Inked(x, 41)) << x;
    EXPECT_FALSE(Inked(18, 40));
    EXPECT_FALSE(Inked(34, 40));
}

}  // namespace
