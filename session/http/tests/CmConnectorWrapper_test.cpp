// The connector front end against echo servers on 127.0.0.1 and ::1, names
// from dnsmasq (both resolvers ask it through the tests' resolver set-up), DNS
// servers that answer late or slowly: the IPv4/IPv6 race and the priority it
// moves, IPv6 literals, the preamble, time-outs (from the first attempt
// under way, each attempt its own, held by an open proxy prompt, other
// outcomes not), failures told once and
// never from inside AsycConnect, cancels, UDP with socat, and releases
// inside the requester's callback.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/http/CmDns6Manager.h"
#include "session/http/CmDnsManager.h"
#include "session/http/CmDnsQuery.h"
#include "session/http/tests/CmDnsTestServer.h"
#include "session/transport/CmConnectorHooks.h"
#include "session/transport/CmConnectorWrapper.h"
#include "session/transport/CmNetPriority.h"
#include "session/transport/tests/CmTestListen.h"
#include "session/transport/tests/CmTransportTestUtil.h"
#include "toolkit/CmInetAddr.h"
#include "toolkit/CmTestClock.h"

namespace {

// dnsmasq for the whole program: "race.test" has 127.0.0.1 and ::1, any
// other name of "test" is unknown.
class CmWrapperEnvironment : public CmTransportTestEnvironment
{
public:
    void SetUp() override
    {
        // A fatal failure in a global environment's SetUp makes gtest run no tests at all, so a
        // machine without ::1 gives this one message instead of a failure in each IPv6 case.
        ASSERT_TRUE(Ipv6LoopbackWorks()) << "these tests need the IPv6 loopback address ::1, which cannot be bound";
        ASSERT_TRUE(s_Dns.Start({"--host-record=race.test,127.0.0.1,::1"}));
        UseDnsServer(s_Dns.Server());
        // Made on the main thread, as the system does.
        ASSERT_NE(CCmDnsManager::Instance(), nullptr);
        ASSERT_NE(CCmDns6Manager::Instance(), nullptr);
    }

    // The ASSERT returns only from this function, so a caller goes on to its next statement even
    // when the server could not be set. The resolver set-up outlives a test: a test that points it
    // at its own responder sets it back to s_Dns before it ends.
    static void UseDnsServer(const std::string& aServer) { ASSERT_TRUE(CmTestUseDnsServer(aServer)); }

    // Binding, not merely opening a socket, is what shows that the address exists: a kernel can
    // offer AF_INET6 sockets while ::1 is not configured. The port stays 0, so the system picks a
    // free one and the probe cannot collide with a server.
    static bool Ipv6LoopbackWorks()
    {
        const int fd = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 sa = {};
        sa.sin6_family = AF_INET6;
        sa.sin6_addr = in6addr_loopback;
        const bool bBound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
        if (fd >= 0)
            close(fd);
        return bBound;
    }

    // Static, so that test bodies can ask for its address when they restore the resolver set-up.
    static CmTestDnsmasq s_Dns;
};

CmTestDnsmasq CmWrapperEnvironment::s_Dns;

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new CmWrapperEnvironment);

// ::1 with aPort, as a socket address.
CCmInetAddr Loopback6(WORD aPort)
{
    sockaddr_in6 sa = {};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    // Port 0 serves the tests that need nothing but an IPv6 local address to bind to; the system
    // then chooses the port.
    sa.sin6_port = htons(aPort);
    CCmInetAddr addr;
    addr.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
    return addr;
}

// One attempt: the wrapper, the requester's sink and the sink of the
// transport it opens.
class CAttempt
{
public:
    CAttempt() { m_Connect.m_pSink = &m_Sink; }

    // The references are dropped on the network thread, where the wrapper was made and started,
    // the transport before the wrapper. The flush comes last so that work already queued there can
    // run while m_Sink and m_Connect still exist.
    ~CAttempt()
    {
        OnNetwork([this] {
            m_Connect.m_pTransport = nullptr;
            m_pWrapper = nullptr;
        });
        FlushNetwork();
    }

    // A new wrapper of aType on the network thread, started on aPeer.
    void Start(DWORD aType, const CCmInetAddr& aPeer, CCmTimeValue* aTimeout = nullptr,
               CCmInetAddr* aLocal = nullptr)
    {
        // The lambda captures locals and parameters by reference, which holds only because
        // OnNetwork comes back after the lambda has run; NetworkType() relies on the same when it
        // returns its local variable.
        OnNetwork([&] {
            m_pWrapper = new CCmConnectorWrapper();
            // A failed ASSERT leaves the lambda only. m_nInside then keeps its -1, so a later
            // Wait() returns false and the test stops there.
            ASSERT_EQ(m_pWrapper->Init(aType), CM_OK);
            // Taken on the network thread right before the connect, so the hop from the test's
            // thread is not part of ElapsedMs().
            m_tStart = std::chrono::steady_clock::now();
            m_pWrapper->AsycConnect(&m_Connect, aPeer, aTimeout, aLocal);
            // Read on the network thread directly after the call, before that thread can take up
            // other work. A count above 0 here means the sink was told from inside AsycConnect.
            m_nInside = m_Connect.m_nIndications;
        });
    }

    // The count is cumulative, as nothing here resets it: after a second AsycConnect on the same
    // wrapper the caller passes 2. The check of m_nInside makes each test that waits also a test
    // that no outcome was told from inside AsycConnect.
    bool Wait(int aCount = 1)
    {
        return WaitFor([&] { return m_Connect.m_nIndications >= aCount; }) && m_nInside == 0;
    }

    // Milliseconds from AsycConnect to now.
    long ElapsedMs() const
    {
        // The time runs to the moment of this call, so it includes the delay of the polling in
        // Wait(). The tests therefore compare it with lower bounds only.
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - m_tStart)
                                      .count());
    }

    // The family of the transport's local address.
    int LocalFamily()
    {
        // Needs an attempt that ended with CM_OK: the transport is used without a null check, here
        // and in Send(). The tests assert the reason first.
        CCmInetAddr addr;
        OnNetwork([&] { m_Connect.m_pTransport->GetOption(CM_OPT_TRANSPORT_LOCAL_ADDR, &addr); });
        return addr.GetType();
    }

    void Send(const std::string& aText)
    {
        OnNetwork([&] {
            CCmMessageBlock mb(static_cast<DWORD>(aText.size()));
            mb.Write(aText.data(), static_cast<DWORD>(aText.size()));
            EXPECT_EQ(m_Connect.m_pTransport->SendData(mb), CM_OK);
        });
    }

    CRecordingSink m_Sink;
    CRecordingConnectSink m_Connect;
    CCmComAutoPtr<CCmConnectorWrapper> m_pWrapper;
    std::chrono::steady_clock::time_point m_tStart;
    // -1 stands for "Start has not got as far as the connect" and differs from the 0 that Wait()
    // asks for.
    int m_nInside = -1;
};

class CmConnectorWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(NetworkThread(), nullptr);
        ASSERT_TRUE(m_Trace.IsLoaded());
    }

    // True once the resolver named aClass has finished a lookup of aHost.
    bool LookupEnded(const char* aClass, const std::string& aHost) const
    {
        // Both strings must be in the same record. The space after the host keeps a longer name
        // with the same beginning from matching, and "CCmDnsManager::" is not found in a
        // "CCmDns6Manager::" record. Older records count as well, so a test clears the trace
        // before its lookup.
        const std::string strPrefix = std::string(aClass) + "::Resolved_l";
        const std::string strHost = "hostname=" + aHost + " ";
        for (const TrvTraceRecord& r : m_Trace.Records()) {
            const std::string strText = r.text;
            if (strText.find(strPrefix) != std::string::npos && strText.find(strHost) != std::string::npos)
                return true;
        }
        return false;
    }

    int NetworkType()
    {
        int nType = 0;
        OnNetwork([&] { nType = CCmDnsManager::Instance()->get_network_type(); });
        return nType;
    }

    TrvTraceDoubleClient m_Trace;
};

TEST_F(CmConnectorWrapperTest, TheLiveFamilyWinsAndMovesTheHostsPriority)
{
    struct Case
    {
        const char* name;
        // Zero and above put IPv6 first, below zero IPv4. The distance from zero sets the other
        // family's delay at 10 ms a step: -3 gives 30 ms, 5 gives 50 ms, and the -100 of a later
        // test gives 1 s.
        int start;
        const char* server;  // the only address the server listens on
        // A win by the first family moves the value one step away from zero, up to 400 or down to
        // -400. A win by the second halves it towards zero: 5 becomes 2, -3 becomes -1. An IPv4
        // win that would leave 0 stores -1, since 0 would mean IPv6 first: 1 / 2 = 0, so -1.
        int priority;        // afterwards
    } const kCases[] = {
        {"IPv6 first and live: one step up", 0, "::1", 1},
        {"IPv6 first, IPv4 live: halved, an IPv4 zero kept as -1", 0, "127.0.0.1", -1},
        {"IPv4 first and live: one step down", -3, "127.0.0.1", -4},
        {"IPv4 first, IPv6 live 30 ms later: halved towards zero", -3, "::1", -1},
        {"IPv6 first, IPv4 live 50 ms later: halved", 5, "127.0.0.1", 2},
        {"one step halves to an IPv4 zero", 1, "127.0.0.1", -1},
        {"at the top", 400, "::1", 400},
        {"at the bottom", -400, "127.0.0.1", -400},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CmTestPeer server;
        // With the server on one address only, the name still resolves to both, but just one
        // family finds a listener on this port.
        const WORD wPort = StartEchoServer(server, "echo", c.server);
        ASSERT_NE(wPort, 0);
        // Set in every round, because the round before has moved the value of the same host.
        ASSERT_EQ(set_net_priority("race.test", c.start), 0);

        CAttempt attempt;
        attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("race.test", wPort));
        ASSERT_TRUE(attempt.Wait());
        ASSERT_EQ(attempt.m_Connect.m_nReason, CM_OK);
        // The cast makes both sides the same base pointer; the address of a base within an object
        // can differ from that of the object itself.
        EXPECT_EQ(attempt.m_Connect.m_pRequestId, static_cast<ICmAcceptorConnectorId*>(attempt.m_pWrapper.Get()));
        const bool bIpv6 = std::string(c.server) == "::1";
        EXPECT_EQ(attempt.LocalFamily(), bIpv6 ? AF_INET6 : AF_INET);
        EXPECT_EQ(get_net_priority("race.test"), c.priority);
        // Besides the host's priority, a TCP win also leaves its family as the network type of the
        // resolver.
        EXPECT_EQ(NetworkType(), bIpv6 ? 6 : 4);

        attempt.Send("ping");
        ASSERT_TRUE(WaitFor([&] { return attempt.m_Sink.Received() == "ping"; }));
    }
}

TEST_F(CmConnectorWrapperTest, BothFamiliesFailingGiveOneReportWithTheLastReason)
{
    CmTestPeer server;
    const WORD wPort = StartEchoServer(server, "refuse");
    ASSERT_NE(wPort, 0);
    ASSERT_EQ(set_net_priority("race.test", 0), 0);

    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("race.test", wPort));
    ASSERT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_SOCKET_ERROR);
    EXPECT_FALSE(attempt.m_Connect.m_bHadTransport);
    // The second family's failure would show up as a further indication, so what is still queued
    // runs before the count is checked.
    FlushNetwork();
    EXPECT_EQ(attempt.m_Connect.m_nIndications, 1);
    // A failure moves nothing.
    EXPECT_EQ(get_net_priority("race.test"), 0);
}

TEST_F(CmConnectorWrapperTest, IPv6LiteralsConnectThroughTheIPv6Connector)
{
    CmTestPeer server;
    const WORD wPort = StartEchoServer(server, "echo", "::1");
    ASSERT_NE(wPort, 0);

    struct Case
    {
        const char* name;
        CCmInetAddr peer;
    } const kCases[] = {
        {"in brackets", CCmInetAddr("[::1]", wPort)},
        {"bare", CCmInetAddr("::1", wPort)},
        {"a socket address", Loopback6(wPort)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without this the trace line of the round before would satisfy the check below.
        m_Trace.Clear();
        CAttempt attempt;
        attempt.Start(CCmConnectionManager::CTYPE_TCP, c.peer);
        ASSERT_TRUE(attempt.Wait());
        ASSERT_EQ(attempt.m_Connect.m_nReason, CM_OK);
        EXPECT_EQ(attempt.LocalFamily(), AF_INET6);
        // All three forms end in the same text: the brackets are gone, and the socket address,
        // which never was text, is printed like the bare literal.
        EXPECT_TRUE(m_Trace.Contains("connect with IP address: ::1"));
        attempt.Send("six");
        ASSERT_TRUE(WaitFor([&] { return attempt.m_Sink.Received() == "six"; }));
    }
}

TEST_F(CmConnectorWrapperTest, ThePeersUserDataGoesFirstOrTheAttemptFails)
{
    CmTestPeer echo;
    const WORD wEcho = StartEchoServer(echo);
    ASSERT_NE(wEcho, 0);
    CmTestPeer stall;
    const WORD wStall = StartEchoServer(stall, "stall");
    ASSERT_NE(wStall, 0);
    // More than a stalled peer's socket buffers take in one go.
    const std::string strHuge(16 << 20, 'u');

    struct Case
    {
        const char* name;
        DWORD type;
        WORD port;
        std::string userData;
        // Also decides whether a transport is expected: CM_OK comes with one, every other reason
        // without.
        CmResult reason;
    } const kCases[] = {
        {"0x101", CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_SEND_USER_DATA, wEcho, "PREAMBLE",
         CM_OK},
        {"0x8100, to the proxy itself",
         CCmConnectionManager::CTYPE_TCP_TO_BROWER_PROXY | CCmConnectionManager::CTYPE_SEND_USER_DATA, wEcho,
         "PROXY-PREAMBLE", CM_OK},
        {"no user data", CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_SEND_USER_DATA, wEcho, "",
         CM_ERROR_NETWORK_NO_USER_DATA},
        {"not taken whole", CCmConnectionManager::CTYPE_TCP | CCmConnectionManager::CTYPE_SEND_USER_DATA, wStall,
         strHuge, CM_ERROR_NETWORK_SOCKET_ERROR},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmInetAddr peer("127.0.0.1", c.port);
        // The preamble travels with the peer address, not as an argument of AsycConnect, so it has
        // to be set before Start.
        peer.SetUserData(c.userData);
        CAttempt attempt;
        attempt.Start(c.type, peer);
        ASSERT_TRUE(attempt.Wait());
        EXPECT_EQ(attempt.m_Connect.m_nReason, c.reason);
        EXPECT_EQ(attempt.m_Connect.m_bHadTransport, c.reason == CM_OK);
        // A failed attempt has no transport, and Send() would use a null pointer.
        if (c.reason != CM_OK)
            continue;
        attempt.Send("+data");
        // The server echoes the bytes in the order they came, so the sink shows what went first on
        // the wire: "PREAMBLE" and "+data" must come back as "PREAMBLE+data".
        const std::string strExpected = c.userData + "+data";
        // Waits for the length, 8 + 5 = 13 bytes in the first case, because the echo may arrive in
        // pieces; the content is compared once it is complete.
        ASSERT_TRUE(WaitFor([&] { return attempt.m_Sink.ReceivedLength() >= strExpected.size(); }));
        EXPECT_EQ(attempt.m_Sink.Received(), strExpected);
    }
}

TEST_F(CmConnectorWrapperTest, ImmediateFailuresAreToldAfterAsycConnectReturned)
{
    CmTestPeer server;
    const WORD wPort = StartEchoServer(server);
    ASSERT_NE(wPort, 0);
    // A local address of the other family cannot be bound for this peer.
    CCmInetAddr local6 = Loopback6(0);
    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", wPort), nullptr, &local6);
    // The order in the test's name is checked in here: Wait() is false if the sink had already
    // been told when AsycConnect returned.
    ASSERT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_CONNECT_ERROR);
}

TEST_F(CmConnectorWrapperTest, TheTimeOutCountsFromTheFirstAttemptUnderWay)
{
    // IPv4 first fails at once (an IPv6 local address) and starts no time-out;
    // IPv6 starts 1 s later, past the 800 ms, and connects.
    CmTestPeer server;
    const WORD wPort = StartEchoServer(server, "echo", "::1");
    ASSERT_NE(wPort, 0);
    // IPv4 goes first and IPv6 follows 100 steps of 10 ms later, which is 1000 ms and so beyond
    // the 800 ms time-out.
    ASSERT_EQ(set_net_priority("race.test", -100), 0);
    CCmInetAddr local6 = Loopback6(0);

    CCmTimeValue tvTimeout(0, 800000);
    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("race.test", wPort), &tvTimeout, &local6);
    ASSERT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_OK);
    // Slightly under the 1000 ms, to leave room for timer rounding, yet well above 800 ms: the
    // connect came after a time-out counted from AsycConnect would have fired.
    EXPECT_GE(attempt.ElapsedMs(), 950);
    EXPECT_EQ(attempt.LocalFamily(), AF_INET6);
    // The second family won: halved.
    EXPECT_EQ(get_net_priority("race.test"), -50);
    // A time-out still waiting to be told would add a second indication here.
    FlushNetwork();
    EXPECT_EQ(attempt.m_Connect.m_nIndications, 1);
}

// Each attempt of a wrapper arms its own time-out, also the ones after the
// first, and it ends the attempt while the connection is still pending.
TEST_F(CmConnectorWrapperTest, EveryAttemptOfAWrapperHasItsTimeOut)
{
    // The kernel takes the connection; nobody ever answers the handshake.
    uint16_t wPort = 0;
    const int fdListen = CmTestListenLoopback(wPort);
    ASSERT_GE(fdListen, 0);
    CCmInetAddr peer("127.0.0.1", wPort);
    peer.Lock();
    // 200000 microseconds, that is 200 ms, for both attempts.
    CCmTimeValue tvTimeout(0, 200000);
    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_SSL_DIRECT, peer, &tvTimeout);
    ASSERT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    // The same wrapper is used again without a second Init. m_nInside is not read anew, so Wait(2)
    // still judges the first start by it and only the count covers this attempt.
    OnNetwork([&] { attempt.m_pWrapper->AsycConnect(&attempt.m_Connect, peer, &tvTimeout); });
    ASSERT_TRUE(attempt.Wait(2));
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_CONNECT_TIMEOUT);
    FlushNetwork();
    EXPECT_EQ(attempt.m_Connect.m_nIndications, 2);
    close(fdListen);
}

// With the host's proxy prompt open only the time-out waits for the user:
// a proxy attempt that finds no proxy at once is still told, once.
TEST_F(CmConnectorWrapperTest, AnOpenProxyPromptHoldsOnlyTheTimeOut)
{
    // The hooks are shared by the whole program; the copy is what the last line of the test puts
    // back.
    const CmConnectorHooks installed = CmGetConnectorHooks();
    CmConnectorHooks hooks = installed;
    hooks.pfnProxyPromptOpen = [] { return static_cast<BOOL>(TRUE); };
    CmSetConnectorHooks(hooks);
    CCmTimeValue tvTimeout(0, 100000);
    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_TCP_WITH_BROWER_PROXY, CCmInetAddr("127.0.0.1", 9), &tvTimeout);
    // EXPECT, not ASSERT: the body has to reach its end even on failure, or the hook that reports
    // an open prompt would stay installed for the tests that follow.
    EXPECT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_NO_PROXY);
    // Past the time-out nothing more comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sleep above is three times the 100 ms time-out, so a time-out that was merely held back
    // has had its chance to fire by now.
    FlushNetwork();
    EXPECT_EQ(attempt.m_Connect.m_nIndications, 1);
    CmSetConnectorHooks(installed);
}

TEST_F(CmConnectorWrapperTest, ATlsPeerThatNeverAnswersEndsAtTheDefaultBound)
{
    // The kernel takes the connection; nobody ever answers the handshake.
    uint16_t wPort = 0;
    const int fdListen = CmTestListenLoopback(wPort);
    ASSERT_GE(fdListen, 0);
    {
        // Declared before the attempt, so the attempt is destroyed while the test clock is still
        // in force.
        CCmTestClock::Scope clock;
        // Locked: a TLS connection keeps the port given instead of 443.
        CCmInetAddr peer("127.0.0.1", wPort);
        peer.Lock();
        CAttempt attempt;
        attempt.Start(CCmConnectionManager::CTYPE_SSL_DIRECT, peer);
        // This wait is in real time. It lets the connection get under way and its time-out be
        // armed before the test clock is moved.
        EXPECT_FALSE(CmTestWaitUntil([&] { return attempt.m_Connect.m_nIndications > 0; }, 300));
        // Advance takes microseconds. This stops one second short of the default bound, and the 2
        // s below end one second past it, so the time-out must fall between the two steps.
        CCmTestClock::Advance((CCmConnectorWrapper::kDefaultConnectTimeoutSec - 1) * 1000000LL);
        FlushNetwork();
        EXPECT_FALSE(CmTestWaitUntil([&] { return attempt.m_Connect.m_nIndications > 0; }, 300));
        CCmTestClock::Advance(2 * 1000000LL);
        FlushNetwork();
        ASSERT_TRUE(attempt.Wait());
        EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_CONNECT_TIMEOUT);
        FlushNetwork();
        EXPECT_EQ(attempt.m_Connect.m_nIndications, 1);
    }
    close(fdListen);
}

TEST_F(CmConnectorWrapperTest, LookupsSlowerThanTheTimeOutAreWaitedFor)
{
    // The responder answers "late..." names (unknown) only after 2.5 s, past
    // the attempt's 1 s: no attempt got under way, so no time-out runs.
    CmTestDnsResponder late;
    ASSERT_TRUE(late.Start());
    CmWrapperEnvironment::UseDnsServer(late.Server());
    m_Trace.Clear();
    CCmTimeValue tvTimeout(1, 0);
    {
        // The inner block ends the attempt before the resolver set-up is switched back.
        CAttempt attempt;
        attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("latename.example", 80), &tvTimeout);
        ASSERT_TRUE(attempt.Wait());
        EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_DNS_FAILURE);
        // 100 ms less than the responder's 2.5 s, as slack. A time-out of the attempt would have
        // ended it at about 1 s, and with another reason.
        EXPECT_GE(attempt.ElapsedMs(), 2400);
        // One DNS failure is told for two lookups, so both resolvers must have finished by the
        // time it arrives.
        EXPECT_TRUE(LookupEnded("CCmDnsManager", "latename.example"));
        EXPECT_TRUE(LookupEnded("CCmDns6Manager", "latename.example"));
        FlushNetwork();
        EXPECT_EQ(attempt.m_Connect.m_nIndications, 1);
    }
    CmWrapperEnvironment::UseDnsServer(CmWrapperEnvironment::s_Dns.Server());
}

TEST_F(CmConnectorWrapperTest, AnUnknownNameWithoutTimeOutIsOneDnsFailure)
{
    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("nothere.test", 80));
    ASSERT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_DNS_FAILURE);
    // Each family's lookup fails on its own; the flush gives a second report the chance to show.
    FlushNetwork();
    EXPECT_EQ(attempt.m_Connect.m_nIndications, 1);
}

TEST_F(CmConnectorWrapperTest, CancelDuringTheLookupsLeavesNothingToTell)
{
    CmTestDnsResponder slow;
    ASSERT_TRUE(slow.Start());
    CmWrapperEnvironment::UseDnsServer(slow.Server());
    m_Trace.Clear();
    {
        CAttempt attempt;
        attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("slowcancel.example", 80));
        // Cancelled while the responder still holds back its answers, so both lookups end after
        // the requester has withdrawn.
        OnNetwork([&] { attempt.m_pWrapper->CancelConnect(CM_OK); });
        // A count of 0 says nothing while a lookup is still open. Both resolvers have to finish
        // first, and the flush then lets their results reach the wrapper.
        EXPECT_TRUE(WaitFor([&] {
            return LookupEnded("CCmDnsManager", "slowcancel.example") &&
                   LookupEnded("CCmDns6Manager", "slowcancel.example");
        }));
        FlushNetwork();
        EXPECT_EQ(attempt.m_Connect.m_nIndications, 0);
    }
    CmWrapperEnvironment::UseDnsServer(CmWrapperEnvironment::s_Dns.Server());
}

TEST_F(CmConnectorWrapperTest, UdpCountsOnlyTheResolversNetworkType)
{
    CmTestPeer socat;
    // The lambda builds the command line for whichever port is tried, and the last argument says
    // that the port is a UDP one. With PIPE as its second address socat sends each datagram back.
    const int nPort = socat.StartOnFreePort(
        [](int aPort) {
            return std::vector<std::string>{"socat", "UDP4-LISTEN:" + std::to_string(aPort) + ",bind=127.0.0.1",
                                            "PIPE"};
        },
        CmTestListen::Udp);
    ASSERT_GT(nPort, 0);
    const CCmInetAddr peer("127.0.0.1", static_cast<WORD>(nPort));

    // Set up front, because tests that ran earlier may have left either family as the network
    // type.
    OnNetwork([] { CCmDnsManager::Instance()->set_network_type(CCmDnsManager::NET_TYPE_IPV4); });
    {
        CAttempt attempt;
        attempt.Start(CCmConnectionManager::CTYPE_UDP, peer);
        ASSERT_TRUE(attempt.Wait());
        ASSERT_EQ(attempt.m_Connect.m_nReason, CM_OK);
        attempt.Send("datagram");
        ASSERT_TRUE(WaitFor([&] { return attempt.m_Sink.Received() == "datagram"; }));
        // UDP leaves the network type as it was.
        EXPECT_EQ(NetworkType(), 4);
    }

    // An IPv4 success while the resolver's type is IPv6 is not counted.
    OnNetwork([] { CCmDnsManager::Instance()->set_network_type(CCmDnsManager::NET_TYPE_IPV6); });
    // A success that is not counted leaves the wrapper without an outcome, so this 300 ms time-out
    // is what ends the attempt.
    CCmTimeValue tvTimeout(0, 300000);
    CAttempt attempt;
    attempt.Start(CCmConnectionManager::CTYPE_UDP, peer, &tvTimeout);
    ASSERT_TRUE(attempt.Wait());
    EXPECT_EQ(attempt.m_Connect.m_nReason, CM_ERROR_NETWORK_CONNECT_TIMEOUT);
}

TEST_F(CmConnectorWrapperTest, TheRequesterMayReleaseTheWrapperInsideItsCallback)
{
    CmTestPeer server;
    const WORD wPort = StartEchoServer(server);
    ASSERT_NE(wPort, 0);
    CmTestPeer dead;
    const WORD wDead = StartEchoServer(dead, "refuse");
    ASSERT_NE(wDead, 0);
    for (const WORD wTarget : {wPort, wDead}) {
        SCOPED_TRACE(wTarget == wPort ? "connected" : "refused");
        // The destructor's trace line is looked for below, and the round before has written one
        // too.
        m_Trace.Clear();
        CAttempt attempt;
        // Set before Start, since the indication can come as soon as the connect has been made. It
        // drops the test's reference while the wrapper's own call to the sink is still on the
        // stack, so the wrapper has to stay alive until that call returns.
        attempt.m_Connect.m_OnIndication = [&](CmResult, ICmTransport*) { attempt.m_pWrapper = nullptr; };
        attempt.Start(CCmConnectionManager::CTYPE_TCP, CCmInetAddr("127.0.0.1", wTarget));
        ASSERT_TRUE(attempt.Wait());
        EXPECT_EQ(attempt.m_Connect.m_nReason == CM_OK, wTarget == wPort);
        // The wrapper may go only after the callback has returned, so the network thread gets to
        // finish before the destructor's trace is looked for.
        FlushNetwork();
        EXPECT_TRUE(m_Trace.Contains("CCmConnectorWrapper::~CCmConnectorWrapper"));
    }
}

TEST_F(CmConnectorWrapperTest, InitMakesConnectorsOnceForKnownTypes)
{
    OnNetwork([] {
        CCmComAutoPtr<CCmConnectorWrapper> pWrapper(new CCmConnectorWrapper());
        EXPECT_EQ(pWrapper->Init(CCmConnectionManager::CTYPE_TCP), CM_OK);
        EXPECT_EQ(pWrapper->Init(CCmConnectionManager::CTYPE_TCP), CM_ERROR_ALREADY_INITIALIZED);
        EXPECT_TRUE(pWrapper->IsConnector());
        // A fresh wrapper, so that the refusal is about the type and not about a repeated Init.
        CCmComAutoPtr<CCmConnectorWrapper> pOther(new CCmConnectorWrapper());
        // 0x0010 is 16 in decimal, the form in which the trace line checked below prints it.
        EXPECT_EQ(pOther->Init(0x0010), CM_ERROR_INVALID_ARG);
    });
    EXPECT_TRUE(m_Trace.Contains("CCmConnectorWrapper::Init, error type=16"));
}

}  // namespace
