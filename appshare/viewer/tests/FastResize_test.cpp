// The view's scalers: exact copies, picks and byte-wise blends of the
// shrunk axes, doubled pixels of the enlarged ones, the caller's picture
// left as it was, and odd sizes kept inside their rows.
#include "appshare/viewer/FastResize.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace appshare;
typedef std::vector<uint8_t> Bytes;
typedef unsigned char* (*Resize)(int, int, const unsigned char*, int, int);

size_t RowBytes(int w, int bpp)
{
    return size_t((w * bpp * 8 + 31) / 32 * 4);
}

// A picture whose pixel (x, y) byte k is a distinct value.
Bytes Picture(int w, int h, int bpp)
{
    Bytes b(RowBytes(w, bpp) * size_t(h), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bpp; ++k)
                b[RowBytes(w, bpp) * size_t(y) + size_t(x * bpp + k)] = uint8_t(y * 40 + x * 4 + k);
    return b;
}

struct Result {
    unsigned char* p;
    ~Result() { std::free(p); }
};

const uint8_t* At(const unsigned char* b, int w, int bpp, int x, int y)
{
    return b + RowBytes(w, bpp) * size_t(y) + size_t(x * bpp);
}

TEST(FastResize, EqualSizesCopyAndBadArgumentsGiveNull)
{
    const Bytes src = Picture(5, 3, 3);
    Result r{FastResize24Image(5, 3, src.data(), 5, 3)};
    ASSERT_NE(nullptr, r.p);
    EXPECT_EQ(src, Bytes(r.p, r.p + src.size()));
    EXPECT_EQ(nullptr, FastResize24Image(5, 0, src.data(), 5, 3));
    EXPECT_EQ(nullptr, FastResize8Image(5, 3, nullptr, 5, 3));
    EXPECT_EQ(nullptr, FastResize16Image(5, 3, src.data(), -1, 3));
}

// Width 8 to 4: 24 bits blend pixels 2j and 2j + 1 byte by byte, 8 bits pick
// pixel 2j + 1; the caller's rows are not touched even where rows blend.
TEST(FastResize, HalvingBlendsOrPicksAndKeepsTheSource)
{
    const Bytes src = Picture(8, 4, 3);
    const Bytes before = src;
    Result r{FastResize24Image(8, 4, src.data(), 4, 2)};
    ASSERT_NE(nullptr, r.p);
    EXPECT_EQ(before, src) << "the source is kept";
    for (int y = 0; y < 2; ++y)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 3; ++k) {
                // Rows 2y and 2y + 1 blended, then pixels 2j and 2j + 1.
                auto row = [&](int x) {
                    return (At(src.data(), 8, 3, x, 2 * y)[k] + At(src.data(), 8, 3, x, 2 * y + 1)[k]) / 2;
                };
                EXPECT_EQ((row(2 * j) + row(2 * j + 1)) / 2, At(r.p, 4, 3, j, y)[k]) << j << "," << y;
            }

    const Bytes src8 = Picture(8, 1, 1);
    Result r8{FastResize8Image(8, 1, src8.data(), 4, 1)};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(src8[size_t(2 * j + 1)], r8.p[j]);

    // 16 bits blend each 5-6-5 field: red and green give half of each and
    // no blue (their bytes blended apart would give 0x7F70, half blue); three
    // rows blend by thirds.
    const Bytes src16 = {0x00, 0xF8, 0xE0, 0x07};
    Result r16{FastResize16Image(2, 1, src16.data(), 1, 1)};
    EXPECT_EQ(0x7BE0, r16.p[0] | r16.p[1] << 8);
    const Bytes rows16 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0x00, 0, 0};
    Result t16{FastResize16Image(1, 3, rows16.data(), 1, 1)};
    EXPECT_EQ(10 << 11 | 21 << 5 | 10, t16.p[0] | t16.p[1] << 8);
}

// Width 6 to 4 (ratio 1.5): spans 1, 2, 1, 2 starting at 0, 1, 3, 4.
TEST(FastResize, OneAndAHalfSpansOneTwoOneTwo)
{
    const Bytes src8 = Picture(6, 1, 1);
    Result r8{FastResize8Image(6, 1, src8.data(), 4, 1)};
    const int picked[4] = {0, 2, 3, 5};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(src8[size_t(picked[j])], r8.p[j]) << j;
    const Bytes src = Picture(6, 1, 3);
    Result r{FastResize24Image(6, 1, src.data(), 4, 1)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(src[size_t(k)], r.p[k]);
        EXPECT_EQ((src[size_t(3 + k)] + src[size_t(6 + k)]) / 2, r.p[3 + k]);
        EXPECT_EQ(src[size_t(9 + k)], r.p[6 + k]);
        EXPECT_EQ((src[size_t(12 + k)] + src[size_t(15 + k)]) / 2, r.p[9 + k]);
    }
}

TEST(FastResize, DoublingRepeatsEveryPixelAndRow)
{
    struct Case {
        int w, h, dw, dh;
    } cases[] = {{4, 3, 8, 3}, {4, 3, 8, 6}, {4, 3, 4, 6}};
    for (Resize f : {FastResize8Image, FastResize16Image, FastResize24Image}) {
        const int bpp = f == FastResize8Image ? 1 : f == FastResize16Image ? 2 : 3;
        for (const Case& c : cases) {
            const Bytes src = Picture(c.w, c.h, bpp);
            Result r{f(c.w, c.h, src.data(), c.dw, c.dh)};
            ASSERT_NE(nullptr, r.p);
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x)
                    for (int k = 0; k < bpp; ++k)
                        ASSERT_EQ(At(src.data(), c.w, bpp, x * c.w / c.dw, y * c.h / c.dh)[k],
                                  At(r.p, c.dw, bpp, x, y)[k])
                            << bpp << ": " << c.dw << "x" << c.dh << " at " << x << "," << y;
        }
    }
}

// Steps with a fraction. Width 4 to 6 (step 1.5): each pixel once, and where
// the accumulator reaches 1 one more: the next pixel (8 bits), the blend of
// this one and the next (16 and 24 bits), a copy at the row's last pixel.
// Height 4 to 6: the extra row is the same row again. Height 6 to 4 (ratio
// 1.5): rows reach their threshold only above 1, so their spans are 1, 1,
// 3, 1 from rows 0, 1, 3, 4 (columns, at 1 or more, give 1, 2, 1, 2).
TEST(FastResize, FractionalStepsInsertAndPick)
{
    const Bytes src8 = Picture(4, 1, 1);
    Result wide8{FastResize8Image(4, 1, src8.data(), 6, 1)};
    ASSERT_NE(nullptr, wide8.p);
    const int from8[6] = {0, 1, 2, 2, 3, 3};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(src8[size_t(from8[j])], wide8.p[j]) << j;

    const Bytes src24 = Picture(4, 1, 3);
    Result wide24{FastResize24Image(4, 1, src24.data(), 6, 1)};
    ASSERT_NE(nullptr, wide24.p);
    for (int k = 0; k < 3; ++k) {
        const int want[6] = {src24[size_t(k)], src24[size_t(3 + k)], (src24[size_t(3 + k)] + src24[size_t(6 + k)]) / 2,
                             src24[size_t(6 + k)], src24[size_t(9 + k)], src24[size_t(9 + k)]};
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(want[j], wide24.p[size_t(3 * j + k)]) << j << "," << k;
    }
    // 16 bits: red and green pixels meet in a pixel of half of each.
    const Bytes src16 = {0x00, 0xF8, 0xE0, 0x07};
    Result wide16{FastResize16Image(2, 1, src16.data(), 3, 1)};
    ASSERT_NE(nullptr, wide16.p);
    EXPECT_EQ(0xF800, wide16.p[0] | wide16.p[1] << 8);
    EXPECT_EQ(0x07E0, wide16.p[2] | wide16.p[3] << 8);
    EXPECT_EQ(0x07E0, wide16.p[4] | wide16.p[5] << 8);
    Result wide16b{FastResize16Image(4, 1, Bytes{0, 0, 0x00, 0xF8, 0xE0, 0x07, 0, 0}.data(), 6, 1)};
    ASSERT_NE(nullptr, wide16b.p);
    EXPECT_EQ(0x7BE0, wide16b.p[4] | wide16b.p[5] << 8);

    const Bytes tall = Picture(1, 4, 3);
    Result high{FastResize24Image(1, 4, tall.data(), 1, 6)};
    ASSERT_NE(nullptr, high.p);
    const int rowsUp[6] = {0, 1, 1, 2, 3, 3};
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(At(tall.data(), 1, 3, 0, rowsUp[y])[0], At(high.p, 1, 3, 0, y)[0]) << y;

    const Bytes six8 = Picture(1, 6, 1);
    Result low8{FastResize8Image(1, 6, six8.data(), 1, 4)};
    ASSERT_NE(nullptr, low8.p);
    const int rowsDown8[4] = {0, 1, 4, 4};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(At(six8.data(), 1, 1, 0, rowsDown8[y])[0], At(low8.p, 1, 1, 0, y)[0]) << y;
    const Bytes six24 = Picture(1, 6, 3);
    Result low24{FastResize24Image(1, 6, six24.data(), 1, 4)};
    ASSERT_NE(nullptr, low24.p);
    for (int k = 0; k < 3; ++k) {
        auto row = [&](int y) { return int(At(six24.data(), 1, 3, 0, y)[k]); };
        const int want[4] = {row(0), row(1), (row(3) + row(4) + row(5)) / 3, row(4)};
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(want[y], At(low24.p, 1, 3, 0, y)[k]) << y << "," << k;
    }
}

// Sizes whose steps do not divide evenly (the column accumulator runs on
// from row to row) stay inside the result block; the sanitizer watches.
TEST(FastResize, OddSizesStayInsideTheirRows)
{
    std::mt19937 rng(124);
    for (int i = 0; i < 300; ++i) {
        const int w = int(1 + rng() % 37), h = int(1 + rng() % 23);
        const int dw = int(1 + rng() % 53), dh = int(1 + rng() % 41);
        for (Resize f : {FastResize8Image, FastResize16Image, FastResize24Image}) {
            const int bpp = f == FastResize8Image ? 1 : f == FastResize16Image ? 2 : 3;
            const Bytes src = Picture(w, h, bpp);
            Result r{f(w, h, src.data(), dw, dh)};
            ASSERT_NE(nullptr, r.p) << w << "x" << h << " to " << dw << "x" << dh;
        }
    }
}

// A source of more than 1 GiB (reserved, only the rows read are touched)
// shrunk to one pixel: the middle row's first pixel, not a refusal.
TEST(FastResize, SourcesPastOneGibibyteAreScaled)
{
    constexpr int kRows = 300000001;  // 4-byte rows: 1.2 GB
    const size_t size = size_t(kRows) * 4;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, block);
    auto* rows = static_cast<uint8_t*>(block);
    for (int r = kRows / 2 - 2; r <= kRows / 2 + 2; ++r)
        rows[size_t(r) * 4] = uint8_t(r & 0xFF);
    Result r{FastResize8Image(1, kRows, rows, 1, 1)};
    ASSERT_NE(nullptr, r.p);
    EXPECT_EQ(uint8_t((kRows / 2) & 0xFF), r.p[0]);
    munmap(block, size);
}

}  // namespace
