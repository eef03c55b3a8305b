// The capture object: cutting the driver's PCM into blocks of the interval
// with the reserve carried over, the down-mix, receivers, status, and a
// running capture switched to another format.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/device/TrvAeAudioCapture.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "audio/device/tests/DriverTestUtil.h"

namespace {

using trvae_test::Identity;
using trvae_test::Pcm16;
using trvae_test::ScopedBackend;
using trvae_test::WaitUntil;

// Gives the object a device format as SetDevice stores it.
class CCapFormatted : public CTrvAeAudioCapture
{
public:
    using CTrvAeAudioCapture::InstallFormat;
};

// Keeps its own copy of each block's channel, format and bytes, index for index, so a test can
// compare them after OnData has returned. It takes no lock, so it fits only tests that call OnData
// on their own thread; CCapBlockLog is the locked counterpart for a running driver.
class CCapRecorder : public ICaptureReceiver
{
public:
    int OnCaptureData(int nChannelID, CTrvAeMediaBlock* pDataBlock) override
    {
        m_channels.push_back(nChannelID);
        m_formats.push_back(*pDataBlock->GetWaveFormat());
        const BYTE* p = pDataBlock->GetReadPtr();
        m_blocks.emplace_back(p, p + pDataBlock->GetLeftLength());
        return 0;
    }
    std::vector<int> m_channels;
    std::vector<TRVWAVEFORMAT> m_formats;
    std::vector<std::vector<BYTE>> m_blocks;
};

// Puts the format in through InstallFormat, so no device is opened and blocks come only from the
// test's own OnData calls.
void CapWire(CCapFormatted& cap, CCapRecorder& rec, unsigned long interval, const TRVWAVEFORMAT& format)
{
    cap.AddCaptureReceiver(&rec);
    cap.SetTimerInterval(interval);
    cap.InstallFormat(format);
}

std::vector<unsigned char> CapPcm(const std::vector<int16_t>& samples)
{
    std::vector<unsigned char> v(samples.size() * 2);
    std::memcpy(v.data(), samples.data(), v.size());
    return v;
}

TEST(CaptureObject, CutsBlocksOfTheIntervalAndKeepsTheRemainder)
{
    // A block is rate * 2 bytes * interval / 1000. At 44100 Hz and 20 ms that is 1764 bytes: the
    // first 2646 bytes give one block and leave 882, and the next 2646 make 3528, exactly two
    // more. At 16 kHz the first 100 bytes are too few for a 320-byte block and only wait for the
    // other 220.
    struct Case
    {
        uint32_t rate;
        unsigned long interval;
        std::vector<int> deliveries;
        std::vector<size_t> blocks;  // per delivery
        size_t blockBytes;
        // Checked once, after the last delivery. Each row ends on a block boundary, so a carried
        // remainder shows in the per-delivery counts instead.
        unsigned long reserveAfter;
    } const cases[] = {
        {48000, 10, {2880}, {3}, 960, 0},
        {44100, 10, {2646}, {3}, 882, 0},
        {44100, 20, {2646, 2646}, {1, 2}, 1764, 0},
        {16000, 10, {100, 220}, {0, 1}, 320, 0},
    };
    for (const Case& c : cases) {
        // Packs both values into one number: 44100 Hz at 20 ms reads 4410020.
        SCOPED_TRACE(c.rate * 100 + c.interval);
        CCapFormatted cap;
        CCapRecorder rec;
        CapWire(cap, rec, c.interval, Pcm16(c.rate, 1));
        size_t seen = 0;
        for (size_t i = 0; i < c.deliveries.size(); ++i) {
            std::vector<unsigned char> data(static_cast<size_t>(c.deliveries[i]), 1);
            cap.OnData(data.data(), static_cast<int>(data.size()));
            // The recorder accumulates over deliveries, so only the growth since the last one is
            // compared.
            EXPECT_EQ(rec.m_blocks.size() - seen, c.blocks[i]) << i;
            seen = rec.m_blocks.size();
        }
        for (const auto& b : rec.m_blocks)
            EXPECT_EQ(b.size(), c.blockBytes);
        EXPECT_EQ(cap.ReserveLength(), c.reserveAfter);
    }
}

TEST(CaptureObject, MixesDownToMono)
{
    CCapFormatted cap;
    CCapRecorder rec;
    CapWire(cap, rec, 10, Pcm16(48000, 2));
    // 2880 samples are 1440 stereo frames, or 30 ms: three blocks of 480 mono samples.
    std::vector<int16_t> stereo(2880);
    // The sum of each pair is -1, which tells division from an arithmetic shift: division gives 0,
    // a shift would give -1.
    for (size_t i = 0; i < stereo.size(); i += 2) {
        stereo[i] = 3;
        stereo[i + 1] = -4;
    }
    stereo[2] = 100;
    stereo[3] = 201;
    std::vector<unsigned char> data = CapPcm(stereo);
    cap.OnData(data.data(), static_cast<int>(data.size()));
    ASSERT_EQ(rec.m_blocks.size(), 3u);
    // The format handed out must describe the mixed data: stereo input would have 192000 bytes per
    // second and a block align of 4.
    for (const TRVWAVEFORMAT& f : rec.m_formats) {
        EXPECT_EQ(f.nChannels, 1);
        EXPECT_EQ(f.nAvgBytesPerSec, 96000u);
        EXPECT_EQ(f.nBlockAlign, 2);
    }
    std::vector<int16_t> first(480);
    std::memcpy(first.data(), rec.m_blocks[0].data(), 960);
    EXPECT_EQ(first[0], 0);    // (3 - 4) / 2 truncates toward zero
    EXPECT_EQ(first[1], 150);  // (100 + 201) / 2

    // Nine channels are taken as they are.
    CCapFormatted nine;
    CCapRecorder rec9;
    // 8000 Hz * 9 channels * 2 bytes gives 1440 bytes in 10 ms, so the delivery below is exactly
    // one block if no channel is mixed away.
    CapWire(nine, rec9, 10, Pcm16(8000, 9));
    std::vector<unsigned char> raw(1440, 2);
    nine.OnData(raw.data(), 1440);
    ASSERT_EQ(rec9.m_blocks.size(), 1u);
    EXPECT_EQ(rec9.m_formats[0].nChannels, 9);
}

TEST(CaptureObject, ReceiversStatusAndDelay)
{
    CCapFormatted cap;
    CCapRecorder rec;
    EXPECT_EQ(cap.AddCaptureReceiver(nullptr), TRVAE_CAPTURE_NULL_RECEIVER);
    EXPECT_EQ(cap.RemoveCaptureReceiver(nullptr), TRVAE_CAPTURE_NULL_RECEIVER);
    // CapWire adds the same receiver a second time. The 320 bytes below are a single 10 ms block,
    // yet two are recorded, one per registration.
    cap.AddCaptureReceiver(&rec);
    CapWire(cap, rec, 10, Pcm16(16000, 1));
    std::vector<unsigned char> data(320, 1);
    cap.OnData(data.data(), 320);
    EXPECT_EQ(rec.m_blocks.size(), 2u);
    EXPECT_EQ(rec.m_channels[0], 0);
    // One removal drops both registrations: the next delivery leaves the count at 2.
    EXPECT_EQ(cap.RemoveCaptureReceiver(&rec), 0);
    cap.OnData(data.data(), 320);
    EXPECT_EQ(rec.m_blocks.size(), 2u);
    long delay = 0;
    EXPECT_EQ(cap.GetCaptureDelay(delay), 0);
    EXPECT_EQ(delay, 30);
    // Starts from the opposite value, so the check passes only if the call really writes the
    // status.
    CAPTUREPLAYBACKSTATUS status = TRVStarted;
    cap.GetCaptureStatus(status);
    EXPECT_EQ(status, TRVNOTStarted);
    EXPECT_EQ(cap.StopCapture(), TRVAE_PLAYBACK_NOT_STARTED);
    // A format installed directly does not count as a device, so starting is still refused.
    EXPECT_EQ(cap.StartCapture(), TRVAE_PLAYBACK_NO_DEVICE);
    EXPECT_EQ(cap.SetDevice(nullptr, nullptr), TRVAE_PLAYBACK_ARGUMENT);
}

TEST(CaptureObject, AFormatSwitchKeepsTheReserveWithinItsBlock)
{
    // A remainder of 16 kHz mono, then the switch to 48 kHz stereo: the
    // reserve is emptied with the format and grows to the new block.
    CCapFormatted cap;
    CCapRecorder rec;
    CapWire(cap, rec, 10, Pcm16(16000, 1));
    std::vector<unsigned char> small(300, 1);
    // 300 bytes are less than the 320-byte block, so all of them stay in the reserve.
    cap.OnData(small.data(), 300);
    EXPECT_EQ(cap.ReserveLength(), 300u);
    cap.InstallFormat(Pcm16(48000, 2));
    cap.SetTimerInterval(30);
    std::vector<unsigned char> big(5760 * 3 + 1000, 3);
    cap.OnData(big.data(), static_cast<int>(big.size()));
    // 9140 mono bytes: three 30 ms blocks of 2880, 500 kept; nothing of the
    // old format is joined to them.
    ASSERT_EQ(rec.m_blocks.size(), 3u);
    for (const auto& b : rec.m_blocks) {
        EXPECT_EQ(b.size(), 2880u);
        // Mixing two equal samples gives the same sample, so the new data still reads 3. A
        // leftover of the old format would put a 1 here, and 800 bytes instead of 500 would
        // remain.
        EXPECT_EQ(b[0], 3);
    }
    EXPECT_EQ(cap.ReserveLength(), 500u);
}

// The format and length of each block, as the driver thread delivers them.
class CCapBlockLog : public ICaptureReceiver
{
public:
    struct Block
    {
        TRVWAVEFORMAT format;
        uint32_t length;
    };
    int OnCaptureData(int, CTrvAeMediaBlock* pDataBlock) override
    {
        // Blocks arrive on the driver's thread while the test polls and clears the list from its
        // own.
        std::lock_guard<std::mutex> g(m_lock);
        m_blocks.push_back({*pDataBlock->GetWaveFormat(), pDataBlock->GetLeftLength()});
        return 0;
    }
    // Returns a copy, so the caller can walk it without the lock while more blocks arrive.
    std::vector<Block> Blocks()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_blocks;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_blocks.clear();
    }

private:
    std::mutex m_lock;
    std::vector<Block> m_blocks;
};

// The channels and rate the driver last asked the PCM to run.
std::atomic<unsigned> g_openedChannels{0};
std::atomic<unsigned> g_openedRate{0};

TEST(CaptureObject, ARunningCaptureMovedToAnotherDeviceRestartsInTheNewFormat)
{
    ScopedBackend be;
    // The hooks only note the request and pass it on to the real backend, so the PCM still opens.
    // Having no captures, they report through globals.
    be->hw_params_set_channels = [](snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int n) {
        g_openedChannels = n;
        return TrvAeRealSoundBackend().hw_params_set_channels(pcm, params, n);
    };
    be->hw_params_set_rate = [](snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int rate, int dir) {
        g_openedRate = rate;
        return TrvAeRealSoundBackend().hw_params_set_rate(pcm, params, rate, dir);
    };
    be.Install();

    CTrvAeAudioCapture cap;
    CCapBlockLog log;
    cap.AddCaptureReceiver(&log);
    cap.SetTimerInterval(20);
    TrvAEdeviceID first = Identity("0x100", "default", "first");
    TRVWAVEFORMAT mono16k = Pcm16(16000, 1);
    ASSERT_EQ(cap.SetDevice(&first, &mono16k), 0);
    ASSERT_EQ(cap.StartCapture(), 0);
    EXPECT_EQ(g_openedRate.load(), 16000u);
    EXPECT_EQ(g_openedChannels.load(), 1u);
    // Waits for a first block so that the switch below hits a capture that is really delivering.
    ASSERT_TRUE(WaitUntil([&] { return !log.Blocks().empty(); }));

    TrvAEdeviceID second = Identity("0x100", "default", "second");
    TRVWAVEFORMAT stereo48k = Pcm16(48000, 2);
    // No second StartCapture follows: the new rate and channel count must have been requested by
    // the time this call returns.
    ASSERT_EQ(cap.SetDevice(&second, &stereo48k), 0);
    // The format is passed by a non-const pointer; the caller's copy must stay stereo although the
    // blocks come out mono.
    EXPECT_EQ(stereo48k.nSamplesPerSec, 48000u);
    EXPECT_EQ(stereo48k.nChannels, 2);
    EXPECT_EQ(g_openedRate.load(), 48000u);
    EXPECT_EQ(g_openedChannels.load(), 2u);
    // Drops blocks of the 16 kHz run, which would fail the format checks below.
    log.Clear();
    ASSERT_TRUE(WaitUntil([&] { return log.Blocks().size() >= 2; }));
    EXPECT_EQ(cap.StopCapture(), 0);
    // 20 ms of 48 kHz mixed down to mono.
    for (const CCapBlockLog::Block& b : log.Blocks()) {
        EXPECT_EQ(b.format.nSamplesPerSec, 48000u);
        EXPECT_EQ(b.format.nChannels, 1);
        EXPECT_EQ(b.format.nAvgBytesPerSec, 96000u);
        EXPECT_EQ(b.length, 1920u);
    }
}

// Any block it is given is a fault: it counts it and holds the delivering
// thread for good, so that a loop that would deliver without end stops
// where the test can see it.
class CCapParkingReceiver : public ICaptureReceiver
{
public:
    int OnCaptureData(int, CTrvAeMediaBlock*) override
    {
        // Counted before parking, or the test would never see the call.
        ++calls;
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::atomic<int> calls{0};
};

TEST(CaptureObject, AFormatOrIntervalWithoutWholeBytesPerBlockDeliversNothing)
{
    // Each row brings the block size to zero by another route: no byte rate, no interval, or a
    // rate of 1 that halves to 0 in the mix-down. Cutting blocks of zero bytes would never use up
    // the data.
    struct Case
    {
        const char* name;
        uint16_t channels;
        uint32_t avgBytesPerSec;
        unsigned long interval;
    } const kCases[] = {
        {"no bytes per second", 1, 0, 20},
        {"no interval", 1, 32000, 0},
        {"stereo mixed down to less than a byte a second", 2, 1, 20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Owned by the worker too: should OnData not return, the test fails
        // and leaves them to it.
        auto cap = std::make_shared<CCapFormatted>();
        auto parked = std::make_shared<CCapParkingReceiver>();
        TRVWAVEFORMAT f = Pcm16(16000, c.channels);
        // Overrides only the byte rate; the other fields stay those of a normal 16 kHz format.
        f.nAvgBytesPerSec = c.avgBytesPerSec;
        cap->AddCaptureReceiver(parked.get());
        cap->SetTimerInterval(c.interval);
        cap->InstallFormat(f);
        // Shared with the worker as well, so a late set_value still finds a live promise after the
        // test has given up.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> returned = done->get_future();
        // Detached because joining a worker stuck in OnData would hang the test run; the timed
        // wait below turns that into a failure.
        std::thread([cap, parked, done] {
            std::vector<unsigned char> data(960, 1);
            cap->OnData(data.data(), static_cast<int>(data.size()));
            done->set_value();
        }).detach();
        ASSERT_EQ(returned.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        EXPECT_EQ(parked->calls.load(), 0);
        // The 960 bytes are dropped, not kept in the reserve for a later format.
        EXPECT_EQ(cap->ReserveLength(), 0u);
    }
}

}  // namespace
