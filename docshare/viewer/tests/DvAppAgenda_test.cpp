// The application's agenda, rights, practice session, advance page and
// presenter role, the advance page's countdown, and the slide sorter that is
// there without showing anything. The remote view is a recording double that
// notes the document notices it hears (10304 carries the advance record).
#include <gtest/gtest.h>
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include "docshare/gdi/x11/DvPalette.h"
#include "docshare/gdi/x11/XTimer.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/tests/PDRecordingTimeLine.h"
#include "docshare/model/tests/PDRemoteViewDouble.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvFileVerify.h"
#include "docshare/viewer/DvLiveClient.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/viewer/DvWbSortView.h"
#include "docshare/viewer/DvWbView.h"
#include "docshare/viewer/tests/DvActionPayload.h"
#include "docshare/viewer/tests/DvUiNoticeLog.h"
#include "testing/TestAtScopeEnd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace app_agenda_test {

typedef std::vector<uint8_t> Bytes;

std::vector<std::pair<int, Bytes>>& g_ui = dv_test::UiLog();
const auto OnUi = &dv_test::LogUiNotice;
const auto Notices = &dv_test::UiNotices;

uint32_t U32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The countdown text of a 1538 notice.
std::string TextOf(const Bytes& b)
{
    return b.size() < 4 ? "?" : std::string(b.begin() + 4, b.end());
}

// The remote view: notes what the application tells it.
bool g_bOutputDownAtRemoteCleanup = false;

class RecordingRemote : public PDIdleRemoteView, public IDvRemoteViewLink {
public:
    RecordingRemote() : PDIdleRemoteView(7) {}
    int OnDocNotify(WPARAM code, LPARAM data) override
    {
        if (code == 10304)
            advances.push_back(*reinterpret_cast<const DvAdvancePageNotice*>(data));
        notes.push_back({int(code), long(data)});
        return 0;
    }
    void OnSendLaserPointer(int x, int y, int bShow) override { lasers.push_back({x, y, bShow}); }

    CDvRemoteView& View() override { return *this; }
    int RVN_InitArm(IArmNodeController*) override { return 1; }
    int DataIndication(int16_t, const uint8_t*, uint32_t, uint32_t) override { return 0; }
    void SetRvnPlayingMode(uint8_t) override {}
    bool IsRecording() const override { return false; }
    int RvnDoCommand(DWORD dwCommand, DWORD dwParam1, DWORD dwParam2) override
    {
        commands.push_back({int(dwCommand), int(dwParam1), int(dwParam2)});
        return 5;
    }
    int RvnConfigure(DWORD dw1, DWORD dw2, int32_t l3, int32_t l4, DWORD dw5, wchar_t* psz6) override
    {
        commands.push_back({int(dw1), int(dw2), int(l3), int(l4), int(dw5), psz6 ? int(*psz6) : -1});
        return 9;
    }
    void Crack(int) override { ++cracks; }
    // Whether the module's X output was already down when the remote view
    // was cleaned up.
    void Cleanup() override { g_bOutputDownAtRemoteCleanup = g_palette == nullptr; }
    int32_t SharedDataReceived(uint32_t, uint32_t, uint32_t, int16_t) override { return 0; }
    void SetUserId(uint32_t id) override { userId = id; }
    void SetNodeID(uint32_t id) override { nodeId = id; }
    void SetServerID(uint32_t id) override { serverId = id; }
    void ConfirmEnrollment() override { ++enrolments; }

    std::vector<DvAdvancePageNotice> advances;
    std::vector<std::pair<int, long>> notes;
    std::vector<std::vector<int>> lasers;
    std::vector<std::vector<int>> commands;
    uint32_t userId = 0, nodeId = 0, serverId = 0;
    int cracks = 0, enrolments = 0;
};

RecordingRemote* g_pRemote = nullptr;

IDvRemoteViewLink* MakeRemote(CDvApp&)
{
    g_pRemote = new RecordingRemote();
    return g_pRemote;
}

// While it lives, applications are made with the recording remote view.
struct RecordingRemoteMade {
    RecordingRemoteMade() : pfnBefore(CDvApp::SetRemoteViewMaker(&MakeRemote)) {}
    ~RecordingRemoteMade() { CDvApp::SetRemoteViewMaker(pfnBefore); }
    CDvApp::RemoteViewMaker pfnBefore;
};

// A page's timeline that notes the automatic animation.
class AutoTimeLine : public PDRecordingTimeLine {
public:
    int32_t GetAutoAnimationDuration(uint8_t bInitial) override
    {
        initials.push_back(bInitial);
        return 7500;
    }
    void StartAutoAnimation(tagPDRect*, uint32_t nDuration) override { started.push_back(nDuration); }
    void StopAutoAnimation() override { ++stops; }

    std::vector<uint8_t> initials;
    std::vector<uint32_t> started;
    int stops = 0;
};

using dv_test::Payload;

void Act(CDvLiveClient& client, int nAction, const Payload& p)
{
    client.OnUserAction(nAction, int(p.bytes.size()), p.bytes.empty() ? nullptr : p.bytes.data());
}

class AppAgenda : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ui.clear();
        DvSetUiNotify(OnUi);
        remote = g_pRemote;
        remote->advances.clear();
        remote->notes.clear();
    }
    void TearDown() override
    {
        DvSetUiNotify(nullptr);
        // Roles and rights are module-wide.
        CDvSessionCtrlContext::SetPresenter(0);
        CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 1);
    }

    CPDDocument* Document(DWORD dwID, int nAppType = 1)
    {
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        EXPECT_NE(nullptr, pDoc);
        pDoc->SetDocID(dwID);
        pDoc->OnSetAppType(nAppType);
        pDoc->SetDocLoadingStatus(4);
        return pDoc;
    }

    RecordingRemoteMade made;
    CDvApp app{0};
    RecordingRemote* remote = nullptr;
};

TEST(AdvancePage, TimeStrings)
{
    const struct {
        int nTime;
        const char* pMinute;
        const char* pSecond;
    } kCases[] = {{125, "2", "5"}, {59, "0", "59"}, {60000, "100", "0"}, {600000, "100", "0"}, {0, "0", "0"},
                  {-61, "-1", "-1"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nTime);
        char achMinute[4] = {'x', 'x', 'x', 'x'}, achSecond[4] = {'x', 'x', 'x', 'x'};
        CPDAdvancePageDlg::ConvertTimeToString(c.nTime, achMinute, achSecond);
        EXPECT_STREQ(c.pMinute, achMinute);
        EXPECT_STREQ(c.pSecond, achSecond);
    }
}

TEST_F(AppAgenda, CountdownNoticesAndTheRecordForTheOthers)
{
    CPDDocument* pDoc = Document(0x20001);
    app.SwitchDocument(0x20001, 0, 0);
    app.SetAdvanceDoc(pDoc);
    CPDAdvancePageDlg& dlg = *app.GetAdvancePageDlg();

    // As an attendee the countdown only shows: 12 seconds left, not yet up.
    EXPECT_FALSE(dlg.DecreaseSpareTime(12, 30));
    EXPECT_EQ(0, dlg.GetSpareTime()) << "the step only reports the time; the record keeps its own";
    ASSERT_EQ(1u, Notices(1538).size());
    EXPECT_EQ("Automatically advance to the next Page in 0 minutes(s) 12 second(s)", TextOf(Notices(1538)[0]));
    EXPECT_TRUE(remote->advances.empty());

    // The presenter tells the others: the time is up, the interval shown.
    app.SetPresenter(1);
    g_ui.clear();
    EXPECT_TRUE(dlg.DecreaseSpareTime(0, 30));
    ASSERT_EQ(1u, remote->advances.size());
    const DvAdvancePageNotice& rec = remote->advances[0];
    EXPECT_EQ(1, rec.bStart);
    EXPECT_EQ(30, rec.nSpareTime);
    EXPECT_EQ(1u, rec.dwParam) << "a presentation";
    EXPECT_EQ(0x20001u, rec.dwDocID);
    EXPECT_EQ("Automatically advance to the next Page in 0 minutes(s) 30 second(s)", TextOf(Notices(1538)[0]));

    // Texts as a table: 125 s, none left, and codes that are no text.
    const struct {
        int nCode;
        long nRemaining;
        const char* pText;
    } kTexts[] = {{1538, 125, "Automatically advance to the next Page in 2 minutes(s) 5 second(s)"},
                  {1595, 61, "Automatically advance to the next Page in 1 minutes(s) 1 second(s)"},
                  {1596, 0, ""},
                  {1538, -4, ""},
                  {1500, 10, nullptr}};
    for (const auto& t : kTexts) {
        SCOPED_TRACE(t.nCode);
        g_ui.clear();
        app.SendAdvancePageInfo(t.nCode, 0, t.nRemaining);
        if (!t.pText) {
            EXPECT_TRUE(g_ui.empty());
            continue;
        }
        ASSERT_EQ(1u, Notices(1538).size());
        EXPECT_EQ(t.pText, TextOf(Notices(1538)[0]));
        EXPECT_EQ(std::strlen(t.pText), U32(Notices(1538)[0], 0));
    }

    // The seconds left, with whether the active document shows its last page.
    g_ui.clear();
    app.SendAdvancePageInfo(1539, 0, 17);
    ASSERT_EQ(1u, Notices(1539).size());
    EXPECT_EQ(8u, Notices(1539)[0].size());
    EXPECT_EQ(17u, U32(Notices(1539)[0], 0));

    // Clean-up without a running countdown only shows 0 seconds; with one
    // the others hear that it stopped.
    g_ui.clear();
    remote->advances.clear();
    dlg.CleanUp();
    EXPECT_EQ(1u, Notices(1539).size());
    EXPECT_EQ(0u, U32(Notices(1539)[0], 0));
    EXPECT_TRUE(remote->advances.empty());
    dlg.SetStartAdvance(true);
    dlg.CleanUp();
    EXPECT_FALSE(dlg.GetStartAdvance());
    ASSERT_EQ(1u, remote->advances.size());
    EXPECT_EQ(0, remote->advances[0].bStart);

    // An attendee can say that it stopped, not that it started.
    app.SetPresenter(0);
    remote->advances.clear();
    app.NotifyAdvancePage(1, 5, 0);
    EXPECT_TRUE(remote->advances.empty());
    app.NotifyAdvancePage(0, 0, 0);
    EXPECT_EQ(1u, remote->advances.size());
}

TEST_F(AppAgenda, AutomaticAnimationRestartsTheCountdown)
{
    app.ShareWhiteBoard();
    CPDDocument* pDoc = app.GetActiveDoc();
    ASSERT_NE(nullptr, pDoc);
    pDoc->SetDocLoadingStatus(4);
    CPDWbPage* pPage = pDoc->GetFocusPage();
    ASSERT_NE(nullptr, pPage);
    auto* pTimeLine = new AutoTimeLine();
    pPage->m_pCPDTimeLine = pTimeLine; // owned by the page

    CPDAdvancePageDlg& dlg = *app.GetAdvancePageDlg();
    dlg.SetIntervalTime(5);
    // Only the advancing document's animation is started.
    app.StartAutoAnimation(pDoc, 0, 1);
    EXPECT_TRUE(pTimeLine->started.empty());
    app.SetAdvanceDoc(pDoc);
    g_ui.clear();
    app.StartAutoAnimation(pDoc, 0, 1);
    // 7500 ms: 8 seconds, more than the 5 s interval.
    ASSERT_EQ(1u, Notices(1539).size());
    EXPECT_EQ(8u, U32(Notices(1539)[0], 0));
    EXPECT_EQ(std::vector<uint32_t>{7500}, pTimeLine->started);
    EXPECT_EQ(std::vector<uint8_t>{1}, pTimeLine->initials);
    // A longer interval wins.
    dlg.SetIntervalTime(20);
    g_ui.clear();
    app.StartAutoAnimation(pDoc, 1, 0);
    EXPECT_EQ(20u, U32(Notices(1539)[0], 0));
    app.StopAutoAnimation(pDoc);
    EXPECT_EQ(1, pTimeLine->stops);

    // The model's remaining advance restarts the countdown of the
    // advancing document only.
    g_ui.clear();
    pDoc->AdjustAdvanceRemaining(5);
    ASSERT_EQ(1u, Notices(1539).size());
    EXPECT_EQ(5u, U32(Notices(1539)[0], 0));
    app.SetAdvanceDoc(nullptr);
    g_ui.clear();
    pDoc->AdjustAdvanceRemaining(5);
    app.StopAutoAnimation(pDoc);
    EXPECT_TRUE(g_ui.empty());
    EXPECT_EQ(1, pTimeLine->stops);

    // Switching away from the advancing document stops its animation.
    app.SetAdvanceDoc(pDoc);
    app.SwitchDocument(0x10000, 0, 0);
    EXPECT_EQ(2, pTimeLine->stops);
}

TEST_F(AppAgenda, RightsChangesWaitForTheAgendaToEnd)
{
    CPDDocument* pDoc = Document(0x20001);
    app.SwitchDocument(0x20001, 0, 0);
    EXPECT_EQ(0u, app.GetAgendaState());
    EXPECT_EQ(1, app.StopAgenda(0)) << "nothing to stop yet";
    EXPECT_EQ(0u, app.m_bAgendaStopped);

    app.SetSessionCtrlInfo(0x30, 0x3);
    EXPECT_EQ(0x30u, CDvSessionCtrlContext::GetPresenterFlags());
    EXPECT_EQ(0x3u, CDvSessionCtrlContext::GetClientFlags());
    EXPECT_EQ(0, app.GetAppContext().m_bUpdateSessionCtrlInfo);
    app.GetAppContext().m_bUpdateSessionCtrlInfo = 1;

    // A start without an agenda file runs the agenda without documents (a
    // name nobody else makes: a file another run left would be read).
    tagAgendaSettingParam param = {};
    std::snprintf(param.szFilePath, sizeof(param.szFilePath), "/tmp/dvagenda-none-%d/notes.txt", int(getpid()));
    EXPECT_EQ(1, app.StartAgenda(&param));
    EXPECT_EQ(1u, app.GetAgendaState());
    EXPECT_EQ(0, app.StartAgenda(&param)) << "once only";
    EXPECT_EQ(0, app.GetAppContext().m_bUpdateSessionCtrlInfo) << "nothing is sent while it runs";

    // A change while it runs: saved, not applied.
    app.SetSessionCtrlInfo(0x7, 0x106);
    EXPECT_EQ(0x30u, CDvSessionCtrlContext::GetPresenterFlags());
    EXPECT_EQ(0x3u, CDvSessionCtrlContext::GetClientFlags());
    // Nothing of the advance reaches the others while it runs.
    app.SetPresenter(1);
    remote->advances.clear();
    app.NotifyAdvancePage(0, 0, 0);
    EXPECT_TRUE(remote->advances.empty());

    EXPECT_EQ(1, app.StopAgenda(1));
    EXPECT_EQ(0u, app.GetAgendaState());
    EXPECT_EQ(0x7u, CDvSessionCtrlContext::GetPresenterFlags());
    EXPECT_EQ(0x106u, CDvSessionCtrlContext::GetClientFlags());
    EXPECT_EQ(1, app.GetAppContext().m_bUpdateSessionCtrlInfo) << "the setting before the agenda";
    EXPECT_EQ(0, app.StopAgenda(1)) << "stopped once";
    EXPECT_EQ(0, app.StartAgenda(&param)) << "and never again";
    (void)pDoc;
}

TEST_F(AppAgenda, StoppingWithTwoClosesTheAgendaDocuments)
{
    CPDDocument* pFirst = Document(0x20001);
    CPDDocument* pSecond = Document(0x30001);
    Document(0x40001);
    app.SwitchDocument(0x20001, 0, 0);
    for (CPDDocument* p : {pFirst, pSecond}) {
        p->GetDocManager().SetAgendaDoc(1);
        app.AddAgendaDoc(p);
        EXPECT_EQ(app.GetRemoteView(), p->GetExcludeView()) << "kept from the ordinary share";
    }
    app.AddAgendaDoc(pFirst);
    ASSERT_EQ(2u, app.m_aAgendaDocIDs.size()) << "each once";
    EXPECT_EQ(pSecond, app.GetAgendaDocAt(1));
    EXPECT_EQ(nullptr, app.GetAgendaDocAt(2));
    app.m_bAgendaStarted = 1;
    g_ui.clear();

    EXPECT_EQ(1, app.StopAgenda(2));
    ASSERT_EQ(1, app.GetDocumentCount());
    EXPECT_EQ(0x40001u, app.GetDocAt(0)->GetDocID());
    EXPECT_TRUE(app.m_aAgendaDocIDs.empty());
    const std::vector<Bytes> removed = Notices(1544);
    ASSERT_EQ(2u, removed.size());
    EXPECT_EQ(0x20001u, U32(removed[0], 0));
    EXPECT_EQ(0u, U32(removed[0], 4));
    EXPECT_EQ(0x30001u, U32(removed[1], 0));
    // The countdown's end: its text emptied.
    ASSERT_FALSE(Notices(1538).empty());
    EXPECT_EQ("", TextOf(Notices(1538).back()));
}

TEST_F(AppAgenda, StoppingWithOneHandsTheDocumentsBack)
{
    CPDDocument* pDoc = Document(0x20001);
    app.SwitchDocument(0x20001, 0, 0);
    pDoc->GetDocManager().SetAgendaDoc(1);
    app.AddAgendaDoc(pDoc);
    app.m_bAgendaStarted = 1;
    app.SetPresenter(1);
    CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 0);
    EXPECT_EQ(1, app.StopAgenda(1));
    EXPECT_EQ(1, app.GetDocumentCount());
    EXPECT_FALSE(pDoc->GetDocManager().IsAgendaDoc(1));
    EXPECT_EQ(nullptr, pDoc->GetExcludeView());
}

TEST_F(AppAgenda, PracticeSession)
{
    CPDDocument* pEarlier = Document(0x20001);
    CPDDocument* pOther = Document(0x30001);
    app.SwitchDocument(0x20001, 0, 0);

    // A panelist: the earlier documents disabled, the information document
    // shown.
    app.SetPanelist(1);
    app.SetPractiveSession(1);
    EXPECT_EQ(2, app.m_nLastDocIndex);
    EXPECT_FALSE(pEarlier->IsEnableDoc());
    EXPECT_FALSE(pOther->IsEnableDoc());
    EXPECT_EQ(app.m_pInfoDoc, app.GetActiveDoc());
    EXPECT_TRUE(app.IsInfoDoc());
    app.SetPractiveSession(1); // the same: nothing
    // A disabled document is not made active: the shown one stays.
    app.SetActiveDoc(pEarlier);
    EXPECT_EQ(app.m_pInfoDoc, app.GetActiveDoc()) << "a disabled document";
    app.SwitchDocument(0x30001, 0, 0);
    EXPECT_EQ(app.m_pInfoDoc, app.GetActiveDoc()) << "a disabled document switched to";

    // A document shared during it is a practice document; an attendee
    // does not see it.
    CPDDocument* pPractice = Document(0x40001);
    app.InitializeDocFace(pPractice, 2);
    EXPECT_TRUE(pPractice->IsVisibleDoc());
    // On again by another nonzero value: still on, the boundary stays.
    app.SetPractiveSession(2);
    EXPECT_EQ(2, app.m_nLastDocIndex);
    app.SetPanelist(0);
    EXPECT_TRUE(pEarlier->IsEnableDoc()) << "an attendee gets the earlier documents back";
    EXPECT_FALSE(pPractice->IsVisibleDoc());
    EXPECT_EQ(pEarlier, app.GetActiveDoc()) << "and the document active before";
    EXPECT_FALSE(app.IsInfoDoc());

    // Off: the practice documents shown again.
    app.SetPractiveSession(0);
    EXPECT_TRUE(pPractice->IsVisibleDoc());

    // Closing an earlier document moves the boundary; the presenter says so.
    app.SetPractiveSession(1);
    EXPECT_EQ(3, app.m_nLastDocIndex);
    app.m_bPresenter = 1;
    g_ui.clear();
    EXPECT_EQ(1, app.ClearCurrentDocument(0x30001, 0));
    EXPECT_EQ(2, app.m_nLastDocIndex);
    ASSERT_EQ(1u, Notices(1541).size());
    EXPECT_EQ(2u, U32(Notices(1541)[0], 4));

    // Who opened it as a panelist: a panelist neither presenting nor host.
    const struct {
        uint8_t bPanelist;
        int bPresenter, bHost;
        uint8_t bWant;
    } kRoles[] = {{1, 0, 0, 1}, {1, 0, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}};
    for (const auto& r : kRoles) {
        app.m_bPanelist = r.bPanelist;
        app.m_bPresenter = r.bPresenter;
        app.m_bHost = r.bHost;
        EXPECT_EQ(r.bWant, app.IsOpenByPanelist());
    }
}

TEST_F(AppAgenda, PresenterSwitchClosesScreenVideoDocuments)
{
    Document(0x20001);
    Document(0x30001, 4);
    app.SwitchDocument(0x20001, 0, 0);
    g_ui.clear();
    app.SetPresenter(0); // unchanged: nothing
    EXPECT_EQ(2, app.GetDocumentCount());
    EXPECT_TRUE(g_ui.empty());

    const size_t nTraced = PDTestModuleTrace().size();
    app.SetPresenter(1);
    EXPECT_EQ(1, app.m_AppContext.m_bPresenter);
    ASSERT_EQ(1, app.GetDocumentCount());
    // Each closing is a debug line, not a line of the module trace.
    const std::string line = "Clear svs document";
    EXPECT_EQ(std::string::npos, PDTestModuleTrace().find(OXTestHex(line.data(), line.size()), nTraced));
    EXPECT_EQ(0x20001u, app.GetDocAt(0)->GetDocID());
    bool bPresenterNotice = false;
    for (auto& n : remote->notes)
        bPresenterNotice |= n.first == 10305;
    EXPECT_TRUE(bPresenterNotice);

    // Back to attendee: another screen video goes too, and rights may be
    // sent again.
    Document(0x40001, 4);
    app.GetAppContext().m_bUpdateSessionCtrlInfo = 0;
    app.GetAdvancePageDlg()->SetAttendeeAdvance(1);
    app.SetPresenter(0);
    EXPECT_EQ(1, app.GetDocumentCount());
    EXPECT_EQ(1, app.GetAppContext().m_bUpdateSessionCtrlInfo);
    EXPECT_EQ(0, app.GetAdvancePageDlg()->GetAttendeeAdvance()) << "closing a document while none advances ends it";
    // Presenting ends an advance run for attendees.
    app.GetAdvancePageDlg()->SetAttendeeAdvance(1);
    app.SetAdvanceDoc(app.GetDocAt(0));
    g_ui.clear();
    app.SetPresenter(1);
    EXPECT_EQ(nullptr, app.GetAdvanceDoc());
    EXPECT_EQ(0, app.GetAdvancePageDlg()->GetAttendeeAdvance());
    ASSERT_FALSE(Notices(1538).empty());
}

uint32_t g_nNow = 5000;
uint32_t Now()
{
    return g_nNow;
}

// What the tools hand over joins the shown document as the local user's: a
// pointer in the user's palette colour with the node's name, replacing the
// earlier one; a text typed while received data is applied is dropped.
TEST_F(AppAgenda, FinishedObjectsJoinTheShownDocument)
{
    app.ShareWhiteBoard();
    CPDDocument* pDoc = app.GetActiveDoc();
    ASSERT_NE(nullptr, pDoc);
    auto* pView = dynamic_cast<CDvWbView*>(app.GetWbView());
    ASSERT_NE(nullptr, pView);
    ASSERT_EQ(pDoc, pView->GetMasterDocument());
    if (!pDoc->GetCurrentAnnotationPage()) {
        ASSERT_TRUE(pDoc->AddAnnotationPage(new CPDAnnotationPage(pDoc, DWORD(pDoc->GetCurrentPageNo()))));
    }
    CPDAnnotationPage* pAnnot = pDoc->GetCurrentAnnotationPage();
    ASSERT_NE(nullptr, pAnnot);
    app.m_nColorSet = 2;
    app.SetNodeName("Ann\xc3\xa9");

    for (int i = 0; i < 2; ++i) {
        auto* pPointer = new CPDPointer;
        pPointer->SetPDPointerStru({{0, 0, 0}, {int16_t(600 * (i + 1)), 900}, 128});
        pView->GetDrawingContext().OnDrawFinish(pPointer);
        ASSERT_EQ(1, pAnnot->GetPointerObjectCount()) << "one pointer of the user's";
        CPDPointer* pShown = pAnnot->GetPointerAt(0);
        EXPECT_EQ(600 * (i + 1), pShown->GetPDPointerStru().Position.x);
        const tagPDColor c = pShown->GetPDPointerStru().Color;
        EXPECT_EQ(0xFF0000u, uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16);
        EXPECT_STREQ(L"Ann\u00e9", pShown->GetPDPointerText());
        EXPECT_EQ(7u, pShown->GetNodeID());
    }

    // A line is added and can be undone; a text only without the output
    // lock (the leak checker sees the dropped one freed).
    auto* pLine = new CPDAnnotLine;
    pLine->SetPDAnnotLineStru({0, {100, 100}, {900, 100}, 15, {255, 0, 0}});
    pView->GetDrawingContext().OnDrawFinish(pLine);
    EXPECT_EQ(pLine, pAnnot->GetAnnotationObjectByID(pLine->GetObjectID(), 7));
    EXPECT_TRUE(pDoc->CanUndo());
    remote->LockOutput();
    pView->GetDrawingContext().OnDrawFinish(new CPDAnnotText);
    remote->UnlockOutput();
    auto* pText = new CPDAnnotText;
    pView->GetDrawingContext().OnDrawFinish(pText);
    EXPECT_EQ(pText, pAnnot->GetAnnotationObjectByID(pText->GetObjectID(), 7));
    // The context routes commands through its view.
    EXPECT_TRUE(pView->GetDrawingContext().OnCommand(PD_CMD_FIT_WIDTH, 0));
    EXPECT_EQ(2, pDoc->GetDocFitMode());

    // A view without a document or an application frees what it is handed
    // (the leak checker would see it kept).
    CDvWbView lone;
    lone.GetDrawingContext().OnDrawFinish(new CPDAnnotLine);
    lone.SetMasterDoc(pDoc);
    lone.GetDrawingContext().OnDrawFinish(new CPDAnnotLine);
}

// The local presenter's laser pointer: sent every 500 ms while its tool is
// current, removed for the others when another tool is chosen.
TEST_F(AppAgenda, TheLaserToolSendsThePointer)
{
    XAsSetTickSource(Now);
    auto* pView = dynamic_cast<CDvWbView*>(app.GetWbView());
    ASSERT_NE(nullptr, pView);
    auto* pMgr = new CDvDrawingMgr;
    pMgr->AddStandardTools();
    pView->SetDrawingMgr(pMgr);
    pView->SetAnnotationMode(DV_TOOL_LASER);
    EXPECT_EQ(DV_TOOL_LASER, pMgr->GetCurrentToolPos());
    g_nNow += 501;
    CXPDTimer::TimerTick();
    ASSERT_EQ(1u, remote->lasers.size());
    EXPECT_EQ((std::vector<int>{-1, -1, 1}), remote->lasers[0]);
    pView->SetAnnotationMode(3);
    ASSERT_EQ(2u, remote->lasers.size());
    EXPECT_EQ((std::vector<int>{0, 0, 0}), remote->lasers[1]);
    g_nNow += 1000;
    CXPDTimer::TimerTick();
    EXPECT_EQ(2u, remote->lasers.size()) << "the timer went with the tool";
    XAsSetTickSource(nullptr);
}

// The live client's actions of the user's role and identity: role bits,
// the user information (name, colour set, ids for the remote view, the
// meeting type), the enrolment, the rights and the practice session.
TEST_F(AppAgenda, LiveActionsOfRoleIdentityRightsAndPractice)
{
    Document(0x20001);
    Document(0x30001);
    app.SwitchDocument(0x20001, 0, 0);
    CDvLiveClient client(app);
    const struct {
        int32_t nBits;
        int bHost, bPresenter;
        uint8_t bPanelist;
    } kRoles[] = {{6, 1, 1, 0}, {1, 0, 0, 1}, {7, 1, 1, 1}, {0, 0, 0, 0}};
    for (const auto& r : kRoles) {
        SCOPED_TRACE(r.nBits);
        Act(client, KPQZ_ACTION_SET_ROLE, Payload().I32(r.nBits));
        EXPECT_EQ(r.bHost, app.m_bHost);
        EXPECT_EQ(r.bPresenter, app.m_bPresenter);
        EXPECT_EQ(r.bPresenter != 0, app.GetActiveDoc()->IsPresenter());
        EXPECT_EQ(r.bPanelist, app.m_bPanelist);
    }

    // user, node, conference, colour set, name, presenter, server, type
    const int nCracks = remote->cracks;
    Act(client, ACTION_SET_USER_INFO, Payload().I32(21).I32(5).I32(9).I32(14).Text("Bob").I32(3).I32(7).I32(3));
    EXPECT_EQ("Bob", app.m_strNodeName);
    EXPECT_EQ(2, app.GetColorSet()) << "14 wraps at 12";
    EXPECT_EQ(21u, remote->userId);
    EXPECT_EQ(5u, remote->nodeId);
    EXPECT_EQ(7u, remote->serverId);
    EXPECT_EQ(nCracks + 1, remote->cracks);
    EXPECT_EQ(3, app.m_nMeetingType);
    EXPECT_EQ(1, app.m_bMeetingType3);
    // No server id given: the one known stays.
    Act(client, ACTION_SET_USER_INFO, Payload().I32(22).I32(5).I32(9).I32(1).Text("Bob").I32(3).I32(0).I32(2));
    EXPECT_EQ(22u, remote->userId);
    EXPECT_EQ(7u, remote->serverId);
    EXPECT_EQ(0, app.m_bMeetingType3);
    // A cut record changes nothing.
    Act(client, ACTION_SET_USER_INFO, Payload().I32(99).I32(5).I32(9).I32(1).Text("Eve"));
    EXPECT_EQ(22u, remote->userId);
    EXPECT_EQ("Bob", app.m_strNodeName);

    Act(client, KPQZ_ACTION_ENROLL_CONFIRM, {});
    EXPECT_EQ(1, remote->enrolments);

    Act(client, KPQZ_ACTION_SESSION_RIGHTS, Payload().I32(0x106));
    EXPECT_EQ(0xFFFFFFFFu, CDvSessionCtrlContext::GetPresenterFlags());
    EXPECT_EQ(0x106u, CDvSessionCtrlContext::GetClientFlags());

    Act(client, KPQZ_ACTION_PRACTICE_SESSION, Payload().I32(1));
    EXPECT_EQ(1, app.m_bPracticeSession);
    EXPECT_EQ(2, app.m_nLastDocIndex);
    Act(client, KPQZ_ACTION_PRACTICE_INFO, Payload().I32(0x30001).I32(1));
    EXPECT_EQ(0x30001u, app.m_dwPracticeActiveDocID);
    EXPECT_EQ(1, app.m_nLastDocIndex);
    Act(client, KPQZ_ACTION_PRACTICE_SESSION, Payload().I32(0));
    EXPECT_EQ(0, app.m_bPracticeSession);
}

// The recording commands and the configuration of the document-view
// interface go to the remote view with all their arguments and answer its
// results; the remote view of a program without the player layer takes
// none and answers -1.
TEST_F(AppAgenda, RecordingCommandsAndConfigurationGoToTheRemoteView)
{
    remote->commands.clear();
    EXPECT_EQ(5, app.RvnDoCommand(3, 7, 8));
    wchar_t szText[] = L"Q";
    EXPECT_EQ(9, app.RvnConfigure(1, 2, -3, 4, 5, szText));
    EXPECT_EQ((std::vector<std::vector<int>>{{3, 7, 8}, {1, 2, -3, 4, 5, int(L'Q')}}), remote->commands);
    const CDvApp::RemoteViewMaker pfnMade = CDvApp::SetRemoteViewMaker(nullptr);
    CDvApp alone{0};
    CDvApp::SetRemoteViewMaker(pfnMade);
    EXPECT_EQ(-1, alone.RvnDoCommand(0, 0, 0));
    EXPECT_EQ(-1, alone.RvnConfigure(0, 0, 0, 0, 0, nullptr));
}

// Cleaning up shuts the module's X output down before the remote view's
// own clean-up, and the character-set converter with it, whoever loaded it.
TEST_F(AppAgenda, CleanupShutsTheOutputBeforeTheRemoteView)
{
    if (!g_palette)
        g_palette = new CDvPalette();
    g_bOutputDownAtRemoteCleanup = false;
    LoadIconv();
    ASSERT_NE(fpiconv_open, nullptr);
    app.Cleanup();
    EXPECT_EQ(nullptr, g_palette);
    EXPECT_TRUE(g_bOutputDownAtRemoteCleanup);
    EXPECT_EQ(fpiconv_open, nullptr);
}

// The advance-page action's steps: started on a document (the active one
// for an id nobody has), the seconds told to the others and shown, the
// page turned when the time is up, stopped; never on the information
// document.
TEST_F(AppAgenda, TheAdvancePageActionTurnsThePages)
{
    app.SetPresenter(1);
    CDvLiveClient client(app);
    auto step = [&](int32_t nSpare, int32_t nInterval, int32_t nPage, uint32_t dwDoc) {
        g_ui.clear();
        remote->advances.clear();
        Act(client, KPQZ_ACTION_ADVANCE_PAGE, Payload().I32(nSpare).I32(nInterval).I32(nPage).I32(int32_t(dwDoc)));
    };
    CPDAdvancePageDlg& dlg = *app.GetAdvancePageDlg();
    step(0, 20, 0, 0);
    EXPECT_FALSE(dlg.GetStartAdvance()) << "the information document does not advance";

    app.ShareWhiteBoard();
    CPDDocument* pDoc = app.GetActiveDoc();
    ASSERT_NE(nullptr, pDoc);
    app.NewBlankPage();
    app.NewBlankPage();
    ASSERT_EQ(3u, pDoc->GetPageCount());
    pDoc->ChangeCurrentPage(0, 1);
    pDoc->ChangeFocusPage(0);

    step(0, 20, 0, 0x99999);
    EXPECT_TRUE(dlg.GetStartAdvance());
    EXPECT_EQ(20, dlg.GetInvervalTimer());
    EXPECT_EQ(pDoc, app.GetAdvanceDoc());
    ASSERT_EQ(1u, Notices(1539).size());
    EXPECT_EQ(20u, U32(Notices(1539)[0], 0));

    step(12, 20, 0, 0);
    ASSERT_EQ(1u, remote->advances.size());
    EXPECT_EQ(1, remote->advances[0].bStart);
    EXPECT_EQ(12, remote->advances[0].nSpareTime);
    EXPECT_EQ(pDoc->GetDocID(), remote->advances[0].dwDocID);
    EXPECT_EQ("Automatically advance to the next Page in 0 minutes(s) 12 second(s)", TextOf(Notices(1538)[0]));
    EXPECT_EQ(0, pDoc->m_nFocusPagePos) << "not yet";

    // Time is up on page 0: the page after it, and the countdown again.
    step(0, 20, 0, 0);
    EXPECT_EQ(1, pDoc->m_nFocusPagePos);
    ASSERT_EQ(1u, Notices(1539).size());
    EXPECT_EQ(20u, U32(Notices(1539)[0], 0));

    step(0, 0, 0, 0);
    EXPECT_FALSE(dlg.GetStartAdvance());
    EXPECT_EQ(nullptr, app.GetAdvanceDoc());
    EXPECT_EQ("", TextOf(Notices(1538).back()));
    ASSERT_EQ(1u, remote->advances.size());
    EXPECT_EQ(0, remote->advances[0].bStart);
    step(0, 0, 0, 0);
    EXPECT_TRUE(g_ui.empty()) << "nothing left to stop";
}

// Save as: the document named is saved under the name; an id nobody has
// saves nothing in its place.
TEST_F(AppAgenda, TheSaveAsActionSavesTheDocumentNamed)
{
    char achDir[] = "/tmp/dvsaveas-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string strDir = achDir;
    app.ShareWhiteBoard();
    CPDDocument* pDoc = app.GetActiveDoc();
    ASSERT_NE(nullptr, pDoc);
    CDvLiveClient client(app);
    Act(client, KPQZ_ACTION_SAVE_AS, Payload().I32(int32_t(pDoc->GetDocID())).Text(strDir + "/board.dkx"));
    Act(client, KPQZ_ACTION_SAVE_AS2, Payload().I32(0x77777).Text(strDir + "/none.dkx"));
    struct stat st = {};
    EXPECT_EQ(0, stat((strDir + "/board.dkx").c_str(), &st));
    EXPECT_GT(st.st_size, 0);
    EXPECT_NE(0, stat((strDir + "/none.dkx").c_str(), &st));
    EXPECT_EQ(0, VerifyDKXFile((strDir + "/board.dkx").c_str())) << "a document file the opening takes";
    std::system(("rm -rf '" + strDir + "'").c_str());
}

TEST_F(AppAgenda, TheSlideSorterLeavesEveryCommandToTheOthers)
{
    CDvWbSortView* pSort = app.GetSortView();
    ASSERT_NE(nullptr, pSort);
    EXPECT_EQ(PD_VIEW_SORT, pSort->GetViewType());
    EXPECT_EQ(&app, pSort->GetApp());
    EXPECT_EQ(100, pSort->m_nViewPortWidth);
    EXPECT_EQ(75, pSort->m_nViewPortHeight);
    EXPECT_EQ(0x7FFFFFFF, pSort->m_nFirstPage);
    for (int nCmd : std::initializer_list<int>{PD_CMD_NEXT_PAGE, PD_CMD_PREV_PAGE, PD_CMD_FIRST_PAGE, PD_CMD_LAST_PAGE,
                                               PD_CMD_FIT_PAGE, PD_CMD_SORT_SELECT_PAGE, 12345})
        EXPECT_FALSE(pSort->HandleCommand(nCmd, 0)) << nCmd;
    EXPECT_EQ(0, pSort->OnDocNotify(10001, 0));
    EXPECT_EQ(1, pSort->DrawImage(0));
    pSort->SetViewOrgY(40);
    EXPECT_EQ(40, pSort->GetViewOrgY());
    pSort->InitCurScrollbarPos();
    EXPECT_EQ(0, pSort->GetViewOrgY());

    // It is the first view of every document, and commands still reach the
    // page view and the application.
    CPDDocument* pDoc = Document(0x20001);
    ASSERT_GE(pDoc->GetViewCount(), 2);
    EXPECT_EQ(PD_VIEW_SORT, pDoc->GetView(0)->GetViewType());
    EXPECT_EQ(PD_VIEW_SORT, app.m_pInfoDoc->GetView(0)->GetViewType());
    app.SwitchDocument(0x20001, 0, 0);
    EXPECT_EQ(pDoc, pSort->GetMasterDoc());
    EXPECT_TRUE(app.OnCommand(PD_CMD_FIT_WIDTH, 0));
    EXPECT_EQ(2, pDoc->GetDocFitMode());
}

} // namespace app_agenda_test

namespace app_agenda_test {

// A one-page document file written by the model's test script into a
// private folder.
class AgendaFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char achDir[] = "/tmp/dvagenda-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(achDir));
        m_dir = achDir;
        m_path = m_dir + "/Agenda.dkx";
        ASSERT_EQ(0, std::system(("python3 '" + std::string(DOCSHARE_MODEL_TEST_DIR) + "/document_hi_file.py' '" +
                                  m_path + "'")
                                     .c_str()));
        g_ui.clear();
        DvSetUiNotify(OnUi);
    }
    void TearDown() override
    {
        DvSetUiNotify(nullptr);
        CDvSessionCtrlContext::SetPresenter(0);
        CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 1);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    std::string m_dir, m_path;
};

TEST_F(AgendaFile, TheAgendaDocumentAndItsRights)
{
    const struct {
        const char* name;
        uint32_t dwFlags;
        int bPresenter;
        uint32_t dwPresenter, dwAttendee;
        bool bAdvances;
    } kCases[] = {
        {"attendees move through it", 0, 0, 0, 0x106, false},
        {"it advances by itself", 1, 0, 0, 0, true},
        {"the presenter's", 0, 1, 6, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        g_ui.clear();
        RecordingRemoteMade made;
        CDvApp app(0);
        DvSetApp(&app);
        // The application, and what it opens, go with the case.
        const TestAtScopeEnd unset([&app] {
            app.ClearAllDocuments();
            delete app.m_pDocOpening;
            app.m_pDocOpening = nullptr;
            DvSetApp(nullptr);
        });
        app.m_bPresenter = c.bPresenter;
        tagAgendaSettingParam param = {};
        param.dwFlags = c.dwFlags;
        param.wInterval = 30;
        std::snprintf(param.szFilePath, sizeof(param.szFilePath), "%s", m_path.c_str());
        EXPECT_EQ(1, app.SetAgendaParam(&param, 0));
        EXPECT_EQ(1u, app.GetAgendaState());
        auto* pDoc = dynamic_cast<CPDDocument*>(app.GetDocByDocID(PD_AGENDA_DOC_ID));
        ASSERT_NE(nullptr, pDoc);
        EXPECT_EQ(pDoc, app.GetActiveDoc());
        EXPECT_TRUE(pDoc->GetDocManager().IsAgendaDoc(1));
        EXPECT_EQ(app.GetRemoteView(), pDoc->GetExcludeView());
        EXPECT_STREQ(L"", pDoc->GetPathName());
        EXPECT_TRUE(pDoc->IsModified());
        EXPECT_EQ(1u, pDoc->GetPageCount());
        EXPECT_EQ(c.bAdvances, app.GetAdvanceDoc() == pDoc);
        EXPECT_EQ(c.dwPresenter, CDvSessionCtrlContext::GetPresenterFlags());
        EXPECT_EQ(c.dwAttendee, CDvSessionCtrlContext::GetClientFlags());
        const std::vector<Bytes> added = Notices(1544);
        ASSERT_EQ(1u, added.size());
        EXPECT_EQ(PD_AGENDA_DOC_ID, U32(added[0], 0));
        EXPECT_EQ(1u, U32(added[0], 4));
        EXPECT_EQ(0, app.GetAppContext().m_bUpdateSessionCtrlInfo);

        // Its end hands the document back with the rights of before.
        EXPECT_EQ(1, app.SetAgendaParam(nullptr, 1));
        EXPECT_EQ(0u, app.GetAgendaState());
        EXPECT_FALSE(pDoc->GetDocManager().IsAgendaDoc(1));
        EXPECT_EQ(nullptr, pDoc->GetExcludeView());
        EXPECT_EQ(0xFFFFFFFFu, CDvSessionCtrlContext::GetPresenterFlags());
        EXPECT_EQ(0xFFFFFFFFu, CDvSessionCtrlContext::GetClientFlags());
    }
}

TEST_F(AgendaFile, AFileThatDoesNotOpenLeavesTheAgendaUnstarted)
{
    RecordingRemoteMade made;
    CDvApp app(0);
    DvSetApp(&app);
    tagAgendaSettingParam param = {};
    param.dwFlags = 1;
    param.wInterval = 9;
    std::snprintf(param.szFilePath, sizeof(param.szFilePath), "%s", (m_dir + "/missing.dkx").c_str());
    EXPECT_EQ(0, app.StartAgenda(&param));
    EXPECT_EQ(0u, app.GetAgendaState());
    EXPECT_EQ(20, app.m_wAgendaInterval) << "the state of before";
    EXPECT_EQ(0, app.m_bAgendaAutoAdvance);
    EXPECT_EQ(nullptr, app.GetDocByDocID(PD_AGENDA_DOC_ID));
    EXPECT_TRUE(Notices(1544).empty());
    delete app.m_pDocOpening;
    app.m_pDocOpening = nullptr;
    DvSetApp(nullptr);
}

// The agenda action opens the agenda file through the opening as the
// agenda document and shows it; its stop 2 closes it.
TEST_F(AgendaFile, TheAgendaActionOpensAndClosesIt)
{
    RecordingRemoteMade made;
    CDvApp app(0);
    DvSetApp(&app);
    const TestAtScopeEnd unset([&app] {
        delete app.m_pDocOpening;
        app.m_pDocOpening = nullptr;
        DvSetApp(nullptr);
    });
    app.m_bPresenter = 1;
    CDvLiveClient client(app);
    auto agenda = [&](uint32_t nStop) {
        Act(client, KPQZ_ACTION_AGENDA,
            Payload().I32(0).U16(30).I32(0).Text(m_path).Text("Agenda.dkx").I32(int32_t(nStop)));
    };
    agenda(0);
    EXPECT_EQ(1u, app.GetAgendaState());
    auto* pDoc = dynamic_cast<CPDDocument*>(app.GetDocByDocID(PD_AGENDA_DOC_ID));
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(pDoc, app.GetActiveDoc());
    EXPECT_TRUE(pDoc->GetDocManager().IsAgendaDoc(1));
    EXPECT_TRUE(pDoc->GetDocManager().IsShareOwner());
    EXPECT_EQ(0, app.GetDocRotationStatus()) << "no page turns while the agenda runs";
    EXPECT_EQ(30, app.m_wAgendaInterval);
    agenda(2);
    EXPECT_EQ(0u, app.GetAgendaState());
    EXPECT_EQ(nullptr, app.GetDocByDocID(PD_AGENDA_DOC_ID));
}

} // namespace app_agenda_test
