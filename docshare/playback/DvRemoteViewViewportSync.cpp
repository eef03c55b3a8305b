// The presenter's view for the others: full screen entered and left, and the
// viewport synchronisation handshake (the presenter's viewport sent and the
// sync ends awaited, an attendee's request, the sync end sent and received).
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDRotate.h"
#include "docshare/playback/DvSendPdu.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"
#include "docshare/viewer/DvCallback.h"
#include "docshare/viewer/DvWbView.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int APP_PRESENTATION = 1;

// Behind a viewport PDU: what its action carries of the viewport, then the
// page's rotation.
bool WriteViewport(CPDMemArchive& ar, bool bOrigin, bool bZoom, const tagNS_SYNCVIEWPORT& rec, int32_t x, int32_t y,
                   uint16_t nDegree)
{
    if (bOrigin)
        ar << x << y;
    if (bZoom)
        ar << static_cast<float>(rec.zoomFactor);
    ar << nDegree;
    return true;
}

} // namespace

void CDvRemoteViewImpl::SendFullScreen(uint8_t nAction)
{
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!m_bNotifyAttendeeViewMode || !pDoc || !pDoc->IsPresenter())
        return;
    CPDViewingPDU pdu;
    pdu.SetAction(nAction);
    pdu.SetDocumentID(pDoc->GetDocID());
    const int nPageNo = pDoc->GetCurrentPageNo();
    pdu.SetPageID(static_cast<uint32_t>(nPageNo == -2 ? pDoc->m_nCurPagePos : nPageNo));
    const DvRecordAs as = DvRecordOf(DV_EV_DATA, 0xFFFFFFFF, 0xFFFFFFFF);
    DvSendAndRecord(*this, pdu, 2, 0, &as);
}

void CDvRemoteViewImpl::OnFullScreen()
{
    SendFullScreen(PD_VIEWPDU_ACTION_FULLSCREEN);
}

void CDvRemoteViewImpl::OnExitFullScreen()
{
    if (m_pArmEngine)
        SendFullScreen(PD_VIEWPDU_ACTION_EXITFULLSCREEN);
}

void CDvRemoteViewImpl::OnSyncViewport(long lParam)
{
    const auto* pRec = reinterpret_cast<const tagNS_SYNCVIEWPORT*>(lParam);
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    if (!pRec || !m_pArmEngine || !pDoc)
        return;
    int32_t x = pRec->nOrgX, y = pRec->nOrgY;
    const int nShown = PDRotate::GetCurrentPageDegree();
    if (nShown == 90 || nShown == 270)
        std::swap(x, y);
    const uint8_t nAction = pRec->lFitToWindow == 1   ? PD_VIEWPDU_ACTION_FITPAGE
                            : pRec->lFitToWindow == 2 ? PD_VIEWPDU_ACTION_FITWIDTH
                                                      : PD_VIEWPDU_ACTION_VIEWPORT;
    const DWORD dwDocID = pDoc->GetDocID();
    const uint32_t dwPageID = static_cast<uint32_t>(pRec->nPagePos);
    const uint16_t nDegree = pDoc->GetPageRotationDegreeByPageID(pRec->nPagePos);
    CPDViewingPDU pdu;
    pdu.SetAction(nAction);
    pdu.SetPageID(dwPageID);
    pdu.SetDocumentID(dwDocID);
    pdu.SetParam(m_dwViewingParam);
    CPDMemArchive ar;
    if (!DvEncodePdu(pdu, ar, [&](CPDMemArchive& a) {
            return WriteViewport(a, nAction != PD_VIEWPDU_ACTION_FITPAGE, nAction == PD_VIEWPDU_ACTION_VIEWPORT, *pRec, x, y, nDegree);
        }))
        return;
    // Everybody: the button waits for every other user's sync end.
    if (m_dwViewingParam == 0) {
        // A list still awaited from an earlier synchronisation is asserted
        // and started again.
        BackupCurrentUserIDList();
        if (!m_aSyncEndUser.empty()) {
            SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, reinterpret_cast<void*>(uintptr_t(PD_BUT_SYNC)),
                                      reinterpret_cast<void*>(uintptr_t(2)));
            m_bWaitSyncEnd = 1;
        }
    }
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, m_dwViewingParam, 1);
    DvRecordBytes(*this, ar, PD_PDU_TYPE_VIEW, DvRecordOf(DV_EV_DATA, dwDocID, dwPageID), 2, m_dwViewingParam);
    // A presentation's animation state goes along.
    CPDDocument* pActive = m_App.GetActiveDoc();
    if (pActive && pActive->IsPresenter() && pActive->GetAppType() == APP_PRESENTATION) {
        pActive->SendSyncFlageToServer();
        pActive->SyncCurrentAnimationStausToRemote();
        pActive->SendSyncCurrentPduToRemote();
        pActive->SyncCurrentXPAnimationToRemote();
    }
    if (IsRecording()) {
        RVN2OnSwitchDocument(dwDocID, 0, 0);
        RVN2OnSwitchPage(dwDocID, dwPageID, 0, 0);
        DvRemoteViewTrace("CDvRemoteView::OnSyncViewport, doc id=%d, PageId=%d", int(dwDocID), int(dwPageID));
    }
}

void CDvRemoteViewImpl::OnNeedSyncViewport(long lParam)
{
    const auto* pRec = reinterpret_cast<const tagNS_SYNCVIEWPORT*>(lParam);
    if (!pRec || !m_pArmEngine)
        return;
    auto* pDoc = dynamic_cast<CPDDocument*>(GetWbDoc());
    CPDViewingPDU pdu;
    pdu.SetAction(PD_VIEWPDU_ACTION_NEEDSYNC);
    pdu.SetDocumentID(pDoc ? pDoc->GetDocID() : 0);
    pdu.SetPageID(static_cast<uint32_t>(pRec->nPagePos));
    pdu.SetParam(static_cast<uint32_t>(pRec->lFitToWindow));
    const uint16_t nDegree = pDoc ? pDoc->GetPageRotationDegreeByPageID(pRec->nPagePos) : 0xFFFF;
    CPDMemArchive ar;
    const bool bOrigin = pRec->lFitToWindow == 2 || pRec->lFitToWindow == 0;
    if (!DvEncodePdu(pdu, ar, [&](CPDMemArchive& a) {
            return WriteViewport(a, bOrigin, pRec->lFitToWindow == 0, *pRec, pRec->nOrgX, pRec->nOrgY, nDegree);
        }))
        return;
    SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, reinterpret_cast<void*>(uintptr_t(PD_BUT_SYNC)),
                              reinterpret_cast<void*>(uintptr_t(2)));
    m_bWaitSyncEnd = 1;
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, m_nPresenterID, 1);
}

void CDvRemoteViewImpl::OnSendSyncEnd(uint32_t dwToUser)
{
    if (!m_pArmEngine)
        return;
    CPDViewingPDU pdu;
    pdu.SetAction(PD_VIEWPDU_ACTION_SYNCEND);
    CPDDoc* pMaster = GetMasterDoc();
    auto* pDoc = dynamic_cast<CPDDocument*>(pMaster);
    pdu.SetDocumentID(pMaster ? pMaster->GetDocID() : 0);
    pdu.SetPageID(pDoc ? static_cast<uint32_t>(pDoc->m_nCurPagePos) : 0);
    pdu.SetParam(GetUserId());
    CPDMemArchive ar;
    if (!pdu.SerializeToArchive(ar, nullptr, 3))
        return;
    SendPdu(ar.GetBuffer(), static_cast<uint32_t>(ar.Tell()), 2, dwToUser ? dwToUser : m_nPresenterID, 1);
}

void CDvRemoteViewImpl::OnReceiveSyncEnd(uint32_t dwUserID)
{
    CPDDocument* pDoc = m_App.GetActiveDoc();
    if (!pDoc)
        return;
    if (pDoc->IsPresenter()) {
        auto it = std::find(m_aSyncEndUser.begin(), m_aSyncEndUser.end(), dwUserID);
        if (it != m_aSyncEndUser.end())
            m_aSyncEndUser.erase(it);
        if (!m_aSyncEndUser.empty())
            return;
    }
    SendGlobalCallbackMessage(PD_CB_VIEW, PD_CB_VIEW_BUT_STATE, reinterpret_cast<void*>(uintptr_t(PD_BUT_SYNC)),
                              reinterpret_cast<void*>(uintptr_t(3)));
    m_bWaitSyncEnd = 0;
}
