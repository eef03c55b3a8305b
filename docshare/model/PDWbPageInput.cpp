// Mouse and key events of a page's window turned into shape actions,
// animation steps and page changes posted to the application, and the tag
// events of quick-start controls.
#include "docshare/model/PDWbPage.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPageShapeGroup.h"
#include "docshare/model/PDShapeEffect.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDApp.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kMouseButtonDown = 1;
constexpr int kMouseMove = 4;
constexpr int kLeftButton = 1;

constexpr int kTagClick = 1;
constexpr int kTagEnter = 3;
constexpr int kTagLeave = 4;
constexpr int kTagMove = 5;

bool IsVisibleForXP(IPDPageShapeGroup* p)
{
    auto* g = dynamic_cast<CPDShapeGroup*>(p->GetPageObject());
    return g ? g->GetVisibleForXP() != 0 : p->IsVisible();
}

bool Contains(const PDRect& rc, PDPoint pt)
{
    const int32_t l = std::min(rc.left, rc.right), r = std::max(rc.left, rc.right);
    const int32_t t = std::min(rc.top, rc.bottom), b = std::max(rc.top, rc.bottom);
    return pt.x >= l && pt.x <= r && pt.y >= t && pt.y <= b;
}

}  // namespace

int CPDWbPage::OnMouseEvent(void* pView, int nMouseEvent, int nMouseButton, PDPoint ptMousePos, LPARAM lParam,
                            IPDPageShapeGroup*)
{
    if (m_bForgetMouseEvent)
        return 0;
    // A page animated by its timeline finds the group as the animation
    // shows it, and leaves the event to the timeline.
    IPDPageShapeGroup* pGroup =
        m_pCPDTimeLine ? GetShapeGroupFromMousePosForXP(ptMousePos) : GetShapeGroupFromMousePosition(ptMousePos);
    OnMouseEventZp(pGroup, nMouseEvent, nMouseButton);
    if (!pGroup)
        return 0;
    if (m_pCPDTimeLine)
        return OnMouseEventXP(pView, uint16_t(nMouseEvent), uint16_t(nMouseButton), ptMousePos,
                              static_cast<unsigned long>(lParam), pGroup);
    if (nMouseEvent != kMouseButtonDown)
        return 0;
    if (pGroup->DoesNeedMouseClick())
        pGroup->OnMouseClickAboveShape(this, pView);
    return 1;
}

IPDPageShapeGroup* CPDWbPage::GetShapeGroupFromMousePosition(PDPoint ptMousePos) const
{
    for (auto it = m_aShapeGroupList.rbegin(); it != m_aShapeGroupList.rend(); ++it)
        if ((*it)->IsVisible() && Contains((*it)->GetNormalBoundRect(), ptMousePos))
            return *it;
    return nullptr;
}

IPDPageShapeGroup* CPDWbPage::GetShapeGroupFromMousePosForXP(PDPoint ptMousePos) const
{
    for (auto it = m_aShapeGroupList.rbegin(); it != m_aShapeGroupList.rend(); ++it)
        if (IsVisibleForXP(*it) && Contains((*it)->GetNormalBoundRect(), ptMousePos))
            return *it;
    return nullptr;
}

int CPDWbPage::OnMouseEventZp(IPDPageShapeGroup* pGroup, int nMouseEvent, int nMouseButton)
{
    if (!pGroup)
        return 0;
    int result = 0;
    if (nMouseEvent == kMouseMove) {
        IPDPageShapeGroup* pLast = m_pLastTimeMouseInShapeGroup;
        if (pLast && pLast != pGroup && pLast->HasTags()) {
            // The group left is one the animation hides: its tags are told.
            const LPARAM lHidden = m_pCPDTimeLine && !IsVisibleForXP(pLast) ? 1 : 0;
            pLast->OnTagEvent(kTagLeave, 0, lHidden);
            result = 1;
        }
        if (pGroup->HasTags()) {
            pGroup->OnTagEvent(pGroup == pLast ? kTagMove : kTagEnter, 0, 0);
            result = 1;
        }
        m_pLastTimeMouseInShapeGroup = pGroup;
    } else if (nMouseEvent == kMouseButtonDown && nMouseButton == kLeftButton && pGroup->HasTags()) {
        pGroup->OnTagEvent(kTagClick, 0, 0);
        result = 1;
    }
    return result;
}

bool CPDWbPage::OnKillFocus()
{
    IPDPageShapeGroup* pLast = m_pLastTimeMouseInShapeGroup;
    m_pLastTimeMouseInShapeGroup = nullptr;
    if (!pLast || !pLast->HasTags())
        return false;
    pLast->OnTagEvent(kTagLeave, 0, 0);
    return true;
}

int CPDWbPage::OnKeyEvent(void* pView, int nVirtualKey, uint8_t bUpDown, LPARAM)
{
    if (bUpDown || !m_pPDDocument)
        return 0;
    if (m_pCPDTimeLine)
        return OnKeyEventXP(pView, uint16_t(nVirtualKey), 0, 0);
    switch (nVirtualKey) {
    case 32:  // space
    case 34:  // page down
    case 39:  // right
    case 40:  // down
        if (m_pCurrentAnimatingShapeGroup && IsDocShowAnimation()) {
            SendAnimatingCommand(m_pCurrentAnimatingShapeGroup, 5);
            SendAnimatingCommand(m_pCurrentAnimatingShapeGroup, PD_ANIMPDU_ACTION_NEXTGROUP);
            StartOneAnimating(pView, 0);
        } else {
            const int nPage = GetPageNo();
            m_pPDDocument->SetAnimatingStatus(nPage, 0xFFFFFFFF, 0);
            m_pPDDocument->SetAnimatingStatus(nPage + 1, 0, 0);
            if (m_pPDDocument->IsPresenter())
                m_pPDDocument->SendAnimatingCommand(nPage + 1, 0, 0, PD_ANIMPDU_ACTION_RESETPAGE);
            m_pPDDocument->SetAnimatingItem(nPage + 1, 0, 0, PD_ANIMPDU_ACTION_RESETPAGE, 1, 1);
            m_pPDDocument->SetAnimatingItem(nPage + 1, 0, 0, PD_ANIMPDU_ACTION_RESETPAGE, 1, 0);
            m_pPDDocument->m_nTriggerType = 1;
            AsyncNextPage();
        }
        return 1;
    case 33:  // page up
    case 37:  // left
    case 38:  // up
        if (!(IsDocShowAnimation() && BackOneAnimating(pView, 1)))
            AsyncPreviousPage();
        return 1;
    case 35:  // end
        AsyncSwitchPage(-1);
        return 1;
    case 36:  // home
        AsyncSwitchPage(0);
        return 1;
    default:
        return 0;
    }
}

void CPDWbPage::HighlightShapeGroup(void* pView, IPDPageShapeGroup* pGroup)
{
    if (!pGroup)
        return;
    pGroup->Highlight();
    DrawView(pView, 1);
}

void CPDWbPage::UnhighlightShapeGroup(void* pView, IPDPageShapeGroup* pGroup)
{
    if (!pGroup)
        return;
    pGroup->Unhighlight();
    DrawView(pView, 1);
}

int CPDWbPage::AsyncNextPage()
{
    if (!m_pPDDocument)
        return 0;
    m_pPDDocument->m_nLastSlideViewed = GetPageNo();
    IPDApp* pApp = GetApp();
    return pApp ? pApp->AsyncNextPage(m_pPDDocument) : 0;
}

int CPDWbPage::AsyncPreviousPage()
{
    if (!m_pPDDocument)
        return 0;
    m_pPDDocument->m_nLastSlideViewed = GetPageNo();
    IPDApp* pApp = GetApp();
    return pApp ? pApp->AsyncPreviousPage(m_pPDDocument) : 0;
}

int CPDWbPage::AsyncSwitchPage(int nPage)
{
    if (!m_pPDDocument)
        return 0;
    m_pPDDocument->m_nLastSlideViewed = GetPageNo();
    if (nPage >= 0 && DWORD(nPage) >= m_pPDDocument->GetPageCount())
        nPage = -1;
    IPDApp* pApp = GetApp();
    return pApp ? pApp->AsyncSwitchPage(m_pPDDocument, nPage) : 0;
}

int CPDWbPage::AsyncSwitchDoc(int nDoc, int nPage)
{
    IPDApp* pApp = GetApp();
    return pApp ? pApp->AsyncSwitchDoc(nDoc, nPage) : 0;
}

int CPDWbPage::AsyncEndShow()
{
    if (!m_pPDDocument)
        return 0;
    m_pPDDocument->m_nLastSlideViewed = GetPageNo();
    IPDApp* pApp = GetApp();
    return pApp ? pApp->AsyncEndShow(m_pPDDocument) : 0;
}

bool CPDWbPage::ClearUpCacheData()
{
    if (m_pPDDocument && m_pPDDocument->GetDocID() == PD_QUICKSTART_DOC_ID)
        OnMouseEventZp(nullptr, kMouseMove, 0);
    return true;
}

int CPDWbPage::ZpSetProperty(const wchar_t* lpName, int eOption, void* pValue)
{
    int result = 0;
    for (IPDPageShapeGroup* p : m_aShapeGroupList)
        if (p->ZpSetProperty(lpName, eOption, pValue))
            result = 1;
    return result;
}

int CPDWbPage::ZpGetProperty(const wchar_t* lpName, int eOption, void* pValue)
{
    int result = 0;
    for (IPDPageShapeGroup* p : m_aShapeGroupList)
        if (p->ZpGetProperty(lpName, eOption, pValue))
            result = 1;
    return result;
}

bool CPDWbPage::OnShapeEffect(void* pShape, unsigned long nNfc, LPARAM lParam1, LPARAM lParam2)
{
    if (!m_pShapeEffect) {
        m_pShapeEffect = new (std::nothrow) CPDShapeEffect;
        if (!m_pShapeEffect)
            return false;
        m_pShapeEffect->Startup(this);
    }
    const int nType = PDShapeEffectTypeOfNotice(nNfc);
    if (nType >= 0)
        m_pShapeEffect->OnShapeEffect(pShape, static_cast<PDShapeEfectType>(nType), lParam1, lParam2);
    return true;
}
