// The animation state of a document meeting its pages: replaying what
// arrived for a page when it is shown, and preparing the next page's context.
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/viewer/PDView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kNoStep = 0xFFFFFFFF;

}  // namespace

void CPDDocument::ClearAnimationContext()
{
    const int nPages = int(GetPageCount());
    int nNext = m_nFocusPagePos + 1;
    if (nNext >= nPages)
        nNext = 0;
    CPDWbPage* pFocus = GetFocusPage();
    if (pFocus && pFocus->m_pCPDTimeLine)
        SetAnimContext(nullptr, nNext);
    else
        SetAnimatingStatus(nNext, 0, 0);
}

void CPDDocument::HandleAnimatingStep(int nPageNo)
{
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
        CPDView* pView = GetWbView();
        if (!pView)
            break;
        pPage->OnAnimationAction(pView, item.nAction, item.dwAnimatingShapeGroupID, item.nAnimatingStep);
        bApplied = true;
    }
    if (bApplied)
        DeleteAnimatingItem(nPageNo, 0, 1);
    if (!IsNotPlayedPage(nPageNo))
        return;
    m_aNoPlayedPageNo.erase(std::remove(m_aNoPlayedPageNo.begin(), m_aNoPlayedPageNo.end(), nPageNo),
                            m_aNoPlayedPageNo.end());
    CPDAnimContext* pContext = GetAnimContext(nPageNo);
    CPDView* pView = GetWbView();
    if (pContext && pView)
        pView->OnAnimEventReceive(nPageNo, PD_ANIM_EVENT_REPLAY, pContext, 1);
}
