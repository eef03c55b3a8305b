// Shape groups: items and their record in both layouts (the current one
// carries items beyond 255 behind the tags), settings resolved on the page,
// the mouse and timer decisions, quick-start notices, hiding and dimming
// after an animation, and the display rectangle of the group.
#include "docshare/model/PDShapeGroup.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDPPT.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

IPDShapeGroupPage* g_pGroupPage = nullptr;

constexpr uint16_t kEntryEffectDissolveFirst = 3841;
constexpr uint16_t kEntryEffectDissolveLast = 3843;
constexpr uint8_t kAfterEffectHide = 1;
constexpr uint8_t kAfterEffectDim = 2;
constexpr uint8_t kAfterEffectHideOnNext = 3;
constexpr uint8_t kTextLevelAllAtOnce = 16;

bool IsEmpty16(const PDRect16& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

uint64_t RoomTo(CPDArchive& ar, int64_t nEnd)
{
    const int64_t n = nEnd - ar.Tell();
    return n <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(n), ar.Remaining());
}

}  // namespace

void CPDShapeGroup::SetPageActions(IPDShapeGroupPage* pActions)
{
    g_pGroupPage = pActions;
}

CPDShapeGroup::CPDShapeGroup()
{
    SetObjectType(PD_OBJ_SHAPE_GROUP);
    m_struPDShapeGroup = {};
    m_struPDShapeGroup.ActionSettings = PD_NO_OBJECT;
    m_struPDShapeGroup.AnimationSettings = PD_NO_OBJECT;
    m_struPDShapeGroup.WebAlternativeText = PD_NO_OBJECT;
    m_struPDShapeGroup.eSliderType = Slider_None;
}

CPDShapeGroup::~CPDShapeGroup()
{
    DeleteAllShapeItems();
}

// ---------------------------------------------------------------- items

bool CPDShapeGroup::AddShapeItem(PDShapeItem* pItem)
{
    if (!pItem)
        return false;
    if (std::find(m_aShapeItems.begin(), m_aShapeItems.end(), pItem) != m_aShapeItems.end()) {
        if (pItem->pShape)
            pItem->pShape->SetShapeGroup(this);
        return false;
    }
    try {
        m_aShapeItems.push_back(pItem);
    } catch (const std::bad_alloc&) {
        // The shape stays unbound: a group that never held it must not be
        // the one it looks for when either goes away.
        return false;
    }
    if (pItem->pShape)
        pItem->pShape->SetShapeGroup(this);
    return true;
}

bool CPDShapeGroup::DeleteShapeItemAt(size_t i)
{
    if (i >= m_aShapeItems.size())
        return false;
    delete m_aShapeItems[i];
    m_aShapeItems.erase(m_aShapeItems.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

void CPDShapeGroup::DeleteAllShapeItems()
{
    for (PDShapeItem* pItem : m_aShapeItems) {
        if (pItem->pShape && pItem->pShape->GetShapeGroup() == this)
            pItem->pShape->SetShapeGroup(nullptr);
        delete pItem;
    }
    m_aShapeItems.clear();
}

void CPDShapeGroup::AdjustPositionForReplaceText(PDPoint pos)
{
    for (PDShapeItem* pItem : m_aShapeItems) {
        pItem->ShapePosition.x += pos.x;
        pItem->ShapePosition.y += pos.y;
        if (pItem->pShape)
            pItem->pShape->SetShapePosition(pItem->ShapePosition);
    }
}

PDRect CPDShapeGroup::GetNormalBoundRect()
{
    const PDShapeGroup& g = m_struPDShapeGroup;
    return {g.ShapeGroupPosition.x, g.ShapeGroupPosition.y, g.ShapeGroupPosition.x + g.ShapeGroupSize.width,
            g.ShapeGroupPosition.y + g.ShapeGroupSize.height};
}

bool CPDShapeGroup::HasTransparentSolidFill()
{
    for (PDShapeItem* pItem : m_aShapeItems) {
        CPDFillFormat* pFill = pItem->pShape && pItem->pShape->HasFillFormat()
                                   ? pItem->pShape->GetCPDFillFormat(nullptr)
                                   : nullptr;
        if (!pFill)
            continue;
        const tagPDFillFormat& f = pFill->GetPDFillFormatStru();
        if (f.FillType == PD_FILL_COLOR && f.PDFillElement.Color.Transparency != 0)
            return true;
    }
    return false;
}

CPDShape* CPDShapeGroup::FirstShape() const
{
    return m_aShapeItems.empty() ? nullptr : m_aShapeItems[0]->pShape;
}

// ---------------------------------------------------------------- settings

CPDActionSettings* CPDShapeGroup::GetPDActionSettings()
{
    if (!HasActionSettins())
        return nullptr;
    if (m_pActionSettings)
        return m_pActionSettings;
    CPDWbPage* pPage = PDModelDoc(m_pPDDocument) ? PDModelDoc(m_pPDDocument)->GetCurrentPage() : nullptr;
    if (pPage)
        m_pActionSettings = dynamic_cast<CPDActionSettings*>(pPage->GetObjectByID(m_struPDShapeGroup.ActionSettings));
    return m_pActionSettings;
}

CPDAnimationSettings* CPDShapeGroup::GetPDAnimationSettings(CPDWbPage* pPage)
{
    if (!HasAnimationSettings())
        return nullptr;
    if (m_pAnimationSettings)
        return m_pAnimationSettings;
    if (!pPage)
        pPage = PDModelDoc(m_pPDDocument) ? PDModelDoc(m_pPDDocument)->GetCurrentPage() : nullptr;
    if (pPage)
        m_pAnimationSettings = dynamic_cast<CPDAnimationSettings*>(
            pPage->GetObjectByIDandType(m_struPDShapeGroup.AnimationSettings, 85));
    return m_pAnimationSettings;
}

uint16_t CPDShapeGroup::GetAnimatingEntryEffect()
{
    CPDAnimationSettings* p = GetPDAnimationSettings(nullptr);
    return p ? p->GetPDAnimationSettingsStru().EntryEffect : 0;
}

uint32_t CPDShapeGroup::GetAnimationOrder()
{
    CPDAnimationSettings* p = GetPDAnimationSettings(nullptr);
    return p ? p->GetPDAnimationSettingsStru().AnimationOrder : 0;
}

uint8_t CPDShapeGroup::GetAfterEffect()
{
    CPDAnimationSettings* p = GetPDAnimationSettings(nullptr);
    return p ? p->GetPDAnimationSettingsStru().AfterEffect : 0;
}

tagPDTextAnimation CPDShapeGroup::GetTextAnimation()
{
    CPDAnimationSettings* p = GetPDAnimationSettings(nullptr);
    return p ? p->GetPDAnimationSettingsStru().AdditionalAnimation.TextEffect : tagPDTextAnimation{};
}

uint32_t CPDShapeGroup::GetPDTextAnimation()
{
    const tagPDTextAnimation t = GetTextAnimation();
    return static_cast<uint32_t>(t.TextLevelEffect) | (static_cast<uint32_t>(t.TextUnitEffect) << 8) |
           (static_cast<uint32_t>(t.AnimateTextInReverse) << 16) | (static_cast<uint32_t>(t.AnimateBackground) << 24);
}

bool CPDShapeGroup::IsAnimationTriggedByTimer()
{
    if (m_bOverrideTimerTrigger)
        return false;
    CPDAnimationSettings* p = GetPDAnimationSettings(nullptr);
    return p && p->GetPDAnimationSettingsStru().AdvanceMode == 2;
}

bool CPDShapeGroup::TimerTrigAnimation(uint32_t dwLastAnimatingTime, uint32_t dwCurrentTime)
{
    if (!IsAnimationTriggedByTimer())
        return false;
    return dwCurrentTime - dwLastAnimatingTime > GetPDAnimationSettings(nullptr)->GetPDAnimationSettingsStru().AdvanceTime;
}

void CPDShapeGroup::DisableAnimating()
{
    CPDShapeGroupAnimation::DisableAnimating();
}

// ---------------------------------------------------------------- tags

CPDTags* CPDShapeGroup::GetTags()
{
    if (m_struPDShapeGroup.Tags == PD_NO_OBJECT || !m_pPDDocument)
        return nullptr;
    if (m_pTags)
        return m_pTags;
    CPDDocument* pDoc = PDModelDoc(m_pPDDocument);
    CPDWbPage* pPage = pDoc->GetCurrentPage();
    if (!pPage && g_pGroupPage)
        pPage = g_pGroupPage->GetFirstPage(pDoc);
    // Without a current page the tags are looked for on the first page,
    // which becomes the document's current position.
    if (!pPage && (pPage = pDoc->GetPage(0, 0)) != nullptr)
        pDoc->m_nCurPagePos = 0;
    if (!pPage)
        return nullptr;
    m_pTags = dynamic_cast<CPDTags*>(pPage->GetObjectByIDandType(m_struPDShapeGroup.Tags, 98));
    if (m_pTags) {
        m_pTags->SetContainer(this);
        m_pTags->InitalizeTags();
    }
    return m_pTags;
}

bool CPDShapeGroup::ZpGetProperty(const wchar_t* lpName, PDZpOption eOption, void** pValue)
{
    CPDTags* pTags = GetTags();
    return pTags && pTags->GetProperty(lpName, eOption, pValue);
}

bool CPDShapeGroup::ZpSetProperty(const wchar_t* lpName, PDZpOption eOption, void* pValue)
{
    CPDTags* pTags = GetTags();
    return pTags && pTags->SetProperty(lpName, eOption, pValue);
}

void CPDShapeGroup::OnTagEvent(int nEvent, WPARAM wParam, LPARAM lParam)
{
    if (CPDTags* pTags = GetTags())
        OnEvent(pTags, static_cast<unsigned long>(nEvent), wParam, lParam);
}

bool CPDShapeGroup::ZpSetProperty(const wchar_t* lpName, int eOption, void* pValue)
{
    return ZpSetProperty(lpName, static_cast<PDZpOption>(eOption), pValue);
}

bool CPDShapeGroup::ZpGetProperty(const wchar_t* lpName, int eOption, void* pValue)
{
    return ZpGetProperty(lpName, static_cast<PDZpOption>(eOption), static_cast<void**>(pValue));
}

bool CPDShapeGroup::Notify(unsigned long nNfc, unsigned long nCtrlID, LPARAM lParam1, LPARAM lParam2)
{
    CPDWbPage* pPage = PDModelDoc(m_pPDDocument) ? PDModelDoc(m_pPDDocument)->GetCurrentPage() : nullptr;
    if (!pPage)
        return false;
    // The controls' commands go to the viewer application of the module.
    m_pCmdDistach = PDModuleApp();
    switch (nNfc) {
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
        if (g_pGroupPage)
            g_pGroupPage->OnShapeEffect(pPage, this, nNfc, lParam1, lParam2);
        else
            pPage->OnShapeEffect(this, nNfc, lParam1, lParam2);
        return true;
    case 3:
        OnNamedAction(nCtrlID, lParam1, lParam2);
        return true;
    case 4:
        ShowHandCursor(static_cast<uint8_t>(lParam1));
        return true;
    case 5:
        ShowToolTip(nCtrlID, reinterpret_cast<const wchar_t*>(lParam1), reinterpret_cast<PDPoint*>(lParam2));
        return true;
    case 6:
        HideToolTip(nCtrlID);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- mouse

namespace {

const tagPDActionSetting* ClickAction(CPDActionSettings* p)
{
    return p ? &p->m_oMouseClickAction.m_struActionSetting : nullptr;
}

const tagPDActionSetting* OverAction(CPDActionSettings* p)
{
    return p ? &p->m_oMouseOverAction.m_struActionSetting : nullptr;
}

bool ActionWanted(const tagPDActionSetting* a)
{
    return a && a->ActionType != 255 && (a->ActionType != 0 || a->extraAction != 0);
}

}  // namespace

bool CPDShapeGroup::DoesNeedMouseClick()
{
    return ActionWanted(ClickAction(GetPDActionSettings()));
}

bool CPDShapeGroup::DoesNeedMouseMove()
{
    return ActionWanted(OverAction(GetPDActionSettings()));
}

bool CPDShapeGroup::DoesNeedHighlightWhenMouseOver()
{
    CPDActionSettings* p = GetPDActionSettings();
    return p && ClickAction(p)->ActionType != 255 && (OverAction(p)->extraAction & 0x02);
}

namespace {

// A click's or mouse-over's page change: through the installed page
// services, else through the page itself (its application).
void RequestPageAction(CPDWbPage* pPage, const tagPDActionSetting& a, int nLastViewed)
{
    IPDShapeGroupPage* s = g_pGroupPage;
    if (!s && !pPage)
        return;
    switch (a.ActionType) {
    case 1: s ? s->AsyncNextPage(pPage) : void(pPage->AsyncNextPage()); break;
    case 2: s ? s->AsyncPreviousPage(pPage) : void(pPage->AsyncPreviousPage()); break;
    case 3: s ? s->AsyncSwitchPage(pPage, 0) : void(pPage->AsyncSwitchPage(0)); break;
    case 4: s ? s->AsyncSwitchPage(pPage, -1) : void(pPage->AsyncSwitchPage(-1)); break;
    case 5: s ? s->AsyncSwitchPage(pPage, nLastViewed) : void(pPage->AsyncSwitchPage(nLastViewed)); break;
    case 6: s ? s->AsyncEndShow(pPage) : void(pPage->AsyncEndShow()); break;
    case 14: {
        const int n = static_cast<int>(a.Param);
        s ? s->AsyncSwitchPage(pPage, n) : void(pPage->AsyncSwitchPage(n));
        break;
    }
    default: break;
    }
}

}  // namespace

bool CPDShapeGroup::ActOnMouseClick(CPDWbPage* pPage)
{
    const tagPDActionSetting* a = ClickAction(GetPDActionSettings());
    if (!a || a->ActionType == 0 || a->ActionType == 13)
        return false;
    RequestPageAction(pPage, *a, pPage ? pPage->GetLastViewedSlideIndex() : 0);
    return true;
}

void CPDShapeGroup::OnMouseMoveAboveShape(CPDWbPage* pPage, void*)
{
    if (const tagPDActionSetting* a = OverAction(GetPDActionSettings()))
        RequestPageAction(pPage, *a, -2);
}

// ---------------------------------------------------------------- visibility

bool CPDShapeGroup::IsVisible()
{
    if (!HasAnimationSettings() || m_bIsAnimatingOver || m_dwCurrentAnimatingStep != 0)
        return true;
    return DoesntAnimateAttachedShape();
}

namespace {

// Whether the settings hide the group after its animation.
bool HidesAfterwards(const tagPDAnimationSettings& s)
{
    return s.AfterEffect == kAfterEffectHide || s.AfterEffect == kAfterEffectHideOnNext ||
           (s.EntryEffect >= kEntryEffectDissolveFirst && s.EntryEffect <= kEntryEffectDissolveLast);
}

}  // namespace

template <typename F>
void CPDShapeGroup::ForEachShape(CPDWbPage* pPage, F&& f)
{
    for (PDShapeItem* pItem : m_aShapeItems)
        if (pItem->pShape)
            f(*pItem->pShape, pItem->pShape->GetCPDTextBox(pPage));
}

template <typename F>
bool CPDShapeGroup::AllShapes(F&& f)
{
    bool bAll = true;
    ForEachShape(nullptr, [&](CPDShape& s, CPDTextBox* pBox) { bAll = bAll && f(s, pBox); });
    return bAll;
}

void CPDShapeGroup::Hide(CPDWbPage* pPage)
{
    if (IsHidden())
        return;
    CPDAnimationSettings* p = GetPDAnimationSettings(pPage);
    if (!p || !HidesAfterwards(p->GetPDAnimationSettingsStru()))
        return;
    ForEachShape(pPage, [](CPDShape& s, CPDTextBox* pBox) {
        s.Hide();
        if (pBox)
            pBox->Hide();
    });
    if (m_dwCurrentAnimatingStep == GetAnimatingSteps())
        m_bIsHidden = 1;
}

void CPDShapeGroup::UnHide(CPDWbPage* pPage)
{
    CPDAnimationSettings* p = GetPDAnimationSettings(pPage);
    if (!p || !HidesAfterwards(p->GetPDAnimationSettingsStru()))
        return;
    ForEachShape(pPage, [](CPDShape& s, CPDTextBox* pBox) {
        s.UnHide();
        if (pBox)
            pBox->UnHide();
    });
}

// The settings and text boxes of the document's current page.
void CPDShapeGroup::Dim()
{
    if (IsDimed())
        return;
    CPDAnimationSettings* p = GetPDAnimationSettings(nullptr);
    if (!p || p->GetPDAnimationSettingsStru().AfterEffect != kAfterEffectDim)
        return;
    const PDColor c = p->GetPDAnimationSettingsStru().DimColor;
    ForEachShape(nullptr, [c](CPDShape& s, CPDTextBox* pBox) {
        s.Dim(c);
        if (pBox)
            pBox->Dim(c);
    });
}

void CPDShapeGroup::UnDim(CPDWbPage* pPage)
{
    CPDAnimationSettings* p = GetPDAnimationSettings(pPage);
    if (!p || p->GetPDAnimationSettingsStru().AfterEffect != kAfterEffectDim)
        return;
    ForEachShape(pPage, [](CPDShape& s, CPDTextBox* pBox) {
        s.UnDim();
        if (pBox)
            pBox->UnDim();
    });
}

bool CPDShapeGroup::IsHidden()
{
    return AllShapes([](CPDShape& s, CPDTextBox* pBox) { return s.IsHidden() && (!pBox || pBox->IsHidden()); });
}

bool CPDShapeGroup::IsDimed()
{
    return AllShapes([](CPDShape& s, CPDTextBox* pBox) { return s.IsDimed() && (!pBox || pBox->IsDimed()); });
}

// ---------------------------------------------------------------- text animation

CPDTextBox* CPDShapeGroup::GetAnimatingTextBox()
{
    CPDShape* pShape = FirstShape();
    return pShape ? pShape->GetCPDTextBox(nullptr) : nullptr;
}

bool CPDShapeGroup::FirstShapeHasTextBox()
{
    CPDShape* pShape = FirstShape();
    return pShape && pShape->HasTextBox();
}

bool CPDShapeGroup::FirstShapeIsVisibleFrame()
{
    CPDShape* pShape = FirstShape();
    return pShape && pShape->IsVisibleFrame();
}

uint32_t CPDShapeGroup::TextBoxAnimatingSteps(const tagPDTextAnimation& anim)
{
    CPDTextBox* pBox = GetAnimatingTextBox();
    return pBox ? std::max<uint32_t>(1, pBox->GetAnimatingSteps(anim)) : 1;
}

// The text box's child steps are defined here, where the shape it names is
// known; level effect 16 animates the whole text at once.
DWORD CPDTextBoxRecord::GetAnimatingChildSteps(const CPDShape&, long, const tagPDTextAnimation& anim)
{
    if (anim.TextUnitEffect != 1 && anim.TextUnitEffect != 2)
        return 1;
    if (anim.TextLevelEffect == 16)
        return anim.TextUnitEffect == 1 ? GetWordCount() : GetCharacterCount();
    const std::vector<DWORD> list = m_aCurAnimParagraphs;
    return anim.TextUnitEffect == 1 ? GetCurAnimWordCount(list) : GetCurAnimCharCount(list);
}

uint32_t CPDShapeGroup::TextBoxAnimatingChildSteps(uint32_t nStep, const tagPDTextAnimation& anim)
{
    // The text box reads the current step through its shape.
    CPDShape* pShape = FirstShape();
    CPDTextBox* pBox = pShape ? pShape->GetCPDTextBox(nullptr) : nullptr;
    return pBox ? std::max<uint32_t>(1, pBox->GetAnimatingChildSteps(*pShape, static_cast<long>(nStep), anim)) : 1;
}

int CPDShapeGroup::TextBoxBuildAnimInfo()
{
    // A text box that does not resolve has nothing to build: the step
    // still plays.
    CPDTextBox* pBox = GetAnimatingTextBox();
    return !pBox || pBox->BuildAnimInfo() ? 1 : 0;
}

int CPDShapeGroup::TextBoxClearAnimInfo()
{
    if (CPDTextBox* pBox = GetAnimatingTextBox())
        pBox->ClearAnimInfo();
    return 1;
}

void CPDShapeGroup::SaveAllProperties()
{
    SaveProperties();
    ForEachShape(nullptr, [](CPDShape& s, CPDTextBox* pBox) {
        s.SaveProperties();
        if (pBox && s.HasTextBox())
            pBox->SaveProperties(nullptr);
    });
}

void CPDShapeGroup::OnStepBegins(CPDWbPage* pPage, void* pView)
{
    // The page dims or hides the group played before this one now.
    if (pPage)
        pPage->OnBeforeAnimatingOneStepCallback(this, nullptr, pView, 0);
}

void CPDShapeGroup::AnimateChildStep(uint16_t nEntryEffect, PDGraphicContext* pGC, CPDWbPage* pPage, void* pView)
{
    IPDPPT::AnimateShapeGroup(this, nEntryEffect, pGC, pPage, pView);
}

// Saved once: the original and the reference frame start as the record.
void CPDShapeGroup::SaveProperties()
{
    if (m_bIsPropertiesSaved)
        return;
    m_struOrgPosition = m_struCurRefPosition = m_struPDShapeGroup.ShapeGroupPosition;
    m_struOrgSize = m_struCurRefSize = m_struPDShapeGroup.ShapeGroupSize;
    m_nOrgRotation = m_nCurRefRotation = m_struPDShapeGroup.Rotation;
    m_bIsPropertiesSaved = 1;
}

void CPDShapeGroup::RestoreProperties()
{
    if (!m_bIsPropertiesSaved)
        return;
    m_struPDShapeGroup.ShapeGroupPosition = m_struOrgPosition;
    m_struPDShapeGroup.ShapeGroupSize = m_struOrgSize;
    m_struPDShapeGroup.Rotation = m_nOrgRotation;
}

PDPoint CPDShapeGroup::GetOrgRefPosition() const
{
    return m_bIsPropertiesSaved ? m_struOrgPosition : m_struPDShapeGroup.ShapeGroupPosition;
}

PDSize CPDShapeGroup::GetOrgRefSize() const
{
    return m_bIsPropertiesSaved ? m_struOrgSize : m_struPDShapeGroup.ShapeGroupSize;
}

int16_t CPDShapeGroup::GetOrgRefRotation() const
{
    return m_bIsPropertiesSaved ? m_nOrgRotation : m_struPDShapeGroup.Rotation;
}

// ---------------------------------------------------------------- rectangles

void CPDShapeGroup::SetDisplayBoundRect()
{
    if (!IsEmpty16(m_struPDShapeGroup.DisplayBoundRect))
        return;
    PDRect r = {};
    for (size_t i = 0; i < m_aShapeItems.size(); ++i) {
        PDShapeItem* pItem = m_aShapeItems[i];
        if (!pItem->pShape)
            continue;
        pItem->pShape->SetShapePosition(pItem->ShapePosition);
        const PDRect rc = pItem->pShape->GetDisplayBoundRect();
        r = i == 0 ? rc : PDUnionRect(r, rc);
    }
    m_struPDShapeGroup.DisplayBoundRect = {static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                                           static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
}

PDRect CPDShapeGroup::GetDisplayBoundRect(uint8_t bWhole)
{
    PDRect rc = {};
    GetDisplayBoundRect(&rc, bWhole);
    return rc;
}

void CPDShapeGroup::GetDisplayBoundRect(PDRect* pRect, uint8_t bWhole)
{
    SetDisplayBoundRect();
    // Asked for the part only, a group building its text gives what the
    // current step shows.
    if (!bWhole && HasTextBoxAnimation()) {
        if (m_dwCurrentAnimatingStep == 1 && m_dwCurrentAnimatingChildStep == 1 &&
            GetTextAnimation().AnimateBackground) {
            if (CPDShape* pShape = FirstShape())
                *pRect = pShape->GetShapeDisplayBoundRect();
        } else if (CPDTextBox* pBox = GetAnimatingTextBox()) {
            *pRect = pBox->GetCurrentDisplayBoundRect();
        }
        return;
    }
    const PDRect16& r = m_struPDShapeGroup.DisplayBoundRect;
    *pRect = {r.left, r.top, r.right, r.bottom};
}

// ---------------------------------------------------------------- drawing

void CPDShapeGroup::Draw(PDGraphicContext* pGC, IPDPageContext* pPage)
{
    for (size_t i = 0; i < m_aShapeItems.size(); ++i) {
        PDShapeItem* pItem = m_aShapeItems[i];
        if (pItem->pShape)
            pItem->pShape->Draw(pGC, pItem->ShapePosition, PDModelPage(pPage));
    }
}

void CPDShapeGroup::Draw(PDGraphicContext* pGC, uint8_t bForceShow, CPDWbPage* pPage)
{
    const uint8_t bHidden = m_bIsHidden;
    const uint8_t bOver = m_bIsAnimatingOver;
    if (bForceShow) {
        m_bIsHidden = 0;
        m_bIsAnimatingOver = 1;
    }
    Draw(pGC, pPage);
    m_bIsHidden = bHidden;
    m_bIsAnimatingOver = bOver;
}

// ---------------------------------------------------------------- record

void CPDShapeGroup::WriteCore(CPDArchive& ar, bool bEarly)
{
    PDShapeGroup& g = m_struPDShapeGroup;
    // The count written is that of the items that follow in the core. Items
    // beyond it go behind the core in the current layout; the early layout
    // has no place for them, so there the core counts them all.
    if (m_aShapeItems.size() > 255) {
        g.nShapeNum = 255;
        g.Flag |= PD_GROUP_FLAG_MORE_ITEMS;
    } else if (bEarly || m_aShapeItems.size() < g.nShapeNum) {
        g.nShapeNum = static_cast<uint8_t>(m_aShapeItems.size());
        g.Flag &= static_cast<uint8_t>(~PD_GROUP_FLAG_MORE_ITEMS);
    }
    ar << g.Flag << g.nShapeNum << static_cast<int16_t>(g.ShapeGroupPosition.x)
       << static_cast<int16_t>(g.ShapeGroupPosition.y) << static_cast<int16_t>(g.ShapeGroupSize.width)
       << static_cast<int16_t>(g.ShapeGroupSize.height) << g.Rotation << g.nZOrderPosition << g.ActionSettings
       << g.AnimationSettings << g.WebAlternativeText;
    if (g.Flag & PD_GROUP_FLAG_BOUND_RECT)
        ar << g.DisplayBoundRect.left << g.DisplayBoundRect.top << g.DisplayBoundRect.right
           << g.DisplayBoundRect.bottom;
    CPDMemArchive oItems;
    for (size_t i = 0; i < g.nShapeNum; ++i) {
        const PDShapeItem* pItem = m_aShapeItems[i];
        oItems << static_cast<int16_t>(pItem->ShapePosition.x) << static_cast<int16_t>(pItem->ShapePosition.y)
               << (pItem->pShape ? pItem->pShape->GetObjectID() : PD_NO_OBJECT);
    }
    if (oItems.Tell() > 0)
        ar.Write(oItems.GetBuffer(), static_cast<DWORD>(oItems.Tell()));
}

void CPDShapeGroup::ResolveItem(int32_t x, int32_t y, uint32_t nID, CPDWbPage* pPage)
{
    if (!m_pPDDocument)
        return;
    if (!pPage)
        pPage = PDModelDoc(m_pPDDocument)->GetWorkingPage();
    if (!pPage || CPDIDObject::IsGlobalObject(nID))
        return;
    CPDIDObject* pObject = pPage->GetObjectByID(nID);
    if (!pObject || pObject->GetObjectType() == PD_OBJ_UNKNOWN || pObject->IsUnknownObject())
        return;
    CPDShape* pShape = dynamic_cast<CPDShape*>(pObject);
    if (!pShape)
        return;
    PDShapeItem* pItem = new (std::nothrow) PDShapeItem{{x, y}, pShape};
    if (!pItem)
        return;
    if (!AddShapeItem(pItem)) {
        delete pItem;
        return;
    }
    pShape->SetShapePosition(pItem->ShapePosition);
    const PDSize s = pShape->GetShapeSize();
    pShape->SetShapeCentroid({x + (s.width >> 1), y + (s.height >> 1)});
}

bool CPDShapeGroup::ReadItems(CPDArchive& ar, DWORD nCount, CPDWbPage* pPage)
{
    const uint64_t nBytes = static_cast<uint64_t>(nCount) * 8;
    if (nBytes > ar.Remaining())
        return false;
    if (nBytes == 0)
        return true;
    unsigned char* pBlock = static_cast<unsigned char*>(PDAllocMem(static_cast<DWORD>(nBytes)));
    if (!pBlock)
        return false;
    ar.Read(pBlock, static_cast<DWORD>(nBytes));
    CPDMemArchive oItems(pBlock, static_cast<DWORD>(nBytes), 0);
    for (DWORD i = 0; i < nCount; ++i) {
        int16_t x = 0;
        int16_t y = 0;
        uint32_t nID = 0;
        oItems >> x >> y >> nID;
        ResolveItem(x, y, nID, pPage);
    }
    PDFreeMem(pBlock);
    return true;
}

bool CPDShapeGroup::ReadCore(CPDArchive& ar, CPDWbPage* pPage)
{
    PDShapeGroup& g = m_struPDShapeGroup;
    if (ar.Remaining() < 26)
        return false;
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
    ar >> g.Flag >> g.nShapeNum >> x >> y >> w >> h >> g.Rotation >> g.nZOrderPosition >> g.ActionSettings >>
        g.AnimationSettings >> g.WebAlternativeText;
    g.ShapeGroupPosition = {x, y};
    g.ShapeGroupSize = {w, h};
    if (g.Flag & PD_GROUP_FLAG_BOUND_RECT) {
        if (ar.Remaining() < 8)
            return false;
        ar >> g.DisplayBoundRect.left >> g.DisplayBoundRect.top >> g.DisplayBoundRect.right >>
            g.DisplayBoundRect.bottom;
    }
    DeleteAllShapeItems();
    return ReadItems(ar, g.nShapeNum, pPage);
}

bool CPDShapeGroup::Do_Read(CPDArchive& arFile, CPDDoc&, DWORD nObjectSize, IPDPageContext* pPage)
{
    const int64_t nEnd = static_cast<int64_t>(arFile.Tell()) + std::min<DWORD>(nObjectSize, arFile.Remaining());
    if (!ReadCore(arFile, PDModelPage(pPage)))
        return false;
    // The optional fields follow one another; the first that does not fit
    // ends them.
    m_bMoreCountRead = 0;
    if (RoomTo(arFile, nEnd) < 4) {
        ResaveProperties();
        return true;
    }
    arFile >> m_struPDShapeGroup.Tags;
    if (RoomTo(arFile, nEnd) < 2) {
        ResaveProperties();
        return true;
    }
    uint16_t nSlider = 0;
    arFile >> nSlider;
    if (nSlider <= Slider_Notes)
        m_struPDShapeGroup.eSliderType = static_cast<SliderType>(nSlider);
    if (RoomTo(arFile, nEnd) >= 4) {
        int32_t nMore = 0;
        arFile >> nMore;
        // A count that the record cannot hold is refused before anything is read.
        if (nMore > 0 && (static_cast<uint64_t>(nMore) * 8 > RoomTo(arFile, nEnd) ||
                          !ReadItems(arFile, static_cast<DWORD>(nMore), PDModelPage(pPage))))
            return false;
        m_bMoreCountRead = 1;
        m_nMoreCountRead = nMore;
    }
    ResaveProperties();
    return true;
}

bool CPDShapeGroup::Do_Write(CPDArchive& arFile, CPDDoc&)
{
    RestoreProperties();
    SeekObjectHeader(arFile, 4);
    WriteCore(arFile, false);
    const uint16_t nSlider = m_struPDShapeGroup.eSliderType > Slider_Notes ? 0 : m_struPDShapeGroup.eSliderType;
    arFile << m_struPDShapeGroup.Tags << nSlider;
    if (m_aShapeItems.size() > m_struPDShapeGroup.nShapeNum) {
        arFile << static_cast<int32_t>(m_aShapeItems.size() - m_struPDShapeGroup.nShapeNum);
        for (size_t i = m_struPDShapeGroup.nShapeNum; i < m_aShapeItems.size(); ++i) {
            const PDShapeItem* pItem = m_aShapeItems[i];
            arFile << static_cast<int16_t>(pItem->ShapePosition.x) << static_cast<int16_t>(pItem->ShapePosition.y)
                   << (pItem->pShape ? pItem->pShape->GetObjectID() : PD_NO_OBJECT);
        }
    } else if (m_bMoreCountRead) {
        // A count the record carried stays, so that the bytes behind it are
        // not taken for one when the record is read again.
        arFile << (m_nMoreCountRead < 0 ? m_nMoreCountRead : 0);
    }
    return true;
}

bool CPDShapeGroup::Do_Read_Early(CPDArchive& arFile)
{
    if (m_oObjectHeader.ReadHeader_Early(arFile) == 0 || arFile.Remaining() < 9)
        return false;
    uint8_t nType = 0;
    uint32_t nSize = 0;
    uint32_t nID = 0;
    arFile >> nType >> nSize >> nID;
    // The class stays the one the header named; the body's type byte is
    // kept as read and written back as it was.
    m_nEarlyBodyType = nType;
    SetObjectSize(nSize);
    SetObjectID(nID);
    if (!ReadCore(arFile, nullptr))
        return false;
    ResaveProperties();
    return true;
}

bool CPDShapeGroup::Do_Write_Early(CPDArchive& arFile)
{
    RestoreProperties();
    const uint8_t nType = m_nEarlyBodyType >= 0 ? static_cast<uint8_t>(m_nEarlyBodyType)
                                                : (GetObjectType() >= 256 ? 0 : static_cast<uint8_t>(GetObjectType()));
    const uint32_t nSize = GetObjectSize();
    const uint32_t nID = GetObjectID();
    return WriteEarlyRecord(arFile, 4, [&] {
        arFile << nType << nSize << nID;
        WriteCore(arFile, true);
        return true;
    });
}
