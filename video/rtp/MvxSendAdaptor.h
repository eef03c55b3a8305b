// Frame admission of the sending controller: a leaky bucket drained at the
// sending rate with one occupancy threshold per drop priority, and the send
// bit-rate statistics that move those thresholds with the traffic mix.
#pragma once

#include <cstdint>

#include "video/platform/MvxClockPolicy.h"
#include "video/platform/MvxDef.h"
#include "video/rtp/MvxSendingControl.h"
#include "video/rtp/MvxTransportMode.h"

enum { MVX_PRIORITY_LEVELS = 15 };

// A microsecond clock the adaptor's stopwatch may run on instead of the wall
// clock (tests hand in their own).
typedef int64_t (*MvxUsClock)();

class IMvxSendBpsStatSink
{
public:
    // nBpsStat[i]: smoothed cumulative share (percent) of priorities 0..i;
    // aiHavePriority[i]: 1 when priority i carried data in the interval.
    virtual long OnUpdateSendBpsStat(int* nBpsStat, int* aiHavePriority) = 0;
    virtual ~IMvxSendBpsStatSink() {}
};

// Bytes per priority over intervals of 500 ms of frame time.
class MVX_EXPORT CMvxSendBpsStat
{
public:
    explicit CMvxSendBpsStat(IMvxSendBpsStatSink* pSink);
    virtual ~CMvxSendBpsStat();

    void SetSink(IMvxSendBpsStatSink* pSink) { m_pSink = pSink; }
    void Reset();
    // Priorities above 14 are ignored.
    void UpdateInput(unsigned long dwTimeStamp, const int nLen, unsigned char nPriority);

    static constexpr uint32_t STAT_INTERVAL_TIME = 500;

private:
    int32_t m_nDataSizeStat[MVX_PRIORITY_LEVELS];
    int32_t m_nBpsStat[MVX_PRIORITY_LEVELS];
    uint32_t m_nLastStatTime;
    IMvxSendBpsStatSink* m_pSink;
};

class MVX_EXPORT CMvxSendAdaptor : public IMvxSendBpsStatSink
{
public:
    CMvxSendAdaptor();
    ~CMvxSendAdaptor() override;

    CMvxSendAdaptor(const CMvxSendAdaptor&) = delete;
    CMvxSendAdaptor& operator=(const CMvxSendAdaptor&) = delete;

    MvxFilterType adaptFrame(const CMvxEncoderOutput& output);
    void SetBandwidth(int bandwidth);
    void SetMaxDelay(unsigned long iMaxDelayms);
    void EnableDropP0(bool bEnable);
    void SetConnectionType(MvxTransportMode nType) { m_nConnectionType = nType; }
    void SetCongestStatus(DWORD nStatus);
    // 0xFFFFFFFF keeps the current rate.
    void ResetLevelThreshold(unsigned long dwBandwidth);
    long OnUpdateSendBpsStat(int* nBpsStat, int* aiHavePriority) override;

    static constexpr uint32_t VIRTUAL_BUFFER_LENGTH = 600;
    static constexpr int32_t INVALID_BANDWIDTH = -1;
    static constexpr uint32_t MIN_BANDWIDTH_THRESHOLD = 30000;

private:
    friend struct CMvxSendAdaptorTestPeer;

    // Runs the stopwatch on clock from now on (null: the wall clock); tests
    // hand in their own.
    void SetClock(MvxUsClock clock);
    // Virtual buffer size in bytes at the current rate and length.
    int32_t GetBufSize() const;
    int64_t Elapsed() const;
    void LinearConversion(int* aiBitsRatio, int* aiHavePriority, int* aiLinearLine);
    void AdjustVirtualBufferLen();

    mvx_timer m_Clock;
    MvxUsClock m_pfnClock;
    int64_t m_ClockStart;
    uint32_t m_dwRate;
    int32_t m_lPreOcc;
    int64_t m_PreTimes;
    int32_t m_LevelThresHold[MVX_PRIORITY_LEVELS];
    bool m_bEnableDropP0;
    unsigned char m_iLastDropPriority;
    CMvxSendBpsStat m_cBpsStat;
    MvxTransportMode m_nConnectionType;
    bool m_bLastIDRDropped;
    uint32_t m_iMaxDelayBase;
    uint32_t m_nVirtual_buffer_len;
};
