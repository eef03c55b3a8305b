// Sound-card access of the audio playback module over ALSA and OSS.
#include "player/audio/TrvAudioChannel.h"

#include <linux/soundcard.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "audio/device/TrvAeDeviceID.h"
#include "audio/device/TrvAeAudioPlatformUnix.h"
#include "audio/device/TrvAeSoundBackend.h"
#include "player/audio/TrvAudioDevice.h"

namespace {

// 101 sleeps of 5 ms between unfinished attempts; the 102nd gives up.
const int kMaxTries = 101;
// With 101 sleeps this bounds the waiting of one loop to about 505 ms, during which Playback or
// Record keeps its side's lock.
const uint32_t kTryMs = 5;
// The module's swap switch: on from the start, nothing changes it.
const bool kSwapSwitch = true;

// An empty request still gets one byte, so null means just one thing to the callers: the
// allocation failed.
unsigned char* NewBytes(unsigned long n)
{
    return new (std::nothrow) unsigned char[n ? n : 1];
}

// Turns round the whole buffer, not each sample: bytes 1 2 3 4 become 4 3 2 1.
void Reverse(void* buf, unsigned long len)
{
    if (buf)
        std::reverse(static_cast<unsigned char*>(buf), static_cast<unsigned char*>(buf) + len);
}

// Bytes in one sample for all channels: 2 channels of 16 bits give 4. A format that makes no whole
// byte gives 0, which callers must test before dividing by it.
unsigned long FrameBytes(const TRV_AUDIO_FORMAT& f)
{
    const long n = static_cast<long>(f.nChannels) * f.nBits / 8;
    return n > 0 ? static_cast<unsigned long>(n) : 0;
}

}  // namespace

CTrvAudioChannel::CTrvAudioChannel()
{
    OX_TRACE(0, "CTrvAudioChannel::CTrvAudioChannel enter");
    InitPlayback(1, 8000, 16);
    InitRecord(1, 8000, 16);
    OX_TRACE(0, "CTrvAudioChannel::CTrvAudioChannel leave");
}

// Takes neither lock, so no other call may still be running on the object. Each side drops its
// mixer before its device; a mixer shared by both sides survives the first pass and is closed in
// the second.
CTrvAudioChannel::~CTrvAudioChannel()
{
    OX_TRACE(0, "CTrvAudioChannel::~CTrvAudioChannel enter");
    m_PlaybackChannelInfo.bRunning = 0;
    m_RecordChannelInfo.bRunning = 0;
    for (int bPlayback = 1; bPlayback >= 0; --bPlayback) {
        ChannelInfo& info = Info(bPlayback);
        CloseMixer(bPlayback);
        Close(bPlayback);
        delete[] info.pchDeviceFileName;
        info.pchDeviceFileName = nullptr;
        info.nWaveID = -1;
    }
    OX_TRACE(0, "CTrvAudioChannel::~CTrvAudioChannel leave");
}

// Sets the requested format only. A device that is already open keeps the format it negotiated,
// and the new request is taken up by the next OpenSide.
void CTrvAudioChannel::InitPlayback(int nChannels, int nRates, int nBits)
{
    m_PlaybackChannelInfo.Format = TRV_AUDIO_FORMAT{nChannels, nRates, nBits};
}

void CTrvAudioChannel::InitRecord(int nChannels, int nRates, int nBits)
{
    m_RecordChannelInfo.Format = TRV_AUDIO_FORMAT{nChannels, nRates, nBits};
}

// Everything tied to the old ID goes first: mixer, device and the cached file name. A running side
// is opened again at once; a stopped one waits for its next start. Without dropping the name,
// OpenSide would open the old device under the new ID.
void CTrvAudioChannel::ChangeDevice(int bPlayback, int nWaveID)
{
    ChannelInfo& info = Info(bPlayback);
    if (nWaveID == info.nWaveID)
        return;
    CTrvAudioLock lock(bPlayback ? m_PlaybackLock : m_RecordLock);
    CloseMixer(bPlayback);
    Close(bPlayback);
    delete[] info.pchDeviceFileName;
    info.pchDeviceFileName = nullptr;
    info.nWaveID = nWaveID;
    GetDeviceFileName(nWaveID, &info.pchDeviceFileName);
    if (info.bRunning) {
        OpenSide(bPlayback);
        SetChannelVolume(bPlayback, 100);
    }
}

void CTrvAudioChannel::SetDevices(int nWaveInID, int nWaveOutID)
{
    OX_TRACE(0, "CTrvAudioChannel::SetDevices ===> nWaveInID = 0x%03x, nWaveOutID = 0x%03x", nWaveInID, nWaveOutID);
    ChangeDevice(1, nWaveOutID);
    ChangeDevice(0, nWaveInID);
}

int CTrvAudioChannel::OpenSpeaker()
{
    return OpenSide(1);
}

int CTrvAudioChannel::OpenMicrophone()
{
    return OpenSide(0);
}

// The driver writes the value it accepted back through each pointer, so ActFormat ends up
// describing the device rather than the request. Only a refused rate is fatal: the descriptor is
// closed and set to -1, which OpenSide reads as failure. The other refusals are traced and the
// open goes on.
void CTrvAudioChannel::ConfigureOSS(ChannelInfo& info, int bPlayback, const char* pchOp)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    TRV_AUDIO_FORMAT& f = info.ActFormat;
    if (be.ioctl(info.nChannelID, SNDCTL_DSP_CHANNELS, &f.nChannels) == -1)
        OX_TRACE(0, "%s ===> SNDCTL_DSP_CHANNELS, errno = %d", pchOp, errno);
    if (be.ioctl(info.nChannelID, SNDCTL_DSP_SPEED, &f.nRates) == -1) {
        OX_TRACE(0, "%s ===> SNDCTL_DSP_SPEED, errno = %d", pchOp, errno);
        be.close(info.nChannelID);
        info.nChannelID = -1;
        return;
    }
    if (be.ioctl(info.nChannelID, SNDCTL_DSP_SAMPLESIZE, &f.nBits) == -1)
        OX_TRACE(0, "%s ===> SNDCTL_DSP_SAMPLESIZE, errno = %d", pchOp, errno);
    if (bPlayback) {
        audio_buf_info BufInfo;
        std::memset(&BufInfo, 0, sizeof(BufInfo));
        if (be.ioctl(info.nChannelID, SNDCTL_DSP_GETOSPACE, &BufInfo) == -1)
            OX_TRACE(0, "%s ===> SNDCTL_DSP_GETOSPACE, errno = %d", pchOp, errno);
        // Worked out from the negotiated format, so it has to follow the three calls above.
        int nParam = CTrvAePcmDeviceUnix::FragmentRequest(f.nChannels, f.nRates, f.nBits);
        if (be.ioctl(info.nChannelID, SNDCTL_DSP_SETFRAGMENT, &nParam) == -1)
            OX_TRACE(0, "%s ===> SNDCTL_DSP_SETFRAGMENT, errno = %d", pchOp, errno);
        OX_TRACE(0, "%s ===> nParam = 0x%08x", pchOp, nParam);
        if (be.ioctl(info.nChannelID, SNDCTL_DSP_GETOSPACE, &BufInfo) == -1)
            OX_TRACE(0, "%s ===> SNDCTL_DSP_GETOSPACE, errno = %d", pchOp, errno);
        OX_TRACE(0, "%s ===> BufInfo.bytes = %d", pchOp, BufInfo.bytes);
        // Nothing has been written yet, so the free space is the whole buffer. WaitForOSSSpace
        // subtracts later readings from this figure to learn how much is still queued.
        m_nOSSBufferSize = BufInfo.bytes;
    }
}

namespace {

// Trace callback for the hardware setup; pOp carries the name of the operation that ConfigureALSA
// put into the trace record.
void ChannelHwTrace(void* pOp, const char* pchCall, int nErrno)
{
    OX_TRACE(0, "%s ===> %s, errno = %d", static_cast<const char*>(pOp), pchCall, nErrno);
}

}  // namespace

bool CTrvAudioChannel::ConfigureALSA(ChannelInfo& info, const char* pchOp)
{
    // The buffer and period follow the rate the device accepted.
    TRV_AUDIO_FORMAT& f = info.ActFormat;
    unsigned int uChannels = static_cast<unsigned int>(f.nChannels);
    unsigned int uRate = static_cast<unsigned int>(f.nRates);
    // Parameters that do not install are traced and the open goes on: the
    // prepare decides.
    const TrvAeHwParamsTrace trace = {ChannelHwTrace, true, nullptr, const_cast<char*>(pchOp)};
    TrvAeSetPcmHwParams(info.pPcm, uChannels, uRate, f.nBits, 0, trace);
    // Transfer and ConvertData go by ActFormat, so the channel count and rate left by the setup
    // are stored back; the bit count stays as requested.
    f.nChannels = static_cast<int32_t>(uChannels);
    f.nRates = static_cast<int32_t>(uRate);
    if (TrvAeBackend().pcm_prepare(info.pPcm) < 0) {
        OX_TRACE(0, "%s ===> snd_pcm_prepare, errno = %d", pchOp, errno);
        return false;
    }
    return true;
}

// Opens one side, or returns 0 at once when it is already open, so Playback and Record can call it
// for each block. nChannelID is the open flag for both systems: OSS keeps its descriptor there,
// while ALSA stores 0 and keeps the real handle in pPcm. On failure it stays -1 and nothing is
// left open.
int CTrvAudioChannel::OpenSide(int bPlayback)
{
    ChannelInfo& info = Info(bPlayback);
    if (info.nChannelID != -1)
        return 0;
    const char* pchOp = bPlayback ? "CTrvAudioChannel::OpenSpeaker" : "CTrvAudioChannel::OpenMicrophone";
    if (!info.pchDeviceFileName)
        GetDeviceFileName(info.nWaveID, &info.pchDeviceFileName);
    if (!info.pchDeviceFileName)
        return -1;
    // Each open negotiates from the request again, so what an earlier device settled for is not
    // carried over.
    info.ActFormat = info.Format;
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (TrvAeIsOSSWaveID(info.nWaveID)) {
        // Non-blocking, as is the ALSA open below: a full or empty device answers EAGAIN at once
        // and the loops in Transfer do the waiting.
        const int fd = be.open(info.pchDeviceFileName, (bPlayback ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
        if (fd == -1) {
            OX_TRACE(0, "%s ===> open, errno = %d", pchOp, errno);
            return -1;
        }
        info.nChannelID = fd;
        ConfigureOSS(info, bPlayback, pchOp);
        if (info.nChannelID == -1)
            return -1;
    } else {
        snd_pcm_t* pcm = nullptr;
        const int rc = be.pcm_open(&pcm, info.pchDeviceFileName,
                                   bPlayback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
        if (rc < 0 || !pcm) {
            OX_TRACE(0, "%s ===> snd_pcm_open, errno = %d", pchOp, -rc);
            return -1;
        }
        // Stored before the configuration, which reads the handle from info; a failure there has
        // to clear it again.
        info.pPcm = pcm;
        if (!ConfigureALSA(info, pchOp)) {
            be.pcm_close(pcm);
            info.pPcm = nullptr;
            return -1;
        }
        info.nChannelID = 0;
    }
    OX_TRACE(0, "%s ===> nChannels = %d, nRates = %d, nBits = %d, nChannelID = %d", pchOp, info.ActFormat.nChannels,
             info.ActFormat.nRates, info.ActFormat.nBits, info.nChannelID);
    return 0;
}

// Does nothing on a closed side, so repeated calls are harmless. pPcm is tested first because an
// ALSA side has nChannelID 0, which as a descriptor would be standard input.
void CTrvAudioChannel::Close(int bPlayback)
{
    ChannelInfo& info = Info(bPlayback);
    if (info.nChannelID == -1)
        return;
    if (info.pPcm) {
        TrvAeBackend().pcm_close(info.pPcm);
        info.pPcm = nullptr;
    } else {
        TrvAeBackend().close(info.nChannelID);
    }
    info.nChannelID = -1;
}

// The first choice wins wherever it stands in the list, while the second is only remembered: with
// PCM listed before Master, Master is returned; with PCM alone, PCM; with neither, null.
snd_mixer_elem_t* CTrvAudioChannel::FindElement(snd_mixer_t* pMixer, const char* pchFirst, const char* pchSecond)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    snd_mixer_elem_t* pSecond = nullptr;
    for (snd_mixer_elem_t* e = be.mixer_first_elem(pMixer); e; e = be.mixer_elem_next(e)) {
        const char* name = be.selem_get_name(e);
        if (!name)
            continue;
        if (std::strcmp(name, pchFirst) == 0)
            return e;
        if (!pSecond && std::strcmp(name, pchSecond) == 0)
            pSecond = e;
    }
    return pSecond;
}

// Opens the mixer of one side unless it is open already. When the other side has the same device
// file name, its mixer is shared instead of opened twice, and CloseMixer relies on comparing the
// handles to know that. -1 means there is no mixer to work with; a mixer without a fitting element
// still counts as open.
int CTrvAudioChannel::OpenMixer(int bPlayback)
{
    ChannelInfo& info = Info(bPlayback);
    ChannelInfo& other = Info(!bPlayback);
    if (info.nMixerID != -1)
        return 0;
    if (!info.pchDeviceFileName)
        GetDeviceFileName(info.nWaveID, &info.pchDeviceFileName);
    char* pchMixer = nullptr;
    if (info.pchDeviceFileName)
        GetMixerFileName(info.nWaveID, &pchMixer);
    if (!pchMixer)
        return -1;
    // The name of this side cannot be null here, since pchMixer is looked up only when it is set.
    const bool bShare = other.nMixerID != -1 && other.pchDeviceFileName &&
                        std::strcmp(other.pchDeviceFileName, info.pchDeviceFileName) == 0;
    const TrvAeSoundBackend& be = TrvAeBackend();
    int result = 0;
    if (TrvAeIsOSSWaveID(info.nWaveID)) {
        if (bShare) {
            info.nMixerID = other.nMixerID;
        } else {
            const int fd = be.open(pchMixer, O_RDWR | O_NONBLOCK);
            if (fd == -1) {
                OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> open, errno = %d", errno);
                result = -1;
            } else {
                info.nMixerID = fd;
                // Bit n tells whether mixer channel n has separate left and right levels.
                // GetVolume and SetVolume consult the mask to choose the value layout; if the read
                // fails, the former mask stays.
                int mask = 0;
                if (be.ioctl(fd, SOUND_MIXER_READ_STEREODEVS, &mask) == -1)
                    OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> MIXER_READ(SOUND_MIXER_STEREODEVS), errno = %d", errno);
                else
                    m_dwStereoDevs = static_cast<uint32_t>(mask);
            }
        }
        delete[] pchMixer;
        return result;
    }
    if (bShare) {
        info.pMixer = other.pMixer;
    } else {
        snd_mixer_t* pMixer = nullptr;
        const int rc = be.mixer_open(&pMixer, 0);
        if (rc < 0 || !pMixer) {
            OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> snd_mixer_open, errno = %d", -rc);
            delete[] pchMixer;
            return -1;
        }
        int err = be.mixer_attach(pMixer, pchMixer);
        // Failures of attach, register and load are traced only; a mixer left without elements
        // then shows up as a null element further down.
        if (err < 0)
            OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> snd_mixer_attach, errno = %d", -err);
        if ((err = be.mixer_selem_register(pMixer, nullptr, nullptr)) < 0)
            OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> snd_mixer_selem_register, errno = %d", -err);
        if ((err = be.mixer_load(pMixer)) < 0)
            OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> snd_mixer_load, errno = %d", -err);
        info.pMixer = pMixer;
    }
    delete[] pchMixer;
    // Marks the mixer as open; for ALSA the handle in use is pMixer.
    info.nMixerID = 0;
    snd_mixer_elem_t*& pElement = bPlayback ? m_pMasterElement : m_pCaptureElement;
    if (!pElement) {
        pElement = bPlayback ? FindElement(info.pMixer, "Master", "PCM") : FindElement(info.pMixer, "Capture", "Mic");
        if (!pElement) {
            OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> %s = NULL", bPlayback ? "m_pMasterElement" : "m_pCaptureElement");
            // Later calls return early because nMixerID is set, so the search is not repeated
            // until the mixer is closed. Meanwhile GetVolume reports 0 and SetVolume changes
            // nothing.
            return 0;
        }
    }
    const char* side = bPlayback ? "Playback" : "Record";
    long lLeft = 0, lRight = 0, lMin = 0, lMax = 0;
    if (bPlayback) {
        be.selem_get_playback_volume(pElement, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
        be.selem_get_playback_volume(pElement, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        be.selem_get_playback_volume_range(pElement, &lMin, &lMax);
    } else {
        be.selem_get_capture_volume(pElement, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
        be.selem_get_capture_volume(pElement, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        be.selem_get_capture_volume_range(pElement, &lMin, &lMax);
    }
    OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> %s, lLeftVolume = %ld, lRightVolume = %ld", side, lLeft, lRight);
    OX_TRACE(0, "CTrvAudioChannel::OpenMixer ===> %s, lOrgMinVolume = %ld, lOrgMaxVolume = %ld", side, lMin, lMax);
    // From here on ALSA scales levels to 0 to 100, so both volume calls pass them through
    // unconverted. The levels and range traced above were read before this and are in the
    // element's former units.
    if (bPlayback)
        be.selem_set_playback_volume_range(pElement, 0, 100);
    else
        be.selem_set_capture_volume_range(pElement, 0, 100);
    return 0;
}

// The last user closes: a handle that the other side still holds is only forgotten here. The
// element pointer belongs to the mixer and is cleared with it, so that the next OpenMixer looks it
// up afresh.
int CTrvAudioChannel::CloseMixer(int bPlayback)
{
    ChannelInfo& info = Info(bPlayback);
    ChannelInfo& other = Info(!bPlayback);
    if (info.nMixerID == -1)
        return 0;
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (info.pMixer) {
        (bPlayback ? m_pMasterElement : m_pCaptureElement) = nullptr;
        if (other.pMixer != info.pMixer)
            be.mixer_close(info.pMixer);
        info.pMixer = nullptr;
    } else if (other.nMixerID != info.nMixerID) {
        be.close(info.nMixerID);
    }
    info.nMixerID = -1;
    return 0;
}

// Returns one level for the side, opening the mixer if needed: 0 when that fails, and the last
// level read when the OSS query fails.
int CTrvAudioChannel::GetVolume(int bPlayback)
{
    if (OpenMixer(bPlayback) != 0)
        return 0;
    ChannelInfo& info = Info(bPlayback);
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (!info.pMixer) {
        const int nChannel = bPlayback ? SOUND_MIXER_VOLUME : SOUND_MIXER_IGAIN;
        int value = 0;
        if (be.ioctl(info.nMixerID, MIXER_READ(nChannel), &value) == -1) {
            OX_TRACE(0, "CTrvAudioChannel::GetVolume ===> MIXER_READ(%d), errno = %d", nChannel, errno);
            return info.nVolume;
        }
        // OSS packs the left level in the low byte and the right in the next. 0x4B32 is 50 and 75,
        // averaged with rounding up to (50 + 75 + 1) / 2 = 63; a mono channel uses the low byte
        // alone.
        if (m_dwStereoDevs & (1u << nChannel))
            info.nVolume = ((value & 0xFF) + ((value >> 8) & 0xFF) + 1) / 2;
        else
            info.nVolume = value & 0xFF;
        return info.nVolume;
    }
    // Lets ALSA take in changes made by other programs; without it the values read below could be
    // out of date.
    be.mixer_handle_events(info.pMixer);
    snd_mixer_elem_t* pElement = bPlayback ? m_pMasterElement : m_pCaptureElement;
    long lLeft = 0, lRight = 0;
    if (pElement) {
        if (bPlayback) {
            be.selem_get_playback_volume(pElement, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
            be.selem_get_playback_volume(pElement, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        } else {
            be.selem_get_capture_volume(pElement, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
            be.selem_get_capture_volume(pElement, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        }
    }
    // Without an element both levels are 0 and the rounding still gives 0.
    info.nVolume = static_cast<int32_t>((lLeft + lRight + 1) / 2);
    return info.nVolume;
}

// The volume is not clamped, so callers have to keep it within 0 to 100. It is not stored in
// nVolume either; GetVolume asks the device.
void CTrvAudioChannel::SetVolume(int bPlayback, int volume)
{
    if (OpenMixer(bPlayback) != 0)
        return;
    ChannelInfo& info = Info(bPlayback);
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (!info.pMixer) {
        const int nChannel = bPlayback ? SOUND_MIXER_VOLUME : SOUND_MIXER_IGAIN;
        // A stereo channel needs the level in both bytes: 75 is 0x4B and is sent as 0x4B4B.
        int value = (m_dwStereoDevs & (1u << nChannel)) ? (((volume << 8) & 0xFF00) | volume) : volume;
        if (be.ioctl(info.nMixerID, MIXER_WRITE(nChannel), &value) == -1)
            OX_TRACE(0, "CTrvAudioChannel::SetVolume ===> MIXER_WRITE(%d), errno = %d", nChannel, errno);
        return;
    }
    be.mixer_handle_events(info.pMixer);
    snd_mixer_elem_t* pElement = bPlayback ? m_pMasterElement : m_pCaptureElement;
    if (!pElement)
        return;
    if (bPlayback) {
        be.selem_set_playback_volume(pElement, SND_MIXER_SCHN_FRONT_LEFT, volume);
        be.selem_set_playback_volume(pElement, SND_MIXER_SCHN_FRONT_RIGHT, volume);
    } else {
        be.selem_set_capture_volume(pElement, SND_MIXER_SCHN_FRONT_LEFT, volume);
        be.selem_set_capture_volume(pElement, SND_MIXER_SCHN_FRONT_RIGHT, volume);
    }
}

// The side is marked as running even if the open fails, because Playback tries to open the device
// again with each block.
void CTrvAudioChannel::StartPlayback()
{
    CTrvAudioLock lock(m_PlaybackLock);
    OpenSpeaker();
    SetChannelVolume(1, 100);
    m_PlaybackChannelInfo.bRunning = 1;
}

// Waits on the lock until a block in progress is finished, then closes the device. The mixer stays
// open, so the volume calls go on working.
void CTrvAudioChannel::StopPlayback()
{
    CTrvAudioLock lock(m_PlaybackLock);
    m_PlaybackChannelInfo.bRunning = 0;
    Close(1);
}

// Same course as StartPlayback, under the record lock, so the two sides do not hold each other up
// here.
void CTrvAudioChannel::StartRecord()
{
    CTrvAudioLock lock(m_RecordLock);
    OpenMicrophone();
    SetChannelVolume(0, 100);
    m_RecordChannelInfo.bRunning = 1;
}

void CTrvAudioChannel::StopRecord()
{
    CTrvAudioLock lock(m_RecordLock);
    m_RecordChannelInfo.bRunning = 0;
    Close(0);
}

// Reports no result: callers look at nChannelID, which is -1 if the open failed. A success
// negotiates ActFormat anew.
void CTrvAudioChannel::Reopen(int bPlayback)
{
    Close(bPlayback);
    OpenSide(bPlayback);
}

// Waits until the block fits and less than two blocks are queued, which keeps the delay short.
// With a buffer of 16384 and a block of 2000, 13000 free bytes mean 3384 queued, and the write may
// go; 12000 free mean 4384 queued, and it waits. A failed query ends the wait at once. On false
// the device stays open.
bool CTrvAudioChannel::WaitForOSSSpace(unsigned long left)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    for (int nTry = 0;; ++nTry) {
        audio_buf_info BufInfo;
        std::memset(&BufInfo, 0, sizeof(BufInfo));
        if (be.ioctl(m_PlaybackChannelInfo.nChannelID, SNDCTL_DSP_GETOSPACE, &BufInfo) == -1) {
            OX_TRACE(0, "CTrvAudioChannel::Playback ===> SNDCTL_DSP_GETOSPACE, errno = %d", errno);
            return false;
        }
        const long queued = static_cast<long>(m_nOSSBufferSize) - BufInfo.bytes;
        if (queued < 2 * static_cast<long>(left) && BufInfo.bytes >= static_cast<long>(left))
            return true;
        if (nTry >= kMaxTries) {
            OX_TRACE(0, "CTrvAudioChannel::Playback ===> SNDCTL_DSP_GETOSPACE timeout");
            return false;
        }
        trvaudio::Sleep(kTryMs);
    }
}

// Moves one block to or from the device and returns the bytes not moved. The try count covers the
// whole block and is not reset by partial progress. After too many tries the device is closed, and
// the next Playback or Record opens it again. Runs under the lock of its side, taken by the
// caller.
unsigned long CTrvAudioChannel::Transfer(int bPlayback, unsigned char* p, unsigned long left)
{
    ChannelInfo& info = Info(bPlayback);
    const char* pchOp = bPlayback ? "CTrvAudioChannel::Playback" : "CTrvAudioChannel::Record";
    const char* pchTimeout = bPlayback ? "write timeout" : "read timeout";
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (!TrvAeIsOSSWaveID(info.nWaveID)) {
        const unsigned long nFrameBytes = FrameBytes(info.ActFormat);
        if (!nFrameBytes)
            return left;
        unsigned long frames = left / nFrameBytes;
        for (int nTry = 0; frames > 0;) {
            // Stands for a missing handle, so that case takes the same reopening path as a device
            // error.
            long n = -EBADF;
            if (info.pPcm)
                n = bPlayback ? be.pcm_writei(info.pPcm, p, frames) : be.pcm_readi(info.pPcm, p, frames);
            if (n == -EPIPE) {
                // EPIPE is ALSA's sign of an underrun or overrun. Preparing the stream again
                // clears it, and the same frames are retried since p and frames have not moved.
                const int rc = be.pcm_prepare(info.pPcm);
                if (rc < 0) {
                    OX_TRACE(0, "%s ===> snd_pcm_prepare, nRetVal = %d, errno = %d", pchOp, rc, errno);
                    Reopen(bPlayback);
                    if (info.nChannelID == -1)
                        break;
                }
            } else if (n < 0 && n != -EAGAIN) {
                OX_TRACE(0, "%s ===> nLen = %ld, errno = %d", pchOp, n, static_cast<int>(-n));
                Reopen(bPlayback);
                if (info.nChannelID == -1)
                    break;
            } else if (n > 0) {
                // ALSA counts in frames, the pointer in bytes: 100 frames of 4 bytes move p on by
                // 400. The limit keeps the unsigned remainder from wrapping below zero.
                const unsigned long done = std::min(frames, static_cast<unsigned long>(n));
                frames -= done;
                p += done * nFrameBytes;
                if (!frames)
                    break;
            }
            if (++nTry > kMaxTries) {
                OX_TRACE(0, "%s ===> %s, nSize = %lu", pchOp, pchTimeout, frames);
                Close(bPlayback);
                break;
            }
            trvaudio::Sleep(kTryMs);
        }
        return frames * nFrameBytes;
    }
    // Only playback checks for room beforehand; recording goes straight to its read loop.
    if (bPlayback && !WaitForOSSSpace(left))
        return left;
    for (int nTry = 0; left > 0;) {
        ssize_t n = -1;
        // Set before each attempt, so a missing descriptor counts as an error to reopen on rather
        // than leaving an older errno to be judged.
        errno = EBADF;
        if (info.nChannelID != -1)
            n = bPlayback ? be.write(info.nChannelID, p, left) : be.read(info.nChannelID, p, left);
        if (n < 0 && errno != EAGAIN) {
            OX_TRACE(0, "%s ===> nSize = %lu, errno = %d", pchOp, left, errno);
            Reopen(bPlayback);
            if (info.nChannelID == -1)
                break;
        } else if (n > 0) {
            const unsigned long done = std::min(left, static_cast<unsigned long>(n));
            left -= done;
            p += done;
            if (!left)
                break;
        }
        // A result of 0 or EAGAIN also comes here, so a device that moves nothing still runs into
        // the limit.
        if (++nTry > kMaxTries) {
            OX_TRACE(0, "%s ===> %s, nSize = %lu", pchOp, pchTimeout, left);
            Close(bPlayback);
            break;
        }
        trvaudio::Sleep(kTryMs);
    }
    return left;
}

// Converts the caller's block to the device format and sends it. -1 means it was not attempted;
// otherwise the count is in device-format bytes, not in the caller's: 320 bytes of 8 kHz mono sent
// as 8 kHz stereo count as 640.
long CTrvAudioChannel::Playback(unsigned char* data, unsigned long len)
{
    CTrvAudioLock lock(m_PlaybackLock);
    ChannelInfo& info = m_PlaybackChannelInfo;
    if (!data || !len || !info.bRunning || OpenSpeaker() != 0)
        return -1;
    unsigned char* pConverted = nullptr;
    const unsigned long nConverted = ConvertData(data, len, &pConverted, info.Format, info.ActFormat);
    unsigned long left = nConverted;
    if (nConverted)
        left = Transfer(1, pConverted, nConverted);
    delete[] pConverted;
    return static_cast<long>(nConverted - left);
}

// Reads enough device-format audio to make len bytes in the caller's format, converts it and
// copies it out. -1 means nothing was tried; otherwise the result is the caller-format bytes that
// were really read.
long CTrvAudioChannel::Record(unsigned char* data, unsigned long len)
{
    CTrvAudioLock lock(m_RecordLock);
    ChannelInfo& info = m_RecordChannelInfo;
    if (!data || !len || !info.bRunning || OpenMicrophone() != 0)
        return -1;
    // The format the block is read in: a failed read reopens the device,
    // which renegotiates ActFormat before the block is converted.
    const TRV_AUDIO_FORMAT act = info.ActFormat;
    const TRV_AUDIO_FORMAT& req = info.Format;
    if (req.nChannels <= 0 || req.nBits <= 0 || req.nRates <= 0 || act.nRates <= 0)
        return -1;
    // The device-format bytes that make len caller bytes, whole frames.
    unsigned long long n = static_cast<unsigned long long>(len) * act.nChannels * act.nBits * act.nRates /
                           (static_cast<unsigned long long>(req.nChannels) * req.nBits * req.nRates);
    const unsigned long nFrameBytes = FrameBytes(act);
    if (nFrameBytes)
        n -= n % nFrameBytes;
    unsigned char* pWork = NewBytes(static_cast<unsigned long>(n));
    if (!pWork) {
        OX_TRACE(0, "CTrvAudioChannel::Record ===> lpDataTmp, errno = %d", errno);
        return -1;
    }
    // The part a short read leaves unfilled is still converted and copied, and so reaches the
    // caller as silence.
    std::memset(pWork, 0, static_cast<size_t>(n));
    const unsigned long unread = n ? Transfer(0, pWork, static_cast<unsigned long>(n)) : 0;
    unsigned char* pConverted = nullptr;
    const unsigned long nConverted = ConvertData(pWork, static_cast<unsigned long>(n), &pConverted, act, req);
    // Rounding in the conversion can give more or less than len; neither buffer may be overrun.
    const unsigned long nCopy = std::min(len, nConverted);
    if (nCopy)
        std::memcpy(data, pConverted, nCopy);
    delete[] pConverted;
    delete[] pWork;
    // Also guards the division below: an n of 0 converts to nothing and leaves here.
    if (!nCopy)
        return 0;
    // What was read, in the caller's format: the unread tail scaled as the
    // conversion scaled the whole, an odd count taken 1 lower, and counted
    // from what was copied, never from len (a conversion that came out short
    // left the rest of data as it was).
    unsigned long long unreadConv = static_cast<unsigned long long>(unread) * nConverted / n;
    // With n = 3840, 960 bytes unread and 320 converted, the unread share is 960 × 320 / 3840 =
    // 80, so 240 is returned.
    unreadConv -= unreadConv & 1;
    return unreadConv >= nCopy ? 0 : static_cast<long>(nCopy - unreadConv);
}

// Changes the channel count first and the rate second, for 16-bit samples only. On success *out is
// a new buffer the caller frees with delete[], and the result is its size; on refusal, empty input
// or failed allocation the result is 0 and *out is null.
unsigned long CTrvAudioChannel::ConvertData(const unsigned char* in, unsigned long len, unsigned char** out,
                                            TRV_AUDIO_FORMAT InFmt, TRV_AUDIO_FORMAT OutFmt)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (InFmt.nBits != 16 || OutFmt.nBits != 16) {
        OX_TRACE(0, "CTrvAudioChannel::ConvertData ===> InFmt.nBits = %d, OutFmt.nBits = %d", InFmt.nBits, OutFmt.nBits);
        return 0;
    }
    if (!in || InFmt.nChannels <= 0 || OutFmt.nChannels <= 0 || InFmt.nRates <= 0 || OutFmt.nRates <= 0)
        return 0;

    const unsigned char* pChannel = in;
    unsigned char* pOwnChannel = nullptr;
    unsigned long nChannel = len;
    if (InFmt.nChannels > OutFmt.nChannels) {
        // Keeps the first sample of each group and drops the others, with no mixing: stereo 3840
        // bytes become 3840 / 2 / 2 = 960 samples, 1920 bytes.
        const unsigned long factor = static_cast<unsigned long>(InFmt.nChannels / OutFmt.nChannels);
        const unsigned long nSamples = len / 2 / factor;
        nChannel = nSamples * 2;
        pOwnChannel = NewBytes(nChannel);
        if (!pOwnChannel) {
            OX_TRACE(0, "CTrvAudioChannel::ConvertData ===> lpOutForChannel, errno = %d", errno);
            return 0;
        }
        for (unsigned long i = 0; i < nSamples; ++i)
            std::memcpy(pOwnChannel + 2 * i, in + 2 * i * factor, 2);
        pChannel = pOwnChannel;
    } else if (InFmt.nChannels < OutFmt.nChannels) {
        // Repeats each sample for the added channels: mono a b becomes a a b b in stereo.
        const unsigned long factor = static_cast<unsigned long>(OutFmt.nChannels / InFmt.nChannels);
        const unsigned long nSamples = len / 2;
        nChannel = nSamples * 2 * factor;
        pOwnChannel = NewBytes(nChannel);
        if (!pOwnChannel) {
            OX_TRACE(0, "CTrvAudioChannel::ConvertData ===> lpOutForChannel, errno = %d", errno);
            return 0;
        }
        for (unsigned long i = 0; i < nSamples; ++i)
            for (unsigned long k = 0; k < factor; ++k)
                std::memcpy(pOwnChannel + 2 * (i * factor + k), in + 2 * i, 2);
        pChannel = pOwnChannel;
    }

    const unsigned char* pRate = pChannel;
    unsigned char* pOwnRate = nullptr;
    unsigned long nRate = nChannel;
    if (InFmt.nRates != OutFmt.nRates) {
        const double ratio = static_cast<double>(InFmt.nRates) / OutFmt.nRates;
        // Rounded to the nearest byte, then made even because a sample takes two: 1000 bytes from
        // 44100 to 8000 Hz give 1000 / 5.5125 = 181.4, so 181 and then 180.
        nRate = static_cast<unsigned long>(nChannel / ratio + 0.5);
        if (nRate & 1) {
            OX_TRACE(0, "CTrvAudioChannel::ConvertData ===> dwLenForRate = %lu", nRate);
            nRate -= 1;
        }
        pOwnRate = NewBytes(nRate);
        if (!pOwnRate) {
            OX_TRACE(0, "CTrvAudioChannel::ConvertData ===> lpOutForRate, errno = %d", errno);
            delete[] pOwnChannel;
            return 0;
        }
        // Half the fractional part of the ratio shifts the reading point; it is 0 when the ratio
        // is whole.
        const double offset = (ratio - static_cast<unsigned long>(ratio)) / 2;
        for (unsigned long i = 0; i < nRate; i += 2) {
            unsigned long src = static_cast<unsigned long>(i * ratio + offset);
            // Picks one source sample without interpolating, and has to start on an even byte or
            // it would join halves of two samples. At ratio 5.5125, i = 2 gives 11.28, so 11 and
            // then 10.
            src &= ~1UL;
            // The rounding up of the length can ask for a pair past the end.
            if (src + 2 > nChannel)
                src = nChannel >= 2 ? nChannel - 2 : 0;
            if (nChannel >= 2)
                std::memcpy(pOwnRate + i, pChannel + src, 2);
            else
                std::memset(pOwnRate + i, 0, 2);
        }
        pRate = pOwnRate;
    }

    // Copied even when no stage changed anything, so the result never aliases the input and can be
    // freed by the caller.
    unsigned char* pOut = NewBytes(nRate);
    if (!pOut) {
        OX_TRACE(0, "CTrvAudioChannel::ConvertData ===> *lpOut, errno = %d", errno);
    } else if (nRate) {
        std::memcpy(pOut, pRate, nRate);
    }
    // A stage that did not run left its pointer null, which delete[] accepts.
    delete[] pOwnRate;
    delete[] pOwnChannel;
    if (!pOut || !nRate) {
        delete[] pOut;
        return 0;
    }
    *out = pOut;
    return nRate;
}

// Counterpart of SwapX under the opposite setting of the switch, so one of the two reverses and
// the other leaves the buffer alone. With the switch on, this one does nothing.
void CTrvAudioChannel::Swap(void* buf, unsigned long len)
{
    if (!kSwapSwitch)
        Reverse(buf, len);
}

// The one that acts while the switch is on; it reverses the buffer end to end, so applying it
// twice restores the bytes.
void CTrvAudioChannel::SwapX(void* buf, unsigned long len)
{
    if (kSwapSwitch)
        Reverse(buf, len);
}
