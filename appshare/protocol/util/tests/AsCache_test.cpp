// The generic cache's search, replacement and growth, over the cache set a
// share starts with.
#include "appshare/protocol/util/AsCache.h"
#include "appshare/protocol/util/AsCacheSet.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "base/OXTick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace appshare;

namespace {

// A cache set that releases itself.
struct Share {
    tagTShASCEInfo info{};
    Share() { TShInitASCEInfo(&info); }
    ~Share() { TShFinalASCEInfo(&info); }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
};

tagTSBitmapCacheStruct* Bitmap(uint8_t fill, uint16_t width = 4, uint16_t height = 2)
{
    tagTSBitmapCacheStruct* p = tagTSBitmapCacheStruct::Alloc(8);
    p->bitmapWidth = width;
    p->bitmapHeight = height;
    p->bitmapBitsPerPixel = 8;
    p->bitmapSize = 8;
    std::memset(p->bitmapData(), fill, 8);
    p->checksum = CalcCheckSum(p->bitmapData(), 8);
    return p;
}

tagTSStringCacheStruct* String(const std::string& s)
{
    tagTSStringCacheStruct* p = tagTSStringCacheStruct::Alloc(uint16_t(s.size()));
    p->numOfChars = uint16_t(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        p->string()[i] = uint16_t(s[i]);
    return p;
}

// Offers a record: a miss hands it to the cache, a hit leaves it ours.
template <class R>
int32_t Offer(tagCache& cache, R* record, int32_t* index)
{
    const int32_t hit = Caching(&cache, &record, index);
    if (hit)
        TShFreeMem(record);
    return hit;
}

TEST(AsCache, FreshRecordCacheFillsFromTheTopAndFindsEqualRecords)
{
    // A fresh counter's stamp in the process's first millisecond is 0, which
    // reads as never stamped.
    while (GetTickCount() == 0)
        Sleep(1);
    Share s;
    tagCache& unified = s.info.unifiedCache;
    int32_t index = -1;
    EXPECT_EQ(Offer(unified, Bitmap(1), &index), 0);
    EXPECT_EQ(index, 799);
    EXPECT_EQ(Offer(unified, Bitmap(2), &index), 0);
    EXPECT_EQ(index, 798);
    // An equal record (flag and digest aside) is a hit at its slot.
    tagTSBitmapCacheStruct* again = Bitmap(1);
    again->compressedFlag = kTSBitmapZip;
    EXPECT_EQ(Offer(unified, again, &index), 1);
    EXPECT_EQ(index, 799);
    // The least recently used slot is the next victim once all are stamped:
    // 799 was just used, so a full cache would give up 798 before it.
    EXPECT_GT(CacheGetItemTime(&unified, 799), CacheGetItemTime(&unified, 798));
    EXPECT_EQ(CacheGetItemTime(&unified, 797), 0u);
}

TEST(AsCache, StringsHitWhenTheCachedOneStartsWithTheCandidate)
{
    Share s;
    tagCache& strings = s.info.stringCache;
    int32_t cached = -1;
    ASSERT_EQ(Offer(strings, String("abc"), &cached), 0);
    const struct {
        const char* candidate;
        int32_t hit;
    } cases[] = {{"ab", 1}, {"abc", 1}, {"", 1}, {"abcd", 0}, {"ac", 0}};
    for (const auto& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(Offer(strings, String(c.candidate), &index), c.hit) << c.candidate;
        if (c.hit) {
            EXPECT_EQ(index, cached) << c.candidate;
        }
    }
}

TEST(AsCache, AllZeroByValueItemsHitTheEmptyFirstSlot)
{
    Share s;
    int32_t index = -1;
    const TSColor black{};
    EXPECT_EQ(Caching(&s.info.colorCache, &black, &index), 1);
    EXPECT_EQ(index, 1);
    const TSColor red{255, 0, 0};
    EXPECT_EQ(Caching(&s.info.colorCache, &red, &index), 0);
    EXPECT_EQ(index, 127);
}

TEST(AsCache, StampsOfOneMillisecondStillGrow)
{
    Share s;
    tagCache& pens = s.info.penCache;
    // A stamp is the tick count plus the counter.
    const uint32_t before = GetTickCount() + pens.delta;
    CacheSetItemTime(&pens, 2);
    EXPECT_GE(CacheGetItemTime(&pens, 2), before);
    EXPECT_LE(CacheGetItemTime(&pens, 2), GetTickCount() + pens.delta - 1);
    pens.delta = 0;
    uint32_t last = 0;
    for (int i = 0; i < 300; ++i) {
        CacheSetItemTime(&pens, 1);
        const uint32_t now = CacheGetItemTime(&pens, 1);
        // The counter wraps after 256 stamps; before that every stamp is later.
        if (i % 256 != 0) {
            EXPECT_GT(now, last) << i;
        }
        last = now;
    }
    EXPECT_EQ(pens.delta, uint8_t(300));
}

TEST(AsCache, SettingBeyondTheEndGrowsUpToTheLargestCache)
{
    Share s;
    tagCache& bitmaps = s.info.bitmapCache;
    ASSERT_EQ(bitmaps.numOfItems, 64);
    tagTSBitmapCacheStruct* first = Bitmap(7);
    ASSERT_EQ(CacheSetItem(&bitmaps, &first, 63), 1);
    CacheSetItemTime(&bitmaps, 63);
    CacheSetItemPduId(&bitmaps, 63, 77);
    const uint32_t stamp = CacheGetItemTime(&bitmaps, 63);

    tagTSBitmapCacheStruct* far = Bitmap(8);
    ASSERT_EQ(CacheSetItem(&bitmaps, &far, 300), 1);
    EXPECT_EQ(bitmaps.numOfItems, 301);
    EXPECT_EQ(TShGetBitmapCacheItem(&s.info, 0, 63), first);
    EXPECT_EQ(CacheGetItemTime(&bitmaps, 63), stamp);
    EXPECT_EQ(CacheGetItemPduId(&bitmaps, 63), 77u);
    EXPECT_EQ(TShSlotRecord<tagTSBitmapCacheStruct>(CacheGetItem(&bitmaps, 300)), far);
    EXPECT_EQ(CacheGetItemTime(&bitmaps, 200), 0u);

    // The largest cache has 4999 slots: index 4998 grows, 4999 is refused and
    // the record stays the caller's.
    tagTSBitmapCacheStruct* last = Bitmap(9);
    EXPECT_EQ(CacheSetItem(&bitmaps, &last, 4998), 1);
    EXPECT_EQ(bitmaps.numOfItems, 4999);
    tagTSBitmapCacheStruct* refused = Bitmap(10);
    EXPECT_EQ(CacheSetItem(&bitmaps, &refused, 4999), 0);
    EXPECT_EQ(CacheSetItem(&bitmaps, &refused, -1), 0);
    EXPECT_EQ(bitmaps.numOfItems, 4999);
    TShFreeMem(refused);
}

TEST(AsCache, DigestSearchFindsNothingAfterItsReset)
{
    Share s;
    tagCache& unified = s.info.unifiedCache;
    const uint8_t digest[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    tagTSBitmapCacheStruct* b = Bitmap(3, 16, 9);
    std::memcpy(b->arrHashCode, digest, sizeof(digest));
    int32_t stored = -1;
    ASSERT_EQ(Caching(&unified, &b, &stored), 0);

    int32_t index = -1;
    EXPECT_EQ(CachingMD5Before(&unified, 16, 9, digest, &index), 1);
    EXPECT_EQ(index, stored);
    EXPECT_EQ(CachingMD5Before(&unified, 16, 8, digest, &index), 0);
    CachingResetMD5(&unified);
    EXPECT_EQ(CachingMD5Before(&unified, 16, 9, digest, &index), 0);
}

TEST(AsCache, LookupsOutsideTheCaches)
{
    Share s;
    EXPECT_EQ(TShGetBitmapCacheItem(&s.info, 5, 1), nullptr);
    EXPECT_EQ(TShGetBitmapCacheItem(&s.info, 0, 255), nullptr);
    EXPECT_EQ(TShGetBrushCacheItem(&s.info, 255), &TShGetBrushCacheItem(&s.info, 0)[255]);
    EXPECT_EQ(TShGetFontCacheItem(&s.info, 64), nullptr);

    // The colour and pen lookups answer a shared all-zero record with an
    // assertion rather than null: their callers read it unchecked.
    const TSColor* colour = TShGetColorCacheItem(&s.info, 200);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->c1 | colour->c2 | colour->c3, 0);
    const TSPen* pen = TShGetPenCacheItem(&s.info, 64);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->style | pen->width, 0);
    EXPECT_EQ(appshare_test::LastAssertedTexts(2), (std::vector<std::string>{"pColor", "pPen"}));
}

// A growth whose sizes pass 32 bits is refused, the owner told which.
TEST(AsCache, GrowthPastFourGigabytesIsRefusedAndTraced)
{
    appshare_test::Owner owner;
    tagCache big{};
    ASSERT_EQ(CacheInit(&big, 2, 1000000, nullptr, nullptr, nullptr), 1);
    appshare_test::ClearTraces();
    EXPECT_EQ(CacheReInit(&big, 4999), 0);
    EXPECT_EQ(big.numOfItems, 2);
    EXPECT_EQ(appshare_test::Traces(), std::vector<std::string>{"CacheReInit failed, Overflow detected 1"});
    CacheFinal(&big);
}

}  // namespace

// Caches whose slots cannot be laid out are refused; a cache never shrinks
// (the stamps and identifiers of the old slots would not fit the new block);
// a cache without slot 1 has nothing a search may pick.
TEST(AsCache, ShapesThatCannotHoldTheirSlotsAreRefused)
{
    struct Case {
        int32_t slots, size;
    } const kRefused[] = {{0, 4}, {-3, 4}, {4, 0}, {4, -1}};
    for (const Case& c : kRefused) {
        SCOPED_TRACE(std::to_string(c.slots) + " x " + std::to_string(c.size));
        tagCache cache{};
        EXPECT_EQ(CacheInit(&cache, c.slots, c.size, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(cache.cacheData, nullptr);
        int32_t index = -7;
        const uint32_t item = 5;
        EXPECT_EQ(Caching(&cache, &item, &index), 0);
        EXPECT_EQ(index, -7);
    }

    Share s;
    tagCache& bitmaps = s.info.bitmapCache;
    tagTSBitmapCacheStruct* kept = Bitmap(4);
    ASSERT_EQ(CacheSetItem(&bitmaps, &kept, 40), 1);
    // 30 slots with their arrays hold more bytes than the 64 slots alone.
    EXPECT_EQ(CacheReInit(&bitmaps, 30), 0);
    EXPECT_EQ(bitmaps.numOfItems, 64);
    EXPECT_EQ(TShGetBitmapCacheItem(&s.info, 0, 40), kept);

    tagCache one{};
    ASSERT_EQ(CacheInit(&one, 1, 4, nullptr, nullptr, nullptr), 1);
    int32_t index = -7;
    const uint32_t item = 5;
    EXPECT_EQ(Caching(&one, &item, &index), 0);
    CachingASP2(&one, &item, &index);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(one.numOfItems, 1);
    CacheFinal(&one);
}
