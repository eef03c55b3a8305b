// Split client sessions on real threads: the shared task and forward
// threads, calls reaching the session on its thread in order with copied
// arguments, callbacks reaching the host only inside its heartbeat and in
// order (a 251 command directly), copies that outlive the session's
// buffers, and destroy while callbacks and calls are still on their way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "session/client/MmClientSession.h"
#include "session/client/MmClientSessionManager.h"
#include "session/client/MmDataTransport.h"
#include "session/client/MmKdtTransport.h"
#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmSessionThreadProxy.h"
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
