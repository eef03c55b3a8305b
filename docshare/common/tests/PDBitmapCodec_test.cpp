// Bitmap records: the coding choice, decoding back to DIBs, bit-field and
// palette preparation, run-length expansion against ImageMagick's own
// reading of the same files, and the checks for DIBs from outside.
#include "docshare/common/image/PDBitmapCodec.h"
#include "docshare/common/image/PDImageEngine.h"
#include "docshare/common/image/PDJpegAdapter.h"

#include "docshare/common/tests/ImageTestUtil.h"
#include "docshare/common/tests/PDTraceTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace imagetest;

namespace {

class BitmapCodec : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, InitImageEngine(nullptr)); }
    static void TearDownTestSuite() { DestroyImageEngine(); }
};

size_t Stride(int bits, int w)
{
    return (size_t(bits) * w + 31) / 32 * 4;
}

std::vector<uint8_t> Rows(int bits, int w, int h, bool noise, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(Stride(bits, w) * h);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = noise ? uint8_t(rng()) : uint8_t((i / 7) % 5 * 40);
    return v;
}

struct Coded {
    int codec = -1, bits = 0;
    tagPDColor* table = nullptr;
    DWORD tableSize = 0;
    uint8_t* data = nullptr;
    DWORD size = 0;
    ~Coded()
    {
        free(table);
        free(data);
    }
};

int Code(const std::vector<uint8_t>& rows, int w, int h, int bits, const tagPDColor* table, DWORD tableSize,
         int quality, Coded* c)
{
    return CompressBitmap(w, h, bits, table, tableSize, rows.data(), DWORD(rows.size()), quality, &c->codec,
                          &c->bits, &c->table, &c->tableSize, &c->data, &c->size);
}

TEST_F(BitmapCodec, CodingChoice)
{
    tagPDColor palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    struct Case {
        const char* name;
        int w, h, bits, quality;
        bool noise;
        int codec, outBits;
        DWORD tableSize;
    } const kCases[] = {
        // 384 pixels with a whole table go to 24 bits and then gzip.
        {"16x24 palette", 16, 24, 8, 75, false, kPDCodecGzip, 24, 0},
        // 400 pixels keep the palette; 400 bytes are too few to compress.
        {"16x25 palette", 16, 25, 8, 75, false, kPDCodecRaw, 8, 768},
        {"64x64 palette", 64, 64, 8, 75, false, kPDCodecGzip, 8, 768},
        {"4 bits", 70, 70, 4, 75, true, kPDCodecRaw, 4, 48},
        {"100x100 quality 0", 100, 100, 24, 0, false, kPDCodecGzip, 24, 0},
        {"100x100 quality 0 noise", 100, 100, 24, 0, true, kPDCodecRaw, 24, 0},
        {"200x200 flat", 200, 200, 24, 75, false, kPDCodecGzip, 24, 0},
        {"300x300 noise", 300, 300, 24, 75, true, kPDCodecJpeg, 24, 0},
        {"300x300 noise 32 bits", 300, 300, 32, 75, true, kPDCodecJpeg, 24, 0},
        {"40x40 quality 0", 40, 40, 24, 0, true, kPDCodecRaw, 24, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> rows = Rows(c.bits, c.w, c.h, c.noise);
        Coded out;
        ASSERT_EQ(0, Code(rows, c.w, c.h, c.bits, c.bits <= 8 ? palette : nullptr, c.bits <= 8 ? 768 : 0, c.quality,
                          &out));
        EXPECT_EQ(c.codec, out.codec);
        EXPECT_EQ(c.outBits, out.bits);
        EXPECT_EQ(c.tableSize, out.tableSize);
        if (c.tableSize >= 3) {
            EXPECT_EQ(0, memcmp(out.table, palette, std::min<DWORD>(c.tableSize, 768)));
        }
        // Every record decodes back to the rows (JPEG nearly).
        BITMAPINFO* bmi = nullptr;
        uint8_t* bits = nullptr;
        ASSERT_EQ(1, DecompressWindowsDIB(c.w, c.h, out.bits, out.table, out.tableSize, out.data, out.size, out.codec,
                                          &bmi, &bits));
        EXPECT_EQ(out.bits, bmi->bmiHeader.biBitCount);
        EXPECT_EQ(c.w, bmi->bmiHeader.biWidth);
        EXPECT_EQ(c.h, bmi->bmiHeader.biHeight);
        EXPECT_EQ(Stride(out.bits, c.w) * c.h, bmi->bmiHeader.biSizeImage);
        if (out.codec != kPDCodecJpeg && out.bits == c.bits) {
            EXPECT_EQ(0, memcmp(bits, rows.data(), rows.size()));
        }
        if (out.bits <= 8) {
            EXPECT_EQ(palette[5].blue, bmi->bmiColors[5].rgbBlue);
        }
        free(bmi);
        free(bits);
    }
}

TEST_F(BitmapCodec, QualityPicksTheSmallerOfJpegAndGzip)
{
    // 100 x 100 at quality 75: both coders run, the smaller wins.
    for (bool noise : {false, true}) {
        SCOPED_TRACE(noise ? "noise" : "pattern");
        const std::vector<uint8_t> rows = Rows(24, 100, 100, noise);
        DWORD jsize = 0, zsize = 0;
        uint8_t* j = JpegCompressBitmap(rows.data(), 100, 100, 24, nullptr, 75, &jsize);
        uint8_t* z = ZipCompress(rows.data(), DWORD(rows.size()), &zsize);
        ASSERT_NE(nullptr, j);
        Coded out;
        ASSERT_EQ(0, Code(rows, 100, 100, 24, nullptr, 0, 75, &out));
        if (z && zsize <= jsize) {
            EXPECT_EQ(kPDCodecGzip, out.codec);
            EXPECT_EQ(zsize, out.size);
        } else {
            EXPECT_EQ(kPDCodecJpeg, out.codec);
            EXPECT_EQ(jsize, out.size);
        }
        free(j);
        free(z);
    }
}

TEST_F(BitmapCodec, DecompressBitmapSizesAndFailures)
{
    int bits = 0;
    tagPDColor* table = nullptr;
    DWORD tableSize = 0, size = 0;
    uint8_t* rows = nullptr;
    // Raw rows shorter than the picture come back zero-padded.
    const uint8_t shortRows[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(0, DecompressBitmap(4, 3, 24, nullptr, 0, shortRows, 5, kPDCodecRaw, &bits, &table, &tableSize, &rows,
                                  &size));
    EXPECT_EQ(36u, size);
    EXPECT_EQ(0, memcmp(rows, shortRows, 5));
    EXPECT_EQ(std::vector<uint8_t>(31, 0), std::vector<uint8_t>(rows + 5, rows + 36));
    free(rows);

    // A JPEG record always reports 24-bit rows.
    const std::vector<uint8_t> pic = Rows(24, 20, 10, false);
    DWORD jsize = 0;
    uint8_t* jpg = JpegCompressBitmap(pic.data(), 20, 10, 24, nullptr, 90, &jsize);
    ASSERT_NE(nullptr, jpg);
    ASSERT_EQ(0, DecompressBitmap(20, 10, 8, nullptr, 0, jpg, jsize, kPDCodecJpeg, &bits, &table, &tableSize, &rows,
                                  &size));
    EXPECT_EQ(Stride(24, 20) * 10, size);
    free(rows);
    // A stream of another size than the record's is refused.
    EXPECT_EQ(1, DecompressBitmap(21, 10, 24, nullptr, 0, jpg, jsize, kPDCodecJpeg, &bits, &table, &tableSize, &rows,
                                  &size));
    EXPECT_EQ(nullptr, rows);
    free(jpg);

    EXPECT_EQ(1, DecompressBitmap(4, 3, 24, nullptr, 0, shortRows, 5, 7, &bits, &table, &tableSize, &rows, &size));
    BITMAPINFO* bmi = nullptr;
    uint8_t* out = nullptr;
    EXPECT_EQ(0, DecompressWindowsDIB(0, 3, 24, nullptr, 0, shortRows, 5, kPDCodecRaw, &bmi, &out));
    EXPECT_EQ(nullptr, bmi);
    EXPECT_EQ(0, DecompressWindowsDIB(3, 3, 0, nullptr, 0, shortRows, 5, kPDCodecRaw, &bmi, &out));
    // A gzip record that inflates short.
    DWORD zsize = 0;
    const std::vector<uint8_t> flat(2000, 9);
    uint8_t* z = ZipCompress(flat.data(), 2000, &zsize);
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(0, DecompressWindowsDIB(50, 20, 24, nullptr, 0, z, zsize, kPDCodecGzip, &bmi, &out));
    free(z);
}

// A palette record whose rows cannot be made still hands back its colour
// table and the rows' size; the DIB made of it fails and keeps nothing (the
// leak check at exit sees a table left behind).
TEST_F(BitmapCodec, APaletteRecordWhoseRowsFailKeepsItsTable)
{
    std::vector<tagPDColor> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    const std::vector<uint8_t> pic = Rows(24, 20, 10, false);
    DWORD jsize = 0;
    uint8_t* jpg = JpegCompressBitmap(pic.data(), 20, 10, 24, nullptr, 90, &jsize);
    ASSERT_NE(nullptr, jpg);
    DWORD zsize = 0;
    const std::vector<uint8_t> flat(2000, 9);
    uint8_t* z = ZipCompress(flat.data(), 2000, &zsize);
    ASSERT_NE(nullptr, z);
    const std::vector<uint8_t> raw = Rows(8, 21, 10, true);
    struct Case {
        const char* name;
        int w, codec;
        const uint8_t* bits;
        DWORD size;
        DWORD rowsSize;
    } const kCases[] = {
        {"a codec the engine does not know", 21, 7, raw.data(), DWORD(raw.size()), DWORD(Stride(8, 21) * 10)},
        {"a JPEG stream of another width", 21, kPDCodecJpeg, jpg, jsize, DWORD(Stride(24, 21) * 10)},
        {"a gzip stream that inflates short", 50, kPDCodecGzip, z, zsize, DWORD(Stride(8, 50) * 10)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int bits = 0;
        tagPDColor* table = nullptr;
        DWORD tableSize = 0, size = 0;
        uint8_t* rows = nullptr;
        EXPECT_EQ(1, DecompressBitmap(c.w, 10, 8, palette.data(), 768, c.bits, c.size, c.codec, &bits, &table,
                                      &tableSize, &rows, &size));
        EXPECT_EQ(nullptr, rows);
        EXPECT_EQ(c.rowsSize, size);
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(768u, tableSize);
        EXPECT_EQ(0, memcmp(table, palette.data(), 768));
        free(table);

        BITMAPINFO* bmi = nullptr;
        uint8_t* out = nullptr;
        EXPECT_EQ(0, DecompressWindowsDIB(c.w, 10, 8, palette.data(), 768, c.bits, c.size, c.codec, &bmi, &out));
        EXPECT_EQ(nullptr, bmi);
        EXPECT_EQ(nullptr, out);
    }
    free(jpg);
    free(z);
}

// A record's bit count past 32 gives no DIB; a JPEG record's DIB header says
// 24 bits whatever the record claims.
TEST_F(BitmapCodec, DibHeadersOfOddRecords)
{
    const uint8_t rows[16] = {};
    BITMAPINFO* bmi = nullptr;
    uint8_t* out = nullptr;
    // Raw rows of more than 32 bits have no size.
    EXPECT_EQ(0, DecompressWindowsDIB(2, 2, 33, nullptr, 0, rows, sizeof(rows), kPDCodecRaw, &bmi, &out));
    EXPECT_EQ(nullptr, bmi);
    EXPECT_EQ(nullptr, out);

    // A JPEG stream gives 24-bit rows whatever bit count its record gives,
    // one above 32 too.
    const std::vector<uint8_t> pic = Rows(24, 20, 10, false);
    DWORD jsize = 0;
    uint8_t* jpg = JpegCompressBitmap(pic.data(), 20, 10, 24, nullptr, 90, &jsize);
    ASSERT_NE(nullptr, jpg);
    for (int nRecordBits : {8, 40}) {
        SCOPED_TRACE(nRecordBits);
        ASSERT_EQ(1, DecompressWindowsDIB(20, 10, nRecordBits, nullptr, 0, jpg, jsize, kPDCodecJpeg, &bmi, &out));
        EXPECT_EQ(24, bmi->bmiHeader.biBitCount);
        EXPECT_EQ(Stride(24, 20) * 10, bmi->bmiHeader.biSizeImage);
        free(bmi);
        free(out);
    }
    free(jpg);
}

TEST_F(BitmapCodec, ShortColourTableIsPaddedWithBlack)
{
    const tagPDColor two[2] = {{255, 0, 0}, {0, 0, 255}};
    const uint8_t rows[4] = {0x01, 0x23, 0, 0};
    BITMAPINFO* bmi = nullptr;
    uint8_t* bits = nullptr;
    ASSERT_EQ(1, DecompressWindowsDIB(4, 1, 4, two, sizeof(two), rows, 4, kPDCodecRaw, &bmi, &bits));
    EXPECT_EQ(255, bmi->bmiColors[0].rgbRed);
    EXPECT_EQ(255, bmi->bmiColors[1].rgbBlue);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(0u, bmi->bmiColors[i].rgbRed | bmi->bmiColors[i].rgbGreen | bmi->bmiColors[i].rgbBlue);
    free(bmi);
    free(bits);
}

TEST(BitmapMasks, Shifts)
{
    struct Case {
        DWORD mask;
        int r, l;
    } const kCases[] = {{0xF800, 11, 3}, {0x7E0, 5, 2}, {0x1F, 0, 3}, {0, 0, 0}, {0xFF0000, 16, 0},
                        {0x3FF00000, 20, -2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(c.r, MaskToRShift(c.mask));
        EXPECT_EQ(c.l, MaskToLShift(c.mask));
    }
}

// A packed DIB: header, palette or masks, rows.
std::vector<uint8_t> PackedDib(int w, int h, int bits, uint32_t compression, const std::vector<uint32_t>& colours,
                               const std::vector<uint8_t>& rows, uint32_t clrUsed = 0)
{
    std::vector<uint8_t> d(40);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    d[12] = 1;
    d[14] = uint8_t(bits);
    put32(16, compression);
    put32(20, uint32_t(rows.size()));
    put32(32, clrUsed);
    for (uint32_t c : colours)
        for (int i = 0; i < 4; ++i)
            d.push_back(uint8_t(c >> (8 * i)));
    d.insert(d.end(), rows.begin(), rows.end());
    return d;
}

TEST_F(BitmapCodec, BitFieldsGoTo24Bits)
{
    // 5-6-5 pixels: pure red, pure green, pure blue, white.
    const std::vector<uint8_t> rows = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
    std::vector<uint8_t> dib = PackedDib(4, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, rows);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(dib.data());
    Coded out;
    ASSERT_EQ(1, NoCompressWindowsDIB(bmi, dib.data() + 40, 0, &out.codec, &out.bits, &out.table, &out.tableSize,
                                      &out.data, &out.size));
    EXPECT_EQ(24, bmi->bmiHeader.biBitCount);
    EXPECT_EQ(24, out.bits);
    EXPECT_EQ(kPDCodecRaw, out.codec);
    const uint8_t expect[12] = {0, 0, 248, 0, 252, 0, 248, 0, 0, 248, 252, 248};
    ASSERT_EQ(12u, out.size);
    EXPECT_EQ(0, memcmp(out.data, expect, 12));
    // Ten-bit channels keep their top eight bits: full red, full green, blue
    // at half, nothing.
    const std::vector<uint8_t> wide = {0x00, 0x00, 0xF0, 0x3F, 0x00, 0xFC, 0x0F, 0x00,
                                       0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<uint8_t> tenBits = PackedDib(4, 1, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, wide);
    Coded ten;
    ASSERT_EQ(1, NoCompressWindowsDIB(reinterpret_cast<BITMAPINFO*>(tenBits.data()), tenBits.data() + 40, 0,
                                      &ten.codec, &ten.bits, &ten.table, &ten.tableSize, &ten.data, &ten.size));
    const uint8_t expectTen[12] = {0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 0, 0};
    ASSERT_EQ(12u, ten.size);
    EXPECT_EQ(0, memcmp(ten.data, expectTen, 12));
    // Bit fields of 8 bits are not a format.
    std::vector<uint8_t> bad = PackedDib(4, 1, 8, 3, {0xE0, 0x1C, 0x03}, {1, 2, 3, 4});
    Coded none;
    EXPECT_EQ(0, CompressWindowsDIB(reinterpret_cast<BITMAPINFO*>(bad.data()), bad.data() + 40, 0, &none.codec,
                                    &none.bits, &none.table, &none.tableSize, &none.data, &none.size));
}

// A tiny 8-bit picture that names a whole table but hands none keeps its
// palette, black, instead of being expanded through the missing table.
TEST_F(BitmapCodec, TinyPictureWithoutItsTableKeepsABlackPalette)
{
    const std::vector<uint8_t> rows(16 * 24, 7);
    Coded out;
    ASSERT_EQ(0, Code(rows, 16, 24, 8, nullptr, 768, 75, &out));
    EXPECT_EQ(8, out.bits);
    ASSERT_EQ(768u, out.tableSize);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(0, out.table[i].red | out.table[i].green | out.table[i].blue);
}

// A palette record whose table holds fewer entries than its depth names is
// coded with a whole table, the entries given and then black, read no
// further than the bytes the table has.
TEST_F(BitmapCodec, ShortTableOfAPaletteRecordIsCodedWhole)
{
    const std::vector<tagPDColor> two = {{255, 0, 0}, {0, 0, 255}};
    const std::vector<uint8_t> rows = Rows(4, 8, 2, false);
    Coded out;
    ASSERT_EQ(0, Code(rows, 8, 2, 4, two.data(), DWORD(two.size() * 3), 75, &out));
    EXPECT_EQ(4, out.bits);
    ASSERT_EQ(48u, out.tableSize);
    EXPECT_EQ(255, out.table[0].red);
    EXPECT_EQ(255, out.table[1].blue);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(0, out.table[i].red | out.table[i].green | out.table[i].blue);
}

TEST_F(BitmapCodec, PaletteOfAShortDibTable)
{
    // biClrUsed 2 of 16: the codec table holds 16 entries, the rest black.
    std::vector<uint8_t> dib = PackedDib(8, 2, 4, 0, {0x00FF0000, 0x0000FF00}, std::vector<uint8_t>(8, 0x10), 2);
    Coded out;
    ASSERT_EQ(1, CompressWindowsDIB(reinterpret_cast<BITMAPINFO*>(dib.data()), dib.data() + 48, 75, &out.codec,
                                    &out.bits, &out.table, &out.tableSize, &out.data, &out.size));
    ASSERT_EQ(48u, out.tableSize);
    EXPECT_EQ(255, out.table[0].red);
    EXPECT_EQ(255, out.table[1].green);
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(0, out.table[i].red | out.table[i].green | out.table[i].blue);
}

// A DIB whose stored size (run-length or JPEG data) is below what its rows
// take is not coded as rows: the coder would read past its bytes.
TEST_F(BitmapCodec, DibWhoseStoredSizeIsBelowItsRowsIsNotCoded)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        size_t offset;
    } const kCases[] = {
        {"run-length, 8 bytes for 16", PackedDib(5, 2, 8, 1, std::vector<uint32_t>(256), {3, 0x41, 0, 0, 5, 0x42, 0, 1}),
         40 + 1024},
        {"JPEG inside, 5 bytes for 16", PackedDib(2, 2, 24, 4, {}, {0xFF, 0xD8, 0xFF, 0xD9, 0}), 40},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> dib = c.dib;
        Coded out;
        EXPECT_EQ(0, CompressWindowsDIB(reinterpret_cast<BITMAPINFO*>(dib.data()), dib.data() + c.offset, 75, &out.codec,
                                        &out.bits, &out.table, &out.tableSize, &out.data, &out.size));
        EXPECT_EQ(nullptr, out.data);
    }
}

TEST(RunLength, Rle8Example)
{
    const uint8_t data[] = {0x03, 0x41, 0x00, 0x00, 0x05, 0x42, 0x00, 0x01};
    BITMAPINFOHEADER h = {40, 5, 2, 1, 8, 1, sizeof(data), 0, 0, 0, 0};
    uint8_t* rows = DecodeRLE8Bitmap(&h, data);
    ASSERT_NE(nullptr, rows);
    EXPECT_EQ(0u, h.biCompression);
    EXPECT_EQ(16u, h.biSizeImage);
    const uint8_t expect[16] = {0x41, 0x41, 0x41, 0, 0, 0, 0, 0, 0x42, 0x42, 0x42, 0x42, 0x42, 0, 0, 0};
    EXPECT_EQ(0, memcmp(rows, expect, 16));
    free(rows);
    BITMAPINFOHEADER wrong = {40, 5, 2, 1, 4, 1, sizeof(data), 0, 0, 0, 0};
    EXPECT_EQ(nullptr, DecodeRLE8Bitmap(&wrong, data));
    EXPECT_EQ(nullptr, DecodeRLE4Bitmap(&wrong, data));
    // Each expander takes its own pair only: 8-bit runs into 4-bit rows would
    // write past them.
    BITMAPINFOHEADER rle4 = {40, 5, 2, 1, 4, 2, sizeof(data), 0, 0, 0, 0};
    EXPECT_EQ(nullptr, DecodeRLE8Bitmap(&rle4, data));
    BITMAPINFOHEADER rle8 = {40, 5, 2, 1, 8, 1, sizeof(data), 0, 0, 0, 0};
    EXPECT_EQ(nullptr, DecodeRLE4Bitmap(&rle8, data));
}

TEST(RunLength, RunsAndMovesStopAtTheEdges)
{
    // A run past the right edge, a move past the top, an absolute run cut by
    // the data's end: nothing lands outside the 3 x 2 rows.
    const uint8_t data[] = {0xFF, 0x07, 0x00, 0x00, 0x02, 0x08, 0x00, 0x02, 0x01, 0x09, 0x00,
                            0x02, 0x00, 0x07, 0x00, 0x05, 0x01, 0x02};
    BITMAPINFOHEADER h = {40, 3, 2, 1, 8, 1, sizeof(data), 0, 0, 0, 0};
    uint8_t* rows = DecodeRLE8Bitmap(&h, data);
    ASSERT_NE(nullptr, rows);
    const uint8_t expect[8] = {7, 7, 7, 0, 8, 8, 0, 0};
    EXPECT_EQ(0, memcmp(rows, expect, 8));
    free(rows);
}

void WriteBmpFile(const std::string& path, const std::vector<uint8_t>& dib, uint32_t paletteBytes)
{
    std::vector<uint8_t> f = {'B', 'M'};
    const uint32_t size = uint32_t(14 + dib.size()), off = 14 + 40 + paletteBytes;
    for (uint32_t v : {size, 0u, off})
        for (int i = 0; i < 4; ++i)
            f.push_back(uint8_t(v >> (8 * i)));
    f.insert(f.end(), dib.begin(), dib.end());
    ASSERT_TRUE(OXTestWriteFile(path, f.data(), f.size()));
}

// Our expansion, looked up in the file's palette, against ImageMagick's
// reading of the same file written out as a plain 24-bit BMP.
void ExpectLikeImageMagick(const std::string& rleFile)
{
    const std::vector<uint8_t> f = Bytes(rleFile);
    ASSERT_GT(f.size(), 54u);
    BITMAPINFOHEADER h;
    memcpy(&h, &f[14], 40);
    const uint32_t off = LeRead32(&f[10]);
    const int bits = h.biBitCount;
    uint8_t* rows = bits == 8 ? DecodeRLE8Bitmap(&h, &f[off]) : DecodeRLE4Bitmap(&h, &f[off]);
    ASSERT_NE(nullptr, rows);
    const std::string plain = rleFile + ".24.bmp";
    ASSERT_EQ(0, Shell("convert " + rleFile + " -type TrueColor BMP3:" + plain));
    Picture ref;
    ASSERT_TRUE(ReadBmp(Bytes(plain), &ref));
    ASSERT_EQ(h.biWidth, ref.width);
    const uint8_t* pal = &f[54];
    const size_t stride = Stride(bits, h.biWidth);
    int mismatches = 0;
    for (int y = 0; y < h.biHeight; ++y)
        for (int x = 0; x < h.biWidth; ++x) {
            const uint8_t* row = rows + stride * size_t(h.biHeight - 1 - y);
            const int index = bits == 8 ? row[x] : ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4);
            mismatches += memcmp(pal + 4 * index, ref.At(x, y), 3) != 0;
        }
    EXPECT_EQ(0, mismatches);
    free(rows);
}

TEST(RunLength, Rle8OfImageMagick)
{
    const std::string file = Scratch("rle8.bmp");
    ASSERT_EQ(0, Shell("convert -size 37x23 xc:gray50 -fill red -draw 'circle 10,10 15,14' -fill blue -draw "
                       "'line 0,22 36,0' -type Palette -compress RLE BMP3:" +
                       file));
    const std::vector<uint8_t> f = Bytes(file);
    ASSERT_EQ(1u, LeRead32(&f[30])) << "ImageMagick wrote RLE8";
    ExpectLikeImageMagick(file);
}

TEST(RunLength, Rle4ReadByImageMagick)
{
    // ImageMagick writes no RLE4, but reads it: runs, absolute runs (with
    // their padding), a move and the end of the bitmap, 12 x 4 pixels.
    const std::vector<uint8_t> data = {
        0x04, 0x12, 0x00, 0x04, 0x34, 0x56, 0x04, 0x77, 0x00, 0x00,  // row 0
        0x0C, 0xAB, 0x00, 0x00,                                      // row 1
        0x00, 0x02, 0x04, 0x01, 0x06, 0xCD, 0x00, 0x00,              // move to (4, 2), run, row 3
        0x00, 0x06, 0xFE, 0xDC, 0xBA, 0x00, 0x06, 0x21, 0x00, 0x01,  // row 3, end of bitmap
    };
    std::vector<uint32_t> palette(16);
    for (int i = 0; i < 16; ++i)
        palette[size_t(i)] = uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 7);
    std::vector<uint8_t> dib = PackedDib(12, 4, 4, 2, palette, data);
    const std::string file = Scratch("rle4.bmp");
    WriteBmpFile(file, dib, 64);
    ExpectLikeImageMagick(file);
}

TEST(RunLength, InvertWindowsDib)
{
    uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BITMAPINFOHEADER h = {40, 1, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, InvertWindowsDIB(&h, rows));
    EXPECT_EQ(1, rows[0]);
    h.biHeight = -2;
    EXPECT_EQ(1, InvertWindowsDIB(&h, rows));
    const uint8_t expect[8] = {5, 6, 7, 8, 1, 2, 3, 4};
    EXPECT_EQ(0, memcmp(rows, expect, 8));
    EXPECT_EQ(-2, h.biHeight);
    // Top-down rows of no bytes turn without a byte read or written.
    for (const auto& dims : {std::make_pair(0, 24), std::make_pair(1, 0)}) {
        h.biWidth = dims.first;
        h.biBitCount = uint16_t(dims.second);
        EXPECT_EQ(1, InvertWindowsDIB(&h, rows));
        EXPECT_EQ(0, memcmp(rows, expect, 8));
    }
}

TEST(PackedDib, Checks)
{
    const std::vector<uint8_t> rows4(8, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        size_t cut;
        bool ok;
        uint64_t offset;
    } const kCases[] = {
        {"24 bits", PackedDib(2, 2, 24, 0, {}, std::vector<uint8_t>(16)), 0, true, 40},
        {"top-down", PackedDib(2, -2, 24, 0, {}, std::vector<uint8_t>(16)), 0, true, 40},
        {"rows cut", PackedDib(2, 2, 24, 0, {}, std::vector<uint8_t>(16)), 1, false, 0},
        {"zero width", PackedDib(0, 2, 24, 0, {}, std::vector<uint8_t>(16)), 0, false, 0},
        {"zero height", PackedDib(2, 0, 24, 0, {}, std::vector<uint8_t>(16)), 0, false, 0},
        {"huge", PackedDib(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, {}), 0, false, 0},
        {"2 bits", PackedDib(2, 2, 2, 0, {1, 2, 3, 4}, rows4), 0, false, 0},
        {"palette of 2 used", PackedDib(4, 2, 4, 0, {1, 2}, rows4, 2), 0, true, 48},
        {"palette cut", PackedDib(4, 2, 4, 0, {1, 2}, {}, 0), 0, false, 0},
        {"masks", PackedDib(2, 1, 16, 3, {0xF800, 0x7E0, 0x1F}, {1, 2, 3, 4}), 0, true, 40},
        {"masks of 24 bits", PackedDib(1, 1, 24, 3, {0xFF0000, 0xFF00, 0xFF}, {1, 2, 3, 0}), 0, false, 0},
        {"rle top-down", PackedDib(2, -2, 8, 1, std::vector<uint32_t>(256), {0, 1}), 0, false, 0},
        {"rle", PackedDib(2, 2, 8, 1, std::vector<uint32_t>(256), {0, 1}), 0, true, 40 + 1024},
        {"jpeg inside", PackedDib(2, 2, 24, 4, {}, std::vector<uint8_t>(16)), 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint64_t offset = 0;
        EXPECT_EQ(c.ok, PDCheckPackedDIB(c.dib.data(), c.dib.size() - c.cut, &offset));
        if (c.ok) {
            EXPECT_EQ(c.offset, offset);
        }
    }
    EXPECT_FALSE(PDCheckPackedDIB(nullptr, 100, nullptr));
}

size_t CountOf(const std::string& text, const char* needle)
{
    const std::string hex = OXTestHex(needle, strlen(needle));
    size_t n = 0;
    for (size_t pos = text.find(hex); pos != std::string::npos; pos = text.find(hex, pos + 1))
        ++n;
    return n;
}

// Sizes that a few outside bytes claim and no page could show: refused
// before any pixel memory is taken (2.1 GB, 1 GiB, 8 GB and 2 GiB here),
// each with a trace line.
TEST_F(BitmapCodec, HostileSizesAreRefusedBeforeAllocating)
{
    const size_t before = CountOf(PDTestModuleTrace(), "pixels is more than a page shows");
    // 3.4 KB of run-length data for 46000 x 46000 pixels of 8 bits.
    std::vector<uint8_t> runs;
    for (int i = 0; i < 1700; ++i)
        runs.insert(runs.end(), {0xFF, uint8_t(i)});
    runs.insert(runs.end(), {0, 1});
    const std::vector<uint8_t> rle = PackedDib(46000, 46000, 8, 1, std::vector<uint32_t>(256), runs);
    uint64_t offset = 0;
    EXPECT_FALSE(PDCheckPackedDIB(rle.data(), rle.size(), &offset));
    BITMAPINFOHEADER h;
    memcpy(&h, rle.data(), sizeof(h));
    EXPECT_EQ(nullptr, DecodeRLE8Bitmap(&h, rle.data() + 40 + 1024));

    // A record of 16 bytes whose rows would be 16384 x 16384 x 4 bytes.
    const std::vector<uint8_t> bytes(16, 0x55);
    int bits = 0;
    tagPDColor* table = nullptr;
    DWORD tableSize = 0, size = 0;
    uint8_t* rows = nullptr;
    EXPECT_EQ(1, DecompressBitmap(16384, 16384, 32, nullptr, 0, bytes.data(), DWORD(bytes.size()), kPDCodecRaw,
                                  &bits, &table, &tableSize, &rows, &size));
    EXPECT_EQ(nullptr, rows);

    // A JPEG whose frame header claims 46000 x 46000.
    const std::string jpg = Scratch("huge_frame.jpg");
    ASSERT_EQ(0, Shell("convert -size 8x8 xc:orange -quality 80 " + jpg));
    std::vector<uint8_t> stream = Bytes(jpg);
    bool patched = false;
    for (size_t i = 2; i + 9 < stream.size() && !patched; ++i)
        if (stream[i] == 0xFF && (stream[i + 1] == 0xC0 || stream[i + 1] == 0xC2)) {
            stream[i + 5] = stream[i + 7] = 46000 >> 8;
            stream[i + 6] = stream[i + 8] = 46000 & 0xFF;
            patched = true;
        }
    ASSERT_TRUE(patched);
    int w = 0, hh = 0;
    EXPECT_EQ(1, ReadHeaderInfoFromJpg(stream.data(), DWORD(stream.size()), &w, &hh));
    EXPECT_EQ(46000, w);
    EXPECT_EQ(nullptr, JpegDecompressBitmap(stream.data(), DWORD(stream.size()), 24));
    EXPECT_EQ(before + 4, CountOf(PDTestModuleTrace(), "pixels is more than a page shows"));

    // A gzip stream of a hundred bytes cannot inflate to 2 GiB, whatever the
    // record says.
    std::vector<uint8_t> zeros(100000, 0);
    DWORD zipped = 0;
    uint8_t* z = ZipCompress(zeros.data(), DWORD(zeros.size()), &zipped);
    ASSERT_NE(nullptr, z);
    EXPECT_LT(zipped, 1000u);
    EXPECT_EQ(nullptr, ZipDecompress(z, zipped, 0x7FFFFF00u));
    uint8_t* back = ZipDecompress(z, zipped, DWORD(zeros.size()));
    EXPECT_NE(nullptr, back);
    free(back);
    free(z);
    EXPECT_EQ(1u, CountOf(PDTestModuleTrace(), "cannot inflate to 2147483392"));
}

}  // namespace
