// Fill entries, region makers, the fill dispatch and the solid and
// pattern fills.
#include "docshare/render/PDPptFill.h"

#include "docshare/common/image/gembase.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/gdi/gdiplus/PDGdipObjects.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/PenBrush.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptGradient.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptPictureFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/PDPptUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using GemPoints = PDPptOwned<GemIntPoint>;

// A background fill paints nothing here, just as no fill does. The Fill entries report 1 for both
// types, while CreatePolygonRegion returns no region for them.
bool NoFill(const tagPDPptFillFormat* pFill)
{
    return pFill->nType == PD_PPT_FILL_NONE || pFill->nType == PD_PPT_FILL_BACKGROUND;
}

// Mapping mode 1 is MM_TEXT, where one logical unit is one pixel, so coordinates are taken as
// device pixels and the conversions are skipped.
bool DeviceMode(HDC hDC)
{
    return GetMapMode(hDC) == 1;
}

// The sum is made in double so that a far position plus a large half size cannot overflow. The
// half is an integer division: x 10 and width 5 give 10 + 2 = 12.
POINT BoundCentre(POINT pt, SIZE sz)
{
    return {PDPptTrunc(double(pt.x) + sz.cx / 2), PDPptTrunc(double(pt.y) + sz.cy / 2)};
}

// The rectangle (as two points), the radial points and the centre in
// device pixels.
void ConvertArc(HDC hDC, RECT& r, POINT* a, POINT* b, POINT* pCentroid)
{
    // Works in place on whatever the caller passes. The region makers hand in their own copies of
    // the rectangle and radial points, but pCentroid is their caller's point and comes back in
    // device pixels.
    if (DeviceMode(hDC))
        return;
    PDRectLPtoDP(hDC, &r);
    // Ellipses, round rectangles and rectangles have no radial points and pass null for them.
    if (a)
        PDPointsLPtoDP(hDC, a, 1);
    if (b)
        PDPointsLPtoDP(hDC, b, 1);
    if (pCentroid)
        PDPointsLPtoDP(hDC, pCentroid, 1);
}

// An outline of no points is the empty region.
ULONG RegionOf(GemIntPoint* poly, int n)
{
    // Takes ownership of the outline, which is released on both returns, so a caller must not free
    // or read it after this call.
    GemPoints owned(poly);
    if (!poly)
        return 0;
    return CreatePolygonRgn(PDPoints(poly), n, 0);
}

// A curved outline in logical units filled as a polygon.
BOOL FillOutline(HDC hDC, GemIntPoint* poly, int n, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                 float fRotation, const POINT* pCentroid, uint8_t bHFlip, uint8_t bVFlip)
{
    // The outline has to outlive the whole fill: FillWindowsPolygon converts its points in place
    // and then hands the same array to the fill functions.
    GemPoints owned(poly);
    if (!poly)
        return 0;
    return FillWindowsPolygon(hDC, PDPoints(poly), DWORD(n), ptPoint, szSize, pFill, fRotation,
                              pCentroid, bHFlip, bVFlip);
}

// What the Xlib calls need from a device context. The members are borrowed from the target behind
// the HDC, so nothing here is freed, and a change to gc stays in effect for later drawing on that
// target.
struct Output {
    Display* dpy;
    GC gc;
    tagXvPalette* pal;
    Drawable d;
};

// False when the HDC has no target or the target has no drawable. In the second case o is already
// filled in, so callers must go by the result and not by the members.
bool OutputOf(HDC hDC, Output& o)
{
    tagXvAsce* t = PDPptTarget(hDC);
    if (!t)
        return false;
    o = {t->dpyOutput, t->gc, &t->palDefault, XvGetOutput(t)};
    return o.d != 0;
}

// The bound within the region's box: what a fill of the bound under the
// region's clip can reach, kept inside X's 16-bit coordinates.
bool Reach(Region rgn, POINT pt, SIZE sz, XRectangle& out)
{
    XRectangle box;
    XClipBox(rgn, &box);
    // The 64-bit sums keep position plus size from overflowing. A bound from -50000 that is 100000
    // wide, over a box at 10 that is 200 wide, gives x0 = 10 and x1 = 210.
    const int64_t x0 = std::max<int64_t>(pt.x, box.x), y0 = std::max<int64_t>(pt.y, box.y);
    const int64_t x1 = std::min<int64_t>(int64_t(pt.x) + sz.cx, int64_t(box.x) + box.width);
    const int64_t y1 = std::min<int64_t>(int64_t(pt.y) + sz.cy, int64_t(box.y) + box.height);
    // An empty overlap must stop here, because a negative difference cast to unsigned short would
    // turn into a huge width or height.
    if (x1 <= x0 || y1 <= y0)
        return false;
    // The casts lose nothing: the corner lies inside a box that is itself held in 16 bits, and the
    // size cannot exceed that of the box.
    out = {short(x0), short(y0), static_cast<unsigned short>(x1 - x0), static_cast<unsigned short>(y1 - y0)};
    return true;
}

// Turns a bound with negative extents into the same area measured from its top left: x 100 with
// width -30 becomes x 70 with width 30. Reach needs this, since it finds no overlap for a negative
// size.
void Normalise(POINT& pt, SIZE& sz)
{
    if (sz.cx < 0) {
        // The position must move before the sign of the size is changed, as it is worked out from
        // the negative size. Double also lets the most negative integer be negated without
        // overflow.
        pt.x = PDPptTrunc(double(pt.x) + sz.cx);
        sz.cx = PDPptTrunc(-double(sz.cx));
    }
    if (sz.cy < 0) {
        pt.y = PDPptTrunc(double(pt.y) + sz.cy);
        sz.cy = PDPptTrunc(-double(sz.cy));
    }
}

// Tiles the 8 by 8 two-colour pattern over the part of the bound inside the region. Returns 0 only
// when the pattern cannot be made; a missing target or region draws nothing and still gives 1.
BOOL FillPattern(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, int32_t nPattern, uint32_t crFore,
                 uint32_t crBack)
{
    uint8_t* pDib = CreatePDPatternPackedDIB(DWORD(nPattern), crFore, crBack);
    if (!pDib)
        return 0;
    Output o;
    Region rgn = DvGetRegion(hFillRgn);
    if (OutputOf(hDC, o) && rgn) {
        tagTSBrush brush = {};
        brush.style = 3;
        // DIB rows are padded to 4 bytes, so one byte is taken from each, in reverse row order:
        // pattern[0] comes from byte 76 and pattern[7] from byte 48.
        for (int i = 0; i < 8; ++i)
            brush.pattern[i] = pDib[48 + 4 * (7 - i)];
        const tagPDColor fore = PDColorOfWindowsColor(crFore), back = PDColorOfWindowsColor(crBack);
        // Indexed by the pattern bit: entry 0 is the back colour and entry 1 the fore colour.
        // Swapping them would invert the pattern.
        const tagTSColorRGB table[2] = {{back.red, back.green, back.blue}, {fore.red, fore.green, fore.blue}};
        XCreateTsBrush(o.dpy, o.d, o.gc, o.pal, {back.red, back.green, back.blue}, {fore.red, fore.green, fore.blue},
                       &brush, 8, 8, 1, table, nullptr);
        SelectClipRgn(hDC, hFillRgn);
        // The GC is shared with other drawing on the target and may hold another raster function;
        // GXcopy makes the fill replace what is there.
        XSetFunction(o.dpy, o.gc, GXcopy);
        XRectangle r;
        if (Reach(rgn, ptPoint, szSize, r))
            XFillRectangle(o.dpy, o.d, o.gc, r.x, r.y, r.width, r.height);
        // Leaves no clip region selected, rather than the one in force before the call. The brush
        // is taken off the GC only after the fill has used it.
        SelectClipRgn(hDC, 0);
        XDestroyTsBrush(o.dpy, o.gc, &brush, 1);
    }
    PDFreeMem(pDib);
    return 1;
}

}  // namespace

// Makes the region in device pixels, turned about the centroid. Outside device mode the caller's
// points and centroid are overwritten with their converted values, so passing the same array a
// second time would convert it twice. Returns 0 for null points or more than kGemMaxVertices;
// otherwise the caller deletes the region.
ULONG CreatePDPolygonRgn(HDC hDC, POINT* pPointData, DWORD nPointNum, int nPolyFillMode, float fRotation,
                         POINT* pCentroid)
{
    if (!pPointData || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    if (!DeviceMode(hDC)) {
        // Conversion comes before rotation: where the two axes scale differently, turning in
        // logical units and converting afterwards would skew the shape.
        PDPointsLPtoDP(hDC, pPointData, int(nPointNum));
        if (pCentroid)
            PDPointsLPtoDP(hDC, pCentroid, 1);
    }
    if (fRotation == 0.0f)
        return CreatePolygonRgn(pPointData, int(nPointNum), nPolyFillMode);
    GemIntPoint* turned = RotatePolygonToPolygon(PDGem(pPointData), int(nPointNum),
                                                 PDGem(pCentroid), fRotation);
    return RegionOf(turned, int(nPointNum));
}

// As CreatePDPolygonRgn, but 0 also for a null fill, a type that paints nothing or fewer than two
// points. Those tests come first, so the points are then left unconverted.
ULONG CreatePolygonRegion(HDC hDC, POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                          const tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid)
{
    if (!pFill || NoFill(pFill) || nPointNum < 2)
        return 0;
    // A local copy, because the centre is converted in place while the caller's centroid is const.
    // Without a centroid the shape turns about the middle of its bound, taken in the same logical
    // units as the points.
    POINT centre = pCentroid ? *pCentroid : BoundCentre(ptPoint, szSize);
    return CreatePDPolygonRgn(hDC, pPointData, nPointNum, 0, fRotation, &centre);
}

// Converts first, then lets the rotation helper produce the turned outline and its point count in
// one step. RegionOf consumes that outline, and no outline gives region 0.
ULONG CreatePDPieRgn(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, float fRotation,
                     POINT* pCentroid)
{
    ConvertArc(hDC, rtlBoundRect, &ptFirstRad, &ptSecondRad, pCentroid);
    // The region makers take the arc as clockwise; only the FillWindowsPies and FillWindowsArc
    // entries let the caller choose the direction.
    const GemIntPie8 pie = PDPptArc(rtlBoundRect, ptFirstRad, ptSecondRad, true);
    int n = 0;
    GemIntPoint* p = RotatePieToPolygon(&pie, PDGem(pCentroid), double(fRotation), &n);
    return RegionOf(p, n);
}

ULONG CreatePDChordRgn(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, float fRotation,
                       POINT* pCentroid)
{
    ConvertArc(hDC, rtlBoundRect, &ptFirstRad, &ptSecondRad, pCentroid);
    const GemIntChord8 chord = PDPptArc(rtlBoundRect, ptFirstRad, ptSecondRad, true);
    int n = 0;
    GemIntPoint* p = RotateChordToPolygon(&chord, PDGem(pCentroid), double(fRotation), &n);
    return RegionOf(p, n);
}

ULONG CreatePDEllipticRgn(HDC hDC, RECT rtlBoundRect, float fRotation, POINT* pCentroid)
{
    ConvertArc(hDC, rtlBoundRect, nullptr, nullptr, pCentroid);
    const GemIntEllipse4 e = {rtlBoundRect.left, rtlBoundRect.top, rtlBoundRect.right, rtlBoundRect.bottom};
    int n = 0;
    GemIntPoint* p = RotateEllipseToPolygon(&e, PDGem(pCentroid), double(fRotation), &n);
    return RegionOf(p, n);
}

ULONG CreatePDRoundRectRgn(HDC hDC, RECT rtlBoundRect, DWORD nEllipseWidth, DWORD nEllipseHeight, float fRotation,
                           POINT* pCentroid)
{
    // Clamped before the cast to a signed type: 0xFFFFFFFF becomes 2147483647 and not -1.
    LONG ew = LONG(std::min<DWORD>(nEllipseWidth, INT32_MAX)), eh = LONG(std::min<DWORD>(nEllipseHeight, INT32_MAX));
    if (!DeviceMode(hDC)) {
        // The corner sizes are lengths, not positions, so they go through the width and height
        // conversions; converting them as points would mix in the mapping's origin.
        PDWidthLPtoDP(hDC, &ew);
        PDHeightLPtoDP(hDC, &eh);
    }
    ConvertArc(hDC, rtlBoundRect, nullptr, nullptr, pCentroid);
    const GemIntRoundRect6 rr = {rtlBoundRect.left, rtlBoundRect.top, rtlBoundRect.right, rtlBoundRect.bottom, ew, eh};
    int n = 0;
    GemIntPoint* p = RotateRoundRectToPolygon(&rr, PDGem(pCentroid), double(fRotation), &n);
    return RegionOf(p, n);
}

ULONG CreatePDRectRgn(HDC hDC, RECT rtlRect, float fRotation, POINT* pCentroid)
{
    ConvertArc(hDC, rtlRect, nullptr, nullptr, pCentroid);
    // An unturned rectangle needs no outline and becomes a plain rectangular region.
    if (fRotation == 0.0f)
        return CreateRectRgn(rtlRect.left, rtlRect.top, rtlRect.right, rtlRect.bottom);
    const GemIntRect4 r = {rtlRect.left, rtlRect.top, rtlRect.right, rtlRect.bottom};
    int n = 0;
    GemIntPoint* p = RotateRectToPolygon(&r, PDGem(pCentroid), double(fRotation), &n);
    return RegionOf(p, n);
}

// Common end of the shape fills: makes the region, fills it and deletes it. Nothing to paint
// counts as success (1), while a region that cannot be made gives 0. The points are converted in
// place on the way.
BOOL FillWindowsPolygon(HDC hDC, POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                        tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip,
                        uint8_t bVerticalFlip)
{
    if (!pFill || NoFill(pFill))
        return 1;
    POINT centre = pCentroid ? *pCentroid : BoundCentre(ptPoint, szSize);
    const ULONG rgn = CreatePDPolygonRgn(hDC, pPointData, nPointNum, 0, fRotation, &centre);
    if (!rgn)
        return 0;
    // By now pPointData and centre are in device pixels but the points are still unturned; the
    // angle goes along so that fills which follow the outline can turn it themselves.
    const BOOL result = FillWindowsRegion(hDC, rgn, ptPoint, szSize, fRotation, centre, pFill, pPointData, nPointNum,
                                          bHorizontalFlip, bVerticalFlip);
    DeleteObject(rgn);
    return result;
}

// Only the outline is built here, in logical units and unturned. FillOutline leads to
// CreatePDPolygonRgn, which converts and turns it, so doing either here would apply it twice. The
// fill type is tested first to save building an outline that is not painted.
BOOL FillWindowsPies(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                     tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, BOOL bIsClockwise,
                     uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pFill || NoFill(pFill))
        return 1;
    const GemIntPie8 pie = PDPptArc(rtlBoundRect, ptFirstRad, ptSecondRad, bIsClockwise != 0);
    int n = 0;
    GemIntPoint* p = PieToPolygon(&pie, &n, 0.0);
    return FillOutline(hDC, p, n, ptPoint, szSize, pFill, fRotation, pCentroid, bHorizontalFlip, bVerticalFlip);
}

BOOL FillWindowsArc(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                    tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, BOOL bIsClockwise,
                    uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    // The filled area of an arc is its pie, closed through the centre.
    return FillWindowsPies(hDC, rtlBoundRect, ptFirstRad, ptSecondRad, ptPoint, szSize, pFill, fRotation, pCentroid,
                           bIsClockwise, bHorizontalFlip, bVerticalFlip);
}

BOOL FillWindowsChords(HDC hDC, RECT rtlBoundRect, POINT ptFirstRad, POINT ptSecondRad, POINT ptPoint, SIZE szSize,
                       tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip,
                       uint8_t bVerticalFlip)
{
    if (!pFill || NoFill(pFill))
        return 1;
    // Takes no direction from the caller, unlike the pie entry: the chord is taken clockwise.
    const GemIntChord8 chord = PDPptArc(rtlBoundRect, ptFirstRad, ptSecondRad, true);
    int n = 0;
    GemIntPoint* p = ChordToPolygon(&chord, &n, 0.0);
    return FillOutline(hDC, p, n, ptPoint, szSize, pFill, fRotation, pCentroid, bHorizontalFlip, bVerticalFlip);
}

BOOL FillWindowsEllipse(HDC hDC, RECT rtlBoundRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                        float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pFill || NoFill(pFill))
        return 1;
    const GemIntEllipse4 e = {rtlBoundRect.left, rtlBoundRect.top, rtlBoundRect.right, rtlBoundRect.bottom};
    int n = 0;
    GemIntPoint* p = EllipseToPolygon(&e, &n, 0.0);
    return FillOutline(hDC, p, n, ptPoint, szSize, pFill, fRotation, pCentroid, bHorizontalFlip, bVerticalFlip);
}

BOOL FillWindowsRoundRect(HDC hDC, RECT rtlBoundRect, DWORD nEllipseWidth, DWORD nEllipseHeight, POINT ptPoint,
                          SIZE szSize, tagPDPptFillFormat* pFill, float fRotation, const POINT* pCentroid,
                          uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    if (!pFill || NoFill(pFill))
        return 1;
    // The corner sizes stay in logical units and are only clamped to the signed range; the
    // finished outline is converted as a whole later.
    const GemIntRoundRect6 rr = {rtlBoundRect.left, rtlBoundRect.top, rtlBoundRect.right, rtlBoundRect.bottom,
                                 int32_t(std::min<DWORD>(nEllipseWidth, INT32_MAX)),
                                 int32_t(std::min<DWORD>(nEllipseHeight, INT32_MAX))};
    int n = 0;
    GemIntPoint* p = RoundRectToPolygon(&rr, &n, 0.0);
    return FillOutline(hDC, p, n, ptPoint, szSize, pFill, fRotation, pCentroid, bHorizontalFlip, bVerticalFlip);
}

BOOL FillWindowsRectangle(HDC hDC, RECT rtlRect, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                          float fRotation, const POINT* pCentroid, uint8_t bHorizontalFlip, uint8_t bVerticalFlip)
{
    // The corners run round the edge (top left, bottom left, bottom right, top right); another
    // order would make the outline cross itself. The local array also takes the in-place
    // conversion, so the caller's rectangle is untouched.
    POINT pts[4] = {{rtlRect.left, rtlRect.top}, {rtlRect.left, rtlRect.bottom}, {rtlRect.right, rtlRect.bottom},
                    {rtlRect.right, rtlRect.top}};
    return FillWindowsPolygon(hDC, pts, 4, ptPoint, szSize, pFill, fRotation, pCentroid, bHorizontalFlip,
                              bVerticalFlip);
}

// Chooses the fill by type for a region already in device pixels, which stays the caller's to
// delete. A null fill, or a type with no case below, paints nothing and returns 1.
BOOL FillWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float fRotationChord, POINT ptCentroid,
                       tagPDPptFillFormat* pFill, POINT* pPointData, DWORD nPointNum, uint8_t bHorizontalFlip,
                       uint8_t bVerticalFlip)
{
    if (!pFill)
        return 1;
    // Two bounds are kept. pos and size form an upright box for the fills that know nothing of
    // rotation; ptPoint and szSize stay as given for the fills that receive the angle and centre
    // and turn the bound themselves.
    POINT pos = ptPoint;
    SIZE size = szSize;
    Normalise(pos, size);
    // Runs on the normalised bound and widens it to cover the turned shape: a 100 by 40 bound
    // after a quarter turn needs 40 by 100, and the old box would leave parts of the region
    // unpainted. Angles up to 0.01 either way keep the box as it is.
    if (std::fabs(fRotationChord) > 0.01f)
        BoundBox(reinterpret_cast<GemIntPoint*>(&pos), reinterpret_cast<GemIntSize*>(&size), fRotationChord,
                 reinterpret_cast<const GemIntPoint*>(&ptCentroid));
    SelectClipRgn(hDC, hFillRgn);
    BOOL result = 1;
    const auto& e = pFill->PDPptFillElement;
    switch (uint32_t(pFill->nType)) {
    case PD_PPT_FILL_SOLID: result = SolidWindowsRegion(hDC, hFillRgn, pos, size, &e.struColorFill); break;
    case PD_PPT_FILL_PATTERN: result = PatternWindowsRegion(hDC, hFillRgn, pos, size, &e.struPatternFill); break;
    case PD_PPT_FILL_HATCH: result = HatchWindowsRegion(hDC, hFillRgn, pos, size, &e.struHatchFill); break;
    case PD_PPT_FILL_PATTERN_EX:
        result = PatternWindowsRegionEx(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                        &e.struPatternFillEx);
        break;
    case PD_PPT_FILL_GRADIENT:
        result = GradientWindowsRegion(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                       &e.struGradientFill, pPointData, nPointNum);
        break;
    case PD_PPT_FILL_GRADIENT_EX:
        result = GradientWindowsRegionEx(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                         &e.struGradientFillEx, pPointData, nPointNum);
        break;
    case PD_PPT_FILL_XML_GRADIENT:
        result = GradientXmlWindowsRegion(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                          &e.struPptXMLGradFill, pPointData, nPointNum, bHorizontalFlip,
                                          bVerticalFlip);
        break;
    case PD_PPT_FILL_TEXTURE:
        result = TextureWindowsRegion(hDC, hFillRgn, pos, size, &e.struTextureFill.struPicture);
        break;
    case PD_PPT_FILL_PICTURE:
        result = PictureWindowsRegion(hDC, hFillRgn, pos, size, &e.struPictureFill.struPicture);
        break;
    case PD_PPT_FILL_TEXTURE_EX:
        result = TextureWindowsRegionEx(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                        &e.struTextureFillEx);
        break;
    case PD_PPT_FILL_PICTURE_EX:
        result = PictureWindowsRegionEx(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                        &e.struPictureFillEx);
        break;
    case PD_PPT_FILL_XML_PICTURE:
        result = PictureXmlWindowsRegion(hDC, hFillRgn, ptPoint, szSize, fRotationChord, ptCentroid,
                                         &pFill->PDPptFillElement.struPptXMLPicFill, pPointData, nPointNum,
                                         bHorizontalFlip, bVerticalFlip);
        break;
    default:
        // Types without a fill.
        break;
    }
    // Needed for types that paint nothing and for fills that leave the clip set; those that have
    // already cleared it are not affected.
    SelectClipRgn(hDC, 0);
    return result ? 1 : 0;
}

// The bound matters only for a transparent fill. An opaque one covers the region's own box under
// its clip, so ptPoint and szSize are not read there. The transparent path returns 1 whatever
// happens inside it.
BOOL SolidWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, const tagPDPptColorFill* pColorFill)
{
    if (!pColorFill)
        return 0;
    if (pColorFill->fTransparency > 0.0f) {
        TransparentFill(hDC, hFillRgn, ptPoint, szSize, pColorFill->crForeColor, pColorFill->fTransparency, 2);
        return 1;
    }
    Output o;
    Region rgn = DvGetRegion(hFillRgn);
    if (!OutputOf(hDC, o) || !rgn)
        return 0;
    const tagPDColor c = PDColorOfWindowsColor(pColorFill->crForeColor);
    // X draws with pixel values, so the colour is first looked up through the target's palette.
    XSetForeground(o.dpy, o.gc, XGetColor(o.dpy, o.pal, c.red, c.green, c.blue));
    SelectClipRgn(hDC, hFillRgn);
    XSetFunction(o.dpy, o.gc, GXcopy);
    XRectangle box;
    XClipBox(rgn, &box);
    // One rectangle is enough: the clip region cuts the box down to the exact shape.
    XFillRectangle(o.dpy, o.d, o.gc, box.x, box.y, box.width, box.height);
    SelectClipRgn(hDC, 0);
    return 1;
}

BOOL PatternWindowsRegion(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize,
                          const tagPDPptPatternFill* pPatternFill)
{
    if (!pPatternFill)
        return 0;
    return FillPattern(hDC, hFillRgn, ptPoint, szSize, pPatternFill->nPattern, pPatternFill->crForeColor,
                       pPatternFill->crBackColor);
}

BOOL PatternWindowsRegionEx(HDC hDC, ULONG hFillRgn, POINT ptPoint, SIZE szSize, float, POINT,
                            const tagPDPptPatternFillEx* pPatternFill)
{
    if (!pPatternFill)
        return 0;
    // This entry receives the bound as the caller gave it, which may have negative extents,
    // whereas PatternWindowsRegion gets one already normalised. The angle and centre are not used.
    Normalise(ptPoint, szSize);
    return FillPattern(hDC, hFillRgn, ptPoint, szSize, pPatternFill->nPattern, pPatternFill->crForeColor,
                       pPatternFill->crBackColor);
}

BOOL HatchWindowsRegion(HDC, ULONG, POINT, SIZE, const tagPDPptHatchFill*)
{
    return 1;
}

// Rebuilds the region rectangle by rectangle as a GDI+ region that the caller owns. Null for no
// handle or any failed step; a region without rectangles gives an empty object, not null.
PDGdipRegion* ConvertX11RegiontoGpRegion(ULONG hrgn)
{
    if (!hrgn)
        return nullptr;
    // The first call, without a buffer, only asks for the size. Refusing anything shorter than the
    // header also keeps the subtraction in the rectangle count from wrapping.
    const DWORD nSize = GetRegionData(hrgn, 0, nullptr);
    if (nSize < sizeof(RGNDATAHEADER))
        return nullptr;
    std::vector<uint8_t> buf(nSize);
    RGNDATA* pData = reinterpret_cast<RGNDATA*>(buf.data());
    if (GetRegionData(hrgn, nSize, pData) != nSize)
        return nullptr;
    std::unique_ptr<PDGdipRegion> pRegion(new (std::nothrow) PDGdipRegion());
    // A default GDI+ region covers the whole plane, so without emptying it the unions below would
    // add nothing.
    if (!pRegion || !pRegion->m_pGpRegion || pRegion->MakeEmpty() != Ok)
        return nullptr;
    // The count in the header is capped by the bytes that follow it, at 8 per rectangle: 24 bytes
    // after the header allow at most 3, whatever nCount says.
    const DWORD nRects = std::min<DWORD>(pData->rdh.nCount, (nSize - sizeof(RGNDATAHEADER)) / 8);
    for (DWORD i = 0; i < nRects; ++i) {
        // Each rectangle as the region data hold it: left, top, right, bottom.
        int16_t v[4];
        // Copied out rather than read through a cast pointer, which would break the aliasing rules
        // for a byte buffer.
        std::memcpy(v, buf.data() + sizeof(RGNDATAHEADER) + 8 * i, sizeof(v));
        // Edges become position and size: 10, 20, 110, 70 gives a rectangle at 10, 20 that is 100
        // wide and 50 high.
        const GpRect rc = {v[0], v[1], std::abs(v[2] - v[0]), std::abs(v[3] - v[1])};
        // A failed union drops the whole result, since a partly built region would clip away areas
        // that belong to the shape.
        if (pRegion->Union(rc) != Ok)
            return nullptr;
    }
    return pRegion.release();
}
