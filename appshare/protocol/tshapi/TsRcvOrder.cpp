// Receiving the drawing orders, and the path, flood-fill and pie orders.
// Each handler works in the same steps: the body must hold the order, the
// peer must be known, the order's cache entries are looked up (a missing
// clip region draws with -1 rectangles unless the order needs it), the
// bitmaps it draws are decoded into images that live until its callback
// returns, then the callback runs if the owner registered it.
#include "appshare/protocol/tshapi/TsRcvOrder.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsRcvDispatch.h"
#include "appshare/protocol/tshapi/TsRcvImage.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"
#include "appshare/protocol/tshapi/TsSubUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace appshare {

namespace {

constexpr uint8_t kTSBrushStyleBitmap = 4;

// The clip region of an order: -1 and null when the cache has none.
struct RegionArgs {
    int16_t numOfRect = -1;
    TSRect16* pRectList = nullptr;
    bool found = false;
};

RegionArgs LookUpRegion(tagTShASCEInfo* pRemote, uint8_t regionIndex)
{
    RegionArgs args;
    if (tagTSRegionCacheStruct* pRegion = TShGetRegionCacheItem(pRemote, regionIndex)) {
        args.numOfRect = pRegion->numOfRect;
        args.pRectList = pRegion->rectList();
        args.found = true;
    }
    return args;
}

TSColor ColorOf(tagTShASCEInfo* pRemote, uint8_t index)
{
    return *TShGetColorCacheItem(pRemote, index);
}

// The brush of a shape order with its pattern bitmap when the brush's style
// takes one.
struct BrushArgs {
    TSBrush* pBrush = nullptr;
    int16_t width = 0;
    int16_t height = 0;
    uint8_t bitsPerPixel = 0;
    TSColorRGB* pColorTable = nullptr;
    DecodedBitmap image;
};

// False drops the order: no brush, a bitmap brush without its bitmap or with
// a bitmap that cannot be drawn (raw bytes matching its rows as rawRows
// asks). pszInvalidBps names the order that refuses (and traces) brush
// bitmaps over 32 bits per pixel.
bool LookUpBrush(const tagTsAsce* pAsce, tagTShASCEInfo* pRemote, uint8_t brushIndex, uint8_t colorTableIndex,
                 uint8_t bitmapCacheID, uint8_t bitmapIndex, BrushArgs* pArgs, TsRawRows rawRows = TsRawRows::kExact,
                 const char* pszInvalidBps = nullptr)
{
    pArgs->pBrush = TShGetBrushCacheItem(pRemote, brushIndex);
    if (!pArgs->pBrush)
        return false;
    if (pArgs->pBrush->style != kTSBrushStyleBitmap)
        return true;
    tagTSBitmapCacheStruct* pEntry = TShGetBitmapCacheItem(pRemote, bitmapCacheID, bitmapIndex);
    if (!pEntry)
        return false;
    if (pszInvalidBps && pEntry->bitmapBitsPerPixel > kMaxBitsPerPixel) {
        TShDebugTrace(pAsce, "%s", pszInvalidBps);
        return false;
    }
    if (!pArgs->image.Decode(pEntry, false, rawRows))
        return false;
    // The callbacks are not told the table's length: a table goes with the
    // brush only when it has a colour for every pixel value.
    if (pEntry->bitmapBitsPerPixel <= 8 && !pArgs->image.IsJpeg())
        if (tagTSColorTableCacheStruct* pTable = TShGetColorTableCacheItem(pRemote, colorTableIndex))
            if (pTable->numOfColors >= (1u << pEntry->bitmapBitsPerPixel))
                pArgs->pColorTable = pTable->colorTable();
    pArgs->width = int16_t(pEntry->bitmapWidth);
    pArgs->height = int16_t(pEntry->bitmapHeight);
    pArgs->bitsPerPixel = pEntry->bitmapBitsPerPixel;
    return true;
}

// The source bitmap of the memory blits with its colour table; the order
// needs both the bitmap and the region.
struct SourceArgs {
    tagTSBitmapCacheStruct* pEntry = nullptr;
    TSColorRGB* pColorTable = nullptr;
    int32_t nColors = 0;
    DecodedBitmap image;
};

bool LookUpSource(tagTShASCEInfo* pRemote, uint8_t cacheID, uint8_t index, uint8_t colorTableIndex,
                  const RegionArgs& region, bool bAllowDlc, SourceArgs* pArgs)
{
    pArgs->pEntry = TShGetBitmapCacheItem(pRemote, cacheID, index);
    if (!pArgs->pEntry || !region.found)
        return false;
    if (!pArgs->image.Decode(pArgs->pEntry, bAllowDlc))
        return false;
    if (pArgs->pEntry->bitmapBitsPerPixel <= 8 && !pArgs->image.IsJpeg())
        if (tagTSColorTableCacheStruct* pTable = TShGetColorTableCacheItem(pRemote, colorTableIndex)) {
            pArgs->pColorTable = pTable->colorTable();
            pArgs->nColors = pTable->numOfColors;
        }
    return true;
}

// The font of a text order, built from the font and face-name caches.
class FontArgs {
public:
    FontArgs() = default;
    FontArgs(const FontArgs&) = delete;
    FontArgs& operator=(const FontArgs&) = delete;
    ~FontArgs() { TShFreeMem(m_pFont); }

    bool Build(tagTShASCEInfo* pRemote, uint8_t fontIndex)
    {
        const uint8_t* pSlot = TShGetFontCacheItem(pRemote, fontIndex);
        if (!pSlot)
            return false;
        const tagTSFontCacheStruct font = tagTSFontCacheStruct::Load(pSlot);
        tagTSStringCacheStruct* pName = TShGetFontFaceNameCacheItem(pRemote, font.faceNameIndex);
        if (!pName)
            return false;
        m_pFont = static_cast<tagTSFontAttribute*>(
            TShAllocMem(uint32_t(sizeof(tagTSFontAttribute) + 2 * (uint32_t(pName->numOfChars) + 1))));
        if (!m_pFont)
            return false;
        m_pFont->height = font.height;
        m_pFont->averageWidth = font.averageWidth;
        m_pFont->escapement = font.escapement;
        m_pFont->orientation = font.orientation;
        m_pFont->weight = font.weight;
        m_pFont->charSet = font.charSet;
        m_pFont->outPrecision = font.outPrecision;
        m_pFont->clipPrecision = font.clipPrecision;
        m_pFont->quality = font.quality;
        m_pFont->pitchAndFamily = font.pitchAndFamily;
        const uint32_t n = std::min<uint32_t>(font.faceNameLen, pName->numOfChars);
        TShStrNCopy(m_pFont->faceName(), pName->string(), n);
        m_pFont->faceName()[n] = 0;
        return true;
    }
    tagTSFontAttribute* Get() const { return m_pFont; }

private:
    tagTSFontAttribute* m_pFont = nullptr;
};

// The order's body and the peer; null when the order is dropped. The order
// starts zeroed, so that every field is set on every path the compiler sees
// (the read fills it all or fails, which it cannot always follow).
template <class Order>
tagTShASCEInfo* Begin(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, Order* pOrder,
                      const char* lpszInvalid)
{
    *pOrder = Order{};
    if (!TSReadFixed(pAsce, lpData, nDataLen, pOrder, lpszInvalid))
        return nullptr;
    return TShGetRemoteASCEInfo(pAsce, pOrder->shareDataHeader.shareID);
}

#define TSH_CALLBACK(pAsce, slot) (pAsce)->g_pfnRegCallBack.slot

}  // namespace

int32_t TShRcvDestinationBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSDestinationBltOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, nullptr);
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    if (!TSH_CALLBACK(pAsce, pfnDestinationBlt))
        return 0;
    TSH_CALLBACK(pAsce, pfnDestinationBlt)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft,
                                           o.destTop, o.destWidth, o.destHeight, o.rop3, region.numOfRect,
                                           region.pRectList);
    return 0;
}

int32_t TShRcvPatternBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSPatternBltOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, " TS_PATTERNBLT_ORDER_PDU Invalid Pdu ");
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    BrushArgs brush;
    if (!LookUpBrush(pAsce, pRemote, o.brushIndex, o.colorTableCacheIndex, o.brushBitmapCacheID,
                     o.brushBitmapCacheIndex, &brush, TsRawRows::kExact, "TS_PATTERNBLT_ORDER_PDU invalid BPS"))
        return 0;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnPatternBlt))
        return 0;
    TSH_CALLBACK(pAsce, pfnPatternBlt)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft,
                                       o.destTop, o.destWidth, o.destHeight, o.rop3,
                                       back,
                                       fore, brush.pBrush, brush.width,
                                       brush.height, brush.bitsPerPixel, brush.pColorTable, brush.image.Data(),
                                       region.numOfRect, region.pRectList, o.extraAction);
    return 0;
}

int32_t TShRcvScreenBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSScreenBltOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_SCREENBLT_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    if (!TSH_CALLBACK(pAsce, pfnScreenBlt))
        return 0;
    TSH_CALLBACK(pAsce, pfnScreenBlt)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft,
                                      o.destTop, o.destWidth, o.destHeight, o.rop3, o.sourceX, o.sourceY,
                                      region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvMemoryBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSMemoryBltOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, nullptr);
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    SourceArgs source;
    if (!LookUpSource(pRemote, o.bitmapCacheID, o.bitmapCacheIndex, o.colorTableCacheIndex, region, true, &source))
        return 0;
    const tagTSBitmapCacheStruct& e = *source.pEntry;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnMemoryBlt))
        return 0;
    TSH_CALLBACK(pAsce, pfnMemoryBlt)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft,
                                      o.destTop, o.destWidth, o.destHeight, o.rop3, o.sourceX, o.sourceY,
                                      back,
                                      fore, int16_t(e.bitmapWidth),
                                      int16_t(e.bitmapHeight), e.bitmapBitsPerPixel, source.pColorTable,
                                      source.nColors, source.image.Data(), region.numOfRect, region.pRectList, TSColor{0, 0, 0});
    return 0;
}

int32_t TShRcvMemory3WayBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSMemory3WayBltOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, nullptr);
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    SourceArgs source;
    if (!LookUpSource(pRemote, o.bitmapCacheID, o.bitmapCacheIndex, o.colorTableCacheIndex, region, false, &source))
        return 0;
    // The brush bitmap is optional here and has no colour table.
    TSBrush* pBrush = TShGetBrushCacheItem(pRemote, o.brushIndex);
    if (!pBrush)
        return 0;
    tagTSBitmapCacheStruct* pBrushEntry = nullptr;
    DecodedBitmap brushImage;
    if (pBrush->style == kTSBrushStyleBitmap)
        pBrushEntry = TShGetBitmapCacheItem(pRemote, o.brushBitmapCacheID, o.brushBitmapCacheIndex);
    if (pBrushEntry && !brushImage.Decode(pBrushEntry, false))
        return 0;
    const tagTSBitmapCacheStruct& e = *source.pEntry;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnMemory3WayBlt))
        return 0;
    TSH_CALLBACK(pAsce, pfnMemory3WayBlt)(
        pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft, o.destTop, o.destWidth,
        o.destHeight, o.rop3, o.sourceX, o.sourceY, back,
        fore, pBrush, pBrushEntry ? int16_t(pBrushEntry->bitmapWidth) : 0,
        pBrushEntry ? int16_t(pBrushEntry->bitmapHeight) : 0, pBrushEntry ? pBrushEntry->bitmapBitsPerPixel : 0,
        brushImage.Data(), int16_t(e.bitmapWidth), int16_t(e.bitmapHeight), e.bitmapBitsPerPixel, source.pColorTable,
        source.image.Data(), region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvFrameOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSFrameOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_FRAME_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    const RegionArgs frame = LookUpRegion(pRemote, o.frameRegionIndex);
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    BrushArgs brush;
    if (!LookUpBrush(pAsce, pRemote, o.brushIndex, o.colorTableCacheIndex, o.brushBitmapCacheID,
                     o.brushBitmapCacheIndex, &brush))
        return 0;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnFrame))
        return 0;
    TSH_CALLBACK(pAsce, pfnFrame)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, frame.numOfRect,
                                  frame.pRectList, o.widthVertBorder, o.heightHorizBorder, o.rop3,
                                  back, fore,
                                  brush.pBrush, brush.width, brush.height, brush.bitsPerPixel, brush.pColorTable,
                                  brush.image.Data(), region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvRectangleOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSRectangleOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_RECTANGLE_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    BrushArgs brush;
    if (!LookUpBrush(pAsce, pRemote, o.brushIndex, o.colorTableCacheIndex, o.brushBitmapCacheID,
                     o.brushBitmapCacheIndex, &brush))
        return 0;
    // The pen is looked up before the colours.
    TSPen* pPen = TShGetPenCacheItem(pRemote, o.penIndex);
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnRectangle))
        return 0;
    TSH_CALLBACK(pAsce, pfnRectangle)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.backMixMode,
                                      o.destLeft, o.destTop, o.destRight, o.destBottom,
                                      back,
                                      fore, o.rop2,
                                      pPen, brush.pBrush, brush.width,
                                      brush.height, brush.bitsPerPixel, brush.pColorTable, brush.image.Data(),
                                      region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvOpaqueRectangleOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSOpaqueRectangleOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_OPAQUERECTANGLE_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    const TSColor color = ColorOf(pRemote, o.colorIndex);
    if (!TSH_CALLBACK(pAsce, pfnOpaqueRectangle))
        return 0;
    TSH_CALLBACK(pAsce, pfnOpaqueRectangle)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID,
                                            o.destLeft, o.destTop, o.destWidth, o.destHeight,
                                            color, region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvLineOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSLineOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_LINE_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    // The pen is looked up before the colours.
    TSPen* pPen = TShGetPenCacheItem(pRemote, o.penIndex);
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnLine))
        return 0;
    TSH_CALLBACK(pAsce, pfnLine)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.backMixMode,
                                 o.startX, o.startY, o.endX, o.endY, back,
                                 fore, o.rop2,
                                 pPen, region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvDesktopSaveOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSDesktopSaveOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_DESKTOPSAVE_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    if (!TSH_CALLBACK(pAsce, pfnDesktopSave))
        return 0;
    TSH_CALLBACK(pAsce, pfnDesktopSave)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.action,
                                        o.saveID, o.destLeft, o.destTop, o.destRight, o.destBottom);
    return 0;
}

int32_t TShRcvTextOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSTextOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_TEXT_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    tagTSStringCacheStruct* pString = TShGetStringCacheItem(pRemote, o.stringIndex);
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    FontArgs font;
    if (!pString || !region.found || !font.Build(pRemote, o.fontIndex))
        return 0;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnText))
        return 0;
    TSH_CALLBACK(pAsce, pfnText)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.backMixMode,
                                 o.startX, o.startY, back,
                                 fore, o.extraSpacing, o.textFlags, font.Get(),
                                 std::min(o.numOfChars, pString->numOfChars), pString->string(), region.numOfRect,
                                 region.pRectList, o.textWidth, o.textHeight);
    return 0;
}

int32_t TShRcvExtTextOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSExtTextOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_EXTTEXT_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    tagTSStringCacheStruct* pString = TShGetStringCacheItem(pRemote, o.stringIndex);
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    if (!pString || !region.found)
        return 0;
    // The advances are not counted for the callback: no more characters are
    // drawn than there are advances.
    uint16_t numOfChars = std::min(o.numOfChars, pString->numOfChars);
    int16_t* pDeltaX = nullptr;
    if (o.textFlags & kTSTextDeltaX) {
        tagTSDeltaXCacheStruct* pEntry = TShGetDeltaXCacheItem(pRemote, o.deltaXIndex);
        if (!pEntry)
            return 0;
        pDeltaX = pEntry->deltaXList();
        numOfChars = std::min(numOfChars, pEntry->numOfDeltaX);
    }
    FontArgs font;
    if (!font.Build(pRemote, o.fontIndex))
        return 0;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnExtText))
        return 0;
    TSH_CALLBACK(pAsce, pfnExtText)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.backMixMode,
                                    o.startX, o.startY, back,
                                    fore, o.extraSpacing, o.textFlags,
                                    font.Get(), o.clipRect.left, o.clipRect.top, o.clipRect.right, o.clipRect.bottom,
                                    numOfChars, pString->string(), pDeltaX,
                                    region.numOfRect, region.pRectList, o.textWidth, o.textHeight);
    return 0;
}

int32_t TShRcvIE5BitBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSIE5BitBltPDU o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_IE5BITBLT_ORDER_PDU Invalid Pdu");
    if (!pRemote)
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    if (!region.found)
        return 0;
    const TSColor back = ColorOf(pRemote, o.backgroundColorIndex);
    const TSColor fore = ColorOf(pRemote, o.foregroundColorIndex);
    if (!TSH_CALLBACK(pAsce, pfnIE5BitBlt))
        return 0;
    TSH_CALLBACK(pAsce, pfnIE5BitBlt)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft,
                                      o.destTop, o.destWidth, o.destHeight, o.srcLeft, o.srcTop, o.rop3,
                                      back,
                                      fore, region.numOfRect,
                                      region.pRectList, o.destinationBitmapID);
    return 0;
}

int32_t TShRcvPathOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    static const char kInvalid[] = "TS_PATH_ORDER_PDU Invalid Pdu";
    TSPathOrder o;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &o, kInvalid))
        return 0;
    if (!TSWhole(o, nDataLen)) {
        TShDebugTrace(pAsce, "%s", kInvalid);
        return 0;
    }
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, o.shareDataHeader.shareID);
    if (!pRemote || !TSH_CALLBACK(pAsce, pfnPath))
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    // The points are decoded into a copy; the types are used in place.
    TSPoint16* pPoints = static_cast<TSPoint16*>(TShAllocMem(uint32_t(o.pointCount) * sizeof(TSPoint16) + 1));
    if (!pPoints) {
        TSH_ASSERT("lpAllocPointList");
        return 0;
    }
    const uint8_t* p = lpData + TSPathOrder::GetPDUSize();
    for (uint16_t i = 0; i < o.pointCount; ++i, p += TSPoint16::GetPDUSize())
        pPoints[i].SerializeFrom(p);
    BrushArgs brush;
    if (LookUpBrush(pAsce, pRemote, o.brushIndex, o.colorTableCacheIndex, o.brushBitmapCacheID, o.brushBitmapCacheIndex,
                    &brush, TsRawRows::kAtLeast))
        TSH_CALLBACK(pAsce, pfnPath)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.backMixMode,
                                     o.drawPathMode, o.fillPathMode, ColorOf(pRemote, o.backgroundColorIndex),
                                     ColorOf(pRemote, o.foregroundColorIndex), o.rop2,
                                     TShGetPenCacheItem(pRemote, o.penIndex), o.extPenStyle, brush.pBrush,
                                     brush.width, brush.height, brush.bitsPerPixel, brush.pColorTable,
                                     brush.image.Data(), o.pointCount, pPoints, const_cast<uint8_t*>(p),
                                     region.numOfRect, region.pRectList);
    TShFreeMem(pPoints);
    return 0;
}

int32_t TShRcvFloodFillOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSFloodFillOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_FLOODFILL_ORDER_PDU Invalid Pdu");
    if (!pRemote || !TSH_CALLBACK(pAsce, pfnFloodFill))
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    BrushArgs brush;
    if (!LookUpBrush(pAsce, pRemote, o.brushIndex, o.colorTableCacheIndex, o.brushBitmapCacheID,
                     o.brushBitmapCacheIndex, &brush, TsRawRows::kAtLeast))
        return 0;
    TSH_CALLBACK(pAsce, pfnFloodFill)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.xStart,
                                      o.yStart, ColorOf(pRemote, o.fillColorIndex), o.fillType,
                                      ColorOf(pRemote, o.backgroundColorIndex),
                                      ColorOf(pRemote, o.foregroundColorIndex), brush.pBrush, brush.width,
                                      brush.height, brush.bitsPerPixel, brush.pColorTable, brush.image.Data(),
                                      region.numOfRect, region.pRectList);
    return 0;
}

int32_t TShRcvPieOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSPieOrder o;
    tagTShASCEInfo* pRemote = Begin(pAsce, lpData, nDataLen, &o, "TS_PIE_ORDER_PDU Invalid Pdu");
    if (!pRemote || !TSH_CALLBACK(pAsce, pfnPie))
        return 0;
    const RegionArgs region = LookUpRegion(pRemote, o.regionIndex);
    BrushArgs brush;
    if (!LookUpBrush(pAsce, pRemote, o.brushIndex, o.colorTableCacheIndex, o.brushBitmapCacheID,
                     o.brushBitmapCacheIndex, &brush, TsRawRows::kAtLeast))
        return 0;
    TSH_CALLBACK(pAsce, pfnPie)(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.drawPieStyle,
                                o.boundRect, o.firstRadial, o.secondRadial, o.arcDirection, o.backMixMode, o.rop2,
                                ColorOf(pRemote, o.backgroundColorIndex), ColorOf(pRemote, o.foregroundColorIndex),
                                TShGetPenCacheItem(pRemote, o.penIndex), brush.pBrush, brush.width, brush.height,
                                brush.bitsPerPixel, brush.pColorTable, brush.image.Data(), region.numOfRect,
                                region.pRectList);
    return 0;
}

}  // namespace appshare
