// The module's sound-card channel: format conversion, blocks through real
// ALSA (the private home's "default" PCM writes and reads raw files), and the
// recovery and OSS rules with sound-system results changed through the
// backend table.
#include <gtest/gtest.h>

#include <linux/soundcard.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/device/tests/DeviceTestHome.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "player/audio/tests/TraceHome.h"
#include "player/audio/TrvAudioChannel.h"
#include "testing/CmAllocationCounter.h"

using namespace trvae_test;

namespace {

const int kAlsaDefault = 0x200;  // "default" PCM
const int kOss = 0x400;          // "/dev/dsp"

std::vector<int16_t> Samples(const unsigned char* p, unsigned long len)
{
    std::vector<int16_t> v(len / 2);
    std::memcpy(v.data(), p, v.size() * 2);
    return v;
}

std::vector<int16_t> Convert(const std::vector<int16_t>& in, TRV_AUDIO_FORMAT from, TRV_AUDIO_FORMAT to,
                             unsigned long* pLen = nullptr)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const unsigned long n = CTrvAudioChannel::ConvertData(reinterpret_cast<const unsigned char*>(in.data()),
                                                          in.size() * 2, &out, from, to);
    if (pLen)
        *pLen = n;
    std::vector<int16_t> v = n ? Samples(out, n) : std::vector<int16_t>();
    EXPECT_EQ(n == 0, out == nullptr);
    delete[] out;
    return v;
}

TEST(TrvAudioChannelConvert, ChannelsAndRates)
{
    const std::vector<int16_t> in = {1, -2, 3, -4, 5, -6, 7, -8};
    // Equal formats copy.
    EXPECT_EQ(Convert(in, {1, 8000, 16}, {1, 8000, 16}), in);
    // Mono to stereo repeats every sample: the length doubles.
    EXPECT_EQ(Convert(in, {1, 8000, 16}, {2, 8000, 16}),
              (std::vector<int16_t>{1, 1, -2, -2, 3, 3, -4, -4, 5, 5, -6, -6, 7, 7, -8, -8}));
    // Stereo to mono keeps the first of each pair.
    EXPECT_EQ(Convert(in, {2, 8000, 16}, {1, 8000, 16}), (std::vector<int16_t>{1, 3, 5, 7}));
    // 16 kHz to 8 kHz halves and keeps every second sample.
    EXPECT_EQ(Convert(in, {1, 16000, 16}, {1, 8000, 16}), (std::vector<int16_t>{1, 3, 5, 7}));
    // 8 kHz to 16 kHz repeats by nearest sample.
    EXPECT_EQ(Convert({10, 20, 30}, {1, 8000, 16}, {1, 16000, 16}), (std::vector<int16_t>{10, 10, 20, 20, 30, 30}));
    // Both stages at once: stereo 16 kHz to mono 8 kHz.
    EXPECT_EQ(Convert(in, {2, 16000, 16}, {1, 8000, 16}), (std::vector<int16_t>{1, 5}));
    // An odd resampled length is made even: 3 samples at 3/2 give 2 samples.
    unsigned long n = 0;
    Convert({4, 5, 6}, {1, 12000, 16}, {1, 8000, 16}, &n);
    EXPECT_EQ(n % 2, 0u);
    // 44.1 kHz to 8 kHz stays inside the input.
    std::vector<int16_t> ramp(441);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i);
    const std::vector<int16_t> down = Convert(ramp, {1, 44100, 16}, {1, 8000, 16});
    EXPECT_EQ(down.size(), 80u);
    EXPECT_LE(down.back(), 440);
}

TEST(TrvAudioChannelConvert, RefusesWhatItCannotConvert)
{
    const std::vector<int16_t> in = {1, 2, 3, 4};
    EXPECT_TRUE(Convert(in, {1, 8000, 8}, {1, 8000, 16}).empty());
    EXPECT_TRUE(Convert(in, {1, 8000, 16}, {1, 8000, 8}).empty());
    EXPECT_TRUE(Convert(in, {0, 8000, 16}, {1, 8000, 16}).empty());
    EXPECT_TRUE(Convert(in, {1, 0, 16}, {1, 8000, 16}).empty());
    EXPECT_TRUE(Convert({}, {1, 8000, 16}, {1, 8000, 16}).empty());
    EXPECT_EQ(CTrvAudioChannel::ConvertData(nullptr, 4, nullptr, {1, 8000, 16}, {1, 8000, 16}), 0u);
}

TEST(TrvAudioChannelConvert, RateChangeReadsNothingPastAShortInput)
{
    // Each input alone in an allocation of its own length, so that a read
    // past it is caught. Channels dropped or repeated take whole samples of
    // such a block too.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int fromRate, toRate;
        std::vector<int16_t> out;
        int fromChannels = 1, toChannels = 1;
    } const kCases[] = {
        {"one byte up", {0x11}, 8000, 16000, {0}},
        {"one byte down", {0x11}, 16000, 8000, {}},
        {"five bytes up", {0x01, 0x00, 0x02, 0x00, 0x7F}, 8000, 16000, {1, 1, 2, 2, 0x7F00}},
        {"three bytes at 3/2", {0x04, 0x00, 0x05}, 12000, 8000, {4}},
        {"three bytes mono to stereo", {0x01, 0x00, 0x02}, 8000, 8000, {1, 1}, 1, 2},
        {"three bytes stereo to mono", {0x01, 0x00, 0x02}, 8000, 8000, {}, 2, 1},
        {"seven bytes stereo to mono", {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04}, 8000, 8000, {1}, 2, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<unsigned char[]> in(new unsigned char[c.bytes.size()]);
        std::memcpy(in.get(), c.bytes.data(), c.bytes.size());
        unsigned char* out = nullptr;
        const unsigned long n =
            CTrvAudioChannel::ConvertData(in.get(), c.bytes.size(), &out, {c.fromChannels, c.fromRate, 16},
                                          {c.toChannels, c.toRate, 16});
        EXPECT_EQ(c.out, n ? Samples(out, n) : std::vector<int16_t>());
        EXPECT_EQ(n % 2, 0u);
        delete[] out;
    }
}

TEST(TrvAudioChannelConvert, SwapFollowsTheSwitch)
{
    unsigned char b[4] = {1, 2, 3, 4};
    CTrvAudioChannel::Swap(b, 4);
    EXPECT_EQ(b[0], 1);
    CTrvAudioChannel::SwapX(b, 4);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 1);
}

TEST(TrvAudioChannelAlsa, PlaybackAndRecordThroughTheFilePlugin)
{
    WriteFile(PlayFile(), "");
    {
        CTrvAudioChannel ch;
        std::vector<int16_t> block(80);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<int16_t>(i * 100 - 4000);
        unsigned char* p = reinterpret_cast<unsigned char*>(block.data());
        // Nothing moves before the start, without data or length.
        EXPECT_EQ(ch.Playback(p, 160), -1);
        ch.SetDevices(kAlsaDefault, kAlsaDefault);
        EXPECT_EQ(ch.Playback(p, 160), -1);
        ch.InitPlayback(1, 16000, 16);
        ch.StartPlayback();
        EXPECT_EQ(ch.Playback(nullptr, 160), -1);
        EXPECT_EQ(ch.Playback(p, 0), -1);
        const TRV_AUDIO_FORMAT dev = ch.GetPlaybackDeviceFormat();
        EXPECT_EQ(dev.nRates, 16000);
        EXPECT_EQ(ch.Playback(p, 160), 160 * dev.nChannels);
        // The same ids keep the open device.
        ch.SetDevices(kAlsaDefault, kAlsaDefault);
        EXPECT_EQ(ch.OpenSpeaker(), 0);
        EXPECT_EQ(ch.Playback(p, 160), 160 * dev.nChannels);
        ch.StopPlayback();
        EXPECT_EQ(ch.Playback(p, 160), -1);
    }
    const std::string played = ReadFile(PlayFile());
    ASSERT_GE(played.size(), 320u);
    const std::vector<int16_t> got = Samples(reinterpret_cast<const unsigned char*>(played.data()), 320);
    EXPECT_EQ(got[0], -4000);
    EXPECT_EQ(got[79], 79 * 100 - 4000);
    {
        // 8-bit blocks cannot be converted: nothing is written.
        CTrvAudioChannel ch8;
        ch8.SetDevices(kAlsaDefault, kAlsaDefault);
        ch8.InitPlayback(1, 8000, 8);
        ch8.StartPlayback();
        unsigned char b8[80] = {};
        EXPECT_EQ(ch8.Playback(b8, sizeof(b8)), 0);
        EXPECT_EQ(ReadFile(PlayFile()).size(), 0u);
    }

    std::string capture;
    for (int i = 0; i < 400; ++i) {
        const int16_t s = static_cast<int16_t>(i * 7);
        capture.append(reinterpret_cast<const char*>(&s), 2);
    }
    WriteFile(CaptureFile(), capture);
    CTrvAudioChannel rec;
    rec.SetDevices(kAlsaDefault, kAlsaDefault);
    unsigned char buf[160];
    EXPECT_EQ(rec.Record(buf, sizeof(buf)), -1);
    rec.StartRecord();
    ASSERT_EQ(rec.GetRecordDeviceFormat().nRates, 8000);
    EXPECT_EQ(rec.Record(buf, sizeof(buf)), 160);
    const std::vector<int16_t> in = Samples(buf, 160);
    EXPECT_EQ(in[0], 0);
    EXPECT_EQ(in[79], 79 * 7);
    rec.StopRecord();
}

// Scripted ALSA writes: one answer a call, then whole blocks.
std::vector<long> g_writes;
size_t g_nextWrite = 0;
int g_prepares = 0;
std::string g_written;

snd_pcm_sframes_t ScriptedWritei(snd_pcm_t*, const void* buf, snd_pcm_uframes_t n)
{
    long r = g_nextWrite < g_writes.size() ? g_writes[g_nextWrite++] : static_cast<long>(n);
    if (r > static_cast<long>(n))
        r = static_cast<long>(n);
    if (r > 0)
        g_written.append(static_cast<const char*>(buf), static_cast<size_t>(r) * 2);
    return r;
}

int CountedPrepare(snd_pcm_t* pcm)
{
    ++g_prepares;
    return TrvAeRealSoundBackend().pcm_prepare(pcm);
}

TEST(TrvAudioChannelAlsa, UnderrunPrepareAndPartialWrites)
{
    ScopedBackend be;
    be->pcm_writei = ScriptedWritei;
    be->pcm_prepare = CountedPrepare;
    be.Install();
    CTrvAudioChannel ch;
    ch.SetDevices(kAlsaDefault, kAlsaDefault);
    ch.StartPlayback();
    ASSERT_EQ(ch.GetPlaybackDeviceFormat().nChannels, 1);
    std::vector<int16_t> block(80);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<int16_t>(i);
    g_writes = {-EPIPE, 30, -EAGAIN};
    g_nextWrite = 0;
    g_prepares = 0;
    g_written.clear();
    EXPECT_EQ(ch.Playback(reinterpret_cast<unsigned char*>(block.data()), 160), 160);
    EXPECT_EQ(g_prepares, 1);
    // The frames of the under-run are written again, then the rest in order.
    EXPECT_EQ(Samples(reinterpret_cast<const unsigned char*>(g_written.data()), g_written.size()), block);
}

// A block that ends in part of a frame: what is left undone counts whole
// frames only, so the part is in what Playback reports moved.
TEST(TrvAudioChannelAlsa, APartFrameIsNotCountedAsLeft)
{
    struct Case
    {
        const char* name;
        bool takesNone;
        long result;
    } const kCases[] = {{"device takes every frame", false, 5}, {"device takes none", true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedBackend be;
        if (c.takesNone)
            be->pcm_writei = [](snd_pcm_t*, const void*, snd_pcm_uframes_t) -> snd_pcm_sframes_t { return -EAGAIN; };
        be.Install();
        CTrvAudioChannel ch;
        ch.SetDevices(kAlsaDefault, kAlsaDefault);
        ch.InitPlayback(2, 8000, 16);
        ch.StartPlayback();
        ASSERT_EQ(ch.GetPlaybackDeviceFormat().nChannels, 2);
        ASSERT_EQ(ch.GetPlaybackDeviceFormat().nBits, 16);
        unsigned char block[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(ch.Playback(block, sizeof(block)), c.result);
        ch.StopPlayback();
    }
}

// Every parameter call the device refuses is traced by its name, the exact
// channel and rate calls too, and the opening goes on with the nearest
// values; the channel writes no line of its own for the steps.
TEST(TrvAudioChannelAlsa, EveryRefusedParameterCallIsTracedByName)
{
    ScopedBackend be;
    be->hw_params_set_channels = [](snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int) {
        errno = EINVAL;
        return -EINVAL;
    };
    be->hw_params_set_rate = [](snd_pcm_t*, snd_pcm_hw_params_t*, unsigned int, int) {
        errno = EINVAL;
        return -EINVAL;
    };
    be.Install();
    // A home without the day's trace file: the lines go to the trace library.
    const CTraceHomeForTest home("channel_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    trace.Clear();
    CTrvAudioChannel ch;
    ch.SetDevices(kAlsaDefault, kAlsaDefault);
    ch.InitPlayback(1, 16000, 16);
    ch.StartPlayback();
    EXPECT_EQ(ch.GetPlaybackDeviceFormat().nRates, 16000);
    EXPECT_TRUE(trace.Contains("CTrvAudioChannel::OpenSpeaker ===> snd_pcm_hw_params_set_channels, errno = 22"));
    EXPECT_TRUE(trace.Contains("CTrvAudioChannel::OpenSpeaker ===> snd_pcm_hw_params_set_rate, errno = 22"));
    EXPECT_FALSE(trace.Contains("m_wfxInput"));
    ch.StopPlayback();
}

TEST(TrvAudioChannelAlsa, WriteTimeoutClosesTheDevice)
{
    ScopedBackend be;
    be->pcm_writei = [](snd_pcm_t*, const void*, snd_pcm_uframes_t) -> snd_pcm_sframes_t { return -EAGAIN; };
    be.Install();
    CTrvAudioChannel ch;
    ch.SetDevices(kAlsaDefault, kAlsaDefault);
    ch.StartPlayback();
    unsigned char block[160] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ch.Playback(block, sizeof(block)), 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 2000);
}

// A scripted OSS device: descriptor 77 for the PCM, 78 for the mixer.
int g_ossFree = 0;
int g_ossMixerValue = 0;
int g_ossStereo = 0;
int g_ossWritten = 0;
int g_ossLastWrite = -1;
int g_ossRate = 0;  // the rate the device grants; 0 grants the one asked for
int g_ossChannels = 0;  // likewise the channels
int g_ossBits = 0;      // and the sample size
int g_ossReadLimit = 1 << 30;
// Bytes the device gives before it fails for good (the PCM no longer opens).
int g_ossReadable = 1 << 30;

// Reads a ramp of samples 0, 1, 2, ..., at most g_ossReadLimit bytes a call.
ssize_t ChanOssRead(int, void* buf, size_t n)
{
    static int16_t next = 0;
    if (g_ossReadable <= 0) {
        errno = EIO;
        return -1;
    }
    n = std::min({n, static_cast<size_t>(g_ossReadLimit), static_cast<size_t>(g_ossReadable)});
    g_ossReadable -= static_cast<int>(n / 2 * 2);
    if (n == 0) {
        errno = EAGAIN;
        return -1;
    }
    int16_t* p = static_cast<int16_t*>(buf);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = next++;
    return static_cast<ssize_t>(n / 2 * 2);
}

int ChanOssOpen(const char* path, int)
{
    if (std::strstr(path, "mixer"))
        return 78;
    return g_ossReadable > 0 ? 77 : -1;
}

int ChanOssClose(int)
{
    return 0;
}

int ChanOssIoctl(int, unsigned long request, void* arg)
{
    if (request == SNDCTL_DSP_GETOSPACE) {
        audio_buf_info info{};
        info.bytes = g_ossFree;
        std::memcpy(arg, &info, sizeof(info));
    } else if (request == SOUND_MIXER_READ_STEREODEVS) {
        *static_cast<int*>(arg) = g_ossStereo;
    } else if (request == MIXER_READ(SOUND_MIXER_VOLUME)) {
        *static_cast<int*>(arg) = g_ossMixerValue;
    } else if (request == SNDCTL_DSP_SPEED && g_ossRate) {
        *static_cast<int*>(arg) = g_ossRate;
    } else if (request == SNDCTL_DSP_CHANNELS && g_ossChannels) {
        *static_cast<int*>(arg) = g_ossChannels;
    } else if (request == SNDCTL_DSP_SAMPLESIZE && g_ossBits) {
        *static_cast<int*>(arg) = g_ossBits;
    } else if (request == MIXER_WRITE(SOUND_MIXER_VOLUME)) {
        g_ossLastWrite = *static_cast<int*>(arg);
    }
    return 0;
}

ssize_t ChanOssWrite(int, const void*, size_t n)
{
    g_ossWritten += static_cast<int>(n);
    return static_cast<ssize_t>(n);
}

void InstallChanOss(ScopedBackend& be)
{
    be->open = ChanOssOpen;
    be->close = ChanOssClose;
    be->ioctl = ChanOssIoctl;
    be->write = ChanOssWrite;
    be->read = ChanOssRead;
    be.Install();
}

TEST(TrvAudioChannelOss, WaitsForRoomAndGivesUpWithoutWriting)
{
    ScopedBackend be;
    InstallChanOss(be);
    g_ossFree = 4096;
    CTrvAudioChannel ch;
    ch.SetDevices(kOss, kOss);
    ch.StartPlayback();
    unsigned char block[160] = {};
    g_ossWritten = 0;
    EXPECT_EQ(ch.Playback(block, sizeof(block)), 160);
    EXPECT_EQ(g_ossWritten, 160);
    // A device that never frees room: the wait ends and nothing is written.
    g_ossFree = 0;
    g_ossWritten = 0;
    EXPECT_EQ(ch.Playback(block, sizeof(block)), 0);
    EXPECT_EQ(g_ossWritten, 0);
}

TEST(TrvAudioChannelOss, StereoVolumeAveragesAndWritesBothBytes)
{
    ScopedBackend be;
    InstallChanOss(be);
    CTrvAudioChannel ch;
    ch.SetDevices(kOss, kOss);
    g_ossStereo = 1 << SOUND_MIXER_VOLUME;
    g_ossMixerValue = (71 << 8) | 60;
    EXPECT_EQ(ch.GetSpeakerVolume(), 66);
    ch.SetSpeakerVolume(40);
    EXPECT_EQ(g_ossLastWrite, (40 << 8) | 40);
    // The capture side on the same device shares the mixer.
    EXPECT_EQ(ch.InitMicrophone(), 0);
    EXPECT_EQ(ch.CloseMixer(1), 0);
    EXPECT_EQ(ch.CloseMixer(0), 0);
}

// A work block that cannot be had is traced with the errno the failed
// allocation left.
TEST(TrvAudioChannelOss, AWorkBlockWithoutMemoryIsTracedWithItsErrno)
{
    const CTraceHomeForTest home("convert_trace_");
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    const std::vector<int16_t> in(160, 7);
    struct Case
    {
        const char* name;
        TRV_AUDIO_FORMAT from, to;
        int64_t allocationsBefore;
        const char* line;
    } const kCases[] = {
        {"channels dropped", {2, 8000, 16}, {1, 8000, 16}, 0, "lpOutForChannel"},
        {"channels repeated", {1, 8000, 16}, {2, 8000, 16}, 0, "lpOutForChannel"},
        {"rate changed", {1, 8000, 16}, {1, 16000, 16}, 0, "lpOutForRate"},
        {"the result", {2, 8000, 16}, {1, 16000, 16}, 2, "*lpOut"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        unsigned char* out = nullptr;
        CmFailOneAllocationAfter(c.allocationsBefore);
        CmSetFailureErrno(ENOSPC);
        const unsigned long n = CTrvAudioChannel::ConvertData(reinterpret_cast<const unsigned char*>(in.data()),
                                                              in.size() * 2, &out, c.from, c.to);
        CmFailOneAllocationAfter(-1);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(trace.Contains(std::string("CTrvAudioChannel::ConvertData ===> ") + c.line + ", errno = 28"));
    }

    ScopedBackend be;
    InstallChanOss(be);
    CTrvAudioChannel ch;
    ch.SetDevices(kOss, kOss);
    ch.InitRecord(1, 8000, 16);
    ch.StartRecord();
    std::vector<int16_t> buf(160);
    trace.Clear();
    CmFailOneAllocationAfter(0);
    CmSetFailureErrno(ENOSPC);
    EXPECT_EQ(ch.Record(reinterpret_cast<unsigned char*>(buf.data()), 320), -1);
    CmFailOneAllocationAfter(-1);
    EXPECT_TRUE(trace.Contains("CTrvAudioChannel::Record ===> lpDataTmp, errno = 28"));
    ch.StopRecord();
}

TEST(TrvAudioChannelOss, RecordFromASlowerDevice)
{
    // The device grants less than asked: a lower rate or fewer channels are
    // made up (every sample twice), a sample size the conversion does not
    // take gives nothing and leaves the caller's buffer alone.
    struct Case
    {
        const char* name;
        int channels, rate, bits;            // asked
        int devChannels, devRate, devBits;   // granted (0: as asked)
        long result;
        bool ramp;  // the ramp arrives, each device sample twice
    } const kCases[] = {
        {"8 kHz for 16 kHz", 1, 16000, 16, 0, 8000, 0, 320, true},
        {"1 channel for 2", 2, 8000, 16, 1, 0, 0, 320, true},
        {"8 bits for 16", 1, 8000, 16, 0, 0, 8, 0, false},
        {"8 bits for 16, 1 channel for 2", 2, 8000, 16, 1, 0, 8, 0, false},
        {"all lower", 2, 16000, 16, 1, 8000, 8, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedBackend be;
        InstallChanOss(be);
        g_ossRate = c.devRate;
        g_ossChannels = c.devChannels;
        g_ossBits = c.devBits;
        CTrvAudioChannel ch;
        ch.SetDevices(kOss, kOss);
        ch.InitRecord(c.channels, c.rate, c.bits);
        ch.StartRecord();
        EXPECT_EQ(ch.GetRecordDeviceFormat().nRates, c.devRate ? c.devRate : c.rate);
        EXPECT_EQ(ch.GetRecordDeviceFormat().nChannels, c.devChannels ? c.devChannels : c.channels);
        EXPECT_EQ(ch.GetRecordDeviceFormat().nBits, c.devBits ? c.devBits : c.bits);
        // 10 ms of the asked format, with a guard after it.
        std::vector<int16_t> buf(161, -1);
        EXPECT_EQ(ch.Record(reinterpret_cast<unsigned char*>(buf.data()), 320), c.result);
        EXPECT_EQ(buf[160], -1);
        if (c.ramp) {
            EXPECT_EQ(buf[0], buf[1]);
            EXPECT_EQ(buf[2], buf[0] + 1);
            EXPECT_EQ(buf[159], buf[0] + 79);
        } else {
            EXPECT_EQ(std::vector<int16_t>(161, -1), buf);
        }
        // A device that delivers nothing: nothing is reported read.
        g_ossReadLimit = 0;
        EXPECT_EQ(ch.Record(reinterpret_cast<unsigned char*>(buf.data()), 320), 0);
        g_ossReadLimit = 1 << 30;
    }
    g_ossRate = 0;
    g_ossChannels = 0;
    g_ossBits = 0;
}

// Record reports what it handed over: the unread tail counted in the
// caller's format (an odd count taken 1 lower), off the bytes copied.
TEST(TrvAudioChannelOss, RecordCountsWhatItHandsOver)
{
    struct Case
    {
        const char* name;
        int rate, devRate;  // asked, granted
        int readable;       // device bytes before it fails
        long result;
        int copied;  // bytes written into the caller's buffer
    } const kCases[] = {
        // 640 device bytes make 320; 2 unread are 1 caller byte.
        {"16 kHz for 8 kHz, one sample unread", 8000, 16000, 638, 320, 320},
        {"16 kHz for 8 kHz, three samples unread", 8000, 16000, 634, 318, 320},
        // 220 device bytes convert to 318: the last 2 stay the caller's.
        {"11.025 kHz for 16 kHz, all read", 16000, 11025, 1 << 30, 318, 318},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScopedBackend be;
        InstallChanOss(be);
        g_ossRate = c.devRate;
        CTrvAudioChannel ch;
        ch.SetDevices(kOss, kOss);
        ch.InitRecord(1, c.rate, 16);
        ch.StartRecord();
        ASSERT_EQ(ch.GetRecordDeviceFormat().nRates, c.devRate);
        g_ossReadable = c.readable;
        std::vector<int16_t> buf(161, -1);
        EXPECT_EQ(ch.Record(reinterpret_cast<unsigned char*>(buf.data()), 320), c.result);
        EXPECT_EQ(buf[c.copied / 2], -1);
        g_ossReadable = 1 << 30;
    }
    g_ossRate = 0;
}

TEST(TrvAudioChannelOss, EachSideRunsFromItsStartToItsStop)
{
    ScopedBackend be;
    InstallChanOss(be);
    CTrvAudioChannel ch;
    ch.SetDevices(kOss, kOss);
    ch.InitPlayback(2, 16000, 16);
    ch.InitRecord(1, 11025, 8);
    const TRV_AUDIO_FORMAT* play = ch.GetPlaybackFormat();
    const TRV_AUDIO_FORMAT* rec = ch.GetRecordFormat();
    ASSERT_TRUE(play && rec);
    EXPECT_EQ(play->nChannels, 2);
    EXPECT_EQ(play->nRates, 16000);
    EXPECT_EQ(play->nBits, 16);
    EXPECT_EQ(rec->nChannels, 1);
    EXPECT_EQ(rec->nRates, 11025);
    EXPECT_EQ(rec->nBits, 8);

    EXPECT_EQ(ch.IsRunning(1), 0);
    EXPECT_EQ(ch.IsRunning(0), 0);
    ch.StartPlayback();
    EXPECT_EQ(ch.IsRunning(1), 1);
    EXPECT_EQ(ch.IsRunning(0), 0);
    ch.StartRecord();
    EXPECT_EQ(ch.IsRunning(0), 1);
    ch.StopPlayback();
    EXPECT_EQ(ch.IsRunning(1), 0);
    EXPECT_EQ(ch.IsRunning(0), 1);
    ch.StopRecord();
    EXPECT_EQ(ch.IsRunning(0), 0);
    // The pointers follow a later request.
    ch.InitPlayback(1, 8000, 16);
    EXPECT_EQ(play->nChannels, 1);
    EXPECT_EQ(play->nRates, 8000);
}

TEST(TrvAudioChannelDevice, NoDeviceFails)
{
    CTrvAudioChannel ch;
    EXPECT_EQ(ch.OpenSpeaker(), -1);
    EXPECT_EQ(ch.OpenMicrophone(), -1);
    EXPECT_EQ(ch.InitSpeaker(), -1);
    EXPECT_EQ(ch.GetSpeakerVolume(), 0);
    ch.StartPlayback();
    unsigned char b[4] = {};
    EXPECT_EQ(ch.Playback(b, 4), -1);
}

}  // namespace
