// The data transport proxy over a real connection to the fake MCS: the
// playback link over TCP binds, sends, receives and reports its loss.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/transport/CmConnectionManager.h"

using namespace _NEWCS_;
using namespace mmdatalink;

TEST(MmDataTransportProxyTest, PlaybackLinkBindsSendsReceivesAndReportsItsLoss)
{
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start());
    CSessionSide side;
    CMmBindDataChannelRequest req(CMmSID(2001), 77, CMmSID(1001));
    CCmMessageBlock bind(req.GetLength());
    ASSERT_EQ(req.Encode(bind), CM_OK);
    side.m_pBind = &bind;
    std::unique_ptr<CMmDataTransportProxy> pProxy;
    const CCmInetAddr addr("127.0.0.1", mcs.Port());
    MmHost([&] {
        pProxy.reset(new CMmDataTransportProxy(CCmConnectionManager::Instance(), &side, 16, 1, 0));
        pProxy->SetInfo(2001, 77, TRUE);
        CCmString dmz;
        EXPECT_EQ(pProxy->Connect(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, FALSE, dmz, 0, nullptr), CM_OK);
        EXPECT_FALSE(pProxy->IsConnected());
    });
    EXPECT_EQ(mcs.WaitLine("pdu tcp 21 ", 10000), "pdu tcp 21 150000" "07d1000003e90000004d");
    ASSERT_TRUE(side.WaitFor("connect 0"));
    mcs.Command("send 16000000000000" "07d1000003e90000004d");
    ASSERT_TRUE(side.WaitFor("bind 22 0 0"));
    MmHost([&] {
        EXPECT_TRUE(pProxy->HasBinded());
        EXPECT_FALSE(pProxy->IsMultiSend()); // app data type 1: one transport
        EXPECT_EQ(pProxy->GetBoundCount(), 1u);
        BYTE kind = 99;
        EXPECT_EQ(pProxy->GetTransptType(kind), CM_OK);
        EXPECT_EQ(kind, 1);
        DWORD force = 0;
        EXPECT_TRUE(pProxy->GetForceConnType(force));
        EXPECT_EQ(force, FORCE_CONNTYPE_TCP);
    });
    EXPECT_EQ(Dispatch(pProxy.get(), Pdu("33010203")), CM_OK);
    EXPECT_EQ(mcs.WaitLine("pdu tcp 51 "), "pdu tcp 51 33010203");
    mcs.Command("send 27aabb");
    ASSERT_TRUE(side.WaitFor("rvn2 aabb"));

    // The reliable link resumes over short drops by itself; its loss, as the
    // data transport reports it, reaches the session side once.
    MmHost([&] {
        pProxy->GetMainDataTpt()->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, nullptr);
        EXPECT_EQ(side.Lines().back(), "disconnect " + std::to_string(CM_ERROR_NETWORK_SOCKET_ERROR));
        EXPECT_FALSE(pProxy->HasBinded());
        EXPECT_EQ(pProxy->GetMainDataTpt(), nullptr);
    });
    EXPECT_EQ(Dispatch(pProxy.get(), Pdu("33")), CM_ERROR_FAILURE);
    MmHost([&] { pProxy.reset(); });
    MmFlushNetwork();
}

