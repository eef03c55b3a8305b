// The sound devices as the engine hands them to its callers: the identity of
// one device, the device enumerator's interface with its sink, and the
// volume control that the enumerator makes with its sink and line records.
// The device library (audio/device/) implements them.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/CmDef.h"

enum TrvAEDeviceType
{
    TRVAE_DEVICE_CAPTURE = 0,
    TRVAE_DEVICE_RENDER = 1,
    TRVAE_DEVICE_ERROR = 2
};

// The identity of one sound device as the engine, the drivers, the
// enumerator and the volume control pass it around.
struct TrvAEdeviceID
{
    DWORD flow = TRVAE_DEVICE_CAPTURE;  // a TrvAEDeviceType value
    std::string sFriendlyName;          // card name, "default" or "unknow"
    std::string sCoreID;                // wave id as "0x" lower-case hexadecimal
    std::string sInterfaceID;           // ALSA PCM name or OSS device file path
};
typedef TrvAEdeviceID TRVAEDEVICEID;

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

// Hardware volume and mute of one sound device, on the common scale 0 to
// 65535.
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

enum TrvAEDeviceChangeType
{
    TRVAE_DEVICE_ADDED = 0,
    TRVAE_DEVICE_REMOVED = 1
};

struct TrvAEOSCapability
{
    int32_t nOSType;
    DWORD dwOSVersion;
};
typedef TrvAEOSCapability* LPTRVAEOSCAP;

class ITRVDeviceEnumeratorSink
{
public:
    virtual ~ITRVDeviceEnumeratorSink() {}
    virtual void OnDeviceChange(const TRVAEDEVICEID& deviceID, TrvAEDeviceChangeType type) = 0;
    virtual void OnDefaultDeviceChange(TrvAEDeviceType type) = 0;
    virtual void OnDefaultDeviceChange() = 0;
};

// The process's one device enumerator: lists capture and render devices,
// hands out the default of each direction, turns identities into wave ids
// and makes volume controls.
class ITRVDeviceEnumerator
{
public:
    virtual ~ITRVDeviceEnumerator() {}
    virtual int GetNumOfSpeakers() = 0;
    virtual int GetNumOfMicrophones() = 0;
    virtual int GetSpeakerByIndex(int nIndex, TRVAEDEVICEID& deviceID) = 0;
    virtual int GetMicrophoneByIndex(int nIndex, TRVAEDEVICEID& deviceID) = 0;
    virtual int GetWaveIDByDeviceID(const TRVAEDEVICEID& deviceID) = 0;
    virtual int GetSysDefaultSpeaker(TRVAEDEVICEID& deviceID, int ntype) = 0;
    virtual int GetSysDefaultMicrophone(TRVAEDEVICEID& deviceID, int ntype) = 0;
    virtual int RegisterNotification(ITRVDeviceEnumeratorSink* pSink) = 0;
    virtual int UnregisterNotification(ITRVDeviceEnumeratorSink* pSink) = 0;
    virtual int CreateVolumeControl(const TRVAEDEVICEID& deviceId, ITRVVolumeControl*& pControl,
                                    BOOL bExitRecover) = 0;
    virtual void GetOSCapability(LPTRVAEOSCAP pOSCap) = 0;
};
