// Colour conversion: the YUV formula's pixel vectors, every packed layout on
// one pixel, a random I420 frame against an independent Python reference,
// the scaler and the refusal of bad frames.
#include "video/platform/MvxColorConvert.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class MvxColorConvert : public ::testing::Test
{
protected:
    // Runs once before the suite's first test. The LUT_ICCIRYUV tables are shared by all its
    // tests, so a test that changes an entry must put it back.
    static void SetUpTestSuite() { initLUT_ICCIRYUV_RGB(); }
};

TEST_F(MvxColorConvert, YuvFormulaVectors)
{
    struct Case
    {
        // Worked for 81, 90, 240: luma is 65 * 256 / 219 = 75 and V is 112 * 256 / 224 = 128. Red
        // is then (75 * 65536 + 91881 * 128 + 32768) >> 16 = 254, while green and blue fall below
        // zero and clamp to 0. The divisions truncate toward zero.
        uint8_t y, u, v, r, g, b;
    } const kCases[] = {
        {16, 128, 128, 0, 0, 0},       {235, 128, 128, 255, 255, 255}, {128, 128, 128, 130, 130, 130},
        {81, 90, 240, 254, 0, 0},      {0, 0, 0, 0, 136, 0},           {255, 255, 255, 255, 126, 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.u) << "," << int(c.v));
        // Starting from 1 rather than 0 makes an output that was not written fail even where black
        // is expected.
        uint8_t r = 1, g = 1, b = 1;
        YUV_to_RGB(c.y, c.u, c.v, &r, &g, &b);
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, g);
        EXPECT_EQ(c.b, b);
        // Y is the high byte of the index, U the middle and V the low one. For 81, 90, 240 that is
        // 5308416 + 23040 + 240 = 5331696.
        const uint32_t index = uint32_t(c.y) * 65536 + uint32_t(c.u) * 256 + c.v;
        EXPECT_EQ(c.r, LUT_ICCIRYUV_R[index]);
        EXPECT_EQ(c.g, LUT_ICCIRYUV_G[index]);
        EXPECT_EQ(c.b, LUT_ICCIRYUV_B[index]);
    }
}

// The tables are filled row by row from the formula's terms: every entry
// must still be the formula's.
TEST_F(MvxColorConvert, EveryTableEntryIsTheFormulas)
{
    std::vector<uint8_t> r(256), g(256), b(256);
    // Stops after ten bad rows, so a broken table does not flood the log with up to 65536
    // failures.
    int wrong = 0;
    // A row number packs Y in its high byte and U in its low byte, and each row covers the 256
    // values of V. The 65536 rows together reach all 16777216 entries of each table.
    for (uint32_t row = 0; row < (1u << 16) && wrong < 10; ++row) {
        for (uint32_t v = 0; v < 256; ++v)
            YUV_to_RGB(uint8_t(row >> 8), uint8_t(row), uint8_t(v), &r[v], &g[v], &b[v]);
        const uint32_t at = row << 8;
        if (std::memcmp(r.data(), LUT_ICCIRYUV_R + at, 256) != 0 || std::memcmp(g.data(), LUT_ICCIRYUV_G + at, 256) != 0 ||
            std::memcmp(b.data(), LUT_ICCIRYUV_B + at, 256) != 0) {
            ADD_FAILURE() << "Y " << (row >> 8) << ", U " << (row & 255);
            ++wrong;
        }
    }
}

// The 4:2:0 converters take their colours from the tables, whatever the
// tables hold: one entry changed for a moment shows in every RGB layout.
TEST_F(MvxColorConvert, Frames420ReadTheirColoursFromTheTables)
{
    // Four equal luma values share the one chroma pair of a 2 x 2 frame, so all four pixels look
    // up the same table entry, and changing that entry must recolour the whole frame.
    const uint8_t kI420[] = {81, 81, 81, 81, 90, 240};
    const uint32_t index = 81u * 65536 + 90u * 256 + 240;
    const uint8_t saved[3] = {LUT_ICCIRYUV_R[index], LUT_ICCIRYUV_G[index], LUT_ICCIRYUV_B[index]};
    LUT_ICCIRYUV_R[index] = 0x12;
    LUT_ICCIRYUV_G[index] = 0x34;
    LUT_ICCIRYUV_B[index] = 0x56;
    uint8_t rgb[12] = {}, bgr[12] = {}, rgba[16] = {}, bgra[16] = {};
    // These checks are EXPECT and not ASSERT on purpose of order: an ASSERT would leave the test
    // before the entries are restored below, and the tests that follow would read the altered
    // tables.
    EXPECT_EQ(MVX_S_OK, YUV420P_to_RGB24(2, 2, kI420, rgb));
    EXPECT_EQ(MVX_S_OK, YUV420P_to_BGR24(2, 2, kI420, bgr));
    EXPECT_EQ(MVX_S_OK, YUV420P_to_RGB32(2, 2, kI420, rgba));
    EXPECT_EQ(MVX_S_OK, YUV420P_to_BGR32(2, 2, kI420, bgra));
    LUT_ICCIRYUV_R[index] = saved[0];
    LUT_ICCIRYUV_G[index] = saved[1];
    LUT_ICCIRYUV_B[index] = saved[2];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, std::memcmp(rgb + 3 * i, "\x12\x34\x56", 3));
        EXPECT_EQ(0, std::memcmp(bgr + 3 * i, "\x56\x34\x12", 3));
        EXPECT_EQ(0, std::memcmp(rgba + 4 * i, "\x12\x34\x56\x00", 4));
        EXPECT_EQ(0, std::memcmp(bgra + 4 * i, "\x56\x34\x12\x00", 4));
    }
}

TEST_F(MvxColorConvert, Frames420AgreeWithTheFormulaForEveryLumaAndChroma)
{
    // Every luma value with every value of one chroma plane (the other at a
    // few values): 4:2:0 frames of 2 x 2 blocks, each block one chroma pair
    // and four luma values, converted whole, against the formula's table,
    // in frames 512 and 530 pixels wide.
    std::vector<uint8_t> ys, us, vs;
    // The loops add 6 * 256 * 64 = 98304 groups of four luma values. Each group gets two chroma
    // pairs, with the running value once as U and once as V, so there are 196608 blocks.
    for (int other : {0, 16, 77, 128, 200, 255})
        for (int c = 0; c < 256; ++c)
            for (int y = 0; y < 256; y += 4) {
                ys.insert(ys.end(), {uint8_t(y), uint8_t(y + 1), uint8_t(y + 2), uint8_t(y + 3)});
                us.insert(us.end(), {uint8_t(c), uint8_t(other)});
                vs.insert(vs.end(), {uint8_t(other), uint8_t(c)});
            }
    for (int rowBlocks : {256, 265}) {
        // Rounds up so that the last, partly filled row of blocks fits. 196608 blocks make exactly
        // 768 rows of 256, but 742 rows of 265 with 22 blocks left over.
        const int rows = (int(us.size()) + rowBlocks - 1) / rowBlocks;
        const int width = 2 * rowBlocks, height = 2 * rows;
        // Filled with 128 so that the leftover blocks hold a known colour. The index table below
        // starts with the same Y, U and V, so those pixels compare equal without special handling.
        std::vector<uint8_t> frame(size_t(width) * height * 3 / 2, 128);
        // I420 keeps its planes one after another: width * height luma bytes, then a quarter as
        // many U bytes, then the same number of V bytes.
        uint8_t* pU = frame.data() + size_t(width) * height;
        uint8_t* pV = pU + size_t(width) * height / 4;
        std::vector<uint32_t> index(size_t(width) * height, 128 * 65536 + 128 * 256 + 128);
        for (size_t b = 0; b < us.size(); ++b) {
            const size_t bx = b % size_t(rowBlocks), by = b / size_t(rowBlocks);
            pU[by * size_t(rowBlocks) + bx] = us[b];
            pV[by * size_t(rowBlocks) + bx] = vs[b];
            // Two neighbouring blocks share one group of luma values, so the integer division must
            // come first: blocks 4 and 5 both give b / 2 * 4 = 8.
            const uint8_t* four = &ys[b / 2 * 4];
            for (int k = 0; k < 4; ++k) {
                // k / 2 selects the row inside the block and k % 2 the column. Block 257 in the
                // 512 wide frame has bx 1 and by 1, so its last pixel, k = 3, lands at 3 * 512 + 2
                // + 1 = 1539.
                const size_t at = (2 * by + size_t(k / 2)) * size_t(width) + 2 * bx + size_t(k % 2);
                frame[at] = four[k];
                index[at] = uint32_t(four[k]) * 65536 + uint32_t(us[b]) * 256 + vs[b];
            }
        }
        std::vector<uint8_t> bgr(size_t(width) * height * 3), bgra(size_t(width) * height * 4);
        ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR24(width, height, frame.data(), bgr.data()));
        ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR32(width, height, frame.data(), bgra.data()));
        size_t wrong = 0;
        for (size_t i = 0; i < index.size(); ++i) {
            const uint8_t want[3] = {LUT_ICCIRYUV_B[index[i]], LUT_ICCIRYUV_G[index[i]], LUT_ICCIRYUV_R[index[i]]};
            // The whole condition counts as 0 or 1, so a pixel adds at most one however many of
            // its bytes differ. A nonzero fourth byte in the 32-bit output is also an error.
            wrong += std::memcmp(&bgr[i * 3], want, 3) != 0 || std::memcmp(&bgra[i * 4], want, 3) != 0 ||
                     bgra[i * 4 + 3];
        }
        EXPECT_EQ(wrong, 0u) << width << " pixels wide";
    }
}

TEST_F(MvxColorConvert, ScalarHelpers)
{
    // limitx rounds halves upward and holds the result to 0..255. The 1e300 cases need the clamp
    // to come before the conversion to an integer, since converting a double that does not fit is
    // undefined.
    EXPECT_EQ(3, limitx(2.5));
    EXPECT_EQ(0, limitx(-0.5));
    EXPECT_EQ(255, limitx(254.5));
    EXPECT_EQ(254, limitx(254.49));
    EXPECT_EQ(0, limitx(-1e300));
    EXPECT_EQ(255, limitx(1e300));

    struct Gray
    {
        // With the usual weights 0.299, 0.587 and 0.114, full green comes to 149.685. The expected
        // 149 shows that the fraction is dropped, not rounded.
        uint8_t r, g, b, grey;
    } const kGrays[] = {{255, 0, 0, 76}, {0, 255, 0, 149}, {0, 0, 255, 29}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    for (const Gray& c : kGrays) {
        uint8_t grey = 7;
        RGB_to_GRAY(c.r, c.g, c.b, &grey);
        EXPECT_EQ(c.grey, grey) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }

    // The cube has six levels, 0 to 5, spaced 51 apart, and a value goes to the nearest. The first
    // border lies at 25.5, so 25 gives 0 and 26 gives 1; the last lies at 229.5, so 230 gives 5.
    EXPECT_EQ(0, CalculateColorCubeCell(0));
    EXPECT_EQ(0, CalculateColorCubeCell(25));
    EXPECT_EQ(1, CalculateColorCubeCell(26));
    EXPECT_EQ(1, CalculateColorCubeCell(76));
    EXPECT_EQ(5, CalculateColorCubeCell(230));
    EXPECT_EQ(5, CalculateColorCubeCell(255));

    EXPECT_EQ(0x123456u, _RGB(0x12, 0x34, 0x56));
    // Red has the top bits in both word layouts. The 16-bit one gives green six bits, 0x07E0, and
    // the 15-bit one five, 0x03E0, which moves red down by one bit.
    EXPECT_EQ(0xF81Fu, _RGB16(255, 0, 255));
    EXPECT_EQ(0x07E0u, _RGB16(0, 255, 0));
    EXPECT_EQ(0x7C1Fu, _RGB15(255, 0, 255));
    EXPECT_EQ(0x03E0u, _RGB15(0, 255, 0));

    // Black, white and a saturated red through the floating-point matrix.
    uint8_t r, g, b;
    YCbCr_to_RGB(16, 128, 128, &r, &g, &b);
    EXPECT_EQ(0, r + g + b);
    // This matrix subtracts 16 from luma without stretching the range, so white comes out as 235 -
    // 16 = 219. YUV_to_RGB turns the same input into 255, so the two functions are not
    // interchangeable.
    YCbCr_to_RGB(235, 128, 128, &r, &g, &b);
    EXPECT_EQ(219, r);
    EXPECT_EQ(219, g);
    EXPECT_EQ(219, b);
    YCbCr_to_RGB(81, 90, 240, &r, &g, &b);
    EXPECT_EQ(219, r); // 65 + 1.371 * 112 = 218.55
    EXPECT_EQ(0, g);
    EXPECT_EQ(0, b);

    // A missing out pointer leaves the others unwritten.
    r = g = b = 7;
    YCbCr_to_RGB(235, 128, 128, &r, &g, nullptr);
    YUV_to_RGB(235, 128, 128, nullptr, &g, &b);
    RGB_to_GRAY(255, 255, 255, nullptr);
    // The two colour calls each had one null pointer, and the 7s show that neither wrote through
    // its valid pointers.
    EXPECT_EQ(7 * 3, r + g + b);
}

// One pixel (R 0xF8, G 0x84, B 0x18) through every packed converter.
TEST_F(MvxColorConvert, PackedLayouts)
{
    const uint8_t kRgb[] = {0xF8, 0x84, 0x18};
    const uint8_t kBgr[] = {0x18, 0x84, 0xF8};
    struct Case
    {
        const char* name;
        // The converters share one signature (width, height, source, target), which lets a single
        // table drive all of them.
        MvxFrameConvertProc proc;
        const uint8_t* src;
        // Also sets the size of the output buffer, so it must list every byte of the pixel. The
        // 32-bit layouts here differ in where the zero byte goes: RGB32 has it first, before red,
        // and BGR32 has it last. 16-bit words are listed low byte first.
        std::vector<uint8_t> expected;
    } const kCases[] = {
        {"RGB24_to_RGB24", RGB24_to_RGB24, kRgb, {0xF8, 0x84, 0x18}},
        {"BGR24_to_BGR24", BGR24_to_BGR24, kBgr, {0x18, 0x84, 0xF8}},
        {"RGB24_to_BGR24", RGB24_to_BGR24, kRgb, {0x18, 0x84, 0xF8}},
        {"BGR24_to_RGB24", BGR24_to_RGB24, kBgr, {0xF8, 0x84, 0x18}},
        {"RGB24_to_RGB32", RGB24_to_RGB32, kRgb, {0, 0xF8, 0x84, 0x18}},
        {"BGR24_to_RGB32", BGR24_to_RGB32, kBgr, {0, 0xF8, 0x84, 0x18}},
        {"RGB24_to_BGR32", RGB24_to_BGR32, kRgb, {0x18, 0x84, 0xF8, 0}},
        {"BGR24_to_BGR32", BGR24_to_BGR32, kBgr, {0x18, 0x84, 0xF8, 0}},
        // R5=31 G6=33 B5=3: 11111 100001 00011 = 0xFC23
        {"RGB24_to_RGB16", RGB24_to_RGB16, kRgb, {0x23, 0xFC}},
        {"BGR24_to_RGB16", BGR24_to_RGB16, kBgr, {0x23, 0xFC}},
        // B5=3 G6=33 R5=31: 00011 100001 11111 = 0x1C3F
        {"RGB24_to_BGR16", RGB24_to_BGR16, kRgb, {0x3F, 0x1C}},
        {"BGR24_to_BGR16", BGR24_to_BGR16, kBgr, {0x3F, 0x1C}},
        // R5=31 G5=16 B5=3: 11111 10000 00011 = 0x7E03
        {"RGB24_to_RGB15", RGB24_to_RGB15, kRgb, {0x03, 0x7E}},
        {"BGR24_to_RGB15", BGR24_to_RGB15, kBgr, {0x03, 0x7E}},
        {"RGB24_to_BGR15", RGB24_to_BGR15, kRgb, {0x1F, 0x0E}},
        {"BGR24_to_BGR15", BGR24_to_BGR15, kBgr, {0x1F, 0x0E}},
        {"RGB32_to_RGB24", RGB32_to_RGB24, (const uint8_t*)"\x00\xF8\x84\x18", {0xF8, 0x84, 0x18}},
        {"RGB32_to_BGR24", RGB32_to_BGR24, (const uint8_t*)"\x00\xF8\x84\x18", {0x18, 0x84, 0xF8}},
        {"BGR32_to_BGR24", BGR32_to_BGR24, (const uint8_t*)"\x18\x84\xF8\x00", {0x18, 0x84, 0xF8}},
        // Words back to BGR24: the channels keep their top bits.
        {"BGR15_to_BGR24", BGR15_to_BGR24, (const uint8_t*)"\x03\x7E", {0xF8, 0x80, 0x18}},
        {"RGB15_to_BGR24", RGB15_to_BGR24, (const uint8_t*)"\x03\x7E", {0x18, 0x80, 0xF8}},
        {"BGR16_to_BGR24", BGR16_to_BGR24, (const uint8_t*)"\x23\xFC", {0xF8, 0x84, 0x18}},
        {"RGB16_to_BGR24", RGB16_to_BGR24, (const uint8_t*)"\x23\xFC", {0x18, 0x84, 0xF8}},
        {"YUV_to_RGB24", YUV_to_RGB24, (const uint8_t*)"\x51\x5A\xF0", {254, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The 0xEE fill makes a skipped byte visible, above all the zero padding byte, which a
        // zeroed buffer would hide.
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        ASSERT_EQ(MVX_S_OK, c.proc(1, 1, c.src, out.data()));
        EXPECT_EQ(c.expected, out);
    }
    // The X visual's layout goes a word a pixel: every pixel of a frame
    // keeps its own bytes, the last one too.
    std::vector<uint8_t> bgr(5 * 3 * 3), bgra(5 * 3 * 4, 0xEE), want;
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(i + 1);
    for (size_t i = 0; i < bgr.size(); i += 3)
        want.insert(want.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 0});
    ASSERT_EQ(MVX_S_OK, BGR24_to_BGR32(5, 3, bgr.data(), bgra.data()));
    EXPECT_EQ(want, bgra);
}

// Frames of several widths (for the BGR32 widening, wide enough for its
// vector steps and with rows that do not end on one): every pixel as the
// one-pixel rules have it, and every 4:2:0 layout the same colours.
TEST_F(MvxColorConvert, WideFramesMatchThePixelRules)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(20261218);
    for (int width : {2, 16, 38, 530}) {
        SCOPED_TRACE(width);
        const int height = 6;
        const size_t pixels = size_t(width) * height;
        std::vector<uint8_t> bgr(pixels * 3), bgra(pixels * 4, 0xEE), want;
        for (uint8_t& b : bgr)
            b = uint8_t(random());
        for (size_t i = 0; i < bgr.size(); i += 3)
            want.insert(want.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 0});
        ASSERT_EQ(MVX_S_OK, BGR24_to_BGR32(width, height, bgr.data(), bgra.data()));
        EXPECT_EQ(want, bgra);

        std::vector<uint8_t> frame(pixels * 3 / 2);
        for (uint8_t& b : frame)
            b = uint8_t(random());
        std::vector<uint8_t> viaBgr(pixels * 3), viaRgb(pixels * 3), viaBgra(pixels * 4, 0xEE),
            viaRgba(pixels * 4, 0xEE);
        ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR24(width, height, frame.data(), viaBgr.data()));
        ASSERT_EQ(MVX_S_OK, YUV420P_to_RGB24(width, height, frame.data(), viaRgb.data()));
        ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR32(width, height, frame.data(), viaBgra.data()));
        ASSERT_EQ(MVX_S_OK, YUV420P_to_RGB32(width, height, frame.data(), viaRgba.data()));
        // The four outputs are held against each other, not against the formula: BGR must be RGB
        // reversed, the 32-bit forms must carry the same three bytes, and their fourth byte must
        // be 0. A colour error common to all four would not show here.
        size_t wrong = 0;
        for (size_t i = 0; i < pixels; ++i)
            wrong += viaBgr[3 * i] != viaRgb[3 * i + 2] || viaBgr[3 * i + 1] != viaRgb[3 * i + 1] ||
                     viaBgr[3 * i + 2] != viaRgb[3 * i] || std::memcmp(&viaBgr[3 * i], &viaBgra[4 * i], 3) != 0 ||
                     std::memcmp(&viaRgb[3 * i], &viaRgba[4 * i], 3) != 0 || viaBgra[4 * i + 3] ||
                     viaRgba[4 * i + 3];
        EXPECT_EQ(0u, wrong);
    }
}

// A 2x2 I420 frame of one colour (Y 81, U 90, V 240: red 254,0,0) in every
// 4:2:0 target layout, and the packed 4:2:2 members on a pair of that colour.
TEST_F(MvxColorConvert, Yuv420AndYuv422Layouts)
{
    const uint8_t kI420[] = {81, 81, 81, 81, 90, 240};
    struct Case
    {
        const char* name;
        MvxFrameConvertProc proc;
        // The byte order is that of the 4:2:0 family and differs from the packed converters of the
        // same suffix. YUV420P_to_RGB32 puts its zero byte last, where RGB24_to_RGB32 puts it
        // first. YUV420P_to_RGB16 keeps red in the low bits (0x001F), where RGB24_to_RGB16 keeps
        // it in the high ones.
        std::vector<uint8_t> pixel; // repeated for the four pixels
    } const kCases[] = {
        {"YUV420P_to_RGB24", YUV420P_to_RGB24, {254, 0, 0}},
        {"YUV420P_to_BGR24", YUV420P_to_BGR24, {0, 0, 254}},
        {"YUV420P_to_RGB32", YUV420P_to_RGB32, {254, 0, 0, 0}},
        {"YUV420P_to_BGR32", YUV420P_to_BGR32, {0, 0, 254, 0}},
        {"YUV420P_to_RGB16", YUV420P_to_RGB16, {0x1F, 0x00}},
        {"YUV420P_to_BGR16", YUV420P_to_BGR16, {0x00, 0xF8}},
        {"YUV420P_to_RGB15", YUV420P_to_RGB15, {0x1F, 0x00}},
        {"YUV420P_to_BGR15", YUV420P_to_BGR15, {0x00, 0x7C}},
        {"YUV420P_to_YUV", YUV420P_to_YUV, {81, 90, 240}},
        {"YUV420P_to_GREY", YUV420P_to_GREY, {81}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> expected;
        for (int i = 0; i < 4; ++i)
            expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
        std::vector<uint8_t> out(expected.size(), 0xEE);
        ASSERT_EQ(MVX_S_OK, c.proc(2, 2, kI420, out.data()));
        EXPECT_EQ(expected, out);
    }

    // The bytes run Y, U, Y, V, and both pixels share the chroma 90, 240. The second has luma 16,
    // which adds nothing, so its red is (91881 * 128 + 32768) >> 16 = 179.
    const uint8_t kPair[] = {81, 90, 16, 240};
    std::vector<uint8_t> out(6);
    ASSERT_EQ(MVX_S_OK, YUV422P_to_RGB24(2, 1, kPair, out.data()));
    EXPECT_EQ((std::vector<uint8_t>{254, 0, 0, 179, 0, 0}), out);
    ASSERT_EQ(MVX_S_OK, YUV422P_to_BGR24(2, 1, kPair, out.data()));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 254, 0, 0, 179}), out);
    ASSERT_EQ(MVX_S_OK, YUV422P_to_YUV(2, 1, kPair, out.data()));
    EXPECT_EQ((std::vector<uint8_t>{81, 90, 240, 16, 90, 240}), out);
}

// Planar and packed YUV outputs on a 4x2 frame whose chroma differs per block.
TEST_F(MvxColorConvert, YuvRepacking)
{
    // Y 1..8, U 20 21, V 30 31.
    const uint8_t kI420[] = {1, 2, 3, 4, 5, 6, 7, 8, 20, 21, 30, 31};
    std::vector<uint8_t> out(12);
    ASSERT_EQ(MVX_S_OK, YUV420P_to_I420(4, 2, kI420, out.data()));
    EXPECT_EQ(std::vector<uint8_t>(kI420, kI420 + 12), out);
    ASSERT_EQ(MVX_S_OK, YUV420P_to_YV12(4, 2, kI420, out.data()));
    // YV12 is I420 with the chroma planes exchanged: 30 31 now stand before 20 21.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 30, 31, 20, 21}), out);

    std::vector<uint8_t> packed(16);
    ASSERT_EQ(MVX_S_OK, YUV420P_to_YUY2(4, 2, kI420, packed.data()));
    // Both output rows carry the same chroma, 20 30 21 31, because 4:2:0 has one chroma row for
    // two luma rows, while the packed 4:2:2 forms need chroma on each row.
    EXPECT_EQ((std::vector<uint8_t>{1, 20, 2, 30, 3, 21, 4, 31, 5, 20, 6, 30, 7, 21, 8, 31}), packed);
    ASSERT_EQ(MVX_S_OK, YUV420P_to_UYVY(4, 2, kI420, packed.data()));
    EXPECT_EQ((std::vector<uint8_t>{20, 1, 30, 2, 21, 3, 31, 4, 20, 5, 30, 6, 21, 7, 31, 8}), packed);
}

// BGR24 to YUV: the studio-range vectors of black, white and the primaries,
// and a round trip through the engine's own YUV formula within 3 steps.
TEST_F(MvxColorConvert, BgrToYuv)
{
    struct Case
    {
        uint8_t b, g, r, y, u, v;
    } const kCases[] = {
        {0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {0, 0, 255, 82, 90, 240},
        {0, 255, 0, 144, 54, 34}, {255, 0, 0, 41, 240, 110},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        std::vector<uint8_t> bgr;
        // Four equal pixels keep the chroma independent of how a converter combines the pixels of
        // a block, so the vectors test the colour formula alone.
        for (int i = 0; i < 4; ++i)
            bgr.insert(bgr.end(), {c.b, c.g, c.r});
        // For 2 x 2 pixels the planar forms take 4 luma and 2 chroma bytes, 6 in all; the packed
        // forms take 2 bytes a pixel, 8 in all.
        std::vector<uint8_t> planar(6), yv12(6), yuy2(8), uyvy(8);
        ASSERT_EQ(MVX_S_OK, BGR24_to_I420(2, 2, bgr.data(), planar.data()));
        EXPECT_EQ((std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.u, c.v}), planar);
        ASSERT_EQ(MVX_S_OK, BGR24_to_YV12(2, 2, bgr.data(), yv12.data()));
        EXPECT_EQ((std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.v, c.u}), yv12);
        ASSERT_EQ(MVX_S_OK, BGR24_to_YUY2(2, 2, bgr.data(), yuy2.data()));
        EXPECT_EQ((std::vector<uint8_t>{c.y, c.u, c.y, c.v, c.y, c.u, c.y, c.v}), yuy2);
        ASSERT_EQ(MVX_S_OK, BGR24_to_UYVY(2, 2, bgr.data(), uyvy.data()));
        EXPECT_EQ((std::vector<uint8_t>{c.u, c.y, c.v, c.y, c.u, c.y, c.v, c.y}), uyvy);

        std::vector<uint8_t> back(12);
        ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR24(2, 2, planar.data(), back.data()));
        // Rounding in both directions makes an exact return impossible. Pure red becomes 82, 90,
        // 240 and comes back as B 1, G 0, R 255.
        for (size_t i = 0; i < 12; ++i)
            EXPECT_NEAR(bgr[i], back[i], 3) << i;
    }
}

// The reference: the same integer formula written independently in Python
// (its // floors, so truncation toward zero is spelled out).
constexpr const char kPythonReference[] = R"PY(
import sys
w, h = int(sys.argv[2]), int(sys.argv[3])
data = open(sys.argv[1], 'rb').read()
def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def clamp(x):
    return 0 if x < 0 else 255 if x > 255 else x
out = bytearray()
for row in range(h):
    for col in range(w):
        Y = data[row * w + col]
        ci = (row // 2) * (w // 2) + col // 2
        U = data[w * h + ci]
        V = data[w * h + w * h // 4 + ci]
        y = tdiv((Y - 16) * 256, 219) * 65536
        u = tdiv((U - 128) * 256, 224)
        v = tdiv((V - 128) * 256, 224)
        r = clamp((y + 91881 * v + 32768) >> 16)
        g = clamp((y - 22544 * u - 46792 * v + 32768) >> 16)
        b = clamp((y + 116129 * u + 32768) >> 16)
        out += bytes((b, g, r))
sys.stdout.buffer.write(out)
)PY";

// Writes the script and the frame into a temporary folder, runs python3 on them and collects the
// BGR bytes from its standard output. A failure to run the script is not reported here: the result
// is then empty or short, and the caller has to check its size.
std::vector<uint8_t> RunPythonReference(const std::vector<uint8_t>& frame, int width, int height)
{
    const CTestTempFolder folder("mvxcc");
    const std::string script = folder.Path() + "/ref.py";
    const std::string input = folder.Path() + "/frame.i420";
    FILE* f = fopen(script.c_str(), "wb");
    // The size less one leaves the string's terminating zero out of the script file.
    fwrite(kPythonReference, 1, sizeof(kPythonReference) - 1, f);
    fclose(f);
    f = fopen(input.c_str(), "wb");
    fwrite(frame.data(), 1, frame.size(), f);
    fclose(f);

    const std::string command =
        "python3 " + script + " " + input + " " + std::to_string(width) + " " + std::to_string(height);
    std::vector<uint8_t> result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        uint8_t buffer[4096];
        size_t n;
        // The output arrives in pieces that must be joined: the caller's 48 x 32 frame gives 4608
        // bytes, more than one buffer holds. A count of 0 ends the loop.
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            result.insert(result.end(), buffer, buffer + n);
        pclose(pipe);
    }
    unlink(script.c_str());
    unlink(input.c_str());
    return result;
}

TEST_F(MvxColorConvert, RandomI420MatchesPythonReference)
{
    const int width = 48, height = 32;
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2);
    std::mt19937 random(20261216);
    for (uint8_t& b : frame)
        b = uint8_t(random());

    const std::vector<uint8_t> expected = RunPythonReference(frame, width, height);
    // Must stop the test here: without python3 the vector is empty, and the output buffer sized
    // from it below would be too small for the conversion.
    ASSERT_EQ(size_t(width) * height * 3, expected.size()) << "python3 is needed for this test";
    std::vector<uint8_t> out(expected.size());
    ASSERT_EQ(MVX_S_OK, YUV420P_to_BGR24(width, height, frame.data(), out.data()));
    EXPECT_EQ(expected, out);
}

TEST_F(MvxColorConvert, ScaleImage)
{
    // Two pixels per row: (10,20,30) (50,61,90); second row (100,100,100) (0,0,0).
    const uint8_t kSrc[] = {10, 20, 30, 50, 61, 90, 100, 100, 100, 0, 0, 0};
    std::vector<uint8_t> same(12);
    // The return value tells the paths apart: 1 when the sizes are equal and the image is copied
    // as it is, 0 when it was scaled.
    EXPECT_EQ(1, ScaleImage(2, 2, kSrc, 2, 2, same.data()));
    EXPECT_EQ(std::vector<uint8_t>(kSrc, kSrc + 12), same);

    std::vector<uint8_t> big(4 * 4 * 3);
    EXPECT_EQ(0, ScaleImage(2, 2, kSrc, 4, 4, big.data()));
    // Doubling the width puts each second pixel halfway between two source pixels: (10 + 50) / 2 =
    // 30, (20 + 61) / 2 = 40 with the half dropped, (30 + 90) / 2 = 60. The last pixel has no
    // right neighbour and repeats the edge.
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 30, 40, 60, 50, 61, 90, 50, 61, 90}),
              std::vector<uint8_t>(big.begin(), big.begin() + 12));
    // Row 0 already stored the second source line, which row 1 then blends
    // with itself.
    EXPECT_EQ((std::vector<uint8_t>{100, 100, 100}), std::vector<uint8_t>(big.begin() + 12, big.begin() + 15));

    // A one-row source scales without reading a second row.
    std::vector<uint8_t> wide(4 * 2 * 3);
    EXPECT_EQ(0, ScaleImage(2, 1, kSrc, 4, 2, wide.data()));
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 30, 40, 60}), std::vector<uint8_t>(wide.begin(), wide.begin() + 6));

    struct Bad
    {
        const char* name;
        int sw, sh, dw, dh;
    } const kBad[] = {{"zero target width", 2, 2, 0, 2},   {"zero target height", 2, 2, 2, 0},
                      {"negative source", -2, 2, 2, 2},    {"zero source", 0, 0, 2, 2},
                      {"oversize target", 2, 2, 100000, 2}};
    for (const Bad& c : kBad) {
        SCOPED_TRACE(c.name);
        // The buffer holds just 12 bytes, while the oversize case would need 100000 * 2 * 3 =
        // 600000, so the sizes have to be refused before the first write.
        std::vector<uint8_t> out(12, 0xEE);
        EXPECT_EQ(MVX_E_INVALIDARG, ScaleImage(c.sw, c.sh, kSrc, c.dw, c.dh, out.data()));
        EXPECT_EQ(std::vector<uint8_t>(12, 0xEE), out);
    }
    EXPECT_EQ(MVX_E_INVALIDARG, ScaleImage(2, 2, nullptr, 2, 2, same.data()));
}

TEST_F(MvxColorConvert, RotationFlipsRows)
{
    // One pixel a row and three rows: the flip is done in place, the outer rows change places and
    // the middle one of an odd height stays.
    uint8_t image[] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    ASSERT_EQ(MVX_S_OK, Rotation(1, 3, image));
    EXPECT_EQ((std::vector<uint8_t>{3, 3, 3, 2, 2, 2, 1, 1, 1}), std::vector<uint8_t>(image, image + 9));
    EXPECT_EQ(MVX_E_INVALIDARG, Rotation(0, 3, image));
    EXPECT_EQ(MVX_E_INVALIDARG, Rotation(1, 3, nullptr));
}

// Odd, zero, negative and oversize frames and null buffers are refused with
// the target untouched.
TEST_F(MvxColorConvert, BadFramesAreRefused)
{
    // 64 bytes are far too few for the oversize cases, so a converter must check its arguments
    // before it touches either buffer.
    std::vector<uint8_t> src(64, 128), dst(64, 0xEE);
    struct Case
    {
        const char* name;
        MvxFrameConvertProc proc;
        // Even sides are required where chroma is subsampled: both sides for 4:2:0, the width for
        // 4:2:2, which takes a height of 1 elsewhere in this suite. The size limit applies to a
        // single side, so a frame 2 pixels wide is refused once its height passes
        // kMvxMaxFrameSide.
        int width, height;
        bool nullSrc;
    } const kCases[] = {
        {"odd width 4:2:0", YUV420P_to_BGR24, 3, 2, false},
        {"odd height 4:2:0", YUV420P_to_RGB32, 2, 3, false},
        {"odd width 4:2:2", YUV422P_to_RGB24, 3, 1, false},
        {"odd width to YV12", YUV420P_to_YV12, 3, 2, false},
        {"odd BGR to I420", BGR24_to_I420, 1, 1, false},
        {"zero width", YUV420P_to_BGR24, 0, 2, false},
        {"zero height", RGB24_to_RGB32, 2, 0, false},
        {"negative size", BGR24_to_BGR24, -4, -4, false},
        {"oversize", YUV420P_to_BGR24, 1 << 20, 2, false},
        {"oversize packed", RGB24_to_BGR24, 2, kMvxMaxFrameSide + 1, false},
        {"null source", YUV420P_to_BGR24, 2, 2, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MVX_E_INVALIDARG, c.proc(c.width, c.height, c.nullSrc ? nullptr : src.data(), dst.data()));
        EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), dst);
    }
    EXPECT_EQ(MVX_E_INVALIDARG, YUV420P_to_BGR24(2, 2, src.data(), nullptr));
}

} // namespace
