// The model's path object drawn through the real document primitives of the
// drawing layer on a private Xvfb, where its record matters.
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/model/PDPath.h"

namespace {

constexpr int kSize = 120;

tagPDPoint Twips(int x, int y)
{
    // 15 twips to the pixel at 96 dots per inch.
    return {x * 15, y * 15};
}

class PathDraw : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        m_hdc = MemoryContext(kSize, kSize, &m_px);
    }
    void TearDown() override
    {
        DeleteDC(m_hdc);
        XFreePixmap(m_dpy, m_px);
        GdiX11Fixture24::TearDown();
    }
    uint32_t At(int x, int y) { return Pixels(m_px, x, y, 1, 1)[0]; }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

// The inline brush of a path record (0xFE0000FF) is a solid red brush; the
// model's path object hands it on as such.
TEST_F(PathDraw, InlineBrushThroughThePathObject)
{
    CPDPath path;
    tagPDPath rec = {};
    rec.OriginalShape = 11;
    rec.PathModeAndFillAndMixMode = 0x20;
    rec.Rop2 = 13;
    rec.Pen = PD_NO_OBJECT;
    rec.Brush = 0xFE0000FF;
    rec.PathControlPoint.PointNumber = 4;
    rec.PathControlPoint.ControlTypeSize = 4;
    path.SetPDPathStru(rec);
    const tagPDPoint pts[4] = {Twips(10, 10), Twips(60, 10), Twips(60, 60), Twips(10, 60)};
    const uint8_t types[4] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    path.SetPDPathExtraData(const_cast<uint8_t*>(types), const_cast<tagPDPoint*>(pts), 0);
    path.Draw(&m_hdc, nullptr);
    EXPECT_EQ(At(30, 30), Pixel(255, 0, 0));
    EXPECT_EQ(At(80, 80), Pixel(255, 255, 255));
}

}  // namespace
