// Fill orders: filled polygons, rectangles and arcs with solid colours,
// tiles, stipples and opaque stipples; a transparent stipple under an X
// function is emulated by the orders of the stipple maps.
#include "appshare/host/XhAsce.h"
#include "appshare/host/XhLine.h"
#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"
#include "appshare/common/XGop.h"

#include <algorithm>
#include <memory>
#include <new>

namespace appshare {

namespace {

enum FillStyle : uint8_t { kFillSolid = 0, kFillTiled = 1, kFillStippled = 2, kFillOpaqueStippled = 3 };
constexpr uint8_t kGXnoop = 5;

// GC of the fill orders, 28 bytes.
struct tagXRelayGCPattern {
    uint8_t rop = 0;
    uint8_t fillStyle = 0;
    uint8_t fillRule = 0;
    uint8_t arcMode = 0;
    uint32_t planeMask = 0;
    int16_t xOrg = 0;
    int16_t yOrg = 0;
    uint32_t fgPixel = 0;
    uint32_t bgPixel = 0;
    TSColorRGB fgColor{};
    TSColorRGB bgColor{};
};
typedef tagXRelayGCPattern XRelayGCPattern;

XRelayGCPattern ReadGCPattern(CXhRStream& s)
{
    XRelayGCPattern gc;
    gc.rop = XhReadU8(s);
    gc.fillStyle = XhReadU8(s);
    gc.fillRule = XhReadU8(s);
    gc.arcMode = XhReadU8(s);
    s.ReadU32(gc.planeMask);
    s.ReadI16(gc.xOrg);
    s.ReadI16(gc.yOrg);
    s.ReadU32(gc.fgPixel);
    s.ReadU32(gc.bgPixel);
    gc.fgColor = XhReadRGB(s);
    gc.bgColor = XhReadRGB(s);
    return gc;
}

// A stipple operation: its ROP3 and the colours of the 1-bit table's
// entries 0 and 1 (selectors: 0 foreground, 1 background, 2 black, 3 white).
struct tagXhStippleRop {
    uint8_t tsRop;
    int fg;
    int bg;
};
// The operations of one X function.
struct tagXhStippleRopMap {
    int nops;
    const tagXhStippleRop* pOpList;
};
// By X function, for pattern fills.
constexpr tagXhStippleRop g_xhStippleClear[] = {{0xA0, 3, 2}};
constexpr tagXhStippleRop g_xhStippleAnd[] = {{0xA0, 3, 0}};
constexpr tagXhStippleRop g_xhStippleAndReverse[] = {{0x5A, 2, 3}, {0xA0, 3, 0}};
constexpr tagXhStippleRop g_xhStippleCopy[] = {{0xA0, 3, 2}, {0x5A, 2, 0}};
constexpr tagXhStippleRop g_xhStippleAndInverted[] = {{0x0A, 2, 0}};
constexpr tagXhStippleRop g_xhStippleXor[] = {{0x5A, 2, 0}};
constexpr tagXhStippleRop g_xhStippleOr[] = {{0xFA, 2, 0}};
constexpr tagXhStippleRop g_xhStippleNor[] = {{0x5A, 2, 3}, {0x0A, 2, 0}};
constexpr tagXhStippleRop g_xhStippleEquiv[] = {{0xA5, 3, 0}};
constexpr tagXhStippleRop g_xhStippleInvert[] = {{0x5A, 2, 3}};
constexpr tagXhStippleRop g_xhStippleOrReverse[] = {{0x5A, 2, 3}, {0xFA, 2, 0}};
constexpr tagXhStippleRop g_xhStippleCopyInverted[] = {{0xA0, 3, 2}, {0xA5, 3, 0}};
constexpr tagXhStippleRop g_xhStippleOrInverted[] = {{0xAF, 3, 0}};
constexpr tagXhStippleRop g_xhStippleNand[] = {{0x5A, 2, 3}, {0xAF, 3, 0}};
constexpr tagXhStippleRop g_xhStippleSet[] = {{0xFA, 2, 3}};
// The same for memory blits: the source in place of the pattern.
constexpr tagXhStippleRop g_xhStippleMemoryClear[] = {{0x88, 3, 2}};
constexpr tagXhStippleRop g_xhStippleMemoryAnd[] = {{0x88, 3, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryAndReverse[] = {{0x66, 2, 3}, {0x88, 3, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryCopy[] = {{0x88, 3, 2}, {0x66, 2, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryAndInverted[] = {{0x22, 2, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryXor[] = {{0x66, 2, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryOr[] = {{0xEE, 2, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryNor[] = {{0x66, 2, 3}, {0x22, 2, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryEquiv[] = {{0x99, 3, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryInvert[] = {{0x66, 2, 3}};
constexpr tagXhStippleRop g_xhStippleMemoryOrReverse[] = {{0x66, 2, 3}, {0xEE, 2, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryCopyInverted[] = {{0x88, 3, 2}, {0x99, 3, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryOrInverted[] = {{0xBB, 3, 0}};
constexpr tagXhStippleRop g_xhStippleMemoryNand[] = {{0x66, 2, 3}, {0xBB, 3, 0}};
constexpr tagXhStippleRop g_xhStippleMemorySet[] = {{0xEE, 2, 3}};
constexpr tagXhStippleRopMap g_xhStippleRopMap[16] = {
    {1, g_xhStippleClear},
    {1, g_xhStippleAnd},
    {2, g_xhStippleAndReverse},
    {2, g_xhStippleCopy},
    {1, g_xhStippleAndInverted},
    {0, nullptr},
    {1, g_xhStippleXor},
    {1, g_xhStippleOr},
    {2, g_xhStippleNor},
    {1, g_xhStippleEquiv},
    {1, g_xhStippleInvert},
    {2, g_xhStippleOrReverse},
    {2, g_xhStippleCopyInverted},
    {1, g_xhStippleOrInverted},
    {2, g_xhStippleNand},
    {1, g_xhStippleSet},
};
constexpr tagXhStippleRopMap g_xhStippleMemoryRopMap[16] = {
    {1, g_xhStippleMemoryClear},
    {1, g_xhStippleMemoryAnd},
    {2, g_xhStippleMemoryAndReverse},
    {2, g_xhStippleMemoryCopy},
    {1, g_xhStippleMemoryAndInverted},
    {0, nullptr},
    {1, g_xhStippleMemoryXor},
    {1, g_xhStippleMemoryOr},
    {2, g_xhStippleMemoryNor},
    {1, g_xhStippleMemoryEquiv},
    {1, g_xhStippleMemoryInvert},
    {2, g_xhStippleMemoryOrReverse},
    {2, g_xhStippleMemoryCopyInverted},
    {1, g_xhStippleMemoryOrInverted},
    {2, g_xhStippleMemoryNand},
    {1, g_xhStippleMemorySet},
};

}  // namespace

void CXhAsce::HandleXRelayFillPdu(CXhRStream& rStream, uint16_t pduType)
{
    XhOrderClip order;
    if (!XhReadOrderClip(rStream, order) || !m_bTsStarted)
        return;
    const tagXRelayVisual& visual = order.visual;
    const int nClip = order.count;
    const TSRect16* clip = order.rects.get();
    const XRelayGCPattern gc = ReadGCPattern(rStream);
    if (pduType == kXrFillPolygon && gc.rop == kGXnoop)
        return;

    tagXRelayPixmapInfo pixmap;
    const uint8_t* bits = nullptr;
    if (gc.fillStyle >= kFillTiled && gc.fillStyle <= kFillOpaqueStippled) {
        bits = CreateTsBitmapFromStream(rStream, &visual, &pixmap);
        if (!bits) {
            RequestXRelayRefreshScreen();
            return;
        }
        if (gc.fillStyle == kFillTiled && pixmap.bitsPerPixel <= 8)
            GetTsColormapFromStream(rStream, m_TShare256Colormap, nullptr);
    }
    XRelayBox winBox{};
    XhReadBox(rStream, winBox);

    const TSColor cFg = XhToColor(gc.fgColor), cBg = XhToColor(gc.bgColor);
    const int ox = winBox.x1 + gc.xOrg, oy = winBox.y1 + gc.yOrg;
    TSBrush brush{};
    brush.color = gc.fgColor;
    if (gc.fillStyle == kFillSolid) {
        brush.originX = uint8_t(gc.xOrg);
        brush.originY = uint8_t(gc.yOrg);
    } else {
        brush.originX = uint8_t(WrapTile(ox, pixmap.width));
        brush.originY = uint8_t(WrapTile(oy, pixmap.height));
        brush.style = 4;
    }
    const TSColorRGB* tileTable = pixmap.bitsPerPixel <= 8 ? m_TShare256Colormap : m_TShare256MonochromeColormap;
    const int16_t pw = int16_t(pixmap.width), ph = int16_t(pixmap.height);
    const uint8_t pbpp = pixmap.bitsPerPixel;
    const int16_t nRects = int16_t(nClip);
    const tagXhStippleRopMap& stipple = g_xhStippleRopMap[gc.rop & 15];
    const tagXhStippleRopMap& stippleMemory = g_xhStippleMemoryRopMap[gc.rop & 15];
    // A stipple operation's two colours by their selectors.
    auto setStippleTable = [this, &cFg, &cBg](int fgType, int bgType) {
        SetTsColorRGBByStippleType(&m_TSharePatternBrushColormap[0], fgType, &cFg, &cBg);
        SetTsColorRGBByStippleType(&m_TSharePatternBrushColormap[1], bgType, &cFg, &cBg);
    };
    auto stippleColor = [&cFg, &cBg](int type) {
        TSColor c{};
        SetTsColorByStippleType(&c, type, &cFg, &cBg);
        return c;
    };

    if (pduType == kXrFillPolygon) {
        XhReadI32(rStream);  // the shape hint
        int n = 0;
        std::unique_ptr<TSPoint16[]> points(CreateTsPointListFromStream(rStream, &n));
        if (!points)
            return;
        // No memory for the point types: the polygon is not sent.
        const std::unique_ptr<uint8_t[]> types(new (std::nothrow) uint8_t[size_t(n)]);
        if (!types)
            return;
        std::fill(types.get(), types.get() + n, kPathLineTo);
        types[0] = kPathMoveTo;
        types[size_t(n - 1)] |= 1;
        const uint8_t fillMode = gc.fillRule == 0 ? 1 : 2;
        TSPen pen{};
        pen.width = 1;
        pen.color = cFg;
        const uint8_t rop2 = TShareRop2FromXRelayRop(gc.rop);
        auto path = [&](int16_t bw, int16_t bh, uint8_t bpp, const TSColorRGB* table, const uint8_t* data) {
            TSAPI_Path(&m_tsAsce, 0, 0, 1, 2, int8_t(fillMode), cFg, cBg, rop2, &pen, 0, &brush, bw, bh, bpp, table,
                       data, uint16_t(n), points.get(), types.get(), nRects, clip);
        };
        switch (gc.fillStyle) {
        case kFillSolid: path(0, 0, 0, nullptr, nullptr); break;
        case kFillTiled: path(pw, ph, pbpp, tileTable, bits); break;
        case kFillStippled:
            for (int i = 0; i < stipple.nops; ++i) {
                setStippleTable(stipple.pOpList[i].fg, stipple.pOpList[i].bg);
                path(pw, ph, 1, m_TSharePatternBrushColormap, bits);
            }
            break;
        case kFillOpaqueStippled:
            setStippleTable(1, 0);  // background, foreground
            path(pw, ph, 1, m_TSharePatternBrushColormap, bits);
            break;
        default: break;
        }
        return;
    }

    if (pduType == kXrPolyFillArc) {
        int n = 0;
        std::unique_ptr<XArc[]> arcs(CreatePolyArcListFromStream(rStream, &n));
        if (!arcs || gc.fillStyle > kFillOpaqueStippled)
            return;
        const uint8_t rop2 = TShareRop2FromXRelayRop(gc.rop);
        const uint8_t drawStyle = gc.arcMode == 0 ? 2 : 1;
        TSPen pen{};
        pen.width = 1;
        pen.color = cFg;
        if (gc.fillStyle >= kFillStippled)
            setStippleTable(1, 0);  // background, foreground
        for (int i = 0; i < n; ++i) {
            const XArc& a = arcs[i];
            const TSRect16 bound{a.x, a.y, int16_t(a.x + a.width), int16_t(a.y + a.height)};
            const int start = a.angle1 / 64, end = start + a.angle2 / 64;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (end - start == 360) {
                x1 = x2 = bound.right;
                y1 = y2 = (bound.top + bound.bottom) / 2;
            } else {
                XCalculateArcPoint(bound.left, bound.top, bound.right, bound.bottom, start, &x1, &y1);
                XCalculateArcPoint(bound.left, bound.top, bound.right, bound.bottom, end, &x2, &y2);
            }
            const TSPoint16 r1{int16_t(x1), int16_t(y1)}, r2{int16_t(x2), int16_t(y2)};
            const uint8_t dir = a.angle2 > 0 ? 1 : 2;
            if (gc.fillStyle == kFillSolid)
                TSAPI_Pie(&m_tsAsce, 0, 0, drawStyle, bound, r1, r2, dir, 2, rop2, cFg, cBg, &pen, &brush, 0, 0, 0,
                          nullptr, nullptr, nRects, clip);
            else if (gc.fillStyle == kFillTiled)
                TSAPI_Pie(&m_tsAsce, 0, 0, drawStyle, bound, r1, r2, dir, 2, rop2, cBg, cFg, &pen, &brush, pw, ph,
                          pbpp, tileTable, bits, nRects, clip);
            else
                TSAPI_Pie(&m_tsAsce, 0, 0, drawStyle, bound, r1, r2, dir, 2, rop2, cBg, cFg, &pen, &brush, pw, ph, 1,
                          m_TSharePatternBrushColormap, bits, nRects, clip);
        }
        return;
    }

    // Poly fill rectangle.
    int n = 0;
    std::unique_ptr<XRectangle[]> rects(CreatePolyRectangleListFromStream(rStream, &n));
    if (!rects)
        return;
    const uint8_t rop3 = TShareRop3FromXRelayPatternRop(gc.rop);
    const TSPen zeroPen{};
    // Three or more copied rectangles go as one path; without memory for
    // it, one by one.
    XhPath batchPath;
    const bool pathBatch = n >= 3 && rop3 == 0xF0 && gc.fillStyle != kFillStippled &&
                           XhRectanglePath(rects.get(), n, batchPath);
    auto batch = [&](int16_t bw, int16_t bh, uint8_t bpp, const TSColorRGB* table, const uint8_t* data) {
        TSAPI_Path(&m_tsAsce, 0, 0, 1, 2, 1, cFg, cBg, 13, &zeroPen, 0, &brush, bw, bh, bpp, table, data,
                   uint16_t(batchPath.count), batchPath.points.get(), batchPath.types.get(), nRects, clip);
    };
    auto perRect = [&](TSColor bg, TSColor fg, int16_t bw, int16_t bh, uint8_t bpp, const TSColorRGB* table,
                       const uint8_t* data) {
        for (int i = 0; i < n; ++i) {
            const XRectangle& r = rects[i];
            if (r.width == 0 || r.height == 0)
                continue;
            TSAPI_PatternBlt(&m_tsAsce, 0, 0, r.x, r.y, int16_t(r.width), int16_t(r.height), rop3, bg, fg, &brush, bw,
                             bh, bpp, table, data, nRects, clip, 0);
        }
    };
    switch (gc.fillStyle) {
    case kFillSolid:
        pathBatch ? batch(0, 0, 0, nullptr, nullptr) : perRect(cBg, cFg, 0, 0, 0, nullptr, nullptr);
        break;
    case kFillTiled: pathBatch ? batch(pw, ph, pbpp, tileTable, bits) : perRect(cFg, cBg, pw, ph, pbpp, tileTable, bits); break;
    case kFillStippled:
        if (ox >= -127 && ox <= 127 && oy >= -127 && oy <= 127) {
            for (int i = 0; i < n; ++i) {
                const XRectangle& r = rects[i];
                for (int k = 0; k < stipple.nops; ++k) {
                    setStippleTable(stipple.pOpList[k].fg, stipple.pOpList[k].bg);
                    TSAPI_PatternBlt(&m_tsAsce, 0, 0, r.x, r.y, int16_t(r.width), int16_t(r.height),
                                     stipple.pOpList[k].tsRop, cBg, cFg, &brush, pw, ph, 1, m_TSharePatternBrushColormap,
                                     bits, nRects, clip, 0);
                }
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const XRectangle& r = rects[i];
                int srcX = r.x - gc.xOrg - winBox.x1, srcY = r.y - gc.yOrg - winBox.y1;
                // A small fill out of a large stipple sends the part of it
                // that the rectangle reads (where it lies on the stipple).
                std::unique_ptr<uint8_t[]> part;
                int partX = std::max(srcX, 0), partY = std::max(srcY, 0);
                int partW = std::min(srcX + int(r.width), int(pw)) - partX;
                int partH = std::min(srcY + int(r.height), int(ph)) - partY;
                if (UseSubPixmap(r.width, r.height, pw, ph))
                    part.reset(CreateTsSubBitmap(pw, ph, pbpp, bits, &partX, &partY, &partW, &partH));
                const uint8_t* source = part ? part.get() : bits;
                const int16_t sw = part ? int16_t(partW) : pw, sh = part ? int16_t(partH) : ph;
                if (part) {
                    srcX -= partX;
                    srcY -= partY;
                }
                for (int k = 0; k < stippleMemory.nops; ++k)
                    TSAPI_MemoryBlt(&m_tsAsce, 0, 0, r.x, r.y, int16_t(r.width), int16_t(r.height),
                                    stippleMemory.pOpList[k].tsRop, int16_t(srcX), int16_t(srcY),
                                    stippleColor(stippleMemory.pOpList[k].bg),
                                    stippleColor(stippleMemory.pOpList[k].fg), sw, sh, pbpp,
                                    m_TShare256MonochromeColormap, source, nRects, clip, 1);
            }
        }
        break;
    case kFillOpaqueStippled:
        if (ox <= 255 && oy <= 255) {
            setStippleTable(1, 0);  // background, foreground
            pathBatch ? batch(pw, ph, 1, m_TSharePatternBrushColormap, bits)
                      : perRect(cFg, cBg, pw, ph, 1, m_TSharePatternBrushColormap, bits);
        } else {
            setStippleTable(0, 1);  // foreground, background
            for (int i = 0; i < n; ++i) {
                const XRectangle& r = rects[i];
                TSAPI_MemoryBlt(&m_tsAsce, 0, 0, r.x, r.y, int16_t(r.width), int16_t(r.height), 0xCC,
                                int16_t(r.x - gc.xOrg - winBox.x1), int16_t(r.y - gc.yOrg - winBox.y1), cFg, cBg, pw,
                                ph, pbpp, m_TSharePatternBrushColormap, bits, nRects, clip, 1);
            }
        }
        break;
    default: break;
    }
}

}  // namespace appshare
