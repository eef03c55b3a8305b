// Page switches through the page and the transition player the viewer
// installs, on a private Xvfb, between two patterned pictures: every code
// ends with the new page on the screen, as the page's snapshot and in the
// recorded output, which gets one forced frame (the finish); frames in the
// middle of the rectangle reveals, cover, uncover, push, circle, fade and
// news flash are compared with a numpy model of the two pictures
// (transition_frames.py).
#include <gtest/gtest.h>

#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/model/PDShapeGroupAnimation.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/gdi/tests/XFrameSinkDouble.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/render/PDPptTransition.h"
#include "docshare/render/tests/PDPptFrameModel.h"
#include "docshare/render/tests/PDPptViewerStart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;
// The image transitions (circle, fade, news flash) work on the whole page
// each frame, which takes seconds under the sanitizers at 320 x 240: they
// play on a page of 96 x 72 pixels.
constexpr int kSmallW = 96, kSmallH = 72;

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

// The frames the recorded output got: forced ones are full frames, and the
// last full frame's pixels are kept.
struct OutputFrames {
    int frames = 0, full = 0, afterFull = 0;
    std::vector<uint32_t> lastFull;
};
OutputFrames g_output;
void RecordOutput(const uint8_t* buffer, int stride, int height, int bitCount, int fullscreen)
{
    // A paced frame is followed by a frame without pixels.
    if (!buffer)
        return;
    ++g_output.frames;
    ++g_output.afterFull;
    if (!fullscreen || bitCount != 32)
        return;
    ++g_output.full;
    g_output.afterFull = 0;
    g_output.lastFull.assign(reinterpret_cast<const uint32_t*>(buffer),
                             reinterpret_cast<const uint32_t*>(buffer) + size_t(stride / 4) * size_t(height));
}

// The view prepares the page's working contexts in page units, as the
// viewer does, so the slide converts to the window's 320 x 240 pixels.
class TwipsViewApp : public PDGdipViewAppDouble {
public:
    using PDGdipViewAppDouble::PDGdipViewAppDouble;
    void PrepareGC(void*, HDC* pGC) override { SetMapMode(*pGC, 8); }
};

class PDPptTransitionPage : public PDX11Fixture24 {
protected:
    void SetUp() override
    {
        PDX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        // The random code's pick follows the document: the fixture's has
        // one identity whatever documents the program made before.
        m_doc.SetDocID(1);
        m_page = m_viewApp.ShowNewPage(&m_doc, &m_view);
        m_pFixtureApp = &m_viewApp;
        ASSERT_EQ(1, PDPptStartDrawing(m_viewApp));
        PDSetTickCountSource(FakeTick);
        PDSetTransitionWait(FakeWait);
        g_outputRGB = &m_output;
        g_winID = uint32_t(m_win);
    }
    void TearDown() override
    {
        g_winID = 0;
        g_outputRGB = nullptr;
        g_onWait = nullptr;
        PDSetTickCountSource(nullptr);
        PDSetTransitionWait(nullptr);
        PDSetRandomSource(nullptr);
        delete m_page;
        PDPptInstallShapeDrawers({});
        PDX11Fixture24::TearDown();
    }

    // A picture whose red and green change with the column and the row and
    // whose blue tells the old page (0x20) from the new (0xC0).
    void Paint(Pixmap px, bool bNew)
    {
        XImage* img = XGetImage(m_dpy, px, 0, 0, kW, kH, AllPlanes, ZPixmap);
        ASSERT_NE(nullptr, img);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                XPutPixel(img, x, y,
                          bNew ? Pixel(uint8_t(x * 3 + y), uint8_t(y * 5 + x), 0xC0)
                               : Pixel(uint8_t(x * 5), uint8_t(y * 3), 0x20));
        GC gc = XCreateGC(m_dpy, px, 0, nullptr);
        XPutImage(m_dpy, px, gc, img, 0, 0, 0, 0, kW, kH);
        XFreeGC(m_dpy, gc);
        XDestroyImage(img);
    }

    // Switches from the old picture to the new one on a page of w x h
    // pixels with the code as the page's transition.
    void Switch(uint16_t code, int w = kW, int h = kH)
    {
        m_page->GetPDPageHeader()->SetPageFrame({0, 0, uint16_t(w * 15), uint16_t(h * 15)});
        PDTransition tr = m_page->GetPDPageHeader()->GetPageTransition();
        tr.EntryEffect = code;
        tr.TransitionSpeed = 0;
        m_page->GetPDPageHeader()->SetPageTransition(tr);
        Pixmap previous, next;
        DeleteDC(MemoryContext(kW, kH, &previous));
        Paint(previous, false);
        GC gc = XCreateGC(m_dpy, m_win, 0, nullptr);
        XCopyArea(m_dpy, previous, m_win, gc, 0, 0, kW, kH, 0, 0);
        XFreeGC(m_dpy, gc);
        PDGraphicContext hNew = MemoryContext(kW, kH, &next);
        Paint(next, true);
        m_old = Pixels(previous, 0, 0, kW, kH);
        m_new = Pixels(next, 0, 0, kW, kH);
        uint32_t hPrevious = uint32_t(previous);
        g_waits = 0;
        g_output = OutputFrames();
        m_start = g_now;
        ASSERT_EQ(1, m_page->StartSlideTransition(hPrevious, &hNew, uint32_t(next), nullptr));
        EXPECT_EQ(0u, hPrevious);
        DeleteDC(hNew);
        XFreePixmap(m_dpy, next);
    }

    // The slide of w x h shows the new picture on the window, as the page's
    // snapshot and in the last frame of the recorded output, which is the
    // only forced one; the rest of the window still shows the old picture.
    void ExpectNewPage(int w = kW, int h = kH)
    {
        const std::vector<uint32_t> win = Pixels(m_win, 0, 0, kW, kH);
        int wrong = 0, wrongOutput = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = size_t(y * kW + x);
                const bool inside = x < w && y < h;
                wrong += win[i] != (inside ? m_new[i] : m_old[i]);
                wrongOutput += inside && g_output.lastFull.size() == m_new.size() && g_output.lastFull[i] != m_new[i];
            }
        EXPECT_EQ(0, wrong) << "window";
        EXPECT_EQ(1, g_output.full) << "forced frames of the output";
        EXPECT_EQ(0, g_output.afterFull) << "frames after the forced one";
        ASSERT_EQ(m_new.size(), g_output.lastFull.size());
        EXPECT_EQ(0, wrongOutput) << "the output's last frame";
        const uint32_t snap = m_page->GetCurrentSnapShot();
        ASSERT_NE(0u, snap);
        const std::vector<uint32_t> shot = Pixels(snap, 0, 0, w, h);
        int wrongSnap = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrongSnap += shot[size_t(y * w + x)] != m_new[size_t(y * kW + x)];
        EXPECT_EQ(0, wrongSnap) << "snapshot";
    }

    // Pixels where the output's frame buffer differs from those given.
    int DiffersFromOutput(const std::vector<uint32_t>& px)
    {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t v;
                memcpy(&v, m_output.m_pRGBBuffer + size_t(y) * size_t(m_output.m_nStride) + size_t(x) * 4, 4);
                n += (v & 0xFFFFFF) != (px[size_t(y * kW + x)] & 0xFFFFFF);
            }
        return n;
    }

    TwipsViewApp m_viewApp{kW, kH};
    CPDWbPage* m_page = nullptr;
    COutputRGB m_output{kW, kH, 32};
    CXFrameSinkDouble m_sink{RecordOutput};
    uint32_t m_start = 0;
    std::vector<uint32_t> m_old, m_new;
};

bool IsImageTransition(uint16_t code) { return code == 0x0F05 || code == 0x0F0A || code == 0x0701 || code == 0x0F09; }

TEST_F(PDPptTransitionPage, EveryCodeEndsOnTheNewPage)
{
    std::vector<uint16_t> codes = {0x0201, 0x0D01, 0x0F15, 0x0F0C};
    codes.insert(codes.end(), aTransitionEntryEffect, aTransitionEntryEffect + PD_TRANSITION_RANDOM_COUNT);
    for (uint16_t code : codes) {
        SCOPED_TRACE(code);
        const bool bSmall = IsImageTransition(code);
        Switch(code, bSmall ? kSmallW : kW, bSmall ? kSmallH : kH);
        ExpectNewPage(bSmall ? kSmallW : kW, bSmall ? kSmallH : kH);
    }
    // A news flash on a slide narrower than its step count begins with
    // frames too small for a pixel of the page.
    Switch(0x0F0A, 20, 14);
    ExpectNewPage(20, 14);
}

// A reveal called on its own with a code that is not its own still puts
// the new page into the working picture first, then refuses.
TEST_F(PDPptTransitionPage, RevealsGivenAForeignCodeHoldTheNewPage)
{
    using Fn = uint8_t (*)(PDGraphicContext*, PDGraphicContext*, unsigned long, uint16_t, uint8_t, PDRect*,
                           CPDWbPage*, void*);
    struct Case {
        const char* name;
        Fn pfn;
        uint16_t other;
    } const kCases[] = {
        {"wipe", TransitWipe, 0x0101},   {"split", TransitSplit, 0x0B01}, {"box", TransitBox, 0x0301},
        {"strips", TransitStrips, 0x0901}, {"random bars", TransitRandomBars, 0x0601},
    };
    PDRect slide = {0, 0, kW, kH};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixmap working, next;
        PDGraphicContext hWorking = MemoryContext(kW, kH, &working), hNew = MemoryContext(kW, kH, &next);
        Paint(working, false);
        Paint(next, true);
        EXPECT_EQ(0, c.pfn(&hWorking, &hNew, uint32_t(next), c.other, 0, &slide, m_page, nullptr));
        EXPECT_TRUE(Pixels(working, 0, 0, kW, kH) == Pixels(next, 0, 0, kW, kH));
        DeleteDC(hWorking);
        DeleteDC(hNew);
        XFreePixmap(m_dpy, working);
        XFreePixmap(m_dpy, next);
    }
}

// A fade over a slide of no size, or of a side longer than an X pixmap
// holds, ends at once with 0, the screen and the working picture as they
// were.
TEST_F(PDPptTransitionPage, FadesOfSizesNoPixmapHoldsEndAtOnce)
{
    Pixmap working, next;
    PDGraphicContext hWorking = MemoryContext(kW, kH, &working);
    PDGraphicContext hNew = MemoryContext(kW, kH, &next);
    Paint(working, false);
    Paint(next, true);
    const std::vector<uint32_t> before = Pixels(working, 0, 0, kW, kH);
    for (PDRect slide : {PDRect{0, 0, 0, 10}, PDRect{0, 0, 10, 0}, PDRect{10, 0, 0, 10}, PDRect{0, 0, 40000, 10}}) {
        SCOPED_TRACE(::testing::Message() << slide.right - slide.left << " x " << slide.bottom - slide.top);
        EXPECT_EQ(0, TransitFade(&hWorking, &hNew, uint32_t(next), 0x0701, 0, &slide, m_page, nullptr));
        XSync(m_dpy, False);
        EXPECT_TRUE(Pixels(working, 0, 0, kW, kH) == before);
    }
    DeleteDC(hWorking);
    DeleteDC(hNew);
    XFreePixmap(m_dpy, working);
    XFreePixmap(m_dpy, next);
}

// A fade over a slide away from the page's corner shows the new page's
// slide rectangle where it lies: at full strength (the tenth frame) the
// screen holds the new page's pixels at the slide's own places.
// The picture transitions take the new page's slide rectangle from where
// the slide lies: the fade's last frame shows it in place; the news flash's
// last frame draws the whole picture, one row lower than the slide's, from
// the screen's top left, clipped to the slide (what lies in both), also
// with the contexts in page units.
TEST_F(PDPptTransitionPage, AFadeShowsTheNewPageWhereTheSlideLies)
{
    struct Case {
        uint16_t code;
        int lastWait;
        int dx, dy;         // the page pixel shown at (x, y) is (x + dx, y + dy)
        int right, bottom;  // the end of the box compared, from (8, 4)
        int mode;           // the mapping mode of the screen's and the new page's contexts
    } const kCases[] = {{0x0701, 11, 0, 0, 40, 28, 1}, {0x0F0A, 37, 8, 5, 31, 23, 1},
                        // Contexts kept in page units draw and read in pixels all the same.
                        {0x0701, 11, 0, 0, 40, 28, 8}, {0x0F0A, 37, 8, 5, 31, 23, 8}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.code) + " mode " + std::to_string(c.mode));
        Pixmap working, next, screen;
        PDGraphicContext hWorking = MemoryContext(kW, kH, &working), hNew = MemoryContext(kW, kH, &next);
        const HDC hScreen = MemoryContext(kW, kH, &screen);
        SetMapMode(hScreen, c.mode);
        SetMapMode(hNew, c.mode);
        Paint(working, false);
        Paint(next, true);
        const std::vector<uint32_t> page = Pixels(next, 0, 0, kW, kH);
        std::vector<uint32_t> shown;
        g_onWait = [&](int n) {
            if (n == c.lastWait)
                shown = Pixels(screen, 0, 0, kW, kH);
        };
        g_waits = 0;
        tagPDTransitPlay play = {&hWorking, &hNew, hScreen, c.code, 0, {8, 4, 40, 28},
                                 [](void*, PDRect*, uint32_t) { return 1; }, nullptr};
        EXPECT_EQ(1, PDPlayTransition(play));
        g_onWait = nullptr;
        ASSERT_EQ(size_t(kW * kH), shown.size());
        int wrong = 0;
        for (int y = 4; y < c.bottom; ++y)
            for (int x = 8; x < c.right; ++x)
                wrong += shown[size_t(y * kW + x)] != page[size_t((y + c.dy) * kW + x + c.dx)];
        EXPECT_EQ(0, wrong);
        DeleteDC(hWorking);
        DeleteDC(hNew);
        DeleteDC(hScreen);
        XFreePixmap(m_dpy, working);
        XFreePixmap(m_dpy, next);
        XFreePixmap(m_dpy, screen);
    }
}

// The eight-spoke wheel opens its sectors in 49 steps and ends after 51
// frames, one wait of 10 ms each.
TEST_F(PDPptTransitionPage, EightSpokeWheelTakesFiftyOneFrames)
{
    Switch(0x0F15);
    EXPECT_EQ(51, g_waits);
    EXPECT_EQ(510u, g_now - m_start);
    ExpectNewPage();
}

// Frames in the middle of transitions, written as the window shows them
// before the transition's next wait, against transition_frames.py.
TEST_F(PDPptTransitionPage, MidTransitionFramesMatchTheModel)
{
    struct Case {
        uint16_t code;
        std::vector<int> frames;
    };
    std::vector<Case> cases = {
        {0x0B01, {10}}, {0x0B02, {10}}, {0x0B03, {10, 49}}, {0x0B04, {10}},
        {0x0E01, {7}}, {0x0E02, {7}}, {0x0E03, {10}}, {0x0E04, {7, 25}},
        {0x0C01, {10}}, {0x0C02, {10, 27}},
        {0x0F05, {6, 12}}, {0x0701, {4}}, {0x0F09, {7}}, {0x0F0A, {9, 20}},
    };
    for (uint16_t code = 0x0501; code <= 0x0508; ++code)
        cases.push_back({code, {5, 12}});
    for (uint16_t code = 0x0801; code <= 0x0808; ++code)
        cases.push_back({code, {4, 9}});
    for (uint16_t code = 0x0F0C; code <= 0x0F0F; ++code)
        cases.push_back({code, {4, 9}});
    GdipTestDir dir;
    std::string list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const bool bSmall = IsImageTransition(c.code);
        const int w = bSmall ? kSmallW : kW, h = bSmall ? kSmallH : kH;
        char prefix[64];
        snprintf(prefix, sizeof(prefix), "slide %04X %d %d ", c.code, w, h);
        int written = 0;
        g_onWait = [&](int n) {
            for (int frames : c.frames)
                if (n == frames + 1) {
                    const std::string name = std::to_string(c.code) + "_" + std::to_string(frames) + ".ppm";
                    const std::vector<uint32_t> win = Pixels(m_win, 0, 0, kW, kH);
                    ASSERT_TRUE(WritePpm(dir.Path(name), win, kW, kH));
                    // The output's frame buffer holds what the window shows
                    // (the circle's clip reaches only the window: the page
                    // mirrors the whole rectangle it copies).
                    if (c.code != 0x0F05) {
                        EXPECT_EQ(0, DiffersFromOutput(win)) << "the output's frame buffer after " << frames;
                    }
                    list += prefix + std::to_string(frames) + " " + name + "\n";
                    ++written;
                }
        };
        Switch(c.code, w, h);
        g_onWait = nullptr;
        EXPECT_EQ(int(c.frames.size()), written);
        ExpectNewPage(w, h);
    }
    ASSERT_TRUE(WritePpm(dir.Path("old.ppm"), m_old, kW, kH));
    ASSERT_TRUE(WritePpm(dir.Path("new.ppm"), m_new, kW, kH));
    std::string out;
    EXPECT_EQ(0, RunFrameModel(dir, list, &out)) << out;
}

// The random transitions (dissolve, random bars and the random code's
// pick) draw from the page as the recording shows it: the same document,
// page and time give the same frames, whatever the process's own random
// generator did meanwhile; another page or another time, other frames.
// Their units reach the output's frame buffer as each is copied into the
// window, before a frame of it is sent.
TEST_F(PDPptTransitionPage, RandomChoicesFollowTheRecording)
{
    // The waits the transition took and the window at its sixth, with the
    // pixels where the frame buffer then differs from it.
    struct Outcome {
        int waits = 0;
        std::vector<uint32_t> frame;
        int bufferDiffers = -1;
        bool operator==(const Outcome& o) const { return waits == o.waits && frame == o.frame; }
    };
    auto play = [&](uint16_t code, int pageNo, uint32_t shownAt) {
        Outcome out;
        m_page->SetPageNo(pageNo);
        PDSetReplayTime(shownAt);
        m_doc.ChangeCurrentPage(pageNo, 0);
        g_onWait = [&](int n) {
            if (n == 6) {
                out.frame = Pixels(m_win, 0, 0, kW, kH);
                out.bufferDiffers = DiffersFromOutput(out.frame);
            }
        };
        Switch(code);
        g_onWait = nullptr;
        out.waits = g_waits;
        ExpectNewPage();
        return out;
    };
    for (uint16_t code : {0x0601, 0x0901, 0x0902}) {
        SCOPED_TRACE(code);
        const Outcome first = play(code, 0, 5000);
        ASSERT_FALSE(first.frame.empty());
        EXPECT_EQ(0, first.bufferDiffers) << "the output's frame buffer at the sixth wait";
        std::srand(unsigned(code));
        for (int i = 0; i < 1000; ++i)
            (void)std::rand();
        EXPECT_TRUE(play(code, 0, 5000) == first) << "the same page shown at the same time";
        EXPECT_FALSE(play(code, 1, 5000) == first) << "another page";
        EXPECT_FALSE(play(code, 0, 5020) == first) << "the page shown at another time";
    }
    // The random code plays one of its table's transitions: the same one
    // for the same page and time, others for others.
    std::vector<Outcome> picks;
    for (int pageNo = 0; pageNo < 6; ++pageNo) {
        SCOPED_TRACE(pageNo);
        const Outcome a = play(0x0201, pageNo, 9000);
        EXPECT_TRUE(play(0x0201, pageNo, 9000) == a);
        bool seen = false;
        for (const Outcome& o : picks)
            seen = seen || o == a;
        if (!seen)
            picks.push_back(a);
    }
    EXPECT_GT(picks.size(), 1u) << "six pages all played the same transition";
    PDSetReplayTime(0);
}

}  // namespace
