// QoS manager: the registry (sharing by transport, peer and kind), handles,
// the data path with a resend asked by the peer, the peer's QoS PDUs,
// options through the chain and the transport replacement.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/FlowControl.h"
#include "session/qos/QoSControlManager.h"
#include "session/qos/QoSPdu.h"
#include "session/qos/SmoothSender.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

// Returns the wire form of a PDU as a string, so a test can cut it short or wrap it in a block.
// dwLength is the capacity of the block encoded into and comes from the PDU class's own GetLength.
std::string EncodedPdu(CQoSPduBase& pdu, DWORD dwLength)
{
    CCmMessageBlock block(dwLength);
    pdu.Encode(block);
    return QoSBlockBytes(block);
}

class QoSControlManagerTest : public ::testing::Test
{
protected:
    // The manager is a singleton, so whatever a test leaves registered would leak into the next
    // one. Remaining handles go first, then both counts must be zero, and only then is the manager
    // destroyed.
    void TearDown() override
    {
        for (S_HANDLE h : m_Handles)
            m_pMgr->UnregisterService(h);
        EXPECT_EQ(m_pMgr->GetMonitorCount(), 0u);
        EXPECT_EQ(m_pMgr->GetGroupCount(), 0u);
        m_pMgr->Destroy();
    }

    // Records the handle for TearDown and installs the callbacks that write tick, sequence number
    // and flags into the test PDU. A failed registration is reported but does not stop the test;
    // the result is then null and is not recorded.
    S_HANDLE Register(CFakeTransport& transport, IFilter* pFilter, BYTE byPriority = 5, BOOL bSmooth = FALSE)
    {
        S_HANDLE h = nullptr;
        EXPECT_EQ(m_pMgr->RegisterService(h, byPriority, 100000, pFilter, &transport, bSmooth, &m_Feedback), CM_OK);
        if (h) {
            m_Handles.push_back(h);
            // The session's options at registration.
            m_pMgr->SetOption(h, QoS_UPDATE_TICK_OPT, reinterpret_cast<void*>(TestUpdateTick));
            m_pMgr->SetOption(h, QoS_UPDATE_SEQ_OPT, reinterpret_cast<void*>(TestUpdateSeq));
            m_pMgr->SetOption(h, QoS_PEEK_FLAG_OPT, reinterpret_cast<void*>(TestPeekFlag));
            m_pMgr->SetOption(h, QoS_UPDATE_FLAG_OPT, reinterpret_cast<void*>(TestUpdateFlag));
        }
        return h;
    }

    // Takes the handle off the list as well, so TearDown does not unregister it twice. It must
    // have come from Register: erasing a handle that is not in the list would be undefined
    // behaviour.
    void Unregister(S_HANDLE h)
    {
        EXPECT_EQ(m_pMgr->UnregisterService(h), CM_OK);
        m_Handles.erase(std::find(m_Handles.begin(), m_Handles.end(), h));
    }

    // One small block, a little later than the last.
    CmResult SendOne(S_HANDLE h)
    {
        CCmTestClock::AdvanceMs(100);
        CTestDataPdu pdu(0, 0, 0, 20);
        return m_pMgr->ForwardData(h, pdu.m_Block, QoSNowMs());
    }

    // The address is used as an identity: two services share a flow control exactly when this
    // returns the same pointer for both.
    CFlowControl* FlowOf(S_HANDLE h)
    {
        CFlowControl* p = nullptr;
        EXPECT_EQ(m_pMgr->GetOption(h, QoS_FLOW_CONTROL_OPT, &p), CM_OK);
        return p;
    }

    IMonitorSink* EvaluatorOf(S_HANDLE h)
    {
        IMonitorSink* p = nullptr;
        EXPECT_EQ(m_pMgr->GetOption(h, QoS_EVALUATOR_OPT, &p), CM_OK);
        return p;
    }

    // Declared first, so the test clock is in place before the other members are built and stays
    // until they are gone.
    CCmTestClock::Scope m_Clock{7000000000};
    // Transports outlive the services that TearDown unregisters.
    CFakeTransport m_UdpA{2, "10.0.0.5:5004"};
    // Same host as m_UdpA but another port, while m_TcpA has the same host and port but another
    // transport type, and m_Other another host. Each pair differs in one part of the sharing key.
    CFakeTransport m_UdpB{2, "10.0.0.5:6000"};
    CFakeTransport m_TcpA{1, "10.0.0.5:5004"};
    CFakeTransport m_Other{2, "10.0.0.6:5004"};
    CFakeTransport m_NewT{2, "10.0.0.7:5004"};
    CQoSControlMananger* m_pMgr = CQoSControlMananger::Instance();
    CRecordingFeedbackSink m_Feedback;
    // Like the transports, the filters are members because locals of a test body would be
    // destroyed before TearDown unregisters the services that use them.
    CTestFilter m_Filters[6];
    std::vector<S_HANDLE> m_Handles;
};

TEST_F(QoSControlManagerTest, ServicesShareByTransportPeerAndKind)
{
    CFakeTransport& udpA = m_UdpA;
    CFakeTransport& udpB = m_UdpB;
    CFakeTransport& tcpA = m_TcpA;
    CFakeTransport& other = m_Other;

    // One transport twice gives a single monitor with a count of 2, and one flow control and
    // evaluator for both services.
    S_HANDLE h1 = Register(udpA, &m_Filters[0]);
    S_HANDLE h2 = Register(udpA, &m_Filters[1]);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&udpA), 2u);
    EXPECT_EQ(FlowOf(h1), FlowOf(h2));
    EXPECT_EQ(EvaluatorOf(h1), EvaluatorOf(h2));

    // The new transport gets a monitor of its own but joins the group of h1, so the port is not
    // part of the group key.
    S_HANDLE h3 = Register(udpB, &m_Filters[2]);
    EXPECT_EQ(m_pMgr->GetMonitorCount(), 2u);
    EXPECT_EQ(FlowOf(h3), FlowOf(h1));
    EXPECT_EQ(EvaluatorOf(h3), EvaluatorOf(h1));

    // The peer address is identical here; the transport type alone is enough to start a second
    // group.
    S_HANDLE h4 = Register(tcpA, &m_Filters[3]);
    EXPECT_NE(FlowOf(h4), FlowOf(h1));
    EXPECT_EQ(m_pMgr->GetGroupCount(), 2u);

    // Priority 64 is just above the accepted range, as 63 registers below. A refused registration
    // must leave the handle null and no group behind, which the unchanged count of 2 shows.
    S_HANDLE bad = nullptr;
    EXPECT_EQ(m_pMgr->RegisterService(bad, 64, 0, &m_Filters[4], &other, FALSE, &m_Feedback), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_pMgr->RegisterService(bad, 1, 0, nullptr, &other, FALSE, &m_Feedback), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_pMgr->RegisterService(bad, 1, 0, &m_Filters[4], nullptr, FALSE, &m_Feedback), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(m_pMgr->GetGroupCount(), 2u);
    S_HANDLE h5 = Register(other, &m_Filters[4], 63);
    EXPECT_EQ(m_pMgr->GetGroupCount(), 3u);

    // Group registrations in priority order at the shared flow control.
    EXPECT_EQ(FlowOf(h1)->GetFilters().size(), 3u);

    // A monitor lives until the last service on its transport goes. Of the four monitors (both UDP
    // ports, TCP, the other host) three remain after h2 leaves, and asking for the count of an
    // unmonitored transport gives 0.
    Unregister(h1);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&udpA), 1u);
    Unregister(h2);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&udpA), 0u);
    EXPECT_EQ(m_pMgr->GetMonitorCount(), 3u);
    // A stale handle answers as a null one.
    CTestDataPdu pdu(0, 0, 0, 20);
    EXPECT_EQ(m_pMgr->ForwardData(h1, pdu.m_Block, QoSNowMs()), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pMgr->ForwardData(nullptr, pdu.m_Block, QoSNowMs()), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pMgr->Pause(h1), CM_ERROR_INVALID_ARG);
    // Here stale and null do differ: a stale handle gives CM_ERROR_INVALID_ARG, a null one
    // CM_ERROR_FAILURE.
    EXPECT_EQ(m_pMgr->UnregisterService(h1), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_pMgr->UnregisterService(nullptr), CM_ERROR_FAILURE);
    DWORD dwRtt = 0;
    EXPECT_EQ(m_pMgr->GetCaluedRtt(nullptr, dwRtt), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_pMgr->NetworkReport(h2, 0, 0.0f, 0, 0, 0), CM_ERROR_INVALID_ARG);
    (void)h3;
    (void)h4;
    (void)h5;
}

TEST_F(QoSControlManagerTest, IPv6PeersFormGroupsOfTheirOwn)
{
    CFakeTransport& a = m_UdpA;
    CFakeTransport& b = m_UdpB;
    // Both transports start with the same host and would share a group. Their peers are rewritten
    // before registration, because the group is chosen from the peer address at that moment.
    for (auto* p : {&a, &b}) {
        sockaddr_in6 sa6 = {};
        sa6.sin6_family = AF_INET6;
        sa6.sin6_port = htons(5004);
        ASSERT_EQ(inet_pton(AF_INET6, p == &a ? "2001:db8::1" : "2001:db8::2", &sa6.sin6_addr), 1);
        ASSERT_EQ(p->m_addrPeer.SetIpAddrPortBySock(reinterpret_cast<const sockaddr*>(&sa6), sizeof(sa6)), CM_OK);
    }
    S_HANDLE ha = Register(a, &m_Filters[0]);
    S_HANDLE hb = Register(b, &m_Filters[1]);
    // The ports are equal, so only the IPv6 address itself can separate the two groups.
    EXPECT_NE(FlowOf(ha), FlowOf(hb));
    EXPECT_EQ(m_pMgr->GetGroupCount(), 2u);
}

TEST_F(QoSControlManagerTest, BlocksGoOutAndTheResendAskedByThePeerCarriesItsFlag)
{
    CFakeTransport& udp = m_UdpA;
    S_HANDLE h = Register(udp, &m_Filters[0], 5, TRUE);
    for (int i = 0; i < 3; ++i) {
        CCmTestClock::AdvanceMs(100);
        // The PDU is built with sequence number 0; the number found in the sent bytes was written
        // on the way out. The retransmittable flag is what lets the block be sent again later.
        CTestDataPdu pdu(0, 0, QOS_FLAG_RETRANSMITTABLE, 200);
        ASSERT_EQ(m_pMgr->ForwardData(h, pdu.m_Block, QoSNowMs()), CM_OK);
    }
    ASSERT_EQ(udp.m_Sent.size(), 3u);
    EXPECT_EQ(static_cast<BYTE>(udp.m_Sent[1][3]), 2) << "sequence numbers 1, 2, 3";

    // Asks for sequence number 2, which is the second block sent and so m_Sent[1].
    CQoSLostReq req(2, 0, CQoSPduBase::QoS_LOST_REQ);
    const std::string bytes = EncodedPdu(req, CQoSLostReq::GetLength());
    // The block only borrows the string's bytes (DONT_DELETE), so the string must outlive it.
    CCmMessageBlock msg(static_cast<DWORD>(bytes.size()), bytes.data(), CCmMessageBlock::DONT_DELETE,
                        static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(m_pMgr->Feedback(h, msg, 0), CM_OK);
    // The resend goes out within the Feedback call; the clock has not moved in between.
    ASSERT_EQ(udp.m_Sent.size(), 4u);
    EXPECT_EQ(static_cast<BYTE>(udp.m_Sent[3][1]), QOS_FLAG_RETRANSMITTABLE | QOS_FLAG_RETRANSMITTED);
    // From byte 2 on the resend equals the first sending, including the sequence number, so the
    // receiver can match it to the gap. The flag byte is the one that gains a bit.
    EXPECT_EQ(udp.m_Sent[3].substr(2), udp.m_Sent[1].substr(2));

    // A paused service refuses blocks; option 31 pauses and resumes through
    // the manager's own operations.
    TrvTraceDoubleClient trace;
    trace.Clear();
    BOOL bPause = TRUE;
    ASSERT_EQ(m_pMgr->SetOption(h, QoS_PAUSE_OPT, &bPause), CM_OK);
    // The trace line proves that the option went through the manager's Pause and was not merely
    // passed down the chain.
    EXPECT_TRUE(trace.Contains("CQoSControlMananger::Pause handle = "));
    CTestDataPdu held(0, 0, 0, 200);
    // The block is refused, not queued, so the caller keeps it and offers the same one again after
    // the resume.
    EXPECT_EQ(m_pMgr->ForwardData(h, held.m_Block, QoSNowMs()), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_PAUSE_OPT, nullptr), CM_ERROR_INVALID_ARG);
    bPause = FALSE;
    ASSERT_EQ(m_pMgr->SetOption(h, QoS_PAUSE_OPT, &bPause), CM_OK);
    EXPECT_TRUE(trace.Contains("CQoSControlMananger::UnPause handle = "));
    CCmTestClock::AdvanceMs(100);
    EXPECT_EQ(m_pMgr->ForwardData(h, held.m_Block, QoSNowMs()), CM_OK);
}

TEST_F(QoSControlManagerTest, PeerPdus)
{
    CFakeTransport& udp = m_UdpA;
    S_HANDLE h = Register(udp, &m_Filters[0]);
    struct Case
    {
        const char* name;
        // A std::string because PDUs contain zero bytes; the "type 7" row passes its length of 7,
        // or the text would end after the first byte.
        std::string bytes;
        CmResult rv;
    };
    CQoSWIFIEng wifi(3, 0, CQoSPduBase::QoS_WIFI_ENG);
    CQoSSnapShot snap(TRUE, 0, CQoSPduBase::QoS_SNAPSHOT);
    // This service has sent nothing, so even a complete request for number 9 fails: there is no
    // block to resend. The row cut to 6 bytes fails although its type is valid.
    CQoSLostReq req(9, 0, CQoSPduBase::QoS_LOST_REQ);
    const std::string lost = EncodedPdu(req, CQoSLostReq::GetLength());
    const Case kCases[] = {
        {"empty", std::string(), CM_ERROR_FAILURE},
        {"type 7", std::string("\x07\x00\x00\x00\x00\x00\x00", 7), CM_ERROR_FAILURE},
        {"WiFi level: no effect", EncodedPdu(wifi, CQoSWIFIEng::GetLength()), CM_OK},
        {"snapshot create", EncodedPdu(snap, CQoSSnapShot::GetLength()), CM_OK},
        {"lost request cut short", lost.substr(0, 6), CM_ERROR_FAILURE},
        {"lost request of nothing sent", lost, CM_ERROR_FAILURE},
    };
    // The rows run in order on one service, so any state a PDU leaves behind carries over to the
    // next row.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmMessageBlock msg(static_cast<DWORD>(c.bytes.size()), c.bytes.data(), CCmMessageBlock::DONT_DELETE,
                            static_cast<DWORD>(c.bytes.size()));
        EXPECT_EQ(m_pMgr->Feedback(h, msg, 0), c.rv);
    }
    EXPECT_TRUE(m_Feedback.m_Entries.empty()) << "a peer's snapshot is not echoed back";
    CCmMessageBlock empty(DWORD(0));
    // An empty message on a live handle gave CM_ERROR_FAILURE above, so this different code shows
    // that the handle is checked before the message.
    EXPECT_EQ(m_pMgr->Feedback(nullptr, empty, 0), CM_ERROR_INVALID_ARG);
}

TEST_F(QoSControlManagerTest, OptionsThroughTheChain)
{
    CFakeTransport& udp = m_UdpA;
    S_HANDLE h = Register(udp, &m_Filters[0]);
    DWORD dwMin = 20000;
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_MINBW_OPT, &dwMin), CM_OK);
    DWORD dw = 0;
    // The minimum bandwidth can be set but not read back; no part of the chain answers the query.
    EXPECT_EQ(m_pMgr->GetOption(h, QoS_MINBW_OPT, &dw), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pMgr->SetOption(h, 99, &dw), CM_ERROR_FAILURE);
    // A null value for this option gives CM_ERROR_FAILURE, whereas a null pause or transport value
    // is turned down with CM_ERROR_INVALID_ARG.
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_MINBW_OPT, nullptr), CM_ERROR_FAILURE);
    ICmTransport* pTransport = nullptr;
    ASSERT_EQ(m_pMgr->GetOption(h, QoS_TRANSPORT, &pTransport), CM_OK);
    EXPECT_EQ(pTransport, &udp);

    // Network type and WiFi level as 32-bit values reach the evaluator.
    DWORD dwType = CQoSControlManangerDefs::WIFI_NET;
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_NET_TYPE_OPT, &dwType), CM_OK);
    DWORD dwLevel = 4;
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_WIFI_LEVEL_OPT, &dwLevel), CM_OK);
    // 7 is not a known network type. The refusal must travel back up the chain to the caller
    // instead of being swallowed.
    dwType = 7;
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_NET_TYPE_OPT, &dwType), CM_ERROR_INVALID_ARG);

    TrvTraceDoubleClient trace;
    trace.Clear();
    // Zero selects creating a snapshot, as the trace text confirms.
    DWORD dwRecover = 0;
    EXPECT_EQ(m_pMgr->SetOption(h, QoS_SNAPSHOT_OPT, &dwRecover), CM_OK);
    EXPECT_TRUE(trace.Contains("CQoSControlMananger::CreateSnapshot handle = "));
    ASSERT_EQ(m_Feedback.m_Entries.size(), 0u) << "no monitor has a feedback sink of its own yet";
    // The entry is filled beforehand so that the failing query can be shown to leave the list
    // alone: same size, same filter, still 1234.
    std::vector<IFilter::QueryResult> results(1, IFilter::QueryResult{&m_Filters[0], 1234});
    EXPECT_EQ(m_pMgr->QueryOverallDownlinkRequire(0, results), CM_ERROR_FAILURE);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].m_pFilter, &m_Filters[0]);
    EXPECT_EQ(results[0].m_dwBandwidth, 1234u);
}

TEST_F(QoSControlManagerTest, TransportReplacementMovesTheMonitor)
{
    CFakeTransport& oldT = m_UdpA;
    CFakeTransport& newT = m_NewT;
    S_HANDLE h1 = Register(oldT, &m_Filters[0]);
    S_HANDLE h2 = Register(oldT, &m_Filters[1]);
    // Replacing a transport with itself is refused; the counts below would otherwise be moved onto
    // the entry they came from.
    EXPECT_EQ(m_pMgr->SetOption(h1, QoS_TRANSPORT, &oldT), CM_ERROR_INVALID_ARG);
    ASSERT_EQ(m_pMgr->SetOption(h1, QoS_TRANSPORT, &newT), CM_OK);
    // Each service has to be moved separately. After both moves the new transport counts 2 and the
    // old one 0, and the single monitor shows that it was moved, not duplicated.
    ASSERT_EQ(m_pMgr->SetOption(h2, QoS_TRANSPORT, &newT), CM_OK);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&newT), 2u);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&oldT), 0u);
    EXPECT_EQ(m_pMgr->GetMonitorCount(), 1u);
    CCmTestClock::AdvanceMs(100);
    CTestDataPdu pdu(0, 0, 0, 20);
    ASSERT_EQ(m_pMgr->ForwardData(h1, pdu.m_Block, QoSNowMs()), CM_OK);
    EXPECT_EQ(newT.m_Sent.size(), 1u);
    // The wrappers are found under their old key when they go.
    Unregister(h1);
    Unregister(h2);
}

// A monitor whose transport entry is gone still serves the services that
// forward into it, and goes with the last of them.
const char kMonitorGone[] = "CNetworkMonitor::~CNetworkMonitor";

// Counts monitor destructions since the last Clear by searching the trace text. Without a loaded
// trace it would report 0 whatever happened, so its users assert IsLoaded first.
int MonitorsGone(const TrvTraceDoubleClient& trace)
{
    int n = 0;
    for (const TrvTraceRecord& r : trace.Records()) {
        if (std::string(r.text).find(kMonitorGone) != std::string::npos)
            ++n;
    }
    return n;
}

TEST_F(QoSControlManagerTest, ReplacingOntoAnotherMonitoredTransportKeepsTheMonitor)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    S_HANDLE a = Register(m_UdpA, &m_Filters[0]);
    // The handle is not needed here; Register has already recorded it for TearDown.
    Register(m_Other, &m_Filters[1]);
    trace.Clear();
    // The target transport already has a monitor, and a transport can have only one, so the move
    // fails.
    EXPECT_EQ(m_pMgr->SetOption(a, QoS_TRANSPORT, &m_Other), CM_ERROR_FAILURE);
    EXPECT_TRUE(trace.Contains("Assert failed: CM_SUCCEEDED(rv)"));
    EXPECT_EQ(MonitorsGone(trace), 0);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&m_Other), 1u) << "the other service's monitor keeps its count";

    // After the failed move the service must still be usable on its old transport, with nothing
    // leaking to the other one.
    ASSERT_EQ(SendOne(a), CM_OK);
    EXPECT_EQ(m_UdpA.m_Sent.size(), 1u);
    EXPECT_TRUE(m_Other.m_Sent.empty());
}

TEST_F(QoSControlManagerTest, AServiceLeftBehindKeepsItsMonitor)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    S_HANDLE a = Register(m_UdpA, &m_Filters[0]);
    S_HANDLE b = Register(m_UdpA, &m_Filters[1]);
    // Only A is moved. The monitor they share changes its transport, while B's own record still
    // names the old one.
    ASSERT_EQ(m_pMgr->SetOption(a, QoS_TRANSPORT, &m_NewT), CM_OK);
    trace.Clear();
    // This takes the new transport's entry to zero, but B still forwards into the monitor, so it
    // must not be destroyed yet.
    Unregister(a);
    EXPECT_EQ(MonitorsGone(trace), 0);

    ASSERT_EQ(SendOne(b), CM_OK);
    // The shared monitor went over to the new transport with the move.
    EXPECT_EQ(m_NewT.m_Sent.size(), 1u);
    EXPECT_TRUE(m_UdpA.m_Sent.empty());

    // B's transport has no entry left to count down.
    m_pMgr->UnregisterService(b);
    m_Handles.erase(std::find(m_Handles.begin(), m_Handles.end(), b));
    // B was the last holder, so the monitor goes now, and exactly once.
    EXPECT_EQ(MonitorsGone(trace), 1);
}

TEST_F(QoSControlManagerTest, SharingOnlyWithARegisteredHandle)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // Registered and removed at once to obtain a handle that was valid and no longer is.
    S_HANDLE gone = Register(m_UdpA, &m_Filters[0]);
    Unregister(gone);
    // One live service sets the baseline: the refused registrations must leave one monitor and one
    // group.
    S_HANDLE kept = Register(m_UdpB, &m_Filters[1]);
    struct Case
    {
        const char* name;
        S_HANDLE hSharing;
    } const kCases[] = {
        {"unregistered handle", gone},
        {"never a handle", static_cast<S_HANDLE>(&m_Filters[5])},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        S_HANDLE h = nullptr;
        // The overload with a sharing handle. Neither pointer names a registered service, so it
        // has to be looked up before it is used; reading through it would reach an object that is
        // not a live service.
        EXPECT_EQ(m_pMgr->RegisterService(h, 5, 0, &m_Filters[2], &m_Other, FALSE, c.hSharing, &m_Feedback),
                  CM_ERROR_INVALID_ARG);
        EXPECT_TRUE(trace.Contains("Assert failed: hSharingWrapper"));
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(m_pMgr->GetMonitorCount(), 1u);
        EXPECT_EQ(m_pMgr->GetGroupCount(), 1u);
    }
    EXPECT_EQ(SendOne(kept), CM_OK);
}

TEST_F(QoSControlManagerTest, AServiceWhosePeerChangedLeavesNoGroupBehind)
{
    S_HANDLE a = Register(m_UdpA, &m_Filters[0]);
    // The peer changes while the service is registered. Removal must still find the group it was
    // filed under; a search by the current address would miss it and leave the group behind.
    ASSERT_EQ(m_UdpA.m_addrPeer.Set("10.0.0.9", 5004), CM_OK);
    Unregister(a);
    EXPECT_EQ(m_pMgr->GetGroupCount(), 0u);
    EXPECT_EQ(m_pMgr->GetMonitorCount(), 0u);

    // A later service to the first peer starts a group and a monitor of its own.
    S_HANDLE b = Register(m_UdpB, &m_Filters[1]);
    EXPECT_EQ(m_pMgr->GetGroupCount(), 1u);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&m_UdpB), 1u);
    EXPECT_EQ(SendOne(b), CM_OK);
    EXPECT_EQ(m_UdpB.m_Sent.size(), 1u);
}

TEST_F(QoSControlManagerTest, ATransportWhosePeerChangedKeepsItsMonitorForTheNextService)
{
    S_HANDLE a = Register(m_UdpA, &m_Filters[0]);
    ASSERT_EQ(m_UdpA.m_addrPeer.Set("10.0.0.9", 5004), CM_OK);
    // No group under the new peer: a flow control and evaluator of its own,
    // on the monitor already there.
    S_HANDLE b = Register(m_UdpA, &m_Filters[1]);
    ASSERT_NE(b, nullptr);
    // The monitor is found by transport and the group by peer, so after the peer change they part:
    // one monitor counted twice, but two groups.
    EXPECT_EQ(m_pMgr->GetMonitorRef(&m_UdpA), 2u);
    EXPECT_EQ(m_pMgr->GetMonitorCount(), 1u);
    EXPECT_EQ(m_pMgr->GetGroupCount(), 2u);
    EXPECT_NE(FlowOf(a), FlowOf(b));
    EXPECT_EQ(SendOne(b), CM_OK);
    EXPECT_EQ(m_UdpA.m_Sent.size(), 1u);

    // Naming no sharing handle brings a monitor of its own, which the
    // monitored transport refuses.
    S_HANDLE c = nullptr;
    // A null sharing handle means something different from the shorter overload, which joins the
    // existing monitor by itself. The refusal must leave the count at 2.
    EXPECT_EQ(m_pMgr->RegisterService(c, 5, 0, &m_Filters[2], &m_UdpA, FALSE, nullptr, &m_Feedback), CM_ERROR_FAILURE);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(m_pMgr->GetMonitorRef(&m_UdpA), 2u);
}

TEST_F(QoSControlManagerTest, NullOptionValuesAreRefused)
{
    S_HANDLE h = Register(m_UdpA, &m_Filters[0]);
    // The handle is the service's wrapper itself, so the cast reaches the layers beneath the
    // manager and their own null checks.
    IDataForward* pWrapper = static_cast<IDataForward*>(h);
    // Declared before the smooth sender that points to it, so it is destroyed after it.
    CFakeForward next;
    CCmComAutoPtr<CSmoothSender> pSmooth(new CSmoothSender(131072, &next));
    struct Case
    {
        const char* name;
        // The lambdas capture the locals by reference and run only in the loop below, within this
        // scope.
        std::function<CmResult()> call;
        CmResult rv;
    } const kCases[] = {
        {"manager: new transport", [&] { return m_pMgr->SetOption(h, QoS_TRANSPORT, nullptr); }, CM_ERROR_INVALID_ARG},
        {"wrapper: transport", [&] { return pWrapper->GetOption(QoS_TRANSPORT, nullptr); }, CM_ERROR_FAILURE},
        {"data forwarder: flow control", [&] { return pWrapper->GetOption(QoS_FLOW_CONTROL_OPT, nullptr); },
         CM_ERROR_FAILURE},
        {"smooth sender: max cache", [&] { return pSmooth->GetOption(QoS_MAX_CACHE_OPT, nullptr); }, CM_ERROR_FAILURE},
        {"smooth sender: min output", [&] { return pSmooth->GetOption(QoS_MIN_OUTPUT_OPT, nullptr); },
         CM_ERROR_FAILURE},
        {"smooth sender: min cache", [&] { return pSmooth->GetOption(QoS_MIN_CACHE_OPT, nullptr); }, CM_ERROR_FAILURE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.rv);
    }
    EXPECT_EQ(m_pMgr->GetMonitorCount(), 1u);
    // The first row passed a null transport; the service must still have its monitor and send on
    // its old transport afterwards.
    EXPECT_EQ(SendOne(h), CM_OK);
    EXPECT_EQ(m_UdpA.m_Sent.size(), 1u) << "the service still sends on its transport";
}

TEST_F(QoSControlManagerTest, GeneratorsBelongToTheirCaller)
{
    INetworkFeedbackGenerator* pGen =
        m_pMgr->CreateGenerator(TestPeekTick, TestPeekSeq, TestPeekFlag, TestUpdateFlag, TRUE, &m_Feedback);
    ASSERT_NE(pGen, nullptr);
    CTestDataPdu pdu(1, 5, 0, 20);
    // The very first packet already makes the generator ask for feedback.
    EXPECT_EQ(pGen->OnReceive(pdu.m_Block, QoSNowMs()), INetworkFeedbackGenerator::MONITOR_FEEDBACK);
    m_pMgr->DestroyGenerator(pGen);
    // Null is tolerated. These calls return nothing to check, so the test passes by getting
    // through them.
    m_pMgr->DestroyGenerator(nullptr);
    m_pMgr->DestroyGenerator(pGen);  // a second time: refused, not freed again
}

}  // namespace
