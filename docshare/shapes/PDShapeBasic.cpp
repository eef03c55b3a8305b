// Outlines of the basic polygons, the corners of the rounded rectangles,
// the bevel's inset and the arc's end points, from the shape's box, its
// adjust values and its flips, in device pixels.
#include "docshare/shapes/PDShapeFamily.h"
#include "docshare/shapes/PDShapeOutline.h"


#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

int32_t Round(double v)
{
    return PDShapeRound(v);
}

// Integer halves of the box: the shifted sum, or left plus the shifted
// width, as each shape has it.
int32_t SumHalf(int32_t a, int32_t b)
{
    // Rounds down, for negative sums too on an arithmetic shift. It agrees with left plus the
    // shifted width as long as the width fits 32 bits.
    return int32_t((int64_t(a) + b) >> 1);
}

int32_t Width(const tagPDRect& r)
{
    // Subtracted in 64 bits because a signed 32-bit overflow is undefined. The result is negative
    // when right is less than left.
    return int32_t(int64_t(r.right) - r.left);
}

int32_t Height(const tagPDRect& r)
{
    return int32_t(int64_t(r.bottom) - r.top);
}

// The octagon's and the cross's corner distances, measured on the original
// size when there is one and scaled to the box per axis.
void CornerDistances(const tagPDRect& r, float a0, const SIZE* pOrgnl, double* pdx, double* pdy)
{
    const double w = Width(r), h = Height(r);
    if (pOrgnl && pOrgnl->cx != 0 && pOrgnl->cy != 0) {
        // The distance is rounded on the original size and then stretched. For an original of 100
        // by 100, a box of 200 by 100 and a0 = 0.29, n is 29, dx 58 and dy 29; without an original
        // both are 29. The test for zero sizes above guards the divisions.
        const double n = Round(double(std::min(pOrgnl->cx, pOrgnl->cy)) * a0);
        *pdx = w / pOrgnl->cx * n;
        *pdy = h / pOrgnl->cy * n;
    } else {
        *pdx = *pdy = std::min(w, h) * a0;
    }
}

// Applied to half the pentagon's width, so 1.618 means 0.809 of the whole. The two factors add up
// to 2, which places the corners evenly about the centre.
const float kGolden = 1.618f;
const float kGoldenRest = 1.0f - 0.618f;  // 0.38200003 in single precision

}  // namespace

tagPDPoint* GetAdjParallelogram(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("parallelogram", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(4, pn);
    if (!p)
        return nullptr;
    const double w = Width(r), a0 = pAdj[0];
    const int32_t x1 = Round(r.left + w * a0), x2 = Round(r.left + w * (1 - a0));
    // Either mirror alone reverses the slant and both together restore it, so equality decides.
    // The casts make two different non-zero flags count as equal. For a width of 100 and a0 = 0.25
    // the top edge runs from 25 to 100, or from 0 to 75 when slanted the other way.
    if (bool(bH) == bool(bV)) {
        p[0] = {x1, r.top}, p[1] = {r.right, r.top}, p[2] = {x2, r.bottom}, p[3] = {r.left, r.bottom};
    } else {
        p[0] = {r.left, r.top}, p[1] = {x2, r.top}, p[2] = {r.right, r.bottom}, p[3] = {x1, r.bottom};
    }
    return p;
}

// Unflipped, the wide side is at the top and the narrow one at the bottom. The horizontal flag is
// unnamed because the outline is symmetric about its vertical axis.
tagPDPoint* GetAdjTrapezoid(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("trapezoid", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(4, pn);
    if (!p)
        return nullptr;
    const double w = Width(r), a0 = pAdj[0];
    const int32_t x1 = Round(r.left + w * a0), x2 = Round(r.left + w * (1 - a0));
    if (!bV) {
        p[0] = {r.left, r.top}, p[1] = {r.right, r.top}, p[2] = {x2, r.bottom}, p[3] = {x1, r.bottom};
    } else {
        p[0] = {x1, r.top}, p[1] = {x2, r.top}, p[2] = {r.right, r.bottom}, p[3] = {r.left, r.bottom};
    }
    return p;
}

// Has no adjust values, so nothing is checked and a null pAdj is fine. The points run top, left,
// bottom, right, which is counter-clockwise on the screen, unlike the hexagon and the octagon.
tagPDPoint* GetAdjDiamond(tagPDRect r, uint8_t, float*, uint8_t, uint8_t, DWORD* pn)
{
    tagPDPoint* p = PDShapeNewOutline(4, pn);
    if (!p)
        return nullptr;
    const int32_t mx = SumHalf(r.left, r.right), my = SumHalf(r.top, r.bottom);
    p[0] = {mx, r.top}, p[1] = {r.left, my}, p[2] = {mx, r.bottom}, p[3] = {r.right, my};
    return p;
}

tagPDPoint* GetAdjOctagon(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn, SIZE* pOrgnl)
{
    if (!PDShapeHasAdjust("octagon", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(8, pn);
    if (!p)
        return nullptr;
    double dx = 0, dy = 0;
    CornerDistances(r, pAdj[0], pOrgnl, &dx, &dy);
    // The far cuts are measured back from right and bottom. With dx = 58 and dy = 29 in a 200 by
    // 100 box at the origin, xl = 58, xr = 142, yt = 29 and yb = 71.
    const int32_t xl = Round(r.left + dx), xr = Round(r.right - dx), yt = Round(r.top + dy), yb = Round(r.bottom - dy);
    p[0] = {xl, r.top}, p[1] = {xr, r.top}, p[2] = {r.right, yt}, p[3] = {r.right, yb};
    p[4] = {xr, r.bottom}, p[5] = {xl, r.bottom}, p[6] = {r.left, yb}, p[7] = {r.left, yt};
    return p;
}

tagPDPoint* GetAdjIsoscelesTriangle(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("isosceles triangle", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(3, pn);
    if (!p)
        return nullptr;
    const double w = Width(r), a0 = pAdj[0];
    // The horizontal flip just moves the apex, as the base is the full width: a0 = 0.25 on a width
    // of 100 gives 25, or 75 when flipped.
    const int32_t xa = Round(r.left + w * (bH ? 1 - a0 : a0));
    if (!bV) {
        p[0] = {xa, r.top}, p[1] = {r.right, r.bottom}, p[2] = {r.left, r.bottom};
    } else {
        p[0] = {r.left, r.top}, p[1] = {r.right, r.top}, p[2] = {xa, r.bottom};
    }
    return p;
}

tagPDPoint* GetAdjRightTriangle(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    tagPDPoint* p = PDShapeNewOutline(3, pn);
    if (!p)
        return nullptr;
    // The right angle is at the bottom left unflipped, the bottom right for H, the top left for V
    // and the top right for both. The four lists are written out so that they share one winding,
    // counter-clockwise on the screen.
    if (!bH && !bV) {
        p[0] = {r.left, r.top}, p[1] = {r.left, r.bottom}, p[2] = {r.right, r.bottom};
    } else if (bH && !bV) {
        p[0] = {r.left, r.bottom}, p[1] = {r.right, r.bottom}, p[2] = {r.right, r.top};
    } else if (!bH) {
        p[0] = {r.left, r.top}, p[1] = {r.left, r.bottom}, p[2] = {r.right, r.top};
    } else {
        p[0] = {r.left, r.top}, p[1] = {r.right, r.bottom}, p[2] = {r.right, r.top};
    }
    return p;
}

tagPDPoint* GetAdjHexagon(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn)
{
    if (!PDShapeHasAdjust("hexagon", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(6, pn);
    if (!p)
        return nullptr;
    const double w = Width(r), a0 = pAdj[0];
    const int32_t x1 = Round(r.left + w * a0), x2 = Round(r.left + w * (1 - a0));
    // The side corners sit at the rounded-down middle, one value for both, so they stay level when
    // the height is odd.
    const int32_t my = int32_t(int64_t(r.top) + (Height(r) >> 1));
    p[0] = {x1, r.top}, p[1] = {x2, r.top}, p[2] = {r.right, my};
    p[3] = {x2, r.bottom}, p[4] = {x1, r.bottom}, p[5] = {r.left, my};
    return p;
}

tagPDPoint* GetAdjCross(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pn, SIZE* pOrgnl)
{
    if (!PDShapeHasAdjust("cross", nAdj, pAdj, 1))
        return nullptr;
    tagPDPoint* p = PDShapeNewOutline(12, pn);
    if (!p)
        return nullptr;
    double dx = 0, dy = 0;
    CornerDistances(r, pAdj[0], pOrgnl, &dx, &dy);
    const int32_t xl = Round(r.left + dx), xr = Round(r.right - dx), yt = Round(r.top + dy), yb = Round(r.bottom - dy);
    // Uses the octagon's four cut lines, but steps inwards to (xr, yt) and its fellows instead of
    // cutting across, which gives twelve points, clockwise from the top arm.
    p[0] = {xl, r.top}, p[1] = {xr, r.top}, p[2] = {xr, yt}, p[3] = {r.right, yt};
    p[4] = {r.right, yb}, p[5] = {xr, yb}, p[6] = {xr, r.bottom}, p[7] = {xl, r.bottom};
    p[8] = {xl, yb}, p[9] = {r.left, yb}, p[10] = {r.left, yt}, p[11] = {xl, yt};
    return p;
}

tagPDPoint* GetAdjRegularPentagon(tagPDRect r, uint8_t, float*, uint8_t, uint8_t bV, DWORD* pn)
{
    tagPDPoint* p = PDShapeNewOutline(5, pn);
    if (!p)
        return nullptr;
    const int32_t hw = Width(r) >> 1;
    const int32_t cx = int32_t(int64_t(r.left) + hw);
    const double h = Height(r);
    // Measured from the halved width, so an odd pixel is dropped before scaling and the base stays
    // centred on cx. A width of 101 gives hw = 50, xg = 80.9 rounded to 81 and xs = 19.1 rounded
    // to 19, both 31 away from cx.
    const int32_t xg = Round(r.left + double(hw) * kGolden), xs = Round(r.left + double(hw) * kGoldenRest);
    if (!bV) {
        const int32_t y1 = Round(r.top + h * kGoldenRest);
        p[0] = {cx, r.top}, p[1] = {r.right, y1}, p[2] = {xg, r.bottom}, p[3] = {xs, r.bottom}, p[4] = {r.left, y1};
    } else {
        const int32_t y2 = Round(r.top + h * 0.618f);
        p[0] = {xs, r.top}, p[1] = {xg, r.top}, p[2] = {r.right, y2}, p[3] = {cx, r.bottom}, p[4] = {r.left, y2};
    }
    return p;
}

tagPDPoint* GetAdjLightingBoltPolygon(tagPDRect r, uint8_t, float*, uint8_t bH, uint8_t bV, DWORD* pn)
{
    static const float kBolt[11][2] = {{kGoldenRest, 0},    {0.596f, 0.281f}, {0.514f, 0.314f}, {0.765f, 0.556f},
                                       {0.684f, 0.596f},    {1, 1},           {0.467f, 0.693f}, {0.566f, 0.645f},
                                       {0.236f, 0.452f},    {0.349f, 0.387f}, {0, 0.177f}};
    tagPDPoint* p = PDShapeNewOutline(11, pn);
    if (!p)
        return nullptr;
    const double w = Width(r), h = Height(r);
    for (int k = 0; k < 11; ++k) {
        // Flips change the fractions but not the order of the points, so a single flip reverses
        // the winding here.
        const float fx = bH ? 1.0f - kBolt[k][0] : kBolt[k][0];
        const float fy = bV ? 1.0f - kBolt[k][1] : kBolt[k][1];
        // The exact comparisons work because 0 and 1 stay exact under 1 - f. Such points take the
        // box's edge directly: the corner (1, 1) flipped horizontally has fx = 0 and lands on
        // r.left.
        p[k].x = fx == 0 ? r.left : fx == 1 ? r.right : Round(r.left + w * fx);
        p[k].y = fy == 0 ? r.top : fy == 1 ? r.bottom : Round(r.top + h * fy);
    }
    return p;
}

// Picks the builder by type number. Null means an unknown type, a failed adjust check or a failed
// allocation, and the caller cannot tell which. pOrgnl goes on to the octagon, the cross and the
// four-point star; the rounded types 5, 62 and 69 belong to GetAdjRoundRect.
tagPDPoint* GetAdjPolygon(uint8_t nType, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn,
                          SIZE* pOrgnl)
{
    switch (nType) {
    case 2: return GetAdjParallelogram(r, nAdj, pAdj, bH, bV, pn);
    case 3: return GetAdjTrapezoid(r, nAdj, pAdj, bH, bV, pn);
    case 4: return GetAdjDiamond(r, nAdj, pAdj, bH, bV, pn);
    case 6: return GetAdjOctagon(r, nAdj, pAdj, bH, bV, pn, pOrgnl);
    case 7: return GetAdjIsoscelesTriangle(r, nAdj, pAdj, bH, bV, pn);
    case 8: return GetAdjRightTriangle(r, nAdj, pAdj, bH, bV, pn);
    case 10: return GetAdjHexagon(r, nAdj, pAdj, bH, bV, pn);
    case 11: return GetAdjCross(r, nAdj, pAdj, bH, bV, pn, pOrgnl);
    case 12: return GetAdjRegularPentagon(r, nAdj, pAdj, bH, bV, pn);
    case 22: return GetAdjLightingBoltPolygon(r, nAdj, pAdj, bH, bV, pn);
    case 63: return GetAdjDecision(r, nAdj, pAdj, bH, bV, pn);
    case 64: return GetAdjData(r, nAdj, pAdj, bH, bV, pn);
    case 70: return GetAdjPreparation(r, nAdj, pAdj, bH, bV, pn);
    case 71: return GetAdjManualInput(r, nAdj, pAdj, bH, bV, pn);
    case 72: return GetAdjManualOperation(r, nAdj, pAdj, bH, bV, pn);
    case 74: return GetAdjOffpageConnector(r, nAdj, pAdj, bH, bV, pn);
    case 75: return GetAdjCard(r, nAdj, pAdj, bH, bV, pn);
    case 79: return GetAdjCollate(r, nAdj, pAdj, bH, bV, pn);
    case 81: return GetAdjExtract(r, nAdj, pAdj, bH, bV, pn);
    case 82: return GetAdjMerge(r, nAdj, pAdj, bH, bV, pn);
    case 33: return GetAdjRightArrow(r, nAdj, pAdj, bH, bV, pn);
    case 34: return GetAdjLeftArrow(r, nAdj, pAdj, bH, bV, pn);
    case 35: return GetAdjUpArrow(r, nAdj, pAdj, bH, bV, pn);
    case 36: return GetAdjDownArrow(r, nAdj, pAdj, bH, bV, pn);
    case 37: return GetAdjLeftRightArrow(r, nAdj, pAdj, bH, bV, pn);
    case 38: return GetAdjUpDownArrow(r, nAdj, pAdj, bH, bV, pn);
    case 39: return GetAdjQuadArrow(r, nAdj, pAdj, bH, bV, pn);
    case 40: return GetAdjLeftRightUpArrow(r, nAdj, pAdj, bH, bV, pn);
    case 43: return GetAdjLeftUpArrow(r, nAdj, pAdj, bH, bV, pn);
    case 44: return GetAdjBentUpArrow(r, nAdj, pAdj, bH, bV, pn);
    case 50: return GetAdjNotchedRightArrow(r, nAdj, pAdj, bH, bV, pn);
    case 51: return GetAdjPentagon(r, nAdj, pAdj, bH, bV, pn);
    case 52: return GetAdjChevron(r, nAdj, pAdj, bH, bV, pn);
    case 53: return GetAdjRightArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 54: return GetAdjLeftArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 55: return GetAdjUpArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 56: return GetAdjDownArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 57: return GetAdjLeftRightArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 58: return GetAdjUpDownArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 59: return GetAdjQuadArrowCallout(r, nAdj, pAdj, bH, bV, pn);
    case 89: return GetAdjExplosion1(r, nAdj, pAdj, bH, bV, pn);
    case 90: return GetAdjExplosion2(r, nAdj, pAdj, bH, bV, pn);
    case 91: return GetAdj4PointStar(r, nAdj, pAdj, bH, bV, pn, pOrgnl);
    case 92: return GetAdj5PointStar(r, nAdj, pAdj, bH, bV, pn);
    case 93: return GetAdj8PointStar(r, nAdj, pAdj, bH, bV, pn);
    case 94: return GetAdj16PointStar(r, nAdj, pAdj, bH, bV, pn);
    case 95: return GetAdj24PointStar(r, nAdj, pAdj, bH, bV, pn);
    case 96: return GetAdj32PointStar(r, nAdj, pAdj, bH, bV, pn);
    case 105: return GetAdjRectangularCallout(r, nAdj, pAdj, bH, bV, pn);
    default: return nullptr;
    }
}

// Yields the full width and height of the corner ellipse, hence the factor 2 on a radius fraction:
// 0.25 in a 200 by 100 box gives 50 by 50. For other types, or when the adjust check fails, the
// outputs are not written, so the caller has to preset them.
void GetAdjRoundRect(uint8_t nType, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pEllipseWidth,
                     DWORD* pEllipseHeight, SIZE* pOrgnl)
{
    const double w = Width(r), h = Height(r);
    double a = 0;
    switch (nType) {
    case 5:
        if (!PDShapeHasAdjust("rounded rectangle", nAdj, pAdj, 1))
            return;
        a = pAdj[0];
        break;
    case 62: a = 0.22f; break;
    // This type's corners take the whole height, so its short sides become half ellipses; a box of
    // 100 by 40 gives 33 by 40.
    case 69:
        *pEllipseWidth = DWORD(Round(w * 0.33f));
        *pEllipseHeight = DWORD(int32_t(h));
        return;
    default: return;
    }
    if (pOrgnl && pOrgnl->cx != 0 && pOrgnl->cy != 0) {
        // The diameter is rounded at the original size before it is stretched per axis. An
        // original of 100 by 100 with a = 0.25 gives n = 50, which in a 200 by 100 box becomes 100
        // by 50.
        const double n = Round(2.0 * std::min(pOrgnl->cx, pOrgnl->cy) * a);
        *pEllipseWidth = DWORD(Round(w / pOrgnl->cx * n));
        *pEllipseHeight = DWORD(Round(n * h / pOrgnl->cy));
    } else {
        *pEllipseWidth = *pEllipseHeight = DWORD(Round(2.0 * std::min(w, h) * a));
    }
}

void GetAdjBevel(uint8_t, tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, DWORD* pDistance)
{
    // On failure *pDistance keeps its old value. Otherwise the inset is a share of the shorter
    // side: 0.125 of 100 is 12.5, rounded to 13.
    if (!PDShapeHasAdjust("bevel", nAdj, pAdj, 1))
        return;
    *pDistance = DWORD(Round(std::min<double>(Width(r), Height(r)) * pAdj[0]));
}

void GetAdjArc(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, tagPDRect* pEllipse,
               tagPDPoint* pStart, tagPDPoint* pEnd)
{
    if (!PDShapeHasAdjust("arc", nAdj, pAdj, 2))
        return;
    // Adjust values are clockwise angles on the screen in hundreds of
    // degrees; alpha and beta the same angles counter-clockwise. A mirror
    // reverses the direction, so start and end change places.
    const double fAlpha = 360.0 - 100.0 * double(pAdj[0]);
    const double fBeta = 360.0 - 100.0 * double(pAdj[1]);
    double fStart = fAlpha;
    // Adjust values 2.7 and 0 give 90 and 360 degrees, the top and the right end. H turns them
    // into -180 and 90, left and top; V into 0 and 270, right and bottom. The end angle passes
    // through single precision while the start does not, which can tip a rounded pixel.
    float fEnd = float(fBeta);
    if (bH && !bV) {
        fStart = 180.0 - fBeta;
        fEnd = float(180.0 - fAlpha);
    } else if (bV && !bH) {
        fStart = 360.0 - fBeta;
        fEnd = float(360.0 - fAlpha);
    } else if (bH && bV) {
        fStart = fAlpha + 180.0;
        fEnd = float(fBeta + 180.0);
    }
    const double kRad = 3.14159265358979323846 / 180.0;
    const float sinS = float(std::sin(fStart * kRad)), cosS = float(std::cos(fStart * kRad));
    const float sinE = float(std::sin(double(fEnd) * kRad)), cosE = float(std::cos(double(fEnd) * kRad));
    *pEllipse = r;
    const double A = Width(r) * 0.5, B = Height(r) * 0.5;
    const double cx = r.left + A, cy = r.top + B;
    // The sine is subtracted because screen y grows downwards while these angles run
    // counter-clockwise.
    const double sx = cx + A * cosS, sy = cy - B * sinS, ex = cx + A * cosE, ey = cy - B * sinE;
    tagPDPoint s = {Round(sx), Round(sy)}, e = {Round(ex), Round(ey)};
    // Two ends that round together are kept a pixel apart, on the side of
    // the larger exact value; one already at the coordinate limit stays
    // there (adding 1 would overflow).
    auto Bump = [](int32_t& v) { v = v < INT32_MAX ? v + 1 : v; };
    // With sx = 100.2 and ex = 100.4 both round to 100, and e.x becomes 101. The axes are handled
    // apart, so x is nudged even when the ends differ widely in y. Ends with equal exact values
    // are left together.
    if (s.x == e.x) {
        if (ex > sx)
            Bump(e.x);
        else if (sx > ex)
            Bump(s.x);
    }
    if (s.y == e.y) {
        if (ey > sy)
            Bump(e.y);
        else if (sy > ey)
            Bump(s.y);
    }
    *pStart = s;
    *pEnd = e;
}
