// QoS PDUs: parameters round trip, the down-link report's optional tail and
// the container's copied content.
#include "session/pdu/MmQosControlPDU.h"

#include <gtest/gtest.h>

#include "session/pdu/tests/MmPduTestUtil.h"

namespace {

TEST(MmQosControlParamPdu, RoundTrip)
{
    const MmBytes wire = MmEncode(CMmQosControlParamPdu(40, 25, 1000, 200, 64000));
    MmTestChain chain(wire.data() + 1, wire.size() - 1);
    CMmQosControlParamPdu back;
    ASSERT_EQ(back.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(back.GetJitter(), 40u);
    EXPECT_EQ(back.GetLossRate(), 25);
    EXPECT_EQ(back.GetLastTick(), 1000u);
    EXPECT_EQ(back.GetHoldTick(), 200u);
    EXPECT_EQ(back.GetRecvedRate(), 64000u);
}

TEST(MmQosDownLinkReportPdu, SubTypeOneCarriesTheTail)
{
    const std::string kStatus = "00000001 00000002 00000003 00000004 00000005";
    struct Case
    {
        const char* name;
        std::string body;  // after the type byte
        CmResult rv;
        BYTE adjust;
        DWORD reserve2;
    } const kCases[] = {
        {"sub type 0, 22 bytes", "00" + kStatus, CM_OK, 0, 0},
        {"sub type 0 ignores extra bytes", "00" + kStatus + "06 00000007 00000008", CM_OK, 0, 0},
        {"sub type 1, 31 bytes", "01" + kStatus + "06 00000007 00000008", CM_OK, 6, 8},
        {"sub type 1 cut in its tail", "01" + kStatus + "06 00000007", CM_ERROR_FAILURE, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MmTestChain chain(MmFromHex(c.body));
        CMmQosDownLinkReportPdu pdu;
        ASSERT_EQ(pdu.Decode(chain.Head()), c.rv);
        if (c.rv != CM_OK)
            continue;
        EXPECT_EQ(pdu.GetNetStatus().m_jitter, 1u);
        EXPECT_EQ(pdu.GetNetStatus().m_detected_bandwidth, 5u);
        EXPECT_EQ(pdu.GetAdjustStatus(), c.adjust);
        EXPECT_EQ(pdu.GetReserve2(), c.reserve2);
    }
}

TEST(MmQosControlPdu, CarriesItsContentUnchanged)
{
    const MmBytes message = MmFromHex("02 00000000 0102030405");
    MmTestChain source(message, {3, 4});
    const CMmQosControlPdu pdu(source.Head(), 8);
    EXPECT_EQ(source.Head().GetChainedLength(), message.size());
    EXPECT_EQ(pdu.GetLength(), 8u + message.size());

    const MmBytes wire = MmEncode(pdu);
    MmTestChain chain(wire.data() + 1, wire.size() - 1);
    CMmQosControlPdu back;
    ASSERT_EQ(back.Decode(chain.Head()), CM_OK);
    EXPECT_EQ(back.get_app_data_type(), 8u);
    EXPECT_EQ(back.get_content(), std::string(message.begin(), message.end()));
}

}  // namespace
