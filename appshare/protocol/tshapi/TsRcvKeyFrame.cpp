// Receiving the key-frame stream's drawing PDUs. A new memory blit draws a
// unified-cache bitmap; replayed from a key frame (with an option header)
// it first checks that the slot still holds the bitmap of the cache PDU it
// names. A RAP blit draws a classic cached bitmap after pasting the blocks
// its sender left out from the unified cache, and stores the blocks it
// lists as new there for later blits.
#include "appshare/protocol/tshapi/TsConnPdu.h"
#include "appshare/protocol/tshapi/TsGlobalCtrl.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsKeyFramePdu.h"
#include "appshare/protocol/tshapi/TsRcvImage.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"
#include "appshare/protocol/tshapi/TsRcvRead.h"
#include "appshare/protocol/util/AsCache.h"

#include <cstring>

namespace appshare {

namespace {

// The record in a slot of a cache of records; null for an empty slot or
// an index outside the cache.
tagTSBitmapCacheStruct* UnifiedItem(tagTShASCEInfo* pRemote, uint64_t index)
{
    // The comparison is made in 64 bits, before the index is narrowed for CacheGetItem, so a large
    // index cannot wrap into a valid slot.
    if (index >= uint64_t(pRemote->unifiedCache.numOfItems))
        return nullptr;
    // A slot holds a pointer to a record, not the record itself, hence the second dereference. An
    // empty slot gives null there.
    void** pSlot = static_cast<void**>(CacheGetItem(&pRemote->unifiedCache, int32_t(index)));
    return pSlot ? static_cast<tagTSBitmapCacheStruct*>(*pSlot) : nullptr;
}

// What the block helpers share while one RAP blit is handled. It holds references to the caller's
// order and cached bitmap, so it must not outlive that call.
struct RapGeometry {
    const TSMemoryBltOrder& order;
    const tagTSBitmapCacheStruct& bitmap;
    // The picture to be drawn, with its lowest screen row first. For a raw bitmap these are the
    // cache entry's own bytes, so pasting a block changes the cached bitmap too; for a coded one
    // it is a decoded copy that goes away after the blit.
    uint8_t* image;
    uint64_t imageStride;
    uint64_t imageSize;
};

// Whether the block lies inside the destination; traced when it does not.
bool BlockInside(const tagTsAsce* pAsce, const TSMemoryBltOrder& o, const TSRAPBlockCache& block)
{
    // The edges are widened to 64 bits so that adding a size cannot wrap past the tests. Right and
    // bottom are exclusive: with destLeft 100 and destWidth 64, a block at x 132 may be 32 wide
    // (right edge 164) but not 33.
    const int64_t left = block.x, top = block.y;
    const int64_t right = left + block.width, bottom = top + block.height;
    if (left < o.destLeft || right > int64_t(o.destLeft) + o.destWidth || top < o.destTop ||
        bottom > int64_t(o.destTop) + o.destHeight) {
        TShDebugTrace(pAsce, "The cache data is corrupted: %d, %d, %d, %d", int(left), int(top), int(right),
                      int(bottom));
        return false;
    }
    return true;
}

// Where the lowest screen row of a block inside the destination starts in
// the bottom-up image, or false when it does not start on a whole byte.
bool BlockStart(const tagTsAsce* pAsce, const RapGeometry& g, const TSRAPBlockCache& block, uint64_t* pOffset)
{
    const TSMemoryBltOrder& o = g.order;
    // Not negative, because BlockInside has already accepted the block. At 24 bits per pixel a
    // block 10 pixels in starts at bit 240, byte 30; at 4 bits one 3 pixels in starts at bit 12,
    // inside a byte, and is refused.
    const uint64_t bitOffset = uint64_t(int64_t(block.x) - o.destLeft) * g.bitmap.bitmapBitsPerPixel;
    if (bitOffset % 8) {
        TShDebugTrace(pAsce, "The cache data is corrupted: %d, %d, %d, %d", int(block.x), int(block.y),
                      int(block.x + block.width), int(block.y + block.height));
        return false;
    }
    const int64_t bottom = int64_t(block.y) + block.height;
    // Counts image rows from the bottom. With a bitmap 100 high, destTop 50 and a block at y 60 of
    // height 20, bottom is 80 and the block starts at row 100 + 50 - 80 = 70, covering rows 70 to
    // 89. This holds only because the caller requires the bitmap and the destination to be equally
    // high.
    const uint64_t firstRow = uint64_t(int64_t(g.bitmap.bitmapHeight) + o.destTop - bottom);
    *pOffset = firstRow * g.imageStride + bitOffset / 8;
    return true;
}

// State 2: the stored rows of a slot of the block's shape over the image.
void PasteBlock(const tagTsAsce* pAsce, tagTShASCEInfo* pRemote, const RapGeometry& g, const TSRAPBlockCache& block,
                uint64_t offset, uint64_t rowBytes, uint64_t blockStride)
{
    // A block that cannot be pasted is only traced: the image keeps its own pixels there and the
    // blit is still drawn.
    if (block.cacheIndex >= uint32_t(pRemote->unifiedCache.numOfItems)) {
        TShDebugTrace(pAsce, " CIDX=%d NOT FOUND!!!", int(block.cacheIndex));
        return;
    }
    const tagTSBitmapCacheStruct* pStored = UnifiedItem(pRemote, block.cacheIndex);
    // Only raw blocks of this shape hold rows to paste.
    if (!pStored || pStored->bitmapWidth != block.width || pStored->bitmapHeight != block.height ||
        pStored->bitmapBitsPerPixel != g.bitmap.bitmapBitsPerPixel || pStored->compressedFlag != kTSBitmapRaw ||
        pStored->bitmapSize < blockStride * block.height) {
        TShDebugTrace(pAsce, "  CIDX=%d NOT FOUND!!!", int(block.cacheIndex));
        return;
    }
    // Row 0 is the block's lowest screen row, in the slot as in the image, since StoreBlock copies
    // rows in the same order. Both can therefore walk upwards from one offset.
    for (uint32_t row = 0; row < block.height; ++row) {
        const uint64_t at = offset + row * g.imageStride;
        if (at + rowBytes > g.imageSize) {
            TShDebugTrace(pAsce, "  CIDX=%d NOT FOUND!!!", int(block.cacheIndex));
            return;
        }
        // Copies only the bytes that hold pixels, not the whole stride; a longer copy could
        // overwrite image pixels to the right of the block.
        std::memcpy(g.image + at, pStored->bitmapData() + row * blockStride, rowBytes);
    }
}

// State 1: the block's rows of the image into a new slot record.
void StoreBlock(tagTShASCEInfo* pRemote, const RapGeometry& g, const TSRAPBlockCache& block, uint64_t offset,
                uint64_t rowBytes, uint64_t blockStride)
{
    // The caller has already refused sizes that, with the record header added, pass 32 bits, so
    // the narrowing below loses nothing.
    const uint64_t blockSize = blockStride * block.height;
    tagTSBitmapCacheStruct* pRecord = tagTSBitmapCacheStruct::Alloc(uint32_t(blockSize));
    if (!pRecord) {
        TSH_ASSERT("pBlockCache");
        return;
    }
    pRecord->bitmapWidth = block.width;
    pRecord->bitmapHeight = block.height;
    pRecord->bitmapBitsPerPixel = g.bitmap.bitmapBitsPerPixel;
    pRecord->compressedFlag = kTSBitmapRaw;
    for (uint32_t row = 0; row < block.height; ++row) {
        const uint64_t at = offset + row * g.imageStride;
        if (at + rowBytes > g.imageSize)
            break;
        std::memcpy(pRecord->bitmapData() + row * blockStride, g.image + at, rowBytes);
    }
    // The cache owns the record once CacheSetItem succeeds; until then it belongs to this function
    // and is freed here. The index is tested unsigned, before it is narrowed to a signed value.
    if (block.cacheIndex > uint32_t(kCacheMaxItems) ||
        !CacheSetItem(&pRemote->unifiedCache, &pRecord, int32_t(block.cacheIndex))) {
        TShFreeMem(pRecord);
        return;
    }
    // The slot's earlier PDU id must not survive its new content. TShRcvNewMemoryBltOrder compares
    // this id when replaying, so a replayed order naming any PDU other than 0 will not take this
    // block for its bitmap.
    CacheSetItemPduId(&pRemote->unifiedCache, int32_t(block.cacheIndex), 0);
}

}  // namespace

// Everything the blit needs is looked up and checked before the callback is reached, so a failed
// check means nothing is drawn.
void TShRcvNewMemoryBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t dwPduID)
{
    TSNewMemoryBltOrder o;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &o, "Invalid Pdu TS_MEMORYBLT_NEWPDU"))
        return;
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, o.shareDataHeader.shareID);
    if (!pRemote)
        return;
    tagTSRegionCacheStruct* pRegion = TShGetRegionCacheItem(pRemote, o.regionIndex);
    const bool inCache = o.bitmapCacheIndex < pRemote->unifiedCache.numOfItems;
    // A slot outside the cache reads PDU id 0.
    if (pAsce->g_rcvState.m_bIsASPPdu &&
        CacheGetItemPduId(&pRemote->unifiedCache, o.bitmapCacheIndex) != o.bitmapCachePduId) {
        // The slot was refilled, or never filled, since the order was made. If the order names PDU
        // 12 for slot 5 and PDU 20 has filled that slot since, drawing would show another picture.
        TShDebugTrace(pAsce, "______________CACHE MISSED! PDUID=%d, depend on: CPDUID=%d, CIDX=%d ___________",
                      int(dwPduID), int(o.bitmapCachePduId), int(o.bitmapCacheIndex));
        return;
    }
    // Tested after the PDU id, so that a replayed order with an index outside the cache is traced
    // as a miss when it names a nonzero PDU. Without the option header it ends here untraced.
    if (!inCache)
        return;
    tagTSBitmapCacheStruct* pBitmap = UnifiedItem(pRemote, o.bitmapCacheIndex);
    if (!pBitmap || !pRegion) {
        // The record addresses (their low 32 bits) say which one is missing.
        TShDebugTrace(pAsce, "TS_MEMORYBLT_NEWPDU ERROR! NOT FOUND REGION or CACHE  lpBmp=0x%08X, lpRgn=0x%08X",
                      unsigned(uintptr_t(pBitmap)), unsigned(uintptr_t(pRegion)));
        return;
    }
    // Checked before Decode, which computes the expected picture size from this depth.
    if (pBitmap->bitmapBitsPerPixel > kMaxBitsPerPixel) {
        TShDebugTrace(pAsce, "TS_MEMORYBLT_NEWPDU ERROR! invalid BPS");
        return;
    }
    // Index 0 means no colour table; an index whose entry is missing also leaves the table null
    // and the count 0, and the blit still goes on.
    TSColorRGB* pTable = nullptr;
    int32_t nColors = 0;
    if (o.colorTableCacheIndex != 0)
        if (tagTSColorTableCacheStruct* pEntry = TShGetColorTableCacheItem(pRemote, o.colorTableCacheIndex)) {
            pTable = pEntry->colorTable();
            nColors = pEntry->numOfColors;
        }
    DecodedBitmap image;
    if (!image.Decode(pBitmap, true))
        return;
    // Only the pointer is cleared, nColors keeps its value: a callback has to go by the pointer to
    // know whether there is a table.
    if (image.IsJpeg())
        pTable = nullptr;
    // The pixel pointer is good only during the callback when the image was decoded, because
    // DecodedBitmap releases it on return.
    if (auto pfn = pAsce->g_pfnRegCallBack.pfnMemoryBlt)
        pfn(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft, o.destTop, o.destWidth,
            o.destHeight, o.rop3, o.sourceX, o.sourceY, *TShGetColorCacheItem(pRemote, o.backgroundColorIndex),
            *TShGetColorCacheItem(pRemote, o.foregroundColorIndex), int16_t(pBitmap->bitmapWidth),
            int16_t(pBitmap->bitmapHeight), pBitmap->bitmapBitsPerPixel, pTable, nColors, image.Data(),
            pRegion->numOfRect, pRegion->rectList(), TSColor{0, 0, 0});
}

void TShRcvNewPatternBltOrder(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSNewPatternBltOrder o;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &o, "TS_PATTERNBLT_ORDER_NEWPDU Invalid Pdu"))
        return;
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, o.shareDataHeader.shareID);
    if (!pRemote)
        return;
    tagTSRegionCacheStruct* pRegion = TShGetRegionCacheItem(pRemote, o.regionIndex);
    if (!pRegion)
        TShDebugTrace(pAsce, "__TS_PATTERNBLT_ORDER_NEWPDU___MISSED REGION CACHED index pdu->regionIndex=%d",
                      int(o.regionIndex));
    // Unlike the memory blits, a pattern blit goes ahead without its region. The callback then
    // gets a count of -1 and a null list, which differs from a region that holds 0 rectangles.
    if (auto pfn = pAsce->g_pfnRegCallBack.pfnPatternBlt)
        pfn(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft, o.destTop, o.destWidth,
            o.destHeight, o.rop3, o.backgroundColor, o.foregroundColor, &o.brush, 0, 0, 0, nullptr, nullptr,
            pRegion ? pRegion->numOfRect : int16_t(-1),
            pRegion ? pRegion->rectList() : nullptr, o.extraAction);
}

void TShRcvChangeColorBitsPointer(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSChangeColorBitsPointerPDU pdu;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &pdu, "TS_CHANGECOLORBITSPOINTER_PDU Invalid Pdu"))
        return;
    if (!TShGetRemoteASCEInfo(pAsce, pdu.shareDataHeader.shareID))
        return;
    if (pdu.clrbits > kMaxBitsPerPixel) {
        TShDebugTrace(pAsce, "TS_CHANGECOLORBITSPOINTER_PDU Invalid BPS");
        return;
    }
    // Must pass before the mask pointers are formed, as the fixed read above covers only the head
    // of the PDU.
    if (!TSWhole(pdu, nDataLen)) {
        TShDebugTrace(pAsce, "TS_CHANGECOLORBITSPOINTER_PDU Invalid PDU");
        return;
    }
    // The second block of bits starts GetAndSize bytes after the first. Both pointers lead into
    // the received block and no copy is made here.
    uint8_t* pAnd = const_cast<uint8_t*>(lpData) + TSChangeColorBitsPointerPDU::GetPDUSize();
    if (auto pfn = pAsce->g_pfnRegCallBack.pfnChangeToColorPointer)
        pfn(pAsce, pdu.shareDataHeader.shareID, pdu.hotSpot, pdu.width, pdu.height, pdu.clrbits, pAnd,
            pAnd + pdu.GetAndSize());
}

// Decodes the cached bitmap, applies the listed blocks to the image in order, then draws once. The
// order matters: a block stored early in the list can be pasted by a later entry, and a stored
// block includes whatever was pasted over its area before.
void TShRcvMemoryBltOrderRAP(LPTsAsce pAsce, const uint8_t* lpData, int32_t nDataLen, uint32_t)
{
    TSMemoryBltOrderRAP rap;
    if (!TSReadFixed(pAsce, lpData, nDataLen, &rap, "TS_MEMORYBLT_ORDER_RAPPDU Invalid Pdu"))
        return;
    // The block loop below reads blockCacheCount records without a length check of its own and
    // relies on this one.
    if (!TSWhole(rap, nDataLen)) {
        TShDebugTrace(pAsce, "Invalid package");
        return;
    }
    const TSMemoryBltOrder& o = rap.mBltOdr;
    tagTShASCEInfo* pRemote = TShGetRemoteASCEInfo(pAsce, o.shareDataHeader.shareID);
    if (!pRemote)
        return;
    tagTSRegionCacheStruct* pRegion = TShGetRegionCacheItem(pRemote, o.regionIndex);
    tagTSBitmapCacheStruct* pBitmap = TShGetBitmapCacheItem(pRemote, o.bitmapCacheID, o.bitmapCacheIndex);
    // Blocks are placed in the image by screen position without scaling, so both sizes must match
    // exactly. The signs need their own test: a destWidth of -1 turns into 65535 in the cast and
    // would match a bitmap that wide.
    if (!pRegion || !pBitmap || pBitmap->bitmapHeight != uint16_t(o.destHeight) ||
        pBitmap->bitmapWidth != uint16_t(o.destWidth) || o.destWidth < 0 || o.destHeight < 0)
        return;
    const uint8_t bits = pBitmap->bitmapBitsPerPixel;
    if (bits > kMaxBitsPerPixel) {
        TShDebugTrace(pAsce, "invalid BPS");
        return;
    }
    TSColorRGB* pTable = nullptr;
    if (bits <= 8)
        if (tagTSColorTableCacheStruct* pEntry = TShGetColorTableCacheItem(pRemote, o.colorTableCacheIndex))
            pTable = pEntry->colorTable();
    DecodedBitmap image;
    if (!image.Decode(pBitmap, true))
        return;
    if (image.IsJpeg())
        pTable = nullptr;
    const RapGeometry g{o, *pBitmap, image.Data(), TSRowBytes(pBitmap->bitmapWidth, bits),
                        TSRowBytes(pBitmap->bitmapWidth, bits) * pBitmap->bitmapHeight};

    const uint8_t* p = lpData + TSMemoryBltOrderRAP::GetPDUSize();
    for (uint16_t i = 0; i < rap.blockCacheCount; ++i, p += TSRAPBlockCache::GetSize()) {
        TSRAPBlockCache block;
        block.SerializeFrom(p);
        // A block whose sizes pass 32 bits is corrupt: the blit is dropped.
        const uint64_t rowBytes = (uint64_t(block.width) * bits + 7) / 8;
        // rowBytes rounds up to whole bytes, so 3 pixels at 4 bits are 12 bits and take 2 bytes.
        // blockStride is the distance between rows in a slot record, and pasting and storing must
        // use the same one.
        const uint64_t blockStride = TSRowBytes(block.width, bits);
        if (rowBytes > UINT32_MAX || blockStride * block.height > UINT32_MAX) {
            TShDebugTrace(pAsce, rowBytes > UINT32_MAX ? "The cache data is corrupted: Data Overflow! 1 "
                                                       : "The cache data is corrupted: Data Overflow! 2 ");
            // Blocks handled before this one keep their effect: those stored stay in the unified
            // cache even though the blit is not drawn.
            return;
        }
        // A misplaced block costs only itself; the remaining blocks and the drawing go on.
        if (!BlockInside(pAsce, o, block))
            continue;
        if (block.bCached != kTSRAPBlockNew && block.bCached != kTSRAPBlockCached)
            continue;
        // The switch stops pasting only. New blocks are still stored, so the slots stay filled for
        // later blits.
        if (block.bCached == kTSRAPBlockCached && !g_GlobalCtrl.m_bBlockShow)
            continue;
        // A new block also needs room for its record header, so a size that just fits in 32 bits
        // can still be too large to allocate.
        if (block.bCached == kTSRAPBlockNew &&
            blockStride * block.height + sizeof(tagTSBitmapCacheStruct) > UINT32_MAX) {
            TShDebugTrace(pAsce, "The cache data is corrupted: Data Overflow! 3");
            return;
        }
        // Rows of 15 bits per pixel do not end on the byte the blocks are
        // cut at: such blocks are neither pasted nor kept.
        if (bits == 15) {
            TShDebugTrace(pAsce, "The cache data is corrupted: block %d of 15 bits per pixel dropped", int(i));
            continue;
        }
        uint64_t offset = 0;
        if (!BlockStart(pAsce, g, block, &offset))
            continue;
        if (block.bCached == kTSRAPBlockCached)
            PasteBlock(pAsce, pRemote, g, block, offset, rowBytes, blockStride);
        else
            StoreBlock(pRemote, g, block, offset, rowBytes, blockStride);
    }
    // Drawn once, after the last block, so the callback sees all pasted pixels together. Where a
    // block was skipped it sees the bitmap as decoded.
    if (auto pfn = pAsce->g_pfnRegCallBack.pfnMemoryBlt)
        pfn(pAsce, o.shareDataHeader.shareID, o.applicationID, o.bitmapID, o.destLeft, o.destTop, o.destWidth,
            o.destHeight, o.rop3, o.sourceX, o.sourceY, *TShGetColorCacheItem(pRemote, o.backgroundColorIndex),
            *TShGetColorCacheItem(pRemote, o.foregroundColorIndex), int16_t(pBitmap->bitmapWidth),
            int16_t(pBitmap->bitmapHeight), bits, pTable, 0, image.Data(), pRegion->numOfRect,
            pRegion->rectList(), TSColor{0, 0, 0});
}

}  // namespace appshare
