// Session buffers: which blocks reach a module, in which order and with
// which control command, in each work status.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "player/engine/tests/PseFakeParser.h"
#include "testing/CmAllocationCounter.h"

namespace {

struct BufferHostDouble : IPSEBufferHost {
    uint8_t status = 7;
    std::set<uint32_t> loaded{1, 4, 6, 20}, ready;
    struct Sent {
        uint32_t session, cmd, type, stamp;
    };
    std::vector<Sent> sent;
    uint8_t GetWorkStatus() override { return status; }
    int IsCCLoaded(uint32_t s) override { return loaded.count(s == 99 ? 6 : s) ? 1 : 0; }
    int IsPlayReady(uint32_t s) override { return ready.count(s) ? 1 : 0; }
    void NotifyCCBufferEnd(uint32_t s) override { sent.push_back({s, 2002, 1004, 0}); }
    int SendPDUToCC(uint32_t s, uint32_t cmd, uint32_t type, uint32_t len, const uint8_t* p) override
    {
        // The fixture blocks carry their stamp as their four bytes.
        uint32_t stamp = 0;
        if (p && len == 4)
            stamp = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        sent.push_back({s, cmd, type, stamp});
        return 0;
    }
};

struct BufferFixture : ::testing::Test {
    BufferHostDouble host;
    CRVNPSEBufferMgr mgr{&host};
    PseFakeParser parser;
    BufferFixture()
    {
        parser.Initialize(&mgr, nullptr);
        mgr.initialize(&parser);
    }
    void Put(uint32_t session, uint32_t stamp, int32_t end = 0)
    {
        const uint8_t bytes[4] = {uint8_t(stamp), uint8_t(stamp >> 8), uint8_t(stamp >> 16), uint8_t(stamp >> 24)};
        mgr.PutDataIntoBuffer(new CPSEDataBlock(session, stamp, RVN_PSE_SEND_CC_RAW_DATA, end, 4, bytes));
    }
    std::vector<std::pair<uint32_t, uint32_t>> CmdStamps() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        for (auto& s : host.sent)
            v.push_back({s.cmd, s.stamp});
        return v;
    }
};

using CS = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(BufferFixture, LoadedSendsEverythingInTimeOrderEndingWithInitEnd)
{
    host.status = 4;
    Put(1, 900000);
    Put(1, 300);
    Put(1, 5000);
    mgr.CheckBufferData(0);
    EXPECT_EQ(CmdStamps(), (CS{{2005, 300}, {2005, 5000}, {2006, 900000}}));
    EXPECT_EQ(mgr.IsEmptySession(1), 1);
}

TEST_F(BufferFixture, PlayingReleasesTwentyMillisecondsAheadAndKeepsTheRest)
{
    Put(20, 0);
    Put(20, 1020);
    Put(20, 1021);
    Put(20, 1000);
    mgr.CheckBufferData(1000);
    EXPECT_EQ(CmdStamps(), (CS{{2003, 0}, {2003, 1000}, {2003, 1020}}));
    EXPECT_EQ(mgr.IsEmptySession(20), 0);
    host.sent.clear();
    host.status = 8;  // paused: no look-ahead, command 0
    mgr.CheckBufferData(1021);
    EXPECT_EQ(CmdStamps(), (CS{{0, 1021}}));
}

TEST_F(BufferFixture, CameraBlocksGoOutEachWhenItComesDue)
{
    host.loaded.insert(21);
    for (uint32_t stamp : {1000u, 1000u, 1067u, 1133u, 1200u, 1267u, 1333u})
        Put(21, stamp);
    // Nothing due yet: nothing goes out.
    mgr.CheckBufferData(979);
    EXPECT_TRUE(host.sent.empty());
    // The camera's blocks have the same 20 ms as every session: the two of
    // 1000 go out, what lies beyond stays.
    mgr.CheckBufferData(980);
    EXPECT_EQ(CmdStamps(), (CS{{2003, 1000}, {2003, 1000}}));
    host.sent.clear();
    mgr.CheckBufferData(1046);
    EXPECT_TRUE(host.sent.empty());
    mgr.CheckBufferData(1047);
    mgr.CheckBufferData(1100);
    mgr.CheckBufferData(1120);
    EXPECT_EQ(CmdStamps(), (CS{{2003, 1067}, {2003, 1133}}));
    // Paused, what is due by the clock goes out with command 0; a clear
    // drops the rest.
    host.sent.clear();
    host.status = 8;
    mgr.CheckBufferData(1200);
    EXPECT_EQ(CmdStamps(), (CS{{0, 1200}}));
    host.sent.clear();
    mgr.ClearBufferData();
    host.status = 7;
    mgr.CheckBufferData(1400);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(mgr.IsEmptySession(21), 1);
}

// The provider's thread opens buffers for new sessions while the tick walks
// them: each block reaches its module once (the map is locked; the thread
// sanitizer run tells a walk of it unlocked).
TEST_F(BufferFixture, SessionsOpenedWhileTheTickWalksAreEachSentOnce)
{
    host.status = 4;
    for (uint32_t s = 100; s < 150; ++s)
        host.loaded.insert(s);
    std::atomic<bool> done{false};
    std::thread provider([&] {
        for (uint32_t s = 100; s < 150; ++s)
            Put(s, 1000 + s);
        done = true;
    });
    for (int walks = 0; !done && walks < 100000; ++walks)
        mgr.CheckBufferData(5000);
    provider.join();
    mgr.CheckBufferData(5000);
    std::multiset<uint32_t> sessions;
    for (const auto& sent : host.sent)
        if (sent.session >= 100 && sent.cmd != 2002)
            sessions.insert(sent.session);
    EXPECT_EQ(sessions.size(), 50u);
    for (uint32_t s = 100; s < 150; ++s)
        EXPECT_EQ(sessions.count(s), 1u) << "session " << s;
}

TEST_F(BufferFixture, EqualStampsKeepTheirOrder)
{
    host.status = 4;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint8_t b[4] = {uint8_t(i), 0, 0, 0};
        mgr.PutDataIntoBuffer(new CPSEDataBlock(1, 700, 1004, 0, 4, b));
    }
    mgr.CheckBufferData(0);
    ASSERT_EQ(host.sent.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(host.sent[i].stamp, i);
}

TEST_F(BufferFixture, SkipMarksTheEndOfTheAnsweredRequest)
{
    host.status = 9;
    Put(6, 100);
    Put(6, 200);
    Put(6, 5000);
    mgr.SetSkipReqEnd(6);
    mgr.CheckBufferData(300);
    // The last block inside the window carries 2002, then the empty notice.
    EXPECT_EQ(CmdStamps(), (CS{{2001, 100}, {2002, 200}, {2002, 0}}));
    EXPECT_EQ(host.sent[2].type, 1004u);
}

TEST_F(BufferFixture, EndFlagTurnsTheRestOfTheSkipWalkIntoBufferEnd)
{
    host.status = 9;
    Put(1, 100);
    Put(1, 200, 1);
    Put(1, 250);
    mgr.CheckBufferData(300);
    EXPECT_EQ(CmdStamps(), (CS{{2001, 100}, {2002, 200}, {2002, 250}}));
}

// A skip, out of a pause too, hands the sharing what is due by the skip's
// time: what comes after it waits for play to reach it.
TEST_F(BufferFixture, AppShareSkipHandsOutNothingAheadUntilReady)
{
    host.status = 9;
    Put(4, 900);
    Put(4, 1000);
    Put(4, 1001);
    Put(4, 1500);
    mgr.CheckBufferData(1000);
    EXPECT_EQ(CmdStamps(), (CS{{2001, 900}, {2001, 1000}, {2002, 0}}));
    EXPECT_EQ(mgr.IsEmptySession(4), 0);
    host.sent.clear();
    host.ready.insert(4);
    mgr.CheckBufferData(2000);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(BufferFixture, UnregisteredSessionsWaitAndTheCacheFollowsDocumentShare)
{
    host.status = 4;
    host.loaded = {1};
    Put(99, 10);
    Put(21, 10);
    mgr.CheckBufferData(0);
    EXPECT_TRUE(host.sent.empty());
    host.loaded.insert(6);
    mgr.CheckBufferData(0);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].session, 99u);
    EXPECT_EQ(mgr.IsEmptySession(21), 0);
}

TEST_F(BufferFixture, ClearingEmptiesBuffersAndDropsTheSkipMark)
{
    Put(1, 10);
    mgr.SetSkipReqEnd(1);
    mgr.ClearBufferData();
    EXPECT_EQ(mgr.IsEmptySession(1), 1);
    EXPECT_NE(mgr.CreateSessionBuffer(1), nullptr);
    host.status = 9;
    Put(1, 10);
    Put(1, 20);
    mgr.CheckBufferData(100);
    EXPECT_EQ(CmdStamps(), (CS{{2001, 10}, {2001, 20}}));
    mgr.ClearBufferMap();
    EXPECT_EQ(mgr.IsEmptySession(1), 1);
}

// A block put while memory runs out (for a new session's buffer, its place
// in the map, or its place in the buffer) is freed, not leaked, and nothing
// is thrown to the provider's thread; what was buffered before stays. Each
// allocation fails alone in turn, for a new session and a known one.
TEST_F(BufferFixture, BlocksThatFindNoRoomAreFreed)
{
    const uint8_t bytes[4] = {10, 0, 0, 0};
    for (uint32_t session : {20u, 1u}) {
        SCOPED_TRACE(session);
        int nFreed = 0;
        for (int64_t k = 0;; ++k) {
            ASSERT_LT(k, 20);
            mgr.ClearBufferMap();
            Put(1, 5);
            const CPSEDataBlock* block = new CPSEDataBlock(session, 10, RVN_PSE_SEND_CC_RAW_DATA, 0, 4, bytes);
            const CmFailingRun run = CmCallWithOneAllocationFailingAfter(k, [&] { mgr.PutDataIntoBuffer(block); });
            ASSERT_FALSE(run.bThrown) << "allocation " << k;
            // The block buffered before goes out, and the new one with it
            // when it found room.
            host.sent.clear();
            mgr.CheckBufferData(100);
            ASSERT_TRUE(host.sent.size() == 1 || host.sent.size() == 2) << "allocation " << k;
            EXPECT_EQ(host.sent[0].session, 1u);
            EXPECT_EQ(host.sent[0].stamp, 5u);
            if (!run.bFailed) {
                EXPECT_EQ(host.sent.size(), 2u);
                break;
            }
            nFreed += host.sent.size() == 1;
        }
        EXPECT_GT(nFreed, 0);
    }
}

struct StampRecorder : IPSESessBeginSink {
    std::vector<uint32_t> stamps;
    void CalSessionbeginTime(uint32_t, uint32_t t) override { stamps.push_back(t); }
};

TEST_F(BufferFixture, SessionBeginTimesGoOutInTimeOrder)
{
    EXPECT_EQ(mgr.ParseSessionbeginTime(20), 0);  // no session activity manager
    StampRecorder rec;
    parser.sessAct = &rec;
    Put(20, 30);
    Put(20, 10);
    EXPECT_EQ(mgr.ParseSessionbeginTime(20), 1);
    EXPECT_EQ(rec.stamps, (std::vector<uint32_t>{10, 30}));
    EXPECT_EQ(mgr.ParseSessionbeginTime(21), 0);
}

// A module that, handed a block, has more data put into its own buffer on
// the same thread (its request answered at once) gets it in the same walk.
struct ReentrantHost : BufferHostDouble {
    CRVNPSEBufferMgr* target = nullptr;
    int SendPDUToCC(uint32_t s, uint32_t cmd, uint32_t type, uint32_t len, const uint8_t* p) override
    {
        if (sent.empty()) {
            const uint8_t x[4] = {15, 0, 0, 0};
            target->PutDataIntoBuffer(new CPSEDataBlock(1, 15, 1004, 0, 4, x));
        }
        return BufferHostDouble::SendPDUToCC(s, cmd, type, len, p);
    }
};

TEST(PseBufferReentrance, DataPutWhileAModuleHoldsABlockIsWalkedInOrder)
{
    ReentrantHost host;
    CRVNPSEBufferMgr mgr(&host);
    host.target = &mgr;
    PseFakeParser parser;
    parser.Initialize(&mgr, nullptr);
    mgr.initialize(&parser);
    const uint8_t b[4] = {10, 0, 0, 0};
    mgr.PutDataIntoBuffer(new CPSEDataBlock(1, 10, 1004, 0, 4, b));
    mgr.CheckBufferData(100);
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].stamp, 10u);
    EXPECT_EQ(host.sent[1].stamp, 15u);
}

}  // namespace
