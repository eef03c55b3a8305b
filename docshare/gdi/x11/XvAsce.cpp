// The module's X output target; the visual and the colour lookup are
// XColor.cpp's (the document-free library).
#include "docshare/gdi/x11/XvAsce.h"

#include "base/OXTrace.h"
#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/common/pdcommon/PDTrace.h"
#include "docshare/gdi/x11/XColor.h"
#include "docshare/gdi/x11/DvPalette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kUnit[] = "XvAsce.cpp";

// The X base converts the document's pictures within the document's limit,
// from its heap, tracing into its trace object.
void* DocAlloc(uint32_t size)
{
    return PDAllocMem(DWORD(size));
}

void DocTrace(const char* text)
{
    g_traceObjZivArirad.TraceString(PD_TRACE_INFO, text);
}

// The document module's drawing failures are not traced.
constexpr tagXBaseModule kDocXBase = {DocAlloc, DocTrace, nullptr, 0, 0, 0};

// The output target before XvInitialize and as it begins: empty, its
// palette the document module's.
constexpr tagXvAsce EmptyXvAsce()
{
    tagXvAsce t = {};
    t.palDefault.pModule = &kDocXBase;
    return t;
}

void FreeRegion(Region& rgn)
{
    if (rgn)
        XDestroyRegion(rgn);
    rgn = nullptr;
}

// The instances set up on the module's target: its colour map and
// palettes go with the last one.
int g_nXvUsers = 0;

}  // namespace

tagXvAsce stru_XvAsce = EmptyXvAsce();
Display* g_pDvDisplay = nullptr;
CDvPalette* g_palette = nullptr;

const tagXBaseModule* DvXBaseModule()
{
    return &kDocXBase;
}

void XvInitialize(Display* dpy, Window win)
{
    if (g_nXvUsers > 0 && dpy && dpy == stru_XvAsce.dpyOutput && g_palette) {
        ++g_nXvUsers;
        stru_XvAsce.winOutput = win;
        return;
    }
    // A target set up anew replaces the one before, which no instance
    // keeps any more.
    g_nXvUsers = 1;
    delete g_palette;
    g_palette = nullptr;
    stru_XvAsce = EmptyXvAsce();
    g_pDvDisplay = dpy;
    if (!dpy) {
        // Without a display there is no screen, visual or colour map to ask
        // for; the window, the drawing area and the palette are set all the
        // same.
        OXAssert("dpy", kUnit, __LINE__);
        stru_XvAsce.winOutput = win;
        stru_XvAsce.width = 4000;
        stru_XvAsce.height = 3200;
        g_palette = new CDvPalette();
        return;
    }
    const int screen = DefaultScreen(dpy);
    XAsInitVisualInfo(dpy, screen);
    stru_XvAsce.defaultDepth = XDefaultDepth(dpy, screen);
    stru_XvAsce.visualDepth = g_xVisualInfo.depth;

    tagXvPalette palette;
    std::memset(&palette, 0, sizeof(palette));
    palette.pModule = &kDocXBase;
    Colormap cmap = 0;
    const Window root = RootWindow(dpy, screen);
    if (stru_XvAsce.visualDepth == 8) {
        cmap = XCreateDefault256Colormap(dpy, screen, root, &palette);
    } else if (stru_XvAsce.visualDepth == 24) {
        cmap = XCreateColormap(dpy, root, g_xVisualInfo.visual, AllocNone);
        if (stru_XvAsce.defaultDepth == 8)
            XCreateDefault256Colormap(dpy, screen, root, &palette);
    }
    stru_XvAsce.dpyOutput = dpy;
    stru_XvAsce.winOutput = win;
    stru_XvAsce.cmap = cmap;
    stru_XvAsce.palDefault = palette;
    stru_XvAsce.width = 4000;
    stru_XvAsce.height = 3200;
    g_palette = new CDvPalette();
}

void XvUnInitialize(tagXvAsce* pXvAsce)
{
    // Another instance still draws through the module's target.
    if (pXvAsce == &stru_XvAsce && g_nXvUsers > 1) {
        --g_nXvUsers;
        return;
    }
    if (pXvAsce == &stru_XvAsce)
        g_nXvUsers = 0;
    if (pXvAsce) {
        // The server's resources go through the display; without one there
        // is nothing to ask it, while the regions are the target's own.
        if (Display* dpy = pXvAsce->dpyOutput) {
            if (pXvAsce->cmap)
                XFreeColormap(dpy, pXvAsce->cmap);
            if (pXvAsce->pxOutput)
                XFreePixmap(dpy, pXvAsce->pxOutput);
            if (pXvAsce->pxTempOutput)
                XFreePixmap(dpy, pXvAsce->pxTempOutput);
        }
        pXvAsce->cmap = 0;
        pXvAsce->pxOutput = 0;
        pXvAsce->pxTempOutput = 0;
        FreeRegion(pXvAsce->rgnUpdate);
        FreeRegion(pXvAsce->rgnClip);
    }
    delete g_palette;
    g_palette = nullptr;
}

int XvCleanup(tagXvAsce* pXvAsce)
{
    if (!pXvAsce)
        return 0;
    Display* dpy = pXvAsce->dpyOutput;
    if (dpy) {
        if (pXvAsce->gc)
            XFreeGC(dpy, pXvAsce->gc);
        if (pXvAsce->pxOutput)
            XFreePixmap(dpy, pXvAsce->pxOutput);
        if (pXvAsce->pxTempOutput)
            XFreePixmap(dpy, pXvAsce->pxTempOutput);
    }
    pXvAsce->gc = nullptr;
    pXvAsce->pxOutput = 0;
    pXvAsce->pxTempOutput = 0;
    FreeRegion(pXvAsce->rgnUpdate);
    FreeRegion(pXvAsce->rgnClip);
    pXvAsce->ClipXOffset = 0;
    pXvAsce->ClipYOffset = 0;
    return 0;
}

Drawable XvGetOutput(tagXvAsce* pXvAsce)
{
    if (!pXvAsce)
        return 0;
    return pXvAsce->nDrawableType ? pXvAsce->pxOutput : pXvAsce->winOutput;
}

int XvSetOutput(tagXvAsce* pXvAsce, Drawable d)
{
    if (pXvAsce && pXvAsce->nDrawableType)
        pXvAsce->pxOutput = d;
    return 1;
}

void XvClearOutputDrawable(tagXvAsce* pXvAsce, int w, int h)
{
    if (!pXvAsce || !pXvAsce->dpyOutput)
        return;
    Drawable d = XvGetOutput(pXvAsce);
    if (!d || w <= 0 || h <= 0)
        return;
    GC gc = XCreateGC(pXvAsce->dpyOutput, d, 0, nullptr);
    if (!gc)
        return;
    XSetFunction(pXvAsce->dpyOutput, gc, GXcopy);
    XSetForeground(pXvAsce->dpyOutput, gc, XGetColor(pXvAsce->dpyOutput, &pXvAsce->palDefault, 255, 255, 255));
    XFillRectangle(pXvAsce->dpyOutput, d, gc, 0, 0, unsigned(w), unsigned(h));
    XFreeGC(pXvAsce->dpyOutput, gc);
}

int XResizeOutputPixmaps(tagXvAsce* pXvAsce, Display* dpy, Drawable d, int w, int h, int depth)
{
    if (!pXvAsce || !dpy || w <= 0 || h <= 0 || depth <= 0)
        return 1;
    GC gc = XCreateGC(dpy, d, 0, nullptr);
    if (!gc)
        return 1;
    Pixmap px = XCreatePixmap(dpy, d, unsigned(w), unsigned(h), unsigned(depth));
    if (!px) {
        XFreeGC(dpy, gc);
        return 0;
    }
    XSetFunction(dpy, gc, GXcopy);
    XSetForeground(dpy, gc, PDWhitePixel(dpy, DefaultScreen(dpy)));
    XFillRectangle(dpy, px, gc, 0, 0, unsigned(w), unsigned(h));
    if (pXvAsce->pxOutput) {
        const int cw = std::min(w, pXvAsce->nHostDesktopWidth);
        const int ch = std::min(h, pXvAsce->nHostDesktopHeight);
        if (cw > 0 && ch > 0)
            XCopyArea(dpy, pXvAsce->pxOutput, px, gc, 0, 0, unsigned(cw), unsigned(ch), 0, 0);
        XFreePixmap(dpy, pXvAsce->pxOutput);
    }
    pXvAsce->pxOutput = px;
    pXvAsce->nHostDesktopWidth = w;
    pXvAsce->nHostDesktopHeight = h;
    stru_XvAsce.nHostDesktopWidth = std::max(stru_XvAsce.nHostDesktopWidth, w);
    stru_XvAsce.nHostDesktopHeight = std::max(stru_XvAsce.nHostDesktopHeight, h);
    XFreeGC(dpy, gc);
    return 0;
}

int XasInvalidateUpdateRegion(tagXvAsce* pXvAsce, long left, long top, long right, long bottom)
{
    if (!pXvAsce) {
        OXAssert("pXvAsce", kUnit, __LINE__);
        return 0;
    }
    if (!pXvAsce->rgnUpdate) {
        OXAssert("rgn", kUnit, __LINE__);
        return 0;
    }
    auto clamp = [](long v, long hi) { return std::max(0L, std::min(v, hi)); };
    left = clamp(left, pXvAsce->width - 1);
    right = clamp(right, pXvAsce->width - 1);
    top = clamp(top, pXvAsce->height - 1);
    bottom = clamp(bottom, pXvAsce->height - 1);
    // An inverted rectangle covers nothing; its negative size read as 16
    // unsigned bits would cover most of the area.
    if (right < left || bottom < top)
        return 0;
    XRectangle rc;
    rc.x = short(left);
    rc.y = short(top);
    rc.width = static_cast<unsigned short>(right - left);
    rc.height = static_cast<unsigned short>(bottom - top);
    XUnionRectWithRegion(&rc, pXvAsce->rgnUpdate, pXvAsce->rgnUpdate);
    return 0;
}

unsigned long PDWhitePixel(Display* dpy, int)
{
    return XGetColor(dpy, &stru_XvAsce.palDefault, 255, 255, 255);
}

unsigned long PDBlackPixel(Display* dpy, int)
{
    return XGetColor(dpy, &stru_XvAsce.palDefault, 0, 0, 0);
}

tagTSColor WinColorToXWindowsColor(COLORREF cr)
{
    return {uint8_t(cr & 0xFF), uint8_t((cr >> 8) & 0xFF), uint8_t((cr >> 16) & 0xFF)};
}

unsigned long WinColorToXColor(COLORREF cr)
{
    const tagTSColor c = WinColorToXWindowsColor(cr);
    return XGetColor(g_pDvDisplay, &stru_XvAsce.palDefault, c.c1, c.c2, c.c3);
}

uint32_t XGetDefaultColor(Display*, tagXvPalette* pCTable, uint8_t red, uint8_t green, uint8_t blue)
{
    return XColorForDepth(stru_XvAsce.defaultDepth, pCTable, red, green, blue);
}
