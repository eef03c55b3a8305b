#include "docshare/format/fonts/PfrBuffer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EnhanceBuf, GrowsOnlyWhenTheNeedReachesTheAllocation)
{
    std::vector<uint8_t> bytes(1024, 0x5A);
    CEnhanceBuf full(1024, 0x40000);
    ASSERT_TRUE(full.AppendDataFromBuffer(bytes.data(), 1024));
    EXPECT_EQ(full.GetAllocSize(), 0x40000u);
    EXPECT_EQ(full.GetCount(), 1024u);
    EXPECT_EQ(full.GetBuffer()[1023], 0x5A);
    EXPECT_EQ(full.GetBuffer()[1024], 0);  // zero beyond the count

    CEnhanceBuf below(1024, 0x40000);
    ASSERT_TRUE(below.AppendDataFromBuffer(bytes.data(), 1023));
    EXPECT_EQ(below.GetAllocSize(), 1024u);

    // Growth in steps: need 40 with step 16 gives 48.
    CEnhanceBuf small(8, 16);
    ASSERT_TRUE(small.AppendDataFromBuffer(bytes.data(), 40));
    EXPECT_EQ(small.GetAllocSize(), 48u);
    EXPECT_EQ(small.GetCursor(), small.GetBuffer() + 40);

    // A step of 0 grows a byte at a time; a null source appends nothing and
    // a null destination is given nothing; past 4 GB nothing grows.
    CEnhanceBuf noStep(8, 0);
    ASSERT_TRUE(noStep.AppendDataFromBuffer(bytes.data(), 9));
    EXPECT_EQ(noStep.GetAllocSize(), 10u);
    EXPECT_FALSE(noStep.AppendDataFromBuffer(nullptr, 4));
    EXPECT_EQ(noStep.GetCount(), 9u);
    EXPECT_EQ(noStep.DumpData(nullptr), 9u);
    EXPECT_FALSE(noStep.Expand(0xFFFFFFFFu));
    EXPECT_EQ(noStep.GetAllocSize(), 10u);
}

TEST(EnhanceBuf, BigEndianAppendsSetsAndReads)
{
    CEnhanceBuf buf(4, 4);
    ASSERT_TRUE(WriteWordEx(buf, 0xABCD));
    ASSERT_TRUE(WriteByteEx(buf, 0x12));
    ASSERT_TRUE(Write3BytesEx(buf, 0x345678));
    ASSERT_TRUE(WriteUInt32Ex(buf, 0x9ABCDEF0));
    const std::vector<uint8_t> want = {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    ASSERT_EQ(buf.GetCount(), want.size());
    EXPECT_EQ(std::vector<uint8_t>(buf.GetBuffer(), buf.GetBuffer() + buf.GetCount()), want);

    const uint8_t* p = buf.GetBuffer();
    EXPECT_EQ(ReadWord(p), 0xABCD);
    EXPECT_EQ(ReadWordEx(p), 0xABCD);
    EXPECT_EQ(ReadByteEx(p), 0x12);
    EXPECT_EQ(Read3BytesEx(p), 0x345678u);
    EXPECT_EQ(ReadUInt32Ex(p), 0x9ABCDEF0u);
    EXPECT_EQ(p, buf.GetCursor());
    // The reader that stays put takes a pointer variable as well: the one
    // that moves has a name of its own.
    const uint8_t* q = buf.GetBuffer() + 6;
    EXPECT_EQ(ReadUInt32(q), 0x9ABCDEF0u);
    EXPECT_EQ(q, buf.GetBuffer() + 6);

    EXPECT_TRUE(buf.SetWord(0, 0x0102));
    EXPECT_TRUE(buf.Set3Bytes(7, 0x030405));
    EXPECT_TRUE(buf.SetByte(2, 0xFF));
    // Values that would pass the count are refused, nothing written.
    EXPECT_FALSE(buf.Set3Bytes(8, 1));
    EXPECT_FALSE(buf.SetWord(9, 1));
    EXPECT_EQ(buf.GetBuffer()[8], 0x04);
    EXPECT_EQ(buf.GetBuffer()[9], 0x05);
    EXPECT_FALSE(buf.SetByte(10, 1));
    EXPECT_EQ(ReadWord(buf.GetBuffer()), 0x0102);
    EXPECT_EQ(Read3Bytes(buf.GetBuffer() + 7), 0x030405u);
    // With one byte of the allocation left past the count, three bytes set
    // at the last index would pass the allocation.
    ASSERT_TRUE(WriteByteEx(buf, 0x77));
    ASSERT_EQ(buf.GetAllocSize(), buf.GetCount() + 1);
    EXPECT_FALSE(buf.Set3Bytes(buf.GetCount() - 1, 0x010203));
    EXPECT_EQ(buf.GetBuffer()[buf.GetCount() - 1], 0x77);

    std::vector<uint8_t> dump(buf.GetCount());
    EXPECT_EQ(buf.DumpData(dump.data()), 11u);
    EXPECT_EQ(dump[2], 0xFF);
}

TEST(EnhanceBuf, ResetReturnsToTheConstructedState)
{
    CEnhanceBuf buf(32, 32);
    std::vector<uint8_t> bytes(100, 1);
    ASSERT_TRUE(buf.AppendDataFromBuffer(bytes.data(), 100));
    EXPECT_EQ(buf.GetAllocSize(), 128u);
    buf.Reset();
    EXPECT_EQ(buf.GetCount(), 0u);
    EXPECT_EQ(buf.GetAllocSize(), 32u);
    EXPECT_EQ(buf.GetGrow(), 32u);
    EXPECT_EQ(buf.GetBuffer()[0], 0);
}

TEST(DataBlock, CopiesComparesAndWrites)
{
    const uint8_t bytes[] = {1, 2, 3};
    CDataBlock a, b, empty1, empty2;
    EXPECT_TRUE(empty1 == empty2);
    ASSERT_TRUE(a.Read(bytes, 3));
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    b.m_pData[2] = 9;
    EXPECT_FALSE(a == b);
    // A block read from its own bytes keeps them; no start empties it.
    ASSERT_TRUE(b.Read(b.m_pData + 1, 2));
    ASSERT_EQ(b.m_nSize, 2u);
    EXPECT_EQ(b.m_pData[0], 2);
    EXPECT_EQ(b.m_pData[1], 9);
    EXPECT_TRUE(b.Read(nullptr, 3));
    EXPECT_EQ(b.m_nSize, 0u);
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_TRUE(b == empty1);

    CEnhanceBuf out(2, 2);
    EXPECT_TRUE(a.Write(out));
    EXPECT_TRUE(empty1.Write(out));  // nothing appended
    EXPECT_TRUE(out.AppendDataBlock(empty2));
    ASSERT_EQ(out.GetCount(), 3u);
    EXPECT_EQ(out.GetBuffer()[2], 3);
}
