// Placement shared by text boxes, paragraphs, words and characters while an
// animation moves and scales them, and the widening of a text rectangle for
// its shape's rotation and shadow.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"

#include <cstdint>

// The six zoom-placement values of a unit, kept until its next draw.
struct tagPDZoomPlacement {
    bool bIsCustomDraw;
    int32_t nZoomFlag;  // anchor: 0 none, 1..8 clockwise from top left, else centre
    int32_t nXOffset;   // twips
    int32_t nYOffset;
    float fXFactor;
    float fYFactor;
};
// The six placement values as the callers of the units pass them.
inline tagPDZoomPlacement PDMakeZoomPlacement(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset,
                                              float fXFactor, float fYFactor)
{
    return {bIsCustomDraw != 0, static_cast<int32_t>(nZoomFlag), static_cast<int32_t>(nXOffset),
            static_cast<int32_t>(nYOffset), fXFactor, fYFactor};
}
// Drawn where it stands, at scale 1.
constexpr tagPDZoomPlacement kPDNoZoomPlacement = {false, 0, 0, 0, 1.0f, 1.0f};

// The zoom placement a text box, paragraph, word or character keeps for its
// next draw, as its six values; the factors start at 1.
class CPDZoomPlacementState {
public:
    void SetZoomPlacement(uint8_t bIsCustomDraw, long nZoomFlag, long nXOffset, long nYOffset, float fXFactor,
                          float fYFactor)
    {
        m_bIsCustomDraw = bIsCustomDraw;
        m_nZoomFlag = nZoomFlag;
        m_nXOffset = nXOffset;
        m_nYOffset = nYOffset;
        m_fXFactor = fXFactor;
        m_fYFactor = fYFactor;
    }
    void SetZoomPlacement(const tagPDZoomPlacement& z)
    {
        SetZoomPlacement(z.bIsCustomDraw, z.nZoomFlag, z.nXOffset, z.nYOffset, z.fXFactor, z.fYFactor);
    }
    tagPDZoomPlacement GetZoomPlacement() const
    {
        return PDMakeZoomPlacement(m_bIsCustomDraw, m_nZoomFlag, m_nXOffset, m_nYOffset, m_fXFactor, m_fYFactor);
    }

protected:
    uint8_t m_bIsCustomDraw = 0;
    long m_nZoomFlag = 0;
    long m_nXOffset = 0;
    long m_nYOffset = 0;
    float m_fXFactor = 1.0f;
    float m_fYFactor = 1.0f;
};

// The anchor on rectangle r moved by the offsets; false for zoom flag 0.
bool PDZoomAnchor(const tagPDRect& r, const tagPDZoomPlacement& z, tagPDPoint* pAnchor);
// Point p (already moved by the offsets) scaled about the anchor of r.
bool PDZoomPlace(const tagPDRect& r, const tagPDZoomPlacement& z, const tagPDPoint& p, tagPDPoint* pResult);
// The bounding box of r turned by nRotation tenths of a degree about c.
tagPDRect PDRotateBoundRect(const tagPDRect& r, int32_t nRotation, const tagPDPoint& c);
// r joined with itself moved by the shadow's offsets, for the shadow types
// that are drawn beside the shape (1, 2, 5, 6 and 14).
tagPDRect PDAddShadowRect(const tagPDRect& r, uint8_t nShadowType, int16_t nOffsetX, int16_t nOffsetY);
