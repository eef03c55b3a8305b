// Split client sessions on real threads: the shared task and forward
// threads, calls reaching the session on its thread in order with copied
// arguments, callbacks reaching the host only inside its heartbeat and in
// order (a 251 command directly), copies that outlive the session's
// buffers, and destroy while callbacks and calls are still on their way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransport.h"
#include "session/client/MmKdtTransport.h"
#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmSessionThreadProxy.h"
#include "session/client/MmSessionThreadProxyEvents.h"
#include "session/client/tests/MmDataLinkTestSide.h"
#include "session/client/tests/MmSessionTestHost.h"

namespace {

using _NEWCS_::CMmClientSession;
using _NEWCS_::CMmSessionThreadProxy;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

ACmThread* ThreadOfType(int aType)
{
    CCmThreadManager* pThreads = CCmThreadManager::Instance();
    return pThreads ? pThreads->GetThread(aType) : nullptr;
}

// Runs aFn on the session task thread and waits for it.
void OnTask(const std::function<void()>& aFn)
{
    ACmThread* pTask = ThreadOfType(2000);
    ASSERT_NE(pTask, nullptr);
    pTask->GetEventQueue()->SendEvent(new CFnEvent([&] {
        aFn();
        return CM_OK;
    }));
}

// Lets every queue on the way up run dry: task, forward, then two turns of
// the host (a heartbeat falls between them).
void FlushUp()
{
    OnTask([] {});
    ThreadOfType(2002)->GetEventQueue()->SendEvent(new CFnEvent([] { return CM_OK; }));
    MmHost([] {});
    MmHost([] {});
}

IMmClientSession* CreateSplit(MM_SESSION_TYPE aType, IMmClientSessionSink* aSink, CmResult* pResult = nullptr)
{
    IMmClientSession* pSess = nullptr;
    MmHost([&] {
        const CmResult rv = MMCreateClientSession(aType, aSink, pSess, TRUE);
        if (pResult)
            *pResult = rv;
    });
    return pSess;
}

void DestroySplit(MM_SESSION_TYPE aType, IMmClientSession*& pSess)
{
    MmHost([&] { EXPECT_EQ(MMDestroyClientSession(aType, pSess), CM_OK); });
    EXPECT_EQ(pSess, nullptr);
}

CMmSessionThreadProxy* ProxyOf(IMmClientSession* p)
{
    return static_cast<CMmSessionThreadProxy*>(p);
}

// How many traced lines contain aText.
size_t TraceCount(const TrvTraceDoubleClient& aTrace, const std::string& aText)
{
    size_t n = 0;
    for (const TrvTraceRecord& r : aTrace.Records())
        n += std::string(r.text).find(aText) != std::string::npos;
    return n;
}

// Records what arrives whole: commands with their bytes, roster names.
class CMmCopySink : public CMmRecordingSink
{
public:
    void OnReceiveCommand(CMmSID ID, DWORD dwLength, BYTE* lpData) override
    {
        if (!CMmTestHost::Instance().OnHost())
            ++m_nDirect;
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Commands.push_back(std::to_string(ID.GetBuffer()) + ":" +
                             std::string(reinterpret_cast<const char*>(lpData), dwLength));
    }
    void OnRosterChanged(MM_SESSION_CHANGE_TYPE cType, const CMmRosterInfo* pRosterInfo, DWORD dwNums) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        std::string line = std::to_string(cType);
        for (DWORD i = 0; i < dwNums; ++i)
            line += " " + pRosterInfo[i].m_strUserName;
        m_Rosters.push_back(line);
    }
    void OnMcsEncryptInfo(MmSessionEncryptInfoEx* p) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Encrypt = p->m_randomNumber + "|" + p->m_iv;
    }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Commands;
    }
    std::vector<std::string> Rosters()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Rosters;
    }
    std::string Encrypt()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Encrypt;
    }
    std::atomic<int> m_nDirect{0};

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Commands;
    std::vector<std::string> m_Rosters;
    std::string m_Encrypt;
};

TEST(MmSessionThreadProxy, TheFirstSplitSessionMakesTheSharedThreadsOnce)
{
    ASSERT_EQ(ThreadOfType(2000), nullptr);
    CMmRecordingSink voice;
    CMmRecordingSink video;
    // Off the main thread: refused, and no thread made.
    IMmClientSession* pStray = nullptr;
    CmResult rvStray = CM_OK;
    std::thread([&] { rvStray = MMCreateClientSession(8, &voice, pStray, TRUE); }).join();
    EXPECT_EQ(rvStray, CM_ERROR_FAILURE);
    EXPECT_EQ(pStray, nullptr);
    EXPECT_EQ(ThreadOfType(2000), nullptr);
    EXPECT_EQ(ThreadOfType(2002), nullptr);

    IMmClientSession* pVoice = CreateSplit(8, &voice);
    ASSERT_NE(pVoice, nullptr);
    EXPECT_TRUE(pVoice->GetSplitedTag());
    ACmThread* pTask = ThreadOfType(2000);
    ACmThread* pForward = ThreadOfType(2002);
    ASSERT_NE(pTask, nullptr);
    ASSERT_NE(pForward, nullptr);
    IMmClientSession* pVideo = CreateSplit(4, &video);
    ASSERT_NE(pVideo, nullptr);
    EXPECT_EQ(ThreadOfType(2000), pTask);
    EXPECT_EQ(ThreadOfType(2002), pForward);
    // Both sessions live in the one manager of the task thread.
    OnTask([&] {
        CMmClientSession* pV = ProxyOf(pVoice)->GetActualSess_u();
        CMmClientSession* pW = ProxyOf(pVideo)->GetActualSess_u();
        ASSERT_TRUE(pV && pW);
        EXPECT_EQ(pV->m_pClientSessionManager, pW->m_pClientSessionManager);
        EXPECT_EQ(pV->m_pClientSessionManager->GetSessionCount(), 2u);
    });

    // The same type again: refused, where it used to get a dead session.
    CmResult rvAgain = CM_OK;
    IMmClientSession* pAgain = CreateSplit(8, &voice, &rvAgain);
    EXPECT_EQ(rvAgain, CM_ERROR_FAILURE);
    EXPECT_EQ(pAgain, nullptr);

    DestroySplit(8, pVoice);
    // The type is free again once its session is gone; the threads stay.
    pVoice = CreateSplit(8, &voice);
    ASSERT_NE(pVoice, nullptr);
    DestroySplit(8, pVoice);
    DestroySplit(4, pVideo);
    EXPECT_EQ(ThreadOfType(2000), pTask);
    EXPECT_EQ(ThreadOfType(2002), pForward);
}

TEST(MmSessionThreadProxy, CallsReachTheSessionInOrderOnItsThreadWithCopies)
{
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    // Queued behind the start: answered 0 until the session exists.
    std::vector<DWORD> seen;
    std::atomic<int> offTask{0};
    MmHost([&] {
        DWORD value = 0;
        for (DWORD i = 0; i < 1000; ++i) {
            value = i;
            ASSERT_EQ(pSess->SetOpt(23, &value), CM_OK);
            value = 0xFFFFFFFF; // the caller reuses its value at once
            ProxyOf(pSess)->DoTask(new CFnEvent([&, pSess] {
                                       if (!CCmThreadManager::IsEqualCurrentThread(2000))
                                           ++offTask;
                                       seen.push_back(ProxyOf(pSess)->GetActualSess_u()->m_dwClientVer);
                                       return CM_OK;
                                   }),
                                   CCmString("probe"));
        }
        // Texts go with their NUL; what the session does not take is refused here.
        char addr[] = "10.1.2.3";
        EXPECT_EQ(pSess->SetOpt(11, addr), CM_OK);
        addr[0] = 'X';
        EXPECT_EQ(pSess->SetOpt(99, &value), CM_ERROR_FAILURE);
        EXPECT_EQ(pSess->SetOpt(23, nullptr), CM_ERROR_FAILURE);
        // RTCP reports are taken and dropped, by the proxy too.
        EXPECT_EQ(pSess->SendRTCPData(CMmSID(1), 0, 0, TRUE, nullptr), CM_OK);
        void* pOut = nullptr;
        EXPECT_EQ(pSess->GetOpt(23, pOut), CM_ERROR_FAILURE);
    });
    OnTask([&] { EXPECT_STREQ(ProxyOf(pSess)->GetActualSess_u()->m_pszKTNMcsAddr, "10.1.2.3"); });
    ASSERT_EQ(seen.size(), 1000u);
    for (DWORD i = 0; i < 1000; ++i)
        ASSERT_EQ(seen[i], i);
    EXPECT_EQ(offTask.load(), 0);
    DWORD dwLen = 0;
    EXPECT_EQ(CMmSessionThreadProxy::GetOptValLen(11, "abc", dwLen), CM_OK);
    EXPECT_EQ(dwLen, 4u);
    EXPECT_EQ(CMmSessionThreadProxy::GetOptValLen(14, "a", dwLen), CM_OK);
    EXPECT_EQ(dwLen, 1u);
    EXPECT_EQ(CMmSessionThreadProxy::GetOptValLen(3, nullptr, dwLen), CM_ERROR_NULL_POINTER);
    DWORD dwVer = 1;
    OnTask([&] { dwVer = ProxyOf(pSess)->GetActualSess_u()->GetServerVer(); });
    MmHost([&] { EXPECT_EQ(pSess->GetServerVer(), dwVer); });
    DestroySplit(8, pSess);
}

// A join without an address reaches the session without one, and the
// session refuses it as an unsplit session does, instead of trying to reach
// an empty host name.
TEST(MmSessionThreadProxy, AJoinWithoutAnAddressReachesTheSessionWithoutOne)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    BYTE ticket[] = {1};
    MmHost([&] {
        trace.Clear();
        EXPECT_EQ(pSess->JoinSession(nullptr, 80, 0, ticket, 1, nullptr, 0, nullptr, 0, 1, 2, 3), CM_OK);
        EXPECT_EQ(pSess->JoinBoSession(nullptr, 80, 0, ticket, 1, nullptr, 0, TRUE, 4, nullptr, 0, 1, 2, 3), CM_OK);
    });
    OnTask([] {});
    EXPECT_EQ(TraceCount(trace, "Assert failed: pszAddr"), 2u) << TraceLines(trace, "Assert");
    DestroySplit(8, pSess);
}

TEST(MmSessionThreadProxy, TheServerVersionIsReadWithoutWaitingForTheSessionThread)
{
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    OnTask([&] { ProxyOf(pSess)->GetActualSess_u()->m_dwServerVer = 0x03080200; });
    // The session's thread is held until the version has been read.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ThreadOfType(2000)->GetEventQueue()->PostEvent(new CFnEvent([released] {
        released.wait();
        return CM_OK;
    }));
    std::future<DWORD> ver = std::async(std::launch::async, [&] {
        DWORD dw = 0;
        MmHost([&] { dw = pSess->GetServerVer(); });
        return dw;
    });
    const bool bAtOnce = ver.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(bAtOnce);
    EXPECT_EQ(ver.get(), 0x03080200u);
    DestroySplit(8, pSess);
}

// Join answers taken on the session's thread while the host reads the
// version: the reads are safe (ThreadSanitizer checks) and never see a
// version go back.
TEST(MmSessionThreadProxy, TheServerVersionIsReadWhileJoinAnswersWriteIt)
{
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    const DWORD kAnswers = 300;
    std::promise<void> reading;
    std::future<bool> reader = std::async(std::launch::async, [&] {
        bool bInOrder = true;
        MmHost([&] {
            reading.set_value();
            DWORD dwLast = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (dwLast < kAnswers && std::chrono::steady_clock::now() < deadline) {
                const DWORD dw = pSess->GetServerVer();
                bInOrder = bInOrder && dw >= dwLast;
                dwLast = dw;
            }
            bInOrder = bInOrder && dwLast == kAnswers;
        });
        return bInOrder;
    });
    reading.get_future().wait();
    OnTask([&] {
        CMmClientSession* pImpl = ProxyOf(pSess)->GetActualSess_u();
        ASSERT_NE(pImpl, nullptr);
        for (DWORD dwVer = 1; dwVer <= kAnswers; ++dwVer) {
            // Return code, session, user, type, conference, port, creation
            // sequence and the server version, after the type byte.
            std::string bytes = MmBe32(0) + MmBe32(1001) + MmBe32(2001) + std::string(1, '\x08') + MmBe32(77) +
                                MmBe16(0) + MmBe32(0) + MmBe32(dwVer);
            CCmMessageBlock mb(static_cast<DWORD>(bytes.size()), &bytes[0], CCmMessageBlock::DONT_DELETE,
                               static_cast<DWORD>(bytes.size()));
            CMmSessionJoinPDUResponse pdu;
            ASSERT_EQ(pdu.Decode(mb), CM_OK);
            pImpl->OnMCSSessionJoin(&pdu, nullptr);
        }
    });
    EXPECT_TRUE(reader.get());
    DestroySplit(8, pSess);
}

TEST(MmSessionThreadProxy, CallbacksReachTheHostInItsHeartbeatInOrder)
{
    CMmCopySink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    CMmSessionThreadProxy* pProxy = ProxyOf(pSess);
    // The host is busy while the session reports: nothing posted may reach it,
    // a 251 command reaches it at once on the task thread.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> busy;
    std::thread hostBusy([&] {
        MmHost([&] {
            busy.set_value();
            released.wait();
        });
    });
    busy.get_future().wait();
    OnTask([&] {
        for (DWORD i = 0; i < 500; ++i)
            pProxy->OnSessionStatus(CMmSID(7), i);
        BYTE plain[] = {'a', 0, 'b'};
        pProxy->OnReceiveCommand(CMmSID(5), 3, plain);
        plain[0] = 'z';
        BYTE direct[] = {251, 0, 'd'};
        pProxy->OnReceiveCommand(CMmSID(6), 3, direct);
        // Empty, whatever its buffer starts with: posted like any other.
        BYTE empty[] = {251};
        pProxy->OnReceiveCommand(CMmSID(4), 0, empty);
        auto* pRoster = new CMmRosterInfo[3];
        pRoster[0].m_strUserName = "ann";
        pRoster[1].m_strUserName = std::string("b\0b", 3);
        pRoster[2].m_strUserName = "cy";
        pProxy->OnRosterChanged(1, pRoster, 3);
        delete[] pRoster;
        pProxy->OnRosterChanged(1, nullptr, 0);
        MmSessionEncryptInfoEx info;
        info.m_randomNumber = std::string("r\0r", 3);
        info.m_iv = "iv";
        pProxy->OnMcsEncryptInfo(&info);
    });
    EXPECT_EQ(sink.Commands(), std::vector<std::string>{"6:" + std::string("\xfb\0d", 3)});
    EXPECT_EQ(sink.m_nDirect.load(), 1);
    EXPECT_TRUE(sink.Lines().empty());
    release.set_value();
    hostBusy.join();
    ASSERT_TRUE(CmTestWaitUntil([&] { return !sink.Encrypt().empty(); })) << sink.Dump();
    const std::vector<std::string> lines = sink.Lines();
    ASSERT_EQ(lines.size(), 500u);
    for (DWORD i = 0; i < 500; ++i)
        ASSERT_EQ(lines[i], "status 7 " + std::to_string(i));
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
    EXPECT_EQ(sink.Commands(),
              (std::vector<std::string>{"6:" + std::string("\xfb\0d", 3), "5:" + std::string("a\0b", 3), "4:"}));
    EXPECT_EQ(sink.m_nDirect.load(), 1);
    EXPECT_EQ(sink.Rosters(), std::vector<std::string>{"1 ann " + std::string("b\0b", 3) + " cy"});
    EXPECT_EQ(sink.Encrypt(), std::string("r\0r|iv", 6));
    DestroySplit(8, pSess);
}

TEST(MmSessionThreadProxy, AfterLeaveNothingComesBackAndDataIsRefused)
{
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    BYTE data[] = "x";
    MmHost([&] {
        EXPECT_EQ(pSess->LeaveSession(CMmSID(1), 0), CM_OK);
        EXPECT_EQ(pSess->SendData(CMmSID(1), 0, 0, 0, 0, 1, data, 0, 0), CM_ERROR_FAILURE);
        EXPECT_EQ(pSess->SendDataNew(CMmSID(1), 0, 0, 0, 0, 1, data, 0, 0, 0), CM_ERROR_FAILURE);
    });
    TrvTraceDoubleClient trace;
    OnTask([&] {
        ProxyOf(pSess)->OnSessionLeave(0, 0, CMmSID(1));
        ProxyOf(pSess)->OnReceiveData(CMmSID(1), 0, 0, 0, 1, data);
    });
    EXPECT_TRUE(trace.Contains("CMmSessionThreadProxy::OnSessLeave, Leaved"));
    EXPECT_TRUE(trace.Contains("CMmSessionThreadProxy::OnRecvData, Leaved"));
    CMmTestHost::Instance().Drain();
    EXPECT_TRUE(sink.Lines().empty()) << sink.Dump();
    DestroySplit(8, pSess);
}

// Stopped but still held: calls are still posted and find no session; the
// last reference, wherever it goes, deletes the proxy.
TEST(MmSessionThreadProxy, CallsAfterStopFindNoSession)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    MmHost([&] {
        trace.Clear();
        pSess->Stop();
        DWORD value = 5;
        EXPECT_EQ(pSess->SetOpt(23, &value), CM_OK);
        EXPECT_EQ(pSess->GetServerVer(), 0u);
    });
    OnTask([] {});
    EXPECT_TRUE(trace.Contains("Assert failed: _p")) << TraceLines(trace, "Assert");
    EXPECT_TRUE(trace.Contains("CMmSessionThreadProxy, Stoped"));
    // The type is free for a new split session at once.
    IMmClientSession* pNext = CreateSplit(8, &sink);
    ASSERT_NE(pNext, nullptr);
    MmHost([&] { pSess->ReleaseReference(); });
    // A call still on its way back from the task thread may hold the last
    // reference for a moment: the proxy goes with it.
    EXPECT_TRUE(CmTestWaitUntil([&] { return trace.Contains("CMmSessionThreadProxy::~CMmSessionThreadProxy"); }, 5000));
    DestroySplit(8, pNext);
}

// A host may call a stopped session it still holds and let it go before
// the calls have run on the task thread: each call keeps the proxy until it
// has run and found no session there.
TEST(MmSessionThreadProxy, CallsAfterStopKeepTheProxyUntilTheyHaveRun)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    char addr[] = "127.0.0.1";
    BYTE bytes[] = {1, 0, 2};
    DWORD value = 5;
    StMmRevedInfo reved;
    MmQosControlPara qos;
    MmStRebuildInfo rebuild;
    struct Case
    {
        const char* name;
        std::function<CmResult()> call;
    } const kCases[] = {
        {"join", [&] { return pSess->JoinSession(addr, 80, 0, bytes, 3, bytes, 3, bytes, 3, 1, 2, 3); }},
        {"breakout join",
         [&] { return pSess->JoinBoSession(addr, 80, 0, bytes, 3, bytes, 3, TRUE, 4, bytes, 3, 1, 2, 3); }},
        {"leave", [&] { return pSess->LeaveSession(CMmSID(1), 0); }},
        {"join channel", [&] { return pSess->JoinChannel(CMmSID(1), CMmSID(2), TRUE); }},
        {"leave channel", [&] { return pSess->LeaveChannel(CMmSID(1), CMmSID(2), 0); }},
        {"command", [&] { return pSess->SendCommand(CMmSID(1), 0, 3, bytes, 0); }},
        {"play command", [&] { return pSess->SendPlayCommand(CMmSID(1), 0, 3, bytes, 0); }},
        {"qos parameters", [&] { return pSess->SetQosParam(qos, CMmSID(1)); }},
        {"clear qos", [&] { return pSess->ClearQosParam(1, CMmSID(1)); }},
        {"qos option", [&] { return pSess->SetQosOption(1, 2, bytes, 3); }},
        {"role", [&] { return pSess->ChangeRole(CMmSID(1), 2); }},
        {"option", [&] { return pSess->SetOpt(23, &value); }},
        {"reserved option", [&] { return pSess->SetOpt(25, &reved); }},
        {"rebuild", [&] { return pSess->RebuildDataTpt(rebuild); }},
        {"server type",
         [&] {
             pSess->SetServerType(2);
             return CM_OK;
         }},
    };
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    MmHost([&] {
        pSess->Stop();
        // The calls wait behind this on the task thread.
        ThreadOfType(2000)->GetEventQueue()->PostEvent(new CFnEvent([released] {
            released.wait();
            return CM_OK;
        }));
        trace.Clear();
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.call(), CM_OK);
        }
    });
    // The forward thread has let go of the proxy's stop mark.
    ThreadOfType(2002)->GetEventQueue()->SendEvent(new CFnEvent([] { return CM_OK; }));
    // This proxy's own line: a proxy of an earlier test may still be going.
    std::ostringstream gone;
    gone << "CMmSessionThreadProxy::~CMmSessionThreadProxy this=" << static_cast<const void*>(ProxyOf(pSess));
    MmHost([&] { pSess->ReleaseReference(); });
    const bool bHeld = !trace.Contains(gone.str());
    release.set_value();
    ASSERT_TRUE(bHeld);
    ASSERT_TRUE(CmTestWaitUntil([&] { return trace.Contains(gone.str()); }, 5000));
    EXPECT_EQ(TraceCount(trace, "Assert failed: _p"), sizeof(kCases) / sizeof(kCases[0]))
        << TraceLines(trace, "Assert");
}

// The peer floods data and notices through the session while the host
// destroys it: once MMDestroyClientSession has returned no sink call begins,
// and what was in flight keeps the proxy alive until it is dropped. The
// flood keeps up to kInFlight events waiting on the task thread, so that
// the thread is busy with callbacks before, during and after the destroy
// without a backlog that the destroy's close, and the round, would wait
// behind (on a slow machine thousands of events, drained at a few hundred
// microseconds each).
TEST(MmSessionThreadProxy, DestroyWhileCallbacksAndCallsArePending)
{
    class CLateSink : public CMmRecordingSink
    {
    public:
        void OnReceiveData(CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD, BYTE*) override
        {
            Check();
        }
        void OnSessionStatus(CMmSID, DWORD) override { Check(); }
        void OnReceiveCommand(CMmSID, DWORD, BYTE*) override { Check(); }
        void Check()
        {
            if (m_bDestroyed.load())
                ++m_nLate;
        }
        std::atomic<bool> m_bDestroyed{false};
        std::atomic<int> m_nLate{0};
    };

    for (int round = 0; round < 1000; ++round) {
        CLateSink sink;
        IMmClientSession* pSess = CreateSplit(round % 2 ? 8 : 4, &sink);
        ASSERT_NE(pSess, nullptr);
        CCmComAutoPtr<CMmSessionThreadProxy> pHeld(ProxyOf(pSess));
        std::atomic<bool> stop{false};
        constexpr int kInFlight = 64;
        std::atomic<int> nInFlight{0};
        ACmThread* pTask = ThreadOfType(2000);
        std::thread flood([&] {
            static BYTE direct[] = {251, 1};
            static BYTE data[] = {1, 2, 3};
            while (!stop.load()) {
                if (nInFlight.load() < kInFlight) {
                    ++nInFlight;
                    CCmComAutoPtr<CMmSessionThreadProxy> p(pHeld);
                    pTask->GetEventQueue()->PostEvent(new CFnEvent([&nInFlight, p] {
                        p->OnSessionStatus(CMmSID(1), 2);
                        p->OnReceiveData(CMmSID(1), 0, 0, 0, 3, data);
                        p->OnReceiveCommand(CMmSID(1), 2, direct);
                        --nInFlight;
                        return CM_OK;
                    }));
                }
                std::this_thread::yield();
            }
        });
        MmHost([&] {
            BYTE cmd[] = {1, 2};
            for (int i = 0; i < 20; ++i)
                pSess->SendCommand(CMmSID(1), 0, 2, cmd, 0);
            MM_SESSION_TYPE type = round % 2 ? 8 : 4;
            EXPECT_EQ(MMDestroyClientSession(type, pSess), CM_OK);
            sink.m_bDestroyed = true;
        });
        FlushUp();
        stop = true;
        flood.join();
        pHeld = nullptr;
        // The flood's last events have run once the task thread answers.
        FlushUp();
        ASSERT_EQ(sink.m_nLate.load(), 0) << "round " << round;
    }
}

TEST(MmSessionThreadProxy, UplinkFeedbackAndRebuildResultsReachTheHost)
{
    class CUplinkSink : public CMmRecordingSink
    {
    public:
        void OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& info) override
        {
            Log("uplink " + std::to_string(info.m_dwJitter) + " " + std::to_string(info.m_dwRtt) + " " +
                std::to_string(info.m_dwRecvedRate));
        }
        void OnRebuildResult(CMmSID user_id, CmResult res) override
        {
            Log("rebuild " + std::to_string(user_id.GetBuffer()) + " " + std::to_string(res));
        }
    };
    CUplinkSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    OnTask([&] {
        ProxyOf(pSess)->OnUplinkNetFeedBack(UpLinkNetFeedBackInfo(0, 30, 12, 5000, 0.025f));
        ProxyOf(pSess)->OnRebuildResult(CMmSID(2001), CM_OK);
    });
    ASSERT_TRUE(sink.WaitFor("rebuild 2001 0")) << sink.Dump();
    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"uplink 30 12 5000", "rebuild 2001 0"}));
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
    DestroySplit(8, pSess);
}

// Logs with their values the callbacks the recording sink logs bare or not at all.
class CMmValueSink : public CMmRecordingSink
{
public:
    void OnChannelLeaveNotify(CmResult cmReason, CMmSID ChannelID) override
    {
        Log("channelleave " + std::to_string(cmReason) + " " + std::to_string(ChannelID.GetBuffer()));
    }
    void OnChannelChanged(MM_SESSION_CHANGE_TYPE cType, CMmSID SessionID, CMmChannelInfo* pInfo, DWORD dwNums) override
    {
        std::string line = "channel " + std::to_string(cType) + " " + std::to_string(SessionID.GetBuffer());
        for (DWORD i = 0; i < dwNums; ++i)
            line += " " + std::to_string(pInfo[i].m_ChannalId.GetBuffer()) + ":" + pInfo[i].m_strDescription;
        Log(line);
    }
    void OnNotifyDataTransptType(BYTE btTptType) override { Log("tpttype " + std::to_string(btTptType)); }
    void OnDownLinkStatusEx(DWORD dwDelay, DWORD dwLossRate, DWORD flowtype) override
    {
        Log("downlinkex " + std::to_string(dwDelay) + " " + std::to_string(dwLossRate) + " " +
            std::to_string(flowtype));
    }
    void OnDownlinkStatusRept(const MmDownLinkNetStatusForSvc& s, BYTE adjust_status, DWORD flowtype) override
    {
        Log("downlink " + std::to_string(s.m_jitter) + " " + std::to_string(s.m_rtt) + " " +
            std::to_string(s.m_detected_bandwidth) + " " + std::to_string(adjust_status) + " " +
            std::to_string(flowtype));
    }
    void OnSendDataNew(DWORD flow_type) override { Log("send " + std::to_string(flow_type)); }
    void OnDataConnInfo(const MmStConnInfo& conninfo, DWORD flowtype) override
    {
        Log("conninfo " + std::to_string(conninfo.m_local_port) + " " + std::to_string(conninfo.m_local_ipnetorder) +
            " " + std::to_string(flowtype));
    }
};

// Each callback arrives once, in order, with every value where the host's
// sink expects it; the channel list is the proxy's own copy.
TEST(MmSessionThreadProxy, EveryCallbackReachesTheHostWithItsValues)
{
    CMmValueSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    CMmSessionThreadProxy* p = ProxyOf(pSess);
    struct Case
    {
        const char* name;
        std::function<void()> report;
        const char* line;
    } const kCases[] = {
        {"join", [p] { p->OnSessionJoin(1, 2, CMmSID(3), CMmSID(4)); }, "join 1 2 3 4"},
        {"leave", [p] { p->OnSessionLeave(5, 6, CMmSID(7)); }, "leave 5 6 7"},
        {"channel join", [p] { p->OnChannelJoinConfirm(8, CMmSID(9)); }, "channeljoin 8 9"},
        {"channel leave", [p] { p->OnChannelLeaveNotify(10, CMmSID(11)); }, "channelleave 10 11"},
        {"channel change",
         [p] {
             auto* pInfo = new CMmChannelInfo[2];
             pInfo[0].m_ChannalId = CMmSID(13);
             pInfo[0].m_strDescription = "a";
             pInfo[1].m_ChannalId = CMmSID(14);
             pInfo[1].m_strDescription = "bc";
             p->OnChannelChanged(2, CMmSID(12), pInfo, 2);
             delete[] pInfo;
         },
         "channel 2 12 13:a 14:bc"},
        {"subscribe", [p] { p->OnChannelSubscribe(CMmSID(15), TRUE); }, "subscribe 15 1"},
        {"performance",
         [p] {
             StPerfRept rept;
             rept.m_wDelay = 16;
             rept.m_wLossRate = 17;
             p->OnPerfRept(&rept);
         },
         "perf 16 17"},
        {"bandwidth",
         [p] {
             StRecvStatus status;
             status.m_dwUserId = 18;
             status.m_wUdpBadNum = 19;
             p->OnBandwidthAdjust(&status);
         },
         "bandwidth 18 19"},
        {"transport type", [p] { p->OnNotifyDataTransptType(1); }, "tpttype 1"},
        {"down link ex", [p] { p->OnDownLinkStatusEx(20, 21, 22); }, "downlinkex 20 21 22"},
        {"down link report",
         [p] {
             MmDownLinkNetStatusForSvc status;
             status.m_jitter = 23;
             status.m_rtt = 24;
             status.m_detected_bandwidth = 25;
             p->OnDownlinkStatusRept(status, 26, 27);
         },
         "downlink 23 24 25 26 27"},
        {"send", [p] { p->OnSendDataNew(28); }, "send 28"},
        {"connection",
         [p] {
             MmStConnInfo info;
             info.m_local_port = 29;
             info.m_local_ipnetorder = 30;
             p->OnDataConnInfo(info, 31);
         },
         "conninfo 29 30 31"},
    };
    std::vector<std::string> expected;
    OnTask([&] {
        for (const Case& c : kCases) {
            c.report();
            expected.push_back(c.line);
        }
    });
    ASSERT_TRUE(sink.WaitFor(expected.back())) << sink.Dump();
    EXPECT_EQ(sink.Lines(), expected);
    EXPECT_EQ(sink.m_nOffHost.load(), 0);
    DestroySplit(8, pSess);
}

// Stop marks the proxy stopped on the forward thread: a callback that passed
// there before goes on to the main thread (where the host's sink is gone),
// every one after it ends there with its own text and goes no further.
TEST(MmSessionThreadProxy, TheForwardThreadDropsTheCallbacksThatComeAfterTheStop)
{
    using namespace _NEWCS_;
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CMmRecordingSink sink;
    IMmClientSession* pSess = CreateSplit(8, &sink);
    ASSERT_NE(pSess, nullptr);
    CMmSessionThreadProxy* p = ProxyOf(pSess);
    CMmRosterInfo roster;
    CMmChannelInfo channel;
    BYTE cmd[] = {1, 2};
    MmSessionEncryptInfoEx encrypt;
    struct Case
    {
        std::function<ICmEvent*()> make;
        const char* stop;
    } const kCases[] = {
        {[&] { return new OnSessJoinEvent(p, TRUE, 0, 0, CMmSID(1), CMmSID(2)); },
         "OnSessJoinEvent::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSessLeaveEvent(p, TRUE, 0, 0, CMmSID(1)); },
         "OnSessLeaveEvt::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnRosterChangeEvent(p, TRUE, 1, &roster, 1); },
         "OnRosterChanned::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnChanNotifyEvent(p, TRUE, 0, CMmSID(1), TRUE); },
         "OnChannNotify::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnChannSubEvt(p, TRUE, CMmSID(1), TRUE); },
         "OnChannSub::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnChannChangedEvent(p, TRUE, CMmSID(1), 1, &channel, 1); },
         "OnChannChanged::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnRecvCommEvent(p, TRUE, CMmSID(1), 2, cmd); },
         "OnRecvCmd::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSessStatusEvent(p, TRUE, CMmSID(1), 2); },
         "OnSessStatus::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSessPerfRept(p, TRUE, StPerfRept()); },
         "OnSessPerfRept::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSessNotifyTptType(p, TRUE, 1); },
         "OnSessNotifyType::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSessRecvStatusRept(p, TRUE, StRecvStatus()); },
         "OnRecvStatusRept::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSessDownLinkStatusEx(p, TRUE, 1, 2, 3); },
         "OnSessDownLinkStatusEx::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnRebuildResEvt(p, TRUE, CMmSID(1), 0); }, "OnRebuildResEvt::OnEventFire, Stoped"},
        {[&] { return new OnUplinkFeedBackInfoEvt(p, TRUE, UpLinkNetFeedBackInfo(0, 1, 2, 3, 0.f)); },
         "OnUplinkFeedBackInfoEvt::OnEventFire, Stoped"},
        {[&] { return new OnDownLinkStatusReportEvt(p, TRUE, MmDownLinkNetStatusForSvc(), 1, 2); },
         "OnDownLinkStatusReport::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnSendEvent(p, TRUE, 1); }, "OnSendEvent::OnEventFire, Another Thread, Stoped"},
        {[&] { return new OnDataConnInfoEvent(p, TRUE, MmStConnInfo(), 1); },
         "OnDataConnInfoEvent::OnEventFire, Stoped"},
        {[&] { return new OnMcsEncryptInfoNotifyEvent(p, TRUE, &encrypt); },
         "OnMcsEncryptInfoNotifyEvent::OnEventFire, Another Thread, Stoped"},
    };
    // The forward thread is held while the first callback, the stop and the
    // others are queued there in that order.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ThreadOfType(2002)->GetEventQueue()->PostEvent(new CFnEvent([released] {
        released.wait();
        return CM_OK;
    }));
    trace.Clear();
    p->DoForward(new OnSessStatusEvent(p, TRUE, CMmSID(1), 2), CCmString("before"));
    MmHost([&] { pSess->Stop(); });
    for (const Case& c : kCases)
        p->DoForward(c.make(), CCmString("after"));
    release.set_value();
    FlushUp();
    // Only the first reached a main-thread half.
    const std::string halves = TraceLines(trace, "_m, ");
    EXPECT_EQ(halves.rfind("CMmSessionThreadProxy::OnSessStatus_m, m_pSink: Null this=", 0), 0u) << halves;
    EXPECT_EQ(std::count(halves.begin(), halves.end(), '\n'), 1) << halves;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stop);
        size_t nStop = 0;
        for (const TrvTraceRecord& r : trace.Records()) {
            const std::string text(r.text);
            nStop += text.rfind(c.stop, 0) == 0 && text.find(" this=0x") == std::strlen(c.stop);
        }
        EXPECT_EQ(nStop, 1u) << TraceLines(trace, "Stoped");
    }
    EXPECT_TRUE(sink.Lines().empty()) << sink.Dump();
    MmHost([&] { pSess->ReleaseReference(); });
}

TEST(MmSessionThreadProxy, NullBlocksAndRecordsAreRefusedWithoutATouch)
{
    CMmCopySink sink;
    IMmClientSession* pSplit = CreateSplit(8, &sink);
    ASSERT_NE(pSplit, nullptr);
    // A data transport up on a recording transport.
    mmdatalink::CFakeTransport tpt;
    _NEWCS_::CMmNullDataRouter router;
    std::unique_ptr<_NEWCS_::CMmDataTransport> pData;
    MmHost([&] {
        pData.reset(new _NEWCS_::CMmDataTransport(nullptr, &router, 8, 1, 0));
        pData->OnConnectIndication(CM_OK, &tpt, nullptr);
    });
    // A KDT transport whose channel is open, the fake KDT keeping its request.
    CMmFakeKdt kdt;
    ASSERT_TRUE(kdt.Start());
    kdt.Answer("silence\n");
    std::vector<IMmClientSession*> sessions{MmCreateSession(8, &sink, 1)};
    ASSERT_NE(sessions[0], nullptr);
    MmHost([&] { ASSERT_EQ(MmJoinWithTicket(sessions[0], kdt.Port()), CM_OK); });
    EXPECT_NE(kdt.NextGet(), "");
    ASSERT_TRUE(sink.WaitFor("status 0 55000")) << sink.Dump();

    struct Case
    {
        const char* name;
        std::function<CmResult()> call;
        CmResult rv;
    } const kCases[] = {
        {"session transport", [&] { return pData->Send(nullptr); }, CM_ERROR_NULL_POINTER},
        {"kdt transport",
         [&] { return static_cast<CMmClientSession*>(sessions[0])->GetKdtTransport()->Send(nullptr); }, CM_OK},
        {"encryption record",
         [&] {
             ProxyOf(pSplit)->OnMcsEncryptInfo(nullptr);
             return CM_OK;
         },
         CM_OK},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CmResult rv = -1;
        MmHost([&] { rv = c.call(); });
        EXPECT_EQ(rv, c.rv);
    }
    FlushUp();
    EXPECT_TRUE(tpt.m_Sent.empty());
    EXPECT_EQ(sink.Encrypt(), "");
    MmHost([&] { pData.reset(); });
    MmDestroySessions(sessions);
    DestroySplit(8, pSplit);
}

} // namespace
