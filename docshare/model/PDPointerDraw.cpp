// The pointer's label: the participant's name shortened to fit, in a
// flag-shaped label of the pointer's colour whose tip touches the position,
// drawn on the view's window, upright on the output of a page shown turned,
// its text through the application's pango layout, else an X core font.
#include "docshare/common/pdcommon/PDConvert.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDRotate.h"
#include "docshare/gdi/gdiplus/PDGdipPango.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Mapping.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/model/PDAnnotTurned.h"
#include "docshare/model/PDAnnotation.h"
#include "docshare/model/PDApp.h"
#include "docshare/gdi/x11/DvPalette.h"

#include <X11/Xlib.h>

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Labels wider than this are shortened.
constexpr int kCutWidth = 80;
constexpr char kLabelFont[] = "9x15";

// Palette indices whose colours are light: the label text is black on them.
bool IsLightPaletteColour(int nIndex)
{
    return nIndex == 1 || nIndex == 6 || nIndex == 7 || nIndex == 8 || nIndex == 13;
}

}  // namespace

void CPDPointer::GetTextWidth(void* pPtr, BOOL bHasPangoLayout, const wchar_t* pTextWchar, int* width)
{
    char* pUtf8 = pTextWchar ? WcharToUtf8(pTextWchar) : nullptr;
    if (!pUtf8 || !pPtr || !width) {
        PDFreeMem(pUtf8);
        return;
    }
    const int nLen = int(std::strlen(pUtf8));
    if (bHasPangoLayout) {
        const PangoRectangle end = PDPangoEnd(static_cast<IPDPangoText*>(pPtr), pUtf8, nLen);
        *width = PDPangoPixels(end.x) + PDPangoPixels(end.width);
    } else {
        int nDirection = 0, nAscent = 0, nDescent = 0;
        XCharStruct overall = {};
        XTextExtents(static_cast<XFontStruct*>(pPtr), pUtf8, nLen, &nDirection, &nAscent, &nDescent, &overall);
        *width = overall.width;
    }
    PDFreeMem(pUtf8);
}

void CPDPointer::SetPointerCutText(void* pPtr, BOOL bHasPangoLayout)
{
    if (m_pCutUnicodeText || !m_pUnicodeText)
        return;
    DWORD n = m_dwUnicodeTextLength;
    m_pCutUnicodeText = new (std::nothrow) wchar_t[n + 1];
    if (!m_pCutUnicodeText)
        return;
    std::wmemcpy(m_pCutUnicodeText, m_pUnicodeText, n);
    m_pCutUnicodeText[n] = L'\0';
    m_dwCutTextLength = n;
    int nWidth = 0;
    GetTextWidth(pPtr, bHasPangoLayout, m_pCutUnicodeText, &nWidth);
    if (nWidth <= kCutWidth || n < 3)
        return;
    m_pCutUnicodeText[n - 1] = m_pCutUnicodeText[n - 2] = m_pCutUnicodeText[n - 3] = L'.';
    // Shortening stops once only the full stops are left.
    while (n > 3) {
        nWidth = 0;
        GetTextWidth(pPtr, bHasPangoLayout, m_pCutUnicodeText, &nWidth);
        if (nWidth <= kCutWidth)
            break;
        --n;
        m_pCutUnicodeText[n] = L'\0';
        m_pCutUnicodeText[n - 3] = L'.';
    }
    m_dwCutTextLength = n;
}

void CPDPointer::Draw(PDGraphicContext* pGC, IPDPageContext*)
{
    CGraphicContext* pContext = pGC ? DvGetGraphicContext(*pGC) : nullptr;
    if (!pContext)
        return;
    tagXvAsce& xv = pContext->m_struXvAsce;
    Display* dpy = xv.dpyOutput;
    const Window win = xv.winOutput;
    if (!dpy || !win)
        return;
    const HDC hDC = *pGC;
    const tagPDPoint16 org = PDGetCurrentXWindowRefCoordinate(DvGetDrawApp(hDC));
    const int r = PDRotate::GetCurrentPageDegree();
    const int px = int(SIGNEDTWIPToX(m_struPDPointer.Position.x, hDC));
    const int py = int(SIGNEDTWIPToY(m_struPDPointer.Position.y, hDC));
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    if (!gc)
        return;
    IPDPangoText* pPango = PDAppPango(pGC);
    XFontStruct* pFont = nullptr;
    if (pPango) {
        pPango->SetPangoLayoutAttr(10, PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL, const_cast<char*>("Courier"));
        SetPointerCutText(pPango, 1);
    } else {
        pFont = XLoadQueryFont(dpy, kLabelFont);
        if (!pFont) {
            XFreeGC(dpy, gc);
            return;
        }
        XSetFont(dpy, gc, pFont->fid);
        SetPointerCutText(pFont, 0);
    }

    const bool bLabel = m_pCutUnicodeText && m_dwCutTextLength;
    char* pUtf8 = bLabel ? WcharToUtf8(m_pCutUnicodeText) : nullptr;
    if (bLabel && !pUtf8) {
        // A label that does not convert is not drawn at all.
        if (pFont)
            XFreeFont(dpy, pFont);
        XFreeGC(dpy, gc);
        return;
    }
    const int nLen = pUtf8 ? int(std::strlen(pUtf8)) : 0;
    int w = 40, h = 20, th = 0;
    if (nLen > 0 && pPango) {
        const PangoRectangle end = PDPangoEnd(pPango, pUtf8, nLen);
        w = PDPangoPixels(end.x) + PDPangoPixels(end.width) + 30;
        th = PDPangoPixels(end.y) + PDPangoPixels(end.height);
        h = th + 16;
    } else if (nLen > 0) {
        int nDirection = 0, nAscent = 0, nDescent = 0;
        XCharStruct overall = {};
        XTextExtents(pFont, pUtf8, nLen, &nDirection, &nAscent, &nDescent, &overall);
        h = overall.ascent + overall.descent + 20;
        w = overall.width + 30;
    }
    const int hh = h / 2, hu = (h + 1) / 2;
    const int32_t x = m_struPDPointer.Position.x, y = m_struPDPointer.Position.y;
    // Turned, the lengths take the zoom of the context's application without
    // its view.
    const IPDDrawApp* pApp = DvGetDrawApp(hDC);
    switch (r) {
    case 0:
        m_rcBound = {x - XToTWIP(hDC, w + 13), y - YToTWIP(hDC, hh), x, y + YToTWIP(hDC, hh)};
        break;
    case 90:
        m_rcBound = {x - XToTWIP(pApp, hh), y, x + XToTWIP(pApp, hu), y + YToTWIP(pApp, w)};
        break;
    case 180:
        m_rcBound = {x, y - YToTWIP(pApp, hh), x + XToTWIP(pApp, w), y + YToTWIP(pApp, hu)};
        break;
    case 270:
        m_rcBound = {x - XToTWIP(pApp, hh), y - YToTWIP(pApp, w), x + XToTWIP(pApp, hu), y};
        break;
    default:
        break;
    }
    const tagPDColor& c = m_struPDPointer.Color;
    const uint32_t clr = uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
    const bool bBlack = g_palette && IsLightPaletteColour(g_palette->GetColorIndex(clr));
    // The flag with its tip at (X, Y) and the text in it: the flag in the
    // colour of the context's palette, the text in that of the palette
    // handed (the memory context's for a turned page).
    auto drawLabel = [&](Drawable d, tagXvPalette* pal, int X, int Y) {
        XPoint outline[10] = {{short(X), short(Y - 2)},
                              {short(X - 13), short(Y - hh - 2)},
                              {short(X - 13), short(Y - hh - 2)},
                              {short(X - 13), short(Y - hh + 5)},
                              {short(X - w), short(Y - hh + 5)},
                              {short(X - w), short(Y + hh - 10)},
                              {short(X - 13), short(Y + hh - 10)},
                              {short(X - 13), short(Y + hh - 5)},
                              {short(X - 13), short(Y + hh - 5)},
                              {short(X), short(Y - 2)}};
        XSetForeground(dpy, gc, XGetColor(dpy, &xv.palDefault, c.red, c.green, c.blue));
        XFillPolygon(dpy, d, gc, outline, 10, Complex, CoordModeOrigin);
        if (nLen > 0) {
            XSetForeground(dpy, gc, bBlack ? XGetColor(dpy, pal, 0, 0, 0) : XGetColor(dpy, pal, 255, 255, 255));
            if (pPango)
                pPango->RenderText(d, gc, X - w + 5, Y - th / 2 - 3, pUtf8, nLen);
            else
                XDrawString(dpy, d, gc, X - w + 8, Y + 3, pUtf8, nLen);
        }
    };
    if (r == 0) {
        drawLabel(win, &xv.palDefault, px - org.x, py - org.y);
    } else {
        // A page shown turned keeps the label upright: it is drawn into the
        // turned copy of its extent on the output.
        // Only where the view is being repainted.
        const tagPDRect rcDevice = PDDeviceExtent(pApp, m_rcBound);
        if (PDInDrawRect(pApp, rcDevice))
            PDDrawTurned(pGC, rcDevice, r,
                         [&](const PDTurnedTarget& turned) { drawLabel(turned.d, turned.pal, w, hh); });
    }
    PDFreeMem(pUtf8);
    if (pFont)
        XFreeFont(dpy, pFont);
    XFreeGC(dpy, gc);
}
