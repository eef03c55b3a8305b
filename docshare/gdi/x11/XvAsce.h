// The X output target that every device context embeds, the display and
// visual set-up of the module, and the one colour lookup from red, green,
// blue to the pixel of the chosen visual (with the default 256-colour map of
// 8-bit displays).
#pragma once

#include "docshare/common/pdcommon/DvWinTypes.h"
#include "docshare/gdi/x11/TsRecords.h"
#include "docshare/gdi/x11/XBaseModule.h"
#include "docshare/gdi/x11/XvPalette.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

// The module that converts and draws with the palette (none without one).
inline const tagXBaseModule* XvPaletteModule(const tagXvPalette* pal)
{
    return pal ? pal->pModule : nullptr;
}

struct tagXvAsce {
    Display* dpyOutput;
    int screen;
    int defaultDepth;
    int visualDepth;
    Window winOutput;
    Colormap cmap;
    GC gc;
    int width;
    int height;
    tagXvPalette palDefault;
    int nHostDesktopWidth;
    int nHostDesktopHeight;
    Pixmap pxOutput;
    Pixmap pxTempOutput;
    Region rgnUpdate;
    XRectangle rcUpdate;
    Region rgnClip;
    int ClipXOffset;
    int ClipYOffset;
    tagTSColor font_bkcolor;
    tagTSColor font_fgcolor;
    tagTSColor text_color;
    unsigned int text_align;
    int text_mapmode;
    int text_bkmode;
    int nDrawableType;
};
typedef tagXvAsce XvAsce;
typedef tagXvAsce* LPXvAsce;

class CDvPalette;

// What the document module asks of the X base's conversions: pictures
// within the document's limit (PDPictureFits), memory from PDAllocMem,
// failures into the document trace. The palette of the module's output
// target (stru_XvAsce.palDefault, and so of every context's copy) carries
// it.
const tagXBaseModule* DvXBaseModule();

// Module-wide X state, set by XvInitialize; its palette carries the
// document module's DvXBaseModule from the start.
extern tagXvAsce stru_XvAsce;
extern Display* g_pDvDisplay;
extern CDvPalette* g_palette;
extern XVisualInfo g_xVisualInfo;
extern int rShift, rRange, gShift, gRange, bShift, bRange;
// The default colour map's 256 colours, 0xRRGGBB.
extern const uint32_t g_Palette256[256];

// Set-up and teardown of the module's display and output window. A set-up
// on the display already set up (another instance of the module) shares
// its colour map and palettes and takes the new window for output; the
// module's target goes down with the last instance's teardown, another
// target's at once.
void XvInitialize(Display* dpy, Window win);
void XvUnInitialize(tagXvAsce* pXvAsce);
int XvCleanup(tagXvAsce* pXvAsce);

int XAsInitVisualInfo(Display* dpy, int screen);
// 0, or 1 when the screen's visuals cannot be listed.
int XAsGetUsableVisual(Display* dpy, int screen, XVisualInfo* pOut);
Visual* XAsGetVisual(Display* dpy, int screen);
int XAsGetDepth(Display* dpy, int screen);
int XAsCleanupVisualInfo();

// The drawable drawing goes to: the output pixmap when nDrawableType is
// set, else the window.
Drawable XvGetOutput(tagXvAsce* pXvAsce);
int XvSetOutput(tagXvAsce* pXvAsce, Drawable d);
void XvClearOutputDrawable(tagXvAsce* pXvAsce, int w, int h);
// 1 when no GC can be made, else 0 (also when the pixmap cannot be made:
// the old one then stays).
int XResizeOutputPixmaps(tagXvAsce* pXvAsce, Display* dpy, Drawable d, int w, int h, int depth);
int XasInvalidateUpdateRegion(tagXvAsce* pXvAsce, long left, long top, long right, long bottom);

unsigned long PDWhitePixel(Display* dpy, int screen);
unsigned long PDBlackPixel(Display* dpy, int screen);
unsigned long WinColorToXColor(COLORREF cr);
tagTSColor WinColorToXWindowsColor(COLORREF cr);
// The X layer's colour of a document colour.
inline tagTSColor PDColorToXWindowsColor(const tagPDColor& c) { return {c.red, c.green, c.blue}; }

uint32_t XGetColor(Display* display, tagXvPalette* pCTable, uint8_t red, uint8_t green, uint8_t blue);
uint32_t XGetDefaultColor(Display* display, tagXvPalette* pCTable, uint8_t red, uint8_t green, uint8_t blue);
uint32_t XDither8(tagXvPalette* pTable, uint8_t red, uint8_t green, uint8_t blue);
void XGetColorRGB(Display* display, tagXvPalette* pCTable, uint32_t pixel, uint8_t& red, uint8_t& green,
                  uint8_t& blue);
Colormap XCreateDefault256Colormap(Display* display, int screen, Window win, tagXvPalette* pTable);

// A Z-format image of the chosen visual and depth with its own (uncleared)
// pixel memory; null on failure.
XImage* NewXImage(Display* dpy, int width, int height);
