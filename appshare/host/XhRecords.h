// Field-by-field readers of the extension's records that lead its drawing
// packets (boxes, colours, the drawable's visual, the line GC), laid out as
// the 32-bit host holds them in memory, little-endian. A field that does not
// fit in the packet reads as 0.
#pragma once

#include "appshare/host/XhRegion.h"
#include "appshare/protocol/stream/XhStream.h"
#include "docshare/gdi/x11/TsRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace appshare {

// The drawable's visual record, 36 bytes; the host steers by nplanes (the
// depth) and redMask (31 or 255: red in a pixel's low bits).
constexpr int32_t kXRelayVisualSize = 36;
struct tagXRelayVisual {
    uint32_t vid = 0;
    int16_t vclass = 0;
    int16_t bitsPerRGBValue = 0;
    int16_t ColormapEntries = 0;
    int16_t nplanes = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int32_t offsetRed = 0;
    int32_t offsetGreen = 0;
    int32_t offsetBlue = 0;
};

// GC of the line orders, 32 bytes; the dash lengths follow it for the
// dashed line styles.
struct tagXRelayGCLine {
    uint8_t rop = 0;
    uint8_t lineStyle = 0;
    uint8_t capStyle = 0;
    uint8_t joinStyle = 0;
    uint32_t planeMask = 0;
    uint16_t lineWidth = 0;
    uint8_t fillStyle = 0;
    uint8_t fillRule = 0;
    uint32_t fgPixel = 0;
    uint32_t bgPixel = 0;
    TSColorRGB fgColor{};
    TSColorRGB bgColor{};
    uint16_t dashOffset = 0;
    uint16_t numInDashList = 0;
};
typedef tagXRelayGCLine XRelayGCLine;

// GC of the text orders, 28 bytes; text uses the fill style and the two
// colours.
struct tagXRelayGCFont {
    uint8_t rop = 0;
    uint8_t fillStyle = 0;
    uint8_t fillRule = 0;
    int16_t patOrgX = 0;
    int16_t patOrgY = 0;
    uint32_t planeMask = 0;
    uint32_t fgPixel = 0;
    uint32_t bgPixel = 0;
    TSColorRGB fgColor{};
    TSColorRGB bgColor{};
};

// A protocol colour of a colour record's red, green and blue.
inline TSColor XhToColor(const TSColorRGB& c)
{
    return TSColor{c.red, c.green, c.blue};
}

// The visual and the clip region that lead most drawing packets, the
// region's boxes as the orders' clip rectangles.
struct XhOrderClip {
    tagXRelayVisual visual;
    int count = 0;
    std::unique_ptr<TSRect16[]> rects;
};
// False for a region without boxes or rectangles that cannot be made.
bool XhReadOrderClip(CXhRStream& s, XhOrderClip& clip);

uint8_t XhReadU8(CXhRStream& s);
int32_t XhReadI32(CXhRStream& s);
void XhReadBox(CXhRStream& s, XRelayBox& box);
// A colour record: red, green, blue and a flag byte the host ignores.
TSColorRGB XhReadRGB(CXhRStream& s);
tagXRelayVisual XhReadVisual(CXhRStream& s);
// The GC record; for the dashed styles (on-off and double dash) its
// numInDashList dash lengths, read as far as the packet holds them (the
// rest 0; the packet is then used up), null otherwise.
std::unique_ptr<uint8_t[]> CreateXRelayGCLineFromStream(CXhRStream& s, XRelayGCLine* pgcLine);

}  // namespace appshare
