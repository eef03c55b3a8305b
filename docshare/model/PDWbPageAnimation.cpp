// Shape-group animation of a page without timeline: the animated groups in
// their animation order, the group whose step runs next, the steps run with
// the page's frame composition, the after-effects of finished groups, the
// moves forwards and backwards, and the position kept in the document.
#include "docshare/model/PDWbPage.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/DvRemoteView.h"

#include <algorithm>
#include <cstdio>

namespace {

// An automatic step is due when more ticks than this have passed since the timer was armed: 2000
// elapsed ticks still wait, 2001 start the step.
constexpr uint32_t kAutoAnimationDelay = 2000;

// A null group gives 0xFFFFFFFF, the value that stands for "no current group" in the kept position
// and in the commands.
DWORD IDOf(IPDPageShapeGroup* pGroup) { return pGroup ? pGroup->GetPageObject()->GetObjectID() : 0xFFFFFFFF; }

// Dims (2) or hides (3) the group as its after-effect says; true when it did.
// The group's settings and text boxes were found on its page when the page
// listed it (ResetAnimating), so no page is handed on.
bool ApplyAfterEffect(IPDPageShapeGroup* pGroup)
{
    switch (pGroup->GetAfterEffect()) {
    case 2:
        pGroup->Dim();
        return true;
    case 3:
        pGroup->Hide(nullptr);
        return true;
    // After-effect 1 also ends here and counts as no change. HideCurrentShapeGroup and the last
    // frame of a step take care of it.
    default:
        return false;
    }
}

// The exact counterpart of ApplyAfterEffect: the values handled here must stay the same as there,
// or a move backwards would leave groups dimmed or hidden that a move forwards had changed.
bool UndoAfterEffect(IPDPageShapeGroup* pGroup)
{
    switch (pGroup->GetAfterEffect()) {
    case 2:
        pGroup->UnDim(nullptr);
        return true;
    case 3:
        pGroup->UnHide(nullptr);
        return true;
    default:
        return false;
    }
}

// From position nFrom backwards, the groups started by their timers are
// reset and passed; the first group a click starts is the result (not
// reset). Null when every group down to position 0 starts by its timer, or
// when an empty place is met (*pbEmpty).
IPDPageShapeGroup* WalkBackOverTimerGroups(CPDWbPage& page, int nFrom, bool* pbEmpty)
{
    *pbEmpty = false;
    // With the groups A (click), B (timer), C (timer) and nFrom 2, C and B are reset and A is
    // returned untouched. An nFrom of -1 skips the loop and ends like a list of timer groups:
    // null, with *pbEmpty false.
    for (int j = nFrom; j >= 0; --j) {
        IPDPageShapeGroup* p = page.GetAnimatingShapeGroupByIndex(j);
        if (!p) {
            *pbEmpty = true;
            return nullptr;
        }
        if (!p->IsTimerTriggered())
            return p;
        p->ResetAnimating(&page);
    }
    return nullptr;
}

// The first group starts over with its timer overridden and becomes current.
void RestartFromFirstGroup(CPDWbPage& page)
{
    // The list must hold at least one group here, as the first one is used directly. Neither
    // drawing nor saving is done; the callers do both afterwards.
    IPDPageShapeGroup* pFirst = page.GetFirstAnimatingShapeGroup();
    pFirst->ResetAnimating(&page);
    pFirst->OverrideTimerTigger();
    page.m_pCurrentAnimatingShapeGroup = pFirst;
}

// Back from position nFrom to the group a click starts (or the first one),
// which is reset, placed before its last step (or has its timer overridden)
// and becomes current; null at an empty place.
IPDPageShapeGroup* StepBackToClickGroup(CPDWbPage& page, int nFrom)
{
    bool bEmpty = false;
    IPDPageShapeGroup* p = WalkBackOverTimerGroups(page, nFrom, &bEmpty);
    if (bEmpty)
        return nullptr;
    // Null without an empty place means that only timer groups were passed, so the first group is
    // taken instead. The lookup gives null for an empty list.
    if (!p && !(p = page.GetAnimatingShapeGroupByIndex(0)))
        return nullptr;
    // The walk resets the groups it passes but not the one it stops at, so that one is reset here
    // before it is placed.
    p->ResetAnimating(&page);
    if (p->IsTimerTriggered())
        p->OverrideTimerTigger();
    else
        p->GotoBeforeLastStepAnimating(&page);
    page.m_pCurrentAnimatingShapeGroup = p;
    return p;
}

}  // namespace

// Lists.

void CPDWbPage::InitializeShapeGroup()
{
    CDvRemoteView* pRemote = m_pPDDocument ? m_pPDDocument->GetRemoteView() : nullptr;
    // In a replaying remote view the animated groups are reset and then disabled, and the
    // animation list stays empty. The methods that look for a first, last or next animated group
    // then find none.
    const bool bCollect = !(pRemote && pRemote->IsReplay());
    m_aShapeGroupList = GetShapeGroupsOfSet(PD_OBJSET_SHAPEGROUP);
    m_aAnimationShapeGroupList.clear();
    for (IPDPageShapeGroup* pGroup : m_aShapeGroupList) {
        if (!pGroup->HasAnimationSettings())
            continue;
        // This reset must come before any use of the after-effect helpers, which hand on no page
        // of their own.
        pGroup->ResetAnimating(this);
        if (bCollect)
            m_aAnimationShapeGroupList.push_back(pGroup);
        else
            pGroup->DisableAnimating();
    }
    // Drawing and the search for the groups above an animated one both walk this list and depend
    // on its ascending z-order.
    AscendSortShapeGroup(m_aShapeGroupList, 0);
    // A page being printed keeps its animated groups unsorted and gets no current group, since no
    // animation position is set up for it.
    if (!m_bPrintPage && bCollect) {
        AscendSortShapeGroup(m_aAnimationShapeGroupList, 1);
        m_pCurrentAnimatingShapeGroup = GetFirstAnimatingShapeGroup();
        // This comes after the sort because the kept position is restored by list index: the
        // groups before the current one are taken as finished, those after it as not yet started.
        PresetAnimatingStatus();
    }
}

// Groups are collected table by table and item by item. Empty items and objects that are no shape
// groups drop out through the cast, so the result holds no null pointers.
std::vector<IPDPageShapeGroup*> CPDWbPage::GetShapeGroupsOfSet(uint32_t nObjectSet) const
{
    std::vector<IPDPageShapeGroup*> aList;
    for (int t = 0; t < GetObjectTableCount(); ++t) {
        CPDObjectTable* pTable = GetObjectTableAt(t);
        if (!pTable || pTable->GetObjectSet() != nObjectSet)
            continue;
        for (int i = 0; i < pTable->GetItemCount(); ++i) {
            tagPDObjectTableItem* pItem = pTable->GetItemAt(i);
            if (auto* pGroup = pItem ? dynamic_cast<IPDPageShapeGroup*>(pItem->pObject) : nullptr)
                aList.push_back(pGroup);
        }
    }
    return aList;
}

void CPDWbPage::InitNotesShapeGroup()
{
    m_aNotesShapeGroupList = GetShapeGroupsOfSet(PD_OBJSET_NOTES);
    AscendSortShapeGroup(m_aNotesShapeGroupList, 0);
}

// Sorts by animation order when bOrder is set, otherwise by z-order position.
void CPDWbPage::AscendSortShapeGroup(std::vector<IPDPageShapeGroup*>& aList, uint8_t bOrder)
{
    if (aList.size() < 2)
        return;
    auto key = [bOrder](IPDPageShapeGroup* p) {
        // Keys are compared as 16-bit values, so a position of 65536 would sort as 0.
        return uint16_t(bOrder ? p->GetAnimationOrder() : p->GetZOrderPosition());
    };
    // The sort is stable: groups with equal keys keep the order in which the object tables listed
    // them.
    std::stable_sort(aList.begin(), aList.end(),
                     [&](IPDPageShapeGroup* a, IPDPageShapeGroup* b) { return key(a) < key(b); });
}

int CPDWbPage::GetIndexOfShapeGroup(IPDPageShapeGroup* pGroup) const
{
    auto it = std::find(m_aShapeGroupList.begin(), m_aShapeGroupList.end(), pGroup);
    return it == m_aShapeGroupList.end() ? -1 : int(it - m_aShapeGroupList.begin());
}

// Null and groups without animation both give -1. Callers count on this: their loops over "the
// groups before i" then do nothing, and a lookup at i - 1 finds no group.
int CPDWbPage::GetIndexOfAnimatingShapeGroup(IPDPageShapeGroup* pGroup) const
{
    auto it = std::find(m_aAnimationShapeGroupList.begin(), m_aAnimationShapeGroupList.end(), pGroup);
    return !pGroup || it == m_aAnimationShapeGroupList.end() ? -1 : int(it - m_aAnimationShapeGroupList.begin());
}

// Any index outside the list gives null, negative ones included, so callers may pass i - 1 or i -
// 2 without checking it first.
IPDPageShapeGroup* CPDWbPage::GetAnimatingShapeGroupByIndex(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_aAnimationShapeGroupList.size() ? m_aAnimationShapeGroupList[size_t(nIndex)]
                                                                              : nullptr;
}

IPDPageShapeGroup* CPDWbPage::GetFirstAnimatingShapeGroup() const
{
    return m_aAnimationShapeGroupList.empty() ? nullptr : m_aAnimationShapeGroupList.front();
}

IPDPageShapeGroup* CPDWbPage::GetLastAnimatingShapeGroup() const
{
    return m_aAnimationShapeGroupList.empty() ? nullptr : m_aAnimationShapeGroupList.back();
}

IPDPageShapeGroup* CPDWbPage::GetNextAnimatingShapeGroup(IPDPageShapeGroup* pGroup) const
{
    // With three groups i takes the values 2 and 1, and the entry before i is compared each time.
    // The last group therefore has no next one, and lists of none or one group skip the loop.
    for (size_t i = m_aAnimationShapeGroupList.size(); i-- > 1;)
        if (m_aAnimationShapeGroupList[i - 1] == pGroup)
            return m_aAnimationShapeGroupList[i];
    return nullptr;
}

IPDPageShapeGroup* CPDWbPage::GetPreviousAnimatingShapeGroup(IPDPageShapeGroup* pGroup) const
{
    // Starting at 1 leaves out the first group, which has nothing before it. It gives null, just
    // like a group that is not in the list.
    for (size_t i = 1; i < m_aAnimationShapeGroupList.size(); ++i)
        if (m_aAnimationShapeGroupList[i] == pGroup)
            return m_aAnimationShapeGroupList[i - 1];
    return nullptr;
}

// Only swaps the pointer and returns the former one. Nothing is drawn, and the position kept in
// the document stays as it was until SaveCurrentAnimatingStatus runs.
IPDPageShapeGroup* CPDWbPage::SetCurrentAnimatingShapeGroup(IPDPageShapeGroup* pGroup)
{
    IPDPageShapeGroup* pOld = m_pCurrentAnimatingShapeGroup;
    m_pCurrentAnimatingShapeGroup = pGroup;
    return pOld;
}

// Searches all shape groups, not just the animated ones. A group found here can thus have index -1
// in the animation list, which the Goto methods have to cope with.
IPDPageShapeGroup* CPDWbPage::FindShapeGroupByID(DWORD dwID) const
{
    for (IPDPageShapeGroup* p : m_aShapeGroupList)
        if (IDOf(p) == dwID)
            return p;
    return nullptr;
}

// State.

void CPDWbPage::ResetAnimating()
{
    for (IPDPageShapeGroup* p : m_aShapeGroupList)
        p->ResetAnimating(this);
    m_pCurrentAnimatingShapeGroup = GetFirstAnimatingShapeGroup();
    // OnTimer hands this tick to the group started by its timer as the beginning of its wait, so a
    // reset also starts that wait anew.
    m_dwLastAnimatingOverTime = PDGetTickCount();
}

void CPDWbPage::DisableAnimating()
{
    for (IPDPageShapeGroup* p : m_aShapeGroupList)
        p->DisableAnimating();
    // No current group means that the animation has run to its end: nothing is left to step
    // forwards, and BackOneAnimating begins from the last group.
    m_pCurrentAnimatingShapeGroup = nullptr;
}

void CPDWbPage::SaveCurrentAnimatingStatus()
{
    if (!m_pPDDocument)
        return;
    IPDPageShapeGroup* p = m_pCurrentAnimatingShapeGroup;
    // At the end of the animation 0xFFFFFFFF and step 0 are kept. When PresetAnimatingStatus later
    // finds no group of that ID, it shows the page with all its animations finished.
    m_pPDDocument->SetAnimatingStatus(GetPageNo(), p ? IDOf(p) : 0xFFFFFFFF,
                                      p ? int32_t(p->GetCurAnimatingStep()) : 0);
}

void CPDWbPage::PresetAnimatingStatus()
{
    // While the page animates automatically its position is left alone, so that listing the groups
    // again does not throw it back.
    if (m_bAutoAnimationState || !m_pPDDocument)
        return;
    const tagPDAnimatingStatus* pStatus = m_pPDDocument->GetAnimatingStatus(GetPageNo());
    // No kept position, or one with group ID 0, means that the page starts from its first group.
    if (!pStatus || pStatus->dwAnimatingShapeGroupID == 0) {
        ResetAnimating();
        return;
    }
    if (IPDPageShapeGroup* pGroup = FindShapeGroupByID(pStatus->dwAnimatingShapeGroupID))
        GotoAnimatingShape(nullptr, pGroup, uint32_t(pStatus->nAnimatingStep));
    else
        ShowAllShape(nullptr);
}

void CPDWbPage::SaveLastAnimatingOverTime() { m_dwLastAnimatingOverTime = PDGetTickCount(); }

uint8_t CPDWbPage::HasAnimationExist(uint8_t bNext)
{
    // A presentation whose animations are switched off reports none in either direction, even when
    // groups with animation are listed.
    if (m_pPDDocument && m_pPDDocument->IsPresentation() && !IsDocShowAnimation())
        return 0;
    if (m_pCPDTimeLine)
        return m_pCPDTimeLine->HasAnimationExist(bNext) ? 1 : 0;
    if (bNext)
        return m_pCurrentAnimatingShapeGroup != nullptr;
    if (m_aAnimationShapeGroupList.empty())
        return 0;
    // Backwards there is something to undo unless the first group is current and at step 0. A
    // finished animation has a null current group, which differs from the first one and so gives
    // 1.
    if (m_pCurrentAnimatingShapeGroup != GetFirstAnimatingShapeGroup())
        return 1;
    // The current group equals the first one of a list that is not empty, so it cannot be null
    // here.
    return m_pCurrentAnimatingShapeGroup->GetCurAnimatingStep() != 0;
}

uint32_t CPDWbPage::GetAutoAnimationDuration(uint8_t bInitial)
{
    if (!IsDocShowAnimation())
        return 0;
    if (m_pCPDTimeLine)
        return uint32_t(m_pCPDTimeLine->GetAutoAnimationDuration(bInitial));
    if (m_aAnimationShapeGroupList.empty())
        return 0;
    // An estimate: a base of 4000, plus 1000 if the first group starts by a click and 3000 for
    // each later one that does. Click, timer, click gives 4000 + 1000 + 3000 = 8000; timer groups
    // add nothing.
    uint32_t n = 4000;
    for (size_t i = 0; i < m_aAnimationShapeGroupList.size(); ++i)
        if (!m_aAnimationShapeGroupList[i]->IsTimerTriggered())
            n += i == 0 ? 1000 : 3000;
    return n;
}

// Running.

void CPDWbPage::StartOneAnimating(void* pView, uint8_t bSendCommand)
{
    // The group is held in a local variable because the current group may change below while the
    // finished one is still being handled.
    IPDPageShapeGroup* pGroup = m_pCurrentAnimatingShapeGroup;
    if (!pGroup)
        return;
    // Sent before the step runs, so the command carries the step number from which the receiver
    // has to start.
    if (bSendCommand)
        SendAnimatingCommand(pGroup, 5);
    // Creates the contexts and the background snapshot that the step's frames are drawn into.
    // FinishAnimatingShapeGroup at the end releases them, so no return may be added between the
    // two.
    PrepareAnimatingShapeGroup(pView, pGroup);
    pGroup->Animating(&m_hBackgroundGC, this, pView);
    if (IPDApp* pApp = GetApp()) {
        pApp->PrepareGC(pView, &m_hCurrentGC);
        pApp->DrawAnnotation(pView, &m_hCurrentGC);
    }
    // Only a finished group hands over to the next one. A group with steps left stays current, and
    // the next call runs its next step.
    if (pGroup->IsAnimatingOver()) {
        IPDPageShapeGroup* pNext = GetNextAnimatingShapeGroup(pGroup);
        m_pCurrentAnimatingShapeGroup = pNext;
        AdjustAdvanceRemaining(5);
        // After the last group the whole page stops animating. A following click group gets the
        // automatic timer, which takes effect only in automatic mode; a following timer group is
        // started by OnTimer.
        if (!pNext)
            DisableAnimating();
        else if (!pNext->IsTimerTriggered())
            EnableAutoAnimationTimer(1, PDGetTickCount());
    }
    // Taken after the step, so that the wait of a following timer group counts from the end of
    // this step and not from its beginning.
    m_dwLastAnimatingOverTime = PDGetTickCount();
    SaveCurrentAnimatingStatus();
    if (bSendCommand)
        SendAnimatingCommand(m_pCurrentAnimatingShapeGroup, PD_ANIMPDU_ACTION_NEXTGROUP);
    FinishAnimatingShapeGroup(pView);
}

bool CPDWbPage::OnTimer(void* pView, WPARAM, LPARAM)
{
    if (m_bAutoAnimationState)
        OnAutoAnimationTimer(pView, PDGetTickCount());
    // Read only after the automatic timer was served, because that may have run a step and made
    // another group current.
    IPDPageShapeGroup* pGroup = m_pCurrentAnimatingShapeGroup;
    // A group that is animating at this moment is left alone, so a timer message arriving during
    // its frames does not start it a second time.
    if (pGroup && !pGroup->IsAnimating() && pGroup->TimerTrigAnimation(m_dwLastAnimatingOverTime, PDGetTickCount())) {
        SendAnimatingCommand(pGroup, 5);
        SendAnimatingCommand(pGroup, PD_ANIMPDU_ACTION_TIMERSTEP);
        // The commands for this step have just been sent, so StartOneAnimating is told not to send
        // them again.
        StartOneAnimating(pView, 0);
    }
    return true;
}

void CPDWbPage::OnAutoAnimationTimer(void* pView, uint32_t nTickCount)
{
    // The unsigned difference stays right when the tick count wraps: armed at 0xFFFFFF00 and now
    // 0x700 gives 0x800, or 2048, which is past the delay.
    if (!m_bIsAutoAnimationTimerEnabled || uint32_t(nTickCount - m_nAutoAnimationTriggerTick) <= kAutoAnimationDelay)
        return;
    // Switched off before the step, because StartOneAnimating may arm the timer again for the next
    // click group. Clearing it afterwards would lose that.
    m_bIsAutoAnimationTimerEnabled = 0;
    SendAnimatingCommand(m_pCurrentAnimatingShapeGroup, 5);
    SendAnimatingCommand(m_pCurrentAnimatingShapeGroup, PD_ANIMPDU_ACTION_NEXTGROUP);
    StartOneAnimating(pView, 0);
}

void CPDWbPage::EnableAutoAnimationTimer(uint8_t bEnable, uint32_t nTickCount)
{
    // Outside automatic mode the call has no effect, so StartOneAnimating can make it after any
    // finished group.
    if (!m_bAutoAnimationState)
        return;
    m_bIsAutoAnimationTimerEnabled = bEnable;
    m_nAutoAnimationTriggerTick = nTickCount;
}

void CPDWbPage::StartAutoAnimation(void* pView, uint32_t nAutoAdvanceDuration, uint8_t bInBackground)
{
    if (!m_pPDDocument || !IsDocShowAnimation())
        return;
    if (m_pCPDTimeLine) {
        tagPDRect rc = GetPageRect();
        m_pCPDTimeLine->StartAutoAnimation(&rc, nAutoAdvanceDuration);
        return;
    }
    // Set before the checks below, so that automatic mode is also on when the current group starts
    // by its own timer. The click groups after it then get the automatic timer.
    m_bAutoAnimationState = 1;
    IPDPageShapeGroup* pGroup = m_pCurrentAnimatingShapeGroup;
    if (!pGroup || pGroup->IsTimerTriggered())
        return;
    // In the foreground the step runs at once, so a wait already armed is dropped. In the
    // background only the commands are sent; the timer and the group stay as they are.
    if (!bInBackground)
        m_bIsAutoAnimationTimerEnabled = 0;
    SendAnimatingCommand(pGroup, 5);
    SendAnimatingCommand(pGroup, PD_ANIMPDU_ACTION_NEXTGROUP);
    if (!bInBackground)
        StartOneAnimating(pView, 0);
}

void CPDWbPage::StopAutoAnimation()
{
    if (!IsDocShowAnimation())
        return;
    if (m_pCPDTimeLine) {
        m_pCPDTimeLine->StopAutoAnimation();
        return;
    }
    m_bIsAutoAnimationTimerEnabled = 0;
    m_bAutoAnimationState = 0;
}

void CPDWbPage::AdjustAdvanceRemaining(uint32_t nRemaining)
{
    // IsDocShowAnimation is false without a document, so the document pointer needs no check of
    // its own here.
    if (IsDocShowAnimation())
        m_pPDDocument->AdjustAdvanceRemaining(nRemaining);
}

// After-effects.

void CPDWbPage::HideCurrentShapeGroup(IPDPageShapeGroup* pGroup)
{
    // Handles only after-effect 1, hiding a group once its own animation is done. Effects 2 and 3
    // take hold later, when the next step or group begins.
    if (pGroup && pGroup->GetAfterEffect() == 1)
        pGroup->Hide(this);
}

// Applies the after-effect due when pGroup takes its next step, and tells whether a group was
// dimmed or hidden, so that the caller can redraw. With bForce the group before is treated even if
// pGroup has already begun.
bool CPDWbPage::DimOrHidePreviousShapeGroup(IPDPageShapeGroup* pGroup, uint8_t bForce)
{
    // A group the list does not hold has no group before it, only itself.
    const int i = GetIndexOfAnimatingShapeGroup(pGroup);
    if (!pGroup)
        return false;
    IPDPageShapeGroup* pTarget = nullptr;
    // A group already under way is its own predecessor: what its earlier steps showed gets the
    // after-effect. At step 0 the group listed before it is meant.
    if (!bForce && pGroup->GetCurAnimatingStep() != 0) {
        pTarget = pGroup;
    } else {
        pTarget = GetAnimatingShapeGroupByIndex(i - 1);
        if (!pTarget)
            return false;
        // A group before this one that still stands at step 0 is first moved to its end, so that
        // it counts as finished when its effect is applied.
        if (pTarget->GetCurAnimatingStep() == 0)
            pTarget->GotoAnimatingStepN(pTarget->GetAnimatingSteps());
    }
    bool bDone = ApplyAfterEffect(pTarget);
    if (!pTarget->IsTimerTriggered())
        return bDone;
    IPDPageShapeGroup* pLast = nullptr;
    // Groups started by timers belong to the click before them, so the walk goes on to that click
    // group. For A (click), B (timer), C (timer), D at step 0, the target is C, then B and A
    // follow, and A ends the walk.
    for (int j = i - 2;; --j) {
        if (j < 0) {
            if (pLast)
                bDone = ApplyAfterEffect(pLast) || bDone;
            break;
        }
        IPDPageShapeGroup* p = GetAnimatingShapeGroupByIndex(j);
        if (!p)
            break;
        // The call stands before the "or" so that it runs for each group passed, even when an
        // earlier one has already set bDone.
        bDone = ApplyAfterEffect(p) || bDone;
        pLast = p;
        if (!p->IsTimerTriggered())
            break;
    }
    return bDone;
}

// Reverses DimOrHidePreviousShapeGroup for a move backwards. It chooses the target and walks over
// the timer groups by the same rules, so a change to one method needs the same change in the
// other.
void CPDWbPage::RestorePreviousShapeGroup(IPDPageShapeGroup* pGroup)
{
    const int i = GetIndexOfAnimatingShapeGroup(pGroup);
    if (!pGroup)
        return;
    IPDPageShapeGroup* pTarget = pGroup->GetCurAnimatingStep() != 0 ? pGroup : GetAnimatingShapeGroupByIndex(i - 1);
    if (!pTarget)
        return;
    UndoAfterEffect(pTarget);
    if (!pTarget->IsTimerTriggered())
        return;
    IPDPageShapeGroup* pLast = nullptr;
    for (int j = i - 2;; --j) {
        if (j < 0) {
            if (pLast)
                UndoAfterEffect(pLast);
            return;
        }
        IPDPageShapeGroup* p = GetAnimatingShapeGroupByIndex(j);
        if (!p)
            return;
        UndoAfterEffect(p);
        pLast = p;
        if (!p->IsTimerTriggered())
            return;
    }
}

// Navigation.

void CPDWbPage::GotoFirstAnimating(void* pView)
{
    if (m_aAnimationShapeGroupList.empty())
        return;
    // All groups are reset, not just the current one, because any of them may have been run,
    // dimmed or disabled by now.
    for (IPDPageShapeGroup* p : m_aAnimationShapeGroupList)
        p->ResetAnimating(this);
    m_pCurrentAnimatingShapeGroup = GetFirstAnimatingShapeGroup();
    if (pView)
        DrawView(pView, 1);
    SaveCurrentAnimatingStatus();
}

IPDPageShapeGroup* CPDWbPage::GotoLastAnimating(void* pView)
{
    IPDPageShapeGroup* pLast = GetLastAnimatingShapeGroup();
    if (!pLast)
        return nullptr;
    pLast->ResetAnimating(this);
    // A click group is placed so that one more step finishes it. A timer group has its timer
    // overridden instead. The groups before it are not touched.
    if (pLast->IsTimerTriggered())
        pLast->OverrideTimerTigger();
    else
        pLast->GotoBeforeLastStepAnimating(this);
    m_pCurrentAnimatingShapeGroup = pLast;
    if (pView)
        DrawView(pView, 1);
    SaveCurrentAnimatingStatus();
    return m_pCurrentAnimatingShapeGroup;
}

void CPDWbPage::GotoAnimatingShape(void* pView, IPDPageShapeGroup* pGroup, uint32_t nStep)
{
    if (!pGroup)
        return;
    const int i = GetIndexOfAnimatingShapeGroup(pGroup);
    // The target and all groups after it start over. For a group outside the animation list i is
    // -1, which becomes 0 here, so every animated group is reset.
    for (size_t k = size_t(std::max(i, 0)); k < m_aAnimationShapeGroupList.size(); ++k)
        m_aAnimationShapeGroupList[k]->ResetAnimating(this);
    for (int k = 0; k < i; ++k) {
        IPDPageShapeGroup* g = m_aAnimationShapeGroupList[size_t(k)];
        // Each earlier group is brought to its end before the after-effects are applied and it is
        // disabled. The page then looks as if those groups had been played one after the other.
        g->GotoAnimatingStepN(g->GetAnimatingSteps());
        HideCurrentShapeGroup(g);
        DimOrHidePreviousShapeGroup(g, 1);
        g->DisableAnimating();
    }
    if (nStep != 0) {
        // The effects are applied one step before the goal. For nStep 3 the group stands at 2: the
        // first call treats the group before it, the second the group itself. For nStep 1 it
        // stands at 0, and both calls treat the group before.
        pGroup->GotoAnimatingStepN(nStep - 1);
        DimOrHidePreviousShapeGroup(pGroup, 1);
        DimOrHidePreviousShapeGroup(pGroup, 0);
    } else if (i > 0) {
        IPDPageShapeGroup* pPrev = GetAnimatingShapeGroupByIndex(i - 1);
        const uint32_t n = pPrev->GetAnimatingSteps();
        // The previous group goes back one step so that its own after-effect is applied as before
        // its last step, and then returns to its end. Without steps this is left out, as n - 1
        // would wrap around.
        if (n) {
            pPrev->GotoAnimatingStepN(n - 1);
            DimOrHidePreviousShapeGroup(pPrev, 0);
            pPrev->GotoAnimatingStepN(n);
        }
    }
    pGroup->GotoAnimatingStepN(nStep);
    // A group hidden after its animation hid what each step it has run
    // built as that step ended.
    if (nStep != 0)
        HideCurrentShapeGroup(pGroup);
    m_pCurrentAnimatingShapeGroup = pGroup;
    if (pView)
        DrawView(pView, 1);
    SaveCurrentAnimatingStatus();
}

void CPDWbPage::GotoNextAnimatingStep(void* pView, IPDPageShapeGroup* pGroup, uint32_t nStep)
{
    if (!pGroup)
        return;
    // Groups are matched by object ID. When the named group is already current, the other groups
    // keep their state and only its step is corrected if it differs.
    if (m_pCurrentAnimatingShapeGroup && IDOf(m_pCurrentAnimatingShapeGroup) == IDOf(pGroup)) {
        if (nStep != m_pCurrentAnimatingShapeGroup->GetCurAnimatingStep()) {
            m_pCurrentAnimatingShapeGroup->GotoAnimatingStepN(nStep);
            if (nStep != 0)
                HideCurrentShapeGroup(m_pCurrentAnimatingShapeGroup);
            if (pView)
                DrawView(pView, 1);
        }
        // Nothing is sent from here: this method carries out a command, and sending one again
        // would repeat it.
        StartOneAnimating(pView, 0);
        return;
    }
    const int i = GetIndexOfAnimatingShapeGroup(pGroup);
    // For a group outside the animation list i is -1, and both this loop and the one after it do
    // nothing.
    for (int k = 0; k < i; ++k) {
        IPDPageShapeGroup* g = m_aAnimationShapeGroupList[size_t(k)];
        HideCurrentShapeGroup(g);
        DimOrHidePreviousShapeGroup(g, 0);
        g->DisableAnimating();
    }
    // The test of i is needed because i + 1 is 0 for a group that is not listed, and the loop
    // would otherwise reset every animated group.
    for (size_t k = size_t(i + 1); i >= 0 && k < m_aAnimationShapeGroupList.size(); ++k)
        m_aAnimationShapeGroupList[k]->ResetAnimating(this);
    pGroup->ResetAnimating(this);
    // nStep is the step the group has reached, not the one to show. The call at the end runs the
    // step that follows it.
    pGroup->GotoAnimatingStepN(nStep);
    if (nStep != 0)
        HideCurrentShapeGroup(pGroup);
    m_pCurrentAnimatingShapeGroup = pGroup;
    if (pView)
        DrawView(pView, 1);
    StartOneAnimating(pView, 0);
}

void CPDWbPage::GotoPreviousAnimatingStep(void* pView, IPDPageShapeGroup* pGroup, uint32_t nStep)
{
    if (!pGroup)
        return;
    // The common end of nearly all paths: after-effects are undone first, so that the redraw shows
    // the groups as they were before they were dimmed or hidden.
    auto finish = [&] {
        RestorePreviousShapeGroup(pGroup);
        if (pView)
            DrawView(pView, 1);
        SaveCurrentAnimatingStatus();
    };
    const int i = GetIndexOfAnimatingShapeGroup(pGroup);
    IPDPageShapeGroup* pCurrent = m_pCurrentAnimatingShapeGroup;
    if (!pCurrent || IDOf(pCurrent) != IDOf(pGroup)) {
        for (int k = 0; k < i; ++k)
            m_aAnimationShapeGroupList[size_t(k)]->DisableAnimating();
        for (size_t k = size_t(std::max(i, 0)); k < m_aAnimationShapeGroupList.size(); ++k)
            m_aAnimationShapeGroupList[k]->ResetAnimating(this);
        // nStep is where the sender stood before going back, so 3 leads to step 2. From step 0 the
        // way leads to the group before, placed ahead of its last step.
        if (nStep != 0) {
            pGroup->GotoAnimatingStepN(nStep - 1);
            m_pCurrentAnimatingShapeGroup = pGroup;
        } else {
            // The first group has none before it and becomes the target itself. For a group that
            // is not listed, i - 1 is -2, no target is found and the current group stays.
            IPDPageShapeGroup* pTarget = i == 0 ? pGroup : GetAnimatingShapeGroupByIndex(i - 1);
            if (!pTarget) {
                finish();
                return;
            }
            pTarget->ResetAnimating(this);
            pTarget->GotoBeforeLastStepAnimating(this);
            m_pCurrentAnimatingShapeGroup = pTarget;
        }
        finish();
        return;
    }
    if (nStep != 0 && !pCurrent->IsTimerTriggered()) {
        // The steps back are made by starting over and going forwards to nStep - 1, not by undoing
        // the last step.
        pCurrent->ResetAnimating(this);
        pCurrent->GotoAnimatingStepN(nStep - 1);
        finish();
        return;
    }
    // Back over the groups started by their timers to one a click starts.
    bool bEmpty = false;
    const int nCur = GetIndexOfAnimatingShapeGroup(pCurrent);
    IPDPageShapeGroup* pStop = WalkBackOverTimerGroups(*this, nCur, &bEmpty);
    if (bEmpty) {
        finish();
        return;
    }
    if (!pStop) {
        RestartFromFirstGroup(*this);
    } else if (!pStop->BackOneStep(this)) {
        // Nothing before the first group: no redraw, but the walk may have
        // reset groups, so the position is kept.
        if (GetIndexOfAnimatingShapeGroup(pStop) == 0) {
            SaveCurrentAnimatingStatus();
            return;
        }
        // The walk begins one place earlier because this group has no step left to take back.
        if (!StepBackToClickGroup(*this, nCur - 1)) {
            finish();
            return;
        }
    }
    finish();
}

void CPDWbPage::ShowAllShape(void* pView)
{
    const size_t n = m_aAnimationShapeGroupList.size();
    // The last group is treated separately below. The test k + 1 < n also keeps an empty list out,
    // where n - 1 would wrap around.
    for (size_t k = 0; k + 1 < n; ++k) {
        IPDPageShapeGroup* g = m_aAnimationShapeGroupList[k];
        g->GotoAnimatingStepN(g->GetAnimatingSteps());
        HideCurrentShapeGroup(g);
        DimOrHidePreviousShapeGroup(g, 1);
        g->DisableAnimating();
    }
    if (n) {
        IPDPageShapeGroup* pLast = m_aAnimationShapeGroupList.back();
        const uint32_t nSteps = pLast->GetAnimatingSteps();
        pLast->GotoAnimatingStepN(nSteps);
        HideCurrentShapeGroup(pLast);
        DimOrHidePreviousShapeGroup(pLast, 1);
        if (nSteps) {
            // One step back and forwards again lets the last group's earlier steps get their
            // after-effect while its last step stays as shown.
            pLast->GotoAnimatingStepN(nSteps - 1);
            DimOrHidePreviousShapeGroup(pLast, 0);
            pLast->GotoAnimatingStepN(nSteps);
            pLast->DisableAnimating();
        }
    }
    m_pCurrentAnimatingShapeGroup = nullptr;
    SaveCurrentAnimatingStatus();
    if (pView)
        DrawView(pView, 1);
}

bool CPDWbPage::BackOneAnimating(void* pView, uint8_t bSendCommand)
{
    IPDPageShapeGroup* pCurrent = m_pCurrentAnimatingShapeGroup;
    bool bEmpty = false;
    if (pCurrent) {
        // Command 6 names the step before the move, since the receiver subtracts the step itself.
        if (bSendCommand)
            SendAnimatingCommand(pCurrent, 6);
        const int nCur = GetIndexOfAnimatingShapeGroup(pCurrent);
        // Remembered before the walk, because afterwards another group may be current and the
        // command below may still have to name this one.
        IPDPageShapeGroup* pBefore = GetAnimatingShapeGroupByIndex(nCur - 1);
        IPDPageShapeGroup* pStop = WalkBackOverTimerGroups(*this, nCur, &bEmpty);
        if (bEmpty)
            return false;
        if (!pStop) {
            RestartFromFirstGroup(*this);
        } else if (!pCurrent->BackOneStep(this)) {
            // The group has no step to take back, so the click group before it is sought. At the
            // first position, or for a group not listed, there is none and the page stays as it
            // is.
            if (nCur <= 0 || !StepBackToClickGroup(*this, nCur - 1))
                return false;
        }
        if (bSendCommand)
            SendAnimatingCommand(pBefore && pBefore->IsTimerTriggered() ? pBefore : m_pCurrentAnimatingShapeGroup,
                                 PD_ANIMPDU_ACTION_NEXTGROUP);
    } else {
        IPDPageShapeGroup* pLast = GetLastAnimatingShapeGroup();
        if (!pLast)
            return false;
        IPDPageShapeGroup* pFound =
            WalkBackOverTimerGroups(*this, int(m_aAnimationShapeGroupList.size()) - 1, &bEmpty);
        if (bEmpty)
            return false;
        if (pFound) {
            // The walk left this group in its finished state, so it can be placed before its last
            // step without a reset.
            pFound->GotoBeforeLastStepAnimating(this);
        } else {
            // Every group starts by its timer: back to the first, which
            // then waits for a click.
            RestartFromFirstGroup(*this);
            pFound = m_pCurrentAnimatingShapeGroup;
        }
        if (bSendCommand) {
            // Command 7 names the position to reach, unlike command 6, so it is sent after the
            // group has been placed.
            SendAnimatingCommand(pFound, 7);
            SendAnimatingCommand(pLast->IsTimerTriggered() ? pLast : pFound, PD_ANIMPDU_ACTION_NEXTGROUP);
        }
        m_pCurrentAnimatingShapeGroup = pFound;
    }
    // Undone only now that the new current group is set, as the groups to restore are those before
    // it.
    RestorePreviousShapeGroup(m_pCurrentAnimatingShapeGroup);
    SaveCurrentAnimatingStatus();
    if (pView)
        DrawView(pView, 1);
    return true;
}

bool CPDWbPage::OnAnimationAction(void* pView, int nAction, DWORD dwGroupID, DWORD nParam)
{
    // The group is looked up for every action, also for 1, 2 and 8, which do not use it. An
    // unknown ID therefore stops those as well.
    IPDPageShapeGroup* pGroup = FindShapeGroupByID(dwGroupID);
    if (!pGroup) {
        char achLine[96];
        std::snprintf(achLine, sizeof(achLine), "CPDWbPage: animation action %d names no shape group %08x", nAction,
                      dwGroupID);
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, achLine);
        return false;
    }
    // With animations switched off the action counts as handled, although nothing changes on the
    // page.
    if (!IsDocShowAnimation())
        return true;
    // 5 and 6 take the step the sender stood at before moving, 7 takes the step to reach. Actions
    // without a case are accepted and do nothing.
    switch (nAction) {
    case 1:
        GotoFirstAnimating(pView);
        break;
    case 2:
        GotoLastAnimating(pView);
        break;
    case 5:
        GotoNextAnimatingStep(pView, pGroup, nParam);
        break;
    case 6:
        GotoPreviousAnimatingStep(pView, pGroup, nParam);
        break;
    case 7:
        GotoAnimatingShape(pView, pGroup, nParam);
        break;
    case 8:
        ShowAllShape(pView);
        break;
    default:
        break;
    }
    return true;
}

void CPDWbPage::SendAnimatingCommand(IPDPageShapeGroup* pGroup, uint8_t nAction)
{
    if (!m_pPDDocument)
        return;
    const DWORD dwID = pGroup ? IDOf(pGroup) : 0xFFFFFFFF;
    const uint32_t nStep = pGroup ? pGroup->GetCurAnimatingStep() : 0;
    const int nPageNo = GetPageNo();
    // These two announce the step just started and are noted in the document with a last argument
    // of 0; the other actions pass 1.
    if (nAction == PD_ANIMPDU_ACTION_NEXTGROUP || nAction == PD_ANIMPDU_ACTION_TIMERSTEP) {
        m_pPDDocument->SetAnimatingItem(nPageNo, dwID, nStep, nAction, 1, 0);
    } else if (!(nAction == 6 && pGroup && pGroup == GetFirstAnimatingShapeGroup() && nStep == 0 &&
                 pGroup->GetAnimatingSteps() != 0)) {
        m_pPDDocument->SetAnimatingItem(nPageNo, dwID, nStep, nAction, 1, 1);
    }
    // Every side notes the position in its own document, but only the presenter sends it on.
    if (m_pPDDocument->IsPresenter())
        m_pPDDocument->SendAnimatingCommand(nPageNo, dwID, nStep, nAction);
}
