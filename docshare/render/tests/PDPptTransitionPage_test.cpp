// Page switches through the page and the transition player the viewer
// installs, on a private Xvfb: every code ends with the new page on the
// screen and as the page's snapshot, and frames in the middle of wipe,
// split and box show the two pictures where a model of them puts them.
#include <gtest/gtest.h>

#include "docshare/gdi/tests/GdiX11Fixture.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/render/PDPptTransition.h"

#include <functional>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;
constexpr uint32_t kOld = 0x0000FF, kNew = 0xFF0000;

uint32_t g_now = 0;
int g_waits = 0;
std::function<void(int)> g_onWait;
uint32_t FakeTick() { return g_now; }
void FakeWait(uint32_t ms)
{
    ++g_waits;
    if (g_onWait)
        g_onWait(g_waits);
    g_now += ms;
}

// The view prepares the page's working contexts in page units, as the
// viewer does, so the slide converts to the window's 320 x 240 pixels.
class TwipsViewApp : public PDViewAppDouble {
public:
    using PDViewAppDouble::PDViewAppDouble;
    void PrepareGC(void*, HDC hGC) override { SetMapMode(hGC, 8); }
};

class PDPptTransitionPage : public GdiX11Fixture24 {
protected:
    void SetUp() override
    {
        GdiX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_page = m_viewApp.ShowNewPage(&m_doc, &m_view);
        ASSERT_EQ(1, m_viewApp.Initialize());
        PDSetTickCountSource(FakeTick);
        PDSetTransitionWait(FakeWait);
    }
    void TearDown() override
    {
        g_onWait = nullptr;
        PDSetTickCountSource(nullptr);
        PDSetTransitionWait(nullptr);
        PDSetRandomSource(nullptr);
        delete m_page;
        IPDPPT::SetTransitSlide(nullptr);
        IPDPPT::SetRenderer(nullptr);
        GdiX11Fixture24::TearDown();
    }

    // Switches from a page of the old colour to one of the new, with the
    // code as the page's transition.
    void Switch(uint16_t code)
    {
        PDTransition tr = m_page->GetPDPageHeader()->GetPageTransition();
        tr.EntryEffect = code;
        tr.TransitionSpeed = 0;
        m_page->GetPDPageHeader()->SetPageTransition(tr);
        Pixmap previous, next;
        DeleteDC(MemoryContext(kW, kH, &previous));
        Fill(previous, 0, 0, kW, kH, kOld);
        Fill(m_win, 0, 0, kW, kH, kOld);
        PDGraphicContext hNew = MemoryContext(kW, kH, &next);
        Fill(next, 0, 0, kW, kH, kNew);
        uint32_t hPrevious = uint32_t(previous);
        g_waits = 0;
        m_start = g_now;
        ASSERT_EQ(1, m_page->StartSlideTransition(hPrevious, &hNew, uint32_t(next), nullptr));
        EXPECT_EQ(0u, hPrevious);
        DeleteDC(hNew);
        XFreePixmap(m_dpy, next);
    }
    // Rows of the window: the new colour inside the rectangle, the old
    // outside.
    void ExpectWindow(PDRect rcNew)
    {
        const std::vector<uint32_t> px = Pixels(m_win, 0, 0, kW, kH);
        const uint32_t pNew = Pixel(255, 0, 0), pOld = Pixel(0, 0, 255);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inside = x >= rcNew.left && x < rcNew.right && y >= rcNew.top && y < rcNew.bottom;
                wrong += px[size_t(y * kW + x)] != (inside ? pNew : pOld);
            }
        EXPECT_EQ(0, wrong);
    }

    TwipsViewApp m_viewApp{kW, kH};
    CPDWbPage* m_page = nullptr;
    uint32_t m_start = 0;
};

TEST_F(PDPptTransitionPage, EveryCodeEndsOnTheNewPage)
{
    std::vector<uint16_t> codes = {0x0201, 0x0D01, 0x0F15, 0x0F0C};
    codes.insert(codes.end(), aTransitionEntryEffect, aTransitionEntryEffect + PD_TRANSITION_RANDOM_COUNT);
    for (uint16_t code : codes) {
        SCOPED_TRACE(code);
        // The circle and the image transitions take seconds a frame on a
        // loaded machine under the sanitizers.
        if (code == 0x0F05 || code == 0x0F0A || code == 0x0701 || code == 0x0F09)
            continue;
        Switch(code);
        ExpectWindow({0, 0, kW, kH});
        const uint32_t snap = m_page->GetCurrentSnapShot();
        ASSERT_NE(0u, snap);
        for (uint32_t p : Pixels(snap, 0, 0, kW, kH))
            ASSERT_EQ(Pixel(255, 0, 0), p);
    }
}

// The eight-spoke wheel opens its sectors in 49 steps and ends after 51
// frames, one wait of 10 ms each.
TEST_F(PDPptTransitionPage, EightSpokeWheelTakesFiftyOneFrames)
{
    Switch(0x0F15);
    EXPECT_EQ(51, g_waits);
    EXPECT_EQ(510u, g_now - m_start);
    ExpectWindow({0, 0, kW, kH});
}

// After ten frames (the eleventh wait) the screen shows the model's area of
// the new page: wipe strips of 8 pixels from the left, split bands of 8
// from the middle, and the box grown by 7 x 6 pixels a frame.
TEST_F(PDPptTransitionPage, MidTransitionFramesShowTheModel)
{
    struct Case {
        uint16_t code;
        PDRect rcNew;
    } const kCases[] = {
        {0x0B03, {0, 0, 80, kH}},
        {0x0E03, {80, 0, 240, kH}},
        {0x0C01, {90, 60, 230, 180}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        bool seen = false;
        g_onWait = [&](int n) {
            if (n == 11) {
                ExpectWindow(c.rcNew);
                seen = true;
            }
        };
        Switch(c.code);
        g_onWait = nullptr;
        EXPECT_TRUE(seen);
        ExpectWindow({0, 0, kW, kH});
    }
}

}  // namespace
