// The real backend's calls that look a device up in ALSA's configuration:
// what ALSA complains of goes to the trace, not to standard error, and only
// while the call runs.
#include <gtest/gtest.h>

#include <string>

#include "audio/device/TrvAeSoundBackend.h"
#include "audio/device/tests/DeviceTestHome.h"
#include "platform/trvtrace/TrvTraceDoubleClient.h"
#include "testing/TestCapture.h"

namespace {

TEST(TrvAeSoundBackend, AlsaComplaintsGoToTheTraceNotToStandardError)
{
    const TrvAeSoundBackend& be = TrvAeRealSoundBackend();
    struct Case {
        const char* name;
        const char* device;
        int (*call)(const TrvAeSoundBackend& be, const char* device);
    } const kCases[] = {
        {"a PCM", "rvn_no_such_pcm",
         [](const TrvAeSoundBackend& b, const char* d) {
             snd_pcm_t* pcm = nullptr;
             const int rc = b.pcm_open(&pcm, d, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
             if (pcm)
                 b.pcm_close(pcm);
             return rc;
         }},
        {"a control", "rvn_no_such_ctl",
         [](const TrvAeSoundBackend& b, const char* d) {
             char name[64];
             return b.ctl_card_name(d, name, sizeof(name));
         }},
        {"a mixer", "rvn_no_such_mixer",
         [](const TrvAeSoundBackend& b, const char* d) {
             snd_mixer_t* mixer = nullptr;
             if (b.mixer_open(&mixer, 0) < 0)
                 return 0;
             const int rc = b.mixer_attach(mixer, d);
             b.mixer_close(mixer);
             return rc;
         }},
    };
    TrvTraceDoubleClient trace;
    ASSERT_TRUE(trace.IsLoaded());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        TestCaptureStderr();
        EXPECT_LT(c.call(be, c.device), 0);
        EXPECT_EQ(TestGetCapturedStderr(), "");
        EXPECT_TRUE(trace.Contains("ALSA ")) << "nothing of ALSA's in the trace";
        EXPECT_TRUE(trace.Contains(c.device)) << "the device is not named in the trace";
    }
    // Outside the calls ALSA's own handling stands as it was: the same open
    // made directly is complained of on standard error.
    TestCaptureStderr();
    snd_pcm_t* pcm = nullptr;
    EXPECT_LT(snd_pcm_open(&pcm, "rvn_no_such_pcm", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK), 0);
    EXPECT_NE(TestGetCapturedStderr().find("rvn_no_such_pcm"), std::string::npos);
}

}  // namespace
