// The wave (103) and the double wave (104): one closed outline of a
// sampled sine along the top and the same curve, shifted down and
// sideways, run backwards along the bottom.
#include "docshare/shapes/PDShapeWave.h"

#include "docshare/shapes/PDShapeFrame.h"
#include "docshare/shapes/PDShapeOutline.h"

#include "docshare/render/PDPptFill.h"
#include "docshare/render/PDPptShadow.h"
#include "docshare/render/PDPptStroke.h"

#include <cstdint>
#include <cstdlib>

// Traces a wave as one closed outline and paints it. PDWaveOutline samples a sine for the top
// edge, then walks the same points backwards with a shift to form the bottom edge; it leaves the
// list empty whenever it returns false. PlayWave mirrors that outline once and uses it for shadow,
// fill and line alike. The two public painters check for two adjust values first, which the
// outline code reads unchecked, and differ in the span they pass: 360 degrees for one period, 720
// for two.
bool PDWaveOutline(double fSpan, POINT pos, SIZE sz, const float* pAdj, std::vector<POINT>& out)
{
    out.clear();
    if (!pAdj)
        return false;
    const double a0 = pAdj[0], a1 = pAdj[1];
    // D is the sideways shift of the bottom edge and A the height of the swing. A 200 x 100 box
    // with a0 = 0.1 and a1 = 0.6 gives D = 40 and A = 10.
    const int64_t D = PDShapeRound(2 * (a1 - 0.5) * sz.cx), A = PDShapeRound(double(sz.cy) * a0);
    // The top curve swings about a line A below the box's top, and this puts the bottom curve's
    // line A above its bottom, so both swings stay inside the box.
    const int64_t down = int64_t(sz.cy) - 2 * A;
    const int64_t y = int64_t(pos.y) + A;
    // The top curve is shortened by the shift so that both edges fit the width. At a width of 200,
    // D = 40 puts the top at 0 to 160 and the bottom at 40 to 200; D = -40 swaps the two.
    const int64_t x0 = a1 <= 0.5 ? int64_t(pos.x) - D : pos.x;
    const int64_t x1 = a1 <= 0.5 ? int64_t(pos.x) + sz.cx : int64_t(pos.x) + sz.cx - D;
    // A curve of no width (the shift as wide as the box) has no outline;
    // so has one that would leave 32 bits.
    const int64_t n = x1 > x0 ? x1 - x0 : x0 - x1;
    if (n == 0 || x0 < INT32_MIN || x0 + n > INT32_MAX || y < INT32_MIN || y > INT32_MAX || A < INT32_MIN ||
        A > INT32_MAX || y + down < INT32_MIN || y + down + A > INT32_MAX || x0 + D < INT32_MIN ||
        x0 + n + D > INT32_MAX)
        return false;
    const GemSin sine = {int32_t(A), 0.0, fSpan, {int32_t(x0), int32_t(y)}, {int32_t(x1), int32_t(y)}, 1};
    GemIntPoint* p = nullptr;
    int count = 0;
    const bool bMade = SinToFloatPolyline(&sine, &p, &count, 0);
    // The points are handed to their holder before the result is tested, so the early return below
    // is covered as well.
    const PDShapeHeldPoints held(p);
    if (!bMade || !p || count <= 0)
        return false;
    out.reserve(size_t(2 * count + 1));
    for (int i = 0; i < count; ++i)
        out.push_back({p[i].x, p[i].y});
    // Running backwards joins the right ends of the two edges; in forward order the outline would
    // cross itself.
    for (int i = count; i-- > 0;)
        out.push_back({int32_t(p[i].x + D), int32_t(p[i].y + down)});
    // Repeating the first point closes the outline for the polyline stroke. Three samples give
    // seven points.
    out.push_back(out[0]);
    return true;
}

namespace {

BOOL PlayWave(double fSpan, HDC hDC, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
              tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow)
{
    std::vector<POINT> pts;
    if (!PDWaveOutline(fSpan, pos, sz, pAdj, pts))
        return 0;
    // The flips are applied once, before the first use, because all three drawing calls share
    // these points. The shadow comes first so that the fill covers it.
    PDShapeMirrorAbout(pts, c, bH, bV);
    const DWORD n = DWORD(pts.size());
    if (PDShapeLegacyShadow(pShadow))
        ShadowWindowsPolygon(hDC, pts.data(), n, pos, sz, pFill, pLine, pShadow, fRotation, &c);
    if (!PDShapeNoFill(pFill))
        FillWindowsPolygon(hDC, pts.data(), n, pos, sz, pFill, fRotation, &c, uint8_t(bH ? 1 : 0),
                           uint8_t(bV ? 1 : 0));
    if (!PDShapeNoLine(pLine))
        StrokeWindowsPolyline(hDC, pts.data(), n, pLine, fRotation, &c);
    return 1;
}

}  // namespace

BOOL WindowsPlayWave(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH, BOOL bV,
                     tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine, tagPDPptShadowFormat* pShadow,
                     tagPDPptThreeDFormat*)
{
    if (!PDShapeHasAdjust("wave", nAdj, pAdj, 2))
        return 0;
    return PDShapeZeroWithoutMemory(
        [&] { return PlayWave(360.0, hDC, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow); });
}

BOOL WindowsPlayDoubleWave(HDC hDC, BYTE nAdj, float* pAdj, float fRotation, POINT c, POINT pos, SIZE sz, BOOL bH,
                           BOOL bV, tagPDPptFillFormat* pFill, tagPDPptLineFormat* pLine,
                           tagPDPptShadowFormat* pShadow, tagPDPptThreeDFormat*)
{
    if (!PDShapeHasAdjust("double wave", nAdj, pAdj, 2))
        return 0;
    return PDShapeZeroWithoutMemory(
        [&] { return PlayWave(720.0, hDC, pAdj, fRotation, c, pos, sz, bH, bV, pFill, pLine, pShadow); });
}
