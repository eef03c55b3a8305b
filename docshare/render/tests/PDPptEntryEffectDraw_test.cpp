// The picture entry effects on a working picture of a private Xvfb (page
// units, 96 dpi): a stand-in group paints its box red; the picture after
// each effect and the rectangles shown. With patterned pictures, a screen
// that takes every rectangle shown from the working picture is compared in
// the middle of cover, uncover and fade with a numpy model
// (transition_frames.py).
#include <gtest/gtest.h>

#include "docshare/gdi/x11/Mapping.h"
#include "docshare/render/PDPptEntryEffect.h"
#include "docshare/render/tests/PDPptFrameModel.h"

#include <cstdio>
#include <functional>
#include <string>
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

    // A pattern over the box: red and green change with the column and the
    // row, blue tells the group (0xD0) from what lies under it (0x30).
    void Pattern(Drawable d, int x0, int y0, int w, int h, bool bGroup)
    {
        XImage* img = XGetImage(m_dpy, d, x0, y0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        ASSERT_NE(nullptr, img);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                XPutPixel(img, x, y,
                          bGroup ? Pixel(uint8_t(x * 7 + y), uint8_t(y * 3 + 2 * x), 0xD0)
                                 : Pixel(uint8_t(x * 5), uint8_t(y * 3), 0x30));
        GC gc = XCreateGC(m_dpy, d, 0, nullptr);
        XPutImage(m_dpy, d, gc, img, 0, 0, x0, y0, unsigned(w), unsigned(h));
        XFreeGC(m_dpy, gc);
        XDestroyImage(img);
    }

    HDC m_hdc = 0;
    Pixmap m_px = 0;
};

// A page stand-in whose screen takes each rectangle shown (device pixels)
// from the working picture and is written after the frames asked for.
class ScreenSink : public IPDEffectSink {
public:
    ScreenSink(Display* dpy, Pixmap work, Pixmap screen, std::function<void()> paint, std::function<void(int)> frame)
        : m_dpy(dpy), m_work(work), m_screen(screen), m_paint(std::move(paint)), m_frame(std::move(frame))
    {
    }
    void DrawGroup() override { m_paint(); }
    void DrawHigherGroups(PDRect) override {}
    void Show(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) override
    {
        if (flags == PD_EFFECT_END_HIDDEN || cx <= 0 || cy <= 0)
            return;
        GC gc = XCreateGC(m_dpy, m_screen, 0, nullptr);
        XCopyArea(m_dpy, m_work, m_screen, gc, x, y, unsigned(cx), unsigned(cy), x, y);
        XFreeGC(m_dpy, gc);
    }
    void EndFrame() override { m_frame(++frames); }
    void HideGroup() override {}
    int frames = 0;

private:
    Display* m_dpy;
    Pixmap m_work, m_screen;
    std::function<void()> m_paint;
    std::function<void(int)> m_frame;
};

// Screens after some frames of cover and uncover from every side and
// corner (20 frames with two child steps) and of fade (its 5 frames shade
// the group at 0.4, 0.3, 0.2 and 0.1 and leave it unshaded; of 11 frames
// 0.9 and 0.5).
TEST_F(PDPptEntryEffectDraw, MidEffectScreensMatchTheModel)
{
    struct Case {
        uint16_t code;
        uint32_t childSteps;
        std::vector<int> frames;
    };
    std::vector<Case> cases = {{0x0701, 2, {1, 2, 3, 4, 5}}, {0x0701, 1, {2, 6}}};
    for (uint16_t code = 0x0501; code <= 0x0508; ++code)
        cases.push_back({code, 2, {5, 13}});
    for (uint16_t code = 0x0801; code <= 0x0808; ++code)
        cases.push_back({code, 2, {5, 13}});
    GdipTestDir dir;
    Pattern(m_px, 0, 0, kPicW, kPicH, false);
    ASSERT_TRUE(WritePpm(dir.Path("before.ppm"), Pixels(m_px, 0, 0, kPicW, kPicH), kPicW, kPicH));
    Pattern(m_px, 100, 50, 100, 80, true);
    ASSERT_TRUE(WritePpm(dir.Path("drawn.ppm"), Pixels(m_px, 0, 0, kPicW, kPicH), kPicW, kPicH));
    Pixmap screen = XCreatePixmap(m_dpy, m_win, kPicW, kPicH, unsigned(stru_XvAsce.visualDepth));
    std::string list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Pattern(m_px, 0, 0, kPicW, kPicH, false);
        Pattern(screen, 0, 0, kPicW, kPicH, false);
        const int steps = c.code == 0x0701 ? (c.childSteps > 1 ? 5 : 11) : (c.childSteps > 1 ? 20 : 40);
        int written = 0;
        ScreenSink sink(
            m_dpy, m_px, screen, [&] { Pattern(m_px, 100, 50, 100, 80, true); },
            [&](int n) {
                for (int j : c.frames)
                    if (n == j) {
                        char name[40], line[160];
                        snprintf(name, sizeof(name), "e%04X_%u_%d.ppm", c.code, c.childSteps, j);
                        snprintf(line, sizeof(line), "effect %04X %d 100 50 100 80 %d %s before.ppm drawn.ppm\n",
                                 c.code, steps, j, name);
                        ASSERT_TRUE(WritePpm(dir.Path(name), Pixels(screen, 0, 0, kPicW, kPicH), kPicW, kPicH));
                        list += line;
                        ++written;
                    }
            });
        PDGraphicContext gc = m_hdc;
        EXPECT_EQ(1, PDPlayEntryEffect({&gc, c.code, c.childSteps, {1500, 750}, {1500, 1200}, {0, 0, 4800, 3600}},
                                       sink));
        EXPECT_EQ(steps, sink.frames);
        EXPECT_EQ(int(c.frames.size()), written);
    }
    XFreePixmap(m_dpy, screen);
    std::string out;
    EXPECT_EQ(0, RunFrameModel(dir, list, &out)) << out;
}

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
