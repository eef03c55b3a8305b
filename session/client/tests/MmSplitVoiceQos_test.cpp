// A split and an unsplit voice session side by side against one fake MCS
// that relays each one's voice to the other: both send 160-byte frames
// through their QoS services for 10 s (the unsplit one from the host
// thread, the split one through its task thread), the QoS manager, the
// connection manager and the network thread shared between them. Meant to
// run under ThreadSanitizer as much as under AddressSanitizer. The server's
// uplink view reaches both hosts, the split one's inside its heartbeat. And
// split sessions destroyed while the peer floods echoed media and notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "session/client/MmClientSession.h"
#include "session/client/MmDataTransportProxy.h"
#include "session/client/MmMultipleDataTransport.h"
#include "session/client/MmSessionThreadProxy.h"
#include "session/client/tests/MmMediaTestSide.h"
#include "session/qos/ReferenceFilter.h"

namespace {

using _NEWCS_::CMmClientSession;
using _NEWCS_::CMmSessionThreadProxy;

::testing::Environment* const s_pHostEnvironment = ::testing::AddGlobalTestEnvironment(new CMmTestHostEnvironment);

// Counts the frames of the other session by their number; logs the uplink
// view with the thread it came on.
class CVoiceCountSink : public CMmMediaSink
{
public:
    void OnReceiveData(CMmSID SourceID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD dwLength,
                       BYTE* lpData) override
    {
        unsigned from = 0, seq = 0;
        const std::string text(reinterpret_cast<const char*>(lpData), dwLength);
        std::lock_guard<std::mutex> guard(m_CountMutex);
        if (std::sscanf(text.c_str(), "voice %u %u", &from, &seq) == 2 && dwLength == 160 &&
            SourceID.GetBuffer() == 55)
            m_Frames.insert(from * 100000 + seq);
        else
            ++m_nStrange;
    }
    void OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo& info) override
    {
        Log("uplink " + std::to_string(info.m_dwJitter) + " " + std::to_string(info.m_dwRecvedRate) +
            (CMmTestHost::Instance().OnHost() ? " host" : " off-host"));
    }
    size_t FramesFrom(unsigned aFrom)
    {
        std::lock_guard<std::mutex> guard(m_CountMutex);
        size_t n = 0;
        for (unsigned key : m_Frames)
            n += key / 100000 == aFrom ? 1 : 0;
        return n;
    }
    int Strange()
    {
        std::lock_guard<std::mutex> guard(m_CountMutex);
        return m_nStrange;
    }

private:
    std::mutex m_CountMutex;
    std::set<unsigned> m_Frames;
    int m_nStrange = 0;
};

class MmSplitVoiceQosTest : public CMmPeerTest
{
protected:
    void SetUp() override
    {
        StartPeers();
        m_Mcs.Command("bind 0");
        m_Mcs.Command("relay others");
        // Nobody reads a line per frame.
        m_Mcs.Command("quiet on");
        AnswerDirect();
    }

    // A voice flow filter a session, kept until the sessions are gone.
    IFilter* NewFilter(DWORD dwBandwidth)
    {
        m_Filters.emplace_back(new CQoSReferenceFilter(0, dwBandwidth, 0));
        return m_Filters.back().get();
    }
    std::vector<std::unique_ptr<CQoSReferenceFilter>> m_Filters;

    // Asks the fake KDT for the MCS; the clock is the caller's to walk.
    void StartJoin(IMmClientSession* pSess)
    {
        MmHost([&] { EXPECT_EQ(MmJoinWithTicket(pSess, m_Kdt.Port(), 4321), CM_OK); });
    }
    // A split voice session asking its KDT over plain HTTP, kept for the
    // end unless aKeep is false.
    IMmClientSession* CreateSplit(CMmMediaSink& aSink, bool aKeep = true)
    {
        IMmClientSession* pSess = nullptr;
        MmHost([&] {
            ASSERT_EQ(MMCreateClientSession(8, &aSink, pSess, TRUE), CM_OK);
            DWORD plain = 1;
            pSess->SetOpt(10, &plain);
        });
        if (pSess && aKeep)
            m_Sessions.push_back(pSess);
        return pSess;
    }
    // The server's view of the uplink (jitter 30, rate 5000), as a
    // "senddata" command.
    static std::string UplinkView()
    {
        return "senddata " + HexOf("\xd3" + std::string(1, '\0') + MmBe32(30) + MmBe16(25) + MmBe32(1000) +
                                   MmBe32(10) + MmBe32(5000));
    }
    static bool Bound(CMmMediaSink& aSink)
    {
        const DWORD sess = aSink.SessionId();
        return sess && aSink.Has("status " + std::to_string(sess) + " 55005");
    }

    // Declared after the base's members: they outlive the sessions, which
    // go in TearDown.
    CVoiceCountSink m_PlainSink;
    CVoiceCountSink m_SplitSink;
};

// Runs aFn on the split sessions' task thread and waits for it.
void OnTask(const std::function<void()>& aFn)
{
    ACmThread* pTask = CCmThreadManager::Instance()->GetThread(2000);
    ASSERT_NE(pTask, nullptr);
    pTask->GetEventQueue()->SendEvent(new CFnEvent([&] {
        aFn();
        return CM_OK;
    }));
}

TEST_F(MmSplitVoiceQosTest, SplitAndUnsplitSendVoiceWithQosForTenSeconds)
{
    CVoiceCountSink& plainSink = m_PlainSink;
    CVoiceCountSink& splitSink = m_SplitSink;
    IMmClientSession* pPlain = Create(8, plainSink);
    IMmClientSession* pSplit = CreateSplit(splitSink);
    ASSERT_NE(pSplit, nullptr);
    // Both join at once and the clock walks until both are bound.
    StartJoin(pPlain);
    StartJoin(pSplit);
    // The clock keeps to real time: the links' keep-alive timers wake on
    // real time and would find a clock run ahead silent too long.
    for (int i = 0; i < 600 && !(Bound(plainSink) && Bound(splitSink)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CCmTestClock::AdvanceMs(100);
    }
    ASSERT_TRUE(Bound(plainSink)) << plainSink.Dump();
    ASSERT_TRUE(Bound(splitSink)) << splitSink.Dump();

    // QoS for voice on both, at a rate the frames keep well below.
    MmQosControlPara para;
    para.m_dwFlowType = 1;
    para.m_dwPrimaryPriority = 10;
    para.m_dwTargetBandwidth = 512000;
    MmHost([&] {
        para.m_pFilterFunction = NewFilter(para.m_dwTargetBandwidth);
        EXPECT_EQ(pPlain->SetQosParam(para, CMmSID(plainSink.UserId())), CM_OK);
        para.m_pFilterFunction = NewFilter(para.m_dwTargetBandwidth);
        EXPECT_EQ(pSplit->SetQosParam(para, CMmSID(splitSink.UserId())), CM_OK);
        EXPECT_NE(MmImpl(pPlain)->GetDataTptByAppDataType(2)->GetMultipleDataTpt()->FindQosHandle(8), nullptr);
    });
    OnTask([&] {
        CMmClientSession* pImpl = static_cast<CMmSessionThreadProxy*>(pSplit)->GetActualSess_u();
        ASSERT_NE(pImpl, nullptr);
        EXPECT_NE(pImpl->GetDataTptByAppDataType(2)->GetMultipleDataTpt()->FindQosHandle(8), nullptr);
    });

    // A frame every 20 ms from each for 10 s, the test clock kept in step.
    auto frame = [](unsigned aFrom, unsigned aSeq) {
        std::string text = "voice " + std::to_string(aFrom) + " " + std::to_string(aSeq) + " ";
        text.resize(160, 'v');
        return text;
    };
    const auto start = std::chrono::steady_clock::now();
    unsigned sent = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        MmHost([&] {
            std::string a = frame(1, sent);
            std::string b = frame(2, sent);
            EXPECT_EQ(pPlain->SendData(CMmSID(55), 1, 1, 3, 9, 160, reinterpret_cast<BYTE*>(&a[0]), 0, 0), CM_OK);
            EXPECT_EQ(pSplit->SendData(CMmSID(55), 1, 1, 3, 9, 160, reinterpret_cast<BYTE*>(&b[0]), 0, 0), CM_OK);
        });
        ++sent;
        CCmTestClock::AdvanceMs(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(sent, 100u);

    // Each session hears every frame of the other, once, whole.
    EXPECT_TRUE(CmTestWaitUntil([&] {
        CCmTestClock::AdvanceMs(20);
        return plainSink.FramesFrom(2) == sent && splitSink.FramesFrom(1) == sent;
    }, 30000)) << plainSink.FramesFrom(2) << " and " << splitSink.FramesFrom(1) << " of " << sent;
    EXPECT_EQ(plainSink.FramesFrom(1), 0u);
    EXPECT_EQ(splitSink.FramesFrom(2), 0u);
    EXPECT_EQ(plainSink.Strange(), 0);
    EXPECT_EQ(splitSink.Strange(), 0);
    // The server's view of the uplink (the QoS services would slow down on
    // it, hence only now).
    m_Mcs.Command(UplinkView());
    ASSERT_TRUE(plainSink.WaitFor("uplink 30 5000 host")) << plainSink.Dump();
    ASSERT_TRUE(splitSink.WaitFor("uplink 30 5000 host")) << splitSink.Dump();
    EXPECT_FALSE(splitSink.Has("uplink 30 5000 off-host"));
}

} // namespace

namespace {

// A sink that counts what reaches it once the host's destroy has returned.
class CLateMediaSink : public CMmMediaSink
{
public:
    void OnReceiveData(CMmSID, MM_SESSION_FLOW_TYPE, MM_SEESION_PRIORITY_TYPE, WORD, DWORD, BYTE*) override
    {
        ++m_nData;
        Check();
    }
    void OnReceiveCommand(CMmSID, DWORD, BYTE*) override { Check(); }
    void OnSessionStatus(CMmSID SessionID, DWORD dwStatus) override
    {
        Check();
        CMmMediaSink::OnSessionStatus(SessionID, dwStatus);
    }
    void OnSessionLeave(CmResult, CmResult, CMmSID) override { Check(); }
    void OnUplinkNetFeedBack(const UpLinkNetFeedBackInfo&) override { Check(); }
    void Check()
    {
        if (m_bDestroyed.load())
            ++m_nLate;
    }
    std::atomic<bool> m_bDestroyed{false};
    std::atomic<int> m_nLate{0};
    std::atomic<int> m_nData{0};
};

// The peer echoes a burst of voice and sends notices on every link while
// the host destroys the split session: no sink call starts once the
// destroy has returned, and the sink goes right after it. A round takes
// some seconds (the split session's bind waits on its thread's timers):
// RVN_FLOOD_ROUNDS sets how many, 10 by default.
TEST_F(MmSplitVoiceQosTest, DestroyWhileThePeerFloodsMediaAndNotices)
{
    m_Mcs.Command("relay echo");
    const char* pRounds = std::getenv("RVN_FLOOD_ROUNDS");
    const int kRounds = pRounds ? std::atoi(pRounds) : 10;
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<CLateMediaSink> pSink(new CLateMediaSink);
        // Destroyed by the test itself.
        IMmClientSession* pSess = CreateSplit(*pSink, false);
        ASSERT_NE(pSess, nullptr);
        StartJoin(pSess);
        // A quick walk of the clock to the bind.
        for (int i = 0; i < 400 && !Bound(*pSink); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            CCmTestClock::AdvanceMs(500);
        }
        ASSERT_TRUE(Bound(*pSink)) << pSink->Dump();
        MmQosControlPara para;
        para.m_dwFlowType = 1;
        para.m_dwProcessFlag = 1; // sent at once
        para.m_dwTargetBandwidth = 10000000;
        para.m_pFilterFunction = NewFilter(para.m_dwTargetBandwidth);
        std::string frame(160, 'f');
        MmHost([&] {
            EXPECT_EQ(pSess->SetQosParam(para, CMmSID(pSink->UserId())), CM_OK);
            for (int i = 0; i < 200; ++i)
                pSess->SendData(CMmSID(55), 1, 1, 3, 9, 160, reinterpret_cast<BYTE*>(&frame[0]), 0, 0);
        });
        // The server's uplink view and a command, on every link: notices.
        m_Mcs.Command(UplinkView());
        m_Mcs.Command("send " + HexOf("\x4c\x02" + MmBe32(7) + MmBe32(77) + MmBe16(0) + MmBe16(3) + "cmd" +
                                      MmBe32(pSink->SessionId())));
        // The echoes are on their way: destroy after a number of them that
        // varies with the round.
        const int seen = round % 5 * 20;
        CmTestWaitUntil([&] { return pSink->m_nData.load() >= seen; }, 5000);
        MmHost([&] {
            for (int i = 0; i < 50; ++i)
                pSess->SendData(CMmSID(55), 1, 1, 3, 9, 160, reinterpret_cast<BYTE*>(&frame[0]), 0, 0);
            EXPECT_EQ(MMDestroyClientSession(8, pSess), CM_OK);
            pSink->m_bDestroyed = true;
        });
        CMmTestHost::Instance().Drain();
        MmFlushNetwork();
        ASSERT_EQ(pSink->m_nLate.load(), 0) << "round " << round;
    }
}

} // namespace
