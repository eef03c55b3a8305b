// Allocator blocks, large-buffer reuse, output growth and the stream readers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "appshare/protocol/xpeg/XpegBuffers.h"

namespace {

TEST(XpegBuffersTest, AllocatorBlocksAreAlignedAndFreeable)
{
    for (uint32_t n : {0u, 1u, 63u, 64u, 1000u}) {
        SCOPED_TRACE(n);
        void* p = xpeg_malloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_EQ(static_cast<size_t*>(p)[-2], n);
        std::memset(p, 0xAB, n);
        xpeg_free(p);
    }
    xpeg_free(nullptr);
}

TEST(XpegBuffersTest, NarrowerPassReusesLargeBufferAndFillsMainBuffers)
{
    tagxpegbufs bufs{};
    ASSERT_EQ(reallocate_large_buf(&bufs, 256, 0, 1, 0, 0), 1);
    uint8_t* big = bufs.m_pOneLargeBuf;
    uint32_t size = bufs.m_dwLargeBufSize;
    EXPECT_EQ(bufs.m_pMainBuf0[0][0], 153);
    EXPECT_EQ(bufs.m_pMainBuf1[2][16 * 256 - 1], 153);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bufs.m_pColorBuf[1]) % 64, 0u);

    clear_all_bufs(&bufs, 0, 0);
    ASSERT_EQ(reallocate_large_buf(&bufs, 64, 1, 1, 0, 1), 1);
    EXPECT_EQ(bufs.m_pOneLargeBuf, big);
    EXPECT_EQ(bufs.m_dwLargeBufSize, size);
    EXPECT_EQ(bufs.m_pMainBuf0[0][0], 25);  // the same grey, signed form
    EXPECT_EQ(bufs.m_pMainBuf1[0], nullptr);
    EXPECT_EQ(bufs.m_pHTMarksLine[0], nullptr);

    clear_all_bufs(&bufs, 0, 0);
    ASSERT_EQ(reallocate_large_buf(&bufs, 512, 1, 1, 0, 0), 1);
    EXPECT_GT(bufs.m_dwLargeBufSize, size);
    xpeg_free(bufs.m_pOneLargeBuf);
}

// The carving order of a decompression pass, and what clearing forgets:
// a pass's clear (0, 0) drops the parts but keeps the large buffer and the
// stream; the flags forget those too without freeing them. Resetting zeroes
// the stream's whole capacity.
TEST(XpegBuffersTest, CarvingOrderClearingAndReset)
{
    const int W = 128;
    tagxpegbufs bufs{};
    ASSERT_EQ(reallocate_large_buf(&bufs, W, 0, 1, 0, 0), 1);
    uint8_t* big = bufs.m_pOneLargeBuf;
    uint8_t* main0[3];
    uint8_t* main1[3];
    uint8_t* colour[3];
    uint8_t* marks[2];
    get_mainbufs(&bufs, main0);
    get_mainbufs1(&bufs, main1);
    get_colorbufs(&bufs, colour);
    get_htblmarks(&bufs, marks);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(main0[c], big + c * 16 * W) << c;
        EXPECT_EQ(main1[c], big + (3 + c) * 16 * W) << c;
        EXPECT_EQ(colour[c], big + 96 * W + c * 2 * W) << c;
    }
    EXPECT_EQ(get_mcubufs(&bufs), big + 102 * W);
    EXPECT_EQ(marks[0], get_mcubufs(&bufs) + bufs.m_bufsSize.mcubufsize);
    EXPECT_EQ(marks[1], marks[0] + (W / 16) * 8);

    tagimginfo img{};
    img.m_pXpgBufs = &bufs;
    ASSERT_EQ(write_bytes(&img, "abc", 3), 1);
    uint8_t* stream = bufs.m_pOutStream;
    clear_all_bufs(&bufs, 0, 0);
    get_mainbufs1(&bufs, main1);
    get_colorbufs(&bufs, colour);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(main1[c] == nullptr && colour[c] == nullptr) << c;
    EXPECT_EQ(get_mcubufs(&bufs), nullptr);
    EXPECT_EQ(bufs.m_pMainBuf, nullptr);
    EXPECT_EQ(bufs.m_dwCurLBufPos, 0u);
    EXPECT_EQ(bufs.m_bufsSize.mainbufsize, 0);
    EXPECT_EQ(bufs.m_pOneLargeBuf, big);
    EXPECT_EQ(bufs.m_pOutStream, stream);

    reset_all_bufs(&bufs);
    EXPECT_EQ(std::vector<uint8_t>(stream, stream + bufs.m_dwOutStreamLen),
              std::vector<uint8_t>(bufs.m_dwOutStreamLen, 0));

    // Forgotten, not freed: the blocks are still ours to free.
    clear_all_bufs(&bufs, 1, 1);
    EXPECT_TRUE(bufs.m_pOutStream == nullptr && bufs.m_dwOutStreamLen == 0);
    EXPECT_TRUE(bufs.m_pOneLargeBuf == nullptr && bufs.m_dwLargeBufSize == 0);
    xpeg_free(big);
    xpeg_free(stream);
}

std::vector<int32_t> Sizes(const tagxpegbufsize& s)
{
    return {s.mainbufsize,        s.mcubufsize,   s.colorbufsize, s.rangelimtblsize,    s.rgb2ycctblssize,
            s.ycc2rgbtblsize,     s.hufcderivedtblsize, s.hufcodersize, s.huftblsize, s.hufdderivedtblsize,
            s.arithcodertblsize,  s.arithcodersize,     s.htmarkssize};
}

// The parts of a pass are sized for this machine's records (their pointers
// are 8 bytes: the Huffman coder takes 1024 bytes, the decoder's derived
// tables 6144) and each is rounded up to 64 bytes, so every part starts
// aligned for the SSE2 loads.
TEST(XpegBuffersTest, PartSizesFitTheRecordsAndKeepTheAlignment)
{
    struct Case {
        const char* name;
        int W;
        int compression;
        tagxpegbufsize sizes;
    } const kCases[] = {
        {"compression, 64", 64, 1, {48 * 64, 1600, 6 * 64, 0, 8192, 0, 5120, 1024, 1152, 0, 0, 0, 0}},
        {"decompression, 64", 64, 0, {96 * 64, 1600, 6 * 64, 1408, 0, 4096, 0, 1024, 1152, 6144, 0, 0, 64}},
        {"decompression, 320", 320, 0, {96 * 320, 1600, 6 * 320, 1408, 0, 4096, 0, 1024, 1152, 6144, 0, 0, 320}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tagxpegbufs bufs{};
        ASSERT_EQ(reallocate_large_buf(&bufs, c.W, c.compression, 1, 0, 0), 1);
        const std::vector<int32_t> got = Sizes(bufs.m_bufsSize);
        EXPECT_EQ(got, Sizes(c.sizes));
        for (int32_t n : got)
            EXPECT_EQ(n % 64, 0) << n;
        // The set-up's parts follow the buffers, each aligned.
        for (uint8_t* (*alloc)(tagxpegbufs*) : {alloc_huftbl, alloc_hufcoder}) {
            uint8_t* p = alloc(&bufs);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        }
        xpeg_free(bufs.m_pOneLargeBuf);
    }
}

TEST(XpegBuffersTest, OutputStreamGrowsBy64KiBBeyondTheNeed)
{
    tagxpegbufs bufs{};
    tagimginfo img{};
    img.m_pXpgBufs = &bufs;
    ASSERT_EQ(write_byte(&img, 0x12), 1);
    EXPECT_EQ(bufs.m_dwOutStreamLen, 65537u);
    ASSERT_EQ(write_word(&img, 0xABCD), 1);
    ASSERT_EQ(write_bytes(&img, "xyz", 3), 1);
    EXPECT_EQ(img.m_dwRealOutLen, 6u);
    EXPECT_EQ(std::memcmp(bufs.m_pOutStream, "\x12\xAB\xCDxyz", 6), 0);
    uint8_t* first = bufs.m_pOutStream;
    img.m_dwRealOutLen = 65536;
    ASSERT_EQ(write_word(&img, 0x0102), 1);  // one byte short: grows, keeps the bytes
    EXPECT_EQ(bufs.m_dwOutStreamLen, 65536u + 2 + 65536);
    EXPECT_NE(bufs.m_pOutStream, first);
    EXPECT_EQ(bufs.m_pOutStream[0], 0x12);
    EXPECT_EQ(bufs.m_pOutStream[65537], 0x02);
    // A stream whose growth would pass 32 bits is not grown: the write fails
    // and the stream stays as it was.
    uint8_t* kept = bufs.m_pOutStream;
    const uint32_t capacity = bufs.m_dwOutStreamLen;
    img.m_dwRealOutLen = 0xFFFFFFF0u;
    EXPECT_EQ(write_bytes(&img, "0123456789abcdefghij", 20), 0);
    EXPECT_EQ(bufs.m_pOutStream, kept);
    EXPECT_EQ(bufs.m_dwOutStreamLen, capacity);
    xpeg_free(bufs.m_pOutStream);
}

// Parts are carved only within the large buffer: past its end, none.
TEST(XpegBuffersTest, NoPartIsCarvedPastTheLargeBuffer)
{
    tagxpegbufs bufs{};
    EXPECT_EQ(alloc_huftbl(&bufs), nullptr);  // no large buffer yet
    ASSERT_EQ(reallocate_large_buf(&bufs, 64, 1, 1, 0, 0), 1);
    const uint8_t* end = bufs.m_pOneLargeBuf + bufs.m_dwLargeBufSize;
    const uint32_t part = uint32_t(bufs.m_bufsSize.huftblsize);
    uint8_t* p = nullptr;
    int carved = 0;
    while (carved < 10000 && (p = alloc_huftbl(&bufs)) != nullptr) {
        EXPECT_LE(p + part, end);
        ++carved;
    }
    EXPECT_EQ(p, nullptr);
    EXPECT_GT(carved, 0);
    xpeg_free(bufs.m_pOneLargeBuf);
}

// What a pass leaves kept for the next is freed with the library (the
// player unloads the sharing module); the leak checker sees any block left.
TEST(XpegBuffersTest, KeptBuffersAreFreedWithTheLibrary)
{
    tagxpegbufs bufs{};
    tagimginfo img{};
    img.m_pXpgBufs = &bufs;
    ASSERT_EQ(reallocate_large_buf(&bufs, 256, 1, 1, 0, 0), 1);
    ASSERT_EQ(write_byte(&img, 0x12), 1);
    release_kept_bufs(&bufs);
    EXPECT_EQ(bufs.m_pOneLargeBuf, nullptr);
    EXPECT_EQ(bufs.m_dwLargeBufSize, 0u);
    EXPECT_EQ(bufs.m_pOutStream, nullptr);
    EXPECT_EQ(bufs.m_dwOutStreamLen, 0u);
    // Nothing kept: freeing again is harmless, and the next pass starts anew.
    release_kept_bufs(&bufs);
    ASSERT_EQ(reallocate_large_buf(&bufs, 64, 0, 1, 0, 0), 1);
    release_kept_bufs(&bufs);
}

TEST(XpegBuffersTest, ReadersNeverPassTheInput)
{
    const uint8_t kBytes[] = {0x01, 0x02, 0x03};
    tagimginfo img{};
    img.m_pInBuf = kBytes;
    img.m_dwInBufLen = sizeof kBytes;
    EXPECT_EQ(read_word(&img), 0x0102);
    EXPECT_EQ(check_inbuf_len(&img, 2), -1);
    EXPECT_EQ(read_word(&img), -1);
    EXPECT_EQ(img.m_dwInOffset, 2u);
    EXPECT_EQ(check_inbuf_len(&img, 1), 1);
    EXPECT_EQ(read_byte(&img), 0x03);
    EXPECT_EQ(read_byte(&img), -1);
}

}  // namespace
