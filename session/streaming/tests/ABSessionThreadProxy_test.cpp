// The streaming session's thread proxy over a fake session on a real task
// thread: calls reach the session in order on its thread with copied
// arguments, notices reach the host only inside the heartbeat and in order,
// data comes on the session's thread, the leave flag refuses what it should,
// and Destroy while the session floods notices and data leaves no sink call
// behind it. The same proxy on one thread calls straight through.
#include <gtest/gtest.h>

#include <chrono>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/streaming/ABSessionThreadProxy.h"
#include "session/streaming/tests/StreamingTestUtil.h"
#include "toolkit/CmEventQueueBase.h"

namespace {

::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new StreamingTestEnvironment);

constexpr int kOwnerThreadType = 2150;

ACmThread* OwnerThread()
{
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pThread = pManager->GetThread(kOwnerThreadType);
    if (!pThread)
        pManager->CreateUserTaskThread(pThread, CCmThreadManager::TF_JOINABLE, TRUE, kOwnerThreadType);
    return pThread;
}

// A session that records each call it gets (with whether it ran on the
// owner thread) and, once initialised with mode 9, floods its sink with
// notices and data from its own thread until it is gone.
class CFakeSession : public IStreamingSessionInterface
{
public:
    explicit CFakeSession(ACmThread* aOwner) : m_pOwner(aOwner), m_pAlive(std::make_shared<bool>(true)) {}
    ~CFakeSession() override
    {
        *m_pAlive = false;
        ++s_nDestroyed;
    }

    void SetSink(CABSessionThreadProxy* pSink) { m_pSink = pSink; }

    int Initialize(LPBYTE lpFileName, DWORD dwFileNamelen, LPBYTE, DWORD, DWORD, DWORD, DWORD dwConfID,
                   LPBYTE lpLocationID, DWORD dwLocationLen, BYTE bEncryption) override
    {
        Note("init " + std::string(reinterpret_cast<char*>(lpFileName), dwFileNamelen) + " " +
             std::to_string(dwConfID) + " loc=" +
             (lpLocationID ? std::string(reinterpret_cast<char*>(lpLocationID), dwLocationLen) : "null") +
             " mode=" + std::to_string(bEncryption));
        if (bEncryption == 9)
            Flood(m_pOwner, m_pSink.Get(), m_pAlive);
        return bEncryption == 0 ? CM_OK : CM_ERROR_FAILURE;
    }
    int JoinSession(char* pszAppSvrIP, int iPort) override
    {
        return Note("join " + std::string(pszAppSvrIP ? pszAppSvrIP : "null") + " " + std::to_string(iPort & 0xFFFF));
    }
    int LeaveSession() override { return Note("leave"); }
    CmResult SetOpt(DWORD dwOptType, void* lpValue) override
    {
        if (dwOptType <= 1)
            return Note("opt " + std::to_string(dwOptType) + " " + static_cast<const char*>(lpValue));
        return Note("opt " + std::to_string(dwOptType) + " " + std::to_string(*static_cast<DWORD*>(lpValue)));
    }
    CmResult GetOpt(DWORD, void*&) override { return Note("getopt"); }
    int StreamingEvent(int, void*) override { return Note("streamingevent"); }
    int Destroy() override { return Note("destroy"); }
    int RequireServerData(BOOL) override { return Note("require"); }
    int RebuildDataTpt() override { return Note("rebuild"); }
    CmResult GetTicketVersion(LPBYTE, DWORD, BYTE&) override { return Note("ticketversion"); }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Calls;
    }

    std::atomic<bool> m_bOffOwner{false};
    static std::atomic<int> s_nDestroyed;

private:
    // One round of notices and data, then the next round behind whatever
    // the queue holds; stops once the session is gone (both on its thread).
    static void Flood(ACmThread* aOwner, CABSessionThreadProxy* aSink, std::shared_ptr<bool> aAlive)
    {
        aOwner->GetEventQueue()->PostEvent(new CFnEvent([aOwner, aSink, aAlive] {
            if (!*aAlive)
                return CM_OK;
            BYTE data[16] = {0x80};
            aSink->OnDataIndication(data, sizeof(data));
            aSink->OnSessionStatus(19);
            aSink->OnConnectionIndication(1);
            aSink->OnLeaveSession(36);
            aSink->OnDataIndication(data, sizeof(data));
            Flood(aOwner, aSink, aAlive);
            return CM_OK;
        }));
    }

    int Note(const std::string& aCall)
    {
        if (!OnThisThread(m_pOwner))
            m_bOffOwner = true;
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Calls.push_back(aCall);
        return 7;
    }

    ACmThread* m_pOwner;
    CCmComAutoPtr<CABSessionThreadProxy> m_pSink;
    std::shared_ptr<bool> m_pAlive;
    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
};

std::atomic<int> CFakeSession::s_nDestroyed{0};

// A fake session and its proxy wired as the factory wires them: the proxy
// holds the session, the session the proxy.
class ABSessionThreadProxy : public ::testing::Test
{
protected:
    void Build(ACmThread* aOwner)
    {
        m_pSession = new CFakeSession(aOwner);
        m_pProxy = new CABSessionThreadProxy(aOwner, m_pSession, &m_Host);
        m_pSession->SetSink(m_pProxy.Get());
        m_pOwner = aOwner;
    }

    void TearDown() override
    {
        if (m_pProxy.Get())
            m_pProxy->Destroy();
        m_pProxy = nullptr;
        for (int i = 0; i < 3; ++i)
            HeartBeat();
    }

    // Runs aFn as the session would: on its thread.
    void AsSession(const std::function<void()>& aFn) { OnThread(m_pOwner, aFn); }

    // Waits until every call posted so far has run on the session's thread.
    void Sync()
    {
        AsSession([] {});
    }

    CRecordingHost m_Host;
    CFakeSession* m_pSession = nullptr;
    CCmComAutoPtr<CABSessionThreadProxy> m_pProxy;
    ACmThread* m_pOwner = nullptr;
};

TEST_F(ABSessionThreadProxy, CallsRunInOrderOnTheSessionThreadWithCopiedArguments)
{
    Build(OwnerThread());
    char ticket[] = "tick\0et";
    char location[] = "loc";
    ASSERT_EQ(m_pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 7, nullptr, 0, 1, 2, 258,
                                   reinterpret_cast<LPBYTE>(location), 3, 0),
              CM_OK);
    std::memcpy(ticket, "XXXXXXX", 7);
    char url[] = "ssm.example";
    EXPECT_EQ(m_pProxy->JoinSession(url, 40000), CM_OK);
    url[0] = 'X';
    for (DWORD i = 0; i < 1000; ++i) {
        DWORD v = i;
        ASSERT_EQ(m_pProxy->SetOpt(2, &v), CM_OK);
        v = 99999;
    }
    char gateway[] = "https://gw:443";
    EXPECT_EQ(m_pProxy->SetOpt(1, gateway), CM_OK);
    gateway[0] = 'X';
    EXPECT_EQ(m_pProxy->RebuildDataTpt(), CM_OK);
    EXPECT_EQ(m_pProxy->LeaveSession(), CM_OK);

    const std::vector<std::string> calls = m_pSession->Calls();
    ASSERT_EQ(calls.size(), 1005u);
    EXPECT_EQ(calls[0], std::string("init tick\0et 258 loc=loc mode=0", 31));
    EXPECT_EQ(calls[1], "join ssm.example 40000");
    for (DWORD i = 0; i < 1000; ++i)
        ASSERT_EQ(calls[2 + i], "opt 2 " + std::to_string(i));
    EXPECT_EQ(calls[1002], "opt 1 https://gw:443");
    EXPECT_EQ(calls[1003], "rebuild");
    EXPECT_EQ(calls[1004], "leave");
    EXPECT_FALSE(m_pSession->m_bOffOwner);
}

TEST_F(ABSessionThreadProxy, WhatTheArgumentsDecideIsAnsweredAtOnce)
{
    Build(OwnerThread());
    char ticket[] = "t";
    // An unsupported mode and a missing ticket still reach the session,
    // which keeps what it can; the caller hears the refusal now.
    EXPECT_EQ(m_pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 1, nullptr, 0, 0, 0, 1, nullptr, 0, 1),
              CM_ERROR_FAILURE);
    EXPECT_EQ(m_pProxy->Initialize(nullptr, 0, nullptr, 0, 0, 0, 1, nullptr, 0, 0), CM_ERROR_FAILURE);
    DWORD v = 1;
    EXPECT_EQ(m_pProxy->SetOpt(9, &v), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pProxy->SetOpt(2, nullptr), CM_ERROR_FAILURE);
    void* pOut = nullptr;
    EXPECT_EQ(m_pProxy->GetOpt(2, pOut), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pProxy->StreamingEvent(1, nullptr), CM_ERROR_FAILURE);
    EXPECT_EQ(m_pProxy->RequireServerData(TRUE), CM_OK);
    Sync();
    // A missing location id goes on as an empty one.
    EXPECT_EQ(m_pSession->Calls(), (std::vector<std::string>{"init t 1 loc= mode=1", "init  1 loc= mode=0"}));
}

TEST_F(ABSessionThreadProxy, NoticesReachTheHostOnlyInsideTheHeartbeatInOrder)
{
    Build(OwnerThread());
    AsSession([this] {
        m_pProxy->OnJoinSession(0);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(m_pProxy->OnSessionStatus(i), CM_OK);
        m_pProxy->OnConnectionIndication(2);
    });
    EXPECT_TRUE(m_Host.Notes().empty());
    HeartBeat();
    const std::vector<std::string> notes = m_Host.Notes();
    ASSERT_EQ(notes.size(), 1002u);
    EXPECT_EQ(notes.front(), "join 0");
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(notes[1 + i], "status " + std::to_string(i));
    EXPECT_EQ(notes.back(), "connection 2");
    EXPECT_FALSE(m_Host.m_bNoticeOffMain);
}

TEST_F(ABSessionThreadProxy, DataComesDirectlyOnTheSessionThread)
{
    Build(OwnerThread());
    std::string strSeen;
    m_Host.m_OnData = [&strSeen](LPBYTE p, DWORD n) { strSeen.assign(reinterpret_cast<char*>(p), n); };
    int nResult = 0;
    AsSession([this, &nResult] {
        BYTE data[] = {0x80, 0, 1, 2};
        nResult = m_pProxy->OnDataIndication(data, sizeof(data));
    });
    EXPECT_EQ(nResult, 4);
    EXPECT_EQ(strSeen, std::string("\x80\0\1\2", 4));
    EXPECT_TRUE(m_Host.m_bDataOffMain);
}

TEST_F(ABSessionThreadProxy, AfterLeaveOnlyTheLeaveNoticeArrivesUntilInitialize)
{
    Build(OwnerThread());
    AsSession([this] { m_pProxy->OnSessionStatus(19); });
    ASSERT_EQ(m_pProxy->LeaveSession(), CM_OK);
    std::vector<int> results;
    AsSession([this, &results] {
        BYTE data[13] = {0x80};
        CJitterStatusInfo info(1, 2, 0, 3, CCmString());
        results = {m_pProxy->OnJoinSession(0), m_pProxy->OnSessionStatus(19), m_pProxy->OnConnectionIndication(1),
                   m_pProxy->OnStreamingEventNotify(2, &info), m_pProxy->OnDataIndication(data, sizeof(data)),
                   m_pProxy->OnLeaveSession(36)};
    });
    EXPECT_EQ(results, (std::vector<int>{-1, -1, -1, -1, -1, 0}));
    HeartBeat();
    // The status queued before the leave is dropped on the main thread.
    EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{"leave 36"});
    EXPECT_EQ(m_Host.m_nData, 0);

    char ticket[] = "t";
    m_pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
    AsSession([this] { m_pProxy->OnSessionStatus(22); });
    HeartBeat();
    EXPECT_EQ(m_Host.Notes(), (std::vector<std::string>{"leave 36", "status 22"}));
}

TEST_F(ABSessionThreadProxy, JitterReportsArriveAsCopies)
{
    Build(OwnerThread());
    CJitterStatusInfo info(1, 2, 0, 3, CCmString());
    info.SetAvgDelay(120);
    ParaMap table[3] = {{"AllMem", 0}, {"UsRat", 0}, {"Connect", 0}};
    info.SetResv(table, 3);
    int nOther = 0;
    AsSession([this, &info, &nOther] {
        m_pProxy->OnStreamingEventNotify(1, &info);
        nOther = m_pProxy->OnStreamingEventNotify(5, &info);
        // A report without its record has nothing to copy.
        m_pProxy->OnStreamingEventNotify(2, nullptr);
    });
    info.SetAvgDelay(0);
    HeartBeat();
    EXPECT_EQ(nOther, CM_OK);
    EXPECT_EQ(m_Host.Notes(), (std::vector<std::string>{"event 1 avgdelay=120 resv=3", "event 5", "event 2"}));
    EXPECT_NE(m_Host.m_pLastEventValue, &info);
}

TEST_F(ABSessionThreadProxy, DestroyReleasesTheSessionOnItsThreadAndEndsTheSinkCalls)
{
    Build(OwnerThread());
    const int nBefore = CFakeSession::s_nDestroyed;
    AsSession([this] { m_pProxy->OnSessionStatus(19); });
    CCmComAutoPtr<CABSessionThreadProxy> pProxy = m_pProxy;
    m_pProxy = nullptr;
    EXPECT_EQ(pProxy->Destroy(), CM_OK);
    EXPECT_EQ(CFakeSession::s_nDestroyed, nBefore + 1);
    HeartBeat();
    EXPECT_TRUE(m_Host.Notes().empty());
    // A second Destroy finds no session and still answers 0; calls that
    // could only fail without it say so.
    EXPECT_EQ(pProxy->Destroy(), CM_OK);
    char ticket[] = "t";
    EXPECT_EQ(pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0),
              CM_ERROR_FAILURE);
    EXPECT_EQ(pProxy->JoinSession(nullptr, 1), CM_ERROR_FAILURE);
    EXPECT_EQ(pProxy->LeaveSession(), CM_ERROR_FAILURE);

    // No thread to send the end to: refused, and the session goes here.
    CCmComAutoPtr<CABSessionThreadProxy> pOrphan(new CABSessionThreadProxy(nullptr, new CFakeSession(nullptr), &m_Host));
    EXPECT_EQ(pOrphan->Destroy(), CM_ERROR_FAILURE);
    EXPECT_EQ(CFakeSession::s_nDestroyed, nBefore + 2);
}

// The assertions the proxy writes, by what they found.
TEST_F(ABSessionThreadProxy, AssertionsNameWhatWasMissing)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    auto asserted = [&trace] { return AssertedTexts(trace); };
    Build(OwnerThread());
    trace.Clear();
    EXPECT_EQ(m_pProxy->JoinSession(nullptr, 80), CM_OK);
    Sync();
    EXPECT_EQ(asserted(), std::vector<std::string>{"SSMSvrUrl"});
    // A missing address reaches the session as missing, not as an empty host.
    EXPECT_EQ(m_pSession->Calls().back(), "join null 80");
    trace.Clear();
    char ticket[] = "t";
    std::thread stranger([&] {
        m_pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 1, reinterpret_cast<LPBYTE>(ticket), 1, 0, 0, 1,
                             reinterpret_cast<LPBYTE>(ticket), 1, 0);
    });
    stranger.join();
    Sync();
    EXPECT_EQ(asserted(), std::vector<std::string>{
                              "m_pMainThread == CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_CURRENT)"});
    trace.Clear();
    CCmComAutoPtr<CABSessionThreadProxy> pEmpty(new CABSessionThreadProxy(OwnerThread(), nullptr, &m_Host));
    EXPECT_EQ(asserted(), std::vector<std::string>{"m_pABSession"});
    pEmpty->Destroy();
}

// Destroy while the session floods notices and data from its thread: after
// Destroy returns no sink call starts, and nothing is used after its end.
TEST_F(ABSessionThreadProxy, DestroyDuringAFloodLeavesNoSinkCallBehind)
{
    ACmThread* pOwner = OwnerThread();
    const int nBefore = CFakeSession::s_nDestroyed;
    char ticket[] = "t";
    int nData = 0;
    size_t nNotes = 0;
    for (int round = 0; round < 1000; ++round) {
        CRecordingHost host;
        CFakeSession* pSession = new CFakeSession(pOwner);
        CCmComAutoPtr<CABSessionThreadProxy> pProxy(new CABSessionThreadProxy(pOwner, pSession, &host));
        pSession->SetSink(pProxy.Get());
        pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 1, nullptr, 0, 0, 0, 1, nullptr, 0, 9);
        // A moment for the flood to start, so that the heartbeats meet it
        // also on a loaded machine.
        for (int i = 0; i < round % 4; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            HeartBeat();
        }
        pProxy->Destroy();
        host.m_bEnded = true;
        pProxy = nullptr;
        HeartBeat();
        HeartBeat();
        ASSERT_EQ(host.m_nAfterEnd, 0) << "round " << round;
        nData += host.m_nData;
        nNotes += host.Notes().size();
    }
    EXPECT_EQ(CFakeSession::s_nDestroyed, nBefore + 1000);
    // The rounds did overlap the flood.
    EXPECT_GT(nData, 0);
    EXPECT_GT(nNotes, 0u);
}

// Built on a thread the toolkit does not know, the proxy has no main
// thread: split notices fail, data still flows.
TEST_F(ABSessionThreadProxy, BuiltOffTheToolkitItsNoticesFail)
{
    ACmThread* pOwner = OwnerThread();
    std::thread stranger([this, pOwner] { Build(pOwner); });
    stranger.join();
    std::vector<int> results;
    AsSession([this, &results] {
        BYTE data[13] = {0x80};
        results = {m_pProxy->OnSessionStatus(19), m_pProxy->OnLeaveSession(36),
                   m_pProxy->OnDataIndication(data, sizeof(data))};
    });
    EXPECT_EQ(results, (std::vector<int>{CM_ERROR_FAILURE, CM_ERROR_FAILURE, 13}));
    m_pProxy->Destroy();
    m_pProxy = nullptr;

    // Built on a toolkit thread that is not the main one: named in an
    // assertion, and the notices go to that thread's queue.
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded()) << TrvTraceDoubleClient::LibraryPath();
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ACmThread* pBuilder = pManager->GetThread(kOwnerThreadType + 1);
    if (!pBuilder)
        pManager->CreateUserTaskThread(pBuilder, CCmThreadManager::TF_JOINABLE, TRUE, kOwnerThreadType + 1);
    ASSERT_NE(pBuilder, nullptr);
    trace.Clear();
    OnThread(pBuilder, [this, pOwner] { Build(pOwner); });
    EXPECT_EQ(AssertedTexts(trace),
              std::vector<std::string>{"m_pMainThread == pManager->GetThread(CCmThreadManager::TT_MAIN)"});
    int nStatus = 0;
    AsSession([this, &nStatus] { nStatus = m_pProxy->OnSessionStatus(19); });
    EXPECT_EQ(nStatus, CM_OK);
    OnThread(pBuilder, [] {});
    EXPECT_EQ(m_Host.Notes(), std::vector<std::string>{"status 19"});
    OnThread(pBuilder, [this] { m_pProxy->Destroy(); });
    m_pProxy = nullptr;
    OnThread(pBuilder, [] {});
}

TEST_F(ABSessionThreadProxy, OnOneThreadEverythingGoesStraightThrough)
{
    ACmThread* pMain = CCmThreadManager::Instance()->GetThread(CCmThreadManager::TT_MAIN);
    Build(pMain);
    char ticket[] = "t";
    EXPECT_EQ(m_pProxy->Initialize(reinterpret_cast<LPBYTE>(ticket), 1, nullptr, 0, 0, 0, 5, nullptr, 0, 1),
              CM_ERROR_FAILURE);
    DWORD v = 4;
    EXPECT_EQ(m_pProxy->SetOpt(9, &v), 7);
    EXPECT_EQ(m_pProxy->JoinSession(nullptr, 80), 7);
    EXPECT_EQ(m_pProxy->LeaveSession(), 7);

    // Notices go straight to the host even after the leave; data does not.
    BYTE data[13] = {0x80};
    EXPECT_EQ(m_pProxy->OnSessionStatus(19), CM_OK);
    EXPECT_EQ(m_pProxy->OnJoinSession(0), CM_OK);
    EXPECT_EQ(m_pProxy->OnDataIndication(data, sizeof(data)), -1);
    EXPECT_EQ(m_Host.Notes(), (std::vector<std::string>{"status 19", "join 0"}));
    EXPECT_EQ(m_pSession->Calls(),
              (std::vector<std::string>{"init t 5 loc=null mode=1", "opt 9 4", "join null 80", "leave"}));

    const int nBefore = CFakeSession::s_nDestroyed;
    EXPECT_EQ(m_pProxy->Destroy(), CM_OK);
    EXPECT_EQ(CFakeSession::s_nDestroyed, nBefore + 1);
    m_pProxy = nullptr;
}

} // namespace
