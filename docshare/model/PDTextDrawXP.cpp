// Text while a page animates: the part of a text box that an animated
// target names (all of it, a paragraph or a unit) drawn in its current
// state, and the rest of the text box drawn around the parts that animate.
#include "docshare/model/PDTextObjects.h"

#include "docshare/common/pdcommon/PDLog.h"
#include "docshare/model/PDBullet.h"
#include "docshare/model/PDText.h"
#include "docshare/model/PDWbPage.h"

#include <algorithm>

void CPDTextUnit::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    SaveProperties();
    if (m_pBullet)
        m_pBullet->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
    for (size_t i = 0; i < m_aCPDText.size(); ++i)
        m_aCPDText[i]->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
}

void CPDParagraph::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    SaveProperties();
    if (!IsAnimAllText(pAnimObject)) {
        // One unit; nothing for one the paragraph does not have.
        if (CPDTextUnit* pUnit = GetTextUnit(pAnimObject->nTextUnitIndex))
            pUnit->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
        return;
    }
    if (GetBullet())
        GetBullet()->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
    const CPDPtrArray aTexts = GetTextArray();
    for (void* pText : aTexts) {
        if (pText)
            static_cast<CPDText*>(pText)->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
    }
}

void CPDParagraph::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, const std::vector<PDAnimObject*>& aAnimObjects,
                          CPDWbPage* pPage)
{
    SaveProperties();
    if (aAnimObjects.empty()) {
        DrawXP(pGC, bCrudeShow, static_cast<PDAnimObject*>(nullptr), nullptr);
        return;
    }
    // A target of the whole paragraph leaves nothing to draw here.
    for (const PDAnimObject* p : aAnimObjects) {
        if (p->nCharIndexFrom < 0)
            return;
    }
    for (size_t i = 0; i < m_aCPDTextUnit.size(); ++i) {
        const bool bAnimating = std::any_of(aAnimObjects.begin(), aAnimObjects.end(), [&](const PDAnimObject* p) {
            return p->nTextUnitIndex == static_cast<int32_t>(i);
        });
        if (!bAnimating && m_aCPDTextUnit[i])
            m_aCPDTextUnit[i]->DrawXP(pGC, bCrudeShow, nullptr, pPage);
    }
}

void CPDTextBox::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, PDAnimObject* pAnimObject, CPDWbPage* pPage)
{
    SaveProperties(pPage);
    if (BoundParagraphs().empty()) {
        PDLog::DebugError(L"In CPDTextBox::DrawXP, m_aParagraph.GetHead() is NULL!");
        return;
    }
    if (IsAnimAllParagraph(pAnimObject)) {
        for (CPDParagraph* p : BoundParagraphs()) {
            if (p)
                p->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
        }
        return;
    }
    if (CPDParagraph* p = TargetParagraph(pAnimObject))
        p->DrawXP(pGC, bCrudeShow, pAnimObject, pPage);
}

void CPDTextBox::DrawXP(PDGraphicContext* pGC, uint8_t bCrudeShow, const std::vector<PDAnimObject*>& aAnimObjects,
                        CPDWbPage* pPage)
{
    SaveProperties(nullptr);
    for (size_t i = 0; i < GetBoundParagraphCount(); ++i) {
        CPDParagraph* pParagraph = GetBoundParagraph(i);
        if (!pParagraph)
            continue;
        std::vector<PDAnimObject*> aOwn;
        for (PDAnimObject* p : aAnimObjects) {
            if (p && p->nParagraphIndex == static_cast<int32_t>(i))
                aOwn.push_back(p);
        }
        pParagraph->DrawXP(pGC, bCrudeShow, aOwn, pPage);
    }
}
