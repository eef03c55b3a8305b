// Annotation texts and pointer labels through the application's pango layout
// (the shipped drawing library, started by the viewer application) under a
// private Xvfb, against pango-view drawing the same lines at 96 dots per
// inch: each line where its line height puts it, the extent from pango's
// widths, the label sized and shortened by pango's measure.
#include <gtest/gtest.h>

#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/tests/GdipTestSupport.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/model/PDAnnotation.h"
#include "platform/trvbase/TRVGtkLeaks.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kTwips = 15;

int16_t Tw(int px)
{
    return int16_t(px * kTwips);
}

class AnnotationPango : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_app.LoadGDIPLUS();
        ASSERT_NE(nullptr, m_app.GetPangoText()) << "the shipped libgdiplus.so gave no pango layout";
        g_drawrect = {0, 0, kWindowWidth, kWindowHeight};
    }
    void TearDown() override
    {
        g_drawrect = {0, 0, 0, 0};
        GdiX11Fixture24::TearDown();
    }

    // pango-view's picture of the text in the font and colours; its size.
    bool Reference(const std::string& text, const std::string& font, const std::string& colours,
                   const std::string& png, int* pW, int* pH)
    {
        std::string out;
        if (RunTool("pango-view --backend=cairo --dpi=96 --margin=0 --font='" + font + "' " + colours +
                        " -q --output=" + png + " --text='" + text + "'",
                    &out) != 0) {
            ADD_FAILURE() << out;
            return false;
        }
        if (RunTool("/usr/bin/python3 -c \"from PIL import Image; print(*Image.open('" + png + "').size)\"", &out) != 0)
            return false;
        return sscanf(out.c_str(), "%d %d", pW, pH) == 2;
    }

    // PSNR of our drawable's area at (x, y) against the reference picture.
    double Psnr(Drawable d, int x, int y, const std::string& png, int w, int h)
    {
        const std::string ours = m_dir.Path("ours.ppm");
        double psnr = 0, differ = 1;
        if (!WritePpm(ours, Pixels(d, x, y, w, h), w, h) || !CompareImages(ours, png, 32, &psnr, &differ))
            return 0;
        return psnr;
    }

    GdipTestDir m_dir;
};

// "Hello" and "World" in Sans 12 on two lines: each line drawn with its top
// one line height below the last, the extent as wide as the wider line and
// three line heights high.
TEST_F(AnnotationPango, TextLinesMatchPangoView)
{
    CGraphicContext context;
    HDC hdc = WindowContext(context);
    ASSERT_NE(0u, hdc);
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    const int screen = DefaultScreen(m_dpy);
    const int nPointTwips = DisplayHeightMM(m_dpy, screen) * 72 / DisplayHeight(m_dpy, screen);
    tagPDAnnotText rec = {};
    rec.Color = {0, 0, 0};
    rec.StartPoint = {Tw(20), Tw(30)};
    rec.FontDescriptor.Height = int16_t(12 * nPointTwips);  // 12 points
    rec.FontDescriptor.Weight = 400;
    CPDAnnotText text;
    text.SetPDAnnotTextStru(rec);
    text.SetPDAnnotTextExtraData(PDUTF16String(L"Hello\rWorld"));
    text.Draw(&hdc, nullptr);

    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    const std::string hello = m_dir.Path("hello.png"), world = m_dir.Path("world.png");
    ASSERT_TRUE(Reference("Hello", "Sans 12", "", hello, &w0, &h0));
    ASSERT_TRUE(Reference("World", "Sans 12", "", world, &w1, &h1));
    tagPDRect rc = {};
    text.GetBound(rc);
    const int nWidth = TWIPToX(rc.right, 0) - TWIPToX(rc.left, 0);
    const int nLine = (TWIPToY(rc.bottom, 0) - TWIPToY(rc.top, 0)) / 3;
    EXPECT_NEAR(std::max(w0, w1), nWidth, 1);
    EXPECT_NEAR(h0, nLine, 2);
    EXPECT_GE(Psnr(m_win, 20, 30, hello, w0, h0), 30.0);
    EXPECT_GE(Psnr(m_win, 20, 30 + nLine, world, w1, h1), 30.0);
    ReleaseWindowContext(hdc, context);
}

// The pointer's label in bold Courier 10: white text on its red body,
// the body 30 pixels wider and 16 higher than pango's text, a long name
// shortened to what pango measures within 80 pixels.
TEST_F(AnnotationPango, PointerLabelMatchesPangoView)
{
    CGraphicContext context;
    HDC hWin = WindowContext(context);
    ASSERT_NE(0u, hWin);
    Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0xFFFFFF);
    CPDPointer red;
    red.SetPDPointerStru({{255, 0, 0}, {Tw(200), Tw(60)}, 0});
    red.SetPDPointerTextData(L"Bob", 3);
    red.Draw(&hWin, nullptr);

    int tw = 0, th = 0;
    const std::string bob = m_dir.Path("bob.png");
    ASSERT_TRUE(Reference("Bob", "Courier Bold 10", "--foreground=white --background=red", bob, &tw, &th));
    tagPDRect rc = {};
    red.GetBound(rc);
    const int w = TWIPToX(rc.right, 0) - TWIPToX(rc.left, 0) - 13;
    const int h = TWIPToY(rc.bottom, 0) - TWIPToY(rc.top, 0);
    EXPECT_NEAR(tw + 30, w, 1);
    EXPECT_NEAR(th + 16, h, 2);
    // The text's top left corner: (X - w + 5, Y - th / 2 - 3) from the tip.
    EXPECT_GE(Psnr(m_win, 200 - w + 5, 60 - (h - 16) / 2 - 3, bob, tw, th), 25.0);

    CPDPointer longer;
    longer.SetPDPointerStru({{0, 0, 255}, {Tw(300), Tw(150)}, 0});
    longer.SetPDPointerTextData(L"Bartholomew Smithers", 20);
    longer.Draw(&hWin, nullptr);
    const std::wstring cut = longer.GetPointerCutText();
    ASSERT_GE(cut.size(), 4u);
    ASSERT_LT(cut.size(), 20u);
    EXPECT_EQ(L"...", cut.substr(cut.size() - 3));
    int cw = 0, ch = 0;
    ASSERT_TRUE(Reference(std::string(cut.begin(), cut.end()), "Courier Bold 10", "", m_dir.Path("cut.png"), &cw,
                          &ch));
    EXPECT_LE(cw, 81);
    ReleaseWindowContext(hWin, context);
}

}  // namespace
