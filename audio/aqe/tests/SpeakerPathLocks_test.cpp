// The locks a 10 ms block takes on its way through the speaker path (the
// playback object's raw pull, the quality engine's modules, the block
// pools): those of what the path shares with other threads, not one per
// module that has no hook installed, nor two for each module lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/aqe/TrvAeAQE.h"
#include "audio/aqe/tests/ToneMixer.h"
#include "audio/device/TrvAeAudioPlayback.h"
#include "toolkit/tests/CmLockCounter.h"

TEST(SpeakerPathLocks, ABlockTakesTheSharedLocksOnly)
{
    if (!CmLockCount::Counts())
        GTEST_SKIP() << "no lock count under this sanitizer";
    CTRVAE_AQE aqe;
    CTrvAeAudioPlayback playback(false);
    CAqeToneMixer mixer(&aqe, 700.0, 12000.0);
    ASSERT_EQ(aqe.Initial(), 0);
    aqe.SetSinkPlaybackData(&playback);
    aqe.AddPlaybackTimer(&mixer);
    ASSERT_EQ(aqe.StartWork(), 0);
    playback.SetAQE(&aqe);
    std::vector<unsigned char> out(960);
    int outSize = 0;
    for (int i = 0; i < 50; ++i)  // the resamplers and the pools fill
        ASSERT_TRUE(playback.GetPlayBackRawData(out.data(), 960, outSize));
    uint64_t locks = 0;
    {
        const CmLockCount count;
        for (int i = 0; i < 100; ++i)
            playback.GetPlayBackRawData(out.data(), 960, outSize);
        locks = count.Locks();
    }
    // Still sound: the path ran.
    int16_t peak = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        int16_t s;
        std::memcpy(&s, out.data() + i, 2);
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    }
    EXPECT_GT(peak, 3000);
    // The block pools (four locks for each block made and freed), the far-end
    // buffer, the output module's receiver, the playback object's queue and
    // its pull: 20 a block; each block's reference count, guarded by a lock
    // of the block's own, adds 41 (one a hand-over); a lock for every
    // module's hooks and a second one for the path's entry would add 6.
    EXPECT_LE(locks, 100u * 61) << static_cast<double>(locks) / 100 << " locks a block";
    aqe.StopWork();
    aqe.RemoveSinkPlaybackData(&playback);
    aqe.Unload();
}
