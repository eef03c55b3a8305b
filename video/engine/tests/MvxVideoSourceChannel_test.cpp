// The source channel end to end with the real H.264 encoder module: I420
// frames in, H.264 out through the transport sink (ffprobe reads it), the
// cipher stage, a real-time channel's paced RTP, configuration, feedback,
// adaptive FEC, padding and the bandwidth requirement it reports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video/codec/MvxModule.h"
#include "video/engine/MvxVideoSourceChannel.h"
#include "video/platform/MvxVideoSample.h"
#include "video/platform/tests/MvxTraceRecorder.h"
#include "video/rtp/MvxFecControl.h"
#include "video/rtp/MvxRtpSession.h"
#include "video/rtp/RtpExtend.h"
#include "video/rtp/tests/MvxRtcpFakeEngine.h"
#include "video/rtp/tests/MvxRtpTestTools.h"

// Reads the channel's state.
struct CMvxVideoSourceChannelTestPeer
{
    typedef CMvxVideoSourceChannel C;
    static const CMvxEncodeParam& GetCurrentEncodeParam(const C& c) { return c.GetCurrentEncodeParam(); }
    static int GetFecThresold(const C& c) { return c.GetFecThresold(); }
    static int GetPaddingFecLevel(const C& c) { return c.GetPaddingFecLevel(); }
    static const MvxPaddingStat& GetPaddingRequest(const C& c) { return c.GetPaddingRequest(); }
    static uint32_t GetSmoothMaxValue(const C& c) { return c.GetSmoothMaxValue(); }
    static float GetFecRendunancy(const C& c) { return c.GetFecRendunancy(); }
    static uint32_t GetAverageSrcDataRate(const C& c) { return c.GetAverageSrcDataRate(); }
};

namespace {

// The congestion bits the uplink statistics carry.
static_assert(Network_Bandwidth_Hold == 0 && Network_Bandwidth_Up == 1 && Network_Bandwidth_Down == 2 &&
                  Network_Bandwidth_Block == 4 && Network_Bandwidth_Realloc == 8 &&
                  Network_Bandwidth_ReachMax == 16 && Network_Bandwidth_Rtt_Inc == 64 &&
                  Network_Bandwidth_Probing == 256,
              "congestion bits");

using mvxrtptest::Bytes;

constexpr uint32_t kSourceId = 0x5151;
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

// Keeps what leaves the channel; real-time packets arrive on the pacer's thread.
class CTransport : public IMvxTransportSink
{
public:
    struct CFrame
    {
        MvxVideoType type;
        uint32_t ts;
        Bytes bytes;
        MvxFrameFlag flag;
    };
    int32_t SendData(MvxVideoType type, uint32_t ts, unsigned char* data, int len, MvxFrameFlag flag) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_Frames.push_back({type, ts, Bytes(data, data + len), flag});
        return 0;
    }
    int32_t SendRtpPacket(uint32_t type, unsigned char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_Packets.emplace_back(data, data + len);
        m_PacketTypes.push_back(type);
        return 0;
    }
    int32_t SendRtcpPacket(unsigned char*, int, bool) override { return 0; }

    size_t PacketCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_Packets.size();
    }

    std::mutex m_lock;
    std::vector<CFrame> m_Frames;
    std::vector<Bytes> m_Packets;
    std::vector<uint32_t> m_PacketTypes;
};

class CNotify : public IMvxVideoSourceChannelNotifySink
{
public:
    int32_t OnKeyFrameRequested(uint32_t id) override
    {
        EXPECT_EQ(id, kSourceId);
        ++m_nKeyFrames;
        return 0;
    }
    int32_t OnSourceParameterChanged(uint32_t, uint32_t type, uintptr_t value) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_Changes.push_back({type, value});
        return 0;
    }
    int32_t OnNotifySourceBitrateInfo(uint32_t dwMin, uint32_t dwMax) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_Bitrates.push_back({dwMin, dwMax});
        return 0;
    }
    int32_t OnCaptureParameterChanged(MvxCameraCapability) override { return 0; }

    int CountChanges(uint32_t type)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const auto& c : m_Changes)
            n += c.first == type ? 1 : 0;
        return n;
    }

    std::atomic<int> m_nKeyFrames{0};
    std::mutex m_lock;
    std::vector<std::pair<uint32_t, uintptr_t>> m_Changes;
    std::vector<std::pair<uint32_t, uint32_t>> m_Bitrates;
};

// A cipher that flips every byte and keeps a count of its blocks.
class CXorCipher : public IMvxEncryptSink
{
public:
    int32_t Encrypt(unsigned char* pData, int len, unsigned char** ppOut, int& outLen) override
    {
        unsigned char* out = new unsigned char[len];
        for (int i = 0; i < len; ++i)
            out[i] = pData[i] ^ 0xA5;
        *ppOut = out;
        outLen = len;
        ++m_nBlocks;
        return 0;
    }
    int32_t Decrypt(unsigned char*, int, unsigned char**, int&) override { return -1; }
    int32_t FreeBlock(unsigned char* p) override
    {
        delete[] p;
        return 0;
    }
    int m_nBlocks = 0;
};

// An I420 picture with a pattern that moves with the frame number.
Bytes I420Frame(int n)
{
    Bytes f(kWidth * kHeight * 3 / 2);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            f[y * kWidth + x] = static_cast<uint8_t>((x + y + 4 * n) & 0xFF);
    std::fill(f.begin() + kWidth * kHeight, f.end(), 128);
    return f;
}

MvxSourceConfigParams Config(MvxVideoType outType, uint32_t idrInterval)
{
    MvxSourceConfigParams c;
    memset(&c, 0, sizeof(c));
    c.in_format = {MvxI420, kWidth, kHeight, 15.0f, 0};
    c.output_num = 1;
    MvxOutputParam& o = c.output_settings[0];
    o.type = outType;
    o.codec_type = videoCodecH264SVC;
    o.width = kWidth;
    o.height = kHeight;
    o.frame_rate = 15.0f;
    o.idr_interval = idrInterval;
    o.rc_mode = MVX_RC_MODE_CBR;
    o.bitrate = 400000;
    c.dwPayloadType = 98;
    c.dwFecPayloadType = 111;
    return c;
}

template <class Pred>
bool WaitFor(Pred pred, int ms = 3000)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

// Key-frame flags and sizes of an H.264 stream as ffprobe decodes it.
std::vector<std::string> ProbeFrames(const Bytes& stream)
{
    mvxrtptest::TempDir dir;
    EXPECT_TRUE(dir.ok());
    std::string file = dir.File("out.h264");
    EXPECT_TRUE(mvxrtptest::WriteFile(file, stream));
    std::string out;
    EXPECT_EQ(mvxrtptest::RunCommand("ffprobe -v error -f h264 -show_entries frame=key_frame,width,height "
                                     "-of csv=p=0 '" + file + "'",
                                     &out),
              0);
    return mvxrtptest::Lines(out);
}

// The units a receiving session rebuilds from the packets, each behind its
// start code, back to back.
Bytes Reassemble(std::vector<Bytes>& packets)
{
    class CUnits : public IMvxRTPSessionSink
    {
    public:
        void OnRTPReceivedIndication(CMvxRtpPacket& p) override
        {
            stream.insert(stream.end(), p.get_payload_ptr(), p.get_payload_ptr() + p.get_payload_size());
        }
        Bytes stream;
    } units;
    IMvxRTPSession* rx = nullptr;
    CreateMvxRTPSession(&rx, &units, kSourceId, 2);
    EXPECT_NE(rx, nullptr);
    if (!rx)
        return Bytes();
    for (Bytes& p : packets)
        rx->InputReceivedData(p.data(), static_cast<int>(p.size()), 100);
    DestroyMvxRTPSession(rx);
    return units.stream;
}

class SourceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override { MvxSetModuleDir(REAL_MODULE_DIR); }
    void TearDown() override
    {
        if (m_pChannel)
            m_pChannel->Release();
        MvxSetModuleDir(nullptr);
    }

    // A channel with one reference, initialised for the application type.
    void Make(MvxAppType type)
    {
        m_pChannel = new CMvxVideoSourceChannel(kSourceId, &m_engine);
        m_pChannel->AddRef();
        ASSERT_EQ(m_pChannel->Initialize(type), MVX_S_OK);
        m_pChannel->SetRtpTransportSink(&m_transport);
    }

    // Encodes frame n through InputMediaFrame or, for odd n, as a sample.
    void Feed(int n, uint32_t ts)
    {
        Bytes f = I420Frame(n);
        MvxVideoFormat fmt{MvxI420, kWidth, kHeight, 15.0f, ts};
        if (n % 2 == 0) {
            uint32_t outLen = 0;
            EXPECT_EQ(m_pChannel->InputMediaFrame(fmt, f.data(), static_cast<uint32_t>(f.size()), nullptr, outLen),
                      MVX_S_OK);
            return;
        }
        IMvxVideoSample* s = FeedSample(n, ts);
        if (s)
            s->Release();
    }

    // Delivers frame n as a sample and returns it with the caller's reference.
    IMvxVideoSample* FeedSample(int n, uint32_t ts)
    {
        Bytes f = I420Frame(n);
        MvxVideoFormat fmt{MvxI420, kWidth, kHeight, 15.0f, ts};
        IMvxVideoSample* s = nullptr;
        EXPECT_EQ(m_alloc.GetSample(static_cast<uint32_t>(f.size()), &s), MVX_S_OK);
        if (!s)
            return nullptr;
        unsigned char* p = nullptr;
        s->GetPointer(&p);
        memcpy(p, f.data(), f.size());
        s->SetDataPointer(p);
        s->SetDataLength(static_cast<uint32_t>(f.size()));
        s->SetVideoFormat(&fmt);
        EXPECT_EQ(m_pChannel->DeliverImage(s), static_cast<uint32_t>(MVX_S_OK));
        return s;
    }

    Bytes Stream()
    {
        Bytes all;
        for (const CTransport::CFrame& f : m_transport.m_Frames)
            all.insert(all.end(), f.bytes.begin(), f.bytes.end());
        return all;
    }

    mvxrtptest::FakeEngine m_engine;
    CTransport m_transport;
    CMvxVideoSampleAllocator m_alloc{16, 0, 0};
    CMvxVideoSourceChannel* m_pChannel = nullptr;
};

// Transcoding set-up: 20 frames in, an H.264 stream out that ffprobe decodes
// to 20 pictures of the configured size, key frames where the channel said
// so, the caller's time stamps kept.
TEST_F(SourceChannelTest, TranscodingChannelEncodesI420ToH264)
{
    Make(MVX_TRANSCODING_APP);
    MvxSourceConfigParams c = Config(MvxAVCStream, 10);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    EXPECT_TRUE(m_pChannel->IsFlagSet(MVX_SOURCE_FLAG_CUSTOM_TIMESTAMP));
    const CMvxEncodeParam& p = CMvxVideoSourceChannelTestPeer::GetCurrentEncodeParam(*m_pChannel);
    EXPECT_EQ(p.mode_num, 1);
    EXPECT_EQ(p.encode_width[0], kWidth);
    EXPECT_EQ(p.encode_height[0], kHeight);
    EXPECT_EQ(p.max_target_bitrate[0], 400000);
    EXPECT_TRUE(p.enable_periodic_intra);

    Feed(0, 500); // not started: dropped
    EXPECT_TRUE(m_transport.m_Frames.empty());
    ASSERT_EQ(m_pChannel->StartSend(), MVX_S_OK);
    const int kFrames = 20;
    for (int i = 0; i < kFrames; ++i)
        Feed(i, 1000 + 66 * static_cast<uint32_t>(i));
    ASSERT_FALSE(m_transport.m_Frames.empty());

    std::vector<uint32_t> idrTimes;
    uint32_t lastTs = 0;
    for (const CTransport::CFrame& f : m_transport.m_Frames) {
        EXPECT_EQ(f.type, MvxAVCStream);
        EXPECT_GE(f.ts, lastTs);
        if (f.ts != lastTs && f.flag == MVX_FRAME_FLAG_IDR)
            idrTimes.push_back(f.ts);
        lastTs = f.ts;
    }
    EXPECT_EQ(idrTimes, (std::vector<uint32_t>{1000, 1660}));
    EXPECT_EQ(lastTs, 1000u + 66u * (kFrames - 1));

    std::vector<std::string> frames = ProbeFrames(Stream());
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[static_cast<size_t>(i)], std::string(i % 10 == 0 ? "1" : "0") + ",320,180");
    }

    ASSERT_EQ(m_pChannel->StopSend(), MVX_S_OK);
    size_t sent = m_transport.m_Frames.size();
    Feed(kFrames, 9000);
    EXPECT_EQ(m_transport.m_Frames.size(), sent);
}

TEST_F(SourceChannelTest, RepeatedTimeStampsAreMadeDistinct)
{
    Make(MVX_TRANSCODING_APP);
    MvxSourceConfigParams c = Config(MvxAVCStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    m_pChannel->StartSend();
    for (uint32_t ts : {1000u, 1000u, 1001u})
        Feed(0, ts);
    std::vector<uint32_t> times;
    for (const CTransport::CFrame& f : m_transport.m_Frames) {
        if (times.empty() || times.back() != f.ts)
            times.push_back(f.ts);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{1000, 1001, 1002}));
}

// With the cipher registered, every NAL unit leaves in its own SendData call,
// its first 16 bytes in clear, and undoing the cipher gives the stream a
// channel without it produces.
TEST_F(SourceChannelTest, CipheredOutputIsOneCallPerUnitAndDecryptsToThePlainStream)
{
    Make(MVX_TRANSCODING_APP);
    MvxSourceConfigParams c = Config(MvxAVCStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    m_pChannel->StartSend();
    for (int i = 0; i < 4; ++i)
        Feed(i, 1000 + 66 * static_cast<uint32_t>(i));
    Bytes plain = Stream();
    std::vector<Bytes> plainUnits = mvxrtptest::SplitAnnexB(plain);
    m_pChannel->Release();
    m_transport.m_Frames.clear();

    Make(MVX_TRANSCODING_APP);
    CXorCipher cipher;
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    ASSERT_EQ(m_pChannel->RegisterComponent(MVX_CRYPTION, &cipher, nullptr), MVX_S_OK);
    m_pChannel->StartSend();
    for (int i = 0; i < 4; ++i)
        Feed(i, 1000 + 66 * static_cast<uint32_t>(i));

    ASSERT_EQ(m_transport.m_Frames.size(), plainUnits.size());
    int ciphered = 0;
    for (size_t i = 0; i < plainUnits.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes unit = m_transport.m_Frames[i].bytes;
        ASSERT_GT(unit.size(), 4u);
        const bool clear = unit.size() <= 16 || (unit[4] & 0x1F) == 6;
        if (!clear) {
            for (size_t k = 16; k < unit.size(); ++k)
                unit[k] ^= 0xA5;
            ++ciphered;
        }
        EXPECT_EQ(Bytes(unit.begin() + 4, unit.end()), plainUnits[i]);
    }
    EXPECT_EQ(cipher.m_nBlocks, ciphered);
    EXPECT_GT(ciphered, 0);
}

TEST_F(SourceChannelTest, ConfigurationRules)
{
    Make(MVX_TRANSCODING_APP);
    EXPECT_EQ(m_pChannel->Initialize(MVX_TRANSCODING_APP), MVX_S_FALSE);

    MvxSourceConfigParams c = Config(MvxAVCStream, 0);
    c.output_num = 6;
    for (int i = 1; i < 6; ++i)
        c.output_settings[i] = c.output_settings[0];
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    EXPECT_EQ(c.output_num, 4u);
    MvxSourceConfigParams got;
    ASSERT_EQ(m_pChannel->GetConfigParams(&got), MVX_S_OK);
    EXPECT_EQ(got.output_num, 4u);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetCurrentEncodeParam(*m_pChannel).mode_num, 4);

    MvxSourceConfigParams bad = Config(MvxAVCStream, 0);
    bad.output_num = 9;
    EXPECT_EQ(m_pChannel->SetConfigParams(&bad), MVX_E_INVALIDARG);
    bad.output_num = 0;
    EXPECT_EQ(m_pChannel->SetConfigParams(&bad), MVX_E_INVALIDARG);
    MvxSourceConfigParams rtp = Config(MvxAVCStream, 0);
    rtp.in_format.video_type = MvxRTPStream;
    EXPECT_EQ(m_pChannel->SetConfigParams(&rtp), MVX_S_OK);
    ASSERT_EQ(m_pChannel->GetConfigParams(&got), MVX_S_OK);
    EXPECT_EQ(got.output_num, 4u);
    EXPECT_EQ(got.in_format.video_type, MvxI420);

    // Both identifiers answer the same object with one more reference.
    void* a = nullptr;
    void* b = nullptr;
    EXPECT_EQ(m_pChannel->QueryInterface(MVXIID_IMvxVideoSourceChannel, &a), static_cast<uint32_t>(MVX_S_OK));
    EXPECT_EQ(m_pChannel->QueryInterface(MVXIID_IMvxVideoDeliverer, &b), static_cast<uint32_t>(MVX_S_OK));
    EXPECT_EQ(a, static_cast<void*>(static_cast<IMvxVideoSourceChannel*>(m_pChannel)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_pChannel->Release(), 2u);
    EXPECT_EQ(m_pChannel->Release(), 1u);

    // Another encoder than the current one is not unregistered.
    void* enc = nullptr;
    m_pChannel->GetComponent(MVX_ENCODER, &enc);
    ASSERT_NE(enc, nullptr);
    int other = 0;
    m_pChannel->UnRegisterComponent(MVX_ENCODER, &other);
    void* still = nullptr;
    m_pChannel->GetComponent(MVX_ENCODER, &still);
    EXPECT_EQ(still, enc);
}

TEST_F(SourceChannelTest, KeyFrameFeedback)
{
    Make(MVX_TRANSCODING_APP);
    CNotify notify;
    m_pChannel->SetSourceChannelSink(&notify);
    // No encoder yet: refused, but the owner still hears of it once.
    EXPECT_EQ(m_pChannel->HandleKeyFrameLost(), MVX_E_POINTER);
    EXPECT_EQ(m_pChannel->HandleKeyFrameLost(), MVX_E_POINTER);
    EXPECT_TRUE(WaitFor([&] { return notify.m_nKeyFrames.load() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(notify.m_nKeyFrames.load(), 1);
    LTR_Recover_Request_s request = {};
    EXPECT_EQ(m_pChannel->HandleLTRrecoveryRequest(&request), MVX_E_POINTER);

    MvxSourceConfigParams c = Config(MvxAVCStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    EXPECT_EQ(m_pChannel->HandleLTRrecoveryRequest(nullptr), MVX_E_POINTER);
    EXPECT_EQ(m_pChannel->HandleLTRMarking(nullptr), MVX_E_POINTER);
    EXPECT_EQ(m_pChannel->HandleLTRrecoveryRequest(&request), MVX_S_OK);
    LTR_Marking_Feedback_s mark = {};
    EXPECT_EQ(m_pChannel->HandleLTRMarking(&mark), MVX_S_OK);

    // A lost key frame makes the next encoded frame an IDR frame.
    m_pChannel->StartSend();
    Feed(0, 1000);
    Feed(1, 1066);
    m_transport.m_Frames.clear();
    EXPECT_EQ(m_pChannel->HandleKeyFrameLost(), MVX_S_OK);
    Feed(2, 1133);
    ASSERT_FALSE(m_transport.m_Frames.empty());
    EXPECT_EQ(m_transport.m_Frames[0].flag, MVX_FRAME_FLAG_IDR);
    EXPECT_TRUE(WaitFor([&] { return notify.m_nKeyFrames.load() == 2; }));
}

// Sends `count` packets of `len` bytes (payload type pt) between t0 and
// t0 + span, so the window opened at t0 is evaluated on the last one.
void SendWindow(CMvxVideoSourceChannel& ch, uint32_t t0, uint32_t span, int dataPackets, int fecPackets, int len)
{
    Bytes packet(static_cast<size_t>(len), 0);
    packet[0] = 0x80;
    auto send = [&](unsigned pt, uint32_t ts) {
        packet[1] = static_cast<uint8_t>(pt);
        CMvxEncoderOutput o{};
        o.pDataStream = packet.data();
        o.nTotalLen = len;
        o.nal_count = 1;
        o.time_stamp = ts;
        ch.OnPacketSmoothed(o);
    };
    send(98, t0);
    const int total = dataPackets + fecPackets;
    for (int i = 0; i < total; ++i)
        send(i < fecPackets ? 111u : 98u, i + 1 == total ? t0 + span : t0 + 1);
}

TEST_F(SourceChannelTest, AdaptiveFecThresholdFollowsUplinkLoss)
{
    Make(MVX_TRANSCODING_APP);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel), -1);
    auto report = [&](uint32_t loss) {
        TUpLinkNetStat s{};
        s.NetStat.loss_ratio = loss;
        s.dwEvaluateBandwidth = 1000000;
        EXPECT_EQ(m_pChannel->UpdateUpLinkStat(s, 0), MVX_S_OK);
        return CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel);
    };
    struct Step
    {
        uint32_t loss;
        int threshold;
    } const kSteps[] = {{0, -1}, {0, -1}, {30, 0}, {0, 0}, {300, 2}, {300, 3}, {300, 4}};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.loss);
        EXPECT_EQ(report(s.loss), s.threshold);
    }
    // More than 60 loss-free reports: down one step per report to -1.
    int previous = CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel);
    for (int i = 0; i < 80; ++i) {
        int now = report(0);
        EXPECT_GE(now, previous - 1);
        EXPECT_LE(now, previous);
        previous = now;
    }
    EXPECT_EQ(previous, -1);

    MvxNetworkSetting tcp{2000000, 100000, 1000000, MVX_CONN_TCP};
    report(120);
    EXPECT_GE(CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel), 0);
    ASSERT_EQ(m_pChannel->SetNetworkOption(tcp), MVX_S_OK);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel), -1);
    EXPECT_EQ(report(120), -1);
    MvxNetworkSetting udp{2000000, 100000, 1000000, MVX_CONN_UDP};
    ASSERT_EQ(m_pChannel->SetNetworkOption(udp), MVX_S_OK);
    EXPECT_GE(report(120), 0);

    // A fixed level stays whatever the reports say.
    m_pChannel->SetFecLevel(60, true);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel), 2);
    EXPECT_EQ(report(0), 2);
    EXPECT_EQ(report(1000), 2);
    m_pChannel->SetFecMode(0);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetFecThresold(*m_pChannel), 2);
}

TEST_F(SourceChannelTest, PaddingWhileTheUplinkIsProbed)
{
    Make(MVX_TRANSCODING_APP);
    m_pChannel->SetFecLevel(-1, true);
    struct Case
    {
        const char* name;
        int packets; // of 1024 bytes with overhead over 2 s: 4 units of 1024 bit/s each
        uint32_t average;
        int level;
    } const kCases[] = {
        {"media uses half the target", 122, 488 * 1024, 5},
        {"media above 95 % of the target", 235, 940 * 1024, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t t0 = CMvxVideoSourceChannel::now() - 2000;
        SendWindow(*m_pChannel, t0, 2000, c.packets, 0, 997);
        EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetAverageSrcDataRate(*m_pChannel), c.average);
        TUpLinkNetStat probing{};
        probing.dwEvaluateBandwidth = 1052632;
        probing.nCongestStatus = Network_Bandwidth_Probing;
        ASSERT_EQ(m_pChannel->UpdateUpLinkStat(probing, 0), MVX_S_OK);
        EXPECT_TRUE(CMvxVideoSourceChannelTestPeer::GetPaddingRequest(*m_pChannel).bPaddingFlag);
        EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetPaddingRequest(*m_pChannel).dwTargetBandwidth, 1000000u);
        EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetPaddingFecLevel(*m_pChannel), c.level);
        EXPECT_EQ(m_pChannel->GetFecLevel(), c.level);
        TUpLinkNetStat normal{};
        normal.dwEvaluateBandwidth = 900000;
        ASSERT_EQ(m_pChannel->UpdateUpLinkStat(normal, 0), MVX_S_OK);
        EXPECT_FALSE(CMvxVideoSourceChannelTestPeer::GetPaddingRequest(*m_pChannel).bPaddingFlag);
        EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetPaddingRequest(*m_pChannel).dwTargetBandwidth, 900000u);
        EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetPaddingFecLevel(*m_pChannel), -1);
    }
}

TEST_F(SourceChannelTest, StatisticsWindowAndCongestionStamp)
{
    Make(MVX_TRANSCODING_APP);
    CNotify notify;
    m_pChannel->SetSourceChannelSink(&notify);
    TUpLinkNetStat s{};
    s.NetStat.delay = 0x10005;
    m_pChannel->UpdateUpLinkStat(s, 0);

    // A packet with the congestion element gets sequence, send time and RTT.
    unsigned char gcc[CRtpOneByteHeaderExtend_GCC::SIZE] = {};
    CRtpOneByteHeaderExtend_GCC::Init(gcc);
    CMvxRtpPacket packet(200);
    packet.set_payload_type(98);
    unsigned char id = CRtpOneByteHeaderExtend_GCC::ID;
    unsigned char* elements[1] = {gcc};
    int sizes[1] = {CRtpOneByteHeaderExtend_GCC::SIZE};
    ASSERT_TRUE(packet.add_onebyte_extension_elements(&id, elements, sizes, 1));
    packet.set_payload_size(100);
    for (int i = 0; i < 2; ++i) {
        CMvxEncoderOutput o{};
        o.pDataStream = packet.get_buffer();
        o.nTotalLen = packet.get_packet_size();
        o.time_stamp = 5;
        m_pChannel->OnPacketSmoothed(o);
    }
    ASSERT_EQ(m_transport.m_Packets.size(), 2u);
    unsigned char* e = nullptr;
    int size = 0;
    ASSERT_TRUE(CMvxRtpPacket::get_onebyte_extension_element(m_transport.m_Packets[1].data(),
                                                             static_cast<int>(m_transport.m_Packets[1].size()),
                                                             2, e, size));
    EXPECT_EQ(CRtpOneByteHeaderExtend_GCC::GetSequence(e), 1);
    EXPECT_EQ(CRtpOneByteHeaderExtend_GCC::GetRTT(e), 5);
    EXPECT_LE(CMvxVideoSourceChannel::now() - CRtpOneByteHeaderExtend_GCC::GetTimestamp(e), 1000u);

    // 9 media and 1 parity packet of one size over 2 s: 10 % redundancy.
    SendWindow(*m_pChannel, 100000, 2000, 9, 1, 997);
    EXPECT_FLOAT_EQ(CMvxVideoSourceChannelTestPeer::GetFecRendunancy(*m_pChannel), 0.1f);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetAverageSrcDataRate(*m_pChannel), 40u * 1024u);
    // A window older than 10 s is dropped unevaluated.
    SendWindow(*m_pChannel, 200000, 10000, 40, 0, 997);
    EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetAverageSrcDataRate(*m_pChannel), 40u * 1024u);
}

// The bandwidth requirement of a real-time channel against the level rates
// its encode controller reports (a fresh controller answers the same).
TEST_F(SourceChannelTest, BandwidthRequirement)
{
    IMvxEncodeController* ref = CreateEncodeController(EncodeController_Adaptor_Based);
    ASSERT_NE(ref, nullptr);
    uint32_t minRate = 0, maxRate = 0;
    bool atMin = false;
    static_cast<CMvxEncodeController*>(ref)->GetMinMaxLevelBitrate(minRate, maxRate);
    static_cast<CMvxEncodeController*>(ref)->IsReachMinMode(atMin);
    ref->Release();
    ASSERT_GT(minRate, 0u);

    struct Case
    {
        const char* name;
        int fecLevel;      // fixed loss value, -1 none
        int fecPackets;    // of 10 packets of 1024 bytes over 2 s
        bool padding;
        double scale;      // the level rates are divided by this
        double regross;    // measured media rate times this
    } const kCases[] = {
        {"no FEC", -1, 0, false, 1.0, 1.0},
        {"threshold 2, 10 % measured", 60, 1, false, 1.0 - double(0.1f), (1.0 - double(0.1f)) / 0.74},
        {"threshold 2 while padding", 60, 0, true, 0.74, 1.0 / 0.74},
    };
    CNotify notify;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Make(MVX_REALTIME_APP);
        m_pChannel->SetSourceChannelSink(&notify);
        m_pChannel->SetFecLevel(c.fecLevel, true);
        if (c.padding) {
            TUpLinkNetStat probing{};
            probing.dwEvaluateBandwidth = 10000000;
            probing.nCongestStatus = Network_Bandwidth_Probing;
            m_pChannel->UpdateUpLinkStat(probing, 0);
        }
        notify.m_Bitrates.clear();
        SendWindow(*m_pChannel, CMvxVideoSourceChannel::now() - 2000, 2000, 10 - c.fecPackets, c.fecPackets, 997);
        ASSERT_EQ(notify.m_Bitrates.size(), 1u);
        const uint32_t average = CMvxVideoSourceChannelTestPeer::GetAverageSrcDataRate(*m_pChannel);
        EXPECT_EQ(average, 40u * 1024u);
        const uint32_t scaledMin = static_cast<uint32_t>(minRate / c.scale);
        const uint32_t scaledMax = static_cast<uint32_t>(maxRate / c.scale);
        const uint32_t scaling = static_cast<uint32_t>(1.05 * static_cast<uint32_t>(average * c.regross));
        const uint32_t wantMax = std::max(scaledMax, scaling);
        const uint32_t wantMin = atMin ? std::max(scaledMin, scaling) : scaledMin;
        EXPECT_EQ(notify.m_Bitrates[0].first, wantMin / 8);
        EXPECT_EQ(notify.m_Bitrates[0].second, std::max(wantMax, wantMin) / 8);
        EXPECT_EQ(CMvxVideoSourceChannelTestPeer::GetSmoothMaxValue(*m_pChannel), std::max(wantMax, wantMin));
        m_pChannel->Release();
        m_pChannel = nullptr;
    }
    Make(MVX_TRANSCODING_APP);
}

// Null places and a flow built without its stages are refused or skipped
// with a result, never written or called through.
TEST_F(SourceChannelTest, NullArgumentsAndMissingStages)
{
    CMvxVideoSourceChannel* bare = new CMvxVideoSourceChannel(kSourceId, &m_engine);
    bare->AddRef();
    IMvxVideoSampleAllocator* alloc = nullptr;
    ASSERT_EQ(MVX_S_OK, static_cast<int32_t>(CreateVideoSampleAllocator(4, &alloc)));
    struct Case
    {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
    } const kCases[] = {
        {"flow without encoder, packer or pacer", [&] { return bare->BuildDataFlow(); }, MVX_E_POINTER},
        {"no encoder to unregister", [&] { return bare->UnRegisterComponent(MVX_ENCODER, nullptr); }, MVX_S_OK},
        {"component into null", [&] { return bare->GetComponent(MVX_ENCODER, nullptr); }, MVX_S_OK},
        {"configuration into null", [&] { return bare->GetConfigParams(nullptr); }, MVX_E_INVALIDARG},
        {"sample into null", [&] { return static_cast<int32_t>(alloc->GetSample(64, nullptr)); }, MVX_E_INVALIDARG},
    };
    // A packet shorter than the fixed header is a plain unit, its payload
    // type not read past its one byte (a block of its own, so a read past it
    // shows).
    std::unique_ptr<unsigned char[]> tiny(new unsigned char[1]{0x80});
    EXPECT_EQ(static_cast<uint32_t>(MvxH264NonSPS), CMvxVideoSourceChannel::GetPacketType(tiny.get(), 1));
    EXPECT_EQ(static_cast<uint32_t>(MvxH264NonSPS), CMvxVideoSourceChannel::GetPacketType(nullptr, 12));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.call());
    }
    alloc->Release();
    EXPECT_EQ(0u, bare->Release());
}

// A real-time flow needs the packer and the pacer the channel makes in
// Initialize: on a channel without them, a raw input with an encoder and an
// encoded input are both refused with the assertion, nothing wired.
TEST_F(SourceChannelTest, FlowWithoutPackerOrPacerIsRefused)
{
    Make(MVX_REALTIME_APP);
    MvxSourceConfigParams raw = Config(MvxRTPStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&raw), MVX_S_OK);
    void* pEncoder = nullptr;
    m_pChannel->GetComponent(MVX_ENCODER, &pEncoder);
    ASSERT_NE(pEncoder, nullptr);
    struct Case
    {
        const char* name;
        std::function<int32_t(CMvxVideoSourceChannel&)> build;
    } const kCases[] = {
        {"raw input with an encoder",
         [&](CMvxVideoSourceChannel& ch) {
             ch.RegisterComponent(MVX_ENCODER, pEncoder, nullptr);
             const int32_t rv = ch.BuildDataFlow();
             ch.UnRegisterComponent(MVX_ENCODER, pEncoder);
             return rv;
         }},
        {"encoded input",
         [](CMvxVideoSourceChannel& ch) {
             MvxSourceConfigParams in = Config(MvxRTPStream, 0);
             in.in_format.video_type = MvxAVCStream;
             return ch.SetConfigParams(&in);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingTraceSink trace;
        CMvxVideoSourceChannel* bare = new CMvxVideoSourceChannel(kSourceId, &m_engine);
        bare->AddRef();
        EXPECT_EQ(MVX_E_POINTER, c.build(*bare));
        EXPECT_TRUE(trace.Contains(" Assert failed: (m_pRtpPacker && m_pSendControl)"));
        EXPECT_EQ(0u, bare->Release());
    }
}

// Configuring a channel makes its encoder without Initialize: a channel
// configured and never initialised still lets go of it when destroyed.
TEST_F(SourceChannelTest, ConfiguredChannelNeverInitialisedReleasesItsEncoder)
{
    CMvxVideoSourceChannel* bare = new CMvxVideoSourceChannel(kSourceId, &m_engine);
    bare->AddRef();
    MvxSourceConfigParams in = Config(MvxRTPStream, 0);
    // Without the packer and pacer of Initialize the flow is refused; the
    // encoder is made all the same.
    EXPECT_EQ(MVX_E_POINTER, bare->SetConfigParams(&in));
    void* pMade = nullptr;
    bare->GetComponent(MVX_ENCODER, &pMade);
    ASSERT_NE(nullptr, pMade);
    IMvxEncoder* pEncoder = static_cast<IMvxEncoder*>(pMade);
    pEncoder->AddRef();
    EXPECT_EQ(0u, bare->Release());
    EXPECT_EQ(0u, pEncoder->Release());
}

// The requirement is worked out on the statistics thread and on the encoding
// thread: two threads at once each get their notices, every one of them a
// pair whose maximum is not below its minimum (the thread sanitizer's run
// shows the smoothed values shared under the lock).
TEST_F(SourceChannelTest, BandwidthRequirementFromTwoThreadsAtOnce)
{
    CNotify notify;
    Make(MVX_REALTIME_APP);
    m_pChannel->SetSourceChannelSink(&notify);
    constexpr int kCalls = 500;
    auto run = [this] {
        int failures = 0;
        for (int i = 0; i < kCalls; ++i)
            failures += m_pChannel->SetRequriedMinMaxBw() == MVX_S_OK ? 0 : 1;
        return failures;
    };
    std::future<int> other = std::async(std::launch::async, run);
    const int mine = run();
    ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(0, mine + other.get());
    std::lock_guard<std::mutex> lock(notify.m_lock);
    ASSERT_EQ(notify.m_Bitrates.size(), 2u * kCalls);
    for (const auto& b : notify.m_Bitrates)
        EXPECT_LE(b.first, b.second);
}

// A real-time channel: pictures through the data-switch thread, the encode
// controller's configuration, the packer and the pacer; a receiving session
// rebuilds the units from the RTP packets and ffprobe decodes them.
TEST_F(SourceChannelTest, RealtimeChannelSendsDecodableRtp)
{
    Make(MVX_REALTIME_APP);
    CNotify notify;
    m_pChannel->SetSourceChannelSink(&notify);
    MvxSourceConfigParams c = Config(MvxRTPStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    ASSERT_EQ(m_pChannel->StartSend(), MVX_S_OK);
    // Pictures delivered faster than they are encoded replace each other in
    // the hand-over queue; each is released exactly once, so only the
    // test's own reference is left at the end.
    std::vector<IMvxVideoSample*> samples;
    for (int i = 0; i < 8; ++i) {
        samples.push_back(FeedSample(2 * i + 1, 0));
        if (i % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(WaitFor([&] { return m_transport.PacketCount() > 10; }));
    EXPECT_TRUE(WaitFor([&] { return notify.CountChanges(MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE) > 0; }));
    m_pChannel->StopSend();
    m_pChannel->Uninitialize();
    for (IMvxVideoSample* s : samples) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Release(), 0u);
    }

    uint16_t seq = 0;
    for (size_t i = 0; i < m_transport.m_Packets.size(); ++i) {
        Bytes& p = m_transport.m_Packets[i];
        EXPECT_EQ(CMvxRtpPacket::get_ssrc(p.data()), kSourceId);
        unsigned char* e = nullptr;
        int size = 0;
        ASSERT_TRUE(CMvxRtpPacket::get_onebyte_extension_element(p.data(), static_cast<int>(p.size()), 2, e, size));
        EXPECT_EQ(CRtpOneByteHeaderExtend_GCC::GetSequence(e), seq++);
        EXPECT_EQ(m_transport.m_PacketTypes[i], CMvxVideoSourceChannel::GetPacketType(p.data(), static_cast<int>(p.size())));
    }
    const Bytes stream = Reassemble(m_transport.m_Packets);
    // Every time stamp sent decodes to at least one picture (the encoder may
    // give two pictures one time stamp); the first is a key frame.
    std::vector<uint32_t> pictures;
    for (const Bytes& p : m_transport.m_Packets) {
        const uint32_t ts = CMvxRtpPacket::get_timestamp(p.data());
        if (CMvxRtpPacket::get_payload_type(p.data()) == 98 && (pictures.empty() || pictures.back() != ts))
            pictures.push_back(ts);
    }
    std::vector<std::string> frames = ProbeFrames(stream);
    ASSERT_GE(frames.size(), pictures.size());
    EXPECT_EQ(frames[0].substr(0, 2), "1,");
}

// Already encoded AVC input bypasses the encoder: each frame is packed as
// it stands and a receiving session gets the same bytes back.
TEST_F(SourceChannelTest, EncodedInputIsPackedAsItStands)
{
    Make(MVX_TRANSCODING_APP);
    MvxSourceConfigParams c = Config(MvxAVCStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    m_pChannel->StartSend();
    for (int i = 0; i < 3; ++i)
        Feed(i, 1000 + 66 * static_cast<uint32_t>(i));
    std::vector<CTransport::CFrame> frames = m_transport.m_Frames;
    ASSERT_FALSE(frames.empty());
    m_pChannel->Release();
    m_transport.m_Frames.clear();

    Make(MVX_REALTIME_APP);
    MvxSourceConfigParams in = Config(MvxRTPStream, 0);
    in.in_format.video_type = MvxAVCStream;
    ASSERT_EQ(m_pChannel->SetConfigParams(&in), MVX_S_OK);
    uint32_t outLen = 0;
    MvxVideoFormat fmt{MvxAVCStream, kWidth, kHeight, 15.0f, 7};
    // Refused inside, yet the public entry answers success.
    EXPECT_EQ(m_pChannel->InputMediaFrame(fmt, nullptr, 10, nullptr, outLen), MVX_S_OK);
    EXPECT_EQ(m_pChannel->InputEncodedFrame(7, nullptr, 10), MVX_E_INVALIDARG);
    m_pChannel->StartSend();
    Bytes sent;
    for (CTransport::CFrame& f : frames) {
        fmt.time_stamp = f.ts;
        EXPECT_EQ(m_pChannel->InputMediaFrame(fmt, f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), nullptr,
                                              outLen),
                  MVX_S_OK);
        sent.insert(sent.end(), f.bytes.begin(), f.bytes.end());
    }
    // The pacer is done once no packet has come for 150 ms.
    size_t seen = 0;
    ASSERT_TRUE(WaitFor([&] {
        size_t n = m_transport.PacketCount();
        bool quiet = n > 0 && n == seen;
        seen = n;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return quiet;
    }));
    m_pChannel->Uninitialize();

    for (Bytes& p : m_transport.m_Packets)
        EXPECT_EQ(CMvxRtpPacket::get_timestamp(p.data()) % 90, 0u);
    EXPECT_EQ(Reassemble(m_transport.m_Packets), sent);
}

// With no encoder module to be had, a raw input is refused at
// configuration, while an encoded input, which needs no encoder, is still
// packed and sent.
TEST_F(SourceChannelTest, WithoutAnEncoderModuleOnlyEncodedInputIsSent)
{
    // One IDR slice unit behind its start code.
    constexpr uint8_t kIdrUnit[] = {0x00, 0x00, 0x00, 0x01, 0x65, 0xB8, 0x00, 0x04, 0x00, 0x00, 0x03, 0x00, 0x10};
    mvxrtptest::TempDir empty;
    ASSERT_TRUE(empty.ok());
    struct Case
    {
        const char* name;
        MvxVideoType input;
        bool configured;
    } const kCases[] = {
        {"raw I420", MvxI420, false},
        {"AVC stream", MvxAVCStream, true},
        {"SVC stream", MvxSVCStream, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MvxSetModuleDir(empty.File("").c_str());
        Make(MVX_REALTIME_APP);
        MvxSourceConfigParams in = Config(MvxRTPStream, 0);
        in.in_format.video_type = c.input;
        EXPECT_EQ(c.configured, m_pChannel->SetConfigParams(&in) == MVX_S_OK);
        if (c.configured) {
            m_pChannel->StartSend();
            Bytes unit(kIdrUnit, kIdrUnit + sizeof kIdrUnit);
            EXPECT_EQ(MVX_S_OK, m_pChannel->InputEncodedFrame(90, unit.data(), static_cast<uint32_t>(unit.size())));
            ASSERT_TRUE(WaitFor([&] { return m_transport.PacketCount() > 0; }));
            m_pChannel->Uninitialize();
            EXPECT_EQ(unit, Reassemble(m_transport.m_Packets));
        }
        m_pChannel->Release();
        m_pChannel = nullptr;
        m_transport.m_Packets.clear();
    }
}

// The 30 ms timer: the send rate over the traffic slots once a second, the
// encoded size while sending (again after a restart), each change once.
TEST_F(SourceChannelTest, TimerReportsRateAndPictureSize)
{
    Make(MVX_TRANSCODING_APP);
    CNotify notify;
    m_pChannel->SetSourceChannelSink(&notify);
    MvxSourceConfigParams c = Config(MvxRTPStream, 0);
    ASSERT_EQ(m_pChannel->SetConfigParams(&c), MVX_S_OK);
    Bytes packet(100, 0);
    packet[0] = 0x80;
    packet[1] = 98;
    for (int i = 0; i < 3; ++i) {
        CMvxEncoderOutput o{};
        o.pDataStream = packet.data();
        o.nTotalLen = 100;
        o.time_stamp = 10;
        m_pChannel->OnPacketSmoothed(o);
    }
    ASSERT_TRUE(WaitFor([&] { return notify.CountChanges(MVX_SOURCE_CHANNEL_BANDWIDTH) > 0; }, 2000));
    {
        std::lock_guard<std::mutex> lock(notify.m_lock);
        for (const auto& change : notify.m_Changes) {
            if (change.first == MVX_SOURCE_CHANNEL_BANDWIDTH) {
                EXPECT_EQ(change.second, 3u * (100u + 27u));
                break;
            }
        }
    }
    EXPECT_EQ(notify.CountChanges(MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE), 0);

    m_pChannel->StartSend();
    ASSERT_TRUE(WaitFor([&] { return notify.CountChanges(MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    EXPECT_EQ(notify.CountChanges(MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE), 1);
    {
        std::lock_guard<std::mutex> lock(notify.m_lock);
        for (const auto& change : notify.m_Changes) {
            if (change.first == MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE) {
                EXPECT_EQ(change.second, (uintptr_t{kHeight} << 16) | kWidth);
            }
        }
    }
    m_pChannel->StopSend();
    m_pChannel->StartSend();
    EXPECT_TRUE(WaitFor([&] { return notify.CountChanges(MVX_SOURCE_CHANNEL_ENCODED_PIC_SIZE) == 2; }));
}

}  // namespace
