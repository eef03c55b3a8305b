// The banner the page view paints where a page holds media that playback
// cannot show: drawn once into the caller's bitmap, then copied centred on
// the point asked.
#include "docshare/viewer/DvGlobals.h"

#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/Blit.h"
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/XvAsce.h"
#include "docshare/gdi/x11/XFrameOutput.h"

#include <cstring>

namespace {

constexpr int kBannerWidth = 360;
constexpr int kBannerHeight = 110;
constexpr int kTitleHeight = 30;

void DrawText(Display* dpy, Drawable d, GC gc, int x, int y, const char* lpszText)
{
    XDrawString(dpy, d, gc, x, y, lpszText, int(std::strlen(lpszText)));
}

void DrawBanner(tagXvAsce& t, Pixmap px)
{
    Display* dpy = t.dpyOutput;
    XFontStruct* pFont = XLoadQueryFont(dpy, "9x15");
    if (!pFont) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "PlayMediaNoSupport user 9x15 font fail");
        pFont = XLoadQueryFont(dpy, "-adobe-utopia-medium-r-normal--15-*-*-*-*-*-*-*");
    }
    bool bLoaded = pFont != nullptr;
    if (!pFont) {
        g_traceObjZivArirad.TraceString(PD_TRACE_INFO, "PlayMediaNoSupport user default font");
        pFont = XQueryFont(dpy, XGContextFromGC(t.gc));
    }
    int h = 15;
    if (pFont) {
        if (bLoaded)
            XSetFont(dpy, t.gc, pFont->fid);
        h = pFont->ascent + pFont->descent;
    }
    XSetForeground(dpy, t.gc, XGetColor(dpy, &t.palDefault, 0, 0, 255));
    XSetLineAttributes(dpy, t.gc, 1, LineSolid, CapRound, JoinRound);
    XDrawRectangle(dpy, px, t.gc, 0, 0, kBannerWidth - 1, kBannerHeight - 1);
    XFillRectangle(dpy, px, t.gc, 0, 0, kBannerWidth, kTitleHeight);
    XSetForeground(dpy, t.gc, XGetColor(dpy, &t.palDefault, 255, 255, 255));
    DrawText(dpy, px, t.gc, 0, (kTitleHeight - h) / 2 + h, "Cannot Display Media Objects");
    XFillRectangle(dpy, px, t.gc, 1, kTitleHeight, kBannerWidth - 2, kBannerHeight - kTitleHeight - 1);
    XSetForeground(dpy, t.gc, XGetColor(dpy, &t.palDefault, 0, 0, 0));
    DrawText(dpy, px, t.gc, 15, h + 40, "Some media objects cannot be ");
    DrawText(dpy, px, t.gc, 15, 2 * h + 40, "displayed in the recording playback ");
    DrawText(dpy, px, t.gc, 15, 3 * h + 40, "because they are not supported.");
    if (bLoaded)
        XFreeFont(dpy, pFont);
    else if (pFont)
        XFreeFontInfo(nullptr, pFont, 0);
}

}  // namespace

void PlayMediaNoSupport(HDC hDC, int x, int y, HBITMAP* hBmp)
{
    CGraphicContext* pGC = DvGetGraphicContext(hDC);
    if (!pGC || !hBmp || !pGC->m_struXvAsce.dpyOutput || !pGC->m_struXvAsce.gc)
        return;
    tagXvAsce& t = pGC->m_struXvAsce;
    XSetFunction(t.dpyOutput, t.gc, GXcopy);
    if (!*hBmp) {
        const HBITMAP bmp = CreateCompatibleBitmap(hDC, kBannerWidth, kBannerHeight);
        if (!bmp)
            return;
        *hBmp = bmp;
        DrawBanner(t, Pixmap(bmp));
    }
    RD_XCopyArea(t.dpyOutput, Pixmap(*hBmp), XvGetOutput(&t), t.gc, 0, 0, kBannerWidth, kBannerHeight,
                 x + int(pGC->GetViewportOrgX()) - kBannerWidth / 2, y + int(pGC->GetViewportOrgY()) - kBannerHeight / 2);
}
