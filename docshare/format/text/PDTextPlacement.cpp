// Zoom placement and rotation and shadow widening of text rectangles.
#include "docshare/format/text/PDTextPlacement.h"

#include "docshare/format/text/PDTextUnits.h"

#include <algorithm>
#include <cmath>

bool PDZoomAnchor(const tagPDRect& r, const tagPDZoomPlacement& z, tagPDPoint* pAnchor)
{
    if (z.nZoomFlag == 0 || !pAnchor)
        return false;
    const int32_t left = r.left + z.nXOffset, right = r.right + z.nXOffset;
    const int32_t top = r.top + z.nYOffset, bottom = r.bottom + z.nYOffset;
    const int32_t cx = (r.right - r.left) / 2 + r.left + z.nXOffset;
    const int32_t cy = (r.bottom - r.top) / 2 + r.top + z.nYOffset;
    switch (z.nZoomFlag) {
    case 1: *pAnchor = {left, top}; break;
    case 2: *pAnchor = {cx, top}; break;
    case 3: *pAnchor = {right, top}; break;
    case 4: *pAnchor = {right, cy}; break;
    case 5: *pAnchor = {right, bottom}; break;
    case 6: *pAnchor = {cx, bottom}; break;
    case 7: *pAnchor = {left, bottom}; break;
    case 8: *pAnchor = {left, cy}; break;
    default: *pAnchor = {cx, cy}; break;
    }
    return true;
}

bool PDZoomPlace(const tagPDRect& r, const tagPDZoomPlacement& z, const tagPDPoint& p, tagPDPoint* pResult)
{
    tagPDPoint a;
    if (!pResult || !PDZoomAnchor(r, z, &a))
        return false;
    pResult->x = a.x + static_cast<int32_t>((p.x - a.x) * z.fXFactor);
    pResult->y = a.y + static_cast<int32_t>((p.y - a.y) * z.fYFactor);
    return true;
}

tagPDRect PDRotateBoundRect(const tagPDRect& r, int32_t nRotation, const tagPDPoint& c)
{
    if (nRotation == 0)
        return r;
    const float fAngle = static_cast<float>(nRotation * M_PI / 1800.0);
    const float s = std::sin(fAngle), co = std::cos(fAngle);
    const tagPDPoint corners[] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    tagPDRect out = {};
    for (int i = 0; i < 4; ++i) {
        const float dx = static_cast<float>(corners[i].x - c.x), dy = static_cast<float>(corners[i].y - c.y);
        const int32_t x = static_cast<int32_t>(c.x + dx * co - dy * s + 0.5f);
        const int32_t y = static_cast<int32_t>(c.y + dx * s + dy * co + 0.5f);
        const tagPDRect pt = {x, y, x, y};
        out = i == 0 ? pt : PDUnionRect(out, pt);
    }
    return out;
}

tagPDRect PDAddShadowRect(const tagPDRect& r, uint8_t nShadowType, int16_t nOffsetX, int16_t nOffsetY)
{
    switch (nShadowType) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 14:
        return PDUnionRect(r, {r.left + nOffsetX, r.top + nOffsetY, r.right + nOffsetX, r.bottom + nOffsetY});
    default:
        return r;
    }
}
