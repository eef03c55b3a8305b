// Bandwidth evaluator intake: the rates that peers and monitors report are
// summed over the monitors without wrapping at 32 bits.
#include <gtest/gtest.h>

#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmTestClock.h"

namespace {

struct Monitor
{
    DWORD dwPktsRate;
    WORD wStat;
    float fLoss;
    DWORD dwReceiveRate;
};

// Two UDP monitors report 50 ms apart; the second report starts the cycle.
const CRecordingEvaluatorSink::Decision* RunCycle(CRecordingEvaluatorSink* pSink, const Monitor& a, const Monitor& b,
                                                  DWORD& dwBandwidth)
{
    CCmTestClock::Scope clock(1000000000);
    CFakeMonitor monA;
    CFakeMonitor monB;
    monA.m_dwPktsRate = a.dwPktsRate;
    monB.m_dwPktsRate = b.dwPktsRate;
    CCmComAutoPtr<CBandwidthEvaluator> eva(new CBandwidthEvaluator(pSink, 100000));
    EXPECT_EQ(eva->Register(&monA), CM_OK);
    EXPECT_EQ(eva->Register(&monB), CM_OK);
    DWORD dwInput = 1000000;
    EXPECT_EQ(eva->SetOption(QoS_INPUT_RATE_OPT, &dwInput), CM_OK);
    pSink->m_Decisions.clear();
    CCmTestClock::AdvanceMs(50);
    eva->OnNetworkAdjustment(b.wStat, 10, b.fLoss, b.fLoss, 50, b.dwReceiveRate, &monB);
    CCmTestClock::AdvanceMs(50);
    eva->OnNetworkAdjustment(a.wStat, 10, a.fLoss, a.fLoss, 50, a.dwReceiveRate, &monA);
    dwBandwidth = eva->GetBandwidth();
    return pSink->m_Decisions.size() == 1 ? &pSink->m_Decisions.back() : nullptr;
}

TEST(BandwidthIntakeTest, ReceiveRatesOfAllMonitorsSaturate)
{
    CCmComAutoPtr<CRecordingEvaluatorSink> sink(new CRecordingEvaluatorSink);
    DWORD dwBandwidth = 0;
    const auto* pDecision =
        RunCycle(sink.Get(), {100, ADJUST_UP, 0.0f, 0xC0000000u}, {100, ADJUST_UP, 0.0f, 0xC0000000u}, dwBandwidth);
    ASSERT_NE(pDecision, nullptr);
    EXPECT_EQ(pDecision->m_dwReceivedRate, 0xFFFFFFFFu);
}

// The loss weighted by each monitor's share of the packets decides whether a
// smaller monitor's decrease stands: with a wrapped total the shares would
// exceed one and a low weighted loss would pass for a high one.
TEST(BandwidthIntakeTest, PacketRateSharesOfHugeRatesStayBelowOne)
{
    struct Case
    {
        const char* name;
        DWORD dwRateA, dwRateB;
        bool bDecrease;
    } const kCases[] = {
        {"sum past 2^32: weighted loss 0.1, hold", 0x50000000u, 0xC0000000u, false},
        {"ordinary rates: weighted loss 0.17, decrease", 500, 400, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmComAutoPtr<CRecordingEvaluatorSink> sink(new CRecordingEvaluatorSink);
        DWORD dwBandwidth = 0;
        const auto* pDecision = RunCycle(sink.Get(), {c.dwRateA, ADJUST_DOWN, 0.3f, 40000},
                                         {c.dwRateB, ADJUST_UP, 0.01f, 50000}, dwBandwidth);
        ASSERT_NE(pDecision, nullptr);
        EXPECT_EQ((pDecision->m_wState & ADJUST_DOWN) != 0, c.bDecrease);
        EXPECT_EQ(dwBandwidth < 100000u, c.bDecrease);
    }
}

}  // namespace
