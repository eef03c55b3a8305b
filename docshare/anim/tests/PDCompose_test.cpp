// The frames of an animated page: contexts and bitmaps made through the
// application and given back, the copies under the dirty rectangles (a
// recording double of the drawing engine's copies), the working
// background's rebuild and the drawing of animated parts in z-order, and
// the quick-start effect player's timeline.
// gtest before the X11 headers the application brings (None, Bool).
#include <gtest/gtest.h>

#include "docshare/anim/tests/PDAnimTestSupport.h"

#include "docshare/anim/PDTimeLine.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDAnimDrawing.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/tests/PDAppDouble.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/object/PDView.h"
#include "docshare/model/tests/PDTypedView.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Handles of the recording application: memory contexts 101, 102, ...;
// the window's context 900. Bitmaps: the real background 500, the working
// background 600, clones 701, 702, ...
constexpr uint32_t kRealBackground = 500;
constexpr uint32_t kWorkingBackground = 600;
constexpr PDGraphicContext kScreen = 900;

// One copy: destination context and bitmap, source context and bitmap,
// rectangle (null: whole bitmap) and margin.
struct PDCopy {
    std::string op;
    uint32_t nDestGC, nDestBitmap, nSrcGC, nSrcBitmap;
    bool bRect;
    tagPDRect rc;
    int32_t nMargin;
};

std::vector<PDCopy> g_aCopies;
std::vector<std::string> g_aLog;
uint32_t g_nNextClone = 701;
// Bitmap selected in each context by SelectGCObject.
std::vector<std::pair<PDGraphicContext, uint32_t>> g_aSelected;

uint32_t Selected(PDGraphicContext h)
{
    for (auto it = g_aSelected.rbegin(); it != g_aSelected.rend(); ++it)
        if (it->first == h)
            return it->second;
    return 0;
}

uint32_t RecSelect(PDGraphicContext* pGC, uint32_t hBitmap)
{
    const uint32_t hOld = Selected(*pGC);
    g_aSelected.push_back({*pGC, hBitmap});
    g_aLog.push_back("select " + std::to_string(*pGC) + " " + std::to_string(hBitmap));
    return hOld;
}
void RecDeleteGC(PDGraphicContext* pGC)
{
    g_aLog.push_back("delete gc " + std::to_string(*pGC));
}
void RecDeleteObject(uint32_t h)
{
    g_aLog.push_back("delete bitmap " + std::to_string(h));
}
uint32_t RecClone(PDGraphicContext*, uint32_t hSrc)
{
    g_aLog.push_back("clone " + std::to_string(hSrc));
    return g_nNextClone++;
}
int RecDisplay(PDGraphicContext* pGC, PDGraphicContext* pMemoryGC, uint32_t hBitmap, PDRect* pRect, int32_t nMargin,
               void*, uint32_t)
{
    g_aCopies.push_back({"display", *pGC, Selected(*pGC), pMemoryGC ? *pMemoryGC : 0, hBitmap, pRect != nullptr,
                         pRect ? *pRect : tagPDRect{}, nMargin});
    return 1;
}
int RecCopy(PDGraphicContext* pDestGC, uint32_t hDest, PDGraphicContext* pSrcGC, uint32_t hSrc, PDRect* pRect,
            int32_t nMargin)
{
    g_aCopies.push_back({"copy", *pDestGC, hDest, pSrcGC ? *pSrcGC : 0, hSrc, pRect != nullptr,
                         pRect ? *pRect : tagPDRect{}, nMargin});
    return 1;
}

constexpr PDAnimBitmapOps kRecordingOps = {RecSelect, RecDeleteGC, RecDeleteObject, RecClone, RecDisplay, RecCopy};

// The application of the page view: its contexts and the annotations.
class PDComposeApp : public PDAppDouble {
public:
    HDC CreateGC(void*) override
    {
        g_aLog.push_back("screen gc");
        return kScreen;
    }
    HDC CreateMemoryGC(void*) override
    {
        g_aLog.push_back("memory gc " + std::to_string(m_nNext));
        return m_nNext++;
    }
    void ReleaseGC(void*, HDC* h) override { g_aLog.push_back("release " + std::to_string(*h)); }
    void PrepareGC(void*, HDC* h) override { g_aLog.push_back("prepare " + std::to_string(*h)); }
    void DrawAnnotation(void*, HDC* h) override { g_aLog.push_back("annotations " + std::to_string(*h)); }
    uint32_t CreateSnapShot(void*) override
    {
        g_aLog.push_back("snapshot");
        return 0;
    }

private:
    HDC m_nNext = 101;
};

// A page group that records how the frames draw it.
class PDComposeGroup : public FakeGroup, public IPDAnimDrawing {
public:
    PDComposeGroup(const char* lpszName, uint16_t nZ, bool bTransparent = false, tagPDRect rc = {0, 0, 10, 10})
        : FakeGroup(nZ, 0, 0, 0, false, nZ), m_strName(lpszName), m_rc(rc)
    {
        m_transparent = bTransparent;
    }
    using FakeGroup::Draw;
    void DrawXP(PDGraphicContext* pGC, uint8_t bForceShow, uint8_t bCrudeShow, PDAnimObject* p, CPDWbPage*) override
    {
        std::string s = m_strName + (p ? " part " + std::to_string(p->nParagraphIndex) : " whole");
        if (bForceShow || bCrudeShow)
            s += " forced";
        g_aLog.push_back(s + " @" + std::to_string(*pGC));
    }
    void DrawXP(PDGraphicContext* pGC, uint8_t, PDAnimObject*, const std::vector<PDAnimObject*>&, CPDWbPage*) override
    {
        g_aLog.push_back(m_strName + " static @" + std::to_string(*pGC));
    }
    bool HasTransparencyFill() const override { return m_transparent; }
    PDRect GetCurDrawingRectXP(uint8_t) override { return m_rc; }
    PDAnimObject Part(int32_t nParagraph) { return {static_cast<CPDIDObject*>(this), nParagraph, -1, -1, -1}; }

private:
    std::string m_strName;
    tagPDRect m_rc;
};

// The timeline's own frames with a timer that is never due.
class PDForwardingDisplay : public IPDAnimDisplay {
public:
    uint32_t CreateTimer(void*, uint32_t nIDEvent, uint32_t, void*) override { return nIDEvent; }
    uint32_t DeleteTimer(void*, uint32_t) override { return 1; }
};

std::vector<std::string> Drawn()
{
    std::vector<std::string> a;
    for (const std::string& s : g_aLog)
        if (s.find(" @") != std::string::npos)
            a.push_back(s);
    return a;
}

class PDCompose : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_aCopies.clear();
        g_aLog.clear();
        g_aSelected.clear();
        g_nNextClone = 701;
        m_app.m_pObjectMakers = &m_makers;
        m_page.Doc().SetApp(&m_app);
        PDGlobal::SetApp(&m_app);
        CPDTimeLine::SetBitmapOps(&kRecordingOps);
        m_timeline.SetAnimDisplay(&m_display);
        m_page.Doc().AddView(&m_view);
        m_timeline.SetPDWbPage(m_page.Page());
    }
    void TearDown() override
    {
        // A test that returned early may leave the document shown.
        m_app.m_pActiveDoc = nullptr;
        m_timeline.FinishAnimation();
        m_page.Doc().RemoveView(&m_view);
        CPDTimeLine::SetBitmapOps(nullptr);
        PDGlobal::SetApp(nullptr);
    }
    void Backgrounds()
    {
        // As the page makes its real background: that marks the first
        // group above it (the page's lowest is the background).
        m_page.Page()->DrawRealBackground(nullptr, 0);
        m_timeline.SetRealBackgroundBitmap(kRealBackground);
        m_timeline.SetBackgroundBitmapForZP(kWorkingBackground);
    }
    void Groups(std::vector<PDComposeGroup*> a)
    {
        m_timeline.InitializeDrawingObjects(std::vector<IPDPageShapeGroup*>(a.begin(), a.end()));
    }

    PDComposeApp m_app;
    CPDAnimObjectMakers m_makers;
    PDTypedView m_view{PD_VIEW_WB};
    PDAnimPage m_page;
    PDForwardingDisplay m_display;
    CPDTimeLine m_timeline;
};

}  // namespace

TEST_F(PDCompose, ContextsComeFromTheViewAndGoBack)
{
    Backgrounds();
    m_timeline.PrepareAnimation();
    const PDGraphicContext hOffscreen = *m_timeline.GetOffscreenGC();
    EXPECT_TRUE(m_timeline.IsAnimationPrepared());
    EXPECT_EQ(hOffscreen, 102u) << "background, then off-screen context";
    EXPECT_EQ(g_aLog, (std::vector<std::string>{"memory gc 101", "prepare 101", "memory gc 102", "prepare 102",
                                                "clone 600", "select 102 701", "screen gc", "memory gc 103",
                                                "prepare 103", "clone 600"}));
    g_aLog.clear();
    m_timeline.PrepareAnimation();
    EXPECT_EQ(*m_timeline.GetOffscreenGC(), 102u);
    EXPECT_TRUE(g_aLog.empty()) << "prepared once";

    m_timeline.FinishAnimation();
    EXPECT_FALSE(m_timeline.IsAnimationPrepared());
    EXPECT_EQ(g_aLog, (std::vector<std::string>{"delete gc 101", "select 102 0", "delete gc 102", "delete bitmap 701",
                                                "release 900", "delete gc 103", "delete bitmap 702"}));
    g_aLog.clear();
    m_timeline.FinishAnimation();
    EXPECT_TRUE(g_aLog.empty()) << "nothing left to release";

    // The view gone (the page left, the window closed): the memory contexts
    // and bitmaps are released all the same; the window's context is the
    // view's to release.
    m_timeline.PrepareAnimation();
    ASSERT_TRUE(m_timeline.IsAnimationPrepared());
    m_page.Doc().RemoveView(&m_view);
    g_aLog.clear();
    m_timeline.FinishAnimation();
    EXPECT_FALSE(m_timeline.IsAnimationPrepared());
    EXPECT_EQ(g_aLog, (std::vector<std::string>{"delete gc 104", "select 105 0", "delete gc 105", "delete bitmap 703",
                                                "delete gc 106", "delete bitmap 704"}));
    m_page.Doc().AddView(&m_view);
}

// A working background that arrives makes the contexts even without a
// view's display; finishing (as freezing does) releases them again.
TEST_F(PDCompose, WithoutADisplayFinishingReleasesWhatTheBackgroundMade)
{
    m_timeline.SetAnimDisplay(nullptr);
    m_timeline.SetRealBackgroundBitmap(kRealBackground);
    m_timeline.SetBackgroundBitmap(kWorkingBackground, 0);
    ASSERT_TRUE(m_timeline.IsAnimationPrepared());
    g_aLog.clear();
    m_timeline.FreezeAnimation(1);
    EXPECT_FALSE(m_timeline.IsAnimationPrepared());
    EXPECT_EQ(g_aLog, (std::vector<std::string>{"delete gc 101", "select 102 0", "delete gc 102", "delete bitmap 701",
                                                "release 900", "delete gc 103", "delete bitmap 702"}));
}

// With or without a view's timer the timeline makes what is missing: a
// preparation before the working background arrived makes the rest once it
// is there; the timeline composes, rebuilds and snapshots itself.
TEST_F(PDCompose, PreparationMakesWhatIsMissingAndComposesWithoutADisplay)
{
    for (bool bDisplay : {true, false}) {
        SCOPED_TRACE(bDisplay);
        CPDTimeLine t(m_page.Page());
        t.SetAnimDisplay(bDisplay ? &m_display : nullptr);
        t.SetRealBackgroundBitmap(kRealBackground);
        t.PrepareAnimation();
        EXPECT_FALSE(t.IsAnimationPrepared()) << "no working background to clone";
        t.SetBackgroundBitmapForZP(kWorkingBackground);
        t.PrepareAnimation();
        EXPECT_TRUE(t.IsAnimationPrepared());
        const struct {
            const char* name;
            void (*run)(CPDTimeLine&);
            int nLeft;
        } kSteps[] = {
            {"Animate", [](CPDTimeLine& o) { o.Animate(); }, 0},
            {"UpdateDirty", [](CPDTimeLine& o) { o.UpdateDirty(); }, 0},
            {"RestoreDisplay", [](CPDTimeLine& o) { o.RestoreDisplay(); }, 0},
            {"RebuildBackground", [](CPDTimeLine& o) { o.RebuildBackground(); }, 1},
        };
        const tagPDRect r = {0, 0, 100, 100};
        for (const auto& c : kSteps) {
            SCOPED_TRACE(c.name);
            t.FreeDirtyRects();
            t.AddOneDirtyRect(&r);
            g_aCopies.clear();
            c.run(t);
            EXPECT_FALSE(g_aCopies.empty());
            EXPECT_EQ(t.GetDirtyRectCount(), c.nLeft);
        }
        g_aLog.clear();
        t.UpdateSnapshot();
        EXPECT_FALSE(g_aLog.empty()) << "the page's snapshot made on the view";
        t.FinishAnimation();
        EXPECT_FALSE(t.IsAnimationPrepared());
    }
}

TEST_F(PDCompose, NothingIsMadeWithoutViewOrBackground)
{
    m_page.Doc().RemoveView(&m_view);
    Backgrounds();
    m_timeline.PrepareAnimation();
    EXPECT_EQ(*m_timeline.GetOffscreenGC(), 0u);
    EXPECT_TRUE(g_aLog.empty());
    m_page.Doc().AddView(&m_view);

    // Without a working background the frame bitmaps cannot be cloned.
    CPDTimeLine t(m_page.Page());
    t.SetAnimDisplay(&m_display);
    t.SetRealBackgroundBitmap(kRealBackground);
    t.PrepareAnimation();
    EXPECT_FALSE(t.IsAnimationPrepared());
    const tagPDRect r = {0, 0, 100, 100};
    t.AddOneDirtyRect(&r);
    g_aCopies.clear();
    t.Animate();
    t.UpdateDirty();
    t.RestoreDisplay();
    EXPECT_TRUE(g_aCopies.empty()) << "no frame without both backgrounds";
    EXPECT_EQ(t.GetDirtyRectCount(), 1) << "the rectangle waits for a frame that can be composed";
    // Without a frame bitmap a bitmap lent to the off-screen context is still taken back.
    ASSERT_NE(*t.GetOffscreenGC(), 0u);
    t.RestoreOffScreeBitMap(777);
    ASSERT_EQ(Selected(*t.GetOffscreenGC()), 777u);
    EXPECT_EQ(t.ExtractOffScreeBitMap(), 0u);
    EXPECT_NE(Selected(*t.GetOffscreenGC()), 777u);
    t.FinishAnimation();
}

// The contexts are lent, annotated and given back by the module's viewer
// application, whichever application the document holds.
TEST_F(PDCompose, TheModulesApplicationLendsTheContexts)
{
    Backgrounds();
    PDAppDouble other;  // lends nothing
    const std::vector<std::string> kLent = {"memory gc 101", "prepare 101", "memory gc 102", "prepare 102",
                                            "clone 600",     "select 102 701", "screen gc",   "memory gc 103",
                                            "prepare 103",   "clone 600",     "annotations 102", "delete gc 101",
                                            "select 102 0",  "delete gc 102", "delete bitmap 701", "release 900",
                                            "delete gc 103", "delete bitmap 702"};
    // The document holds none, another application, or the one that lends.
    enum { kNone, kOther, kLender };
    const struct {
        const char* name;
        int nDocApp;
        bool bModuleApp;
    } kCases[] = {
        {"the document holds none", kNone, true},
        {"the document holds another", kOther, true},
        {"no module's application", kLender, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PDComposeApp lender;
        IPDApp* const pDocApp[] = {nullptr, &other, &lender};
        m_page.Doc().SetApp(pDocApp[c.nDocApp]);
        PDGlobal::SetApp(c.bModuleApp ? &lender : nullptr);
        g_aLog.clear();
        g_nNextClone = 701;
        {
            CPDTimeLine t(m_page.Page());
            t.SetRealBackgroundBitmap(kRealBackground);
            t.SetBackgroundBitmapForZP(kWorkingBackground);
            t.PrepareAnimation();
            EXPECT_EQ(t.IsAnimationPrepared(), c.bModuleApp);
            t.DrawAnnotation();
            t.FinishAnimation();
        }
        EXPECT_EQ(g_aLog, c.bModuleApp ? kLent : std::vector<std::string>());
    }
    m_page.Doc().SetApp(&m_app);
    PDGlobal::SetApp(&m_app);
}

// Up to nine rectangles are copied one by one as given, background to
// frame and frame to window, 4 pixels wider; a tenth merges them into the
// disjoint rectangles of their union.
TEST_F(PDCompose, FramesCopyTheDirtyRectangles)
{
    Backgrounds();
    m_timeline.PrepareAnimation();
    std::vector<tagPDRect> given;
    for (int i = 0; i < 9; ++i)
        given.push_back({i * 30, i * 20, i * 30 + 50, i * 20 + 45});
    for (const tagPDRect& r : given)
        m_timeline.AddOneDirtyRect(&r);
    g_aLog.clear();
    m_timeline.Animate();
    ASSERT_EQ(g_aCopies.size(), 18u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const PDCopy& a = g_aCopies[i];
        EXPECT_EQ(a.op, "copy");
        EXPECT_EQ(std::vector<uint32_t>({a.nDestGC, a.nDestBitmap, a.nSrcGC, a.nSrcBitmap}),
                  std::vector<uint32_t>({102, 701, 101, kWorkingBackground}));
        const PDCopy& b = g_aCopies[9 + i];
        EXPECT_EQ(b.op, "display");
        EXPECT_EQ(std::vector<uint32_t>({b.nDestGC, b.nSrcGC, b.nSrcBitmap}), std::vector<uint32_t>({kScreen, 102, 701}));
        for (const PDCopy* c : {&a, &b}) {
            EXPECT_TRUE(c->bRect);
            EXPECT_EQ(c->nMargin, 4);
            EXPECT_EQ(std::vector<int>({c->rc.left, c->rc.top, c->rc.right, c->rc.bottom}),
                      std::vector<int>({given[i].left, given[i].top, given[i].right, given[i].bottom}));
        }
    }
    EXPECT_EQ(g_aLog, (std::vector<std::string>{"annotations 102"})) << "annotations between the two copies";
    EXPECT_EQ(m_timeline.GetDirtyRectCount(), 0);

    given.push_back({400, 400, 420, 410});
    for (const tagPDRect& r : given)
        m_timeline.AddOneDirtyRect(&r);
    g_aCopies.clear();
    m_timeline.Animate();
    ASSERT_FALSE(g_aCopies.empty());
    ASSERT_EQ(g_aCopies.size() % 2, 0u);
    const size_t n = g_aCopies.size() / 2;
    EXPECT_LT(n, 30u);
    const std::set<std::pair<int, int>> want = PDCoveredCells(given);
    std::vector<tagPDRect> merged;
    for (size_t i = 0; i < n; ++i) {
        merged.push_back(g_aCopies[i].rc);
        EXPECT_EQ(g_aCopies[n + i].rc.left, merged.back().left) << "the window gets the same rectangles";
    }
    size_t nCovers = 0;
    EXPECT_EQ(PDCoveredCells(merged, &nCovers), want);
    EXPECT_EQ(nCovers, want.size()) << "merged rectangles overlap";

    g_aCopies.clear();
    m_timeline.Animate();
    EXPECT_TRUE(g_aCopies.empty()) << "no dirty rectangle, no frame";

    g_aLog.clear();
    m_timeline.UpdateSnapshot();
    EXPECT_EQ(g_aLog, (std::vector<std::string>{"snapshot"})) << "made again on the view";
}

TEST_F(PDCompose, SingleCopiesAndTheirDirections)
{
    Backgrounds();
    m_timeline.PrepareAnimation();
    const tagPDRect r = {10, 20, 30, 40};
    const tagPDRect listed = {50, 60, 70, 80};
    m_timeline.AddOneDirtyRect(&listed);
    struct Case {
        const char* name;
        void (CPDTimeLine::*copy)(const tagPDRect*);
        const char* op;
        uint32_t nDestGC, nDestBitmap, nSrcGC, nSrcBitmap;
        int32_t nListMargin;
    } const kCases[] = {
        {"background to frame", &CPDTimeLine::UpdateOffscreenFromBackground, "copy", 102, 701, 101, kWorkingBackground, 4},
        {"frame to background", &CPDTimeLine::UpdateBackgroundFromOffscreen, "copy", 101, kWorkingBackground, 102, 701, 4},
        {"frame to window", &CPDTimeLine::UpdateScreenFromOffscreen, "display", kScreen, 0, 102, 701, 4},
        {"background to window", &CPDTimeLine::UpdateScreenFromBackground, "display", kScreen, 0, 101,
         kWorkingBackground, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_aCopies.clear();
        (m_timeline.*c.copy)(&r);
        (m_timeline.*c.copy)(nullptr);
        ASSERT_EQ(g_aCopies.size(), 2u);
        for (const PDCopy& k : g_aCopies) {
            EXPECT_EQ(k.op, c.op);
            EXPECT_EQ(std::vector<uint32_t>({k.nDestGC, k.nSrcGC, k.nSrcBitmap}),
                      std::vector<uint32_t>({c.nDestGC, c.nSrcGC, c.nSrcBitmap}));
            if (k.op == "copy") {
                EXPECT_EQ(k.nDestBitmap, c.nDestBitmap);
            }
        }
        EXPECT_EQ(g_aCopies[0].rc.left, 10);
        EXPECT_EQ(g_aCopies[0].nMargin, 0) << "a given rectangle has no margin";
        EXPECT_EQ(g_aCopies[1].rc.left, 50);
        EXPECT_EQ(g_aCopies[1].nMargin, c.nListMargin);
    }
}

// Groups from index 1 up: the background never, below the lowest animated
// part not at all; an animated group draws its parts in z-order with its
// other parts under paragraphs or over a whole shape; above, transparent
// groups always, others only where a dirty rectangle meets them.
TEST_F(PDCompose, AnimatedPartsAndTheGroupsAboveThem)
{
    PDComposeGroup bg("bg", 0), low("low", 1), text("text", 2), shape("shape", 3), glass("glass", 4, true),
        near("near", 5, false, {100, 100, 200, 200}), far("far", 6, false, {3000, 3000, 3100, 3100});
    Groups({&bg, &low, &text, &shape, &glass, &near, &far});
    PDAnimObject p1 = text.Part(1), p0 = text.Part(0), whole = shape.Part(PD_ANIM_WHOLE_GROUP);
    m_timeline.AddOneAnimObject(&whole);
    m_timeline.AddOneAnimObject(&p1);
    m_timeline.AddOneAnimObject(&p0);
    const tagPDRect r = {150, 150, 160, 160};
    m_timeline.AddOneDirtyRect(&r);
    Backgrounds();
    m_timeline.PrepareAnimation();
    g_aLog.clear();
    m_timeline.DrawAllAnimObjects();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"text static @102", "text part 1 @102", "text part 0 @102",
                                                 "shape part -1 @102", "shape static @102", "glass whole @102",
                                                 "near whole @102"}));

    // A text-only target leaves nothing of its group to draw over it.
    m_timeline.RemoveOneAnimObject(&whole);
    PDAnimObject textOnly = shape.Part(PD_ANIM_TEXT_ONLY);
    m_timeline.AddOneAnimObject(&textOnly);
    g_aLog.clear();
    m_timeline.DrawAllAnimObjects();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"text static @102", "text part 1 @102", "text part 0 @102",
                                                 "shape part -3 @102", "glass whole @102", "near whole @102"}));

    // A missing group keeps its place: the one after it is no lowest group.
    Groups({nullptr, &text, &shape});
    EXPECT_EQ(m_timeline.GetDrawingObjectCount(), 3);
    g_aLog.clear();
    m_timeline.DrawAllAnimObjects();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"text static @102", "text part 1 @102", "text part 0 @102",
                                                 "shape part -3 @102"}));
}

// The working background: the real one, then every group from the first
// above the real background without its animated parts, leaving out
// transparent groups from the lowest animated part up; copied over the
// page.
TEST_F(PDCompose, RebuildLeavesTransparentGroupsToTheFrames)
{
    PDComposeGroup bg("bg", 0), glassBelow("glass below", 1, true), anim("anim", 2, true), plain("plain", 3),
        glassAbove("glass above", 4, true);
    Groups({&bg, &glassBelow, &anim, &plain, &glassAbove});
    Backgrounds();
    m_timeline.PrepareAnimation();
    g_aLog.clear();
    g_aCopies.clear();
    m_timeline.RebuildWorkingBackground();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"glass below static @103", "anim static @103", "plain static @103",
                                                 "glass above static @103"}))
        << "nothing animates: every group";
    ASSERT_EQ(g_aCopies.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>({g_aCopies[0].nDestGC, g_aCopies[0].nDestBitmap, g_aCopies[0].nSrcBitmap}),
              std::vector<uint32_t>({103, 702, kRealBackground}));
    EXPECT_FALSE(g_aCopies[0].bRect) << "the whole real background";
    const tagPDRect page = m_page.Page()->GetPageRect();
    EXPECT_EQ(std::vector<uint32_t>({g_aCopies[1].nDestGC, g_aCopies[1].nDestBitmap, g_aCopies[1].nSrcGC,
                                     g_aCopies[1].nSrcBitmap}),
              std::vector<uint32_t>({101, kWorkingBackground, 103, 702}));
    EXPECT_EQ(std::vector<int>({g_aCopies[1].rc.right, g_aCopies[1].rc.bottom}),
              std::vector<int>({page.right, page.bottom}));
    EXPECT_EQ(Selected(103), 0u) << "the temporary context gets its bitmap back";

    PDAnimObject part = anim.Part(PD_ANIM_WHOLE_GROUP);
    m_timeline.AddOneAnimObject(&part);
    g_aLog.clear();
    m_timeline.RebuildWorkingBackground();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"glass below static @103", "plain static @103"}));

    m_timeline.SetRealBackgroundBitmap(0);
    g_aLog.clear();
    m_timeline.RebuildWorkingBackground();
    EXPECT_TRUE(Drawn().empty()) << "nothing without the real background";
}

// A frame after the background changed: rebuilt, copied, annotated; while
// parts animate the rectangles wait for the next frame.
TEST_F(PDCompose, UpdateDirtyAndRestoreDisplay)
{
    PDComposeGroup bg("bg", 0), a("a", 1);
    Groups({&bg, &a});
    Backgrounds();
    m_timeline.PrepareAnimation();
    const tagPDRect r = {0, 0, 40, 40};
    m_timeline.AddOneDirtyRect(&r);
    g_aLog.clear();
    g_aCopies.clear();
    m_timeline.UpdateDirty();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a static @103"}));
    ASSERT_EQ(g_aCopies.size(), 4u) << "rebuild (2), background to frame, frame to window";
    EXPECT_EQ(g_aCopies[3].nDestGC, kScreen);
    EXPECT_EQ(m_timeline.GetDirtyRectCount(), 0);

    PDAnimObject part = a.Part(PD_ANIM_WHOLE_GROUP);
    m_timeline.AddOneAnimObject(&part);
    m_timeline.AddOneDirtyRect(&r);
    g_aCopies.clear();
    m_timeline.UpdateDirty();
    EXPECT_EQ(g_aCopies.size(), 2u) << "only the rebuild";
    EXPECT_EQ(m_timeline.GetDirtyRectCount(), 1) << "kept for the next frame";
    g_aCopies.clear();
    g_aLog.clear();
    m_timeline.RestoreDisplay();
    EXPECT_EQ(g_aCopies.size(), 4u);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"a static @103"})) << "no animated part: only the background";
    EXPECT_EQ(m_timeline.GetDirtyRectCount(), 0);
}

// The timeline keeps no snapshot of its own: each of its snapshot steps
// answers true and touches neither the frames, the dirty rectangles nor the
// page's snapshot.
TEST_F(PDCompose, SnapshotStepsOfTheTimelineDoNothing)
{
    Backgrounds();
    m_timeline.PrepareAnimation();
    const tagPDRect r = {0, 0, 40, 40};
    m_timeline.AddOneDirtyRect(&r);
    g_aLog.clear();
    g_aCopies.clear();
    struct Case {
        const char* name;
        bool (*run)(CPDTimeLine&, const tagPDRect*);
    } const kCases[] = {
        {"InitializeSnapshot", [](CPDTimeLine& t, const tagPDRect*) { return t.InitializeSnapshot(); }},
        {"BuildSnapshot", [](CPDTimeLine& t, const tagPDRect*) { return t.BuildSnapshot(3); }},
        {"SnapshotCaptureStart", [](CPDTimeLine& t, const tagPDRect*) { return t.SnapshotCaptureStart(); }},
        {"DestroySnapshot", [](CPDTimeLine& t, const tagPDRect*) { return t.DestroySnapshot(); }},
        {"SendSnapshot", [](CPDTimeLine& t, const tagPDRect*) { return t.SendSnapshot(); }},
        {"UpdateSnapshotFromOffscreen",
         [](CPDTimeLine& t, const tagPDRect* p) { return t.UpdateSnapshotFromOffscreen(p, 4); }},
        {"UpdateSnapshotFromOffscreen, every rectangle",
         [](CPDTimeLine& t, const tagPDRect*) { return t.UpdateSnapshotFromOffscreen(nullptr, 0); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.run(m_timeline, &r));
        EXPECT_TRUE(g_aLog.empty());
        EXPECT_TRUE(g_aCopies.empty());
        EXPECT_EQ(m_timeline.GetDirtyRectCount(), 1);
        EXPECT_EQ(m_page.Page()->GetCurrentSnapShot(), 0u);
    }
}

// The quick-start effect player gets the engine's timeline: it composes
// through the same contexts and copies.
TEST_F(PDCompose, EffectPlayerTimeLine)
{
    CPDShapeEffect effect;
    ASSERT_TRUE(effect.Startup(m_page.Page()));
    IPDEffectTimeLine* t = effect.GetTimeLine();
    ASSERT_NE(t, nullptr);
    t->SetRealBackgroundBitmap(kRealBackground);
    t->SetBackgroundBitmapForZP(kWorkingBackground);
    t->PrepareAnimation();
    t->AddOneDirtyRect({10, 10, 50, 50});
    g_aCopies.clear();
    t->UpdateOffscreenFromBackground();
    t->UpdateScreenFromOffscreen();
    ASSERT_EQ(g_aCopies.size(), 2u);
    EXPECT_EQ(g_aCopies[0].nSrcBitmap, kWorkingBackground);
    EXPECT_EQ(g_aCopies[1].nDestGC, kScreen);
    EXPECT_EQ(g_aCopies[1].rc.right, 50);
    g_aLog.clear();
    effect.Shutdown();
    EXPECT_NE(std::find(g_aLog.begin(), g_aLog.end(), "release 900"), g_aLog.end()) << "its contexts go back";
}

// A control effect on a page that animates draws over the frame the page's
// timeline shows, not over the page's older snapshot: the frame leaves the
// timeline's off-screen context while the effect clones it, draws it again
// and writes the result into it, then goes back in, and the timeline's
// working background is made again. Without a frame, or when the drawing
// does not happen, the page's snapshot is used and nothing stays lent.
TEST_F(PDCompose, ControlEffectDrawsOverTheAnimatingFrame)
{
    constexpr uint32_t kSnapshot = 800, kFrame = 701;
    CPDWbPage* pPage = m_page.Page();
    pPage->m_hCurrentSnapShotBitmap = kSnapshot;
    CPDShapeGroup group;
    auto firstLine = [](const std::string& line) {
        return size_t(std::find(g_aLog.begin(), g_aLog.end(), line) - g_aLog.begin());
    };
    struct Case {
        const char* name;
        bool bPageTimeLine;
        bool bFrame;
        bool bShown;  // the page's document is the one shown
        uint32_t nBackground;
    } const kCases[] = {
        {"animating page", true, true, true, kFrame},
        {"timeline without a frame", true, false, true, kSnapshot},
        {"page without a timeline", false, false, true, kSnapshot},
        {"no document shown", true, true, false, kFrame},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PDLentTimeLine lent(pPage, c.bPageTimeLine ? &m_timeline : nullptr);
        m_timeline.SetRealBackgroundBitmap(kRealBackground);
        m_timeline.SetBackgroundBitmapForZP(c.bFrame ? kWorkingBackground : 0);
        g_nNextClone = kFrame;
        m_timeline.PrepareAnimation();
        const PDGraphicContext hPageOffscreen = *m_timeline.GetOffscreenGC();
        ASSERT_EQ(c.bFrame ? kFrame : 0u, Selected(hPageOffscreen));
        m_app.m_pActiveDoc = c.bShown ? &m_page.Doc() : nullptr;
        {
            CPDShapeEffect effect;
            ASSERT_TRUE(effect.Startup(pPage));
            effect.SetRealBackgroundBitmap(kRealBackground);
            g_aLog.clear();
            g_aCopies.clear();
            effect.OnShapeEffect(&group, PD_SHAPE_EFECT_TYPE_MOUSEOVER_I, 1, 0);

            const size_t nClone = firstLine("clone " + std::to_string(c.nBackground));
            ASSERT_LT(nClone, g_aLog.size()) << "the effect's frame is a copy of what the window shows";
            const std::string gc = "select " + std::to_string(hPageOffscreen);
            if (c.bPageTimeLine && c.bFrame) {
                EXPECT_LT(firstLine(gc + " 0"), nClone) << "the frame left the page's context first";
                EXPECT_LT(nClone, firstLine(gc + " 701")) << "and came back after";
            }
            EXPECT_EQ(c.bFrame ? kFrame : 0u, Selected(hPageOffscreen)) << "nothing stays lent";
            bool bIntoFrame = false, bIntoSnapshot = false, bPageRebuilt = false;
            for (const PDCopy& k : g_aCopies) {
                bIntoFrame = bIntoFrame || k.nDestBitmap == kFrame;
                bIntoSnapshot = bIntoSnapshot || k.nDestBitmap == kSnapshot;
                bPageRebuilt = bPageRebuilt || k.nDestBitmap == kWorkingBackground;
            }
            EXPECT_EQ(c.bShown && c.nBackground == kFrame, bIntoFrame) << "the effect's picture lands in the frame";
            EXPECT_EQ(c.bShown && c.nBackground == kSnapshot, bIntoSnapshot);
            EXPECT_EQ(c.bShown && c.bPageTimeLine && c.bFrame, bPageRebuilt)
                << "the page's working background made again";
        }
        m_app.m_pActiveDoc = nullptr;
        m_timeline.FinishAnimation();
        g_aSelected.clear();
    }
    pPage->m_hCurrentSnapShotBitmap = 0;
}

// A page under a timeline lists its groups from its tables in z-order and
// hands the list to the timeline while animations show.
TEST_F(PDCompose, ThePageGivesItsGroupsToItsTimeline)
{
    CPDWbPage* pPage = m_page.Page();
    auto* pTimeLine = new CPDTimeLine(pPage);
    pPage->m_pCPDTimeLine = pTimeLine;
    CPDObjectTable* pTable = pPage->NewObjectTable(PD_OBJSET_SHAPEGROUP);
    std::vector<FakeGroup*> groups = {new FakeGroup(1, 0, 0, 0, false, 30), new FakeGroup(2, 0, 0, 0, false, 10),
                                      new FakeGroup(3, 0, 0, 0, false, 20)};
    for (FakeGroup* g : groups)
        pTable->AddObject(g);
    ASSERT_TRUE(pPage->AddObjectTable(pTable));
    m_page.Doc().m_bEnableAnimation = 1;
    pPage->InitializeShapeGroupXP();
    ASSERT_EQ(pPage->GetShapeGroupList().size(), 3u);
    EXPECT_EQ(pPage->GetShapeGroupList()[0], groups[1]) << "ascending z-order";
    EXPECT_EQ(pPage->GetShapeGroupList()[2], groups[0]);
    EXPECT_EQ(pTimeLine->GetDrawingObjectCount(), 3);

    {
        CPDTimeLine other(pPage);
        const PDLentTimeLine lent(pPage, &other);
        m_page.Doc().m_bEnableAnimation = 0;
        pPage->InitializeShapeGroupXP();
        EXPECT_EQ(pPage->GetShapeGroupList().size(), 3u);
        EXPECT_EQ(other.GetDrawingObjectCount(), 0) << "animations hidden: the timeline gets nothing";
    }
    pPage->m_pCPDTimeLine = pTimeLine;
}
