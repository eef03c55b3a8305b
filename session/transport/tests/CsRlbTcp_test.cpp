// The reconnecting reliable client through its connector, over a fake base
// connector and fake links on the network thread, with the clock in the
// test's hand: the handshake, every way the first connect ends (each told
// once), the reconnection and resume after a loss, what ends an
// established connection, and Disconnect with its linger.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "session/transport/CsConnConnector.h"
#include "session/transport/CsRlbTcp.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "session/transport/tests/CsPkgTestFakes.h"
#include "toolkit/CmTestClock.h"

namespace {

::testing::Environment* const s_pRlbEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// One client through its connector over a fake base connector, and the
// links the test hands it; torn down on the network thread.
class CRlbRig
{
public:
    CRlbRig() { m_Connect.m_pSink = &m_Sink; }
    ~CRlbRig()
    {
        OnNetwork([this] {
            if (m_Connect.m_pTransport.Get())
                m_Connect.m_pTransport->Disconnect(CM_OK);
            m_Connect.m_pTransport = nullptr;
            if (m_pConnector) {
                m_pConnector->CancelConnect(CM_OK);
                m_pConnector->ReleaseReference();
            }
        });
        Advance(1000);
        FlushNetwork();
    }

    // Moves the clock and lets the network thread run what fell due.
    static void Advance(int64_t aMs)
    {
        CCmTestClock::AdvanceMs(aMs);
        FlushNetwork();
    }

    void Start()
    {
        OnNetwork([this] {
            m_pConnector = new CRlbConnTCPConnector(&m_Base, FALSE);
            m_pConnector->AddReference();
            CCmTimeValue timeout(15);
            m_pConnector->AsycConnect(&m_Connect, CCmInetAddr("127.0.0.1", 5000), &timeout);
        });
    }

    // The links outlive the client, whose timers may still use them.
    CPkgFakeTransport& NewLink()
    {
        m_vecLinks.emplace_back(new CPkgFakeTransport());
        return *m_vecLinks.back();
    }

    // A new link from the base connector, and the server's response with
    // channel 7, followed by aBehind in the same read.
    CPkgFakeTransport& Establish(DWORD aAck = 0, DWORD aLinkType = 1, const std::string& aBehind = std::string())
    {
        CPkgFakeTransport& link = NewLink();
        link.m_dwType = aLinkType;
        OnNetwork([&] {
            m_Base.Indicate(CM_OK, &link);
            link.Feed(PkgConnPdu(2, aAck, 7, 1) + aBehind);
        });
        return link;
    }

    CPkgFakeTransport& Link() { return *m_vecLinks.back(); }

    void Send(const std::string& aText)
    {
        OnNetwork([&] {
            CCmMessageBlock mb(static_cast<DWORD>(aText.size()), aText.data(), 0, static_cast<DWORD>(aText.size()));
            EXPECT_EQ(m_Connect.m_pTransport->SendData(mb), CM_OK);
        });
    }

    CPkgFakeConnector m_Base;
    std::vector<std::unique_ptr<CPkgFakeTransport>> m_vecLinks;
    CRlbConnTCPConnector* m_pConnector = nullptr;
    CRecordingConnectSink m_Connect;
    CRecordingSink m_Sink;
};

class CsRlbTcpTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(NetworkThread(), nullptr); }

    static void Advance(int64_t aMs) { CRlbRig::Advance(aMs); }

    CCmTestClock::Scope m_Clock;
};

TEST_F(CsRlbTcpTest, HandshakeGivesOneTransportThatCarriesNumberedData)
{
    CRlbRig rig;
    rig.Start();
    EXPECT_EQ(rig.m_Base.m_nConnects, 1);
    EXPECT_EQ(rig.m_Base.m_nTimeoutMs, 15000);
    CPkgFakeTransport& link = rig.NewLink();
    OnNetwork([&] {
        rig.m_Base.Indicate(CM_OK, &link);
        // Connect request: no position yet, no channel, connection type 1.
        EXPECT_EQ(link.m_strSent, PkgConnPdu(1, 0, 0, 1));
        EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 0);
        link.Feed(PkgConnPdu(2, 0, 7, 1));
    });
    ASSERT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    EXPECT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    EXPECT_EQ(rig.m_Connect.m_pRequestId, rig.m_pConnector);
    DWORD dwType = 0;
    OnNetwork([&] {
        EXPECT_EQ(rig.m_Connect.m_pTransport->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
        link.m_strSent.clear();
        link.Feed(PkgDataPdu("abc", true));
    });
    EXPECT_EQ(dwType, 0x74000001u);
    EXPECT_EQ(rig.m_Sink.Received(), "abc");
    rig.Send("xyz");
    // The packet carries the count of data bytes received so far.
    EXPECT_EQ(link.m_strSent, PkgDataPdu("xyz", true, 12));
    OnNetwork([&] { rig.m_Connect.m_pTransport->Disconnect(CM_OK); });
}

TEST_F(CsRlbTcpTest, EveryWayTheFirstConnectEndsIsToldOnce)
{
    // Each case gets the first link from the base connector unless its act
    // ends the base connect itself; without an act the handshake runs out.
    struct Case
    {
        const char* name;
        std::function<void(CRlbRig&, CPkgFakeTransport&)> act;
        CmResult reason;
        bool link = true;
    } const kCases[] = {
        {"base connect failed", [](CRlbRig& r, CPkgFakeTransport&) { r.m_Base.Indicate(20007, nullptr); }, 20007,
         false},
        {"no response in 60 s", nullptr, CM_ERROR_NETWORK_CONNECT_TIMEOUT},
        {"success without a link, no response in 60 s", [](CRlbRig& r, CPkgFakeTransport&) {
             r.m_Base.Indicate(CM_OK, nullptr);
         }, CM_ERROR_NETWORK_CONNECT_TIMEOUT, false},
        {"wrong connection type", [](CRlbRig&, CPkgFakeTransport& l) { l.Feed(PkgConnPdu(2, 0, 7, 2)); },
         CM_ERROR_NETWORK_NO_USER_DATA},
        {"server refuses", [](CRlbRig&, CPkgFakeTransport& l) { l.Feed(PkgDisconnPdu(0)); },
         CM_ERROR_NETWORK_CONNECT_ERROR},
        {"data before the response", [](CRlbRig&, CPkgFakeTransport& l) { l.Feed(PkgDataPdu("x", true)); },
         CM_ERROR_NOT_AVAILABLE},
        {"invalid packet type", [](CRlbRig&, CPkgFakeTransport& l) { l.Feed(std::string(1, '\x07')); },
         CM_ERROR_NETWORK_INVALID_PDU},
        // Told to nobody: the requester's own connect time-out acts.
        {"link lost, no-reconnection reason",
         [](CRlbRig&, CPkgFakeTransport& l) { l.Lose(CM_ERROR_NETWORK_CONNECT_ERROR); }, -1},
        {"link lost", [](CRlbRig&, CPkgFakeTransport& l) { l.Lose(); }, CM_ERROR_NETWORK_SOCKET_ERROR},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRlbRig rig;
        CPkgFakeTransport& link = rig.NewLink();
        rig.Start();
        OnNetwork([&] {
            if (c.link)
                rig.m_Base.Indicate(CM_OK, &link);
            if (c.act)
                c.act(rig, link);
        });
        if (c.reason == CM_ERROR_NETWORK_CONNECT_TIMEOUT) {
            Advance(59000);
            EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 0);
            Advance(1000);
        }
        EXPECT_EQ(rig.m_Connect.m_nReason.load(), c.reason);
        EXPECT_FALSE(rig.m_Connect.m_bHadTransport);
        // Nothing more comes, the handshake timer included.
        Advance(61000);
        EXPECT_EQ(rig.m_Connect.m_nIndications.load(), c.reason == -1 ? 0 : 1);
    }
}

// A requester that lets its connector go inside the success callback, which
// cancels the connect, keeps a working connection.
TEST_F(CsRlbTcpTest, ACancelInsideTheSuccessCallbackLeavesTheConnectionUp)
{
    CRlbRig rig;
    rig.Start();
    rig.m_Connect.m_OnIndication = [&rig](CmResult aReason, ICmTransport*) {
        if (aReason == CM_OK)
            rig.m_pConnector->CancelConnect(CM_OK);
    };
    CPkgFakeTransport& link = rig.Establish();
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    EXPECT_TRUE(link.m_vecDisconnects.empty());
    link.m_strSent.clear();
    rig.Send("abc");
    EXPECT_EQ(link.m_strSent, PkgDataPdu("abc", true));
}

TEST_F(CsRlbTcpTest, LostLinkReconnectsAndResumesWithoutTellingTheUpperLayer)
{
    CRlbRig rig;
    rig.Start();
    CPkgFakeTransport& link1 = rig.Establish();
    OnNetwork([&] { link1.Feed(PkgDataPdu("abcd", true)); });
    rig.Send("hello");
    OnNetwork([&] { link1.Lose(); });
    Advance(999);
    EXPECT_EQ(rig.m_Base.m_nConnects, 1);
    Advance(1);
    ASSERT_EQ(rig.m_Base.m_nConnects, 2);
    EXPECT_EQ(rig.m_Base.m_nTimeoutMs, 10000);
    EXPECT_EQ(rig.m_Base.m_Addr.GetPort(), 5000);
    CPkgFakeTransport& link2 = rig.NewLink();
    OnNetwork([&] {
        rig.m_Base.Indicate(CM_OK, &link2);
        // The old channel and the receive position: 9 + 4 bytes.
        EXPECT_EQ(link2.m_strSent, PkgConnPdu(1, 13, 7, 1));
        link2.m_strSent.clear();
        link2.Feed(PkgConnPdu(2, 0, 7, 1));
    });
    // What the server did not acknowledge goes out again.
    EXPECT_EQ(link2.m_strSent, PkgDataPdu("hello", true, 13));
    EXPECT_EQ(rig.m_Sink.m_nSends.load(), 1);
    EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 0);
    EXPECT_EQ(link1.m_vecDisconnects.front(), CM_ERROR_NETWORK_CONNECT_ERROR);
    OnNetwork([&] { rig.m_Connect.m_pTransport->Disconnect(CM_OK); });
    Advance(200);
}

TEST_F(CsRlbTcpTest, ALinkThatDropsBeforeTheResponseIsRetriedAfterFiveSeconds)
{
    CRlbRig rig;
    rig.Start();
    CPkgFakeTransport& link1 = rig.Establish();
    OnNetwork([&] { link1.Lose(); });
    Advance(1000);
    CPkgFakeTransport& link2 = rig.NewLink();
    OnNetwork([&] {
        rig.m_Base.Indicate(CM_OK, &link2);
        link2.Lose();
    });
    Advance(4999);
    EXPECT_EQ(rig.m_Base.m_nConnects, 2);
    Advance(1);
    EXPECT_EQ(rig.m_Base.m_nConnects, 3);
    EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 0);
}

TEST_F(CsRlbTcpTest, WhatEndsAnEstablishedConnection)
{
    struct Case
    {
        const char* name;
        std::function<void(CRlbRig&)> act;
        CmResult reason;  // -1: nothing reaches the upper layer
        // The link is closed but kept: the upper layer's Disconnect closes
        // it again and answers with what it says.
        bool keepsLink = false;
    } const kCases[] = {
        {"server asks for a reconnection", [](CRlbRig& r) {
             OnNetwork([&] { r.Link().Feed(PkgDisconnPdu(CM_ERROR_NETWORK_SERVER_RECONNECT)); });
             EXPECT_EQ(r.m_Base.m_nConnects, 2);
         }, -1},
        {"server disconnects, then the link closes", [](CRlbRig& r) {
             OnNetwork([&] {
                 r.Link().Feed(PkgDisconnPdu(0));
                 r.Link().Lose();
             });
         }, CM_OK},
        {"130 s of silence", [](CRlbRig& r) {
             OnNetwork([&] {
                 DWORD dwInterval = 140;
                 r.m_Connect.m_pTransport->SetOption(CM_OPT_TRANSPORT_KEEPALIVE_INTERVAL, &dwInterval);
             });
             Advance(140000);
         }, CM_ERROR_NETWORK_CONNECT_ERROR},
        {"the sixth loss inside a minute", [](CRlbRig& r) {
             // The loss that opens the window is not counted.
             for (int i = 0; i < 5; ++i) {
                 OnNetwork([&] { r.Link().Lose(); });
                 Advance(1000);
                 r.Establish();
             }
             EXPECT_EQ(r.m_Sink.m_nDisconnects.load(), 0);
             OnNetwork([&] { r.Link().Lose(); });
             EXPECT_EQ(r.Link().m_vecDisconnects.back(), CM_ERROR_NETWORK_RESET_TOO_OFTEN);
         }, CM_ERROR_NETWORK_RESET_TOO_OFTEN},
        {"resume at a position the send buffer does not have", [](CRlbRig& r) {
             r.Send("hello");
             OnNetwork([&] { r.Link().Lose(); });
             Advance(1000);
             r.Establish(5);
         }, CM_ERROR_NETWORK_RESUME_FAILED, true},
        {"a failed resume with data behind the response in the same read", [](CRlbRig& r) {
             r.Send("hello");
             OnNetwork([&] { r.Link().Lose(); });
             Advance(1000);
             r.Establish(5, 1, PkgDataPdu("abc", true));
             // Nothing dials again for a connection that is over.
             Advance(6000);
             EXPECT_EQ(r.m_Base.m_nConnects, 2);
         }, CM_ERROR_NETWORK_RESUME_FAILED, true},
        {"no response to the reconnections for 130 s", [](CRlbRig& r) {
             OnNetwork([&] { r.Link().Lose(); });
             // Each attempt gets a link and no response; one second at a
             // time so that every timer fires close to its time.
             for (int nSeconds = 0; nSeconds < 200 && r.m_Sink.m_nDisconnects.load() == 0; ++nSeconds) {
                 Advance(1000);
                 if (r.m_Base.m_nConnects > static_cast<int>(r.m_vecLinks.size())) {
                     CPkgFakeTransport& link = r.NewLink();
                     OnNetwork([&] { r.m_Base.Indicate(CM_OK, &link); });
                 }
             }
             EXPECT_GE(r.m_Base.m_nConnects, 3);
         }, CM_ERROR_NETWORK_CONNECT_TIMEOUT, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRlbRig rig;
        rig.Start();
        rig.Establish();
        ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
        c.act(rig);
        EXPECT_EQ(rig.m_Sink.m_nReason.load(), c.reason);
        EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), c.reason == -1 ? 0 : 1);
        if (c.keepsLink) {
            CPkgFakeTransport& link = rig.Link();
            EXPECT_EQ(link.m_vecDisconnects, std::vector<CmResult>{c.reason});
            CmResult rv = CM_OK;
            OnNetwork([&] { rv = rig.m_Connect.m_pTransport->Disconnect(CM_OK); });
            EXPECT_EQ(rv, CM_ERROR_NETWORK_SOCKET_CLOSE);
            EXPECT_EQ(link.m_vecDisconnects, (std::vector<CmResult>{c.reason, CM_OK}));
        }
    }
}

// Disconnect sends its packet, gives it 200 ms of the calling thread to
// leave, then closes the link with its reason and answers what the link said.
TEST_F(CsRlbTcpTest, DisconnectSendsItsPacketWaitsAndClosesTheLink)
{
    OnNetwork([&] {
        CCmComAutoPtr<CRlbConnTCPClient> pClient(new CRlbConnTCPClient(CRlbConnTCPClient::kSendBufSize));
        DWORD dwType = 0;
        EXPECT_EQ(pClient->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &dwType), CM_OK);
        EXPECT_EQ(dwType, 0x74000000u);
    });
    CRlbRig rig;
    rig.Start();
    CPkgFakeTransport& link = rig.Establish();
    CmResult rv1 = -1;
    CmResult rv2 = -1;
    std::chrono::steady_clock::duration waited{};
    OnNetwork([&] {
        link.m_strSent.clear();
        link.m_nCloseResult = CM_ERROR_FAILURE;
        const auto start = std::chrono::steady_clock::now();
        rv1 = rig.m_Connect.m_pTransport->Disconnect(CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        waited = std::chrono::steady_clock::now() - start;
        rv2 = rig.m_Connect.m_pTransport->Disconnect(CM_OK);
    });
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_EQ(rv1, CM_ERROR_FAILURE);
    EXPECT_EQ(rv2, CM_ERROR_NETWORK_SOCKET_CLOSE);
    EXPECT_EQ(link.m_strSent, PkgDisconnPdu(CM_ERROR_NETWORK_CONNECT_TIMEOUT));
    EXPECT_EQ(link.m_vecDisconnects, std::vector<CmResult>{CM_ERROR_NETWORK_CONNECT_TIMEOUT});
    EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 0);
}

TEST_F(CsRlbTcpTest, OverUdpTheRequestIsResentAndSilenceWaitsFiveSeconds)
{
    CRlbRig rig;
    rig.Start();
    CPkgFakeTransport& link = rig.NewLink();
    link.m_dwType = CCmConnectionManager::CTYPE_UDP;
    const std::string req = PkgConnPdu(1, 0, 0, 1);
    OnNetwork([&] { rig.m_Base.Indicate(CM_OK, &link); });
    EXPECT_EQ(link.m_strSent, req);
    // Resent after 50, then 100, then 200 ms.
    Advance(50);
    EXPECT_EQ(link.m_strSent, req + req);
    Advance(99);
    EXPECT_EQ(link.m_strSent, req + req);
    Advance(1);
    Advance(200);
    EXPECT_EQ(link.m_strSent, req + req + req + req);
    OnNetwork([&] { link.Feed(PkgConnPdu(2, 0, 7, 1)); });
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    ASSERT_NE(rig.m_Connect.m_pTransport.Get(), nullptr);

    // No send buffer; the short header with an empty CRC field.
    link.m_strSent.clear();
    rig.Send("hi");
    EXPECT_EQ(link.m_strSent, std::string(1, '\x06') + PkgBe32(0) + PkgBe16(0) + PkgBe16(2) + "hi");
    Advance(30000);
    EXPECT_EQ(rig.m_Base.m_nConnects, 1);
    Advance(5000);
    EXPECT_EQ(rig.m_Base.m_nConnects, 2);
    EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 0);
}

// A loss for one of the reasons that end the connection also stops a
// reconnection that was already due.
TEST_F(CsRlbTcpTest, ALossThatEndsTheConnectionStopsAReconnectAlreadyArmed)
{
    struct Case
    {
        const char* name;
        CmResult reason;
    } const kCases[] = {
        {"20004", 20004},
        {"link lost", CM_ERROR_NETWORK_CONNECT_ERROR},
        {"time-out", CM_ERROR_NETWORK_CONNECT_TIMEOUT},
        {"cannot resume", CM_ERROR_NETWORK_RESUME_FAILED},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CRlbRig rig;
        rig.Start();
        CPkgFakeTransport& link = rig.Establish(0, CCmConnectionManager::CTYPE_UDP);
        ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
        // 30 s of silence over UDP arm the reconnection 5 s ahead.
        Advance(30000);
        OnNetwork([&] { link.Lose(c.reason); });
        Advance(10000);
        EXPECT_EQ(rig.m_Base.m_nConnects, 1);
        EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 1);
        EXPECT_EQ(rig.m_Sink.m_nReason.load(), c.reason);
    }
}

// Over UDP a server that stays silent through the reconnections ends the
// connection once 130 s have passed since the last receive; the upper layer
// is told once, and the attempt's handshake timer adds nothing later.
TEST_F(CsRlbTcpTest, ASilentServerOverUdpEndsTheConnectionOnce)
{
    CRlbRig rig;
    rig.Start();
    rig.Establish(0, CCmConnectionManager::CTYPE_UDP);
    ASSERT_EQ(rig.m_Connect.m_nReason.load(), CM_OK);
    auto* pClient = dynamic_cast<CRlbConnTCPClient*>(rig.m_Connect.m_pTransport.Get());
    ASSERT_NE(pClient, nullptr);
    int nSeconds = 0;
    // One second at a time, so that every timer fires close to its time.
    auto until = [&](int aSeconds, const std::function<bool()>& aDone) {
        while (nSeconds < aSeconds && !aDone()) {
            Advance(1000);
            ++nSeconds;
        }
    };
    // Silence: a new link at 35 s, which the attempt's 60 s handshake replaces.
    for (int nConnects = 2; nConnects <= 3; ++nConnects) {
        until(200, [&] { return rig.m_Base.m_nConnects == nConnects; });
        ASSERT_EQ(rig.m_Base.m_nConnects, nConnects);
        CPkgFakeTransport& link = rig.NewLink();
        link.m_dwType = CCmConnectionManager::CTYPE_UDP;
        OnNetwork([&] { rig.m_Base.Indicate(CM_OK, &link); });
    }
    EXPECT_EQ(nSeconds, 95);
    until(200, [&] { return rig.m_Sink.m_nDisconnects.load() > 0; });
    EXPECT_GE(nSeconds, 130);
    EXPECT_LT(nSeconds, 155);
    EXPECT_EQ(rig.m_Sink.m_nReason.load(), CM_ERROR_NETWORK_CONNECT_ERROR);
    WORD wStatus = 0;
    OnNetwork([&] { wStatus = pClient->GetCurrStatus(); });
    EXPECT_EQ(wStatus, CConnBase::STATUS_UNCONNECTED);
    const int nSendCalls = rig.Link().m_nSendCalls;
    until(nSeconds + 70, [] { return false; });
    EXPECT_EQ(rig.m_Sink.m_nDisconnects.load(), 1);
    EXPECT_EQ(rig.Link().m_nSendCalls, nSendCalls);
    EXPECT_EQ(rig.m_Base.m_nConnects, 3);
}

// A first UDP handshake whose base connect came only after 130 s ends at the
// first resend time with 20006, once; its 60 s handshake timer does nothing.
TEST_F(CsRlbTcpTest, AFirstUdpHandshakeStartedAfterTheSilenceBoundEndsOnce)
{
    CRlbRig rig;
    rig.Start();
    auto* pClient = dynamic_cast<CRlbConnTCPClient*>(rig.m_Base.m_pSink);
    ASSERT_NE(pClient, nullptr);
    Advance(131000);
    CPkgFakeTransport& link = rig.NewLink();
    link.m_dwType = CCmConnectionManager::CTYPE_UDP;
    OnNetwork([&] { rig.m_Base.Indicate(CM_OK, &link); });
    Advance(50);
    EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    EXPECT_EQ(rig.m_Connect.m_nReason.load(), CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    WORD wStatus = 0;
    OnNetwork([&] { wStatus = pClient->GetCurrStatus(); });
    EXPECT_EQ(wStatus, CConnBase::STATUS_UNCONNECTED);
    const int nSendCalls = link.m_nSendCalls;
    Advance(61000);
    EXPECT_EQ(rig.m_Connect.m_nIndications.load(), 1);
    EXPECT_TRUE(link.m_vecDisconnects.empty());
    EXPECT_EQ(link.m_nSendCalls, nSendCalls);
}

// On a thread without a timer queue the reconnection after a failed attempt
// cannot be armed: the upper layer is told at once instead of never.
TEST_F(CsRlbTcpTest, AReconnectionThatCannotBeArmedEndsTheConnection)
{
    CPkgFakeConnector base;
    CPkgFakeTransport link;
    CRecordingConnectSink connect;
    CRecordingSink sink;
    connect.m_pSink = &sink;
    CCmComAutoPtr<CRlbConnTCPConnector> pConnector;
    CCmComAutoPtr<CRlbConnTCPClient> pClient;
    std::thread([&] {
        pConnector = new CRlbConnTCPConnector(&base, FALSE);
        pConnector->AsycConnect(&connect, CCmInetAddr("127.0.0.1", 5000));
        base.Indicate(CM_OK, &link);
        link.Feed(PkgConnPdu(2, 0, 7, 1));
        pClient = dynamic_cast<CRlbConnTCPClient*>(connect.m_pTransport.Get());
        if (!pClient)
            return;
        pClient->Reconnect();
        base.Indicate(20007, nullptr);
    }).join();
    ASSERT_NE(pClient.Get(), nullptr);
    EXPECT_EQ(connect.m_nIndications.load(), 1);
    EXPECT_EQ(sink.m_nDisconnects.load(), 1);
    EXPECT_EQ(sink.m_nReason.load(), 20007);
    OnNetwork([&] {
        EXPECT_EQ(pClient->GetCurrStatus(), CConnBase::STATUS_UNCONNECTED);
        pClient->Disconnect(CM_OK);
        pClient = nullptr;
        connect.m_pTransport = nullptr;
        pConnector->CancelConnect(CM_OK);
        pConnector = nullptr;
    });
    FlushNetwork();
}

} // namespace
