// The animation state of a document meeting its pages: replaying what
// arrived for a page when it is shown, preparing the next page's context,
// and the focus page's automatic animation.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/DvRemoteView.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/object/PDView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// All ones in an item's step field means that it carries no step, so HandleAnimatingStep has
// nothing to play for it.
constexpr uint32_t kNoStep = 0xFFFFFFFF;

}  // namespace

// Prepares a clean start for the page after the focus page, wrapping to the first page at the end:
// with 5 pages and the focus on 4, nNext becomes 5 and then 0.
void CPDDocument::ClearAnimationContext()
{
    const int nPages = int(GetPageCount());
    int nNext = m_nFocusPagePos + 1;
    if (nNext >= nPages)
        nNext = 0;
    CPDWbPage* pFocus = GetFocusPage();
    // The focus page's timeline, not the next page's, decides which record is reset. With a
    // timeline, a null context makes SetAnimContext store a fresh one in place of the old; without
    // one, the page's status goes back to group 0, step 0.
    if (pFocus && pFocus->m_pCPDTimeLine)
        SetAnimContext(nullptr, nNext);
    else
        SetAnimatingStatus(nNext, 0, 0);
}

void CPDDocument::HandleAnimatingStep(int nPageNo)
{
    // A negative number is turned away here and never reaches GetPage.
    CPDWbPage* pPage = nPageNo < 0 ? nullptr : GetPage(nPageNo, 0);
    if (!pPage) {
        char achLine[80];
        std::snprintf(achLine, sizeof(achLine), "CPDDocument: animation steps for page %d ignored", nPageNo);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        return;
    }
    // This side's steps not yet replayed, applied in their order; applying
    // one may record new items, so the list is walked on a copy.
    std::vector<tagPDAnimatingItem> aSteps;
    for (const tagPDAnimatingItem* p : m_aAnimatingItem)
        if (p && p->nPageNo == uint32_t(nPageNo) && p->bIsClient && !p->bUsedFlag && p->nAnimatingStep != kNoStep)
            aSteps.push_back(*p);
    bool bApplied = false;
    for (const tagPDAnimatingItem& item : aSteps) {
        // The view is fetched again for each step, and the replay ends as soon as there is none.
        CPDView* pView = GetWbView();
        if (!pView)
            break;
        pPage->OnAnimationAction(pView, item.nAction, item.dwAnimatingShapeGroupID, item.nAnimatingStep);
        bApplied = true;
    }
    // The 0 marks the items as used instead of freeing them, so a second call does not play them
    // again while the record of them stays.
    if (bApplied)
        DeleteAnimatingItem(nPageNo, 0, 1);
    // From here on it is about a context that arrived while the page was not being played;
    // OnAnimEventReceive put the page on this list.
    if (!IsNotPlayedPage(nPageNo))
        return;
    // The page leaves the list before the view is called, so the context is replayed once and not
    // at each later showing.
    m_aNoPlayedPageNo.erase(std::remove(m_aNoPlayedPageNo.begin(), m_aNoPlayedPageNo.end(), nPageNo),
                            m_aNoPlayedPageNo.end());
    CPDAnimContext* pContext = GetAnimContext(nPageNo);
    CPDView* pView = GetWbView();
    if (pContext && pView)
        pView->OnAnimEventReceive(nPageNo, PD_ANIM_EVENT_REPLAY, pContext, 1);
}

// Outside a presentation only the page bounds count: on page 0 of 3, forward is possible and back
// is not. In a presentation a further slide to show is enough, and failing that, animation on the
// current page in the asked direction.
uint8_t CPDDocument::CanSwitchPage(uint8_t bNext)
{
    const int nCur = m_nCurPagePos;
    const int nPages = int(GetPageCount());
    if (!IsPresentation())
        return bNext ? nCur < nPages - 1 : nCur > 0;
    CPDWbPage* pPage = GetCurrentPage();
    if (!pPage)
        return 0;
    if (!bNext) {
        // A result that is negative or not before the current slide counts as no previous slide,
        // so the page's own animation decides.
        const int n = GetPrevShowSlide(nCur);
        return (n >= 0 && n < nCur) ? 1 : pPage->HasAnimationExist(0);
    }
    const int n = GetNextShowSlide(nCur);
    return (n > nCur && n < nPages) ? 1 : pPage->HasAnimationExist(1);
}

bool CPDDocument::PlayAllContentofNextSlide(uint8_t bNext, CPDView* pView)
{
    m_nTriggerType = 0xFFFFFFFF;
    if (pView)
        pView->HandleCommand(bNext ? PD_CMD_NEXT_PAGE : PD_CMD_PREV_PAGE, 0);
    // Read only after the view has handled the command, so that the work below applies to the page
    // that is current by then.
    CPDWbPage* pPage = GetCurrentPage();
    if (!pPage)
        return false;
    // A slide animated by its timeline completes every animation at once.
    if (pPage->m_pCPDTimeLine) {
        pPage->FlushAllAnimation();
        return false;
    }
    pPage->ShowAllShape(nullptr);
    IPDPageShapeGroup* pLast = pPage->GetLastAnimatingShapeGroup();
    // Only a presenter records and announces the end state, and only for a page with an animated
    // group.
    if (!IsPresenter() || !pLast)
        return false;
    const int nPageNo = pPage->GetPageNo();
    const DWORD dwID = pLast->GetPageObject()->GetObjectID();
    // Steps count from 0, so a group of 3 steps ends at step 2.
    const uint32_t nStep = pLast->GetAnimatingSteps() - 1;
    // The end state is recorded for both sides, client first and presenter second. Both are marked
    // used because the shapes are already shown, which keeps HandleAnimatingStep from replaying
    // them.
    SetAnimatingItem(nPageNo, dwID, nStep, 5, 1, 1);
    SetAnimatingItem(nPageNo, dwID, nStep, PD_ANIMPDU_ACTION_NEXTGROUP, 1, 0);
    SendAnimatingCommand(nPageNo, dwID, nStep, PD_ANIMPDU_ACTION_SHOWALLSHAPES);
    tagPDAnimationEventPDU pdu = {10, uint32_t(nPageNo), GetDocID(), dwID, nStep, 0xFFFFFFFF};
    // The record lives on this stack frame, so its address is valid only until the function
    // returns.
    NotifyViews(nullptr, PD_NOTIFY_ANIMATION_ACTION, reinterpret_cast<LPARAM>(&pdu));
    return false;
}

void CPDDocument::AdjustAdvanceRemaining(uint32_t nRemaining)
{
    if (IPDApp* pApp = GetApp())
        pApp->AdjustAdvanceRemaining(this, nRemaining);
}

void CPDDocument::FullScreenNotify(uint8_t bToFullScreen)
{
    if (CPDWbPage* pPage = GetFocusPage())
        pPage->FullScreenNotify(bToFullScreen);
}

uint32_t CPDDocument::GetAutoAnimationDuration(uint8_t bInitial)
{
    CPDWbPage* pPage = GetFocusPage();
    return pPage ? pPage->GetAutoAnimationDuration(bInitial) : 0;
}

void CPDDocument::StartAutoAnimation(void* pView, uint32_t nDuration, uint8_t bInBackground)
{
    if (CPDWbPage* pPage = GetFocusPage())
        pPage->StartAutoAnimation(pView, nDuration, bInBackground);
}

void CPDDocument::StopAutoAnimation()
{
    if (CPDWbPage* pPage = GetFocusPage())
        pPage->StopAutoAnimation();
}

bool CPDDocument::IsShowAnimation() const
{
    // The remote view can only switch animation off; when it does not, or there is none, the
    // document's own flag decides.
    CDvRemoteView* pRemote = GetRemoteView();
    if (pRemote && !pRemote->m_bAnimation)
        return false;
    return m_bEnableAnimation != 0;
}
