// The box callouts: the rectangular callout (the box with a wedge-shaped
// pointer toward a tip placed by the adjust values, as one closed
// outline), the rounded callout's pointer and the cloud's bubbles.
#include "docshare/shapes/PDShapeFamily.h"
#include "docshare/shapes/PDShapeOutline.h"

#include "docshare/common/pdcommon/PDMem.h"

#include <cmath>
#include <cstdint>

tagPDPoint* GetAdjRectangularCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, DWORD* pn)
{
    if (!PDShapeHasAdjust("rectangular callout", nAdj, pAdj, 2))
        return nullptr;
    const double a0 = bH ? 1.0 - double(pAdj[0]) : double(pAdj[0]);
    const double a1 = bV ? 1.0 - double(pAdj[1]) : double(pAdj[1]);
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    const double hw = double(w >> 1), hh = double(h >> 1);
    const float k1 = 0.333f, k2 = 0.836f, k3 = 1.333f, k4 = 1.836f;
    const tagPDPoint tip = {PDShapeRound(r.left + double(w) * a0), PDShapeRound(r.top + double(h) * a1)};
    // The side the pointer leaves from (0 top, 1 right, 2 bottom, 3 left)
    // and its base; a tip inside the box, or on the middle of the chosen
    // side, has no pointer.
    int side = -1;
    tagPDPoint b1 = {}, b2 = {};
    auto X = [&](double v) { return PDShapeRound(v); };
    if (a1 > 1) {
        if (a0 < 0.5)
            side = 2, b1 = {X(r.left + k2 * hw), r.bottom}, b2 = {X(r.left + k1 * hw), r.bottom};
        else if (a0 > 0.5)
            side = 2, b1 = {X(r.left + k4 * hw), r.bottom}, b2 = {X(r.left + k3 * hw), r.bottom};
    } else if (a0 < 0) {
        if (a1 < 0.5)
            side = 3, b1 = {r.left, X(r.top + k2 * hh)}, b2 = {r.left, X(r.top + k1 * hh)};
        else if (a1 > 0.5)
            side = 3, b1 = {r.left, X(r.bottom - k1 * hh)}, b2 = {r.left, X(r.bottom - k2 * hh)};
    } else if (a1 < 0) {
        if (a0 < 0.5)
            side = 0, b1 = {X(r.left + k1 * hw), r.top}, b2 = {X(r.left + k2 * hw), r.top};
        else if (a0 > 0.5)
            side = 0, b1 = {X(r.right - k2 * hw), r.top}, b2 = {X(r.right - k1 * hw), r.top};
    } else if (a0 > 1) {
        if (a1 < 0.5)
            side = 1, b1 = {r.right, X(r.top + k1 * hh)}, b2 = {r.right, X(r.top + k2 * hh)};
        else if (a1 > 0.5)
            side = 1, b1 = {r.right, X(r.bottom - k2 * hh)}, b2 = {r.right, X(r.bottom - k1 * hh)};
    }
    // Without a pointer the outline is the box alone: four points, nothing
    // left unset. The count stands before the allocation, as every
    // builder's does.
    tagPDPoint* p = PDShapeNewOutline(side < 0 ? 4 : 7, pn);
    if (!p)
        return nullptr;
    const tagPDPoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    DWORD n = 0;
    for (int i = 0; i < 4; ++i) {
        p[n++] = corners[i];
        if (i == side) {
            p[n++] = b1;
            p[n++] = tip;
            p[n++] = b2;
        }
    }
    return p;
}

namespace {

// The side rules of the box callouts: 0 top, 1 right, 2 bottom, 3 left, and
// whether the pointer leaves from the first half of that side (from L or
// T); -1 when the tip has no pointer.
int PointerSide(double a0, double a1, bool* pFirstHalf)
{
    if (a1 > 1 && a0 != 0.5)
        return *pFirstHalf = a0 < 0.5, 2;
    if (a1 > 1)
        return -1;
    if (a0 < 0 && a1 != 0.5)
        return *pFirstHalf = a1 < 0.5, 3;
    if (a0 < 0)
        return -1;
    if (a1 < 0 && a0 != 0.5)
        return *pFirstHalf = a0 < 0.5, 0;
    if (a1 < 0)
        return -1;
    if (a0 > 1 && a1 != 0.5)
        return *pFirstHalf = a1 < 0.5, 1;
    return -1;
}

}  // namespace

tagPDPoint* GetAdjRoundedRectangularCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV)
{
    if (!PDShapeHasAdjust("rounded rectangular callout", nAdj, pAdj, 2))
        return nullptr;
    auto* p = static_cast<tagPDPoint*>(PDAllocMem(3 * DWORD(sizeof(tagPDPoint))));
    if (!p)
        return nullptr;
    const double a0 = bH ? 1.0 - double(pAdj[0]) : double(pAdj[0]);
    const double a1 = bV ? 1.0 - double(pAdj[1]) : double(pAdj[1]);
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    const tagPDPoint tip = {PDShapeRound(r.left + double(PDShapeRound(w * a0))),
                            PDShapeRound(r.top + double(PDShapeRound(h * a1)))};
    p[0] = p[1] = p[2] = tip;
    bool bFirst = false;
    const int side = PointerSide(a0, a1, &bFirst);
    auto Along = [&](double from, double len, double k, bool bForward) {
        return PDShapeRound(bForward ? from + PDShapeRound(k * len) : from - PDShapeRound(k * len));
    };
    if (side == 0 || side == 2) {
        const int32_t y = side == 0 ? r.top : r.bottom;
        const double from = bFirst ? r.left : r.right;
        p[0] = {Along(from, w, 0.16, bFirst), y};
        p[2] = {Along(from, w, 0.42, bFirst), y};
    } else if (side == 1 || side == 3) {
        const int32_t x = side == 3 ? r.left : r.right;
        const double from = bFirst ? r.top : r.bottom;
        p[0] = {x, Along(from, h, 0.16, bFirst)};
        p[2] = {x, Along(from, h, 0.42, bFirst)};
    }
    return p;
}

void GetAdjCloudCallout(tagPDRect r, uint8_t nAdj, float* pAdj, uint8_t bH, uint8_t bV, tagPDRect* pBubble1,
                        tagPDRect* pBubble2, tagPDRect* pBubble3)
{
    if (!PDShapeHasAdjust("cloud callout", nAdj, pAdj, 2))
        return;
    double a0 = bH ? 1.0 - double(pAdj[0]) : double(pAdj[0]);
    double a1 = bV ? 1.0 - double(pAdj[1]) : double(pAdj[1]);
    // A tip on a centre line, or on the diagonal through the upper right,
    // has no direction to trail the bubbles in: no bubbles.
    if (a0 == 0.5 || a1 == 0.5 || a0 + a1 == 1 || !(a0 == a0) || !(a1 == a1))
        return;
    // Worked out for a tip in the upper left quarter; other tips are
    // mirrored into it and the bubbles mirrored back.
    const bool bRight = a0 > 0.5, bDown = a1 > 0.5;
    if (bRight)
        a0 = 1 - a0;
    if (bDown)
        a1 = 1 - a1;
    const double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    const double k = (1 - 2 * a1) / (1 - 2 * a0);
    const double dTip = std::sqrt(std::pow((0.5 - a0) * w, 2) + std::pow((0.5 - a1) * h, 2));
    const double dCloud = std::sqrt(w * w + h * h) / (2 * (k + 1));
    // A box of no size has no direction to the tip: rounding takes the
    // undefined ratio as 0, so every bubble lies on the box's corner.
    const double q = w * w + k * k * h * h;
    const double c = std::sqrt(w * w / q), s = std::sqrt(k * k * h * h / q);
    const double cx = double(int64_t(w) / 2), cy = double(int64_t(h) / 2);
    const double dist[3] = {(2 * dCloud + dTip) / 3, (dCloud + 2 * dTip) / 3, dTip};
    const float f[3] = {0.17f, 0.11f, 0.06f};
    tagPDRect* out[3] = {pBubble1, pBubble2, pBubble3};
    for (int i = 0; i < 3; ++i) {
        double x = cx - c * dist[i], y = cy - s * dist[i];
        if (bRight)
            x = w - x;
        if (bDown)
            y = h - y;
        const int32_t left = PDShapeRound(r.left + double(PDShapeRound(x - f[i] * w / 2)));
        const int32_t top = PDShapeRound(r.top + double(PDShapeRound(y - f[i] * h / 2)));
        *out[i] = {left, top, PDShapeRound(double(left) + PDShapeRound(f[i] * w)),
                   PDShapeRound(double(top) + PDShapeRound(f[i] * h))};
    }
}

tagPDPoint* GetAdjOvalCallout(tagPDRect, uint8_t, float* pAdj, uint8_t, uint8_t)
{
    if (!pAdj)
        return nullptr;
    // The pointer is never computed; its three points are all zero rather
    // than whatever the heap held.
    return static_cast<tagPDPoint*>(PDAllocMem0(3 * DWORD(sizeof(tagPDPoint))));
}

// Ids 106, 107, 108 and 137 draw nothing: the renderer does not call these.
BOOL WindowsPlayRoundedRectangularCallout(HDC, float, POINT, POINT, SIZE, BOOL, BOOL, tagPDPptFillFormat*,
                                          tagPDPptLineFormat*, tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return 1;
}

BOOL WindowsPlayOvalCallout(HDC, float, POINT, POINT, SIZE, BOOL, BOOL, tagPDPptFillFormat*, tagPDPptLineFormat*,
                            tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return 1;
}

BOOL WindowsPlayCloudCallout(HDC, float, POINT, POINT, SIZE, BOOL, BOOL, tagPDPptFillFormat*, tagPDPptLineFormat*,
                             tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return 1;
}

BOOL WindowsPlayBalloon(HDC, float, POINT, POINT, SIZE, BOOL, BOOL, tagPDPptFillFormat*, tagPDPptLineFormat*,
                        tagPDPptShadowFormat*, tagPDPptThreeDFormat*)
{
    return 1;
}
