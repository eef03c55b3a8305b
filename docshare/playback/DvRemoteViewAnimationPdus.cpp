// Received animation PDUs: the steps and states of a page's animation the
// presenter sends (animation-event PDU, one branch per action), and the
// animation events of a page's timeline (anim-event PDU).
#include "docshare/playback/DvRemoteViewImpl.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/playback/PDPdus.h"
#include "docshare/viewer/DvApp.h"

namespace {

// Marks an animating item that names no shape group; such an item is dropped.
constexpr DWORD kNoShapeGroup = 0xFFFFFFFF;

} // namespace

// The branches are tried in order and the first match ends the work. Resetting a page and showing
// all its shapes come ahead of the check for a current view, so they run for a document that has
// none.
void CDvRemoteViewImpl::OnAnimationEventPdu(CPDArchive& ar, uint32_t dwSenderID)
{
    CPDAnimationEventPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    if (!pDoc)
        return;
    const uint8_t a = pdu.GetAction();
    const uint32_t p = pdu.GetPageID(), g = pdu.GetShapeGroupID(), q = pdu.GetParam(), q1 = pdu.GetParam1();
    if (a == PD_ANIMPDU_ACTION_RESETPAGE) {
        pDoc->SetAnimatingStatus(int(p), g, int32_t(q));
        pDoc->SetAnimatingItem(int(p), g, q, PD_ANIMPDU_ACTION_NEXTGROUP, 0, 1);
        pDoc->DeleteAnimatingItem(int(p & 0xFFFF), 1, 0);
        return;
    }
    if (a == PD_ANIMPDU_ACTION_SHOWALLSHAPES) {
        ShowAllShapesOfPage(*pDoc, int(p));
        return;
    }
    CPDView* pCurrent = pDoc->GetCurrentView();
    if (!pCurrent)
        return;
    // The page view plays every other action on the page it shows.
    if (int(p) == pDoc->m_nCurPagePos && a != PD_ANIMPDU_ACTION_NEXTGROUP && a != PD_ANIMPDU_ACTION_TIMERSTEP &&
        a != PD_ANIMPDU_ACTION_ANIMATINGITEM && a != PD_ANIMPDU_ACTION_PAGESTEP) {
        // The current view is the document's page view; the application's
        // page view plays the action should it ever be another kind.
        CDvWbViewBase* pView = CDvApp::AsWbView(pCurrent);
        if (!pView)
            pView = m_App.GetWbView();
        // The view's answer is passed to the document as 1 or 0, and having no view at all counts
        // as 0.
        const int r = pView ? pView->OnAnimationAction(a, g, q) : 0;
        pDoc->HandleAnimationPDU(int(p), g, q, a, r ? 1 : 0, 1);
        return;
    }
    // From the server this action is handed on as action 5. From any other sender it reaches the
    // switch, which only records the animating item.
    if (dwSenderID == m_nServerID && a == PD_ANIMPDU_ACTION_NEXTGROUP) {
        pDoc->HandleAnimationPDU(int(p), g, q, 5, 0, 1);
        return;
    }
    // Other actions get here only for a page that is not the current one, and the default drops
    // them.
    switch (a) {
    case PD_ANIMPDU_ACTION_ANIMATINGITEM: {
        if (g == kNoShapeGroup)
            return;
        // The document frees its items with PDFreeMem.
        auto* pItem = static_cast<tagPDAnimatingItem*>(PDAllocMem0(sizeof(tagPDAnimatingItem)));
        if (!pItem)
            return;
        pItem->bUsedFlag = 0;
        pItem->nPageNo = p;
        pItem->dwAnimatingShapeGroupID = g;
        // Only the low byte is the step: 0x0103 gives step 3.
        pItem->nAnimatingStep = q & 0xFF;
        pItem->nAction = uint8_t(q1);
        // The second parameter is compared in full, though only its low byte was stored as the
        // action above.
        pItem->bIsClient = q1 != PD_ANIMPDU_ACTION_ANIMATINGITEM ? 1 : 0;
        // Once added, the item belongs to the document; a refused one is still ours to free.
        if (!pDoc->AddAnimatingItem(pItem))
            PDFreeMem(pItem);
        break;
    }
    case PD_ANIMPDU_ACTION_PAGESTEP:
        if (q1 == PD_ANIMPDU_ACTION_PAGESTEP) {
            // The status is saved while the items still exist, as the next call clears them.
            pDoc->SaveCurrentPageAnimatingStatus(int(p));
            pDoc->ClearAllAnimatingItems();
        } else if (!pDoc->IsUsedAnimationSetp(int(p))) {
            pDoc->HandleAnimatingStep(int(p));
        }
        m_bViewingReceived = 0;
        break;
    case PD_ANIMPDU_ACTION_NEXTGROUP:
    case PD_ANIMPDU_ACTION_TIMERSTEP:
        pDoc->SetAnimatingItem(int(p), g, q, a, 1, 0);
        break;
    default:
        break;
    }
}

void CDvRemoteViewImpl::OnAnimEventReceive(CPDMemArchive& ar, uint8_t bFromServer)
{
    CPDAnimEventPDU pdu;
    if (pdu.ReadFromArchive(ar) != PD_PDU_OK)
        return;
    CPDDocument* pDoc = FindDocument(pdu.GetDocumentID());
    // Page numbers count from zero: a document of 10 pages accepts 0 to 9.
    if (!pDoc || pdu.GetPageID() >= pDoc->GetPageCount())
        return;
    pDoc->OnAnimEventReceive(static_cast<int>(pdu.GetPageID()), pdu.GetAction(), pdu.GetAnimContext(),
                             static_cast<LPARAM>(pdu.GetParam()), bFromServer);
}

void CDvRemoteViewImpl::ShowAllShapesOfPage(CPDDocument& doc, int nPageNo)
{
    // A page that cannot be loaded is passed over silently.
    if (CPDWbPage* pPage = doc.LoadPage(nPageNo, 0))
        pPage->ShowAllShape(doc.GetCurrentView());
}
