// The module's viewer application as the player layer sees it: its
// construction with the information and quick-start documents and the
// remote view, the binding to the player layer, the document-view interface
// the player layer drives it through, and the host's recording commands.
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/viewer/DvApp.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDNotices.h"
#include "docshare/object/PDArchive.h"
#include "docshare/model/PDTags.h"
#include "docshare/common/pdcommon/OXMemory.h"
#include "docshare/viewer/DvGlobals.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvWbSortView.h"
#include "docshare/viewer/DvWbView.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The player layer's maker of remote views, once it has loaded.
CDvApp::RemoteViewMaker g_pfnMakeRemoteView = nullptr;

CPDDocument* AsDocument(CPDDoc* pDoc)
{
    return dynamic_cast<CPDDocument*>(pDoc);
}

} // namespace

CDvApp::RemoteViewMaker CDvApp::SetRemoteViewMaker(RemoteViewMaker pfnMake)
{
    const RemoteViewMaker pfnBefore = g_pfnMakeRemoteView;
    g_pfnMakeRemoteView = pfnMake;
    return pfnBefore;
}

// Child processes are not the application's business here: a library leaves
// the host's signal actions alone, and whoever starts a child reaps it by its
// pid.
CDvApp::CDvApp(int nMeetingType) : m_nMeetingType(nMeetingType)
{
    DvSetApp(this);
    // The cipher uses the application's key material.
    CPDCrypto::UseSessionKeys(this);
    // The page view: the frame's active view, painting into the module
    // window once Initialize hands it over.
    if (auto* pWbView = new (std::nothrow) CDvWbView()) {
        pWbView->SetApp(this);
        pWbView->SetFrame(this);
        m_pWbView = m_pOwnWbView = pWbView;
        m_pView = pWbView;
        SetActiveView(pWbView);
    }
    // The slide sorter, never shown, and the advance page's state.
    if ((m_pSortView = new (std::nothrow) CDvWbSortView()) != nullptr) {
        m_pSortView->SetApp(this);
        m_pSortView->SetFrame(this);
    }
    m_pAdvancePageDlg = new (std::nothrow) CPDAdvancePageDlg(this);
    if (g_pfnMakeRemoteView)
        if (IDvRemoteViewLink* pRemote = g_pfnMakeRemoteView(*this))
            m_pRemote = pRemote;
    CPDView* pRemoteView = GetRemoteView();
    pRemoteView->SetFrame(this);

    CPDDoc::RestartDocNumbers();
    if (CPDDocument* pInfo = new (std::nothrow) CPDDocument(this)) {
        m_pInfoDoc = pInfo;
        SetActiveDoc(pInfo);
        pInfo->SetDocID(PD_INFO_DOC_ID);
        pInfo->SetTabTitle(L"Info");
        pInfo->SetPresenter(static_cast<uint8_t>(m_bPresenter));
        pInfo->NewInfoPage();
    } else {
        OXAssert("m_pInfoDoc", __FILE__, __LINE__);
    }
    if (CPDDocument* pZp = new (std::nothrow) CPDDocument(this)) {
        m_pZpDoc = pZp;
        pZp->SetDocID(PD_QUICKSTART_DOC_ID);
        pZp->SetTabTitle(L"ZP");
        pZp->SetPresenter(static_cast<uint8_t>(m_bPresenter));
        if (m_pWbView)
            pZp->AddView(m_pWbView);
        pZp->AddView(pRemoteView);
    }
    if (m_pActiveDoc && m_pSortView) {
        m_pActiveDoc->AddView(m_pSortView);
        m_pSortView->SetMasterDoc(m_pActiveDoc);
    }
    if (m_pActiveDoc && m_pWbView) {
        m_pActiveDoc->AddView(m_pWbView);
        m_pWbView->SetMasterDoc(m_pActiveDoc);
    }
    if (m_pActiveDoc) {
        m_pActiveDoc->AddView(pRemoteView);
        pRemoteView->SetMasterDoc(m_pActiveDoc);
    }
    // Every right for the presenter and the others until the session says
    // otherwise; the agenda's state at its start.
    SetSessionCtrlInfo(0xFFFFFFFF, 0xFFFFFFFF);
    InitAgenda();
    m_tvOpenStart = TimeNow();
}

CDvApp::~CDvApp()
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::~CDvApp() Begin");
    // The cipher forgets the session key and vector, which are wiped.
    CPDCrypto::ForgetSessionKeys(this);
    FreeSessionKeys();
    // The opening goes with its office loader: it stops an import, its
    // timers and the office helpers' children.
    delete m_pDocOpening;
    m_pDocOpening = nullptr;
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, ("m_nOfficePid = " + std::to_string(m_nOfficePid) +
                                                    " m_nUNOPid = " + std::to_string(m_nUNOPid)).c_str());
    delete m_pUserActions;
    m_pUserActions = nullptr;
    delete m_pAdvancePageDlg;
    m_pAdvancePageDlg = nullptr;
    // The module's application stops its timers and leaves the conference;
    // the page view stops its own.
    Cleanup();
    if (auto* pWbView = dynamic_cast<CDvWbView*>(m_pOwnWbView))
        pWbView->Cleanup();
    m_pActiveDoc = nullptr;
    delete m_pInfoDoc;
    delete m_pZpDoc;
    m_pInfoDoc = m_pZpDoc = nullptr;
    ClearAllDocuments();
    ClearAllSlidesName();
    delete m_pSortView;
    m_pSortView = nullptr;
    // The module's application is gone with it.
    DvSetApp(nullptr);
    m_pAdvanceDoc = nullptr;
    ReleaseCourseMaterials();
    m_pGdipLib.reset();
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::~CDvApp() End");
    // Then what it holds: the remote view and the page view.
    if (m_pRemote != &m_NoRemote)
        delete m_pRemote;
    m_pRemote = &m_NoRemote;
    DestroyWbView();
}

void CDvApp::AdjustAdvanceRemaining(CPDDocument* pDoc, uint32_t nRemaining)
{
    if (m_pAdvancePageDlg && pDoc && pDoc == m_pAdvanceDoc && nRemaining)
        m_pAdvancePageDlg->ResetSpareTime(int(nRemaining));
}

void CDvApp::DestroyWbView()
{
    CDvWbViewBase* pView = m_pOwnWbView;
    if (!pView)
        return;
    if (GetActiveView() == pView)
        SetActiveView(nullptr);
    if (m_pWbView == pView)
        m_pWbView = nullptr;
    if (m_pView == pView)
        m_pView = nullptr;
    m_pOwnWbView = nullptr;
    // The view stops its timers and leaves the documents it is attached to.
    delete pView;
}

int CDvApp::RVN2_Initialize(IRVNPlaySink* pPlaySink)
{
    if (!pPlaySink)
        return 0;
    m_pPlaySink = pPlaySink;
    m_pRemote->SetRvnPlayingMode(1);
    m_AppContext.m_bPresenter = 0;
    m_AppContext.m_lOnlineWorkMode = 1;
    pPlaySink->AttachDocView(*this);
    return 1;
}

void CDvApp::OnSessionAttach(int32_t lParam)
{
    char achLine[96];
    std::snprintf(achLine, sizeof(achLine), "CDvApp::OnSessionAttach lParam = %d", lParam);
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
    if (m_bSessionAttached)
        return;
    m_bSessionAttached = 1;
    CDvRemoteView* pRemote = GetRemoteView();
    pRemote->OnDocNotify(PD_NOTIFY_UPDATE_SESSION_DATA, 0);
    if (m_pZpDoc) {
        CPDDocManager& manager = m_pZpDoc->GetDocManager();
        const uint8_t bAgenda = manager.m_bAgendaDoc;
        manager.SetAgendaDoc(1);
        pRemote->OnNewDocument(PD_QUICKSTART_DOC_ID);
        manager.m_bAgendaDoc = bAgenda;
    }
}

void CDvApp::SharedDataReceived(int nOffset, DWORD dwSize, const char* pData, DWORD dwKey)
{
    OXMemHandle hMem = 0;
    const int nError = OXMemoryAlloc(dwSize, &hMem);
    if (nError != OXMEM_OK) {
        char achLine[128];
        std::snprintf(achLine, sizeof(achLine),
                      "CArmClientNodeController::HandleSharedDataIndicationPdu, alloc failed, err = %d", nError);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        return;
    }
    DWORD nLength = dwSize;
    // A piece that does not fit the buffer (an offset below 0 reads as one
    // past its end) or has no bytes leaves it as allocated.
    OXMemoryWrite(hMem, static_cast<DWORD>(nOffset), const_cast<char*>(pData), &nLength);
    m_pRemote->SharedDataReceived(0, dwKey, hMem, 0);
    OXMemoryRelease(hMem);
}

uint8_t CDvApp::RVN_OnInitArm(void* pNodeController)
{
    return static_cast<uint8_t>(m_pRemote->RVN_InitArm(static_cast<IArmNodeController*>(pNodeController)));
}

int CDvApp::RVN_OnDataIndication(uint16_t nChannel, uint8_t* pData, DWORD dwSize, DWORD dwSenderID)
{
    return m_pRemote->DataIndication(static_cast<int16_t>(nChannel), pData, dwSize, dwSenderID);
}

uint8_t CDvApp::RVN_IsDocExist(DWORD dwDocID)
{
    return GetDocByDocID(dwDocID) ? 1 : 0;
}

uint8_t CDvApp::RVN_IsPageExist(DWORD dwDocID, int32_t nPageID)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    if (!pDoc)
        return 0;
    const DWORD nCount = pDoc->GetPageCount();
    if (nCount == 0 || nCount == 0xFFFFFFFF)
        return 0;
    return pDoc->GetPageOffsetItem(nPageID) ? 1 : 0;
}

uint8_t CDvApp::RVN_IsPageReady(DWORD dwDocID, int32_t nPageID)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    return pDoc && pDoc->GetPageOffset(nPageID) != -1 ? 1 : 0;
}

uint8_t CDvApp::RVN_SwitchDocument(DWORD dwDocID, uint8_t bDoAnimation)
{
    SwitchDocument(dwDocID, bDoAnimation, 0);
    return 1;
}

uint8_t CDvApp::RVN_ChangeCurrentPage(DWORD dwDocID, int32_t nPagePos, uint8_t nFlag)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    if (!pDoc)
        return 0;
    pDoc->ChangeCurrentPage(nPagePos, nFlag);
    return 1;
}

DWORD CDvApp::RVN_GetActiveDocID()
{
    return m_pActiveDoc ? m_pActiveDoc->GetDocID() : 0xFFFFFFFF;
}

int32_t CDvApp::RVN_GetCurrentPagePos(DWORD dwDocID)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    return pDoc ? pDoc->m_nCurPagePos : -1;
}

DWORD CDvApp::RVN_GetActivePageID(DWORD dwDocID)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    return pDoc ? static_cast<uint32_t>(pDoc->m_nCurPagePos) : 0xFFFFFFFF;
}

DWORD CDvApp::RVN_EnableZephra(uint8_t bEnable)
{
    CPDDocument* pDoc = AsDocument(m_pZpDoc);
    if (!pDoc)
        return 0;
    pDoc->ZpSetProperty(0, nullptr, PD_ZP_OPTION_STATUS, &bEnable);
    return 1;
}

uint8_t CDvApp::RVN_ClearAllAnimatingItems(DWORD dwDocID, int32_t nPagePos)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    if (!pDoc)
        return 0;
    // The page's timeline, too, goes back to its start.
    pDoc->RestartPageAnimation(nPagePos);
    return pDoc->ClearAllAnimatingItems(nPagePos) ? 1 : 0;
}

uint8_t CDvApp::RVN_ClearAllAnnotations(DWORD dwDocID, int32_t nPagePos)
{
    CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID));
    return pDoc && pDoc->ClearAllAnnotations(nPagePos) ? 1 : 0;
}

uint8_t CDvApp::RVN_ClearAllDocuments()
{
    m_pActiveDoc = nullptr;
    ClearAllDocuments();
    SetActiveDoc(m_pInfoDoc);
    SetCurrentDocument(m_pInfoDoc);
    return 1;
}

uint8_t CDvApp::RVN_CloseDocument(DWORD dwDocID)
{
    ClearCurrentDocument(dwDocID, 0);
    return 1;
}

uint8_t CDvApp::RVN_SetZoom(DWORD dwDocID, uint8_t nFitMode)
{
    if (CPDDocument* pDoc = AsDocument(GetDocByDocID(dwDocID)))
        pDoc->m_ZoomContext.m_lFitToWindow = nFitMode;
    return 1;
}

DWORD CDvApp::RVN_GenPDU(CPDMemArchive& ar, void* pData, DWORD dwSize, void* pParam, DWORD nKind)
{
    if (nKind != 3)
        return 1;
    if (!pData || dwSize == 0 || !pParam) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::RVN_GenPDU, no page PDU or no parameter");
        return 1;
    }
    if (!m_pfnWritePagePdu) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "CDvApp::RVN_GenPDU, no page PDU coding");
        return 1;
    }
    uint16_t nParam = 0;
    std::memcpy(&nParam, pParam, sizeof(nParam));
    m_pfnWritePagePdu(ar, static_cast<const uint8_t*>(pData), dwSize, nParam);
    return 1;
}

int CDvApp::RvnDoCommand(DWORD dwCommand, DWORD dwParam1, DWORD dwParam2)
{
    return m_pRemote->RvnDoCommand(dwCommand, dwParam1, dwParam2);
}

int CDvApp::RvnConfigure(DWORD dwParam1, DWORD dwParam2, int32_t lParam3, int32_t lParam4, DWORD dwParam5,
                         wchar_t* pszParam6)
{
    return m_pRemote->RvnConfigure(dwParam1, dwParam2, lParam3, lParam4, dwParam5, pszParam6);
}
