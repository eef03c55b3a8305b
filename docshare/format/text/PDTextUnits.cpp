// Word and character units of a paragraph's run texts.
#include "docshare/format/text/PDTextUnits.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kSpace = 0x20;
// Italic letters lean out by this share of the line's height.
constexpr double kItalicLean = 0.239;

bool IsZeroRect(const tagPDRect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The rectangle of nCount characters from nFirst of a text, italic lean
// included.
tagPDRect SliceRect(IPDUnitText& text, DWORD nFirst, DWORD nCount)
{
    const tagPDRect t = text.GetBoundRect();
    const int32_t e0 = text.GetTextExtent(nFirst, nullptr);
    const int32_t e1 = text.GetTextExtent(nFirst + nCount, nullptr);
    tagPDRect r;
    if (text.IsVertical()) {
        r = {t.left, t.top + e0, t.right, t.top + e1};
        if (text.IsItalic())
            r.bottom += static_cast<int32_t>((r.right - r.left) * kItalicLean);
    } else {
        r = {t.left + e0, t.top, t.left + e1, t.bottom};
        if (text.IsItalic())
            r.right += static_cast<int32_t>((r.bottom - r.top) * kItalicLean);
    }
    return r;
}

// A text's point placed under the zoom flag about a unit's rectangle.
bool PlaceUnitText(IPDUnitText* pText, const tagPDRect& r, tagPDZoomPlacement z, long nZoomFlag, int32_t nAdvance,
                   tagPDPoint* pResult)
{
    if (!pText || !pResult || nZoomFlag == 0)
        return false;
    z.nZoomFlag = static_cast<int32_t>(nZoomFlag);
    return PDPlaceText(*pText, r, z, nAdvance, pResult);
}

// The bullet text of a unit: placed when the unit's placement is on and
// succeeds, else drawn whole where it stands.
template <typename Unit>
void DrawUnitBullet(void* pGC, Unit& unit, IPDUnitText* pBullet, const tagPDZoomPlacement& z)
{
    if (!pBullet)
        return;
    tagPDPoint pt;
    if (z.bIsCustomDraw && unit.GetAdjustedBulletPosition(z.nZoomFlag, pBullet, &pt))
        pBullet->DrawAt(pGC, pt, 0, pBullet->GetCharCount());
    else
        pBullet->DrawWhole(pGC, nullptr);
}

template <typename Unit>
Unit* AppendUnit(std::vector<std::unique_ptr<Unit>>& units)
{
    std::unique_ptr<Unit> p(new (std::nothrow) Unit);
    if (!p)
        return nullptr;
    units.push_back(std::move(p));
    return units.back().get();
}

}  // namespace

tagPDRect PDUnionRect(const tagPDRect& a, const tagPDRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

tagPDRect PDGrowRect32(const tagPDRect& r)
{
    const int32_t dx = (r.right - r.left) >> 5;
    const int32_t dy = (r.bottom - r.top) >> 5;
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

bool PDPlaceText(IPDUnitText& text, const tagPDRect& r, const tagPDZoomPlacement& z, int32_t nAdvance,
                 tagPDPoint* pResult)
{
    if (!pResult || z.nZoomFlag == 0)
        return false;
    const tagPDRect t = text.GetBoundRect();
    tagPDPoint p = {t.left + z.nXOffset, t.top + z.nYOffset};
    const bool bVertical = text.IsVertical();
    if (bVertical)
        p.y += nAdvance;
    else
        p.x += nAdvance;
    if (!PDZoomPlace(r, z, p, pResult))
        return false;
    if (bVertical)
        pResult->x += text.GetFontHeight();
    text.AdjustZoomRatio(z.fXFactor, z.fYFactor);
    return true;
}

void CPDWord::InitializeText(IPDUnitText* pText, DWORD nFirst, DWORD nCount, bool bBullet)
{
    if (bBullet) {
        m_pBulletText = pText;
        return;
    }
    m_aStringText.push_back(pText);
    m_aStartCharIndex.push_back(nFirst);
    m_aCharCount.push_back(nCount);
}

tagPDRect CPDWord::GetBoundRect()
{
    if (!IsZeroRect(m_struBoundRect) || m_aStringText.empty() || !m_aStringText[0])
        return m_struBoundRect;
    tagPDRect r = SliceRect(*m_aStringText[0], m_aStartCharIndex[0], m_aCharCount[0]);
    for (size_t i = 1; i < m_aStringText.size(); ++i) {
        IPDUnitText* p = m_aStringText[i];
        if (!p)
            continue;
        r = PDUnionRect(r, SliceRect(*p, m_aStartCharIndex[i], m_aCharCount[i]));
        if (p->IsItalic()) {
            if (p->IsVertical())
                r.bottom += static_cast<int32_t>((r.right - r.left) * kItalicLean);
            else
                r.right += static_cast<int32_t>((r.bottom - r.top) * kItalicLean);
        }
    }
    if (m_pBulletText)
        r = PDUnionRect(r, m_pBulletText->GetBoundRect());
    m_struBoundRect = r;
    return r;
}

bool CPDWord::GetAdjustedPosition(long nZoomFlag, long nPiece, tagPDPoint* pResult)
{
    if (nPiece < 0 || static_cast<size_t>(nPiece) >= m_aStringText.size())
        return false;
    IPDUnitText* p = m_aStringText[nPiece];
    if (!p || !pResult || nZoomFlag == 0)
        return false;
    return PlaceUnitText(p, GetBoundRect(), GetZoomPlacement(), nZoomFlag,
                         p->GetTextExtent(m_aStartCharIndex[nPiece], nullptr),
                         pResult);
}

bool CPDWord::GetAdjustedBulletPosition(long nZoomFlag, IPDUnitText* pBulletText, tagPDPoint* pResult)
{
    if (!pBulletText || !pResult || nZoomFlag == 0)
        return false;
    return PlaceUnitText(pBulletText, GetBoundRect(), GetZoomPlacement(), nZoomFlag, 0, pResult);
}

void CPDWord::Draw(void* pGC)
{
    DrawUnitBullet(pGC, *this, m_pBulletText, GetZoomPlacement());
    for (size_t i = 0; i < m_aStringText.size(); ++i) {
        IPDUnitText* p = m_aStringText[i];
        if (!p)
            continue;
        tagPDPoint pt;
        if (m_bIsCustomDraw && GetAdjustedPosition(m_nZoomFlag, static_cast<long>(i), &pt))
            p->DrawAt(pGC, pt, m_aStartCharIndex[i], m_aCharCount[i]);
        else
            p->Draw(pGC, m_aStartCharIndex[i], m_aCharCount[i]);
    }
    m_bIsCustomDraw = 0;
}

void CPDCharacter::InitializeText(IPDUnitText* pText, DWORD nIndex, bool bBullet)
{
    if (bBullet) {
        m_pBulletText = pText;
        return;
    }
    m_pStringText = pText;
    m_dwCharIndex = nIndex;
}

tagPDRect CPDCharacter::GetBoundRect()
{
    if (!IsZeroRect(m_struBoundRect))
        return m_struBoundRect;
    tagPDRect r = {};
    if (m_pStringText)
        r = SliceRect(*m_pStringText, m_dwCharIndex, 1);
    if (m_pBulletText)
        r = m_pStringText ? PDUnionRect(r, m_pBulletText->GetBoundRect()) : m_pBulletText->GetBoundRect();
    m_struBoundRect = r;
    return r;
}

bool CPDCharacter::GetAdjustedPosition(long nZoomFlag, IPDUnitText* pText, tagPDPoint* pResult)
{
    if (!pText || !pResult || nZoomFlag == 0)
        return false;
    return PlaceUnitText(pText, GetBoundRect(), GetZoomPlacement(), nZoomFlag,
                         pText->GetTextExtent(m_dwCharIndex, nullptr),
                         pResult);
}

bool CPDCharacter::GetAdjustedBulletPosition(long nZoomFlag, IPDUnitText* pBulletText, tagPDPoint* pResult)
{
    if (!pBulletText || !pResult || nZoomFlag == 0)
        return false;
    return PlaceUnitText(pBulletText, GetBoundRect(), GetZoomPlacement(), nZoomFlag, 0, pResult);
}

void CPDCharacter::Draw(void* pGC)
{
    DrawUnitBullet(pGC, *this, m_pBulletText, GetZoomPlacement());
    if (m_pStringText) {
        tagPDPoint pt;
        if (m_bIsCustomDraw && GetAdjustedPosition(m_nZoomFlag, m_pStringText, &pt))
            m_pStringText->DrawAt(pGC, pt, m_dwCharIndex, 1);
        else
            m_pStringText->Draw(pGC, m_dwCharIndex, 1);
    }
    m_bIsCustomDraw = 0;
}

DWORD PDStringCharCount(IPDUnitText& text, IPDPageContext* pPage, const uint32_t*& s)
{
    s = text.GetString(pPage);
    DWORD n = 0;
    if (s)
        for (const DWORD nCount = text.GetCharCount(); n < nCount && s[n] != 0;)
            ++n;
    return n;
}

std::vector<std::unique_ptr<CPDWord>> PDBuildWords(const std::vector<IPDUnitText*>& texts, IPDUnitText* pBullet,
                                                   IPDPageContext* pPage)
{
    std::vector<std::unique_ptr<CPDWord>> words;
    CPDWord* pOpen = nullptr;
    bool bBulletPending = pBullet != nullptr;
    auto addPiece = [&](IPDUnitText* pText, DWORD nFirst, DWORD nCount) {
        if (!pOpen)
            pOpen = AppendUnit(words);
        if (!pOpen)
            return;
        pOpen->InitializeText(pText, nFirst, nCount, false);
        if (bBulletPending) {
            pOpen->InitializeText(pBullet, 0, 0, true);
            bBulletPending = false;
        }
    };
    for (IPDUnitText* pText : texts) {
        const uint32_t* s = nullptr;
        const DWORD n = pText ? PDStringCharCount(*pText, pPage, s) : 0;
        if (n == 0)
            continue;
        DWORD nStart = 0, nCount = 0;
        for (DWORD i = 0; i < n; ++i) {
            if (s[i] != kSpace) {
                if (nCount++ == 0)
                    nStart = i;
                continue;
            }
            if (nCount)
                addPiece(pText, nStart, nCount);
            nCount = 0;
            pOpen = nullptr;
        }
        // A word that reaches the end of a text stays open for the next.
        if (nCount)
            addPiece(pText, nStart, nCount);
    }
    return words;
}

std::vector<std::unique_ptr<CPDCharacter>> PDBuildCharacters(const std::vector<IPDUnitText*>& texts,
                                                             IPDUnitText* pBullet, IPDPageContext* pPage)
{
    std::vector<std::unique_ptr<CPDCharacter>> chars;
    for (IPDUnitText* pText : texts) {
        const uint32_t* s = nullptr;
        for (DWORD i = 0, n = pText ? PDStringCharCount(*pText, pPage, s) : 0; i < n; ++i) {
            if (s[i] == kSpace)
                continue;
            CPDCharacter* p = AppendUnit(chars);
            if (!p)
                continue;
            p->InitializeText(pText, i, false);
            if (pBullet && chars.size() == 1)
                p->InitializeText(pBullet, 0, true);
        }
    }
    return chars;
}
