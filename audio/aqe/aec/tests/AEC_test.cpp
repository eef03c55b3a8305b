// The echo canceller's frame pipeline: frame bookkeeping and refusals, the
// double-talk gain, the power statistics, echo removal on sox noise through
// a synthetic room, extreme inputs and the debug dump's private folder.
#include "audio/aqe/aec/AEC.h"
#include "audio/aqe/tests/AqeTestTools.h"
#include "audio/engine/tests/TrvAeAllocCount.h"
#include "testing/CmAllocationCounter.h"
#include "testing/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

using namespace trvaqe;

namespace {

// Far end (sox white noise on the 16-bit scale) and the microphone: the far
// end through a room of 60 ms delay and an exponentially decaying random
// response (RT60 200 ms), plus faint noise.
struct EchoScene
{
    std::vector<float> far, mic;
    // From sample jumpAt on, the echo comes delayMs2 late instead.
    EchoScene(int fs, double seconds, int delayMs, int delayMs2 = -1, size_t jumpAt = ~size_t(0), bool dry = false)
    {
        const std::vector<int16_t> pcm = aqetest::Pcm("sox -R" + aqetest::Synth(fs).substr(3) + "synth " +
                                                      std::to_string(seconds) + " whitenoise vol 0.1");
        far.assign(pcm.begin(), pcm.end());
        const int delay1 = fs * delayMs / 1000, delay2 = fs * (delayMs2 < 0 ? delayMs : delayMs2) / 1000,
                  taps = dry ? 1 : fs / 10;
        const double decay = std::exp(-std::log(1000.0) / (0.2 * fs));
        std::vector<double> h(taps);
        uint32_t seed = 12345;
        double a = 0.6;
        for (int k = 0; k < taps; ++k, a *= decay) {
            seed = seed * 1103515245u + 12345u;
            h[k] = a * (((seed >> 8) & 0xFFFF) / 32768.0 - 1.0) * (k == 0 ? 1.0 : 0.5);
        }
        mic.assign(far.size(), 0.0f);
        for (size_t n = 0; n < far.size(); ++n) {
            const int delay = n < jumpAt ? delay1 : delay2;
            double y = 0;
            for (int k = 0; k < taps; ++k)
                if (n >= size_t(delay + k))
                    y += h[k] * far[n - delay - k];
            seed = seed * 1103515245u + 12345u;
            mic[n] = float(y + 0.3 * (((seed >> 8) & 0xFF) / 128.0 - 1.0));
        }
    }
};

std::vector<float> RunCanceller(CAEC& aec, std::vector<float> mic, std::vector<float> far)
{
    const int n = aec.FrameSize();
    std::vector<float> out(mic.size(), 0.0f);
    for (size_t pos = 0; pos + n <= mic.size(); pos += n) {
        EXPECT_EQ(1, aec.process(mic.data() + pos, far.data() + pos, out.data() + pos, n, n, 0));
    }
    return out;
}

double Power(const std::vector<float>& x, size_t from, size_t to)
{
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p += double(x[i]) * x[i];
    return p / double(to - from);
}

} // namespace

TEST(AEC, FrameBookkeepingAndRefusals)
{
    struct Case
    {
        int mic, far, result, written;
        bool noMic = false, noFar = false, noOut = false;  // arrays passed as null
    };
    const Case cases[] = {
        {320, 160, 1, 320},   // one normal and one extra microphone frame
        {160, 320, 1, 160},   // one normal and one extra far-end frame
        {160, 160, 1, 160},
        {160, 480, -3, 0},    // frame counts two apart
        {480, 160, -3, 0},
        {1760, 1760, -1, 0},  // eleven frames
        {1600, 1760, -2, 0},
        {0, 0, 1, 0},
        // Negative lengths would start the extra frame before the arrays.
        {-160, 0, -1, 0},
        {0, -160, -2, 0},
        // Null arrays are refused where samples would be read or written.
        {160, 160, -1, 0, true},
        {160, 160, -1, 0, false, false, true},
        {160, 160, -2, 0, false, true},
        {0, 160, 1, 0, true, false, true},
    };
    for (const Case& c : cases) {
        CAEC aec(16000, 16.0f, 10.0f, 32768.0f);
        std::vector<float> mic(2000, 100.0f), far(2000, 100.0f);
        std::vector<float> out(2000, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(c.result, aec.process(c.noMic ? nullptr : mic.data(), c.noFar ? nullptr : far.data(),
                                        c.noOut ? nullptr : out.data(), c.mic, c.far, 0))
            << c.mic << "/" << c.far;
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(i < c.written, std::isfinite(out[i])) << c.mic << "/" << c.far << " sample " << i;
    }
}

TEST(AEC, DoubleTalkGainTable)
{
    CAEC aec(16000, 16.0f, 10.0f, 32768.0f);
    EXPECT_EQ(1.0f, aec.DTDGain(0.49f));
    EXPECT_EQ(1.0f, aec.DTDGain(0.8f));
    EXPECT_EQ(0.0f, aec.DTDGain(0.1f));
    EXPECT_EQ(0.0f, aec.DTDGain(0.0f));
    EXPECT_NEAR(0.5f - 0.5f * std::cos(65 * 3.1415925f / 128), aec.DTDGain(0.3f), 1e-6f);
    EXPECT_NEAR(0.512f, aec.DTDGain(0.3f), 1e-3f);
}

TEST(AEC, PowerStatisticsEverySecondFrame)
{
    CAEC aec(16000, 16.0f, 10.0f, 32768.0f);
    // The same conditioning as the canceller's, to know the frame powers.
    CPrePosAna pre(16000, 10.0f, 1);
    std::vector<float> mic(160), far(160), out(160), copy(160), cond(160);
    double sum = 0;
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 160; ++i) {
            far[i] = 0.0f;
            mic[i] = 3000.0f * std::sin(0.1f * (f * 160 + i));
        }
        copy = mic;
        pre.preprocess(copy.data(), cond.data(), 0);
        double p = 0;
        for (float x : cond) {
            const double v = (x + 32768.0 * 1.5259e-5) / 32768.0;
            p += v * v;
        }
        sum += p / 160;
        ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
        if (f == 0) {
            EXPECT_EQ(0.0f, aec.GetPwrSta(0));
        }
    }
    EXPECT_NEAR(sum / 8, aec.GetPwrSta(0), 1e-4 * sum);
    EXPECT_GT(aec.GetPwrSta(2), 0.0f);
}

TEST(AEC, RemovesARoomEchoOfNoise)
{
    const EchoScene scene(16000, 4.0, 60);
    CAEC aec(16000, 16.0f, 10.0f, 32768.0f);
    const std::vector<float> out = RunCanceller(aec, scene.mic, scene.far);
    const size_t from = 16000 * 5 / 2, to = scene.mic.size() - 400;
    const double erle = 10 * std::log10(Power(scene.mic, from, to) / Power(out, from, to));
    RecordProperty("erle_db", std::to_string(erle));
    EXPECT_GT(erle, 20.0) << "echo return loss enhancement " << erle << " dB";
    std::printf("echo return loss enhancement over the last 1.5 s: %.1f dB\n", erle);
    const Aec_outinfo info = aec.GetAecInfo();
    EXPECT_TRUE(info.echo_indicator == AE_ECHO_NOEXIST || info.echo_indicator == AE_ECHO_PRESENT_WEAK);
}

TEST(AEC, RecoversAfterTheEchoDelayJumps)
{
    // 60 ms for 2 s, then 140 ms: within 3 s the echo is down again.
    const int fs = 16000;
    const EchoScene scene(fs, 5.0, 60, 140, size_t(2 * fs));
    CAEC aec(fs, 16.0f, 10.0f, 32768.0f);
    const std::vector<float> out = RunCanceller(aec, scene.mic, scene.far);
    const size_t from = size_t(4.5 * fs), to = scene.mic.size() - 400;
    const double erle = 10 * std::log10(Power(scene.mic, from, to) / Power(out, from, to));
    std::printf("echo return loss enhancement 2.5 s after the delay jump: %.1f dB (use delay %d frames)\n", erle,
                aec.GetUseDelay());
    EXPECT_GT(erle, 15.0);
}

TEST(AEC, DryEchoMovesTheBulkDelayAndTheFiltersFollow)
{
    // A dry echo 120 ms late: the delay estimator settles on 12 frames and
    // moves the use delay from 3 to 7 frames, shifting the filters' history
    // and taps; the echo stays removed, at both working rates.
    for (int fs : {16000, 48000}) {
        const EchoScene scene(fs, 6.0, 120, -1, ~size_t(0), true);
        CAEC aec(fs, 16.0f, 10.0f, 32768.0f);
        const std::vector<float> out = RunCanceller(aec, scene.mic, scene.far);
        EXPECT_EQ(7, aec.GetUseDelay()) << fs;
        const size_t from = size_t(4.5 * fs), to = scene.mic.size() - 400;
        const double erle = 10 * std::log10(Power(scene.mic, from, to) / Power(out, from, to));
        std::printf("%d Hz: echo return loss enhancement after the bulk delay moved: %.1f dB\n", fs, erle);
        EXPECT_GT(erle, 20.0) << fs;
    }
}

TEST(AEC, RateWithoutAdaptiveFilterPassesTheMicrophone)
{
    // 8000 Hz has a filter bank but no adaptive filter: the microphone comes
    // through (22 ms late) instead of silence. (The noise reducer, off here,
    // would take the steady tone for noise.)
    CAEC aec(8000, 16.0f, 10.0f, 32768.0f);
    aec.SetNR_OnOff(OFF);
    std::vector<float> mic(80), far(80, 0.0f), out(80);
    double in = 0, got = 0;
    for (int f = 0; f < 100; ++f) {
        for (int i = 0; i < 80; ++i)
            mic[i] = 3000.0f * std::sin(0.3f * (f * 80 + i));
        if (f >= 50)
            for (float x : mic)
                in += double(x) * x;
        ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 80, 80, 0));
        if (f >= 50)
            for (float x : out)
                got += double(x) * x;
    }
    EXPECT_NEAR(0.0, 10 * std::log10(got / in), 0.5);
}

TEST(AEC, ExtremeInputsStayFinite)
{
    for (int fs : {16000, 48000}) {
        CAEC aec(fs, 16.0f, 10.0f, 32768.0f);
        const int n = fs / 100;
        std::vector<float> mic(n), far(n, 0.0f), out(n);
        for (int f = 0; f < 60; ++f) {
            for (int i = 0; i < n; ++i)
                mic[i] = (i / 7) % 2 ? 32767.0f : -32768.0f; // clipped full scale
            std::fill(far.begin(), far.end(), f % 3 ? 0.0f : 32767.0f);
            ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), n, n, 0));
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v)) << fs << " frame " << f;
        }
    }
}

TEST(AEC, FramesAllocateNothing)
{
    if (!TrvAeAllocCount::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    for (int fs : {16000, 48000}) {
        CAEC aec(fs, 16.0f, 10.0f, 32768.0f);
        const int n = fs / 100;
        std::vector<float> mic(2 * n), far(2 * n), out(2 * n);
        const uint64_t before = TrvAeAllocCount::Count();
        for (int f = 0; f < 30; ++f) {
            for (int i = 0; i < 2 * n; ++i) {
                far[i] = 3000.0f * std::sin(0.01f * (f * n + i) * (1 + i % 3));
                mic[i] = 0.4f * far[i];
            }
            // Normal frames, then an extra microphone and an extra far-end frame.
            ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), (f % 3 == 1) ? 2 * n : n,
                                     (f % 3 == 2) ? 2 * n : n, 0));
        }
        EXPECT_EQ(before, TrvAeAllocCount::Count()) << fs;
    }
}

// Each allocation of the construction failing in turn: the canceller throws
// and keeps nothing it made (the leak checker sees what it would keep).
TEST(AEC, ConstructionWithoutMemoryLeavesNothingBehind)
{
    for (int fs : {16000, 48000, 8000}) {
        SCOPED_TRACE(fs);
        CmFailingSweep sweep;
        for (int64_t k = 0; !sweep.bComplete; k++) {
            ASSERT_LT(k, 1000) << "the construction never completes";
            sweep.Run(true, k, [&] { CAEC aec(fs, 16.0f, 10.0f, 32768.0f); });
            EXPECT_EQ(!sweep.bComplete, sweep.bThrown) << k;
        }
        EXPECT_GT(sweep.nFailures, 10);
    }
}

namespace {

// Puts the working directory and the dump setting back however a test ends.
struct DumpPlaceRestorer
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    ~DumpPlaceRestorer()
    {
        std::error_code ec;
        std::filesystem::current_path(cwd, ec);
        unsetenv("RVN_AEC_DUMP_DIR");
    }
};

} // namespace

TEST(AEC, DebugDumpOnlyIntoAPrivateFolder)
{
    namespace fs = std::filesystem;
    // Goes with both folders however the test ends, after the restorer below
    // has left them.
    const CTestTempFolder home("aecdump_");
    const fs::path dir = fs::path(home.Path()) / "dump";
    const fs::path elsewhere = fs::path(home.Path()) / "cwd";
    auto count = [](const fs::path& d) { return std::distance(fs::directory_iterator(d), fs::directory_iterator()); };
    auto fresh = [](const fs::path& d, mode_t mode) {
        fs::remove_all(d);
        ASSERT_TRUE(fs::create_directory(d));
        ASSERT_EQ(0, chmod(d.c_str(), mode));
    };
    std::vector<float> mic(160, 10.0f), far(160, 5.0f), out(160);
    DumpPlaceRestorer restorer;

    // Without the setting the dump goes into the working directory; the
    // setting names another folder (the working directory then stays empty).
    // Either way a folder that others may write or enter gets nothing.
    struct Case
    {
        const char* name;
        bool bSetting;
        mode_t mode;
        long files;
    } const kCases[] = {
        {"working directory, private", false, 0700, 3},
        {"working directory, group may write", false, 0770, 0},
        {"working directory, others may enter", false, 0705, 0},
        {"setting, private", true, 0700, 3},
        {"setting, others may enter", true, 0755, 0},
        {"setting, group may write", true, 0730, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(fresh(dir, c.mode));
        ASSERT_NO_FATAL_FAILURE(fresh(elsewhere, 0700));
        if (c.bSetting) {
            setenv("RVN_AEC_DUMP_DIR", dir.c_str(), 1);
            fs::current_path(elsewhere);
        } else {
            unsetenv("RVN_AEC_DUMP_DIR");
            fs::current_path(dir);
        }
        {
            CAEC aec(16000, 16.0f, 10.0f, 32768.0f);
            aec.SetWriteDebugInfo(true);
            ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
            ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
        }
        fs::current_path(restorer.cwd);
        EXPECT_EQ(c.files, count(dir));
        EXPECT_EQ(0, count(elsewhere));
    }

    // Names, sizes and modes of one set, written into the named folder.
    ASSERT_NO_FATAL_FAILURE(fresh(dir, 0700));
    setenv("RVN_AEC_DUMP_DIR", dir.c_str(), 1);
    CAEC aec(16000, 16.0f, 10.0f, 32768.0f);
    aec.SetWriteDebugInfo(true);
    ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
    ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
    EXPECT_EQ(3, count(dir));
    aec.SetWriteDebugInfo(false);
    ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0)); // closes them
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.rfind("aecfarin_", 0) == 0 || name.rfind("nearin_", 0) == 0 || name.rfind("aecout_", 0) == 0)
            << name;
        EXPECT_NE(std::string::npos, name.find("_1.bin")) << name;
        EXPECT_EQ(2 * 160 * sizeof(float), fs::file_size(e.path())) << name;
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(e.path()).permissions()) << name;
    }
    // Switched on again (the third switch): a second set named with the
    // counter 3; a link
    // planted under one of the names is not followed.
    const fs::path victim = dir / "victim";
    { std::ofstream(victim.string()) << "keep"; }
    char link[96];
    snprintf(link, sizeof(link), "aecout_%" PRIxPTR "_3.bin", reinterpret_cast<uintptr_t>(&aec));
    fs::create_symlink(victim, dir / link);
    aec.SetWriteDebugInfo(true);
    ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
    aec.SetWriteDebugInfo(false);
    ASSERT_EQ(1, aec.process(mic.data(), far.data(), out.data(), 160, 160, 0));
    EXPECT_EQ(4u, fs::file_size(victim));
    EXPECT_EQ(3 + 2 + 2, count(dir)); // two new dumps, the victim and the link
}
