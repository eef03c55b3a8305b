// The key-frame stream's own PDUs (types 180 to 187 and 199): the key-frame
// and screen-update markers, the blits of unified-cache bitmaps and plain
// pattern fills, the RAP memory blit with its block records, and the
// special option record that names each PDU of the stream. The new cache
// bitmap (181) is with the cache orders, the colour-bits pointer (185) with
// the connection PDUs.
#pragma once

#include "appshare/protocol/tshapi/TsOrderPdu.h"
#include "appshare/protocol/tshapi/TsWire.h"

#include <cstdint>

namespace appshare {

// Types 180 and 183: the header alone.
struct TSKeyFrameOrder : TSRecord<TSKeyFrameOrder> {
    TSShareDataHeader shareDataHeader;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
    }
};
typedef TSKeyFrameOrder TSUpdateScreenRectOrder;

// Type 182: draws the unified-cache bitmap at bitmapCacheIndex, which the
// type-181 order bitmapCachePduId stored.
struct TSNewMemoryBltOrder : TSRecord<TSNewMemoryBltOrder> {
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
    uint16_t bitmapCacheIndex;
    uint32_t bitmapCachePduId;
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
        v(s.bitmapCachePduId);
        v(s.regionIndex);
    }
};

// Type 184: a pattern fill whose colours and brush travel by value.
struct TSNewPatternBltOrder : TSRecord<TSNewPatternBltOrder> {
    TSShareDataHeader shareDataHeader;
    uint16_t applicationID;
    uint16_t bitmapID;
    int16_t destLeft;
    int16_t destTop;
    int16_t destWidth;
    int16_t destHeight;
    uint8_t rop3;
    TSColor backgroundColor;
    TSColor foregroundColor;
    TSBrush brush;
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
        v(s.backgroundColor);
        v(s.foregroundColor);
        v(s.brush);
        v(s.colorTableCacheIndex);
        v(s.brushBitmapCacheID);
        v(s.brushBitmapCacheIndex);
        v(s.regionIndex);
        v(s.extraAction);
    }
};

// Block states of a RAP blit.
constexpr uint8_t kTSRAPBlockNew = 1;
constexpr uint8_t kTSRAPBlockCached = 2;
constexpr uint8_t kTSRAPBlockTransparent = 3;

// One screen block of a RAP blit's destination.
struct TSRAPBlockCache : TSRecord<TSRAPBlockCache> {
    uint8_t bCached;
    uint32_t cacheIndex;
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.bCached);
        v(s.cacheIndex);
        v(s.x);
        v(s.y);
        v(s.width);
        v(s.height);
    }

    static constexpr uint32_t GetSize() { return GetPDUSize(); }
};

// Type 187: a memory blit, then blockCacheCount block records.
struct TSMemoryBltOrderRAP : TSRecord<TSMemoryBltOrderRAP> {
    TSMemoryBltOrder mBltOdr;
    uint16_t blockCacheCount;
    uint32_t cTransColor;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.mBltOdr);
        v(s.blockCacheCount);
        v(s.cTransColor);
    }

    uint64_t GetTotalSize() const { return GetPDUSize() + uint64_t(blockCacheCount) * TSRAPBlockCache::GetSize(); }
};

// Type 199: names the PDU before it; refcnt, references and a tail by kind
// follow, written by the sender.
struct TSNewSpecialOptionOrder : TSRecord<TSNewSpecialOptionOrder> {
    TSShareDataHeader shareDataHeader;
    uint32_t pduid;
    uint16_t pdutype;

    template <class S, class V>
    static constexpr void Fields(S& s, V& v)
    {
        v(s.shareDataHeader);
        v(s.pduid);
        v(s.pdutype);
    }
};

static_assert(TSKeyFrameOrder::GetPDUSize() == 4 && TSNewMemoryBltOrder::GetPDUSize() == 32 &&
                  TSNewPatternBltOrder::GetPDUSize() == 43 && TSRAPBlockCache::GetSize() == 13 &&
                  TSMemoryBltOrderRAP::GetPDUSize() == 33 && TSNewSpecialOptionOrder::GetPDUSize() == 10,
              "fixed sizes of the key-frame stream's records");

}  // namespace appshare
