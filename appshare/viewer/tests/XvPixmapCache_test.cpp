// The viewer's pixmap cache on a private Xvfb: hits, eviction of the oldest
// in each size class, colours and colour tables telling entries apart, and
// bits of equal checksum told apart by their bytes.
#include <gtest/gtest.h>

#include "appshare/viewer/XvPixmapCache.h"
#include "appshare/common/tests/ViewerX11.h"
#include "testing/TestVtableSlots.h"

#include <cstring>
#include <vector>

namespace {

using namespace appshare;
typedef std::vector<uint8_t> Bytes;

class PixmapCache : public test::ViewerX24 {
protected:
    void SetUp() override
    {
        ViewerX24::SetUp();
        if (m_dpy)
            m_root = DefaultRootWindow(m_dpy);
    }
    void TearDown() override
    {
        m_cache.Cleanup(m_dpy);
        ViewerX24::TearDown();
    }
    Pixmap Get(int w, int h, int bpp, const Bytes& bits, const tagTSColorRGB* table = nullptr,
               tagTSColor fg = {0, 255, 0})
    {
        return m_cache.CreatePixmap(m_dpy, m_root, &m_pal, w, h, bpp, {0, 0, 255}, fg, table, bits.data());
    }

    Window m_root = 0;
    tagXvPalette m_pal = {};
    CXvPixmapCacheMgr m_cache;
};

TEST_F(PixmapCache, TheThirteenthSmallBitmapEvictsTheFirst)
{
    std::vector<Bytes> bitmaps;
    std::vector<Pixmap> pixmaps;
    for (int i = 0; i < 13; ++i) {
        bitmaps.push_back(Bytes(48, uint8_t(i)));  // 4 x 4 at 24 bits
        pixmaps.push_back(Get(4, 4, 24, bitmaps.back()));
        ASSERT_NE(0u, pixmaps.back());
    }
    EXPECT_EQ(12, m_cache.m_smallPixmap.GetCount());
    EXPECT_EQ(pixmaps[12], Get(4, 4, 24, bitmaps[12])) << "a hit";
    EXPECT_EQ(pixmaps[1], Get(4, 4, 24, bitmaps[1])) << "the second stayed";
    const Pixmap again = Get(4, 4, 24, bitmaps[0]);
    EXPECT_NE(pixmaps[0], again) << "the first was evicted: made anew";
    EXPECT_EQ(12, m_cache.m_smallPixmap.GetCount());
}

TEST_F(PixmapCache, ColoursAndTablesTellEntriesApart)
{
    const Bytes mono(4, 0xAA);
    const Pixmap green = Get(1, 1, 1, mono);
    EXPECT_EQ(green, Get(1, 1, 1, mono));
    EXPECT_NE(green, Get(1, 1, 1, mono, nullptr, {255, 0, 0})) << "another foreground";

    std::vector<tagTSColorRGB> table(256, {1, 2, 3});
    const Bytes indexes(64, 255);  // 8 x 8 at 8 bits
    const Pixmap a = Get(8, 8, 8, indexes, table.data());
    EXPECT_EQ(a, Get(8, 8, 8, indexes, table.data()));
    table[255].blue = 4;
    EXPECT_NE(a, Get(8, 8, 8, indexes, table.data())) << "entry 255 of the table differs";
    EXPECT_EQ(4, m_cache.m_smallPixmap.GetCount());
}

// Two 49 KiB bitmaps whose checksums are made equal: the bytes decide.
TEST_F(PixmapCache, EqualChecksumsAreConfirmedByTheBytes)
{
    Bytes a(224 * 224);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = uint8_t(i * 7);
    Bytes b = a;
    // Word k adds ~(2k ^ w): raise word 10's term by one, lower word 20's.
    auto setTerm = [&](size_t k, int delta) {
        uint32_t w;
        std::memcpy(&w, b.data() + 4 + 4 * k, 4);
        const uint32_t term = ~(uint32_t(2 * k) ^ w) + uint32_t(delta);
        w = ~term ^ uint32_t(2 * k);
        std::memcpy(b.data() + 4 + 4 * k, &w, 4);
    };
    setTerm(10, 1);
    setTerm(20, -1);
    ASSERT_NE(a, b);
    ASSERT_EQ(IXvPixmapCache::CalcCheckSum(a.data(), int64_t(a.size())),
              IXvPixmapCache::CalcCheckSum(b.data(), int64_t(b.size())));
    std::vector<tagTSColorRGB> table(256, {9, 9, 9});
    const Pixmap pa = Get(224, 224, 8, a, table.data());
    const Pixmap pb = Get(224, 224, 8, b, table.data());
    ASSERT_NE(0u, pa);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(2, m_cache.m_mediumPixmap.GetCount());

    // The sum is of the bits as they lie in memory: the bytes up to the
    // next 4-byte boundary first, so the same bytes one byte further on
    // sum differently; a buffer shorter than that head is read no further.
    Bytes shifted(a.size() + 1);
    std::memcpy(shifted.data() + 1, a.data(), a.size());
    EXPECT_NE(IXvPixmapCache::CalcCheckSum(a.data(), int64_t(a.size())),
              IXvPixmapCache::CalcCheckSum(shifted.data() + 1, int64_t(a.size())));
    const Bytes word = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
    // At a 4-byte boundary: head 0-3, tail of two (5 then 4), no word.
    EXPECT_EQ(0x03020100u ^ 0xFFFFFFFFu, IXvPixmapCache::CalcCheckSum(word.data(), 4));
    EXPECT_EQ((0x03020100u ^ 0xFFFFFFFFu) + (0x0405u ^ 0xFFFFu), IXvPixmapCache::CalcCheckSum(word.data(), 6));
    // One byte on: a head of three bytes (1 to 3), then the tail byte 4.
    EXPECT_EQ((0x030201u ^ 0xFFFFFFu) + 0xFBu, IXvPixmapCache::CalcCheckSum(word.data() + 1, 4));
    const Bytes two = {0x10, 0x20};
    EXPECT_EQ(0xDFEFu, IXvPixmapCache::CalcCheckSum(two.data(), 2)) << "a head cut to the buffer";
}

TEST_F(PixmapCache, SizeClassesAndTheirLimits)
{
    struct Case {
        int64_t size;
        CXvPixmapCacheList* list;
        int limit;
    } const cases[] = {{12288, &m_cache.m_smallPixmap, 12},
                       {12289, &m_cache.m_mediumSmallPixmap, 4},
                       {49152, &m_cache.m_mediumSmallPixmap, 4},
                       {49153, &m_cache.m_mediumPixmap, 4},
                       {196609, &m_cache.m_largePixmap, 2}};
    for (const Case& c : cases) {
        int limit = 0;
        EXPECT_EQ(c.list, m_cache.GetCacheList(c.size, &limit)) << c.size;
        EXPECT_EQ(c.limit, limit);
    }
    EXPECT_EQ(12288, IXvPixmapCache::CalcBitsSize(64, 64, 24));
    EXPECT_EQ(8, IXvPixmapCache::CalcBitsSize(3, 2, 0)) << "depth 0 counts as 1";
    // Sizes that fit no int, sides below 1 and depths past 30 give nothing.
    EXPECT_EQ(-1, IXvPixmapCache::CalcBitsSize(100000, 100000, 32));
    EXPECT_EQ(-1, IXvPixmapCache::CalcBitsSize(-3, 2, 8));
    EXPECT_EQ(256, IXvPixmapCache::CalcColors(8));
    EXPECT_EQ(0, IXvPixmapCache::CalcColors(31));
    EXPECT_EQ(0, IXvPixmapCache::CalcColors(40));
    // 257 x 256 at 24 bits: 197,632 bytes, the large list, which keeps two.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(0u, Get(257, 256, 24, Bytes(197632, uint8_t(i))));
    EXPECT_EQ(2, m_cache.m_largePixmap.GetCount());
    EXPECT_EQ(0u, Get(0, 4, 24, Bytes(4))) << "nothing to make";
    EXPECT_EQ(0u, Get(1, 1, 2, Bytes(4))) << "a depth no converter serves leaves no entry";
    EXPECT_EQ(0, m_cache.m_smallPixmap.GetCount());
}

// The entries' and the lookup context's operations keep their slots in this
// order, the entries' destructor after them.
TEST(PixmapCacheSlots, OperationsInTheirOrder)
{
    EXPECT_EQ(TestConsecutiveSlots(0, 4),
              TestSlots(&CXvPixmapCacheContext::operator!, &CXvPixmapCacheContext::SetInitStatus,
                        &CXvPixmapCacheContext::SetCheckSum, &CXvPixmapCacheContext::GetCheckSum));
    EXPECT_EQ(TestConsecutiveSlots(0, 4), TestSlots(&IXvPixmapCache::Create, &IXvPixmapCache::Compare,
                                                    &IXvPixmapCache::Destroy, &IXvPixmapCache::GetPixmap));
}

}  // namespace
