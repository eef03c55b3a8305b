// Send adaptor: virtual buffer sizes and thresholds, the verdict rules, the
// bucket's drain, and the send bit-rate statistics behind the thresholds.
#include "video/rtp/MvxSendAdaptor.h"
#include "video/rtp/tests/MvxSendAdaptorTestPeer.h"

#include <gtest/gtest.h>

#include "video/rtp/tests/MvxSendTestTools.h"

using namespace mvxsendtest;

namespace {

// A frame record without packets: the adaptor reads only its fields.
CMvxEncoderOutput MakeOutput(uint32_t ts, int priority, int totalLen, int packets = 1)
{
    CMvxEncoderOutput o;
    std::memset(&o, 0, sizeof(o));
    o.time_stamp = ts;
    o.priority = priority;
    o.nTotalLen = totalLen;
    o.nCPacketCount = packets;
    return o;
}

class RecordingDropSink : public IDataDropNotifySink
{
public:
    int32_t OnDataDropped(GORM_FRAME_IDC eFrameIdc, int32_t iPriority, uint32_t dwTimeStamp) override
    {
        idcs.push_back(eFrameIdc);
        priorities.push_back(iPriority);
        stamps.push_back(dwTimeStamp);
        return 0;
    }
    std::vector<GORM_FRAME_IDC> idcs;
    std::vector<int32_t> priorities;
    std::vector<uint32_t> stamps;
};

struct FrozenClockTest : public ::testing::Test
{
    void SetUp() override { FakeUs() = 5000000; }
};

}  // namespace

TEST(MvxSendAdaptor, BufferSizeAndResetThresholdsFollowRateAndDelay)
{
    struct Case
    {
        const char* name;
        uint32_t maxDelay;
        int rate;
        uint32_t bufferMs;
        int32_t bufSize;
        int32_t thr1;
        int32_t thr14;
    } const kCases[] = {
        {"1 Mbit/s", 600, 1000000, 600, 75000, 46666, 3333},
        {"above 200 kbit/s", 600, 200001, 600, 15000, 9333, 666},
        {"200 kbit/s", 600, 200000, 600, 15000, 9333, 666},
        {"150 kbit/s: factor 1.5", 600, 150000, 900, 16200, 10080, 720},
        {"100 kbit/s: factor 2", 600, 100000, 1200, 14400, 8960, 640},
        {"80 kbit/s", 600, 80000, 1200, 12000, 7466, 533},
        {"below 8000 bit/s", 600, 7999, 1200, 0, 0, 0},
        {"desktop sharing delay 5000 ms", 5000, 1000000, 5000, 625000, 388888, 27777},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxSendAdaptor adaptor;
        adaptor.SetMaxDelay(c.maxDelay);
        adaptor.SetBandwidth(c.rate);
        adaptor.ResetLevelThreshold(0xFFFFFFFF);
        EXPECT_EQ(c.bufferMs, CMvxSendAdaptorTestPeer::GetVirtualBufferLen(adaptor));
        EXPECT_EQ(c.bufSize, CMvxSendAdaptorTestPeer::GetBufSize(adaptor));
        EXPECT_EQ(c.bufSize, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
        EXPECT_EQ(c.thr1, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 1));
        EXPECT_EQ(c.thr14, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 14));
    }
}

TEST(MvxSendAdaptor, RateChangeRescalesThresholdsAndCapsOccupancy)
{
    CMvxSendAdaptor adaptor;
    adaptor.SetBandwidth(1000000);  // rescaled from the default rate's reset
    EXPECT_EQ(75000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
    EXPECT_NEAR(46666, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 1), 1);
    CMvxSendAdaptorTestPeer::SetOccupancy(adaptor, 70000);
    adaptor.SetBandwidth(500000);  // 600 ms x 62 bytes
    EXPECT_EQ(37200, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
    EXPECT_NEAR(37200 * 14 / 22.5, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 1), 2);
    EXPECT_EQ(37200, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));

    // A rate below 8000 bit/s empties every threshold; the next rate starts
    // over from a reset.
    adaptor.SetBandwidth(4000);
    EXPECT_EQ(0, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
    adaptor.SetBandwidth(1000000);
    EXPECT_EQ(75000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
    EXPECT_EQ(46666, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 1));
}

TEST_F(FrozenClockTest, VerdictTable)
{
    // Rate 1 Mbit/s: thresholds 75000, 46666, ..., 3333 after a reset; the
    // clock stands still, so the bucket never drains.
    struct Step
    {
        int priority;
        int len;
        MvxFilterType verdict;
    };
    struct Case
    {
        const char* name;
        bool enableDropP0;
        int rate;
        std::vector<Step> steps;
    } const kCases[] = {
        {"priority 15 and invalid priorities take no part",
         false, 1000000,
         {{15, 100, MVX_PACKET_NOUSE}, {0x10, 100, MVX_PACKET_NOUSE}, {0x1FF, 100, MVX_PACKET_NOUSE},
          {0x101, 100, MVX_PACKET_PASS}}},
        {"a threshold drop holds back its priority and the less important ones",
         false, 1000000,
         {{3, 39000, MVX_PACKET_PASS},  // occupancy 39027
          {3, 1000, MVX_PACKET_DROP},   // threshold of 3: 12*75000/22.5 = 40000
          {3, 1, MVX_PACKET_DROP},      // reference relation
          {14, 1, MVX_PACKET_DROP},
          {2, 1, MVX_PACKET_PASS},      // 39055 < 43333: passes, clears the marker
          {3, 1000, MVX_PACKET_DROP},   // by threshold again
          {4, 1, MVX_PACKET_DROP}}},
        {"priority 0 passes any occupancy unless dropping is enabled",
         false, 1000000,
         {{0, 80000, MVX_PACKET_PASS}, {0, 80000, MVX_PACKET_PASS}, {1, 1, MVX_PACKET_DROP}}},
        {"a dropped priority-0 frame holds back 1..14 until one passes",
         true, 1000000,
         {{0, 74000, MVX_PACKET_PASS},  // 74027
          {0, 1000, MVX_PACKET_DROP},
          {1, 1, MVX_PACKET_DROP},
          {14, 1, MVX_PACKET_DROP},
          {0, 900, MVX_PACKET_PASS},    // 74027 + 927 < 75000
          {5, 1, MVX_PACKET_DROP}}},    // occupancy now above its threshold
        {"below 8000 bit/s the bucket is empty of room",
         false, 4000,
         {{1, 1, MVX_PACKET_DROP}, {0, 1, MVX_PACKET_PASS}, {0, 1, MVX_PACKET_PASS}}},
        {"below 8000 bit/s with priority-0 dropping", true, 4000, {{0, 1, MVX_PACKET_DROP}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxSendAdaptor adaptor;
        CMvxSendAdaptorTestPeer::SetClock(adaptor, FakeUsClock);
        adaptor.SetBandwidth(c.rate);
        adaptor.ResetLevelThreshold(0xFFFFFFFF);
        adaptor.EnableDropP0(c.enableDropP0);
        uint32_t ts = 1000;
        int i = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(i++);
            CMvxEncoderOutput o = MakeOutput(ts += 40, s.priority, s.len);
            EXPECT_EQ(s.verdict, adaptor.adaptFrame(o));
        }
    }
}

TEST_F(FrozenClockTest, ReferenceRuleMarkerAndDropNotice)
{
    CMvxSendAdaptor adaptor;
    CMvxSendAdaptorTestPeer::SetClock(adaptor, FakeUsClock);
    adaptor.SetBandwidth(1000000);
    adaptor.ResetLevelThreshold(0xFFFFFFFF);
    RecordingDropSink drops;
    EXPECT_EQ(15, CMvxSendAdaptorTestPeer::GetLastDropPriority(adaptor));

    CMvxEncoderOutput big = MakeOutput(100, 0, 60000);
    EXPECT_EQ(MVX_PACKET_PASS, adaptor.adaptFrame(big));

    CMvxEncoderOutput p5 = MakeOutput(140, 5, 100);
    p5.eFrame_Idc = static_cast<GORM_FRAME_IDC>(4);
    p5.pIDataDropNotifySink = &drops;
    EXPECT_EQ(MVX_PACKET_DROP, adaptor.adaptFrame(p5));
    EXPECT_EQ(5, CMvxSendAdaptorTestPeer::GetLastDropPriority(adaptor));
    // A less important drop leaves the marker and tells nobody.
    CMvxEncoderOutput p7 = MakeOutput(180, 7, 100);
    p7.pIDataDropNotifySink = &drops;
    EXPECT_EQ(MVX_PACKET_DROP, adaptor.adaptFrame(p7));
    EXPECT_EQ(5, CMvxSendAdaptorTestPeer::GetLastDropPriority(adaptor));
    ASSERT_EQ(1u, drops.priorities.size());
    EXPECT_EQ(5, drops.priorities[0]);
    EXPECT_EQ(140u, drops.stamps[0]);
    EXPECT_EQ(4, static_cast<int>(drops.idcs[0]));

    // Only a more important frame that passes clears the marker.
    CMvxEncoderOutput p0 = MakeOutput(220, 0, 10);
    EXPECT_EQ(MVX_PACKET_PASS, adaptor.adaptFrame(p0));
    EXPECT_EQ(15, CMvxSendAdaptorTestPeer::GetLastDropPriority(adaptor));
}

TEST_F(FrozenClockTest, BucketDrainsAtTheRate)
{
    CMvxSendAdaptor adaptor;
    CMvxSendAdaptorTestPeer::SetClock(adaptor, FakeUsClock);
    adaptor.SetBandwidth(800000);  // 100 bytes per ms
    CMvxEncoderOutput a = MakeOutput(0, 0, 973);
    adaptor.adaptFrame(a);
    EXPECT_EQ(1000, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));
    FakeUs() += 4999;  // whole milliseconds only: 4 ms
    CMvxEncoderOutput b = MakeOutput(5, 15, 10);
    EXPECT_EQ(MVX_PACKET_NOUSE, adaptor.adaptFrame(b));
    EXPECT_EQ(600, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));
    FakeUs() += 60000001;  // a long pause empties it
    adaptor.adaptFrame(b);
    EXPECT_EQ(0, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));
    FakeUs() -= 1000000;  // a clock set back drains nothing
    CMvxEncoderOutput c = MakeOutput(10, 0, 73);
    adaptor.adaptFrame(c);
    EXPECT_EQ(100, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));
    // Six hours at 100 bytes per ms is more than 32 bits of bytes: the
    // bucket still empties.
    FakeUs() += 6LL * 3600 * 1000 * 1000;
    CMvxEncoderOutput d = MakeOutput(15, 15, 10);
    adaptor.adaptFrame(d);
    EXPECT_EQ(0, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));
}

TEST(MvxSendAdaptor, CongestStatusCapsOccupancyOnTcpOnly)
{
    struct Case
    {
        const char* name;
        MvxTransportMode conn;
        DWORD status;
        int32_t expected;
    } const kCases[] = {
        {"UDP ignores status 2", MVX_CONN_UDP, 2, 8000},
        {"TCP status 2: half of level 0", MVX_CONN_TCP, 2, 5000},
        {"TCP status 4: three quarters", MVX_CONN_TCP, 4, 7500},
        {"TCP other status: traced only", MVX_CONN_TCP, 3, 8000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMvxSendAdaptor adaptor;
        adaptor.SetMaxDelay(500);
        adaptor.SetBandwidth(80000);  // factor 2: 1000 ms x 10 bytes
        ASSERT_EQ(10000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
        adaptor.SetConnectionType(c.conn);
        CMvxSendAdaptorTestPeer::SetOccupancy(adaptor, 8000);
        adaptor.SetCongestStatus(c.status);
        EXPECT_EQ(c.expected, CMvxSendAdaptorTestPeer::GetOccupancy(adaptor));
    }
}

namespace {

class RecordingStatSink : public IMvxSendBpsStatSink
{
public:
    long OnUpdateSendBpsStat(int* nBpsStat, int* aiHavePriority) override
    {
        shares.assign(nBpsStat, nBpsStat + MVX_PRIORITY_LEVELS);
        have.assign(aiHavePriority, aiHavePriority + MVX_PRIORITY_LEVELS);
        ++calls;
        return 0;
    }
    std::vector<int> shares;
    std::vector<int> have;
    int calls = 0;
};

}  // namespace

TEST(MvxSendBpsStat, CumulativeSharesPerInterval)
{
    RecordingStatSink sink;
    CMvxSendBpsStat stat(&sink);
    stat.UpdateInput(1000, 6000, 0);
    stat.UpdateInput(1200, 4000, 2);
    stat.UpdateInput(1500, 0, 0);  // 500 ms is not yet past the interval
    EXPECT_EQ(0, sink.calls);
    stat.UpdateInput(1501, 0, 15);  // ignored altogether
    EXPECT_EQ(0, sink.calls);
    stat.UpdateInput(1501, 0, 0);
    ASSERT_EQ(1, sink.calls);
    const std::vector<int> kShares = {60, 60, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    const std::vector<int> kHave = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(kShares, sink.shares);
    EXPECT_EQ(kHave, sink.have);

    // The next interval is smoothed 3:1 with the last: priority 0 now 20 %.
    stat.UpdateInput(1600, 2000, 0);
    stat.UpdateInput(1700, 8000, 1);
    stat.UpdateInput(2002, 0, 0);
    ASSERT_EQ(2, sink.calls);
    EXPECT_EQ((3 * 60 + 20) / 4, sink.shares[0]);
    EXPECT_EQ((3 * 60 + 100) / 4, sink.shares[1]);
    EXPECT_EQ(100, sink.shares[2]);

    // An empty interval counts one byte for every priority.
    stat.UpdateInput(2600, 0, 0);
    ASSERT_EQ(3, sink.calls);
    EXPECT_EQ(std::vector<int>(15, 1), sink.have);
}

TEST(MvxSendAdaptor, LinearConversionTable)
{
    struct Case
    {
        const char* name;
        std::vector<int> ratios;
        std::vector<int> have;
        std::vector<int> line;
    } const kCases[] = {
        {"no priority 0: no line", std::vector<int>(15, 100), std::vector<int>(15, 0), std::vector<int>(15, 0)},
        {"only priority 0: straight line to 100",
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93}},
        {"priorities 0 and 2",
         {60, 60, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 30, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87, 90, 93, 96}},
        {"priorities 0, 1 and 4",
         {50, 80, 80, 80, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 50, 60, 70, 80, 81, 83, 85, 87, 89, 90, 92, 94, 96, 98}},
        {"every priority present",
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 96, 97, 98, 99, 100},
         std::vector<int>(15, 1),
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 96, 97, 98, 99}},
    };
    CMvxSendAdaptor adaptor;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ratios = c.ratios;
        std::vector<int> have = c.have;
        std::vector<int> line(15, 0);
        CMvxSendAdaptorTestPeer::LinearConversion(adaptor, ratios.data(), have.data(), line.data());
        EXPECT_EQ(c.line, line);
    }
}

TEST(MvxSendAdaptor, StatisticsSetThresholdsFromTheTrafficMix)
{
    CMvxSendAdaptor adaptor;
    adaptor.SetBandwidth(1000000);
    int shares[15] = {60, 60, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    int have[15] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, adaptor.OnUpdateSendBpsStat(shares, have));
    EXPECT_EQ(75000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
    EXPECT_EQ(52500, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 1));
    EXPECT_EQ(30000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 2));
    EXPECT_EQ(27750, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 3));
    EXPECT_EQ(3000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 14));
}

TEST_F(FrozenClockTest, FramesFeedTheStatisticsEvery500Ms)
{
    CMvxSendAdaptor adaptor;
    CMvxSendAdaptorTestPeer::SetClock(adaptor, FakeUsClock);
    adaptor.SetBandwidth(1000000);
    // Priority 0 only: the thresholds fall along the straight line.
    for (uint32_t ts = 100; ts <= 700; ts += 100) {
        CMvxEncoderOutput o = MakeOutput(ts, 0, 10);
        adaptor.adaptFrame(o);
    }
    EXPECT_EQ(75000, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 0));
    EXPECT_EQ((100 - 6) * 75000 / 100, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 1));
    EXPECT_EQ((100 - 93) * 75000 / 100, CMvxSendAdaptorTestPeer::GetLevelThreshold(adaptor, 14));
}
