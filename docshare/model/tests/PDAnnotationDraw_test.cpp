// Annotations drawn on X under a private Xvfb, against Pillow's ImageDraw
// drawing the same figures: a line with both arrow heads, a rectangle given
// from its bottom-right corner, a check mark turned by a quarter, and the
// highlighter's AND over a coloured band (every pixel matched within one
// pixel either way).
#include "docshare/gdi/tests/GdiX11Fixture.h"

#include "docshare/model/PDAnnotation.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kTwips = 15;

int16_t Tw(int px)
{
    return int16_t(px * kTwips);
}

class AnnotationDraw : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_hdc = MemoryContext(kWidth, kHeight, &m_px);
        // The slide sorter's contexts draw on their own output.
        DvGetGraphicContext(m_hdc)->m_bSlideSort = 1;
    }
    void TearDown() override
    {
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_px);
        }
        GdiX11Fixture24::TearDown();
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

TEST_F(AnnotationDraw, FiguresMatchPillow)
{
    Fill(m_px, 0, 180, kWidth, kHeight - 180, 0xC86432);
    CPDAnnotLine line;
    line.SetPDAnnotLineStru({2, {Tw(20), Tw(30)}, {Tw(220), Tw(130)}, 30, {0, 0, 255}});
    line.Draw(&m_hdc, nullptr);
    CPDAnnotRect rect;
    rect.SetPDAnnotRectStru({0, {Tw(200), Tw(170), Tw(40), Tw(140)}, 15, {255, 0, 0}});
    rect.Draw(&m_hdc, nullptr);
    CPDAnnotCheckMark check;
    check.SetPDAnnotCheckMarkStru({1, {Tw(300), Tw(80)}, {Tw(240), Tw(20)}, 15, {0, 128, 0}});
    check.Draw(&m_hdc, nullptr);
    CPDAnnotHilight marker;
    marker.SetPDAnnotHilightStru({0, 150, {100, 255, 255}, 2});
    CPDPointArray pts;
    pts.Add({20 * kTwips, 210 * kTwips});
    pts.Add({300 * kTwips, 210 * kTwips});
    marker.SetPDAnnotHilightData(pts);
    marker.Draw(&m_hdc, nullptr);
    // One point draws nothing.
    CPDAnnotFreeHand dot;
    dot.SetPDAnnotFreeHandStru({0, 150, {0, 0, 0}, 1});
    dot.SetPDAnnotFreeHandData(pts);
    dot.Draw(&m_hdc, nullptr);

    char dir[] = "/tmp/annotdrawXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string ours = std::string(dir) + "/ours.ppm";
    const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kWidth, kHeight);
    FILE* f = fopen(ours.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (uint32_t p : px) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
    std::string out;
    ASSERT_EQ(0, RunPython("../../model/tests/annot_pillow.py", ours, &out)) << out;
    int nOurs = -1, nRef = -1;
    ASSERT_EQ(2, sscanf(out.c_str(), "%d %d", &nOurs, &nRef)) << out;
    EXPECT_EQ(0, nOurs) << "pixels of ours Pillow lacks nearby";
    // Pillow fills a polygon's vertices, X leaves the pixel of a sharp tip
    // out: at most the two arrow tips.
    EXPECT_LE(nRef, 2) << "pixels of Pillow's we lack nearby";
    std::remove(ours.c_str());
    rmdir(dir);
}

}  // namespace
