// Hardware volume and mute of one sound device, on the ALSA simple mixer or
// the OSS mixer, on the common scale 0 to 65535.
#pragma once

#include <alsa/asoundlib.h>

#include <vector>

#include "audio/device/TrvAeDeviceID.h"
#include "toolkit/CmMutex.h"

enum TrvAEVolumeCtrlType
{
    TRVAE_VOL_APPLICATION = 0,
    TRVAE_VOL_SYSTEM = 1
};

struct TrvAELineInfo
{
    DWORD dwLineType;
    char szFriendlyName[255];
    DWORD dwLineID;
};
typedef TrvAELineInfo TRVAELINEINFO;

struct TrvAEMixerInfo
{
    DWORD dwLineType;
    DWORD dwLineCount;
    unsigned int dwMixerID;
    TrvAELineInfo lineInfo[20];
    DWORD dwMaxLineCount;
};
typedef TrvAEMixerInfo TRVAEMIXERINFO;

class ITRVVolumeControlSink
{
public:
    virtual ~ITRVVolumeControlSink() {}
    virtual void OnVolumeChange(const TRVAEDEVICEID& deviceID, DWORD dwVolume, TrvAEVolumeCtrlType nType) = 0;
    virtual void OnMuteChange(const TRVAEDEVICEID& deviceID, BOOL bMute, TrvAEVolumeCtrlType nType) = 0;
    virtual void OnLineChange(const TRVAEDEVICEID& deviceID, const TRVAEMIXERINFO& lineInfo) = 0;
};

class ITRVVolumeControl
{
public:
    virtual ~ITRVVolumeControl() {}
    virtual int SetVolume(DWORD dwVolume, TrvAEVolumeCtrlType nType) = 0;
    virtual DWORD GetVolume(TrvAEVolumeCtrlType nType) = 0;
    virtual void Destroy() = 0;
    virtual int Mute(TrvAEVolumeCtrlType nType) = 0;
    virtual int UnMute(TrvAEVolumeCtrlType nType) = 0;
    virtual BOOL IsMute(TrvAEVolumeCtrlType nType) = 0;
    virtual void GetLineInfo(TRVAEMIXERINFO& lineInfo) = 0;
    virtual void GetDeviceID(TRVAEDEVICEID& deviceID) = 0;
    virtual int RegisterNotification(ITRVVolumeControlSink* pSink) = 0;
    virtual int UnregisterNotification(ITRVVolumeControlSink* pSink) = 0;
};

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
