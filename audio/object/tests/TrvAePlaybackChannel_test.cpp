// The playback channel and the engine's mixer source around it: the play
// speed, input that starts or is dropped, the frame interval the mixer is
// offered, and the hooks on one channel's and on the mixed frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/tests/TrvAeRtpHeader.h"
#include "audio/object/TrvAePlaybackChannel.h"
#include "audio/object/TrvAudioEngineImpl.h"
#include "audio/object/tests/TrvAeObjectTestPeers.h"
#include "testing/CmAllocationCounter.h"

namespace {

TRVWAVEFORMAT PlaybackFormat()
{
    TRVWAVEFORMAT f{};
    f.dwSize = 20;
    f.nChannels = 1;
    f.nSamplesPerSec = 16000;
    f.nAvgBytesPerSec = 32000;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

tagTrvAECodecInst RowOf(int pltype)
{
    uint32_t rows = 0;
    TrvAEGetSupportedCodecNum(rows);
    tagTrvAECodecInst row;
    for (uint32_t i = 0; i < rows; ++i)
        if (EnumerateTrvAECodec(row, i) == 0 && row.pltype == pltype)
            return row;
    return tagTrvAECodecInst();
}

class CCountingHook : public ITrvMediaProcess
{
public:
    void Process(int channel, char*, int length, TRVWAVEFORMAT format) override
    {
        m_channels.push_back(channel);
        m_lastLength = length;
        m_lastRate = format.nSamplesPerSec;
    }
    std::vector<int> m_channels;
    int m_lastLength = 0;
    uint32_t m_lastRate = 0;
};

// A G.711 µ-law packet of 20 ms of a tone.
std::vector<BYTE> UlawPacket(uint16_t seq)
{
    std::vector<BYTE> p(12 + 160);
    WriteRtpHeader(p.data(), 0, false, seq, 160u * seq, 0xABCD);
    for (int i = 0; i < 160; ++i)
        p[12 + i] = static_cast<BYTE>(i % 2 ? 0x20 : 0xA0);  // ± a large step, a 4 kHz square
    return p;
}

class PlaybackEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateAudioEngineInstEx(&m_pEngine, TRVAE_DEVICE_MODE_NONE), 0);
        ASSERT_EQ(m_pEngine->Init(), 0);
        m_pImpl = static_cast<CTrvAudioEngineImpl*>(m_pEngine);
    }
    void TearDown() override { DeleteAudioEngineInst(m_pEngine); }
    void Pull(int times)
    {
        unsigned char buf[960];
        int got = 0;
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(m_pEngine->GetPlayBackRawData(buf, 960, got), 0);
    }
    ITrvAudioEngine* m_pEngine = nullptr;
    CTrvAudioEngineImpl* m_pImpl = nullptr;
};

}  // namespace

TEST(TrvAePlaybackChannel, PlaySpeedDrainsOnlyAnOverfullBuffer)
{
    const struct
    {
        const char* name;
        unsigned int cur;
        unsigned int opt;
        float speed;
        DWORD average;
    } kCases[] = {
        // The average starts at 120 and moves a sixteenth of the way.
        {"average 160 over a threshold of 120: 1.3, held to 1.1", 760, 20, 1.1f, 160},
        {"average 124: under a tenth above, 1.0", 184, 20, 1.0f, 124},
        {"threshold 2 x opt + 50 = 250 above the average", 760, 100, 1.0f, 160},
        {"average of an empty buffer", 0, 20, 1.0f, 112},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CTrvAePlaybackChannel ch(0, PlaybackFormat());
        EXPECT_FLOAT_EQ(ch.PlaySpeedCal(c.cur, c.opt), c.speed);
        EXPECT_EQ(CTrvAePlaybackChannelTestPeer::GetAverageBufferSize(ch), c.average);
    }
}

TEST(TrvAePlaybackChannel, InputStartsTheChannelUnlessItIsShorterThanItsHeader)
{
    CTrvAePlaybackChannel ch(0, PlaybackFormat());
    // Two CSRCs announced, eight bytes there: dropped unread.
    const BYTE shortPacket[16] = {0x82, 0, 0, 1, 0, 0, 0, 160, 0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(ch.InputRtpData(shortPacket, sizeof(shortPacket)), 0);
    EXPECT_EQ(ch.GetState(), AUDIO_CHANNEL_STOP);
    const std::vector<BYTE> p = UlawPacket(1);
    EXPECT_EQ(ch.InputRtpData(p.data(), static_cast<unsigned int>(p.size())), 0);
    EXPECT_EQ(ch.GetState(), AUDIO_CHANNEL_START);
    EXPECT_EQ(ch.Pause(), 0);
    EXPECT_EQ(ch.InputRtpData(p.data(), static_cast<unsigned int>(p.size())), 0);
    EXPECT_EQ(ch.GetState(), AUDIO_CHANNEL_START);
    EXPECT_EQ(ch.UnPause(), TRVAE_ERROR_CHANNEL_STATE);
}

TEST_F(PlaybackEngine, FrameIntervalFollowsTheFirstStartedChannel)
{
    EXPECT_EQ(m_pImpl->GetFrameInterval(), 20u);
    ASSERT_EQ(m_pEngine->CreatePlaybackChannel(), 0);
    ASSERT_EQ(m_pEngine->CreatePlaybackChannel(), 1);
    CTrvAePlaybackChannel* p0 = CTrvAudioEngineImplTestPeer::PlaybackChannelAt(*m_pImpl, 0);
    CTrvAePlaybackChannel* p1 = CTrvAudioEngineImplTestPeer::PlaybackChannelAt(*m_pImpl, 1);
    ASSERT_EQ(p1->SetCodecInst(RowOf(TRVAE_AUDIO_PAYLOAD_TYPE_ILBC)), 0);
    ASSERT_EQ(m_pEngine->StartPlayback(1), 0);
    // iLBC's row: 240 samples at 8000 Hz.
    EXPECT_EQ(m_pImpl->GetFrameInterval(), 30u);
    ASSERT_EQ(p0->SetCodecInst(RowOf(TRVAE_AUDIO_PAYLOAD_TYPE_OPUS)), 0);
    ASSERT_EQ(m_pEngine->StartPlayback(0), 0);
    EXPECT_EQ(m_pImpl->GetFrameInterval(), 20u);
}

TEST_F(PlaybackEngine, HooksSeeOneChannelAndTheMix)
{
    CCountingHook perChannel, mixed;
    ASSERT_EQ(m_pEngine->CreatePlaybackChannel(), 0);
    ASSERT_EQ(m_pEngine->CreatePlaybackChannel(), 1);
    EXPECT_EQ(m_pEngine->SetExternalMediaProcessing(TRVAE_PLAYBACK_PER_CHANNEL, 1, true, &perChannel), 0);
    EXPECT_EQ(m_pEngine->SetExternalMediaProcessing(TRVAE_PLAYBACK_ALL_CHANNELS_MIXED, -1, true, &mixed), 0);
    EXPECT_EQ(m_pEngine->SetExternalMediaProcessing(TRVAE_PLAYBACK_PER_CHANNEL, 12, true, &perChannel), 10010);
    ASSERT_EQ(m_pEngine->StartPlayback(0), 0);
    ASSERT_EQ(m_pEngine->StartPlayback(1), 0);
    EXPECT_EQ(m_pEngine->SetExternalMediaProcessing(TRVAE_PLAYBACK_PER_CHANNEL, 1, true, &perChannel), 10021);
    for (uint16_t seq = 1; seq <= 50; ++seq) {
        const std::vector<BYTE> p = UlawPacket(seq);
        m_pEngine->ReceivedRTPPacket(0, p.data(), static_cast<unsigned int>(p.size()));
        m_pEngine->ReceivedRTPPacket(1, p.data(), static_cast<unsigned int>(p.size()));
        Pull(2);
    }
    ASSERT_FALSE(perChannel.m_channels.empty());
    for (int c : perChannel.m_channels)
        EXPECT_EQ(c, 1);
    EXPECT_EQ(perChannel.m_lastLength, 320);
    ASSERT_FALSE(mixed.m_channels.empty());
    for (int c : mixed.m_channels)
        EXPECT_EQ(c, -1);
    EXPECT_EQ(mixed.m_lastRate, 16000u);

    // Stopping the last playing channel mutes the speaker path.
    EXPECT_EQ(m_pEngine->StopPlayback(0), 0);
    EXPECT_EQ(m_pEngine->StopPlayback(1), 0);
    const size_t before = mixed.m_channels.size();
    Pull(10);
    EXPECT_EQ(mixed.m_channels.size(), before);
    uint32_t delay = 1;
    EXPECT_EQ(m_pEngine->GetCurrentPlaybackDelay(1, delay), TRVAE_ERROR_CHANNEL_STATE);
}

// A channel playing on the pull clock's time line hands every frame it
// delivers to its hook as well, silence between the packets included.
TEST_F(PlaybackEngine, TimedChannelHookSeesEveryFrame)
{
    CCountingHook perChannel;
    ASSERT_EQ(m_pEngine->CreatePlaybackChannel(), 0);
    ASSERT_EQ(m_pEngine->SetExternalMediaProcessing(TRVAE_PLAYBACK_PER_CHANNEL, 0, true, &perChannel), 0);
    ASSERT_EQ(m_pEngine->StartPlayback(0), 0);
    for (uint16_t seq = 1; seq <= 5; ++seq) {
        const std::vector<BYTE> p = UlawPacket(seq);
        ASSERT_EQ(m_pEngine->ReceivedRTPPacketAt(0, p.data(), static_cast<unsigned int>(p.size()), 20u * seq), 0);
    }
    Pull(30);
    EXPECT_EQ(perChannel.m_channels, std::vector<int>(30, 0));
    EXPECT_EQ(perChannel.m_lastLength, 320);
    EXPECT_EQ(perChannel.m_lastRate, 16000u);
}

// Timed packets play on the pull clock's time line: a spurt from its first
// packet's arrival, on by RTP time through arrival jitter, the next spurt
// from its own arrival; silence between.
TEST_F(PlaybackEngine, TimedPacketsPlayAtTheirPlaceOnThePullClock)
{
    const int channel = m_pEngine->CreatePlaybackChannel();
    ASSERT_GE(channel, 0);
    ASSERT_EQ(m_pEngine->StartPlayback(channel), 0);
    // Five packets of 20 ms from 100 ms, the third 15 ms late; then, after a
    // jump of the RTP time, three more from 500 ms.
    const struct
    {
        uint16_t seq;
        uint32_t arrival;
    } kPackets[] = {{1, 100}, {2, 120}, {3, 155}, {4, 160}, {5, 180}, {40, 500}, {41, 520}, {42, 540}};
    for (const auto& p : kPackets) {
        const std::vector<BYTE> packet = UlawPacket(p.seq);
        ASSERT_EQ(m_pEngine->ReceivedRTPPacketAt(channel, packet.data(), static_cast<unsigned int>(packet.size()),
                                                 p.arrival),
                  0);
    }
    // 48 kHz mono out: 1 ms is 48 samples.
    std::vector<int16_t> out;
    unsigned char buf[960];
    for (int i = 0; i < 70; ++i) {
        int got = 0;
        ASSERT_EQ(m_pEngine->GetPlayBackRawData(buf, sizeof(buf), got), 0);
        ASSERT_EQ(got, 960);
        const int16_t* s = reinterpret_cast<const int16_t*>(buf);
        out.insert(out.end(), s, s + 480);
    }
    // Loudness of each 2 ms.
    auto loud = [&](int fromMs) {
        double sum = 0;
        for (int i = fromMs * 48; i < (fromMs + 2) * 48; ++i)
            sum += std::abs(out[static_cast<size_t>(i)]);
        return sum / 96 > 1000;
    };
    // The engine's 16-to-48 kHz path delays everything alike by under 3 ms.
    EXPECT_FALSE(loud(90));
    for (int ms = 104; ms < 198; ms += 2)
        EXPECT_TRUE(loud(ms)) << ms << " ms";
    for (int ms = 206; ms < 494; ms += 2)
        EXPECT_FALSE(loud(ms)) << ms << " ms";
    for (int ms = 504; ms < 558; ms += 2)
        EXPECT_TRUE(loud(ms)) << ms << " ms";
    EXPECT_FALSE(loud(566));
}

// Memory that runs out at any allocation the engine makes while it takes one
// of a playing channel's first packets costs that packet at most: no
// exception leaves the engine, and the packets after it are heard.
// A pull for everything stops after its frame cap; a request of nothing
// hands out no block.
TEST(TrvAePlaybackChannel, PullsAreBounded)
{
    CTrvAePlaybackChannel ch(0, PlaybackFormat());
    for (uint16_t seq = 1; seq <= 5; ++seq) {
        const std::vector<BYTE> p = UlawPacket(seq);
        ASSERT_EQ(ch.InputRtpData(p.data(), static_cast<unsigned int>(p.size())), 0);
    }
    EXPECT_EQ(ch.PrepareRawData(0xFFFFFFFFu), 0);
    const struct
    {
        unsigned int length;
        bool block;
    } kPulls[] = {{0, false}, {640, true}};
    for (const auto& c : kPulls) {
        SCOPED_TRACE(c.length);
        BYTE* pData = nullptr;
        CTrvAeMediaBlock* pBlock = nullptr;
        EXPECT_EQ(ch.GetRawData(pData, c.length, pBlock), 0);
        EXPECT_EQ(c.block, pBlock != nullptr);
        EXPECT_EQ(c.block, pData != nullptr);
        if (pBlock) {
            EXPECT_EQ(c.length, pBlock->GetLeftLength());
            pBlock->Release();
        }
    }
}

// A channel whose time-scale modifier could not be made (its rate is outside
// the modifier's range) takes packets and answers its pulls with nothing,
// calling through no null modifier.
TEST(TrvAePlaybackChannel, WithoutTimeScaleModifierPullsGiveNothing)
{
    for (DWORD rate : {4000u, 192000u}) {
        SCOPED_TRACE(rate);
        TRVWAVEFORMAT f = PlaybackFormat();
        f.nSamplesPerSec = rate;
        f.nAvgBytesPerSec = rate * 2;
        CTrvAePlaybackChannel ch(0, f);
        for (uint16_t seq = 1; seq <= 5; ++seq) {
            const std::vector<BYTE> p = UlawPacket(seq);
            ASSERT_EQ(ch.InputRtpData(p.data(), static_cast<unsigned int>(p.size())), 0);
        }
        EXPECT_EQ(ch.PrepareRawData(640), 0);
        BYTE* pData = reinterpret_cast<BYTE*>(&f);
        CTrvAeMediaBlock* pBlock = reinterpret_cast<CTrvAeMediaBlock*>(&f);
        EXPECT_EQ(ch.GetRawData(pData, 640, pBlock), 0);
        EXPECT_EQ(nullptr, pData);
        EXPECT_EQ(nullptr, pBlock);
    }
}

TEST(TrvAePlaybackChannel, MemoryRunningOutCostsAPacketAtMost)
{
    for (uint16_t at : {uint16_t(1), uint16_t(2), uint16_t(3)}) {
        CmFailingSweep sweep;
        for (int64_t k = 0; k < 2000 && !sweep.bComplete; ++k) {
            SCOPED_TRACE(testing::Message() << "packet " << at << ", allocation " << k);
            ITrvAudioEngine* engine = nullptr;
            ASSERT_EQ(CreateAudioEngineInstEx(&engine, TRVAE_DEVICE_MODE_NONE), 0);
            ASSERT_EQ(engine->Init(), 0);
            ASSERT_EQ(engine->CreatePlaybackChannel(), 0);
            ASSERT_EQ(engine->StartPlayback(0), 0);
            int loud = 0;
            for (uint16_t seq = 1; seq <= 40; ++seq) {
                const std::vector<BYTE> p = UlawPacket(seq);
                sweep.Run(seq == at, k,
                          [&] { engine->ReceivedRTPPacket(0, p.data(), static_cast<unsigned int>(p.size())); });
                unsigned char buf[960];
                for (int i = 0; i < 2; ++i) {
                    int got = 0;
                    ASSERT_EQ(engine->GetPlayBackRawData(buf, 960, got), 0);
                    bool heard = false;
                    for (int b = 0; b + 1 < got; b += 2)
                        heard = heard || (buf[b] | buf[b + 1]) != 0;
                    loud += heard ? 1 : 0;
                }
            }
            DeleteAudioEngineInst(engine);
            ASSERT_FALSE(sweep.bThrown) << "an exception left the engine";
            EXPECT_GT(loud, 20) << "the packets after it are heard";
        }
        EXPECT_TRUE(sweep.bComplete) << "packet " << at << " took more allocations than were tried";
        EXPECT_GT(sweep.nFailures, 0) << "packet " << at << " allocated nothing";
    }
}
