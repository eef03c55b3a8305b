// The kit on the system's sound devices: ALSA's "default" is the file plugin
// over "null" in the test's private home, so what the kit plays lands in a
// file that the test reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "platform/voicekit/GIPSVoiceEngine.h"

namespace {

std::vector<uint8_t> TonePacket(uint16_t seq)
{
    std::vector<uint8_t> p(12 + 160);
    p[0] = 0x80;
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    const uint32_t ts = 160u * seq;
    for (int i = 0; i < 4; ++i)
        p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
    p[11] = 0x17;
    for (int i = 0; i < 160; ++i)
        p[12 + i] = linear2ulaw(static_cast<int>(16000 * std::sin(2 * M_PI * 1000 * (160.0 * seq + i) / 8000)));
    return p;
}

// Power at one frequency summed over 10 ms pieces (Goertzel).
double PowerAt(const std::vector<int16_t>& pcm, const std::vector<size_t>& pieces, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / 48000);
    double power = 0;
    for (size_t from : pieces) {
        double s1 = 0, s2 = 0;
        for (size_t k = from; k < from + 480; ++k) {
            const double s0 = pcm[k] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        power += s1 * s1 + s2 * s2 - c * s1 * s2;
    }
    return power;
}

} // namespace

TEST(VoiceKitDevice, PcmuToneReachesTheAlsaOutput)
{
    std::remove(trvae_test::PlayFile().c_str());
    GIPSVoiceEngine* engine = GIPSVoiceEngine::Create();
    ASSERT_NE(engine, nullptr);
    GIPSVEBase* base = GIPSVEBase::GIPSVE_GetInterface(engine);
    GIPSVEHardware* hw = GIPSVEHardware::GetInterface(engine);
    GIPSVENetwork* net = GIPSVENetwork::GetInterface(engine);
    ASSERT_EQ(base->GIPSVE_Init(0, 0, 0, false, 1), 0);
    EXPECT_EQ(hw->GIPSVE_SetSoundDevices(nullptr, "default"), 0);
    const int ch = base->GIPSVE_CreateChannel();
    ASSERT_GE(ch, 0);
    ASSERT_EQ(base->GIPSVE_StartPlayout(ch), 0);
    for (uint16_t s = 0; s < 50; ++s) {
        const std::vector<uint8_t> p = TonePacket(s);
        EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, p.data(), static_cast<int>(p.size())), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(base->GIPSVE_Terminate(), 0);
    hw->Release();
    net->Release();
    base->Release();
    EXPECT_TRUE(GIPSVoiceEngine::Delete(engine));

    const std::string bytes = trvae_test::ReadFile(trvae_test::PlayFile());
    std::vector<int16_t> played(bytes.size() / 2);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    // The engine's thread over "null" is not held to real time and writes
    // silence between packets as they come: the tone is in the 10 ms pieces
    // (48 kHz) that carry sound, and 1 kHz is what they carry.
    std::vector<size_t> loud;
    for (size_t i = 0; i + 480 <= played.size(); i += 480) {
        double sum = 0;
        for (size_t k = i; k < i + 480; ++k)
            sum += static_cast<double>(played[k]) * played[k];
        if (std::sqrt(sum / 480) >= 3000)
            loud.push_back(i);
    }
    EXPECT_GE(loud.size(), 30u) << "close to a second of tone";
    const double tone = PowerAt(played, loud, 1000);
    for (double other : {300.0, 500.0, 1500.0, 2000.0, 3000.0})
        EXPECT_GT(tone, 20 * PowerAt(played, loud, other)) << other << " Hz";
}
