// Every call the platform audio layer makes into ALSA and into OSS device
// files goes through this table. It points at the real functions unless a
// test installs one of its own to see or change what the sound system does.
#pragma once

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

struct TrvAeSoundBackend
{
    // OSS device files and the device node checks.
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*ioctl)(int fd, unsigned long request, void* arg);
    int (*access)(const char* path, int mode);

    // PCM.
    decltype(&snd_pcm_open) pcm_open;
    decltype(&snd_pcm_close) pcm_close;
    // Card, device and name of an open PCM (snd_pcm_info); 0 or an error.
    int (*pcm_card)(snd_pcm_t* pcm, int* card, int* device, char* name, size_t nameLen);
    decltype(&snd_pcm_prepare) pcm_prepare;
    decltype(&snd_pcm_readi) pcm_readi;
    decltype(&snd_pcm_writei) pcm_writei;
    // Until the PCM has room (or data) for a transfer, or timeout ms.
    decltype(&snd_pcm_wait) pcm_wait;
    decltype(&snd_pcm_hw_params_malloc) hw_params_malloc;
    decltype(&snd_pcm_hw_params_free) hw_params_free;
    decltype(&snd_pcm_hw_params_any) hw_params_any;
    decltype(&snd_pcm_hw_params_set_access) hw_params_set_access;
    decltype(&snd_pcm_hw_params_set_channels) hw_params_set_channels;
    decltype(&snd_pcm_hw_params_set_channels_near) hw_params_set_channels_near;
    decltype(&snd_pcm_hw_params_set_rate) hw_params_set_rate;
    decltype(&snd_pcm_hw_params_set_rate_near) hw_params_set_rate_near;
    decltype(&snd_pcm_hw_params_set_format) hw_params_set_format;
    decltype(&snd_pcm_hw_params_set_buffer_size_near) hw_params_set_buffer_size_near;
    decltype(&snd_pcm_hw_params_set_period_size_near) hw_params_set_period_size_near;
    decltype(&snd_pcm_hw_params) hw_params;
    // The open PCM's settings and its buffer's length in frames.
    decltype(&snd_pcm_hw_params_current) hw_params_current;
    decltype(&snd_pcm_hw_params_get_buffer_size) hw_params_get_buffer_size;

    // Card name through the control interface named (snd_ctl_open with
    // SND_CTL_NONBLOCK, snd_ctl_card_info, snd_ctl_close); 0 or an error.
    int (*ctl_card_name)(const char* ctlName, char* name, size_t nameLen);

    // Simple mixer.
    decltype(&snd_mixer_open) mixer_open;
    decltype(&snd_mixer_close) mixer_close;
    decltype(&snd_mixer_attach) mixer_attach;
    decltype(&snd_mixer_selem_register) mixer_selem_register;
    decltype(&snd_mixer_load) mixer_load;
    decltype(&snd_mixer_handle_events) mixer_handle_events;
    decltype(&snd_mixer_first_elem) mixer_first_elem;
    decltype(&snd_mixer_elem_next) mixer_elem_next;
    decltype(&snd_mixer_selem_get_name) selem_get_name;
    decltype(&snd_mixer_selem_get_playback_volume) selem_get_playback_volume;
    decltype(&snd_mixer_selem_get_capture_volume) selem_get_capture_volume;
    decltype(&snd_mixer_selem_set_playback_volume) selem_set_playback_volume;
    decltype(&snd_mixer_selem_set_capture_volume) selem_set_capture_volume;
    decltype(&snd_mixer_selem_get_playback_volume_range) selem_get_playback_volume_range;
    decltype(&snd_mixer_selem_get_capture_volume_range) selem_get_capture_volume_range;
    decltype(&snd_mixer_selem_set_playback_volume_range) selem_set_playback_volume_range;
    decltype(&snd_mixer_selem_set_capture_volume_range) selem_set_capture_volume_range;
    decltype(&snd_mixer_selem_get_playback_switch) selem_get_playback_switch;
    decltype(&snd_mixer_selem_get_capture_switch) selem_get_capture_switch;
    decltype(&snd_mixer_selem_set_playback_switch) selem_set_playback_switch;
    decltype(&snd_mixer_selem_set_capture_switch) selem_set_capture_switch;
};

// The table every call goes through.
const TrvAeSoundBackend& TrvAeBackend();
// The table of the real functions.
const TrvAeSoundBackend& TrvAeRealSoundBackend();
// Installs a table (null puts the real one back). The caller keeps it alive
// while it is installed and swaps only while no driver thread runs.
void TrvAeSetSoundBackend(const TrvAeSoundBackend* pBackend);
