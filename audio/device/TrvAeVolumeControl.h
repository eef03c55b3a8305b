// Hardware volume and mute of one sound device, on the ALSA simple mixer or
// the OSS mixer, on the common scale 0 to 65535.
#pragma once

#include <alsa/asoundlib.h>

#include <vector>

#include "audio/device/TrvAeDeviceID.h"
#include "audio/engine/TrvAeDeviceEnumerator.h"
#include "toolkit/CmMutex.h"

class CTRVDeviceEnumerator;

class CTrvAeVolumeControl : public ITRVVolumeControl
{
public:
    CTrvAeVolumeControl(const TRVAEDEVICEID& deviceID, CTRVDeviceEnumerator* pDeviceEnumerator);
    ~CTrvAeVolumeControl() override;

    CTrvAeVolumeControl(const CTrvAeVolumeControl&) = delete;
    CTrvAeVolumeControl& operator=(const CTrvAeVolumeControl&) = delete;

    int SetVolume(DWORD dwVolume, TrvAEVolumeCtrlType nType) override;
    DWORD GetVolume(TrvAEVolumeCtrlType nType) override;
    void Destroy() override;
    int Mute(TrvAEVolumeCtrlType nType) override;
    int UnMute(TrvAEVolumeCtrlType nType) override;
    BOOL IsMute(TrvAEVolumeCtrlType nType) override;
    void GetLineInfo(TRVAEMIXERINFO& lineInfo) override;
    void GetDeviceID(TRVAEDEVICEID& deviceID) override;
    int RegisterNotification(ITRVVolumeControlSink* pSink) override;
    int UnregisterNotification(ITRVVolumeControlSink* pSink) override;

    BOOL OpenMixer();
    void CloseMixer();
    void SetChannelVolume(int nVolume);

    // The OSS scales: percent to volume and volume to percent.
    static int OSSPercentToVolume(int nPercent) { return (nPercent * 65535 + 50) / 100; }
    static int OSSVolumeToPercent(DWORD dwVolume)
    {
        return static_cast<int>((static_cast<uint64_t>(dwVolume) * 100 + 32768) / 65535);
    }

private:
    bool IsRender() const { return m_DeviceID.flow == TRVAE_DEVICE_RENDER; }
    bool IsOSS() const { return TrvAeIsOSSWaveID(m_nWaveID); }
    int OSSChannel() const;
    bool OSSIsStereo() const;
    // Reads the OSS channel's percent (averaged for a stereo channel).
    bool ReadOSSPercent(const char* pchOperation, int& nPercent);
    int WriteOSSPercent(const char* pchOperation, int nPercent);
    snd_mixer_elem_t* Element() const { return IsRender() ? m_pMasterElement : m_pCaptureElement; }
    snd_mixer_elem_t* FindElement(const char* pchFirst, const char* pchSecond, const char* pchNullTrace);
    void SetSwitches(int nValue);

    TRVAEDEVICEID m_DeviceID;
    int32_t m_nWaveID;
    [[maybe_unused]] CTRVDeviceEnumerator* m_pDeviceEnumerator;  // the maker, kept but not used
    int m_nMixerID;        // OSS descriptor, or 0 while the ALSA mixer is open; -1 closed
    snd_mixer_t* m_pMixer;
    snd_mixer_elem_t* m_pMasterElement;
    snd_mixer_elem_t* m_pCaptureElement;
    DWORD m_dwStereoDevs;
    int32_t m_nVolume;
    BOOL m_bMute;
    CCmMutexThreadRecursive m_aMutexSink;
    std::vector<ITRVVolumeControlSink*> m_VolumeSinkList;
};
