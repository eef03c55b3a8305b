// The converter's engine channel: slots made at Open and started with their
// first packet, restarts, stops, the idle sweep and the hook, against an
// engine double; then the real no-device engine playing G.711 packets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/codecs/TrvAECodecTrace.h"
#include "audio/convert/AEChannel.h"
#include "audio/convert/RtpPacket.h"
#include "audio/convert/tests/EngineDouble.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestAtScopeEnd.h"

namespace {


ChannelEngineDouble* g_double = nullptr;
int g_doubleFailCreate = -1;
bool g_doubleMissing = false;

int MakeDouble(ITrvAudioEngine** engine)
{
    if (g_doubleMissing)
        return TRVAE_ERROR_MISSING;
    g_double = new ChannelEngineDouble;
    g_double->failCreateAt = g_doubleFailCreate;
    *engine = g_double;
    return 0;
}

int FreeDouble(ITrvAudioEngine* engine)
{
    delete engine;
    g_double = nullptr;
    return 0;
}

const AEChannelEngineMaker kDouble = {MakeDouble, FreeDouble};

struct DoubleSetup
{
    DoubleSetup(int failCreate, bool missing)
    {
        g_doubleFailCreate = failCreate;
        g_doubleMissing = missing;
    }
    ~DoubleSetup()
    {
        g_doubleFailCreate = -1;
        g_doubleMissing = false;
    }
};

} // namespace

// A channel whose making runs out of memory throws and leaves no engine
// behind, at every allocation of the making.
TEST(AEChannel, AMakingWithoutMemoryLeavesNoEngine)
{
    ASSERT_EQ(g_double, nullptr);
    CmFailingSweep sweep;
    for (int64_t k = 0; k < 1000 && !sweep.bComplete; ++k) {
        SCOPED_TRACE(k);
        std::unique_ptr<CAudioAEChannel> channel;
        sweep.Run(true, k, [&channel] { channel.reset(new CAudioAEChannel(nullptr, kDouble)); });
        EXPECT_EQ(sweep.bThrown, channel == nullptr);
        EXPECT_EQ(g_double == nullptr, channel == nullptr);
        channel.reset();
    }
    EXPECT_TRUE(sweep.bComplete);
    EXPECT_GT(sweep.nFailures, 0);
}

TEST(AEChannel, OpenMakesSevenSlotsStartedOnlyByTheirFirstPacket)
{
    CAudioAEChannel channel(nullptr, kDouble);
    ASSERT_NE(g_double, nullptr);
    ASSERT_TRUE(channel.Open());
    EXPECT_TRUE(channel.IsStarted());
    EXPECT_EQ(channel.GetSlotCount(), 7);
    EXPECT_EQ(g_double->creates, 7);
    EXPECT_EQ(g_double->Count("Start"), 0);
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_FALSE(channel.IsSlotStarted(slot));

    const BYTE packet[20] = {0x80};
    channel.OnRecvData(packet, sizeof(packet), 3);
    channel.OnRecvData(packet, sizeof(packet), 3);
    EXPECT_EQ(g_double->Count("Start"), 1);
    EXPECT_EQ(g_double->Count("Start 23"), 1);
    EXPECT_EQ(g_double->Count("Received 23"), 2);
    EXPECT_TRUE(channel.IsSlotStarted(3));
    channel.OnRecvData(packet, sizeof(packet), 7); // no such slot
    EXPECT_EQ(g_double->received, 2);

    // A restart stops and starts the slot.
    g_double->calls.clear();
    channel.ResetOneChannel(3);
    EXPECT_EQ(g_double->calls, (std::vector<std::string>{"Stop 23", "Start 23"}));

    // Stopped: packets are dropped until playback starts again.
    channel.StopPlayBack();
    EXPECT_FALSE(channel.IsSlotStarted(3));
    channel.OnRecvData(packet, sizeof(packet), 2);
    EXPECT_EQ(g_double->received, 2);
    EXPECT_TRUE(channel.IsTerminated());
    channel.StartPlayBack();
    channel.OnRecvData(packet, sizeof(packet), 2);
    EXPECT_TRUE(channel.IsSlotStarted(2));
    EXPECT_EQ(g_double->received, 3);

    // The delay query answers false always, and asks nothing for slot 9.
    DWORD delay = 99;
    g_double->calls.clear();
    EXPECT_FALSE(channel.GetPlaybackDelay(9, delay));
    EXPECT_EQ(delay, 0u);
    EXPECT_TRUE(g_double->calls.empty());
    EXPECT_FALSE(channel.GetPlaybackDelay(2, delay));
    EXPECT_EQ(delay, 40u);

    int out = 0;
    unsigned char block[960];
    EXPECT_TRUE(channel.GetPlayBackRawData(block, sizeof(block), out));
    EXPECT_EQ(out, 960);
}

// A record of one packet hands the channel an empty second block: the slot
// is started and kept awake, but the engine, which refuses an empty block
// with an error line, is given nothing; nor a length without its bytes.
TEST(AEChannel, EmptyBlocksNeverReachTheEngine)
{
    CAudioAEChannel channel(nullptr, kDouble);
    ASSERT_TRUE(channel.Open());
    const BYTE packet[20] = {0x80};
    channel.OnRecvDataAt(packet, 0, 4, 100);
    channel.OnRecvDataAt(nullptr, 20, 4, 100);
    channel.OnRecvData(packet, 0, 4);
    channel.OnRecvData(nullptr, 20, 4);
    EXPECT_EQ(g_double->received, 0);
    EXPECT_TRUE(channel.IsSlotStarted(4));
    channel.OnRecvDataAt(packet, sizeof(packet), 4, 120);
    EXPECT_EQ(g_double->received, 1);
}

TEST(AEChannel, IdleSweepStopsASlotAfterMoreThanThreeSweeps)
{
    CAudioAEChannel channel(nullptr, kDouble);
    ASSERT_TRUE(channel.Open());
    const BYTE packet[12] = {0x80};
    channel.OnRecvData(packet, sizeof(packet), 1);
    for (int i = 0; i < 3; ++i)
        channel.ResetPlaybackChannel();
    EXPECT_TRUE(channel.IsSlotStarted(1));
    channel.OnRecvData(packet, sizeof(packet), 1); // clears the count
    for (int i = 0; i < 3; ++i)
        channel.ResetPlaybackChannel();
    EXPECT_TRUE(channel.IsSlotStarted(1));
    channel.ResetPlaybackChannel();
    EXPECT_FALSE(channel.IsSlotStarted(1));
    channel.OnRecvData(packet, sizeof(packet), 1);
    EXPECT_TRUE(channel.IsSlotStarted(1));
}

TEST(AEChannel, HookAndTeardown)
{
    {
        CAudioAEChannel channel(nullptr, kDouble);
        EXPECT_TRUE(channel.EnableExternalProcess(false)); // already off
        EXPECT_EQ(g_double->Count("Hook"), 0);
        EXPECT_EQ(channel.StartRecording(5), 0);
        EXPECT_EQ(g_double->Count("Hook 1"), 1);
        EXPECT_TRUE(channel.EnableExternalProcess(true));
        EXPECT_EQ(g_double->Count("Hook"), 1);
        ASSERT_TRUE(channel.Open());
        EXPECT_EQ(channel.SendPacket(0, "x", 1), 0);
        channel.Close();
        // Every slot stopped and deleted, hook off.
        EXPECT_EQ(g_double->Count("Delete"), 7);
        EXPECT_EQ(g_double->Count("Hook 0"), 1);
        EXPECT_FALSE(channel.IsOpened());
    }
    EXPECT_EQ(g_double, nullptr); // the engine was freed
}

TEST(AEChannel, OpenFailsWithoutEngineOrFirstSlot)
{
    {
        DoubleSetup setup(-1, true);
        CAudioAEChannel channel(nullptr, kDouble);
        EXPECT_FALSE(channel.Open());
        const BYTE packet[12] = {0x80};
        channel.OnRecvData(packet, sizeof(packet), 0); // a traced no-op
        int out = -1;
        unsigned char block[960];
        EXPECT_FALSE(channel.GetPlayBackRawData(block, sizeof(block), out));
    }
    {
        DoubleSetup setup(0, false);
        CAudioAEChannel channel(nullptr, kDouble);
        EXPECT_FALSE(channel.Open());
    }
    {
        // A later slot that cannot be made keeps id -1 and still counts.
        DoubleSetup setup(4, false);
        CAudioAEChannel channel(nullptr, kDouble);
        EXPECT_TRUE(channel.Open());
        EXPECT_EQ(channel.GetSlotCount(), 7);
        EXPECT_EQ(channel.GetSlotChannelId(4), -1);
        EXPECT_EQ(channel.GetSlotChannelId(5), 24);
    }
}

TEST(AEChannel, OpusPairMadeOnceAndFreed)
{
    CAudioAEChannel channel(nullptr, kDouble);
    channel.InitISAC();
    ASSERT_TRUE(channel.HasOpusPair());
    channel.InitISAC(); // makes nothing more (the leak checker would see it)
    // 1280 bytes is not a whole 10 ms block at 48 kHz, so the encoder takes
    // nothing; the helpers report that as a length of 0.
    std::vector<short> pcm(640, 100), packet(640), decoded(640);
    EXPECT_GE(channel.ConvertPCM(pcm.data(), packet.data()), 0);
    EXPECT_GE(channel.ConvertCompress(packet.data(), 0, decoded.data()), 0);
    channel.UnInitISAC();
    EXPECT_FALSE(channel.HasOpusPair());
    EXPECT_EQ(channel.ConvertPCM(pcm.data(), packet.data()), 0);
}

// A making of the pair that finds no memory for one of its allocations keeps
// what it made: a decoder made without its encoder is kept by the next
// making, not made again over it (the leak checker would see that).
TEST(AEChannel, OpusPairMadeAgainAfterAFailureKeepsWhatItHas)
{
    // Error lines only: the recording trace library's storage would fail
    // in the codecs' place.
    CTrvAECodecTrace* trace = CTrvAECodecTrace::instance();
    const int level = trace->GetTraceLevel();
    trace->SetTraceLevel(TRVAE_CODEC_TRACE_ERROR);
    TestAtScopeEnd restore([&] { trace->SetTraceLevel(level); });
    int failures = 0;
    bool complete = false;
    for (int64_t k = 0; k < 200 && !complete; ++k) {
        SCOPED_TRACE(k);
        CAudioAEChannel channel(nullptr, kDouble);
        bool thrown = false;
        CmFailOneAllocationAfter(k);
        try {
            channel.InitISAC();
        } catch (...) {
            thrown = true;
        }
        complete = !CmAllocationFailed();
        CmFailAllocationsAfter(-1);
        EXPECT_FALSE(thrown);
        failures += complete ? 0 : 1;
        channel.InitISAC();
        EXPECT_TRUE(channel.HasOpusPair());
        channel.UnInitISAC();
        EXPECT_FALSE(channel.HasOpusPair());
    }
    EXPECT_TRUE(complete);
    EXPECT_GT(failures, 1);
}

TEST(AEChannel, NoDeviceEnginePlaysMuLawPacketsIntoTheMixedPull)
{
    CAudioAEChannel channel(nullptr);
    ASSERT_TRUE(channel.Open());
    channel.StartPlayBack();
    // 1 s of a 1 kHz tone as 20 ms mu-law packets on slot 0.
    std::vector<unsigned char> pcm;
    double energy = 0;
    int blocks = 0;
    for (int n = 0; n < 50; ++n) {
        CRTPPacket packet(12 + 160);
        packet.set_payload_type(0);
        packet.set_sequence_number(static_cast<_uint16_t>(100 + n));
        packet.set_timestamp(static_cast<_uint32_t>(500 + 160 * n));
        packet.set_sync_source(222222);
        for (int i = 0; i < 160; ++i)
            packet.get_payload_ptr()[i] =
                linear2ulaw(static_cast<int>(8000 * std::sin(2 * M_PI * 1000 * (160 * n + i) / 8000.0)));
        packet.set_payload_size(160);
        channel.OnRecvData(packet.get_buffer(), static_cast<DWORD>(packet.get_packet_size()), 0);
        for (int pull = 0; pull < 2; ++pull) {
            unsigned char block[960];
            int out = 0;
            channel.GetPlayBackRawData(block, sizeof(block), out);
            ASSERT_LE(out, 960);
            const short* s = reinterpret_cast<const short*>(block);
            for (int i = 0; i < out / 2; ++i)
                energy += static_cast<double>(s[i]) * s[i];
            blocks += out == 960;
        }
    }
    EXPECT_EQ(blocks, 100);
    EXPECT_GT(energy, 1e9); // the tone came through
}

namespace {

// One mu-law packet of 20 ms of a tone, the n-th of its stream.
CRTPPacket ToneAt(int n, double hz, _uint32_t ssrc)
{
    CRTPPacket packet(12 + 160);
    packet.set_payload_type(0);
    packet.set_sequence_number(static_cast<_uint16_t>(100 + n));
    packet.set_timestamp(static_cast<_uint32_t>(500 + 160 * n));
    packet.set_sync_source(ssrc);
    for (int i = 0; i < 160; ++i)
        packet.get_payload_ptr()[i] =
            linear2ulaw(static_cast<int>(6000 * std::sin(2 * M_PI * hz * (160 * n + i) / 8000.0)));
    packet.set_payload_size(160);
    return packet;
}

// 48 kHz output of a channel that pulls 500 ms, adds slots up to `slots`,
// then plays a second of a tone on each of `played` (tone k at 600 + 800 k
// Hz), the packets arriving at 700 ms and on at their pace.
std::vector<short> PlayOnSlots(int slots, const std::vector<int>& played, int* engines = nullptr)
{
    CAudioAEChannel channel(nullptr);
    EXPECT_TRUE(channel.Open());
    channel.StartPlayBack();
    std::vector<short> out;
    auto pull = [&] {
        unsigned char block[960];
        int got = 0;
        EXPECT_TRUE(channel.GetPlayBackRawData(block, sizeof(block), got));
        EXPECT_EQ(got, 960);
        const short* s = reinterpret_cast<const short*>(block);
        out.insert(out.end(), s, s + got / 2);
    };
    for (int i = 0; i < 50; ++i)
        pull();
    while (channel.GetSlotCount() < slots)
        EXPECT_GE(channel.AddSlot(), 0);
    if (engines)
        *engines = channel.GetEngineCount();
    for (int n = 0; n < 50; ++n) {
        for (size_t k = 0; k < played.size(); ++k) {
            CRTPPacket p = ToneAt(n, 600 + 800 * static_cast<double>(k), 3000 + static_cast<_uint32_t>(k));
            channel.OnRecvDataAt(p.get_buffer(), static_cast<DWORD>(p.get_packet_size()),
                                 static_cast<BYTE>(played[k]), static_cast<DWORD>(700 + 20 * n));
        }
        pull();
        pull();
    }
    for (int i = 0; i < 30; ++i)
        pull();
    return out;
}

// The first sample (48 kHz) louder than a tenth of the tone.
size_t Onset(const std::vector<short>& pcm)
{
    for (size_t i = 0; i < pcm.size(); ++i)
        if (std::abs(pcm[i]) > 600)
            return i;
    return pcm.size();
}

double ToneLevel(const std::vector<short>& pcm, size_t from, size_t count, double hz)
{
    const double w = 2 * M_PI * hz / 48000.0;
    double re = 0, im = 0;
    for (size_t i = from; i < from + count && i < pcm.size(); ++i) {
        re += pcm[i] * std::cos(w * static_cast<double>(i));
        im += pcm[i] * std::sin(w * static_cast<double>(i));
    }
    return 2 * std::sqrt(re * re + im * im) / static_cast<double>(count);
}

}  // namespace

TEST(AEChannel, SlotsBeyondTheFirstEngineGoToAnotherOnTheSameClock)
{
    // The first engine holds ten slots; the eleventh is made on a second
    // engine, half a second into the pulls.
    int engines = 0;
    const std::vector<short> first = PlayOnSlots(11, {0});
    const std::vector<short> later = PlayOnSlots(11, {10}, &engines);
    EXPECT_EQ(engines, 2);
    // A packet arriving at 700 ms sounds at the same place on either engine.
    const size_t at = Onset(first);
    ASSERT_LT(at, first.size());
    EXPECT_NEAR(static_cast<double>(Onset(later)), static_cast<double>(at), 48.0);
    EXPECT_NEAR(static_cast<double>(at), 700 * 48.0, 100 * 48.0);
    // Both engines' slots are mixed into the one output.
    const std::vector<short> both = PlayOnSlots(11, {9, 10});
    EXPECT_GT(ToneLevel(both, at + 4800, 24000, 600), 3000);
    EXPECT_GT(ToneLevel(both, at + 4800, 24000, 1400), 3000);
    EXPECT_NEAR(ToneLevel(later, at + 4800, 24000, 600), ToneLevel(first, at + 4800, 24000, 600), 300);
}

TEST(AEChannel, AddSlotStopsAtTheMixersLimit)
{
    CAudioAEChannel channel(nullptr, kDouble);
    EXPECT_EQ(channel.AddSlot(), -1);  // not open
    ASSERT_TRUE(channel.Open());
    int last = -1;
    while (channel.GetSlotCount() < AE_CHANNEL_MAX_SLOTS)
        last = channel.AddSlot();
    EXPECT_EQ(last, AE_CHANNEL_MAX_SLOTS - 1);
    EXPECT_EQ(channel.AddSlot(), -1);
    // A packet on the last slot reaches its engine channel.
    const BYTE packet[12] = {0x80};
    channel.OnRecvData(packet, sizeof(packet), static_cast<BYTE>(last));
    EXPECT_EQ(g_double->Count("Received " + std::to_string(channel.GetSlotChannelId(last))), 1);
}
