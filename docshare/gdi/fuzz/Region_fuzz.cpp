// Regions from rectangle lists and polygons, combined and read back as
// region data into buffers of any size.
#include "docshare/gdi/x11/GraphicContext.h"
#include "docshare/gdi/x11/Region.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Input: a count byte, a buffer-size byte, then 16-bit values taken as
// rectangles (left, top, right, bottom) and as polygon points.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const short n = short(int8_t(data[0]));
    const DWORD room = DWORD(data[1]) * 8;
    data += 2;
    size -= 2;
    std::vector<tagTSRect16> rects(size / 8 + 1);
    std::memcpy(rects.data(), data, size / 8 * 8);
    const short count = n < short(rects.size()) ? n : short(rects.size());
    int flag = 0;
    Region a = AS_MakeRgnData(count, rects.data(), &flag);
    std::vector<XPoint> pts(size / 4 + 1);
    std::memcpy(pts.data(), data, size / 4 * 4);
    const int npts = int(size / 4);
    Region b = PD_PolygonRegion(pts.data(), &npts, 1, n & 1);
    if (a && b) {
        const ULONG ha = DvAttachRegion(a), hb = DvAttachRegion(b);
        const ULONG dest = CreateRectRgn(0, 0, 1, 1);
        CombineRgn(dest, ha, hb, (n & 3) + 1);
        std::vector<uint8_t> buf(room + 32);
        GetRegionData(dest, room, reinterpret_cast<RGNDATA*>(buf.data()));
        DeleteObject(ha);
        DeleteObject(hb);
        DeleteObject(dest);
        return 0;
    }
    if (a)
        XDestroyRegion(a);
    if (b)
        XDestroyRegion(b);
    return 0;
}
