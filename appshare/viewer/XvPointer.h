// The host's pointer over the shared view: its position and shape from the
// orders, kept as an AND mask and an XOR image pixmap, drawn into the view
// window (or the scaled view's pixmap) and composited into the RGB frame.
// The desktop picture itself never holds the pointer at depths 16 and 24.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/viewer/XvDrawState.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace appshare {

uint32_t XShadowPointerMove(LPTsAsce pAsce, uint32_t shareID, TSPoint16 position);
uint32_t XShadowPointDeviceEvent(LPTsAsce pAsce, uint32_t shareID, uint32_t eventTime, uint8_t flags,
                                 int16_t pointX, int16_t pointY);
uint32_t XShadowChangeToSystemPointer(LPTsAsce pAsce, uint32_t shareID);
// A new shape from 1-bit AND and XOR masks (bottom-up rows padded to 4
// bytes); 0, or 1 when no GC can be made. A shape whose pixmaps cannot all
// be made leaves no pointer.
uint32_t XShadowChangeToMonoPointer(LPTsAsce pAsce, uint32_t shareID, TSPoint16 hotSpot, uint16_t width,
                                    uint16_t height, uint8_t* andBitmask, uint8_t* xorBitmask);
// The same with an XOR image of depth bits per pixel.
uint32_t XShadowChangeToColorPointer(LPTsAsce pAsce, uint32_t shareID, TSPoint16 hotSpot, uint16_t width,
                                     uint16_t height, uint16_t depth, uint8_t* andBitmask, uint8_t* xorBitmask);

int XasUpdateCursor(tagXvAsce* pXvAsce);
int XasIsCursorUpdated(const tagXvAsce* pXvAsce);
int XasResetCursorUpdateFlag(tagXvAsce* pXvAsce);

// Erases the pointer where it was last shown and draws it at its place:
// into resize_pxWin when bView, else into the window, and into the RGB
// frame, which is then sent. 0, or 1 when no GC can be made.
int XShadowDrawCursor(tagXvAsce* pXvAsce, Display* display, int bView);
// AND then XOR of the shape at the pointer's place on the drawable, and
// the same composited into the RGB frame over the picture.
int XShadowDrawCursorImage(tagXvAsce* pXvAsce, Display* display, Drawable drawable, GC gc,
                           XAsShadowCursorInfo* pCursor);
int XShadowSaveCursorScreen(tagXvAsce* pXvAsce, Display* display, Drawable output, Drawable save, GC gc,
                            XvPalette* pPal, XAsShadowCursorInfo* pCursor);
int XShadowRestoreCursorScreen(tagXvAsce* pXvAsce, Display* display, Drawable output, Drawable save, GC gc,
                               XvPalette* pPal, XAsShadowCursorInfo* pCursor);
int FreeCursorResource(Display* display, XAsShadowCursorInfo* pCursor);
// What was drawn on the screen since the frame last took it read into the
// frame, the pointer composited again where it lies over it (nothing is
// sent; every frame sent does this first).
void XvRefreshFrame(tagXvAsce* pXvAsce);

}  // namespace appshare
