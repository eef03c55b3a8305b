// One side's share state: its share identifier, the last pointer it sent
// and its seventeen caches, with their creation, clearing and release, and
// the lookups that orders use to fetch an item by index.
#pragma once

#include "appshare/protocol/util/AsCache.h"
#include "appshare/protocol/util/AsCacheItems.h"

#include <cstdint>

namespace appshare {

typedef uint8_t TSPointerIndex;

// Pointer last sent: none yet, system, monochrome or colour pointer.
constexpr uint8_t kTSPointerNone = 0;
constexpr uint8_t kTSPointerSystem = 1;
constexpr uint8_t kTSPointerMono = 2;
constexpr uint8_t kTSPointerColor = 3;

struct tagTShASCEInfo {
    uint32_t shareID;
    uint8_t lastUpdatedPointer;
    TSPointerIndex lastUpdatedPointerIndex;
    tagCache regionCache;
    tagCache colorCache;
    tagCache colorTableCache;
    tagCache bitmapCache;
    tagCache miniBitmapCache;
    tagCache trueColorBitmapCache;
    tagCache miniTrueColorBitmapCache;
    tagCache brushBitmapCache;
    tagCache brushCache;
    tagCache penCache;
    tagCache monoPointerCache;
    tagCache colorPointerCache;
    tagCache stringCache;
    tagCache fontFaceNameCache;
    tagCache fontCache;
    tagCache deltaXCache;
    tagCache unifiedCache;
};

// The seventeen caches in member order, with the slot counts and procedures
// each starts with.
struct TShCacheSetEntry {
    const char* lpszName;
    tagCache tagTShASCEInfo::*pCache;
    int32_t numOfItems;
    int32_t itemSize;
    PFN_CACHE_COMPARE compareProc;
    PFN_CACHE_DELETE deleteItemProc;
};
constexpr int32_t kTShCacheCount = 17;
extern const TShCacheSetEntry g_TShCacheSet[kTShCacheCount];

// Cache ids of the bitmap orders: the five classic caches, then the unified one.
constexpr uint8_t kTSUnifiedCacheId = 5;
// The bitmap cache of a classic cache id (0 to 4), else null.
tagCache* TShBitmapCacheById(tagTShASCEInfo* pInfo, uint8_t cacheId);

// Pointer state cleared, caches created (shareID kept). 0; a cache whose
// storage cannot be allocated holds no slots.
int32_t TShInitASCEInfo(tagTShASCEInfo* pInfo);
int32_t TShFinalASCEInfo(tagTShASCEInfo* pInfo);
// Pointer state cleared, every cache emptied with its storage kept.
int32_t TShReInitASCEInfo(tagTShASCEInfo* pInfo);

// The record at an index, or null outside the cache or for an empty slot.
tagTSRegionCacheStruct* TShGetRegionCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSColorTableCacheStruct* TShGetColorTableCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSPointerCacheStruct* TShGetMonoPointerCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSPointerCacheStruct* TShGetColorPointerCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSStringCacheStruct* TShGetStringCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSStringCacheStruct* TShGetFontFaceNameCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSDeltaXCacheStruct* TShGetDeltaXCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
tagTSBitmapCacheStruct* TShGetBitmapCacheItem(tagTShASCEInfo* pInfo, uint8_t cacheId, uint8_t index);
// The by-value slot, or null outside the cache.
TSBrush* TShGetBrushCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
// The 20-byte font slot (tagTSFontCacheStruct::Load reads it), or null.
uint8_t* TShGetFontCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
// The by-value slot; outside the cache an assertion and a shared all-zero
// colour or pen.
TSColor* TShGetColorCacheItem(tagTShASCEInfo* pInfo, uint8_t index);
TSPen* TShGetPenCacheItem(tagTShASCEInfo* pInfo, uint8_t index);

}  // namespace appshare
