// The text layout helper through the shipped library under Xvfb: "Sans 12"
// drawn with render_text against pango-view at 96 dots per inch, metrics and
// character positions, and nothing at all without the library.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/gdiplus/tests/GdipTestSupport.h"

#include <cstring>
#include <memory>

namespace {

typedef GdipX11Fixture GdipPangoTest;

TEST_F(GdipPangoTest, RenderTextMatchesPangoView)
{
    static const char kText[] = "Sans 12: The quick brown fox jumps over the lazy dog";
    constexpr int kW = 480, kH = 40;
    PDGdipPango pango;
    ASSERT_NE(nullptr, pango.m_pPangoLayout);
    pango.SetPangoLayoutAttr(12, PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL, const_cast<char*>("Sans"));
    Pixmap px = XCreatePixmap(m_dpy, m_win, kW, kH, unsigned(stru_XvAsce.visualDepth));
    Fill(px, 0, 0, kW, kH, 0xFFFFFF);
    GC gc = XCreateGC(m_dpy, px, 0, nullptr);
    XSetForeground(m_dpy, gc, Pixel(0, 0, 0));
    pango.RenderText(px, gc, 0, 0, kText, int(strlen(kText)));
    XFreeGC(m_dpy, gc);

    GdipTestDir dir;
    ASSERT_TRUE(WritePpm(dir.Path("ours.ppm"), Pixels(px, 0, 0, kW, kH), kW, kH));
    XFreePixmap(m_dpy, px);
    std::string out;
    ASSERT_EQ(0, RunTool("pango-view --backend=cairo --dpi=96 --margin=0 --font='Sans 12' -q --output=" +
                             dir.Path("ref.png") + " --text='" + kText + "'",
                         &out))
        << out;
    double psnr = 0, differ = 1;
    ASSERT_TRUE(CompareImages(dir.Path("ours.ppm"), dir.Path("ref.png"), 32, &psnr, &differ));
    EXPECT_GE(psnr, 30.0);

    // Metrics in pixels; the position after the last byte is the text's width.
    int ascent = -1, descent = -1, maxwidth = -1;
    pango.GetPangoLayoutFontInfo(&ascent, &descent, &maxwidth);
    EXPECT_GT(ascent, 10);
    EXPECT_GT(descent, 1);
    EXPECT_GT(maxwidth, 4);
    PangoRectangle end = {-1, -1, -1, -1};
    pango.GetPangoLayoutIndexPos(int(strlen(kText)), &end);
    const int width = (end.x + end.width + 512) >> 10;
    EXPECT_GT(width, 300);
    EXPECT_LT(width, kW);
}

TEST_F(GdipPangoTest, DeletedLayoutAndMissingLibraryDoNothing)
{
    PDGdipPango pango;
    pango.DeletePangoLayout();
    EXPECT_EQ(nullptr, pango.m_pPangoLayout);
    PangoRectangle rc = {7, 7, 7, 7};
    pango.GetPangoLayoutIndexPos(0, &rc);
    EXPECT_EQ(7, rc.x);

    // With the library closed the helper has nothing to call.
    m_lib.reset();
    PDGdipPango none;
    EXPECT_EQ(nullptr, none.m_pPangoLayout);
    int ascent = 5;
    none.GetPangoLayoutFontInfo(&ascent, nullptr, nullptr);
    EXPECT_EQ(5, ascent);
    none.RenderText(m_win, nullptr, 0, 0, "x", 1);
}

}  // namespace
