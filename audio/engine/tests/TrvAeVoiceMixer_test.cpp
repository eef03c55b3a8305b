// The voice mixer: the soft limiter's values, its hold of 100 samples, its
// state kept per mixer, and what one tick delivers for none, one and several
// playing channels.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "audio/engine/TrvAeVoiceMixer.h"
#include "testing/CmAllocationCounter.h"
#include "toolkit/CmTrace.h"

// Reads the frame size the mixer's timer interval set.
struct CTrvAeVoiceMixerTestPeer
{
    static DWORD GetFrameSize(const CTrvAeVoiceMixer& m) { return m.GetFrameSize(); }
};

namespace {

// Hands out one block of constant samples per playing channel.
class CFakeMixerSource : public IMixerSource
{
public:
    AeResult GetSource(BYTE** pSrc, DWORD dwLen, CTrvAeMediaBlock** pMediaBlock, DWORD& dwChannelNum) override
    {
        dwChannelNum = 0;
        for (int16_t value : m_values) {
            CTrvAeMediaBlock* pBlock = new (std::nothrow) CTrvAeMediaBlock(dwLen);
            if (!pBlock)
                return TRVAE_ERROR_MISSING;
            pBlock->AddRef();
            if (!pBlock->GetWritePtr()) {
                pBlock->Release();
                return TRVAE_ERROR_MISSING;
            }
            int16_t* p = reinterpret_cast<int16_t*>(pBlock->GetWritePtr());
            for (DWORD i = 0; i < dwLen / 2; ++i)
                p[i] = value;
            pBlock->AdvanceWritePtr(dwLen);
            pSrc[dwChannelNum] = const_cast<BYTE*>(pBlock->GetReadPtr());
            pMediaBlock[dwChannelNum++] = pBlock;
            if (m_bKeep) {
                pBlock->AddRef();
                m_kept[m_nKept++] = pBlock;
            }
        }
        return m_result;
    }
    DWORD GetFrameInterval() override { return 20; }
    AeResult AlignSourceList() override { return 0; }
    std::vector<int16_t> m_values;
    AeResult m_result = 0;
    // Keeps a reference of its own on every block it hands out.
    bool m_bKeep = false;
    // Fixed room, so that a tick run with allocations failing allocates
    // nothing of the fake's own.
    CTrvAeMediaBlock* m_kept[MAX_PLAYBACK_CHANNEL_NUM] = {};
    size_t m_nKept = 0;
};

class CKeepingReceiver : public IPlaybackReceiver
{
public:
    int OnPlaybackData(CTrvAeMediaBlock* pBlock) override
    {
        const int16_t* p = reinterpret_cast<const int16_t*>(pBlock->GetReadPtr());
        m_frames.emplace_back(p, p + pBlock->GetLeftLength() / 2);
        return 0;
    }
    std::vector<std::vector<int16_t>> m_frames;
};

TRVWAVEFORMAT Format16k()
{
    TRVWAVEFORMAT f{};
    f.dwSize = 20;
    f.nChannels = 1;
    f.nSamplesPerSec = 16000;
    f.nAvgBytesPerSec = 32000;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

int16_t MixOne(CTrvAeSoftLimiter& limiter, std::vector<int16_t> sources)
{
    std::vector<const int16_t*> src;
    for (int16_t& s : sources)
        src.push_back(&s);
    int16_t out = 0;
    limiter.MixStream(&out, src.data(), 1, static_cast<int>(src.size()));
    return out;
}

}  // namespace

TEST(TrvAeSoftLimiter, SegmentValuesAndHold)
{
    CTrvAeSoftLimiter limiter;
    // On for the first 100 samples of a new mixer: 1000 comes out as 7/8.
    EXPECT_EQ(MixOne(limiter, {500, 500}), 875);
    for (int i = 0; i < 99; ++i)
        MixOne(limiter, {0});
    EXPECT_EQ(MixOne(limiter, {500, 500}), 1000);

    EXPECT_EQ(MixOne(limiter, {20000, 20000}), 29463);
    // Within the 99 samples that follow the limiter is still on.
    for (int i = 0; i < 98; ++i)
        MixOne(limiter, {0});
    EXPECT_EQ(MixOne(limiter, {1000}), 875);
    EXPECT_EQ(MixOne(limiter, {1000}), 1000);

    EXPECT_EQ(MixOne(limiter, {-20000, -20000}), -29463);
    for (int i = 0; i < 100; ++i)
        MixOne(limiter, {0});
    EXPECT_EQ(MixOne(limiter, {15000, 15000}), 30000);  // exactly 30000 does not switch it on
    EXPECT_EQ(MixOne(limiter, {1000}), 1000);
    EXPECT_EQ(MixOne(limiter, {15000, 15001}), 26250);  // 30001 does: 7/8 of it

    const struct
    {
        std::vector<int16_t> in;
        int16_t out;
    } kSegments[] = {
        {{32767, 32767}, 32255},                                // 65534: segment 1, top
        {{32767, 32767, 2}, 32256},                             // 65536: segment 2
        {{32767, 32767, 32767, 3}, 32704},                      // 98304: segment 3
        {{32767, 32767, 32767, 32767, 32767, 32767}, 32766},    // 196602: segment 4, near its top
    };
    for (const auto& c : kSegments)
        EXPECT_EQ(MixOne(limiter, c.in), c.out);
    // Nothing for a null destination or a source count outside 1..10.
    const int16_t one = 1;
    const int16_t* src[11] = {&one, &one, &one, &one, &one, &one, &one, &one, &one, &one, &one};
    int16_t out = 7;
    limiter.MixStream(&out, src, 1, 11);
    limiter.MixStream(&out, src, 1, 0);
    limiter.MixStream(nullptr, src, 1, 1);
    EXPECT_EQ(out, 7);
}

TEST(TrvAeSoftLimiter, EachMixerHasItsOwnState)
{
    CTrvAeSoftLimiter loud, quiet;
    for (int i = 0; i < 100; ++i)
        MixOne(quiet, {0});
    EXPECT_EQ(MixOne(loud, {20000, 20000}), 29463);
    EXPECT_EQ(MixOne(quiet, {1000}), 1000);
}

TEST(TrvAeVoiceMixer, TickDeliversMixedFrames)
{
    CFakeMixerSource source;
    CKeepingReceiver receiver;
    CTrvAeVoiceMixer mixer(&source, Format16k());
    mixer.AddReceiver(&receiver);
    mixer.SetTimerInterval(10);
    EXPECT_EQ(CTrvAeVoiceMixerTestPeer::GetFrameSize(mixer), 320u);

    // No playing channel: nothing is delivered.
    mixer.OnUnifiedTimer();
    EXPECT_TRUE(receiver.m_frames.empty());

    // One channel passes through unlimited, even above 30000.
    source.m_values = {31000};
    mixer.OnUnifiedTimer();
    ASSERT_EQ(receiver.m_frames.size(), 1u);
    EXPECT_EQ(receiver.m_frames[0].size(), 160u);
    EXPECT_EQ(receiver.m_frames[0][0], 31000);

    source.m_values = {20000, 20000};
    mixer.OnUnifiedTimer();
    ASSERT_EQ(receiver.m_frames.size(), 2u);
    EXPECT_EQ(receiver.m_frames[1][0], 29463);
    EXPECT_EQ(receiver.m_frames[1][159], 29463);

    // A foreign timer is ignored.
    CCmTimerWrapperID other;
    mixer.OnTimer(&other);
    EXPECT_EQ(receiver.m_frames.size(), 2u);
    mixer.RemoveReceiver(&receiver);
    mixer.OnUnifiedTimer();
    EXPECT_EQ(receiver.m_frames.size(), 2u);
}

// A source that fails after handing out blocks gets every one of them back,
// and nothing of that tick is mixed into the next one.
struct CMixerRig
{
    CMixerRig() : mixer(&source, Format16k())
    {
        mixer.AddReceiver(&receiver);
        mixer.SetTimerInterval(10);
    }
    ~CMixerRig() { mixer.RemoveReceiver(&receiver); }
    CFakeMixerSource source;
    CKeepingReceiver receiver;
    CTrvAeVoiceMixer mixer;
};

TEST(TrvAeVoiceMixer, FailingSourceGetsItsBlocksBack)
{
    CMixerRig rig;
    CFakeMixerSource& source = rig.source;
    CKeepingReceiver& receiver = rig.receiver;
    CTrvAeVoiceMixer& mixer = rig.mixer;
    source.m_values = {5000, 7000};
    source.m_result = TRVAE_ERROR_MISSING;
    source.m_bKeep = true;
    mixer.OnUnifiedTimer();
    EXPECT_TRUE(receiver.m_frames.empty());
    ASSERT_EQ(source.m_nKept, 2u);
    for (size_t i = 0; i < source.m_nKept; ++i)
        EXPECT_EQ(source.m_kept[i]->Release(), 0u) << "the mixer still held a reference";
    source.m_nKept = 0;

    source.m_values = {1000};
    source.m_result = 0;
    source.m_bKeep = false;
    mixer.OnUnifiedTimer();
    ASSERT_EQ(receiver.m_frames.size(), 1u);
    EXPECT_EQ(receiver.m_frames[0][0], 1000);
}

// Memory running out in a tick of two channels, at each allocation in turn,
// delivers nothing of that tick and gives every source block back.
TEST(TrvAeVoiceMixer, TickWithoutMemoryDeliversNothingAndGivesBlocksBack)
{
    class CCountingReceiver : public IPlaybackReceiver
    {
    public:
        int OnPlaybackData(CTrvAeMediaBlock* pBlock) override
        {
            m_nFirst = *reinterpret_cast<const int16_t*>(pBlock->GetReadPtr());
            ++m_nFrames;
            return 0;
        }
        int m_nFrames = 0;
        int16_t m_nFirst = 0;
    };
    // The trace is made first: the failure lines are written then.
    CCmT120Trace::instance();
    bool bComplete = false;
    int nFailures = 0;
    for (int64_t k = 0; k < 100 && !bComplete; ++k) {
        SCOPED_TRACE(k);
        CFakeMixerSource source;
        CCountingReceiver receiver;
        CTrvAeVoiceMixer mixer(&source, Format16k());
        mixer.AddReceiver(&receiver);
        mixer.SetTimerInterval(10);
        source.m_values = {20000, 20000};
        source.m_bKeep = true;
        const CmFailingRun run = CmCallWithAllocationsFailingAfter(k, [&] { mixer.OnUnifiedTimer(); });
        ASSERT_FALSE(run.bThrown) << "an exception left the tick";
        bComplete = !run.bFailed;
        nFailures += run.bFailed ? 1 : 0;
        EXPECT_EQ(receiver.m_nFrames, run.bFailed ? 0 : 1);
        if (!run.bFailed) {
            EXPECT_EQ(receiver.m_nFirst, 29463);
        }
        for (size_t i = 0; i < source.m_nKept; ++i)
            EXPECT_EQ(source.m_kept[i]->Release(), 0u) << "the mixer still held a reference";
        mixer.RemoveReceiver(&receiver);
    }
    EXPECT_TRUE(bComplete);
    EXPECT_GT(nFailures, 0);
}
