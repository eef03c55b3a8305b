// Picture operations: the filtered scaler against a Python model of its
// formulas, tone tables, colour conversions and gradients, and the geometry
// of working images, whose right-angle turns match Pillow's transpose.
#include "docshare/common/image/PDColorSpace.h"
#include "docshare/common/image/PDImageGeom.h"
#include "docshare/common/image/PDImageScale.h"
#include "imaging/PDImageTone.h"

#include "docshare/common/tests/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace imagetest;

namespace {

size_t Stride24(int w)
{
    return (size_t(24) * w + 31) / 32 * 4;
}

std::vector<uint8_t> Noise24(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(Stride24(w) * h);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// --- Filtered scaling ---

TEST(FilteredScale, TriangleAndMitchellEqualThePythonModel)
{
    struct Case {
        const char* name;
        int w, h, nw, nh, quality;
    } const kCases[] = {
        {"triangle, rows shrink", 37, 23, 61, 17, 1},
        {"triangle, columns shrink", 37, 23, 13, 29, 1},
        {"triangle, twelve times wider", 37, 23, 450, 23, 1},
        {"mitchell, rows shrink", 37, 23, 61, 17, 2},
        {"mitchell, both shrink", 37, 23, 11, 7, 2},
        {"mitchell, both grow", 17, 9, 40, 31, 2},
        {"box", 17, 9, 40, 5, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> src = Noise24(c.w, c.h, unsigned(c.nw));
        const std::string in = Scratch("scale.in"), out = Scratch("scale.out");
        ASSERT_TRUE(OXTestWriteFile(in, src.data(), src.size()));
        std::string msg;
        ASSERT_EQ(0, Python("scale " + in + " " + std::to_string(c.w) + " " + std::to_string(c.h) + " " +
                                std::to_string(c.nw) + " " + std::to_string(c.nh) + " " + std::to_string(c.quality) +
                                " " + out,
                            &msg))
            << msg;
        int bits = 0;
        ScaleColorRGB* table = nullptr;
        uint8_t* rows = nullptr;
        ASSERT_EQ(0, SizeImage(c.w, c.h, 24, nullptr, src.data(), c.nw, c.nh, c.quality, &bits, &table, &rows));
        EXPECT_EQ(24, bits);
        EXPECT_EQ(nullptr, table);
        const std::vector<uint8_t> model = Bytes(out);
        ASSERT_EQ(Stride24(c.nw) * c.nh, model.size());
        for (int y = 0; y < c.nh; ++y)
            ASSERT_EQ(0, memcmp(model.data() + Stride24(c.nw) * y, rows + Stride24(c.nw) * y, size_t(c.nw) * 3))
                << "row " << y;
        free(rows);
    }
}

TEST(FilteredScale, PlainCases)
{
    // Same size: an unchanged copy.
    const std::vector<uint8_t> src = Noise24(9, 5, 7);
    int bits = 0;
    ScaleColorRGB* table = nullptr;
    uint8_t* rows = nullptr;
    ASSERT_EQ(0, SizeImage(9, 5, 24, nullptr, src.data(), 9, 5, 2, &bits, &table, &rows));
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(0, memcmp(rows + Stride24(9) * y, src.data() + Stride24(9) * y, 27));
    free(rows);
    // Box enlargement by 2 repeats every pixel twice.
    ASSERT_EQ(0, SizeImage(9, 5, 24, nullptr, src.data(), 18, 10, 0, &bits, &table, &rows));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_EQ(0, memcmp(rows + Stride24(18) * y + x * 3, src.data() + Stride24(9) * (y / 2) + (x / 2) * 3, 3));
    free(rows);
    // A uniform colour stays exact through every filter and size.
    std::vector<uint8_t> flat(Stride24(13) * 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x) {
            uint8_t* p = &flat[Stride24(13) * y + size_t(x) * 3];
            p[0] = 17, p[1] = 200, p[2] = 99;
        }
    for (int q : {0, 1, 2})
        for (int nw : {3, 13, 40})
            for (int nh : {2, 11, 150}) {
                ASSERT_EQ(0, SizeImage(13, 11, 24, nullptr, flat.data(), nw, nh, q, &bits, &table, &rows));
                for (int y = 0; y < nh; ++y)
                    for (int x = 0; x < nw; ++x) {
                        const uint8_t* p = rows + Stride24(nw) * y + x * 3;
                        ASSERT_TRUE(p[0] == 17 && p[1] == 200 && p[2] == 99) << q << " " << nw << "x" << nh;
                    }
                free(rows);
            }
}

TEST(FilteredScale, DibRoads)
{
    // An 8-bit DIB; quality 7 is the Triangle filter, like quality 1.
    std::vector<uint8_t> block(40 + 1024 + 8 * 4);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(block.data());
    bmi->bmiHeader = {40, 8, 4, 1, 8, 0, 32, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i)
        bmi->bmiColors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    uint8_t* bits = block.data() + 40 + 1024;
    for (int i = 0; i < 32; ++i)
        bits[i] = uint8_t(i * 8);
    BITMAPINFO *a = nullptr, *b = nullptr;
    uint8_t *ra = nullptr, *rb = nullptr;
    ASSERT_EQ(0, SizeDIB(bmi, bits, 13, 7, 7, &a, &ra));
    ASSERT_EQ(0, SizeDIB(bmi, bits, 13, 7, 1, &b, &rb));
    EXPECT_EQ(0, memcmp(ra, rb, a->bmiHeader.biSizeImage));
    EXPECT_EQ(40u, a->bmiHeader.biSize);
    EXPECT_EQ(13, a->bmiHeader.biWidth);
    EXPECT_EQ(7, a->bmiHeader.biHeight);
    EXPECT_EQ(24, a->bmiHeader.biBitCount);
    EXPECT_EQ(2925, a->bmiHeader.biXPelsPerMeter);
    EXPECT_EQ(Stride24(13) * 7, a->bmiHeader.biSizeImage);
    free(a);
    free(b);
    free(ra);
    free(rb);
    // ScaleDIB by factors: 8 x 1.5 + 0.5 = 12, 4 x 0.6 + 0.5 = 2.
    ASSERT_EQ(0, ScaleDIB(bmi, bits, 1.5, 0.6, 2, &a, &ra));
    EXPECT_EQ(12, a->bmiHeader.biWidth);
    EXPECT_EQ(2, a->bmiHeader.biHeight);
    free(a);
    free(ra);
    // 2 bits per pixel is no DIB depth of the readers; top-down is refused.
    bmi->bmiHeader.biBitCount = 2;
    EXPECT_EQ(nullptr, ReadImageFromDIB(bmi, bits));
    EXPECT_EQ(2, SizeDIB(bmi, bits, 4, 4, 0, &a, &ra));
    bmi->bmiHeader.biBitCount = 8;
    bmi->bmiHeader.biHeight = -4;
    EXPECT_EQ(2, SizeDIB(bmi, bits, 4, 4, 0, &a, &ra));
    EXPECT_EQ(2, SizeImage(8, 4, 8, nullptr, bits, 4, 4, 0, nullptr, nullptr, &ra)) << "8 bits need a table";
}

// A factor that leaves a side below one pixel is refused, and the size it
// gives is still reported; the bitmap-handle calls do nothing.
TEST(FilteredScale, RefusedFactorsReportTheirSize)
{
    const std::vector<uint8_t> flat(size_t(Stride24(10)) * 10, 0x40);
    struct Case {
        const char* name;
        double fX, fY;
        int nWidth, nHeight;
    } const kCases[] = {
        {"both below one pixel", 0.01, 0.01, 0, 0},
        {"the height alone", 1.0, 0.01, 10, 0},
        {"a negative factor", -2.0, 1.0, -19, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int w = 77, h = 77, bits = 0;
        ScaleColorRGB* table = nullptr;
        uint8_t* rows = nullptr;
        EXPECT_EQ(2, ScaleImage(10, 10, 24, nullptr, flat.data(), c.fX, c.fY, 0, &w, &h, &bits, &table, &rows));
        EXPECT_EQ(c.nWidth, w);
        EXPECT_EQ(c.nHeight, h);
        EXPECT_EQ(nullptr, rows);
    }
    EXPECT_EQ(0, ScaleBitmap(1, 5, 5));
    EXPECT_EQ(0, SizeBitmap(1, 5, 5));
}

// An image whose rows would take 2 GiB or more is not made; a DIB whose
// header uses two palette entries reads its other indexes as black and no
// entry past the two (the header block holds just those).
TEST(FilteredScale, ImageBoundsAndShortPalettes)
{
    EXPECT_EQ(nullptr, CloneImage(nullptr, 30000, 30000)) << "2.7 GB of rows";
    // A picture without columns or rows has no pixels to take taps from.
    uint8_t pixel[3] = {1, 2, 3};
    Image noColumns = {0, 1, pixel, 4, 0}, noRows = {1, 0, pixel, 4, 0};
    EXPECT_EQ(nullptr, ZoomImageCore(&noColumns, 4, 4, 1));
    EXPECT_EQ(nullptr, ZoomImageCore(&noRows, 4, 4, 1));
    EXPECT_EQ(nullptr, ZoomImageCore(nullptr, 4, 4, 1));
    const size_t n = 40 + 2 * 4 + 4;
    auto* block = static_cast<uint8_t*>(malloc(n));
    ASSERT_NE(nullptr, block);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(block);
    bmi->bmiHeader = {40, 4, 1, 1, 8, 0, 4, 0, 0, 2, 0};
    bmi->bmiColors[0] = {10, 20, 30, 0};
    bmi->bmiColors[1] = {40, 50, 60, 0};
    uint8_t* bits = block + 48;
    const uint8_t kIndexes[4] = {0, 1, 2, 255};
    memcpy(bits, kIndexes, 4);
    Image* image = ReadImageFromDIB(bmi, bits);
    ASSERT_NE(nullptr, image);
    const std::vector<uint8_t> expected = {10, 20, 30, 40, 50, 60, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, std::vector<uint8_t>(image->pixels, image->pixels + 12));
    DestroyImage(&image);
    free(block);
}

// A column of 2^24 + 2 rows shrunk to one needs a run of as many taps, past
// the bound of the taps' scratch: the pass is refused before any tap is
// made, where an unbounded scratch would grow with the factor. The source
// rows are never read, so they stay as the heap gave them.
TEST(FilteredScale, TapRunsPastTheBoundRefuseThePass)
{
    Image* tall = CloneImage(nullptr, 1, (1u << 24) + 2);
    ASSERT_NE(nullptr, tall);
    EXPECT_EQ(nullptr, ZoomImageCore(tall, 1, 1, 0));
    DestroyImage(&tall);
}

// A filter whose weights overshoot (2.5 and -1.5 on two pixels) makes sums
// past either end of the range table: they are held at its ends, read as
// white and black, and nothing outside the table's 768 bytes is read.
TEST(FilteredScale, OvershootingSumsStayWithinTheRangeTable)
{
    std::vector<uint8_t> range(768, 255);
    std::fill(range.begin(), range.begin() + 256, 0);
    for (int i = 0; i < 256; ++i)
        range[256 + i] = uint8_t(i);
    const ScaleFilterFunction overshoot = [](double x) { return x < 0.5 ? 2.5 : -1.5; };
    struct Case {
        const char* name;
        uint8_t first, second;
        uint8_t expected;
    } const kCases[] = {
        {"2.5 x 255, past the top", 255, 0, 255},
        {"-1.5 x 255, below the bottom", 0, 255, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Image* source = CloneImage(nullptr, 2, 1);
        Image* destination = CloneImage(nullptr, 2, 1);
        ASSERT_NE(nullptr, source);
        ASSERT_NE(nullptr, destination);
        memset(source->pixels, c.first, 3);
        memset(source->pixels + 3, c.second, 3);
        ContributionInfo taps[8];
        EXPECT_TRUE(HorizontalFilter(source, destination, 1.0, overshoot, taps, range.data(), 1.0));
        EXPECT_EQ(std::vector<uint8_t>(3, c.expected),
                  std::vector<uint8_t>(destination->pixels, destination->pixels + 3));
        DestroyImage(&source);
        DestroyImage(&destination);
    }
}

// 24-bit rows are read as the block stands, the rows' padding bytes with
// them (a one-pixel row has one byte of padding).
TEST(FilteredScale, TwentyFourBitRowsKeepTheirPadding)
{
    const uint8_t kRows[] = {1, 2, 3, 0xAB, 4, 5, 6, 0xAB};
    Image* image = ReadImage(1, 2, 24, nullptr, kRows);
    ASSERT_NE(nullptr, image);
    ASSERT_EQ(sizeof(kRows), image->packets);
    EXPECT_EQ(0, memcmp(kRows, image->pixels, sizeof(kRows)));
    DestroyImage(&image);
}

// --- Tone ---

struct ToneImage {
    std::vector<uint8_t> bytes;
    tagPDImage image;
    explicit ToneImage(std::vector<uint8_t> pixels)
    {
        const uint32_t w = uint32_t(pixels.size() / 3);
        bytes.assign(Stride24(int(w)), 0xEE);
        std::copy(pixels.begin(), pixels.end(), bytes.begin());
        image = {w, 1, bytes.data(), uint32_t(bytes.size()), uint32_t(bytes.size())};
    }
};

TEST(Tone, Tables)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> in, out;
        int8_t (*op)(tagPDImage*, float, uint32_t*);
        float degree;
    } const kCases[] = {
        {"brightness 0.005", {0, 10, 255}, {0, 10, 255}, AdjustImageBrightless, 0.005f},
        {"brightness 0.5", {0, 10, 255}, {254, 255, 255}, AdjustImageBrightless, 0.5f},
        {"brightness 0.8", {0, 10, 255}, {254, 255, 255}, AdjustImageBrightless, 0.8f},
        {"brightness -0.5", {254, 255, 0}, {0, 1, 0}, AdjustImageBrightless, -0.5f},
        {"contrast 0.2", {50, 51, 204, 205, 0, 0}, {0, 1, 254, 255, 0, 0}, AdjustImageContrast, 0.2f},
        {"contrast -0.2", {0, 127, 255}, {51, 128, 205}, AdjustImageContrast, -0.2f},
        {"decrease -0.5", {0, 77, 255}, {128, 128, 128}, DecreaseImageContrast, -0.5f},
        {"increase 0.5", {0, 127, 128}, {0, 0, 255}, IncreaseImageContrast, 0.5f},
        {"anim 1.0", {0, 100, 255}, {1, 101, 255}, AdjustAnimImageContrast, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ToneImage t(c.in);
        EXPECT_EQ(1, c.op(&t.image, c.degree, nullptr));
        EXPECT_EQ(c.out, std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + long(c.out.size())));
        for (size_t i = c.in.size(); i < t.bytes.size(); ++i)
            EXPECT_EQ(0xEE, t.bytes[i]) << "filler byte " << i;
    }
    EXPECT_EQ(-3, IncreaseImageContrast(nullptr, -0.2f, nullptr));
    EXPECT_EQ(-3, DecreaseImageContrast(nullptr, 0.2f, nullptr));
    EXPECT_EQ(-3, AdjustImageBrightless(nullptr, 0.3f, nullptr));
    EXPECT_EQ(0, AdjustImageContrast(nullptr, NAN, nullptr));
}

// A degree below 0.01 changes nothing: 0.01f (0.0099999998 in a float)
// counts as none, 0.02f as a change; the combined call with no brightness
// change is the contrast change alone.
TEST(Tone, DegreesBelowOneHundredthAreNone)
{
    const std::vector<uint8_t> kIn = {0, 10, 100, 200, 255, 128};
    struct Case {
        const char* name;
        float fBrightness, fContrast;
        bool bChanges;
    } const kCases[] = {
        {"brightness 0.01", 0.01f, 0, false},
        {"brightness -0.01", -0.01f, 0, false},
        {"contrast 0.01", 0, 0.01f, false},
        {"brightness 0.02", 0.02f, 0, true},
        {"contrast 0.02", 0, 0.02f, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ToneImage t(kIn);
        ToneImage both(kIn);
        EXPECT_EQ(1, c.fContrast == 0 ? AdjustImageBrightless(&t.image, c.fBrightness, nullptr)
                                      : AdjustImageContrast(&t.image, c.fContrast, nullptr));
        EXPECT_EQ(1, AdjustImageBrightlessAndContrast(&both.image, c.fBrightness, c.fContrast, nullptr));
        const std::vector<uint8_t> out(t.bytes.begin(), t.bytes.begin() + long(kIn.size()));
        EXPECT_EQ(c.bChanges, out != kIn);
        EXPECT_EQ(t.bytes, both.bytes);
    }
    ToneImage contrast(kIn), both(kIn);
    EXPECT_EQ(1, AdjustImageContrast(&contrast.image, 0.5f, nullptr));
    EXPECT_EQ(1, AdjustImageBrightlessAndContrast(&both.image, 0.01f, 0.5f, nullptr));
    EXPECT_NE(kIn, std::vector<uint8_t>(both.bytes.begin(), both.bytes.begin() + long(kIn.size())));
    EXPECT_EQ(contrast.bytes, both.bytes);
}

// Pictures with nothing in common blend into an empty picture.
TEST(Tone, NothingInCommonBlendsToAnEmptyPicture)
{
    ToneImage fore({1, 2, 3});
    tagPDImage none = {0, 1, fore.bytes.data(), 0, 0};
    tagPDImage* out = nullptr;
    EXPECT_EQ(1, AdjustImageTransparency(&fore.image, &none, &out, 0.5f));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0u, out->nWidth);
    EXPECT_EQ(1u, out->nHeight);
    EXPECT_EQ(0u, out->nSizeImage);
    PDFreeImage(out);
}

TEST(Tone, GreyBlackWhiteAndKeys)
{
    ToneImage t({255, 255, 255, 255, 0, 0});
    uint32_t key = 0xFF0000;  // pure blue
    EXPECT_EQ(1, ConvertImageToGrayScale(&t.image, &key));
    EXPECT_EQ((std::vector<uint8_t>{253, 253, 253, 27, 27, 27}), std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + 6));
    EXPECT_EQ(0x1B1B1Bu, key);
    ToneImage bw({128, 128, 128, 129, 129, 129});
    EXPECT_EQ(1, ConvertImageToBlackWhite(&bw.image, nullptr));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255, 255, 255}), std::vector<uint8_t>(bw.bytes.begin(), bw.bytes.begin() + 6));
    ToneImage same({1, 2, 3});
    EXPECT_EQ(1, ChangeImageToColorType(&same.image, 5, nullptr));
    EXPECT_EQ(1, same.bytes[0]);
    EXPECT_EQ(-3, ChangeImageToColorType(nullptr, 2, nullptr));
    // Washout and the brightness key.
    ToneImage wash({0, 128, 255});
    uint32_t k2 = 0x000000;
    EXPECT_EQ(1, ConvertImageToWaterMask(&wash.image, &k2));
    EXPECT_GT(wash.bytes[0], 100);
    EXPECT_EQ(wash.bytes[0], k2 & 0xFF);
}

TEST(Tone, Blends)
{
    tagPDImage* fore = PDCreateImage(3, 2);
    tagPDImage* back = PDCreateImage(2, 3);
    memset(fore->pBits, 200, fore->nSizeImage);
    memset(back->pBits, 100, back->nSizeImage);
    tagPDImage* out = nullptr;
    ASSERT_EQ(1, AdjustImageTransparency(fore, back, &out, 0.5f));
    EXPECT_EQ(2u, out->nWidth);
    EXPECT_EQ(2u, out->nHeight);
    EXPECT_EQ(150, out->pBits[0]);
    EXPECT_EQ(-3, AdjustImageTransparency(fore, back, &out, 0.5f)) << "out must be null";
    EXPECT_EQ(-3, AdjustTransparency(fore, back, 1.5f));
    EXPECT_EQ(1, AdjustTransparency(fore, back, 1.0f));
    EXPECT_EQ(100, back->pBits[back->nLineBytes * 2]);
    // 0.0 copies the foreground over the common area, aligned at the last rows.
    EXPECT_EQ(1, AdjustTransparency(fore, back, 0.0f));
    EXPECT_EQ(100, back->pBits[0]);
    EXPECT_EQ(200, back->pBits[back->nLineBytes * 2]);
    tagPDImage* tinted = nullptr;
    ASSERT_EQ(1, AdjustColorTransparency(0x0000FF, back, &tinted, 0.0f));
    EXPECT_EQ(0, tinted->pBits[0]);
    EXPECT_EQ(255, tinted->pBits[2]);
    // A source made only of the key leaves the destination as it was.
    memset(out->pBits, 7, out->nSizeImage);
    tagPDImage* keyed = PDCreateImage(2, 2);
    EXPECT_EQ(1, TransparencyBackground(keyed, out, 0x000000));
    EXPECT_EQ(7, out->pBits[0]);
    for (tagPDImage* p : {fore, back, out, tinted, keyed})
        PDFreeImage(p);
}

// --- Colour ---

TEST(Colour, ConversionsAndGradients)
{
    double h, s, l;
    RGBToHSL(255, 0, 0, &h, &s, &l);
    EXPECT_DOUBLE_EQ(0, h);
    EXPECT_DOUBLE_EQ(1, s);
    EXPECT_DOUBLE_EQ(0.5, l);
    RGBToHSL(0, 255, 0, &h, &s, &l);
    EXPECT_NEAR(1.0 / 3, h, 1e-12);
    uint8_t r, g, b;
    HSLToRGB(0, 1, 0.5, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{255, 0, 0}), (std::vector<int>{r, g, b}));
    HSLToRGB(0.3, 0, 0.5, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{127, 127, 127}), (std::vector<int>{r, g, b}));
    float y, u, v;
    RGBToYUV(255, 255, 255, &y, &u, &v);
    EXPECT_NEAR(254.745, y, 1e-3);
    EXPECT_NEAR(0, u, 1e-3);
    EXPECT_NEAR(0, v, 1e-3);
    YUVToRGB(y, u, v, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{254, 254, 254}), (std::vector<int>{r, g, b}));
    GrayScaleColor8(255, 255, 255, &r, &g, &b);
    EXPECT_EQ(253, r);
    GrayScaleColor8(0, 0, 255, &r, &g, &b);
    EXPECT_EQ(27, b);
    float hh, ss, vv;
    RGBToHSV(0, 0, 255, &hh, &ss, &vv);
    EXPECT_FLOAT_EQ(240, hh);
    HSVToRGB(120, 1, 255, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{0, 255, 0}), (std::vector<int>{r, g, b}));
    // A grey has no hue: -1 as for black, never NaN, and it comes back as
    // the same grey.
    for (int grey : {0, 1, 128, 255}) {
        SCOPED_TRACE(grey);
        hh = ss = vv = 7;
        RGBToHSV(uint8_t(grey), uint8_t(grey), uint8_t(grey), &hh, &ss, &vv);
        EXPECT_EQ(-1.0f, hh);
        EXPECT_EQ(0.0f, ss);
        EXPECT_EQ(float(grey), vv);
        HSVToRGB(hh, ss, vv, &r, &g, &b);
        EXPECT_EQ((std::vector<int>{grey, grey, grey}), (std::vector<int>{r, g, b}));
    }

    const ImgaeColorRGB red = {255, 0, 0}, blue = {0, 0, 255};
    ImgaeColorRGB out = {1, 2, 3};
    GradientColor(&red, &blue, 1.0f, 1, &out);
    EXPECT_EQ(255, out.red);
    GradientColor(&red, &blue, 0.5f, 1, &out);
    EXPECT_EQ(255, out.blue);
    GradientColor(&red, &blue, 0.5f, 0, &out);
    EXPECT_EQ((std::vector<int>{128, 0, 128}), (std::vector<int>{out.red, out.green, out.blue}));
    out = {1, 2, 3};
    GradientColor(&red, &blue, 0.5f, 2, &out);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{out.red, out.green, out.blue}));
    // Without a start or an end colour there is no gradient: the output
    // stays as it was.
    struct Missing {
        const char* name;
        const ImgaeColorRGB* start;
        const ImgaeColorRGB* end;
    } const kMissing[] = {{"no start", nullptr, &blue}, {"no end", &red, nullptr}, {"neither", nullptr, nullptr}};
    for (const Missing& m : kMissing)
        for (int method : {0, 1, 32, 64}) {
            SCOPED_TRACE(std::string(m.name) + ", method " + std::to_string(method));
            out = {1, 2, 3};
            GradientColor(m.start, m.end, 0.5f, method, &out);
            EXPECT_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{out.red, out.green, out.blue}));
        }
    // Hue 0.9 to hue 0.1 upward passes hue 0 (red) halfway.
    ImgaeColorRGB from, to;
    HSLToRGB(0.9, 1, 0.5, &from.red, &from.green, &from.blue);
    HSLToRGB(0.1, 1, 0.5, &to.red, &to.green, &to.blue);
    GradientColor(&from, &to, 0.5f, 32, &out);
    RGBToHSL(out.red, out.green, out.blue, &h, &s, &l);
    EXPECT_TRUE(h < 0.01 || h > 0.99) << h;
    // YUV blends start from the start colour (96) or the end colour (97), as
    // far as the coefficients bring a colour back: red returns as 250.
    RGBToYUV(255, 0, 0, &y, &u, &v);
    YUVToRGB(y, u, v, &r, &g, &b);
    EXPECT_EQ(250, r);
    GradientColor(&red, &blue, 0.0f, 96, &out);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{out.red, out.green, out.blue}));
    RGBToYUV(0, 0, 255, &y, &u, &v);
    YUVToRGB(y, u, v, &r, &g, &b);
    GradientColor(&red, &blue, 0.0f, 97, &out);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{out.red, out.green, out.blue}));
}

// A channel keeps the low byte of its value truncated to 16 bits; a value
// past the 32-bit range or NaN gives 0.
TEST(Colour, ChannelsOutsideTheByteRange)
{
    struct Case {
        float y;
        int channel;
    } const kCases[] = {{254.9f, 254}, {300, 44}, {-1, 255}, {70000, 112}, {-0.9f, 0},
                        {3e9f, 0},     {-3e9f, 0}, {float(NAN), 0}, {float(INFINITY), 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.y);
        uint8_t r = 1, g = 1, b = 1;
        YUVToRGB(c.y, 0, 0, &r, &g, &b);
        EXPECT_EQ((std::vector<int>{c.channel, c.channel, c.channel}), (std::vector<int>{r, g, b}));
    }
}

TEST(Colour, AverageDibColour)
{
    std::vector<uint8_t> block(40 + 8);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(block.data());
    bmi->bmiHeader = {40, 2, 1, 1, 24, 0, 8, 0, 0, 0, 0};
    uint8_t* bits = block.data() + 40;
    memset(bits + 3, 255, 3);
    EXPECT_EQ(0x7F7F7Fu, AverageDIBColor(bmi, bits));
    bmi->bmiHeader.biBitCount = 16;
    bmi->bmiHeader.biWidth = 1;
    bits[0] = bits[1] = 0xFF;
    EXPECT_EQ(0xF8F8F8u, AverageDIBColor(bmi, bits));
    bmi->bmiHeader.biBitCount = 2;
    EXPECT_EQ(0u, AverageDIBColor(bmi, bits));
    bmi->bmiHeader = {40, 50000, 50000, 1, 24, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0u, AverageDIBColor(bmi, bits)) << "2.5e9 pixels exceed the limit";
}

// A top-down picture averages as its bottom-up twin; compressed rows are
// not averaged; a palette index past the entries the header uses is black;
// a gradient without a place for its colour writes none.
TEST(Colour, AverageDibColourEdges)
{
    struct Case {
        const char* name;
        int32_t nHeight;
        uint32_t nCompression, nClrUsed;
        uint32_t expected;
    } const kCases[] = {
        {"bottom-up", 1, 0, 0, 0x282828u},
        {"top-down", -1, 0, 0, 0x282828u},
        {"run-length", 1, 1, 0, 0u},
        {"index past the two used entries", 1, 0, 2, 0x040404u},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // 8 bits, two pixels of index 5 (1 and 5 where two entries are used), a
        // 256-entry table of grey levels 8 x i.
        std::vector<uint8_t> block(40 + 256 * 4 + 4);
        BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(block.data());
        bmi->bmiHeader = {40, 2, c.nHeight, 1, 8, c.nCompression, 4, 0, 0, c.nClrUsed, 0};
        for (int i = 0; i < 256; ++i)
            bmi->bmiColors[i] = {uint8_t(8 * i), uint8_t(8 * i), uint8_t(8 * i), 0};
        uint8_t* bits = block.data() + 40 + 256 * 4;
        bits[0] = 5;
        bits[1] = 5;
        if (c.nClrUsed)
            bits[0] = 1;
        EXPECT_EQ(c.expected, AverageDIBColor(bmi, bits));
    }

    // A white 1-bit picture of 4160 x 4100 pixels: its channel totals pass
    // 32 bits, and a sum that wraps makes the average near black.
    const int32_t nWide = 4160, nHigh = 4100;
    const size_t nStride = nWide / 8;
    std::vector<uint8_t> white(40 + 2 * 4 + nStride * nHigh, 0xFF);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(white.data());
    bmi->bmiHeader = {40, nWide, nHigh, 1, 1, 0, 0, 0, 0, 0, 0};
    bmi->bmiColors[0] = {0, 0, 0, 0};
    bmi->bmiColors[1] = {255, 255, 255, 0};
    EXPECT_EQ(0xFFFFFFu, AverageDIBColor(bmi, white.data() + 40 + 2 * 4));

    const ImgaeColorRGB start = {0, 0, 0}, end = {255, 255, 255};
    GradientColor(&start, &end, 0.5f, 0, nullptr);
    GradientColor(nullptr, &end, 0.5f, 0, nullptr);
}

// No header or no rows: nothing to average.
TEST(Colour, NoPictureAveragesToZero)
{
    std::vector<uint8_t> block(40 + 8, 0xFF);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(block.data());
    bmi->bmiHeader = {40, 2, 1, 1, 24, 0, 8, 0, 0, 0, 0};
    EXPECT_EQ(0u, AverageDIBColor(nullptr, block.data() + 40));
    EXPECT_EQ(0u, AverageDIBColor(bmi, nullptr));
}

// --- Geometry of pictures ---

tagPDImage* Numbered(uint32_t w, uint32_t h)
{
    tagPDImage* img = PDCreateImage(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img->pBits + y * img->nLineBytes + x * 3;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 9;
        }
    return img;
}

TEST(PictureGeometry, ClipFlipZoom)
{
    tagPDImage* src = Numbered(5, 3);
    tagPDImage* out = nullptr;
    EXPECT_EQ(1, ClipImage(src, &out, 0, 0, 0, 0));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(1, ClipImage(src, &out, 2, 0, 2, 0));
    EXPECT_EQ(1u, out->nWidth);
    EXPECT_EQ(2, out->pBits[0]);
    PDFreeImage(out);
    out = nullptr;
    EXPECT_EQ(-3, ClipImage(src, &out, 5, 0, 0, 0)) << "no source pixel left";

    // A top-down picture of height -4 comes out with the source's last row first.
    std::vector<uint8_t> rows(Stride24(2) * 4);
    for (int y = 0; y < 4; ++y)
        rows[Stride24(2) * y] = uint8_t(y);
    tagPDImage* pre = nullptr;
    ASSERT_TRUE(PreProcessImage(2, -4, 24, nullptr, rows.data(), &pre));
    EXPECT_EQ(4u, pre->nHeight);
    EXPECT_EQ(3, pre->pBits[0]);
    PDFreeImage(pre);

    tagPDImage* three = Numbered(3, 1);
    ASSERT_EQ(1, ZoomImage(three, &out, 6, 1));
    std::vector<int> cols;
    for (int x = 0; x < 6; ++x)
        cols.push_back(out->pBits[x * 3]);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 1}), cols);
    PDFreeImage(out);
    uint8_t* zoomed = nullptr;
    ASSERT_EQ(1, Zoom24BitBitmap(3, 1, three->pBits, 6, 1, &zoomed));
    cols.clear();
    for (int x = 0; x < 6; ++x)
        cols.push_back(zoomed[x * 3]);
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2, 2}), cols);
    free(zoomed);
    zoomed = nullptr;
    const uint8_t mono[2] = {0xA0, 0};
    EXPECT_EQ(-3, ZoomMonoBitmap(4, 1, mono, -2, 1, &zoomed));
    ASSERT_EQ(1, ZoomMonoBitmap(4, 1, mono, 8, 1, &zoomed));
    EXPECT_EQ(0xCC, zoomed[0]);
    free(zoomed);
    zoomed = nullptr;
    EXPECT_EQ(-3, Zoom24BitBitmap(70000, 1, three->pBits, 6, 1, &zoomed)) << "beyond the 15-bit fixed point";
    uint8_t* conv = nullptr;
    const tagPaletteTable palette[4] = {};
    EXPECT_EQ(0, ConvertTo24BitBitmap(3, 1, 2, palette, mono, &conv));
    EXPECT_EQ(-3, ConvertTo24BitBitmap(3, 1, 8, nullptr, mono, &conv));
    // An output that already holds a block is refused and left as it was.
    const uint8_t row24[12] = {};
    uint8_t held = 0;
    conv = &held;
    EXPECT_EQ(-3, ConvertTo24BitBitmap(3, 1, 24, nullptr, row24, &conv));
    EXPECT_EQ(&held, conv);
    PDFreeImage(three);
    PDFreeImage(src);
}

TEST(PictureGeometry, RotationSizesAndSkew)
{
    tagPDImage* img = Numbered(4, 2);
    tagPDImage* out = nullptr;
    ASSERT_EQ(1, RotateImage(img, &out, 3.14159f, 0));
    EXPECT_EQ(4u, out->nWidth);
    EXPECT_EQ(2u, out->nHeight);
    PDFreeImage(out);
    out = nullptr;
    ASSERT_EQ(1, RotateImage(img, &out, 3.14159f / 2, 0));
    EXPECT_EQ(2u, out->nWidth);
    EXPECT_EQ(4u, out->nHeight);
    PDFreeImage(out);
    out = nullptr;
    int w = 0, h = 0;
    uint8_t* rot = nullptr;
    ASSERT_EQ(1, Rotate24BitBitmap(4, 2, img->pBits, 0.0f, &w, &h, &rot, 0));
    EXPECT_EQ(4, w);
    EXPECT_EQ(2, h);
    EXPECT_EQ(0, memcmp(rot, img->pBits, img->nSizeImage));
    free(rot);
    rot = nullptr;
    tagPDImage* odd = Numbered(5, 3);
    ASSERT_EQ(1, Rotate24BitBitmap(5, 3, odd->pBits, 0.0f, &w, &h, &rot, 0));
    EXPECT_EQ(4, w);
    EXPECT_EQ(2, h);
    free(rot);
    tagPDImage* ten = Numbered(10, 4);
    ASSERT_EQ(1, SkewImageX(ten, &out, 0.5f, 0x0000FF));
    EXPECT_EQ(14u, out->nWidth);
    EXPECT_EQ(4u, out->nHeight);
    // The first row stays in place, the last moves by the whole offset.
    EXPECT_EQ(0, out->pBits[0]);
    EXPECT_EQ(255, out->pBits[out->nLineBytes * 3 + 2]) << "edge colour before the last row";
    EXPECT_EQ(0, out->pBits[out->nLineBytes * 3 + 6]);
    PDFreeImage(out);
    for (tagPDImage* p : {img, odd, ten})
        PDFreeImage(p);
}

// An 8-bit picture whose pixels index two entries converts with a table of
// just those two (a block of its own, so that a read past it is caught).
TEST(PictureGeometry, TablesAreReadAsFarAsThePixelsIndex)
{
    auto* table = static_cast<tagPaletteTable*>(malloc(2 * sizeof(tagPaletteTable)));
    ASSERT_NE(nullptr, table);
    table[0] = {10, 20, 30};
    table[1] = {200, 210, 220};
    const uint8_t rows[8] = {0, 1, 0, 0, 1, 1, 0, 0};  // 2 x 2, rows of 4 bytes
    uint8_t* out = nullptr;
    ASSERT_EQ(1, ConvertTo24BitBitmap(2, 2, 8, table, rows, &out));
    const std::vector<uint8_t> expected = {30, 20, 10, 220, 210, 200, 0, 0, 220, 210, 200, 220, 210, 200, 0, 0};
    EXPECT_EQ(expected, std::vector<uint8_t>(out, out + expected.size()));
    free(out);
    free(table);
}

// A zoom to no width is refused before it divides by it; a side of one
// pixel has no half to turn about and keeps its one pixel when turned by 0
// degrees, in every form of the turn (an odd other side comes out as twice
// its integer half: 4 of 5). The pixel kept is the source's, not the flag.
TEST(PictureGeometry, EmptyTargetsAndOnePixelSides)
{
    const std::vector<uint8_t> column(size_t(Stride24(1)) * 5, 0x31);
    uint8_t* out = nullptr;
    EXPECT_EQ(-3, Zoom24BitBitmap(1, 5, column.data(), 0, 5, &out));
    EXPECT_EQ(-3, Zoom24BitBitmap(1, 5, column.data(), 1, 0, &out));
    EXPECT_EQ(nullptr, out);
    struct Case {
        const char* name;
        int w, h;
        int outW, outH;
    } const kCases[] = {
        {"one pixel wide", 1, 5, 1, 4},
        {"one pixel high", 5, 1, 4, 1},
        {"one pixel", 1, 1, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> rows(Stride24(c.w) * c.h, 0x31);
        int w = 0, h = 0;
        ASSERT_EQ(1, Rotate24BitBitmap(c.w, c.h, rows.data(), 0, &w, &h, &out, 0));
        EXPECT_EQ(c.outW, w);
        EXPECT_EQ(c.outH, h);
        EXPECT_EQ(0x31, out[0]);
        free(out);
        out = nullptr;
        const std::vector<uint8_t> mono(size_t((c.w + 15) / 16 * 2) * c.h, 0xFF);
        w = h = 0;
        ASSERT_EQ(1, RotateMonoBitmap(c.w, c.h, mono.data(), 0, &w, &h, &out, 0x00));
        EXPECT_EQ(c.outW, w);
        EXPECT_EQ(c.outH, h);
        EXPECT_EQ(0x80, out[0] & 0x80);
        free(out);
        out = nullptr;
    }
}

// Sides below one pixel, outputs with nowhere to go and angles that are no
// number are refused before anything is computed from them.
TEST(PictureGeometry, UnusableSizesOutputsAndAnglesAreRefused)
{
    tagPDImage* img = Numbered(4, 2);
    const uint8_t mono[4] = {0xA0, 0, 0xA0, 0};
    int w = 0, h = 0;
    struct Case {
        const char* name;
        std::function<int8_t(uint8_t**, tagPDImage**)> call;
    } const kCases[] = {
        {"turn by no angle", [&](uint8_t** o, tagPDImage**) { return Rotate24BitBitmap(4, 2, img->pBits, NAN, &w, &h, o, 0); }},
        {"turn by an endless angle",
         [&](uint8_t** o, tagPDImage**) { return Rotate24BitBitmap(4, 2, img->pBits, INFINITY, &w, &h, o, 0); }},
        {"turn without a width out",
         [&](uint8_t** o, tagPDImage**) { return Rotate24BitBitmap(4, 2, img->pBits, 30, nullptr, &h, o, 0); }},
        {"turn without a height out",
         [&](uint8_t** o, tagPDImage**) { return Rotate24BitBitmap(4, 2, img->pBits, 30, &w, nullptr, o, 0); }},
        {"turn of no width", [&](uint8_t** o, tagPDImage**) { return Rotate24BitBitmap(0, 2, img->pBits, 30, &w, &h, o, 0); }},
        {"one-bit turn by no angle", [&](uint8_t** o, tagPDImage**) { return RotateMonoBitmap(4, 2, mono, NAN, &w, &h, o, 0); }},
        {"one-bit turn without a width out",
         [&](uint8_t** o, tagPDImage**) { return RotateMonoBitmap(4, 2, mono, 30, nullptr, &h, o, 0); }},
        {"picture turn by no angle", [&](uint8_t**, tagPDImage** o) { return RotateImage(img, o, NAN, 0); }},
        {"skew by no angle", [&](uint8_t**, tagPDImage** o) { return SkewImageX(img, o, NAN, 0); }},
        {"picture zoom to no height", [&](uint8_t**, tagPDImage** o) { return ZoomImage(img, o, 3, 0); }},
        {"zoom of no width", [&](uint8_t** o, tagPDImage**) { return Zoom24BitBitmap(0, 2, img->pBits, 3, 3, o); }},
        {"one-bit zoom of no height", [&](uint8_t** o, tagPDImage**) { return ZoomMonoBitmap(4, 0, mono, 8, 1, o); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        uint8_t* bits = nullptr;
        tagPDImage* out = nullptr;
        EXPECT_EQ(-3, c.call(&bits, &out));
        EXPECT_EQ(nullptr, bits);
        EXPECT_EQ(nullptr, out);
        free(bits);
        PDFreeImage(out);
    }
    PDFreeImage(img);
}

// A picture turned into a block larger than a block may be is refused as
// memory not to be had, before anything is allocated for it: a 60000 x 1 row
// at 45 degrees would take some 42427 x 42427 pixels.
TEST(PictureGeometry, TurnPastTheBlockBoundIsOutOfMemory)
{
    const std::vector<uint8_t> row(size_t(Stride24(60000)), 0x20);
    int w = 0, h = 0;
    uint8_t* out = nullptr;
    EXPECT_EQ(-1, Rotate24BitBitmap(60000, 1, row.data(), 45, &w, &h, &out, 0));
    EXPECT_EQ(nullptr, out);
}

TEST(PictureGeometry, RightAngleTurnsMatchPillow)
{
    // 6 x 4 of noise as a bottom-up picture; Pillow works top-down in RGB.
    const int w = 6, h = 4;
    const std::vector<uint8_t> rows = Noise24(w, h, 11);
    const Picture pic = FromDib24(rows.data(), w, h);
    std::vector<uint8_t> rgb(pic.bgr.size());
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = pic.bgr[i + 2], rgb[i + 1] = pic.bgr[i + 1], rgb[i + 2] = pic.bgr[i];
    ASSERT_TRUE(OXTestWriteFile(Scratch("turn.rgb"), rgb.data(), rgb.size()));
    struct Case {
        float degrees;
        const char* op;
    } const kCases[] = {{90, "ROTATE_90"}, {-90, "ROTATE_270"}, {180, "ROTATE_180"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.op);
        ASSERT_EQ(0, Python(std::string("transpose ") + Scratch("turn.rgb") + " 6 4 " + c.op + " " + Scratch("turn.out")));
        const std::vector<uint8_t> ref = Bytes(Scratch("turn.out"));
        int ow = 0, oh = 0;
        uint8_t* out = nullptr;
        ASSERT_EQ(1, Rotate24BitBitmap(w, h, rows.data(), c.degrees, &ow, &oh, &out, 0));
        ASSERT_EQ(size_t(ow) * oh * 3, ref.size());
        const Picture turned = FromDib24(out, ow, oh);
        for (size_t i = 0; i < ref.size(); i += 3)
            ASSERT_TRUE(ref[i] == turned.bgr[i + 2] && ref[i + 1] == turned.bgr[i + 1] && ref[i + 2] == turned.bgr[i])
                << "pixel " << i / 3;
        free(out);
    }
}

}  // namespace
