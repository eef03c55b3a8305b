// Legacy shadow outlines and their copies filled and outlined,
// and XML-style outer, inner and freeform shadows painted translucent.
#include "docshare/render/PDPptShadow.h"

#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/gembase.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptStroke.h"
#include "docshare/render/PDPptTransparent.h"
#include "docshare/render/PDShapeDrawers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Holds the heap blocks that the point helpers return, such as the malloc'd result of
// ShadowPoints, so the many early returns below need no cleanup of their own.
template <typename T>
using Owned = PDPptOwned<T>;

using Rgn = PDPptRgn;

// A null record, no fill and a background fill all count as unfilled. The XML-style painters draw
// nothing for such a shape, while the legacy ones may still outline its copies.
bool HasFill(const tagPDPptFillFormat* pFill)
{
    return pFill && pFill->nType != PD_PPT_FILL_NONE && pFill->nType != PD_PPT_FILL_BACKGROUND;
}

// The type is compared with the character '0' (0x30), not the number 0. Every other value is
// treated as an inner shadow by WindowsRenderPolygonShadow.
bool IsOuter(const tagPDPptShadowFormat& s)
{
    return s.XMLShadow.shadowType == '0';
}

// Unpacks red from the lowest byte, then green and blue, and packs the result the same way, which
// leaves the top byte zero. Only the last of the three HSL adjustments is non-zero.
uint32_t Lightened(uint32_t cr)
{
    uint8_t r = 0, g = 0, b = 0;
    AdjustHSL(uint8_t(cr), uint8_t(cr >> 8), uint8_t(cr >> 16), 0.0, 0.0, 0.47058823529411764, &r, &g, &b);
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// The whole record is zeroed first, since only the type and two members of the solid element are
// set here and the rest would otherwise hold stack contents.
tagPDPptFillFormat Solid(uint32_t cr, float fTransparency)
{
    tagPDPptFillFormat f;
    std::memset(&f, 0, sizeof(f));
    f.nType = PD_PPT_FILL_SOLID;
    f.PDPptFillElement.struColorFill.crForeColor = cr;
    f.PDPptFillElement.struColorFill.fTransparency = fTransparency;
    return f;
}

// Because of the memset, ColourOf reads 0 from this record, so a line colour has to be taken from
// a fill before the fill is replaced by this one.
tagPDPptFillFormat NoFillRecord()
{
    tagPDPptFillFormat f;
    std::memset(&f, 0, sizeof(f));
    f.nType = PD_PPT_FILL_NONE;
    return f;
}

// Reads the solid element without looking at the type, so it only makes sense for records built by
// Solid, NoFillRecord or AdjustFillFormat.
uint32_t ColourOf(const tagPDPptFillFormat& f)
{
    return f.PDPptFillElement.struColorFill.crForeColor;
}

// The line record of a shadow copy, from the shape's line.
template <typename Line>
Line ShadowLine(const Line* pShape, const tagPDPptShadowFormat& s)
{
    // Zeroed so that a null shape line leaves style and weight at 0. The colour is not set here;
    // DrawLegacy fills it in for each copy.
    Line l = {};
    l.nPattern = -2;
    l.fTransparency = s.fTransparency;
    l.nBeginArrowheadStyle = 1;
    l.nEndArrowheadStyle = 1;
    l.nDashStyle = -2;
    if (pShape) {
        // The copy never carries the line's pattern, so a line that was visible only through its
        // pattern gets dash style 1 instead. Dash -2 with pattern 5 gives 1, while -2 with -2
        // stays -2, no line.
        l.nDashStyle = pShape->nDashStyle == -2 && pShape->nPattern != -2 ? 1 : pShape->nDashStyle;
        l.nStyle = pShape->nStyle;
        l.fWeight = pShape->fWeight;
    }
    return l;
}

// Dash style -2 alone does not mean a missing line, since a patterned line may carry it; both
// members have to be -2.
template <typename Line>
bool ShapeHasNoLine(const Line* pShape)
{
    return !pShape || (pShape->nDashStyle == -2 && pShape->nPattern == -2);
}

// How one outline from ShadowPoints is painted. When noOutline is set, DrawLegacy switches the
// line off whatever lineColour says.
struct Copy {
    tagPDPptFillFormat fill;
    uint32_t lineColour;
    bool noOutline;
};

// The two copies of shadow types 13, 17 and 18.
void DoubleCopies(const tagPDPptFillFormat* pFill, const tagPDPptShadowFormat& s, bool bIgnoreReserved, Copy c[2])
{
    // Entry i belongs to copy i of ShadowPoints, and copy 0 is painted first, so copy 1 covers it
    // where they overlap.
    const int32_t type = s.nType;
    const uint32_t cr = s.crForeColor;
    const bool fill = HasFill(pFill);
    // Obscured copies are never outlined. For type 13 both are filled even when the shape itself
    // has no fill; types 17 and 18 derive their fills from the shape's fill.
    if (s.bObscured) {
        c[0].fill = type == 13 ? Solid(Lightened(cr), s.fTransparency) : AdjustFillFormat(pFill, 2);
        c[1].fill = type == 13 ? Solid(cr, s.fTransparency) : AdjustFillFormat(pFill, -2);
        c[0].lineColour = ColourOf(c[0].fill);
        c[1].lineColour = ColourOf(c[1].fill);
        c[0].noOutline = c[1].noOutline = true;
        return;
    }
    c[0].noOutline = c[1].noOutline = false;
    // Type 17 puts copy 0 at plus the offset and type 18 puts it at minus the offset. Swapping the
    // two colours with the type therefore keeps the raised colour at minus the offset in both, and
    // only the painting order differs.
    if (!bIgnoreReserved && s.XMLShadow.reserver1) {
        const uint32_t first = type == 13 || type == 18 ? GetAdjustedShadowColor(cr) : cr;
        const uint32_t second = type == 17 ? GetAdjustedShadowColor(cr) : cr;
        c[0].fill = fill ? Solid(first, s.fTransparency) : NoFillRecord();
        c[1].fill = fill ? Solid(second, s.fTransparency) : NoFillRecord();
        c[0].lineColour = first;
        c[1].lineColour = second;
        return;
    }
    if (type == 13) {
        c[0].fill = Solid(Lightened(cr), s.fTransparency);
        c[1].fill = Solid(cr, s.fTransparency);
    } else if (bIgnoreReserved) {
        c[0].fill = AdjustFillFormat(pFill, 2);
        c[1].fill = AdjustFillFormat(pFill, -2);
    } else {
        // The levels swap for the same reason as the colours above: level 2 goes to the copy at
        // minus the offset for both type 17 and type 18.
        c[0].fill = AdjustFillFormat(pFill, type == 17 ? -2 : 2);
        c[1].fill = AdjustFillFormat(pFill, type == 17 ? 2 : -2);
    }
    // The line colours are settled before the fills are dropped below. In the other order, copy 0
    // of an unfilled type 13 shape would be outlined in colour 0 instead of the lightened shadow
    // colour.
    c[0].lineColour = ColourOf(c[0].fill);
    c[1].lineColour = cr;
    if (!fill) {
        c[0].fill = NoFillRecord();
        c[1].fill = NoFillRecord();
    }
}

// One copy by the autoshapes' polygon painter: unturned, about the
// shape's corner, with no shadow or depth of its own.
void PaintCopy(HDC hDC, DWORD n, POINT* pts, POINT ptCentroid, POINT ptPosition, SIZE szSize,
               tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine)
{
    // With no painter registered the copy is skipped silently, and DrawLegacy still reports
    // success.
    if (PFN_PlayPolygon play = PDPptShapeDrawers().WindowsPlayPolygon)
        play(hDC, n, pts, 0.0f, ptCentroid, ptPosition, szSize, 0, 0, pFill, pLine, nullptr, nullptr);
}

// Chosen by overload when DrawLegacy is instantiated with the extended line record; it uses a
// separate hook, so one of the two may be registered without the other.
void PaintCopy(HDC hDC, DWORD n, POINT* pts, POINT ptCentroid, POINT ptPosition, SIZE szSize,
               tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine)
{
    if (PFN_PlayPolygonEx play = PDPptShapeDrawers().WindowsPlayPolygonEx)
        play(hDC, n, pts, 0.0f, ptCentroid, ptPosition, szSize, 0, 0, pFill, pLine, nullptr, nullptr);
}

// Paints the copies with the plain or the extended line record.
template <typename Line, typename Outline>
BOOL DrawLegacy(HDC hDC, const POINT* pts, DWORD n, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                const Line* pLine, tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid,
                bool bExtended, Outline outline)
{
    // ShadowPoints yields one or two finished outlines, each gets a fill and line colour as a
    // Copy, and PaintCopy draws them in order. The outline callback is used only for a single
    // obscured shadow.
    if (!pts || !pShadow || n == 0)
        return 0;
    const tagPDPptShadowFormat& s = *pShadow;
    // An unfilled shape with the extended line gets no legacy shadow unless it is obscured, and
    // that counts as success. With the plain line it goes on and can still get an outlined copy.
    if (bExtended && !HasFill(pFill) && !s.bObscured)
        return 1;
    int nCopies = 0;
    // A null result also covers types outside 1 to 20 and too many vertices. nCopies is set only
    // on success, so it must not be read before the test below.
    Owned<POINT> shadow(ShadowPoints(pts, n, ptPoint, szSize, pShadow, fRotation, pCentroid, &nCopies));
    if (!shadow)
        return 0;
    const Line base = ShadowLine(pLine, s);
    Copy copies[2];
    if (nCopies == 1) {
        Copy& c = copies[0];
        c.lineColour = s.crForeColor;
        c.noOutline = false;
        // An unobscured copy is filled only if the shape is. An obscured one is always filled,
        // after the shape's own outline has been stroked in the shadow colour at weight 1.
        if (!s.bObscured) {
            c.fill = HasFill(pFill) ? Solid(s.crForeColor, s.fTransparency) : NoFillRecord();
        } else {
            Line own = {};
            own.nDashStyle = 1;
            own.nStyle = 1;
            own.crForeColor = s.crForeColor;
            own.nPattern = -2;
            own.fTransparency = s.fTransparency;
            own.fWeight = 1.0f;
            own.nBeginArrowheadStyle = own.nEndArrowheadStyle = 1;
            // The outline is passed the original points together with the rotation, unlike the
            // copies, whose points ShadowPoints has already turned.
            outline(hDC, pts, n, &own, fRotation, pCentroid);
            c.fill = Solid(s.crForeColor, s.fTransparency);
        }
        // With the plain line record a filled copy loses its outline and only an unfilled one
        // keeps it. The extended record keeps the outline in both cases.
        if (!bExtended && c.fill.nType == PD_PPT_FILL_SOLID)
            c.noOutline = true;
    } else {
        DoubleCopies(pFill, s, bExtended, copies);
    }
    for (int i = 0; i < nCopies; ++i) {
        Line line = base;
        line.crForeColor = copies[i].lineColour;
        // This has a visible effect only for the extended line, because a plain obscured copy is
        // always filled and so has already been marked as having no outline.
        if (nCopies == 1 && s.bObscured) {
            line.nDashStyle = ShapeHasNoLine(pLine) ? -2 : 1;
            line.nStyle = 1;
        }
        // Has to come last, so that it overrides the dash style chosen just above as well as the
        // one taken from the shape.
        if (copies[i].noOutline)
            line.nDashStyle = line.nPattern = -2;
        // Copies lie one after another in the block: with n = 4, copy 1 starts at point 4.
        POINT* copy = shadow.get() + size_t(i) * n;
        GemIntPoint pos = {};
        GemIntSize size = {};
        // Position and size are measured from the copy itself, because the shift, slant or scaling
        // may have moved it well away from the shape's box.
        MiniBoundBox(PDGem(copy), int(n), &pos, &size);
        PaintCopy(hDC, n, copy, ptPoint, POINT{pos.x, pos.y}, SIZE{size.cx, size.cy}, &copies[i].fill, &line);
    }
    return 1;
}

// The four corners of the shape's box, inset for picture fills by the
// stretch insets (percent of the box).
void BoundedCorners(POINT ptPoint, SIZE szSize, const tagPDPptFillFormat* pFill, POINT corners[4])
{
    // The sums are made in double, so a position near the integer limit plus a size cannot
    // overflow.
    double l = ptPoint.x, t = ptPoint.y, r = double(ptPoint.x) + szSize.cx, b = double(ptPoint.y) + szSize.cy;
    if (pFill && pFill->nType == PD_PPT_FILL_XML_PICTURE) {
        // For a box at x = 50 that is 200 wide, left and right insets of 10 give 50 + 20 = 70 and
        // 250 - 20 = 230. A negative inset moves its edge outwards.
        const tagPDPptFillRect& in = pFill->PDPptFillElement.struPptXMLPicFill.dstFill.stretch;
        // Each edge truncated as a whole, inset and all.
        l = ptPoint.x + in.left / 100.0 * szSize.cx;
        t = ptPoint.y + in.top / 100.0 * szSize.cy;
        r = double(ptPoint.x) + szSize.cx - in.right / 100.0 * szSize.cx;
        b = double(ptPoint.y) + szSize.cy - in.bottom / 100.0 * szSize.cy;
    }
    // The order is top left, top right, bottom right, bottom left; it must run round the box, or
    // the region made from the corners would cross itself.
    corners[0] = {PDPptTrunc(l), PDPptTrunc(t)};
    corners[1] = {PDPptTrunc(r), PDPptTrunc(t)};
    corners[2] = {PDPptTrunc(r), PDPptTrunc(b)};
    corners[3] = {PDPptTrunc(l), PDPptTrunc(b)};
}

// Feeds the record's alignment, scale, skew, distance and direction to GetShadowPoint. An anchor
// is passed only by BoundedOuterRegion; the other callers pass null. The caller owns the returned
// points.
GemIntPoint* Transform(const tagPDPptShadowFormat& s, const POINT* pts, int n, float fRotation,
                       const POINT* pCentroid, const GemIntPoint* pAnchor)
{
    const tagPDPptShadowFormatXML& x = s.XMLShadow;
    return GetShadowPoint(PDGem(pts), n, x.shadowType, x.algn, x.sx, x.sy, x.kx, x.ky, x.dist, x.dir, fRotation,
                          PDGem(pCentroid), pAnchor);
}

// Gives 0 for null or empty input, so the result of a failed transform can be passed straight in.
// The caller owns the region.
ULONG RegionOf(const GemIntPoint* p, int n)
{
    return p && n > 0 ? CreatePolygonRgn(reinterpret_cast<const POINT*>(p), n, 0) : 0;
}

// Turns the shape's box and aligns to the upright bounds of the result. A 200 x 100 box at the
// origin, turned 90 degrees about (100, 50), spans x 50..150 and y -50..150, and those are the
// bounds used. If the turn fails, the unturned box serves instead.
GemIntPoint AlignmentOfShadow(POINT ptPoint, SIZE szSize, float fRotation, const POINT* pCentroid, uint8_t algn)
{
    const GemIntPoint box[4] = {{ptPoint.x, ptPoint.y},
                                {PDPptTrunc(double(ptPoint.x) + szSize.cx), ptPoint.y},
                                {PDPptTrunc(double(ptPoint.x) + szSize.cx), PDPptTrunc(double(ptPoint.y) + szSize.cy)},
                                {ptPoint.x, PDPptTrunc(double(ptPoint.y) + szSize.cy)}};
    Owned<GemIntPoint> turned(RotatePointByDegree(box, 4, PDGem(pCentroid), fRotation));
    const GemIntPoint* p = turned ? turned.get() : box;
    const GemIntPoint tl = MinimumPoint(p, 4), br = MaximumPoint(p, 4);
    return GetTheAlignPointOfShadow(algn, &tl, &br);
}

// Gives the area a picture's shadow may cover, or 0 on failure; the caller deletes it.
ULONG BoundedOuterRegion(POINT ptPoint, SIZE szSize, const tagPDPptFillFormat* pFill,
                         const tagPDPptShadowFormat& s, float fRotation, const POINT* pCentroid)
{
    POINT corners[4];
    BoundedCorners(ptPoint, szSize, pFill, corners);
    // The anchor comes from the full box and not from the inset corners, so the picture area is
    // moved with reference to the whole shape's alignment point.
    const GemIntPoint anchor = AlignmentOfShadow(ptPoint, szSize, fRotation, pCentroid, s.XMLShadow.algn);
    Owned<GemIntPoint> t(Transform(s, corners, 4, fRotation, pCentroid, &anchor));
    return RegionOf(t.get(), 4);
}

// The bounded box turned, less what the moved bounded box shares with S.
ULONG BoundedInnerRegion(POINT ptPoint, SIZE szSize, const tagPDPptFillFormat* pFill,
                         const tagPDPptShadowFormat& s, float fRotation, const POINT* pCentroid, ULONG hShadow)
{
    // The caller owns the region returned and keeps hShadow, which is only read here.
    POINT corners[4];
    BoundedCorners(ptPoint, szSize, pFill, corners);
    Owned<GemIntPoint> moved(Transform(s, corners, 4, fRotation, pCentroid, nullptr));
    Rgn shared(RegionOf(moved.get(), 4));
    Owned<GemIntPoint> turned(RotatePolygonToPolygon(PDGem(corners), 4, PDGem(pCentroid), fRotation));
    // Kept as a bare handle because it is handed to the caller, which is why the failure path
    // below has to delete it itself.
    const ULONG result = RegionOf(turned.get(), 4);
    if (!shared.h || !result) {
        if (result)
            DeleteObject(result);
        return 0;
    }
    // Mode 1 intersects and mode 4 subtracts. The intersection is written into the temporary
    // region, so the caller's hShadow stays unchanged.
    CombineRgn(shared.h, shared.h, hShadow, 1);
    CombineRgn(result, result, shared.h, 4);
    return result;
}

// The corners describe the extent of the painted area, while hRgn gives its exact form. They are
// subtracted as doubles because the difference of two 32-bit values may not fit in 32 bits.
void ShadowAlphaEffect(HDC hDC, ULONG hRgn, GemIntPoint tl, GemIntPoint br, const tagPDPptShadowFormat& s)
{
    const SIZE size = {PDPptTrunc(double(br.x) - tl.x), PDPptTrunc(double(br.y) - tl.y)};
    TransparentFillAlpha(hDC, hRgn, {tl.x, tl.y}, size, s.XMLShadow.shadowColor, s.XMLShadow.transparency);
}

// Paints the transformed outline in the shadow's colour and transparency. Only a failed transform
// returns 0; an unfilled shape or a region that can't be made returns 1 with nothing drawn.
BOOL RenderOuterShadow(HDC hDC, const POINT* pts, DWORD n, POINT ptPoint, SIZE szSize,
                       const tagPDPptFillFormat* pFill, const tagPDPptShadowFormat& s, float fRotation,
                       const POINT* pCentroid)
{
    Owned<GemIntPoint> sp(Transform(s, pts, int(n), fRotation, pCentroid, nullptr));
    if (!sp)
        return 0;
    Rgn rgn(RegionOf(sp.get(), int(n)));
    if (rgn.h && HasFill(pFill)) {
        if (pFill->nType == PD_PPT_FILL_XML_PICTURE) {
            // A stretched picture may cover only part of the shape, so its shadow is cut to the
            // transformed picture area. If that area can't be built, the uncut shadow is painted.
            Rgn bounded(BoundedOuterRegion(ptPoint, szSize, pFill, s, fRotation, pCentroid));
            if (bounded.h)
                CombineRgn(rgn.h, rgn.h, bounded.h, 1);
        }
        ShadowAlphaEffect(hDC, rgn.h, MinimumPoint(sp.get(), int(n)), MaximumPoint(sp.get(), int(n)), s);
    }
    return 1;
}

// An inner shadow is the part of the turned shape that the moved outline leaves uncovered. For a
// plain shift of a box spanning x 0..100 by 10 to the right, the two share 10..100 and the band
// 0..10 is painted.
BOOL RenderInnerShadow(HDC hDC, const POINT* pts, DWORD n, POINT ptPoint, SIZE szSize,
                       const tagPDPptFillFormat* pFill, const tagPDPptShadowFormat& s, float fRotation,
                       const POINT* pCentroid)
{
    if (!HasFill(pFill))
        return 1;
    Owned<GemIntPoint> sp(Transform(s, pts, int(n), fRotation, pCentroid, nullptr));
    Owned<GemIntPoint> turned(RotatePolygonToPolygon(PDGem(pts), int(n), PDGem(pCentroid), fRotation));
    if (!sp || !turned)
        return 0;
    Rgn shadow(RegionOf(sp.get(), int(n)));
    Rgn shape(RegionOf(turned.get(), int(n)));
    if (!shadow.h || !shape.h)
        return 0;
    // This region still has the form of the bounded box, so it can reach outside a shape that
    // isn't rectangular; the intersection with the shape below trims it.
    Rgn inner(BoundedInnerRegion(ptPoint, szSize, pFill, s, fRotation, pCentroid, shadow.h));
    if (!inner.h)
        return 0;
    CombineRgn(inner.h, shape.h, inner.h, 1);
    // The extent is taken from the turned shape and not from the moved outline, since the painted
    // band lies inside the shape.
    ShadowAlphaEffect(hDC, inner.h, MinimumPoint(turned.get(), int(n)), MaximumPoint(turned.get(), int(n)), s);
    return 1;
}

// Polygon and conversion helpers of the shape wrappers.
template <typename Line>
BOOL ThroughPolygon(HDC hDC, GemIntPoint* poly, int n, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                    Line* pLine, tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid,
                    BOOL (*polygon)(HDC, const POINT*, DWORD, POINT, SIZE, tagPDPptFillFormat*, Line*,
                                    tagPDPptShadowFormat*, float, const POINT*))
{
    // Takes over poly before any test, so the points are freed on every path and callers must not
    // free them. Callers start their count at 0, which makes a failed conversion return 0 here.
    Owned<GemIntPoint> owned(poly);
    if (!poly || n < 1)
        return 0;
    return polygon(hDC, PDPoints(poly), DWORD(n), ptPoint, szSize, pFill, pLine, pShadow, fRotation,
                   pCentroid);
}

// The clockwise pie or chord of the ellipse in the rectangle, unrotated.
GemIntPoint* ArcPartPoints(const RECT& r, POINT a, POINT b, bool bChord, int* n)
{
    const GemIntArc8 arc = PDPptArc(r, a, b, true);
    // A chord closes with a straight line between the arc's ends, a pie through the centre.
    return bChord ? ChordToPolygon(&arc, n, 0.0) : PieToPolygon(&arc, n, 0.0);
}

// The angle is 0 because the rotation is passed on separately and applied when the shadow points
// are built; turning here as well would rotate the shape twice.
GemIntPoint* EllipsePoints(const RECT& r, int* n)
{
    const GemIntEllipse4 e = {r.left, r.top, r.right, r.bottom};
    return EllipseToPolygon(&e, n, 0.0);
}

GemIntPoint* RoundRectPoints(const RECT& r, DWORD ew, DWORD eh, int* n)
{
    // The corner sizes are unsigned. Capping them at INT32_MAX keeps a value such as 0x80000000
    // from turning negative in the cast.
    const GemIntRoundRect6 rr = {r.left, r.top, r.right, r.bottom, int32_t(std::min<DWORD>(ew, INT32_MAX)),
                                 int32_t(std::min<DWORD>(eh, INT32_MAX))};
    return RoundRectToPolygon(&rr, n, 0.0);
}

// The XML-style shadow when valid, else the legacy one.
BOOL EitherShadow(HDC hDC, GemIntPoint* poly, int n, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                  tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid)
{
    // Only the plain ellipse and round rectangle come through here; the other shape wrappers call
    // a legacy painter whatever the valid flag says. A null shadow picks the legacy painter, which
    // returns 0.
    const bool xml = pShadow && pShadow->XMLShadow.valid;
    return ThroughPolygon(hDC, poly, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          xml ? WindowsRenderPolygonShadow : ShadowWindowsPolygon);
}

}  // namespace

uint32_t GetAdjustedShadowColor(uint32_t crColor)
{
    uint32_t out = 0;
    // Adds 102 to each channel and stops at 255, so no channel carries into the next: 0x00C08040
    // becomes 0x00FFE6A6, where 192 + 102 = 294 is cut to 255. The top byte is cleared.
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::min(((crColor >> shift) & 0xFF) + 102u, 255u)) << shift;
    return out;
}

BOOL StrokeShadowLine(HDC, const POINT*, DWORD, tagPDPptLineFormat*, tagPDPptShadowFormat*, ULONG, BOOL)
{
    return 1;
}

POINT* ShadowPoints(const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                    const tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid, int* pCopies)
{
    // On success the result is a malloc'd block of nPointNum points per copy, which the caller
    // frees. *pCopies is written only then. The vertex limit also makes the later cast to int
    // exact.
    if (!pPointData || !pShadow || nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices) || !pCopies)
        return nullptr;
    const int32_t type = pShadow->nType;
    if (type < 1 || type > 20)
        return nullptr;
    const int n = int(nPointNum);
    Owned<GemIntPoint> pts;
    GemIntPoint pos = {ptPoint.x, ptPoint.y};
    GemIntSize size = {szSize.cx, szSize.cy};
    if (fRotation != 0.0f) {
        // The points are turned before the shadow is applied, so offsets and slants follow the
        // page and don't turn with the shape.
        pts.reset(RotatePointByDegree(PDGem(pPointData), n, PDGem(pCentroid), fRotation));
        const GemIntPoint box[4] = {{ptPoint.x, ptPoint.y},
                                    {ptPoint.x, PDPptTrunc(double(ptPoint.y) + szSize.cy)},
                                    {PDPptTrunc(double(ptPoint.x) + szSize.cx), PDPptTrunc(double(ptPoint.y) + szSize.cy)},
                                    {PDPptTrunc(double(ptPoint.x) + szSize.cx), ptPoint.y}};
        Owned<GemIntPoint> turnedBox(RotatePointByDegree(box, 4, PDGem(pCentroid), fRotation));
        if (!pts || !turnedBox)
            return nullptr;
        // The slanted and scaled types work from the box's edges, so for a turned shape pos and
        // size become the upright bounds of the turned box.
        MiniBoundBox(turnedBox.get(), 4, &pos, &size);
    } else {
        pts.reset(static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * size_t(n))));
        if (!pts)
            return nullptr;
        // Copied so that both branches leave the points in an owned block. The byte copy relies on
        // POINT and GemIntPoint having the same layout.
        std::memcpy(pts.get(), pPointData, sizeof(GemIntPoint) * size_t(n));
    }
    const int nCopies = type == 13 || type == 17 || type == 18 ? 2 : 1;
    auto* out = static_cast<POINT*>(std::malloc(sizeof(POINT) * size_t(n) * size_t(nCopies)));
    if (!out)
        return nullptr;
    const double x = pos.x, y = pos.y, cx = size.cx, cy = size.cy;
    // B is the bottom edge and R the right edge of the box. The slanted and tapering types treat B
    // as the ground line: a point on it stays where it is.
    const double B = y + cy, R = x + cx;
    // The offsets are rounded before use, so the far copy of type 13 moves exactly twice as far as
    // the near one: 2.6 becomes 3, giving shifts of 6 and 3.
    const double dx = PDPptRound(pShadow->fOffsetX), dy = PDPptRound(pShadow->fOffsetY);
    auto put = [&](int copy, int i, double px, double py) { out[copy * n + i] = {PDPptRound(px), PDPptRound(py)}; };
    for (int i = 0; i < n; ++i) {
        const double px = pts.get()[i].x, py = pts.get()[i].y;
        // The height of the point above the bottom edge; it is negative for a point below the box.
        const double d = B - py;
        switch (type) {
        // The height is laid over at 30 degrees with its length kept, as 0.866 and 0.5 are the
        // cosine and sine. A point 100 above the bottom goes 86.6 sideways and ends 50 above it;
        // types 7 and 8 put it 50 below.
        case 3: put(0, i, px - 0.8660254 * d, B - 0.5 * d); break;
        case 4: put(0, i, px + 0.8660254 * d, B - 0.5 * d); break;
        case 7: put(0, i, px - 0.8660254 * d, B + 0.5 * d); break;
        case 8: put(0, i, px + 0.8660254 * d, B + 0.5 * d); break;
        // Type 9 shrinks to three quarters towards the top left corner and type 10 grows by a
        // quarter away from the bottom right one; the offset is then added unscaled.
        case 9: put(0, i, x + dx + 0.75 * (px - x), y + dy + 0.75 * (py - y)); break;
        case 10: put(0, i, R + dx + 1.25 * (px - R), B + dy + 1.25 * (py - B)); break;
        case 11:
        case 12:
        case 15:
        case 16: {
            const bool above = type == 11 || type == 12;
            // The rise grows ever more slowly with the height and stays below 118: d = 125 gives
            // 59, d = 375 gives 88.5. It is rounded first, so the sideways shift below matches the
            // row actually used.
            const double yy = PDPptRound(above ? B - 118 * d / (d + 125) : B + 118 * d / (d + 125));
            const double rise = above ? B - yy : yy - B;
            // Each row narrows towards a point 165 outside the left edge (types 11 and 15) or the
            // right edge (12 and 16). At a rise of 59, half of 118, a 200-wide row becomes 100
            // wide: for type 11 its ends move left by 82.5 and 182.5.
            const double xx = type == 11 || type == 15 ? px - rise * (px - x + 165) / 118
                                                       : px + rise * (R + 165 - px) / 118;
            put(0, i, xx, yy);
            break;
        }
        case 13:
            // The far copy comes first, so the nearer one is painted over it.
            put(0, i, px + 2 * dx, py + 2 * dy);
            put(1, i, px + dx, py + dy);
            break;
        case 17:
            // Types 17 and 18 place their copies at the same two positions; the order decides
            // which one ends up on top.
            put(0, i, px + dx, py + dy);
            put(1, i, px - dx, py - dy);
            break;
        case 18:
            put(0, i, px - dx, py - dy);
            put(1, i, px + dx, py + dy);
            break;
        case 19: {
            // Narrows towards the middle of the box: d = 233 gives a rise of 59, which moves the
            // point halfway to the centre column.
            const double yy = PDPptRound(B - 118 * d / (d + 233));
            put(0, i, px + (B - yy) * (x + std::floor(cx / 2) - px) / 118, yy);
            break;
        }
        // Mirrors the shape about its bottom edge: a point 30 above it lands 30 below, plus the
        // offset.
        case 20: put(0, i, px + dx, 2 * B + dy - py); break;
        default: put(0, i, px + dx, py + dy); break;
        }
    }
    *pCopies = nCopies;
    return out;
}

// The false passed on makes two-copy shadows honour reserver1 and removes the outline from filled
// single copies.
BOOL ShadowWindowsPolygon(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                          tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                          float fRotation, const POINT* pCentroid)
{
    return DrawLegacy(hDC, pPointData, nPointNum, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid, false,
                      StrokeWindowsPolygon);
}

// The true passed on ignores reserver1, skips unfilled shapes that aren't obscured and keeps the
// outline of filled single copies.
BOOL ShadowWindowsPolygonEx(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                            tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                            float fRotation, const POINT* pCentroid)
{
    return DrawLegacy(hDC, pPointData, nPointNum, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid, true,
                      StrokeWindowsPolygonEx);
}

BOOL ShadowWindowsRectangle(HDC hDC, RECT r, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                            const POINT* pCentroid)
{
    // The corners are on the stack, so the call bypasses ThroughPolygon, which would try to free
    // them.
    const POINT pts[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    return ShadowWindowsPolygon(hDC, pts, 4, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid);
}

BOOL ShadowWindowsEllipse(HDC hDC, RECT r, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                          tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                          const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = EllipsePoints(r, &n);
    return EitherShadow(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid);
}

// Unlike the plain version, this uses the legacy shadow even when the XML-style one is valid.
BOOL ShadowWindowsEllipseEx(HDC hDC, RECT r, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                            tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                            const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = EllipsePoints(r, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygonEx);
}

BOOL ShadowWindowsRoundRect(HDC hDC, RECT r, DWORD ew, DWORD eh, POINT ptPoint, SIZE szSize,
                            tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                            float fRotation, const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = RoundRectPoints(r, ew, eh, &n);
    return EitherShadow(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid);
}

BOOL ShadowWindowsRoundRectEx(HDC hDC, RECT r, DWORD ew, DWORD eh, POINT ptPoint, SIZE szSize,
                              tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow,
                              float fRotation, const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = RoundRectPoints(r, ew, eh, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygonEx);
}

// Shadows the caption as a full round rectangle, and unlike ShadowWindowsRoundRect it always takes
// the legacy path.
BOOL ShadowWindowsRoundCaption(HDC hDC, RECT r, DWORD ew, DWORD eh, POINT ptPoint, SIZE szSize,
                               tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                               float fRotation, const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = RoundRectPoints(r, ew, eh, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygon);
}

BOOL ShadowWindowsRoundCaptionEx(HDC hDC, RECT r, DWORD ew, DWORD eh, POINT ptPoint, SIZE szSize,
                                 tagPDPptFillFormat* pFill, tagPDPptLineFormatEx* pLine,
                                 tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = RoundRectPoints(r, ew, eh, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygonEx);
}

BOOL ShadowWindowsPies(HDC hDC, RECT r, POINT a, POINT b, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                       tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                       const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = ArcPartPoints(r, a, b, false, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygon);
}

BOOL ShadowWindowsPiesEx(HDC hDC, RECT r, POINT a, POINT b, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                         tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                         const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = ArcPartPoints(r, a, b, false, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygonEx);
}

// Differs from the pie only in the flag that closes the arc with a straight line.
BOOL ShadowWindowsChords(HDC hDC, RECT r, POINT a, POINT b, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                         tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                         const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = ArcPartPoints(r, a, b, true, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygon);
}

BOOL ShadowWindowsChordsEx(HDC hDC, RECT r, POINT a, POINT b, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                           tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                           const POINT* pCentroid)
{
    int n = 0;
    GemIntPoint* p = ArcPartPoints(r, a, b, true, &n);
    return ThroughPolygon(hDC, p, n, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid,
                          ShadowWindowsPolygonEx);
}

// An arc casts the shadow of the pie it spans, so the centre of the ellipse is part of the
// outline.
BOOL ShadowWindowsArc(HDC hDC, RECT r, POINT a, POINT b, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                      tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                      const POINT* pCentroid)
{
    return ShadowWindowsPies(hDC, r, a, b, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid);
}

BOOL ShadowWindowsArcEx(HDC hDC, RECT r, POINT a, POINT b, POINT ptPoint, SIZE szSize, tagPDPptFillFormat* pFill,
                        tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat* pShadow, float fRotation,
                        const POINT* pCentroid)
{
    return ShadowWindowsPiesEx(hDC, r, a, b, ptPoint, szSize, pFill, pLine, pShadow, fRotation, pCentroid);
}

BOOL ShadowWindowsPolyline(HDC, const POINT*, DWORD, POINT, SIZE, tagPDPptFillFormat*, tagPDPptLineFormat*, float,
                           const POINT*)
{
    return 1;
}

BOOL ShadowWindowsBezier(HDC, const POINT*, DWORD, POINT, SIZE, tagPDPptFillFormat*, tagPDPptLineFormat*, BOOL, float,
                         const POINT*)
{
    return 1;
}

BOOL WindowsRenderPolygonShadow(HDC hDC, const POINT* pPointData, DWORD nPointNum, POINT ptPoint, SIZE szSize,
                                tagPDPptFillFormat* pFill, tagPDPptLineFormat*, tagPDPptShadowFormat* pShadow,
                                float fRotation, const POINT* pCentroid)
{
    // The count is checked while still unsigned, since both painters cast it to int. A null fill
    // is accepted and simply draws nothing. The line record is not used.
    if (!pPointData || !pShadow || nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    return IsOuter(*pShadow)
               ? RenderOuterShadow(hDC, pPointData, nPointNum, ptPoint, szSize, pFill, *pShadow, fRotation, pCentroid)
               : RenderInnerShadow(hDC, pPointData, nPointNum, ptPoint, szSize, pFill, *pShadow, fRotation,
                                   pCentroid);
}

BOOL WindowsRenderPolylineShadow(HDC hDC, const POINT* pPointData, DWORD nPointNum, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid)
{
    if (!pPointData || !pShadow || nPointNum == 0 || nPointNum > DWORD(kGemMaxVertices))
        return 0;
    Owned<GemIntPoint> sp(Transform(*pShadow, pPointData, int(nPointNum), fRotation, pCentroid, nullptr));
    if (!sp)
        return 0;
    return StrokeShadowLine(hDC, reinterpret_cast<POINT*>(sp.get()), nPointNum, pLine, pShadow, 0, 0);
}

BOOL WindowsRenderFreeformShadow(HDC hDC, const pathData* pPaths, int32_t nPathCount, POINT ptPoint, const LONG*,
                                 SIZE szSize, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                                 tagPDPptShadowFormat* pShadow, float fRotation, const POINT* pCentroid)
{
    if (!pPaths || !pShadow || nPathCount < 0)
        return 0;
    const tagPDPptShadowFormat& s = *pShadow;
    // The same test as IsOuter, as 0x30 is the character '0'.
    const bool outer = s.XMLShadow.shadowType == 0x30;
    // Both start as empty regions and collect all paths: shadowAll the moved outlines, shapeAll
    // the turned ones.
    Rgn shadowAll(CreateRectRgn(0, 0, 0, 0)), shapeAll(CreateRectRgn(0, 0, 0, 0));
    if (!shadowAll.h || !shapeAll.h)
        return 0;
    // Starts inside out, so the first outline passed to grow replaces both corners.
    GemIntPoint tl = {INT32_MAX, INT32_MAX}, br = {-INT32_MAX, -INT32_MAX};
    auto grow = [&](const GemIntPoint* p, int n) {
        const GemIntPoint mn = MinimumPoint(p, n), mx = MaximumPoint(p, n);
        tl = {std::min(tl.x, mn.x), std::min(tl.y, mn.y)};
        br = {std::max(br.x, mx.x), std::max(br.y, mx.y)};
    };
    for (int32_t k = 0; k < nPathCount; ++k) {
        const pathData& path = pPaths[k];
        // A path without its region or data is left out of the shadow; that does not count as a
        // failure.
        if (!path.hRgn || !path.pFreeformData)
            continue;
        Rgn shadowPath(CreateRectRgn(0, 0, 0, 0)), shapePath(CreateRectRgn(0, 0, 0, 0));
        if (!shadowPath.h || !shapePath.h)
            return 0;
        for (int32_t j = 0; j < path.nFreeformCount; ++j) {
            const freeformData& run = path.pFreeformData[j];
            // The vertex limit is tested before the count is cast to int, and an unusable run is
            // skipped while the rest of the path goes on.
            if (!run.pPDPointData || run.nPDPointNum < 2 || run.nPDPointNum > uint32_t(kGemMaxVertices))
                continue;
            const int n = int(run.nPDPointNum);
            Owned<GemIntPoint> sp(Transform(s, run.pPDPointData, n, fRotation, pCentroid, nullptr));
            Owned<GemIntPoint> turned(RotatePolygonToPolygon(PDGem(run.pPDPointData), n, PDGem(pCentroid), fRotation));
            // Failing here gives up the whole shadow, and as painting starts only after this loop,
            // nothing is left half drawn.
            if (!sp || !turned)
                return 0;
            Rgn a(RegionOf(sp.get(), n)), b(RegionOf(turned.get(), n));
            // Mode 3 is exclusive or, so a run inside another run of the same path cuts a hole: a
            // small square within a large one leaves a ring.
            if (a.h)
                CombineRgn(shadowPath.h, shadowPath.h, a.h, 3);
            if (b.h)
                CombineRgn(shapePath.h, shapePath.h, b.h, 3);
            // Tracks the outline that will be painted: the moved one for an outer shadow, the
            // shape itself for an inner one.
            grow(outer ? sp.get() : turned.get(), n);
        }
        // Mode 2 is a union, so overlapping paths add up and don't cut holes in each other as runs
        // of one path do.
        CombineRgn(shadowAll.h, shadowAll.h, shadowPath.h, 2);
        CombineRgn(shapeAll.h, shapeAll.h, shapePath.h, 2);
    }
    const bool picture = pFill && pFill->nType == PD_PPT_FILL_XML_PICTURE;
    if (outer) {
        if (HasFill(pFill)) {
            if (picture) {
                Rgn bounded(BoundedOuterRegion(ptPoint, szSize, pFill, s, fRotation, pCentroid));
                if (bounded.h)
                    CombineRgn(shadowAll.h, shadowAll.h, bounded.h, 1);
            }
            ShadowAlphaEffect(hDC, shadowAll.h, tl, br, s);
        }
        for (int32_t k = 0; k < nPathCount; ++k) {
            const pathData& path = pPaths[k];
            if (path.nDashStyle == -2 && (!pLine || pLine->nPattern == -2))
                continue;
            for (int32_t j = 0; path.pFreeformData && j < path.nFreeformCount; ++j)
                StrokeShadowLine(hDC, path.pFreeformData[j].pPDPointData, path.pFreeformData[j].nPDPointNum, pLine,
                                 pShadow, path.hRgn, 0);
        }
    } else if (HasFill(pFill)) {
        // For a picture the shadow has already been taken out of the bounded region, so an
        // intersection is enough. Other fills subtract the shadow from the shape directly.
        if (picture) {
            Rgn bounded(BoundedInnerRegion(ptPoint, szSize, pFill, s, fRotation, pCentroid, shadowAll.h));
            if (bounded.h)
                CombineRgn(shapeAll.h, shapeAll.h, bounded.h, 1);
        } else {
            CombineRgn(shapeAll.h, shapeAll.h, shadowAll.h, 4);
        }
        ShadowAlphaEffect(hDC, shapeAll.h, tl, br, s);
    }
    return 1;
}
