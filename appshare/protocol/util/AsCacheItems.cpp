// Allocation, equality and release of the cache records.
#include "appshare/protocol/util/AsCacheItems.h"

#include "appshare/protocol/tshapi/TsHooks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace appshare {

namespace {

// One allocation of a head and count elements; null when it fails or the
// size would not fit in 32 bits.
template <class R>
R* AllocRecord(uint64_t dataBytes)
{
    // The sum is made in 64 bits: a bitmapSize of 0xFFFFFFFF plus the head exceeds the limit and
    // gives null, where a 32-bit sum would wrap to a tiny block.
    const uint64_t total = sizeof(R) + dataBytes;
    if (total > 0xFFFFFFFFu)
        return nullptr;
    void* p = TShAllocMem(uint32_t(total));
    if (!p)
        return nullptr;
    std::memset(p, 0, size_t(total));
    // R{} initialises only the head; the elements behind it are zero because of the memset. The
    // records have no destructors to run, so freeing the memory is enough to end them.
    return new (p) R{};
}

void DeleteRecord(void* lpSlot, int32_t itemSize)
{
    if (!lpSlot) {
        TSH_ASSERT("lpData");
        return;
    }
    // Head and elements are one allocation, so a single free releases both. Empty slots come
    // through here too, since CacheSetItem releases before every store, and they pass a null
    // pointer to TShFreeMem.
    TShFreeMem(TShSlotRecord<void>(lpSlot));
    // Zeroing makes the slot read as empty, so a later release does not free the same record
    // again.
    std::memset(lpSlot, 0, size_t(itemSize));
}

// Both records of two slots, or false when either is missing.
template <class R>
bool BothRecords(const void* lpInternal, const void* lpExternal, const R** ppIn, const R** ppEx)
{
    *ppIn = TShSlotRecord<const R>(lpInternal);
    *ppEx = TShSlotRecord<const R>(lpExternal);
    // An empty slot therefore never matches, unlike a zeroed slot under CacheDefCompareProc.
    return *ppIn && *ppEx;
}

bool SameBytes(const void* a, const void* b, size_t n)
{
    // Records without elements are equal here without looking at memory past their heads.
    return n == 0 || std::memcmp(a, b, n) == 0;
}

// The prefix rule of strings and advance lists: the cached list at least as
// long as the candidate and starting with it.
template <class R, class E>
int32_t ComparePrefix(const void* lpInternal, const void* lpExternal, uint16_t R::*count, const E* (R::*list)() const)
{
    // Both arguments are addresses of a record pointer, not of a record, because TShSlotRecord
    // reads a pointer from them. A candidate is passed the way it would lie in a slot.
    const R* pIn;
    const R* pEx;
    if (!BothRecords(lpInternal, lpExternal, &pIn, &pEx))
        return 0;
    // The candidate's count decides how much is compared. A cached "ABCD" matches the candidate
    // "AB", but a cached "AB" does not match "ABCD"; an empty candidate matches any stored record.
    // After a hit the cached record may thus be longer than what was asked for.
    const uint16_t n = pEx->*count;
    return pIn->*count >= n && SameBytes((pIn->*list)(), (pEx->*list)(), size_t(n) * sizeof(E));
}

}  // namespace

// A negative count is kept in numOfRect although no rectangles are allocated, so readers of the
// list must treat it like 0, as TShCompareRegionProc does.
tagTSRegionCacheStruct* tagTSRegionCacheStruct::Alloc(int16_t numOfRect)
{
    tagTSRegionCacheStruct* p = AllocRecord<tagTSRegionCacheStruct>(numOfRect > 0 ? uint64_t(numOfRect) * sizeof(TSRect16) : 0);
    if (p)
        p->numOfRect = numOfRect;
    return p;
}

tagTSColorTableCacheStruct* tagTSColorTableCacheStruct::Alloc(uint16_t numOfColors)
{
    // Bitmaps index their table by their pixels, up to 255 whatever count
    // the host sent: the entries past the count are there, black.
    const uint64_t entries = std::max<uint64_t>(numOfColors, kTSColorTableMinEntries);
    // A count of 16 gets 256 entries and a count of 300 gets 300. numOfColors still records the
    // count as given, and only that many entries take part in comparison.
    tagTSColorTableCacheStruct* p = AllocRecord<tagTSColorTableCacheStruct>(entries * sizeof(TSColorRGB));
    if (p)
        p->numOfColors = numOfColors;
    return p;
}

// Only bitmapSize is filled in. The caller sets the dimensions, the checksum and the data; as the
// checksum takes part in equality, a record left at 0 does not match an equal bitmap whose
// checksum was computed.
tagTSBitmapCacheStruct* tagTSBitmapCacheStruct::Alloc(uint32_t bitmapSize)
{
    tagTSBitmapCacheStruct* p = AllocRecord<tagTSBitmapCacheStruct>(bitmapSize);
    if (p)
        p->bitmapSize = bitmapSize;
    return p;
}

tagTSPointerCacheStruct* tagTSPointerCacheStruct::Alloc(uint32_t pointerDataSize)
{
    tagTSPointerCacheStruct* p = AllocRecord<tagTSPointerCacheStruct>(pointerDataSize);
    if (p)
        p->pointerDataSize = pointerDataSize;
    return p;
}

tagTSStringCacheStruct* tagTSStringCacheStruct::Alloc(uint16_t numOfChars)
{
    // Two bytes per character; the largest count, 65535, needs 131070 bytes and stays far below
    // the limit in AllocRecord.
    tagTSStringCacheStruct* p = AllocRecord<tagTSStringCacheStruct>(uint64_t(numOfChars) * 2);
    if (p)
        p->numOfChars = numOfChars;
    return p;
}

tagTSDeltaXCacheStruct* tagTSDeltaXCacheStruct::Alloc(uint16_t numOfDeltaX)
{
    tagTSDeltaXCacheStruct* p = AllocRecord<tagTSDeltaXCacheStruct>(uint64_t(numOfDeltaX) * 2);
    if (p)
        p->numOfDeltaX = numOfDeltaX;
    return p;
}

// The sum ignores byte order: 1, 2, 3 and 3, 2, 1 both give 6. Equal sums are therefore only a
// hint, and the compare procedures still check the bytes. Large inputs wrap modulo 2^32.
uint32_t CalcCheckSum(const void* lpData, uint32_t length)
{
    if (!lpData)
        return 0;
    const uint8_t* p = static_cast<const uint8_t*>(lpData);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += p[i];
    return sum;
}

int32_t TShCompareRegionProc(const void* lpInternal, const void* lpExternal, int32_t)
{
    const tagTSRegionCacheStruct* pIn;
    const tagTSRegionCacheStruct* pEx;
    if (!BothRecords(lpInternal, lpExternal, &pIn, &pEx))
        return 0;
    // The cheap count and checksum tests reject most differing lists before the rectangles are
    // read, and equal counts are what make one length valid for both lists.
    if (pIn->numOfRect != pEx->numOfRect || pIn->checksum != pEx->checksum)
        return 0;
    const size_t n = pIn->numOfRect > 0 ? size_t(pIn->numOfRect) : 0;
    return SameBytes(pIn->rectList(), pEx->rectList(), n * sizeof(TSRect16));
}

int32_t TShCompareColorTableProc(const void* lpInternal, const void* lpExternal, int32_t)
{
    const tagTSColorTableCacheStruct* pIn;
    const tagTSColorTableCacheStruct* pEx;
    if (!BothRecords(lpInternal, lpExternal, &pIn, &pEx))
        return 0;
    return pIn->numOfColors == pEx->numOfColors && pIn->checksum == pEx->checksum &&
           SameBytes(pIn->colorTable(), pEx->colorTable(), size_t(pIn->numOfColors) * sizeof(TSColorRGB));
}

// The sizes must agree before the data is compared, since pIn's bitmapSize bounds the reads from
// both records. compressedFlag and arrHashCode take no part in equality.
int32_t TShCompareBitmapProc(const void* lpInternal, const void* lpExternal, int32_t)
{
    const tagTSBitmapCacheStruct* pIn;
    const tagTSBitmapCacheStruct* pEx;
    if (!BothRecords(lpInternal, lpExternal, &pIn, &pEx))
        return 0;
    return pIn->bitmapWidth == pEx->bitmapWidth && pIn->bitmapHeight == pEx->bitmapHeight &&
           pIn->bitmapBitsPerPixel == pEx->bitmapBitsPerPixel && pIn->bitmapSize == pEx->bitmapSize &&
           pIn->checksum == pEx->checksum && SameBytes(pIn->bitmapData(), pEx->bitmapData(), pIn->bitmapSize);
}

int32_t TShCompareBitmapProcEx(const void* lpInternal, const void* lpExternal, int32_t itemSize)
{
    return TShCompareBitmapProc(lpInternal, lpExternal, itemSize);
}

// The hot spot counts as well, so the same image with another hot spot is a separate cache item.
int32_t TShComparePointerProc(const void* lpInternal, const void* lpExternal, int32_t)
{
    const tagTSPointerCacheStruct* pIn;
    const tagTSPointerCacheStruct* pEx;
    if (!BothRecords(lpInternal, lpExternal, &pIn, &pEx))
        return 0;
    return pIn->hotSpot.x == pEx->hotSpot.x && pIn->hotSpot.y == pEx->hotSpot.y && pIn->width == pEx->width &&
           pIn->height == pEx->height && pIn->pointerDataSize == pEx->pointerDataSize &&
           pIn->checksum == pEx->checksum &&
           SameBytes(pIn->pointerData(), pEx->pointerData(), pIn->pointerDataSize);
}

int32_t TShCompareStringProc(const void* lpInternal, const void* lpExternal, int32_t)
{
    return ComparePrefix(lpInternal, lpExternal, &tagTSStringCacheStruct::numOfChars,
                         &tagTSStringCacheStruct::string);
}

int32_t TShCompareDeltaXProc(const void* lpInternal, const void* lpExternal, int32_t)
{
    return ComparePrefix(lpInternal, lpExternal, &tagTSDeltaXCacheStruct::numOfDeltaX,
                         &tagTSDeltaXCacheStruct::deltaXList);
}

// This and the release procedures below share DeleteRecord, because no record kind owns memory
// outside its single allocation. A kind that did would need its own release here.
void TShDeleteRegionItemProc(void* lpSlot, int32_t itemSize)
{
    DeleteRecord(lpSlot, itemSize);
}

void TShDeleteColorTableItemProc(void* lpSlot, int32_t itemSize)
{
    DeleteRecord(lpSlot, itemSize);
}

void TShDeleteBitmapItemProc(void* lpSlot, int32_t itemSize)
{
    DeleteRecord(lpSlot, itemSize);
}

void TShDeletePointerItemProc(void* lpSlot, int32_t itemSize)
{
    DeleteRecord(lpSlot, itemSize);
}

void TShDeleteStringItemProc(void* lpSlot, int32_t itemSize)
{
    DeleteRecord(lpSlot, itemSize);
}

void TShDeleteDeltaXItemProc(void* lpSlot, int32_t itemSize)
{
    DeleteRecord(lpSlot, itemSize);
}

}  // namespace appshare
