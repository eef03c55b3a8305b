// Control PDUs: the optional server version, responses of two bases, the
// bind features, list replacement and the reject-user extension.
#include "session/pdu/MmSessionControlPDU.h"

#include <gtest/gtest.h>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

// 12 join response after its type byte: code 0, session 1, user 2, session
// type 16, conference 3, port 443, create sequence 4, server version 5.
const char kJoinResponse[] = "00000000 00000001 00000002 10 00000003 01bb 00000004 00000005";

TEST(MmSessionJoinPDUResponse, ServerVersionIsOptionalWhereverTheBlocksEnd)
{
    const MmBytes full = MmFromHex(kJoinResponse);
    ASSERT_EQ(full.size(), 27u);
    {
        MmTestChain chain(full);
        CMmSessionJoinPDUResponse rsp;
        ASSERT_EQ(rsp.Decode(chain.Head()), CM_OK);
        EXPECT_EQ(rsp.GetReturnCode(), 0);
        EXPECT_EQ(rsp.GetSessionID(), 1);
        EXPECT_EQ(rsp.GetUserID(), 2);
        EXPECT_EQ(rsp.GetSessionType(), 16);
        EXPECT_EQ(rsp.GetConfID(), 3u);
        EXPECT_EQ(rsp.GetPort(), 443);
        EXPECT_EQ(rsp.GetSeqOfCreate(), 4u);
        EXPECT_EQ(rsp.GetServerVer(), 5u);
    }
    // The version split over two blocks is still read.
    {
        MmTestChain chain(full, {25});
        CMmSessionJoinPDUResponse rsp;
        ASSERT_EQ(rsp.Decode(chain.Head()), CM_OK);
        EXPECT_EQ(rsp.GetServerVer(), 5u);
    }
    {
        MmTestChain chain(full.data(), 23);
        CMmSessionJoinPDUResponse rsp;
        ASSERT_EQ(rsp.Decode(chain.Head()), CM_OK);
        EXPECT_EQ(rsp.GetServerVer(), 0u);
        EXPECT_EQ(rsp.GetSeqOfCreate(), 4u);
    }
    {
        MmTestChain chain(full.data(), 22);
        CMmSessionJoinPDUResponse rsp;
        EXPECT_EQ(rsp.Decode(chain.Head()), CM_ERROR_FAILURE);
    }
}

TEST(MmResponses, TypeStandsInTheResponseBase)
{
    MmTestChain leave(MmFromHex("fffffff6 00000011 00000022"));
    CMmSessionLeavePDUResponse rsp;
    EXPECT_EQ(rsp.GetReturnCode(), CM_ERROR_NOT_INITIALIZED);
    ASSERT_EQ(rsp.Decode(leave.Head()), CM_OK);
    EXPECT_EQ(rsp.GetPDUType(), MM_SESSION_PDU_TYPE_LEAVE_SESSION_RSPN);
    EXPECT_EQ(static_cast<CMmSessionLeavePDU&>(rsp).GetPDUType(), MM_SESSION_PDU_TYPE_BASE);
    EXPECT_EQ(rsp.GetReturnCode(), -10);
    EXPECT_EQ(rsp.GetSessionID(), 0x11);
    EXPECT_EQ(rsp.GetConfID(), 0x22u);
    EXPECT_EQ(rsp.GetReason(), 0u);

    EXPECT_EQ(CMmChannelJoinPDUResponse().GetPDUType(), MM_SESSION_PDU_TYPE_JOIN_CHANNEL_RSPN);
    EXPECT_EQ(CMmChannelLeavePDUResponse().GetPDUType(), MM_SESSION_PDU_TYPE_LEAVE_CHANNEL_RSPN);
}

TEST(MmBindDataTptResponseNew, GrantsFromTheReservedWord)
{
    struct Case
    {
        const char* word;
        BOOL crc;
        BOOL newKey;
    } const kCases[] = {{"00000002", FALSE, FALSE}, {"00000005", TRUE, TRUE}, {"00000001", TRUE, FALSE}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        MmTestChain chain(MmFromHex(std::string("00000000 00000007 00000008 00000009") + c.word +
                                    "00000000 0003 616263 0000"));
        CMmBindDataTptResponseNew rsp;
        ASSERT_EQ(rsp.Decode(chain.Head()), CM_OK);
        EXPECT_EQ(rsp.IsCrcCheckEnabled(), c.crc);
        EXPECT_EQ(rsp.IsNewKeyCheckEnabled(), c.newKey);
        EXPECT_EQ(rsp.GetReserved1(), "abc");
        EXPECT_EQ(rsp.GetUserID(), 7);
    }
}

TEST(MmBindDataTptResponseNew, TracesWhichPartFailed)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    MmTestChain base(MmFromHex("00000000 00000007 0000"));
    CMmBindDataTptResponseNew rsp;
    EXPECT_EQ(rsp.Decode(base.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmBindDataTptResponseNew::Decode, decode base failed this="));

    trace.Clear();
    MmTestChain reserved(MmFromHex("00000000 00000007 00000008 00000009 00000001"));
    CMmBindDataTptResponseNew rsp2;
    EXPECT_EQ(rsp2.Decode(reserved.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmBindDataTptResponseNew::Decode, decode resvinfo failed this="));
}

TEST(MmControlEncode, ShortBlocksAndOverlongReservedStringsFail)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    StMmRevedInfo reserved;
    CMmBindRequestEx bind(1, 2, 3, 4, 5, reserved);
    CCmMessageBlock shortBlock(20);
    EXPECT_EQ(bind.Encode(shortBlock), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmBindRequestEx::Encode, failed this="));

    trace.Clear();
    reserved.m_strReved1 = CCmString(70000, 'r');
    CMmBindRequestEx tooLong(1, 2, 3, 4, 5, reserved);
    CCmMessageBlock big(tooLong.GetLength());
    EXPECT_EQ(tooLong.Encode(big), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmBindRequestEx::Encode, encode resvinfo failed this="));

    // The common join would otherwise go out without its reserved record.
    const BYTE ticket[] = "t";
    CMmCommPduJoinSessRequest join(0, 0, 0, ticket, 1, nullptr, 0, 0, 0, 0, 0, reserved, 0, 0);
    CCmMessageBlock joinBlock(join.GetLength());
    EXPECT_EQ(join.Encode(joinBlock), CM_ERROR_FAILURE);

    CMmSessionLeavePDURequest leave(1, 2, 3);
    CCmMessageBlock leaveBlock(12);
    EXPECT_EQ(leave.Encode(leaveBlock), CM_ERROR_FAILURE);
}

TEST(MmListPdus, EmptyListsAndReplacement)
{
    MmTestChain emptyChannels(MmFromHex("00000001 00000002 03 00000000"));
    CMmChannelChangePDUResponse channels;
    ASSERT_EQ(channels.Decode(emptyChannels.Head()), CM_OK);
    CMmChannelInfo* pChannels = nullptr;
    channels.GetChannelInfo(pChannels);
    EXPECT_NE(pChannels, nullptr);
    EXPECT_EQ(channels.GetChannelNum(), 0u);

    // A second decode replaces the list.
    MmTestChain oneChannel(MmFromHex("00000001 00000002 01 00000001 00000009 0000000a 0000000b 0002 6869 05"));
    ASSERT_EQ(channels.Decode(oneChannel.Head()), CM_OK);
    channels.GetChannelInfo(pChannels);
    ASSERT_EQ(channels.GetChannelNum(), 1u);
    EXPECT_EQ(pChannels[0].m_ChannalId, 0xa);
    EXPECT_EQ(pChannels[0].m_strDescription, "hi");

    // A list that fails keeps the one before.
    MmTestChain bad(MmFromHex("00000001 00000002 01 00000005"));
    EXPECT_EQ(channels.Decode(bad.Head()), CM_ERROR_FAILURE);
    channels.GetChannelInfo(pChannels);
    EXPECT_EQ(channels.GetChannelNum(), 1u);
    EXPECT_EQ(pChannels[0].m_strDescription, "hi");

    MmTestChain emptyRoster(MmFromHex("02 00000001 00000002 00000000"));
    CMmRosterChangePDUResponse roster;
    ASSERT_EQ(roster.Decode(emptyRoster.Head()), CM_OK);
    CMmRosterInfo* pRoster = reinterpret_cast<CMmRosterInfo*>(1);
    roster.GetRosterInfo(pRoster);
    EXPECT_EQ(pRoster, nullptr);
    EXPECT_EQ(roster.GetRosterNum(), 0u);
    EXPECT_EQ(roster.GetChangeType(), 2);
}

TEST(MmListPdus, ImpossibleCountIsRefusedBeforeAllocating)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    MmTestChain chain(MmFromHex("01 00000001 00000002 00000002 00000001 00000002 00000003 00000004 0000 00000000"));
    CMmRosterChangePDUResponse roster;
    EXPECT_EQ(roster.Decode(chain.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("CMmRosterChangePDUResponse::Decode, count beyond the data, count=2 left=22"));
}

TEST(MmSessionRejectUserPDU, ExtensionByFlag)
{
    MmTestChain withString(MmFromHex("00000001 00000002 00000003 02 0003 616263"));
    CMmSessionRejectUserPDU pdu;
    ASSERT_EQ(pdu.Decode(withString.Head()), CM_OK);
    EXPECT_EQ(pdu.GetExtString(), "abc");
    EXPECT_EQ(pdu.GetRejectReason(), 3u);

    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    MmTestChain flag3(MmFromHex("00000001 00000002 00000003 03 00000004"));
    CMmSessionRejectUserPDU bad;
    EXPECT_EQ(bad.Decode(flag3.Head()), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("Assert failed: FALSE"));
}

TEST(MmSessionServerEncryptInfoExPdu, EmptyRandomNumberGoesOnWithTheIv)
{
    MmTestChain chain(MmFromHex("00000009 00000001 0002 00000003 0000 00000004 0002 6976"));
    CMmSessionServerEncryptInfoExPdu pdu;
    EXPECT_EQ(pdu.GetEncryptInfoEx().m_keyVersion, 1);
    ASSERT_EQ(pdu.Decode(chain.Head()), CM_OK);
    const MmSessionEncryptInfoEx info = pdu.GetEncryptInfoEx();
    EXPECT_EQ(pdu.GetSessionId(), 9);
    EXPECT_EQ(info.m_keyVersion, 2);
    EXPECT_TRUE(info.m_randomNumber.empty());
    EXPECT_EQ(info.m_randomNumberTime, 3u);
    EXPECT_EQ(info.m_ivTime, 4u);
    EXPECT_EQ(info.m_iv, "iv");
}

}  // namespace
