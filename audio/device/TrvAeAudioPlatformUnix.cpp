// The ALSA and OSS capture and playback drivers: device open, format
// negotiation, and the driver threads that move 30 ms blocks between the
// non-blocking device and the owner's sink, recovering from device errors.
#include "audio/device/TrvAeAudioPlatformUnix.h"

#include <fcntl.h>
#include <linux/soundcard.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/device/TrvAeSoundBackend.h"
#include "toolkit/CmTrace.h"

// A driver line: the class name, the text and values, " this=" and the
// driver.
#define TRVAE_DRV_TRACE(level, str) CM_T120TRACE(level, m_pchClass << str << " this=" << m_pOwner)
// Usable only where m_pchClass and m_pOwner are in scope, that is inside members of the device
// core and its two drivers; a free function has to report through a callback, as
// TrvAeSetPcmHwParams does.
#define TRVAE_DRV_INFO(str) TRVAE_DRV_TRACE(CM_TRACE_LEVEL_INFO, str)

namespace {

const char kCaptureClass[] = "CTrvAeAudioCapturePlatformUnix";
const char kPlaybackClass[] = "CTrvAeAudioPlaybackPlatformUnix";
// The starter polls for the running thread in 5 ms steps.
const int kStartPollMs = 5;
// Most sound the playback thread keeps ahead of the clock on a device that
// takes every block at once, beyond what the device says it buffers, and
// its longest sleep before it looks at its stop flag again.
const int64_t kPaceLeadMs = 120;
const int64_t kPaceStepMs = 20;

// The playback thread's own record of what it handed the device and when:
// with TRVAE_PLAYOUT_LOG naming a file, the stream's format once
// ("open <rate> <channels> <frame bytes> at <s.us>") and a line for each
// block ("play <first frame> <frames> at <s.us>", the time of day as the
// block's first write began, the frames the device took). Tests judge by
// it what the player played and when, whatever the machine's load made of
// the wall clock: a block handed late shows as late.
class PlayoutLog
{
public:
    // With the variable unset or empty, or the open failing, m_fd stays -1 and the later calls
    // write nothing. O_APPEND adds to what the file already holds, O_NOFOLLOW refuses a symbolic
    // link as the file itself, and 0600 keeps a newly created file to its owner.
    PlayoutLog()
    {
        const char* path = getenv("TRVAE_PLAYOUT_LOG");
        if (path && *path)
            m_fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    ~PlayoutLog()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    PlayoutLog(const PlayoutLog&) = delete;
    PlayoutLog& operator=(const PlayoutLog&) = delete;

    // Seconds since the epoch as a double. At today's values its steps are about a quarter of a
    // microsecond, fine enough for the six decimals the lines print.
    static double Now()
    {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    void Open(unsigned rate, unsigned channels, unsigned frameBytes)
    {
        Line("open %u %u %u at %.6f\n", rate, channels, frameBytes, Now());
    }

    // frames of the stream from first on, handed over from at on.
    void Played(long long first, long frames, double at) { Line("play %lld %ld at %.6f\n", first, frames, at); }

private:
    // Formats into a fixed buffer and hands over the whole line with one write. A line that does
    // not fit in 128 bytes is dropped, not cut, and a failed write is ignored so that the log
    // cannot hold up playback.
    template <typename... Args>
    void Line(const char* format, Args... args)
    {
        if (m_fd < 0)
            return;
        char line[128];
        const int n = snprintf(line, sizeof(line), format, args...);
        if (n > 0 && size_t(n) < sizeof(line)) {
            const ssize_t written = write(m_fd, line, size_t(n));
            (void)written;
        }
    }

    int m_fd = -1;
};

// The pace of a device that never makes the playback thread wait: ALSA's
// null device or the file plugin over it take each block at once, and the
// thread would pull from the mixer as fast as it can (a core spent, and
// through the file plugin gigabytes of silence a minute). The thread then
// holds what it has written to the monotonic clock, at most the device's
// own buffer and kPaceLeadMs ahead. A device that makes it wait for room
// plays at its own pace, and the reckoning starts again: a card fills its
// buffer before the hold would bind, so a card's clock is never
// second-guessed.
class PlaybackPace
{
public:
    using Clock = std::chrono::steady_clock;

    // m_Due is the moment at which everything handed over so far would have finished sounding. It
    // starts at now, meaning nothing is ahead, and nLeadMs is how far past now it may run before
    // WaitMs asks for a sleep.
    PlaybackPace(uint32_t nFramesPerSecond, int64_t nLeadMs)
        : m_nRate(nFramesPerSecond), m_nLeadMs(nLeadMs), m_Due(Clock::now())
    {
    }

    // Nothing is ahead any more: the device set the pace, or there was
    // nothing to play.
    void Restart() { m_Due = Clock::now(); }

    // The device took nFrames without a wait.
    void Played(long nFrames)
    {
        // A rate of 0 would divide by zero below; such a format is simply not held back.
        if (m_nRate == 0 || nFrames <= 0)
            return;
        const Clock::time_point now = Clock::now();
        // A due time in the past means the thread fell behind. It is lifted to now so that lost
        // time is not saved up as credit, which would let a later burst of blocks through without
        // a wait.
        if (m_Due < now)
            m_Due = now;
        // Adds the playing time of the block: 240 frames at 8000 Hz move the due time on by 30 ms.
        m_Due += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(nFrames) / m_nRate));
    }

    // How long to sleep before the next block (0: none), one step at most.
    uint32_t WaitMs() const
    {
        // With a lead of 180 ms, a due time 210 ms ahead leaves 30 ms, cut to one 20 ms step; the
        // caller asks again for the rest. At 180 ms ahead or less the result is 0.
        const int64_t ahead =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_Due - Clock::now()).count() - m_nLeadMs;
        return ahead > 0 ? static_cast<uint32_t>(std::min(ahead, kPaceStepMs)) : 0;
    }

private:
    const uint32_t m_nRate;
    const int64_t m_nLeadMs;
    Clock::time_point m_Due;
};

}  // namespace

// ---------------------------------------------------------------------------
// Device core

CTrvAePcmDeviceUnix::CTrvAePcmDeviceUnix(bool bPlayback, const char* pchClass, const void* pOwner)
    : m_wfxInput(),
      m_nWaveID(TRVAE_WAVEID_NONE),
      m_nChannelID(-1),
      m_bStop(true),
      m_ThreadID(),
      m_nMaxAvailableBufferSize(0),
      m_pchClass(pchClass),
      m_pOwner(pOwner),
      m_bOpenOSS(false),
      m_bPlayback(bPlayback),
      m_pPcm(nullptr),
      m_bThread(false)
{
    // m_bStop starts out true because DoStart reads a cleared flag as a thread already running.
    // m_pOwner is only stored and printed here: the derived driver that it points to is still
    // under construction.
    TRVAE_DRV_INFO("::" << m_pchClass);
}

// Neither stops the thread nor closes the device. The derived destructors do both, because the
// thread runs their code and reads their sink, which are gone by the time this one runs.
CTrvAePcmDeviceUnix::~CTrvAePcmDeviceUnix() = default;

// Tells the kind of the device that was last set, which may differ from the one that is open; for
// the open handle m_bOpenOSS counts.
bool CTrvAePcmDeviceUnix::IsOSS() const
{
    return TrvAeIsOSSWaveID(m_nWaveID);
}

// Bytes in one driver block. For 16-bit stereo at 44100 Hz: 480 * 2 = 960, times 44100 / 8000
// gives 5292 bytes, which is 1323 frames of 4 bytes or 30 ms.
int CTrvAePcmDeviceUnix::BlockSize(const TRVWAVEFORMAT& format)
{
    const int nAlignSize = format.nChannels * format.wBitsPerSample / 8;
    int nBlockSize = 480 * (format.nChannels * format.wBitsPerSample / 16);
    nBlockSize = static_cast<int>(static_cast<double>(nBlockSize) * format.nSamplesPerSec / 8000.0);
    // The scaling can end inside a frame, so the size is rounded up to a whole one. Mono 16-bit at
    // 11025 Hz gives 661.5, cut to 661, then raised to 662.
    if (nAlignSize > 0 && nBlockSize % nAlignSize != 0)
        nBlockSize += nAlignSize - nBlockSize % nAlignSize;
    return nBlockSize;
}

// Builds the argument of SNDCTL_DSP_SETFRAGMENT: the upper 16 bits are the number of fragments,
// here 4, the lower ones the base-2 logarithm of the fragment size. Mono 16-bit at 16000 Hz gives
// 7 + 2 = 9, so 0x40009, four fragments of 512 bytes.
int CTrvAePcmDeviceUnix::FragmentRequest(int nChannels, int nSamplesPerSec, int nBitsPerSample)
{
    return 0x40000 | (7 + ((nChannels * nSamplesPerSec / 8000) * nBitsPerSample / 16));
}

// Records the identity only. A handle that is already open stays on its old device, since
// OpenHandle returns early for it; the new identity takes effect with the first open after a
// close.
long CTrvAePcmDeviceUnix::DoSetDevice(const TrvAEdeviceID* pDeviceID)
{
    TRVAE_DRV_INFO("::SetDevice");
    if (!pDeviceID)
        return TRVAE_DEVICE_ERROR_OPEN;
    m_nWaveID = TrvAeParseWaveID(pDeviceID->sCoreID);
    m_DeviceID = *pDeviceID;
    return 0;
}

// Compares the three names kept by DoSetDevice. m_nWaveID needs no check of its own because it is
// derived from sCoreID. Null counts as not set.
bool CTrvAePcmDeviceUnix::DoIsDeviceSet(const TrvAEdeviceID* pDeviceID) const
{
    return pDeviceID && pDeviceID->sFriendlyName == m_DeviceID.sFriendlyName &&
           pDeviceID->sCoreID == m_DeviceID.sCoreID && pDeviceID->sInterfaceID == m_DeviceID.sInterfaceID;
}

// Opens the device without configuring it, or keeps the handle that is already open. With
// bLastDevice it goes back to the kind and name of the last successful open instead of the
// identity now set, so a SetDevice made while the thread runs does not move a recovery to another
// device.
bool CTrvAePcmDeviceUnix::OpenHandle(bool bLastDevice)
{
    if (IsOpen())
        return true;
    const TrvAeSoundBackend& be = TrvAeBackend();
    const bool bOSS = bLastDevice ? m_bOpenOSS : IsOSS();
    const char* pchName = bLastDevice ? m_sOpenName.c_str() : m_DeviceID.sInterfaceID.c_str();
    if (bOSS) {
        // Non-blocking, so that a driver thread is never stuck in a transfer and can look at its
        // stop flag between tries.
        const int fd = be.open(pchName, (m_bPlayback ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
        if (fd == -1) {
            TRVAE_DRV_INFO("::OpenDevice ===> open, errno = " << errno);
            return false;
        }
        m_nChannelID = fd;
        m_bOpenOSS = true;
        // The name is remembered only after a successful open by identity; a failed one leaves the
        // former name for recovery.
        if (!bLastDevice)
            m_sOpenName = m_DeviceID.sInterfaceID;
        return true;
    }
    snd_pcm_t* pPcm = nullptr;
    if (be.pcm_open(&pPcm, pchName, m_bPlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                    SND_PCM_NONBLOCK) < 0 ||
        !pPcm) {
        TRVAE_DRV_INFO("::OpenDevice ===> snd_pcm_open, errno = " << errno);
        return false;
    }
    m_pPcm = pPcm;
    // ALSA has no descriptor to keep here; 0 merely replaces the -1 that stands for closed.
    // DoCloseDevice tells the two kinds apart by m_pPcm.
    m_nChannelID = 0;
    m_bOpenOSS = false;
    if (!bLastDevice)
        m_sOpenName = m_DeviceID.sInterfaceID;
    return true;
}

// Asks the open device what it would make of a format: the values go in as wished and come back as
// the device adjusted them. On ALSA the answers come from a scratch parameter set that is never
// installed, so a later OpenDeviceOn can still configure the same handle. On OSS the calls do set
// the device, and OpenDeviceOn sets it again.
void CTrvAePcmDeviceUnix::Probe(const char* pchPrefix, int& nChannels, int& nSamplesPerSec, int& nBitsPerSample)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (m_bOpenOSS) {
        if (be.ioctl(m_nChannelID, SNDCTL_DSP_CHANNELS, &nChannels) == -1)
            TRVAE_DRV_INFO(pchPrefix << "SNDCTL_DSP_CHANNELS");
        if (be.ioctl(m_nChannelID, SNDCTL_DSP_SPEED, &nSamplesPerSec) == -1)
            TRVAE_DRV_INFO(pchPrefix << "SNDCTL_DSP_SPEED");
        if (be.ioctl(m_nChannelID, SNDCTL_DSP_SAMPLESIZE, &nBitsPerSample) == -1)
            TRVAE_DRV_INFO(pchPrefix << "SNDCTL_DSP_SAMPLESIZE");
        return;
    }
    snd_pcm_hw_params_t* pParams = nullptr;
    if (be.hw_params_malloc(&pParams) < 0 || !pParams) {
        TRVAE_DRV_INFO(pchPrefix << "snd_pcm_hw_params_malloc, errno = " << errno);
        return;
    }
    if (be.hw_params_any(m_pPcm, pParams) < 0)
        TRVAE_DRV_INFO(pchPrefix << "snd_pcm_hw_params_any, errno = " << errno);
    // ALSA reads the wish and writes the nearest possible value through an unsigned pointer, hence
    // the copies in and out.
    unsigned int uChannels = static_cast<unsigned int>(nChannels);
    if (be.hw_params_set_channels_near(m_pPcm, pParams, &uChannels) < 0)
        TRVAE_DRV_INFO(pchPrefix << "snd_pcm_hw_params_set_channels_near, errno = " << errno);
    nChannels = static_cast<int>(uChannels);
    unsigned int uRate = static_cast<unsigned int>(nSamplesPerSec);
    if (be.hw_params_set_rate_near(m_pPcm, pParams, &uRate, nullptr) < 0)
        TRVAE_DRV_INFO(pchPrefix << "snd_pcm_hw_params_set_rate_near, errno = " << errno);
    nSamplesPerSec = static_cast<int>(uRate);
    if (be.hw_params_set_format(m_pPcm, pParams, nBitsPerSample == 8 ? SND_PCM_FORMAT_S8 : SND_PCM_FORMAT_S16_LE) < 0)
        TRVAE_DRV_INFO(pchPrefix << "snd_pcm_hw_params_set_format, errno = " << errno);
    be.hw_params_free(pParams);
}

// Supported means that the device hands back exactly what was asked for: a wish for 44100 Hz
// answered with 48000 gives false. The handle stays open afterwards and is reused by the next
// open, so the caller still has to close it.
bool CTrvAePcmDeviceUnix::DoIsFormatSupport(const TRVWAVEFORMAT& format)
{
    if (!OpenHandle(false))
        return false;
    int nChannels = format.nChannels;
    int nSamplesPerSec = static_cast<int>(format.nSamplesPerSec);
    int nBitsPerSample = format.wBitsPerSample;
    Probe("::IsFormatSupport ===> ", nChannels, nSamplesPerSec, nBitsPerSample);
    return nChannels == format.nChannels && nSamplesPerSec == static_cast<int>(format.nSamplesPerSec) &&
           nBitsPerSample == format.wBitsPerSample;
}

// Starts from mono, 8000 Hz, 16 bits and reports what the device turns that into. Like
// DoIsFormatSupport it leaves the handle open.
long CTrvAePcmDeviceUnix::DoGetDefaultFormat(TRVWAVEFORMAT* pFormat)
{
    if (!pFormat) {
        CM_ERROR_TRACE(m_pchClass << "::GetDefaultFormat, pFormat = NULL" << " this=" << m_pOwner);
        return TRVAE_DEVICE_ERROR_NULL_FORMAT;
    }
    if (!OpenHandle(false))
        return TRVAE_DEVICE_ERROR_OPEN;
    int nChannels = 1;
    int nSamplesPerSec = 8000;
    int nBitsPerSample = 16;
    Probe("::GetDefaultFormat ===> ", nChannels, nSamplesPerSec, nBitsPerSample);
    pFormat->dwSize = 20;
    pFormat->wFormatTag = 1;
    pFormat->nChannels = static_cast<uint16_t>(nChannels);
    pFormat->nSamplesPerSec = static_cast<uint32_t>(nSamplesPerSec);
    pFormat->wBitsPerSample = static_cast<uint16_t>(nBitsPerSample);
    // The two derived fields follow from the answers, not from the wish: mono 16-bit at 8000 Hz
    // gives 2 bytes a frame and 16000 bytes a second.
    pFormat->nBlockAlign = static_cast<uint16_t>(nChannels * nBitsPerSample / 8);
    pFormat->nAvgBytesPerSec = pFormat->nBlockAlign * pFormat->nSamplesPerSec;
    return 0;
}

// Each call writes the value the driver settled on back into its argument, and the caller stores
// those in m_wfxInput. A refused call is traced and does not fail the open.
void CTrvAePcmDeviceUnix::ConfigureOSS(int& nChannels, int& nSamplesPerSec, int& nBitsPerSample)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (be.ioctl(m_nChannelID, SNDCTL_DSP_CHANNELS, &nChannels) == -1)
        TRVAE_DRV_INFO("::OpenDevice ===> SNDCTL_DSP_CHANNELS");
    if (be.ioctl(m_nChannelID, SNDCTL_DSP_SPEED, &nSamplesPerSec) == -1)
        TRVAE_DRV_INFO("::OpenDevice ===> SNDCTL_DSP_SPEED");
    if (be.ioctl(m_nChannelID, SNDCTL_DSP_SAMPLESIZE, &nBitsPerSample) == -1)
        TRVAE_DRV_INFO("::OpenDevice ===> SNDCTL_DSP_SAMPLESIZE");
    if (!m_bPlayback)
        return;

    audio_buf_info BufInfo;
    std::memset(&BufInfo, 0, sizeof(BufInfo));
    if (be.ioctl(m_nChannelID, SNDCTL_DSP_GETOSPACE, &BufInfo) == -1)
        TRVAE_DRV_INFO("::OpenDevice ===> SNDCTL_DSP_GETOSPACE");
    // Has to follow the format calls, because the fragment size is worked out from the channels,
    // rate and width the driver granted.
    int nParam = FragmentRequest(nChannels, nSamplesPerSec, nBitsPerSample);
    if (be.ioctl(m_nChannelID, SNDCTL_DSP_SETFRAGMENT, &nParam) == -1)
        TRVAE_DRV_INFO("::OpenDevice ===> SNDCTL_DSP_SETFRAGMENT, errno = " << errno);
    TRVAE_DRV_INFO("::OpenDevice ===> nParam = " << TrvAeHexText(nParam).c_str());
    if (be.ioctl(m_nChannelID, SNDCTL_DSP_GETOSPACE, &BufInfo) == -1)
        TRVAE_DRV_INFO("::OpenDevice ===> SNDCTL_DSP_GETOSPACE, errno = " << errno);
    TRVAE_DRV_INFO("::OpenDevice ===> BufInfo.bytes = " << BufInfo.bytes);
    // Nothing has been written yet, so the free space is the whole buffer. WaitForOSSSpace
    // subtracts the later free space from this figure to learn how much is still queued, and
    // BufferMs turns it into time.
    m_nMaxAvailableBufferSize = BufInfo.bytes;
}

// Negotiates and installs the hardware parameters, leaving the granted channels and rate in the
// reference arguments. Failures go to trace.pfnFailed, which must be set; pfnStepDone may be null.
// Only a failed allocation or a failed final install gives false: a refused single step is
// reported and the negotiation goes on with what the device allows.
bool TrvAeSetPcmHwParams(snd_pcm_t* pPcm, unsigned int& uChannels, unsigned int& uRate, int nBits, int nSizeRate,
                         const TrvAeHwParamsTrace& trace)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    void* const pContext = trace.pContext;
    snd_pcm_hw_params_t* pParams = nullptr;
    if (be.hw_params_malloc(&pParams) < 0 || !pParams) {
        trace.pfnFailed(pContext, "snd_pcm_hw_params_malloc", errno);
        return false;
    }
    if (be.hw_params_any(pPcm, pParams) < 0)
        trace.pfnFailed(pContext, "snd_pcm_hw_params_any", errno);
    if (be.hw_params_set_access(pPcm, pParams, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
        trace.pfnFailed(pContext, "snd_pcm_hw_params_set_access", errno);
    // The exact count is tried first. Only when it is refused does the nearest one get chosen, and
    // then uChannels is overwritten with it; the rate below is handled the same way.
    const bool bNearChannels = be.hw_params_set_channels(pPcm, pParams, uChannels) < 0;
    if (bNearChannels) {
        if (trace.bExactFailures)
            trace.pfnFailed(pContext, "snd_pcm_hw_params_set_channels", errno);
        if (be.hw_params_set_channels_near(pPcm, pParams, &uChannels) < 0)
            trace.pfnFailed(pContext, "snd_pcm_hw_params_set_channels_near", errno);
    }
    if (trace.pfnStepDone)
        trace.pfnStepDone(pContext, TRVAE_HW_STEP_CHANNELS, bNearChannels);
    const bool bNearRate = be.hw_params_set_rate(pPcm, pParams, uRate, 0) < 0;
    if (bNearRate) {
        if (trace.bExactFailures)
            trace.pfnFailed(pContext, "snd_pcm_hw_params_set_rate", errno);
        if (be.hw_params_set_rate_near(pPcm, pParams, &uRate, nullptr) < 0)
            trace.pfnFailed(pContext, "snd_pcm_hw_params_set_rate_near", errno);
    }
    if (trace.pfnStepDone)
        trace.pfnStepDone(pContext, TRVAE_HW_STEP_RATE, bNearRate);
    if (be.hw_params_set_format(pPcm, pParams, nBits == 8 ? SND_PCM_FORMAT_S8 : SND_PCM_FORMAT_S16_LE) < 0)
        trace.pfnFailed(pContext, "snd_pcm_hw_params_set_format", errno);
    // Without a rate from the caller the buffer and period are sized from the granted one.
    // ConfigureALSA passes the requested rate, so there the sizes follow the request.
    if (nSizeRate <= 0)
        nSizeRate = static_cast<int>(uRate);
    // Six hundredths of a second, with the division done first: 44100 gives 441 * 6 = 2646 frames,
    // and 11025 gives 110 * 6 = 660. The device may pick a size close to it.
    snd_pcm_uframes_t nBufferFrames = static_cast<snd_pcm_uframes_t>(nSizeRate / 100 * 6);
    if (be.hw_params_set_buffer_size_near(pPcm, pParams, &nBufferFrames) < 0)
        trace.pfnFailed(pContext, "snd_pcm_hw_params_set_buffer_size_near", errno);
    // One hundredth of a second, a sixth of the buffer asked for above: 441 frames at 44100 Hz.
    snd_pcm_uframes_t nPeriodFrames = static_cast<snd_pcm_uframes_t>(nSizeRate / 100);
    int nDir = 0;
    if (be.hw_params_set_period_size_near(pPcm, pParams, &nPeriodFrames, &nDir) < 0)
        trace.pfnFailed(pContext, "snd_pcm_hw_params_set_period_size_near", errno);
    bool bInstalled = true;
    // Up to here the choices live only in pParams; this call applies them to the device. The
    // structure is freed below whether or not it succeeds.
    if (be.hw_params(pPcm, pParams) < 0) {
        trace.pfnFailed(pContext, "snd_pcm_hw_params", errno);
        bInstalled = false;
    }
    be.hw_params_free(pParams);
    return bInstalled;
}

// Static so that it can serve as a plain function pointer; pThis is the context that ConfigureALSA
// put into the trace, namely the device object itself.
void CTrvAePcmDeviceUnix::HwParamsFailed(void* pThis, const char* pchCall, int nErrno)
{
    const CTrvAePcmDeviceUnix* self = static_cast<const CTrvAePcmDeviceUnix*>(pThis);
    CM_T120TRACE(CM_TRACE_LEVEL_INFO,
                 self->m_pchClass << "::OpenDevice ===> " << pchCall << ", errno = " << nErrno << " this=" << self->m_pOwner);
}

// m_wfxInput still holds the caller's format here: the lines give what was
// asked for.
void CTrvAePcmDeviceUnix::HwParamsStepDone(void* pThis, TrvAeHwParamsStep step, bool bNearest)
{
    const CTrvAePcmDeviceUnix* self = static_cast<const CTrvAePcmDeviceUnix*>(pThis);
    // The channel line is written whether or not the exact count was taken, the rate line only
    // when the nearest rate had to be used.
    if (step == TRVAE_HW_STEP_CHANNELS)
        CM_T120TRACE(CM_TRACE_LEVEL_INFO,
                     self->m_pchClass << "::OpenDevice ===> snd_pcm_hw_params_set_channels_near, m_wfxInput.nChannels = "
                                      << self->m_wfxInput.nChannels << " this=" << self->m_pOwner);
    else if (bNearest)
        CM_T120TRACE(CM_TRACE_LEVEL_INFO,
                     self->m_pchClass << "::OpenDevice ===> snd_pcm_hw_params_set_rate_near, m_wfxInput.nSamplesPerSec = "
                                      << self->m_wfxInput.nSamplesPerSec << " this=" << self->m_pOwner);
}

// Channels come in by value and go out through nGrantedChannels, so the caller may pass the same
// variable for both. nBitsPerSample is read but not changed.
bool CTrvAePcmDeviceUnix::ConfigureALSA(int nChannels, int& nSamplesPerSec, int& nBitsPerSample,
                                        int& nGrantedChannels)
{
    unsigned int uChannels = static_cast<unsigned int>(nChannels);
    const int nRequestedRate = nSamplesPerSec;
    unsigned int uRate = static_cast<unsigned int>(nRequestedRate);
    // The false leaves refusals of the exact channel count or rate out of the trace: the nearest
    // value is tried next, and only its failure is worth a line.
    const TrvAeHwParamsTrace trace = {HwParamsFailed, false, HwParamsStepDone, this};
    // A device whose parameters could not be installed is not running the
    // format it would report: that fails the open like a failed prepare.
    const bool bInstalled = TrvAeSetPcmHwParams(m_pPcm, uChannels, uRate, nBitsPerSample, nRequestedRate, trace);
    nGrantedChannels = static_cast<int>(uChannels);
    nSamplesPerSec = static_cast<int>(uRate);
    if (!bInstalled)
        return false;
    if (TrvAeBackend().pcm_prepare(m_pPcm) < 0) {
        TRVAE_DRV_INFO("::OpenDevice ===> snd_pcm_prepare, errno = " << errno);
        return false;
    }
    return true;
}

long CTrvAePcmDeviceUnix::DoOpenDevice(const TRVWAVEFORMAT* pFormat)
{
    return OpenDeviceOn(pFormat, false);
}

// Shared by a normal open and by Recover. It takes over a handle that a format query left open,
// configures it, and ends with m_wfxInput holding what the device granted rather than what was
// asked for.
long CTrvAePcmDeviceUnix::OpenDeviceOn(const TRVWAVEFORMAT* pFormat, bool bLastDevice)
{
    if (!pFormat) {
        CM_ERROR_TRACE(m_pchClass << "::OpenDevice, pFormat = NULL" << " this=" << m_pOwner);
        return TRVAE_DEVICE_ERROR_NULL_FORMAT;
    }
    if (!OpenHandle(bLastDevice))
        return TRVAE_DEVICE_ERROR_OPEN;
    // Stored before configuring because HwParamsStepDone prints from it. If configuring fails it
    // keeps the requested format, which is what the next Recover then asks for.
    m_wfxInput = *pFormat;
    int nChannels = m_wfxInput.nChannels;
    int nSamplesPerSec = static_cast<int>(m_wfxInput.nSamplesPerSec);
    int nBitsPerSample = m_wfxInput.wBitsPerSample;
    if (m_bOpenOSS) {
        ConfigureOSS(nChannels, nSamplesPerSec, nBitsPerSample);
    } else if (!ConfigureALSA(nChannels, nSamplesPerSec, nBitsPerSample, nChannels)) {
        // Closed here so that the object counts as closed again and the next attempt starts from a
        // fresh handle, not a half-configured one.
        TrvAeBackend().pcm_close(m_pPcm);
        m_pPcm = nullptr;
        m_nChannelID = -1;
        return m_bPlayback ? TRVAE_DEVICE_ERROR_PLAYBACK_PREPARE : TRVAE_DEVICE_ERROR_CAPTURE_PREPARE;
    }
    // From here on the granted values count: Capture and Playback derive their frame and block
    // sizes from m_wfxInput.
    m_wfxInput.nChannels = static_cast<uint16_t>(nChannels);
    m_wfxInput.nSamplesPerSec = static_cast<uint32_t>(nSamplesPerSec);
    m_wfxInput.wBitsPerSample = static_cast<uint16_t>(nBitsPerSample);
    TRVAE_DRV_INFO("::OpenDevice ===> m_wfxInput.nChannels = " << m_wfxInput.nChannels);
    TRVAE_DRV_INFO("::OpenDevice ===> m_wfxInput.nSamplesPerSec = " << m_wfxInput.nSamplesPerSec);
    TRVAE_DRV_INFO("::OpenDevice ===> m_wfxInput.wBitsPerSample = " << m_wfxInput.wBitsPerSample);
    return 0;
}

// Closing a closed device is fine and gives 0. m_sOpenName, m_bOpenOSS and m_wfxInput are left
// alone, since Recover needs them to open the same device again. While a driver thread runs, the
// handle is that thread's to close; others call DoStop first, as the destructors do.
long CTrvAePcmDeviceUnix::DoCloseDevice()
{
    TRVAE_DRV_INFO("::CloseDevice");
    if (!IsOpen())
        return 0;
    if (m_pPcm) {
        TrvAeBackend().pcm_close(m_pPcm);
        m_pPcm = nullptr;
    } else {
        TrvAeBackend().close(m_nChannelID);
    }
    m_nChannelID = -1;
    return 0;
}

// Starts the driver thread and returns only once it has entered its loop. A cleared m_bStop means
// one is running already, and that counts as success. Because the thread works out its sizes
// before it marks itself running, it has finished reading the format for them when this returns.
long CTrvAePcmDeviceUnix::DoStart(long failCode, const char* pchOperation, void* (*entry)(void*), void* pArg)
{
    if (!m_bStop.load(std::memory_order_acquire))
        return 0;
    // A thread started on a closed device recovers onto the identity's.
    if (!IsOpen()) {
        m_bOpenOSS = IsOSS();
        m_sOpenName = m_DeviceID.sInterfaceID;
    }
    pthread_t tid;
    const int rc = pthread_create(&tid, nullptr, entry, pArg);
    if (rc != 0) {
        // pthread_create reports its error as the result, not in errno.
        errno = rc;
        TRVAE_DRV_INFO("::" << pchOperation << " ===> pthread_create, errno = " << errno);
        return failCode;
    }
    m_ThreadID = tid;
    m_bThread = true;
    TRVAE_DRV_INFO("::" << pchOperation << " ===> m_ThreadID = " << static_cast<unsigned long>(tid));
    // The thread exists, so it enters its loop sooner or later.
    while (m_bStop.load(std::memory_order_acquire))
        Sleep(kStartPollMs);
    return 0;
}

// Raises the stop flag and waits for the thread to end, so no sink call is under way afterwards.
// It must not be called from the driver thread, for instance out of a sink callback, as the thread
// would then join itself. Without a thread it does nothing and gives 0.
long CTrvAePcmDeviceUnix::DoStop(const char* pchOperation)
{
    TRVAE_DRV_INFO("::" << pchOperation);
    if (m_bThread) {
        m_bStop.store(true, std::memory_order_release);
        pthread_join(m_ThreadID, nullptr);
        m_bThread = false;
        TRVAE_DRV_INFO("::" << pchOperation << " ===> m_bStop = " << static_cast<int>(m_bStop.load()));
    }
    m_ThreadID = pthread_t();
    return 0;
}

// How much sound the device's own buffer holds, in milliseconds; Playback adds it to the lead it
// allows. 0 means unknown or closed. On OSS, 2048 bytes of mono 16-bit at 8000 Hz are 2048 * 1000
// / 16000 = 128 ms; on ALSA, 480 frames at that rate are 60 ms.
int64_t CTrvAePcmDeviceUnix::BufferMs() const
{
    const int64_t nRate = m_wfxInput.nSamplesPerSec;
    const int64_t nFrameBytes = m_wfxInput.nChannels * m_wfxInput.wBitsPerSample / 8;
    if (nRate <= 0 || nFrameBytes <= 0)
        return 0;
    if (m_bOpenOSS) {
        const int64_t nBytes = m_nMaxAvailableBufferSize;
        return nBytes > 0 ? nBytes * 1000 / (nRate * nFrameBytes) : 0;
    }
    if (!m_pPcm)
        return 0;
    const TrvAeSoundBackend& be = TrvAeBackend();
    snd_pcm_hw_params_t* pParams = nullptr;
    if (be.hw_params_malloc(&pParams) < 0 || !pParams)
        return 0;
    snd_pcm_uframes_t nFrames = 0;
    // Reads back the installed configuration, because the buffer size asked for was only a wish.
    if (be.hw_params_current(m_pPcm, pParams) < 0 || be.hw_params_get_buffer_size(pParams, &nFrames) < 0)
        nFrames = 0;
    be.hw_params_free(pParams);
    return static_cast<int64_t>(nFrames) * 1000 / nRate;
}

void CTrvAePcmDeviceUnix::Sleep(uint32_t dwMilliseconds)
{
    struct timespec req;
    req.tv_sec = dwMilliseconds / 1000;
    req.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
    struct timespec rem;
    // A signal can end the sleep early; nanosleep then leaves the remaining time in rem, and the
    // loop sleeps just that.
    while (nanosleep(&req, &rem) != 0) {
        if (errno == EINTR) {
            req = rem;
        } else {
            TRVAE_DRV_INFO("::Sleep ===> errno = " << errno);
        }
    }
}

int CTrvAePcmDeviceUnix::PrepareALSA()
{
    return m_pPcm ? TrvAeBackend().pcm_prepare(m_pPcm) : -EBADF;
}

// Runs on the driver thread. The result of the open is not needed: if it fails, the device stays
// closed, the next transfer reports EBADF and leads back here after the loop's 5 ms sleep, so an
// unplugged device is retried until it returns or a stop is requested.
void CTrvAePcmDeviceUnix::Recover()
{
    const TRVWAVEFORMAT format = m_wfxInput;
    DoCloseDevice();
    OpenDeviceOn(&format, true);
}

// Counts in frames and reports errors as the negative return value, unlike TransferOSS, which
// counts in bytes and leaves the error in errno. The loops in Capture and Playback test for each
// in its own way.
long CTrvAePcmDeviceUnix::TransferALSA(unsigned char* pData, long nFrames)
{
    if (!m_pPcm)
        return -EBADF;
    const TrvAeSoundBackend& be = TrvAeBackend();
    const snd_pcm_uframes_t n = static_cast<snd_pcm_uframes_t>(nFrames);
    return m_bPlayback ? be.pcm_writei(m_pPcm, pData, n) : be.pcm_readi(m_pPcm, pData, n);
}

long CTrvAePcmDeviceUnix::TransferOSS(unsigned char* pData, long nBytes)
{
    if (!IsOpen()) {
        // Set by hand because no system call is made: a leftover EAGAIN would look like a device
        // that is merely not ready, and the loop would never try to reopen it.
        errno = EBADF;
        return -1;
    }
    const TrvAeSoundBackend& be = TrvAeBackend();
    const size_t n = static_cast<size_t>(nBytes);
    return m_bPlayback ? be.write(m_nChannelID, pData, n) : be.read(m_nChannelID, pData, n);
}

// ---------------------------------------------------------------------------
// Capture driver

CTrvAeAudioCapturePlatformUnix::CTrvAeAudioCapturePlatformUnix()
    : CTrvAePcmDeviceUnix(false, kCaptureClass, static_cast<ITrvAeAudioCapturePlatform*>(this)), m_pSink(nullptr)
{
}

// The order matters: the thread has to be gone before the handle is closed under it and before the
// sink is cleared.
CTrvAeAudioCapturePlatformUnix::~CTrvAeAudioCapturePlatformUnix()
{
    TRVAE_DRV_INFO("::~" << m_pchClass);
    StopCapture();
    CloseDevice();
    m_pSink = nullptr;
    m_nWaveID = TRVAE_WAVEID_NONE;
}

// May be called while the thread runs; the next finished block goes to the new sink, and with null
// it is dropped. A call already under way still uses the old sink, so that one must stay alive
// until it returns, which StopCapture makes certain.
long CTrvAeAudioCapturePlatformUnix::SetSink(ITrvAeAudioDataSink* pSink)
{
    TRVAE_DRV_INFO("::SetSink = " << static_cast<const void*>(pSink));
    m_pSink = pSink;
    return 0;
}

long CTrvAeAudioCapturePlatformUnix::StartCapture()
{
    return DoStart(TRVAE_DEVICE_ERROR_CAPTURE_THREAD, "StartCapture", CaptureThreadProc, this);
}

long CTrvAeAudioCapturePlatformUnix::StopCapture()
{
    return DoStop("StopCapture");
}

void* CTrvAeAudioCapturePlatformUnix::CaptureThreadProc(void* pThis)
{
    // The pointer has to be the very type that StartCapture passed in: it travels as void*, so a
    // cast from another base would not be adjusted.
    if (pThis)
        static_cast<CTrvAeAudioCapturePlatformUnix*>(pThis)->Capture();
    return nullptr;
}

// Reads whole blocks from the non-blocking device and hands each to the sink on this thread. nSize
// and the transfer results are in bytes on OSS and in frames on ALSA, while pPos always moves in
// bytes.
void CTrvAeAudioCapturePlatformUnix::Capture()
{
    const int nAlignSize = m_wfxInput.nChannels * m_wfxInput.wBitsPerSample / 8;
    const int nBlockSize = BlockSize(m_wfxInput);
    TRVAE_DRV_INFO("::Capture ===> nBlockSize = " << nBlockSize);
    // At least one byte, so that data() is a real address even for a block size of 0.
    std::vector<unsigned char> block(static_cast<size_t>(nBlockSize > 0 ? nBlockSize : 1));
    // Can be read once for the whole run, since Recover reopens the same kind of device.
    const bool bOSS = m_bOpenOSS;
    MarkRunning();
    while (!StopRequested()) {
        unsigned char* pPos = block.data();
        long nSize = nBlockSize;
        // A 480-byte block of 2-byte frames becomes 240 frames. A frame size of 0 gives 0, which
        // skips the read loop instead of dividing by zero.
        if (!bOSS)
            nSize = nAlignSize > 0 ? nSize / nAlignSize : 0;
        while (nSize > 0 && !StopRequested()) {
            const long nLen = bOSS ? TransferOSS(pPos, nSize) : TransferALSA(pPos, nSize);
            if (bOSS && nLen < 0 && errno == EAGAIN) {
                // nothing captured yet
            } else if (bOSS && nLen < 0) {
                TRVAE_DRV_INFO("::Capture ===> nSize = " << nSize << ", errno = " << errno);
                // pPos and nSize are kept, so the block goes on filling from the reopened device.
                Recover();
            } else if (nLen == -EPIPE) {
                // Overrun: what was read before it stays in the block.
                const int nRetVal = PrepareALSA();
                if (nRetVal < 0) {
                    TRVAE_DRV_INFO("::Capture ===> snd_pcm_prepare, nRetVal = " << nRetVal << " errno = " << errno);
                    Recover();
                }
            } else if (nLen == -EAGAIN) {
                // nothing captured yet
            } else if (nLen < 0) {
                TRVAE_DRV_INFO("::Capture ===> nLen =  " << nLen << " errno = " << errno);
                Recover();
            } else {
                // A short read is normal. With 240 frames wanted and 80 read, 160 remain and pPos
                // moves on by 160 bytes of 2-byte frames; a read of 0 changes nothing and just
                // waits.
                nSize -= nLen;
                pPos += nLen * (bOSS ? 1 : nAlignSize);
                if (nSize == 0)
                    break;
            }
            Sleep(5);
        }
        // A block cut short by a stop request is not delivered.
        if (!StopRequested()) {
            // Loaded once into a local, so the pointer that is tested is the pointer that is
            // called even if SetSink changes it in between.
            ITrvAeAudioDataSink* pSink = m_pSink.load(std::memory_order_acquire);
            if (pSink)
                pSink->OnData(block.data(), nBlockSize);
        }
        Sleep(5);
    }
}

// ---------------------------------------------------------------------------
// Playback driver

CTrvAeAudioPlaybackPlatformUnix::CTrvAeAudioPlaybackPlatformUnix()
    : CTrvAePcmDeviceUnix(true, kPlaybackClass, static_cast<ITrvAeAudioPlayPlatform*>(this)), m_pSink(nullptr)
{
}

CTrvAeAudioPlaybackPlatformUnix::~CTrvAeAudioPlaybackPlatformUnix()
{
    TRVAE_DRV_INFO("::~" << m_pchClass);
    StopPlayback();
    CloseDevice();
    m_pSink = nullptr;
    m_nWaveID = TRVAE_WAVEID_NONE;
}

// With null set, the playback thread keeps running but idles in 5 ms steps without writing to the
// device.
long CTrvAeAudioPlaybackPlatformUnix::SetSink(ITrvAeAudioPlaybackDataSink* pSink)
{
    TRVAE_DRV_INFO("::SetSink = " << static_cast<const void*>(pSink));
    m_pSink = pSink;
    return 0;
}

long CTrvAeAudioPlaybackPlatformUnix::StartPlayback()
{
    return DoStart(TRVAE_DEVICE_ERROR_PLAYBACK_THREAD, "StartPlayback", PlaybackThreadProc, this);
}

long CTrvAeAudioPlaybackPlatformUnix::StopPlayback()
{
    return DoStop("StopPlayback");
}

void* CTrvAeAudioPlaybackPlatformUnix::PlaybackThreadProc(void* pThis)
{
    if (pThis)
        static_cast<CTrvAeAudioPlaybackPlatformUnix*>(pThis)->Playback();
    return nullptr;
}

// Waits until less than two blocks are queued and one more fits, which keeps the queue below three
// blocks after the write. The result says whether it had to wait, which Playback takes as the
// device setting the pace. A stop request ends the wait.
bool CTrvAeAudioPlaybackPlatformUnix::WaitForOSSSpace(int nSize)
{
    bool bWaited = false;
    while (!StopRequested()) {
        audio_buf_info BufInfo;
        std::memset(&BufInfo, 0, sizeof(BufInfo));
        const int nRetVal = IsOpen() ? TrvAeBackend().ioctl(m_nChannelID, SNDCTL_DSP_GETOSPACE, &BufInfo) : -1;
        if (nRetVal == -1) {
            if (!IsOpen())
                errno = EBADF;
            TRVAE_DRV_INFO("::Playback ===> SNDCTL_DSP_GETOSPACE, errno = " << errno);
            Recover();
            // No room was confirmed, but the write that follows deals with a full or closed device
            // by itself, so there is no need to wait here.
            return bWaited;
        }
        // With a 2048-byte buffer and 480-byte blocks, 1100 bytes free mean 948 queued, below 960,
        // so the block may go. With 1000 free, 1048 are queued and the thread waits.
        if (m_nMaxAvailableBufferSize - BufInfo.bytes < 2 * nSize && BufInfo.bytes >= nSize)
            return bWaited;
        Sleep(5);
        bWaited = true;
    }
    return bWaited;
}

// Pulls a block from the sink, writes it out in as many tries as the device needs, then sleeps if
// the device let it run too far ahead. As in Capture, nSize counts bytes on OSS and frames on
// ALSA.
void CTrvAeAudioPlaybackPlatformUnix::Playback()
{
    const int nAlignSize = m_wfxInput.nChannels * m_wfxInput.wBitsPerSample / 8;
    const int nBlockSize = BlockSize(m_wfxInput);
    TRVAE_DRV_INFO("::Playback ===> nBlockSize = " << nBlockSize);
    std::vector<unsigned char> block(static_cast<size_t>(nBlockSize > 0 ? nBlockSize : 1));
    const bool bOSS = m_bOpenOSS;
    // An ALSA buffer of 60 ms gives a lead of 180 ms. The value is fixed here, before the thread
    // reports itself running.
    PlaybackPace pace(m_wfxInput.nSamplesPerSec, BufferMs() + kPaceLeadMs);
    PlayoutLog playout;
    playout.Open(m_wfxInput.nSamplesPerSec, m_wfxInput.nChannels, static_cast<unsigned>(nAlignSize));
    long long nPlayed = 0;
    MarkRunning();
    while (!StopRequested()) {
        ITrvAeAudioPlaybackDataSink* pSink = m_pSink.load(std::memory_order_acquire);
        if (!pSink) {
            pace.Restart();
            Sleep(5);
            continue;
        }
        unsigned char* pPos = block.data();
        int nGot = pSink->OnNeedData(block.data(), nBlockSize);
        // The sink's count is not taken beyond the block: a larger one would make the writes read
        // past the buffer.
        if (nGot > nBlockSize)
            nGot = nBlockSize;
        if (nGot <= 0) {
            // Silence has no place in the reckoning; starting again keeps an idle stretch from
            // affecting the blocks after it.
            pace.Restart();
            Sleep(5);
            continue;
        }
        // On ALSA a part of a frame is not played: less than one frame
        // makes a write of no frames, and the next block is asked for.
        long nSize = nGot;
        if (!bOSS)
            nSize = nAlignSize > 0 ? nSize / nAlignSize : 0;
        // The block's length in frames on either kind of device, as the pace and the playout log
        // need it.
        const long nFrames = bOSS ? (nAlignSize > 0 ? nSize / nAlignSize : 0) : nSize;
        const double handed = PlayoutLog::Now();
        // Whether the device made the thread wait for this block: then it
        // keeps the pace itself.
        bool bDevicePaced = bOSS && WaitForOSSSpace(static_cast<int>(nSize));
        while (!StopRequested()) {
            const long nLen = bOSS ? TransferOSS(pPos, nSize) : TransferALSA(pPos, nSize);
            if (bOSS && nLen < 0 && errno == EAGAIN) {
                // the device buffer is full
            } else if (bOSS && nLen < 0) {
                TRVAE_DRV_INFO("::Playback ===> nSize = " << nSize << ", errno = " << errno);
                Recover();
            } else if (nLen == -EPIPE) {
                // Underrun: the rest of the block goes out on the next try.
                const int nRetVal = PrepareALSA();
                if (nRetVal < 0) {
                    TRVAE_DRV_INFO("::Playback ===> snd_pcm_prepare, nRetVal = " << nRetVal << " errno = " << errno);
                    Recover();
                }
            } else if (nLen == -EAGAIN) {
                // the device buffer is full
            } else if (nLen < 0) {
                TRVAE_DRV_INFO("::Playback ===> nLen = " << nLen << ", errno = " << errno);
                Recover();
            } else {
                // What is left goes out on the next pass. It can also hold after an error, since
                // the error branches leave nSize and pPos as they were.
                nSize -= nLen;
                pPos += nLen * (bOSS ? 1 : nAlignSize);
                if (nSize == 0)
                    break;
            }
            // Reached only when a pass did not finish the block: the buffer was full, took just a
            // part, ran dry or had to be recovered. One such pass is enough to treat the device as
            // keeping its own time for this block.
            bDevicePaced = true;
            Sleep(5);
        }
        // What the device took of the block (all of it but after a stop).
        const long nTaken = nFrames - (bOSS ? (nAlignSize > 0 ? nSize / nAlignSize : 0) : nSize);
        if (nTaken > 0)
            playout.Played(nPlayed, nTaken, handed);
        nPlayed += nTaken;
        if (bDevicePaced)
            pace.Restart();
        else
            pace.Played(nFrames);
        // On a device that takes everything at once, with a 180 ms lead and 30 ms blocks, about
        // six blocks pass freely; the seventh puts the thread 30 ms over, slept off in steps of at
        // most 20 ms. The stop flag is checked before each step.
        for (uint32_t ms = pace.WaitMs(); ms > 0 && !StopRequested(); ms = pace.WaitMs())
            Sleep(ms);
    }
}

// ---------------------------------------------------------------------------
// Factories

int TrvAeCreateCapturePlatform(ITrvAeAudioCapturePlatform** ppOut)
{
    // On success the caller owns the driver and gives it back through TrvAeDestroyCapturePlatform.
    // Creating it opens no device; a failed allocation leaves null in *ppOut and gives -1.
    if (!ppOut)
        return -1;
    *ppOut = new (std::nothrow) CTrvAeAudioCapturePlatformUnix();
    return *ppOut ? 0 : -1;
}

int TrvAeDestroyCapturePlatform(ITrvAeAudioCapturePlatform* p)
{
    // The interface's virtual destructor leads to the driver's own, which stops the thread and
    // closes the device, so this can block until the thread has ended. Null is allowed, as delete
    // ignores it.
    delete p;
    return 0;
}

int TrvAeCreatePlaybackPlatform(ITrvAeAudioPlayPlatform** ppOut)
{
    if (!ppOut)
        return -1;
    *ppOut = new (std::nothrow) CTrvAeAudioPlaybackPlatformUnix();
    return *ppOut ? 0 : -1;
}

// Must not be called from within OnNeedData: the destructor joins the playback thread, which would
// then be waiting for itself.
int TrvAeDestroyPlaybackPlatform(ITrvAeAudioPlayPlatform* p)
{
    CM_INFO_TRACE("TrvAeDestroyPlaybackPlatform");
    delete p;
    return 0;
}
