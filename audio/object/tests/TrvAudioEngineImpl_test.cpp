// The engine object through the shipped library: result codes and reports of
// the channel operations, the no-device mode, and recorded Opus audio made by
// ffmpeg played out through the raw pull, clean, with loss, with and without
// redundant audio.
#include <algorithm>
#include <cstring>

#include "audio/engine/TrvAeCodecInst.h"
#include "audio/object/tests/EngineHost.h"
#include "testing/CmAllocationCounter.h"

namespace {

class CRecordingSink : public ITrvAudioEngineSink
{
public:
    void OnError(int errCode, const char*, int channelID) override { m_errors.push_back({errCode, channelID}); }
    struct Error
    {
        int code;
        int channel;
    };
    std::vector<Error> m_errors;
};

class EngineHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CEngineHostLib::Get().Loaded()) << dlerror(); }
};

// Opus tone made once for the playback tests, with its packet files and
// ffmpeg's own decoding at the pull rate.
class OpusTone
{
public:
    static OpusTone& Get()
    {
        static OpusTone s_tone;
        return s_tone;
    }
    bool Ready() const { return m_ready; }
    std::string Dir() const { return m_dir.Path(); }
    std::vector<std::vector<uint8_t>> Packets(const char* name) const { return ReadPacketFile(m_dir / name); }
    std::vector<int16_t> Reference() const { return ReadPcm16(m_dir / "ref.raw"); }

private:
    OpusTone()
    {
        const std::string script = std::string(rvn_test_path("ENGINE_TEST_DIR")) + "/ogg_to_rtp.py";
        const std::string ogg = m_dir / "a.ogg";
        m_ready = CScratchDir::Run("ffmpeg -loglevel error -y -f lavfi -i sine=f=440:d=10 -c:a libopus "
                                   "-frame_duration 20 '" + ogg + "'") == 0 &&
                  CScratchDir::Run("ffmpeg -loglevel error -y -i '" + ogg + "' -f s16le -ac 1 -ar 48000 '" +
                                   (m_dir / "ref.raw") + "'") == 0 &&
                  CScratchDir::Run("python3 '" + script + "' --set '" + ogg + "' '" + m_dir.Path() + "' >/dev/null") == 0;
    }
    CScratchDir m_dir;
    bool m_ready = false;
};

std::vector<int16_t> PlayNoDevice(const std::vector<std::vector<uint8_t>>& packets, int tailMs = 600)
{
    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    if (!e.get() || e->Init() != 0)
        return {};
    const int ch = e->CreatePlaybackChannel();
    if (ch != 0 || e->StartPlayback(ch) != 0)
        return {};
    return FeedAndPull(e.get(), ch, packets, tailMs);
}

double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Energy of the difference relative to the energy of a.
double Mismatch(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double dd = 0, aa = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        dd += d * d;
        aa += static_cast<double>(a[i]) * a[i];
    }
    return aa > 0 ? dd / aa : 1.0;
}

}  // namespace

TEST_F(EngineHost, ChannelCodesAndReports)
{
    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    ASSERT_EQ(e.CreateResult(), 0);
    CRecordingSink sink;
    e->SetAudioEngineSink(&sink);
    ASSERT_EQ(e->Init(), 0);
    EXPECT_EQ(e->Init(), 0);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e->CreatePlaybackChannel(), i);
    EXPECT_EQ(e->CreatePlaybackChannel(), -1);
    ASSERT_FALSE(sink.m_errors.empty());
    EXPECT_EQ(sink.m_errors.back().code, 10009);
    EXPECT_EQ(sink.m_errors.back().channel, -1);
    EXPECT_EQ(e->DeletePlaybackChannel(3), 0);
    EXPECT_EQ(e->CreatePlaybackChannel(), 3);

    EXPECT_EQ(e->CreateRecordChannel(0), 10);
    EXPECT_EQ(e->CreateRecordChannel(0), -1);
    EXPECT_EQ(e->GetLastError(), 10008);

    // The wrong kind of identifier.
    const struct
    {
        const char* name;
        int rv;
    } kWrongKind[] = {
        {"StartSend(3)", e->StartSend(3)},
        {"StopSend(0)", e->StopSend(0)},
        {"StartPlayback(10)", e->StartPlayback(10)},
        {"PausePlaybackChannel(10)", e->PausePlaybackChannel(10)},
        {"DeleteRecordChannel(9)", e->DeleteRecordChannel(9)},
        {"SetSendTransport(2)", e->SetSendTransport(2, nullptr)},
        {"ReceivedRTPPacket(11)", e->ReceivedRTPPacket(11, "x", 1)},
        {"EnableRedCoding(4)", e->EnableRedCoding(4, 1)},
    };
    for (const auto& c : kWrongKind) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rv, 10010);
    }
    EXPECT_EQ(e->SetVADStatus(5, true, 1), -1);
    EXPECT_EQ(e->EnableDropSeconds(5, 1000, 1), -1);

    const unsigned char pkt[12] = {0x80, 101};
    EXPECT_EQ(e->ReceivedRTPPacket(4, pkt, 0), 10003);
    EXPECT_EQ(sink.m_errors.back().code, 10003);
    EXPECT_EQ(sink.m_errors.back().channel, 4);
    EXPECT_EQ(e->GetLastError(), 10003);

    unsigned char buf[960];
    std::memset(buf, 0x55, sizeof(buf));
    int got = -7;
    EXPECT_EQ(e->GetPlayBackRawData(buf, 959, got), -1);
    EXPECT_EQ(e->GetPlayBackRawData(buf, 960, got), 0);
    EXPECT_EQ(got, 960);
    EXPECT_TRUE(std::all_of(buf, buf + 960, [](unsigned char b) { return b == 0; }));

    char version[8] = {};
    unsigned int len = 5;
    EXPECT_EQ(e->GetVersion(version, len), 0);
    EXPECT_EQ(std::string(version, len), "1.1.0");
    len = 4;
    EXPECT_EQ(e->GetVersion(version, len), 10005);
    EXPECT_EQ(len, 0u);

    EXPECT_EQ(e->SetNSStatus(1, static_cast<TRV_NSLevel>(4)), 10004);
    EXPECT_EQ(e->SetNSStatus(1, TRVAE_NS_HIGH), 0);
    EXPECT_EQ(e->SetSpeakerDVolumeScale(301), 10004);
    EXPECT_EQ(e->SetSpeakerDVolumeScale(300), 0);
    EXPECT_EQ(e->SetExternalMediaProcessing(static_cast<TRVAE_ProcessingTypes>(4), 0, true, nullptr), 10004);
    EXPECT_EQ(e->GetNumberOfCodecs(), 11);
    uint32_t delay = 7;
    EXPECT_EQ(e->GetCurrentPlaybackDelay(0, delay), 10022);
    EXPECT_EQ(delay, 0u);
}

TEST_F(EngineHost, NoDeviceModeRefusesDevicesAndChangesNothing)
{
    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    ASSERT_EQ(e->Init(), 0);
    TrvAEdeviceID* pAny = reinterpret_cast<TrvAEdeviceID*>(&e);  // never read in this mode
    EXPECT_EQ(e->SetRecordDevice(nullptr), 10003);
    EXPECT_EQ(e->SetRecordDevice(pAny), 10026);
    EXPECT_EQ(e->SetPlaybackDevice(pAny), 10027);
    ASSERT_EQ(e->CreateRecordChannel(0), 10);
    EXPECT_EQ(e->StartSend(10), 10027);
    // The record channel stayed stopped: it cannot be paused.
    EXPECT_EQ(e->PauseRecordChannel(10), 10022);
    ASSERT_EQ(e->CreatePlaybackChannel(), 0);
    EXPECT_EQ(e->StartPlayback(0), 0);
    EXPECT_EQ(e->PausePlaybackChannel(0), 0);
    EXPECT_EQ(e->UnPausePlaybackChannel(0), 0);
    EXPECT_EQ(CHostEngine(7).CreateResult(), 10003);
}

TEST_F(EngineHost, OpusToneThroughTheRawPull)
{
    ASSERT_TRUE(OpusTone::Get().Ready()) << "ffmpeg or python3 failed";
    const auto packets = OpusTone::Get().Packets("plain.rtp");
    ASSERT_GT(packets.size(), 490u);
    const std::vector<int16_t> out = PlayNoDevice(packets);
    ASSERT_FALSE(out.empty());
    size_t first = 0, last = 0;
    AudibleSpan(out, 300, first, last);
    const double seconds = static_cast<double>(last - first) / 48000.0;
    // The jitter buffer's delay is the time before the first sample.
    const double delay = static_cast<double>(first) / 48000.0;
    EXPECT_NEAR(seconds, 10.0, delay + 0.02) << "audible from sample " << first << " to " << last;

    const size_t mid0 = first + 48000, mid1 = last - 48000;
    EXPECT_NEAR(ZeroCrossingHz(out, mid0, mid1, 48000), 440.0, 5.0);
    const std::vector<int16_t> ref = OpusTone::Get().Reference();
    ASSERT_GT(ref.size(), 96000u);
    const double ours = Rms(out, mid0, mid1);
    const double theirs = Rms(ref, 48000, ref.size() - 48000);
    EXPECT_NEAR(20.0 * std::log10(ours / theirs), 0.0, 3.0) << ours << " vs " << theirs;
}

TEST_F(EngineHost, RedundantAudioFillsEveryFifthLostPacket)
{
    ASSERT_TRUE(OpusTone::Get().Ready()) << "ffmpeg or python3 failed";
    // The first three seconds of each stream, up to a packet that is never lost.
    auto head = [](std::vector<std::vector<uint8_t>> packets) {
        while (!packets.empty() && (packets.back()[2] << 8 | packets.back()[3]) >= 1000 + 151)
            packets.pop_back();
        return packets;
    };
    const std::vector<int16_t> clean = PlayNoDevice(head(OpusTone::Get().Packets("plain.rtp")));
    const std::vector<int16_t> redClean = PlayNoDevice(head(OpusTone::Get().Packets("red.rtp")));
    const std::vector<int16_t> redLoss = PlayNoDevice(head(OpusTone::Get().Packets("red_loss.rtp")));
    const std::vector<int16_t> plainLoss = PlayNoDevice(head(OpusTone::Get().Packets("plain_loss.rtp")));
    ASSERT_GT(clean.size(), 48000u * 3);
    ASSERT_FALSE(clean.empty());
    // Redundant packets carry the same frames: the same output.
    EXPECT_GE(Correlation(clean, redClean), 0.999);
    const double withRed = Correlation(clean, redLoss);
    const double withoutRed = Correlation(clean, plainLoss);
    EXPECT_GE(withRed, 0.95);
    // A steady tone conceals well, so the difference shows in what is left
    // over: the concealed frames differ from the lost ones, the recovered do not.
    const double residualWith = Mismatch(clean, redLoss);
    const double residualWithout = Mismatch(clean, plainLoss);
    EXPECT_LT(residualWith, 1e-4);
    EXPECT_GT(residualWithout, 1e-3);
    EXPECT_GT(residualWithout, 10 * residualWith) << "with RED " << withRed << ", without " << withoutRed;
}

TEST_F(EngineHost, InitDeletesTheChannelsItEmpties)
{
    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    EXPECT_EQ(e->CreatePlaybackChannel(), 0);
    EXPECT_EQ(e->CreatePlaybackChannel(), 1);
    EXPECT_EQ(e->CreateRecordChannel(0), 10);
    ASSERT_EQ(e->Init(), 0);
    // The slots are free again; the leak checker sees the old channels gone.
    EXPECT_EQ(e->CreatePlaybackChannel(), 0);
    EXPECT_EQ(e->CreateRecordChannel(0), 10);
    EXPECT_EQ(e->Terminate(), 0);
    EXPECT_EQ(e->Terminate(), 0);
    // A second set-up builds every part anew.
    ASSERT_EQ(e->Init(), 0);
    EXPECT_EQ(e->CreatePlaybackChannel(), 0);
    unsigned char buf[960];
    int got = 0;
    EXPECT_EQ(e->GetPlayBackRawData(buf, 960, got), 0);
}

// Channels made on an engine that was never set up go with the engine (the
// leak checker sees no channel and no record task thread left).
TEST_F(EngineHost, ChannelsOfAnEngineNeverSetUpGoWithIt)
{
    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    EXPECT_EQ(e->CreatePlaybackChannel(), 0);
    EXPECT_EQ(e->CreatePlaybackChannel(), 1);
    EXPECT_EQ(e->CreateRecordChannel(0), 10);
}

TEST_F(EngineHost, ChannelAndDeviceRefusalsReachTheCaller)
{
    // Before Init a device engine has no capture object to hand the device to.
    CHostEngine sys(TRVAE_DEVICE_MODE_SYSTEM);
    ASSERT_EQ(sys.CreateResult(), 0);
    TrvAEdeviceID* pAny = reinterpret_cast<TrvAEdeviceID*>(&sys);  // refused before it is read
    EXPECT_EQ(sys->SetRecordDevice(pAny), 10026);

    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    ASSERT_EQ(e->Init(), 0);
    ASSERT_EQ(e->CreateRecordChannel(0), 10);
    tagTrvAECodecInst good;
    ASSERT_EQ(e->GetCodec(0, good), 0);
    tagTrvAECodecInst noPacket = good;
    noPacket.pacsize = 0;
    tagTrvAECodecInst noRate = good;
    noRate.plfreq = 0;
    const struct
    {
        const char* name;
        const tagTrvAECodecInst& row;
        int rv;
    } kRows[] = {
        {"packet size 0", noPacket, 10004},
        {"rate 0", noRate, 10004},
        {"table row", good, 0},
    };
    for (const auto& c : kRows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(e->SetSendCodec(10, c.row), c.rv);
    }
}

// A record channel whose G.711 encoder cannot make its voice detector
// refuses the switch, and the engine hands that refusal to its caller; with
// memory again the switch is taken.
TEST_F(EngineHost, VadRefusalOfTheChannelReachesTheCaller)
{
    CHostEngine e(TRVAE_DEVICE_MODE_NONE);
    ASSERT_EQ(e->Init(), 0);
    ASSERT_EQ(e->CreateRecordChannel(0), 10);
    tagTrvAECodecInst row{};
    for (int i = 0; i < 32 && row.pltype != TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW; ++i)
        ASSERT_EQ(e->GetCodec(i, row), 0);
    ASSERT_EQ(row.pltype, TRVAE_AUDIO_PAYLOAD_TYPE_G711_ULAW);
    ASSERT_EQ(e->SetSendCodec(10, row), 0);
    ASSERT_EQ(e->SetVADStatus(10, false, 1), 0);

    int rv = 0;
    const CmFailingRun run = CmCallWithAllocationsFailingAfter(0, [&] { rv = e->SetVADStatus(10, true, 1); });
    ASSERT_FALSE(run.bThrown);
    EXPECT_TRUE(run.bFailed);
    EXPECT_NE(rv, 0);

    EXPECT_EQ(e->SetVADStatus(10, false, 1), 0);
    EXPECT_EQ(e->SetVADStatus(10, true, 1), 0);
}
