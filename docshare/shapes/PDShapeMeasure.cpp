// The measure shape (a dimension line between two ends, a guide through
// each) and the straight and elbow connectors' paths.
#include "docshare/shapes/PDShapeFrame.h"

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/render/PDPptStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

// Toward zero, held to 32 bits.
int32_t T(double v)
{
    // NaN needs its own test because fmin and fmax drop a NaN operand, which would turn it into
    // the upper limit instead of 0.
    if (!(v == v))
        return 0;
    return int32_t(std::fmax(-2147483648.0, std::fmin(2147483647.0, std::trunc(v))));
}

int32_t Clamp32(int64_t v)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Strokes the points in pairs as separate segments. A null line record is the one case that
// returns 0, and only when no 3-D preset has already ended the call.
template <typename Line>
BOOL PlayMeasure(HDC hDC, DWORD n, POINT* pts, float fRotation, POINT c, Line* pLine, tagPDPptThreeDFormat* p3D)
{
    if (p3D && p3D->nPresetThreeDFormat)
        return 1;
    if (!pLine)
        return 0;
    if (pLine->nDashStyle == -2 && pLine->nPattern == -2)
        return 1;
    // Only the dimension line, the last segment, carries the arrowheads;
    // the record gets its own back before that.
    const int32_t nBegin = pLine->nBeginArrowheadStyle, nEnd = pLine->nEndArrowheadStyle;
    // Clears the heads in the caller's record for the guides, so every path from here on must put
    // the saved values back.
    pLine->nBeginArrowheadStyle = pLine->nEndArrowheadStyle = -2;
    // Six points make three segments and two points make one; an odd last point is ignored.
    const DWORD nSegments = n / 2;
    for (DWORD s = 0; s < nSegments; ++s) {
        // With a single segment this holds on the first pass, so a lone dimension line still gets
        // its arrowheads.
        if (s + 1 == nSegments) {
            pLine->nBeginArrowheadStyle = nBegin;
            pLine->nEndArrowheadStyle = nEnd;
        }
        if constexpr (std::is_same_v<Line, tagPDPptLineFormatEx>)
            StrokeWindowsPolylineEx(hDC, pts + 2 * s, 2, pLine, fRotation, &c);
        else
            StrokeWindowsPolyline(hDC, pts + 2 * s, 2, pLine, fRotation, &c);
    }
    // Needed for the case of no segments, where the loop never restores the record.
    pLine->nBeginArrowheadStyle = nBegin;
    pLine->nEndArrowheadStyle = nEnd;
    return 1;
}

}  // namespace

// Turns nine adjustments into two guides and the dimension line. All nine are scaled by the
// shorter side of the box, so a 200 by 100 box with a first value of 0.5 puts the first end 50
// from the left.
tagPDPoint* GetAdjMeasure(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t, uint8_t, float, DWORD* pn)
{
    if (!PDShapeHasAdjust("measure", nAdj, pAdj, 9))
        return nullptr;
    const double m = std::fmin(double(r.right) - r.left, double(r.bottom) - r.top);
    auto M = [&](int i) { return T(m * double(pAdj[i])); };
    // The ends are measured from the box's corner, like every other
    // shape's geometry.
    const int64_t e1x = M(0), e1y = M(1), e2x = M(2), e2y = M(3);
    // The ends are held in 64 bits because the difference of two 32-bit values can need 33.
    const int64_t dx = e2x - e1x, dy = e2y - e1y;
    // Truncated to a whole number. The ends are integers, so the result is 0 only when they
    // coincide, and the divisions in Off rely on that case having returned.
    const int64_t len = int64_t(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
    auto At = [&](int64_t x, int64_t y) {
        return tagPDPoint{Clamp32(x + r.left), Clamp32(y + r.top)};
    };
    if (len == 0) {
        // Coinciding ends have no normal: the dimension line alone.
        auto* p = static_cast<tagPDPoint*>(PDAllocMem(2 * DWORD(sizeof(tagPDPoint))));
        if (!p)
            return nullptr;
        p[0] = At(e1x, e1y);
        p[1] = At(e2x, e2y);
        *pn = 2;
        return p;
    }
    *pn = 6;
    // The count is already 6 when this allocation fails, so callers must test the returned
    // pointer.
    auto* p = static_cast<tagPDPoint*>(PDAllocMem(6 * DWORD(sizeof(tagPDPoint))));
    if (!p)
        return nullptr;
    // D is how far a guide reaches to one side of its end; K1 and K2 are the reaches to the other
    // side, sharing the part G.
    const int64_t D = M(5), G = int64_t(M(4)) - M(6), K1 = M(7) + G, K2 = M(8) + G;
    // k n per coordinate, truncated toward zero; products of hostile
    // values too wide for 64 bits are formed in floating point and held.
    auto Off = [&](int64_t k, int64_t c) -> int64_t {
        // Two factors below 2^31 in size give a product below 2^62, which fits, and integer
        // division truncates toward zero.
        if (std::llabs(k) < (int64_t(1) << 31) && std::llabs(c) < (int64_t(1) << 31))
            return k * c / len;
        const double q = std::trunc(double(k) * double(c) / double(len));
        // The bound of 4e18 stays well under the 64-bit limit of about 9.2e18, leaving room to add
        // the end's coordinate and the box corner afterwards.
        return int64_t(std::fmax(-4e18, std::fmin(4e18, q)));
    };
    // The normal is (e1y - e2y, dx), as long as the dimension line, so dividing by len gives a
    // step of k. For ends (0,0) and (100,0), ox(20) is 0 and oy(20) is 20.
    auto ox = [&](int64_t k) { return Off(k, e1y - e2y); };
    auto oy = [&](int64_t k) { return Off(k, dx); };
    // The order matters to PlayMeasure: points 0 and 1, then 2 and 3, are the guides, and the
    // dimension line must come last to receive the arrowheads.
    p[0] = At(e1x - ox(D), e1y - oy(D));
    p[1] = At(e1x + ox(K1), e1y + oy(K1));
    p[2] = At(e2x + ox(K2), e2y + oy(K2));
    p[3] = At(e2x - ox(D), e2y - oy(D));
    p[4] = At(e1x, e1y);
    p[5] = At(e2x, e2y);
    return p;
}

// The shadow record is not used, so a measure casts none.
BOOL WindowsPlayMeasure(HDC hDC, DWORD n, POINT* pts, float fRotation, POINT c, POINT, SIZE, BOOL, BOOL,
                        tagPDPptLineFormat* pLine, tagPDPptShadowFormat*, tagPDPptThreeDFormat* p3D)
{
    return PlayMeasure(hDC, n, pts, fRotation, c, pLine, p3D);
}

BOOL WindowsPlayMeasureEx(HDC hDC, DWORD n, POINT* pts, float fRotation, POINT c, POINT, SIZE, BOOL, BOOL,
                          tagPDPptLineFormatEx* pLine, tagPDPptShadowFormat*, tagPDPptThreeDFormat* p3D)
{
    return PlayMeasure(hDC, n, pts, fRotation, c, pLine, p3D);
}

// pAdj must be non-null although no value is read from it. On failure *pn is left unset.
tagPDPoint16* GetAdjStraightConnector(tagPDRect r, uint8_t, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!pAdj)
        return nullptr;
    auto* p = static_cast<tagPDPoint16*>(PDAllocMem(2 * DWORD(sizeof(tagPDPoint16))));
    if (!p)
        return nullptr;
    // Connector points are 16-bit: coordinates wrap.
    const int16_t L = int16_t(uint16_t(r.left)), Tp = int16_t(uint16_t(r.top));
    // A right edge of 40000 becomes 40000 - 65536 = -25536.
    const int16_t R = int16_t(uint16_t(uint32_t(r.right))), B = int16_t(uint16_t(uint32_t(r.bottom)));
    // A flip swaps start and end on its axis, which keeps the direction of the line.
    const int16_t x0 = bH ? R : L, x1 = bH ? L : R, y0 = bV ? B : Tp, y1 = bV ? Tp : B;
    p[0] = {x0, y0};
    p[1] = {x1, y1};
    *pn = 2;
    return p;
}

tagPDPoint16* GetAdjElbowConnector(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, float fRotation,
                                   DWORD* pn)
{
    // Both flips at once have no path.
    if (!PDShapeHasAdjust("elbow connector", nAdj, pAdj, 1) || (bH && bV))
        return nullptr;
    auto* p = static_cast<tagPDPoint16*>(PDAllocMem(4 * DWORD(sizeof(tagPDPoint16))));
    if (!p)
        return nullptr;
    auto W16 = [](int64_t v) { return int16_t(uint16_t(uint64_t(v))); };
    const int16_t L = W16(r.left), Tp = W16(r.top);
    const int16_t W = W16(int64_t(r.right) - r.left), H = W16(int64_t(r.bottom) - r.top);
    const double a0 = pAdj[0];
    // Leaves the top left corner vertically and turns at a fraction of the height: with H = 80 and
    // a0 = 0.25 the cross segment lies 20 below the top.
    if (bH) {
        const int16_t ym = W16(Tp + int64_t(PDShapeRound(H * a0)));
        p[0] = {L, Tp}, p[1] = {L, ym}, p[2] = {W16(L + W), ym}, p[3] = {W16(L + W), W16(Tp + H)};
    } else if (bV) {
        // The path runs from bottom left to top right with the fraction counted from the right: W
        // = 200 and a0 = 0.25 put the middle segment at L + 150.
        const int16_t xm = W16(L + int64_t(PDShapeRound(W * (1 - a0))));
        p[0] = {L, W16(Tp + H)}, p[1] = {xm, W16(Tp + H)}, p[2] = {xm, Tp}, p[3] = {W16(L + W), Tp};
    } else if (fRotation != 0 || fRotation != fRotation) {
        const int16_t ym = W16(Tp + int64_t(PDShapeRound(W * a0)));
        p[0] = {W16(L + H), Tp}, p[1] = {W16(L + H), ym}, p[2] = {L, ym}, p[3] = {L, W16(Tp + W)};
    } else {
        // The unrotated, unflipped path leaves horizontally, with its vertical segment at a0 of
        // the width from the left.
        const int16_t xm = W16(L + int64_t(PDShapeRound(W * a0)));
        p[0] = {L, Tp}, p[1] = {xm, Tp}, p[2] = {xm, W16(Tp + H)}, p[3] = {W16(L + W), W16(Tp + H)};
    }
    *pn = 4;
    return p;
}
