// The OSS path of the drivers end to end. This machine has no OSS device, so
// the program runs with alsa-oss's libaoss preloaded: it serves "/dev/dsp"
// with real OSS requests over ALSA, whose "default" PCM the private home
// routes to raw files. Every open, ioctl, read and write is the real one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio/device/TrvAeAudioPlatformUnix.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "audio/device/tests/DriverTestUtil.h"

using namespace trvae_test;

namespace {

const TrvAEdeviceID kDsp = Identity("0x400", "/dev/dsp", "OSS");

// Whether the program started with libaoss preloaded. The variable goes
// then: the commands the tests run (sox, rm) would start with libaoss and
// the sanitizer's runtime in them, which ThreadSanitizer's cannot run in.
const bool g_bAossPreloaded = [] {
    const char* preload = std::getenv("LD_PRELOAD");
    const bool bPreloaded = preload && std::strstr(preload, "libaoss");
    unsetenv("LD_PRELOAD");
    return bPreloaded;
}();

void ExpectAoss()
{
    ASSERT_TRUE(g_bAossPreloaded) << "run this program with libaoss preloaded (alsa-oss)";
}

}  // namespace

TEST(OssThroughAoss, FormatsAreNegotiatedWithOSSRequests)
{
    ExpectAoss();
    ITrvAeAudioPlayPlatform* play = nullptr;
    ASSERT_EQ(TrvAeCreatePlaybackPlatform(&play), 0);
    ASSERT_EQ(play->SetDevice(&kDsp), 0);
    EXPECT_TRUE(play->IsFormatSupport(Pcm16(48000, 1)));
    TRVWAVEFORMAT f = {};
    ASSERT_EQ(play->GetDefaultFormat(&f), 0);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nAvgBytesPerSec, 16000u);
    TrvAeDestroyPlaybackPlatform(play);
}

TEST(OssThroughAoss, PlayedBlocksLandByteExact)
{
    ExpectAoss();
    std::vector<std::string> blocks;
    for (size_t i = 0; i < 4; ++i)
        blocks.push_back(Counting(2880, i * 2880));
    PatternSink sink(blocks);
    ITrvAeAudioPlayPlatform* play = nullptr;
    ASSERT_EQ(TrvAeCreatePlaybackPlatform(&play), 0);
    play->SetSink(&sink);
    ASSERT_EQ(play->SetDevice(&kDsp), 0);
    const TRVWAVEFORMAT f = Pcm16(48000, 1);
    ASSERT_EQ(play->OpenDevice(&f), 0);
    ASSERT_EQ(play->StartPlayback(), 0);
    EXPECT_TRUE(WaitUntil([&] { return sink.EmptyAsks() > 0; }));
    EXPECT_EQ(play->StopPlayback(), 0);
    EXPECT_EQ(play->CloseDevice(), 0);
    TrvAeDestroyPlaybackPlatform(play);
    EXPECT_EQ(ReadFile(PlayFile()), sink.All());
}

TEST(OssThroughAoss, CapturedSineReturnsAsWholeBlocks)
{
    ExpectAoss();
    const std::string path = TestHome() + "sine16k.raw";
    const std::string cmd = "sox -n -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + path + "' synth 0.3 sine 1000";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string sine = ReadFile(path);
    ASSERT_EQ(sine.size(), 9600u);
    WriteFile(CaptureFile(), sine);

    CollectSink sink;
    ITrvAeAudioCapturePlatform* cap = nullptr;
    ASSERT_EQ(TrvAeCreateCapturePlatform(&cap), 0);
    cap->SetSink(&sink);
    ASSERT_EQ(cap->SetDevice(&kDsp), 0);
    const TRVWAVEFORMAT f = Pcm16(16000, 1);
    ASSERT_EQ(cap->OpenDevice(&f), 0);
    ASSERT_EQ(cap->StartCapture(), 0);
    EXPECT_TRUE(WaitUntil([&] { return sink.Count() >= 6; }));
    cap->StopCapture();
    cap->CloseDevice();
    TrvAeDestroyCapturePlatform(cap);
    const std::vector<std::string> got = sink.Blocks();
    ASSERT_GE(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], sine.substr(i * 960, 960)) << i;
}
