// The page's player of quick-start control effects: each notice changes the
// control's group (visibility of its items, grey, text colours) and, for
// the kinds that change what is shown, redraws the group over the page's
// current picture (its snapshot, or its timeline's frame while it animates)
// through the effect's own timeline.
#include "docshare/model/PDShapeEffect.h"

#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/model/PDAnimSelect.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDTextObjects.h"
#include "docshare/model/PDDocument.h"
#include "docshare/model/PDShape.h"
#include "docshare/model/PDShapeGroup.h"
#include "docshare/model/PDTags.h"
#include "docshare/model/PDWbPage.h"
#include "docshare/model/PDApp.h"
#include "docshare/model/PDObjectMakers.h"

#include <algorithm>
#include <new>

namespace {

// The colours a hovered control reads and changes: its texts' and bullets'.
constexpr uint16_t kHoverColours = 63;

// Per paragraph its bullet text, then its text list (the cut runs once the
// paragraph is split), or its string texts when that list is empty.
template <typename F>
void ForEachParagraphText(CPDTextBox* pBox, F&& f)
{
    if (!pBox)
        return;
    for (size_t i = 0; i < pBox->GetBoundParagraphCount(); ++i) {
        CPDParagraph* pParagraph = pBox->GetBoundParagraph(i);
        if (!pParagraph)
            continue;
        if (auto* pBullet = dynamic_cast<CPDText*>(pParagraph->GetBulletText()))
            f(*pBullet);
        const CPDPtrArray aTexts = pParagraph->GetTextArray();
        if (aTexts.GetCount() > 0) {
            for (void* p : aTexts)
                f(*static_cast<CPDText*>(p));
            continue;
        }
        for (IPDUnitText* p : pParagraph->GetStringText())
            if (auto* pText = dynamic_cast<CPDText*>(p))
                f(*pText);
    }
}

CPDShape* ItemShape(CPDShapeGroup* pGroup, size_t i)
{
    PDShapeItem* pItem = pGroup ? pGroup->GetShapeItemAt(i) : nullptr;
    return pItem ? pItem->pShape : nullptr;
}

bool SameColour(const PDColor& a, const PDColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

int PDShapeEffectTypeOfNotice(unsigned long nNfc)
{
    switch (nNfc) {
    case 1: return PD_SHAPE_EFECT_TYPE_GRAYSCALE;
    case 2: return PD_SHAPE_EFECT_TYPE_VISIBLE;
    case 7: return PD_SHAPE_EFECT_TYPE_MOUSEOVER_I;
    case 8: return PD_SHAPE_EFECT_TYPE_MOUSEOVER_T;
    case 9: return PD_SHAPE_EFECT_TYPE_MOUSEOVER_H;
    case 16: return PD_SHAPE_EFECT_TYPE_CHECKED;
    case 17: return PD_SHAPE_ENABLE_RESTORE_T;
    case 18: return PD_SHAPE_ENABLE_RESTORE_H;
    case 19: return PD_SHAPE_ENABLE_RESTORE_C;
    case 20: return PD_SHAPE_ENABLE_GRAY_C;
    default: return -1;
    }
}

CPDShapeEffect::~CPDShapeEffect()
{
    Shutdown();
}

bool CPDShapeEffect::Startup(void* pPage)
{
    if (!pPage)
        return false;
    m_pPage = static_cast<CPDWbPage*>(pPage);
    // The timeline comes from the animation engine's makers, which the
    // page's application lends.
    IPDApp* pApp = m_pPage->GetApp();
    IPDObjectMakers* pMakers = pApp ? pApp->GetObjectMakers() : nullptr;
    m_pTimeLine = pMakers ? pMakers->MakeEffectTimeLine() : nullptr;
    if (!m_pTimeLine)
        return true;
    m_pTimeLine->SetPDWbPage(m_pPage);
    m_pPage->InitializeShapeGroupXP();
    m_pTimeLine->InitializeDrawingObjects(m_pPage->GetShapeGroupList());
    m_pTimeLine->SetRealBackgroundBitmap(m_pPage->GetRealBackgroundBitmap());
    return true;
}

void CPDShapeEffect::Shutdown()
{
    delete m_pTimeLine;
    m_pTimeLine = nullptr;
}

void CPDShapeEffect::SetBackgroundBitmap(unsigned long hBitmap)
{
    if (m_pTimeLine)
        m_pTimeLine->SetBackgroundBitmapForZP(static_cast<uint32_t>(hBitmap));
}

void CPDShapeEffect::SetRealBackgroundBitmap(unsigned long hBitmap)
{
    if (m_pTimeLine)
        m_pTimeLine->SetRealBackgroundBitmap(static_cast<uint32_t>(hBitmap));
}

void CPDShapeEffect::OnShapeEffect(void* pShape, PDShapeEfectType eType, LPARAM lParam1, LPARAM lParam2)
{
    m_pShape = static_cast<CPDShapeGroup*>(pShape);
    if (!m_pShape || !m_pPage || eType == PD_SHAPE_ENABLE_RESTORE_H)
        return;
    auto* pColors = reinterpret_cast<PDColor*>(lParam1);
    const auto nCount = static_cast<unsigned long>(lParam2);
    switch (eType) {
    case PD_SHAPE_ENABLE_RESTORE_T:
        OnRestoreText(pColors, nCount);
        return;
    case PD_SHAPE_ENABLE_RESTORE_C:
        OnRestoreCheckBox(pColors, nCount);
        return;
    case PD_SHAPE_ENABLE_GRAY_C:
        OnPreParationForGrayScaleCheckBox(pColors, nCount);
        return;
    default:
        break;
    }
    PrepareDraw(eType);
    if (eType > PD_SHAPE_ENABLE_GRAY_C) {
        FinishDraw();
        return;
    }
    const auto bFlag = static_cast<uint8_t>(lParam1 & 0xFF);
    switch (eType) {
    case PD_SHAPE_EFECT_TYPE_GRAYSCALE: OnGrayScale(bFlag); break;
    case PD_SHAPE_EFECT_TYPE_VISIBLE: OnVisible(bFlag, lParam2); break;
    case PD_SHAPE_EFECT_TYPE_MOUSEOVER_I: OnMouseOverImage(bFlag); break;
    case PD_SHAPE_EFECT_TYPE_MOUSEOVER_T: OnMouseOverText(pColors, nCount); break;
    case PD_SHAPE_EFECT_TYPE_MOUSEOVER_H: OnMouseOverHyperLink(pColors, nCount); break;
    case PD_SHAPE_EFECT_TYPE_CHECKED: OnCheck(bFlag); break;
    default: break;
    }
    CPDDocument* pDoc = m_pPage->GetPDDocument();
    // The viewer application the module registered says which document is
    // shown, whatever application the page's document was opened with.
    IPDApp* pApp = PDModuleApp();
    CPDDocument* pActive = pApp ? pApp->GetActiveDoc() : nullptr;
    if (pDoc && pActive) {
        // A page of a document not shown now is drawn in full later.
        if (pActive->GetDocID() != pDoc->GetDocID())
            m_pPage->InvalidSnapShot(0);
        else if (m_pPage->GetCurrentSnapShot())
            Draw();
    }
    FinishDraw();
}

void CPDShapeEffect::PrepareDraw(PDShapeEfectType eType)
{
    if (!m_pPage || !m_pTimeLine || !m_pShape || !m_pPage->GetCurrentSnapShot())
        return;
    // While the page animates the window shows its timeline's frame, not
    // the snapshot: the control is drawn over that frame.
    uint32_t hBackground = m_pPage->GetCurrentSnapShot();
    if (m_pPage->m_pCPDTimeLine) {
        m_hPageFrame = m_pPage->m_pCPDTimeLine->ExtractOffScreeBitMap();
        if (m_hPageFrame)
            hBackground = m_hPageFrame;
    }
    m_pTimeLine->SetBackgroundBitmapForZP(hBackground);
    m_pTimeLine->FinishAnimation();
    m_pTimeLine->PrepareAnimation();
    // The group's own drawing rectangle, its skew included.
    m_pTimeLine->AddOneDirtyRect(m_pShape->GetCurDrawingRectXP(1));
    const bool bText = eType == PD_SHAPE_EFECT_TYPE_MOUSEOVER_T || eType == PD_SHAPE_EFECT_TYPE_MOUSEOVER_H;
    m_struAnimObj.pShapeGroup = m_pShape;
    m_struAnimObj.nParagraphIndex = bText ? -3 : -1;
    m_struAnimObj.nTextUnitIndex = bText ? -1 : 0;
    m_struAnimObj.nCharIndexFrom = bText ? -1 : 0;
    m_struAnimObj.nCharIndexTo = bText ? -1 : 0;
    m_pTimeLine->AddOneAnimObject(&m_struAnimObj);
}

void CPDShapeEffect::Draw()
{
    if (!m_pTimeLine)
        return;
    m_pTimeLine->RebuildBackground();
    m_pTimeLine->UpdateOffscreenFromBackground();
    m_pTimeLine->DrawAllAnimObjects();
    m_pTimeLine->DrawAnnotation();
    m_pTimeLine->UpdateScreenFromOffscreen();
    m_pTimeLine->UpdateBackgroundFromOffscreen();
    if (CPDPageTimeLine* pPageTimeLine = m_pPage ? m_pPage->m_pCPDTimeLine : nullptr) {
        GiveBackPageFrame();
        pPageTimeLine->RebuildWorkingBackground();
    }
}

void CPDShapeEffect::FinishDraw()
{
    // A frame lent for a drawing that did not happen goes back as it was.
    GiveBackPageFrame();
    if (!m_pTimeLine)
        return;
    m_pTimeLine->FinishAnimation();
    m_pTimeLine->FreeDirtyRects();
    m_pTimeLine->RemoveOneAnimObject(&m_struAnimObj);
}

void CPDShapeEffect::GiveBackPageFrame()
{
    if (m_hPageFrame && m_pPage && m_pPage->m_pCPDTimeLine)
        m_pPage->m_pCPDTimeLine->RestoreOffScreeBitMap(m_hPageFrame);
    m_hPageFrame = 0;
}

CPDTextBox* CPDShapeEffect::ItemTextBox(size_t nItem) const
{
    CPDShape* p = ItemShape(m_pShape, nItem);
    return p ? p->GetCPDTextBox(nullptr) : nullptr;
}

void CPDShapeEffect::OnGrayScale(uint8_t bRestore)
{
    if (m_pShape)
        m_pShape->OnGrayScale(bRestore);
}

void CPDShapeEffect::OnVisible(uint8_t bVisible, LPARAM lParam)
{
    if (!m_pShape)
        return;
    m_pShape->m_bVisibleForZP = bVisible;
    if (bVisible && !m_pShape->m_bXPVisibleForZP)
        return;
    for (size_t i = 0; i < m_pShape->GetShapeItemCount(); ++i) {
        CPDShape* p = ItemShape(m_pShape, i);
        if (!p)
            continue;
        p->SetVisibility(bVisible ? 1 : 0, nullptr);
        // The box's own visibility: its paragraphs with their bullets
        // (picture ones too) and units.
        if (CPDTextBox* pBox = p->GetCPDTextBox(nullptr))
            pBox->SetVisibility(bVisible ? 1 : 0, nullptr);
    }
    if (bVisible && (lParam & 1))
        OnCheck(1);
}

void CPDShapeEffect::OnMouseOverImage(uint8_t bOver)
{
    if (m_pShape && m_pShape->GetShapeItemCount() > 1)
        if (CPDShape* p = ItemShape(m_pShape, 1))
            p->SetVisibility(bOver, nullptr);
}

void CPDShapeEffect::OnCheck(uint8_t bChecked)
{
    if (m_pShape && m_pShape->GetShapeItemCount() >= 1)
        if (CPDShape* p = ItemShape(m_pShape, 1))
            p->SetVisibility(bChecked ? 0 : 1, nullptr);
}

void CPDShapeEffect::HoverText(PDColor* pColors, unsigned long nCount, bool bButton)
{
    CPDTextBox* pBox = ItemTextBox(0);
    if (!pBox)
        return;
    // Read from the first paragraph; a text button recolours all its text.
    PDAnimObject read = {m_pShape, 0, -1, -1, -1};
    PDAnimObject change = {m_pShape, bButton ? PD_ANIM_TEXT_ONLY : 0, -1, -1, -1};
    if (nCount == 0) {
        std::vector<PDColor> saved;
        pBox->AppendCurColor(saved, kHoverColours, &read);
        if (bButton && !saved.empty() && SameColour(saved[0], pColors[0])) {
            // The text already shows the hover colour: the button's own
            // colour is what it returns to.
            CPDTags* pTags = m_pShape->GetTags();
            CPDTag* pTag = pTags ? pTags->GetTagAt(0) : nullptr;
            auto* pButton = pTag ? dynamic_cast<CPDZpTextButton*>(pTag->GetTagAction()) : nullptr;
            if (pButton && pButton->GetParam2())
                CPDZpTextButton::StringToColor(pButton->GetParam2(), saved[0]);
        }
        // The control keeps the copy (new[]) to restore the text later.
        CPDTags* pTags = m_pShape->GetTags();
        if (pTags) {
            auto* pCopy = new (std::nothrow) PDColor[saved.size()];
            if (pCopy) {
                std::copy(saved.begin(), saved.end(), pCopy);
                if (!pTags->OnInternalData(1, pCopy, static_cast<unsigned long>(saved.size())))
                    delete[] pCopy;
            }
        }
        nCount = 1;
    }
    if (bButton && nCount >= 2)
        nCount = 1;
    uint32_t nUsed = 0;
    pBox->ResetColor(pColors, static_cast<uint32_t>(nCount), nUsed, kHoverColours, &change);
}

void CPDShapeEffect::OnMouseOverHyperLink(PDColor* pColors, unsigned long nCount)
{
    if (m_pShape && pColors)
        HoverText(pColors, nCount, false);
}

void CPDShapeEffect::OnMouseOverText(PDColor* pColors, unsigned long nCount)
{
    if (m_pShape && pColors)
        HoverText(pColors, nCount, true);
}

void CPDShapeEffect::RecolourText(CPDTextBox* pBox, PDColor* pColors, unsigned long nCount, bool bRecords)
{
    if (!pBox || !pColors || !nCount)
        return;
    const PDColor c = pColors[0];
    ForEachParagraphText(pBox, [&](CPDText& t) {
        if (bRecords) {
            t.ResetColor(c);
        } else {
            t.m_crOrgTextColor = c;
        }
    });
}

void CPDShapeEffect::OnRestoreText(PDColor* pColors, unsigned long nCount)
{
    if (m_pShape)
        RecolourText(ItemTextBox(0), pColors, nCount, false);
}

void CPDShapeEffect::OnRestoreCheckBox(PDColor* pColors, unsigned long nCount)
{
    if (m_pShape && m_pShape->GetShapeItemCount() == 3)
        RecolourText(ItemTextBox(2), pColors, nCount, false);
}

void CPDShapeEffect::OnPreParationForGrayScaleCheckBox(PDColor* pColors, unsigned long nCount)
{
    if (m_pShape && m_pShape->GetShapeItemCount() == 3)
        RecolourText(ItemTextBox(2), pColors, nCount, true);
}

// ---------------------------------------------------------------- group

void CPDShapeGroup::OnGrayScale(uint8_t bRestore)
{
    for (size_t i = 0; i < GetShapeItemCount(); ++i) {
        CPDShape* p = ItemShape(this, i);
        if (!p)
            continue;
        p->OnGrayScale(bRestore);
        // The text as it draws now: the cut runs of a split paragraph.
        if (CPDTextBox* pBox = p->HasTextBox() ? p->GetCPDTextBox(nullptr) : nullptr)
            pBox->OnGrayScale(bRestore);
    }
}
