// The image engine's modules and the JPEG adapter checked against the real
// tools: gzip streams against Python's gzip module; JPEG streams made by
// ImageMagick decoded against djpeg and Pillow; our streams decoded by Pillow.
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDJpegAdapter.h"

#include "docshare/common/tests/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include <jpeglib.h>

using namespace imagetest;

namespace {

class ImageEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, InitImageEngine(nullptr)) << "gzip, JPEG and PNG modules bind"; }
    static void TearDownTestSuite() { DestroyImageEngine(); }
};

std::vector<uint8_t> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

TEST_F(ImageEngine, BindsTheModulesItFinds)
{
    EXPECT_NE(nullptr, g_ZipModule.Compress);
    EXPECT_NE(nullptr, g_ZipModule.Decompress);
    EXPECT_NE(nullptr, g_JpegModule.jpeg_std_error);
    EXPECT_NE(nullptr, g_JpegModule.jpeg_stdio_dest);
    EXPECT_NE(nullptr, g_JpegModule.jpeg_finish_decompress);
    EXPECT_NE(nullptr, g_PngModule.Png12Draw);
    EXPECT_NE(nullptr, g_PngModule.GIFDraw);
    EXPECT_NE(nullptr, g_PngModule.PngSetBlit);
    // The module's own result is not passed on; without the drawing module
    // both drawing calls report 1.
    const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    EXPECT_EQ(0, PngDraw(0, 0, 0, 10, 10, 0, 0, 0, 0, 0.0f, png, sizeof(png), 0, 0, 0));
    FreePngEngine();
    EXPECT_EQ(1, PngDraw(0, 0, 0, 10, 10, 0, 0, 0, 0, 0.0f, png, sizeof(png), 0, 0, 0));
    EXPECT_EQ(1, GIFDraw(0, 0, 0, 10, 10, 0.0f, png, sizeof(png), 0));
    EXPECT_TRUE(InitPngEngine());
}

TEST_F(ImageEngine, GzipStreamsReadByPython)
{
    std::vector<uint8_t> rows(30000);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i / 97);
    DWORD zsize = 0;
    uint8_t* z = ZipCompress(rows.data(), DWORD(rows.size()), &zsize);
    ASSERT_NE(nullptr, z);
    EXPECT_LT(zsize, rows.size());
    ASSERT_TRUE(OXTestWriteFile(Scratch("rows.gz"), z, zsize));
    ASSERT_EQ(0, Python("gunzip " + Scratch("rows.gz") + " " + Scratch("rows.raw")));
    EXPECT_EQ(rows, Bytes(Scratch("rows.raw")));

    uint8_t* back = ZipDecompress(z, zsize, DWORD(rows.size()));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, memcmp(back, rows.data(), rows.size()));
    free(back);
    // A stream that yields fewer bytes than asked for, or is cut, gives nothing.
    EXPECT_EQ(nullptr, ZipDecompress(z, zsize, DWORD(rows.size()) + 100));
    EXPECT_EQ(nullptr, ZipDecompress(z, zsize / 2, DWORD(rows.size())));
    free(z);

    const std::vector<uint8_t> noise = Noise(5000, 1);
    EXPECT_EQ(nullptr, ZipCompress(noise.data(), DWORD(noise.size()), &zsize)) << "incompressible data";
}

TEST_F(ImageEngine, TestZipIsAcceptablePredictsFromTheMiddleBand)
{
    // A flat picture pays off; noise does not; a sample of 1 KiB or less is
    // always a yes.
    const std::vector<uint8_t> flat(size_t(300) * 3 * 300, 7), noise = Noise(size_t(300) * 3 * 300, 2);
    EXPECT_GT(TestZipIsAcceptable(flat.data(), 300, 300, 24), 10u);
    EXPECT_EQ(0u, TestZipIsAcceptable(noise.data(), 300, 300, 24));
    EXPECT_EQ(1u, TestZipIsAcceptable(noise.data(), 8, 8, 24));
}

struct JpegCase {
    const char* name;
    const char* convertArgs;
};

// Pictures of every colour space the decoder takes, made by ImageMagick and
// decoded by djpeg into BMPs.
TEST_F(ImageEngine, ImageMagickJpegsDecodeLikeDjpeg)
{
    const JpegCase kCases[] = {
        {"grey", "-size 61x37 gradient:white-black -colorspace Gray"},
        {"rgb", "-size 61x37 plasma:fractal -seed 3"},
        {"cmyk", "-size 61x37 gradient:red-blue -colorspace CMYK"},
    };
    for (const JpegCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string jpg = Scratch(std::string(c.name) + ".jpg"), bmp = Scratch(std::string(c.name) + ".bmp");
        ASSERT_EQ(0, Shell(std::string("convert -seed 3 ") + c.convertArgs + " -quality 90 " + jpg));
        ASSERT_EQ(0, Shell("djpeg -bmp -outfile " + bmp + " " + jpg));
        Picture ref;
        ASSERT_TRUE(ReadBmp(Bytes(bmp), &ref));
        const std::vector<uint8_t> stream = Bytes(jpg);
        int w = 0, h = 0;
        ASSERT_EQ(1, ReadHeaderInfoFromJpg(stream.data(), DWORD(stream.size()), &w, &h));
        EXPECT_EQ(61, w);
        EXPECT_EQ(37, h);
        uint8_t* rows = JpegDecompressBitmap(stream.data(), DWORD(stream.size()), 24);
        ASSERT_NE(nullptr, rows);
        EXPECT_LE(MaxDifference(FromDib24(rows, 61, 37), ref), 2);
        free(rows);

        // The GDI+ road: top-down rows of width + 32 four-byte pixels.
        int stride = 0;
        w = h = 0;
        uint8_t* px = JpegDecompressBitmapForGDIPLUS(stream.data(), DWORD(stream.size()), &stride, &w, &h);
        ASSERT_NE(nullptr, px);
        EXPECT_EQ(4 * (61 + 32), stride);
        int worst = 0;
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 61; ++x) {
                const uint8_t* p = px + size_t(y) * stride + size_t(x) * 4;
                EXPECT_EQ(255, p[3]);
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int(p[k]) - int(ref.At(x, y)[k])));
            }
        EXPECT_LE(worst, 2);
        free(px);
        // Without somewhere to put the stride, width or height nothing is decoded.
        EXPECT_EQ(nullptr, JpegDecompressBitmapForGDIPLUS(stream.data(), DWORD(stream.size()), nullptr, &w, &h));
        EXPECT_EQ(nullptr, JpegDecompressBitmapForGDIPLUS(stream.data(), DWORD(stream.size()), &stride, nullptr, &h));
        EXPECT_EQ(nullptr, JpegDecompressBitmapForGDIPLUS(stream.data(), DWORD(stream.size()), &stride, &w, nullptr));
    }
}

// Adobe CMYK holds inverted samples; without the marker they are plain ink.
TEST_F(ImageEngine, CmykWithoutAdobeMarkerIsPlainInk)
{
    const std::string jpg = Scratch("ink.jpg"), plain = Scratch("ink_plain.jpg"), raw = Scratch("ink.cmyk");
    ASSERT_EQ(0, Shell("convert -size 24x16 gradient:cyan-yellow -colorspace CMYK -quality 95 " + jpg));
    std::vector<uint8_t> stream = Bytes(jpg);
    // Drop the APP14 "Adobe" segment.
    for (size_t i = 2; i + 4 < stream.size(); ++i) {
        if (stream[i] == 0xFF && stream[i + 1] == 0xEE) {
            const size_t len = size_t(stream[i + 2]) << 8 | stream[i + 3];
            stream.erase(stream.begin() + long(i), stream.begin() + long(i + 2 + len));
            break;
        }
    }
    ASSERT_TRUE(OXTestWriteFile(plain, stream.data(), stream.size()));
    ASSERT_EQ(0, Python("cmyk " + plain + " " + raw));
    const std::vector<uint8_t> ink = Bytes(raw);
    ASSERT_EQ(size_t(24) * 16 * 4, ink.size());
    uint8_t* rows = JpegDecompressBitmap(stream.data(), DWORD(stream.size()), 24);
    ASSERT_NE(nullptr, rows);
    const Picture pic = FromDib24(rows, 24, 16);
    int worst = 0;
    for (int i = 0; i < 24 * 16; ++i) {
        // Pillow hands out CMYK samples complemented (Adobe's way) whatever
        // the stream says, so the stored ink is 255 minus its values.
        const uint8_t* c = &ink[size_t(i) * 4];
        const int expect[3] = {c[2] * c[3] / 255, c[1] * c[3] / 255, c[0] * c[3] / 255};
        for (int j = 0; j < 3; ++j)
            worst = std::max(worst, std::abs(expect[j] - int(pic.bgr[size_t(i) * 3 + j])));
        if (worst > 2) {
            ADD_FAILURE() << "pixel " << i << " ink " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]) << ","
                          << int(c[3]) << " gives " << int(pic.bgr[size_t(i) * 3]) << ","
                          << int(pic.bgr[size_t(i) * 3 + 1]) << "," << int(pic.bgr[size_t(i) * 3 + 2]);
            break;
        }
    }
    free(rows);
}

// A smooth picture with edges in every depth the encoder reads.
std::vector<uint8_t> Scene(int w, int h)
{
    const size_t stride = (size_t(24) * w + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rows[stride * y + size_t(x) * 3];
            const bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 4) * (h / 4);
            p[0] = uint8_t(disc ? 40 : x * 255 / w);
            p[1] = uint8_t(disc ? 200 : y * 255 / h);
            p[2] = uint8_t(disc ? 90 : (x + y) * 127 / (w + h));
        }
    return rows;
}

TEST_F(ImageEngine, OurEncodeDecodesInPillow)
{
    const int w = 160, h = 120;
    const std::vector<uint8_t> rows = Scene(w, h);
    DWORD size = 0;
    uint8_t* jpg = JpegCompressBitmap(rows.data(), w, h, 24, nullptr, 75, &size);
    ASSERT_NE(nullptr, jpg);
    ASSERT_TRUE(OXTestWriteFile(Scratch("ours.jpg"), jpg, size));
    free(jpg);
    // The reference as Pillow wants it: RGB, top row first.
    const Picture pic = FromDib24(rows.data(), w, h);
    std::vector<uint8_t> rgb(pic.bgr.size());
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = pic.bgr[i + 2];
        rgb[i + 1] = pic.bgr[i + 1];
        rgb[i + 2] = pic.bgr[i];
    }
    ASSERT_TRUE(OXTestWriteFile(Scratch("ours.rgb"), rgb.data(), rgb.size()));
    std::string out;
    ASSERT_EQ(0, Python("psnr " + Scratch("ours.jpg") + " " + Scratch("ours.rgb") + " 160 120", &out)) << out;
    EXPECT_GE(std::atof(out.c_str()), 35.0) << out;
}

TEST_F(ImageEngine, EncoderReadsEveryDepthAndGrowsItsOutput)
{
    // 8 bits through a grey table; 16 bits 5-5-5; 32 bits.
    const int w = 3, h = 2;
    tagJpegColorRGB grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    const uint8_t rows8[8] = {0, 128, 255, 0, 10, 20, 30, 0};
    DWORD size = 0;
    uint8_t* jpg = JpegCompressBitmap(rows8, w, h, 8, grey, 100, &size);
    ASSERT_NE(nullptr, jpg);
    uint8_t* back = JpegDecompressBitmap(jpg, size, 24);
    ASSERT_NE(nullptr, back);
    // DIB row 1 is the top line: 10, 20, 30.
    EXPECT_NEAR(10, back[12 + 2], 3);
    EXPECT_NEAR(20, back[12 + 5], 3);
    EXPECT_NEAR(30, back[12 + 8], 3);
    free(back);
    free(jpg);
    // A table of just the two entries the pixels index (a block of its own).
    auto* two = static_cast<tagJpegColorRGB*>(malloc(2 * sizeof(tagJpegColorRGB)));
    ASSERT_NE(nullptr, two);
    two[0] = {0, 0, 0};
    two[1] = {250, 250, 250};
    const uint8_t rows01[8] = {0, 1, 0, 0, 1, 0, 1, 0};
    jpg = JpegCompressBitmap(rows01, w, h, 8, two, 100, &size);
    free(two);
    ASSERT_NE(nullptr, jpg);
    back = JpegDecompressBitmap(jpg, size, 24);
    ASSERT_NE(nullptr, back);
    // DIB row 0 (the bottom line) is 0, 1, 0.
    EXPECT_NEAR(0, back[0], 40);
    EXPECT_NEAR(250, back[3], 40);
    EXPECT_NEAR(0, back[6], 40);
    free(back);
    free(jpg);
    // One bit a pixel through a two-colour table (black and white: JPEG keeps
    // light sharper than colour), bit 7 first.
    const tagJpegColorRGB twoColours[2] = {{0, 0, 0}, {255, 255, 255}};
    const uint8_t rows1[8] = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};  // rows of 4 bytes: 0 1 0, then 1 0 1
    jpg = JpegCompressBitmap(rows1, w, h, 1, twoColours, 100, &size);
    ASSERT_NE(nullptr, jpg);
    back = JpegDecompressBitmap(jpg, size, 24);
    ASSERT_NE(nullptr, back);
    // DIB row 0: black, white, black.
    const uint8_t kRow0[9] = {0, 0, 0, 255, 255, 255, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(kRow0[i], back[i], 60) << i;
    free(back);
    free(jpg);
    EXPECT_EQ(nullptr, JpegCompressBitmap(rows8, w, h, 8, nullptr, 75, &size)) << "8 bits need a table";
    EXPECT_EQ(nullptr, JpegCompressBitmap(rows8, w, h, 2, grey, 75, &size));

    // Noise at quality 100 makes a stream several times the first 64 KiB.
    const int big = 256;
    const std::vector<uint8_t> noise = Noise(size_t(big) * big * 4, 3);
    jpg = JpegCompressBitmap(noise.data(), big, big, 32, nullptr, 100, &size);
    ASSERT_NE(nullptr, jpg);
    EXPECT_GT(size, 65536u);
    EXPECT_EQ(0xFF, jpg[size - 2]);
    EXPECT_EQ(0xD9, jpg[size - 1]);
    ASSERT_TRUE(OXTestWriteFile(Scratch("noise.jpg"), jpg, size));
    ASSERT_EQ(0, Shell("djpeg -bmp -outfile " + Scratch("noise.bmp") + " " + Scratch("noise.jpg")));
    Picture ref;
    ASSERT_TRUE(ReadBmp(Bytes(Scratch("noise.bmp")), &ref));
    EXPECT_EQ(big, ref.width);
    // 16-bit output of the decoder packs 5-5-5 words.
    uint8_t* rows16 = JpegDecompressBitmap(jpg, size, 16);
    ASSERT_NE(nullptr, rows16);
    const unsigned word = rows16[0] | rows16[1] << 8;
    const uint8_t* bottomLeft = ref.At(0, big - 1);
    EXPECT_EQ(bottomLeft[0] >> 3, word & 31);
    EXPECT_EQ(bottomLeft[1] >> 3, (word >> 5) & 31);
    EXPECT_EQ(bottomLeft[2] >> 3, (word >> 10) & 31);
    free(rows16);
    free(jpg);
}

TEST_F(ImageEngine, CutStreamStillGivesEveryRow)
{
    const std::string jpg = Scratch("cut.jpg");
    ASSERT_EQ(0, Shell("convert -seed 5 -size 64x96 plasma:fractal -quality 90 -interlace none " + jpg));
    const std::vector<uint8_t> full = Bytes(jpg);
    uint8_t* whole = JpegDecompressBitmap(full.data(), DWORD(full.size()), 24);
    ASSERT_NE(nullptr, whole);
    uint8_t* half = JpegDecompressBitmap(full.data(), DWORD(full.size() / 2), 24);
    ASSERT_NE(nullptr, half);
    const Picture a = FromDib24(whole, 64, 96), b = FromDib24(half, 64, 96);
    // The upper quarter lies wholly in the first half of the stream.
    EXPECT_EQ(0, memcmp(a.bgr.data(), b.bgr.data(), size_t(64) * 24 * 3));
    EXPECT_NE(0, memcmp(a.bgr.data(), b.bgr.data(), a.bgr.size()));
    free(whole);
    free(half);
}

// 32-bit rows of a picture 3 pixels wide: each line converts its 3 pixels
// and no more, so no row's first pixel is written over by the line before
// it; every pixel as djpeg decodes it.
TEST_F(ImageEngine, NarrowPicturesDecodeEachRowsOwnPixels)
{
    const std::string jpg = Scratch("narrow.jpg"), bmp = Scratch("narrow.bmp");
    ASSERT_EQ(0, Shell("convert -size 3x4 plasma:fractal -seed 5 -quality 95 " + jpg));
    ASSERT_EQ(0, Shell("djpeg -bmp -outfile " + bmp + " " + jpg));
    Picture ref;
    ASSERT_TRUE(ReadBmp(Bytes(bmp), &ref));
    ASSERT_EQ(3, ref.width);
    const std::vector<uint8_t> stream = Bytes(jpg);
    uint8_t* rows = JpegDecompressBitmap(stream.data(), DWORD(stream.size()), 32);
    ASSERT_NE(nullptr, rows);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* p = rows + size_t(3 - y) * 12 + size_t(x) * 4;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ref.At(x, y)[k], p[k], 2) << x << "," << y;
        }
    free(rows);
}

// Every operation refuses what it would have to read from or write through a
// null pointer, with its failure value and nothing touched.
TEST_F(ImageEngine, NullArgumentsAreRefused)
{
    const std::string jpg = Scratch("null.jpg");
    ASSERT_EQ(0, Shell("convert -size 8x8 xc:orange -quality 80 " + jpg));
    const std::vector<uint8_t> stream = Bytes(jpg);
    const DWORD n = DWORD(stream.size());
    const uint8_t rows4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    int w = 0, h = 0, stride = 0;
    DWORD size = 0;
    struct Case {
        const char* name;
        std::function<bool()> refused;
    } const kCases[] = {
        {"header without width", [&] { return ReadHeaderInfoFromJpg(stream.data(), n, nullptr, &h) == 0; }},
        {"header without height", [&] { return ReadHeaderInfoFromJpg(stream.data(), n, &w, nullptr) == 0; }},
        {"header of no stream", [&] { return ReadHeaderInfoFromJpg(nullptr, n, &w, &h) == 0; }},
        {"rows of no stream", [&] { return JpegDecompressBitmap(nullptr, n, 24) == nullptr; }},
        {"GDI+ rows of no stream",
         [&] { return JpegDecompressBitmapForGDIPLUS(nullptr, n, &stride, &w, &h) == nullptr; }},
        {"encode no rows", [&] { return JpegCompressBitmap(nullptr, 8, 8, 24, nullptr, 75, &size) == nullptr; }},
        {"encode without a size",
         [&] { return JpegCompressBitmap(stream.data(), 2, 2, 24, nullptr, 75, nullptr) == nullptr; }},
        {"encode 4 bits without a table",
         [&] { return JpegCompressBitmap(rows4, 8, 2, 4, nullptr, 75, &size) == nullptr; }},
        {"line of 4 bits without a table",
         [&] {
             uint8_t line[3 * 8];
             std::memset(line, 0x5A, sizeof(line));
             ConvertWindowsDIBtoTrueColorJpegDIB(rows4, line, 0, 8, 2, 4, nullptr);
             return std::all_of(line, line + sizeof(line), [](uint8_t b) { return b == 0x5A; });
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.refused());
    }
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0, stride);
    EXPECT_EQ(0u, size);
}

// A decoded RGB line of two pixels into a 2 x 2 DIB: the first scan line is
// the last row, blue first, at the depth's stride; a line or depth outside
// the picture writes nothing.
TEST_F(ImageEngine, DecodedLinesGoToTheirDibRows)
{
    jpeg_decompress_struct cinfo{};
    cinfo.output_width = 2;
    cinfo.out_color_space = JCS_RGB;
    const uint8_t line[6] = {0xF8, 0x80, 0x08, 0x10, 0x20, 0x30};
    struct Case {
        const char* name;
        int nBitCount, nScanLineNo;
        std::vector<uint8_t> rows;
    } const kCases[] = {
        {"24 bits, first line", 24, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x80, 0xF8, 0x30, 0x20, 0x10, 0, 0}},
        {"24 bits, second line", 24, 2, {0x08, 0x80, 0xF8, 0x30, 0x20, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"32 bits", 32, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x80, 0xF8, 0, 0x30, 0x20, 0x10, 0}},
        // 5-5-5: blue 1, green 16, red 31; blue 6, green 4, red 2.
        {"16 bits", 16, 1, {0, 0, 0, 0, 0x01, 0x7E, 0x86, 0x08}},
        {"line past the picture", 24, 3, std::vector<uint8_t>(16, 0)},
        {"8 bits", 8, 1, std::vector<uint8_t>(16, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rows(c.rows.size(), 0);
        ConvertJpegDIBtoWindowsDIB(&cinfo, line, rows.data(), c.nScanLineNo, 2, 2, c.nBitCount);
        EXPECT_EQ(c.rows, rows);
    }
}

TEST_F(ImageEngine, BrokenStreamsFailCleanly)
{
    const std::string jpg = Scratch("small.jpg");
    ASSERT_EQ(0, Shell("convert -size 8x8 xc:orange -quality 80 " + jpg));
    std::vector<uint8_t> stream = Bytes(jpg);
    // The frame header's width set to 0.
    for (size_t i = 2; i + 9 < stream.size(); ++i)
        if (stream[i] == 0xFF && (stream[i + 1] == 0xC0 || stream[i + 1] == 0xC2)) {
            stream[i + 7] = 0;
            stream[i + 8] = 0;
            break;
        }
    int w = 0, h = 0;
    EXPECT_EQ(0, ReadHeaderInfoFromJpg(stream.data(), DWORD(stream.size()), &w, &h));
    EXPECT_EQ(nullptr, JpegDecompressBitmap(stream.data(), DWORD(stream.size()), 24));
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34};
    EXPECT_EQ(nullptr, JpegDecompressBitmap(junk, sizeof(junk), 24));
    EXPECT_EQ(0, ReadHeaderInfoFromJpg(junk, sizeof(junk), &w, &h));
    const std::vector<uint8_t> good = Bytes(jpg);
    EXPECT_EQ(nullptr, JpegDecompressBitmap(good.data(), DWORD(good.size()), 8)) << "8 bits is not an output depth";

    // A frame header of 65000 x 65000 is refused before its rows are
    // allocated; the GDI+ road has reported the size it read by then.
    std::vector<uint8_t> huge = good;
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
            huge[i + 5] = huge[i + 7] = 65000 >> 8;
            huge[i + 6] = huge[i + 8] = 65000 & 0xFF;
            break;
        }
    int stride = -1;
    w = h = -1;
    EXPECT_EQ(nullptr, JpegDecompressBitmapForGDIPLUS(huge.data(), DWORD(huge.size()), &stride, &w, &h));
    EXPECT_EQ(65000, w);
    EXPECT_EQ(65000, h);
    EXPECT_EQ(-1, stride);
    EXPECT_EQ(nullptr, JpegDecompressBitmap(huge.data(), DWORD(huge.size()), 24));
}

}  // namespace
