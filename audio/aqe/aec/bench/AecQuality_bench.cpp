// Echo-cancellation quality on speech, one pass per benchmark (by hand).
// Fixtures: far end = espeak-ng speech at 16 kHz, -20 dBFS; microphone = the
// far end through a synthetic room (60 ms delay, then an exponentially
// decaying random response with RT60 about 200 ms) plus white noise at
// -60 dBFS; a second espeak-ng voice as the near end. Counters:
//   erle_db            echo power in over residual out, last 5 s of far end only
//   erle_after_jump_db the same 3 s after the echo delay jumps from 60 to 140 ms
//   near_loss_db       level lost by near-end-only speech after convergence
//   dt_corr            correlation of the output with the clean near end in
//                      double talk
//   noise_drop_db      white noise at -40 dBFS, far end silent, after 2 s
//   speech_change_db   level change of speech at -20 dBFS added to that noise
// Argument 0 runs this system's canceller; argument 1, built where Debian's
// webrtc-audio-processing is found, runs its echo cancellation (extended
// filter, delay agnostic) and noise suppression on the same fixtures as a
// yardstick. Each canceller's settings are printed as it reports them back
// after its first pass; a setting that is not in force stops the benchmark
// (exit status 1): the figures would belong to another configuration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/aqe/aec/AEC.h"

#ifdef RVN_HAVE_WEBRTC_APM
#include <memory>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

// The state of the echo canceller's core as the library reports it (exported
// by the library, not declared in its public headers).
extern "C" int WebRtcAec_extended_filter_enabled(AecCore* self);
extern "C" int WebRtcAec_delay_agnostic_enabled(AecCore* self);
#endif

namespace {

const int kFs = 16000;
// Output delay of the canceller under test: 352 samples (22 ms, analysis
// plus synthesis) for this system's, 0 for webrtc's.
int kBankDelay = 352;

std::vector<float> SpeechOf(const std::string& voice, const std::string& text)
{
    const std::string cmd = "espeak-ng --stdout -v " + voice + " '" + text +
                            "' | sox -R -t wav - -r 16000 -t raw -e signed -b 16 -c 1 -";
    std::vector<float> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    int16_t buf[4096];
    size_t n;
    while ((n = fread(buf, 2, 4096, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// seconds of speech by one voice, repeated as needed, at -20 dBFS RMS.
std::vector<float> Talk(const std::string& voice, double seconds)
{
    static const char* const kText =
        "The birch canoe slid on the smooth planks. Glue the sheet to the dark blue background. "
        "It is easy to tell the depth of a well. These days a chicken leg is a rare dish. "
        "Rice is often served in round bowls. The juice of lemons makes fine punch.";
    const std::vector<float> one = SpeechOf(voice, kText);
    std::vector<float> s;
    while (!one.empty() && s.size() < size_t(seconds * kFs))
        s.insert(s.end(), one.begin(), one.end());
    s.resize(size_t(seconds * kFs));
    double p = 0;
    for (float x : s)
        p += double(x) * x;
    const double rms = std::sqrt(p / std::max<size_t>(1, s.size()));
    const double target = 0.1 * 32768.0;
    for (float& x : s)
        x = float(x * (rms > 0 ? target / rms : 0.0));
    return s;
}

std::vector<float> Noise(size_t n, double dbfs, uint32_t seed)
{
    std::vector<float> v(n);
    const double amp = 32768.0 * std::pow(10.0, dbfs / 20.0) * std::sqrt(3.0);
    for (float& x : v) {
        seed = seed * 1103515245u + 12345u;
        x = float(amp * (((seed >> 8) & 0xFFFF) / 32768.0 - 1.0));
    }
    return v;
}

// The far end through the room; the delay is delay1 before jumpAt, delay2 after.
std::vector<float> Room(const std::vector<float>& far, int delay1Ms, int delay2Ms, size_t jumpAt)
{
    const int taps = kFs / 4;
    const double decay = std::exp(-std::log(1000.0) / (0.2 * kFs));
    std::vector<double> h(taps);
    uint32_t seed = 99;
    double a = 1.0, energy = 0;
    for (int k = 0; k < taps; ++k, a *= decay) {
        seed = seed * 1103515245u + 12345u;
        h[k] = a * (((seed >> 8) & 0xFFFF) / 32768.0 - 1.0);
        energy += h[k] * h[k];
    }
    for (double& x : h)
        x *= 0.5 / std::sqrt(energy); // echo 6 dB below the far end
    std::vector<float> y(far.size(), 0.0f);
    for (size_t n = 0; n < far.size(); ++n) {
        const int d = (n < jumpAt ? delay1Ms : delay2Ms) * kFs / 1000;
        double acc = 0;
        for (int k = 0; k < taps; ++k)
            if (n >= size_t(d + k))
                acc += h[k] * far[n - d - k];
        y[n] = float(acc);
    }
    return y;
}

// Stops the benchmark when a canceller runs without a setting it is measured
// with.
void Require(bool inForce, const char* who, const char* setting)
{
    if (inForce)
        return;
    fprintf(stderr, "AecQuality_bench: %s runs without %s: its figures would not be the ones stated\n", who,
            setting);
    std::exit(1);
}

std::vector<float> Cancel(const std::vector<float>& mic, const std::vector<float>& far)
{
    trvaqe::CAEC aec(kFs, 16.0f, 10.0f, 32768.0f);
    std::vector<float> m = mic, f = far, out(mic.size(), 0.0f);
    for (size_t pos = 0; pos + 160 <= m.size(); pos += 160)
        aec.process(m.data() + pos, f.data() + pos, out.data() + pos, 160, 160, 0);
    Require(aec.AECOn(), "this system's canceller", "echo cancellation");
    Require(aec.NROn(), "this system's canceller", "noise reduction");
    static bool s_bShown = false;
    if (!s_bShown) {
        s_bShown = true;
        printf("this system's canceller: %d Hz, frames of %d samples, echo cancellation on, noise reduction on, "
               "bulk delay in use at the end %d frames\n",
               kFs, aec.FrameSize(), aec.GetUseDelay());
    }
    return out;
}

#ifdef RVN_HAVE_WEBRTC_APM
// The same through webrtc's audio processing: echo cancellation (extended
// filter, delay agnostic) and noise suppression, 10 ms at a time.
std::vector<float> CancelWebrtc(const std::vector<float>& mic, const std::vector<float>& far)
{
    webrtc::Config config;
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create(config));
    apm->echo_cancellation()->enable_drift_compensation(false);
    apm->echo_cancellation()->Enable(true);
    apm->noise_suppression()->Enable(true);
    std::vector<float> out(mic.size(), 0.0f), m(160), f(160), o(160);
    for (size_t pos = 0; pos + 160 <= mic.size(); pos += 160) {
        for (int i = 0; i < 160; ++i) {
            m[i] = mic[pos + i] / 32768.0f;
            f[i] = far[pos + i] / 32768.0f;
        }
        const float* fp = f.data();
        apm->AnalyzeReverseStream(&fp, 160, kFs, webrtc::AudioProcessing::kMono);
        apm->set_stream_delay_ms(0);
        const float* mp = m.data();
        float* op = o.data();
        apm->ProcessStream(&mp, 160, kFs, webrtc::AudioProcessing::kMono, kFs, webrtc::AudioProcessing::kMono, &op);
        for (int i = 0; i < 160; ++i)
            out[pos + i] = o[i] * 32768.0f;
    }
    // The settings the library holds, asked of it: options that never
    // reached it (a Config built with other copies of its option keys) show
    // here as off.
    webrtc::EchoCancellation* ec = apm->echo_cancellation();
    AecCore* core = ec->aec_core();
    const char* const who = "webrtc's audio processing";
    Require(ec->is_enabled() && core, who, "echo cancellation");
    Require(!ec->is_drift_compensation_enabled(), who, "drift compensation off");
    Require(WebRtcAec_extended_filter_enabled(core) != 0, who, "the extended filter");
    Require(WebRtcAec_delay_agnostic_enabled(core) != 0, who, "delay-agnostic cancellation");
    Require(apm->noise_suppression()->is_enabled(), who, "noise suppression");
    static bool s_bShown = false;
    if (!s_bShown) {
        s_bShown = true;
        static const char* const kLevels[] = {"low", "moderate", "high", "very high"};
        const int suppression = int(ec->suppression_level()), level = int(apm->noise_suppression()->level());
        printf("webrtc's audio processing: echo cancellation on (%s suppression, drift compensation off, "
               "extended filter %s, delay agnostic %s), noise suppression on (%s)\n",
               suppression >= 0 && suppression < 3 ? kLevels[suppression] : "unknown",
               WebRtcAec_extended_filter_enabled(core) ? "on" : "off",
               WebRtcAec_delay_agnostic_enabled(core) ? "on" : "off",
               level >= 0 && level < 4 ? kLevels[level] : "unknown");
    }
    return out;
}
#endif

typedef std::vector<float> (*Canceller)(const std::vector<float>&, const std::vector<float>&);

Canceller Pick(const benchmark::State& state)
{
    kBankDelay = 352;
#ifdef RVN_HAVE_WEBRTC_APM
    if (state.range(0) == 1) {
        kBankDelay = 0;
        return CancelWebrtc;
    }
#endif
    (void)state;
    return Cancel;
}

double Power(const std::vector<float>& x, double from, double to, int shift = 0)
{
    double p = 0;
    const size_t a = size_t(from * kFs), b = std::min(x.size() - shift, size_t(to * kFs));
    for (size_t i = a; i < b; ++i)
        p += double(x[i + shift]) * x[i + shift];
    return p / double(std::max<size_t>(1, b - a));
}

double Db(double num, double den)
{
    return 10 * std::log10((num + 1e-9) / (den + 1e-9));
}

void BM_EchoQuality(benchmark::State& state)
{
    const Canceller Cancel = Pick(state);
    const std::vector<float> farTalk = Talk("en+m3", 20.0), nearTalk = Talk("en+f4", 20.0);
    const size_t n = size_t(20 * kFs);
    double erle = 0, erleJump = 0, nearLoss = 0, dtCorr = 0;
    for (auto _ : state) {
        // Far end only: 20 s.
        const std::vector<float> noise = Noise(n, -60, 7);
        std::vector<float> echo = Room(farTalk, 60, 60, n), mic(n);
        for (size_t i = 0; i < n; ++i)
            mic[i] = echo[i] + noise[i];
        std::vector<float> out = Cancel(mic, farTalk);
        erle = Db(Power(mic, 15, 20), Power(out, 15, 20));
        // Delay jump at 10 s.
        echo = Room(farTalk, 60, 140, size_t(10 * kFs));
        for (size_t i = 0; i < n; ++i)
            mic[i] = echo[i] + noise[i];
        out = Cancel(mic, farTalk);
        erleJump = Db(Power(mic, 13, 20), Power(out, 13, 20));
        // 10 s of far end, 5 s of near end alone, 5 s of double talk.
        std::vector<float> far = farTalk, nearSig(n, 0.0f);
        for (size_t i = size_t(10 * kFs); i < size_t(15 * kFs); ++i)
            far[i] = 0.0f;
        for (size_t i = size_t(10 * kFs); i < n; ++i)
            nearSig[i] = nearTalk[i - size_t(10 * kFs)];
        echo = Room(far, 60, 60, n);
        for (size_t i = 0; i < n; ++i)
            mic[i] = echo[i] + nearSig[i] + noise[i];
        out = Cancel(mic, far);
        nearLoss = Db(Power(nearSig, 10.5, 15), Power(out, 10.5, 15, kBankDelay));
        // Best alignment within 50 ms (the cancellers' output delays differ).
        dtCorr = -1;
        for (int shift = 0; shift <= 800; shift += 8) {
            double sxy = 0, sxx = 0, syy = 0;
            for (size_t i = size_t(15.5 * kFs); i + shift < n; i += 2) {
                const double x = nearSig[i], y = out[i + shift];
                sxy += x * y;
                sxx += x * x;
                syy += y * y;
            }
            dtCorr = std::max(dtCorr, sxy / std::sqrt(sxx * syy + 1e-9));
        }
    }
    state.counters["erle_db"] = erle;
    state.counters["erle_after_jump_db"] = erleJump;
    state.counters["near_loss_db"] = nearLoss;
    state.counters["dt_corr"] = dtCorr;
}
#ifdef RVN_HAVE_WEBRTC_APM
BENCHMARK(BM_EchoQuality)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_EchoQuality)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

void BM_NoiseQuality(benchmark::State& state)
{
    const Canceller Cancel = Pick(state);
    const size_t n = size_t(8 * kFs);
    const std::vector<float> talk = Talk("en+f4", 8.0);
    double drop = 0, change = 0;
    for (auto _ : state) {
        const std::vector<float> noise = Noise(n, -40, 3), silent(n, 0.0f);
        std::vector<float> mic(n), speech(n, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            speech[i] = i >= size_t(4 * kFs) ? talk[i - size_t(4 * kFs)] : 0.0f;
            mic[i] = noise[i] + speech[i];
        }
        const std::vector<float> out = Cancel(mic, silent);
        drop = Db(Power(mic, 2, 4), Power(out, 2, 4, kBankDelay));
        change = Db(Power(out, 4.5, 8, kBankDelay), Power(mic, 4.5, 8));
    }
    state.counters["noise_drop_db"] = drop;
    state.counters["speech_change_db"] = change;
}
#ifdef RVN_HAVE_WEBRTC_APM
BENCHMARK(BM_NoiseQuality)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_NoiseQuality)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace
