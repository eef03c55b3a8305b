// Coordinate mapping between twips and device pixels.
#include "docshare/gdi/x11/Mapping.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PDDrawApp.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kMmPerInch = 25.4;

// Pixels and millimetres of the default screen; a missing display or a
// screen without a size counts as 96 dots per inch.
void ScreenSize(double& w, double& wmm, double& h, double& hmm)
{
    w = h = 96.0;
    wmm = hmm = kMmPerInch;
    if (!g_pDvDisplay)
        return;
    const int screen = DefaultScreen(g_pDvDisplay);
    const int pw = DisplayWidth(g_pDvDisplay, screen), pwmm = DisplayWidthMM(g_pDvDisplay, screen);
    const int ph = DisplayHeight(g_pDvDisplay, screen), phmm = DisplayHeightMM(g_pDvDisplay, screen);
    if (pw > 0 && pwmm > 0) {
        w = pw;
        wmm = pwmm;
    }
    if (ph > 0 && phmm > 0) {
        h = ph;
        hmm = phmm;
    }
}

struct View {
    double zoomX = 1.0;
    double zoomY = 1.0;
    int x = 0;
    int y = 0;
};

View ViewOf(HDC hDC)
{
    View v;
    if (CGraphicContext* pGC = DvGetGraphicContext(hDC)) {
        v.zoomX = pGC->m_viewzoomXFactor;
        v.zoomY = pGC->m_viewzoomYFactor;
        v.x = pGC->m_nViewX;
        v.y = pGC->m_nViewY;
    }
    return v;
}

// Toward zero, held to the range of int: coordinates of outside data near
// 2^31 (or a tiny zoom) do not wrap or overflow.
int SaturatedInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int(v);
}

// Half away from zero, then toward zero.
int RoundHalfAway(double v)
{
    return SaturatedInt(v >= 0 ? v + 0.5 : v - 0.5);
}

double PixelsPerTwipX()
{
    double w, wmm, h, hmm;
    ScreenSize(w, wmm, h, hmm);
    return w * kMmPerInch / (wmm * kTwipsPerInch);
}

double PixelsPerTwipY()
{
    double w, wmm, h, hmm;
    ScreenSize(w, wmm, h, hmm);
    return h * kMmPerInch / (hmm * kTwipsPerInch);
}

double TwipsPerPixelX()
{
    double w, wmm, h, hmm;
    ScreenSize(w, wmm, h, hmm);
    return wmm * kTwipsPerInch / (w * kMmPerInch);
}

double TwipsPerPixelY()
{
    double w, wmm, h, hmm;
    ScreenSize(w, wmm, h, hmm);
    return hmm * kTwipsPerInch / (h * kMmPerInch);
}

bool ConvertsLogical(HDC hDC, int n)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return n >= 1 && !(pGC && pGC->m_dwMapMode == 1);
}

}  // namespace

float SIGNEDTWIPToX(int x, HDC hDC)
{
    const View view = ViewOf(hDC);
    const float v = float(PDActiveDocZoom(hDC) * (double(x) * PixelsPerTwipX()) * view.zoomX + view.x);
    return v >= 0 ? v + 0.5f : v - 0.5f;
}

float SIGNEDTWIPToY(int y, HDC hDC)
{
    const View view = ViewOf(hDC);
    const float v = float(PDActiveDocZoom(hDC) * (double(y) * PixelsPerTwipY()) * view.zoomY + view.y);
    return float(RoundHalfAway(v));
}

int SIGNEDXToTWIP(int x, HDC hDC)
{
    const View view = ViewOf(hDC);
    const float v = float(double(x) * TwipsPerPixelX() / PDActiveDocZoom(hDC) / view.zoomX - view.x);
    return RoundHalfAway(v);
}

int SIGNEDYToTWIP(int y, HDC hDC)
{
    const View view = ViewOf(hDC);
    const float v = float(double(y) * TwipsPerPixelY() / PDActiveDocZoom(hDC) / view.zoomY - view.y);
    return RoundHalfAway(v);
}

int TWIPX(int x, HDC hDC)
{
    return SaturatedInt(std::fabs(double(x)) * PixelsPerTwipX() * PDActiveDocZoom(hDC) + 0.5);
}

int TWIPY(int y, HDC hDC)
{
    return SaturatedInt(std::fabs(double(y)) * PixelsPerTwipY() * PDActiveDocZoom(hDC) + 0.5);
}

int TWIPToX(int x, HDC hDC)
{
    const View view = ViewOf(hDC);
    return SaturatedInt(std::trunc(std::fabs(double(x)) * PixelsPerTwipX() * PDActiveDocZoom(hDC) * view.zoomX + 0.5) +
                        double(view.x));
}

int TWIPToY(int y, HDC hDC)
{
    const View view = ViewOf(hDC);
    return SaturatedInt(std::trunc(std::fabs(double(y)) * PixelsPerTwipY() * PDActiveDocZoom(hDC) * view.zoomY + 0.5) +
                        double(view.y));
}

int XToTWIP(HDC hDC, int x)
{
    const View view = ViewOf(hDC);
    return SaturatedInt(std::trunc(std::fabs(double(x)) * TwipsPerPixelX() / PDActiveDocZoom(hDC) / view.zoomX + 0.5) -
                        double(view.x));
}

int YToTWIP(HDC hDC, int y)
{
    const View view = ViewOf(hDC);
    return SaturatedInt(std::trunc(std::fabs(double(y)) * TwipsPerPixelY() / PDActiveDocZoom(hDC) / view.zoomY + 0.5) -
                        double(view.y));
}

BOOL SIGNEDLPtoDP(HDC hDC, POINT* pts, int n)
{
    if (!pts || !ConvertsLogical(hDC, n))
        return 1;
    for (int i = 0; i < n; ++i) {
        pts[i].x = int32_t(SIGNEDTWIPToX(pts[i].x, hDC));
        pts[i].y = int32_t(SIGNEDTWIPToY(pts[i].y, hDC));
    }
    return 1;
}

BOOL LPtoDP(HDC hDC, POINT* pts, int n)
{
    if (!pts || !ConvertsLogical(hDC, n))
        return 1;
    for (int i = 0; i < n; ++i) {
        pts[i].x = TWIPToX(pts[i].x, hDC);
        pts[i].y = TWIPToY(pts[i].y, hDC);
    }
    return 1;
}

BOOL DPtoLP(HDC hDC, POINT* pts, int n)
{
    for (int i = 0; pts && i < n; ++i) {
        pts[i].x = XToTWIP(hDC, pts[i].x);
        pts[i].y = YToTWIP(hDC, pts[i].y);
    }
    return 1;
}

tagTSPoint16* PDPointsToXPoints(HDC hDC, const tagPDPoint* pts, int n, int flags)
{
    if (!pts || n <= 0)
        return nullptr;
    tagTSPoint16* out = new (std::nothrow) tagTSPoint16[size_t(n)]();
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        if (flags) {
            out[i].x = int16_t(int32_t(SIGNEDTWIPToX(pts[i].x, hDC)));
            out[i].y = int16_t(int32_t(SIGNEDTWIPToY(pts[i].y, hDC)));
        } else {
            out[i].x = int16_t(TWIPToX(pts[i].x, hDC));
            out[i].y = int16_t(TWIPToY(pts[i].y, hDC));
        }
    }
    return out;
}

tagTSPoint16* PDPointsToXPoints16(const tagPDPoint* pts, int n)
{
    if (!pts || n <= 0)
        return nullptr;
    tagTSPoint16* out = new (std::nothrow) tagTSPoint16[size_t(n)]();
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i)
        out[i] = {int16_t(pts[i].x), int16_t(pts[i].y)};
    return out;
}

DWORD SetMapMode(HDC hDC, ULONG mode)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC)
        return 0;
    const DWORD old = pGC->m_dwMapMode;
    pGC->SetMapMode(mode);
    return old;
}

DWORD GetMapMode(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return pGC ? pGC->GetMapMode() : 0;
}

tagPDPoint16 PDGetCurrentXWindowRefCoordinate(const IPDDrawApp* pApp)
{
    long x = 0, y = 0;
    if (!pApp || !pApp->GetWbViewOrg(x, y))
        return {0, 0};
    return {int16_t(x), int16_t(y)};
}

void AdjustPointData(POINT* pts, int n)
{
    for (int i = 0; pts && i < n; ++i) {
        pts[i].x = std::abs(pts[i].x);
        pts[i].y = std::abs(pts[i].y);
    }
}
