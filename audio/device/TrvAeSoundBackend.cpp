// The real sound-system calls behind the platform audio layer's table.
// ALSA writes its complaints to standard error while it looks a device up in
// its configuration (eight lines for each open of "default" on a machine
// without a sound card): during the calls that look devices up they go to
// the trace instead. The caller that gives up on a device says so.
#include "audio/device/TrvAeSoundBackend.h"

#include "toolkit/CmTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// alsa/error.h declares the thread's own error handler outside its
// extern "C" block; the library exports it with C linkage.
namespace trvae_alsa {
extern "C" snd_local_error_handler_t snd_lib_error_set_local(snd_local_error_handler_t func);
}

namespace {

void AlsaMessageToTrace(const char* file, int line, const char* function, int err, const char* fmt, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), fmt, args);
    CM_INFO_TRACE("ALSA " << (file ? file : "") << ":" << line << " (" << (function ? function : "") << ") "
                          << text << (err ? ": " : "") << (err ? snd_strerror(err) : ""));
}

// ALSA's messages on this thread go to the trace while the guard lives.
class AlsaMessagesToTrace {
public:
    AlsaMessagesToTrace() : m_pPrevious(trvae_alsa::snd_lib_error_set_local(AlsaMessageToTrace)) {}
    ~AlsaMessagesToTrace() { trvae_alsa::snd_lib_error_set_local(m_pPrevious); }
    AlsaMessagesToTrace(const AlsaMessagesToTrace&) = delete;
    AlsaMessagesToTrace& operator=(const AlsaMessagesToTrace&) = delete;

private:
    snd_local_error_handler_t m_pPrevious;
};

int RealPcmOpen(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    AlsaMessagesToTrace quiet;
    return snd_pcm_open(pcm, name, stream, mode);
}

int RealMixerAttach(snd_mixer_t* mixer, const char* name)
{
    AlsaMessagesToTrace quiet;
    return snd_mixer_attach(mixer, name);
}

int RealOpen(const char* path, int flags)
{
    return ::open(path, flags);
}

int RealIoctl(int fd, unsigned long request, void* arg)
{
    return ::ioctl(fd, request, arg);
}

void CopyName(const char* pchFrom, char* pchTo, size_t nLen)
{
    if (nLen == 0)
        return;
    std::strncpy(pchTo, pchFrom ? pchFrom : "", nLen - 1);
    pchTo[nLen - 1] = '\0';
}

int RealPcmCard(snd_pcm_t* pcm, int* card, int* device, char* name, size_t nameLen)
{
    snd_pcm_info_t* pInfo = nullptr;
    int rc = snd_pcm_info_malloc(&pInfo);
    if (rc < 0)
        return rc;
    rc = snd_pcm_info(pcm, pInfo);
    if (rc >= 0) {
        *card = snd_pcm_info_get_card(pInfo);
        *device = static_cast<int>(snd_pcm_info_get_device(pInfo));
        CopyName(snd_pcm_info_get_name(pInfo), name, nameLen);
    }
    snd_pcm_info_free(pInfo);
    return rc;
}

int RealCtlCardName(const char* ctlName, char* name, size_t nameLen)
{
    snd_ctl_t* pCtl = nullptr;
    int rc;
    {
        AlsaMessagesToTrace quiet;
        rc = snd_ctl_open(&pCtl, ctlName, SND_CTL_NONBLOCK);
    }
    if (rc < 0)
        return rc;
    snd_ctl_card_info_t* pInfo = nullptr;
    rc = snd_ctl_card_info_malloc(&pInfo);
    if (rc >= 0) {
        rc = snd_ctl_card_info(pCtl, pInfo);
        if (rc >= 0)
            CopyName(snd_ctl_card_info_get_name(pInfo), name, nameLen);
        snd_ctl_card_info_free(pInfo);
    }
    snd_ctl_close(pCtl);
    return rc;
}

const TrvAeSoundBackend kRealBackend = {
    RealOpen,
    ::close,
    ::read,
    ::write,
    RealIoctl,
    ::access,
    RealPcmOpen,
    snd_pcm_close,
    RealPcmCard,
    snd_pcm_prepare,
    snd_pcm_readi,
    snd_pcm_writei,
    snd_pcm_wait,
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
    snd_pcm_hw_params_current,
    snd_pcm_hw_params_get_buffer_size,
    RealCtlCardName,
    snd_mixer_open,
    snd_mixer_close,
    RealMixerAttach,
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
