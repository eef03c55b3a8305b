// ALSA's file plugin over "null" in a private home, held to a sound card's
// pace for the audio module's benchmarks: a write waits while more than
// 40 ms are buffered, and a write that comes after the buffer ran dry
// counts as an xrun.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "audio/device/TrvAeSoundBackend.h"

namespace paced_alsa {

using Clock = std::chrono::steady_clock;

struct PrivateHome
{
    PrivateHome()
    {
        char pattern[] = "/tmp/rvnaud_kit_bench_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        home = pattern;
        std::ofstream rc(home + "/.asoundrc");
        rc << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << home
           << "/play.raw\"\n  format \"raw\"\n}\n";
        rc.close();
        setenv("HOME", home.c_str(), 1);
    }
    ~PrivateHome()
    {
        if (!home.empty() && std::system(("rm -rf '" + home + "'").c_str()) != 0)
            home.clear();
    }
    std::string home;
};
inline PrivateHome g_home;

// The paced device: one clock for the one playback stream.
constexpr double kBufferSeconds = 0.040;
inline std::atomic<long> g_xruns{0};
inline std::atomic<long> g_frames{0};
inline std::atomic<long> g_prepares{0};
inline Clock::time_point g_drained;  // when what was written so far has played
inline snd_pcm_t* g_stream = nullptr;  // a newly opened stream starts a new clock

inline snd_pcm_sframes_t PacedWritei(snd_pcm_t* pcm, const void* buf, snd_pcm_uframes_t n)
{
    unsigned int rate = 48000;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_malloc(&params);
    if (params && snd_pcm_hw_params_current(pcm, params) == 0)
        snd_pcm_hw_params_get_rate(params, &rate, nullptr);
    snd_pcm_hw_params_free(params);
    const auto now = Clock::now();
    if (pcm != g_stream || now > g_drained) {
        if (pcm == g_stream)
            ++g_xruns;
        g_stream = pcm;
        g_drained = now;
    }
    const auto ahead = std::chrono::duration<double>(g_drained - now).count();
    if (ahead > kBufferSeconds)
        std::this_thread::sleep_for(std::chrono::duration<double>(ahead - kBufferSeconds));
    const snd_pcm_sframes_t done = TrvAeRealSoundBackend().pcm_writei(pcm, buf, n);
    if (done > 0) {
        g_frames += done;
        g_drained += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(done) / rate));
    }
    return done;
}

inline int CountedPrepare(snd_pcm_t* pcm)
{
    ++g_prepares;
    return TrvAeRealSoundBackend().pcm_prepare(pcm);
}

// Installs the paced device for the caller's scope.
struct ScopedPacedBackend
{
    ScopedPacedBackend() : table(TrvAeRealSoundBackend())
    {
        table.pcm_writei = PacedWritei;
        table.pcm_prepare = CountedPrepare;
        TrvAeSetSoundBackend(&table);
    }
    ~ScopedPacedBackend() { TrvAeSetSoundBackend(nullptr); }
    ScopedPacedBackend(const ScopedPacedBackend&) = delete;
    ScopedPacedBackend& operator=(const ScopedPacedBackend&) = delete;
    TrvAeSoundBackend table;
};

}  // namespace paced_alsa
