// The picture helpers without a display: the packed DIB reader against
// blocks cut short or lying about themselves, the pixel conversions, the
// scaler choice, the XML picture's tone, stretch rectangle and GIF frame,
// and the union image of the renderer's picture operations.
#include <gtest/gtest.h>

#include "docshare/common/pdcommon/PDMem.h"
#include "docshare/model/PDPPT.h"
#include "docshare/render/PDPptPackedDib.h"
#include "docshare/render/PDPptPictureFill.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A packed DIB block: header (little-endian fields), 2^bits palette entries
// up to 8 bits, rows; the record describes it unless told otherwise.
struct Dib {
    std::vector<uint8_t> bytes;
    tagPDPptPicture pic = {};

    Dib(int32_t w, int32_t h, int bits, const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette = {},
        uint32_t nSizeImage = 0)
    {
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        };
        put32(40);
        put32(uint32_t(w));
        put32(uint32_t(h));
        bytes.push_back(1), bytes.push_back(0);
        bytes.push_back(uint8_t(bits)), bytes.push_back(uint8_t(bits >> 8));
        put32(0);
        put32(nSizeImage);
        for (int i = 0; i < 4; ++i)
            put32(0);
        std::vector<uint8_t> pal = palette;
        if (bits >= 1 && bits <= 8 && pal.empty())
            pal.assign(size_t(4) << bits, 0);
        bytes.insert(bytes.end(), pal.begin(), pal.end());
        bytes.insert(bytes.end(), rows.begin(), rows.end());
        pic.nPictureWidth = w;
        pic.nPictureHeight = h;
        pic.nPictureBitCount = bits;
        Sync();
    }
    void Sync()
    {
        pic.pPictureData = bytes.data();
        pic.nPictureDataSize = int32_t(bytes.size());
    }
};

TEST(PDPptPackedDib, ReaderChecksEveryPartAgainstTheData)
{
    // 3 x 2 at 24 bits: rows of 12 bytes (9 used).
    const std::vector<uint8_t> rows24(24, 7);
    struct Case {
        const char* name;
        int32_t w, h, bits;
        size_t nCut;  // bytes taken off the end
        uint32_t nFlags;
        int32_t recordW;  // 0: as the header
        uint32_t nSizeImage;
        bool ok;
    } const kCases[] = {
        {"whole", 3, 2, 24, 0, 0, 0, 0, true},
        {"last row short of its padding", 3, 2, 24, 1, 0, 0, 0, false},
        {"bit count 0", 3, 2, 0, 0, 0, 0, 0, false},
        {"bit count 2", 3, 2, 2, 0, 0, 0, 0, false},
        {"bit count 3", 3, 2, 3, 0, 0, 0, 0, false},
        {"bit count 33", 3, 2, 33, 0, 0, 0, 0, false},
        {"zero width", 0, 2, 24, 0, 0, 0, 0, false},
        {"negative height", 3, -2, 24, 0, 0, 0, 0, false},
        {"beyond the picture limit", 65536, 65536, 24, 0, 0, 0, 0, false},
        {"header differs, trusted", 3, 2, 24, 0, PD_DIB_MATCH_HEADER, 2, 0, false},
        {"header differs, not read", 3, 2, 24, 0, 0, 2, 0, true},
        {"stride from the header", 3, 2, 24, 0, PD_DIB_STRIDE_FROM_HEADER, 0, 24, true},
        {"stride shorter than a row", 3, 2, 24, 0, PD_DIB_STRIDE_FROM_HEADER, 0, 16, false},
        {"stride past the data", 3, 2, 24, 0, PD_DIB_STRIDE_FROM_HEADER, 0, 400, false},
        {"stored rows as the record", 3, 2, 24, 0, PD_DIB_STORED_ROWS, 0, 0, true},
        {"stored rows, record narrower", 3, 2, 24, 0, PD_DIB_STORED_ROWS, 2, 0, true},
        {"stored rows, record wider: none read", 3, 2, 24, 0, PD_DIB_STORED_ROWS, 5, 0, true},
        {"stored rows past the data", 3, 2, 24, 1, PD_DIB_STORED_ROWS, 2, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Dib d(c.w, c.h, c.bits, rows24, {}, c.nSizeImage);
        d.bytes.resize(d.bytes.size() - c.nCut);
        d.Sync();
        if (c.recordW)
            d.pic.nPictureWidth = c.recordW;
        tagPDPptDibView v = {};
        EXPECT_EQ(c.ok, PDPptReadPackedDib(&d.pic, c.nFlags, &v));
    }

    // Palettes: exactly 2^bits entries whatever the header says; one cut
    // short refuses the picture.
    Dib pal8(2, 1, 8, {1, 2, 0, 0});
    tagPDPptDibView v = {};
    ASSERT_TRUE(PDPptReadPackedDib(&pal8.pic, 0, &v));
    EXPECT_EQ(256u, v.nPaletteEntries);
    EXPECT_EQ(pal8.bytes.data() + 40 + 1024, v.pRows);
    Dib cut(2, 1, 8, {}, std::vector<uint8_t>(1000, 0));
    EXPECT_FALSE(PDPptReadPackedDib(&cut.pic, 0, &v));
    // No data, a size below the header, a size beyond the block's start.
    Dib none(1, 1, 24, {1, 2, 3, 0});
    none.pic.nPictureDataSize = 39;
    EXPECT_FALSE(PDPptReadPackedDib(&none.pic, 0, &v));
    none.pic.pPictureData = nullptr;
    none.pic.nPictureDataSize = 44;
    EXPECT_FALSE(PDPptReadPackedDib(&none.pic, 0, &v));
    EXPECT_FALSE(PDPptReadPackedDib(nullptr, 0, &v));
}

TEST(PDPptPackedDib, PixelsTopDownAndOpaque)
{
    // 1 bit, most significant first, through a two-entry palette.
    const std::vector<uint8_t> pal1 = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    Dib mono(8, 1, 1, {0xA5, 0, 0, 0}, pal1);
    tagPDPptDibView v = {};
    ASSERT_TRUE(PDPptReadPackedDib(&mono.pic, 0, &v));
    std::vector<uint32_t> out(8);
    PDPptDibToArgb(v, out.data());
    const uint32_t W = 0xFFFFFFFF, B = 0xFF000000;
    EXPECT_EQ(std::vector<uint32_t>({W, B, W, B, B, W, B, W}), out);

    // 4 bits, high nibble first: 0x2F gives entries 2 and 15.
    std::vector<uint8_t> pal4(64, 0);
    pal4[4 * 2 + 2] = 0x22;   // entry 2 red
    pal4[4 * 15 + 0] = 0xF0;  // entry 15 blue
    Dib nib(2, 1, 4, {0x2F, 0, 0, 0}, pal4);
    ASSERT_TRUE(PDPptReadPackedDib(&nib.pic, 0, &v));
    out.assign(2, 0);
    PDPptDibToArgb(v, out.data());
    EXPECT_EQ(0xFF220000u, out[0]);
    EXPECT_EQ(0xFF0000F0u, out[1]);

    // 16 bits as 5-6-5; 24 bits as stored, top row first; 32 bits are left
    // zero (fully transparent) whatever their bytes hold.
    Dib w16(1, 1, 16, {0xFF, 0x7F, 0, 0});
    ASSERT_TRUE(PDPptReadPackedDib(&w16.pic, 0, &v));
    PDPptDibToArgb(v, out.data());
    // blue (0xFF x 8) & 0xFF, green (0x7F x 32 | 0xE0 >> 3) & 0xFF, red 0x7F & 0xF8.
    EXPECT_EQ(0xFF78FCF8u, out[0]);
    Dib w24(1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0});
    ASSERT_TRUE(PDPptReadPackedDib(&w24.pic, 0, &v));
    PDPptDibToArgb(v, out.data());
    EXPECT_EQ(0xFF060504u, out[0]);
    EXPECT_EQ(0xFF030201u, out[1]);
    Dib w32(1, 2, 32, {1, 2, 3, 0, 4, 5, 6, 0xFF});
    ASSERT_TRUE(PDPptReadPackedDib(&w32.pic, 0, &v));
    out.assign(2, 0xFFFFFFFF);
    PDPptDibToArgb(v, out.data());
    EXPECT_EQ(std::vector<uint32_t>({0, 0}), out);
}

TEST(PDPptPictureFill, ScalerChoice)
{
    struct Case {
        int32_t sw, sh, dw, dh;
        bool own;
    } const kCases[] = {
        {100, 100, 150, 150, true},     // small source
        {100, 100, 200, 151, false},    // 30200 > 3 x 10000
        {1000, 1000, 800, 800, true},   // 3 000 000 > 2 560 000
        {1000, 1000, 900, 900, false},  // 3 000 000 < 3 240 000
        {640, 480, 100, 100, true},     // 307200: large source, strongly shrunk
        {640, 479, 640, 479, true},     // 306560: small source at its size
        {65536, 65536, 100, 100, false},  // the source's product wraps to 0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        EXPECT_EQ(c.own, DoWeUseOurSizeImage(c.sw, c.sh, c.dw, c.dh));
        // The renderer's entry answers the same.
        EXPECT_EQ(c.own, IPDPPT::DoWeUseOurSizeImage(c.sw, c.sh, c.dw, c.dh));
    }
}

TEST(PDPptXmlPicture, ToneStretchAndFrames)
{
    // 50/50: identity; 75/75: a table from 85, then no brightness in the
    // matrix; contrast 100: slope tan(89.955 degrees); transparency 40 %.
    tagPDPptXmlTone t = PDPptXmlPictureTone(50, 50, 0);
    EXPECT_FALSE(t.bUseLut);
    EXPECT_FLOAT_EQ(1.0f, t.fScale);
    EXPECT_NEAR(0.0f, t.fTranslate, 1e-6);
    EXPECT_FLOAT_EQ(1.0f, t.fAlpha);
    t = PDPptXmlPictureTone(75, 75, 0);
    ASSERT_TRUE(t.bUseLut);
    EXPECT_EQ(85, t.lut[0]);
    EXPECT_EQ(255, t.lut[170]);
    EXPECT_EQ(255, t.lut[255]);
    const double slope = std::tan(M_PI * 1.5 * 45 / 180);
    EXPECT_NEAR(slope, t.fScale, 1e-4);
    EXPECT_NEAR((1 - slope) * 0.5, t.fTranslate, 1e-4);
    t = PDPptXmlPictureTone(50, 100, 40);
    EXPECT_NEAR(1.0, t.fScale / std::tan(M_PI * 1.999 * 45 / 180), 1e-4);
    EXPECT_FLOAT_EQ(0.6f, t.fAlpha);
    // Darker with less contrast: the brightness is divided by 1 - c.
    t = PDPptXmlPictureTone(25, 25, 0);
    EXPECT_FALSE(t.bUseLut);
    EXPECT_NEAR(0.5 * (1 - std::tan(M_PI * 0.5 * 45 / 180)) + (-0.5 / 1.5), t.fTranslate, 1e-5);

    // Stretch insets: 100 on the right counts as 0; insets that cross
    // swap into the far side.
    RECT r = PDPptStretchRect({5, 7}, {200, 100}, {10, 100, 0, 0});
    EXPECT_EQ(25, r.left);
    EXPECT_EQ(180, r.right);  // width
    EXPECT_EQ(7, r.top);
    EXPECT_EQ(100, r.bottom);  // height
    r = PDPptStretchRect({0, 0}, {200, 100}, {50, 75, 0, 0});
    EXPECT_EQ(50, r.left);
    EXPECT_EQ(50, r.right);

    // Frames of 100, 200 and 300 ms: frame 1 at 150 ms, frame 0 again at
    // 650 ms; no time at all stays on the first frame.
    const uint32_t times[] = {100, 200, 300};
    EXPECT_EQ(0u, PDPptGifFrameAt(times, 3, 0));
    EXPECT_EQ(0u, PDPptGifFrameAt(times, 3, 99));
    EXPECT_EQ(1u, PDPptGifFrameAt(times, 3, 150));
    EXPECT_EQ(2u, PDPptGifFrameAt(times, 3, 599));
    EXPECT_EQ(0u, PDPptGifFrameAt(times, 3, 650));
    const uint32_t zero[] = {0, 0};
    EXPECT_EQ(0u, PDPptGifFrameAt(zero, 2, 1234));
}

TEST(PDPptPictureOps, UnionImage)
{
    // 4 bits: 0x2F gives entries 2 and 15.
    tagPDColor table[256] = {};
    table[2] = {0x22, 0, 0};
    table[15] = {0, 0, 0xF0};
    const uint8_t nib[4] = {0x2F, 0, 0, 0};
    uint8_t* p = nullptr;
    ASSERT_EQ(1, ConvertBitmapToUnionImage(2, 1, 4, table, nib, &p));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0x22, 0xF0, 0, 0, 0, 0}), std::vector<uint8_t>(p, p + 8));
    PDFreeMem(p);
    // 16 bits 5-5-5: 0x7FFF is (248, 248, 248).
    const uint8_t w16[4] = {0xFF, 0x7F, 0, 0};
    ASSERT_EQ(1, ConvertBitmapToUnionImage(1, 1, 16, static_cast<const RGBQUAD*>(nullptr), w16, &p));
    EXPECT_EQ(std::vector<uint8_t>({248, 248, 248}), std::vector<uint8_t>(p, p + 3));
    PDFreeMem(p);
    // Refused: 1 bit without a table (the out pointer nulled), 2 bits, no bits
    // (the out pointer left as it was).
    p = reinterpret_cast<uint8_t*>(&table);
    EXPECT_EQ(0, ConvertBitmapToUnionImage(8, 1, 1, static_cast<const tagPDColor*>(nullptr), nib, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(0, ConvertBitmapToUnionImage(2, 1, 2, table, nib, &p));
    p = reinterpret_cast<uint8_t*>(&table);
    EXPECT_EQ(0, ConvertBitmapToUnionImage(2, 1, 24, table, nullptr, &p));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&table), p);
    // A side of 0 gives an image without pixels; a side below 0 is refused.
    for (const auto& side : std::vector<std::pair<int, int>>{{0, 1}, {4, 0}, {0, 0}}) {
        p = nullptr;
        EXPECT_EQ(1, ConvertBitmapToUnionImage(side.first, side.second, 4, table, nib, &p)) << side.first;
        EXPECT_NE(nullptr, p) << side.first;
        PDFreeMem(p);
    }
    for (const auto& side : std::vector<std::pair<int, int>>{{-1, 1}, {2, -3}}) {
        p = reinterpret_cast<uint8_t*>(&table);
        EXPECT_EQ(0, ConvertBitmapToUnionImage(side.first, side.second, 4, table, nib, &p)) << side.first;
        EXPECT_EQ(nullptr, p) << side.first;
    }
}

}  // namespace
