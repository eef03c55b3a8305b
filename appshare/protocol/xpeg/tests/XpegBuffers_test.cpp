// Allocator blocks, large-buffer reuse, output growth and the stream readers.
#include <gtest/gtest.h>

#include <cstring>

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
    xpeg_free(bufs.m_pOutStream);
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
