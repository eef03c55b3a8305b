// The engine-side end of the speaker path: queues the quality engine's
// processed speaker blocks, adapts their channel count to the device, and
// hands PCM out on demand, to the playback driver's thread or, with no
// device at all, through the raw pull of 10 ms at a time. Every pull first
// asks the quality engine for speaker data in 10 ms steps while the queue
// holds less than asked for.
#pragma once

#include <atomic>
#include <list>
#include <mutex>

#include "audio/device/TrvAeAudioPlatform.h"
#include "audio/engine/TrvAeDeviceStatus.h"
#include "audio/engine/TrvAeFreeList.h"
#include "audio/engine/TrvAeMediaBlock.h"
#include "audio/engine/TrvAeReceivers.h"
#include "toolkit/CmMutex.h"

// Result codes of the playback object.
#define TRVAE_PLAYBACK_FORMAT 30001
#define TRVAE_PLAYBACK_OPEN 30002
#define TRVAE_PLAYBACK_DRIVER 30003
#define TRVAE_PLAYBACK_ARGUMENT 30004
#define TRVAE_PLAYBACK_NO_DEVICE 30005
#define TRVAE_PLAYBACK_STOP 30006
#define TRVAE_PLAYBACK_NOT_STARTED 30008
#define TRVAE_CAPTURE_CLOSE 30007
#define TRVAE_CAPTURE_NULL_RECEIVER 30015

class CTrvAeAudioPlayback : public IPlaybackReceiver, public ITrvAeAudioPlaybackDataSink, public ITrvAeAudioPlayStatus
{
public:
    // Without a driver the object never opens a device: the raw pull is its
    // only output.
    explicit CTrvAeAudioPlayback(bool bWithDriver = true);
    ~CTrvAeAudioPlayback() override;
    CTrvAeAudioPlayback(const CTrvAeAudioPlayback&) = delete;
    CTrvAeAudioPlayback& operator=(const CTrvAeAudioPlayback&) = delete;

    // 0 taken or dropped, -1 refused (null, or not started).
    int OnPlaybackData(CTrvAeMediaBlock* pMediaBlock) override;
    virtual long StartRender();
    virtual long StopRender();
    virtual long SetDevice(TrvAEdeviceID* pDeviceID, TRVWAVEFORMAT* pFormat);
    long GetPlaybackDelay(long& lDelay) override;
    long GetPlaybackStatus(CAPTUREPLAYBACKSTATUS& status) override;
    // Bytes written that count as PCM: nLen, or 0 with nLen zeros (nothing
    // to play, or another pull is running), or fewer when the queue was
    // emptied under the pull.
    int OnNeedData(unsigned char* pData, int nLen) override;
    virtual int SetExternalMediaProcess(TRVAE_ProcessingTypes type, bool enable, ITrvMediaProcess* proccessObject);
    // 10 ms of device audio through OnNeedData (silence when the engine
    // delivers too little or another pull is running); FALSE when the buffer
    // is missing or smaller.
    virtual BOOL GetPlayBackRawData(unsigned char* buffer, int bufferSize, int& outSize);
    virtual int SetAQE(ITrvAeAQEBase* pAQE);
    // Called before each pull, the driver thread's and the raw pull's; null
    // removes it. When this returns, no call to an earlier listener is
    // running.
    void SetPullListener(ITrvAePullListener* pListener);

    // Blocks dropped by the queue bounds since construction.
    unsigned long DroppedBlocks() const { return m_nDropped; }
    const TRVWAVEFORMAT& Format() const { return m_format; }

private:
    // Calls the pull listener, when one is set, before a pull.
    void NotifyPull();
    void ReleaseQueue();

    ITrvAeAudioPlayPlatform* m_pAudioPlaybackPlatform;
    bool m_bDeviceSet;
    TRVWAVEFORMAT m_format;
    std::atomic<bool> m_bStarted;
    std::atomic<int32_t> m_lDelay;
    // The queue's nodes are reused, so that a pull takes nothing from the heap.
    CTrvAeFreeList m_nodes;
    std::list<CTrvAeMediaBlock*, CTrvAeNodeAllocator<CTrvAeMediaBlock*>> m_PlaybackMediaList;
    CCmMutexThread m_Mutex;
    ITrvMediaProcess* m_pPlayProcess;
    ITrvAeAQEBase* m_pAQE;
    std::atomic<int32_t> m_nInterval;
    std::atomic<bool> m_bPulling;
    std::atomic<unsigned long> m_nDropped;
    // Held around each listener call and while the listener changes.
    std::mutex m_ListenerMutex;
    ITrvAePullListener* m_pPullListener;
};
