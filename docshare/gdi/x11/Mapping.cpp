// Coordinate mapping between twips and device pixels.
#include "docshare/gdi/x11/Mapping.h"

#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/PDDrawApp.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Converts coordinates using the default screen's physical size, the document zoom, and a view's
// zoom and origin. Internal helpers do the arithmetic, and the public functions choose their
// inputs: an HDC brings PDActiveDocZoom and its context's view, an application pointer brings
// PDAppDocZoom and a neutral view. The SIGNED family keeps the sign and rounds half away from
// zero, while the plain one works on magnitudes. Point-list functions apply these point by point,
// and the two LPtoDP variants leave points alone in map mode 1.
constexpr double kTwipsPerInch = 1440.0;
constexpr double kMmPerInch = 25.4;

// Pixels and millimetres of the default screen; a missing display or a
// screen without a size counts as 96 dots per inch.
void ScreenSize(double& w, double& wmm, double& h, double& hmm)
{
    // 96 pixels over 25.4 mm is one inch at 96 dots, so the fallback goes through the same
    // formulas as a real screen.
    w = h = 96.0;
    wmm = hmm = kMmPerInch;
    if (!g_pDvDisplay)
        return;
    const int screen = DefaultScreen(g_pDvDisplay);
    const int pw = DisplayWidth(g_pDvDisplay, screen), pwmm = DisplayWidthMM(g_pDvDisplay, screen);
    const int ph = DisplayHeight(g_pDvDisplay, screen), phmm = DisplayHeightMM(g_pDvDisplay, screen);
    // Each axis falls back on its own: a screen that reports a width but no height in millimetres
    // keeps its real horizontal density and uses 96 dots per inch vertically.
    if (pw > 0 && pwmm > 0) {
        w = pw;
        wmm = pwmm;
    }
    if (ph > 0 && phmm > 0) {
        h = ph;
        hmm = phmm;
    }
}

// The defaults are neutral, zoom 1 and origin 0. The application overloads pass View{} to get the
// document zoom alone.
struct View {
    double zoomX = 1.0;
    double zoomY = 1.0;
    int x = 0;
    int y = 0;
};

// An HDC without a context gives the neutral view, so conversion still works, unshifted.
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
    // True only for NaN, which would pass both range tests below and make the cast undefined.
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
    // 2.5 gives 3 and -2.5 gives -3, so a shape and its mirror image round alike.
    return SaturatedInt(v >= 0 ? v + 0.5 : v - 0.5);
}

// At 96 dots per inch this is 96 * 25.4 / (25.4 * 1440) = 1/15, so 15 twips make one pixel.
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

// Only a context known to be in map mode 1 turns conversion off; an unknown HDC still converts.
bool ConvertsLogical(HDC hDC, int n)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    return n >= 1 && !(pGC && pGC->m_dwMapMode == 1);
}

}  // namespace

namespace {

// The conversions by the zoom of the shown document and a view.
float SignedTwipToX(int x, double zoom, const View& view)
{
    const float v = float(zoom * (double(x) * PixelsPerTwipX()) * view.zoomX + view.x);
    return v >= 0 ? v + 0.5f : v - 0.5f;
}

// Unlike the X version, the result is already a whole number: -100 twips at 96 dots per inch is
// -6.67 and returns -7. Truncating it afterwards changes nothing.
float SignedTwipToY(int y, double zoom, const View& view)
{
    const float v = float(zoom * (double(y) * PixelsPerTwipY()) * view.zoomY + view.y);
    return float(RoundHalfAway(v));
}

// A zoom of 0 yields an infinity, or NaN for x = 0; SaturatedInt turns these into an int limit or
// 0.
int SignedXToTwip(int x, double zoom, const View& view)
{
    const float v = float(double(x) * TwipsPerPixelX() / zoom / view.zoomX - view.x);
    return RoundHalfAway(v);
}

int SignedYToTwip(int y, double zoom, const View& view)
{
    const float v = float(double(y) * TwipsPerPixelY() / zoom / view.zoomY - view.y);
    return RoundHalfAway(v);
}

// A length, so neither the view's zoom nor its origin takes part and the sign is dropped: -300
// twips at 96 dots per inch and zoom 1 is 20.
int TwipLengthX(int x, double zoom)
{
    return SaturatedInt(std::fabs(double(x)) * PixelsPerTwipX() * zoom + 0.5);
}

int TwipLengthY(int y, double zoom)
{
    return SaturatedInt(std::fabs(double(y)) * PixelsPerTwipY() * zoom + 0.5);
}

int TwipToX(int x, double zoom, const View& view)
{
    // The scaled part is truncated before the origin is added. With 300 twips and origin -30, 20.5
    // becomes 20 and the result is -10; truncating the sum -9.5 instead would give -9. The sum is
    // formed in double, so it saturates rather than overflows.
    return SaturatedInt(std::trunc(std::fabs(double(x)) * PixelsPerTwipX() * zoom * view.zoomX + 0.5) +
                        double(view.x));
}

int TwipToY(int y, double zoom, const View& view)
{
    return SaturatedInt(std::trunc(std::fabs(double(y)) * PixelsPerTwipY() * zoom * view.zoomY + 0.5) +
                        double(view.y));
}

int XToTwip(int x, double zoom, const View& view)
{
    return SaturatedInt(std::trunc(std::fabs(double(x)) * TwipsPerPixelX() / zoom / view.zoomX + 0.5) -
                        double(view.x));
}

int YToTwip(int y, double zoom, const View& view)
{
    return SaturatedInt(std::trunc(std::fabs(double(y)) * TwipsPerPixelY() / zoom / view.zoomY + 0.5) -
                        double(view.y));
}

}  // namespace

// Truncates and saturates without scaling; it is the last step after SIGNEDTWIPToX has added its
// half.
int32_t SIGNEDTWIPToInt(float v)
{
    return SaturatedInt(double(v));
}

float SIGNEDTWIPToX(int x, HDC hDC)
{
    return SignedTwipToX(x, PDActiveDocZoom(hDC), ViewOf(hDC));
}

float SIGNEDTWIPToY(int y, HDC hDC)
{
    return SignedTwipToY(y, PDActiveDocZoom(hDC), ViewOf(hDC));
}

int SIGNEDXToTWIP(int x, HDC hDC)
{
    return SignedXToTwip(x, PDActiveDocZoom(hDC), ViewOf(hDC));
}

int SIGNEDYToTWIP(int y, HDC hDC)
{
    return SignedYToTwip(y, PDActiveDocZoom(hDC), ViewOf(hDC));
}

int TWIPX(int x, HDC hDC)
{
    return TwipLengthX(x, PDActiveDocZoom(hDC));
}

int TWIPY(int y, HDC hDC)
{
    return TwipLengthY(y, PDActiveDocZoom(hDC));
}

int TWIPToX(int x, HDC hDC)
{
    return TwipToX(x, PDActiveDocZoom(hDC), ViewOf(hDC));
}

int TWIPToY(int y, HDC hDC)
{
    return TwipToY(y, PDActiveDocZoom(hDC), ViewOf(hDC));
}

int XToTWIP(HDC hDC, int x)
{
    return XToTwip(x, PDActiveDocZoom(hDC), ViewOf(hDC));
}

int YToTWIP(HDC hDC, int y)
{
    return YToTwip(y, PDActiveDocZoom(hDC), ViewOf(hDC));
}

// From here on the overloads take an application instead of an HDC. With no context there is no
// view zoom or origin, so results are relative to the document.
float SIGNEDTWIPToX(int x, const IPDDrawApp* pApp)
{
    return SignedTwipToX(x, PDAppDocZoom(pApp), View{});
}

float SIGNEDTWIPToY(int y, const IPDDrawApp* pApp)
{
    return SignedTwipToY(y, PDAppDocZoom(pApp), View{});
}

int SIGNEDXToTWIP(int x, const IPDDrawApp* pApp)
{
    return SignedXToTwip(x, PDAppDocZoom(pApp), View{});
}

int SIGNEDYToTWIP(int y, const IPDDrawApp* pApp)
{
    return SignedYToTwip(y, PDAppDocZoom(pApp), View{});
}

int TWIPX(int x, const IPDDrawApp* pApp)
{
    return TwipLengthX(x, PDAppDocZoom(pApp));
}

int TWIPY(int y, const IPDDrawApp* pApp)
{
    return TwipLengthY(y, PDAppDocZoom(pApp));
}

int TWIPToX(int x, const IPDDrawApp* pApp)
{
    return TwipToX(x, PDAppDocZoom(pApp), View{});
}

int TWIPToY(int y, const IPDDrawApp* pApp)
{
    return TwipToY(y, PDAppDocZoom(pApp), View{});
}

int XToTWIP(const IPDDrawApp* pApp, int x)
{
    return XToTwip(x, PDAppDocZoom(pApp), View{});
}

int YToTWIP(const IPDDrawApp* pApp, int y)
{
    return YToTwip(y, PDAppDocZoom(pApp), View{});
}

// Converts in place and keeps signs, so points left of or above the origin stay there. Null
// points, n below 1 and map mode 1 return 1 with nothing changed.
BOOL SIGNEDLPtoDP(HDC hDC, POINT* pts, int n)
{
    if (!pts || !ConvertsLogical(hDC, n))
        return 1;
    for (int i = 0; i < n; ++i) {
        pts[i].x = SIGNEDTWIPToInt(SIGNEDTWIPToX(pts[i].x, hDC));
        pts[i].y = SIGNEDTWIPToInt(SIGNEDTWIPToY(pts[i].y, hDC));
    }
    return 1;
}

// Goes through the magnitude functions: with a neutral view, zoom 1 and 96 dots per inch, x = -300
// becomes 20, where SIGNEDLPtoDP gives -20.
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

// Nonzero flags choose the signed conversion, zero the magnitude one. The caller owns the array
// and frees it with delete[]. For n = 0 the result is an empty but non-null array, so null means
// bad arguments or no memory.
tagTSPoint16* PDPointsToXPoints(HDC hDC, const tagPDPoint* pts, int n, int flags)
{
    if (n < 0 || (!pts && n > 0))
        return nullptr;
    tagTSPoint16* out = new (std::nothrow) tagTSPoint16[size_t(n)]();
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        if (flags) {
            out[i].x = int16_t(SIGNEDTWIPToInt(SIGNEDTWIPToX(pts[i].x, hDC)));
            out[i].y = int16_t(SIGNEDTWIPToInt(SIGNEDTWIPToY(pts[i].y, hDC)));
        } else {
            out[i].x = int16_t(TWIPToX(pts[i].x, hDC));
            out[i].y = int16_t(TWIPToY(pts[i].y, hDC));
        }
    }
    return out;
}

// Copies coordinates that are already in pixels, with no scaling or view. Ownership and null
// results are as in PDPointsToXPoints.
tagTSPoint16* PDPointsToXPoints16(const tagPDPoint* pts, int n)
{
    if (n < 0 || (!pts && n > 0))
        return nullptr;
    tagTSPoint16* out = new (std::nothrow) tagTSPoint16[size_t(n)]();
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i)
        out[i] = {int16_t(pts[i].x), int16_t(pts[i].y)};
    return out;
}

// Returns the previous mode so the caller can put it back; 0 means the HDC names no context.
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

// Gives the origin of the application's whiteboard view, or {0, 0} when there is no application or
// it reports none.
tagPDPoint16 PDGetCurrentXWindowRefCoordinate(const IPDDrawApp* pApp)
{
    long x = 0, y = 0;
    if (!pApp || !pApp->GetWbViewOrg(x, y))
        return {0, 0};
    return {int16_t(x), int16_t(y)};
}

tagPDPoint16 PDGetCurrentXWindowRefCoordinate()
{
    // A module application that is not an IPDDrawApp casts to null, which the overload answers
    // with {0, 0}.
    return PDGetCurrentXWindowRefCoordinate(dynamic_cast<const IPDDrawApp*>(PDGlobal::GetApp()));
}

// Replaces each coordinate by its magnitude in place, so (-3, 4) becomes (3, 4); a null list is
// left alone.
void AdjustPointData(POINT* pts, int n)
{
    for (int i = 0; pts && i < n; ++i) {
        pts[i].x = std::abs(pts[i].x);
        pts[i].y = std::abs(pts[i].y);
    }
}
