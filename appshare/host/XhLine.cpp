// Line orders: points, polylines, segments, rectangle outlines and arcs as
// the protocol's line, path, rectangle and pie orders, dashes broken into
// paths, and the X functions in the protocol's raster operations.
#include "appshare/host/XhLine.h"

#include "appshare/host/XhAsce.h"
#include "appshare/host/XhRecords.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/XGop.h"
#include "base/OXTrace.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace appshare {

namespace {

constexpr const char* kUnit = "xhline";

// By X function, GXclear to GXset: the ROP3 of a pattern over the
// destination, the ROP3 of a source bitmap over it, the ROP2 of a pen.
constexpr uint8_t g_XRelayPatternRopMatchTable[16] = {0x00, 0xA0, 0x50, 0xF0, 0x0A, 0xAA, 0x5A, 0xFA,
                                                      0x05, 0xA5, 0x55, 0xF5, 0x0F, 0xAF, 0x5F, 0xFF};
constexpr uint8_t g_XRelayImageRopMatchTable[16] = {0x00, 0x88, 0x44, 0xCC, 0x22, 0xAA, 0x66, 0xEE,
                                                    0x11, 0x99, 0x55, 0xDD, 0x33, 0xBB, 0x77, 0xFF};
constexpr uint8_t g_XRelayRopToTShareRop2Table[16] = {1, 9, 5, 13, 3, 11, 7, 15, 2, 10, 6, 14, 4, 12, 8, 16};

// The table's entry for the function; one past GXset is logged and taken
// as GXclear.
uint8_t RopOf(const uint8_t (&table)[16], uint8_t xrRop)
{
    if (xrRop >= 16) {
        OXAssert("FALSE", kUnit, __LINE__);
        return table[0];
    }
    return table[xrRop];
}

constexpr uint8_t kRop2XorPen = 7;
constexpr int kPointsPerFlush = 2000;
constexpr uint8_t kPieStyleArc = 3;

// A coordinate kept inside the 16-bit field (a float outside it has no
// integer value to take).
int16_t Coordinate16(float v)
{
    return int16_t(std::clamp(v, -32768.0f, 32767.0f));
}

TSPoint16 PointAt(float x1, float y1, float xs, float ys, float along)
{
    return TSPoint16{Coordinate16(x1 + xs * along), Coordinate16(y1 + ys * along)};
}

}  // namespace

uint8_t TShareRop3FromXRelayPatternRop(uint8_t xrRop)
{
    return RopOf(g_XRelayPatternRopMatchTable, xrRop);
}

uint8_t TShareRop3FromXRelayImageRop(uint8_t xrRop)
{
    return RopOf(g_XRelayImageRopMatchTable, xrRop);
}

uint8_t TShareRop2FromXRelayRop(uint8_t xrRop)
{
    return RopOf(g_XRelayRopToTShareRop2Table, xrRop);
}

uint8_t TSharePenStyle(uint8_t)
{
    return 0;
}

uint8_t TShareBkMixMode(uint8_t xrLineStyle)
{
    return xrLineStyle == 1 ? 1 : 2;
}

uint8_t TSharePenWidth(uint16_t xrLineWidth)
{
    if (xrLineWidth == 0)
        return 1;
    return xrLineWidth > 255 ? 255 : uint8_t(xrLineWidth);
}

bool XhPath::Allocate(size_t n)
{
    points.reset(new (std::nothrow) TSPoint16[n]);
    types.reset(new (std::nothrow) uint8_t[n]);
    count = 0;
    if (!points || !types) {
        points.reset();
        types.reset();
        return false;
    }
    count = n;
    return true;
}

bool XhRectanglePath(const XRectangle* rects, int n, XhPath& path)
{
    if (!path.Allocate(4 * size_t(std::max(n, 0))))
        return false;
    for (int i = 0; i < n; ++i) {
        const XRectangle& r = rects[i];
        const int16_t right = int16_t(r.x + r.width), bottom = int16_t(r.y + r.height);
        const TSPoint16 corners[4] = {{r.x, r.y}, {r.x, bottom}, {right, bottom}, {right, r.y}};
        const uint8_t kinds[4] = {kPathMoveTo, kPathLineTo, kPathLineTo, kPathLineToClose};
        std::copy(corners, corners + 4, path.points.get() + 4 * size_t(i));
        std::copy(kinds, kinds + 4, path.types.get() + 4 * size_t(i));
    }
    return true;
}

void CXhAsce::CreateDashPointListFromSegment(const XSegment* lpSegment, TSPoint16** lpPathPoints_return,
                                             uint8_t** lpPathTypes_return, const uint8_t* lpDash, int nDashNum,
                                             int nDashOffset, int* nDashLinePoint_return, int* nNextDashOffset)
{
    if (nDashNum < 1 || !lpDash || !lpSegment)
        return;
    const XSegment& segment = *lpSegment;
    const int even = lpDash[0];
    const int odd = nDashNum > 1 ? lpDash[1] : lpDash[0];
    const int period = even + odd;
    const int dx = segment.x2 - segment.x1;
    const int dy = segment.y2 - segment.y1;
    const int length = int(std::sqrt(double(dx) * dx + double(dy) * dy));
    if (period == 0 || length == 0)
        return;
    const float xs = float(dx) / float(length);
    const float ys = float(dy) / float(length);
    const int t = nDashOffset - period + length;
    int count = t / period;
    const int r = t % period;
    if (nDashOffset >= 0 && nDashOffset < even)
        ++count;
    if (r > 0)
        ++count;
    if (count < 1) {
        if (nDashLinePoint_return)
            *nDashLinePoint_return = 0;
        return;
    }
    const size_t n = 2 * size_t(count);
    std::unique_ptr<TSPoint16[]> points(new (std::nothrow) TSPoint16[n]);
    std::unique_ptr<uint8_t[]> types(new (std::nothrow) uint8_t[n]);
    if (!points || !types)
        return;

    // Dash k as its start and end along the segment.
    const float x1 = segment.x1, y1 = segment.y1;
    auto put = [&](int k, float from, float to) {
        points[2 * size_t(k)] = PointAt(x1, y1, xs, ys, from);
        types[2 * size_t(k)] = kPathMoveTo;
        points[2 * size_t(k) + 1] = PointAt(x1, y1, xs, ys, to);
        types[2 * size_t(k) + 1] = kPathLineTo;
    };
    float start = nDashOffset < even ? 0.0f : float(period - nDashOffset);
    float end = nDashOffset < even ? float(even - nDashOffset) : start + float(even);
    put(0, start, end);
    for (int k = 1; k < count; ++k) {
        start = end + float(odd);
        end = start + float(even);
        put(k, start, end);
    }
    if (r > 0) {
        const float lastStart = float(length - r);
        put(count - 1, lastStart, r < even ? float(length) : lastStart + float(even));
    }
    if (lpPathPoints_return)
        *lpPathPoints_return = points.release();
    if (lpPathTypes_return)
        *lpPathTypes_return = types.release();
    if (nDashLinePoint_return)
        *nDashLinePoint_return = int(n);
    if (nNextDashOffset)
        *nNextDashOffset = r < 0 ? 0 : r;
}

void CXhAsce::HandleXRelayLinePdu(CXhRStream& rStream, uint16_t pduType)
{
    XhOrderClip order;
    if (!XhReadOrderClip(rStream, order) || !m_bTsStarted)
        return;
    const tagXRelayVisual& visual = order.visual;
    const int nClip = order.count;
    const TSRect16* clip = order.rects.get();
    XRelayGCLine gc;
    const std::unique_ptr<uint8_t[]> dashes = CreateXRelayGCLineFromStream(rStream, &gc);
    XRelayBox winBox{};
    XhReadBox(rStream, winBox);

    // Pen and raster operation; an 8-plane XOR cursor (plane 1 cleared or
    // copied) shows as a yellow XOR pen. A function past GXset counts as
    // GXclear here as in the tables.
    uint8_t rop2 = TShareRop2FromXRelayRop(gc.rop);
    const uint8_t function = gc.rop >= 16 ? 0 : gc.rop;
    TSPen pen{};
    pen.style = TSharePenStyle(gc.lineStyle);
    pen.width = TSharePenWidth(gc.lineWidth);
    pen.color = XhToColor(gc.fgColor);
    const bool xorCase = visual.nplanes == 8 && gc.planeMask == 1 && (function == 0 || function == 3);
    if (xorCase && pduType != kXrPolyArc) {
        rop2 = kRop2XorPen;
        pen.color = TSColor{255, 255, 0};
    }
    const TSColor bg = XhToColor(gc.bgColor);
    const TSColor fg = XhToColor(gc.fgColor);
    const uint8_t mix = TShareBkMixMode(gc.lineStyle);
    TSBrush nullBrush{};
    nullBrush.style = 1;
    const int16_t nRects = int16_t(nClip);
    auto path = [&](const XhPath& p) {
        TSAPI_Path(&m_tsAsce, 0, 0, 1, 0, 1, bg, fg, rop2, &pen, 0, &nullBrush, 0, 0, 0, nullptr, nullptr,
                   uint16_t(p.count), p.points.get(), p.types.get(), nRects, clip);
    };
    // The dashes of one segment as one path; pNext, when given, takes the
    // offset for the next segment (left as it was when no dash came).
    auto dashPath = [&](const XSegment& segment, int offset, int* pNext) {
        TSPoint16* points = nullptr;
        uint8_t* types = nullptr;
        int count = 0;
        CreateDashPointListFromSegment(&segment, &points, &types, dashes.get(), gc.numInDashList, offset, &count,
                                       pNext);
        const std::unique_ptr<TSPoint16[]> ownPoints(points);
        const std::unique_ptr<uint8_t[]> ownTypes(types);
        if (count > 0)
            TSAPI_Path(&m_tsAsce, 0, 0, 1, 0, 1, bg, fg, rop2, &pen, 0, &nullBrush, 0, 0, 0, nullptr, nullptr,
                       uint16_t(count), points, types, nRects, clip);
    };
    // An empty dash list draws solid lines.
    const bool dashed = dashes && gc.numInDashList > 0;

    switch (pduType) {
    case kXrPolyPoint: {
        int n = 0;
        std::unique_ptr<TSPoint16[]> list(CreateTsPointListFromStream(rStream, &n));
        for (int i = 0; list && i < n; ++i) {
            TSAPI_OpaqueRectangle(&m_tsAsce, 0, 0, list[i].x, list[i].y, 1, 1, fg, nRects, clip);
            if (i > 0 && i % kPointsPerFlush == 0)
                m_pHost->FlushTShareBuffers();
        }
        break;
    }
    case kXrPolylines: {
        int n = 0;
        std::unique_ptr<TSPoint16[]> list(CreateTsPointListFromStream(rStream, &n));
        if (!list)
            break;
        if (!dashed) {
            if (n < 3) {
                for (int i = 1; i < n; ++i)
                    TSAPI_Line(&m_tsAsce, 0, 0, mix, list[i - 1].x, list[i - 1].y, list[i].x, list[i].y, bg, fg,
                               rop2, &pen, nRects, clip);
            } else {
                XhPath p;
                if (!p.Allocate(size_t(n)))
                    break;
                std::copy(list.get(), list.get() + n, p.points.get());
                std::fill(p.types.get(), p.types.get() + n, kPathLineTo);
                p.types[0] = kPathMoveTo;
                path(p);
            }
            break;
        }
        // Each segment goes on from the offset the last dashed one left (0
        // until one has dashes).
        int offset = gc.dashOffset, next = 0;
        for (int i = 1; i < n; ++i) {
            dashPath(XSegment{list[i - 1].x, list[i - 1].y, list[i].x, list[i].y}, offset, &next);
            offset = next;
        }
        break;
    }
    case kXrPolySegment: {
        int n = 0;
        std::unique_ptr<XSegment[]> list(CreatePolySegmentListFromStream(rStream, &n));
        if (!list)
            break;
        if (!dashed) {
            if (n < 3) {
                for (int i = 0; i < n; ++i)
                    TSAPI_Line(&m_tsAsce, 0, 0, mix, list[i].x1, list[i].y1, list[i].x2, list[i].y2, bg, fg, rop2,
                               &pen, nRects, clip);
            } else {
                XhPath p;
                if (!p.Allocate(2 * size_t(n)))
                    break;
                for (size_t i = 0; i < size_t(n); ++i) {
                    p.points[2 * i] = {list[i].x1, list[i].y1};
                    p.points[2 * i + 1] = {list[i].x2, list[i].y2};
                    p.types[2 * i] = kPathMoveTo;
                    p.types[2 * i + 1] = kPathLineTo;
                }
                path(p);
            }
            break;
        }
        for (int i = 0; i < n; ++i)
            dashPath(list[i], gc.dashOffset, nullptr);
        break;
    }
    case kXrPolyRectangle: {
        int n = 0;
        std::unique_ptr<XRectangle[]> list(CreatePolyRectangleListFromStream(rStream, &n));
        if (!list)
            break;
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                const XRectangle& r = list[i];
                TSAPI_Rectangle(&m_tsAsce, 0, 0, mix, r.x, r.y, int16_t(r.x + r.width + 1),
                                int16_t(r.y + r.height + 1), bg, fg, rop2, &pen, &nullBrush, 0, 0, 0, nullptr,
                                nullptr, nRects, clip);
            }
            break;
        }
        XhPath p;
        if (XhRectanglePath(list.get(), n, p))
            path(p);
        break;
    }
    case kXrPolyArc: {
        int n = 0;
        std::unique_ptr<XArc[]> list(CreatePolyArcListFromStream(rStream, &n));
        for (int i = 0; list && i < n; ++i) {
            const XArc& a = list[i];
            const TSRect16 bound{a.x, a.y, int16_t(a.x + a.width), int16_t(a.y + a.height)};
            const int start = a.angle1 / 64;
            const int end = start + a.angle2 / 64;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            XCalculateArcPoint(bound.left, bound.top, bound.right, bound.bottom, start, &x1, &y1);
            XCalculateArcPoint(bound.left, bound.top, bound.right, bound.bottom, end, &x2, &y2);
            TSAPI_Pie(&m_tsAsce, 0, 0, kPieStyleArc, bound, TSPoint16{int16_t(x1), int16_t(y1)},
                      TSPoint16{int16_t(x2), int16_t(y2)}, a.angle2 > 0 ? 1 : 2, mix, rop2, bg, fg, &pen, &nullBrush,
                      0, 0, 0, nullptr, nullptr, nRects, clip);
        }
        break;
    }
    default: break;
    }
}

}  // namespace appshare
