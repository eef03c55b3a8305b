// The shared document: construction and clean-up, its commands, its header's
// fields, and what it tells and asks of its application and views.
#include "docshare/model/PDDocument.h"

#include "docshare/object/PDUnrecog.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/format/fonts/FFSpace.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDCommands.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDModelContext.h"
#include "docshare/model/PDTextAnimParts.h"
#include "docshare/model/DvRemoteView.h"

#include <cstdint>
#include <cstdio>
#include <new>

CPDDocument* PDModelDoc(CPDDoc* pDoc)
{
    return static_cast<CPDDocument*>(pDoc);
}

CPDDocument::CPDDocument(IPDApp* pDvApp) : CPDDoc(pDvApp), m_pPDDocumentHeader(new CPDDocumentHeader)
{
    m_oRuntimeFont.SetDoc(this);
    InitTempFileNames();
    m_lRosterState = 0;
    SetRosterState(3);
    SetDocZoomFactor(1.0);
}

CPDDocument::~CPDDocument()
{
    Destroy();
}

void CPDDocument::Destroy()
{
    DeleteTempFile();
    DeleteTempPgxFile();
    m_strTempFilename.clear();
    m_strTempPgxFilename.clear();
    ClearAllThumbnailImageFile();
    m_bThumbnail = 0;
    delete m_pPDDocumentHeader;
    m_pPDDocumentHeader = nullptr;
    delete m_pInfoPage;
    m_pInfoPage = nullptr;
    delete m_pImportingPage;
    m_pImportingPage = nullptr;
    delete m_pCurrentPage;
    m_pCurrentPage = nullptr;
    m_pWorkingPage = nullptr;
    delete m_pObjectTableAvailable;
    m_pObjectTableAvailable = nullptr;
    delete m_pLargeObjectTableAvailable;
    m_pLargeObjectTableAvailable = nullptr;
    ClearAllLargeObjectTables();
    ClearAllSharingObjectTables();
    ClearAllSharingObjectTableDataBlockItems();
    ClearAllAnnotationPages();
    ClearAllPageOffsetItems();
    ClearAllTempFontFiles();
    ClearAllPageTitles();
    ClearAnimatingStatus();
    ClearAllAnimatingItems();
    ClearAllInfoTextItems();
    ClearRedoStack();
    ClearUndoStack();
    ClearAnimContexts();
    ClearAllSlideStatus();
    m_aFontSetuppedID.clear();
    delete m_pFFSpace;
    m_pFFSpace = nullptr;
}

void CPDDocument::ClearAllThumbnailImageFile()
{
    // The count is all ones without a header: no pages then either.
    const DWORD nPages = GetPageCount();
    if (nPages == 0 || nPages == 0xFFFFFFFF)
        return;
    char achLine[64];
    std::snprintf(achLine, sizeof(achLine), "ClearAllThumbnailImageFile(), DocID = %d", int32_t(GetDocID()));
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
}

CPDWbPage* CPDDocument::ExportCurrentPageToClipboard()
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "Export current page to clipboard");
    const DWORD nPages = GetPageCount();
    CPDWbPage* pPage = GetCurrentPage();
    if (nPages == 0 || nPages == 0xFFFFFFFF || !pPage || pPage == m_pInfoPage || pPage->GetPageNo() == PD_PAGE_INFO)
        return nullptr;
    return pPage;
}

bool CPDDocument::IsThumbnailImageFileExist(wchar_t* lpszName, int)
{
    if (lpszName)
        lpszName[0] = 0;
    return false;
}

bool CPDDocument::GetLargeObjectInfo(DWORD, PDUTF16String&)
{
    return true;
}

bool CPDDocument::GetLargeObjectInfo(int, DWORD&, PDUTF16String&)
{
    return true;
}

bool CPDDocument::SetLargeObjectInfo(DWORD, const PDUTF16String&)
{
    return true;
}

bool CPDDocument::StealDocment(CPDDocument*)
{
    return true;
}

bool CPDDocument::OpenTempFileAsDoc(const wchar_t*)
{
    return true;
}

bool CPDDocument::OpenFileAsInfoDoc(const wchar_t*)
{
    return true;
}

void CPDDocument::HandleUserJoin(DWORD) {}

void CPDDocument::HandleUserLeft(DWORD) {}

void CPDDocument::ReplaceTagText(const wchar_t*, const wchar_t*) {}

void CPDDocument::CalculateObjectRect(CPDIDObject*, tagPDRect*) {}

void CPDDocument::OnWbViewChange(CPDView*) {}

void CPDDocument::OnPageActive(CPDWbPage*) {}

void CPDDocument::OnPageInactive(CPDWbPage*) {}

void CPDDocument::ReplaceInfoItem(uint8_t nItem, const wchar_t* lpszText, uint32_t nCharCount)
{
    if (CPDWbPage* pPage = GetCurrentPage())
        pPage->ReplaceInfoItem(nItem, lpszText, nCharCount, this);
}

unsigned long CPDDocument::GetCurrentViewWnd() const
{
    // The whiteboard view is the application's page view, whose window the
    // application knows.
    CPDView* pView = GetWbView();
    IPDApp* pApp = GetApp();
    return pView && pApp && pApp->GetWbView() == pView ? pApp->GetWbViewWindow() : 0;
}

CFFSpace* CPDDocument::GetFFSpace()
{
    if (!m_pFFSpace) {
        m_pFFSpace = new (std::nothrow) CFFSpace(nullptr);
        if (!m_pFFSpace)
            return nullptr;
        m_pFFSpace->SetDoc(this);
        IntialCacheData();
    }
    return m_pFFSpace;
}

bool CPDDocument::IntialCacheData()
{
    return m_pFFSpace && m_pFFSpace->IntialCacheData();
}

bool CPDDocument::ClearUpCacheData()
{
    if (CPDWbPage* pPage = GetCurrentPage())
        pPage->ClearUpCacheData();
    // The records of unknown objects still in memory go to their file.
    if (CPDUnrecogManager* pManager = GetUnrecogManager())
        pManager->UInitializeSerialize();
    return m_pFFSpace && m_pFFSpace->ClearUpCacheData();
}

uint8_t CPDDocument::HandleCommand(int nCmd, LPARAM lParam)
{
    switch (nCmd) {
    case PD_CMD_NEW_DOCUMENT:
        NewDocument(static_cast<DWORD>(lParam));
        return true;
    case PD_CMD_RESET_DOCUMENT:
        ResetDoc();
        ClearAllPointers();
        return true;
    case PD_CMD_UNDO:
        Undo();
        return true;
    case PD_CMD_REDO:
        Redo();
        return true;
    case PD_CMD_IGNORED_10129:
    case PD_CMD_IGNORED_10313:
    case PD_CMD_IGNORED_10324:
        return true;
    default:
        return false;
    }
}

void CPDDocument::ResetDoc()
{
    if (CPDView* pWbView = GetWbView())
        pWbView->ResetCurrentTool();
}

void CPDDocument::NewDocument(DWORD dwDocID)
{
    m_nCurPagePos = 0;
    m_nFocusPagePos = 0;
    m_nRefreshPage = -1;
    CDvRemoteView* pRemote = GetRemoteView();
    CPDView* pWbView = GetWbView();
    if (!pRemote || !pRemote->IsRecord() || !pWbView) {
        NotifyViews(nullptr, PD_NOTIFY_NEW_DOCUMENT, static_cast<LPARAM>(dwDocID));
    } else {
        // While recording, the page view hears of the document last.
        NotifyViews(pWbView, PD_NOTIFY_NEW_DOCUMENT, static_cast<LPARAM>(dwDocID));
        pWbView->OnDocNotify(PD_NOTIFY_NEW_DOCUMENT, static_cast<LPARAM>(dwDocID));
    }
    if (pRemote && GetDocManager().IsAgendaDoc(1) && (dwDocID & 0xFFFF) == 0 && GetExcludeView())
        pRemote->OnNewDocument(dwDocID);
    SetPathName(L"");
}

void CPDDocument::SetPresenter(uint8_t bPresenter)
{
    m_dvSessionCtrlContext.SetPresenter(bPresenter);
    if (bPresenter)
        m_bEnableAnimation = 1;
}

void CPDDocument::UpdateSessionCtrlInfo()
{
    NotifyViews(nullptr, PD_NOTIFY_SESSION_CTRL, reinterpret_cast<LPARAM>(&m_dvSessionCtrlContext));
}

void CPDDocument::SetRosterState(int32_t lState)
{
    if (lState == m_lRosterState)
        return;
    m_lRosterState = lState;
    if (CDvRemoteView* pRemote = GetRemoteView())
        pRemote->SetRosterState(lState);
}

void CPDDocument::NewInfoPage()
{
    delete m_pInfoPage;
    m_pInfoPage = new (std::nothrow) CPDWbPage(this);
    if (!m_pInfoPage) {
        OXAssert("m_pInfoPage", __FILE__, __LINE__);
        return;
    }
    m_pInfoPage->SetPageNo(PD_PAGE_INFO);
}

bool CPDDocument::IsBackgroundMode() const
{
    IPDApp* pApp = GetApp();
    return pApp && pApp->IsBackgroundMode();
}

int CPDDocument::GetFit() const
{
    IPDApp* pApp = GetApp();
    return pApp ? pApp->GetFit() : 0;
}

void CPDDocument::SetFit(int nFit)
{
    if (IPDApp* pApp = GetApp())
        pApp->SetFit(nFit);
}

bool CPDDocument::ZpSetFrameSize(const tagPDRect* pFrame)
{
    if (!pFrame || (pFrame->left == m_rcZpFrame.left && pFrame->top == m_rcZpFrame.top &&
                    pFrame->right == m_rcZpFrame.right && pFrame->bottom == m_rcZpFrame.bottom))
        return false;
    m_rcZpFrame = *pFrame;
    return true;
}

int CPDDocument::ZpGetProperty(long nPageNo, const wchar_t* lpName, int eOption, void* pValue)
{
    CPDWbPage* pPage = nPageNo < 0 || nPageNo > INT32_MAX ? nullptr : GetPage(int(nPageNo), 0);
    return pPage ? pPage->ZpGetProperty(lpName, eOption, pValue) : 0;
}

int CPDDocument::ZpSetProperty(long nPageNo, const wchar_t* lpName, int eOption, void* pValue)
{
    CPDWbPage* pPage = nPageNo < 0 || nPageNo > INT32_MAX ? nullptr : GetPage(int(nPageNo), 0);
    return pPage ? pPage->ZpSetProperty(lpName, eOption, pValue) : 0;
}

int CPDDocument::HandleSetAppType(int nType)
{
    m_nAppType = nType;
    if (IPDApp* pApp = GetApp())
        pApp->OnCommand(PD_CMD_SET_CMD_SET, static_cast<LPARAM>(nType));
    return 0;
}

void CPDDocument::SetPDDocumentHeader(CPDDocumentHeader* pHeader)
{
    if (pHeader == m_pPDDocumentHeader)
        return;
    delete m_pPDDocumentHeader;
    m_pPDDocumentHeader = pHeader;
}

bool CPDDocument::NewDocumentHeader()
{
    SetPDDocumentHeader(new CPDDocumentHeader);
    return true;
}

DWORD CPDDocument::GetPageCount() const
{
    return m_pPDDocumentHeader ? m_pPDDocumentHeader->GetPageCount() : 0xFFFFFFFF;
}

void CPDDocument::SetPageCount(DWORD nCount)
{
    if (m_pPDDocumentHeader)
        m_pPDDocumentHeader->SetPageCount(nCount);
}

namespace {

CPDView* FindView(const CPDDoc& oDoc, int nType)
{
    for (int i = 0; i < oDoc.GetViewCount(); ++i) {
        CPDView* pView = oDoc.GetView(i);
        if (!pView) {
            OXAssert("pView", __FILE__, __LINE__);
            continue;
        }
        if (pView->GetViewType() == nType)
            return pView;
    }
    return nullptr;
}

}  // namespace

CPDView* CPDDocument::GetWbView() const
{
    return FindView(*this, PD_VIEW_WB);
}

CPDView* CPDDocument::GetSortView() const
{
    return FindView(*this, PD_VIEW_SORT);
}

CDvRemoteView* CPDDocument::GetRemoteView() const
{
    return static_cast<CDvRemoteView*>(FindView(*this, PD_VIEW_REMOTE));
}

DWORD CPDDocument::GetUserId() const
{
    CDvRemoteView* pRemote = GetRemoteView();
    return pRemote ? pRemote->GetUserId() : 0;
}

bool CPDDocument::IsSlideSort() const
{
    IPDApp* pApp = GetApp();
    return pApp && pApp->IsSlideSort();
}

int CPDDocument::OnSetAppType(int nType)
{
    m_nAppType = nType;
    if (m_pPDDocumentHeader)
        m_pPDDocumentHeader->SetDocAppType(static_cast<uint8_t>(nType));
    return 0;
}

IPDPageContext* CPDDocument::GetCurrentPageContext()
{
    return GetCurrentPage();
}

CPDWbPage* CPDDocument::GetCurrentPage()
{
    if (!m_pCurrentPage || m_nCurPagePos == -1) {
        IPDApp* pApp = GetApp();
        if (pApp && pApp->IsInfoDoc(this))
            return m_pInfoPage;
    }
    return m_pCurrentPage;
}

int CPDDocument::GetCurrentPageNo()
{
    if (!m_pCurrentPage || !m_pCurrentPage->GetPDPageHeader())
        return -2;
    return m_pCurrentPage->GetPageNo();
}

bool CPDDocument::IsCurrentPageIsDKXObjectPage() const
{
    const tagPDPageOffsetItem* pItem = GetPageOffsetItem(m_bSynchronize ? m_nCurPagePos : m_nFocusPagePos);
    if (!pItem)
        return false;
    const tagPDURect16& rc = pItem->rtPageFrame;
    return rc.right - rc.left == 1 && rc.bottom - rc.top == 1;
}

bool CPDDocument::SetFitToWindowByFirstPage(bool bUpdate)
{
    const DWORD dwDocID = GetDocID();
    if (dwDocID == PD_QUICKSTART_DOC_ID || dwDocID == PD_INFO_DOC_ID)
        return false;
    CDvRemoteView* pRemote = GetRemoteView();
    if (pRemote && pRemote->IsReplay())
        return false;
    const tagPDPageOffsetItem* pFirst = GetPageOffsetItem(0);
    if (!pFirst)
        return true;
    const tagPDURect16& rc = pFirst->rtPageFrame;
    const int nWidth = rc.right - rc.left;
    const int nHeight = rc.bottom - rc.top;
    const int nMode = nWidth > nHeight ? 1 : 2;
    const bool bChanged = m_ZoomContext.m_lFitToWindow != nMode;
    m_ZoomContext.m_lFitToWindow = nMode;
    IPDApp* pApp = GetApp();
    if (pApp && pApp->GetActiveDoc() == this) {
        pApp->SetFit(nMode);
        if (bChanged && bUpdate)
            pApp->OnCommand(PD_CMD_UPDATE_PAGE_LAYOUT, static_cast<LPARAM>(dwDocID));
    }
    return true;
}

// What the destructor releases of the navigation and animation state, kept
// here so that a document alone does not bring in the page code.
