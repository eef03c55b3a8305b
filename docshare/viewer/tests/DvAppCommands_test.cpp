// The module's application: its command table (through the frame's routing,
// the page view first), the tab and file notices, closing documents with
// the views told, and the expose timer on a fake clock.
#include <gtest/gtest.h>

#include "docshare/gdi/x11/XTimer.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDNotices.h"
#include "docshare/gdi/x11/XFrameOutput.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvModuleCommand.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/tests/DvOnePageDocument.h"
#include "docshare/viewer/tests/DvUiNoticeLog.h"

#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the test files of this program are compiled together.
namespace app_commands_test {

typedef std::vector<uint8_t> Bytes;

std::vector<std::pair<int, Bytes>>& g_ui = dv_test::UiLog();
const auto OnUi = &dv_test::LogUiNotice;
const auto Notices = &dv_test::UiNotices;

Bytes U32s(std::initializer_list<uint32_t> values)
{
    Bytes b;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A view that notes the document notices and repaint requests it gets.
class NoteView : public CDvWbViewBase {
public:
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        m_notes.push_back({int(code), long(data)});
        return 1;
    }
    void InvalidateClient(const tagPDRect16*, BOOL) override { ++m_nRepaints; }
    std::vector<std::pair<int, long>> m_notes;
    int m_nRepaints = 0;
};

uint32_t g_nNow = 0;
uint32_t Now()
{
    return g_nNow;
}

class AppCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ui.clear();
        DvSetUiNotify(OnUi);
    }
    void TearDown() override { DvSetUiNotify(nullptr); }

    // A shared document, fully loaded, attached to the note view.
    CPDDocument* Document(DWORD dwID, const wchar_t* lpszTitle = L"Deck")
    {
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        EXPECT_NE(nullptr, pDoc);
        pDoc->SetDocID(dwID);
        pDoc->SetTabTitle(lpszTitle);
        pDoc->SetDocLoadingStatus(4);
        pDoc->AddView(&notes);
        return pDoc;
    }

    CDvApp app{0};
    NoteView notes;
};

TEST_F(AppCommands, EveryCommandIsTakenAndTheTableActs)
{
    CPDDocument* pDoc = Document(0x20001);
    app.SwitchDocument(0x20001, 0, 0);
    ASSERT_EQ(pDoc, app.GetActiveDoc());

    // The page view leaves the fit commands to the application.
    const struct {
        int nCmd;
        int nFit;
    } kFits[] = {{PD_CMD_FIT_PAGE, 1}, {PD_CMD_FREE_ZOOM, 0}, {PD_CMD_FIT_WIDTH, 2}};
    for (const auto& c : kFits) {
        SCOPED_TRACE(c.nCmd);
        EXPECT_TRUE(app.OnCommand(c.nCmd, 0));
        EXPECT_EQ(c.nFit, pDoc->GetDocFitMode());
    }

    int32_t nValue = -1;
    app.GetAppContext().m_bUpdateSessionCtrlInfo = 0;
    EXPECT_TRUE(app.OnCommand(PD_CMD_QUERY_SESSION_CTRL, reinterpret_cast<LPARAM>(&nValue)));
    EXPECT_EQ(0, nValue);
    app.GetAppContext().m_bUpdateSessionCtrlInfo = 1;
    EXPECT_TRUE(app.OnCommand(PD_CMD_QUERY_SESSION_CTRL, reinterpret_cast<LPARAM>(&nValue)));
    EXPECT_EQ(1, nValue);

    // Command sets: 3 is the whiteboard, fit 0 by default.
    EXPECT_TRUE(app.OnCommand(PD_CMD_SET_CMD_SET, 3));
    EXPECT_EQ(3, app.GetAppContext().m_nAppType);

    // Switching by id: back to the information document, then to the deck.
    EXPECT_TRUE(app.OnCommand(PD_CMD_SWITCH_DOCUMENT, 0x10000));
    EXPECT_EQ(app.m_pInfoDoc, app.GetActiveDoc());
    EXPECT_TRUE(app.OnCommand(PD_CMD_SWITCH_DOCUMENT, 0x20001));
    EXPECT_EQ(pDoc, app.GetActiveDoc());

    // Unknown commands are taken too, and change nothing.
    g_ui.clear();
    EXPECT_TRUE(app.OnCommand(12345, 0));
    EXPECT_TRUE(g_ui.empty());
    EXPECT_EQ(pDoc, app.GetActiveDoc());

    // A fresh application takes them all too.
    CDvApp bare{0};
    EXPECT_TRUE(bare.OnCommand(PD_CMD_FIT_PAGE, 0));
    EXPECT_TRUE(bare.OnCommand(12345, 0));
}

// Full screen through the application's table (the page view takes 10109
// itself when the command is routed): the state kept; a presenting document
// tells its other views 10007 on and 10021 off, one that does not present
// tells nobody.
TEST_F(AppCommands, FullScreenCommands)
{
    CPDDocument* pDoc = Document(0x20001);
    app.SwitchDocument(0x20001, 0, 0);
    const struct {
        uint8_t bPresenter;
        int nCmd;
        LPARAM lParam;
        uint8_t bFullScreen;
        int nNotice;  // 0: none
    } kCases[] = {{0, PD_CMD_FULL_SCREEN, 1, 1, 0},
                  {1, PD_CMD_FULL_SCREEN, 1, 1, PD_NOTIFY_FULL_SCREEN},
                  {1, PD_CMD_LEAVE_FULL_SCREEN, 0, 0, PD_NOTIFY_EXIT_FULL_SCREEN},
                  {1, PD_CMD_FULL_SCREEN, 0, 0, PD_NOTIFY_EXIT_FULL_SCREEN}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nCmd);
        pDoc->SetPresenter(c.bPresenter);
        notes.m_notes.clear();
        EXPECT_TRUE(app.HandleCommand(c.nCmd, c.lParam));
        EXPECT_EQ(c.bFullScreen, app.m_bFullScreen);
        std::vector<int> codes;
        for (auto& n : notes.m_notes)
            if (n.first == 10007 || n.first == 10021)
                codes.push_back(n.first);
        EXPECT_EQ(c.nNotice ? std::vector<int>{c.nNotice} : std::vector<int>{}, codes);
    }
    pDoc->SetPresenter(0);
    EXPECT_TRUE(app.HandleCommand(PD_CMD_USER_PAGE_UPDATED, 7)) << "a page a user updated: taken, nothing done";
}

TEST_F(AppCommands, TabAddedNotices)
{
    struct Case {
        const char* name;
        const wchar_t* title;
        int nAppType;
        uint8_t bOpenedByMe;
        const wchar_t* type;
        uint8_t bVisible;
        Bytes want; // empty: no notice
    };
    const Case kCases[] = {
        {"a presentation opened here", L"Deck", 1, 1, L"PPT", 1,
         Cat(U32s({0x20001, 1, 1, 1, 4}), Text("Deck"))},
        {"an empty title is ten spaces", L"", 1, 1, L"PPT", 1, Cat(U32s({0x20001, 1, 1, 1, 10}), Text("          "))},
        {"an office-converted document", L"Notes", 2, 0, L"SXI", 1,
         Cat(U32s({0x20001, 2, 0, 2, 5}), Text("Notes"))},
        {"a whiteboard is never marked as opened here", L"Board", 3, 1, L"PPT", 1,
         Cat(U32s({0x20001, 3, 0, 1, 5}), Text("Board"))},
        {"a hidden document", L"Deck", 1, 1, L"PPT", 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_ui.clear();
        CPDDocument doc(&app);
        ASSERT_TRUE(doc.NewDocumentHeader());
        doc.SetDocID(0x20001);
        doc.SetTabTitle(c.title);
        doc.OnSetAppType(c.nAppType);
        doc.m_bOpenedByMe = c.bOpenedByMe;
        doc.SetOriginalDocType(L"DKX");
        doc.m_strDocTypeX = c.type;
        doc.GetDocManager().SetVisible(c.bVisible);
        EXPECT_TRUE(app.OnCommand(PD_CMD_TAB_ADDED, reinterpret_cast<LPARAM>(&doc)));
        const std::vector<Bytes> got = Notices(257);
        if (c.want.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(1u, got.size());
            EXPECT_EQ(c.want, got[0]);
        }
    }
    g_ui.clear();
    EXPECT_TRUE(app.OnCommand(PD_CMD_TAB_ADDED, 0));
    EXPECT_TRUE(g_ui.empty());
    // During the practice session a new tab is one of its documents: shown
    // to panelists only.
    app.m_bPracticeSession = 1;
    app.m_nLastDocIndex = 0;
    CPDDocument* pPractice = Document(0x20009);
    ASSERT_TRUE(pPractice->IsVisibleDoc());
    EXPECT_TRUE(app.OnCommand(PD_CMD_TAB_ADDED, reinterpret_cast<LPARAM>(pPractice)));
    EXPECT_EQ(1u, Notices(257).size());
    EXPECT_FALSE(pPractice->IsVisibleDoc());
    app.m_bPracticeSession = 0;
    // Showing a range of documents tells the tab of each one that was
    // hidden; one already shown is not told again.
    const long nAt = app.GetDocumentCount() - 1;
    ASSERT_EQ(pPractice, app.GetDocAt(int(nAt)));
    for (bool bHidden : {true, false}) {
        SCOPED_TRACE(bHidden);
        g_ui.clear();
        app.VisibleDocsRange(nAt, nAt, 1);
        EXPECT_TRUE(pPractice->IsVisibleDoc());
        EXPECT_EQ(bHidden ? 1u : 0u, Notices(257).size());
    }
}

TEST_F(AppCommands, ClosingTellsTheViewsAndTheTabs)
{
    // The views flag: 10301 before and after the removal; without it once.
    for (int bViews : {1, 0}) {
        SCOPED_TRACE(bViews);
        g_ui.clear();
        notes.m_notes.clear();
        CPDDocument* pDoc = Document(0x20002);
        pDoc->SetPathName(L"/d/deck.dkx");
        pDoc->m_bOpenedByMe = 0;
        // Command 50003 closes with the views flag.
        if (bViews)
            EXPECT_TRUE(app.OnCommand(PD_CMD_CLOSE_DOCUMENT, 0x20002));
        else
            EXPECT_EQ(1, app.ClearCurrentDocument(0x20002, 0));
        int nClose = 0;
        for (auto& n : notes.m_notes)
            nClose += n.first == 10301 && n.second == 0x20002;
        EXPECT_EQ(bViews ? 2 : 1, nClose);
        EXPECT_EQ(nullptr, app.GetDocByDocID(0x20002));
        EXPECT_EQ((std::vector<Bytes>{Cat(Cat(U32s({0, 0x20002, 11}), Text("/d/deck.dkx")), U32s({0}))}),
                  Notices(2049));
        EXPECT_EQ((std::vector<Bytes>{U32s({0x20002})}), Notices(258));
    }
    // The information document and a document still loading stay.
    EXPECT_EQ(0, app.ClearCurrentDocument(0x10000, 1));
    CPDDocument* pLoading = Document(0x20003);
    pLoading->SetDocLoadingStatus(2);
    EXPECT_EQ(0, app.ClearCurrentDocument(0x20003, 1));
    EXPECT_EQ(pLoading, app.GetDocByDocID(0x20003));
}

// The presenter tells the others of a switch beside the page only when the
// page alone does not say it: no current page, or the advance countdown
// runs on that document.
TEST_F(AppCommands, SwitchingAsPresenterTellsTheSwitchWhereThePageDoesNot)
{
    auto* pInfo = static_cast<CPDDocument*>(app.m_pInfoDoc);
    ASSERT_NE(nullptr, pInfo);
    pInfo->SetPresenter(1);
    CPDDocument* pBare = Document(0x20006);
    CPDDocument* pPaged = Document(0x20007);
    CPDWbPage* pPage = DvAddOnePage(*pPaged);
    ASSERT_NE(nullptr, pPage);
    pPaged->SetCurrentPage(pPage, 0);
    pPaged->m_nCurPagePos = 0;
    CPDAdvancePageDlg& dlg = *app.GetAdvancePageDlg();
    // In a meeting of type 3 the countdown outlives the switch.
    app.m_bMeetingType3 = 1;
    struct Case {
        const char* name;
        DWORD dwDocID;
        bool bCountdown;
        CPDDocument* pAdvancing;
        bool bSwitchNotice;
    } const kCases[] = {
        {"no current page", 0x20006, false, nullptr, true},
        {"a current page, the recorder idle", 0x20007, false, nullptr, false},
        {"the countdown on that document", 0x20007, true, pPaged, true},
        {"the countdown on another document", 0x20007, true, pBare, false},
        {"that document advancing, no countdown", 0x20007, false, pPaged, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        app.SwitchDocument(0x10000, 0, 0);
        dlg.SetStartAdvance(c.bCountdown);
        app.SetAdvanceDoc(c.pAdvancing);
        notes.m_notes.clear();
        app.SwitchDocument(c.dwDocID, 0, 0);
        std::vector<std::pair<int, long>> want;
        if (c.bSwitchNotice)
            want.push_back({PD_NOTIFY_SWITCH_DOCUMENT, long(c.dwDocID)});
        want.push_back({PD_NOTIFY_CHANGE_PAGE, long(c.dwDocID == 0x20007 ? 0 : -1)});
        EXPECT_EQ(want, notes.m_notes);
    }
    dlg.SetStartAdvance(false);
    app.SetAdvanceDoc(nullptr);
    app.m_bMeetingType3 = 0;
    pInfo->SetPresenter(0);
}

// The built-in documents are shown at once; only the information document
// has a page list to rebuild.
TEST_F(AppCommands, SwitchingToTheBuiltInDocuments)
{
    CPDDocument* pDoc = Document(0x20008);
    NoteView page;
    CDvWbViewBase* pOwn = app.m_pWbView;
    app.m_pWbView = &page;
    for (DWORD dwDocID : {0x10000u, 0xFFE0000u}) {
        SCOPED_TRACE(dwDocID);
        app.SwitchDocument(0x20008, 0, 0);
        ASSERT_EQ(pDoc, app.GetActiveDoc());
        g_ui.clear();
        page.m_nRepaints = 0;
        app.SwitchDocument(dwDocID, 0, 0);
        EXPECT_EQ(dwDocID, app.GetActiveDoc()->GetDocID());
        EXPECT_EQ(app.GetActiveDoc(), app.GetRemoteView() ? app.GetRemoteView()->GetMasterDoc() : app.GetActiveDoc());
        EXPECT_EQ(app.GetActiveDoc(), page.GetMasterDoc());
        EXPECT_LT(0, page.m_nRepaints);
        EXPECT_EQ(dwDocID == 0x10000 ? 1u : 0u, Notices(513).size());
    }
    app.m_pWbView = pOwn;
}

// Without the built-in document asked for a switch to it leaves nothing
// active (the views keep what they show), also for the presenter.
TEST_F(AppCommands, SwitchingToAMissingInformationDocument)
{
    // An application whose built-in documents had gone.
    CDvApp bare{0};
    bare.m_pActiveDoc = nullptr;
    delete bare.m_pInfoDoc;
    delete bare.m_pZpDoc;
    bare.m_pInfoDoc = bare.m_pZpDoc = nullptr;
    CPDDocument* pDoc = bare.CreateDocument(0, 0);
    ASSERT_NE(nullptr, pDoc);
    pDoc->SetDocID(0x20001);
    pDoc->SetDocLoadingStatus(4);
    NoteView page;
    bare.m_pWbView = &page;
    for (DWORD dwDocID : {0xFFE0000u, 0x10000u}) {
        SCOPED_TRACE(dwDocID);
        bare.SwitchDocument(0x20001, 0, 0);
        ASSERT_EQ(pDoc, bare.GetActiveDoc());
        bare.SwitchDocument(dwDocID, 0, 0);
        EXPECT_EQ(nullptr, bare.GetActiveDoc());
        EXPECT_EQ(pDoc, page.GetMasterDoc());
    }
    bare.m_pWbView = nullptr;

    auto* pInfo = static_cast<CPDDocument*>(app.m_pInfoDoc);
    ASSERT_NE(nullptr, pInfo);
    CPDDocument* pShown = Document(0x20009);
    CPDDoc* pQuickStart = app.m_pZpDoc;
    app.m_pZpDoc = nullptr;
    pInfo->SetPresenter(1);
    app.SwitchDocument(0x20009, 0, 0);
    ASSERT_EQ(pShown, app.GetActiveDoc());
    app.SwitchDocument(0xFFE0000u, 0, 0);
    EXPECT_EQ(nullptr, app.GetActiveDoc());
    pInfo->SetPresenter(0);
    app.m_pZpDoc = pQuickStart;
}

// A switch to the active document itself is made again only when forced.
TEST_F(AppCommands, SwitchingToTheActiveDocumentNeedsForce)
{
    CPDDocument* pDoc = Document(0x20002);
    CPDDocument* pOther = Document(0x20003);
    NoteView page;
    CDvWbViewBase* pOwn = app.m_pWbView;
    app.m_pWbView = &page;
    app.SwitchDocument(0x20002, 0, 0);
    ASSERT_EQ(pDoc, page.GetMasterDoc());
    for (uint8_t bForce : {0, 1}) {
        SCOPED_TRACE(int(bForce));
        page.SetMasterDoc(pOther);
        app.SwitchDocument(0x20002, 0, bForce);
        EXPECT_EQ(pDoc, app.GetActiveDoc());
        EXPECT_EQ(bForce ? pDoc : pOther, page.GetMasterDoc());
    }
    app.m_pWbView = pOwn;
}

// A new whiteboard is on its page before the views hear of the page; a
// blank page added later is announced, then focused.
TEST_F(AppCommands, NewPagesAreFocusedAndAnnouncedInTurn)
{
    NoteView page;
    CDvWbViewBase* pOwn = app.m_pWbView;
    app.m_pWbView = &page;
    auto codes = [&page]() {
        std::vector<int> out;
        for (auto& n : page.m_notes)
            if (n.first == PD_NOTIFY_NEW_PAGE || n.first == PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE)
                out.push_back(n.first);
        return out;
    };
    app.ShareWhiteBoard();
    CPDDocument* pBoard = app.GetActiveDoc();
    ASSERT_NE(nullptr, pBoard);
    EXPECT_STREQ(L"Whiteboard", pBoard->GetTabTitle());
    EXPECT_EQ((std::vector<int>{PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE, PD_NOTIFY_NEW_PAGE, PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE}),
              codes());
    page.m_notes.clear();
    app.NewBlankPage();
    EXPECT_EQ(2u, pBoard->GetPageCount());
    EXPECT_EQ((std::vector<int>{PD_NOTIFY_NEW_PAGE, PD_NOTIFY_PRE_CHANGE_FOCUS_PAGE}), codes());
    EXPECT_EQ(1, pBoard->m_nFocusPagePos);
    app.m_pWbView = pOwn;
}

// A new title goes to the user interface, and with the views flag to the
// active document's views, but the page view.
TEST_F(AppCommands, RenamingTellsTheViewsButThePageView)
{
    CPDDocument* pDoc = Document(0x20005);
    app.SwitchDocument(0x20005, 0, 0);
    ASSERT_EQ(pDoc, app.GetActiveDoc());
    NoteView page;
    CDvWbViewBase* pOwn = app.m_pWbView;
    pDoc->RemoveView(pOwn);
    app.m_pWbView = &page;
    pDoc->AddView(&page);
    auto renames = [](const NoteView& v) {
        int n = 0;
        for (auto& note : v.m_notes)
            n += note.first == PD_NOTIFY_RENAME_DOCUMENT && note.second == 0x20005;
        return n;
    };
    struct Case {
        const wchar_t* title;
        int bViews;
        int nOthers;
        std::string utf8;
    } const kCases[] = {{L"Budget", 1, 1, "Budget"}, {L"Q2 \u00FC", 0, 0, "Q2 \xC3\xBC"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utf8);
        g_ui.clear();
        notes.m_notes.clear();
        page.m_notes.clear();
        app.RenameTabItem(0x20005, c.title, c.bViews);
        EXPECT_EQ(std::wstring(c.title), app.GetItemTextByData(0x20005));
        EXPECT_EQ((std::vector<Bytes>{Cat(U32s({0x20005, uint32_t(c.utf8.size())}), Text(c.utf8))}), Notices(260));
        EXPECT_EQ(c.nOthers, renames(notes));
        EXPECT_EQ(0, renames(page));
    }
    g_ui.clear();
    app.RenameTabItem(0x20005, nullptr, 1);
    app.RenameTabItem(0x20999, L"Nobody", 1);
    EXPECT_TRUE(g_ui.empty());
    // With no document active the rename is made and shown all the same.
    app.SetActiveDoc(nullptr);
    app.RenameTabItem(0x20005, L"Alone", 1);
    EXPECT_EQ(std::wstring(L"Alone"), app.GetItemTextByData(0x20005));
    EXPECT_EQ(1u, Notices(260).size());
    pDoc->RemoveView(&page);
    app.m_pWbView = pOwn;
    pDoc->AddView(pOwn);
}

TEST_F(AppCommands, ClosingTheLastDocumentShowsAFreshInformationDocument)
{
    CPDDocument* pDoc = Document(0x20004);
    app.SwitchDocument(0x20004, 0, 0);
    ASSERT_EQ(pDoc, app.GetActiveDoc());
    // The information document had gone.
    delete app.m_pInfoDoc;
    app.m_pInfoDoc = nullptr;
    EXPECT_EQ(1, app.ClearCurrentDocument(0, 0));
    ASSERT_NE(nullptr, app.m_pInfoDoc);
    EXPECT_EQ(app.m_pInfoDoc, app.GetActiveDoc());
    EXPECT_EQ(0x10000u, app.GetDocByDocID(0x10000)->GetDocID());
    EXPECT_NE(nullptr, static_cast<CPDDocument*>(app.m_pInfoDoc)->GetInfoPage());
    EXPECT_EQ(app.m_pInfoDoc, app.GetWbView()->GetMasterDoc());
    EXPECT_EQ(0, app.GetDocumentCount());
}

TEST_F(AppCommands, OutputSizes)
{
    ASSERT_EQ(nullptr, g_outputRGB);
    // The page view is the application's own here.
    ASSERT_NE(&notes, app.GetWbView());
    const struct {
        const char* name;
        uintptr_t w, h;
        int nWantW, nWantH;
    } kCases[] = {
        {"the first size makes the buffer", 64, 48, 64, 48},
        {"a new size", 1280, 720, 1280, 720},
        {"no size", 0, 0, 0, 0},
        {"a side over 32767 is refused", 40000, 10, 0, 0},
        {"more than 2^26 pixels are refused", 16384, 8192, 0, 0},
        {"a size whose bytes pass 2^32 is refused", 32767, 32767, 0, 0},
        {"a width near 2^32 is refused", uintptr_t(0xFFFFFFF0u), 2, 0, 0},
        {"back to a usable size", 320, 240, 320, 240},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DvOnModuleCommand(&app, DV_MODULE_CMD_OUTPUT_SIZE, c.w, c.h);
        ASSERT_NE(nullptr, g_outputRGB);
        EXPECT_EQ(c.nWantW, g_outputRGB->m_nWidth);
        EXPECT_EQ(c.nWantH, g_outputRGB->m_nHeight);
        RECT rc;
        app.GetWbView()->GetClientRect(rc);
        EXPECT_EQ(c.nWantW, rc.right);
        EXPECT_EQ(c.nWantH, rc.bottom);
    }
    delete g_outputRGB;
    g_outputRGB = nullptr;
}

TEST_F(AppCommands, ExposeRepaintsOnceFromTheNextTimerTick)
{
    XAsSetTickSource(&Now);
    g_nNow = 10000;
    app.CreateTimers();
    app.m_pWbView = &notes;
    g_gtk2expose_flag = 0;

    // Without an expose the timer repaints nothing.
    for (g_nNow = 10010; g_nNow <= 11000; g_nNow += 10)
        CXPDTimer::TimerTick();
    EXPECT_EQ(0, notes.m_nRepaints);

    // The expose repaints at once; the timer starts anew and repaints once
    // when more than 300 ms have passed, however often it fires after.
    DvOnModuleCommand(&app, DV_MODULE_CMD_EXPOSE, 0, 0);
    EXPECT_EQ(1, notes.m_nRepaints);
    EXPECT_EQ(1, g_gtk2expose_flag);
    const uint32_t t0 = g_nNow;
    for (; g_nNow <= t0 + 300; g_nNow += 10)
        CXPDTimer::TimerTick();
    EXPECT_EQ(1, notes.m_nRepaints);
    g_nNow = t0 + 301;
    CXPDTimer::TimerTick();
    EXPECT_EQ(2, notes.m_nRepaints);
    EXPECT_EQ(0, g_gtk2expose_flag);
    for (g_nNow = t0 + 310; g_nNow <= t0 + 3000; g_nNow += 10)
        CXPDTimer::TimerTick();
    EXPECT_EQ(2, notes.m_nRepaints);

    // Two exposes in a row: each repaints at once, the timer once more.
    DvOnModuleCommand(&app, DV_MODULE_CMD_EXPOSE, 0, 0);
    DvOnModuleCommand(&app, DV_MODULE_CMD_EXPOSE, 0, 0);
    const uint32_t t1 = g_nNow;
    for (; g_nNow <= t1 + 1000; g_nNow += 10)
        CXPDTimer::TimerTick();
    EXPECT_EQ(5, notes.m_nRepaints);

    app.m_pWbView = nullptr;
    XAsSetTickSource(nullptr);
}

} // namespace app_commands_test
