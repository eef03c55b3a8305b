// The voice mixer: on every 10 ms tick of the speaker path it pulls one frame
// from every playing channel through the engine's mixer source, adds them
// with a soft limiter and hands the result to its one receiver. It has no
// thread of its own; the quality engine ticks it from the pulling thread.
#pragma once

#include "audio/engine/TrvAeMediaBlock.h"
#include "audio/engine/TrvAeReceivers.h"
#include "audio/engine/TrvAeSetIC.h"
#include "toolkit/CmMutex.h"
#include "toolkit/CmTimerWrapperID.h"

class ACmThread;

// The summing limiter. Each mixer keeps its own state: how many samples the
// limiter stays on after the last loud sum.
class CTrvAeSoftLimiter
{
public:
    // Adds sample i of every source into dst[i]; nothing happens for null
    // arrays or a source count outside 1..10.
    void MixStream(int16_t* dst, const int16_t* const* src, int iSampleSize, int nChannelNum);

private:
    int32_t m_processCount = 100;
};

class CTrvAeVoiceMixer : public CCmTimerWrapperIDSink, public CSetIC, public IUnifiedTimer
{
public:
    CTrvAeVoiceMixer(IMixerSource* pMixerSrc, const TRVWAVEFORMAT& format);
    ~CTrvAeVoiceMixer() override;
    CTrvAeVoiceMixer(const CTrvAeVoiceMixer&) = delete;
    CTrvAeVoiceMixer& operator=(const CTrvAeVoiceMixer&) = delete;

    void OnTimer(CCmTimerWrapperID* aId) override;
    void OnUnifiedTimer() override;
    void SetTimerInterval(unsigned long lInterval) override;

    void SetWaveFormat(const TRVWAVEFORMAT& format);
    void AddReceiver(IPlaybackReceiver* pReceiver);
    void RemoveReceiver(IPlaybackReceiver* pReceiver);
    void CleanReceiver() { m_pReceiver = nullptr; }
    void SetMediaProcess(BOOL bEnable, ITrvMediaProcess* pProcess);
    AeResult Start();
    AeResult Stop() { return TRVAE_SUCCESS; }
    AeResult EndMixerThread() { return TRVAE_SUCCESS; }
    AeResult Destroy();
    AeResult DoMix(DWORD dwChannelNum);
    void MixStream(int16_t* dst, const int16_t* const* src, int iSampleSize, int nChannelNum)
    {
        m_limiter.MixStream(dst, src, iSampleSize, nChannelNum);
    }

private:
    friend struct CTrvAeVoiceMixerTestPeer;

    DWORD GetFrameSize() const { return m_dwFrameSize; }

    BOOL m_bEnableMediaProc = FALSE;
    ITrvMediaProcess* m_pTrvMediaProcess = nullptr;
    IPlaybackReceiver* m_pReceiver = nullptr;
    CCmTimerWrapperID m_timer;
    // Kept for the engine's layout: no operation reads them, and the mixer
    // never gets a thread of its own (the quality engine's timer drives it).
    DWORD m_dwInterval = 0;
    ACmThread* m_pThread = nullptr;
    IMixerSource* m_pMixerSource;
    BYTE* m_pMixBuf[MAX_PLAYBACK_CHANNEL_NUM] = {};
    CTrvAeMediaBlock* m_pMeidaBlock[MAX_PLAYBACK_CHANNEL_NUM] = {};
    DWORD m_dwFrameSize = 0;
    TRVWAVEFORMAT m_waveFormat{};
    CCmMutexThreadRecursive m_ReceiverMutex;
    uint32_t m_ulMultiMediaTimer = 0;
    uint32_t m_uResolution = 1;
    CTrvAeSoftLimiter m_limiter;
};
