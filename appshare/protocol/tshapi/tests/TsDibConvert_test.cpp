// DIB colour conversions against the values worked out by hand.
#include "appshare/protocol/tshapi/TsDibConvert.h"
#include "appshare/protocol/tshapi/tests/TsTestSupport.h"
#include "base/tests/OXTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace appshare;

namespace {

struct Freed {
    void operator()(uint8_t* p) const { TShFreeMem(p); }
};
typedef std::unique_ptr<uint8_t, Freed> Image;

const TSColorRGB kTable[2] = {{10, 20, 30}, {1, 2, 3}};

TEST(TsDibConvert, WholeImages)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> src;
        int width, height, bits;
        uint32_t colors;
        std::string to32, to16;
    } const kCases[] = {
        // Index 0, 1, and 2 past the table (black).
        {"8 bits", {0, 1, 2, 0}, 3, 1, 8, 2, "1e140aff030201ff000000ff", "4304000000004304"},
        // Four pixels 1, 0, 1, 1, then the padding's zeros (index 0).
        {"4 bits", {0x10, 0x11, 0, 0}, 4, 1, 4, 2, "030201ff1e140aff030201ff030201ff", "0000430400000000430443044304"},
        {"16 bits", {0xFF, 0x7F, 0x1F, 0x00}, 2, 1, 16, 0, "f8f8fffff80000ff", "ff7f1f00"},
        // The last stored row comes first.
        {"24 bits, two rows", {8, 16, 24, 0, 0x80, 0x40, 0xF8, 0}, 1, 2, 24, 0, "8040f8ff081018ff", "1f414304"},
        {"32 bits", {9, 8, 7, 6}, 1, 1, 32, 0, "090807ff", "2004"},
        // A depth not taken leaves the image zero.
        {"1 bit", {0xFF, 0, 0, 0}, 8, 1, 1, 0, std::string(64, '0'), std::string(32, '0')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t size32 = 0, size16 = 0;
        Image a(TranslateTo32BitColorImage(c.src.data(), c.width, c.height, c.bits, kTable, c.colors, &size32));
        Image b(TranslateTo16BitColorImage(c.src.data(), c.width, c.height, c.bits, kTable, c.colors, &size16));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(size32, uint32_t(c.width * 4 * c.height));
        EXPECT_EQ(size16, uint32_t(c.width * 2 * c.height));
        EXPECT_EQ(OXTestHex(a.get(), size32), c.to32);
        // The 16-bit rows of the palette cases carry the padding's pixels
        // into the spare room behind them.
        EXPECT_EQ(OXTestHex(b.get(), c.to16.size() / 2), c.to16);
    }
}

TEST(TsDibConvert, To24Bits)
{
    const uint8_t src16[] = {0xFF, 0x7F, 0x00, 0x7C};
    uint32_t size = 0;
    Image a(Translate16BitColorTo24BitColorImage(src16, 1, 2, &size));
    ASSERT_TRUE(a);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(OXTestHex(a.get(), size), "f8f8f800f8000000");
    const uint8_t src32[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image b(Translate32BitColorTo24BitColorImage(src32, 2, 1, &size));
    ASSERT_TRUE(b);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(OXTestHex(b.get(), size), "0102030506070000");
}

// Null sources and negative sizes give null; zero sizes and bit counts are
// asserted and give their image; images past 8192 x 8192 pixels are asked
// of the engine's memory, up to what its 32-bit sizes hold.
TEST(TsDibConvert, ArgumentsAndSizes)
{
    static const uint8_t src[4] = {};
    static const std::vector<uint8_t> oneBit(TSRowBytes(8200, 1) * 8200);
    struct Case {
        const char* name;
        uint8_t* (*translate)(uint32_t* pSize);
        bool image;
        uint32_t size;
        const char* asserted;  // the last assertion, or null for none
        uint64_t asked;        // the largest block asked for
    } const kCases[] = {
        {"null source", [](uint32_t* n) { return TranslateTo32BitColorImage(nullptr, 1, 1, 8, kTable, 2, n); }, false,
         7, "lpRawBitmapBits", 0},
        {"width 0", [](uint32_t* n) { return TranslateTo32BitColorImage(src, 0, 1, 8, kTable, 2, n); }, true, 0,
         "nBitmapWidth", 32 * 4},
        {"bit count 0", [](uint32_t* n) { return TranslateTo16BitColorImage(src, 1, 1, 0, kTable, 2, n); }, true, 2,
         "nBitCount", 33 * 2},
        {"negative height", [](uint32_t* n) { return Translate16BitColorTo24BitColorImage(src, 1, -1, n); }, false, 7,
         "nBitmapHeight", 0},
        {"8200 x 8200 from 1-bit rows", [](uint32_t* n) {
             return TranslateTo32BitColorImage(oneBit.data(), 8200, 8200, 1, nullptr, 0, n);
         }, false, 7, "lp32BitColorImage", uint64_t(8200 + 32) * 4 * 8200},
        {"past 32 bits of size", [](uint32_t* n) { return TranslateTo32BitColorImage(src, 40000, 30000, 32, nullptr, 0, n); },
         false, 7, "lp32BitColorImage", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        appshare_test::ResetBlocksAsked();
        OXAssert("before", __FILE__, __LINE__);
        uint32_t size = 7;
        Image image(c.translate(&size));
        EXPECT_EQ(image != nullptr, c.image);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(appshare_test::LargestBlockAsked(), c.asked);
        EXPECT_EQ(appshare_test::LastAssertedTexts(1), std::vector<std::string>{c.asserted});
        if (image && size) {
            EXPECT_EQ(OXTestHex(image.get(), size), std::string(size * 2, '0'));
        }
    }
    appshare_test::StopRecordingBlocks();
}

}  // namespace
