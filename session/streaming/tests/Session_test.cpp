// The streaming session object and its factories: what the holder and the
// sink decide, the shared split thread, options, initialisation modes, the
// join's argument checks, the leave notice on both thread arrangements and
// the jitter report the session turns into text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/tests/CmFakeHttpChannel.h"
#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/AudioStreamAcceptor.h"
#include "session/streaming/HKVConnector.h"
#include "session/streaming/Session.h"
#include "session/streaming/tests/StreamingTestUtil.h"
#include "testing/CmAllocationCounter.h"
#include "toolkit/CmMessageBlock.h"

namespace {

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new StreamingTestEnvironment);

constexpr int kSplitThreadType = 2001;

LPBYTE Bytes(const char* aText)
{
    return reinterpret_cast<LPBYTE>(const_cast<char*>(aText));
}

// Declared first: the split thread does not exist before the first split
// session of the program (on a repeated run it is there already).
TEST(StreamingSessionFactory, SplitSessionsShareOneThreadMadeByTheFirst)
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    if (::testing::GTEST_FLAG(repeat) == 1) {
        ASSERT_EQ(pManager->GetThread(kSplitThreadType), nullptr);
    }
    CRecordingHost host;
    CCmComAutoPtr<IStreamingSessionInterface> first;
    CCmComAutoPtr<IStreamingSessionInterface> second;
    ASSERT_EQ(MMCreateStreamingSessionInstance(&host, first, TRUE), CM_OK);
    ACmThread* pThread = pManager->GetThread(kSplitThreadType);
    ASSERT_NE(pThread, nullptr);
    ASSERT_EQ(MMCreateStreamingSessionInstance(&host, second, TRUE), CM_OK);
    EXPECT_EQ(pManager->GetThread(kSplitThreadType), pThread);
    EXPECT_NE(first.Get(), second.Get());

    // Both run there: their leave notices come back through the heartbeat.
    EXPECT_EQ(first->LeaveSession(), CM_OK);
    EXPECT_EQ(second->LeaveSession(), CM_OK);
    EXPECT_TRUE(host.Notes().empty());
    HeartBeat();
    EXPECT_EQ(host.Notes(), (std::vector<std::string>{"leave 36", "leave 36"}));
    EXPECT_EQ(first->Destroy(), CM_OK);
    EXPECT_EQ(second->Destroy(), CM_OK);
}

TEST(StreamingSessionFactory, HolderAndSinkAreChecked)
{
    CRecordingHost host;
    CCmComAutoPtr<IStreamingSessionInterface> holder;
    EXPECT_EQ(MMCreateStreamingSessionInstance(nullptr, holder, TRUE), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(holder.Get(), nullptr);
    ASSERT_EQ(MMCreateStreamingSessionInstance(&host, holder, FALSE), CM_OK);
    IStreamingSessionInterface* pKept = holder.Get();
    EXPECT_EQ(MMCreateStreamingSessionInstance(&host, holder, FALSE), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(holder.Get(), pKept);
    holder->Destroy();

    const IStreamingSessionInterface* pRaw = nullptr;
    EXPECT_EQ(CreateStreamingSessionInstance(nullptr, pRaw, FALSE), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(pRaw, nullptr);
    ASSERT_EQ(CreateStreamingSessionInstance(&host, pRaw, TRUE), CM_OK);
    ASSERT_NE(pRaw, nullptr);
    // The plain pointer carries no reference of its own: Destroy ends it.
    EXPECT_EQ(const_cast<IStreamingSessionInterface*>(pRaw)->Destroy(), CM_OK);
    HeartBeat();
}

// The assertion a refused creation traces, by what it refused.
TEST(StreamingSessionFactory, RefusalsTraceWhatFailed)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    auto asserted = [&trace] {
        const std::vector<std::string> texts = AssertedTexts(trace);
        return std::set<std::string>(texts.begin(), texts.end());
    };
    CRecordingHost host;
    CCmComAutoPtr<IStreamingSessionInterface> holder;
    ASSERT_EQ(MMCreateStreamingSessionInstance(&host, holder, FALSE), CM_OK);
    trace.Clear();
    EXPECT_EQ(MMCreateStreamingSessionInstance(&host, holder, FALSE), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(asserted(), std::set<std::string>{"!pInstance"});
    holder->Destroy();

    // No memory for the session or its proxy: the split and the calling
    // thread's creations name them apart. No memory for a part the session
    // can do without: it names the part and goes on.
    const struct {
        BOOL split;
        CmResult result;
        std::set<std::string> names;
    } kCases[] = {
        {TRUE, CM_ERROR_FAILURE, {"pSession", "pProxy"}},
        {FALSE, CM_ERROR_NULL_POINTER, {"pSess", "pSessProxy"}},
        {TRUE, CM_OK, {"m_pJitterProber != NULL", "m_pEncrypt", "m_pRequBuff"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.split);
        // Each allocation of a creation fails once in turn, up and then down
        // (what a creation allocates before the proxy drifts with the state
        // of the threads and the trace).
        const uint64_t before = CmAllocationCount();
        {
            CCmComAutoPtr<IStreamingSessionInterface> made;
            ASSERT_EQ(MMCreateStreamingSessionInstance(&host, made, c.split), CM_OK);
            made->Destroy();
        }
        const int64_t total = 2 * int64_t(CmAllocationCount() - before) + 50;
        std::set<std::string> seen;
        for (int round = 0; round < 8 && seen != c.names; ++round)
            for (int64_t i = 0; i <= total && seen != c.names; ++i) {
                const int64_t n = round % 2 ? total - i : i;
                trace.Clear();
                CCmComAutoPtr<IStreamingSessionInterface> made;
                int rv = CM_OK;
                CmCallWithOneAllocationFailingAfter(n, [&] {
                    rv = MMCreateStreamingSessionInstance(&host, made, c.split);
                });
                for (const std::string& name : asserted())
                    if (c.names.count(name)) {
                        seen.insert(name);
                        EXPECT_EQ(c.result, rv) << name;
                        EXPECT_EQ(c.result == CM_OK, made.Get() != nullptr) << name;
                    }
                if (made.Get())
                    made->Destroy();
            }
        EXPECT_EQ(c.names, seen);
    }
    HeartBeat();
}

TEST(StreamingSessionFactory, SplitCallsAnswerWhatTheirArgumentsDecide)
{
    CRecordingHost host;
    CCmComAutoPtr<IStreamingSessionInterface> session;
    ASSERT_EQ(MMCreateStreamingSessionInstance(&host, session, TRUE), CM_OK);
    EXPECT_EQ(session->Initialize(Bytes("ticket"), 6, nullptr, 0, 0, 0, 258, nullptr, 0, 1), CM_ERROR_FAILURE);
    EXPECT_EQ(session->Initialize(Bytes("ticket"), 6, nullptr, 0, 0, 0, 258, nullptr, 0, 2), CM_OK);
    DWORD v = 1;
    EXPECT_EQ(session->SetOpt(7, &v), CM_ERROR_FAILURE);
    // The ticket's version needs no session thread.
    BYTE byVersion = 0;
    EXPECT_EQ(session->GetTicketVersion(Bytes("AwAA"), 4, byVersion), CM_OK);
    EXPECT_EQ(byVersion, 3);
    EXPECT_EQ(session->Destroy(), CM_OK);
}

TEST(StreamingSessionFactory, NotSplitNeedsAToolkitThread)
{
    CRecordingHost host;
    int rv = 0;
    std::thread stranger([&host, &rv] {
        CCmComAutoPtr<IStreamingSessionInterface> holder;
        rv = MMCreateStreamingSessionInstance(&host, holder, FALSE);
    });
    stranger.join();
    EXPECT_EQ(rv, CM_ERROR_NULL_POINTER);
}

TEST(StreamingSessionFactory, NoTraceCarriesTheTicket)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    CRecordingHost host;
    CCmComAutoPtr<IStreamingSessionInterface> session;
    ASSERT_EQ(MMCreateStreamingSessionInstance(&host, session, TRUE), CM_OK);
    const char kTicket[] = "Zm9vYmFyLXNlY3JldC10aWNrZXQ.smi";
    EXPECT_EQ(session->Initialize(Bytes(kTicket), sizeof(kTicket) - 1, Bytes("rn"), 2, 1, 2, 258, Bytes("7"), 1, 2),
              CM_OK);
    char host_name[] = "ssm.example";
    session->JoinSession(host_name, 443);
    session->LeaveSession();
    session->Destroy();
    HeartBeat();
    EXPECT_TRUE(trace.Contains("CSession::Initialize() bEncryption 2"));
    EXPECT_TRUE(trace.Contains("CSession::JoinSession(),server ip = ssm.example"));
    EXPECT_FALSE(trace.Contains("Zm9vYmFy"));
}

// A session wired to its proxy on the main thread, as the factory does
// when not split, with the session itself in reach.
class StreamingSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSession = MakeMainThreadSession(&m_Host, m_pProxy);
    }

    void TearDown() override
    {
        m_pProxy->Destroy();
        m_pProxy = nullptr;
    }

    int Init(BYTE bMode, DWORD dwConfID = 258)
    {
        return m_pSession->Initialize(Bytes("tick\0et"), 7, nullptr, 0, 0, 0, dwConfID, Bytes("loc9"), 4, bMode);
    }

    CRecordingHost m_Host;
    CSession* m_pSession = nullptr;
    CCmComAutoPtr<CABSessionThreadProxy> m_pProxy;
};

TEST_F(StreamingSession, InitializeModes)
{
    EXPECT_FALSE(m_pSession->IsInitialized());
    // On a new session a refused mode still leaves a ticket to join with,
    // over plain HTTP.
    EXPECT_EQ(m_pSession->Initialize(Bytes("first"), 5, nullptr, 0, 0, 0, 258, nullptr, 0, 1), CM_ERROR_FAILURE);
    EXPECT_TRUE(m_pSession->IsInitialized());
    EXPECT_FALSE(m_pSession->IsSSL());
    CCmString url;
    ASSERT_TRUE(m_pSession->BuildSsmUrl("ssm.example", url));
    EXPECT_EQ(url.substr(0, 27), "http://ssm.example/trvsa.sm");
    ASSERT_EQ(Init(2), CM_OK);
    EXPECT_TRUE(m_pSession->IsSSL());
    EXPECT_EQ(m_pSession->GetTicket(), std::string("tick\0et", 7));
    EXPECT_EQ(m_pSession->GetLocationID(), "loc9");
    const long kSeconds[] = {150, 45, 45, 300, 5};
    for (int i = 0; i < CSession::INTERVAL_COUNT; ++i)
        EXPECT_EQ(m_pSession->GetInterval(i), CCmTimeValue(kSeconds[i], 0)) << i;

    // Mode 1 is refused but keeps the new ticket and conference id, and the
    // earlier HTTPS choice.
    EXPECT_EQ(m_pSession->Initialize(Bytes("other"), 5, nullptr, 0, 0, 0, 300, nullptr, 0, 1), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pSession->GetTicket(), "other");
    EXPECT_EQ(m_pSession->GetConfID(), 300u);
    EXPECT_EQ(m_pSession->GetLocationID(), "loc9");
    EXPECT_TRUE(m_pSession->IsSSL());
    ASSERT_EQ(Init(0), CM_OK);
    EXPECT_FALSE(m_pSession->IsSSL());

    EXPECT_EQ(m_pSession->Initialize(nullptr, 5, nullptr, 0, 0, 0, 1, nullptr, 0, 0), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pSession->Initialize(Bytes("x"), 0, nullptr, 0, 0, 0, 1, nullptr, 0, 0), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pSession->GetTicket(), std::string("tick\0et", 7));
}

TEST_F(StreamingSession, JoinChecksItsArguments)
{
    char host[] = "ssm.example";
    EXPECT_EQ(m_pSession->JoinSession(host, 80), CM_ERROR_NOT_INITIALIZED);
    ASSERT_EQ(Init(0), CM_OK);
    char https[] = "https://ssm.example";
    char http[] = "http://ssm.example";
    EXPECT_EQ(m_pSession->JoinSession(https, 443), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_pSession->JoinSession(http, 80), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_pSession->JoinSession(nullptr, 80), CM_ERROR_FAILURE);
    // Through the proxy the same answers come back on one thread.
    EXPECT_EQ(m_pProxy->JoinSession(https, 443), CM_ERROR_INVALID_ARG);
}

TEST_F(StreamingSession, Options)
{
    DWORD dwValue = 102;
    struct Case
    {
        const char* name;
        DWORD dwType;
        void* pValue;
        CmResult rv;
    } const kCases[] = {
        {"glw id", 0, const_cast<char*>("glw-7"), CM_OK},
        {"glw id null", 0, nullptr, CM_ERROR_FAILURE},
        {"gateway null", 1, nullptr, CM_ERROR_FAILURE},
        {"media type", 2, &dwValue, CM_OK},
        {"media type null", 2, nullptr, CM_ERROR_FAILURE},
        {"required null", 3, nullptr, CM_OK},
        {"client null", 4, nullptr, CM_OK},
        {"features null", 5, nullptr, CM_OK},
        {"user null", 6, nullptr, CM_OK},
        {"unknown", 7, &dwValue, CM_ERROR_FAILURE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_pSession->SetOpt(c.dwType, c.pValue), c.rv);
    }
    EXPECT_EQ(m_pSession->GetGLWLocationId(), "glw-7");
    EXPECT_EQ(m_pSession->GetMediaType(), 102u);
    EXPECT_EQ(m_pSession->GetRequiredVer(), CSession::kDefaultRequiredVer);
    EXPECT_EQ(m_pSession->GetClientVer(), CSession::kDefaultClientVer);
    EXPECT_EQ(m_pSession->GetSessFeatures(), 0u);

    DWORD dwRequired = 0x01020304, dwClient = 5, dwFeatures = 6, dwUser = 77;
    m_pSession->SetOpt(3, &dwRequired);
    m_pSession->SetOpt(4, &dwClient);
    m_pSession->SetOpt(5, &dwFeatures);
    m_pSession->SetOpt(6, &dwUser);
    EXPECT_EQ(m_pSession->GetRequiredVer(), dwRequired);
    EXPECT_EQ(m_pSession->GetClientVer(), 5u);
    EXPECT_EQ(m_pSession->GetSessFeatures(), 6u);
    EXPECT_EQ(m_pSession->GetUserID(), 77u);

    // The proxy SSL gateway keeps what follows the first "//".
    const char* const kGateways[][2] = {
        {"https://gw.example:443", "gw.example:443"}, {"gw.example:8443", "gw.example:8443"}, {"a//b//c", "b//c"}};
    for (const auto& g : kGateways) {
        SCOPED_TRACE(g[0]);
        EXPECT_EQ(m_pSession->SetOpt(1, const_cast<char*>(g[0])), CM_OK);
        EXPECT_EQ(m_pSession->GetProxyGatewayAddr(), g[1]);
    }
    void* pOut = nullptr;
    EXPECT_EQ(m_pSession->GetOpt(2, pOut), CM_OK);
    char buffer[64];
    EXPECT_EQ(m_pSession->StreamingEvent(1, buffer), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pSession->RequireServerData(TRUE), CM_OK);
    EXPECT_EQ(m_pSession->RebuildDataTpt(), CM_ERROR_FAILURE);
}

TEST_F(StreamingSession, LeaveRaisesTheLeaveNoticeWithoutAConnection)
{
    ASSERT_EQ(Init(0), CM_OK);
    EXPECT_EQ(m_pSession->LeaveSession(), CM_OK);
    EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{"leave 36"});
    EXPECT_TRUE(m_pSession->IsInitialized());
}

// A proxy that gave up or was cancelled ends the join, whichever connector
// reports it; a result that names no connector is only traced.
TEST_F(StreamingSession, ProxyGiveUpEndsTheJoinOnlyFromAConnector)
{
    ASSERT_EQ(Init(0), CM_OK);
    for (DWORD dwResult : {20019u, 20020u}) {
        SCOPED_TRACE(dwResult);
        m_pSession->OnConnect(nullptr, dwResult);
        EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{});
        m_pSession->OnConnect(m_pSession->GetHkvConnector(), dwResult);
        EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{"join 1"});
        m_Host.Clear();
    }
}

// Every tunnel id is the first 36 characters of the standard Base64 of
// fresh random bytes, "+" and "/" included: the GET path carries it as it is.
TEST_F(StreamingSession, TunnelIdsAreBase64OfFreshRandomBytes)
{
    CHKVConnector* pConnector = m_pSession->GetHkvConnector();
    ASSERT_NE(pConnector, nullptr);
    const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::set<std::string> ids;
    bool bPlusOrSlash = false;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(pConnector->RenewUUID(), static_cast<DWORD>(CM_OK));
        const std::string id = pConnector->GetGuid();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id.find_first_not_of(kAlphabet), std::string::npos) << id;
        bPlusOrSlash = bPlusOrSlash || id.find_first_of("+/") != std::string::npos;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_TRUE(bPlusOrSlash);
}

// Connect results and data that come without a transport are taken without
// calling through one: a failed data path connect, a datagram for a sink
// that holds none, the RTCP connector telling of a connection it holds no
// transport for.
TEST_F(StreamingSession, EventsWithoutATransportCallThroughNone)
{
    ASSERT_EQ(Init(0), CM_OK);
    CAudioStreamAcceptor* pAcceptor = m_pSession->GetAudioStreamAcceptor();
    ASSERT_NE(pAcceptor, nullptr);
    pAcceptor->OnConnectIndication(CM_ERROR_FAILURE, nullptr, nullptr);
    CTcpUdpTransportSink sink(pAcceptor, "127.0.0.1", 2000, 258);
    char bytes[4] = {1, 2, 3, 4};
    CCmMessageBlock block(sizeof(bytes), bytes, CCmMessageBlock::DONT_DELETE, sizeof(bytes));
    sink.OnReceive(block, nullptr);
    m_pSession->OnConnect(m_pSession->GetRTCPConnector(), CM_OK);
    EXPECT_TRUE(m_Host.Notes().empty());
}

// No memory for the copy of the streaming server's host: the assertion
// names the text and the answer reads as 10007 instead of throwing.
TEST_F(StreamingSession, NoMemoryForTheServersHostIsReported)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    ASSERT_EQ(Init(0), CM_OK);
    std::string answer = "x rtsp://hkv.example.com:554/ y";
    CCmMessageBlock block(static_cast<DWORD>(answer.size()), &answer[0], CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(answer.size()));
    bool bSeen = false;
    for (int64_t n = 0; n < 400 && !bSeen; ++n) {
        std::unique_ptr<char[]> pszIP;
        WORD wPort = 0;
        DWORD rv = CM_OK;
        trace.Clear();
        const CmFailingRun run =
            CmCallWithOneAllocationFailingAfter(n, [&] { rv = m_pSession->GetHkvAddr(&block, pszIP, wPort); });
        if (!run.bFailed)
            break;
        if (!run.bThrown && rv == CM_ERROR_OUT_OF_MEMORY) {
            bSeen = true;
            EXPECT_EQ(pszIP, nullptr);
            const std::vector<std::string> texts = AssertedTexts(trace);
            EXPECT_NE(std::find(texts.begin(), texts.end(), "pszIP"), texts.end());
        }
    }
    EXPECT_TRUE(bSeen);
}

// An answer no reader takes (no request went out, so there is no message
// builder to read it) is dropped: the read ends instead of going round for
// ever on the same bytes.
TEST_F(StreamingSession, AnAnswerNoReaderTakesEndsTheRead)
{
    ASSERT_EQ(Init(0), CM_OK);
    std::string text = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n";
    CCmMessageBlock block(static_cast<DWORD>(text.size()), &text[0], CCmMessageBlock::DONT_DELETE,
                          static_cast<DWORD>(text.size()));
    m_pSession->OnRecvDataEx(block);
    EXPECT_EQ(block.GetTopLevelLength(), 0u);
}

// A channel that counts what is set on it or sent through it.
class CCountingChannel : public CFakeHttpChannel
{
public:
    CCountingChannel() : CFakeHttpChannel(nullptr, "POST") {}
    CmResult SetOption(DWORD, void*) override { return Count(); }
    CmResult SendData(CCmMessageBlock&, CCmTransportParameter*) override { return Count(); }
    CmResult AsyncOpen(ICmChannelSink*) override { return Count(); }
    CmResult SetOrAddRequestHeader(const CCmString&, const CCmString&) override { return Count(); }
    CmResult SetRequestMethod(const CCmString&) override { return Count(); }
    int m_nCalls = 0;

private:
    CmResult Count()
    {
        ++m_nCalls;
        return CM_OK;
    }
};

// The open event of a channel the tunnel does not hold (one it has dropped)
// is not taken for its own: nothing is set on that channel or sent there.
TEST_F(StreamingSession, TheTunnelLeavesAChannelItDoesNotHold)
{
    ASSERT_EQ(Init(0), CM_OK);
    CCountingChannel foreign;
    m_pSession->GetHkvConnector()->OnConnect(CM_OK, &foreign);
    EXPECT_EQ(foreign.m_nCalls, 0);
    EXPECT_TRUE(m_Host.Notes().empty());
}

TEST_F(StreamingSession, FullReportBecomesTheKeepAliveText)
{
    ASSERT_EQ(Init(0, 7), CM_OK);
    CJitterStatusInfo info(7, 2, 0, 8, CCmString());
    info.SetMaxDealy(30);
    info.SetAvgDelay(20);
    info.SetMaxJitter(5);
    info.SetAvgJitter(3);
    info.SetMaxCPU(40);
    info.SetAvgCPU(25);

    EXPECT_EQ(m_pSession->Report(&info, FALSE), CM_OK);
    EXPECT_EQ(m_pSession->GetReportText(), nullptr);
    // A full report must carry its reserved table.
    EXPECT_EQ(m_pSession->Report(&info, TRUE), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pSession->GetReportText(), nullptr);

    ParaMap table[3] = {{"AllMem", 1024}, {"UsRat", 50}, {"Connect", 36}};
    info.SetResv(table, 3);
    EXPECT_EQ(m_pSession->Report(&info, TRUE), CM_OK);
    ASSERT_NE(m_pSession->GetReportText(), nullptr);
    EXPECT_STREQ(m_pSession->GetReportText(),
                 "Conf=7,userid=8,MaxDelay=30,AvgDelay=20,MaxJitter=5,AvgJitter=3,,MaxCpu=40,AvgCpu=25,"
                 "ToalMem=1024k,MemRate=50,connectType=36");
    // A shorter table gives 0 for the entries it lacks.
    info.SetResv(table, 2);
    EXPECT_EQ(m_pSession->Report(&info, TRUE), CM_OK);
    EXPECT_STREQ(m_pSession->GetReportText(),
                 "Conf=7,userid=8,MaxDelay=30,AvgDelay=20,MaxJitter=5,AvgJitter=3,,MaxCpu=40,AvgCpu=25,"
                 "ToalMem=1024k,MemRate=50,connectType=0");
    // Every report reached the host as streaming event 2 or 1.
    EXPECT_EQ(m_Host.Notes(), (std::vector<std::string>{"event 2 avgdelay=20 resv=0", "event 1 avgdelay=20 resv=0",
                                                        "event 1 avgdelay=20 resv=3", "event 1 avgdelay=20 resv=2"}));
}

} // namespace
