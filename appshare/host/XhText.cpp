// Text orders: the extension renders the glyphs; drawn text becomes a
// three-way blit through the glyph bitmap, image text a plain blit of it.
#include "appshare/host/XhAsce.h"

#include "appshare/host/XhPixmap.h"
#include "appshare/protocol/tshapi/TsSendOrder.h"

#include <memory>

namespace appshare {

namespace {

constexpr uint8_t kRopTextThroughGlyphs = 0xE2;
constexpr uint8_t kRopSrcCopy = 0xCC;

// A bitmap converted to 24 bits a pixel, rows padded to 32 bits.
void XhRecordAs24Bits(tagXRelayPixmapInfo& info)
{
    info.bitsPerPixel = info.depth = 24;
    info.bytesPerLine = int32_t((24 * int64_t(info.width) + 31) / 32 * 4);
}

tagXRelayGCFont ReadGCFont(CXhRStream& s)
{
    tagXRelayGCFont gc;
    gc.rop = XhReadU8(s);
    gc.fillStyle = XhReadU8(s);
    gc.fillRule = XhReadU8(s);
    XhReadU8(s);  // padding
    s.ReadI16(gc.patOrgX);
    s.ReadI16(gc.patOrgY);
    s.ReadU32(gc.planeMask);
    s.ReadU32(gc.fgPixel);
    s.ReadU32(gc.bgPixel);
    gc.fgColor = XhReadRGB(s);
    gc.bgColor = XhReadRGB(s);
    return gc;
}

}  // namespace

void CXhAsce::HandleXRelayTextPdu(CXhRStream& rStream, uint16_t pduType)
{
    XhOrderClip order;
    if (!XhReadOrderClip(rStream, order) || !m_bTsStarted)
        return;
    const tagXRelayVisual& visual = order.visual;
    const int nClip = order.count;
    const TSRect16* clip = order.rects.get();
    tagXRelayPixmapInfo glyphInfo;
    const std::unique_ptr<uint8_t[]> glyphs(CreateTsTextBitmapFromStream(rStream, &visual, &glyphInfo));
    if (!glyphs)
        return;
    XRelayBox winBox{}, bound{};
    XhReadBox(rStream, winBox);
    XhReadBox(rStream, bound);
    const tagXRelayGCFont gc = ReadGCFont(rStream);
    const uint8_t fillStyle = gc.fillStyle;
    const TSColorRGB fgColor = gc.fgColor, bgColor = gc.bgColor;

    // The fill's bitmap: a tile (24 bits) or an opaque stipple in the two colours.
    tagXRelayPixmapInfo fillInfo;
    std::unique_ptr<uint8_t[]> fill;
    const TSColorRGB* fillTable = m_TShare256MonochromeColormap;
    if (fillStyle == 1 || fillStyle == 3) {
        fill.reset(CreateTsTextBitmapFromStream(rStream, &visual, &fillInfo));
        if (!fill)
            return;
        if (fillStyle == 1 && fillInfo.bitsPerPixel <= 8)
            GetTsColormapFromStream(rStream, m_TShare256Colormap, nullptr);
        if (fillStyle == 1 && fillInfo.bitsPerPixel == 8) {
            fill.reset(TsDIB24FromDIB8(fillInfo.width, fillInfo.height, fillInfo.bitsPerPixel, m_TShare256Colormap,
                                       fill.get()));
            if (!fill)
                return;
            XhRecordAs24Bits(fillInfo);
        } else if (fillStyle == 1 && fillInfo.bitsPerPixel < 8) {
            fillTable = m_TShare256Colormap;
        } else if (fillStyle == 3) {
            fill.reset(TsDIB24FromDIB1(fillInfo.width, fillInfo.height, fillInfo.bitsPerPixel, XhToColor(fgColor),
                                       XhToColor(bgColor), fill.get()));
            if (!fill)
                return;
            XhRecordAs24Bits(fillInfo);
        }
    }

    const int16_t left = bound.x1, top = bound.y1;
    const int16_t width = int16_t(bound.x2 - bound.x1), height = int16_t(bound.y2 - bound.y1);
    const int16_t nRects = int16_t(nClip);
    if (pduType == kXrImageText8 || pduType == kXrImageText16) {
        TSAPI_MemoryBlt(&m_tsAsce, 0, 0, left, top, width, height, kRopSrcCopy, 0, 0, XhToColor(fgColor),
                        XhToColor(bgColor), int16_t(glyphInfo.width), int16_t(glyphInfo.height),
                        glyphInfo.bitsPerPixel, m_TShare256MonochromeColormap, glyphs.get(), nRects, clip, 0);
        return;
    }
    if (fillStyle > 3)
        return;
    TSBrush brush{};
    const bool bitmapBrush = fillStyle == 1 || fillStyle == 3;
    brush.style = bitmapBrush ? 4 : 0;
    if (!bitmapBrush)
        brush.color = fgColor;
    TSAPI_Memory3WayBlt(&m_tsAsce, 0, 0, left, top, width, height, kRopTextThroughGlyphs, 0, 0,
                        TSColor{255, 255, 255}, TSColor{0, 0, 0}, &brush,
                        bitmapBrush ? int16_t(fillInfo.width) : 0, bitmapBrush ? int16_t(fillInfo.height) : 0,
                        bitmapBrush ? fillInfo.bitsPerPixel : 0, bitmapBrush ? fill.get() : nullptr,
                        int16_t(glyphInfo.width), int16_t(glyphInfo.height), glyphInfo.bitsPerPixel, fillTable,
                        glyphs.get(), nRects, clip, 0);
}

}  // namespace appshare
