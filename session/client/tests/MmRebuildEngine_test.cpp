// The rebuild engine of a bound voice data transport with its connections
// played by recording transports, on the test clock: the rebuild's bind
// request, its re-sends and time-outs over UDP and TCP, a PDU that comes on
// the new link before the hand-over, and the hand-over itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/client/MmRebuildEngine.h"
#include "session/client/tests/MmDataLinkTestSide.h"
#include "toolkit/CmTestClock.h"

using namespace _NEWCS_;
using namespace mmdatalink;

namespace {

// Hands the first bind response to its data transport, as the proxy does.
class CBindingOwner : public IMmDataTptOwner
{
public:
    void OnConnect(CmResult, CMmDataTransport*) override {}
    void OnDisconnect(CmResult aReason, CMmDataTransport*) override { m_Log.push_back("lost " + std::to_string(aReason)); }
    void OnMCSBindDataChannel(CCmMessageBlock& msg, CMmDataTransport* p) override
    {
        StMmBindResult result;
        if (MmDecodeBindResponse(MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RSPN, msg, result) == CM_OK)
            p->ApplyBindResult(result);
    }
    void OnMcsBindRespNew(CCmMessageBlock&, CMmDataTransport*) override {}
    IMmMultipleDataTpt* GetMultipleDataTransport() override { return nullptr; }
    std::vector<std::string> m_Log;
};

void Feed(ICmTransportSink* pSink, const std::string& aBytes)
{
    CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), CCmMessageBlock::DONT_DELETE,
                       static_cast<DWORD>(aBytes.size()));
    pSink->OnReceive(mb, nullptr);
}

const std::string kOk22 = Pdu("16000000000000" "07d1000003e90000004d");
// The rebuild's extended request: user 2001, session 1001, conference 77,
// application data type 2, client version 0x001B0000, features 1, 2 and 4.
const std::string kRebuildBind = "d2" "000007d1" "000003e9" "0000004d" "00000002" "001b0000" "00000007" "00000000"
                                 "0000" "0000";

// A voice data transport bound on a recording TCP link, and a rebuild of it
// whose own connect is played by the test (no candidate is offered).
class MmRebuildEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MmHost([&] {
            m_pData.reset(new CMmDataTransport(nullptr, &m_Side, 8, 2, 0));
            m_pData->SetDataTpProxy(&m_Owner);
            m_pData->OnConnectIndication(CM_OK, &m_Old, nullptr);
            const std::string bind = Pdu("d2" "000007d1" "000003e9" "0000004d" "00000002" "001b0000" "00000006"
                                         "00000000" "0000" "0000");
            CCmMessageBlock mb(static_cast<DWORD>(bind.size()), bind.data(), CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(bind.size()));
            m_pData->SendBindRequest(mb);
            Feed(m_pData.get(), kOk22);
            ASSERT_TRUE(m_pData->HasBinded());
        });
        m_Old.m_Sent.clear();
    }
    void TearDown() override
    {
        MmHost([&] { m_pData.reset(); });
    }

    // Starts the rebuild and connects it on aNew.
    CMmRebuildEngine* StartOn(CFakeTransport& aNew) { return StartOn(static_cast<ICmTransport*>(&aNew)); }
    CMmRebuildEngine* StartOn(ICmTransport* pNew)
    {
        CMmRebuildEngine* pEngine = nullptr;
        MmHost([&] {
            Start(pEngine);
            ASSERT_NE(pEngine, nullptr);
            pEngine->OnConnectIndication(CM_OK, pNew, nullptr);
        });
        return pEngine;
    }

    // Starts the rebuild (on the network thread) with its detection given
    // up; pEngine is its engine.
    void Start(CMmRebuildEngine*& pEngine)
    {
        CsRebuildSessInfo info;
        info.m_user_id = 2001;
        info.m_sess_id = 1001;
        info.m_sess_conf_id = 77;
        info.m_client_ver = 0x001B0000;
        info.m_sess_type = 8;
        const CCmInetAddr addr("127.0.0.1", 9);
        // An unknown forced type offers no candidate: the test connects.
        EXPECT_EQ(m_pData->Rebuild(addr, addr, addr, 0, 99, 0, GLW_DATA_HEADER(), info, FALSE, CCmString()), CM_OK);
        pEngine = m_pData->GetRebuildEngine();
        ASSERT_NE(pEngine, nullptr);
        // The detection would report that nothing could connect.
        ASSERT_NE(pEngine->GetConnector(), nullptr);
        pEngine->GetConnector()->CancelConnect(CM_OK);
    }

    void Tick(int aMs)
    {
        CCmTestClock::AdvanceMs(aMs);
        MmHost([] {});
        MmHost([] {});
    }

    CCmTestClock::Scope m_Clock;
    CSessionSide m_Side;
    CBindingOwner m_Owner;
    CFakeTransport m_Old;
    std::unique_ptr<CMmDataTransport> m_pData;
};

TEST_F(MmRebuildEngineTest, OverUdpTheBindIsSentAgainEvery200msAndTheThousandthFiringGivesUp)
{
    CFakeTransport udp;
    udp.m_dwType = CCmConnectionManager::CTYPE_UDP;
    CMmRebuildEngine* pEngine = StartOn(udp);
    MmHost([&] {
        EXPECT_FALSE(pEngine->IsTcpConnType());
        EXPECT_EQ(pEngine->GetBuildStatus(), static_cast<DWORD>(CMmRebuildEngine::BUILD_BIND_SENT));
    });
    ASSERT_EQ(udp.m_Sent.size(), 1u);
    EXPECT_EQ(udp.m_Sent[0], kRebuildBind);
    for (int i = 1; i < 1000; ++i)
        Tick(200);
    EXPECT_EQ(udp.m_Sent.size(), 1000u);
    MmHost([&] { EXPECT_TRUE(m_pData->IsRebuilding()); });
    EXPECT_TRUE(m_Side.Lines().empty());
    Tick(200);
    EXPECT_EQ(m_Side.Lines(), std::vector<std::string>{"rebuilt 2001 10001 255"});
    MmHost([&] {
        EXPECT_FALSE(m_pData->IsRebuilding());
        EXPECT_TRUE(m_pData->HasBinded());
    });
    // The new link went; the old one carries on.
    EXPECT_EQ(udp.m_pSink, nullptr);
    EXPECT_EQ(m_Old.m_pSink, static_cast<ICmTransportSink*>(m_pData.get()));
}

TEST_F(MmRebuildEngineTest, OverTcpAnUnansweredBindFailsAfter15sAndTheOldLinkStays)
{
    CFakeTransport tcp;
    CMmRebuildEngine* pEngine = StartOn(tcp);
    MmHost([&] { EXPECT_TRUE(pEngine->IsTcpConnType()); });
    Tick(14000);
    EXPECT_TRUE(m_Side.Lines().empty());
    EXPECT_EQ(tcp.m_Sent, std::vector<std::string>{kRebuildBind});
    Tick(1000);
    EXPECT_EQ(m_Side.Lines(), std::vector<std::string>{"rebuilt 2001 10001 255"});
    EXPECT_EQ(tcp.m_pSink, nullptr);
    const std::string data = Pdu("33aa");
    MmHost([&] {
        CCmMessageBlock mb(static_cast<DWORD>(data.size()), data.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(data.size()));
        EXPECT_EQ(m_pData->Send(&mb), CM_OK);
    });
    EXPECT_EQ(m_Old.m_Sent, std::vector<std::string>{"33aa"});
}

TEST_F(MmRebuildEngineTest, TheNewLinkTakesOverAtItsBindAndWhatCameBeforeIsRouted)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    const char* const kGone = "CMmRebuildEngine::~CMmRebuildEngine";
    CFakeTransport tcp;
    CMmRebuildEngine* pEngine = StartOn(tcp);
    MmHost([&] {
        // Playback data before the hand-over goes the ordinary way.
        Feed(pEngine, Pdu("27000003e90002aabb"));
    });
    EXPECT_EQ(m_Side.Lines(), std::vector<std::string>{"rvn2 000003e90002aabb"});
    trace.Clear();
    MmHost([&] {
        Feed(pEngine, kOk22);
        // Gone inside the hand-over itself, not on a later turn of the thread.
        EXPECT_TRUE(trace.Contains(kGone));
    });
    EXPECT_EQ(m_Side.Lines().back(), "rebuilt 2001 0 255");
    EXPECT_EQ(m_Old.m_pSink, nullptr);
    EXPECT_EQ(tcp.m_pSink, static_cast<ICmTransportSink*>(m_pData.get()));
    const std::string data = Pdu("33bb");
    MmHost([&] {
        EXPECT_FALSE(m_pData->IsRebuilding());
        EXPECT_TRUE(m_pData->HasBinded());
        CCmMessageBlock mb(static_cast<DWORD>(data.size()), data.data(), CCmMessageBlock::DONT_DELETE,
                           static_cast<DWORD>(data.size()));
        EXPECT_EQ(m_pData->Send(&mb), CM_OK);
        // What arrives on the new link now reaches the data transport.
        Feed(tcp.m_pSink, Pdu("27000003e90001cc"));
    });
    EXPECT_EQ(tcp.m_Sent.back(), "33bb");
    EXPECT_TRUE(m_Old.m_Sent.empty());
    EXPECT_EQ(m_Side.Lines().back(), "rvn2 000003e90001cc");
    // A refused rebuild bind fails the rebuild at once.
    CFakeTransport refused;
    StartOn(refused);
    trace.Clear();
    MmHost([&] {
        Feed(m_pData->GetRebuildEngine(), Pdu("16000000050000" "07d1000003e90000004d"));
        EXPECT_TRUE(trace.Contains(kGone));
    });
    EXPECT_EQ(m_Side.Lines().back(), "rebuilt 2001 10001 255");
    EXPECT_EQ(tcp.m_pSink, static_cast<ICmTransportSink*>(m_pData.get()));
    // The link in use is this test's own.
    MmHost([&] { m_pData.reset(); });
}

TEST_F(MmRebuildEngineTest, AConnectWithoutAnOpenTransportFailsTheRebuildAtItsBind)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CFakeTransport refusing;
    refusing.m_OpenResult = CM_ERROR_FAILURE;
    struct Case
    {
        const char* name;
        ICmTransport* pTpt;
    } const kCases[] = {{"open refused", &refusing}, {"no transport", nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        const size_t nBefore = m_Side.Lines().size();
        StartOn(c.pTpt);
        ASSERT_EQ(m_Side.Lines().size(), nBefore + 1);
        EXPECT_EQ(m_Side.Lines().back().rfind("rebuilt 2001 ", 0), 0u) << m_Side.Lines().back();
        EXPECT_TRUE(trace.Contains("CMmRebuildEngine::IntelSendBind, Error"));
        EXPECT_TRUE(trace.Contains("CMmRebuildEngine::IntelOnConn, SendBind Error"));
        EXPECT_TRUE(refusing.m_Sent.empty());
        EXPECT_TRUE(m_Old.m_Sent.empty());
    }
}

// The engine goes as its rebuild ends, on the test's own thread too: the
// failure report must not read the engine after.
TEST_F(MmRebuildEngineTest, AFailedConnectReportedOffTheNetworkThreadIsReportedOnce)
{
    CMmRebuildEngine* pEngine = nullptr;
    // Released on the network thread: a last release elsewhere leaves it.
    CCmComAutoPtr<ICmDetectionConnector> connector;
    MmHost([&] {
        Start(pEngine);
        if (pEngine)
            connector = pEngine->GetConnector();
    });
    ASSERT_NE(pEngine, nullptr);
    pEngine->OnConnectIndication(CM_ERROR_FAILURE, nullptr, nullptr);
    EXPECT_EQ(m_Side.Lines(), std::vector<std::string>{"rebuilt 2001 10001 255"});
    MmHost([&] {
        EXPECT_FALSE(m_pData->IsRebuilding());
        EXPECT_TRUE(m_pData->HasBinded());
        connector = nullptr;
    });
}

} // namespace
