// The contracts between the engine-side capture and playback objects and
// their platform drivers: the driver interfaces, the sinks the driver threads
// feed, and the factory pairs. Slot order is part of the contract.
#pragma once

#include "audio/device/TrvAeDeviceID.h"
#include "audio/engine/TrvAudioEngine.h"

// Result codes of the drivers.
#define TRVAE_DEVICE_ERROR_NULL_FORMAT 30001
#define TRVAE_DEVICE_ERROR_OPEN 30004
#define TRVAE_DEVICE_ERROR_CAPTURE_PREPARE 30010
#define TRVAE_DEVICE_ERROR_CAPTURE_THREAD 30013
#define TRVAE_DEVICE_ERROR_PLAYBACK_PREPARE 40001
#define TRVAE_DEVICE_ERROR_PLAYBACK_THREAD 40002

// The engine's tick interface; the drivers only pass it through.
class IUnifiedTimer;

// Receives each captured block, on the capture driver's thread.
class ITrvAeAudioDataSink
{
public:
    virtual void OnData(unsigned char* pData, int nLen) = 0;

protected:
    ~ITrvAeAudioDataSink() = default;
};

// Fills each block to play, on the playback driver's thread: writes up to
// nLen bytes into pData and returns how many it wrote.
class ITrvAeAudioPlaybackDataSink
{
public:
    virtual int OnNeedData(unsigned char* pData, int nLen) = 0;

protected:
    ~ITrvAeAudioPlaybackDataSink() = default;
};

class ITrvAeAudioCapturePlatform
{
public:
    virtual ~ITrvAeAudioCapturePlatform() {}
    virtual bool IsFormatSupport(const TRVWAVEFORMAT& format) = 0;
    virtual long GetDefaultFormat(TRVWAVEFORMAT* pFormat) = 0;
    virtual long OpenDevice(const TRVWAVEFORMAT* pFormat) = 0;
    virtual long CloseDevice() = 0;
    virtual long StartCapture() = 0;
    virtual long StopCapture() = 0;
    virtual long SetDevice(const TrvAEdeviceID* pDeviceID) = 0;
    virtual bool IsDeviceSet(const TrvAEdeviceID* pDeviceID) = 0;
    virtual long SetSink(ITrvAeAudioDataSink* pSink) = 0;
    virtual void OnUnifiedTimer() = 0;
    virtual bool IsSupportCoreAudio() { return false; }
};

class ITrvAeAudioPlayPlatform
{
public:
    virtual ~ITrvAeAudioPlayPlatform() {}
    virtual bool IsFormatSupport(const TRVWAVEFORMAT& format) = 0;
    virtual long GetDefaultFormat(TRVWAVEFORMAT* pFormat) = 0;
    virtual long OpenDevice(const TRVWAVEFORMAT* pFormat) = 0;
    virtual long CloseDevice() = 0;
    virtual long StartPlayback() = 0;
    virtual long StopPlayback() = 0;
    virtual long SetDevice(const TrvAEdeviceID* pDeviceID) = 0;
    virtual bool IsDeviceSet(const TrvAEdeviceID* pDeviceID) = 0;
    virtual long SetSink(ITrvAeAudioPlaybackDataSink* pSink) = 0;
    virtual bool IsSupportCoreAudio() { return false; }
    virtual void AddCaptureTimer(IUnifiedTimer* pTimer) = 0;
    virtual void RmvCaptureTimer(IUnifiedTimer* pTimer) = 0;
};

// Factory pairs: create gives 0 and the driver, or -1 (null out-pointer or no
// object); destroy deletes a non-null driver and gives 0.
int TrvAeCreateCapturePlatform(ITrvAeAudioCapturePlatform** ppOut);
int TrvAeDestroyCapturePlatform(ITrvAeAudioCapturePlatform* p);
int TrvAeCreatePlaybackPlatform(ITrvAeAudioPlayPlatform** ppOut);
int TrvAeDestroyPlaybackPlatform(ITrvAeAudioPlayPlatform* p);
