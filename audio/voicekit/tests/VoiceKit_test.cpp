// The kit on the shipped audio engine without a sound device: codecs under
// the kit's names, channel capacity, RTP in and the mixed PCM pulled out,
// levels and scaling, the delay estimate, packets that are dropped, and the
// PCMU send side through an outside transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/voicekit/GIPSVoiceEngine.h"
#include "audio/voicekit/SpeechLevel.h"
#include "audio/voicekit/tests/PcmuPacket.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// 20 ms of a 1 kHz sine at 8 kHz, amplitude 16000, as one PCMU RTP packet.
std::vector<uint8_t> SinePacket(uint16_t seq, int pt = 0)
{
    // The packet's samples take t from the sequence number, (160 * seq + i) / 8000, so successive
    // packets join without a phase jump. One period is 8 samples, which puts 20 whole periods in a
    // packet.
    return PcmuPacket(seq, pt, 0x42, [](double t) { return 16000 * std::sin(2 * kPi * 1000 * t); });
}

// Power of one frequency in a block (Goertzel), per sample.
double PowerAt(const std::vector<int16_t>& pcm, double hz, double rate)
{
    // The recurrence below runs one filter tuned to hz over the whole block. rate has to be the
    // rate of pcm, or another frequency is measured.
    const double k = 2 * std::cos(2 * kPi * hz / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : pcm) {
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // This is the squared magnitude divided by the length once. For a steady tone it still grows
    // with the block, so only results from blocks of equal length compare.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(pcm.size());
}

// Stands in for the network on the send side. Entry k of channels and entry k of packets belong to
// the same call, and the bytes are copied so that a test can read them after the call has
// returned.
class RecordingTransport : public GIPS_transport
{
public:
    int SendPacket(int channel, const void* data, int len) override
    {
        channels.push_back(channel);
        packets.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
        return len;
    }
    int SendRTCPPacket(int, const void*, int) override { return 0; }
    std::vector<int> channels;
    std::vector<std::vector<uint8_t>> packets;
};

// The kit here has no device, so nothing plays or records by itself: a test moves time on by
// pulling the mix or handing in recorded blocks. Init is done in SetUp, so the tests start at
// creating a channel.
class VoiceKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = GIPSVoiceEngine::CreateWithoutDevice();
        ASSERT_NE(engine, nullptr);
        base = GIPSVEBase::GIPSVE_GetInterface(engine);
        codec = GIPSVECodec::GetInterface(engine);
        hw = GIPSVEHardware::GetInterface(engine);
        volume = GIPSVEVolumeControl::GetInterface(engine);
        net = GIPSVENetwork::GetInterface(engine);
        sync = GIPSVEVideoSync::GetInterface(engine);
        ASSERT_EQ(base->GIPSVE_Init(0, 0, 0, false, 1), 0);
    }
    void TearDown() override
    {
        base->GIPSVE_Terminate();
        // The interfaces of one engine share a reference count, so six releases through base give
        // back the six interfaces SetUp took. Delete with false refuses while one is held; another
        // interface in SetUp needs another release here.
        for (int i = 0; i < 6; ++i)
            base->Release();
        EXPECT_TRUE(GIPSVoiceEngine::Delete(engine, false));
    }
    // Plays the sine on ch for 60 pulls of 10 ms, a packet every second pull;
    // gives the output of the last 20 pulls.
    std::vector<int16_t> PlaySine(int ch, uint16_t firstSeq = 0)
    {
        std::vector<int16_t> out;
        for (int i = 0; i < 60; ++i) {
            // A packet holds 20 ms and a pull takes 10 ms, so feeding on even pulls puts in as
            // much as is taken out. The 60 pulls use 30 sequence numbers, firstSeq to firstSeq +
            // 29.
            if (i % 2 == 0) {
                const std::vector<uint8_t> p = SinePacket(static_cast<uint16_t>(firstSeq + i / 2));
                EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, p.data(), static_cast<int>(p.size())), 0);
            }
            // Room for exactly 10 ms at 16 kHz. A higher rate in the pull below needs a larger
            // block.
            int16_t block[160];
            int n = 0;
            EXPECT_EQ(hw->GIPSVE_NeedMorePlayData(block, 16000, 0, 0, n), 0);
            EXPECT_EQ(n, 160);
            // The first 400 ms are left out, so the start of play does not colour the measurement.
            // What is kept is 20 * 160 = 3200 samples, a whole number of periods at both 1 kHz and
            // 3 kHz, so neither leaks into the other in PowerAt.
            if (i >= 40)
                out.insert(out.end(), block, block + n);
        }
        return out;
    }
    GIPSVoiceEngine* engine = nullptr;
    GIPSVEBase* base = nullptr;
    GIPSVECodec* codec = nullptr;
    GIPSVEHardware* hw = nullptr;
    GIPSVEVolumeControl* volume = nullptr;
    GIPSVENetwork* net = nullptr;
    GIPSVEVideoSync* sync = nullptr;
};

TEST_F(VoiceKit, CodecsCarryTheKitNamesOfTheEngineDecoders)
{
    const int n = codec->GIPSVE_NumOfCodecs();
    ASSERT_GT(n, 0);
    bool pcmu = false, ilbc = false, isac = false;
    for (int i = 0; i < n; ++i) {
        GIPS_CodecInst c{};
        ASSERT_EQ(codec->GIPSVE_GetCodec(i, c), 0);
        // The name, type 0 and 8000 Hz have to meet in one entry. The flags gather over the whole
        // list, so the order of the codecs does not matter.
        pcmu |= std::strcmp(c.plname, "PCMU") == 0 && c.pltype == 0 && c.plfreq == 8000;
        ilbc |= std::strcmp(c.plname, "iLBC") == 0;
        isac |= std::strcmp(c.plname, "ISAC") == 0;
    }
    EXPECT_TRUE(pcmu && ilbc && isac);
    GIPS_CodecInst c{};
    // Valid indexes run from 0 to n - 1, so n is the first one refused.
    EXPECT_EQ(codec->GIPSVE_GetCodec(n, c), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_BAD_ARGUMENT);
}

TEST_F(VoiceKit, ChannelsUpToTheEngineCapacity)
{
    const int max = base->GIPSVE_MaxNumOfChannels();
    ASSERT_EQ(max, 10);
    for (int i = 0; i < max; ++i)
        EXPECT_EQ(base->GIPSVE_CreateChannel(), i);
    EXPECT_EQ(base->GIPSVE_CreateChannel(), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_NO_CHANNEL_LEFT);
    // With the other nine channels still taken, 3 is the one free number, so the next create has
    // to hand it out again.
    EXPECT_EQ(base->GIPSVE_DeleteChannel(3), 0);
    EXPECT_EQ(base->GIPSVE_CreateChannel(), 3);
    EXPECT_EQ(base->GIPSVE_DeleteChannel(42), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_BAD_CHANNEL);
}

TEST_F(VoiceKit, SinePlaysOutWithItsLevelAndScalingSilencesIt)
{
    const int ch = base->GIPSVE_CreateChannel();
    ASSERT_GE(ch, 0);
    ASSERT_EQ(base->GIPSVE_StartPlayout(ch), 0);
    const std::vector<int16_t> out = PlaySine(ch);
    // The tone is there, well above what lies at 3 kHz.
    const double at1k = PowerAt(out, 1000, 16000);
    EXPECT_GT(at1k, 1e6);
    EXPECT_GT(at1k, 100 * PowerAt(out, 3000, 16000));
    unsigned int level = 0;
    ASSERT_EQ(volume->GIPSVE_GetSpeechOutputLevel(ch, level), 0);
    // A sine of amplitude 16000 has an rms of 16000 / sqrt(2), about 11314. In thousands that is
    // 11, which is step 6 in the table of the level test below; one step either way is allowed.
    EXPECT_GE(level, 5u);  // rms about 11300
    EXPECT_LE(level, 7u);
    int delay = -1;
    ASSERT_EQ(sync->GIPSVE_GetDelayEstimate(ch, delay), 0);
    EXPECT_GE(delay, 0);

    ASSERT_EQ(volume->GIPSVE_SetChannelOutputVolumeScaling(ch, 0.0f), 0);
    // The first run used sequence numbers 0 to 29. Starting at 30 carries the same stream on, so
    // the silence comes from the scaling and not from packets that look like repeats.
    const std::vector<int16_t> muted = PlaySine(ch, 30);
    for (int16_t s : muted)
        ASSERT_EQ(s, 0);
    ASSERT_EQ(volume->GIPSVE_GetSpeechOutputLevel(ch, level), 0);
    EXPECT_EQ(level, 0u);
    // Zero was accepted above and a negative factor is not, so zero belongs to the valid range.
    EXPECT_EQ(volume->GIPSVE_SetChannelOutputVolumeScaling(ch, -1.0f), -1);
}

TEST_F(VoiceKit, DelayEstimateIsTheBufferedTime)
{
    const int ch = base->GIPSVE_CreateChannel();
    ASSERT_EQ(base->GIPSVE_StartPlayout(ch), 0);
    int before = -1;
    ASSERT_EQ(sync->GIPSVE_GetDelayEstimate(ch, before), 0);
    // 25 packets are 500 ms of sound, and nothing is pulled meanwhile, so the estimate can only
    // rise. The estimate of the empty channel is not assumed to be zero.
    for (uint16_t s = 0; s < 25; ++s) {
        const std::vector<uint8_t> p = SinePacket(s);
        ASSERT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, p.data(), static_cast<int>(p.size())), 0);
    }
    int after = -1;
    ASSERT_EQ(sync->GIPSVE_GetDelayEstimate(ch, after), 0);
    EXPECT_GT(after, before);
    // A stopped channel holds nothing that plays.
    ASSERT_EQ(base->GIPSVE_StopPlayout(ch), 0);
    ASSERT_EQ(sync->GIPSVE_GetDelayEstimate(ch, after), 0);
    EXPECT_EQ(after, 0);
}

TEST_F(VoiceKit, DamagedPacketsAndUnknownPayloadTypesAreDropped)
{
    const int ch = base->GIPSVE_CreateChannel();
    ASSERT_EQ(base->GIPSVE_StartPlayout(ch), 0);
    const std::vector<uint8_t> good = SinePacket(1);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    };
    // The four entries that start as plain copies of good are damaged by index below, so a case
    // added before them shifts those indexes.
    std::vector<Case> cases = {
        {"short of a header", std::vector<uint8_t>(good.begin(), good.begin() + 11), VE_BAD_RTP_PACKET},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), VE_BAD_RTP_PACKET},
        {"version 1", good, VE_BAD_RTP_PACKET},
        {"15 sources past the end", good, VE_BAD_RTP_PACKET},
        {"extension past the end", good, VE_BAD_RTP_PACKET},
        {"padding longer than the payload", good, VE_BAD_RTP_PACKET},
        {"dynamic type 96", SinePacket(1, 96), VE_UNKNOWN_PAYLOAD},
        {"type 34 (H.263)", SinePacket(1, 34), VE_UNKNOWN_PAYLOAD},
    };
    // The top two bits of the first byte are the RTP version: 0x40 makes it 1 where 2 is required.
    cases[2].bytes[0] = 0x40;
    // Version 2 with a source count of 15 asks for 12 + 15 * 4 = 72 bytes of header, and the
    // packet is cut to 60.
    cases[3].bytes[0] = 0x8F;
    cases[3].bytes.resize(60);
    // 0x90 sets the extension bit, so bytes 12 to 15 become the extension's header. Its length in
    // 32-bit words sits in bytes 14 and 15; 0xFF in the high byte claims at least 65280 words.
    cases[4].bytes[0] = 0x90;
    cases[4].bytes[14] = 0xFF;
    // 0xA0 sets the padding bit, and the last byte then counts the padding: 200 bytes against a
    // payload of 160.
    cases[5].bytes[0] = 0xA0;
    cases[5].bytes.back() = 200;
    for (const Case& c : cases) {
        EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, c.bytes.data(), static_cast<int>(c.bytes.size())), -1) << c.what;
        EXPECT_EQ(base->GIPSVE_LastError(), c.error) << c.what;
    }
    EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, nullptr, 20), -1);
    EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, good.data(), 0), -1);
    // ch + 1 was never created. The packet is good and 172 is its full length, 12 + 160, so the
    // channel is the one thing to refuse.
    EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch + 1, good.data(), 172), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_BAD_CHANNEL);
    // Nothing of it reached the jitter buffer; a good packet still does.
    int delay = -1;
    ASSERT_EQ(sync->GIPSVE_GetDelayEstimate(ch, delay), 0);
    const int empty = delay;
    EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, good.data(), static_cast<int>(good.size())), 0);
    ASSERT_EQ(sync->GIPSVE_GetDelayEstimate(ch, delay), 0);
    EXPECT_GE(delay, empty);
}

TEST_F(VoiceKit, EveryPayloadTypeTheEngineListsIsTakenAndNoOther)
{
    const int ch = base->GIPSVE_CreateChannel();
    ASSERT_EQ(base->GIPSVE_StartPlayout(ch), 0);
    // The payload type is a 7-bit field, which gives 128 values.
    std::vector<bool> listed(128, false);
    for (int i = 0; i < codec->GIPSVE_NumOfCodecs(); ++i) {
        GIPS_CodecInst c{};
        ASSERT_EQ(codec->GIPSVE_GetCodec(i, c), 0);
        ASSERT_TRUE(c.pltype >= 0 && c.pltype < 128);
        listed[static_cast<size_t>(c.pltype)] = true;
    }
    // Twice: the answer stays the same once the kit has looked.
    for (int round = 0; round < 2; ++round) {
        for (int pt = 0; pt < 128; ++pt) {
            const std::vector<uint8_t> p = SinePacket(static_cast<uint16_t>(pt + 1), pt);
            const int rv = net->GIPSVE_ReceivedRTPPacket(ch, p.data(), static_cast<int>(p.size()));
            // Each packet carries PCMU bytes whatever its type says, so a listed codec may turn it
            // down for another reason. Only a refusal as an unknown type counts, and the last
            // error is read only after a failure, since a success need not reset it.
            const bool refused = rv == -1 && base->GIPSVE_LastError() == VE_UNKNOWN_PAYLOAD;
            EXPECT_EQ(refused, !listed[static_cast<size_t>(pt)]) << "payload type " << pt;
        }
    }
}

// The level's energy summed in integers is the sum the double arithmetic
// gave, frame for frame: every step, full scale of either sign, noise and
// odd lengths.
TEST(VoiceKitLevel, IntegerSumsGiveTheLevelsOfTheDoubleSums)
{
    const auto doubleLevel = [](const std::vector<int16_t>& pcm) {
        // Indexed by the rms in whole thousands. Full scale, 32768, gives 32, the last of the 33
        // entries.
        static const unsigned char kSteps[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                                                 7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        if (pcm.empty())
            return 0u;
        double sum = 0;
        for (int16_t x : pcm)
            sum += static_cast<double>(x) * x;
        const int rms = static_cast<int>(std::sqrt(sum / static_cast<double>(pcm.size())));
        return static_cast<unsigned int>(kSteps[std::min(rms / 1000, 32)]);
    };
    // A fixed seed makes the noise the same on every run, so a failure can be repeated. The upper
    // 16 bits are used because the low bits of such a generator repeat after few steps.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    size_t checked = 0;
    for (size_t n : {0, 1, 2, 3, 80, 159, 160, 320, 479, 480, 960}) {
        std::vector<std::vector<int16_t>> frames;
        // Each such sample squared is 2^30, so four of them already pass 32 bits; the long frames
        // show that the integer sum is wide enough.
        frames.push_back(std::vector<int16_t>(n, -32768));
        frames.push_back(std::vector<int16_t>(n, 32767));
        // The sweep goes a little past full scale, and the noise adds -100 to 100, so the clamp
        // keeps the cast to 16 bits from wrapping.
        for (int amplitude = 0; amplitude <= 33000; amplitude += 250) {
            std::vector<int16_t> f(n);
            for (size_t i = 0; i < n; ++i)
                f[i] = static_cast<int16_t>(std::clamp<int>(
                    static_cast<int>(amplitude * std::sin(0.37 * static_cast<double>(i))) +
                        static_cast<int>(next() % 201) - 100,
                    -32768, 32767));
            frames.push_back(f);
        }
        for (const std::vector<int16_t>& f : frames) {
            ASSERT_EQ(VoiceKitLevelOf(f.data(), f.size()), doubleLevel(f)) << n;
            ++checked;
        }
    }
    // 133 amplitudes and two full-scale frames at 11 lengths make 1485 checks, so this fails if
    // the loops are cut down by much.
    EXPECT_GT(checked, 1000u);
}

TEST_F(VoiceKit, SendSideEncodesPcmuForTheTransport)
{
    const int ch = base->GIPSVE_CreateChannel();
    EXPECT_EQ(base->GIPSVE_StartSend(ch), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_NO_TRANSPORT);
    RecordingTransport transport;
    ASSERT_EQ(net->GIPSVE_SetExternalTransport(ch, true, &transport), 0);
    GIPS_CodecInst c{};
    for (int i = 0; i < codec->GIPSVE_NumOfCodecs(); ++i) {
        ASSERT_EQ(codec->GIPSVE_GetCodec(i, c), 0);
        // The engine lists iLBC among its codecs, yet it cannot be set for sending: being listed
        // does not make a codec one that can be sent.
        if (std::strcmp(c.plname, "iLBC") == 0) {
            EXPECT_EQ(codec->GIPSVE_SetSendCodec(ch, c), -1);
            EXPECT_EQ(base->GIPSVE_LastError(), VE_NOT_SUPPORTED);
        }
    }
    // 160 samples a packet at 8 kHz are 20 ms, so two recorded blocks of 10 ms fill one packet.
    c = GIPS_CodecInst{0, "PCMU", 8000, 160, 1, 64000};
    ASSERT_EQ(codec->GIPSVE_SetSendCodec(ch, c), 0);
    ASSERT_EQ(base->GIPSVE_StartSend(ch), 0);

    // 40 ms at 16 kHz in 10 ms blocks: a ramp, so decimation shows.
    std::vector<int16_t> in(640);
    // The ramp runs from -12000 to 40 * 639 - 12000 = 13560, inside 16 bits.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int16_t>(40 * static_cast<int>(i) - 12000);
    int zero = -1;
    for (int b = 0; b < 4; ++b)
        ASSERT_EQ(hw->GIPSVE_RecordedDataIsAvailable(in.data() + 160 * b, 16000, 0, 0, zero), 0);
    EXPECT_EQ(zero, 0);
    ASSERT_EQ(transport.packets.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<uint8_t>& p = transport.packets[k];
        ASSERT_EQ(p.size(), 172u);
        EXPECT_EQ(transport.channels[k], ch);
        // 0x80 is version 2 with no padding, extension or sources; the zero after it is payload
        // type 0 with the marker bit clear.
        EXPECT_EQ(p[0], 0x80);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ((p[2] << 8) | p[3], static_cast<int>(k));
        // Bytes 6 and 7 are the low half of the 32-bit timestamp, which advances by samples at 8
        // kHz and not by those at 16 kHz that came in.
        EXPECT_EQ((p[6] << 8) | p[7], static_cast<int>(160 * k));
        for (int i = 0; i < 160; ++i) {
            // Each sent sample is the mean of two recorded ones. For packet 1, sample 0, j is 320:
            // the inputs 800 and 840 give 820, with 820 / 16 + 8 = 59 allowed, as the steps of
            // mu-law widen with the level.
            const int j = static_cast<int>(320 * k) + 2 * i;
            const int expected = (in[static_cast<size_t>(j)] + in[static_cast<size_t>(j + 1)]) / 2;
            ASSERT_NEAR(ulaw2linear(p[12 + static_cast<size_t>(i)]), expected, std::abs(expected) / 16 + 8) << i;
        }
    }
    unsigned int level = 0;
    ASSERT_EQ(volume->GIPSVE_GetSpeechInputLevel(level), 0);
    EXPECT_GT(level, 0u);

    // Muted input sends silence; a stopped channel sends nothing.
    ASSERT_EQ(volume->GIPSVE_SetInputMute(ch, true), 0);
    // 20 ms of muted input still make one packet, the third, so muting does not interrupt the
    // stream.
    for (int b = 0; b < 2; ++b)
        ASSERT_EQ(hw->GIPSVE_RecordedDataIsAvailable(in.data() + 160 * b, 16000, 0, 0, zero), 0);
    ASSERT_EQ(transport.packets.size(), 3u);
    for (size_t i = 12; i < 172; ++i)
        ASSERT_EQ(ulaw2linear(transport.packets[2][i]), 0);
    ASSERT_EQ(base->GIPSVE_StopSend(ch), 0);
    for (int b = 0; b < 2; ++b)
        ASSERT_EQ(hw->GIPSVE_RecordedDataIsAvailable(in.data(), 16000, 0, 0, zero), 0);
    EXPECT_EQ(transport.packets.size(), 3u);
    // The rate is checked even though sending has stopped: 16000 was accepted just above in the
    // same state.
    EXPECT_EQ(hw->GIPSVE_RecordedDataIsAvailable(in.data(), 11025, 0, 0, zero), -1);
}

TEST(VoiceKitEngine, DeleteWaitsForTheInterfacesUnlessTold)
{
    GIPSVoiceEngine* engine = GIPSVoiceEngine::CreateWithoutDevice();
    GIPSVEBase* base = GIPSVEBase::GIPSVE_GetInterface(engine);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GIPSVE_CreateChannel(), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_NOT_INITED);
    ASSERT_EQ(base->GIPSVE_Init(0, 0, 0, false, 1), 0);
    // The no-device engine has no device to set.
    GIPSVEHardware* hw = GIPSVEHardware::GetInterface(engine);
    EXPECT_EQ(hw->GIPSVE_SetSoundDevices(nullptr, nullptr), 0);
    EXPECT_EQ(hw->GIPSVE_SetSoundDevices(nullptr, "default"), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_ENGINE_ERROR);
    EXPECT_EQ(hw->GIPSVE_SetSoundCardObject(nullptr), -1);
    // Two interfaces are still held, so Delete refuses and leaves the pointer as it was, and the
    // kit stays usable for the releases below.
    EXPECT_FALSE(GIPSVoiceEngine::Delete(engine, false));
    EXPECT_NE(engine, nullptr);
    // Release returns how many references the engine has left, over both interfaces and not for
    // this one alone.
    EXPECT_EQ(hw->Release(), 1);
    EXPECT_EQ(base->Release(), 0);
    EXPECT_TRUE(GIPSVoiceEngine::Delete(engine, false));
    // Delete takes the pointer by reference and clears it once the engine is gone.
    EXPECT_EQ(engine, nullptr);
}

} // namespace
