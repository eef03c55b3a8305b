// The encoder's working object step by step: the stream it combines, the
// lossy picture and hollow table it makes of a layer, the lossless layer and
// the mask, and the parts it keeps for each way of coding.
#include "appshare/protocol/dlc/DlcBlock.h"
#include "appshare/protocol/dlc/DlcCompress.h"
#include "appshare/protocol/tshapi/TsHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace appshare;

namespace {

TEST(DlcCompress, EmptyPartsCombineIntoTheHeaderAlone)
{
    CDLCCompress codec;
    EXPECT_EQ(codec.m_nClrBits, 24);
    EXPECT_EQ(codec.m_specialColor, 0u);
    EXPECT_EQ(codec.m_pLosslessCompressedData, nullptr);
    DLCImageInfo img{sizeof(DLCImageInfo), 10, 5, 40, 0, nullptr};
    DLCColorInfo clr{sizeof(DLCColorInfo), 0xFF0000, 0xFF00, 0xFF, 32, nullptr};
    ASSERT_EQ(codec.CombineAllParts(&img, &clr), 1);
    ASSERT_NE(codec.m_pCompressedData, nullptr);
    EXPECT_EQ(codec.m_totalCompressedSize, 23u);
    const std::vector<uint8_t> stream(codec.m_pCompressedData, codec.m_pCompressedData + 23);
    EXPECT_EQ(stream, (std::vector<uint8_t>{0x17, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0x05, 0, 0x18, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0}));
    DLCFree(codec.m_pCompressedData);
}

TEST(DlcCompress, LossyBlockTakesTheAverageWhereTheLayerCovers)
{
    const uint32_t kSpecial = 0x000001;
    // A 3 x 2 block in lines of 4: two lossy pixels (special in the layer).
    std::vector<uint32_t> picture = {0x102030, 0x304050, 0xFFFFFF, 0, 0x000000, 0xABCDEF, 0x123456, 0};
    std::vector<uint32_t> layer = {kSpecial, kSpecial, 0xFFFFFF, 9, 0x000000, 0xABCDEF, 0x123456, 9};
    EXPECT_EQ(FillLossySubImage(layer.data(), picture.data(), 4, 3, 2, kSpecial), 2u);
    const uint32_t average = 0x203040;
    EXPECT_EQ(layer, (std::vector<uint32_t>{0x102030, 0x304050, average, 9, average, average, average, 9}));
    std::vector<uint32_t> covered = {5, 5, 5, 5};
    EXPECT_EQ(FillLossySubImage(covered.data(), picture.data(), 2, 2, 2, kSpecial), 0u);
    EXPECT_EQ(covered, (std::vector<uint32_t>(4, 0)));
}

// Blocks in xpeg's order over a bottom-up buffer: the last 8 lines first,
// left to right, then the band before, of the remaining 1 line.
TEST(DlcCompress, HollowTableOrderOfTheLossyPicture)
{
    const uint32_t w = 17, h = 9, ex = 32, kSpecial = 7;
    struct Case {
        const char* name;
        uint32_t x, y;  // the one lossy pixel, in memory lines
        std::vector<uint8_t> hollow;
        int empty;
    } const kCases[] = {
        {"top-left block", 0, 8, {0, 1, 1, 1, 1, 1}, 0},
        {"last block of the top band", 16, 1, {1, 1, 0, 1, 1, 1}, 0},
        {"bottom band", 9, 0, {1, 1, 1, 1, 0, 1}, 0},
        {"none", w, h, {1, 1, 1, 1, 1, 1}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> picture(h * ex, 0x112233), layer(h * ex, 0x445566);
        if (c.x < w)
            layer[c.y * ex + c.x] = kSpecial;
        CDLCCompress codec;
        codec.m_specialColor = kSpecial;
        std::vector<uint8_t> hollow(6, 0xEE);
        int empty = -1;
        codec.ExtractLossyImage(picture.data(), layer.data(), w, ex, h, hollow.data(), &empty);
        EXPECT_EQ(hollow, c.hollow);
        EXPECT_EQ(empty, c.empty);
    }
}

// The lossless layer and the mask of one picture agree: listed colours
// stay, the rest is the special colour, and so is a listed pixel alone
// inside the picture that is a little darker than its neighbours (a far
// darker one is not alone).
TEST(DlcCompress, LosslessLayerAndMask)
{
    const uint32_t w = 7, h = 5;
    std::vector<uint32_t> px(w * h, 0xFFFFFF);
    px[2 * w + 1] = 0x123456;  // not listed
    px[2 * w + 3] = 0xFEFEFE;  // listed, alone: its neighbours' average is 3 above it
    px[2 * w + 5] = 0x000000;  // listed, far darker than its neighbours: kept
    CColorCollector list;
    ASSERT_EQ(list.Initialize(), 1);
    for (uint32_t c : {0xFFFFFFu, 0xFEFEFEu, 0x000000u})
        list.AddOneColor(c, 16);
    CDLCCompress codec;
    codec.m_specialColor = 1;
    std::vector<uint32_t> layer(w * h, 0xEEEEEE);
    codec.ExtractLosslessImage(px.data(), layer.data(), w, w, h, list);
    std::vector<uint8_t> mask(w * h, 9);
    codec.FillLosslessImageMask(px.data(), mask.data(), w, h, list);
    for (uint32_t i = 0; i < w * h; ++i) {
        SCOPED_TRACE(i);
        const bool lossy = i == 2 * w + 1 || i == 2 * w + 3;
        EXPECT_EQ(layer[i], lossy ? 1u : px[i]);
        EXPECT_EQ(mask[i], lossy ? 0 : 1);
    }
}

TEST(DlcCompress, PartsKeptForEachWayOfCoding)
{
    const uint32_t w = 20, h = 20;
    std::vector<uint32_t> px(w * h, 0x336699);
    DLCImageInfo img{sizeof(DLCImageInfo), w, h, w * 4, 0, reinterpret_cast<uint8_t*>(px.data())};
    DLCColorInfo clr{sizeof(DLCColorInfo), 0xFF0000, 0xFF00, 0xFF, 32, nullptr};
    // No gzip functions: the copy is stored.
    TShareSetOwner(nullptr);
    ASSERT_EQ(DLCInitialize(), 1);
    struct Case {
        const char* name;
        int mode, quality;
        uint8_t lossless, lossy;
    } const kCases[] = {
        {"quality 100", 11, 100, kDlcStored, 0},
        {"true colour, one flat colour", 11, 30, kDlcLossless, 0},
        {"palette", 12, 30, kDlcLossless, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CDLCCompress codec;
        uint8_t bits = 0;
        uint32_t size = 0;
        uint8_t* out = codec.Compress(c.mode, &img, &clr, c.quality, 1, 1, &bits, &size);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(codec.m_losslessCompressMode, c.lossless);
        EXPECT_EQ(codec.m_pLossyCompressedData != nullptr, c.lossy != 0);
        EXPECT_EQ(size, 23 + codec.m_losslessSize + codec.m_lossySize);
        EXPECT_EQ(out[13], c.lossless);
        EXPECT_EQ(bits, 24);
        DLCFree(out);
    }
    CDLCCompress sixteen;
    uint8_t bits = 99;
    uint32_t size = 99;
    EXPECT_EQ(sixteen.Compress(13, &img, &clr, 30, 1, 1, &bits, &size), nullptr);
    EXPECT_EQ(bits, 99);
    EXPECT_EQ(size, 99u);
    DLCUninitialize();
}

// Quality 100 without gzip stores the picture at 32 bits a pixel: the
// fourth bytes, which no conversion writes, go out as 0 whatever the
// source's depth (the sanitizer build fills new blocks with other bytes).
TEST(DlcCompress, StoredPixelsCarryNoUnwrittenBytes)
{
    TShareSetOwner(nullptr);
    ASSERT_EQ(DLCInitialize(), 1);
    const uint32_t w = 5, h = 3;
    std::vector<uint8_t> bits(size_t(w) * 4 * h, 0xA5);
    for (uint32_t depth : {24u, 32u}) {
        SCOPED_TRACE(depth);
        DLCImageInfo img{sizeof(DLCImageInfo), w, h, w * depth / 8, 0, bits.data()};
        DLCColorInfo clr{sizeof(DLCColorInfo), 0xFF0000, 0xFF00, 0xFF, depth, nullptr};
        CDLCCompress codec;
        uint8_t outBits = 0;
        uint32_t size = 0;
        uint8_t* out = codec.Compress(11, &img, &clr, 100, 1, 1, &outBits, &size);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(codec.m_losslessCompressMode, kDlcStored);
        ASSERT_EQ(codec.m_losslessSize, w * h * 4);
        for (uint32_t i = 0; i < w * h; ++i) {
            EXPECT_EQ(out[18 + 4 * i + 3], 0) << "pixel " << i;
            EXPECT_EQ(out[18 + 4 * i], 0xA5) << "pixel " << i;
        }
        DLCFree(out);
    }
    DLCUninitialize();
}

// A 32-bit picture on 64 bytes whose lines are whole groups of 16 pixels is
// worked on in place: its fourth bytes become 0 and nothing else changes.
// Any other is copied and left as it was.
TEST(DlcCompress, TrueColourWorksInPlaceOnlyOnAlignedWholeLines)
{
    ASSERT_EQ(DLCInitialize(), 1);
    struct Case {
        const char* name;
        uint32_t offset, width, lineBytes;
        bool zeroed;
    } const kCases[] = {
        {"aligned, 16 pixels", 0, 16, 64, true},
        {"aligned, 32 pixels", 0, 32, 128, true},
        {"off 64 bytes by 4", 4, 16, 64, false},
        {"15 pixels", 0, 15, 60, false},
        {"lines longer than the width", 0, 16, 128, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t h = 4;
        std::unique_ptr<uint8_t, DlcBlockFree> block(static_cast<uint8_t*>(dlc_malloc(c.offset + c.lineBytes * h)));
        ASSERT_NE(block, nullptr);
        uint8_t* bits = block.get() + c.offset;
        for (uint32_t i = 0; i < c.lineBytes * h; ++i)
            bits[i] = i % 4 == 3 ? 0xAB : uint8_t(i / 4 % 3 * 40);
        const std::vector<uint8_t> before(bits, bits + c.lineBytes * h);
        DLCImageInfo img{sizeof(DLCImageInfo), c.width, h, c.lineBytes, 0, bits};
        DLCColorInfo clr{sizeof(DLCColorInfo), 0xFF0000, 0xFF00, 0xFF, 32, nullptr};
        uint8_t depth = 0;
        uint32_t size = 0;
        uint8_t* out = DLCCompressEx(11, &img, &clr, 50, 1, 1, &depth, &size);
        ASSERT_NE(out, nullptr);
        DLCFree(out);
        for (uint32_t i = 0; i < c.lineBytes * h; ++i) {
            const bool fourth = i % 4 == 3 && i % c.lineBytes < c.width * 4;
            ASSERT_EQ(bits[i], fourth && c.zeroed ? 0 : before[i]) << i;
        }
    }
    DLCUninitialize();
}

// Refused before any pixel is read: a null picture and sizes past 16 bits
// (the header would cut them).
TEST(DlcCompress, PicturesTheStreamCannotCarryAreRefused)
{
    ASSERT_EQ(DLCInitialize(), 1);
    std::vector<uint32_t> px(65536 * 2, 0x336699);
    struct Case {
        const char* name;
        uint32_t width, height, depth;
        bool bits;
        int quality;
    } const kCases[] = {
        {"null bits", 4, 4, 32, false, 50},
        {"null 24-bit bits at quality 100", 4, 4, 24, false, 100},
        {"65536 wide", 65536, 1, 32, true, 50},
        {"65536 high", 1, 65536, 32, true, 50},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DLCImageInfo img{sizeof(DLCImageInfo), c.width, c.height, c.width * 4, 0,
                         c.bits ? reinterpret_cast<uint8_t*>(px.data()) : nullptr};
        DLCColorInfo clr{sizeof(DLCColorInfo), 0x7C00, 0x3E0, 0x1F, c.depth, nullptr};
        uint8_t depth = 99;
        uint32_t size = 99;
        EXPECT_EQ(DLCCompressEx(11, &img, &clr, c.quality, 1, 1, &depth, &size), nullptr);
        EXPECT_EQ(size, 99u);
    }
    DLCUninitialize();
}

// At quality 100 a source of another depth than 24 and 32 bits goes as its
// own lines, padding and all, with its depth as the bit count.
TEST(DlcCompress, OtherDepthsKeepTheirOwnLines)
{
    // No gzip functions: the lines are stored as they are.
    TShareSetOwner(nullptr);
    ASSERT_EQ(DLCInitialize(), 1);
    std::vector<uint8_t> bits(8 * 3);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = uint8_t(i * 97 + 13);
    struct Case {
        const char* name;
        uint32_t width, depth;
    } const kCases[] = {
        {"16 bits, lines of 3 pixels in 8 bytes", 3, 16},
        {"8 bits, lines of 5 pixels in 8 bytes", 5, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DLCImageInfo img{sizeof(DLCImageInfo), c.width, 3, 8, 0, bits.data()};
        DLCColorInfo clr{sizeof(DLCColorInfo), 0x7C00, 0x3E0, 0x1F, c.depth, nullptr};
        uint8_t depth = 99;
        uint32_t size = 0;
        std::unique_ptr<uint8_t, decltype(&DLCFree)> s(DLCCompressEx(11, &img, &clr, 100, 1, 1, &depth, &size),
                                                        &DLCFree);
        ASSERT_TRUE(s);
        EXPECT_EQ(depth, c.depth);
        ASSERT_EQ(size, 23u + bits.size());
        EXPECT_EQ(s.get()[13], kDlcStored);
        EXPECT_EQ(s.get()[14], bits.size());
        EXPECT_EQ(std::vector<uint8_t>(s.get() + 18, s.get() + 18 + bits.size()), bits);
    }
    DLCUninitialize();
}

}  // namespace
