// Curved basic shapes: the donut (a ring between two ellipses, drawn
// through regions), the no symbol, the block arc, the moon, the heart,
// the sun and the smiley face.
#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShade.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace {

// The rectangle a builder leaves as the caller set it when the shape has no
// adjust values: nothing is drawn for it. A rectangle of zero width or
// height elsewhere is a real, degenerate geometry and is drawn.
bool NeverComputed(const RECT& r)
{
    // All four sides must be zero: a rectangle 0, 0, 0, 40 counts as computed although it has no
    // width. The test works only if the caller zeroes its rectangles before calling the builder,
    // because a builder that lacks adjust values writes nothing.
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

// Insets the box by the same fraction of its width and height on each side to get the hole. When
// the adjust value is absent both outputs are left untouched, which WindowsPlayDonut later
// recognises through NeverComputed.
void GetAdjDonut(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, tagPDRect* pExternal, tagPDRect* pInternal)
{
    if (!PDShapeHasAdjust("donut", nAdj, pAdj, 1))
        return;
    // The sides are widened to double before subtracting, so a box spanning most of the integer
    // range cannot overflow. For a 200 by 100 box at the origin and a fraction of 0.25, the hole
    // becomes 50, 25, 150, 75.
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top, a = pAdj[0];
    *pExternal = r;
    *pInternal = {PDShapeRound(r.left + w * a), PDShapeRound(r.top + h * a), PDShapeRound(r.left + w * (1 - a)),
                  PDShapeRound(r.top + h * (1 - a))};
}

// The shadow and 3-D records are ignored. A return of 0 means that there was no geometry or that a
// region could not be made.
BOOL WindowsPlayDonut(HDC hDC, RECT rtlExternal, RECT rtlInternal, float fRotation, POINT c, POINT pos, SIZE sz,
                      BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*,
                      tagPDPptThreeDFormat*)
{
    if (NeverComputed(rtlExternal))
        return 0;
    if (!PDShapeNoFill(pFill)) {
        // The combine needs an existing region to write into; this one-pixel square is only a
        // placeholder and is replaced by the result.
        const ULONG ring = CreateRectRgn(1, 1, 2, 2);
        // Each region is attempted only if the one before it exists, so a non-zero inner proves
        // that all three were made. Both ellipses turn about the same centre, which keeps the hole
        // aligned when the shape is rotated.
        const ULONG outer = ring ? CreatePDEllipticRgn(hDC, rtlExternal, fRotation, &c) : 0;
        const ULONG inner = outer ? CreatePDEllipticRgn(hDC, rtlInternal, fRotation, &c) : 0;
        const bool ok = inner && CombineRgn(ring, outer, inner, 4) != 0;
        // The two source regions are no longer needed once combined and are released on success
        // and failure alike; the ring has to live until after the fill.
        if (inner)
            DeleteObject(inner);
        if (outer)
            DeleteObject(outer);
        if (ok)
            FillWindowsRegion(hDC, ring, pos, sz, fRotation, c, pFill, nullptr, 0, uint8_t(bH ? 1 : 0),
                              uint8_t(bV ? 1 : 0));
        if (ring)
            DeleteObject(ring);
        // Leaves before the outline is stroked, so a failed fill does not leave a bare outline
        // behind.
        if (!ok)
            return 0;
    }
    if (!PDShapeNoLine(pLine)) {
        StrokeWindowsEllipse(hDC, rtlInternal, pLine, fRotation, &c);
        StrokeWindowsEllipse(hDC, rtlExternal, pLine, fRotation, &c);
    }
    return 1;
}

// Moon, heart and sun: polygons of arcs and rays built about the centre.
namespace {

// The polygon placed (unless it already is) and painted, with or without
// the shadow and 3-D records.
BOOL Polygon(const PDShapeCall& k, std::vector<POINT> pts, bool bPlace = true, bool bDecorated = true)
{
    // The points arrive by value, so placing them changes only this copy. Placement must happen
    // once: points that are already mirrored and moved to the centre would be mirrored and moved
    // again.
    if (bPlace)
        PDShapePlace(pts.data(), pts.size(), k.bH, k.bV, k.c);
    // Null records make the shadow and 3-D tests in the polygon painter false, so an undecorated
    // polygon is always filled and stroked as its formats say.
    return WindowsPlayPolygon(k.hDC, DWORD(pts.size()), pts.data(), k.fRotation, k.c, k.pos, k.sz, k.bH, k.bV,
                              k.pFill, k.pLine, bDecorated ? k.pShadow : nullptr, bDecorated ? k.p3D : nullptr);
}

int32_t R(double v)
{
    return PDShapeRound(v);
}

// Arcs of the block arc, heart and moon are sampled finer under a 3-D
// preset.
double ArcError(const tagPDPptThreeDFormat* p3D)
{
    // The constant is a float widened to double, so the value is slightly below 0.06. Writing 0.06
    // instead would change the tolerance in its last digits.
    return p3D && p3D->nPresetThreeDFormat ? double(0.06f) : 0.0;
}

}  // namespace

// The length is the moon's thickness at mid-height, as a fraction of the box's width: 200 wide
// with 0.5 gives 100. It is passed on to WindowsPlayMoon as nLength.
void GetAdjMoon(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, int32_t* pLength)
{
    if (!PDShapeHasAdjust("moon", nAdj, pAdj, 1))
        return;
    *pLength = R((double(r.right) - r.left) * pAdj[0]);
}

BOOL WindowsPlayMoon(HDC hDC, DWORD nLength, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                     tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                     tagPDPptThreeDFormat* p3D)
{
    const int32_t w = R(0.5 * sz.cx), h = R(0.5 * sz.cy);
    // The conversion back to int32_t restores the sign of a negative length that travelled as a
    // DWORD. The clamp to plus or minus 16777216 stops an extreme length from overflowing the sums
    // below.
    const int32_t n = std::max(-(1 << 24), std::min(int32_t(nLength), 1 << 24));
    std::vector<POINT> pts;
    const double err = ArcError(p3D);
    // Both arcs belong to ellipses centred on the box's right edge. For 200 by 100 and a length of
    // 100, the outer arc runs from (100,-50) round through (-100,0) to (100,50), and the second
    // returns through (0,0), leaving a crescent 100 thick. Nothing has been painted yet if either
    // arc fails.
    if (!PDShapeAppendArc(pts, -w, -h, 3 * w, h, {w, -h}, {w, h}, false, err) ||
        !PDShapeAppendArc(pts, n - w, -h, 3 * w - n, h, {w, h}, {w, -h}, true, err))
        return 0;
    const PDShapeCall k = {hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D};
    return Polygon(k, std::move(pts));
}

BOOL WindowsPlayHeartPolygon(HDC hDC, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                             tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                             tagPDPptThreeDFormat* p3D)
{
    const double W = sz.cx, H = sz.cy;
    // Offsets from the box's centre, with y growing downwards. In a 1000 by 1000 box the lobes'
    // centres lie at 220 to either side and 251 up, the notch at (0,-397), and the lobes end at
    // 450 to either side and 117 up.
    const int32_t ox = R(0.4929 * W), top = R(-0.5 * H), cx = R(0.22 * W), cy = R(-0.2514 * H);
    const int32_t ty = R(-0.3971 * H), sx = R(0.45 * W), sy = R(-0.1171 * H);
    std::vector<POINT> pts;
    const double err = ArcError(p3D);
    // The far sides of each lobe's box are found by reflecting the near ones in its centre. In
    // that 1000 box the left lobe spans -493 to 53, so the two lobes overlap across the axis and
    // meet at the notch.
    if (!PDShapeAppendArc(pts, -ox, top, 2 * -cx + ox, 2 * cy - top, {0, ty}, {-sx, sy}, false, err))
        return 0;
    // The tip has to be added between the two arcs: the outline runs from the notch over the left
    // lobe, down to the tip, then up and over the right lobe back to the notch.
    pts.push_back({0, R(0.5 * H)});
    if (!PDShapeAppendArc(pts, 2 * cx - ox, top, ox, 2 * cy - top, {sx, sy}, {0, ty}, false, err))
        return 0;
    const PDShapeCall k = {hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D};
    return Polygon(k, std::move(pts));
}

namespace {

// The sun about the box's centre, before mirroring: the disc's top, left,
// bottom and right, then the eight rays, three corners each.
std::vector<POINT> SunPoints(SIZE sz, float a0)
{
    // The adjust value is the gap between disc and box as a fraction of the box. With 0.25 in a
    // 400 by 400 box the disc's radius is 100, the top ray's tip is at (0,-200) and its base
    // corners at (-29,-119) and (29,-119).
    const double W = sz.cx, H = sz.cy, r = 0.5 - double(a0), rW = r * W, rH = r * H;
    // The pairs a, f and d, e place the base corners of all eight rays about 1.23 disc radii from
    // the centre, so a gap stays between disc and rays. Tips scale with the box instead, b setting
    // the diagonal ones.
    const double a = 0.2857, b = 0.3528, d = 0.64, e = 1.0457, f = 1.1943;
    std::vector<POINT> p = {
        {0, R(-rH)},         {R(-rW), 0},          {0, R(rH)},           {R(rW), 0},
        {0, R(-0.5 * H)},    {R(-a * rW), R(-f * rH)}, {R(a * rW), R(-f * rH)},
        {R(-b * W), R(-b * H)}, {R(-e * rW), R(-d * rH)}, {R(-d * rW), R(-e * rH)},
        {R(-0.5 * W), 0},    {R(-f * rW), R(a * rH)},  {R(-f * rW), R(-a * rH)},
        {R(-b * W), R(b * H)},  {R(-d * rW), R(e * rH)},  {R(-e * rW), R(d * rH)},
        {0, R(0.5 * H)},     {R(a * rW), R(f * rH)},   {R(-a * rW), R(f * rH)},
        {R(b * W), R(b * H)},   {R(e * rW), R(d * rH)},   {R(d * rW), R(e * rH)},
        {R(0.5 * W), 0},     {R(f * rW), R(-a * rH)},  {R(f * rW), R(a * rH)},
        {R(b * W), R(-b * H)},  {R(d * rW), R(-e * rH)},  {R(e * rW), R(-d * rH)},
    };
    // The order is relied on by WindowsPlaySun, which reads the first four points as the disc's
    // extremes and the remaining 24 in threes.
    return p;
}

// The block arc's ring about the box's centre, before mirroring: the inner
// arc, then the outer one back; empty when an arc cannot be had.
std::vector<POINT> BlockArcPoints(SIZE sz, const float* pAdj, double err)
{
    // The first value is an angle in degrees, the second the inner half-axes as a fraction of the
    // full box. With 180 and 0.25 in a 200 by 200 box, the inner half-axes are 50 and the outer
    // 100.
    const double a0 = pAdj[0];
    const int32_t ia = R(double(sz.cx) * pAdj[1]), ib = R(double(sz.cy) * pAdj[1]);
    const int32_t oa = sz.cx >> 1, ob = sz.cy >> 1;
    // An adjust of 180 gives an angle of pi, so the inner arc runs from (-50,0) over the top to
    // (50,0) and the outer one from (100,0) back to (-100,0): an upper half ring. The ends always
    // mirror each other about the vertical axis.
    const double theta = (360.0 - a0) / 180.0 * 3.14159265358979323846;
    const float fCos = float(std::cos(theta)), fSin = float(std::sin(theta));
    const int32_t xi = R(ia * double(fCos)), yi = R(ib * double(fSin));
    const int32_t xo = R(oa * double(fCos)), yo = R(ob * double(fSin));
    std::vector<POINT> pts;
    // A ring past half a turn whose ends meet on the vertical axis is
    // sampled over the whole turn, so that it closes.
    auto Arc = [&](int32_t l, int32_t t, int32_t r, int32_t b, POINT s, POINT e, bool bCw) {
        return PDShapeAppendArc(pts, l, t, r, b, s, e, bCw, err, a0 < -90 && s.x == 0 && e.x == 0);
    };
    // The inner arc's points may already be in the list when the outer arc fails, so the list is
    // cleared; callers treat an empty list as failure.
    if (!Arc(-ia, -ib, ia, ib, {xi, yi}, {-xi, yi}, true) || !Arc(-oa, -ob, oa, ob, {-xo, yo}, {xo, yo}, false))
        pts.clear();
    return pts;
}

}  // namespace

tagPDPoint* GetAdjSun(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pPointNum)
{
    if (!PDShapeHasAdjust("sun", nAdj, pAdj, 1))
        return nullptr;
    // Returns all 28 points, the disc's four extremes included, rather than one closed contour.
    // When the adjust value is missing the result is null and the count is not written.
    return PDShapePlacedOutline(SunPoints(PDShapeBoxSize(r), pAdj[0]), r, bH, bV, pPointNum);
}

tagPDPoint* GetAdjBlockArc(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pPointNum)
{
    if (!PDShapeHasAdjust("block arc", nAdj, pAdj, 2))
        return nullptr;
    // No 3-D record is available here, so the arcs get an error value of 0; under a 3-D preset
    // WindowsPlayBlockArc passes a different one and its points need not match these.
    std::vector<POINT> pts = BlockArcPoints(PDShapeBoxSize(r), pAdj, ArcError(nullptr));
    return pts.empty() ? nullptr : PDShapePlacedOutline(std::move(pts), r, bH, bV, pPointNum);
}

BOOL WindowsPlaySun(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                    tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                    tagPDPptThreeDFormat* p3D)
{
    if (!PDShapeHasAdjust("sun", nAdj, pAdj, 1))
        return 0;
    std::vector<POINT> p = SunPoints(sz, pAdj[0]);
    // Placed here once for all the pieces, because the disc below is read from placed points and
    // the rays are then painted without placing them again.
    PDShapePlace(p.data(), p.size(), bH, bV, c);
    // Under a 3-D preset nothing at all is painted, not even the shadow that other polygons keep,
    // yet the call succeeds.
    if (p3D && p3D->nPresetThreeDFormat)
        return 1;
    // A mirrored sun has its left and right extremes exchanged, so this rectangle comes out
    // reversed; WindowsPlayEllipse exchanges the sides again for the same flips.
    const RECT disc = {p[1].x, p[0].y, p[3].x, p[2].y};
    WindowsPlayEllipse(hDC, disc, fRotation, c, pos, sz, bH, bV, pFill, pLine, nullptr, nullptr);
    const PDShapeCall k = {hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D};
    // Eight triangles starting at index 4, the last at 25. Each is its own polygon, already placed
    // and without shadow or 3-D record.
    for (size_t i = 4; i + 2 < p.size(); i += 3)
        Polygon(k, {p[i], p[i + 1], p[i + 2]}, false, false);
    return 1;
}

void GetAdjSmileyFace(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t bV, tagPDRect* pFace,
                      tagPDRect* pLeftEye, tagPDRect* pRightEye, tagPDRect* pMouth, tagPDPoint* pStart,
                      tagPDPoint* pEnd)
{
    if (!PDShapeHasAdjust("smiley face", nAdj, pAdj, 1))
        return;
    // Working in 64 bits keeps products such as 43 * w from overflowing, and the helper below
    // clamps results back into the 32-bit range instead of letting them wrap.
    const int64_t L = r.left, T = r.top, w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    auto C = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
    *pFace = r;
    // Multiplying before dividing keeps the precision. In a 600 by 600 box at the origin the eyes
    // are 170, 170, 230, 230 and 370, 170, 430, 230.
    tagPDRect le = {C(L + 17 * w / 60), C(T + 17 * h / 60), C(L + 23 * w / 60), C(T + 23 * h / 60)};
    tagPDRect re = {C(L + 37 * w / 60), C(T + 17 * h / 60), C(L + 43 * w / 60), C(T + 23 * h / 60)};
    tagPDPoint ms = {C(L + w / 4), 0}, me = {C(L + 3 * w / 4), 0};
    const double adj0 = pAdj[0];
    // A frown is computed as the smile equally far beyond the straight point, 0.764583, which is
    // half of 1.529166, and is turned over further down. An adjust of 0.718055 becomes 0.811111.
    const bool bFrown = adj0 < 0.7628;
    const double a = bFrown ? 1.529166 - adj0 : adj0;
    const int64_t cy = T + h / 2;
    tagPDRect mouth = {};
    // A nearly straight mouth is a line; only a curved one has an ellipse
    // (whose width would divide by zero at the straight point).
    const bool bNeutral = adj0 > 0.758 && adj0 < 0.772;
    // Zero exactly at the straight point. In the 600 box with 0.811111 it is about 0.0492, giving
    // half-axes of about 210 and 187 and the ellipse 90, 113, 510, 487, which passes through the
    // mouth's ends at (150,431) and (450,431).
    const double k = std::fabs((2 * a - 0.811111 - 0.718055) * 0.529166);
    if (!bNeutral && k > 0) {
        const float fb = float((a - 0.5) * double(h));
        const float fa = float(0.25 * double(w) * (a - 0.5) * std::sqrt(1.0 / k));
        const double mx = double(L + w / 2);
        mouth = {R(mx - fa), R(double(cy) - fb), R(mx + fa), R(double(cy) + fb)};
    }
    ms.y = me.y = R(double(T) + (1.529166 - a) * double(h));
    // Turning the mouth over reverses the way round it, so the ends are exchanged to let the
    // painter keep drawing clockwise. For 0.718055 in the 600 box the mirror line is 458, which
    // moves the ends from 431 to 485 and the ellipse to 429 through 803.
    if (bFrown) {
        std::swap(ms, me);
        const int64_t m = R(double(T) + 0.7628 * double(h));
        auto M = [&](int32_t y) { return C(2 * m - y); };
        ms.y = M(ms.y);
        me.y = M(me.y);
        // A straight mouth must keep its all-zero rectangle, because that is how
        // WindowsPlaySmileyFace knows to draw a line.
        if (!bNeutral && k > 0) {
            const int32_t a1 = M(mouth.top), a2 = M(mouth.bottom);
            mouth.top = std::min(a1, a2);
            mouth.bottom = std::max(a1, a2);
        }
    }
    if (bV) {
        // Reflects a height in the box's middle. An eye from 170 to 230 in the 600 box becomes 430
        // to 370, so its top and bottom values end up exchanged and are left that way. A
        // horizontal flip needs no work, as the face is symmetric.
        auto F = [&](int32_t& y) { y = C(2 * cy - y); };
        F(le.top), F(le.bottom), F(re.top), F(re.bottom), F(ms.y), F(me.y);
        if (!bNeutral && k > 0)
            F(mouth.top), F(mouth.bottom);
    }
    *pLeftEye = le;
    *pRightEye = re;
    *pMouth = mouth;
    *pStart = ms;
    *pEnd = me;
}

BOOL WindowsPlaySmileyFace(HDC hDC, RECT face, RECT le, RECT re, RECT mouth, POINT ms, POINT me, float fRotation,
                           POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV, tagPDPptFillFormat* pFill,
                           tagPDPptLineFormat* pLine, tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    if (NeverComputed(face))
        return 0;
    const uint8_t h = bH ? 1 : 0, v = bV ? 1 : 0;
    if (!PDShapeNoFill(pFill)) {
        // The eyes are filled from a separate record derived from the face's. They have to be
        // filled after the face, whose ellipse covers the same area.
        tagPDPptFillFormat eyes = AdjustFillFormat(pFill, -1);
        FillWindowsEllipse(hDC, face, pos, sz, pFill, fRotation, &c, h, v);
        FillWindowsEllipse(hDC, le, pos, sz, &eyes, fRotation, &c, h, v);
        FillWindowsEllipse(hDC, re, pos, sz, &eyes, fRotation, &c, h, v);
    }
    if (!PDShapeNoLine(pLine)) {
        StrokeWindowsEllipse(hDC, face, pLine, fRotation, &c);
        StrokeWindowsEllipse(hDC, le, pLine, fRotation, &c);
        StrokeWindowsEllipse(hDC, re, pLine, fRotation, &c);
        // An all-zero rectangle marks the straight mouth, for which no ellipse was computed.
        if (mouth.left == 0 && mouth.top == 0 && mouth.right == 0 && mouth.bottom == 0) {
            const POINT line[2] = {ms, me};
            StrokeWindowsPolyline(hDC, line, 2, pLine, fRotation, &c);
        } else {
            // Drawn clockwise from the end point to the start point: for a smile that is from the
            // right corner through the bottom to the left one.
            StrokeWindowsArc(hDC, mouth, me, ms, pLine, fRotation, &c, 1);
        }
    }
    return 1;
}

BOOL WindowsPlayBlockArc(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                         BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                         tagPDPptThreeDFormat* p3D)
{
    if (!PDShapeHasAdjust("block arc", nAdj, pAdj, 2))
        return 0;
    std::vector<POINT> pts = BlockArcPoints(sz, pAdj, ArcError(p3D));
    if (pts.empty())
        return 0;
    const PDShapeCall k = {hDC, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D};
    return Polygon(k, std::move(pts));
}

void GetAdjNoSymbol(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, tagPDRect* pExternal,
                    tagPDRect* pInternal, float* pAngle)
{
    if (!PDShapeHasAdjust("no symbol", nAdj, pAdj, 1))
        return;
    // The check above is not redundant: GetAdjDonut would return silently on missing values and
    // the angle would still be set. Two flips together restore the original diagonal, so only a
    // single flip changes the angle from 135 to 45.
    GetAdjDonut(r, nAdj, pAdj, bH, bV, pExternal, pInternal);
    *pAngle = bool(bH) == bool(bV) ? 135.0f : 45.0f;
}

namespace {

// Where an edge of the bar crosses the inner ellipse, ordered from the
// edge's top end, counted into *pCrossings when it crosses it twice; false
// when the edge cannot be made.
bool BarEdge(const RECT& inner, GemIntPoint sp, GemIntPoint ep, float fOffset, bool bFromRight, POINT* p1, POINT* p2,
             int* pCrossings)
{
    GemIntPoint* edge = CalculateParallelLine(&sp, &ep, fOffset);
    if (!edge)
        return false;
    const GemIntEllipse4 e = {inner.left, inner.top, inner.right, inner.bottom};
    GemIntPoint cross[2] = {};
    const int n = LineIntersectEllipse(&e, &edge[0], &edge[1], cross);
    // The edge's two points come from the heap and are released here, before the crossing count is
    // tested, so each way out below has freed them.
    std::free(edge);
    // Missing the ellipse or merely touching it is not an error; the count simply stays lower, and
    // the caller compares the total with 4.
    if (n < 2)
        return true;
    const int first = bFromRight ? 1 : 0;
    *p1 = {cross[first].x, cross[first].y};
    *p2 = {cross[1 - first].x, cross[1 - first].y};
    *pCrossings += 2;
    return true;
}

}  // namespace

BOOL WindowsPlayNoSymbol(HDC hDC, RECT outer, RECT inner, float fAngle, float fRotation, POINT c, POINT pos, SIZE sz,
                         BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat*,
                         tagPDPptThreeDFormat* p3D, float fAdjustRatio)
{
    if (NeverComputed(outer))
        return 0;
    const bool bOneFlip = bool(bH) != bool(bV);
    // The bar's centre line is the box's diagonal from top left to bottom right, or from top right
    // to bottom left when exactly one flip is set.
    const GemIntPoint sp = {bOneFlip ? outer.right : outer.left, outer.top};
    const GemIntPoint ep = {bOneFlip ? outer.left : outer.right, outer.bottom};
    const double ow = double(outer.right) - outer.left, oh = double(outer.bottom) - outer.top;
    // Measured along the shorter side as the difference between outer and inner ellipse. With 200
    // by 100 outside and 160 by 80 inside it is 20, which makes the bar 10 wide and puts its edges
    // 5 from the centre line.
    const double d = ow > oh ? oh - (double(inner.bottom) - inner.top) : ow - (double(inner.right) - inner.left);
    // The bar's width in whole pixels; its edges lie half of it, in whole
    // pixels, to either side of its centre line.
    const int32_t nWeight = R(0.5 * d);
    const float fHalf = float(nWeight / 2);
    POINT a1 = {}, a2 = {}, b1 = {}, b2 = {};
    int nCross = 0;
    if (!BarEdge(inner, sp, ep, -fHalf, bOneFlip, &a1, &a2, &nCross) ||
        !BarEdge(inner, sp, ep, fHalf, bOneFlip, &b1, &b2, &nCross))
        return 0;
    // Comes after the edges are made, so a failure there is still reported as 0 even under a 3-D
    // preset.
    if (p3D && p3D->nPresetThreeDFormat)
        return 1;
    const uint8_t h = bH ? 1 : 0, v = bV ? 1 : 0;
    if (fAdjustRatio > 0.3333f) {
        // A ring this thick is a disc with a small ring in its middle third;
        // the bar's edges are not used. The stroke routine skips a record
        // without a line. A disc whose region cannot be made fails with
        // nothing stroked.
        const ULONG disc = CreatePDEllipticRgn(hDC, outer, fRotation, &c);
        if (!disc)
            return 0;
        FillWindowsRegion(hDC, disc, pos, sz, fRotation, c, pFill, nullptr, 0, h, v);
        DeleteObject(disc);
        // The factor is slightly above a third so that truncation does not lose a pixel: a width
        // of 300 gives 100, and the small ring spans 100 to 200.
        const int32_t t = int32_t(0.33334f * float(ow)), u = int32_t(0.33334f * float(oh));
        StrokeWindowsEllipse(hDC, outer, pLine, fRotation, &c);
        const RECT mid = {outer.left + t, outer.top + u, outer.left + 2 * t, outer.top + 2 * u};
        StrokeWindowsEllipse(hDC, mid, pLine, fRotation, &c);
        return 1;
    }
    // An edge that does not cross the inner ellipse twice leaves no chord
    // to cut.
    if (nCross < 4)
        return 0;
    const bool bLine = !PDShapeNoLine(pLine);
    // An exact float comparison works because GetAdjNoSymbol stores exactly 135 or 45.
    const bool b135 = fAngle == 135.0f;
    // The two chords are taken in opposite directions, since the order of a chord's ends decides
    // which side of the line it covers; each must cover the part of the hole away from the bar.
    const POINT as = b135 ? a2 : a1, ae = b135 ? a1 : a2, bs = b135 ? b1 : b2, be = b135 ? b2 : b1;
    if (!PDShapeNoFill(pFill)) {
        const ULONG ring = CreateRectRgn(1, 1, 2, 2);
        const ULONG disc = ring ? CreatePDEllipticRgn(hDC, outer, fRotation, &c) : 0;
        const ULONG ca = disc ? CreatePDChordRgn(hDC, inner, as, ae, fRotation, &c) : 0;
        const ULONG cb = ca ? CreatePDChordRgn(hDC, inner, bs, be, fRotation, &c) : 0;
        // Cutting both chords out of the outer disc leaves the ring joined to the bar. The second
        // cut uses the ring as both source and destination, so it has to follow the first.
        const bool ok = cb && CombineRgn(ring, disc, ca, 4) != 0 && CombineRgn(ring, ring, cb, 4) != 0;
        for (ULONG rgn : {cb, ca, disc})
            if (rgn)
                DeleteObject(rgn);
        if (ok)
            FillWindowsRegion(hDC, ring, pos, sz, fRotation, c, pFill, nullptr, 0, h, v);
        if (ring)
            DeleteObject(ring);
        if (!ok)
            return 0;
    }
    // Stroking each chord outlines one opening, arc and straight edge together, so the inner
    // ellipse is not stroked whole and no line crosses the ends of the bar.
    if (bLine) {
        StrokeWindowsEllipse(hDC, outer, pLine, fRotation, &c);
        StrokeWindowsChords(hDC, inner, as, ae, pLine, fRotation, &c);
        StrokeWindowsChords(hDC, inner, bs, be, pLine, fRotation, &c);
    }
    return 1;
}
