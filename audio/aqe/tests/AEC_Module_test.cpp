// The echo-canceller module and the data-preparation module: far-end blocks
// from the buffer or silent ones, forwarding, switches and refusals, delay
// refresh from the playback object's status, echo removed through the
// module, and the pairing rules of the data preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/aqe/AEC_Module.h"
#include "audio/aqe/Buffer_Module.h"
#include "audio/aqe/PrepareAECData.h"
#include "audio/aqe/tests/AqeModuleTestTools.h"
#include "audio/engine/TrvAeDeviceStatus.h"
#include "testing/CmAllocationCounter.h"

namespace {

using namespace aqemod;

// A speaker-side float block of ms milliseconds of a tone.
BlockPtr FarTone(int ms, int first, float amp = 8000.0f, BOOL capture = 0)
{
    std::vector<float> s(16 * ms);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * std::sin(0.3f * (first + int(i))) + 0.5f * amp * std::sin(0.071f * (first + int(i)));
    BlockPtr b = BlockFloat(16000, s);
    b->GetProperty()->bIsCapture = capture;
    b->GetProperty()->dwEnerge = -1000;
    b->GetProperty()->bVAD = 1;
    return b;
}

BlockPtr MicBlock(const std::vector<float>& s)
{
    BlockPtr b = BlockFloat(16000, s);
    b->GetProperty()->bIsCapture = 1;
    return b;
}

class CFakePlayStatus : public ITrvAeAudioPlayStatus
{
public:
    long GetPlaybackDelay(long& lDelay) override
    {
        lDelay = m_delay;
        return m_result;
    }
    long GetPlaybackStatus(CAPTUREPLAYBACKSTATUS& status) override
    {
        status = TRVStarted;
        return 0;
    }
    long m_delay = 42;
    long m_result = 0;
};

// Records the pairs handed to its two-block entry.
class CPairSink : public CBaseModule
{
public:
    AeResult OnInputData(CTrvAeMediaBlock* net, int netLen, CTrvAeMediaBlock* mic, int micLen) override
    {
        m_net.push_back(net);
        m_mic.push_back(mic);
        m_netZero.push_back(net && net->GetProperty()->bZero == 1);
        m_lens.push_back(netLen + 1000 * micLen);
        return 0;
    }
    using CBaseModule::OnInputData;
    std::vector<BlockPtr> m_net, m_mic;
    std::vector<bool> m_netZero;
    std::vector<int> m_lens;
};

class AecModuleTest : public ::testing::Test
{
protected:
    AecModuleTest()
    {
        m_far->Start();
        m_aec->Start();
        m_next->Start();
        m_aec->ConnectSingleBuffer(m_far.Get());
        m_aec->Connect(m_next.Get());
    }
    ~AecModuleTest() override
    {
        m_aec->Stop();
        m_aec->UnConnect(m_next.Get());
        m_aec->UnConnectSingleBuffer(m_far.Get());
    }
    Held<CBuffer_Module> m_far{POST_PROC_BEFORE_AEC};
    Held<CAEC_Module> m_aec{IN_AEC};
    Held<CRecordingModule> m_next;
};

} // namespace

TEST_F(AecModuleTest, EmptyFarEndBufferGivesASilentFarEnd)
{
    const std::vector<float> speech(160, 300.0f);
    ASSERT_EQ(0, m_aec->OnInputData(MicBlock(speech).Get(), 10));
    ASSERT_EQ(1u, m_next->Count());
    EXPECT_EQ(10, m_next->m_lens[0]);
    EXPECT_EQ(640u, m_next->m_bytes[0].size());
    // A silent far-end block is 10 ms of float zeros marked as such.
    BlockPtr zero = m_aec->CreateZeroMediaBLock(AE_SAMPLE_RATE_16K, 10, 0);
    ASSERT_TRUE(zero.Get());
    EXPECT_EQ(640u, zero->GetLeftLength());
    EXPECT_EQ(1, zero->GetProperty()->bZero);
    EXPECT_EQ(-10000.0f, zero->GetProperty()->dwEnerge);
    EXPECT_EQ(nullptr, m_aec->CreateZeroMediaBLock(AE_SAMPLE_RATE_16K, 15, 0).Get());
}

TEST_F(AecModuleTest, FullBufferGivesOneBlockPerMicrophoneBlock)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(0, m_far->OnInputData(FarTone(10, 160 * i).Get(), 10));
    ASSERT_EQ(50, m_far->GetBufferLen());
    ASSERT_EQ(0, m_aec->OnInputData(MicBlock(std::vector<float>(160, 0.0f)).Get(), 10));
    EXPECT_EQ(40, m_far->GetBufferLen());
    EXPECT_EQ(1u, m_next->Count());
}

// The canceller takes the DC out of its inputs where they stand. Blocks the
// module is handed may still be held by others: a far-end block the buffer
// hands out whole is the speaker path's own, which copies it for the
// loudspeaker only after the buffer took it, and the microphone block is the
// one the module before holds. Their samples stay as they came.
TEST_F(AecModuleTest, BlocksOthersHoldKeepTheirSamples)
{
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        std::vector<float> farSamples(160), micSamples(160);
        for (int i = 0; i < 160; ++i) {
            farSamples[i] = 3000.0f + 8000.0f * std::sin(0.3f * float(160 * k + i));
            micSamples[i] = 2000.0f + 500.0f * std::sin(0.11f * float(160 * k + i));
        }
        BlockPtr far = BlockFloat(16000, farSamples);
        far->GetProperty()->dwEnerge = -1000;
        far->GetProperty()->bVAD = 1;
        BlockPtr mic = MicBlock(micSamples);
        const float* farAt = reinterpret_cast<const float*>(far->GetReadPtr());
        const float* micAt = reinterpret_cast<const float*>(mic->GetReadPtr());
        ASSERT_EQ(0, m_far->OnInputData(far.Get(), 10));
        ASSERT_EQ(0, m_aec->OnInputData(mic.Get(), 10));
        ASSERT_EQ(size_t(k + 1), m_next->Count());
        EXPECT_EQ(0u, mic->GetLeftLength()) << "the microphone block was taken in";
        EXPECT_EQ(farSamples, std::vector<float>(farAt, farAt + 160));
        EXPECT_EQ(micSamples, std::vector<float>(micAt, micAt + 160));
    }
    EXPECT_EQ(0, m_far->GetBufferLen());
}

TEST_F(AecModuleTest, SwitchesAndRefusals)
{
    const std::vector<float> s(160, 123.0f);
    // A block that is not from the microphone is ignored.
    BlockPtr notMic = MicBlock(s);
    notMic->GetProperty()->bIsCapture = 0;
    EXPECT_EQ(0, m_aec->OnInputData(notMic.Get(), 10));
    EXPECT_EQ(0u, m_next->Count());
    // Off: the microphone block goes on as it is.
    int32_t off = 0;
    ASSERT_EQ(0, m_aec->SetPara(STATUS, &off));
    BlockPtr mic = MicBlock(s);
    EXPECT_EQ(0, m_aec->OnInputData(mic.Get(), 10));
    ASSERT_EQ(1u, m_next->Count());
    EXPECT_EQ(mic.Get(), m_next->m_blocks[0].Get());
    // A working rate above 48000 Hz: refused, nothing forwarded.
    int32_t on = 1, rate = 96000;
    m_aec->SetPara(STATUS, &on);
    m_aec->SetPara(SAMPLERATE, &rate);
    BlockPtr far = FarTone(10, 0);
    EXPECT_EQ(20001, m_aec->OnInputData(far.Get(), 10, MicBlock(s).Get(), 10));
    EXPECT_EQ(1u, m_next->Count());
    m_aec->InitPara();
    // Durations outside the rules and foreign sample types.
    EXPECT_EQ(20003, m_aec->OnInputData(far.Get(), 15, MicBlock(s).Get(), 10));
    EXPECT_EQ(20003, m_aec->OnInputData(far.Get(), 10, MicBlock(s).Get(), 0));
    BlockPtr shorts = Block16(16000, std::vector<int16_t>(160, 1));
    shorts->GetProperty()->bIsCapture = 1;
    EXPECT_EQ(20004, m_aec->OnInputData(shorts.Get(), 10));
    EXPECT_EQ(20002, m_aec->OnInputData(nullptr, 10));
    // Stopped: nothing goes on; the microphone entry still answers 0.
    m_aec->Stop();
    EXPECT_EQ(20001, m_aec->OnInputData(far.Get(), 10, MicBlock(s).Get(), 10));
    EXPECT_EQ(0, m_aec->OnInputData(MicBlock(s).Get(), 10));
    EXPECT_EQ(1u, m_next->Count());
}

TEST_F(AecModuleTest, RatesWithoutCancellerSettingsRunAt16kHz)
{
    // 8000 Hz is asked for: the canceller still runs at 16000 Hz and the
    // microphone comes through (after the filter bank's 22 ms).
    int32_t rate = 8000;
    ASSERT_EQ(0, m_aec->SetPara(SAMPLERATE, &rate));
    EXPECT_EQ(AE_SAMPLE_RATE_16K, m_aec->GetSupportSampRate());
    rate = 48000;
    m_aec->SetPara(SAMPLERATE, &rate);
    EXPECT_EQ(AE_SAMPLE_RATE_48K, m_aec->GetSupportSampRate());
    rate = 8000;
    m_aec->SetPara(SAMPLERATE, &rate);
    double level = 0;
    for (int b = 0; b < 10; ++b) {
        std::vector<float> tone(160);
        for (int i = 0; i < 160; ++i)
            tone[i] = 3000.0f * std::sin(0.4f * (160 * b + i));
        ASSERT_EQ(0, m_aec->OnInputData(MicBlock(tone).Get(), 10));
        const BlockPtr& out = m_next->m_blocks.back();
        EXPECT_EQ(16000u, out->GetWaveFormat()->nSamplesPerSec);
        if (b >= 5)
            for (float x : Floats(out.Get()))
                level += double(x) * x / 800;
    }
    EXPECT_GT(std::sqrt(level), 1000.0);
}

// A microphone block the canceller refuses goes nowhere: passed on
// uncancelled it would carry the far end's echo.
TEST_F(AecModuleTest, ShortMicrophoneBlockIsNotForwarded)
{
    const std::vector<float> half(80, 77.0f); // 5 ms handed over as 10 ms
    BlockPtr mic = MicBlock(half);
    EXPECT_EQ(20055, m_aec->DoAECProcess(FarTone(10, 0).Get(), 10, mic.Get(), 10,
                                         BlockFloat(16000, {}).Get()));
    EXPECT_EQ(20001, m_aec->OnInputData(FarTone(10, 0).Get(), 10, mic.Get(), 10));
    EXPECT_EQ(0u, m_next->Count());
    EXPECT_EQ(320u, mic->GetLeftLength()); // read pointer untouched
}

// A far-end block shorter than its stated length is refused before the
// canceller sees either block: the next good pair comes out as it does from
// a module that never had the short one.
TEST_F(AecModuleTest, AShortFarEndBlockNeverReachesTheCanceller)
{
    std::vector<float> speech(160);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = 3000.0f * std::sin(0.13f * float(i));
    BlockPtr mic = MicBlock(speech), result = BlockFloat(16000, {});
    EXPECT_EQ(20055, m_aec->DoAECProcess(FarTone(5, 0).Get(), 10, mic.Get(), 10, result.Get()));
    EXPECT_EQ(640u, mic->GetLeftLength());
    EXPECT_EQ(0u, result->GetLeftLength());
    Held<CAEC_Module> fresh{IN_AEC};
    std::vector<std::vector<float>> outs;
    for (CAEC_Module* aec : {m_aec.Get(), fresh.Get()}) {
        BlockPtr res = BlockFloat(16000, {});
        ASSERT_EQ(0, aec->DoAECProcess(FarTone(10, 0).Get(), 10, MicBlock(speech).Get(), 10, res.Get()));
        outs.push_back(Floats(res.Get()));
    }
    EXPECT_EQ(outs[0], outs[1]);
}

// A 20 ms far-end block in the buffer serves two 10 ms microphone blocks, its
// first half with the first and its second half with the second.
TEST(AecModuleFarEnd, TwoMicrophoneBlocksTakeSuccessiveHalvesOfOneFarEndBlock)
{
    Held<CBuffer_Module> far{POST_PROC_BEFORE_AEC};
    Held<CAEC_Module> aec{IN_AEC};
    Held<CRecordingModule> farOut, micOut;
    far->Start();
    aec->Start();
    aec->ConnectSingleBuffer(far.Get());
    ASSERT_EQ(0, aec->Connect(farOut.Get(), micOut.Get()));
    BlockPtr farBlock = FarTone(20, 0);
    const std::vector<float> farSamples = Floats(farBlock.Get());
    ASSERT_EQ(0, far->OnInputData(farBlock.Get(), 20));
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(0, aec->OnInputData(MicBlock(std::vector<float>(160, 10.0f)).Get(), 10));
    ASSERT_EQ(2u, farOut->Count());
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(640u, farOut->m_bytes[k].size());
        std::vector<float> got(160);
        std::memcpy(got.data(), farOut->m_bytes[k].data(), 640);
        EXPECT_EQ(std::vector<float>(farSamples.begin() + 160 * k, farSamples.begin() + 160 * (k + 1)), got);
    }
    EXPECT_EQ(2u, micOut->Count());
    aec->Stop();
    aec->UnConnect(farOut.Get(), micOut.Get());
    aec->UnConnectSingleBuffer(far.Get());
}

// The canceller's scratch is made with the first block: without memory for
// it that block fails without throwing, and the next one, with memory, is
// cancelled.
TEST(AecModuleMemory, FirstBlockWithoutMemoryFailsAndTheNextIsProcessed)
{
    const std::vector<float> speech(160, 300.0f);
    for (int64_t k : {0, 1}) {
        SCOPED_TRACE(k);
        Held<CAEC_Module> aec{IN_AEC};
        BlockPtr far = FarTone(10, 0), mic = MicBlock(speech), result = BlockFloat(16000, {});
        AeResult r = 0;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(
            k, [&] { r = aec->DoAECProcess(far.Get(), 10, mic.Get(), 10, result.Get()); });
        ASSERT_FALSE(run.bThrown);
        EXPECT_TRUE(run.bFailed);
        EXPECT_EQ(20055, r);
        BlockPtr far2 = FarTone(10, 160), mic2 = MicBlock(speech), result2 = BlockFloat(16000, {});
        EXPECT_EQ(0, aec->DoAECProcess(far2.Get(), 10, mic2.Get(), 10, result2.Get()));
        EXPECT_EQ(0u, mic2->GetLeftLength()) << "the block was taken in";
    }
}

// Keeps the last block that reached it without allocating, so that a test
// that fails allocations does not fail in it.
class CLastBlockModule : public CBaseModule
{
public:
    AeResult OnInputData(CTrvAeMediaBlock* pDataBlock, int) override
    {
        m_len = std::min<size_t>(pDataBlock->GetLeftLength(), sizeof(m_last));
        std::memcpy(m_last, pDataBlock->GetReadPtr(), m_len);
        ++m_count;
        return 0;
    }
    using CBaseModule::OnInputData;
    std::vector<BYTE> Last() const { return std::vector<BYTE>(m_last, m_last + m_len); }
    BYTE m_last[12000];
    size_t m_len = 0;
    int m_count = 0;
};

// An 8000 Hz microphone block whose read position is off a sample boundary
// needs aligned copies on its way to the canceller's 16000 Hz. When one
// allocation on that way fails the block goes nowhere and the canceller never
// sees it: the next pair comes out as from a module that never had it. The
// microphone holds one level, so the resampler's history is the same either
// way.
TEST(AecModuleMemory, MicrophoneBlockLeftUnwrittenByTheResamplerNeverReachesTheCanceller)
{
    auto mic8k = [](DWORD offset) {
        BlockPtr b(new CTrvAeMediaBlock(12000));
        SetFormat(b.Get(), 8000, AE_FLOAT_32_TYPE);
        b->AdvanceWritePtr(offset);
        b->AdvanceReadPtr(offset);
        const std::vector<float> level(80, 1500.0f);
        std::memcpy(b->GetWritePtr(), level.data(), 320);
        b->AdvanceWritePtr(320);
        b->GetProperty()->bIsCapture = 1;
        return b;
    };
    int64_t refusals = 0;
    for (int64_t k = 0;; ++k) {
        SCOPED_TRACE(k);
        Held<CAEC_Module> hit{IN_AEC}, spared{IN_AEC};
        Held<CLastBlockModule> hitNext, sparedNext;
        const std::pair<CAEC_Module*, CLastBlockModule*> chains[] = {{hit.Get(), hitNext.Get()},
                                                                     {spared.Get(), sparedNext.Get()}};
        for (const auto& chain : chains) {
            chain.first->Start();
            chain.second->Start();
            chain.first->Connect(chain.second);
            for (int b = 0; b < 2; ++b)
                ASSERT_EQ(0, chain.first->OnInputData(FarTone(10, 160 * b).Get(), 10, mic8k(0).Get(), 10));
        }
        BlockPtr far = FarTone(10, 320), mic = mic8k(1);
        // One allocation fails: those after it, a trace line's among them,
        // find memory again.
        CmFailOneAllocationAfter(k);
        const AeResult r = hit->OnInputData(far.Get(), 10, mic.Get(), 10);
        const bool bFailed = CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        if (!bFailed) {
            EXPECT_EQ(0, r);
            break;
        }
        if (r != 0) {
            ++refusals;
            EXPECT_EQ(2, hitNext->m_count) << "a failed block went on";
            for (const auto& chain : chains)
                ASSERT_EQ(0, chain.first->OnInputData(FarTone(10, 480).Get(), 10, mic8k(0).Get(), 10));
            EXPECT_EQ(hitNext->Last(), sparedNext->Last());
        }
        for (const auto& chain : chains) {
            chain.first->Stop();
            chain.first->UnConnect(chain.second);
        }
    }
    EXPECT_GT(refusals, 0);
}

TEST_F(AecModuleTest, SpeakerDelayEveryTenthBlockAndStatusHolding)
{
    CFakePlayStatus play, other;
    ASSERT_EQ(0, m_aec->SetPlaybackStatus(&play));
    EXPECT_EQ(20001, m_aec->SetPlaybackStatus(&other));
    EXPECT_EQ(20001, m_aec->RmvPlaybackStatus(&other));
    const std::vector<float> s(160, 10.0f);
    for (int i = 0; i < 9; ++i)
        m_aec->OnInputData(MicBlock(s).Get(), 10);
    void* p = nullptr;
    m_aec->GetPara(SPKDELAY, p);
    ASSERT_TRUE(p);
    EXPECT_EQ(0, *static_cast<int32_t*>(p));
    m_aec->OnInputData(MicBlock(s).Get(), 10);
    EXPECT_EQ(42, *static_cast<int32_t*>(p));
    // No microphone buffer is linked: the microphone delay keeps its value.
    m_aec->GetPara(MICDELAY, p);
    EXPECT_EQ(0, *static_cast<int32_t*>(p));
    EXPECT_EQ(0, m_aec->RmvPlaybackStatus(&play));
    EXPECT_EQ(0, m_aec->RmvPlaybackStatus(&play));
    long d = 1;
    EXPECT_EQ(20001, m_aec->GetPlaybackEngineDelay(d));
    EXPECT_EQ(0, d);
    // Unknown keys.
    int32_t v = 1;
    EXPECT_EQ(20001, m_aec->SetPara(NOISE_LEVEL, &v));
    EXPECT_EQ(20002, m_aec->SetPara(MICDELAY, nullptr));
}

TEST_F(AecModuleTest, WithoutFarEndDataTheMicrophoneGoesOnAsItCame)
{
    // The two-block entry given no far-end block: nothing to cancel, and
    // the result block holds the microphone's samples, not whatever its
    // buffer held before.
    std::vector<float> speech(160);
    for (size_t i = 0; i < speech.size(); ++i)
        speech[i] = 4000.0f * std::sin(0.2f * float(i));
    BlockPtr mic = MicBlock(speech);
    BlockPtr result = BlockFloat(16000, {});
    std::vector<float> stale(160, -1234.0f);
    std::memcpy(result->GetWritePtr(), stale.data(), stale.size() * sizeof(float));
    ASSERT_EQ(0, m_aec->DoAECProcess(nullptr, 0, mic.Get(), 10, result.Get()));
    EXPECT_EQ(speech, Floats(result.Get()));
    EXPECT_EQ(0u, mic->GetLeftLength());

    ASSERT_EQ(0, m_aec->OnInputData(nullptr, 0, MicBlock(speech).Get(), 10));
    ASSERT_EQ(1u, m_next->Count());
    EXPECT_EQ(speech, Floats(m_next->m_blocks[0].Get()));
}

TEST_F(AecModuleTest, EchoIsRemovedOnTheWay)
{
    // The microphone hears the speaker 20 ms late at half level.
    const int blocks = 300;
    double in = 0, out = 0;
    std::vector<float> history;
    for (int b = 0; b < blocks; ++b) {
        BlockPtr far = FarTone(10, 160 * b);
        const std::vector<float> f = Floats(far.Get());
        history.insert(history.end(), f.begin(), f.end());
        ASSERT_EQ(0, m_far->OnInputData(far.Get(), 10));
        std::vector<float> mic(160, 0.0f);
        for (int i = 0; i < 160; ++i) {
            const int at = 160 * b + i - 320;
            mic[i] = at >= 0 ? 0.5f * history[at] : 0.0f;
        }
        ASSERT_EQ(0, m_aec->OnInputData(MicBlock(mic).Get(), 10));
        ASSERT_EQ(size_t(b + 1), m_next->Count());
        if (b >= blocks - 100) {
            for (float x : mic)
                in += double(x) * x;
            for (float x : Floats(m_next->m_blocks.back().Get()))
                out += double(x) * x;
        }
    }
    EXPECT_LT(10 * std::log10(out / in), -15.0);
}

TEST(PrepareAecData, PairingRules)
{
    Held<CBuffer_Module> net{POST_PROC_BEFORE_AEC}, mic{PRE_PROC_BEFORE_AEC};
    Held<CPrepareAECData> prep{BEFORE_AEC};
    Held<CPairSink> sink;
    net->Start();
    mic->Start();
    prep->Start();
    ASSERT_EQ(0, prep->ConnectBuffer(net.Get(), mic.Get()));
    ASSERT_EQ(0, prep->Connect(sink.Get()));
    CFakePlayStatus play;
    play.m_delay = 20;
    ASSERT_EQ(0, prep->SetPlaybackStatus(&play));
    EXPECT_EQ(20003, prep->PrepareData(15));

    // Far end 40 ms, microphone 10 ms: one far-end block alone, then a pair.
    for (int i = 0; i < 4; ++i)
        net->OnInputData(FarTone(10, 160 * i).Get(), 10);
    mic->OnInputData(FarTone(10, 0, 100.0f, 1).Get(), 10);
    EXPECT_EQ(0, prep->PrepareData(10));
    ASSERT_EQ(2u, sink->m_net.size());
    EXPECT_EQ(nullptr, sink->m_mic[0].Get());
    EXPECT_NE(nullptr, sink->m_mic[1].Get());
    EXPECT_EQ(20, net->GetBufferLen());
    EXPECT_TRUE(prep->EnoughPlayData());

    // Microphone empty, far end 20 ms: drained alone, no pair.
    EXPECT_EQ(20020, prep->PrepareData(10));
    EXPECT_EQ(3u, sink->m_net.size());
    EXPECT_EQ(10, net->GetBufferLen());

    // Far end short of an interval: a silent far-end block with the microphone.
    prep->RmvPlaybackStatus(&play);
    net->Clear();
    mic->OnInputData(FarTone(20, 0, 100.0f, 1).Get(), 20);
    EXPECT_EQ(0, prep->PrepareData(10));
    ASSERT_EQ(4u, sink->m_net.size());
    EXPECT_TRUE(sink->m_netZero[3]);
    EXPECT_EQ(16000u, sink->m_net[3]->GetWaveFormat()->nSamplesPerSec);

    // Parameters: its own record; unknown keys are ignored.
    void* p = nullptr;
    prep->GetPara(PLACE, p);
    ASSERT_TRUE(p);
    EXPECT_EQ(BEFORE_AEC, *static_cast<int32_t*>(p));
    int32_t v = 3;
    EXPECT_EQ(0, prep->SetPara(LEVEL, &v));
    EXPECT_EQ(20002, prep->SetPara(LEVEL, nullptr));
    prep->Stop();
    EXPECT_EQ(20020, prep->PrepareData(10));
    prep->UnConnect(sink.Get());
    prep->UnConnectBuffer(net.Get(), mic.Get());
}
