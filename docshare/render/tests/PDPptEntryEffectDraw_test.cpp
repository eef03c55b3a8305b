// The picture entry effects on a working picture of a private Xvfb (page
// units, 96 dpi): a stand-in group paints its box red; the picture after
// each effect and the rectangles shown.
#include <gtest/gtest.h>

#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/render/PDPptEntryEffect.h"

#include <functional>
#include <vector>

namespace {

constexpr int kPicW = 320, kPicH = 240;

class PaintingSink : public IPDEffectSink {
public:
    explicit PaintingSink(std::function<void()> paint) : m_paint(std::move(paint)) {}
    void DrawGroup() override { m_paint(); }
    void DrawHigherGroups(PDRect) override {}
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override
    {
        shown.push_back({{x, y, x + cx, y + cy}, flags});
    }
    void EndFrame() override { ++frames; }
    void HideGroup() override { ++hides; }

    struct Frame {
        PDRect rc;
        uint32_t flags;
    };
    std::vector<Frame> shown;
    int frames = 0, hides = 0;

private:
    std::function<void()> m_paint;
};

class PDPptEntryEffectDraw : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_hdc = MemoryContext(kPicW, kPicH, &m_px);
        Fill(m_px, 0, 0, kPicW, kPicH, 0x0000FF);
        SetMapMode(m_hdc, 8);
    }
    void TearDown() override
    {
        if (m_hdc) {
            DeleteDC(m_hdc);
            XFreePixmap(m_dpy, m_px);
        }
        GdiX11Fixture24::TearDown();
    }
    // The group at (1500, 750) twips, 1500 x 1200: pixels (100, 50), 100 x 80.
    PaintingSink Play(uint16_t code, uint32_t childSteps = 1)
    {
        PaintingSink sink([this] { Fill(m_px, 100, 50, 100, 80, 0xFF0000); });
        PDGraphicContext gc = m_hdc;
        EXPECT_EQ(1, PDPlayEntryEffect({&gc, code, childSteps, {1500, 750}, {1500, 1200}, {0, 0, 4800, 3600}}, sink));
        EXPECT_EQ(8u, GetMapMode(m_hdc));
        return sink;
    }
    // Pixels of the group's box that are not red, and of the rest not blue.
    int Wrong(bool bGroupShown)
    {
        const std::vector<uint32_t> px = Pixels(m_px, 0, 0, kPicW, kPicH);
        int wrong = 0;
        for (int y = 0; y < kPicH; ++y)
            for (int x = 0; x < kPicW; ++x) {
                const bool inside = bGroupShown && x >= 100 && x < 200 && y >= 50 && y < 130;
                wrong += px[size_t(y * kPicW + x)] != (inside ? Pixel(255, 0, 0) : Pixel(0, 0, 255));
            }
        return wrong;
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

TEST_F(PDPptEntryEffectDraw, CoverAndUncoverEndWithTheGroupInPlace)
{
    for (uint16_t code : {0x0501, 0x0506, 0x0508, 0x0801, 0x0804, 0x0807}) {
        SCOPED_TRACE(code);
        Fill(m_px, 0, 0, kPicW, kPicH, 0x0000FF);
        const PaintingSink s = Play(code, 2);
        EXPECT_EQ(20, s.frames);
        EXPECT_EQ(0, Wrong(true));
        const PaintingSink::Frame& last = s.shown.back();
        EXPECT_EQ(code < 0x0800 ? PD_EFFECT_END : PD_EFFECT_END_HIDDEN, last.flags);
        EXPECT_TRUE(last.rc.left == 100 && last.rc.top == 50 && last.rc.right == 201 && last.rc.bottom == 131);
    }
}

// The first cover frame from the right shows one step of the group at the
// box's right edge; both ends round up (97.5 and 2.5), one pixel past it.
TEST_F(PDPptEntryEffectDraw, CoverStartsOneStepIn)
{
    const PaintingSink s = Play(0x0501);
    ASSERT_EQ(41u, s.shown.size());
    EXPECT_EQ(198, s.shown[0].rc.left);  // 100 + nearest(39 x 2.5)
    EXPECT_EQ(201, s.shown[0].rc.right);
}

TEST_F(PDPptEntryEffectDraw, FadeEndsUnshaded)
{
    const PaintingSink s = Play(0x0701, 2);
    EXPECT_EQ(5, s.frames);
    EXPECT_EQ(0, Wrong(true));
    EXPECT_EQ(PD_EFFECT_END, s.shown.back().flags);
}

TEST_F(PDPptEntryEffectDraw, FlashOnceLeavesThePictureAndHidesTheGroup)
{
    const PaintingSink s = Play(0x0F01);
    EXPECT_EQ(0, Wrong(false));
    EXPECT_EQ(1, s.hides);
    ASSERT_EQ(2u, s.shown.size());
    EXPECT_EQ(1520, s.shown[0].rc.right - s.shown[0].rc.left);  // grown by 20 units
    EXPECT_EQ(PD_EFFECT_END, s.shown[1].flags);
}

}  // namespace
