// The generic cache: one block of slots, time stamps and PDU identifiers.
#include "appshare/protocol/util/AsCache.h"

#include "appshare/protocol/tshapi/TsHooks.h"
#include "appshare/protocol/tshapi/TsWire.h"
#include "appshare/protocol/util/AsCacheItems.h"
#include "base/OXTick.h"

#include <cstring>

namespace appshare {

namespace {

// A cache here is one allocated block holding the item slots, then a time stamp and a PDU
// identifier per slot, and access to it goes through index-checked helpers. A sender's search
// compares a candidate with slots 1 and up; a hit renews the slot's stamp, while a miss in Caching
// overwrites the slot with the smallest stamp. Storing releases the old content through the
// cache's delete procedure before the copy, so slots may own what they point to. An index past the
// end makes the store move everything into a larger block. CacheInit must come first, since it
// installs the procedures that the other functions call unchecked.
uint8_t* Slot(const tagCache* pCache, int32_t index)
{
    return pCache->cacheData + size_t(index) * size_t(pCache->itemSize);
}

// The stamps and identifiers follow the slots at the next 4-byte boundary
// (slots of 3, 5, 15 or 20 bytes would leave them unaligned).
uint64_t SlotBytes(int32_t numOfItems, int32_t itemSize)
{
    // For example, 129 slots of 3 bytes take 387 bytes, rounded up to 388, so the stamps start at
    // offset 388 and the identifiers 516 bytes later, at 904. The 64-bit operands keep the product
    // from wrapping before the callers compare it with the 32-bit limit.
    return (uint64_t(numOfItems) * uint64_t(itemSize) + 3) & ~uint64_t(3);
}

bool Inside(const tagCache* pCache, int32_t index)
{
    return pCache && pCache->cacheData && index >= 0 && index < pCache->numOfItems;
}

// The least recently used slot from 1 up: the highest index among those
// with the smallest stamp.
int32_t Victim(const tagCache* pCache)
{
    // Reads stamp 1 unconditionally, so callers check Searchable first.
    int32_t victim = 1;
    uint32_t oldest = pCache->cacheTime[1];
    for (int32_t i = 1; i < pCache->numOfItems; ++i) {
        // The <= settles ties towards the higher index. In a fresh cache of 4 slots every stamp is
        // 0, so successive misses fill slots 3, 2 and 1 before a stamped slot is replaced.
        if (pCache->cacheTime[i] <= oldest) {
            oldest = pCache->cacheTime[i];
            victim = i;
        }
    }
    return victim;
}

// Stores at index, stamps it and reports it.
void StoreStamped(tagCache* pCache, const void* lpItem, int32_t index, int32_t* pIndex)
{
    CacheSetItem(pCache, lpItem, index);
    CacheSetItemTime(pCache, index);
    if (pIndex)
        *pIndex = index;
}

void Hit(tagCache* pCache, int32_t index, int32_t* pIndex)
{
    CacheSetItemTime(pCache, index);
    if (pIndex)
        *pIndex = index;
}

// A cache that a search may pick from has slot 1 at least.
bool Searchable(const tagCache* pCache)
{
    return pCache && pCache->cacheData && pCache->numOfItems > 1;
}

}  // namespace

// Turns memcmp's 0 for equality into the non-zero result that PFN_CACHE_COMPARE expects. Each byte
// of the slot counts, padding included, so by-value items need their gaps filled consistently. A
// released slot is all zeros and therefore equals a candidate of zeros.
int32_t CacheDefCompareProc(const void* lpInternal, const void* lpExternal, int32_t itemSize)
{
    if (!lpInternal) {
        TSH_ASSERT("lpInternal");
        return 0;
    }
    if (!lpExternal) {
        TSH_ASSERT("lpExternal");
        return 0;
    }
    return std::memcmp(lpInternal, lpExternal, size_t(itemSize)) == 0;
}

void CacheDefCopyItemProc(void* lpSlot, const void* lpItem, int32_t itemSize)
{
    if (lpSlot && lpItem)
        std::memcpy(lpSlot, lpItem, size_t(itemSize));
}

void CacheDefDeleteItemProc(void* lpSlot, int32_t itemSize)
{
    if (!lpSlot) {
        TSH_ASSERT("lpData");
        return;
    }
    std::memset(lpSlot, 0, size_t(itemSize));
}

int32_t CacheInit(tagCache* pCache, int32_t numOfItems, int32_t itemSize, PFN_CACHE_COMPARE compareProc,
                  PFN_CACHE_COPY copyItemProc, PFN_CACHE_DELETE deleteItemProc)
{
    if (!pCache)
        return 0;
    *pCache = tagCache{};
    // The procedures are set before the size checks and the allocation, so they are valid even
    // when 0 is returned.
    pCache->compareProc = compareProc ? compareProc : CacheDefCompareProc;
    pCache->copyItemProc = copyItemProc ? copyItemProc : CacheDefCopyItemProc;
    pCache->deleteItemProc = deleteItemProc ? deleteItemProc : CacheDefDeleteItemProc;
    if (numOfItems <= 0 || itemSize <= 0)
        return 0;
    const uint64_t slotBytes = SlotBytes(numOfItems, itemSize);
    // Eight bytes per slot: a 4-byte stamp and a 4-byte PDU identifier.
    const uint64_t bytes = slotBytes + uint64_t(numOfItems) * 8;
    if (bytes > 0xFFFFFFFFu)
        return 0;
    uint8_t* block = static_cast<uint8_t*>(TShAllocMem(uint32_t(bytes)));
    if (!block)
        return 0;
    // Zero bytes mean an empty slot to the delete procedures and a stamp of 0 makes a slot the
    // first choice for replacement, so the block must start cleared.
    std::memset(block, 0, size_t(bytes));
    pCache->numOfItems = numOfItems;
    pCache->itemSize = itemSize;
    pCache->cacheData = block;
    pCache->cacheTime = reinterpret_cast<uint32_t*>(block + slotBytes);
    pCache->pduId = pCache->cacheTime + numOfItems;
    return 1;
}

void CacheFinal(tagCache* pCache)
{
    if (!pCache || !pCache->cacheData)
        return;
    // Slots may own records, so each is released before the block that holds the pointers goes
    // away.
    for (int32_t i = 0; i < pCache->numOfItems; ++i)
        pCache->deleteItemProc(Slot(pCache, i), pCache->itemSize);
    TShFreeMem(pCache->cacheData);
    // With cacheData null, a second CacheFinal returns early and the index checks reject every
    // slot.
    pCache->cacheData = nullptr;
    pCache->cacheTime = nullptr;
    pCache->pduId = nullptr;
    pCache->numOfItems = 0;
}

// Empties the cache but keeps its block and its slot count, including slots gained by growth.
// Resetting the stamps makes the slots equal candidates for replacement again.
void CacheClearAll(tagCache* pCache)
{
    if (!pCache || !pCache->cacheData)
        return;
    for (int32_t i = 0; i < pCache->numOfItems; ++i) {
        pCache->deleteItemProc(Slot(pCache, i), pCache->itemSize);
        pCache->pduId[i] = 0;
        pCache->cacheTime[i] = 0;
    }
}

void CacheClear(tagCache* pCache, int32_t index)
{
    if (!Inside(pCache, index))
        return;
    pCache->deleteItemProc(Slot(pCache, index), pCache->itemSize);
    // The time stamp stays, so a slot cleared this way keeps its place in the replacement order;
    // CacheResetItemTime moves it to the front.
    pCache->pduId[index] = 0;
}

void* CacheGetItem(const tagCache* pCache, int32_t index)
{
    return Inside(pCache, index) ? Slot(pCache, index) : nullptr;
}

int32_t CacheReInit(tagCache* pCache, int32_t numOfItems)
{
    if (!pCache || !pCache->cacheData || numOfItems < 0 || numOfItems > kCacheMaxItems)
        return 0;
    const uint64_t dataBytes = SlotBytes(numOfItems, pCache->itemSize);
    const uint64_t arrayBytes = uint64_t(numOfItems) * 8;
    if (dataBytes > 0xFFFFFFFFu) {
        TShEngineOwner().Trace("CacheReInit failed, Overflow detected 1");
        return 0;
    }
    if (arrayBytes > 0xFFFFFFFFu) {
        TShEngineOwner().Trace("CacheReInit failed, Overflow detected 2");
        return 0;
    }
    if (dataBytes + arrayBytes > 0xFFFFFFFFu) {
        TShEngineOwner().Trace("CacheReInit failed, Overflow detected 3");
        return 0;
    }
    const size_t oldData = size_t(pCache->numOfItems) * size_t(pCache->itemSize);
    if (dataBytes < oldData)
        return 0;
    uint8_t* block = static_cast<uint8_t*>(TShAllocMem(uint32_t(dataBytes + arrayBytes)));
    if (!block)
        return 0;
    std::memset(block, 0, size_t(dataBytes + arrayBytes));
    uint32_t* cacheTime = reinterpret_cast<uint32_t*>(block + dataBytes);
    uint32_t* pduId = cacheTime + numOfItems;
    // The slots are copied as raw bytes, so records they point to now belong to the new block.
    // That is why the old block is freed without running deleteItemProc, which would free records
    // still in use. Addresses obtained earlier from CacheGetItem are stale after this.
    std::memcpy(block, pCache->cacheData, oldData);
    std::memcpy(cacheTime, pCache->cacheTime, size_t(pCache->numOfItems) * 4);
    std::memcpy(pduId, pCache->pduId, size_t(pCache->numOfItems) * 4);
    TShFreeMem(pCache->cacheData);
    pCache->cacheData = block;
    pCache->cacheTime = cacheTime;
    pCache->pduId = pduId;
    pCache->numOfItems = numOfItems;
    return 1;
}

int32_t CacheSetItem(tagCache* pCache, const void* lpItem, int32_t index)
{
    if (!pCache || index < 0)
        return 0;
    // Growth goes exactly to the requested index: storing at 300 in a cache of 256 slots makes
    // 301. An index of kCacheMaxItems or more is refused. A cache without a block cannot grow
    // either, because CacheReInit needs one.
    if (index >= pCache->numOfItems && !CacheReInit(pCache, index + 1))
        return 0;
    if (!pCache->cacheData)
        return 0;
    uint8_t* slot = Slot(pCache, index);
    // Releasing first frees a record the slot owned and leaves zeros, which is the final state for
    // a null item. The stamp and the PDU identifier are not touched here; callers set them
    // separately.
    pCache->deleteItemProc(slot, pCache->itemSize);
    if (lpItem)
        pCache->copyItemProc(slot, lpItem, pCache->itemSize);
    return 1;
}

uint32_t CacheGetItemTime(const tagCache* pCache, int32_t index)
{
    return Inside(pCache, index) ? pCache->cacheTime[index] : 0;
}

void CacheResetItemTime(tagCache* pCache, int32_t index)
{
    if (Inside(pCache, index))
        pCache->cacheTime[index] = 0;
}

void CacheSetItemTime(tagCache* pCache, int32_t index)
{
    if (!Inside(pCache, index))
        return;
    // Two stamps taken at tick 1000 with delta 4 and 5 become 1004 and 1005, so the earlier one is
    // still the older for Victim.
    pCache->cacheTime[index] = GetTickCount() + pCache->delta;
    ++pCache->delta;
}

void CacheSetItemPduId(tagCache* pCache, int32_t index, uint32_t pduId)
{
    if (Inside(pCache, index))
        pCache->pduId[index] = pduId;
}

uint32_t CacheGetItemPduId(const tagCache* pCache, int32_t index)
{
    return Inside(pCache, index) ? pCache->pduId[index] : 0;
}

int32_t Caching(tagCache* pCache, const void* lpItem, int32_t* pIndex)
{
    if (!Searchable(pCache))
        return 0;
    // The search ends at the first match and then does not store lpItem, so a record offered on a
    // hit remains the caller's to free. On a miss the slot takes it over.
    for (int32_t i = 1; i < pCache->numOfItems; ++i) {
        if (pCache->compareProc(Slot(pCache, i), lpItem, pCache->itemSize)) {
            Hit(pCache, i, pIndex);
            return 1;
        }
    }
    StoreStamped(pCache, lpItem, Victim(pCache), pIndex);
    return 0;
}

void CachingASP2(tagCache* pCache, const void* lpItem, int32_t* pIndex)
{
    if (Searchable(pCache))
        StoreStamped(pCache, lpItem, Victim(pCache), pIndex);
}

// Looks at one slot only and overwrites it when it differs, whatever its age. Slot 0 is allowed
// here, and a fixedIndex beyond the cache reads as a miss, after which the store grows the cache.
int32_t CachingOnlyOneToFixedIndex(tagCache* pCache, const void* lpItem, int32_t* pIndex, int32_t fixedIndex)
{
    void* slot = CacheGetItem(pCache, fixedIndex);
    if (slot && pCache->compareProc(slot, lpItem, pCache->itemSize)) {
        Hit(pCache, fixedIndex, pIndex);
        return 1;
    }
    StoreStamped(pCache, lpItem, fixedIndex, pIndex);
    return 0;
}

// Works only on caches whose slots point to bitmap records. A miss stores nothing and leaves
// pIndex unwritten, unlike Caching.
int32_t CachingMD5Before(tagCache* pCache, uint16_t width, uint16_t height, const uint8_t* lpDigest, int32_t* pIndex)
{
    if (!Searchable(pCache) || !lpDigest)
        return 0;
    for (int32_t i = 1; i < pCache->numOfItems; ++i) {
        const tagTSBitmapCacheStruct* p = TShSlotRecord<const tagTSBitmapCacheStruct>(Slot(pCache, i));
        // Empty slots hold a null record and are passed over; the size test spares the digest
        // comparison for bitmaps of other dimensions.
        if (!p || p->bitmapWidth != width || p->bitmapHeight != height)
            continue;
        if (std::memcmp(p->arrHashCode, lpDigest, sizeof(p->arrHashCode)) == 0) {
            Hit(pCache, i, pIndex);
            return 1;
        }
    }
    return 0;
}

// Only the digests are wiped. The bitmaps, their stamps and their PDU identifiers stay, so Caching
// can still find the records by content.
void CachingResetMD5(tagCache* pCache)
{
    if (!Searchable(pCache))
        return;
    for (int32_t i = 1; i < pCache->numOfItems; ++i) {
        tagTSBitmapCacheStruct* p = TShSlotRecord<tagTSBitmapCacheStruct>(Slot(pCache, i));
        if (p)
            std::memset(p->arrHashCode, 0, sizeof(p->arrHashCode));
    }
}

}  // namespace appshare
