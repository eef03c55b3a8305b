// Volume and mute of one device: the "Master" (else "PCM") playback element
// or the "Capture" (else "Mic") capture element of the ALSA simple mixer, or
// the main volume or input-gain channel of the OSS mixer.
#include "audio/device/TrvAeVolumeControl.h"

#include <linux/soundcard.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/device/TRVAeUtilUnix.h"
#include "audio/device/TrvAeSoundBackend.h"
#include "toolkit/CmTrace.h"

namespace {

// Puts ALSA and OSS mixers behind one volume scale, 0 to 0xFFFF. The volume and mute methods first
// call OpenMixer, which returns at once if the mixer is open and otherwise tries again, so a
// failed open in the constructor is not final. After that they branch on IsOSS: OSS works in
// percent through ReadOSSPercent and WriteOSSPercent, ALSA through the element found at opening.
// m_nVolume holds what GetVolume last obtained and m_bMute what Mute or UnMute last achieved. The
// sink list is separate from all this and has its own mutex.
const long kVolumeMax = 0xFFFF;

}  // namespace

CTrvAeVolumeControl::CTrvAeVolumeControl(const TRVAEDEVICEID& deviceID, CTRVDeviceEnumerator* pDeviceEnumerator)
    : m_DeviceID(deviceID),
      m_nWaveID(TrvAeParseWaveID(deviceID.sCoreID)),
      m_pDeviceEnumerator(pDeviceEnumerator),
      m_nMixerID(-1),
      m_pMixer(nullptr),
      m_pMasterElement(nullptr),
      m_pCaptureElement(nullptr),
      m_dwStereoDevs(0),
      m_nVolume(0),
      m_bMute(FALSE)
{
    // Needs m_nMixerID at -1, as the initializers leave it; with another value OpenMixer would
    // take the mixer for open and do nothing.
    OpenMixer();
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::CTrvAeVolumeControl");
}

CTrvAeVolumeControl::~CTrvAeVolumeControl()
{
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::~CTrvAeVolumeControl, Begein");
    CloseMixer();
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::~CTrvAeVolumeControl, ColseMixer end!");
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::~CTrvAeVolumeControl, end");
}

void CTrvAeVolumeControl::Destroy()
{
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::Destroy, begin");
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::Destroy, end");
    // Only for an object made with new, and neither the caller nor this method may touch the
    // object afterwards.
    delete this;
}

int CTrvAeVolumeControl::OSSChannel() const
{
    return IsRender() ? SOUND_MIXER_VOLUME : SOUND_MIXER_IGAIN;
}

bool CTrvAeVolumeControl::OSSIsStereo() const
{
    // The channel number is also its bit in the mask: SOUND_MIXER_VOLUME is 0 and tests 0x1,
    // SOUND_MIXER_IGAIN is 12 and tests 0x1000. The mask starts at 0, so a channel counts as mono
    // until the driver has reported otherwise.
    return (m_dwStereoDevs & (1u << OSSChannel())) != 0;
}

// Prefers pchFirst wherever it stands in the list: a match ends the walk, while pchSecond is only
// remembered until the end. The element returned belongs to m_pMixer and is valid only until that
// mixer is closed. When neither name exists the result is null and pchNullTrace goes to the trace.
snd_mixer_elem_t* CTrvAeVolumeControl::FindElement(const char* pchFirst, const char* pchSecond,
                                                   const char* pchNullTrace)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    snd_mixer_elem_t* pFound = nullptr;
    snd_mixer_elem_t* pSecond = nullptr;
    for (snd_mixer_elem_t* p = be.mixer_first_elem(m_pMixer); p; p = be.mixer_elem_next(p)) {
        const char* pchName = be.selem_get_name(p);
        if (!pchName)
            continue;
        if (std::strcmp(pchName, pchFirst) == 0) {
            pFound = p;
            break;
        }
        if (std::strcmp(pchName, pchSecond) == 0)
            pSecond = p;
    }
    if (pFound)
        return pFound;
    if (!pSecond)
        CM_INFO_TRACE_THIS(pchNullTrace);
    return pSecond;
}

BOOL CTrvAeVolumeControl::OpenMixer()
{
    // -1 is the one mark of a closed mixer. For OSS the field holds the descriptor, for ALSA just
    // 0.
    if (m_nMixerID != -1)
        return TRUE;
    std::string strMixer;
    if (!CTRVAeUtilUnix::GetMixerFileName(m_nWaveID, strMixer))
        return FALSE;
    const TrvAeSoundBackend& be = TrvAeBackend();

    if (IsOSS()) {
        const int fd = be.open(strMixer.c_str(), O_RDWR | O_NONBLOCK);
        if (fd == -1) {
            CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> open, errno = " << errno);
            return FALSE;
        }
        // Stored before the stereo mask is read, because failing to read the mask does not fail
        // the open: the control goes on with the mask it had.
        m_nMixerID = fd;
        int nMask = static_cast<int>(m_dwStereoDevs);
        if (be.ioctl(fd, SOUND_MIXER_READ_STEREODEVS, &nMask) == -1)
            CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> MIXER_READ(SOUND_MIXER_STEREODEVS), errno = "
                               << errno);
        else
            m_dwStereoDevs = static_cast<DWORD>(nMask);
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> m_dwStereoDevs = "
                           << TrvAeHexText(static_cast<int>(m_dwStereoDevs)).c_str());
        return TRUE;
    }

    snd_mixer_t* pMixer = nullptr;
    if (be.mixer_open(&pMixer, 0) < 0 || !pMixer) {
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> snd_mixer_open, errno = " << errno);
        return FALSE;
    }
    m_pMixer = pMixer;
    // Not a descriptor here, only the sign that the mixer is open. CloseMixer tells the two
    // systems apart by m_pMixer, so it never closes descriptor 0 for ALSA.
    m_nMixerID = 0;
    // Attach, register and load must run in this order, since the elements that FindElement walks
    // come into being with the load. A failure is only traced and the mixer still counts as open;
    // if no element turns up, GetVolume gives 0 and SetVolume has nothing to set.
    if (be.mixer_attach(m_pMixer, strMixer.c_str()) < 0)
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> snd_mixer_attach, errno = " << errno);
    if (be.mixer_selem_register(m_pMixer, nullptr, nullptr) < 0)
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> snd_mixer_selem_register, errno = " << errno);
    if (be.mixer_load(m_pMixer) < 0)
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> snd_mixer_load, errno = " << errno);

    long lLeft = 0;
    long lRight = 0;
    long lMin = 0;
    long lMax = 0;
    if (IsRender()) {
        m_pMasterElement = FindElement("Master", "PCM", "CTrvAeVolumeControl::OpenMixer ===> m_pMasterElement = NULL");
        if (m_pMasterElement) {
            // Volumes and range are read only for the trace, and before the range is replaced, so
            // they appear on the card's own scale.
            be.selem_get_playback_volume(m_pMasterElement, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
            be.selem_get_playback_volume(m_pMasterElement, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
            be.selem_get_playback_volume_range(m_pMasterElement, &lMin, &lMax);
            CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> Playback, lLeftVolume = "
                               << lLeft << ", lRightVolume = " << lRight);
            CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> Playback, lOrgMidwVolume = "
                               << lMin << ", lOrgMaxVolume = " << lMax);
            // From here on the ALSA library converts between this range and the card's steps, so
            // the other methods pass volumes through unchanged. On a card with steps 0 to 87, step
            // 87 reads as 65535.
            be.selem_set_playback_volume_range(m_pMasterElement, 0, kVolumeMax);
        }
    } else {
        m_pCaptureElement = FindElement("Capture", "Mic", "CTrvAeVolumeControl::OpenMixer ===> m_pCaptureElement = NULL");
        if (m_pCaptureElement) {
            be.selem_get_capture_volume(m_pCaptureElement, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
            be.selem_get_capture_volume(m_pCaptureElement, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
            be.selem_get_capture_volume_range(m_pCaptureElement, &lMin, &lMax);
            CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> Record, lLeftVolume = "
                               << lLeft << ", lRightVolume = " << lRight);
            CM_INFO_TRACE_THIS("CTrvAeVolumeControl::OpenMixer ===> Record, lOrgMidwVolume = "
                               << lMin << ", lOrgMaxVolume = " << lMax);
            be.selem_set_capture_volume_range(m_pCaptureElement, 0, kVolumeMax);
        }
    }
    return TRUE;
}

void CTrvAeVolumeControl::CloseMixer()
{
    if (m_nMixerID == -1)
        return;
    const TrvAeSoundBackend& be = TrvAeBackend();
    if (m_pMixer) {
        // The elements are owned by the mixer and would dangle once it is closed.
        m_pMasterElement = nullptr;
        m_pCaptureElement = nullptr;
        be.mixer_close(m_pMixer);
        m_pMixer = nullptr;
    } else {
        be.close(m_nMixerID);
    }
    // Makes a second close do nothing and lets the next OpenMixer start afresh.
    m_nMixerID = -1;
}

void CTrvAeVolumeControl::SetChannelVolume(int)
{
}

bool CTrvAeVolumeControl::ReadOSSPercent(const char* pchOperation, int& nPercent)
{
    int nWord = 0;
    if (TrvAeBackend().ioctl(m_nMixerID, MIXER_READ(OSSChannel()), &nWord) == -1) {
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::" << pchOperation << " ===> MIXER_READ(" << OSSChannel()
                                                   << "), errno = " << errno);
        return false;
    }
    // The left level is in the low byte and the right one in the next; stereo gives their average,
    // halves rounded up. The word 0x3C32 holds 50 and 60 and gives (50 + 60 + 1) / 2 = 55. A mono
    // channel uses the low byte alone.
    if (OSSIsStereo())
        nPercent = ((nWord & 0xFF) + ((nWord >> 8) & 0xFF) + 1) / 2;
    else
        nPercent = nWord & 0xFF;
    return true;
}

int CTrvAeVolumeControl::WriteOSSPercent(const char* pchOperation, int nPercent)
{
    // Both sides get the same level, so any balance set elsewhere is lost: 50 percent on a stereo
    // channel is sent as 0x3232.
    int nWord = OSSIsStereo() ? (nPercent | (nPercent << 8)) : nPercent;
    if (TrvAeBackend().ioctl(m_nMixerID, MIXER_WRITE(OSSChannel()), &nWord) == -1) {
        CM_INFO_TRACE_THIS("CTrvAeVolumeControl::" << pchOperation << " ===> MIXER_WRITE(" << OSSChannel()
                                                   << "), errno = " << errno);
        return -1;
    }
    return 0;
}

DWORD CTrvAeVolumeControl::GetVolume(TrvAEVolumeCtrlType)
{
    if (!OpenMixer())
        return 0;
    if (IsOSS()) {
        int nPercent = 0;
        // After a failed read m_nVolume keeps its earlier value, and that is what the caller gets.
        if (ReadOSSPercent("GetVolume", nPercent))
            m_nVolume = OSSPercentToVolume(nPercent);
        return static_cast<DWORD>(m_nVolume);
    }
    const TrvAeSoundBackend& be = TrvAeBackend();
    long lLeft = 0;
    long lRight = 0;
    snd_mixer_elem_t* pElem = Element();
    if (pElem) {
        // Takes in changes that other programs have made; without it the library would answer from
        // the values it read earlier.
        be.mixer_handle_events(m_pMixer);
        if (IsRender()) {
            be.selem_get_playback_volume(pElem, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
            be.selem_get_playback_volume(pElem, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        } else {
            be.selem_get_capture_volume(pElem, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
            be.selem_get_capture_volume(pElem, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        }
    }
    // Rounded up, so that one side at 1 and the other at 0 gives 1 and not silence. Without an
    // element both sides are still 0, and 0 is stored and returned.
    m_nVolume = static_cast<int32_t>((lLeft + lRight + 1) / 2);
    return static_cast<DWORD>(m_nVolume);
}

int CTrvAeVolumeControl::SetVolume(DWORD dwVolume, TrvAEVolumeCtrlType)
{
    if (!OpenMixer())
        return -1;
    // On this path the volume is first turned into a percentage. The ALSA path below hands
    // dwVolume on as it comes, so callers keep it within 0 to 0xFFFF.
    if (IsOSS())
        return WriteOSSPercent("SetVolume", OSSVolumeToPercent(dwVolume));
    snd_mixer_elem_t* pElem = Element();
    // A card without the direction's element has nothing to set.
    if (!pElem)
        return 0;
    const TrvAeSoundBackend& be = TrvAeBackend();
    be.mixer_handle_events(m_pMixer);
    if (IsRender()) {
        long lLeft = 0;
        long lRight = 0;
        be.selem_get_playback_volume(pElem, SND_MIXER_SCHN_FRONT_LEFT, &lLeft);
        be.selem_get_playback_volume(pElem, SND_MIXER_SCHN_FRONT_RIGHT, &lRight);
        // Taken before the new volume is written, because the test below asks whether the device
        // was at zero until now.
        const long lOld = (lLeft + lRight + 1) / 2;
        be.selem_set_playback_volume(pElem, SND_MIXER_SCHN_FRONT_LEFT, static_cast<long>(dwVolume));
        be.selem_set_playback_volume(pElem, SND_MIXER_SCHN_FRONT_RIGHT, static_cast<long>(dwVolume));
        // Raising the volume from zero also switches the sound on, since the switches may have
        // been off as well. This is left out while m_bMute is set, so moving the volume does not
        // undo a Mute made through this control. Capture has no such step.
        if (!m_bMute && lOld == 0) {
            be.selem_set_playback_switch(pElem, SND_MIXER_SCHN_FRONT_LEFT, 1);
            be.selem_set_playback_switch(pElem, SND_MIXER_SCHN_FRONT_RIGHT, 1);
        }
    } else {
        be.selem_set_capture_volume(pElem, SND_MIXER_SCHN_FRONT_LEFT, static_cast<long>(dwVolume));
        be.selem_set_capture_volume(pElem, SND_MIXER_SCHN_FRONT_RIGHT, static_cast<long>(dwVolume));
    }
    return 0;
}

// Sets left and right alike: 1 lets sound through, 0 silences it. The mixer must be open and
// Element() not null; Mute and UnMute check both before they call.
void CTrvAeVolumeControl::SetSwitches(int nValue)
{
    const TrvAeSoundBackend& be = TrvAeBackend();
    snd_mixer_elem_t* pElem = Element();
    be.mixer_handle_events(m_pMixer);
    if (IsRender()) {
        be.selem_set_playback_switch(pElem, SND_MIXER_SCHN_FRONT_LEFT, nValue);
        be.selem_set_playback_switch(pElem, SND_MIXER_SCHN_FRONT_RIGHT, nValue);
    } else {
        be.selem_set_capture_switch(pElem, SND_MIXER_SCHN_FRONT_LEFT, nValue);
        be.selem_set_capture_switch(pElem, SND_MIXER_SCHN_FRONT_RIGHT, nValue);
    }
}

int CTrvAeVolumeControl::Mute(TrvAEVolumeCtrlType)
{
    if (!OpenMixer())
        return -1;
    if (IsOSS()) {
        // The OSS mixer is muted through its level, as no switch is used there. If the write
        // fails, m_bMute stays as it was and the caller gets -1.
        if (WriteOSSPercent("Mute", 0) != 0)
            return -1;
    } else if (Element()) {
        SetSwitches(0);
    }
    // Also reached on an ALSA card without an element: nothing was switched, yet the mute is
    // recorded and 0 returned.
    m_bMute = TRUE;
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::Mute ===> m_bMute = " << m_bMute);
    return 0;
}

int CTrvAeVolumeControl::UnMute(TrvAEVolumeCtrlType)
{
    if (!OpenMixer())
        return -1;
    if (IsOSS()) {
        // Unmuting restores the last volume read.
        if (WriteOSSPercent("UnMute", OSSVolumeToPercent(static_cast<DWORD>(m_nVolume))) != 0)
            return -1;
    } else if (Element()) {
        SetSwitches(1);
    }
    // Cleared only after the OSS write has succeeded, so a failed unmute leaves the control marked
    // as muted. With the mark gone, SetVolume may again switch the sound on when it leaves zero.
    m_bMute = FALSE;
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::UnMute ===> m_bMute = " << m_bMute);
    return 0;
}

BOOL CTrvAeVolumeControl::IsMute(TrvAEVolumeCtrlType)
{
    if (!OpenMixer())
        return FALSE;
    BOOL bMute = FALSE;
    if (IsOSS()) {
        // A failed read tells nothing: the control's own last mute stands.
        int nPercent = 0;
        // On OSS a level of 0 percent counts as muted, whoever set it, because Mute leaves the
        // same trace in the mixer.
        bMute = ReadOSSPercent("IsMute", nPercent) ? (nPercent == 0) : m_bMute;
    } else if (snd_mixer_elem_t* pElem = Element()) {
        const TrvAeSoundBackend& be = TrvAeBackend();
        int nLeft = 0;
        int nRight = 0;
        be.mixer_handle_events(m_pMixer);
        if (IsRender()) {
            be.selem_get_playback_switch(pElem, SND_MIXER_SCHN_FRONT_LEFT, &nLeft);
            be.selem_get_playback_switch(pElem, SND_MIXER_SCHN_FRONT_RIGHT, &nRight);
        } else {
            be.selem_get_capture_switch(pElem, SND_MIXER_SCHN_FRONT_LEFT, &nLeft);
            be.selem_get_capture_switch(pElem, SND_MIXER_SCHN_FRONT_RIGHT, &nRight);
        }
        // Muted means both sides off: left 1 and right 0 still counts as audible. The answer comes
        // from the card and not from m_bMute, so a switch changed by another program shows here.
        bMute = (nLeft + nRight == 0) ? TRUE : FALSE;
    }
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::IsMute ===> bMute = " << bMute);
    return bMute;
}

void CTrvAeVolumeControl::GetLineInfo(TRVAEMIXERINFO&)
{
}

void CTrvAeVolumeControl::GetDeviceID(TRVAEDEVICEID& deviceID)
{
    deviceID = m_DeviceID;
}

int CTrvAeVolumeControl::RegisterNotification(ITRVVolumeControlSink* pSink)
{
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::RegisterNotification, pSink=" << static_cast<const void*>(pSink)
                                                                           << ", m_VolumeSinkList.size() ="
                                                                           << m_VolumeSinkList.size());
    if (!pSink)
        return -1;
    // Search and insertion share one lock; otherwise two threads registering the same sink could
    // both miss it and add it twice.
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aMutexSink);
    if (std::find(m_VolumeSinkList.begin(), m_VolumeSinkList.end(), pSink) != m_VolumeSinkList.end()) {
        CM_WARNING_TRACE_THIS("CTrvAeVolumeControl::RegisterNotification, pSink = " << static_cast<const void*>(pSink)
                                                                                    << " has registered");
        // A repeated registration succeeds without a second entry, so a single
        // UnregisterNotification is enough to remove the sink.
        return 0;
    }
    m_VolumeSinkList.push_back(pSink);
    return 0;
}

int CTrvAeVolumeControl::UnregisterNotification(ITRVVolumeControlSink* pSink)
{
    CM_INFO_TRACE_THIS("CTrvAeVolumeControl::UnregsiterNotification, pSink=" << static_cast<const void*>(pSink)
                                                                             << ", m_VolumeSinkList.size() ="
                                                                             << m_VolumeSinkList.size());
    CCmMutexGuardT<CCmMutexThreadRecursive> guard(m_aMutexSink);
    auto it = std::find(m_VolumeSinkList.begin(), m_VolumeSinkList.end(), pSink);
    // A sink that is not in the list, null included, is no error: the result is 0 either way, so
    // unregistering twice does no harm.
    if (it != m_VolumeSinkList.end())
        m_VolumeSinkList.erase(it);
    return 0;
}
