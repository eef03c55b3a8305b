// The envelope of a buffered record: its own zero-ended copy of the bytes
// and the clone that keeps the target's session.
#include <gtest/gtest.h>

#include <memory>

#include "player/engine/rvn_pse_pdu.h"
#include "testing/CmAllocationCounter.h"

namespace {

// A copy that cannot be had leaves an empty block, without throwing: the
// engine's callers refuse a block without bytes.
TEST(PseDataBlock, ACopyThatCannotBeHadLeavesAnEmptyBlock)
{
    const uint8_t src[4] = {1, 2, 3, 4};
    std::unique_ptr<CPSEDataBlock> block;
    const CmFailingRun made = CmCallWithAllocationsFailingAfter(1, [&] {
        block.reset(new CPSEDataBlock(6, 1234, RVN_PSE_SEND_CC_RAW_DATA, 1, 4, src));
    });
    EXPECT_TRUE(made.bFailed);
    EXPECT_FALSE(made.bThrown);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_pData, nullptr);
    EXPECT_EQ(block->m_dwLength, 0u);
    // A clone into a block whose copy fails lets go of its old bytes too.
    CPSEDataBlock target(3, 1, RVN_PSE_SEND_CC_RAW_DATA, 0, 4, src);
    CPSEDataBlock other(6, 99, RVN_PSE_SEND_CC_RAW_DATA, 0, 4, src);
    const CmFailingRun cloned = CmCallWithAllocationsFailingAfter(0, [&] { target.Clone(other); });
    EXPECT_TRUE(cloned.bFailed);
    EXPECT_FALSE(cloned.bThrown);
    EXPECT_EQ(target.m_pData, nullptr);
    EXPECT_EQ(target.m_dwLength, 0u);
    EXPECT_EQ(target.m_dwSessionId, 3u);
}

TEST(PseDataBlock, CopiesWithATrailingZeroAndClonesKeepTheirSession)
{
    uint8_t src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CPSEDataBlock block(6, 1234, RVN_PSE_SEND_CC_RAW_DATA, 1, 10, src);
    src[0] = 99;  // the block holds its own copy
    ASSERT_NE(block.m_pData, nullptr);
    EXPECT_EQ(block.m_dwLength, 10u);
    EXPECT_EQ(block.m_pData[0], 1);
    EXPECT_EQ(block.m_pData[9], 10);
    EXPECT_EQ(block.m_pData[10], 0);

    CPSEDataBlock copy(3);
    copy.Clone(block);
    EXPECT_EQ(copy.m_dwSessionId, 3u);
    EXPECT_EQ(copy.m_dwTimeStamp, 1234u);
    EXPECT_EQ(copy.m_dwPduType, uint32_t(RVN_PSE_SEND_CC_RAW_DATA));
    EXPECT_EQ(copy.m_nEnd, 1);
    EXPECT_EQ(copy.m_dwLength, 10u);
    ASSERT_NE(copy.m_pData, nullptr);
    EXPECT_NE(copy.m_pData, block.m_pData);
    EXPECT_EQ(copy.m_pData[10], 0);

    // Cloning an empty block drops the old bytes.
    CPSEDataBlock empty(7);
    copy.Clone(empty);
    EXPECT_EQ(copy.m_dwSessionId, 3u);
    EXPECT_EQ(copy.m_pData, nullptr);
    EXPECT_EQ(copy.m_dwLength, 0u);
}

}  // namespace
