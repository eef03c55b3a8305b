// Pauses of a recording: the conversions between record and play time,
// the play list derived from the play range, out-of-sequence pause records
// and the blob the engine sends the framework.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/trvbase/TRVStream.h"
#include "player/framework/rvn_pause_mgr.h"
#include "testing/CmAllocationCounter.h"

namespace {

std::vector<std::string> g_pauseLog;

void PauseLogHook(const char* lpszModule, uint32_t dwLevel, const char* lpszText)
{
    g_pauseLog.push_back(std::string(lpszModule) + "/" + std::to_string(dwLevel) + "/" + lpszText);
}

void AddPause(CRVNPauseMgr& m, uint32_t from, uint32_t to)
{
    m.AddRecordPauseStatus(from, 1);
    m.AddRecordPauseStatus(to, 0);
}

// A recording of 1000 to 60000 with one pause, played from playStart to
// its end: true when the play list was derived.
bool CheckOnePause(CRVNPauseMgr& m, uint32_t from, uint32_t to, uint32_t playStart)
{
    m.SetRecordStartEndTime(1000, 60000);
    AddPause(m, from, to);
    m.SetPlayStartEndTime(playStart, 60000);
    return m.CheckValidPauseInfo();
}

std::vector<uint8_t> PauseBlob(CRVNPauseMgr& m)
{
    TRVMemoryOutputStream out;
    TRVDataStream ds(out);
    EXPECT_TRUE(m.SerializeTo(ds));
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    return std::vector<uint8_t>(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
}

TEST(PauseMgr, ConvertsAcrossRecordPauses)
{
    CRVNPauseMgr m;
    m.SetRecordStartEndTime(1000, 60000);
    AddPause(m, 10000, 15000);
    AddPause(m, 30000, 32000);
    EXPECT_EQ(m.ReCalcPlayTimePlusPause(20000, 0), 25000u);
    EXPECT_EQ(m.ReCalcPlayTimeSubPause(30000, 0), 24000u);  // 1000 ms into the second pause
    EXPECT_EQ(m.ReCalcPlayTimeSubPause(5000, 0), 5000u);
    EXPECT_EQ(m.ReCalcPlayTimePlusPause(5000, 0), 5000u);
    EXPECT_EQ(m.GetTotalPauseTime(0), 7000u);
    // The play side works only once checked.
    EXPECT_EQ(m.ReCalcPlayTimePlusPause(20000, 1), 0u);
    EXPECT_EQ(m.ModifyTimeDuringPlay(100), 0u);
    EXPECT_EQ(PauseBlob(m).size(), 28u + 8 * 2);
}

TEST(PauseMgr, OutOfSequenceRecordsAreLoggedAndDropped)
{
    g_pauseLog.clear();
    CRVNPauseMgr m(PauseLogHook);
    m.SetRecordStartEndTime(1000, 0);
    m.AddRecordPauseStatus(5000, 0);  // resume without a pause
    m.AddRecordPauseStatus(8000, 1);
    m.AddRecordPauseStatus(9000, 1);  // pause while one is open
    m.AddRecordPauseStatus(8000, 0);  // resume at the pause's own time
    ASSERT_EQ(g_pauseLog.size(), 3u);
    EXPECT_EQ(g_pauseLog[0], "rvn_pse/3/Error pause info!");
    EXPECT_EQ(m.GetTotalPauseTime(0), 0u);  // still open: counts nothing
    // Closed at the record end only when it paused by then.
    m.SetRecordStartEndTime(1000, 7000);
    EXPECT_EQ(m.GetTotalPauseTime(0), 0u);
    m.SetRecordStartEndTime(1000, 12000);
    EXPECT_EQ(m.GetTotalPauseTime(0), 4000u);
    CRVNPauseMgr quiet;  // no hook: errors go nowhere
    quiet.AddRecordPauseStatus(1, 0);
}

TEST(PauseMgr, PlayListFollowsThePlayRange)
{
    struct Case {
        uint32_t playStart, playEnd;
        std::vector<std::pair<uint32_t, uint32_t>> want;
    };
    // Record 1000..100000; pauses {10000,15000}, {30000,32000}, open at 90000
    // but the record end is set first so it stays open for the check.
    const Case cases[] = {
        {1000, 100000, {{10000, 15000}, {30000, 32000}, {90000, 0}}},  // nothing cut
        {20000, 100000, {{30000, 32000}, {90000, 0}}},                  // front cut
        {20000, 50000, {{30000, 32000}, {90000, 90001}}},               // open one kept, closed at +1
        {500, 12000, {{10000, 15000}, {30000, 32000}, {90000, 90001}}},
    };
    for (const Case& c : cases) {
        CRVNPauseMgr m;
        m.SetRecordStartEndTime(1000, 100000);
        AddPause(m, 10000, 15000);
        AddPause(m, 30000, 32000);
        m.AddRecordPauseStatus(90000, 1);
        m.SetPlayStartEndTime(c.playStart, c.playEnd);
        ASSERT_TRUE(m.CheckValidPauseInfo()) << c.playStart;
        EXPECT_FALSE(m.CheckValidPauseInfo());
        ASSERT_EQ(m.GetRecordPauseCount(), c.want.size()) << c.playStart << ".." << c.playEnd;
        for (uint32_t i = 0; i < c.want.size(); ++i) {
            tagRECORDPAUSEINFO info;
            ASSERT_TRUE(m.GetRecordPauseInfo(i, info));
            EXPECT_EQ(info.dwPauseTime, c.want[i].first) << c.playStart << " #" << i;
            EXPECT_EQ(info.dwResumeTime, c.want[i].second) << c.playStart << " #" << i;
        }
        tagRECORDPAUSEINFO none;
        EXPECT_FALSE(m.GetRecordPauseInfo(uint32_t(c.want.size()), none));
        // Frozen: record setters and record conversions do nothing.
        m.AddRecordPauseStatus(95000, 0);
        EXPECT_EQ(m.ReCalcPlayTimePlusPause(100, 0), 0u);
    }
    CRVNPauseMgr bad;
    bad.SetPlayStartEndTime(5000, 5000);
    EXPECT_FALSE(bad.CheckValidPauseInfo());
}

TEST(PauseMgr, PlayConversionsAndPauseEnds)
{
    CRVNPauseMgr m;
    ASSERT_TRUE(CheckOnePause(m, 10000, 15000, 2000));
    EXPECT_EQ(m.ModifyTimeDuringPlay(8000), 13000u);  // exactly at the pause's start
    EXPECT_EQ(m.ModifyTimeDuringPlay(13000), 13000u); // exactly at its end
    EXPECT_EQ(m.ModifyTimeDuringPlay(7999), 7999u);
    EXPECT_EQ(m.ReCalcPlayTimePlusPause(10000, 1), 15000u);
    EXPECT_EQ(m.ReCalcPlayTimeSubPause(15000, 1), 10000u);
    EXPECT_EQ(m.GetTotalPauseTime(1), 5000u);
    // Each time report converts: the conversions copy nothing.
    const uint64_t nBefore = CmAllocationCount();
    EXPECT_EQ(m.ReCalcPlayTimeSubPause(15000, 1) + m.ReCalcPlayTimePlusPause(10000, 1) +
                  m.SubPauseByTotal(20000, 1000) + m.PlusPauseByTotal(5000, 1000),
              10000u + 15000u + 15000u + 5000u);
    EXPECT_EQ(CmAllocationCount() - nBefore, 0u);
}

// Times of the meeting's clock (what the engine reports, the session's
// start): a pause of 20000 to 25000 in a meeting that starts at 1000, as
// the player sees it.
TEST(PauseMgr, MeetingClockTimesAcrossAPause)
{
    CRVNPauseMgr m;
    ASSERT_TRUE(CheckOnePause(m, 20000, 25000, 1000));
    struct Case {
        uint32_t record, play;
    } const kCases[] = {
        {1000, 1000}, {19000, 19000}, {19500, 19500}, {19999, 19999}, {20000, 20000},
        {22000, 20000}, {25000, 20000}, {25001, 20001}, {30000, 25000}, {60000, 55000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(m.PlayTimeOf(c.record), c.play);
        // Back to record time: a time inside the pause comes back as the
        // pause's start.
        EXPECT_EQ(m.RecordTimeOf(c.play), c.record > 20000 && c.record <= 25000 ? 20000u : c.record);
    }
    // Before the play start, and with a list that is not checked, times
    // are kept.
    EXPECT_EQ(m.PlayTimeOf(500), 500u);
    CRVNPauseMgr open;
    open.SetRecordStartEndTime(1000, 60000);
    AddPause(open, 20000, 25000);
    EXPECT_EQ(open.PlayTimeOf(30000), 30000u);
    EXPECT_EQ(open.RecordTimeOf(30000), 30000u);
}

TEST(PauseMgr, NoRecordStartDoesNotWrap)
{
    CRVNPauseMgr m;
    m.SetPlayStartEndTime(5000, 9000);
    ASSERT_TRUE(m.CheckValidPauseInfo());
    EXPECT_EQ(m.ReCalcPlayTimeSubPause(100, 1), 0u);
    // Played from inside a pause the check keeps: the time before the play
    // start is 0, not a wrapped one.
    CRVNPauseMgr inside;
    inside.SetRecordStartEndTime(1, 100000);
    AddPause(inside, 9000, 12000);
    inside.SetPlayStartEndTime(10000, 100000);
    ASSERT_TRUE(inside.CheckValidPauseInfo());
    ASSERT_EQ(inside.GetRecordPauseCount(), 1u);
    EXPECT_EQ(inside.ReCalcPlayTimeSubPause(1000, 1), 0u);
}

TEST(PauseMgr, TelephoneFilesKeepTheirPlayLength)
{
    CRVNPauseMgr m;
    m.SetRecordStartEndTime(1000, 60000);
    AddPause(m, 10000, 15000);
    // 5 s from 8000: 2 s before the pause, 3 s after it.
    TelephoneFileInfo tele{8000, 13000, 0, 0, 20, 33};
    ASSERT_TRUE(m.ResetTeleTimeInfo(&tele));
    EXPECT_EQ(tele.dwStartTime, 8000u);
    EXPECT_EQ(tele.dwEndTime, 18000u);
    // A start inside a pause moves to just before it; not for a pause at 0 or 1.
    EXPECT_EQ(m.ModifyTeleStartTime(12000), 9999u);
    CRVNPauseMgr early;
    early.SetRecordStartEndTime(1, 60000);
    AddPause(early, 1, 500);
    EXPECT_EQ(early.ModifyTeleStartTime(200), 200u);
    EXPECT_FALSE(m.ResetTeleTimeInfo(nullptr));
}

TEST(PauseMgr, BlobRoundTripAndBadBlobs)
{
    CRVNPauseMgr m;
    m.SetRecordStartEndTime(1000, 60000);
    AddPause(m, 10000, 15000);
    AddPause(m, 30000, 32000);
    m.SetPlayStartEndTime(20000, 60000);
    ASSERT_TRUE(m.CheckValidPauseInfo());
    std::vector<uint8_t> blob = PauseBlob(m);
    ASSERT_EQ(blob.size(), 28u + 8 * (2 + 1));

    CRVNPauseMgr back;
    TRVMemoryInputStream in(blob.data(), blob.size());
    TRVDataStream ds(in);
    ASSERT_TRUE(back.SerializeFrom(ds));
    EXPECT_TRUE(back.IsChecked());
    EXPECT_EQ(back.GetPlayStartTime(), 20000u);
    EXPECT_EQ(back.GetRecordPauseCount(), 1u);
    EXPECT_EQ(PauseBlob(back), blob);

    CRVNPauseMgr empty;
    std::vector<uint8_t> e = PauseBlob(empty);
    ASSERT_EQ(e.size(), 28u);
    TRVMemoryInputStream ein(e.data(), e.size());
    TRVDataStream eds(ein);
    ASSERT_TRUE(back.SerializeFrom(eds));
    EXPECT_EQ(back.GetRecordPauseCount(), 0u);
    EXPECT_EQ(back.GetTotalPauseTime(0), 0u);

    // A count beyond the bytes, and a cut blob, fail without over-reading.
    std::vector<uint8_t> big = blob;
    big[20] = 0xFF;
    big[21] = 0xFF;
    for (const std::vector<uint8_t>& bad : {big, std::vector<uint8_t>(blob.begin(), blob.end() - 1)}) {
        CRVNPauseMgr r;
        TRVMemoryInputStream bin(bad.data(), bad.size());
        TRVDataStream bds(bin);
        EXPECT_FALSE(r.SerializeFrom(bds));
        EXPECT_EQ(r.GetRecordPauseCount(), 0u);
    }
}

// A blob read before its check carries a play list too: the check derives
// the play list afresh instead of adding to the one read.
TEST(PauseMgr, CheckAfterAnUncheckedBlobDerivesThePlayListAfresh)
{
    TRVMemoryOutputStream out;
    TRVDataStream w(out);
    // Record 1000..60000, play 2000..60000, unchecked; one record pause and
    // two play pauses.
    for (uint32_t v : {1000u, 60000u, 2000u, 60000u, 0u, 1u, 2u, 10000u, 15000u, 10000u, 15000u, 30000u, 32000u})
        w << v;
    TRVStreamBuffer* b = out.GetOutputStreamBuffer();
    std::vector<uint8_t> blob(b->GetBufferStart(), b->GetBufferStart() + b->GetBufferSize());
    CRVNPauseMgr m;
    TRVMemoryInputStream in(blob.data(), blob.size());
    TRVDataStream ds(in);
    ASSERT_TRUE(m.SerializeFrom(ds));
    EXPECT_FALSE(m.IsChecked());
    ASSERT_TRUE(m.CheckValidPauseInfo());
    EXPECT_EQ(m.GetRecordPauseCount(), 1u);
    EXPECT_EQ(m.GetTotalPauseTime(1), 5000u);
}

// Memory running out at any allocation of a change throws nothing and
// leaves the manager as it was, reported where the change has a result (the
// check then leaves it unchecked): a pause dropped from the play list would
// shift every play time after it.
TEST(PauseMgr, ChangesThatCannotAllocateLeaveTheManagerAsItWas)
{
    CRVNPauseMgr source;
    ASSERT_TRUE(CheckOnePause(source, 10000, 15000, 1000));
    static std::vector<uint8_t> s_checked;
    s_checked = PauseBlob(source);
    struct Case {
        const char* name;
        void (*setup)(CRVNPauseMgr&);
        // False when the change failed; the pause record has no result.
        bool (*change)(CRVNPauseMgr&);
        bool bReports;
    } const kCases[] = {
        {"pause",
         [](CRVNPauseMgr& m) {
             m.SetRecordStartEndTime(1000, 60000);
             AddPause(m, 10000, 15000);
         },
         [](CRVNPauseMgr& m) {
             m.AddRecordPauseStatus(30000, 1);
             return true;
         },
         false},
        {"check",
         [](CRVNPauseMgr& m) {
             m.SetRecordStartEndTime(1000, 60000);
             AddPause(m, 10000, 15000);
             AddPause(m, 30000, 32000);
             m.SetPlayStartEndTime(1000, 60000);
         },
         [](CRVNPauseMgr& m) { return m.CheckValidPauseInfo(); }, true},
        {"blob", [](CRVNPauseMgr&) {},
         [](CRVNPauseMgr& m) {
             TRVMemoryInputStream in(s_checked.data(), s_checked.size());
             TRVDataStream ds(in);
             return m.SerializeFrom(ds);
         },
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int64_t k = 0;
        for (;; ++k) {
            ASSERT_LT(k, 100);
            CRVNPauseMgr m;
            c.setup(m);
            const std::vector<uint8_t> before = PauseBlob(m);
            bool bDone = false;
            const CmFailingRun run = CmCallWithAllocationsFailingAfter(k, [&] { bDone = c.change(m); });
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            if (!run.bFailed) {
                EXPECT_TRUE(bDone);
                EXPECT_NE(PauseBlob(m), before);
                break;
            }
            if (c.bReports) {
                EXPECT_FALSE(bDone) << "allocation " << k;
            }
            EXPECT_EQ(PauseBlob(m), before) << "allocation " << k;
        }
        EXPECT_GT(k, 0);
    }
}

// A blob that does not fit the stream it is written to is reported.
TEST(PauseMgr, BlobIntoAStreamTooSmallFails)
{
    CRVNPauseMgr m;
    m.SetRecordStartEndTime(1000, 60000);
    AddPause(m, 10000, 15000);
    uint8_t room[8] = {};
    TRVMemoryOutputStream out(room, sizeof room);
    TRVDataStream ds(out);
    EXPECT_FALSE(m.SerializeTo(ds));
}

// Pauses recorded while another thread converts both ways and writes the
// blob: every blob read back holds as many pauses as it counts, each whole,
// and no conversion reads the list while a pause is being added.
TEST(PauseMgr, BlobsWrittenWhilePausesArriveAreWhole)
{
    CRVNPauseMgr m;
    m.SetRecordStartEndTime(1, 0xFFFFFFF0u);
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (uint32_t i = 1; i <= 3000; ++i)
            AddPause(m, i * 10, i * 10 + 5);
        done = true;
    });
    int blobs = 0;
    while (!done || blobs == 0) {
        m.ReCalcPlayTimeSubPause(20000, 0);
        m.ReCalcPlayTimePlusPause(20000, 0);
        std::vector<uint8_t> blob = PauseBlob(m);
        // Failures break out rather than return: the adder must be joined.
        EXPECT_GE(blob.size(), 28u);
        if (blob.size() < 28u)
            break;
        TRVMemoryInputStream in(blob.data(), blob.size());
        TRVDataStream ds(in);
        CRVNPauseMgr back;
        const bool read = back.SerializeFrom(ds);
        EXPECT_TRUE(read);
        if (!read)
            break;
        uint32_t r = uint32_t(blob[20]) | uint32_t(blob[21]) << 8 | uint32_t(blob[22]) << 16 | uint32_t(blob[23]) << 24;
        EXPECT_EQ(blob.size(), 28u + 8u * r);
        ++blobs;
    }
    adder.join();
    EXPECT_EQ(m.GetTotalPauseTime(0), 3000u * 5);
}

}  // namespace
