// The bent arrow (41) and the U-turn arrow (42): key vertices about the
// centre joined by two elliptic arcs into one outline; and the striped
// right arrow (49): two stripes and the body, filled as one region and
// outlined one by one.
#include "docshare/shapes/PDShapeBentArrows.h"

#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"
#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <cstdint>
#include <vector>

namespace {

// Vertices are first worked out about the centre as rounded fractions of the box; PDShapePlace
// then takes the flips and the centre c, and only after that is anything drawn. PlayBent serves
// both arrows with arcs and hands one closed polygon to WindowsPlayPolygon. The striped arrow's
// painter draws in its own fixed order: outer shadow, fill, inner shadow, outline. It answers 1
// only when fill and outline both succeeded, so 0 does not mean that nothing appeared.
int32_t R(double v)
{
    return PDShapeRound(v);
}

// Mirrors b about a, which gives the far edge of an ellipse from its centre a and near edge b:
// Twice(76, -500) is 652. The sum is made in 64 bits and held at the int32_t limits, since
// doubling a large coordinate could overflow.
int32_t Twice(int32_t a, int32_t b)
{
    const int64_t v = 2 * int64_t(a) - b;
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Half the bent arrow's head height as a fraction of the box's height.
constexpr double kHeadHalf = 0.2814352;

}  // namespace

// Callers must check the result: out is cleared first, but a failing arc leaves the vertices
// gathered so far in it.
bool PDBentArrowOutline(int nType, SIZE sz, const float* pAdj, std::vector<POINT>& out)
{
    const double w = sz.cx, h = sz.cy;
    out.clear();
    POINT s[11];
    if (nType == 41) {
        if (!pAdj)
            return false;
        const double a0 = pAdj[0], a1 = pAdj[1];
        // In a box of 1000 by 1000 with a0 = 0.7 and a1 = 0.1, the head starts at xh = 200, the
        // shaft's upper edge is ys = -400 and the bend's centre (xa, ya) is (76, 76).
        const int32_t xh = R((a0 - 0.5) * w), ys = R((a1 - 0.5) * h), xa = R(0.0757 * w), ya = R(0.0757 * h);
        s[0] = {R(0.5 * w), R(-0.218 * h)};
        s[1] = {xh, R(-0.5 * h)};
        s[2] = {xh, ys};
        s[3] = {xa, ys};
        s[4] = {R(-0.5 * w), ya};
        s[5] = {R(-0.5 * w), R(0.5 * h)};
        // The leg takes the same fraction of the width, 2 (kHeadHalf - a1), as the shaft takes of
        // the height. For a1 = 0.1 that is 0.363, so its right edge is at -137 in a box 1000 wide.
        s[6] = {R((2 * (kHeadHalf - a1) - 0.5) * w), R(0.5 * h)};
        s[7] = {s[6].x, ya};
        // The shaft's lower edge is ys mirrored about the head's middle line, which keeps the
        // shaft centred on the head: -437 + 400 = -37 in the example.
        s[8] = {xa, int32_t(int64_t(R(-0.4371 * h)) - ys)};
        s[9] = {xh, s[8].y};
        s[10] = {xh, R(0.0629 * h)};
        out.assign(s, s + 3);
        // Outer side of the bend: the quarter from the ellipse's top s[3] to its left s[4]. In the
        // example the ellipse spans (-500, -400) to (652, 552).
        if (!PDShapeAppendArc(out, s[4].x, s[3].y, Twice(s[3].x, s[4].x), Twice(s[4].y, s[3].y), s[3], s[4], false))
            return false;
        out.push_back(s[5]);
        out.push_back(s[6]);
        // The inner side is walked the other way, from the left point s[7] up to the top point
        // s[8], so the flag is true here and false above.
        if (!PDShapeAppendArc(out, s[7].x, s[8].y, Twice(s[8].x, s[7].x), Twice(s[7].y, s[8].y), s[7], s[8], true))
            return false;
        out.push_back(s[9]);
        out.push_back(s[10]);
        return true;
    }
    if (nType != 42)
        return false;
    // The U-turn's proportions are fixed: pAdj is not read and may be null. Both arcs end at the
    // level yw, where the head begins.
    const int32_t yw = R(-0.1157 * h);
    s[0] = {R(0.2257 * w), R(0.1614 * h)};
    s[1] = {R(0.5 * w), yw};
    s[2] = {R(0.3629 * w), yw};
    s[3] = {R(-0.07 * w), R(-0.5 * h)};
    s[4] = {R(-0.5 * w), yw};
    s[5] = {R(-0.5 * w), R(0.5 * h)};
    s[6] = {R(-0.2171 * w), R(0.5 * h)};
    s[7] = {R(-0.2171 * w), yw};
    s[8] = {R(-0.07 * w), R(-0.23 * h)};
    s[9] = {R(0.08 * w), yw};
    s[10] = {R(-0.05 * w), yw};
    out.assign(s, s + 2);
    // Half an ellipse over the top, from its right s[2] to its left s[4]. s[3] is no vertex and
    // only supplies the top edge; mirroring it about yw puts the ellipse's middle level with both
    // ends. For h = 1000, -116 and -500 give a bottom of 268.
    if (!PDShapeAppendArc(out, s[4].x, s[3].y, s[2].x, Twice(s[2].y, s[3].y), s[2], s[4], false))
        return false;
    out.push_back(s[5]);
    out.push_back(s[6]);
    if (!PDShapeAppendArc(out, s[7].x, s[8].y, s[9].x, Twice(s[7].y, s[8].y), s[7], s[9], true))
        return false;
    out.push_back(s[10]);
    return true;
}

namespace {

BOOL PlayBent(int nType, HDC hDC, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
              BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
              tagPDPptThreeDFormat* p3D)
{
    // The vector lives inside the lambda so that its allocations happen under
    // PDShapeZeroWithoutMemory.
    return PDShapeZeroWithoutMemory([&]() -> BOOL {
        std::vector<POINT> pts;
        if (!PDBentArrowOutline(nType, sz, pAdj, pts))
            return 0;
        PDShapePlace(pts.data(), pts.size(), bH, bV, c);
        return WindowsPlayPolygon(hDC, DWORD(pts.size()), pts.data(), fRotation, c, pos, sz, bH, bV, pFill, pLine,
                                  pShadow, p3D);
    });
}

}  // namespace

void GetAdjBentArrow(tagPDRect, uint8_t, float*, uint8_t, uint8_t)
{
}

BOOL WindowsPlayBentArrow(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                          BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                          tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    // The outline reads pAdj[0] and pAdj[1] after a null check alone, so the count has to be
    // checked here.
    if (!PDShapeHasAdjust("bent arrow", nAdj, pAdj, 2))
        return 0;
    return PlayBent(41, hDC, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D);
}

BOOL WindowsPlayUTurnArrow(HDC hDC, BYTE, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                           BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                           tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat* p3D)
{
    return PlayBent(42, hDC, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow, p3D);
}

// pAdj is read unchecked, so the caller must have made sure of two values first.
void PDStripedArrowVertices(SIZE sz, const float* pAdj, bool bXmlDoc, POINT v[15])
{
    const double w = sz.cx, h = sz.cy, a0 = pAdj[0], a1 = pAdj[1];
    static const double kOlder[4] = {-0.3443, -0.3743, -0.4371, -0.4686};
    static const double kNewer[4] = {-0.4053, -0.4219, -0.4618, -0.4784};
    const double* f = bXmlDoc ? kNewer : kOlder;
    // For 1000 by 1000, a0 = 0.7 and a1 = 0.25 in an older document, the stripes span -500 to -469
    // and -437 to -374, and the body runs from -344 to the tip at 500, with its head starting at
    // 200.
    const int32_t xL = R(-0.5 * w), xH = R((a0 - 0.5) * w), yT = R((a1 - 0.5) * h), yB = R((0.5 - a1) * h);
    const int32_t x1 = R(f[0] * w), x2 = R(f[1] * w), x3 = R(f[2] * w), x4 = R(f[3] * w);
    const POINT all[15] = {{xL, yT}, {xL, yB}, {x4, yB}, {x4, yT}, {x3, yT}, {x3, yB}, {x2, yB}, {x2, yT},
                           {xH, R(-0.5 * h)}, {xH, yT}, {x1, yT}, {x1, yB}, {xH, yB}, {xH, R(0.5 * h)},
                           {R(0.5 * w), 0}};
    for (int i = 0; i < 15; ++i)
        v[i] = all[i];
}

BOOL WindowsPlayStripedRightArrow(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz,
                                  BOOL bH, BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                                  tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*, uint8_t bXmlDoc)
{
    if (!PDShapeHasAdjust("striped right arrow", nAdj, pAdj, 2))
        return 0;
    POINT v[15];
    PDStripedArrowVertices(sz, pAdj, bXmlDoc != 0, v);
    PDShapePlace(v, 15, bH, bV, c);
    // Stripe 1, stripe 2 and the body.
    POINT* parts[3] = {v, v + 4, v + 8};
    const DWORD counts[3] = {4, 4, 7};
    const bool bExtended = pShadow && pShadow->XMLShadow.valid;
    const bool bOuter = bExtended && pShadow->XMLShadow.shadowType == '0';
    auto Shadows = [&] {
        for (int i = 0; i < 3; ++i)
            WindowsRenderPolygonShadow(hDC, parts[i], counts[i], pos, sz, pFill, pLine, pShadow, fRotation, &c);
    };
    // The outer shadow goes first so that the fill then covers the part beneath the arrow.
    if (bOuter)
        Shadows();
    BOOL filled = 0;
    if (!PDShapeNoFill(pFill)) {
        // CombineRgn needs an existing region to write into; this small rectangle is replaced by
        // the first union.
        const ULONG dest = CreateRectRgn(1, 1, 2, 2);
        ULONG rgn[3] = {};
        bool ok = dest != 0;
        for (int i = 0; ok && i < 3; ++i) {
            // The region is built from a copy, so the placed vertices stay as they are for the
            // inner shadow and the outline.
            std::vector<POINT> copy(parts[i], parts[i] + counts[i]);
            rgn[i] = CreatePDPolygonRgn(hDC, copy.data(), counts[i], 0, fRotation, &c);
            ok = rgn[i] != 0;
        }
        ok = ok && CombineRgn(dest, rgn[0], rgn[1], 2) != 0 && CombineRgn(dest, dest, rgn[2], 2) != 0;
        // The array starts as zeros and building stops at the first failure, so this frees just
        // the parts that were made.
        for (ULONG r : rgn) {
            if (r)
                DeleteObject(r);
        }
        if (ok)
            filled = FillWindowsRegion(hDC, dest, pos, sz, fRotation, c, pFill, nullptr, 0, uint8_t(bH ? 1 : 0),
                                       uint8_t(bV ? 1 : 0));
        if (dest)
            DeleteObject(dest);
        if (!ok)
            return 0;
    }
    // Only the inner kind falls inside; other kinds draw no shadow.
    if (bExtended && pShadow->XMLShadow.shadowType == '1')
        Shadows();
    if (PDShapeNoLine(pLine))
        return 0;
    BOOL stroked = 1;
    // The stroke call stands before the && so that a failed part does not keep the later ones from
    // being drawn.
    for (int i = 0; i < 3; ++i)
        stroked = StrokeWindowsPolygon(hDC, parts[i], counts[i], pLine, fRotation, &c) && stroked;
    return stroked && filled ? 1 : 0;
}
