// Flow control: the ladder and bucket, filtering with the reference filter,
// the registry order, the sharing of the bandwidth among filters and the
// options, with a real evaluator behind it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "session/qos/BandwidthEvaluator.h"
#include "session/qos/FlowControl.h"
#include "session/qos/ReferenceFilter.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

class FlowControlTest : public ::testing::Test
{
protected:
    // A flow control with an evaluator of the same bandwidth linked to it.
    void Make(DWORD dwBandwidth, BOOL bUDP = TRUE)
    {
        m_Eva = nullptr;
        m_Flow = new CFlowControl(dwBandwidth);
        m_Eva = new CBandwidthEvaluator(m_Flow.Get(), dwBandwidth);
        DWORD dwUDP = bUDP;
        ASSERT_EQ(m_Eva->SetOption(QoS_UDP_MODE_OPT, &dwUDP), CM_OK);
    }

    // Make(100000) with the filter registered, then adjusted to dwBandwidth.
    void MakeWithFilterAt(DWORD dwBandwidth, CTestFilter& filter)
    {
        Make(100000);
        ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
        m_Flow->OnAdjustment(0, dwBandwidth, 0, 0.0f, 0, 0);
    }

    CmResult Send(DWORD dwLen, IFilter* pFilter, BYTE byFlag = 0, DWORD dwAfterMs = 10)
    {
        CCmTestClock::AdvanceMs(dwAfterMs);
        CTestDataPdu pdu(1, 0, byFlag, dwLen - kTestDataPduHeader);
        return m_Flow->ForwardData(byFlag, pdu.m_Block, QoSNowMs(), &m_Forward, pFilter);
    }

    CCmTestClock::Scope m_Clock{4000000000};
    CFakeForward m_Forward;
    CCmComAutoPtr<CFlowControl> m_Flow;
    CCmComAutoPtr<CBandwidthEvaluator> m_Eva;
};

TEST_F(FlowControlTest, LadderAndBucketFollowTheBandwidth)
{
    Make(100000);
    const std::vector<DWORD>& levels = m_Flow->GetLevels();
    ASSERT_EQ(levels.size(), 64u);
    for (DWORD i = 0; i < 64; ++i)
        EXPECT_EQ(levels[i], 64000 - 1000 * i);

    CTestFilter filter;
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
    // An empty bucket counts the block itself: 1000 of 64000 gives 63 - 0.98.
    ASSERT_EQ(Send(1000, &filter), CM_OK);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 63u - 63u * 1000 / 64000);
    EXPECT_EQ(m_Flow->GetOccupancy(), 2000u);
    // 10 ms at 100000 B/s drain 1000 bytes before the level is chosen.
    ASSERT_EQ(Send(1000, &filter), CM_OK);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 63u - 63u * 1000 / 64000);
    EXPECT_EQ(m_Flow->GetOccupancy(), 2000u);
    EXPECT_EQ(m_Forward.m_dwBlocks, 2u);

    // The lowest level is depth - depth * 63 / 64; from 200000000 B/s on,
    // depth * 63 no longer fits in 32 bits.
    struct Case
    {
        DWORD dwBandwidth;
        DWORD dwDepth;
        DWORD dwLowest;
    } const kCases[] = {{0, 0, 0},
                        {10000, 20000, 313},
                        {32000, 64000, 1000},
                        {128000, 64000, 1000},
                        {400000, 200000, 3125},
                        {200000000, 100000000, 1562500}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwBandwidth);
        m_Flow->OnAdjustment(0, c.dwBandwidth, 0, 0.0f, 0, 0);
        EXPECT_EQ(m_Flow->GetLevels()[0], c.dwDepth);
        EXPECT_EQ(m_Flow->GetLevels()[63], c.dwLowest);
    }
    // Bandwidth 0: depth 0 and every block at level 0.
    m_Flow->OnAdjustment(0, 0, 0, 0.0f, 0, 0);
    ASSERT_EQ(Send(100, &filter), CM_OK);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 0u);
}

// Above about 134 MB/s the products of the level count or of the levels with
// the depth pass 32 bits: a decrease must still set the bucket half full and
// a bucket drained to 84% of its depth still offer level 10.
TEST_F(FlowControlTest, RatesAbove134MBPerSecondKeepLevelsAndOccupancies)
{
    struct Case
    {
        DWORD dwBandwidth;
        DWORD dwHalfFull;  // level 32 of the ladder
        DWORD dwDrainMs;   // after a full bucket
        DWORD dwLevel;
    } const kCases[] = {
        // 100000000 - 78 * 200000 = 84400000 of 100000000: 63 - 53.
        {200000000, 50000000, 78, 10},
        // 2000000000 - 100 * 4000000 = 1600000000 of 2000000000: 63 - 50.
        {4000000000u, 1000000000, 100, 13},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwBandwidth);
        CTestFilter filter;
        ASSERT_NO_FATAL_FAILURE(MakeWithFilterAt(c.dwBandwidth, filter));
        ASSERT_EQ(Send(100, &filter, 0, 0), CM_OK);
        ASSERT_EQ(filter.m_FilteredLevels.back(), 63u);

        m_Flow->OnAdjustment(ADJUST_DOWN, c.dwBandwidth, 0, 0.0f, 0, 0);
        EXPECT_EQ(m_Flow->GetOccupancy(), c.dwHalfFull);

        m_Flow->OnAdjustment(ADJUST_DROP, c.dwBandwidth, 0, 0.0f, 0, 0);
        ASSERT_EQ(Send(100, &filter, 0, c.dwDrainMs), CM_OK);
        EXPECT_EQ(filter.m_FilteredLevels.back(), c.dwLevel);
        m_Flow->UnregisterFilter(&filter);
    }
}

TEST_F(FlowControlTest, ReferenceFilterDropsBelowItsLevel)
{
    Make(100000);
    CQoSReferenceFilter filter(10000, 200000, 32);
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
    EXPECT_EQ(filter.GetBandwidth(), 100000u);
    EXPECT_EQ(filter.GetTotalBandwidth(), 100000u);

    // 3000-byte blocks every 10 ms fill the bucket at 2000 bytes a block:
    // levels fall until the filter drops, and drops leave the bucket draining.
    int nDropped = 0;
    int nPassed = 0;
    for (int i = 0; i < 60; ++i) {
        const CmResult rv = Send(3000, &filter);
        if (rv == CM_ERROR_QOS_FILTER_DROPPED)
            ++nDropped;
        else if (rv == CM_OK)
            ++nPassed;
    }
    EXPECT_EQ(nDropped + nPassed, 60);
    EXPECT_GT(nDropped, 0);
    EXPECT_EQ(static_cast<DWORD>(nDropped), filter.GetDroppedBlocks());
    EXPECT_EQ(static_cast<DWORD>(nPassed), m_Forward.m_dwBlocks);
    // The bucket never holds more than the level the filter still passes.
    EXPECT_LE(m_Flow->GetOccupancy(), 64000u - 1000u * 31 + 3000u);
    DWORD dwDrop = 0;
    ASSERT_EQ(m_Eva->GetOption(QoS_DROP_FLAG_OPT, &dwDrop), CM_OK);
    EXPECT_TRUE(dwDrop);

    // A dropped block is not metered and leaves the bucket at the drained value.
    const DWORD dwBefore = m_Flow->GetOccupancy();
    if (Send(3000, &filter, 0, 1) == CM_ERROR_QOS_FILTER_DROPPED) {
        EXPECT_EQ(m_Flow->GetOccupancy(), dwBefore - 100);
    }

    // The pass flag goes by the filter.
    const DWORD dwFiltered = filter.GetDroppedBlocks() + filter.GetPassedBlocks();
    EXPECT_EQ(Send(3000, &filter, QOS_FLAG_PASS_FILTER, 0), CM_OK);
    EXPECT_EQ(filter.GetDroppedBlocks() + filter.GetPassedBlocks(), dwFiltered);

    // The forwarder's result comes back unchanged.
    m_Forward.m_rvForward = CM_ERROR_WOULD_BLOCK;
    EXPECT_EQ(Send(10, &filter, QOS_FLAG_PASS_FILTER), CM_ERROR_WOULD_BLOCK);
    CTestDataPdu pdu(1, 0, 0, 10);
    EXPECT_EQ(m_Flow->ForwardData(0, pdu.m_Block, QoSNowMs(), &m_Forward, nullptr), CM_ERROR_FAILURE);
}

TEST_F(FlowControlTest, TcpOffersLevelZeroForASecondAfterADrop)
{
    Make(100000, FALSE);
    CTestFilter filter;
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
    m_Flow->OnAdjustment(0, 100000, 0, 0.0f, 0, 0);  // fetches the TCP mode
    m_Flow->OnAdjustment(ADJUST_DROP, 100000, 0, 0.0f, 0, 0);
    EXPECT_EQ(m_Flow->GetOccupancy(), 64000u);
    ASSERT_EQ(Send(100, &filter, 0, 900), CM_OK);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 0u);
    ASSERT_EQ(Send(100, &filter, 0, 200), CM_OK);
    EXPECT_GT(filter.m_FilteredLevels.back(), 0u);
}

TEST_F(FlowControlTest, AClockPastTheMillisecondWrapDrainsTenMilliseconds)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    Make(100000);
    CTestFilter filter;
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
    CCmTestClock::Set(static_cast<int64_t>(0xFFFFFF00u) * 1000);
    ASSERT_EQ(Send(1000, &filter, 0, 0), CM_OK);
    ASSERT_EQ(m_Flow->GetOccupancy(), 2000u);
    trace.Clear();
    // 272 ms later, the 32-bit milliseconds at 0x10.
    CCmTestClock::Set((static_cast<int64_t>(1) << 32) * 1000 + 0x10 * 1000);
    ASSERT_EQ(Send(1000, &filter, 0, 0), CM_OK);
    EXPECT_TRUE(trace.Contains("CFlowControl::ForwardData,tick overflow,now=16,pre=4294967040"));
    // 1000 bytes drained in 10 ms at 100000 B/s, then the block added.
    EXPECT_EQ(m_Flow->GetOccupancy(), 2000u);
}

// Blocks passed faster than the bucket drains may carry it past 4 GiB; it
// must then read as full, not as nearly empty.
TEST_F(FlowControlTest, ABucketFilledPastFourGiBStaysFull)
{
    Make(100000);
    CTestFilter filter;
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
    // The deepest bucket, 0x7FFFFFFF bytes, full.
    m_Flow->OnAdjustment(ADJUST_DROP, 0xFFFFFFFFu, 0, 0.0f, 0, 0);
    ASSERT_EQ(m_Flow->GetOccupancy(), 0x7FFFFFFFu);

    // 2049 blocks over one 1 MiB buffer, passed unasked in the same
    // millisecond so that nothing drains.
    std::vector<char> buffer(1 << 20);
    const DWORD dwSize = static_cast<DWORD>(buffer.size());
    CCmMessageBlock head(dwSize, buffer.data(), 0, dwSize);
    std::vector<std::unique_ptr<CCmMessageBlock>> tail;
    CCmMessageBlock* pLast = &head;
    for (int i = 0; i < 2048; ++i) {
        tail.emplace_back(new CCmMessageBlock(dwSize, buffer.data(), 0, dwSize));
        pLast->Append(tail.back().get());
        pLast = tail.back().get();
    }
    ASSERT_EQ(head.GetChainedLength(), 2049u << 20);
    ASSERT_EQ(m_Flow->ForwardData(QOS_FLAG_PASS_FILTER, head, QoSNowMs(), &m_Forward, &filter), CM_OK);
    EXPECT_EQ(m_Flow->GetOccupancy(), 0xFFFFFFFFu);

    ASSERT_EQ(Send(100, &filter, 0, 0), CM_OK);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 0u);
    m_Flow->UnregisterFilter(&filter);
}

TEST_F(FlowControlTest, FiltersKeepPriorityOrder)
{
    Make(100000);
    CTestFilter f[4];
    const BYTE kPriorities[] = {5, 1, 5, 3};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(m_Flow->RegisterFilter(&f[i], kPriorities[i], &m_Forward), CM_OK);
    const auto& list = m_Flow->GetFilters();
    ASSERT_EQ(list.size(), 4u);
    const IFilter* const kOrder[] = {&f[1], &f[3], &f[0], &f[2]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i].m_pFilter, kOrder[i]) << i;

    EXPECT_EQ(m_Flow->RegisterFilter(&f[0], 9, &m_Forward), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Flow->RegisterFilter(nullptr, 9, &m_Forward), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(list.size(), 4u);

    // Before the bandwidth is confirmed, even a filter that is not there
    // hears the restore when it is removed.
    CTestFilter stranger;
    EXPECT_EQ(m_Flow->UnregisterFilter(&stranger), CM_ERROR_FAILURE);
    ASSERT_EQ(stranger.m_Adjustments.size(), 1u);
    EXPECT_EQ(stranger.m_Adjustments[0].m_wState, ADJUST_RESTORE);
    EXPECT_EQ(stranger.m_Adjustments[0].m_dwTotal, 100000u);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(m_Flow->UnregisterFilter(&f[0]), CM_OK);
    ASSERT_FALSE(f[0].m_Adjustments.empty());
    EXPECT_EQ(f[0].m_Adjustments.back().m_wState, ADJUST_RESTORE);
    EXPECT_EQ(f[0].m_Adjustments.back().m_dwTotal, 100000u);
    EXPECT_EQ(m_Flow->Pause(&stranger), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Flow->UnPause(&f[1]), CM_OK);
}

// A filter that is not registered: pausing it is an error, unpausing it a
// warning, each naming the filter.
TEST_F(FlowControlTest, PausingAFilterThatIsNotThereIsTraced)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    Make(100000);
    CTestFilter stranger;
    std::ostringstream address;
    address << static_cast<const void*>(&stranger);
    struct Case {
        const char* name;
        CmResult (CFlowControl::*call)(IFilter*);
        const char* entry;
        std::string line;
    } const kCases[] = {
        {"Pause", &CFlowControl::Pause, "ERROR", "CFlowControl::Pause filter " + address.str() + " has no available in the list this="},
        {"UnPause", &CFlowControl::UnPause, "WARN",
         "CFlowControl::UnPause pFilter = " + address.str() + " is not available in the list this="},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        EXPECT_EQ(((*m_Flow).*c.call)(&stranger), CM_ERROR_FAILURE);
        bool found = false;
        for (const TrvTraceRecord& r : trace.Records())
            found |= std::string(r.entry) == c.entry && std::string(r.text).find(c.line) != std::string::npos;
        EXPECT_TRUE(found) << c.line;
    }
}

TEST_F(FlowControlTest, BandwidthIsSharedByPriority)
{
    struct Case
    {
        const char* name;
        DWORD dwMaxB;
        BOOL bDropA;
        BOOL bDropB;
        DWORD dwA;
        DWORD dwB;
    } const kCases[] = {
        {"both reach their maximum", 50000, FALSE, FALSE, 50000, 50000},
        {"A drops: it takes what is left", 40000, TRUE, FALSE, 60000, 40000},
        {"B drops: it takes what is left", 40000, FALSE, TRUE, 50000, 50000},
        {"the last takes the rest past its maximum", 40000, FALSE, FALSE, 50000, 50000},
        {"the last takes the rest from a maximum below its minimum", 1000, FALSE, FALSE, 50000, 50000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Make(100000);
        CTestFilter a;
        CTestFilter b;
        a.m_dwMinBandwidth = 20000;
        a.m_dwMaxBandwidth = 50000;
        b.m_dwMinBandwidth = 30000;
        b.m_dwMaxBandwidth = c.dwMaxB;
        a.m_bDropping = c.bDropA;
        b.m_bDropping = c.bDropB;
        CFakeForward fa;
        CFakeForward fb;
        ASSERT_EQ(m_Flow->RegisterFilter(&a, 1, &fa), CM_OK);
        ASSERT_EQ(m_Flow->RegisterFilter(&b, 5, &fb), CM_OK);
        m_Flow->OnAdjustment(0, 100000, 0, 0.0f, 0, 0);
        EXPECT_EQ(a.m_Adjustments.back().m_dwBandwidth, c.dwA);
        EXPECT_EQ(b.m_Adjustments.back().m_dwBandwidth, c.dwB);
        EXPECT_EQ(b.m_Adjustments.back().m_dwTotal, 100000u);
        // Each pacer gets 1.2 times the whole bandwidth.
        EXPECT_EQ(fa.m_dwThroughput, 120000u);
        EXPECT_EQ(fb.m_dwMaxCache, 120000u);
        EXPECT_EQ(fb.m_dwBandwidthSample, c.dwB);
        m_Flow->UnregisterFilter(&a);
        m_Flow->UnregisterFilter(&b);
    }

    // Too little for the minimums; a paused filter is left out.
    Make(40000);
    CTestFilter a;
    CTestFilter b;
    a.m_dwMinBandwidth = 30000;
    b.m_dwMinBandwidth = 30000;
    ASSERT_EQ(m_Flow->RegisterFilter(&a, 1, nullptr), CM_OK);
    ASSERT_EQ(m_Flow->RegisterFilter(&b, 2, nullptr), CM_OK);
    EXPECT_EQ(b.m_Adjustments.back().m_dwBandwidth, 10000u);
    const size_t nHeardByB = b.m_Adjustments.size();
    ASSERT_EQ(m_Flow->Pause(&b), CM_OK);
    EXPECT_EQ(m_Flow->Pause(&b), CM_OK);
    EXPECT_EQ(b.m_Adjustments.size(), nHeardByB);
    EXPECT_EQ(a.m_Adjustments.back().m_dwBandwidth, 40000u);
    EXPECT_EQ(m_Flow->GetFilters()[1].m_dwBandwidth, 0u);
    m_Flow->UnregisterFilter(&a);
    m_Flow->UnregisterFilter(&b);

    // Behind a paused last entry, the last one still sending takes the rest.
    Make(100000);
    CTestFilter c;
    a.m_dwMinBandwidth = 20000;
    a.m_dwMaxBandwidth = 50000;
    b.m_dwMinBandwidth = 30000;
    b.m_dwMaxBandwidth = 40000;
    ASSERT_EQ(m_Flow->RegisterFilter(&a, 1, nullptr), CM_OK);
    ASSERT_EQ(m_Flow->RegisterFilter(&b, 2, nullptr), CM_OK);
    ASSERT_EQ(m_Flow->RegisterFilter(&c, 3, nullptr), CM_OK);
    ASSERT_EQ(m_Flow->Pause(&c), CM_OK);
    EXPECT_EQ(a.m_Adjustments.back().m_dwBandwidth, 50000u);
    EXPECT_EQ(b.m_Adjustments.back().m_dwBandwidth, 50000u);
    EXPECT_EQ(m_Flow->GetFilters()[2].m_dwBandwidth, 0u);
    for (IFilter* p : {static_cast<IFilter*>(&a), static_cast<IFilter*>(&b), static_cast<IFilter*>(&c)})
        m_Flow->UnregisterFilter(p);
}

// The pacers get the bandwidth times the single-precision 1.2, truncated:
// 1790967803 x 1.2000000476837158 is 2149161448.9999998, which a double
// rounds up to the next whole byte.
TEST_F(FlowControlTest, PacersGetTheBandwidthTimesOnePointTwoTruncated)
{
    struct Case
    {
        DWORD dwBandwidth;
        DWORD dwThroughput;
    } const kCases[] = {{100000, 120000}, {1790967803, 2149161448u}, {4000000000u, 0xFFFFFFFFu}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwBandwidth);
        CTestFilter filter;
        ASSERT_NO_FATAL_FAILURE(MakeWithFilterAt(c.dwBandwidth, filter));
        EXPECT_EQ(m_Forward.m_dwThroughput, c.dwThroughput);
        EXPECT_EQ(m_Forward.m_dwMaxCache, c.dwThroughput);
        m_Flow->UnregisterFilter(&filter);
    }
}

TEST_F(FlowControlTest, Options)
{
    Make(100000);
    CTestFilter filter;
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);

    for (BYTE byBad : {BYTE(0), BYTE(64)})
        EXPECT_EQ(m_Flow->SetOption(QoS_PRIORITY_LEVELS_OPT, &byBad), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_Flow->SetOption(QoS_PRIORITY_LEVELS_OPT, nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_Flow->GetLevels().size(), 64u);
    BYTE byLevels = 16;
    ASSERT_EQ(m_Flow->SetOption(QoS_PRIORITY_LEVELS_OPT, &byLevels), CM_OK);
    BYTE byRead = 0;
    ASSERT_EQ(m_Flow->GetOption(QoS_PRIORITY_LEVELS_OPT, &byRead), CM_OK);
    EXPECT_EQ(byRead, 16);
    ASSERT_EQ(Send(10, &filter, 0, 1000), CM_OK);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 15u);
    for (int i = 0; i < 40; ++i)
        Send(3000, &filter, 0, 1);
    EXPECT_EQ(filter.m_FilteredLevels.back(), 0u);

    // The tight setting is kept as given and, any value but 0, spaces the
    // adjusted priorities of the next registration by their differences.
    EXPECT_EQ(m_Flow->SetOption(QoS_TIGHT_PRIORITY_OPT, nullptr), CM_ERROR_INVALID_ARG);
    DWORD dwTight = 5;
    ASSERT_EQ(m_Flow->SetOption(QoS_TIGHT_PRIORITY_OPT, &dwTight), CM_OK);
    dwTight = 0;
    ASSERT_EQ(m_Flow->GetOption(QoS_TIGHT_PRIORITY_OPT, &dwTight), CM_OK);
    EXPECT_EQ(dwTight, 5u);
    CTestFilter later;
    ASSERT_EQ(m_Flow->RegisterFilter(&later, 4, &m_Forward), CM_OK);
    EXPECT_EQ(m_Flow->GetFilters()[1].m_byAdjustedPriority, 1 + (4 - 1) - 1);
    m_Flow->UnregisterFilter(&later);

    DWORD dwBW = 0;
    EXPECT_EQ(m_Flow->SetOption(QoS_BW_OPT, &dwBW), CM_ERROR_FAILURE);
    dwBW = 150000;
    ASSERT_EQ(m_Flow->SetOption(QoS_BW_OPT, &dwBW), CM_OK);
    EXPECT_EQ(m_Flow->GetRate(), 150000u);
    EXPECT_EQ(m_Eva->GetBandwidth(), 150000u);

    CBandwidthEvaluator* pEva = nullptr;
    ASSERT_EQ(m_Flow->GetOption(QoS_BW_EVALUATOR_OPT, &pEva), CM_OK);
    EXPECT_EQ(pEva, m_Eva.Get());
    EXPECT_EQ(m_Flow->GetOption(QoS_BW_EVALUATOR_OPT, nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_Flow->GetOption(QoS_BW_OPT, nullptr), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Flow->SetOption(99, &dwBW), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Flow->GetOption(99, &dwBW), CM_ERROR_FAILURE);
    // The evaluator's codes pass through; 28 is none of its own.
    DWORD dwConf = 7;
    EXPECT_EQ(m_Flow->SetOption(QoS_CONF_ID_OPT, &dwConf), CM_ERROR_FAILURE);

    // Without its evaluator the flow control keeps its bandwidth.
    m_Eva = nullptr;
    EXPECT_EQ(m_Flow->GetOption(QoS_BW_EVALUATOR_OPT, &pEva), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Flow->SetOption(QoS_BW_OPT, &dwBW), CM_ERROR_FAILURE);
    m_Flow->UnregisterFilter(&filter);
}

TEST_F(FlowControlTest, EvaluatorDecisionsReachTheFilters)
{
    Make(100000);
    CFakeMonitor mon;
    CQoSReferenceFilter filter(10000, 300000, 0);
    m_Forward.m_pMonitor = &mon;
    ASSERT_EQ(m_Flow->RegisterFilter(&filter, 1, &m_Forward), CM_OK);
    ASSERT_EQ(m_Eva->Register(&mon), CM_OK);
    DWORD dwInput = 1000000;
    ASSERT_EQ(m_Eva->SetOption(QoS_INPUT_RATE_OPT, &dwInput), CM_OK);
    CCmTestClock::AdvanceMs(100);
    m_Eva->OnNetworkAdjustment(ADJUST_SEVERE, 10, 0.0f, 0.0f, 700, 5000, &mon);
    EXPECT_EQ(m_Flow->GetRate(), 11264u);
    EXPECT_EQ(filter.GetBandwidth(), 11264u);
    EXPECT_NE(filter.GetState() & ADJUST_DOWN, 0);
    m_Flow->UnregisterFilter(&filter);
}

}  // namespace
