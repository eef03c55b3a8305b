// The video engine object: its channel maps and the references they hold,
// its RTCP side (BYE and SDES through the user's transport) and the
// operations it refuses.
#include <gtest/gtest.h>

#include "video/codec/tests/CodecTestUtil.h"
#include "video/engine/MvxClient.h"
#include "video/engine/MvxEngine.h"
#include "video/engine/MvxSourceChannel.h"
#include "video/rtp/tests/MvxRtcpFakeEngine.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

namespace {

using mvxrtptest::Bytes;

const uint8_t kRtcpSdes = 202;
const uint8_t kRtcpBye = 203;

// The first source identifier of an RTCP packet (SDES chunk or BYE).
uint32_t FirstSource(const Bytes& p)
{
    // The identifier sits big-endian in bytes 4 to 7, so 00 00 51 51 reads as 0x5151. The cast
    // before the shift keeps a high first byte out of the sign bit of an int. A packet shorter
    // than 8 bytes gives 0, which looks the same as a real source of 0, so the tests use nonzero
    // identifiers.
    return p.size() < 8 ? 0 : (uint32_t)p[4] << 24 | (uint32_t)p[5] << 16 | (uint32_t)p[6] << 8 | p[7];
}

// The count an AddRef/Release pair shows without changing it.
uint32_t RefCount(IKbUnknown* p)
{
    // This relies on AddRef returning the new count: with two references held it returns 3, and 3
    // - 1 is the count before the call. The Release then restores it, so the caller must already
    // hold the object alive.
    uint32_t n = p->AddRef() - 1;
    p->Release();
    return n;
}

// Each test gets a freshly initialised library and one engine whose RTCP packets land in a
// recording transport. The recorders are members, so they outlive the engine, which TearDown or
// the test itself releases and which may still send BYE while going down.
class MvxEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but gtest still runs TearDown, which is why
        // the engine pointer starts as null and is checked there.
        ASSERT_EQ((uint32_t)MVX_S_OK, MvxInit(0));
        MvxSetModuleDir(REAL_MODULE_DIR);
        IMvxEngine* p = nullptr;
        ASSERT_EQ(MVX_S_OK, MvxCreateEngine(&p));
        // static_cast makes no check at run time, so this holds only as long as the factory hands
        // out this class.
        engine = static_cast<CMvxEngineImp*>(p);
        ASSERT_EQ(MVX_S_OK, engine->SetRtcpTransportSink(&rtcp));
    }
    void TearDown() override
    {
        // Tests that release the engine themselves set the pointer to null, so that its reference
        // is not dropped a second time here.
        if (engine)
            engine->Release();
        MvxSetModuleDir(nullptr);
        EXPECT_EQ((uint32_t)MVX_S_OK, MvxUninit());
    }

    // The returned pointer carries a reference that the test must release; the engine's map holds
    // another until the channel is destroyed. EXPECT is used because ASSERT needs a function
    // returning void, so a failure comes back as whatever the call left in ch and callers check
    // for null.
    IMvxVideoListenChannel* Listen(uint32_t ssrc, MvxVideoType type = MvxAVCStream,
                                   MvxListenChannelThreadMode lctm = Mvx_LCTM_Sync)
    {
        IMvxVideoListenChannel* ch = nullptr;
        EXPECT_EQ(MVX_S_OK, engine->CreateVideoListenChannel(ssrc, lctm, type, videoCodecH264SVC,
                                                             MVX_TRANSCODING_APP, nullptr, &ch));
        return ch;
    }
    // The channel gets its own transport, media, so that the RTCP packet counts in the tests see
    // only what goes through the engine's sink. As with Listen, the caller owns one reference.
    IMvxVideoSourceChannel* Source(uint32_t id)
    {
        IMvxVideoSourceChannel* ch = nullptr;
        EXPECT_EQ(MVX_S_OK, engine->CreateVideoSourceChannel(id, MVX_TRANSCODING_APP, &media, &ch));
        return ch;
    }

    RecordingTraceSink trace;
    mvxrtptest::RecordingTransport rtcp;
    mvxrtptest::RecordingTransport media;
    // Holds the single reference that MvxCreateEngine gave out.
    CMvxEngineImp* engine = nullptr;
};

TEST_F(MvxEngineTest, IdentityAndVersion)
{
    int major = 0, minor = 0;
    EXPECT_EQ(MVX_S_OK, engine->GetVersion(major, minor));
    EXPECT_EQ(3, major);
    EXPECT_EQ(0, minor);
    void* p = nullptr;
    ASSERT_EQ((uint32_t)MVX_S_OK, engine->QueryInterface(MVXIID_IMvxEngine, &p));
    // The comparison goes through the interface type because an object with several bases can have
    // a different address for each, and a void pointer keeps no type to adjust by.
    EXPECT_EQ(static_cast<IMvxEngine*>(engine), p);
    // Balances the reference that the successful QueryInterface added; without it the engine would
    // survive TearDown.
    engine->Release();
    EXPECT_EQ((uint32_t)MVX_E_POINTER, engine->QueryInterface(MVXIID_IMvxEngine, nullptr));
    EXPECT_EQ(&rtcp, engine->GetRtcpTransportSink());
    EXPECT_EQ(MVX_E_INVALIDARG, engine->SetRtcpTransportSink(nullptr));
    EXPECT_EQ(&rtcp, engine->GetRtcpTransportSink()) << "a refused sink changes nothing";
}

TEST_F(MvxEngineTest, SameSsrcTwiceGivesTheSameChannelWithOneMoreReference)
{
    IMvxVideoSampleAllocator* shared = MvxSharedVideoSampleAllocator();
    ASSERT_NE(nullptr, shared);
    // Other holders may exist, so the test compares against this starting count and does not
    // expect a fixed number.
    const uint32_t allocRefs = RefCount(shared);

    IMvxVideoListenChannel* first = Listen(7);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2u, RefCount(first)) << "the map's and the caller's";
    EXPECT_LT(allocRefs, RefCount(shared)) << "a null allocator means the shared one";

    // Other arguments of the second call are ignored.
    IMvxVideoListenChannel* second = Listen(7, MvxI420, Mvx_LCTM_Split);
    EXPECT_EQ(first, second);
    // One reference for the map and one for each of the two Listen calls, although there is only
    // one channel.
    EXPECT_EQ(3u, RefCount(first));
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::CreateVideoListenChannel, channel existed already,dwSSRC=7"));

    IMvxVideoListenChannel* other = Listen(8);
    EXPECT_NE(first, other);
    // Drops only the caller's reference; channel 8 stays in the map until it is destroyed below.
    other->Release();

    // Both callers let go first, so destroying the channel drops its last reference and the
    // allocator count can return to its starting value.
    second->Release();
    first->Release();
    EXPECT_EQ(MVX_S_OK, engine->DestroyVideoListenChannel(7));
    EXPECT_EQ(MVX_S_OK, engine->DestroyVideoListenChannel(8));
    EXPECT_EQ(allocRefs, RefCount(shared)) << "both channels are gone";
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::DestroyVideoListenChannel,RemoveRtpMonitor end,dwSSRC=8"));
}

TEST_F(MvxEngineTest, ChannelThatCannotStartIsNotKept)
{
    // No decoder module to be had: the channel's StartReceive fails.
    mvxrtptest::TempDir empty;
    ASSERT_TRUE(empty.ok());
    MvxSetModuleDir(empty.File("").c_str());
    // Starts as a non-null junk value, so the null seen afterwards proves that the failing call
    // wrote to it.
    IMvxVideoListenChannel* ch = reinterpret_cast<IMvxVideoListenChannel*>(0x1);
    EXPECT_EQ(MVX_E_FAIL, engine->CreateVideoListenChannel(5, Mvx_LCTM_Sync, MvxI420, videoCodecH264SVC,
                                                           MVX_TRANSCODING_APP, nullptr, &ch));
    EXPECT_EQ(nullptr, ch) << "the caller's pointer does not keep the channel that went";
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::CreateVideoListenChannel,pListenChannel->Initialize failed"));
    EXPECT_FALSE(trace.Contains("MVX_SUCCEEDED(lret)")) << "its monitor was there to be removed";

    // Nothing of it is left: destroying finds no channel, and a new channel
    // of the same SSRC gets a fresh monitor.
    EXPECT_EQ(MVX_S_OK, engine->DestroyVideoListenChannel(5));
    // Destroying an unknown listen channel also returns MVX_S_OK, so only the trace text shows
    // that the map had no entry.
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::DestroyVideoListenChannel,no listen channel exist,dwSSRC=5"));
    // Without the real directory the next channel would fail to start just like the first one.
    MvxSetModuleDir(REAL_MODULE_DIR);
    IMvxVideoListenChannel* again = Listen(5);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2u, RefCount(again));
    EXPECT_FALSE(trace.Contains("is already exit"));
    again->Release();
    EXPECT_EQ(MVX_S_OK, engine->DestroyVideoListenChannel(5));
}

TEST_F(MvxEngineTest, DestroyOfUnknownIdentifiers)
{
    EXPECT_EQ(MVX_S_OK, engine->DestroyVideoListenChannel(0xABCD));
    // The two kinds differ: an unknown listen channel counts as destroyed, an unknown source
    // channel is an error.
    EXPECT_EQ(MVX_E_FAIL, engine->DestroyVideoSourceChannel(0xABCD));
    EXPECT_TRUE(trace.Contains(" Assert failed: (iter != m_mapSrcChannels.end())"));
    TNetStat stat{};
    EXPECT_EQ(MVX_E_FAIL, engine->UpdateNetStat(0xABCD, stat));
    EXPECT_TRUE(rtcp.packets.empty()) << "no BYE for a channel that never was";
}

TEST_F(MvxEngineTest, ByeOnSourceChannelDestructionOnlyWithRtcp)
{
    struct Case
    {
        const char* name;
        bool rtcp;
        size_t packets;
    } const kCases[] = {
        {"rtcp off", false, 0},
        {"rtcp on", true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both cases share one transport, so packets of the previous case must go before counting.
        rtcp.packets.clear();
        ASSERT_EQ(MVX_S_OK, engine->EnableRTCP(c.rtcp));
        EXPECT_EQ(c.rtcp, engine->IsRTCPEnabled());
        IMvxVideoSourceChannel* ch = Source(0x5151);
        ASSERT_NE(nullptr, ch);
        EXPECT_EQ(2u, RefCount(ch));
        // Leaves the map's reference as the only one, so the destroy call below really ends the
        // channel.
        ch->Release();
        EXPECT_TRUE(rtcp.packets.empty()) << "creation sends nothing";
        EXPECT_EQ(MVX_S_OK, engine->DestroyVideoSourceChannel(0x5151));
        ASSERT_EQ(c.packets, rtcp.packets.size());
        if (c.packets) {
            const Bytes& bye = rtcp.packets[0];
            ASSERT_GE(bye.size(), 8u);
            // 0x81 is binary 10 0 00001: version 2, no padding and a count of one.
            EXPECT_EQ(0x81, bye[0]) << "version 2, one source";
            EXPECT_EQ(kRtcpBye, bye[1]);
            EXPECT_EQ(0x5151u, FirstSource(bye));
        }
        EXPECT_EQ(MVX_E_FAIL, engine->DestroyVideoSourceChannel(0x5151)) << "gone from the map";
    }
}

TEST_F(MvxEngineTest, SdesAtMostOncePerPeriodWithWrap)
{
    // Without RTCP nothing goes, whatever the time.
    EXPECT_EQ(MVX_S_OK, engine->SendSdesPacket(20000, 9));
    EXPECT_TRUE(rtcp.packets.empty());

    ASSERT_EQ(MVX_S_OK, engine->EnableRTCP(true));
    // The cases run in order against one engine, and sentSoFar is the running total. The period is
    // 5000: 9999 - 5000 = 4999 sends nothing, 10000 - 5000 = 5000 sends. At 3000 the difference to
    // 10000 wraps to 4294960296, which is above the period. That nothing goes at 1000 also shows
    // that the refused call at 20000 left no send time behind, as 1000 - 20000 would have wrapped
    // too.
    struct Case
    {
        uint32_t time;
        size_t sentSoFar;
    } const kCases[] = {
        {1000, 0}, {5000, 1}, {9999, 1}, {10000, 2},
        {3000, 3},  // earlier than the last send: the unsigned difference wraps
        {7999, 3}, {8000, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(MVX_S_OK, engine->SendSdesPacket(c.time, 9));
        ASSERT_EQ(c.sentSoFar, rtcp.packets.size());
    }
    for (const Bytes& p : rtcp.packets) {
        ASSERT_GE(p.size(), 8u);
        EXPECT_EQ(kRtcpSdes, p[1]);
        EXPECT_EQ(9u, FirstSource(p));
    }
}

TEST_F(MvxEngineTest, RefusedOperations)
{
    // A minimal receiver report: version 2 with no report blocks, type 201, and a length field of
    // 1, which counts 32-bit words less one and so means 8 bytes, ending in source 1.
    unsigned char packet[8] = {0x80, 201, 0, 1, 0, 0, 0, 1};
    struct Case
    {
        const char* name;
        unsigned char* data;
        int len;
        // All three cases return the same code, so the traced condition tells which check refused
        // the call.
        const char* assertion;
    } const kCases[] = {
        {"length 0", packet, 0, "(iLen>0)"},
        {"negative length", packet, -4, "(iLen>0)"},
        {"null data", nullptr, 8, "(pData)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MVX_E_INVALIDARG, engine->InputRTCPPacket(c.data, c.len, 0));
        EXPECT_TRUE(trace.Contains(c.assertion));
    }
    EXPECT_EQ(MVX_S_OK, engine->InputRTCPPacket(packet, sizeof(packet), 0)) << "whatever the controller says";

    // No channel has identifier 77, so the engine itself fails the request; with a channel present
    // the code comes from the channel, as the next test shows.
    EXPECT_EQ(MVX_E_FAIL, engine->KeyFrameLostIndication(77));
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::HandleKeyFrameLost(ssrc=77), received key frame reqest, but no "
                               "source channel."));
    int request = 0;
    EXPECT_EQ(MVX_E_FAIL, engine->LTRRecoveryRequestIndication(77, &request));
    EXPECT_EQ(MVX_E_FAIL, engine->LTRMarkingFeedbackIndication(77, &request));

    // Without source channels the performance settings have nobody to tell.
    EXPECT_EQ(MVX_S_OK, engine->SetPerformanceStatus(2));
    EXPECT_EQ(MVX_S_OK, engine->SetStaticPerformanceProfile(Performance_Profile_High));
}

// A source channel that was never started has no encoder for a key frame
// and, as a transcoding channel, no encode controller: the engine hands on
// what the channel says, except for the static profile.
TEST_F(MvxEngineTest, FeedbackReachesTheSourceChannel)
{
    IMvxVideoSourceChannel* ch = Source(0x77);
    ASSERT_NE(nullptr, ch);
    // MVX_E_POINTER instead of the MVX_E_FAIL given for an unknown source shows that the lookup
    // found the channel and its answer came back.
    EXPECT_EQ(MVX_E_POINTER, engine->KeyFrameLostIndication(0x77));
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::HandleKeyFrameLost Fail, lret="));
    EXPECT_EQ(MVX_E_NOTIMPL, engine->SetPerformanceStatus(1));
    EXPECT_TRUE(trace.Contains("CMvxEngineImp::SetPerformanceStatus Fail, lret="));
    EXPECT_EQ(MVX_S_OK, engine->SetStaticPerformanceProfile(Performance_Profile_Low));
    ch->Release();
    EXPECT_EQ(MVX_S_OK, engine->DestroyVideoSourceChannel(0x77));
}

// The last Release of an engine whose maps still hold channels takes them
// all down (ASan watches the references) and says BYE for each source.
TEST_F(MvxEngineTest, EngineReleasedWithChannelsStillInItsMaps)
{
    ASSERT_EQ(MVX_S_OK, engine->EnableRTCP(true));
    IMvxVideoSampleAllocator* shared = MvxSharedVideoSampleAllocator();
    const uint32_t allocRefs = RefCount(shared);
    for (uint32_t ssrc : {1u, 2u, 3u}) {
        IMvxVideoListenChannel* ch = Listen(ssrc, ssrc == 2 ? MvxI420 : MvxAVCStream);
        ASSERT_NE(nullptr, ch);
        // Only the map's reference is left, so the engine's last Release has to end the channel.
        ch->Release();
    }
    for (uint32_t id : {100u, 101u}) {
        IMvxVideoSourceChannel* ch = Source(id);
        ASSERT_NE(nullptr, ch);
        ch->Release();
    }
    EXPECT_LT(allocRefs, RefCount(shared));

    engine->Release();
    // Keeps TearDown from releasing an engine that no longer exists.
    engine = nullptr;
    EXPECT_EQ(allocRefs, RefCount(shared)) << "every listen channel released";
    // Two packets for five channels: the three listen channels send no BYE, and the sources follow
    // in ascending order of identifier.
    ASSERT_EQ(2u, rtcp.packets.size());
    EXPECT_EQ(kRtcpBye, rtcp.packets[0][1]);
    EXPECT_EQ(100u, FirstSource(rtcp.packets[0]));
    EXPECT_EQ(101u, FirstSource(rtcp.packets[1]));
}

// An engine without its RTCP side, as one whose Initialize failed at the
// controller is left, still makes source channels; its last Release takes
// them down like an initialised engine's.
TEST_F(MvxEngineTest, EngineWithoutRtcpSideReleasesItsSourceChannels)
{
    // Takes down the RTCP side while the object itself lives on with the fixture's reference.
    engine->Uninitialize();
    EXPECT_EQ(MVX_E_POINTER, engine->OnKeyFrameLost(1)) << "no controller left";
    IMvxVideoListenChannel* listen = nullptr;
    EXPECT_EQ(MVX_E_FAIL, engine->CreateVideoListenChannel(1, Mvx_LCTM_Sync, MvxAVCStream, videoCodecH264SVC,
                                                           MVX_TRANSCODING_APP, nullptr, &listen));
    IMvxVideoSourceChannel* ch = Source(0x42);
    ASSERT_NE(nullptr, ch);
    EXPECT_EQ(2u, RefCount(ch));

    engine->Release();
    engine = nullptr;
    // The test keeps its own reference past the engine's end so that the count can be read: 2
    // before, 1 after. The Release below then drops the last one.
    EXPECT_EQ(1u, RefCount(ch)) << "the map's reference went with the engine";
    ch->Release();
}

} // namespace
