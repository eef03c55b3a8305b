// The analogue gain module over a report sink with a volume control of its
// own: where the control starts, the clamped target, following a user's
// change, switching off, and the module's thread applying volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/aqe/AnalogAGCDecide.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "audio/engine/TrvAudioEngine.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "toolkit/CmThreadManager.h"
#include "toolkit/tests/CmTraceTestPeer.h"

namespace {

using namespace aqemod;

// A 10 ms 16 kHz float block as the microphone path delivers it here.
BlockPtr MicBlock(float amplitude, BOOL saturated = 0, BOOL zero = 0)
{
    std::vector<float> v(160);
    for (int i = 0; i < 160; i++)
        v[i] = amplitude * (float)std::sin(2 * M_PI * 500.0 * i / 16000.0);
    BlockPtr b = BlockFloat(16000, v);
    b->GetProperty()->dwEnerge = -20.0f;
    b->GetProperty()->bSaturated = saturated;
    b->GetProperty()->bZero = zero;
    return b;
}

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

class AnalogAgcModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { CCmThreadManager::CleanupOnlyOne(); }
    void TearDown() override { CCmThreadManager::CleanupOnlyOne(); }

    // A started module over the collector, linked to a recorder.
    CAnalogAGCDecide* Make(Held<CAnalogAGCDecide>& m)
    {
        m->InitPara();
        EXPECT_EQ(m->SetInfoCollect(&m_collector), 0);
        m->SetModuleInfoShared(&m_shared);
        m->Connect(m_next.Get());
        m->Start();
        return m.Get();
    }

    // One quiet block, and the adjustment it queues applied and read back:
    // the device is then at full volume.
    void StartAtFullVolume(CAnalogAGCDecide* m)
    {
        ASSERT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
        ASSERT_TRUE(WaitFor([&] {
            return !m->IsAdjustPending() && m->GetAppliedVolume() == 65535u && m->GetReadVolume() == 65535u;
        }));
    }

    CFakeCollector m_collector;
    ModuleInfoShared m_shared{8, 65535};
    Held<CRecordingModule> m_next;
};

// The control starts at full volume: the first block reads the device at
// 30000 and sets the target to the full-scale start value, and the device
// is set to it.
TEST_F(AnalogAgcModuleTest, ADeviceAtThirtyThousandGoesToFullVolume)
{
    {
        Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
        ASSERT_TRUE(m->HasThread());
        Make(m);
        BlockPtr b = MicBlock(1000);
        ASSERT_EQ(m->OnInputData(b.Get(), 10), 0);
        EXPECT_EQ(m->GetTargetVolume(), 65535u);
        ASSERT_EQ(m_next->Count(), 1u);
        EXPECT_EQ(m_next->m_blocks[0].Get(), b.Get());
        EXPECT_TRUE(WaitFor([&] { return m_collector.m_volume == 65535u; }));
        EXPECT_TRUE(WaitFor([&] { return __atomic_load_n(&m_shared.uMicVolume, __ATOMIC_RELAXED) == 65535u; }));
    }
    EXPECT_EQ(m_collector.m_volume, 65535u);
    EXPECT_EQ(m_collector.m_adjusts, 1);
}

TEST_F(AnalogAgcModuleTest, DestructionRunsTheQueuedAdjustment)
{
    m_collector.m_volume = 20000;
    {
        Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
        Make(m);
        ASSERT_EQ(m->OnInputData(MicBlock(1000).Get(), 10), 0);
        // The device reads 20000 against the full-scale target: an
        // adjustment is queued, and the module goes right away.
    }
    EXPECT_EQ(m_collector.m_adjusts, 1);
    EXPECT_EQ(m_collector.m_volume, 65535u);
}

// A collector whose first volume setting waits until the test opens it:
// the module's thread stays in its first adjustment meanwhile.
class CGatedCollector : public CFakeCollector
{
public:
    int AdjustMicVolume(DWORD volume) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_stage = std::max(m_stage, 1);
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_stage == 2; });
        }
        return CFakeCollector::AdjustMicVolume(volume);
    }
    bool WaitInAdjust() { return WaitStage(1); }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stage = 2;
        m_changed.notify_all();
    }

private:
    bool WaitStage(int stage)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_stage >= stage; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_stage = 0;  // 1 once an adjustment waits, 2 when opened
};

// Every block whose target disagrees with the device posts an adjustment of
// its own, also while an earlier one is still running; each reads the device
// back after it has run.
TEST_F(AnalogAgcModuleTest, EveryDisagreeingBlockPostsItsOwnAdjustment)
{
    CGatedCollector gated;
    gated.m_volume = 20000;
    {
        Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
        m->InitPara();
        ASSERT_EQ(m->SetInfoCollect(&gated), 0);
        m->Connect(m_next.Get());
        m->Start();
        ASSERT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
        const bool inAdjust = gated.WaitInAdjust();
        // The device still reads 20000 against an applied 65535.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
        gated.Open();
        ASSERT_TRUE(inAdjust);
        EXPECT_TRUE(WaitFor([&] { return !m->IsAdjustPending(); }));
        EXPECT_EQ(m_next->Count(), 5u);
    }
    // One read by the first block, one by each of the five adjustments.
    EXPECT_EQ(gated.m_reads, 6);
    EXPECT_EQ(gated.m_adjusts, 2);
}

TEST_F(AnalogAgcModuleTest, StatusZeroPassesBlocksAndPostsNothing)
{
    {
        Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
        Make(m);
        int32_t off = 0;
        m->SetPara(STATUS, &off);
        BlockPtr b = BlockFloat(48000, std::vector<float>(480, 3.0f));
        for (int i = 0; i < 40; i++)
            ASSERT_EQ(m->OnInputData(b.Get(), 10), 0);
        EXPECT_EQ(m_next->m_blocks[0].Get(), b.Get());
        EXPECT_EQ(b->GetWaveFormat()->nSamplesPerSec, 48000u);
    }
    EXPECT_EQ(m_collector.m_adjusts, 0);
    EXPECT_EQ(m_collector.m_reads, 0);
}

TEST_F(AnalogAgcModuleTest, TargetIsClampedToItsRange)
{
    Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
    Make(m);
    // The user turns the device down to 1000 once the start at full volume
    // is applied; the 30th block reads it and the target is clamped.
    ASSERT_NO_FATAL_FAILURE(StartAtFullVolume(m.Get()));
    m_collector.m_volume = 1000;
    for (int i = 2; i <= 30; i++)
        ASSERT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
    EXPECT_EQ(m->GetTargetVolume(), 3276u);

    // Quiet speech at 65530 starts an increase phase; its steps of 5 pass
    // full scale and are clamped.
    Held<CAnalogAGCDecide> m2(PRE_PROC_AFTER_AEC);
    CFakeCollector loud;
    loud.m_volume = 65530;
    m2->SetInfoCollect(&loud);
    m2->Connect(m_next.Get());
    m2->Start();
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(m2->OnInputData(MicBlock(5000).Get(), 10), 0);
    EXPECT_EQ(m2->GetTargetVolume(), 65535u);
}

// A block holding fewer samples than its length asks for is not measured:
// saturated 5 ms blocks offered as 10 ms take no step, whole ones step the
// volume down.
TEST_F(AnalogAgcModuleTest, ABlockShorterThanItsLengthTakesNoStep)
{
    const struct {
        const char* name;
        int samples;
        bool steps;
    } kCases[] = {{"5 ms as 10 ms", 80, false}, {"10 ms", 160, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
        Make(m);
        // The start at full volume applied first.
        ASSERT_NO_FATAL_FAILURE(StartAtFullVolume(m.Get()));
        for (int i = 0; i < 10; i++) {
            BlockPtr b = BlockFloat(16000, std::vector<float>(c.samples, 32000.0f));
            b->GetProperty()->dwEnerge = -20.0f;
            b->GetProperty()->bSaturated = 1;
            m->OnInputData(b.Get(), 10);
        }
        if (c.steps)
            EXPECT_LT(m->GetTargetVolume(), 65535u);
        else
            EXPECT_EQ(m->GetTargetVolume(), 65535u);
    }
}

TEST_F(AnalogAgcModuleTest, AUsersChangeIsSeenWithinThirtyBlocks)
{
    Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
    Make(m);
    // Quiet frames that are not speech: the algorithm asks for nothing. The
    // adjustment of the first block must be over (its read-back done) before
    // the user changes the volume.
    ASSERT_NO_FATAL_FAILURE(StartAtFullVolume(m.Get()));
    m_collector.m_volume = 20000;
    for (int i = 2; i <= 29; i++)
        ASSERT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
    EXPECT_EQ(m->GetTargetVolume(), 65535u);
    ASSERT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
    EXPECT_EQ(m->GetTargetVolume(), 20000u);
    // The device keeps the user's volume: the module does not set it back.
    ASSERT_TRUE(WaitFor([&] { return !m->IsAdjustPending(); }));
    for (int i = 31; i <= 35; i++)
        ASSERT_EQ(m->OnInputData(MicBlock(10).Get(), 10), 0);
    ASSERT_TRUE(WaitFor([&] { return !m->IsAdjustPending(); }));
    EXPECT_EQ(m_collector.m_volume, 20000u);
}

// A device that quantises volumes keeps the block thread and the module's
// thread busy with each other.
TEST_F(AnalogAgcModuleTest, BlockThreadAndModuleThreadRunTogether)
{
    m_collector.m_step = 7;
    m_collector.m_volume = 3000;
    Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
    Make(m);
    for (int i = 0; i < 400; i++) {
        BlockPtr b = MicBlock(i % 50 < 25 ? 0.0f : 5000.0f, 0, i % 50 < 25);
        ASSERT_EQ(m->OnInputData(b.Get(), 10), 0);
        const DWORD target = m->GetTargetVolume();
        ASSERT_TRUE(target >= 3276u && target <= 65535u) << target;
    }
    // The module's thread adjusts in its own time; on a loaded machine it
    // may not have run yet when the blocks are through.
    EXPECT_TRUE(WaitFor([&] { return m_collector.m_adjusts > 0; }));
}

TEST_F(AnalogAgcModuleTest, RefusalsAndParameters)
{
    Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
    EXPECT_EQ(m->OnInputData(MicBlock(1).Get(), 10), 20001);  // stopped
    EXPECT_EQ(m->OnInputData(MicBlock(1).Get(), 15), 20003);
    EXPECT_EQ(m->OnInputData(Block16(16000, std::vector<int16_t>(160)).Get(), 10), 20004);
    EXPECT_EQ(m->OnInputData(nullptr, 10), 20002);
    int32_t v = 5;
    EXPECT_EQ(m->SetPara(ANA_AGC_REV_VAL, &v), 0);
    void* p = nullptr;
    ASSERT_EQ(m->GetPara(ANA_AGC_REV_VAL, p), 0);
    EXPECT_EQ(*static_cast<int32_t*>(p), 5);
    EXPECT_EQ(m->SetPara(SNR, &v), 20001);
    EXPECT_EQ(m->SetPara(LEVEL, &v), 20001);
    EXPECT_EQ(m->SetPara(STATUS, nullptr), 20002);
    EXPECT_EQ(m->InitPara(), 0);
    EXPECT_EQ(*static_cast<int32_t*>(p), 0);
    // Without a collector nothing is read or applied.
    m->Start();
    EXPECT_EQ(m->OnInputData(MicBlock(1000).Get(), 10), 20001);  // no next module
    EXPECT_EQ(m->GetReadVolume(), 65535u);
}

// A module's life, from construction through a first block, a parameter and
// its record's report to destruction: with the engine's trace gate closed only
// the thread's creation and the two lines around its end are written; open,
// every line comes, each with its level, ending in the writer's address.
TEST_F(AnalogAgcModuleTest, OnlyTheThreadLinesIgnoreAClosedTraceGate)
{
    CCmT120TraceTestPeer::Reopen();
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    using Line = std::pair<const char*, const char*>;  // entry, start of the text
    const std::vector<Line> kUngated = {
        {"INFO", "CAnalogAGCDecide::CreateAAGCthread(), Create for AAGC, m_pThread = "},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread, m_pThread:"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread,end  rv:"},
    };
    const std::vector<Line> kAll = {
        {"INFO", "[AQE AAGC:] CAnaAGC_Para::SetOpt,   type 1"},
        {"ERROR", "[AE AQE AAGC], CAnalogAGCDecide::CAnalogAGCDecide, call UpdateSystemVolume return getvolumeresult:"},
        {"INFO", "CAnalogAGCDecide::CreateAAGCthread, begin m_pThread:"},
        {"INFO", "CAnalogAGCDecide::CreateAAGCthread,  get main thread, pMain:"},
        {"INFO", "CAnalogAGCDecide::CreateAAGCthread(), Create for AAGC, m_pThread = "},
        {"INFO", "CAnalogAGCDecide::CreateAAGCthread, end m_pThread:"},
        {"INFO", "[AE AQE AAGC] CAnalogAGCDecide::CAnalogAGCDecide, CreateAAGCthread for update AGC status"},
        {"INFO", "[AE AQE AAGC], CAnalogAGCDecide::DoAnalogAGC, call UpdateSystemVolume return getvolumeresult:0"},
        {"INFO", "[AQE AAGC:] CAnaAGC_Para::SetOpt, before is   0, after is  m_AnaAGCRevVal:7"},
        {"INFO", "AQE:  ParaTrace: CAnaAGC_Para: m_status=1 m_place=3 m_sampRate=16000 m_AnaAGCRevVal=7"},
        {"INFO", "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, begin"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread, m_pThread:"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread, call SendEvent, before rv:0"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread, call SendEvent,  end rv:0"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread, call stop, rv:0"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread, call Join, rv:0"},
        {"INFO", "CAnalogAGCDecide::DestroyAAGCThread,end  rv:0"},
        {"INFO", "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, DestroyAAGCThread"},
        {"INFO", "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, Before Delete m_pAnalogAGC !"},
        {"INFO", "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide, After Delete m_pAnalogAGC !"},
        {"INFO", "[AE AQE AAGC] CAnalogAGCDecide::~CAnalogAGCDecide,  end "},
    };
    for (int level : {-1, 0}) {
        SCOPED_TRACE(level);
        SetAudioEngineTraceLevel(level);
        trace.Clear();
        {
            Held<CAnalogAGCDecide> m(PRE_PROC_AFTER_AEC);
            StartAtFullVolume(Make(m));
            int32_t v = 7;
            EXPECT_EQ(m->SetPara(ANA_AGC_REV_VAL, &v), 0);
            EXPECT_EQ(m->ParaTrace(), 0);
        }
        SetAudioEngineTraceLevel(0);
        const std::vector<Line>& expected = level < 0 ? kUngated : kAll;
        std::vector<TrvTraceRecord> seen;
        for (const TrvTraceRecord& r : trace.Records()) {
            if (std::string(r.text).find("AGC") != std::string::npos)
                seen.push_back(r);
        }
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); i++) {
            const std::string text = seen[i].text;
            EXPECT_EQ(text.rfind(expected[i].second, 0), 0u) << text;
            EXPECT_STREQ(seen[i].entry, expected[i].first) << text;
            EXPECT_NE(text.find(" this=0x"), std::string::npos) << text;
        }
    }
}

}  // namespace
