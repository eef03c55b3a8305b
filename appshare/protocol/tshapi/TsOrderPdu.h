// The drawing orders (types 50 to 62) and the path, flood-fill and pie
// orders (128 to 130): fixed records of geometry, raster operations and
// one-byte indexes into the caches that earlier cache orders filled. Only
// the path carries a variable part (its points and point types), which the
// receiver reads and the sender appends itself.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// textFlags bit of an extended text: a list of advances goes with it.
constexpr uint32_t kTSTextDeltaX = 0x40000;

// Type 50: a raster operation on the destination alone.
struct TSDestinationBltOrder : TSRecord<TSDestinationBltOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t rop3;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.rop3);
        v(s.regionIndex);
    }
};

// Type 51: fills a rectangle with a brush; extraAction 0 fills, 1 highlights.
struct TSPatternBltOrder : TSRecord<TSPatternBltOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t rop3;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t brushIndex;
    uint8_t colorTableCacheIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t regionIndex;
    uint8_t extraAction;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.rop3);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.brushIndex);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
        v(s.extraAction);
    }
};

// Type 52: copies a screen rectangle from (sourceX, sourceY).
struct TSScreenBltOrder : TSRecord<TSScreenBltOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t rop3;
    int16_t sourceX;
    int16_t sourceY;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.rop3);
        v(s.sourceX);
        v(s.sourceY);
        v(s.regionIndex);
    }
};

// Type 53: part of a cached bitmap whose top-left source pixel is (sourceX, sourceY).
struct TSMemoryBltOrder : TSRecord<TSMemoryBltOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t colorTableCacheIndex;
    uint8_t bitmapCacheID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t rop3;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    int16_t sourceX;
    int16_t sourceY;
    uint8_t bitmapCacheIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.colorTableCacheIndex);
        v(s.bitmapCacheID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.rop3);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.sourceX);
        v(s.sourceY);
        v(s.bitmapCacheIndex);
        v(s.regionIndex);
    }
};

// Type 54: a cached bitmap, a brush and the destination; no colour table for the brush bitmap.
struct TSMemory3WayBltOrder : TSRecord<TSMemory3WayBltOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t colorTableCacheIndex;
    uint8_t bitmapCacheID;
    uint8_t bitmapCacheIndex;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t rop3;
    int16_t sourceX;
    int16_t sourceY;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t brushIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.colorTableCacheIndex);
        v(s.bitmapCacheID);
        v(s.bitmapCacheIndex);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.rop3);
        v(s.sourceX);
        v(s.sourceY);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.brushIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
    }
};

// Type 55: frames along the rectangles of a region, painted with a brush.
struct TSFrameOrder : TSRecord<TSFrameOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t frameRegionIndex;
    int16_t widthVertBorder;
    int16_t heightHorizBorder;
    uint8_t rop3;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t brushIndex;
    uint8_t colorTableCacheIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.frameRegionIndex);
        v(s.widthVertBorder);
        v(s.heightHorizBorder);
        v(s.rop3);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.brushIndex);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
    }
};

// Type 56: a rectangle outlined with a pen and filled with a brush.
struct TSRectangleOrder : TSRecord<TSRectangleOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t backMixMode;
    int16_t destLeft;
    int16_t destTop;
    int16_t destRight;
    int16_t destBottom;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t brushIndex;
    uint8_t colorTableCacheIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t rop2;
    uint8_t penIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.backMixMode);
        v(s.destLeft);
        v(s.destTop);
        v(s.destRight);
        v(s.destBottom);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.brushIndex);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.rop2);
        v(s.penIndex);
        v(s.regionIndex);
    }
};

// Type 57: a rectangle of one colour.
struct TSOpaqueRectangleOrder : TSRecord<TSOpaqueRectangleOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t colorIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.colorIndex);
        v(s.regionIndex);
    }
};

// Type 58: a line drawn with a pen.
struct TSLineOrder : TSRecord<TSLineOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t backMixMode;
    int16_t startX;
    int16_t startY;
    int16_t endX;
    int16_t endY;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t rop2;
    uint8_t penIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.backMixMode);
        v(s.startX);
        v(s.startY);
        v(s.endX);
        v(s.endY);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.rop2);
        v(s.penIndex);
        v(s.regionIndex);
    }
};

// Type 59: saves (action 0) or restores (1) a screen area under saveID.
struct TSDesktopSaveOrder : TSRecord<TSDesktopSaveOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t action;
    uint32_t saveID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destRight;
    int16_t destBottom;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.action);
        v(s.saveID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destRight);
        v(s.destBottom);
    }
};

// Type 60: characters of a cached string in a cached font.
struct TSTextOrder : TSRecord<TSTextOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t backMixMode;
    int16_t startX;
    int16_t startY;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    int16_t extraSpacing;
    uint32_t textFlags;
    uint8_t fontIndex;
    uint16_t numOfChars;
    uint8_t stringIndex;
    uint8_t regionIndex;
    uint16_t textWidth;
    uint16_t textHeight;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.backMixMode);
        v(s.startX);
        v(s.startY);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.extraSpacing);
        v(s.textFlags);
        v(s.fontIndex);
        v(s.numOfChars);
        v(s.stringIndex);
        v(s.regionIndex);
        v(s.textWidth);
        v(s.textHeight);
    }
};

// Type 61: text with a clip rectangle; with bit 0x40000 of textFlags a cached
// list of advances (deltaXIndex) goes with it.
struct TSExtTextOrder : TSRecord<TSExtTextOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t backMixMode;
    int16_t startX;
    int16_t startY;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    int16_t extraSpacing;
    uint32_t textFlags;
    uint8_t fontIndex;
    TSRect16 clipRect;
    uint16_t numOfChars;
    uint8_t stringIndex;
    uint8_t deltaXIndex;
    uint8_t regionIndex;
    uint16_t textWidth;
    uint16_t textHeight;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.backMixMode);
        v(s.startX);
        v(s.startY);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.extraSpacing);
        v(s.textFlags);
        v(s.fontIndex);
        v(s.clipRect);
        v(s.numOfChars);
        v(s.stringIndex);
        v(s.deltaXIndex);
        v(s.regionIndex);
        v(s.textWidth);
        v(s.textHeight);
    }
};

// Type 62: a copy from the surface bitmapID to the surface destinationBitmapID
// of the same application.
struct TSIE5BitBltPDU : TSRecord<TSIE5BitBltPDU> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    int16_t srcLeft;
    int16_t srcTop;
    uint8_t rop3;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t regionIndex;
    uint16_t destinationBitmapID;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.destLeft);
        v(s.destTop);
        v(s.destWidth);
        v(s.destHeight);
        v(s.srcLeft);
        v(s.srcTop);
        v(s.rop3);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.regionIndex);
        v(s.destinationBitmapID);
    }
};

// Type 128: a path stroked with a pen and/or filled with a brush; pointCount
// points and then pointCount point types follow the fixed part.
struct TSPathOrder : TSRecord<TSPathOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t backMixMode;
    int8_t drawPathMode;
    int8_t fillPathMode;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t rop2;
    uint8_t penIndex;
    uint8_t extPenStyle;
    uint8_t brushIndex;
    uint8_t colorTableCacheIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t regionIndex;
    uint16_t pointCount;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.backMixMode);
        v(s.drawPathMode);
        v(s.fillPathMode);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.rop2);
        v(s.penIndex);
        v(s.extPenStyle);
        v(s.brushIndex);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
        v(s.pointCount);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(pointCount) * (TSPoint16::GetPDUSize() + 1); }
};

// Type 129: fills the area around a seed point with a brush.
struct TSFloodFillOrder : TSRecord<TSFloodFillOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t xStart;
    int16_t yStart;
    uint8_t fillColorIndex;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t fillType;
    uint8_t brushIndex;
    uint8_t colorTableCacheIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.xStart);
        v(s.yStart);
        v(s.fillColorIndex);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.fillType);
        v(s.brushIndex);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
    }
};

// Type 130: a pie (1), chord (2) or arc (3) of the ellipse in boundRect.
struct TSPieOrder : TSRecord<TSPieOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    uint8_t drawPieStyle;
    TSRect16 boundRect;
    TSPoint16 firstRadial;
    TSPoint16 secondRadial;
    uint8_t arcDirection;
    uint8_t backMixMode;
    uint8_t rop2;
    uint8_t backgroundColorIndex;
    uint8_t foregroundColorIndex;
    uint8_t penIndex;
    uint8_t brushIndex;
    uint8_t colorTableCacheIndex;
    uint8_t brushBitmapCacheID;
    uint8_t brushBitmapCacheIndex;
    uint8_t regionIndex;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.applicationID);
        v(s.bitmapID);
        v(s.drawPieStyle);
        v(s.boundRect);
        v(s.firstRadial);
        v(s.secondRadial);
        v(s.arcDirection);
        v(s.backMixMode);
        v(s.rop2);
        v(s.backgroundColorIndex);
        v(s.foregroundColorIndex);
        v(s.penIndex);
        v(s.brushIndex);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
    }
};

static_assert(TSDestinationBltOrder::GetPDUSize() == 18 && TSPatternBltOrder::GetPDUSize() == 25 &&
                  TSScreenBltOrder::GetPDUSize() == 22 && TSMemoryBltOrder::GetPDUSize() == 27 &&
                  TSMemory3WayBltOrder::GetPDUSize() == 30 && TSFrameOrder::GetPDUSize() == 21 &&
                  TSRectangleOrder::GetPDUSize() == 26 && TSOpaqueRectangleOrder::GetPDUSize() == 18 &&
                  TSLineOrder::GetPDUSize() == 22 && TSDesktopSaveOrder::GetPDUSize() == 21 &&
                  TSTextOrder::GetPDUSize() == 30 && TSExtTextOrder::GetPDUSize() == 39 &&
                  TSIE5BitBltPDU::GetPDUSize() == 26 && TSPathOrder::GetPDUSize() == 23 &&
                  TSFloodFillOrder::GetPDUSize() == 21 && TSPieOrder::GetPDUSize() == 36,
              "fixed body sizes of the orders");

}  // namespace appshare
