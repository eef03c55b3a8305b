// Identifiers, records, the PDU base, the type table, the encryption bit,
// the version mapping and the throughput statistic.
#include "session/pdu/MmSessionPDU.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "session/pdu/MmVersionMap.h"
#include "session/pdu/VDQRtpThruputStat.h"
#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

TEST(MmSID, FourValueBytesMostSignificantFirst)
{
    const CMmSID sid(0x01020304);
    CCmMessageBlock mb(4);
    ASSERT_EQ(sid.Encode(mb), CM_OK);
    EXPECT_EQ(MmReadable(mb), MmFromHex("01020304"));
    CCmMessageBlock small(3);
    EXPECT_EQ(sid.Encode(small), CM_ERROR_FAILURE);
    EXPECT_TRUE(sid == 0x01020304);
    EXPECT_TRUE(sid == static_cast<DWORD>(0x01020304));
    EXPECT_TRUE(sid != 5);
    EXPECT_EQ(sid.GetBuffer(), 0x01020304u);

    MmTestChain chain(MmFromHex("fffffffe"), {1, 3});
    CMmSID back;
    EXPECT_EQ(back.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(back, CMmSID(0xFFFFFFFE));
    EXPECT_EQ(back.Decode(chain.Head()), CM_ERROR_FAILURE);
    EXPECT_EQ(CMmSID(), 0);
}

TEST(MmChannelInfo, EncodesEighteenBytesAndDecodesBack)
{
    CMmChannelInfo info;
    EXPECT_EQ(info.m_TrafficType, 5);
    info.m_SessionId = 1;
    info.m_ChannalId = 2;
    info.m_UserOwnerId = 3;
    info.m_strDescription = "abc";
    CCmMessageBlock mb(64);
    ASSERT_EQ(info.Encode(mb), CM_OK);
    EXPECT_EQ(MmReadable(mb), MmFromHex("00000001 00000002 00000003 0003 616263 05"));

    CMmChannelInfo back;
    ASSERT_EQ(back.Decode(mb), CM_OK);
    EXPECT_EQ(back.m_SessionId, 1);
    EXPECT_EQ(back.m_ChannalId, 2);
    EXPECT_EQ(back.m_UserOwnerId, 3);
    EXPECT_EQ(back.m_strDescription, "abc");
    EXPECT_EQ(back.m_TrafficType, 5);
}

TEST(MmRosterInfo, TwentyTwoBytesWithAnEmptyNameAndAShortIdFails)
{
    CMmRosterInfo info;
    info.m_dwNodeId = 7;
    info.m_UserId = 9;
    info.m_dwRole = MMS_ROLE_HOST;
    CCmMessageBlock mb(64);
    ASSERT_EQ(info.Encode(mb), CM_OK);
    const MmBytes wire = MmReadable(mb);
    ASSERT_EQ(wire.size(), 22u);

    CMmRosterInfo back;
    MmTestChain whole(wire);
    ASSERT_EQ(back.Decode(whole.Head()), CM_OK);
    EXPECT_EQ(back.m_dwNodeId, 7u);
    EXPECT_EQ(back.m_UserId, 9);
    EXPECT_EQ(back.m_dwRole, MMS_ROLE_HOST);

    // Cut inside the user identifier.
    MmTestChain cut(wire.data(), 14);
    CMmRosterInfo shortOne;
    EXPECT_EQ(shortOne.Decode(cut.Head()), CM_ERROR_FAILURE);
}

TEST(MmRosterInfo, UpdateTakesRoleAndNameOnly)
{
    CMmRosterInfo a;
    a.m_dwNodeId = 1;
    a.m_dwTicketUserId = 2;
    a.m_dwTicketSiteId = 3;
    a.m_UserId = 4;
    a.m_strUserName = "old";
    CMmRosterInfo b;
    b.m_dwNodeId = 10;
    b.m_UserId = 40;
    b.m_strUserName = "new";
    b.m_dwRole = MMS_ROLE_PRESENTER;
    a.Update(b);
    EXPECT_EQ(a.m_dwNodeId, 1u);
    EXPECT_EQ(a.m_dwTicketUserId, 2u);
    EXPECT_EQ(a.m_dwTicketSiteId, 3u);
    EXPECT_EQ(a.m_UserId, 4);
    EXPECT_EQ(a.m_strUserName, "new");
    EXPECT_EQ(a.m_dwRole, MMS_ROLE_PRESENTER);
}

TEST(StMmRevedInfo, LengthIsTwelvePlusTheStrings)
{
    StMmRevedInfo info;
    EXPECT_EQ(info.GetLength(), 12u);
    info.m_dwReved1 = 0x7;
    info.m_strReved1 = "ab";
    info.m_strReved2 = "xyz";
    EXPECT_EQ(info.GetLength(), 17u);
    CCmMessageBlock mb(info.GetLength());
    ASSERT_EQ(info.Encode(mb), CM_OK);
    EXPECT_EQ(MmReadable(mb), MmFromHex("00000007 00000000 0002 6162 0003 78797a"));
    StMmRevedInfo back;
    ASSERT_EQ(back.Decode(mb), CM_OK);
    EXPECT_EQ(back.m_dwReved1, 7u);
    EXPECT_EQ(back.m_strReved1, "ab");
    EXPECT_EQ(back.m_strReved2, "xyz");
}

TEST(MmSessionPDUBase, PeekTypeLooksAndDecodeConsumes)
{
    MmTestChain chain(MmFromHex("0c 01"));
    BYTE cType = 0;
    ASSERT_EQ(CMmSessionPDUBase::PeekType(chain.Head(), cType), CM_OK);
    EXPECT_EQ(cType, 12);
    EXPECT_EQ(chain.Head().GetChainedLength(), 2u);

    CMmSessionPDUBase base;
    EXPECT_EQ(base.GetPDUType(), MM_SESSION_PDU_TYPE_BASE);
    ASSERT_EQ(base.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(base.GetPDUType(), 12);
    EXPECT_EQ(chain.Head().GetChainedLength(), 1u);

    CCmMessageBlock empty(1);
    cType = 99;
    EXPECT_NE(CMmSessionPDUBase::PeekType(empty, cType), CM_OK);
    EXPECT_EQ(cType, 99);
    EXPECT_EQ(base.Decode(empty), CM_ERROR_FAILURE);
}

TEST(MmSessionPDUResponse, ReturnCodeIsNotReadyUntilDecoded)
{
    CMmSessionPDUResponse rsp;
    EXPECT_EQ(rsp.GetReturnCode(), CM_ERROR_NOT_INITIALIZED);
    MmTestChain chain(MmFromHex("fffffffb"));
    ASSERT_EQ(rsp.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(rsp.GetReturnCode(), -5);
}

TEST(DataEncyFlagOpt, SetsAndReadsBit0x100Only)
{
    WORD flag = 0x0001;
    DataEncyFlagOpt::SetEncyFlag(flag);
    EXPECT_EQ(flag, 0x0101);
    EXPECT_EQ(DataEncyFlagOpt::GetEncyFlag(0x0001), 0);
    EXPECT_EQ(DataEncyFlagOpt::GetEncyFlag(0x0101), 0x100);
}

TEST(MmVersionMap, BothDirectionsOverEveryByte)
{
    struct Pair
    {
        int main;
        int old;
    } const kPairs[] = {{0, 1}, {21, 2}, {22, 4}, {24, 8}, {25, 16}, {27, 32}};
    for (int v = 0; v < 256; ++v) {
        SCOPED_TRACE(v);
        int toOld = v >= 28 ? 1 : 0;
        int toMain = 0;
        for (const Pair& p : kPairs) {
            if (p.main == v)
                toOld = p.old;
            if (p.old == v)
                toMain = p.main;
        }
        EXPECT_EQ(MainVersionToOldValue(static_cast<BYTE>(v)), toOld);
        EXPECT_EQ(OldValueToMainVersion(static_cast<BYTE>(v)), toMain);
    }
    EXPECT_EQ(MainVersionToOldValue(23), 0);
    EXPECT_EQ(OldValueToMainVersion(16), 25);
    EXPECT_EQ(OldValueToMainVersion(33), 0);
}

TEST(CVDQRtpThruputStat, TimeWindowAndRestarts)
{
    CVDQRtpThruputStat stat;
    stat.SetInterval(1000, 0);
    stat.OnDataIn(1000, 5000);
    EXPECT_EQ(stat.GetTraffic(5000), 0u);
    stat.OnDataIn(1000, 6000);
    // 2000 bytes over 1000 ms.
    EXPECT_EQ(stat.GetTraffic(6000), 16000u);

    // A time before the window start restarts the window and keeps the result.
    stat.OnDataIn(500, 4000);
    EXPECT_EQ(stat.GetTraffic(4000), 16000u);
    EXPECT_EQ(stat.GetTraffic(3000), 16000u);
    // 500 bytes since 4000.
    EXPECT_EQ(stat.GetTraffic(4500), 8000u);

    stat.Reset();
    EXPECT_EQ(stat.GetTraffic(0), 0u);
}

TEST(CVDQRtpThruputStat, LargeWindowsDoNotWrap)
{
    CVDQRtpThruputStat stat;
    stat.SetInterval(1000, 0);
    stat.OnDataIn(1, 10000);
    for (int i = 0; i < 1000; ++i)
        stat.OnDataIn(1000, 10001 + i);
    // 1 000 001 bytes in 1000 ms: × 8000 needs more than 32 bits.
    EXPECT_EQ(stat.GetTraffic(11000), 8000008u);
}

TEST(CVDQRtpThruputStat, PacketWindowReadsTheClock)
{
    CVDQRtpThruputStat stat;
    stat.SetInterval(0, 3);
    stat.OnDataIn(1000);
    stat.OnDataIn(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    stat.OnDataIn(1000);
    // 3000 bytes over at least 40 ms.
    const DWORD bps = stat.GetTraffic(0);
    EXPECT_GT(bps, 0u);
    EXPECT_LE(bps, 3000u * 8000 / 40);
}

TEST(MmSessionPduTypes, TableIsSortedAndLookedUp)
{
    DWORD dwCount = 0;
    const MmSessionPduTypeInfo* pTable = MmGetSessionPduTypeTable(dwCount);
    ASSERT_GT(dwCount, 70u);
    std::set<int> seen;
    for (DWORD i = 0; i < dwCount; ++i) {
        SCOPED_TRACE(pTable[i].m_lpszName);
        if (i > 0) {
            EXPECT_LT(pTable[i - 1].m_cType, pTable[i].m_cType);
        }
        EXPECT_EQ(MmGetSessionPduTypeInfo(pTable[i].m_cType), &pTable[i]);
        // What a class decodes or a client sends has a class.
        if (pTable[i].m_eReceipt == MM_PDU_RECV_DECODED || pTable[i].m_cSentOn != MM_PDU_CONN_NONE) {
            EXPECT_NE(pTable[i].m_lpszClass, nullptr);
        }
    }
    EXPECT_EQ(MmGetSessionPduTypeInfo(40), nullptr);
    EXPECT_EQ(MmGetSessionPduTypeInfo(255), nullptr);

    const MmSessionPduTypeInfo* p = MmGetSessionPduTypeInfo(MM_SESSION_PDU_QOSCONTROL);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->m_lpszName, "MM_SESSION_PDU_QOSCONTROL");
    EXPECT_EQ(p->m_cSentOn, MM_PDU_CONN_COMMAND | MM_PDU_CONN_DATA);
    EXPECT_EQ(p->m_cReceivedOn, MM_PDU_CONN_COMMAND | MM_PDU_CONN_DATA);
    p = MmGetSessionPduTypeInfo(MM_SESSION_PDU_TYPE_APPLICATION_DATA_Q4);
    EXPECT_EQ(p->m_cReceivedOn, MM_PDU_CONN_NONE);
    EXPECT_EQ(p->m_eReceipt, MM_PDU_RECV_DECODED);
    EXPECT_EQ(MmGetSessionPduTypeInfo(MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RQST)->m_eReceipt, MM_PDU_RECV_DROPPED);
    EXPECT_EQ(MmGetSessionPduTypeInfo(MM_SESSION_PDU_TYPE_QOS_REPORT)->m_eReceipt, MM_PDU_RECV_IGNORED);
}

}  // namespace
