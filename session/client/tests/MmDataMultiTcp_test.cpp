// Multi-TCP sending of a data transport proxy: the extended transports go
// over SSL, which always goes to port 443, so this runs in the namespace
// program with the fake MCS on 127.0.0.1:443.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/http/CmHttpProxyInfoGetter.h"
#include "session/http/CmHttpProxyManager.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "toolkit/CmTestClock.h"

using namespace _NEWCS_;
using namespace mmdatalink;

TEST(MmDataMultiTcpTest, MultiTcpBindsFourLinksAndSendsInTurn)
{
    // The rebuild timer further down is driven by AdvanceMs, so the test clock has to be in place
    // before the proxy exists.
    CCmTestClock::Scope clock;
    CMmTestPki pki;
    ASSERT_TRUE(pki.Make());
    CmTestSettingsHome home;
    home.WriteSettings("[Tls]\nCaFile=" + pki.Ca() + "\n");
    // The reset follows WriteSettings so that the next TLS context is built with this test's CA
    // file and not left over from earlier settings.
    CCmTransportOpenSsl::ResetContext();
    CMmFakeMcs mcs;
    ASSERT_TRUE(mcs.Start({"--tls", "127.0.0.1", "443", pki.Cert(), pki.Key()}));
    CSessionSide side;
    StMmRevedInfo info;
    CMmBindRequestEx req(CMmSID(2001), 77, CMmSID(1001), 2, 0x03080200, info);
    req.SetCrcCheckFeature();
    req.SetNewKeyCheckFeature();
    CCmMessageBlock bind(req.GetLength());
    ASSERT_EQ(req.Encode(bind), CM_OK);
    // Each link has to send exactly these bytes, the rebuilt one included, so the encoded request
    // is kept for comparison.
    const std::string bindHex = HexOf(bind.FlattenChained());
    side.m_pBind = &bind;
    std::unique_ptr<CMmDataTransportProxy> pProxy;
    const CCmInetAddr udp("127.0.0.1", 9);
    const CCmInetAddr tls("127.0.0.1", mcs.TlsPort());
    MmHost([&] {
        CCmHttpProxyManager::Instance()->InitGetterArray(TRUE);
        CCmHttpProxyInfoGetterByUpperLayer::Instance()->SetProxy(CCmString(), CCmString("DIRECT"));
        pProxy.reset(new CMmDataTransportProxy(CCmConnectionManager::Instance(), &side, 4, 2, 0));
        pProxy->SetInfo(2001, 77, TRUE);
        EXPECT_EQ(pProxy->Connect(udp, tls, tls, 0, FORCE_CONNTYPE_SSL, FALSE, CCmString(), 0, nullptr), CM_OK);
    });
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(side.WaitFor("connect 0")) << mcs.WaitLine("x", 100) << ::testing::PrintToString(mcs.Seen())
                                           << TraceLines(trace, "Connect");
    // Four binds are expected because the main transport and the MAX_DATA_TP_NUM extended ones
    // each send the same request once.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mcs.WaitLine("pdu tls 210 ", 10000), "pdu tls 210 " + bindHex) << i;
    MmHost([&] { EXPECT_TRUE(pProxy->IsMultiSend()); });
    // One answer on every link: the main one through the session side, the
    // extended ones by the proxy itself.
    mcs.Command("send 16000000000000" "07d1000003e90000004d");
    // The answers arrive over real sockets, so the count is polled, and it is read on the host
    // thread, where the proxy lives.
    ASSERT_TRUE(CmTestWaitUntil([&] {
        size_t n = 0;
        MmHost([&] { n = pProxy->GetBoundCount(); });
        return n == 4;
    }));
    MmHost([&] {
        EXPECT_TRUE(pProxy->GetMainDataTpt()->HasBinded());
        for (int i = 0; i < CMmDataTransportProxy::MAX_DATA_TP_NUM; ++i)
            EXPECT_TRUE(pProxy->GetExtDataTpt(i) && pProxy->GetExtDataTpt(i)->HasBinded()) << i;
    });
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Dispatch(pProxy.get(), Pdu("3300" + std::to_string(i))), CM_OK);
    // 0x33 is type 51. This counts eight arrivals, two rounds over four links, but does not tell
    // which link carried which PDU.
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(mcs.WaitLine("pdu tls 51 "), "") << i;

    // A lost extended link is built again on the fourth 5 s tick, over TLS,
    // with the stored bind request.
    MmHost([&] {
        // The loss is reported by hand, and the slot must be empty and the count down to 3 before
        // OnDisconnect has returned to the caller.
        pProxy->GetExtDataTpt(0)->OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, nullptr);
        EXPECT_EQ(pProxy->GetExtDataTpt(0), nullptr);
        EXPECT_EQ(pProxy->GetBoundCount(), 3u);
    });
    EXPECT_EQ(mcs.WaitLine("closed tls"), "closed tls");
    // From here the fake MCS answers a bind by itself, so the rebuilt link needs no send command.
    mcs.Command("bind 0");
    // The empty MmHost calls let the host thread finish its queued work before and after each
    // step. After 5, 10 and 15 s the slot is still empty; at 20 s it is filled.
    for (int tick = 1; tick <= 4; ++tick) {
        MmHost([] {});
        CCmTestClock::AdvanceMs(5000);
        MmHost([] {});
        MmHost([&] { EXPECT_EQ(pProxy->GetExtDataTpt(0) != nullptr, tick == 4) << tick; });
    }
    EXPECT_EQ(mcs.WaitLine("pdu tls 210 ", 10000), "pdu tls 210 " + bindHex);
    ASSERT_TRUE(CmTestWaitUntil([&] {
        size_t n = 0;
        MmHost([&] { n = pProxy->GetBoundCount(); });
        return n == 4;
    }));
    MmHost([&] { EXPECT_TRUE(pProxy->GetExtDataTpt(0)->HasBinded()); });
    // Destroying the proxy through MmHost keeps its teardown on the host thread; the unique_ptr
    // alone would do it on the test thread.
    MmHost([&] { pProxy.reset(); });
    MmFlushNetwork();
    CCmTransportOpenSsl::ResetContext();
}
