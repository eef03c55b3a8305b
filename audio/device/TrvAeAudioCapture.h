// The engine-side start of the microphone path: takes the capture driver's
// PCM, mixes it down to mono, cuts it into blocks of the block interval,
// keeps what is shorter than one block for the next delivery, and gives each
// block to every capture receiver.
#pragma once

#include <list>
#include <vector>

#include "audio/device/TrvAeAudioPlayback.h"
#include "audio/engine/TrvAeDeviceStatus.h"

class ITrvAeCaptureDliver
{
public:
    virtual int AddCaptureReceiver(ICaptureReceiver* pReceiver) = 0;
    virtual int RemoveCaptureReceiver(ICaptureReceiver* pReceiver) = 0;

protected:
    ~ITrvAeCaptureDliver() = default;
};

class CTrvAeAudioCapture : public ITrvAeCaptureDliver,
                           public ITrvAeAudioDataSink,
                           public ITrvAeAudioCaptureStatus,
                           public IUnifiedTimer
{
public:
    // Without a driver the object never opens a device: it only cuts what
    // OnData is given.
    explicit CTrvAeAudioCapture(bool bWithDriver = true);
    ~CTrvAeAudioCapture() override;
    CTrvAeAudioCapture(const CTrvAeAudioCapture&) = delete;
    CTrvAeAudioCapture& operator=(const CTrvAeAudioCapture&) = delete;

    int AddCaptureReceiver(ICaptureReceiver* pReceiver) override;
    int RemoveCaptureReceiver(ICaptureReceiver* pReceiver) override;
    virtual long StartCapture();
    virtual long StopCapture();
    virtual long SetDevice(TrvAEdeviceID* pDeviceID, TRVWAVEFORMAT* pFormat);
    long GetCaptureDelay(long& lDelay) override;
    long GetCaptureStatus(CAPTUREPLAYBACKSTATUS& status) override;
    // 16-bit PCM in the device format, a whole number of frames; mixed down
    // in place.
    void OnData(unsigned char* pData, int nLen) override;
    void OnUnifiedTimer() override;
    void SetTimerInterval(unsigned long linterval) override;

    // The format the blocks are cut from; set as SetDevice accepts it.
    TRVWAVEFORMAT Format();
    unsigned long ReserveLength();

protected:
    // Format and reserve together, under m_DataMutex, so that the capture
    // thread never sees one without the other.
    void InstallFormat(const TRVWAVEFORMAT& format);

private:
    void FreeReserve();

    ITrvAeAudioCapturePlatform* m_pAudioCapPlatform;
    std::list<ICaptureReceiver*> m_CaptureReceiverList;
    bool m_bDeviceSet;
    TRVWAVEFORMAT m_format;
    std::atomic<bool> m_bStarted;
    std::vector<unsigned char> m_reserve;
    uint32_t m_lReserveLen;
    CCmMutexThread m_Mutex;
    // Guards the format, the interval and the reserve against the capture
    // thread's OnData.
    CCmMutexThread m_DataMutex;
    int32_t m_interval;
};
