// Line orders of the presenter side: the X graphics context's function,
// pen and background mix in the protocol's terms, and the dashes of a line
// broken into a path of separate dashes.
#pragma once

#include "docshare/gdi/x11/TsRecords.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace appshare {

// X GC function (GXclear 0 to GXset 15) to the protocol's raster
// operations: pattern with destination, source bitmap with destination, pen
// drawing. A function of 16 or more is reported and taken as GXclear.
uint8_t TShareRop3FromXRelayPatternRop(uint8_t xrRop);
uint8_t TShareRop3FromXRelayImageRop(uint8_t xrRop);
uint8_t TShareRop2FromXRelayRop(uint8_t xrRop);
// Every pen goes solid.
uint8_t TSharePenStyle(uint8_t xrLineStyle);
// 1 (transparent) for on-off dashes, 2 (opaque) for every other style.
uint8_t TShareBkMixMode(uint8_t xrLineStyle);
// The protocol's pen width: 1 for a thin (0) line, at most 255.
uint8_t TSharePenWidth(uint16_t xrLineWidth);

// Path point types.
constexpr uint8_t kPathMoveTo = 6;
constexpr uint8_t kPathLineTo = 2;
constexpr uint8_t kPathLineToClose = 3;

// A path's points and their types.
struct XhPath {
    std::unique_ptr<TSPoint16[]> points;
    std::unique_ptr<uint8_t[]> types;
    size_t count = 0;
    // Room for n points and types; false, and empty, when memory runs out.
    bool Allocate(size_t n);
};

// Rectangles as a path of closed outlines (a move-to, two line-tos and a
// closing line-to each, corners at x, y and x + width, y + height); false,
// and the path empty, when memory runs out.
bool XhRectanglePath(const XRectangle* rects, int n, XhPath& path);

}  // namespace appshare
