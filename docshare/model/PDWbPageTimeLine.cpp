// A page's slide animations driven by its timeline: the view's animation
// timer, the navigation keys, clicks on trigger shapes, playing all at once,
// animation events received from the presenter or a recording, and the
// context the document keeps for the page.
#include "docshare/model/PDWbPage.h"

#include "docshare/model/PDAnimDrawing.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDDocumentHeader.h"
#include "docshare/model/PDFrameSync.h"
#include "docshare/model/PDGCEngine.h"
#include "docshare/object/PDObjectTable.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/model/PDShapeGroup.h"

#include <memory>

namespace {

// OnTimerXP hands a tick to the timeline only when its wParam equals this id.
constexpr unsigned long kAnimTimer = 200001;
constexpr int kMouseClick = 1;
constexpr int kMouseMove = 4;

// OnKeyEventXP sorts these into three kinds: Space, Page Down, Right and Down step forward, Page
// Up, Left and Up step back, and Home and End leave the page. A key outside the list returns 0
// there.
enum : uint16_t {
    kKeySpace = 32,
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
};

// Background and master groups make the real background of a
// quick-start page.
bool IsRealBackground(IPDPageShapeGroup* p)
{
    // The cast gives null for a page object that is not a CPDShapeGroup. Such a group counts as
    // Slider_None, so it is no background and ends the background run in DrawRealBackground.
    auto* g = dynamic_cast<CPDShapeGroup*>(p->GetPageObject());
    const SliderType t = g ? g->GetPDShapeGroupStru().eSliderType : Slider_None;
    return t == Slider_BK || t == Slider_Master;
}

}  // namespace

// ---------------------------------------------------------------- drawing

void CPDWbPage::InitializeShapeGroupXP()
{
    // The list is rebuilt and sorted before the timeline sees it. DrawRealBackground depends on
    // that order too, since it takes the front group, or the leading run of groups, as the
    // background.
    m_aShapeGroupList = GetShapeGroupsOfSet(PD_OBJSET_SHAPEGROUP);
    AscendSortShapeGroup(m_aShapeGroupList, 0);
    if (m_pCPDTimeLine && IsDocShowAnimation())
        m_pCPDTimeLine->InitializeDrawingObjects(m_aShapeGroupList);
}

// Without bZPDoc only the first group is drawn and m_nIndexOfAnimSG stays 1. With it, groups are
// drawn until the first one that is not a background, whose index is kept: for master, background,
// ordinary, the first two are drawn and the index becomes 2. If the very first group is ordinary,
// nothing is drawn and the index is 0.
void CPDWbPage::DrawRealBackground(PDGraphicContext* pGC, uint8_t bZPDoc)
{
    m_nIndexOfAnimSG = 1;
    // Either a timeline or a shape effect is enough to switch the background to PDDrawGroupXP.
    const bool bPlain = !m_pCPDTimeLine && !m_pShapeEffect;
    auto draw = [&](IPDPageShapeGroup* p) {
        if (bPlain)
            p->Draw(pGC, 1, this);
        else
            PDDrawGroupXP(p->GetPageObject(), pGC, 1, 1, nullptr, this);
    };
    if (m_aShapeGroupList.empty())
        return;
    if (!bZPDoc) {
        draw(m_aShapeGroupList.front());
        return;
    }
    for (size_t i = 0; i < m_aShapeGroupList.size(); ++i) {
        if (!IsRealBackground(m_aShapeGroupList[i])) {
            m_nIndexOfAnimSG = i;
            return;
        }
        draw(m_aShapeGroupList[i]);
    }
}

void CPDWbPage::DrawXP(PDGraphicContext* pGC, uint8_t bShowAllShapeGroups, uint8_t bCrudeShow, CPDWbPage* pPage)
{
    // This has to come before the object list is read below, so that the list is taken from an
    // initialized timeline.
    if (m_pCPDTimeLine)
        InitializeAnimationXP();
    std::vector<PDAnimObject*> aExclude;
    if (m_pCPDTimeLine)
        aExclude = m_pCPDTimeLine->GetAnimObjectList();
    // The effect's list replaces the timeline's list; the two are not merged.
    if (IPDEffectTimeLine* pEffectTimeLine = m_pShapeEffect ? m_pShapeEffect->GetTimeLine() : nullptr)
        aExclude = pEffectTimeLine->GetAnimObjectList();
    // Animated objects are left out of the static drawing only when there are some and the caller
    // did not ask for all groups. Otherwise each group is drawn whole.
    const bool bExclude = !aExclude.empty() && !bShowAllShapeGroups;
    for (IPDPageShapeGroup* p : m_aShapeGroupList) {
        if (bExclude)
            PDDrawGroupStaticXP(p->GetPageObject(), pGC, 0, aExclude, pPage);
        else
            PDDrawGroupXP(p->GetPageObject(), pGC, bShowAllShapeGroups, bCrudeShow, nullptr, pPage);
    }
}

// The page owns the bitmap from here on. The one held before is deleted first, so the new handle
// must be a different one. The timeline and the shape effect get the same handle but are not its
// owners.
void CPDWbPage::SetRealBackgroundBitmap(uint32_t hRealBackgroundBitmap)
{
    InvalidRealBackgroundBitmap();
    m_hRealBackgroundBitmap = hRealBackgroundBitmap;
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->SetRealBackgroundBitmap(hRealBackgroundBitmap);
    if (m_pShapeEffect)
        m_pShapeEffect->SetRealBackgroundBitmap(hRealBackgroundBitmap);
}

void CPDWbPage::InvalidRealBackgroundBitmap()
{
    if (m_hRealBackgroundBitmap)
        DeleteGCObject(m_hRealBackgroundBitmap);
    m_hRealBackgroundBitmap = 0;
    // Both helpers were given this same handle, so they are reset along with the page and do not
    // keep one that has been deleted.
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->SetRealBackgroundBitmap(0);
    if (m_pShapeEffect)
        m_pShapeEffect->SetRealBackgroundBitmap(0);
}

// ---------------------------------------------------------------- timeline

tagPDRect CPDWbPage::GetPageRect() const
{
    return {0, 0, GetPageWidth(), GetPageHeight()};
}

// Returns 0 without a timeline. A tick of some other timer returns 1 and leaves the timeline
// untouched.
uint8_t CPDWbPage::OnTimerXP(void*, unsigned long wParam, unsigned long)
{
    if (!m_pCPDTimeLine)
        return 0;
    if (wParam != kAnimTimer)
        return 1;
    tagPDRect rc = GetPageRect();
    return m_pCPDTimeLine->OnTimer(&rc) ? 1 : 0;
}

uint8_t CPDWbPage::OnKeyEventXP(void*, uint16_t nVirtualKey, uint8_t, unsigned long)
{
    if (!m_pCPDTimeLine || !m_pPDDocument)
        return 0;
    // Set before the switch, so it is in place for page changes started below, and it is set even
    // for a key that ends up unhandled.
    m_pPDDocument->m_bIsSync = 1;
    const bool bEnabled = IsDocShowAnimation();
    tagPDRect rc = GetPageRect();
    switch (nVirtualKey) {
    case kKeySpace:
    case kKeyPageDown:
    case kKeyRight:
    case kKeyDown:
        // The page turns only when animations are off or the timeline reports that it took no step
        // forward.
        if (bEnabled && m_pCPDTimeLine->OnForwardOne(&rc))
            return 1;
        // Must precede the page switch, and names the page about to be shown: on page 4 the null
        // context is set for page 5, where RestoreAnimContext will look.
        m_pPDDocument->SetAnimContext(nullptr, GetPageNo() + 1);
        AsyncNextPage();
        return 1;
    case kKeyPageUp:
    case kKeyLeft:
    case kKeyUp:
        // With animations off, the short circuit keeps the timeline from being stepped back.
        // Unlike the forward keys, no context is set here, so whatever the document keeps for the
        // previous page stays.
        if (!bEnabled || !m_pCPDTimeLine->OnBackwardOne(&rc))
            AsyncPreviousPage();
        return 1;
    case kKeyEnd:
    case kKeyHome:
        // Done whether or not the document shows animations, and before leaving the page. End then
        // asks for page -1 and Home for page 0.
        m_pCPDTimeLine->FinishAnimation();
        AsyncSwitchPage(nVirtualKey == kKeyEnd ? -1 : 0);
        return 1;
    default:
        return 0;
    }
}

// Moves, clicks on empty space and clicks on a group all return 1 while there is a timeline. Other
// mouse events return 0.
uint8_t CPDWbPage::OnMouseEventXP(void* pView, uint16_t nMouseEvent, uint16_t, PDPoint, unsigned long,
                                  IPDPageShapeGroup* pShapeGroup)
{
    if (!m_pCPDTimeLine)
        return 0;
    if (nMouseEvent == kMouseMove)
        return 1;
    if (nMouseEvent != kMouseClick)
        return 0;
    if (!pShapeGroup)
        return 1;
    // A click the group's action did not take may still start its sequence.
    if (pShapeGroup->DoesNeedMouseClick() && pShapeGroup->OnMouseClickAboveShape(this, pView))
        return 1;
    CPDIDObject* pObject = pShapeGroup->GetPageObject();
    // Sequences are found by the id of the clicked group's page object, so a group without an
    // object can start none.
    IPDInteractiveSequence* pSequence = pObject ? m_pCPDTimeLine->GetSequenceTriggeredBy(pObject->GetObjectID()) : nullptr;
    if (pSequence && IsDocShowAnimation()) {
        tagPDRect rc = GetPageRect();
        m_pCPDTimeLine->OnShapeTrigger(&rc, pSequence);
    }
    return 1;
}

void CPDWbPage::FlushAllAnimation()
{
    if (!m_pCPDTimeLine || !IsDocShowAnimation())
        return;
    tagPDRect rc = GetPageRect();
    m_pCPDTimeLine->OnFlushAll(&rc);
}

void CPDWbPage::RestoreAnimContext()
{
    if (!m_pCPDTimeLine || !m_pPDDocument || !IsDocShowAnimation())
        return;
    tagPDRect rc = GetPageRect();
    m_pCPDTimeLine->RestoreAnimContext(m_pPDDocument->GetAnimContext(GetPageNo()), &rc);
}

// Saving does not ask whether the document shows animations; only RestoreAnimContext does. The
// context is filed under the current page number, so this must run while the page still has the
// number it will be restored by.
void CPDWbPage::SaveAnimContext()
{
    if (!m_pCPDTimeLine)
        return;
    CPDAnimContext* pContext = m_pCPDTimeLine->SaveAnimContext();
    if (m_pPDDocument)
        m_pPDDocument->SetAnimContext(pContext, GetPageNo());
}

CPDAnimContext* CPDWbPage::GetAnimContext() const
{
    return m_pPDDocument ? m_pPDDocument->GetAnimContext(GetPageNo()) : nullptr;
}

// Changes only what the document keeps. The running timeline sees it when RestoreAnimContext is
// next called.
void CPDWbPage::SetAnimContext(const CPDAnimContext* pAnimContext)
{
    if (m_pPDDocument)
        m_pPDDocument->SetAnimContext(pAnimContext, GetPageNo());
}

// An event turned away here is not tried again by PlayAnimEvents, which counts it as played before
// the call.
void CPDWbPage::OnAnimEventReceive(uint8_t nEventType, void* pAnimContext, unsigned long nParam)
{
    if (!m_pCPDTimeLine || !m_pPDDocument)
        return;
    // The presenter's own events are not played back to it.
    if (m_pPDDocument->IsPresenter() || !IsDocShowAnimation())
        return;
    tagPDRect rc = GetPageRect();
    m_pCPDTimeLine->OnAnimEventReceive(nEventType, pAnimContext, &rc, static_cast<uint32_t>(nParam));
}

uint8_t CPDWbPage::GetTimeLineFlag() const
{
    return m_pPDPageHeader && m_pPDPageHeader->GetTimeLineFlag() ? 1 : 0;
}

uint8_t CPDWbPage::GetImportPPTVersion() const
{
    CPDDocumentHeader* pHeader = m_pPDDocument ? m_pPDDocument->GetPDDocumentHeader() : nullptr;
    return pHeader ? pHeader->GetOriginalDocVersion() : 0;
}

// Makes the same presenter test as OnAnimEventReceive with the opposite outcome, so a page does
// not play back what it sends.
void CPDWbPage::OnAnimEventSend(uint8_t nEventType, const CPDAnimContext* pAnimContext, uint32_t nParam)
{
    // Only the presenter's side tells the others, and only while the
    // document shows animations.
    if (m_pPDDocument && m_pPDDocument->IsPresenter() && IsDocShowAnimation())
        m_pPDDocument->OnAnimEventSend(GetPageNo(), nEventType, pAnimContext, nParam);
}

void CPDWbPage::PlayAnimEvents()
{
    // While the timeline is not ready the counter does not move, so the events wait for a later
    // call.
    if (!m_pCPDTimeLine || !m_pPDDocument || !m_pCPDTimeLine->IsReadyForEvents())
        return;
    // Read once, so the lag of each event in this call is measured against the same moment.
    const uint32_t dwNow = PDGetPlayTime();
    // Read again at each event: playing one may keep more.
    while (HasAnimEventsToPlay()) {
        // The counter moves on before the event is played, so a nested call would not play it
        // twice.
        const CPDDocument::tagPDAnimEventRecord& e = (*m_pPDDocument->GetAnimEvents(GetPageNo()))[m_nAnimEventsPlayed++];
        // A copy of its own: playing it may drop what the document kept.
        std::unique_ptr<CPDAnimContext> pContext(e.pContext ? e.pContext->Clone() : nullptr);
        // A context that could not be copied drops its event, rather than playing it as one that
        // had none.
        if (e.pContext && !pContext)
            continue;
        // Taken out of the record first, because playing may change the list that e refers to.
        const int nEvent = e.nEvent;
        const unsigned long nParam = static_cast<unsigned long>(e.lParam);
        // An event kept at 5000 and played at 5300 gets a lag of 300. One stamped later than now
        // gets 0, as the unsigned difference would wrap to a huge value.
        PDSetTickLag(dwNow > e.dwTime ? dwNow - e.dwTime : 0);
        OnAnimEventReceive(uint8_t(nEvent), pContext.get(), nParam);
        // Cleared after each event so that the lag does not reach code that runs later.
        PDSetTickLag(0);
    }
}

bool CPDWbPage::HasAnimEventsToPlay() const
{
    const auto* pEvents = m_pPDDocument ? m_pPDDocument->GetAnimEvents(GetPageNo()) : nullptr;
    return pEvents && m_nAnimEventsPlayed < pEvents->size();
}

// The counter is reset even without a timeline, so the next PlayAnimEvents starts again from the
// first kept event.
void CPDWbPage::RestartAnimationXP()
{
    m_nAnimEventsPlayed = 0;
    if (!m_pCPDTimeLine)
        return;
    tagPDRect rc = GetPageRect();
    m_pCPDTimeLine->ResetToStart(&rc);
}

void CPDWbPage::InitializeAnimationXP()
{
    if (m_pCPDTimeLine && IsDocShowAnimation())
        m_pCPDTimeLine->InitializeAnimation();
}

void CPDWbPage::StartTimer()
{
    if (!m_pCPDTimeLine || !IsDocShowAnimation())
        return;
    m_pCPDTimeLine->CreateTimer();
    m_pCPDTimeLine->InitializeTrigger();
}

// Creates the timer again without the IsDocShowAnimation test and without setting up triggers,
// unlike StartTimer.
void CPDWbPage::FullScreenNotify(uint8_t)
{
    if (m_pCPDTimeLine)
        m_pCPDTimeLine->CreateTimer();
}

// Returns true only for the two events it acts on, 1 to freeze and 2 to melt, and only while
// animations are shown.
bool CPDWbPage::OnUpdateEvent(void*, int nUpdateEvent, LPARAM)
{
    if (!m_pCPDTimeLine || !IsDocShowAnimation())
        return false;
    switch (nUpdateEvent) {
    case 1:
        m_pCPDTimeLine->FreezeAnimation(1);
        return true;
    case 2:
        m_pCPDTimeLine->MeltAnimation(1);
        return true;
    default:
        return false;
    }
}
