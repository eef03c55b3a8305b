// The cache orders: one kind per cache, each naming the slot it fills. Each
// class reads and writes its fixed head; GetTotalSize answers how many body
// bytes the head announces with its variable part.
#pragma once

#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/protocol/util/AsCacheItems.h"

#include <cstdint>

namespace appshare {

// Type 30: numOfRect rectangles follow (none for 0 or less).
struct TSUpdateRegionOrder : TSRecord<TSUpdateRegionOrder> {
    TSShareDataHeader shareDataHeader;
    uint8_t regionIndex;
    int16_t numOfRect;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.regionIndex);
        v(s.numOfRect);
    }

    uint64_t GetTotalSize() const
    {
        return GetPDUSize() + (numOfRect > 0 ? uint64_t(numOfRect) * TSRect16::GetPDUSize() : 0);
    }
};

// Type 31: bitmapSize bytes of bitmap data follow.
struct TSCacheBitmapOrder : TSRecord<TSCacheBitmapOrder> {
    TSShareDataHeader shareDataHeader;
    uint8_t cacheId;
    uint16_t bitmapWidth;
    uint16_t bitmapHeight;
    uint8_t bitmapBitsPerPixel;
    uint32_t bitmapSize;
    uint8_t cacheIndex;
    uint8_t compressedFlag;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheId);
        v(s.bitmapWidth);
        v(s.bitmapHeight);
        v(s.bitmapBitsPerPixel);
        v(s.bitmapSize);
        v(s.cacheIndex);
        v(s.compressedFlag);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(bitmapSize); }
};

// Types 32, 33 and 34: one by-value item.
template <class Item>
struct TSCacheValueOrder : TSRecord<TSCacheValueOrder<Item>> {
    TSShareDataHeader shareDataHeader;
    uint8_t cacheIndex;
    Item item;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheIndex);
        v(s.item);
    }
};
typedef TSCacheValueOrder<TSBrush> TSCacheBrushOrder;
typedef TSCacheValueOrder<TSPen> TSCachePenOrder;
typedef TSCacheValueOrder<TSColor> TSCacheColorOrder;

// Type 35: numOfColors red, green, blue triples follow.
struct TSCacheColorTableOrder : TSRecord<TSCacheColorTableOrder> {
    TSShareDataHeader shareDataHeader;
    uint8_t cacheIndex;
    uint16_t numOfColors;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheIndex);
        v(s.numOfColors);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(numOfColors) * TSColorRGB::GetPDUSize(); }
};

// Types 36 and 37: an AND mask at 1 bit per pixel, then the XOR part (a
// second 1-bit mask, or a 24-bit bitmap).
template <uint8_t XorBits>
struct TSUpdatePointerOrder : TSRecord<TSUpdatePointerOrder<XorBits>> {
    TSShareDataHeader shareDataHeader;
    uint8_t cacheIndex;
    TSPoint16 hotSpot;
    uint16_t width;
    uint16_t height;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheIndex);
        v(s.hotSpot);
        v(s.width);
        v(s.height);
    }

    uint64_t GetAndSize() const { return TSRowBytes(width, 1) * height; }
    uint64_t GetXorSize() const { return TSRowBytes(width, XorBits) * height; }
    uint64_t GetTotalSize() const { return this->GetPDUSize() + GetAndSize() + GetXorSize(); }
};
typedef TSUpdatePointerOrder<1> TSUpdateMonoPointerPDU;
typedef TSUpdatePointerOrder<24> TSUpdateColorPointerPDU;

// Type 38: the font's attributes; its face name comes by type 40.
struct TSUpdateFontPDU : TSRecord<TSUpdateFontPDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t fontIndex;
    tagTSFontCacheStruct font;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.fontIndex);
        v(s.font);
    }
};

// Types 39 and 40: numOfChars 16-bit characters follow.
struct TSUpdateStringPDU : TSRecord<TSUpdateStringPDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t cacheIndex;
    uint16_t numOfChars;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheIndex);
        v(s.numOfChars);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(numOfChars) * 2; }
};
typedef TSUpdateStringPDU TSUpdateFontFaceNamePDU;

// Type 41: numOfDeltaX signed 16-bit advances follow.
struct TSUpdateDeltaXPDU : TSRecord<TSUpdateDeltaXPDU> {
    TSShareDataHeader shareDataHeader;
    uint8_t deltaXIndex;
    uint16_t numOfDeltaX;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.deltaXIndex);
        v(s.numOfDeltaX);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(numOfDeltaX) * 2; }
};

// Type 181: a bitmap of the key-frame stream for the unified cache, with the
// identifier of the PDU that defines it; bitmapSize bytes follow.
struct TSNewCacheBitmapOrder : TSRecord<TSNewCacheBitmapOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t cacheIndex;
    uint32_t pduId;
    uint8_t cacheId;
    uint16_t bitmapWidth;
    uint16_t bitmapHeight;
    uint8_t bitmapBitsPerPixel;
    uint32_t bitmapSize;
    uint8_t compressedFlag;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.cacheIndex);
        v(s.pduId);
        v(s.cacheId);
        v(s.bitmapWidth);
        v(s.bitmapHeight);
        v(s.bitmapBitsPerPixel);
        v(s.bitmapSize);
        v(s.compressedFlag);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(bitmapSize); }
};

static_assert(TSUpdateRegionOrder::GetPDUSize() == 7 && TSCacheBitmapOrder::GetPDUSize() == 16 &&
                  TSCacheBrushOrder::GetPDUSize() == 20 && TSCachePenOrder::GetPDUSize() == 10 &&
                  TSCacheColorOrder::GetPDUSize() == 8 && TSCacheColorTableOrder::GetPDUSize() == 7 &&
                  TSUpdateMonoPointerPDU::GetPDUSize() == 13 && TSUpdateColorPointerPDU::GetPDUSize() == 13 &&
                  TSUpdateFontPDU::GetPDUSize() == 23 && TSUpdateStringPDU::GetPDUSize() == 7 &&
                  TSUpdateDeltaXPDU::GetPDUSize() == 7 && TSNewCacheBitmapOrder::GetPDUSize() == 21,
              "fixed heads of the cache orders");

}  // namespace appshare
