// TLS connections through the connection manager against real servers on
// 127.0.0.1 (Python's ssl module, openssl s_server) with a test authority
// trusted through the CaFile setting: a verified peer echoes a chain, a
// close alert ends the transport once, rejected peers fail with 20001 and an
// error trace, a handshake over 16 KiB passes, the port rules, TLS 1.0, a
// proxy path that cannot start failing at once and a transport kept unopened
// outliving its connector.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/transport/CmConnectionManager.h"
#include "session/transport/CmTransportOpenSsl.h"
#include "session/transport/tests/CmProxyTestPeers.h"
#include "session/transport/tests/CmTestSettingsHome.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmReactorSelect.h"
#include "toolkit/CmTimeValue.h"
#include "toolkit/CmTrace.h"

namespace {

::testing::Environment* const s_pTlsEnvironment = ::testing::AddGlobalTestEnvironment(new CmTransportTestEnvironment);

// The port kept; "localhost" resolved to 127.0.0.1 already (the name stays
// for the certificate check), so that one family answers: a lookup of the
// other could fail last and give its own reason.
CCmInetAddr LockedAddr(const char* aHost, WORD aPort)
{
    CCmInetAddr addr(aHost, aPort);
    if (std::string(aHost) == "localhost")
        addr.SetIpAddrByString("127.0.0.1");
    addr.Lock();
    return addr;
}

class CmTransportOpenSslTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Pki.Make());
        m_Home.WriteSettings("[Tls]\nCaFile=" + m_Pki.Ca() + "\n" + m_strExtraSettings);
        CCmTransportOpenSsl::ResetContext();
    }

    WORD StartTls(CmTestPeer& aPeer, const std::string& aCert, const char* aMode = "echo")
    {
        return StartScriptPeer(aPeer, kTlsEchoServer, {m_Pki.Cert(aCert), m_Pki.Key(aCert), aMode});
    }

    CmTestPki m_Pki;
    CmTestSettingsHome m_Home;
    std::string m_strExtraSettings;
};

TEST_F(CmTransportOpenSslTest, AVerifiedPeerEchoesAChainOfThreeBlocks)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good");
    ASSERT_NE(port, 0);
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)), CM_OK);
    EXPECT_EQ(server.ReadLine(), "ok");
    OnNetwork([&] {
        DWORD type = 0;
        EXPECT_EQ(run.Transport()->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type), CM_OK);
        EXPECT_EQ(type, CCmConnectionManager::CTYPE_SSL_DIRECT);
        // Nothing to send is no failure and keeps the connection.
        CCmMessageBlock empty(16u);
        CCmTransportParameter none(CCmConnectionManager::CPRIORITY_NORMAL);
        EXPECT_EQ(run.Transport()->SendData(empty, &none), CM_OK);
        EXPECT_EQ(none.m_dwHaveSent, 0u);
        auto blocks = MakeChain(3, 1000);
        blocks.emplace_back(new CCmMessageBlock(2000u));
        const std::string tail = ChainBytes(2000, 3000);
        blocks.back()->Write(tail.data(), 2000);
        blocks.front()->Append(blocks.back().get());
        CCmTransportParameter para(CCmConnectionManager::CPRIORITY_NORMAL);
        EXPECT_EQ(run.Transport()->SendData(*blocks.front(), &para), CM_OK);
        EXPECT_EQ(para.m_dwHaveSent, 5000u);
        EXPECT_EQ(blocks.front()->GetChainedLength(), 0u);
    });
    ASSERT_TRUE(CmTestWaitUntil([&] { return run.m_Sink.ReceivedLength() >= 5000; }));
    EXPECT_EQ(run.m_Sink.Received(), ChainBytes(3000) + ChainBytes(2000, 3000));
    EXPECT_EQ(run.m_Sink.m_nDisconnects.load(), 0);
    OnNetwork([&] {
        run.Transport()->Disconnect(CM_OK);
        CCmMessageBlock mb(1u);
        mb.AdvanceTopLevelWritePtr(1);
        EXPECT_EQ(run.Transport()->SendData(mb), CM_ERROR_NOT_INITIALIZED);
    });
}

TEST_F(CmTransportOpenSslTest, TheTypeAnsweredKeepsTheUserDataBit)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good");
    CCmInetAddr addr = LockedAddr("localhost", port);
    addr.SetUserData("pre");
    CTestTypeConnect run;
    const DWORD dwType = CCmConnectionManager::CTYPE_SSL_DIRECT | CCmConnectionManager::CTYPE_SEND_USER_DATA;
    ASSERT_EQ(run.Run(dwType, addr), CM_OK);
    EXPECT_EQ(run.Type(), dwType);
    // The preamble went first, over TLS.
    EXPECT_TRUE(run.Echo("after", "preafter"));
}

TEST_F(CmTransportOpenSslTest, ThePeersCloseAlertEndsTheTransportOnce)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good", "bye");
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)), CM_OK);
    ASSERT_TRUE(CmTestWaitUntil([&] { return run.m_Sink.m_nDisconnects.load() > 0; }));
    FlushNetwork();
    EXPECT_EQ(run.m_Sink.Received(), "bye");
    EXPECT_EQ(run.m_Sink.m_nDisconnects.load(), 1);
    EXPECT_EQ(run.m_Sink.m_nReason.load(), CM_ERROR_NETWORK_SOCKET_ERROR);
}

TEST_F(CmTransportOpenSslTest, DataSentRightAfterTheHandshakeArrives)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good", "greet");
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)), CM_OK);
    ASSERT_TRUE(CmTestWaitUntil([&] { return run.m_Sink.Received() == "hello"; }));
}

TEST_F(CmTransportOpenSslTest, PeersThatCannotBeVerifiedFailWithAnErrorTrace)
{
    struct Case
    {
        const char* cert;
        const char* host;
        const char* why;
    };
    const Case cases[] = {
        {"stranger", "localhost", "unknown authority"},
        {"other", "localhost", "certificate for another name"},
        {"expired", "localhost", "expired"},
        {"good", "127.0.0.1", "an address the certificate does not carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TrvTraceDoubleClient trace;
        trace.Clear();
        CmTestPeer server;
        const WORD port = StartTls(server, c.cert);
        CTestTypeConnect run;
        EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr(c.host, port)),
                  CM_ERROR_NETWORK_SOCKET_ERROR);
        EXPECT_FALSE(run.m_ConnectSink.m_bHadTransport);
        bool errorTraced = false;
        for (const TrvTraceRecord& r : trace.Records("ERROR"))
            errorTraced = errorTraced || std::string(r.text).find("SSL_connect() failed!") != std::string::npos;
        EXPECT_TRUE(errorTraced);
    }
}

TEST_F(CmTransportOpenSslTest, AGarbagePeerFailsTheConnection)
{
    // An echo server hands our own hello back: no server speaks like that.
    CmTestPeer echo;
    const WORD port = StartEchoServer(echo);
    CTestTypeConnect run;
    EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)),
              CM_ERROR_NETWORK_SOCKET_ERROR);
}

TEST_F(CmTransportOpenSslTest, AHandshakeOfMoreThanSixteenKibPasses)
{
    ASSERT_GT(CmTestReadFile(m_Pki.Cert("big")).size(), 16384u);
    CmTestPeer server;
    const WORD port = StartTls(server, "big");
    CTestTypeConnect run;
    ASSERT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)), CM_OK);
    OnNetwork([&] {
        std::string text = "after a big handshake";
        CCmMessageBlock mb(static_cast<DWORD>(text.size()), text.data(), 0, static_cast<DWORD>(text.size()));
        EXPECT_EQ(run.Transport()->SendData(mb), CM_OK);
    });
    ASSERT_TRUE(CmTestWaitUntil([&] { return run.m_Sink.Received() == "after a big handshake"; }));
}

TEST_F(CmTransportOpenSslTest, AnUnlockedAddressGoesToPort443)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good");
    CTestTypeConnect run;
    // Nothing of ours listens on 443: the attempt cannot reach the server.
    EXPECT_NE(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, CCmInetAddr("localhost", port)), CM_OK);
    EXPECT_EQ(server.ReadLine(300), "");
}

TEST_F(CmTransportOpenSslTest, ASecondInitStartsOverWithABoundObject)
{
    OnNetwork([&] {
        CCmComAutoPtr<CCmTransportOpenSsl> pTrpt(new CCmTransportOpenSsl(NetworkReactor()));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(pTrpt->InitSsl(CCmConnectionManager::CTYPE_SSL_DIRECT, "localhost"), 0);
            SSL* pSsl = pTrpt->GetSslPtr();
            ASSERT_NE(pSsl, nullptr);
            BIO* pBio = SSL_get_rbio(pSsl);
            ASSERT_NE(pBio, nullptr);
            EXPECT_EQ(SSL_get_wbio(pSsl), pBio);
            EXPECT_EQ(BIO_method_type(pBio), 0x421);
            EXPECT_EQ(BIO_get_data(pBio), static_cast<void*>(pTrpt.Get()));
            EXPECT_EQ(BIO_get_init(pBio), 1);
            EXPECT_EQ(BIO_get_close(pBio), 0);
            EXPECT_EQ(BIO_set_close(pBio, 0), 0);
        }
        DWORD type = 0;
        EXPECT_EQ(pTrpt->GetOption(CM_OPT_TRANSPORT_TRAN_TYPE, &type), CM_OK);
        EXPECT_EQ(type, CCmConnectionManager::CTYPE_SSL_DIRECT);
    });
}

namespace {

// A write-on-demand reactor that records the masks asked for and runs nothing.
class CRecordingSelectReactor : public CCmReactorSelect
{
public:
    CmResult RegisterHandler(ACmEventHandler* /*aEh*/, ACmEventHandler::MASK aMask) override
    {
        m_Masks.push_back(aMask);
        return CM_OK;
    }
    CmResult RemoveHandler(ACmEventHandler* /*aEh*/, ACmEventHandler::MASK /*aMask*/) override { return CM_OK; }
    std::vector<ACmEventHandler::MASK> m_Masks;
};

}  // namespace

// A send that OpenSSL cannot finish (here the handshake waits for the
// server) asks a write-on-demand reactor for writability, also while the
// transport is handed over and has no sink yet: the OnSend the caller waits
// for depends on it. Before the open it asks for nothing else, and the open
// keeps asking for it.
TEST_F(CmTransportOpenSslTest, AnUnfinishedSendAsksForWritabilityBeforeTheSinkToo)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    CRecordingSelectReactor reactor;
    OnNetwork([&] {
        CCmComAutoPtr<CCmTransportOpenSsl> pTrpt(new CCmTransportOpenSsl(&reactor));
        pTrpt->GetPeer().SetHandle(fds[0]);
        ASSERT_EQ(pTrpt->InitSsl(CCmConnectionManager::CTYPE_SSL_DIRECT, "localhost"), 0);
        // The connector's first step: the client's hello goes out, the
        // server's answer is awaited.
        ASSERT_EQ(SSL_get_error(pTrpt->GetSslPtr(), SSL_connect(pTrpt->GetSslPtr())), SSL_ERROR_WANT_READ);
        reactor.m_Masks.clear();
        CCmMessageBlock block(5, "hello", CCmMessageBlock::DONT_DELETE, 5);
        EXPECT_EQ(pTrpt->SendData(block), CM_ERROR_PARTIAL_DATA);
        EXPECT_EQ(block.GetChainedLength(), 5u);
        EXPECT_EQ(reactor.m_Masks, std::vector<ACmEventHandler::MASK>{ACmEventHandler::WRITE_MASK});
        CRecordingSink sink;
        EXPECT_EQ(pTrpt->OpenWithSink(&sink), CM_OK);
        EXPECT_EQ(reactor.m_Masks,
                  (std::vector<ACmEventHandler::MASK>{ACmEventHandler::WRITE_MASK,
                                                      ACmEventHandler::READ_MASK | ACmEventHandler::WRITE_MASK}));
        pTrpt->Disconnect(CM_OK);
    });
    char hello[5];
    EXPECT_EQ(read(fds[1], hello, 5), 5) << "the client's first handshake bytes";
    close(fds[1]);
}

TEST_F(CmTransportOpenSslTest, AProxyPathThatCannotRunFailsAtOnce)
{
    // No proxy layer is linked into this program: the only path asked for
    // cannot start, which is told at once rather than at the time-out.
    CmTestPeer server;
    const WORD port = StartTls(server, "good");
    CTestTypeConnect run;
    const CmResult rv = run.Run(CCmConnectionManager::CTYPE_SSL_WITH_BROWER_PROXY, LockedAddr("localhost", port), 2000);
    EXPECT_EQ(run.m_ConnectSink.m_nIndications.load(), 1);
    EXPECT_NE(rv, CM_OK);
    EXPECT_EQ(run.Transport(), nullptr);
    EXPECT_EQ(server.ReadLine(300), "");
}

class CmTransportOpenSslNoIpCheckTest : public CmTransportOpenSslTest
{
protected:
    void SetUp() override
    {
        m_strExtraSettings = "CheckIpAddress=FALSE\n";
        CmTransportOpenSslTest::SetUp();
    }
};

TEST_F(CmTransportOpenSslNoIpCheckTest, AnAddressIsAcceptedWhenTheSettingTurnsTheCheckOff)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good");
    CTestTypeConnect run;
    EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("127.0.0.1", port)), CM_OK);
}

// openssl s_server that speaks TLS 1.0 only.
WORD StartTls10Server(CmTestPeer& aPeer, const CmTestPki& aPki)
{
    const int port = aPeer.StartOnFreePort([&](int aPort) {
        return std::vector<std::string>{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(aPort),
                                        "-cert", aPki.Cert("good"), "-key", aPki.Key("good"), "-tls1", "-cipher",
                                        "DEFAULT:@SECLEVEL=0", "-quiet", "-rev"};
    });
    return static_cast<WORD>(port > 0 ? port : 0);
}

TEST_F(CmTransportOpenSslTest, TlsOneZeroIsRefusedWithoutTheServerGenerationFlag)
{
    CmTestPeer server;
    const WORD port = StartTls10Server(server, m_Pki);
    ASSERT_NE(port, 0);
    CTestTypeConnect run;
    EXPECT_EQ(run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)),
              CM_ERROR_NETWORK_SOCKET_ERROR);
}

TEST_F(CmTransportOpenSslTest, TlsOneZeroIsSpokenWithTheServerGenerationFlag)
{
    CmTestPeer server;
    const WORD port = StartTls10Server(server, m_Pki);
    ASSERT_NE(port, 0);
    // The setting belongs to the connections made while the flag is set:
    // one made before and one made after it refuse TLS 1.0, in the same
    // process and with the same shared context.
    {
        CTestTypeConnect before;
        EXPECT_EQ(before.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)),
                  CM_ERROR_NETWORK_SOCKET_ERROR);
    }
    SetServerType_RL(1);
    {
        CTestTypeConnect run;
        const CmResult rv = run.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port));
        SetServerType_RL(0);
        ASSERT_EQ(rv, CM_OK);
        // s_server -rev answers each line reversed.
        OnNetwork([&] {
            std::string text = "abc\n";
            CCmMessageBlock mb(static_cast<DWORD>(text.size()), text.data(), 0, static_cast<DWORD>(text.size()));
            EXPECT_EQ(run.Transport()->SendData(mb), CM_OK);
        });
        ASSERT_TRUE(CmTestWaitUntil([&] { return run.m_Sink.Received().find("cba") != std::string::npos; }));
    }
    // s_server serves one connection at a time: the next once this one went.
    CTestTypeConnect after;
    EXPECT_EQ(after.Run(CCmConnectionManager::CTYPE_SSL_DIRECT, LockedAddr("localhost", port)),
              CM_ERROR_NETWORK_SOCKET_ERROR);
}

// An owner may keep the transport a while before it opens it, and let the
// connector go meanwhile (a detection candidate that waits for a better one
// does): the connector is done with the socket at the hand-over, and what the
// peer sent in between waits in the socket for the transport.
TEST_F(CmTransportOpenSslTest, ATransportKeptUnopenedOutlivesItsConnector)
{
    CmTestPeer server;
    const WORD port = StartTls(server, "good", "greet");
    ASSERT_NE(port, 0);
    TrvTraceDoubleClient trace;
    CRecordingConnectSink connect;
    CCmComAutoPtr<ICmTransport> pKept;
    connect.m_OnIndication = [&](CmResult, ICmTransport* aTrpt) { pKept = aTrpt; };
    CCmComAutoPtr<ICmConnector> pConnector;
    OnNetwork([&] {
        ICmConnector* p = nullptr;
        ASSERT_EQ(CCmConnectionManager::Instance()->CreateConnectionClient(CCmConnectionManager::CTYPE_SSL_DIRECT, p),
                  CM_OK);
        pConnector = p;
        p->ReleaseReference();
        CCmTimeValue timeout(4, 0);
        pConnector->AsycConnect(&connect, LockedAddr("localhost", port), &timeout);
    });
    ASSERT_TRUE(CmTestWaitUntil([&] { return connect.m_nIndications.load() > 0; }));
    ASSERT_EQ(connect.m_nReason.load(), CM_OK);
    // The greeting follows the handshake's end at once.
    EXPECT_EQ(server.ReadLine(), "ok");
    trace.Clear();
    OnNetwork([&] { pConnector = nullptr; });
    // Loops of the network thread's reactor with the socket unclaimed.
    EXPECT_FALSE(CmTestWaitUntil([&] { return connect.m_nIndications.load() > 1; }, 300));
    FlushNetwork();
    CRecordingSink sink;
    OnNetwork([&] {
        ASSERT_NE(pKept.Get(), nullptr);
        EXPECT_EQ(pKept->OpenWithSink(&sink), CM_OK);
    });
    EXPECT_TRUE(CmTestWaitUntil([&] { return sink.Received() == "hello"; }));
    EXPECT_EQ(connect.m_nIndications.load(), 1);
    EXPECT_FALSE(trace.Contains("Assert failed"));
    OnNetwork([&] {
        pKept->Disconnect(CM_OK);
        pKept = nullptr;
    });
    FlushNetwork();
}

} // namespace
