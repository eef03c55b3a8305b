// What the media tests share: a sink that also logs received data, video
// data and the data transport kind, and the walk of a session from its join
// to the bound state on the test clock against the fake KDT and MCS.
#pragma once

#include <cstdio>
#include <string>

#include "session/client/MmClientSession.h"
#include "session/client/tests/MmSessionTestHost.h"
#include "toolkit/CmTestClock.h"

class CMmMediaSink : public CMmRecordingSink
{
public:
    void OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType, MM_SEESION_PRIORITY_TYPE cPriority,
                       WORD wIndex, DWORD dwLength, BYTE* lpData) override
    {
        Log("data " + std::to_string(SourceID.GetBuffer()) + " " + std::to_string(cFlowType) + " " +
            std::to_string(cPriority) + " " + std::to_string(wIndex) + " " +
            HexOf(std::string(reinterpret_cast<const char*>(lpData), dwLength)));
    }
    void OnReceiveVideoData(CMmSID ChannelID, CMmSID SourceID, MM_SESSION_FLOW_TYPE cFlowType,
                            MM_SEESION_PRIORITY_TYPE cPriority, WORD wIndex, DWORD dwLength, BYTE* lpData,
                            DWORD nTick) override
    {
        Log("video " + std::to_string(ChannelID.GetBuffer()) + " " + std::to_string(SourceID.GetBuffer()) + " " +
            std::to_string(cFlowType) + " " + std::to_string(cPriority) + " " + std::to_string(wIndex) + " " +
            HexOf(std::string(reinterpret_cast<const char*>(lpData), dwLength)) + " " + std::to_string(nTick));
    }
    void OnNotifyDataTransptType(BYTE btBeUdp) override { Log("tpttype " + std::to_string(btBeUdp)); }
    void OnMcsEncryptInfo(MmSessionEncryptInfoEx* p) override
    {
        Log("encryptinfo " + std::to_string(p->m_keyVersion) + " " + p->m_randomNumber);
    }

    // The session and user ids of the first successful join, or 0.
    DWORD SessionId() { return Ids().first; }
    DWORD UserId() { return Ids().second; }

private:
    std::pair<DWORD, DWORD> Ids()
    {
        for (const std::string& line : Lines()) {
            unsigned s = 0, u = 0;
            if (std::sscanf(line.c_str(), "join 0 0 %u %u", &s, &u) == 2)
                return {s, u};
        }
        return {0, 0};
    }
};

inline _NEWCS_::CMmClientSession* MmImpl(IMmClientSession* p)
{
    return static_cast<_NEWCS_::CMmClientSession*>(p);
}

// Joins aSess (KDT and MCS already answering) and moves the test clock a
// second at a time until every data link is bound; false when it never is.
inline bool MmJoinUntilBound(IMmClientSession* aSess, CMmMediaSink& aSink, WORD wKdtPort, BYTE cEncrypt,
                             const std::string& aRandom = std::string(), int aSeconds = 20)
{
    MmHost([&] {
        BYTE ticket[] = "TK";
        BYTE* rn = aRandom.empty() ? nullptr : reinterpret_cast<BYTE*>(const_cast<char*>(aRandom.data()));
        EXPECT_EQ(aSess->JoinSession(const_cast<char*>("127.0.0.1"), wKdtPort, cEncrypt, ticket, 2, nullptr, 0, rn,
                                     static_cast<DWORD>(aRandom.size()), 4321, 2, 123456),
                  CM_OK);
    });
    if (!aSink.WaitFor("status 0 55001"))
        return false;
    for (int i = 0; i < aSeconds; ++i) {
        // Each second of the clock gets time to take effect on the network.
        CmTestWaitUntil([&] { return aSink.SessionId() != 0; }, 300);
        const DWORD sess = aSink.SessionId();
        if (sess && aSink.WaitFor("status " + std::to_string(sess) + " 55005", 300))
            return true;
        MmHost([] {});
        CCmTestClock::AdvanceMs(1000);
    }
    return false;
}

// A test against a fresh fake KDT and MCS on the test clock; the sessions it
// made go at the end, before the clock and the sinks.
class CMmPeerTest : public ::testing::Test
{
protected:
    // aMcsArgs: the fake MCS's options (a TLS listener, a bound address).
    void StartPeers(const std::vector<std::string>& aMcsArgs = {})
    {
        ASSERT_TRUE(m_Trace.IsLoaded());
        ASSERT_TRUE(m_Kdt.Start());
        ASSERT_TRUE(m_Mcs.Start(aMcsArgs));
        m_pClock.reset(new CCmTestClock::Scope);
    }
    void TearDown() override
    {
        MmDestroySessions(m_Sessions);
        m_pClock.reset();
    }
    // A session of the shared manager (KDT over plain HTTP), kept for the end.
    IMmClientSession* Create(MM_SESSION_TYPE aType, IMmClientSessionSink& aSink)
    {
        IMmClientSession* pSess = MmCreateSession(aType, &aSink, 1);
        EXPECT_NE(pSess, nullptr);
        m_Sessions.push_back(pSess);
        return pSess;
    }
    // The KDT names the fake MCS at aHost.
    void AnswerDirect(const std::string& aHost = "127.0.0.1")
    {
        m_Kdt.Answer("200\nhttp://" + aHost + ":" + std::to_string(m_Mcs.Port()) + "/mcs?sequenceid=42");
    }

    std::unique_ptr<CCmTestClock::Scope> m_pClock;
    TrvTraceDoubleClient m_Trace;
    CMmFakeKdt m_Kdt;
    CMmFakeMcs m_Mcs;
    // The sinks outlive the sessions: data may still come while they go.
    CMmMediaSink m_Sinks[3];
    std::vector<IMmClientSession*> m_Sessions;
};
