// The drawing-order senders.
#include "appshare/protocol/tshapi/TsSendOrder.h"

#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsSendCache.h"
#include "appshare/protocol/tshapi/TsSendPdu.h"

#include <vector>

namespace appshare {

namespace {

// Collects the indexes of one operation's objects; any object whose cache
// order did not go out spoils the order.
class Objects {
public:
    explicit Objects(LPTsAsce pAsce) : m_pAsce(pAsce) {}

    uint8_t Take(int32_t index)
    {
        if (index < 0) {
            m_ok = false;
            return 0;
        }
        return uint8_t(index);
    }
    uint8_t Region(int16_t numOfRect, const TSRect16* pRectList)
    {
        return Take(TSAPI_UpdateRegion(m_pAsce, numOfRect, pRectList));
    }
    uint8_t Color(TSColor color) { return Take(TSAPI_UpdateColor(m_pAsce, color)); }
    uint8_t Brush(const TSBrush* brush) { return Take(TSAPI_UpdateBrush(m_pAsce, brush)); }
    uint8_t Pen(const TSPen* pen) { return Take(TSAPI_UpdatePen(m_pAsce, pen)); }
    uint8_t ColorTable(uint8_t bitsPerPixel, const TSColorRGB* table)
    {
        return Take(TSAPI_UpdateColorTable(m_pAsce, uint16_t(1u << bitsPerPixel), table));
    }
    // The pattern of a style-4 brush: its colour table (8 bits or fewer),
    // then the pattern bitmap; other styles leave the three fields 0.
    template <class Order>
    void Pattern(Order* o, const TSBrush* brush, int16_t w, int16_t h, uint8_t bpp, const TSColorRGB* table,
                 const uint8_t* data)
    {
        o->colorTableCacheIndex = 0;
        o->brushBitmapCacheID = 0;
        o->brushBitmapCacheIndex = 0;
        if (!brush || brush->style != kTSBrushStylePattern)
            return;
        if (bpp <= 8)
            o->colorTableCacheIndex = ColorTable(bpp, table);
        Take(TSAPI_UpdateBrushBitmap(m_pAsce, w, h, bpp, data, table, &o->brushBitmapCacheIndex,
                                     &o->brushBitmapCacheID));
    }
    bool Ok() const { return m_ok; }

    template <class Order>
    void Send(uint8_t type, Order& o, std::initializer_list<TShPart> tail = {})
    {
        o.shareDataHeader.shareID = TSAPI_GetShareID(m_pAsce);
        if (m_ok)
            TShSendPdu(m_pAsce, TShBuf::Main, type, o, tail);
    }

private:
    LPTsAsce m_pAsce;
    bool m_ok = true;
};

}  // namespace

uint32_t TSAPI_DestinationBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                              int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t numOfRect,
                              const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSDestinationBltOrder o{};
    o.regionIndex = u.Region(numOfRect, pRectList);
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    u.Send(kTSDestinationBltOrder, o);
    return 0;
}

uint32_t TSAPI_PatternBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3,
                          TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush,
                          int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                          const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData, int16_t numOfRect,
                          const TSRect16* pRectList, uint8_t extraAction)
{
    Objects u(pAsce);
    TSPatternBltOrder o{};
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.brushIndex = u.Brush(brush);
    u.Pattern(&o, brush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
              brushBitmapData);
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    o.extraAction = extraAction;
    u.Send(kTSPatternBltOrder, o);
    return 0;
}

uint32_t TSAPI_ScreenBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft, int16_t destTop,
                         int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX, int16_t sourceY,
                         int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSScreenBltOrder o{};
    o.regionIndex = u.Region(numOfRect, pRectList);
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    o.sourceX = sourceX;
    o.sourceY = sourceY;
    u.Send(kTSScreenBltOrder, o);
    return 0;
}

uint32_t TSAPI_MemoryBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                         int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                         int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                         int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                         const uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList,
                         uint8_t cachableBitmap)
{
    if (pAsce->g_pictureQuality != kTSPictureLossless)
        return TSAPI_MemoryBltX(pAsce, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3,
                                sourceX, sourceY, backgroundColor, foregroundColor, bitmapWidth, bitmapHeight,
                                bitmapBitsPerPixel, colorTable, bitmapData, numOfRect, pRectList, cachableBitmap);
    // Strips need rows of at least one byte: a width of 1 or more and a depth
    // the bitmaps have.
    const uint8_t bpp = bitmapBitsPerPixel;
    if (bitmapWidth < 1 || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) || !bitmapData)
        return 0;
    const int32_t linewidthsize = int32_t(TSRowBytes(uint16_t(bitmapWidth), bpp));
    const int32_t maxline = int32_t(kTSStripBytes) / linewidthsize;
    for (int32_t height = bitmapHeight; height > 0;) {
        const int32_t h = height <= maxline ? height : maxline;
        TSAPI_MemoryBltX(pAsce, applicationID, bitmapID, destLeft, int16_t(destTop + bitmapHeight - height),
                         destWidth, int16_t(h), rop3, sourceX, sourceY, backgroundColor, foregroundColor, bitmapWidth,
                         int16_t(h), bpp, colorTable, bitmapData + int64_t(height - h) * linewidthsize, numOfRect,
                         pRectList, cachableBitmap);
        height -= h;
    }
    return 0;
}

uint32_t TSAPI_MemoryBltX(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                          int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                          int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, int16_t bitmapWidth,
                          int16_t bitmapHeight, uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable,
                          const uint8_t* bitmapData, int16_t numOfRect, const TSRect16* pRectList,
                          uint8_t cachableBitmap)
{
    Objects u(pAsce);
    TSMemoryBltOrder o{};
    if (bitmapBitsPerPixel <= 8)
        o.colorTableCacheIndex = u.ColorTable(bitmapBitsPerPixel, colorTable);
    if (bitmapWidth < 0 || bitmapHeight < 0)
        u.Take(kTShNotSent);
    else
        u.Take(TSAPI_UpdateBitmap(pAsce, bitmapID, uint16_t(bitmapWidth), uint16_t(bitmapHeight), bitmapBitsPerPixel,
                                  bitmapData, colorTable, &o.bitmapCacheIndex, &o.bitmapCacheID, cachableBitmap));
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    o.sourceX = sourceX;
    o.sourceY = sourceY;
    u.Send(kTSMemoryBltOrder, o);
    return 0;
}

uint32_t TSAPI_Memory3WayBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                             int16_t destTop, int16_t destWidth, int16_t destHeight, uint8_t rop3, int16_t sourceX,
                             int16_t sourceY, TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush,
                             int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                             const uint8_t* brushBitmapData, int16_t bitmapWidth, int16_t bitmapHeight,
                             uint8_t bitmapBitsPerPixel, const TSColorRGB* colorTable, const uint8_t* bitmapData,
                             int16_t numOfRect, const TSRect16* pRectList, uint8_t cachableBitmap)
{
    Objects u(pAsce);
    TSMemory3WayBltOrder o{};
    if (bitmapBitsPerPixel <= 8)
        o.colorTableCacheIndex = u.ColorTable(bitmapBitsPerPixel, colorTable);
    if (bitmapWidth < 0 || bitmapHeight < 0)
        u.Take(kTShNotSent);
    else
        u.Take(TSAPI_UpdateBitmap(pAsce, bitmapID, uint16_t(bitmapWidth), uint16_t(bitmapHeight), bitmapBitsPerPixel,
                                  bitmapData, colorTable, &o.bitmapCacheIndex, &o.bitmapCacheID, cachableBitmap));
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.brushIndex = u.Brush(brush);
    if (brush && brush->style == kTSBrushStylePattern)
        u.Take(TSAPI_UpdateBrushBitmap(pAsce, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel,
                                       brushBitmapData, colorTable, &o.brushBitmapCacheIndex,
                                       &o.brushBitmapCacheID));
    TShSetBlit(&o, applicationID, bitmapID, destLeft, destTop, destWidth, destHeight, rop3);
    o.sourceX = sourceX;
    o.sourceY = sourceY;
    u.Send(kTSMemory3WayBltOrder, o);
    return 0;
}

uint32_t TSAPI_Frame(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t numOfRectFrame,
                     const TSRect16* pRectFrameList, int16_t widthVertBorder, int16_t heightHorizBorder, uint8_t rop3,
                     TSColor backgroundColor, TSColor foregroundColor, const TSBrush* brush, int16_t brushBitmapWidth,
                     int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable,
                     const uint8_t* brushBitmapData, int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSFrameOrder o{};
    o.frameRegionIndex = u.Region(numOfRectFrame, pRectFrameList);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.brushIndex = u.Brush(brush);
    u.Pattern(&o, brush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
              brushBitmapData);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.widthVertBorder = widthVertBorder;
    o.heightHorizBorder = heightHorizBorder;
    o.rop3 = rop3;
    u.Send(kTSFrameOrder, o);
    return 0;
}

uint32_t TSAPI_Rectangle(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                         int16_t destLeft, int16_t destTop, int16_t destRight, int16_t destBottom,
                         TSColor backgroundColor, TSColor foregroundColor, uint8_t rop2, const TSPen* pPen,
                         const TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                         uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable,
                         const uint8_t* brushBitmapData, int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSRectangleOrder o{};
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.brushIndex = u.Brush(pBrush);
    u.Pattern(&o, pBrush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
              brushBitmapData);
    o.penIndex = u.Pen(pPen);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.backMixMode = backMixMode;
    o.destLeft = destLeft;
    o.destTop = destTop;
    o.destRight = destRight;
    o.destBottom = destBottom;
    o.rop2 = rop2;
    u.Send(kTSRectangleOrder, o);
    return 0;
}

uint32_t TSAPI_OpaqueRectangle(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft,
                               int16_t destTop, int16_t destWidth, int16_t destHeight, TSColor fillColor,
                               int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSOpaqueRectangleOrder o{};
    o.colorIndex = u.Color(fillColor);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.destLeft = destLeft;
    o.destTop = destTop;
    o.destWidth = destWidth;
    o.destHeight = destHeight;
    u.Send(kTSOpaqueRectangleOrder, o);
    return 0;
}

uint32_t TSAPI_Line(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode, int16_t startX,
                    int16_t startY, int16_t endX, int16_t endY, TSColor backgroundColor, TSColor foregroundColor,
                    uint8_t rop2, const TSPen* pen, int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSLineOrder o{};
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.penIndex = u.Pen(pen);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.backMixMode = backMixMode;
    o.startX = startX;
    o.startY = startY;
    o.endX = endX;
    o.endY = endY;
    o.rop2 = rop2;
    u.Send(kTSLineOrder, o);
    return 0;
}

uint32_t TSAPI_DesktopSave(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t action,
                           uint32_t saveID, int16_t destLeft, int16_t destTop, int16_t destRight, int16_t destBottom)
{
    Objects u(pAsce);
    TSDesktopSaveOrder o{};
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.action = action;
    o.saveID = saveID;
    o.destLeft = destLeft;
    o.destTop = destTop;
    o.destRight = destRight;
    o.destBottom = destBottom;
    u.Send(kTSDesktopSaveOrder, o);
    return 0;
}

uint32_t TSAPI_Text(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode, int16_t startX,
                    int16_t startY, TSColor backgroundColor, TSColor foregroundColor, int16_t extraSpacing,
                    uint32_t textFlags, const tagTSFontAttribute* fontAttribute, uint16_t numOfChars,
                    const uint16_t* textList, int16_t numOfRect, const TSRect16* pRectList, uint16_t textWidth,
                    uint16_t textHeight)
{
    Objects u(pAsce);
    TSTextOrder o{};
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.fontIndex = u.Take(TSAPI_UpdateFont(pAsce, fontAttribute));
    o.stringIndex = u.Take(TSAPI_UpdateString(pAsce, numOfChars, textList));
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.backMixMode = backMixMode;
    o.startX = startX;
    o.startY = startY;
    o.extraSpacing = extraSpacing;
    o.textFlags = textFlags;
    o.numOfChars = textList ? numOfChars : 0;
    o.textWidth = textWidth;
    o.textHeight = textHeight;
    u.Send(kTSTextOrder, o);
    return 0;
}

uint32_t TSAPI_ExtText(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                       int16_t startX, int16_t startY, TSColor backgroundColor, TSColor foregroundColor,
                       int16_t extraSpacing, uint32_t textFlags, const tagTSFontAttribute* fontAttribute,
                       int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom, uint16_t numOfChars,
                       const uint16_t* textList, const int16_t* deltaXList, int16_t numOfRect,
                       const TSRect16* pRectList, uint16_t textWidth, uint16_t textHeight)
{
    Objects u(pAsce);
    TSExtTextOrder o{};
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.fontIndex = u.Take(TSAPI_UpdateFont(pAsce, fontAttribute));
    o.stringIndex = u.Take(TSAPI_UpdateString(pAsce, numOfChars, textList));
    if (textFlags & kTSTextDeltaX)
        o.deltaXIndex = u.Take(TSAPI_UpdateDeltaX(pAsce, numOfChars, deltaXList));
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.backMixMode = backMixMode;
    o.startX = startX;
    o.startY = startY;
    o.extraSpacing = extraSpacing;
    o.textFlags = textFlags;
    o.clipRect = TSRect16{clipLeft, clipTop, clipRight, clipBottom};
    o.numOfChars = textList ? numOfChars : 0;
    o.textWidth = textWidth;
    o.textHeight = textHeight;
    u.Send(kTSExtTextOrder, o);
    return 0;
}

uint32_t TSAPI_IE5BitBlt(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t destLeft, int16_t destTop,
                         int16_t destWidth, int16_t destHeight, int16_t srcLeft, int16_t srcTop, uint8_t rop3,
                         TSColor bkColor, TSColor textColor, int16_t numOfRect, const TSRect16* pRectList,
                         uint16_t destinationBitmapID)
{
    Objects u(pAsce);
    TSIE5BitBltPDU o{};
    o.backgroundColorIndex = u.Color(bkColor);
    o.foregroundColorIndex = u.Color(textColor);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.destLeft = destLeft;
    o.destTop = destTop;
    o.destWidth = destWidth;
    o.destHeight = destHeight;
    o.srcLeft = srcLeft;
    o.srcTop = srcTop;
    o.rop3 = rop3;
    o.destinationBitmapID = destinationBitmapID;
    u.Send(kTSIE5BitBltPdu, o);
    return 0;
}

uint32_t TSAPI_Path(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t backMixMode,
                    int8_t drawPathMode, int8_t fillPathMode, TSColor backgroundColor, TSColor foregroundColor,
                    uint8_t rop2, const TSPen* pPen, uint8_t extPenStyle, const TSBrush* pBrush,
                    int16_t brushBitmapWidth, int16_t brushBitmapHeight, uint8_t brushBitmapBitsPerPixel,
                    const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData, uint16_t pointCount,
                    const TSPoint16* pointList, const uint8_t* typeList, int16_t numOfRect, const TSRect16* pRectList)
{
    if (pointCount && (!pointList || !typeList))
        return 0;
    Objects u(pAsce);
    TSPathOrder o{};
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.penIndex = u.Pen(pPen);
    o.brushIndex = u.Brush(pBrush);
    u.Pattern(&o, pBrush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
              brushBitmapData);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.backMixMode = backMixMode;
    o.drawPathMode = drawPathMode;
    o.fillPathMode = fillPathMode;
    o.rop2 = rop2;
    o.extPenStyle = extPenStyle;
    o.pointCount = pointCount;
    o.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    if (!u.Ok())
        return 0;
    // The record and its points are encoded in place in the buffer, counted
    // at once; the types follow as they are.
    struct Record {
        TSPathOrder* pOrder;
        const TSPoint16* pPoints;
    } record{&o, pointList};
    const TShPart types{typeList, pointCount};
    TShSendPacketRecord(
        pAsce, TShBuf::Main, kTSPathOrder, TSPathOrder::GetPDUSize() + uint32_t(pointCount) * TSPoint16::GetPDUSize(),
        [](void* p, TSMemArchive& ar) {
            const Record* r = static_cast<const Record*>(p);
            r->pOrder->SerializeTo(ar);
            TSFieldWriter writer(ar);
            for (uint16_t i = 0; i < r->pOrder->pointCount; ++i)
                writer(r->pPoints[i]);
        },
        &record, &types, 1);
    return 0;
}

uint32_t TSAPI_FloodFill(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, int16_t xStart, int16_t yStart,
                         TSColor fillColor, uint8_t fillType, TSColor backgroundColor, TSColor foregroundColor,
                         const TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                         uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable,
                         const uint8_t* brushBitmapData, int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSFloodFillOrder o{};
    o.fillColorIndex = u.Color(fillColor);
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.brushIndex = u.Brush(pBrush);
    u.Pattern(&o, pBrush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
              brushBitmapData);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.xStart = xStart;
    o.yStart = yStart;
    o.fillType = fillType;
    u.Send(kTSFloodFillOrder, o);
    return 0;
}

uint32_t TSAPI_Pie(LPTsAsce pAsce, uint16_t applicationID, uint16_t bitmapID, uint8_t drawPieStyle,
                   TSRect16 boundRect, TSPoint16 firstRadial, TSPoint16 secondRadial, uint8_t arcDirection,
                   uint8_t backMixMode, uint8_t rop2, TSColor backgroundColor, TSColor foregroundColor,
                   const TSPen* pPen, const TSBrush* pBrush, int16_t brushBitmapWidth, int16_t brushBitmapHeight,
                   uint8_t brushBitmapBitsPerPixel, const TSColorRGB* brushColorTable, const uint8_t* brushBitmapData,
                   int16_t numOfRect, const TSRect16* pRectList)
{
    Objects u(pAsce);
    TSPieOrder o{};
    o.backgroundColorIndex = u.Color(backgroundColor);
    o.foregroundColorIndex = u.Color(foregroundColor);
    o.penIndex = u.Pen(pPen);
    o.brushIndex = u.Brush(pBrush);
    u.Pattern(&o, pBrush, brushBitmapWidth, brushBitmapHeight, brushBitmapBitsPerPixel, brushColorTable,
              brushBitmapData);
    o.regionIndex = u.Region(numOfRect, pRectList);
    o.applicationID = applicationID;
    o.bitmapID = bitmapID;
    o.drawPieStyle = drawPieStyle;
    o.boundRect = boundRect;
    o.firstRadial = firstRadial;
    o.secondRadial = secondRadial;
    o.arcDirection = arcDirection;
    o.backMixMode = backMixMode;
    o.rop2 = rop2;
    u.Send(kTSPieOrder, o);
    return 0;
}

}  // namespace appshare
