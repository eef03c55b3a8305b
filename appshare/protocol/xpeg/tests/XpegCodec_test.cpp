// xpeg stream layout, hollow blocks, the plain and SSE2 paths, and refusal of
// damaged streams and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appshare/protocol/xpeg/Xpeg.h"
#include "appshare/protocol/xpeg/XpegBuffers.h"
#include "appshare/protocol/xpeg/XpegCodec.h"
#include "appshare/protocol/xpeg/XpegColor.h"
#include "appshare/protocol/xpeg/XpegDct.h"
#include "appshare/protocol/xpeg/XpegHuffman.h"
#include "appshare/protocol/xpeg/tests/XpegTestPictures.h"

namespace {

using xpegtest::Kind;
using xpegtest::MakePicture;
using xpegtest::Picture;
using xpegtest::SettingFor;

struct PictureFree {
    void operator()(uint8_t* p) const { DLCXpegMemFree(p); }
};
using Decoded = std::unique_ptr<uint8_t, PictureFree>;

// Sets the processor flags for one test and puts them back.
class CodecPath {
public:
    explicit CodecPath(bool sse2) : saved_(g_cpu) { g_cpu = sse2 ? kXpegCpuSse2 : 0; }
    ~CodecPath() { g_cpu = saved_; }

private:
    uint32_t saved_;
};

std::vector<uint8_t> Compress(Picture& p, uint32_t quality, uint8_t* hollow = nullptr)
{
    tagXpegSetting s = SettingFor(p, quality, hollow);
    uint32_t len = 0;
    uint8_t* out = DLCXpegCompress(&s, p.pixels.data(), &len);
    EXPECT_NE(out, nullptr);
    return out ? std::vector<uint8_t>(out, out + len) : std::vector<uint8_t>{};
}

Decoded Decompress(std::vector<uint8_t> stream, uint32_t width, uint32_t height)
{
    uint32_t size = 0;
    Decoded d(DLCXpegDecompress(stream.data(), uint32_t(stream.size()), &size));
    EXPECT_NE(d, nullptr);
    if (d) {
        EXPECT_EQ(size, 4 * width * height);
    }
    return d;
}

// Largest channel difference, and how many channel values differ by more
// than `limit`.
int MaxDiff(const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height, int limit = 255,
            size_t* over = nullptr)
{
    int worst = 0;
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(a[4 * i + c]) - int(b[4 * i + c]));
            worst = std::max(worst, d);
            if (over && d > limit)
                ++*over;
        }
    return worst;
}

TEST(XpegCodecTest, StreamHeaderAndSectionForms)
{
    CodecPath plain(false);
    struct Case {
        const char* name;
        uint32_t width, height;
        bool checker;          // a table that does not compress
        size_t qualityOffset;  // where the quality byte stands
        std::vector<uint8_t> section;
    } const kCases[] = {
        {"1x1: the header byte alone", 1, 1, false, 6, {0x52}},
        {"N = 2040: one-byte length", 320, 408, true, 5 + 1 + 1 + 255, {0x00, 0xFF}},
        {"N = 2041: 16-bit length", 104, 1256, true, 5 + 1 + 2 + 256, {0x00, 0x01, 0x01}},
        {"N = 12288: compressed", 768, 1024, false, 6, {0x52}},
        {"N = 12290: bitmap", 80, 9832, false, 5 + 1537, {0x00, 0x00}},
        {"N = 65536: no section", 2048, 2048, false, 5, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Picture p = MakePicture(Kind::Flat, c.width, c.height);
        uint32_t n = ((c.width + 7) / 8) * ((c.height + 7) / 8);
        std::vector<uint8_t> table(n);
        for (uint32_t i = 0; c.checker && i < n; ++i)
            table[i] = i & 1;
        std::vector<uint8_t> s = Compress(p, 80, table.data());
        ASSERT_GT(s.size(), c.qualityOffset + 2);
        const uint8_t head[] = {2, uint8_t(c.width >> 8), uint8_t(c.width), uint8_t(c.height >> 8), uint8_t(c.height)};
        EXPECT_EQ(std::memcmp(s.data(), head, 5), 0);
        EXPECT_EQ(std::vector<uint8_t>(s.begin() + 5, s.begin() + 5 + c.section.size()), c.section);
        EXPECT_EQ(s[c.qualityOffset], 80);
        EXPECT_EQ(s[s.size() - 2], 0xFF);
        EXPECT_EQ(s.back(), 0xD9);
        Decoded d = Decompress(s, c.width, c.height);
        ASSERT_NE(d, nullptr);
        const uint8_t* mid = d.get() + 4 * (size_t(c.height / 2) * c.width + c.width / 2);
        EXPECT_NEAR(mid[2], 200, 2);
        EXPECT_NEAR(mid[1], 120, 2);
        EXPECT_NEAR(mid[0], 40, 2);
        if (c.checker) {
            // Hollow blocks get the fixed mid-grey fill.
            const uint8_t* hollow = d.get() + 4 * (size_t(c.height - 1) * c.width + 8 + 3);
            EXPECT_NEAR(hollow[1], 153, 40);
        }
    }
}

TEST(XpegCodecTest, AllHollowPictureCodesNothing)
{
    CodecPath plain(false);
    Picture p = MakePicture(Kind::Photo, 40, 24);
    std::vector<uint8_t> table(5 * 3, 1);
    std::vector<uint8_t> s = Compress(p, 75, table.data());
    EXPECT_EQ(s, (std::vector<uint8_t>{2, 0, 40, 0, 24, 0x58, 75, 0xFF, 0xD9}));
    Decoded d = Decompress(s, 40, 24);
    ASSERT_NE(d, nullptr);
    // One fixed fill everywhere.
    for (size_t i = 1; i < 40 * 24; ++i)
        ASSERT_EQ(std::memcmp(d.get(), d.get() + 4 * i, 4), 0) << i;
}

TEST(XpegCodecTest, CodedBlocksDecodeAsInAFullEncode)
{
    for (bool sse2 : {false, true}) {
        SCOPED_TRACE(sse2 ? "sse2" : "plain");
        CodecPath path(sse2);
        Picture p = MakePicture(Kind::Photo, 64, 48);
        std::vector<uint8_t> none(8 * 6, 0), left(8 * 6, 0);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c)
                left[r * 8 + c] = 1;
        Decoded full = Decompress(Compress(p, 75, none.data()), 64, 48);
        std::vector<uint8_t> partial = Compress(p, 75, left.data());
        Decoded part = Decompress(partial, 64, 48);
        ASSERT_TRUE(full && part);
        // Columns from 34 on are untouched by the fill's chroma neighbour.
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 34; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(full.get()[4 * (y * 64 + x) + c], part.get()[4 * (y * 64 + x) + c])
                        << x << "," << y;
    }
}

TEST(XpegCodecTest, OneCodedLuminanceBlockCodesBothChromaBlocks)
{
    CodecPath plain(false);
    Picture p = MakePicture(Kind::Gradient, 16, 16);
    uint8_t none[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 0};
    Decoded full = Decompress(Compress(p, 90, none), 16, 16);
    Decoded part = Decompress(Compress(p, 90, one), 16, 16);
    ASSERT_TRUE(full && part);
    // The bottom-right block (memory rows 0..7, columns 8..15) is coded in
    // both; its chroma too.
    for (uint32_t row = 0; row < 8; ++row)
        EXPECT_EQ(std::memcmp(full.get() + 4 * (row * 16 + 8), part.get() + 4 * (row * 16 + 8), 32), 0) << row;
}

TEST(XpegCodecTest, SmallAndOddSizesRoundTripOnBothPaths)
{
    struct Size {
        uint32_t width, height;
    } const kSizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 5}, {17, 3}, {24, 17}, {33, 31}, {100, 18}};
    for (bool sse2 : {false, true})
        for (const Size& sz : kSizes) {
            SCOPED_TRACE(testing::Message() << (sse2 ? "sse2 " : "plain ") << sz.width << "x" << sz.height);
            CodecPath path(sse2);
            Picture p = MakePicture(Kind::Gradient, sz.width, sz.height);
            const std::vector<uint8_t> stream = Compress(p, 90);
            Decoded d = Decompress(stream, sz.width, sz.height);
            ASSERT_NE(d, nullptr);
            EXPECT_GE(xpegtest::Psnr(p, d.get()), 30.0);
            // Lines exactly 4 x width apart at any address: nothing past a
            // line is read, and the stream is the same.
            Picture tight = p;
            tight.lineBytes = 4 * sz.width;
            tight.pixels.assign(size_t(tight.lineBytes) * sz.height + 1, 0);
            for (uint32_t row = 0; row < sz.height; ++row)
                std::memcpy(tight.pixels.data() + 1 + size_t(row) * tight.lineBytes, p.Line(row), tight.lineBytes);
            tagXpegSetting s = SettingFor(tight, 90);
            uint32_t len = 0;
            const uint8_t* out = DLCXpegCompress(&s, tight.pixels.data() + 1, &len);
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::vector<uint8_t>(out, out + len), stream);
        }
}

TEST(XpegCodecTest, Sse2PathAgreesWithThePlainPath)
{
    Picture p = MakePicture(Kind::Photo, 67, 45);
    std::vector<uint8_t> stream;
    Decoded viaPlain, viaSse2;
    {
        CodecPath sse2(true);
        stream = Compress(p, 75);
        viaSse2 = Decompress(stream, 67, 45);
    }
    {
        CodecPath plain(false);
        viaPlain = Decompress(stream, 67, 45);
    }
    ASSERT_TRUE(viaPlain && viaSse2);
    // The two inverse transforms differ by up to 1 in a sample, which blue's
    // factor of 1.772 on chroma can make 3 in a rare channel value.
    size_t over = 0;
    EXPECT_LE(MaxDiff(viaPlain.get(), viaSse2.get(), 67, 45, 2, &over), 3);
    EXPECT_LE(over * 1000, 67u * 45 * 3);
    EXPECT_GE(xpegtest::Psnr(p, viaSse2.get()), 32.0);
    // Byte 3 of every pixel is 0 on both paths.
    for (size_t i = 0; i < 67 * 45; ++i)
        ASSERT_EQ(viaPlain.get()[4 * i + 3] | viaSse2.get()[4 * i + 3], 0);
}

TEST(XpegCodecTest, WhiteAndBlackSamplesOfBothForms)
{
    tagxpegbufs bufs{};
    ASSERT_EQ(reallocate_large_buf(&bufs, 64, 1, 1, 0, 0), 1);
    tagColorTbls tbls;
    ASSERT_EQ(init_color_tables(1, &tbls, &bufs), 1);
    tagcolormgr cm{};
    for (int c = 0; c < 3; ++c)
        cm.m_pClrBuf[c] = bufs.m_pColorBuf[c];
    cm.m_dwExtClrBufLen = 64;
    cm.m_pRGBYCCClrTbl = tbls.m_pRGB2YCCClrTbl;
    std::vector<uint8_t> limit(kXpegRangeLimTblSize);
    std::vector<int32_t> inverse(kXpegYcc2RgbTblsSize / 4);
    ASSERT_EQ(init_range_limit_tbl(limit.data()), 1);
    ASSERT_EQ(init_ycc2rgb_clr_tbls(inverse.data()), 1);
    cm.m_pRangeLimTbl = limit.data() + 256;
    cm.m_pYCC2RGBCrRedTbl = inverse.data();
    cm.m_pYCC2RGBCbBlueTbl = inverse.data() + 256;
    cm.m_pYCC2RGBCrGreenTbl = inverse.data() + 512;
    cm.m_pYCC2RGBCbGreenTbl = inverse.data() + 768;
    alignas(16) uint8_t line[64];
    struct Case {
        uint8_t value;
        uint8_t plain[3];
        int8_t sse2[3];
    } const kCases[] = {{255, {255, 128, 128}, {127, 0, 0}}, {0, {0, 128, 128}, {-128, 0, 0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.value));
        std::memset(line, c.value, sizeof line);
        cm.m_dwColorBufIdx = 0;
        rgb_to_ycc(line, 16, &cm);
        cm.m_dwColorBufIdx = 64;
        rgb_to_ycc_opt(line, 16, &cm);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cm.m_pClrBuf[k][0], c.plain[k]);
            EXPECT_EQ(int8_t(cm.m_pClrBuf[k][64 + 15]), c.sse2[k]);
        }
        // Back to pixels: the plain formula writes blue, green and red and
        // leaves the fourth byte as it was.
        uint8_t pixels[64];
        std::memset(pixels, 0xAA, sizeof pixels);
        cm.m_dwColorBufIdx = 0;
        ycc_to_rgb(pixels, 16, &cm);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pixels[4 * i] & pixels[4 * i + 1] & pixels[4 * i + 2], c.value);
            EXPECT_EQ(pixels[4 * i] | pixels[4 * i + 1] | pixels[4 * i + 2], c.value);
            EXPECT_EQ(pixels[4 * i + 3], 0xAA);
        }
    }
    xpeg_free(bufs.m_pOneLargeBuf);
}

// Chroma at the picture's edges, through a whole round trip at quality 100:
// a red left part and a blue right part. Below a downsampled width of 3 the
// plain path replicates each chroma sample (pixel 1 stays red); from 3 on,
// and always on the SSE2 path, the triangle filter blends pixel 1 towards
// blue. The last chroma sample of an odd width averages the last column with
// itself, and the first and last line pairs take their own chroma line as
// the neighbour outside the picture.
TEST(XpegCodecTest, ChromaAtThePictureEdges)
{
    struct Case {
        const char* name;
        bool sse2;
        uint32_t width, height, redColumns;
        uint32_t x, y;
        enum { Red, Blue, Blended } expect;  // the pixel at (x, y)
    } const kCases[] = {
        {"width 4 plain: replication", false, 4, 2, 2, 1, 0, Case::Red},
        {"width 4 sse2: filtered", true, 4, 2, 2, 1, 0, Case::Blended},
        {"width 6 plain: filtered", false, 6, 2, 2, 1, 0, Case::Blended},
        {"width 3: last column averaged with itself", false, 3, 2, 2, 2, 1, Case::Blue},
        {"width 19 sse2: last column averaged with itself", true, 19, 2, 16, 18, 1, Case::Blue},
        {"first line pair", false, 16, 16, 16, 5, 0, Case::Red},
        {"last line pair", false, 16, 16, 16, 5, 15, Case::Red},
        {"first line pair sse2", true, 16, 16, 16, 5, 0, Case::Red},
        {"last line pair sse2", true, 16, 16, 16, 5, 15, Case::Red},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CodecPath path(c.sse2);
        Picture p = MakePicture(Kind::Flat, c.width, c.height);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                uint8_t* px = p.Line(c.height - 1 - y) + 4 * x;
                bool red = x < c.redColumns;
                px[0] = red ? 0 : 255;
                px[1] = 0;
                px[2] = red ? 255 : 0;
            }
        Decoded d = Decompress(Compress(p, 100), c.width, c.height);
        ASSERT_NE(d, nullptr);
        const uint8_t* px = d.get() + 4 * (size_t(c.height - 1 - c.y) * c.width + c.x);
        const int blue = c.expect == Case::Blue ? 255 : 0;
        const int diff = std::max({std::abs(px[0] - blue), std::abs(int(px[1])), std::abs(px[2] - (255 - blue))});
        if (c.expect == Case::Blended)
            EXPECT_GE(diff, 30) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
        else
            EXPECT_LE(diff, 8) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }
}

// One block through both transform paths. A flat block of v gives the DC
// 64 x (v - 128) (times 8 over the divisor 8 x 1 the tables hold) and no AC;
// a DC alone decodes to one sample in all 64 places, clamped to 255 on the
// plain path and to the signed 127 on the SSE2 path. Quantisation rounds
// half away from zero and gives 0 below the divisor.
TEST(XpegCodecTest, TransformOfFlatAndClampedBlocks)
{
    struct Quantised {
        int c, d, q;
    } const kQuantised[] = {{3, 8, 0}, {-3, 8, 0}, {4, 8, 1}, {-4, 8, -1}, {20, 8, 3}, {-27, 16, -2}, {7, 16, 0}};
    for (const Quantised& q : kQuantised)
        EXPECT_EQ(xpeg_quantise(q.c, q.d), q.q) << q.c << " / " << q.d;

    std::vector<uint8_t> limit(kXpegRangeLimTblSize);
    ASSERT_EQ(init_range_limit_tbl(limit.data()), 1);
    std::vector<int32_t> divisors(64, 8), plainMuls(64, 1), sse2Muls(64, 8);
    struct Path {
        bool sse2;
        XpegFDctFn forward;
        XpegIDctFn inverse;
        const std::vector<int32_t>* muls;
    } const kPaths[] = {{false, do_forward_dct, do_inverse_dct, &plainMuls},
                        {true, do_forward_dct_asm, do_inverse_dct_asm, &sse2Muls}};
    for (const Path& path : kPaths)
        for (int v : {0, 1, 77, 128, 200, 255}) {
            SCOPED_TRACE(testing::Message() << (path.sse2 ? "sse2 " : "plain ") << v);
            tagdctinfo info{};
            info.m_nLineWidth = 64;
            info.pDivisors = divisors.data();
            info.pMuls = path.muls->data();
            info.m_pRangeLimTbl = limit.data() + 384;
            alignas(16) uint8_t samples[8 * 64];
            std::memset(samples, path.sse2 ? uint8_t(v - 128) : uint8_t(v), sizeof samples);
            int32_t work[64];
            alignas(16) int16_t block[64];
            path.forward(&info, work, block, samples);
            EXPECT_EQ(block[0], 8 * (v - 128));
            for (int k = 1; k < 64; ++k)
                ASSERT_EQ(block[k], 0) << k;
            // Back, and with a DC past the sample range either way.
            for (int dc : {8 * (v - 128), 8 * (v - 128) + 2000, 8 * (v - 128) - 2000}) {
                std::memset(block, 0, sizeof block);
                block[0] = int16_t(dc);
                std::memset(samples, 0x5A, sizeof samples);
                path.inverse(&info, work, block, samples, 8);
                const int want = std::clamp(128 + dc / 8, 0, 255);
                // Only the block at column 8 is written.
                for (int r = 0; r < 8; ++r)
                    for (int x = 0; x < 24; ++x) {
                        const uint8_t s = samples[64 * r + x];
                        if (x < 8 || x >= 16)
                            ASSERT_EQ(s, 0x5A) << r << " " << x;
                        else
                            ASSERT_EQ(path.sse2 ? int8_t(s) + 128 : s, want) << dc << " at " << r << " " << x;
                    }
            }
        }
}

// A Huffman pass over the standard tables of one MCU, without a picture.
void SetUpHuffmanPass(tagxpegbufs* bufs, tagimginfo* img, int bCompression)
{
    ASSERT_EQ(reallocate_large_buf(bufs, 64, bCompression, 1, 0, 0), 1);
    img->m_pXpgBufs = bufs;
    img->m_nBlocksInMCU = kXpegBlocksInMCU;
    for (int c = 0; c < 3; ++c)
        img->m_xpgCompt[c].m_nDCTblNo = img->m_xpgCompt[c].m_nACTblNo = c ? 1 : 0;
    ASSERT_EQ(init_std_huff_tables(img), 1);
    if (bCompression) {
        ASSERT_EQ(init_huff_coder(img), 1);
        ASSERT_EQ(start_pass_huff(img), 1);
    } else {
        ASSERT_EQ(init_huff_decoder(img), 1);
        ASSERT_EQ(start_pass_huff_decoder(img), 1);
    }
}

// Exact bits of single blocks with the standard luminance tables (DC
// categories 0 "00", 1 "010", 3 "100", 11 "111111110"; AC end of block
// "1010", 16 zeros "11111111001", run 3 size 1 "111010", size 1 "00"), the
// flush's 1 bits, byte stuffing, and the way back. A hollow block is neither
// coded nor decoded and leaves the predictor where it was.
TEST(XpegCodecTest, HuffmanBitsOfSingleBlocks)
{
    struct Ac {
        int zigzag, value;
    };
    struct Case {
        const char* name;
        std::vector<int> dc;  // DC of blocks 0, 1, ...; blocks past the list are hollow
        std::vector<bool> hollow;
        std::vector<Ac> ac;  // of block 0
        bool everyAc;        // block 0's AC all 1
        std::string bits;
    };
    std::string ones63;
    for (int i = 0; i < 63; ++i)
        ones63 += "001";
    const Case kCases[] = {
        {"all AC zero: DC and end of block", {0}, {false}, {}, false, "00" "1010"},
        {"DC +1", {1}, {false}, {}, false, "010" "1" "1010"},
        {"DC -1", {-1}, {false}, {}, false, "010" "0" "1010"},
        {"nineteen zeros: one run of 16, then run 3", {0}, {false}, {{20, 1}}, false,
         "00" "11111111001" "111010" "1" "1010"},
        {"coefficient 63 set: no end of block", {0}, {false}, {}, true, "00" + ones63},
        {"a coded 0xFF is followed by 0x00", {1024}, {false}, {}, false, "111111110" "10000000000" "1010"},
        {"a hollow block between two coded ones", {5, 100, 5}, {false, true, false}, {}, false,
         "100" "101" "1010" "00" "1010"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> coefficients(kXpegMcuBlocks * 64, 0), decoded(kXpegMcuBlocks * 64, 0);
        tagmcubuf mcu{}, back{};
        for (int b = 0; b < kXpegBlocksInMCU; ++b) {
            bool hollow = b >= int(c.hollow.size()) || c.hollow[b];
            mcu.m_hollowMarks[b] = back.m_hollowMarks[b] = hollow;
            if (b < int(c.dc.size()))
                coefficients[64 * b] = int16_t(c.dc[b]);
        }
        for (const Ac& a : c.ac)
            coefficients[xpeg_zigzag_order_huff[a.zigzag]] = int16_t(a.value);
        if (c.everyAc)
            for (int k = 1; k < 64; ++k)
                coefficients[k] = 1;
        tagxpegbufs encBufs{}, decBufs{};
        tagimginfo enc{}, dec{};
        SetUpHuffmanPass(&encBufs, &enc, 1);
        enc.m_bHollowTbl = dec.m_bHollowTbl = 1;
        mcu.m_pMCUBuf = coefficients.data();
        ASSERT_EQ(xpeg_encode_onemcu_huff(&enc, &mcu), 1);
        ASSERT_EQ(xpeg_finish_enc_huff(&enc), 1);
        std::vector<uint8_t> stream(encBufs.m_pOutStream, encBufs.m_pOutStream + enc.m_dwRealOutLen);
        // The flush adds seven 1 bits and drops what does not fill a byte.
        const std::string all = c.bits + "1111111";
        std::vector<uint8_t> want;
        for (size_t at = 0; at + 8 <= all.size(); at += 8) {
            want.push_back(uint8_t(std::stoi(all.substr(at, 8), nullptr, 2)));
            if (want.back() == 0xFF)
                want.push_back(0);
        }
        EXPECT_EQ(stream, want);
        SetUpHuffmanPass(&decBufs, &dec, 0);
        dec.m_pInBuf = stream.data();
        dec.m_dwInBufLen = uint32_t(stream.size());
        back.m_pMCUBuf = decoded.data();
        ASSERT_EQ(xpeg_decode_onemcu_huff(&dec, &back), 1);
        for (int b = 0; b < kXpegBlocksInMCU; ++b)
            if (mcu.m_hollowMarks[b])
                coefficients[64 * b] = 0;
        EXPECT_EQ(decoded, coefficients);
        for (tagxpegbufs* b : {&encBufs, &decBufs}) {
            xpeg_free(b->m_pOneLargeBuf);
            xpeg_free(b->m_pOutStream);
        }
    }
}

// One MCU through the Huffman coder and back. Coefficients past the 10 bits
// the standard AC tables can code are held at +-1023: the stream stays
// decodable and the blocks after them come back as coded.
TEST(XpegCodecTest, LargeAcCoefficientsAreHeldAtTheLargestCode)
{
    tagxpegbufs encBufs{}, decBufs{};
    tagimginfo enc{}, dec{};
    SetUpHuffmanPass(&encBufs, &enc, 1);
    std::vector<int16_t> coefficients(kXpegMcuBlocks * 64, 0), decoded(kXpegMcuBlocks * 64, 0);
    coefficients[1] = 2000;
    coefficients[8] = -3000;
    coefficients[63] = 1024;
    coefficients[64] = 5;
    coefficients[64 + 9] = -7;
    coefficients[5 * 64 + 2] = 1023;
    tagmcubuf mcu{};
    mcu.m_pMCUBuf = coefficients.data();
    ASSERT_EQ(xpeg_encode_onemcu_huff(&enc, &mcu), 1);
    ASSERT_EQ(xpeg_finish_enc_huff(&enc), 1);
    std::vector<uint8_t> stream(encBufs.m_pOutStream, encBufs.m_pOutStream + enc.m_dwRealOutLen);
    SetUpHuffmanPass(&decBufs, &dec, 0);
    dec.m_pInBuf = stream.data();
    dec.m_dwInBufLen = uint32_t(stream.size());
    tagmcubuf back{};
    back.m_pMCUBuf = decoded.data();
    ASSERT_EQ(xpeg_decode_onemcu_huff(&dec, &back), 1);
    std::vector<int16_t> expected = coefficients;
    expected[1] = 1023;
    expected[8] = -1023;
    expected[63] = 1023;
    EXPECT_EQ(decoded, expected);
    // All of the stream was read, up to its end.
    EXPECT_EQ(dec.m_dwInOffset, dec.m_dwInBufLen);
    for (tagxpegbufs* b : {&encBufs, &decBufs}) {
        xpeg_free(b->m_pOneLargeBuf);
        xpeg_free(b->m_pOutStream);
    }
}

TEST(XpegCodecTest, QualityScaleAndTables)
{
    EXPECT_EQ(get_quality_scale(75), 50);
    EXPECT_EQ(get_quality_scale(10), 500);
    EXPECT_EQ(get_quality_scale(0), 5000);
    EXPECT_EQ(get_quality_scale(300), 0);
    tagquantmgr q;
    init_quant_tbls(&q, 75, 0, 0);
    EXPECT_EQ(q.REAL_QUANT_TBL[0][0], 8);   // (16 x 50 + 50) / 100
    EXPECT_EQ(q.REAL_QUANT_TBL[2][63], 50);
    init_quant_tbls(&q, 100, 1, 0);
    EXPECT_EQ(q.REAL_QUANT_TBL[1][0], 8);   // clamped to 1, times 8
}

TEST(XpegCodecTest, SecondCallReplacesTheFirstResultAndQualityIsClamped)
{
    CodecPath plain(false);
    Picture a = MakePicture(Kind::Flat, 16, 16), b = MakePicture(Kind::Text, 48, 16);
    tagXpegSetting sa = SettingFor(a, 300), sb = SettingFor(b, 75);
    uint32_t la = 0, lb = 0;
    uint8_t* ra = DLCXpegCompress(&sa, a.pixels.data(), &la);
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra[6], 100);  // the quality the tables were built from
    uint8_t* rb = DLCXpegCompress(&sb, b.pixels.data(), &lb);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb[2], 48);
    EXPECT_EQ(ra, rb);
}

TEST(XpegCodecTest, CompressRefusesBadSettings)
{
    Picture p = MakePicture(Kind::Flat, 16, 16);
    struct Case {
        const char* name;
        uint32_t width, height, lineBytes;
    } const kCases[] = {{"zero width", 0, 16, 64}, {"zero height", 16, 0, 64}, {"lines overlap", 16, 16, 60},
                        {"too wide", 65536, 1, 4 * 65536}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagXpegSetting s = SettingFor(p, 75);
        s.dwWidth = c.width;
        s.dwHeight = c.height;
        s.dwLineBytes = c.lineBytes;
        uint32_t len = 7;
        EXPECT_EQ(DLCXpegCompress(&s, p.pixels.data(), &len), nullptr);
        EXPECT_EQ(len, 7u);
    }
    // Without a setting, a picture or a size to tell, nothing is coded.
    tagXpegSetting s = SettingFor(p, 75);
    uint32_t len = 7;
    EXPECT_EQ(DLCXpegCompress(nullptr, p.pixels.data(), &len), nullptr);
    EXPECT_EQ(DLCJpegCompress(&s, nullptr, &len), nullptr);
    EXPECT_EQ(DLCXpegCompress(&s, p.pixels.data(), nullptr), nullptr);
    EXPECT_EQ(len, 7u);
}

TEST(XpegCodecTest, DecompressRefusesDamagedHeaders)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } const kCases[] = {
        {"empty", {}},
        {"version 3", {3, 0, 8, 0, 8, 0x52, 75, 0xFF, 0xD9}},
        {"version 0xFF", {0xFF, 0, 8, 0, 8, 0x52, 75, 0xFF, 0xD9}},
        {"cut width", {2, 0}},
        {"no section", {2, 0, 8, 0, 8}},
        {"no quality", {2, 0, 8, 0, 8, 0x52}},
        {"record past the input", {2, 0, 64, 0, 64, 0x42, 5, 1, 2}},
        {"record over 1600 bytes", {2, 0x02, 0x00, 0x02, 0x00, 0x42, 0x06, 0x41}},
        {"bitmap section cut", {1, 0, 64, 0, 64, 0xFF, 0xFF}},
        // 8193 x 8192 pixels, and the largest a header can name: a few
        // bytes never ask for gigabytes.
        {"over 8192 x 8192", {0, 0x20, 0x01, 0x20, 0x00, 0xFF, 0xD9}},
        {"65535 x 65535", {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD9}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = c.bytes;
        uint32_t size = 7;
        EXPECT_EQ(DLCXpegDecompress(b.data(), uint32_t(b.size()), &size), nullptr);
        EXPECT_EQ(size, 7u);
    }
    // Without the stream or the places for its results, nothing is read; a
    // negative block size is no block.
    uint8_t header[] = {2, 0, 8, 0, 8, 0x52, 75, 0xFF, 0xD9};
    uint32_t size = 7, w = 0, h = 0;
    EXPECT_EQ(DLCXpegDecompress(nullptr, 9, &size), nullptr);
    EXPECT_EQ(DLCXpegDecompress(header, sizeof(header), nullptr), nullptr);
    EXPECT_EQ(DLCJpegDecompress(nullptr, 9, &size, &w, &h), nullptr);
    EXPECT_EQ(DLCJpegDecompress(header, sizeof(header), &size, nullptr, &h), nullptr);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(DLCXpegMemAlloc(-1), nullptr);
}

// A header of no pixels, in either direction, decodes to an empty picture.
TEST(XpegCodecTest, PicturesOfNoPixelsDecodeEmpty)
{
    const std::vector<uint8_t> kHeaders[] = {
        {2, 0, 0, 0, 8, 0x52, 75, 0xFF, 0xD9},
        {2, 0, 8, 0, 0, 0x52, 75, 0xFF, 0xD9},
        {0, 0, 0, 0, 0, 0xFF, 0xD9},
    };
    for (const std::vector<uint8_t>& h : kHeaders) {
        std::vector<uint8_t> b = h;
        uint32_t size = 7;
        uint8_t* picture = DLCXpegDecompress(b.data(), uint32_t(b.size()), &size);
        EXPECT_NE(picture, nullptr);
        EXPECT_EQ(size, 0u);
        DLCXpegMemFree(picture);
    }
}

TEST(XpegCodecTest, DamagedEntropyDataStillGivesAPicture)
{
    CodecPath plain(false);
    // An even block grid, so that the stream codes every block.
    Picture p = MakePicture(Kind::Photo, 48, 32);
    std::vector<uint8_t> s = Compress(p, 75);
    std::vector<uint8_t> cut(s.begin(), s.begin() + s.size() / 2);
    EXPECT_NE(Decompress(cut, 48, 32), nullptr);
    std::vector<uint8_t> marker = s;
    marker[s.size() / 2] = 0xFF;
    marker[s.size() / 2 + 1] = 0xD0;
    EXPECT_NE(Decompress(marker, 48, 32), nullptr);
    // A version 0 stream (no section, no quality) of the same entropy data.
    std::vector<uint8_t> v0 = {0, 0, 48, 0, 32};
    v0.insert(v0.end(), s.begin() + 7, s.end());
    Decoded d0 = Decompress(v0, 48, 32);
    ASSERT_NE(d0, nullptr);
    EXPECT_GE(xpegtest::Psnr(p, d0.get()), 30.0);
}

TEST(XpegCodecTest, JpegModeRefusesDamagedFiles)
{
    CodecPath plain(false);
    Picture p = MakePicture(Kind::Gradient, 24, 17);
    tagXpegSetting s = SettingFor(p, 75);
    uint32_t len = 0;
    uint8_t* out = DLCJpegCompress(&s, p.pixels.data(), &len);
    ASSERT_NE(out, nullptr);
    const std::vector<uint8_t> file(out, out + len);
    // Offsets of the fixed header: APP0 at 2, DQT at 20 and 89, SOF0 at 158,
    // DHT at 177.
    ASSERT_GT(file.size(), 200u);
    ASSERT_EQ(file[177], 0xFF);
    ASSERT_EQ(file[178], 0xC4);
    ASSERT_EQ(file[182], 0);  // no code of one bit
    ASSERT_EQ(file[609], 0xFF);  // SOS
    ASSERT_EQ(file[610], 0xDA);
    ASSERT_EQ(file[609 + 10], 0x11);
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;  // written at `at`; empty: cut there
    } const kCases[] = {
        {"no SOI", 0, {0x00}},
        {"APP0 version 1.02", 2 + 4 + 5, {0x01, 0x02}},
        {"precision 12", 158 + 4, {12}},
        {"no SOF0 (SOF2)", 158 + 1, {0xC2}},
        {"segment past the input", 20 + 2, {0xFF, 0xF0}},
        {"cut in the DHT", 200, {}},
        {"table id 5", 20 + 4, {0x05}},
        // A frame header naming 8193 x 8192 pixels, and the largest one,
        // whose 32-bit size would wrap: a few bytes never ask for gigabytes.
        {"SOF0 over 8192 x 8192", 158 + 5, {0x20, 0x01, 0x20, 0x00}},
        {"SOF0 of 65535 x 65535", 158 + 5, {0xFF, 0xFF, 0xFF, 0xFF}},
        // The first DHT (at 177, luminance DC) with three codes of one bit
        // and as many symbols as before: no prefix code.
        {"over-subscribed DHT", 177 + 5, {3, 1, 2}},
        // Layouts this decoder does not read: taken as its own 4:2:0 three
        // components they would give another picture.
        {"one component", 158 + 9, {1}},
        {"luminance sampled 1x1", 158 + 11, {0x11}},
        {"scan of one component", 609 + 4, {1}},
        {"scan naming AC table 4", 609 + 6, {0x04}},
        {"Cr on other tables than Cb", 609 + 10, {0x00}},
        {"progressive scan (spectral 0..5)", 609 + 12, {5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f = file;
        if (c.bytes.empty())
            f.resize(c.at);
        else
            std::copy(c.bytes.begin(), c.bytes.end(), f.begin() + long(c.at));
        uint32_t size = 0, w = 0, h = 0;
        EXPECT_EQ(DLCJpegDecompress(f.data(), uint32_t(f.size()), &size, &w, &h), nullptr);
    }
    std::vector<uint8_t> f = file;
    uint32_t size = 0, w = 0, h = 0;
    Decoded d(DLCJpegDecompress(f.data(), uint32_t(f.size()), &size, &w, &h));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(w, 24u);
    EXPECT_EQ(h, 17u);
    // After an SOF0 the end of the input or a word that is no marker ends
    // the header, and the rest decodes as a cut picture; before it, they
    // fail.
    struct End {
        const char* name;
        size_t at;
        bool noMarker, ok;
    } const kEnds[] = {
        {"cut after the SOF0", 158 + 19, false, true},
        {"no marker after the SOF0", 158 + 19, true, true},
        {"cut before the SOF0", 158, false, false},
        {"no marker before the SOF0", 158, true, false},
    };
    for (const End& e : kEnds) {
        SCOPED_TRACE(e.name);
        std::vector<uint8_t> g(file.begin(), file.begin() + long(e.at));
        if (e.noMarker)
            g.insert(g.end(), {0x12, 0x34, 0xFF, 0x00});
        uint32_t gSize = 0, gw = 0, gh = 0;
        Decoded dg(DLCJpegDecompress(g.data(), uint32_t(g.size()), &gSize, &gw, &gh));
        EXPECT_EQ(dg != nullptr, e.ok);
        if (e.ok) {
            EXPECT_EQ(gSize, 24u * 17 * 4);
            EXPECT_EQ(gw, 24u);
        }
    }
}

}  // namespace

namespace {

// A table takes no more symbols than it is given: counts that add up past
// the symbol list are refused before any is read.
TEST(XpegCodecTest, HuffmanTableTakesOnlyTheSymbolsGiven)
{
    const uint8_t bits[17] = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1};  // 12 symbols
    const std::vector<uint8_t> val = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    XpegHuffTbl tbl{};
    EXPECT_EQ(add_huff_table(&tbl, bits, val.data(), 12), 1);
    EXPECT_EQ(tbl.huffval[11], 11);
    const std::vector<uint8_t> five(val.begin(), val.begin() + 5);
    EXPECT_EQ(add_huff_table(&tbl, bits, five.data(), 5), 0);
}

TEST(XpegCodecTest, HollowBordersKeepTheCodedChroma)
{
    CodecPath plain(false);
    // Two MCU rows of a flat colour; one of them hollow.
    for (bool topHollow : {true, false}) {
        SCOPED_TRACE(topHollow ? "top hollow" : "bottom hollow");
        Picture p = MakePicture(Kind::Flat, 16, 32);
        std::vector<uint8_t> table(2 * 4, 0);
        for (int i = 0; i < 4; ++i)
            table[(topHollow ? 0 : 4) + i] = 1;
        Decoded d = Decompress(Compress(p, 90, table.data()), 16, 32);
        ASSERT_NE(d, nullptr);
        // The coded row's line at the border keeps its colour.
        uint32_t row = topHollow ? 16 : 15;
        const uint8_t* px = d.get() + 4 * (size_t(31 - row) * 16 + 5);
        EXPECT_NEAR(px[2], 200, 3);
        EXPECT_NEAR(px[1], 120, 3);
        EXPECT_NEAR(px[0], 40, 3);
    }
}

TEST(XpegCodecTest, VersionOneStreamCarriesABitmap)
{
    CodecPath plain(false);
    Picture p = MakePicture(Kind::Photo, 32, 16);
    uint8_t table[8] = {0, 1, 1, 0, 0, 0, 1, 0};
    std::vector<uint8_t> v2 = Compress(p, 75, table);
    ASSERT_EQ(v2[5] & 16, 0);  // header, length byte (L - 1), L - 1 bytes
    size_t l = v2[6] + 1u;
    std::vector<uint8_t> v1 = {1, 0, 32, 0, 16, 0x62};  // 0110 0010
    v1.insert(v1.end(), v2.begin() + long(6 + l), v2.end());
    Decoded a = Decompress(v2, 32, 16), b = Decompress(v1, 32, 16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), 32 * 16 * 4), 0);
}

}  // namespace
