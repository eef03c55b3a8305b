// A paragraph bound to its text box and run texts: its units, its bound
// rectangle, drawing (zoom-placed when asked) and its dim and hide state.
#include "docshare/format/text/PDTextObjects.h"

#include "docshare/format/text/PDBulletFace.h"
#include "docshare/format/text/PDTextBoxShape.h"
#include "docshare/object/PDDoc.h"

namespace {

constexpr uint32_t kNoText = 0xFFFFFFFF;
constexpr DWORD kTextType = 5;
constexpr DWORD kPictureType = 3;

bool IsZero(const tagPDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

// Looks a text id up on the given page, or on the document's current page when pPage is null. Ids
// 0 and kNoText stand for no text, and an object of another type also gives null.
IPDUnitText* CPDParagraphRecord::FindText(IPDPageContext* pPage, uint32_t dwID)
{
    if (dwID == 0 || dwID == kNoText)
        return nullptr;
    if (!pPage && GetDoc())
        pPage = GetDoc()->GetCurrentPageContext();
    if (!pPage)
        return nullptr;
    CPDIDObject* pObject = PDPageObjectByID(pPage, dwID);
    if (!pObject || pObject->GetObjectType() != kTextType)
        return nullptr;
    return dynamic_cast<IPDUnitText*>(pObject);
}

// The first text box to bind wins. A second call returns before InitializeText, so binding the
// same paragraph again neither changes its box nor rebuilds its run texts.
void CPDParagraphRecord::SetTextBox(CPDTextBoxRecord* pTextBox, IPDPageContext* pPage)
{
    if (m_pCPDTextBox)
        return;
    m_pCPDTextBox = pTextBox;
    InitializeText(pPage);
}

std::unique_ptr<IPDBullet> CPDParagraphRecord::CreateBullet(int32_t, IPDPageContext*)
{
    return nullptr;
}

unsigned char CPDParagraphRecord::HasBullet() const
{
    const uint8_t t = m_struPDParagraph.ParagraphFormat.BulletFormat.BulletType;
    return t >= 1 && t <= 3;
}

void CPDParagraphRecord::InitializeText(IPDPageContext* pPage)
{
    m_pBulletText = FindText(pPage, m_struPDParagraph.ParagraphFormat.BulletFormat.Font);
    if (m_pBulletText)
        m_pBulletText->SetParagraph(this);
    // Units may hold the bullet: it is made once.
    if (!m_pBullet && HasBullet()) {
        m_pBullet = CreateBullet(m_struPDParagraph.ParagraphFormat.BulletFormat.BulletType, pPage);
        if (m_pBullet)
            m_pBullet->SetParagraph(this);
    }
    // The list is rebuilt from the runs. A run whose Font id gives no text is left out, so an
    // index here need not be the index of its run.
    m_aStringText.clear();
    for (const auto& pRun : m_aTextRunArray) {
        IPDUnitText* pText = pRun ? FindText(pPage, pRun->m_struTextRun.Font) : nullptr;
        if (!pText)
            continue;
        pText->SetFirstCharIndex(static_cast<uint16_t>(pRun->m_struTextRun.FirstCharIndex));
        pText->SetParagraph(this);
        m_aStringText.push_back(pText);
    }
    OnStringTextChanged();
    IPDTextBoxShape* pShape = m_pCPDTextBox ? m_pCPDTextBox->GetShapeLink() : nullptr;
    if (!pShape || !pShape->HasShapeGroup() || !pShape->HasAnimationSettings())
        return;
    // Words (1) or letters (2) are prepared now only if the group animates by them. GetWordCount
    // calls InitializeWordData itself.
    const uint8_t nUnit = pShape->GetPDTextAnimation().TextUnitEffect;
    if (nUnit == 1)
        InitializeWordData(pPage);
    else if (nUnit == 2)
        InitializeCharacterData(pPage);
}

DWORD CPDParagraphRecord::GetWordCount()
{
    InitializeWordData();
    return static_cast<DWORD>(m_aCPDWord.size());
}

std::vector<IPDUnitText*> CPDParagraphRecord::GetSplitTexts() const
{
    return {};
}

tagPDRect CPDParagraphRecord::GetBoundRect()
{
    // All zero means not worked out yet, so the rectangle is kept until something zeroes it, as
    // AdjustPositionForReplaceText does. A paragraph without run texts returns the field
    // unchanged.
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

// False means no placement, as with a zoom flag of 0, and DrawText then draws the text whole. The
// flag passed in replaces the one in the stored placement.
bool CPDParagraphRecord::GetAdjustedPosition(long nZoomFlag, IPDUnitText* pText, tagPDPoint* pResult)
{
    if (!pText || !pResult || nZoomFlag == 0)
        return false;
    tagPDZoomPlacement z = GetZoomPlacement();
    z.nZoomFlag = static_cast<int32_t>(nZoomFlag);
    return PDPlaceText(*pText, GetBoundRect(), z, 0, pResult);
}

void CPDParagraphRecord::DrawPictureObject(void* pGC, IPDPageContext* pPage)
{
    const uint32_t dwPicture = m_struPDParagraph.ParagraphFormat.BulletFormat.Picture;
    if (dwPicture == kNoText)
        return;
    IPDPageContext* pLookup = pPage ? pPage : (GetDoc() ? GetDoc()->GetCurrentPageContext() : nullptr);
    CPDIDObject* pPicture = PDPageObjectByID(pLookup, dwPicture);
    if (pPicture && pPicture->GetObjectType() == kPictureType)
        pPicture->Draw(static_cast<PDGraphicContext*>(pGC), nullptr);
}

void CPDParagraphRecord::DrawText(void* pGC, IPDUnitText& text, IPDPageContext* pPage)
{
    tagPDPoint pt;
    if (m_bIsCustomDraw && GetAdjustedPosition(m_nZoomFlag, &text, &pt))
        text.DrawAt(pGC, pt, 0, text.GetCharCount());
    else
        text.DrawWhole(pGC, pPage);
}

// A hidden paragraph is drawn only while its shape's group is animating. Its texts are then shown
// for this one drawing and hidden again at the end.
void CPDParagraphRecord::DrawParagraph(void* pGC, IPDPageContext* pPage)
{
    IPDTextBoxShape* pShape = m_pCPDTextBox ? m_pCPDTextBox->GetShapeLink() : nullptr;
    const bool bAnimating = pShape && pShape->HasShapeGroup() && pShape->IsAnimating();
    // Read before UnHide, which clears m_bIsHidden; the end of the method needs the old state.
    const bool bWasHidden = m_bIsHidden;
    if (bWasHidden) {
        if (!bAnimating)
            return;
        UnHide();
    }
    if (m_pBulletText)
        DrawText(pGC, *m_pBulletText, pPage);
    DrawPictureObject(pGC, pPage);
    for (IPDUnitText* p : m_aStringText)
        if (p)
            DrawText(pGC, *p, pPage);
    // The placement serves one drawing. It is cleared after the last text because DrawText tests
    // the flag for each of them.
    m_bIsCustomDraw = 0;
    if (bWasHidden)
        Hide();
}

template <typename F>
void CPDParagraphRecord::SwitchTexts(bool& bState, bool bOn, F f)
{
    // Does nothing when the state is already the wanted one. So a second Dim with another colour
    // has no effect until UnDim has run, and Hide twice needs only one UnHide.
    if (bState == bOn)
        return;
    ForTexts(f);
    bState = bOn;
}

void CPDParagraphRecord::Dim(const tagPDColor& color)
{
    SwitchTexts(m_bIsDimed, true, [&](IPDUnitText& t) { t.Dim(color); });
}

void CPDParagraphRecord::UnDim()
{
    SwitchTexts(m_bIsDimed, false, [](IPDUnitText& t) { t.UnDim(); });
}

void CPDParagraphRecord::Hide()
{
    SwitchTexts(m_bIsHidden, true, [](IPDUnitText& t) { t.Hide(); });
}

void CPDParagraphRecord::UnHide()
{
    SwitchTexts(m_bIsHidden, false, [](IPDUnitText& t) { t.UnHide(); });
}

namespace {

// The unit of that index takes the placement; a negative index, every unit.
template <typename Unit, typename F>
void PlaceUnits(std::vector<std::unique_ptr<Unit>>& units, long nIndex, F place)
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index and
    // place nothing.
    if (nIndex < 0) {
        for (auto& p : units)
            place(*p);
    } else if (static_cast<size_t>(nIndex) < units.size()) {
        place(*units[nIndex]);
    }
}

}  // namespace

void CPDParagraphRecord::AdjustCurWordLocation(long nIndex, const tagPDZoomPlacement& z)
{
    PlaceUnits(m_aCPDWord, nIndex, [&](CPDWord& w) { w.AdjustWordLocation(z); });
}

void CPDParagraphRecord::AdjustCurCharacterLocation(long nIndex, const tagPDZoomPlacement& z)
{
    PlaceUnits(m_aCPDCharacter, nIndex, [&](CPDCharacter& c) { c.AdjustCharacterLocation(z); });
}

void CPDParagraphRecord::Shadow(void* pGC, tagPDAnimObject* pAnimObject, IPDPageContext* pPage)
{
    if (m_pBulletText)
        m_pBulletText->Shadow(pGC, pAnimObject);
    DrawPictureObject(pGC, pPage);
    for (IPDUnitText* p : m_aStringText)
        if (p)
            p->Shadow(pGC, pAnimObject);
}

tagPDRect CPDParagraphRecord::GetTextRect()
{
    if (!IsZero(m_struTextRect))
        return m_struTextRect;
    bool bAny = false;
    for (IPDUnitText* p : m_aStringText) {
        if (!p)
            continue;
        m_struTextRect = bAny ? PDUnionRect(m_struTextRect, p->GetTextRect()) : p->GetTextRect();
        bAny = true;
    }
    return m_struTextRect;
}

tagPDRect CPDParagraphRecord::GetTextAlignRect()
{
    IPDTextBoxShape* pShape = m_pCPDTextBox ? m_pCPDTextBox->GetShapeLink() : nullptr;
    if (!IsZero(m_struTextRect) || !pShape)
        return m_struTextRect;
    const tagPDRect r = pShape->GetShapeRect();
    const tagPDRect16& m = m_pCPDTextBox->GetPDTextBoxStru().Margin;
    m_struTextRect = {r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom};
    return m_struTextRect;
}

// Taken from the first run text alone: its font height times 1.2, then times the line factor.
// Height 240 gives 288; with LineRuleWithin set and SpaceWidth 30 the factor is 1.5 and the result
// 432. No texts give 0.
int16_t CPDParagraphRecord::GetLineHeight()
{
    const tagPDParagraphFormat& f = m_struPDParagraph.ParagraphFormat;
    const double fFactor = f.LineRuleWithin ? f.SpaceWidth / 20.0 : 1.0;
    IPDUnitText* pFirst = m_aStringText.empty() ? nullptr : m_aStringText[0];
    if (!pFirst)
        return 0;
    const int16_t nHeight = static_cast<int16_t>(pFirst->GetFontHeight() * 12 / 10);
    return static_cast<int16_t>(static_cast<int32_t>(nHeight * fFactor));
}

// The gap before a text, with the trailing spaces of the text before it. With that text's right
// edge at 1000, this left edge at 1100 and two spaces of 50, the result is 200; if the boxes touch
// or overlap it is 100.
int16_t CPDParagraphRecord::GetSpaceBeforeText(IPDUnitText* pText)
{
    if (!pText || m_aStringText.empty())
        return 0;
    IPDUnitText* pPrev = nullptr;
    for (IPDUnitText* p : m_aStringText) {
        if (p == pText)
            break;
        if (p)
            pPrev = p;
    }
    if (!pPrev) {
        if (m_struPDParagraph.BoundPosition.x >= pText->GetPosition().x)
            return 0;
        return static_cast<int16_t>(pText->GetBoundRect().left - m_struPDParagraph.BoundPosition.x);
    }
    // A different y means another line, so there is no gap to measure.
    if (pPrev->GetPosition().y != pText->GetPosition().y)
        return 0;
    // The advances of the previous text's trailing spaces.
    int32_t nSpaces = 0;
    const uint32_t* pAdvances = pPrev->GetAdvances();
    const uint32_t* s = nullptr;
    // Walks back from the last character and stops at the first that is not a space; each advance
    // counts with its low 16 bits.
    if (pAdvances)
        for (DWORD i = PDStringCharCount(*pPrev, nullptr, s); i > 0 && s[i - 1] == 0x20; --i)
            nSpaces += static_cast<uint16_t>(pAdvances[i - 1]);
    const int32_t nLeft = pText->GetBoundRect().left, nPrevRight = pPrev->GetBoundRect().right;
    return static_cast<int16_t>(nLeft <= nPrevRight ? nSpaces : nLeft - nPrevRight + nSpaces);
}

void CPDParagraphRecord::AdjustPositionForReplaceText(const tagPDPoint& offset)
{
    for (IPDUnitText* p : m_aStringText)
        if (p)
            p->AdjustPositionForReplaceText(offset);
    // Zeroed so that GetBoundRect works it out again from the moved texts.
    m_struBoundRect = {};
    GetBoundRect();
}

void CPDParagraphRecord::AdjustPositionForReplaceText(IPDUnitText* pRefText, const tagPDPoint& refPoint,
                                                const tagPDPoint& offset)
{
    if (!pRefText)
        return;
    const uint16_t nUsage = pRefText->GetUsage();
    // Moves only texts more than 80 below refPoint whose usage differs from that of pRefText. With
    // refPoint.y 500 a text at 580 stays and one at 581 can move. pRefText itself stays, having
    // its own usage.
    for (IPDUnitText* p : m_aStringText)
        if (p && p->GetPosition().y - refPoint.y > 80 && p->GetUsage() != nUsage)
            p->AdjustPositionForReplaceText(offset);
    m_struBoundRect = {};
    GetBoundRect();
}

// Unlists the texts of that usage except pKeep, and returns how many were deleted. With three
// matches of which the page owns one, the list loses three and the result is 2. Without a page
// nothing is deleted.
int CPDParagraphRecord::DeleteTextByUsageID(IPDUnitText* pKeep, uint16_t nUsage, IPDPageContext* pPage)
{
    int nDeleted = 0;
    for (size_t i = 0; i < m_aStringText.size();) {
        IPDUnitText* p = m_aStringText[i];
        if (!p || p == pKeep || p->GetUsage() != nUsage) {
            ++i;
            continue;
        }
        // i is not advanced, because the next text moves into this slot. The text leaves the list
        // before it is deleted, so the list holds no dead pointer.
        m_aStringText.erase(m_aStringText.begin() + static_cast<long>(i));
        if (!pPage)
            continue;
        // Texts the page owns are only unlisted.
        CPDIDObject* pOwned = PDPageObjectByID(pPage, p->GetTextObjectID());
        if (pOwned && dynamic_cast<IPDUnitText*>(pOwned) == p)
            continue;
        delete p;
        ++nDeleted;
    }
    OnStringTextChanged();
    return nDeleted;
}

void CPDParagraphRecord::RestoreStringText()
{
    // The first list saved stays. As GetSplitTexts is empty here, that list is a copy of the run
    // texts.
    if (!m_aOrgCPDText.empty())
        return;
    m_aOrgCPDText = GetSplitTexts();
    if (m_aOrgCPDText.empty())
        m_aOrgCPDText = m_aStringText;
}
