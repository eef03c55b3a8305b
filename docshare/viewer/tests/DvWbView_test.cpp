// The page view on a private Xvfb (depth 24, 96 dpi) with a fake clock: full
// paints and the frames they send, repaints served from the snapshot,
// deferred paints coalesced, the tick that only polls, the view origin,
// page images too large to make, and slide animation frames on its timer.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/common/tests/PDTraceTestSupport.h"
#include "docshare/anim/PDAnimRecords.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/viewer/tests/DvX11Fixture.h"
#include "docshare/gdi/tests/XFrameSinkDouble.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/model/tests/PDPageShapesFixture.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvLiveClient.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvTextTool.h"
#include "docshare/viewer/DvWbView.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestVtableSlots.h"
#include "docshare/viewer/tests/DvOnePageDocument.h"
#include "docshare/viewer/tests/DvActionPayload.h"
#include "docshare/model/PDObjectFactory.h"

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

uint32_t g_nNow = 1000;
uint32_t FakeTick() { return g_nNow; }

// The frames the output sends: the colour of one pixel of each.
std::vector<uint32_t> g_frames;
int g_nProbeX = 0, g_nProbeY = 0;

void OnFrame(const uint8_t* buffer, int stride, int, int, int)
{
    if (!buffer)
        return;
    const uint8_t* p = buffer + size_t(g_nProbeY) * size_t(stride) + size_t(g_nProbeX) * 4;
    g_frames.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

// The screen-video notices (99999999) the frame output got: their values.
std::vector<int> g_screenVideo;
void OnOutputNotice(int code, int size, uint8_t*)
{
    if (code == XUI_NOTICE_SCREEN_VIDEO)
        g_screenVideo.push_back(size);
}

// The view-information notices (1281): their six values; the codes of
// every user-interface change with their u32 payloads.
std::vector<std::vector<uint32_t>> g_viewInfo;
std::vector<std::pair<int, std::vector<uint32_t>>> g_ui;

void OnUi(int code, int length, uint8_t* data)
{
    std::vector<uint32_t> payload;
    for (int i = 0; data && i + 4 <= length; i += 4)
        payload.push_back(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                          uint32_t(data[i + 3]) << 24);
    g_ui.push_back({code, payload});
    if (code != 1281 || length != 24 || !data)
        return;
    std::vector<uint32_t> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 | uint32_t(data[4 * i + 2]) << 16 |
                    uint32_t(data[4 * i + 3]) << 24);
    g_viewInfo.push_back(v);
}

class DvWbViewTest : public DvX11Fixture24 {
protected:
    void SetUp() override
    {
        DvX11Fixture24::SetUp();
        if (HasFatalFailure())
            return;
        XAsSetTickSource(FakeTick);
        g_frames.clear();
        g_screenVideo.clear();
        g_viewInfo.clear();
        g_ui.clear();
        DvSetUiNotify(OnUi);
        g_winID = uint32_t(m_win);
        m_output.m_bAutoSave = 1;
        g_outputRGB = &m_output;

        m_page = DvAddOnePage(m_doc);
        ASSERT_NE(nullptr, m_page);
        m_page->GetPDPageHeader()->SetPageSize(100);
        SetPageFrame(4800, 3600);
        m_doc.SetCurrentPage(m_page, 0);
        m_doc.m_nCurPagePos = m_doc.m_nFocusPagePos = 0;
        m_table = m_page->NewObjectTable(PD_OBJSET_SHAPEGROUP);
        m_page->AddObjectTable(m_table);

        m_pView = new CDvWbView();
        m_pView->SetApp(&m_app);
        m_pView->InitView(m_win);
        m_doc.AddView(m_pView);
        m_pView->SetMasterDoc(&m_doc);
        m_app.m_pWbView = m_pView;
    }

    void TearDown() override
    {
        delete m_pView;
        g_outputRGB = nullptr;
        DvSetUiNotify(nullptr);
        g_winID = 0;
        XAsSetTickSource(nullptr);
        PDTestRenderer() = {};
        DvX11Fixture24::TearDown();
    }

    void SetPageFrame(uint16_t w, uint16_t h) { m_page->GetPDPageHeader()->SetPageFrame({0, 0, w, h}); }

    FakeGroup* Group(DWORD id, PDRect rc, uint32_t fill)
    {
        auto* g = new FakeGroup(id, 1, 0, 0, false, 1);
        g->m_bounds = rc;
        g->m_fill = fill;
        m_table->AddObject(g);
        m_page->InitializeShapeGroup();
        return g;
    }

    // The player layer's tick at the time.
    void TickAt(uint32_t t)
    {
        g_nNow = t;
        m_pView->OnPaint(0, 0, 1, 1, 0, 0, m_win, 0);
    }

    uint32_t WindowAt(int x, int y) { return Pixels(m_win, x, y, 1, 1).at(0); }

    COutputRGB m_output{kWindowWidth, kWindowHeight, 32};
    CXFrameSinkDouble m_sink{OnFrame, OnOutputNotice};
    CPDWbPage* m_page = nullptr;
    CPDObjectTable* m_table = nullptr;
    CDvWbView* m_pView = nullptr;
};

// The page view's own operations keep their order: the page-switch hooks,
// a page's zoom, an object made, a document and a page come, a sorter's
// choice, then the page position shown, the logo, the focus page and a
// mouse position, each after the one before.
TEST(DvWbViewSlots, OwnOperationsKeepTheirOrder)
{
    typedef CDvWbView V;
    const std::vector<size_t> got =
        TestSlots(&V::OnFocusPageChanged, &V::OnCurrentPageChanged, &V::OnPreFocusPageChanged,
                  &V::OnPreCurrentPageChanged, &V::OnFocusPageZoomChanged, &V::OnObjectCreate, &V::OnNewDocument,
                  &V::OnNewPage, &V::OnSlideSortNotify, &V::GetViewPagePos, &V::DrawTorvaBitmap, &V::GetFocusPage,
                  &V::MakeMouseLogicalPosition);
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i - 1] + 1, got[i]) << i;
}

TEST_F(DvWbViewTest, RealPaintSendsTwoFramesThenRepaintsComeFromTheSnapshot)
{
    FakeGroup* g = Group(0x40001, {20, 30, 60, 70}, 0xFF0000);
    g_nProbeX = 40;
    g_nProbeY = 50;
    // The output size: the application lays its pages out again and the
    // view paints at once.
    const size_t nTraced = PDTestModuleTrace().size();
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    const std::string layout = "CDvApp::OnUpdatePageLayout, dwDocID=0";
    EXPECT_NE(PDTestModuleTrace().find(OXTestHex(layout.data(), layout.size()), nTraced), std::string::npos);
    EXPECT_EQ(1u, m_pView->GetRealPaintCount());
    EXPECT_EQ(1, g->m_draws);
    // The page, then the same area from the snapshot with the annotations:
    // two frames.
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000, 0xFF0000}), g_frames);
    EXPECT_EQ(Pixel(255, 0, 0), WindowAt(40, 50));
    EXPECT_EQ(Pixel(255, 255, 255), WindowAt(100, 100));
    ASSERT_NE(0u, m_page->GetCurrentSnapShot());
    EXPECT_FALSE(m_pView->IsRealPaintDue());

    // A damaged rectangle is copied from the snapshot: no page drawing,
    // one frame.
    XClearArea(m_dpy, m_win, 0, 0, 0, 0, False);
    const tagPDRect16 rc = {30, 40, 50, 60};
    m_pView->InvalidateClient(&rc, 0);
    EXPECT_EQ(1, g->m_draws);
    EXPECT_EQ(3u, g_frames.size());
    EXPECT_EQ(Pixel(255, 0, 0), WindowAt(40, 50));
}

// A new output size drops every snapshot the application holds, the
// quick-start document's page's too (one kept would be smaller than the
// window).
TEST_F(DvWbViewTest, ResizeDropsTheQuickStartDocumentsSnapshotToo)
{
    CPDDocument zp;
    CPDWbPage* pZpPage = DvAddOnePage(zp);
    ASSERT_NE(nullptr, pZpPage);
    zp.SetCurrentPage(pZpPage, 0);
    pZpPage->SetCurrentSnapShot(uint32_t(XCreatePixmap(m_dpy, m_win, 8, 8, unsigned(DefaultDepth(m_dpy, 0)))), 0);
    ASSERT_NE(0u, pZpPage->GetCurrentSnapShot());
    CPDDoc* const pOwnZp = m_app.m_pZpDoc;
    m_app.m_pZpDoc = &zp;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    EXPECT_EQ(0u, pZpPage->GetCurrentSnapShot());
    m_app.m_pZpDoc = pOwnZp;
}

// Two page switches before a paint: the picture shown before the first
// stays the previous picture.
TEST_F(DvWbViewTest, ASecondSwitchBeforeAPaintKeepsTheFirstPreviousPicture)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    const uint32_t hShown = m_page->GetCurrentSnapShot();
    ASSERT_NE(0u, hShown);
    ASSERT_EQ(1, m_pView->SetPreviousPageSnapShot());
    EXPECT_EQ(hShown, m_pView->GetPreviousPageSnapShot());
    EXPECT_EQ(0u, m_page->GetCurrentSnapShot()) << "the view took it over";
    ASSERT_EQ(1, m_pView->SetPreviousPageSnapShot());
    EXPECT_EQ(hShown, m_pView->GetPreviousPageSnapShot());
}

// Screen video: a page whose one object table holds embedded objects, in a
// document of application type 4, is a screen-video page (flag 1, notice
// with 1); with a second table, or of another type, it is not (notice with
// 0). Either way the media banner is painted in the middle.
TEST_F(DvWbViewTest, ScreenVideoPagesAndTheMediaBanner)
{
    CPDDocumentHeader* pHeader = m_doc.GetPDDocumentHeader();
    ASSERT_NE(nullptr, pHeader);
    CPDObjectTable* pEmbedded = m_page->NewObjectTable(PD_OBJSET_EMBEDDED);
    ASSERT_NE(nullptr, pEmbedded);
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    EXPECT_EQ(0, m_pView->GetSvsFlag()) << "no embedded objects";
    const struct {
        const char* what;
        bool bSecondTable;
        uint8_t nAppType;
        int nFlag;
    } cases[] = {
        {"one table, type 4", false, 4, 1},
        {"two tables, type 4", true, 4, 0},
        {"one table, type 3", false, 3, 0},
    };
    for (const auto& c : cases) {
        m_page->RemoveAllObjectTables();
        m_page->AddObjectTable(pEmbedded);
        if (c.bSecondTable)
            m_page->AddObjectTable(m_table);
        pHeader->SetDocAppType(c.nAppType);
        g_screenVideo.clear();
        m_pView->InvalidateSnapShot();
        m_pView->InvalidateClient(nullptr, 1);
        EXPECT_EQ(c.nFlag, m_pView->GetSvsFlag()) << c.what;
        EXPECT_EQ(c.nFlag, m_pView->IsSvsScreen()) << c.what;
        ASSERT_FALSE(g_screenVideo.empty()) << c.what;
        EXPECT_EQ(c.nFlag, g_screenVideo.back()) << c.what;
        // The banner's blue title, 110 pixels high in all, centred.
        EXPECT_EQ(Pixel(0, 0, 255), WindowAt(kWindowWidth / 2, kWindowHeight / 2 - 50)) << c.what;
        EXPECT_EQ(Pixel(255, 255, 255), WindowAt(2, 2)) << c.what;
    }
    m_page->RemoveAllObjectTables();
    m_page->AddObjectTable(m_table);
    delete pEmbedded;
}

TEST_F(DvWbViewTest, RequestsWithoutSnapshotCollapseIntoOnePaintAfterTheLast)
{
    FakeGroup* g = Group(0x40001, {0, 0, 10, 10}, 0x0000FF);
    m_pView->SetNewWindow(m_win);
    // Sized without a document shown yet, so nothing painted.
    m_pView->m_pMasterDoc = nullptr;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    m_pView->m_pMasterDoc = &m_doc;
    ASSERT_EQ(0u, m_pView->GetRealPaintCount());

    const uint32_t t0 = 50000;
    for (uint32_t i = 0; i < 3; ++i) {
        TickAt(t0 + 200 * i);
        m_pView->InvalidateClient(nullptr, 0);
        EXPECT_TRUE(m_pView->IsRealPaintDeferred());
    }
    const uint32_t last = t0 + 400;
    // Ticks up to 500 ms after the last request only poll the timers.
    for (uint32_t t = last; t <= last + 500; t += 10)
        TickAt(t);
    EXPECT_EQ(0u, m_pView->GetRealPaintCount());
    EXPECT_EQ(0, g->m_draws);
    EXPECT_TRUE(g_frames.empty());
    TickAt(last + 501);
    EXPECT_EQ(1u, m_pView->GetRealPaintCount());
    EXPECT_EQ(1, g->m_draws);
    EXPECT_EQ(2u, g_frames.size());
    EXPECT_FALSE(m_pView->IsRealPaintDeferred());
    // Later ticks paint nothing more.
    for (uint32_t t = last + 510; t <= last + 3000; t += 10)
        TickAt(t);
    EXPECT_EQ(1u, m_pView->GetRealPaintCount());
    EXPECT_EQ(2u, g_frames.size());
}

TEST_F(DvWbViewTest, PagesLargerAndSmallerThanTheWindow)
{
    struct Case {
        const char* name;
        uint16_t w, h;
        int32_t orgX, orgY;  // twips
        int x, y;            // window pixel looked at
        uint32_t rgb;        // its colour
    } const cases[] = {
        // 320 x 240 window; the group covers page pixels 100..150.
        {"page smaller: white right of it", 3000, 3600, 0, 0, 250, 20, 0xFFFFFF},
        {"page smaller: white below it", 4800, 1500, 0, 0, 20, 200, 0xFFFFFF},
        {"page smaller: the group", 3000, 3600, 0, 0, 120, 120, 0x00FF00},
        {"larger page, origin at 100 px", 9600, 7200, 1500, 1500, 20, 20, 0x00FF00},
        {"larger page, origin at 100 px, off the group", 9600, 7200, 1500, 1500, 60, 60, 0xFFFFFF},
    };
    Group(0x40001, {100, 100, 150, 150}, 0x00FF00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPageFrame(c.w, c.h);
        m_doc.m_ZoomContext.m_nOrgX = c.orgX;
        m_doc.m_ZoomContext.m_nOrgY = c.orgY;
        XSetWindowBackground(m_dpy, m_win, Pixel(0, 0, 0));
        XClearArea(m_dpy, m_win, 0, 0, 0, 0, False);
        m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
        EXPECT_EQ(Pixel(uint8_t(c.rgb >> 16), uint8_t(c.rgb >> 8), uint8_t(c.rgb)), WindowAt(c.x, c.y));
    }
}

TEST_F(DvWbViewTest, PageImagesTooLargeAreRefusedBeforeAPixmap)
{
    FakeGroup* g = Group(0x40001, {0, 0, 10, 10}, 0x0000FF);
    // 65535 twips at 96 dpi and zoom 4: 17476 pixels a side, above 2^26
    // pixels in all.
    SetPageFrame(65535, 65535);
    m_doc.SetDocZoomFactor(4.0);
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    EXPECT_EQ(0u, m_pView->GetRealPaintCount());
    EXPECT_EQ(0, g->m_draws);
    EXPECT_EQ(0u, m_pView->CreateSnapShot());
    // The same page at zoom 1 (4369 pixels a side) is painted.
    m_doc.SetDocZoomFactor(1.0);
    m_pView->InvalidateClient(nullptr, 1);
    EXPECT_EQ(1u, m_pView->GetRealPaintCount());
    EXPECT_EQ(1, g->m_draws);
}

// The transitions the page view starts: their count (the renderer's part
// is left out, so the page is copied at once).
int g_nTransitions = 0;
// Shown the picture a transition starts from (the page's snapshot while it
// plays) and the one it goes to.
std::function<void(unsigned long, unsigned long)> g_onTransition;
uint8_t CountTransition(PDGraphicContext*, PDGraphicContext*, unsigned long hTo, CPDWbPage* pPage, void*)
{
    ++g_nTransitions;
    if (g_onTransition)
        g_onTransition(pPage->GetCurrentSnapShot(), hTo);
    return 0;
}

// A switch onto a page with a transition plays it when the page is complete
// at the switch. One whose data comes later (as after a seek, which reaches
// the page while its data is still asked for) is drawn whole when the data
// comes: no transition from a picture it never left. Both pictures of a
// transition are the pages without their annotations, which the page gets
// from its snapshot after it, whatever the transition gave back. A turned
// page with a transition is shown by the transition alone.
TEST_F(DvWbViewTest, ASwitchPlaysItsTransitionOnlyOntoAPageCompleteAtTheSwitch)
{
    Group(0x40001, {0, 0, 320, 240}, 0x00FF00);
    ASSERT_TRUE(m_doc.AddAnnotationPage(new CPDAnnotationPage(&m_doc, 0)));
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({0, {1500, 1500}, {6000, 1500}, 30, {255, 0, 0}});
    ASSERT_NE(0u, m_doc.AddAnnotationObject(pLine));
    PDTestRenderer().pfTransitSlide = CountTransition;
    tagPDPageOffsetItem* pItem = m_doc.GetPageOffsetItem(0);
    ASSERT_NE(nullptr, pItem);
    // With a header of its own an entry is ready by its flag alone.
    pItem->pPageHeader = new CPDWbPageHeader;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_EQ(Pixel(0, 255, 0), WindowAt(40, 50));
    g_nProbeX = PDAnnotDeviceX(m_doc.GetApp(), 3000);
    g_nProbeY = PDAnnotDeviceY(m_doc.GetApp(), 1500);
    ASSERT_EQ(Pixel(255, 0, 0), WindowAt(g_nProbeX, g_nProbeY));
    uint32_t nFrom = 0, nTo = 0;
    g_onTransition = [&](unsigned long hFrom, unsigned long hTo) {
        nFrom = hFrom ? Pixels(Drawable(hFrom), g_nProbeX, g_nProbeY, 1, 1).at(0) : 0;
        nTo = hTo ? Pixels(Drawable(hTo), g_nProbeX, g_nProbeY, 1, 1).at(0) : 0;
    };
    const struct {
        const char* what;
        bool bReadyAtSwitch;
        uint16_t nEntryEffect;
        int nTransitions;
    } cases[] = {
        {"complete at the switch", true, 0x0701 /* fade */, 1},
        {"its data after the switch", false, 0x0701, 0},
        {"a transition without an entry effect", true, 0, 0},
    };
    for (const auto& c : cases) {
        g_nTransitions = 0;
        tagPDTransition t = m_page->GetPageTransition();
        t.EntryEffect = c.nEntryEffect;
        m_page->SetPageTransition(t);
        pItem->bReady = c.bReadyAtSwitch;
        m_pView->OnDocNotify(PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE, 0);
        m_pView->OnDocNotify(PD_NOTIFY_CHANGE_PAGE, 0);
        if (!c.bReadyAtSwitch) {
            pItem->bReady = 1;
            m_pView->OnDocNotify(PD_NOTIFY_PAGE_READY, 0);
        }
        EXPECT_EQ(c.nTransitions, g_nTransitions) << c.what;
        EXPECT_EQ(Pixel(0, 255, 0), WindowAt(40, 50)) << c.what;
        EXPECT_EQ(Pixel(255, 0, 0), WindowAt(g_nProbeX, g_nProbeY)) << c.what;
        EXPECT_EQ(0u, m_pView->GetPreviousPageSnapShot()) << c.what;
        if (c.nTransitions) {
            EXPECT_EQ(Pixel(0, 255, 0), nFrom) << c.what;
            EXPECT_EQ(Pixel(0, 255, 0), nTo) << c.what;
        }
    }
    g_onTransition = nullptr;
    // A turned page: its transition alone draws it on the window (here it
    // plays nothing, so the window shows the picture it started from, the
    // upright page with a blue top-left corner); without one the turned
    // picture, green there, is copied to the window.
    pItem->bReady = 1;
    Group(0x40002, {0, 0, 60, 60}, 0x0000FF);
    m_pView->InvalidateSnapShot();
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_EQ(Pixel(0, 0, 255), WindowAt(20, 20));
    m_page->GetPDPageHeader()->SetDocumentRotationDegree(90);
    const struct {
        const char* what;
        uint16_t nEntryEffect;
        int nTransitions;
        uint32_t nShown;
    } turned[] = {
        {"turned, a transition that plays nothing", 0x0701, 1, Pixel(0, 0, 255)},
        {"turned, no transition", 0, 0, Pixel(0, 255, 0)},
    };
    for (const auto& c : turned) {
        tagPDTransition t = m_page->GetPageTransition();
        t.EntryEffect = c.nEntryEffect;
        m_page->SetPageTransition(t);
        g_nTransitions = 0;
        m_pView->OnDocNotify(PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE, 0);
        Fill(m_win, 0, 0, kWindowWidth, kWindowHeight, 0x000000);
        m_pView->OnDocNotify(PD_NOTIFY_CHANGE_PAGE, 0);
        EXPECT_EQ(c.nTransitions, g_nTransitions) << c.what;
        EXPECT_EQ(c.nShown, WindowAt(20, 20)) << c.what;
        EXPECT_EQ(0u, m_pView->GetPreviousPageSnapShot()) << c.what;
    }
    m_page->GetPDPageHeader()->SetDocumentRotationDegree(0);

    // A page still loading has no number of its own: it is drawn with the
    // annotations of the position the view shows.
    const int nPageNo = m_page->GetPageNo();
    m_page->SetPageNo(PD_PAGE_LOADING);
    m_page->InvalidSnapShot(0);
    m_pView->InvalidateClient(nullptr, 1);
    EXPECT_EQ(Pixel(255, 0, 0), WindowAt(g_nProbeX, g_nProbeY)) << "the loading page's annotations";
    m_page->SetPageNo(nPageNo);
}

TEST_F(DvWbViewTest, FitModeOnPaintClampsOriginAndReportsViewInfo)
{
    // A 640 x 480 pixel page (zoom 1) in the 320 x 240 window.
    SetPageFrame(9600, 7200);
    m_doc.GetPageOffsetItem(0)->rtPageFrame = {0, 0, 9600, 7200};
    // Without a fit mode: the zoom stays, an origin beyond the page is
    // pulled back so that the page's edges meet the window's; one inside
    // the page keeps its twips, though they are no whole pixel.
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    m_doc.m_ZoomContext.m_nOrgX = 15000;
    m_doc.m_ZoomContext.m_nOrgY = 1507;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    EXPECT_EQ(1507, m_doc.m_ZoomContext.m_nOrgY);
    // The page in pixels as the screen (339 mm for 1280 pixels) gives it.
    const int pw = TWIPX(9600, HDC(0)), ph = TWIPY(7200, HDC(0));
    ASSERT_NEAR(640, pw, 1);
    EXPECT_EQ(pw - 320, m_pView->GetViewOrgX());
    EXPECT_EQ(100, m_pView->GetViewOrgY());
    ASSERT_FALSE(g_viewInfo.empty());
    EXPECT_EQ((std::vector<uint32_t>{uint32_t(pw), uint32_t(ph), 100, uint32_t(pw - 320), 100, 0}), g_viewInfo.back());

    // Fit mode 1: half size, and a page no wider than the window has
    // origin 0.
    g_viewInfo.clear();
    m_doc.m_ZoomContext.m_lFitToWindow = 1;
    m_pView->InvalidateSnapShot();
    m_pView->InvalidateClient(nullptr, 1);
    EXPECT_NEAR(0.5, m_doc.GetDocZoomFactor(), 0.002);
    EXPECT_EQ(0, m_pView->GetViewOrgX());
    EXPECT_EQ(0, m_pView->GetViewOrgY());
    ASSERT_FALSE(g_viewInfo.empty());
    EXPECT_EQ((std::vector<uint32_t>{320, 240, 50, 0, 0, 1}), g_viewInfo.back());

    // A recorded fit mode 2 for the shown document; zoom back restores the
    // saved zoom of command 10153.
    EXPECT_TRUE(m_pView->HandleCommand(PD_CMD_ZOOM_PERCENT, 200));
    EXPECT_DOUBLE_EQ(2.0, m_doc.GetDocZoomFactor());
    EXPECT_EQ(1, m_pView->GetZoomStackSize());
    EXPECT_TRUE(m_pView->HandleCommand(PD_CMD_ZOOM_PERCENT, 0)) << "a percentage of 0 does nothing";
    EXPECT_EQ(1, m_pView->GetZoomStackSize());
    EXPECT_TRUE(m_pView->HandleCommand(PD_CMD_ZOOM_BACK, 0));
    EXPECT_NEAR(0.5, m_doc.GetDocZoomFactor(), 0.002);
    EXPECT_EQ(0, m_pView->GetZoomStackSize());
    EXPECT_FALSE(m_pView->HandleCommand(12345, 0));
}

TEST_F(DvWbViewTest, LaserPointerDiscIsDrawnAndItsSquareRepaintedWhenHidden)
{
    // A blue page fills the window; the pointer sits at 1500 twips.
    Group(0x40001, {0, 0, 320, 240}, 0x0000FF);
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    const int c = int(SIGNEDTWIPToX(1500, HDC(0)));
    ASSERT_NEAR(100, c, 1);
    ASSERT_EQ(c, int(SIGNEDTWIPToY(1500, HDC(0))));
    g_nProbeX = c - 4;
    g_nProbeY = c;
    g_frames.clear();
    m_pView->DrawLaserPointer(1500, 1500, 1);
    EXPECT_TRUE(m_pView->IsLaserPointerShown());
    // Circle i's own pixels: the left end of its middle row (X leaves out
    // the pixel on the box's edge) and the bottom of its middle column. Red
    // 255, green and blue 255 - 51 i; the dot in the middle is red.
    for (int i = 0; i < 6; ++i) {
        const uint8_t v = uint8_t(255 - 51 * i);
        EXPECT_EQ(Pixel(255, v, v), WindowAt(c - 6 + i, c)) << "circle " << i;
        EXPECT_EQ(Pixel(255, v, v), WindowAt(c, c + 7 - i)) << "circle " << i << " from below";
    }
    EXPECT_EQ(Pixel(255, 0, 0), WindowAt(c, c));
    EXPECT_EQ(Pixel(0, 0, 255), WindowAt(c - 7, c)) << "outside the disc";
    EXPECT_EQ(Pixel(0, 0, 255), WindowAt(c - 7, c - 7)) << "the corner of its square";
    // The disc reached the frame output too.
    ASSERT_FALSE(g_frames.empty());
    EXPECT_EQ(0xFF9999u, g_frames.back());

    // The same place again draws nothing.
    g_frames.clear();
    m_pView->DrawLaserPointer(1500, 1500, 1);
    EXPECT_TRUE(g_frames.empty());

    // Hiding repaints the 16 x 16 square from the snapshot, nothing beside it.
    Fill(m_win, c + 9, c - 2, 4, 4, 0x000000);
    Fill(m_win, c - 12, c - 2, 4, 4, 0x000000);
    m_pView->DrawLaserPointer(-1, -1, 0);
    EXPECT_FALSE(m_pView->IsLaserPointerShown());
    EXPECT_EQ(-1, m_pView->GetLaserPointerX());
    for (int dx = -7; dx <= 7; ++dx)
        EXPECT_EQ(Pixel(0, 0, 255), WindowAt(c + dx, c)) << dx;
    EXPECT_EQ(Pixel(0, 0, 0), WindowAt(c + 9, c)) << "right of the square";
    EXPECT_EQ(Pixel(0, 0, 0), WindowAt(c - 9, c)) << "left of the square";
}

TEST_F(DvWbViewTest, LaserPointerFollowsItsSector)
{
    // A 640 x 480 pixel page in the 320 x 240 window: sectors of about
    // 213 x 160 pixels fit, so the view moves rather than zooms.
    SetPageFrame(9600, 7200);
    m_doc.GetPageOffsetItem(0)->rtPageFrame = {0, 0, 9600, 7200};
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    const int ph = TWIPY(7200, HDC(0));
    struct Move {
        const char* name;
        int orgY;  // set first (pixels), -1 to keep
        int x, y;  // window pixels
        int sectorY, wantOrgY;
    } const moves[] = {
        {"into row 1 from the top", 0, 50, 170, 1, ph / 3},
        {"within row 1, off the edges", -1, 50, 20, 1, ph / 3},
        {"row 1 at the bottom edge: on to row 2", 0, 50, 230, 1, std::min(2 * ph / 3, ph - 240)},
        {"row 1 at the top edge: back to row 0", ph - 240, 50, 5, 1, 0},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        if (m.orgY >= 0)
            m_pView->SetViewOrgY(m.orgY);
        m_pView->PanLaserPointer(m.x, m.y);
        EXPECT_EQ(0, m_pView->GetSectorX());
        EXPECT_EQ(m.sectorY, m_pView->GetSectorY());
        EXPECT_NEAR(m.wantOrgY, m_pView->GetViewOrgY(), 1);
        EXPECT_DOUBLE_EQ(1.0, m_doc.GetDocZoomFactor());
    }
}

// A page chosen in the slide sorter (10016) is shown by the view it names.
TEST_F(DvWbViewTest, SlideSorterChoiceReachesItsView)
{
    // A second page the document knows of, not read yet.
    m_doc.SetPageCount(2);
    auto* pItem = new tagPDPageOffsetItem;
    pItem->nPageNo = 1;
    m_doc.AddPageOffsetItem(pItem);
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    CDvWbView other;
    tagNS_SLIDESORT toOther = {1, &other};
    m_doc.NotifyViews(nullptr, PD_NOTIFY_SLIDE_SORT, reinterpret_cast<LPARAM>(&toOther));
    EXPECT_EQ(0, m_doc.m_nCurPagePos) << "another view's choice";
    EXPECT_EQ(0, m_doc.m_nFocusPagePos);
    tagNS_SLIDESORT toThis = {1, m_pView};
    EXPECT_EQ(1, m_pView->OnDocNotify(PD_NOTIFY_SLIDE_SORT, reinterpret_cast<LPARAM>(&toThis)));
    EXPECT_EQ(1, m_doc.m_nCurPagePos);
    EXPECT_EQ(1, m_doc.m_nFocusPagePos);
}

// An animation event the document keeps for the shown page plays once: the
// view plays it from what the document kept, so the page's kept events
// played later (as each full paint's animation start plays them) do not
// play it again.
TEST_F(DvWbViewTest, AReceivedAnimationEventPlaysOnce)
{
    PDRecordingTimeLine timeline;
    PDLentTimeLine lent(m_page, &timeline);
    ASSERT_FALSE(m_doc.IsPresenter());
    const int nPageNo = m_page->GetPageNo();
    for (int nEvents = 1; nEvents <= 2; ++nEvents) {
        m_doc.OnAnimEventReceive(nPageNo, 20, nullptr, 0, 0);
        m_page->PlayAnimEvents();
        EXPECT_EQ(nEvents, int(std::count(timeline.calls.begin(), timeline.calls.end(), "event")));
    }
}

TEST_F(DvWbViewTest, LaserPointerZoomsOutWhenASectorDoesNotFit)
{
    // A 960 x 960 pixel page: a third (320 pixels) is taller than the
    // window's 240 less 6. A window of 4 pixels across or 6 down has no
    // room for any sector: zoom 0 is wanted, which the document takes as its
    // least; a narrower window wants less than 0, which it ignores. A page
    // 65535 twips wide at zoom 4 in a window 5000 pixels wide: a third of
    // it (1456 pixels at zoom 1) fits the 4996 pixels at about zoom 3.4, a
    // width whose product with the screen's millimetres (300 or more) and
    // the twips of an inch passes 32 bits.
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    const struct {
        int w, h;
        uint16_t pageW, pageH;
        double from, zoom;
    } cases[] = {{kWindowWidth, kWindowHeight, 14400, 14400, 1.0, 234.0 / 320.0},
                 {4, kWindowHeight, 14400, 14400, 1.0, 0.25},
                 {kWindowWidth, 6, 14400, 14400, 1.0, 0.25},
                 {2, kWindowHeight, 14400, 14400, 1.0, 1.0},
                 {5000, kWindowHeight, 65535, 1440, 4.0, 4996.0 / (21845 / 15.0)}};
    for (const auto& c : cases) {
        SetPageFrame(c.pageW, c.pageH);
        m_doc.GetPageOffsetItem(0)->rtPageFrame = {0, 0, c.pageW, c.pageH};
        m_doc.SetDocZoomFactor(c.from);
        m_pView->OnResize(c.w, c.h, m_win);
        m_pView->InitSectorValue();
        m_pView->PanLaserPointer(2, 2);
        EXPECT_NEAR(c.zoom, m_doc.GetDocZoomFactor(), 0.01) << c.w << " x " << c.h;
        EXPECT_EQ(0, m_pView->GetViewOrgY()) << "the pan waits for the next move";
    }
}

// A page a little lower than the window (237 pixels in 240) but more than
// the window less 6: the pan has no room to move it and repaints nothing
// (an origin above the page's top would show it shifted down).
TEST_F(DvWbViewTest, LaserPointerPanLeavesAPageThatFitsTheHeight)
{
    SetPageFrame(9600, 3555);
    m_doc.GetPageOffsetItem(0)->rtPageFrame = {0, 0, 9600, 3555};
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    m_pView->InitSectorValue();
    g_frames.clear();
    m_pView->PanLaserPointer(10, 100);
    EXPECT_EQ(0, m_pView->GetViewOrgY());
    EXPECT_EQ(0, m_pView->GetViewOrgX());
    EXPECT_TRUE(g_frames.empty());
}

TEST_F(DvWbViewTest, PageTitles)
{
    ASSERT_TRUE(m_doc.GetPDDocumentHeader());
    m_doc.SetOriginalFileName(PDUTF16String(L"Q3 r\u00e9sum\u00e9.pptx"));
    struct Case {
        const char* name;
        int pos;
        const wchar_t* type;
        int appType;
        const wchar_t* pageTitle;  // for the position, or null
        const char* want;          // null: no title
    } const cases[] = {
        {"first page: the file name", 0, L"pptx", 1, nullptr, "trv${PD_Share_Start} <Q3 r\xc3\xa9sum\xc3\xa9.pptx>"},
        {"a slide", 3, L"PPTX", 1, nullptr, "trv${SLIDE} 4"},
        {"a slide of ppt", 1, L"ppt", 1, nullptr, "trv${SLIDE} 2"},
        {"a page of another type", 3, L"doc", 2, nullptr, "trv${PAGE} 4"},
        {"a page without a type", 3, L"", 2, nullptr, "trv${PAGE} 4"},
        {"a whiteboard", 3, L"pptx", 3, nullptr, "trv${whiteboard_Share_Start}"},
        {"a whiteboard's first page", 0, L"", 3, nullptr, "trv${whiteboard_Share_Start}"},
        {"the page's own title", 2, L"pptx", 3, L"Agenda \u2013 Q3", "Agenda \xe2\x80\x93 Q3"},
        {"the information page", -1, L"pptx", 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc.ClearAllPageTitles();
        m_doc.SetOriginalDocType(c.type);
        m_doc.m_nAppType = c.appType;
        if (c.pageTitle)
            m_doc.AddPageTitle(c.pos, c.pageTitle);
        m_doc.m_nCurPagePos = m_doc.m_nFocusPagePos = c.pos;
        char* title = m_pView->GetViewPageTitle();
        if (!c.want) {
            EXPECT_EQ(nullptr, title);
        } else {
            ASSERT_NE(nullptr, title);
            EXPECT_STREQ(c.want, title);
        }
        free(title);
    }
    m_doc.m_nCurPagePos = m_doc.m_nFocusPagePos = 0;
    m_pView->m_pMasterDoc = nullptr;
    EXPECT_EQ(nullptr, m_pView->GetViewPageTitle());
}

TEST_F(DvWbViewTest, RemovedAnnotationsAndNewPages)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_NE(0u, m_page->GetCurrentSnapShot());
    const DWORD id = m_doc.GetDocID();
    // Objects with a bound of 600 x 600 twips (40 x 40 pixels).
    struct Bounded : FakeGroup {
        Bounded(DWORD id) : FakeGroup(id, 1, 0, 0, false, 1) {}
        void GetBound(tagPDRect& rc) override { rc = {300, 300, 900, 900}; }
    } pointer(0x50001), line(0x50002);
    pointer.SetObjectType(72);
    line.SetObjectType(70);
    struct Case {
        const char* name;
        int notice;                     // 10012 removed, 10010 created
        CPDIDObject* object;
        DWORD docID;
        int pagePos;
        size_t frames;                  // sent by the repaint
        std::vector<int> ui;            // user-interface changes raised
    } const cases[] = {
        {"a replayed pointer is repainted at once", 10012, &pointer, id, 0, 1, {}},
        {"another object raises 261 and 769, no repaint", 10012, &line, id, 0, 0, {261, 769}},
        {"another document: ignored", 10012, &pointer, id + 1, 0, 0, {}},
        {"another page: ignored", 10012, &line, id, 1, 0, {}},
        {"a new object raises 261", 10010, &line, id, 0, 1, {261}},
        {"a new object of another document: ignored", 10010, &line, id + 1, 0, 0, {}},
        {"a new object of another page: ignored", 10010, &line, id, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_frames.clear();
        g_ui.clear();
        tagNS_OBJDELETE removed = {c.pagePos, c.object, c.docID};
        tagNS_OBJCREATE created = {c.pagePos, 0, c.object, c.docID};
        const LPARAM rec = c.notice == 10010 ? reinterpret_cast<LPARAM>(&created) : reinterpret_cast<LPARAM>(&removed);
        EXPECT_EQ(1, m_pView->OnDocNotify(c.notice, rec));
        EXPECT_EQ(c.frames, g_frames.size());
        std::vector<int> codes;
        for (const auto& u : g_ui)
            codes.push_back(u.first);
        EXPECT_EQ(c.ui, codes);
        if (!c.ui.empty()) {
            EXPECT_EQ((std::vector<uint32_t>{id, 1}), g_ui[0].second);
        }
    }

    // New pages: only the last page of the document raises 261.
    m_doc.SetPageCount(3);
    m_app.m_aDocs.push_back(&m_doc);
    for (DWORD n = 0; n < 3; ++n) {
        g_ui.clear();
        DWORD notice[2] = {0, n};
        EXPECT_EQ(1, m_pView->OnDocNotify(10014, reinterpret_cast<LPARAM>(notice)));
        EXPECT_EQ(n == 2 ? 1u : 0u, g_ui.size()) << n;
    }
    // A page switch: the previous picture kept, the page selector told
    // (515), the new page painted at once.
    g_ui.clear();
    const unsigned paints = m_pView->GetRealPaintCount();
    EXPECT_EQ(1, m_pView->OnDocNotify(10005, 0));
    EXPECT_EQ(1, m_pView->OnDocNotify(10001, 0));
    EXPECT_EQ(paints + 1, m_pView->GetRealPaintCount());
    EXPECT_EQ(515, g_ui.empty() ? 0 : g_ui[0].first);
    // The application does not own the fixture's document.
    m_app.m_aDocs.clear();
    EXPECT_EQ(0, m_pView->OnDocNotify(10003, 0));
    EXPECT_EQ(0, m_pView->OnDocNotify(10044, 0));
}

// A new document is traced with its id, path, type and whether it was opened
// here, the line cut at 512 bytes (inside a character of the path too);
// the notice 2049 carries the whole path.
TEST_F(DvWbViewTest, NewDocumentIsTracedAndAnnounced)
{
    m_app.m_aDocs.push_back(&m_doc);
    m_doc.OnSetAppType(3);
    m_doc.m_bOpenedByMe = 0;
    const std::string id = std::to_string(m_doc.GetDocID());
    const std::string head = "CDvWbView::OnNewDocument, KPQZ_NOTIFY_FILE_INFO, docid=" + id + ", filename=/d/";
    // 250 euro signs of three bytes each: the line passes 512 bytes.
    std::string euros;
    for (int i = 0; i < 250; ++i)
        euros += "\xE2\x82\xAC";
    const size_t nPath = 512 - head.size();
    struct Case {
        const char* name;
        std::wstring path;
        size_t nUtf8;
        std::string line;
        std::string past;
    } const kCases[] = {
        {"short path", L"/d/new.dkx", 10, head + "new.dkx, type=3, IsOpenedByMe=0", ""},
        {"long path", L"/d/" + std::wstring(250, L'\u20AC'), 3 + euros.size(), head + euros.substr(0, nPath),
         head + euros.substr(0, nPath + 1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_doc.SetPathName(c.path.c_str());
        g_ui.clear();
        const size_t nTraced = PDTestModuleTrace().size();
        EXPECT_EQ(1, m_pView->OnDocNotify(10013, LPARAM(m_doc.GetDocID())));
        const std::string trace = PDTestModuleTrace();
        EXPECT_NE(trace.find(OXTestHex(c.line.data(), c.line.size()), nTraced), std::string::npos);
        if (!c.past.empty()) {
            EXPECT_EQ(trace.find(OXTestHex(c.past.data(), c.past.size()), nTraced), std::string::npos);
        }
        bool bAnnounced = false;
        for (const auto& u : g_ui)
            bAnnounced |= u.first == 2049 && u.second.size() >= 3 && u.second[1] == m_doc.GetDocID() &&
                          u.second[2] == c.nUtf8;
        EXPECT_TRUE(bAnnounced);
    }
    // The document's status goes to 4 unless this participant opened it
    // itself, it is no whiteboard and no agenda.
    m_doc.SetPathName(L"/d/new.dkx");
    struct StatusCase {
        const char* name;
        uint8_t bOpenedByMe;
        int nAppType;
        uint8_t bAgenda;
        bool bLoaded;
    } const kStatusCases[] = {
        {"opened by another", 0, 1, 0, true},
        {"opened here", 1, 1, 0, false},
        {"a whiteboard opened here", 1, 3, 0, true},
        {"the agenda, opened here", 1, 1, 1, true},
    };
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        m_doc.m_bOpenedByMe = c.bOpenedByMe;
        m_doc.OnSetAppType(c.nAppType);
        m_doc.GetDocManager().SetAgendaDoc(c.bAgenda);
        g_ui.clear();
        m_doc.SetDocLoadingStatus(0);
        EXPECT_EQ(1, m_pView->OnDocNotify(10013, LPARAM(m_doc.GetDocID())));
        EXPECT_EQ(c.bLoaded, m_doc.GetDocLoadingStatus() == 4);
    }
    m_doc.GetDocManager().SetAgendaDoc(0);
    m_app.m_aDocs.clear();
}

TEST_F(DvWbViewTest, TurnedPagesShowThePictureTurned)
{
    // A square page (240 x 240 pixels) with groups in three corners, so that
    // every turn looks different.
    SetPageFrame(3600, 3600);
    m_doc.GetPageOffsetItem(0)->rtPageFrame = {0, 0, 3600, 3600};
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    Group(0x40001, {10, 10, 70, 40}, 0xFF0000);
    Group(0x40002, {180, 20, 230, 60}, 0x00FF00);
    Group(0x40003, {30, 170, 60, 230}, 0x0000FF);
    const int side = TWIPX(3600, HDC(0));
    ASSERT_NEAR(240, side, 1);
    auto picture = [&](int degree) {
        m_page->GetPDPageHeader()->SetDocumentRotationDegree(degree);
        m_pView->InvalidateSnapShot();
        m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
        return Pixels(m_win, 0, 0, side, side);
    };
    const std::vector<uint32_t> upright = picture(0);
    auto at = [&](const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * size_t(side) + size_t(x)]; };
    // The same picture turned: clockwise takes (x, y) to (side-1-y, x).
    auto differences = [&](const std::vector<uint32_t>& turned, int quarterTurnsClockwise) {
        int n = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                int tx = x, ty = y;
                for (int k = 0; k < quarterTurnsClockwise; ++k) {
                    const int nx = side - 1 - ty;
                    ty = tx;
                    tx = nx;
                }
                n += at(upright, x, y) != at(turned, tx, ty);
            }
        return n;
    };
    const std::vector<uint32_t> half = picture(180);
    EXPECT_LE(differences(half, 2), side * side / 200) << "180 degrees";
    const std::vector<uint32_t> quarter = picture(90);
    // A repaint of a turned page from its snapshot gives the same picture.
    for (const tagPDRect16& rc : {tagPDRect16{0, 0, 240, 240}, tagPDRect16{30, 50, 200, 90}}) {
        Fill(m_win, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, 0x000000);
        m_pView->InvalidateClient(&rc, 0);
        EXPECT_EQ(quarter, Pixels(m_win, 0, 0, side, side)) << rc.left << "," << rc.top;
    }
    const std::vector<uint32_t> threeQuarters = picture(270);
    // 90 and 270 degrees are the two quarter turns, one each way.
    const int q1 = differences(quarter, 1), q3 = differences(quarter, 3);
    EXPECT_LE(std::min(q1, q3), side * side / 200) << "90 degrees";
    const int t1 = differences(threeQuarters, 1), t3 = differences(threeQuarters, 3);
    EXPECT_LE(q1 < q3 ? t3 : t1, side * side / 200) << "270 degrees turns the other way";
    // The area right of the turned page stays white.
    EXPECT_EQ(Pixel(255, 255, 255), WindowAt(side + 20, 100));
}

TEST_F(DvWbViewTest, TimersGoWithTheViewAndTheAnimationTimerIsPolled)
{
    const int before = CXPDTimer::s_sinkList.GetCount();
    EXPECT_EQ(DV_TIMER_ANIMATION, m_pView->CreateTimer(DV_TIMER_ANIMATION, 30, nullptr));
    EXPECT_EQ(before + 1, CXPDTimer::s_sinkList.GetCount());
    EXPECT_EQ(1, m_pView->DeleteTimer(DV_TIMER_ANIMATION));
    EXPECT_EQ(before, CXPDTimer::s_sinkList.GetCount());
    m_pView->InvalidateClient(nullptr, 0);
    EXPECT_EQ(before + 1, CXPDTimer::s_sinkList.GetCount());
    m_pView->Cleanup();
    EXPECT_EQ(before - 1, CXPDTimer::s_sinkList.GetCount()) << "the page timer and the deferred paint";
}

// Slide animations through the page view: the application's makers make the
// timelines, a timeline's frame timer is the view's, and on
// the view's tick 30 ms later the timeline composes its dirty rectangle
// from its background into the window, which sends the changed frame.
// A timeline of the module's makers (on the page views' display) on the page.
CPDTimeLine* ModuleTimeLine(CPDWbPage* pPage)
{
    auto* pTimeLine = dynamic_cast<CPDTimeLine*>(DvAnimObjectMakers()->MakeObject(PD_OBJ_TIMELINE));
    if (pTimeLine)
        pTimeLine->SetPDWbPage(pPage);
    return pTimeLine;
}

TEST_F(DvWbViewTest, TimelineFramesRunOnThePageViewsTimer)
{
    std::unique_ptr<CPDIDObject> pMade(CPDObjectFactory::CreateIDObject(m_doc, PD_OBJ_TIMELINE, 0, 0, m_page));
    EXPECT_NE(nullptr, dynamic_cast<CPDTimeLine*>(pMade.get()));
    pMade.reset();

    Group(0x40001, {20, 30, 60, 70}, 0xFF0000);
    g_nProbeX = 40;
    g_nProbeY = 50;
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_FALSE(g_frames.empty());
    EXPECT_EQ(0xFF0000u, g_frames.back());

    CPDTimeLine* pTimeLine = ModuleTimeLine(m_page);
    ASSERT_NE(nullptr, pTimeLine);
    pTimeLine->SetPDDocument(&m_doc);
    m_page->m_pCPDTimeLine = pTimeLine;
    // The timeline's background: all green.
    Pixmap pxBackground = 0;
    HDC hdc = MemoryContext(kWindowWidth, kWindowHeight, &pxBackground);
    Fill(pxBackground, 0, 0, kWindowWidth, kWindowHeight, 0x00FF00);
    pTimeLine->SetRealBackgroundBitmap(uint32_t(pxBackground));
    pTimeLine->SetBackgroundBitmap(uint32_t(pxBackground), 0);
    EXPECT_TRUE(pTimeLine->IsAnimationPrepared());

    const int before = CXPDTimer::s_sinkList.GetCount();
    const uint32_t t0 = g_nNow;
    EXPECT_EQ(PD_ANIM_TIMER_ID, pTimeLine->CreateTimer());
    EXPECT_EQ(before + 1, CXPDTimer::s_sinkList.GetCount());
    // 1500 twips square from the page's corner: the probe lies under it.
    const tagPDRect rc = {0, 0, 1500, 1500};
    pTimeLine->AddOneDirtyRect(&rc);
    g_frames.clear();
    TickAt(t0 + PD_ANIM_TIMER_PERIOD - 1);
    EXPECT_EQ(1, pTimeLine->GetDirtyRectCount()) << "not before the timer is due";
    EXPECT_TRUE(g_frames.empty());
    TickAt(t0 + PD_ANIM_TIMER_PERIOD + 1);
    EXPECT_EQ(0, pTimeLine->GetDirtyRectCount());
    EXPECT_EQ(1u, g_frames.size());
    EXPECT_EQ(0x00FF00u, g_frames.empty() ? 0 : g_frames.back()) << "the frame changed under the dirty rectangle";
    EXPECT_EQ(Pixel(0, 255, 0), WindowAt(40, 50));
    EXPECT_EQ(Pixel(255, 255, 255), WindowAt(kWindowWidth - 10, kWindowHeight - 10));

    pTimeLine->DestroyTimer();
    EXPECT_EQ(before, CXPDTimer::s_sinkList.GetCount());
    m_page->m_pCPDTimeLine = nullptr;
    pTimeLine->FinishAnimation();
    delete pTimeLine;
    DeleteDC(hdc);
    XFreePixmap(m_dpy, pxBackground);
}

// A page of real shape groups whose timeline fades a red box in after the
// page shows: a background group, the red box (1200..2700 twips, pixels
// 80..180) and a blue box above part of it (pixels 150..210).
class DvAnimPageTest : public DvWbViewTest, public PDPageBuilder {
protected:
    void SetUp() override
    {
        DvWbViewTest::SetUp();
        if (HasFatalFailure())
            return;
        PDTestRenderer().pRenderer = &m_renderer;
        PDSetTickCountSource(FakeTick);
        PDPageBuilder::m_page = DvWbViewTest::m_page;
        // Ids of the page's groups name their table.
        m_table->SetObjectTableID(1);
        GroupOf(BoxedShape({4800, 3600}, FillFormat({128, 128, 128}), PD_NO_OBJECT), {0, 0}, {4800, 3600}, 0,
                Slider_BK);
        m_pRed = PDPageBuilder::Group({1200, 1200}, {1500, 1500}, FillFormat({255, 0, 0}), PD_NO_OBJECT, 1);
        PDPageBuilder::Group({2250, 2250}, {900, 900}, FillFormat({0, 0, 255}), PD_NO_OBJECT, 2);

        CPDTimeLine* pTimeLine = ModuleTimeLine(DvWbViewTest::m_page);
        ASSERT_NE(nullptr, pTimeLine);
        pTimeLine->SetPDDocument(&m_doc);
        auto* pMain = new CPDSequence(pTimeLine);
        pMain->SetPDDocument(&m_doc);
        pTimeLine->SetMainSequence(pMain);
        tagPDEffect r = {};
        r.Timing.Duration = kFade;
        r.Timing.TriggerType = 3;  // after the previous one: no click
        r.Timing.TriggerShape = PD_ANIM_NO_ID;
        r.Timing.RepeatCount = 1;
        r.Timing.Speed = 1000;
        r.Shape = m_pRed->GetObjectID();
        r.EffectType = 10;
        r.EffectInformation.AnimateBackground = 1;
        auto* pEffect = new CPDEffect(pMain);
        pEffect->SetPDDocument(&m_doc);
        pEffect->SetPDEffectStru(r);
        tagPDTiming tSet = r.Timing;
        tSet.Duration = 1;
        auto* pShow = new CPDSetEffect;
        pShow->SetPDSetEffectStru({8, MakePDVariant(PD_VT_BOOL, 1)});
        Behaviour(pEffect, tSet, pShow);
        auto* pFade = new CPDFilterEffect;
        pFade->SetPDFilterEffectStru({8, 0, 1});
        Behaviour(pEffect, r.Timing, pFade);
        r.BehaviorsNum = uint16_t(pEffect->GetBehaviorCount());
        pEffect->SetPDEffectStru(r);
        pMain->AddEffect(pEffect);
        pMain->SetPDSequenceStru({uint16_t(pMain->GetEffectCount())});
        // The page owns the timeline it made.
        pTimeLine->InitializeObject(m_doc);
        DvWbViewTest::m_page->m_pCPDTimeLine = pTimeLine;
        DvWbViewTest::m_page->InitializeShapeGroupXP();
        m_pTimeLine = pTimeLine;
        g_nProbeX = 120;
        g_nProbeY = 120;
    }
    void TearDown() override
    {
        DvWbViewTest::TearDown();
        PDSetTickCountSource(nullptr);
    }
    static void Behaviour(CPDEffect* pEffect, const tagPDTiming& t, CPDBehaviorEffect* pTyped)
    {
        auto* p = new CPDAnimationBehavior(pEffect);
        p->SetPDAnimationBehaviorStru(
            {0, 0, t, static_cast<uint8_t>(pTyped->GetObjectType() - PD_OBJ_BEHAVIOR), PD_ANIM_NO_ID});
        p->SetBehaviorEffect(pTyped);
        pEffect->AddBehavior(p);
    }

    static constexpr uint32_t kFade = 900;
    FillingRenderer m_renderer;
    CPDShapeGroup* m_pRed = nullptr;
    CPDTimeLine* m_pTimeLine = nullptr;
};

// Shown through the page view, the page starts its own animation: the
// frames under the red box go from the page's background to red over the
// fade, step by step and never back (a full paint half way included), the
// blue box stays above it, and the last frame equals a fresh paint of the
// page with the box shown.
TEST_F(DvAnimPageTest, ShownPageFadesItsShapeInFrameByFrame)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_FALSE(g_frames.empty());
    const uint32_t background = WindowAt(300, 20);
    EXPECT_EQ(background, WindowAt(120, 120)) << "the box waits for its effect";
    EXPECT_NE(0u, DvWbViewTest::m_page->GetRealBackgroundBitmap());
    EXPECT_TRUE(m_pTimeLine->IsAnimationPrepared());
    EXPECT_EQ(Pixel(0, 0, 255), WindowAt(170, 170));

    g_frames.clear();
    std::vector<uint32_t> greens;
    const uint32_t t0 = g_nNow;
    for (uint32_t t = t0 + PD_ANIM_TIMER_PERIOD; t < t0 + 2 * kFade; t += PD_ANIM_TIMER_PERIOD) {
        // A full paint half way (a resize, a zoom) goes on with the fade;
        // until the next frame the window shows the page without the box.
        const bool bRepaint = t == t0 + kFade / 2;
        if (bRepaint)
            m_pView->InvalidateClient(nullptr, 1);
        TickAt(t);
        if (!bRepaint)
            greens.push_back(WindowAt(120, 120) >> 8 & 0xFF);
        EXPECT_EQ(Pixel(0, 0, 255), WindowAt(170, 170)) << "the box above stays in every frame";
    }
    // Green and blue fall from the background's to none and never rise;
    // the frames in the middle of the fade are neither end.
    EXPECT_TRUE(std::is_sorted(greens.rbegin(), greens.rend()));
    EXPECT_EQ(0u, greens.back());
    const size_t nBetween = size_t(std::count_if(g_frames.begin(), g_frames.end(), [&](uint32_t c) {
        return c != (background & 0xFFFFFF) && c != 0xFF0000u;
    }));
    EXPECT_GE(nBetween, size_t(kFade / PD_ANIM_TIMER_PERIOD / 4)) << "the fade shows in steps";
    ASSERT_FALSE(g_frames.empty());
    EXPECT_EQ(0xFF0000u, g_frames.back());

    const std::vector<uint32_t> animated = Pixels(m_win, 0, 0, 320, 240);
    DvWbViewTest::m_page->InvalidSnapShot(0);
    m_pView->InvalidateClient(nullptr, 1);
    EXPECT_EQ(animated, Pixels(m_win, 0, 0, 320, 240)) << "the end of the effect is the page drawn with the box shown";
}

// A page switch in the middle of the fade stops the page's timer and
// releases its real background, the working copy and the compositing
// contexts; later ticks send no frames. Showing the page again starts over.
TEST_F(DvAnimPageTest, PageSwitchMidEffectReleasesEverything)
{
    const int before = CXPDTimer::s_sinkList.GetCount();
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    const int running = CXPDTimer::s_sinkList.GetCount();
    EXPECT_EQ(DvWbViewTest::m_page, m_pView->GetAnimatedPage());
    TickAt(g_nNow + kFade / 2);
    ASSERT_GT(running, before);

    m_pView->OnDocNotify(10006, 0);
    EXPECT_EQ(nullptr, m_pView->GetAnimatedPage());
    EXPECT_EQ(0u, DvWbViewTest::m_page->GetRealBackgroundBitmap());
    EXPECT_EQ(0u, m_pTimeLine->GetBackgroundBitmap());
    EXPECT_FALSE(m_pTimeLine->IsAnimationPrepared());
    g_frames.clear();
    TickAt(g_nNow + kFade);
    EXPECT_TRUE(g_frames.empty()) << "no frames from a page that went";

    // Shown again: a new real background and the timer.
    m_pView->InvalidateClient(nullptr, 1);
    EXPECT_EQ(DvWbViewTest::m_page, m_pView->GetAnimatedPage());
    EXPECT_NE(0u, DvWbViewTest::m_page->GetRealBackgroundBitmap());
    EXPECT_TRUE(m_pTimeLine->IsAnimationPrepared());
}

// A page the view never started can still take a timer on it (a full-screen
// notice, an event played): the view going first, the page's timeline later
// lets go of a timer on a view that no longer exists, without touching it.
TEST_F(DvAnimPageTest, TimerOnAViewThatWentIsLeftAlone)
{
    const int before = CXPDTimer::s_sinkList.GetCount();
    DvWbViewTest::m_page->FullScreenNotify(1);
    ASSERT_EQ(nullptr, m_pView->GetAnimatedPage());
    ASSERT_GT(CXPDTimer::s_sinkList.GetCount(), before) << "the timeline's timer runs on the view";
    // The document and its page outlive the view here.
    delete m_pView;
    m_pView = nullptr;
    m_app.m_pWbView = nullptr;
}

// The animation engine's snapshot of a page with a timeline draws the page's
// real background at the window's size when the page has none, and keeps
// the one it has; a page without the timeline flag gets none.
TEST_F(DvAnimPageTest, SnapshotForTheEngineDrawsAMissingRealBackground)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    m_pView->StopPageAnimation();
    ASSERT_EQ(0u, DvWbViewTest::m_page->GetRealBackgroundBitmap());
    uint32_t hSnap = m_pView->CreateSnapShot();
    EXPECT_NE(0u, hSnap);
    DeleteGCObject(hSnap);
    EXPECT_EQ(0u, DvWbViewTest::m_page->GetRealBackgroundBitmap()) << "no timeline flag";

    DvWbViewTest::m_page->GetPDPageHeader()->SetTimeLineFlag(true);
    hSnap = m_pView->CreateSnapShot();
    DeleteGCObject(hSnap);
    const uint32_t hReal = DvWbViewTest::m_page->GetRealBackgroundBitmap();
    ASSERT_NE(0u, hReal);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(m_dpy, Drawable(hReal), &root, &x, &y, &w, &h, &border, &depth));
    EXPECT_EQ(unsigned(kWindowWidth), w);
    EXPECT_EQ(unsigned(kWindowHeight), h);
    hSnap = m_pView->CreateSnapShot();
    DeleteGCObject(hSnap);
    EXPECT_EQ(hReal, DvWbViewTest::m_page->GetRealBackgroundBitmap()) << "the page's own stays";
}

// Keeps the viewport records the other views of the document send.
class ViewportNotes : public CPDView {
public:
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        if (code == 10017 || code == 10310)
            notes.push_back({int(code), *reinterpret_cast<const tagNS_SYNCVIEWPORT*>(data)});
        return 1;
    }
    std::vector<std::pair<int, tagNS_SYNCVIEWPORT>> notes;
};

TEST_F(DvWbViewTest, ViewportSynchronisation)
{
    ViewportNotes other;
    m_doc.AddView(&other);
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    m_doc.m_ZoomContext.m_nOrgX = 300;
    m_doc.m_ZoomContext.m_nOrgY = -45;
    m_doc.SetDocZoomFactor(1.5);
    // Who sends what for command 10123: the presenter its viewport
    // (10017), an attendee with 0 a request (10310), with 1 nothing.
    const struct {
        int bPresenter;
        LPARAM lParam;
        int nCode; // 0: nothing sent
    } kCases[] = {{1, 0, 10017}, {1, 7, 10017}, {0, 0, 10310}, {0, 1, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.bPresenter) + "/" + std::to_string(c.lParam));
        other.notes.clear();
        m_app.m_bPresenter = c.bPresenter;
        EXPECT_TRUE(m_pView->OnCommand(PD_CMD_SYNC_VIEWPORT, c.lParam));
        if (!c.nCode) {
            EXPECT_TRUE(other.notes.empty());
            continue;
        }
        ASSERT_EQ(1u, other.notes.size());
        EXPECT_EQ(c.nCode, other.notes[0].first);
        const tagNS_SYNCVIEWPORT& r = other.notes[0].second;
        EXPECT_EQ((std::vector<int32_t>{0, 0, 300, -45}), (std::vector<int32_t>{r.nPagePos, r.lFitToWindow, r.nOrgX, r.nOrgY}));
        EXPECT_DOUBLE_EQ(1.5, r.zoomFactor);
    }
    m_app.m_bPresenter = 0;

    // A viewport arriving for the shown page of a synchronised view drops
    // the snapshot and repaints; for another page, or unsynchronised, not.
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_NE(0u, m_page->GetCurrentSnapShot());
    tagNS_SYNCVIEWPORT rec = {1, 1, 0, 0, 1.0};
    m_doc.NotifyViews(&other, 10017, reinterpret_cast<LPARAM>(&rec));
    EXPECT_NE(0u, m_page->GetCurrentSnapShot());
    rec.nPagePos = 0;
    m_doc.m_bSynchronize = 0;
    m_doc.NotifyViews(&other, 10017, reinterpret_cast<LPARAM>(&rec));
    EXPECT_NE(0u, m_page->GetCurrentSnapShot());
    m_doc.m_bSynchronize = 1;
    m_doc.NotifyViews(&other, 10017, reinterpret_cast<LPARAM>(&rec));
    EXPECT_EQ(0u, m_page->GetCurrentSnapShot());
    EXPECT_TRUE(m_pView->IsRealPaintDeferred());
    m_doc.RemoveView(&other);
}


// One message a tool got: its number, parameters, the point the tool had
// been given and the context.
struct ToolMsg {
    unsigned nMsg;
    intptr_t w, l;
    tagPDPoint16 pt;
    CDvDrawingContext* pContext;
};

// A tool that notes each message and says it took it.
class RecordingTool : public CDvDrawingObject {
public:
    explicit RecordingTool(std::vector<ToolMsg>& log) : m_log(log) {}
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned nMsg, WPARAM w, LPARAM l, BOOL& bHandled) override
    {
        m_log.push_back({nMsg, intptr_t(w), intptr_t(l), GetCurPoint(), pContext});
        bHandled = 1;
        return 0;
    }
    std::vector<ToolMsg>& m_log;
};

// The text tool noting its messages and redraws; with bPass it does what the
// text tool does, else it only takes the message.
class RecordingTextTool : public CDvTextTool {
public:
    explicit RecordingTextTool(std::vector<ToolMsg>& log) : m_log(log) {}
    LRESULT OnMessage(CDvDrawingContext* pContext, unsigned nMsg, WPARAM w, LPARAM l, BOOL& bHandled) override
    {
        m_log.push_back({nMsg, intptr_t(w), intptr_t(l), GetCurPoint(), pContext});
        if (bPass)
            return CDvTextTool::OnMessage(pContext, nMsg, w, l, bHandled);
        bHandled = 1;
        return 0;
    }
    void Draw(HDC hDC) override
    {
        ++nDraws;
        CDvTextTool::Draw(hDC);
    }
    std::vector<ToolMsg>& m_log;
    bool bPass = false;
    int nDraws = 0;
};

// A drawing manager for the view whose fifteen tools note their messages;
// the text tool's place holds the recording text tool.
RecordingTextTool* UseRecordingTools(CDvWbView& view, std::vector<ToolMsg>& log)
{
    auto* pMgr = new CDvDrawingMgr;
    RecordingTextTool* pText = nullptr;
    for (int i = 0; i < DV_TOOL_COUNT; ++i) {
        if (i == DV_TOOL_TEXT)
            pMgr->AddTool(pText = new RecordingTextTool(log));
        else
            pMgr->AddTool(new RecordingTool(log));
    }
    view.SetDrawingMgr(pMgr);
    return pText;
}

int TimersOf(unsigned long dwID)
{
    int n = 0;
    for (int i = 0; i < CXPDTimer::s_sinkList.GetCount(); ++i)
        n += CXPDTimer::s_sinkList[i].dwId == dwID;
    return n;
}

// Mouse input goes to the current tool, then to the page; only a user who
// may annotate (or a panelist, or anyone with the zoom tools) gets it
// through, and nothing left of, above or beyond 32767 twips of the page.
// The annotations of every table of an annotation page.
int AnnotationCount(CPDAnnotationPage& page)
{
    int n = 0;
    for (uint16_t i = 0; i < page.GetAnnotationTableCount(); ++i)
        n += page.GetAnnotationTableAt(i)->GetItemCount();
    return n;
}

TEST_F(DvWbViewTest, MouseInputReachesTheToolAndThePage)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    std::vector<ToolMsg> log;
    UseRecordingTools(*m_pView, log);
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    pMgr->SetCurrentTool(0);
    const uint8_t bSide = m_doc.IsPresenter() ? 1 : 0;
    CDvSessionCtrlContext::SetCanDo(bSide, 0x10000, 1);

    const struct {
        int nType;
        unsigned nMsg;
    } kTypes[] = {{0x11003, 1}, {0x11005, 3}, {0x11006, 3}, {0x11004, 2}, {0x12345, 2}};
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.nType);
        log.clear();
        m_pView->HandleMouseEvent(t.nType, 20, 30);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(t.nMsg, log[0].nMsg);
        EXPECT_EQ(20, log[0].w);
        EXPECT_EQ(30, log[0].l);
        EXPECT_EQ(20, log[0].pt.x);
        EXPECT_EQ(30, log[0].pt.y);
        EXPECT_EQ(&m_pView->GetDrawingContext(), log[0].pContext);
        EXPECT_EQ(m_pView, log[0].pContext->GetView());
    }
    // Beyond 32767 twips a press or move counts as left of the page; a
    // release still gets through.
    log.clear();
    const int nFar = 32768 / 15 + 40;
    m_pView->HandleMouseEvent(0x11003, nFar, 10);
    m_pView->HandleMouseEvent(0x11005, 10, nFar);
    EXPECT_TRUE(log.empty());
    m_pView->HandleMouseEvent(0x11004, nFar, 10);
    EXPECT_EQ(1u, log.size());

    // Without the right to annotate only the zoom tools and panelists.
    CDvSessionCtrlContext::SetCanDo(bSide, 0x10000, 0);
    const struct {
        int nTool;
        uint8_t bPanelist;
        size_t nWant;
    } kRights[] = {{0, 0, 0}, {DV_TOOL_ZOOM, 0, 1}, {DV_TOOL_ZOOM_2, 0, 1}, {5, 1, 1}};
    for (const auto& r : kRights) {
        SCOPED_TRACE(r.nTool);
        log.clear();
        pMgr->SetCurrentTool(r.nTool);
        m_app.SetPanelist(r.bPanelist);
        m_pView->HandleMouseEvent(0x11003, 20, 30);
        EXPECT_EQ(r.nWant, log.size());
    }
    m_app.SetPanelist(0);
    CDvSessionCtrlContext::SetCanDo(bSide, 0x10000, 1);

    // The tool needs a document with pages: one of no pages leaves it out,
    // one without its header (whose count is not known) does not.
    const DWORD nPages = m_doc.GetPageCount();
    const struct {
        const char* what;
        bool bHeader;
        size_t nWant;
    } kDocs[] = {{"no pages", true, 0}, {"no header", false, 1}};
    for (const auto& d : kDocs) {
        if (d.bHeader)
            m_doc.SetPageCount(0);
        else
            m_doc.SetPDDocumentHeader(nullptr);
        log.clear();
        m_pView->HandleMouseEvent(0x11003, 20, 30);
        EXPECT_EQ(d.nWant, log.size()) << d.what;
    }
    ASSERT_TRUE(m_doc.NewDocumentHeader());
    m_doc.SetPageCount(nPages);

    // No current tool: the page alone.
    pMgr->SetCurrentTool(-1);
    log.clear();
    m_pView->HandleMouseEvent(0x11003, 20, 30);
    EXPECT_TRUE(log.empty());
}

// Keys: the page turns on page down; while the text tool types, the key is
// the tool's alone unless the flag 0x100 is set.
TEST_F(DvWbViewTest, KeysGoToTheTextBeingTypedBeforeThePage)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    std::vector<ToolMsg> log;
    RecordingTextTool* pText = UseRecordingTools(*m_pView, log);
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    const unsigned long kPageDown = XK_Next;
    pMgr->SetCurrentTool(0);
    EXPECT_EQ(1, m_pView->HandleToolbarMessage(6, kPageDown, 0, 0, nullptr)) << "the page takes page down";
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(6u, log[0].nMsg);
    EXPECT_EQ(0, log[0].pt.x) << "keys set no point";

    pMgr->SetCurrentTool(DV_TOOL_TEXT);
    pText->m_bInputState = 1;
    log.clear();
    EXPECT_EQ(1, m_pView->HandleToolbarMessage(6, kPageDown, 0, 0, nullptr)) << "the tool's answer";
    EXPECT_EQ(1u, log.size());
    EXPECT_EQ(1, m_pView->HandleToolbarMessage(6, 'a', 0, 0, nullptr));
    // The page gets it too with the flag (and answers 0 for a letter, 1 for
    // page down).
    EXPECT_EQ(0, m_pView->HandleToolbarMessage(6, 'a', 0, 0x100, nullptr));
    EXPECT_EQ(1, m_pView->HandleToolbarMessage(6, kPageDown, 0, 0x100, nullptr));

    // Keys need the right to change pages, or to annotate with the text
    // tool, or a panelist.
    const uint8_t bSide = m_doc.IsPresenter() ? 1 : 0;
    CDvSessionCtrlContext::SetCanDo(bSide, 0x10100, 0);
    log.clear();
    m_pView->HandleKeyEvent(34, 0);
    EXPECT_TRUE(log.empty());
    CDvSessionCtrlContext::SetCanDo(bSide, 0x10000, 1);
    m_pView->HandleKeyEvent(34, 0);
    EXPECT_EQ(1u, log.size()) << "the text tool with the right to annotate";
    pMgr->SetCurrentTool(0);
    m_pView->HandleKeyEvent(34, 0);
    EXPECT_EQ(1u, log.size());
    CDvSessionCtrlContext::SetCanDo(bSide, 0x100, 1);
    m_pView->HandleKeyEvent(34, 0);
    ASSERT_EQ(2u, log.size());
    // Page down comes as the down key, sign-extended from 16 bits.
    EXPECT_EQ(intptr_t(int16_t(XK_Down)), log[1].w);
    // Composed text reaches the tool as it is.
    PDUTF16String text(std::string("abc"), 65001);
    log.clear();
    m_pView->HandleTextEvent(&text);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(12u, log[0].nMsg);
    EXPECT_EQ(reinterpret_cast<intptr_t>(&text), log[0].w);
}

// The text tool's entry: focus starts the caret timer and notes the page;
// a paint takes the text off and puts it back; a paint of another page ends
// it without its caret.
TEST_F(DvWbViewTest, TextEntryFollowsFocusAndPaints)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_TRUE(m_doc.AddAnnotationPage(new CPDAnnotationPage(&m_doc, 0)));
    CPDAnnotationPage* pAnnot = m_doc.GetCurrentAnnotationPage();
    ASSERT_NE(nullptr, pAnnot);
    auto annotations = [&]() { return AnnotationCount(*pAnnot); };
    std::vector<ToolMsg> log;
    RecordingTextTool* pText = UseRecordingTools(*m_pView, log);
    pText->bPass = true;
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    pMgr->SetCurrentTool(DV_TOOL_TEXT);
    CDvSessionCtrlContext::SetCanDo(m_doc.IsPresenter() ? 1 : 0, 0x10000, 1);
    m_doc.SetDocZoomFactor(1.6);
    PDUTF16String hi(std::string("Hi"), 65001);

    // A press opens a box and gives the view the focus: the caret timer
    // runs, the pen follows the zoom, the caret shows.
    m_pView->HandleMouseEvent(0x11003, 40, 50);
    ASSERT_TRUE(pText->IsOpen());
    EXPECT_EQ(1, pText->m_bInputState);
    EXPECT_EQ(1, TimersOf(DV_TIMER_CURSOR));
    EXPECT_EQ(3, pMgr->GetLineWidth()) << "twice the zoom";
    EXPECT_EQ(1, pText->m_bShowTextCursor);
    m_pView->HandleTextEvent(&hi);
    ASSERT_EQ(1, pText->GetLineCount());
    EXPECT_EQ(L"Hi", std::wstring(pText->GetLine(0).m_pHead));

    // A full paint takes the text off and draws it again, caret and all.
    const int nDraws = pText->nDraws;
    ASSERT_EQ(1, m_pView->OnRealPaint());
    EXPECT_EQ(nDraws + 1, pText->nDraws);
    EXPECT_EQ(1, pText->m_bShowTextCursor);
    // The caret blinks on its timer.
    TickAt(g_nNow + 501);
    EXPECT_EQ(0, pText->m_bShowTextCursor);

    // Another page shown: the text ends and makes no annotation.
    m_doc.m_nFocusPagePos = 1;
    m_pView->HandleTextInput(1);
    EXPECT_FALSE(pText->IsOpen());
    EXPECT_EQ(0, annotations());
    m_doc.m_nFocusPagePos = 0;

    // Leaving the text tool finishes the text into an annotation; colours
    // and the tool set.
    m_pView->HandleMouseEvent(0x11003, 40, 50);
    m_pView->HandleTextEvent(&hi);
    m_pView->SetAnnotationMode(2);
    EXPECT_FALSE(pText->IsOpen());
    EXPECT_EQ(1, annotations());
    EXPECT_EQ(2, pMgr->GetCurrentToolPos());
    m_pView->SetAnnotationColor(0x00FF8040);
    EXPECT_EQ(0x00FF8040u, pMgr->GetForeColor());
    EXPECT_EQ(0x00FF8040u, pMgr->GetBackColor());
    EXPECT_EQ(0x00FF8040u, pMgr->GetHilightColor());
    // The laser pointer's tool starts its timer and resets the sectors;
    // any other stops it.
    m_pView->PanLaserPointer(10, 10);
    m_pView->SetAnnotationMode(DV_TOOL_LASER);
    EXPECT_EQ(1, TimersOf(DV_TIMER_LASER));
    EXPECT_EQ(-1, m_pView->GetSectorX());
    m_pView->SetAnnotationMode(0);
    EXPECT_EQ(0, TimersOf(DV_TIMER_LASER));

    // The local presenter's pointer in twips of the page at the zoom in
    // force (1.6): none left of or above the window's first pixel.
    m_pView->HandleLaserPointer(30, 40);
    EXPECT_NEAR(30 * 15 / 1.6, m_pView->GetLocalLaserX(), 10);
    EXPECT_NEAR(40 * 15 / 1.6, m_pView->GetLocalLaserY(), 10);
    m_pView->HandleLaserPointer(0, 90);
    EXPECT_NEAR(30 * 15 / 1.6, m_pView->GetLocalLaserX(), 10) << "x 0 is no position";
}

// The pick tool's command deletes the annotation under its point; the
// deletion can be undone and redone.
TEST_F(DvWbViewTest, PickedAnnotationsGoAndComeBackWithUndo)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_TRUE(m_doc.AddAnnotationPage(new CPDAnnotationPage(&m_doc, 0)));
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({0, {1500, 1500}, {6000, 1500}, 30, {255, 0, 0}});
    ASSERT_NE(0u, m_doc.AddAnnotationObject(pLine));
    CPDAnnotationPage* pAnnot = m_doc.GetCurrentAnnotationPage();
    ASSERT_NE(nullptr, pAnnot);
    const DWORD dwID = pLine->GetObjectID();
    auto count = [&]() { return pAnnot->FindObjectFromPoint(PDAnnotDeviceX(m_doc.GetApp(), 3000), PDAnnotDeviceY(m_doc.GetApp(), 1500)) ? 1 : 0; };
    ASSERT_EQ(1, count());

    // Nothing under the point: nothing happens.
    NS_PICK_OBJECT miss = {{PDAnnotDeviceX(m_doc.GetApp(), 3000), PDAnnotDeviceY(m_doc.GetApp(), 9000)}, 1};
    EXPECT_TRUE(m_pView->OnCommand(PD_CMD_PICK_OBJECT, reinterpret_cast<LPARAM>(&miss)));
    EXPECT_EQ(1, count());

    m_doc.SetModifiedFlag(0);
    NS_PICK_OBJECT pick = {{PDAnnotDeviceX(m_doc.GetApp(), 3000), PDAnnotDeviceY(m_doc.GetApp(), 1500)}, 1};
    EXPECT_TRUE(m_pView->OnCommand(PD_CMD_PICK_OBJECT, reinterpret_cast<LPARAM>(&pick)));
    EXPECT_EQ(0, count());
    EXPECT_TRUE(m_doc.IsModified());
    m_doc.Undo();
    ASSERT_EQ(1, count()) << "undo brings it back";
    EXPECT_EQ(dwID, pAnnot->FindObjectFromPoint(PDAnnotDeviceX(m_doc.GetApp(), 3000), PDAnnotDeviceY(m_doc.GetApp(), 1500))->GetObjectID());
    m_doc.Redo();
    EXPECT_EQ(0, count()) << "redo deletes it again";
}

// The zoom tool: the second one zooms out, a short drag zooms in a step, a
// wide one zooms its width to the window's, at most 4.
TEST_F(DvWbViewTest, TheZoomToolsDrag)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    ASSERT_NE(nullptr, pMgr) << "the view's own tools";
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    const double kStart = 1.0;
    m_doc.SetDocZoomFactor(kStart);
    pMgr->SetCurrentTool(DV_TOOL_ZOOM);
    m_pView->OnToolZoom({10, 10}, {170, 90});
    EXPECT_DOUBLE_EQ(kStart * kWindowWidth / 160.0, m_doc.GetDocZoomFactor());
    EXPECT_EQ(1, m_pView->GetZoomStackSize());
    // The drag's corner is the window's corner at the new zoom.
    EXPECT_NEAR(10.0 * kWindowWidth / 160.0, double(m_pView->GetViewOrgX()), 1.0);
    EXPECT_NEAR(10.0 * kWindowWidth / 160.0, double(m_pView->GetViewOrgY()), 1.0);
    m_pView->OnToolZoom({10, 10}, {13, 90});
    EXPECT_GT(m_doc.GetDocZoomFactor(), kStart * kWindowWidth / 160.0) << "a step in";
    m_doc.SetDocZoomFactor(3.0);
    m_pView->OnToolZoom({0, 0}, {20, 20});
    EXPECT_DOUBLE_EQ(4.0, m_doc.GetDocZoomFactor());
    pMgr->SetCurrentTool(DV_TOOL_ZOOM_2);
    m_pView->OnToolZoom({0, 0}, {200, 200});
    EXPECT_LT(m_doc.GetDocZoomFactor(), 4.0) << "the second tool zooms out";
    // A zoom of 0 (as a document's record may hold it) has no new zoom or
    // origin to scale: the drag changes nothing.
    pMgr->SetCurrentTool(DV_TOOL_ZOOM);
    m_pView->ClearZoomStack();
    m_doc.m_ZoomContext.m_nOrgX = m_doc.m_ZoomContext.m_nOrgY = 0;
    m_doc.m_ZoomContext.m_zoomFactor = 0;
    m_pView->OnToolZoom({10, 10}, {170, 90});
    EXPECT_EQ(0.0, m_doc.GetDocZoomFactor());
    EXPECT_EQ(0, m_doc.m_ZoomContext.m_nOrgX);
    EXPECT_EQ(0, m_doc.m_ZoomContext.m_nOrgY);
    EXPECT_EQ(0, m_pView->GetZoomStackSize());
    m_doc.SetDocZoomFactor(1.0);
}

// The zoom stack keeps what it is given, a null entry too (taken back as
// nothing), and frees what it holds when cleared.
TEST_F(DvWbViewTest, ZoomStackTakesNullEntries)
{
    EXPECT_EQ(1, m_pView->PushZoomContext(nullptr));
    EXPECT_EQ(1, m_pView->GetZoomStackSize());
    EXPECT_EQ(nullptr, m_pView->PopZoomContext());
    EXPECT_EQ(0, m_pView->GetZoomStackSize());
    EXPECT_EQ(1, m_pView->PushZoomContext(new CDvZoomContext(m_doc.m_ZoomContext)));
    EXPECT_EQ(1, m_pView->PushZoomContext(nullptr));
    m_pView->ClearZoomStack();
    EXPECT_EQ(0, m_pView->GetZoomStackSize());
}

// A fit mode for a named document (command 10138): type 0 changes nothing; another type than 0, 1 or 2 leaves the
// shown document's zoom while the named one stores the type at zoom 1.0.
TEST_F(DvWbViewTest, LayoutPageForANamedDocument)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    CPDDocument other;
    CPDWbPage* pOtherPage = DvAddOnePage(other);
    ASSERT_NE(nullptr, pOtherPage);
    other.SetCurrentPage(pOtherPage, 0);
    other.SetDocID(0x20000);
    m_app.m_aDocs.push_back(&other);
    const struct {
        int32_t nFit;
        bool bNamedTakesIt;
        double dNamedZoom;  // 0: the fit's own
    } cases[] = {{0, false, 0.5}, {7, true, 1.0}, {-1, true, 1.0}, {2, true, 0}};
    for (const auto& c : cases) {
        m_doc.m_ZoomContext.m_lFitToWindow = 0;
        m_doc.SetDocZoomFactor(0.75);
        other.m_ZoomContext.m_lFitToWindow = 0;
        other.SetDocZoomFactor(0.5);
        tagNS_LAYOUTPAGE layout = {0x20000, c.nFit};
        EXPECT_TRUE(m_pView->HandleCommand(PD_CMD_LAYOUT_PAGE, reinterpret_cast<LPARAM>(&layout))) << c.nFit;
        EXPECT_EQ(c.bNamedTakesIt ? c.nFit : 0, other.m_ZoomContext.m_lFitToWindow) << c.nFit;
        if (c.dNamedZoom != 0) {
            EXPECT_DOUBLE_EQ(c.dNamedZoom, other.GetDocZoomFactor()) << c.nFit;
            EXPECT_DOUBLE_EQ(0.75, m_doc.GetDocZoomFactor()) << c.nFit << ": the shown document's zoom stays";
        } else {
            EXPECT_NE(0.5, other.GetDocZoomFactor()) << c.nFit;
        }
    }
    m_app.m_aDocs.clear();
}

// A zoom command with each of its allocations failing in turn: nothing
// escapes, a saved zoom the stack could not take is freed (LeakSanitizer
// sees one kept by nobody), and the stack holds at most the one saved.
TEST_F(DvWbViewTest, ZoomCommandsWithoutMemory)
{
    const double dZoom = m_doc.GetDocZoomFactor();
    for (int64_t n = 0;; ++n) {
        const CmFailingRun run =
            CmCallWithOneAllocationFailingAfter(n, [&]() { m_pView->HandleCommand(PD_CMD_DOC_ZOOM_IN, 0); });
        EXPECT_FALSE(run.bThrown) << n;
        EXPECT_LE(m_pView->GetZoomStackSize(), 1) << n;
        m_pView->ClearZoomStack();
        m_doc.SetDocZoomFactor(dZoom);
        if (!run.bFailed || n > 64)
            break;
    }
}

// A zoom change (notice 10023) sizes the annotation pens at twice the zoom,
// at least 1, and has the current text tool measure its font again.
TEST_F(DvWbViewTest, ZoomChangeSizesThePensAndTheTextFont)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    ASSERT_NE(nullptr, pMgr) << "the view's own tools";
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    pMgr->SetCurrentTool(DV_TOOL_TEXT);
    auto* pText = dynamic_cast<CDvTextTool*>(pMgr->GetCurrentTool());
    ASSERT_NE(nullptr, pText);
    struct Case {
        double zoom;
        int width;
    } const kCases[] = {{1.0, 2}, {2.5, 5}, {0.4, 1}, {1.75, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.zoom);
        pMgr->SetLineWidth(28);
        pText->m_nHeight = -1;
        m_doc.SetDocZoomFactor(c.zoom);
        m_doc.NotifyViews(nullptr, 10023, 0);
        EXPECT_EQ(c.width, pMgr->GetLineWidth());
        EXPECT_GT(pText->m_nHeight, 0) << "the font measured again";
    }
}

// The live client's user actions reach the page view as the player's
// interface hands them on: the tool and its colour (red and blue
// exchanged), mouse actions, Java key codes, UTF-16 text, the focus; the
// toolbar's page keys, full screen and a turn end the text being typed
// first, and the page keys reach the page past the text tool.
TEST_F(DvWbViewTest, LiveActionsReachThePageView)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    ASSERT_TRUE(m_doc.AddAnnotationPage(new CPDAnnotationPage(&m_doc, 0)));
    CPDAnnotationPage* pAnnot = m_doc.GetCurrentAnnotationPage();
    auto annotations = [&]() { return AnnotationCount(*pAnnot); };
    std::vector<ToolMsg> log;
    RecordingTextTool* pText = UseRecordingTools(*m_pView, log);
    pText->bPass = true;
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    CDvSessionCtrlContext::SetCanDo(m_doc.IsPresenter() ? 1 : 0, 0x10100, 1);
    CDvLiveClient client(m_app);
    auto act = [&](int nAction, const dv_test::Payload& p) {
        client.OnUserAction(nAction, int(p.bytes.size()), p.bytes.empty() ? nullptr : p.bytes.data());
    };

    act(KPQZ_ACTION_ANNOTATION_MODE, dv_test::Payload().I32(DV_TOOL_RECTANGLE));
    EXPECT_EQ(DV_TOOL_RECTANGLE, pMgr->GetCurrentToolPos());
    act(KPQZ_ACTION_ANNOTATION_COLOR, dv_test::Payload().I32(0x7AFF8040));
    EXPECT_EQ(0x004080FFu, pMgr->GetForeColor());
    EXPECT_EQ(0x004080FFu, pMgr->GetHilightColor());

    const struct {
        int nAction;
        unsigned nMsg;
    } kMouse[] = {{0x11003, 1}, {0x11005, 3}, {0x11006, 3}, {0x11004, 2}};
    for (const auto& m : kMouse) {
        SCOPED_TRACE(m.nAction);
        log.clear();
        act(m.nAction, dv_test::Payload().I32(25).I32(35));
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(m.nMsg, log[0].nMsg);
        EXPECT_EQ(25, log[0].pt.x);
        EXPECT_EQ(35, log[0].pt.y);
    }
    log.clear();
    act(0x11003, dv_test::Payload().I32(25));
    EXPECT_TRUE(log.empty()) << "a cut payload moves nothing";
    // A page the document does not have is not shown.
    for (int32_t nPage : {1, -1, INT32_MIN}) {
        act(KPQZ_ACTION_GOTO_PAGE, dv_test::Payload().I32(nPage));
        EXPECT_EQ(0, m_doc.m_nFocusPagePos) << nPage;
    }
    // Java's page-down code comes as the down key.
    act(KPQZ_ACTION_KEY, dv_test::Payload().I32(34).I32(0));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(6u, log[0].nMsg);
    EXPECT_EQ(intptr_t(int16_t(XK_Down)), log[0].w);

    // The text tool through actions: a press opens the box, text and a key
    // type into it.
    act(KPQZ_ACTION_ANNOTATION_MODE, dv_test::Payload().I32(DV_TOOL_TEXT));
    act(0x11003, dv_test::Payload().I32(40).I32(50));
    ASSERT_TRUE(pText->IsOpen());
    EXPECT_EQ(1, TimersOf(DV_TIMER_CURSOR)) << "the view has the focus";
    act(KPQZ_ACTION_TEXT, dv_test::Payload().Utf16(u"h\u00e9"));
    act(KPQZ_ACTION_KEY, dv_test::Payload().I32(88).I32('x'));
    ASSERT_EQ(1, pText->GetLineCount());
    EXPECT_EQ(L"h\u00e9x", std::wstring(pText->GetLine(0).m_pHead));
    // Losing the focus finishes it into an annotation.
    act(KPQZ_ACTION_VIEW_FOCUS, dv_test::Payload().I32(0));
    EXPECT_FALSE(pText->IsOpen());
    EXPECT_EQ(1, annotations());

    // Each of these finishes an open text before it acts.
    struct Finisher {
        const char* name;
        int nAction;
        dv_test::Payload payload;
    } const kFinishers[] = {
        {"page down", KPQZ_ACTION_PAGE_DOWN, {}},
        {"page up", KPQZ_ACTION_PAGE_UP, {}},
        {"full screen", KPQZ_ACTION_FULL_SCREEN, dv_test::Payload().I32(1)},
        {"a turn", KPQZ_ACTION_ROTATE, dv_test::Payload().I32(0).I32(0).I32(1)},
        {"a switch", KPQZ_ACTION_DOCUMENT_SWITCH, dv_test::Payload().I32(0x10000)},
    };
    int nWant = annotations();
    for (const Finisher& f : kFinishers) {
        SCOPED_TRACE(f.name);
        act(0x11003, dv_test::Payload().I32(40).I32(50));
        act(KPQZ_ACTION_TEXT, dv_test::Payload().Utf16(u"ab"));
        ASSERT_TRUE(pText->IsOpen());
        log.clear();
        g_ui.clear();
        act(f.nAction, f.payload);
        EXPECT_FALSE(pText->IsOpen());
        EXPECT_EQ(++nWant, annotations());
        if (f.nAction == KPQZ_ACTION_PAGE_DOWN || f.nAction == KPQZ_ACTION_PAGE_UP) {
            // The key went to the tool and on to the page; the page list
            // hears of the position (515).
            ASSERT_EQ(1u, log.size());
            EXPECT_EQ(6u, log[0].nMsg);
            EXPECT_EQ(intptr_t(int16_t(f.nAction == KPQZ_ACTION_PAGE_DOWN ? XK_Down : XK_Up)), log[0].w);
            EXPECT_TRUE(std::any_of(g_ui.begin(), g_ui.end(), [](const auto& n) { return n.first == 515; }));
        }
    }
    EXPECT_EQ(1, m_app.m_bFullScreen);

    // The fit modes: 0x10804 the whole page, 0x10805 its width.
    act(KPQZ_ACTION_FIT_WIDTH, {});
    EXPECT_EQ(2, m_app.GetFit());
    act(KPQZ_ACTION_FIT_PAGE, {});
    EXPECT_EQ(1, m_app.GetFit());
}

// The view's own zoom and laser-pointer tools through the live client's
// actions: a drag of the zoom tool zooms its width to the window's, a move
// of the laser tool becomes the local presenter's pointer in page twips.
TEST_F(DvWbViewTest, LiveZoomAndLaserTools)
{
    m_pView->OnResize(kWindowWidth, kWindowHeight, m_win);
    CDvDrawingMgr* pMgr = m_pView->GetDrawingMgr();
    ASSERT_NE(nullptr, pMgr) << "the view's own tools";
    m_doc.m_ZoomContext.m_lFitToWindow = 0;
    m_doc.SetDocZoomFactor(1.0);
    CDvLiveClient client(m_app);
    auto act = [&](int nAction, const dv_test::Payload& p) {
        client.OnUserAction(nAction, int(p.bytes.size()), p.bytes.data());
    };
    // No right to annotate: the zoom tools work all the same.
    CDvSessionCtrlContext::SetCanDo(m_doc.IsPresenter() ? 1 : 0, 0x10000, 0);
    act(KPQZ_ACTION_ANNOTATION_MODE, dv_test::Payload().I32(DV_TOOL_ZOOM));
    // The drag ends at its last move, wherever the release is.
    act(0x11003, dv_test::Payload().I32(10).I32(10));
    act(0x11005, dv_test::Payload().I32(90).I32(50));
    act(0x11005, dv_test::Payload().I32(170).I32(90));
    act(0x11004, dv_test::Payload().I32(200).I32(100));
    EXPECT_DOUBLE_EQ(kWindowWidth / 160.0, m_doc.GetDocZoomFactor());
    EXPECT_EQ(1, m_pView->GetZoomStackSize());
    EXPECT_EQ(20, m_pView->GetViewOrgX()) << "the drag's corner at the new zoom";

    m_doc.SetDocZoomFactor(1.0);
    m_pView->SetViewOrgX(0);
    m_pView->SetViewOrgY(0);
    CDvSessionCtrlContext::SetCanDo(m_doc.IsPresenter() ? 1 : 0, 0x10000, 1);
    act(KPQZ_ACTION_ANNOTATION_MODE, dv_test::Payload().I32(DV_TOOL_LASER));
    EXPECT_EQ(1, TimersOf(DV_TIMER_LASER));
    act(0x11005, dv_test::Payload().I32(30).I32(40));
    EXPECT_NEAR(30 * 15, m_pView->GetLocalLaserX(), 15);
    EXPECT_NEAR(40 * 15, m_pView->GetLocalLaserY(), 15);
    act(KPQZ_ACTION_ANNOTATION_MODE, dv_test::Payload().I32(0));
    EXPECT_EQ(0, TimersOf(DV_TIMER_LASER));
}

}  // namespace
