// The sender's caches and the cache orders they write.
#include "appshare/protocol/tshapi/TsSendCache.h"

#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsDibConvert.h"
#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsImageEngine.h"
#include "appshare/protocol/tshapi/TsKeyFrameList.h"
#include "appshare/protocol/tshapi/TsPduTypes.h"
#include "appshare/protocol/tshapi/TsRcvImage.h"
#include "appshare/protocol/tshapi/TsSendBuffer.h"
#include "appshare/protocol/tshapi/TsSendPdu.h"
#include "appshare/protocol/tshapi/TsSubUtil.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace appshare {

namespace {

// Pixels above which a classic bitmap counts as large, and above which JPEG
// coding takes quality 50.
constexpr uint32_t kMiniBitmapPixels = 2304;
constexpr uint32_t kLargeJpegPixels = 60000;
// Room a key-frame bitmap needs besides its data: its order, its record and
// a group marker.
constexpr uint32_t kNewBitmapRoom = 152;

struct MemFree {
    void operator()(void* p) const { TShFreeMem(p); }
};
typedef std::unique_ptr<uint8_t, MemFree> MemPtr;

tagTShASCEInfo& Local(LPTsAsce pAsce)
{
    return pAsce->g_localASCEInfo;
}

// A record of the kind into a cache of records. write(index) writes the
// cache order: 0 sent, else not. A record the cache does not take goes out
// uncached at index 0.
template <class Write>
int32_t CacheRecord(tagCache* pCache, void* pRecord, Write write)
{
    int32_t index = 0;
    if (Caching(pCache, &pRecord, &index)) {
        TShFreeMem(pRecord);
        return index;
    }
    if (index < 1 || TShSlotRecord<void>(CacheGetItem(pCache, index)) != pRecord) {
        const int32_t result = write(0) ? kTShNotSent : 0;
        TShFreeMem(pRecord);
        return result;
    }
    if (write(index)) {
        CacheClear(pCache, index);
        return kTShNotSent;
    }
    return index;
}

// The same for items held by value (a slot of the item's bytes).
template <class Write>
int32_t CacheValue(tagCache* pCache, const void* lpItem, Write write)
{
    int32_t index = 0;
    if (Caching(pCache, lpItem, &index))
        return index;
    if (index < 1)
        return write(0) ? kTShNotSent : 0;
    if (write(index)) {
        CacheClear(pCache, index);
        return kTShNotSent;
    }
    return index;
}

// The order of an item that failed to allocate: written uncached, index 0.
// Bitmaps, strings and advance lists assert the cache's name; the other
// kinds go without a word.
template <class Write>
int32_t Uncached(const char* lpszAssert, Write write)
{
    if (lpszAssert)
        TSH_ASSERT(lpszAssert);
    return write(0) ? kTShNotSent : 0;
}

std::vector<uint8_t> EncodeChars(const uint16_t* chars, uint16_t n)
{
    std::vector<uint8_t> bytes(size_t(n) * 2);
    for (uint16_t i = 0; i < n; ++i)
        TSWriteWORD(bytes.data() + 2 * i, chars[i]);
    return bytes;
}

int32_t UpdateChars(LPTsAsce pAsce, tagCache* pCache, uint8_t type, uint16_t numOfChars, const uint16_t* string)
{
    if (!string)
        numOfChars = 0;
    const std::vector<uint8_t> chars = EncodeChars(string, numOfChars);
    auto write = [&](int32_t index) {
        TSUpdateStringPDU pdu{};
        pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
        pdu.cacheIndex = uint8_t(index);
        pdu.numOfChars = numOfChars;
        return TShSendPdu(pAsce, TShBuf::Main, type, pdu, {{chars.data(), chars.size()}});
    };
    tagTSStringCacheStruct* rec = tagTSStringCacheStruct::Alloc(numOfChars);
    if (!rec)
        return Uncached("stringCache", write);
    if (numOfChars)
        std::memcpy(rec->string(), string, size_t(numOfChars) * 2);
    return CacheRecord(pCache, rec, write);
}

// AND mask and XOR part of a pointer shape.
struct PointerBytes {
    uint64_t andSize;
    uint64_t xorSize;
};

PointerBytes PointerSizes(uint16_t width, uint16_t height, uint8_t xorBits)
{
    return {TSRowBytes(width, 1) * height, TSRowBytes(width, xorBits) * height};
}

template <class Order>
int32_t WritePointer(LPTsAsce pAsce, TShBuf buf, uint8_t type, int32_t index, TSPoint16 hotSpot, uint16_t width,
                     uint16_t height, const uint8_t* andBitmask, const uint8_t* xorBitmask, PointerBytes sizes)
{
    Order pdu{};
    pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    pdu.cacheIndex = uint8_t(index);
    pdu.hotSpot = hotSpot;
    pdu.width = width;
    pdu.height = height;
    return TShSendPdu(pAsce, buf, type, pdu, {{andBitmask, sizes.andSize}, {xorBitmask, sizes.xorSize}});
}

template <class Order>
int32_t UpdatePointer(LPTsAsce pAsce, tagCache* pCache, uint8_t type, uint8_t xorBits, TSPoint16 hotSpot,
                      uint16_t width, uint16_t height, const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    const PointerBytes sizes = PointerSizes(width, height, xorBits);
    if ((!andBitmask && sizes.andSize) || (!xorBitmask && sizes.xorSize))
        return kTShNotSent;
    auto write = [&](int32_t index) {
        return WritePointer<Order>(pAsce, TShBuf::Main, type, index, hotSpot, width, height, andBitmask, xorBitmask,
                                   sizes);
    };
    tagTSPointerCacheStruct* rec = tagTSPointerCacheStruct::Alloc(uint32_t(sizes.andSize + sizes.xorSize));
    if (!rec)
        return Uncached(nullptr, write);
    rec->hotSpot = hotSpot;
    rec->width = width;
    rec->height = height;
    if (sizes.andSize)
        std::memcpy(rec->pointerData(), andBitmask, size_t(sizes.andSize));
    if (sizes.xorSize)
        std::memcpy(rec->pointerData() + sizes.andSize, xorBitmask, size_t(sizes.xorSize));
    rec->checksum = CalcCheckSum(rec->pointerData(), rec->pointerDataSize);
    return CacheRecord(pCache, rec, write);
}

// The region and colour-table records, shared by both generations.
tagTSRegionCacheStruct* RegionRecord(int16_t numOfRect, const TSRect16* prectList)
{
    const int16_t n = prectList && numOfRect > 0 ? numOfRect : 0;
    tagTSRegionCacheStruct* rec = tagTSRegionCacheStruct::Alloc(n);
    if (!rec)
        return nullptr;
    if (n)
        std::memcpy(rec->rectList(), prectList, size_t(n) * sizeof(TSRect16));
    rec->checksum = CalcCheckSum(rec->rectList(), uint32_t(n) * sizeof(TSRect16));
    return rec;
}

int32_t WriteRegion(LPTsAsce pAsce, TShBuf buf, int32_t index, const tagTSRegionCacheStruct* rec)
{
    TSUpdateRegionOrder pdu{};
    pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    pdu.regionIndex = uint8_t(index);
    pdu.numOfRect = rec->numOfRect;
    const std::vector<uint8_t> rects = TShEncodeList(rec->rectList(), uint64_t(rec->numOfRect));
    return TShSendPdu(pAsce, buf, kTSUpdateRegionOrder, pdu, {{rects.data(), rects.size()}});
}

tagTSColorTableCacheStruct* ColorTableRecord(uint16_t numOfColors, const TSColorRGB* colorTable)
{
    const uint16_t n = colorTable ? numOfColors : 0;
    tagTSColorTableCacheStruct* rec = tagTSColorTableCacheStruct::Alloc(n);
    if (!rec)
        return nullptr;
    if (n)
        std::memcpy(rec->colorTable(), colorTable, size_t(n) * sizeof(TSColorRGB));
    rec->checksum = CalcCheckSum(rec->colorTable(), uint32_t(n) * sizeof(TSColorRGB));
    return rec;
}

int32_t WriteColorTable(LPTsAsce pAsce, TShBuf buf, int32_t index, uint16_t numOfColors, const TSColorRGB* table)
{
    TSCacheColorTableOrder pdu{};
    pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    pdu.cacheIndex = uint8_t(index);
    pdu.numOfColors = numOfColors;
    const std::vector<uint8_t> colors = TShEncodeList(table, numOfColors);
    return TShSendPdu(pAsce, buf, kTSCacheColorTableOrder, pdu, {{colors.data(), colors.size()}});
}

// Each row of a bitmap of 1 to 32 bits a pixel as 32-bit pixels (blue,
// green, red, 255), top row first: put(row, pixels).
template <class Put>
void Each32BitRow(const uint8_t* data, uint16_t width, uint16_t height, uint8_t bpp, const TSColorRGB* colorTable,
                  Put put)
{
    std::vector<uint8_t> row((size_t(width) + 32) * 4);
    const uint32_t numColors = colorTable && bpp <= 8 ? 1u << bpp : 0;
    for (int r = 0; r < height; ++r) {
        ConvertTo32BitColorDIB(data, row.data(), r, width, height, bpp, colorTable, numColors);
        put(r, row.data());
    }
}

// Rows of 24-bit pixels, bottom-up and padded, from a palette or 16-bit
// bitmap (4, 8 or 16 bits a pixel); null for other depths.
MemPtr To24BitRows(const uint8_t* data, uint16_t width, uint16_t height, uint8_t bpp, const TSColorRGB* colorTable)
{
    if (bpp != 4 && bpp != 8 && bpp != 16)
        return nullptr;
    const uint64_t stride = TSRowBytes(width, 24);
    MemPtr out(static_cast<uint8_t*>(TShAllocMem(uint32_t(stride * height))));
    if (!out)
        return nullptr;
    Each32BitRow(data, width, height, bpp, colorTable, [&](int r, const uint8_t* row) {
        uint8_t* dst = out.get() + (uint64_t(height) - 1 - uint64_t(r)) * stride;
        for (uint16_t x = 0; x < width; ++x)
            std::memcpy(dst + 3 * x, row + 4 * x, 3);
        std::memset(dst + 3 * uint64_t(width), 0, size_t(stride - 3 * uint64_t(width)));
    });
    return out;
}

int JpegQuality(uint8_t pictureQuality, uint32_t pixels)
{
    switch (pictureQuality) {
    case 1:
        return 20;
    case 2:
        return 5;
    case 3:
        return 40;
    default:
        return pixels > kLargeJpegPixels ? 50 : -1;
    }
}

}  // namespace

bool TShMainRoomForBitmap(LPTsAsce pAsce, uint64_t size)
{
    auto fits = [&] { return uint64_t(pAsce->g_commDataSize) + size + kTShBitmapOrderRoom < pAsce->g_commBufferSize; };
    if (fits())
        return true;
    HandleFlushTShareBuffer(pAsce);
    TSH_ASSERT("0");
    return fits();
}

TSCacheBitmapOrder TShCacheBitmapOrder(LPTsAsce pAsce, uint8_t cacheId, uint16_t width, uint16_t height,
                                       uint8_t bitsPerPixel, uint32_t size, uint8_t cacheIndex,
                                       uint8_t compressedFlag)
{
    TSCacheBitmapOrder pdu{};
    pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    pdu.cacheId = cacheId;
    pdu.bitmapWidth = width;
    pdu.bitmapHeight = height;
    pdu.bitmapBitsPerPixel = bitsPerPixel;
    pdu.bitmapSize = size;
    pdu.cacheIndex = cacheIndex;
    pdu.compressedFlag = compressedFlag;
    return pdu;
}

uint8_t TShClassicBitmapCacheId(uint8_t bitsPerPixel, uint32_t pixels)
{
    if (bitsPerPixel > 8)
        return pixels > kMiniBitmapPixels ? 2 : 3;
    return pixels > kMiniBitmapPixels ? 0 : 1;
}

int32_t TShDigestRows(const uint8_t* lpFirst, uint64_t rowBytes, uint32_t rows, int64_t stride, uint8_t digest[20])
{
    if (rows <= 1 || int64_t(rowBytes) == stride) {
        unsigned int len = 0;
        return EVP_Digest(lpFirst, size_t(rowBytes * rows), digest, &len, EVP_sha1(), nullptr) == 1 && len == 20;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1;
    for (uint32_t r = 0; ok && r < rows; ++r)
        ok = EVP_DigestUpdate(ctx, lpFirst + int64_t(r) * stride, size_t(rowBytes)) == 1;
    unsigned int len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &len) == 1 && len == 20;
    EVP_MD_CTX_free(ctx);
    return ok ? 1 : 0;
}

int32_t TSAPI_UpdateRegion(LPTsAsce pAsce, int16_t numOfRect, const TSRect16* prectList)
{
    tagTSRegionCacheStruct* rec = RegionRecord(numOfRect, prectList);
    if (!rec)
        return 0;
    // The order is written from the record, so it must not be evicted meanwhile:
    // write(index) runs right after the cache stored it.
    return CacheRecord(&Local(pAsce).regionCache, rec,
                       [&](int32_t index) { return WriteRegion(pAsce, TShBuf::Main, index, rec); });
}

int32_t TSAPI_UpdateColorTable(LPTsAsce pAsce, uint16_t numOfColors, const TSColorRGB* colorTable)
{
    const uint16_t n = colorTable ? numOfColors : 0;
    auto write = [&](int32_t index) { return WriteColorTable(pAsce, TShBuf::Main, index, n, colorTable); };
    tagTSColorTableCacheStruct* rec = ColorTableRecord(n, colorTable);
    if (!rec)
        return Uncached(nullptr, write);
    return CacheRecord(&Local(pAsce).colorTableCache, rec, write);
}

int32_t TSAPI_UpdateMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    return UpdatePointer<TSUpdateMonoPointerPDU>(pAsce, &Local(pAsce).monoPointerCache, kTSUpdateMonoPointerPdu, 1,
                                                 hotSpot, width, height, andBitmask, xorBitmask);
}

int32_t TSAPI_UpdateColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                 const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    return UpdatePointer<TSUpdateColorPointerPDU>(pAsce, &Local(pAsce).colorPointerCache, kTSUpdateColorPointerPdu,
                                                  24, hotSpot, width, height, andBitmask, xorBitmask);
}

int32_t TSAPI_UpdateString(LPTsAsce pAsce, uint16_t numOfChars, const uint16_t* string)
{
    return UpdateChars(pAsce, &Local(pAsce).stringCache, kTSUpdateStringPdu, numOfChars, string);
}

int32_t TSAPI_UpdateFontFaceName(LPTsAsce pAsce, uint16_t numOfChars, const uint16_t* string)
{
    return UpdateChars(pAsce, &Local(pAsce).fontFaceNameCache, kTSUpdateFontFaceNamePdu, numOfChars, string);
}

int32_t TSAPI_UpdateFont(LPTsAsce pAsce, const tagTSFontAttribute* fontAttribute)
{
    if (!fontAttribute)
        return kTShNotSent;
    tagTSFontCacheStruct font{};
    font.faceNameLen = uint16_t(TShStrLen(fontAttribute->faceName()));
    const int32_t faceNameIndex = TSAPI_UpdateFontFaceName(pAsce, font.faceNameLen, fontAttribute->faceName());
    if (faceNameIndex == kTShNotSent)
        return kTShNotSent;
    font.faceNameIndex = uint8_t(faceNameIndex);
    font.height = fontAttribute->height;
    font.averageWidth = fontAttribute->averageWidth;
    font.escapement = fontAttribute->escapement;
    font.orientation = fontAttribute->orientation;
    font.weight = fontAttribute->weight;
    font.charSet = fontAttribute->charSet;
    font.outPrecision = fontAttribute->outPrecision;
    font.clipPrecision = fontAttribute->clipPrecision;
    font.quality = fontAttribute->quality;
    font.pitchAndFamily = fontAttribute->pitchAndFamily;
    uint8_t slot[kTSFontItemSize];
    font.Store(slot);
    return CacheValue(&Local(pAsce).fontCache, slot, [&](int32_t index) {
        TSUpdateFontPDU pdu{};
        pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
        pdu.fontIndex = uint8_t(index);
        pdu.font = font;
        return TShSendPdu(pAsce, TShBuf::Main, kTSUpdateFontPdu, pdu);
    });
}

namespace {

template <class Order, class Item>
int32_t UpdateValue(LPTsAsce pAsce, tagCache* pCache, uint8_t type, const Item& item)
{
    return CacheValue(pCache, &item, [&](int32_t index) {
        Order pdu{};
        pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
        pdu.cacheIndex = uint8_t(index);
        pdu.item = item;
        return TShSendPdu(pAsce, TShBuf::Main, type, pdu);
    });
}

}  // namespace

int32_t TSAPI_UpdateColor(LPTsAsce pAsce, TSColor color)
{
    return UpdateValue<TSCacheColorOrder>(pAsce, &Local(pAsce).colorCache, kTSCacheColorOrder, color);
}

int32_t TSAPI_UpdateBrush(LPTsAsce pAsce, const TSBrush* pBrush)
{
    TSBrush brush{};
    if (pBrush)
        brush = *pBrush;
    return UpdateValue<TSCacheBrushOrder>(pAsce, &Local(pAsce).brushCache, kTSCacheBrushOrder, brush);
}

int32_t TSAPI_UpdatePen(LPTsAsce pAsce, const TSPen* pPen)
{
    TSPen pen{};
    if (pPen)
        pen = *pPen;
    uint8_t slot[5];
    TSMemArchive ar(slot, sizeof(slot));
    pen.SerializeTo(ar);
    return CacheValue(&Local(pAsce).penCache, slot, [&](int32_t index) {
        TSCachePenOrder pdu{};
        pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
        pdu.cacheIndex = uint8_t(index);
        pdu.item = pen;
        return TShSendPdu(pAsce, TShBuf::Main, kTSCachePenOrder, pdu);
    });
}

int32_t TSAPI_UpdateDeltaX(LPTsAsce pAsce, uint16_t numOfDeltaX, const int16_t* deltaXList)
{
    const uint16_t n = deltaXList ? numOfDeltaX : 0;
    std::vector<uint8_t> values(size_t(n) * 2);
    for (uint16_t i = 0; i < n; ++i)
        TSWriteWORD(values.data() + 2 * i, uint16_t(deltaXList[i]));
    auto write = [&](int32_t index) {
        TSUpdateDeltaXPDU pdu{};
        pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
        pdu.deltaXIndex = uint8_t(index);
        pdu.numOfDeltaX = n;
        return TShSendPdu(pAsce, TShBuf::Main, kTSUpdateDeltaXPdu, pdu, {{values.data(), values.size()}});
    };
    tagTSDeltaXCacheStruct* rec = tagTSDeltaXCacheStruct::Alloc(n);
    if (!rec)
        return Uncached("deltaXCache", write);
    if (n)
        std::memcpy(rec->deltaXList(), deltaXList, size_t(n) * 2);
    return CacheRecord(&Local(pAsce).deltaXCache, rec, write);
}

int32_t TSAPI_UpdateBitmap(LPTsAsce pAsce, uint16_t, uint16_t bitmapWidth, uint16_t bitmapHeight,
                           uint8_t bitmapBitsPerPixel, const uint8_t* bitmapData, const TSColorRGB* colorTable,
                           uint8_t* pIndex, uint8_t* pCacheID, uint8_t cachableBitmap)
{
    const uint64_t rawSize = TSRowBytes(bitmapWidth, bitmapBitsPerPixel) * bitmapHeight;
    const uint32_t pixels = uint32_t(bitmapWidth) * bitmapHeight;
    // The order's size is 32 bits, and receivers refuse depths past 32 bits
    // (a slot they never fill).
    if (!bitmapData || rawSize > UINT32_MAX || bitmapBitsPerPixel > kMaxBitsPerPixel)
        return kTShNotSent;
    uint8_t cacheId = TShClassicBitmapCacheId(bitmapBitsPerPixel, pixels);
    uint8_t bpp = bitmapBitsPerPixel;
    uint8_t flag = kTSBitmapRaw;
    const uint8_t* data = bitmapData;
    uint32_t size = uint32_t(rawSize);
    MemPtr coded;
    if (size >= 2 && bpp != 1) {
        uint32_t codedSize = 0;
        if (pAsce->g_pictureQuality == 9) {
            coded.reset(ZipCompress(bitmapData, size, &codedSize));
            if (coded)
                flag = kTSBitmapZip;
        } else {
            // The coder takes 24- and 32-bit rows; palette and 16-bit rows go
            // in their 24-bit form, and other depths stay raw.
            const MemPtr rows24 = To24BitRows(bitmapData, bitmapWidth, bitmapHeight, bpp, colorTable);
            if (bpp == 24 || bpp == 32 || rows24)
                coded.reset(JpegCompressBitmap(rows24 ? rows24.get() : bitmapData, bitmapWidth, bitmapHeight,
                                               rows24 ? 24 : bpp, nullptr, JpegQuality(pAsce->g_pictureQuality, pixels),
                                               &codedSize));
            if (coded) {
                flag = kTSBitmapJpeg;
                if (bpp <= 16) {
                    cacheId = 2;
                    bpp = 24;
                }
            } else {
                TSH_ASSERT("lpJpegBitmapData");
            }
        }
        if (coded) {
            data = coded.get();
            size = codedSize;
        }
    }
    tagCache* pCache = TShBitmapCacheById(&Local(pAsce), cacheId);
    int32_t index = 0;
    if (cachableBitmap) {
        tagTSBitmapCacheStruct* rec = tagTSBitmapCacheStruct::Alloc(size);
        if (rec) {
            rec->bitmapWidth = bitmapWidth;
            rec->bitmapHeight = bitmapHeight;
            rec->bitmapBitsPerPixel = bpp;
            rec->checksum = CalcCheckSum(data, size);
            rec->compressedFlag = flag;
            std::memcpy(rec->bitmapData(), data, size);
            if (Caching(pCache, &rec, &index)) {
                TShFreeMem(rec);
                if (pIndex)
                    *pIndex = uint8_t(index);
                if (pCacheID)
                    *pCacheID = cacheId;
                return index;
            }
            if (index < 1 || TShSlotRecord<void>(CacheGetItem(pCache, index)) != rec) {
                TShFreeMem(rec);
                index = 0;
            }
        } else {
            TSH_ASSERT("cacheBitmap");
        }
    } else {
        CacheSetItem(pCache, nullptr, 0);
        CacheSetItemTime(pCache, 0);
    }
    if (pIndex)
        *pIndex = uint8_t(index);
    if (pCacheID)
        *pCacheID = cacheId;
    const TSCacheBitmapOrder pdu =
        TShCacheBitmapOrder(pAsce, cacheId, bitmapWidth, bitmapHeight, bpp, size, uint8_t(index), flag);
    if (!TShMainRoomForBitmap(pAsce, size) ||
        TShSendPdu(pAsce, TShBuf::Main, kTSCacheBitmapOrder, pdu, {{data, size}})) {
        if (index > 0)
            CacheClear(pCache, index);
        return kTShNotSent;
    }
    if (pAsce->g_pictureQuality == 9)
        HandleFlushTShareBuffer(pAsce);
    return index;
}

int32_t TSAPI_UpdateBrushBitmap(LPTsAsce pAsce, int16_t width, int16_t height, uint8_t bitsPerPixel,
                                const uint8_t* data, const TSColorRGB* colorTable, uint8_t* pIndex,
                                uint8_t* pCacheID)
{
    if (width >= 151 && height >= 151)
        return TSAPI_UpdateBitmap(pAsce, 0, uint16_t(width), uint16_t(height), bitsPerPixel, data, colorTable,
                                  pIndex, pCacheID, 1);
    const uint16_t w = width > 0 ? uint16_t(width) : 0, h = height > 0 ? uint16_t(height) : 0;
    const uint64_t size = TSRowBytes(w, bitsPerPixel) * h;
    if ((!data && size) || bitsPerPixel > 32)
        return kTShNotSent;
    constexpr uint8_t kBrushCacheId = 4;
    auto write = [&](int32_t index) {
        const TSCacheBitmapOrder pdu = TShCacheBitmapOrder(pAsce, kBrushCacheId, w, h, bitsPerPixel, uint32_t(size),
                                                           uint8_t(index), kTSBitmapRaw);
        return TShSendPdu(pAsce, TShBuf::Main, kTSCacheBitmapOrder, pdu, {{data, size}});
    };
    int32_t index = kTShNotSent;
    tagTSBitmapCacheStruct* rec = tagTSBitmapCacheStruct::Alloc(uint32_t(size));
    if (!rec) {
        index = Uncached("cacheBitmap", write);
    } else {
        rec->bitmapWidth = w;
        rec->bitmapHeight = h;
        rec->bitmapBitsPerPixel = bitsPerPixel;
        if (size)
            std::memcpy(rec->bitmapData(), data, size_t(size));
        rec->checksum = CalcCheckSum(rec->bitmapData(), uint32_t(size));
        index = CacheRecord(&Local(pAsce).brushBitmapCache, rec, write);
    }
    if (index != kTShNotSent) {
        if (pIndex)
            *pIndex = uint8_t(index);
        if (pCacheID)
            *pCacheID = kBrushCacheId;
    }
    return index;
}

uint16_t TSAPI_NewUpdateBitmap(LPTsAsce pAsce, uint16_t bitmapID, uint16_t bitmapWidth, uint16_t bitmapHeight,
                               uint8_t bitmapBitsPerPixel, const uint8_t* bitmapData, uint32_t bitmapSize,
                               const TSColorRGB*, const uint8_t*, uint16_t* pCacheIndex, uint32_t* pCachePduId,
                               uint8_t* pCacheID, uint8_t cachableBitmap, uint16_t screenpos,
                               uint8_t** ppfirepduidpos, uint32_t, uint32_t, int32_t, uint32_t* pTotalCompressSize)
{
    tagCache* pCache = &Local(pAsce).unifiedCache;
    if (!bitmapData)
        return 0;
    uint8_t digest[20];
    if (!TShDigestRows(bitmapData, bitmapSize, 1, bitmapSize, digest))
        return 0;
    int32_t found = 1;
    if (CachingMD5Before(pCache, bitmapWidth, bitmapHeight, digest, &found) && CacheGetItemPduId(pCache, found)) {
        const uint32_t pduId = CacheGetItemPduId(pCache, found);
        if (pCacheID)
            *pCacheID = kTSUnifiedCacheId;
        if (pCacheIndex)
            *pCacheIndex = uint16_t(found);
        if (pCachePduId)
            *pCachePduId = pduId;
        if (TShPIsEXISTinKEYFRAME(pAsce, screenpos, pduId, uint16_t(found)))
            return 0;
        if (cachableBitmap)
            return uint16_t(found);
    }
    uint8_t flag = kTSBitmapRaw;
    const uint8_t* data = bitmapData;
    uint32_t size = bitmapSize;
    if (bitmapSize >= 2 && bitmapBitsPerPixel != 1) {
        // The coded length leads the host's data (host order); one past the
        // data would send bytes from beyond it.
        uint32_t codedSize = 0;
        if (bitmapSize >= 4)
            std::memcpy(&codedSize, bitmapData, sizeof(codedSize));
        if (bitmapSize < 4 || codedSize > bitmapSize - 4)
            return 0;
        flag = bitmapID == 8 ? kTSBitmapZip : bitmapID == 15 ? kTSBitmapJpeg : kTSBitmapDlc;
        size = codedSize;
        data = bitmapData + 4;
    }
    const uint64_t needed = uint64_t(size) + kNewBitmapRoom;
    auto fits = [&] { return uint64_t(pAsce->g_commDataSizeEx) + needed < pAsce->g_commBufferSizeEx; };
    if (!fits()) {
        HandleFlushTShareBuffer(pAsce);
        if (!fits())
            return 0;
        const uint32_t id = TShPGetUniqueGlobalPduID();
        TSAPI_NewUpdateScreenRect(pAsce, id, id, ppfirepduidpos);
    }
    tagTSBitmapCacheStruct* rec = tagTSBitmapCacheStruct::Alloc(size);
    if (!rec) {
        TSH_ASSERT("cacheBitmap");
        return 0;
    }
    rec->bitmapWidth = bitmapWidth;
    rec->bitmapHeight = bitmapHeight;
    rec->bitmapBitsPerPixel = bitmapBitsPerPixel;
    rec->compressedFlag = flag;
    std::memcpy(rec->arrHashCode, digest, sizeof(digest));
    if (size)
        std::memcpy(rec->bitmapData(), data, size);
    int32_t index = 0;
    CachingASP2(pCache, &rec, &index);
    if (index < 1 || TShSlotRecord<void>(CacheGetItem(pCache, index)) != rec) {
        TShFreeMem(rec);
        return 0;
    }
    const uint32_t pduId = TShPGetUniqueGlobalPduID();
    CacheSetItemPduId(pCache, index, pduId);
    TSNewCacheBitmapOrder pdu{};
    pdu.shareDataHeader.shareID = TSAPI_GetShareID(pAsce);
    pdu.cacheIndex = uint16_t(index);
    pdu.pduId = pduId;
    pdu.cacheId = kTSUnifiedCacheId;
    pdu.bitmapWidth = bitmapWidth;
    pdu.bitmapHeight = bitmapHeight;
    pdu.bitmapBitsPerPixel = bitmapBitsPerPixel;
    pdu.bitmapSize = size;
    pdu.compressedFlag = flag;
    uint8_t tail[4];
    TSWriteWORD(TSWriteWORD(tail, 0), uint16_t(index));
    if (!fits() || TShSendPdu(pAsce, TShBuf::Ex, kTSNewCacheBitmapOrder, pdu, {{data, size}}) ||
        (cachableBitmap && TShSendSpecialOption(pAsce, pduId, kTSKindCacheBitmap, tail, sizeof(tail)))) {
        // The receiver never got the slot: the sender forgets it too.
        TShDebugTrace(pAsce, "HandleFlushTShareBuffer FAILED! --> buffer problem, so skip this changed!!!");
        TSH_ASSERT("0");
        CacheClear(pCache, index);
        return 0;
    }
    if (pTotalCompressSize)
        *pTotalCompressSize += size;
    if (pCacheID)
        *pCacheID = kTSUnifiedCacheId;
    if (pCacheIndex)
        *pCacheIndex = uint16_t(index);
    if (pCachePduId)
        *pCachePduId = pduId;
    return uint16_t(index);
}

int32_t TSAPI_NewUpdateRegion(LPTsAsce pAsce, int16_t numOfRect, const TSRect16* prectList, uint8_t regiontype)
{
    tagTSRegionCacheStruct* rec = RegionRecord(numOfRect, prectList);
    if (!rec)
        return 0;
    tagCache* pCache = &Local(pAsce).regionCache;
    int32_t index = 0;
    if (CachingOnlyOneToFixedIndex(pCache, &rec, &index, regiontype)) {
        TShFreeMem(rec);
        return index;
    }
    if (TShSlotRecord<void>(CacheGetItem(pCache, regiontype)) != rec) {
        TShFreeMem(rec);
        return kTShNotSent;
    }
    const uint32_t pduId = TShPGetUniqueGlobalPduID();
    const uint8_t tail[2] = {0, 0};
    if (WriteRegion(pAsce, TShBuf::Ex, regiontype, rec) ||
        TShSendSpecialOption(pAsce, pduId, regiontype, tail, sizeof(tail))) {
        CacheClear(pCache, regiontype);
        return kTShNotSent;
    }
    TShPSet2KeyFrame(pAsce, pduId, regiontype, 0, 0, 0);
    return regiontype;
}

int32_t TSAPI_NewUpdateColorTable(LPTsAsce pAsce, uint16_t numOfColors, const TSColorRGB* colorTable)
{
    constexpr int32_t kSlot = 1;
    const uint16_t n = colorTable ? numOfColors : 0;
    tagTSColorTableCacheStruct* rec = ColorTableRecord(n, colorTable);
    if (!rec)
        return Uncached(nullptr,
                        [&](int32_t index) { return WriteColorTable(pAsce, TShBuf::Ex, index, n, colorTable); });
    tagCache* pCache = &Local(pAsce).colorTableCache;
    int32_t index = 0;
    if (CachingOnlyOneToFixedIndex(pCache, &rec, &index, kSlot)) {
        TShFreeMem(rec);
        return index;
    }
    if (TShSlotRecord<void>(CacheGetItem(pCache, kSlot)) != rec) {
        TShFreeMem(rec);
        return kTShNotSent;
    }
    const uint32_t pduId = TShPGetUniqueGlobalPduID();
    const uint8_t tail[2] = {0, 0};
    if (WriteColorTable(pAsce, TShBuf::Ex, kSlot, n, colorTable) ||
        TShSendSpecialOption(pAsce, pduId, kTSKindColorTable, tail, sizeof(tail))) {
        CacheClear(pCache, kSlot);
        return kTShNotSent;
    }
    TShPSet2KeyFrame(pAsce, pduId, kTSKindColorTable, 0, 0, 0);
    return kSlot;
}

int32_t TSAPI_NewUpdateMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                   const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    // A missing mask takes the packet back.
    const PointerBytes sizes = PointerSizes(width, height, 1);
    return WritePointer<TSUpdateMonoPointerPDU>(pAsce, TShBuf::Ex, kTSUpdateMonoPointerPdu, 0, hotSpot, width,
                                                height, andBitmask, xorBitmask, sizes)
               ? kTShNotSent
               : 0;
}

int32_t TSAPI_NewUpdateColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                    const uint8_t* andBitmask, const uint8_t* xorBitmask)
{
    // A missing mask takes the packet back.
    const PointerBytes sizes = PointerSizes(width, height, 24);
    return WritePointer<TSUpdateColorPointerPDU>(pAsce, TShBuf::Ex, kTSUpdateColorPointerPdu, 0, hotSpot, width,
                                                 height, andBitmask, xorBitmask, sizes)
               ? kTShNotSent
               : 0;
}

int32_t RectSnap2Grid(TSRect16* lprc, int32_t block_width, int32_t block_height)
{
    if (!lprc || block_width < 1 || block_height < 1)
        return 0;
    const uint32_t bw = uint32_t(block_width), bh = uint32_t(block_height);
    lprc->left = int16_t((uint16_t(lprc->left) + bw - 1) / bw * bw);
    lprc->top = int16_t((uint16_t(lprc->top) + bh - 1) / bh * bh);
    lprc->right = int16_t(uint16_t(lprc->right) / bw * bw);
    lprc->bottom = int16_t(uint16_t(lprc->bottom) / bh * bh);
    if (lprc->right > lprc->left && lprc->bottom > lprc->top)
        return 1;
    lprc->right = lprc->left;
    lprc->bottom = lprc->top;
    return 0;
}

void ConvertSourceTransparentColor(uint32_t, uint8_t, uint8_t*, int32_t, int32_t) {}

int32_t TransparentPixelReplaced(uint32_t, uint8_t, const uint8_t*, const TSRect16*, int32_t)
{
    return 0;
}

std::vector<uint8_t> TShTo32BitRows(const uint8_t* data, uint16_t width, uint16_t height, uint8_t bpp,
                                    const TSColorRGB* colorTable)
{
    const uint64_t stride = TSRowBytes(width, 32);
    if (bpp == 32)
        return std::vector<uint8_t>(data, data + stride * height);
    std::vector<uint8_t> out(stride * height);
    Each32BitRow(data, width, height, bpp, colorTable, [&](int r, const uint8_t* row) {
        std::memcpy(out.data() + (uint64_t(height) - 1 - uint64_t(r)) * stride, row, size_t(stride));
    });
    return out;
}

}  // namespace appshare
