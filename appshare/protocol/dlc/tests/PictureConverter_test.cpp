// The picture converter's conversions from every source depth into 32-bit
// pixels and into the 8-bit and 16-colour palettes, each on a small picture
// whose result was worked out by hand from the conversion rules (masks
// spread so that each channel's top bit lands on its byte's top bit,
// indices most significant first, keys of 5-6-5 and 3-3-3 bits, the nearest
// colour by summed squared distance, the first of equal distances).
#include <gtest/gtest.h>

#include "appshare/protocol/dlc/PictureConverter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using appshare::CPictureConverter;
using Convert = int (CPictureConverter::*)(const uint8_t*, uint8_t*) const;

// Indexed sources' palette: entry i is red i, green 255 - i, blue 0x40.
std::vector<uint32_t> Palette()
{
    std::vector<uint32_t> p(256);
    for (uint32_t i = 0; i < 256; ++i)
        p[i] = i << 16 | (255 - i) << 8 | 0x40;
    return p;
}

struct Masks {
    uint32_t r, g, b;
};
constexpr Masks k555 = {0x7C00, 0x03E0, 0x001F};
constexpr Masks k565 = {0xF800, 0x07E0, 0x001F};
constexpr Masks k332 = {0xE0, 0x1C, 0x03};
constexpr Masks kNone = {0, 0, 0};

// Destination lines of the 32-bit conversions carry one more pixel than the
// width, which must stay as it was.
constexpr uint32_t kUntouched = 0xDEADBEEF;

struct Case {
    const char* name;
    Convert convert;
    bool bToPalette;  // lines 4 x width apart, else one pixel more
    uint32_t depth;
    Masks masks;
    bool bPalette;
    uint32_t width, height, lineBytes;
    std::vector<uint8_t> src;
    int result;
    std::vector<uint32_t> want;  // the pixels, line by line
};

const Case kCases[] = {
    // To 32 bits.
    {"32 bits: the fourth byte cleared", &CPictureConverter::ConvertTo32BitFrom32Bit, false, 32, kNone, false, 2, 1,
     8, {0x10, 0x20, 0x30, 0xFF, 0x01, 0x02, 0x03, 0x04}, 1, {0x302010, 0x030201}},
    {"24 bits in padded lines", &CPictureConverter::ConvertTo32BitFrom24Bit, false, 24, kNone, false, 2, 2, 8,
     {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80, 0xAA, 0xAA, 0x01, 0x02, 0x03, 0xFE, 0xFD, 0xFC, 0xAA, 0xAA}, 1,
     {0x302010, 0x8000FF, 0x030201, 0xFCFDFE}},
    {"24 bits, lines shorter than the width", &CPictureConverter::ConvertTo32BitFrom24Bit, false, 24, kNone, false,
     2, 1, 5, {1, 2, 3, 4, 5}, 0, {}},
    // 5-5-5: shifts 3, 6 and 9.
    {"16 bits 5-5-5", &CPictureConverter::ConvertTo32BitFrom16Bit, false, 16, k555, false, 5, 1, 10,
     {0xFF, 0x7F, 0x10, 0x42, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C}, 1,
     {0xF8F8F8, 0x808080, 0x0000F8, 0x00F800, 0xF80000}},
    // 5-6-5: shifts 3, 5 and 8.
    {"16 bits 5-6-5", &CPictureConverter::ConvertTo32BitFrom16Bit, false, 16, k565, false, 4, 1, 8,
     {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84}, 1, {0xF80000, 0x00FC00, 0x0000F8, 0x808080}},
    // Red low, blue high: still shifted 3, 6 and 9, so the channels land
    // outside their own bytes.
    {"16 bits, masks in another order", &CPictureConverter::ConvertTo32BitFrom16Bit, false, 16,
     {0x001F, 0x03E0, 0x7C00}, false, 2, 1, 4, {0x00, 0x7C, 0x1F, 0x00}, 1, {0x03E000, 0x003E00}},
    {"16 bits, a blue mask of 9 bits (a shift of -1)", &CPictureConverter::ConvertTo32BitFrom16Bit, false, 16,
     {0x7000, 0x0E00, 0x01FF}, false, 1, 1, 2, {0xFF, 0xFF}, 0, {}},
    {"16 bits, masks of 17 bits", &CPictureConverter::ConvertTo32BitFrom16Bit, false, 16, {0xF800, 0x07E0, 0x003F},
     false, 1, 1, 2, {0xFF, 0xFF}, 0, {}},
    {"16 bits, a mask of 0", &CPictureConverter::ConvertTo32BitFrom16Bit, false, 16, {0x7C00, 0, 0x001F}, false, 1,
     1, 2, {0xFF, 0xFF}, 0, {}},
    {"8 bits through the palette", &CPictureConverter::ConvertTo32BitFrom8Bit, false, 8, kNone, true, 4, 1, 4,
     {0x00, 0x01, 0x1F, 0xFF}, 1, {0x00FF40, 0x01FE40, 0x1FE040, 0xFF0040}},
    // 3-3-2: shifts 6, 11 and 16.
    {"8 bits 3-3-2 without a palette", &CPictureConverter::ConvertTo32BitFrom8Bit, false, 8, k332, false, 4, 1, 4,
     {0xFF, 0x25, 0x00, 0x1C}, 1, {0xE0E0C0, 0x202040, 0x000000, 0x00E000}},
    {"8 bits, masks of 9 bits", &CPictureConverter::ConvertTo32BitFrom8Bit, false, 8, {0xE0, 0x1C, 0x07}, false, 1,
     1, 1, {0xFF}, 0, {}},
    {"4 bits", &CPictureConverter::ConvertTo32BitFrom4Bit, false, 4, kNone, true, 3, 1, 2, {0x1F, 0x20}, 1,
     {0x01FE40, 0x0FF040, 0x02FD40}},
    {"2 bits", &CPictureConverter::ConvertTo32BitFrom2Bit, false, 2, kNone, true, 5, 1, 2, {0x1B, 0xC0}, 1,
     {0x00FF40, 0x01FE40, 0x02FD40, 0x03FC40, 0x03FC40}},
    {"1 bit, two lines", &CPictureConverter::ConvertTo32BitFrom1Bit, false, 1, kNone, true, 10, 2, 4,
     {0xA5, 0xC0, 0xEE, 0xEE, 0x00, 0x40, 0xEE, 0xEE}, 1,
     {0x01FE40, 0x00FF40, 0x01FE40, 0x00FF40, 0x00FF40, 0x01FE40, 0x00FF40, 0x01FE40, 0x01FE40, 0x01FE40,
      0x00FF40, 0x00FF40, 0x00FF40, 0x00FF40, 0x00FF40, 0x00FF40, 0x00FF40, 0x00FF40, 0x00FF40, 0x01FE40}},
    {"4 bits without a palette", &CPictureConverter::ConvertTo32BitFrom4Bit, false, 4, kNone, false, 2, 1, 1,
     {0x12}, 0, {}},
    {"1 bit without a palette", &CPictureConverter::ConvertTo32BitFrom1Bit, false, 1, kNone, false, 8, 1, 1, {0xFF},
     0, {}},
    // The 8-bit palette: (43, 90, 140) has the key (40, 88, 136), the cube's
    // 0x336699; ECE9D8 is a keep colour; EEEEEE is nearer F1F1F1 (187) than
    // the cube's FFFFFF (1419).
    {"to the 8-bit palette from 32 bits", &CPictureConverter::ConvertTo8BitFrom32Bit, true, 32, kNone, false, 3, 1,
     12, {0x8C, 0x5A, 0x2B, 0x00, 0xD8, 0xE9, 0xEC, 0x00, 0xEE, 0xEE, 0xEE, 0x00}, 1,
     {0x336699, 0xECE9D8, 0xF1F1F1}},
    {"to the 8-bit palette from 24 bits", &CPictureConverter::ConvertTo8BitFrom24Bit, true, 24, kNone, false, 3, 1,
     12, {0x8C, 0x5A, 0x2B, 0xD8, 0xE9, 0xEC, 0xEE, 0xEE, 0xEE, 0, 0, 0}, 1, {0x336699, 0xECE9D8, 0xF1F1F1}},
    // White spreads to F8FCF8: F8F8F8 at 16 beats the cube's FFFFFF at 107;
    // 808080 rounds to 999999 (1875), beaten by 777777 (243).
    {"to the 8-bit palette from 16 bits 5-6-5", &CPictureConverter::ConvertTo8BitFrom16Bit, true, 16, k565, false,
     3, 1, 6, {0xFF, 0xFF, 0x00, 0x00, 0x10, 0x84}, 1, {0xF8F8F8, 0x000000, 0x777777}},
    {"to the 8-bit palette, masks of 17 bits", &CPictureConverter::ConvertTo8BitFrom16Bit, true, 16,
     {0xF800, 0x07E0, 0x003F}, false, 1, 1, 2, {0xFF, 0xFF}, 0, {}},
    {"8 bits to 8 bits: the palette entries", &CPictureConverter::ConvertTo8BitFrom8Bit, false, 8, kNone, true, 2,
     1, 2, {0x00, 0xFF}, 1, {0x00FF40, 0xFF0040}},
    {"4 bits to 4 bits: the palette entries", &CPictureConverter::ConvertTo4BitFrom4Bit, false, 4, kNone, true, 2, 1,
     1, {0x1F}, 1, {0x01FE40, 0x0FF040}},
    // The 16 colours: 7F7F7F's key 606060 is nearest 808080 (3072); 5F5F5F's
    // key 404040 is as far from black as from 808080 and the others of
    // 12288, and black is first; FFFFFF's key E0E0E0 is nearer FFFFFF (2883)
    // than C0C0C0 (3072); E00000 and 00E000 find FF0000 and 00FF00 (961);
    // DFDFDF's key C0C0C0 is one of the 16.
    {"to the 16 colours from 32 bits", &CPictureConverter::ConvertTo4BitFrom32Bit, true, 32, kNone, false, 6, 1, 24,
     {0x7F, 0x7F, 0x7F, 0, 0x5F, 0x5F, 0x5F, 0, 0xFF, 0xFF, 0xFF, 0, 0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0,
      0xDF, 0xDF, 0xDF, 0},
     1, {0x808080, 0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0xC0C0C0}},
    {"to the 16 colours from 24 bits", &CPictureConverter::ConvertTo4BitFrom24Bit, true, 24, kNone, false, 2, 1, 6,
     {0x40, 0x40, 0x40, 0x7F, 0x7F, 0x7F}, 1, {0x000000, 0x808080}},
    {"to the 16 colours from 16 bits 5-6-5", &CPictureConverter::ConvertTo4BitFrom16Bit, true, 16, k565, false, 2, 1,
     4, {0xFF, 0xFF, 0x00, 0xF8}, 1, {0xFFFFFF, 0xFF0000}},
    // Index 7F is 7F8040, key 608040: 808080 at 5120 (808000 ties later);
    // index 0 is 00FF40, key 00E040: 00FF00 at 5057.
    {"to the 16 colours from 8 bits through the palette", &CPictureConverter::ConvertTo4BitFrom8Bit, true, 8, kNone,
     true, 2, 1, 2, {0x7F, 0x00}, 1, {0x808080, 0x00FF00}},
};

TEST(PictureConverter, EachConversionOnAPictureWorkedByHand)
{
    const std::vector<uint32_t> palette = Palette();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> table(palette);
        DLCImageInfo img = {};
        img.dwWidth = c.width;
        img.dwHeight = c.height;
        img.dwLineBytes = c.lineBytes;
        DLCColorInfo clr = {};
        clr.dwRMask = c.masks.r;
        clr.dwGMask = c.masks.g;
        clr.dwBMask = c.masks.b;
        clr.dwBitDepth = c.depth;
        clr.pColorTable = c.bPalette ? table.data() : nullptr;
        const uint32_t stride = c.bToPalette ? c.width : c.width + 1;
        CPictureConverter converter;
        converter.Initialize(&clr, &img, stride * 4);
        std::vector<uint32_t> dst(size_t(stride) * c.height, kUntouched);
        ASSERT_EQ(c.result, (converter.*c.convert)(c.src.data(), reinterpret_cast<uint8_t*>(dst.data())));
        if (!c.result) {
            EXPECT_EQ(std::vector<uint32_t>(dst.size(), kUntouched), dst) << "nothing written";
            continue;
        }
        std::vector<uint32_t> got;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x)
                got.push_back(dst[size_t(y) * stride + x]);
            if (!c.bToPalette) {
                EXPECT_EQ(kUntouched, dst[size_t(y) * stride + c.width]) << "line " << y << " written past its end";
            }
        }
        EXPECT_EQ(c.want, got);
        EXPECT_EQ(palette, table) << "the palette is only read";
    }
}

TEST(PictureConverter, NullPicturesAndShortDestinationLinesAreRefused)
{
    const uint8_t src[8] = {};
    uint32_t dst[4] = {};
    DLCImageInfo img = {};
    img.dwWidth = 2;
    img.dwHeight = 1;
    img.dwLineBytes = 8;
    DLCColorInfo clr = {};
    clr.dwBitDepth = 32;
    CPictureConverter converter;
    converter.Initialize(&clr, &img, 8);
    EXPECT_EQ(0, converter.ConvertTo32BitFrom32Bit(nullptr, reinterpret_cast<uint8_t*>(dst)));
    EXPECT_EQ(0, converter.ConvertTo32BitFrom32Bit(src, nullptr));
    EXPECT_EQ(0, converter.ConvertTo8BitFrom32Bit(src, nullptr));
    EXPECT_EQ(1, converter.ConvertTo32BitFrom32Bit(src, reinterpret_cast<uint8_t*>(dst)));
    converter.Initialize(&clr, &img, 7);
    EXPECT_EQ(0, converter.ConvertTo32BitFrom32Bit(src, reinterpret_cast<uint8_t*>(dst)));
}

TEST(PictureConverter, MaskChecks)
{
    struct BitsCase {
        uint32_t value, bits;
    } const kBits[] = {{0, 0}, {0xF800, 5}, {0x80000001, 2}, {0xFFFFFFFF, 32}};
    for (const BitsCase& c : kBits)
        EXPECT_EQ(c.bits, CPictureConverter::GetValidBits(c.value)) << std::hex << c.value;
    struct MaskCase {
        const char* name;
        Masks m;
        int for16, for8;
    } const kMasks[] = {
        {"5-6-5", k565, 1, 0},
        {"5-5-5", k555, 1, 0},
        {"3-3-2", k332, 1, 1},
        {"a zero mask", {0xE0, 0, 0x03}, 0, 0},
        {"17 bits", {0xF800, 0x07E0, 0x003F}, 0, 0},
        {"9 bits", {0xE0, 0x1C, 0x07}, 1, 0},
        {"a mask past 16 bits", {0x10000, 0x1, 0x1}, 0, 0},
        {"a mask past 8 bits", {0x100, 0x1, 0x1}, 1, 0},
    };
    for (const MaskCase& c : kMasks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.for16, CPictureConverter::IsValidMaskFor16Bit(c.m.r, c.m.g, c.m.b));
        EXPECT_EQ(c.for8, CPictureConverter::IsValidMaskFor8Bit(c.m.r, c.m.g, c.m.b));
    }
}

}  // namespace

// The rounding and square tables, and the colour map's answers: found or
// null, the oldest entry reused once the pool is spent.
TEST(PictureConverter, TablesAndColourMap)
{
    struct RoundCase {
        uint32_t v, rounded;
    } const kRound[] = {{0, 0}, {25, 0}, {26, 51}, {76, 51}, {77, 102}, {178, 153}, {229, 204}, {230, 255},
                        {255, 255}};
    for (const RoundCase& c : kRound)
        EXPECT_EQ(appshare::RoundColorTable[c.v], c.rounded) << c.v;
    EXPECT_EQ(appshare::SquareTable2[-255], 65025u);
    EXPECT_EQ(appshare::SquareTable2[-3], 9u);
    EXPECT_EQ(appshare::SquareTable2[0], 0u);
    EXPECT_EQ(appshare::SquareTable2[255], 65025u);
    EXPECT_EQ(appshare::SquareTable2, &appshare::SquareTable[255]);

    static appshare::CHashColorMap map;
    ASSERT_EQ(map.Initialize(), 1);
    EXPECT_EQ(map.Find(0x123456), nullptr);
    // Two keys of one chain, then enough to spend the pool: the first goes.
    map.InsertWithoutCheck(0x001000, 1);
    map.InsertWithoutCheck(0x000001, 2);
    ASSERT_EQ(appshare::CHashColorMap::GetHashIndex(0x001000), appshare::CHashColorMap::GetHashIndex(0x000001));
    ASSERT_NE(map.Find(0x001000), nullptr);
    EXPECT_EQ(map.Find(0x001000)->m_matchedColor, 1u);
    EXPECT_EQ(map.Find(0x000001)->m_matchedColor, 2u);
    for (uint32_t k = 0; k < appshare::CHashColorMap::kPoolSize - 1; ++k)
        map.InsertWithoutCheck(0x200000 + k, k);
    EXPECT_EQ(map.Find(0x001000), nullptr);
    ASSERT_NE(map.Find(0x000001), nullptr);
    EXPECT_EQ(map.Find(0x000001)->m_matchedColor, 2u);
    const uint32_t newest = appshare::CHashColorMap::kPoolSize - 2;
    EXPECT_EQ(map.Find(0x200000 + newest)->m_matchedColor, newest);
}
