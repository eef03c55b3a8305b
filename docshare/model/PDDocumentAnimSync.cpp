// What a document tells the others of its pages' animations: a step of a
// page, an animation event of its timeline, and, for a presenter's viewport
// synchronisation, the animation states and contexts it keeps.
#include "docshare/model/PDDocument.h"

#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/DvRemoteView.h"

#include <memory>
#include <vector>

namespace {

void SendSyncFlag(CPDDocument& doc, uint32_t nParam1)
{
    CDvRemoteView* pRemote = doc.GetRemoteView();
    if (!pRemote)
        return;
    const tagPDAnimationEventPDU rec = {PD_ANIMPDU_ACTION_PAGESTEP, uint32_t(doc.m_nCurPagePos), doc.GetDocID(),
                                        0xFFFFFFFF, 0, nParam1};
    pRemote->SendAnimationEventPdu(rec);
}

} // namespace

void CPDDocument::SendAnimatingCommand(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction)
{
    tagPDAnimationEventPDU pdu = {nAction, uint32_t(nPageNo), GetDocID(), dwGroupID, nStep, 0};
    NotifyViews(nullptr, PD_NOTIFY_ANIMATION_ACTION, reinterpret_cast<LPARAM>(&pdu));
}

void CPDDocument::OnAnimEventSend(int nPageNo, uint8_t nEvent, const CPDAnimContext* pContext, uint32_t nParam)
{
    // The views hear the PDU itself; without a network view none is made.
    CDvRemoteView* pRemote = GetRemoteView();
    std::unique_ptr<CPDObject> pPdu(
        pRemote ? pRemote->MakeAnimEventPdu(nEvent, uint32_t(nPageNo), GetDocID(), nParam, pContext) : nullptr);
    if (pPdu)
        NotifyViews(nullptr, PD_NOTIFY_ANIM_EVENT, reinterpret_cast<LPARAM>(pPdu.get()));
}

void CPDDocument::SyncCurrentXPAnimationToRemote()
{
    CDvRemoteView* pRemote = GetRemoteView();
    if (!pRemote || !m_bIsSync)
        return;
    // Sending may store contexts; the ones there now are sent.
    const std::vector<CPDAnimContext*> aContexts = m_aAnimContexts;
    for (CPDAnimContext* pContext : aContexts) {
        const int nPageNo = pContext->GetPageNo();
        OnAnimEventSend(nPageNo, PD_ANIM_EVENT_REPLAY, pContext, 1);
        pRemote->OnAnimEventSendToServer(GetDocID(), nPageNo, PD_ANIM_EVENT_TO_SERVER, pContext, 0);
    }
}

void CPDDocument::SyncCurrentAnimationStausToRemote()
{
    CDvRemoteView* pRemote = GetRemoteView();
    if (!pRemote || !m_bIsSync)
        return;
    for (const tagPDAnimatingItem* pItem : m_aAnimatingItem) {
        if (!pItem)
            continue;
        const tagPDAnimationEventPDU rec = {PD_ANIMPDU_ACTION_ANIMATINGITEM,
                                            pItem->nPageNo,
                                            GetDocID(),
                                            pItem->dwAnimatingShapeGroupID,
                                            pItem->nAnimatingStep,
                                            pItem->bIsClient ? uint32_t(pItem->nAction)
                                                              : uint32_t(PD_ANIMPDU_ACTION_ANIMATINGITEM)};
        pRemote->SendAnimationEventPdu(rec);
    }
}

void CPDDocument::SendSyncFlageToServer()
{
    SendSyncFlag(*this, PD_ANIMPDU_ACTION_PAGESTEP);
}

void CPDDocument::SendSyncCurrentPduToRemote()
{
    SendSyncFlag(*this, 0);
}
