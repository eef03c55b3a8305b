// Received PDUs that move the viewer through documents and pages: new,
// closed, switched and renamed documents, page changes, appended and rotated
// pages, zoom and viewport, object tables, imports and the recorded state.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/common/pdcommon/PDUTF16String.h"
#include "docshare/model/PDAnnotationPage.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/common/pdcommon/PDCrypto.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvAdvancePage.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

void TraceLine(const char* lpszLine)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, lpszLine);
}

// Page titles longer than this are not taken.
constexpr uint32_t DV_MAX_PAGE_TITLE = 9999;

struct tagDocPage {
    DWORD dwDocID;
    DWORD dwPageID;
};

bool IsEnabledAndVisible(const CPDDoc& doc)
{
    return doc.IsEnableDoc() && doc.IsVisibleDoc();
}

// The page count of a document with a header; 0 without one.
uint32_t PageCountOf(const CPDDocument& doc)
{
    const DWORD n = doc.GetPageCount();
    return n == 0xFFFFFFFF ? 0 : n;
}

std::wstring DocIdTitle(DWORD dwDocID)
{
    char achTitle[32];
    std::snprintf(achTitle, sizeof(achTitle), " %-x ", dwDocID);
    return std::wstring(achTitle, achTitle + std::strlen(achTitle));
}

bool IsRotatedSideways(CPDDocument& doc)
{
    const uint16_t nDegree = doc.GetPageRotationDegreeByPageID(doc.m_nCurPagePos);
    return nDegree == 90 || nDegree == 270;
}

// X and Y of a viewport, Y first on a page turned sideways.
void ReadViewport(CPDMemArchive& ar, CPDDocument& doc, int32_t& nX, int32_t& nY)
{
    if (ar.Remaining() < 8)
        return;
    if (IsRotatedSideways(doc))
        ar >> nY >> nX;
    else
        ar >> nX >> nY;
}

} // namespace

void CDvRemoteViewImpl::ShowDocument(DWORD dwDocID)
{
    m_App.SetCurrentDocumentByDocID(dwDocID);
    m_App.SwitchDocument(dwDocID, 0, 0);
    m_App.SetCurrentDocumentByDocID(dwDocID);
    SendGlobalCallbackMessage(PD_CB_DOC, PD_CB_DOC_ACTIVE, reinterpret_cast<void*>(uintptr_t(dwDocID)), nullptr);
}

bool CDvRemoteViewImpl::ReadTitle(CPDMemArchive& ar, uint32_t nLength, std::wstring& strTitle)
{
    if (nLength > ar.Remaining()) {
        TraceLine("CDvRemoteView: a title longer than what is left of the PDU, not taken");
        ar.Seek(PDSEEK_END, 0);
        return false;
    }
    std::unique_ptr<unsigned char[]> pBytes(new (std::nothrow) unsigned char[nLength + 1]);
    if (!pBytes)
        return false;
    if (ar.Read(pBytes.get(), nLength) != nLength)
        return false;
    pBytes[nLength] = 0;
    if (CPDCrypto::IsEnabled()) {
        char* pszPlain = nullptr;
        if (!CPDCrypto::DecryptDataToString(pBytes.get(), nLength, pszPlain))
            return false;
        strTitle = PDUTF16String(pszPlain, 65001);
        CPDCrypto::FreeString(pszPlain);
        return true;
    }
    strTitle = PDUTF16String(std::string(reinterpret_cast<const char*>(pBytes.get()), nLength), 65001);
    return true;
}

void CDvRemoteViewImpl::OnApplicationPdu(CPDArchive& ar)
{
    CPDApplicationPDU pdu;
    if (pdu.ReadFromArchive(ar) == PD_PDU_OK)
        m_App.m_AppContext.SetAppType(pdu.GetApplicationCode());
}

bool CDvRemoteViewImpl::OnDocumentPdu(CPDMemArchive& ar, uint32_t dwSenderID)
{
    CPDDocumentPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return false;
    // A node's own document PDUs come back to it: nothing to do.
    if (GetUserId() == dwSenderID)
        return false;
    const DWORD dwDocID = pdu.GetDocumentID();
    switch (pdu.GetAction()) {
    case 1:
        OnNewDocumentReceive(pdu, ar, dwSenderID);
        return true;
    case 2:
        m_App.ClearCurrentDocument(dwDocID, 1);
        break;
    case 3: {
        CPDDocument* pDoc = FindDocument(dwDocID);
        if (!pDoc)
            break;
        if (!IsEnabledAndVisible(*pDoc)) {
            RVN2SynchoFlag(pDoc, pdu);
            break;
        }
        if (m_App.IsPracticeExcluded())
            break;
        CPDDocument* pActive = m_App.GetActiveDoc();
        if (!pActive || pActive->GetDocID() != dwDocID)
            ShowDocument(dwDocID);
        pDoc = FindDocument(dwDocID);
        if (!pDoc)
            break;
        RVN2SynchoFlag(pDoc, pdu);
        if (dwSenderID != m_nServerID && !m_bViewingReceived && pdu.GetParam() != 1)
            pDoc->HandleAnimatingStep(pDoc->m_nFocusPagePos);
        m_App.SetCurrentDocumentByDocID(dwDocID);
        break;
    }
    case 4: {
        std::wstring strTitle;
        if (ReadTitle(ar, pdu.GetParam(), strTitle))
            m_App.RenameTabItem(dwDocID, strTitle.c_str(), 0);
        break;
    }
    default:
        break;
    }
    return false;
}

void CDvRemoteViewImpl::OnNewDocumentReceive(CPDDocumentPDU& pdu, CPDMemArchive& ar, uint32_t dwSenderID)
{
    const DWORD dwDocID = pdu.GetDocumentID();
    if (const uint32_t nAppType = pdu.GetParam() >> 30)
        m_App.m_AppContext.SetAppType(static_cast<int>(nAppType));
    const int32_t nPos = ar.Tell();
    {
        CPDDocumentHeader header;
        // A document without a header that reads is not made: its pages
        // could never be placed.
        if (!header.ReadDocHeaderFromArchive(ar)) {
            TraceLine("CDvRemoteView::OnNewDocumentReceive, the document header does not read, no document made");
            m_bMalformed = true;
            return;
        }
        m_App.m_AppContext.SetAppType(header.GetDocAppType());
        // A course material the sharer announces (its creation time says
        // so) opens from the file handed over before, in place of the
        // download.
        const tagPDTime& t = header.GetTimeCreate();
        const tagPDTime& m = kDvCourseMaterialTime;
        const bool bCourseMaterial = t.Second == m.Second && t.Minute == m.Minute && t.Hour == m.Hour &&
                                     t.Day == m.Day && t.Month == m.Month && t.Year == m.Year;
        if (bCourseMaterial && m_App.OpenCourseMaterialFile(dwDocID, &header)) {
            std::wstring strName;
            uint32_t nLength = 0;
            if (ar.Remaining() >= 4)
                ar >> nLength;
            if (nLength == 0)
                strName = DocIdTitle(dwDocID);
            else if (!ReadTitle(ar, nLength, strName))
                strName.clear();
            if (!strName.empty())
                m_App.RenameTabItem(dwDocID, strName.c_str(), 0);
            if (CPDDocument* pDoc = FindDocument(dwDocID)) {
                RVN2SynchoFlag(pDoc, pdu);
                if (dwSenderID == m_nServerID)
                    pDoc->RvnSetDocHeaderCapturedFlag(false);
            }
            return;
        }
    }
    ar.Seek(PDSEEK_BEGIN, nPos);

    CPDDocument* pDoc = m_App.CreateDocument(static_cast<uint8_t>(pdu.GetParam() & 0xFF), 0);
    if (!pDoc)
        return;
    pDoc->m_bOpenedByMe = 0;
    // Not opened here: nothing of it is loading locally.
    pDoc->SetDocLoadingStatus(4);
    RVN2SynchoFlag(pDoc, pdu);
    if (dwSenderID == m_nServerID)
        pDoc->RvnSetDocHeaderCapturedFlag(false);
    CPDDocumentHeader* pHeader = pDoc->GetPDDocumentHeader();
    if (pHeader) {
        if (CPDCrypto::IsEnabled())
            pHeader->DecryptFromArchive(ar, *pDoc, static_cast<uint8_t>(pdu.GetEncryptionFlag()));
        else
            pHeader->SerializeFromArchive(ar, *pDoc);
    }
    pDoc->SetDocID(dwDocID);

    std::wstring strName;
    uint32_t nLength = 0;
    if (ar.Remaining() >= 4)
        ar >> nLength;
    if (nLength == 0) {
        strName = DocIdTitle(dwDocID);
        pDoc->SetTabTitle(strName.c_str());
    } else if (ReadTitle(ar, nLength, strName)) {
        pDoc->SetTabTitle(strName.c_str());
    }
    pDoc->SetOriginalFileName(PDUTF16String(strName));

    if (m_App.m_bPresenter && pDoc->GetAppType() == 4) {
        m_App.ClearCurrentDocument(dwDocID, 1);
        return;
    }
    const int nFit = pHeader && pHeader->GetDocAppType() == 1 ? 1 : 2;
    m_App.m_nFit = nFit;
    pDoc->m_ZoomContext.m_lFitToWindow = nFit;
    pDoc->OnCommand(PD_CMD_NEW_DOCUMENT, static_cast<LPARAM>(dwDocID));
}

int CDvRemoteViewImpl::OnPagePdu(CPDMemArchive& ar, uint32_t dwSenderID)
{
    CPDPagePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return 0;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return 0;
    switch (pdu.GetAction()) {
    case 8: {
        int32_t nPage = static_cast<int32_t>(pdu.GetPageID());
        const bool bFollow = nPage < 0;
        nPage &= 0x7FFFFFFF;
        const DWORD dwDocID = pDoc->GetDocID();
        // The presenter's page change with bit 31 brings the document along;
        // in a meeting of type 3 not while the attendee's own advance runs
        // on it.
        const CPDAdvancePageDlg* pDlg = m_App.GetAdvancePageDlg();
        const bool bMaySwitch = pDlg && (!m_App.m_bMeetingType3 || !pDlg->GetAttendeeAdvance() ||
                                         m_App.GetAdvanceDoc() != pDoc);
        if (bFollow && bMaySwitch && pDoc != m_App.GetActiveDoc() && IsEnabledAndVisible(*pDoc)) {
            ShowDocument(dwDocID);
            pDoc = FindDocument(dwDocID);
            if (!pDoc)
                return 0;
        }
        if (pDoc == m_App.GetActiveDoc()) {
            const uint32_t nCount = PageCountOf(*pDoc);
            const int nCurrent = pDoc->m_nCurPagePos;
            const int nTarget = static_cast<uint32_t>(nPage) < nCount ? nPage : nCount > 0 ? int(nCount - 1) : 0;
            if (nTarget != nCurrent)
                pDoc->m_nLastSlideViewed = nCurrent;
            pDoc->ChangeCurrentPage(nTarget, bFollow ? 0 : 1);
            if (dwSenderID != m_nServerID && pdu.GetParam() != 1 && !m_bViewingReceived)
                pDoc->HandleAnimatingStep(nPage);
            // A page of its own: the advancing document's countdown starts
            // again with the page's animation.
            if (!bFollow) {
                pDoc->ClearAnimationContext();
                m_App.StartAutoAnimation(pDoc, 0, 1);
            }
        } else {
            pDoc->ChangeCurrentPageInBackground(static_cast<uint32_t>(nPage) & 0xFFFF);
        }
        RVN2SynchoFlag(pDoc, pdu);
        return 0;
    }
    case 1:
    case 2:
        return OnAppendPage(pdu, *pDoc, ar, dwSenderID, pdu.GetAction() == 2);
    case 11: {
        const int nPage = static_cast<int>(pdu.GetPageID());
        pDoc->PushPageRotationToUndoStack(nPage, PageRotationOf(*pDoc, nPage));
        pDoc->SetPageRotationDegreeByPageID(nPage, static_cast<int>(pdu.GetParam()));
        return 0;
    }
    default:
        return 0;
    }
}

int CDvRemoteViewImpl::OnAppendPage(CPDPagePDU& pdu, CPDDocument& doc, CPDMemArchive& ar, uint32_t dwSenderID,
                                    bool bBlank)
{
    const DWORD dwDocID = doc.GetDocID();
    if (!bBlank && m_App.IsPreDownloadDoc(dwDocID))
        return 0;
    std::unique_ptr<CPDWbPageHeader> pHeader(new (std::nothrow) CPDWbPageHeader);
    if (!pHeader)
        return 0;
    const bool bRead = CPDCrypto::IsEnabled()
                           ? pHeader->DecryptFromArchive(ar, doc, 1, static_cast<uint8_t>(pdu.GetEncryptionFlag()))
                           : pHeader->SerializeFromArchive(ar, doc, 1);
    if (!bRead) {
        TraceLine(bBlank ? "Read page header error or page header data error when receive PD_PAGEPDU_ACTION_APPENDBLANK"
                         : "Read page header error or page header data error when receive PD_PAGEPDU_ACTION_APPEND");
        return -1;
    }
    const uint16_t nPageNo = pHeader->GetPageNo();
    pHeader->SetNextPageOffset(-1);
    if (doc.IsPresentation())
        doc.SetDestSlideStatus(nPageNo, (pHeader->GetPageTransition().AdvanceMode & 0x10) ? 0 : 1);
    if (ar.Remaining() >= 4) {
        uint32_t nLength = 0;
        ar >> nLength;
        std::wstring strTitle;
        if (nLength >= 1 && nLength <= DV_MAX_PAGE_TITLE && ReadTitle(ar, nLength, strTitle))
            doc.AddPageTitle(nPageNo, strTitle.c_str());
    }
    uint32_t dwEntityID = 0;
    if (!bBlank && ar.Remaining() >= 4)
        ar >> dwEntityID;
    // A course material opened in place of the download counts its blank
    // pages also when the server sends them.
    if (dwSenderID != m_nServerID || (bBlank && (doc.m_dwCourseMaterial & DV_COURSE_COUNT_PAGES)))
        doc.SetPageCount(PageCountOf(doc) + 1);
    CPDWbPageHeader* pKept = pHeader.get();
    if (!doc.IsPageDataBlockExist(nPageNo, dwEntityID)) {
        auto* pItem = new (std::nothrow) tagPDPageOffsetItem;
        if (pItem) {
            pItem->pPageHeader = pHeader.release();
            pItem->dwEntityID = dwEntityID;
            pItem->bReady = bBlank ? 1 : 0;
            pItem->nPageNo = nPageNo;
            pItem->rtPageFrame = pItem->pPageHeader->GetPageFrame();
            pItem->dwPageOffset = -1;
            doc.AddPageOffsetItem(pItem);
        }
    }
    RVN2SynchoFlag(&doc, pdu);
    if (dwSenderID == m_nServerID)
        doc.RvnSetPageCapturedFlag(nPageNo, false);
    if (auto* pAnnotations = new (std::nothrow) CPDAnnotationPage(&doc, nPageNo)) {
        if (!doc.AddAnnotationPage(pAnnotations))
            delete pAnnotations;
    }
    tagDocPage page = {dwDocID, pdu.GetPageID()};
    if (bBlank) {
        doc.NotifyViews(this, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(&page));
        StoreBlankPage(doc, pKept, nPageNo);
        doc.NotifyViews(nullptr, PD_NOTIFY_PAGE_READY, static_cast<LPARAM>(nPageNo));
        doc.GetRuntimeFont().FFSetupFont();
        doc.GetRuntimeFont().DeletePfr();
        return 0;
    }
    if (auto* pBlock = new (std::nothrow) CPDDataBlock) {
        pBlock->SetID(dwEntityID);
        RequestDataBlock(pBlock);
        if (!IsPlayingMode())
            Crack(0);
    }
    doc.NotifyViews(this, PD_NOTIFY_NEW_PAGE, reinterpret_cast<LPARAM>(&page));
    return 0;
}

void CDvRemoteViewImpl::OnViewingPdu(CPDMemArchive& ar, uint32_t dwSenderID)
{
    auto* pOwn = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!pOwn) {
        OXAssert("pDoc", __FILE__, __LINE__);
        return;
    }
    m_bViewingReceived = 1;
    CPDViewingPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    const DWORD dwDocID = pdu.GetDocumentID();
    const uint32_t nPageID = pdu.GetPageID();
    const uint8_t nAction = pdu.GetAction();

    if (nAction == 10) {
        UnlockOutput();
        OnReceiveSyncEnd(dwSenderID);
        LockOutput();
        return;
    }
    if (nAction == 9) {
        if (!pOwn->IsPresenter()) {
            TraceLine("CDvRemoteView::PD_VIEWPDU_ACTION_NEEDSYNC, No-presenter receives PD_VIEWPDU_ACTION_NEEDSYNC");
            return;
        }
        bool bReply = false;
        if (dwDocID != pOwn->GetDocID() || static_cast<int32_t>(nPageID) != pOwn->m_nCurPagePos) {
            bReply = true;
        } else {
            const auto& zoom = pOwn->m_ZoomContext;
            int32_t nX = 0, nY = 0;
            if (pdu.GetParam() == 2) {
                ReadViewport(ar, *pOwn, nX, nY);
                bReply = !(zoom.m_lFitToWindow == 2 && nX == zoom.m_nOrgX && nY == zoom.m_nOrgY);
            } else if (pdu.GetParam() == 1) {
                bReply = zoom.m_lFitToWindow != 1;
            } else {
                ReadViewport(ar, *pOwn, nX, nY);
                float fZoom = 0;
                if (ar.Remaining() >= 4)
                    ar >> fZoom;
                bReply = !(zoom.m_lFitToWindow == 0 && nX == zoom.m_nOrgX && nY == zoom.m_nOrgY &&
                           double(fZoom) == zoom.m_zoomFactor);
            }
        }
        uint16_t nDegree = 0xFFFF;
        if (ar.Remaining() >= 2)
            ar >> nDegree;
        else
            TraceLine("\"PD_VIEWPDU_ACTION_NEEDSYNC\", can't read rotation degree: EOF.");
        if (!bReply && nDegree != 0xFFFF) {
            const uint16_t nPage = pOwn->GetPageRotationDegreeByPageID(pOwn->m_nCurPagePos);
            if (nPage != 0xFFFF && nPage != nDegree)
                bReply = true;
        }
        UnlockOutput();
        if (bReply) {
            m_dwViewingParam = dwSenderID;
            SendCommand(PD_CMD_SYNC_VIEWPORT, 1);
            m_dwViewingParam = 0;
        } else {
            OnSendSyncEnd(dwSenderID);
        }
        LockOutput();
        return;
    }

    CPDDocument* pDoc = FindDocument(dwDocID);
    if (pDoc) {
        const bool bExcluded = m_App.IsPracticeExcluded();
        if (pDoc != m_App.GetActiveDoc() && IsEnabledAndVisible(*pDoc) && !bExcluded) {
            m_App.SetCurrentDocumentByDocID(dwDocID);
            SendCommand(PD_CMD_SHOW_TAB, static_cast<LPARAM>(m_App.GetDocumentPosition(pDoc) & 0xFFFF));
            m_App.SwitchDocument(dwDocID, 0, 0);
            m_App.SetCurrentDocumentByDocID(dwDocID);
            pDoc = FindDocument(dwDocID);
        }
    }
    if (pDoc && !m_App.IsInfoDoc(pDoc)) {
        const uint32_t nCount = PageCountOf(*pDoc);
        const int nCurrent = pDoc->m_nCurPagePos;
        if (nPageID < nCount) {
            if (static_cast<int>(nPageID) != nCurrent) {
                pDoc->m_nLastSlideViewed = nCurrent;
                pDoc->ChangeCurrentPage(static_cast<int>(nPageID), 0);
            }
        } else {
            const int nTarget = nCount > 0 ? static_cast<int>(nCount - 1) : 0;
            if (nTarget != nCurrent)
                pDoc->m_nLastSlideViewed = nCurrent;
            pDoc->ChangeCurrentPage(nTarget, 0);
        }
    }
    if (pDoc) {
        switch (nAction) {
        case 4:
            m_App.HandleCommand(PD_CMD_FIT_PAGE, 0);
            SyncRotationDegree(ar, pDoc, static_cast<uint16_t>(nPageID));
            break;
        case 5: {
            int32_t nX = 0, nY = 0;
            if (ar.Remaining() >= 8)
                ar >> nX >> nY;
            m_App.HandleCommand(PD_CMD_FIT_WIDTH, 0);
            SyncRotationDegree(ar, pDoc, static_cast<uint16_t>(nPageID));
            pDoc->m_ZoomContext.m_nOrgX = nX;
            pDoc->m_ZoomContext.m_nOrgY = nY;
            pDoc->OnDocZoomContextChanged();
            break;
        }
        case 7: {
            int32_t nX = 0, nY = 0;
            float fZoom = 0;
            ReadViewport(ar, *pDoc, nX, nY);
            if (ar.Remaining() >= 4)
                ar >> fZoom;
            if (pDoc != GetWbDoc()) {
                SendCommand(PD_CMD_SHOW_TAB, static_cast<LPARAM>(m_App.GetDocumentPosition(pDoc) & 0xFFFF));
                m_App.SwitchDocument(dwDocID, 0, 0);
            }
            m_App.HandleCommand(PD_CMD_FREE_ZOOM, 0);
            SyncRotationDegree(ar, pDoc, static_cast<uint16_t>(nPageID));
            pDoc->SynchronizeViewport(static_cast<int>(nPageID), nX, nY, fZoom);
            break;
        }
        default:
            break;
        }
    }
    if (nAction != 4 && nAction != 5 && nAction != 7 && nAction != 8)
        return;
    UnlockOutput();
    if (m_bWaitSyncEnd && pdu.GetParam() == GetUserId()) {
        OnReceiveSyncEnd(dwSenderID);
        m_bWaitSyncEnd = 0;
    } else {
        OnSendSyncEnd(dwSenderID);
    }
    LockOutput();
}

void CDvRemoteViewImpl::OnObjectTablePdu(CPDArchive& ar)
{
    CPDObjectTablePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    std::vector<CPDDataBlock*> aBlocks;
    for (uint16_t i = 0; i < pdu.GetObjectTableNum() && ar.Remaining() >= 6; ++i) {
        uint16_t nTableID = 0;
        uint32_t dwEntityID = 0;
        ar >> nTableID >> dwEntityID;
        if (pDoc->IsSharingObjectTableDataBlockExist(nTableID, dwEntityID))
            continue;
        auto* pItem = new (std::nothrow) tagPDSharingObjectTableDataBlockItem;
        if (!pItem)
            break;
        pItem->nObjectTableID = nTableID;
        pItem->dwEntityID = dwEntityID;
        pItem->bReady = 0;
        if (!pDoc->AddSharingObjectTableDataBlockItem(pItem)) {
            delete pItem;
            continue;
        }
        if (auto* pBlock = new (std::nothrow) CPDDataBlock) {
            pBlock->SetID(dwEntityID);
            aBlocks.push_back(pBlock);
        }
    }
    if (aBlocks.empty())
        return;
    RequestDataBlocksFromRemote(aBlocks);
    // Blocks the queue did not take (they hold data already) stay ours.
    for (CPDDataBlock* pBlock : aBlocks)
        delete pBlock;
    Crack(0);
}

void CDvRemoteViewImpl::OnEndImportFilePdu(CPDArchive& ar)
{
    CPDEndImportFilePdu pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocID());
    if (!pDoc)
        return;
    const CPDDocumentHeader* pHeader = pDoc->GetPDDocumentHeader();
    // Page numbers are 16 bits: a count beyond them asks for each page once.
    const uint32_t nCount = pHeader ? std::min<uint32_t>(pHeader->GetPageCount(), 0x10000) : 0;
    for (uint32_t p = 0; p < nCount; ++p) {
        if (!pDoc->IsPageOffsetItemExist(static_cast<int>(p)))
            RequestPageDataFromServer(static_cast<uint16_t>(p), pdu.GetDocID(), GetUserId());
    }
    pDoc->m_bImporting = 0;
}

void CDvRemoteViewImpl::OnAdvancePagePdu(CPDArchive& ar)
{
    CPDAdvancePagePDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocID());
    if (pDoc)
        RVN2SynchoFlag(pDoc, pdu.GetRVNFlag(), 0, 0, 0);
    // The presenter's pages turn by themselves: the attendee's countdown
    // shows for a document it sees; anything else ends it, also a stop
    // naming no document.
    CPDAdvancePageDlg* pDlg = m_App.GetAdvancePageDlg();
    if (pdu.GetAction() == 1 && pDoc && pDoc->GetDocManager().IsVisible()) {
        // The switch to the document a practice session makes ends any
        // countdown first: the attendee's is marked after it.
        m_App.SetAdvanceDocByID(pdu.GetDocID());
        if (pDlg)
            pDlg->SetAttendeeAdvance(1);
        m_App.SendAdvancePageInfo(DV_ADVANCE_ATTENDEE_START, pdu.GetParam(), pdu.GetSpareTime());
        return;
    }
    if (pDlg)
        pDlg->SetAttendeeAdvance(0);
    m_App.SetAdvanceDoc(nullptr);
    m_App.SendAdvancePageInfo(DV_ADVANCE_STOP, 0, 0);
}

void CDvRemoteViewImpl::OnRvnInfoPdu(CPDArchive& ar)
{
    CPDRvnInfo pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    const tagPDRvnInfo& info = pdu.GetPDRvnInfoStru();
    const uint16_t nFlag = static_cast<uint16_t>(info.nFlag);
    if (info.nType == E_RVN_INFO_TYPE_START) {
        m_RvnRecord.m_nStartDocID = info.nDocID;
        if (nFlag) {
            if (info.nDocID == 0xFFFFFFFF)
                return;
            if (CPDDocument* pDoc = FindDocument(info.nDocID))
                RVN2SynchoFlag(pDoc, nFlag, info.nPageID, info.nParam0, info.nParam1);
        }
        m_aCachedPDUs.clear();
    } else if (info.nType == E_RVN_INFO_TYPE_RECORD || info.nType == E_RVN_INFO_TYPE_RECORD_PAFE) {
        if (nFlag && info.nDocID != 0xFFFFFFFF) {
            if (CPDDocument* pDoc = FindDocument(info.nDocID))
                RVN2SynchoFlag(pDoc, nFlag, info.nPageID, info.nParam0, info.nParam1);
        }
    }
}
