// The session manager, the command transport pairs, the session transport
// base with a recording detection connector, the command dispatch, and the
// exported entry points (counts, heartbeat thread, proxy hand-over).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <tuple>
#include <utility>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmCommandTransport.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/tests/MmNullSink.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "session/http/CmHttpAuthInfoGetter.h"
#include "session/pdu/MmSessionDataPDU.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTestEvent.h"

namespace {

using namespace _NEWCS_;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);


// A data transport owner that no session holds.
class CNobodysOwner : public IMmDataTptOwner
{
public:
    // The callbacks do nothing, so whatever a test sees after handing this owner to a manager is
    // the manager's own reaction. The owner is deliberately not a CMmDataTransportProxy either,
    // which a look-up by proxy relies on further down.
    void OnConnect(CmResult, CMmDataTransport*) override {}
    void OnDisconnect(CmResult, CMmDataTransport*) override {}
    void OnMCSBindDataChannel(CCmMessageBlock&, CMmDataTransport*) override {}
    void OnMcsBindRespNew(CCmMessageBlock&, CMmDataTransport*) override {}
    IMmMultipleDataTpt* GetMultipleDataTransport() override { return nullptr; }
};

// Adds a session with a null sink and returns it as the concrete class, so that tests can set its
// fields directly instead of going through a join. A test that needs callbacks assigns m_pSink
// afterwards.
CMmClientSession* Add(CMmClientSessionManager& aMan, MM_SESSION_TYPE aType)
{
    IMmClientSession* p = nullptr;
    aMan.AddSession(aType, nullptr, p);
    return static_cast<CMmClientSession*>(p);
}

// A command transport to an MCS and one voice data transport of it, from
// the manager's pairs (the data transport null when it was not handed out).
std::pair<CMmCommandTransport*, CMmDataTransportProxy*> VoiceTpts(CMmClientSessionManager& aMan)
{
    // The order is fixed: the data transport is asked for under the command transport, so pCmd
    // must exist first. Each caller checks the second half of the result for null before using it,
    // and gives both back with ReleaseTptPair(8, pCmd, TypeDataTpts{pData}), unless a session lets
    // go of the pair itself.
    BOOL bNew = FALSE;
    CMmCommandTransport* pCmd = aMan.GetCmdTpt(8, "10.0.0.1", 7000, bNew, 0);
    DataTptAtContents at;
    DWORD forced = 0;
    // The short circuit keeps a null pCmd away from GetDataTpt, and at.front() is read only after
    // CM_OK, when the list holds the new transport.
    if (!pCmd || aMan.GetDataTpt(8, pCmd, 9000, 1, at, forced, 0) != CM_OK)
        return {pCmd, nullptr};
    return {pCmd, at.front().m_ptpt};
}

// Gives a session an MCS address as if it had one from a join. The buffer is made with new[] and
// has one byte more than the text for the terminator. An earlier pointer would simply be
// overwritten, so this is for a session whose address is not set yet.
void SetMcs(CMmClientSession* p, const char* aAddr)
{
    p->m_pszMCSAddr = new char[std::strlen(aAddr) + 1];
    std::strcpy(p->m_pszMCSAddr, aAddr);
}

TEST(MmSessionManagerTest, SessionsAreNumberedCountedAndRemoved)
{
    // The step runs to its end before MmHost returns, which is why lambdas here may capture locals
    // by reference. An ASSERT inside it leaves only the lambda; the test function itself goes on
    // after the call.
    MmHost([] {
        CMmClientSessionManager man;
        CMmClientSession* p1 = Add(man, 8);
        CMmClientSession* p2 = Add(man, 8);
        EXPECT_EQ(p1->m_dwSeqOfCreate, 1u);
        EXPECT_EQ(p2->m_dwSeqOfCreate, 2u);
        EXPECT_EQ(man.GetSessionCount(), 2u);
        // RemoveSession takes the pointer by reference and nulls it when the session was found and
        // removed. The tests use that as the sign of success.
        man.RemoveSession(p1, TRUE);
        EXPECT_EQ(p1, nullptr);
        CMmClientSession* p3 = Add(man, 4);
        // Creation numbers are not given out again: with p1 gone two sessions are alive, yet the
        // newest is number 3, not 2.
        EXPECT_EQ(p3->m_dwSeqOfCreate, 3u);
        // A live session this manager does not hold is left alone. (A freed
        // one's address may already belong to p3, so a stale pointer would
        // not show this.)
        CMmClientSessionManager other;
        // The const copy keeps the address for the comparison below, since a successful removal
        // would have nulled pStranger and left nothing to compare with.
        CMmClientSession* const pForeign = Add(other, 8);
        CMmClientSession* pStranger = pForeign;
        man.RemoveSession(pStranger, TRUE);
        EXPECT_EQ(pStranger, pForeign);
        // Both counts are checked, because the refused removal must change neither the manager
        // that was asked nor the one that holds the session.
        EXPECT_EQ(man.GetSessionCount(), 2u);
        EXPECT_EQ(other.GetSessionCount(), 1u);
        other.RemoveSession(pStranger, TRUE);
        EXPECT_EQ(pStranger, nullptr);

        // The split owner's form: one session per type.
        CMmClientSession* pSplit = nullptr;
        man.AddSess(16, nullptr, pSplit);
        ASSERT_NE(pSplit, nullptr);
        CMmClientSession* pTwice = nullptr;
        // A second session of type 16 is refused by leaving the out pointer null. The count then
        // stands at 3: p2, p3 and pSplit.
        man.AddSess(16, nullptr, pTwice);
        EXPECT_EQ(pTwice, nullptr);
        EXPECT_EQ(man.GetSessionCount(), 3u);
        man.RemoveSess(pSplit);
        EXPECT_EQ(pSplit, nullptr);
        man.RemoveSession(p2, TRUE);
        man.RemoveSession(p3, TRUE);
        EXPECT_EQ(man.GetSessionCount(), 0u);
    });
}

TEST(MmSessionManagerTest, IsMcsExistOffersAnotherTypesAddress)
{
    MmHost([] {
        CMmClientSessionManager man;
        CMmClientSession* pVideo = Add(man, 4);
        SetMcs(pVideo, "10.0.0.9");
        // The pointer starts as a non-null dummy, so finding it null afterwards proves that the
        // call writes its out parameter even when the answer is no.
        char* pszAddr = reinterpret_cast<char*>(1);
        EXPECT_FALSE(man.IsMCSExist(pVideo, pszAddr));
        EXPECT_EQ(pszAddr, nullptr);
        CMmClientSession* pVoice = Add(man, 8);
        EXPECT_TRUE(man.IsMCSExist(pVoice, pszAddr));
        // The address handed out is the other session's own buffer, not a copy. It is good only as
        // long as that session keeps its address.
        EXPECT_EQ(pszAddr, pVideo->m_pszMCSAddr);
        CMmClientSession* pVideo2 = Add(man, 4);
        // The only address belongs to a session of type 4, so a second session of type 4 gets
        // none. Nor does pVideo, whose only differing neighbour, pVoice, has no address of its
        // own.
        EXPECT_FALSE(man.IsMCSExist(pVideo2, pszAddr));
        EXPECT_FALSE(man.IsMCSExist(pVideo, pszAddr));
        // No asking session: no type to differ from, so no address.
        pszAddr = reinterpret_cast<char*>(1);
        EXPECT_FALSE(man.IsMCSExist(nullptr, pszAddr));
        EXPECT_EQ(pszAddr, nullptr);
        // The loop variable is a copy, so RemoveSession nulls that copy and the three named
        // pointers keep their old values. They must not be used after this loop.
        for (CMmClientSession* p : {pVideo, pVoice, pVideo2})
            man.RemoveSession(p, TRUE);
    });
}

TEST(MmSessionManagerTest, ConnectionPattern)
{
    CMmClientSessionManager man;
    man.SaveConnType(2);
    EXPECT_EQ(man.GetConnType(), 2u);
    man.SaveConnType(0);
    EXPECT_EQ(man.GetConnType(), 0u);
    // Forcing SSL outlasts later saves: SaveConnType(2) is accepted after it, but GetConnType
    // still answers 3.
    man.ForceConnToSSL();
    man.SaveConnType(2);
    EXPECT_EQ(man.GetConnType(), 3u);

    // A data link that no session holds reset too often switches to SSL too.
    CNobodysOwner nobodys;
    // A second manager is needed, because the first is already forced to 3 and could not show the
    // change.
    CMmClientSessionManager other;
    other.SaveConnType(1);
    // The plain socket error has to come first. It must leave the saved 1 alone, and after the
    // reset error has moved the type to 3 that could no longer be seen.
    other.OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, FALSE, &nobodys);
    EXPECT_EQ(other.GetConnType(), 1u);
    other.OnDisconnect(CM_ERROR_NETWORK_RESET_TOO_OFTEN, FALSE, &nobodys);
    EXPECT_EQ(other.GetConnType(), 3u);
}

// The loss of a data link is traced with the transport delivered and the
// reason, also when no session holds the link or it goes over to SSL; only a
// missing transport is an error.
TEST(MmSessionManagerTest, ADataLinkLossIsTracedWithItsTransportAndReason)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CNobodysOwner nobodys;
    std::ostringstream os;
    // The expected text is built with the address as an IMmDataTptOwner pointer, the type the
    // manager is given, so it matches what the manager prints for that pointer.
    os << "CMmClientSessionManager::OnDisconnect, bIsCmdTransport: 0, pTransport: "
       << static_cast<const void*>(static_cast<IMmDataTptOwner*>(&nobodys)) << ", res: ";
    const std::string line = os.str();
    for (const CmResult reason : {CM_ERROR_NETWORK_SOCKET_ERROR, CM_ERROR_NETWORK_RESET_TOO_OFTEN}) {
        SCOPED_TRACE(reason);
        // One manager per reason, so that the move to SSL caused by one reason cannot influence
        // how the next is handled.
        CMmClientSessionManager man;
        trace.Clear();
        man.OnDisconnect(reason, FALSE, &nobodys);
        // The closing " this=" marks the end of the reason; without it a longer number that merely
        // starts with the same digits would match as well.
        EXPECT_TRUE(trace.Contains(line + std::to_string(reason) + " this="));
        EXPECT_FALSE(trace.Contains("IsCmdTpt"));
    }
    CMmClientSessionManager man;
    trace.Clear();
    // The null is typed as a data transport owner, as a real loss would deliver it. This path
    // writes a different line, with "IsCmdTpt" and no transport or reason, so the two texts tell
    // the branches apart.
    man.OnDisconnect(CM_ERROR_NETWORK_SOCKET_ERROR, FALSE, static_cast<IMmDataTptOwner*>(nullptr));
    EXPECT_TRUE(trace.Contains("CMmClientSessionManager::OnDisconnect, IsCmdTpt: 0 this="));
    EXPECT_FALSE(trace.Contains("bIsCmdTransport"));
}

TEST(MmSessionManagerTest, CommandTransportsAreSharedBetweenTypes)
{
    MmHost([] {
        CMmClientSessionManager man;
        BOOL bNew = FALSE;
        // The first request for an address makes a pair and sets bNew. The same address asked for
        // by a type the pair does not serve yet joins that pair instead and clears bNew.
        CMmCommandTransport* pVoice = man.GetCmdTpt(8, "10.0.0.1", 7000, bNew, 0);
        ASSERT_NE(pVoice, nullptr);
        EXPECT_TRUE(bNew);
        CMmCommandTransport* pVideo = man.GetCmdTpt(4, "10.0.0.1", 7000, bNew, 0);
        EXPECT_EQ(pVideo, pVoice);
        EXPECT_FALSE(bNew);
        // The pair keeps its session types as bits: 8 for the first user and 4 for the second give
        // 12, with a reference count of 2. The pointer is compared again after three more pairs
        // were added, so a pair must not move in memory while it is held.
        const CseTptPair* pPair = man.GetTptManger().FindPair(pVoice);
        ASSERT_NE(pPair, nullptr);
        EXPECT_EQ(pPair->m_dwRefCount, 2u);
        EXPECT_EQ(pPair->m_dwSessType, 12u);
        // Same type, another port, a host name for the same address: pairs of their own.
        EXPECT_NE(man.GetCmdTpt(8, "10.0.0.1", 7000, bNew, 0), pVoice);
        EXPECT_TRUE(bNew);
        // Type 16 is not yet served by the first pair, so the type alone would allow sharing; the
        // different port is what prevents it. The next line does the same for the host name, which
        // shows that addresses are compared as given and not by what they resolve to.
        EXPECT_NE(man.GetCmdTpt(16, "10.0.0.1", 7001, bNew, 0), pVoice);
        EXPECT_NE(man.GetCmdTpt(16, "mcs.test", 7000, bNew, 0), pVoice);
        // Four pairs: the shared one, the second of type 8, the one on port 7001 and the one under
        // the host name.
        EXPECT_EQ(man.GetTptManger().GetPairCount(), 4u);
        // Releasing type 8 takes its bit out of 12 and leaves 4, so the pair stays. It goes only
        // when the last type is released, and the count drops from 4 to 3.
        man.ReleaseTptPair(8, pVoice);
        ASSERT_EQ(man.GetTptManger().FindPair(pVoice), pPair);
        EXPECT_EQ(pPair->m_dwSessType, 4u);
        man.ReleaseTptPair(4, pVoice);
        EXPECT_EQ(man.GetTptManger().FindPair(pVoice), nullptr);
        EXPECT_EQ(man.GetTptManger().GetPairCount(), 3u);
        // A null transport is allowed here and must leave the remaining pairs alone; a later test
        // checks the line that is traced for it.
        man.ReleaseTptPair(4, nullptr);
    });
}

// A detection connector that records its candidates.
class CRecordingDetection : public ICmDetectionConnector
{
public:
    // The reference counts are constants because the object lives on a test's stack and must not
    // delete itself when a transport lets go of it.
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    BOOL IsConnector() override { return TRUE; }
    void AsycConnect(ICmAcceptorConnectorSink*, const CCmInetAddr&, CCmTimeValue*, CCmInetAddr*) override {}
    void CancelConnect(CmResult) override { ++m_nCancels; }
    CmResult AddConnection(DWORD aType, const CCmInetAddr& aAddr, CCmTimeValue* aDelay) override
    {
        // The tuple holds, in this order, the type, the port, the start delay in seconds, the
        // address's user data and its lock flag. A null delay is kept as 99, so it cannot be
        // confused with a delay of zero.
        m_Added.emplace_back(aType, aAddr.GetPort(), aDelay ? static_cast<int>(aDelay->GetSec()) : 99,
                             aAddr.GetUserData(), aAddr.IsLock() != FALSE);
        return CM_OK;
    }
    void StartDetectionConnect(ICmAcceptorConnectorSink*, CCmTimeValue* aTimeout) override
    {
        // No timeout is recorded as -1, which is also the starting value. Only a positive value
        // therefore proves that detection was started.
        m_nTimeout = aTimeout ? static_cast<int>(aTimeout->GetSec()) : -1;
    }

    std::vector<std::tuple<DWORD, WORD, int, std::string, bool>> m_Added;
    int m_nTimeout = -1;
    int m_nCancels = 0;
};

class CTestTransport : public CMmSessionTransport
{
public:
    explicit CTestTransport(DWORD dwServerType) { m_dwServerType = dwServerType; }
    // The connector is lent, not handed over. Tests declare it before the transport, so that it is
    // destroyed after it.
    void Use(ICmDetectionConnector* p) { m_pConnector = p; }
};

class CTestCommandTransport : public CMmCommandTransport
{
public:
    explicit CTestCommandTransport(CMmClientSessionManager* pMan) : CMmCommandTransport(nullptr, pMan, 1) {}
    void Use(ICmDetectionConnector* p) { m_pConnector = p; }
};

TEST(MmSessionTransportTest, DataCandidatesByServerKind)
{
    // Three addresses with different ports, one for each address parameter of InConnDataTpt. The
    // loop below compares the candidates' types and delays, not which address each one got.
    const CCmInetAddr udp("10.0.0.1", 1), notUdp("10.0.0.2", 2), second("10.0.0.3", 3);
    GLW_DATA_HEADER header;
    header.strRedirectAddr = "192.0.2.7:443";
    header.strLocationId = "0";
    // One row per kind of server and setting, with the candidates in the order they must be added.
    // In the "direct" row the first starts at once and the other two are held back two seconds.
    // Encryption takes away 0x74020001, playback takes away 0x74020002, and force value 3 leaves
    // 0x74060008 alone and without a delay. An empty list means the combination yields no
    // candidate.
    struct Case
    {
        const char* name;
        DWORD server;
        BOOL encrypted, rvn;
        DWORD force;
        BOOL dmz;
        std::vector<std::pair<DWORD, int>> want; // type, start delay (negative seconds)
    } const kCases[] = {
        {"direct", 0, FALSE, FALSE, 0, FALSE, {{0x74020002, 0}, {0x74020001, -2}, {0x74060008, -2}}},
        {"direct encrypted", 0, TRUE, FALSE, 0, FALSE, {{0x74020002, 0}, {0x74060008, -2}}},
        {"direct ssl", 0, FALSE, FALSE, 3, FALSE, {{0x74060008, 0}}},
        {"direct playback", 0, FALSE, TRUE, 0, FALSE, {{0x74020001, -2}, {0x74060008, -2}}},
        {"gateway", 1, FALSE, FALSE, 0, FALSE,
         {{0x74020002, 0}, {0x74020001, -2}, {0x74040108, -2}, {0x74000104, -2}}},
        {"gateway dmz", 2, FALSE, FALSE, 0, TRUE, {{0x74040108, -2}, {0x74000104, -2}}},
        {"gateway udp dmz", 1, FALSE, FALSE, 1, TRUE, {}},
        {"undefined force", 0, FALSE, FALSE, 9, FALSE, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The detector and the transport are new for each row, so m_Added starts empty and
        // m_nTimeout starts at -1.
        CRecordingDetection detection;
        CTestTransport tpt(1);
        tpt.Use(&detection);
        tpt.InConnDataTpt(udp, notUdp, second, c.encrypted, c.rvn, FALSE, c.force, c.server, &header, c.dmz,
                          "10.9.9.9:99");
        // A wrong number of candidates ends the whole test here, before the loop below could index
        // past the end of the recorded list.
        ASSERT_EQ(detection.m_Added.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(std::get<0>(detection.m_Added[i]), c.want[i].first) << i;
            EXPECT_EQ(std::get<2>(detection.m_Added[i]), c.want[i].second) << i;
        }
        // This holds for the rows without candidates too: detection is started with its 15 seconds
        // even when nothing was added.
        EXPECT_EQ(detection.m_nTimeout, 15);
    }
}

TEST(MmSessionTransportTest, PreambleLines)
{
    GLW_DATA_HEADER header;
    header.strRedirectAddr = "192.0.2.7:443";
    header.strLocationId = "G7";
    // The lines that begin every accepted preamble, whatever the flags; the cases below add only
    // what differs.
    const std::string kHead = "GET /\r\nHTTP/1.1\r\nExpires: Mon, 18 May 1974 00:00:00 GMT\r\nPragma: no-cache\r\n"
                              "Accept: application/torva-ssl-gateway, */*\r\n";
    CCmString text;
    ASSERT_TRUE(MmBuildGlwPreamble(header, FALSE, "", TRUE, 1, text));
    EXPECT_EQ(text, kHead + "X-TRV-Redirection-Address: tcp://192.0.2.7:443\r\nX-TRV-Location-ID: G7\r\n"
                            "X-TRV-Redirection-Option: 1\r\nTRV-MediaType: 1\r\n\r\n");
    ASSERT_TRUE(MmBuildGlwPreamble(header, TRUE, "10.9.9.9:99", FALSE, 4, text));
    EXPECT_EQ(text, kHead + "X-Trv-Redirection-Enc-Addr: 10.9.9.9:99\r\nTRV-Location-ID: G7\r\n"
                            "TRV-Redirection-Option: 1\r\n\r\n");
    // An empty location id leaves its line out altogether, instead of writing a header without a
    // value.
    header.strLocationId.clear();
    ASSERT_TRUE(MmBuildGlwPreamble(header, FALSE, "", TRUE, 4, text));
    EXPECT_EQ(text, kHead + "X-TRV-Redirection-Address: tcp://192.0.2.7:443\r\nX-TRV-Redirection-Option: 1\r\n"
                            "TRV-MediaType: 2\r\n\r\n");
    // A line break ends a header line, so an id containing one would add a line of its own to the
    // preamble. The builder must refuse it and report FALSE.
    header.strLocationId = "a\r\nb";
    EXPECT_FALSE(MmBuildGlwPreamble(header, FALSE, "", TRUE, 0, text));
}

TEST(MmSessionTransportTest, CommandCandidatesAndSendWithoutTransport)
{
    MmHost([] {
        CMmClientSessionManager man;
        CRecordingDetection detection;
        CTestCommandTransport tpt(&man);
        tpt.Use(&detection);
        const CCmInetAddr mcs("10.0.0.1", 7000);
        // The candidates are not recorded in the order they start: the first waits five seconds
        // and the second starts at once, so 0x74040008 gets its try before 0x74000001.
        ASSERT_EQ(tpt.Connect(mcs, 0, 0, FALSE, "", 0, nullptr), CM_OK);
        ASSERT_EQ(detection.m_Added.size(), 2u);
        EXPECT_EQ(std::get<0>(detection.m_Added[0]), 0x74000001u);
        EXPECT_EQ(std::get<2>(detection.m_Added[0]), -5);
        EXPECT_EQ(std::get<0>(detection.m_Added[1]), 0x74040008u);
        EXPECT_EQ(std::get<2>(detection.m_Added[1]), 0);
        // The detector collects over several Connect calls, so the list is emptied before each
        // call whose candidates are counted.
        detection.m_Added.clear();
        ASSERT_EQ(tpt.Connect(mcs, 2, 0, FALSE, "", 0, nullptr), CM_OK);
        ASSERT_EQ(detection.m_Added.size(), 1u);
        // The second-last argument is the server kind. Kind 2 without a gateway header is refused;
        // kind 1 with a header is accepted below.
        EXPECT_EQ(tpt.Connect(mcs, 0, 0, FALSE, "", 2, nullptr), CM_ERROR_FAILURE);
        detection.m_Added.clear();
        GLW_DATA_HEADER header;
        header.strRedirectAddr = "192.0.2.7:443";
        header.strLocationId = "G7";
        ASSERT_EQ(tpt.Connect(mcs, 0, 0, FALSE, "", 1, &header), CM_OK);
        ASSERT_EQ(detection.m_Added.size(), 2u);
        EXPECT_EQ(std::get<0>(detection.m_Added[0]), 0x74040108u);
        EXPECT_EQ(std::get<0>(detection.m_Added[1]), 0x74000104u);
        // Gateway candidates carry the preamble as user data of a locked address. On the command
        // link it names the location but has no media type line, unlike the preamble of a data
        // link.
        EXPECT_TRUE(std::get<4>(detection.m_Added[0]));
        EXPECT_NE(std::get<3>(detection.m_Added[0]).find("X-TRV-Location-ID: G7\r\n"), std::string::npos);
        EXPECT_EQ(std::get<3>(detection.m_Added[0]).find("TRV-MediaType"), std::string::npos);

        CCmMessageBlock mb(4);
        // The recording connector never reports a connection, so the transport has nothing to send
        // on, and both Send and GetTransport answer with the null pointer error.
        EXPECT_EQ(tpt.Send(&mb), CM_ERROR_NULL_POINTER);
        ICmTransport* pT = nullptr;
        EXPECT_EQ(tpt.GetTransport(pT), CM_ERROR_NULL_POINTER);
        // Disconnecting is allowed without a connection and may be repeated; the second call must
        // succeed as the first did.
        EXPECT_EQ(tpt.Disconnect(0), CM_OK);
        EXPECT_EQ(tpt.Disconnect(0), CM_OK);
        EXPECT_FALSE(tpt.IsConnected());
    });
}

TEST(MmSessionTransportTest, DispatchDropsWhatItCannotRoute)
{
    TrvTraceDoubleClient trace;
    MmHost([&] {
        CMmClientSessionManager man;
        CMmCommandTransport tpt(nullptr, &man, 0);
        // Delivers bytes as if they had arrived on the command link. The block is made from the
        // string's full size, so zero bytes count as data.
        auto feed = [&](const std::string& aBytes) {
            CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), 0,
                               static_cast<DWORD>(aBytes.size()));
            tpt.OnReceive(mb, nullptr);
        };
        trace.Clear();
        // 0x63 is 99 in decimal, the number expected in the trace. Lengths are given explicitly in
        // these strings because a zero byte would otherwise end the literal early.
        feed(std::string("\x63", 1));
        EXPECT_TRUE(trace.Contains("Unknow head type = 99"));
        feed(std::string());
        EXPECT_TRUE(trace.Contains("empty block dropped"));
        // Type 0x1a needs two 32-bit ids and a status byte after it. Two bytes are too few, so
        // decoding fails at its assertion.
        feed(std::string("\x1a\x00\x00", 3));
        EXPECT_TRUE(trace.Contains("Assert failed: res == CM_OK"));
        trace.Clear();
        // The same type at full length: session 5, a second id of 1 and status 2. It decodes, but
        // the manager holds no session at all, so it is the routing that reports the error.
        feed(std::string("\x1a\x00\x00\x00\x05\x00\x00\x00\x01\x02", 10));
        EXPECT_TRUE(trace.Contains("OnMCSSessionStatus, Error"));
        // After the type come one byte, the 32-bit value 4, the 16-bit length 2 and "hi", ten
        // bytes in all. The 4 is what the trace shows as app_type.
        feed(std::string("\xd5\x01\x00\x00\x00\x04\x00\x02hi", 10));
        EXPECT_TRUE(trace.Contains("OnRecvQosControlPdu, app_type: 4"));
    });
}

// A bind request on the command transport is traced at two levels and goes
// to the manager without a data transport, which stops at its assertion.
TEST(MmSessionTransportTest, ABindRequestOnTheCommandTransportReachesTheManagerWithoutATransport)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    MmHost([&] {
        CMmClientSessionManager man;
        CMmCommandTransport tpt(nullptr, &man, 0);
        // 0x15 is 21, the type number in the trace line looked for below.
        const std::string bytes("\x15\x00\x00\x00\x01", 5);
        CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), bytes.data(), 0, static_cast<DWORD>(bytes.size()));
        trace.Clear();
        tpt.OnReceive(mb, nullptr);
        // The two levels are counted separately, because a search for the text alone would pass
        // with one line or with both at the same level.
        int info = 0, error = 0;
        for (const TrvTraceRecord& r : trace.Records()) {
            if (std::string(r.text).find(
                    "CMmCommandTransport::OnReceive(),MM_SESSION_PDU_TYPE_BIND_DATA_CHANNEL_RQST,type = 21 this=") ==
                std::string::npos)
                continue;
            info += std::string(r.entry) == "INFO";
            error += std::string(r.entry) == "ERROR";
        }
        EXPECT_EQ(1, info);
        EXPECT_EQ(1, error);
        // The dispatch recognised the type and handed it on; what stops it is the manager's check
        // for the data transport, which a command link cannot supply.
        EXPECT_TRUE(trace.Contains("Assert failed: pTransport"));
        EXPECT_FALSE(trace.Contains("Unknow head type"));
    });
}

// The newer release's application data goes to the first session of its
// session id, whatever transport it came on; RTCP data handed to the manager
// does nothing.
TEST(MmSessionManagerTest, NewerApplicationDataGoesBySessionId)
{
    struct CDataSink : CMmNullSink {
        void OnReceiveData(CMmSID aSource, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD wIndex, DWORD dwLen,
                           BYTE* pData) override
        {
            // One entry for each delivery, as source/index:data and a space. Source 9, index 6 and
            // the data "hi" give "9/6:hi ", so a second delivery would show as a longer text.
            m_strGot += std::to_string(aSource.GetBuffer()) + "/" + std::to_string(wIndex) + ":" +
                        std::string(reinterpret_cast<char*>(pData), dwLen) + " ";
        }
        std::string m_strGot;
    };
    // Body of type 71: send type, RR, source, flow, priority, index, record
    // flag, sequence, time stamp, session id, the data as a 16-bit length
    // and its bytes.
    auto Body = [](uint8_t aSessionId) {
        // The literal's 24 bytes end with the three high bytes of the session id, and the argument
        // adds the low one: Body(7) carries 00 00 00 07. With the length and "hi" that makes 29
        // bytes. The explicit 24 is needed because of the zero bytes inside.
        return std::string("\x01" "\x00\x00\x00\x02" "\x00\x00\x00\x09" "\x03" "\x04" "\x00\x06" "\x00\x00"
                           "\x00\x01" "\x00\x00\x00\x05" "\x00\x00\x00",
                           24) +
               static_cast<char>(aSessionId) + std::string("\x00\x02hi", 4);
    };
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    MmHost([&] {
        CMmClientSessionManager man;
        CDataSink sinkA, sinkB;
        CMmClientSession* pA = nullptr;
        CMmClientSession* pB = nullptr;
        man.AddSess(4, &sinkA, pA);
        man.AddSess(8, &sinkB, pB);
        ASSERT_NE(pA, nullptr);
        ASSERT_NE(pB, nullptr);
        // The session ids are set by hand instead of by a join. They are what the manager compares
        // with the id in the PDU.
        pA->m_SessionID = 5;
        pB->m_SessionID = 7;
        auto feed = [&](const std::string& aBytes) {
            CCmMessageBlock mb(static_cast<DWORD>(aBytes.size()), aBytes.data(), 0,
                               static_cast<DWORD>(aBytes.size()));
            // The transport is null on purpose: delivery has to work from the session id alone.
            man.OnMCSDataReceive(&mb, nullptr);
        };
        trace.Clear();
        // Id 7 belongs to pB only, so sinkA stays empty. Id 8 below belongs to nobody, and the
        // manager traces an error.
        feed(Body(7));
        EXPECT_EQ(sinkA.m_strGot, "");
        EXPECT_EQ(sinkB.m_strGot, "9/6:hi ");
        feed(Body(8));
        EXPECT_TRUE(trace.Contains("CMmClientSessionManager::OnMCSDataReceive, Error this="));
        // Twenty bytes end inside the time stamp, with three of its four bytes, so the PDU cannot
        // be decoded. The id 5 would have matched pA, which shows that nothing is delivered before
        // decoding has succeeded.
        const std::string cut = Body(5).substr(0, 20);
        feed(cut);
        EXPECT_TRUE(trace.Contains("CMmClientSessionManager::OnMCSDataReceive, Decode Data Error this="));
        EXPECT_EQ(sinkA.m_strGot, "");

        // The trace count is taken just before the call. The body names session 5, which exists,
        // so the silence comes from the handler itself and not from an id without a session.
        const int before = trace.Count();
        const std::string rtcp = Body(5);
        CCmMessageBlock mb(static_cast<DWORD>(rtcp.size()), rtcp.data(), 0, static_cast<DWORD>(rtcp.size()));
        man.OnMCSRtcpDataReceive(&mb, nullptr);
        EXPECT_EQ(trace.Count(), before);
        EXPECT_EQ(sinkA.m_strGot, "");
        // The sinks are declared after the manager and are destroyed before it, so the sessions
        // that point to them have to be removed here.
        man.RemoveSess(pA);
        man.RemoveSess(pB);
    });
}

// What a session cannot pass on or find is traced.
TEST(MmSessionManagerTest, ASessionTracesWhatItCannotPassOnOrFind)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    // Each row pairs a trace line with the call that must write it. The lambdas capture nothing,
    // which is what lets them convert to a plain function pointer.
    struct Case {
        const char* line;
        void (*call)(CMmClientSession* p);
    } const kCases[] = {
        {"CMmClientSession::OnDataConnInfoToMcs, sink=null this=",
         [](CMmClientSession* p) { p->OnDataConnInfoToMcs(MmStConnInfo(), 1); }},
        {"CMmClientSession::GetDataTptByIt, Null this=",
         [](CMmClientSession* p) { EXPECT_EQ(p->GetDataTptByIt(nullptr), nullptr); }},
    };
    MmHost([&] {
        CMmClientSessionManager man;
        CMmClientSession* p = Add(man, 8);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.line);
            trace.Clear();
            c.call(p);
            EXPECT_TRUE(trace.Contains(c.line));
        }
        // Asking whether a null transport is one of the session's is no error.
        trace.Clear();
        // The question has a plain answer, FALSE, and must not go through the look-up that traces
        // a null transport.
        EXPECT_FALSE(p->IsSameDataTpt(nullptr));
        EXPECT_FALSE(trace.Contains("GetDataTptByIt"));
        man.RemoveSession(p, TRUE);
    });
}

// Smooth sending may stop once the shared pairs hold no data transport.
TEST(MmSessionManagerTest, SmoothSendingMayStopWithoutDataTransports)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    MmHost([&] {
        CMmClientSessionManager man;
        trace.Clear();
        // The number in the trace goes with the answer: 0 without data transports and permission
        // to stop, 1 once VoiceTpts has taken one, and no permission.
        EXPECT_TRUE(man.CanStopSmoothSend());
        EXPECT_TRUE(trace.Contains("CMmClientSessionManager::CanStopSmoothSend, 0 this="));
        const auto [pCmd, pData] = VoiceTpts(man);
        ASSERT_NE(pData, nullptr);
        EXPECT_FALSE(man.CanStopSmoothSend());
        EXPECT_TRUE(trace.Contains("CMmClientSessionManager::CanStopSmoothSend, 1 this="));
        // The data transport is named along with the command transport, so both leave the registry
        // in this call. The next line depends on that.
        man.ReleaseTptPair(8, pCmd, TypeDataTpts{pData});
        EXPECT_TRUE(man.CanStopSmoothSend());
    });
    CMmTestHost::Instance().Drain();
}

// A handler given no message block stops at its assertion instead of
// decoding from it, whichever transport handed it over.
TEST(MmSessionManagerTest, HandlersGivenNoBlockStopAtTheirAssertion)
{
    using M = CMmClientSessionManager;
    struct Case {
        const char* name;
        // Some handlers take the transport and others the data owner. One signature with both lets
        // them share a table, and each row leaves the argument it does not need without a name.
        std::function<void(M&, CMmSessionTransport*, IMmDataTptOwner*)> call;
    } const kCases[] = {
        {"session join", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSSessionJoin(nullptr, t); }},
        {"session leave", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSSessionLeave(nullptr, t); }},
        {"channel join", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSChannelJoin(nullptr, t); }},
        {"channel change", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSChannelChange(nullptr, t); }},
        {"channel subscribe",
         [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSChannelSubscribe(nullptr, t); }},
        {"roster change", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSRosterChange(nullptr, t); }},
        {"session status", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSSessionStatus(nullptr, t); }},
        {"command", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSCommandReceive(nullptr, t); }},
        {"performance report", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSPerfRpt(nullptr, t); }},
        {"reject user", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMcsRejectUser(nullptr, t); }},
        {"bandwidth adjust",
         [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSBandWidthAdjust(nullptr, t); }},
        {"encrypt info", [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMcsEncryptInfo(nullptr, t); }},
        {"newer application data",
         [](M& m, CMmSessionTransport* t, IMmDataTptOwner*) { m.OnMCSDataReceive(nullptr, t); }},
        {"application data",
         [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMCSRVN2DataReceive(nullptr, o); }},
        {"combined voice data",
         [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMCSVoipDataCombinedReceive(nullptr, o, nullptr); }},
        {"service command", [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMcsSvcCmdRecv(nullptr, o); }},
        {"service engine data",
         [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMcsSvcEngineDataRecv(nullptr, o); }},
        {"roomlink data", [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMcsRoomlinkDataRecv(nullptr, o); }},
        {"media streaming data",
         [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMcsMediaStreamingDataRecv(nullptr, o); }},
        {"down-link report",
         [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMcsDownLinkReport(nullptr, 1, o); }},
        {"bind response",
         [](M& m, CMmSessionTransport*, IMmDataTptOwner* o) { m.OnMCSBindDataChannel(nullptr, o, nullptr); }},
    };
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    MmHost([&] {
        CMmClientSessionManager man;
        CMmCommandTransport tpt(nullptr, &man, 0);
        CNobodysOwner owner;
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            // Clearing for each row matters: the assertion text is the same throughout, so the
            // line of one row would otherwise satisfy all rows after it.
            trace.Clear();
            // A real transport and a real owner are passed, so the null block is the only thing a
            // handler can object to.
            c.call(man, &tpt, &owner);
            EXPECT_TRUE(trace.Contains("Assert failed: pmb"));
        }
    });
}

// A sink may destroy a session inside a data callback, as the exported
// destroy allows: the rest of that PDU goes to no deleted session.
TEST(MmSessionManagerTest, ASessionDestroyedInsideADataCallbackHearsNoMore)
{
    struct CDestroyingSink : CMmNullSink {
        void OnReceiveData(CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD dwLen,
                           BYTE* pData) override
        {
            // The data is noted before the session is removed. m_ppVictim points at the test's own
            // pointer, which RemoveSession nulls, so a further callback would find null and not
            // remove the session twice.
            m_strGot += std::string(reinterpret_cast<char*>(pData), dwLen) + " ";
            if (m_ppVictim && *m_ppVictim)
                m_pMan->RemoveSession(*m_ppVictim, TRUE);
        }
        CMmClientSessionManager* m_pMan = nullptr;
        CMmClientSession** m_ppVictim = nullptr;
        std::string m_strGot;
    };
    MmHost([&] {
        CMmClientSessionManager man;
        // Application data for two sessions of one session id: the first
        // one's sink destroys the second.
        CDestroyingSink first, second;
        CMmClientSession* pFirst = Add(man, 4);
        CMmClientSession* pSecond = Add(man, 8);
        pFirst->m_pSink = &first;
        pSecond->m_pSink = &second;
        // Both sessions have the id the PDU carries, so both would be served. Only the removal
        // inside the first callback can keep the second sink empty.
        pFirst->m_SessionID = 5;
        pSecond->m_SessionID = 5;
        first.m_pMan = &man;
        first.m_ppVictim = &pSecond;
        const BYTE data[] = {'h', 'i'};
        CMmApplicationDataPDURVN2 rvn2(CMmSID(5), sizeof(data), data);
        CCmMessageBlock mb(rvn2.GetLength());
        ASSERT_EQ(rvn2.Encode(mb), CM_OK);
        // The type byte is read off first, because the handler expects the block to stand at the
        // body, as it does after a dispatch on the type.
        BYTE type = 0;
        mb.Read(&type, 1);
        man.OnMCSRVN2DataReceive(&mb, nullptr);
        EXPECT_EQ(first.m_strGot, "hi ");
        EXPECT_EQ(second.m_strGot, "");
        EXPECT_EQ(pSecond, nullptr);
        EXPECT_EQ(man.GetSessionCount(), 1u);

        // Combined voice of three packets: the voice session's sink destroys
        // its own session at the first.
        const auto [pCmd, pData] = VoiceTpts(man);
        ASSERT_NE(pData, nullptr);
        CDestroyingSink voiceSink;
        CMmClientSession* pVoice = Add(man, 8);
        pVoice->m_pSink = &voiceSink;
        // The transport is listed by hand so that the manager finds this session when data arrives
        // on pData.
        pVoice->m_data_tpts.push_back(pData);
        voiceSink.m_pMan = &man;
        voiceSink.m_ppVictim = &pVoice;
        // Count 3, channel 56, record flag 0, header fields, the server's RR
        // value, then the packets "a", "bb", "ccc".
        const std::string body = "\x03" + MmBe32(56) + std::string("\0", 1) + MmBe16(0) + MmBe16(0) + MmBe16(0) +
                                 MmBe16(0) + MmBe32(0) + MmBe32(0) + MmBe32(1) + "a" + MmBe32(2) + "bb" + MmBe32(3) +
                                 "ccc";
        // Each packet is a 32-bit length and its bytes. The session is gone after the first one;
        // had the loop over the three packets gone on with it, the sink would have read "a bb ccc
        // ".
        CCmMessageBlock voice(static_cast<DWORD>(body.size()), body.data(), 0, static_cast<DWORD>(body.size()));
        man.OnMCSVoipDataCombinedReceive(&voice, pData, nullptr);
        EXPECT_EQ(voiceSink.m_strGot, "a ");
        EXPECT_EQ(pVoice, nullptr);
        // The sink removed the session, but the pair was taken by the test through VoiceTpts, so
        // the test releases it.
        man.ReleaseTptPair(8, pCmd, TypeDataTpts{pData});
        man.RemoveSession(pFirst, TRUE);
    });
    CMmTestHost::Instance().Drain();
}

// Service-engine data that does not decode counts against the first video
// session holding the data transport, whose sink hears of every 101st.
TEST(MmSessionManagerTest, UndecodableServiceEngineDataCountsAgainstTheFirstVideoSession)
{
    MmHost([&] {
        CMmClientSessionManager man;
        const auto [pCmd, pData] = VoiceTpts(man);
        ASSERT_NE(pData, nullptr);
        CMmRecordingSink voiceSink, firstSink, secondSink;
        CMmClientSession* pVoice = Add(man, 8);
        CMmClientSession* pFirst = Add(man, 4);
        CMmClientSession* pSecond = Add(man, 4);
        const std::pair<CMmClientSession*, CMmRecordingSink*> sessions[] = {
            {pVoice, &voiceSink}, {pFirst, &firstSink}, {pSecond, &secondSink}};
        DWORD id = 10;
        for (const auto& [pSess, pSink] : sessions) {
            pSess->m_pSink = pSink;
            // The ids run 11, 12 and 13, in the order voice, first video, second video. That is
            // how "status 12" below is known to concern pFirst.
            pSess->m_SessionID = ++id;
            pSess->m_data_tpts.push_back(pData);
        }
        const char cut[] = {0x01};
        auto feed = [&](int aTimes) {
            for (int i = 0; i < aTimes; ++i) {
                // Each pass gets a block of its own, so every call starts with the same single
                // unread byte, too little to decode.
                CCmMessageBlock mb(sizeof(cut), cut, 0, sizeof(cut));
                man.OnMcsSvcEngineDataRecv(&mb, pData);
            }
        };
        // A hundred failures stay silent and the next one reports. The count then starts again, so
        // the second report comes after another 101, at failure 202 in all.
        feed(100);
        EXPECT_EQ(firstSink.Dump(), "");
        feed(1);
        EXPECT_EQ(firstSink.Dump(), "status 12 66001\n");
        feed(101);
        EXPECT_EQ(firstSink.Dump(), "status 12 66001\nstatus 12 66001\n");
        // The voice session was added before the others and lists the same transport, yet it is
        // passed over because of its type. The second video session hears nothing, as the count is
        // kept on the first one alone.
        EXPECT_EQ(voiceSink.Dump(), "");
        EXPECT_EQ(secondSink.Dump(), "");
        for (const auto& [pSess, pSink] : sessions) {
            // RemoveSession nulls the pointer it is given, and the table's entries are const here,
            // so it works on a copy.
            CMmClientSession* p = pSess;
            // The sessions list the proxy without having taken it from the registry. The lists are
            // emptied before the sessions go, and the test releases the pair once for all of them.
            p->m_data_tpts.clear();
            man.RemoveSession(p, TRUE);
        }
        man.ReleaseTptPair(8, pCmd, TypeDataTpts{pData});
    });
    CMmTestHost::Instance().Drain();
}

// A data link that fails to connect makes its only session let go of the
// pair from inside the link's own connect report; the link and its proxy
// read their members after that report returns, so they must outlive it.
TEST(MmSessionManagerTest, ASessionLettingGoOfThePairInsideAConnectFailureLeavesTheLinkToFinish)
{
    MmHost([&] {
        CMmClientSessionManager man;
        const auto [pCmd, pData] = VoiceTpts(man);
        ASSERT_NE(pData, nullptr);
        CMmClientSession* p = Add(man, 8);
        // The session is given both halves of the pair by hand, so that it has something to let go
        // of when the link fails.
        p->m_pCmdTransport = pCmd;
        p->m_data_tpts.push_back(pData);
        const CCmInetAddr nowhere("127.0.0.1", 9);
        // Connecting is what gives the proxy a main data transport to fetch on the next line. The
        // outcome of this attempt does not matter, as the test reports a failure itself.
        ASSERT_EQ(pData->Connect(nowhere, nowhere, nowhere, 0, FORCE_CONNTYPE_TCP, FALSE, "", 0, nullptr), CM_OK);
        CMmDataTransport* pLink = pData->GetMainDataTpt();
        ASSERT_NE(pLink, nullptr);
        // The report runs up through the proxy to the session and back within this one call. If
        // the release inside it destroyed the link or the proxy at once, the rest of the call
        // would read freed memory.
        pLink->OnConnectIndication(CM_ERROR_NETWORK_CONNECT_ERROR, nullptr, nullptr);
        // By the time the report returns, the session has dropped its command transport and its
        // list, and the registry is empty. That is why this test calls no ReleaseTptPair.
        EXPECT_EQ(p->m_pCmdTransport, nullptr);
        EXPECT_TRUE(p->m_data_tpts.empty());
        EXPECT_EQ(man.GetTptManger().GetPairCount(), 0u);
        man.RemoveSession(p, TRUE);
    });
    CMmTestHost::Instance().Drain();
}

// The look-ups the manager cannot make name the manager, and what the pair
// registry refuses names the registry.
TEST(MmSessionManagerTest, RefusedLookUpsAndReleasesNameWhoTracedThem)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    MmHost([&] {
        CMmClientSessionManager man;
        BOOL bNew = FALSE;
        CMmCommandTransport* pCmd = man.GetCmdTpt(8, "10.0.0.1", 7000, bNew, 0);
        ASSERT_NE(pCmd, nullptr);
        // A real command transport that belongs to no pair, for the requests the registry has to
        // refuse.
        CMmCommandTransport stranger(nullptr, &man, 0);
        // The address at the end of a trace line tells which object wrote it. The manager passes
        // these calls on to the registry, so the text alone would not prove who reported.
        auto This = [](const void* p) {
            std::ostringstream os;
            os << " this=" << p;
            return os.str();
        };
        const std::string manager = This(&man);
        const std::string registry = This(&man.GetTptManger());
        struct Case {
            std::string line;
            std::function<void()> call;
        } const kCases[] = {
            {"CMmClientSessionManager::find_its_data_tpt, cmd_tpt: 0x0, apptype: 1" + manager,
             [&] { EXPECT_EQ(man.find_its_data_tpt(nullptr, 1), nullptr); }},
            {"apptype: 0" + manager, [&] { EXPECT_EQ(man.find_its_data_tpt(pCmd, 0), nullptr); }},
            {"CMmClientSessionManager::find_corresponding_cmd_tpt, datatpt=null" + manager,
             [&] {
                 // The const reference and the typed null settle which look-up is called: the one
                 // by proxy.
                 const CMmClientSessionManager& router = man;
                 EXPECT_EQ(router.find_corresponding_cmd_tpt(static_cast<const CMmDataTransportProxy*>(nullptr)),
                           nullptr);
             }},
            {"CseTptManger::ReleaseTptPair, Null" + registry, [&] { man.ReleaseTptPair(8, nullptr); }},
            {"CseTptManger::ReleaseTptPair, Error" + registry, [&] { man.ReleaseTptPair(8, &stranger); }},
            {"CseTptManger::GetDataTpt, Error, 0" + registry,
             [&] {
                 DataTptAtContents at;
                 DWORD forced = 0;
                 EXPECT_EQ(man.GetDataTpt(8, &stranger, 9000, 1, at, forced, 0), CM_ERROR_FAILURE);
             }},
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.line);
            trace.Clear();
            c.call();
            EXPECT_TRUE(trace.Contains(c.line));
        }
        man.ReleaseTptPair(8, pCmd);
    });
    CMmTestHost::Instance().Drain();
}

// A proxy's command goes out on the command transport of the pair that holds
// the proxy, whether or not a session lists it yet; the registry, not the
// sessions, answers.
TEST(MmSessionManagerTest, AProxysCommandTransportIsThatOfThePairHoldingIt)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    MmHost([&] {
        CMmClientSessionManager man;
        IMmDataLinkRouter& router = man;
        const auto [pCmd, pData] = VoiceTpts(man);
        ASSERT_NE(pData, nullptr);
        BOOL bNew = FALSE;
        // Another address, hence a second pair. With a single pair, a look-up that returned just
        // any command transport would pass too.
        CMmCommandTransport* pOtherCmd = man.GetCmdTpt(8, "10.0.0.2", 7000, bNew, 0);
        ASSERT_NE(pOtherCmd, nullptr);
        DataTptAtContents at;
        DWORD forced = 0;
        ASSERT_EQ(man.GetDataTpt(8, pOtherCmd, 9000, 1, at, forced, 0), CM_OK);
        CMmDataTransportProxy* pOtherData = at.front().m_ptpt;
        // Sessions that list neither proxy.
        CMmClientSession* pVoice = Add(man, 8);
        CMmClientSession* pVideo = Add(man, 4);
        CNobodysOwner nobodys;
        // Counts lines instead of only finding one, since the test has to tell one report from one
        // per session.
        auto Lines = [&](const std::string& text) {
            int n = 0;
            for (const TrvTraceRecord& r : trace.Records())
                n += std::string(r.text).find(text) != std::string::npos;
            return n;
        };

        struct Case {
            const char* name;
            IMmDataTptOwner* owner;
            CMmSessionTransport* cmd;
        } const kCases[] = {
            {"first pair's proxy", pData, pCmd},
            {"second pair's proxy", pOtherData, pOtherCmd},
            {"an owner that is no proxy", &nobodys, nullptr},
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            trace.Clear();
            // The answer comes from the pair although neither session lists a proxy. An owner that
            // belongs to no pair gets null.
            EXPECT_EQ(router.find_corresponding_cmd_tpt(c.owner), c.cmd);
            // None of these look-ups may leave a trace, the unsuccessful one included; only a null
            // owner is reported.
            EXPECT_EQ(Lines("find_corresponding_cmd_tpt") + Lines("GetDataTptByIt"), 0);
        }

        // One line for a missing proxy, not one per session.
        trace.Clear();
        EXPECT_EQ(router.find_corresponding_cmd_tpt(nullptr), nullptr);
        std::ostringstream os;
        os << "CMmClientSessionManager::find_corresponding_cmd_tpt, datatpt=null this=" << static_cast<const void*>(&man);
        // Two sessions exist at this point, so a look-up that asked each of them and reported each
        // time would give two lines.
        EXPECT_EQ(Lines(os.str()), 1);
        EXPECT_EQ(Lines("GetDataTptByIt"), 0);

        // The proxy's own command path finds the transport too (which, not
        // connected, sends nothing).
        trace.Clear();
        CCmMessageBlock block(4);
        // The error is the one Send gives when it has no connection, so the command did reach the
        // command transport. A failed look-up would have stopped at the assertion checked on the
        // next line.
        EXPECT_EQ(pData->DispatchCommand(&block), CM_ERROR_NULL_POINTER);
        EXPECT_FALSE(trace.Contains("NULL != cmd_tpt"));

        man.RemoveSession(pVoice, TRUE);
        man.RemoveSession(pVideo, TRUE);
        man.ReleaseTptPair(8, pOtherCmd, TypeDataTpts{pOtherData});
        man.ReleaseTptPair(8, pCmd, TypeDataTpts{pData});
    });
    CMmTestHost::Instance().Drain();
}

// Exported entry points, in the shared manager on the host thread.
class CProxyCallbacks
{
public:
    // The registration takes a plain function pointer, so the callback is static and keeps what it
    // hears in a static list. A null text is stored as "(null)", because a std::string cannot be
    // made from a null pointer.
    static void OnNotify(DWORD dwCode, LPCSTR pszText)
    {
        s_codes.push_back(std::to_string(dwCode) + " " + (pszText ? pszText : "(null)"));
    }
    // The list outlives each test, so a test that reads it clears it first.
    static std::vector<std::string> s_codes;
};
std::vector<std::string> CProxyCallbacks::s_codes;

TEST(MmSessionExportsTest, CreateDestroyAndTheSharedManager)
{
    CMmRecordingSink sink;
    MmHost([&] {
        IMmClientSession* p1 = nullptr;
        IMmClientSession* p2 = nullptr;
        ASSERT_EQ(MMCreateClientSession(8, &sink, p1, FALSE), CM_OK);
        ASSERT_EQ(MMCreateClientSession(4, &sink, p2, FALSE), CM_OK);
        CMmClientSessionManager* pMan = static_cast<CMmClientSession*>(p1)->m_pClientSessionManager;
        EXPECT_EQ(pMan, static_cast<CMmClientSession*>(p2)->m_pClientSessionManager);
        // Exact counts in the shared manager hold only if no earlier test left a session in it.
        // That is also why this test destroys everything it creates.
        EXPECT_EQ(pMan->GetSessionCount(), 2u);
        EXPECT_FALSE(p1->GetSplitedTag());
        EXPECT_EQ(MMDestroyClientSession(8, p1), CM_OK);
        EXPECT_EQ(p1, nullptr);
        EXPECT_EQ(pMan->GetSessionCount(), 1u);
        EXPECT_EQ(MMDestroyClientSession(4, p2), CM_OK);
        IMmClientSession* pNull = nullptr;
        // Destroying a null session is answered with an error code and has no other effect the
        // caller needs to handle.
        EXPECT_EQ(MMDestroyClientSession(4, pNull), CM_ERROR_NULL_POINTER);
        IMmClientSession* pSplit = nullptr;
        // The last argument decides the split form, which the session shows through GetSplitedTag.
        // It is destroyed by the same function as the shared kind, and its pointer is nulled as
        // well.
        ASSERT_EQ(MMCreateClientSession(8, &sink, pSplit, TRUE), CM_OK);
        EXPECT_TRUE(pSplit->GetSplitedTag());
        EXPECT_EQ(MMDestroyClientSession(8, pSplit), CM_OK);
        EXPECT_EQ(pSplit, nullptr);
        EXPECT_EQ(MmStartSSR(TRUE, nullptr), CM_OK);
        EXPECT_EQ(MmStopSSR(), CM_ERROR_FAILURE);
    });
}

TEST(MmSessionExportsTest, AHeartbeatOffTheMainThreadRunsNothing)
{
    TrvTraceDoubleClient trace;
    // Atomic, because the event adds to it on the host's thread while the test thread reads it.
    std::atomic<int> ran{0};
    CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN)->GetEventQueue()->PostEvent(
        new CFnEvent([&] {
            ++ran;
            return CM_OK;
        }));
    trace.Clear();
    // The thread is joined at once, so its trace is complete before the next line looks for the
    // thread check.
    std::thread([] { MmTpHeartBeat(); }).join();
    EXPECT_TRUE(trace.Contains("IsEqualCurrentThread"));
    // The event waits in the main queue until the host's own thread runs it. Waiting for it here
    // also matters because it refers to the local ran, which must still exist at that moment.
    EXPECT_TRUE(CmTestWaitUntil([&] { return ran.load() == 1; }));
    EXPECT_TRUE(CMmTestHost::Instance().OnHost() == false);
}

TEST(MmSessionExportsTest, ProxySettingsAndCredentialsWithoutTracingThem)
{
    TrvTraceDoubleClient trace;
    MmHost([&] {
        trace.Clear();
        // The second argument is a proxy list in the form a proxy auto-configuration script
        // returns: the proxy first, then a direct connection.
        EXPECT_EQ(MmSetProxy("kdt.test", "PROXY 127.0.0.1:3128;DIRECT"), CM_OK);
        EXPECT_EQ(MmSetHttpProxyUsernameAndPassword("alice", "s3cret-pw"), CM_OK);
        // Null for both name and password is accepted and takes the place of the values just set.
        EXPECT_EQ(MmSetHttpProxyUsernameAndPassword(nullptr, nullptr), CM_OK);
        EXPECT_EQ(MmRegisterHttpProxyNotifaction(&CProxyCallbacks::OnNotify), CM_OK);
        EXPECT_EQ(MmRegisterProxyRequirement(nullptr), CM_OK);
        EXPECT_EQ(MmUnregisterProxyRequirement(), CM_OK);
    });
    // The line is still written, with both values masked. The checks below look for each value
    // anywhere in the trace, not just in this line.
    EXPECT_TRUE(trace.Contains("aUserName=*** aPassword=***"));
    EXPECT_FALSE(trace.Contains("alice"));
    EXPECT_FALSE(trace.Contains("s3cret-pw"));
    MmHost([] {
        // The getter is a single shared object, so a callback left in it would still be called in
        // later tests.
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->RegisterNotifaction(nullptr);
        EXPECT_EQ(MmRegisterHttpProxyNotifaction(nullptr), CM_OK);
    });
}

TEST(MmSessionExportsTest, ACredentialPromptReachesTheHostWhichAnswersLater)
{
    TrvTraceDoubleClient trace;
    // This has to happen before the callback is registered, since the wait below takes the first
    // entry as the prompt.
    CProxyCallbacks::s_codes.clear();
    MmHost([] { EXPECT_EQ(MmRegisterHttpProxyNotifaction(&CProxyCallbacks::OnNotify), CM_OK); });
    CCmString user;
    CCmString password;
    std::atomic<int> result{-1};
    // A connection on the network side waits for the host's answer.
    std::thread waiter([&] {
        // The call blocks until credentials are there, so it needs a thread of its own. On the
        // host thread it would hold up the very thread that must take the prompt and answer it.
        result = CCmHttpAuthInfoGetterByUpperLayer::Instance()->GetAuthInfoBlocked("proxy.test:3128", 1, user,
                                                                                    password, nullptr);
    });
    ASSERT_TRUE(CmTestWaitUntil([] {
        bool asked = false;
        // The list is filled on the host thread, so it is read there too. MmHost returns after the
        // step has run, which makes asked valid on the next line.
        MmHost([&] { asked = !CProxyCallbacks::s_codes.empty(); });
        return asked;
    }));
    MmHost([] {
        // The prompt is notification 2, with the proxy's address as its text, exactly as the
        // waiting connection named it.
        EXPECT_EQ(CProxyCallbacks::s_codes.front(), "2 proxy.test:3128");
        EXPECT_EQ(MmSetHttpProxyUsernameAndPassword("bob", "hunter2-pw"), CM_OK);
    });
    // The waiter writes user and password, so they may be read only after the join.
    waiter.join();
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "hunter2-pw");
    EXPECT_FALSE(trace.Contains("hunter2-pw"));
    MmHost([] {
        EXPECT_EQ(MmRegisterHttpProxyNotifaction(nullptr), CM_OK);
        // The stored credentials are cleared along with the callback; otherwise a later request
        // could be answered from them without a prompt.
        CCmHttpAuthInfoGetterByUpperLayer::Instance()->ClearCurrentAuthInfo();
    });
}

} // namespace
