// The ALSA and OSS capture and playback drivers. Both are built on one
// device core that opens the device named by the identity, negotiates the
// format and runs the driver thread; the two classes add their interface and
// the direction-specific block loop.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/device/TrvAeAudioPlatform.h"

struct _snd_pcm;

// The steps of the hardware-parameter set-up that tell their end.
enum TrvAeHwParamsStep
{
    TRVAE_HW_STEP_CHANNELS,
    TRVAE_HW_STEP_RATE
};

// What TrvAeSetPcmHwParams tells its caller, each with pContext. Callers
// trace the set-up differently: the drivers mark the end of the channel and
// rate steps and leave out the exact calls that the nearest-value calls
// stand in for; others trace every failed call.
struct TrvAeHwParamsTrace
{
    // A call that failed, with its name and errno; the setting goes on.
    void (*pfnFailed)(void* pContext, const char* pchCall, int nErrno);
    // Whether a failed exact channel or rate call, which the nearest-value
    // call then follows, goes to pfnFailed as well.
    bool bExactFailures;
    // The channel or rate step is done, bNearest when its nearest-value call
    // ran (null: not told).
    void (*pfnStepDone)(void* pContext, TrvAeHwParamsStep step, bool bNearest);
    void* pContext;
};

// Sets the hardware parameters of an open PCM: read/write interleaved, the
// channels and rate exactly or else the nearest (written back), signed 16-bit
// little-endian (8-bit when nBits is 8), a buffer of 60 ms and periods of
// 10 ms at nSizeRate (at the rate granted when it is 0). A failed call is
// told and the setting goes on; true when the parameters were installed.
bool TrvAeSetPcmHwParams(_snd_pcm* pPcm, unsigned int& uChannels, unsigned int& uRate, int nBits, int nSizeRate,
                         const TrvAeHwParamsTrace& trace);

class CTrvAePcmDeviceUnix
{
public:
    // Frames of one block for the format: 30 ms of 16-bit audio, rounded up
    // to whole frames (a block of 8-bit mono is empty).
    static int BlockSize(const TRVWAVEFORMAT& format);
    // The OSS fragment request for a format: at most 4 fragments of
    // 2^(7 + (channels * rate / 8000) * bits / 16) bytes.
    static int FragmentRequest(int nChannels, int nSamplesPerSec, int nBitsPerSample);

protected:
    CTrvAePcmDeviceUnix(bool bPlayback, const char* pchClass, const void* pOwner);
    ~CTrvAePcmDeviceUnix();

    CTrvAePcmDeviceUnix(const CTrvAePcmDeviceUnix&) = delete;
    CTrvAePcmDeviceUnix& operator=(const CTrvAePcmDeviceUnix&) = delete;

    long DoSetDevice(const TrvAEdeviceID* pDeviceID);
    bool DoIsDeviceSet(const TrvAEdeviceID* pDeviceID) const;
    bool DoIsFormatSupport(const TRVWAVEFORMAT& format);
    long DoGetDefaultFormat(TRVWAVEFORMAT* pFormat);
    long DoOpenDevice(const TRVWAVEFORMAT* pFormat);
    long DoCloseDevice();
    // Starts the thread on entry(this driver) and waits until its loop
    // runs; 0, or failCode when the thread cannot be created.
    long DoStart(long failCode, const char* pchOperation, void* (*entry)(void*), void* pArg);
    long DoStop(const char* pchOperation);

    // The block loop of the direction; runs on the driver thread until stopped.
    virtual void Run() = 0;

    bool IsOpen() const { return m_nChannelID != -1; }
    // The kind the identity set last names.
    bool IsOSS() const;
    bool StopRequested() const { return m_bStop.load(std::memory_order_acquire); }
    // Clears the stop flag as the loop begins: the starter waits for this.
    void MarkRunning() { m_bStop.store(false, std::memory_order_release); }
    // Closes and reopens the device of the handle it closes (not the
    // identity set since, which takes effect at the owner's next open) with
    // the format in effect, each attempt traced as it goes.
    void Recover();
    // snd_pcm_prepare on the open handle; -EBADF while it is closed.
    int PrepareALSA();
    // A transfer on the device, or -EBADF (ALSA) / -1 with errno EBADF (OSS)
    // while it is closed. ALSA counts frames, OSS bytes.
    long TransferALSA(unsigned char* pData, long nFrames);
    long TransferOSS(unsigned char* pData, long nBytes);
    // Milliseconds of sound the open device buffers (0 when it cannot say).
    int64_t BufferMs() const;
    void Sleep(uint32_t dwMilliseconds);

    TrvAEdeviceID m_DeviceID;
    TRVWAVEFORMAT m_wfxInput;
    int32_t m_nWaveID;
    int32_t m_nChannelID;  // OSS descriptor, or 0 while the ALSA handle is open; -1 closed
    std::atomic<bool> m_bStop;
    pthread_t m_ThreadID;
    int32_t m_nMaxAvailableBufferSize;  // playback over OSS: the device's output buffer
    const char* m_pchClass;
    const void* m_pOwner;  // the driver object, for the " this=" of trace lines

    // The kind of the open handle, else of the one open last (a new identity
    // takes effect at the next open by the owner); what the driver thread and
    // its recoveries run on. The thread reads this and m_sOpenName, never the
    // identity, which the owner may set meanwhile.
    bool m_bOpenOSS;

private:
    // Opens the identity's device, or with bLastDevice the one open last;
    // true at once while a handle is open.
    bool OpenHandle(bool bLastDevice);
    long OpenDeviceOn(const TRVWAVEFORMAT* pFormat, bool bLastDevice);
    static void HwParamsFailed(void* pThis, const char* pchCall, int nErrno);
    static void HwParamsStepDone(void* pThis, TrvAeHwParamsStep step, bool bNearest);
    void Probe(const char* pchPrefix, int& nChannels, int& nSamplesPerSec, int& nBitsPerSample);
    bool ConfigureALSA(int nChannels, int& nSamplesPerSec, int& nBitsPerSample, int& nGrantedChannels);
    void ConfigureOSS(int& nChannels, int& nSamplesPerSec, int& nBitsPerSample);

    const bool m_bPlayback;
    _snd_pcm* m_pPcm;
    bool m_bThread;
    std::string m_sOpenName;  // the device file or PCM name of m_bOpenOSS's handle
};

class CTrvAeAudioCapturePlatformUnix : public ITrvAeAudioCapturePlatform, private CTrvAePcmDeviceUnix
{
public:
    CTrvAeAudioCapturePlatformUnix();
    ~CTrvAeAudioCapturePlatformUnix() override;

    bool IsFormatSupport(const TRVWAVEFORMAT& format) override { return DoIsFormatSupport(format); }
    long GetDefaultFormat(TRVWAVEFORMAT* pFormat) override { return DoGetDefaultFormat(pFormat); }
    long OpenDevice(const TRVWAVEFORMAT* pFormat) override { return DoOpenDevice(pFormat); }
    long CloseDevice() override { return DoCloseDevice(); }
    long StartCapture() override;
    long StopCapture() override;
    long SetDevice(const TrvAEdeviceID* pDeviceID) override { return DoSetDevice(pDeviceID); }
    bool IsDeviceSet(const TrvAEdeviceID* pDeviceID) override { return DoIsDeviceSet(pDeviceID); }
    long SetSink(ITrvAeAudioDataSink* pSink) override;
    void OnUnifiedTimer() override {}

    static void* CaptureThreadProc(void* pThis);

private:
    void Run() override { Capture(); }
    void Capture();

    std::atomic<ITrvAeAudioDataSink*> m_pSink;
};

class CTrvAeAudioPlaybackPlatformUnix : public ITrvAeAudioPlayPlatform, private CTrvAePcmDeviceUnix
{
public:
    CTrvAeAudioPlaybackPlatformUnix();
    ~CTrvAeAudioPlaybackPlatformUnix() override;

    bool IsFormatSupport(const TRVWAVEFORMAT& format) override { return DoIsFormatSupport(format); }
    long GetDefaultFormat(TRVWAVEFORMAT* pFormat) override { return DoGetDefaultFormat(pFormat); }
    long OpenDevice(const TRVWAVEFORMAT* pFormat) override { return DoOpenDevice(pFormat); }
    long CloseDevice() override { return DoCloseDevice(); }
    long StartPlayback() override;
    long StopPlayback() override;
    long SetDevice(const TrvAEdeviceID* pDeviceID) override { return DoSetDevice(pDeviceID); }
    bool IsDeviceSet(const TrvAEdeviceID* pDeviceID) override { return DoIsDeviceSet(pDeviceID); }
    long SetSink(ITrvAeAudioPlaybackDataSink* pSink) override;
    void AddCaptureTimer(IUnifiedTimer*) override {}
    void RmvCaptureTimer(IUnifiedTimer*) override {}

    static void* PlaybackThreadProc(void* pThis);

private:
    void Run() override { Playback(); }
    void Playback();
    // Waits until the OSS device has room for nSize bytes and fewer than two
    // blocks queued; true when it had to wait.
    bool WaitForOSSSpace(int nSize);

    std::atomic<ITrvAeAudioPlaybackDataSink*> m_pSink;
};
