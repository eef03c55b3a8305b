// The curved arrows (45-48): two bands along quadratic curves, the back
// one shaded darker, the front one ending in the head; and the circular
// arrow (60): one band along an elliptic arc with its head at the arc's
// end. Each painter builds its outline in device pixels from the box.
#include "docshare/shapes/PDShapeCurvedArrows.h"

#include "docshare/shapes/PDShapeFrame.h"
#include "docshare/shapes/PDShapeOutline.h"

#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Draws bent arrows and a round arrow as filled and stroked polygons. For a bent arrow the adjust
// values become pixel measures, the measures become two band records, and each record is flattened
// to points, mirrored and painted; the round arrow goes from its box and adjust values straight to
// one polygon. Flips are applied after the outline is built, so the outline builders take no flip
// arguments. Nothing is kept between calls: the arguments and local vectors carry all the data.
// Sums that could pass 32 bits are made in 64 bits or in doubles and then brought back.
int32_t Sat(int64_t v)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// The flattened quadratic curve (tolerance 0.1); false when it cannot be
// made.
bool Curve(const GemPoint (&ctl)[3], std::vector<POINT>& out)
{
    GemIntPoint* buf = static_cast<GemIntPoint*>(std::malloc(sizeof(GemIntPoint) * 50));
    if (!buf)
        return false;
    int n = 0;
    BezierToPolygon(ctl, &n, 0.1f, &buf);
    // Ownership is taken after the call because buf goes in by address and may come back as
    // another pointer; a holder made earlier would keep the old one.
    const PDShapeHeldPoints held(buf);
    if (!buf)
        return false;
    out.clear();
    for (int i = 0; i < n; ++i)
        out.push_back({buf[i].x, buf[i].y});
    // An empty result counts as failure, so true means at least one curve point.
    return !out.empty();
}

}  // namespace

// Reads three adjust values but tests just the pointer, so the caller checks the count first, as
// PlayCurvedArrow does. A type other than 47 or 48 is measured as a sideways arrow;
// PDCurvedArrowBands is what turns unknown types away.
bool PDCurvedArrowMeasures(int nType, POINT pos, SIZE sz, const float* pAdj, tagPDCurvedArrowMeasures* m)
{
    if (!pAdj)
        return false;
    const bool bVertical = nType == 47 || nType == 48;
    // Along the head's axis: the start (Y or X), the side across the
    // bands (h or w) and the other axis.
    const int64_t s0 = bVertical ? pos.x : pos.y, side = bVertical ? sz.cx : sz.cy;
    const int64_t o0 = bVertical ? pos.y : pos.x, other = bVertical ? sz.cy : sz.cx;
    // With start 0, side 100 and adjusts 0.5 and 0.875: a = 50, mid = (0 + 100 + 50) / 2 = 75, d =
    // 2 * (87.5 - 75) = 25, c = 50.
    m->a = PDShapeTrunc(double(s0) + double(side) * double(pAdj[0]));
    m->mid = Sat((s0 + side + m->a) / 2);
    // The second adjust marks one edge of the band, so twice its distance from mid gives a band
    // that straddles the head's middle line.
    m->d = PDShapeTrunc(2 * ((double(s0) + double(side) * double(pAdj[1])) - double(m->mid)));
    m->c = Sat(s0 + side / 2);
    m->base = PDShapeTrunc(double(o0) + double(other) * double(pAdj[2]));
    return true;
}

// The two bands of a curved arrow: the curve's control points, the offset
// of the band's far edge and, for the front band, the head.
bool PDCurvedArrowBands(int nType, POINT pos, SIZE sz, const tagPDCurvedArrowMeasures& m, tagPDCurvedBand* pFront,
                        tagPDCurvedBand* pBack)
{
    const double X = pos.x, Y = pos.y, w = sz.cx, h = sz.cy;
    // d is widened to 64 bits so that -d and 2 * d cannot overflow. The twentieths truncate: a
    // side under 20 pixels gives 0 and the control points lose their nudge.
    const int64_t d = m.d, h20 = sz.cy / 20, w20 = sz.cx / 20;
    // These truncate too: d = 25 gives 12, 8 and 16. The offset still uses the whole d, so the
    // band stays 25 thick, from mid + 12 to mid - 13.
    const double d2 = double(d / 2), d3 = double(d / 3), d23 = double((2 * d) / 3);
    const double a = m.a, mid = m.mid, c = m.c, base = m.base;
    const int32_t D = Sat(d);
    auto P = [](double x, double y) { return POINT{PDShapeTrunc(x), PDShapeTrunc(y)}; };
    switch (nType) {
    // In each case the head's first point lies on the side of mid where the curve ends, so the
    // outline does not cross itself. With the measures above, the front curve ends at y 87, the
    // head runs 100, 75, 50, and the far edge resumes at 87 - 25 = 62.
    case 45:
        *pBack = {{{X, c - d2}, {X, Y + h20}, {X + w, Y}}, {0, D}, false, {}};
        *pFront = {{{X, c + d3}, {X, mid + d2 - h20}, {base, mid + d2}}, {0, Sat(-d)}, true,
                   {P(base, Y + h), P(X + w, mid), P(base, a)}};
        return true;
    case 46:
        *pFront = {{{X + w, c + d2}, {X + w, mid + d2 - h20}, {base, mid + d2}}, {0, Sat(-d)}, true,
                   {P(base, Y + h), P(X, mid), P(base, a)}};
        *pBack = {{{X, Y}, {X + w, Y + h20}, {X + w, c - d3}}, {0, D}, false, {}};
        return true;
    // The offsets are negative in x here, so the curves are the bands' right edges: the back one
    // starts at X + d and its far edge lands on X.
    case 47:
        *pFront = {{{c + d2, Y + h}, {mid + d2 - w20, Y + h}, {mid + d2, base}}, {Sat(-d), 0}, true,
                   {P(X + w, base), P(mid, Y), P(a, base)}};
        *pBack = {{{X + double(d), Y}, {X + double(d) + w20, Y + h}, {c + d2, Y + h}}, {Sat(-d), 0}, false, {}};
        return true;
    // The offsets are positive here, so the curves are left edges. With d = 24 the front band
    // starts across c - 16 to c + 8 and the back one ends across c - 8 to c + 16, so they overlap
    // where they meet.
    case 48:
        *pBack = {{{X, Y + h}, {X + w20, Y}, {c - d3, Y}}, {D, 0}, false, {}};
        *pFront = {{{c - d23, Y}, {mid - d2 - w20, Y}, {mid - d2, base}}, {D, 0}, true,
                   {P(a, base), P(mid, Y + h), P(X + w, base)}};
        return true;
    default: return false;
    }
}

// A 10-point curve gives 20 points, or 23 with the head. The far edge is walked backwards so that
// the outline returns to its start instead of crossing over. On failure out is left as it was.
bool PDCurvedBandPoints(const tagPDCurvedBand& b, std::vector<POINT>& out)
{
    std::vector<POINT> curve;
    if (!Curve(b.ctl, curve))
        return false;
    out = curve;
    if (b.bHead)
        out.insert(out.end(), b.head, b.head + 3);
    for (size_t i = curve.size(); i-- > 0;)
        out.push_back({Sat(int64_t(curve[i].x) + b.offset.x), Sat(int64_t(curve[i].y) + b.offset.y)});
    return true;
}

namespace {

// Mirrors the points about the box's integer middle by the flips.
void MirrorAbout(std::vector<POINT>& pts, POINT pos, SIZE sz, BOOL bH, BOOL bV)
{
    // The half size truncates: a box at 0 that is 101 wide has its middle at 50. Both bands use
    // this same middle, which keeps them fitted together after a flip.
    const POINT c = {Sat(int64_t(pos.x) + sz.cx / 2), Sat(int64_t(pos.y) + sz.cy / 2)};
    PDShapeMirrorAbout(pts, c, bH, bV);
}

// A valid extended shadow rules out the legacy one even when its type is not '0' and nothing is
// drawn. With bExtendedAllowed false (types 47 and 48) the extended settings are ignored and the
// legacy test decides.
void Shadow(const PDShapeCall& k, std::vector<POINT>& pts, bool bExtendedAllowed)
{
    tagPDPptShadowFormat* s = k.pShadow;
    if (!s)
        return;
    if (bExtendedAllowed && s->XMLShadow.valid) {
        if (s->XMLShadow.shadowType == '0')
            WindowsRenderPolygonShadow(k.hDC, pts.data(), DWORD(pts.size()), k.pos, k.sz, k.pFill, k.pLine, s,
                                       k.fRotation, &k.c);
        return;
    }
    if (PDShapeLegacyShadow(s))
        ShadowWindowsPolygon(k.hDC, pts.data(), DWORD(pts.size()), k.pos, k.sz, k.pFill, k.pLine, s, k.fRotation,
                             &k.c);
}

// The outline goes on after the fill so that the fill does not cover it. Either step can be
// skipped alone.
void FillAndStroke(const PDShapeCall& k, std::vector<POINT>& pts, bool bBack)
{
    if (!PDShapeNoFill(k.pFill))
        PDShapeFill(k.hDC, pts, bBack ? -3 : 0, k.fRotation, k.c, k.pos, k.sz, k.bH, k.bV, k.pFill);
    if (!PDShapeNoLine(k.pLine))
        StrokeWindowsPolyline(k.hDC, pts.data(), DWORD(pts.size()), k.pLine, k.fRotation, &k.c);
}

BOOL PlayCurvedArrow(int nType, const PDShapeCall& k, BYTE nAdj, float* pAdj)
{
    if (!PDShapeHasAdjust("curved arrow", nAdj, pAdj, 3))
        return 0;
    tagPDCurvedArrowMeasures m = {};
    tagPDCurvedBand front = {}, back = {};
    if (!PDCurvedArrowMeasures(nType, k.pos, k.sz, pAdj, &m) ||
        !PDCurvedArrowBands(nType, k.pos, k.sz, m, &front, &back))
        return 0;
    std::vector<POINT> f, b;
    const bool bSideways = nType == 45 || nType == 46;
    // The right and down arrows lay the back band first, the up arrow the
    // front; each band whole (shadow, fill, outline) before the next.
    auto Whole = [&](const tagPDCurvedBand& band, std::vector<POINT>& pts, bool bBack) {
        // The points are built before anything is painted, so a band that fails leaves no partial
        // drawing of itself.
        if (!PDCurvedBandPoints(band, pts))
            return false;
        MirrorAbout(pts, k.pos, k.sz, k.bH, k.bV);
        Shadow(k, pts, bSideways);
        FillAndStroke(k, pts, bBack);
        return true;
    };
    switch (nType) {
    case 45:
    // The && stops at the first band that fails; if the second one fails, the first is already on
    // the device although the result is 0.
    case 48: return Whole(back, b, true) && Whole(front, f, false) ? 1 : 0;
    case 47: return Whole(front, f, false) && Whole(back, b, true) ? 1 : 0;
    default: break;
    }
    // The left arrow: both shadows first, then the front band and the back.
    if (!PDCurvedBandPoints(front, f) || !PDCurvedBandPoints(back, b))
        return 0;
    // Type 46 alone gets here, as other types were refused above. Both outlines exist before the
    // first shadow, so a failed curve draws nothing, and neither band's shadow falls on the
    // other's fill.
    MirrorAbout(f, k.pos, k.sz, k.bH, k.bV);
    MirrorAbout(b, k.pos, k.sz, k.bH, k.bV);
    Shadow(k, f, true);
    Shadow(k, b, true);
    FillAndStroke(k, f, false);
    FillAndStroke(k, b, true);
    return 1;
}

}  // namespace

// The braces fill PDShapeCall by position, so their order must follow its members. The work runs
// inside the lambda so that a vector's failed allocation is raised within
// PDShapeZeroWithoutMemory.
#define PD_CURVED_ARROW(Name, Type)                                                                              \
    BOOL Name(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,   \
              tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,              \
              tagPDPptThreeDFormat* p3D)                                                                       \
    {                                                                                                          \
        return PDShapeZeroWithoutMemory([&] {                                                                  \
            return PlayCurvedArrow(Type, {hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D}, nAdj,   \
                                   pAdj);                                                                      \
        });                                                                                                    \
    }
PD_CURVED_ARROW(WindowsPlayCurvedRightArrow, 45)
PD_CURVED_ARROW(WindowsPlayCurvedLeftArrow, 46)
PD_CURVED_ARROW(WindowsPlayCurvedUpArrow, 47)
PD_CURVED_ARROW(WindowsPlayCurvedDownArrow, 48)
#undef PD_CURVED_ARROW

bool PDCircularArrowOutline(POINT pos, SIZE sz, const float* pAdj, bool bFine, std::vector<POINT>& out,
                            tagPDRect* pLayout, int* pArcPoints)
{
    if (!pAdj)
        return false;
    // The inner edge is the outer arc scaled by t about the box's middle: a third adjust of 0.25
    // gives t = 0.5, an arc half the size; 0.5 gives t = 1 and a band of no thickness.
    const float t = 2 * std::fabs(pAdj[2]), ratio = 1 - t;
    const GemArc arc = {pos.x, pos.y, Sat(int64_t(pos.x) + sz.cx), Sat(int64_t(pos.y) + sz.cy), double(pAdj[0]),
                        double(pAdj[1]), 1};
    int n = 0;
    PDShapeHeldPoints held(ArcToPolyline2(&arc, &n, bFine ? 0.06 : 0));
    const GemIntPoint* o = held.get();
    if (!o || n <= 0)
        return false;
    const double w = sz.cx, h = sz.cy;
    const double ccx = double(int64_t(pos.x) + sz.cx / 2), ccy = double(int64_t(pos.y) + sz.cy / 2);
    // For n = 10 there are 25 points: 0-9 outer arc, 10-12 head, 13-22 inner arc reversed, 23 a
    // repeat of 22, and 24 the first point again.
    out.assign(size_t(2 * n + 5), POINT{0, 0});
    for (int i = 0; i < n; ++i) {
        out[size_t(i)] = {o[i].x, o[i].y};
        const GemIntPoint& q = o[n - 1 - i];
        out[size_t(n + 3 + i)] = {PDShapeRound(q.x * double(t) + ccx * double(ratio)),
                                  PDShapeRound(q.y * double(t) + ccy * double(ratio))};
    }
    // o points into this memory and must not be read after this; the loop has copied what is
    // needed.
    held.reset();
    // The two ends of the band at the head: the last outer point and the inner point made from it.
    const POINT E = out[size_t(n - 1)], I = out[size_t(n + 3)];
    const int64_t mx = (int64_t(E.x) + I.x) / 2, my = (int64_t(E.y) + I.y) / 2;
    const double theta = double(pAdj[1]) * 3.14159265358979323846 / 180.0;
    // Take an 80 by 80 box at 0, third adjust 0.25, end angle 0 and an arc ending at (80, 40).
    // Then I = (60, 40), the midpoint is (70, 40), A = (90, 40), kTip = 0.25 puts the tip B at
    // (70, 60), and A2 = (50, 40).
    const double s = std::sin(theta), co = std::cos(theta), kTip = 0.375 - 0.5 * double(pAdj[2]);
    const POINT A = {PDShapeTrunc(E.x + w * 0.25 * 0.5 * co), PDShapeTrunc(E.y + 0.25 * h * (-0.5) * s)};
    const POINT B = {PDShapeTrunc(s * w * kTip + double(mx)), PDShapeTrunc(co * h * kTip + double(my))};
    // A reflected through the band's midpoint, which centres the head's base on the band.
    const POINT A2 = {Sat(2 * mx - A.x), Sat(2 * my - A.y)};
    out[size_t(n)] = A;
    out[size_t(n + 1)] = B;
    out[size_t(n + 2)] = A2;
    out[size_t(2 * n + 3)] = out[size_t(2 * n + 2)];
    out[size_t(2 * n + 4)] = out[0];
    // In the example above the right side grows from 80 to 90 because A sticks out; the box never
    // shrinks below the shape's own.
    if (pLayout) {
        *pLayout = {std::min({pos.x, A.x, A2.x, B.x}), std::min({pos.y, A.y, A2.y, B.y}),
                    std::max({Sat(int64_t(pos.x) + sz.cx), A.x, A2.x, B.x}),
                    std::max({Sat(int64_t(pos.y) + sz.cy), A.y, A2.y, B.y})};
    }
    if (pArcPoints)
        *pArcPoints = n;
    return true;
}

BOOL WindowsPlayCircularArrowCallout(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                                     BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                                     tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    if (!PDShapeHasAdjust("circular arrow", nAdj, pAdj, 3))
        return 0;
    return PDShapeZeroWithoutMemory([&]() -> BOOL {
        std::vector<POINT> pts;
        tagPDRect box = {};
        if (!PDCircularArrowOutline(pos, sz, pAdj, p3D && p3D->nPresetThreeDFormat != 0, pts, &box, nullptr))
            return 0;
        // The flip uses the shape's own box, not the widened one, whose middle can be shifted by
        // the head.
        MirrorAbout(pts, pos, sz, bH, bV);
        // The head widens the layout box; the box is that of the unmirrored head.
        const POINT at = {box.left, box.top};
        const SIZE size = {Sat(int64_t(box.right) - box.left), Sat(int64_t(box.bottom) - box.top)};
        if (PDShapeLegacyShadow(pShadow))
            ShadowWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), at, size, pFill, pLine, pShadow, fRotation, &c);
        if (!PDShapeNoFill(pFill))
            FillWindowsPolygon(hDC, pts.data(), DWORD(pts.size()), at, size, pFill, fRotation, &c, uint8_t(bH ? 1 : 0),
                               uint8_t(bV ? 1 : 0));
        if (!PDShapeNoLine(pLine))
            StrokeWindowsPolyline(hDC, pts.data(), DWORD(pts.size()), pLine, fRotation, &c);
        return 1;
    });
}
