// The cache set of one side of a share.
#include "appshare/protocol/util/AsCacheSet.h"

#include "appshare/protocol/tshapi/TsHooks.h"

namespace appshare {

namespace {

// Each side of a share holds a set of caches, and one table describes them all, so that setting
// up, emptying and freeing the set are loops over g_TShCacheSet. TShInitASCEInfo must run before
// the others; TShReInitASCEInfo empties the caches for reuse and TShFinalASCEInfo frees them. The
// getters turn a one-byte index into a record pointer or a slot address that still belongs to the
// cache. Colours and pens differ from the rest: an index outside their caches yields one of the
// two static fallback items instead of null.
TSColor g_Color = {0, 0, 0};
TSPen g_TsPen = {};

template <class R>
R* RecordAt(const tagCache& cache, uint8_t index)
{
    // Null has two causes: the index is outside the cache, or the slot is empty. In a pointer
    // cache still at its initial 16 slots, index 20 gives null by the first.
    return TShSlotRecord<R>(CacheGetItem(&cache, index));
}

void ResetPointer(tagTShASCEInfo* pInfo)
{
    // The remembered pointer is an index into caches that are being created or emptied, so it must
    // not outlive their contents.
    pInfo->lastUpdatedPointer = kTSPointerNone;
    pInfo->lastUpdatedPointerIndex = 0;
}

}  // namespace

// Each row gives a name, the cache member, the initial slot count, the slot size, and the compare
// and release procedures. Rows with null procedures hold items by value and get the bytewise
// defaults. Record rows need both procedures: the default compare would compare pointers instead
// of contents, and the default release would zero the slot without freeing the record. The counts
// are only starting sizes, as CacheSetItem can grow a cache.
const TShCacheSetEntry g_TShCacheSet[kTShCacheCount] = {
    {"regionCache", &tagTShASCEInfo::regionCache, 256, kTSRecordSlotSize, TShCompareRegionProc,
     TShDeleteRegionItemProc},
    {"colorCache", &tagTShASCEInfo::colorCache, 128, 3, nullptr, nullptr},
    {"colorTableCache", &tagTShASCEInfo::colorTableCache, 256, kTSRecordSlotSize, TShCompareColorTableProc,
     TShDeleteColorTableItemProc},
    {"bitmapCache", &tagTShASCEInfo::bitmapCache, 64, kTSRecordSlotSize, TShCompareBitmapProc,
     TShDeleteBitmapItemProc},
    {"miniBitmapCache", &tagTShASCEInfo::miniBitmapCache, 256, kTSRecordSlotSize, TShCompareBitmapProc,
     TShDeleteBitmapItemProc},
    {"trueColorBitmapCache", &tagTShASCEInfo::trueColorBitmapCache, 128, kTSRecordSlotSize, TShCompareBitmapProc,
     TShDeleteBitmapItemProc},
    {"miniTrueColorBitmapCache", &tagTShASCEInfo::miniTrueColorBitmapCache, 256, kTSRecordSlotSize,
     TShCompareBitmapProc, TShDeleteBitmapItemProc},
    {"brushBitmapCache", &tagTShASCEInfo::brushBitmapCache, 256, kTSRecordSlotSize, TShCompareBitmapProc,
     TShDeleteBitmapItemProc},
    {"brushCache", &tagTShASCEInfo::brushCache, 256, 15, nullptr, nullptr},
    {"penCache", &tagTShASCEInfo::penCache, 64, 5, nullptr, nullptr},
    {"monoPointerCache", &tagTShASCEInfo::monoPointerCache, 16, kTSRecordSlotSize, TShComparePointerProc,
     TShDeletePointerItemProc},
    {"colorPointerCache", &tagTShASCEInfo::colorPointerCache, 16, kTSRecordSlotSize, TShComparePointerProc,
     TShDeletePointerItemProc},
    {"stringCache", &tagTShASCEInfo::stringCache, 256, kTSRecordSlotSize, TShCompareStringProc,
     TShDeleteStringItemProc},
    {"fontFaceNameCache", &tagTShASCEInfo::fontFaceNameCache, 64, kTSRecordSlotSize, TShCompareStringProc,
     TShDeleteStringItemProc},
    {"fontCache", &tagTShASCEInfo::fontCache, 64, kTSFontItemSize, nullptr, nullptr},
    {"deltaXCache", &tagTShASCEInfo::deltaXCache, 256, kTSRecordSlotSize, TShCompareDeltaXProc,
     TShDeleteDeltaXItemProc},
    {"unifiedCache", &tagTShASCEInfo::unifiedCache, 800, kTSRecordSlotSize, TShCompareBitmapProcEx,
     TShDeleteBitmapItemProc},
};

// The table spells these sizes as plain numbers, and the getters cast slot addresses to these
// types. Padding in one of them would make an access run into the next slot.
static_assert(sizeof(TSBrush) == 15 && sizeof(TSPen) == 5 && sizeof(TSColor) == 3,
              "by-value cache items are their wire records");

// Maps identifiers 0 to 4 to the bitmap caches; any other value gives null, which callers have to
// check.
tagCache* TShBitmapCacheById(tagTShASCEInfo* pInfo, uint8_t cacheId)
{
    switch (cacheId) {
    case 0:
        return &pInfo->bitmapCache;
    case 1:
        return &pInfo->miniBitmapCache;
    case 2:
        return &pInfo->trueColorBitmapCache;
    case 3:
        return &pInfo->miniTrueColorBitmapCache;
    case 4:
        return &pInfo->brushBitmapCache;
    default:
        return nullptr;
    }
}

// Expects a pInfo that holds no live caches, because CacheInit overwrites the block pointers
// without freeing them. The result is 0 in every case; a cache whose block could not be allocated
// just has no slots.
int32_t TShInitASCEInfo(tagTShASCEInfo* pInfo)
{
    ResetPointer(pInfo);
    // The null copy procedure selects CacheDefCopyItemProc for each cache. For record caches that
    // copies the pointer alone, so the cache takes over the caller's record rather than
    // duplicating it.
    for (const TShCacheSetEntry& e : g_TShCacheSet)
        CacheInit(&(pInfo->*e.pCache), e.numOfItems, e.itemSize, e.compareProc, nullptr, e.deleteItemProc);
    return 0;
}

// Frees the records along with the blocks, so pointers from the getters are invalid afterwards.
// Calling it twice does no harm, since CacheFinal skips a cache without a block.
int32_t TShFinalASCEInfo(tagTShASCEInfo* pInfo)
{
    for (const TShCacheSetEntry& e : g_TShCacheSet)
        CacheFinal(&(pInfo->*e.pCache));
    return 0;
}

// Keeps the allocated blocks and any growth, and so cannot fail for lack of memory.
int32_t TShReInitASCEInfo(tagTShASCEInfo* pInfo)
{
    ResetPointer(pInfo);
    for (const TShCacheSetEntry& e : g_TShCacheSet)
        CacheClearAll(&(pInfo->*e.pCache));
    return 0;
}

tagTSRegionCacheStruct* TShGetRegionCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSRegionCacheStruct>(pInfo->regionCache, index);
}

tagTSColorTableCacheStruct* TShGetColorTableCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSColorTableCacheStruct>(pInfo->colorTableCache, index);
}

tagTSPointerCacheStruct* TShGetMonoPointerCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSPointerCacheStruct>(pInfo->monoPointerCache, index);
}

tagTSPointerCacheStruct* TShGetColorPointerCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSPointerCacheStruct>(pInfo->colorPointerCache, index);
}

tagTSStringCacheStruct* TShGetStringCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSStringCacheStruct>(pInfo->stringCache, index);
}

tagTSStringCacheStruct* TShGetFontFaceNameCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSStringCacheStruct>(pInfo->fontFaceNameCache, index);
}

tagTSDeltaXCacheStruct* TShGetDeltaXCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return RecordAt<tagTSDeltaXCacheStruct>(pInfo->deltaXCache, index);
}

// Null covers an unknown cacheId as well as a missing slot or an empty one.
tagTSBitmapCacheStruct* TShGetBitmapCacheItem(tagTShASCEInfo* pInfo, uint8_t cacheId, uint8_t index)
{
    const tagCache* pCache = TShBitmapCacheById(pInfo, cacheId);
    return pCache ? RecordAt<tagTSBitmapCacheStruct>(*pCache, index) : nullptr;
}

// The brush lies in the slot itself, so an unfilled slot inside the cache gives a zeroed brush;
// null means only that the index is outside.
TSBrush* TShGetBrushCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return static_cast<TSBrush*>(CacheGetItem(&pInfo->brushCache, index));
}

// Returns raw bytes because the slot holds the font in its aligned layout;
// tagTSFontCacheStruct::Load turns them into fields.
uint8_t* TShGetFontCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    return static_cast<uint8_t*>(CacheGetItem(&pInfo->fontCache, index));
}

TSColor* TShGetColorCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    TSColor* pColor = static_cast<TSColor*>(CacheGetItem(&pInfo->colorCache, index));
    if (!pColor) {
        TSH_ASSERT("pColor");
        // The fallback is shared and writable, so it is set back to zeros on each use in case an
        // earlier caller changed it. An unfilled slot inside the cache does not come here; its
        // zeros are returned directly.
        g_Color = TSColor{0, 0, 0};
        return &g_Color;
    }
    return pColor;
}

TSPen* TShGetPenCacheItem(tagTShASCEInfo* pInfo, uint8_t index)
{
    TSPen* pPen = static_cast<TSPen*>(CacheGetItem(&pInfo->penCache, index));
    if (!pPen) {
        TSH_ASSERT("pPen");
        // Cleared for the same reason as g_Color; callers can use the result without a null check.
        g_TsPen = TSPen{};
        return &g_TsPen;
    }
    return pPen;
}

}  // namespace appshare
