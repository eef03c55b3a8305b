// The sender's caches: before an order names an object by index, the
// object goes through the local cache of its kind; when it is new it is
// stored there and its cache order is written, so that the receiver fills
// the same slot first. The classic updates write into the main buffer; the
// key-frame updates (TSAPI_New...) write into the extended buffer and enter
// what they send in the key-frame list.
//
// Sender and receiver caches stay equal: a cache order that cannot be
// written (no room even after the bitmap update's flush) empties the slot it
// was to fill again and the update answers kTShNotSent, so that no order
// names a slot the receiver never filled.
#pragma once

#include "appshare/protocol/tshapi/TsAsce.h"
#include "appshare/protocol/tshapi/TsCachePdu.h"
#include "appshare/protocol/tshapi/TsRcvOrder.h"

#include <cstdint>
#include <vector>

namespace appshare {

// The answer of an update whose cache order could not be written.
constexpr int32_t kTShNotSent = -1;

// Classic caches. The index, or kTShNotSent. A record that cannot be
// allocated goes out uncached with index 0 (a region instead answers 0 and
// writes nothing).
int32_t TSAPI_UpdateRegion(LPTsAsce pAsce, int16_t numOfRect, const TSRect16* prectList);
int32_t TSAPI_UpdateColorTable(LPTsAsce pAsce, uint16_t numOfColors, const TSColorRGB* colorTable);
int32_t TSAPI_UpdateMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                const uint8_t* andBitmask, const uint8_t* xorBitmask);
int32_t TSAPI_UpdateColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                 const uint8_t* andBitmask, const uint8_t* xorBitmask);
// A string that begins a cached one answers that one's index.
int32_t TSAPI_UpdateString(LPTsAsce pAsce, uint16_t numOfChars, const uint16_t* string);
int32_t TSAPI_UpdateFontFaceName(LPTsAsce pAsce, uint16_t numOfChars, const uint16_t* string);
// The face name first (type 40 when new), then the font (type 38).
int32_t TSAPI_UpdateFont(LPTsAsce pAsce, const tagTSFontAttribute* fontAttribute);
int32_t TSAPI_UpdateColor(LPTsAsce pAsce, TSColor color);
// A null brush or pen is the all-zero one.
int32_t TSAPI_UpdateBrush(LPTsAsce pAsce, const TSBrush* pBrush);
int32_t TSAPI_UpdatePen(LPTsAsce pAsce, const TSPen* pPen);
int32_t TSAPI_UpdateDeltaX(LPTsAsce pAsce, uint16_t numOfDeltaX, const int16_t* deltaXList);

// A classic bitmap (bottom-up rows padded to 4 bytes) into one of caches 0
// to 3 by depth and size, coded by g_pictureQuality: 9 zip, otherwise JPEG
// (4-, 8- and 16-bit rows in their 24-bit form, into cache 2 at 24 bits;
// 24- and 32-bit rows at their own depth; other depths, 1-bit and tiny
// bitmaps raw). *pIndex and *pCacheID tell where the receiver finds it.
// cachableBitmap 0 sends it again every time, in slot 0. The index, or
// kTShNotSent when its order found no room even after a flush (then the
// order that would draw it must not go), for null data, a depth past 32
// bits (receivers refuse it) or rows past 32 bits of size.
int32_t TSAPI_UpdateBitmap(LPTsAsce pAsce, uint16_t bitmapID, uint16_t bitmapWidth, uint16_t bitmapHeight,
                           uint8_t bitmapBitsPerPixel, const uint8_t* bitmapData, const TSColorRGB* colorTable,
                           uint8_t* pIndex, uint8_t* pCacheID, uint8_t cachableBitmap);
// A brush pattern: raw into cache 4, or through TSAPI_UpdateBitmap when both
// sides are 151 or more.
int32_t TSAPI_UpdateBrushBitmap(LPTsAsce pAsce, int16_t width, int16_t height, uint8_t bitsPerPixel,
                                const uint8_t* data, const TSColorRGB* colorTable, uint8_t* pIndex,
                                uint8_t* pCacheID);

// Key-frame stream. A bitmap the host coded already: bitmapID names the
// codec (8 zip, 15 JPEG, other values DLC) and the data begins with its
// coded length (u32, host order), or raw data of bitmapSize bytes for
// 1-bit or tiny bitmaps. Found by its SHA-1: answers the slot without
// sending (0 when the key frame at screenpos holds it already); else stored
// in the least recently used unified slot, written as type 181 with its
// kind-1 record (cachable only) and a group opened. The index, or 0 when
// nothing was sent. The colour tables and the coding settings go unused:
// the data comes coded.
uint16_t TSAPI_NewUpdateBitmap(LPTsAsce pAsce, uint16_t bitmapID, uint16_t bitmapWidth, uint16_t bitmapHeight,
                               uint8_t bitmapBitsPerPixel, const uint8_t* bitmapData, uint32_t bitmapSize,
                               const TSColorRGB* colorTable, const uint8_t* org_clrtable, uint16_t* pCacheIndex,
                               uint32_t* pCachePduId, uint8_t* pCacheID, uint8_t cachableBitmap, uint16_t screenpos,
                               uint8_t** ppfirepduidpos, uint32_t bDLCCompress, uint32_t nDLCPicturyQuality,
                               int32_t nCompressMode, uint32_t* pTotalCompressSize);
// Room a classic bitmap order needs besides its data.
constexpr uint32_t kTShBitmapOrderRoom = 20;
// Room for a bitmap order of size bytes in the main buffer, flushing once.
bool TShMainRoomForBitmap(LPTsAsce pAsce, uint64_t size);
// The cache-bitmap order (type 31) of a bitmap of the local side.
TSCacheBitmapOrder TShCacheBitmapOrder(LPTsAsce pAsce, uint8_t cacheId, uint16_t width, uint16_t height,
                                       uint8_t bitsPerPixel, uint32_t size, uint8_t cacheIndex,
                                       uint8_t compressedFlag);
// A bitmap of 1 to 32 bits a pixel (bottom-up rows padded to 4 bytes) as
// 32-bit rows, bottom-up: the DLC encoder's true-colour mode takes no other.
std::vector<uint8_t> TShTo32BitRows(const uint8_t* data, uint16_t width, uint16_t height, uint8_t bpp,
                                    const TSColorRGB* colorTable);
// Fixed slots: the region at slot regiontype, the colour table at slot 1,
// each followed by its kind record and entered in the key-frame list. The
// slot, or kTShNotSent. A region record that cannot be allocated answers 0
// and sends nothing; a colour table's goes out uncached at index 0 (0).
int32_t TSAPI_NewUpdateRegion(LPTsAsce pAsce, int16_t numOfRect, const TSRect16* prectList, uint8_t regiontype);
int32_t TSAPI_NewUpdateColorTable(LPTsAsce pAsce, uint16_t numOfColors, const TSColorRGB* colorTable);
// Uncached pointer shapes (index 0) into the extended buffer: 0, or
// kTShNotSent.
int32_t TSAPI_NewUpdateMonoPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                   const uint8_t* andBitmask, const uint8_t* xorBitmask);
int32_t TSAPI_NewUpdateColorPointer(LPTsAsce pAsce, TSPoint16 hotSpot, uint16_t width, uint16_t height,
                                    const uint8_t* andBitmask, const uint8_t* xorBitmask);

// Shrinks the rectangle to whole blocks of the grid: 1 when something is
// left, else 0 (right = left, bottom = top).
int32_t RectSnap2Grid(TSRect16* lprc, int32_t block_width, int32_t block_height);
// Transparency hooks: nothing is replaced.
void ConvertSourceTransparentColor(uint32_t cTransColor, uint8_t bitsPerPixel, uint8_t* bitmapData, int32_t width,
                                   int32_t height);
int32_t TransparentPixelReplaced(uint32_t cTransColor, uint8_t bitsPerPixel, const uint8_t* bitmapData,
                                 const TSRect16* pRect, int32_t preCheck);

// SHA-1 of rows rows of rowBytes bytes each, stride apart (OpenSSL). 1, or 0
// when the digest failed.
int32_t TShDigestRows(const uint8_t* lpFirst, uint64_t rowBytes, uint32_t rows, int64_t stride,
                      uint8_t digest[20]);

// The cache id of a classic bitmap by depth and pixel count.
uint8_t TShClassicBitmapCacheId(uint8_t bitsPerPixel, uint32_t pixels);

}  // namespace appshare
