// Sending controller: options, admission and buffering, padding copies and
// the pacing pass on a settable clock; the drivers' start and stop.
#include "video/rtp/MvxSendController.h"
#include "video/rtp/tests/MvxSendAdaptorTestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "video/platform/MvxUnixTimer.h"
#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxSendControlByUnix.h"
#include "video/rtp/tests/MvxDataBuffTestPeer.h"
#include "video/rtp/tests/MvxSendTestTools.h"

using namespace mvxsendtest;
using ControllerPeer = CMmMvxSendControllerBaseTestPeer;

struct MvxSendControlByUnixTestPeer
{
    static bool IsTimerTriggered(const MvxSendControlByUnix& c) { return c.IsTimerTriggered(); }
};
using AdaptorPeer = CMvxSendAdaptorTestPeer;

namespace {

// The controller logic without a driver: the test runs each pass itself.
class ManualController : public CMmMvxSendControllerBase
{
public:
    ManualController()
    {
        ControllerPeer::SetClock(*this, FakeMsClock);
        AdaptorPeer::SetClock(ControllerPeer::GetSendAdaptor(*this), FakeUsClock);
    }
    ~ManualController() override
    {
        if (m_bStarted)
            UnInitalize();
    }
    int32_t OnOutputData(CMvxEncoderOutput& output) override
    {
        MvxFilterType type = MVX_PACKET_PASS;
        QueueData(output, type);
        return 0;
    }
    void Start(DWORD dwInitBw)
    {
        Initalize(dwInitBw, 10);
        m_bStarted = TRUE;
    }
    int32_t Add(const CMvxEncoderOutput& output) { return AddDataToDataBuffer(output); }
};

struct SendControllerTest : public ::testing::Test
{
    void SetUp() override
    {
        FakeMs() = 100000;
        FakeUs() = 0;
        controller.SetSink(&status);
        controller.SetDataSink(&data);
    }
    // One pass at the given clock time.
    std::vector<RecordingDataSink::Sent> PassAt(uint32_t ms)
    {
        FakeMs() = ms;
        controller.DeliveryData();
        return data.Take();
    }

    RecordingStatusSink status;
    RecordingDataSink data;
    ManualController controller;
};

}  // namespace

TEST_F(SendControllerTest, PacingPassBudgetsAndWaits)
{
    controller.Start(1638400);
    Frame frame(40, 0, std::vector<size_t>(6, 1200));
    controller.OnOutputData(frame.output);
    ASSERT_EQ(6u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(controller)));

    struct Step
    {
        const char* name;
        uint32_t ms;
        size_t sent;
        DWORD wait;
    } const kSteps[] = {
        // (1638400 >> 13) x 10 = 2000 bytes: two packets of 1227, 454 over,
        // 454 x 8000 / 1638400 = 2 ms.
        {"first pass counts 10 ms", 100000, 2, 2},
        {"wait not over: only the time is kept", 100001, 0, 2},
        {"wait just over: nothing to count yet", 100002, 0, 2},
        // min(5 - 0 - 2, 5 - 2, 40) = 3 ms: 600 bytes, one packet, 627 over.
        {"three ms counted", 100005, 1, 3},
        // A long pause counts at most 40 ms: 8000 bytes, the last three go.
        {"long pause", 100500, 3, 0},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        std::vector<RecordingDataSink::Sent> sent = PassAt(s.ms);
        EXPECT_EQ(s.sent, sent.size());
        EXPECT_EQ(s.wait, ControllerPeer::GetMillsNextSend(controller));
        for (const RecordingDataSink::Sent& p : sent) {
            EXPECT_EQ(s.ms, p.time_stamp);
            EXPECT_EQ(1, p.nal_count);
            EXPECT_EQ(1200, p.nTotalLen);
            ASSERT_EQ(1200u, p.data.size());
        }
    }
    EXPECT_EQ(0u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(controller)));
}

TEST_F(SendControllerTest, PacketsLeaveInOrderWithTheirBytes)
{
    controller.Start(8000000);
    Frame a(40, 0, {300, 400, 500}, 10);
    Frame b(80, 1, {600}, 13);
    controller.OnOutputData(a.output);
    controller.OnOutputData(b.output);
    std::vector<RecordingDataSink::Sent> sent = PassAt(100000);
    ASSERT_EQ(4u, sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const CMvxRtpPacket& p = i < 3 ? a.packets[i] : b.packets[0];
        EXPECT_EQ(Bytes(p.get_buffer(), p.get_buffer() + p.get_packet_size()), sent[i].data);
    }
    EXPECT_EQ(10 + 3, CMvxRtpPacket::get_sequence_number(sent[3].data.data()));
}

TEST_F(SendControllerTest, RateBelow8192SendsOnePacketPerWait)
{
    controller.Start(4096);
    ControllerPeer::GetSendAdaptor(controller).SetBandwidth(1000000);
    Frame frame(40, 0, {100, 100, 2000 - 27 - 1000});
    controller.OnOutputData(frame.output);
    EXPECT_EQ(1u, PassAt(100000).size());
    // (100 + 27) x 8000 / 4096 = 248 ms, held to 80.
    EXPECT_EQ(80u, ControllerPeer::GetMillsNextSend(controller));
    EXPECT_EQ(0u, PassAt(100079).size());
    EXPECT_EQ(0u, PassAt(100080).size());  // nothing to count at the edge
    EXPECT_EQ(1u, PassAt(100090).size());
}

TEST_F(SendControllerTest, SendingRateFollowsAdmittedData)
{
    struct Case
    {
        const char* name;
        int frames;  // of ten 1100-byte packets: 88000 bits each
        DWORD expected;
    } const kCases[] = {
        {"little data: 80 % of the bandwidth", 2, 800000},
        // 880000 bits x 1.1 x 1000 / 1100 ms.
        {"measured rate", 10, 880000},
        {"much data: 95 % of the bandwidth", 20, 950000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ManualController ctl;
        RecordingDataSink sink;
        ctl.SetSink(&status);
        ctl.SetDataSink(&sink);
        ctl.Start(1000000);
        FakeMs() = 200000;
        ctl.DeliveryData();  // the window starts
        EXPECT_EQ(1000000u, ControllerPeer::GetSmoothedSendingRate(ctl));
        for (int i = 0; i < c.frames; ++i) {
            Frame f(40 * i, 0, std::vector<size_t>(10, 1100));
            ctl.OnOutputData(f.output);
        }
        FakeMs() = 201100;
        ctl.DeliveryData();
        EXPECT_EQ(c.expected, ControllerPeer::GetSmoothedSendingRate(ctl));
    }
}

TEST_F(SendControllerTest, OverflowAdmissionTable)
{
    struct Case
    {
        const char* name;
        int priority;
        size_t queuedAfter;
        int newPriorityQueued;  // -1: the frame was dropped
    } const kCases[] = {
        {"more important frame pushes the queued priority out", 1, 1, 1},
        {"less important frame is dropped", 3, 10, -1},
        {"equal priority pushes the queued ones out", 2, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ManualController ctl;
        ctl.SetSink(&status);
        ctl.Start(1000000);
        DWORD rate = 100000;  // at least 10 packets: 100000 x 0.4 / 8 / 800 = 6
        ASSERT_EQ(0u, ctl.SetOption(MVX_MM_OPT_SENDING_BW, &rate));
        ASSERT_EQ(10u, CMmMvxDataBuffTestPeer::GetMaxBuffSize(ControllerPeer::GetDataBuff(ctl)));
        Frame full(1000, 2, std::vector<size_t>(10, 100));
        ASSERT_EQ(0, ctl.Add(full.output));
        Frame next(1040, c.priority, {100});
        EXPECT_EQ(0, ctl.Add(next.output));
        EXPECT_EQ(c.queuedAfter, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(ctl)));
        if (c.newPriorityQueued >= 0) {
            EXPECT_EQ(c.newPriorityQueued, CMmMvxDataBuffTestPeer::GetItems(ControllerPeer::GetDataBuff(ctl)).back().m_wPriorty);
        }
        EXPECT_FALSE(ctl.IsBandwidthEnough());
        // A frame more than 1000 ms after the drop, without overflow, gives
        // the bandwidth back.
        ControllerPeer::GetDataBuff(ctl).DropAllPackets();
        Frame later(2041, 0, {100});
        ctl.Add(later.output);
        EXPECT_TRUE(ctl.IsBandwidthEnough());
    }
}

TEST_F(SendControllerTest, AdmissionVerdictsReachTheStatusSink)
{
    controller.Start(1000000);
    DWORD rate = 1000000;
    controller.SetOption(MVX_MM_OPT_SENDING_BW, &rate);
    Frame big(1000, 0, std::vector<size_t>(40, 1400));  // 57080 bytes passes
    Frame dropped(1040, 1, {1000});                     // above 46666
    Frame nouse(1080, 15, {100});
    controller.OnOutputData(big.output);
    controller.OnOutputData(dropped.output);
    controller.OnOutputData(nouse.output);
    EXPECT_EQ((std::vector<MvxFilterType>{MVX_PACKET_PASS, MVX_PACKET_DROP, MVX_PACKET_NOUSE}), status.verdicts);
    EXPECT_EQ(40u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(controller)));
    EXPECT_FALSE(controller.IsBandwidthEnough());

    // Not started, or no packets: nothing is judged.
    Frame none(1100, 0, {});
    MvxFilterType type = MVX_PACKET_NOUSE;
    controller.QueueData(none.output, type);
    controller.UnInitalize();
    controller.SetSink(&status);
    controller.QueueData(big.output, type);
    EXPECT_EQ(MVX_PACKET_NOUSE, type);
    EXPECT_EQ(3u, status.verdicts.size());
}

TEST_F(SendControllerTest, PoolExhaustionAndOversizedPackets)
{
    controller.Start(1000000);
    std::vector<BYTE*> taken;
    while (CMmMvxDataBuffTestPeer::GetFreeBlockCount(ControllerPeer::GetDataBuff(controller)) > 3)
        taken.push_back(ControllerPeer::GetDataBuff(controller).AllocMemBlock());
    Frame five(1000, 0, std::vector<size_t>(5, 200));
    EXPECT_EQ(MVX_E_OUTOFMEMORY, controller.Add(five.output));
    EXPECT_EQ(3u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(controller)));
    for (BYTE* p : taken)
        CMmMvxDataBuffTestPeer::FreeBlock(ControllerPeer::GetDataBuff(controller), p);

    RecordingTraceSink trace;
    const size_t freeBefore = CMmMvxDataBuffTestPeer::GetFreeBlockCount(ControllerPeer::GetDataBuff(controller));
    Frame oversized(1040, 0, {200, 1537, 200});
    EXPECT_EQ(MVX_E_FAIL, controller.Add(oversized.output));
    EXPECT_EQ(4u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(controller)));
    EXPECT_EQ(1u, trace.Matching("(dwLen<=EMM_MEMSIZE)").size());
    // The oversized packet's block went back to the pool.
    EXPECT_EQ(freeBefore - 1, CMmMvxDataBuffTestPeer::GetFreeBlockCount(ControllerPeer::GetDataBuff(controller)));

    // The block is taken before the length is looked at.
    trace.Clear();
    taken.clear();
    while (CMmMvxDataBuffTestPeer::GetFreeBlockCount(ControllerPeer::GetDataBuff(controller)) > 0)
        taken.push_back(ControllerPeer::GetDataBuff(controller).AllocMemBlock());
    Frame oversizedWithoutBlocks(1060, 0, {1537});
    EXPECT_EQ(MVX_E_OUTOFMEMORY, controller.Add(oversizedWithoutBlocks.output));
    EXPECT_EQ(1u, trace.Matching("(_p)").size());
    EXPECT_TRUE(trace.Matching("(dwLen<=EMM_MEMSIZE)").empty());
    for (BYTE* p : taken)
        CMmMvxDataBuffTestPeer::FreeBlock(ControllerPeer::GetDataBuff(controller), p);

    Frame largest(1080, 0, {1536});
    EXPECT_EQ(0, controller.Add(largest.output));
}

TEST_F(SendControllerTest, OptionsTable)
{
    controller.Start(1638400);
    struct Case
    {
        const char* name;
        DWORD option;
        DWORD value;
        DWORD result;
    } const kCases[] = {
        {"none", MVX_MM_OPT_SENDINGL_NONE, 0, 0xFFFFFFFF},
        {"unknown", 7, 0, 0xFFFFFFFF},
        {"rate that Initalize gave", MVX_MM_OPT_SENDING_BW, 1638400, 0},
        {"drop P0", MVX_MM_OPT_SENDING_ENABLE_DROP_P0, 1, 0},
        {"reset", MVX_MM_OPT_SENDING_RESET_DROP_POINT, 0, 0},
        {"connection type", MVX_MM_OPT_SENDING_CONNECTION_TYPE, MVX_CONN_TCP, 0},
        {"congest status", MVX_MM_OPT_SENDING_CONGEST_STATUS, 2, 0},
        {"max delay", MVX_MM_OPT_SENDING_MAX_DELAY, 5000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DWORD value = c.value;
        bool flag = c.value != 0;
        void* p = c.option == MVX_MM_OPT_SENDING_ENABLE_DROP_P0 ? static_cast<void*>(&flag) : &value;
        EXPECT_EQ(c.result, controller.SetOption(c.option, p));
    }
    EXPECT_EQ(0xFFFFFFFFu, controller.SetOption(MVX_MM_OPT_SENDING_BW, nullptr));
    // The rate Initalize gave leaves the bandwidth and the 200 packets alone,
    // but the adaptor drains at it from then on.
    EXPECT_EQ(1638400u, ControllerPeer::GetBandWidth(controller));
    EXPECT_EQ(200u, CMmMvxDataBuffTestPeer::GetMaxBuffSize(ControllerPeer::GetDataBuff(controller)));
    EXPECT_EQ(1638400u, AdaptorPeer::GetRate(ControllerPeer::GetSendAdaptor(controller)));
    EXPECT_EQ(5000u, AdaptorPeer::GetVirtualBufferLen(ControllerPeer::GetSendAdaptor(controller)));

    // With priority-0 dropping on, a frame past level 0 is dropped: level 0
    // is 5000 ms x 204 bytes after a reset, 600 ms x 204 with the default.
    DWORD unused = 0;
    controller.SetOption(MVX_MM_OPT_SENDING_RESET_DROP_POINT, &unused);
    EXPECT_EQ(1020000, AdaptorPeer::GetLevelThreshold(ControllerPeer::GetSendAdaptor(controller), 0));
    Frame a(1000, 0, std::vector<size_t>(100, 1400));
    Frame b(1040, 0, std::vector<size_t>(100, 1400));
    controller.OnOutputData(a.output);
    controller.OnOutputData(b.output);
    EXPECT_EQ((std::vector<MvxFilterType>{MVX_PACKET_PASS, MVX_PACKET_PASS}), status.verdicts);
    DWORD delay = 600;
    controller.SetOption(MVX_MM_OPT_SENDING_MAX_DELAY, &delay);
    controller.SetOption(MVX_MM_OPT_SENDING_RESET_DROP_POINT, &unused);
    EXPECT_EQ(122400, AdaptorPeer::GetLevelThreshold(ControllerPeer::GetSendAdaptor(controller), 0));
    Frame c(1080, 0, {1000});
    controller.OnOutputData(c.output);
    EXPECT_EQ(MVX_PACKET_DROP, status.verdicts.back());
}

TEST_F(SendControllerTest, PaddingResendsMarkedCopiesOfTheLatestFrame)
{
    controller.Start(1638400);
    MvxPaddingStat stat = {true, VideoDataPadding, 1638400};
    EXPECT_EQ(0, controller.SetPaddingStat(&stat));
    EXPECT_EQ(MVX_E_POINTER, controller.SetPaddingStat(nullptr));
    Frame old(1000, 2, {200});
    Frame frame(1040, 2, {200, 200}, 20);
    controller.OnOutputData(old.output);
    controller.OnOutputData(frame.output);
    ASSERT_EQ(2u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetPaddingDataBuff(controller)));

    // Budget 2000 for both: the data (681 counted) then copies of the latest
    // frame up to 2000 - 681 = 1319: six copies of 227, the sixth crossing.
    std::vector<RecordingDataSink::Sent> sent = PassAt(100000);
    ASSERT_EQ(3u + 6u, sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const bool copy = i >= 3;
        unsigned char* element = nullptr;
        int size = 0;
        ASSERT_TRUE(CMvxRtpPacket::get_onebyte_extension_element(sent[i].data.data(),
                                                                 static_cast<int>(sent[i].data.size()), 5, element,
                                                                 size));
        EXPECT_EQ(copy, CRtpOneByteHeaderExtend_Priority_Ext::GetDiscardableFlag(element));
        ASSERT_TRUE(CMvxRtpPacket::get_onebyte_extension_element(sent[i].data.data(),
                                                                 static_cast<int>(sent[i].data.size()), 1, element,
                                                                 size));
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(copy ? 15 : 2, CRtpOneByteHeaderExtend_Priority::GetPriority(element, slot));
        if (copy) {
            EXPECT_EQ(20 + (i - 3) % 2, CMvxRtpPacket::get_sequence_number(sent[i].data.data()));
        }
    }
    // With no data left the copies fill the padding budget alone.
    EXPECT_FALSE(PassAt(100010).empty());

    stat.bPaddingFlag = false;
    EXPECT_EQ(0, controller.SetPaddingStat(&stat));
    EXPECT_EQ(0u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetPaddingDataBuff(controller)));
    EXPECT_TRUE(PassAt(100030).empty());
}

TEST_F(SendControllerTest, NoStatusSinkNoPass)
{
    controller.Start(1638400);
    Frame frame(1000, 0, {500});
    controller.OnOutputData(frame.output);
    controller.SetSink(nullptr);
    EXPECT_TRUE(PassAt(100000).empty());
    controller.SetSink(&status);
    controller.SetDataSink(nullptr);  // packets leave, but to nobody
    EXPECT_TRUE(PassAt(100010).empty());
    EXPECT_EQ(0u, CMmMvxDataBuffTestPeer::GetItemCount(ControllerPeer::GetDataBuff(controller)));
}

TEST(MvxSendControlByUnix, StartStopAndRestart)
{
    TraceRecorder traces;
    RecordingStatusSink status;
    RecordingDataSink data;

    // Stopping a controller that never started still clears its sinks.
    std::unique_ptr<IMvxSendingControl> idle(IMvxSendingControl::CreateSendingController());
    idle->SetSink(&status);
    idle->UnInitalize();
    EXPECT_TRUE(traces.Contains("process_thread is null"));

    MvxSendControlByUnix ctl;
    EXPECT_EQ(0u, ctl.Initalize(1638400, 5));
    EXPECT_TRUE(ControllerPeer::IsStarted(ctl));
    EXPECT_EQ(0xFFFFFFFFu, ctl.Initalize(1638400, 5));
    EXPECT_TRUE(traces.Contains("MvxSendControlByUnix::init, not null: "));
    EXPECT_TRUE(ControllerPeer::IsStarted(ctl));

    // The thread arms its own timer without any outside call.
    for (int i = 0; i < 200 && !MvxSendControlByUnixTestPeer::IsTimerTriggered(ctl); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(MvxSendControlByUnixTestPeer::IsTimerTriggered(ctl));

    ctl.SetSink(&status);
    ctl.SetDataSink(&data);
    Frame frame(40, 0, {1000, 1000});
    ctl.OnOutputData(frame.output);
    size_t sent = 0;
    for (int i = 0; i < 200 && sent < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sent += data.Take().size();
    }
    EXPECT_EQ(2u, sent);

    ctl.UnInitalize();
    EXPECT_FALSE(ControllerPeer::IsStarted(ctl));
    EXPECT_FALSE(MvxSendControlByUnixTestPeer::IsTimerTriggered(ctl));
    EXPECT_TRUE(traces.Contains("MvxSendControlByUnix::stop_process"));

    EXPECT_EQ(0u, ctl.Initalize(1638400, 5));
    for (int i = 0; i < 200 && !MvxSendControlByUnixTestPeer::IsTimerTriggered(ctl); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(MvxSendControlByUnixTestPeer::IsTimerTriggered(ctl));
}

TEST(CMmMvxSendController, PacesFromThePlatformTimer)
{
    InitalizeVideoTimer();
    {
        RecordingStatusSink status;
        RecordingDataSink data;
        CMmMvxSendController ctl;
        ctl.SetSink(&status);
        ctl.SetDataSink(&data);
        EXPECT_EQ(0u, ctl.Initalize(1638400, 5));
        EXPECT_EQ(1638400u, ControllerPeer::GetBandWidth(ctl));
        EXPECT_EQ(1638400u, AdaptorPeer::GetRate(ControllerPeer::GetSendAdaptor(ctl)));
        Frame frame(40, 0, {800});
        ctl.OnOutputData(frame.output);
        size_t sent = 0;
        for (int i = 0; i < 200 && sent == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(6));
            TimerHeartBeat();
            sent += data.Take().size();
        }
        EXPECT_EQ(1u, sent);
        ctl.UnInitalize();
    }
    ReleaseVideoTimer();
}
