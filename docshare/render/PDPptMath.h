// Helpers every part of the renderer shares: saturating conversions of
// floating-point results to 32-bit device geometry (hostile records must
// not make a conversion overflow), the geometry library's records over GDI
// points, owners of its C-heap arrays, and the X output of a context.
#pragma once

#include "docshare/common/image/gembase.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/gdiplus/PDGdipLib.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDApp.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

static_assert(sizeof(GemIntPoint) == sizeof(POINT), "geometry points are GDI points");
static_assert(sizeof(GemIntSize) == sizeof(SIZE), "geometry sizes are GDI sizes");

// Toward zero, held to 32 bits; NaN gives 0.
inline int32_t PDPptTrunc(double v)
{
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    return int32_t(v);
}

// Half away from zero, held to 32 bits.
inline int32_t PDPptRound(double v)
{
    return GemRound(v);
}

// Points far beyond any drawable (X takes 16-bit coordinates) are held
// where the stroke arithmetic downstream stays within 32 bits.
inline POINT PDPptHeld(POINT p)
{
    constexpr int32_t kLimit = 1 << 24;
    auto hold = [](int32_t v) { return v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v); };
    return {hold(p.x), hold(p.y)};
}

inline GemIntPoint* PDGem(POINT* p)
{
    return reinterpret_cast<GemIntPoint*>(p);
}

inline const GemIntPoint* PDGem(const POINT* p)
{
    return reinterpret_cast<const GemIntPoint*>(p);
}

inline POINT* PDPoints(GemIntPoint* p)
{
    return reinterpret_cast<POINT*>(p);
}

// An arc, pie or chord of the ellipse in the rectangle between two points.
inline GemIntArc8 PDPptArc(const RECT& r, POINT a, POINT b, bool bClockwise)
{
    return {r.left, r.top, r.right, r.bottom, a.x, a.y, b.x, b.y, uint8_t(bClockwise ? 1 : 0)};
}

// Owners of the geometry library's arrays (freed with free).
struct PDPptFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using PDPptOwned = std::unique_ptr<T, PDPptFree>;

// A region handle destroyed on the way out.
struct PDPptRgn {
    explicit PDPptRgn(ULONG handle = 0) : h(handle) {}
    ~PDPptRgn()
    {
        if (h)
            DeleteObject(h);
    }
    PDPptRgn(const PDPptRgn&) = delete;
    PDPptRgn& operator=(const PDPptRgn&) = delete;
    ULONG h;
};

// A context compatible with another, with a w x h bitmap of its own
// selected; both released with the object. Ok() false when either could
// not be made.
class PDPptWorkDC {
public:
    PDPptWorkDC(HDC hdc, int32_t w, int32_t h)
    {
        m_hDC = CreateCompatibleDC(hdc);
        if (m_hDC)
            m_hBitmap = CreateCompatibleBitmap(hdc, w, h);
        if (m_hBitmap)
            m_hOld = SelectObject(m_hDC, m_hBitmap);
    }
    ~PDPptWorkDC()
    {
        if (m_hBitmap) {
            SelectObject(m_hDC, m_hOld);
            DeleteObject(m_hBitmap);
        }
        if (m_hDC)
            DeleteDC(m_hDC);
    }
    PDPptWorkDC(const PDPptWorkDC&) = delete;
    PDPptWorkDC& operator=(const PDPptWorkDC&) = delete;
    bool Ok() const { return m_hBitmap != 0; }
    HDC m_hDC = 0;

private:
    ULONG m_hBitmap = 0;
    ULONG m_hOld = 0;
};

// Whether the module's viewer application holds a loaded drawing library.
inline bool PDPptGdipLoaded()
{
    IPDApp* pApp = PDModuleApp();
    PDGdipLib* pLib = pApp ? pApp->GetGdipLib() : nullptr;
    return pLib && pLib->GetHandle();
}

// The X output of a context; null without a display or graphic context.
inline tagXvAsce* PDPptTarget(HDC hDC)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC || !pGC->m_struXvAsce.dpyOutput || !pGC->m_struXvAsce.gc)
        return nullptr;
    return &pGC->m_struXvAsce;
}

// Sets the context's foreground to the palette pixel of a COLORREF.
inline void PDPptSetForeground(tagXvAsce& t, uint32_t cr)
{
    XSetForeground(t.dpyOutput, t.gc,
                   XGetColor(t.dpyOutput, &t.palDefault, uint8_t(cr), uint8_t(cr >> 8), uint8_t(cr >> 16)));
}
