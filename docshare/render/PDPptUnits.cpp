// Unit conversions through a device context and the value converters of
// the renderer.
#include "docshare/render/PDPptUnits.h"

#include "docshare/gdi/x11/Mapping.h"
#include "docshare/render/PDPptMath.h"
#include "docshare/model/PDPPTRender.h"

namespace {

// A length is the difference of two converted points, so that the view
// origin drops out.
using PointConversion = BOOL (*)(HDC, POINT*, int);

// Each gives the conversion's result and its value (left as it was when the
// conversion fails).
BOOL Length(HDC hDC, PointConversion convert, int32_t v, bool bHorizontal, LONG* pOut)
{
    // The origin goes through the same conversion as the end of the length. With a mapping of x /
    // 15 + 10, a width of 300 gives 30 - 10 = 20.
    POINT pts[2] = {{0, 0}, {bHorizontal ? v : 0, bHorizontal ? 0 : v}};
    if (!convert(hDC, pts, 2))
        return 0;
    *pOut = bHorizontal ? pts[1].x - pts[0].x : pts[1].y - pts[0].y;
    return 1;
}

LONG Length(HDC hDC, PointConversion convert, int32_t v, bool bHorizontal)
{
    // Starting from the input means that a failed conversion hands the length back unconverted.
    LONG n = v;
    Length(hDC, convert, v, bHorizontal, &n);
    return n;
}

BOOL Size(HDC hDC, PointConversion convert, int32_t cx, int32_t cy, SIZE* pOut)
{
    POINT pts[2] = {{0, 0}, {cx, cy}};
    // The output is written only after success, so a caller may pass its own input as pOut and
    // still have it intact after a failure.
    if (!convert(hDC, pts, 2))
        return 0;
    *pOut = {pts[1].x - pts[0].x, pts[1].y - pts[0].y};
    return 1;
}

SIZE Size(HDC hDC, PointConversion convert, int32_t cx, int32_t cy)
{
    SIZE size = {cx, cy};
    Size(hDC, convert, cx, cy, &size);
    return size;
}

BOOL Rect(HDC hDC, PointConversion convert, RECT* pRect)
{
    // The two corners are converted as they stand; nothing here puts left before right or top
    // before bottom.
    POINT pts[2] = {{pRect->left, pRect->top}, {pRect->right, pRect->bottom}};
    if (!convert(hDC, pts, 2))
        return 0;
    *pRect = {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return 1;
}

RECT Rect(HDC hDC, PointConversion convert, RECT rc)
{
    Rect(hDC, convert, &rc);
    return rc;
}

}  // namespace

BOOL PDPointsLPtoDP(HDC hDC, POINT* lpPoints, int nCount)
{
    return lpPoints ? SIGNEDLPtoDP(hDC, lpPoints, nCount) : 1;
}

BOOL PDPointsLPtoDP(HDC hDC, const tagPDPoint* lpPoints, int nCount, POINT* lpPoints32)
{
    if (!lpPoints || !lpPoints32)
        return 1;
    // The conversion works in place on 32-bit points, so the input is widened into the caller's
    // buffer first. That buffer needs room for nCount points, and after a failure it holds the
    // widened values.
    for (int i = 0; i < nCount; ++i)
        lpPoints32[i] = {lpPoints[i].x, lpPoints[i].y};
    return SIGNEDLPtoDP(hDC, lpPoints32, nCount);
}

BOOL PDPoints16LPtoDP(HDC hDC, const tagPDPoint16* lpPoints, int nCount, POINT* lpPoints32)
{
    if (!lpPoints || !lpPoints32)
        return 1;
    for (int i = 0; i < nCount; ++i)
        lpPoints32[i] = {lpPoints[i].x, lpPoints[i].y};
    return SIGNEDLPtoDP(hDC, lpPoints32, nCount);
}

BOOL PDRectLPtoDP(HDC hDC, RECT* lpRect)
{
    return lpRect ? Rect(hDC, SIGNEDLPtoDP, lpRect) : 1;
}

RECT PDRect16LPtoDP(HDC hDC, const tagPDRect16* lpRect)
{
    // The rectangle is read without a null test, unlike in the RECT* form, so lpRect must point to
    // one.
    return Rect(hDC, SIGNEDLPtoDP, {lpRect->left, lpRect->top, lpRect->right, lpRect->bottom});
}

LONG PDWidth16LPtoDP(HDC hDC, const int16_t* lpWidth)
{
    return Length(hDC, SIGNEDLPtoDP, *lpWidth, true);
}

LONG PDHeight16LPtoDP(HDC hDC, const int16_t* lpHeight)
{
    return Length(hDC, SIGNEDLPtoDP, *lpHeight, false);
}

LONG PDLow16WidthLPtoDP(HDC hDC, int32_t nWidth)
{
    // 70000 (0x11170) leaves 0x1170 = 4464, and 40000 (0x9C40) leaves -25536. The mask is applied
    // to the unsigned value so that a negative width keeps its low bits too.
    const int16_t w = int16_t(uint16_t(uint32_t(nWidth) & 0xFFFF));
    return PDWidth16LPtoDP(hDC, &w);
}

BOOL PDWidthLPtoDP(HDC hDC, LONG* lpWidth)
{
    // The length goes in by value and comes back through the same pointer, which keeps its old
    // value when LPtoDP fails.
    return lpWidth ? Length(hDC, LPtoDP, *lpWidth, true, lpWidth) : 1;
}

BOOL PDHeightLPtoDP(HDC hDC, LONG* lpHeight)
{
    return lpHeight ? Length(hDC, LPtoDP, *lpHeight, false, lpHeight) : 1;
}

BOOL PDSizeLPtoDP(HDC hDC, SIZE* lpSize)
{
    return lpSize ? Size(hDC, LPtoDP, lpSize->cx, lpSize->cy, lpSize) : 1;
}

SIZE PDSizeLPtoDP(HDC hDC, const tagPDSize* lpSize)
{
    return IPDPPT::PDSizeLPtoDP(hDC, lpSize);
}

SIZE PDSize16LPtoDP(HDC hDC, const tagPDSize16* lpSize)
{
    return IPDPPT::PDSize16LPtoDP(hDC, lpSize);
}

BOOL PDPointsDPtoLP(HDC hDC, POINT* lpPoints, int nCount)
{
    return lpPoints ? DPtoLP(hDC, lpPoints, nCount) : 1;
}

BOOL PDPoints16DPtoLP(HDC hDC, const tagPDPoint* lpPoints, int nCount, POINT* lpPoints32)
{
    if (!lpPoints || !lpPoints32)
        return 1;
    for (int i = 0; i < nCount; ++i)
        lpPoints32[i] = {lpPoints[i].x, lpPoints[i].y};
    return DPtoLP(hDC, lpPoints32, nCount);
}

BOOL PDRectDPtoLP(HDC hDC, RECT* lpRect)
{
    return lpRect ? Rect(hDC, DPtoLP, lpRect) : 1;
}

RECT PDRect16DPtoLP(HDC hDC, const tagPDRect16* lpRect)
{
    return Rect(hDC, DPtoLP, {lpRect->left, lpRect->top, lpRect->right, lpRect->bottom});
}

LONG PDWidth16DPtoLP(HDC hDC, const int16_t* lpWidth)
{
    // A failed conversion returns the pixel width itself; the height form below returns 0 instead.
    return Length(hDC, DPtoLP, *lpWidth, true);
}

LONG PDHeight16DPtoLP(HDC hDC, const int16_t* lpHeight)
{
    // The BOOL form of Length is used here so that a failure can be told apart and turned into 0.
    LONG n = 0;
    return Length(hDC, DPtoLP, *lpHeight, false, &n) ? n : 0;
}

BOOL PDWidthDPtoLP(HDC hDC, LONG* lpWidth)
{
    return lpWidth ? Length(hDC, DPtoLP, *lpWidth, true, lpWidth) : 1;
}

BOOL PDHeightDPtoLP(HDC hDC, LONG* lpHeight)
{
    return lpHeight ? Length(hDC, DPtoLP, *lpHeight, false, lpHeight) : 1;
}

BOOL PDSizeDPtoLP(HDC hDC, SIZE* lpSize)
{
    return lpSize ? Size(hDC, DPtoLP, lpSize->cx, lpSize->cy, lpSize) : 1;
}

SIZE PDSizeDPtoLP(HDC hDC, const tagPDSize* lpSize)
{
    return Size(hDC, DPtoLP, lpSize->width, lpSize->height);
}

float ConvertPDRotationToWindowsRotation(int16_t nRotation)
{
    // The product is formed in double and rounded once: 900, a right angle, gives about 1.570797.
    return nRotation == 0 ? 0.0f : float(double(nRotation) * 0.00174533);
}

uint32_t ConvertPDColorToWindowsColor(tagPDColor pdColor)
{
    // Red 255, green 128 and blue 0 give 0x0080FF.
    return uint32_t(pdColor.red) | (uint32_t(pdColor.green) << 8) | (uint32_t(pdColor.blue) << 16);
}

float ConvertPDBrightlessToWindowsBrightless(uint8_t nBrightless)
{
    return float(nBrightless) / 100.0f;
}

float ConvertPDContrastToWindowsContrast(uint8_t nContrast)
{
    return float(nContrast) / 100.0f;
}

float ConvertPDTransparencyToWindowsTransparency(uint8_t nTransparency)
{
    return float(nTransparency) / 100.0f;
}

float ConvertPDBulletSizeToWindowsBulletSize(uint8_t nBulletSize)
{
    return float(nBulletSize);
}

float ConvertPDAngleToWindowsAngle(uint16_t nAngle)
{
    return float(nAngle);
}

float PDPercentToPPTPercent(int32_t nPercent)
{
    return float(nPercent) / 100.0f;
}

float ConvertPDAdjustmentToPPTAdjustment(int32_t nAdjust)
{
    // 5000000 gives 0.5. The division is done in double because a float cannot hold every integer
    // above 2^24.
    return float(double(nAdjust) / 10000000.0);
}

void DMatrixPoints(POINT* pPoint, LONG nPointNum, const tagDMatrix* pDMatrix)
{
    if (!pPoint || !pDMatrix || nPointNum < 1)
        return;
    const tagDMatrix& m = *pDMatrix;
    for (LONG i = 0; i < nPointNum; ++i) {
        POINT& p = pPoint[i];
        // The offset is truncated before the scaling, and the centre is taken in the moved
        // coordinates. With x = 10, xo = 2.7, xs = 2 and xc = 5, x becomes 12, then 2 x 7 + 5 +
        // 0.5 = 19.5, so 19.
        p.x = PDPptTrunc(double(p.x) + m.xo);
        p.y = PDPptTrunc(double(p.y) + m.yo);
        // A factor of 1 must skip the step, not run through it: the added 0.5 would turn -3 into
        // -2.5 and then -2.
        if (m.xs != 1.0)
            p.x = PDPptTrunc(m.xs * (double(p.x) - m.xc) + m.xc + 0.5);
        if (m.ys != 1.0)
            p.y = PDPptTrunc(m.ys * (double(p.y) - m.yc) + m.yc + 0.5);
    }
}

tagPDPptVideo RenderPDVideoID(uint32_t, CPDDocument*)
{
    // The empty braces zero every field, so the stream pointer is null and the size 0.
    return {};
}

tagPDPptSound RenderPDSoundID(uint32_t, CPDDocument*)
{
    return {};
}

tagPDPptFont RenderPDFontID(uint32_t, CPDDocument*)
{
    return {};
}
