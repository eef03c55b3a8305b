// The real sound-system calls behind the platform audio layer's table.
#include "audio/device/TrvAeSoundBackend.h"

#include <atomic>

namespace {

int RealOpen(const char* path, int flags)
{
    return ::open(path, flags);
}

int RealIoctl(int fd, unsigned long request, void* arg)
{
    return ::ioctl(fd, request, arg);
}

const TrvAeSoundBackend kRealBackend = {
    RealOpen,
    ::close,
    ::read,
    ::write,
    RealIoctl,
    ::access,
    snd_pcm_open,
    snd_pcm_close,
    snd_pcm_info,
    snd_pcm_prepare,
    snd_pcm_readi,
    snd_pcm_writei,
    snd_pcm_hw_params_malloc,
    snd_pcm_hw_params_free,
    snd_pcm_hw_params_any,
    snd_pcm_hw_params_set_access,
    snd_pcm_hw_params_set_channels,
    snd_pcm_hw_params_set_channels_near,
    snd_pcm_hw_params_set_rate,
    snd_pcm_hw_params_set_rate_near,
    snd_pcm_hw_params_set_format,
    snd_pcm_hw_params_set_buffer_size_near,
    snd_pcm_hw_params_set_period_size_near,
    snd_pcm_hw_params,
    snd_ctl_open,
    snd_ctl_close,
    snd_ctl_card_info,
    snd_mixer_open,
    snd_mixer_close,
    snd_mixer_attach,
    snd_mixer_selem_register,
    snd_mixer_load,
    snd_mixer_handle_events,
    snd_mixer_first_elem,
    snd_mixer_elem_next,
    snd_mixer_selem_get_name,
    snd_mixer_selem_get_playback_volume,
    snd_mixer_selem_get_capture_volume,
    snd_mixer_selem_set_playback_volume,
    snd_mixer_selem_set_capture_volume,
    snd_mixer_selem_get_playback_volume_range,
    snd_mixer_selem_get_capture_volume_range,
    snd_mixer_selem_set_playback_volume_range,
    snd_mixer_selem_set_capture_volume_range,
    snd_mixer_selem_get_playback_switch,
    snd_mixer_selem_get_capture_switch,
    snd_mixer_selem_set_playback_switch,
    snd_mixer_selem_set_capture_switch,
};

std::atomic<const TrvAeSoundBackend*> g_pBackend{&kRealBackend};

}  // namespace

const TrvAeSoundBackend& TrvAeBackend()
{
    return *g_pBackend.load(std::memory_order_acquire);
}

const TrvAeSoundBackend& TrvAeRealSoundBackend()
{
    return kRealBackend;
}

void TrvAeSetSoundBackend(const TrvAeSoundBackend* pBackend)
{
    g_pBackend.store(pBackend ? pBackend : &kRealBackend, std::memory_order_release);
}
