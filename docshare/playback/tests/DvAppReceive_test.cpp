// The module's viewer application with its remote view: the document-view
// facet, the recorded-state flags PDUs carry, the request and transaction
// queues of the pump, and what a received PDU may send back.
#include <gtest/gtest.h>

#include "docshare/gdi/x11/XTimer.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/playback/DvRemoteViewImpl.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/playback/tests/FakeDocView.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDTags.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/tests/PDPageShapeGroupDouble.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/tests/DvUiNoticeLog.h"
#include "docshare/model/DvSessionCtrlContext.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Answers requests from a table of results (0 when not listed) and logs them.
class TableController : public C_IArmNodeController {
public:
    int32_t ApeRequestSharedData(ArmHandle, uint32_t id, IArmSharedDataSink*) override
    {
        m_log.push_back("Request " + std::to_string(id));
        if (m_onRequest)
            m_onRequest(id);
        auto it = m_results.find(id);
        return it == m_results.end() ? 0 : it->second;
    }
    int32_t ApeRequestSharedDataFirst(ArmHandle, uint32_t id) override
    {
        m_log.push_back("First " + std::to_string(id));
        return 0;
    }
    int32_t ApeSendSharedDataFirst(ArmHandle, uint32_t id) override
    {
        m_log.push_back("SendFirst " + std::to_string(id));
        return 0;
    }
    int32_t AllocHandle(ArmHandle* pHandle) override
    {
        *pHandle = ++m_nHandle;
        return 0;
    }
    using C_IArmNodeController::AllocHandle;
    ArmHandle m_nHandle = 54;
    int32_t ApeSendData(ArmHandle, uint32_t channel, int16_t, const uint8_t* p, uint32_t n, int32_t, uint32_t) override
    {
        m_log.push_back("Send " + std::to_string(channel) + " " + std::to_string(n));
        m_sent.assign(p, p + n);
        return 0;
    }

    std::map<uint32_t, int32_t> m_results;
    std::function<void(uint32_t)> m_onRequest;
    std::vector<std::string> m_log;
    std::vector<uint8_t> m_sent;
};

class Sink : public IRVNPlaySink {
public:
    explicit Sink(IArmNodeController* pArm) : m_pArm(pArm) {}
    uint8_t AttachDocView(IRVNDocView& view) override
    {
        m_pView = &view;
        m_nInitArm = view.RVN_OnInitArm(m_pArm);
        return 1;
    }
    void OnDataDamaged(DWORD dwDocID, int nPageNo) override { m_damaged.push_back({dwDocID, nPageNo}); }
    IRVNDocView* m_pView = nullptr;
    int m_nInitArm = -1;
    std::vector<std::pair<DWORD, int>> m_damaged;

private:
    IArmNodeController* m_pArm;
};

std::vector<uint8_t> Bytes(CPDNetworkPDU& pdu)
{
    CPDMemArchive ar;
    EXPECT_TRUE(pdu.SerializeToArchive(ar, nullptr, 3));
    return std::vector<uint8_t>(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
}

struct App : ::testing::Test {
    App() : sink(&arm) {}
    CDvRemoteViewImpl& Remote() { return static_cast<CDvRemoteViewImpl&>(*app.GetRemoteLink()); }
    // A shared document of the id with page-offset items for the pages and a
    // page count.
    CPDDocument* Document(DWORD dwDocID, int nItems, DWORD nCount)
    {
        CPDDocument* pDoc = app.CreateDocument(0, 0);
        pDoc->SetDocID(dwDocID);
        pDoc->SetDocLoadingStatus(4);
        for (int i = 0; i < nItems; ++i) {
            auto* pItem = new tagPDPageOffsetItem;
            pItem->nPageNo = static_cast<uint16_t>(i);
            pItem->dwPageOffset = -1;
            pDoc->AddPageOffsetItem(pItem);
        }
        pDoc->SetPageCount(nCount);
        return pDoc;
    }
    int Receive(CPDNetworkPDU& pdu, uint32_t dwSender = DV_SENDER_RECORDING)
    {
        std::vector<uint8_t> bytes = Bytes(pdu);
        return app.GetDocView()->RVN_OnDataIndication(0, bytes.data(), bytes.size(), dwSender);
    }

    TableController arm;
    Sink sink;
    CDvApp app{0};
};

// An application that goes leaves no module application behind, whichever
// one was set; deleted through its document-view interface it goes whole
// (its documents and views with it: nothing leaks).
TEST_F(App, AnApplicationThatGoesLeavesNoModuleApplication)
{
    for (const bool bThroughDocView : {false, true}) {
        auto* pOther = new CDvApp(0);
        IRVNDocView* pDocView = pOther->GetDocView();
        EXPECT_EQ(static_cast<void*>(dynamic_cast<CDvApp*>(pDocView)), static_cast<void*>(pOther));
        DvSetApp(&app);
        if (bThroughDocView)
            delete pDocView;
        else
            delete pOther;
        EXPECT_EQ(DvGetApp(), nullptr) << bThroughDocView;
        DvSetApp(&app);
    }
}

TEST_F(App, ConstructionAndBinding)
{
    // A program of the player layer gives every application the layer's
    // remote view, whoever makes it.
    ASSERT_NE(nullptr, dynamic_cast<CDvRemoteViewImpl*>(app.GetRemoteLink()));
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x10000u);
    EXPECT_STREQ(app.GetItemTextByData(0x10000), L"Info");
    EXPECT_STREQ(app.GetItemTextByData(0xFFE0000), L"ZP");
    EXPECT_EQ(app.RVN_IsDocExist(0xFFE0000), 1);
    EXPECT_EQ(app.GetDocumentCount(), 0);
    EXPECT_EQ(DvGetApp(), &app);
    {
        // One application global serves the document model and the viewer:
        // what the model is handed is what the viewer finds.
        EXPECT_EQ(PDGlobal::GetApp(), static_cast<IPDAppObject*>(&app));
        PDGlobal::SetApp(nullptr);
        EXPECT_EQ(DvGetApp(), nullptr);
        DvSetApp(&app);
    }
    EXPECT_EQ(app.RVN2_Initialize(nullptr), 0);
    EXPECT_FALSE(Remote().IsPlayingMode());
    EXPECT_FALSE(app.IsRvnPlayingMode());
    EXPECT_EQ(app.RVN2_Initialize(&sink), 1);
    ASSERT_EQ(sink.m_pView, app.GetDocView());
    EXPECT_EQ(sink.m_nInitArm, 1);
    EXPECT_TRUE(Remote().IsPlayingMode());
    // The animation engine asks the application whether a recording plays.
    EXPECT_TRUE(app.IsRvnPlayingMode());
    EXPECT_EQ(Remote().GetArmEngine(), &arm);
    // The cipher reaches the transport through the same controller, until
    // the view leaves it.
    EXPECT_EQ(CPDCrypto::GetArmEngine(), &arm);
    // Unknown documents answer "absent"; the zoom is answered 1 all the same.
    IRVNDocView& view = *sink.m_pView;
    EXPECT_EQ(view.RVN_IsDocExist(7), 0);
    EXPECT_EQ(view.RVN_GetCurrentPagePos(7), -1);
    EXPECT_EQ(view.RVN_GetActivePageID(7), 0xFFFFFFFFu);
    EXPECT_EQ(view.RVN_ChangeCurrentPage(7, 0, 1), 0);
    EXPECT_EQ(view.RVN_SetZoom(7, 2), 1);
    EXPECT_EQ(view.RVN_IsDKXObjectExist(0x10000, 0, 1), 0);
    EXPECT_EQ(view.RVN_GetNodeByPath(nullptr), nullptr);
    EXPECT_EQ(view.RVN_OnDataIndication(0, nullptr, 0, DV_SENDER_RECORDING), -1);
    Remote().Cleanup();
    EXPECT_EQ(CPDCrypto::GetArmEngine(), nullptr);
}

TEST_F(App, PagesExistAndReady)
{
    CPDDocument* pDoc = Document(0x20001, 2, 2);
    pDoc->SetPageOffset(1, 0);
    EXPECT_EQ(app.RVN_IsPageExist(0x20001, 0), 1);
    EXPECT_EQ(app.RVN_IsPageExist(0x20001, 2), 0);
    EXPECT_EQ(app.RVN_IsPageReady(0x20001, 0), 0);
    EXPECT_EQ(app.RVN_IsPageReady(0x20001, 1), 1);
    pDoc->SetPageCount(0);
    EXPECT_EQ(app.RVN_IsPageExist(0x20001, 0), 0);
    EXPECT_EQ(app.RVN_SetZoom(0x20001, 2), 1);
    EXPECT_EQ(pDoc->m_ZoomContext.m_lFitToWindow, 2);
}

TEST_F(App, SwitchClearAndClose)
{
    Document(0x20001, 1, 1);
    Document(0x20002, 1, 1);
    app.SwitchDocument(0x20002, 0, 0);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x20002u);
    EXPECT_EQ(app.GetRemoteView()->GetMasterDoc()->GetDocID(), 0x20002u);
    // The information document cannot be closed, an unknown one is no close.
    EXPECT_EQ(app.ClearCurrentDocument(0x10000, 1), 0);
    EXPECT_EQ(app.ClearCurrentDocument(0x777, 1), 0);
    // Closing the active last document activates the one before it.
    EXPECT_EQ(app.ClearCurrentDocument(0, 1), 1);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x20001u);
    EXPECT_EQ(app.RVN_IsDocExist(0x20002), 0);
    CPDDocument* pLoading = Document(0x20003, 0, 0);
    pLoading->SetDocLoadingStatus(1);
    EXPECT_EQ(app.ClearCurrentDocument(0x20003, 1), 0);
    EXPECT_EQ(app.RVN_ClearAllDocuments(), 1);
    EXPECT_EQ(app.GetDocumentCount(), 0);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x10000u);
    EXPECT_EQ(app.GetRemoteView()->GetMasterDoc(), app.m_pInfoDoc);
}

// While the agenda runs a switch PDU shows nothing; the server's switch
// sends the page list afresh.
TEST_F(App, SwitchPdusUnderTheAgendaAndFromTheServer)
{
    Document(0x20001, 1, 1);
    Document(0x20002, 1, 1);
    app.SwitchDocument(0x20001, 0, 0);
    DvSetUiNotify(dv_test::LogUiNotice);
    CPDDocumentPDU sw;
    sw.SetAction(3);
    sw.SetDocumentID(0x20002);
    app.m_bAgendaStarted = 1;
    EXPECT_EQ(Receive(sw, 5), 0);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x20001u);
    app.m_bAgendaStarted = 0;
    dv_test::UiLog().clear();
    EXPECT_EQ(Receive(sw, 5), 0);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x20002u);
    const size_t nLists = dv_test::UiNotices(513).size();
    sw.SetDocumentID(0x20001);
    dv_test::UiLog().clear();
    EXPECT_EQ(Receive(sw, DV_NO_SERVER_ID), 0);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x20001u);
    EXPECT_EQ(dv_test::UiNotices(513).size(), nLists + 1);
    DvSetUiNotify(nullptr);
}

// The presenter's full screen reaches the page view (not where a practice
// session keeps the node to itself); a viewport shows its page without a
// transition.
TEST_F(App, FullScreenAndViewportFromViewingPdus)
{
    Document(0x20001, 1, 1);
    app.SwitchDocument(0x20001, 0, 0);
    struct Commands : CDvWbViewBase {
        uint8_t HandleCommand(int nCmd, LPARAM) override
        {
            m_cmds.push_back(nCmd);
            return true;
        }
        void SetSwitchPage(int bSwitch) override { m_switches.push_back(bSwitch); }
        std::vector<int> m_cmds;
        std::vector<int> m_switches;
    } view;
    CDvWbViewBase* pPageView = app.m_pWbView;
    app.m_pWbView = &view;
    auto viewing = [&](uint8_t nAction) {
        CPDViewingPDU pdu;
        pdu.SetAction(nAction);
        pdu.SetDocumentID(0x20001);
        pdu.SetPageID(0);
        EXPECT_EQ(Receive(pdu, 5), 0);
    };
    viewing(1);
    viewing(2);
    app.m_bPracticeSession = 1;
    viewing(1);
    app.m_bPracticeSession = 0;
    viewing(7);
    app.m_pWbView = pPageView;
    EXPECT_EQ(view.m_cmds, (std::vector<int>{PD_CMD_FULL_SCREEN, PD_CMD_EXIT_FULL_SCREEN}));
    EXPECT_EQ(view.m_switches, std::vector<int>{0});
}

// An object-table PDU that announces more tables than it carries takes the
// ones it carries only.
TEST_F(App, ObjectTablesOnlyAsFarAsTheyAreCarried)
{
    CPDDocument* pDoc = Document(0x20001, 1, 1);
    CPDObjectTablePDU tables;
    tables.SetDocumentID(0x20001);
    tables.SetObjectTableNum(2);
    std::vector<uint8_t> bytes = Bytes(tables);
    // One entry: table 5, entity 0x77.
    for (uint8_t b : {0x05, 0x00, 0x77, 0x00, 0x00, 0x00})
        bytes.push_back(b);
    EXPECT_EQ(app.GetDocView()->RVN_OnDataIndication(0, bytes.data(), bytes.size(), DV_SENDER_RECORDING), 0);
    EXPECT_TRUE(pDoc->IsSharingObjectTableDataBlockExist(5, 0x77));
    EXPECT_FALSE(pDoc->IsSharingObjectTableDataBlockExist(0, 0));
}

TEST_F(App, ShowingEnablingAndPositions)
{
    std::vector<CPDDocument*> docs;
    for (DWORD id : {0x20001u, 0x20002u, 0x20003u, 0x20004u})
        docs.push_back(Document(id, 1, 1));
    // Ranges outside the list change nothing.
    struct Range {
        long nFirst, nLast;
        int nResult;
    } ranges[] = {{2, 1, 0}, {-1, 1, 0}, {0, 4, 0}, {1, 2, 1}};
    for (const Range& r : ranges) {
        if (!r.nResult) {
            EXPECT_EQ(app.EnableDocsRange(r.nFirst, r.nLast, 0), 0) << r.nFirst << ".." << r.nLast;
            for (CPDDocument* pDoc : docs)
                EXPECT_TRUE(pDoc->IsEnableDoc()) << r.nFirst << ".." << r.nLast;
        }
        EXPECT_EQ(app.VisibleDocsRange(r.nFirst, r.nLast, 0), r.nResult) << r.nFirst << ".." << r.nLast;
    }
    EXPECT_TRUE(docs[0]->IsVisibleDoc());
    EXPECT_FALSE(docs[1]->IsVisibleDoc());
    EXPECT_FALSE(docs[2]->IsVisibleDoc());
    EXPECT_EQ(app.EnableDoc(docs[3], 0), 1);
    EXPECT_EQ(app.EnableDoc(nullptr, 1), 0);
    // From index 1: documents 2 and 3 hidden, 4 disabled: back to the first.
    struct Next {
        DWORD nFrom;
        int nPosition;
    } next[] = {{0, 1}, {1, 1}, {3, 1}, {9, 1}};
    for (const Next& n : next)
        EXPECT_EQ(app.GetNextDocumentPosition(n.nFrom), n.nPosition) << n.nFrom;
    EXPECT_EQ(app.VisibleDocsRange(2, 2, 1), 1);
    EXPECT_EQ(app.GetNextDocumentPosition(1), 3);
    EXPECT_EQ(app.EnableDocsRange(0, 3, 0), 1);
    EXPECT_EQ(app.GetNextDocumentPosition(0), 0);
    EXPECT_EQ(app.GetDocumentPosition(docs[3]), 4);
    EXPECT_EQ(app.GetDocumentPosition(app.m_pInfoDoc), 0);
    // A disabled document does not become active.
    app.SetActiveDoc(docs[0]);
    EXPECT_EQ(app.RVN_GetActiveDocID(), 0x10000u);

    app.m_strFilePath = "/tmp/slides-\xc3\xa9.kdoc";
    app.SetDocPathName(docs[0]);
    EXPECT_STREQ(docs[0]->GetPathName(), L"/tmp/slides-\u00e9.kdoc");
    app.SetCurrentCmdSet(3);
    EXPECT_EQ(app.m_AppContext.m_nAppType, 3);
    EXPECT_EQ(app.m_AppContext.m_dwJpegCompressionSize, 0u);
    EXPECT_EQ(app.GetFit(), 0);
    app.SetCurrentCmdSet(5);
    EXPECT_EQ(app.m_AppContext.m_nAppType, 1);
    EXPECT_EQ(app.GetFit(), 1);
    app.SetCurrentCmdSet(4);
    EXPECT_EQ(app.m_AppContext.m_nAppType, 1);
    EXPECT_EQ(app.SetNodeName(nullptr), 0);
    EXPECT_EQ(app.SetNodeName("node"), 1);
    EXPECT_EQ(app.m_strNodeName, "node");
}

// Pages the server sends are not counted (the document's header counted
// them), blank pages only for a course material opened in place of its
// download; anybody else's always. A presentation's slide whose transition
// says hidden is marked so.
TEST_F(App, BlankPagesFromTheServerCountForCourseMaterials)
{
    Remote().SetServerID(3);
    struct Case {
        const char* name;
        uint8_t nAction;
        uint32_t dwSender, dwCourse, nWant;
    } const kCases[] = {{"blank from another node", 2, 21, 0, 1},
                        {"blank from the server", 2, 3, 0, 0},
                        {"blank from the server for a course material", 2, 3, 0x4, 1},
                        {"page from another node", 1, 21, 0, 1},
                        {"page from the server", 1, 3, 0, 0},
                        {"page from the server for a course material", 1, 3, 0x4, 0}};
    DWORD dwID = 0x20010;
    auto append = [&](CPDDocument& doc, uint8_t nAction, uint16_t nPageNo, uint8_t nAdvance, uint32_t dwSender) {
        CPDWbPageHeader header;
        header.SetPageNo(nPageNo);
        header.SetPageFrame({0, 0, 4800, 3600});
        tagPDTransition t = header.GetPageTransition();
        t.AdvanceMode = nAdvance;
        header.SetPageTransition(t);
        CPDPagePDU page;
        page.SetAction(nAction);
        page.SetDocumentID(doc.GetDocID());
        CPDMemArchive ar;
        EXPECT_TRUE(page.SerializeToArchive(ar, nullptr, 3));
        EXPECT_TRUE(header.SerializeToArchive(ar, doc, 1));
        ar << uint32_t(0);
        if (nAction == 1)
            ar << uint32_t(0x990 + nPageNo);
        std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
        EXPECT_EQ(Remote().DataIndication(0, bytes.data(), uint32_t(bytes.size()), dwSender), 0);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPDDocument* pDoc = Document(++dwID, 0, 0);
        pDoc->m_dwCourseMaterial = c.dwCourse;
        append(*pDoc, c.nAction, 0, 0, c.dwSender);
        EXPECT_EQ(pDoc->GetPageCount(), c.nWant);
    }
    struct Slide {
        const char* name;
        int nAppType;
        uint8_t nAdvance;
        std::vector<uint32_t> aStatus;
    } const kSlides[] = {{"hidden slide", 1, 0x10, {1, 0}},
                         {"shown slide", 1, 0x01, {1, 1}},
                         {"not a presentation", 0, 0x10, {}}};
    for (const Slide& c : kSlides) {
        SCOPED_TRACE(c.name);
        CPDDocument* pDoc = Document(++dwID, 0, 0);
        pDoc->OnSetAppType(c.nAppType);
        append(*pDoc, 2, 1, c.nAdvance, 21);
        EXPECT_EQ(pDoc->m_aSlideStatus, c.aStatus);
    }
}

// A node's own document PDUs come back to it and change nothing there; the
// same PDU from another node does.
TEST_F(App, OwnDocumentPdusAreIgnored)
{
    Remote().SetUserId(3);
    Document(0x20001, 0, 0);
    CPDDocumentPDU close;
    close.SetAction(2);
    close.SetDocumentID(0x20001);
    EXPECT_EQ(Receive(close, 3), 0);
    EXPECT_NE(app.GetDocByDocID(0x20001), nullptr) << "from the local user";
    EXPECT_EQ(Receive(close, 21), 0);
    EXPECT_EQ(app.GetDocByDocID(0x20001), nullptr) << "from another node";
}

// A whiteboard with one blank page received and shown: its rotation turns
// a quarter either way, each turn undoable; the rights shown follow it.
// Document settings apply only from a PDU read whole: one cut inside its
// body (its size says 20 of the 21 bytes) leaves the document as it was,
// instead of taking a default for the field it lacks.
TEST_F(App, DocumentSettingsCutShortAreNotApplied)
{
    app.RVN2_Initialize(&sink);
    CPDDocument* pDoc = Document(0x20001, 0, 0);
    pDoc->m_bEnableAnimation = 1;
    CPDDocumentSettingsPDU settings;
    settings.SetDocumentID(0x20001);
    settings.SetEnableAnimation(0);
    std::vector<uint8_t> bytes = Bytes(settings);
    ASSERT_EQ(bytes.size(), 21u);
    bytes.resize(20);
    bytes[4] = 20;
    app.GetDocView()->RVN_OnDataIndication(0, bytes.data(), bytes.size(), DV_SENDER_RECORDING);
    EXPECT_EQ(pDoc->m_bEnableAnimation, 1);
    EXPECT_EQ(Receive(settings), 0);
    EXPECT_EQ(pDoc->m_bEnableAnimation, 0);
}

TEST_F(App, RotationZoomAndRights)
{
    app.RVN2_Initialize(&sink);
    app.m_AppContext.SetAppType(3);
    CPDDocument* pDoc = Document(0x20001, 0, 0);
    ASSERT_FALSE(pDoc->IsPresentation());
    CPDWbPageHeader header;
    header.SetPageNo(0);
    header.SetPageFrame({0, 0, 4800, 3600});
    CPDPagePDU blank;
    blank.SetAction(2);
    blank.SetDocumentID(0x20001);
    CPDMemArchive ar;
    ASSERT_TRUE(blank.SerializeToArchive(ar, nullptr, 3));
    ASSERT_TRUE(header.SerializeToArchive(ar, *pDoc, 1));
    ar << uint32_t(0);
    std::vector<uint8_t> bytes(ar.GetBuffer(), ar.GetBuffer() + ar.Tell());
    ASSERT_EQ(app.GetDocView()->RVN_OnDataIndication(0, bytes.data(), bytes.size(), DV_SENDER_RECORDING), 0);
    EXPECT_EQ(app.RVN_IsPageExist(0x20001, 0), 1);
    EXPECT_EQ(app.RVN_IsPageReady(0x20001, 0), 1);
    app.SwitchDocument(0x20001, 0, 0);
    pDoc->ChangeCurrentPage(0, 0);
    // What the page view does when it paints the page.
    ASSERT_NE(pDoc->LoadPage(0, 0), nullptr);
    EXPECT_EQ(app.GetDocRotationDegree(), 0);
    ASSERT_EQ(app.RVN_GetActiveDocID(), 0x20001u);
    ASSERT_EQ(pDoc->m_nCurPagePos, 0);
    ASSERT_FALSE(pDoc->IsCurrentPageIsDKXObjectPage());
    ASSERT_NE(pDoc->GetCurrentPage(), nullptr);
    struct Turn {
        int bClockwise;
        int nDegree;
    } turns[] = {{0, 270}, {1, 0}, {1, 90}, {1, 180}, {1, 270}, {1, 0}};
    for (const Turn& t : turns) {
        EXPECT_EQ(app.SetDocumentRotate(t.bClockwise), 1);
        EXPECT_EQ(pDoc->GetPageRotationDegreeByPageID(0), t.nDegree) << t.bClockwise;
    }
    EXPECT_TRUE(pDoc->CanUndo());
    {
        // A viewport asked for while the page shown is turned a quarter
        // comes Y first, whichever document the request names.
        SCOPED_TRACE("viewport of a turned page");
        ASSERT_EQ(app.SetDocumentRotate(1), 1);
        ASSERT_EQ(pDoc->GetPageRotationDegreeByPageID(0), 90);
        CPDDocument* pOther = Document(0x20002, 0, 0);
        pOther->m_nCurPagePos = 0;
        pOther->m_ZoomContext.m_lFitToWindow = 2;
        pOther->m_ZoomContext.m_nOrgX = 10;
        pOther->m_ZoomContext.m_nOrgY = 20;
        Remote().SetMasterDoc(pOther);
        const bool bPresenter = CDvSessionCtrlContext::IsPresenter();
        CDvSessionCtrlContext::SetPresenter(1);
        Remote().FlushTransactionQueue(2);
        CPDViewingPDU need;
        need.SetAction(9);
        need.SetDocumentID(0x20002);
        need.SetParam(2);
        std::vector<uint8_t> w = Bytes(need);
        for (int32_t n : {20, 10})
            for (int i = 0; i < 4; ++i)
                w.push_back(uint8_t(uint32_t(n) >> (8 * i)));
        EXPECT_EQ(Remote().DataIndication(0, w.data(), uint32_t(w.size()), 44), 0);
        ASSERT_EQ(Remote().GetTransactionQueueLength(2), 1);
        const std::vector<uint8_t>& sent = Remote().GetTransactions(2)->front()->m_aData;
        CPDMemArchive in(const_cast<uint8_t*>(sent.data()), DWORD(sent.size()), 0);
        CPDViewingPDU reply;
        ASSERT_EQ(reply.ReadFromArchive(in), PD_PDU_OK);
        EXPECT_EQ(reply.GetAction(), 10) << "in sync";
        Remote().FlushTransactionQueue(2);
        CDvSessionCtrlContext::SetPresenter(bPresenter ? 1 : 0);
        Remote().SetMasterDoc(pDoc);
        ASSERT_EQ(app.SetDocumentRotate(0), 1);
    }

    app.ZoomCurDocPage(150);
    EXPECT_EQ(app.GetCurDocPageZoomFactor(), 150);
    app.OnZoomFitToWindow(2);
    EXPECT_EQ(pDoc->m_ZoomContext.m_lFitToWindow, 2);
    EXPECT_EQ(app.GetFit(), 2);

    // Rights: the attendee side (the local user does not present here).
    const uint32_t nPresenter = CDvSessionCtrlContext::GetPresenterFlags();
    const uint32_t nClient = CDvSessionCtrlContext::GetClientFlags();
    CDvSessionCtrlContext::SetCanDo(0, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(0, 0x10000 | 0x2 | 0x200000, 1);
    EXPECT_EQ(app.GetSessionCtrlInfo(3), 0x10000u | 0x2u | 0x80000u);
    EXPECT_EQ(app.GetSessionCtrlInfo(4), 1u);
    pDoc->SetModifiedFlag(0);
    EXPECT_EQ(app.GetSessionCtrlInfo(1), 0x10000u | 0x80000u | 0x1000000u);
    EXPECT_EQ(app.PromptSaveDocument(), 0);
    pDoc->SetModifiedFlag(1);
    EXPECT_EQ(app.PromptSaveDocument(), 1);
    EXPECT_EQ(app.IsDocModified(), 1);
    EXPECT_EQ(app.GetSessionCtrlInfo(9), 0x1000000u);
    // The page rights: not for one page; a count not known is no count
    // below 2.
    EXPECT_EQ(app.GetSessionCtrlInfo(0) & 0x2000000u, 0u);
    pDoc->GetPDDocumentHeader()->SetPageCount(0xFFFFFFFF);
    EXPECT_EQ(app.GetSessionCtrlInfo(0) & 0x2000000u, 0x2000000u);
    pDoc->GetPDDocumentHeader()->SetPageCount(1);
    app.SwitchDocument(0x10000, 0, 0);
    EXPECT_EQ(app.GetSessionCtrlInfo(1), 0u);
    EXPECT_EQ(app.GetSessionCtrlInfo(4), 0u);
    EXPECT_EQ(app.SetDocumentRotate(1), 0);
    CDvSessionCtrlContext::SetCanDo(1, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(1, nPresenter, 1);
    CDvSessionCtrlContext::SetCanDo(0, 0xFFFFFFFF, 0);
    CDvSessionCtrlContext::SetCanDo(0, nClient, 1);
}

TEST_F(App, GenPduReplacesThePageParameter)
{
    CPDPagePDU page;
    page.SetAction(11);
    page.SetPageID(4);
    page.SetDocumentID(0x20001);
    page.SetParam(90);
    std::vector<uint8_t> bytes = Bytes(page);
    uint16_t nDegree = 270;
    CPDMemArchive out;
    EXPECT_EQ(app.RVN_GenPDU(out, bytes.data(), static_cast<DWORD>(bytes.size()), &nDegree, 3), 1u);
    CPDMemArchive in(out.GetBuffer(), static_cast<DWORD>(out.Tell()), 0);
    CPDPagePDU back;
    ASSERT_EQ(back.ReadFromArchive(in), PD_PDU_OK);
    EXPECT_EQ(back.GetParam(), 270u);
    EXPECT_EQ(back.GetPageID(), 4u);
    EXPECT_EQ(back.GetAction(), 11);
    EXPECT_EQ(out.Tell(), static_cast<int32_t>(bytes.size()));

    struct Case {
        const char* name;
        uintptr_t nKind;
        size_t nBytes;
        bool bParam;
    } cases[] = {{"other kind", 1, bytes.size(), true},
                 {"cut page PDU", 3, bytes.size() - 1, true},
                 {"no parameter", 3, bytes.size(), false},
                 {"header only", 3, 16, true}};
    for (const Case& c : cases) {
        CPDMemArchive none;
        EXPECT_EQ(app.RVN_GenPDU(none, bytes.data(), static_cast<DWORD>(c.nBytes), c.bParam ? &nDegree : nullptr,
                                 c.nKind),
                  1u)
            << c.name;
        EXPECT_EQ(none.Tell(), 0) << c.name;
    }
}

TEST_F(App, RecordedStateFlags)
{
    CDvRemoteViewImpl& view = Remote();
    // Eight announced pages, of which the document counts five.
    CPDDocument* pDoc = Document(0x20001, 8, 5);
    auto recorded = [&] {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s += pDoc->RvnIsPageRecorded(i) ? '1' : '0';
        return std::string(pDoc->RvnIsDocHeaderRecorded() ? "h" : "-") + s;
    };
    struct Case {
        const char* name;
        uint16_t nFlag;
        uint32_t nPage, nFirst, nEnd;
        const char* before;
        const char* after;
    } cases[] = {
        {"header and a range", 4354, 0, 0, 5, "-00000000", "h11111000"},
        {"range clipped to the page count", 4096 + 2, 0, 2, 100, "-00000000", "-00111000"},
        {"range empty", 4096 + 2, 0, 3, 3, "-00000000", "-00000000"},
        {"one page discarded", 513, 3, 0, 0, "h11111111", "h11101111"},
        {"one page recorded", 514, 6, 0, 0, "-00000000", "-00000010"},
        {"whole document", 8194, 0, 0, 0, "-00000000", "h11111111"},
        {"whole document wins over a page", 8192 + 512 + 1, 2, 0, 0, "h11111111", "-00000000"},
        {"nothing", 0, 1, 0, 8, "-00000000", "-00000000"},
    };
    for (const Case& c : cases) {
        pDoc->RvnSetDocRecordedFlag(c.before[0] == 'h');
        for (int i = 0; i < 8; ++i)
            pDoc->RvnSetPageRecordedFlag(i, c.before[1 + i] == '1');
        ASSERT_EQ(recorded(), c.before) << c.name;
        EXPECT_EQ(view.RVN2SynchoFlag(pDoc, c.nFlag, c.nPage, c.nFirst, c.nEnd), 1) << c.name;
        EXPECT_EQ(recorded(), c.after) << c.name;
    }
    EXPECT_EQ(view.RVN2SynchoFlag(nullptr, 2, 0, 0, 0), 0);
}

TEST_F(App, RecordingInformationPdus)
{
    CDvRemoteViewImpl& view = Remote();
    CPDDocument* pDoc = Document(0x20001, 4, 4);
    struct Case {
        const char* name;
        uint32_t nType, nFlag, nDocID;
        bool bCacheKept;
        uint32_t nStart;
        bool bHeaderRecorded;
    } cases[] = {
        {"start, no flag: cache emptied", 16, 0, 0x20001, false, 0x20001, false},
        {"start for no document: cache kept", 16, 4354, 0xFFFFFFFF, true, 0xFFFFFFFF, false},
        {"start with flags", 16, 4354, 0x20001, false, 0x20001, true},
        {"a document recorded", 1, 4354, 0x20001, true, 0x7, true},
        {"another type", 2, 4354, 0x20001, true, 0x7, false},
    };
    for (const Case& c : cases) {
        pDoc->RvnSetDocRecordedFlag(false);
        view.GetCachedPDUs().assign(2, tagPDCachedPDUItem{});
        view.GetRecorder().m_nStartDocID = 0x7;
        CPDRvnInfo info;
        info.m_struRvnInfo.nType = c.nType;
        info.m_struRvnInfo.nFlag = c.nFlag;
        info.m_struRvnInfo.nDocID = c.nDocID;
        info.m_struRvnInfo.nParam0 = 0;
        info.m_struRvnInfo.nParam1 = 2;
        EXPECT_EQ(Receive(info), 0) << c.name;
        EXPECT_EQ(view.GetCachedPDUs().size(), c.bCacheKept ? 2u : 0u) << c.name;
        EXPECT_EQ(view.GetRecorder().m_nStartDocID, c.nStart) << c.name;
        EXPECT_EQ(pDoc->RvnIsDocHeaderRecorded(), c.bHeaderRecorded) << c.name;
        EXPECT_EQ(pDoc->RvnIsPageRecorded(1), c.bHeaderRecorded) << c.name;
        EXPECT_FALSE(pDoc->RvnIsPageRecorded(2)) << c.name;
    }
}

TEST_F(App, PumpInPlayingMode)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    arm.m_results = {{7, 5}};
    for (uint32_t id : {6u, 7u, 0u}) {
        auto* pBlock = new CPDDataBlock;
        pBlock->SetID(id);
        view.RequestDataBlock(pBlock);
    }
    EXPECT_EQ(view.RequestDataBlock(nullptr), 0);
    view.Crack(0);
    // The refused block stays, and so does one without an entity.
    EXPECT_EQ(view.GetRequestBlockCount(), 2u);
    EXPECT_EQ(arm.m_log, (std::vector<std::string>{"Request 6", "Request 7"}));
    arm.m_results.clear();
    arm.m_log.clear();
    // A pump started from inside a pass returns at once.
    int nDepthInside = -1;
    arm.m_onRequest = [&](uint32_t) {
        view.Crack(0);
        nDepthInside = view.GetCrackDepth();
    };
    view.Crack(0);
    EXPECT_EQ(nDepthInside, 1);
    EXPECT_EQ(view.GetCrackDepth(), 0);
    EXPECT_EQ(arm.m_log, (std::vector<std::string>{"Request 7"}));
    EXPECT_EQ(view.GetRequestBlockCount(), 1u);
    // Sending in playing mode queues the transaction and never sends it.
    arm.m_log.clear();
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(view.SendPdu(bytes, sizeof(bytes), 2, 0, 1), 1);
    EXPECT_EQ(view.GetTransactionQueueLength(2), 1);
    EXPECT_TRUE(arm.m_log.empty());
}

uint32_t g_nNow = 0;
uint32_t Now()
{
    return g_nNow;
}

// The idle timer of the module's polled list pumps every 300 ms (strictly
// more than 300 ms passed), and stops with the application's clean-up.
TEST_F(App, IdleTimerPumps)
{
    XAsSetTickSource(&Now);
    g_nNow = 1000;
    app.CreateTimers();
    app.RVN2_Initialize(&sink);
    auto* pBlock = new CPDDataBlock;
    pBlock->SetID(31);
    Remote().RequestDataBlock(pBlock);
    g_nNow = 1300;
    CXPDTimer::TimerTick();
    EXPECT_EQ(arm.m_log, std::vector<std::string>{});
    g_nNow = 1301;
    CXPDTimer::TimerTick();
    EXPECT_EQ(arm.m_log, std::vector<std::string>{"Request 31"});
    EXPECT_EQ(Remote().GetRequestBlockCount(), 0u);
    // Clean-up stops every timer of the application: the opening's, the
    // page announcements' (and their request), the idle and expose timers.
    app.StartOpenTimer();
    app.AddNewDocPageByTimer(0, 60, 0x20001);
    app.StartKillTimer();
    app.StartConfigTimer(0);
    const int nTimers = CXPDTimer::s_sinkList.GetCount();
    app.Cleanup();
    EXPECT_EQ(CXPDTimer::s_sinkList.GetCount(), nTimers - 6);
    for (CXPDTimer* p : {app.m_pOpenTimer, app.m_pKillTimer, app.m_pConfigTimer})
        EXPECT_EQ(p, nullptr);
    XAsSetTickSource(nullptr);
}

TEST_F(App, FirstRequestsOfAPageOnce)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    CPDDocument* pDoc = Document(0x20001, 2, 2);
    pDoc->GetPageOffsetItem(1)->dwEntityID = 41;
    EXPECT_TRUE(view.RequestDocDataFirst(0x20001, 1));
    EXPECT_TRUE(view.RequestDocDataFirst(0x20001, 1));
    EXPECT_EQ(arm.m_log, (std::vector<std::string>{"First 41"}));
    EXPECT_FALSE(view.RequestDocDataFirst(0x20001, 5));
    // The invalid pair is remembered as asked.
    EXPECT_TRUE(view.RequestDocDataFirst(0x20001, 5));
    EXPECT_FALSE(view.RequestDocDataFirst(0x777, 0));
}

// The remote view's shared-data lines in the module's trace: ids as signed
// decimals (2^31 and up below zero), the command target as a number.
TEST_F(App, SharedDataLinesInTheTrace)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    CPDDocument* pDoc = Document(0x80000001, 2, 2);
    pDoc->GetPageOffsetItem(1)->dwEntityID = 0x80000009;
    EXPECT_TRUE(view.RequestDocDataFirst(0x80000001, 1));
    pDoc->GetPageOffsetItem(0)->dwEntityID = 0x8000000A;
    pDoc->GetPageOffsetItem(0)->bReady = 1;
    EXPECT_TRUE(view.SendDocDataFirst(0x80000001, 0));
    arm.m_results[0x80000006] = 7;
    EXPECT_EQ(0, view.RequestSharedData(0x80000005));
    EXPECT_EQ(7, view.RequestSharedData(0x80000006));
    view.SharedDataReceived(0, 0x80000007, 0, 1);
    view.SetCmdTarget(nullptr);
    view.ApeEnrollConfirm(0, 5, 0, nullptr);
    // The command target's address goes out as a decimal int; a detach
    // reason as the hexadecimal of its int value.
    static CPDObject target;
    view.SetCmdTarget(&target);
    view.ApeEnrollConfirm(0, 6, 0, nullptr);
    view.SetCmdTarget(nullptr);
    view.DetachIndication(-2);
    const std::string strTarget = "ApeEnrollConfirm start, result = 6,m_pCmdTarget = " +
                                  std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(&target)));
    const char* const kLines[] = {
        strTarget.c_str(),
        "DetachIndication reason=fffffffe",
        "Data Transfer, (Receive) RequestDocDataFirst, dwDocID = -2147483647, nPageNo = 1",
        "Data Transfer, (Receive) Start to Adjust Data Block Priority, EntityID = -2147483639",
        "Data Transfer, (Send) Start to Adjust Data Block Priority, EntityID = -2147483638",
        "(Data) Data Transfer, Request succeeded id=-2147483643, nRet=0",
        "(Data) Data Transfer, Request already sent id=-2147483642, nRet=7",
        "CDvRemoteView::SharedDataReceived, Receive SharedData, entity_id=-2147483641",
        "ApeEnrollConfirm start, result = 5,m_pCmdTarget = 0",
    };
    const std::string trace = PDTestModuleTrace();
    for (const char* line : kLines)
        EXPECT_NE(trace.find(OXTestHex(line, strlen(line))), std::string::npos) << line;
}

// Live, the controller's pieces of shared data reach the document through
// the application: a page record for the page's entity makes it ready.
TEST_F(App, SharedDataDeliveredLive)
{
    CPDDocument* pDoc = Document(0x20001, 1, 1);
    pDoc->GetPageOffsetItem(0)->dwEntityID = 9;
    CPDWbPageHeader header;
    header.SetPageNo(0);
    CPDMemArchive ar;
    ASSERT_TRUE(header.SerializeToArchive(ar, *pDoc, 1));
    const std::string record(reinterpret_cast<const char*>(ar.GetBuffer()), static_cast<size_t>(ar.Tell()));
    // No buffer for no bytes, and a piece past the buffer's end, before its
    // start or without its bytes is not written: the page keeps waiting.
    app.SharedDataReceived(0, 0, record.data(), 9);
    app.SharedDataReceived(4, record.size(), record.data(), 9);
    app.SharedDataReceived(-4, record.size(), record.data(), 9);
    app.SharedDataReceived(0, record.size(), nullptr, 9);
    EXPECT_EQ(app.RVN_IsPageReady(0x20001, 0), 0);
    app.SharedDataReceived(0, record.size(), record.data(), 9);
    EXPECT_EQ(app.RVN_IsPageReady(0x20001, 0), 1);
}

TEST_F(App, BlocksToSend)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    auto* pNew = new CPDDataBlock;
    CPDDataBlock kept;
    kept.SetID(7);
    CPDArrayBase<CPDDataBlock*, 16> aBlocks;
    aBlocks.Add(pNew);
    aBlocks.Add(&kept);
    CPDArrayBase<uint32_t, 16> aIDs;
    EXPECT_EQ(view.UpdateDataBlocksToRemote(aBlocks, aIDs), 0);
    ASSERT_EQ(aIDs.GetCount(), 1);
    EXPECT_EQ(aIDs[0], 55u);
    EXPECT_EQ(aBlocks[0], pNew) << "the queue took it; the list is as given";
    EXPECT_EQ(pNew->GetID(), 55u);
    EXPECT_EQ(view.GetSendBlockCount(), 1u);
    EXPECT_EQ(aBlocks[1], &kept);
    // Only a block with data and an id goes to the first queue.
    auto* pEmpty = new CPDDataBlock;
    pEmpty->SetID(3);
    EXPECT_EQ(view.SendDataBlockFirst(pEmpty), 0);
    delete pEmpty;
    EXPECT_EQ(view.SendDataBlock(nullptr), 0);

    CPDDocument* pDoc = Document(0x20001, 2, 2);
    pDoc->GetPageOffsetItem(1)->dwEntityID = 41;
    pDoc->GetPageOffsetItem(1)->bReady = 1;
    // An invalid page is not remembered as sent: the same pair asks again.
    EXPECT_FALSE(view.SendDocDataFirst(0x20001, 5));
    EXPECT_FALSE(view.SendDocDataFirst(0x20001, 5));
    EXPECT_TRUE(view.SendDocDataFirst(0x20001, 1));
    EXPECT_TRUE(view.SendDocDataFirst(0x20001, 1));
    EXPECT_EQ(arm.m_log, std::vector<std::string>{"SendFirst 41"});

    // The shown page's tables come from its header; another page's from the
    // header read from the document, not from the one the session announced.
    auto* pTableItem = new tagPDSharingObjectTableDataBlockItem;
    pTableItem->nObjectTableID = 7;
    pTableItem->dwEntityID = 42;
    pTableItem->bReady = 1;
    ASSERT_TRUE(pDoc->AddSharingObjectTableDataBlockItem(pTableItem));
    auto* pAnnounced = new CPDWbPageHeader;
    ASSERT_TRUE(pAnnounced->AddRefSharingObjectTableID(7));
    pDoc->GetPageOffsetItem(0)->pPageHeader = pAnnounced;
    auto* pPage = new CPDWbPage(pDoc);
    auto* pShown = new CPDWbPageHeader;
    ASSERT_TRUE(pShown->AddRefSharingObjectTableID(7));
    pPage->SetPDPageHeader(pShown, 1);
    pPage->SetPageNo(1);
    pDoc->SetCurrentPage(pPage, 0);
    arm.m_log.clear();
    EXPECT_TRUE(view.SendDocDataFirst(0x20001, 0));
    EXPECT_TRUE(arm.m_log.empty()) << "page 0's header cannot be read here";
    pDoc->GetPageOffsetItem(1)->dwEntityID = 43;
    EXPECT_TRUE(view.SendDocDataFirst(0x20001, 1));
    EXPECT_EQ(arm.m_log, (std::vector<std::string>{"SendFirst 43", "SendFirst 42"}));
}

TEST_F(App, SharedDataGoesToTheFirstDocumentThatTakesIt)
{
    app.RVN2_Initialize(&sink);
    CPDDocument* pDoc = Document(0x20001, 1, 1);
    pDoc->GetPageOffsetItem(0)->dwEntityID = 9;
    // A failed answer updates nothing; the memory manager's shortage says
    // so before the common line. A block the recording lost names the page
    // that waits for it (1), or nobody (0), and is no failure of the call.
    const std::string kShort = "Torva memory manager error, infufficient!";
    const std::string kOut = "++++++++FUNOUT: SharedDataReceived()";
    const struct {
        const char* pszAnswer;
        uint32_t dwEntityID;
        int16_t nResult;
        int32_t nReturn;
        size_t nShort, nOut, nDamaged;
    } kAnswers[] = {
        {"no memory", 9, OXMEM_NO_MEMORY, 0, 1, 1, 0},
        {"another failure", 9, 1, 0, 0, 1, 0},
        {"lost, waited for", 9, kDvSharedDataDamaged, 1, 0, 0, 1},
        {"lost, not waited for", 10, kDvSharedDataDamaged, 0, 0, 0, 0},
    };
    for (const auto& a : kAnswers) {
        SCOPED_TRACE(a.pszAnswer);
        const size_t nFrom = PDTestModuleTrace().size();
        sink.m_damaged.clear();
        EXPECT_EQ(Remote().SharedDataReceived(0, a.dwEntityID, 0, a.nResult), a.nReturn);
        EXPECT_EQ(pDoc->GetPageOffsetItem(0)->bReady, 0);
        const std::string trace = PDTestModuleTrace();
        EXPECT_EQ(PDTestCountLine(trace, kShort, nFrom), a.nShort);
        EXPECT_EQ(PDTestCountLine(trace, kOut, nFrom), a.nOut);
        const std::vector<std::pair<DWORD, int>> named(a.nDamaged, {0x20001, 0});
        EXPECT_EQ(sink.m_damaged, named);
    }
    // A block that is no page record leaves the page waiting.
    OXMemHandle hMem = 0;
    ASSERT_EQ(OXMemoryAlloc(4, &hMem), OXMEM_OK);
    EXPECT_EQ(Remote().SharedDataReceived(0, 9, hMem, 0), 0);
    EXPECT_EQ(pDoc->GetPageOffsetItem(0)->bReady, 0);
    OXMemoryRelease(hMem);
}

// Live (not playing), a received viewing PDU sends its sync-end reply and
// nothing else sends; while playing, that reply is queued and not sent.
TEST_F(App, OnlySyncEndRepliesAreQueued)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    Document(0x20001, 2, 2);
    app.SwitchDocument(0x20001, 0, 0);
    auto receiveAll = [&](uint32_t dwSender) {
        CPDViewingPDU fit;
        fit.SetAction(4);
        fit.SetDocumentID(0x20001);
        fit.SetPageID(1);
        EXPECT_EQ(Receive(fit, dwSender), 0);
        CPDPagePDU change;
        change.SetAction(8);
        change.SetDocumentID(0x20001);
        change.SetPageID(0);
        EXPECT_EQ(Receive(change, dwSender), 0);
        CPDDocumentPDU rename;
        rename.SetAction(4);
        rename.SetDocumentID(0x20001);
        EXPECT_EQ(Receive(rename, dwSender), 0);
        CPDObjectTablePDU tables;
        tables.SetDocumentID(0x20001);
        EXPECT_EQ(Receive(tables, dwSender), 0);
    };
    receiveAll(DV_SENDER_RECORDING);
    for (int p = 0; p < DV_PRIORITIES; ++p)
        EXPECT_EQ(view.GetTransactionQueueLength(p), p == 2 ? 1 : 0) << p;
    EXPECT_TRUE(arm.m_log.empty());
    view.FlushTransactionQueue(2);

    // Live, the sender's reply goes out at once: a sync-end viewing PDU
    // naming the page the viewing PDU showed, from the local user.
    view.SetRvnPlayingMode(0);
    view.SetUserId(3);
    receiveAll(5);
    EXPECT_EQ(arm.m_log, std::vector<std::string>{"Send 5 29"});
    for (int p = 0; p < DV_PRIORITIES; ++p)
        EXPECT_EQ(view.GetTransactionQueueLength(p), 0) << p;
    EXPECT_EQ(view.GetOutputLockCount(), 0u);
    CPDMemArchive ar(arm.m_sent.data(), static_cast<DWORD>(arm.m_sent.size()), 0);
    CPDViewingPDU reply;
    ASSERT_EQ(reply.ReadFromArchive(ar), PD_PDU_OK);
    EXPECT_EQ(reply.GetAction(), 10);
    EXPECT_EQ(reply.GetDocumentID(), 0x20001u);
    EXPECT_EQ(reply.GetPageID(), 1u);
    EXPECT_EQ(reply.GetParam(), 3u);

    // To the presenter (65535 until the server says) a reply waits in its
    // queue for the server's id, and so does all of lower priority.
    arm.m_log.clear();
    const uint8_t abLow[] = {1, 2, 3};
    EXPECT_EQ(view.SendPdu(abLow, 3, 3, 5, 0), 1);
    view.OnSendSyncEnd(DV_NO_SERVER_ID);
    EXPECT_EQ(view.GetTransactionQueueLength(2), 1);
    EXPECT_EQ(view.GetTransactionQueueByteLength(2), 29u);
    EXPECT_EQ(view.GetTransactionQueueLength(3), 1);
    EXPECT_EQ(arm.m_log, std::vector<std::string>{});
    view.FlushTransactionQueue(2);
    EXPECT_EQ(view.GetTransactionQueueLength(2), 0);
    view.Crack(0);
    EXPECT_EQ(arm.m_log, std::vector<std::string>{"Send 5 3"});
    EXPECT_EQ(view.GetTransactionQueueLength(3), 0);
}

TEST_F(App, ActiveDocumentForTheRecording)
{
    CDvRemoteViewImpl& view = Remote();
    EXPECT_TRUE(view.RVN2IsActiveDoc(7));
    EXPECT_TRUE(view.RVN2IsActiveDoc(0x10000));
    Document(7, 0, 0);
    EXPECT_TRUE(view.RVN2IsActiveDoc(7));
    Document(8, 0, 0);
    EXPECT_FALSE(view.RVN2IsActiveDoc(7));
    app.SwitchDocument(8, 0, 0);
    EXPECT_TRUE(view.RVN2IsActiveDoc(8));
    Document(9, 0, 0);
    Document(10, 0, 0);
    EXPECT_FALSE(view.RVN2IsActiveDoc(7));
    EXPECT_TRUE(view.RVN2IsActiveDoc(8));
}

// Live, a node tells the others what the recording holds; the PDUs go to
// the session channel and read back as recording information.
TEST_F(App, RecordedInformationToAll)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    view.SetRvnPlayingMode(0);
    view.GetArmContext().SetChannelId(9);
    struct Case {
        bool bOnePage;
        uint32_t nType, nFlag, nPageID, nParam1;
    } cases[] = {{false, 1, 4354, 0xFFFFFFFF, 3}, {true, 256, 770, 2, 0}};
    for (const Case& c : cases) {
        arm.m_log.clear();
        EXPECT_EQ(c.bOnePage ? view.RVN2SynchoOnePageRecdInfoToAll(0x20001, 2) : view.RVN2SynchoRecdInfoToAll(0x20001, 3),
                  1);
        EXPECT_EQ(arm.m_log, std::vector<std::string>{"Send 9 48"}) << c.nType;
        CPDMemArchive ar(arm.m_sent.data(), static_cast<DWORD>(arm.m_sent.size()), 0);
        CPDRvnInfo info;
        ASSERT_EQ(info.ReadFromArchive(ar), PD_PDU_OK);
        const tagPDRvnInfo& r = info.GetPDRvnInfoStru();
        EXPECT_EQ(r.nType, c.nType);
        EXPECT_EQ(r.nFlag, c.nFlag);
        EXPECT_EQ(r.nDocID, 0x20001u);
        EXPECT_EQ(r.nPageID, c.nPageID);
        EXPECT_EQ(r.nParam0, 0u);
        EXPECT_EQ(r.nParam1, c.nParam1);
    }
}

// The first session attach announces the quick-start document to the
// server: queued until the server's id is known; a second attach does not.
TEST_F(App, SessionAttachAnnouncesTheQuickStartDocument)
{
    app.RVN2_Initialize(&sink);
    CDvRemoteViewImpl& view = Remote();
    view.SetRvnPlayingMode(0);
    view.GetArmContext().SetChannelId(9);
    app.OnSessionAttach(1);
    EXPECT_EQ(view.GetTransactionQueueLength(2), 1);
    EXPECT_EQ(arm.m_log, std::vector<std::string>{});
    EXPECT_FALSE(app.m_pZpDoc->GetDocManager().IsAgendaDoc(1));
    app.OnSessionAttach(1);
    EXPECT_EQ(view.GetTransactionQueueLength(2), 1);
    // Once the server is known the announcement goes out: a document PDU of
    // action 1 for 0xFFE0000, its header and title behind it.
    view.SetServerID(4);
    view.Crack(0);
    ASSERT_EQ(arm.m_log.size(), 1u);
    EXPECT_EQ(arm.m_log[0].rfind("Send 4 ", 0), 0u) << arm.m_log[0];
    CPDMemArchive ar(arm.m_sent.data(), static_cast<DWORD>(arm.m_sent.size()), 0);
    CPDDocumentPDU pdu;
    ASSERT_EQ(pdu.ReadFromArchive(ar), PD_PDU_OK);
    EXPECT_EQ(pdu.GetAction(), 1);
    EXPECT_EQ(pdu.GetDocumentID(), 0xFFE0000u);
    CPDDocumentHeader header;
    EXPECT_TRUE(header.ReadDocHeaderFromArchive(ar));
    uint32_t nTitle = 0;
    ar >> nTitle;
    EXPECT_EQ(nTitle, 2u);
    EXPECT_EQ(ar.Remaining(), 2u);
}

TEST_F(App, RecordingCommands)
{
    CDvRemoteViewImpl& view = Remote();
    EXPECT_EQ(app.GetRemoteLink()->RvnDoCommand(2, 0, 0), 0);
    EXPECT_EQ(view.GetRecorder().m_bIsPaused, 1);
    // Starting without a controller still runs the recording, and
    // unpauses; stopping ends it.
    EXPECT_EQ(app.GetRemoteLink()->RvnDoCommand(0, 0, 0), 0);
    EXPECT_EQ(view.GetRecorder().m_bIsPaused, 0);
    EXPECT_TRUE(view.IsRecording());
    EXPECT_EQ(app.GetRemoteLink()->RvnDoCommand(1, 0, 0), 0);
    EXPECT_FALSE(view.IsRecording());
    view.SetCmdTarget(nullptr);
    EXPECT_EQ(app.GetRemoteLink()->RvnDoCommand(0, 0, 0), -1);
    view.SetCmdTarget(&app);
    // Nothing to configure: the application answers what its remote view does.
    EXPECT_EQ(app.RvnConfigure(1, 2, 3, 4, 5, nullptr), 1);
}

// An advance-page PDU of the presenter starts the attendee's countdown for a
// document the attendee sees (its text told with the seconds left) and
// makes it the advancing document; a stop, a hidden document, one nobody
// has or none named end it. In a practice session an attendee is taken to
// the advancing document.
TEST_F(App, AttendeeAdvanceFromPdus)
{
    CPDDocument* pDoc = Document(0x20001, 1, 1);
    CPDDocument* pHidden = Document(0x20002, 1, 1);
    pHidden->GetDocManager().m_bVisible = 0;
    DvSetUiNotify(dv_test::LogUiNotice);
    CPDAdvancePageDlg& dlg = *app.GetAdvancePageDlg();
    const std::string kText = "Automatically advance to the next Page in 1 minutes(s) 15 second(s)";
    struct Case {
        const char* name;
        uint8_t nAction;
        uint32_t dwDocID;
        uint8_t bPractice;
        bool bStarts;
    } const kCases[] = {
        {"started", 1, 0x20001, 0, true},
        {"stopped", 2, 0x20001, 0, false},
        {"a hidden document", 1, 0x20002, 0, false},
        {"nobody's document", 1, 0x20099, 0, false},
        {"a stop naming none", 2, 0, 0, false},
        {"started in a practice session", 1, 0x20001, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case begins with the countdown running on another document.
        dlg.SetAttendeeAdvance(1);
        app.SetAdvanceDoc(pHidden);
        app.SetActiveDoc(pHidden);
        app.m_bPracticeSession = c.bPractice;
        dv_test::UiLog().clear();
        CPDAdvancePagePDU pdu;
        pdu.SetAction(c.nAction);
        pdu.SetDocID(c.dwDocID);
        pdu.SetSpareTime(75);
        pdu.SetParam(9);
        EXPECT_EQ(Receive(pdu, 5), 0);
        // The practice session's switch ends the earlier countdown first.
        const std::vector<dv_test::Bytes> texts = dv_test::UiNotices(1538);
        ASSERT_EQ(texts.size(), c.bPractice ? 2u : 1u);
        const std::string strText(texts.back().begin() + 4, texts.back().end());
        EXPECT_EQ(strText, c.bStarts ? kText : "");
        EXPECT_EQ(dlg.GetAttendeeAdvance(), c.bStarts ? 1 : 0);
        EXPECT_EQ(app.GetAdvanceDoc(), c.bStarts ? pDoc : nullptr);
        EXPECT_EQ(app.GetActiveDoc(), c.bPractice ? pDoc : pHidden) << "switched only in a practice session";
        EXPECT_TRUE(Remote().GetTransactionQueueLength(2) == 0) << "nothing goes back";
    }
    app.m_bPracticeSession = 0;
    DvSetUiNotify(nullptr);
}

// A page change that brings its document along switches to it, but in a
// meeting of type 3 not while the attendee's own advance runs on that
// document; a page change of the shown advancing document restarts its
// countdown.
TEST_F(App, PageChangesAndTheAttendeeAdvance)
{
    CPDDocument* pShown = Document(0x20001, 3, 3);
    CPDDocument* pOther = Document(0x20002, 3, 3);
    app.SwitchDocument(0x20001, 0, 0);
    ASSERT_EQ(app.GetActiveDoc(), pShown);
    CPDAdvancePageDlg& dlg = *app.GetAdvancePageDlg();
    auto change = [&](DWORD dwDocID, uint32_t nPage) {
        CPDPagePDU pdu;
        pdu.SetAction(8);
        pdu.SetDocumentID(dwDocID);
        pdu.SetPageID(nPage);
        return Receive(pdu, 21);
    };
    struct Case {
        const char* name;
        uint8_t bType3;
        int bAttendee;
        CPDDocument* pAdvancing;
        bool bSwitches;
    } const kCases[] = {
        {"an ordinary meeting", 0, 1, pOther, true},
        {"type 3 without an advance", 1, 0, pOther, true},
        {"type 3, the advance on another document", 1, 1, pShown, true},
        {"type 3, the advance on that document", 1, 1, pOther, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        app.SwitchDocument(0x20001, 0, 0);
        app.m_bMeetingType3 = c.bType3;
        dlg.SetAttendeeAdvance(c.bAttendee);
        app.SetAdvanceDoc(c.pAdvancing);
        EXPECT_EQ(change(0x20002, 0x80000001u), 0);
        EXPECT_EQ(app.GetActiveDoc(), c.bSwitches ? pOther : pShown);
    }
    app.m_bMeetingType3 = 0;
    app.SwitchDocument(0x20001, 0, 0);
    dlg.SetAttendeeAdvance(0);
    dlg.SetIntervalTime(9);
    DvSetUiNotify(dv_test::LogUiNotice);
    for (CPDDocument* pAdvancing : {pShown, pOther}) {
        app.SetAdvanceDoc(pAdvancing);
        dv_test::UiLog().clear();
        EXPECT_EQ(change(0x20001, 2), 0);
        EXPECT_EQ(pShown->m_nCurPagePos, 2);
        const std::vector<dv_test::Bytes> left = dv_test::UiNotices(1539);
        ASSERT_EQ(left.size(), pAdvancing == pShown ? 1u : 0u);
        if (!left.empty()) {
            EXPECT_EQ(left[0][0], 9) << "the interval, longer than an animation of none";
        }
        pShown->ChangeCurrentPage(0, 1);
    }
    DvSetUiNotify(nullptr);
}

// The player's quick-start switch reaches the controls of the quick-start
// document's first page as their status; 1 whether or not a control took it.
TEST_F(App, QuickStartControlsEnabled)
{
    auto* pZp = dynamic_cast<CPDDocument*>(app.GetDocByDocID(0xFFE0000));
    ASSERT_NE(pZp, nullptr);
    EXPECT_EQ(app.GetDocView()->RVN_EnableZephra(1), 1u) << "a document without pages";
    ASSERT_TRUE(pZp->NewDocumentHeader());
    pZp->SetPageCount(1);
    auto* pPage = new CPDWbPage(pZp);
    pPage->SetPDPageHeader(new CPDWbPageHeader, 1);
    pPage->SetPageNo(0);
    pZp->SetCurrentPage(pPage, 0);
    CPDObjectTable* pTable = pPage->NewObjectTable(PD_OBJSET_SHAPEGROUP);
    pPage->AddObjectTable(pTable);
    auto* pGroup = new FakeGroup(0x31, 1, 0, 0, false, 1);
    pGroup->m_zpOption = PD_ZP_OPTION_STATUS;
    pTable->AddObject(pGroup);
    pPage->InitializeShapeGroup();
    for (uint8_t bEnable : {0, 1}) {
        pGroup->m_zpValues.clear();
        EXPECT_EQ(app.GetDocView()->RVN_EnableZephra(bEnable), 1u);
        EXPECT_EQ(pGroup->m_zpValues, (std::vector<int>{PD_ZP_OPTION_STATUS, bEnable}));
    }
    // The document asks the page it names; none past its pages.
    uint8_t b = 1;
    EXPECT_EQ(pZp->ZpSetProperty(0, nullptr, PD_ZP_OPTION_STATUS, &b), 1);
    EXPECT_EQ(pZp->ZpGetProperty(0, nullptr, PD_ZP_OPTION_STATUS, nullptr), 1);
    EXPECT_EQ(pZp->ZpSetProperty(0, nullptr, PD_ZP_OPTION_URL, &b), 0) << "no control of that kind";
    EXPECT_EQ(pZp->ZpSetProperty(-1, nullptr, PD_ZP_OPTION_STATUS, &b), 0);
}

// A recorded document that never switches pages: the recorded-data player
// bringing it to a time (as at its document-switch record, playing or
// seeking) leaves the page the viewer shows, page 0 as the document starts.
TEST_F(App, ARecordedDocumentWithoutPageSwitchesKeepsItsPage)
{
    CPDDocument* pDoc = Document(0x20001, 2, 2);
    pDoc->ChangeCurrentPage(0, 0);
    FakePlayerSink owner;
    CPDRvnPlayer player{owner};
    player.AddPduIntp(MakeFakeIntp(Rec(2, 18, 100, 0x20001, PD_NO_ID, 'D')));
    player.AddPduIntp(MakeFakeIntp(Rec(2, 20, 105, 0x20001, PD_NO_ID)));
    player.AddPduIntp(MakeFakeIntp(Rec(4, 6, 200, 0x20001, 0)));
    IRVNDocView& view = *app.GetDocView();
    for (uint32_t t : {105u, 300u}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(player.Synchronize(t, 0x20001, view, 1, 1), 1);
        EXPECT_EQ(view.RVN_GetCurrentPagePos(0x20001), 0);
        EXPECT_EQ(view.RVN_GetActivePageID(0x20001), 0u);
        EXPECT_EQ(pDoc->m_nFocusPagePos, 0);
    }
}

} // namespace
