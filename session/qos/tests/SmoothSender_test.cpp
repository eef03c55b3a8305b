// Smooth sender: the allowance, the cache and its limit, the batch rule of
// the timer, the option update limits, and the rates a stream and its bursts
// leave at.
#include <gtest/gtest.h>

#include <vector>

#include "session/qos/SmoothSender.h"
#include "session/qos/tests/QoSTestKit.h"
#include "toolkit/CmMessageBlock.h"
#include "toolkit/CmTestClock.h"

namespace {

class SmoothSenderTest : public ::testing::Test
{
protected:
    CmResult Send(DWORD dwLen, DWORD dwAfterMs)
    {
        CCmTestClock::AdvanceMs(dwAfterMs);
        CCmMessageBlock block(dwLen, nullptr, 0, dwLen);
        return m_Sender->ForwardData(block, QoSNowMs());
    }

    void Tick(DWORD dwAfterMs)
    {
        CCmTestClock::AdvanceMs(dwAfterMs);
        m_Sender->OnTimer(nullptr);
    }

    CCmTestClock::Scope m_Clock{6000000000};
    CFakeForward m_Next;
    CCmComAutoPtr<CSmoothSender> m_Sender{new CSmoothSender(131072, &m_Next)};
};

TEST_F(SmoothSenderTest, ABlockGoesWhenHalfOfItFitsTheAllowance)
{
    // 10 ms earn 1310 bytes.
    EXPECT_EQ(Send(2619, 10), CM_OK);
    EXPECT_EQ(m_Next.m_dwBlocks, 1u);
    EXPECT_EQ(m_Sender->GetCachedBlocks(), 0u);

    CCmTestClock::AdvanceMs(1000);  // a second of silence: the allowance starts again
    EXPECT_EQ(Send(100, 1), CM_OK);
    EXPECT_EQ(m_Next.m_dwBlocks, 1u);
    EXPECT_EQ(m_Sender->GetCachedBlocks(), 1u);
    EXPECT_TRUE(m_Sender->IsStarted()) << "caching into an empty cache starts the timer";
}

TEST_F(SmoothSenderTest, TheBlockOverHalfTheAllowanceWaits)
{
    EXPECT_EQ(Send(2620, 10), CM_OK);
    EXPECT_EQ(m_Next.m_dwBlocks, 0u);
    EXPECT_EQ(m_Sender->GetCacheSize(), 2620u);
    // Late blocks go even without an allowance; in-time ones wait.
    Tick(500);
    EXPECT_EQ(m_Next.m_dwBlocks, 1u) << "the allowance of 500 ms covers it";
}

TEST_F(SmoothSenderTest, AFullCacheRefusesTheBlock)
{
    CCmTestClock::AdvanceMs(2000);
    // Each block arrives with no time passed: all are cached.
    for (int i = 0; i < 131; ++i)
        ASSERT_EQ(Send(1000, 0), CM_OK);
    ASSERT_EQ(Send(73, 0), CM_OK);
    ASSERT_EQ(m_Sender->GetCacheSize(), 131073u);
    CCmMessageBlock block(500, nullptr, 0, 500);
    EXPECT_EQ(m_Sender->ForwardData(block, QoSNowMs()), CM_ERROR_QOS_CACHE_FULL);
    EXPECT_EQ(block.GetChainedLength(), 500u) << "the refused block stays unread";
}

TEST_F(SmoothSenderTest, OneCallSendsFiveInTimeBlocks)
{
    CCmTestClock::AdvanceMs(2000);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(Send(100, 0), CM_OK);
    Tick(200);
    EXPECT_EQ(m_Next.m_dwBlocks, 5u);
    Tick(10);
    EXPECT_EQ(m_Next.m_dwBlocks, 7u);
    // 201 empty ticks stop the timer.
    for (int i = 0; i < 201; ++i)
        Tick(10);
    EXPECT_FALSE(m_Sender->IsStarted());
}

TEST_F(SmoothSenderTest, OptionsChangeAtMostOncePerSecond)
{
    DWORD dw = 50000;
    EXPECT_EQ(m_Sender->SetOption(QoS_THROUGHPUT_OPT, &dw), CM_OK);
    EXPECT_EQ(m_Sender->GetThroughput(), 131072u) << "within a second of construction";
    CCmTestClock::AdvanceMs(1000);
    EXPECT_EQ(m_Sender->SetOption(QoS_THROUGHPUT_OPT, &dw), CM_OK);
    EXPECT_EQ(m_Sender->GetThroughput(), 50000u);
    dw = 60000;
    EXPECT_EQ(m_Sender->SetOption(QoS_MIN_OUTPUT_OPT, &dw), CM_OK);
    EXPECT_EQ(m_Sender->SetOption(QoS_THROUGHPUT_OPT, &dw), CM_OK);
    EXPECT_EQ(m_Sender->GetThroughput(), 50000u);
    EXPECT_EQ(m_Sender->SetOption(QoS_THROUGHPUT_OPT, nullptr), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Sender->SetOption(QoS_PEEK_FLAG_OPT, nullptr), CM_ERROR_INVALID_ARG);
    EXPECT_EQ(m_Sender->Pause(), CM_OK);
    EXPECT_EQ(m_Sender->Pause(), CM_ERROR_FAILURE);
    EXPECT_EQ(m_Sender->UnPause(), CM_OK);
}

TEST_F(SmoothSenderTest, WithoutADownstreamItsValuesAreNotAnswered)
{
    CCmComAutoPtr<CSmoothSender> alone(new CSmoothSender(131072, nullptr));
    for (DWORD dwOpt : {QoS_MAX_CACHE_OPT, QoS_MIN_OUTPUT_OPT, QoS_MIN_CACHE_OPT}) {
        SCOPED_TRACE(dwOpt);
        DWORD dw = 7;
        EXPECT_EQ(alone->GetOption(dwOpt, &dw), CM_ERROR_FAILURE);
        EXPECT_EQ(dw, 7u);
        EXPECT_EQ(m_Sender->GetOption(dwOpt, &dw), CM_OK);
    }
    DWORD dw = 0;
    EXPECT_EQ(m_Sender->GetOption(QoS_MIN_OUTPUT_OPT, &dw), CM_OK);
    EXPECT_EQ(dw, 131072u / 4);
}

TEST_F(SmoothSenderTest, TheAllowanceIsSpentOnce)
{
    CCmTestClock::AdvanceMs(2000);
    ASSERT_EQ(Send(1000, 0), CM_OK);
    ASSERT_EQ(m_Sender->GetCachedBlocks(), 1u);
    // 10 ms earn 1310 bytes: the waiting block takes 1000 of them, and the new
    // block, half of which is more than what is left, waits.
    ASSERT_EQ(Send(1000, 10), CM_OK);
    EXPECT_EQ(m_Next.m_dwBlocks, 1u);
    EXPECT_EQ(m_Sender->GetCachedBlocks(), 1u);
}

// The allowance restarts at a last send later than now, as at the 32-bit
// millisecond wrap, and after a second without one; else 272 ms earn 35651
// bytes and a block of 50000 goes at once.
TEST_F(SmoothSenderTest, TheAllowanceRestartsAtALaterLastSendAndAfterASecond)
{
    struct Case
    {
        const char* name;
        int64_t nStartMs;
        DWORD dwAfterMs;
        DWORD dwSent;
    } const kCases[] = {
        {"272 ms", 0x7FFFFF00, 272, 1},
        {"272 ms across the wrap", 0xFFFFFF00, 272, 0},
        {"1001 ms", 0x7FFFFF00, 1001, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CCmTestClock::Set(c.nStartMs * 1000);
        CFakeForward next;
        CCmComAutoPtr<CSmoothSender> sender(new CSmoothSender(131072, &next));
        CCmTestClock::AdvanceMs(c.dwAfterMs);
        CCmMessageBlock block(50000, nullptr, 0, 50000);
        EXPECT_EQ(sender->ForwardData(block, QoSNowMs()), CM_OK);
        EXPECT_EQ(next.m_dwBlocks, c.dwSent);
        EXPECT_EQ(sender->GetCachedBlocks(), 1u - c.dwSent);
    }
}

// The allowance is rate times milliseconds, computed in 64 bits: at 100 MB/s
// half a second earns 50 MB (a 32-bit product wraps to 2.7 MB), so a block of
// 10 MB goes at once.
TEST_F(SmoothSenderTest, AHighRateEarnsItsWholeAllowance)
{
    CFakeForward next;
    CCmComAutoPtr<CSmoothSender> sender(new CSmoothSender(100000000, &next));
    CCmTestClock::AdvanceMs(500);
    CCmMessageBlock block(10000000, nullptr, 0, 10000000);
    EXPECT_EQ(sender->ForwardData(block, QoSNowMs()), CM_OK);
    EXPECT_EQ(next.m_dwBlocks, 1u);
    EXPECT_EQ(sender->GetCachedBlocks(), 0u);
}

// A block goes once half of it is earned, and the allowance restarts at each
// send: a stream of blocks just under twice what each gap earns leaves at
// almost twice the throughput, none of it waiting.
TEST_F(SmoothSenderTest, BlocksOfTwiceTheGapsEarningsLeaveAtOnce)
{
    struct Case
    {
        DWORD dwBlock;
        DWORD dwGapMs;
    } const kCases[] = {{2619, 10}, {5241, 20}, {13105, 50}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwBlock);
        m_Sender = new CSmoothSender(131072, &m_Next);
        const DWORD dwBlocks = m_Next.m_dwBlocks;
        const DWORD dwBytes = m_Next.m_dwBytes;
        const DWORD dwPerSecond = 1000 / c.dwGapMs;
        for (DWORD i = 0; i < dwPerSecond; ++i) {
            ASSERT_EQ(Send(c.dwBlock, c.dwGapMs), CM_OK);
            ASSERT_EQ(m_Sender->GetCachedBlocks(), 0u) << "block " << i;
        }
        EXPECT_EQ(m_Next.m_dwBlocks - dwBlocks, dwPerSecond);
        const DWORD dwSecond = m_Next.m_dwBytes - dwBytes;
        EXPECT_GT(dwSecond, 2u * 131072 * 99 / 100);
        EXPECT_LE(dwSecond, 2u * 131072);
    }
}

TEST_F(SmoothSenderTest, BurstsLeaveAtTheRatePlusOneBlock)
{
    struct Case
    {
        DWORD dwBlock;
        DWORD dwBurst;
    } const kCases[] = {{2619, 5}, {1310, 10}, {6550, 2}, {300, 43}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwBlock);
        m_Sender = new CSmoothSender(131072, &m_Next);
        CCmTestClock::AdvanceMs(1001);
        // A burst every 100 ms, about the rate on average; the timer every 10 ms.
        std::vector<DWORD> perTenMs;
        const DWORD dwBase = m_Next.m_dwBytes;
        for (int t = 0; t < 300; ++t) {
            if (t % 10 == 0) {
                for (DWORD b = 0; b < c.dwBurst; ++b)
                    Send(c.dwBlock, 0);
            }
            Tick(10);
            perTenMs.push_back(m_Next.m_dwBytes - dwBase);
        }
        // Any second of output.
        for (size_t k = 100; k < perTenMs.size(); ++k)
            EXPECT_LE(perTenMs[k] - perTenMs[k - 100], 131072u + c.dwBlock) << "second ending at " << k;
        EXPECT_GE(perTenMs.back(), 3u * c.dwBlock * c.dwBurst * 9 / 10 * 10 - 2 * 131072u);
    }
}

}  // namespace
