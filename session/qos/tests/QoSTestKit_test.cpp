// The test kit's own doubles: packet functions over the tiny data PDU, the
// fake transport's options and records.
#include <gtest/gtest.h>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/CmTickPolicy.h"

namespace {

// The toolkit's threads start with the first timer; they are cleaned up once,
// after the program's last test.
class CQoSTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }
};

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CQoSTestEnvironment);

TEST(QoSTestKitTest, LowTickRunsAsOnASessionThread)
{
    TrvTraceDoubleClient trace;
    // Clearing here makes the last check cover only what is traced from this point on, while the
    // ticker runs.
    trace.Clear();
    low_ticker ticker;
    EXPECT_GE(ticker.elapsed(), 0);
    EXPECT_FALSE(trace.Contains("m_InitTimerSucc"));
}

TEST(QoSTestKitTest, PacketFunctionsReadAndWriteInPlace)
{
    // The bytes of the sequence number and of the time stamp all differ, so a swapped byte order
    // would show in the values read back.
    CTestDataPdu pdu(0x1234, 0xA0B0C0D0u, 0x08, 20);
    WORD wSeq = 0;
    DWORD dwTick = 0;
    BYTE byFlag = 0;
    ASSERT_EQ(TestPeekSeq(pdu.m_Block, wSeq), 0);
    ASSERT_EQ(TestPeekTick(pdu.m_Block, dwTick), 0);
    ASSERT_EQ(TestPeekFlag(pdu.m_Block, byFlag), 0);
    EXPECT_EQ(wSeq, 0x1234);
    EXPECT_EQ(dwTick, 0xA0B0C0D0u);
    EXPECT_EQ(byFlag, 0x08);

    // A duplicate shares the bytes: writing through it changes the original.
    CCmMessageBlock* pDup = pdu.m_Block.DuplicateChained();
    ASSERT_EQ(TestUpdateSeq(*pDup, 7), 0);
    ASSERT_EQ(TestUpdateTick(*pDup, 99), 0);
    ASSERT_EQ(TestUpdateFlag(*pDup, 0x18), 0);
    // The checks below read the original after the duplicate is gone, so they also show that
    // destroying one holder leaves the shared bytes in place.
    pDup->DestroyChained();
    // The explicit length 8 is needed because the expected bytes contain zeros: built from the
    // bare literal, the string would end after 0x18. Sequence 7 is stored as 00 07 and time stamp
    // 99 as 00 00 00 63.
    EXPECT_EQ(QoSBlockBytes(pdu.m_Block).substr(0, 8), std::string("\x50\x18\x00\x07\x00\x00\x00\x63", 8));
    EXPECT_EQ(pdu.m_Block.GetChainedLength(), 28u);

    // The 8 is capacity only. Nothing is written, so there are no unread bytes and the answer is
    // -1 rather than the -2 of a short block.
    CCmMessageBlock empty(8);
    EXPECT_EQ(TestPeekSeq(empty, wSeq), -1);
    CCmMessageBlock other(8);
    // All eight header bytes are present, so the -2 can come only from the type byte 0x51.
    other.Write("\x51\x00\x00\x01\x00\x00\x00\x01", 8);
    EXPECT_EQ(TestPeekTick(other, dwTick), -2);
    CCmMessageBlock shortPdu(4);
    // Each function asks only for the bytes up to the end of its own field. Four bytes hold the
    // whole sequence number at offset 2, but the time stamp needs bytes 4 to 7.
    shortPdu.Write("\x50\x00\x00\x01", 4);
    EXPECT_EQ(TestPeekSeq(shortPdu, wSeq), 0);
    EXPECT_EQ(TestPeekTick(shortPdu, dwTick), -2);
}

TEST(QoSTestKitTest, FakeTransportAnswersAndRecords)
{
    CFakeTransport tcp(1, "198.51.100.4:443");
    DWORD dwType = 0;
    ASSERT_EQ(tcp.GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
    EXPECT_EQ(dwType, 1u);
    CCmInetAddr addr;
    ASSERT_EQ(tcp.GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &addr), CM_OK);
    EXPECT_EQ(addr.GetPort(), 443);
    tcp.m_rvPeerAddr = CM_ERROR_NETWORK_SOCKET_ERROR;
    EXPECT_EQ(tcp.GetOption(CM_OPT_TRANSPORT_PEER_ADDR, &addr), CM_ERROR_NETWORK_SOCKET_ERROR);

    CTestDataPdu pdu(1, 2, 0, 3);
    // A send that reports failure is still recorded, and the block keeps its 8 header and 3
    // payload bytes unread, so code under test can offer the same block again.
    tcp.m_rvSend = CM_ERROR_PARTIAL_DATA;
    EXPECT_EQ(tcp.SendData(pdu.m_Block), CM_ERROR_PARTIAL_DATA);
    ASSERT_EQ(tcp.m_Sent.size(), 1u);
    EXPECT_EQ(tcp.m_Sent[0].size(), 11u);
    EXPECT_EQ(pdu.m_Block.GetChainedLength(), 11u);
}

TEST(QoSTestKitTest, FilterDropsFromItsLevelAndRecords)
{
    CTestFilter filter;
    filter.m_dwDropFromLevel = 3;
    CTestDataPdu pdu(1, 2, 0, 0);
    // Starting from TRUE shows that the filter writes FALSE for a block it keeps instead of
    // leaving the caller's value alone.
    BOOL bDrop = TRUE;
    filter.Filter(pdu.m_Block, 2, bDrop, 100);
    EXPECT_FALSE(bDrop);
    // The bar itself is included: level 3 is dropped when m_dwDropFromLevel is 3.
    filter.Filter(pdu.m_Block, 3, bDrop, 101);
    EXPECT_TRUE(bDrop);
    EXPECT_EQ(filter.m_FilteredLevels, (std::vector<DWORD>{2, 3}));

    DWORD dwMax = 0;
    DWORD dwMin = 0;
    filter.QueryRequire(0, &dwMax);
    filter.QueryRequire(1, &dwMin);
    EXPECT_EQ(dwMax, 200000u);
    EXPECT_EQ(dwMin, 8000u);
    filter.OnAdjustment(ADJUST_DOWN, 5000, 20, 0.1f, 80, 9000);
    ASSERT_EQ(filter.m_Adjustments.size(), 1u);
    EXPECT_EQ(filter.m_Adjustments[0].m_dwTotal, 9000u);
    // The record holds the argument, not the answer, which is why it contains TRUE although the
    // call returned FALSE.
    EXPECT_FALSE(filter.GetDropFlag(TRUE));
    EXPECT_EQ(filter.m_DropFlagAsks, (std::vector<BOOL>{TRUE}));
}

}  // namespace
