// The listen channel against fakes: lifecycle and settings, frame assembly in
// the transcoding (synchronous) mode for a table of arrival orders, late and
// duplicated pieces, SSRC changes, decryption, delivery of pictures, the
// split-mode ring, and the feedback and status reports on a test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "testing/CmAllocationCounter.h"
#include "video/codec/MvxModule.h"
#include "video/engine/tests/ListenChannelTestUtil.h"
#include "video/engine/tests/MvxDirectArrayBaseTestPeer.h"
#include "video/platform/tests/MvxTraceRecorder.h"

using namespace mvxlistentest;

struct CMvxVideoListenChannelTestPeer
{
    static void SetClock(CMvxVideoListenChannel* c, MvxMsClock pfnClock) { c->SetClock(pfnClock); }
    static MvxListenChannelThreadMode GetThreadMode(const CMvxVideoListenChannel* c) { return c->GetThreadMode(); }
    static bool IsDropT1Enabled(const CMvxVideoListenChannel* c) { return c->IsDropT1Enabled(); }
    static bool IsDropT2Enabled(const CMvxVideoListenChannel* c) { return c->IsDropT2Enabled(); }
    static const CDirectArrayBase* GetRtpRing(const CMvxVideoListenChannel* c) { return c->GetRtpRing(); }
    static size_t GetPendingFrameCount(const CMvxVideoListenChannel* c) { return c->GetPendingFrameCount(); }
};

namespace {

std::atomic<uint32_t> g_now(1000);
uint32_t TestClock()
{
    return g_now.load();
}

const uint32_t kSsrc = 0x11223344;

class ListenChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1000;
        ASSERT_EQ(0u, CreateVideoSampleAllocator(16, &alloc));
        decoder = new RecordingDecoder();
        decoder->AddRef();  // the test's own
        MakeChannel(MVX_TRANSCODING_APP, 0);
    }
    void TearDown() override
    {
        if (channel)
            channel->Release();
        decoder->Release();
        alloc->Release();
    }

    void MakeChannel(MvxAppType app, uint32_t ssrc)
    {
        if (channel)
            channel->Release();
        channel = new CMvxVideoListenChannel(&engine, ssrc, &monitor, app, alloc);
        channel->AddRef();
        CMvxVideoListenChannelTestPeer::SetClock(channel, TestClock);
        decoder->AddRef();  // taken over by the channel
        channel->RegisterComponent(MVX_DECODER, static_cast<IMvxDecoder*>(decoder), nullptr);
    }
    void Start(MvxListenChannelThreadMode lctm = Mvx_LCTM_Sync)
    {
        ASSERT_EQ(MVX_S_OK, channel->StartReceive(MvxAVCStream, videoCodecH264AVC, lctm));
    }
    int32_t Feed(uint16_t seq, uint32_t ts, const std::vector<unsigned char>& nal, uint32_t ssrc = kSsrc)
    {
        std::vector<unsigned char> p = MakeRtp(seq, ts, ssrc, nal);
        return channel->InputPacket(p.data(), static_cast<int>(p.size()), g_now, MVX_RTP);
    }
    // A unit as the RTP session hands it up, straight to the channel.
    void Indicate(uint16_t seq, uint32_t ts, const std::vector<unsigned char>& nal)
    {
        std::vector<unsigned char> p = MakeRtp(seq, ts, kSsrc, WithStartCode(nal));
        CMvxRtpPacket packet(p.data(), static_cast<int>(p.size()));
        packet.set_packet_type(PKT_TYPE_COMPLETE);
        channel->OnRTPReceivedIndication(packet);
    }

    FakeListenEngine engine;
    FakeMonitor monitor;
    IMvxVideoSampleAllocator* alloc = nullptr;
    RecordingDecoder* decoder = nullptr;
    CMvxVideoListenChannel* channel = nullptr;
};

TEST_F(ListenChannelTest, LifecycleAndInputChecks)
{
    unsigned char rtp[13] = {0x80, 98, 0, 1, 0, 0, 0, 90, 0x11, 0x22, 0x33, 0x44, 0x41};
    EXPECT_EQ(MVX_E_FAIL, channel->InputPacket(rtp, 13, 0, MVX_RTP));

    Start();
    EXPECT_EQ(1, decoder->inits);
    EXPECT_EQ(MVX_S_OK, channel->StartReceive(MvxI420, videoCodecH263, Mvx_LCTM_Split));
    EXPECT_EQ(1, decoder->inits);
    EXPECT_EQ(Mvx_LCTM_Sync, CMvxVideoListenChannelTestPeer::GetThreadMode(channel));

    EXPECT_EQ(MVX_E_INVALIDARG, channel->InputPacket(rtp, 12, 0, MVX_RTP));
    EXPECT_EQ(MVX_E_INVALIDARG, channel->InputPacket(nullptr, 13, 0, MVX_RTP));
    EXPECT_EQ(MVX_E_INVALIDARG, channel->InputPacket(rtp, 13, 0, 2));
    EXPECT_EQ(MVX_E_INVALIDARG, channel->InputPacket(rtp, -1, 0, MVX_ENCODED_FRAME));
    EXPECT_EQ(MVX_S_OK, channel->InputPacket(rtp, 13, 0, MVX_RTP));
    EXPECT_EQ(1u, monitor.packets);
    // The transcoding channel took the first packet's SSRC.
    EXPECT_EQ(kSsrc, channel->GetSourceID());

    // A whole encoded frame goes straight to the decoder with its timestamp.
    unsigned char frame[6] = {0, 0, 0, 1, 0x65, 0x88};
    EXPECT_EQ(MVX_S_OK, channel->InputPacket(frame, 6, 4321, MVX_ENCODED_FRAME));
    ASSERT_EQ(1u, decoder->FrameCount());
    EXPECT_EQ(4321u, decoder->stamps[0]);

    EXPECT_EQ(MVX_S_OK, channel->StopReceive());
    EXPECT_EQ(1, decoder->unints);
    void* out = &engine;
    channel->GetComponent(MVX_DECODER, &out);
    EXPECT_EQ(static_cast<void*>(&engine), out);

    // A restart makes a decoder of its own (no module is needed for H.263).
    EXPECT_EQ(MVX_S_OK, channel->StartReceive(MvxI420, videoCodecH263, Mvx_LCTM_Sync));
    channel->GetComponent(MVX_DECODER, &out);
    EXPECT_NE(static_cast<void*>(&engine), out);
    EXPECT_NE(static_cast<void*>(static_cast<IMvxDecoder*>(decoder)), out);
}

TEST_F(ListenChannelTest, SettingsAndComponents)
{
    void* out = &engine;
    channel->GetComponent(MVX_CRYPTION, &out);
    EXPECT_EQ(static_cast<void*>(&engine), out);
    EXPECT_EQ(MVX_S_FALSE, channel->SetRenderAspectRatio(0, 9));
    EXPECT_EQ(MVX_S_OK, channel->SetRenderAspectRatio(4, 3));

    Start();
    EXPECT_EQ(MVX_E_INVALIDARG, channel->SetDecoderMode(static_cast<MvxDecodeMode>(2)));
    EXPECT_EQ(MVX_S_OK, channel->SetDecoderMode(Mvx_DM_AUTO));
    EXPECT_TRUE(decoder->options.empty());
    EXPECT_EQ(MVX_S_OK, channel->SetDecoderMode(Mvx_DM_SW));
    EXPECT_EQ(MVX_S_OK, channel->SetParams(MVX_STATISTIC_ONLY, 0, nullptr, 0));
    ASSERT_EQ(2u, decoder->options.size());
    EXPECT_EQ(std::make_pair(static_cast<int>(DECODER_OPTION_MODE), 1), decoder->options[0]);
    EXPECT_EQ(std::make_pair(static_cast<int>(DECODER_OPTION_FRAME_NUM), 0), decoder->options[1]);

    uint32_t value = 0;
    EXPECT_EQ(MVX_S_OK, channel->SetParams(MVX_P2P_PARAM, 1, nullptr, 0));
    EXPECT_TRUE(decoder->p2p);
    channel->GetParams(MVX_P2P_PARAM, value, nullptr, 0);
    EXPECT_EQ(1u, value);
    channel->SetParams(MVX_BLOCK_THRESDHOLD, 700, nullptr, 0);
    channel->GetParams(MVX_BLOCK_THRESDHOLD, value, nullptr, 0);
    EXPECT_EQ(700u, value);

    MvxListenConfigParams params{};
    channel->GetConfigParams(&params);
    EXPECT_EQ(16u, params.type);
    EXPECT_EQ(98u, params.dwPayloadType);
    EXPECT_EQ(111u, params.dwFecPayloadType);

    XorCipher cipher;
    channel->RegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&cipher), nullptr);
    channel->GetComponent(MVX_CRYPTION, &out);
    EXPECT_EQ(static_cast<void*>(&cipher), out);
    XorCipher other;
    channel->UnRegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&other));
    channel->GetComponent(MVX_CRYPTION, &out);
    EXPECT_EQ(static_cast<void*>(&cipher), out);
    channel->UnRegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&cipher));

    void* iface = nullptr;
    EXPECT_EQ(static_cast<uint32_t>(MVX_S_OK), channel->QueryInterface(MVXIID_IMvxVideoProvider, &iface));
    EXPECT_EQ(static_cast<void*>(static_cast<IMvxVideoListenChannel*>(channel)), iface);
    channel->Release();
}

// Three frames of three NAL units each, with sequence numbers across the
// 16-bit wrap; every arrival order gives the same frames, in order.
TEST_F(ListenChannelTest, ArrivalOrdersGiveTheSameFrames)
{
    struct Unit
    {
        int frame;
        uint16_t seq;
        std::vector<unsigned char> nal;
    };
    std::vector<Unit> units;
    uint16_t seq = 65532;
    for (int f = 0; f < 3; ++f)
        for (int u = 0; u < 3; ++u)
            units.push_back(Unit{f, seq++, MakeNal(u == 0 ? 0x65 : 0x41, 20 + 10 * u, static_cast<unsigned char>(f * 16 + u))});
    std::vector<std::vector<unsigned char>> expected(3);
    for (const Unit& u : units) {
        std::vector<unsigned char> sc = WithStartCode(u.nal);
        expected[u.frame].insert(expected[u.frame].end(), sc.begin(), sc.end());
    }

    struct Case
    {
        const char* name;
        std::vector<int> order;  // indices into units; -1 a 12-byte packet
    } const kCases[] = {
        {"in order", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"reversed within each frame", {2, 1, 0, 5, 4, 3, 8, 7, 6}},
        {"across the wrap, shuffled", {1, 2, 0, 4, 3, 5, 7, 6, 8}},
        {"too-short packets between", {0, -1, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8}},
        {"reordered across frames", {0, 3, 1, 4, 6, 2, 5, 7, 8}},
        {"a whole frame late", {0, 1, 2, 6, 7, 3, 4, 5, 8}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        decoder->frames.clear();
        decoder->stamps.clear();
        MakeChannel(MVX_TRANSCODING_APP, 0);
        Start();
        for (int i : c.order) {
            if (i < 0) {
                unsigned char header[12] = {0x80, 98, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
                EXPECT_EQ(MVX_E_INVALIDARG, channel->InputPacket(header, 12, 0, MVX_RTP));
                continue;
            }
            const Unit& u = units[static_cast<size_t>(i)];
            ASSERT_EQ(MVX_S_OK, Feed(u.seq, 9000u * static_cast<uint32_t>(u.frame + 1), u.nal));
        }
        // A frame goes on once every packet up to the next frame's first has
        // come; the last waits for Flush.
        EXPECT_EQ(2u, decoder->FrameCount());
        EXPECT_EQ(MVX_S_OK, channel->Flush());
        ASSERT_EQ(3u, decoder->FrameCount());
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(expected[f], decoder->frames[f]) << f;
            EXPECT_EQ(100u * static_cast<uint32_t>(f + 1), decoder->stamps[f]);
        }
        EXPECT_EQ(0u, CMvxVideoListenChannelTestPeer::GetPendingFrameCount(channel));
    }
}

TEST_F(ListenChannelTest, DuplicatesKeptOnceLatePiecesDroppedSameMillisecondMerged)
{
    Start();
    std::vector<unsigned char> a0 = MakeNal(0x65, 30, 1), a1 = MakeNal(0x41, 25, 2);
    std::vector<unsigned char> b0 = MakeNal(0x41, 22, 3), b1 = MakeNal(0x41, 21, 4);
    Indicate(100, 90000, a0);
    Indicate(101, 90000, a1);
    Indicate(101, 90000, a1);  // handed up twice
    Indicate(102, 90045, b0);  // the same millisecond: still frame A
    channel->Flush();
    ASSERT_EQ(1u, decoder->FrameCount());
    std::vector<unsigned char> expectA;
    for (auto* nal : {&a0, &a1, &b0}) {
        std::vector<unsigned char> sc = WithStartCode(*nal);
        expectA.insert(expectA.end(), sc.begin(), sc.end());
    }
    EXPECT_EQ(expectA, decoder->frames[0]);

    Indicate(99, 90000, MakeNal(0x41, 40, 9));  // late piece of A
    EXPECT_EQ(0u, CMvxVideoListenChannelTestPeer::GetPendingFrameCount(channel));
    Indicate(103, 180000, b1);
    EXPECT_EQ(1u, CMvxVideoListenChannelTestPeer::GetPendingFrameCount(channel));
    channel->Flush();
    ASSERT_EQ(2u, decoder->FrameCount());
    EXPECT_EQ(WithStartCode(b1), decoder->frames[1]);
    EXPECT_EQ(2000u, decoder->stamps[1]);
}

TEST_F(ListenChannelTest, NewSsrcDrainsTheOldStreamFirst)
{
    Start();
    Feed(10, 9000, MakeNal(0x65, 20, 1));
    Feed(11, 18000, MakeNal(0x41, 20, 2));
    EXPECT_EQ(1u, decoder->FrameCount());
    Feed(500, 9000, MakeNal(0x65, 20, 3), 0x55667788);
    // The old stream's last frame went out; the new stream's frame waits,
    // though it shares a timestamp with a frame already handed on.
    EXPECT_EQ(2u, decoder->FrameCount());
    EXPECT_EQ(0x55667788u, channel->GetSourceID());
    EXPECT_EQ(1u, CMvxVideoListenChannelTestPeer::GetPendingFrameCount(channel));
    channel->Flush();
    ASSERT_EQ(3u, decoder->FrameCount());
    EXPECT_EQ(WithStartCode(MakeNal(0x65, 20, 3)), decoder->frames[2]);
}

TEST_F(ListenChannelTest, RealTimeChannelRefusesForeignSsrcAndHoldsALoneFrame)
{
    MakeChannel(MVX_REALTIME_APP, kSsrc);
    Start();
    EXPECT_EQ(MVX_E_FAIL, Feed(1, 9000, MakeNal(0x65, 20, 1), 0x99));
    g_now = 5000;
    Indicate(1, 9000, MakeNal(0x65, 20, 1));
    g_now = 6000;
    Indicate(2, 9000, MakeNal(0x41, 20, 2));
    EXPECT_EQ(0u, decoder->FrameCount());
    g_now = 6001;
    Indicate(3, 9000, MakeNal(0x41, 20, 3));
    EXPECT_EQ(1u, decoder->FrameCount());
}

// Recorded input runs ahead of the wall clock, and a slow decode or encode
// can pass more than a second between two pieces of one key frame (SPS, PPS
// and IDR slices): the frame in assembly still goes out whole, once the next
// frame begins.
TEST_F(ListenChannelTest, TranscodingChannelNeverCutsAFrameInAssembly)
{
    Start();
    const int kGops = 4;
    std::vector<std::vector<unsigned char>> expected;
    uint16_t seq = 7;
    for (int g = 0; g < kGops; ++g) {
        std::vector<unsigned char> key;
        for (unsigned char header : {0x67, 0x68, 0x65, 0x65, 0x65}) {
            std::vector<unsigned char> nal = MakeNal(header, 40, static_cast<unsigned char>(g * 8 + header));
            std::vector<unsigned char> sc = WithStartCode(nal);
            key.insert(key.end(), sc.begin(), sc.end());
            g_now += 1500;
            ASSERT_EQ(MVX_S_OK, Feed(seq++, 90000u * static_cast<uint32_t>(2 * g + 1), nal));
        }
        expected.push_back(key);
        std::vector<unsigned char> delta = MakeNal(0x41, 30, static_cast<unsigned char>(g));
        g_now += 1500;
        ASSERT_EQ(MVX_S_OK, Feed(seq++, 90000u * static_cast<uint32_t>(2 * g + 2), delta));
        expected.push_back(WithStartCode(delta));
    }
    EXPECT_EQ(MVX_S_OK, channel->Flush());
    ASSERT_EQ(expected.size(), decoder->FrameCount());
    for (size_t f = 0; f < expected.size(); ++f)
        EXPECT_EQ(expected[f], decoder->frames[f]) << f;
}

// A synchronous transcoding channel hands a frame on once every packet up to
// the next frame's first has come, or else once the stream's RTP time has
// gone kTranscodeReorderMs past it: a packet reordered across frames still
// finds its own, and a frame overtaken by one already handed on is dropped,
// not decoded out of order.
TEST_F(ListenChannelTest, TranscodingChannelWaitsOutReorderingByTime)
{
    Start();
    const uint32_t frameTicks = 3000;
    const uint32_t window = CMvxVideoListenChannel::kTranscodeReorderMs * 90 / frameTicks;
    // The second packet of the first frame comes late, after later frames.
    Feed(200, frameTicks, MakeNal(0x65, 20, 0));
    for (uint32_t f = 1; f < window; ++f) {
        Feed(static_cast<uint16_t>(201 + f), frameTicks * (f + 1), MakeNal(0x41, 20, static_cast<unsigned char>(f)));
        EXPECT_EQ(0u, decoder->FrameCount()) << f;
    }
    Feed(201, frameTicks, MakeNal(0x41, 21, 0xEE));
    // Whole now, and so is every frame after it but the last.
    ASSERT_EQ(static_cast<size_t>(window - 1), decoder->FrameCount());
    std::vector<unsigned char> first = WithStartCode(MakeNal(0x65, 20, 0));
    const std::vector<unsigned char> late = WithStartCode(MakeNal(0x41, 21, 0xEE));
    first.insert(first.end(), late.begin(), late.end());
    EXPECT_EQ(first, decoder->frames[0]);

    // A packet that never comes: the frames after it wait for it until the
    // stream has gone the window past the frame before it.
    uint16_t seq = static_cast<uint16_t>(201 + window + 1);
    const uint32_t from = frameTicks * (window + 1);
    for (uint32_t f = 0; f + 1 < window; ++f) {
        Feed(seq++, from + frameTicks * f, MakeNal(0x41, 20, static_cast<unsigned char>(f)));
        EXPECT_EQ(static_cast<size_t>(window - 1), decoder->FrameCount()) << f;
    }
    Feed(seq++, from + frameTicks * (window + 1), MakeNal(0x41, 20, 0x77));
    EXPECT_LT(static_cast<size_t>(window - 1), decoder->FrameCount());

    // A frame whose only piece comes after the frame it precedes went on.
    const size_t pending = CMvxVideoListenChannelTestPeer::GetPendingFrameCount(channel);
    Feed(150, 1500, MakeNal(0x41, 20, 0x55));
    EXPECT_EQ(pending, CMvxVideoListenChannelTestPeer::GetPendingFrameCount(channel));
    channel->Flush();
    for (size_t i = 1; i < decoder->stamps.size(); ++i)
        EXPECT_GT(decoder->stamps[i], decoder->stamps[i - 1]);
}

// A synchronous transcoding channel runs its RTP session on the times the
// packets were recorded at, not the wall clock: a fragment more than 5 s of
// recording older than the newest packet has expired, however fast the
// packets are read, and a time going back does not move that clock.
TEST_F(ListenChannelTest, TranscodingChannelKeepsPacketsByRecordedTime)
{
    Start();
    const std::vector<unsigned char> body = MakeNal(0x65, 40, 3);
    auto fragment = [&](bool start, bool end) {
        std::vector<unsigned char> fu = {0x7C, static_cast<unsigned char>((start ? 0x80 : 0) | (end ? 0x40 : 0) | 5)};
        fu.insert(fu.end(), body.begin() + 1, body.end());
        return fu;
    };
    auto feedAt = [&](uint16_t seq, uint32_t ts, const std::vector<unsigned char>& payload, uint32_t recorded) {
        std::vector<unsigned char> p = MakeRtp(seq, ts, kSsrc, payload);
        ASSERT_EQ(MVX_S_OK, channel->InputPacket(p.data(), static_cast<int>(p.size()), recorded, MVX_RTP));
    };
    // Within five seconds: the unit is rebuilt.
    feedAt(10, 9000, fragment(true, false), 1000);
    feedAt(11, 9000, fragment(false, true), 5900);
    // More than five seconds apart, read at once: the first half expired.
    feedAt(12, 18000, fragment(true, false), 6000);
    feedAt(13, 27000, MakeNal(0x41, 20, 4), 11001);
    feedAt(14, 18000, fragment(false, true), 500);  // an earlier time moves nothing back
    channel->Flush();
    ASSERT_EQ(2u, decoder->FrameCount());
    EXPECT_EQ(100u, decoder->stamps[0]);
    EXPECT_EQ(300u, decoder->stamps[1]);
}

// A frame above the 1 MiB the pop block starts with goes to the decoder
// whole; one above the limit is refused with a line, and the next decodes.
TEST_F(ListenChannelTest, LargeAccessUnitsGrowThePopBlockUpToTheLimit)
{
    Start();
    RecordingTraceSink trace;
    const std::vector<unsigned char> big = MakeNal(0x65, 3 << 20, 7);
    const std::vector<unsigned char> half = MakeNal(0x41, CEncodedFrame::kMaxLength / 2, 8);
    Indicate(10, 9000, big);
    Indicate(11, 18000, half);
    Indicate(12, 18000, half);
    Indicate(13, 27000, MakeNal(0x41, 30, 9));
    channel->Flush();
    ASSERT_EQ(2u, decoder->FrameCount());
    EXPECT_EQ(WithStartCode(big), decoder->frames[0]);
    EXPECT_EQ(WithStartCode(MakeNal(0x41, 30, 9)), decoder->frames[1]);
    EXPECT_EQ(300u, decoder->stamps[1]);
    EXPECT_TRUE(trace.Contains("access unit of more than 16777216 bytes refused, time_stamp=200"));
}

// A unit of 16 bytes (start code included) is clear; from 17 bytes on the
// bytes after the 16th go through the cipher; SEI units stay clear.
TEST_F(ListenChannelTest, DecryptsUnitsBeyondTheClearPrefix)
{
    Start();
    XorCipher cipher;
    channel->RegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&cipher), nullptr);
    channel->SetComponentStatus(MVX_CRYPTION, 1);

    std::vector<unsigned char> n12 = MakeNal(0x65, 12, 1), n13 = MakeNal(0x41, 13, 2), sei = MakeNal(0x06, 40, 3);
    std::vector<unsigned char> big = MakeNal(0x41, 70000, 4);  // more than the work buffer
    std::vector<unsigned char> sent13 = n13, sentBig = big;
    sent13[12] ^= 0x5A;
    for (size_t i = 12; i < sentBig.size(); ++i)
        sentBig[i] ^= 0x5A;
    Indicate(1, 9000, n12);
    Indicate(2, 9000, sent13);
    Indicate(3, 9000, sei);
    Indicate(4, 9000, sentBig);
    cipher.fail = true;
    Indicate(5, 9000, MakeNal(0x41, 30, 5));  // refused by the cipher: dropped
    channel->Flush();
    ASSERT_EQ(1u, decoder->FrameCount());
    std::vector<unsigned char> expected;
    for (auto* nal : {&n12, &n13, &sei, &big}) {
        std::vector<unsigned char> sc = WithStartCode(*nal);
        expected.insert(expected.end(), sc.begin(), sc.end());
    }
    EXPECT_EQ(expected, decoder->frames[0]);
    EXPECT_EQ(3, cipher.calls);
    EXPECT_EQ(0, cipher.live);
}

// A cipher that hands back a block without clear bytes: the unit is dropped
// and the block handed back all the same.
TEST_F(ListenChannelTest, AnEmptyDecipheredBlockIsHandedBack)
{
    Start();
    XorCipher cipher;
    cipher.empty = true;
    channel->RegisterComponent(MVX_CRYPTION, static_cast<IMvxEncryptSink*>(&cipher), nullptr);
    channel->SetComponentStatus(MVX_CRYPTION, 1);
    Indicate(1, 9000, MakeNal(0x41, 30, 1));
    channel->Flush();
    EXPECT_EQ(1, cipher.calls);
    EXPECT_EQ(0, cipher.live);
}

class CountingDeliverer : public IMvxVideoDeliverer, public CKbUnknown
{
public:
    uint32_t AddRef() override { return CKbUnknown::AddRef(); }
    uint32_t Release() override { return CKbUnknown::Release(); }
    uint32_t QueryInterface(const KBIID& iid, void** ppv) override { return CKbUnknown::QueryInterface(iid, ppv); }
    uint32_t DeliverImage(IMvxVideoSample* pSample) override
    {
        MvxVideoFormat f{};
        pSample->GetVideoFormat(&f);
        formats.push_back(f);
        return 0;
    }
    std::vector<MvxVideoFormat> formats;
};

IMvxVideoSample* NewPicture(IMvxVideoSampleAllocator* alloc)
{
    IMvxVideoSample* s = nullptr;
    alloc->GetSample(64, &s);
    return s;
}

TEST_F(ListenChannelTest, DecodedPicturesAndExtractedUnitsGoOut)
{
    Start();
    CountingDeliverer* deliverer = new CountingDeliverer();
    deliverer->AddRef();
    EXPECT_EQ(static_cast<uint32_t>(MVX_E_INVALIDARG), channel->AppendVideoDeliverer(nullptr));
    channel->AppendVideoDeliverer(deliverer);
    IMvxVideoSample* pic = NewPicture(alloc);
    channel->OnDecoded(GetColorSpace(MvxI420), 777, 32, 16, pic);
    channel->OnDecoded(GetColorSpace(MvxI420), 778, 32, 16, pic);
    pic->Release();
    ASSERT_EQ(2u, deliverer->formats.size());
    EXPECT_EQ(32u, deliverer->formats[1].width);
    EXPECT_EQ(778u, deliverer->formats[1].time_stamp);
    EXPECT_EQ(2u, channel->GetRenderFrameCount());
    EXPECT_EQ(778u, channel->GetCurrentRenderFrameTimeStamp());
    channel->RemoveVideoDeliverer(deliverer);
    deliverer->Release();

    RecordingNotifySink sink;
    channel->SetListenChannelSink(&sink);
    unsigned char bytes[5] = {0, 0, 0, 1, 0x65};
    IMvxVideoSample* unit = NewPicture(alloc);
    unit->SetDataLength(5);
    unsigned char* p = nullptr;
    unit->GetDataPointer(&p);
    memcpy(p, bytes, 5);
    channel->OnDecoded(videoFormatAVC, 40, 160, 96, unit);
    channel->OnDecoded(videoFormatAVC, 80, 160, 96, nullptr);  // statistics mode
    unit->Release();
    channel->SetListenChannelSink(nullptr);
    ASSERT_EQ(2u, sink.units.size());
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 5), sink.units[0]);
    EXPECT_TRUE(sink.outputs[0]);
    EXPECT_FALSE(sink.outputs[1]);
    EXPECT_TRUE(sink.units[1].empty());
    EXPECT_EQ(160u, sink.formats[1].width);
    EXPECT_EQ(96u, sink.formats[1].height);
    EXPECT_EQ(80u, sink.formats[1].time_stamp);
}

// A started channel's status timer runs from the start: a lost key frame
// reaches a sink set after the start from the timer's own thread.
TEST_F(ListenChannelTest, TheStatusTimerReachesASinkSetAfterTheStart)
{
    Start();
    struct CountingSink : RecordingNotifySink
    {
        std::atomic<int> lost{0};
        int32_t OnKeyFrameLost(uint32_t) override
        {
            ++lost;
            return 0;
        }
    } sink;
    g_now = 1000;
    ASSERT_EQ(MVX_S_OK, channel->OnKeyFrameLost());
    channel->SetListenChannelSink(&sink);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sink.lost.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(1, sink.lost.load());
    // The stop cancels the timer before the sink goes.
    channel->StopReceive();
}

// The feedback side on a channel that is not started, so that nothing but
// the test calls the status timer.
TEST_F(ListenChannelTest, FeedbackIsRateLimitedAndReportedByTheStatusTimer)
{
    RecordingNotifySink sink;
    g_now = 1000;
    EXPECT_EQ(MVX_S_OK, channel->OnKeyFrameLost());
    g_now = 1499;
    EXPECT_EQ(MVX_S_OK, channel->OnKeyFrameLost());
    g_now = 1500;
    EXPECT_EQ(MVX_S_OK, channel->OnKeyFrameLost());
    unsigned char record[16] = {0};
    g_now = 2000;
    EXPECT_EQ(MVX_S_OK, channel->OnLTRrecoveryRequest(record));
    g_now = 2100;
    EXPECT_EQ(MVX_S_OK, channel->OnLTRrecoveryRequest(record));
    EXPECT_EQ(MVX_E_POINTER, channel->OnLTRrecoveryRequest(nullptr));
    EXPECT_EQ(MVX_S_OK, channel->OnLTRMarking(record));
    EXPECT_EQ(MVX_S_OK, channel->OnLTRMarking(record));
    std::vector<std::string> expected = {"KeyFrameLost 0", "KeyFrameLost 0", "LTRrecovery 0", "LTRMarking 0",
                                         "LTRMarking 0"};
    EXPECT_EQ(expected, engine.hostCalls);

    // Nothing is reported while no sink is set; the flags wait.
    IMvxVideoSample* pic = NewPicture(alloc);
    channel->OnDecoded(GetColorSpace(MvxI420), 5, 1280, 720, pic);
    pic->Release();
    channel->OnTimer(nullptr);
    channel->SetListenChannelSink(&sink);
    g_now = 2500;
    channel->OnTimer(nullptr);
    EXPECT_EQ(1, sink.keyFrameLost);
    ASSERT_FALSE(sink.stats.empty());
    EXPECT_EQ(4u, sink.stats[0].type);
    EXPECT_EQ(0x02D00500u, sink.stats[0].value);
    channel->OnTimer(nullptr);
    EXPECT_EQ(1, sink.keyFrameLost);

    // Rendering stopped for longer than the threshold, then a picture.
    sink.blocked.clear();
    g_now = 5001 + 1;
    channel->OnTimer(nullptr);
    ASSERT_EQ(1u, sink.blocked.size());
    EXPECT_TRUE(sink.blocked[0]);
    channel->Render();  // delivers the picture queued above
    channel->OnTimer(nullptr);
    ASSERT_EQ(2u, sink.blocked.size());
    EXPECT_FALSE(sink.blocked[1]);
}

TEST_F(ListenChannelTest, StatisticsOverFiveOneSecondSlots)
{
    Start();
    RecordingNotifySink sink;
    // The monitor's values; its receive rate has no use here.
    monitor.notifier->OnParameterChanged(0, 99);
    monitor.notifier->OnParameterChanged(1, 7);
    monitor.notifier->OnParameterChanged(2, 30);
    for (int i = 0; i < 10; ++i)
        Feed(static_cast<uint16_t>(i), 9000, MakeNal(0x41, 88, 0));  // 100-byte packets
    channel->StopReceive();  // the status timer stops; the counters stay
    channel->SetListenChannelSink(&sink);

    auto throughputs = [&] {
        std::vector<uint32_t> out;
        for (const auto& s : sink.stats)
            if (s.type == 0)
                out.push_back(s.value);
        return out;
    };
    g_now = 1999;
    channel->OnTimer(nullptr);
    EXPECT_TRUE(sink.stats.empty());
    g_now = 2000;
    channel->OnTimer(nullptr);
    ASSERT_EQ(3u, sink.stats.size());
    EXPECT_EQ(1000u, sink.stats[0].value);
    EXPECT_EQ(1u, sink.stats[1].type);
    EXPECT_EQ(7u, sink.stats[1].value);
    EXPECT_EQ(2u, sink.stats[2].type);
    EXPECT_EQ(30u, sink.stats[2].value);
    for (uint32_t t = 3000; t <= 8000; t += 1000) {
        g_now = t;
        channel->OnTimer(nullptr);
    }
    // 1000 bytes over 2, 3, 4 and 5 seconds, then a silent window.
    std::vector<uint32_t> expected = {1000, 500, 333, 250, 200, 0};
    EXPECT_EQ(expected, throughputs());
    // The silent window reports jitter, loss rate and delay as 0, in that
    // order, and again on every step the silence lasts.
    auto lastThree = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (size_t i = sink.stats.size() - 3; i < sink.stats.size(); ++i)
            out.emplace_back(sink.stats[i].type, sink.stats[i].value);
        return out;
    };
    const std::vector<std::pair<uint32_t, uint32_t>> zeros = {{1, 0}, {3, 0}, {2, 0}};
    ASSERT_GE(sink.stats.size(), 3u);
    EXPECT_EQ(zeros, lastThree());
    g_now = 9000;
    size_t before = sink.stats.size();
    channel->OnTimer(nullptr);
    ASSERT_EQ(before + 3, sink.stats.size()) << "no throughput line: it is still 0";
    EXPECT_EQ(zeros, lastThree());
}

TEST_F(ListenChannelTest, SplitModeDecodesOnThePumpThread)
{
    g_now = 1000;
    Start(Mvx_LCTM_Split);
    for (uint16_t f = 0; f < 6; ++f)
        Feed(f, 9000u * (f + 1), MakeNal(f == 0 ? 0x65 : 0x41, 40, static_cast<unsigned char>(f)));
    EXPECT_TRUE(decoder->WaitFrames(5, 3000));
    EXPECT_EQ(MVX_E_FAIL, channel->Flush());

    // A packet longer than a node block doubles the blocks and is kept.
    std::vector<unsigned char> large = MakeNal(0x41, 2000, 7);
    Feed(6, 9000u * 7, large);
    EXPECT_EQ(3200u, CDirectArrayBaseTestPeer::BlockSize(*CMvxVideoListenChannelTestPeer::GetRtpRing(channel)));
    Feed(7, 9000u * 8, MakeNal(0x41, 30, 8));
    ASSERT_TRUE(decoder->WaitFrames(7, 3000));
    std::lock_guard<std::mutex> lock(decoder->mutex);
    EXPECT_EQ(WithStartCode(large), decoder->frames[6]);
}

// The rings double their blocks for a longer input only up to the largest
// input a ring carries: an RTP packet of 65535 bytes, an access unit of
// 16 MiB. Anything longer is refused before a block is made for it.
TEST_F(ListenChannelTest, SplitModeRefusesInputLongerThanARingCarries)
{
    RecordingTraceSink trace;
    Start(Mvx_LCTM_Split);
    // The refusal is traced; the packet counts as taken, as any the buffer drops.
    EXPECT_EQ(MVX_S_OK, Feed(0, 9000, MakeNal(0x41, 65536 - 12, 1)));
    EXPECT_EQ(1600u, CDirectArrayBaseTestPeer::BlockSize(*CMvxVideoListenChannelTestPeer::GetRtpRing(channel)));
    EXPECT_TRUE(trace.Contains("DeliverToBuffer " + std::to_string(kSsrc) + ", input of 65536 bytes refused"));
    EXPECT_TRUE(trace.Contains("CMvxVideoListenChannel::InputPacket,DeliverToBuffer fail,ret="
                               + std::to_string(MVX_E_INVALIDARG)));
    std::vector<unsigned char> frame(CEncodedFrame::kMaxLength + 1, 0);
    frame[3] = 1;
    EXPECT_EQ(MVX_S_OK, channel->InputPacket(frame.data(), static_cast<int>(frame.size()), 0, MVX_ENCODED_FRAME));
    EXPECT_EQ(2u, trace.Matching("CMvxVideoListenChannel::InputPacket,DeliverToBuffer fail,ret=").size());

    std::vector<unsigned char> largest = MakeNal(0x65, 65535 - 12, 2);
    EXPECT_EQ(MVX_S_OK, Feed(1, 18000, largest));
    EXPECT_EQ(MVX_S_OK, Feed(2, 27000, MakeNal(0x41, 30, 3)));
    ASSERT_TRUE(decoder->WaitFrames(1, 3000));
    std::lock_guard<std::mutex> lock(decoder->mutex);
    EXPECT_EQ(WithStartCode(largest), decoder->frames[0]);
}

// With the pump thread held inside the decoder the ring fills: a span above
// 500 ms for more than a second switches T2 on, another second T1; a short
// span for more than three seconds takes T1 off, three more T2.
TEST_F(ListenChannelTest, BufferedSpanMovesTheDropLevels)
{
    g_now = 1000;
    Start(Mvx_LCTM_Split);
    EXPECT_EQ(MVX_S_OK, channel->SetMaxRtpBufferSize(100));
    decoder->SetHold(true);
    Feed(0, 9000, MakeNal(0x65, 20, 0));
    Feed(1, 18000, MakeNal(0x41, 20, 1));
    ASSERT_TRUE(decoder->WaitFrames(1, 3000));  // the pump is now held

    const uint32_t base = 18000;
    uint16_t seq = 2;
    auto feedAt = [&](uint32_t now, uint32_t rtpTs) {
        g_now = now;
        Feed(seq++, rtpTs, MakeNal(0x41, 20, 5));
    };
    feedAt(1000, base);
    feedAt(1000, base + 54000);  // 600 ms after the oldest buffered packet
    feedAt(2000, base + 54000);
    EXPECT_FALSE(CMvxVideoListenChannelTestPeer::IsDropT2Enabled(channel));
    feedAt(2001, base + 54000);
    EXPECT_TRUE(CMvxVideoListenChannelTestPeer::IsDropT2Enabled(channel));
    EXPECT_FALSE(CMvxVideoListenChannelTestPeer::IsDropT1Enabled(channel));
    feedAt(2002, base + 54000);
    feedAt(3002, base + 54000);
    EXPECT_FALSE(CMvxVideoListenChannelTestPeer::IsDropT1Enabled(channel));
    feedAt(3003, base + 54000);
    EXPECT_TRUE(CMvxVideoListenChannelTestPeer::IsDropT1Enabled(channel));

    feedAt(4000, base);  // spans of no more than 500 ms from here on
    feedAt(7001, base);
    EXPECT_FALSE(CMvxVideoListenChannelTestPeer::IsDropT1Enabled(channel));
    EXPECT_TRUE(CMvxVideoListenChannelTestPeer::IsDropT2Enabled(channel));
    feedAt(7002, base);
    feedAt(10003, base);
    EXPECT_FALSE(CMvxVideoListenChannelTestPeer::IsDropT2Enabled(channel));
    decoder->SetHold(false);
}

// A channel stopped and started again in split mode decodes what comes after
// the restart: the new pump thread does not inherit the old one's stop.
TEST_F(ListenChannelTest, SplitChannelDecodesAfterARestart)
{
    Start(Mvx_LCTM_Split);
    Feed(0, 9000, MakeNal(0x65, 20, 0));
    Feed(1, 18000, MakeNal(0x41, 20, 1));
    ASSERT_TRUE(decoder->WaitFrames(1, 3000));
    ASSERT_EQ(MVX_S_OK, channel->StopReceive());
    const size_t before = decoder->FrameCount();
    decoder->AddRef();  // taken over by the channel again
    channel->RegisterComponent(MVX_DECODER, static_cast<IMvxDecoder*>(decoder), nullptr);
    Start(Mvx_LCTM_Split);
    Feed(2, 27000, MakeNal(0x65, 20, 2));
    Feed(3, 36000, MakeNal(0x41, 20, 3));
    EXPECT_TRUE(decoder->WaitFrames(before + 1, 3000));
}

// A full ring at its limit refuses input and sets fast reading: what the pump
// reads afterwards is discarded until a store succeeds again.
TEST_F(ListenChannelTest, FullRingDrainsInsteadOfDecodingLate)
{
    Start(Mvx_LCTM_Split);
    decoder->SetHold(true);
    Feed(0, 9000, MakeNal(0x65, 20, 0));
    Feed(1, 18000, MakeNal(0x41, 20, 1));
    ASSERT_TRUE(decoder->WaitFrames(1, 3000));
    uint16_t seq = 2;
    for (int i = 0; i < 520; ++i)
        Feed(seq++, 18000u + 9000u * static_cast<uint32_t>(i + 1), MakeNal(0x41, 20, 2));
    EXPECT_EQ(500u, CDirectArrayBaseTestPeer::NodeCount(*CMvxVideoListenChannelTestPeer::GetRtpRing(channel)));
    decoder->SetHold(false);
    for (int i = 0; i < 200 && CMvxVideoListenChannelTestPeer::GetRtpRing(channel)->GetCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0u, CMvxVideoListenChannelTestPeer::GetRtpRing(channel)->GetCount());
    // Only the frame that was held reached the decoder; the backlog went.
    EXPECT_LE(decoder->FrameCount(), 2u);
    size_t before = decoder->FrameCount();
    Feed(seq++, 9000u * 1000, MakeNal(0x65, 20, 3));
    Feed(seq++, 9000u * 1001, MakeNal(0x41, 20, 4));
    EXPECT_TRUE(decoder->WaitFrames(before + 1, 3000));
}

TEST_F(ListenChannelTest, DestructionLeavesTheEngineMap)
{
    channel->SetSourceID(42);
    channel->Release();
    channel = nullptr;
    ASSERT_FALSE(engine.hostCalls.empty());
    EXPECT_EQ("DelListenChannel 42", engine.hostCalls.back());
}

// A decoder that only counts what it is given: nothing of the test's own
// allocates while the channel's allocations are made to fail.
class CountingDecoder : public RecordingDecoder
{
public:
    int32_t DecodeFrame(uint32_t, unsigned char*, int) override
    {
        ++decoded;
        return MVX_S_OK;
    }
    int decoded = 0;
};

// Memory that runs out at any allocation the channel makes while it takes a
// packet of a fresh channel's first pictures costs that picture at most: no
// exception leaves the channel and the pictures after it are decoded.
TEST_F(ListenChannelTest, MemoryRunningOutCostsAPictureAtMost)
{
    for (int at = 0; at < 6; ++at) {
        CmFailingSweep sweep;
        for (int64_t k = 0; k < 2000 && !sweep.bComplete; ++k) {
            SCOPED_TRACE(testing::Message() << "packet " << at << ", allocation " << k);
            CountingDecoder* counting = new CountingDecoder();
            counting->AddRef();  // the test's own
            counting->AddRef();  // taken over by the channel
            if (channel)
                channel->Release();
            channel = new CMvxVideoListenChannel(&engine, 0, &monitor, MVX_TRANSCODING_APP, alloc);
            channel->AddRef();
            CMvxVideoListenChannelTestPeer::SetClock(channel, TestClock);
            channel->RegisterComponent(MVX_DECODER, static_cast<IMvxDecoder*>(counting), nullptr);
            Start();
            // Twelve pictures of two units each.
            uint16_t seq = 500;
            for (int f = 0; f < 12; ++f) {
                for (int u = 0; u < 2; ++u) {
                    const std::vector<unsigned char> nal =
                        MakeNal(u == 0 ? (f == 0 ? 0x65 : 0x41) : 0x41, 40, static_cast<unsigned char>(f));
                    std::vector<unsigned char> p = MakeRtp(seq, 9000u * static_cast<uint32_t>(f + 1), kSsrc, nal);
                    sweep.Run(2 * f + u == at, k, [&] {
                        channel->InputPacket(p.data(), static_cast<int>(p.size()), g_now, MVX_RTP);
                    });
                    ++seq;
                }
            }
            channel->Flush();
            ASSERT_FALSE(sweep.bThrown) << "an exception left the channel";
            EXPECT_GE(counting->decoded, 9);
            channel->Release();
            channel = nullptr;
            counting->Release();
        }
        EXPECT_TRUE(sweep.bComplete) << "packet " << at << " took more allocations than were tried";
        EXPECT_GT(sweep.nFailures, 0) << "packet " << at << " allocated nothing";
    }
}

}  // namespace
