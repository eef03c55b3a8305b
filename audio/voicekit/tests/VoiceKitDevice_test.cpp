// The kit on the system's sound devices: ALSA's "default" is the file plugin
// over "null" in the test's private home, so what the kit plays lands in a
// file that the test reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "audio/codecs/G711.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "audio/voicekit/GIPSVoiceEngine.h"
#include "audio/voicekit/tests/PcmuPacket.h"

namespace {

std::vector<uint8_t> TonePacket(uint16_t seq)
{
    return PcmuPacket(seq, 0, 0x17, [](double t) { return 16000 * std::sin(2 * M_PI * 1000 * t); });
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

// The played file as 16-bit samples.
std::vector<int16_t> PlayedSamples()
{
    const std::string bytes = trvae_test::ReadFile(trvae_test::PlayFile());
    std::vector<int16_t> played(bytes.size() / 2);
    for (size_t i = 0; i < played.size(); ++i)
        played[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return played;
}

// Starts of the 10 ms pieces (48 kHz) that carry sound.
std::vector<size_t> LoudPieces(const std::vector<int16_t>& played)
{
    std::vector<size_t> loud;
    for (size_t i = 0; i + 480 <= played.size(); i += 480) {
        double sum = 0;
        for (size_t k = i; k < i + 480; ++k)
            sum += static_cast<double>(played[k]) * played[k];
        if (std::sqrt(sum / 480) >= 3000)
            loud.push_back(i);
    }
    return loud;
}

void ExpectTone(const std::vector<int16_t>& played)
{
    // Over "null" the engine's thread writes silence wherever a packet is
    // not there yet: the tone is in the pieces that carry sound, and 1 kHz
    // is what they carry.
    const std::vector<size_t> loud = LoudPieces(played);
    EXPECT_GE(loud.size(), 30u) << "close to a second of tone";
    const double tone = PowerAt(played, loud, 1000);
    for (double other : {300.0, 500.0, 1500.0, 2000.0, 3000.0})
        EXPECT_GT(tone, 20 * PowerAt(played, loud, other)) << other << " Hz";
}

// Feeds a tone packet every 20 ms of wall time from the thread that calls
// it, notes which threads those are and wakes a test that waits on it.
class TonePrepare final : public GIPS_playoutPrepare
{
public:
    TonePrepare(GIPSVENetwork* net, int channel) : m_net(net), m_channel(channel) {}
    void PrepareToPlay() override
    {
        Feed();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.insert(std::this_thread::get_id());
        }
        m_called.notify_all();
    }
    // Until done() holds at a call, or the deadline; false at the deadline.
    template <class Done>
    bool WaitUntil(std::chrono::steady_clock::time_point deadline, Done done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_called.wait_until(lock, deadline, done);
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    std::atomic<int> calls{0};
    std::atomic<int> sent{0};

private:
    void Feed()
    {
        ++calls;
        const auto now = std::chrono::steady_clock::now();
        if (sent >= 50 || (sent > 0 && now - m_last < std::chrono::milliseconds(20)))
            return;
        m_last = now;
        const std::vector<uint8_t> p = TonePacket(static_cast<uint16_t>(sent.load()));
        if (m_net->GIPSVE_ReceivedRTPPacket(m_channel, p.data(), static_cast<int>(p.size())) == 0)
            ++sent;
    }

    GIPSVENetwork* m_net;
    int m_channel;
    std::chrono::steady_clock::time_point m_last;
    std::mutex m_mutex;
    std::condition_variable m_called;
    std::set<std::thread::id> m_threads;
};

// A kit on the system's sound devices with its interfaces, the played file
// removed first. A kit that an assertion left open is deleted when the test
// ends, before the prepare it may still call.
class VoiceKitDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::remove(trvae_test::PlayFile().c_str());
        ASSERT_NO_FATAL_FAILURE(Open(GIPSVoiceEngine::Create()));
    }
    void TearDown() override { Close(); }

    void Open(GIPSVoiceEngine* kit)
    {
        ASSERT_NE(kit, nullptr);
        engine = kit;
        base = GIPSVEBase::GIPSVE_GetInterface(engine);
        hw = GIPSVEHardware::GetInterface(engine);
        net = GIPSVENetwork::GetInterface(engine);
    }

    // Releases the interfaces and deletes the kit.
    void Close()
    {
        if (!engine)
            return;
        hw->Release();
        net->Release();
        base->Release();
        EXPECT_TRUE(GIPSVoiceEngine::Delete(engine));
        engine = nullptr;
    }

    // Init on ALSA's "default" and one channel playing, fed by the prepare
    // when one is given.
    void StartPlayout(GIPS_playoutPrepare* pPrepare = nullptr)
    {
        ASSERT_EQ(base->GIPSVE_Init(0, 0, 0, false, 1), 0);
        EXPECT_EQ(hw->GIPSVE_SetSoundDevices(nullptr, "default"), 0);
        ch = base->GIPSVE_CreateChannel();
        ASSERT_GE(ch, 0);
        if (pPrepare) {
            ASSERT_EQ(hw->GIPSVE_SetPlayoutPrepare(pPrepare), 0);
        }
        ASSERT_EQ(base->GIPSVE_StartPlayout(ch), 0);
    }

    // The fixture's, so that it outlives the kit, which TearDown deletes.
    std::unique_ptr<TonePrepare> prepare;
    GIPSVoiceEngine* engine = nullptr;
    GIPSVEBase* base = nullptr;
    GIPSVEHardware* hw = nullptr;
    GIPSVENetwork* net = nullptr;
    int ch = -1;
};

} // namespace

TEST_F(VoiceKitDevice, PcmuToneReachesTheAlsaOutput)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayout());
    for (uint16_t s = 0; s < 50; ++s) {
        const std::vector<uint8_t> p = TonePacket(s);
        EXPECT_EQ(net->GIPSVE_ReceivedRTPPacket(ch, p.data(), static_cast<int>(p.size())), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(base->GIPSVE_Terminate(), 0);
    Close();

    ExpectTone(PlayedSamples());
}

// The owner's prepare runs on the device's playback thread, one thread
// throughout, and what it feeds there plays; once removed it is not called.
TEST_F(VoiceKitDevice, PrepareFeedsTheChannelsFromTheDevicesThread)
{
    prepare = std::make_unique<TonePrepare>(net, 0);
    EXPECT_EQ(hw->GIPSVE_SetPlayoutPrepare(prepare.get()), -1) << "before Init";
    EXPECT_EQ(base->GIPSVE_LastError(), VE_NOT_INITED);
    ASSERT_NO_FATAL_FAILURE(StartPlayout(prepare.get()));
    ASSERT_EQ(ch, 0) << "the channel the prepare feeds";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    EXPECT_TRUE(prepare->WaitUntil(end, [&] { return prepare->sent >= 50; }));
    EXPECT_EQ(prepare->sent.load(), 50);
    // The last packets play out: 300 ms of blocks after them.
    const int fedAt = prepare->calls;
    const auto played = std::chrono::steady_clock::now();
    EXPECT_TRUE(prepare->WaitUntil(played + std::chrono::seconds(20), [&] {
        return prepare->calls >= fedAt + 10 &&
               std::chrono::steady_clock::now() - played >= std::chrono::milliseconds(300);
    })) << "the device stopped calling";
    ASSERT_EQ(hw->GIPSVE_SetPlayoutPrepare(nullptr), 0);
    const int calls = prepare->calls;
    EXPECT_EQ(base->GIPSVE_Terminate(), 0);
    EXPECT_EQ(prepare->calls.load(), calls) << "called after its removal";
    const std::set<std::thread::id> threads = prepare->Threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    Close();
    ExpectTone(PlayedSamples());

    // A kit without a device has no thread to call it from.
    ASSERT_NO_FATAL_FAILURE(Open(GIPSVoiceEngine::CreateWithoutDevice()));
    ASSERT_EQ(base->GIPSVE_Init(0, 0, 0, false, 1), 0);
    EXPECT_EQ(hw->GIPSVE_SetPlayoutPrepare(prepare.get()), -1);
    EXPECT_EQ(base->GIPSVE_LastError(), VE_NOT_SUPPORTED);
}
