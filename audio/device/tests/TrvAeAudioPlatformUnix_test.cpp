// The capture and playback drivers: format negotiation and block transfer
// through real ALSA (the private home's "default" PCM writes and reads raw
// files), the OSS path on plain files, and the recovery rules of the driver
// threads with sound-system results changed through the backend table.
#include <gtest/gtest.h>

#include <linux/soundcard.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/device/TrvAeAudioPlatformUnix.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "audio/device/tests/DriverTestUtil.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/TestTempFolder.h"

using namespace trvae_test;

namespace {

const TrvAEdeviceID kDefault = Identity("0x100", "default");

struct CaptureDriver
{
    CaptureDriver() { EXPECT_EQ(TrvAeCreateCapturePlatform(&p), 0); }
    ~CaptureDriver() { TrvAeDestroyCapturePlatform(p); }
    ITrvAeAudioCapturePlatform* operator->() { return p; }
    ITrvAeAudioCapturePlatform* p = nullptr;
};

struct PlaybackDriver
{
    PlaybackDriver() { EXPECT_EQ(TrvAeCreatePlaybackPlatform(&p), 0); }
    ~PlaybackDriver() { TrvAeDestroyPlaybackPlatform(p); }
    ITrvAeAudioPlayPlatform* operator->() { return p; }
    ITrvAeAudioPlayPlatform* p = nullptr;
};

double MillisecondsOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A sine made by sox as the capture input: 16-bit mono at the given rate.
std::string SoxSine(int rate, double seconds)
{
    const std::string path = TestHome() + "sine.raw";
    const std::string cmd = "sox -n -r " + std::to_string(rate) + " -c 1 -b 16 -e signed-integer -t raw '" + path +
                            "' synth " + std::to_string(seconds) + " sine 440 vol 0.5";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadFile(path);
}

// Scripted transfers: each entry is what one call answers. kFull moves every
// frame asked for; a positive count moves that many; a negative value is an
// error result. Once the script is used up every call answers -EAGAIN. The
// frames moved carry a running count, so a block shows whether it is whole.
const long kFull = 1 << 30;

struct TransferScript
{
    std::mutex lock;
    std::vector<long> steps;
    size_t next = 0;
    size_t byte = 0;
    std::vector<long> asked;
    std::string written;
    std::atomic<int> calls{0};
    std::atomic<int> prepares{0};
    std::atomic<int> failOpens{0};
    std::atomic<int> opens{0};
    std::vector<std::chrono::steady_clock::time_point> openTimes;

    void Reset(std::vector<long> s)
    {
        std::lock_guard<std::mutex> g(lock);
        steps = std::move(s);
        next = 0;
        byte = 0;
        asked.clear();
        written.clear();
        calls = 0;
        prepares = 0;
        failOpens = 0;
        opens = 0;
        openTimes.clear();
    }

    long Step(long nFrames, int frameBytes, unsigned char* read, const unsigned char* write)
    {
        std::lock_guard<std::mutex> g(lock);
        ++calls;
        asked.push_back(nFrames);
        if (next >= steps.size())
            return -EAGAIN;
        const long step = steps[next++];
        if (step < 0)
            return step;
        const long n = std::min(step, nFrames);
        const size_t bytes = static_cast<size_t>(n * frameBytes);
        if (read) {
            const std::string data = Counting(bytes, byte);
            std::memcpy(read, data.data(), bytes);
            byte += bytes;
        }
        if (write)
            written.append(reinterpret_cast<const char*>(write), bytes);
        return n;
    }
};

TransferScript g_script;
const int kFrameBytes = 2;  // the scripted devices run 16-bit mono

snd_pcm_sframes_t ScriptReadi(snd_pcm_t*, void* buffer, snd_pcm_uframes_t size)
{
    return g_script.Step(static_cast<long>(size), kFrameBytes, static_cast<unsigned char*>(buffer), nullptr);
}

snd_pcm_sframes_t ScriptWritei(snd_pcm_t*, const void* buffer, snd_pcm_uframes_t size)
{
    return g_script.Step(static_cast<long>(size), kFrameBytes, nullptr, static_cast<const unsigned char*>(buffer));
}

int CountingPrepare(snd_pcm_t* pcm)
{
    ++g_script.prepares;
    return TrvAeRealSoundBackend().pcm_prepare(pcm);
}

int FailingPcmOpen(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    {
        std::lock_guard<std::mutex> g(g_script.lock);
        g_script.openTimes.push_back(std::chrono::steady_clock::now());
    }
    ++g_script.opens;
    if (g_script.failOpens.load() > 0) {
        --g_script.failOpens;
        errno = ENODEV;
        return -ENODEV;
    }
    return TrvAeRealSoundBackend().pcm_open(pcm, name, stream, mode);
}

void InstallScript(ScopedBackend& be)
{
    be->pcm_readi = ScriptReadi;
    be->pcm_writei = ScriptWritei;
    be->pcm_prepare = CountingPrepare;
    be->pcm_open = FailingPcmOpen;
    be.Install();
}

}  // namespace

TEST(TrvAePcmDevice, BlockSizesAreThirtyMillisecondsInWholeFrames)
{
    struct Case
    {
        uint32_t rate;
        uint16_t channels;
        int bytes;
    } const kCases[] = {
        {16000, 1, 960}, {48000, 1, 2880}, {48000, 2, 5760}, {44100, 1, 2646}, {11025, 1, 662}, {8000, 1, 480},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels));
        EXPECT_EQ(CTrvAePcmDeviceUnix::BlockSize(Pcm16(c.rate, c.channels)), c.bytes);
    }
}

TEST(TrvAePcmDevice, OSSFragmentRequests)
{
    struct Case
    {
        int rate;
        int selector;
    } const kCases[] = {{8000, 8}, {16000, 9}, {44100, 12}, {48000, 13}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(CTrvAePcmDeviceUnix::FragmentRequest(1, c.rate, 16), 0x40000 | c.selector);
    }
}

TEST(TrvAeAudioPlatform, FactoriesAndNullArguments)
{
    EXPECT_EQ(TrvAeCreateCapturePlatform(nullptr), -1);
    EXPECT_EQ(TrvAeCreatePlaybackPlatform(nullptr), -1);
    EXPECT_EQ(TrvAeDestroyCapturePlatform(nullptr), 0);
    TrvTraceDoubleClient trace;
    trace.Clear();
    EXPECT_EQ(TrvAeDestroyPlaybackPlatform(nullptr), 0);
    EXPECT_TRUE(trace.Contains("TrvAeDestroyPlaybackPlatform"));

    CaptureDriver cap;
    EXPECT_EQ(cap->SetDevice(nullptr), TRVAE_DEVICE_ERROR_OPEN);
    EXPECT_EQ(cap->GetDefaultFormat(nullptr), TRVAE_DEVICE_ERROR_NULL_FORMAT);
    EXPECT_EQ(cap->OpenDevice(nullptr), TRVAE_DEVICE_ERROR_NULL_FORMAT);
    EXPECT_TRUE(trace.Contains("CTrvAeAudioCapturePlatformUnix::OpenDevice, pFormat = NULL"));
    EXPECT_FALSE(cap->IsSupportCoreAudio());
    // Stopping a driver that never started returns at once.
    EXPECT_EQ(cap->StopCapture(), 0);
    EXPECT_EQ(cap->CloseDevice(), 0);

    // An identity naming nothing is accepted; the open is what fails.
    const TrvAEdeviceID missing = Identity("0x310", "plughw:9,0");
    EXPECT_EQ(cap->SetDevice(&missing), 0);
    EXPECT_FALSE(cap->IsFormatSupport(Pcm16(16000, 1)));
    TRVWAVEFORMAT f = Pcm16(16000, 1);
    EXPECT_EQ(cap->GetDefaultFormat(&f), TRVAE_DEVICE_ERROR_OPEN);
    EXPECT_EQ(cap->OpenDevice(&f), TRVAE_DEVICE_ERROR_OPEN);

    // IsDeviceSet compares everything but the direction.
    TrvAEdeviceID other = missing;
    other.flow = TRVAE_DEVICE_RENDER;
    EXPECT_TRUE(cap->IsDeviceSet(&other));
    other.sFriendlyName = "x";
    EXPECT_FALSE(cap->IsDeviceSet(&other));
    EXPECT_FALSE(cap->IsDeviceSet(nullptr));
}

TEST(TrvAeAudioPlatform, KindOfTheWaveIDChoosesOSSOrALSA)
{
    static std::vector<std::string> ossOpens;
    static std::vector<std::string> alsaOpens;
    ossOpens.clear();
    alsaOpens.clear();
    ScopedBackend be;
    be->open = [](const char* path, int) {
        ossOpens.push_back(path);
        errno = ENOENT;
        return -1;
    };
    be->pcm_open = [](snd_pcm_t**, const char* name, snd_pcm_stream_t, int) {
        alsaOpens.push_back(name);
        errno = ENOENT;
        return -ENOENT;
    };
    be.Install();

    struct Case
    {
        const char* core;
        bool oss;
    } const kCases[] = {{"0x400", true}, {"0x401", true}, {"0x100", false}, {"0x200", false}, {"", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.core);
        ossOpens.clear();
        alsaOpens.clear();
        CaptureDriver cap;
        const TrvAEdeviceID id = Identity(c.core, "/nonexistent/dsp");
        ASSERT_EQ(cap->SetDevice(&id), 0);
        EXPECT_FALSE(cap->IsFormatSupport(Pcm16(16000, 1)));
        EXPECT_EQ(ossOpens.size(), c.oss ? 1u : 0u);
        EXPECT_EQ(alsaOpens.size(), c.oss ? 0u : 1u);
    }
}

namespace {

// What a device of the other kind saw while a driver's handle stayed open.
struct KindCalls
{
    std::atomic<int> ossOpens{0};
    std::atomic<int> ioctls{0};
    std::atomic<int> ioctlsOffTheFile{0};
    std::atomic<int> pcmCalls{0};
    std::atomic<int> nullPcmCalls{0};
};
KindCalls g_kind;
const int kFakeDspFd = 901;
const TrvAEdeviceID kFakeDsp = Identity("0x400", "/fake/dsp");

// Stands for every PCM call in the row where no PCM is open.
template <typename R, typename... A>
R RecordPcmCall(snd_pcm_t* pcm, A...)
{
    ++g_kind.pcmCalls;
    if (!pcm)
        ++g_kind.nullPcmCalls;
    return -EINVAL;
}

}  // namespace

TEST(TrvAeAudioPlatform, NewIdentityOfTheOtherKindLeavesTheOpenHandleInCharge)
{
    struct Case
    {
        const char* name;
        const TrvAEdeviceID& first;
        const TrvAEdeviceID& second;
        bool ossOpen;
    } const kCases[] = {
        {"ALSA open, then an OSS identity", kDefault, kFakeDsp, false},
        {"OSS open, then an ALSA identity", kFakeDsp, kDefault, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_kind.ossOpens = 0;
        g_kind.ioctls = 0;
        g_kind.ioctlsOffTheFile = 0;
        g_kind.pcmCalls = 0;
        g_kind.nullPcmCalls = 0;
        ScopedBackend be;
        be->open = [](const char*, int) {
            ++g_kind.ossOpens;
            return kFakeDspFd;
        };
        be->close = [](int fd) { return fd == kFakeDspFd ? 0 : -1; };
        // The device keeps every value asked for.
        be->ioctl = [](int fd, unsigned long, void*) {
            ++g_kind.ioctls;
            if (fd != kFakeDspFd)
                ++g_kind.ioctlsOffTheFile;
            return 0;
        };
        if (c.ossOpen) {
            be->pcm_open = [](snd_pcm_t**, const char*, snd_pcm_stream_t, int) {
                ++g_kind.pcmCalls;
                return -ENODEV;
            };
            be->pcm_close = RecordPcmCall;
            be->pcm_prepare = RecordPcmCall;
            be->hw_params_any = RecordPcmCall;
            be->hw_params_set_access = RecordPcmCall;
            be->hw_params_set_channels = RecordPcmCall;
            be->hw_params_set_channels_near = RecordPcmCall;
            be->hw_params_set_rate = RecordPcmCall;
            be->hw_params_set_rate_near = RecordPcmCall;
            be->hw_params_set_format = RecordPcmCall;
            be->hw_params_set_buffer_size_near = RecordPcmCall;
            be->hw_params_set_period_size_near = RecordPcmCall;
            be->hw_params = RecordPcmCall;
        }
        be.Install();
        {
            CaptureDriver cap;
            const TRVWAVEFORMAT f = Pcm16(48000, 1);
            ASSERT_EQ(cap->SetDevice(&c.first), 0);
            EXPECT_TRUE(cap->IsFormatSupport(f));
            ASSERT_EQ(cap->SetDevice(&c.second), 0);
            EXPECT_TRUE(cap->IsFormatSupport(f));
            EXPECT_EQ(cap->OpenDevice(&f), 0);
            EXPECT_EQ(cap->CloseDevice(), 0);
        }
        EXPECT_EQ(g_kind.ossOpens.load(), c.ossOpen ? 1 : 0);
        EXPECT_EQ(g_kind.ioctlsOffTheFile.load(), 0);
        if (c.ossOpen) {
            EXPECT_GT(g_kind.ioctls.load(), 0);
            EXPECT_EQ(g_kind.pcmCalls.load(), 0);
            EXPECT_EQ(g_kind.nullPcmCalls.load(), 0);
        } else {
            EXPECT_EQ(g_kind.ioctls.load(), 0);
        }
    }
}

TEST(TrvAeAudioPlatformAlsa, NegotiatesOnTheDefaultPcm)
{
    CaptureDriver cap;
    ASSERT_EQ(cap->SetDevice(&kDefault), 0);
    EXPECT_TRUE(cap->IsFormatSupport(Pcm16(48000, 1)));
    TRVWAVEFORMAT f = {};
    ASSERT_EQ(cap->GetDefaultFormat(&f), 0);
    EXPECT_EQ(f.dwSize, 20u);
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 2);
    EXPECT_EQ(f.nAvgBytesPerSec, 16000u);

    TrvTraceDoubleClient trace;
    trace.Clear();
    const TRVWAVEFORMAT want = Pcm16(16000, 1);
    ASSERT_EQ(cap->OpenDevice(&want), 0);
    EXPECT_TRUE(trace.Contains("CTrvAeAudioCapturePlatformUnix::OpenDevice ===> m_wfxInput.nSamplesPerSec = 16000"));
    EXPECT_EQ(cap->CloseDevice(), 0);
    EXPECT_EQ(cap->CloseDevice(), 0);
}

namespace {

// Calls made on hardware parameters that were never allocated.
std::atomic<int> g_unallocatedParamCalls{0};

// Stands for every parameter setter while the allocation fails.
template <typename R, typename... A>
R RecordParamsCall(snd_pcm_t*, snd_pcm_hw_params_t* params, A...)
{
    if (!params)
        ++g_unallocatedParamCalls;
    return -EINVAL;
}

void FailParamsMalloc(TrvAeSoundBackend& be)
{
    be.hw_params_malloc = [](snd_pcm_hw_params_t** params) {
        *params = nullptr;
        errno = ENOMEM;
        return -ENOMEM;
    };
    be.hw_params_free = [](snd_pcm_hw_params_t* params) {
        if (!params)
            ++g_unallocatedParamCalls;
    };
    be.hw_params_any = RecordParamsCall;
    be.hw_params_set_access = RecordParamsCall;
    be.hw_params_set_channels = RecordParamsCall;
    be.hw_params_set_channels_near = RecordParamsCall;
    be.hw_params_set_rate = RecordParamsCall;
    be.hw_params_set_rate_near = RecordParamsCall;
    be.hw_params_set_format = RecordParamsCall;
    be.hw_params_set_buffer_size_near = RecordParamsCall;
    be.hw_params_set_period_size_near = RecordParamsCall;
    be.hw_params = RecordParamsCall;
}

// Stands for a parameter setter that the device refuses.
template <typename R, typename... A>
R RefuseParamsCall(snd_pcm_t*, snd_pcm_hw_params_t*, A...)
{
    errno = EINVAL;
    return -EINVAL;
}

// The hardware-parameter lines of the capture driver's open, in order,
// without the class prefix and the " this=" part.
std::vector<std::string> HwParamsLines(const TrvTraceDoubleClient& trace)
{
    const std::string prefix = "CTrvAeAudioCapturePlatformUnix::OpenDevice ===> snd_pcm_hw_params";
    std::vector<std::string> lines;
    for (const TrvTraceRecord& r : trace.Records()) {
        std::string text = r.text;
        const size_t at = text.find(prefix);
        if (at == std::string::npos)
            continue;
        text = text.substr(at + prefix.size() - std::string("snd_pcm_hw_params").size());
        lines.push_back(text.substr(0, text.find(" this=")));
    }
    return lines;
}

}  // namespace

// The channel step ends with its line whether or not the exact count took,
// the rate step with its line when the nearest rate was asked for; a refused
// exact call is the way to the nearest one, not a failure line. The refused
// access and format calls mark where the two steps stand.
TEST(TrvAeAudioPlatformAlsa, ChannelAndRateStepsAreTracedWhereTheyEnd)
{
    const std::string kAccess = "snd_pcm_hw_params_set_access, errno = 22";
    const std::string kFormat = "snd_pcm_hw_params_set_format, errno = 22";
    const std::string kChannels = "snd_pcm_hw_params_set_channels_near, m_wfxInput.nChannels = 2";
    const std::string kRate = "snd_pcm_hw_params_set_rate_near, m_wfxInput.nSamplesPerSec = 16000";
    struct Case
    {
        const char* name;
        bool exactChannels, nearChannels, exactRate, nearRate;  // which calls the device refuses
        std::vector<std::string> lines;
    } const kCases[] = {
        {"exact values taken", false, false, false, false, {kAccess, kChannels, kFormat}},
        {"nearest channels", true, false, false, false, {kAccess, kChannels, kFormat}},
        {"nearest rate", false, false, true, false, {kAccess, kChannels, kRate, kFormat}},
        {"nearest refused too",
         true,
         true,
         true,
         true,
         {kAccess, "snd_pcm_hw_params_set_channels_near, errno = 22", kChannels,
          "snd_pcm_hw_params_set_rate_near, errno = 22", kRate, kFormat}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedBackend be;
        be->hw_params_set_access = RefuseParamsCall;
        be->hw_params_set_format = RefuseParamsCall;
        if (c.exactChannels)
            be->hw_params_set_channels = RefuseParamsCall;
        if (c.nearChannels)
            be->hw_params_set_channels_near = RefuseParamsCall;
        if (c.exactRate)
            be->hw_params_set_rate = RefuseParamsCall;
        if (c.nearRate)
            be->hw_params_set_rate_near = RefuseParamsCall;
        be.Install();
        TrvTraceDoubleClient trace;
        ASSERT_TRUE(trace.IsLoaded());
        CaptureDriver cap;
        ASSERT_EQ(cap->SetDevice(&kDefault), 0);
        trace.Clear();
        const TRVWAVEFORMAT f = Pcm16(16000, 2);
        cap->OpenDevice(&f);  // what the refusals leave of the open is not the point
        EXPECT_EQ(HwParamsLines(trace), c.lines);
    }
}

TEST(TrvAeAudioPlatformAlsa, FailedInstallOrPrepareLeavesTheDriverClosed)
{
    static std::atomic<int> closes{0};
    struct Case
    {
        const char* name;
        void (*fail)(TrvAeSoundBackend& be);
    } const kCases[] = {
        {"snd_pcm_hw_params",
         [](TrvAeSoundBackend& be) { be.hw_params = [](snd_pcm_t*, snd_pcm_hw_params_t*) { return -EINVAL; }; }},
        {"snd_pcm_prepare", [](TrvAeSoundBackend& be) { be.pcm_prepare = [](snd_pcm_t*) { return -EIO; }; }},
        // No parameters to set: the probe and the open stop there.
        {"snd_pcm_hw_params_malloc", FailParamsMalloc},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedBackend be;
        c.fail(*be.operator->());
        be->pcm_close = [](snd_pcm_t* pcm) {
            ++closes;
            return TrvAeRealSoundBackend().pcm_close(pcm);
        };
        be.Install();
        closes = 0;
        g_unallocatedParamCalls = 0;
        {
            CaptureDriver cap;
            PlaybackDriver play;
            ASSERT_EQ(cap->SetDevice(&kDefault), 0);
            ASSERT_EQ(play->SetDevice(&kDefault), 0);
            const TRVWAVEFORMAT f = Pcm16(48000, 1);
            // The probes run on the open handle too; what they answer is
            // not the point here.
            cap->IsFormatSupport(f);
            TRVWAVEFORMAT probed = f;
            cap->GetDefaultFormat(&probed);
            EXPECT_EQ(cap->OpenDevice(&f), TRVAE_DEVICE_ERROR_CAPTURE_PREPARE);
            EXPECT_EQ(play->OpenDevice(&f), TRVAE_DEVICE_ERROR_PLAYBACK_PREPARE);
            EXPECT_EQ(closes.load(), 2);
            // Closed already: a later close changes nothing.
            EXPECT_EQ(cap->CloseDevice(), 0);
            EXPECT_EQ(play->CloseDevice(), 0);
            EXPECT_EQ(closes.load(), 2);
        }
        EXPECT_EQ(g_unallocatedParamCalls.load(), 0);
    }
}

TEST(TrvAeAudioPlatformAlsa, PlayedBlocksLandByteExactAndStopIsPrompt)
{
    std::vector<std::string> blocks;
    for (unsigned i = 0; i < 5; ++i)
        blocks.push_back(Counting(2880, i * 31));
    PatternSink sink(blocks);
    {
        PlaybackDriver play;
        ASSERT_EQ(play->SetSink(&sink), 0);
        ASSERT_EQ(play->SetDevice(&kDefault), 0);
        ASSERT_TRUE(play->IsFormatSupport(Pcm16(48000, 1)));
        const TRVWAVEFORMAT f = Pcm16(48000, 1);
        ASSERT_EQ(play->OpenDevice(&f), 0);
        ASSERT_EQ(play->StartPlayback(), 0);
        EXPECT_EQ(play->StartPlayback(), 0);  // running already: nothing more
        ASSERT_TRUE(WaitUntil([&] { return sink.EmptyAsks() > 0; }));
        const double ms = MillisecondsOf([&] { EXPECT_EQ(play->StopPlayback(), 0); });
        EXPECT_LT(ms, 50.0);
        EXPECT_EQ(play->CloseDevice(), 0);
    }
    EXPECT_EQ(ReadFile(PlayFile()), sink.All());
}

TEST(TrvAeAudioPlatformAlsa, CapturedSineReturnsAsWholeBlocks)
{
    const std::string sine = SoxSine(48000, 0.5);
    ASSERT_EQ(sine.size(), 48000u);
    WriteFile(CaptureFile(), sine);
    CollectSink sink;
    CaptureDriver cap;
    ASSERT_EQ(cap->SetSink(&sink), 0);
    ASSERT_EQ(cap->SetDevice(&kDefault), 0);
    const TRVWAVEFORMAT f = Pcm16(48000, 1);
    ASSERT_EQ(cap->OpenDevice(&f), 0);
    ASSERT_EQ(cap->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() >= 8; }));
    const double ms = MillisecondsOf([&] { EXPECT_EQ(cap->StopCapture(), 0); });
    EXPECT_LT(ms, 50.0);
    cap->CloseDevice();
    const std::vector<std::string> got = sink.Blocks();
    ASSERT_GE(got.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i], sine.substr(i * 2880, 2880));
    }
}

TEST(TrvAeAudioPlatformAlsa, OverrunIsPreparedAndTheBlockCompleted)
{
    ScopedBackend be;
    InstallScript(be);
    g_script.Reset({480, -EPIPE, kFull});
    CollectSink sink;
    CaptureDriver cap;
    cap->SetSink(&sink);
    cap->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(48000, 1);
    ASSERT_EQ(cap->OpenDevice(&f), 0);
    const int preparesAtOpen = g_script.prepares.load();
    ASSERT_EQ(cap->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() >= 1; }));
    cap->StopCapture();
    EXPECT_EQ(g_script.prepares.load() - preparesAtOpen, 1);
    EXPECT_EQ(sink.Blocks()[0], Counting(2880, 0));
    // After the 480 frames the read asks for the rest of the block.
    ASSERT_GE(g_script.asked.size(), 3u);
    EXPECT_EQ(g_script.asked[0], 1440);
    EXPECT_EQ(g_script.asked[1], 960);
    EXPECT_EQ(g_script.asked[2], 960);
}

TEST(TrvAeAudioPlatformAlsa, TryAgainIsASilentRetry)
{
    ScopedBackend be;
    InstallScript(be);
    g_script.Reset({-EAGAIN, -EAGAIN, 100, -EAGAIN, kFull});
    CollectSink sink;
    CaptureDriver cap;
    cap->SetSink(&sink);
    cap->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(48000, 1);
    ASSERT_EQ(cap->OpenDevice(&f), 0);
    TrvTraceDoubleClient trace;
    trace.Clear();
    ASSERT_EQ(cap->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() >= 1; }));
    cap->StopCapture();
    EXPECT_EQ(sink.Blocks()[0], Counting(2880, 0));
    EXPECT_FALSE(trace.Contains("errno"));
    EXPECT_FALSE(trace.Contains("CloseDevice"));
}

TEST(TrvAeAudioPlatformAlsa, OtherErrorsReopenEveryFiveMillisecondsAndCompleteTheBlock)
{
    ScopedBackend be;
    InstallScript(be);
    g_script.Reset({500, -EIO, kFull});
    CollectSink sink;
    int callsAtFirstBlock = -1;
    sink.onData = [&] {
        if (callsAtFirstBlock < 0)
            callsAtFirstBlock = g_script.calls.load();
    };
    CaptureDriver cap;
    cap->SetSink(&sink);
    cap->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(48000, 1);
    ASSERT_EQ(cap->OpenDevice(&f), 0);
    g_script.opens = 0;
    g_script.openTimes.clear();
    g_script.failOpens = 6;  // the device stays away for six reopen attempts
    TrvTraceDoubleClient trace;
    trace.Clear();
    ASSERT_EQ(cap->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() >= 1; }));
    cap->StopCapture();

    // Seven opens: six refused, the last one good; no read on the closed device.
    EXPECT_EQ(g_script.opens.load(), 7);
    EXPECT_EQ(callsAtFirstBlock, 3);
    EXPECT_EQ(sink.Blocks()[0], Counting(2880, 0));
    for (size_t i = 1; i < g_script.openTimes.size(); ++i) {
        const double gap =
            std::chrono::duration<double, std::milli>(g_script.openTimes[i] - g_script.openTimes[i - 1]).count();
        EXPECT_GE(gap, 4.5) << i;
    }
    // Every attempt traced: the device's error, then per refused reopen its
    // line and the closed device's -EBADF.
    int errorLines = 0;
    int closedLines = 0;
    int openLines = 0;
    for (const TrvTraceRecord& r : trace.Records()) {
        const std::string text(r.text);
        errorLines += text.find("Capture ===> nLen =  -5 errno = ") != std::string::npos;
        closedLines += text.find("Capture ===> nLen =  -9 errno = ") != std::string::npos;
        openLines += text.find("OpenDevice ===> snd_pcm_open, errno = ") != std::string::npos;
    }
    EXPECT_EQ(errorLines, 1);
    EXPECT_EQ(closedLines, 6);
    EXPECT_EQ(openLines, 6);
}

namespace {

// Capture on "default" with the scripted transfers, every reopen refused
// from the start on: after the script's error the device stays away.
::testing::AssertionResult StartCaptureIntoAnOutage(CaptureDriver& cap, ITrvAeAudioDataSink* sink,
                                                    std::vector<long> script)
{
    g_script.Reset(std::move(script));
    cap->SetSink(sink);
    cap->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(48000, 1);
    if (cap->OpenDevice(&f) != 0)
        return ::testing::AssertionFailure() << "OpenDevice";
    g_script.failOpens = 1000000;
    if (cap->StartCapture() != 0)
        return ::testing::AssertionFailure() << "StartCapture";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TrvAeAudioPlatformAlsa, StopDuringAnOutageEndsTheThreadWithoutABlock)
{
    ScopedBackend be;
    InstallScript(be);
    CollectSink sink;
    CaptureDriver cap;
    ASSERT_TRUE(StartCaptureIntoAnOutage(cap, &sink, {100, -EIO}));
    ASSERT_TRUE(WaitUntil([&] { return g_script.opens.load() >= 4; }));
    const double ms = MillisecondsOf([&] { cap->StopCapture(); });
    EXPECT_LT(ms, 50.0);
    EXPECT_EQ(sink.Count(), 0);
    g_script.failOpens = 0;
}

namespace {

// The devices a test's driver opened, "oss <path>" or "alsa <name>", in order.
struct OpenLog
{
    std::mutex lock;
    std::vector<std::string> opens;
    std::atomic<int> readsOffTheFile{0};

    void Add(const std::string& open)
    {
        std::lock_guard<std::mutex> g(lock);
        opens.push_back(open);
    }
    std::vector<std::string> Opens()
    {
        std::lock_guard<std::mutex> g(lock);
        return opens;
    }
} g_opens;

// An OSS capture device on kFakeDspFd whose reads follow g_script byte by byte.
ssize_t ScriptDspRead(int fd, void* buf, size_t count)
{
    if (fd != kFakeDspFd) {
        ++g_opens.readsOffTheFile;
        errno = EBADF;
        return -1;
    }
    const long n = g_script.Step(static_cast<long>(count), 1, static_cast<unsigned char*>(buf), nullptr);
    if (n < 0) {
        errno = static_cast<int>(-n);
        return -1;
    }
    return n;
}

}  // namespace

// An identity set after the device was opened takes effect at the owner's
// next open: a device error while the thread runs reopens the device it was
// running on, and the block goes on there.
TEST(TrvAeAudioPlatform, RecoveryReopensTheDeviceItClosedNotANewIdentity)
{
    struct Case
    {
        const char* name;
        const TrvAEdeviceID& opened;
        const TrvAEdeviceID& later;
        const char* open;
    } const kCases[] = {
        {"OSS open, then an ALSA identity", kFakeDsp, kDefault, "oss /fake/dsp"},
        {"ALSA open, then an OSS identity", kDefault, kFakeDsp, "alsa default"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> g(g_opens.lock);
            g_opens.opens.clear();
        }
        g_opens.readsOffTheFile = 0;
        ScopedBackend be;
        be->open = [](const char* path, int) {
            g_opens.Add(std::string("oss ") + path);
            return kFakeDspFd;
        };
        be->close = [](int fd) { return fd == kFakeDspFd ? 0 : -1; };
        be->ioctl = [](int, unsigned long, void*) { return 0; };
        be->read = ScriptDspRead;
        be->pcm_readi = ScriptReadi;
        be->pcm_open = [](snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
            g_opens.Add(std::string("alsa ") + name);
            return TrvAeRealSoundBackend().pcm_open(pcm, name, stream, mode);
        };
        be.Install();
        g_script.Reset({500, -EIO, kFull});
        CollectSink sink;
        {
            CaptureDriver cap;
            cap->SetSink(&sink);
            ASSERT_EQ(cap->SetDevice(&c.opened), 0);
            const TRVWAVEFORMAT f = Pcm16(48000, 1);
            ASSERT_EQ(cap->OpenDevice(&f), 0);
            ASSERT_EQ(cap->SetDevice(&c.later), 0);
            ASSERT_EQ(cap->StartCapture(), 0);
            EXPECT_TRUE(WaitUntil([&] { return sink.Count() >= 1; }));
            cap->StopCapture();
        }
        EXPECT_EQ(g_opens.Opens(), (std::vector<std::string>{c.open, c.open}));
        EXPECT_EQ(g_opens.readsOffTheFile.load(), 0);
        const std::vector<std::string> blocks = sink.Blocks();
        EXPECT_TRUE(!blocks.empty() && blocks[0] == Counting(2880, 0));
    }
}

// The owner may set an identity while the thread recovers over and over:
// the thread reads the device it runs on, never the identity being written
// (the thread sanitizer's run tells).
TEST(TrvAeAudioPlatformAlsa, IdentitySetDuringAnOutageIsNotReadByTheThread)
{
    ScopedBackend be;
    InstallScript(be);
    CollectSink sink;
    CaptureDriver cap;
    ASSERT_TRUE(StartCaptureIntoAnOutage(cap, &sink, {-EIO}));
    const TrvAEdeviceID other = Identity("0x100", "a PCM name long enough to be kept on the heap");
    const int opensAtStart = g_script.opens.load();
    for (int i = 0; i < 200 && g_script.opens.load() < opensAtStart + 8; ++i) {
        cap->SetDevice(i % 2 ? &kDefault : &other);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cap->StopCapture();
    EXPECT_GE(g_script.opens.load(), opensAtStart + 8);
    g_script.failOpens = 0;
}

// With TRVAE_PLAYOUT_LOG set, the thread also notes the stream's format and
// each block the device took: its first frame, its frames and when it was
// handed over, in order; a block the device took in parts (an underrun
// between) is one line.
TEST(TrvAeAudioPlatformAlsa, PlaybackWritesWholeFramesAndRecoversFromUnderrun)
{
    CTestTempFolder folder("playout_log_");
    const std::string log = folder.Path() + "/playout.txt";
    setenv("TRVAE_PLAYOUT_LOG", log.c_str(), 1);
    ScopedBackend be;
    InstallScript(be);
    g_script.Reset({-EPIPE, 200, kFull, kFull});
    PatternSink sink({Counting(959, 1), Counting(960, 2)});
    PlaybackDriver play;
    play->SetSink(&sink);
    play->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(16000, 1);
    ASSERT_EQ(play->OpenDevice(&f), 0);
    const int preparesAtOpen = g_script.prepares.load();
    ASSERT_EQ(play->StartPlayback(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.EmptyAsks() > 0; }));
    play->StopPlayback();
    EXPECT_EQ(g_script.prepares.load() - preparesAtOpen, 1);
    ASSERT_GE(g_script.asked.size(), 4u);
    EXPECT_EQ(g_script.asked[0], 479);  // 959 bytes: the odd byte is not played
    EXPECT_EQ(g_script.asked[1], 479);
    EXPECT_EQ(g_script.asked[2], 279);
    EXPECT_EQ(g_script.asked[3], 480);  // a 16 kHz block is 960 bytes
    EXPECT_EQ(g_script.written, Counting(959, 1).substr(0, 958) + Counting(960, 2));
    unsetenv("TRVAE_PLAYOUT_LOG");
    std::ifstream in(log);
    std::vector<std::string> kinds;
    std::vector<long long> firsts, frames;
    std::vector<double> times;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, at;
        words >> kind;
        kinds.push_back(kind);
        if (kind == "open") {
            unsigned rate = 0, channels = 0, bytes = 0;
            words >> rate >> channels >> bytes;
            EXPECT_EQ(rate, 16000u);
            EXPECT_EQ(channels, 1u);
            EXPECT_EQ(bytes, 2u);
            continue;
        }
        long long first = 0, n = 0;
        double time = 0;
        words >> first >> n >> at >> time;
        EXPECT_EQ(at, "at") << line;
        firsts.push_back(first);
        frames.push_back(n);
        times.push_back(time);
    }
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], "open");
    EXPECT_EQ(kinds[1], "play");
    ASSERT_GE(firsts.size(), 2u);
    EXPECT_EQ(firsts[0], 0);
    EXPECT_EQ(frames[0], 479);
    EXPECT_EQ(firsts[1], 479);
    EXPECT_EQ(frames[1], 480);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_LE(times[i - 1], times[i]);
    EXPECT_GT(times[0], 1.7e9);
}

// ---------------------------------------------------------------------------
// OSS on plain files

namespace {

struct DspScript
{
    std::mutex lock;
    std::vector<int> spaces;  // bytes free answered by SNDCTL_DSP_GETOSPACE, last one repeats
    size_t next = 0;
    int queries = 0;
    int fragment = 0;
    std::vector<int> queriesAtWrite;
} g_dsp;

int DspIoctl(int, unsigned long request, void* arg)
{
    std::lock_guard<std::mutex> g(g_dsp.lock);
    if (request == SNDCTL_DSP_GETOSPACE) {
        audio_buf_info* info = static_cast<audio_buf_info*>(arg);
        info->bytes = g_dsp.spaces[std::min(g_dsp.next, g_dsp.spaces.size() - 1)];
        ++g_dsp.next;
        ++g_dsp.queries;
        return 0;
    }
    if (request == SNDCTL_DSP_SETFRAGMENT)
        g_dsp.fragment = *static_cast<int*>(arg);
    return 0;  // channels, rate and sample size granted as asked
}

ssize_t DspWrite(int fd, const void* buf, size_t count)
{
    {
        std::lock_guard<std::mutex> g(g_dsp.lock);
        g_dsp.queriesAtWrite.push_back(g_dsp.queries);
    }
    return ::write(fd, buf, count);
}

}  // namespace

TEST(TrvAeAudioPlatformOss, PlaybackWaitsForFewerThanTwoQueuedBlocks)
{
    const std::string path = TestHome() + "dsp_play";
    WriteFile(path, std::string());
    {
        std::lock_guard<std::mutex> g(g_dsp.lock);
        // At open: the size before and after the fragment request. Then the
        // wait: 27008 bytes free leaves 5760 queued, two blocks, so it waits.
        g_dsp.spaces = {32768, 32768, 27008, 27008, 27009};
        g_dsp.next = 0;
        g_dsp.queries = 0;
        g_dsp.queriesAtWrite.clear();
    }
    ScopedBackend be;
    be->ioctl = DspIoctl;
    be->write = DspWrite;
    be.Install();
    PatternSink sink({Counting(2880, 5)});
    {
        PlaybackDriver play;
        play->SetSink(&sink);
        const TrvAEdeviceID id = Identity("0x400", path);
        play->SetDevice(&id);
        const TRVWAVEFORMAT f = Pcm16(48000, 1);
        ASSERT_EQ(play->OpenDevice(&f), 0);
        EXPECT_EQ(g_dsp.fragment, 0x4000D);
        ASSERT_EQ(play->StartPlayback(), 0);
        ASSERT_TRUE(WaitUntil([&] { return sink.EmptyAsks() > 0; }));
        play->StopPlayback();
    }
    ASSERT_EQ(g_dsp.queriesAtWrite.size(), 1u);
    EXPECT_EQ(g_dsp.queriesAtWrite[0], 5);
    EXPECT_EQ(ReadFile(path), sink.All());
}

TEST(TrvAeAudioPlatformOss, CaptureReadsWholeBlocksFromTheDeviceFile)
{
    // A plain file answers the OSS set-up requests with an error, which the
    // driver traces and passes over; the reads are real.
    const std::string path = TestHome() + "dsp_capture";
    const std::string data = Counting(960 * 4, 9);
    WriteFile(path, data);
    CollectSink sink;
    CaptureDriver cap;
    cap->SetSink(&sink);
    const TrvAEdeviceID id = Identity("0x400", path);
    cap->SetDevice(&id);
    EXPECT_TRUE(cap->IsFormatSupport(Pcm16(16000, 1)));
    const TRVWAVEFORMAT f = Pcm16(16000, 1);
    ASSERT_EQ(cap->OpenDevice(&f), 0);
    ASSERT_EQ(cap->StartCapture(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.Count() >= 4; }));
    cap->StopCapture();
    const std::vector<std::string> got = sink.Blocks();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], data.substr(i * 960, 960)) << i;
}

// ---------------------------------------------------------------------------
// Steady state

namespace {

class CountingCaptureSink : public ITrvAeAudioDataSink
{
public:
    void OnData(unsigned char*, int) override { ++blocks; }
    std::atomic<int> blocks{0};
};

class EndlessPlaybackSink : public ITrvAeAudioPlaybackDataSink
{
public:
    int OnNeedData(unsigned char* pData, int nLen) override
    {
        std::memset(pData, ++blocks & 0x7F, static_cast<size_t>(nLen));
        return nLen;
    }
    std::atomic<int> blocks{0};
};

void SleepUntil(const std::atomic<int>& value, int atLeast)
{
    for (int i = 0; i < 3000 && value.load() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The driver on ALSA's "default" at 48 kHz stereo, its thread pulling from
// the sink.
::testing::AssertionResult StartStereoPlayback(PlaybackDriver& play, ITrvAeAudioPlaybackDataSink* sink)
{
    play->SetSink(sink);
    play->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(48000, 2);
    if (play->OpenDevice(&f) != 0)
        return ::testing::AssertionFailure() << "OpenDevice";
    if (play->StartPlayback() != 0)
        return ::testing::AssertionFailure() << "StartPlayback";
    return ::testing::AssertionSuccess();
}

}  // namespace

// A pull that gives nothing makes no device call and is asked again after a
// 5 ms sleep, also for as long as nothing comes; one that gives less than a
// frame makes a write of no frames.
TEST(TrvAeAudioPlatformAlsa, EmptyPullIsAskedAgainAfterFiveMilliseconds)
{
    ScopedBackend be;
    InstallScript(be);
    g_script.Reset({kFull, kFull});
    PatternSink sink({Counting(1, 1), "", Counting(960, 2)});  // 16-bit mono: 2-byte frames
    PlaybackDriver play;
    play->SetSink(&sink);
    play->SetDevice(&kDefault);
    const TRVWAVEFORMAT f = Pcm16(16000, 1);
    ASSERT_EQ(play->OpenDevice(&f), 0);
    ASSERT_EQ(play->StartPlayback(), 0);
    ASSERT_TRUE(WaitUntil([&] { return sink.EmptyAsks() >= 1; }));
    // The asks seen when the clock starts and stops: the first ask after the
    // start and the last one seen before the stop lie at least one 5 ms sleep
    // apart per ask between them, however late this thread looks.
    const auto first = std::chrono::steady_clock::now();
    const int before = sink.EmptyAsks();
    ASSERT_TRUE(WaitUntil([&] { return sink.EmptyAsks() >= before + 20; }));
    const int after = sink.EmptyAsks();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(play->StopPlayback(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
    EXPECT_GE(ms, 5.0 * (after - before - 1));
    std::lock_guard<std::mutex> g(g_script.lock);
    EXPECT_EQ(g_script.asked, (std::vector<long>{0, 480}));
    EXPECT_EQ(g_script.written, Counting(960, 2));
}

namespace {

// A sound card whose buffer is full until it drains: a write takes what
// room there is, else -EAGAIN; a wait for room gives a period's worth of
// room (when the card drains) or none (a device that says it is ready and
// still takes nothing).
struct DrainingCard
{
    std::atomic<long> room{0};
    std::atomic<long> written{0};
    std::atomic<int> refused{0};
    std::atomic<int> waits{0};
    std::atomic<bool> drains{true};
};
DrainingCard g_card;
const long kPeriodFrames = 480;

// A full card refuses the write; while it drains, a period of room is free
// again by the next try.
snd_pcm_sframes_t DrainingWritei(snd_pcm_t*, const void*, snd_pcm_uframes_t size)
{
    const long n = std::min(g_card.room.load(), static_cast<long>(size));
    if (n <= 0) {
        ++g_card.refused;
        if (g_card.drains)
            g_card.room += kPeriodFrames;
        return -EAGAIN;
    }
    g_card.room -= n;
    g_card.written += n;
    return n;
}

int DrainingWait(snd_pcm_t*, int)
{
    ++g_card.waits;
    return 1;
}

}  // namespace

// A full card buffer, or a block the card took only in part: the write is
// tried again after a 5 ms sleep, and every frame of room goes out with the
// next write. The thread never waits in the sound system.
TEST(TrvAeAudioPlatformAlsa, FullCardIsTriedAgainEveryFiveMilliseconds)
{
    ScopedBackend be;
    be->pcm_writei = DrainingWritei;
    be->pcm_wait = DrainingWait;
    be.Install();
    g_card.waits = 0;
    {
        g_card.drains = true;
        g_card.room = 0;
        g_card.written = 0;
        g_card.refused = 0;
        EndlessPlaybackSink sink;
        PlaybackDriver play;
        ASSERT_TRUE(StartStereoPlayback(play, &sink));
        SleepUntil(sink.blocks, 10);
        EXPECT_EQ(play->StopPlayback(), 0);
        const int blocks = sink.blocks.load();
        EXPECT_GE(blocks, 10);
        // Each whole block (1440 frames) was three periods of room; the
        // block being written at the stop may be cut.
        EXPECT_GE(g_card.written.load(), (blocks - 1) * 1440L);
        EXPECT_EQ(g_card.written.load(), g_card.refused.load() * kPeriodFrames - g_card.room.load());
    }
    {
        g_card.drains = false;
        g_card.room = 0;
        g_card.refused = 0;
        EndlessPlaybackSink sink;
        PlaybackDriver play;
        ASSERT_TRUE(StartStereoPlayback(play, &sink));
        SleepUntil(g_card.refused, 1);
        const auto t0 = std::chrono::steady_clock::now();
        const int before = g_card.refused.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // One try per 5 ms sleep at most.
        EXPECT_LE(g_card.refused.load() - before, int(ms / 5) + 2);
        EXPECT_EQ(play->StopPlayback(), 0);
    }
    EXPECT_EQ(g_card.waits.load(), 0);
}

// The test home's "default" is the file plugin over ALSA's null device,
// which takes every block at once: the driver used to pull from the mixer as
// fast as it could, a core spent and the file growing by gigabytes a
// minute. It now holds what it pulls to the clock, a few blocks ahead at
// most; the underlying card-paced path is FullCardIsTriedAgainEveryFiveMilliseconds'.
TEST(TrvAeAudioPlatformAlsa, DeviceThatNeverWaitsIsHeldToTheClock)
{
    EndlessPlaybackSink sink;
    PlaybackDriver play;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartStereoPlayback(play, &sink));
    SleepUntil(sink.blocks, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int blocks = sink.blocks.load();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(play->StopPlayback(), 0);
    EXPECT_EQ(play->CloseDevice(), 0);
    // 30 ms a block: what the clock allows, the lead (the 60 ms buffer the
    // driver asks for and 120 ms) and the block being pulled; before,
    // hundreds more.
    EXPECT_GE(blocks, 10);
    EXPECT_LE(blocks, int((ms + 60 + 120) / 30) + 2) << ms << " ms";
}

TEST(TrvAeAudioPlatformAlsa, DriverLoopsDoNotAllocate)
{
    ASSERT_TRUE(TrvAeAllocCount::Available());
    WriteFile(CaptureFile(), std::string(48000 * 2, '\x11'));
    {
        CountingCaptureSink sink;
        CaptureDriver cap;
        cap->SetSink(&sink);
        cap->SetDevice(&kDefault);
        const TRVWAVEFORMAT f = Pcm16(48000, 1);
        ASSERT_EQ(cap->OpenDevice(&f), 0);
        ASSERT_EQ(cap->StartCapture(), 0);
        SleepUntil(sink.blocks, 3);
        const uint64_t before = TrvAeAllocCount::Count();
        SleepUntil(sink.blocks, 10);
        const uint64_t after = TrvAeAllocCount::Count();
        cap->StopCapture();
        EXPECT_GE(sink.blocks.load(), 10);
        EXPECT_EQ(after - before, 0u) << "capture loop";
    }
    {
        EndlessPlaybackSink sink;
        PlaybackDriver play;
        ASSERT_TRUE(StartStereoPlayback(play, &sink));
        SleepUntil(sink.blocks, 3);
        const uint64_t before = TrvAeAllocCount::Count();
        SleepUntil(sink.blocks, 50);
        const uint64_t after = TrvAeAllocCount::Count();
        play->StopPlayback();
        EXPECT_GE(sink.blocks.load(), 50);
        EXPECT_EQ(after - before, 0u) << "playback loop";
    }
}
