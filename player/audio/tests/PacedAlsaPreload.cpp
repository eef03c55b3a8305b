// Preloaded into a player under test: ALSA's file plugin over "null" writes
// as fast as it is given samples, so this holds every playback write to a
// sound card's pace (a write waits while more than 40 ms are buffered). A
// write that comes after the buffer ran dry first writes the silence a card
// would have played meanwhile, so the file's time is the wall clock's;
// RVNAUD_PACED_FILL=0 leaves that silence out, so that the file holds the
// player's stream as it wrote it. With RVNAUD_PACED_START naming a file, the
// time of day (seconds) at which the file's first sample plays is written
// there when a stream starts. RVNAUD_PACED_MUTE=<ms> has the card drop the
// second of the stream from that time on (its samples written as silence),
// as a player that lost it would: a test's check that it would see a loss.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace {

using WriteFn = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
snd_pcm_t* g_stream = nullptr;  // a newly opened stream starts a new clock
double g_drained = 0;           // when what was written so far has played
unsigned long long g_frames = 0;  // of the player's stream written so far

// The setting's value as a whole number, or fallback when unset.
long long Setting(const char* name, long long fallback)
{
    const char* v = getenv(name);
    return v && *v ? strtoll(v, nullptr, 10) : fallback;
}

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void Format(snd_pcm_t* pcm, unsigned& rate, unsigned& frameBytes)
{
    rate = 48000;
    frameBytes = 2;
    snd_pcm_hw_params_t* params = nullptr;
    if (snd_pcm_hw_params_malloc(&params) != 0)
        return;
    if (snd_pcm_hw_params_current(pcm, params) == 0) {
        snd_pcm_hw_params_get_rate(params, &rate, nullptr);
        unsigned channels = 1;
        snd_pcm_format_t format = SND_PCM_FORMAT_S16_LE;
        snd_pcm_hw_params_get_channels(params, &channels);
        snd_pcm_hw_params_get_format(params, &format);
        const int bits = snd_pcm_format_physical_width(format);
        if (bits > 0 && channels > 0)
            frameBytes = unsigned(bits / 8) * channels;
    }
    snd_pcm_hw_params_free(params);
    if (rate == 0)
        rate = 48000;
}

// The time of day of the stream's first sample, for tests that relate what
// was played to the player's time-stamped trace lines.
void NoteStart()
{
    const char* path = getenv("RVNAUD_PACED_START");
    if (!path || !*path)
        return;
    timeval tv;
    gettimeofday(&tv, nullptr);
    if (FILE* f = fopen(path, "w")) {
        fprintf(f, "%ld.%06ld\n", long(tv.tv_sec), long(tv.tv_usec));
        fclose(f);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buf,
                                                                                  snd_pcm_uframes_t n)
{
    static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "snd_pcm_writei"));
    if (!real)
        return -ENOSYS;
    unsigned rate, frameBytes;
    Format(pcm, rate, frameBytes);
    pthread_mutex_lock(&g_lock);
    const double now = Now();
    double gap = 0;
    if (pcm != g_stream) {
        g_stream = pcm;
        g_drained = now;
        g_frames = 0;
        NoteStart();
    } else if (now > g_drained) {
        gap = now - g_drained;
        g_drained = now;
    }
    const double ahead = g_drained - now;
    const unsigned long long first = g_frames;
    pthread_mutex_unlock(&g_lock);
    static const bool fill = Setting("RVNAUD_PACED_FILL", 1) != 0;
    static const long long mute = Setting("RVNAUD_PACED_MUTE", -1);
    if (gap > 0 && fill) {
        // What the card played while nothing came: silence.
        std::vector<unsigned char> silence(size_t(gap * rate) * frameBytes, 0);
        if (!silence.empty())
            real(pcm, silence.data(), silence.size() / frameBytes);
    }
    if (ahead > 0.040) {
        const double wait = ahead - 0.040;
        timespec d{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
        nanosleep(&d, nullptr);
    }
    // The muted second's frames of this write, as silence.
    std::vector<unsigned char> muted;
    if (mute >= 0) {
        const unsigned long long from = (unsigned long long)(mute) * rate / 1000, to = from + rate;
        if (first < to && first + n > from) {
            muted.assign(static_cast<const unsigned char*>(buf), static_cast<const unsigned char*>(buf) + n * frameBytes);
            const unsigned long long a = first > from ? first : from, b = first + n < to ? first + n : to;
            std::fill(muted.begin() + long((a - first) * frameBytes), muted.begin() + long((b - first) * frameBytes), 0);
            buf = muted.data();
        }
    }
    const snd_pcm_sframes_t done = real(pcm, buf, n);
    if (done > 0) {
        pthread_mutex_lock(&g_lock);
        g_drained += double(done) / rate;
        g_frames += (unsigned long long)(done);
        pthread_mutex_unlock(&g_lock);
    }
    return done;
}
