// The process's one device enumerator: lists capture and render devices,
// hands out the default of each direction, turns identities into wave ids,
// probes remembered devices, makes volume controls and keeps the per-user
// device configuration file.
#pragma once

#include <string>
#include <vector>

#include "audio/device/TrvAeDeviceID.h"
#include "audio/engine/TrvAeDeviceEnumerator.h"
#include "audio/engine/TrvAudioEngine.h"
#include "toolkit/CmMutex.h"

class CTrvAeVolumeControl;

// Told of the steps of a device listing, search, probe or configuration
// write that fail, as they fail, so that the caller can say so in its own
// trace lines; a report takes what it cares for.
class ITRVDeviceReport
{
public:
    virtual ~ITRVDeviceReport() = default;
    // A PCM, by its name, that did not open.
    virtual void OnOpenFailed(const std::string& /*strDevice*/, int /*nErrno*/) {}
    // The default PCM's card or device is above 15.
    virtual void OnCardAbove15(int /*nCard*/, int /*nDevice*/) {}
    // A system call, by its name ("stat", "mkdir", "access", "fopen",
    // "open", "snd_pcm_open"), that failed.
    virtual void OnCallFailed(const char* /*pchCall*/, int /*nErrno*/) {}
    // The configuration folder's path is no directory.
    virtual void OnNotADirectory(unsigned int /*nMode*/) {}
    // A device's name now is not the one it was asked by.
    virtual void OnOtherName(const std::string& /*strRealName*/, const std::string& /*strDeviceName*/) {}
};

class CTRVDeviceEnumerator : public ITRVDeviceEnumerator
{
public:
    ~CTRVDeviceEnumerator() override;

    CTRVDeviceEnumerator(const CTRVDeviceEnumerator&) = delete;
    CTRVDeviceEnumerator& operator=(const CTRVDeviceEnumerator&) = delete;

    static void CreateInstance(CTRVDeviceEnumerator*& pEnumerator);

    int GetNumOfSpeakers() override;
    int GetNumOfMicrophones() override;
    int GetSpeakerByIndex(int nIndex, TRVAEDEVICEID& deviceID) override;
    int GetMicrophoneByIndex(int nIndex, TRVAEDEVICEID& deviceID) override;
    int GetWaveIDByDeviceID(const TRVAEDEVICEID& deviceID) override;
    int GetSysDefaultSpeaker(TRVAEDEVICEID& deviceID, int ntype) override;
    int GetSysDefaultMicrophone(TRVAEDEVICEID& deviceID, int ntype) override;
    int RegisterNotification(ITRVDeviceEnumeratorSink* pSink) override;
    int UnregisterNotification(ITRVDeviceEnumeratorSink* pSink) override;
    int CreateVolumeControl(const TRVAEDEVICEID& deviceId, ITRVVolumeControl*& pControl, BOOL bExitRecover) override;
    void GetOSCapability(LPTRVAEOSCAP pOSCap) override;

    virtual void DestroyVolumeControl(CTrvAeVolumeControl* pControl);
    virtual void GetDeviceList(TrvAEDeviceType type, std::vector<TrvAEdeviceID>& deviceList);
    virtual int GetWaveID(TrvAEDeviceType type, BOOL bExcludeBusy, int nMode);
    // The same, the failed steps told to the report as well.
    void GetDeviceList(TrvAEDeviceType type, std::vector<TrvAEdeviceID>& deviceList, ITRVDeviceReport* pReport);
    int GetWaveID(TrvAEDeviceType type, BOOL bExcludeBusy, int nMode, ITRVDeviceReport* pReport);

    // The per-user configuration file "TrvAudio.cfg" in the ".torva" folder
    // of the home directory.
    virtual void ClearConfig();
    virtual void ReadConfig(const std::string& strName, std::string& strValue);
    virtual void GetConfigDeviceInfo(TrvAEDeviceType type, int& nWaveID, std::string& strDeviceName);
    virtual void SaveConfigDeviceInfo(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName);
    virtual void GetConfigOption(BOOL& bAGCEnable, BOOL& bECEnable, BOOL& bNSEnable);
    virtual void SaveConfigOption(BOOL bAGCEnable, BOOL bECEnable, BOOL bNSEnable);
    virtual int GetDefaultWaveID(TrvAEDeviceType type, BOOL bExcludeBusy);
    virtual BOOL CheckDevice(TrvAEDeviceType type, int& nWaveID);

    virtual void GetDeviceName(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName);
    virtual BOOL CheckDeviceByWaveID(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName);
    // The same, the failed steps told to the report as well.
    void ClearConfig(ITRVDeviceReport* pReport);
    void SaveConfigDeviceInfo(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName,
                              ITRVDeviceReport* pReport);
    void SaveConfigOption(BOOL bAGCEnable, BOOL bECEnable, BOOL bNSEnable, ITRVDeviceReport* pReport);
    BOOL CheckDeviceByWaveID(TrvAEDeviceType type, int nWaveID, std::string& strDeviceName,
                             ITRVDeviceReport* pReport);
    virtual int DeviceIsOK();
    virtual int DeviceIsOK(TrvAEDeviceType type, BOOL bExcludeBusy);

    // Splits one line of the configuration file into its name and value;
    // false for a comment, an empty line or a line without "=".
    static bool ParseConfigLine(const char* pchLine, std::string& strName, std::string& strValue);
    // The path of the configuration file under the home directory.
    static std::string ConfigFilePath();
    // Splits the value of a device setting at its first comma into the
    // wave id text, trimmed on the right, and the name, trimmed on the
    // left; false for a value without a comma.
    static bool SplitDeviceSetting(const std::string& strValue, std::string& strWaveID, std::string& strDeviceName);
    // The mixer name of an OSS wave id, asked (SOUND_MIXER_INFO) of the
    // device itself and, failing that, of its mixer device: kOssNamed with
    // the name, else the step that failed, errno as that step left it.
    enum { kOssNamed = 0, kOssDeviceOpen, kOssMixerOpen, kOssMixerInfo };
    static int GetOssMixerName(TrvAEDeviceType type, int nWaveID, std::string& strName);

private:
    CTRVDeviceEnumerator();
    // Rebuilds the list of one direction under m_aMutex.
    int Relist(TrvAEDeviceType type);
    int GetByIndex(TrvAEDeviceType type, int nIndex, TRVAEDEVICEID& deviceID);
    int GetSysDefault(TrvAEDeviceType type, TRVAEDEVICEID& deviceID);
    // Appends one configuration line, the file must exist already.
    void AppendConfig(const char* pchOperation, const std::string& strLines, ITRVDeviceReport* pReport);

    CCmMutexThreadRecursive m_aSinkLock;
    std::vector<ITRVDeviceEnumeratorSink*> m_Observers;
    CCmMutexThreadRecursive m_aMutex;
    std::vector<TrvAEdeviceID> m_PlaybackDeviceList;
    std::vector<TrvAEdeviceID> m_CaptureDeviceList;
    CCmMutexThreadRecursive m_aMutexMix;
    std::vector<CTrvAeVolumeControl*> m_MixerList;
};

extern "C" {
// The process's enumerator, created by the first call; every call hands out
// the same object.
TRVAE_EXPORT void CreateDeviceEnumerator(ITRVDeviceEnumerator*& enumerator);
// The enumerator lives until the process ends: this does nothing.
TRVAE_EXPORT void DestroyDeviceEnumerator(ITRVDeviceEnumerator* enumerator);
}
