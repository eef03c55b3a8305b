// Word and character units: the slices of a paragraph's run texts that a
// text animation draws, measures and places one at a time. A unit names
// slices of texts the page owns; it copies no characters.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/format/text/PDAnimObject.h"
#include "docshare/format/text/PDTextPlacement.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPDParagraph;
class CPDParagraphRecord;
class CPDText;
class IPDPageContext;

// What the text model needs of a run text: its string, its bound rectangle,
// the advance of its first characters, how to draw a slice of it where it
// stands or at a placed point, and its dim and hide after-effects.
class IPDUnitText {
public:
    virtual ~IPDUnitText() = default;
    // The text's characters (one 32-bit value each), null without a string.
    virtual const uint32_t* GetString(IPDPageContext* pPage) = 0;
    virtual DWORD GetCharCount() = 0;
    virtual tagPDRect GetBoundRect() = 0;
    // The advance of the first n characters in the text's font, twips.
    virtual int32_t GetTextExtent(DWORD n, IPDPageContext* pPage) = 0;
    virtual bool IsItalic() = 0;
    virtual bool IsVertical() = 0;  // text-align bit 3
    // Draws all of the text as its page shows it (nothing while hidden),
    // its string and font looked up on pPage.
    virtual void DrawWhole(void* pGC, IPDPageContext* pPage) = 0;
    // Draws nCount characters from nFirst at the text's own position.
    virtual void Draw(void* pGC, DWORD nFirst, DWORD nCount) = 0;
    // Draws them from a placed point, at the scale last given.
    virtual void DrawAt(void* pGC, const tagPDPoint& pt, DWORD nFirst, DWORD nCount) = 0;
    virtual void AdjustZoomRatio(float fXFactor, float fYFactor) = 0;
    // The signed height of the text's font, twips.
    virtual int32_t GetFontHeight() = 0;
    // Index of the text's first character in its paragraph.
    virtual void SetFirstCharIndex(uint16_t nIndex) = 0;
    // The paragraph that binds the text, through which the text finds its
    // text box, shape and group.
    virtual void SetParagraph(CPDParagraphRecord* pParagraph) = 0;
    virtual void Dim(const tagPDColor& color) = 0;
    virtual void UnDim() = 0;
    virtual void Hide() = 0;
    virtual void UnHide() = 0;
    virtual void Shadow(void* pGC, tagPDAnimObject* pAnimObject) = 0;

    // Where the text starts, twips, and the rectangle its characters take.
    virtual tagPDPoint GetPosition() = 0;
    virtual tagPDRect GetTextRect() = 0;
    virtual uint16_t GetUsage() = 0;
    virtual DWORD GetTextObjectID() = 0;
    // The advance of each character (the low 16 bits count); null without.
    virtual const uint32_t* GetAdvances() = 0;
    // Moves made by an animation, and their undoing.
    virtual void SaveTextLocation() = 0;
    virtual void RestoreTextLocation() = 0;
    virtual void ResetTextLocation(long nXOffset, long nYOffset, float fXFactor, float fYFactor,
                                   const tagPDPoint* pRefPoint) = 0;
    virtual void AdjustPositionForReplaceText(const tagPDPoint& offset) = 0;
};

// f on the bullet text, when there is one, then on each text of the list.
template <typename F>
void PDForBulletAndTexts(IPDUnitText* pBullet, const std::vector<IPDUnitText*>& texts, F& f)
{
    if (pBullet)
        f(*pBullet);
    for (IPDUnitText* p : texts)
        if (p)
            f(*p);
}

// The moves of an animation and their undoing, passed to every text an
// owner reaches with its ForTexts (the bullet text first).
template <typename Owner>
class CPDTextLocationMoves {
public:
    void SaveTextLocation()
    {
        Self().ForTexts([](IPDUnitText& t) { t.SaveTextLocation(); });
    }
    void RestoreTextLocation()
    {
        Self().ForTexts([](IPDUnitText& t) { t.RestoreTextLocation(); });
    }
    void ResetTextLocation(long nXOffset, long nYOffset, float fXFactor, float fYFactor, const tagPDPoint* pRefPoint)
    {
        Self().ForTexts([&](IPDUnitText& t) { t.ResetTextLocation(nXOffset, nYOffset, fXFactor, fYFactor, pRefPoint); });
    }

private:
    Owner& Self() { return static_cast<Owner&>(*this); }
};

// Where zoom placement puts a text point: p (the text's corner already moved
// by the offsets) placed about the anchor of r, plus nAdvance along the line
// (down the column for vertical text, whose x then moves by the font's
// height); the text is told the factors. False for zoom flag 0.
bool PDPlaceText(IPDUnitText& text, const tagPDRect& r, const tagPDZoomPlacement& z, int32_t nAdvance,
                 tagPDPoint* pResult);

// The union of two rectangles (minimum left and top, maximum right and bottom).
tagPDRect PDUnionRect(const tagPDRect& a, const tagPDRect& b);
// The rectangle grown on each side by a 32nd of its width and height.
tagPDRect PDGrowRect32(const tagPDRect& r);

class CPDWord : public CPDTextLocationMoves<CPDWord>, public CPDZoomPlacementState {
public:
    virtual ~CPDWord() = default;
    void SetParagraph(CPDParagraph* pParagraph) { m_pCPDParagraph = pParagraph; }
    CPDParagraph* GetParagraph() const { return m_pCPDParagraph; }
    // With bBullet the text becomes the word's bullet text; otherwise a
    // piece of nCount characters from nFirst is appended.
    void InitializeText(IPDUnitText* pText, DWORD nFirst, DWORD nCount, bool bBullet);
    // The same with a run text of the model (defined with it).
    void InitializeText(CPDText* pText, unsigned long nFirst, unsigned long nCount, unsigned char bBullet);
    size_t GetPieceCount() const { return m_aStringText.size(); }
    IPDUnitText* GetPieceText(size_t i) const { return m_aStringText[i]; }
    DWORD GetPieceStart(size_t i) const { return m_aStartCharIndex[i]; }
    DWORD GetPieceCount(size_t i) const { return m_aCharCount[i]; }
    IPDUnitText* GetBulletText() const { return m_pBulletText; }
    tagPDRect GetBoundRect();
    // Where piece i starts under the zoom flag and the word's placement,
    // about the word's rectangle; false for zoom flag 0, a null result, a
    // piece index past the pieces or a piece without a text.
    bool GetAdjustedPosition(long nZoomFlag, long nPiece, tagPDPoint* pResult);
    // Where the bullet text starts, placed the same way; false for zoom
    // flag 0 or a null text or result.
    bool GetAdjustedBulletPosition(long nZoomFlag, IPDUnitText* pBulletText, tagPDPoint* pResult);
    bool GetAdjustedBulletPosition(long nZoomFlag, CPDText* pBulletText, tagPDPoint* pResult);
    // Draws the bullet and pieces, zoom-placed when asked since the last draw.
    void Draw(void* pGC);
    void AdjustWordLocation(const tagPDZoomPlacement& z) { SetZoomPlacement(z); }
    void AdjustWordLocation(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor,
                            float fYFactor)
    {
        SetZoomPlacement(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    }

private:
    friend class CPDTextLocationMoves<CPDWord>;
    template <typename F>
    void ForTexts(F f)
    {
        PDForBulletAndTexts(m_pBulletText, m_aStringText, f);
    }

    CPDParagraph* m_pCPDParagraph = nullptr;
    IPDUnitText* m_pBulletText = nullptr;
    std::vector<IPDUnitText*> m_aStringText;
    std::vector<DWORD> m_aStartCharIndex;
    std::vector<DWORD> m_aCharCount;
    tagPDRect m_struBoundRect = {};
};

class CPDCharacter : public CPDTextLocationMoves<CPDCharacter>, public CPDZoomPlacementState {
public:
    virtual ~CPDCharacter() = default;
    void SetParagraph(CPDParagraph* pParagraph) { m_pCPDParagraph = pParagraph; }
    CPDParagraph* GetParagraph() const { return m_pCPDParagraph; }
    void InitializeText(IPDUnitText* pText, DWORD nIndex, bool bBullet);
    // The same with a run text of the model (defined with it).
    void InitializeText(CPDText* pText, unsigned long nIndex, unsigned char bBullet);
    IPDUnitText* GetText() const { return m_pStringText; }
    DWORD GetCharIndex() const { return m_dwCharIndex; }
    IPDUnitText* GetBulletText() const { return m_pBulletText; }
    tagPDRect GetBoundRect();
    // Where the unit's character of pText starts under the zoom flag and
    // the unit's placement, about the unit's rectangle; false for zoom flag
    // 0 or a null text or result.
    bool GetAdjustedPosition(long nZoomFlag, IPDUnitText* pText, tagPDPoint* pResult);
    bool GetAdjustedPosition(long nZoomFlag, CPDText* pText, tagPDPoint* pResult);
    bool GetAdjustedBulletPosition(long nZoomFlag, IPDUnitText* pBulletText, tagPDPoint* pResult);
    bool GetAdjustedBulletPosition(long nZoomFlag, CPDText* pBulletText, tagPDPoint* pResult);
    void Draw(void* pGC);
    void AdjustCharacterLocation(const tagPDZoomPlacement& z) { SetZoomPlacement(z); }
    void AdjustCharacterLocation(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor,
                                 float fYFactor)
    {
        SetZoomPlacement(bIsCustomDraw, nZoomFlag, nXOffset, nYOffset, fXFactor, fYFactor);
    }

private:
    friend class CPDTextLocationMoves<CPDCharacter>;
    template <typename F>
    void ForTexts(F f)
    {
        if (m_pBulletText)
            f(*m_pBulletText);
        if (m_pStringText)
            f(*m_pStringText);
    }

    CPDParagraph* m_pCPDParagraph = nullptr;
    IPDUnitText* m_pBulletText = nullptr;
    IPDUnitText* m_pStringText = nullptr;
    DWORD m_dwCharIndex = 0;
    tagPDRect m_struBoundRect = {};
};

// The characters of a text's string within its count: a count larger than
// the string stops at the string's end.
DWORD PDStringCharCount(IPDUnitText& text, IPDPageContext* pPage, const uint32_t*& s);

// Cuts the run texts into words at spaces; a word that runs on from one
// text into the next gets a piece in each. The first word gets the bullet.
std::vector<std::unique_ptr<CPDWord>> PDBuildWords(const std::vector<IPDUnitText*>& texts, IPDUnitText* pBullet,
                                                   IPDPageContext* pPage);
// One unit per character that is not a space; the first gets the bullet.
std::vector<std::unique_ptr<CPDCharacter>> PDBuildCharacters(const std::vector<IPDUnitText*>& texts,
                                                             IPDUnitText* pBullet, IPDPageContext* pPage);
// The bound rectangle of a unit at index i, grown by a 32nd on each side;
// all zero when i is not below the unit count.
template <typename Unit>
tagPDRect PDUnitBoundRectAt(const std::vector<std::unique_ptr<Unit>>& units, size_t i)
{
    if (i >= units.size() || !units[i])
        return {};
    return PDGrowRect32(units[i]->GetBoundRect());
}
