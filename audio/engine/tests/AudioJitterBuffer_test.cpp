// Adaptive jitter buffer on an injected clock: when playback starts, what each
// pull yields around losses, late and duplicate packets, wraps, stream changes,
// trimming, redundancy and recovery copies; its statistics timer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/AudioJitterBuffer.h"
#include "audio/engine/TrvAeTrace.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "audio/engine/tests/TrvAeRtpHeader.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"
#include "toolkit/CmTestClock.h"
#include "toolkit/CmThread.h"
#include "toolkit/CmThreadManager.h"

// Reads the buffer's count of packets dropped as late.
struct CAudioJitterBufferTestPeer
{
    static uint32_t GetLatePackets(const CAudioJitterBuffer& b) { return b.GetLatePackets(); }
};

namespace {

typedef TRVAE_AJB_GET_FRAME_TYPE FrameType;
const FrameType N = TRVAE_AJB_GET_FRAME_TYPE_NORMAL;
const FrameType P = TRVAE_AJB_GET_FRAME_TYPE_PLC;
const FrameType Z = TRVAE_AJB_GET_FRAME_TYPE_ZERO;
const FrameType C = TRVAE_AJB_GET_FRAME_TYPE_CNG;

const uint32_t kSsrc = 0x5EED;

struct Packet
{
    uint16_t seq;
    uint32_t ts;
    uint8_t pt = 0;
    uint32_t ssrc = kSsrc;
    bool marker = false;
    size_t payload = 160;
};

std::vector<BYTE> Rtp(const Packet& p)
{
    std::vector<BYTE> b(12 + p.payload, 0x55);
    WriteRtpHeader(b.data(), p.pt, p.marker, p.seq, p.ts, p.ssrc);
    return b;
}

// G.711 packet n of a stream: 20 ms, 160 timestamp units apart.
Packet G711(uint16_t seq)
{
    return Packet{seq, 1000u + 160u * seq};
}

class AudioJitterBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &m_now);
    }

    int32_t Input(const Packet& p, bool primary = true)
    {
        const std::vector<BYTE> b = Rtp(p);
        return m_buffer.InputPacket(b.data(), static_cast<uint32_t>(b.size()), true, primary);
    }

    // Pulls once; returns the frame type and the sequence number played (-1 for none).
    std::pair<FrameType, int> Pull()
    {
        FrameType type = N;
        CTrvAERTPSample* pSample = m_buffer.GetOutputPacket(type);
        int seq = -1;
        if (pSample) {
            seq = pSample->GetRTPSequence();
            m_lastPrimary = pSample->GetPrimarydataFlag();
            delete pSample;
        }
        return {type, seq};
    }

    std::vector<FrameType> PullTypes(int n)
    {
        std::vector<FrameType> types;
        for (int i = 0; i < n; ++i)
            types.push_back(Pull().first);
        return types;
    }

    // Stores packets [first, last] except the skipped ones, all at the current time.
    void Feed(uint16_t first, uint16_t last, std::vector<uint16_t> skip = {})
    {
        for (uint32_t s = first; s <= last; ++s) {
            bool skipped = false;
            for (uint16_t k : skip)
                skipped = skipped || k == s;
            if (!skipped) {
                ASSERT_EQ(Input(G711(static_cast<uint16_t>(s))), 0) << s;
            }
        }
    }

    void PlayThrough(uint16_t first, uint16_t last)
    {
        for (uint32_t s = first; s <= last; ++s)
            ASSERT_EQ(Pull(), std::make_pair(N, static_cast<int>(s)));
    }

    uint32_t m_now = 100000;
    CAudioJitterBuffer m_buffer;
    bool m_lastPrimary = false;
};

// Memory that runs out at any allocation the buffer makes while it takes
// one of a fresh buffer's first packets (later ones reuse what the played
// ones gave back) costs that packet at most: no exception leaves the
// buffer, nothing leaks and the packets after it play.
TEST_F(AudioJitterBufferTest, MemoryRunningOutCostsAPacketAtMost)
{
    for (uint16_t at : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        CmFailingSweep sweep;
        for (int64_t k = 0; k < 1000 && !sweep.bComplete; ++k) {
            SCOPED_TRACE(testing::Message() << "packet " << at << ", allocation " << k);
            uint32_t now = 100000;
            CAudioJitterBuffer buffer;
            buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &now);
            int played = 0;
            for (uint16_t seq = 0; seq < 40; ++seq) {
                const std::vector<BYTE> b = Rtp(G711(seq));
                sweep.Run(seq == at, k,
                          [&] { buffer.InputPacket(b.data(), static_cast<uint32_t>(b.size()), true, true); });
                now += 20;
                FrameType type = N;
                if (CTrvAERTPSample* sample = buffer.GetOutputPacket(type)) {
                    played += type == N ? 1 : 0;
                    delete sample;
                }
            }
            ASSERT_FALSE(sweep.bThrown) << "an exception left the buffer";
            EXPECT_GT(played, 20);
        }
        EXPECT_TRUE(sweep.bComplete) << "packet " << at << " took more allocations than were tried";
        EXPECT_GT(sweep.nFailures, 0) << "packet " << at << " allocated nothing";
    }
}

}  // namespace

TEST_F(AudioJitterBufferTest, FirstPacketWaitsForItsEstimate)
{
    EXPECT_EQ(Pull(), std::make_pair(Z, -1));
    ASSERT_EQ(Input(G711(100)), 0);
    // The default policy asks for 60 ms.
    m_now += 59;
    EXPECT_EQ(Pull(), std::make_pair(Z, -1));
    m_now += 1;
    EXPECT_EQ(Pull(), std::make_pair(N, 100));
    TRVAE_AJB_BUFFER_STATUS status;
    m_buffer.GetStatus(status);
    EXPECT_EQ(status, TRVAE_AJB_BUFFER_STATUS_BUFFERING_EMPTY);
}

TEST_F(AudioJitterBufferTest, EnoughStoredFramesStartPlaybackAtOnce)
{
    Feed(100, 104);
    TRVAE_AJB_BUFFER_STATUS status;
    m_buffer.GetStatus(status);
    EXPECT_EQ(status, TRVAE_AJB_BUFFER_STATUS_BUFFERING_WITHDATA);
    // Twice the 60 ms target in 20 ms frames.
    Feed(105, 105);
    m_buffer.GetStatus(status);
    EXPECT_EQ(status, TRVAE_AJB_BUFFER_STATUS_PLAYING);
    PlayThrough(100, 105);
}

TEST_F(AudioJitterBufferTest, OneLossIsConcealed)
{
    Feed(100, 110, {106});
    PlayThrough(100, 105);
    EXPECT_EQ(PullTypes(2), (std::vector<FrameType>{P, N}));
}

TEST_F(AudioJitterBufferTest, ThirdLossInARowBecomesComfortNoise)
{
    Feed(100, 110, {106, 107, 108});
    PlayThrough(100, 105);
    EXPECT_EQ(PullTypes(4), (std::vector<FrameType>{P, P, C, N}));
}

TEST_F(AudioJitterBufferTest, DryBufferGivesComfortNoiseThenSilence)
{
    Feed(100, 105);
    PlayThrough(100, 105);
    EXPECT_EQ(PullTypes(5), (std::vector<FrameType>{C, C, C, Z, Z}));
    // A later packet waits for its own estimate again.
    m_now += 1000;
    ASSERT_EQ(Input(G711(106)), 0);
    EXPECT_EQ(Pull().first, Z);
}

// Pulls one 20 ms frame each on a clock stepped by 20 ms, packets put in
// before the pull they are listed at: after the buffer ran dry inside a
// talk spurt, the spurt goes on at its own timestamps. A head whose
// follower is due already had its time: it is dropped and counted late, and
// what follows plays in step with the sender's clock instead of the whole
// rest of the spurt playing as late as the burst came.
TEST_F(AudioJitterBufferTest, ADrySpurtResumesOnItsOwnTimestamps)
{
    struct Arrival
    {
        int pull;
        uint16_t seq;
        // Added to the stream's timestamp: a sender's silence or a new spurt.
        uint32_t tsShift = 0;
        bool marker = false;
    };
    // `count` pulls of one type; played packets count up from `seq`.
    struct Run
    {
        FrameType type;
        int seq;
        int count = 1;
    };
    struct Case
    {
        const char* name;
        std::vector<Arrival> arrivals;
        std::vector<Run> pulls;
        uint32_t late;
    };
    // Six frames start playout at once (twice the 60 ms target).
    const std::vector<Arrival> kStart = {{0, 100}, {0, 101}, {0, 102}, {0, 103}, {0, 104}, {0, 105}};
    auto with = [&kStart](std::vector<Arrival> more) {
        std::vector<Arrival> all = kStart;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case kCases[] = {
        {"on time, one packet a pull", with({{1, 106}, {2, 107}, {3, 108}}), {{N, 100, 9}, {C, -1}}, 0},
        {"reordered ahead of their time", with({{2, 108}, {2, 106}, {2, 107}}), {{N, 100, 9}}, 0},
        // Dry for four pulls (playout stops after the third), then the late
        // packets come in one burst: 106 to 109 had their time, 110's is now.
        {"a gap of late packets, then a burst",
         with({{10, 106}, {10, 107}, {10, 108}, {10, 109}, {10, 110}, {10, 111}, {10, 112}}),
         {{N, 100, 6}, {C, -1, 3}, {Z, -1}, {N, 110, 3}},
         4},
        // One dry pull; the straggler sent again after its follower played
        // is refused as late too.
        {"one dry pull, then the late packet with its follower", with({{7, 106}, {7, 107}, {8, 108}, {9, 106}}),
         {{N, 100, 6}, {C, -1}, {N, 107, 2}, {C, -1}},
         2},
        {"reordered after a dry pull", with({{7, 108}, {7, 107}, {7, 106}}), {{N, 100, 6}, {C, -1}, {N, 107, 2}}, 1},
        // Nothing stored is due after it: the late packet plays, and the
        // spurt goes on from it.
        {"a late packet alone", with({{7, 106}, {8, 107}}), {{N, 100, 6}, {C, -1}, {N, 106, 2}}, 0},
        // The sender kept silent for ten frames without marking the next
        // spurt: it plays at its own time, not when it came.
        {"a silence without a marker", with({{14, 106, 1600}, {14, 107, 1600}}),
         {{N, 100, 6}, {C, -1, 3}, {Z, -1, 7}, {N, 106, 2}},
         0},
        // A marked spurt restarts playout: it waits for its estimate, 60 ms.
        {"a spurt restart", with({{12, 106, 8000, true}, {12, 107, 8000}, {12, 108, 8000}}),
         {{N, 100, 6}, {C, -1, 3}, {Z, -1, 6}, {N, 106, 3}},
         0},
        // Dry for longer than the window: the time line is given up and the
        // next packet waits for its estimate as a first one does.
        {"dry past the window", with({{40, 106}, {41, 107}, {42, 108}}),
         {{N, 100, 6}, {C, -1, 3}, {Z, -1, 34}, {N, 106, 3}},
         0},
    };
    typedef std::pair<FrameType, int> Out;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Out> want;
        for (const Run& r : c.pulls)
            for (int i = 0; i < r.count; ++i)
                want.emplace_back(r.type, r.type == N ? r.seq + i : -1);
        CAudioJitterBuffer buffer;
        uint32_t now = 100000;
        buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &now);
        std::vector<Out> got;
        for (int k = 0; k < static_cast<int>(want.size()); ++k) {
            now = 100000 + 20 * static_cast<uint32_t>(k);
            for (const Arrival& a : c.arrivals) {
                if (a.pull != k)
                    continue;
                Packet p = G711(a.seq);
                p.ts += a.tsShift;
                p.marker = a.marker;
                const std::vector<BYTE> b = Rtp(p);
                ASSERT_EQ(buffer.InputPacket(b.data(), static_cast<uint32_t>(b.size()), true, true), 0) << a.seq;
            }
            FrameType type = N;
            CTrvAERTPSample* pSample = buffer.GetOutputPacket(type);
            got.emplace_back(type, pSample ? pSample->GetRTPSequence() : -1);
            delete pSample;
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(CAudioJitterBufferTestPeer::GetLatePackets(buffer), c.late);
    }
}

TEST_F(AudioJitterBufferTest, LateAndDuplicatePackets)
{
    Feed(100, 129);
    for (int i = 0; i < 20; ++i)
        Pull();
    ASSERT_EQ(m_buffer.Size(), 10);
    ASSERT_EQ(Input(G711(125)), 0);
    EXPECT_EQ(m_buffer.Size(), 10) << "duplicate";
    ASSERT_EQ(Input(G711(114)), 0);
    EXPECT_EQ(m_buffer.Size(), 10) << "5 behind the last played 119";
    ASSERT_EQ(Input(G711(104)), 0);
    EXPECT_EQ(m_buffer.Size(), 11) << "15 behind";
    EXPECT_EQ(Pull(), std::make_pair(N, 104));
}

TEST_F(AudioJitterBufferTest, SequenceWrapKeepsTheOrder)
{
    // Timestamps rise through the wrap: each key is one above the last.
    for (uint16_t s : {65530, 65531, 65532, 65533, 65534, 0, 1})
        ASSERT_EQ(Input(Packet{s, 500u + 160u * static_cast<uint16_t>(s - 65530)}), 0);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        order.push_back(Pull().second);
    // 65535 arrives after 1, its timestamp older: a key behind 0's.
    ASSERT_EQ(Input(Packet{65535, 500u + 160u * 5}), 0);
    for (int i = 0; i < 3; ++i)
        order.push_back(Pull().second);
    EXPECT_EQ(order, (std::vector<int>{65530, 65531, 65532, 65533, 65534, 65535, 0, 1}));
}

TEST_F(AudioJitterBufferTest, TimestampWrapKeepsTheOrder)
{
    // RTP timestamps start anywhere: this stream's sequence numbers wrap
    // first, then its timestamps pass 2^32 at sequence number 4.
    auto packet = [](uint32_t k) {
        return Packet{static_cast<uint16_t>(65532 + k), 0xFFFFFB00u + 160u * k};
    };
    for (uint32_t k = 0; k < 6; ++k)
        ASSERT_EQ(Input(packet(k)), 0);
    PlayThrough(65532, 65535);
    for (uint32_t k = 6; k < 10; ++k)
        ASSERT_EQ(Input(packet(k)), 0);
    PlayThrough(0, 5);
    EXPECT_EQ(m_buffer.Size(), 0);
}

TEST_F(AudioJitterBufferTest, StreamChangesFlush)
{
    Feed(100, 109);
    Packet other = G711(500);
    other.ssrc = kSsrc + 1;
    ASSERT_EQ(Input(other), 0);
    EXPECT_EQ(m_buffer.Size(), 1);

    Packet opus = G711(501);
    opus.ssrc = other.ssrc;
    opus.pt = TRVAE_AUDIO_PAYLOAD_TYPE_OPUS;
    ASSERT_EQ(Input(opus), 0);
    EXPECT_EQ(m_buffer.Size(), 1);

    Packet red = opus;
    red.seq = 502;
    red.pt = TRVAE_AUDIO_PAYLOAD_TYPE_WEBRTC_RED;
    EXPECT_EQ(Input(red), TRVAE_AJB_ERROR_UNKNOWN_PAYLOAD);
    EXPECT_EQ(m_buffer.Size(), 1);

    // G.722 runs on the 8000 Hz RTP clock with 20 ms frames.
    Packet g722 = opus;
    g722.seq = 503;
    g722.pt = TRVAE_AUDIO_PAYLOAD_TYPE_G722;
    ASSERT_EQ(Input(g722), 0);
    EXPECT_EQ(m_buffer.Size(), 1);
    for (uint16_t s = 504; s < 520; ++s) {
        g722.seq = s;
        g722.ts += 160;
        m_now += 20;
        ASSERT_EQ(Input(g722), 0);
    }
    EXPECT_EQ(m_buffer.Size(), 17);
    EXPECT_EQ(Pull(), std::make_pair(N, 503));
}

TEST_F(AudioJitterBufferTest, FullBufferDropsAFifthAndOne)
{
    Feed(1, 250);
    EXPECT_EQ(m_buffer.Size(), 250);
    ASSERT_EQ(Input(G711(251)), 0);
    EXPECT_EQ(m_buffer.Size(), 200);
    EXPECT_EQ(Pull(), std::make_pair(N, 52));
}

TEST_F(AudioJitterBufferTest, DelayLimitsAreClamped)
{
    EXPECT_EQ(m_buffer.SetDelay(10, 100), 0);
    // Minimum 30: the first packet is due 30 ms after it came.
    ASSERT_EQ(Input(G711(1)), 0);
    m_now += 29;
    EXPECT_EQ(Pull().first, Z);
    m_now += 1;
    EXPECT_EQ(Pull(), std::make_pair(N, 1));
    // Maximum 5000: 250 frames of 20 ms before trimming, not 5.
    Feed(2, 251);
    EXPECT_EQ(m_buffer.Size(), 250);

    EXPECT_EQ(m_buffer.AdjustPlaytime(200), 0);
    EXPECT_EQ(m_buffer.AdjustPlaytime(201), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(m_buffer.AdjustPlaytime(-201), TRVAE_AJB_ERROR_OUT_OF_RANGE);
}

TEST_F(AudioJitterBufferTest, RedundantCopiesFillGapsUntilTheirPrimaryComes)
{
    Packet early = G711(99);
    EXPECT_EQ(Input(early, false), TRVAE_AJB_ERROR_RED_REFUSED) << "no primary yet";
    Feed(100, 103);
    // The copy of 105 comes before 104 and 105 themselves.
    ASSERT_EQ(Input(G711(105), false), 0);
    EXPECT_EQ(m_buffer.Size(), 5);
    ASSERT_EQ(Input(G711(105), false), 0);
    EXPECT_EQ(m_buffer.Size(), 5) << "a copy already stored";
    Packet otherStream = G711(106);
    otherStream.ssrc = 1;
    EXPECT_EQ(Input(otherStream, false), TRVAE_AJB_ERROR_RED_REFUSED);

    ASSERT_EQ(Input(G711(104)), 0);
    PlayThrough(100, 104);
    EXPECT_EQ(Pull(), std::make_pair(N, 105));
    EXPECT_FALSE(m_lastPrimary);

    // A primary replaces its earlier copy.
    ASSERT_EQ(Input(G711(106)), 0);
    ASSERT_EQ(Input(G711(107), false), 0);
    EXPECT_EQ(m_buffer.Size(), 2);
    ASSERT_EQ(Input(G711(107)), 0);
    EXPECT_EQ(m_buffer.Size(), 2);
    PlayThrough(106, 106);
    EXPECT_EQ(Pull(), std::make_pair(N, 107));
    EXPECT_TRUE(m_lastPrimary);
    // A copy not ahead of the last played packet is ignored.
    ASSERT_EQ(Input(G711(108)), 0);
    ASSERT_EQ(Input(G711(107), false), 0);
    EXPECT_EQ(m_buffer.Size(), 1);
}

TEST_F(AudioJitterBufferTest, RecoveryCopiesHoldThePayload)
{
    Feed(100, 102);
    tagTrvAEFecRecoveStruct slots[2] = {};
    EXPECT_EQ(m_buffer.GetPacketDataCopy(101, nullptr, 1), TRVAE_AJB_ERROR_NO_RECOVERY_SLOTS);
    EXPECT_EQ(m_buffer.GetPacketDataCopy(101, slots, 0), TRVAE_AJB_ERROR_NO_RECOVERY_SLOTS);
    ASSERT_EQ(m_buffer.GetPacketDataCopy(102, slots, 2), 0);
    EXPECT_EQ(slots[0].usSequence, 102);
    EXPECT_EQ(slots[0].ulDataLen, 160u);
    ASSERT_NE(slots[0].pData, nullptr);
    EXPECT_EQ(slots[0].pData[0], 0x55);
    EXPECT_EQ(slots[0].bHasRtpHeader, FALSE);
    EXPECT_EQ(slots[1].pData, nullptr) << "103 is not stored";
    EXPECT_EQ(slots[1].ulDataLen, 0u);
    EXPECT_EQ(m_buffer.Size(), 3);
    // The next call on the same slots releases what they held.
    ASSERT_EQ(m_buffer.GetPacketDataCopy(200, slots, 2), 0);
    EXPECT_EQ(slots[0].pData, nullptr);
}

TEST_F(AudioJitterBufferTest, RecoverySlotMadeWithoutInitialiserIsEmpty)
{
    // Storage that held something else before the slot was made in it.
    alignas(tagTrvAEFecRecoveStruct) BYTE storage[sizeof(tagTrvAEFecRecoveStruct)];
    std::memset(storage, 0xA5, sizeof(storage));
    tagTrvAEFecRecoveStruct* pSlot = new (storage) tagTrvAEFecRecoveStruct;
    EXPECT_EQ(pSlot->usSequence, 0);
    EXPECT_EQ(pSlot->bHasRtpHeader, FALSE);
    EXPECT_EQ(pSlot->ulDataLen, 0u);
    ASSERT_EQ(pSlot->pData, nullptr);
    // The copy releases what the slot held: nothing.
    Feed(100, 100);
    ASSERT_EQ(m_buffer.GetPacketDataCopy(100, pSlot, 1), 0);
    EXPECT_EQ(pSlot->ulDataLen, 160u);
    delete[] pSlot->pData;
}

TEST_F(AudioJitterBufferTest, PacketsShorterThanTheirHeaderAreRefusedUnread)
{
    std::vector<BYTE> b = Rtp(G711(100));
    EXPECT_EQ(m_buffer.InputPacket(b.data(), 11, true, true), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    b[0] = 0x8F;  // 15 CSRCs: a 72-byte header in a 40-byte packet
    EXPECT_EQ(m_buffer.InputPacket(b.data(), 40, true, true), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(m_buffer.InputPacket(nullptr, 100, true, true), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(m_buffer.Size(), 0);
    Feed(100, 100);
    EXPECT_EQ(m_buffer.InputPacket(b.data(), 40, true, false), TRVAE_AJB_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(m_buffer.Size(), 1);
}

TEST_F(AudioJitterBufferTest, BufferedTimeAndStatistics)
{
    EXPECT_EQ(m_buffer.GetEstimationDelay(), 30);
    Feed(100, 104);
    // Five frames of 20 ms, the first due 60 ms from now.
    EXPECT_EQ(m_buffer.GetEstimationDelay(), 60 + 100);
    tagTrvAEAJBStatistics stats = {};
    EXPECT_EQ(m_buffer.GetStatistics(stats), 0);
    EXPECT_EQ(stats.receivedNums, 5u);

    TrvTraceDoubleClient trace;
    trace.Clear();
    SetAudioEngineTraceLevel(30);
    for (int i = 0; i < 5; ++i)
        m_buffer.OnTimer(nullptr);
    SetAudioEngineTraceLevel(0);
    EXPECT_TRUE(trace.Contains("[AJB buffer]:CAudioJitterBuffer::OnTimer, BuffIno, ssrc :24301, max:5, min:1"));
}

// A buffer's statistics timer on the timer queue of the thread that made it:
// the toolkit's main thread here, its heartbeat run by hand on the toolkit's
// test clock. Pulls, on the buffer's own clock, do not step it.
TEST(AudioJitterBufferTimer, ReportsEveryFifthSecondOfItsThreadsTimer)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    CCmTestClock::Scope clock(1000000);
    CCmThreadManager* pManager = CCmThreadManager::Instance();
    ASSERT_NE(pManager, nullptr);
    ACmThread* pMain = pManager->GetThread(CCmThreadManager::TT_MAIN);
    ASSERT_NE(pMain, nullptr);
    ASSERT_TRUE(CCmThreadManager::IsEqualCurrentThread(pMain->GetThreadId()));
    SetAudioEngineTraceLevel(30);
    trace.Clear();
    const std::string kReport = "[AJB buffer]:CAudioJitterBuffer::OnTimer, BuffIno, ssrc :24301";
    {
        uint32_t now = 5000;
        CAudioJitterBuffer buffer;
        buffer.SetClock([](void* ctx) { return *static_cast<uint32_t*>(ctx); }, &now);
        uint16_t seq = 100;
        auto play = [&](int ms) {
            for (int t = 0; t < ms; t += 20, now += 20) {
                const std::vector<BYTE> b = Rtp(G711(seq++));
                buffer.InputPacket(b.data(), static_cast<uint32_t>(b.size()), true, true);
                FrameType type;
                delete buffer.GetOutputPacket(type);
            }
        };
        // Ten seconds of playout on the buffer's clock, no tick of the timer's.
        play(10000);
        EXPECT_FALSE(trace.Contains("BuffIno"));
        for (int second = 1; second <= 5; ++second) {
            CCmTestClock::AdvanceMs(999);
            pMain->OnThreadRun();
            play(20);
            CCmTestClock::AdvanceMs(1);
            pMain->OnThreadRun();
            EXPECT_EQ(trace.Contains(kReport), second == 5) << second;
        }
    }
    // Gone with its buffer: later seconds report nothing.
    trace.Clear();
    for (int second = 0; second < 5; ++second) {
        CCmTestClock::AdvanceMs(1000);
        pMain->OnThreadRun();
    }
    EXPECT_FALSE(trace.Contains("BuffIno"));
    SetAudioEngineTraceLevel(0);
}

TEST(AudioJitterBufferTimer, AThreadWithoutATimerQueueGetsNoTimer)
{
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    ASSERT_NE(CCmThreadManager::Instance(), nullptr);
    trace.Clear();
    int32_t size = -1;
    std::thread([&size] {
        CAudioJitterBuffer buffer;
        const std::vector<BYTE> b = Rtp(G711(7));
        buffer.InputPacket(b.data(), static_cast<uint32_t>(b.size()), true, true);
        size = buffer.Size();
    }).join();
    EXPECT_EQ(size, 1);
    EXPECT_TRUE(trace.Contains("CCmTimerWrapperID::Schedule, this thread doesn't suppport TimerQueue!"));
}

TEST_F(AudioJitterBufferTest, FactoriesRefuseNull)
{
    EXPECT_EQ(CreateITrvAdaptiveJitterBuffer(nullptr), TRVAE_AJB_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(DestroyITrvAdaptiveJitterBuffer(nullptr), TRVAE_AJB_ERROR_NULL_ARGUMENT);
    ITrvAdaptiveJitterBuffer* p = nullptr;
    ASSERT_EQ(CreateITrvAdaptiveJitterBuffer(&p), 0);
    EXPECT_EQ(p->Size(), 0);
    EXPECT_EQ(DestroyITrvAdaptiveJitterBuffer(p), 0);
    EXPECT_EQ(m_buffer.InitialJitterBuffer(nullptr, 3), TRVAE_AJB_ERROR_EMPTY_PAYLOAD_TABLE);
    TrvAEPlayloadInfoPara table[1] = {{"PCMU", 0, 8000, 160}};
    EXPECT_EQ(m_buffer.InitialJitterBuffer(table, 0), TRVAE_AJB_ERROR_EMPTY_PAYLOAD_TABLE);
    EXPECT_EQ(m_buffer.InitialJitterBuffer(table, 1), 0);
}

// Each stored packet costs its sample, its copy and its map node, all given
// back when the packet is pulled: a steady stream leaves nothing behind and
// makes no allocation on the pull or per stored packet beyond those.
TEST_F(AudioJitterBufferTest, SteadyInputAndPullLeaveNoAllocationBehind)
{
    if (!TrvAeAllocCount::Available())
        GTEST_SKIP() << "no allocation counter in this build";
    std::vector<BYTE> packet(12 + 160, 0x55);
    uint32_t ts = 1000;
    uint16_t seq = 0;
    auto frame = [&]() {
        WriteRtpHeader(packet.data(), 0, false, seq, ts, kSsrc);
        m_buffer.InputPacket(packet.data(), static_cast<uint32_t>(packet.size()), true, true);
        FrameType type;
        delete m_buffer.GetOutputPacket(type);
        ++seq;
        ts += 160;
        m_now += 20;
    };
    for (int i = 0; i < 500; ++i)
        frame();
    const int size = m_buffer.Size();
    const uint64_t before = TrvAeAllocCount::CountOnThisThread();
    const uint64_t freedBefore = TrvAeAllocCount::FreesOnThisThread();
    const uint64_t kFrames = 2000;
    for (uint64_t i = 0; i < kFrames; ++i)
        frame();
    const uint64_t allocations = TrvAeAllocCount::CountOnThisThread() - before;
    EXPECT_EQ(m_buffer.Size(), size);
    EXPECT_LE(allocations, 3 * kFrames);
    if (TrvAeAllocCount::CountsFrees()) {
        EXPECT_EQ(TrvAeAllocCount::FreesOnThisThread() - freedBefore, allocations);
    }
}
