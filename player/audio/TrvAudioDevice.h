// Sound devices of the audio playback module by wave id (see
// audio/device/TrvAeDeviceID.h), their ALSA and OSS names, and the per-user
// file "~/.torva/TrvAudio.cfg". The ALSA side and the file are the device
// enumerator's; this layer adds the OSS family and hands out heap strings and
// arrays that the caller frees with delete[] (lists with ClearDeviceList).
#pragma once

struct TRV_DEVICE_INFO
{
    int nWaveID;
    char* pchDeviceName;
};

// Number of devices; *list gets a new array, none when there are none.
int GetDeviceList(TRV_DEVICE_INFO** list, int bPlayback, int oss);
void ClearDeviceList(TRV_DEVICE_INFO* list, unsigned long count);
// Index of the first entry with that wave id; 0 when none matches.
int GetDeviceListIDByWaveID(TRV_DEVICE_INFO* list, unsigned long count, int nWaveID);
// First device that opens now (with bExcludeBusy 0, a busy one as fall-back), or -1.
int GetWaveID(int bPlayback, int bExcludeBusy, int oss);
// The configured device when it checks out, else the first free ALSA, then OSS, device; or -1.
int GetDefaultWaveID(int bPlayback);
void GetDeviceName(int bPlayback, int nWaveID, char** ppchDeviceName);
void GetDeviceFileName(int nWaveID, char** ppchDeviceFileName);
void GetMixerFileName(int nWaveID, char** ppchMixerFileName);
int CheckDeviceByWaveID(int bPlayback, int nWaveID, const char* pchDeviceName);
int CheckDevice(int bPlayback, int* pnWaveID);
// 0: the configured pair checks out and is of one family; 1: a free pair
// exists; -1: none.
int DeviceIsOK();
// 1 and the resolved path (size bytes at most) after following at most 40 links.
int ReadLink(const char* path, char* pchRealName, int size);

void ClearConfig();
void ReadConfig(const char* name, char** ppchValue);
void GetConfigDeviceInfo(int bPlayback, int* pnWaveID, char** ppchDeviceName);
void SaveConfigDeviceInfo(int bPlayback, int nWaveID, const char* pchDeviceName);
void GetConfigOption(int* agc, int* ec, int* ns);
void SaveConfigOption(int agc, int ec, int ns);
