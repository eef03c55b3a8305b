// Jitter policy: playout delay curve, estimates of on-time and jittered
// streams, spike entry, delay limits, reset and loss counting across the wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/engine/TrvAJBPolicy.h"
#include "audio/engine/TrvAeTrace.h"

namespace {

// Opens the policy's state to the cases that need a given starting point.
class PolicyProbe : public CTrvAJBPolicy
{
public:
    void SetState(int32_t base, int32_t avgJitter, int32_t lastPeak, int32_t previousOff)
    {
        m_nPlayTimeBase = base;
        m_nCurrentAVGJitter = avgJitter;
        m_nPreviousMAXJitter = lastPeak;
        m_nPreviousOff = previousOff;
    }
    AJB_MODE Mode() const { return m_AJBMode; }
    int32_t AvgJitter() const { return m_nCurrentAVGJitter; }
};

const uint32_t kG711Per10Ms = 80;

// Feeds packet i of an on-time 20 ms G.711 stream starting at t0.
int32_t OnTime(ITrvJitterPolicy& p, uint32_t i, uint32_t t0, uint32_t& est, BOOL marker = FALSE)
{
    return p.JitterPolicy(7, kG711Per10Ms, t0 + 20 * i, i, 1000 + 160 * i, marker, est);
}

}  // namespace

TEST(TrvAJBPolicy, DelayCurveFlattensAbove100)
{
    struct Case
    {
        int32_t jitter;
        int32_t delay;
    } const kCases[] = {{-5, -5}, {0, 0}, {99, 99}, {100, 100}, {200, 155}, {500, 320}, {1000, 595}};
    for (const Case& c : kCases)
        EXPECT_EQ(CTrvAJBPolicy::CalculateDelay(c.jitter), c.delay) << c.jitter;
}

TEST(TrvAJBPolicy, OnTimeStreamKeepsTheDefaults)
{
    CTrvAJBPolicy policy;
    uint32_t est = 0;
    ASSERT_EQ(OnTime(policy, 0, 5000, est), 0);
    EXPECT_EQ(est, 5060u);
    for (uint32_t i = 1; i < 400; ++i) {
        ASSERT_EQ(OnTime(policy, i, 5000, est), 0);
        // Reference arrival + media time + CalculateDelay(60).
        ASSERT_EQ(est, 5000 + 20 * i + 60) << i;
    }
    EXPECT_EQ(policy.GetAverageDelay(), 60);
    tagTrvAEAJBStatistics stats = {};
    EXPECT_EQ(policy.GetJitterInformation(stats), 0);
    EXPECT_EQ(stats.maxJitter, 5);
    EXPECT_EQ(stats.receivedNums, 400u);
    EXPECT_EQ(stats.lostNums, 0u);
    // Each report covers the time since the previous one.
    EXPECT_EQ(policy.GetJitterInformation(stats), 0);
    EXPECT_EQ(stats.receivedNums, 0u);
    EXPECT_EQ(stats.maxJitter, 0);
    EXPECT_EQ(stats.lostRate, 0.0);
}

TEST(TrvAJBPolicy, RefusesSampleRatesOutOfRange)
{
    CTrvAJBPolicy policy;
    uint32_t est = 77;
    EXPECT_EQ(policy.JitterPolicy(1, 0, 100, 1, 1, FALSE, est), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(policy.JitterPolicy(1, 481, 100, 1, 1, FALSE, est), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(est, 77u);
    EXPECT_EQ(policy.JitterPolicy(1, 480, 100, 1, 1, FALSE, est), 0);
    EXPECT_EQ(est, 160u);
}

TEST(TrvAJBPolicy, LargeTargetUsesItsOwnDelayAndLiftsTheBase)
{
    PolicyProbe policy;
    uint32_t est = 0;
    ASSERT_EQ(OnTime(policy, 0, 0, est), 0);
    // Jitter held at 66 and a previous offset of 3: the next on-time packet
    // has offset 2 (0.75 x 3) and target 2 + 3 x 66 = 200.
    policy.SetState(60, 66, 66, 3);
    ASSERT_EQ(OnTime(policy, 1, 0, est), 0);
    EXPECT_EQ(est, 20u + 155u);
    EXPECT_EQ(policy.GetAverageDelay(), 61);
}

TEST(TrvAJBPolicy, SpikeModeStartsAbove750PlusBase)
{
    for (int32_t jitter : {810, 811}) {
        SCOPED_TRACE(jitter);
        PolicyProbe policy;
        uint32_t est = 0;
        ASSERT_EQ(policy.SetDelay(60, 60), 0);
        ASSERT_EQ(OnTime(policy, 0, 0, est), 0);
        policy.SetState(60, jitter, jitter, 0);
        ASSERT_EQ(OnTime(policy, 1, 0, est), 0);
        EXPECT_EQ(policy.AvgJitter(), jitter);
        EXPECT_EQ(policy.Mode(), jitter > 810 ? AJB_MODE_SPIKE : AJB_MODE_NORMAL);
    }
}

TEST(TrvAJBPolicy, DelayLimitsAndReset)
{
    PolicyProbe policy;
    EXPECT_EQ(policy.SetDelay(20000, 100), TRVAE_AJB_ERROR_DELAY_LIMIT);
    EXPECT_EQ(policy.SetDelay(100, 10001), TRVAE_AJB_ERROR_DELAY_LIMIT);
    EXPECT_EQ(policy.GetAverageDelay(), 60);
    EXPECT_EQ(policy.SetDelay(80, 6000), 0);
    EXPECT_EQ(policy.GetAverageDelay(), 80);

    ASSERT_EQ(policy.SetDelay(60, 5000), 0);
    policy.SetState(200, 0, 20, 0);
    EXPECT_EQ(policy.Reset(), 0);
    EXPECT_EQ(policy.GetAverageDelay(), 170);
    policy.SetState(60, 0, 20, 0);
    EXPECT_EQ(policy.Reset(), 0);
    EXPECT_EQ(policy.GetAverageDelay(), 60);

    // After a reset the next packet is a first packet again.
    uint32_t est = 0;
    ASSERT_EQ(policy.JitterPolicy(1, 80, 9000, 5, 5, FALSE, est), 0);
    EXPECT_EQ(est, 9060u);
}

TEST(TrvAJBPolicy, LossesAreCountedAcrossTheSequenceWrap)
{
    CTrvAJBPolicy policy;
    uint32_t est = 0;
    const uint32_t kSeq[] = {65533, 65534, 65535, 0, 2, 5, 4};
    uint32_t t = 0;
    for (uint32_t seq : kSeq) {
        ASSERT_EQ(policy.JitterPolicy(1, 80, t, seq, t * 8, FALSE, est), 0);
        t += 20;
    }
    tagTrvAEAJBStatistics stats = {};
    policy.GetJitterInformation(stats);
    EXPECT_EQ(stats.receivedNums, 7u);
    // 1 and 3 missing, then 4 arriving late takes one back.
    EXPECT_EQ(stats.lostNums, 2u);
    EXPECT_DOUBLE_EQ(stats.lostRate, 2.0 / 9.0);
}

TEST(TrvAJBPolicy, LatePacketsRaiseTheBase)
{
    CTrvAJBPolicy policy;
    uint32_t est = 0;
    uint32_t i = 0;
    for (; i < 50; ++i)
        OnTime(policy, i, 0, est);
    EXPECT_EQ(policy.GetAverageDelay(), 60);
    // Every fourth packet 300 ms late.
    for (; i < 150; ++i)
        policy.JitterPolicy(7, kG711Per10Ms, 20 * i + (i % 4 == 0 ? 300 : 0), i, 1000 + 160 * i, FALSE, est);
    EXPECT_GT(policy.GetAverageDelay(), 100);
}

TEST(TrvAJBPolicy, BaseComesDownOneStepPer26LowerCandidates)
{
    PolicyProbe policy;
    uint32_t est = 0;
    ASSERT_EQ(OnTime(policy, 0, 0, est), 0);
    policy.SetState(200, 5, 20, 0);
    std::vector<int32_t> bases;
    for (uint32_t i = 1; i <= 78; ++i) {
        OnTime(policy, i, 0, est);
        bases.push_back(policy.GetAverageDelay());
    }
    EXPECT_EQ(bases[24], 200);
    EXPECT_EQ(bases[25], 199);
    EXPECT_EQ(bases[50], 199);
    EXPECT_EQ(bases[51], 197);
    EXPECT_EQ(bases[77], 194);
}

TEST(TrvAJBPolicy, FactoriesRefuseNull)
{
    EXPECT_EQ(CreateITrvJitterPolicy(nullptr), TRVAE_AJB_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(DestoryITrvJitterPolicy(nullptr), TRVAE_AJB_ERROR_NULL_ARGUMENT);
    ITrvJitterPolicy* p = nullptr;
    ASSERT_EQ(CreateITrvJitterPolicy(&p), 0);
    EXPECT_EQ(p->GetAverageDelay(), 60);
    EXPECT_EQ(DestoryITrvJitterPolicy(p), 0);
}

// Hours of spike leave the offset near the top of 32 bits: the sums
// saturate instead of overflowing, the estimate stays within the limit.
TEST(TrvAJBPolicy, SpikeSumsSaturate)
{
    PolicyProbe policy;
    uint32_t est = 0;
    ASSERT_EQ(policy.SetDelay(60, 5000), 0);
    ASSERT_EQ(OnTime(policy, 0, 0, est), 0);
    policy.SetState(60, 3000, 3000, 2147483000);
    ASSERT_EQ(OnTime(policy, 1, 0, est), 0);
    EXPECT_EQ(policy.Mode(), AJB_MODE_SPIKE);
    EXPECT_GE(est, 20u);
    EXPECT_LE(est, 20u + 5000u);
}
