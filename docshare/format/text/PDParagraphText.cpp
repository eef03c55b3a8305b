// A paragraph bound to its text box and run texts: its units, its bound
// rectangle, drawing (zoom-placed when asked) and its dim and hide state.
#include "docshare/format/text/PDTextObjects.h"

#include "docshare/model/PDDocument.h"
#include "docshare/model/PDWbPage.h"

namespace {

constexpr uint32_t kNoText = 0xFFFFFFFF;
constexpr DWORD kTextType = 5;
constexpr DWORD kPictureType = 3;

bool IsZero(const tagPDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

template <typename F>
void CPDParagraph::ForTexts(F f)
{
    if (m_pBulletText)
        f(*m_pBulletText);
    for (IPDUnitText* p : m_aStringText)
        if (p)
            f(*p);
}

IPDUnitText* CPDParagraph::FindText(CPDWbPage* pPage, uint32_t dwID)
{
    if (dwID == 0 || dwID == kNoText)
        return nullptr;
    if (!pPage && GetPDDocument())
        pPage = GetPDDocument()->GetCurrentPage();
    if (!pPage)
        return nullptr;
    CPDIDObject* pObject = pPage->GetObjectByID(dwID);
    if (!pObject || pObject->GetObjectType() != kTextType)
        return nullptr;
    return dynamic_cast<IPDUnitText*>(pObject);
}

void CPDParagraph::SetTextBox(CPDTextBox* pTextBox, CPDWbPage* pPage)
{
    if (m_pTextBox || !pTextBox)
        return;
    m_pTextBox = pTextBox;
    InitializeText(pPage);
}

void CPDParagraph::InitializeText(CPDWbPage* pPage)
{
    m_pBulletText = FindText(pPage, m_struPDParagraph.ParagraphFormat.BulletFormat.Font);
    m_aStringText.clear();
    for (const auto& pRun : m_aTextRunArray) {
        IPDUnitText* pText = pRun ? FindText(pPage, pRun->m_struTextRun.Font) : nullptr;
        if (!pText)
            continue;
        pText->SetFirstCharIndex(static_cast<uint16_t>(pRun->m_struTextRun.FirstCharIndex));
        m_aStringText.push_back(pText);
    }
    IPDTextBoxShape* pShape = m_pTextBox ? m_pTextBox->GetShape() : nullptr;
    if (!pShape || !pShape->HasShapeGroup() || !pShape->HasAnimationSettings())
        return;
    const uint8_t nUnit = pShape->GetPDTextAnimation().TextUnitEffect;
    if (nUnit == 1)
        InitializeWordData(pPage);
    else if (nUnit == 2)
        InitializeCharacterData(pPage);
}

DWORD CPDParagraph::GetWordCount()
{
    InitializeWordData(nullptr);
    return static_cast<DWORD>(m_aCPDWord.size());
}

tagPDRect CPDParagraph::GetBoundRect()
{
    if (!IsZero(m_struBoundRect) || m_aStringText.empty())
        return m_struBoundRect;
    bool bAny = false;
    tagPDRect r = {};
    ForTexts([&](IPDUnitText& t) {
        r = bAny ? PDUnionRect(r, t.GetBoundRect()) : t.GetBoundRect();
        bAny = true;
    });
    m_struBoundRect = PDGrowRect32(r);
    return m_struBoundRect;
}

bool CPDParagraph::GetAdjustedPosition(long nZoomFlag, IPDUnitText* pText, tagPDPoint* pResult)
{
    if (!pText || !pResult || nZoomFlag == 0)
        return false;
    tagPDZoomPlacement z = m_zoom;
    z.nZoomFlag = static_cast<int32_t>(nZoomFlag);
    return PDPlaceText(*pText, GetBoundRect(), z, 0, pResult);
}

void CPDParagraph::DrawText(void* pGC, IPDUnitText& text)
{
    tagPDPoint pt;
    if (m_zoom.bIsCustomDraw && GetAdjustedPosition(m_zoom.nZoomFlag, &text, &pt))
        text.DrawAt(pGC, pt, 0, text.GetCharCount());
    else
        text.Draw(pGC, 0, text.GetCharCount());
}

void CPDParagraph::DrawParagraph(void* pGC, CPDWbPage* pPage)
{
    IPDTextBoxShape* pShape = m_pTextBox ? m_pTextBox->GetShape() : nullptr;
    const bool bAnimating = pShape && pShape->HasShapeGroup() && pShape->IsAnimating();
    const bool bWasHidden = m_bIsHidden;
    if (bWasHidden) {
        if (!bAnimating)
            return;
        UnHide();
    }
    if (m_pBulletText)
        DrawText(pGC, *m_pBulletText);
    const uint32_t dwPicture = m_struPDParagraph.ParagraphFormat.BulletFormat.Picture;
    if (dwPicture != kNoText) {
        CPDWbPage* pLookup = pPage ? pPage : (GetPDDocument() ? GetPDDocument()->GetCurrentPage() : nullptr);
        CPDIDObject* pPicture = pLookup ? pLookup->GetObjectByID(dwPicture) : nullptr;
        if (pPicture && pPicture->GetObjectType() == kPictureType)
            pPicture->Draw(static_cast<PDGraphicContext*>(pGC), nullptr);
    }
    for (IPDUnitText* p : m_aStringText)
        if (p)
            DrawText(pGC, *p);
    m_zoom.bIsCustomDraw = false;
    if (bWasHidden)
        Hide();
}

void CPDParagraph::Dim(const tagPDColor& color)
{
    if (m_bIsDimed)
        return;
    ForTexts([&](IPDUnitText& t) { t.Dim(color); });
    m_bIsDimed = true;
}

void CPDParagraph::UnDim()
{
    if (!m_bIsDimed)
        return;
    ForTexts([](IPDUnitText& t) { t.UnDim(); });
    m_bIsDimed = false;
}

void CPDParagraph::Hide()
{
    if (m_bIsHidden)
        return;
    ForTexts([](IPDUnitText& t) { t.Hide(); });
    m_bIsHidden = true;
}

void CPDParagraph::UnHide()
{
    if (!m_bIsHidden)
        return;
    ForTexts([](IPDUnitText& t) { t.UnHide(); });
    m_bIsHidden = false;
}

void CPDParagraph::AdjustCurWordLocation(long nIndex, const tagPDZoomPlacement& z)
{
    if (nIndex < 0) {
        for (auto& p : m_aCPDWord)
            p->AdjustWordLocation(z);
    } else if (static_cast<size_t>(nIndex) < m_aCPDWord.size()) {
        m_aCPDWord[nIndex]->AdjustWordLocation(z);
    }
}

void CPDParagraph::AdjustCurCharacterLocation(long nIndex, const tagPDZoomPlacement& z)
{
    if (nIndex < 0) {
        for (auto& p : m_aCPDCharacter)
            p->AdjustCharacterLocation(z);
    } else if (static_cast<size_t>(nIndex) < m_aCPDCharacter.size()) {
        m_aCPDCharacter[nIndex]->AdjustCharacterLocation(z);
    }
}
