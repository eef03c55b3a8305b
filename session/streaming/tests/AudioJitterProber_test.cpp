// The jitter prober on the toolkit's test clock: pings numbered and stamped,
// echoes turned into delay and jitter, losses, the six-ping full report and
// the copy of a report record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "session/streaming/AudioJitterProber.h"
#include "toolkit/CmTestClock.h"

namespace {

// What the prober reported: a snapshot of each record and its flag.
struct CReportSeen
{
    bool bFull;
    DWORD dwSent, dwLost;
    DWORD dwAvgDelay, dwMinDelay, dwMaxDelay, dwCurDelay;
    DWORD dwAvgJitter, dwMinJitter, dwMaxJitter, dwCurJitter;
    // The GetResv() table split into two parallel vectors: entry i here belongs to entry i of
    // resvValues.
    std::vector<std::string> resvNames;
    std::vector<DWORD> resvValues;
};

// Copies the figures out during the call, so that no test depends on the record once Report has
// returned.
class CRecordingProberSink : public IAudioJitterProberSink
{
public:
    // The tests take their pings straight from GetPingInfo, so a call here leaves no record.
    DWORD Ping(CPingMcsInfo*) override { return 0; }

    DWORD Report(CJitterStatusInfo* r, BOOL bFull) override
    {
        // Positional initialisation: the getters must stay in the order of CReportSeen's fields.
        // The figures are all DWORDs, so a swapped pair would still compile and only show up as
        // wrong numbers in the tests.
        CReportSeen s{bFull != FALSE,     r->GetTotalSend(),  r->GetLost(),      r->GetAvgDelay(),
                      r->GetMinDelay(),   r->GetMaxDelay(),   r->GetCurDelay(),  r->GetAvgJitter(),
                      r->GetMinJitter(),  r->GetMaxJitter(),  r->GetCurJitter(), {},
                      {}};
        for (DWORD i = 0; i < r->GetResvLen(); ++i) {
            // A name with no zero in its first eight characters is cut there and not read any
            // further.
            s.resvNames.emplace_back(r->GetResv()[i].szName, strnlen(r->GetResv()[i].szName, 8));
            s.resvValues.push_back(r->GetResv()[i].dwValue);
        }
        m_Reports.push_back(s);
        return 0;
    }

    std::vector<CReportSeen> m_Reports;
};

class AudioJitterProber : public ::testing::Test
{
protected:
    // The last argument, 6, is the number of pings a full report covers, and the tests below count
    // on it. Init answers 1 for success, whereas OnReceive answers 0.
    void SetUp() override { ASSERT_EQ(m_Prober.Init(&m_Sink, 258, 2, 0, 7, CCmString(), 10, 6), 1u); }

    // Sends the next ping and echoes it aDelayMs later.
    void Echo(DWORD aDelayMs)
    {
        CPingMcsInfo* pPing = m_Prober.GetPingInfo();
        ASSERT_NE(pPing, nullptr);
        // The echo is a new record that takes over just the number and the stamp. The clock moves
        // after the ping was stamped and before OnReceive, so the measured delay is aDelayMs.
        CPingMcsInfo echo;
        echo.SetSeq(pPing->GetSeq());
        echo.SetSndTimeStamp(pPing->GetSndTimeStamp());
        CCmTestClock::AdvanceMs(aDelayMs);
        EXPECT_EQ(m_Prober.OnReceive(&echo), 0u);
    }

    // Declared first, so the test clock is in place before the prober is built and goes away after
    // it. The sink likewise outlives the prober that was given its address.
    CCmTestClock::Scope m_Clock{1000000000};
    CRecordingProberSink m_Sink;
    CAudioJitterProber m_Prober;
};

TEST_F(AudioJitterProber, FirstPingIsOneStampedNowWithoutLoss)
{
    CPingMcsInfo* pPing = m_Prober.GetPingInfo();
    ASSERT_NE(pPing, nullptr);
    EXPECT_EQ(pPing->GetSeq(), 1u);
    // Equal because the test clock stands still between the two calls.
    EXPECT_EQ(pPing->GetSndTimeStamp(), CAudioJitterProber::Now());
    EXPECT_EQ(pPing->GetConfID(), 258u);
    EXPECT_EQ(pPing->GetUserId(), 7u);
    EXPECT_TRUE(m_Sink.m_Reports.empty());
}

TEST_F(AudioJitterProber, DelayAndJitterFollowTheEchoes)
{
    // The first sample seeds the delay figures. After that they fit an average of four parts old
    // to one part new: (4 * 100 + 200) / 5 = 120, then (4 * 120 + 100) / 5 = 116. The current
    // jitter is the sample's distance from the new average: 200 - 120 = 80, then 116 - 100 = 16.
    Echo(100);
    Echo(200);
    Echo(100);
    ASSERT_EQ(m_Sink.m_Reports.size(), 3u);
    const CReportSeen& a = m_Sink.m_Reports[0];
    EXPECT_FALSE(a.bFull);
    EXPECT_EQ(a.dwAvgDelay, 100u);
    EXPECT_EQ(a.dwMinDelay, 100u);
    EXPECT_EQ(a.dwMaxDelay, 100u);
    const CReportSeen& b = m_Sink.m_Reports[1];
    EXPECT_EQ(b.dwAvgDelay, 120u);
    EXPECT_EQ(b.dwMaxDelay, 200u);
    EXPECT_EQ(b.dwCurJitter, 80u);
    EXPECT_EQ(b.dwMinJitter, 80u);
    EXPECT_EQ(b.dwMaxJitter, 80u);
    EXPECT_EQ(b.dwAvgJitter, 80u);
    const CReportSeen& c = m_Sink.m_Reports[2];
    EXPECT_EQ(c.dwAvgDelay, 116u);
    EXPECT_EQ(c.dwMinDelay, 100u);
    EXPECT_EQ(c.dwCurJitter, 16u);
    EXPECT_EQ(c.dwMaxJitter, 80u);
    EXPECT_EQ(c.dwMinJitter, 16u);
    // The jitter is averaged in the same way, seeded by the 80, and cut to a whole number: (4 * 80
    // + 16) / 5 = 67.2 gives 67.
    EXPECT_EQ(c.dwAvgJitter, 67u);
}

// A ping without an echo is lost and taken as the longest delay, in its
// place of the window (here the second: it seeds the jitter).
TEST_F(AudioJitterProber, UnansweredPingIsLostAtTheLongestDelay)
{
    Echo(100);
    m_Prober.GetPingInfo();
    // An open ping is not lost yet. The next GetPingInfo closes it, so the loss of ping 2 is
    // reported when ping 3 is made.
    EXPECT_EQ(m_Sink.m_Reports.size(), 1u);
    CPingMcsInfo* pThird = m_Prober.GetPingInfo();
    EXPECT_EQ(pThird->GetSeq(), 3u);
    ASSERT_EQ(m_Sink.m_Reports.size(), 2u);
    const CReportSeen& lost = m_Sink.m_Reports[1];
    EXPECT_FALSE(lost.bFull);
    EXPECT_EQ(lost.dwLost, 1u);
    EXPECT_EQ(lost.dwCurDelay, CAudioJitterProber::kMaxDelay);
    // (4 * 100 + 10000) / 5 = 2080. The distance 10000 - 2080 = 7920 is the first jitter value and
    // so fills all four jitter figures.
    EXPECT_EQ(lost.dwAvgDelay, 2080u);
    EXPECT_EQ(lost.dwMaxDelay, CAudioJitterProber::kMaxDelay);
    EXPECT_EQ(lost.dwMinDelay, 100u);
    EXPECT_EQ((std::vector<DWORD>{lost.dwCurJitter, lost.dwMinJitter, lost.dwMaxJitter, lost.dwAvgJitter}),
              (std::vector<DWORD>(4, 7920)));
    CPingMcsInfo echo;
    echo.SetSeq(3);
    echo.SetSndTimeStamp(pThird->GetSndTimeStamp());
    CCmTestClock::AdvanceMs(200);
    EXPECT_EQ(m_Prober.OnReceive(&echo), 0u);
    ASSERT_EQ(m_Sink.m_Reports.size(), 3u);
    const CReportSeen& next = m_Sink.m_Reports[2];
    // (4 * 2080 + 200) / 5 = 1704, and 1704 - 200 = 1504 is the jitter. Its average is (4 * 7920 +
    // 1504) / 5 = 6636.8, cut to 6636.
    EXPECT_EQ(next.dwAvgDelay, 1704u);
    EXPECT_EQ(next.dwCurJitter, 1504u);
    EXPECT_EQ(next.dwMinJitter, 1504u);
    EXPECT_EQ(next.dwMaxJitter, 7920u);
    EXPECT_EQ(next.dwAvgJitter, 6636u);
}

// A server that never echoes: every window is reported, all lost at the
// longest delay.
TEST_F(AudioJitterProber, ServerThatNeverEchoesIsReportedAtTheLongestDelay)
{
    for (int i = 0; i < 13; ++i)
        ASSERT_NE(m_Prober.GetPingInfo(), nullptr);
    // Twelve losses, each with its interim report, and two full reports.
    ASSERT_EQ(m_Sink.m_Reports.size(), 14u);
    // Ping 7 brings the sixth loss at index 5 and the full report at 6. The next six losses take 7
    // to 12, and ping 13 adds the second full report at 13.
    for (size_t at : {size_t(6), size_t(13)}) {
        SCOPED_TRACE(at);
        const CReportSeen& full = m_Sink.m_Reports[at];
        EXPECT_TRUE(full.bFull);
        EXPECT_EQ(full.dwSent, 6u);
        EXPECT_EQ(full.dwLost, 6u);
        EXPECT_EQ((std::vector<DWORD>{full.dwAvgDelay, full.dwMinDelay, full.dwMaxDelay}),
                  (std::vector<DWORD>(3, CAudioJitterProber::kMaxDelay)));
        // Each sample equals the average, so there is no distance between them to count as jitter.
        EXPECT_EQ(full.dwMaxJitter, 0u);
    }
}

TEST_F(AudioJitterProber, SampleEdges)
{
    // An echo stamped in the future gives 0; a 12 s round trip the cap.
    CPingMcsInfo* pPing = m_Prober.GetPingInfo();
    CPingMcsInfo echo;
    echo.SetSeq(pPing->GetSeq());
    // An unsigned difference would wrap round here and end up at the cap; the expected 0 rules
    // that out.
    echo.SetSndTimeStamp(pPing->GetSndTimeStamp() + 5000);
    EXPECT_EQ(m_Prober.OnReceive(&echo), 0u);
    EXPECT_EQ(m_Sink.m_Reports.back().dwCurDelay, 0u);
    Echo(12000);
    EXPECT_EQ(m_Sink.m_Reports.back().dwCurDelay, CAudioJitterProber::kMaxDelay);
}

TEST_F(AudioJitterProber, StaleEchoChangesNothingAndDuplicatesCountTwice)
{
    Echo(100);
    CPingMcsInfo* pPing = m_Prober.GetPingInfo();
    CPingMcsInfo stale;
    // Ping 2 is the open one, so an echo numbered 1 no longer matches: it is answered with 1 and
    // reports nothing.
    stale.SetSeq(1);
    EXPECT_EQ(m_Prober.OnReceive(&stale), 1u);
    EXPECT_EQ(m_Sink.m_Reports.size(), 1u);
    EXPECT_EQ(m_Prober.OnReceive(nullptr), 1u);

    CPingMcsInfo echo;
    echo.SetSeq(pPing->GetSeq());
    echo.SetSndTimeStamp(pPing->GetSndTimeStamp());
    EXPECT_EQ(m_Prober.OnReceive(&echo), 0u);
    // The clock has not moved, so both copies measure 0. The first takes the average from 100 to
    // 80, with jitter 80; the second takes it to 64, with jitter 64. Had the second not started
    // the jitter figures over, the maximum would still read 80.
    EXPECT_EQ(m_Prober.OnReceive(&echo), 0u);
    ASSERT_EQ(m_Sink.m_Reports.size(), 3u);
    // Both copies are the window's second place: each seeds the jitter.
    EXPECT_EQ(m_Sink.m_Reports[2].dwMaxJitter, 64u);
    EXPECT_EQ(m_Sink.m_Reports[2].dwAvgJitter, 64u);
    // The stale echo did not close ping 2: no loss is counted for it.
    m_Prober.GetPingInfo();
    EXPECT_EQ(m_Sink.m_Reports.size(), 3u);
}

TEST_F(AudioJitterProber, SeventhPingDeliversTheFullReportThenResets)
{
    for (int i = 0; i < 5; ++i)
        Echo(50);
    m_Prober.GetPingInfo();  // ping 6, never answered
    const size_t nBefore = m_Sink.m_Reports.size();
    CPingMcsInfo* pSeventh = m_Prober.GetPingInfo();
    EXPECT_EQ(pSeventh->GetSeq(), 7u);
    // Ping 6's loss, then the full report.
    ASSERT_EQ(m_Sink.m_Reports.size(), nBefore + 2);
    EXPECT_FALSE(m_Sink.m_Reports[nBefore].bFull);
    // A copy and not a reference: the echo below appends to m_Reports, which may move its storage,
    // and full is read once more after that.
    const CReportSeen full = m_Sink.m_Reports[nBefore + 1];
    EXPECT_TRUE(full.bFull);
    EXPECT_EQ(full.dwSent, 6u);
    EXPECT_EQ(full.dwLost, 1u);
    // The test supplies none of these entries: the full report brings the three names, in this
    // order, with value 0.
    EXPECT_EQ(full.resvNames, (std::vector<std::string>{"AllMem", "UsRat", "Connect"}));
    EXPECT_EQ(full.resvValues, (std::vector<DWORD>{0, 0, 0}));

    // The next window starts from zero; ping 7 seeds the delays again.
    CPingMcsInfo echo;
    echo.SetSeq(7);
    echo.SetSndTimeStamp(pSeventh->GetSndTimeStamp());
    CCmTestClock::AdvanceMs(30);
    m_Prober.OnReceive(&echo);
    const CReportSeen& next = m_Sink.m_Reports.back();
    EXPECT_EQ(next.dwSent, 0u);
    EXPECT_EQ(next.dwLost, 0u);
    EXPECT_EQ(next.dwAvgDelay, 30u);
    EXPECT_EQ(next.dwMaxJitter, 0u);
    // The current jitter outlives the reset, as the first sample of a window sets none. It is
    // still that of ping 6: 10000 - (4 * 50 + 10000) / 5 = 7960.
    EXPECT_EQ(next.dwCurJitter, full.dwCurJitter);
}

TEST_F(AudioJitterProber, ReinitRestartsTheSequenceAndCountsTheOpenPing)
{
    Echo(100);
    m_Prober.GetPingInfo();
    // Init again without UnInit: the numbers restart at 1 and the new ids apply, but ping 2 of the
    // earlier run is still open and becomes the one loss counted below.
    ASSERT_EQ(m_Prober.Init(&m_Sink, 259, 2, 0, 8, CCmString(), 10, 6), 1u);
    CPingMcsInfo* pPing = m_Prober.GetPingInfo();
    EXPECT_EQ(pPing->GetSeq(), 1u);
    EXPECT_EQ(pPing->GetConfID(), 259u);
    CPingMcsInfo answer;
    answer.SetSeq(1);
    answer.SetSndTimeStamp(pPing->GetSndTimeStamp());
    EXPECT_EQ(m_Prober.OnReceive(&answer), 0u);
    EXPECT_EQ(m_Sink.m_Reports.back().dwLost, 1u);

    m_Prober.UnInit();
    EXPECT_EQ(m_Prober.GetPingInfo(), nullptr);
    CPingMcsInfo echo;
    EXPECT_EQ(m_Prober.OnReceive(&echo), 1u);
}

TEST(AudioJitterProberRecords, SessionTypeFolding)
{
    // The expected values fit this rule: up to 99 unchanged, above that the tens plus the last
    // digit, so 150 gives 15 + 0 and 1001 gives 100 + 1. Where that sum does not fit a BYTE, as
    // with 2559 (255 + 9 = 264), 90 plus the last digit is expected.
    struct Case
    {
        DWORD dwIn;
        BYTE byOut;
    } const kCases[] = {{2, 2}, {99, 99}, {150, 15}, {1001, 101}, {3000, 90}, {2559, 99}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dwIn);
        EXPECT_EQ(CAudioJitterProber::FoldSessionType(c.dwIn), c.byOut);
        EXPECT_EQ(CPingMcsInfo(1, c.dwIn, 0, 1).GetSessionType(), c.byOut);
        EXPECT_EQ(CJitterStatusInfo(1, c.dwIn, 0, 1, CCmString()).GetSessionType(), c.byOut);
    }
}

TEST(AudioJitterProberRecords, CopyOwnsItsOwnTable)
{
    CJitterStatusInfo original(7, 2, 3, 8, CCmString("name"));
    original.SetMaxDealy(30);
    ParaMap table[2] = {{"AllMem", 1024}, {"UsRat", 50}};
    original.SetResv(table, 2);
    // A null table or a length of 0 is ignored, and the two entries set before stay.
    original.SetResv(nullptr, 5);
    original.SetResv(table, 0);
    ASSERT_EQ(original.GetResvLen(), 2u);

    CJitterStatusInfo copy(original);
    EXPECT_NE(copy.GetResv(), original.GetResv());
    EXPECT_EQ(copy.GetResvLen(), 2u);
    EXPECT_EQ(std::memcmp(copy.GetResv(), original.GetResv(), sizeof(table)), 0);
    EXPECT_EQ(copy.GetMaxDelay(), 30u);
    EXPECT_EQ(copy.GetUserName(), "name");
    // Copying a record onto itself must keep its table; releasing the old table before reading the
    // source would lose it.
    copy.DeepCopy(copy);
    EXPECT_EQ(copy.GetResvLen(), 2u);
}

} // namespace
