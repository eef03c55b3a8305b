// Default palette tables and nearest-colour dithering with its cache.
#include "video/platform/MvxPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

namespace {

TEST(MvxPalette, DefaultTables)
{
    auto entry = [](int i) {
        return std::make_tuple(g_szPalette256[i * 4], g_szPalette256[i * 4 + 1], g_szPalette256[i * 4 + 2],
                               g_szPalette256[i * 4 + 3]);
    };
    struct Case
    {
        int index;
        uint8_t r, g, b, flags;
    } const kCases[] = {
        {0, 0, 0, 0, 0},         {9, 166, 202, 240, 0},   {10, 4, 4, 4, 4},       {21, 57, 57, 57, 4},
        {22, 255, 124, 128, 4},  {28, 173, 169, 144, 4},  {233, 165, 0, 33, 4},   {234, 95, 95, 95, 4},
        {245, 248, 248, 248, 4}, {246, 255, 251, 240, 0}, {249, 255, 0, 0, 0},    {255, 255, 255, 255, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(std::make_tuple(c.r, c.g, c.b, c.flags), entry(c.index));
    }

    // Entries 29 to 232 are the 204 cube colours the palette has room for.
    std::set<std::tuple<int, int, int>> cube;
    for (int i = 29; i <= 232; ++i) {
        auto [r, g, b, flags] = entry(i);
        EXPECT_EQ(4, flags);
        EXPECT_EQ(0, r % 51);
        EXPECT_EQ(0, g % 51);
        EXPECT_EQ(0, b % 51);
        cube.insert({r, g, b});
    }
    EXPECT_EQ(204u, cube.size());
    EXPECT_EQ(0u, cube.count({51, 255, 0}));

    // Every cube cell names the entry with its colour, or the stand-in of a
    // missing colour.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) {
                const int32_t index = g_sz666ColorCube[i * 36 + j * 6 + k];
                ASSERT_GE(index, 0);
                ASSERT_LT(index, 256);
                const auto want = std::make_tuple(k * 51, j * 51, i * 51);
                const auto got = std::make_tuple(int(g_szPalette256[index * 4]), int(g_szPalette256[index * 4 + 1]),
                                                 int(g_szPalette256[index * 4 + 2]));
                if (want == std::make_tuple(51, 255, 0)) {
                    EXPECT_EQ(std::make_tuple(0, 255, 0), got);
                } else if (want == std::make_tuple(0, 255, 51)) {
                    EXPECT_EQ(std::make_tuple(51, 255, 51), got);
                } else if (want == std::make_tuple(51, 0, 255)) {
                    EXPECT_EQ(std::make_tuple(0, 0, 255), got);
                } else if (want == std::make_tuple(0, 51, 255)) {
                    EXPECT_EQ(std::make_tuple(51, 51, 255), got);
                } else {
                    EXPECT_EQ(want, got);
                }
            }
    EXPECT_EQ(249, g_sz666ColorCube[5]);   // red
    EXPECT_EQ(252, g_sz666ColorCube[180]); // blue
    // Without a display there is no colormap to make.
    EXPECT_EQ(0ul, CreateDefault256Colormap(nullptr, 0, 0, nullptr));
}

class MvxDither : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(&m_palette, 0, sizeof(m_palette));
        m_palette.nEntries = 256;
        m_palette.cache.nItems = kMvxPaletteCacheSize;
        for (int i = 0; i < 256; ++i) {
            m_palette.pe[i] = {g_szPalette256[i * 4], g_szPalette256[i * 4 + 1], g_szPalette256[i * 4 + 2], 1};
            m_palette.map[i] = i;
        }
    }
    tagXPalette m_palette;
};

TEST_F(MvxDither, NearestColourAndCache)
{
    EXPECT_EQ(249, Dither8(&m_palette, 255, 0, 0));
    EXPECT_EQ(1, m_palette.cache.nAvail);
    EXPECT_EQ(0, Dither8(&m_palette, 1, 1, 1)); // black beats the grey 4
    EXPECT_EQ(2, m_palette.cache.nAvail);

    // A hit comes from the cache and becomes the newest entry, even after the
    // palette changed underneath.
    m_palette.pe[249].flags = 0;
    EXPECT_EQ(249, Dither8(&m_palette, 255, 0, 0));
    EXPECT_EQ(2, m_palette.cache.nAvail);
    EXPECT_EQ(249, m_palette.cache.pixel[1]);
    m_palette.pe[249].flags = 1;

    // Ten more different colours push the first one out.
    for (int i = 0; i < 10; ++i)
        Dither8(&m_palette, uint8_t(10 * i), 7, 7);
    EXPECT_EQ(kMvxPaletteCacheSize, m_palette.cache.nAvail);
    m_palette.pe[249].flags = 0;
    EXPECT_NE(249, Dither8(&m_palette, 255, 0, 0));
}

// A cache whose counts were never filled in, or hold nonsense, starts empty:
// the colour becomes its one entry and nothing around the cache is written.
TEST_F(MvxDither, UnfilledCacheStartsEmpty)
{
    struct Case
    {
        const char* name;
        bool zeroPalette;
        int nItems, nAvail;
        int pixel;
    } const kCases[] = {
        {"palette of zeros", true, 0, 0, 0},
        {"cache counts of zero", false, 0, 0, 249},
        {"more entries than room", false, kMvxPaletteCacheSize, 50, 249},
        {"negative entries", false, kMvxPaletteCacheSize, -1, 249},
        {"room past the cache", false, 1000, 0, 249},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.zeroPalette)
            memset(&m_palette, 0, sizeof(m_palette));
        m_palette.cache.nItems = c.nItems;
        m_palette.cache.nAvail = c.nAvail;
        const tagXPalette before = m_palette;
        EXPECT_EQ(c.pixel, Dither8(&m_palette, 255, 0, 0));
        EXPECT_EQ(kMvxPaletteCacheSize, m_palette.cache.nItems);
        EXPECT_EQ(1, m_palette.cache.nAvail);
        EXPECT_EQ(c.pixel, m_palette.cache.pixel[0]);
        EXPECT_EQ(255, m_palette.cache.color[0].red);
        EXPECT_EQ(0, memcmp(before.map, m_palette.map, sizeof(before.map)));
        EXPECT_EQ(0, memcmp(before.colorCube, m_palette.colorCube, sizeof(before.colorCube)));
        EXPECT_EQ(0, memcmp(&before.cache.color[1], &m_palette.cache.color[1],
                            sizeof(before.cache.color) - sizeof(before.cache.color[0])));
        EXPECT_EQ(0, memcmp(&before.cache.pixel[1], &m_palette.cache.pixel[1],
                            sizeof(before.cache.pixel) - sizeof(before.cache.pixel[0])));
        // The same colour again comes from the cache.
        EXPECT_EQ(c.pixel, Dither8(&m_palette, 255, 0, 0));
        EXPECT_EQ(1, m_palette.cache.nAvail);
    }
}

TEST_F(MvxDither, NoAllocatedEntryGivesZero)
{
    for (PALETTEENTRY& pe : m_palette.pe)
        pe.flags = 0;
    EXPECT_EQ(0, Dither8(&m_palette, 200, 100, 50));
}

} // namespace
