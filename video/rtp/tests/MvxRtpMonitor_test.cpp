// RTP monitor and monitor manager: report-block and congestion statistics of
// received packets, and the receiver reports and congestion feedback the
// manager sends, on a settable media clock.
#include "video/rtp/MvxRtpMonitor.h"
#include "video/rtp/MvxRtpMonitorManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/tests/MvxRtpMonitorTestTools.h"

namespace {

using namespace mvxmonitortest;

// Exists because MvxCreateRtpMonitor refuses a null sink. It swallows what the monitor tells it,
// so the tests observe the monitor through its getters, its notifier and FakeManager instead.
class NullMonitorSink : public IMvxRtpMonitorSink
{
public:
    int32_t onFeedbackRtpStreamInfo(unsigned int, unsigned int) override { return 0; }
};

// Keeps the packets a monitor passes on.
class FakeManager : public IMvxRtpMonitorManager
{
public:
    int32_t AddRtpMonitor(unsigned int, IMvxRtpMonitor**) override { return -1; }
    int32_t RemoveRtpMonitor(unsigned int) override { return -1; }
    // Keeps the monitor pointer, the length and the arrival time but not the bytes. The callers'
    // byte vectors die soon after the call, so a stored data pointer would dangle.
    int32_t InputReceivedRtpData(IMvxRtpMonitor* pMonitor, unsigned char*, int len, uint32_t recv_time) override
    {
        m_calls.push_back({pMonitor, len, recv_time});
        return 0;
    }
    uint32_t GetRecvID() override { return 0; }
    int32_t CreateAppPacket(unsigned int, unsigned char, unsigned char*, unsigned char*, int) override { return -1; }

    struct Call
    {
        IMvxRtpMonitor* monitor;
        int len;
        uint32_t recvTime;
    };
    std::vector<Call> m_calls;
};

class RecordingNotifier : public IMvxRtpMonitorNotifier
{
public:
    int32_t OnParameterChanged(uint32_t dwType, uint32_t dwValue) override
    {
        m_changes.push_back({dwType, dwValue});
        return 0;
    }
    // The value last told for the type.
    uint32_t Last(uint32_t dwType) const
    {
        // Walks from the newest entry back, so the first match is the latest value of that type.
        // The monitor tells each type again for every packet.
        for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
            if (it->first == dwType)
                return it->second;
        // The 0 returned below is also a value the tests expect, for delay and jitter. Without
        // this failure a type that was never told would pass as a measured zero.
        ADD_FAILURE() << "nothing told for type " << dwType;
        return 0;
    }
    // Kept in the order told, across all types. CongestionFiguresAndNotifications relies on it to
    // find a value by index, four entries to a packet.
    std::vector<std::pair<uint32_t, uint32_t>> m_changes;
};

// A monitor that only answers its congestion status.
class CongestedMonitor : public IMvxRtpMonitor
{
public:
    int32_t InputReceivedRtpData(unsigned char*, int, uint32_t) override { return 0; }
    int32_t InputReceivedRtcpData(unsigned char*, int) override { return 0; }
    int32_t GetReportInfo(ReportBlock&) override { return MVX_S_FALSE; }
    int32_t GetGCCFBInfo(uint32_t&, unsigned char*, int&, uint32_t) override { return MVX_E_FAIL; }
    // The highest status the table in LossOverridesDelay yields; there it takes a loss above 200,
    // or a delay above 500 with loss no higher than 100.
    int GetCongestStatus() override { return 2; }
    int GetPacketNumSincLastReport() override { return 0; }
    int GetSmoothedJitter() override { return 0; }
    int32_t SetNotifier(IMvxRtpMonitorNotifier*) override { return 0; }
};

// The factory hands out an interface pointer that goes back through MvxDestroyRtpMonitor, not
// through delete. unique_ptr skips the deleter when it holds null.
struct MonitorDeleter
{
    void operator()(IMvxRtpMonitor* p) const { MvxDestroyRtpMonitor(p); }
};
typedef std::unique_ptr<IMvxRtpMonitor, MonitorDeleter> MonitorPtr;

struct ManagerDeleter
{
    void operator()(IMvxRtpMonitorManager* p) const { MvxDestroyRtpMonitorManager(p); }
};
typedef std::unique_ptr<IMvxRtpMonitorManager, ManagerDeleter> ManagerPtr;

// Four different bytes, so a wrong byte order or a shifted field shows up in the packets compared
// byte by byte.
const uint32_t kRecvId = 0xA1B2C3D4;

// A monitor fed directly, its manager a fake.
class MonitorTest : public ::testing::Test
{
protected:
    // Table-driven tests call this again for each case to start from a monitor without history.
    // Everything that outlives a case has to be put back here: the clock returns to 7000 and the
    // calls kept by the fake manager are dropped.
    void SetUp() override
    {
        FakeTickMs() = 7000;
        m_manager.m_calls.clear();
        IMvxRtpMonitor* p = nullptr;
        ASSERT_EQ(MVX_S_OK, MvxCreateRtpMonitor(77, &m_sink, &p, &m_manager));
        // Destroys the monitor of the previous case, if there is one. Pointers to it and a
        // notifier set on it are gone from here on, so a test that needs a notifier must set it
        // again.
        m_monitor.reset(p);
        // Replaces the tick source, so time moves only when a test changes FakeTickMs. The arrival
        // times given to Feed are a separate clock and need not agree with it.
        CMvxRtpMonitorTestPeer::SetTickClock(*static_cast<CMvxRtpMonitor*>(p), &FakeTick);
    }

    // Returns the monitor's own result, which the tests tell apart: 0 for a media packet passed on
    // to the manager and -2 for an FEC packet held back. The bytes live only for the duration of
    // the call.
    int32_t Feed(const PacketSpec& spec, uint32_t recvTime)
    {
        Bytes b = MakeRtp(spec);
        return m_monitor->InputReceivedRtpData(b.data(), static_cast<int>(b.size()), recvTime);
    }

    NullMonitorSink m_sink;
    FakeManager m_manager;
    // Declared last and so destroyed first, while the sink and the manager it was created with
    // still exist. Keep it below them.
    MonitorPtr m_monitor;
};

// Each case leaves out one argument and supplies the other two, so the assertion text proves which
// check refused the call.
TEST(MvxCreateRtpMonitorTest, RefusesNullArguments)
{
    NullMonitorSink sink;
    FakeManager manager;
    IMvxRtpMonitor* p = nullptr;
    struct Case
    {
        const char* name;
        IMvxRtpMonitorSink* sink;
        IMvxRtpMonitor** out;
        IMvxRtpMonitorManager* manager;
        const char* assertion;
    } const kCases[] = {
        {"no sink", nullptr, &p, &manager, "Assert failed: (pSink)"},
        {"no out pointer", &sink, nullptr, &manager, "Assert failed: (ppMonitor)"},
        {"no manager", &sink, &p, nullptr, "Assert failed: (pManager)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        EXPECT_EQ(MVX_E_INVALIDARG, MvxCreateRtpMonitor(1, c.sink, c.out, c.manager));
        EXPECT_TRUE(trace.Contains(c.assertion));
        // p is shared by all cases and must still be null after each: a refused call creates
        // nothing that would have to be destroyed.
        EXPECT_EQ(nullptr, p);
    }
    EXPECT_EQ(0, MvxDestroyRtpMonitor(nullptr));
}

TEST_F(MonitorTest, ReportBlockAcrossTheSequenceWrap)
{
    // The sequence number is 16 bits wide and passes from 65535 to 0 in the middle of the run. The
    // report must give 65536 for the one completed cycle plus 1, which is 65537, and see no gap.
    for (uint16_t seq : {65534, 65535, 0, 1}) {
        PacketSpec spec;
        spec.seq = seq;
        EXPECT_EQ(0, Feed(spec, 1000));
    }
    ReportBlock block = {};
    ASSERT_EQ(MVX_S_OK, m_monitor->GetReportInfo(block));
    EXPECT_EQ(77u, block.ssrc);
    EXPECT_EQ(65537u, block.highest_sequence);
    EXPECT_EQ(0u, block.lost_cumulant);
    EXPECT_EQ(0u, block.lost_rate);
    // LSR and DLSR describe the last sender report received. The test feeds none, so both stay 0.
    EXPECT_EQ(0u, block.lsr);
    EXPECT_EQ(0u, block.dlsr);

    // Nothing new since: the block stays as it was.
    ReportBlock again = {};
    // A marker value: if GetReportInfo wrote to the block despite returning MVX_S_FALSE, the 5
    // would be gone.
    again.ssrc = 5;
    EXPECT_EQ(MVX_S_FALSE, m_monitor->GetReportInfo(again));
    EXPECT_EQ(5u, again.ssrc);
}

TEST_F(MonitorTest, ReportBlockLossAndDuplicates)
{
    // The fraction is lost x 256 / expected, rounded down: 1 of 5 gives 51 and 1 of 4 gives 64.
    // The cumulative count is expected minus received and may go negative. Three numbers received
    // twice give 3 - 6 = -3, which is 0xFFFFFD in 24 bits, while the fraction stays at 0. The late
    // 20 makes 12 received for 11 expected, hence 0xFFFFFF.
    struct Case
    {
        const char* name;
        std::vector<uint16_t> seqs;
        uint32_t highest;
        uint32_t fraction;
        uint32_t cumulative;  // 24 bits
    } const kCases[] = {
        {"one of five lost", {100, 101, 103, 104}, 104, 51, 1},
        {"one of four lost", {10, 11, 13}, 13, 64, 1},
        {"every packet twice", {1, 1, 2, 2, 3, 3}, 3, 0, 0xFFFFFD},
        {"ten behind counts as received", {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 20}, 30, 0, 0xFFFFFF},
        {"wrap adds a cycle", {65534, 65535, 0, 1}, 65537, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without a new monitor the sequence numbers of one case would count as gaps or cycles in
        // the next.
        SetUp();
        for (uint16_t seq : c.seqs) {
            PacketSpec spec;
            spec.seq = seq;
            Feed(spec, 1000);
        }
        ReportBlock block = {};
        ASSERT_EQ(MVX_S_OK, m_monitor->GetReportInfo(block));
        EXPECT_EQ(c.highest, block.highest_sequence);
        EXPECT_EQ(c.fraction, block.lost_rate);
        EXPECT_EQ(c.cumulative, block.lost_cumulant);
        // The first read closes the interval, so a second one with no packet in between has
        // nothing to report.
        EXPECT_EQ(MVX_S_FALSE, m_monitor->GetReportInfo(block));
    }
}

TEST_F(MonitorTest, JitterReadsTheRtpClockInMilliseconds)
{
    PacketSpec spec;
    spec.timestamp = 0;
    Feed(spec, 1000);
    spec.seq = 1;
    // At 90 kHz, 9000 ticks are 100 ms. The transit time thus changes by 20 ms, and the smoothing
    // takes in a sixteenth of the change: 20 / 16 = 1.25, read as 1.
    spec.timestamp = 9000;  // 100 ms later, arriving 120 ms later
    Feed(spec, 1120);
    EXPECT_EQ(1, m_monitor->GetSmoothedJitter());
    ReportBlock block = {};
    ASSERT_EQ(MVX_S_OK, m_monitor->GetReportInfo(block));
    // The block carries the figure in milliseconds as well. Counted in RTP ticks the same change
    // would give 1800 / 16 = 112.
    EXPECT_EQ(1u, block.jitter);
}

TEST_F(MonitorTest, CongestionFiguresAndNotifications)
{
    RecordingNotifier notifier;
    m_monitor->SetNotifier(&notifier);
    // 1250-byte packets every 10 ms for one second, sender clock 49 s behind.
    PacketSpec spec;
    // 28 is the size of the fixed header together with the extension block that holds the
    // congestion element, so each packet is 1250 bytes in all.
    spec.payload = 1250 - 28;
    // The upper bound is included: 101 packets whose arrivals span exactly 1000 ms, from 1000 to
    // 2000. Send time and arrival time advance by the same 10 ms, so the fixed offset between the
    // two clocks must not show up as delay or jitter.
    for (uint16_t i = 0; i <= 100; ++i) {
        spec.seq = i;
        spec.gcc = {i, 50000u + 10u * i, 42};
        Feed(spec, 1000u + 10u * i);
    }
    // Checked with ASSERT because the lines below index into the list: four notifications for each
    // of the 101 packets.
    ASSERT_EQ(101u * 4, notifier.m_changes.size());
    // Each packet: jitter, delay, rate, loss, in this order.
    for (size_t i = 0; i < notifier.m_changes.size(); ++i)
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 0, 3}[i % 4]), notifier.m_changes[i].first);

    // 101 x 1250 bytes in 1000 ms = 1010000 bit/s = 986 x 1024 bit/s.
    EXPECT_EQ((std::pair<uint32_t, uint32_t>(0, 986)), notifier.m_changes[100 * 4 + 2]);
    // The first loss cycle misses its starting packet: 1 of 67.
    EXPECT_EQ(14u, notifier.Last(MVX_LISTEN_CHANNEL_LOSSRATE));
    // The constant offset between sender and receiver clock cancels out, since only changes in
    // transit time count.
    EXPECT_EQ(0u, notifier.Last(MVX_LISTEN_CHANNEL_DELAY));
    EXPECT_EQ(0u, notifier.Last(MVX_LISTEN_CHANNEL_JITTER));
    EXPECT_EQ(101, m_monitor->GetPacketNumSincLastReport());
    EXPECT_EQ(0, m_monitor->GetCongestStatus());
    EXPECT_EQ(101u, m_manager.m_calls.size());

    uint32_t ssrc = 0;
    uint8_t fb[16];
    // In and out: the room in the buffer goes in and the number of bytes written comes back. It
    // has to be set anew before every call.
    int len = sizeof(fb);
    // All packets arrived at tick 7000, because the fake clock stood still while they were fed.
    // Asking at 7035 makes the hold time 35 (0x23), whatever arrival times were given to Feed.
    FakeTickMs() += 35;  // the feedback goes out 35 ms after the last element
    ASSERT_EQ(MVX_S_OK, m_monitor->GetGCCFBInfo(ssrc, fb, len, 7035));
    EXPECT_EQ(77u, ssrc);
    ASSERT_EQ(16, len);
    // send time 51000, held 35 ms, delay estimate 0, rate 986, loss 14/1000 x 256
    const uint8_t kExpected[16] = {0x00, 0x00, 0xC7, 0x38, 0x00, 0x00, 0x00, 0x23,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xDA, 0x03};
    EXPECT_EQ(Bytes(kExpected, kExpected + 16), Bytes(fb, fb + 16));
    // Building the feedback restarts the packet count, which was 101 a moment ago.
    EXPECT_EQ(0, m_monitor->GetPacketNumSincLastReport());

    // A buffer too small for the message is refused, untouched.
    uint8_t small[15] = {};
    len = sizeof(small);
    EXPECT_EQ(MVX_E_INVALIDARG, m_monitor->GetGCCFBInfo(ssrc, small, len, 7035));
    EXPECT_EQ(Bytes(15, 0), Bytes(small, small + 15));
}

TEST_F(MonitorTest, FecPacketsCountByLevelAndSkipTheManager)
{
    RecordingTraceSink trace;
    PacketSpec fec;
    fec.payloadType = 111;
    // The statistics line names levels 0 to 6, so 9 has no counter of its own. The packet draws a
    // warning and still gets the -2 of an FEC packet.
    fec.fecLevel = 9;
    fec.payload = 76;
    EXPECT_EQ(-2, Feed(fec, 1000));
    EXPECT_TRUE(trace.Contains("MVX Warning: uncorrect fec level 9"));
    // Payload types 110 and 111 both take the FEC path: the same -2 comes back and the fake
    // manager sees neither packet.
    fec.payloadType = 110;
    fec.fecLevel = 2;
    EXPECT_EQ(-2, Feed(fec, 1000));
    EXPECT_TRUE(m_manager.m_calls.empty());
    // FEC packets carry the congestion element too.
    EXPECT_EQ(2, m_monitor->GetPacketNumSincLastReport());

    PacketSpec media;
    media.payload = 200;
    EXPECT_EQ(0, Feed(media, 1000));
    ReportBlock block = {};
    // Asking for the report block is what writes the FEC totals to the trace. The share is 216 x
    // 100 / 444 = 48.6, cut to 48.
    ASSERT_EQ(MVX_S_OK, m_monitor->GetReportInfo(block));
    // Two FEC packets of 108 bytes and a media packet of 228.
    EXPECT_TRUE(trace.Contains("MVX Info: FEC: ssrc=77, total_received=444, total_fec=216, fec_redun=48"));

    // The totals start again, and the share is taken in 64 bits: 44000032
    // FEC bytes of 44000160, whose count times 100 does not fit 32 bits.
    fec.payload = 44000000;
    EXPECT_EQ(-2, Feed(fec, 1000));
    media.payload = 100;
    EXPECT_EQ(0, Feed(media, 1000));
    ASSERT_EQ(MVX_S_OK, m_monitor->GetReportInfo(block));
    EXPECT_TRUE(trace.Contains("total_received=44000160, total_fec=44000032, fec_redun=99"));
}

TEST_F(MonitorTest, StatisticsLineEveryFiveSeconds)
{
    RecordingTraceSink trace;
    PacketSpec fec;
    fec.payloadType = 111;
    fec.fecLevel = 0;
    fec.payload = 68;  // 100 bytes in all
    PacketSpec media;
    media.payload = 272;  // 300 bytes
    Feed(media, 1000);
    Feed(fec, 2000);
    // Exactly 5000 ms after the first packet, which must not be enough for a line yet. The packet
    // at 6001 is the first past the limit.
    Feed(media, 6000);
    EXPECT_FALSE(trace.Contains("Recv Stat"));
    // 1000 bytes in 4 packets over 5 whole seconds, 100 of them FEC level 0.
    Feed(media, 6001);
    ASSERT_EQ(1u, trace.Matching("Recv Stat").size());
    EXPECT_TRUE(trace.Contains("MVX Info: Recv Stat: Channel 77, packet_rate=0packets/second, bit_rate=1kbps, rtt=0, "));
    EXPECT_TRUE(trace.Contains(", total_fec=10%, fec0=10%, fec1=0%, fec2=0%, fec3=0%, fec4=0%, fec5=0%, fec6=0%."));
    // The counters start again after the line.
    Feed(media, 20000);
    ASSERT_EQ(2u, trace.Matching("Recv Stat").size());
    EXPECT_NE(std::string::npos,
              trace.Matching("Recv Stat")[1].text.find("packet_rate=0packets/second, bit_rate=0kbps, rtt=0, "));
    EXPECT_NE(std::string::npos, trace.Matching("Recv Stat")[1].text.find(", total_fec=0%, fec0=0%,"));
}

TEST_F(MonitorTest, PacketsWithoutTheCongestionElement)
{
    RecordingNotifier notifier;
    m_monitor->SetNotifier(&notifier);
    struct Case
    {
        const char* name;
        Bytes packet;
        int32_t result;
        const char* assertion;
        // How often the fake manager must be called. A damaged extension does not stop a packet,
        // which still goes on and counts for the report block; one without a full fixed header is
        // refused before either happens.
        size_t managerCalls;
    };
    PacketSpec noGcc;
    noGcc.hasGcc = false;
    Bytes noExtension = MakeRtp(noGcc);
    // Clears the X bit and leaves the extension bytes where they are, so they now belong to the
    // payload. The next case keeps the bit and lacks just the element, which trips a different
    // assertion.
    noExtension[0] = 0x80;
    // Element 2 whose length nibble says one data byte.
    Bytes shortGcc = {0x90, 98, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0, 1, 0x20, 0xFF, 0, 0};
    // The block announces more words than the packet holds.
    Bytes cutBlock = {0x90, 98, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0xBE, 0xDE, 0, 9, 0x27, 0, 1};
    // In the short element the byte 0x20 means id 2 with length nibble 0, which stands for one
    // data byte. The cut block announces 9 words, 36 bytes, with 3 bytes following.
    const Case kCases[] = {
        {"no extension", noExtension, 0, "Assert failed: (extdata)", 1},
        {"no congestion element", MakeRtp(noGcc), 0, "Assert failed: (true == ret)", 1},
        {"congestion element too short", shortGcc, 0, "Assert failed: (gcclen>=CRtpOneByteHeaderExtend_GCC::SIZE)",
         1},
        {"extension block past the end", cutBlock, 0, "Assert failed: (extdata)", 1},
        {"shorter than the fixed header", Bytes(shortGcc.begin(), shortGcc.begin() + 11), MVX_E_INVALIDARG,
         "Assert failed: (len >= MVX_RTP_FIXED_HEADER_SIZE)", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // SetUp has just replaced the monitor, and the new one knows no notifier. Left out, the
        // check for no notifications would hold for the wrong reason.
        m_monitor->SetNotifier(&notifier);
        RecordingTraceSink trace;
        // The table is const and InputReceivedRtpData takes a pointer to writable bytes, hence the
        // copy.
        Bytes b = c.packet;
        EXPECT_EQ(c.result, m_monitor->InputReceivedRtpData(b.data(), static_cast<int>(b.size()), 1000));
        EXPECT_TRUE(trace.Contains(c.assertion));
        EXPECT_TRUE(notifier.m_changes.empty());
        EXPECT_EQ(0, m_monitor->GetPacketNumSincLastReport());
        EXPECT_EQ(c.managerCalls, m_manager.m_calls.size());
        ReportBlock block = {};
        // The report block depends on the sequence number and not on the congestion element, so
        // there is one for every packet that got past the length check.
        EXPECT_EQ(c.managerCalls ? MVX_S_OK : MVX_S_FALSE, m_monitor->GetReportInfo(block));
    }
}

// The assertion must not be limited to the first packet or to one per interval: five packets leave
// five lines, and all five still reach the manager.
TEST_F(MonitorTest, EveryPacketWithoutExtensionIsReported)
{
    PacketSpec noGcc;
    noGcc.hasGcc = false;
    Bytes plain = MakeRtp(noGcc);
    plain[0] = 0x80;
    RecordingTraceSink trace;
    for (int i = 0; i < 5; ++i) {
        Bytes b = plain;
        EXPECT_EQ(0, m_monitor->InputReceivedRtpData(b.data(), static_cast<int>(b.size()), 1000 + i));
    }
    EXPECT_EQ(5u, trace.Matching("Assert failed: (extdata)").size());
    EXPECT_EQ(5u, m_manager.m_calls.size());
}

TEST(MvxCongestStatusTest, LossOverridesDelay)
{
    // Loss, in thousandths, is judged first: above 200 gives 2 and above 100 gives 1, whatever the
    // delay. Just when it is 100 or less does delay decide, with 2 above 500 and 1 above 150. So a
    // loss of 150 with a delay of 501 gives 1, although that delay alone would give 2. The limits
    // themselves still belong to the lower step.
    struct Case
    {
        const char* name;
        uint32_t loss;
        uint32_t delay;
        int status;
    } const kCases[] = {
        {"quiet", 0, 150, 0},       {"delay above 150", 0, 151, 1}, {"delay above 500", 100, 501, 2},
        {"moderate loss wins", 150, 501, 1}, {"heavy loss", 201, 0, 2}, {"loss at 200", 200, 600, 1},
        {"loss at 100", 100, 0, 0},
    };
    CMvxRtpMonitorManager manager(nullptr);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, MvxCongestStatusOf(c.loss, c.delay));
        // The free function and the manager's method must not drift apart, so both answer the same
        // table.
        EXPECT_EQ(c.status, manager.GetCongestStatus(static_cast<int>(c.loss), static_cast<int>(c.delay)));
    }
}

// A manager on the fake clock with monitors fed through it.
class ManagerTest : public ::testing::Test
{
protected:
    // Also called again by table-driven tests. The manager is new each time but m_transport is
    // not, so those tests clear m_sent themselves at the end of a case.
    void SetUp() override
    {
        FakeTickMs() = 9000;
        IMvxRtpMonitorManager* p = nullptr;
        ASSERT_EQ(MVX_S_OK, MvxCreateRtpMonitorManager(&m_transport, &p));
        m_manager.reset(p);
        // The ID goes out as the sender SSRC of reports and feedback, so it has to be fixed for
        // the byte comparisons.
        CMvxRtpMonitorManagerTestPeer::SetRecvID(*Concrete(), kRecvId);
        CMvxRtpMonitorManagerTestPeer::SetTickClock(*Concrete(), &FakeTick);
    }

    // The test peers reach into the concrete class while the factory returns the interface. Valid
    // after SetUp, and to be asked for again once SetUp has replaced the manager.
    CMvxRtpMonitorManager* Concrete() { return static_cast<CMvxRtpMonitorManager*>(m_manager.get()); }

    IMvxRtpMonitor* Add(uint32_t ssrc)
    {
        IMvxRtpMonitor* monitor = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a pointer. The monitor stays with the manager; tests do not
        // destroy it.
        EXPECT_EQ(0, m_manager->AddRtpMonitor(ssrc, &monitor));
        return monitor;
    }

    // The packet enters at the monitor, which passes it on to its manager. That second step, with
    // the arrival time, is what makes the manager check whether reports are due.
    static void Feed(IMvxRtpMonitor* monitor, const PacketSpec& spec, uint32_t recvTime)
    {
        Bytes b = MakeRtp(spec);
        monitor->InputReceivedRtpData(b.data(), static_cast<int>(b.size()), recvTime);
    }

    RecordingTransport m_transport;
    // Declared after the transport so that it is destroyed first and never holds a dead sink.
    ManagerPtr m_manager;
};

TEST_F(ManagerTest, FeedbackTiming)
{
    // The first packet starts the interval, and feedback needs more than 200 ms. In the second
    // case 1200 is exactly 200 after 1000 and sends nothing, 1401 sends and restarts the interval,
    // 1601 is again exactly 200 later, and 1602 sends.
    struct Case
    {
        const char* name;
        bool feedbackOn;
        bool withElement;
        std::vector<uint32_t> arrivals;
        std::vector<size_t> sendsAfter;  // indices of the packets that trigger feedback
    } const kCases[] = {
        {"every 200 ms from the first packet", true, true, {1000, 1100, 1201, 1300, 1402}, {2, 4}},
        {"exactly 200 ms is not enough", true, true, {1000, 1200, 1401, 1601, 1602}, {2, 4}},
        {"feedback switched off", false, true, {1000, 1201, 1402}, {}},
        {"nothing to report without the element", true, false, {1000, 1201, 1402}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CMvxRtpMonitorManagerTestPeer::EnableGCCFB(*Concrete(), c.feedbackOn ? TRUE : FALSE);
        IMvxRtpMonitor* monitor = Add(5);
        std::vector<size_t> sendsAfter;
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            PacketSpec spec;
            spec.hasGcc = c.withElement;
            spec.seq = static_cast<uint16_t>(i);
            spec.gcc.seq = static_cast<uint16_t>(i);
            size_t before = m_transport.m_sent.size();
            Feed(monitor, spec, c.arrivals[i]);
            if (m_transport.m_sent.size() != before)
                sendsAfter.push_back(i);
        }
        EXPECT_EQ(c.sendsAfter, sendsAfter);
        for (const SentPacket& p : m_transport.m_sent) {
            // 12 bytes for the RTCP header and the two SSRCs, then the 16-byte message that
            // GetGCCFBInfo builds.
            EXPECT_EQ(28u, p.data.size());
            // Feedback may get lost, as the next one replaces it. Receiver reports and APP packets
            // go out as reliable.
            EXPECT_FALSE(p.reliable);
        }
        m_transport.m_sent.clear();
    }
}

TEST_F(ManagerTest, FeedbackPacketBytes)
{
    // Feedback is not switched on here: a new manager has it on already.
    IMvxRtpMonitor* monitor = Add(0x55);
    PacketSpec spec;
    spec.payload = 1250 - 28;
    for (uint16_t i = 0; i <= 105; ++i) {
        spec.seq = i;
        spec.gcc = {i, 50000u + 10u * i, 0};
        Feed(monitor, spec, 1000u + 10u * i);
    }
    // Feedback at 1210, 1420, 1630, 1840 and 2050 ms.
    ASSERT_EQ(5u, m_transport.m_sent.size());
    // RTPFB FMT 2, 7 words; receiver, media SSRC; send time 51050; held 0 ms
    // (same clock tick); delay estimate 0; 986 x 1024 bit/s; loss 3/256.
    const uint8_t kExpected[28] = {0x82, 0xCD, 0x00, 0x07, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00,
                                   0x00, 0x55, 0x00, 0x00, 0xC7, 0x6A, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xDA, 0x03};
    EXPECT_EQ(Bytes(kExpected, kExpected + 28), m_transport.m_sent.back().data);

    // The stack reads back what the manager built.
    IMvxRTCPStack* stack = nullptr;
    CreateMvxRTCPStack(&stack);
    ASSERT_NE(nullptr, stack);
    Bytes sent = m_transport.m_sent.back().data;
    unsigned int sender = 0, media = 0;
    EXPECT_EQ(RTCP_PT_RTPFB, stack->GetRtcpPacketType(sent.data(), 28));
    EXPECT_EQ(RTCP_RTPFB_FMT_GCCFB, stack->GetRTPFBSubType(sent.data(), 28));
    EXPECT_EQ(0, stack->GetFBSsrc(sent.data(), 28, sender, media));
    EXPECT_EQ(kRecvId, sender);
    EXPECT_EQ(0x55u, media);
    DestroyMvxRTCPStack(stack);
}

TEST_F(ManagerTest, SeventeenStreamsMakeTwoCompoundPackets)
{
    std::vector<IMvxRtpMonitor*> monitors;
    for (uint32_t ssrc = 100; ssrc < 117; ++ssrc)
        monitors.push_back(Add(ssrc));
    // Its SSRC is lower than the others, so it would come first in the packet if streams without
    // traffic were not skipped.
    Add(50);  // idle
    for (IMvxRtpMonitor* m : monitors)
        Feed(m, PacketSpec(), 1000);
    ASSERT_TRUE(m_transport.m_sent.empty());
    // One packet on one stream makes the manager collect feedback for all of them. 17 parts do not
    // fit the limit of 16 for a compound packet, so the last goes out alone.
    Feed(monitors[0], PacketSpec(), 1201);
    ASSERT_EQ(2u, m_transport.m_sent.size());
    EXPECT_EQ(16u * 28, m_transport.m_sent[0].data.size());
    EXPECT_EQ(28u, m_transport.m_sent[1].data.size());
    // In SSRC order, the idle stream left out.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(100 + i, m_transport.m_sent[0].data[28 * i + 11]);
    EXPECT_EQ(116, m_transport.m_sent[1].data[11]);

    // Nothing arrived since: the next pass sends nothing.
    m_transport.m_sent.clear();
    // The packet that triggers this pass is itself new, so its stream is the one reported. The
    // other sixteen have had nothing since the last pass and are left out.
    Feed(monitors[0], PacketSpec(), 1402);
    ASSERT_EQ(1u, m_transport.m_sent.size());
    EXPECT_EQ(28u, m_transport.m_sent[0].data.size());
}

TEST_F(ManagerTest, ImmediateFeedbackOnlyWhenPeriodicIsOff)
{
    struct Case
    {
        const char* name;
        bool feedbackOn;
        std::vector<size_t> sendsAfter;
    } const kCases[] = {
        {"periodic feedback on: no extra packets", true, {2, 4}},
        {"periodic feedback off: every 300 ms while congested", false, {2, 4}},
    };
    // Every gap that sends is 301 ms, past both the periodic 200 and the immediate 300, so both
    // cases expect the same indices. What tells them apart is the number of packets and the
    // warning in the trace.
    const std::vector<uint32_t> kArrivals = {1000, 1100, 1301, 1400, 1602};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RecordingTraceSink trace;
        CMvxRtpMonitorManagerTestPeer::EnableGCCFB(*Concrete(), c.feedbackOn ? TRUE : FALSE);
        IMvxRtpMonitor* monitor = Add(5);
        CongestedMonitor congested;
        std::vector<size_t> sendsAfter;
        for (size_t i = 0; i < kArrivals.size(); ++i) {
            size_t before = m_transport.m_sent.size();
            Feed(monitor, PacketSpec(), kArrivals[i]);
            Bytes b = MakeRtp(PacketSpec());
            // Goes to the manager directly, as CongestedMonitor passes nothing on. The feedback
            // sent in response describes stream 5, since the congested monitor refuses to supply
            // any.
            EXPECT_EQ(MVX_S_OK, m_manager->InputReceivedRtpData(&congested, b.data(), static_cast<int>(b.size()),
                                                                kArrivals[i]));
            if (m_transport.m_sent.size() != before)
                sendsAfter.push_back(i);
        }
        EXPECT_EQ(c.sendsAfter, sendsAfter);
        // One packet for each send. With periodic feedback on, the congested monitor must not add
        // a second one for the same arrival.
        EXPECT_EQ(c.sendsAfter.size(), m_transport.m_sent.size());
        EXPECT_EQ(!c.feedbackOn, trace.Contains("MVX Warning: possible congested, create a RTCP RR at once"));
        m_transport.m_sent.clear();
    }
}

TEST_F(ManagerTest, ReceiverReports)
{
    CMvxRtpMonitorManagerTestPeer::EnableRR(*Concrete(), TRUE);
    // Switched off so that the receiver report is the only packet sent and can be compared as a
    // whole.
    CMvxRtpMonitorManagerTestPeer::EnableGCCFB(*Concrete(), FALSE);
    IMvxRtpMonitor* monitor = Add(5);
    Add(9);  // receives nothing: no block
    // The last packet arrives 5001 ms after the first, just past the 5 s between reports. It comes
    // 4971 ms after the one before with an RTP step of 3371 ms; the difference of 1600 is the
    // source of the jitter. Sequence number 102 is the one lost.
    struct Arrival
    {
        uint16_t seq;
        uint32_t time;
        uint32_t rtpMs;
    } const kArrivals[] = {{100, 1000, 1000}, {101, 1010, 1010}, {103, 1030, 1030}, {104, 6001, 4401}};
    for (const Arrival& a : kArrivals) {
        PacketSpec spec;
        spec.seq = a.seq;
        spec.timestamp = a.rtpMs * 90;
        Feed(monitor, spec, a.time);
    }
    ASSERT_EQ(1u, m_transport.m_sent.size());
    EXPECT_TRUE(m_transport.m_sent[0].reliable);
    // RR, one block: SSRC 5, 51/256 lost (1 of 5), 1 in all, highest 104,
    // jitter 1600 / 16 = 100 ms, no LSR or DLSR.
    const uint8_t kExpected[32] = {0x81, 0xC9, 0x00, 0x08, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, 0x00,
                                   0x05, 0x33, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x68, 0x00, 0x00,
                                   0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(kExpected, kExpected + 32), m_transport.m_sent[0].data);
}

TEST_F(ManagerTest, ReceiverReportsInGroupsOfSixteen)
{
    CMvxRtpMonitorManagerTestPeer::EnableRR(*Concrete(), TRUE);
    CMvxRtpMonitorManagerTestPeer::EnableGCCFB(*Concrete(), FALSE);
    std::vector<IMvxRtpMonitor*> monitors;
    for (uint32_t ssrc = 1; ssrc <= 17; ++ssrc)
        monitors.push_back(Add(ssrc));
    for (IMvxRtpMonitor* m : monitors)
        Feed(m, PacketSpec(), 1000);
    // A report is due for all 17 streams at once, but the count field of an RR is 5 bits wide and
    // the manager stops at 16 blocks, hence a second packet.
    Feed(monitors[0], PacketSpec(), 6001);
    // (A stream whose loss cycle closed on its first packet alone reads as
    // congested and draws immediate feedback too; only the RRs count here.)
    std::vector<Bytes> reports;
    for (const SentPacket& p : m_transport.m_sent) {
        if (p.data[1] == RTCP_PT_RR)
            reports.push_back(p.data);
    }
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(8u + 24 * 16, reports[0].size());
    // Version 2 in the top two bits and the block count in the low five: 0x90 is 16 blocks, 0x81
    // is one.
    EXPECT_EQ(0x90, reports[0][0]);
    EXPECT_EQ(32u, reports[1].size());
    EXPECT_EQ(0x81, reports[1][0]);
}

TEST_F(ManagerTest, AddingAndRemovingMonitors)
{
    RecordingTraceSink trace;
    IMvxRtpMonitor* first = Add(5);
    Feed(first, PacketSpec(), 1000);
    EXPECT_EQ(1, first->GetPacketNumSincLastReport());

    IMvxRtpMonitor* second = nullptr;
    // Adding an SSRC again removes the old monitor and creates another, so first must not be used
    // past this point.
    EXPECT_EQ(0, m_manager->AddRtpMonitor(5, &second));
    EXPECT_TRUE(trace.Contains("MVX Warning: the rtp monitor for ssrc =5 is already exit!, and remove it first"));
    ASSERT_NE(nullptr, second);
    // The count was 1 on the old monitor. Comparing the pointers would prove less, because a new
    // object may get the old address.
    EXPECT_EQ(0, second->GetPacketNumSincLastReport());

    EXPECT_EQ(0, m_manager->RemoveRtpMonitor(5));
    EXPECT_TRUE(trace.Contains("MVX Info: RemoveRtpMonitor for ssrc=5"));
    EXPECT_EQ(-1, m_manager->RemoveRtpMonitor(5));
    EXPECT_TRUE(trace.Contains("MVX Warning: can not find the monitor to be removed 5"));

    EXPECT_EQ(MVX_E_INVALIDARG, m_manager->AddRtpMonitor(6, nullptr));
    EXPECT_TRUE(trace.Contains("Assert failed: (ppMonitor)"));
}

TEST_F(ManagerTest, ArgumentChecksAndAppPackets)
{
    RecordingTraceSink trace;
    Bytes b = MakeRtp(PacketSpec());
    CongestedMonitor monitor;
    EXPECT_EQ(MVX_E_INVALIDARG, m_manager->InputReceivedRtpData(nullptr, b.data(), 20, 1000));
    EXPECT_TRUE(trace.Contains("Assert failed: (pMonitor)"));
    EXPECT_EQ(MVX_E_INVALIDARG, m_manager->InputReceivedRtpData(&monitor, nullptr, 20, 1000));
    // Length 0 is refused just like a missing buffer, even though the pointer is valid.
    EXPECT_EQ(MVX_E_INVALIDARG, m_manager->InputReceivedRtpData(&monitor, b.data(), 0, 1000));

    unsigned char name[4] = {'M', 'V', 'X', '1'};
    unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(MVX_S_OK, m_manager->CreateAppPacket(0x0102, 3, name, data, 4));
    ASSERT_EQ(1u, m_transport.m_sent.size());
    EXPECT_TRUE(m_transport.m_sent[0].reliable);
    const uint8_t kApp[16] = {0x83, 0xCC, 0x00, 0x04, 0x00, 0x00, 0x01, 0x02,
                              'M',  'V',  'X',  '1',  1,    2,    3,    4};
    EXPECT_EQ(Bytes(kApp, kApp + 16), m_transport.m_sent[0].data);

    // A manager can be created without a transport, and the lack of one comes to light when it has
    // to send. It is held by a raw pointer, so the test destroys it itself.
    IMvxRtpMonitorManager* bare = nullptr;
    ASSERT_EQ(MVX_S_OK, MvxCreateRtpMonitorManager(nullptr, &bare));
    EXPECT_EQ(MVX_E_POINTER, bare->CreateAppPacket(1, 0, name, data, 4));
    EXPECT_TRUE(trace.Contains("Assert failed: (m_pTransportSink)"));
    EXPECT_EQ(0, MvxDestroyRtpMonitorManager(bare));
    EXPECT_EQ(0, MvxDestroyRtpMonitorManager(nullptr));
    EXPECT_EQ(MVX_E_INVALIDARG, MvxCreateRtpMonitorManager(&m_transport, nullptr));
    EXPECT_TRUE(trace.Contains("Assert failed: (ppManager)"));
}

}  // namespace
