// The generic item cache of the sharing engine: a fixed number of slots of
// one size, each with a time stamp and the identifier of the PDU that last
// filled it, with the sender's search-and-replace policies and the growth
// that the receiver relies on. Slot 0 is never chosen by a search or a
// replacement.
#pragma once

#include <cstdint>

namespace appshare {

// Non-zero when the item in the cache equals the candidate.
typedef int32_t (*PFN_CACHE_COMPARE)(const void* lpInternal, const void* lpExternal, int32_t itemSize);
// Stores an item into a slot.
typedef void (*PFN_CACHE_COPY)(void* lpSlot, const void* lpItem, int32_t itemSize);
// Releases what a slot holds and zeroes it.
typedef void (*PFN_CACHE_DELETE)(void* lpSlot, int32_t itemSize);

struct tagCache {
    int32_t numOfItems;
    int32_t itemSize;
    // Added to every time stamp, so that two stamps of one millisecond differ.
    uint8_t delta;
    // One block: the slots, then (4-byte aligned) the time stamps, then the
    // PDU identifiers.
    uint8_t* cacheData;
    uint32_t* cacheTime;
    uint32_t* pduId;
    PFN_CACHE_COMPARE compareProc;
    PFN_CACHE_COPY copyItemProc;
    PFN_CACHE_DELETE deleteItemProc;
};

// The largest slot count a cache may grow to.
constexpr int32_t kCacheMaxItems = 4999;

int32_t CacheDefCompareProc(const void* lpInternal, const void* lpExternal, int32_t itemSize);
void CacheDefCopyItemProc(void* lpSlot, const void* lpItem, int32_t itemSize);
void CacheDefDeleteItemProc(void* lpSlot, int32_t itemSize);

// 1, or 0 when the block cannot be allocated (the cache then has no slots).
// Null procedures select the defaults.
int32_t CacheInit(tagCache* pCache, int32_t numOfItems, int32_t itemSize, PFN_CACHE_COMPARE compareProc,
                  PFN_CACHE_COPY copyItemProc, PFN_CACHE_DELETE deleteItemProc);
void CacheFinal(tagCache* pCache);
void CacheClearAll(tagCache* pCache);
void CacheClear(tagCache* pCache, int32_t index);
// The slot's address, or null outside the cache.
void* CacheGetItem(const tagCache* pCache, int32_t index);
// Grows to numOfItems slots keeping every slot's place; 1, or 0 and the
// cache unchanged.
int32_t CacheReInit(tagCache* pCache, int32_t numOfItems);
// Stores item (or only releases the slot for null) at index, growing the
// cache for an index beyond it. 1 when stored, 0 when the index is negative
// or the cache could not grow: a record offered then stays the caller's.
int32_t CacheSetItem(tagCache* pCache, const void* lpItem, int32_t index);
uint32_t CacheGetItemTime(const tagCache* pCache, int32_t index);
void CacheResetItemTime(tagCache* pCache, int32_t index);
void CacheSetItemTime(tagCache* pCache, int32_t index);
void CacheSetItemPduId(tagCache* pCache, int32_t index, uint32_t pduId);
uint32_t CacheGetItemPduId(const tagCache* pCache, int32_t index);
// 1 on a hit (index of the first equal slot), 0 on a miss (the candidate
// stored in the least recently used slot).
int32_t Caching(tagCache* pCache, const void* lpItem, int32_t* pIndex);
// Stores into the least recently used slot without searching.
void CachingASP2(tagCache* pCache, const void* lpItem, int32_t* pIndex);
int32_t CachingOnlyOneToFixedIndex(tagCache* pCache, const void* lpItem, int32_t* pIndex, int32_t fixedIndex);
// Digest search over bitmap records: 1 and the index when a record of that
// size carries the 20-byte digest.
int32_t CachingMD5Before(tagCache* pCache, uint16_t width, uint16_t height, const uint8_t* lpDigest,
                         int32_t* pIndex);
void CachingResetMD5(tagCache* pCache);

}  // namespace appshare
