// The rotated scratch pixmaps through which turned texts and pointer labels
// are drawn, the application's text layout and the repainted area.
#include "docshare/model/PDAnnotTurned.h"

#include "docshare/model/PDRotate.h"
#include "docshare/common/pdcommon/PDGlobal.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XUtil.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDApp.h"

namespace {

// X keeps pixmap sides in 16 bits.
constexpr int kMaxSide = 32767;

}  // namespace

bool PDDrawTurned(PDGraphicContext* pGC, const tagPDRect& rcDevice, int nDegree,
                  const std::function<void(const PDTurnedTarget&)>& fnDraw)
{
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    IPDApp* pApp = pContext ? PDAppOf(*pGC) : nullptr;
    CPDView* pView = pApp ? pApp->GetWbView() : nullptr;
    const int64_t w = int64_t(rcDevice.right) - rcDevice.left, h = int64_t(rcDevice.bottom) - rcDevice.top;
    // Everything is checked before any pixmap is created. The remainder test admits negative right
    // angles as well.
    if (!pContext || !pView || nDegree % 90 != 0 || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    tagXvAsce& xv = pContext->m_struXvAsce;
    Display* dpy = xv.dpyOutput;
    const Drawable out = XvGetOutput(&xv);
    if (!dpy || !out)
        return false;
    const HDC hMem = pApp->CreateMemoryGC(pView);
    CGraphicContext* pMem = hMem ? DvGetGraphicContext(hMem) : nullptr;
    if (!pMem) {
        if (hMem)
            DeleteDC(hMem);
        return false;
    }
    // PrepareGC gets the address of a copy, so hMem still holds the handle that DeleteDC needs.
    HDC hPrepared = hMem;
    pApp->PrepareGC(pView, &hPrepared);
    tagXvAsce& mv = pMem->m_struXvAsce;
    const Window win = mv.winOutput ? mv.winOutput : xv.winOutput;
    const tagPDPoint16 org = PDGetCurrentXWindowRefCoordinate(DvGetDrawApp(*pGC));
    // View origin and window reference turn the device position into one within the output: left
    // 100, view 20 and reference 50 give 70. Both copies use this x and y, so the part returns to
    // where it was taken.
    const int x = rcDevice.left + pContext->m_nViewX - org.x;
    const int y = rcDevice.top + pContext->m_nViewY - org.y;
    bool bDrawn = false;
    const Pixmap area = win ? XCreatePixmap(dpy, win, unsigned(w), unsigned(h), unsigned(mv.visualDepth)) : 0;
    GC gc = area ? XCreateGC(dpy, area, 0, nullptr) : nullptr;
    if (gc) {
        // Without this, each XCopyArea could queue GraphicsExpose or NoExpose events.
        XSetGraphicsExposures(dpy, gc, False);
        XCopyArea(dpy, out, area, gc, x, y, unsigned(w), unsigned(h), 0, 0);
        const bool bSide = (nDegree % 180) != 0;
        // A quarter turn swaps the sides: a 200 x 50 part becomes 50 x 200.
        const int tw = int(bSide ? h : w), th = int(bSide ? w : h);
        const Pixmap turned = PDRotate::RotateBitmap(uint32_t(area), nDegree, int(w), int(h), nullptr);
        if (turned) {
            // The pixmap already holds the page's turned content, so the callback draws over it.
            // The palette belongs to the memory context, which therefore has to outlive this call.
            fnDraw({dpy, turned, tw, th, &mv.palDefault});
            const Pixmap back = PDRotate::RotateBitmap(uint32_t(turned), PDRotate::GetReverseDegree(nDegree),
                                                       tw, th, nullptr);
            // The output is written only here. If turning back fails, it stays as it was and the
            // result is false, although fnDraw has run.
            if (back) {
                XCopyArea(dpy, back, out, gc, 0, 0, unsigned(w), unsigned(h), x, y);
                XFreePixmap(dpy, back);
                bDrawn = true;
            }
            XFreePixmap(dpy, turned);
        }
        XFreeGC(dpy, gc);
    }
    // The pixmap can exist without a GC, so it is freed outside the block above.
    if (area)
        XFreePixmap(dpy, area);
    DeleteDC(hMem);
    return bDrawn;
}

IPDApp* PDModuleApp()
{
    // A registered application that lacks this interface gives null, just as having none does.
    return dynamic_cast<IPDApp*>(PDGlobal::GetApp());
}

IPDDrawApp* PDModuleDrawApp()
{
    return dynamic_cast<IPDDrawApp*>(PDGlobal::GetApp());
}

IPDPangoText* PDAppPango(PDGraphicContext* pGC)
{
    IPDApp* pApp = pGC ? PDAppOf(*pGC) : nullptr;
    return pApp ? pApp->GetPangoText() : nullptr;
}

PangoRectangle PDPangoEnd(IPDPangoText* pPango, const char* pUtf8, int nLen)
{
    // This replaces the layout's text and must come before the position query. Index nLen is a
    // byte offset just past the last character, so the rectangle marks the end of the text. pPango
    // must not be null.
    pPango->SetPangoLayoutText(pUtf8, nLen);
    PangoRectangle end = {0, 0, 0, 0};
    pPango->GetPangoLayoutIndexPos(nLen, &end);
    return end;
}

int PDPangoPixels(int v)
{
    // Pango has 1024 units to a pixel, and adding 512 rounds to the nearest: 1535 gives 1, 1536
    // gives 2.
    return (v + 512) >> 10;
}

tagPDRect PDDeviceExtent(const IPDDrawApp* pApp, const tagPDRect& rcTwips)
{
    return {TWIPToX(rcTwips.left, pApp), TWIPToY(rcTwips.top, pApp), TWIPToX(rcTwips.right, pApp),
            TWIPToY(rcTwips.bottom, pApp)};
}

bool PDInDrawRect(const IPDDrawApp* pApp, const tagPDRect& rcDevice)
{
    const tagPDRect rcDraw = pApp ? pApp->GetWbViewDrawArea() : tagPDRect{0, 0, 0, 0};
    return IsRectIntersect(rcDevice, rcDraw) != 0;
}
