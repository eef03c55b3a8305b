// The playback object over a fake quality engine: the raw pull on a fresh
// object, silence when nothing is delivered, the queue bounds, channel
// adaptation, the delay, and one puller at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/device/TrvAeAudioPlayback.h"
#include "audio/engine/TrvAeComAutoPtr.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/CmAllocationCounter.h"

namespace {

typedef CAeComAutoPtr<CTrvAeMediaBlock> PbBlockPtr;

PbBlockPtr PbBlock(const std::vector<int16_t>& samples, int channels, float energy = 0.0f)
{
    PbBlockPtr b(new CTrvAeMediaBlock(static_cast<DWORD>(samples.size() * 2 + 2)));
    b->GetWaveFormat()->nChannels = static_cast<WORD>(channels);
    b->GetProperty()->dwEnerge = energy;
    std::memcpy(b->GetWritePtr(), samples.data(), samples.size() * 2);
    b->AdvanceWritePtr(static_cast<DWORD>(samples.size() * 2));
    return b;
}

std::vector<int16_t> PbRamp(size_t n)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(i + 1);
    return v;
}

// Delivers one mono block of `bytes` per 10 ms asked for, as the quality
// engine's speaker path does, on the puller's thread.
class CPbFakeAqe : public ITrvAeAQEBase
{
public:
    explicit CPbFakeAqe(CTrvAeAudioPlayback& out) : m_out(out) {}
    int32_t RequestData(long len_ms) override
    {
        ++m_requests;
        for (long i = 0; i < len_ms / 10 && m_bytes; ++i) {
            PbBlockPtr b = PbBlock(PbRamp(m_bytes / 2), 1);
            m_out.OnPlaybackData(b.Get());
        }
        if (m_hold)
            while (m_hold.load())
                std::this_thread::yield();
        return 0;
    }
    CTrvAeAudioPlayback& m_out;
    size_t m_bytes = 960;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_hold{false};
};

TEST(PlaybackObject, RawPullOnAFreshObjectInstallsTheDefaultFormat)
{
    CTrvAeAudioPlayback pb;
    CPbFakeAqe aqe(pb);
    pb.SetAQE(&aqe);
    std::vector<unsigned char> buf(2048, 0xAA);
    int outSize = -1;
    ASSERT_TRUE(pb.GetPlayBackRawData(buf.data(), 2048, outSize));
    EXPECT_EQ(outSize, 960);
    EXPECT_EQ(pb.Format().nSamplesPerSec, 48000u);
    EXPECT_EQ(pb.Format().nChannels, 1);
    EXPECT_EQ(pb.Format().wBitsPerSample, 16);
    EXPECT_EQ(pb.Format().nAvgBytesPerSec, 96000u);
    EXPECT_EQ(aqe.m_requests.load(), 1);
    const std::vector<int16_t> ramp = PbRamp(480);
    EXPECT_EQ(std::memcmp(buf.data(), ramp.data(), 960), 0);
    EXPECT_EQ(buf[960], 0xAA);
    long delay = -1;
    pb.GetPlaybackDelay(delay);
    EXPECT_EQ(delay, 0);
    CAPTUREPLAYBACKSTATUS status = TRVNOTStarted;
    pb.GetPlaybackStatus(status);
    EXPECT_EQ(status, TRVStarted);

    outSize = 7;
    EXPECT_FALSE(pb.GetPlayBackRawData(buf.data(), 959, outSize));
    EXPECT_EQ(outSize, 7);
}

// The raw pull is a pull like the device thread's: the listener runs first,
// once per pull that gets as far as the queue.
TEST(PlaybackObject, RawPullTellsThePullListenerFirst)
{
    struct Listener : ITrvAePullListener
    {
        explicit Listener(CPbFakeAqe& aqe) : aqe(aqe) {}
        void OnBeforePull() override { requestsSeen.push_back(aqe.m_requests.load()); }
        CPbFakeAqe& aqe;
        std::vector<int> requestsSeen;
    };
    CTrvAeAudioPlayback pb;
    CPbFakeAqe aqe(pb);
    pb.SetAQE(&aqe);
    Listener listener(aqe);
    pb.SetPullListener(&listener);
    std::vector<unsigned char> buf(2048, 0);
    int outSize = 0;
    ASSERT_TRUE(pb.GetPlayBackRawData(buf.data(), 2048, outSize));
    ASSERT_TRUE(pb.GetPlayBackRawData(buf.data(), 2048, outSize));
    EXPECT_FALSE(pb.GetPlayBackRawData(buf.data(), 959, outSize));
    EXPECT_EQ(listener.requestsSeen, (std::vector<int>{0, 1}));
    pb.SetPullListener(nullptr);
}

TEST(PlaybackObject, NothingDeliveredGivesSilenceAndKeepsWhatIsQueued)
{
    CTrvAeAudioPlayback pb;
    CPbFakeAqe aqe(pb);
    pb.SetAQE(&aqe);
    aqe.m_bytes = 640;  // less than one pull
    std::vector<unsigned char> buf(960, 0xAA);
    int outSize = 0;
    ASSERT_TRUE(pb.GetPlayBackRawData(buf.data(), 960, outSize));
    EXPECT_EQ(outSize, 960);
    EXPECT_EQ(std::vector<unsigned char>(960, 0), buf);
    long delay = 0;
    pb.GetPlaybackDelay(delay);
    EXPECT_EQ(delay, 640 * 1000 / 96000);
    // 4800 bytes queued read as 50 ms.
    aqe.m_bytes = 0;
    PbBlockPtr more = PbBlock(PbRamp(4160 / 2), 1);
    ASSERT_EQ(pb.OnPlaybackData(more.Get()), 0);
    pb.GetPlaybackDelay(delay);
    EXPECT_EQ(delay, 50);
    EXPECT_EQ(pb.OnPlaybackData(nullptr), -1);
}

TEST(PlaybackObject, QueueBoundsDropLateAndQuietBlocks)
{
    std::vector<unsigned char> buf(2880);
    int outSize = 0;
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    struct Case
    {
        int queued;
        float energy;
        bool kept;
        const char* line;  // the drop's line, up to " this="
    } const cases[] = {
        {14400, -1000.0f, true, nullptr},
        {14401, -1000.0f, false, "CTrvAeAudioPlayback::OnPlaybackData receive length =  960dropedm_lDelay = 14401"},
        {11520, -6100.0f, false,
         "CTrvAeAudioPlayback::OnPlaybackData receive length =  960dropedm_lDelay = 11520"
         "pMediaBlock->GetProperty()->dwEnerge = -6100.000000"},
        {11520, -6000.0f, true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        trace.Clear();
        CTrvAeAudioPlayback fresh;
        fresh.GetPlayBackRawData(buf.data(), 2880, outSize);
        fresh.OnNeedData(buf.data(), 2880);  // nothing queued: silence, unit 2880
        PbBlockPtr base = PbBlock(PbRamp(static_cast<size_t>(c.queued) / 2), 1);
        if (c.queued % 2) {
            PbBlockPtr one(new CTrvAeMediaBlock(4));
            one->GetWaveFormat()->nChannels = 1;
            one->AdvanceWritePtr(1);
            fresh.OnPlaybackData(one.Get());
        }
        ASSERT_EQ(fresh.OnPlaybackData(base.Get()), 0);
        const unsigned long before = fresh.DroppedBlocks();
        PbBlockPtr next = PbBlock(PbRamp(480), 1, c.energy);
        EXPECT_EQ(fresh.OnPlaybackData(next.Get()), 0);
        EXPECT_EQ(fresh.DroppedBlocks() - before, c.kept ? 0u : 1u);
        std::vector<std::string> drops;
        for (const TrvTraceRecord& r : trace.Records()) {
            const std::string text = r.text;
            if (text.find("droped") != std::string::npos)
                drops.push_back(text.substr(0, text.find(" this=")));
        }
        EXPECT_EQ(drops, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>());
    }
}

TEST(PlaybackObject, ANullOrEmptyPullReturnsAtOnce)
{
    // Neither asks the quality engine for data nor takes from the queue.
    CTrvAeAudioPlayback pb;
    CPbFakeAqe aqe(pb);
    pb.SetAQE(&aqe);
    std::vector<unsigned char> buf(960, 0xAA);
    int outSize = 0;
    ASSERT_TRUE(pb.GetPlayBackRawData(buf.data(), 960, outSize));
    aqe.m_bytes = 0;
    PbBlockPtr queued = PbBlock(PbRamp(480), 1);
    ASSERT_EQ(pb.OnPlaybackData(queued.Get()), 0);
    const int requests = aqe.m_requests.load();
    struct Case
    {
        const char* name;
        unsigned char* data;
        int len;
    } const kCases[] = {{"null buffer", nullptr, 960}, {"no bytes", buf.data(), 0}, {"negative", buf.data(), -960}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pb.OnNeedData(c.data, c.len), 0);
        EXPECT_EQ(aqe.m_requests.load(), requests);
        long delay = 0;
        pb.GetPlaybackDelay(delay);
        EXPECT_EQ(delay, 10);
    }
    // The raw pull refuses a null buffer before pulling.
    outSize = 7;
    EXPECT_FALSE(pb.GetPlayBackRawData(nullptr, 960, outSize));
    EXPECT_EQ(outSize, 7);
    EXPECT_EQ(aqe.m_requests.load(), requests);
    EXPECT_EQ(buf[0], 1);  // the first pull's ramp, untouched since
    EXPECT_EQ(pb.OnNeedData(buf.data(), 960), 960);
}

TEST(PlaybackObject, ChannelsFollowTheDevice)
{
    struct Case
    {
        int device;
        int block;
        size_t queuedBytes;
    } const cases[] = {{2, 1, 1920}, {4, 1, 3840}, {9, 1, 0}, {1, 2, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        CTrvAeAudioPlayback pb;
        std::vector<unsigned char> buf(960);
        int outSize = 0;
        pb.GetPlayBackRawData(buf.data(), 960, outSize);
        // The device's channel count as a format would set it.
        const_cast<TRVWAVEFORMAT&>(pb.Format()).nChannels = static_cast<WORD>(c.device);
        std::vector<int16_t> samples = PbRamp(480);
        if (c.block == 2) {
            samples[0] = -3;
            samples[1] = 0;
        }
        PbBlockPtr b = PbBlock(samples, c.block);
        EXPECT_EQ(pb.OnPlaybackData(b.Get()), 0);
        std::vector<unsigned char> out(c.queuedBytes + 2);
        const_cast<TRVWAVEFORMAT&>(pb.Format()).nChannels = 0;  // one request step, none asked
        if (c.queuedBytes == 0) {
            EXPECT_EQ(pb.OnNeedData(out.data(), 2), 0);
            continue;
        }
        ASSERT_EQ(pb.OnNeedData(out.data(), static_cast<int>(c.queuedBytes)), static_cast<int>(c.queuedBytes));
        std::vector<int16_t> got(c.queuedBytes / 2);
        std::memcpy(got.data(), out.data(), c.queuedBytes);
        if (c.block == 2) {
            EXPECT_EQ(got[0], -1);  // (-3 + 0) / 2 truncates toward zero
            EXPECT_EQ(got[1], (3 + 4) / 2);
        } else {
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], samples[i / static_cast<size_t>(c.device)]) << i;
        }
    }
}

// The quality engine hands mono blocks to a stereo device: each one is
// adapted straight into the block that is queued, with no scratch copies:
// the queued block's object is all a round allocates.
TEST(PlaybackObject, AdaptingChannelsAllocatesOnlyTheQueuedBlock)
{
    for (const int device : {1, 2}) {
        SCOPED_TRACE(device);
        CTrvAeAudioPlayback pb;
        std::vector<unsigned char> buf(1920);
        int outSize = 0;
        pb.GetPlayBackRawData(buf.data(), 960, outSize);
        const_cast<TRVWAVEFORMAT&>(pb.Format()).nChannels = static_cast<WORD>(device);
        const PbBlockPtr b = PbBlock(PbRamp(480), device == 1 ? 2 : 1);
        const int queued = device == 1 ? 480 : 1920;
        const auto round = [&] {
            ASSERT_EQ(pb.OnPlaybackData(b.Get()), 0);
            ASSERT_EQ(pb.OnNeedData(buf.data(), queued), queued);
        };
        for (int i = 0; i < 100; ++i)
            round();  // the queue's nodes and the block pools are made
        const uint64_t before = CmAllocationCount() + CmArrayAllocationCount();
        for (int i = 0; i < 100; ++i)
            round();
        // One block object a round; its buffer comes from the pool.
        EXPECT_EQ(CmAllocationCount() + CmArrayAllocationCount() - before, 100u);
    }
}

TEST(PlaybackObject, ASecondPullerIsRefusedWhileOneRuns)
{
    CTrvAeAudioPlayback pb;
    CPbFakeAqe aqe(pb);
    pb.SetAQE(&aqe);
    std::vector<unsigned char> first(960), second(960, 0xAA);
    int outSize = 0;
    aqe.m_hold = true;
    std::thread puller([&] { pb.GetPlayBackRawData(first.data(), 960, outSize); });
    while (aqe.m_requests.load() == 0)
        std::this_thread::yield();
    // The second pull gets 10 ms of silence and leaves the queue and the
    // quality engine to the first.
    int secondSize = 5;
    EXPECT_TRUE(pb.GetPlayBackRawData(second.data(), 960, secondSize));
    EXPECT_EQ(secondSize, 960);
    EXPECT_EQ(second, std::vector<unsigned char>(960, 0));
    aqe.m_hold = false;
    puller.join();
    EXPECT_EQ(outSize, 960);
    EXPECT_EQ(aqe.m_requests.load(), 1);
    const std::vector<int16_t> ramp = PbRamp(480);
    EXPECT_EQ(std::memcmp(first.data(), ramp.data(), 960), 0);
}

}  // namespace
