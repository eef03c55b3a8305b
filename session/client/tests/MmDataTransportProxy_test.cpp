// The data transport proxy over a real connection to the fake MCS: the
// playback link over TCP binds, sends, receives and reports its loss.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/transport/CmConnectionManager.h"
#include "toolkit/CmTestClock.h"

using namespace _NEWCS_;
using namespace mmdatalink;

TEST(MmDataTransportProxyTest, PlaybackLinkBindsSendsReceivesAndReportsItsLoss)
{
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start());
    CSessionSide side;
    side.UsePlaybackBind();
    std::unique_ptr<CMmDataTransportProxy> pProxy(MmConnectPlaybackProxy(side, CCmInetAddr("127.0.0.1", mcs.Port())));
    MmHost([&] { EXPECT_FALSE(pProxy->IsConnected()); });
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


// Multi-TCP bookkeeping with the connections played by recording
// transports: the proxy's own data transports connect through no connection
// manager, and the test reports their connects and feeds their responses.
TEST(MmDataTransportProxyTest, MultiTcpSendsInBindOrderAndRebuildsAMissingLinkAfterFourTicks)
{
    CCmTestClock::Scope clock;
    CSessionSide side;
    StMmRevedInfo info;
    CMmBindRequestEx req(CMmSID(2001), 77, CMmSID(1001), 2, 0x03080200, info);
    CCmMessageBlock bind(req.GetLength());
    ASSERT_EQ(req.Encode(bind), CM_OK);
    const std::string bindHex = HexOf(bind.FlattenChained());
    side.m_pBind = &bind;
    CFakeTransport tpts[4];
    std::unique_ptr<CMmDataTransportProxy> pProxy;
    const CCmInetAddr addr("127.0.0.1", 9);
    const std::string ok22 = Pdu("16000000000000" "07d1000003e90000004d");
    auto feed = [&](CMmDataTransport* p, const std::string& aBytes, CFakeTransport& t) {
        CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(aBytes.size()));
        p->OnReceive(mb, &t);
    };
    MmHost([&] {
        pProxy.reset(new CMmDataTransportProxy(nullptr, &side, 4, 2, 0));
        pProxy->SetInfo(2001, 77, TRUE);
        EXPECT_EQ(pProxy->Connect(addr, addr, addr, 0, FORCE_CONNTYPE_NONE, FALSE, CCmString(), 0, nullptr),
                  CM_ERROR_FAILURE);
        ASSERT_NE(pProxy->GetMainDataTpt(), nullptr);
        pProxy->GetMainDataTpt()->OnConnectIndication(CM_OK, &tpts[0], nullptr);
        ASSERT_TRUE(pProxy->IsMultiSend());
        // The extended ones connect in the order 2, 0, 1.
        for (int i : {2, 0, 1})
            pProxy->GetExtDataTpt(i)->OnConnectIndication(CM_OK, &tpts[i + 1], nullptr);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(tpts[i].m_Sent, std::vector<std::string>{bindHex}) << i;
        feed(pProxy->GetExtDataTpt(2), ok22, tpts[3]);
        feed(pProxy->GetMainDataTpt(), ok22, tpts[0]);
        feed(pProxy->GetExtDataTpt(0), ok22, tpts[1]);
        feed(pProxy->GetExtDataTpt(1), ok22, tpts[2]);
        EXPECT_EQ(pProxy->GetBoundCount(), 4u);
    });
    for (auto& t : tpts)
        t.m_Sent.clear();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Dispatch(pProxy.get(), Pdu("330" + std::to_string(i))), CM_OK);
    // Bind order: extended 2, main, extended 0, extended 1.
    EXPECT_EQ(tpts[3].m_Sent, (std::vector<std::string>{"3300", "3304"}));
    EXPECT_EQ(tpts[0].m_Sent, (std::vector<std::string>{"3301", "3305"}));
    EXPECT_EQ(tpts[1].m_Sent, (std::vector<std::string>{"3302", "3306"}));
    EXPECT_EQ(tpts[2].m_Sent, (std::vector<std::string>{"3303", "3307"}));

    // A transport of the bound list that is no longer bound is passed over
    // for the next one in turn.
    MmHost([&] { pProxy->GetExtDataTpt(1)->Disconnect(CM_OK); });
    for (auto& t : tpts)
        t.m_Sent.clear();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Dispatch(pProxy.get(), Pdu("340" + std::to_string(i))), CM_OK);
    EXPECT_EQ(tpts[3].m_Sent, (std::vector<std::string>{"3400", "3403"}));
    EXPECT_EQ(tpts[0].m_Sent, (std::vector<std::string>{"3401"}));
    EXPECT_EQ(tpts[1].m_Sent, (std::vector<std::string>{"3402"}));
    EXPECT_TRUE(tpts[2].m_Sent.empty());
    // Under multi-TCP sending the proxy's own timer rebuilds, not the session.
    MmHost([&] {
        CsRebuildSessInfo rebuildInfo;
        rebuildInfo.m_user_id = 2001;
        EXPECT_EQ(pProxy->Rebuild(addr, addr, addr, 0, FORCE_CONNTYPE_TCP, 0, nullptr, rebuildInfo, FALSE, CCmString()),
                  CM_ERROR_FAILURE);
        EXPECT_FALSE(pProxy->RebuildingByProtChange());
        EXPECT_FALSE(pProxy->GetMainDataTpt()->IsRebuilding());
    });

    // Losing extended 0 is silent; the slot is rebuilt on the fourth tick.
    MmHost([&] {
        pProxy->GetExtDataTpt(0)->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, &tpts[1]);
        EXPECT_EQ(pProxy->GetExtDataTpt(0), nullptr);
        EXPECT_EQ(pProxy->GetBoundCount(), 3u);
    });
    EXPECT_EQ(side.Lines(), (std::vector<std::string>{"connect 0", "bind 22 0 0"}));
    for (int tick = 1; tick <= 4; ++tick) {
        CCmTestClock::AdvanceMs(5000);
        MmHost([] {});
        MmHost([&] { EXPECT_EQ(pProxy->GetExtDataTpt(0) != nullptr, tick == 4) << tick; });
    }
    // The rebuilt one binds with the stored request.
    CFakeTransport rebuilt;
    MmHost([&] {
        pProxy->GetExtDataTpt(0)->OnConnectIndication(CM_OK, &rebuilt, nullptr);
        EXPECT_EQ(rebuilt.m_Sent, std::vector<std::string>{bindHex});
        feed(pProxy->GetExtDataTpt(0), ok22, rebuilt);
        EXPECT_EQ(pProxy->GetBoundCount(), 4u);
        pProxy->GetExtDataTpt(0)->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, &rebuilt);
    });
    // Losing the others one by one: only the last tells the session side.
    MmHost([&] {
        pProxy->GetExtDataTpt(2)->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, &tpts[3]);
        pProxy->GetExtDataTpt(1)->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, &tpts[2]);
        EXPECT_EQ(side.Lines().size(), 2u);
        pProxy->GetMainDataTpt()->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, &tpts[0]);
        EXPECT_EQ(side.Lines().back(), "disconnect " + std::to_string(CM_ERROR_NETWORK_SOCKET_ERROR));
        EXPECT_FALSE(pProxy->HasBinded());
        EXPECT_EQ(pProxy->GetMainDataTpt(), nullptr);
        pProxy.reset();
    });
}
