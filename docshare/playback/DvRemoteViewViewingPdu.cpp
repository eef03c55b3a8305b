// The viewing PDU's actions, each in its handler: the sync end a node
// answers, an attendee's request for the presenter's viewport, and the
// presenter's document, page, fit mode and viewport shown here.
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDRotate.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

namespace {

// X and Y of a viewport, Y first while the page shown is turned sideways; a
// value the PDU does not hold whole stays as it was.
void ReadViewport(CPDMemArchive& ar, int32_t& nX, int32_t& nY)
{
    const int nDegree = PDRotate::GetCurrentPageDegree();
    const bool bSideways = nDegree == 90 || nDegree == 270;
    for (int32_t* pValue : {bSideways ? &nY : &nX, bSideways ? &nX : &nY})
        if (ar.Remaining() >= 4)
            ar >> *pValue;
}

} // namespace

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
    switch (pdu.GetAction()) {
    case PD_VIEWPDU_ACTION_SYNCEND:
        UnlockOutput();
        OnReceiveSyncEnd(dwSenderID);
        LockOutput();
        return;
    case PD_VIEWPDU_ACTION_NEEDSYNC:
        OnNeedSyncReceive(pdu, ar, *pOwn, dwSenderID);
        return;
    default:
        OnViewChangeReceive(pdu, ar, dwSenderID);
        return;
    }
}

void CDvRemoteViewImpl::OnNeedSyncReceive(const CPDViewingPDU& pdu, CPDMemArchive& ar, CPDDocument& own,
                                          uint32_t dwSenderID)
{
    if (!own.IsPresenter()) {
        PDLog::DebugInfo(L"CDvRemoteView::PD_VIEWPDU_ACTION_NEEDSYNC, No-presenter receives "
                         L"PD_VIEWPDU_ACTION_NEEDSYNC");
        return;
    }
    bool bReply = false;
    if (pdu.GetDocumentID() != own.GetDocID() || static_cast<int32_t>(pdu.GetPageID()) != own.m_nCurPagePos) {
        bReply = true;
    } else {
        const auto& zoom = own.m_ZoomContext;
        int32_t nX = 0, nY = 0;
        if (pdu.GetParam() == 2) {
            ReadViewport(ar, nX, nY);
            bReply = !(zoom.m_lFitToWindow == 2 && nX == zoom.m_nOrgX && nY == zoom.m_nOrgY);
        } else if (pdu.GetParam() == 1) {
            bReply = zoom.m_lFitToWindow != 1;
        } else {
            ReadViewport(ar, nX, nY);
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
        PDLog::DebugWarn(L"\"PD_VIEWPDU_ACTION_NEEDSYNC\", can't read rotation degree: EOF.");
    if (!bReply && nDegree != 0xFFFF) {
        const uint16_t nPage = own.GetPageRotationDegreeByPageID(own.m_nCurPagePos);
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
}

void CDvRemoteViewImpl::OnViewChangeReceive(const CPDViewingPDU& pdu, CPDMemArchive& ar, uint32_t dwSenderID)
{
    const DWORD dwDocID = pdu.GetDocumentID();
    const uint32_t nPageID = pdu.GetPageID();
    const uint8_t nAction = pdu.GetAction();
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
        case PD_VIEWPDU_ACTION_FITPAGE:
            m_App.HandleCommand(PD_CMD_FIT_PAGE, 0);
            SyncRotationDegree(ar, pDoc, static_cast<uint16_t>(nPageID));
            break;
        case PD_VIEWPDU_ACTION_FITWIDTH: {
            int32_t nX = 0, nY = 0;
            for (int32_t* pValue : {&nX, &nY})
                if (ar.Remaining() >= 4)
                    ar >> *pValue;
            m_App.HandleCommand(PD_CMD_FIT_WIDTH, 0);
            SyncRotationDegree(ar, pDoc, static_cast<uint16_t>(nPageID));
            pDoc->m_ZoomContext.m_nOrgX = nX;
            pDoc->m_ZoomContext.m_nOrgY = nY;
            pDoc->OnDocZoomContextChanged();
            break;
        }
        case PD_VIEWPDU_ACTION_VIEWPORT: {
            int32_t nX = 0, nY = 0;
            float fZoom = 0;
            ReadViewport(ar, nX, nY);
            if (ar.Remaining() >= 4)
                ar >> fZoom;
            if (pDoc != GetWbDoc()) {
                SendCommand(PD_CMD_SHOW_TAB, static_cast<LPARAM>(m_App.GetDocumentPosition(pDoc) & 0xFFFF));
                m_App.SwitchDocument(dwDocID, 0, 0);
            }
            m_App.HandleCommand(PD_CMD_FREE_ZOOM, 0);
            if (CDvWbViewBase* pView = m_App.GetWbView())
                pView->SetSwitchPage(0);
            SyncRotationDegree(ar, pDoc, static_cast<uint16_t>(nPageID));
            pDoc->SynchronizeViewport(static_cast<int>(nPageID), nX, nY, fZoom);
            break;
        }
        case PD_VIEWPDU_ACTION_FULLSCREEN:
        case PD_VIEWPDU_ACTION_EXITFULLSCREEN: {
            // The presenter's full screen, where this node follows the
            // presenter (the switch to the document is made above).
            if (m_App.IsPracticeExcluded())
                break;
            CPDDocument* pActive = m_App.GetActiveDoc();
            CDvWbViewBase* pView = m_App.GetWbView();
            if (pActive && !m_App.IsInfoDoc(pActive) && pView)
                pView->HandleCommand(nAction == PD_VIEWPDU_ACTION_FULLSCREEN ? PD_CMD_FULL_SCREEN
                                                                             : PD_CMD_EXIT_FULL_SCREEN,
                                     0);
            break;
        }
        default:
            break;
        }
    }
    // A viewport the presenter sent is answered: this node is in sync.
    if (nAction != PD_VIEWPDU_ACTION_FITPAGE && nAction != PD_VIEWPDU_ACTION_FITWIDTH &&
        nAction != PD_VIEWPDU_ACTION_VIEWPORT && nAction != PD_VIEWPDU_ACTION_ZOOM)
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
