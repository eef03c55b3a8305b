// What a document remembers of the animations of its pages: the animating
// items and status of each page, and the animation contexts that arrived
// for pages not in memory (and the events that bring them).
#include "docshare/model/PDDocument.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDAnimContext.h"
#include "docshare/model/PDNotices.h"
#include "docshare/model/PDRandomDraw.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/DvRemoteView.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

namespace {

// Items with this step are passed over when IsUsedAnimationSetp looks for the next pending step.
constexpr uint32_t kNoStep = 0xFFFFFFFF;
// The bIsClient value of items that belong to the presenter; client items carry 1.
constexpr uint8_t kPresenterSide = 0;

// The value put at the list's position; false, the list as it was, when
// there is no memory for it.
template <class List, class Value>
bool InsertAt(List& aList, typename List::iterator it, Value&& value)
{
    // Only a lack of memory is turned into false; other exceptions pass through. For a list of
    // pointers, false also means that the caller still owns the object.
    try {
        aList.insert(it, std::forward<Value>(value));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

template <class List, class Value>
bool Append(List& aList, Value&& value)
{
    return InsertAt(aList, aList.end(), std::forward<Value>(value));
}

tagPDAnimatingItem* NewItem(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction, uint8_t bUsed,
                            uint8_t bIsClient)
{
    // Items come from PDAllocMem0, so they must be released with PDFreeMem and not with delete.
    tagPDAnimatingItem* p = static_cast<tagPDAnimatingItem*>(PDAllocMem0(sizeof(tagPDAnimatingItem)));
    // The fields stand in the struct's order, with the side first, while the parameters have it
    // last. The two flags share a type, so swapping them would compile without complaint.
    if (p)
        *p = {bIsClient, bUsed, uint32_t(nPageNo), dwGroupID, nStep, nAction};
    return p;
}

// The document takes a new item; one the list cannot take is freed here.
void AddNewItem(CPDDocument& oDoc, int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction, uint8_t bUsed,
                uint8_t bIsClient)
{
    tagPDAnimatingItem* p = NewItem(nPageNo, dwGroupID, nStep, nAction, bUsed, bIsClient);
    if (p && !oDoc.AddAnimatingItem(p))
        PDFreeMem(p);
}

}  // namespace

// On true the document owns the item; on false, for a null item or lack of memory, it stays with
// the caller.
bool CPDDocument::AddAnimatingItem(tagPDAnimatingItem* pItem)
{
    return pItem && Append(m_aAnimatingItem, pItem);
}

// Ownership passes as in AddAnimatingItem, but the place matters: an item at the front is the
// first that IsUsedAnimationSetp meets and the last that SetAnimatingItem and
// SaveCurrentPageAnimatingStatus reach, as these search from the end.
bool CPDDocument::InsertAnimatingItem(tagPDAnimatingItem* pItem)
{
    return pItem && InsertAt(m_aAnimatingItem, m_aAnimatingItem.begin(), pItem);
}

uint16_t CPDDocument::GetAnimatingItemCount(int nPageNo, uint8_t bIsClient) const
{
    uint16_t n = 0;
    for (const tagPDAnimatingItem* p : m_aAnimatingItem)
        if (p && p->nPageNo == uint32_t(nPageNo) && p->bIsClient == bIsClient)
            ++n;
    return n;
}

// Null stands for an index out of range, but an entry in range may be null too.
tagPDAnimatingItem* CPDDocument::GetAnimatingItemAt(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_aAnimatingItem.size() ? m_aAnimatingItem[size_t(nIndex)] : nullptr;
}

bool CPDDocument::IsExistAnimatingItem(int nPageNo) const
{
    for (const tagPDAnimatingItem* p : m_aAnimatingItem)
        if (p && p->nPageNo == uint32_t(nPageNo))
            return true;
    return false;
}

bool CPDDocument::ExistNullAnimatingItem() const
{
    return std::find(m_aAnimatingItem.begin(), m_aAnimatingItem.end(), nullptr) != m_aAnimatingItem.end();
}

// Changes the items of both sides, used or not.
bool CPDDocument::SetAnimatingItemAction(int nPageNo, uint8_t nAction)
{
    for (tagPDAnimatingItem* p : m_aAnimatingItem)
        if (p && p->nPageNo == uint32_t(nPageNo))
            p->nAction = nAction;
    return false;
}

// Removes at most one item, the first match from the front, whatever its step. It returns straight
// after the erase, which invalidates the iterator.
int CPDDocument::DeleteAnimatingItemByID(int nPageNo, uint32_t dwGroupID, uint8_t bIsClient)
{
    for (auto it = m_aAnimatingItem.begin(); it != m_aAnimatingItem.end(); ++it) {
        tagPDAnimatingItem* p = *it;
        if (p && p->nPageNo == uint32_t(nPageNo) && p->dwAnimatingShapeGroupID == dwGroupID &&
            p->bIsClient == bIsClient) {
            PDFreeMem(p);
            m_aAnimatingItem.erase(it);
            return 1;
        }
    }
    return 0;
}

// With bDelete 0 the page's items of one side stay in the list and are only marked used, and the
// result is 1. Otherwise they are freed and taken out, and the result is 0.
int CPDDocument::DeleteAnimatingItem(int nPageNo, uint8_t bDelete, uint8_t bIsClient)
{
    if (!bDelete) {
        for (tagPDAnimatingItem* p : m_aAnimatingItem)
            if (p && p->nPageNo == uint32_t(nPageNo) && p->bIsClient == bIsClient && !p->bUsedFlag)
                p->bUsedFlag = 1;
        return 1;
    }
    // Freed entries are first set to null and then removed in one pass, which keeps the rest in
    // order and also drops null entries that were there before.
    for (tagPDAnimatingItem*& p : m_aAnimatingItem) {
        if (p && p->nPageNo == uint32_t(nPageNo) && p->bIsClient == bIsClient) {
            PDFreeMem(p);
            p = nullptr;
        }
    }
    m_aAnimatingItem.erase(std::remove(m_aAnimatingItem.begin(), m_aAnimatingItem.end(), nullptr),
                           m_aAnimatingItem.end());
    return 0;
}

// Copies the page's newest item, of either side, for IsUsedAnimationSetp to compare with. If the
// page has no item, the earlier copy stays.
void CPDDocument::SaveCurrentPageAnimatingStatus(int nPageNo)
{
    for (auto it = m_aAnimatingItem.rbegin(); it != m_aAnimatingItem.rend(); ++it) {
        if (*it && (*it)->nPageNo == uint32_t(nPageNo)) {
            mCurrentPageAnimatingStatus = **it;
            return;
        }
    }
}

// Only the first pending client item of the page is compared with the saved status. If group 7,
// step 2 was saved and the first pending item is the same, it is marked used and the result is
// true; if that item is step 1, the result is false even when step 2 comes later.
bool CPDDocument::IsUsedAnimationSetp(int nPageNo)
{
    for (tagPDAnimatingItem* p : m_aAnimatingItem) {
        if (!p || p->nPageNo != uint32_t(nPageNo) || !p->bIsClient || p->bUsedFlag || p->nAnimatingStep == kNoStep)
            continue;
        if (p->nAnimatingStep == mCurrentPageAnimatingStatus.nAnimatingStep &&
            p->dwAnimatingShapeGroupID == mCurrentPageAnimatingStatus.dwAnimatingShapeGroupID) {
            p->bUsedFlag = 1;
            return true;
        }
        return false;
    }
    return false;
}

void CPDDocument::HandleAnimationPDU(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction, uint8_t bUsed,
                                     uint8_t bIsClient)
{
    if (IsExistAnimatingItem(nPageNo)) {
        SetAnimatingItem(nPageNo, dwGroupID, nStep, nAction, bUsed, bIsClient);
        return;
    }
    // A page without items does not get its first one from a call that names no group.
    if (dwGroupID != 0xFFFFFFFF)
        AddNewItem(*this, nPageNo, dwGroupID, nStep, nAction, bUsed, bIsClient);
}

void CPDDocument::SetAnimatingItem(int nPageNo, uint32_t dwGroupID, uint32_t nStep, uint8_t nAction, uint8_t bUsed,
                                   uint8_t bIsClient)
{
    // Opens the way for the two functions that send the kept contexts and items to the remote
    // view; they do nothing while this flag is 0.
    m_bIsSync = 1;
    // Runs from the newest item to the oldest. Testing before the decrement lets the unsigned
    // index stop after 0 instead of wrapping.
    for (size_t i = m_aAnimatingItem.size(); i-- > 0;) {
        tagPDAnimatingItem* p = m_aAnimatingItem[i];
        if (!p || p->nPageNo != uint32_t(nPageNo))
            continue;
        // A presenter call touches presenter items only. With group 7 at step 3, a call for 7 and
        // 3 leaves step 2, a call for 7 and 5 leaves step 5, and at step 0 a repeated call for 0
        // deletes the item.
        if (bIsClient == kPresenterSide) {
            if (p->bIsClient != kPresenterSide)
                continue;
            if (p->dwAnimatingShapeGroupID == dwGroupID && p->nAnimatingStep == nStep) {
                // The same step again takes the group one step back; the
                // step reads signed, so all ones ("none") has none to go.
                if (int64_t(int32_t(nStep)) - 1 < 0)
                    DeleteAnimatingItemByID(nPageNo & 0xFFFF, dwGroupID, kPresenterSide);
                else
                    p->nAnimatingStep = nStep - 1;
                return;
            }
            // A timer step takes over the newest presenter item whatever its group, while other
            // actions need the same group. The item keeps its action and used flag.
            if (nAction == PD_ANIMPDU_ACTION_TIMERSTEP || p->dwAnimatingShapeGroupID == dwGroupID) {
                p->dwAnimatingShapeGroupID = dwGroupID;
                p->nAnimatingStep = nStep;
                return;
            }
            continue;
        }
        if (p->bIsClient != 1)
            continue;
        // A client item with action 7 is not overwritten by a call for the same group and step.
        // The search moves on to older items, and if none takes the call, a new item is added at
        // the end.
        const bool bSameStep = p->dwAnimatingShapeGroupID == dwGroupID && p->nAction == 7 &&
                               p->nAnimatingStep == nStep && nAction != 5;
        if (bSameStep)
            continue;
        // Action 5 reduces several client items to one: three are all deleted and a single new one
        // is added below, while a lone item is overwritten in place. The loop must be left here,
        // since the deletion has freed p and shortened the list.
        if (nAction == 5 && GetAnimatingItemCount(nPageNo, bIsClient) > 1) {
            DeleteAnimatingItem(nPageNo, 1, bIsClient);
            break;
        }
        *p = {bIsClient, bUsed, uint32_t(nPageNo), dwGroupID, nStep, nAction};
        return;
    }
    // Reached when no item took the call, or after action 5 has cleared the client items.
    AddNewItem(*this, nPageNo, dwGroupID, nStep, nAction, bUsed, bIsClient);
}

// Keeps one entry for each page, so a second call for the same page overwrites the first.
void CPDDocument::SetAnimatingStatus(int nPageNo, uint32_t dwGroupID, int32_t nStep)
{
    for (tagPDAnimatingStatus& s : m_aAnimatingStatus) {
        if (s.nPageNo == nPageNo) {
            s.dwAnimatingShapeGroupID = dwGroupID;
            s.nAnimatingStep = nStep;
            return;
        }
    }
    // Without memory for the entry the page keeps no status.
    Append(m_aAnimatingStatus, tagPDAnimatingStatus{nPageNo, dwGroupID, nStep});
}

// The result points into the list itself, so changes through it are kept, but it must not be held
// across ClearAnimatingStatus or the adding of another page.
tagPDAnimatingStatus* CPDDocument::GetAnimatingStatus(int nPageNo) const
{
    for (const tagPDAnimatingStatus& s : m_aAnimatingStatus)
        if (s.nPageNo == nPageNo)
            return const_cast<tagPDAnimatingStatus*>(&s);
    return nullptr;
}

void CPDDocument::ClearAnimatingStatus() { m_aAnimatingStatus.clear(); }

void CPDDocument::SetAnimContext(const CPDAnimContext* pContext, int nPageNo)
{
    // Both sides are widened so that the comparison is signed.
    if (int64_t(nPageNo) >= int64_t(GetPageCount())) {
        char achLine[80];
        std::snprintf(achLine, sizeof(achLine), "CPDDocument: animation context for page %d ignored", nPageNo);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        return;
    }
    // Declared outside the if because pContext may point to it until the clone is made.
    CPDAnimContext fresh;
    if (!pContext) {
        fresh.SetPageNo(nPageNo);
        pContext = &fresh;
    }
    // Removing the old context first leaves at most one for each page. The page number comes from
    // the context, not from nPageNo. As the old one is deleted before the copy is made, the caller
    // must not pass the context already stored for that page.
    ClearAllAnimatingItems(pContext->GetPageNo());
    std::unique_ptr<CPDAnimContext> pCopy(pContext->Clone());
    // The copy is released only once the list holds it; if the list cannot grow, the unique_ptr
    // deletes it and the page is left without a context.
    if (pCopy && Append(m_aAnimContexts, pCopy.get()))
        pCopy.release();
}

CPDAnimContext* CPDDocument::GetAnimContext(int nPageNo) const
{
    for (CPDAnimContext* p : m_aAnimContexts)
        if (p->GetPageNo() == nPageNo)
            return p;
    return nullptr;
}

// This overload deletes the page's stored contexts and leaves the animating items alone; the one
// without a parameter frees the items of all pages.
bool CPDDocument::ClearAllAnimatingItems(int nPageNo)
{
    auto it = m_aAnimContexts.begin();
    while (it != m_aAnimContexts.end()) {
        if ((*it)->GetPageNo() == nPageNo) {
            delete *it;
            it = m_aAnimContexts.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

bool CPDDocument::IsNotPlayedPage(int nPageNo) const
{
    return std::find(m_aNoPlayedPageNo.begin(), m_aNoPlayedPageNo.end(), nPageNo) != m_aNoPlayedPageNo.end();
}

void CPDDocument::OnAnimEventReceive(int nPageNo, int nEvent, const CPDAnimContext* pContext, LPARAM lParam,
                                     uint8_t bFromServer)
{
    if (nEvent == PD_ANIM_EVENT_DROP) {
        ClearAllAnimatingItems(nPageNo);
        return;
    }
    // The context is stored and the page listed once as not played, so that HandleAnimatingStep
    // can replay it when the page is shown.
    if (pContext) {
        SetAnimContext(pContext, nPageNo);
        if (!IsNotPlayedPage(nPageNo))
            Append(m_aNoPlayedPageNo, nPageNo);
    }
    // An event from the server goes no further than this store; no view or page is touched.
    if (bFromServer)
        return;
    CPDView* pView = GetWbView();
    if (!pView || pView->GetMasterDoc() != this)
        return;
    // The page being shown gets the event from the view below, so it must not stay listed for
    // another replay.
    if (nPageNo == m_nCurPagePos)
        m_aNoPlayedPageNo.erase(std::remove(m_aNoPlayedPageNo.begin(), m_aNoPlayedPageNo.end(), nPageNo),
                                m_aNoPlayedPageNo.end());
    // The page the event is for is shown before the event is kept (a page
    // shown anew starts its animation over), unless the event is a replay
    // (1), which the view plays only on the page it shows.
    if (nPageNo != (m_bSynchronize ? m_nCurPagePos : m_nFocusPagePos)) {
        if (lParam == 1)
            return;
        ChangeCurrentPage(nPageNo, 1);
    }
    // Kept with its record's time: the page's timeline plays it as at that
    // time as soon as it can take events, at once on a page shown and
    // ready, else when the page is read and its animation starts.
    tagPDAnimEventRecord record;
    record.nEvent = nEvent;
    record.lParam = lParam;
    record.dwTime = PDGetReplayTime();
    // The record needs a copy of its own because the caller keeps ownership of pContext.
    if (pContext)
        record.pContext.reset(pContext->Clone());
    // A context that could not be copied, or no memory to keep the event:
    // the event is not kept, and the view plays it as it comes.
    if (!pContext || record.pContext) {
        try {
            m_aAnimEvents[nPageNo].push_back(std::move(record));
        } catch (const std::bad_alloc&) {
        }
    }
    pView->OnAnimEventReceive(nPageNo, nEvent, const_cast<CPDAnimContext*>(pContext), lParam);
}

// Null means that nothing was ever kept for the page or that it was erased. The list may also be
// empty, when its entry was made but memory for the event ran out.
const std::vector<CPDDocument::tagPDAnimEventRecord>* CPDDocument::GetAnimEvents(int nPageNo) const
{
    const auto it = m_aAnimEvents.find(nPageNo);
    return it == m_aAnimEvents.end() ? nullptr : &it->second;
}

void CPDDocument::RestartPageAnimation(int nPageNo)
{
    // The kept events go first, so that the restarted animation does not find them again. They are
    // dropped even if the page is not the current one, and then nothing is restarted.
    m_aAnimEvents.erase(nPageNo);
    if (m_pCurrentPage && m_pCurrentPage->GetPageNo() == nPageNo)
        m_pCurrentPage->RestartAnimationXP();
}

bool CPDDocument::ClearAllAnimatingItems()
{
    for (tagPDAnimatingItem* p : m_aAnimatingItem)
        PDFreeMem(p);
    m_aAnimatingItem.clear();
    return true;
}

void CPDDocument::ClearAnimContexts()
{
    // Contexts are C++ objects made by Clone and need delete, unlike the items, which go through
    // PDFreeMem.
    for (CPDAnimContext* p : m_aAnimContexts)
        delete p;
    m_aAnimContexts.clear();
}
