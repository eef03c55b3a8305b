// What annotation texts and pointer labels share: drawing upright onto a
// part of a page that the view shows turned by a right angle (the part of
// the context's output is copied into a scratch pixmap, turned, drawn on,
// turned back and copied back in place), the application's text layout and
// the test against the area being repainted.
#pragma once

#include "docshare/gdi/gdiplus/PDGdipFlat.h"
#include "docshare/object/PDObject.h"

#include <X11/Xlib.h>

#include <functional>

struct tagXvPalette;
class IPDApp;
class IPDDrawApp;
class IPDPangoText;

// What the drawing gets: the turned pixmap, its size and the palette of the
// whiteboard view's memory context.
struct PDTurnedTarget {
    Display* dpy;
    Drawable d;
    int nWidth;
    int nHeight;
    tagXvPalette* pal;
};

// rcDevice is the part in device pixels, nDegree the page's turn (a
// multiple of 90; any other draws nothing); the whiteboard view and its
// memory context are those of the application the context draws for. False
// when nothing was drawn: no whiteboard view or memory context, an empty or oversized part, or a
// turn that yields no pixmap.
bool PDDrawTurned(PDGraphicContext* pGC, const tagPDRect& rcDevice, int nDegree,
                  const std::function<void(const PDTurnedTarget&)>& fnDraw);

// The text layout helper of the application the context draws for
// (PDAppOf) when the drawing library gave it a layout; null otherwise, and
// texts are then drawn with X core fonts.
IPDPangoText* PDAppPango(PDGraphicContext* pGC);
// Where the layout puts the end of the UTF-8 text (pango units), and pango
// units in whole pixels.
PangoRectangle PDPangoEnd(IPDPangoText* pPango, const char* pUtf8, int nLen);
int PDPangoPixels(int v);

// The module's viewer application (PDGlobal, as the viewer registered it):
// what is converted without a context takes its zoom, and its page view's
// repainted area is the one annotations are drawn in. Null without one.
IPDApp* PDModuleApp();
// The same application as the drawing layer sees it; also one that offers
// no more than that (a drawing program's), so that it still converts and
// turns. Null without one.
IPDDrawApp* PDModuleDrawApp();

// An extent in twips in device pixels at the zoom of the application (1
// without one): its lengths, without a context's view origin.
tagPDRect PDDeviceExtent(const IPDDrawApp* pApp, const tagPDRect& rcTwips);
// Whether the device rectangle meets the area of the application's page view
// being repainted (GetWbViewDrawArea, edges included); never without an
// application.
bool PDInDrawRect(const IPDDrawApp* pApp, const tagPDRect& rcDevice);
