// Readers of the extension's records.
#include "appshare/host/XhRecords.h"

#include <algorithm>
#include <new>

namespace appshare {

bool XhReadOrderClip(CXhRStream& s, XhOrderClip& clip)
{
    clip.visual = XhReadVisual(s);
    std::unique_ptr<XRelayBox[]> boxes(CreateXRelayRegionFromStream(s, &clip.count));
    if (!boxes)
        return false;
    clip.rects.reset(CreateTsRegionFromXRelayBox(boxes.get(), clip.count));
    return clip.rects != nullptr;
}

uint8_t XhReadU8(CXhRStream& s)
{
    uint8_t v = 0;
    s.Read(&v, 1);
    return v;
}

int32_t XhReadI32(CXhRStream& s)
{
    uint32_t v = 0;
    s.ReadU32(v);
    return int32_t(v);
}

void XhReadBox(CXhRStream& s, XRelayBox& box)
{
    int16_t v[4] = {};
    for (int16_t& f : v)
        s.ReadI16(f);
    box = {v[0], v[1], v[2], v[3]};
}

TSColorRGB XhReadRGB(CXhRStream& s)
{
    uint8_t rgb[4] = {};
    if (s.Remaining() >= 4)
        s.Read(rgb, 4);
    return TSColorRGB{rgb[0], rgb[1], rgb[2]};
}

tagXRelayVisual XhReadVisual(CXhRStream& s)
{
    tagXRelayVisual info;
    if (s.Remaining() < kXRelayVisualSize) {
        s.Seek(s.Remaining(), 1);
        return info;
    }
    s.ReadU32(info.vid);
    s.ReadI16(info.vclass);
    s.ReadI16(info.bitsPerRGBValue);
    s.ReadI16(info.ColormapEntries);
    s.ReadI16(info.nplanes);
    s.ReadU32(info.redMask);
    s.ReadU32(info.greenMask);
    s.ReadU32(info.blueMask);
    for (int32_t* shift : {&info.offsetRed, &info.offsetGreen, &info.offsetBlue}) {
        uint32_t v = 0;
        s.ReadU32(v);
        *shift = static_cast<int32_t>(v);
    }
    return info;
}

std::unique_ptr<uint8_t[]> CreateXRelayGCLineFromStream(CXhRStream& s, XRelayGCLine* pgcLine)
{
    XRelayGCLine gc;
    gc.rop = XhReadU8(s);
    gc.lineStyle = XhReadU8(s);
    gc.capStyle = XhReadU8(s);
    gc.joinStyle = XhReadU8(s);
    s.ReadU32(gc.planeMask);
    s.ReadU16(gc.lineWidth);
    gc.fillStyle = XhReadU8(s);
    gc.fillRule = XhReadU8(s);
    s.ReadU32(gc.fgPixel);
    s.ReadU32(gc.bgPixel);
    gc.fgColor = XhReadRGB(s);
    gc.bgColor = XhReadRGB(s);
    s.ReadU16(gc.dashOffset);
    s.ReadU16(gc.numInDashList);
    if (pgcLine)
        *pgcLine = gc;
    if (gc.lineStyle != 1 && gc.lineStyle != 2)
        return nullptr;
    std::unique_ptr<uint8_t[]> dashes(new (std::nothrow) uint8_t[gc.numInDashList]());
    if (dashes)
        s.Read(dashes.get(), gc.numInDashList);
    return dashes;
}

}  // namespace appshare
