// The geometry list readers over one packet body, one after another, and
// the region operations over what they read.
#include "appshare/host/XhRegion.h"

#include <cstddef>
#include <cstdint>

// The readers share one stream, so each begins where the one before stopped, and their order
// decides which bytes each one sees.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace appshare;
    // The upper bound of 1 MiB keeps the size within int32_t for the stream.
    if (size < 1 || size > 1 << 20)
        return 0;
    CXhRStream s(data, int32_t(size));
    int n = 0;
    CXhRegion rgn;
    GetRegionFromStream(s, rgn);
    if (XRelayBox* boxes = CreateXRelayRegionFromStream(s, &n)) {
        for (int i = 0; i < n && i < 64; ++i) {
            rgn.CombineBox(&boxes[i]);
            // Boxes 2, 5, 8 and so on take away the box added just before them, so the region
            // shrinks as well as grows.
            if (i % 3 == 2)
                rgn.SubtractBox(&boxes[i - 1]);
        }
        delete[] CreateTsRegionFromXRelayBox(boxes, n);
        delete[] boxes;
    }
    if (tagXRelayRegion* r = CreateXRelayRegionFromStream(s)) {
        // Both operands are the same region. The union is freed apart from r, so it must not share
        // memory with it.
        tagXRelayRegion* u = UnionRegion(r, r);
        XRelayBox bound;
        RegionBoundingBox(u, &bound);
        int nTs = 0;
        delete[] CreateTsRegionFromXRelayRegion(u, &nTs);
        XhFreeXRelayRegion(u);
        XhFreeXRelayRegion(r);
    }
    delete[] CreateXRelayRectListFromStream(s, &n);
    delete[] CreatePolyRectangleListFromStream(s, &n);
    delete[] CreatePointListFromStream(s, &n);
    delete[] CreateTsPointListFromStream(s, &n);
    delete[] CreatePolySegmentListFromStream(s, &n);
    delete[] CreatePolyArcListFromStream(s, &n);
    return 0;
}
