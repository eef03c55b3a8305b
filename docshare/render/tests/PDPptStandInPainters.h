// A stand-in for the autoshape family's painters of rectangles, ellipses
// and polygons (and the diamond's outline) for the renderer's page tests
// and benchmark: like the family's common painters it lays down the
// shadow, then the fill, then the outline, through this renderer's
// entries. The family itself is not part of the renderer.
#pragma once

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"
#include "docshare/render/PDShapeDrawers.h"

#include <vector>

namespace {

bool NoLine(const tagPDPptLineFormat* l)
{
    return l->nDashStyle == -2 && l->nPattern == -2;
}

bool NoFill(const tagPDPptFillFormat* f)
{
    return f->nType == -2 || f->nType == 5;
}

bool LegacyShadow(const tagPDPptShadowFormat* s)
{
    return s && !s->XMLShadow.valid && s->nType != -2 && s->nType != 255;
}

BOOL PlayPolygon(HDC h, DWORD n, POINT* pts, float rot, POINT c, POINT pos, SIZE size, BOOL hf, BOOL vf,
                 tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                 tagPDPptThreeDFormat* p3D)
{
    if (LegacyShadow(pShadow))
        ShadowWindowsPolygon(h, pts, n, pos, size, pFill, pLine, pShadow, rot, &c);
    if (p3D && p3D->nPresetThreeDFormat)
        return 1;
    std::vector<POINT> outline(pts, pts + n);
    if (!NoFill(pFill))
        FillWindowsPolygon(h, outline.data(), n, pos, size, pFill, rot, &c, uint8_t(hf), uint8_t(vf));
    if (!NoLine(pLine))
        StrokeWindowsPolygon(h, pts, n, pLine, rot, &c);
    return 1;
}

BOOL PlayRectangle(HDC h, RECT r, float rot, POINT c, POINT pos, SIZE size, BOOL hf, BOOL vf, tagPDPptFillFormat* pFill,
                   tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    POINT pts[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    return PlayPolygon(h, 4, pts, rot, c, pos, size, hf, vf, pFill, pLine, pShadow, p3D);
}

BOOL PlayEllipse(HDC h, RECT r, float rot, POINT c, POINT pos, SIZE size, BOOL hf, BOOL vf, tagPDPptFillFormat* pFill,
                 tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    if (LegacyShadow(pShadow))
        ShadowWindowsEllipse(h, r, pos, size, pFill, pLine, pShadow, rot, &c);
    if (!NoFill(pFill))
        FillWindowsEllipse(h, r, pos, size, pFill, rot, &c, uint8_t(hf), uint8_t(vf));
    if (!NoLine(pLine))
        StrokeWindowsEllipse(h, r, pLine, rot, &c);
    return 1;
}

// A diamond: the middles of the box's sides.
tagPDPoint* Diamond(uint8_t, tagPDRect r, uint8_t, float*, uint8_t, uint8_t, DWORD* pn, SIZE*)
{
    auto* p = static_cast<tagPDPoint*>(PDAllocMem(4 * sizeof(tagPDPoint)));
    const int32_t mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
    p[0] = {mx, r.top};
    p[1] = {r.right, my};
    p[2] = {mx, r.bottom};
    p[3] = {r.left, my};
    *pn = 4;
    return p;
}

// The renderer's table with the stand-ins.
tagPDShapeDrawers PDPptStandInPainters()
{
    tagPDShapeDrawers d = {};
    d.WindowsPlayPolygon = PlayPolygon;
    d.WindowsPlayRectangle = PlayRectangle;
    d.WindowsPlayEllipse = PlayEllipse;
    d.GetAdjPolygon = Diamond;
    return d;
}

}  // namespace
