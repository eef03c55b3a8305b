// A motion behaviour read from any bytes and stepped along its path. The
// first four bytes are the progress (a float, little-endian; -1.0 reverts),
// the rest an early motion body: by, from and to, then the path's point
// count, points and segment kinds (curve kinds at either end, counts the
// body cannot hold, empty paths). Every step puts the target inside the
// path's bounds and nothing reads past the points read.
#include "docshare/anim/PDAnimBehavior.h"
#include "docshare/anim/PDTimeLine.h"
#include "docshare/anim/tests/PDAnimTestSupport.h"
#include "docshare/format/PDFormatObjects.h"
#include "docshare/object/PDArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 65536)
        return 0;
    const uint32_t nBits = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                           uint32_t(data[3]) << 24;
    float fPercent;
    std::memcpy(&fPercent, &nBits, sizeof fPercent);
    std::vector<uint8_t> body(data + 4, data + size);
    CPDMemArchive ar(body.data(), static_cast<DWORD>(body.size()), 0);
    PDBodyIn in(ar, static_cast<int64_t>(body.size()));
    CPDMotionEffect m;
    if (!m.ReadBody(in, true))
        return 0;
    m.FitPathToPolyline();
    const tagPDPoint16* pPoints = m.GetPathPointData();
    const size_t nPoints = m.GetPathPointDataSize() / sizeof(tagPDPoint16);
    if (!m.GetPolyline().empty()) {
        int32_t nMinX = INT32_MAX, nMaxX = INT32_MIN, nMinY = INT32_MAX, nMaxY = INT32_MIN;
        for (size_t i = 0; i < nPoints; ++i) {
            nMinX = std::min<int32_t>(nMinX, pPoints[i].x);
            nMaxX = std::max<int32_t>(nMaxX, pPoints[i].x);
            nMinY = std::min<int32_t>(nMinY, pPoints[i].y);
            nMaxY = std::max<int32_t>(nMaxY, pPoints[i].y);
        }
        for (float f : {0.0f, 0.5f, 1.0f, fPercent}) {
            if (!(f >= 0.0f && f <= 1.0f))
                continue;
            const PDPoint pt = m.PointOnPolyline(f);
            // Curves stay within their control points.
            if (pt.x < nMinX - 1 || pt.x > nMaxX + 1 || pt.y < nMinY - 1 || pt.y > nMaxY + 1)
                abort();
        }
    }
    PDAnimTestGroup* pGroup = new PDAnimTestGroup;
    PDAnimObject target = {pGroup, -1, -1, -1, -1};
    CPDTimeLine timeLine;
    const tagPDRect rcSlide = {0, 0, 9600, 7200};
    m.Animate(fPercent, &rcSlide, &timeLine, &target);
    m.Animate(-1.0f, &rcSlide, &timeLine, &target);
    if (pGroup->m_ptPos.x != 100 || pGroup->m_ptPos.y != 100)
        abort();
    delete pGroup;
    return 0;
}
