// A page drawn into snapshots and composing transition and animation frames
// off screen, on a private Xvfb (depth 24, 96 dpi), with the viewer's
// contexts and snapshots given by a small application of the test.
#include <gtest/gtest.h>

#include "docshare/model/tests/PDX11Fixture.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDViewAppDouble.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "docshare/model/PDObjectMakers.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;

// Also keeps every memory context it hands out.
class MemoryContextsViewApp : public PDViewAppDouble {
public:
    using PDViewAppDouble::PDViewAppDouble;
    HDC CreateMemoryGC(void* pView) override
    {
        const HDC h = PDViewAppDouble::CreateMemoryGC(pView);
        m_memoryGCs.push_back(h);
        return h;
    }
    std::vector<HDC> m_memoryGCs;
};

class PDWbPageDrawTest : public PDX11Fixture24 {
protected:
    void SetUp() override
    {
        PDX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        m_page = m_viewApp.ShowNewPage(&m_doc, &m_view);
        m_pFixtureApp = &m_viewApp;
        m_table = m_page->NewObjectTable(PD_OBJSET_SHAPEGROUP);
        m_page->AddObjectTable(m_table);
    }
    void TearDown() override
    {
        delete m_page;
        PDTestRenderer().pfTransitSlide = nullptr;
        PDX11Fixture24::TearDown();
    }
    FakeGroup* Group(DWORD id, uint16_t z, PDRect rc, uint32_t fill)
    {
        auto* g = new FakeGroup(id, 1, 0, 0, false, z);
        g->m_bounds = rc;
        g->m_fill = fill;
        m_table->AddObject(g);
        m_page->InitializeShapeGroup();
        return g;
    }
    uint32_t At(Drawable d, int x, int y) { return Pixels(d, x, y, 1, 1).at(0); }
    // The picture shown before a switch: w x h pixels of one colour.
    uint32_t PreviousPicture(int w, int h, uint32_t rgb)
    {
        Pixmap previous;
        HDC hDC = MemoryContext(w, h, &previous);
        Fill(previous, 0, 0, w, h, rgb);
        DeleteDC(hDC);
        return uint32_t(previous);
    }

    MemoryContextsViewApp m_viewApp{kW, kH};
    CPDWbPage* m_page = nullptr;
    CPDObjectTable* m_table = nullptr;
};

TEST_F(PDWbPageDrawTest, GroupsAreDrawnInZOrderUnlessThePageIsEmpty)
{
    Group(0x40001, 2, {20, 20, 60, 60}, 0x0000FF);
    FakeGroup* under = Group(0x40002, 1, {10, 10, 50, 50}, 0xFF0000);
    FakeGroup* hidden = Group(0x40003, 3, {100, 100, 120, 120}, 0x00FF00);
    hidden->m_hidden = true;
    Pixmap px;
    HDC hdc = MemoryContext(kW, kH, &px);
    m_page->Draw(&hdc);
    EXPECT_EQ(Pixel(255, 0, 0), At(px, 15, 15));
    EXPECT_EQ(Pixel(0, 0, 255), At(px, 30, 30));  // the higher group over the lower
    EXPECT_EQ(Pixel(255, 255, 255), At(px, 110, 110));
    EXPECT_EQ(1, m_page->m_bPainted);
    // Showing all draws hidden groups too.
    m_page->Draw(&hdc, 1, 0, m_page);
    EXPECT_EQ(Pixel(0, 255, 0), At(px, 110, 110));
    // A page whose header records no size draws nothing.
    Fill(px, 0, 0, kW, kH, 0xFFFFFF);
    under->m_draws = 0;
    m_page->GetPDPageHeader()->SetPageSize(0);
    m_page->Draw(&hdc);
    EXPECT_EQ(0, under->m_draws);
    for (uint32_t p : Pixels(px, 0, 0, kW, kH))
        ASSERT_EQ(Pixel(255, 255, 255), p);
    DeleteDC(hdc);
    XFreePixmap(m_dpy, px);
}

TEST_F(PDWbPageDrawTest, SnapshotsAndTheInformationPage)
{
    Group(0x40001, 1, {0, 0, 40, 40}, 0x00FF00);
    m_page->DrawView(nullptr, 1);
    ASSERT_NE(0u, m_page->GetCurrentSnapShot());
    EXPECT_EQ(Pixel(0, 255, 0), At(m_page->GetCurrentSnapShot(), 5, 5));
    EXPECT_EQ(Pixel(0, 255, 0), At(m_win, 5, 5));
    // The information page keeps its snapshot unless asked to drop it.
    m_page->SetPageNo(PD_PAGE_INFO);
    m_page->InvalidSnapShot(0);
    EXPECT_NE(0u, m_page->GetCurrentSnapShot());
    m_page->InvalidSnapShot(1);
    EXPECT_EQ(0u, m_page->GetCurrentSnapShot());
}

// Contexts prepared again replace the page's two memory contexts: only the
// last two stay alive, and releasing them leaves none of them behind.
TEST_F(PDWbPageDrawTest, PreparingTheContextsAgainReplacesTheOldOnes)
{
    for (int i = 0; i < 3; ++i)
        m_page->PrepareGCs(&m_view);
    const std::vector<HDC>& made = m_viewApp.m_memoryGCs;
    ASSERT_EQ(made.size(), 6u);
    std::vector<HDC> live;
    for (HDC h : made)
        if (DvGetGraphicContext(h) && std::find(live.begin(), live.end(), h) == live.end())
            live.push_back(h);
    EXPECT_EQ(live.size(), 2u);
    m_page->ReleaseGCs(&m_view);
    for (HDC h : made)
        EXPECT_EQ(DvGetGraphicContext(h), nullptr) << h;
}

// The effect player's timeline: only the backgrounds it is given.
class BackgroundEffectTimeLine : public IPDEffectTimeLine {
public:
    explicit BackgroundEffectTimeLine(std::vector<uint32_t>& given) : m_given(given) {}
    void SetPDWbPage(CPDWbPage*) override {}
    void InitializeDrawingObjects(const std::vector<IPDPageShapeGroup*>&) override {}
    void SetRealBackgroundBitmap(uint32_t) override {}
    void SetBackgroundBitmapForZP(uint32_t h) override { m_given.push_back(h); }
    void FinishAnimation() override {}
    void PrepareAnimation() override {}
    void AddOneDirtyRect(const PDRect&) override {}
    void FreeDirtyRects() override {}
    void AddOneAnimObject(PDAnimObject*) override {}
    void RemoveOneAnimObject(PDAnimObject*) override {}
    void RebuildBackground() override {}
    void UpdateOffscreenFromBackground() override {}
    void DrawAllAnimObjects() override {}
    void DrawAnnotation() override {}
    void UpdateScreenFromOffscreen() override {}
    void UpdateBackgroundFromOffscreen() override {}
    std::vector<PDAnimObject*> GetAnimObjectList() const override { return {}; }

private:
    std::vector<uint32_t>& m_given;
};

class EffectMakers final : public IPDObjectMakers {
public:
    CPDIDObject* MakeObject(uint16_t) override { return nullptr; }
    IPDEffectTimeLine* MakeEffectTimeLine() override { return new BackgroundEffectTimeLine(given); }
    std::vector<uint32_t> given;
};

// The page's snapshot is the background of its timeline's frames and of its
// control effects' player: each new one goes to both, a snapshot put in its
// place to the timeline, and an invalidated one leaves neither with it and
// takes the real background along.
TEST_F(PDWbPageDrawTest, SnapshotsAreTheBackgroundsOfTheAnimations)
{
    EffectMakers makers;
    m_viewApp.m_pObjectMakers = &makers;
    Group(0x40001, 1, {0, 0, 40, 40}, 0x00FF00);
    PDRecordingTimeLine timeline;
    const PDLentTimeLine lent(m_page, &timeline);
    ASSERT_TRUE(m_page->OnShapeEffect(nullptr, 3, 0, 0));
    makers.given.clear();

    m_page->CreateSnapShot(nullptr);
    const uint32_t hFirst = m_page->GetCurrentSnapShot();
    ASSERT_NE(0u, hFirst);
    EXPECT_EQ(hFirst, timeline.m_hBackground);
    EXPECT_EQ((std::vector<uint32_t>{hFirst}), makers.given);

    const uint32_t hGiven = PreviousPicture(kW, kH, 0x0000FF);
    m_page->SetCurrentSnapShot(hGiven, 0);
    EXPECT_EQ(hGiven, timeline.m_hBackground);
    EXPECT_EQ(hGiven, m_page->GetCurrentSnapShot());
    // The snapshot the page holds, put in its place again, is kept.
    m_page->SetCurrentSnapShot(hGiven, 0);
    EXPECT_EQ(hGiven, m_page->GetCurrentSnapShot());
    EXPECT_EQ(Pixel(0, 0, 255), At(hGiven, 1, 1));

    Pixmap real;
    HDC hReal = MemoryContext(kW, kH, &real);
    DeleteDC(hReal);
    m_page->SetRealBackgroundBitmap(uint32_t(real));
    ASSERT_EQ(uint32_t(real), timeline.m_hReal);
    timeline.calls.clear();
    makers.given.clear();
    m_page->InvalidSnapShot(0);
    EXPECT_EQ(0u, m_page->GetCurrentSnapShot());
    EXPECT_EQ((std::vector<std::string>{"background 0"}), timeline.calls);
    EXPECT_EQ((std::vector<uint32_t>{0}), makers.given);
    EXPECT_EQ(0u, m_page->GetRealBackgroundBitmap());
    EXPECT_EQ(0u, timeline.m_hReal) << "the real background is released";
    delete m_page->m_pShapeEffect;
    m_page->m_pShapeEffect = nullptr;
    m_viewApp.m_pObjectMakers = nullptr;
}

// The renderer's transition: two frames, the last one flagged 6.
PDRect g_lastFrame;
uint8_t PlayTransition(PDGraphicContext* pBackgroundGC, PDGraphicContext*, unsigned long, CPDWbPage* pPage, void*)
{
    PDColor red = {255, 0, 0};
    PDRect half = {0, 0, kW / 2, kH};
    SolidFill(pBackgroundGC, &red, &half);
    pPage->OnAfterTransitingOneStepCallback(&half, nullptr, 1);
    PDRect all = {0, 0, kW, kH};
    SolidFill(pBackgroundGC, &red, &all);
    g_lastFrame = all;
    return pPage->OnAfterTransitingOneStepCallback(0, 0, kW, kH, nullptr, 6);
}

// A transition whose frames reach past the page on every side (a circle's
// box) on a page of half the window: the page is shown to its edges, and
// nothing is copied from beyond the pictures, where X would paint the
// window's background (white, in the player) instead.
constexpr int kHalfW = kW / 2, kHalfH = kH / 2;
uint8_t PlayOversizedFrames(PDGraphicContext* pBackgroundGC, PDGraphicContext*, unsigned long, CPDWbPage* pPage, void*)
{
    PDColor green = {0, 255, 0};
    PDRect all = {0, 0, kHalfW, kHalfH};
    SolidFill(pBackgroundGC, &green, &all);
    for (int32_t grow : {10, 100, 100000}) {
        PDRect box = {-grow, -grow, kHalfW + grow, kHalfH + grow};
        pPage->OnAfterTransitingOneStepCallback(&box, nullptr, 0);
    }
    PDRect box = {-50, -40, kHalfW + 50, kHalfH + 40};
    return pPage->OnAfterTransitingOneStepCallback(&box, nullptr, 6);
}

TEST_F(PDWbPageDrawTest, TransitionFramesBeyondThePageShowThePageOnly)
{
    m_page->GetPDPageHeader()->SetPageFrame({0, 0, 2400, 1800});
    PDTestRenderer().pfTransitSlide = PlayOversizedFrames;
    Fill(m_win, 0, 0, kW, kH, 0x000000);
    uint32_t hPrevious = PreviousPicture(kHalfW, kHalfH, 0x0000FF);
    ASSERT_EQ(1, m_page->StartSlideTransition(hPrevious, nullptr, 0, nullptr));
    XSync(m_dpy, False);
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {kHalfW - 1, 0}, {0, kHalfH - 1}, {kHalfW - 1, kHalfH - 1}})
        EXPECT_EQ(Pixel(0, 255, 0), At(m_win, x, y)) << x << ", " << y;
    for (auto [x, y] : {std::pair<int, int>{kHalfW + 5, 5}, {5, kHalfH + 5}, {kW - 1, kH - 1}})
        EXPECT_EQ(Pixel(0, 0, 0), At(m_win, x, y)) << x << ", " << y;
}

TEST_F(PDWbPageDrawTest, ATransitionEndsWithItsLastFrameAsTheSnapshot)
{
    COutputRGB output(kW, kH, 32);
    g_outputRGB = &output;
    PDTestRenderer().pfTransitSlide = PlayTransition;
    uint32_t hPrevious = PreviousPicture(kW, kH, 0x0000FF);
    ASSERT_EQ(1, m_page->StartSlideTransition(hPrevious, nullptr, 0, nullptr));
    EXPECT_EQ(0u, hPrevious);  // the last frame replaced (and released) it
    const uint32_t snap = m_page->GetCurrentSnapShot();
    ASSERT_NE(0u, snap);
    EXPECT_EQ(Pixel(255, 0, 0), At(snap, kW - 1, kH - 1));
    EXPECT_EQ(Pixel(255, 0, 0), At(m_win, kW - 1, 5));
    EXPECT_EQ(0u, m_page->GetBackgroundSnapshot());
    EXPECT_EQ(1, output.m_bAutoSave);
    EXPECT_EQ(1, output.m_bDetectFullscreen);
    g_outputRGB = nullptr;

    // Without a renderer, or with one that does not answer 1, nothing ran
    // and the caller keeps its pixmap.
    const PDTransitPlayer kUnplayed[] = {
        nullptr, [](PDGraphicContext*, PDGraphicContext*, unsigned long, CPDWbPage*, void*) -> uint8_t { return 2; }};
    for (PDTransitPlayer pfn : kUnplayed) {
        PDTestRenderer().pfTransitSlide = pfn;
        Pixmap other = XCreatePixmap(m_dpy, m_win, 4, 4, unsigned(stru_XvAsce.visualDepth));
        uint32_t hOther = uint32_t(other);
        EXPECT_EQ(0, m_page->StartSlideTransition(hOther, nullptr, 0, nullptr));
        EXPECT_EQ(uint32_t(other), hOther);
        EXPECT_EQ(0u, m_page->GetCurrentSnapShot());
        XFreePixmap(m_dpy, other);
    }
    PDTestRenderer().pfTransitSlide = nullptr;
}

TEST_F(PDWbPageDrawTest, GroupsAboveTheAnimatedOne)
{
    FakeGroup* animated = Group(0x40001, 1, {0, 0, 40, 40}, 0xFF0000);
    FakeGroup* apart = Group(0x40002, 2, {200, 200, 240, 240}, 0x00FF00);
    FakeGroup* over = Group(0x40003, 3, {20, 20, 60, 60}, 0x0000FF);
    struct Case {
        const char* name;
        uint16_t effect;
        size_t listed;
    } const kCases[] = {{"stays within its bounds", 0x0A03, 1}, {"flies in", 0x0C03, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        animated->m_effect = c.effect;
        m_page->PrepareAnimatingShapeGroup(nullptr, animated);
        EXPECT_EQ(c.listed, m_page->GetHighZOrderList().size());
        EXPECT_NE(0u, m_page->GetBackgroundSnapshot());
        // A frame beyond the page is clamped before it is shown.
        PDRect rc = {-10, -5, 9000, 9000};
        apart->m_draws = over->m_draws = 0;
        EXPECT_EQ(1, m_page->OnAfterAnimatingOneStepCallback(animated, &rc, nullptr, 1));
        EXPECT_EQ(0, rc.left);
        EXPECT_EQ(0, rc.top);
        EXPECT_EQ(4800, rc.right);
        EXPECT_EQ(3600, rc.bottom);
        EXPECT_EQ(1, over->m_draws);
        m_page->FinishAnimatingShapeGroup(nullptr);
        EXPECT_EQ(0u, m_page->GetBackgroundSnapshot());
    }
    // A semi-transparent fill above makes each frame redraw the whole page.
    over->m_transparent = true;
    m_page->PrepareAnimatingShapeGroup(nullptr, animated);
    animated->m_draws = 0;
    PDRect rc = {0, 0, 50, 50};
    m_page->OnAfterAnimatingOneStepCallback(animated, &rc, nullptr, 1);
    EXPECT_EQ(1, animated->m_draws);
    // The last frame of the last child step makes the frame the snapshot.
    const uint32_t before = m_page->GetCurrentSnapShot();
    m_page->OnAfterAnimatingOneStepCallback(animated, &rc, nullptr, 6);
    EXPECT_NE(before, m_page->GetCurrentSnapShot());
    EXPECT_EQ(0u, m_page->GetBackgroundSnapshot());
    m_page->FinishAnimatingShapeGroup(nullptr);
}

}  // namespace
