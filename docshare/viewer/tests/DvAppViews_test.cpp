// What the module's application does on the live user's choices and the
// host's requests: the colour set and annotation font, documents by job,
// whether the active page may turn, full screen, the page announcements of
// a long document on a fake clock, saving, the views' page changes.
#include <gtest/gtest.h>

#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvDrawingTools.h"
#include "docshare/viewer/DvGlobals.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace app_views_test {

uint32_t g_nNow = 0;
uint32_t Now()
{
    return g_nNow;
}

// A view that notes the document notices and commands it gets.
class NoteView : public CDvWbViewBase {
public:
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        if (code == 10014)
            m_pages.push_back(reinterpret_cast<const DWORD*>(data)[1]);
        m_notes.push_back(int(code));
        return 1;
    }
    uint8_t HandleCommand(int nCmd, LPARAM lParam) override
    {
        m_commands.push_back({nCmd, long(lParam)});
        return true;
    }
    std::vector<int> m_notes;
    std::vector<DWORD> m_pages;
    std::vector<std::pair<int, long>> m_commands;
};

class AppViews : public ::testing::Test {
protected:
    CPDDocument* Document(DWORD dwID, int nAppType)
    {
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        EXPECT_NE(nullptr, pDoc);
        pDoc->SetDocID(dwID);
        pDoc->OnSetAppType(nAppType);
        pDoc->SetDocLoadingStatus(4);
        pDoc->AddView(&notes);
        return pDoc;
    }
    CDvApp app{0};
    NoteView notes;
};

// Colour sets wrap at 12; the drawing manager takes the set and the tools
// the palette's colour.
TEST_F(AppViews, ColourSetAndAnnotationFont)
{
    app.GetWbView()->InitView(0);
    CDvDrawingMgr* pMgr = app.GetWbView()->GetDrawingMgr();
    ASSERT_NE(pMgr, nullptr);
    CDvPalette palette;
    // The module's palette, as the X layer's set-up makes it.
    CDvPalette* pSaved = g_palette;
    g_palette = &palette;
    for (int n : {13, 1, 11, -1}) {
        app.SelectColorSet(n);
        EXPECT_EQ(app.GetColorSet(), n % 12) << n;
        EXPECT_EQ(pMgr->GetColorSet(), n % 12) << n;
        EXPECT_EQ(pMgr->GetForeColor(), palette.GetColor(n % 12)) << n;
        EXPECT_EQ(pMgr->GetHilightColor(), palette.GetColor(n % 12)) << n;
    }
    g_palette = pSaved;
    EXPECT_EQ(app.m_nAnnoFontSize, 20);
    app.SetAnnoFont("Serif", 14, 700, 1);
    EXPECT_EQ(app.m_nAnnoFontSize, 14);
    EXPECT_EQ(app.m_nAnnoFontWeight, 700);
    EXPECT_EQ(app.m_nAnnoFontStyle, 1);
}

// A page view that records the contexts handed to it.
class ContextView : public CDvWbViewBase {
public:
    void PrepareDC(PDGraphicContext* pGC) override
    {
        m_log.push_back("prepare " + std::to_string(*pGC));
        *pGC = 77;
    }
    void ReleaseGC(HDC h) override { m_log.push_back("release " + std::to_string(h)); }
    void DrawAnnotation(HDC h) override { m_log.push_back("annotations " + std::to_string(h)); }
    void PaintOutsidePageBackground(HDC h) override { m_log.push_back("outside " + std::to_string(h)); }
    std::vector<std::string> m_log;
};

// The document model hands the page view its contexts by the address of
// the variable that holds each: preparing one prepares that variable; a
// null address, or a view of another kind, does nothing.
TEST_F(AppViews, ContextsGoToThePageViewByTheirAddress)
{
    ContextView view;
    CPDView other;
    HDC h = 5;
    for (void* pView : {static_cast<void*>(&view), static_cast<void*>(&other), static_cast<void*>(nullptr)})
        for (HDC* p : {static_cast<HDC*>(nullptr), &h}) {
            app.PrepareGC(pView, p);
            app.DrawAnnotation(pView, p);
            app.PaintOutsidePageBackground(pView, p);
            app.ReleaseGC(pView, p);
        }
    EXPECT_EQ(view.m_log,
              (std::vector<std::string>{"prepare 5", "annotations 77", "outside 77", "release 77"}));
    EXPECT_EQ(h, 77u);
}

// The attached view is the page view from the start; attaching another
// detaches the attached one (not whichever view is active), detaching
// leaves the attached view without a frame.
TEST_F(AppViews, AttachingAViewDetachesTheAttachedOne)
{
    CPDView* pWb = app.GetWbView();
    ASSERT_NE(pWb, nullptr);
    EXPECT_EQ(app.m_pView, pWb);
    EXPECT_EQ(app.GetActiveView(), pWb);
    CPDView active, attached;
    active.SetFrame(&app);
    app.SetActiveView(&active);
    EXPECT_EQ(1, app.AttachView(&attached, 0));
    EXPECT_EQ(app.m_pView, &attached);
    EXPECT_EQ(app.GetActiveView(), &attached);
    EXPECT_EQ(attached.GetFrame(), &app);
    EXPECT_EQ(pWb->GetFrame(), nullptr) << "the page view was the attached one";
    EXPECT_EQ(active.GetFrame(), &app);
    app.DetachView(0);
    EXPECT_EQ(attached.GetFrame(), nullptr);
    app.AttachView(pWb, 0);
}

// The fit mode: the settings record's (1 from the start), which the
// command sets give and SetFit hands to the active document as well.
TEST_F(AppViews, FitModes)
{
    const CDvAppContext& c = app.GetAppContext();
    EXPECT_EQ(c.m_lFitToWindow, 1);
    EXPECT_EQ(c.m_lOnlineWorkMode, 1);
    EXPECT_EQ(app.GetFit(), 1);
    const struct {
        int nSet, nFit;
    } kSets[] = {{1, 1}, {2, 2}, {3, 0}, {5, 1}, {4, 1}};
    for (const auto& k : kSets) {
        SCOPED_TRACE(k.nSet);
        app.SetCurrentCmdSet(k.nSet);
        EXPECT_EQ(app.GetFit(), k.nFit);
    }
    CPDDocument* pDoc = Document(0x20000, 1);
    app.SetActiveDoc(pDoc);
    pDoc->m_ZoomContext.m_lFitToWindow = 0;
    app.SetFit(2);
    EXPECT_EQ(app.GetFit(), 2);
    EXPECT_EQ(pDoc->m_ZoomContext.m_lFitToWindow, 2) << "the active document's too";
}

// The module lives in the host's process: making the application leaves
// the child-termination signal as the host set it (a no-wait action would
// take the exit status of the host's own children from it).
TEST(AppProcess, TheChildSignalStaysTheHosts)
{
    struct sigaction before = {}, after = {};
    ASSERT_EQ(0, sigaction(SIGCHLD, nullptr, &before));
    {
        CDvApp app(0);
        ASSERT_EQ(0, sigaction(SIGCHLD, nullptr, &after));
    }
    EXPECT_EQ(before.sa_handler, after.sa_handler);
    EXPECT_EQ(before.sa_flags & SA_NOCLDWAIT, after.sa_flags & SA_NOCLDWAIT);
}

TEST_F(AppViews, DocumentsByJob)
{
    CPDDocument* pA = Document(0x20000, 3);
    CPDDocument* pB = Document(0x30000, 3);
    pA->m_dwJobID = 7;
    pB->m_dwJobID = 9;
    EXPECT_EQ(app.GetDocByJobID(9), pB);
    EXPECT_EQ(app.GetDocByJobID(8), nullptr);
    EXPECT_EQ(app.ResetJobID(7), pA);
    EXPECT_EQ(pA->m_dwJobID, 0u);
    EXPECT_EQ(app.GetDocByJobID(7), nullptr);
    // Job 0 is the information document's, which comes first.
    EXPECT_EQ(app.GetDocByJobID(0), app.m_pInfoDoc);
}

// Only a shared document that is no presentation and no PPS, with a
// current page, turns, and none while an agenda runs.
TEST_F(AppViews, RotationPermission)
{
    EXPECT_EQ(app.GetDocRotationStatus(), 0) << "the information document";
    CPDDocument* pBoard = Document(0x20000, 3);
    app.SetActiveDoc(pBoard);
    EXPECT_EQ(app.GetDocRotationStatus(), 0) << "no current page";
    ASSERT_NE(pBoard->NewPage(), nullptr);
    pBoard->SaveImportingPage();
    ASSERT_NE(pBoard->LoadPage(0, 0), nullptr);
    EXPECT_EQ(app.GetDocRotationStatus(), 1);
    app.m_bAgendaStarted = 1;
    EXPECT_EQ(app.GetDocRotationStatus(), 0) << "an agenda runs";
    app.m_bAgendaStopped = 1;
    EXPECT_EQ(app.GetDocRotationStatus(), 1) << "after the agenda";
    pBoard->GetPDDocumentHeader()->SetOriginalDocType(L"PPS");
    EXPECT_EQ(app.GetDocRotationStatus(), 0) << "a slide show";
    CPDDocument* pDeck = Document(0x30000, 1);
    app.SetActiveDoc(pDeck);
    EXPECT_EQ(app.GetDocRotationStatus(), 0) << "a presentation";
}

// Full screen: the presenter's document tells its views; nobody else's.
TEST_F(AppViews, FullScreen)
{
    app.m_pActiveDoc = nullptr;
    EXPECT_EQ(app.FullScreen(1), 0);
    CPDDocument* pDoc = Document(0x20000, 3);
    app.SetActiveDoc(pDoc);
    EXPECT_EQ(app.FullScreen(1), 0) << "not presenting";
    EXPECT_TRUE(notes.m_notes.empty());
    pDoc->SetPresenter(1);
    EXPECT_EQ(app.FullScreen(1), 1);
    EXPECT_EQ(app.FullScreen(0), 1);
    EXPECT_EQ(notes.m_notes, std::vector<int>({10007, 10021}));
    EXPECT_EQ(app.m_bFullScreen, 0);
}

// A long document's pages announced one every 120 ms; the request and its
// timer go after the last.
TEST_F(AppViews, PagesAnnouncedByTimer)
{
    XAsSetTickSource(&Now);
    g_nNow = 1000;
    Document(0x20000, 3);
    app.AddNewDocPageByTimer(1, 4, 0x20000);
    for (int i = 1; i <= 5; ++i) {
        g_nNow += 121;
        CXPDTimer::TimerTick();
    }
    EXPECT_EQ(notes.m_pages, std::vector<DWORD>({1, 2, 3}));
    // A request naming a document that went only ticks.
    app.AddNewDocPageByTimer(0, 2, 0x99000);
    g_nNow += 121;
    CXPDTimer::TimerTick();
    EXPECT_EQ(notes.m_pages.size(), 3u);
    XAsSetTickSource(nullptr);
}

// Saved under a name: 0; a missing name or a folder that cannot take it: 1.
TEST_F(AppViews, SaveAs)
{
    char achDir[] = "/tmp/dvsaveXXXXXX";
    ASSERT_NE(mkdtemp(achDir), nullptr);
    CPDDocument* pDoc = Document(0x20000, 3);
    ASSERT_TRUE(pDoc->NewDocumentHeader());
    ASSERT_NE(pDoc->NewPage(), nullptr);
    pDoc->SaveImportingPage();
    app.SetActiveDoc(pDoc);
    const std::string strFile = std::string(achDir) + "/board.dkx";
    EXPECT_EQ(app.SaveAs(strFile.c_str(), nullptr), 0);
    struct stat st = {};
    ASSERT_EQ(stat(strFile.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_EQ(app.SaveAs(nullptr, pDoc), 1);
    EXPECT_EQ(app.SaveAs((std::string(achDir) + "/none/board.dkx").c_str(), pDoc), 1);
    unlink(strFile.c_str());
    rmdir(achDir);
}

// Page changes the document model posts reach the page view it is shown in.
TEST_F(AppViews, PageChangesToThePageView)
{
    CPDDocument* pDoc = Document(0x20000, 3);
    CDvWbViewBase* pOwn = app.m_pWbView;
    CPDView* pActive = app.GetActiveView();
    // The note view stands in for the module's page view.
    pDoc->RemoveView(pOwn);
    app.m_pWbView = &notes;
    pDoc->m_nCurPagePos = 2;
    pDoc->m_nFocusPagePos = 1;
    pDoc->m_bSynchronize = 0;
    app.SetActiveView(&notes);
    EXPECT_EQ(app.AsyncNextPage(pDoc), 1);
    EXPECT_EQ(app.AsyncPreviousPage(pDoc), 1);
    EXPECT_EQ(app.AsyncSwitchPage(pDoc, 3), 1);
    EXPECT_EQ(app.AsyncSwitchPage(pDoc, -1), 1);
    EXPECT_EQ(app.AsyncNextPage(nullptr), 0);
    const std::vector<std::pair<int, long>> want = {
        {PD_CMD_NEXT_PAGE, 0}, {PD_CMD_PREV_PAGE, 1}, {PD_CMD_CHANGE_FOCUS_PAGE, 3}, {PD_CMD_LAST_PAGE, 0}};
    EXPECT_EQ(notes.m_commands, want);
    app.SetActiveView(pActive);
    app.m_pWbView = pOwn;
}

} // namespace app_views_test
